// Drawings saved and opened in the real program, offscreen: every
// measurement the Measure menu makes survives a save and an open, files that
// hold unknown objects or that cannot be read, and what a read recomputes.
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "commands/calculations.h"
#include "commands/commands_services.h"
#include "commands/construct_commands.h"
#include "commands/custom_transformations.h"
#include "commands/measurements.h"
#include "geometry/locus.h"
#include "geometry/points_on_objects.h"
#include "model/dravel.h"
#include "model/drawing_file_hooks.h"
#include "model/drawing_writer.h"
#include "model/geo_object.h"
#include "model/link_cells.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "model/region_redraw.h"
#include "model/render_hooks.h"
#include "model/result_codes.h"
#include "shell/command_enabling.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/template_dialog.h"
#include "tests/model/old_layout_files.h"
#include "tests/shell/win/window_test_helpers.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

using namespace testing_frame;

class DrawingFilesWindowTest : public DrawingAtSizeTest<620, 480> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DrawingAtSizeTest::SetUp());
        window_->Pane()->MakeCurrent();
    }

    PointObject* PointAt(float x, float y)
    {
        PointObject* p = NewPoint(RealPoint{x, y}, tiPoint, ckFree);
        p->defined = 1;
        AddObject(p);
        FinishNewObject(p, false);
        return p;
    }
    GeoObject* Segment(GeoObject* a, GeoObject* b)
    {
        GeoObject* s = nullptr;
        bool swapped = false;
        EXPECT_TRUE(ConstructStraightObject(a, b, strSegment, nullptr, s, swapped));
        return s;
    }
    static GeoObject* Chain(std::initializer_list<GeoObject*> objects)
    {
        GeoObject* head = nullptr;
        GeoObject* tail = nullptr;
        for (GeoObject* o : objects) {
            o->scratchNext = nullptr;
            AppendToChain(head, tail, o);
        }
        return head;
    }
    // Selects the objects in the order a user would click them.
    static void Select(const std::vector<GeoObject*>& objects)
    {
        DeselectAll();
        for (GeoObject* o : objects)
            AddToSelection(o);
        SelectionChanged = 1;
    }
    // Chooses a menu command as the user would: only an enabled item answers.
    // shift: the menu was opened with Shift held.
    bool Choose(int32_t id, bool shift = false)
    {
        RefreshMenusForSelection();
        ApplyShiftMenuTexts(shift);
        frame_->SyncMenus(true);
        return TriggerItem(MenuAction(frame_, id));
    }
    // Saves the active drawing under a name with Save As, closes it and
    // opens the file again; the window it opened in.
    DravelWindow* SaveCloseAndOpen(const char* name)
    {
        chosenName = PathOf(name);
        EXPECT_TRUE(Choose(24334));
        EXPECT_TRUE(std::filesystem::exists(chosenName));
        frame_->FrameCommand(106, false);
        Pump();
        EXPECT_EQ(frame_->ActiveDravelWindow(), nullptr);
        return OpenInNewWindow(chosenName);
    }
    static std::vector<Measurement*> Measurements(const Dravel& d)
    {
        std::vector<Measurement*> found;
        for (GeoObject* o = d.objects; o; o = o->next)
            if (o->kind == okText && IsMeasurementText(o))
                found.insert(found.begin(), AsMeasurement(o));   // oldest first
        return found;
    }
};

