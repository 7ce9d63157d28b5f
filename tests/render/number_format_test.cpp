/*
 * Checks how numbers, constants, units and type names become text, from a plain real up to a
 * compound unit in markup or in words. The separators and the word order are globals filled by
 * LoadLocaleTextSettings, which consults the installed locale provider, while units come from
 * callbacks in GetUnitSources. A test therefore installs its source first, loads the settings
 * where the locale is concerned, and formats last. Expected texts are GBK bytes written as hex
 * escapes, and the degree sign is the single byte 0xB0.
 */
#include "render/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "model/numeric_helpers.h"
#include "platform/locale.h"
#include "platform/text_encoding.h"

namespace vistrel {
namespace {

// Every test starts from the shipped strings and a locale that sets nothing.
class NumberFormatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The provider must be in place before the load, which reads it. The order is the same
        // wherever the locale changes.
        InstallLocaleProvider([] { return LocaleSettings{}; });
        LoadLocaleTextSettings();
        GetUnitSources() = {};
    }
    void TearDown() override
    {
        InstallLocaleProvider([] { return LocaleSettings{}; });
        LoadLocaleTextSettings();
        // Removed after the load, not before: the globals are first brought back to their defaults
        // through a provider that sets nothing.
        InstallLocaleProvider({});
        GetUnitSources() = {};
    }
    static void UseDecimalSeparator(const char* separator)
    {
        // The lambda keeps the pointer, not the text, so the argument must outlive the provider; a
        // string literal does.
        InstallLocaleProvider([separator] { return LocaleSettings{separator, ".", true}; });
        LoadLocaleTextSettings();
    }
    static void UseDocumentUnits(UnitSettings units)
    {
        // The callback holds its own copy of the units. A later change to the caller's variable
        // has no effect until this is called again.
        GetUnitSources().documentUnits = [units] { return units; };
    }
};

// n is the number of decimals. The value is a long double so that a literal with the suffix L is
// not first rounded to a double.
struct RealCase {
    int16_t n;
    long double x;
    const char* text;
};

TEST_F(NumberFormatTest, formats_reals_with_halfway_cases_away_from_zero)
{
    // The value is first taken to 18 significant digits, then rounded at the wanted decimal with
    // halves going away from zero. So -2.5 gives "-3", where rounding to even would give "-2", and
    // 9.995 carries through to "10.00". A negative count of decimals works like zero.
    const RealCase cases[] = {
        {2, 0.125L, "0.13"},
        {2, -0.125L, "-0.13"},
        {0, 2.5L, "3"},
        {0, -2.5L, "-3"},
        {0, 0.49L, "0"},
        {1, 0.05L, "0.1"},   // 0.05 is a little more than 0.05 in binary
        {2, 1.005L, "1.01"},   // 18 digits first: 1.00500000000000000
        {2, 2.675, "2.67"},    // the double is 2.67499999999999982 at 18 digits
        {3, 1.0L, "1.000"},
        {3, 1234567.0L, "1234567.000"},   // no thousands separators
        {2, 9.995L, "10.00"},
        {2, 99.999L, "100.00"},
        {0, 0.0L, "0"},
        {5, 3.14159265358979L, "3.14159"},
        {2, 1e-20L, "0.00"},
        {3, 0.0005L, "0.001"},
        {2, 123456789012345678.0L, "123456789012345678.00"},
        {1, 1e21L, "1000000000000000000000.0"},
        {-3, 2.4L, "2"},
    };
    for (const RealCase& c : cases)
        EXPECT_EQ(FormatReal(c.n, c.x), c.text) << "n=" << c.n << " x=" << static_cast<double>(c.x);
}

