/*
 * Checks the arithmetic that divides a frame among client area, docked panel, strip and scroll
 * bars, turns scroll commands into window moves, and places new windows. The layout tests describe
 * a frame and the rectangles of its child windows and read back the computed layout, so no real
 * window is needed. Rectangles are given as left, top, right, bottom, and the strip and the bars
 * are 16 pixels thick.
 */
#include "shell/workspace_layout.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

// A 600 x 400 frame with the panel docked by default, so a test states just its windows and what
// it changes.
WorkspaceInput Frame(std::vector<WorkspaceRect> windows, bool docked = true)
{
    WorkspaceInput in;
    in.width = 600;
    in.height = 400;
    in.panelDocked = docked;
    in.windows = std::move(windows);
    return in;
}

TEST(WorkspaceLayoutTest, WindowsInsideNeedNoBarsAndTheClientTakesTheAreaAboveTheStrip)
{
    const WorkspaceLayout l = LayoutWorkspace(Frame({{10, 10, 300, 200}}));
    EXPECT_FALSE(l.horizontal.shown);
    EXPECT_FALSE(l.vertical.shown);
    EXPECT_EQ(l.client, (WorkspaceRect{0, 0, 600, 384}));
    EXPECT_EQ(l.panel, (WorkspaceRect{0, 384, 250, 400}));
    EXPECT_EQ(l.strip, (WorkspaceRect{250, 384, 600, 400}));
    // Without a docked panel the client takes everything.
    EXPECT_EQ(LayoutWorkspace(Frame({{10, 10, 300, 200}}, false)).client, (WorkspaceRect{0, 0, 600, 400}));
}

TEST(WorkspaceLayoutTest, AWindowHalfOutsideTheRightEdgeGivesAHorizontalBarOverThePartOutside)
{
    const WorkspaceLayout l = LayoutWorkspace(Frame({{400, 20, 700, 200}}));
    ASSERT_TRUE(l.horizontal.shown);
    EXPECT_FALSE(l.vertical.shown);
    // The window ends 100 pixels past the right edge at 600, which gives the range. Nothing sticks
    // out on the left, so the position is 0.
    EXPECT_EQ(l.horizontal.range, 100);
    EXPECT_EQ(l.horizontal.position, 0);
    // Beside the docked panel, in the strip.
    EXPECT_EQ(l.horizontal.rect, (WorkspaceRect{250, 384, 600, 400}));
    // A line to the right moves the windows 8 pixels left.
    EXPECT_EQ(FrameScrollShift(ScrollCode::LineDown, l.horizontal.position, l.horizontal.range, 600), -8);
    // At position 0 nothing is hidden on that side, so a step back moves nothing.
    EXPECT_EQ(FrameScrollShift(ScrollCode::LineUp, 0, 100, 600), 0);
}

TEST(WorkspaceLayoutTest, AWindowBelowGivesAVerticalBarThatReachesIntoTheStrip)
{
    const WorkspaceLayout l = LayoutWorkspace(Frame({{10, 300, 200, 500}}));
    ASSERT_TRUE(l.vertical.shown);
    EXPECT_FALSE(l.horizontal.shown);
    // The bar costs the client 16 pixels of width; the strip has already taken 16 of its height.
    EXPECT_EQ(l.client, (WorkspaceRect{0, 0, 584, 384}));
    EXPECT_EQ(l.vertical.rect, (WorkspaceRect{584, 0, 600, 400}));
    // The range is measured from the client's bottom at 384, not the frame's at 400, so 116 pixels
    // are hidden.
    EXPECT_EQ(l.vertical.range, 500 - 384);
    EXPECT_EQ(l.strip.right, 584);
}

TEST(WorkspaceLayoutTest, WithoutADockedPanelAHorizontalBarCanBringTheVerticalOne)
{
    // 390 fits the full height, but not once the horizontal bar takes 16.
    const WorkspaceLayout l = LayoutWorkspace(Frame({{-50, 10, 300, 390}}, false));
    EXPECT_TRUE(l.horizontal.shown);
    EXPECT_TRUE(l.vertical.shown);
    EXPECT_EQ(l.client, (WorkspaceRect{0, 0, 584, 384}));
    // The window starts 50 pixels left of the client, and those hidden pixels are the position.
    EXPECT_EQ(l.horizontal.position, 50);
}

