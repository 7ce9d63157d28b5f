/*
 * Checks the calculator engine, which compiles a list of 16-bit keys into a program in reverse
 * Polish order and then runs it. The fixture supplies three measurements with known values, which
 * keys refer to by number through Lookup; Compile and Run wrap the two stages. The first tests pin
 * down folding, token order, powers, angle units and the status for malformed lists. The last one
 * compares the engine with ReferenceEvaluator on 5000 lists from RandomExpressions. Whatever the
 * generator can produce, the evaluator must understand too.
 */
#include "commands/expression_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "commands/calculations.h"
#include "commands/measurements.h"
#include "model/dravel.h"
#include "model/link_cells.h"

namespace vistrel {
namespace {

using Keys = std::vector<int16_t>;
// Codes for functions and measurements run downwards from a base, so the number is recovered by
// subtracting the key from that base. Functions count from 0 and measurements from 1.
constexpr int16_t Fn(int f) { return static_cast<int16_t>(kcFunction - f); }
constexpr int16_t M(int n) { return static_cast<int16_t>(kcMeasure - n); }

class ExpressionEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitDravel(dravel, 1);
        SelectCurrentDravel(&dravel);
        dravel.units.angleUnit = auDegrees;
        double values[] = {2.5, -0.75, 40.0};
        for (double v : values) {
            Measurement* m = NewMeasurementRecord(tiMeasurement, ckMeasurement, -1);
            m->value = v;
            m->valueDefined = 1;
            m->defined = 1;
            // The measurements are kept by the fixture and not added to the drawing, so TearDown
            // has to dispose of them itself. M(1), M(2) and M(3) stand for 2.5, -0.75 and 40.
            measures.push_back(m);
        }
    }
    void TearDown() override
    {
        for (Measurement* m : measures)
            DisposeObject(m, true);
        ClearDravel(dravel);
    }
    // Callback for the compiler: self is the fixture passed by Compile and n counts from 1. A
    // number outside the list gives null, which is what makes M(9) a bad token.
    static GeoObject* Lookup(void* self, int n)
    {
        auto& list = static_cast<ExpressionEngine*>(self)->measures;
        return n >= 1 && n <= static_cast<int>(list.size()) ? list[static_cast<size_t>(n - 1)] : nullptr;
    }
    RpnProgram* Compile(const Keys& keys, RpnCompileStatus* status = nullptr)
    {
        return CompileCalcKeys(keys, Lookup, this, status);
    }
    // Takes only lists that compile. The evaluator's own return value is not checked, because some
    // callers expect an infinite or undefined result and look at r directly.
    double Run(const Keys& keys)
    {
        RpnProgram* p = Compile(keys);
        EXPECT_NE(p, nullptr);
        double r = 0;
        EvaluateRpnProgram(p, CalcReferenceValue, ApplyCalcFunction, r);
        FreeRpnProgram(p);
        return r;
    }
    Dravel dravel;
    std::vector<Measurement*> measures;
};

// The program's action table is the resource's.
TEST_F(ExpressionEngine, action_table_loads_from_its_resource)
{
    ASSERT_TRUE(LoadExpressionActions());
    EXPECT_EQ(ExpressionAction(rtPower, rtPower), 1);
    EXPECT_EQ(ExpressionAction(rtNegate, rtEnd), 2);
    EXPECT_EQ(ExpressionAction(rtClose, rtFunction), 1);
    EXPECT_EQ(ExpressionAction(rtEnd, rtOpen), 0);
    EXPECT_EQ(ExpressionAction(rtConstant, rtEnd), -1);  // no row for operands
}

