/*
 * Turns calculator input into calculation objects and their texts. Typed keys are converted to a
 * compact stored list of 16-bit keys, which is the common source for the compiled program, the
 * unit of the result, the plain label and the markup name. Measurements appear in that list as
 * numbers counting the calculation's parents from 1, so parents and keys must be set before
 * anything is compiled, measured or named. CreateCalculation runs these steps in order, and the
 * text functions later rebuild the names from the same list.
 */
#include "commands/calculations.h"

#include <cmath>
#include <cstring>

#include "commands/equation_components.h"
#include "commands/measurements.h"
#include "model/dravel.h"
#include "render/auto_labels.h"
#include "render/markup/expression_markup.h"
#include "render/markup/markup_syntax.h"
#include "render/name_builders.h"
#include "render/object_names.h"
#include "render/number_format.h"
#include "render/text_styles.h"
#include "render/draw_object.h"
#include "model/object_label.h"
#include "model/undo_records.h"
#include "model/link_cells.h"
#include "model/messages.h"
#include "model/services_hooks.h"
#include "platform/text_encoding.h"

namespace vistrel {

namespace {

// Plain constants pass these on as doubles; with a unit attached, ConstantWithUnit narrows the
// converted value to float.
constexpr double kPiValue = 3.141592653589793;
constexpr double kEValue = 2.718281828459;

// Measure keys run downward from kcMeasure: kcMeasure - 1 is the first measurement and kcMeasure -
// 100 the hundredth. kcMeasure itself is not one of them.
bool IsMeasureKey(int16_t k) { return k <= kcMeasure - 1 && k >= kcMeasure - 100; }
int MeasureNumber(int16_t k) { return kcMeasure - k; }
// Function keys also run downward, from kcFunction for function 0, over kCalcFunctionCount keys.
bool IsFunctionKey(int16_t k) { return k <= kcFunction && k > kcFunction - kCalcFunctionCount; }
// This range has no lower end, so the number has to pass ValidComponent before it is used as a
// component.
bool IsComponentKey(int16_t k) { return k <= kcComponent; }
int ComponentNumber(int16_t k) { return kcComponent - k; }
bool ValidComponent(int c) { return c >= 1 && c <= kComponentCount; }

RpnToken Token(uint8_t kind)
{
    RpnToken t;
    t.kind = kind;
    return t;
}

RpnToken Constant(double value)
{
    RpnToken t = Token(rtConstant);
    t.value = value;
    return t;
}

// Stands for a list that cannot be read. NextCalcToken moves its index to the end before returning
// it, so a further call gives rtEnd.
RpnToken Bad() { return Token(kBadCalcToken); }

// The constant of kcConstantWithUnit in radians or pixels of the unit the
// key names, independent of the drawing's current unit.
bool ConstantWithUnit(int16_t constant, int16_t unitCode, RpnToken& t)
{
    double value = 0;
    if (constant == kcPi)
        value = kPiValue;
    else if (constant == kcE)
        value = kEValue;
    else
        return false;
    t = Token(rtReference);
    // Codes from 128 up are angle units counted from 128, lower ones distance units. Pi with the
    // degree code becomes 3.14159 degrees, about 0.0548 radians. Codes outside both ranges are
    // refused, since they would name no unit.
    if (unitCode >= 128) {
        if (unitCode - 128 > auRadians)
            return false;
        t.code = kRefAngleConstant;
        t.real = static_cast<float>(AngleFromUnits(unitCode - 128, value));
    } else {
        if (unitCode < 0 || unitCode > duPixels)
            return false;
        t.code = kRefDistanceConstant;
        t.real = static_cast<float>(DistanceFromUnits(unitCode, value));
    }
    return true;
}

} // namespace

float KeysToReal(int16_t high, int16_t low)
{
    // The casts to uint16_t stop sign extension. The low half of 0.1f is 0xCCCD, which as a key is
    // -13107; widened with its sign it would overwrite the high half with ones.
    uint32_t bits = (static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16) | static_cast<uint16_t>(low);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The exact inverse of KeysToReal: the bits are copied, not converted, so a stored number comes
// back unchanged. 1.0f, bits 0x3F800000, becomes the keys 16256 and 0.
void RealToKeys(float value, int16_t& high, int16_t& low)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    high = static_cast<int16_t>(static_cast<uint16_t>(bits >> 16));
    low = static_cast<int16_t>(static_cast<uint16_t>(bits & 0xFFFF));
}

// Called by the compiler once per token, with the position kept in the CalcTokenSource. Branches
// that take several keys leave the index on the last of them, and the step at the end moves past
// it. An unreadable key jumps to the end of the list and returns Bad.
RpnToken NextCalcToken(void* context)
{
    auto& s = *static_cast<CalcTokenSource*>(context);
    if (s.index >= s.keys.size())
        return Token(rtEnd);
    // True when n more keys follow the current one. For a three-key number at index 0 of a
    // three-key list, more(2) tests 2 < 3 and holds.
    auto more = [&](size_t n) { return s.index + n < s.keys.size(); };
    int16_t k = s.keys[s.index];
    RpnToken t;
    // A key of zero or more is its own value, so small whole numbers take one key.
    if (k >= 0) {
        t = Constant(k);
    } else if (k == kcReal || k == kcAngleConstant || k == kcDistanceConstant) {
        if (!more(2))
            return s.index = s.keys.size(), Bad();
        float real = KeysToReal(s.keys[s.index + 1], s.keys[s.index + 2]);
        if (k == kcReal) {
            t = Constant(real);
        } else {
            t = Token(rtReference);
            t.code = k == kcAngleConstant ? kRefAngleConstant : kRefDistanceConstant;
            t.real = real;
        }
        s.index += 2;
    } else if (k == kcConstantWithUnit) {
        if (!more(2) || !ConstantWithUnit(s.keys[s.index + 1], s.keys[s.index + 2], t))
            return s.index = s.keys.size(), Bad();
        s.index += 2;
    } else if (k == kcPi) {
        t = Constant(kPiValue);
    } else if (k == kcE) {
        t = Constant(kEValue);
    } else if (IsMeasureKey(k) || IsComponentKey(k)) {
        int component = 0;
        if (IsComponentKey(k)) {
            component = ComponentNumber(k);
            if (!ValidComponent(component) || !more(1) || !IsMeasureKey(s.keys[s.index + 1]))
                return s.index = s.keys.size(), Bad();
            // Steps onto the measure key, so the lookup below reads it for a plain measurement and
            // for a component alike. A plain measurement keeps component 0 in the token's code.
            ++s.index;
        }
        GeoObject* m = s.lookup ? s.lookup(s.lookupContext, MeasureNumber(s.keys[s.index])) : nullptr;
        // Without a lookup, or when the parent is missing, the expression cannot be built, so the
        // list counts as unreadable.
        if (!m)
            return s.index = s.keys.size(), Bad();
        t = Token(rtReference);
        t.code = static_cast<int16_t>(component);
        t.object = m;
    } else if (IsFunctionKey(k)) {
        t = Token(rtFunction);
        t.code = k;
    } else {
        switch (k) {
        case kcAdd: t = Token(rtAdd); break;
        case kcSubtract: t = Token(rtSubtract); break;
        case kcMultiply: t = Token(rtMultiply); break;
        case kcDivide: t = Token(rtDivide); break;
        case kcNegate: t = Token(rtNegate); break;
        case kcPower: t = Token(rtPower); break;
        case kcOpenBracket: t = Token(rtOpen); break;
        case kcCloseBracket:
        case kcCloseFunction: t = Token(rtClose); break;
        default: return s.index = s.keys.size(), Bad();  // typed-form keys are never stored
        }
    }
    ++s.index;
    return t;
}

bool KeysNameMeasurements(std::span<const int16_t> keys)
{
    // The jump of two together with the loop's own step passes the three keys of a number. Without
    // it, half of a float could fall in the measure range and give a false yes.
    for (size_t i = 0; i < keys.size(); ++i) {
        const int16_t k = keys[i];
        if (k == kcReal || k == kcAngleConstant || k == kcDistanceConstant || k == kcConstantWithUnit)
            i += 2;   // two words of a number follow, whatever they look like
        else if (IsMeasureKey(k) || IsComponentKey(k))
            return true;
    }
    return false;
}

bool IsFoldableCalcFunction(int16_t code)
{
    // Folding one of these would freeze the result under the unit in force at compile time: sin of
    // a constant 30 would keep its old value after a change from degrees to radians. Expects a
    // function key; any other code gets true.
    switch (code) {
    case kcFunction - 0:   // sin
    case kcFunction - 1:   // cos
    case kcFunction - 7:   // tan
    case kcFunction - 8:   // arcsin
    case kcFunction - 9:   // arccos
    case kcFunction - 10:  // arctan
        return false;      // they read the drawing's angle unit when evaluated
    default:
        return true;
    }
}

RpnProgram* CompileCalcKeys(std::span<const int16_t> keys, CalcMeasureLookup lookup, void* context,
                            RpnCompileStatus* status)
{
    // The source lives on the stack and refers to the caller's keys without copying them, so both
    // need to last just for this call. A list that names measurements needs a lookup;
    // CompileCalculation takes over the returned program.
    CalcTokenSource source{keys, 0, lookup, context};
    return CompileRpnProgram(IsFoldableCalcFunction, ApplyCalcFunction, static_cast<int>(keys.size()), &source,
                             NextCalcToken, status);
}

std::span<const int16_t> CalculationKeyList(const GeoObject* calculation)
{
    if (!IsCalculation(calculation))
        return {};
    const Calculation* c = AsCalculation(calculation);
    int count = c->keyCount;
    if (count <= 0)
        return {};
    // A view into the calculation's own key storage, not a copy; it must not outlive the object.
    return {CalculationKeys(c), static_cast<size_t>(count)};
}

GeoObject* CalculationParentLookup(void* calculation, int n)
{
    // Measurement n is the calculation's nth parent, so changing the order of the parents changes
    // what the stored keys mean.
    return n >= 1 ? GetNthParent(static_cast<GeoObject*>(calculation), n) : nullptr;
}

bool CompileCalculation(GeoObject* obj)
{
    if (!IsCalculation(obj))
        return false;
    RpnProgram* program = CompileCalcKeys(CalculationKeyList(obj), CalculationParentLookup, obj);
    if (!program)
        return false;
    // The old program is released only after the new one exists; a failed compilation leaves the
    // calculation with the program it had.
    FreeRpnProgram(obj->param1.pointer);
    obj->param1.pointer = program;
    return true;
}

// Typed keys -----------------------------------------------------------------------

namespace {
bool IsDigitKey(int16_t k) { return k <= kcDigit0 && k >= kcDigit9; }
// Digit keys run downward from kcDigit0, so kcDigit0 - 7 is the digit 7.
int DigitOf(int16_t k) { return kcDigit0 - k; }
}

// Reads the longest run of digits and decimal points starting at index. On success index stands on
// the last key of the run, because the caller's loop takes the next step itself.
bool ParseNumberKeys(std::span<const int16_t> typed, size_t& index, float& value)
{
    if (index >= typed.size())
        return false;
    float v = 0;
    float scale = 0;
    bool any = false;
    for (; index < typed.size(); ++index) {
        int16_t k = typed[index];
        if (k == kcDecimalPoint) {
            scale = 0.1f;
        } else if (IsDigitKey(k)) {
            // A scale of 0 means the whole part is being read. For 1 2 . 5 the value grows to 1,
            // then 12; the point sets the scale to 0.1, and the 5 adds 0.5 to give 12.5.
            if (scale == 0) {
                v = v * 10 + static_cast<float>(DigitOf(k));
            } else {
                v += static_cast<float>(DigitOf(k)) * scale;
                scale /= 10;
            }
        } else {
            break;
        }
        any = true;
    }
    // Once a key has been taken the index has advanced at least once, so stepping it back below
    // cannot go under zero.
    if (!any)
        return false;
    --index;  // on the last key of the number
    value = v;
    return true;
}

// Shortens typed keys to the stored form: numbers are joined, and numbers with a unit are
// converted at once. Returns false when the result would exceed kStoredKeysMax; stored then holds
// the part that fitted.
bool ConvertTypedKeys(std::span<const int16_t> typed, std::vector<int16_t>& stored)
{
    stored.clear();
    auto room = [&](size_t n) { return stored.size() + n <= kStoredKeysMax; };
    auto addReal = [&](int16_t kind, float value) {
        if (!room(3))
            return false;
        int16_t hi = 0, lo = 0;
        RealToKeys(value, hi, lo);
        stored.insert(stored.end(), {kind, hi, lo});
        return true;
    };
    const Dravel* d = CurrentDravel;
    for (size_t i = 0; i < typed.size(); ++i) {
        int16_t k = typed[i];
        bool unitFollows = i + 1 < typed.size() && (typed[i + 1] == kcAngleUnit || typed[i + 1] == kcDistanceUnit);
        if (IsDigitKey(k) || k == kcDecimalPoint) {
            float v = 0;
            ParseNumberKeys(typed, i, v);
            // Looked up again because ParseNumberKeys has moved i; unitFollows was computed for
            // the first digit of the number.
            bool unit = i + 1 < typed.size() && (typed[i + 1] == kcAngleUnit || typed[i + 1] == kcDistanceUnit);
            if (unit) {
                // The increment also consumes the unit key. The value is converted from the
                // drawing's present unit here, so a later change of unit does not alter the stored
                // quantity.
                bool angle = typed[++i] == kcAngleUnit;
                if (!addReal(angle ? kcAngleConstant : kcDistanceConstant,
                             static_cast<float>(angle ? UnitsToAngle(v) : UnitsToDistance(v))))
                    return false;
            } else if (v == std::trunc(v) && v < 32767) {
                if (!room(1))
                    return false;
                // A whole number below 32767 is stored as its own key: 12 takes one key, while 2.5
                // and 32767 take three as kcReal. The parsed value cannot be negative, as a minus
                // sign is a key of its own.
                stored.push_back(static_cast<int16_t>(v));
            } else if (!addReal(kcReal, v)) {
                return false;
            }
        } else if ((k == kcPi || k == kcE) && unitFollows) {
            if (!room(3))
                return false;
            // The constant's key is kept beside the unit code instead of a converted float, so the
            // texts can still show pi or e. The code is the one ConstantWithUnit reads: 128 plus
            // the angle unit, or the bare distance unit.
            bool angle = typed[++i] == kcAngleUnit;
            int16_t code = angle ? static_cast<int16_t>(128 + (d ? d->units.angleUnit : 0))
                                 : static_cast<int16_t>(d ? d->units.distanceUnit : 0);
            stored.insert(stored.end(), {kcConstantWithUnit, k, code});
        } else {
            if (!room(1))
                return false;
            // Operators, brackets, functions and measurements are copied as they are. Whether they
            // form an expression is found out when the list is compiled.
            stored.push_back(k);
        }
    }
    return true;
}

// Units ---------------------------------------------------------------------------------

namespace {

// The dimension of a measurement's value (coordinates and equations have
// none that adds up: 99, -99).
UnitDimension MeasureDimension(const GeoObject* measurement)
{
    UnitDimension d;
    if (!measurement || !IsMeasurementText(measurement))
        return d;
    const Measurement* m = AsMeasurement(measurement);
    switch (m->measureKind) {
    case mkAngle:
    case mkArcAngle:
    case mkArcAngleOfPoints:
    case mkArcAngleOfArc:
        d.anglePower = 1;
        break;
    case mkLength:
    case mkDistance:
    case mkPerimeter:
    case mkCircumference:
    case mkArcLength:
    case mkRadius:
    case mkPointLineDistance:
    case mkArcLengthOfPoints:
    case mkArcLengthOfArc:
        d.lengthPower = 1;
        break;
    case mkArea:
        d.lengthPower = 2;
        break;
    case mkCalculation:
        // A calculation used inside another brings the dimension worked out when it was made, so
        // units carry through nested calculations.
        if (IsCalculation(measurement))
            d = AsCalculation(measurement)->unit;
        break;
    case mkCoordinates:
    case mkLineEquation:
    case mkCircleEquation:
        // Powers unlike those of the lengths, areas and angles above, so adding such a value to
        // one of them makes the expression mixed.
        d.lengthPower = 99;
        d.anglePower = -99;
        break;
    default:
        break;
    }
    return d;
}

} // namespace

namespace {

// A dimension of zero powers is a pure number. This test and Same compare the powers alone and
// ignore hasUnit.
bool IsZero(const UnitDimension& d) { return d.lengthPower == 0 && d.anglePower == 0; }
bool Same(const UnitDimension& a, const UnitDimension& b)
{
    return a.lengthPower == b.lengthPower && a.anglePower == b.anglePower;
}

// Recursive descent over a stored list; a damaged list ends the walk as mixed.
struct DimensionWalk {
    std::span<const int16_t> keys;
    size_t i = 0;
    // Two separate findings: consistent turns false when units disagree and the walk goes on,
    // while broken means the list itself cannot be followed and also stops More.
    bool consistent = true;
    bool broken = false;
    // Counts open Sum and Unary calls, the two places where nesting starts, so that a damaged list
    // cannot exhaust the stack.
    int depth = 0;
    CalcMeasureLookup lookup = nullptr;
    void* context = nullptr;

