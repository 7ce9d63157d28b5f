/*
 * Feeds ResourceLexer short literal texts and checks the values it reads, the texts it refuses and
 * where it finds the end.
 */
#include "shell/resource_lexer.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

TEST(ResourceLexer, quoted_text_keeps_a_trail_byte_that_looks_like_a_backslash)
{
    // 0x95 0x5C is one two-byte character: the 'n' after it is plain text.
    std::string out;
    ResourceLexer lx{"\"\x95\\n\\t\""};
    ASSERT_TRUE(lx.Quoted(out));
    EXPECT_EQ(out, "\x95\\n\t");
    EXPECT_TRUE(lx.AtEnd());
}

TEST(ResourceLexer, words_numbers_and_comments)
{
    // The reads follow the order of the text, each going on where the last stopped. AtEnd holds
    // with "# note" still ahead, so a trailing comment counts as nothing.
    ResourceLexer lx{"  item 402 -7 \"a\\\"b\" # note", 0, true};
    EXPECT_EQ(lx.Word(), "item");
    int32_t id = 0;
    int16_t v = 0;
    EXPECT_TRUE(lx.Int(id, 0, 0xFFFF));
    EXPECT_EQ(id, 402);
    EXPECT_TRUE(lx.Int16(v));
    EXPECT_EQ(v, -7);
    std::string text;
    EXPECT_TRUE(lx.Quoted(text));
    EXPECT_EQ(text, "a\"b");
    EXPECT_TRUE(lx.AtEnd());
}

TEST(ResourceLexer, malformed_texts_and_numbers_are_refused)
{
    std::string out;
    EXPECT_FALSE((ResourceLexer{"\"open"}).Quoted(out));
    EXPECT_FALSE((ResourceLexer{"\"bad \\q\""}).Quoted(out));
    int16_t v = 0;
    // 40000 is above the int16_t limit of 32767; 12x is refused whole, not read as 12.
    EXPECT_FALSE((ResourceLexer{"40000"}).Int16(v));
    EXPECT_FALSE((ResourceLexer{"12x"}).Int16(v));
}

} // namespace
} // namespace vistrel