TEST(WorkspaceLayoutTest, ADockedPanelInANarrowFrameBecomesTenPixelsWide)
{
    WorkspaceInput in = Frame({{0, 0, 50, 50}});
    in.width = 90;
    EXPECT_EQ(LayoutWorkspace(in).panelWidth, 10);
    // At 300 the panel gets 200, between the 10 of the narrow frame and the 250 of a 600-pixel
    // one.
    in.width = 300;
    EXPECT_EQ(LayoutWorkspace(in).panelWidth, 200);
}

TEST(WorkspaceLayoutTest, AMaximizedChildOrNoWindowHasNoBars)
{
    // The maximized child reaches past the frame on the left, top and right, yet that overhang
    // brings no bars.
    for (const WorkspaceLayout& l : {LayoutMaximizedChild(Frame({{-4, -30, 604, 388}})), LayoutWorkspace(Frame({}))}) {
        EXPECT_FALSE(l.horizontal.shown);
        EXPECT_FALSE(l.vertical.shown);
        EXPECT_EQ(l.client, (WorkspaceRect{0, 0, 600, 384}));
    }
}

TEST(WorkspaceLayoutTest, ScrollShiftsStopAtTheEnds)
{
    struct Case {
        ScrollCode code;
        // A positive shift moves the windows right or down and lowers the position: the new
        // position is position - shift, kept from 0 to maximum.
        int position, maximum, thumb, shift;
    };
    const Case cases[] = {
        {ScrollCode::LineUp, 5, 100, 0, 5},        {ScrollCode::LineUp, 50, 100, 0, 8},
        {ScrollCode::LineDown, 95, 100, 0, -5},    {ScrollCode::PageUp, 500, 1000, 0, 392},
        {ScrollCode::PageDown, 900, 1000, 0, -100}, {ScrollCode::ThumbPosition, 40, 100, 70, -30},
        {ScrollCode::Top, 40, 100, 0, 40},          {ScrollCode::Bottom, 40, 100, 0, -60},
        {ScrollCode::Other, 40, 100, 0, 0},
    };
    // With an extent of 400 a page is 392, one line of 8 less; from 900 the end at 1000 leaves
    // only 100. A thumb dragged from 40 to 70 gives -30.
    for (const Case& c : cases)
        EXPECT_EQ(FrameScrollShift(c.code, c.position, c.maximum, 400, c.thumb), c.shift) << static_cast<int>(c.code);
}

// A new window lies wholly inside the work area, at least its smallest size.
TEST(WorkspaceLayoutTest, ANewWindowIsPlacedWhollyInsideTheWorkArea)
{
    // The least size passed below is 196 x 255. A 10 x 10 window at 590, 390 therefore grows to it
    // and starts at 600 - 196 = 404 and 400 - 255 = 145.
    const WorkspaceRect area{0, 0, 600, 400};
    struct Case {
        const char* what;
        WorkspaceRect wanted;
        WorkspaceRect placed;
    } cases[] = {
        {"inside stays", {24, 24, 324, 324}, {24, 24, 324, 324}},
        {"right-aligned past the edge moves left", {500, 0, 700, 320}, {400, 0, 600, 320}},
        {"below the bottom moves up", {48, 300, 348, 600}, {48, 100, 348, 400}},
        {"left of the area moves right", {-50, 10, 150, 300}, {0, 10, 200, 300}},
        {"larger than the area shrinks to it", {30, 30, 830, 630}, {0, 0, 600, 400}},
        {"smaller than the least grows", {10, 10, 60, 60}, {10, 10, 206, 265}},
        {"at the far corner and small", {590, 390, 600, 400}, {404, 145, 600, 400}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceNewWindow(area, c.wanted, 196, 255), c.placed) << c.what;
    // A work area below the smallest size keeps the top-left corner in view.
    EXPECT_EQ(PlaceNewWindow({0, 0, 150, 100}, {40, 40, 240, 300}, 196, 255), (WorkspaceRect{0, 0, 196, 255}));
    // The default extent is three quarters of the 600 given.
    EXPECT_EQ(DefaultWindowExtent(600), 450);
}

} // namespace
} // namespace vistrel
