// Cut, Copy and Paste in the real program through the real clipboard: within
// a drawing and between drawings, Undo of a paste, a damaged private block
// refused, the text of a caption; and, on a virtual X display, the picture
// and the text read by another program (xclip).
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstring>

#include <unistd.h>

#include "commands/commands_services.h"
#include "commands/equation_components.h"
#include "commands/transfer_block.h"
#include "model/memory.h"
#include "model/payload_records.h"
#include "commands/calculations.h"
#include "model/undo_engine.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/text_encoding.h"
#include "shell/clipboard_transfer.h"
#include "shell/picture_export.h"
#include "model/link_cells.h"
#include "geometry/coord_system.h"
#include "geometry/coordinate_systems.h"
#include "shell/win/clipboard_viewer.h"
#include "shell/dravel_commands.h"
#include "tests/shell/win/clipboard_test_support.h"
#include "tests/shell/win/output_test_support.h"
#include "tests/shell/win/window_test_helpers.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

using namespace testing_frame;
using namespace testing_output;

int Count(const Dravel& d, uint8_t kind)
{
    int n = 0;
    for (GeoObject* o = d.objects; o; o = o->next)
        n += o->kind == kind;
    return n;
}

int Total(const Dravel& d)
{
    int n = 0;
    for (GeoObject* o = d.objects; o; o = o->next)
        ++n;
    return n;
}

class ClipboardWindowTest : public ClipboardFrameTest {};

std::vector<GeoObject*> Measurements(const Dravel& d)
{
    std::vector<GeoObject*> found;
    for (GeoObject* o = d.objects; o; o = o->next)
        if (IsMeasurementText(o))
            found.insert(found.begin(), o);   // oldest first
    return found;
}

// The components of a coordinates or equation measurement's form, what a
// calculation or a table reads of it; NaN for one that does not exist.
std::vector<double> FormComponents(GeoObject* o)
{
    std::vector<double> values;
    for (int position = 1; position <= 3; ++position)
        if (const int16_t code = GetFormComponent(o, position)) {
            uint8_t undefined = 0;
            const double v = static_cast<double>(GetComponentValue(o, code, undefined));
            values.push_back(undefined ? NAN : v);
        }
    return values;
}

// What a measurement shows, kept to compare a paste with.
struct Shown {
    uint8_t kind, form;
    double value;
    std::string valueText, labelText;
    std::vector<double> components;
};
std::vector<Shown> ShownBy(const std::vector<GeoObject*>& measurements)
{
    std::vector<Shown> shown;
    for (GeoObject* o : measurements) {
        const Measurement* m = AsMeasurement(o);
        shown.push_back({m->measureKind, m->form, m->value, GbkToUtf8(m->valueText), GbkToUtf8(m->labelText),
                         FormComponents(o)});
    }
    return shown;
}

// The measurements of a drawing in the order of those they were copied from,
// matched by kind, form and name: Redo and a file may order them otherwise.
std::vector<GeoObject*> InOrderOf(const std::vector<Shown>& copied, const std::vector<GeoObject*>& objects)
{
    std::vector<GeoObject*> ordered;
    for (const Shown& a : copied) {
        GeoObject* match = nullptr;
        for (GeoObject* o : objects) {
            const Measurement* m = AsMeasurement(o);
            if (m->measureKind == a.kind && m->form == a.form && GbkToUtf8(m->labelText) == a.labelText) {
                EXPECT_FALSE(match) << "two of " << a.labelText;
                match = o;
            }
        }
        EXPECT_TRUE(match) << "none of " << a.labelText;
        if (match)
            ordered.push_back(match);
    }
    return ordered;
}

// Each pasted measurement against the one it was copied from, in the same
// order. From the index nearFrom on, values and components only
// come near: the paste stands them on new axes at a unit rounded to pixels.
void ExpectSameMeasurements(const std::vector<Shown>& copied, const std::vector<GeoObject*>& pasted,
                            std::ptrdiff_t nearFrom = PTRDIFF_MAX)
{
    ASSERT_EQ(pasted.size(), copied.size());
    for (size_t i = 0; i < copied.size(); ++i) {
        const Shown& a = copied[i];
        const Measurement* b = AsMeasurement(pasted[i]);
        SCOPED_TRACE(a.labelText + " " + a.valueText);
        const bool same = static_cast<std::ptrdiff_t>(i) < nearFrom;
        const auto tolerance = [&](double v) { return (same ? 1e-9 : 2e-2) * std::max(1.0, std::fabs(v)); };
        EXPECT_EQ(b->measureKind, a.kind);
        EXPECT_EQ(b->form, a.form);
        EXPECT_TRUE(b->defined);
        EXPECT_TRUE(b->valueDefined);
        EXPECT_NEAR(b->value, a.value, tolerance(a.value));
        if (same) {
            EXPECT_EQ(GbkToUtf8(b->valueText), a.valueText);
        }
        EXPECT_EQ(GbkToUtf8(b->labelText), a.labelText);
        const std::vector<double> components = FormComponents(pasted[i]);
        ASSERT_EQ(components.size(), a.components.size());
        for (size_t k = 0; k < components.size(); ++k)
            EXPECT_NEAR(components[k], a.components[k], tolerance(a.components[k])) << k;
    }
}

