// Automatic labels by class, numbers in alphabets and back, subscripts and
// primes, labels composed in the relabel dialogs, and label classes read
// from damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/link_cells.h"
#include "model/render_hooks.h"
#include "platform/text_encoding.h"
#include "render/auto_labels.h"
#include "render/markup/markup_chars.h"

namespace vistrel {
namespace {

// Checks how labels are numbered, written, parsed, primed and composed, with a fresh drawing for
// each test. SetUp loads the markup characters and label classes, installs the hooks and makes the
// drawing current, so that NewPoint can label its points. Next draws on the drawing's own label
// classes, whose counters move on with each label made, so calls in a row form a sequence.
// PendingLabel is shared global state that MakePrimedLabel fills, so TearDown clears it together
// with the hooks and the current drawing.
class AutoLabels : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InitMarkupChars());
        ASSERT_TRUE(InitLabelClasses());
        InstallAutoLabelHooks();
        InitDravel(dravel, 1);
        SelectCurrentDravel(&dravel);
    }
    void TearDown() override
    {
        ClearDravel(dravel);
        SelectCurrentDravel(nullptr);
        GetRenderHooks() = RenderHooks{};
        ClearObjectLabel(PendingLabel);
    }
    std::string Next(uint8_t kind)
    {
        ObjectLabel label;
        MakeDefaultLabel(kind, label, dravel.labelClasses);
        // The characters are copied into the returned string, so nothing refers to the local label
        // afterwards.
        return label.text;
    }
    Dravel dravel{};
};

TEST_F(AutoLabels, start_up_classes_come_from_the_string_table)
{
    const LabelClass& points = DefaultLabelClasses[lcPoint];
    EXPECT_EQ(points.alphabet, laUpper);
    EXPECT_EQ(points.nextNumber, 0);
    EXPECT_STREQ(points.prefix, "");
    EXPECT_EQ(DefaultLabelClasses[lcStraight].alphabet, laLower);
    // Letter numbers count from 0, so 9 makes the first straight object "j". Digit classes write
    // the number itself, which is why the text class starts at 1 to give "m1".
    EXPECT_EQ(DefaultLabelClasses[lcStraight].nextNumber, 9);
    EXPECT_EQ(DefaultLabelClasses[lcCircle].alphabet, laDigits);
    EXPECT_STREQ(DefaultLabelClasses[lcCircle].prefix, "c");
    EXPECT_STREQ(DefaultLabelClasses[lcText].prefix, "m");
    EXPECT_EQ(DefaultLabelClasses[lcText].nextNumber, 1);
    const uint8_t zeros[40] = {};
    EXPECT_EQ(std::memcmp(&DefaultLabelClasses[6], zeros, 40), 0) << "the seventh slot stays zero";
    EXPECT_EQ(SubscriptOpen, "(");
    EXPECT_EQ(SubscriptClose, ")");
}

TEST_F(AutoLabels, a_sequence_of_new_points_segments_and_circles)
{
    ResetLabelClasses(dravel.labelClasses);
    EXPECT_EQ(Next(okPoint), "A");
    EXPECT_EQ(Next(okPoint), "B");
    EXPECT_EQ(Next(okStraight), "j");
    EXPECT_EQ(Next(okCircle), "c1");
    EXPECT_EQ(Next(okPoint), "C");
    EXPECT_EQ(Next(okStraight), "k");
    EXPECT_EQ(Next(okCircle), "c2");
    EXPECT_EQ(Next(okArc), "a1");
    EXPECT_EQ(Next(okInterior), "p1");
    // Interiors and arc interiors share one class and so one counter, hence p1 and then p2.
    // Points, straight objects and circles count separately: C follows B although j and c1 came
    // between.
    EXPECT_EQ(Next(okArcInterior), "p2");
    EXPECT_EQ(Next(okText), "m1");
    // Kinds without a class keep what they have.
    ObjectLabel kept;
    std::strcpy(kept.text, "keep");
    MakeDefaultLabel(okTable, kept, dravel.labelClasses);
    MakeDefaultLabel(okAxis, kept, dravel.labelClasses);
    EXPECT_STREQ(kept.text, "keep");
}

