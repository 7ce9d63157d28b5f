// The drawing window's commands in the real program, started offscreen: the
// toolbox strip hidden and shown again with the drawing kept in place,
// Construct commands from the menu and from their keys, Hide and its undo
// seen in the pane's pixels.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QColor>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <string>

#include "commands/construct_commands.h"
#include "commands/measurements.h"
#include "geometry/intersections.h"
#include "geometry/points_on_objects.h"
#include "model/dravel.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "model/link_cells.h"
#include "model/messages.h"
#include "model/services_hooks.h"
#include "model/shell_hooks.h"
#include "model/undo_records.h"
#include "platform/text_encoding.h"
#include "shell/app_globals.h"
#include "shell/command_dispatch.h"
#include "shell/command_enabling.h"
#include "shell/document_names.h"
#include "shell/dravel_commands.h"
#include "shell/pane_hooks.h"
#include "shell/preferences.h"
#include "shell/win/application.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/dravel_window.h"
#include "shell/win/main_frame.h"
#include "tests/shell/win/window_test_helpers.h"

namespace vistrel {
namespace {

using testing_frame::Pump;

class DravelCommandsWindowTest : public testing_frame::DrawingWindowTest {
protected:
    void SetUp() override
    {
        DrawingWindowTest::SetUp();
        Prefs.maximizeNewDravel = 0;
        Prefs.constructMenuEnabled = 1;
        ASSERT_TRUE(OpenAt(420, 320));
        GetServiceHooks().beep = [this] { ++beeps; };
    }
    void TearDown() override
    {
        Prefs.constructMenuEnabled = 1;
        DrawingWindowTest::TearDown();
        GetPaneHooks() = {};
        GetFrameCommandHooks() = {};
        GetDravelCommandHooks() = {};
        GetServiceHooks().beep = nullptr;
    }

    // A point at a place of the pane (device pixels), drawn.
    PointObject* PointAt(int x, int y)
    {
        window_->Pane()->MakeCurrent();
        const RECT& v = window_->dravel.visibleRect;
        PointObject* p = NewPoint(RealPoint{static_cast<float>(x + v.left), static_cast<float>(y + v.top)}, tiPoint,
                                  ckFree);
        p->defined = 1;
        AddObject(p);
        FinishNewObject(p, false);
        return p;
    }
    QAction* BarAction(int32_t id) const { return testing_frame::MenuAction(frame_, id); }
    static bool Inked(const QImage& image, int x, int y)
    {
        // A point's mark is a small ring around its place.
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if (QColor(image.pixel(x + dx, y + dy)) != QColor(Qt::white))
                    return true;
        return false;
    }
    static int Count(const Dravel& d, uint8_t construction)
    {
        int n = 0;
        for (GeoObject* o = d.objects; o; o = o->next)
            n += o->construction == construction;
        return n;
    }

    int beeps = 0;
};

TEST_F(DravelCommandsWindowTest, HidingTheToolboxKeepsTheDrawingWhereItIsOnScreen)
{
    ASSERT_TRUE(window_->ToolsPalette());
    ASSERT_TRUE(window_->dravel.toolsPaletteShown);
    DravelPane* pane = window_->Pane();
    Dravel& d = window_->dravel;
    EXPECT_EQ(pane->x(), kToolsStripWidth);
    EXPECT_EQ(pane->width(), window_->width() - 35);
    const RECT shownView = d.visibleRect;
    PointAt(100, 80);
    Pump();
    ASSERT_TRUE(Inked(pane->Backing().Image(), 100, 80));
    const int onScreen = pane->x() + 100;   // in the window

    struct Step {
        bool shown;
        int paneX;
        int paneWidthMore;   // beyond the window's width
        int viewShift;       // of the view's left edge
        int textId;
    } steps[] = {
        {false, 0, 1, -kToolsStripWidth, 2106},
        {true, kToolsStripWidth, -35, 0, 2107},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.shown ? "shown again" : "hidden");
        frame_->FrameCommand(cmToolbox, false);
        Pump(10);
        EXPECT_EQ(d.toolsPaletteShown, s.shown ? 1 : 0);
        EXPECT_EQ(window_->ToolsPalette()->isVisible(), s.shown);
        EXPECT_EQ(pane->x(), s.paneX);
        EXPECT_EQ(pane->width(), window_->width() + s.paneWidthMore);
        EXPECT_EQ(d.visibleRect.left, shownView.left + s.viewShift);
        EXPECT_EQ(d.visibleRect.top, shownView.top);
        EXPECT_EQ(d.visibleRect.right - d.visibleRect.left, pane->viewport()->width());
        // The point stays at its place in the window, whatever the pane's place.
        const QImage image = pane->Backing().Image();
        EXPECT_TRUE(Inked(image, onScreen - pane->x(), 80));
        if (!s.shown) {
            EXPECT_FALSE(Inked(image, 100, 80));
        }
        const MenuItem* item = MenuFindCommand(cmToolbox);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->text, ResString(s.textId));
    }
}

