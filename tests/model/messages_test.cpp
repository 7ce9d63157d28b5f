/*
 * Exercises the message, string, unit, cursor and window routines with faked shell hooks, a
 * recording message box and the program's string resources. A typical test puts lambdas into the
 * hooks, calls the routines, then reads what the box or its own local variables recorded. Hooks,
 * message parameters and forced allocation failures are shared by the whole process, so the
 * fixture resets them after each test. The routines work on GBK bytes while the readable literals
 * are UTF-8, so one side is converted before a comparison.
 */
#include "model/messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

#include "model/memory.h"
#include "model/shell_hooks.h"
#include "platform/key_state.h"
#include "platform/text_encoding.h"
#include "resources/resources.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

// Builds expected byte strings from readable literals; each Chinese character used here becomes
// two bytes, which the length limits below depend on.
std::string Gbk(std::string_view utf8) { return Utf8ToGbk(utf8); }

// Makes a handle that only serves to be compared and must never be dereferenced. Different n give
// different addresses, and n has to be at least 1 because 0 would give a null handle.
template <typename T>
T* FakeHandle(uintptr_t n)
{
    return reinterpret_cast<T*>(n * 16);
}

// A new fixture object is built for each test, so dialogs recorded by box do not carry over from
// one test to the next.
class Messages : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Called without arguments this frees the stored parameters; left in place, they would
        // fill placeholders in the next test.
        SetMessageParams();
        // The hooks hold lambdas that capture local variables by reference. Those variables are
        // gone once the test body returns, so a hook left installed would read dead memory.
        GetShellHooks() = ShellHooks{};
        // Cancels forced failures that the test did not use up, which would otherwise hit the next
        // allocation elsewhere.
        FailNextAllocations(0);
    }
    test::RecordingMessageBox box;
};

// Strings ----------------------------------------------------------------------

TEST_F(Messages, get_res_string_reads_group_plus_index_minus_one)
{
    char text[256];
    // The string id is group + index - 1, so index 1 names 2448 itself and index 2 names 2449.
    // With the error base of 1149, index 17 gives 1165.
    GetResString(text, 256, 2448, 1);
    EXPECT_EQ(GbkToUtf8(text), "内 存 不 足");
    GetResString(text, 256, 2448, 2);
    EXPECT_EQ(std::string(text), ResString(2449));
    EXPECT_EQ(GetResString(256, kErrorTextBase, 17), ResString(1165));
    EXPECT_EQ(GbkToUtf8(GetResString(256, kErrorTextBase, 17)), "没 有 足 够 内 存 用 于 打 开 文 档.");
}

TEST_F(Messages, the_main_window_title_is_in_the_string_table)
{
    EXPECT_EQ(ResString(32000), "Vistrel");
}

TEST_F(Messages, get_res_string_of_a_missing_id_is_empty)
{
    char text[16];
    // The old content proves that a missing string still writes a terminator instead of leaving
    // the buffer as it was.
    std::strcpy(text, "old");
    GetResString(text, 16, 9, 1);
    EXPECT_STREQ(text, "");
    // Group 0 with index 0 works out to id -1, and 70000 lies above the 16-bit id range; both give
    // an empty string rather than an error.
    EXPECT_EQ(GetResString(256, 0, 0), "");
    EXPECT_EQ(GetResString(256, 70000, 1), "");
    EXPECT_EQ(ResString(-1), "");
}

TEST_F(Messages, get_res_string_cuts_at_max_without_splitting_a_character)
{
    // "内 存 不 足": two bytes, a space, two bytes ...
    const struct {
        // max counts the terminator. With max 5 there is room for four bytes: the first character,
        // the space and half of the second character, so the half is dropped and three bytes
        // remain. With max 2 the single free byte cannot hold a character and the result is empty.
        int32_t max;
        std::string expected;
    } cases[] = {
        {1, ""}, {2, ""}, {3, Gbk("内")}, {4, Gbk("内 ")}, {5, Gbk("内 ")}, {6, Gbk("内 存")}, {256, Gbk("内 存 不 足")},
    };
    for (const auto& c : cases) {
        char text[256];
        // Filling the buffer with 'x' makes a forgotten terminator show up as extra text in the
        // comparison.
        std::memset(text, 'x', sizeof text);
        GetResString(text, c.max, 2448, 1);
        EXPECT_EQ(std::string(text), c.expected) << "max " << c.max;
        EXPECT_LT(std::strlen(text), static_cast<size_t>(c.max));
    }
    // With max 0 there is no room even for the terminator, so the buffer must not be touched.
    char untouched[2] = {'q', 0};
    GetResString(untouched, 0, 2448, 1);
    EXPECT_STREQ(untouched, "q");
}