// Every kind the Measure menu makes from a selection, saved and opened again
// through the window: the same kinds, values, names and value texts. (A
// ratio of two segments made the file unreadable.) Coordinates and equations
// wait for the drawing's coordinate system.
TEST_F(DrawingFilesWindowTest, EveryMeasurementOfTheMeasureMenuIsSavedAndOpenedAgain)
{
    Dravel& d = window_->dravel;
    PointObject* a = PointAt(80, 300);
    PointObject* b = PointAt(260, 320);
    PointObject* c = PointAt(170, 120);
    GeoObject* ab = Segment(a, b);
    GeoObject* bc = Segment(b, c);
    PointObject* centre = PointAt(420, 220);
    PointObject* rim = PointAt(500, 220);
    GeoObject* circle = nullptr;
    ASSERT_TRUE(ConstructCircleByPoint(centre, rim, nullptr, circle));
    PointObject* on1 = PointAt(420, 140);
    PointObject* on2 = PointAt(340, 220);
    PointObject* on3 = PointAt(420, 300);
    GeoObject* arc = nullptr;
    bool swapped = false;
    ASSERT_TRUE(ConstructArcThroughPoints(a, c, b, nullptr, arc, swapped));
    PointerArray* vertices = NewPointerArray(3);
    vertices->items()[0] = a;
    vertices->items()[1] = b;
    vertices->items()[2] = c;
    GeoObject* polygon = nullptr;
    ASSERT_TRUE(ConstructPolygonInterior(vertices, polygon));
    FreePointerArray(vertices);
    GeoObject* sector = nullptr;
    ASSERT_TRUE(ConstructArcInterior(true, Chain({arc}), nullptr, sector));
    Pump();

    struct Case {
        std::vector<GeoObject*> selection;   // in the order of the clicks
        int32_t command;
        uint8_t kind;
        bool shift = false;
    };
    const std::vector<Case> cases = {
        {{ab}, 602, mkLength},
        {{a, b}, 601, mkDistance},
        {{sector}, 607, mkPerimeter},
        {{circle}, 605, mkCircumference},
        {{a, c, b}, 608, mkAngle},
        {{polygon}, 606, mkArea},
        {{on1, circle, on2}, 609, mkArcAngle},
        {{on1, circle, on2}, 610, mkArcLength},
        {{bc}, 603, mkSlope},
        {{circle}, 604, mkRadius},
        {{ab, c}, 601, mkPointLineDistance},
        {{a, b, c}, 611, mkPointRatio, true},
        {{ab, bc}, 611, mkSegmentRatio},
        {{circle, on1, on2, on3}, 609, mkArcAngleOfPoints},
        {{circle, on1, on2, on3}, 610, mkArcLengthOfPoints},
        {{arc}, 609, mkArcAngleOfArc},
        {{arc}, 610, mkArcLengthOfArc},
    };
    for (const Case& k : cases) {
        Select(k.selection);
        const size_t before = Measurements(d).size();
        ASSERT_TRUE(Choose(k.command, k.shift)) << k.command << " for kind " << int(k.kind);
        const std::vector<Measurement*> now = Measurements(d);
        ASSERT_EQ(now.size(), before + 1) << int(k.kind);
        EXPECT_EQ(now.back()->measureKind, k.kind);
        EXPECT_TRUE(now.back()->valueDefined) << int(k.kind);
    }
    struct Seen {
        double value;
        std::string valueText, labelText, nameText;
    };
    // The file holds the objects in the order their parents allow: compare by kind.
    std::map<uint8_t, Seen> saved;
    for (Measurement* m : Measurements(d))
        saved[m->measureKind] = {m->value, m->valueText, m->labelText, m->nameText};
    ASSERT_EQ(saved.size(), cases.size());

    test::RecordingMessageBox box;
    DravelWindow* again = SaveCloseAndOpen("measured.qdv");
    ASSERT_TRUE(again);
    EXPECT_TRUE(box.shown().empty());
    EXPECT_FALSE(again->IsModified());
    const std::vector<Measurement*> read = Measurements(again->dravel);
    ASSERT_EQ(read.size(), saved.size());
    for (Measurement* m : read) {
        SCOPED_TRACE(int(m->measureKind));
        ASSERT_TRUE(saved.count(m->measureKind));
        const Seen& s = saved[m->measureKind];
        EXPECT_TRUE(m->defined);
        EXPECT_TRUE(m->valueDefined);
        EXPECT_NEAR(m->value, s.value, 1e-9 * std::max(1.0, std::fabs(s.value)));
        EXPECT_EQ(m->valueText, s.valueText);
        EXPECT_EQ(m->labelText, s.labelText);
        EXPECT_EQ(m->nameText, s.nameText);
    }
}