    bool More() const { return !broken && i < keys.size(); }
    int16_t Peek() const { return keys[i]; }
    void Break()
    {
        broken = true;
        consistent = false;
    }

    UnitDimension Sum()
    {
        // A bracket, function or minus key opens at most one level, so a list within
        // kStoredKeysMax keys stays below this limit.
        if (++depth > kStoredKeysMax * 2) {
            Break();
            return {};
        }
        UnitDimension first = Term();
        while (More() && (Peek() == kcAdd || Peek() == kcSubtract)) {
            ++i;
            UnitDimension next = Term();
            // A pure number may stand beside any unit; two different units may not. A length plus
            // a length passes, a length plus an angle clears consistent.
            if (!IsZero(first) && !IsZero(next) && !Same(first, next))
                consistent = false;
        }
        --depth;
        return first;
    }

    // Multiplying adds the powers and dividing subtracts them: length * length / length gives 1 +
    // 1 - 1 = 1.
    UnitDimension Term()
    {
        UnitDimension d = Factor();
        while (More() && (Peek() == kcMultiply || Peek() == kcDivide)) {
            bool divide = Peek() == kcDivide;
            ++i;
            UnitDimension f = Factor();
            d.lengthPower = static_cast<int16_t>(d.lengthPower + (divide ? -f.lengthPower : f.lengthPower));
            d.anglePower = static_cast<int16_t>(d.anglePower + (divide ? -f.anglePower : f.anglePower));
        }
        return d;
    }

