// The services the lower layers ask of the shell and the windows, as the
// real program provides them: each test starts the program offscreen and
// reaches the service the way a user or a command does.
#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QTimer>
#include <QtTest/QTest>

#include <cmath>
#include <numbers>

#include "commands/commands_services.h"
#include "commands/tools_palette.h"
#include "geometry/drag_engine.h"
#include "geometry/coord_system.h"
#include "geometry/drag_propagation.h"
#include "geometry/find_construction.h"
#include "geometry/hit_tests.h"
#include "geometry/moving_redraw.h"
#include "geometry/points_on_paths.h"
#include "geometry/screen_geometry.h"
#include "geometry/transform_geometry.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "model/region_redraw.h"
#include "model/render_hooks.h"
#include "model/type_tree.h"
#include "model/undo_records.h"
#include "platform/qt/screen_palette.h"
#include "platform/text_encoding.h"
#include "render/auto_labels.h"
#include "render/draw_object.h"
#include "render/number_format.h"
#include "render/object_colours.h"
#include "render/offworld.h"
#include "resources/resources.h"
#include "scripts/script_record.h"
#include "shell/accelerators.h"
#include "shell/app_globals.h"
#include "shell/command_enabling.h"
#include "shell/idle.h"
#include "shell/interaction_modes.h"
#include "shell/preferences.h"
#include "shell/status_prompt.h"
#include "shell/tool_location.h"
#include "shell/win/status_panel.h"
#include "shell/win/dravel_pane.h"
#include "tests/shell/win/window_test_helpers.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

using namespace testing_frame;

GeoObject* PointAt(const Dravel& d, QPoint p) { return PointNear(d, p.x(), p.y(), 3); }

GeoObject* FirstMeasurement(const Dravel& d)
{
    for (GeoObject* o = d.objects; o; o = o->next)
        if (o->kind == okText && AsText(o)->isMeasurement)
            return o;
    return nullptr;
}

// The picture of cursor resource id, as the windows show it.
QImage CursorResourceImage(unsigned id)
{
    auto pic = res::FindPicture(id);
    if (!pic || pic->size() < 8)
        return {};
    const uint8_t* b = pic->data();
    const int w = b[0] | (b[1] << 8), h = b[2] | (b[3] << 8);
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* px = b + 8 + 4 * (static_cast<size_t>(y) * w + x);
            img.setPixel(x, y, px[0] | (px[1] << 8) | (px[2] << 16) | (uint32_t(px[3]) << 24));
        }
    return img;
}

bool ShowsCursorResource(const QWidget* w, unsigned id)
{
    const QCursor c = w->cursor();
    return c.shape() == Qt::BitmapCursor &&
           c.pixmap().toImage().convertToFormat(QImage::Format_ARGB32) == CursorResourceImage(id);
}

class ConnectedServicesTest : public DrawingWindowTest {
protected:
    // The mouse comes to rest over p in the pane.
    void HoverAt(QPoint p)
    {
        QCursor::setPos(pane_->mapToGlobal(p));
        SendMouse(pane_, QEvent::MouseMove, p);
        Pump();
    }
    void Key(int key, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, m);
        QApplication::sendEvent(pane_, &press);
        Pump();
    }
    std::string Status() const { return LastStatusText; }
    QColor Pixel(DravelWindow* w, QPoint p) const { return QColor(w->Pane()->Backing().Image().pixel(p)); }
    bool Inked(DravelWindow* w, QPoint p) const
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Pixel(w, p + QPoint(dx, dy)) != QColor(Qt::white))
                    return true;
        return false;
    }
    GeoObject* Segment(QPoint from, QPoint to)
    {
        Drag(pane_, from, {(from + to) / 2}, to);
        return frame_->ActiveDravelWindow()->dravel.objects;
    }
};