// Message parameters -------------------------------------------------------------

TEST_F(Messages, substitute_params_fills_every_placeholder_in_one_pass)
{
    // A number given as a parameter is a string id, so slot 2 holds the text of string 2450; slot
    // 3 is set but empty.
    SetMessageParams("x", "y", 2450, "");
    // The scan goes from left to right and each caret takes the whole character after it. In
    // "a^^0" the first caret takes the second, both vanish, and the 0 is ordinary text. The scan
    // has to step over two-byte characters, because a trail byte can have the value of a caret.
    const struct {
        std::string in, out;
    } cases[] = {
        {"a^0b", "axb"},
        {"^0^1", "xy"},
        {"^1^0", "yx"},
        {"[^2]", "[" + ResString(2450) + "]"},
        {"[^3]", "[]"},
        {"a^4b", "ab"},          // other characters go with the caret
        {"a^^0", "a0"},           // "^^" is a pair, the 0 stays
        {"end^", "end"},
        {"no carets", "no carets"},
        {"", ""},
        {"^0" + Gbk("内") + "^1", "x" + Gbk("内") + "y"},
        {"\x81^0", "\x81^0"},      // 0x5E as the trail byte of a character is no caret
        {"^" + Gbk("内") + "z", "z"},   // a caret drops a whole two-byte character
    };
    for (const auto& c : cases) {
        std::string t = c.in;
        SubstituteParams(t);
        EXPECT_EQ(t, c.out) << c.in;
    }
}

TEST_F(Messages, missing_parameters_are_empty)
{
    // No parameters have been set in this test, so this covers the state with no storage at all;
    // the second half covers slots left out of a call.
    std::string t = "[^0|^1|^2|^3]";
    SubstituteParams(t);
    EXPECT_EQ(t, "[|||]");
    SetMessageParams("only");
    t = "[^0|^1|^2|^3]";
    SubstituteParams(t);
    EXPECT_EQ(t, "[only|||]");
}

TEST_F(Messages, a_parameter_holding_a_placeholder_is_inserted_as_it_is)
{
    // "never" sits in slot 1 and would appear in the result if the "^1" inserted from slot 0 were
    // scanned again.
    SetMessageParams("^1", "never", "^2^2");
    std::string t = "<^0> <^2>";
    SubstituteParams(t);
    EXPECT_EQ(t, "<^1> <^2^2>");
    // A parameter naming itself cannot make the text grow pass after pass.
    SetMessageParams("^0^0");
    t = "^0";
    SubstituteParams(t);
    EXPECT_EQ(t, "^0^0");
}

TEST_F(Messages, substitution_cuts_the_result_to_255_bytes)
{
    const std::string long200(200, 'a');
    // Each parameter fits by itself, but the two together make 400 bytes, so the limit has to
    // apply to the assembled text.
    SetMessageParams(long200, long200);
    std::string t = "^0^1";
    SubstituteParams(t);
    EXPECT_EQ(t.size(), 255u);
    // A two-byte character across the limit is left out whole.
    std::string chinese;
    for (int i = 0; i < 200; ++i)
        chinese += Gbk("内");
    // After 254 bytes of 'b' one byte is left, while the next character needs two. It is dropped
    // whole and the result stays at 254 instead of ending in a lone lead byte. Cutting the
    // parameter at 200 bytes leaves exactly 100 whole characters.
    SetMessageParams(std::string(254, 'b'), chinese.substr(0, 200));
    t = "^0^1";
    SubstituteParams(t);
    EXPECT_EQ(t, std::string(254, 'b'));
    // A long text without placeholders is cut the same way.
    t = std::string(300, 'c');
    SubstituteParams(t);
    EXPECT_EQ(t, std::string(255, 'c'));
}

