/*
 * Drives a tool strip through key commands, presses, releases and stored values, then checks which
 * button, variant and drawing tool result. The palette reaches the outside through a global set of
 * hooks, so the fixtures install lambdas that record prompts, cursors, renames, menus and script
 * starts instead of showing anything. The script-tool tests also make the drawing current, because
 * functions such as LeaveScriptTool find their palette through it. The last group covers the popup
 * listing the selection, where item ids and object lookup have to agree. Hooks and pointer state
 * are global, so each fixture that changes them puts them back in TearDown.
 */
#include "commands/tools_palette.h"

#include <gtest/gtest.h>

#include <vector>

#include "commands/commands_services.h"
#include "geometry/drag_propagation.h"
#include "model/dravel.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/undo_records.h"
#include "platform/key_state.h"
#include "platform/text_encoding.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

class ToolsPaletteTest : public ::testing::Test {
protected:
    // Assigning a default-constructed struct first drops whatever hooks were installed before. The
    // three recorders then append to vectors, so a test reads back() for the latest call and
    // size() to prove that no call was made.
    void SetUp() override
    {
        GetToolsPaletteHooks() = ToolsPaletteHooks{};
        GetToolsPaletteHooks().showToolPrompt = [this](const Dravel*, int kind) { prompts.push_back(kind); };
        GetToolsPaletteHooks().setCursor = [this](Dravel*, int cursor) { cursors.push_back(cursor); };
        GetToolsPaletteHooks().renameStraightCommand = [this](uint8_t kind) { renamed.push_back(kind); };
        // The known starting tool matters: tests that expect nothing to happen compare against
        // tkTranslateArrow.
        dravel.tool = tkTranslateArrow;
    }
    void TearDown() override
    {
        // The lambdas hold this, so they must be gone before the fixture object is destroyed.
        // PointerMode and PreviousTool are globals too, and a value left behind would change how
        // the next test's palette reacts.
        GetToolsPaletteHooks() = ToolsPaletteHooks{};
        PointerMode = pmIdle;
        PreviousTool = tkNone;
    }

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
        // A new palette for each row keeps the variants chosen by earlier rows from leaking in.
        // The drawing is shared, so its tool does carry over from row to row.
        ToolsPalette palette(&dravel, true);
        ASSERT_TRUE(palette.SelectTool(c.kind));
        EXPECT_EQ(palette.currentButton(), c.button) << int(c.kind);
        EXPECT_EQ(palette.button(c.button).currentVariant, c.variant) << int(c.kind);
        EXPECT_EQ(dravel.tool, c.kind);
        EXPECT_EQ(palette.currentKind(), c.kind);
        // The cursor number is the button number less one, and variants do not alter it:
        // tkSegment, tkRay and tkLine all sit on button 4 and all ask for cursor 3.
        EXPECT_EQ(cursors.back(), c.button - 1);
        EXPECT_EQ(prompts.back(), c.kind);
    }
    ToolsPalette palette(&dravel, true);
    // The tool is set directly, behind the palette's back, so that it differs from the
    // tkScriptTool left by the last row. Kind 11 belongs to no button, and the refusal must leave
    // this value alone.
    dravel.tool = tkPoint;
    EXPECT_FALSE(palette.SelectTool(11));
    EXPECT_EQ(dravel.tool, tkPoint);
}

TEST_F(ToolsPaletteTest, AStoredRayToolComesBackWithItsVariant)
{
    ToolsPalette palette(&dravel, false);
    // The 2 and 4 match the ray's variant and button in the table of the test above. Selecting the
    // tool afterwards must agree with the variant already set, and must also carry the kind into
    // straightKind and the renamed menu command.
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
    // The offset from cmToolArrow counts buttons from zero, so +3 means button 4. The first press
    // selects the button with its current variant, and the same key on a button already pressed
    // steps to the next variant.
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
    // Left and Right treat the ends differently. Right on the last variant of the straight button
    // went on to button 5, but the arrows are the first button, so Left has no earlier button to
    // go to and wraps within the variants.
    palette.HandleToolKey(cmToolPreviousVariant);  // Left on variant 1 of the arrows wraps to 3
    EXPECT_EQ(dravel.tool, tkDilateArrow);
    EXPECT_EQ(dravel.dragMode, dmDilate);
    palette.HandleToolKey(cmToolPrevious);  // Up on the first button: nothing
    EXPECT_EQ(palette.currentButton(), 1);
    EXPECT_EQ(dravel.tool, tkDilateArrow);
    // Cleared beforehand so that the 1 seen below can only come from this key. It is a global,
    // hence the second reset at the end of the test.
    MouseMovePending = 0;
    palette.HandleToolKey(cmToolNext);  // Down keeps the variants of the target
    EXPECT_EQ(dravel.tool, tkPoint);
    EXPECT_EQ(MouseMovePending, 1);  // the cursor follows the new tool
    MouseMovePending = 0;
}