// What a read lays out again is what the program laid out before the save:
// where the labels of straight objects hang, the measurement's name and
// text box, the label sizes.
TEST_F(DrawingFilesWindowTest, AReadDrawingIsLaidOutAsItWasSaved)
{
    Dravel& d = window_->dravel;
    PointObject* a = PointAt(120, 300);
    PointObject* b = PointAt(300, 250);
    PointObject* c = PointAt(200, 120);
    std::vector<GeoObject*> straights;
    for (auto [p, q, kind] : {std::tuple{a, b, strSegment}, {b, c, strRay}, {c, a, strLine}}) {
        GeoObject* s = nullptr;
        bool swapped = false;
        ASSERT_TRUE(ConstructStraightObject(p, q, kind, nullptr, s, swapped));
        straights.push_back(s);
    }
    Select({straights[0], straights[1], straights[2]});
    ASSERT_TRUE(Choose(308));   // Show Labels
    Select({straights[0]});
    ASSERT_TRUE(Choose(602));   // Length
    Measurement* m = Measurements(d).at(0);
    ASSERT_GT(m->nameWidth, 0);
    // Saved scrolled: the labels of lines and rays hang in the view the
    // drawing opens in.
    d.contentExtent = RECT{-200, -200, 2000, 2000};
    window_->Pane()->UpdateScrollRanges();
    window_->Pane()->horizontalScrollBar()->setValue(window_->Pane()->horizontalScrollBar()->value() + 5);
    window_->Pane()->verticalScrollBar()->setValue(window_->Pane()->verticalScrollBar()->value() + 3);
    Pump();
    ASSERT_NE(d.visibleRect.left, 0);

    struct Laid {
        RECT bounds;
        int16_t labelWidth, labelHeight;
        POINT anchor1, anchor2;
        int16_t nameAbove, nameWidth, nameBelow;
    };
    auto laid = [](GeoObject* o) {
        // A label that is not shown is measured when it is first needed.
        render::EnsureLabelMeasured(o);
        Laid l{o->bounds, o->labelWidth, o->labelHeight, {}, {}, 0, 0, 0};
        if (o->kind == okStraight) {
            l.anchor1 = AsStraight(o)->labelAnchor1;
            l.anchor2 = AsStraight(o)->labelAnchor2;
        }
        if (o->kind == okText && IsMeasurementText(o)) {
            l.nameAbove = AsMeasurement(o)->nameAbove;
            l.nameWidth = AsMeasurement(o)->nameWidth;
            l.nameBelow = AsMeasurement(o)->nameBelow;
        }
        return l;
    };
    const RECT d0 = d.visibleRect;
    std::map<std::string, Laid> before;
    for (GeoObject* o = d.objects; o; o = o->next)
        before[std::to_string(o->kind) + o->label.text] = laid(o);

    DravelWindow* again = SaveCloseAndOpen("laid_out.qdv");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->dravel.visibleRect.left, d0.left);
    EXPECT_EQ(again->dravel.visibleRect.top, d0.top);
    int seen = 0;
    for (GeoObject* o = again->dravel.objects; o; o = o->next, ++seen) {
        const std::string key = std::to_string(o->kind) + o->label.text;
        SCOPED_TRACE(key);
        ASSERT_TRUE(before.count(key));
        const Laid& was = before[key];
        const Laid now = laid(o);
        EXPECT_EQ(std::memcmp(&now.bounds, &was.bounds, sizeof now.bounds), 0);
        EXPECT_EQ(now.labelWidth, was.labelWidth);
        EXPECT_EQ(now.labelHeight, was.labelHeight);
        EXPECT_EQ(now.anchor1.x, was.anchor1.x);
        EXPECT_EQ(now.anchor1.y, was.anchor1.y);
        EXPECT_EQ(now.anchor2.x, was.anchor2.x);
        EXPECT_EQ(now.anchor2.y, was.anchor2.y);
        EXPECT_EQ(now.nameAbove, was.nameAbove);
        EXPECT_EQ(now.nameWidth, was.nameWidth);
        EXPECT_EQ(now.nameBelow, was.nameBelow);
    }
    EXPECT_EQ(seen, static_cast<int>(before.size()));
}

