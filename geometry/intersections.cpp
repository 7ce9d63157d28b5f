/*
 * Computes where straight objects, circles and arcs meet in world coordinates, and tells whether
 * two objects already share a point by construction. The solvers work in double precision on the
 * endless line or full circle, then check ray and segment ends and arc spans. Where there are two
 * solutions, first and second follow the straight object's direction, or the side of the line from
 * one centre to the other, so the order of two circles matters. A false result means there is no
 * usable point, though p may already have been overwritten.
 */
#include "geometry/intersections.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <utility>

#include "geometry/screen_geometry_hooks.h"
#include "model/link_cells.h"
#include "model/shell_hooks.h"

namespace vistrel {

namespace {

// Points a little outside a ray or segment still count, so that an end point
// lying on the other path is found whichever way the object points.
constexpr double kEndTolerance = 0.0001;
// A line whose distance from the centre is within this much of the radius counts as touching: for
// radius 5, from 4.9998 to 5.0002.
constexpr double kTangentTolerance = 0.0002;
constexpr double kTangentEndTolerance = 5e-5;
constexpr double kIntersectionLimit = 32767;

// Whether the point (x, y) lies within the straight object's extent, judged
// along the axis on which its direction is largest.
bool WithinStraightExtent(const StraightObject& s, double x, double y)
{
    if (s.straightKind == strLine) return true;
    double dx = static_cast<double>(s.position2.x) - s.position.x;
    double dy = static_cast<double>(s.position2.y) - s.position.y;
    double along, extent;
    if (std::fabs(dy) > std::fabs(dx)) {
        along = (y - s.position.y) / dy * std::fabs(dy);
        extent = std::fabs(dy);
    } else {
        // Dividing by the signed component and multiplying by its size gives the distance
        // travelled in the object's own direction. For an object from (0, 0) to (-10, 2), x = -4
        // gives along = 4 of an extent of 10.
        along = (x - s.position.x) / dx * std::fabs(dx);
        extent = std::fabs(dx);
    }
    if (along < -kEndTolerance) return false;
    if (s.straightKind == strSegment && along > extent + kEndTolerance) return false;
    return true;
}

bool IsArc(const CircleObject& c) { return c.kind == okArc; }

// For a line put into the circle's equation, the sign tells whether it reaches a circle of the
// given radius. The same a, b and k serve the enlarged, reduced and true radius.
double Discriminant(double a, double b, double k, double radiusSq) { return b * b - 4 * a * (k - radiusSq); }

} // namespace

bool IntersectLines(const StraightObject& a, const StraightObject& b, RealPoint& p)
{
    double x, y;
    if (a.dx == 0) {
        if (b.dx == 0) return false;   // both vertical: parallel
        x = a.position.x;
        y = static_cast<double>(b.slope) * x + b.intercept;
    } else if (b.dx == 0) {
        x = b.position.x;
        y = static_cast<double>(a.slope) * x + a.intercept;
    } else {
        // Coincident lines are refused here too, and the division below cannot meet a zero
        // difference of slopes.
        if (a.slope == b.slope) return false;
        x = (static_cast<double>(b.intercept) - a.intercept) / (static_cast<double>(a.slope) - b.slope);
        y = static_cast<double>(a.slope) * x + a.intercept;
    }
    // Written as a negated range so that a NaN coordinate is rejected as well.
    if (!(x > -kIntersectionLimit && x < kIntersectionLimit && y > -kIntersectionLimit && y < kIntersectionLimit))
        return false;
    p = {static_cast<float>(x), static_cast<float>(y)};
    return WithinStraightExtent(a, x, y) && WithinStraightExtent(b, x, y);
}

bool IntersectLineCircle(const StraightObject& s, const CircleObject& c, bool first, RealPoint& p,
                         bool& tangent)
{
    tangent = false;
    const double r = c.radius, cx = c.position.x, cy = c.position.y;
    const double x0 = s.position.x, y0 = s.position.y;
    const double rInSq = (r - kTangentTolerance) * (r - kTangentTolerance);
    const double rOutSq = (r + kTangentTolerance) * (r + kTangentTolerance);
    const double rSq = r * r;

    double x1, y1, t1, x2, y2, t2, d;
    if (s.dx == 0) {
        double e = (cx - x0) * (cx - x0);
        if (e > rOutSq) return false;
        double h = 0;
        if (e > rInSq) tangent = true;
        else h = std::sqrt(std::max(0.0, rSq - e));
        // A vertical straight object goes on to the end and arc tests even
        // when it only touches.
        d = s.dy;
        x1 = x2 = x0;
        y1 = cy - h;
        y2 = cy + h;
        t1 = (y1 - y0) / d;
        t2 = (y2 - y0) / d;
    } else if (std::fabs(s.slope) > 1) {
        // Steep: solved for y on x = m'y + b'.
        const double m = static_cast<double>(s.dx) / s.dy;
        const double bb = x0 - m * y0;
        const double a = m * m + 1;
        const double u = bb - cx;
        const double b = 2 * m * u - 2 * cy;
        const double k = cy * cy + u * u;
        // Missing even the enlarged circle means no contact; reaching it without crossing the
        // reduced one means touching.
        if (Discriminant(a, b, k, rOutSq) < 0) return false;
        if (Discriminant(a, b, k, rInSq) <= 0) {
            // The touching point is taken as it is, without the end and arc
            // tests: stored drawings keep tangency points off a segment.
            double y = -b / (2 * a);
            p = {static_cast<float>(m * y + bb), static_cast<float>(y)};
            tangent = true;
            return true;
        }
        double root = std::sqrt(std::max(0.0, Discriminant(a, b, k, rSq)));
        d = s.dy;
        y1 = (-b - root) / (2 * a);
        y2 = (-b + root) / (2 * a);
        x1 = m * y1 + bb;
        x2 = m * y2 + bb;
        t1 = (y1 - y0) / d;
        t2 = (y2 - y0) / d;
    } else {
        const double m = s.slope;
        const double v = static_cast<double>(s.intercept) - cy;
        const double a = m * m + 1;
        const double b = 2 * m * v - 2 * cx;
        const double k = cx * cx + v * v;
        if (Discriminant(a, b, k, rOutSq) < 0) return false;
        if (Discriminant(a, b, k, rInSq) <= 0) {
            double x = -b / (2 * a);
            p = {static_cast<float>(x), static_cast<float>(m * x + s.intercept)};
            tangent = true;
            return true;
        }
        double root = std::sqrt(std::max(0.0, Discriminant(a, b, k, rSq)));
        d = s.dx;
        x1 = (-b - root) / (2 * a);
        x2 = (-b + root) / (2 * a);
        y1 = m * x1 + s.intercept;
        y2 = m * x2 + s.intercept;
        t1 = (x1 - x0) / d;
        t2 = (x2 - x0) / d;
    }

    // First is the solution met earlier along the object's direction. With a circle of radius 3 at
    // (5, 0), an object from (0, 0) to (10, 0) meets x = 2 at t = 0.2 and x = 8 at t = 0.8. Drawn
    // from (10, 0) to (0, 0), the values of t are reversed and the swap makes x = 8 the first.
    if (t2 < t1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        std::swap(t1, t2);
    }
    double x = first ? x1 : x2, y = first ? y1 : y2, t = first ? t1 : t2;
    // Turns a world distance into a fraction of the object's length along d: for d = 10, a segment
    // accepts t from -0.000005 to 1.000005.
    double eps = std::fabs(kTangentEndTolerance / d);
    if (s.straightKind != strLine && t < -eps) return false;
    if (s.straightKind == strSegment && t > 1 + eps) return false;
    p = {static_cast<float>(x), static_cast<float>(y)};
    if (IsArc(c)) return PointWithinArcSpan(p, static_cast<const ArcObject&>(c));
    return true;
}

bool IntersectCircles(const CircleObject& c1, const CircleObject& c2, bool first, RealPoint& p)
{
    const double dx = static_cast<double>(c2.position.x) - c1.position.x;
    const double dy = static_cast<double>(c2.position.y) - c1.position.y;
    const double dd = dx * dx + dy * dy;
    if (2 * dd == 0) return false;   // concentric
    const double r1 = c1.radius, r2 = c2.radius;
    // Negative when the circles are too far apart or one lies inside the other, and zero when they
    // touch, where both solutions coincide. For radius 5 at (0, 0) and (6, 0), q = 36 * 64 = 2304
    // and h = 48, giving (3, -4) and (3, 4).
    const double q = -((r1 - r2) * (r1 - r2) - dd) * ((r1 + r2) * (r1 + r2) - dd);
    if (q < 0) return false;
    const double h = std::sqrt(q);
    const double b = dd + r1 * r1 - r2 * r2;
    double x, y;
    if (first) {
        x = c1.position.x + (dx * b + dy * h) / (2 * dd);
        y = c1.position.y + (dy * b - dx * h) / (2 * dd);
    } else {
        x = c1.position.x + (dx * b - dy * h) / (2 * dd);
        y = c1.position.y + (dy * b + dx * h) / (2 * dd);
    }
    if (!(x >= -kIntersectionLimit && x <= kIntersectionLimit && y >= -kIntersectionLimit && y <= kIntersectionLimit))
        return false;
    p = {static_cast<float>(x), static_cast<float>(y)};
    if (IsArc(c1) && !PointWithinArcSpan(p, static_cast<const ArcObject&>(c1))) return false;
    if (IsArc(c2) && !PointWithinArcSpan(p, static_cast<const ArcObject&>(c2))) return false;
    return true;
}

// Angles are in eighths of a turn and the span runs from endAngle up to startAngle. With endAngle
// 7 and startAngle 9, a point at 0.5 is raised to 8.5 and lies inside, while one at 2 becomes 10
// and lies outside.
bool PointWithinArcSpan(RealPoint p, const ArcObject& arc)
{
    RealPoint reference{arc.position.x + 10, arc.position.y};
    double angle = 0;
    AngleBetweenVectors(p, arc.position, reference, angle);
    double theta = angle / (std::numbers::pi / 4);
    // Must come before the raising loop, which could never reach an infinite endAngle.
    if (!std::isfinite(arc.endAngle) || !std::isfinite(arc.startAngle)) return false;
    // Raise by whole turns; a gap of many turns (angles read from a file) in one step.
    double low = static_cast<double>(arc.endAngle) - 1e-6;
    if (theta < low - 64) theta += 8 * std::floor((low - theta) / 8);
    while (theta < low) theta += 8;
    return theta <= static_cast<double>(arc.startAngle) + 1e-6;
}

namespace {

bool NearMouse(const GeoObject* point, POINT mouse)
{
    if (point == nullptr || point->kind != okPoint) return false;
    // A lower PointHitMargin widens the reach. At 0 the reach is 2, and the strict comparison
    // accepts a difference of at most 1 pixel on each axis.
    int32_t reach = 2 - PointHitMargin;
    const POINT& s = AsPoint(point)->screenPos;
    return std::abs(int32_t{s.x} - mouse.x) < reach && std::abs(int32_t{s.y} - mouse.y) < reach;
}

// A point made on b: a midpoint of b or a point on the straight object b.
bool MadeOnStraight(const GeoObject* point, const GeoObject& b)
{
    if (point == nullptr) return false;
    if (point->construction != ckMidpoint && point->construction != ckPointOnStraight) return false;
    return GetNthParent(point, 1) == &b;
}

bool MadeOnCircle(const GeoObject* point, const GeoObject& b)
{
    return point != nullptr && point->construction == ckPointOnCircle && GetNthParent(point, 1) == &b;
}

// Looks only at an object a made by joining two points. Returns 1 when a defining point is common
// to both objects, 2 when a defining point of a was itself made on b, and 0 otherwise.
int16_t SharedPointOneWay(const GeoObject& a, const GeoObject& b, POINT mouse)
{
    if (a.construction != ckJoin) return 0;
    const GeoObject* a1 = GetNthParent(&a, 1);
    const GeoObject* a2 = GetNthParent(&a, 2);
    int16_t result = 0;
    if (b.construction == ckJoin) {
        const GeoObject* b1 = GetNthParent(&b, 1);
        const GeoObject* b2 = GetNthParent(&b, 2);
        // With the other order tried as well this covers all four pairings.
        if ((b1 != nullptr && b1 == a1) || (b2 != nullptr && (b2 == a1 || b2 == a2))) result = 1;
        else if (MadeOnStraight(a1, b) || MadeOnStraight(a2, b)) result = 2;
    } else if (b.construction == ckCircleByPoint) {
        // A straight path can cross the circle at a second place, so the shared point counts only
        // when the mouse is near it.
        const GeoObject* onCircle = GetNthParent(&b, 2);
        if (onCircle != nullptr && onCircle == a1) result = NearMouse(a1, mouse) ? 1 : 0;
        else if (onCircle != nullptr && onCircle == a2) result = NearMouse(a2, mouse) ? 1 : 0;
    }
    // Also reached when the point defining the circle matched but was too far from the mouse.
    if (result == 0 && b.kind == okCircle) {
        if (MadeOnCircle(a2, b)) result = NearMouse(a2, mouse) ? 2 : 0;
        if (result == 0 && MadeOnCircle(a1, b)) result = NearMouse(a1, mouse) ? 2 : 0;
    }
    return result;
}

} // namespace

// The one-way test needs its first argument to be the joined object, so both orders are tried.
int16_t SharedPointKind(const GeoObject& x, const GeoObject& y, POINT mouse)
{
    int16_t result = SharedPointOneWay(x, y, mouse);
    if (result == 0) result = SharedPointOneWay(y, x, mouse);
    return result;
}

} // namespace vistrel