TEST_F(Messages, set_message_params_copies_ids_and_texts_and_releases_on_all_nil)
{
    std::string source = "copied";
    // One call covers the kinds of argument: null gives empty text, a number is looked up as a
    // string id, a text is copied, and an overlong text is cut to 255 bytes.
    SetMessageParams(nullptr, 2448, source.c_str(), std::string(300, 'z'));
    // Changing the source afterwards shows that the slot holds its own copy and does not point to
    // the caller's text.
    source = "changed";
    EXPECT_EQ(MessageParamText(0), "");
    EXPECT_EQ(MessageParamText(1), ResString(2448));
    EXPECT_EQ(MessageParamText(2), "copied");
    EXPECT_EQ(MessageParamText(3), std::string(255, 'z'));
    EXPECT_TRUE(MessageParamsAllocated());

    // Only the named slot changes; slot 2 is read again to show that the others survive.
    SetOneMessageParam(0, "one");
    EXPECT_EQ(MessageParamText(0), "one");
    EXPECT_EQ(MessageParamText(2), "copied");

    // A parameter may be given the text of another one.
    SetMessageParams(MessageParamText(2), MessageParamText(0));
    // Slot 1 must receive what slot 0 held before the call. Overwriting slot 0 first and then
    // reading it would leave "copied" in both slots.
    EXPECT_EQ(MessageParamText(0), "copied");
    EXPECT_EQ(MessageParamText(1), "one");

    SetMessageParams();
    // Reading a slot after the release is still allowed and gives empty text.
    EXPECT_FALSE(MessageParamsAllocated());
    EXPECT_EQ(MessageParamText(0), "");
}

// Messages ---------------------------------------------------------------------

TEST_F(Messages, message_dialog_shows_substituted_texts_and_returns_the_pressed_button)
{
    int prepared = 0;
    // Counts how often the shell is asked to prepare for a modal dialog; it must be once for one
    // dialog.
    GetShellHooks().prepareModalDialog = [&] { ++prepared; };
    SetMessageParams("P0", "P1");
    box.Answer(idNo);
    const auto owner = FakeHandle<WindowObject>(7);
    // Title and text both use string 1199, so one call shows that placeholders are filled in both.
    // The flags argument carries buttons and icon together, and the box receives them separately:
    // the buttons without the icon bits, and the icon as plain 3.
    EXPECT_EQ(MessageDialog(owner, 1199, 1199, mbYes | mbNo | MessageIcon(3), 45, mbNo), idNo);
    EXPECT_EQ(prepared, 1);
    ASSERT_EQ(box.shown().size(), 1u);
    const auto& s = box.last();
    EXPECT_EQ(s.owner, owner);
    EXPECT_TRUE(s.hasTitle);
    EXPECT_EQ(s.TextUtf8(), "文 本 需 少 于 P0  个 字 符 .");
    EXPECT_EQ(s.TitleUtf8(), "文 本 需 少 于 P0  个 字 符 .");
    EXPECT_EQ(s.buttons, mbYes | mbNo);
    EXPECT_EQ(s.icon, 3);
    EXPECT_EQ(s.helpContext, 45);
    EXPECT_EQ(s.defaultMask, mbNo);
}

TEST_F(Messages, message_dialog_without_title_or_with_a_missing_text)
{
    // Title id 0 means no title. A text id that does not load still shows the dialog, with an
    // empty text.
    MessageDialog(nullptr, 0, 9, mbOk, 0, 0);
    EXPECT_FALSE(box.last().hasTitle);
    EXPECT_EQ(box.last().text, "");
    MessageDialog(nullptr, 9, 2448, mbOk, 0, 0);   // a title that does not load
    EXPECT_FALSE(box.last().hasTitle);
}

TEST_F(Messages, the_default_message_box_answers_an_offered_button)
{
    test::RecordingMessageBox* none = nullptr;
    (void)none;
    // The returned service has to be kept and installed again at the end, because the fixture's
    // box was active until here.
    MessageBoxService* previous = InstallMessageBox(nullptr);   // the default service
    DefaultMessageBox& def = DefaultMessageBoxInstance();
    // The preset answer counts only if the dialog offers that button. Cancel is not among Yes and
    // No, so the first call falls back to Yes; the second offers Cancel and returns it.
    def.answer = idCancel;
    EXPECT_EQ(MessageDialog(nullptr, 0, 2448, mbYes | mbNo, 0, 0), idYes);
    EXPECT_EQ(MessageDialog(nullptr, 0, 2448, mbOk | mbCancel, 0, 0), idCancel);
    EXPECT_EQ(def.lastDialog.text, ResString(2448));
    // The default service is a shared object that TearDown does not reset, so its answer must not
    // stay at Cancel.
    def.answer = idOk;
    InstallMessageBox(previous);
}

