#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <vector>

namespace vistrel {
namespace {

TEST(TextEncoding, ChineseRoundTripsThroughGbk)
{
    const std::string utf8 = "\xE7\x82\xB9 A \xC2\xB0";  // 点 A °
    std::string gbk = Utf8ToGbk(utf8);
    EXPECT_EQ(gbk, "\xB5\xE3 A \xA1\xE3");
    EXPECT_EQ(GbkToUtf8(gbk), utf8);
}

TEST(TextEncoding, InvalidLeadByteDoesNotSwallowNextCharacter)
{
    // 0x81 followed by '0' is not a GBK pair: the digit must survive.
    EXPECT_EQ(GbkToUtf8("\x81" "0x}"), "\xEF\xBF\xBD" "0x}");
    EXPECT_EQ(GbkToUtf8("ab\xFF"), "ab\xEF\xBF\xBD");
}

TEST(TextEncoding, CharLengthStepsOverTrailBytesThatLookLikeMarkup)
{
    // 0x817B: a GBK character whose trail byte is '{'.
    std::string_view s("\x81{}", 3);
    EXPECT_EQ(GbkCharLength(s, 0), 2u);
    EXPECT_EQ(GbkCharLength(s, 2), 1u);
    EXPECT_EQ(GbkCharLength(std::string_view("\xB5", 1), 0), 1u);
}

TEST(TextEncoding, UnrepresentableCharacterBecomesQuestionMark)
{
    EXPECT_EQ(Utf8ToGbk("a\xF0\x9F\x98\x80" "b"), "a?b");
}

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

TEST(TextEncoding, WesternDegreeByteShowsAsDegreeSign)
{
    struct Case {
        std::string gbk;
        std::string utf8;
    } cases[] = {
        {"30\xB0", "30\xC2\xB0"},                              // at the end
        {"30\xB0" "A", "30\xC2\xB0" "A"},                      // before a letter it does not pair with
        {"{(:30\xB0}", "{(:30\xC2\xB0}"},                      // before a closing brace
        {"\xB0\xA1", "\xE5\x95\x8A"},                          // B0A1 is still the hanzi
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gbk);
        EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8);
    }
    EXPECT_EQ(GbkCharLength("\xB0}", 0), 1u);
    EXPECT_EQ(GbkCharLength("\xB0\xA1", 0), 2u);
}

TEST(TextEncoding, OtherProgramsGetTheDegreeSignAsGbkAndEachByteKnowsItsSource)
{
    struct Case {
        std::string text;
        std::string written;
        std::vector<size_t> byteOf;
    } cases[] = {
        {"30\xB0", "30\xA1\xE3", {0, 1, 2, 2}},
        {"\xB0" "A", "\xA1\xE3" "A", {0, 0, 1}},
        {"\xB0\xA1", "\xB0\xA1", {0, 1}},                       // the hanzi B0A1 stays
        {"\xB5\xE3" "A\xB0", "\xB5\xE3" "A\xA1\xE3", {0, 1, 2, 3, 3}},   // 点 A°
        {"", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<size_t> byteOf;
        EXPECT_EQ(GbkForOtherPrograms(c.text, &byteOf), c.written);
        EXPECT_EQ(byteOf, c.byteOf);
        EXPECT_EQ(GbkToUtf8(c.written), GbkToUtf8(c.text));
    }
}

} // namespace
} // namespace vistrel
