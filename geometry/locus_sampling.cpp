// Locus sampling: the driver is placed step by step along its path, the
// objects between it and the traced object are recomputed after each step,
// and the traced object's state is stored. The same machinery evaluates a
// locus at any fraction of its range, which gives points on loci.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "geometry/find_construction.h"
#include "geometry/locus.h"
#include "geometry/points_on_objects.h"
#include "geometry/points_on_paths.h"
#include "geometry/recompute.h"
#include "geometry/screen_geometry.h"
#include "geometry/trace_samples.h"
#include "model/dravel.h"
#include "model/link_cells.h"
#include "model/object_list.h"
#include "model/undo_records.h"

namespace vistrel {

namespace {

using Ext = long double;
constexpr Ext kPi = 3.14159265358979323846L;

// A locus on a locus on a locus ... is evaluated recursively, and a locus in
// another locus's chain is sampled once per sample of the outer one: both
// are bounded, so a hostile file gives undefined loci rather than a hang.
constexpr int kMaxEvaluationDepth = 16;
constexpr int kMaxSamplingDepth = 2;
// Both counters are raised after BeginLocusEvaluation succeeds and lowered after
// EndLocusEvaluation. A return added in between would leave them raised and in time make loci
// undefined.
int EvaluationDepth = 0;
int SamplingDepth = 0;

// What an evaluation changes in the driver. The screen position is not kept, because it follows
// from the position.
struct DriverState {
    ObjectParam param1{};
    RealPoint position;
    uint8_t defined = 0;
};

// The locus's parents in chain order: traced, path, driver, then the chain.
struct LocusParts {
    GeoObject* traced = nullptr;
    GeoObject* path = nullptr;
    PointObject* driver = nullptr;
    std::vector<GeoObject*> chain;
};

// Reads the path and the driver by their places in the parent chain, so it relies on the in-memory
// order. It fails with fewer than three parents or when the third is not a point, which the cast
// below needs.
bool GetParts(const LocusObject& l, LocusParts& parts)
{
    std::vector<GeoObject*> all;
    ForEachInChain(l.parentChain, [&](GeoObject* p) { all.push_back(p); });
    if (all.size() < 3 || !l.tracedObject || all[2]->kind != okPoint)
        return false;
    parts.traced = l.tracedObject;
    parts.path = all[1];
    parts.driver = AsPoint(all[2]);
    parts.chain.assign(all.begin() + 3, all.end());
    return true;
}

void Widen(RECT& r, int16_t by)
{
    // Clamped to 16 bits, so a box near the limit stops there instead of wrapping round to the
    // other side.
    r.left = ClampLongToInt16(r.left - by, false);
    r.top = ClampLongToInt16(r.top - by, false);
    r.right = ClampLongToInt16(r.right + by, false);
    r.bottom = ClampLongToInt16(r.bottom + by, false);
}

RECT PointRect(POINT s)
{
    return RECT{s.x, s.y, s.x, s.y};
}

// Reaches two pixels to either side, with right and bottom exclusive: x = 100 gives 98 to 103.
RECT PointBox(POINT s)
{
    return RECT{static_cast<int16_t>(s.x - 2), static_cast<int16_t>(s.y - 2), static_cast<int16_t>(s.x + 3),
                static_cast<int16_t>(s.y + 3)};
}

// The kinds whose screen geometry is updated while samples are stored, and which therefore need it
// updated again once the figure is put back.
bool IsRefreshedKind(uint8_t kind) { return kind == okStraight || kind == okCircle || kind == okAxis; }

// The one point that stands for an object of any of these kinds: centre, first defining point or
// first vertex. An interior without vertices gives a default point.
RealPoint TracedPosition(const GeoObject* o)
{
    switch (o->kind) {
    case okPoint: return AsPoint(o)->position;
    case okStraight:
    case okAxis: return AsStraight(o)->position;
    case okCircle:
    case okArc:
    case okArcInterior: return AsCircle(o)->position;
    case okInterior: {
        const InteriorObject* in = AsInterior(o);
        return in->vertexCount > 0 ? InteriorWorldVertices(in)[0] : RealPoint{};
    }
    default: return RealPoint{};
    }
}

void Place(PointObject* driver, RealPoint p)
{
    driver->position = p;
    RealPointToPoint(p, driver->screenPos);
}

// Must be paired with EndLocusEvaluation when it returns true. On false the driver has not been
// moved, and there is nothing to restore.
bool BeginLocusEvaluation(LocusObject& l, LocusParts& parts, DriverState& saved)
{
    if (!GetParts(l, parts) || !parts.path->defined)
        return false;
    PointObject* d = parts.driver;
    // The update comes before the state is saved, so that the refreshed values are the ones put
    // back later.
    if (d->construction != ckPointOnArc && d->construction != ckPointOnLocus)
        UpdateObjectScreenGeometry(*d);
    saved.param1 = d->param1;
    saved.position = d->position;
    saved.defined = d->defined;
    auto refresh = [](GeoObject* o) {
        if (o->kind == okPoint && o->defined && IsPointOnPathKind(o->construction))
            UpdateObjectScreenGeometry(*o);
    };
    for (GeoObject* o : parts.chain)
        refresh(o);
    refresh(parts.traced);
    return true;
}

// Carries the driver's new place through to the traced object. The chain is in move-list order and
// the traced object comes last, so an object is recomputed after those it depends on.
void RecomputeLocusChain(LocusParts& parts)
{
    // The flag is restored rather than cleared: a locus within the chain can be sampled during an
    // outer sampling, which still needs it set.
    const uint8_t was = LocusSamplingActive;
    LocusSamplingActive = 1;
    for (GeoObject* o : parts.chain)
        RecomputeObject(*o);
    RecomputeObject(*parts.traced);
    LocusSamplingActive = was;
}

void EndLocusEvaluation(LocusParts& parts, const DriverState& saved)
{
    PointObject* d = parts.driver;
    // The driver is restored first, because the recomputation below derives the chain and the
    // traced object from it.
    d->param1 = saved.param1;
    d->defined = saved.defined;
    d->position = saved.position;
    RealPointToPoint(d->position, d->screenPos);
    RecomputeLocusChain(parts);
    if (IsRefreshedKind(parts.traced->kind))
        UpdateObjectScreenGeometry(*parts.traced);
}

// Where the driver stands at parameter u of its path; false when it has no
// place there.
bool PathPosition(GeoObject& path, Ext u, RealPoint& out, const float* fractions)
{
    switch (path.kind) {
    case okStraight:
    case okAxis: {
        const StraightObject& s = *AsStraight(&path);
        out = RealPoint{static_cast<float>(s.position.x + u * s.dx), static_cast<float>(s.position.y + u * s.dy)};
        return true;
    }
    case okCircle: {
        const CircleObject& c = *AsCircle(&path);
        out = RealPoint{static_cast<float>(c.position.x + c.radius * std::cos(u)),
                        static_cast<float>(c.position.y + c.radius * std::sin(u))};
        return true;
    }
    case okInterior:
        out = TracedPosition(&path);
        GetPointOnPolygon(path, static_cast<float>(u), out, fractions);
        return true;
    case okArc:
    case okArcInterior:
        GetPointOnArc_REAL(path, static_cast<float>(u), out, false);
        return true;
    case okPointLocus:
        // The path is itself a locus, so its own driver is moved and put back to find this point.
        // EvaluationDepth bounds how far this can nest.
        return EvaluateLocusAt(out, path, static_cast<float>(u));
    default:
        return false;
    }
}

std::vector<float> EdgeFractions(const GeoObject& interior)
{
    const int n = AsInterior(&interior)->vertexCount;
    // One entry more than there are vertices. Without usable fractions the outline counts as a
    // single edge from 0 to 1, so entry 1 can still be read as the first corner.
    std::vector<float> f(static_cast<size_t>(n < 1 ? 1 : n) + 1, 1.0f);
    int32_t perimeter = 0;
    if (!GetPolygonEdgeFractions(perimeter, f.data(), static_cast<int>(f.size()), interior))
        f.assign(2, 1.0f), f[0] = 0;
    return f;
}

// A screen step from one sample to the next that breaks the curve.
bool IsLocusJump(int32_t dx, int32_t dy, int32_t pdx, int32_t pdy)
{
    auto jump = [](int32_t d, int32_t pd) {
        const bool reverses = (d > 0 && pd < 0) || (d < 0 && pd > 0);
        return (std::abs(d) > 50 && reverses) || (std::abs(d) > 1000 && pd == 0);
    };
    return jump(dx, pdx) || jump(dy, pdy);
}

// The range and step of a sampling for the path's kind.
struct SamplingPlan {
    Ext start = 0;
    Ext step = 0;
    bool closed = false;
    bool straight = false;   // the position advances by a world vector
    RealPoint vector;
    std::vector<float> fractions;  // interiors
    size_t nextCornerIndex = 1;
    float nextCorner = 0;          // interiors and arc interiors
    bool corners = false;
};

// Needs at least two samples, as the open paths divide by n - 1; RecomputeLocus has checked this.
// On false no samples are taken and the locus stays undefined.
bool PlanSampling(const LocusObject& l, GeoObject& path, const PointObject& driver, SamplingPlan& plan)
{
    const int32_t n = LocusSampleCount(&l);
    switch (path.kind) {
    case okStraight:
    case okAxis: {
        const StraightObject& s = *AsStraight(&path);
        if (path.kind == okStraight && s.straightKind == strSegment) {
            plan.start = 0;
            // With 5 samples the step is 0.25, and the samples run from 0 to 1 with both ends
            // included.
            plan.step = Ext(1) / (n - 1);
        } else {
            const Ext len = std::sqrt(Ext(s.dx) * s.dx + Ext(s.dy) * s.dy);
            // Written this way round so that a length that is not a number is refused as well as
            // zero.
            if (!(len > 0))
                return false;
            // Lines, rays and axes have no natural end, so a stretch of 2(n - 1) + 550 world units
            // around the driver is sampled. With 100 samples that is 748 units; for a direction
            // vector of length 187 the window is 4.
            const Ext window = (2 * Ext(n - 1) + 550) / len;
            // The driver's own parameter, taken from the larger component of the direction so that
            // the division is not by zero or by a very small number.
            Ext u = (s.dx == 0 || std::fabs(s.dy) > std::fabs(s.dx))
                        ? (Ext(driver.position.y) - s.position.y) / s.dy
                        : (Ext(driver.position.x) - s.position.x) / s.dx;
            plan.start = u - window / 2;
            // A ray has no points before its origin. The window is shifted, not cut: with the
            // driver at 1 and a window of 4 the start moves from -1 to 0 and the samples cover 0
            // to 4.
            if (path.kind == okStraight && s.straightKind == strRay && plan.start < 0)
                plan.start = 0;
            plan.step = window / (n - 1);
        }
        plan.straight = true;
        // The same step as a world vector; the sampling adds it to the position instead of
        // evaluating the path again.
        plan.vector = RealPoint{static_cast<float>(plan.step * s.dx), static_cast<float>(plan.step * s.dy)};
        break;
    }
    case okCircle:
        plan.start = 0;
        // With 4 samples the angles are 0, a quarter, a half and three quarters of a turn; the
        // full turn is the first sample again.
        plan.step = 2 * kPi / n;
        plan.closed = true;
        break;
    case okInterior:
        plan.start = 0;
        plan.step = Ext(1) / n;
        plan.closed = true;
        plan.fractions = EdgeFractions(path);
        plan.corners = true;
        plan.nextCorner = plan.fractions.size() > 1 ? plan.fractions[1] : 1.0f;
        break;
    case okArc:
        // An arc covers the parameters 1 to 2, which is also the first stretch of a sector's
        // outline.
        plan.start = 1;
        plan.step = Ext(1) / (n - 1);
        break;
    case okArcInterior:
        plan.closed = true;
        plan.corners = true;
        // A sector's outline has three parts and runs from 1 to 4, other arc interiors have two
        // and run from 0 to 2. Corners lie on the whole numbers: 6 samples of a sector fall on 1,
        // 1.5, 2, 2.5, 3 and 3.5.
        if (path.typeId == tiSector) {
            plan.start = 1;
            plan.step = Ext(3) / n;
            plan.nextCorner = 2;
        } else {
            plan.start = 0;
            plan.step = Ext(2) / n;
            plan.nextCorner = 1;
        }
        break;
    case okPointLocus:
        plan.start = 0;
        plan.closed = AsLocus(&path)->closedPath != 0;
        plan.step = plan.closed ? Ext(1) / n : Ext(1) / (n - 1);
        break;
    default:
        return false;
    }
    // Extreme coordinates can give an infinite or undefined range, and then no sampling is
    // started.
    return std::isfinite(static_cast<double>(plan.start)) && std::isfinite(static_cast<double>(plan.step));
}

void StoreStraight(StraightLocusSample& s, StraightObject& traced, RECT& sampleBounds)
{
    // Only the state is reset; the positions of an earlier sampling remain, so they mean something
    // only where the state is set.
    if (!traced.defined) {
        s.state = 0;
        return;
    }
    UpdateObjectScreenGeometry(traced);
    // Read again after the update, because working out the screen geometry can change whether the
    // object counts as defined.
    s.state = traced.defined ? 1 : 0;
    s.point1 = traced.screenPos;
    s.point2 = traced.screenPos2;
    s.drawStart = traced.drawStart;
    s.drawEnd = traced.drawEnd;
    // Just the defining points go into this box; the drawn part of a line or ray can reach far
    // outside it.
    if (s.state) {
        RECT box;
        RectFromPoints(s.point1, s.point2, box);
        IncludeRect(box, sampleBounds);
    }
}

void StoreCircle(CircleLocusSample& s, CircleObject& traced)
{
    if (!traced.defined) {
        s.state = 0;
        return;
    }
    UpdateObjectScreenGeometry(traced);
    s.state = traced.defined ? 1 : 0;
    // The box is what UpdateLocusHitData derives the circle's radius from.
    s.box = traced.bounds;
}

} // namespace

void RecomputeLocus(GeoObject& object)
{
    if (!IsLocusKind(object.kind) || !AsLocus(&object)->samples)
        return;
    LocusObject& l = *AsLocus(&object);
    // Marked undefined at the start, so the early returns below leave an undefined locus and not
    // one with outdated samples.
    l.defined = 0;
    l.bounds = RECT{20000, 20000, -20000, -20000};
    const int32_t n = LocusSampleCount(&l);
    // A locus in the chain of another is still sampled, but one nested a level deeper stays
    // undefined, since the work multiplies with the nesting.
    if (n < 2 || SamplingDepth >= kMaxSamplingDepth)
        return;
    LocusParts parts;
    DriverState saved;
    if (!BeginLocusEvaluation(l, parts, saved))
        return;
    ++SamplingDepth;
    PointObject* driver = parts.driver;
    GeoObject* traced = parts.traced;
    GeoObject& path = *parts.path;

    SamplingPlan plan;
    const bool planned = PlanSampling(l, path, *driver, plan);
    Ext running = plan.start;
    RealPoint position;
    driver->defined = planned && PathPosition(path, running, position, plan.fractions.data()) ? 1 : 0;
    l.startParameter = static_cast<float>(plan.start);
    l.sampleBounds = RECT{32700, 32700, -32700, -32700};

    int32_t pdx = 0, pdy = 0;
    uint8_t previousState = lsUndefined;
    POINT previousScreen{};
    for (int32_t i = 0; planned && i < n; ++i) {
        const float parameter = static_cast<float>(running);
        if (driver->defined) {
            Place(driver, position);
            RecomputeLocusChain(parts);
        } else {
            // Without a place for the driver the chain is not recomputed; the traced object is
            // marked directly, and the final restore puts it right.
            traced->defined = 0;
        }
        const bool defined = traced->defined != 0;
        switch (l.sampleKind) {
        case LocusSampleKind::point: {
            PointLocusSample& s = PointSamples(&l)[i];
            s.parameter = parameter;
            if (!defined) {
                s.state = lsUndefined;
                break;
            }
            PointObject& p = *AsPoint(traced);
            s.position = p.position;
            RealPointToPoint(p.position, s.screen);
            // The first sample and one after a gap start a new run. The last step is set to zero,
            // so the next sample is not compared with movement from before the break.
            if (previousState == lsUndefined || i == 0) {
                s.state = lsDefined;
                pdx = pdy = 0;
            } else {
                const int32_t dx = s.screen.x - previousScreen.x;
                const int32_t dy = s.screen.y - previousScreen.y;
                // A jump starts a new run at this sample, so no line is drawn across, for instance
                // where a point goes off one side of the screen and returns on the other.
                if (IsLocusJump(dx, dy, pdx, pdy)) {
                    s.state = lsDefined;
                    pdx = pdy = 0;
                } else {
                    s.state = lsConnected;
                    pdx = dx;
                    pdy = dy;
                }
            }
            if (i > 0 && (s.state == lsConnected || previousState == lsConnected))
                IncludeRect(PointBox(previousScreen), l.bounds);
            break;
        }
        case LocusSampleKind::straight:
            StoreStraight(StraightSamples(&l)[i], *AsStraight(traced), l.sampleBounds);
            break;
        case LocusSampleKind::circle:
            StoreCircle(CircleSamples(&l)[i], *AsCircle(traced));
            break;
        case LocusSampleKind::trace: {
            // The place is worked out from the index for each sample and does not depend on how
            // far the writer moves the cursor.
            uint8_t* cursor = l.samples + static_cast<size_t>(i) * static_cast<size_t>(l.sampleStride);
            WriteTraceSample(*traced, cursor);
            break;
        }
        }
        // Asked again rather than taken from the earlier value, since storing a straight object or
        // circle may have changed it. One defined sample is enough to make the locus defined.
        if (traced->defined) {
            if (l.sampleKind != LocusSampleKind::point)
                IncludeRect(traced->bounds, l.bounds);
            l.defined = 1;
        }
        if (l.sampleKind == LocusSampleKind::point) {
            previousState = PointSamples(&l)[i].state;
            previousScreen = PointSamples(&l)[i].screen;
        }
        // Leaves before the parameter is advanced, so after the loop it still belongs to the last
        // sample. The end of the range is worked out from that.
        if (i + 1 == n)
            break;
        running += plan.step;
        if (plan.straight) {
            // The advance starts from the last position and needs no call to PathPosition, so the
            // driver stays defined along a straight path.
            position.x = static_cast<float>(Ext(position.x) + plan.vector.x);
            position.y = static_cast<float>(Ext(position.y) + plan.vector.y);
        } else if (plan.corners) {
            // A sample that reaches a corner is placed on it; the next ones
            // go on from the unrounded parameter.
            float at = static_cast<float>(running);
            // With corners at 0.4 and 0.8 and a step of 0.25, the sample due at 0.5 is placed at
            // 0.4 and the next at 0.75. At most one corner is taken per step; a second one passed
            // in the same step goes to the next sample.
            if (at >= plan.nextCorner) {
                at = plan.nextCorner;
                if (path.kind == okInterior) {
                    if (plan.nextCornerIndex + 1 < plan.fractions.size())
                        plan.nextCorner = plan.fractions[++plan.nextCornerIndex];
                    else
                        plan.nextCorner = 2;  // beyond the last corner
                } else {
                    plan.nextCorner += 1;
                }
            }
            driver->defined = PathPosition(path, at, position, plan.fractions.data()) ? 1 : 0;
        } else {
            driver->defined = PathPosition(path, running, position, plan.fractions.data()) ? 1 : 0;
        }
    }

    if (planned && l.sampleKind == LocusSampleKind::point) {
        PointLocusSample* s = PointSamples(&l);
        if (s[n - 1].state == lsConnected)
            IncludeRect(PointBox(s[n - 1].screen), l.bounds);
        // On a closed path the first sample can be joined to the last, which is known only now.
        // The same jump test decides, and lsConnected on sample 0 then stands for the closing
        // line.
        if (plan.closed && s[n - 1].state != lsUndefined && s[0].state == lsDefined) {
            const int32_t dx = s[0].screen.x - s[n - 1].screen.x;
            const int32_t dy = s[0].screen.y - s[n - 1].screen.y;
            if (!IsLocusJump(dx, dy, pdx, pdy)) {
                s[0].state = lsConnected;
                RECT r = PointRect(s[0].screen);
                Widen(r, 5);
                IncludeRect(r, l.bounds);
            }
        }
    }
    // For a circle with 4 samples the last lies at three quarters of a turn and the range ends at
    // the full turn. Fractions of the locus are measured between startParameter and this value.
    l.endParameter = static_cast<float>(plan.closed ? running + plan.step : running);
    EndLocusEvaluation(parts, saved);
    --SamplingDepth;
    if (l.defined)
        Widen(l.bounds, 5);
    // Comes last because the hit limits depend on the final states, including that of sample 0.
    UpdateLocusHitData(l);
}

// Repeats a single step of the sampling at any fraction. It uses the range of the latest sampling,
// so the locus must have been sampled before.
bool EvaluateLocusAt(RealPoint& p, GeoObject& object, float t)
{
    if (!IsLocusKind(object.kind) || EvaluationDepth >= kMaxEvaluationDepth)
        return false;
    LocusObject& l = *AsLocus(&object);
    LocusParts parts;
    DriverState saved;
    if (!BeginLocusEvaluation(l, parts, saved))
        return false;
    ++EvaluationDepth;
    // Turns the fraction into a path parameter: for a range from -1 to 3, t = 0.25 gives 0.
    const Ext u = Ext(l.startParameter) + (Ext(l.endParameter) - l.startParameter) * t;
    std::vector<float> fractions;
    if (parts.path->kind == okInterior)
        fractions = EdgeFractions(*parts.path);
    RealPoint at;
    parts.driver->defined = PathPosition(*parts.path, u, at, fractions.empty() ? nullptr : fractions.data()) ? 1 : 0;
    bool result = false;
    // If the driver has no place there, p keeps its value. Otherwise p is written even when the
    // traced object turns out undefined, so callers must go by the result.
    if (parts.driver->defined) {
        Place(parts.driver, at);
        RecomputeLocusChain(parts);
        p = TracedPosition(parts.traced);
        result = parts.traced->defined != 0;
    }
    // Runs in both cases, because the driver's state has been changed even when it found no place.
    EndLocusEvaluation(parts, saved);
    --EvaluationDepth;
    return result;
}

bool GetPointOnLocus(GeoObject& object, float& t, RealPoint& p)
{
    if (!IsLocusKind(object.kind) || !object.defined)
        return false;
    LocusObject& l = *AsLocus(&object);
    if (t < 0) {
        bool found = false;
        // Up to four random fractions are tried; parts of the range may be undefined, so they can
        // all miss.
        for (int i = 0; i < 4 && !found; ++i) {
            const float tried = static_cast<float>(construct::RandomInteger()) / 32767.0f;
            RealPoint q;
            if (EvaluateLocusAt(q, l, tried)) {
                t = tried;
                found = true;
            }
        }
        if (!found) {
            const int32_t n = LocusSampleCount(&l);
            int32_t k = construct::RandomInteger() % n;
            // For point loci the search moves on from the random sample to the next defined one,
            // wrapping at the end, and looks at no more than n samples.
            if (l.sampleKind == LocusSampleKind::point) {
                for (int32_t tries = 0; tries < n && PointSamples(&l)[k].state == lsUndefined; ++tries)
                    k = (k + 1) % n;
            }
            t = static_cast<float>(k) / static_cast<float>(n - 1);
        }
    }
    // Can still fail, for a given t as well as for a chosen one, so the caller has to check the
    // result.
    return EvaluateLocusAt(p, l, t);
}

// Finds the nearest sample, then projects on the lines to its two neighbours and evaluates the
// locus at the parameter in between. If there is no defined sample, or the object is no point
// locus, t and p stay unchanged.
void ProjectOnLocus(POINT mouse, const GeoObject& object, float& t, RealPoint& p)
{
    if (object.kind != okPointLocus || AsLocus(&object)->sampleKind != LocusSampleKind::point)
        return;
    // The evaluation moves the driver and the chain for a moment and puts them back, so it needs
    // an object it can change.
    LocusObject& l = *AsLocus(const_cast<GeoObject*>(&object));
    const int32_t n = LocusSampleCount(&l);
    const PointLocusSample* s = PointSamples(&l);
    int32_t best = -1;
    int64_t bestDistance = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (s[i].state == lsUndefined)
            continue;
        // The differences are widened to 64 bits before they are squared, so distant points do not
        // overflow.
        const int64_t dx = int64_t{mouse.x} - s[i].screen.x, dy = int64_t{mouse.y} - s[i].screen.y;
        const int64_t dist = dx * dx + dy * dy;
        if (best < 0 || dist < bestDistance) {
            best = i;
            bestDistance = dist;
        }
    }
    if (best < 0)
        return;
    const Ext start = l.startParameter, end = l.endParameter;
    const Ext span = end - start;
    auto fractionOf = [&](Ext u) { return span == 0 ? Ext(0) : (u - start) / span; };
    const PointLocusSample& nearest = s[best];
    const int32_t pred = best == 0 ? n - 1 : best - 1;
    const int32_t succ = best == n - 1 ? 0 : best + 1;
    // A sample's state describes the line to its predecessor. The line to the successor therefore
    // depends on the successor's state, not on this one's.
    const bool usePred = nearest.state == lsConnected;
    const bool useSucc = s[succ].state == lsConnected;
    // An isolated sample has no line to project on, so the point goes to the sample itself.
    if (!usePred && !useSucc) {
        t = static_cast<float>(fractionOf(nearest.parameter));
        p = nearest.position;
        return;
    }
    float predFraction = 0, succFraction = 0;
    POINT predFoot{}, succFoot{};
    if (usePred)
        predFoot = ProjectOnSegmentInt(mouse, nearest.screen, s[pred].screen, predFraction);
    if (useSucc)
        succFoot = ProjectOnSegmentInt(mouse, nearest.screen, s[succ].screen, succFraction);
    auto distance = [&](POINT f) {
        const int64_t dx = int64_t{mouse.x} - f.x, dy = int64_t{mouse.y} - f.y;
        return dx * dx + dy * dy;
    };
    // At equal distances the successor is taken.
    const bool takePred = usePred && (!useSucc || distance(predFoot) < distance(succFoot));
    Ext t0 = nearest.parameter;
    Ext t1 = takePred ? s[pred].parameter : s[succ].parameter;
    const Ext fraction = takePred ? predFraction : succFraction;
    // Across the closing line the parameters are not in order. If the nearest is sample 0 and its
    // predecessor the last one, sample 0 counts as the end of the range: on a circle a full turn
    // instead of 0. The next test treats the opposite case alike.
    if (takePred && t1 > t0)
        t0 = end;
    if (!takePred && t1 < t0)
        t1 = end;
    Ext u = t0 + (t1 - t0) * fraction;
    if (u > end)
        u = u - end + start;
    if (u < start)
        u = end + (u - start);
    t = static_cast<float>(fractionOf(u));
    // The locus can be undefined between two defined samples; the point then falls back to the
    // nearest sample, with the fraction that belongs to it.
    if (!EvaluateLocusAt(p, l, t)) {
        p = nearest.position;
        t = static_cast<float>(fractionOf(nearest.parameter));
    }
}

