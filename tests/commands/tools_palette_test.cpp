#include "commands/tools_palette.h"

#include <gtest/gtest.h>

#include <vector>

#include "geometry/drag_propagation.h"
#include "model/dravel.h"

namespace vistrel {
namespace {

class ToolsPaletteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetToolsPaletteHooks() = ToolsPaletteHooks{};
        GetToolsPaletteHooks().showToolPrompt = [this](const Dravel*, int kind) { prompts.push_back(kind); };
        GetToolsPaletteHooks().setCursor = [this](Dravel*, int cursor) { cursors.push_back(cursor); };
        GetToolsPaletteHooks().renameStraightCommand = [this](uint8_t kind) { renamed.push_back(kind); };
        dravel.tool = tkTranslateArrow;
    }
    void TearDown() override { GetToolsPaletteHooks() = ToolsPaletteHooks{}; }

    Dravel dravel{};
    std::vector<int> prompts, cursors;
    std::vector<uint8_t> renamed;
};

TEST_F(ToolsPaletteTest, SelectToolPressesTheButtonAndTheVariantOfEveryKind)
{
    struct Case {
        uint8_t kind;
        int button, variant;
    } cases[] = {
        {tkTranslateArrow, 1, 1}, {tkDilateArrow, 1, 3}, {tkRotateArrow, 1, 2}, {tkPoint, 2, 1},
        {tkCompass, 3, 1},        {tkSegment, 4, 1},     {tkRay, 4, 2},         {tkLine, 4, 3},
        {tkText, 5, 1},           {tkInfo, 6, 1},        {tkScriptTool, 7, 1},
    };
    for (const Case& c : cases) {
        ToolsPalette palette(&dravel, true);
        ASSERT_TRUE(palette.SelectTool(c.kind));
        EXPECT_EQ(palette.currentButton(), c.button) << int(c.kind);
        EXPECT_EQ(palette.button(c.button).currentVariant, c.variant) << int(c.kind);
        EXPECT_EQ(dravel.tool, c.kind);
        EXPECT_EQ(palette.currentKind(), c.kind);
        EXPECT_EQ(cursors.back(), c.button - 1);
        EXPECT_EQ(prompts.back(), c.kind);
    }
    ToolsPalette palette(&dravel, true);
    dravel.tool = tkPoint;
    EXPECT_FALSE(palette.SelectTool(11));
    EXPECT_EQ(dravel.tool, tkPoint);
}

TEST_F(ToolsPaletteTest, AStoredRayToolComesBackWithItsVariant)
{
    ToolsPalette palette(&dravel, false);
    palette.SetButtonVariant(2, 4);  // the reader's variant message first
    palette.SelectTool(tkRay);
    EXPECT_EQ(dravel.tool, tkRay);
    EXPECT_EQ(dravel.straightKind, strRay);
    EXPECT_EQ(palette.button(4).CurrentKind(), tkRay);
    ASSERT_FALSE(renamed.empty());
    EXPECT_EQ(renamed.back(), strRay);
}

TEST_F(ToolsPaletteTest, ToolKeysMoveAndCycle)
{
    ToolsPalette palette(&dravel, true);
    palette.HandleToolKey(cmToolArrow + 3);  // F7
    EXPECT_EQ(dravel.tool, tkSegment);
    palette.HandleToolKey(cmToolArrow + 3);  // F7 again: the next variant
    EXPECT_EQ(dravel.tool, tkRay);
    EXPECT_EQ(dravel.straightKind, strRay);
    palette.HandleToolKey(cmToolNextVariant);  // Right: line
    EXPECT_EQ(dravel.tool, tkLine);
    palette.HandleToolKey(cmToolNextVariant);  // Right on the line moves on to the text button
    EXPECT_EQ(palette.currentButton(), 5);
    EXPECT_EQ(dravel.tool, tkText);
    palette.HandleToolKey(cmToolPreviousVariant);  // Left from text lands on the line
    EXPECT_EQ(palette.currentButton(), 4);
    EXPECT_EQ(dravel.tool, tkLine);
    palette.HandleToolKey(cmToolArrow);  // F4
    EXPECT_EQ(dravel.tool, tkTranslateArrow);
    palette.HandleToolKey(cmToolPreviousVariant);  // Left on variant 1 of the arrows wraps to 3
    EXPECT_EQ(dravel.tool, tkDilateArrow);
    EXPECT_EQ(dravel.dragMode, dmDilate);
    palette.HandleToolKey(cmToolPrevious);  // Up on the first button: nothing
    EXPECT_EQ(palette.currentButton(), 1);
    EXPECT_EQ(dravel.tool, tkDilateArrow);
    palette.HandleToolKey(cmToolNext);  // Down keeps the variants of the target
    EXPECT_EQ(dravel.tool, tkPoint);
}

TEST_F(ToolsPaletteTest, PressesInTheStrip)
{
    ToolsPalette palette(&dravel, false);
    struct Case {
        int y, button;
    } cases[] = {{0, 1}, {34, 1}, {35, 2}, {69, 2}, {70, 3}, {245, 7}, {246, 0}, {-1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ToolsPalette::ButtonAt(c.y), c.button) << c.y;
    bool holdable = false;
    EXPECT_EQ(palette.Press(10, 40, holdable), 2);
    EXPECT_FALSE(holdable);
    EXPECT_EQ(dravel.tool, tkPoint);
    EXPECT_EQ(palette.Press(10, 5 * 35 + 3, holdable), 6);
    EXPECT_TRUE(holdable);
    // Six tools: cell 7 does nothing; a press right of the strip neither.
    EXPECT_EQ(palette.Press(10, 6 * 35 + 3, holdable), 0);
    EXPECT_EQ(dravel.tool, tkInfo);
    EXPECT_EQ(palette.Press(36, 3, holdable), 0);
    EXPECT_EQ(dravel.tool, tkInfo);
    palette.SetToolCount(true);
    EXPECT_EQ(palette.Press(10, 6 * 35 + 3, holdable), 7);
    EXPECT_EQ(dravel.tool, tkScriptTool);
}

TEST_F(ToolsPaletteTest, ChooserCellsAndHelpContexts)
{
    struct Case {
        int x, y, cell;
    } cases[] = {{0, 0, 0}, {-5, 10, 0}, {-6, 10, -1}, {36, 10, 1}, {104, 40, 2}, {140, 41, -1}, {145, 0, 3},
                 {146, 0, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(ToolChooserCellAt(c.x, c.y), c.cell) << c.x << "," << c.y;
    EXPECT_EQ(ToolsPalette::HelpContext(1), 21);
    EXPECT_EQ(ToolsPalette::HelpContext(7), 41);
    EXPECT_EQ(ToolsPalette::HelpContext(0), 903);
    EXPECT_EQ(ToolsPalette::ChooserHelpContext(1, 2), 23);
    EXPECT_EQ(ToolsPalette::ChooserHelpContext(4, 0), 27);
    EXPECT_EQ(ToolsPalette::ChooserHelpContext(4, 3), 30);
}

TEST_F(ToolsPaletteTest, ChoosingTheSameVariantChangesNothing)
{
    ToolsPalette palette(&dravel, false);
    const size_t before = prompts.size();
    palette.SetButtonVariant(1, 1);  // the first cell of the chooser
    palette.SetButtonVariant(2, 2);  // the point button has one tool only
    palette.SetButtonVariant(4, 1);
    EXPECT_EQ(prompts.size(), before);
    EXPECT_EQ(dravel.tool, tkTranslateArrow);
}

} // namespace
} // namespace vistrel
