/*
 * Checks the calculation routines from typed keys to displayed text. Typed keys are packed into
 * stored keys, and stored keys are examined for their units, turned into a calculation object or
 * rendered as markup. The fixture makes a fresh current drawing at 72 dots per inch with undo
 * recording off, and its helpers add measurements whose numbers are set by hand. A calculation
 * that depends on such a measurement takes up a changed value when the test calls the update.
 */
#include "commands/calculations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "commands/measurements.h"
#include "model/dravel.h"
#include "model/link_cells.h"
#include "model/messages.h"
#include "model/shell_hooks.h"
#include "model/undo_records.h"
#include "platform/text_encoding.h"
#include "render/markup/expression_markup.h"

namespace vistrel {
namespace {

// Measurement keys count down from kcMeasure, so M1 names the first parent and M1 - 1 the second.
constexpr int16_t M1 = kcMeasure - 1;
constexpr int16_t Fn(int f) { return static_cast<int16_t>(kcFunction - f); }

class Calculations : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallCommandsServices();
        GetShellHooks().screenResolution = [] { return int16_t{72}; };
        InitDravel(dravel, 1);
        SelectCurrentDravel(&dravel);
        dravel.units = UnitSettings{1, 2, 2, auDegrees, duCentimetres};
        UndoRecording = 0;
    }
    void TearDown() override
    {
        ClearUndoList();
        ClearDravel(dravel);
        GetShellHooks().screenResolution = nullptr;
    }
    Measurement* Length(double value)
    {
        Measurement* m = NewMeasurementRecord(tiMeasurement, ckMeasurement, -1);
        m->measureKind = mkDistance;
        m->value = value;
        m->valueDefined = 1;
        m->defined = 1;
        std::strcpy(m->labelText, "AB = ");
        AddObject(m);
        return m;
    }
    Measurement* Angle()
    {
        Measurement* m = Length(30);
        m->measureKind = mkAngle;
        return m;
    }
    Dravel dravel;
};

TEST_F(Calculations, typed_keys_become_stored_keys)
{
    std::vector<int16_t> stored;
    ASSERT_TRUE(ConvertTypedKeys(std::vector<int16_t>{kcDigit0 - 1, kcDigit0 - 2, kcDecimalPoint, kcDigit0 - 5}, stored));
    // The four typed keys 1, 2, point, 5 shrink to three: a marker and the real 12.5 split over
    // the two keys behind it.
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0], kcReal);
    EXPECT_EQ(KeysToReal(stored[1], stored[2]), 12.5f);
    ASSERT_TRUE(ConvertTypedKeys(std::vector<int16_t>{kcDigit0 - 3, kcDigit0}, stored));
    // A small whole number becomes one key holding the number itself. The output vector is
    // replaced, not appended to, or the three keys of 12.5 would still be there.
    EXPECT_EQ(stored, std::vector<int16_t>{30});
    std::vector<int16_t> big(5, kcDigit0 - 9);  // 99999 is stored as a real
    ASSERT_TRUE(ConvertTypedKeys(big, stored));
    EXPECT_EQ(stored[0], kcReal);
    // The degree unit folds into the constant: 30 degrees are stored as pi / 6, about 0.5236
    // radians, behind a marker of their own.
    ASSERT_TRUE(ConvertTypedKeys(std::vector<int16_t>{kcDigit0 - 3, kcDigit0, kcAngleUnit}, stored));
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0], kcAngleConstant);
    EXPECT_NEAR(KeysToReal(stored[1], stored[2]), 3.14159265f / 6, 1e-6);
    std::vector<int16_t> tooMany(41, kcAdd);
    EXPECT_FALSE(ConvertTypedKeys(tooMany, stored));
}

TEST_F(Calculations, units_of_expressions)
{
    Measurement* cm = Length(5);
    Measurement* degrees = Angle();
    std::vector<GeoObject*> parents = {cm, degrees};
    // Parents are numbered from 1, as in the keys, and a number outside the list answers null.
    auto lookup = [](void* ctx, int n) -> GeoObject* {
        auto& p = *static_cast<std::vector<GeoObject*>*>(ctx);
        return n >= 1 && n <= static_cast<int>(p.size()) ? p[static_cast<size_t>(n - 1)] : nullptr;
    };
    // A plain number may join a quantity, and the sum takes the unit of its left side: M1 + 2 is a
    // length, 2 + M1 has no unit. A root halves the powers, so the root of a squared length is a
    // length, while the root of a single length is inconsistent. M1 ^ 2 over the angle gives
    // length 2 and angle -1.
    struct Case {
        std::vector<int16_t> keys;
        bool consistent;
        int16_t length, angle;
    } cases[] = {
        {{M1, kcAdd, 2}, true, 1, 0},
        {{2, kcAdd, M1}, true, 0, 0},
        {{M1, kcAdd, M1 - 1}, false, 0, 0},
        {{Fn(0), M1 - 1, kcCloseFunction}, true, 0, 0},
        {{Fn(0), 2, kcCloseFunction}, false, 0, 0},
        {{Fn(3), M1, kcMultiply, M1, kcCloseFunction}, true, 1, 0},
        {{Fn(3), M1, kcCloseFunction}, false, 0, 0},
        {{M1, kcPower, 2, kcDivide, M1 - 1}, true, 2, -1},
        {{kcCloseBracket}, false, 0, 0},
    };
    for (const Case& c : cases) {
        bool consistent = false;
        UnitDimension d;
        ComputeKeyListDimension(c.keys, consistent, d, lookup, &parents);
        EXPECT_EQ(consistent, c.consistent) << ::testing::PrintToString(c.keys);
        EXPECT_EQ(d.lengthPower, c.length) << ::testing::PrintToString(c.keys);
        EXPECT_EQ(d.anglePower, c.angle) << ::testing::PrintToString(c.keys);
        // The flag is set even for results without a unit and for inconsistent lists, so it cannot
        // tell those apart.
        EXPECT_EQ(d.hasUnit, 1);
    }
}