// Over a point the arrow's status line names it (type and label in the
// locale's word order) and the cursor becomes the pointing hand; the point
// tool over a crossing names the intersection; the text tool over a point
// offers to show its label.
TEST_F(ConnectedServicesTest, TheStatusLineAndTheCursorFollowWhatLiesUnderTheMouse)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    ChooseTool(w, 2);
    Click(pane_, QPoint(100, 100));
    GeoObject* a = PointAt(d, QPoint(100, 100));
    ASSERT_TRUE(a);

    ChooseTool(w, 1);
    HoverAt(QPoint(101, 100));
    std::string name;
    FormatKindAndName(a->label.text, a->typeId, name, 257);
    EXPECT_EQ(Status(), ResString(4113) + name);
    EXPECT_TRUE(ShowsCursorResource(pane_, 110));

    // A locale that puts the name first.
    TypeNameFirst = 0;
    HoverAt(QPoint(100, 101));
    EXPECT_EQ(Status(), ResString(4113) + std::string(a->label.text) + TypeNameSeparator + TypeName(a->typeId, false));
    TypeNameFirst = 1;

    // Away from everything the arrow's own prompt comes back.
    HoverAt(QPoint(400, 300));
    EXPECT_EQ(Status(), ResString(4100));
    EXPECT_FALSE(ShowsCursorResource(pane_, 110));

    // Two segments crossing at (300, 200): the point tool would make their intersection.
    ChooseTool(w, 4);
    Segment(QPoint(250, 150), QPoint(350, 250));
    Segment(QPoint(250, 250), QPoint(350, 150));
    ChooseTool(w, 2);
    HoverAt(QPoint(300, 200));
    EXPECT_NE(Status().find(ResString(4121)), std::string::npos) << GbkToUtf8(Status());

    // The text tool over the point: its label is offered, with the label cursor.
    ChooseTool(w, 5);
    ASSERT_EQ(d.tool, tkText);
    HoverAt(QPoint(100, 100));
    EXPECT_EQ(Status(), ResString(4125));
    EXPECT_TRUE(ShowsCursorResource(pane_, 112));
}

TEST(GridPointNameTest, RectangularAndPolarGridPointsAreNamedInTheDrawingsUnits)
{
    Dravel d;
    CoordSystemObject cs;
    cs.kind = okCoordSystem;
    cs.defined = 1;
    cs.origin = {100, 100};
    cs.unitLength = 20;
    d.coordSystem = &cs;
    d.units.distancePrecision = 0;
    d.units.anglePrecision = 0;
    d.units.angleUnit = auDegrees;
    Dravel* previous = CurrentDravel;
    CurrentDravel = &d;
    const std::string comma = ResString(3293);
    EXPECT_EQ(GridPointName(d, POINT{140, 61}), "(2" + comma + "2)");
    d.polarGrid = 1;
    // Three units up and a little to the right: the direction of 90 degrees.
    EXPECT_EQ(GridPointName(d, POINT{102, 40}), "(3" + comma + "90" + ResString(1078) + ")");
    d.units.angleUnit = auRadians;
    d.units.anglePrecision = 2;
    // Below the origin: the angle is negative, in radians with their sign text.
    EXPECT_EQ(GridPointName(d, POINT{100, 160}), "(3" + comma + "-1.57" + ResString(1080) + ")");
    CurrentDravel = previous;
}

// The start-up seeds the random generator from the clock and sets the
// quarter-turn constants and the polar grid's directions.
TEST_F(ConnectedServicesTest, StartUpSeedsTheGeneratorAndFillsTheAngleTables)
{
    RandSeed = 12345;
    RightAngle = 0;
    MinusRightAngle = 0;
    PolarGridStep = 0;
    PolarDirections[6][0] = 0;
    Start();
    EXPECT_NE(RandSeed, 12345u);
    EXPECT_EQ(RightAngle, static_cast<float>(std::numbers::pi / 2));
    EXPECT_EQ(MinusRightAngle, -RightAngle);
    EXPECT_DOUBLE_EQ(PolarGridStep, std::numbers::pi / 12);
    EXPECT_DOUBLE_EQ(PolarDirections[6][0], 1.0);   // sine of 90 degrees
    auto& random = GetConstructionHooks().randomInteger;
    ASSERT_TRUE(random);
    const uint32_t seed = RandSeed;
    for (int i = 0; i < 50; ++i) {
        const int32_t v = random();
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 32766);
    }
    EXPECT_NE(RandSeed, seed);
    const double r = GetConstructionHooks().randomReal();
    EXPECT_GE(r, 0.0);
    EXPECT_LT(r, 1.0);
}