TEST_F(AutoLabels, labels_run_on_past_the_alphabet)
{
    ResetLabelClasses(dravel.labelClasses);
    std::string last;
    // There are 26 one-letter labels and 26 * 26 = 676 two-letter ones. Number 26 is therefore
    // "AA", and number 702, the 703rd label, is the first with three letters.
    for (int i = 0; i < 27; ++i)
        last = Next(okPoint);
    EXPECT_EQ(last, "AA") << "the 27th point";
    for (int i = 27; i < 703; ++i)
        last = Next(okPoint);
    EXPECT_EQ(last, "AAA") << "the 703rd point";
    // Straight objects start at number 9, so the 18th has number 9 + 17 = 26, which is "aa".
    for (int i = 0; i < 18; ++i)
        last = Next(okStraight);
    EXPECT_EQ(last, "aa") << "the 18th straight object";
}

TEST_F(AutoLabels, subscripted_classes_write_the_number_lowered)
{
    ResetLabelClasses(dravel.labelClasses);
    LabelClass& circles = dravel.labelClasses[lcCircle];
    circles.subscript = 1;
    ObjectLabel label;
    MakeClassLabel(label, circles, lcCircle);
    EXPECT_STREQ(label.text, "c(1)");
    EXPECT_STREQ(label.markup, "c{l:1}");
    // The position is the index of the first subscript character in the plain text: in "c(1)" the
    // digit stands at index 2, just after the bracket.
    EXPECT_EQ(label.subscriptPos, 2);
    EXPECT_EQ(label.hasSubscript, 1);
    // Points with subscripts past the alphabet.
    LabelClass& points = dravel.labelClasses[lcPoint];
    points.subscript = 1;
    std::strcpy(points.prefix, "P");
    points.nextNumber = 26;
    MakeClassLabel(label, points, lcPoint);
    EXPECT_STREQ(label.text, "P(AA)");
    EXPECT_STREQ(label.markup, "P{l:AA}");
    // A prefix with a brace is escaped in the markup only.
    std::strcpy(points.prefix, "{");
    points.prefixHasMarkup = 1;
    // The call before used number 26 and moved the counter on, so it is set back to get "A".
    points.nextNumber = 0;
    MakeClassLabel(label, points, lcPoint);
    EXPECT_STREQ(label.text, "{(A)");
    EXPECT_STREQ(label.markup, "{!:[}{l:A}");
}

TEST_F(AutoLabels, markup_that_would_not_fit_leaves_the_brackets_in_the_plain_text)
{
    LabelClass c{};
    std::memset(c.prefix, 'x', 32);
    c.prefix[32] = 0;
    c.alphabet = laDigits;
    c.subscript = 1;
    c.nextNumber = 1234567;
    ObjectLabel label;
    // The full text would be 32 + 1 + 7 + 1 = 41 characters. The cut to 32 leaves the prefix
    // alone, yet subscriptPos still holds 33, beyond the end of the text. Check hasSubscript
    // before using the position as an index.
    MakeClassLabel(label, c, lcCircle);
    EXPECT_EQ(label.hasSubscript, 0);
    EXPECT_STREQ(label.markup, "");
    EXPECT_EQ(std::strlen(label.text), 32u) << "cut to 32 characters";
    EXPECT_EQ(label.subscriptPos, 33);
    EXPECT_EQ(std::string(label.text).substr(30), "xx") << "the brackets are cut away with the rest";
}

TEST_F(AutoLabels, a_drawing_without_objects_starts_again_at_A)
{
    PointObject* a = NewPoint(RealPoint{0, 0}, tiPoint, ckFree);
    EXPECT_STREQ(a->label.text, "A");
    AddObject(a);
    // The counter moves when a point is created, not when it joins the drawing: b is never added
    // and still takes "B".
    PointObject* b = NewPoint(RealPoint{0, 0}, tiPoint, ckFree);
    EXPECT_STREQ(b->label.text, "B");
    FreeObjectRecord(b);
    // The list is emptied by hand before its record is freed, so the drawing holds no dangling
    // pointer when NewPoint looks for objects.
    dravel.objects = nullptr;
    FreeObjectRecord(a);
    PointObject* again = NewPoint(RealPoint{0, 0}, tiPoint, ckFree);
    EXPECT_STREQ(again->label.text, "A");
    FreeObjectRecord(again);
}

struct NumberCase {
    uint8_t alphabet;
    int32_t number;
    const char* text;
};