TEST_F(Calculations, a_calculation_without_measurements_is_fixed)
{
    GeoObject* c = nullptr;
    std::vector<int16_t> keys = {2, kcAdd, 3};
    ASSERT_TRUE(CreateCalculation(nullptr, keys, c, "", nullptr, 0));
    EXPECT_EQ(c->construction, 0);
    EXPECT_EQ(AsMeasurement(c)->value, 5);
    EXPECT_STREQ(AsMeasurement(c)->valueText, "5.00");
    EXPECT_EQ(std::string(AsMeasurement(c)->nameText), "2" + ResString(2540) + "3" + ResString(2494));
}

TEST_F(Calculations, a_calculation_follows_its_measurement)
{
    Measurement* cm = Length(36);  // pixels: half an inch, 1.27 cm
    PointerArray* parents = NewPointerArray(1);
    *PointerArrayAt(0, parents) = cm;
    GeoObject* c = nullptr;
    std::vector<int16_t> keys = {M1, kcMultiply, 2};
    ASSERT_TRUE(CreateCalculation(parents, keys, c, "", nullptr, 0));
    // The array stays the caller's: it is freed right after the creation, and the calculation
    // still follows cm.
    FreePointerArray(parents);
    EXPECT_EQ(c->construction, ckMeasurement);
    EXPECT_EQ(AsCalculation(c)->unit.lengthPower, 1);
    // The value is kept in pixels, so 36 * 2 gives 72 and not 2.54.
    EXPECT_EQ(AsMeasurement(c)->value, 72);
    cm->value = 10;
    UpdateMeasurementValue(c, 0, 1);
    EXPECT_EQ(AsMeasurement(c)->value, 20);
    cm->valueDefined = 0;
    // An undefined parent makes the result undefined too, and the text then says so instead of
    // showing the last number.
    UpdateMeasurementValue(c, 0, 1);
    EXPECT_FALSE(AsMeasurement(c)->valueDefined);
    EXPECT_EQ(GbkToUtf8(AsMeasurement(c)->valueText), "未定义");
}

TEST_F(Calculations, expression_markup_places_the_box_and_reports_the_open_function)
{
    // {!:X} marks the entry box at the end. In 1+2*3/4 the fraction takes the whole product 2*3 as
    // its numerator and leaves 1+ outside. An unclosed function still gets complete markup and is
    // reported through open.
    struct Case {
        std::vector<int16_t> keys;
        std::string markup;
        int16_t open;
    } cases[] = {
        {{3, kcAdd}, "3" + ResString(2540) + "{!:X}", 0},
        {{Fn(0), 3}, "sin{(:3{!:X}}", Fn(0)},
        {{1, kcAdd, 2, kcMultiply, 3, kcDivide, 4}, "1" + ResString(2540) + "{D:2{!:*}3}{4}{!:X}", 0},
        {{2, kcPower, 3}, "2{u:3}{!:X}", 0},
        {{Fn(3), 2, kcCloseFunction}, "{V:2}{!:X}", 0},
        {{kcPi}, "{!:P}{!:X}", 0},
    };
    for (const Case& c : cases) {
        std::string out;
        // 99 is no expected answer, so a call that leaves the argument untouched fails, also where
        // 0 is expected.
        int16_t open = 99;
        RenderExpressionMarkup(true, c.keys, 500, out, nullptr, nullptr, open);
        EXPECT_EQ(out, c.markup) << ::testing::PrintToString(c.keys);
        EXPECT_EQ(open, c.open) << ::testing::PrintToString(c.keys);
    }
    std::string prompt;
    FormatBracketExitPrompt(Fn(0), prompt);
    EXPECT_NE(GbkToUtf8(prompt).find("正弦"), std::string::npos);
    // Damaged lists end cleanly within the limit.
    std::vector<int16_t> deep(300, kcOpenBracket);
    std::string out;
    int16_t open = 0;
    RenderExpressionMarkup(false, deep, 250, out, nullptr, nullptr, open);
    EXPECT_LE(out.size(), 250u);
}

TEST_F(Calculations, text_routines)
{
    std::string t = "AB = ";
    TrimNumberText(t);
    EXPECT_EQ(t, "AB");
    t = "=";
    TrimNumberText(t);
    EXPECT_EQ(t, "=");
    t = "m + n";
    BracketCompoundText(250, t, 0);
    EXPECT_EQ(t, "(m + n)");
    t = "AB";
    BracketCompoundText(250, t, 0);
    EXPECT_EQ(t, "AB");
    t = "((x))";
    RemoveRedundantBrackets(t, false);
    EXPECT_EQ(t, "(x)");
    t = "{(:{(:x}}";
    RemoveRedundantBrackets(t, true);
    EXPECT_EQ(t, "{(:x}");
}

} // namespace
} // namespace vistrel