// A measurement's text is laid out again when its value changes, and a
// hidden one's text is kept current although it is not drawn.
TEST_F(ConnectedServicesTest, MeasurementTextsFollowTheirValuesShownOrHidden)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    ChooseTool(w, 4);
    Segment(QPoint(100, 200), QPoint(140, 200));
    ChooseTool(w, 1);
    Click(pane_, QPoint(120, 200));
    ASSERT_TRUE(d.selection && d.selection->kind == okStraight);
    ASSERT_TRUE(Choose(603));   // the slope: 0 while the segment is level
    GeoObject* m = FirstMeasurement(d);
    ASSERT_TRUE(m);
    const std::string levelText = AsMeasurement(m)->valueText;
    const int levelWidth = m->bounds.right - m->bounds.left;

    // Falling to the right the slope turns negative: its text gains a sign and the box widens.
    Drag(pane_, QPoint(140, 200), {QPoint(200, 240), QPoint(300, 280)}, QPoint(340, 300));
    ASSERT_TRUE(PointAt(d, QPoint(340, 300)));
    const std::string fallingText = AsMeasurement(m)->valueText;
    EXPECT_NE(fallingText.find('-'), std::string::npos) << fallingText;
    EXPECT_GT(m->bounds.right - m->bounds.left, levelWidth);

    // Hidden, the measurement is not drawn, but its text still follows.
    Click(pane_, QPoint((m->bounds.left + m->bounds.right) / 2, (m->bounds.top + m->bounds.bottom) / 2));
    ASSERT_EQ(d.selection, m);
    ASSERT_TRUE(Choose(306));
    ASSERT_TRUE(m->hidden);
    Drag(pane_, QPoint(340, 300), {QPoint(300, 250)}, QPoint(340, 200));
    ASSERT_TRUE(PointAt(d, QPoint(340, 200)));
    EXPECT_EQ(std::string(AsMeasurement(m)->valueText), levelText);
}

// Deleting the measured segment takes its measurement with it: the value it
// keeps for Undo is undefined, not the last length; Undo gives it back.
TEST_F(ConnectedServicesTest, AMeasurementDeletedWithItsParentKeepsNoStaleValue)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    ChooseTool(w, 4);
    Segment(QPoint(100, 200), QPoint(300, 200));
    ChooseTool(w, 1);
    Click(pane_, QPoint(200, 200));
    ASSERT_TRUE(Choose(602));
    GeoObject* m = FirstMeasurement(d);
    ASSERT_TRUE(m);
    const std::string value = AsMeasurement(m)->valueText;
    ASSERT_FALSE(value.empty());
    Click(pane_, QPoint(200, 200));
    ASSERT_TRUE(d.selection && d.selection->kind == okStraight);
    Key(Qt::Key_Delete);   // Edit > Clear, its popup brought up to date as its key does
    EXPECT_EQ(FirstMeasurement(d), nullptr);
    EXPECT_EQ(AsMeasurement(m)->valueDefined, 0);
    EXPECT_NE(std::string(AsMeasurement(m)->valueText), value);
    Key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(FirstMeasurement(d), m);
    EXPECT_EQ(AsMeasurement(m)->valueDefined, 1);
    EXPECT_EQ(std::string(AsMeasurement(m)->valueText), value);
}

// A polygon's label stands 8 pixels outside its edge, whichever way round
// the polygon was made.
TEST_F(ConnectedServicesTest, APolygonLabelStandsOutsideThePolygon)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    ChooseTool(w, 2);
    const std::vector<std::vector<QPoint>> orders = {
        {QPoint(60, 60), QPoint(200, 60), QPoint(130, 180)},
        {QPoint(420, 60), QPoint(280, 60), QPoint(350, 180)},
    };
    for (const auto& corners : orders) {
        for (QPoint p : corners)
            Click(pane_, p);
        ChooseTool(w, 1);
        Click(pane_, QPoint(470, 380));   // nothing there: the selection goes
        for (QPoint p : corners)
            Click(pane_, p, Qt::ShiftModifier);
        ASSERT_TRUE(Choose(414));
        GeoObject* interior = d.objects;
        ASSERT_EQ(interior->kind, okInterior);
        Click(pane_, QPoint(470, 380));
        AddToSelection(interior);
        ASSERT_TRUE(Choose(308));
        ASSERT_TRUE(interior->labelShown);
        RECT r{0, 0, -1, -1};
        GetLabelRect(*interior, r);
        const POINT centre{static_cast<int16_t>((r.left + r.right) / 2), static_cast<int16_t>((r.top + r.bottom) / 2)};
        EXPECT_FALSE(HitTestObject(*interior, centre)) << centre.x << "," << centre.y;
        ChooseTool(w, 2);
    }
}

