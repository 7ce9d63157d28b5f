// The numbers of Plot Points: an entry's number, the pairs read from pasted
// text and fitted to the entries, the check of a row, and the rows.
#include "commands/plot_points.h"

#include <gtest/gtest.h>

#include <string>

namespace vistrel {
namespace {

TEST(PlotPointNumbers, an_entry_is_a_number_only_when_all_of_it_reads)
{
    struct Case {
        const char* text;
        int stop;
        double value;
    };
    const Case cases[] = {
        {"-.5", -1, -0.5}, {".5", -1, 0.5}, {"5.", -1, 5},   {"12.25", -1, 12.25}, {"-3", -1, -3},
        {"1.2.3", 3, 0},   {"-", 1, 0},     {"", 0, 0},      {".", 1, 0},          {"4a", 1, 0},
        {"--1", 1, 0},     {"1-", 1, 0},    {" 1", 0, 0},
    };
    for (const Case& c : cases) {
        int stop = 99;
        const double v = ParseEntryNumber(c.text, stop, '.');
        EXPECT_EQ(stop, c.stop) << c.text;
        if (c.stop == -1) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
    int stop = 0;
    EXPECT_DOUBLE_EQ(ParseEntryNumber("2,5", stop, ','), 2.5);
    EXPECT_EQ(stop, -1);
}

TEST(PlotPointNumbers, pasted_text_gives_its_pairs_whatever_stands_between)
{
    const auto pairs = ReadNumberPairs("1 2\r\n3\t4\r\n", false, '.');
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0][0], "1");
    EXPECT_EQ(pairs[0][1], "2");
    EXPECT_EQ(pairs[1][0], "3");
    EXPECT_EQ(pairs[1][1], "4");
    // A single number is no pair; a half pair at the end is dropped.
    EXPECT_TRUE(ReadNumberPairs("42", false, '.').empty());
    EXPECT_EQ(ReadNumberPairs("1, 2; 3", false, '.').size(), 1u);
    // Signs, decimals, words and two-byte characters in between.
    const auto mixed = ReadNumberPairs("x=-1.5 \xD7\xF8\xB1\xEA y=.25 (7,-8)", false, '.');
    ASSERT_EQ(mixed.size(), 2u);
    EXPECT_EQ(mixed[0][0], "-1.5");
    EXPECT_EQ(mixed[0][1], ".25");
    EXPECT_EQ(mixed[1][0], "7");
    EXPECT_EQ(mixed[1][1], "-8");
    // Without commit only the first pair is looked for.
    EXPECT_EQ(ReadNumberPairs("1 2 3 4", true, '.').size(), 1u);
}

TEST(PlotPointNumbers, a_pasted_number_longer_than_an_entry_is_cut_never_changed_within_the_bound)
{
    struct Case {
        const char* pasted;
        const char* entry;
    };
    const Case cases[] = {
        {"3.14159265358979", "3.14159"},   // only decimals go
        {"-999.123456", "-999.12"},
        {"0000000001.5", "1.5"},           // leading zeros first
        {"-0000000012", "-12"},
        {"123456789012", "1234567"},      // stays beyond the bound: the check reports it
        {"-12345678.5", "-123456"},
        {"1234567", "1234567"},
    };
    for (const Case& c : cases) {
        const std::string fitted = FitEntryText(c.pasted);
        EXPECT_EQ(fitted, c.entry) << c.pasted;
        EXPECT_LE(fitted.size(), kPointEntryLength);
    }
    // Read from a clipboard block, too long numbers are read whole (20
    // characters at most) and then fitted.
    const auto pairs = ReadNumberPairs("123456789012345678901234 2", false, '.');
    ASSERT_FALSE(pairs.empty());
    EXPECT_EQ(pairs[0][0], "1234567");
    int stop = 0;
    EXPECT_GT(std::abs(ParseEntryNumber(pairs[0][0], stop, '.')), kPointValueBound);
}

TEST(PlotPointNumbers, a_huge_clipboard_block_is_read_only_up_to_its_limit)
{
    // Above 32767 bytes a block counts as 31743, and reading stops one byte
    // before: the first 31742 bytes are read.
    const std::string tail(2000, ' ');
    EXPECT_TRUE(ReadNumberPairs(std::string(31740, ' ') + "1 2" + tail, false, '.').empty());
    EXPECT_EQ(ReadNumberPairs(std::string(31739, ' ') + "1 2" + tail, false, '.').size(), 1u);
    // Below the limit the whole text is read.
    EXPECT_EQ(ReadNumberPairs(std::string(32000, ' ') + "1 2", false, '.').size(), 1u);
}

TEST(PlotPointNumbers, a_row_is_checked_first_column_first_and_in_polar_form_only_r_is_bound)
{
    struct Case {
        const char* first;
        const char* second;
        bool polar;
        bool valid;
        int column, kind;
    };
    const Case cases[] = {
        {"1", "2", false, true, 0, 0},
        {"1500", "0", false, false, 0, 2},
        {"0", "-1001", false, false, 1, 2},
        {"2", "1500", true, true, 0, 0},
        {"1500", "2", true, false, 0, 2},
        {"a", "b", false, false, 0, 1},     // both bad: the first column is named
        {"1", "", false, false, 1, 1},
        {"1000", "-1000", false, true, 0, 0},
    };
    for (const Case& c : cases) {
        const PointRowCheck r = CheckPointRow({c.first, c.second}, c.polar, '.');
        EXPECT_EQ(r.valid, c.valid) << c.first << "," << c.second;
        if (!c.valid) {
            EXPECT_EQ(r.column, c.column) << c.first << "," << c.second;
            EXPECT_EQ(r.kind, c.kind) << c.first << "," << c.second;
        }
    }
    EXPECT_TRUE(CheckPointRow({"", ""}, false, '.').empty);
}

TEST(PlotPointNumbers, rows_keep_one_input_row_and_texts_within_an_entry)
{
    PointRows rows;
    EXPECT_EQ(rows.LastRow(), 0);
    rows.SetText(0, 0, "12345678901");
    EXPECT_EQ(rows.Row(0)[0], "1234567");
    // A two-byte character is not split at the end.
    rows.SetText(0, 1, "123456\xB5\xE3");
    EXPECT_EQ(rows.Row(0)[1], "123456");
    ASSERT_TRUE(rows.Add());
    rows.SetText(1, 0, "5");
    ASSERT_TRUE(rows.Add());
    rows.Delete(0);
    EXPECT_EQ(rows.LastRow(), 1);
    EXPECT_EQ(rows.Row(0)[0], "5");
    rows.Delete(rows.LastRow());   // the input row stays
    EXPECT_EQ(rows.LastRow(), 1);
    rows.SetText(9, 0, "x");       // beyond the rows: nothing
    EXPECT_EQ(rows.LastRow(), 1);
    while (rows.Add()) {
    }
    EXPECT_EQ(rows.LastRow(), kMaxPointRows);
}

} // namespace
} // namespace vistrel
