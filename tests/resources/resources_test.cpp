#include "resources/resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vistrel::res {
namespace {

using namespace std::string_view_literals;

std::string_view Text(unsigned id)
{
    auto text = FindString(id);
    return text ? *text : "<missing>"sv;
}

TEST(Resources, MissingIdsAreReportedAsAbsent)
{
    EXPECT_FALSE(FindString(65535).has_value());
    EXPECT_FALSE(FindRcdata(65535).has_value());
}

// The texts are GBK, byte for byte; blanks at either end, control characters,
// quotes and lone Western bytes survive the build unchanged.
TEST(Resources, StringsGiveTheirExactGbkBytes)
{
    struct Case {
        unsigned id;
        std::string_view bytes;
    };
    const Case cases[] = {
        {1364, "\xB5\xE3"sv}, // type name
        {816, "\xC9\xBE\xB3\xFD\x20"sv}, // trailing blank kept
        // inner double quotes
        {1711, "\xB1\xBB\x20\xC7\xB6\x20\xC8\xEB\x20\xB5\xC4\x20\xB6\xD4\x20\xCF\xF3\x20\xD2\xD1"
              "\x20\xB2\xE5\x20\xC8\xEB\x20\x22\x5E\x30\x2E\x22"sv},
        {2370, "140Helvetica Bold Oblique/Arial/i/b"sv}, // font table entry
        {1080, "\x20\xBB\xA1\xB6\xC8\x20"sv}, // leading and trailing blanks
        {1078, "\xB0"sv}, // raw degree byte
        {1062, "\""sv}, // inch sign
        {2309, "\x00"sv}, // empty switch
        {3055, "\x00"sv}, // empty prefix
        {2142, "\x26\x4E\x20\xB6\xE0\xB1\xDF\xD0\xCE\xC4\xDA\xB2\xBF\x09\x43\x74\x72\x6C\x2B\x50"sv}, // tab
        {2849, "\x5E\x31\x31\xCE\xAA\x5E\x32\x32\xB5\xC4\xD6\xDC\xB3\xA4\x2E\x0A"sv}, // line feed kept
        // up is dy, right is dx
        {2835, "\x5E\x31\x31\xCA\xC7\x5E\x32\x32\xCF\xF2\xC9\xCF\x5E\x34\xBA\xCD\xCF\xF2\xD3\xD2"
              "\x5E\x33\xC6\xBD\xD2\xC6\xB5\xC4\xCF\xF1\x2E"sv},
        {4216, "\x2E\x20\xD2\xC0\x20\xBE\xDD\x20\x5E\x31\x32\x20\xD0\xFD\x20\xD7\xAA"sv}, // fixed rotation
        // scale range 10..999
        {234, "\xB1\xEA\x20\xB6\xC8\x20\xB1\xD8\x20\xD0\xEB\x20\xD4\xDA\x20\x31\x30\x20\xD6\xC1"
              "\x20\x39\x39\x39\x20\xD6\xAE\x20\xBC\xE4\x2E"sv},
        {4125, "\xCF\xD4\x20\xCA\xBE\x20\xB1\xEA\x20\xC7\xA9\x20"sv}, // prompt with trailing blank
        // caret before a two-byte character
        {2613, "\x5E\x30\x2E\x20\x4C\x65\x74\x20\x5E\x32\x20\x3D\x20\x5E\x33\x33\xD2\xD4\x5E\x34"
              "\x2D\x5E\x35\x2D\x5E\x36\x5E\xBD\xC7\xC6\xBD\xD2\xC6\x5E\x37\xB5\xC4\xCF\xF1\x5E"
              "\x31\x2E"sv},
        {6004, "\x20\xCF\xD0\x20\xD6\xC3\x20\xC4\xDA\x20\xB4\xE6"sv}, // leading blank
        {3014, "{!:A}^0^1^2"sv}, // markup template
        {4050, "\x0D\x20\x2E\x2F\x2C\x3B\x27\x08\x08\x20\x20\x20\x20\x20\x09\x1C\x1B"sv}, // typed command keys
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(c.id), c.bytes) << "string " << c.id;
}

TEST(Resources, StringsThatAreNotGivenStayMissing)
{
    // Types 16 and 17 have no name, and the label classes stop at 3066.
    for (unsigned id : {1390u, 1391u, 1392u, 1393u, 3067u, 2101u})
        EXPECT_FALSE(FindString(id).has_value()) << "string " << id;
}

// Start-up refuses to run when these do not have their exact lengths.
TEST(Resources, StartUpTextsHaveTheirRequiredLengths)
{
    EXPECT_EQ(Text(3000).size(), 32u);  // markup characters
    EXPECT_EQ(Text(4050).size(), 17u);  // typed command keys
    EXPECT_EQ(Text(2530), "."sv);       // decimal point token, one character
    EXPECT_EQ(Text(2533), "pi"sv);
}

// A template's pieces are read by index from their group base.
TEST(Resources, GroupsAreContiguous)
{
    struct Group {
        unsigned first;
        unsigned count;
    };
    const Group groups[] = {
        {816, 26},   // undo verbs
        {928, 6},    // drag mode names
        {992, 18},   // construction questions
        {1360, 24},  // type names up to type 12
        {1394, 46},  // type names from type 18
        {2520, 22},  // calculator key texts and e
        {2550, 74},  // step sentences
        {3010, 21},  // measurement name templates
        {3050, 17},  // label classes
        {3200, 17},  // equation components
        {3280, 23},  // graph menu texts
        {4100, 40},  // status prompts
        {4200, 20},  // custom transformation step templates
    };
    for (const auto& g : groups)
        for (unsigned id = g.first; id < g.first + g.count; ++id)
            EXPECT_TRUE(FindString(id).has_value()) << "string " << id;
}

std::vector<uint8_t> Table(unsigned id)
{
    auto table = FindRcdata(id);
    if (!table)
        return {};
    return {table->begin(), table->end()};
}

int Int16At(const std::vector<uint8_t>& t, size_t at)
{
    return static_cast<int16_t>(t.at(at) | t.at(at + 1) << 8);
}

bool ZeroFrom(const std::vector<uint8_t>& t, size_t at)
{
    for (size_t i = at; i < t.size(); ++i)
        if (t[i] != 0)
            return false;
    return true;
}

TEST(Resources, TablesHaveTheirStoredSizes)
{
    const std::pair<unsigned, size_t> sizes[] = {
        {2, 1376}, {3, 1024}, {128, 256}, {129, 256}, {145, 768}, {146, 768},
    };
    for (auto [id, size] : sizes)
        EXPECT_EQ(Table(id).size(), size) << "rcdata " << id;
}

// Drag roles: groups store parents 2 1 4 3; each row is 14 bytes.
TEST(Resources, DragPropagationRows)
{
    auto t = Table(3);
    ASSERT_EQ(t.size(), 1024u);
    const std::vector<uint8_t> reflect = {3, 1, 0, 0, 3, 1, 0, 0, 3, 1, 0, 0, 1, 0};
    EXPECT_EQ(std::vector<uint8_t>(t.begin() + 14 * 3, t.begin() + 14 * 4), reflect);
    // Translation by a vector: parents 1 2 2 0, then 1 3 3 0 twice, match row 5.
    const std::vector<uint8_t> byVector = {2, 1, 0, 2, 3, 1, 0, 3, 3, 1, 0, 3, 5, 0};
    EXPECT_EQ(std::vector<uint8_t>(t.begin() + 14 * 24, t.begin() + 14 * 25), byVector);
    // The locus row is stored as given; code patches it after loading.
    const std::vector<uint8_t> locus = {2, 2, 0, 0, 2, 2, 0, 0, 2, 2, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(t.begin() + 14 * 63, t.begin() + 14 * 64), locus);
    for (size_t b = 0; b < 14; ++b)
        EXPECT_EQ(t[b], 0) << "row 0 byte " << b;
    EXPECT_TRUE(ZeroFrom(t, 14 * 66));
}

TEST(Resources, PropagationMatchRows)
{
    auto t = Table(129);
    ASSERT_EQ(t.size(), 256u);
    struct Row {
        int row, n, param2, param1;
    };
    for (const Row& r : {Row{1, 1, 0, 0}, Row{3, 0, 1, 1}, Row{12, 3, 0, 1}, Row{20, 2, 0, 0}}) {
        size_t at = 4 * static_cast<size_t>(r.row - 1);
        EXPECT_EQ(Int16At(t, at), r.n) << "row " << r.row;
        EXPECT_EQ(t[at + 2], r.param2) << "row " << r.row;
        EXPECT_EQ(t[at + 3], r.param1) << "row " << r.row;
    }
    EXPECT_TRUE(ZeroFrom(t, 80));
}

TEST(Resources, ExpressionActionEntries)
{
    auto t = Table(128);
    ASSERT_EQ(t.size(), 256u);
    enum { Add, Sub, Mul, Div, Pow, End, Open, Func, Neg, Close };
    struct Entry {
        int incoming, top, action;
    };
    for (const Entry& e : {Entry{Add, End, 2}, Entry{Add, Mul, 0}, Entry{Mul, Add, 2}, Entry{Pow, Pow, 1},
             Entry{Neg, Pow, 2}, Entry{Close, Open, 1}, Entry{Close, Func, 1}, Entry{End, End, 1}})
        EXPECT_EQ(Int16At(t, 18 * e.incoming + 2 * e.top), e.action) << e.incoming << "," << e.top;
    EXPECT_TRUE(ZeroFrom(t, 180));
}

TEST(Resources, StepKindRows)
{
    auto t = Table(145);
    ASSERT_EQ(t.size(), 768u);
    struct Row {
        int kind, sentence, flags, firstRef, lastRef, orientationRef;
    };
    for (const Row& r : {Row{0, 1, 0x60, 2, 2, 0}, Row{1, -1, 0x60, 2, 3, 0}, Row{2, 3, 0x6C, 2, 3, 2},
             Row{5, -1, 0x50, -1, -1, 0}, Row{60, 57, 0xE0, 2, 2, 0}, Row{66, -1, 0x50, 0, 0, 0}}) {
        size_t at = 10 * static_cast<size_t>(r.kind);
        EXPECT_EQ(Int16At(t, at), r.sentence) << "kind " << r.kind;
        EXPECT_EQ(t[at + 2], 0) << "kind " << r.kind;
        EXPECT_EQ(t[at + 3], r.flags) << "kind " << r.kind;
        EXPECT_EQ(Int16At(t, at + 4), r.firstRef) << "kind " << r.kind;
        EXPECT_EQ(Int16At(t, at + 6), r.lastRef) << "kind " << r.kind;
        EXPECT_EQ(Int16At(t, at + 8), r.orientationRef) << "kind " << r.kind;
    }
    EXPECT_TRUE(ZeroFrom(t, 670));
}

TEST(Resources, TransformStepRows)
{
    auto t = Table(146);
    ASSERT_EQ(t.size(), 768u);
    auto words = [&](size_t row) {
        std::vector<int> w;
        for (size_t i = 0; i < 11; ++i)
            w.push_back(Int16At(t, 26 * row + 4 + 2 * i));
        return w;
    };
    // Fixed translation: both parameters, in halves.
    EXPECT_EQ(t[0], 13);
    EXPECT_EQ(t[2], 15);
    EXPECT_EQ(words(0), (std::vector<int>{6, 0, -1, 0, -2, 0, -3, 0, -4, 0, 0}));
    // Dilation by a segment ratio: the centre, then two segments.
    EXPECT_EQ(t[26 * 16], 29);
    EXPECT_EQ(t[26 * 16 + 2], 31);
    EXPECT_EQ(words(16), (std::vector<int>{5, 3, 2, 10, 3, 10, 4, 0, 0, 0, 0}));
    // Translation by a vector, the last row.
    EXPECT_EQ(t[26 * 19], 24);
    EXPECT_EQ(words(19), (std::vector<int>{4, 3, 2, 3, 3, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(ZeroFrom(t, 26 * 20));
}

TEST(Resources, CommandRuleRows)
{
    auto t = Table(2);
    ASSERT_EQ(t.size(), 1376u);
    auto condition = [&](size_t row, int type) { return t.at(43 * (row - 1) + 3 + (type - 1)); };
    EXPECT_EQ(Int16At(t, 0), 400);
    EXPECT_EQ(t[2], 0);
    EXPECT_EQ(condition(1, 1), 0xFE);  // tiObject at least 1
    EXPECT_EQ(condition(1, 3), 0x00);  // no points
    EXPECT_EQ(condition(1, 39), 0xFF); // point loci, any count
    // Row 25: the or-else form of the arc-on-circle rule.
    EXPECT_EQ(Int16At(t, 43 * 24), 609);
    EXPECT_EQ(t[43 * 24 + 2], 1);
    EXPECT_EQ(condition(25, 1), 4);
    EXPECT_EQ(condition(25, 3), 3);
    EXPECT_EQ(condition(25, 24), 1);
    EXPECT_EQ(condition(25, 7), 0xFF);
    // "as row 5": same conditions, its own command.
    EXPECT_EQ(Int16At(t, 43 * 5), 406);
    EXPECT_TRUE(std::equal(t.begin() + 43 * 4 + 2, t.begin() + 43 * 5, t.begin() + 43 * 5 + 2));
    // The last row.
    EXPECT_EQ(Int16At(t, 43 * 31), 617);
    EXPECT_EQ(condition(32, 13), 0xFE);
    EXPECT_EQ(condition(32, 14), 0xFE);
    EXPECT_EQ(condition(32, 29), 0x00);
}

} // namespace
} // namespace vistrel::res

namespace vistrel::res {
namespace {

// Every tool has its three cells and every cursor its hot spot inside it.
TEST(Resources, ToolPicturesAreCompleteAndSized)
{
    auto u16 = [](std::span<const uint8_t> b, size_t at) { return b[at] | (b[at + 1] << 8); };
    for (unsigned kind = 0; kind <= 10; ++kind)
        for (unsigned base : {2000u, 2100u, 2200u}) {
            auto pic = FindPicture(base + kind);
            ASSERT_TRUE(pic) << base + kind;
            ASSERT_GE(pic->size(), 8u);
            const unsigned w = u16(*pic, 0), h = u16(*pic, 2);
            EXPECT_EQ(w, 32u);
            EXPECT_EQ(h, 33u);
            EXPECT_EQ(pic->size(), 8u + 4u * w * h);
        }
    for (unsigned id = 101; id <= 112; ++id) {
        auto pic = FindPicture(id);
        ASSERT_TRUE(pic) << id;
        const unsigned w = u16(*pic, 0), h = u16(*pic, 2);
        EXPECT_LT(u16(*pic, 4), w);
        EXPECT_LT(u16(*pic, 6), h);
        EXPECT_EQ(pic->size(), 8u + 4u * w * h);
    }
    EXPECT_FALSE(FindPicture(2011));
}

} // namespace
} // namespace vistrel::res