TEST_F(Messages, show_error_message_uses_text_1149_plus_n_owned_by_the_active_window)
{
    const auto active = FakeHandle<WindowObject>(3);
    GetShellHooks().activeWindow = [&] { return active; };
    const struct {
        int16_t n;
        std::string utf8;
    } cases[] = {
        {16, "没 有 足 够 内 存 用 于 打 开 文 档."},
        {20, "没 有 足 够 内 存 进 行 该 操 作."},
        {25, "内 存 错 误， Telvarin 不 能 启 动."},
        {26, "资 源 错 误， Telvarin 不 能 启 动."},
    };
    for (const auto& c : cases) {
        ShowErrorMessage(c.n);
        EXPECT_EQ(box.last().TextUtf8(), c.utf8) << c.n;
        EXPECT_EQ(box.last().owner, active);
        EXPECT_FALSE(box.last().hasTitle);
        EXPECT_EQ(box.last().buttons, mbOk);
        EXPECT_EQ(box.last().icon, 1);
    }
}

TEST_F(Messages, show_file_error_picks_the_text_by_result_code)
{
    const struct {
        int16_t code;
        // The table need not follow any arithmetic: -110, -109 and -108 lie next to each other,
        // -115 does not. Codes -1 and 0 share string 1151.
        int32_t text;
    } cases[] = {{22, 1171}, {-115, 1603}, {-110, 1163}, {-109, 1164}, {-108, 1165}, {-1, 1151}, {0, 1151}};
    for (const auto& c : cases) {
        ShowFileError(c.code);
        EXPECT_EQ(box.last().text, ResString(c.text)) << c.code;
        // A missing string loads as empty text, so the comparison above would also pass if both
        // sides failed to load; this line rules that out.
        EXPECT_FALSE(box.last().text.empty());
        EXPECT_EQ(box.last().TitleUtf8(), "文 件 问 题");
        EXPECT_EQ(box.last().buttons, mbCancel);
        EXPECT_EQ(box.last().icon, 1);
        EXPECT_EQ(box.last().owner, nullptr);
    }
}

TEST_F(Messages, numbered_error_text_replaces_caret_1_only)
{
    // Unlike SubstituteParams, this form leaves other placeholders and a lone caret in the text,
    // so "end ^" comes back unchanged. Each "^1" is replaced, not just the first.
    const struct {
        std::string in;
        int32_t number;
        std::string out;
    } cases[] = {
        {"at most ^1 points", 30, "at most 30 points"},
        {"^1^1", -7, "-7-7"},
        {"^0 and ^2 stay, ^1 not", 5, "^0 and ^2 stay, 5 not"},
        {"\x81^1", 5, "\x81^1"},   // trail byte, not a caret
        {"end ^", 1, "end ^"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FillNumberPlaceholder(c.in, c.number), c.out) << c.in;
    // Error 50 holds "^0" only: the numbered form leaves it.
    EXPECT_EQ(NumberedErrorText(50, -12), ResString(1199));
}

// Data tables ------------------------------------------------------------------

class ResourceData : public Messages {
protected:
    // Replaces the calls that would end the program by recorders, so that LoadResourceData returns
    // to the test. The lambdas capture this; the inherited TearDown removes them before the object
    // is destroyed.
    void SetUp() override
    {
        GetShellHooks().terminateProgram = [this](int code) { exitCodes.push_back(code); };
        GetShellHooks().closeLogoWindow = [this] { ++logoCloses; };
    }
    std::vector<int> exitCodes;
    int logoCloses = 0;
};

TEST_F(ResourceData, a_missing_table_is_a_resource_error_that_ends_the_program)
{
    // The sequence on a missing table is one message, one closing of the logo window and one
    // request to end with exit code 0. Since the faked request returns, the caller then sees a
    // null pointer.
    EXPECT_EQ(LoadResourceData(60000, 16), nullptr);
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.last().TextUtf8(), "资 源 错 误， Telvarin 不 能 启 动.");
    EXPECT_EQ(logoCloses, 1);
    EXPECT_EQ(exitCodes, std::vector<int>{0});
}

