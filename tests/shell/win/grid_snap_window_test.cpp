// Showing and hiding the grid in the real program, offscreen: Snap To Grid
// goes on and off with the grid and its item is ticked accordingly, unless
// the grid item is chosen with Shift held, as the help says.
#include <QWindow>
#include <QtTest/QTest>

#include "model/dravel.h"
#include "shell/command_enabling.h"
#include "tests/shell/win/frame_test_support.h"

namespace vistrel {
namespace {

using namespace testing_frame;

constexpr int32_t cmToggleGrid = 701;
constexpr int32_t cmSnapToGrid = 702;

class GridSnapWindowTest : public RealFrameTest {
protected:
    DravelWindow* Open()
    {
        frame_ = Start();
        DravelWindow* w = frame_->ActiveDravelWindow();
        EXPECT_TRUE(w);
        if (w) {
            w->parentWidget()->showNormal();
            w->parentWidget()->resize(520, 420);
            Pump(10);
        }
        return w;
    }
    // The Graph menu opened with or without Shift and the item chosen.
    bool Choose(int32_t id, bool shift)
    {
        QWindow* window = frame_->windowHandle();
        if (!window)
            return false;
        if (shift)
            QTest::keyPress(window, Qt::Key_Shift, Qt::ShiftModifier);
        RefreshMenusForSelection();
        frame_->SyncMenus(true);
        for (QAction* top : frame_->menuBar()->actions())
            if (QMenu* popup = top->menu(); popup && FindMenuAction(popup, id))
                emit popup->aboutToShow();
        QAction* a = MenuAction(frame_, id);
        const bool chosen = a && a->isEnabled();
        if (chosen)
            a->trigger();
        Pump();
        if (shift)
            QTest::keyRelease(window, Qt::Key_Shift, Qt::NoModifier);
        Pump();
        return chosen;
    }
    bool SnapTicked()
    {
        frame_->SyncMenus(true);
        QAction* a = MenuAction(frame_, cmSnapToGrid);
        return a && a->isChecked();
    }
    MainFrame* frame_ = nullptr;
};

struct GridStep {
    bool shift;
    bool gridShown;   // after the step
    bool snap;
};

TEST_F(GridSnapWindowTest, SnapFollowsTheGridUnlessShiftIsHeld)
{
    const GridStep steps[] = {
        {false, true, true},    // shown: snapping on
        {false, false, false},  // hidden: off
        {true, true, false},    // shown with Shift: stays off
        {true, false, false},   // hidden with Shift: stays off
    };
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    for (const GridStep& s : steps) {
        SCOPED_TRACE(testing::Message() << "shift " << s.shift << " shown " << s.gridShown);
        ASSERT_TRUE(Choose(cmToggleGrid, s.shift));
        ASSERT_TRUE(d.coordSystem);
        EXPECT_EQ(d.coordSystem->hidden == 0, s.gridShown);
        EXPECT_EQ(d.snapToGrid != 0, s.snap);
        EXPECT_EQ(SnapTicked(), s.snap);
    }
    // With snapping turned on by hand, hiding the grid with Shift keeps it.
    ASSERT_TRUE(Choose(cmSnapToGrid, false));
    EXPECT_EQ(d.snapToGrid, 1);
    ASSERT_TRUE(Choose(cmToggleGrid, true));
    ASSERT_TRUE(Choose(cmToggleGrid, true));
    EXPECT_EQ(d.coordSystem->hidden, 1);
    EXPECT_EQ(d.snapToGrid, 1);
    EXPECT_TRUE(SnapTicked());
}

} // namespace
} // namespace vistrel