// A calculation shows the unit of its result only while "show units" is on,
// as a drawing file keeps it.
TEST_F(DrawingFilesWindowTest, ACalculationShowsItsUnitOnlyWhenUnitsAreShown)
{
    Dravel& d = window_->dravel;
    GeoObject* ab = Segment(PointAt(100, 100), PointAt(244, 100));
    Select({ab});
    ASSERT_TRUE(Choose(602));
    Measurement* length = Measurements(d).at(0);
    const std::string unit = ResString(1056 + d.units.distanceUnit);
    ASSERT_NE(std::string(length->valueText).find(unit), std::string::npos);
    for (uint8_t shown : {1, 0}) {
        PointerArray* parents = NewPointerArray(1);
        parents->items()[0] = length;
        GeoObject* calc = nullptr;
        const std::vector<int16_t> keys = {kcMeasure - 1, kcMultiply, 2};
        ASSERT_TRUE(CreateCalculation(parents, keys, calc, shown ? "shown" : "hidden", nullptr, 0));
        FreePointerArray(parents);
        AsCalculation(calc)->unit.hasUnit = shown;
        UpdateMeasurementValue(calc, 1, 1);
    }
    auto check = [&](const Dravel& drawing) {
        int calculations = 0;
        for (Measurement* m : Measurements(drawing)) {
            if (m->measureKind != mkCalculation)
                continue;
            ++calculations;
            const bool shown = AsCalculation(m)->unit.hasUnit != 0;
            SCOPED_TRACE(shown);
            EXPECT_EQ(AsCalculation(m)->unit.lengthPower, 1);
            EXPECT_EQ(std::string(m->valueText).find(unit) != std::string::npos, shown) << m->valueText;
            EXPECT_EQ(std::string(m->valueText).find(' ') != std::string::npos, shown) << m->valueText;
        }
        EXPECT_EQ(calculations, 2);
    };
    check(d);
    DravelWindow* again = SaveCloseAndOpen("units.qdv");
    ASSERT_TRUE(again);
    check(again->dravel);
}

// A file that is there but cannot be opened is reported with the stream's
// own message and reason, once; "cannot be found" is for missing files only.
TEST_F(DrawingFilesWindowTest, AFileThatCannotBeOpenedIsReportedWithItsReason)
{
    const std::string loop = PathOf("loop.qdv");   // a link to itself: there, and never opens
    ASSERT_EQ(::symlink(loop.c_str(), loop.c_str()), 0);
    const std::string locked = PathOf("locked.qdv");
    std::ofstream(locked, std::ios::binary) << "QDVk";
    ::chmod(locked.c_str(), 0);
    std::vector<std::string> names = {loop, PathOf("loop")};
    if (::geteuid() != 0)   // permissions do not stop the superuser
        names.push_back(locked);
    const std::string initialise = ResString(914);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        test::RecordingMessageBox box;
        frame_->OpenDocumentFile(name, false);
        Pump();
        EXPECT_EQ(frame_->ActiveDravelWindow(), window_);
        ASSERT_EQ(box.shown().size(), 1u);
        const std::string& text = box.last().text;
        EXPECT_NE(text.find(initialise), std::string::npos) << box.last().TextUtf8();
        EXPECT_NE(text.find("loop"), std::string::npos) << box.last().TextUtf8();
    }
    // A missing file is not found.
    test::RecordingMessageBox box;
    EXPECT_TRUE(frame_->OpenDocumentFile(PathOf("missing.qdv"), false));
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.last().text.find(initialise), std::string::npos);
}

// A file with an object of a kind this program does not know, a segment
// drawn from it and the segment's midpoint: the unknown object goes with
// everything made from it, the free points stay, and the drawing opens
// untitled and modified, so closing it asks to save.
TEST_F(DrawingFilesWindowTest, ObjectsOfUnknownKindsGoWithTheirDependants)
{
    const std::string file = std::string(VISTREL_TEST_DATA) + "/damaged/unknown_kind_with_dependants.qdv";
    test::RecordingMessageBox box;
    DravelWindow* w = OpenInNewWindow(file);
    ASSERT_TRUE(w);
    std::vector<std::string> labels;
    for (GeoObject* o = w->dravel.objects; o; o = o->next)
        labels.insert(labels.begin(), o->label.text);
    EXPECT_EQ(labels, (std::vector<std::string>{"A", "C"}));
    for (GeoObject* o = w->dravel.objects; o; o = o->next)
        EXPECT_EQ(o->construction, ckFree);
    EXPECT_EQ(w->dravel.undoList, nullptr);   // the deletion cannot be undone
    ASSERT_EQ(box.shown().size(), 1u);         // the notice that objects were dropped
    EXPECT_EQ(w->state, dfUntitled | dfModified);
    EXPECT_TRUE(w->IsModified());
    EXPECT_NE(w->fileName, file);

    QWidget* asked = nullptr;
    AnswerModal(TemplateDialog::ControlName(2), [&](QWidget* d) { asked = d; });   // Cancel
    EXPECT_FALSE(w->CanClose());
    EXPECT_TRUE(asked);
}