TEST_F(DravelCommandsWindowTest, ConstructCommandsFromTheMenuAndFromTheirKeys)
{
    Dravel& d = window_->dravel;
    GeoObject* a = PointAt(60, 60);
    GeoObject* b = PointAt(260, 160);
    GeoObject* ab = nullptr;
    bool swapped = false;
    ASSERT_TRUE(ConstructStraightObject(a, b, strSegment, nullptr, ab, swapped));
    DeselectAll();
    AddToSelection(ab);
    RefreshMenusForSelection();   // the idle step: keys only reach enabled items

    // Ctrl+M with the Construct menu kept out of the bar: a beep and nothing made.
    Prefs.constructMenuEnabled = 0;
    QKeyEvent ctrlM(QEvent::KeyPress, Qt::Key_M, Qt::ControlModifier, QStringLiteral("\x0d"));
    QApplication::sendEvent(window_->Pane(), &ctrlM);
    Pump();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(Count(d, ckMidpoint), 0);

    // The same command as the context menu gives it works; the frame first
    // brings the menus up to date with the selection.
    frame_->FrameCommand(cmMidpoint, false);
    Pump();
    EXPECT_EQ(beeps, 1);
    ASSERT_EQ(Count(d, ckMidpoint), 1);
    ASSERT_TRUE(d.selection);
    EXPECT_EQ(d.selection->construction, ckMidpoint);
    EXPECT_TRUE(Inked(window_->Pane()->Backing().Image(), 160, 110));

    // With the menu back in the bar Ctrl+L joins the midpoint and A.
    Prefs.constructMenuEnabled = 1;
    AddToSelection(a);
    RefreshMenusForSelection();
    QKeyEvent ctrlL(QEvent::KeyPress, Qt::Key_L, Qt::ControlModifier, QStringLiteral("\x0c"));
    QApplication::sendEvent(window_->Pane(), &ctrlL);
    Pump();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(Count(d, ckJoin), 2);

    // Measure > Length chosen in the menu bar measures the selected segment.
    DeselectAll();
    AddToSelection(ab);
    RefreshMenusForSelection();
    frame_->SyncMenus(true);
    Pump();   // the bar's old popups go first
    QAction* length = BarAction(602);
    ASSERT_TRUE(length);
    ASSERT_TRUE(length->isEnabled());
    length->trigger();
    Pump();
    ASSERT_TRUE(d.objects);
    ASSERT_EQ(d.objects->kind, okText);
    EXPECT_EQ(AsMeasurement(d.objects)->measureKind, mkLength);
    EXPECT_EQ(GetNthParent(d.objects, 1), ab);
}