// A figure measured in every way the Measure menu has, and a calculation
// over three of the measurements, made in the window as a user makes them.
class MeasuredFigureTest : public ClipboardWindowTest {
protected:
    void SetUp() override
    {
        ClipboardWindowTest::SetUp();
        window_->parentWidget()->resize(620, 480);
        Pump(10);
        Dravel& d = window_->dravel;
        std::vector<GeoObject*> p =
            MakePoints(window_, {{100, 250}, {250, 250}, {180, 120}, {300, 330}, {360, 300}, {420, 340}});
        ASSERT_EQ(p.size(), 6u);
        ChooseTool(window_, 3);
        Drag(window_->Pane()->viewport(), QPoint(480, 150), {QPoint(500, 150)}, QPoint(540, 150));
        ChooseTool(window_, 1);
        GeoObject* centre = PointNear(d, 480, 150);
        GeoObject* rim = PointNear(d, 540, 150);
        GeoObject* circle = Newest(d, okCircle);
        ASSERT_TRUE(centre && rim && circle);
        auto make = [&](std::initializer_list<GeoObject*> selected, int32_t command, uint8_t kind) {
            Select(window_, selected);
            EXPECT_TRUE(ChooseMenuCommand(frame_, command)) << command;
            return Newest(d, kind);
        };
        GeoObject* ab = make({p[0], p[1]}, 404, okStraight);
        GeoObject* bc = make({p[1], p[2]}, 404, okStraight);
        GeoObject* triangle = make({p[0], p[1], p[2]}, 414, okInterior);
        GeoObject* arc = make({p[3], p[4], p[5]}, 411, okArc);
        GeoObject* disc = make({circle}, 415, okInterior);
        GeoObject* sector = make({arc}, 416, okArcInterior);
        ASSERT_TRUE(ab && bc && triangle && arc && disc && sector);
        struct Case {
            std::vector<GeoObject*> selected;
            int32_t command;
            uint8_t kind;
            bool shift = false;   // the menu as it reads while Shift is held
        } cases[] = {
            {{ab}, 602, mkLength},
            {{p[0], p[1]}, 601, mkDistance},
            {{triangle}, 607, mkPerimeter},
            {{circle}, 605, mkCircumference},
            {{p[0], p[1], p[2]}, 608, mkAngle},
            {{triangle}, 606, mkArea},
            {{circle, p[2], rim}, 609, mkArcAngle},
            {{circle, p[2], rim}, 610, mkArcLength},
            {{bc}, 603, mkSlope},
            {{circle}, 604, mkRadius},
            {{bc, p[0]}, 601, mkPointLineDistance},
            {{p[0], p[1], p[2]}, 611, mkPointRatio, true},
            {{ab, bc}, 611, mkSegmentRatio},
            {{circle, p[0], p[2], rim}, 609, mkArcAngleOfPoints},
            {{circle, p[0], p[2], rim}, 610, mkArcLengthOfPoints},
            {{arc}, 609, mkArcAngleOfArc},
            {{arc}, 610, mkArcLengthOfArc},
            {{sector}, 606, mkArea},
            {{disc}, 605, mkCircumference},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.command);
            Select(window_, {});
            window_->Pane()->MakeCurrent();
            for (GeoObject* o : c.selected)
                AddToSelection(o);
            const size_t before = Measurements(d).size();
            RefreshMenusForSelection();
            ApplyShiftMenuTexts(c.shift);
            frame_->SyncMenus(true);
            QAction* item = MenuAction(frame_, c.command);
            ASSERT_TRUE(item && item->isEnabled());
            item->trigger();
            Pump();
            ApplyShiftMenuTexts(false);
            ASSERT_EQ(Measurements(d).size(), before + 1);
            EXPECT_EQ(AsMeasurement(Measurements(d).back())->measureKind, c.kind);
        }
        const std::vector<GeoObject*> m = Measurements(d);
        Select(window_, {m[0], m[8], m[4]});   // length, slope, angle
        CalculateTyped(window_, "^1*^2+^3/10");
        ASSERT_EQ(Measurements(d).size(), m.size() + 1);
        calculation = Measurements(d).back();
        ASSERT_TRUE(IsCalculation(calculation));
        EXPECT_EQ(ParentCount(calculation), 3);
        // The coordinates of a free point F, the equations of the parallel to
        // bc through p5 and of the circle, each in both forms, on the axes that the first one makes;
        // and a calculation over a component of each.
        GeoObject* f = MakePoints(window_, {{380, 60}}).at(0);
        GeoObject* parallel = make({bc, p[5]}, 406, okStraight);
        ASSERT_TRUE(parallel && parallel != bc);
        struct Graphed {
            GeoObject* measured;
            int32_t command, otherForm;
            uint8_t kind;
        } graphed[] = {
            {f, 612, 741, mkCoordinates},
            {parallel, 613, 751, mkLineEquation},
            {circle, 613, 756, mkCircleEquation},
        };
        std::vector<GeoObject*> first;
        for (const Graphed& g : graphed)
            for (bool other : {false, true}) {
                SCOPED_TRACE(g.command);
                const size_t before = Measurements(d).size();
                Select(window_, {g.measured});
                ASSERT_TRUE(ChooseFromOpenedPopup(frame_, g.command));
                ASSERT_EQ(Measurements(d).size(), before + 1);
                GeoObject* made = Measurements(d).back();
                EXPECT_EQ(AsMeasurement(made)->measureKind, g.kind);
                if (other) {
                    const uint8_t form = AsMeasurement(made)->form;
                    Select(window_, {made});
                    ASSERT_TRUE(ChooseFromOpenedPopup(frame_, g.otherForm));
                    EXPECT_NE(AsMeasurement(made)->form, form);
                } else {
                    first.push_back(made);
                }
            }
        ASSERT_TRUE(d.coordSystem);
        coordinates = first[0];
        Select(window_, {first[0], first[1], first[2]});
        CalculateTyped(window_, "^1+^2*^3");   // x of F, m of the parallel, x1 of the circle
        ASSERT_TRUE(IsCalculation(Measurements(d).back()));
        componentCalculation = Measurements(d).back();
        EXPECT_EQ(ParentCount(componentCalculation), 3);
        for (GeoObject* o : Measurements(d))
            ASSERT_TRUE(AsMeasurement(o)->valueDefined) << GbkToUtf8(AsMeasurement(o)->labelText);
    }
    static GeoObject* Newest(const Dravel& d, uint8_t kind)
    {
        for (GeoObject* o = d.objects; o; o = o->next)
            if (o->kind == kind)
                return o;
        return nullptr;
    }
    // What a paste added to the drawing's measurements.
    static std::vector<GeoObject*> After(const Dravel& d, size_t before)
    {
        std::vector<GeoObject*> all = Measurements(d);
        return std::vector<GeoObject*>(all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())),
                                       all.end());
    }
    // The clipboard pasted into a new drawing: there, after Undo and Redo of
    // the paste and in the drawing saved and opened again, the measurements
    // show what the copied ones showed. The window the file opened in.
    DravelWindow* PasteIntoANewDrawingAndSaveIt(const std::vector<Shown>& copied, const char* file)
    {
        DravelWindow* other = NewWindow();
        Key(other, Qt::Key_V);
        {
            SCOPED_TRACE("pasted into a new drawing");
            ExpectSameMeasurements(copied, Measurements(other->dravel));
        }
        Key(other, Qt::Key_Z);
        EXPECT_TRUE(Measurements(other->dravel).empty());
        Key(other, Qt::Key_R);
        {
            SCOPED_TRACE("undone and redone there");
            ExpectSameMeasurements(copied, InOrderOf(copied, Measurements(other->dravel)));
        }
        DravelWindow* again = SaveCloseAndOpen(other, file);
        if (again) {
            SCOPED_TRACE("saved and opened");
            ExpectSameMeasurements(copied, InOrderOf(copied, Measurements(again->dravel)));
        }
        return again;
    }
    // Save As under a name, close the drawing and open the file again; the
    // window it opened in.
    DravelWindow* SaveCloseAndOpen(DravelWindow* w, const char* name)
    {
        chosenName = PathOf(name);
        frame_->Workspace()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
        Pump();
        w->Pane()->MakeCurrent();
        EXPECT_TRUE(ChooseMenuCommand(frame_, 24334));
        EXPECT_TRUE(std::filesystem::exists(chosenName));
        frame_->FrameCommand(106, false);
        Pump();
        EXPECT_TRUE(frame_->OpenDocumentFile(chosenName, false));
        Pump(10);
        return frame_->ActiveDravelWindow();
    }
    GeoObject* calculation = nullptr;
    GeoObject* coordinates = nullptr;   // of F, in the form (x, y); the first of those on the axes
    GeoObject* componentCalculation = nullptr;
};