// Drawings written by the older Windows versions and by the big-endian
// edition open in a window of their own: the objects, the other platform's
// texts in the program's characters, its font numbers as installed fonts.
TEST_F(DrawingFilesWindowTest, OlderAndBigEndianDrawingsOpenInTheirWindows)
{
    using testing::OldHead;
    using testing::Out;
    auto head = [](uint8_t kind, int16_t type, const char* label, uint8_t construction = ckFree,
                   int16_t refCount = 0) {
        OldHead h;
        h.kind = kind;
        h.type = type;
        h.label = label;
        h.markup = label;
        h.construction = construction;
        h.refCount = refCount;
        h.bounds[0] = 0;
        h.bounds[2] = 120;
        return h;
    };

    // The other platform's version 12: two points, their segment, a caption.
    Out mac(true);
    testing::WriteFileStart(mac, true, 4, 12);
    testing::Mac12Rest rest;
    testing::WriteMac12Rest(mac, rest);
    OldHead a = head(okPoint, tiPoint, "A\xD5");
    a.font = 140;
    a.size = 16;
    testing::WriteMac12Head(mac, a);
    testing::WritePointPayload(mac, 60, 80);
    testing::WriteMac12Head(mac, head(okPoint, tiPoint, "B"));
    testing::WritePointPayload(mac, 200, 120);
    testing::WriteMac12Head(mac, head(okStraight, tiSegment, "s", ckJoin, 2));
    mac.realPoint(60, 80).realPoint(200, 120).f64(0.5).point(0, 0).u8(0).u8(strSegment);
    testing::WriteParents(mac, {1, 2});
    testing::WriteMac12Head(mac, head(okText, tiCaption, ""));
    testing::WriteMacCaptionPayload(mac, "30\xA1\rtwo", {0, 4}, 0);
    // Record 2006: a rotation about A, named in the other platform's characters.
    Out body(true);
    body.i16(1).i32(96).zeros(4).macString("R\x8E", 34).i16(1);
    body.i32(1);
    for (int slot = 1; slot < 11; ++slot)
        body.i32(-1);
    body.f32(0.5f).u8(ckRotateFixed).zeros(2).u8(0).zeros(1).u8(0).u8(0).u8(1);
    mac.i16(2006).i32(static_cast<int32_t>(body.size())).bytes(body.b);
    const std::string macFile = PathOf("mac12.qdv");
    std::ofstream(macFile, std::ios::binary).write(reinterpret_cast<const char*>(mac.b.data()),
                                                 static_cast<std::streamsize>(mac.b.size()));

    // Windows 8, without the magic: a point and its translated image.
    Out win(false);
    testing::WriteFileStart(win, false, 2, 8);
    testing::WriteWindowsOldRest(win, testing::OldRest{});
    testing::WriteOldHead(win, head(okPoint, tiPoint, "P"));
    testing::WritePointPayload(win, 100, 100);
    OldHead moved = head(okPoint, tiPoint, "P'", ckTranslateFixed, 1);
    moved.param1 = 30 | (4 << 16);
    testing::WriteOldHead(win, moved);
    testing::WritePointPayload(win, 130, 140);
    testing::WriteParents(win, {1});
    const std::string winFile = PathOf("win8.qdv");
    std::ofstream(winFile, std::ios::binary).write(reinterpret_cast<const char*>(win.b.data()),
                                                 static_cast<std::streamsize>(win.b.size()));

    auto& hooks = GetDrawingFileHooks();
    int16_t arial = hooks.defaultFontIndex();
    for (int16_t f = 0; f < hooks.fontCount(); ++f)
        if (QString::fromStdString(hooks.fontName(f)).compare("Arial", Qt::CaseInsensitive) == 0)
            arial = f;

    test::RecordingMessageBox box;
    DravelWindow* w = OpenInNewWindow(macFile);
    ASSERT_TRUE(w);
    // The window takes the stored size of the other platform's window.
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->size(), QSize(600, 400));
    std::vector<GeoObject*> read;
    for (GeoObject* o = w->dravel.objects; o; o = o->next)
        read.insert(read.begin(), o);
    ASSERT_EQ(read.size(), 4u);
    EXPECT_STREQ(read[0]->label.text, "A'");
    EXPECT_EQ(read[0]->textStyle.fontIndex, arial);
    EXPECT_EQ(read[0]->textStyle.pointSize, 12);
    EXPECT_EQ(read[2]->kind, okStraight);
    std::vector<GeoObject*> parents;
    ForEachInChain(read[2]->parentChain, [&](GeoObject* o) { parents.push_back(o); });
    EXPECT_EQ(parents, (std::vector<GeoObject*>{read[0], read[1]}));
    ASSERT_EQ(read[3]->kind, okText);
    EXPECT_STREQ(AsCaption(read[3])->text, "30\xB0\r\ntwo");
    const CustomTransformation* custom = w->dravel.customTransforms;
    ASSERT_TRUE(custom);
    EXPECT_STREQ(custom->name, "R\xA8\xA6");
    ASSERT_EQ(custom->stepCount, 1);
    EXPECT_EQ(custom->steps()[0].constructionKind, ckRotateFixed);
    EXPECT_EQ(custom->steps()[0].objects[msCentre], read[0]);
    EXPECT_FLOAT_EQ(custom->steps()[0].param1.real, 0.5f);
    EXPECT_TRUE(box.shown().empty());
    EXPECT_EQ(w->state, 0);

    DravelWindow* w8 = OpenInNewWindow(winFile);
    ASSERT_TRUE(w8);
    ASSERT_TRUE(w8->dravel.objects);
    GeoObject* image = w8->dravel.objects;
    EXPECT_STREQ(image->label.text, "P'");
    EXPECT_EQ(image->construction, ckTranslateFixed);
    EXPECT_EQ(image->param1.real, 4.0f);    // kept in tenths before version 9
    EXPECT_EQ(image->param2.real, 30.0f);
    EXPECT_TRUE(box.shown().empty());
}

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

