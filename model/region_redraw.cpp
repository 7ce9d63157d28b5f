/*
 * Finds which objects of CurrentDravel a rectangle touches and selects, redraws or erases them.
 * The tests go from cheap to exact: bounds first, then edge crossings and, for arcs and their
 * interiors, the side or angle range. UnlinkObject and EraseIfVisible add the visible part of what
 * they erase to the caller's rectangle, which can then be handed to RedrawObjectsInRect. Erasing,
 * label geometry and traces go through hooks, and one that is not set is skipped or replaced by a
 * plain fallback.
 */
#include "model/region_redraw.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "model/dravel.h"
#include "model/geometry_hooks.h"
#include "model/list_walk_hints.h"
#include "model/object_list.h"
#include "model/render_hooks.h"
#include "model/shell_hooks.h"

namespace vistrel {

namespace {

constexpr int32_t kCmEditSelectAll = 211;

// Rectangles that only share an edge do not meet: right 10 against left 10 compares 10 < 10. When
// common is given it is written whatever the answer, so callers use it only after true.
bool RectsMeet(const RECT& a, const RECT& b, RECT* common = nullptr)
{
    if (common == nullptr) {
        // What IntersectRects answers, without the intersection: a redraw
        // asks it of every object of the drawing.
        return a.left < a.right && a.top < a.bottom && b.left < b.right && b.top < b.bottom &&
               std::max(a.left, b.left) < std::min(a.right, b.right) &&
               std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
    }
    RECT r;
    bool meet = IntersectRects(a, b, r);
    *common = r;
    return meet;
}

// Unites add into rect; an empty rect is replaced, an empty add ignored.
void GrowRect(RECT& rect, const RECT& add)
{
    if (RectIsEmpty(add))
        return;
    if (RectIsEmpty(rect))
        rect = add;
    else
        IncludeRect(add, rect);
}

int16_t Clamp16(int32_t v)
{
    return ClampLongToInt16(v, false);
}

// The left and top edges belong to the rectangle, the right and bottom ones do not.
bool PtInRect(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Without the hook the rectangle stays empty, and an empty rectangle meets nothing in LabelMeets.
void LabelRect(const GeoObject& obj, RECT& rect)
{
    rect = RECT{};
    if (auto& f = GetGeometryHooks().getLabelRect)
        f(&obj, rect);
}

// common is left untouched when the label is not shown.
bool LabelMeets(const GeoObject& obj, const RECT& r, RECT* common = nullptr)
{
    if (!obj.labelShown)
        return false;
    RECT label;
    LabelRect(obj, label);
    return RectsMeet(label, r, common);
}

void Erase(GeoObject* obj, bool copyInterior)
{
    if (auto& f = GetRegionHooks().eraseObject)
        f(obj, copyInterior);
}

// Without the hook the bounds decide, which also accepts a slanted line whose box alone meets the
// rectangle.
bool StraightOrPolygonMeets(const GeoObject& obj, const RECT& rect)
{
    if (auto& f = GetRegionHooks().objectIntersectsRect)
        return f(obj, rect);
    return RectsMeet(obj.bounds, rect);
}

// Bounds tests shared by the circle and arc-interior tests: -1 reject, 1
// accept, 0 undecided. Touching counts as meeting here.
int BoundsVerdict(const RECT& b, const RECT& rect)
{
    // For bounds from 10 to 20 both ways, a rectangle starting at 21 is rejected and one from 0 to
    // 30 accepted. One starting at 20 only touches and stays undecided, as does one from 10 to 20,
    // since acceptance needs room on all four sides.
    if (rect.right < b.left || rect.left > b.right || rect.top > b.bottom || rect.bottom < b.top)
        return -1;
    if (rect.right > b.right && rect.left < b.left && rect.top < b.top && rect.bottom > b.bottom)
        return 1;
    return 0;
}

// Anything but an arc is a full circle here, so each of its points counts. For an arc the
// direction from the centre is taken relative to endAngle and must lie strictly between the two
// ends, so the end directions themselves do not count.
bool OnArc(const GeoObject& obj, float x, float y)
{
    if (obj.kind != okArc)
        return true;
    const ArcObject& arc = *AsArc(&obj);
    PseudoAngle a = DirectionPseudoAngle(arc.position, RealPoint{x, y}, arc.endAngle);
    return arc.endAngle < a && a < arc.startAngle;
}

} // namespace

VISTREL_SERVICE_TABLE(RegionHooks, GetRegionHooks)

void GetCursorLogicalPos(POINT& out)
{
    auto& f = GetRegionHooks().cursorLogicalPos;
    out = f ? f() : POINT{};
}

// Grows extent rather than setting it, so the caller supplies the starting value. A null object
// leaves it as it is; hidden or undefined objects are not filtered out here.
void GetObjectExtentRect(RECT& extent, const GeoObject* obj)
{
    if (obj == nullptr)
        return;
    switch (obj->kind) {
    case okStraight: {
        // The defining points: lines and rays are not carried to the view.
        RECT box;
        RectFromPoints(AsStraight(obj)->screenPos, AsStraight(obj)->screenPos2, box);
        IncludeRect(box, extent);
        break;
    }
    case okAxis: {
        const StraightObject& s = *AsStraight(obj);
        // An axis counts with the midpoint of its two screen points alone, as a rectangle without
        // size: x values 30000 and 32000 give 31000.
        int16_t x = static_cast<int16_t>((int32_t{s.screenPos.x} + s.screenPos2.x) / 2);
        int16_t y = static_cast<int16_t>((int32_t{s.screenPos.y} + s.screenPos2.y) / 2);
        IncludeRect(RECT{x, y, x, y}, extent);
        break;
    }
    case okCoordSystem:
        // Leaves before the label step as well, so a coordinate system adds nothing at all.
        return;
    case okCurveLocus: {
        RECT box;
        auto& f = GetRegionHooks().locusSampleBounds;
        // The object's own bounds serve when the hook is missing or answers false.
        IncludeRect(f && f(*obj, box) ? box : obj->bounds, extent);
        break;
    }
    default:
        IncludeRect(obj->bounds, extent);
        break;
    }
    if (obj->labelShown) {
        RECT label;
        LabelRect(*obj, label);
        IncludeRect(label, extent);
    }
}

// Once the bounds leave it open, the figure meets the rectangle if its outline crosses an edge or,
// for an interior, if a corner lies in the disc. A rectangle wholly inside a circle therefore
// meets the interior but not the outline.
bool CircleMeetsRect(const GeoObject& obj, POINT centre, int16_t radius, const RECT& rect)
{
    int verdict = BoundsVerdict(obj.bounds, rect);
    if (verdict != 0)
        return verdict > 0;
    // 64 bits, because a distance between 16-bit coordinates can reach 65535, whose square
    // 4294836225 does not fit in int32.
    const int64_t cx = centre.x, cy = centre.y, r = radius;
    if (obj.kind == okInterior) {
        const POINT corners[4] = {{rect.left, rect.top}, {rect.left, rect.bottom}, {rect.right, rect.top},
                                  {rect.right, rect.bottom}};
        for (POINT c : corners) {
            int64_t dx = c.x - cx, dy = c.y - cy;
            if (dx <= r && dy <= r && dx * dx + dy * dy <= r * r)
                return true;
        }
    }
    const float rr = static_cast<float>(r * r);
    // Crossings with the left and right edges. For centre (0, 0), radius 5 and an edge at x 3, d
    // is 3 and h is 4, so the circle passes at y 4 and -4; an edge from y 2 to 6 is met at 4.
    // Edges farther from the centre than the radius are passed over, which also keeps the square
    // root's argument from going negative.
    for (int16_t x : {rect.left, rect.right}) {
        if (std::llabs(x - cx) > r)
            continue;
        float d = static_cast<float>(x - cx);
        float h = std::sqrt(rr - d * d);
        for (float y : {static_cast<float>(cy) + h, static_cast<float>(cy) - h}) {
            if (y >= rect.top && y <= rect.bottom && OnArc(obj, x, y))
                return true;
        }
    }
    for (int16_t y : {rect.top, rect.bottom}) {
        if (std::llabs(y - cy) > r)
            continue;
        float d = static_cast<float>(y - cy);
        float h = std::sqrt(rr - d * d);
        for (float x : {static_cast<float>(cx) + h, static_cast<float>(cx) - h}) {
            if (x >= rect.left && x <= rect.right && OnArc(obj, x, y))
                return true;
        }
    }
    return false;
}

// Works on the rounded screen points of p and q. An end inside settles it; otherwise the segment
// has to cross an edge, and here touching the right or bottom edge counts.
bool SegmentMeetsRect(RealPoint p, RealPoint q, const RECT& rect)
{
    POINT s, t;
    RealPointToPoint(p, s);
    RealPointToPoint(q, t);
    if (PtInRect(rect, s) || PtInRect(rect, t))
        return true;
    // Besides saving work, this makes the edge tests below valid. They intersect the whole line,
    // not the segment, and that suffices only once the extents are known to overlap both ways.
    if ((s.x < rect.left && t.x < rect.left) || (s.x > rect.right && t.x > rect.right) ||
        (s.y < rect.top && t.y < rect.top) || (s.y > rect.bottom && t.y > rect.bottom))
        return false;
    const int dx = t.x - s.x;
    const int dy = t.y - s.y;
    // A vertical segment meets only the top and bottom edges, a horizontal
    // one only the left and right edges.
    if (dx != 0) {
        // For a rectangle from 0 to 10 both ways and a segment from (-5, 0) to (15, 10), m is 0.5
        // and the left edge is crossed at y 2.5, so they meet.
        const float m = static_cast<float>(dy) / static_cast<float>(dx);
        for (int16_t x : {rect.left, rect.right}) {
            float y = s.y + (x - s.x) * m;
            if (y >= rect.top && y <= rect.bottom)
                return true;
        }
    }
    if (dy != 0) {
        const float inverse = static_cast<float>(dx) / static_cast<float>(dy);
        for (int16_t y : {rect.top, rect.bottom}) {
            float x = s.x + (y - s.y) * inverse;
            if (x >= rect.left && x <= rect.right)
                return true;
        }
    }
    return false;
}

// Tests the straight sides first, two radii for a sector and the chord otherwise. If none is met,
// one point of the rectangle's border decides.
bool ArcInteriorMeetsRect(const GeoObject& obj, const RECT& rect)
{
    int verdict = BoundsVerdict(obj.bounds, rect);
    if (verdict != 0)
        return verdict > 0;
    const ArcObject& arc = *AsArc(&obj);
    const bool sector = obj.typeId == tiSector;
    if (sector) {
        if (SegmentMeetsRect(arc.startPoint, arc.position, rect) || SegmentMeetsRect(arc.endPoint, arc.position, rect))
            return true;
    } else if (SegmentMeetsRect(arc.startPoint, arc.endPoint, rect)) {
        return true;
    }
    // The point of the rectangle's border nearest the centre must lie inside
    // the circle and on the figure's side.
    const int32_t cx = arc.screenPos.x, cy = arc.screenPos.y;
    const int32_t ny = std::abs(rect.top - cy) < std::abs(rect.bottom - cy) ? rect.top : rect.bottom;
    const int32_t nx = std::abs(rect.right - cx) < std::abs(rect.left - cx) ? rect.right : rect.left;
    POINT p;
    if (std::abs(ny - cy) < std::abs(nx - cx))
        p = {static_cast<int16_t>(std::clamp<int32_t>(cx, rect.left, rect.right)), static_cast<int16_t>(ny)};
    else
        p = {static_cast<int16_t>(nx), static_cast<int16_t>(std::clamp<int32_t>(cy, rect.top, rect.bottom))};
    const int64_t ddx = cx - p.x, ddy = cy - p.y, r = arc.screenRadius;
    if (ddx * ddx + ddy * ddy > r * r)
        return false;
    // The angle tests work on real coordinates, so the screen point is converted back.
    RealPoint w;
    PointToRealPoint(p, w);
    // Unlike in OnArc, the direction of startAngle itself counts as inside.
    if (sector)
        return DirectionPseudoAngle(arc.position, w, arc.endAngle) <= arc.startAngle;
    // c is the direction of the chord from startPoint. The direction to w, seen from the same
    // point and taken relative to c, tells on which side of the chord w lies.
    PseudoAngle c = DirectionPseudoAngle(arc.startPoint, arc.endPoint, 0);
    return DirectionPseudoAngle(arc.startPoint, w, c) <= c + 4;
}

// Adds to the selection and takes nothing out. Labels play no part: only the object's own figure
// or bounds count.
void SelectObjectsInRect(const RECT& rect)
{
    if (CurrentDravel == nullptr)
        return;
    for (GeoObject* obj = CurrentDravel->objects; obj != nullptr; obj = obj->next) {
        // Objects already selected are passed over, so none is added twice.
        if (IsSelected(obj) || obj->hidden || !obj->defined)
            continue;
        bool meets = false;
        switch (obj->kind) {
        case okStraight:
            meets = StraightOrPolygonMeets(*obj, rect);
            break;
        case okInterior: {
            const InteriorObject& in = *AsInterior(obj);
            if (!in.isCircle) {
                meets = StraightOrPolygonMeets(*obj, rect);
            } else if (in.vertexCount >= 2) {
                const POINT* v = InteriorScreenVertices(&in);
                // Vertex 0 is the centre and the horizontal distance to vertex 1 is the radius; a
                // circle interior with fewer than two vertices is not taken.
                meets = CircleMeetsRect(*obj, v[0], Clamp16(int32_t{v[1].x} - v[0].x), rect);
            }
            break;
        }
        case okCircle:
        case okArc:
            // Arcs are read through the circle fields too; CircleMeetsRect tells them apart by
            // kind and then checks the angle.
            meets = CircleMeetsRect(*obj, AsCircle(obj)->screenPos, AsCircle(obj)->screenRadius, rect);
            break;
        case okArcInterior:
            meets = ArcInteriorMeetsRect(*obj, rect);
            break;
        case okText:
        case okPoint:
        case okTable:
        case okReserved6:
        case okButton:
        case okPicture:
            meets = RectsMeet(obj->bounds, rect);
            break;
        default:
            // Coordinate systems, axes and loci are never taken by the marquee.
            break;
        }
        if (meets)
            AddToSelection(obj);
    }
}

// Takes obj out of the current list and adds the visible area it covered to rect. The record is
// not freed, its own links keep their values, and d->selection is not touched here.
void UnlinkObject(GeoObject* obj, RECT& rect)
{
    Dravel* d = CurrentDravel;
    if (obj == nullptr || d == nullptr)
        return;
    // The head is known by d->objects, not by its prev, which can hold ListHeadMark instead of a
    // record and must then not be followed.
    if (d->objects == obj) {
        d->objects = obj->next;
    } else if (obj->prev != nullptr && obj->prev != ListHeadMark) {
        obj->prev->next = obj->next;
    }
    // Handing on prev unchanged also passes the head's mark to the new first object.
    if (obj->next != nullptr)
        obj->next->prev = obj->prev;

    // Runs after the unlinking, so the list no longer holds the object when the erase hook is
    // called. Bounds and label are tested apart, because a label can be visible while its object
    // is scrolled out of view.
    if (obj->defined && !obj->hidden) {
        RECT visibleBounds, visibleLabel;
        bool boundsVisible = RectsMeet(obj->bounds, d->visibleRect, &visibleBounds);
        bool labelVisible = LabelMeets(*obj, d->visibleRect, &visibleLabel);
        if (boundsVisible || labelVisible) {
            Erase(obj, true);
            if (boundsVisible)
                GrowRect(rect, visibleBounds);
            if (labelVisible)
                GrowRect(rect, visibleLabel);
        }
    }
    if (d->objects == nullptr)
        shell::EnableMenuCommand(kCmEditSelectAll, false);
    // Falls back to the new head, or null for an empty list, so that it cannot go on pointing at
    // the removed object.
    d->lastSelected = d->objects;
}

// Draws in list order what meets the rectangle, then the traces, then the selection marks if
// asked. That order decides what lies on top.
void RedrawObjectsInRect(const RECT& rect, bool withMarks)
{
    Dravel* d = CurrentDravel;
    if (d == nullptr)
        return;
    // Two pixels wider on each side, with the sums brought back into 16 bits: 32767 + 2 would not
    // fit.
    const RECT r{Clamp16(rect.left - 2), Clamp16(rect.top - 2), Clamp16(rect.right + 2), Clamp16(rect.bottom + 2)};
    RegionHooks& hooks = GetRegionHooks();
    const bool underlay = d->coordSystem != nullptr;
    if (underlay)
        geometry::BeginCoordinateSystemUnderlay(r);
    // Each record waits for the link of the one before: the records further
    // on are asked for along the order the last walk found, and a walk that
    // found another order leaves its own for the next.
    // Of each record the walk reads the link and the bounds, and the flags far
    // after them: only the lines of those are asked for.
    static_assert(offsetof(GeoObject, labelShown) < offsetof(GeoObject, defined) &&
                  offsetof(GeoObject, hidden) < offsetof(GeoObject, defined) &&
                  offsetof(GeoObject, next) < offsetof(GeoObject, bounds));
    // The two byte ranges cover the link with the bounds, and the flags; the assertion above keeps
    // each range's start before its end.
    HintedListWalk hints(*d, offsetof(GeoObject, next), offsetof(GeoObject, bounds) + sizeof(GeoObject::bounds),
                         offsetof(GeoObject, labelShown), offsetof(GeoObject, defined) + sizeof(GeoObject::defined));
    // Only a walk that leaves the remembered order writes down its own: up to
    // there the objects were the remembered ones.
    static std::vector<GeoObject*> walked;
    // The vector is static and keeps its storage between redraws, so drawing an object must not
    // start another redraw: that would clear it in mid-walk.
    walked.clear();
    // An object to draw is drawn a few objects after it was found, in the same
    // order: drawing reads lines of its record the walk does not, which are
    // asked for when it is found. Drawing changes no other record.
    constexpr size_t kDrawBehind = 4;
    // A ring of objects found but not yet drawn; pendingFrom is the oldest.
    GeoObject* pending[kDrawBehind] = {};
    size_t pendingFrom = 0, pendingCount = 0;
    bool writing = !hints.Following();
    size_t count = 0;
    for (GeoObject* obj = d->objects; obj != nullptr; obj = obj->next, ++count) {
        // The walk's flags and its link lie in different parts of a record:
        // the next record's are asked for together, while this one is tested.
        if (const GeoObject* n = obj->next) {
            __builtin_prefetch(n);
            __builtin_prefetch(&n->defined);
        }
        hints.At(obj, 0);
        // The walk has just left the remembered order at obj, so the count objects before it are
        // copied from that order and obj follows. With A B C D remembered and the list now A B D,
        // the break shows at D with count 2, giving A B and then D.
        if (!writing && !hints.Following()) {
            walked.assign(hints.Order()->begin(), hints.Order()->begin() + static_cast<std::ptrdiff_t>(count));
            writing = true;
        }
        if (writing)
            walked.push_back(obj);
        if (!obj->defined || obj->hidden)
            continue;
        if (!RectsMeet(obj->bounds, r) && !LabelMeets(*obj, r))
            continue;
        PrefetchRecordBytes(obj, offsetof(GeoObject, kind), offsetof(GeoObject, kind) + 1);
        // The first bytes behind the common head, where the fields of the object's own type begin.
        PrefetchRecordBytes(obj, sizeof(GeoObject), sizeof(GeoObject) + 64);
        // With a full ring the oldest is drawn and its slot reused. For A to F, the first four
        // fill the slots, E draws A and F draws B.
        if (pendingCount == kDrawBehind) {
            render::DrawObject(pending[pendingFrom]);
            pending[pendingFrom] = obj;
            pendingFrom = (pendingFrom + 1) % kDrawBehind;
        } else {
            pending[(pendingFrom + pendingCount++) % kDrawBehind] = obj;
        }
    }
    // Draws what is left, oldest first (C to F in that example). This has to happen before the
    // underlay is ended, while the objects still belong to it.
    for (size_t i = 0; i < pendingCount; ++i)
        render::DrawObject(pending[(pendingFrom + i) % kDrawBehind]);
    if (!hints.Followed()) {
        // The list ended while it still agreed with the remembered order, so its first count
        // entries are the whole new order.
        if (!writing)
            walked.assign(hints.Order()->begin(), hints.Order()->begin() + static_cast<std::ptrdiff_t>(count));
        RememberListOrder(*d, walked);
    }
    if (underlay)
        geometry::EndCoordinateSystemUnderlay();
    if (hooks.redrawTracesInRect)
        hooks.redrawTracesInRect(r);
    if (!withMarks)
        return;
    // Marks are toggled, so each selected object must be visited just once. They use the widened
    // rectangle too, but only bounds are tested, not labels.
    for (GeoObject* obj = d->selection; obj != nullptr; obj = obj->selNext) {
        if (RectsMeet(obj->bounds, r))
            render::ToggleSelectionMarks(obj);
    }
}

// Erases obj when its bounds reach the visible part of the drawing, and adds just that part to
// rect, which may be null. The list stays as it is and, unlike in UnlinkObject, the label is not
// considered.
void EraseIfVisible(GeoObject* obj, RECT* rect)
{
    if (obj == nullptr || CurrentDravel == nullptr)
        return;
    RECT common;
    if (!RectsMeet(obj->bounds, CurrentDravel->visibleRect, &common))
        return;
    Erase(obj, false);
    if (rect != nullptr)
        GrowRect(*rect, common);
}

} // namespace vistrel