TEST_F(ResourceData, without_memory_it_is_a_memory_error_and_nothing_more)
{
    InitMemoryReserve();
    // The same absent id is used as in the test before, so getting the memory text shows that a
    // failed allocation is reported ahead of the missing table. The failures are queued after the
    // reserve is set up, so that they hit the load and not the reserve.
    FailNextAllocations(3);
    EXPECT_EQ(LoadResourceData(60000, 16), nullptr);
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.last().TextUtf8(), "内 存 错 误， Telvarin 不 能 启 动.");
    // A memory error leaves the decision to the caller through the null result and does not
    // request the end of the program.
    EXPECT_TRUE(exitCodes.empty());
    DoneMemoryReserve();
}

TEST_F(ResourceData, a_table_is_copied_exactly_and_a_short_one_is_refused)
{
    // Whatever tables the program carries: each copies exactly and asking
    // for one byte more is a resource error.
    int tables = 0;
    for (unsigned id = 0; id < 1024; ++id) {
        const auto table = res::FindRcdata(id);
        // Sizes are passed as 16-bit values and the loop later asks for size + 1, so 65534 is the
        // largest table that can be tested without wrapping to 0.
        if (!table || table->empty() || table->size() >= 65535)
            continue;
        ++tables;
        const auto size = static_cast<uint16_t>(table->size());
        void* copy = LoadResourceData(static_cast<int32_t>(id), size);
        ASSERT_NE(copy, nullptr) << id;
        EXPECT_EQ(std::memcmp(copy, table->data(), size), 0) << id;
        // The caller owns the returned block and has to free it with FreeMemory.
        FreeMemory(copy);
        // Asking for less than the table holds is allowed; only a request beyond its end is
        // refused.
        void* part = LoadResourceData(static_cast<int32_t>(id), 1);
        ASSERT_NE(part, nullptr);
        FreeMemory(part);
        EXPECT_TRUE(exitCodes.empty());
        EXPECT_EQ(LoadResourceData(static_cast<int32_t>(id), static_cast<uint16_t>(size + 1)), nullptr);
        EXPECT_EQ(exitCodes.size(), 1u) << id;
        // Emptied so that the next table again starts with no recorded exit and exactly one can be
        // expected.
        exitCodes.clear();
    }
    // The number goes into the test report, which shows how many tables the loop really compared.
    RecordProperty("tables", tables);
}

// Templates --------------------------------------------------------------------

TEST(ExpandPlaceholders, asks_the_callback_for_each_piece_and_keeps_the_text_between)
{
    // Records one callback call, so that the order and the arguments can be checked along with the
    // resulting text.
    struct Call {
        int digit;
        bool doubled;
    };
    std::vector<Call> calls;
    // Only the addresses matter: ExpandPlaceholders must hand both pointers through to the
    // callback unchanged.
    const int a = 1, b = 2;
    auto callback = [&](std::string& piece, const void* pa, const void* pb, int d, bool doubled) {
        EXPECT_EQ(pa, &a);
        EXPECT_EQ(pb, &b);
        calls.push_back({d, doubled});
        piece = doubled ? "<" + std::to_string(d) + " type>" : "<" + std::to_string(d) + ">";
        // The replacement looks like a placeholder itself. If it were scanned again, "^9!" would
        // cause a second call with digit 1.
        if (d == 9)
            piece = "^1";   // a piece is never scanned again
    };
    // Doubled means the same digit twice: "^22" is one call with the flag set, while "^23" is a
    // plain 2 followed by the text "3". A caret without a digit after it stays in the text and
    // causes no call.
    const struct {
        std::string tmpl, out;
        std::vector<std::pair<int, bool>> calls;
    } cases[] = {
        {"^22 word ^3", "<2 type> word <3>", {{2, true}, {3, false}}},
        {"^0^1", "<0><1>", {{0, false}, {1, false}}},
        {"^23", "<2>3", {{2, false}}},
        {"^9!", "^1!", {{9, false}}},
        {"a^b^", "a^b^", {}},
        {"\x81^1", "\x81^1", {}},   // trail byte, not a caret
        {"", "", {}},
    };
    for (const auto& c : cases) {
        calls.clear();
        // The output has to be replaced; appending would leave "stale" in front of the result.
        std::string text = "stale";
        ExpandPlaceholders(c.tmpl, text, &a, &b, callback);
        EXPECT_EQ(text, c.out) << c.tmpl;
        // Stops here on a different count, because the loop below indexes both lists by the same
        // i.
        ASSERT_EQ(calls.size(), c.calls.size()) << c.tmpl;
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].digit, c.calls[i].first);
            EXPECT_EQ(calls[i].doubled, c.calls[i].second);
        }
    }
}

