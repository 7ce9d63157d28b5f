#pragma once
// The calculator's expression: the keys typed so far, the keys that may come
// next, and the measurements that can be entered (its Values list). Every key
// goes through one small state machine that only lets the expression grow in
// well-formed ways, so a complete expression has its brackets balanced and no
// operator last. OK converts the keys into a calculation whose parents are
// the measurements in the order they are first used.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "commands/calculations.h"
#include "model/geo_object.h"
#include "model/payload_records.h"

namespace vistrel {

// The syntax class of a key.
enum CalcKeyClass : uint8_t {
    kcsDigit = 0,      // a digit or the decimal point
    kcsMeasure = 1,
    kcsConstant = 2,   // pi, e
    kcsComponent = 3,
    kcsFunction = 4,
    kcsOperator = 5,   // + - * / ^ and every other code
    kcsOpen = 6,
    kcsClose = 7,      // ) and the close of a function
    kcsNegate = 8,
    kcsUnit = 10,
};
CalcKeyClass CalcKeyClassOf(int16_t key);

// What may be entered next: CalcKeyAllowed bits.
enum CalcAllowedBit : uint8_t {
    caDigit = 0x01,
    caPoint = 0x02,
    caOperand = 0x04,    // measurement, constant, function, opening bracket
    caClose = 0x08,
    caNegate = 0x10,
    caOperator = 0x20,
    caUnit = 0x40,
};

enum class CalcEntry { Entered, Ignored, TooComplex };

// Which keys of the pad may be pressed now.
struct CalcKeyStates {
    bool digits = false, point = false, operators = false, power = false;
    bool open = false, functions = false, close = false, negate = false;
    bool values = false, units = false, erase = false, ok = false;
};

class CalculatorExpression {
public:
    // The Values list: measurement n is entry n - 1.
    const std::vector<GeoObject*>& Values() const { return values_; }
    // Adds a measurement to the list (once); its position from 0.
    int AddValue(GeoObject* measurement);
    int ValueIndex(const GeoObject* measurement) const;

    // EnterCalcKey: a key from the pad, a menu, the keyboard or the drawing.
    CalcEntry Enter(int16_t key);
    // The n-th value (from 1): a coordinates or equation measurement gives
    // its first component and then itself. Ignored past the list.
    CalcEntry EnterMeasure(int n);

    std::span<const int16_t> Keys() const { return keys_; }
    uint8_t Allowed() const { return allowed_; }
    int16_t Depth() const { return depth_; }
    // An operator may follow and every bracket is closed.
    bool Complete() const { return (allowed_ & caOperator) && depth_ == 0; }
    CalcKeyStates KeyStates() const;

    // The entry text of a listed measurement in the Values menu: its name,
    // or for a coordinates or equation measurement the name of the object it
    // measures ("未定义" when it has none).
    std::string ValueMenuText(int index) const;
    // The keys as plain text, at most limit bytes (a key that would pass it
    // gives "..." instead and ends the text); redundant brackets removed.
    std::string PlainText(size_t limit) const;
    // The keys as markup with the box where the next key goes; openKey is
    // the innermost open bracket or function (0 none).
    std::string MarkupText(int16_t& openKey) const;
    // The label of the calculation OK makes: the plain text within 250
    // characters, ending with " = ".
    std::string LabelText() const;

    // The units of a complete expression; false when its keys do not
    // convert into a stored list.
    bool Units(bool& consistent, UnitDimension& dimension) const;

    enum class Outcome { Created, TooComplex, Failed };
    // OK: the stored keys, renumbered by first use, become a calculation.
    Outcome Create(uint8_t mathFormat, GeoObject*& calculation) const;

private:
    std::string KeyPlainText(size_t i) const;
    GeoObject* ValueOfKey(int16_t key) const;
    bool NumberHasPoint() const;
    void AllowedAfterDelete();

    std::vector<int16_t> keys_;
    std::vector<GeoObject*> values_;
    uint8_t allowed_ = caDigit | caPoint | caOperand | caNegate;
    int16_t depth_ = 0;
};

} // namespace vistrel