    UnitDimension Factor()
    {
        UnitDimension d = Unary();
        while (More() && Peek() == kcPower) {
            ++i;
            // Only a whole number written as a single key can scale the powers: a length to the
            // power 2 becomes 1 * 2 = 2, an area. Another exponent has no power known in advance,
            // so it clears consistent and is merely read past.
            if (More() && Peek() >= 0) {
                int k = Peek();
                ++i;
                d.lengthPower = static_cast<int16_t>(d.lengthPower * k);
                d.anglePower = static_cast<int16_t>(d.anglePower * k);
            } else {
                consistent = false;
                Unary();
            }
        }
        return d;
    }

    // A minus leaves the dimension alone. It is taken below Factor, so it binds tighter than a
    // power, and a run of minus keys recurses and is therefore counted in depth.
    UnitDimension Unary()
    {
        if (More() && Peek() == kcNegate) {
            ++i;
            if (++depth > kStoredKeysMax * 2) {
                Break();
                return {};
            }
            UnitDimension d = Unary();
            --depth;
            return d;
        }
        return Operand();
    }

    // The bracketed argument of a group: a sum and its closing key.
    UnitDimension Group()
    {
        // The opening key has already been taken by Operand. Either closing key ends the group;
        // anything else there, or the end of the list, breaks the walk.
        UnitDimension d = Sum();
        if (More() && (Peek() == kcCloseBracket || Peek() == kcCloseFunction))
            ++i;
        else
            Break();
        return d;
    }

