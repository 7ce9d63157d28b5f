#include "render/markup/markup_syntax.h"

#include <gtest/gtest.h>

#include "render/markup/markup_chars.h"

namespace vistrel {
namespace {

class MarkupSyntaxTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(InitMarkupChars()); }
};

struct SyntaxCase {
    std::string_view text;
    bool valid;
    int16_t errorPos;   // -1: not checked
};

TEST_F(MarkupSyntaxTest, check_accepts_well_formed_and_refuses_malformed_markup)
{
    using namespace std::string_view_literals;
    const SyntaxCase cases[] = {
        {""sv, true, 0},
        {"a{l:1}"sv, true, 6},
        {"{D:{V:2}}{3}"sv, true, 12},
        {"x{u:2}{u:3}"sv, true, -1},
        {"{S:AB}{R:AB}{L:AB}{A:AB}{(:x}{@:y}"sv, true, -1},
        {"{!:*}{!:A}{!:X}{!:[}{!:]}{!:C}{!:T}{!:P}{!:D}"sv, true, -1},
        {"{!:}}"sv, true, 5},   // the symbol byte may be any byte, a brace too
        {"{!:{}"sv, true, 5},
        {"{D:1}"sv, false, 5},       // a fraction needs its second part
        {"{D:1}x{2}"sv, false, 5},
        {"{!:ab}"sv, false, 3},      // a symbol is exactly one byte
        {"{?:x}"sv, false, 1},       // unknown code
        {"{u:x"sv, false, 4},        // still open at the end
        {"x}"sv, false, 1},
        {"{u"sv, false, 1},          // no colon
        {"{"sv, false, 1},
        {"{!:"sv, false, 3},
        {"{!"sv, false, 1},
        {"{D:"sv, false, 3},
        {"{D:1}{"sv, false, 6},
        {"{u:a}}"sv, false, 5},
        {"{u;a}"sv, false, 1},
    };
    for (const SyntaxCase& c : cases) {
        int16_t errorPos = -7;
        EXPECT_EQ(CheckMarkupSyntax(c.text, errorPos), c.valid) << c.text;
        if (c.errorPos >= 0) {
            EXPECT_EQ(errorPos, c.errorPos) << c.text;
        }
        EXPECT_LE(errorPos, static_cast<int16_t>(c.text.size())) << c.text;
    }
}

// GBK trail bytes may equal '{', '}' or '\\'; they belong to their character.
TEST_F(MarkupSyntaxTest, check_steps_over_two_byte_characters)
{
    using namespace std::string_view_literals;
    const SyntaxCase cases[] = {
        {"\x81{"sv, true, 2},                 // lead byte with trail '{'
        {"\x81}"sv, true, 2},                 // lead byte with trail '}'
        {"\x81\\"sv, true, 2},
        {"{u:\x95}}"sv, true, 6},             // the first '}' is a trail byte
        {"{u:\x95}"sv, false, 5},             // ... so the group stays open
        {"{l:\xB5\xE3}\x81{"sv, true, 8},
        {"\xB5\xE3{D:\x81{}{\x81}}"sv, true, -1},
        {"{!:\x81}"sv, true, 5},              // a symbol byte is one byte even when it is a lead byte
        {"\x81"sv, true, 1},                  // lead byte at the end
        {"a\x81"sv, true, 2},
        {"\x81:}"sv, false, 2},               // ':' is no trail byte: the brace counts
        {"\x80}"sv, false, 1},                // 0x80 is no lead byte
        {"\xFF}"sv, false, 1},
        // The degree sign 0xB0 before a brace is a byte of its own.
        {"{(:30\xB0}"sv, true, 7},
        {"30\xB0{u:2}"sv, true, 8},
        {"\xB0}"sv, false, 1},
        {"{u:\xB0\xA1}}"sv, false, 6},         // before anything else it leads a character
    };
    for (const SyntaxCase& c : cases) {
        int16_t errorPos = -7;
        EXPECT_EQ(CheckMarkupSyntax(c.text, errorPos), c.valid) << testing::PrintToString(std::string(c.text));
        if (c.errorPos >= 0) {
            EXPECT_EQ(errorPos, c.errorPos) << testing::PrintToString(std::string(c.text));
        }
    }
}