TEST_F(AutoLabels, numbers_and_texts_convert_both_ways)
{
    const NumberCase cases[] = {
        {laUpper, 0, "A"},   {laUpper, 25, "Z"},   {laUpper, 26, "AA"}, {laUpper, 701, "ZZ"},
        {laUpper, 702, "AAA"}, {laLower, 9, "j"}, {laLower, 25, "z"},  {laDigits, 12, "12"},
    };
    for (const NumberCase& c : cases) {
        EXPECT_EQ(LabelNumberText(c.number, c.alphabet, lcPoint), c.text);
        int32_t value = -1;
        ASSERT_TRUE(ParseLabelNumber(c.alphabet, lcPoint, c.text, value)) << c.text;
        EXPECT_EQ(value, c.number) << c.text;
    }
    int32_t value = 0;
    // The digit alphabet skips foreign characters: "B7" gives 7 and "1x2" joins its digits to 12.
    // A text without a digit fails.
    EXPECT_TRUE(ParseLabelNumber(laDigits, lcPoint, "B7", value));
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(ParseLabelNumber(laDigits, lcPoint, "1x2", value));
    EXPECT_EQ(value, 12);
    EXPECT_FALSE(ParseLabelNumber(laDigits, lcPoint, "xyz", value));
    // The value stops growing once it passes 99,999.
    EXPECT_TRUE(ParseLabelNumber(laDigits, lcPoint, "1234567", value));
    // The limit is tested before a digit is added. 12345 is still below it, so the 6 goes in and
    // gives 123456; after that the 7 is ignored.
    EXPECT_EQ(value, 123456);
}

TEST_F(AutoLabels, a_two_byte_character_never_counts_as_its_trail_byte)
{
    // The GBK character 0xB1 0x41 has the trail byte 'A'; 0x80 is no lead byte.
    int32_t value = -1;
    EXPECT_FALSE(ParseLabelNumber(laUpper, lcPoint, "\xB1\x41", value));
    EXPECT_TRUE(ParseLabelNumber(laUpper, lcPoint, "\x80" "B", value));
    EXPECT_EQ(value, 1) << "a lone byte does not swallow the next character";
    std::string cut = "AB\xB1\x41";
    // Byte 3 falls inside the two-byte character, so the cut moves back to 2 rather than leave
    // half of it.
    CutGbkText(cut, 3);
    EXPECT_EQ(cut, "AB");
    // The degree sign is one byte: a cut after it keeps it.
    cut = "AB\xB0" "C";
    CutGbkText(cut, 3);
    EXPECT_EQ(cut, "AB\xB0");
}

TEST_F(AutoLabels, detecting_the_alphabet_converts_the_case)
{
    std::string text = "Ab";
    uint8_t alphabet = 0;
    int32_t value = 0;
    // In both mixed texts the case of the last letter wins, and the text is rewritten in place to
    // match. "ab" is then (0 + 1) * 26 + 1 = 27.
    ASSERT_TRUE(DetectLabelNumber(lcPoint, text, alphabet, value));
    EXPECT_EQ(alphabet, laLower);
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(value, 27);
    text = "aB";
    ASSERT_TRUE(DetectLabelNumber(lcPoint, text, alphabet, value));
    EXPECT_EQ(alphabet, laUpper);
    EXPECT_EQ(text, "AB");
    text = "p12";
    ASSERT_TRUE(DetectLabelNumber(lcPoint, text, alphabet, value));
    EXPECT_EQ(alphabet, laDigits);
    EXPECT_EQ(value, 12);
}

TEST_F(AutoLabels, classes_from_a_damaged_file_are_clamped_never_divided_by_zero)
{
    LabelClass c{};
    std::memset(c.prefix, 'q', sizeof c.prefix);  // no terminator
    c.alphabet = 200;                              // no such alphabet
    c.nextNumber = -5;
    ObjectLabel label;
    MakeClassLabel(label, c, lcPoint);
    EXPECT_LE(std::strlen(label.text), 32u);
    EXPECT_EQ(std::string(label.text).substr(0, 3), "qqq");
    // A class string alphabet that the table does not hold is empty: digits.
    c.alphabet = laClassString;
    c.nextNumber = -1;
    c.prefix[0] = 0;
    // The negative number is written as 0, and the counter goes from -1 to 0.
    MakeClassLabel(label, c, lcPoint);
    EXPECT_STREQ(label.text, "0");
    EXPECT_EQ(c.nextNumber, 0);
    c.nextNumber = INT32_MAX;
    MakeClassLabel(label, c, lcPoint);
    EXPECT_EQ(c.nextNumber, INT32_MAX) << "the number never wraps";
    int32_t value = 0;
    EXPECT_FALSE(ParseLabelNumber(laClassString, lcPoint, "abc", value));
    // An empty alphabet has length 0, which cannot be a number base, so decimal digits are used.
    EXPECT_EQ(NumberToAlphabetText("", 42), "42");
}