TEST_F(ExpressionEngine, folds_constant_subexpressions)
{
    // A token count of 1 means the whole expression was folded. Powers group from the left, so
    // 2^3^2 is 8^2 = 64 and not 2^9, and negation binds tighter than a power, so -2^2 is 4. With
    // M(1) = 2.5 the last case gives 2 * 2.5 * 3 = 15 in five tokens.
    struct Case {
        Keys keys;
        int tokens;
        double value;
    } cases[] = {
        {{2, kcAdd, 3, kcMultiply, 4}, 1, 14},
        {{kcOpenBracket, 2, kcAdd, 3, kcCloseBracket, kcMultiply, 4}, 1, 20},
        {{2, kcPower, 3, kcPower, 2}, 1, 64},
        {{kcNegate, 2, kcPower, 2}, 1, 4},
        {{kcNegate, 3, kcAdd, 5}, 1, 2},
        {{kcNegate, 3, kcSubtract, 5}, 1, -8},
        {{Fn(2), kcNegate, 3, kcCloseFunction}, 1, 3},  // abs folds
        {{Fn(0), 30, kcCloseFunction}, 2, 0.5},          // sin stays
        {{2, kcMultiply, M(1), kcMultiply, 3}, 5, 15},   // a reference stops folding
    };
    for (const Case& c : cases) {
        RpnProgram* p = Compile(c.keys);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->count, c.tokens);
        // The tokens lie directly behind the program's header in one block, so the byte size must
        // account for both.
        EXPECT_EQ(p->byteSize, static_cast<int32_t>(sizeof(RpnProgram) + sizeof(RpnToken) * p->count));
        double r = 0;
        EXPECT_TRUE(EvaluateRpnProgram(p, CalcReferenceValue, ApplyCalcFunction, r));
        EXPECT_NEAR(r, c.value, 1e-12);
        FreeRpnProgram(p);
    }
}

TEST_F(ExpressionEngine, two_times_m1_times_3_keeps_its_order)
{
    RpnProgram* p = Compile({2, kcMultiply, M(1), kcMultiply, 3});
    ASSERT_NE(p, nullptr);
    // Regrouping the constants as 6 * M(1) would need only three tokens, but could round
    // differently. The compiler must keep the order of the keys.
    const uint8_t expect[] = {rtConstant, rtReference, rtMultiply, rtConstant, rtMultiply};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(p->tokens()[i].kind, expect[i]);
    FreeRpnProgram(p);
}

TEST_F(ExpressionEngine, real_power_special_cases_are_exact)
{
    double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(RealPower(0, 0), 1);
    EXPECT_EQ(RealPower(-5, 0), 1);
    EXPECT_EQ(RealPower(0, -2), inf);
    EXPECT_EQ(RealPower(-2, 3), -8);
    EXPECT_EQ(RealPower(-1, 1001), -1);
    EXPECT_EQ(RealPower(-1, 1000), 1);
    EXPECT_EQ(RealPower(-1, 5001), -1);   // whole exponent beyond the squaring range
    EXPECT_EQ(RealPower(2, -2), 0.25);
    // The cube root of -8 exists as a real number, but a fractional exponent on a negative base
    // counts as undefined.
    EXPECT_TRUE(std::isnan(RealPower(-8, 1.0 / 3)));
    EXPECT_EQ(RealPower(0, 0.5), 0);
    EXPECT_EQ(RealPower(0, -0.5), inf);
    EXPECT_EQ(Run({1, kcDivide, 0}), inf);
    // The brackets around 1 / 3 are essential: without them the power would take only the 1 and
    // the division by 3 would come afterwards.
    EXPECT_TRUE(std::isnan(Run({kcOpenBracket, kcNegate, 8, kcCloseBracket, kcPower, kcOpenBracket, 1, kcDivide, 3,
                                kcCloseBracket})));
}

TEST_F(ExpressionEngine, constants_and_angle_rules)
{
    EXPECT_EQ(Run({kcPi}), 3.141592653589793);
    EXPECT_EQ(Run({kcE}), 2.718281828459);
    int16_t hi = 0, lo = 0;
    // A real occupies two keys after its marker. Here it is an angle in radians, which evaluates
    // to 30 because the drawing uses degrees; the wide tolerance allows for single precision.
    RealToKeys(0.5235988f, hi, lo);  // 30 degrees in radians
    dravel.units.angleUnit = auDegrees;
    EXPECT_NEAR(Run({kcAngleConstant, hi, lo}), 30, 1e-5);
    EXPECT_NEAR(Run({Fn(0), 30, kcCloseFunction}), 0.5, 1e-15);
    EXPECT_NEAR(Run({Fn(8), 1, kcCloseFunction}), 90, 1e-12);
    dravel.units.angleUnit = auRadians;
    // The drawing is in radians from here on, so the cosine takes pi as it is and the arctangent
    // of 1 comes out as pi / 4.
    EXPECT_NEAR(Run({Fn(1), kcPi, kcCloseFunction}), -1, 1e-15);
    EXPECT_NEAR(Run({Fn(10), 1, kcCloseFunction}), 0.7853981633974483, 1e-15);
    // A constant with a unit keeps the unit its keys name, whatever the drawing's.
    EXPECT_NEAR(Run({kcConstantWithUnit, kcPi, 128 + auDegrees}), 3.141592653589793 * 3.141592653589793 / 180, 1e-6);
    EXPECT_EQ(Run({Fn(5), kcNegate, 2, kcCloseFunction}), -2);
    EXPECT_EQ(Run({Fn(12), kcNegate, 7, kcCloseFunction}), -1);
    EXPECT_TRUE(std::isnan(Run({Fn(3), kcNegate, 1, kcCloseFunction})));
}

