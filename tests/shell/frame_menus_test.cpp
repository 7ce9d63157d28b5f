/*
 * Checks how the frame's menus follow the program's state, using the real menu resource and no
 * window. The fixture loads the menu bar and stores its popups in the globals through which other
 * code reaches them. Tests then fill a plain state record or a drawing, call one update function
 * and look at the items' text, ticks and enabling. The last tests build context menus from the
 * same bar, so what was enabled or removed there decides what the copy holds.
 */
#include "shell/frame_menus.h"

#include <gtest/gtest.h>

#include "model/dravel.h"
#include "model/messages.h"
#include "platform/text_encoding.h"
#include "shell/app_globals.h"

namespace vistrel {
namespace {

// Loads a new menu for a test, so texts and enabling changed by one test do not reach another. The
// mp constants are positions in the full bar and hold only while no popup has been removed.
class FrameMenusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        menu = LoadMenuResource(100);
        ASSERT_TRUE(menu);
        EditPopup = SubMenuAt(*menu, mpEdit);
        DisplayMenu = SubMenuAt(*menu, mpDisplay);
        GraphPopup = SubMenuAt(*menu, mpGraph);
        MeasurePopup = SubMenuAt(*menu, mpMeasure);
        WorkPopup = SubMenuAt(*menu, mpWork);
    }
    void TearDown() override
    {
        // The globals would otherwise keep pointing at the popups of this test's menu.
        EditPopup = DisplayMenu = GraphPopup = MeasurePopup = WorkPopup = nullptr;
    }
    // The found item is used without a null check, so the id must exist in the loaded menu.
    bool Enabled(int32_t id) { return FindMenuCommand(*menu, id)->IsEnabled(); }
    MenuHandle menu;
};

TEST_F(FrameMenusTest, EditPopupFollowsTheEditorTheDrawingOrNothing)
{
    EditPopupState s;
    s.captionEditing = true;
    s.editorCanUndo = true;
    s.editorChangeCount = 3;   // odd: Redo
    s.editorHasText = true;
    s.clipboardHasText = true;
    EnableEditPopup(*menu, s);
    EXPECT_TRUE(Enabled(201));
    EXPECT_FALSE(Enabled(24325));
    EXPECT_FALSE(Enabled(24320));
    EXPECT_TRUE(Enabled(24322));
    EXPECT_TRUE(Enabled(211));
    EXPECT_FALSE(Enabled(219));

    // The record is reset but the menu is not, so the update must also grey items that the
    // previous state had enabled.
    s = {};
    s.drawingActive = true;
    s.tracesShown = true;
    EnableEditPopup(*menu, s);
    // Menu texts are held in GBK, while the literals in this source are UTF-8, hence the
    // conversion before comparing.
    EXPECT_EQ(GbkToUtf8(FindMenuCommand(*menu, 24321)->text), "&C 复制轨迹...");
    EXPECT_TRUE(Enabled(24321));
    EXPECT_FALSE(Enabled(24320));
    EXPECT_TRUE(Enabled(219));

    s = {};
    EnableEditPopup(*menu, s);
    for (int32_t id : {24325, 201, 24320, 24321, 24324, 24322, 208, 219})
        EXPECT_FALSE(Enabled(id)) << id;
}

// Values in the drawing pick the items: line weight 2 ticks 3002 and not 3001, and straight kind 1
// gives item 404 its ray text, though it stays greyed here.
TEST_F(FrameMenusTest, DrawingWindowItemsFollowItsDrawing)
{
    Dravel d;
    d.anyHidden = 1;
    d.newLineWeight = 2;
    d.straightKind = 1;
    d.toolsPaletteShown = 1;
    UpdateDravelMenus(*menu, d);
    EXPECT_TRUE(Enabled(307));
    EXPECT_TRUE(FindMenuCommand(*menu, 3002)->flags & mfChecked);
    EXPECT_FALSE(FindMenuCommand(*menu, 3001)->flags & mfChecked);
    EXPECT_EQ(GbkToUtf8(FindMenuCommand(*menu, 404)->text), "&Y 射线\tCtrl+L");
    EXPECT_FALSE(Enabled(404));
    EXPECT_EQ(GbkToUtf8(FindMenuCommand(*menu, 215)->text), "&X 隐藏工具框");
}

