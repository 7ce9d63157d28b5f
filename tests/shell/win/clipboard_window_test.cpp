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
#include "shell/win/clipboard_viewer.h"
#include "shell/dravel_commands.h"
#include "tests/shell/win/clipboard_test_support.h"
#include "tests/shell/win/output_test_support.h"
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

// What a measurement shows, kept to compare a paste with.
struct Shown {
    uint8_t kind;
    double value;
    std::string valueText, labelText;
};
std::vector<Shown> ShownBy(const std::vector<GeoObject*>& measurements)
{
    std::vector<Shown> shown;
    for (GeoObject* o : measurements) {
        const Measurement* m = AsMeasurement(o);
        shown.push_back({m->measureKind, m->value, GbkToUtf8(m->valueText), GbkToUtf8(m->labelText)});
    }
    return shown;
}

// Each pasted measurement against the one it was copied from, both in document order.
void ExpectSameMeasurements(const std::vector<Shown>& copied, const std::vector<GeoObject*>& pasted)
{
    ASSERT_EQ(pasted.size(), copied.size());
    for (size_t i = 0; i < copied.size(); ++i) {
        const Shown& a = copied[i];
        const Measurement* b = AsMeasurement(pasted[i]);
        SCOPED_TRACE(a.labelText + " " + a.valueText);
        EXPECT_EQ(b->measureKind, a.kind);
        EXPECT_TRUE(b->defined);
        EXPECT_TRUE(b->valueDefined);
        EXPECT_NEAR(b->value, a.value, 1e-6 * std::max(1.0, std::fabs(a.value)));
        EXPECT_EQ(GbkToUtf8(b->valueText), a.valueText);
        EXPECT_EQ(GbkToUtf8(b->labelText), a.labelText);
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
    GeoObject* calculation = nullptr;
};

TEST_F(MeasuredFigureTest, EveryMeasurementAndACalculationPasteWithTheirValuesWithTheirParents)
{
    test::RecordingMessageBox box;
    Dravel& d = window_->dravel;
    const std::vector<Shown> copied = ShownBy(Measurements(d));
    // Copy, and Copy with Shift, which takes no ancestors, of the whole figure.
    for (Qt::KeyboardModifiers copy : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::ShiftModifier}) {
        SCOPED_TRACE(copy == Qt::ControlModifier ? "copy" : "copy with shift");
        Key(window_, Qt::Key_A);
        Key(window_, Qt::Key_C, copy);
        Key(window_, Qt::Key_V);
        const std::vector<GeoObject*> pasted = After(d, copied.size());
        ExpectSameMeasurements(copied, pasted);
        // The pasted calculation is built on the pasted measurements, not the copied ones.
        ASSERT_FALSE(pasted.empty());
        EXPECT_EQ(GetNthParent(pasted.back(), 1), pasted[0]);
        DravelWindow* other = NewWindow();
        Key(other, Qt::Key_V);
        ExpectSameMeasurements(copied, Measurements(other->dravel));
        Key(window_, Qt::Key_Z);
        ASSERT_EQ(Measurements(d).size(), copied.size());
    }
    // Cut takes the figure away; Paste brings it back.
    Key(window_, Qt::Key_A);
    Key(window_, Qt::Key_X);
    ASSERT_TRUE(Measurements(d).empty());
    Key(window_, Qt::Key_V);
    ExpectSameMeasurements(copied, Measurements(d));
    EXPECT_TRUE(box.shown().empty());
}

TEST_F(MeasuredFigureTest, EveryMeasurementAndACalculationPasteWithTheirValuesWithoutTheirParents)
{
    test::RecordingMessageBox box;
    const std::vector<GeoObject*> measurements = Measurements(window_->dravel);
    const std::vector<Shown> copied = ShownBy(measurements);
    window_->Pane()->MakeCurrent();
    DeselectAll();
    for (GeoObject* o : measurements)
        AddToSelection(o);
    Key(window_, Qt::Key_C);
    Key(window_, Qt::Key_V);
    ExpectSameMeasurements(copied, After(window_->dravel, copied.size()));
    DravelWindow* other = NewWindow();
    Key(other, Qt::Key_V);
    ExpectSameMeasurements(copied, Measurements(other->dravel));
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
