#pragma once
// Points bound to a path (a straight object, circle, arc, polygon boundary or
// point locus), made by the point tools over a path, the script players and
// the Point On Object command; and FinishNewObject, the last step of every
// construction: recompute, refresh the screen geometry, draw and select.
#include <cstdint>

#include "model/geo_object.h"

namespace vistrel {

// Recomputes the new object and its screen data; draws it (and selects it
// when asked) unless it is undefined or hidden.
void FinishNewObject(GeoObject* obj, bool select);

// Each makes a point on the path with its parameter; false (out nullptr)
// when the record cannot be had. c and s of a circle are the direction from
// the centre, (x - cx) / r and (y - cy) / r.
bool NewPointOnStraight(GeoObject* path, float t, bool select, GeoObject*& out);
bool NewPointOnCircle(GeoObject* path, float c, float s, bool select, GeoObject*& out);
bool NewPointOnArc(GeoObject* path, float t, bool select, GeoObject*& out);
bool NewPointOnPerimeter(GeoObject* path, float t, bool select, GeoObject*& out);

// The point of the path nearest to a screen point; nothing for interiors.
void NewPointOnObjectAt(POINT mouse, GeoObject* path, bool select, GeoObject*& out);

// Construct > Point On Object: one point at a random place on each selected
// path, oldest selected first, in one undo step. 40 or more paths: a beep.
void DoPointOnObject();
constexpr int kPointOnObjectLimit = 40;

} // namespace vistrel