TEST_F(NumberFormatTest, negative_values_keep_their_minus_except_just_below_zero)
{
    // The minus is dropped when the value lies above -0.0001 and fewer than 4 decimals are asked
    // for. -0.0001 itself is not above the limit and keeps it, though its digits are all zero.
    const RealCase cases[] = {
        {2, -0.00005L, "0.00"},     // above -0.0001 with fewer than 4 decimals
        {3, -0.00009L, "0.000"},
        {4, -0.00001L, "-0.0000"},  // 4 decimals: the minus stays
        {2, -0.004L, "-0.00"},      // only values above -0.0001 are caught
        {2, -0.0001L, "-0.00"},
        {1, -7.25L, "-7.3"},
        {2, -0.0L, "0.00"},         // negative zero is not negative
        {4, -0.0L, "0.0000"},
    };
    for (const RealCase& c : cases)
        EXPECT_EQ(FormatReal(c.n, c.x), c.text) << "n=" << c.n << " x=" << static_cast<double>(c.x);
}

TEST_F(NumberFormatTest, huge_values_use_exponent_form_within_25_characters)
{
    // The exponent form is exactly 25 characters: a minus or blank, one digit, the separator, 16
    // digits, E, a sign and four exponent digits. 1e30 with 3 decimals would need 31 + 1 + 3 = 35
    // in fixed form. The 1e4000 case needs a long double with a wider range than a double.
    const RealCase cases[] = {
        {2, 1e36L, " 1.0000000000000000E+0036"},
        {0, -2.5e40L, "-2.5000000000000000E+0040"},
        {2, 1.234567890123456789e300L, " 1.2345678901234568E+0300"},
        {2, 1e4000L, " 1.0000000000000000E+4000"},
        // Too long for 25 characters in fixed form: exponent form, never cut.
        {3, 1e30L, " 1.0000000000000000E+0030"},
    };
    for (const RealCase& c : cases) {
        std::string s = FormatReal(c.n, c.x);
        EXPECT_EQ(s, c.text);
        EXPECT_LE(s.size(), 25u);
    }
    // The longest fixed text that still fits.
    EXPECT_EQ(FormatReal(3, 123456789012345678901.0L), "123456789012345679000.000");
}

TEST_F(NumberFormatTest, infinities_and_nan_have_words)
{
    const long double inf = std::numeric_limits<long double>::infinity();
    // The word replaces the number whatever the count of decimals, and just the infinity carries a
    // sign.
    EXPECT_EQ(FormatReal(2, inf), "INF");
    EXPECT_EQ(FormatReal(2, -inf), "-INF");
    EXPECT_EQ(FormatReal(2, std::numeric_limits<long double>::quiet_NaN()), "NAN");
}

TEST_F(NumberFormatTest, decimal_separator_comes_from_the_locale)
{
    UseDecimalSeparator(",");
    EXPECT_EQ(DecimalSeparator, ',');
    EXPECT_EQ(ThousandSeparator, '.');
    EXPECT_EQ(FormatReal(2, 0.125L), "0,13");
    EXPECT_EQ(FormatReal(2, -1234.5L), "-1234,50");
    EXPECT_EQ(FormatReal(0, 12.0L), "12");
    // The exponent form uses the locale's separator too.
    EXPECT_EQ(FormatReal(2, 1e40L), " 1,0000000000000000E+0040");

    UnitSettings units;
    std::string text;
    // The two arguments are the high and low halves of a float: 0x4020 and 0 make 0x40200000,
    // which is 1.25 times 2, or 2.5.
    FormatValueWithUnit(0, int16_t(0x4020), 0, units, text);   // 2.5
    EXPECT_EQ(text, "2,5");
    FormatValueWithUnit(0, int16_t(0x4000), 0, units, text);   // 2.0
    // When all decimals are zero the separator goes with them; "2," would be wrong.
    EXPECT_EQ(text, "2");
}

TEST_F(NumberFormatTest, unset_locale_gives_point_and_comma)
{
    // Nothing is installed here beyond the provider from SetUp, which leaves both separators
    // unset.
    EXPECT_EQ(DecimalSeparator, '.');
    EXPECT_EQ(ThousandSeparator, ',');
    // A separator that is a two-byte character cannot stand in one byte.
    InstallLocaleProvider([] { return LocaleSettings{"\xA3\xAC", "\xA1\xA4", true}; });
    LoadLocaleTextSettings();
    EXPECT_EQ(DecimalSeparator, '.');
    EXPECT_EQ(ThousandSeparator, ',');
}