// Show Labels follows the selection it is given: after one point's label was
// shown, choosing it for another point shows that one's too.
TEST_F(ConnectedServicesTest, ShowLabelsFollowsTheSelection)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    ChooseTool(w, 2);
    Click(pane_, QPoint(100, 100));
    GeoObject* a = d.selection;
    ASSERT_TRUE(Choose(308));
    ASSERT_TRUE(a->labelShown);
    Click(pane_, QPoint(300, 100));
    GeoObject* b = d.selection;
    ASSERT_NE(a, b);
    ASSERT_TRUE(Choose(308));
    EXPECT_TRUE(b->labelShown);
    EXPECT_TRUE(a->labelShown);
    ASSERT_TRUE(Choose(308));   // now every selected label shows: the command hides them
    EXPECT_FALSE(b->labelShown);
}

// A label given a style makes that style the one later labels take.
TEST_F(ConnectedServicesTest, ALabelsNewStyleIsTheStyleOfLaterLabels)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    ChooseTool(w, 2);
    Click(pane_, QPoint(100, 100));
    GeoObject* a = d.selection;
    ASSERT_TRUE(a);
    ObjectLabel label = a->label;
    const TextStyle style{tsBold, a->textStyle.fontIndex, 18};
    ASSERT_FALSE(Prefs.labelStyle == style);
    ApplyObjectLabel(a, label, style, 231);
    EXPECT_TRUE(a->textStyle == style);
    EXPECT_TRUE(Prefs.labelStyle == style);
    Click(pane_, QPoint(300, 100));
    ASSERT_NE(d.selection, a);
    EXPECT_TRUE(d.selection->textStyle == style);
}

// While the selection arrow drags, points are drawn hollow: what lies under
// them shows through.
TEST_F(ConnectedServicesTest, PointsAreHollowWhileTheSelectionIsDragged)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    ChooseTool(w, 2);
    Click(pane_, QPoint(100, 100));
    GeoObject* a = PointAt(d, QPoint(100, 100));
    ASSERT_TRUE(a);
    w->Pane()->MakeCurrent();
    auto drawOverBlack = [&] {
        CurrentDC->FillRect(DevRect{90, 90, 111, 111}, Brush::BlackBrush());
        render::DrawObject(a);
        return Pixel(w, QPoint(100, 100));
    };
    EXPECT_EQ(drawOverBlack(), QColor(Qt::white));
    PointerMode = pmSelectionDrag;
    EXPECT_EQ(drawOverBlack(), QColor(Qt::black));
    PointerMode = pmIdle;
}

// Undo All stops at a held mouse button and waits for its release; nothing
// of that click reaches the drawing.
TEST_F(ConnectedServicesTest, UndoAllStopsAtAHeldButtonAndSwallowsItsClick)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    ChooseTool(w, 2);
    for (QPoint p : {QPoint(100, 100), QPoint(200, 100), QPoint(300, 100)})
        Click(pane_, p);
    ASSERT_EQ(CountKind(d, okPoint), 3);
    // The button goes down on the frame's status panel, away from the drawing.
    QWidget* status = frame_->Status();
    QWindow* window = frame_->windowHandle();
    ASSERT_TRUE(window);
    const QPoint at = status->mapTo(frame_, QPoint(5, 5));
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(QGuiApplication::mouseButtons() & Qt::LeftButton);
    // While Undo All waits, a click arrives for the pane and the button comes up.
    QTimer::singleShot(20, [&] {
        PostMouse(pane_, QEvent::MouseButtonPress, QPoint(400, 300));
        PostMouse(pane_, QEvent::MouseButtonRelease, QPoint(400, 300));
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
    });
    frame_->FrameCommand(250, false);
    Pump();
    EXPECT_EQ(CountKind(d, okPoint), 2);   // one record undone, then the held button stopped it
    EXPECT_FALSE(QGuiApplication::mouseButtons() & Qt::LeftButton);
    EXPECT_FALSE(PointAt(d, QPoint(400, 300)));
}

