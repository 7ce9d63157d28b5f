// Coordinate systems, their axes and unit point, and the objects plotted from
// measurements or at fixed coordinates. Measured angles go through
// UnitsToAngle, measured distances through UnitsToDistance; y values grow
// upward, so they are subtracted from the origin's y.
//
// The range limits differ per kind on purpose (stored drawings rely on them):
// a plotted point may lie 20000 pixels from the origin vertically but only
// 15000 horizontally, and a fixed plotted point only up to x = 10000.
#include <cmath>
#include <optional>

#include "geometry/circle_geometry.h"
#include "geometry/recompute_kinds.h"
#include "geometry/screen_geometry.h"
#include "geometry/screen_geometry_hooks.h"
#include "model/messages.h"

namespace vistrel::recompute {

namespace {

using Ext = long double;

void Undefined(GeoObject& object) { object.defined = 0; }

// A NaN from a calculation counts as out of range like an infinity.
bool Within(Ext value, Ext limit) { return std::fabs(value) < limit; }

void FinishSystem(CoordSystemObject& cs)
{
    if (cs.unitLength == 0)
        cs.defined = 0;
}

// The coordinate system (parent n) with its origin and unit.
const CoordSystemObject* System(GeoObject& object, int n)
{
    const CoordSystemObject* cs = CoordSystemParent(object, n);
    if (!cs)
        Undefined(object);
    return cs;
}

void SetStraight(GeoObject& object, Ext x1, Ext y1, Ext x2, Ext y2)
{
    StraightObject& s = *AsStraight(&object);
    s.position = RealPoint{static_cast<float>(x1), static_cast<float>(y1)};
    s.position2 = RealPoint{static_cast<float>(x2), static_cast<float>(y2)};
    UpdateStraightScreenGeometry(*AsStraight(&object));
}

void SetPoint(GeoObject& object, Ext x, Ext y)
{
    AsPoint(&object)->position = RealPoint{static_cast<float>(x), static_cast<float>(y)};
    UpdatePointScreenPosition(*AsPoint(&object));
}

} // namespace

void CoordSysByUnitPoint(GeoObject& object)
{
    const PointObject* origin = PointParent(object, 1);
    const PointObject* unit = PointParent(object, 2);
    if (!origin || !unit)
        return Undefined(object);
    CoordSystemObject& cs = *AsCoordSystem(&object);
    cs.origin = origin->position;
    cs.unitLength = double(unit->position.x) - double(cs.origin.x);
    FinishSystem(cs);
}

void CoordSysByCircle(GeoObject& object)
{
    const CircleObject* circle = CircleParent(object, 1);
    if (!circle)
        return Undefined(object);
    CoordSystemObject& cs = *AsCoordSystem(&object);
    cs.origin = circle->position;
    cs.unitLength = circle->radius;
    FinishSystem(cs);
}

void CoordSysByMeasure(GeoObject& object)
{
    const PointObject* origin = PointParent(object, 1);
    if (!origin)
        return Undefined(object);
    CoordSystemObject& cs = *AsCoordSystem(&object);
    cs.origin = origin->position;
    double value = 0;
    cs.unitLength = MeasuredParentValue(object, 2, value) ? std::fabs(UnitsToDistance(value)) : 0;
    FinishSystem(cs);
}

void CoordSysBySegment(GeoObject& object)
{
    const PointObject* origin = PointParent(object, 1);
    const StraightObject* segment = StraightParent(object, 2);
    if (!origin || !segment)
        return Undefined(object);
    CoordSystemObject& cs = *AsCoordSystem(&object);
    cs.origin = origin->position;
    cs.unitLength = static_cast<double>(std::sqrt(Ext(segment->dx) * segment->dx + Ext(segment->dy) * segment->dy));
    FinishSystem(cs);
}

// Axes: two defining points 400 pixels apart through the origin; the drawn
// band comes from the coordinate system.
void AxisX(GeoObject& object)
{
    const CoordSystemObject* cs = System(object, 1);
    if (!cs)
        return;
    Ext x = Ext(cs->origin.x) - 200;
    SetStraight(object, x, cs->origin.y, Ext(static_cast<float>(x)) + 400, cs->origin.y);
    geohooks::GetAxisBounds(false, object.bounds, const_cast<CoordSystemObject*>(cs));
}

void AxisY(GeoObject& object)
{
    const CoordSystemObject* cs = System(object, 1);
    if (!cs)
        return;
    Ext y = Ext(cs->origin.y) + 200;
    SetStraight(object, cs->origin.x, y, cs->origin.x, Ext(static_cast<float>(y)) - 400);
    geohooks::GetAxisBounds(true, object.bounds, const_cast<CoordSystemObject*>(cs));
}

// The unit point keeps its offset to the right of the origin point in param1.
void UnitPoint(GeoObject& object)
{
    const PointObject* origin = PointParent(object, 1);
    if (!origin)
        return Undefined(object);
    SetPoint(object, Ext(origin->position.x) + object.param1.real, origin->position.y);
}

// The plotted value as a distance from the origin in pixels, or nothing
// (and the object undefined where the value is missing or too far).
static std::optional<Ext> PlottedOffset(GeoObject& object, const CoordSystemObject& cs)
{
    double value = 0;
    if (!MeasuredParentValue(object, 1, value)) {
        Undefined(object);
        return std::nullopt;
    }
    Ext n = Ext(value) * cs.unitLength;
    if (!Within(n, 10000)) {
        Undefined(object);
        return std::nullopt;
    }
    object.defined = 1;
    return n;
}

void PlotX(GeoObject& object)
{
    const CoordSystemObject* cs = System(object, 2);
    if (!cs)
        return;
    std::optional<Ext> n = PlottedOffset(object, *cs);
    if (!n)
        return;
    Ext x = cs->origin.x + *n;
    SetStraight(object, x, cs->origin.y, x, Ext(cs->origin.y) + 400);
}

void PlotY(GeoObject& object)
{
    const CoordSystemObject* cs = System(object, 2);
    if (!cs)
        return;
    std::optional<Ext> n = PlottedOffset(object, *cs);
    if (!n)
        return;
    Ext y = cs->origin.y - *n;
    SetStraight(object, cs->origin.x, y, Ext(cs->origin.x) + 400, y);
}

void PlotDirection(GeoObject& object)
{
    double value = 0;
    const CoordSystemObject* cs = System(object, 2);
    if (!cs)
        return;
    if (!MeasuredParentValue(object, 1, value))
        return Undefined(object);
    Ext theta = UnitsToAngle(value);
    if (!Within(theta, 10000))
        return Undefined(object);
    SetStraight(object, cs->origin.x, cs->origin.y, cs->origin.x + 400 * std::cos(theta),
                cs->origin.y - 400 * std::sin(theta));
}

void PlotRadius(GeoObject& object)
{
    double value = 0;
    const CoordSystemObject* cs = System(object, 2);
    if (!cs)
        return;
    if (!MeasuredParentValue(object, 1, value))
        return Undefined(object);
    Ext n = Ext(value) * cs->unitLength;
    if (n == 0 || !Within(n, 10000))
        return Undefined(object);
    CircleObject& circle = *AsCircle(&object);
    circle.position = cs->origin;
    RealPoint on{static_cast<float>(cs->origin.x + n), cs->origin.y};
    circle.defined = MakeCircleFromCentrePoint(cs->origin, on, circle.radius, circle.bounds) ? 1 : 0;
    RealPointToPoint(circle.position, circle.screenPos);
    // Below 10000 by the test above, so the rounding needs no clamp; the
    // clamped form only keeps a NaN origin from a damaged file harmless.
    circle.screenRadius = RoundToInt16Clamped(circle.radius);
}

void PlotPoint(GeoObject& object)
{
    double yValue = 0, xValue = 0;
    const CoordSystemObject* cs = System(object, 2);
    if (!cs)
        return;
    if (!MeasuredParentValue(object, 3, xValue) || !MeasuredParentValue(object, 1, yValue))
        return Undefined(object);
    Ext x = Ext(xValue) * cs->unitLength;
    if (!Within(x, 15000))
        return Undefined(object);
    Ext y = Ext(yValue) * cs->unitLength;
    if (!Within(y, 20000))
        return Undefined(object);
    SetPoint(object, cs->origin.x + x, cs->origin.y - y);
}

void PlotPolarPoint(GeoObject& object)
{
    double thetaValue = 0, rValue = 0;
    const CoordSystemObject* cs = System(object, 2);
    if (!cs)
        return;
    if (!MeasuredParentValue(object, 3, rValue) || !MeasuredParentValue(object, 1, thetaValue))
        return Undefined(object);
    Ext r = Ext(rValue) * cs->unitLength;
    if (!Within(r, 15000))
        return Undefined(object);
    Ext theta = UnitsToAngle(thetaValue);
    SetPoint(object, cs->origin.x + r * std::cos(theta), cs->origin.y - r * std::sin(theta));
}

// Both fixed kinds keep rectangular coordinates in units of the system: a
// point given in polar form was converted when it was made.
void PlotFixedPoint(GeoObject& object)
{
    const CoordSystemObject* cs = System(object, 1);
    if (!cs)
        return;
    PointObject& p = *AsPoint(&object);
    Ext x = cs->origin.x + Ext(object.param1.real) * cs->unitLength;
    Ext y = cs->origin.y - Ext(object.param2.real) * cs->unitLength;
    p.position = RealPoint{static_cast<float>(x), static_cast<float>(y)};
    bool inside = p.position.x > -15000 && p.position.x < 10000 && p.position.y > -15000 && p.position.y < 15000;
    if (!inside)
        return Undefined(object);
    UpdatePointScreenPosition(*AsPoint(&object));
}

} // namespace vistrel::recompute
