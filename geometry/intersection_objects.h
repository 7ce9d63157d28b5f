#pragma once
// Intersection points as objects: made (or reused) with their two parents,
// after asking the user when the point is undefined at present or the two
// objects already share a point; recorded into the script being recorded and
// into the undo list. The computation itself is geometry/intersections.h.
#include <cstdint>

#include "model/geo_object.h"

namespace vistrel {

// The out object after the user declined the first question.
GeoObject* DeclinedConstruction();

// World position of an intersection point that is undefined when made.
constexpr float kUndefinedIntersectionPos = 32000.0f;

// Two straight objects. False when the user declined or memory ran out.
bool ConstructLineIntersection(GeoObject* a, GeoObject* b, GeoObject*& out, uint8_t& outcome);

// A straight object or circle or arc A with a circle or arc B. When both
// points are wanted, out is the second.
bool ConstructCurveIntersection(GeoObject* a, GeoObject* b, bool wantFirst, bool wantSecond, bool askWhenMissing,
                                bool askWhenNone, GeoObject*& out, uint8_t& outcome);

} // namespace vistrel
