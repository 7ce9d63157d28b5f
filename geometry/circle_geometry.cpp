#include "geometry/circle_geometry.h"

#include <cmath>
#include <numbers>

#include "model/geo_object.h"
#include "model/link_cells.h"

namespace vistrel {

namespace {

using Ext = long double;

constexpr float kCoordinateLimit = 32700.0f;
constexpr Ext kEighth = std::numbers::pi_v<Ext> / 4;

// Reference offsets of the angle of a point seen from a centre: only the
// direction matters, but both values are kept as the routines had them.
constexpr float kConstructorReference = 10.0f;
constexpr float kAnglesReference = 16.0f;

bool ClampSide(Ext value, int16_t& result)
{
    if (value < -kCoordinateLimit || value > kCoordinateLimit) {
        result = 0;
        return false;
    }
    result = RoundToInt16Clamped(static_cast<float>(value));
    return true;
}

// The circle's screen square; each side through the range test.
bool ArcCircleRect(RealPoint centre, float radius, RECT& circleRect,
                   bool (*clamp)(float, int16_t&))
{
    bool ok = true;
    Ext cx = centre.x, cy = centre.y, r = radius;
    ok &= clamp(static_cast<float>(cx - r), circleRect.left);
    ok &= clamp(static_cast<float>(cy - r), circleRect.top);
    ok &= clamp(static_cast<float>(cx + r + 1), circleRect.right);
    ok &= clamp(static_cast<float>(cy + r + 1), circleRect.bottom);
    return ok;
}

// start raised by whole turns until it is not below end. Angles read from a
// file may be anything: non-finite values are left alone and a huge gap is
// closed in one step, so the loop always ends.
void RaiseByTurns(float& start, float end)
{
    if (!std::isfinite(start) || !std::isfinite(end)) return;
    if (end - start > 64) start += 8 * std::floor((end - start) / 8);
    for (int i = 0; i < 16 && start < end; ++i) start += 8;
}

RealPoint ParentPosition(const GeoObject& object, int n, bool& found)
{
    const GeoObject* parent = GetNthParent(&object, n);
    if (parent == nullptr || parent->kind != okPoint) {
        found = false;
        return {};
    }
    return AsPoint(parent)->position;
}

} // namespace

float ArcAngleOfPoint(RealPoint p, RealPoint centre, float referenceOffset)
{
    RealPoint reference{centre.x + referenceOffset, centre.y};
    double angle = 0;
    AngleBetweenVectors(p, centre, reference, angle);
    return static_cast<float>(static_cast<Ext>(angle) / kEighth + 8);
}

bool CheckCircleCoordinate(float& value)
{
    if (value < -kCoordinateLimit || value > kCoordinateLimit) {
        value = 0;
        return false;
    }
    return true;
}

bool ClampArcCoordinate(float value, int16_t& result) { return ClampSide(value, result); }

bool ClampArcOnCircleCoordinate(float value, int16_t& result) { return ClampSide(value, result); }

bool MakeCircleFromCentrePoint(RealPoint centre, RealPoint point, float& radius, RECT& box)
{
    Ext dx = static_cast<Ext>(point.x) - centre.x;
    Ext dy = static_cast<Ext>(point.y) - centre.y;
    float r = static_cast<float>(std::sqrt(dx * dx + dy * dy));
    float values[5] = {
        r,
        static_cast<float>(static_cast<Ext>(centre.x) - r),
        static_cast<float>(static_cast<Ext>(centre.y) - r),
        static_cast<float>(static_cast<Ext>(centre.x) + r + 1),
        static_cast<float>(static_cast<Ext>(centre.y) + r + 1),
    };
    bool ok = true;
    for (float& v : values) ok &= CheckCircleCoordinate(v);
    box.left = RoundToInt16Clamped(values[1]);
    box.top = RoundToInt16Clamped(values[2]);
    box.right = RoundToInt16Clamped(values[3]);
    box.bottom = RoundToInt16Clamped(values[4]);
    radius = values[0];
    return ok;
}

void CircleBoundsRect(RealPoint centre, float radius, RECT& rect)
{
    Ext cx = centre.x, cy = centre.y, r = radius;
    rect.left = RoundToInt16Clamped(static_cast<float>(cx - r));
    rect.top = RoundToInt16Clamped(static_cast<float>(cy - r));
    rect.right = RoundToInt16Clamped(static_cast<float>(cx + r + 1));
    rect.bottom = RoundToInt16Clamped(static_cast<float>(cy + r + 1));
}

bool MakeCircleThroughThreePoints(RealPoint p1, RealPoint p2, RealPoint p3, RealPoint& centre,
                                  float& radius, RealPoint& startPoint, RealPoint& endPoint,
                                  float& startAngle, float& endAngle, RECT& bounds, RECT& circleRect,
                                  uint8_t& pointsInOrder)
{
    Ext m12x = (static_cast<Ext>(p1.x) + p2.x) / 2, m12y = (static_cast<Ext>(p1.y) + p2.y) / 2;
    Ext m23x = (static_cast<Ext>(p2.x) + p3.x) / 2, m23y = (static_cast<Ext>(p2.y) + p3.y) / 2;
    // A vertical bisector gets the slope 32767 in place of an infinite one;
    // stored drawings rely on the slightly displaced centre this gives.
    Ext k1 = p2.y == p1.y ? 32767 : -(static_cast<Ext>(p2.x) - p1.x) / (static_cast<Ext>(p2.y) - p1.y);
    Ext k2 = p3.y == p2.y ? 32767 : -(static_cast<Ext>(p3.x) - p2.x) / (static_cast<Ext>(p3.y) - p2.y);
    if (k1 == k2) return false;

    Ext cx = (k1 * m12x - k2 * m23x - m12y + m23y) / (k1 - k2);
    Ext cy = (cx - m12x) * k1 + m12y;
    centre = {static_cast<float>(cx), static_cast<float>(cy)};
    Ext rx = p1.x - cx, ry = p1.y - cy;
    radius = static_cast<float>(std::sqrt(rx * rx + ry * ry));

    float a1 = ArcAngleOfPoint(p1, centre, kConstructorReference);
    float a2 = ArcAngleOfPoint(p2, centre, kConstructorReference);
    float a3 = ArcAngleOfPoint(p3, centre, kConstructorReference);
    if ((a1 < a2 && a2 < a3) || (a2 < a3 && a3 < a1) || (a3 < a1 && a1 < a2)) {
        pointsInOrder = 1;
        startPoint = p3;
        startAngle = a3;
        endPoint = p1;
        endAngle = a1;
    } else {
        pointsInOrder = 0;
        startPoint = p1;
        startAngle = a1;
        endPoint = p3;
        endAngle = a3;
    }
    RaiseByTurns(endAngle, startAngle);

    bool ok = ArcCircleRect(centre, radius, circleRect, ClampArcCoordinate);
    if (ok) GetArcBoundsRect(false, startAngle, endAngle, startPoint, endPoint, circleRect, bounds);
    return ok;
}

bool MakeArcOnCircle(RealPoint c, RealPoint s, RealPoint e, float& radius, RealPoint& startPoint,
                     RealPoint& endPoint, float& startAngle, float& endAngle, RECT& bounds,
                     RECT& circleRect)
{
    Ext sx = static_cast<Ext>(s.x) - c.x, sy = static_cast<Ext>(s.y) - c.y;
    Ext r = std::sqrt(sx * sx + sy * sy);
    radius = static_cast<float>(r);
    startPoint = s;
    startAngle = ArcAngleOfPoint(s, c, kConstructorReference);

    // E carried onto the circle along its ray from the centre, dividing by
    // the larger component so that nothing overflows.
    Ext dx = static_cast<Ext>(e.x) - c.x, dy = static_cast<Ext>(e.y) - c.y;
    Ext rr = radius;
    if (std::fabs(dy) >= std::fabs(dx)) {
        Ext u = dx / dy;
        Ext a = rr / std::sqrt(u * u + 1);
        if (e.y > c.y)
            endPoint = {static_cast<float>(c.x + u * a), static_cast<float>(c.y + a)};
        else
            endPoint = {static_cast<float>(c.x - u * a), static_cast<float>(c.y - a)};
    } else {
        Ext u = dy / dx;
        Ext a = rr / std::sqrt(u * u + 1);
        if (e.x > c.x)
            endPoint = {static_cast<float>(c.x + a), static_cast<float>(c.y + u * a)};
        else
            endPoint = {static_cast<float>(c.x - a), static_cast<float>(c.y - u * a)};
    }

    RealPoint reference{c.x + kConstructorReference, c.y};
    double rawS = 0, rawE = 0;
    AngleBetweenVectors(s, c, reference, rawS);
    AngleBetweenVectors(e, c, reference, rawE);
    if (std::fabs(rawS - rawE) < 1e-8) return false;   // the arc would be empty or full

    endAngle = ArcAngleOfPoint(e, c, kConstructorReference);
    bool ok = ArcCircleRect(c, radius, circleRect, ClampArcOnCircleCoordinate);
    if (ok) GetArcBoundsRect(false, startAngle, endAngle, startPoint, endPoint, circleRect, bounds);
    return ok;
}

void ComputeArcAngles(ArcObject& arc)
{
    arc.startAngle = ArcAngleOfPoint(arc.startPoint, arc.position, kAnglesReference);
    arc.endAngle = ArcAngleOfPoint(arc.endPoint, arc.position, kAnglesReference);
    RaiseByTurns(arc.startAngle, arc.endAngle);
}

void GetArcBoundsRect(bool includeCentre, float& startAngle, float endAngle, RealPoint startPoint,
                      RealPoint endPoint, const RECT& circleRect, RECT& bounds)
{
    RaiseByTurns(startAngle, endAngle);
    POINT s, e;
    RealPointToPoint(startPoint, s);
    RealPointToPoint(endPoint, e);
    RectFromPoints(s, e, bounds);

    // Every extreme point of the circle passed between the two ends lies on
    // the arc: quarter k ends at angle 2k + 2 (10 below, 12 left, 14 above, 16 right).
    // A whole turn passes all four; more than that (angles read from a file)
    // adds nothing.
    int32_t firstQuarter = 0, lastQuarter = -1;
    if (std::fabs(endAngle) < 1e6f && std::fabs(startAngle) < 1e6f) {
        firstQuarter = static_cast<int32_t>(std::trunc(endAngle)) / 2;
        lastQuarter = static_cast<int32_t>(std::trunc(startAngle)) / 2 - 1;
        if (lastQuarter > firstQuarter + 3) lastQuarter = firstQuarter + 3;
    }
    for (int32_t k = firstQuarter; k <= lastQuarter; ++k) {
        switch (((k % 4) + 4) % 4) {
        case 0: bounds.bottom = circleRect.bottom; break;
        case 1: bounds.left = circleRect.left; break;
        case 2: bounds.top = circleRect.top; break;
        default: bounds.right = circleRect.right; break;
        }
    }

    if (includeCentre) {
        int16_t cx = static_cast<int16_t>((circleRect.left + circleRect.right) / 2);
        int16_t cy = static_cast<int16_t>((circleRect.top + circleRect.bottom) / 2);
        if (cx < bounds.left) bounds.left = cx;
        else if (cx > bounds.right) bounds.right = cx;
        if (cy < bounds.top) bounds.top = cy;
        else if (cy > bounds.bottom) bounds.bottom = cy;
    }
}

void ComputeArcParameter(ArcObject& arc)
{
    bool found = true;
    RealPoint p1 = ParentPosition(arc, 1, found);
    RealPoint p2 = ParentPosition(arc, 2, found);
    RealPoint p3 = ParentPosition(arc, 3, found);
    if (!found) return;
    float a = DirectionPseudoAngle(arc.position, p1, 0);
    float b = DirectionPseudoAngle(arc.position, p2, 0);
    float c = DirectionPseudoAngle(arc.position, p3, 0);
    bool reversed = (a < b && b < c) || (b < c && c < a) || (c < a && a < b);
    // The end angle may lie up to two turns above the pseudo-angles' range
    // (it is raised above the start before the start is raised above it), so
    // b is raised by as many turns as it takes, not by one.
    RaiseByTurns(b, arc.endAngle);
    // Pseudo-angles against the arc's linear end angles: they agree only at
    // multiples of 45 degrees, and the parameter is kept as they give it.
    float t = (b - arc.endAngle) / (arc.startAngle - arc.endAngle);
    arc.param1.real = reversed ? -t : t;
}

void StoreArcEndDistance(ArcObject& arc)
{
    bool found = true;
    RealPoint end = ParentPosition(arc, 3, found);
    if (!found) return;
    Ext dx = static_cast<Ext>(end.x) - arc.position.x;
    Ext dy = static_cast<Ext>(end.y) - arc.position.y;
    arc.param1.real = static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

} // namespace vistrel