TEST_F(MarkupSyntaxTest, check_refuses_nesting_beyond_the_limit)
{
    std::string deep, close;
    for (int i = 0; i < kMaxMarkupDepth; ++i) {
        deep += "{u:";
        close += "}";
    }
    int16_t errorPos = 0;
    EXPECT_TRUE(CheckMarkupSyntax(deep + "x" + close, errorPos));
    EXPECT_FALSE(CheckMarkupSyntax("{u:" + deep + "x}" + close, errorPos));

    std::string hostile;
    for (int i = 0; i < 10000; ++i)
        hostile += "{u:";
    EXPECT_FALSE(CheckMarkupSyntax(hostile, errorPos));
}

TEST_F(MarkupSyntaxTest, escape_makes_braces_symbols)
{
    std::string text = "a{b}";
    EscapeMarkupBraces(text);
    EXPECT_EQ(text, "a{!:[}b{!:]}");
    int16_t errorPos = 0;
    EXPECT_TRUE(CheckMarkupSyntax(text, errorPos));

    std::string plain = "\xB5\xE3\x81{ \x95}";   // trail bytes are no braces
    EscapeMarkupBraces(plain);
    EXPECT_EQ(plain, "\xB5\xE3\x81{ \x95}");
    EXPECT_FALSE(HasMarkupBraces(plain));

    EXPECT_TRUE(HasMarkupBraces("x}"));
    EXPECT_TRUE(HasMarkupBraces("{"));
    EXPECT_FALSE(HasMarkupBraces("abc"));
    EXPECT_FALSE(HasMarkupBraces(""));
}

TEST_F(MarkupSyntaxTest, escape_cuts_at_255_bytes_between_escapes)
{
    std::string text(100, '{');
    EscapeMarkupBraces(text);
    EXPECT_EQ(text.size(), 255u);   // 51 whole escapes
    int16_t errorPos = 0;
    EXPECT_TRUE(CheckMarkupSyntax(text, errorPos));

    std::string wide(254, 'a');
    wide += "\xB5\xE3";   // the character would end at byte 256
    EscapeMarkupBraces(wide);
    EXPECT_EQ(wide, std::string(254, 'a'));
}

TEST_F(MarkupSyntaxTest, table_comes_from_string_3000)
{
    EXPECT_EQ(MarkupChars[mcOpen], '{');
    EXPECT_EQ(MarkupChars[mcClose], '}');
    EXPECT_EQ(MarkupChars[mcFraction], 'D');
    EXPECT_EQ(MarkupChars[mcSymTriangle], 'D');
    EXPECT_EQ(MarkupChars[mcGlyphCloseBar], '|');
    EXPECT_EQ(MarkupMinShrinkHeight, 9);
    EXPECT_FLOAT_EQ(MarkupShrinkFactor, 0.8f);
    EXPECT_EQ(MarkupSpareParam, 13);

    // A table of the wrong length loads nothing.
    EXPECT_FALSE(SetMarkupChars("{}ul", "5", "0.5", "1"));
    EXPECT_EQ(MarkupChars[mcSuperscript], 'u');
    EXPECT_EQ(MarkupMinShrinkHeight, 9);

    // Another table changes the language.
    ASSERT_TRUE(SetMarkupChars("<>ulSRLAVD(@?" "?![]*AX()ULWW||CTPD", "9", "0.8", "13"));
    int16_t errorPos = 0;
    EXPECT_TRUE(CheckMarkupSyntax("a<u:2>", errorPos));
    EXPECT_TRUE(CheckMarkupSyntax("a{u:2}}", errorPos));
    ASSERT_TRUE(InitMarkupChars());
}

} // namespace
} // namespace vistrel