TEST_F(MeasuredFigureTest, EveryMeasurementAndACalculationPasteWithTheirValuesWithTheirParents)
{
    test::RecordingMessageBox box;
    Dravel& d = window_->dravel;
    const std::vector<Shown> copied = ShownBy(Measurements(d));
    const std::vector<GeoObject*> measured = Measurements(d);
    const auto at = [&](GeoObject* o) { return std::find(measured.begin(), measured.end(), o) - measured.begin(); };
    const size_t calculationAt = static_cast<size_t>(at(calculation));
    const std::ptrdiff_t graphedAt = at(coordinates);
    // The axes and what they are made of stay behind: a drawing has one pair.
    GeoObject* system = d.coordSystem;
    ASSERT_TRUE(system);
    const std::vector<GeoObject*> axes = {GetAxis(system, true), GetAxis(system, false), GetNthParent(system, 1),
                                          GetNthParent(system, 2)};
    // Copy, and Copy with Shift, which takes no ancestors, of the whole figure.
    // (No key copies with Shift: the menu's Copy is chosen with Shift held.)
    for (bool shift : {false, true}) {
        SCOPED_TRACE(shift ? "copy with shift" : "copy");
        Key(window_, Qt::Key_A);
        for (GeoObject* o : axes)
            if (o)
                RemoveFromSelection(o);
        if (shift) {
            HoldShift(frame_, true);
            EXPECT_TRUE(ChooseFromOpenedPopup(frame_, cmCopy));
            HoldShift(frame_, false);
        } else {
            Key(window_, Qt::Key_C);
        }
        Key(window_, Qt::Key_V);
        const std::vector<GeoObject*> pasted = After(d, copied.size());
        // On the same axes what hangs on them moved with the paste, 20 pixels
        // right and down; the rest shows what it showed.
        ASSERT_EQ(pasted.size(), copied.size());
        ExpectSameMeasurements(std::vector<Shown>(copied.begin(), copied.begin() + graphedAt),
                               std::vector<GeoObject*>(pasted.begin(), pasted.begin() + graphedAt));
        const double unit = AsCoordSystem(d.coordSystem)->unitLength;
        EXPECT_EQ(AsMeasurement(pasted[graphedAt])->form, efRectangular);
        const std::vector<double> moved = FormComponents(pasted[graphedAt]);
        ASSERT_EQ(moved.size(), 2u);
        EXPECT_NEAR(moved[0], copied[graphedAt].components[0] + 20 / unit, 1e-6);
        EXPECT_NEAR(moved[1], copied[graphedAt].components[1] - 20 / unit, 1e-6);
        // The pasted calculation is built on the pasted measurements, not the copied ones.
        EXPECT_EQ(GetNthParent(pasted[calculationAt], 1), pasted[0]);
        // New axes are made where the copied ones were, at their unit in whole pixels.
        DravelWindow* other = NewWindow();
        Key(other, Qt::Key_V);
        ExpectSameMeasurements(copied, Measurements(other->dravel), graphedAt);
        Key(window_, Qt::Key_Z);
        ASSERT_EQ(Measurements(d).size(), copied.size());
    }
    // Cut takes the figure away, axes and all; Paste brings it back.
    Key(window_, Qt::Key_A);
    Key(window_, Qt::Key_X);
    ASSERT_TRUE(Measurements(d).empty());
    Key(window_, Qt::Key_V);
    ExpectSameMeasurements(copied, Measurements(d), graphedAt);
    EXPECT_TRUE(box.shown().empty());
}

