/*
 * Exercises the status prompt, the ending of interaction modes, the idle survey of a drawing,
 * document naming, message box layout and the time budget of a walk. The first three work through
 * globals: InteractionModes, LastStatusText, CurrentDravel and the hook tables. Tests replace the
 * hooks with lambdas that record calls or give fixed answers, then compare the records with the
 * globals. Those lambdas refer to fixtures or locals, so they have to be removed before these go
 * away. Naming, layout and budget get all their input as arguments and need no such setup.
 */
#include <gtest/gtest.h>

#include <vector>

#include "model/dravel.h"
#include "commands/tools_palette.h"
#include "geometry/drag_engine.h"
#include "model/geo_object.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "platform/text_encoding.h"
#include "shell/document_names.h"
#include "shell/idle.h"
#include "shell/interaction_modes.h"
#include "shell/message_layout.h"
#include "shell/status_prompt.h"
#include "model/shell_hooks.h"

namespace vistrel {
namespace {

// One entry for each call the status sink receives, so the size of the list counts repaints.
struct Shown {
    std::string text;
    uint8_t flag;
};

// Records what reaches the status panel. The prompt and the modes are reset on both sides of a
// test because they are globals that outlive the fixture.
class StatusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetStatusPrompt();
        InteractionModes = 0;
        InstallStatusTextSink([this](const std::string& t, uint8_t f) { shown.push_back({t, f}); });
    }
    void TearDown() override
    {
        // The installed sink holds this fixture's pointer, so it must be gone before the fixture
        // is destroyed.
        InstallStatusTextSink({});
        InteractionModes = 0;
        ResetStatusPrompt();
    }
    std::vector<Shown> shown;
};

TEST_F(StatusTest, RepaintsOnlyWhenTextOrFlagChange)
{
    SetStatusPrompt(std::string("abc"), 0);
    SetStatusPrompt(std::string("abc"), 0);
    ASSERT_EQ(shown.size(), 1u);
    // Text and flag are compared together: the same text with another flag is a change and is sent
    // again.
    SetStatusPrompt(std::string("abc"), 1);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].flag, 1);
    // A null text is shown as an empty string, and its repetition is dropped like that of any
    // other text.
    SetStatusPrompt(nullptr, 1);
    SetStatusPrompt(nullptr, 1);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2].text, "");
    // The reset sends nothing by itself, since the count stays at 3 across both calls. It also
    // forgets flag 1; otherwise the next prompt, with flag 0, would count as a change.
    ResetStatusPrompt();
    SetStatusPrompt(nullptr, 0);   // already empty with flag 0: nothing sent
    EXPECT_EQ(shown.size(), 3u);
}

TEST_F(StatusTest, PromptIndexesShowTheirStringsAndLongTextsKeepWholeCharacters)
{
    SetStatusPrompt(12, 0);
    EXPECT_EQ(GbkToUtf8(LastStatusText), "释 放");
    std::string longText(98, 'a');
    // Two characters of two bytes each bring the text to 98 + 4 = 102 bytes in GBK.
    longText += Utf8ToGbk("中文");
    SetStatusPrompt(longText, 0);
    EXPECT_EQ(LastStatusText.size(), 98u);   // the two-byte character at 98..99 would not fit
}

TEST_F(StatusTest, ToolPromptFollowsTheDrawingsToolAndGivesWayToTypedCommands)
{
    Dravel d;
    d.tool = tkSegment;
    // With tkNone as the argument the prompt comes from the drawing's own tool, here tkSegment.
    ShowToolPrompt(&d, tkNone);
    EXPECT_EQ(GbkToUtf8(LastStatusText), "画 线 段");
    EXPECT_TRUE(InteractionModes & imToolPrompt);
    // While a command is being typed, the prompt for tkPoint must not overwrite the panel.
    // ClearToolPrompt then drops only the imToolPrompt bit and leaves the text; without the typed
    // command it empties the text too.
    InteractionModes |= imTypedCommand;
    ShowToolPrompt(&d, tkPoint);
    EXPECT_EQ(GbkToUtf8(LastStatusText), "画 线 段");
    ClearToolPrompt();   // a typed command keeps the panel
    EXPECT_FALSE(InteractionModes & imToolPrompt);
    EXPECT_FALSE(LastStatusText.empty());
    InteractionModes = 0;
    ShowToolPrompt(&d, tkPoint);
    ClearToolPrompt();
    EXPECT_TRUE(LastStatusText.empty());
}