bool NewPointOnLocus(GeoObject* locus, float t, bool select, GeoObject*& point)
{
    point = nullptr;
    if (!locus)
        return false;
    GeoObject* p = NewConstructedObject(okPoint, ckPointOnLocus, tiPoint, 1);
    if (!p)
        return false;
    // Kept as a fraction of the locus's range, not as a path parameter, so it remains usable when
    // a new sampling changes the range.
    p->param1.real = t;
    // The link is made both ways, parent to point and point to parent, and before the object is
    // finished, so that it can be computed from its locus.
    if (LinkCell* cell = LinkCellAt(p->parentChain))
        cell->first = locus;
    AddDependent(locus, p);
    point = p;
    FinishNewObject(p, select && !construct::ConstructingIntersection());
    if (CurrentDravel && CurrentDravel->recordingScript) {
        const int16_t rp = construct::RecordScriptObject(p, 0, tiPoint);
        const int16_t rl = construct::RecordScriptObject(locus, 1, tiPointLocus);
        // Recorded only if both the point and the locus received a number.
        if (rp > 0 && rl > 0)
            construct::RecordScriptStep(skPointOnLocus, 2, rp, rl, 0);
    }
    if (UndoRecording)
        PushObjectUndo(p, uaConstruct);
    return true;
}