    UnitDimension Operand()
    {
        UnitDimension d;
        if (!More()) {
            Break();
            return d;
        }
        // The key is taken before it is examined, so from here on i points at what follows it, and
        // skip counts from there.
        int16_t k = keys[i++];
        auto skip = [&](size_t n) {
            if (i + n > keys.size())
                Break();
            else
                i += n;
        };
        // Pure numbers have nothing to add: d keeps its starting value.
        if (k >= 0 || k == kcPi || k == kcE) {
        } else if (k == kcReal) {
            skip(2);
        } else if (k == kcAngleConstant) {
            skip(2);
            d.anglePower = 1;
        } else if (k == kcDistanceConstant) {
            skip(2);
            d.lengthPower = 1;
        } else if (k == kcConstantWithUnit) {
            // Here keys[i] is pi or e and keys[i + 1] the unit code, with 128 and above meaning an
            // angle.
            if (i + 2 > keys.size())
                return Break(), d;
            (keys[i + 1] >= 128 ? d.anglePower : d.lengthPower) = 1;
            i += 2;
        } else if (IsMeasureKey(k)) {
            GeoObject* m = lookup ? lookup(context, MeasureNumber(k)) : nullptr;
            if (!m)
                return Break(), d;
            d = MeasureDimension(m);
        } else if (IsComponentKey(k)) {
            // Of the components, only theta is treated as an angle; the rest count as pure
            // numbers. The measure key behind it is stepped over without a lookup, since its own
            // dimension plays no part.
            if (ComponentNumber(k) == ecTheta)
                d.anglePower = 1;
            if (More() && IsMeasureKey(Peek()))
                ++i;
            else
                Break();
        } else if (k == kcOpenBracket) {
            d = Group();
        } else if (IsFunctionKey(k)) {
            // A function key opens its own group: the argument follows directly, without an
            // opening bracket, up to the closing key.
            UnitDimension a = Group();
            int f = kcFunction - k;
            switch (f) {
            case 2: case 5: case 6:  // abs, round, trunc
                d = a;
                break;
            case 12:  // sgn
                break;
            case 3:  // sqrt
                // The root halves the powers, so an area of power 2 gives a length of power 1. An
                // odd power would give half a unit, and the expression counts as mixed.
                if (a.lengthPower % 2 == 0 && a.anglePower % 2 == 0) {
                    d.lengthPower = static_cast<int16_t>(a.lengthPower / 2);
                    d.anglePower = static_cast<int16_t>(a.anglePower / 2);
                } else {
                    consistent = false;
                }
                break;
            case 0: case 1: case 7:  // sin, cos, tan
                // The argument must be exactly one angle, so the sine of a plain 30 is reported as
                // inconsistent.
                if (!(a.anglePower == 1 && a.lengthPower == 0))
                    consistent = false;
                break;
            case 8: case 9: case 10:  // arcsin, arccos, arctan
                // The inverse functions take a pure number, such as a ratio of two lengths, and
                // give back an angle.
                if (!IsZero(a))
                    consistent = false;
                d.anglePower = 1;
                break;
            default:  // ln, log
                if (!IsZero(a))
                    consistent = false;
                break;
            }
        } else {
            Break();
        }
        return d;
    }
};

} // namespace

// The walk checks the units without evaluating anything. Radius times radius gives a length power
// of 2; radius plus an angle gives consistent false and an empty dimension. Measure keys need the
// lookup and its context here just as they do in compiling.
void ComputeKeyListDimension(std::span<const int16_t> keys, bool& consistent, UnitDimension& dimension,
                             CalcMeasureLookup lookup, void* context)
{
    DimensionWalk walk{keys, 0, true, false, 0, lookup, context};
    UnitDimension d = walk.Sum();
    if (walk.More())
        walk.Break();  // keys left over: a stray closing bracket
    consistent = walk.consistent;
    dimension = consistent ? d : UnitDimension{};
    dimension.hasUnit = 1;
}

// Texts -----------------------------------------------------------------------------

void TrimTrailingBlanks(std::string& text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
}

// Strips the separator behind a measurement's name, so "AB = " becomes "AB". Reading single bytes
// from the back works for GBK text because none of these three characters can be the second byte
// of a pair.
void TrimNumberText(std::string& text)
{
    // The characters of the name separators " = " and ": "; the first stays.
    while (text.size() > 1) {
        char c = text.back();
        if (c != ' ' && c != '=' && c != ':')
            break;
        text.pop_back();
    }
}

namespace {

size_t CharLength(const std::string& text, size_t i)
{
    // The second byte of a GBK pair can equal '[', '{' or '}', so scans for brackets must step
    // over whole characters. A lead byte at the very end counts as one, which keeps the step
    // inside the text.
    return IsGbkLeadByte(static_cast<uint8_t>(text[i])) && i + 1 < text.size() ? 2 : 1;
}

// Whether a blank stands outside every (), [] and {} group.
bool BlankOutsideGroups(const std::string& text)
{
    // The three kinds of bracket share one counter, and a stray closing one is ignored. "d(A, B)"
    // gives false, as its blank is inside; "Area ABC" gives true.
    int depth = 0;
    for (size_t i = 0; i < text.size(); i += CharLength(text, i)) {
        char c = text[i];
        if (c == '(' || c == '[' || c == '{')
            ++depth;
        else if ((c == ')' || c == ']' || c == '}') && depth > 0)
            --depth;
        else if (c == ' ' && depth == 0)
            return true;
    }
    return false;
}

// Whether the "{(:" group opening at 'at' closes exactly at the end.
size_t GroupEnd(const std::string& text, size_t at)
{
    // Returns the index of the brace matching the one at 'at', or npos when it stays open. For
    // "{(:a}" from 0 the result is 4.
    int depth = 0;
    for (size_t i = at; i < text.size(); i += CharLength(text, i)) {
        if (text[i] == '{')
            ++depth;
        else if (text[i] == '}' && --depth == 0)
            return i;
    }
    return std::string::npos;
}

} // namespace

void BracketCompoundText(int16_t maxLen, std::string& text, uint8_t math)
{
    TrimLeadingBlanks(text);
    TrimTrailingBlanks(text);
    if (!text.empty() && text.front() == '(' && text.back() == ')')
        return;
    // Keeps room for the brackets and four more characters: with a limit of 255, a text of 249 is
    // still bracketed and one of 250 is left alone.
    if (static_cast<int>(text.size()) + 2 > maxLen - 4)
        return;
    bool compound = false;
    // An operator anywhere makes the text compound. Plus and minus are looked for with their
    // blanks, so a hyphen inside a name does not count.
    for (const char* op : {"^", "/", "*", " - ", " + "})
        compound = compound || text.find(op) != std::string::npos;
    if (!compound)
        compound = math ? text.find(' ') != std::string::npos : BlankOutsideGroups(text);
    if (!compound)
        return;
    if (math) {
        // If one markup group already spans the whole text, it is taken off first, so that
        // "{(:a/b}" comes out with one pair and not two. Comparing GroupEnd with the last index
        // rules out "{(:a}/{(:b}", whose first group closes earlier.
        if (text.size() > 3 && text.compare(0, 3, "{(:") == 0 && GroupEnd(text, 0) == text.size() - 1)
            text = text.substr(3, text.size() - 4);
        text = "{(:" + text + "}";
    } else {
        text = "(" + text + ")";
    }
}

void ShapeMeasureNameInExpression(std::string& text, bool afterComponent)
{
    // The component's name has already written "[", so the bracket is closed here and the first
    // word of the measurement's name is dropped: "P Q" becomes "Q]".
    if (afterComponent) {
        const size_t blank = text.find(' ');
        if (blank != std::string::npos)
            text.erase(0, blank + 1);
        text += "]";
    } else {
        BracketCompoundText(255, text, 0);
    }
}

namespace {

// Removes one pair of each doubled bracket pair in plain text.
void RemoveDoubledPlain(std::string& text)
{
    // Starts over after each removal, since the positions on the stack no longer match the
    // shortened text. A triple pair therefore takes two rounds.
    for (bool changed = true; changed;) {
        changed = false;
        std::vector<size_t> opens;
        for (size_t i = 0; i < text.size(); i += CharLength(text, i)) {
            char c = text[i];
            if (c == '(' || c == '[') {
                opens.push_back(i);
            } else if ((c == ')' || c == ']') && !opens.empty()) {
                size_t open = opens.back();
                opens.pop_back();
                bool after = i + 1 < text.size() && (text[i + 1] == ')' || text[i + 1] == ']');
                bool before = open > 0 && (text[open - 1] == '(' || text[open - 1] == '[');
                // The outer pair must enclose exactly this one.
                if (after && before) {
                    // The later character goes first, so the position of the earlier one stays
                    // valid. "((a + b))" loses positions 7 and 1 and becomes "(a + b)"; in "[(a)]"
                    // the inner pair goes and the square one stays.
                    text.erase(i, 1);
                    text.erase(open, 1);
                    changed = true;
                    break;
                }
            }
        }
    }
}

void RemoveDoubledMarkup(std::string& text)
{
    for (bool changed = true; changed;) {
        changed = false;
        std::vector<size_t> opens;
        for (size_t i = 0; i < text.size(); i += CharLength(text, i)) {
            if (text[i] == '{') {
                opens.push_back(i);
            } else if (text[i] == '}' && !opens.empty()) {
                size_t open = opens.back();
                opens.pop_back();
                bool paren = text.compare(open, 3, "{(:") == 0;
                bool before = open >= 3 && text.compare(open - 3, 3, "{(:") == 0;
                bool after = i + 1 < text.size() && text[i + 1] == '}';
                // Both groups must be bracket groups, and the outer one must close right behind
                // the inner. In "{(:{(:a}}" the inner group runs from 3 to 7 and the outer ends at
                // 8, so the result is "{(:a}".
                if (paren && before && after && GroupEnd(text, open - 3) == i + 1) {
                    text.erase(i, 1);
                    text.erase(open, 3);
                    changed = true;
                    break;
                }
            }
        }
    }
}

} // namespace

void RemoveRedundantBrackets(std::string& text, bool math)
{
    if (math) {
        // Texts carrying escaped characters are left as they are.
        if (text.find("{!:") != std::string::npos)
            return;
        RemoveDoubledMarkup(text);
    } else {
        RemoveDoubledPlain(text);
    }
}

void FunctionKeyName(int16_t key, std::string& text, bool axisNames)
{
    if (IsComponentKey(key)) {
        GetComponentName(static_cast<int16_t>(ComponentNumber(key)), text, axisNames);
    } else if (IsFunctionKey(key)) {
        // Names lie in key order from 2320, so kcFunction - 3 is string 2323. A new function needs
        // its name at the matching place.
        text = ResString(2320 + (kcFunction - key));
    } else {
        text = ResString(2333);
    }
}

void CalcKeyName(int16_t key, std::string& text, uint8_t fromDocument)
{
    // Decides which unit names the two unit keys show: those of the current drawing, or the
    // preferences for new objects when the caller asks for these or no drawing is open.
    UnitSettings units{};
    if (fromDocument && CurrentDravel)
        units = CurrentDravel->units;
    else
        units = services::GetNewObjectPreferences().units;
    // The order of the tests matters: the specific keys are sorted out first, and what is left
    // from -1 to -21 indexes strings downward from 2540 to 2520. A key outside these ranges gives
    // an empty text.
    if (key == kcAngleUnit)
        text = ResString(1078 + units.angleUnit);
    else if (key == kcDistanceUnit)
        text = ResString(1062 + units.distanceUnit);
    else if (key >= 0)
        text = std::to_string(key);
    else if (IsFunctionKey(key) || IsComponentKey(key) || key < kcMeasure)
        FunctionKeyName(key, text, true);
    else if (key == kcE)
        text = ResString(2541);
    else if (key >= -21)
        text = ResString(2541 + key);
    else
        text.clear();
}

// Expression markup and calculations ----------------------------------------------

namespace {

std::string ExpressionMeasureName(GeoObject* obj)
{
    if (!IsMeasurementText(obj))
        return {};
    Measurement* m = AsMeasurement(obj);
    bool math = obj->label.hasSubscript != 0;
    std::string w;
    // With a subscripted label the name is already markup and is used as such; otherwise the plain
    // label is taken, and a default name when that is empty.
    if (math) {
        w = m->nameText;
    } else if (m->labelText[0]) {
        w = m->labelText;
        // The label is plain text, so its braces have to be escaped before it goes into markup,
        // where they would open or close groups.
        EscapeMarkupBraces(w);
    } else {
        GetMeasureDefaultName(obj, w);
    }
    TrimNumberText(w);
    // Brackets that came with the name are taken off first, because the next step decides afresh
    // whether the name needs them.
    if (math)
        StripOuterParens(w);
    BracketCompoundText(255, w, math ? 1 : 0);
    return w;
}

std::string ComponentObjectName(GeoObject* obj)
{
    std::string name;
    GeoObject* first = GetNthParent(obj, 1);
    // Without a parent there is no object to name, so the measurement's own name stands in for it,
    // less its separator.
    if (!first) {
        if (IsMeasurementText(obj)) {
            name = AsMeasurement(obj)->nameText;
            TrimNumberText(name);
        }
        return name;
    }
    if (ComposeNameFromParents(first, true, name))
        return name;
    return first->label.hasSubscript ? std::string(first->label.markup) : std::string(first->label.text);
}

GeoObject* LookupCalculationParent(int16_t key, void* calculation)
{
    // Receives the stored key itself, unlike CalculationParentLookup, which receives the number
    // already worked out.
    return GetNthParent(static_cast<GeoObject*>(calculation), kcMeasure - key);
}

} // namespace

void InstallExpressionMarkupServices()
{
    // Connects the markup renderer to the names and units known here; an expression rendered
    // before this has run does not have these hooks.
    ExpressionMarkupHooks& h = GetExpressionMarkupHooks();
    h.keyText = [](int16_t key) {
        std::string text;
        CalcKeyName(key, text, 1);
        return text;
    };
    h.measureName = ExpressionMeasureName;
    h.componentObjectName = ComponentObjectName;
    h.valueWithUnit = [](int16_t key, int16_t high, int16_t low) {
        std::string text;
        FormatValueWithUnit(key, high, low, CurrentDravel ? CurrentDravel->units : UnitSettings{}, text);
        return text;
    };
    h.resString = [](int32_t id) { return ResString(id); };
}

namespace {

// The label the calculator gives a calculation: its plain text of at most
// 250 characters, a longer one cut and ending in "...", then " = ".
constexpr size_t kPlainLabelLimit = 250;
// Leaves three characters for " = " within the 250. A longer text is cut at 243: with "..." it has
// 246 characters, and with " = " 249.
constexpr size_t kPlainLabelLongest = 247;
constexpr size_t kPlainLabelCutAt = 243;

// Stored key i (and the keys it takes with it) as the calculator showed it
// when it was typed; i is left on its last key.
std::string StoredKeyPlainText(std::span<const int16_t> keys, size_t& i, GeoObject* calc)
{
    const int16_t k = keys[i];
    std::string text;
    if (IsMeasureKey(k)) {
        text = CalculatorValueName(GetNthParent(calc, MeasureNumber(k)));
        // If a component key stands just before, its text ended in "[", and this call supplies the
        // matching "]"; otherwise a compound name is put in brackets.
        ShapeMeasureNameInExpression(text, i > 0 && IsComponentKey(keys[i - 1]));
        return text;
    }
    // The test on i + 2 keeps a truncated number from reading past the list; such a key falls
    // through to CalcKeyName.
    if ((k == kcReal || k == kcAngleConstant || k == kcDistanceConstant) && i + 2 < keys.size()) {
        FormatValueWithUnit(k, keys[i + 1], keys[i + 2], CurrentDravel ? CurrentDravel->units : UnitSettings{}, text);
        i += 2;
        return text;
    }
    if (k == kcConstantWithUnit && i + 2 < keys.size()) {
        CalcKeyName(keys[i + 1], text, 1);
        const int16_t unit = keys[i + 2];
        // The unit is named by the code stored with the constant, not by the drawing's present
        // unit, so the text stays true to the value. Code 128 + 1 shows string 1079.
        text += unit >= 128 ? ResString(1078 + unit - 128) : ResString(1062 + unit);
        i += 2;
        return text;
    }
    CalcKeyName(k, text, 1);
    if (IsComponentKey(k))
        text += "[";
    return text;
}

} // namespace

std::string CalculatorValueName(GeoObject* m)
{
    std::string text;
    if (!m || !IsMeasurementText(m))
        return text;
    // Form 0 goes by the measurement's name; the other forms go by the name of the object
    // measured, which is the first parent.
    if (AsMeasurement(m)->form == 0) {
        GetMeasureName(false, m, text);
        return text;
    }
    GeoObject* object = GetNthParent(m, 1);
    if (!object)
        return ResString(1091);
    // When no name can be composed, the object's label is used. Its length is bounded by the
    // array, so a label that fills it without a final zero is not read beyond its end.
    if (!ComposeNameFromParents(object, false, text))
        text.assign(object->label.text, strnlen(object->label.text, sizeof object->label.text));
    return text;
}

std::string CalculationLabelText(GeoObject* calc)
{
    if (!IsCalculation(calc))
        return {};
    const std::span<const int16_t> keys = CalculationKeyList(calc);
    std::string text;
    // StoredKeyPlainText moves i past the extra keys it uses, so the loop's step lands on the
    // start of the next item.
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string piece = StoredKeyPlainText(keys, i, calc);
        if (text.size() + piece.size() > kPlainLabelLimit) {
            text += ResString(2486);
            break;
        }
        text += piece;
    }
    // Doubled brackets are removed before the length is judged, so a text that fits without them
    // is not cut.
    RemoveRedundantBrackets(text, false);
    if (text.size() > kPlainLabelLongest) {
        CutGbkText(text, kPlainLabelCutAt);
        text += ResString(2486);
    }
    return text + ResString(2494);
}