// A sector and an arc segment made from an arc go the way the arc goes, for
// arcs drawn either way round: the interior covers the arc's side of the
// circle and nothing of the other.
TEST_F(DravelCommandsWindowTest, ArcInteriorsTakeTheirArcsDirection)
{
    Dravel& d = window_->dravel;
    auto choose = [&](int32_t id) {
        RefreshMenusForSelection();
        frame_->SyncMenus(true);
        Pump();
        return testing_frame::TriggerItem(BarAction(id));
    };
    // Through a point above the chord: the arc bulges up.
    GeoObject* left = PointAt(100, 200);
    GeoObject* top = PointAt(200, 100);
    GeoObject* right = PointAt(300, 200);
    for (bool reversed : {false, true}) {
        for (int32_t command : {416, 417}) {
            SCOPED_TRACE(std::to_string(command) + (reversed ? " reversed" : ""));
            DeselectAll();
            AddToSelection(reversed ? right : left);
            AddToSelection(top);
            AddToSelection(reversed ? left : right);
            ASSERT_TRUE(choose(411));
            ArcObject* arc = AsArc(d.selection);
            ASSERT_EQ(arc->kind, okArc);
            ASSERT_TRUE(choose(command));
            ASSERT_EQ(d.selection->kind, okArcInterior);
            EXPECT_EQ(AsArc(d.selection)->pointsInOrder, arc->pointsInOrder);
            d.selection->hidden = 0;
            window_->Pane()->Backing().Invalidate({0, 0, 400, 300});
            window_->Pane()->RefreshInvalid();
            Pump();
            const QImage image = window_->Pane()->Backing().Image();
            EXPECT_NE(QColor(image.pixel(200, 140)), QColor(Qt::white));   // between chord and arc
            EXPECT_EQ(QColor(image.pixel(200, 280)), QColor(Qt::white));   // the circle's other side
            // Undone, with the arc, so the next pass starts from the points.
            RefreshMenusForSelection();
            frame_->FrameCommand(cmUndo, false);
            Pump();
            RefreshMenusForSelection();
            frame_->FrameCommand(cmUndo, false);
            Pump();
        }
    }
}

// The margin of point hits comes from the screen the program started on, and
// with it the reach within which a segment and a circle through the same
// point are taken to meet in that point rather than in a new intersection.
TEST_F(DravelCommandsWindowTest, ThePointReachScalesWithTheScreen)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const int margin = screen->geometry().width() / 160;
    EXPECT_EQ(PointHitMargin, -margin);
    GeoObject* a = PointAt(100, 100);
    GeoObject* b = PointAt(300, 100);
    GeoObject* centre = PointAt(100, 200);
    GeoObject* ab = nullptr;
    GeoObject* circle = nullptr;
    bool swapped = false;
    ASSERT_TRUE(ConstructStraightObject(a, b, strSegment, nullptr, ab, swapped));
    ASSERT_TRUE(ConstructCircleByPoint(centre, a, nullptr, circle));
    const POINT at = AsPoint(a)->screenPos;
    const int reach = 2 + margin;
    struct Case {
        int dx, dy;
        int16_t kind;
    } cases[] = {
        {0, 0, 1}, {reach - 1, reach - 1, 1}, {-(reach - 1), 0, 1}, {reach, 0, 0}, {0, -reach, 0},
    };
    for (const Case& c : cases) {
        const POINT mouse{static_cast<int16_t>(at.x + c.dx), static_cast<int16_t>(at.y + c.dy)};
        EXPECT_EQ(SharedPointKind(*ab, *circle, mouse), c.kind) << c.dx << "," << c.dy;
    }
}

TEST_F(DravelCommandsWindowTest, HideClearsTheObjectFromThePaneAndUndoDrawsItAgain)
{
    Dravel& d = window_->dravel;
    GeoObject* a = PointAt(60, 100);
    GeoObject* b = PointAt(300, 100);
    GeoObject* ab = nullptr;
    bool swapped = false;
    ASSERT_TRUE(ConstructStraightObject(a, b, strSegment, nullptr, ab, swapped));
    Pump();
    const QImage before = window_->Pane()->Backing().Image();
    ASSERT_TRUE(Inked(before, 180, 100));
    DeselectAll();
    AddToSelection(ab);

    frame_->FrameCommand(cmHide, false);
    Pump(10);
    EXPECT_TRUE(ab->hidden);
    const QImage hidden = window_->Pane()->Backing().Image();
    EXPECT_FALSE(Inked(hidden, 180, 100));
    EXPECT_TRUE(Inked(hidden, 60, 100));   // the points stay
    EXPECT_TRUE(Inked(hidden, 300, 100));

    RefreshMenusForSelection();
    frame_->FrameCommand(cmUndo, false);
    Pump(10);
    EXPECT_FALSE(ab->hidden);
    EXPECT_TRUE(Inked(window_->Pane()->Backing().Image(), 180, 100));
    EXPECT_EQ(d.redoList ? d.redoList->action : 0, uaHide);
}

} // namespace
} // namespace vistrel