// Units ------------------------------------------------------------------------

TEST_F(Messages, angle_and_distance_units)
{
    // The flag matters for plain degrees only: -pi/2 gives 90 unsigned and -90 signed. Directed
    // degrees and radians keep the sign even when the flag is false, and an unknown unit gives 0.
    const struct {
        int unit;
        double radians;
        bool isSigned;
        double expected;
    } angles[] = {
        {auDegrees, -M_PI / 2, false, 90},  {auDegrees, -M_PI / 2, true, -90}, {auDirectedDegrees, -M_PI / 2, false, -90},
        {auRadians, -1.25, false, -1.25},   {auDegrees, M_PI, false, 180},     {7, 1.0, true, 0},
    };
    for (const auto& c : angles)
        EXPECT_NEAR(AngleToUnits(c.unit, c.radians, c.isSigned), c.expected, 1e-12) << c.unit;

    EXPECT_NEAR(AngleFromUnits(auDegrees, 90), M_PI / 2, 1e-15);
    EXPECT_NEAR(AngleFromUnits(auDirectedDegrees, -180), -M_PI, 1e-15);
    EXPECT_EQ(AngleFromUnits(auRadians, 2.5), 2.5);
    EXPECT_EQ(AngleFromUnits(9, 2.5), 0);

    EXPECT_NEAR(DistanceToUnits(duCentimetres, 96), 2.54, 1e-12);   // 96 pixels per inch by default
    EXPECT_NEAR(DistanceToUnits(duInches, 48), 0.5, 1e-12);
    EXPECT_EQ(DistanceToUnits(duPixels, 17.5), 17.5);
    EXPECT_EQ(DistanceToUnits(5, 17.5), 0);
    // With 72 pixels per inch 144 pixels are 2 inches. The new value takes effect at once, so the
    // resolution is asked for at each conversion.
    GetShellHooks().screenResolution = [] { return int16_t{72}; };
    EXPECT_NEAR(DistanceToUnits(duInches, 144), 2, 1e-12);
    EXPECT_NEAR(DistanceFromUnits(duCentimetres, 2.54), 72, 1e-12);
    EXPECT_NEAR(DistanceFromUnits(duInches, 0.5), 36, 1e-12);
    EXPECT_EQ(DistanceFromUnits(duPixels, 3), 3);
    GetShellHooks().screenResolution = [] { return int16_t{0}; };
    EXPECT_EQ(DistanceToUnits(duInches, 144), 0);   // no resolution, no division by zero
}

// Busy cursor --------------------------------------------------------------------