TEST_F(ExpressionEngine, malformed_key_lists_are_refused)
{
    // Each list is paired with the status it must give. An operand missing on either side of an
    // operator, two operands side by side and unmatched brackets are told apart, so one general
    // error would not pass.
    struct Case {
        Keys keys;
        RpnCompileStatus status;
    } cases[] = {
        {{}, rcsMissingOperand},
        {{2, kcAdd}, rcsMissingOperand},
        {{kcAdd, 2}, rcsMissingOperand},
        {{2, 3}, rcsMissingOperator},
        {{2, kcOpenBracket, 3, kcCloseBracket}, rcsMissingOperator},
        {{kcOpenBracket, 2}, rcsUnbalanced},
        {{2, kcCloseBracket}, rcsUnbalanced},
        {{Fn(2), 2}, rcsUnbalanced},
        {{kcDigit0}, kcDigit0 == kcDigit0 ? rcsBadToken : rcsOk},  // typed form only
        {{kcReal, 1}, rcsBadToken},                                // its real runs off the end
        {{M(9)}, rcsBadToken},                                     // no such measurement
        {{kcComponent - 1, 5}, rcsBadToken},                       // component without its measurement
        {{-250}, rcsBadToken},
        {{kcConstantWithUnit, 5, 1}, rcsBadToken},
    };
    for (const Case& c : cases) {
        // Starting from rcsOk makes a refusal that never sets its status show up as a failure.
        RpnCompileStatus status = rcsOk;
        EXPECT_EQ(Compile(c.keys, &status), nullptr);
        EXPECT_EQ(status, c.status) << c.keys.size();
    }
    // Deeper than the operator stack.
    Keys deep(45, kcOpenBracket);
    deep.push_back(1);
    deep.insert(deep.end(), 45, kcCloseBracket);
    RpnCompileStatus status = rcsOk;
    EXPECT_EQ(Compile(deep, &status), nullptr);
    EXPECT_EQ(status, rcsTooDeep);
}