TEST_F(ToolsPaletteTest, PressesInTheStrip)
{
    // Built with false, the palette has six tools; cell 7 exists in the geometry but does not
    // respond until SetToolCount(true).
    ToolsPalette palette(&dravel, false);
    struct Case {
        int y, button;
    } cases[] = {{0, 1}, {34, 1}, {35, 2}, {69, 2}, {70, 3}, {245, 7}, {246, 0}, {-1, 0}};
    // Cells are 35 high, so 34 is still button 1 and 35 begins button 2. The last cell takes one
    // row more: 245 / 35 is already 7 whole cells, yet it counts as button 7, and 246 is outside.
    // Outside is reported as 0.
    for (const Case& c : cases)
        EXPECT_EQ(ToolsPalette::ButtonAt(c.y), c.button) << c.y;
    bool holdable = false;
    EXPECT_EQ(palette.Press(10, 40, holdable), 2);
    EXPECT_FALSE(holdable);
    EXPECT_EQ(dravel.tool, tkPoint);
    // 5 * 35 + 3 is 178, three rows into the sixth cell. The holdable output changes from false to
    // true here, which shows that Press sets it for each accepted button.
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
    // The results fit four cells of 35 in a row with a margin of 5 around them: x runs from -5 to
    // 145 and y reaches 40. Points in the margin go to the nearest cell, so 145 gives cell 3
    // although 145 / 35 is 4. Cells count from 0 and a miss is -1, unlike the strip, where a miss
    // is 0.
    for (const Case& c : cases)
        EXPECT_EQ(ToolChooserCellAt(c.x, c.y), c.cell) << c.x << "," << c.y;
    EXPECT_EQ(ToolsPalette::HelpContext(1), 21);
    EXPECT_EQ(ToolsPalette::HelpContext(7), 41);
    EXPECT_EQ(ToolsPalette::HelpContext(0), 903);
    // The chooser's context is that of the button's first cell plus the cell number: 21 + 2 is 23
    // for the arrows, 27 + 3 is 30 for the straight tools.
    EXPECT_EQ(ToolsPalette::ChooserHelpContext(1, 2), 23);
    EXPECT_EQ(ToolsPalette::ChooserHelpContext(4, 0), 27);
    EXPECT_EQ(ToolsPalette::ChooserHelpContext(4, 3), 30);
}

TEST_F(ToolsPaletteTest, ChoosingTheSameVariantChangesNothing)
{
    ToolsPalette palette(&dravel, false);
    // Counted after construction, so that a prompt shown while the palette is being built would
    // not disturb the comparison.
    const size_t before = prompts.size();
    palette.SetButtonVariant(1, 1);  // the first cell of the chooser
    palette.SetButtonVariant(2, 2);  // the point button has one tool only
    palette.SetButtonVariant(4, 1);
    EXPECT_EQ(prompts.size(), before);
    EXPECT_EQ(dravel.tool, tkTranslateArrow);
}

// The script tool of a palette whose drawing is current: its menu's outcome
// decides whether the palette stays on the script tool.
class ScriptToolTest : public ToolsPaletteTest {
protected:
    void SetUp() override
    {
        // The base has to run first because it replaces the whole hook struct; hooks set before it
        // would be lost. The drawing must be initialised and current before a palette acts on the
        // script tool.
        ToolsPaletteTest::SetUp();
        InitDravel(dravel, 1);
        SelectCurrentDravel(&dravel);
        ToolsPaletteHooks& h = GetToolsPaletteHooks();
        h.hasToolScript = [this] { return hasScript; };
        h.startScriptTool = [this] {
            ++starts;
            return startStays;
        };
        h.showScriptToolMenu = [this](ToolsPalette&, POINT at) {
            menuAt.push_back(at);
            return menu;
        };
        GetKeyStateServices().shiftHeld = [this] { return shift; };
        h.playingStepByStep = [this](const Dravel*) { return stepping; };
        h.waitForButtonRelease = [this] { ++waits; };
    }
    void TearDown() override
    {
        // The drawing stops being current before it is emptied. The key state services are reset
        // as well, since their Shift lambda reads a member of this fixture.
        SelectCurrentDravel(nullptr);
        ClearDravel(dravel);
        GetKeyStateServices() = {};
        ToolsPaletteTest::TearDown();
    }

