// The calculator's expression: which keys it takes and which it refuses, the
// limits of its key list, its texts and the calculation OK makes.
#include "commands/calculator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "commands/measurements.h"
#include "model/dravel.h"
#include "model/link_cells.h"
#include "model/messages.h"
#include "model/shell_hooks.h"
#include "model/undo_records.h"

namespace vistrel {
namespace {

// Key codes run downward from a base, so the digit 3 is kcDigit0 - 3 and the second listed value
// is kcMeasure - 2.
constexpr int16_t Digit(int d) { return static_cast<int16_t>(kcDigit0 - d); }
constexpr int16_t Measure(int n) { return static_cast<int16_t>(kcMeasure - n); }
constexpr int16_t Fn(int f) { return static_cast<int16_t>(kcFunction - f); }

class Calculator : public ::testing::Test {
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
    // Makes a defined measurement in the drawing by hand. The label keeps its ending separator,
    // which the calculator's texts have to strip, and it must fit into labelText.
    Measurement* Value(const char* label, double value, uint8_t kind = mkDistance)
    {
        Measurement* m = NewMeasurementRecord(tiMeasurement, ckMeasurement, -1);
        m->measureKind = kind;
        m->value = value;
        m->valueDefined = 1;
        m->defined = 1;
        std::strcpy(m->labelText, label);
        AddObject(m);
        return m;
    }
    // Enters the keys and answers what the last one did.
    static CalcEntry Keys(CalculatorExpression& e, std::initializer_list<int16_t> keys)
    {
        CalcEntry last = CalcEntry::Ignored;
        for (int16_t k : keys)
            last = e.Enter(k);
        return last;
    }
    static std::vector<int16_t> Typed(const CalculatorExpression& e) { return {e.Keys().begin(), e.Keys().end()}; }