TEST_F(StatusTest, EndInteractionModesRunsEachEndActionOutsideTheKeepMask)
{
    std::vector<std::string> ran;
    InteractionModeActions& a = GetInteractionModeActions();
    // These hooks live in global tables and write to the local list by reference, so they are
    // taken out again at the end of the test.
    GetDragEngineHooks().stopAnimation = [&] { ran.push_back("animation"); };
    GetToolsPaletteHooks().endTextEditIfActive = [&] { ran.push_back("edit"); };
    a.endScriptTool = [&](int) { ran.push_back("script"); };
    a.resetTypedCommand = [&] { ran.push_back("typed"); };

    Dravel d;
    InteractionModes = imTracesShown | imTextEditing | imBlinking | imScriptTool;
    EndInteractionModes(0);   // no current drawing: nothing at all
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(InteractionModes, imTracesShown | imTextEditing | imBlinking | imScriptTool);

    CurrentDravel = &d;
    // Of the four modes set, only text editing lies outside the mask, so only its action runs and
    // only its bit is cleared.
    EndInteractionModes(kKeepForDialog);   // keeps traces, blinking, script tool
    EXPECT_EQ(ran, std::vector<std::string>{"edit"});
    EXPECT_EQ(InteractionModes, imTracesShown | imBlinking | imScriptTool);
    InteractionModes |= imTypedCommand;
    EndInteractionModes(0);
    // The list still begins with "edit" from the previous call; the second call adds the other
    // three. The order is fixed: animation, typed command, script tool.
    EXPECT_EQ(ran, (std::vector<std::string>{"edit", "animation", "typed", "script"}));
    EXPECT_TRUE(TypedCommandEnded);
    EXPECT_EQ(InteractionModes, 0);
    CurrentDravel = nullptr;
    a = {};
    GetDragEngineHooks().stopAnimation = nullptr;
    GetToolsPaletteHooks().endTextEditIfActive = nullptr;
}

// A drawing with objects built by hand: the survey only reads the head.
class SurveyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dravel.contentExtent = kEmptyContentExtent;
        dravel.visibleRect = {0, 0, 400, 300};
        CurrentDravel = &dravel;
        // Clearing comes first, because it would also wipe the activeChildIsDrawing hook set
        // below.
        GetIdleHooks() = {};
        GetShellHooks().enableMenuCommand = [this](int32_t id, bool on) { enabled.push_back({id, on}); };
        GetIdleHooks().activeChildIsDrawing = [] { return true; };
    }
    void TearDown() override
    {
        CurrentDravel = nullptr;
        GetIdleHooks() = {};
        GetShellHooks().enableMenuCommand = nullptr;
    }
    // Puts the object at the head of the drawing's list, so the list runs newest first while objs
    // keeps the order of adding. objs owns the objects and the list only points to them; the
    // pointers stay valid when the vector grows, as each object is allocated separately.
    GeoObject* Add(RECT bounds, bool hidden = false)
    {
        objs.emplace_back(std::make_unique<GeoObject>());
        GeoObject* o = objs.back().get();
        o->kind = okPoint;
        o->defined = 1;
        o->hidden = hidden;
        o->bounds = bounds;
        o->next = dravel.objects;
        dravel.objects = o;
        return o;
    }
    Dravel dravel;
    std::vector<std::unique_ptr<GeoObject>> objs;
    std::vector<std::pair<int32_t, bool>> enabled;
};

TEST_F(SurveyTest, ExtentIsWidenedAndClampedAndHiddenObjectsEnableShowAll)
{
    Add({10, 20, 30, 40});
    Add({-20000, 5, 0, 30000});
    Add({100, 100, 120, 120}, true);
    bool scroll = false;
    // The shown objects span -20000 to 30 across and 5 to 30000 down. Widened by 15 on each side,
    // this gives right 45 and top -10, while left and bottom are clamped to -10000 and 10000. The
    // hidden object is left out: with it the right edge would be 120 + 15 = 135.
    ASSERT_TRUE(SurveyCurrentDravel(scroll));
    EXPECT_TRUE(scroll);
    EXPECT_EQ(dravel.contentExtent.left, -10000);
    EXPECT_EQ(dravel.contentExtent.top, -10);
    EXPECT_EQ(dravel.contentExtent.right, 45);
    EXPECT_EQ(dravel.contentExtent.bottom, 10000);
    EXPECT_TRUE(dravel.anyHidden);
    EXPECT_NE(std::find(enabled.begin(), enabled.end(), std::make_pair(307, true)), enabled.end());
    // A second pass over the same drawing changes nothing.
    scroll = false;
    ASSERT_TRUE(SurveyCurrentDravel(scroll));
    EXPECT_FALSE(scroll);
    // Stamps: a shown unselected object is not available, a hidden one without parents is.
    EXPECT_EQ(objs[0]->stamp, kStampShown);
    EXPECT_EQ(objs[2]->stamp, kStampAvailable);
}

