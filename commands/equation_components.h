#pragma once
// The components of coordinates and equation measurements: the numbers of a
// point's coordinates or of a line's or circle's equation, in the units of
// the drawing's coordinate system.
#include <cstdint>
#include <string>

#include "geometry/coordinate_systems.h"
#include "model/dravel.h"
#include "model/geo_object.h"

namespace vistrel {

// EquationForm is the drawing's (model/dravel.h).

enum EquationComponent : int16_t {
    ecNone = 0,
    ecX = 1,
    ecY = 2,
    ecR = 3,
    ecTheta = 4,
    ecM = 5,
    ecB = 6,
    ecUnused = 7,
    ecA = 8,
    ecCoefB = 9,
    ecC = 10,
    ecX1 = 11,
    ecY1 = 12,
    ecRadius = 13,
    ecD = 14,
    ecE = 15,
    ecF = 16,
};
constexpr int kComponentCount = 16;

// The component's name; with axisNames, x and y are the labels of the
// current drawing's axes when it has them.
void GetComponentName(int16_t component, std::string& text, bool axisNames);
// GetAxisNamesText, "(x, y)" of the axes' labels, is the coordinate
// systems' (geometry/coordinate_systems.h).
// Component at position 1..3 of the measurement's form; 0 past its end.
int16_t GetFormComponent(const GeoObject* measurement, int position);
// GetComponentValue is declared in commands_services.h.

} // namespace vistrel