// An independent evaluator for the tests: recursive descent over stored keys,
// in long double, each result kept as the 64-bit real the program stores.
class ReferenceEvaluator {
public:
    // Both arguments are kept by reference and must outlive the evaluator. With roundNodes set,
    // results are cut to double after each operation, as in the engine; without it they keep the
    // full long double precision.
    ReferenceEvaluator(const Keys& keys, const std::vector<double>& values, bool roundNodes)
        : keys_(keys), values_(values), round_(roundNodes)
    {
    }
    // Works once per object, because the read position is not set back. The check on i_ catches
    // keys left over after a complete expression.
    long double Evaluate()
    {
        long double v = Sum();
        EXPECT_EQ(i_, keys_.size());
        return v;
    }

private:
    long double Keep(long double v) const { return round_ ? static_cast<long double>(static_cast<double>(v)) : v; }
    // Past the end this returns 1, an ordinary number key, so every loop that looks for an
    // operator stops without a bounds check of its own.
    int16_t Peek() const { return i_ < keys_.size() ? keys_[i_] : 1; }
    long double Sum()
    {
        long double v = Term();
        while (Peek() == kcAdd || Peek() == kcSubtract)
            v = keys_[i_++] == kcAdd ? Keep(v + Term()) : Keep(v - Term());
        return v;
    }
    long double Term()
    {
        long double v = Factor();
        while (Peek() == kcMultiply || Peek() == kcDivide)
            v = keys_[i_++] == kcMultiply ? Keep(v * Factor()) : Keep(v / Factor());
        return v;
    }
    long double Factor()
    {
        long double v = Unary();
        while (Peek() == kcPower) {
            ++i_;
            // The exponent is a Unary and not another Factor, which keeps chains of powers grouped
            // from the left as in the engine. It also lets an exponent carry its own minus sign.
            long double y = Unary();
            v = Keep(Power(v, y));
        }
        return v;
    }
    static long double Power(long double x, long double y)
    {
        if (y == 0)
            return 1;
        bool whole = y == std::trunc(y);
        if (whole && std::fabs(y) < 32767) {
            // The power is taken of the absolute value and the sign added back for odd exponents:
            // (-2)^3 is computed as 8 and returned as -8.
            long double r = std::pow(std::fabs(x), y);
            return std::fmod(std::fabs(y), 2.0L) == 1 && x < 0 ? -r : r;
        }
        if (x > 0)
            return std::pow(x, y);
        if (x == 0)
            return y > 0 ? 0 : INFINITY;
        return NAN;  // a negative base with a fractional or huge exponent
    }
    long double Unary()
    {
        if (Peek() == kcNegate) {
            ++i_;
            // Negation changes only the sign and is exact, so it needs no rounding through Keep.
            return -Unary();
        }
        return Primary();
    }
    long double Primary()
    {
        int16_t k = keys_[i_++];
        if (k >= 0)
            return k;
        if (k == kcPi)
            return 3.141592653589793;
        if (k == kcE)
            return 2.718281828459;
        if (k == kcReal) {
            float f = KeysToReal(keys_[i_], keys_[i_ + 1]);
            // Both halves of the real must be skipped as data, since their values could coincide
            // with an operator's key.
            i_ += 2;
            return f;
        }
        // Measurement codes descend, so M(1) is the upper end of the range and M(9) the lower. The
        // index turns M(1) into 0; only numbers that values_ covers may be used.
        if (k <= M(1) && k >= M(9))
            return values_[static_cast<size_t>(kcMeasure - k - 1)];
        if (k == kcOpenBracket) {
            long double v = Sum();
            EXPECT_EQ(keys_[i_++], kcCloseBracket);
            return v;
        }
        int f = kcFunction - k;
        long double a = Sum();
        EXPECT_EQ(keys_[i_++], kcCloseFunction);
        // The conversion is fixed to degrees, matching the unit the fixture sets. Sine, cosine and
        // tangent round the converted angle as a step of its own before the function is applied.
        const long double deg = 3.141592653589793238462643383279502884L / 180;
        switch (f) {
        case 0: return Keep(std::sin(Keep(a * deg)));
        case 1: return Keep(std::cos(Keep(a * deg)));
        case 2: return std::fabs(a);
        case 3: return a < 0 ? NAN : Keep(std::sqrt(a));
        case 4: return Keep(std::log(a));
        case 7: return Keep(std::tan(Keep(a * deg)));
        case 10: return Keep(std::atan(a) / deg);
        case 11: return Keep(std::log(a) / 2.302585093L);  // the program's base-10 logarithm
        case 12: return a < 0 ? -1 : a > 0 ? 1 : 0;
        default: ADD_FAILURE() << f; return 0;
        }
    }
    const Keys& keys_;
    const std::vector<double>& values_;
    bool round_;
    size_t i_ = 0;
};