TEST_F(SurveyTest, EmptyDrawingGetsAnEmptyExtentOnceAndInputStopsTheWalk)
{
    // An extent left over from earlier content. The first pass replaces it with the empty one and
    // reports a scroll change; the second finds it already empty and reports none.
    dravel.contentExtent = {0, 0, 10, 10};
    bool scroll = false;
    ASSERT_TRUE(SurveyCurrentDravel(scroll));
    EXPECT_TRUE(scroll);
    EXPECT_EQ(dravel.contentExtent.right, kEmptyContentExtent.right);
    scroll = false;
    ASSERT_TRUE(SurveyCurrentDravel(scroll));
    EXPECT_FALSE(scroll);

    Add({0, 0, 5, 5});
    int polls = 0;
    // The first poll yields a scroll-range update, which the survey takes in and walks on; the
    // second yields other input, which makes it give up and return false. The caller must
    // therefore look at scroll even when the walk did not finish.
    GetIdleHooks().peekInput = [&](bool) {
        ++polls;
        return polls == 1 ? PendingInput::ScrollRangeUpdate : PendingInput::Other;
    };
    scroll = false;
    EXPECT_FALSE(SurveyCurrentDravel(scroll));
    EXPECT_TRUE(scroll);   // the swallowed scroll-range update still counts
}

TEST_F(SurveyTest, IdleStepAsksAgainWhileScriptPlayersRunAndRefreshesMenusOtherwise)
{
    int refreshed = 0;
    GetIdleHooks().refreshMenusForSelection = [&] { ++refreshed; };
    bool playing = true;
    // Reads the local by reference, so changing playing below changes the answer of the next step.
    GetIdleHooks().runScriptPlayers = [&] { return playing; };
    SelectionChanged = 1;
    EXPECT_TRUE(IdleStep());
    EXPECT_EQ(refreshed, 0);
    playing = false;
    // SelectionChanged is not set again here: the change left waiting while the players ran is
    // served by this step.
    EXPECT_FALSE(IdleStep());
    EXPECT_EQ(refreshed, 1);
}

TEST(DocumentNamesTest, TitlesAndUntitledNames)
{
    // A letter after an underscore starts a new word, and the extension is put in lower case.
    EXPECT_EQ(CapitaliseTitle("MY_FILE.QDV"), "My_File.qdv");
    EXPECT_EQ(WindowTitleOf("/home/ann/b.QDV"), "B.qdv");
    EXPECT_EQ(CapitaliseTitle(Utf8ToGbk("绘图01.QDV")), Utf8ToGbk("绘图01.qdv"));
    int16_t counter = 1;
    std::vector<std::string> open{WindowTitleOf(Utf8ToGbk("绘图01.qdv"))};
    auto free = [&](const std::string& t) { return std::find(open.begin(), open.end(), t) == open.end(); };
    // Number 01 is taken by an open window, so 02 is chosen and the counter moves on to 3, the
    // next number to try. Numbers are padded to two digits, but 100 keeps all three.
    EXPECT_EQ(GbkToUtf8(MakeUntitledName(counter, kDravelUntitledTemplate, free)), "绘图02.qdv");
    EXPECT_EQ(counter, 3);
    counter = 100;
    EXPECT_EQ(GbkToUtf8(MakeUntitledName(counter, kScriptUntitledTemplate, free)), "记录100.qds");
    // A space is refused in the file name itself but allowed in a directory above it.
    EXPECT_FALSE(IsFileNameValid("/tmp/my file.qdv"));
    EXPECT_TRUE(IsFileNameValid("/tmp/a dir/file.qdv"));
}

TEST(DocumentNamesTest, OpenTriesTheExtensionsInTheDialogsOrder)
{
    std::vector<std::string> files{"/d/a.qds", "/d/b.qdv", "/d/c.qdv", "/d/c.qds"};
    auto exists = [&](const std::string& n) { return std::find(files.begin(), files.end(), n) != files.end(); };
    struct Case {
        const char* typed;
        bool scriptFirst;
        const char* name;
        bool found, script;
    } cases[] = {
        {"/d/b", false, "/d/b.qdv", true, false}, {"/d/a", false, "/d/a.qds", true, true},
        {"/d/c", false, "/d/c.qdv", true, false}, {"/d/c", true, "/d/c.qds", true, true},
        {"/d/z", false, "/d/z.qd*", false, false}, {"/d/z.txt", false, "/d/z.txt", false, false},
        {"/d/z.qdv", false, "/d/z.qdv", true, false},
    };
    for (const Case& c : cases) {
        const ResolvedOpenName r = ResolveOpenName(c.typed, c.scriptFirst, exists);
        EXPECT_EQ(r.name, c.name) << c.typed;
        EXPECT_EQ(r.found, c.found) << c.typed;
        EXPECT_EQ(r.isScript, c.script) << c.typed;
    }
}