TEST_F(AutoLabels, primes_of_plain_and_subscripted_labels)
{
    GeoObject src{};
    std::strcpy(src.label.text, "A");
    MakePrimedLabel(&src);
    EXPECT_STREQ(PendingLabel.text, "A'");

    std::strcpy(src.label.text, "c(1)");
    std::strcpy(src.label.markup, "c{l:1}");
    src.label.subscriptPos = 2;
    src.label.hasSubscript = 1;
    // The prime goes before the bracket, not at the end, in both text and markup. That shifts the
    // subscript by one, from 2 to 3.
    MakePrimedLabel(&src);
    EXPECT_STREQ(PendingLabel.text, "c'(1)");
    EXPECT_STREQ(PendingLabel.markup, "c'{l:1}");
    EXPECT_EQ(PendingLabel.subscriptPos, 3);

    // A free math-format label gets the prime in its plain text only.
    std::strcpy(src.label.text, "x");
    std::strcpy(src.label.markup, "{S:x}");
    // hasSubscript is still 1 from the case above. Markup with position 0 marks a label whose
    // markup was not built from its plain text, so there is no known place for the prime.
    src.label.subscriptPos = 0;
    MakePrimedLabel(&src);
    EXPECT_STREQ(PendingLabel.text, "x'");
    EXPECT_STREQ(PendingLabel.markup, "{S:x}");

    std::memset(src.label.text, 'z', 32);
    src.label.text[32] = 0;
    MakePrimedLabel(&src);
    EXPECT_EQ(std::string(PendingLabel.text), std::string(32, 'z')) << "a full label keeps its text";
}

TEST_F(AutoLabels, typed_subscripts_are_parsed)
{
    struct Case {
        const char* text;
        int16_t pos;
        const char* markup;
    } cases[] = {{"P(3)", 2, "P{l:3}"}, {"(3)", 0, ""}, {"P(3", 0, ""}, {"P()", 0, ""}, {"AB(12)", 3, "AB{l:12}"}};
    // A subscript needs text before the bracket, something inside it and a closing bracket. "(3)",
    // "P()" and "P(3" each miss one of these and stay plain labels.
    for (const Case& c : cases) {
        ObjectLabel label;
        std::strcpy(label.text, c.text);
        ParseLabelSubscript(label);
        EXPECT_EQ(label.subscriptPos, c.pos) << c.text;
        EXPECT_EQ(label.hasSubscript, c.pos ? 1 : 0) << c.text;
        EXPECT_STREQ(label.markup, c.markup) << c.text;
    }
}

TEST_F(AutoLabels, composed_labels_are_checked_for_length)
{
    GeoObject point{};
    point.kind = okPoint;
    ObjectLabel label;
    int16_t length = 0;
    // With nothing before it, the subscript becomes the whole label and is not lowered.
    ASSERT_TRUE(ComposeObjectLabel(&point, "", "2", true, label, length));
    EXPECT_STREQ(label.text, "2");
    EXPECT_EQ(label.hasSubscript, 0);
    ASSERT_TRUE(ComposeObjectLabel(&point, "  AB", "12", true, label, length));
    EXPECT_STREQ(label.text, "AB(12)");
    EXPECT_EQ(label.subscriptPos, 3);
    EXPECT_STREQ(label.markup, "AB{l:12}");
    // The length counts the brackets but not the trimmed leading spaces: "AB(12)" is 6.
    EXPECT_EQ(length, 6);
    EXPECT_FALSE(ComposeObjectLabel(&point, "   ", "", false, label, length));
    EXPECT_EQ(length, 0);
    GeoObject table{};
    table.kind = okTable;
    const std::string thirtyTwo(32, 't');
    EXPECT_TRUE(ComposeObjectLabel(&point, thirtyTwo, "", false, label, length));
    std::strcpy(label.text, "old");
    // The limit depends on the kind: 32 characters fit a point but not a table. The length is
    // reported even on refusal.
    EXPECT_FALSE(ComposeObjectLabel(&table, thirtyTwo, "", false, label, length));
    EXPECT_EQ(length, 32);
    EXPECT_STREQ(label.text, "old") << "a refused label leaves the text alone";
}

} // namespace
} // namespace vistrel
