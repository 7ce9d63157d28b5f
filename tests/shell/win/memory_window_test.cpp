// Memory running out inside the real program, offscreen: a menu command and
// a press of the point tool that run short at any of their allocations leave
// the drawing as it was, say so, and the program goes on.
#include <QMdiSubWindow>

#include <new>

#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/undo_engine.h"
#include "model/undo_records.h"
#include "shell/command_dispatch.h"
#include "shell/command_enabling.h"
#include "shell/pane_hooks.h"
#include "shell/win/dravel_pane.h"
#include "tests/shell/win/frame_test_support.h"
#include "tests/support/failing_allocator.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

using namespace testing_frame;

struct Shape {
    int points = 0, straights = 0, texts = 0, selected = 0, records = 0;
    bool operator==(const Shape&) const = default;
};

Shape ShapeOf(const Dravel& d)
{
    Shape s;
    s.points = CountKind(d, okPoint);
    s.straights = CountKind(d, okStraight);
    s.texts = CountKind(d, okText);
    for (GeoObject* o = d.selection; o; o = o->selNext)
        ++s.selected;
    for (UndoRecord* r = d.undoList; r; r = r->older)
        ++s.records;
    return s;
}

class MemoryWindowTest : public RealFrameTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::FailingAllocatorInstalled());
        RealFrameTest::SetUp();
    }
    void TearDown() override
    {
        FailNextAllocations(0);
        RealFrameTest::TearDown();
    }
    // Runs what until it no longer reaches its k-th allocation, failing it
    // each time; check sees each failed run. The failures are armed when the
    // program takes the event (arm, from the hooks below), not while the
    // test hands it over. Returns the points tried.
    template <class What, class Check>
    int Sweep(What what, Check check)
    {
        int k = 0;
        for (; k < 5000; ++k) {
            ASSERT_TRUE_OR(InitMemoryReserve());
            LowMemory = MemoryExhausted = 0;
            failAt = k;
            what();
            failAt = -1;
            const bool reached = AllocationFailureInjected();
            FailNextAllocations(0);
            Settle();
            if (!reached)
                break;
            check(k);
        }
        return k;
    }
    // The pane's presses and the drawing window's commands arm the failure
    // as the program receives them.
    void ArmInHooks()
    {
        PaneHooks& h = GetPaneHooks();
        auto command = h.dravelCommand;
        h.dravelCommand = [this, command](Dravel* d, int32_t id, bool key) {
            Arm();
            return command(d, id, key);
        };
        FrameCommandHooks& frame = GetFrameCommandHooks();
        auto measure = frame.createMeasurement;
        frame.createMeasurement = [this, measure](const std::vector<GeoObject*>& parents, int kind) {
            Arm();
            measure(parents, kind);
        };
        auto press = h.mouseDown;
        h.mouseDown = [this, press](Dravel* d, POINT p, bool shift, bool ctrl) {
            Arm();
            press(d, p, shift, ctrl);
        };
    }
    void Arm()
    {
        if (failAt >= 0)
            FailAllocationsAfter(failAt);
        failAt = -1;
    }
    // Lets the repaint of a taken-back operation finish before the next run,
    // so that the next run's allocations are its own.
    static void Settle()
    {
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::sendPostedEvents();
            QApplication::processEvents();
        }
    }
    int failAt = -1;
    static void ASSERT_TRUE_OR(bool ok) { EXPECT_TRUE(ok); }
};