TEST(MessageLayoutTest, ButtonsRunRightToLeftInBitOrderAndTheDialogGrows)
{
    MessageLayoutInput in;
    in.dialogW = 300;
    in.dialogH = 180;
    in.clientW = 290;
    in.clientH = 150;
    in.box = {10, 10, 270, 90};
    in.text = {80, 16, 190, 70};
    in.line = {0, 110, 290, 2};
    in.icon = {20, 18, 40, 50};
    in.hasIcon = true;
    in.neededW = 150;
    in.neededH = 30;
    in.screenW = 1024;
    in.buttons = 0x0006;   // Yes and No
    // The lowest set bit gets the rightmost button: Yes at x = 290 - 75 = 215, y = 150 - 51 = 99,
    // with No to its left. With no default mask given, the first button takes the focus. The text
    // needs 30 of its 70 units of height, so it moves down by (70 - 30) / 2 = 20.
    MessageLayout out = LayoutMessageDialog(in);
    ASSERT_EQ(out.buttons.size(), 2u);
    EXPECT_EQ(out.buttons[0].id, 6);
    EXPECT_EQ(out.buttons[1].id, 7);
    EXPECT_GT(out.buttons[0].rect.x, out.buttons[1].rect.x);
    EXPECT_EQ(out.buttons[0].rect.x, 290 - 75);
    EXPECT_EQ(out.buttons[0].rect.y, 150 - 51);
    EXPECT_TRUE(out.buttons[0].isDefault);
    EXPECT_EQ(out.focusId, 6);
    // A short text is centred in its old area.
    EXPECT_EQ(out.text.h, 30);
    EXPECT_EQ(out.text.y, 16 + 20);
    EXPECT_EQ(out.dialogW, 300);

    in.neededW = 5000;   // wider than the screen allows
    in.neededH = 120;
    in.hasIcon = false;
    in.defaultMask = 4;  // No gets the focus
    // The text now needs 120 units where the area has 70, so the dialog grows by 50 in height, and
    // the line follows the lower edge of the box. The width stops at the screen's 1024.
    out = LayoutMessageDialog(in);
    EXPECT_EQ(out.dialogW, 1024);
    EXPECT_EQ(out.text.x, 20);   // starts where the icon would be
    EXPECT_EQ(out.dialogH, 180 + 50);
    EXPECT_EQ(out.line.y, out.box.Bottom() + 11);
    EXPECT_EQ(out.focusId, 7);

    in.buttons = 0x0001 | 0x0020 | 0x0200;   // three buttons: step spans the row
    out = LayoutMessageDialog(in);
    ASSERT_EQ(out.buttons.size(), 3u);
    // Buttons are listed from the lowest bit up, so the last entry belongs to 0x0200.
    EXPECT_EQ(out.buttons[2].id, 998);
}

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

// The survey gives way once it has held the loop past its budget; a walk that
// gave way gets twice the time at the next pass, and a pass that got through
// brings the first budget back.
TEST(WalkBudgetTest, GivesWayPastItsBudgetAndDoublesItForTheNextPass)
{
    WalkBudget b;
    const uint32_t first = WalkBudget::kFirstBudget;
    b.BeginPass(1000);
    // The budget is inclusive: a poll exactly at its end still goes on, and one tick later the
    // walk gives way.
    EXPECT_EQ(b.Poll(1000 + first), PendingInput::None);
    EXPECT_EQ(b.Poll(1001 + first), PendingInput::Other);
    EXPECT_EQ(b.Poll(1002 + first), PendingInput::Other);   // still giving way, the budget doubled once
    // The doubling is done when the walk gives way, so it can be read before the next BeginPass.
    EXPECT_EQ(b.Budget(), 2 * first);
    b.BeginPass(5000);
    EXPECT_EQ(b.Poll(5000 + 2 * first), PendingInput::None);
    // BeginPass judges the pass before it: the one begun at 5000 never gave way, so the budget
    // returns to the first.
    b.BeginPass(9000);   // the last pass got through
    EXPECT_EQ(b.Budget(), first);
    // Each pass polls 9999 ticks after its start. That has to lie past the budget every time,
    // because a pass that got through would bring back the first budget; repeated doubling then
    // stops at kLargestBudget.
    for (int i = 0; i < 20; ++i) {
        b.BeginPass(20000 + 10000 * i);
        b.Poll(20000 + 10000 * i + 9999);
    }
    EXPECT_EQ(b.Budget(), WalkBudget::kLargestBudget);
}

} // namespace
} // namespace vistrel
