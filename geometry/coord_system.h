#pragma once
// The coordinate-system object of a drawing: an origin and a unit length in
// pixels per unit. Its two axes are straight objects of kind okAxis that
// depend on it (param1 the number 1 for the x axis and 0 for the y axis,
// param2 the coordinate system).
#include <cstdint>

#include "model/geo_object.h"

namespace vistrel {

constexpr int32_t kCoordSystemRecordSize = 181;

struct CoordSystemObject : GeoObject {
    RealPoint origin;        // drawing coordinates
    // Pixels per unit; negative for a system whose unit point lies left of
    // its origin. Exactly 0 makes the system undefined.
    double unitLength = 0;
};
static_assert(sizeof(CoordSystemObject) <= NativeRecordBytes(kCoordSystemRecordSize));

inline CoordSystemObject* AsCoordSystem(GeoObject* o) { return static_cast<CoordSystemObject*>(o); }
inline const CoordSystemObject* AsCoordSystem(const GeoObject* o) { return static_cast<const CoordSystemObject*>(o); }

} // namespace vistrel
