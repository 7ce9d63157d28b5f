// Straight objects made from points and other straight objects. Each ends by
// refreshing the straight screen geometry (screen ends, direction, slope and
// the drawn part of lines and rays).
#include "geometry/points_on_paths.h"
#include "geometry/recompute_kinds.h"
#include "geometry/screen_geometry.h"
#include "geometry/transform_geometry.h"

namespace vistrel::recompute {

namespace {

void Undefined(GeoObject& object) { object.defined = 0; }

// Copy of the parent straight's defining points moved through the point.
template <void (*Make)(RealPoint, RealPoint&, RealPoint&)>
void ThroughPoint(GeoObject& object)
{
    const StraightObject* s = StraightParent(object, 1);
    const PointObject* q = PointParent(object, 2);
    if (!s || !q)
        return Undefined(object);
    StraightObject& line = *AsStraight(&object);
    line.position = s->position;
    line.position2 = s->position2;
    Make(q->position, line.position, line.position2);
    UpdateStraightScreenGeometry(*AsStraight(&object));
}

} // namespace

// The object runs from its second parent Q to its first parent P.
void Join(GeoObject& object)
{
    const PointObject* p = PointParent(object, 1);
    const PointObject* q = PointParent(object, 2);
    if (!p || !q)
        return Undefined(object);
    StraightObject& line = *AsStraight(&object);
    line.position = q->position;
    line.position2 = p->position;
    if (RealPointsNearlyEqual(line.position, line.position2))
        return Undefined(object);
    UpdateStraightScreenGeometry(*AsStraight(&object));
}

void Perpendicular(GeoObject& object) { ThroughPoint<MakePerpendicularThrough>(object); }

void Parallel(GeoObject& object) { ThroughPoint<MakeParallelThrough>(object); }

void AngleBisector(GeoObject& object)
{
    const PointObject* a = PointParent(object, 1);
    const PointObject* b = PointParent(object, 2);
    const PointObject* c = PointParent(object, 3);
    if (!a || !b || !c)
        return Undefined(object);
    StraightObject& ray = *AsStraight(&object);
    if (!GetBisectorPoint(a->position, b->position, c->position, ray.position2))
        return Undefined(object);
    ray.position = b->position;
    UpdateStraightScreenGeometry(*AsStraight(&object));
}

} // namespace vistrel::recompute
