#pragma once
// Where two paths meet: two straight objects in one point, a straight object
// and a circle or arc in up to two, two circles or arcs in up to two. Each
// routine computes one point in world coordinates and says whether it lies
// within both objects (a ray or segment ends where it ends, an arc covers only
// its span).
//
// Which point is the first: for a straight object and a circle, the one with
// the smaller parameter along the straight object (0 at position, 1 at
// position2); for two circles C1, C2, the one to the left of the direction
// from c1 to c2 as seen on the screen.
#include <cstdint>

#include "model/geo_object.h"
#include "model/numeric_helpers.h"

namespace vistrel {

// Straight objects and axes.
bool IntersectLines(const StraightObject& a, const StraightObject& b, RealPoint& p);
// tangent is set when the straight object only touches the circle.
// c is a circle or an arc (kind okArc limits the point to its span).
bool IntersectLineCircle(const StraightObject& s, const CircleObject& c, bool first, RealPoint& p,
                         bool& tangent);
bool IntersectCircles(const CircleObject& c1, const CircleObject& c2, bool first, RealPoint& p);

bool PointWithinArcSpan(RealPoint p, const ArcObject& arc);

// Whether X and Y already share the point where they meet through the points
// that define them: 0 none, 1 a common defining point, 2 a point made on the
// other object (midpoint, point on a straight object or on a circle).
int16_t SharedPointKind(const GeoObject& x, const GeoObject& y, POINT mouse);

} // namespace vistrel