// Adds up the joined stretches in screen units; gaps between runs do not count. Samples at (0, 0),
// (3, 4) and (3, 10) give 5 + 6 = 11, plus the closing line if sample 0 is connected.
float GetLocusLength(const GeoObject& object)
{
    if (object.kind != okPointLocus || AsLocus(&object)->sampleKind != LocusSampleKind::point)
        return 0;
    const LocusObject& l = *AsLocus(&object);
    const int32_t n = LocusSampleCount(&l);
    const PointLocusSample* s = PointSamples(&l);
    Ext length = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (s[i].state != lsConnected)
            continue;
        const POINT a = s[i == 0 ? n - 1 : i - 1].screen, b = s[i].screen;
        const Ext dx = Ext(b.x) - a.x, dy = Ext(b.y) - a.y;
        length += std::sqrt(dx * dx + dy * dy);
    }
    return static_cast<float>(length);
}

// Has to run again whenever sample positions or states change, since the limits are derived from
// both.
void UpdateLocusHitData(GeoObject& object)
{
    if (!IsLocusKind(object.kind) || !AsLocus(&object)->samples)
        return;
    LocusObject& l = *AsLocus(&object);
    const int32_t n = LocusSampleCount(&l);
    switch (l.sampleKind) {
    case LocusSampleKind::point: {
        PointLocusSample* s = PointSamples(&l);
        for (int32_t i = 0; i < n; ++i) {
            if (s[i].state != lsConnected) {
                s[i].hitLimit = 0;
                continue;
            }
            // Sample 0 is connected only on a closed curve, and then its line comes from the last
            // sample.
            const POINT a = s[i == 0 ? n - 1 : i - 1].screen;
            const int64_t dx = int64_t{s[i].screen.x} - a.x, dy = int64_t{s[i].screen.y} - a.y;
            // The factor 9 under the root is the 3 of the limit squared: a step of (3, 4) gives
            // 15. Squares are formed in 64 bits and the result is clamped to 16.
            s[i].hitLimit = RoundToInt16Clamped(static_cast<float>(std::sqrt(double(9 * dx * dx + 9 * dy * dy))));
        }
        break;
    }
    case LocusSampleKind::straight: {
        StraightLocusSample* s = StraightSamples(&l);
        for (int32_t i = 0; i < n; ++i) {
            if (!s[i].state) {
                s[i].hitLimit = 0;
                continue;
            }
            const int64_t dx = int64_t{s[i].point2.x} - s[i].point1.x, dy = int64_t{s[i].point2.y} - s[i].point1.y;
            s[i].hitLimit = RoundToInt32Clamped(static_cast<float>(std::sqrt(double(9 * dx * dx + 9 * dy * dy))));
        }
        break;
    }
    case LocusSampleKind::circle: {
        CircleLocusSample* s = CircleSamples(&l);
        for (int32_t i = 0; i < n; ++i) {
            if (!s[i].state) {
                s[i].innerSq = s[i].outerSq = 0;
                continue;
            }
            // Half the box width less 3 is the inner radius, and 6 more the outer. A box 100 wide
            // gives 47 and 53, stored as 2209 and 2809, so they can be compared with squared
            // distances without a root.
            const int32_t w = (int32_t{s[i].box.right} - s[i].box.left) / 2 - 3;
            s[i].innerSq = w * w;
            s[i].outerSq = (w + 6) * (w + 6);
        }
        break;
    }
    // Trace samples have no hit fields to fill in here.
    case LocusSampleKind::trace:
        break;
    }
}

} // namespace vistrel