// Without a drag buffer the moving objects' old and new places are
// invalidated and drawn again from the drawing.
TEST_F(ConnectedServicesTest, MovingWithoutADragBufferRedrawsOldAndNewPlaces)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    ChooseTool(w, 4);
    Segment(QPoint(100, 100), QPoint(300, 100));
    GeoObject* a = PointAt(d, QPoint(100, 100));
    ASSERT_TRUE(a);
    ASSERT_TRUE(Inked(w, QPoint(200, 100)));
    ASSERT_EQ(DragBufferDC, nullptr);
    w->Pane()->MakeCurrent();
    a->scratchNext = nullptr;
    PropagateMove(a, 0, 1);
    AsPoint(a)->position = RealPoint{100, 300};
    UpdatePointScreenPosition(*AsPoint(a));
    RedrawMovingObjects(0);
    EXPECT_TRUE(Inked(w, QPoint(200, 200)));    // the segment now runs from (100, 300) to (300, 100)
    EXPECT_FALSE(Inked(w, QPoint(150, 100)));   // its old place is clear
}

// The arrow pressed on a shown label drags the label around its object and
// keeps its own tool.
TEST_F(ConnectedServicesTest, TheArrowDragsALabel)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    ChooseTool(w, 2);
    Click(pane_, QPoint(200, 200));
    GeoObject* a = PointAt(d, QPoint(200, 200));
    ASSERT_TRUE(a);
    ASSERT_TRUE(Choose(308));
    ASSERT_TRUE(a->labelShown);
    w->state = 0;
    ChooseTool(w, 1);
    RECT r{0, 0, -1, -1};
    GetLabelRect(*a, r);
    const QPoint grip((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    const int16_t offsetBefore = AsPoint(a)->labelOffsetX;
    ASSERT_LE(std::abs(offsetBefore - 8), a->labelWidth / 2 + 9);   // within the label's box around the point
    Drag(pane_, grip, {grip - QPoint(3, 0), grip - QPoint(6, 0)}, grip - QPoint(8, 0));
    EXPECT_EQ(AsPoint(a)->labelOffsetX, offsetBefore - 8);
    EXPECT_EQ(d.tool, tkTranslateArrow);
    EXPECT_TRUE(w->state & dfLastingChange);   // a change that undo does not take back
    EXPECT_EQ(d.selection, a);   // the press on the label selected nothing new
}

// A key's command takes Shift from the key: Ctrl+Z undoes one step even when
// the last menu was opened with Shift held.
TEST_F(ConnectedServicesTest, AnAcceleratorTakesShiftFromItsOwnKey)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    ChooseTool(w, 2);
    for (QPoint p : {QPoint(100, 100), QPoint(200, 100), QPoint(300, 100)})
        Click(pane_, p);
    ASSERT_EQ(CountKind(d, okPoint), 3);
    ShiftDown = 1;   // as a menu opened with Shift left it
    QKeyEvent z(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    QApplication::sendEvent(pane_, &z);
    Pump();
    EXPECT_EQ(CountKind(d, okPoint), 2);
    EXPECT_EQ(ShiftDown, 0);
    QKeyEvent shiftZ(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::sendEvent(pane_, &shiftZ);
    Pump();
    EXPECT_EQ(CountKind(d, okPoint), 0);
    ShiftDown = 0;
}

TEST(AcceleratorShiftStateTest, ShiftCountsExceptWithAltAndBackspace)
{
    EXPECT_FALSE(AcceleratorShiftState({'Z', kmCtrl}));
    EXPECT_TRUE(AcceleratorShiftState({'Z', kmCtrl | kmShift}));
    EXPECT_TRUE(AcceleratorShiftState({vkBack, kmShift}));
    EXPECT_FALSE(AcceleratorShiftState({vkBack, kmAlt | kmShift}));
    EXPECT_TRUE(AcceleratorShiftState({'Z', kmAlt | kmShift}));
}

// Once memory is exhausted the idle step says so once and the main window
// closes, asking to save.
TEST_F(ConnectedServicesTest, ExhaustedMemoryWarnsOnceAndClosesTheMainWindow)
{
    MainFrame* frame = Start();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(frame->isVisible());
    test::RecordingMessageBox box;
    MemoryExhausted = 1;
    app_->RunIdleStep();
    app_->RunIdleStep();
    Pump();
    int warnings = 0;
    for (const auto& s : box.shown())
        warnings += s.title == ResString(2450);
    EXPECT_EQ(warnings, 1);
    EXPECT_FALSE(frame->isVisible());
    MemoryExhausted = 0;
}

// The busy cursor shows over every window of the program and goes again.
TEST_F(ConnectedServicesTest, TheBusyCursorShowsOverTheWindows)
{
    Start();
    for (CursorHandle c : BusyCursors)
        EXPECT_NE(c, nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    BeginBusyCursor();
    StepBusyCursor();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
              CursorResourceImage(130));
    StepBusyCursor();
    EXPECT_EQ(QApplication::overrideCursor()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
              CursorResourceImage(130));   // the first cycle shows frame 0 twice
    StepBusyCursor();
    EXPECT_EQ(QApplication::overrideCursor()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
              CursorResourceImage(131));
    EndBusyCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The world and the interior fills know the pane's client area and where it
// stands on the screen.
TEST_F(ConnectedServicesTest, ThePaneTellsItsClientAreaAndScreenPlace)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    frame_->move(130, 70);
    Pump();
    w->Pane()->MakeCurrent();
    const RECT client = PaneClientRect();
    EXPECT_EQ(client.right, pane_->width());
    EXPECT_EQ(client.bottom, pane_->height());
    const QPoint origin = pane_->mapToGlobal(QPoint(0, 0));
    const POINT p = PaneScreenOrigin();
    EXPECT_EQ(p.x, origin.x());
    EXPECT_EQ(p.y, origin.y());
    EXPECT_NE(p.x, 0);
}

// On a palette display the program's palette keeps the system's colours it
// does not set and is realised on the screen.
TEST_F(ConnectedServicesTest, AnEightBitScreenGetsTheProgramsPalette)
{
    Start();
    InitObjectColours(8);
    ASSERT_TRUE(ProgramPalette);
    EXPECT_EQ(RealizedScreenPalette(), ProgramPalette);
    // Position 10 holds the screen's colour there before the palette came.
    const std::vector<PaletteEntry> screen = ScreenPaletteEntries(255, 1);
    EXPECT_EQ(screen[0].red, 255);
    EXPECT_EQ(screen[0].green, 255);
    // Position 71 is white, position 64 the darkest black (1, 1, 1).
    EXPECT_EQ(ProgramPalette->entries[71 - 10].red, 255);
    EXPECT_EQ(ProgramPalette->entries[64 - 10].red, 1);
    const std::vector<PaletteEntry> realised = ScreenPaletteEntries(64, 1);
    EXPECT_EQ(realised[0].red, 1);
    InitObjectColours(32);
    ResetScreenPalette();
}

// The menu bar follows a change of its popups at once, not at the next idle pass.
TEST_F(ConnectedServicesTest, TheMenuBarIsRedrawnWhenItsPopupsChange)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    const QList<QAction*> bar = frame_->menuBar()->actions();
    ASSERT_GT(bar.size(), 2);
    QAction* display = bar[2];   // the Display popup
    ASSERT_TRUE(display->isEnabled());
    EnableMenusByWindowKind(wkScriptWindow);
    EXPECT_FALSE(frame_->menuBar()->actions()[2]->isEnabled());
    EnableMenusByWindowKind(wkDravelWindow);
    EXPECT_TRUE(frame_->menuBar()->actions()[2]->isEnabled());
}

// A recording stopped by a loop is reported by the idle step in dialog 168.
TEST_F(ConnectedServicesTest, ARecordingStoppedByALoopIsReported)
{
    Start();
    QString shown;
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            if (auto* text = dialog->findChild<QLabel*>("control100"))
                shown = text->text();
            dialog->accept();
        }
    });
    RecordingStoppedByLoop = 1;
    app_->RunIdleStep();
    EXPECT_EQ(RecordingStoppedByLoop, 0);
    EXPECT_EQ(shown.toStdString(), GbkToUtf8(ResString(2276)));
}