// Measurements copied without the objects they measure travel free, and
// each stands for the value it had: coordinates and equations with their
// components, and the calculations over them; in the paste, after its Undo
// and Redo, after the Undo of their deletion, and in the drawing saved and
// opened again.
TEST_F(MeasuredFigureTest, EveryMeasurementAndACalculationPasteWithTheirValuesWithoutTheirParents)
{
    test::RecordingMessageBox box;
    Dravel& d = window_->dravel;
    const std::vector<GeoObject*> measurements = Measurements(d);
    const std::vector<Shown> copied = ShownBy(measurements);
    window_->Pane()->MakeCurrent();
    DeselectAll();
    for (GeoObject* o : measurements)
        AddToSelection(o);
    Key(window_, Qt::Key_C);
    Key(window_, Qt::Key_V);
    const std::vector<GeoObject*> pasted = After(d, copied.size());
    {
        SCOPED_TRACE("pasted");
        ExpectSameMeasurements(copied, pasted);
    }
    for (GeoObject* o : pasted)
        EXPECT_EQ(ParentCount(o), IsCalculation(o) ? 3 : 0);
    Key(window_, Qt::Key_Z);
    ASSERT_EQ(Measurements(d).size(), copied.size());
    Key(window_, Qt::Key_R);
    ASSERT_EQ(Measurements(d).size(), 2 * copied.size());
    {
        SCOPED_TRACE("undone and redone");
        ExpectSameMeasurements(copied, pasted);
    }
    Command(window_, cmClear);
    ASSERT_EQ(Measurements(d).size(), copied.size());
    Key(window_, Qt::Key_Z);
    ASSERT_EQ(Measurements(d).size(), 2 * copied.size());
    {
        SCOPED_TRACE("deleted and undone");
        ExpectSameMeasurements(copied, pasted);
    }

    DravelWindow* again = PasteIntoANewDrawingAndSaveIt(copied, "pasted_free.qdv");
    ASSERT_TRUE(again);
    const std::vector<GeoObject*> opened = InOrderOf(copied, Measurements(again->dravel));
    // Each shows its other form as the one copied in that form showed it.
    const size_t graphedAt = static_cast<size_t>(std::find(measurements.begin(), measurements.end(), coordinates) -
                                                 measurements.begin());
    ASSERT_EQ(opened.size(), copied.size());
    const int32_t otherForm[] = {741, 751, 756};
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(otherForm[k]);
        GeoObject* m = opened[graphedAt + 2 * k];
        const Shown& other = copied[graphedAt + 2 * k + 1];
        Select(again, {m});
        ASSERT_TRUE(ChooseFromOpenedPopup(frame_, otherForm[k]));
        EXPECT_EQ(AsMeasurement(m)->form, other.form);
        EXPECT_EQ(GbkToUtf8(AsMeasurement(m)->valueText), other.valueText);
    }
    EXPECT_TRUE(box.shown().empty());
}