TEST_F(NumberFormatTest, word_order_switches_follow_the_shipped_strings)
{
    // Other tests lean on these defaults: number first with a blank gives "2.3 cm", and type name
    // first gives the type, a blank and the name.
    EXPECT_EQ(PowerWordAfter, 0);
    EXPECT_EQ(TypeNameFirst, 1);
    EXPECT_EQ(TypeNameSeparator, " ");
    EXPECT_EQ(NumberBeforeUnit, 1);
    EXPECT_EQ(NumberUnitSeparator, " ");
    EXPECT_EQ(HiddenWordFirst, 1);
}

// Returns the upper 16 bits of the float. The bits are copied with memcpy because reading a float
// through an integer pointer is undefined.
uint16_t HighWord(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return uint16_t(bits >> 16);
}
uint16_t LowWord(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return uint16_t(bits & 0xFFFF);
}

// Kind 0 is a bare number, -25 an angle given in radians and -26 a distance given in pixels.
struct ConstantCase {
    int16_t kind;
    float value;
    uint8_t angleUnit;
    uint8_t distanceUnit;
    const char* text;
};

TEST_F(NumberFormatTest, constants_show_short_units_without_trailing_zeros)
{
    const float pi = 3.14159265f;
    // The angle pi/6 times 180/pi is 30, and its one decimal is dropped as a trailing zero.
    // Distances count 96 pixels to the inch, so 96 gives 1 inch or 2.54 cm.
    const ConstantCase cases[] = {
        {0, 2.5f, auDegrees, duCentimetres, "2.5"},
        {0, 2.0f, auDegrees, duCentimetres, "2"},
        {0, 0.0f, auDegrees, duCentimetres, "0"},
        {0, -0.5f, auDegrees, duCentimetres, "-0.5"},
        {0, 100.0f, auDegrees, duCentimetres, "100"},   // zeros before the point stay
        {-25, pi / 6, auDegrees, duCentimetres, "30\xB0"},
        {-25, -pi / 6, auDirectedDegrees, duCentimetres, "-30\xB0"},
        {-25, -pi / 6, auDegrees, duCentimetres, "-30\xB0"},   // constants are signed
        {-25, 1.5f, auRadians, duCentimetres, "1.5 \xBB\xA1\xB6\xC8 "},
        {-26, 96.0f, auDegrees, duCentimetres, "2.54cm"},
        {-26, 96.0f, auDegrees, duInches, "1\""},
        {-26, 10.0f, auDegrees, duPixels, "10\xCF\xF1\xCB\xD8"},
        {0, 1e38f, auDegrees, duCentimetres, " 9.9999996802856925E+0037"},   // the exponent keeps its zeros
        {0, 2e36f, auDegrees, duCentimetres, " 1.9999999233806325E+0036"},
        {-26, std::numeric_limits<float>::infinity(), auDegrees, duPixels, "INF\xCF\xF1\xCB\xD8"},
    };
    for (const ConstantCase& c : cases) {
        UnitSettings units;
        units.angleUnit = c.angleUnit;
        units.distanceUnit = c.distanceUnit;
        units.anglePrecision = 1;
        units.distancePrecision = 2;
        std::string text;
        // The casts keep the bits but may turn the sign: -0.5f is 0xBF000000, whose high half
        // arrives as -16640. Both halves have to be joined as raw bits, not as numbers.
        FormatValueWithUnit(c.kind, int16_t(HighWord(c.value)), int16_t(LowWord(c.value)), units, text);
        EXPECT_EQ(text, c.text) << "kind " << c.kind << " value " << c.value;
    }
}

