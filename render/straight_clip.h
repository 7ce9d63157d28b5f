#pragma once
// Straight objects against the view. Lines and rays are infinite, so what is
// drawn of them depends on the view: they are carried to the drawing's
// lineClipRect, a rectangle larger than the visible part. The visible part of
// a straight object holds its selection handles, and the marquee of a
// selection drag meets a straight object or a polygon by the tests here.
#include "model/geo_object.h"
#include "model/numeric_helpers.h"
#include "platform/screen_types.h"

namespace vistrel {

// Where the line from p1 through p2 leaves CurrentDravel's lineClipRect, in
// the direction from p1 to p2; p2 itself when the line misses the rectangle.
POINT ClipLineToView(RealPoint p1, RealPoint p2);

// Draws a segment, ray or line between two screen points into CurrentDC
// (the straightedge's preview).
void DrawStraight(POINT p1, POINT p2, uint8_t straightKind);

// Where the drawn part of a straight object enters and leaves r.
POINT FirstVisiblePoint(const StraightObject& obj, const RECT& r);
POINT LastVisiblePoint(const StraightObject& obj, const RECT& r);

// labelAnchor1 and labelAnchor2 at one third and two thirds of the part
// visible in CurrentDravel's visibleRect; 0x7FFF everywhere when off the view.
void UpdateLineLabelAnchors(StraightObject& obj);
constexpr int16_t kAnchorOffView = 0x7FFF;

// Whether a straight object (or axis) or a polygon interior meets r.
bool ObjectIntersectsRect(const GeoObject& obj, const RECT& r);

// The three tests behind it, on screen points with the line y = slope x + intercept.
bool LineMeetsRect(POINT p, POINT q, float slope, float intercept, const RECT& r);
bool RayMeetsRect(POINT p, POINT q, float slope, float intercept, const RECT& r);
bool SegmentMeetsRectTest(POINT p, POINT q, float slope, float intercept, const RECT& r);

} // namespace vistrel