TEST_F(Messages, the_busy_cursor_cycles_through_its_frames_and_restores_the_cursor)
{
    CursorHandle current = FakeHandle<CursorObject>(99);
    // The clock stands still for the whole test, so the due ticks can be checked as exact sums.
    uint32_t now = 1000;
    GetShellHooks().currentCursor = [&] { return current; };
    GetShellHooks().setCurrentCursor = [&](CursorHandle c) { current = c; };
    GetShellHooks().tickCount = [&] { return now; };
    for (int i = 0; i < kBusyCursorCount; ++i)
        BusyCursors[i] = FakeHandle<CursorObject>(static_cast<uintptr_t>(i + 1));
    // Translates the current cursor back to its frame number, or -1 if it is none of the busy
    // frames.
    auto frameShown = [&] {
        for (int i = 0; i < kBusyCursorCount; ++i)
            if (current == BusyCursors[i])
                return i;
        return -1;
    };

    BeginBusyCursor();
    // The first frame is due 500 ticks after the start, 1000 + 500; later frames follow at 200,
    // which gives the 1200 checked after the loop.
    EXPECT_EQ(BusyDueTick, 1500);
    EXPECT_EQ(BusySavedCursor, FakeHandle<CursorObject>(99));
    std::vector<int> frames;
    MouseMovePending = 0;
    for (int step = 0; step < 20; ++step) {
        // The clock never reaches the due tick, yet each call advances. StepBusyCursor therefore
        // does not check the time itself; that is left to its caller.
        StepBusyCursor();
        frames.push_back(frameShown());
    }
    EXPECT_EQ(MouseMovePending, 1);
    EXPECT_EQ(BusyDueTick, 1200);
    // The first two steps both show frame 0. After that a cycle takes nine steps, because frame 6
    // is held for three steps before frame 0 returns.
    const std::vector<int> expected = {0, 0, 1, 2, 3, 4, 5, 6, 6, 6, 0, 1, 2, 3, 4, 5, 6, 6, 6, 0};
    EXPECT_EQ(frames, expected);

    // Beginning again while a frame shows keeps the cursor to restore.
    BeginBusyCursor();
    // Without this rule the busy frame would be saved as the cursor to restore, and the pointer
    // would stay busy after the end.
    EXPECT_EQ(BusySavedCursor, FakeHandle<CursorObject>(99));
    EndBusyCursor();
    EXPECT_EQ(current, FakeHandle<CursorObject>(99));
    EXPECT_EQ(BusySavedCursor, nullptr);
    // A different cursor makes a wrong second restore visible, since 99 would come back.
    current = FakeHandle<CursorObject>(5);
    EndBusyCursor();   // nothing remembered: nothing changes
    EXPECT_EQ(current, FakeHandle<CursorObject>(5));
    // These are globals that TearDown does not touch, so the fake handles must be removed here.
    for (auto& c : BusyCursors)
        c = nullptr;
    MouseMovePending = 0;
}

// Documents ----------------------------------------------------------------------

TEST_F(Messages, marking_a_window_modified_sets_the_flag_and_enables_save_once)
{
    const auto top = FakeHandle<WindowObject>(1);
    const auto other = FakeHandle<WindowObject>(2);
    // The top window starts with another flag set, to show that marking adds a bit and does not
    // overwrite the others.
    std::map<WindowHandle, uint8_t> flags{{top, dfUntitled}, {other, 0}};
    std::vector<std::pair<int32_t, bool>> enabled;
    GetShellHooks().topDocumentWindow = [&] { return top; };
    // Returns a pointer into the map, so the routine changes the flag in place. A null pointer
    // means that the window has no document.
    GetShellHooks().docFlags = [&](WindowHandle w) -> uint8_t* {
        auto it = flags.find(w);
        return it == flags.end() ? nullptr : &it->second;
    };
    GetShellHooks().enableMenuCommand = [&](int32_t id, bool on) { enabled.emplace_back(id, on); };

    MarkWindowObjectModified(top);
    EXPECT_EQ(flags[top], dfUntitled | dfModified);
    ASSERT_EQ(enabled.size(), 1u);
    EXPECT_EQ(enabled[0], std::make_pair(int32_t{24333}, true));
    // The flag is already set, so the menu is not touched a second time.
    MarkWindowObjectModified(top);
    EXPECT_EQ(enabled.size(), 1u);

    MarkWindowObjectModified(other);   // not the topmost: no menu change
    EXPECT_EQ(flags[other], dfModified);
    EXPECT_EQ(enabled.size(), 1u);

    MarkWindowObjectModified(FakeHandle<WindowObject>(3));   // no document: nothing
    MarkWindowObjectModified(nullptr);
    EXPECT_EQ(enabled.size(), 1u);

    // Calling EnableSaveFor directly has the same limit: it acts for the topmost document window
    // and ignores the other one.
    EnableSaveFor(top, false);
    EXPECT_EQ(enabled.back(), std::make_pair(int32_t{24333}, false));
    EnableSaveFor(other, true);
    EXPECT_EQ(enabled.size(), 2u);
}

// Other ----------------------------------------------------------------------------

