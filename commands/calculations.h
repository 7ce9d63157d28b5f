#pragma once
// Calculations: measurements whose value is an expression over other
// measurements, stored as calculator keys (CalcKey). The keys are turned
// into tokens for the expression engine, checked for their units, and shown
// as text. Key lists come from files as well as from the calculator.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "commands/commands_services.h"
#include "commands/expression_engine.h"
#include "model/payload_records.h"

namespace vistrel {

constexpr int kStoredKeysMax = 40;
constexpr int kTypedKeysMax = 41;

// The measurement object of kcMeasure n (n from 1); nullptr when there is none.
using CalcMeasureLookup = GeoObject* (*)(void* context, int n);

// The state of the token source over one stored key list. A key that is not
// in the stored form, or that runs past the end, gives a token of no known
// kind, which the compiler refuses.
struct CalcTokenSource {
    std::span<const int16_t> keys;
    size_t index = 0;
    CalcMeasureLookup lookup = nullptr;
    void* lookupContext = nullptr;
};

constexpr uint8_t kBadCalcToken = 0xFF;

RpnToken NextCalcToken(void* source);
bool IsFoldableCalcFunction(int16_t code);

// Compiles a stored key list; nil when memory is short or the list is bad.
RpnProgram* CompileCalcKeys(std::span<const int16_t> keys, CalcMeasureLookup lookup, void* context,
                            RpnCompileStatus* status = nullptr);
// The key list of a calculation record (empty when its count is damaged).
std::span<const int16_t> CalculationKeyList(const GeoObject* calculation);
// The lookup of a stored calculation: its n-th parent.
GeoObject* CalculationParentLookup(void* calculation, int n);

// A measurement's name as an expression's plain text shows it: after a
// component key only what follows its first blank, closing the component's
// bracket; else bracketed when it is compound.
void ShapeMeasureNameInExpression(std::string& text, bool afterComponent);
// True when a key list refers to measurements: a kcMeasure n, or a component of one.
bool KeysNameMeasurements(std::span<const int16_t> keys);
// The 32-bit real of two keys, high half first, and back.
float KeysToReal(int16_t high, int16_t low);
void RealToKeys(float value, int16_t& high, int16_t& low);

bool ParseNumberKeys(std::span<const int16_t> typed, size_t& index, float& value);
bool ConvertTypedKeys(std::span<const int16_t> typed, std::vector<int16_t>& stored);

void ComputeKeyListDimension(std::span<const int16_t> keys, bool& consistent, UnitDimension& dimension,
                             CalcMeasureLookup lookup, void* context);

struct PointerArray;
// Creates a calculation over the parents (its kcMeasure n is parent n) from a
// stored key list: named from the expression unless a name is given,
// unit-checked, compiled, evaluated, added, drawn, recorded and undoable.
bool CreateCalculation(PointerArray* parents, std::span<const int16_t> keys, GeoObject*& result, const char* labelText,
                       const char* nameText, uint8_t mathFormat);

// A measurement as the calculator's list of values names it: its name, or
// the name of the object a coordinates or equation measurement measures
// ("未定义" when there is none).
std::string CalculatorValueName(GeoObject* measurement);
// The names of a calculation as they are made from its keys and its
// parents' names when it is created: the markup name (CalculationNameText)
// and the plain label the calculator gives it (CalculationLabelText), each
// ending with " = ".
std::string CalculationNameText(GeoObject* calculation);
std::string CalculationLabelText(GeoObject* calculation);
// Which of the two a calculation shows as they would be made now
// (kMadeNameText, kMadeLabelText); after its parents' names changed, those
// are made again and the text laid out.
uint32_t MadeCalculationNames(GeoObject* calculation);
void RemakeCalculationNames(GeoObject* calculation, uint32_t parts);

// Text routines of names and expressions.
void RemoveRedundantBrackets(std::string& text, bool math);
// TrimLeadingBlanks is the renderer's (render/auto_labels.h).
void TrimTrailingBlanks(std::string& text);
void FunctionKeyName(int16_t key, std::string& text, bool axisNames);

} // namespace vistrel