    bool hasScript = false, startStays = false, shift = false, stepping = false;
    // The canned answer of the menu hook, a flag for a choice made and an outcome number. The hook
    // reads it when the menu is opened, so a test sets it just before the call that opens the
    // menu.
    ScriptToolMenuResult menu;
    std::vector<POINT> menuAt;
    int starts = 0, waits = 0;
};

TEST_F(ScriptToolTest, TheMenuOutcomesDecideWhetherTheToolStays)
{
    // The outcome number matters when nothing was chosen. Outcomes 1, 2, 5 and 6 show one message
    // and go back to the arrow. Outcome 3 depends on the script: without one the tool is left,
    // while stepping it stays without a start, and otherwise the start's own answer decides. Only
    // a dismissal waits for the button to be released.
    struct Case {
        const char* what;
        ScriptToolMenuResult menu;
        bool hasScript, startStays, shift, stepping;
        bool staysOnScriptTool;
        int messages, starts, waits;
    } cases[] = {
        {"a choice", {true, 0}, false, false, false, false, true, 0, 0, 0},
        {"a choice with Shift", {true, 0}, false, false, true, false, false, 0, 0, 0},
        {"dismissed", {false, 0}, false, false, false, false, true, 0, 0, 1},
        {"memory short", {false, 1}, false, false, false, false, false, 1, 0, 0},
        {"refused", {false, 2}, false, false, false, false, false, 1, 0, 0},
        {"the current tool, without a script", {false, 3}, false, false, false, false, false, 0, 0, 0},
        {"the current tool, which starts", {false, 3}, true, true, false, false, true, 0, 1, 0},
        {"the current tool, which does not stay", {false, 3}, true, false, false, false, false, 0, 1, 0},
        {"the current tool while stepping", {false, 3}, true, false, false, true, true, 0, 0, 0},
        {"not in the folder", {false, 5}, false, false, false, false, false, 1, 0, 0},
        {"the folder is gone", {false, 6}, false, false, false, false, false, 1, 0, 0},
        {"an unknown outcome", {false, 7}, false, false, false, false, true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::RecordingMessageBox box;
        ToolsPalette palette(&dravel, true);
        palette.SelectTool(tkScriptTool);
        menu = c.menu;
        hasScript = c.hasScript;
        startStays = c.startStays;
        shift = c.shift;
        stepping = c.stepping;
        // The hooks add to these members across all rows, so they start from zero for each one.
        starts = waits = 0;
        menuAt.clear();
        palette.RunScriptToolMenu();
        ASSERT_EQ(menuAt.size(), 1u);
        // The menu opens beside the script button: 35 is one cell width, and 211 lies one row
        // below the top of cell 7, which begins at 6 * 35 = 210.
        EXPECT_EQ(menuAt[0], (POINT{35, 211}));
        EXPECT_EQ(dravel.tool, c.staysOnScriptTool ? tkScriptTool : tkTranslateArrow);
        EXPECT_EQ(palette.currentButton(), c.staysOnScriptTool ? 7 : 1);
        EXPECT_EQ(static_cast<int>(box.shown().size()), c.messages);
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(waits, c.waits);
    }
}

TEST_F(ScriptToolTest, TheMessagesOfMemoryShortAndRefusal)
{
    test::RecordingMessageBox box;
    ToolsPalette palette(&dravel, true);
    palette.SelectTool(tkScriptTool);
    menu = {false, 1};
    palette.RunScriptToolMenu();
    // Outcome 1 sent the palette back to the arrow, so the script tool has to be selected again
    // before the second outcome can be tried.
    palette.SelectTool(tkScriptTool);
    menu = {false, 2};
    palette.RunScriptToolMenu();
    ASSERT_EQ(box.shown().size(), 2u);
    EXPECT_TRUE(box.shown()[0].hasTitle);
    EXPECT_EQ(box.shown()[0].TitleUtf8(), "内 存 不 足");
    EXPECT_EQ(box.shown()[0].text, ResString(2449));
    EXPECT_EQ(box.shown()[0].owner, nullptr);
    EXPECT_FALSE(box.shown()[1].hasTitle);
    EXPECT_EQ(box.shown()[1].defaultMask, 47);
}

TEST_F(ScriptToolTest, ReleasingTheScriptButtonStartsTheToolOrOpensTheMenu)
{
    ToolsPalette palette(&dravel, true);
    bool holdable = false;
    // Without a script the menu opens.
    ASSERT_EQ(palette.Press(10, 6 * 35 + 3, holdable), 7);
    EXPECT_TRUE(holdable);
    // The press only selects the button; the release decides between starting and the menu.
    // hasScript is still false here, so nothing can start.
    palette.Release();
    EXPECT_EQ(menuAt.size(), 1u);
    EXPECT_EQ(dravel.tool, tkScriptTool);
    // With one that does not stay active, the palette goes back to the arrow.
    hasScript = true;
    palette.Release();
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(dravel.tool, tkTranslateArrow);
    // Already in script-tool mode: nothing starts again.
    palette.SelectTool(tkScriptTool);
    // The tool alone does not tell whether the script runs. PointerMode does, and in pmScriptTool
    // the release leaves both the start count and the tool as they are.
    PointerMode = pmScriptTool;
    palette.Release();
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(dravel.tool, tkScriptTool);
    // Other tools: a release does nothing more.
    PointerMode = pmIdle;
    palette.SelectTool(tkPoint);
    palette.Release();
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(menuAt.size(), 1u);
}

TEST_F(ScriptToolTest, F10StartsTheScriptOrOpensTheMenu)
{
    int keyWaits = 0;
    GetToolsPaletteHooks().waitForToolKeysReleased = [&] { ++keyWaits; };
    ToolsPalette palette(&dravel, true);
    hasScript = true;
    startStays = true;
    // Coming from another button, F10 selects the script button, waits once for the keys to be let
    // go and starts the script. As the start reports that it stays, no menu follows.
    palette.HandleToolKey(cmToolScript);
    EXPECT_EQ(dravel.tool, tkScriptTool);
    EXPECT_EQ(keyWaits, 1);
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(menuAt.empty());
    // F10 again on the script button opens the menu.
    palette.HandleToolKey(cmToolScript);
    EXPECT_EQ(menuAt.size(), 1u);
    // A script that does not stay: the menu opens after it.
    palette.SelectTool(tkPoint);
    startStays = false;
    palette.HandleToolKey(cmToolScript);
    // Two starts for three presses: the second press found the script button already down and went
    // straight to the menu. Selecting tkPoint in between is what makes the third press start the
    // script again.
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(menuAt.size(), 2u);
}

TEST_F(ScriptToolTest, LeavingAndRestoringActOnTheCurrentDrawingsPalette)
{
    ToolsPalette palette(&dravel, true);
    // Constructing a palette is enough to register it for its drawing. The free functions below
    // take no palette and depend on this link.
    EXPECT_EQ(PaletteOfDravel(&dravel), &palette);
    palette.SelectTool(tkCompass);
    LeaveScriptTool();  // not on the script tool: stays
    EXPECT_EQ(dravel.tool, tkCompass);
    palette.SelectTool(tkScriptTool);
    LeaveScriptTool();
    EXPECT_EQ(dravel.tool, tkTranslateArrow);
    PreviousTool = tkRay;
    // Restoring uses PreviousTool up by setting it to tkNone, so the second call has nothing to
    // act on and the ray stays.
    RestorePreviousTool();
    EXPECT_EQ(dravel.tool, tkRay);
    EXPECT_EQ(PreviousTool, tkNone);
    RestorePreviousTool();  // nothing to restore
    EXPECT_EQ(dravel.tool, tkRay);
}

TEST_F(ScriptToolTest, SixToolsLeaveCellSevenToBeRepaintedEmpty)
{
    std::vector<int> repainted;
    GetToolsPaletteHooks().repaintCell = [&](int n) { repainted.push_back(n); };
    ToolsPalette palette(&dravel, true);
    // Going from seven tools to six asks for one repaint, of cell 7, since the other cells look
    // the same as before.
    palette.SetToolCount(false);
    EXPECT_EQ(palette.toolCount(), 6);
    EXPECT_EQ(repainted, std::vector<int>{7});
    bool holdable = false;
    EXPECT_EQ(palette.Press(10, 6 * 35 + 3, holdable), 0);
    EXPECT_EQ(dravel.tool, tkTranslateArrow);
    // A folder named again: every open drawing's palette offers the script tool.
    Dravel other{};
    ToolsPalette second(&other, false);
    SetToolCountOfAllPalettes(true);
    EXPECT_EQ(palette.toolCount(), 7);
    EXPECT_EQ(second.toolCount(), 7);
}

class SelectionPopupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitDravel(dravel, 1);
        SelectCurrentDravel(&dravel);
    }
    void TearDown() override
    {
        SelectCurrentDravel(nullptr);
        ClearDravel(dravel);
    }
    // Nothing computes these points, so defined is set by hand. The object goes into the current
    // drawing, which SetUp has selected, and snprintf cuts a label that would not fit its buffer.
    PointObject* Point(const char* label)
    {
        PointObject* p = NewPoint(RealPoint{10, 10}, tiPoint, ckFree);
        p->defined = 1;
        std::snprintf(p->label.text, sizeof p->label.text, "%s", label);
        AddObject(p);
        return p;
    }
    Dravel dravel{};
};