// Scrolls the active drawing to the right, beyond the clip rectangle it had.
void ScrollRightBeyondTheClip(DravelWindow* w)
{
    Dravel& d = w->dravel;
    const RECT clip = d.lineClipRect;
    d.contentExtent = RECT{-200, -200, 9000, 1000};
    w->Pane()->UpdateScrollRanges();
    QScrollBar* bar = w->Pane()->horizontalScrollBar();
    bar->setValue(bar->value() + (clip.right + 400) / DravelPane::kScrollUnit);
    Pump();
    ASSERT_GT(d.visibleRect.left, clip.right);
}

// A line is drawn up to the clip rectangle around the view: scrolled far
// beyond it, the line is clipped again and still crosses the whole view.
TEST_F(DrawingFilesWindowTest, ALineIsClippedAgainWhenTheViewScrollsFar)
{
    Dravel& d = window_->dravel;
    PointObject* a = PointAt(100, 200);
    PointObject* b = PointAt(200, 200);
    GeoObject* line = nullptr;
    bool swapped = false;
    ASSERT_TRUE(ConstructStraightObject(a, b, strLine, nullptr, line, swapped));
    ASSERT_NO_FATAL_FAILURE(ScrollRightBeyondTheClip(window_));
    const StraightObject* s = AsStraight(line);
    EXPECT_GE(std::max(s->drawStart.x, s->drawEnd.x), d.visibleRect.right);
    // The pixels: ink on the line's row at the right of the view.
    const QImage& image = window_->Pane()->Backing().Image();
    const int y = 200 - d.visibleRect.top;
    const int x = d.visibleRect.right - d.visibleRect.left - 20;
    ASSERT_TRUE(y >= 0 && y < image.height());
    EXPECT_NE(QColor(image.pixel(x, y)), QColor(Qt::white));
}

// Showing a label is a change undo cannot take back: after a save it keeps
// Save enabled, and closing the drawing asks whether to save it.
TEST_F(DrawingFilesWindowTest, AChangeUndoCannotTakeBackAsksAtClose)
{
    PointObject* a = PointAt(100, 100);
    chosenName = PathOf("labels.qdv");
    ASSERT_TRUE(Choose(24334));
    ASSERT_FALSE(window_->IsModified());
    Select({a});
    ASSERT_TRUE(Choose(308));   // Show Labels
    ASSERT_TRUE(a->labelShown);
    EXPECT_TRUE(window_->IsModified());
    QWidget* asked = nullptr;
    AnswerModal(TemplateDialog::ControlName(2), [&](QWidget* d) { asked = d; });   // Cancel
    EXPECT_FALSE(window_->CanClose());
    EXPECT_TRUE(asked);
}