// A calculation copied without the measurements it is made of keeps its
// value as a number of its own, also in a drawing saved and opened again.
TEST_F(MeasuredFigureTest, CalculationsPastedWithoutTheirMeasurementsKeepTheirValues)
{
    test::RecordingMessageBox box;
    const std::vector<Shown> copied = ShownBy({calculation, componentCalculation});
    Select(window_, {calculation, componentCalculation});
    Key(window_, Qt::Key_C);
    DravelWindow* again = PasteIntoANewDrawingAndSaveIt(copied, "free_calculations.qdv");
    ASSERT_TRUE(again);
    for (GeoObject* o : Measurements(again->dravel))
        EXPECT_EQ(ParentCount(o), 0);
    EXPECT_TRUE(box.shown().empty());
}

TEST_F(ClipboardWindowTest, ACalculationTypedInTheCalculatorIsCopiedAndPastedWithItsValue)
{
    test::RecordingMessageBox box;
    Dravel& d = window_->dravel;
    CalculateTyped(window_, "2*3");
    ASSERT_EQ(Measurements(d).size(), 1u);
    GeoObject* calc = Measurements(d)[0];
    ASSERT_TRUE(IsCalculation(calc));
    ASSERT_EQ(AsMeasurement(calc)->value, 6);
    const std::string shown = AsMeasurement(calc)->valueText;
    Select(window_, {calc});
    Key(window_, Qt::Key_C);
    Key(window_, Qt::Key_V);
    ASSERT_EQ(Measurements(d).size(), 2u);
    for (DravelWindow* w : {window_, NewWindow()}) {
        if (w != window_)
            Key(w, Qt::Key_V);
        const std::vector<GeoObject*> pasted = Measurements(w->dravel);
        ASSERT_FALSE(pasted.empty());
        const Measurement* m = AsMeasurement(pasted.back());
        EXPECT_TRUE(IsCalculation(m));
        EXPECT_EQ(m->value, 6);
        EXPECT_TRUE(m->defined);
        EXPECT_TRUE(m->valueDefined);
        EXPECT_EQ(std::string(m->valueText), shown);
        EXPECT_EQ(std::string(m->labelText), AsMeasurement(calc)->labelText);
    }
    EXPECT_TRUE(box.shown().empty());
}