TEST_F(NumberFormatTest, measures_put_number_and_unit_word_in_locale_order)
{
    // Document and preferences differ in unit and precision on purpose, so the text itself tells
    // which of the two was used.
    UnitSettings document;
    document.distancePrecision = 1;
    document.distanceUnit = duCentimetres;
    document.anglePrecision = 0;
    document.angleUnit = auDirectedDegrees;
    UseDocumentUnits(document);
    UnitSettings preferences;
    preferences.distancePrecision = 3;
    preferences.distanceUnit = duInches;
    GetUnitSources().preferenceUnits = [preferences] { return preferences; };

    std::string text;
    // The first flag chooses distance or angle, the second document or preferences. 2.25 at one
    // decimal rounds up to 2.3.
    FormatMeasure(2.25L, text, true, true);
    EXPECT_EQ(text, "2.3 cm");
    FormatMeasure(-45.5L, text, false, true);
    EXPECT_EQ(text, "-46 \xB6\xC8 ");   // directed degrees use the degree word
    FormatMeasure(2.25L, text, true, false);
    // The value is not converted, just labelled with the other unit, and its trailing zero stays,
    // unlike in a constant.
    EXPECT_EQ(text, "2.250 \xD3\xA2\xB4\xE7 ");

    NumberBeforeUnit = 0;
    FormatMeasure(2.25L, text, true, true);
    EXPECT_EQ(text, "cm 2.3");
}

struct UnitsCase {
    int16_t lengthPower;
    int16_t anglePower;
    const char* markup;
    const char* plain;
};

TEST_F(NumberFormatTest, unit_texts_of_dimensions_in_markup_and_words)
{
    UnitSettings units;
    units.distanceUnit = duCentimetres;
    units.angleUnit = auDegrees;
    UseDocumentUnits(units);
    // "度 " is the degree word, "度" its second form; 平方 square, 每 per.
    const UnitsCase cases[] = {
        {1, 0, "cm", "cm"},
        {2, 0, "cm{u:2}", "\xC6\xBD\xB7\xBD cm"},
        {3, 0, "cm{u:3}", "\xC1\xA2\xB7\xBD cm"},
        {4, 0, "cm{u:4}", "cm^4"},
        {0, 1, "\xB6\xC8 ", "\xB6\xC8 "},
        {-1, 1, "{D:\xB6\xC8 }{cm}", "\xB6\xC8 /cm"},
        {0, -1, "\xB6\xC8 {u:-1}", "\xC3\xBF \xB6\xC8"},
        {-1, -1, "cm{u:-1} \xB6\xC8 {u:-1}", "\xC3\xBF cm-\xB6\xC8"},
        {-2, 0, "cm{u:-2}", "\xC3\xBF \xC6\xBD\xB7\xBD cm"},
        {1, 1, "cm-\xB6\xC8 ", "cm-\xB6\xC8 "},
        {1, -1, "{D:cm}{\xB6\xC8}", "cm/\xB6\xC8"},
        {0, 0, "", ""},
    };
    // Opposite signs make a fraction, with the positive power on top. Two negative powers stay
    // side by side in markup but share one 每 in words. Square and cube have words of their own,
    // while the fourth power falls back to "cm^4".
    for (const UnitsCase& c : cases) {
        // The last member says that a unit is present; with 0 the text would be empty whatever the
        // powers.
        UnitDimension dim{c.lengthPower, c.anglePower, 1};
        std::string text;
        // Starts as true so that the call must write false itself.
        bool shortAngle = true;
        FormatMeasureUnits(dim, text, 256, true, shortAngle, false);
        EXPECT_EQ(text, c.markup) << c.lengthPower << "," << c.anglePower;
        EXPECT_FALSE(shortAngle);
        FormatMeasureUnits(dim, text, 256, false, shortAngle, false);
        EXPECT_EQ(text, c.plain) << c.lengthPower << "," << c.anglePower;
    }
}

TEST_F(NumberFormatTest, short_angle_unit_only_for_degrees)
{
    UnitSettings units;
    units.angleUnit = auDegrees;
    UseDocumentUnits(units);
    // Old contents must be replaced by an empty text when there is no unit, not left standing.
    std::string text = "old";
    bool shortAngle = false;
    FormatMeasureUnits(UnitDimension{0, 1, 0}, text, 256, false, shortAngle, true);
    EXPECT_EQ(text, "");
    EXPECT_FALSE(shortAngle);

    // The last argument allows the short sign. The table test before passes false and gets the
    // degree word for the same dimension.
    FormatMeasureUnits(UnitDimension{0, 1, 1}, text, 256, false, shortAngle, true);
    EXPECT_EQ(text, "\xB0");
    EXPECT_TRUE(shortAngle);

    units.angleUnit = auRadians;
    UseDocumentUnits(units);
    // Radians have no short sign, so the word is used, and shortAngle must fall back from the true
    // left by the call before.
    FormatMeasureUnits(UnitDimension{0, 1, 1}, text, 256, false, shortAngle, true);
    EXPECT_EQ(text, "\xBB\xA1\xB6\xC8 ");
    EXPECT_FALSE(shortAngle);
}