// A saved drawing cannot be undone past its save: Save frees the undo list
// and Undo is greyed.
TEST_F(DrawingFilesWindowTest, SavingFreesTheUndoList)
{
    Dravel& d = window_->dravel;
    Segment(PointAt(100, 100), PointAt(200, 150));
    ASSERT_NE(d.undoList, nullptr);
    RefreshMenusForSelection();
    frame_->SyncMenus(true);
    ASSERT_TRUE(MenuAction(frame_, 24325)->isEnabled());
    chosenName = PathOf("saved.qdv");
    ASSERT_TRUE(Choose(24334));
    ASSERT_TRUE(std::filesystem::exists(chosenName));
    EXPECT_EQ(d.undoList, nullptr);
    RefreshMenusForSelection();
    frame_->SyncMenus(true);
    EXPECT_FALSE(MenuAction(frame_, 24325)->isEnabled());
}

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

// The rows of one column of the pane's image that hold ink, between two rows.
int InkedRows(DravelWindow* w, int x, int fromY, int toY)
{
    const Dravel& d = w->dravel;
    const Bitmap& image = w->Pane()->Backing().Pixels();
    int n = 0;
    for (int y = fromY; y <= toY; ++y)
        n += image.PixelAt(x - d.visibleRect.left, y - d.visibleRect.top) != kWhite;
    return n;
}

// A drawing saved while scrolled far opens at the same place, and its line
// and ray cross the whole view, as they did when it was saved.
TEST_F(DrawingFilesWindowTest, ADrawingSavedScrolledFarOpensWithItsLinesAcrossTheView)
{
    GeoObject* line = nullptr;
    GeoObject* ray = nullptr;
    bool swapped = false;
    ASSERT_TRUE(ConstructStraightObject(PointAt(100, 200), PointAt(200, 200), strLine, nullptr, line, swapped));
    ASSERT_TRUE(ConstructStraightObject(PointAt(100, 300), PointAt(200, 300), strRay, nullptr, ray, swapped));
    ScrollRightBeyondTheClip(window_);
    const RECT saved = window_->dravel.visibleRect;
    ASSERT_GT(InkedRows(window_, saved.right - 20, 195, 205), 0);

    DravelWindow* w = SaveCloseAndOpen("scrolled.qdv");
    ASSERT_TRUE(w);
    const RECT& v = w->dravel.visibleRect;
    EXPECT_EQ(v.left, saved.left);
    EXPECT_EQ(v.top, saved.top);
    w->Pane()->RefreshInvalid();
    for (const int y : {200, 300}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(InkedRows(w, v.left + 5, y - 3, y + 3), 1);
        EXPECT_EQ(InkedRows(w, v.right - 5, y - 3, y + 3), 1);
    }
}

// The locus of the perpendicular to a vertical line through a point going
// round a circle is a band of horizontal lines. Scrolled more than a view
// width, its lines are sampled again and reach the new view.
TEST_F(DrawingFilesWindowTest, ALocusOfLinesReachesTheViewAfterAFarScroll)
{
    GeoObject* line = nullptr;
    bool swapped = false;
    ASSERT_TRUE(ConstructStraightObject(PointAt(100, 100), PointAt(100, 200), strLine, nullptr, line, swapped));
    GeoObject* circle = nullptr;
    ASSERT_TRUE(ConstructCircleByPoint(PointAt(300, 200), PointAt(400, 200), nullptr, circle));
    GeoObject* p = nullptr;
    ASSERT_TRUE(NewPointOnCircle(circle, 0, 1, false, p));
    p->scratchNext = line;
    line->scratchNext = nullptr;
    GeoObject* perpendicular = nullptr;
    ASSERT_TRUE(ConstructPerpendicularOrParallel(true, p, perpendicular));
    GeoObject* locus = nullptr;
    ASSERT_TRUE(ConstructLocus(perpendicular, p, circle, locus, false));
    ASSERT_EQ(locus->kind, okCurveLocus);
    Pump();
    const RECT before = window_->dravel.visibleRect;
    const int x = (before.left + before.right) / 2;
    ASSERT_GT(InkedRows(window_, x, 100, 300), 20);

    ScrollRightBeyondTheClip(window_);
    const RECT& v = window_->dravel.visibleRect;
    window_->Pane()->RefreshInvalid();
    // Many lines of the band, not only the perpendicular itself.
    EXPECT_GT(InkedRows(window_, (v.left + v.right) / 2, 100, 300), 20);
    EXPECT_GT(InkedRows(window_, v.right - 5, 100, 300), 20);
}

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

