// Circles, arcs, sectors and arc segments, and the interiors of polygons and
// circles.
#include <cmath>

#include "geometry/circle_geometry.h"
#include "geometry/points_on_paths.h"
#include "geometry/recompute_kinds.h"
#include "geometry/screen_geometry.h"
#include "model/dravel.h"
#include "model/link_cells.h"

namespace vistrel::recompute {

namespace {

using Ext = long double;

void Undefined(GeoObject& object) { object.defined = 0; }

// Fills only the screen centre and radius. The hit-test squares and, for arcs, circleRect come
// from UpdateCircleScreenGeometry.
void CircleScreenData(CircleObject& circle)
{
    RealPointToPoint(circle.position, circle.screenPos);
    circle.screenRadius = RoundToInt16Clamped(circle.radius);
}

} // namespace

void CircleByPoint(GeoObject& object)
{
    const PointObject* centre = PointParent(object, 1);
    const PointObject* on = PointParent(object, 2);
    if (!centre || !on)
        return Undefined(object);
    CircleObject& circle = *AsCircle(&object);
    circle.position = centre->position;
    // The centre is already copied at this point, so a circle rejected here has its new centre but
    // still its former radius and bounds.
    if (RealPointsNearlyEqual(on->position, circle.position))
        return Undefined(object);
    circle.defined = MakeCircleFromCentrePoint(circle.position, on->position, circle.radius, circle.bounds) ? 1 : 0;
    // The screen circle follows whatever the range test gave.
    CircleScreenData(circle);
}

// A circle by radius has no failure of its own.
void CircleByRadius(GeoObject& object)
{
    const PointObject* centre = PointParent(object, 1);
    const StraightObject* segment = StraightParent(object, 2);
    if (!centre || !segment)
        return Undefined(object);
    CircleObject& circle = *AsCircle(&object);
    circle.position = centre->position;
    // Reads the segment's stored dx and dy, so the segment must have been recomputed first. The
    // squares are formed in extended precision before the root is narrowed to float: dx 3 and dy 4
    // give radius 5.
    circle.radius = static_cast<float>(std::sqrt(Ext(segment->dx) * segment->dx + Ext(segment->dy) * segment->dy));
    CircleScreenData(circle);
    CircleBoundsRect(circle.position, circle.radius, circle.bounds);
}

// Copies the position of each point in the parent chain into the next vertex slot, in chain order.
// An early return leaves the slots filled so far overwritten and the bounds as they were.
void PolygonInterior(GeoObject& object)
{
    InteriorObject& interior = *AsInterior(&object);
    POINT* screen = InteriorScreenVertices(&interior);
    RealPoint* world = InteriorWorldVertices(&interior);
    // The vertex arrays were sized for the parents when the interior was
    // made; a damaged file may link more, or other kinds, or a chain that
    // loops back on itself (it then holds more parents than vertices).
    int i = 0;
    // A budget of cells to visit, which ends the walk on a looping chain. With a count of 3, the
    // fourth visit finds steps at 0 and gives up. Without a current dravel the budget is 0, so a
    // chain with even one cell makes the interior undefined.
    LinkHandle steps = CurrentDravel ? CurrentDravel->linkCells.count : 0;
    for (LinkHandle h = object.parentChain; h != 0; --steps) {
        const LinkCell* cell = LinkCellAt(h);
        if (cell == nullptr || steps == 0)
            return Undefined(object);
        // A cell links up to two parents. An empty slot is skipped and uses up no vertex.
        for (GeoObject* parent : {cell->first, cell->second}) {
            if (parent == nullptr)
                continue;
            // Must precede the writes below: it keeps i inside both arrays and makes AsPoint valid
            // for this parent.
            if (i >= interior.vertexCount || parent->kind != okPoint)
                return Undefined(object);
            world[i] = AsPoint(parent)->position;
            screen[i] = AsPoint(parent)->screenPos;
            ++i;
        }
        h = cell->next;
    }
    UpdateInteriorBounds(&interior);
}

// Stores the circle as two vertices, its centre and its rightmost point. Centre (100, 50) with
// radius 30 gives (100, 50) and (130, 50), so the radius can be read back as the difference in x,
// as GetLabelRect does.
void CircleInterior(GeoObject& object)
{
    const CircleObject* circle = CircleParent(object, 1);
    InteriorObject& interior = *AsInterior(&object);
    if (!circle || interior.vertexCount < 2)
        return Undefined(object);
    POINT* screen = InteriorScreenVertices(&interior);
    RealPoint* world = InteriorWorldVertices(&interior);
    world[0] = circle->position;
    screen[0] = circle->screenPos;
    world[1] = RealPoint{static_cast<float>(Ext(circle->position.x) + circle->radius), circle->position.y};
    RealPointToPoint(world[1], screen[1]);
    UpdateInteriorBounds(&interior);
}

void ArcThroughPoints(GeoObject& object)
{
    const PointObject* a = PointParent(object, 1);
    const PointObject* b = PointParent(object, 2);
    const PointObject* c = PointParent(object, 3);
    if (!a || !b || !c)
        return Undefined(object);
    RealPoint p1 = a->position, p2 = b->position, p3 = c->position;
    // All three pairs are tested, because two coinciding points leave no single circle through the
    // three.
    if (RealPointsNearlyEqual(p1, p2) || RealPointsNearlyEqual(p2, p3) || RealPointsNearlyEqual(p1, p3))
        return Undefined(object);
    ArcObject& arc = *AsArc(&object);
    bool ok = MakeCircleThroughThreePoints(p1, p2, p3, arc.position, arc.radius, arc.startPoint, arc.endPoint,
                                           arc.startAngle, arc.endAngle, arc.bounds, arc.circleRect,
                                           arc.pointsInOrder);
    arc.defined = ok ? 1 : 0;
    if (!ok)
        return;
    CircleScreenData(arc);
    // Comes last because it reads the defined flag, the angles and pointsInOrder set above.
    UpdateArcLabelDirection(*AsArc(&object));
}

void ArcOnCircle(GeoObject& object)
{
    const CircleObject* circle = CircleParent(object, 1);
    const PointObject* s = PointParent(object, 2);
    const PointObject* e = PointParent(object, 3);
    if (!circle || !s || !e)
        return Undefined(object);
    RealPoint c = circle->position;
    // An end on the centre has no direction from it, and coinciding ends fix no arc.
    if (RealPointsNearlyEqual(c, s->position) || RealPointsNearlyEqual(s->position, e->position) ||
        RealPointsNearlyEqual(c, e->position))
        return Undefined(object);
    ArcObject& arc = *AsArc(&object);
    // The parent circle's radius is not passed. The arc is built from the centre and the two end
    // points, and the centre is stored only once that has succeeded.
    bool ok = MakeArcOnCircle(c, s->position, e->position, arc.radius, arc.startPoint, arc.endPoint, arc.startAngle,
                              arc.endAngle, arc.bounds, arc.circleRect);
    arc.defined = ok ? 1 : 0;
    if (!ok)
        return;
    arc.position = c;
    CircleScreenData(arc);
    UpdateArcLabelDirection(*AsArc(&object));
}

// A sector or arc segment takes its arc's geometry; pointsInOrder was set
// when the interior was made and is not copied here.
void ArcInterior(GeoObject& object)
{
    const ArcObject* source = ArcParent(object, 1);
    if (!source)
        return Undefined(object);
    ArcObject& arc = *AsArc(&object);
    arc.position = source->position;
    arc.radius = source->radius;
    arc.startPoint = source->startPoint;
    arc.endPoint = source->endPoint;
    arc.startAngle = source->startAngle;
    arc.endAngle = source->endAngle;
    // Must run before GetArcBoundsRect, which takes the circleRect that this call derives from the
    // position and radius just copied.
    UpdateCircleScreenGeometry(*AsCircle(&object));
    GetArcBoundsRect(object.typeId == tiSector, arc.startAngle, arc.endAngle, arc.startPoint, arc.endPoint,
                     arc.circleRect, arc.bounds);
}

} // namespace vistrel::recompute