std::string CalculationNameText(GeoObject* calc)
{
    std::string name;
    if (!IsCalculation(calc))
        return name;
    int16_t open = 0;
    RenderExpressionMarkup(false, CalculationKeyList(calc), 250, name, LookupCalculationParent, calc, open);
    RemoveRedundantBrackets(name, true);
    return name + ResString(2494);
}

// Tells which stored texts still equal the ones made from the keys and the parents' present names;
// a text changed by hand does not match. Ask before a parent is renamed, as the comparison fails
// afterwards, then pass the result to RemakeCalculationNames.
uint32_t MadeCalculationNames(GeoObject* calc)
{
    if (!IsCalculation(calc))
        return 0;
    const Measurement* m = AsMeasurement(calc);
    uint32_t parts = 0;
    if (CalculationNameText(calc) == m->nameText)
        parts |= kMadeNameText;
    if (CalculationLabelText(calc) == m->labelText)
        parts |= kMadeLabelText;
    return parts;
}

void RemakeCalculationNames(GeoObject* calc, uint32_t parts)
{
    if (!IsCalculation(calc))
        return;
    Measurement* m = AsMeasurement(calc);
    // Copies the final zero as well, so the destination must hold capacity + 1 bytes.
    auto store = [](char* dest, size_t capacity, std::string text) {
        CutGbkText(text, capacity);
        std::memcpy(dest, text.c_str(), text.size() + 1);
    };
    if (parts & kMadeNameText)
        store(m->nameText, kMeasureNameMax, CalculationNameText(calc));
    if (parts & kMadeLabelText)
        store(m->labelText, kMeasureLabelMax, CalculationLabelText(calc));
    // Comes after both texts are stored, so the caption is rebuilt from the new ones.
    MeasureCaption(calc, true);
}

