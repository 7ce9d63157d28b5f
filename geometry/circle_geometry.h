#pragma once
// Circles and arcs from their defining points: the circle of a centre and a
// point, the circle and arc through three points, the arc on a circle between
// two points, the end angles of an arc, the screen rectangles of circles and
// arcs, and the two stored parameters of arcs.
//
// Arc angles are in eighths of a turn, clockwise on the screen from +x and
// offset by 8 (right 8, below 10, above 6, left 12). After every update
// startAngle >= endAngle and startAngle < endAngle + 8: the arc holds the
// directions between endAngle and startAngle.
#include <cstdint>

#include "model/geo_object.h"
#include "model/numeric_helpers.h"

namespace vistrel {

// Range tests of the constructors: a value below -32700 or above 32700 fails
// and becomes 0.
bool CheckCircleCoordinate(float& value);
// Fails (result 0) beyond +-32700, otherwise rounds with clamping.
bool ClampArcCoordinate(float value, int16_t& result);
bool ClampArcOnCircleCoordinate(float value, int16_t& result);

bool MakeCircleFromCentrePoint(RealPoint centre, RealPoint point, float& radius, RECT& box);
// (cx - r, cy - r, cx + r + 1, cy + r + 1) rounded, without range test.
void CircleBoundsRect(RealPoint centre, float radius, RECT& rect);

// Fails for collinear points (equal bisector slopes) and for a box beyond
// +-32700; callers test coincident points first.
bool MakeCircleThroughThreePoints(RealPoint p1, RealPoint p2, RealPoint p3, RealPoint& centre,
                                  float& radius, RealPoint& startPoint, RealPoint& endPoint,
                                  float& startAngle, float& endAngle, RECT& bounds, RECT& circleRect,
                                  uint8_t& pointsInOrder);
bool MakeArcOnCircle(RealPoint c, RealPoint s, RealPoint e, float& radius, RealPoint& startPoint,
                     RealPoint& endPoint, float& startAngle, float& endAngle, RECT& bounds,
                     RECT& circleRect);

// startAngle and endAngle of an arc from its centre and end points.
void ComputeArcAngles(ArcObject& arc);
// Bounds of an arc (sector: includeCentre) from its end points and the circle's
// square; raises startAngle above endAngle.
void GetArcBoundsRect(bool includeCentre, float& startAngle, float endAngle, RealPoint startPoint,
                      RealPoint endPoint, const RECT& circleRect, RECT& bounds);

// param1 of an arc through three points (from its parents' positions).
void ComputeArcParameter(ArcObject& arc);
// param1 of an arc on a circle: the distance from the centre to parent 3.
void StoreArcEndDistance(ArcObject& arc);

// Angle of p seen from centre, in eighths of a turn in [4, 12]: the directed
// angle from p to a reference point to the right of the centre.
float ArcAngleOfPoint(RealPoint p, RealPoint centre, float referenceOffset);

} // namespace vistrel