TEST_F(ClipboardWindowTest, CopyAndPasteTwiceLandsTwentyThenThirtyPixelsAway)
{
    test::RecordingMessageBox box;
    Figure f = BuildFigure(window_);
    Dravel& d = window_->dravel;
    Select(window_, {f.square[0], f.square[1], f.square[2], f.square[3], f.interior});
    const int before = Total(d);
    Command(window_, cmCopy);
    ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(kPrivateClipMime));
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat("image/png"));
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(kMetafileClipMime));

    Command(window_, cmPaste);
    EXPECT_EQ(Total(d), before + 5);
    EXPECT_TRUE(PointNear(d, 60, 60));
    EXPECT_TRUE(PointNear(d, 140, 140));
    // The pasted interior is built on the pasted points and follows them.
    GeoObject* pasted = d.objects;
    while (pasted && !(pasted->kind == okInterior && pasted != f.interior))
        pasted = pasted->next;
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->construction, f.interior->construction);
    EXPECT_EQ(GetNthParent(pasted, 1), PointNear(d, 60, 60));
    EXPECT_EQ(SelectionCount(), 5);

    Command(window_, cmPaste);
    EXPECT_EQ(Total(d), before + 10);
    EXPECT_TRUE(PointNear(d, 70, 70));
    EXPECT_TRUE(box.shown().empty());

    // Undo takes the last paste away whole.
    Command(window_, cmUndo);
    EXPECT_EQ(Total(d), before + 5);
    EXPECT_FALSE(PointNear(d, 70, 70));
}

TEST_F(ClipboardWindowTest, ASegmentCopiedWithoutItsEndsTravelsFreeIntoAnotherDrawing)
{
    test::RecordingMessageBox box;
    Figure f = BuildFigure(window_);
    Select(window_, {f.segment});
    Command(window_, cmCopy);

    DravelWindow* other = frame_->NewDravelWindow("");
    ASSERT_TRUE(other);
    other->parentWidget()->showNormal();
    Pump(10);
    Command(other, cmPaste);
    const Dravel& d = other->dravel;
    ASSERT_EQ(Count(d, okStraight), 1);
    const StraightObject* s = AsStraight(d.objects);
    EXPECT_EQ(s->construction, ckFree);
    EXPECT_EQ(s->lineWeight, lwThick);
    EXPECT_NEAR(s->position.x, 180, 0.5);
    EXPECT_NEAR(s->position.y, 100, 0.5);
    EXPECT_NEAR(s->position2.x, 320, 0.5);
    // The source drawing is as it was.
    EXPECT_EQ(Count(window_->dravel, okStraight), 1);
    EXPECT_TRUE(box.shown().empty());
}

TEST_F(ClipboardWindowTest, CutTakesTheSelectionWithItsDependantsAndPasteBringsThemBack)
{
    test::RecordingMessageBox box;
    Figure f = BuildFigure(window_);
    Dravel& d = window_->dravel;
    const int before = Total(d);
    Select(window_, {f.segmentEnds[0]});
    Command(window_, cmCut);
    // The end point and the segment on it.
    EXPECT_EQ(Total(d), before - 2);
    EXPECT_EQ(Count(d, okStraight), 0);
    Command(window_, cmPaste);
    EXPECT_EQ(Total(d), before);
    ASSERT_EQ(Count(d, okStraight), 1);
    EXPECT_TRUE(PointNear(d, 180, 100));
}

TEST_F(ClipboardWindowTest, ADamagedPrivateBlockIsRefusedAndNothingIsPasted)
{
    Figure f = BuildFigure(window_);
    Select(window_, {f.square[0], f.square[1], f.square[2], f.square[3], f.interior});
    Command(window_, cmCopy);
    const QByteArray good = QGuiApplication::clipboard()->mimeData()->data(kPrivateClipMime);
    ASSERT_GT(good.size(), 200);

    struct Damage {
        const char* what;
        QByteArray bytes;
    };
    QByteArray parentAhead = good;
    // The interior's first parent index names a record that comes after it.
    const auto offsetOfRecord = [&](int n) {
        size_t at = kTransferBlockHead + 4 * 5;
        for (int i = 0; i < n; ++i)
            at += static_cast<uint8_t>(good[int(at)]) | (static_cast<uint8_t>(good[int(at) + 1]) << 8);
        return at;
    };
    const size_t interior = offsetOfRecord(4);
    parentAhead[int(interior + kTransferRecordHead)] = 4;
    QByteArray huge = good;
    huge[int(kTransferBlockHead + 4 * 5)] = char(0xFF);
    huge[int(kTransferBlockHead + 4 * 5 + 1)] = char(0x7F);
    const Damage cases[] = {
        {"truncated", good.left(good.size() - 7)},
        {"count beyond the records", [&] { QByteArray b = good; b[0] = 9; return b; }()},
        {"parent after its dependant", parentAhead},
        {"record larger than the block", huge},
        {"foreign bytes", QByteArray(400, 'x')},
        {"empty", QByteArray()},
    };
    const int before = Total(window_->dravel);
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        test::RecordingMessageBox box;
        auto* data = new QMimeData;
        data->setData(kPrivateClipMime, c.bytes);
        QGuiApplication::clipboard()->setMimeData(data);
        Command(window_, cmPaste);
        EXPECT_EQ(Total(window_->dravel), before);
        ASSERT_EQ(box.shown().size(), 1u);
        EXPECT_NE(box.last().TextUtf8().find("剪 贴 板"), std::string::npos);
    }
}