// A drawing file may begin without the magic: the count and the version, then
// the header's rest. Such a file opens in a window of the size it stores.
TEST_F(DrawingFilesWindowTest, ADrawingWithoutTheMagicOpensAtItsStoredSize)
{
    PointAt(100, 100);
    auto* sub = qobject_cast<QMdiSubWindow*>(window_->parentWidget());
    ASSERT_TRUE(sub);
    sub->resize(500, 380);
    Pump();
    chosenName = PathOf("with_magic.qdv");
    ASSERT_TRUE(Choose(24334));
    std::ifstream in(chosenName, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(file.size(), 326u);
    ASSERT_EQ(file[18] | file[19] << 8, 500);
    // Without the magic and the second version the rest begins at 6, and the
    // first record (an absolute offset) 6 bytes earlier.
    std::vector<uint8_t> bare(file.begin() + 4, file.begin() + 10);
    bare.insert(bare.end(), file.begin() + 12, file.end());
    bare[6] = 320 & 0xFF;
    bare[7] = 320 >> 8;
    const std::string path = PathOf("without_magic.qdv");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bare.data()), static_cast<std::streamsize>(bare.size()));

    test::RecordingMessageBox box;
    DravelWindow* w = OpenInNewWindow(path);
    ASSERT_TRUE(w);
    EXPECT_TRUE(box.shown().empty());
    ASSERT_TRUE(w->dravel.objects);
    EXPECT_EQ(w->dravel.objects->kind, okPoint);
    auto* opened = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->size(), QSize(500, 380));
}

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

// A file holds at most 16,350 objects, all a reader opens. A drawing of that
// many is saved and opens again; one more object and Save refuses before a
// byte is written, keeps the file as it was and says how many must go.
TEST_F(DrawingFilesWindowTest, SaveRefusesADrawingOfMoreObjectsThanAFileHolds)
{
    for (int i = 0; i < MaxFileObjects; ++i) {
        PointObject* p = NewPoint(RealPoint{float(10 + i % 500), float(10 + i / 500)}, tiPoint, ckFree);
        ASSERT_TRUE(p);
        p->defined = 1;
        AddObject(p);
    }
    chosenName = PathOf("full.qdv");
    test::RecordingMessageBox box;
    ASSERT_TRUE(Choose(24334));
    EXPECT_TRUE(box.shown().empty());
    EXPECT_FALSE(window_->IsModified());
    std::ifstream in(chosenName, std::ios::binary);
    const std::vector<char> full((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // A copy: the file itself is open in the drawing's window.
    const std::string copy = PathOf("full_copy.qdv");
    std::filesystem::copy_file(chosenName, copy);
    DravelWindow* opened = OpenInNewWindow(copy);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(box.shown().empty()) << box.last().TextUtf8();
    int read = 0;
    for (GeoObject* o = opened->dravel.objects; o; o = o->next)
        ++read;
    EXPECT_EQ(read, MaxFileObjects);
    frame_->FrameCommand(106, false);   // closes it
    Pump();

    frame_->Workspace()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(window_->parentWidget()));
    Pump();
    ASSERT_EQ(frame_->ActiveDravelWindow(), window_);
    window_->Pane()->MakeCurrent();
    ASSERT_TRUE(PointAt(300, 300));
    MarkDocumentModified();
    ASSERT_TRUE(Choose(24333));   // Save, under the name it has
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_NE(box.last().TextUtf8().find("16351"), std::string::npos) << box.last().TextUtf8();
    EXPECT_NE(box.last().TextUtf8().find(" 1 "), std::string::npos) << box.last().TextUtf8();
    EXPECT_TRUE(window_->IsModified());
    std::ifstream again(chosenName, std::ios::binary);
    const std::vector<char> kept((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(kept == full);
}

} // namespace
} // namespace vistrel
