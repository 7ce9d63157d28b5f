// Hit tests and picking.
#include "geometry/hit_tests.h"

#include <cmath>
#include <cstdlib>

#include "geometry/find_construction.h"
#include "geometry/intersection_objects.h"
#include "geometry/intersections.h"
#include "geometry/points_on_objects.h"
#include "geometry/points_on_paths.h"
#include "geometry/screen_geometry_hooks.h"
#include "model/dravel.h"
#include "model/object_list.h"
#include "model/render_hooks.h"
#include "model/services_hooks.h"
#include "model/shell_hooks.h"

namespace vistrel {

VISTREL_SERVICE_TABLE(HitTestHooks, GetHitTestHooks)

namespace {

// Right and bottom edges are outside, as everywhere on the screen.
bool InRect(const RECT& r, POINT p, int widen = 0)
{
    return p.x >= r.left - widen && p.x < r.right + widen && p.y >= r.top - widen && p.y < r.bottom + widen;
}

RealPoint WorldOf(POINT p)
{
    RealPoint r;
    PointToRealPoint(p, r);
    return r;
}

bool HitStraight(const StraightObject& s, POINT p)
{
    int64_t l;
    if (s.straightKind == strSegment || s.hitLimit >= 100) {
        // The cross product of the direction and the offset of p is the distance from the line
        // times the length of the direction, so hitLimit must be on that same scale and no
        // division is needed. A direction (10, 0) and a point 3 pixels off give 30. Lines and rays
        // with a limit below 100 use the real position and direction instead of the screen
        // integers.
        l = std::llabs(int64_t(p.y - s.screenPos.y) * s.screenDx - int64_t(p.x - s.screenPos.x) * s.screenDy);
    } else {
        double v = std::fabs((double(p.y) - s.position.y) * s.dx - (double(p.x) - s.position.x) * s.dy);
        // The negated test also turns away a NaN, and it keeps the value in range for llround.
        if (!(v < 2147483647.0))
            return false;
        l = std::llround(v);
    }
    if (l >= s.hitLimit)
        return false;
    // So far just the distance from the endless line is known; for a ray or a segment p must also
    // lie within the bounds.
    switch (s.straightKind) {
    case strLine:
        return true;
    case strRay:
    case strSegment:
        return InRect(s.bounds, p);
    default:
        return false;
    }
}

int64_t DistanceSq(POINT a, POINT b)
{
    int64_t dx = int64_t(a.x) - b.x, dy = int64_t(a.y) - b.y;
    return dx * dx + dy * dy;
}

bool WithinArcSpan(const ArcObject& arc, POINT p)
{
    RealPoint m = WorldOf(p);
    if (arc.typeId == tiArcSegment) {
        // An arc segment is judged from its start point against the chord to the end point, while
        // the other arcs below are judged from their centre.
        PseudoAngle a0 = DirectionPseudoAngle(arc.startPoint, arc.endPoint, 0);
        PseudoAngle a1 = DirectionPseudoAngle(arc.startPoint, m, a0);
        return a1 <= a0 + 4;
    }
    PseudoAngle a0 = DirectionPseudoAngle(arc.position, arc.endPoint, 0);
    // Both directions are taken with a0, the direction of endPoint, as the base, so they can be
    // compared with each other. The span runs from endPoint to startPoint, and the direction of
    // startPoint itself is outside it.
    PseudoAngle a1 = DirectionPseudoAngle(arc.position, arc.startPoint, a0);
    PseudoAngle a2 = DirectionPseudoAngle(arc.position, m, a0);
    return a2 < a1;
}

int Quadrant(int64_t x, int64_t y)
{
    // Each half axis belongs to one quadrant, so a vertex on it has a definite place: (0, 5) is in
    // 2, (-5, 0) and (0, -5) are in 3, (5, 0) is in 4.
    if (y > 0)
        return x > 0 ? 1 : 2;
    return x <= 0 ? 3 : 4;
}

} // namespace

bool PointInPolygonWinding(const POINT* v, int n, POINT m)
{
    if (n <= 0)
        return false;
    int64_t px = int64_t(v[n - 1].x) - m.x, py = int64_t(v[n - 1].y) - m.y;
    int pq = Quadrant(px, py);
    int64_t sum = 0;
    bool onEdge = false;
    for (int i = 0; i < n; ++i) {
        int64_t wx = int64_t(v[i].x) - m.x, wy = int64_t(v[i].y) - m.y;
        int q = Quadrant(wx, wy);
        // Maps the change of quadrant to -2..1, across the seam as well: from 4 to 1 the
        // difference is -3, and (-3 + 6) % 4 - 2 is 1. A jump to the opposite quadrant gives -2
        // whichever way it went, so the cross product has to settle it.
        int step = ((q - pq + 6) % 4) - 2;
        if (step == -2) {
            // Half a turn: its direction is the sign of the cross product
            // w' x w. (Taking the opposite sign, as one might read the
            // quadrant order, counts some inside points as outside.)
            int64_t c = px * wy - py * wx;
            if (c > 0)
                step = 2;
            else if (c == 0)
                onEdge = true;
        }
        sum += step;
        px = wx;
        py = wy;
        pq = q;
    }
    // sum counts quarter turns about m, so sum / 4 is the winding number and an odd one is inside.
    // A square round m gives 4, hence 1 and inside; an area wound round twice gives 8, hence 2 and
    // outside. A point found on an edge is outside.
    return !onEdge && ((std::llabs(sum) / 4) % 2) == 1;
}

bool HitTestObject(const GeoObject& obj, POINT p)
{
    switch (obj.kind) {
    case okText:
    case okPoint:
    case okTable:
    case okButton:
    case okPicture:
        return InRect(obj.bounds, p);
    case okStraight:
    case okAxis:
        return HitStraight(*AsStraight(&obj), p);
    case okCircle:
    case okArc: {
        const CircleObject& c = *AsCircle(&obj);
        if (!InRect(obj.bounds, p, kHitTolerance))
            return false;
        int64_t d2 = DistanceSq(p, c.screenPos);
        if (d2 < c.hitInnerSq || d2 > c.hitOuterSq)
            return false;
        return obj.kind == okCircle || WithinArcSpan(*AsArc(&obj), p);
    }
    case okArcInterior: {
        const ArcObject& a = *AsArc(&obj);
        if (!InRect(obj.bounds, p, kHitTolerance))
            return false;
        int64_t d2 = DistanceSq(p, a.screenPos);
        int64_t r2 = int64_t(a.screenRadius) * a.screenRadius;
        // Up to the inner limit everything counts; between the limits just what lies within the
        // radius does, so the part of the band beyond the radius can hit the arc but not its
        // interior.
        bool inDisc = d2 <= a.hitInnerSq || (d2 < a.hitOuterSq && d2 <= r2);
        return inDisc && WithinArcSpan(a, p);
    }
    case okInterior: {
        const InteriorObject& in = *AsInterior(&obj);
        const POINT* v = InteriorScreenVertices(&in);
        if (in.isCircle) {
            // A circle's interior keeps its centre in v[0] and a point of the rim in v[1], so two
            // vertices must exist before they are read. With (0, 0) and (3, 4) the limit is 25:
            // (0, 5) is a hit, (4, 4) with 32 is not.
            if (in.vertexCount < 2 || !InRect(obj.bounds, p, kHitTolerance))
                return false;
            return DistanceSq(p, v[0]) <= DistanceSq(v[1], v[0]);
        }
        return InRect(obj.bounds, p) && PointInPolygonWinding(v, in.vertexCount, p);
    }
    case okCurveLocus:
    case okPointLocus: {
        auto& f = GetHitTestHooks().hitTestLocus;
        return f ? f(obj, p) : false;
    }
    default:
        return false;
    }
}

namespace {

bool IsPath(const GeoObject* o)
{
    return o->kind == okStraight || o->kind == okCircle || o->kind == okArc || o->kind == okAxis ||
           o->kind == okPointLocus;
}
bool IsStraightKind(const GeoObject* o) { return o->kind == okStraight || o->kind == okAxis; }
bool IsCircleKind(const GeoObject* o) { return o->kind == okCircle || o->kind == okArc; }

enum class Meeting : uint8_t {
    lines,
    straightCircleFirst,
    straightCircleSecond,
    circleStraightFirst,
    circleStraightSecond,
    circlesFirst,
    circlesSecond,
};

struct ImplicitIntersection {
    int i = 0;
    int j = 0;
    Meeting how = Meeting::lines;
};

bool InTargetBox(RealPoint at, POINT mouse, POINT& screen)
{
    RealPointToPoint(at, screen);
    return std::abs(screen.x - mouse.x) <= kHitTolerance && std::abs(screen.y - mouse.y) <= kHitTolerance;
}

// Whether the pair meets in the target box, and how.
bool MeetNearMouse(GeoObject* a, GeoObject* b, POINT mouse, Meeting& how, POINT& screen)
{
    RealPoint at;
    bool tangent = false;
    if (IsStraightKind(a) && IsStraightKind(b)) {
        how = Meeting::lines;
        return IntersectLines(*AsStraight(a), *AsStraight(b), at) && InTargetBox(at, mouse, screen);
    }
    if (IsStraightKind(a) && IsCircleKind(b)) {
        // The first meeting point is tried first and wins when both lie in the box, so a pair
        // contributes one intersection at the most.
        for (bool first : {true, false})
            if (IntersectLineCircle(*AsStraight(a), *AsCircle(b), first, at, tangent) &&
                InTargetBox(at, mouse, screen)) {
                how = first ? Meeting::straightCircleFirst : Meeting::straightCircleSecond;
                return true;
            }
        return false;
    }
    if (IsCircleKind(a) && IsStraightKind(b)) {
        for (bool first : {true, false})
            if (IntersectLineCircle(*AsStraight(b), *AsCircle(a), first, at, tangent) &&
                InTargetBox(at, mouse, screen)) {
                how = first ? Meeting::circleStraightFirst : Meeting::circleStraightSecond;
                return true;
            }
        return false;
    }
    if (IsCircleKind(a) && IsCircleKind(b)) {
        for (bool first : {true, false})
            if (IntersectCircles(*AsCircle(a), *AsCircle(b), first, at) && InTargetBox(at, mouse, screen)) {
                how = first ? Meeting::circlesFirst : Meeting::circlesSecond;
                return true;
            }
    }
    return false;
}

bool ConstructImplicit(GeoObject* a, GeoObject* b, Meeting how, GeoObject*& out, uint8_t& outcome)
{
    switch (how) {
    case Meeting::lines:
        return ConstructLineIntersection(a, b, out, outcome);
    case Meeting::straightCircleFirst:
    case Meeting::straightCircleSecond: {
        bool first = how == Meeting::straightCircleFirst;
        return ConstructCurveIntersection(a, b, first, !first, false, false, out, outcome);
    }
    case Meeting::circleStraightFirst:
    case Meeting::circleStraightSecond: {
        bool first = how == Meeting::circleStraightFirst;
        // The call takes the straight object first, as in the case above, so the pair is swapped
        // here.
        return ConstructCurveIntersection(b, a, first, !first, false, false, out, outcome);
    }
    case Meeting::circlesFirst:
    case Meeting::circlesSecond: {
        bool first = how == Meeting::circlesFirst;
        return ConstructCurveIntersection(a, b, first, !first, false, false, out, outcome);
    }
    }
    return false;
}

// The grid point near the mouse, when snapping is on.
bool GridTest(POINT mouse, POINT& snapPoint, RealPoint& snapped)
{
    Dravel* d = CurrentDravel;
    if (!d || !d->snapToGrid || !d->coordSystem || !d->coordSystem->defined)
        return false;
    GridIndices indices;
    if (d->polarGrid)
        SnapToPolarGridReal(WorldOf(mouse), indices, snapped);
    else
        SnapToRectGridReal(WorldOf(mouse), indices, snapped);
    // snapPoint and snapped are written even when the grid point turns out to be too far away; the
    // result alone tells whether they may be used.
    RealPointToPoint(snapped, snapPoint);
    return std::abs(snapPoint.x - mouse.x) <= kGridSnapDistance &&
           std::abs(snapPoint.y - mouse.y) <= kGridSnapDistance;
}

} // namespace

bool GetPointAtMouse(POINT mouse, bool allowPointOnPath, bool acceptObject, bool& ambiguous, GeoObject*& object,
                     uint8_t& outcome, bool dontConstruct, uint8_t& pickOutcome, POINT& snapPoint)
{
    pickOutcome = poNone;
    object = nullptr;
    outcome = coFound;
    ambiguous = false;
    Dravel* d = CurrentDravel;
    if (!d)
        return false;

    GeoObject* hits[kMaxPickHits];
    int hitCount = 0;
    int kept = 0;
    int pathCount = 0;
    const int margin = -PointHitMargin;

    GeoObject* start = d->objects;
    // The walk must come back to where it started: a last-selected object
    // that is no longer in the list starts it at the head.
    bool listed = false;
    for (GeoObject* o = d->objects; o && !listed; o = o->next)
        listed = o == d->lastSelected;
    if (!listed)
        d->lastSelected = nullptr;
    // The walk resumes after the last-selected object, so repeated picks at one place can step
    // through objects lying on top of each other. Hits keep the order of the walk, so the first of
    // them is the next in turn. When the last-selected object ends the list, the walk starts at
    // the head again.
    if (d->lastSelected) {
        if (d->lastSelected->next) {
            start = d->lastSelected->next;
        } else {
            d->lastSelected = nullptr;
        }
    }
    GeoObject* o = start;
    while (o) {
        if (o->defined && !o->hidden && o->scriptToolObject == 0) {
            if (o->kind == okPoint) {
                if (InRect(o->bounds, mouse, margin)) {
                    object = o;
                    return true;
                }
            } else if (HitTestObject(*o, mouse)) {
                // hitCount goes on counting when the array is full, while pathCount covers just
                // the kept hits, which are the ones searched below.
                ++hitCount;
                if (kept < kMaxPickHits) {
                    hits[kept++] = o;
                    if (IsPath(o))
                        ++pathCount;
                }
            }
        }
        o = o->next ? o->next : d->objects;
        if (o == start)
            break;
    }

    bool makeFreePoint = false;
    bool result = true;
    // Other hits do not matter here: a circle and its interior make hitCount 2 but pathCount 1,
    // and the point goes on the circle.
    if (allowPointOnPath && pathCount == 1) {
        for (int i = 0; i < kept; ++i)
            if (IsPath(hits[i])) {
                NewPointOnObjectAt(mouse, hits[i], false, object);
                break;
            }
        outcome = coCreated;
        return object != nullptr;
    }
    if (hitCount == 0) {
        // Nothing is picked or made in this case, yet control runs on to the grid test at the end,
        // so pickOutcome can still report a grid point.
        if (!allowPointOnPath && acceptObject)
            result = false;
        else
            makeFreePoint = true;
    } else if (hitCount == 1) {
        if (acceptObject)
            object = hits[0];
        else
            makeFreePoint = true;
    } else {
        ImplicitIntersection found[kMaxPickIntersections];
        int n = 0;
        for (int i = 0; i < kept; ++i)
            for (int j = i + 1; j < kept; ++j) {
                if (SharedPointKind(*hits[i], *hits[j], mouse) != 0)
                    continue;
                Meeting how;
                POINT screen;
                if (!MeetNearMouse(hits[i], hits[j], mouse, how, screen))
                    continue;
                if (n == 0)
                    snapPoint = screen;
                // n may outgrow the array, since what counts later is whether it is 0, 1 or more;
                // found is read back when n is exactly 1.
                if (n < kMaxPickIntersections)
                    found[n] = ImplicitIntersection{i, j, how};
                ++n;
            }
        if (n == 0) {
            if (acceptObject) {
                // This stands when all kept hits are pictures; otherwise the first hit that is not
                // a picture replaces it.
                object = hits[kept - 1];
                for (int i = 0; i < kept; ++i)
                    if (hits[i]->kind != okPicture) {
                        object = hits[i];
                        break;
                    }
            } else {
                makeFreePoint = true;
            }
        } else if (n == 1 && dontConstruct) {
            // Returning here skips the grid test, so snapPoint still holds the intersection.
            pickOutcome = poSingleIntersection;
            return false;
        } else if (n == 1) {
            render::HiliteSelection();
            uint8_t& flag = construct::ConstructingIntersection();
            // The flag makes ConfirmConstruction return without a question. It is cleared whether
            // or not the construction succeeds, for otherwise later constructions would skip their
            // questions too.
            flag = 1;
            GeoObject* made = nullptr;
            uint8_t madeOutcome = coFound;
            bool ok = ConstructImplicit(hits[found[0].i], hits[found[0].j], found[0].how, made, madeOutcome);
            construct::ConstructingIntersection() = 0;
            render::HiliteSelection();
            if (ok && made && made != DeclinedConstruction()) {
                object = made;
                outcome = madeOutcome;
            } else {
                result = false;
            }
        } else {
            pickOutcome = poAmbiguous;
            ambiguous = true;
            result = false;
        }
    }

    RealPoint snapped;
    if (makeFreePoint) {
        // Nothing is taken from NewPointAt itself, so success is read from the selection: a new
        // head means that a point was made.
        GeoObject* head = d->selection;
        if (GridTest(mouse, snapPoint, snapped)) {
            NewPointAt(snapPoint);
            if (d->selection != head && d->selection && d->selection->kind == okPoint) {
                PointObject* p = AsPoint(d->selection);
                // NewPointAt was given whole pixels; the exact grid position is put in afterwards,
                // so that the point is not off the grid by a rounding.
                p->position = snapped;
            }
        } else {
            NewPointAt(mouse);
        }
        if (d->selection == head || !d->selection) {
            object = nullptr;
            return false;
        }
        object = d->selection;
        outcome = coCreated;
        RemoveFromSelection(object);
        return true;
    }
    if (GridTest(mouse, snapPoint, snapped))
        pickOutcome = poGridPoint;
    return result;
}

GeoObject* PickObjectAt(POINT mouse, bool interactive, uint8_t& pickOutcome, POINT& snapPoint)
{
    bool ambiguous = false;
    GeoObject* object = nullptr;
    uint8_t outcome = coFound;
    // With path points off and objects accepted, no branch asks for a free point, so a pick can
    // make an intersection at most, and that only when interactive.
    bool ok = GetPointAtMouse(mouse, false, true, ambiguous, object, outcome, !interactive, pickOutcome, snapPoint);
    if (!ok)
        object = nullptr;
    if (!object && ambiguous && interactive)
        services::Beep();
    return object;
}

} // namespace vistrel