TEST_F(ClipboardWindowTest, ACaptionCopiedGivesItsTextToOtherPrograms)
{
    window_->Pane()->MakeCurrent();
    CaptionObject* c = NewCaption(tiCaption, ckFree);
    ASSERT_TRUE(c);
    const std::string gbk = Utf8ToGbk("三角形 ABC");
    void* text = nullptr;
    ASSERT_TRUE(AllocMemorySized(text, gbk.size() + 1));
    std::memcpy(text, gbk.c_str(), gbk.size() + 1);
    c->text = static_cast<char*>(text);
    c->bounds = {40, 200, 140, 220};
    c->defined = 1;
    AddObject(c);
    Select(window_, {c});
    Command(window_, cmCopy);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "三角形 ABC");
}

TEST_F(MeasuredFigureTest, MeasurementsCopiedGiveOtherProgramsALineEachUnlessInMathFormat)
{
    test::RecordingMessageBox box;
    const std::vector<GeoObject*> m = Measurements(window_->dravel);
    auto line = [](const GeoObject* o) {
        const Measurement* x = AsMeasurement(o);
        return GbkToUtf8(std::string(x->labelText) + x->valueText + x->suffixText) + "\r\n";
    };
    auto text = [] {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data->hasText() ? data->text().toStdString() : std::string();
    };
    // Math format is what new measurements get; these were set to plain text.
    for (GeoObject* o : {m[0], m[4], m[8], calculation})
        o->label.hasSubscript = 0;
    // Selected length, angle, calculation: the last selected comes first.
    Select(window_, {m[0], m[4], calculation});
    Key(window_, Qt::Key_C);
    EXPECT_EQ(text(), line(calculation) + line(m[4]) + line(m[0]));
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(kPrivateClipMime));
    Select(window_, {m[8]});
    Key(window_, Qt::Key_C);
    EXPECT_EQ(text(), line(m[8]));

    // A text in math format has no plain line; neither has a point.
    m[4]->label.hasSubscript = 1;
    struct Case {
        const char* what;
        std::vector<GeoObject*> selected;
    } cases[] = {
        {"a measurement in math format", {m[4]}},
        {"with another in math format", {m[0], m[4]}},
        {"with a point", {m[0], GetNthParent(GetNthParent(m[0], 1), 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window_->Pane()->MakeCurrent();
        DeselectAll();
        for (GeoObject* o : c.selected)
            AddToSelection(o);
        Key(window_, Qt::Key_C);
        EXPECT_EQ(text(), "");
        EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(kPrivateClipMime));
        EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat("image/png"));
    }
    EXPECT_TRUE(box.shown().empty());
}

TEST_F(ClipboardWindowTest, TheViewerShowsTextThenThePictureOfACopyAtItsSize)
{
    test::RecordingMessageBox box;
    QGuiApplication::clipboard()->setText("plain words");
    Pump();
    frame_->FrameCommand(216, false);
    Pump();
    QPointer<ClipViewerWindow> viewer = frame_->clipViewerWindow;
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->windowTitle().toStdString(), "剪贴板");
    EXPECT_FALSE(viewer->ShowsPicture());
    EXPECT_TRUE(viewer->TextLabel()->isVisible());
    EXPECT_EQ(viewer->TextLabel()->text().toStdString(), "plain words");

    Figure f = BuildFigure(window_);
    Select(window_, {f.segment});
    Command(window_, cmCopy);
    Pump();
    ASSERT_TRUE(viewer->ShowsPicture());
    EXPECT_FALSE(viewer->TextLabel()->isVisible());
    // One drawing pixel is one screen pixel: the segment's box and its margin.
    const RECT bounds = GetTransferBounds(SelectionAsChain(false));
    EXPECT_NEAR(viewer->PictureSize().width(), bounds.right - bounds.left, 1);
    EXPECT_NEAR(viewer->PictureSize().height(), bounds.bottom - bounds.top, 1);
    const QImage shown = viewer->viewport()->grab().toImage();
    EXPECT_TRUE(InkBounds(shown));

    // A second command brings the same window forward.
    frame_->FrameCommand(216, false);
    Pump();
    EXPECT_EQ(frame_->clipViewerWindow, viewer);
    viewer->parentWidget()->close();
    Pump();
    EXPECT_FALSE(frame_->clipViewerWindow);
}

