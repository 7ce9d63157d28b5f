#pragma once
// Points bound to paths. A point on a straight object, circle, arc, polygon
// boundary or arc-interior boundary keeps a parameter in param1 from which
// recomputation finds its position; dragging and the point tools need the
// reverse, the nearest point of a path and its parameter. These routines do
// both, in world coordinates (float) and on the screen (int16), and also hold
// the coincidence tolerance, the bisector point of an angle and grid snapping.
//
// Parameters by path:
//   straight   t: position + t * (dx, dy)
//   circle     two int16 words 10000 * (cos, sin) of the direction (see
//              recompute_points.cpp)
//   arc        0..1 chord P1->P3, 1..2 the curve P3->P1, 2..3 radius P1->centre,
//              3..4 radius centre->P3 (P1 = endPoint when pointsInOrder, else
//              startPoint)
//   polygon    0..1 fraction of the perimeter from vertex 0, along screen edges
#include <cstdint>

#include "model/geo_object.h"
#include "model/numeric_helpers.h"

namespace vistrel {

// Coincidence tolerance of constructions that need two distinct points.
bool RealPointsNearlyEqual(RealPoint a, RealPoint b);

// A point on the bisector of angle AVC; false when A or C coincides with V or
// the angle is a straight one.
bool GetBisectorPoint(RealPoint a, RealPoint v, RealPoint c, RealPoint& out);

// Foot of the perpendicular from p, kept within a ray's or segment's ends.
void ProjectOnStraightReal(RealPoint p, const GeoObject& straight, RealPoint& out);
POINT ProjectOnStraightInt(POINT p, const GeoObject& straight);

// Nearest point of a circle; for an arc, a direction past the arc gives the
// nearer end point.
void ProjectOnCircleReal(RealPoint p, const GeoObject& circle, RealPoint& out);
POINT ProjectOnCircleInt(const GeoObject& circle, POINT p);

// The point at parameter t (0..4) of an arc or arc interior's boundary. With
// labelFlag the label anchor: on the curve at the label gap outside it, on a
// chord or radius moved by the integer offset kept in labelDirX.
void GetPointOnArc_REAL(const GeoObject& arc, float t, RealPoint& out, bool labelFlag);

// Nearest boundary point of an arc, sector or arc segment and its parameter.
// keepInside keeps a point on the curve off its ends (1.001..1.999) at the
// screen radius.
void ProjectOnArcInterior(RealPoint p, const GeoObject& arc, float& parameter, bool keepInside,
                          RealPoint& out);

// Cumulative edge fractions of a polygon. Callers that keep a table use this
// size; polygons with more vertices are handled without a table (pass nullptr).
constexpr int kPolygonFractionSlots = 33;

// Perimeter in whole screen pixels and fractions[0..n] (capacity entries at
// most). False, with only the perimeter written, when n + 1 exceeds capacity.
bool GetPolygonEdgeFractions(int32_t& perimeter, float* fractions, int capacity, const GeoObject& interior);

// The world point at perimeter fraction t (0..1); fractions may be nullptr.
// Nothing is written when t lies beyond the last fraction.
void GetPointOnPolygon(const GeoObject& interior, float t, RealPoint& out, const float* fractions);

// Nearest boundary point to the screen point p. With rawIndex the parameter is
// edge index + fraction along it and out the screen foot; otherwise the
// perimeter fraction and the world point.
void ProjectOnPolygon(POINT p, const GeoObject& interior, float& parameter, bool rawIndex, RealPoint& out);

// Foot of p on the screen segment AB, clamped to it, and its fraction.
POINT ProjectOnSegmentInt(POINT p, POINT a, POINT b, float& fraction);

// Grid snapping against the current drawing's coordinate system.
struct GridIndices {
    int32_t first = 0;    // rectangular: column i; polar: radius steps r
    int32_t second = 0;   // rectangular: row j (downward); polar: direction k (0..23)
};

// Polar grid tables, filled at start-up (InitPolarGrid) and on first use.
extern double PolarGridStep;           // pi / 12
extern double PolarDirections[24][2];  // (sin, cos) of k * 15 degrees
void InitPolarGrid();

// A drawing without a coordinate system leaves the point where it is.
void SnapToRectGridReal(RealPoint p, GridIndices& indices, RealPoint& snapped);
void SnapToRectGrid(POINT p, GridIndices& indices, POINT& snapped);
void SnapToPolarGridReal(RealPoint p, GridIndices& indices, RealPoint& snapped);
void SnapToPolarGrid(POINT p, GridIndices& indices, POINT& snapped);

// Gives the screen-geometry refresh these projections (the parameters of
// points on arcs and perimeters, the label anchors of arcs). Start-up calls it
// once; before that those refreshes leave the parameters alone.
void InstallPathHooks();

} // namespace vistrel
