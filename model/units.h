#pragma once
// Display units of a drawing's angles and distances.
#include <cstdint>

namespace vistrel {

enum AngleUnit : uint8_t {
    auDegrees = 0,
    auDirectedDegrees = 1,
    auRadians = 2,
};

enum DistanceUnit : uint8_t {
    duInches = 0,
    duCentimetres = 1,
    duPixels = 2,
};

} // namespace vistrel
