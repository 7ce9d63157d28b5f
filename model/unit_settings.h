#pragma once
// Precisions and units of a drawing's measurements (and of the preferences').
// Eight bytes in the stored drawing block: three int16 then two unit bytes.
#include <cstdint>

#include "model/units.h"

namespace vistrel {

struct UnitSettings {
    int16_t anglePrecision = 0;     // decimals, 0..3
    int16_t distancePrecision = 0;
    int16_t calcPrecision = 0;
    uint8_t angleUnit = auDegrees;         // AngleUnit
    uint8_t distanceUnit = duInches;       // DistanceUnit
};
static_assert(sizeof(UnitSettings) == 8);

constexpr bool operator==(const UnitSettings& a, const UnitSettings& b)
{
    return a.anglePrecision == b.anglePrecision && a.distancePrecision == b.distancePrecision &&
           a.calcPrecision == b.calcPrecision && a.angleUnit == b.angleUnit && a.distanceUnit == b.distanceUnit;
}

} // namespace vistrel