TEST_F(SelectionPopupTest, AnEmptySelectionShowsOneItem)
{
    const auto items = SelectionPopupItems(dravel);
    ASSERT_EQ(items.size(), 1u);
    // Id 5000 is the heading line and stands for no object. Objects are numbered from 5001, so
    // both lookups give null while the selection is empty.
    EXPECT_EQ(items[0].id, 5000);
    EXPECT_EQ(GbkToUtf8(items[0].text), "没有物体被选择.");
    EXPECT_EQ(SelectionPopupObject(dravel, 5000), nullptr);
    EXPECT_EQ(SelectionPopupObject(dravel, 5001), nullptr);
}

TEST_F(SelectionPopupTest, TheSelectedObjectsAreListedFromTheOldest)
{
    PointObject* a = Point("A");
    PointObject* b = Point("B");
    // b is selected before a although it was created after it. The listing below starts with b, so
    // its order is that of selecting, not of creation.
    AddToSelection(b);
    AddToSelection(a);
    const auto items = SelectionPopupItems(dravel);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].id, 5000);
    EXPECT_EQ(GbkToUtf8(items[0].text), "当前的选择为:");
    EXPECT_EQ(items[1].id, 5001);
    EXPECT_EQ(items[1].text, "1." + GetObjectLabel(b) + "...");
    EXPECT_EQ(items[2].id, 5002);
    EXPECT_EQ(items[2].text, "2." + GetObjectLabel(a) + "...");
    // Makes sure the label really carries the name; were both labels equal, the comparisons above
    // could not tell a from b.
    EXPECT_NE(GetObjectLabel(a).find('A'), std::string::npos);
    EXPECT_EQ(SelectionPopupObject(dravel, 5001), b);
    EXPECT_EQ(SelectionPopupObject(dravel, 5002), a);
    EXPECT_EQ(SelectionPopupObject(dravel, 5003), nullptr);
    EXPECT_EQ(SelectionPopupObject(dravel, 5000), nullptr);
}