// A drawing read from a file brings the menus its settings ask for.
TEST_F(ConnectedServicesTest, ADrawingReadFromAFileSetsItsMenus)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    ShiftDown = 0;
    ASSERT_TRUE(Choose(3002));   // new objects dashed
    ASSERT_EQ(w->dravel.newLineWeight, 2);
    ChooseTool(w, 2);
    Click(pane_, QPoint(100, 100));
    chosenName = PathOf("dashed.qdv");
    ASSERT_TRUE(Choose(24334));
    frame_->FrameCommand(106, false);
    Pump();
    ASSERT_EQ(frame_->ActiveDravelWindow(), nullptr);
    ASSERT_TRUE(Choose(100));   // a new drawing: thin again
    ASSERT_TRUE(MenuFindCommand(3001)->flags & mfChecked);
    ASSERT_TRUE(frame_->OpenDocumentFile(chosenName, false));
    Pump(10);
    ASSERT_TRUE(frame_->ActiveDravelWindow());
    EXPECT_EQ(frame_->ActiveDravelWindow()->dravel.newLineWeight, 2);
    EXPECT_TRUE(MenuFindCommand(3002)->flags & mfChecked);
    EXPECT_FALSE(MenuFindCommand(3001)->flags & mfChecked);
}

// The idle survey counts a shown label in the drawing's extent, and gives a
// selected line whose label anchors left the view new anchors in it.
TEST_F(ConnectedServicesTest, TheSurveyCountsLabelsAndReanchorsLinesOutOfView)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    ChooseTool(w, 2);
    Click(pane_, QPoint(200, 200));
    GeoObject* a = PointAt(d, QPoint(200, 200));
    ASSERT_TRUE(Choose(308));
    AsPoint(a)->labelOffsetX = 120;
    app_->RunIdleStep();
    RECT label{0, 0, -1, -1};
    GetLabelRect(*a, label);
    EXPECT_GE(d.contentExtent.right, label.right + 15);

    ChooseTool(w, 4);
    Segment(QPoint(20, 300), QPoint(480, 300));
    GeoObject* s = d.objects;
    ASSERT_EQ(s->kind, okStraight);
    ChooseTool(w, 1);
    Click(pane_, QPoint(250, 300));
    ASSERT_EQ(d.selection, s);
    // The view moves right by 400 pixels: both anchors were left behind.
    d.visibleRect.left = static_cast<int16_t>(d.visibleRect.left + 400);
    d.visibleRect.right = static_cast<int16_t>(d.visibleRect.right + 400);
    w->Pane()->MakeCurrent();
    ASSERT_LT(AsStraight(s)->labelAnchor2.x, d.visibleRect.left);
    app_->RunIdleStep();
    EXPECT_GE(AsStraight(s)->labelAnchor1.x, d.visibleRect.left);
    EXPECT_LT(AsStraight(s)->labelAnchor1.x, d.visibleRect.right);
    EXPECT_GE(AsStraight(s)->labelAnchor2.x, d.visibleRect.left);
}