    Dravel dravel;
};

TEST_F(Calculator, a_number_takes_one_point_and_a_point_first_gets_its_zero)
{
    CalculatorExpression e;
    Keys(e, {Digit(3), kcDecimalPoint});
    EXPECT_EQ(Typed(e), (std::vector<int16_t>{Digit(3), kcDecimalPoint}));
    EXPECT_FALSE(e.KeyStates().point);
    EXPECT_EQ(e.Enter(kcDecimalPoint), CalcEntry::Ignored);

    CalculatorExpression f;
    f.Enter(kcDecimalPoint);
    EXPECT_EQ(Typed(f), (std::vector<int16_t>{Digit(0), kcDecimalPoint}));
    // After the plus a new number begins, so its point is allowed again and gets a zero of its
    // own: 0.5+0.
    Keys(f, {Digit(5), kcAdd, kcDecimalPoint});
    EXPECT_EQ(Typed(f), (std::vector<int16_t>{Digit(0), kcDecimalPoint, Digit(5), kcAdd, Digit(0), kcDecimalPoint}));
    EXPECT_FALSE(f.KeyStates().point);
    EXPECT_TRUE(f.KeyStates().digits);
}

TEST_F(Calculator, brackets_need_an_operand_and_close_the_innermost_group)
{
    CalculatorExpression e;
    // An open group with nothing in it cannot be closed, and the refused key leaves the list at
    // its one key.
    e.Enter(kcOpenBracket);
    EXPECT_FALSE(e.KeyStates().close);
    EXPECT_EQ(e.Enter(kcCloseBracket), CalcEntry::Ignored);
    EXPECT_EQ(e.Keys().size(), 1u);

    CalculatorExpression f;
    Keys(f, {Fn(0), Digit(3), Digit(0)});
    EXPECT_FALSE(f.KeyStates().ok);
    // The closing key is the same for brackets and functions; the code that is entered depends on
    // the innermost open group, here the function.
    f.Enter(kcCloseBracket);
    EXPECT_EQ(Typed(f).back(), kcCloseFunction);
    EXPECT_TRUE(f.KeyStates().ok);

    // sin[ ( 2 ) ): the first closing ends the bracket, the second the function.
    CalculatorExpression g;
    Keys(g, {Fn(0), kcOpenBracket, Digit(2), kcCloseBracket, kcCloseBracket});
    EXPECT_EQ(Typed(g), (std::vector<int16_t>{Fn(0), kcOpenBracket, Digit(2), kcCloseBracket, kcCloseFunction}));
    EXPECT_EQ(g.Depth(), 0);
}

TEST_F(Calculator, ok_waits_for_an_operand_and_every_closing)
{
    CalculatorExpression e;
    // Traces 1+(2*pi)^2. Inside the bracket OK stays off even after an operand, since the group is
    // still open; after the closing the expression is complete until the power asks for its
    // exponent.
    struct Step {
        int16_t key;
        bool ok;
    } steps[] = {{Digit(1), true}, {kcAdd, false}, {kcOpenBracket, false}, {Digit(2), false},
                 {kcMultiply, false}, {kcPi, false}, {kcCloseBracket, true}, {kcPower, false}, {Digit(2), true}};
    for (const Step& s : steps) {
        ASSERT_EQ(e.Enter(s.key), CalcEntry::Entered) << s.key;
        EXPECT_EQ(e.KeyStates().ok, s.ok) << s.key;
    }
}

TEST_F(Calculator, a_power_never_follows_a_unit)
{
    CalculatorExpression e;
    // The unit belongs to the number before it, so 2 cm can be added to but not raised.
    Keys(e, {Digit(2), kcDistanceUnit});
    EXPECT_TRUE(e.KeyStates().operators);
    EXPECT_FALSE(e.KeyStates().power);
    EXPECT_EQ(e.Enter(kcPower), CalcEntry::Ignored);
    EXPECT_EQ(e.Enter(kcAdd), CalcEntry::Entered);
}

TEST_F(Calculator, deleting_a_component_takes_its_measurement_and_leaves_the_depth)
{
    Measurement* point = Value("(x, y): ", 0, mkCoordinates);
    point->form = efRectangular;
    CalculatorExpression e;
    e.AddValue(point);
    // A coordinate measurement is no single number: choosing it enters two keys, the component and
    // then the measurement.
    ASSERT_EQ(e.EnterMeasure(1), CalcEntry::Entered);
    EXPECT_EQ(Typed(e), (std::vector<int16_t>{static_cast<int16_t>(kcComponent - 1), Measure(1)}));
    EXPECT_TRUE(e.KeyStates().ok);
    // One press removes both keys, since neither makes an operand without the other here. The
    // depth must not drop below 0, as the component opened no group.
    e.Enter(kcDelete);
    EXPECT_TRUE(e.Keys().empty());
    EXPECT_EQ(e.Depth(), 0);
    // The expression can be completed again afterwards.
    e.Enter(Digit(4));
    EXPECT_TRUE(e.KeyStates().ok);
}

TEST_F(Calculator, delete_gives_back_the_keys_allowed_before)
{
    CalculatorExpression e;
    Keys(e, {Fn(3), Digit(9), kcCloseBracket});
    EXPECT_EQ(e.Depth(), 0);
    // Removing the closing reopens the root, and the 9 before it can take more digits or be closed
    // again.
    e.Enter(kcDelete);
    EXPECT_EQ(e.Depth(), 1);
    EXPECT_TRUE(e.KeyStates().close);
    EXPECT_TRUE(e.KeyStates().digits);
    // The next two presses remove the 9 and then the function, which gives back the group's depth.
    e.Enter(kcDelete);
    e.Enter(kcDelete);
    EXPECT_EQ(e.Depth(), 0);
    EXPECT_FALSE(e.KeyStates().erase);
    EXPECT_EQ(e.Enter(kcDelete), CalcEntry::Ignored);
    // An empty expression waits for an operand, so the set has no flag for operators or a closing.
    EXPECT_EQ(e.Allowed(), caDigit | caPoint | caOperand | caNegate);
}

TEST_F(Calculator, forty_keys_then_only_digits_and_never_past_the_list)
{
    CalculatorExpression e;
    // 1+1+...+1: 39 keys, then a fortieth, the operator.
    for (int i = 0; i < 19; ++i)
        Keys(e, {Digit(1), kcAdd});
    e.Enter(Digit(1));
    ASSERT_EQ(e.Keys().size(), 39u);
    ASSERT_EQ(e.Enter(kcAdd), CalcEntry::Entered);
    ASSERT_EQ(e.Keys().size(), 40u);
    // Forty keys and an operator last: nothing more.
    EXPECT_EQ(e.Enter(Digit(2)), CalcEntry::TooComplex);
    EXPECT_EQ(e.Enter(kcOpenBracket), CalcEntry::TooComplex);
    EXPECT_EQ(e.Keys().size(), 40u);
    // This removes the plus, and the 7 extends the last 1 to 17, so the forty keys now end in a
    // number.
    e.Enter(kcDelete);
    e.Enter(Digit(7));
    ASSERT_EQ(e.Keys().size(), 40u);
    // A digit last: the number may still grow to the 41st key, no further.
    EXPECT_EQ(e.Enter(Digit(8)), CalcEntry::Entered);
    EXPECT_EQ(e.Keys().size(), 41u);
    EXPECT_EQ(e.Enter(Digit(9)), CalcEntry::TooComplex);
    EXPECT_EQ(e.Enter(kcDecimalPoint), CalcEntry::TooComplex);
    EXPECT_EQ(e.Keys().size(), 41u);
}

TEST_F(Calculator, keys_that_need_more_than_forty_stored_keys_make_nothing)
{
    // Each 2 cm takes three stored keys for its two typed ones.
    CalculatorExpression e;
    // Ten rounds type 30 keys but need 10 * (3 + 1) = 40 stored ones. The last digit makes that
    // 41, while just 31 are typed.
    for (int i = 0; i < 10; ++i)
        Keys(e, {Digit(2), kcDistanceUnit, kcAdd});
    e.Enter(Digit(1));
    // OK goes by the typed keys, so it is on although the conversion will fail.
    ASSERT_TRUE(e.KeyStates().ok);
    bool consistent = false;
    UnitDimension d;
    EXPECT_FALSE(e.Units(consistent, d));
    GeoObject* c = nullptr;
    EXPECT_EQ(e.Create(0, c), CalculatorExpression::Outcome::TooComplex);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(dravel.objects, nullptr);
    // Without the last 1 and its plus, 10 * 3 + 9 = 39 stored keys remain, and ten times 2 gives
    // 20.
    e.Enter(kcDelete);
    e.Enter(kcDelete);
    ASSERT_EQ(e.Create(0, c), CalculatorExpression::Outcome::Created);
    ASSERT_TRUE(c);
    EXPECT_NEAR(AsMeasurement(c)->value, 20, 1e-5);
}

TEST_F(Calculator, a_component_needs_room_for_its_measurement)
{
    Measurement* point = Value("P: ", 0, mkCoordinates);
    point->form = efRectangular;
    CalculatorExpression e;
    e.AddValue(point);
    for (int i = 0; i < 19; ++i)
        Keys(e, {Digit(1), kcAdd});
    // 38 keys leave room for exactly the two that a component needs.
    ASSERT_EQ(e.Keys().size(), 38u);
    EXPECT_EQ(e.EnterMeasure(1), CalcEntry::Entered);
    EXPECT_EQ(e.Keys().size(), 40u);
    CalculatorExpression f;
    f.AddValue(point);
    for (int i = 0; i < 19; ++i)
        Keys(f, {Digit(1), kcAdd});
    // Deleting a plus leaves 37 keys, and the two that follow bring the list to 39. One place is
    // not enough for the pair, so neither key is entered.
    f.Enter(kcDelete);
    Keys(f, {Digit(1), kcMultiply});
    ASSERT_EQ(f.Keys().size(), 39u);
    EXPECT_EQ(f.EnterMeasure(1), CalcEntry::TooComplex);
    EXPECT_EQ(f.Keys().size(), 39u);
}

TEST_F(Calculator, only_a_measurement_follows_a_component_and_only_a_listed_one)
{
    Measurement* a = Value("AB = ", 2);
    CalculatorExpression e;
    e.AddValue(a);
    // One value is listed, so number 2 names nothing.
    EXPECT_EQ(e.Enter(Measure(2)), CalcEntry::Ignored);
    e.Enter(static_cast<int16_t>(kcComponent - 1));
    // A component waits for its measurement, and a digit in between is refused without losing the
    // component.
    EXPECT_EQ(e.Enter(Digit(1)), CalcEntry::Ignored);
    EXPECT_EQ(e.Enter(Measure(1)), CalcEntry::Entered);
}

TEST_F(Calculator, parents_follow_the_order_of_first_use)
{
    Measurement* a = Value("AB = ", 2);
    Measurement* b = Value("CD = ", 3);
    Measurement* c = Value("EF = ", 5);
    CalculatorExpression e;
    for (Measurement* m : {a, b, c})
        e.AddValue(m);
    // Reads EF*AB+EF. The third value is used first and becomes parent 1, AB becomes parent 2, and
    // the unused CD gets no place. The stored keys are renumbered to match, and the second EF
    // shares parent 1.
    Keys(e, {Measure(3), kcMultiply, Measure(1), kcAdd, Measure(3)});
    GeoObject* calc = nullptr;
    ASSERT_EQ(e.Create(0, calc), CalculatorExpression::Outcome::Created);
    ASSERT_TRUE(calc);
    EXPECT_EQ(GetNthParent(calc, 1), c);
    EXPECT_EQ(GetNthParent(calc, 2), a);
    EXPECT_EQ(GetNthParent(calc, 3), nullptr);
    const std::span<const int16_t> stored = CalculationKeyList(calc);
    EXPECT_EQ(std::vector<int16_t>(stored.begin(), stored.end()),
              (std::vector<int16_t>{Measure(1), kcMultiply, Measure(2), kcAdd, Measure(1)}));
    EXPECT_DOUBLE_EQ(AsMeasurement(calc)->value, 5 * 2 + 5);
    // Names enter the label without their own separators, and one separator is added at the end.
    EXPECT_STREQ(AsMeasurement(calc)->labelText, "EF*AB + EF = ");
}

TEST_F(Calculator, the_plain_text_names_keys_and_bracket_compound_names)
{
    Measurement* a = Value("A + B = ", 2);
    CalculatorExpression e;
    e.AddValue(a);
    Keys(e, {Fn(3), Measure(1), kcCloseBracket, kcDivide, Digit(2), kcDecimalPoint, Digit(5)});
    // The doubled bracket of the function and the compound name goes.
    EXPECT_EQ(e.PlainText(500), "sqrt[A + B] /2.5");
    // The text ends at its limit with "...".
    const std::string cut = e.PlainText(8);
    // The dots count towards the limit: five characters of text and three dots make eight.
    EXPECT_EQ(cut, "sqrt[...");
}

TEST_F(Calculator, a_long_label_is_cut_and_ends_with_its_separator)
{
    Measurement* a = Value("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA = ", 2);
    CalculatorExpression e;
    e.AddValue(a);
    // The name four times over is longer than the 250 characters a label may have.
    Keys(e, {Measure(1), kcAdd, Measure(1), kcAdd, Measure(1), kcAdd, Measure(1)});
    const std::string label = e.LabelText();
    EXPECT_LE(label.size(), 250u);
    // The cut leaves room for the separator, so a shortened label still ends like a full one.
    EXPECT_EQ(label.substr(label.size() - 6), "... = ");
}

TEST_F(Calculator, the_units_of_a_complete_expression)
{
    Measurement* length = Value("AB = ", 2);
    Measurement* angle = Value("ABC = ", 30, mkAngle);
    CalculatorExpression e;
    e.AddValue(length);
    e.AddValue(angle);
    bool consistent = false;
    UnitDimension d;
    Keys(e, {Measure(1), kcMultiply, Measure(1)});
    ASSERT_TRUE(e.Units(consistent, d));
    EXPECT_TRUE(consistent);
    EXPECT_EQ(d.lengthPower, 2);
    // The call still succeeds: its result says that the units could be worked out, and consistent
    // says whether they fit together. Here a squared length meets an angle.
    Keys(e, {kcAdd, Measure(2)});
    ASSERT_TRUE(e.Units(consistent, d));
    EXPECT_FALSE(consistent);
}

TEST_F(Calculator, pressing_keys_never_fails_on_a_long_random_sequence)
{
    Measurement* a = Value("AB = ", 2);
    Measurement* p = Value("P: ", 0, mkCoordinates);
    p->form = efPolar;
    CalculatorExpression e;
    e.AddValue(a);
    e.AddValue(p);
    const int16_t keys[] = {Digit(1), kcDecimalPoint, kcAdd,        kcSubtract, kcMultiply, kcDivide,
                            kcPower,  kcNegate,       kcOpenBracket, kcCloseBracket, kcPi,   kcE,
                            Fn(0),    Fn(3),          Fn(12),        kcAngleUnit,  kcDistanceUnit, Measure(1),
                            Measure(2), kcDelete,     static_cast<int16_t>(kcComponent - 3)};
    // A fixed seed repeats the same sequence in each run, so a failure can be reproduced. The
    // unsigned product wraps around, which is well defined.
    uint32_t seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245 + 12345;
        // The high bits choose the key because the low bits of such a generator repeat after short
        // periods.
        e.Enter(keys[(seed >> 16) % std::size(keys)]);
        ASSERT_LE(e.Keys().size(), static_cast<size_t>(kTypedKeysMax));
        ASSERT_GE(e.Depth(), 0);
        if (e.KeyStates().ok) {
            std::vector<int16_t> stored;
            // The conversion may refuse a complete expression that needs too many stored keys;
            // that is no failure here.
            if (ConvertTypedKeys(e.Keys(), stored)) {
                // Measurement numbers in the tokens start at 1 and refer to the two values added
                // above.
                CalcTokenSource source{stored, 0, [](void* ctx, int n) -> GeoObject* {
                                           auto* x = static_cast<CalculatorExpression*>(ctx);
                                           return n >= 1 && n <= 2 ? x->Values()[static_cast<size_t>(n - 1)] : nullptr;
                                       },
                                       &e};
                RpnCompileStatus status = rcsOk;
                RpnProgram* program = CompileRpnProgram(IsFoldableCalcFunction, ApplyCalcFunction,
                                                        static_cast<int>(stored.size()), &source, NextCalcToken,
                                                        &status);
                // Every complete expression compiles.
                ASSERT_TRUE(program) << status;
                FreeRpnProgram(program);
            }
        }
    }
}

} // namespace
} // namespace vistrel