// Builds the object in a fixed order: parents and keys, then unit, program, value and texts, and
// last its place in the drawing. On failure it returns false with result null, and a record
// already made is disposed of. A null nameText asks for the made name; a null labelText leaves the
// label empty.
bool CreateCalculation(PointerArray* parents, std::span<const int16_t> keys, GeoObject*& result, const char* labelText,
                       const char* nameText, uint8_t mathFormat)
{
    result = nullptr;
    if (!CurrentDravel || keys.size() > kStoredKeysMax)
        return false;
    // The record is sized for exactly these keys, since the list is stored inside the object.
    Measurement* m = NewMeasurementRecord(tiMeasurement, ckMeasurement, static_cast<int>(keys.size()));
    if (!m)
        return false;
    auto* c = static_cast<Calculation*>(m);
    c->measureKind = mkCalculation;
    c->nameIsAutomatic = 0;
    c->form = 0;
    if (parents && parents->count > 0 && !SetParentsFromArray(parents, c)) {
        DisposeObject(c, false);
        return false;
    }
    // The keys must be in the object before CompileCalculation, which reads them from there and
    // not from the argument.
    std::copy(keys.begin(), keys.end(), CalculationKeys(c));
    PlaceNewMeasurement(c);
    c->label.hasSubscript = mathFormat;
    bool consistent = true;
    // Needs the parents in place, since the lookup goes through them. Mixed units do not stop the
    // creation: the calculation is kept with an empty dimension.
    ComputeKeyListDimension(keys, consistent, c->unit, CalculationParentLookup, c);
    if (!CompileCalculation(c)) {
        DisposeObject(c, false);
        return false;
    }
    if (!parents || parents->count == 0)
        c->construction = 0;  // nothing to follow: the value is fixed
    // Runs after compiling, since the value comes from the program, and before the caption is
    // made.
    UpdateMeasurementValue(c, 1, 1);
    std::string name = nameText ? std::string(nameText) : CalculationNameText(c);
    c->suffixText[0] = 0;
    std::strncpy(c->labelText, labelText ? labelText : "", kMeasureLabelMax);
    std::strncpy(c->nameText, name.c_str(), kMeasureNameMax);
    c->nameText[kMeasureNameMax] = 0;
    MeasureCaption(c, true);
    AddObject(c);
    if (!c->hidden && c->defined)
        DrawObject(c);
    if (parents && parents->count > 0) {
        // One hint per parent, and the same for each: the step accepts a measurement of whatever
        // kind in that place.
        std::vector<int16_t> hints(static_cast<size_t>(parents->count), tiAnyMeasurement);
        RecordMeasureStep(c, parents, hints);
    }
    // Recorded once the object is complete and in the drawing. The result is handed out last, so
    // the caller never sees a half-built calculation.
    if (UndoRecording)
        PushObjectUndo(c, uaWrite);
    result = c;
    return true;
}

} // namespace vistrel