// A mouse move over the pane stops the blinking.
TEST_F(ConnectedServicesTest, AMouseMoveStopsTheBlinking)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    ChooseTool(w, 2);
    Click(pane_, QPoint(200, 200));
    GeoObject* a = PointAt(w->dravel, QPoint(200, 200));
    BlinkObject(1, a);
    ASSERT_TRUE(InteractionModes & imBlinking);
    HoverAt(QPoint(300, 300));
    EXPECT_FALSE(InteractionModes & imBlinking);
    EXPECT_TRUE(w->Pane()->Blinking().Entries().empty());
}

// A transformation drag whose centre is the only selected object explains
// itself with the centre blinking, and offers only Cancel.
TEST_F(ConnectedServicesTest, ADragOfTheCentreAloneShowsTheMessageWithTheCentreBlinking)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    ChooseTool(w, 2);
    Click(pane_, QPoint(200, 200));
    GeoObject* a = PointAt(d, QPoint(200, 200));
    ASSERT_TRUE(a);
    d.marks[msCentre] = a;
    ASSERT_EQ(d.selection, a);
    struct BlinkWatch : test::RecordingMessageBox {
        bool blinkedDuring = false;
        int16_t ShowMessageDialog(const MessageDialogRequest& request) override
        {
            blinkedDuring = (InteractionModes & imBlinking) != 0;
            return RecordingMessageBox::ShowMessageDialog(request);
        }
    } box;
    box.Answer(idCancel);
    w->Pane()->MakeCurrent();
    d.dragMode = dmDilate;
    EXPECT_FALSE(PrepareTransformDrag(POINT{250, 250}));
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.last().title, ResString(1614));
    EXPECT_EQ(box.last().buttons, 0x0020);
    EXPECT_EQ(box.last().icon, 3);
    EXPECT_TRUE(box.blinkedDuring);
    EXPECT_FALSE(InteractionModes & imBlinking);
    d.dragMode = dmTranslate;
}

} // namespace
} // namespace vistrel