TEST_F(FrameMenusTest, HelpContextsOfPopupsAndCommands)
{
    // Both lambdas capture this record by reference, so the flags set further down change what the
    // same calls return.
    HelpContextState s;
    auto popupHelp = [&](const MenuHandle& parent, size_t pos) {
        HelpItem item;
        item.isPopup = true;
        // A popup has no command id and is recognised by the address of its submenu.
        item.popup = SubMenuAt(*parent, pos).get();
        return HelpContextForItem(*menu, item, s);
    };
    auto commandHelp = [&](int32_t id) {
        HelpItem item;
        item.command = id;
        return HelpContextForItem(*menu, item, s);
    };
    EXPECT_EQ(popupHelp(menu, mpFile), 1);
    EXPECT_EQ(popupHelp(menu, mpHelp), 9);
    EXPECT_EQ(popupHelp(EditPopup, 9), 2099);
    EXPECT_EQ(popupHelp(EditPopup, 16), 260);
    EXPECT_EQ(popupHelp(DisplayMenu, 1), 302);
    EXPECT_EQ(popupHelp(GraphPopup, 3), 714);
    EXPECT_EQ(commandHelp(3025), 302);
    EXPECT_EQ(commandHelp(3401), 304);
    EXPECT_EQ(commandHelp(1200), 1002);
    EXPECT_EQ(commandHelp(402), 402);
    EXPECT_EQ(commandHelp(617), 617);
    // One command can serve two meanings. Help follows the text shown at the moment, so the same
    // id 617 moves from topic 617 to 619.
    SetMenuCommandText(*menu, 617, ResString(2123));
    EXPECT_EQ(commandHelp(617), 619);
    s.topIsScript = true;
    EXPECT_EQ(commandHelp(215), 217);
    s.tracesShown = true;
    EXPECT_EQ(commandHelp(24321), 204);
}

TEST_F(FrameMenusTest, ContextMenuCopiesWhatTheBarShowsAndLeavesOutDisabledItems)
{
    // The context menu leaves out greyed items, so the two commands looked for below have to be
    // enabled first.
    EnableMenuCommand(*menu, 402, true);
    EnableMenuCommand(*menu, 800, true);
    MenuHandle c = BuildContextMenu(*menu, true, false, false, true);
    // Four Display submenus, a separator, Display, Construct, Graph, Make Script.
    ASSERT_EQ(c->items.size(), 9u);
    EXPECT_TRUE(c->items[4].IsSeparator());
    EXPECT_EQ(c->items[5].text, menu->items[mpDisplay].text);
    EXPECT_EQ(c->items[6].text, menu->items[mpConstruct].text);
    EXPECT_EQ(c->items[7].text, menu->items[mpGraph].text);
    EXPECT_EQ(c->items[8].id, 800);
    const Menu& construct = *c->items[6].popup;
    bool hasMidpoint = false, hasGreyed = false, hasHelp = false;
    for (const MenuItem& i : construct.items) {
        hasMidpoint = hasMidpoint || i.id == 402;
        hasGreyed = hasGreyed || (!i.IsSeparator() && !i.IsEnabled());
        hasHelp = hasHelp || i.id == 420;
    }
    EXPECT_TRUE(hasMidpoint);
    EXPECT_FALSE(hasGreyed);
    EXPECT_FALSE(hasHelp);
    // Display from its sixth item on, without Preferences.
    for (const MenuItem& i : c->items[5].popup->items)
        EXPECT_NE(i.id, 314);
    MenuHandle none = BuildContextMenu(*menu, false, false, false, false);
    // Construct and Make Script are missing, so nine items become seven: four submenus, the
    // separator, Display and Graph.
    EXPECT_EQ(none->items.size(), 7u);
}

TEST_F(FrameMenusTest, ContextMenuFindsItsPopupsWhenOneIsOutOfTheBar)
{
    // With a popup gone from the bar, positions can no longer identify the others, so the builder
    // needs these globals.
    ConstructPopup = SubMenuAt(*menu, mpConstruct);
    TransformPopup = SubMenuAt(*menu, mpTransform);
    // The titles are copied before the removal, because the same positions would name other items
    // after it.
    const std::string transformTitle = menu->items[mpTransform].text;
    const std::string graphTitle = menu->items[mpGraph].text;
    EnableMenuCommand(*menu, 800, true);
    // Construct out of the bar: the later popups stand one place further left.
    DeleteMenuItem(*menu, *menu, mpConstruct);
    MenuHandle c = BuildContextMenu(*menu, false, true, false, true);
    ASSERT_EQ(c->items.size(), 9u);
    EXPECT_EQ(c->items[6].text, transformTitle);
    EXPECT_EQ(c->items[7].text, graphTitle);
    EXPECT_EQ(c->items[8].id, 800);
    // TearDown does not reset these two, so the test does it.
    ConstructPopup = TransformPopup = nullptr;
}

} // namespace
} // namespace vistrel