TEST_F(Messages, window_kind_by_class_name)
{
    std::map<WindowHandle, std::string> classes;
    // Class names are compared with case: "Edit" is known, "edit" is not.
    const struct {
        const char* name;
        WindowKind kind;
    } cases[] = {
        {"QDVDravelWindow", wkDravelWindow}, {"QDVDravelPane", wkDravelPane},   {"QDVDravelTools", wkDravelTools},
        {"Edit", wkEdit},                    {"QDVClipViewer", wkClipViewer},   {"QDVScriptWindow", wkScriptWindow},
        {"QDVStatusWindow", wkStatusWindow}, {"Button", wkOther},               {"edit", wkOther},
    };
    uintptr_t n = 1;
    for (const auto& c : cases)
        classes[FakeHandle<WindowObject>(n++)] = c.name;
    // An unknown handle has no class name at all. That gives wkNone, while a window with an
    // unlisted name gives wkOther.
    GetShellHooks().windowClassName = [&](WindowHandle w) -> std::optional<std::string> {
        auto it = classes.find(w);
        if (it == classes.end())
            return std::nullopt;
        return it->second;
    };
    // The counter starts again at 1 so that each handle meets the case it was registered for.
    n = 1;
    for (const auto& c : cases)
        EXPECT_EQ(WindowKindOf(FakeHandle<WindowObject>(n++)), c.kind) << c.name;
    EXPECT_EQ(WindowKindOf(FakeHandle<WindowObject>(500)), wkNone);
    EXPECT_EQ(WindowKindOf(nullptr), wkNone);
}

TEST(StringRoutines, int_to_text_delete_chars_and_file_name_part)
{
    char buffer[16];
    // Written as a difference because 2147483648 does not fit in a 32-bit int before the minus is
    // applied. The text takes 11 characters plus the terminator.
    IntToText(-2147483647 - 1, buffer);
    EXPECT_STREQ(buffer, "-2147483648");
    EXPECT_EQ(IntToText(0), "0");
    EXPECT_EQ(IntToText(1234), "1234");

    // The index counts from 0. A count beyond the end is cut, so index 4 with count 5 leaves
    // "abcd"; an index at or past the end, or a negative one, deletes nothing.
    const struct {
        std::string in;
        int32_t index, count;
        std::string out;
    } deletes[] = {
        {"abcdef", 4, 5, "abcd"}, {"abcdef", 0, 2, "cdef"}, {"abcdef", 2, 2, "abef"},
        {"abcdef", 6, 1, "abcdef"}, {"abcdef", 9, 1, "abcdef"}, {"abcdef", 1, 0, "abcdef"},
        {"abcdef", -1, 2, "abcdef"}, {"", 0, 3, ""},
    };
    for (const auto& d : deletes) {
        std::string s = d.in;
        DeleteChars(s, d.index, d.count);
        EXPECT_EQ(s, d.out) << d.in << " " << d.index << " " << d.count;
        // The same cases run through the overload that works in place on a C string, so both must
        // agree.
        char c[16];
        std::strcpy(c, d.in.c_str());
        DeleteChars(c, d.index, d.count);
        EXPECT_EQ(std::string(c), d.out);
    }

    // The part starts after the last real backslash, so a path ending in one gives an empty name.
    const struct {
        std::string path, part;
    } names[] = {
        {"drawing.qdv", "drawing.qdv"},
        {"C:\\work\\a.qdv", "a.qdv"},
        {"C:\\work\\", ""},
        {"dir\\\x81\x5Cname.qdv", "\x81\x5Cname.qdv"},   // 0x5C as a trail byte is no backslash
        {"", ""},
    };
    for (const auto& f : names) {
        EXPECT_EQ(FileNamePart(std::string_view(f.path)), f.part) << f.path;
        EXPECT_STREQ(FileNamePart(f.path.c_str()), f.part.c_str());
    }
    // The cast selects the pointer overload, which hands a null back instead of searching it.
    EXPECT_EQ(FileNamePart(static_cast<const char*>(nullptr)), nullptr);
}

TEST(InputState, defaults_without_a_shell_are_up_and_off)
{
    EXPECT_FALSE(IsMouseDown());
    EXPECT_FALSE(IsNumLockOn());
    GetKeyStateServices().mouseButtonDown = [] { return true; };
    EXPECT_TRUE(IsMouseDown());
    GetShellHooks() = ShellHooks{};
}

} // namespace
} // namespace vistrel