class RandomExpressions {
public:
    explicit RandomExpressions(uint32_t seed) : rng_(seed) {}
    // Builds lists by the evaluator's grammar, so each is well formed by construction. Lists
    // longer than kStoredKeysMax are thrown away and drawn again rather than cut, as cutting could
    // leave an open bracket or a missing operand.
    Keys Next()
    {
        for (;;) {
            keys_.clear();
            depth_ = 0;
            Sum();
            if (keys_.size() <= kStoredKeysMax)
                return keys_;
        }
    }

private:
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    void Sum()
    {
        Term();
        for (int n = Pick(3); n > 0; --n) {
            keys_.push_back(Pick(2) ? kcAdd : kcSubtract);
            Term();
        }
    }
    void Term()
    {
        Factor();
        for (int n = Pick(3); n > 0; --n) {
            keys_.push_back(Pick(2) ? kcMultiply : kcDivide);
            Factor();
        }
    }
    void Factor()
    {
        Unary();
        if (Pick(5) == 0) {
            keys_.push_back(kcPower);
            // Two exponents in three are whole numbers from 0 to 3. Free ones would often meet a
            // negative base and give an undefined result that compares nothing.
            if (Pick(3))
                keys_.push_back(static_cast<int16_t>(Pick(4)));  // whole exponents
            else
                Unary();
        }
    }
    void Unary()
    {
        if (Pick(6) == 0)
            keys_.push_back(kcNegate);
        Primary();
    }
    void Primary()
    {
        // Three levels of brackets or functions may be open; beyond that only the first four
        // choices remain, which are plain operands, and so the recursion ends.
        int choice = depth_ > 2 ? Pick(4) : Pick(7);
        ++depth_;
        switch (choice) {
        case 0: keys_.push_back(static_cast<int16_t>(Pick(100))); break;
        case 1: {
            float f = std::uniform_real_distribution<float>(-50, 50)(rng_);
            int16_t hi = 0, lo = 0;
            RealToKeys(f, hi, lo);
            keys_.insert(keys_.end(), {kcReal, hi, lo});
            break;
        }
        case 2: keys_.push_back(Pick(2) ? kcPi : kcE); break;
        case 3: keys_.push_back(M(1 + Pick(3))); break;
        case 4:
        case 5:
            keys_.push_back(kcOpenBracket);
            Sum();
            keys_.push_back(kcCloseBracket);
            break;
        default: {
            // Every number here needs a case in ReferenceEvaluator::Primary, where others are
            // reported as a failure. The Pick below must match the length of this list.
            static const int functions[] = {0, 1, 2, 3, 4, 7, 10, 11, 12};
            keys_.push_back(Fn(functions[Pick(9)]));
            Sum();
            keys_.push_back(kcCloseFunction);
            break;
        }
        }
        --depth_;
    }
    std::mt19937 rng_;
    Keys keys_;
    int depth_ = 0;
};

// NaN and infinity count as the same outcome here, because the order of rounding can decide which
// of the two an undefined expression reaches.
bool BothUndefined(long double a, double b)
{
    return (std::isnan(a) || std::isinf(a)) && (std::isnan(b) || std::isinf(b));
}

TEST_F(ExpressionEngine, random_expressions_agree_with_a_recursive_descent_evaluator)
{
    std::vector<double> values;
    for (Measurement* m : measures)
        values.push_back(m->value);
    RandomExpressions gen(20261222);
    int compared = 0;
    int illConditioned = 0;
    for (int n = 0; n < 5000; ++n) {
        Keys keys = gen.Next();
        RpnProgram* p = Compile(keys);
        ASSERT_NE(p, nullptr);
        double got = 0;
        EvaluateRpnProgram(p, CalcReferenceValue, ApplyCalcFunction, got);
        FreeRpnProgram(p);
        // The same keys are evaluated twice: ref rounds like the engine and is what it is measured
        // against, while exact shows how much that rounding alone changes the answer.
        long double ref = ReferenceEvaluator(keys, values, true).Evaluate();
        long double exact = ReferenceEvaluator(keys, values, false).Evaluate();
        if (BothUndefined(ref, got) || (std::isnan(ref) && std::isnan(got)))
            continue;
        // Cancellation and rounding steps make some expressions sensitive to
        // the last bit of their inputs; those say nothing of the engine.
        long double scale = std::fmax(std::fabs(exact), 1e-300L);
        // An expression is skipped when rounding moves it by more than one part in 1e14. The lower
        // bound on scale avoids dividing by zero when the exact result is 0.
        if (!std::isfinite(exact) || std::fabs(ref - exact) / scale > 1e-14L) {
            ++illConditioned;
            continue;
        }
        ++compared;
        // The tolerance is a hundred times the gap allowed above. A NaN from the engine against a
        // finite ref fails too, since no comparison with NaN holds.
        EXPECT_LE(std::fabs(static_cast<long double>(got) - ref) / std::fmax(std::fabs(ref), 1e-300L), 1e-12L)
            << "expression " << n << " got " << got << " expected " << static_cast<double>(ref) << " keys "
            << ::testing::PrintToString(keys);
    }
    // Without these limits the test could pass by skipping nearly everything. Over 4000 of the
    // 5000 expressions must really be compared.
    EXPECT_GT(compared, 4000);
    EXPECT_LT(illConditioned, 500);
}

} // namespace
} // namespace vistrel
