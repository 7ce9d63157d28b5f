// The locus hit test, and the services through which the file, the
// recomputation, the screen geometry, the propagation and the undo engine
// reach the loci.
#include <cstdlib>

#include "geometry/drag_propagation.h"
#include "geometry/find_construction.h"
#include "geometry/hit_tests.h"
#include "geometry/locus.h"
#include "geometry/recompute_hooks.h"
#include "geometry/screen_geometry_hooks.h"
#include "model/drawing_file_hooks.h"
#include "model/geometry_hooks.h"
#include "model/link_cells.h"
#include "model/memory.h"
#include "model/region_redraw.h"
#include "model/undo_engine.h"

namespace vistrel {

namespace {

// All four edges count as inside, so a box whose left equals its right still contains the points
// on that line.
bool Within(const RECT& r, POINT p) { return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom; }

// Within about 3 pixels of the straight object from a to b of the kind.
bool HitsStraight(POINT p, POINT a, POINT b, int64_t limit, uint8_t straightKind)
{
    // The cross product is the distance of p from the endless line through a and b, multiplied by
    // the length of a to b. The limit must therefore be scaled by that length too: for a (0,0), b
    // (100,0) and p (50,3) it is 300, so 3 pixels need a limit of at least 300. Widening to 64
    // bits comes before the multiplication, so large coordinates don't overflow.
    const int64_t cross = (int64_t{p.y} - a.y) * (int64_t{b.x} - a.x) - (int64_t{p.x} - a.x) * (int64_t{b.y} - a.y);
    if (std::llabs(cross) > limit)
        return false;
    switch (straightKind) {
    // The distance test alone accepts points far beyond the ends, so the box around the end points
    // cuts those off, with one pixel of slack.
    case strSegment: {
        RECT box;
        RectFromPoints(a, b, box);
        return p.x >= box.left - 1 && p.x <= box.right + 1 && p.y >= box.top - 1 && p.y <= box.bottom + 1;
    }
    case strRay: {
        // A ray runs from a through b, so p must lie on b's side of a on both axes. When a.x
        // equals b.x, either side passes here and y alone decides the direction.
        const bool xOk = (b.x >= a.x && p.x >= a.x) || (b.x <= a.x && p.x <= a.x);
        const bool yOk = (b.y >= a.y && p.y >= a.y) || (b.y <= a.y && p.y <= a.y);
        return xOk && yOk;
    }
    default:
        return true;
    }
}

} // namespace

bool HitTestLocus(const GeoObject& object, POINT p)
{
    // The bounds reject most misses before the samples are walked, so stale bounds make a locus
    // impossible to hit where it has moved.
    if (!IsLocusKind(object.kind) || !Within(object.bounds, p))
        return false;
    const LocusObject& l = *AsLocus(&object);
    if (!l.samples || !l.tracedObject)
        return false;
    const int32_t n = LocusSampleCount(&l);
    switch (l.sampleKind) {
    case LocusSampleKind::point: {
        const PointLocusSample* s = PointSamples(&l);
        for (int32_t i = 0; i < n; ++i) {
            // A connected locus is hit on its segments, otherwise on its dots, each a square
            // reaching 2 pixels either way.
            if (l.drawConnected) {
                // The state and limit of sample i belong to the segment arriving from the sample
                // before it. Sample 0 pairs with the last one: with n = 4 it tests 3 to 0, the
                // closing segment, if its state is lsConnected.
                if (s[i].state == lsConnected &&
                    HitsStraight(p, s[i == 0 ? n - 1 : i - 1].screen, s[i].screen, s[i].hitLimit, strSegment))
                    return true;
            } else if (s[i].state != lsUndefined && std::abs(s[i].screen.x - p.x) <= 2 &&
                       std::abs(s[i].screen.y - p.y) <= 2) {
                return true;
            }
        }
        return false;
    }
    case LocusSampleKind::straight: {
        // Samples of a traced object that isn't itself a straight are treated as endless lines,
        // with no cut at the ends.
        const uint8_t kind =
            l.tracedObject->kind == okStraight ? AsStraight(l.tracedObject)->straightKind : uint8_t{strLine};
        const StraightLocusSample* s = StraightSamples(&l);
        for (int32_t i = 0; i < n; ++i)
            if (s[i].state && HitsStraight(p, s[i].point1, s[i].point2, s[i].hitLimit, kind))
                return true;
        return false;
    }
    case LocusSampleKind::circle: {
        const CircleLocusSample* s = CircleSamples(&l);
        for (int32_t i = 0; i < n; ++i) {
            if (!s[i].state)
                continue;
            // Widened before adding, as 20000 + 20000 would not fit in 16 bits.
            const int32_t cx = (int32_t{s[i].box.left} + s[i].box.right) / 2;
            const int32_t cy = (int32_t{s[i].box.top} + s[i].box.bottom) / 2;
            const int64_t dx = p.x - cx, dy = p.y - cy;
            const int64_t d2 = dx * dx + dy * dy;
            // Comparing squares avoids a root. With limits 49 and 169, an offset of (8,6) gives
            // 100 and hits, while the centre gives 0 and misses: only the outline counts, not the
            // inside.
            if (s[i].innerSq < d2 && d2 <= s[i].outerSq)
                return true;
        }
        return false;
    }
    case LocusSampleKind::trace:
        return false;
    }
    return false;
}

// Objects of other kinds pass unchecked. The first parent must be the very object the record names
// as traced, since the two are stored separately.
bool LocusRecordIsSound(const GeoObject& object)
{
    if (!IsLocusKind(object.kind))
        return true;
    const LocusObject& l = *AsLocus(&object);
    if (!l.tracedObject || GetNthParent(&l, 1) != l.tracedObject)
        return false;
    // Only this construction also needs a second parent and a point as third parent.
    if (object.construction != ckLocus)
        return true;
    const GeoObject* driver = GetNthParent(&l, 3);
    return GetNthParent(&l, 2) != nullptr && driver && driver->kind == okPoint;
}

void InstallLocusServices()
{
    DrawingFileHooks& file = GetDrawingFileHooks();
    file.newLocus = [](const LocusFileData& d) -> GeoObject* {
        return NewLocus(d.sampleCount, d.traced, d.drawConnected, d.closedPath);
    };
    // On false, d is left unfilled.
    file.getLocus = [](const GeoObject* o, LocusFileData& d) {
        if (!IsLocusKind(o->kind))
            return false;
        const LocusObject* l = AsLocus(o);
        d.traced = l->tracedObject;
        d.sampleCount = LocusSampleCount(l);
        d.closedPath = l->closedPath;
        d.drawConnected = l->drawConnected;
        return true;
    };
    file.flipLocusParents = FlipLocusParents;

    GetGeometryHooks().disposeLocusPayload = [](GeoObject* o) {
        if (!IsLocusKind(o->kind))
            return;
        LocusObject* l = AsLocus(o);
        // Clearing the pointer makes HitTestLocus turn the object away before it reads any sample.
        FreeMemory(l->samples);
        l->samples = nullptr;
        l->sampleCapacity = 0;
    };
    GetPropagationHooks().tracedObject = [](GeoObject* o) -> GeoObject* {
        return IsLocusKind(o->kind) ? AsLocus(o)->tracedObject : nullptr;
    };
    // Changes only the flag; the next hit test then switches between dots and segments.
    GetUndoEngineHooks().setPointLocusConnected = [](GeoObject* o, bool connected) {
        if (o->kind == okPointLocus)
            AsLocus(o)->drawConnected = connected ? 1 : 0;
    };

    RecomputeHooks& r = GetRecomputeHooks();
    r.recomputeLocus = RecomputeLocus;
    r.getPointOnLocus = GetPointOnLocus;
    ScreenGeometryHooks& s = GetScreenGeometryHooks();
    s.projectOnLocus = ProjectOnLocus;
    s.updateLocusHitData = UpdateLocusHitData;
    GetConstructionHooks().newPointOnLocus = NewPointOnLocus;
    GetHitTestHooks().hitTestLocus = HitTestLocus;
    GetRegionHooks().locusSampleBounds = [](const GeoObject& o, RECT& box) {
        if (o.kind != okCurveLocus)
            return false;
        const LocusObject& l = *AsLocus(&o);
        // Box is filled only for straight samples that are not segments, the ones that run on past
        // their two points.
        if (!l.tracedObject || l.sampleKind != LocusSampleKind::straight ||
            (l.tracedObject->kind == okStraight && AsStraight(l.tracedObject)->straightKind == strSegment))
            return false;
        box = l.sampleBounds;
        return true;
    };
}

} // namespace vistrel