TEST_F(MemoryWindowTest, a_menu_command_and_a_press_that_run_short_are_taken_back_and_the_program_goes_on)
{
    MainFrame* frame = Start();
    DravelWindow* w = frame->ActiveDravelWindow();
    ASSERT_TRUE(w);
    w->parentWidget()->showNormal();
    w->parentWidget()->resize(520, 420);
    Pump(10);
    Dravel& d = w->dravel;
    QWidget* pane = w->Pane()->viewport();
    test::RecordingMessageBox messages;
    ArmInHooks();

    // Two points and a segment, made as the user makes them.
    Click(w->ToolsPalette(), QPoint(10, 35 + 10));
    ASSERT_EQ(d.tool, tkPoint);
    Click(pane, QPoint(80, 250));
    Click(pane, QPoint(280, 250));
    Click(w->ToolsPalette(), QPoint(10, 3 * 35 + 10));
    ASSERT_EQ(d.tool, tkSegment);
    Drag(pane, QPoint(80, 250), {QPoint(150, 250)}, QPoint(280, 250));
    ASSERT_EQ(CountKind(d, okStraight), 1);

    // Construct > Midpoint on the segment.
    Click(w->ToolsPalette(), QPoint(10, 10));
    Click(pane, QPoint(180, 250));
    ASSERT_EQ(d.selection ? d.selection->kind : 0, okStraight);
    RefreshMenusForSelection();
    frame->SyncMenus(true);
    QAction* midpoint = MenuAction(frame, 402);
    ASSERT_TRUE(midpoint && midpoint->isEnabled());
    const Shape before = ShapeOf(d);
    int refused = 0;
    const int commandPoints = Sweep(
        [&] {
            messages.Clear();
            midpoint->trigger();
        },
        [&](int k) {
            EXPECT_TRUE(ShapeOf(d) == before) << "failing at allocation " << k;
            for (const auto& m : messages.shown())
                refused += m.text == ResString(2453);
        });
    EXPECT_GT(commandPoints, 10);
    EXPECT_GT(refused, 0);
    EXPECT_EQ(CountKind(d, okPoint), before.points + 1);   // the complete run made it

    // Measure > Length of the segment: the frame's own route.
    Click(pane, QPoint(20, 20));
    Click(pane, QPoint(130, 250));
    ASSERT_EQ(d.selection ? d.selection->kind : 0, okStraight);
    RefreshMenusForSelection();
    frame->SyncMenus(true);
    QAction* length = MenuAction(frame, 602);
    ASSERT_TRUE(length && length->isEnabled());
    const Shape beforeMeasure = ShapeOf(d);
    const int measurePoints = Sweep([&] { length->trigger(); },
                                    [&](int k) { EXPECT_TRUE(ShapeOf(d) == beforeMeasure) << "failing at allocation " << k; });
    EXPECT_GT(measurePoints, 10);
    EXPECT_EQ(CountKind(d, okText), 1);

    // A press of the point tool in the pane.
    Click(w->ToolsPalette(), QPoint(10, 35 + 10));
    ASSERT_EQ(d.tool, tkPoint);
    const Shape beforePress = ShapeOf(d);
    std::vector<GeoObject*> selectedBefore;   // newest first
    for (GeoObject* o = d.selection; o; o = o->selNext)
        selectedBefore.push_back(o);
    int pastTheOperation = 0;
    const int pressPoints = Sweep([&] { Click(pane, QPoint(200, 120)); },
                                  [&](int k) {
                                      const Shape now = ShapeOf(d);
                                      // Failing after the press was through (the status line
                                      // at the release): the point stands, and goes for the next run.
                                      if (now.points == beforePress.points + 1 && now.records == beforePress.records + 1) {
                                          ++pastTheOperation;
                                          SelectCurrentDravel(&d);
                                          UndoSteps(true);
                                          DeselectAll();
                                          for (auto it = selectedBefore.rbegin(); it != selectedBefore.rend(); ++it)
                                              AddToSelection(*it);
                                          return;
                                      }
                                      EXPECT_TRUE(now == beforePress) << "failing at allocation " << k << ": points "
                                                                      << now.points << " records " << now.records
                                                                      << " selected " << now.selected << " of "
                                                                      << beforePress.selected << " texts " << now.texts;
                                  });
    EXPECT_GT(pressPoints, 10);
    EXPECT_EQ(CountKind(d, okPoint), beforePress.points + 1);

    // And the program goes on: Undo takes the last point back.
    RefreshMenusForSelection();
    frame->SyncMenus(true);
    QAction* undo = MenuAction(frame, 24325);
    ASSERT_TRUE(undo && undo->isEnabled());
    undo->trigger();
    Pump();
    EXPECT_EQ(CountKind(d, okPoint), beforePress.points);
    std::printf("[ sweep ] window: %d failing points of Midpoint, %d of Measure Length, %d of a press\n", commandPoints,
                measurePoints, pressPoints);
}

TEST_F(MemoryWindowTest, a_drag_that_runs_short_puts_the_figure_back)
{
    MainFrame* frame = Start();
    DravelWindow* w = frame->ActiveDravelWindow();
    ASSERT_TRUE(w);
    w->parentWidget()->showNormal();
    w->parentWidget()->resize(520, 420);
    Pump(10);
    Dravel& d = w->dravel;
    QWidget* pane = w->Pane()->viewport();
    test::RecordingMessageBox messages;
    ArmInHooks();

    // A segment and its midpoint; the drag takes one end.
    Click(w->ToolsPalette(), QPoint(10, 35 + 10));
    Click(pane, QPoint(80, 250));
    Click(pane, QPoint(280, 250));
    Click(w->ToolsPalette(), QPoint(10, 3 * 35 + 10));
    Drag(pane, QPoint(80, 250), {QPoint(150, 250)}, QPoint(280, 250));
    Click(w->ToolsPalette(), QPoint(10, 10));
    Click(pane, QPoint(180, 250));
    RefreshMenusForSelection();
    frame->SyncMenus(true);
    MenuAction(frame, 402)->trigger();
    Pump();
    ASSERT_EQ(CountKind(d, okPoint), 3);
    Click(pane, QPoint(20, 20));   // nothing selected
    auto positions = [&] {
        std::vector<std::pair<float, float>> p;
        for (GeoObject* o = d.objects; o; o = o->next)
            if (o->kind == okPoint)
                p.emplace_back(AsPoint(o)->position.x, AsPoint(o)->position.y);
        return p;
    };
    const auto before = positions();
    const Shape shape = ShapeOf(d);
    int moved = 0;
    const int points = Sweep(
        [&] { Drag(pane, QPoint(80, 250), {QPoint(90, 260), QPoint(100, 280)}, QPoint(120, 300)); },
        [&](int k) {
            if (positions() != before && ShapeOf(d).records == shape.records + 1) {
                ++moved;   // the drag was through before the failure: taken back for the next run
                SelectCurrentDravel(&d);
                UndoSteps(true);
            }
            EXPECT_TRUE(positions() == before) << "failing at allocation " << k;
            EXPECT_EQ(ShapeOf(d).points, shape.points) << "failing at allocation " << k;
            EXPECT_EQ(ShapeOf(d).records, shape.records) << "failing at allocation " << k;
        });
    EXPECT_GT(points, 10);
    EXPECT_NE(positions(), before);   // the complete drag moved the end and the midpoint
    std::printf("[ sweep ] window: %d failing points of a drag\n", points);
}

} // namespace
} // namespace vistrel
