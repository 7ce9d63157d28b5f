/*
 * Grows a calculator expression one key at a time and turns it into text, markup, units or a
 * calculation object. Enter is the gate: it checks a key's class against the allowed_ bits, checks
 * the length, stores the key and sets the bits for the next one, while depth_ counts the groups
 * still open. Measurements must first be put in the list with AddValue, because a measurement key
 * stores only its number there. The text, units and creation methods leave the stored keys alone
 * and look measurements up through that list.
 */
#include "commands/calculator.h"

#include <algorithm>

#include "commands/calculations.h"
#include "commands/equation_components.h"
#include "model/messages.h"
#include "platform/text_encoding.h"
#include "render/markup/expression_markup.h"

namespace vistrel {

namespace {

// A cut label is at most 243 bytes, then three for the dots and three for the equals sign with its
// blanks: 249, inside the limit of 250.
constexpr size_t kLabelLimit = 250;
constexpr size_t kLabelLongest = 247;   // a longer label is cut at 243 and ends "..."
constexpr size_t kLabelCutAt = 243;
constexpr int16_t kMarkupLimit = 500;

bool IsMeasureKey(int16_t k) { return CalcKeyClassOf(k) == kcsMeasure; }
int MeasureNumber(int16_t k) { return kcMeasure - k; }

bool IsMeasurement(const GeoObject* o) { return o && o->kind == okText && AsText(o)->isMeasurement; }
bool HasComponents(const GeoObject* m) { return IsMeasurement(m) && AsMeasurement(m)->form != 0; }

// Keeps whole characters only. With a limit of 243, a two-byte character that starts at byte 242
// would end at 244, so the text is cut to 242 bytes.
void CutText(std::string& text, size_t limit)
{
    size_t i = 0;
    while (i < text.size()) {
        const size_t n = GbkCharLength(text, i);
        if (i + n > limit)
            break;
        i += n;
    }
    text.resize(i);
}

// Called back by the dimension routine, and through LookupValueOfKey by the markup; context must
// be the CalculatorExpression itself. Numbers start at 1, and 0 or a number past the list gives
// nullptr instead of a read outside the vector.
GeoObject* LookupValue(void* context, int n)
{
    const auto& values = static_cast<const CalculatorExpression*>(context)->Values();
    return n >= 1 && n <= static_cast<int>(values.size()) ? values[static_cast<size_t>(n - 1)] : nullptr;
}

GeoObject* LookupValueOfKey(int16_t key, void* context) { return LookupValue(context, MeasureNumber(key)); }

} // namespace

// The ranges are tested from the most negative up, so each test can leave out its lower bound:
// -304 is a component, -201 a function, -101 a measurement. kcDelete, at -999, would count as a
// component, so Enter deals with it before it asks for a class.
CalcKeyClass CalcKeyClassOf(int16_t key)
{
    if (key <= kcComponent)
        return kcsComponent;
    if (key <= kcFunction)
        return kcsFunction;
    if (key <= kcMeasure - 1)
        return kcsMeasure;
    switch (key) {
    case kcPi:
    case kcE: return kcsConstant;
    case kcOpenBracket: return kcsOpen;
    case kcCloseBracket:
    case kcCloseFunction: return kcsClose;
    case kcNegate: return kcsNegate;
    case kcAngleUnit:
    case kcDistanceUnit: return kcsUnit;
    default: break;
    }
    if (key <= kcDecimalPoint && key >= kcDigit9)
        return kcsDigit;
    return kcsOperator;
}

// Listing a measurement again returns its old position. Entries are only appended, which keeps the
// numbers inside keys already typed pointing to the same measurements.
int CalculatorExpression::AddValue(GeoObject* measurement)
{
    const int at = ValueIndex(measurement);
    if (at >= 0)
        return at;
    values_.push_back(measurement);
    return static_cast<int>(values_.size()) - 1;
}

int CalculatorExpression::ValueIndex(const GeoObject* measurement) const
{
    const auto it = std::find(values_.begin(), values_.end(), measurement);
    return it == values_.end() ? -1 : static_cast<int>(it - values_.begin());
}

GeoObject* CalculatorExpression::ValueOfKey(int16_t key) const
{
    return LookupValue(const_cast<CalculatorExpression*>(this), MeasureNumber(key));
}

bool CalculatorExpression::NumberHasPoint() const
{
    // Looks back only over the number being typed: in 1.5+2 it stops at the plus sign, so the 2
    // may still take a point.
    for (auto it = keys_.rbegin(); it != keys_.rend() && CalcKeyClassOf(*it) == kcsDigit; ++it)
        if (*it == kcDecimalPoint)
            return true;
    return false;
}

void CalculatorExpression::AllowedAfterDelete()
{
    if (keys_.empty()) {
        allowed_ = caDigit | caPoint | caOperand | caNegate;
        return;
    }
    switch (CalcKeyClassOf(keys_.back())) {
    // 0x6B is digit, point, close, operator and unit. The point bit may be set even in a number
    // that has a point, because Enter and KeyStates also ask NumberHasPoint.
    case kcsDigit: allowed_ = 0x6B; break;
    case kcsMeasure:
    case kcsComponent:
    case kcsClose:
    case kcsUnit: allowed_ = 0x28; break;
    case kcsConstant: allowed_ = 0x68; break;
    case kcsNegate: allowed_ = 0x07; break;
    default: allowed_ = 0x17; break;   // function, operator, opening bracket
    }
}

CalcEntry CalculatorExpression::Enter(int16_t key)
{
    if (key == kcDelete) {
        if (keys_.empty())
            return CalcEntry::Ignored;
        const CalcKeyClass removed = CalcKeyClassOf(keys_.back());
        keys_.pop_back();
        // A component and its measurement go as one operand.
        if (!keys_.empty() && CalcKeyClassOf(keys_.back()) == kcsComponent)
            keys_.pop_back();
        // The depth counts the brackets and functions still open, nothing else.
        if (removed == kcsClose)
            ++depth_;
        else if (removed == kcsOpen || removed == kcsFunction)
            --depth_;
        AllowedAfterDelete();
        return CalcEntry::Entered;
    }
    const CalcKeyClass cls = CalcKeyClassOf(key);
    const bool afterComponent = !keys_.empty() && CalcKeyClassOf(keys_.back()) == kcsComponent;
    // A component's measurement comes at once, and nothing else does.
    if (afterComponent && cls != kcsMeasure)
        return CalcEntry::Ignored;
    bool allowed = false;
    switch (cls) {
    case kcsDigit:
        allowed = key == kcDecimalPoint ? (allowed_ & caPoint) && !NumberHasPoint() : (allowed_ & caDigit) != 0;
        break;
    case kcsMeasure:
        // The component was itself entered as an operand, so its measurement needs no operand bit
        // of its own; a number that is not in the list is refused.
        allowed = (afterComponent || (allowed_ & caOperand)) && ValueOfKey(key) != nullptr;
        break;
    case kcsConstant:
    case kcsComponent:
    case kcsFunction:
    case kcsOpen: allowed = (allowed_ & caOperand) != 0; break;
    case kcsOperator:
        allowed = (allowed_ & caOperator) && !(key == kcPower && !keys_.empty() && CalcKeyClassOf(keys_.back()) == kcsUnit);
        break;
    case kcsClose: allowed = (allowed_ & caClose) && depth_ > 0; break;
    case kcsNegate: allowed = (allowed_ & caNegate) != 0; break;
    case kcsUnit: allowed = (allowed_ & caUnit) != 0; break;
    }
    if (!allowed)
        return CalcEntry::Ignored;
    // Forty keys, then only the digits of a number; the typed list ends at 41.
    const size_t n = keys_.size();
    const bool lastDigit = n > 0 && CalcKeyClassOf(keys_.back()) == kcsDigit;
    // A component is accepted only with room for its measurement too: 38 keys can take the pair,
    // 39 cannot. The measurement that follows can then skip the length check.
    if (cls == kcsComponent) {
        if (n + 2 > static_cast<size_t>(kStoredKeysMax))
            return CalcEntry::TooComplex;
    } else if (!afterComponent) {
        // With 40 keys ending in a digit one more digit fits, and at 41 nothing does.
        if (n >= static_cast<size_t>(kTypedKeysMax) || (n >= static_cast<size_t>(kStoredKeysMax) && !lastDigit))
            return CalcEntry::TooComplex;
    }
    switch (cls) {
    case kcsDigit:
        // A point that starts a number is stored as 0 and point, two keys. Entered at 39 keys this
        // gives 41, the end of the typed list.
        if (key == kcDecimalPoint) {
            if (!lastDigit)
                keys_.push_back(kcDigit0);
            keys_.push_back(key);
            allowed_ = 0x69;
        } else {
            keys_.push_back(key);
            allowed_ = 0x6B;
        }
        break;
    case kcsMeasure:
        keys_.push_back(key);
        allowed_ = 0x28;
        break;
    case kcsConstant:
        keys_.push_back(key);
        allowed_ = 0x68;
        break;
    case kcsComponent:
        keys_.push_back(key);
        break;
    case kcsFunction:
    case kcsOpen:
        keys_.push_back(key);
        allowed_ = 0x15;
        ++depth_;
        break;
    case kcsOperator:
        keys_.push_back(key);
        allowed_ = 0x17;
        break;
    case kcsClose: {
        // The innermost group still open decides which closing it is.
        int closes = 0;
        // Whichever close was pressed, the stored one fits the group. For a function holding a
        // bracket, the first close finds the bracket; the second passes that pair with closes back
        // at 0 and reaches the function.
        int16_t closing = kcCloseBracket;
        for (auto it = keys_.rbegin(); it != keys_.rend(); ++it) {
            const CalcKeyClass c = CalcKeyClassOf(*it);
            if (c == kcsClose) {
                ++closes;
            } else if (c == kcsOpen || c == kcsFunction) {
                if (closes == 0) {
                    closing = c == kcsOpen ? kcCloseBracket : kcCloseFunction;
                    break;
                }
                --closes;
            }
        }
        --depth_;
        keys_.push_back(closing);
        allowed_ = 0x28;
        break;
    }
    case kcsNegate:
        keys_.push_back(key);
        // 0x07 leaves out the negate bit, so two negations cannot stand in a row.
        allowed_ = 0x07;
        break;
    case kcsUnit:
        keys_.push_back(key);
        allowed_ = 0x28;
        break;
    }
    return CalcEntry::Entered;
}

// Value 2 with first component 4 is entered as -304 and then -101. If the component is refused,
// the measurement is not tried and that answer is returned.
CalcEntry CalculatorExpression::EnterMeasure(int n)
{
    if (n < 1 || n > static_cast<int>(values_.size()))
        return CalcEntry::Ignored;
    GeoObject* m = values_[static_cast<size_t>(n - 1)];
    if (HasComponents(m)) {
        const int16_t component = GetFormComponent(m, 1);
        if (component == 0)
            return CalcEntry::Ignored;
        const CalcEntry e = Enter(static_cast<int16_t>(kcComponent - component));
        if (e != CalcEntry::Entered)
            return e;
    }
    return Enter(static_cast<int16_t>(kcMeasure - n));
}

// Repeats the tests of Enter on the bits, the point, the power and the depth, but not on the
// length, so a key shown as available can still give TooComplex.
CalcKeyStates CalculatorExpression::KeyStates() const
{
    CalcKeyStates s;
    const bool afterUnit = !keys_.empty() && CalcKeyClassOf(keys_.back()) == kcsUnit;
    s.digits = (allowed_ & caDigit) != 0;
    s.point = (allowed_ & caPoint) && !NumberHasPoint();
    s.operators = (allowed_ & caOperator) != 0;
    s.power = s.operators && !afterUnit;
    s.open = s.functions = s.values = (allowed_ & caOperand) != 0;
    s.close = (allowed_ & caClose) && depth_ > 0;
    s.negate = (allowed_ & caNegate) != 0;
    s.units = (allowed_ & caUnit) != 0;
    s.erase = !keys_.empty();
    s.ok = Complete();
    return s;
}

std::string CalculatorExpression::ValueMenuText(int index) const
{
    if (index < 0 || index >= static_cast<int>(values_.size()))
        return {};
    return CalculatorValueName(values_[static_cast<size_t>(index)]);
}

std::string CalculatorExpression::KeyPlainText(size_t i) const
{
    const int16_t k = keys_[i];
    std::string text;
    if (CalcKeyClassOf(k) == kcsMeasure) {
        text = ValueMenuText(MeasureNumber(k) - 1);
        ShapeMeasureNameInExpression(text, i > 0 && CalcKeyClassOf(keys_[i - 1]) == kcsComponent);
        return text;
    }
    CalcKeyName(k, text, 1);
    if (CalcKeyClassOf(k) == kcsComponent)
        text += "[";
    return text;
}

std::string CalculatorExpression::PlainText(size_t limit) const
{
    std::string text;
    for (size_t i = 0; i < keys_.size(); ++i) {
        const std::string piece = KeyPlainText(i);
        // The dots come on top of the limit, so a limit of 250 can give 253 bytes before the
        // brackets are removed.
        if (text.size() + piece.size() > limit) {
            text += ResString(2486);
            break;
        }
        text += piece;
    }
    RemoveRedundantBrackets(text, false);
    return text;
}

std::string CalculatorExpression::MarkupText(int16_t& openKey) const
{
    std::string text;
    openKey = 0;
    RenderExpressionMarkup(true, keys_, kMarkupLimit, text, LookupValueOfKey, const_cast<CalculatorExpression*>(this),
                           openKey);
    RemoveRedundantBrackets(text, true);
    return text;
}

std::string CalculatorExpression::LabelText() const
{
    std::string text = PlainText(kLabelLimit);
    if (text.size() > kLabelLongest) {
        CutText(text, kLabelCutAt);
        text += ResString(2486);
    }
    return text + ResString(2494);
}

bool CalculatorExpression::Units(bool& consistent, UnitDimension& dimension) const
{
    std::vector<int16_t> stored;
    if (!ConvertTypedKeys(keys_, stored))
        return false;
    ComputeKeyListDimension(stored, consistent, dimension, LookupValue, const_cast<CalculatorExpression*>(this));
    return true;
}

CalculatorExpression::Outcome CalculatorExpression::Create(uint8_t mathFormat, GeoObject*& calculation) const
{
    calculation = nullptr;
    std::vector<int16_t> stored;
    if (!ConvertTypedKeys(keys_, stored))
        return Outcome::TooComplex;
    const std::string label = LabelText();
    // The parents in the order of first use: kcMeasure n becomes parent n.
    std::vector<GeoObject*> parents;
    // The renumbering works on a copy, so the expression stays as typed. With C + A + C typed from
    // a list A, B, C, the keys -102, -100, -102 become -100, -101, -100 and the parents are C, A.
    std::vector<int16_t> renumbered = keys_;
    for (int16_t& k : renumbered) {
        if (!IsMeasureKey(k))
            continue;
        GeoObject* m = ValueOfKey(k);
        if (!m)
            return Outcome::Failed;
        auto it = std::find(parents.begin(), parents.end(), m);
        if (it == parents.end())
            it = parents.insert(parents.end(), m);
        k = static_cast<int16_t>(kcMeasure - (it - parents.begin() + 1));
    }
    if (!ConvertTypedKeys(renumbered, stored))
        return Outcome::TooComplex;
    PointerArray* array = nullptr;
    if (!parents.empty()) {
        array = NewPointerArray(static_cast<int32_t>(parents.size()));
        if (!array)
            return Outcome::Failed;
        std::copy(parents.begin(), parents.end(), array->items());
    }
    const bool made = CreateCalculation(array, stored, calculation, label.c_str(), nullptr, mathFormat);
    // The array only carries the parents into the call and is freed whether or not the calculation
    // was made.
    if (array)
        FreePointerArray(array);
    return made ? Outcome::Created : Outcome::Failed;
}

} // namespace vistrel
