#pragma once
// Numbers, units and their words as the program shows them: a real with a
// given number of decimals and the locale's decimal separator, a measure with
// its unit word, a constant with its short unit, the unit text of a derived
// quantity (plain words or markup) and a type name joined to an object name.
// Texts are GBK.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "model/payload_records.h"
#include "model/unit_settings.h"
#include "model/units.h"
#include "platform/service.h"

namespace vistrel {

// UnitSettings (precisions and units of a drawing and of the preferences)
// and UnitDimension (the powers of a measured value: a length is (1, 0), an
// area (2, 0), an angle (0, 1), a ratio (0, 0), coordinates and equations
// (99, -99)) are the model's records, so that a measurement's dimension and a
// drawing's units go to the formatters as they are.

// Locale globals, written once by LoadLocaleTextSettings.
extern char DecimalSeparator;
extern char ThousandSeparator;        // loaded, not used
extern uint8_t PowerWordAfter;        // plain units: "square" after the unit word
extern uint8_t TypeNameFirst;         // FormatKindAndName: type name before the name
extern std::string TypeNameSeparator;
extern uint8_t NumberBeforeUnit;      // FormatMeasure: number before the unit word
extern std::string NumberUnitSeparator;   // at most 39 bytes
extern uint8_t HiddenWordFirst;       // undo texts: "hidden" before the type name

// Bits of UnitLayoutTable.
enum UnitLayoutBit : uint8_t {
    ulDistanceSecondForm = 0x01,
    ulAngleSecondForm = 0x04,
    ulNegativePowers = 0x10,
    ulQuotient = 0x20,
    ulAngleFirst = 0x40,
};

// Indexed by 3 * class(lengthPower) + class(anglePower), a power's class being
// 0 positive, 1 zero, 2 negative.
extern const uint8_t UnitLayoutTable[9];

// Where the formatters find units: those of the current drawing and those of
// the preferences. The shell installs them; until then both are the defaults.
// Seams for the tests, not services: empty gives the current drawing's
// units and the preferences'.
struct UnitSources {
    std::function<UnitSettings()> documentUnits;
    std::function<UnitSettings()> preferenceUnits;
};
UnitSources& GetUnitSources();
// The units of the preferences (texts that belong to no drawing use them).
UnitSettings PreferenceUnits();

// Loads the locale globals from the string table and the platform's locale
// settings, with "." and "," when the locale leaves a separator unset.
void LoadLocaleTextSettings();

// x with n decimals. Halfway cases go away from zero after x is taken to 18
// significant digits (0.125 at two places is 0.13); a negative x shows its
// minus even when every digit is 0, except values above -0.0001 with fewer
// than 4 decimals, which show as 0.
std::string FormatReal(int16_t n, long double x);
void FormatReal(int16_t n, long double x, std::string& dest);

// Number and unit word in the locale's order, with the units of the current
// drawing (fromDocument) or of the preferences. x is in display units.
void FormatMeasure(long double x, std::string& dest, bool isDistance, bool fromDocument);

// A constant stored as the float whose bit pattern is high * 65536 + low, with
// its short unit and without trailing zeros: kind -25 an angle in radians,
// -26 a distance in pixels, any other kind a plain number at 5 decimals.
void FormatValueWithUnit(int16_t kind, int16_t high, int16_t low, const UnitSettings& units, std::string& dest);

// The unit text of a dimension, plain or as markup (math). With
// allowShortAngle, a plain angle in degrees gives the degree sign alone and
// sets shortAngle (the caller writes it right after the number).
void FormatMeasureUnits(const UnitDimension& dim, std::string& dest, int16_t size, bool math, bool& shortAngle,
                        bool allowShortAngle);

// One unit word with its power: group 1056 (distance) or 1072 (angle), index
// the unit + 1.
void FormatUnitPower(int16_t group, int16_t index, int16_t power, bool secondForm, bool math, std::string& dest);

// Type name and object name in the locale's order, at most size - 1 bytes.
void FormatKindAndName(std::string_view name, int16_t typeId, std::string& dest, int16_t size);

} // namespace vistrel