TEST_F(SelectionPopupTest, MoreThanTwentyEndWithADisabledCount)
{
    std::vector<PointObject*> points;
    for (int i = 0; i < 23; ++i) {
        points.push_back(Point(""));
        AddToSelection(points.back());
    }
    const auto items = SelectionPopupItems(dravel);
    // One heading, twenty objects and the closing count make 22 items for 23 selected points. The
    // count names the 23 - 20 = 3 that are not listed, and it has id 0 so that it cannot be taken
    // for an object.
    ASSERT_EQ(items.size(), 22u);
    EXPECT_EQ(items[20].id, 5020);
    EXPECT_EQ(items[20].text.rfind("20.", 0), 0u);
    EXPECT_TRUE(items[20].enabled);
    EXPECT_EQ(items[21].id, 0);
    EXPECT_FALSE(items[21].enabled);
    EXPECT_EQ(GbkToUtf8(items[21].text), "... 与 3还有...");
    // Beyond the listed ones the ids still find the objects, oldest first.
    EXPECT_EQ(SelectionPopupObject(dravel, 5001), points.front());
    EXPECT_EQ(SelectionPopupObject(dravel, 5023), points.back());
}

TEST_F(SelectionPopupTest, ACaptionIsListedWithoutItsLastCharacter)
{
    CaptionObject* c = NewCaption(tiCaption, ckFree);
    c->defined = 1;
    AddObject(c);
    AddToSelection(c);
    // The hook supplies a fixed name, so the expected text does not depend on how names are
    // formatted. In GBK the dropped last character takes two bytes, and removing only one would
    // leave half a character before the dots.
    GetUndoServiceHooks().formatKindAndName = [](GeoObject*) { return Utf8ToGbk("注解 你好"); };
    const auto items = SelectionPopupItems(dravel);
    // Taken out before the assertions, because a failing ASSERT returns at once and would leave
    // the hook in place for later tests.
    GetUndoServiceHooks().formatKindAndName = nullptr;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(GbkToUtf8(items[1].text), "1.注解 你...");
}

} // namespace
} // namespace vistrel
