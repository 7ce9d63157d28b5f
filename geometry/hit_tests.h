#pragma once
// Which object lies under the mouse. HitTestObject tests one object by its
// kind (about 3 pixels around lines and curves); GetPointAtMouse finds the
// point a point-making tool should use (an existing point, an implicit
// intersection of two paths made on the spot, a new point on the one path
// under the mouse, or a new free point, snapped to the grid when asked);
// PickObjectAt picks the single object for the selection arrow and the other
// tools, and never constructs anything unless it is interactive.
#include <cstdint>
#include <functional>

#include "model/geo_object.h"
#include "platform/service.h"

namespace vistrel {

enum PickOutcome : uint8_t {
    poNone = 0,
    poGridPoint = 1,           // within 12 pixels of a grid point while snapping
    poSingleIntersection = 2,  // one implicit intersection, not constructed on request
    poAmbiguous = 3,           // two or more implicit intersections under the mouse
};

constexpr int kHitTolerance = 3;     // pixels around paths
constexpr int kMaxPickHits = 30;
constexpr int kMaxPickIntersections = 10;
constexpr int kGridSnapDistance = 12;

bool HitTestObject(const GeoObject& obj, POINT p);

// True when `object` holds the point (or, with acceptObject, the object) to
// use; `outcome` says whether it was found, created or re-shown.
bool GetPointAtMouse(POINT mouse, bool allowPointOnPath, bool acceptObject, bool& ambiguous, GeoObject*& object,
                     uint8_t& outcome, bool dontConstruct, uint8_t& pickOutcome, POINT& snapPoint);

// The object under the mouse, or nullptr; beeps on an ambiguous pick when
// interactive.
GeoObject* PickObjectAt(POINT mouse, bool interactive, uint8_t& pickOutcome, POINT& snapPoint);

// Parts of the hit tests that live elsewhere.
struct HitTestHooks {
    // HitTestLocus of the locus drawing. Least: never hit.
    Service<bool(const GeoObject& locus, POINT p)> hitTestLocus{"hitTestLocus"};
};
HitTestHooks& GetHitTestHooks();

// The winding test of a polygon's screen vertices: inside when wound an odd
// number of times and not on an edge.
bool PointInPolygonWinding(const POINT* vertices, int n, POINT m);

} // namespace vistrel
