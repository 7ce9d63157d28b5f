/*
 * Checks shell parts that work without a drawing: the menu, accelerator and dialog sources, the
 * routing of command ids, number entry and window placement. The resource tests load the program's
 * own tables and look up entries whose ids or positions other code relies on, then feed the
 * parsers small faulty sources that must be refused. The remaining tests are tables of input and
 * expected result for functions that take what they need as arguments. No fixture is used, so the
 * tests share no state set up here.
 */
#include <gtest/gtest.h>

#include "platform/text_encoding.h"
#include "shell/accelerators.h"
#include "shell/command_dispatch.h"
#include "shell/dialog_template.h"
#include "shell/menu_model.h"

namespace vistrel {
namespace {

TEST(MenuModelTest, MainMenuHasItsPopupsAtTheirPositions)
{
    MenuHandle menu = LoadMenuResource(100);
    ASSERT_TRUE(menu);
    // Fatal, because the positions below are indexed directly. Inserting an item in the resource
    // shifts the ones after it and breaks code that finds them by position.
    ASSERT_EQ(menu->items.size(), 9u);
    for (const MenuItem& item : menu->items)
        EXPECT_TRUE(item.popup) << GbkToUtf8(item.text);
    EXPECT_EQ(GbkToUtf8(menu->items[0].text), "&F 文件");
    // Popups and items the program finds by position.
    const Menu& edit = *menu->items[1].popup;
    ASSERT_GT(edit.items.size(), 16u);
    EXPECT_TRUE(edit.items[9].popup);
    EXPECT_TRUE(edit.items[16].popup);
    const Menu& display = *menu->items[2].popup;
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(display.items[i].popup) << i;
    EXPECT_EQ(display.items[0].popup->items[0].id, 3000);
    EXPECT_EQ(display.items[3].popup->items[0].id, 3399);
    EXPECT_EQ(menu->items[3].popup->items[14].id, 413);
    const Menu& transform = *menu->items[4].popup;
    EXPECT_EQ(transform.items.size(), 14u);
    EXPECT_EQ(menu->items[7].popup->items[0].id, 800);
    EXPECT_EQ(menu->items[7].popup->items.size(), 6u);
    // Every text converts back from GBK; ids occur once.
    EXPECT_EQ(GbkToUtf8(FindMenuCommand(*menu, 24333)->text), "&S 存盘\tCtrl+S");
    EXPECT_TRUE(LoadMenuResource(101));
    // The handle returned here is a temporary that lasts until the end of the whole statement,
    // long enough for the comparison. A pointer into the menu should not be kept beyond that.
    EXPECT_EQ(FindMenuCommand(*LoadMenuResource(101), 156)->text, Utf8ToGbk("退出不存"));
}

// Each source has a single flaw, so a refusal can be traced to one rule. 70000 is over 65535, the
// largest id that fits in 16 bits.
TEST(MenuModelTest, MalformedSourcesAreRefusedWithTheLine)
{
    const char* bad[] = {
        "popup \"a\"\n item 1 \"x\"\n",         // no end
        "end\n",                                 // end without popup
        "item 0 \"x\"\n",                        // no id 0
        "item 70000 \"x\"\n",                    // beyond 16 bits
        "item 5 \"x\" bold\n",                   // unknown flag
        "item 5 \"unterminated\n",
        "popup \"a\"\nseparator x\nend\n",
        "widget 3\n",
        "item 5 \"bad \\q escape\"\n",
    };
    for (const char* s : bad) {
        std::string error;
        EXPECT_FALSE(ParseMenuSource(s, &error)) << s;
        EXPECT_NE(error.find("line"), std::string::npos) << s;
    }
}

TEST(MenuModelTest, ChangesFindItemsInPopupsAndRaiseTheRevision)
{
    // Item 2 lies two popups deep, so finding it shows that the search goes all the way down.
    MenuHandle menu = ParseMenuSource("popup \"&A\"\n item 1 \"one\" grayed\n popup \"&B\"\n  item 2 \"two\"\n end\nend\n");
    ASSERT_TRUE(menu);
    const uint64_t r0 = menu->revision;
    EXPECT_TRUE(EnableMenuCommand(*menu, 1, true));
    EXPECT_TRUE(FindMenuCommand(*menu, 1)->IsEnabled());
    EXPECT_TRUE(CheckMenuCommand(*menu, 2, true));
    EXPECT_TRUE(FindMenuCommand(*menu, 2)->flags & mfChecked);
    EXPECT_TRUE(SetMenuCommandText(*menu, 2, "deux"));
    EXPECT_GT(menu->revision, r0);
    // The revision is how a change to the menu is noticed. Setting a state that already holds must
    // not raise it, and the root's counter has to rise even for a change in a nested popup.
    const uint64_t r1 = menu->revision;
    EXPECT_TRUE(EnableMenuCommand(*menu, 1, true));  // no change, no new revision
    EXPECT_EQ(menu->revision, r1);
    EXPECT_FALSE(EnableMenuCommand(*menu, 99, true));
    // A single & marks the mnemonic and is dropped, && stands for one real &, and the tab with the
    // shortcut behind it is cut off.
    EXPECT_EQ(MenuTextWithoutMnemonic("&S && save\tCtrl+S"), "S & save");
    EXPECT_EQ(MenuShortcutText("&S save\tCtrl+S"), "Ctrl+S");
}

TEST(AcceleratorTest, TableOneHasTheProgramsKeys)
{
    auto table = LoadAcceleratorResource(1);
    ASSERT_TRUE(table);
    struct Case {
        const char* keys;
        int32_t command;
    } cases[] = {
        {"Ctrl+S", 24333}, {"Alt+Backspace", 24325}, {"Ctrl+Alt+Shift+Backspace", 251}, {"Ctrl+M", 402},
        {"Ctrl+/", 211},   {"Ctrl+Shift+/", 320},    {"F4", 8089},   {"F10", 8095}, {"Up", 8096},
        {"Shift+Left", 8200}, {"Ctrl+Shift+F12", 155}, {"Alt+Shift+F4", 156}, {"Delete", 24324},
    };
    for (const Case& c : cases) {
        auto stroke = ParseKeyStroke(c.keys);
        ASSERT_TRUE(stroke) << c.keys;
        // 0 can stand for a key that isn't found because the parser refuses it as a command id, as
        // the last check shows.
        EXPECT_EQ(table->Lookup(*stroke).value_or(0), c.command) << c.keys;
    }
    // Ctrl+Q is a valid stroke that merely has no entry. The two below it are refused earlier,
    // when the stroke itself is parsed.
    EXPECT_FALSE(table->Lookup(*ParseKeyStroke("Ctrl+Q")).has_value());
    EXPECT_FALSE(ParseKeyStroke("Hyper+A"));
    EXPECT_FALSE(ParseKeyStroke("F13"));
    EXPECT_FALSE(AcceleratorTable::Parse("Ctrl+S\n"));
    EXPECT_FALSE(AcceleratorTable::Parse("Ctrl+S 0\n"));
}

TEST(AcceleratorTest, EditingKeysAndTypedCharactersAreNoAccelerators)
{
    struct Case {
        const char* keys;
        bool editing;
        bool translated;
    } cases[] = {
        {"Backspace", false, false}, {"Enter", false, false}, {"Tab", false, false},
        {"Ctrl+H", false, true},     {"Ctrl+M", false, true}, {"Ctrl+I", false, true},
        {"Alt+Backspace", false, true},
        {"Left", false, true},       {"Left", true, false},   {"Delete", false, true}, {"Delete", true, false},
        {"Ctrl+H", true, false},     {"Ctrl+M", true, false}, {"Ctrl+S", true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MayTranslateAccelerator(*ParseKeyStroke(c.keys), c.editing), c.translated)
            << c.keys << (c.editing ? " editing" : "");
}

TEST(CommandDispatchTest, RoutesByIdRangeInOrder)
{
    FrameCommandContext c;
    // Some ranges end where these counts say. Three fonts make 3402 the last font command, and
    // 3403 falls through to the active child. With 19 popup items the transformation's argument
    // falls as the id rises: 515 gives 2, 517 gives 0 and 518 gives -1.
    c.fontCount = 3;
    c.transformPopupItemCount = 19;
    struct Case {
        int32_t id;
        FrameTarget target;
        int32_t argument;
    } cases[] = {
        {262, FrameTarget::OleVerb, 2},           {2101, FrameTarget::ActionButton, 2101},
        {515, FrameTarget::CustomTransformation, 2}, {517, FrameTarget::CustomTransformation, 0},
        {518, FrameTarget::CustomTransformation, -1}, {605, FrameTarget::Measure, 605},
        {615, FrameTarget::Calculate, 0},         {1002, FrameTarget::ScriptToolMenu, 1002},
        // The last of 350 file items and 50 script windows is routed too.
        {1401, FrameTarget::ScriptToolMenu, 1401}, {1402, FrameTarget::ActiveChild, 0},
        {3027, FrameTarget::SelectionColour, 7},  {3350, FrameTarget::TextStyleBit, 1},
        {3352, FrameTarget::TextStyleBit, 4},     {3353, FrameTarget::TextStyleBit, 32},
        {3355, FrameTarget::TextStyleBit, 128},   {3304, FrameTarget::TextSize, 12},
        {3402, FrameTarget::Font, 2},             {3403, FrameTarget::ActiveChild, 0},
        {3320, FrameTarget::TextLarger, 0},       {8095, FrameTarget::ToolKey, 8095},
        {901, FrameTarget::HelpIndex, 0},         {960, FrameTarget::ContextHelp, 0},
        {904, FrameTarget::HelpContext, 904},     {155, FrameTarget::HiddenMenu, 155},
        {402, FrameTarget::ActiveChild, 0},       {24333, FrameTarget::ActiveChild, 0},
    };
    // Arguments are mostly offsets into a range, such as 3027 - 3020 = 7 for a colour. The style
    // bits are not a plain shift: 3350 gives 1 and 3352 gives 4, but 3353 jumps to 32 and 3355
    // gives 128.
    for (const Case& k : cases) {
        const FrameRoute r = RouteFrameCommand(k.id, c);
        EXPECT_EQ(r.target, k.target) << k.id;
        if (r.target != FrameTarget::ActiveChild) {
            EXPECT_EQ(r.argument, k.argument) << k.id;
        }
    }
    // A selection change that is still pending blocks commands while a drawing is on top, with the
    // nudge let through. With another window on top the same flag has no effect.
    c.selectionChanged = true;
    c.topIsDrawing = true;
    EXPECT_EQ(RouteFrameCommand(402, c).target, FrameTarget::Refused);
    EXPECT_EQ(RouteFrameCommand(cmNudgeSelection, c).target, FrameTarget::ActiveChild);
    c.topIsDrawing = false;
    EXPECT_EQ(RouteFrameCommand(402, c).target, FrameTarget::ActiveChild);

    // Not every command stops a running animation: 215, 216 and Save leave it going.
    EXPECT_TRUE(CommandStopsAnimation(402));
    EXPECT_TRUE(CommandStopsAnimation(24322));
    EXPECT_FALSE(CommandStopsAnimation(215));
    EXPECT_FALSE(CommandStopsAnimation(216));
    EXPECT_FALSE(CommandStopsAnimation(24333));
}

TEST(DialogTemplateTest, TemplatesOfTheProgramParse)
{
    for (unsigned id : {10u, 155u}) {
        auto t = LoadDialogResource(id);
        ASSERT_TRUE(t) << id;
        EXPECT_GT(t->width, 0);
    }
    auto message = LoadDialogResource(10);
    ASSERT_TRUE(message->Find(34));
    EXPECT_EQ(message->Find(34)->x, 48);
    EXPECT_EQ(message->Find(33)->kind, ControlKind::OwnerButton);
    auto query = LoadDialogResource(155);
    EXPECT_EQ(GbkToUtf8(query->caption), "文件已被修改");
    EXPECT_EQ(query->Find(12)->kind, ControlKind::DefaultButton);

    // In turn: a zero width, no size line, an unknown control kind, a negative control width and a
    // second text.
    const char* bad[] = {"size 0 10\n", "caption \"x\"\n", "size 10 10\ncontrol 1 knob 0 0 1 1\n",
                         "size 10 10\ncontrol 1 static 0 0 -1 1\n", "size 10 10\ncontrol 1 static 0 0 1 1 \"a\" \"b\"\n"};
    for (const char* s : bad)
        EXPECT_FALSE(ParseDialogSource(s)) << s;
    // A dialog unit is a quarter of the base width and an eighth of the base height: 4 * 7 / 4 = 7
    // and 8 * 16 / 8 = 16.
    DialogUnits u{7, 16};
    EXPECT_EQ(u.X(4), 7);
    EXPECT_EQ(u.Y(8), 16);
}

// The arguments are the text, the start and end of the selection, the typed character, the decimal
// separator and the limit. The character is judged by the text it would produce: "10" with a 0
// gives 100, which a limit of 100 still allows, while 101 is too much. A limit of 0 means none. A
// minus is accepted at the start only.
TEST(NumberEditTest, DigitsSignSeparatorAndLimit)
{
    // Limit 100: "10" then "1" is refused.
    EXPECT_TRUE(NumberEditAccepts("", 0, 0, '1', '.', 100));
    EXPECT_TRUE(NumberEditAccepts("1", 1, 1, '0', '.', 100));
    EXPECT_FALSE(NumberEditAccepts("10", 2, 2, '1', '.', 100));
    EXPECT_TRUE(NumberEditAccepts("10", 2, 2, '0', '.', 100));
    EXPECT_TRUE(NumberEditAccepts("5", 0, 0, '-', '.', 0));
    EXPECT_FALSE(NumberEditAccepts("5", 1, 1, '-', '.', 0));
    EXPECT_FALSE(NumberEditAccepts("1.5", 3, 3, '.', '.', 0));
    EXPECT_TRUE(NumberEditAccepts("1.5", 1, 2, '.', '.', 0));   // the selected separator is replaced
    // Backspace is a control character and passes even though it is neither a digit, a sign nor a
    // separator.
    EXPECT_TRUE(NumberEditAccepts("1,5", 3, 3, '\b', ',', 0));
    EXPECT_FALSE(NumberEditAccepts("1", 1, 1, 'e', '.', 0));
    EXPECT_TRUE(NumberEditAccepts("1", 9, 4, '2', '.', 0));      // a selection beyond the text is clamped
}

TEST(PlacementTest, BesideTheContentThenBackOntoTheScreen)
{
    const ScreenRect screen{0, 0, 1000, 800};
    // The window overlaps the content's right edge by 20 and starts 20 below its top: 400 - 20 =
    // 380 and 100 + 20 = 120.
    EXPECT_EQ(PlaceBesideContent(screen, {100, 100, 400, 300}, 200, 100), (ScreenPoint{380, 120}));
    // On the right, 880 + 200 would pass 1000, so the window goes to the left: 300 - 200 = 100.
    EXPECT_EQ(PlaceBesideContent(screen, {300, 100, 900, 300}, 200, 100), (ScreenPoint{100, 120}));
    // The right side is too narrow and the left would begin at -100, so the window goes to the
    // lower edge: 100 + 20 = 120 and 300 - 20 = 280.
    EXPECT_EQ(PlaceBesideContent(screen, {100, 100, 950, 300}, 200, 100), (ScreenPoint{120, 280}));
    // Content filling the screen: bottom right, moved back onto the screen.
    EXPECT_EQ(PlaceBesideContent(screen, {0, 0, 1000, 800}, 200, 100), (ScreenPoint{800, 700}));
}

} // namespace
} // namespace vistrel