TEST_F(NumberFormatTest, the_degree_sign_shows_as_one_character_and_swallows_nothing)
{
    UnitSettings units;
    units.angleUnit = auDegrees;
    units.anglePrecision = 1;
    const float angle = 3.14159265f / 6;
    std::string text;
    // 0xB0 can also lead a two-byte GBK character, so this result is a hard case for any code that
    // steps through characters.
    FormatValueWithUnit(-25, int16_t(HighWord(angle)), int16_t(LowWord(angle)), units, text);
    EXPECT_EQ(GbkToUtf8(text), "30\xC2\xB0");
    // Text written after the sign keeps its first character, also one that
    // could be a trail byte.
    for (const char* after : {"AB", " cm", "{", "\x80"}) {
        const std::string s = text + after;
        // Index 2 is the sign, after "3" and "0". A length of 2 would make it swallow the "A" or
        // the "{" that follows.
        EXPECT_EQ(GbkCharLength(s, 2), 1u) << after;
        // Four bytes: the two digits and the two bytes of the degree sign in UTF-8.
        EXPECT_EQ(GbkToUtf8(s).substr(0, 4), "30\xC2\xB0") << after;
    }
    // The literal is split because a hex escape takes in all hex digits that follow, and "\xB0AB"
    // would be read as one number.
    EXPECT_EQ(GbkToUtf8(text + "AB"), "30\xC2\xB0" "AB");
    // A lone byte that is no GBK lead byte stands for itself.
    EXPECT_EQ(GbkCharLength("\x80" "A", 0), 1u);
}

TEST_F(NumberFormatTest, unit_power_words)
{
    std::string text;
    // The last flag selects markup: the same power gives "cm^4" as plain text and "cm{u:4}" as
    // markup.
    FormatUnitPower(1056, 2, 4, false, false, text);
    EXPECT_EQ(text, "cm^4");
    FormatUnitPower(1056, 2, 4, false, true, text);
    EXPECT_EQ(text, "cm{u:4}");
    // A power of zero leaves out the unit altogether instead of writing it with an exponent of 0.
    FormatUnitPower(1056, 2, 0, false, true, text);
    EXPECT_EQ(text, "");
    FormatUnitPower(1072, 2, 1, true, false, text);   // directed degrees: the degree word
    EXPECT_EQ(text, "\xB6\xC8");
    // Moves the power word behind the unit. The blank belongs to the word, so it now ends the text
    // instead of parting the two.
    PowerWordAfter = 1;
    FormatUnitPower(1056, 2, 2, false, false, text);
    EXPECT_EQ(text, "cm\xC6\xBD\xB7\xBD ");
}

TEST_F(NumberFormatTest, kind_and_name_in_locale_order)
{
    // Type 3 is the point, "点".
    std::string text;
    // 64 leaves ample room, so this shows the order alone: type name, separator, name.
    FormatKindAndName("A", 3, text, 64);
    EXPECT_EQ(text, "\xB5\xE3 A");
    TypeNameFirst = 0;
    FormatKindAndName("A", 3, text, 64);
    EXPECT_EQ(text, "A \xB5\xE3");
    // Cut to the size, never inside a two-byte character.
    TypeNameFirst = 1;
    // The size counts a closing zero, so 2 leaves one byte. The parts are cut one after another:
    // the two-byte type name does not fit and is dropped whole, then the one-byte separator still
    // does.
    FormatKindAndName("AB", 3, text, 2);
    EXPECT_EQ(text, " ");
    // Three usable bytes hold the type name and the separator, and nothing is left for "AB".
    FormatKindAndName("AB", 3, text, 4);
    EXPECT_EQ(text, "\xB5\xE3 ");
}

} // namespace
} // namespace vistrel