// Another program reads what the program put on the clipboard of a real X
// display: this test starts Xvfb and runs the helper below in a second
// process on it, which copies the figure and reads the clipboard back with
// xclip while it keeps serving it.
TEST(ClipboardOtherProgramTest, XclipReadsThePictureAndTheTextOnAnXDisplay)
{
    VISTREL_NEED_TOOL("Xvfb");
    VISTREL_NEED_TOOL("xclip");
    App();
    // Xvfb picks a free display and names it on its standard output.
    QProcess xvfb;
    xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    ASSERT_TRUE(xvfb.waitForStarted(5000));
    QByteArray number;
    for (int i = 0; i < 100 && !number.contains('\n'); ++i) {
        xvfb.waitForReadyRead(100);
        number += xvfb.readAllStandardOutput();
    }
    ASSERT_TRUE(number.contains('\n'));
    const std::string display = ":" + number.trimmed().toStdString();
    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(display));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("VISTREL_CLIPBOARD_HELPER", "1");
    // The X keyboard library reads its names with strndup past their
    // terminators, which the strict string checks take for an overflow.
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS").replace("strict_string_checks=1", "strict_string_checks=0"));
    helper.setProcessEnvironment(env);
    helper.setProcessChannelMode(QProcess::MergedChannels);
    helper.start(QStringLiteral("/proc/self/exe"), {"--gtest_filter=ClipboardHelper.*"});
    ASSERT_TRUE(helper.waitForStarted(5000));
    const bool finished = helper.waitForFinished(120000);
    const std::string out = helper.readAllStandardOutput().toStdString();
    xvfb.terminate();
    xvfb.waitForFinished(5000);
    ASSERT_TRUE(finished);
    EXPECT_EQ(helper.exitCode(), 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

// Runs only as the second process of the test above.
class ClipboardHelper : public ClipboardWindowTest {
protected:
    void SetUp() override
    {
        if (!std::getenv("VISTREL_CLIPBOARD_HELPER"))
            GTEST_SKIP() << "the second process of ClipboardOtherProgramTest";
        ClipboardWindowTest::SetUp();
    }
    // xclip's output for a target, read while the event loop keeps serving the clipboard.
    static QByteArray Xclip(const QString& target)
    {
        QProcess p;
        p.start("xclip", {"-o", "-selection", "clipboard", "-t", target});
        if (!p.waitForStarted(5000))
            return {};
        QElapsedTimer t;
        t.start();
        while (p.state() != QProcess::NotRunning && t.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            p.waitForFinished(20);
        }
        return p.readAllStandardOutput();
    }
};

TEST_F(ClipboardHelper, CopiedFigureIsReadByXclip)
{
    test::RecordingMessageBox box;
    window_->Pane()->MakeCurrent();
    CaptionObject* c = NewCaption(tiCaption, ckFree);
    ASSERT_TRUE(c);
    void* text = nullptr;
    const std::string gbk = Utf8ToGbk("圆");
    ASSERT_TRUE(AllocMemorySized(text, gbk.size() + 1));
    std::memcpy(text, gbk.c_str(), gbk.size() + 1);
    c->text = static_cast<char*>(text);
    c->bounds = {40, 200, 140, 220};
    c->defined = 1;
    AddObject(c);
    Select(window_, {c});
    Command(window_, cmCopy);
    EXPECT_EQ(Xclip("UTF8_STRING").toStdString(), "圆");

    Figure f = BuildFigure(window_);
    Select(window_, {f.square[0], f.square[1], f.square[2], f.square[3], f.interior});
    Command(window_, cmCopy);
    const QByteArray png = Xclip("image/png");
    ASSERT_GT(png.size(), 8);
    EXPECT_EQ(png.left(4), QByteArray("\x89PNG", 4));
    QImage image;
    ASSERT_TRUE(image.loadFromData(png, "PNG"));
    // The square's interior fills the middle of the picture.
    EXPECT_FALSE(IsWhite(image.pixel(image.width() / 2, image.height() / 2)));
    const QByteArray wmf = Xclip(kMetafileClipMime);
    ASSERT_GT(wmf.size(), 22);
    EXPECT_EQ(static_cast<uint8_t>(wmf[0]), 0xD7);
}

} // namespace
} // namespace vistrel
