// Showing and hiding the grid in the real program, offscreen: Snap To Grid
// goes on and off with the grid and its item is ticked accordingly, unless
// the grid item is chosen with Shift held, as the help says.
#include "model/dravel.h"
#include "shell/command_enabling.h"
#include "tests/shell/win/window_test_helpers.h"

namespace vistrel {
namespace {

using namespace testing_frame;

constexpr int32_t cmToggleGrid = 701;
constexpr int32_t cmSnapToGrid = 702;

class GridSnapWindowTest : public DrawingWindowTest {
protected:
    // The Graph menu opened with or without Shift and the item chosen.
    bool Choose(int32_t id, bool shift)
    {
        if (shift)
            HoldShift(frame_, true);
        const bool chosen = ChooseFromOpenedPopup(frame_, id);
        if (shift)
            HoldShift(frame_, false);
        return chosen;
    }
    bool SnapTicked()
    {
        frame_->SyncMenus(true);
        QAction* a = MenuAction(frame_, cmSnapToGrid);
        return a && a->isChecked();
    }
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
