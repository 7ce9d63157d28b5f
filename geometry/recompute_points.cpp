// Points made from other objects: midpoints, intersections and points bound
// to paths. Each ends by refreshing the screen position, which also makes a
// point beyond +-30000 undefined.
#include <cmath>

#include "geometry/intersections.h"
#include "geometry/points_on_paths.h"
#include "geometry/recompute_kinds.h"
#include "geometry/screen_geometry.h"

namespace vistrel::recompute {

namespace {

using Ext = long double;

void Undefined(GeoObject& object) { object.defined = 0; }

} // namespace

// Halves the sum of the two defining points. Like the other functions here it can clear defined
// but does not set it, so the caller must have set it beforehand; otherwise
// UpdatePointScreenPosition returns at once.
void Midpoint(GeoObject& object)
{
    const StraightObject* s = StraightParent(object, 1);
    if (!s)
        return Undefined(object);
    PointObject& p = *AsPoint(&object);
    p.position.x = static_cast<float>((Ext(s->position.x) + s->position2.x) / 2);
    p.position.y = static_cast<float>((Ext(s->position.y) + s->position2.y) / 2);
    UpdatePointScreenPosition(*AsPoint(&object));
}

void IntersectionOfLines(GeoObject& object)
{
    const StraightObject* a = StraightParent(object, 1);
    const StraightObject* b = StraightParent(object, 2);
    PointObject& p = *AsPoint(&object);
    // The null tests come first, so the parents are dereferenced only when both exist.
    if (!a || !b || !IntersectLines(*a, *b, p.position))
        return Undefined(object);
    UpdatePointScreenPosition(*AsPoint(&object));
}

// Parameter 0 gives the first defining point and 1 the second; values outside that range lie on
// the extension. From (10, 20) with dx 40 and dy 0, t = 0.25 gives (20, 20). The parent's dx and
// dy must be current. PointOnPathParameter does the reverse.
void PointOnStraight(GeoObject& object)
{
    const StraightObject* s = StraightParent(object, 1);
    if (!s)
        return Undefined(object);
    PointObject& p = *AsPoint(&object);
    Ext t = object.param1.real;
    p.position.x = static_cast<float>(s->position.x + t * s->dx);
    p.position.y = static_cast<float>(s->position.y + t * s->dy);
    UpdatePointScreenPosition(*AsPoint(&object));
}

// param1 holds the direction from the centre as two rounded words
// 10000 cos and 10000 sin. Only the cosine fixes x; the sine only chooses the
// side of the horizontal diameter, so the point keeps its side when the
// radius changes.
void PointOnCircle(GeoObject& object)
{
    const CircleObject* c = CircleParent(object, 1);
    if (!c)
        return Undefined(object);
    PointObject& p = *AsPoint(&object);
    Ext cx = c->position.x, cy = c->position.y, r = c->radius;
    int16_t cosWord = object.param1.words[0];
    int16_t sinWord = object.param1.words[1];
    // With radius 50 and the words 6000 and 8000, x is cx + 30, h is the root of 2500 - 900, which
    // is 40, and y is cy + 40.
    Ext x = cx + cosWord * r / 10000;
    Ext h = r * r - (x - cx) * (x - cx);
    // A cosine word rounded past 10000 would make h negative, so the root is taken only of a
    // positive value and the point then lies level with the centre.
    h = h > 0 ? std::sqrt(h) : 0;
    Ext y = sinWord > 0 ? cy + h : cy - h;
    p.position.x = static_cast<float>(x);
    p.position.y = static_cast<float>(y);
    UpdatePointScreenPosition(*AsPoint(&object));
}

void IntersectionOfLineAndCircle(GeoObject& object)
{
    const StraightObject* s = StraightParent(object, 1);
    const CircleObject* c = CircleParent(object, 2);
    PointObject& p = *AsPoint(&object);
    bool tangent = false;
    // The construction kind selects which of the two intersections this point is, so a pair of
    // such points stays distinct. The tangent result is not used here.
    if (!s || !c || !IntersectLineCircle(*s, *c, object.construction == ckIntersectLineCircle1, p.position, tangent))
        return Undefined(object);
    UpdatePointScreenPosition(*AsPoint(&object));
}

void IntersectionOfCircles(GeoObject& object)
{
    const CircleObject* c1 = CircleParent(object, 1);
    const CircleObject* c2 = CircleParent(object, 2);
    PointObject& p = *AsPoint(&object);
    // As with a line and a circle, the construction kind picks one of the two intersections.
    if (!c1 || !c2 || !IntersectCircles(*c1, *c2, object.construction == ckIntersectCircles1, p.position))
        return Undefined(object);
    UpdatePointScreenPosition(*AsPoint(&object));
}

void PointOnArc(GeoObject& object)
{
    const ArcObject* arc = ArcParent(object, 1);
    if (!arc)
        return Undefined(object);
    // param1 is the place along the arc. PointOnPathParameter renews it from the position after
    // the point has moved.
    GetPointOnArc_REAL(*arc, object.param1.real, AsPoint(&object)->position, false);
    UpdatePointScreenPosition(*AsPoint(&object));
}

void PointOnPerimeter(GeoObject& object)
{
    const InteriorObject* interior = InteriorParent(object, 1);
    if (!interior)
        return Undefined(object);
    // param1 is the place along the perimeter, so the point keeps its relative place when the
    // vertices move.
    GetPointOnPolygon(*interior, object.param1.real, AsPoint(&object)->position, nullptr);
    UpdatePointScreenPosition(*AsPoint(&object));
}

} // namespace vistrel::recompute
