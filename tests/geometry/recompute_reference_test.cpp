// Every construction kind recomputed on random configurations, degenerate
// ones included, against the textbook formulas of reference_geometry.h (long
// double; exact rationals from gmpxx where a decision must be exact). Both
// must agree on "undefined", and on the coordinates within the tolerance
// stated per kind (drawing pixels; coordinates lie within +-400, so float
// storage alone accounts for about 3e-5).
//
// Configurations close to a decision boundary of the engine's own tolerances
// (nearly parallel, nearly tangent, a point within 1e-3 of a segment's end)
// are not generated: there the two may differ on purpose.
#include <gtest/gtest.h>
#include <gmpxx.h>

#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>

#include "figure.h"
#include "geometry/recompute.h"
#include "geometry/transform_geometry.h"
#include "reference_geometry.h"

namespace vistrel {
namespace {

namespace ref = reference;
using ref::Real;
using ref::Vec;
using testing::Figure;
using testing::P;

// Trials per construction code, not per row of the case table. A trial that draws an
// ill-conditioned configuration returns early without checks and still counts, so fewer than 200
// may really be compared.
constexpr int kTrials = 200;

// Deterministic source of configurations: the same seed gives the same sequence with the same
// standard library. The distributions are implementation-defined, and so is the order in which two
// draws within one argument list happen, so a failing trial need not recur under another
// toolchain.
class Rng {
public:
    explicit Rng(uint32_t seed) : g_(seed) {}
    float U(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(g_); }
    int I(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g_); }
    RealPoint Pt(float range = 400) { return P(U(-range, range), U(-range, range)); }
    // Integer coordinates are held exactly in a float, and so are their small sums and
    // differences. The exactly parallel, collinear and touching configurations are built on this;
    // with Pt they would be degenerate only up to rounding.
    RealPoint Lattice(int range = 300) { return P(float(I(-range, range)), float(I(-range, range))); }
    bool Chance(int percent) { return I(0, 99) < percent; }

private:
    std::mt19937 g_;
};

// Widening from float is exact, so the reference formulas start from the very coordinates the
// engine holds and no input error enters the comparison.
Vec V(RealPoint p) { return {p.x, p.y}; }

// Exact orientation of three float points: >0 clockwise on the screen.
int ExactOrientation(RealPoint a, RealPoint b, RealPoint c)
{
    // A finite float converts to a rational without rounding, so the sign below is exact even for
    // points that are almost collinear.
    mpq_class ax(a.x), ay(a.y), bx(b.x), by(b.y), cx(c.x), cy(c.y);
    // With y growing downward, a = (0,0), b = (1,0), c = (0,1) gives 1 * 1 - 0 * 0 = 1: right and
    // then down, a clockwise turn. Zero means exactly collinear, which includes coinciding points.
    mpq_class cross = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    return sgn(cross);
}

// The tolerance applies to each coordinate, not to the distance. With tol 0, as the polygon
// interior row passes it, the coordinates must be equal. These are non-fatal checks, so both
// coordinates are reported.
void ExpectPointNear(RealPoint got, Vec want, double tol)
{
    EXPECT_NEAR(got.x, double(want.x), tol);
    EXPECT_NEAR(got.y, double(want.y), tol);
}

// One row of the case table. The codes of a row share one check function, which gets the code as
// an argument and branches on it where the kinds differ.
struct KindCase {
    std::vector<int> codes;
    const char* what;
    // In drawing pixels. It is the base value only: several checks enlarge it with the radius or
    // the dilation ratio, because the error grows with them.
    double tolerance;
    // One trial: builds, recomputes and checks.
    std::function<void(Rng&, double tol, int code)> check;
};

// Helpers --------------------------------------------------------------------

GeoObject* Recomputed(GeoObject* o)
{
    RecomputeObject(*o);
    return o;
}

// Checks both defining points and the stored direction, which must run from position to position2;
// swapping a and b therefore fails on dx and dy as well.
void ExpectStraight(const StraightObject* s, Vec a, Vec b, double tol)
{
    // A fatal failure leaves only this helper. The calling check carries on, and the trial loop
    // notices the failure afterwards.
    ASSERT_EQ(s->defined, 1);
    ExpectPointNear(s->position, a, tol);
    ExpectPointNear(s->position2, b, tol);
    // Each end may be off by tol, so their difference may be off by twice that.
    EXPECT_NEAR(s->dx, double(b.x - a.x), 2 * tol);
    EXPECT_NEAR(s->dy, double(b.y - a.y), 2 * tol);
}

// A point or a straight object or circle as the source of an image, and the
// reference image of it under map.
// A source of one of the kinds an image can have, and the reference image of
// it under map. A reflection reverses the sense of turning: an arc's start
// and end change places.
void CheckImage(Figure& f, Rng& rng, double tol, uint8_t code, std::vector<GeoObject*> extraParents,
                const std::function<Vec(Vec)>& map, bool lengthsScale = false, Real scale = 1, bool reverses = false,
                const std::function<void(GeoObject&)>& prepare = {})
{
    // The shape picks the source: point, straight object, circle, polygon or arc. The same number
    // selects the comparison further down, so the two switches must stay in step.
    int shape = rng.I(0, 4);
    GeoObject* src = nullptr;
    switch (shape) {
    case 0: src = f.Point(rng.Pt().x, rng.Pt().y); break;
    case 1: src = f.Straight(rng.Pt(), rng.Pt()); break;
    case 2: src = f.Circle(rng.Pt(), rng.U(10, 100)); break;
    case 3: src = f.Polygon({rng.Pt(), rng.Pt(), rng.Pt(), rng.Pt()}); break;
    case 4: {
        RealPoint a = rng.Pt(200), b = rng.Pt(200), c = rng.Pt(200);
        src = f.Make(okArc, ckArcThroughPoints, {f.Point(a.x, a.y), f.Point(b.x, b.y), f.Point(c.x, c.y)}, 0, tiArc);
        // The arc's centre, radius and ends are derived from its three points, so it has to be
        // recomputed before they are read here and by the image.
        RecomputeObject(*src);
        // Collinear points give no arc, and nearly collinear ones a huge circle with a poorly
        // determined centre. The trial ends without a check in both cases.
        if (!src->defined || AsArc(src)->radius > 1000)
            return;
        break;
    }
    }
    // The source is the first parent, followed by the extra ones in the order the caller gave.
    // That order is part of each kind's definition, such as centre before measure.
    std::vector<GeoObject*> parents{src};
    parents.insert(parents.end(), extraParents.begin(), extraParents.end());
    // Only a polygon image carries vertices of its own, as many as its source has; the other
    // shapes pass 0.
    int16_t vertices = shape == 3 ? AsInterior(src)->vertexCount : 0;
    GeoObject* img = f.Make(static_cast<ObjectKind>(src->kind), code, parents, vertices, src->typeId);
    // Stored parameters such as an angle or a displacement must be in place before the recompute,
    // which reads them.
    if (prepare)
        prepare(*img);
    RecomputeObject(*img);
    ASSERT_EQ(img->defined, 1);
    // A radius scales with the absolute ratio, so it stays positive when the ratio is negative: k
    // = -2 turns a radius of 30 into 60. Without lengthsScale the map keeps lengths and the radius
    // must not change.
    Real radiusScale = lengthsScale ? std::fabs(scale) : 1;
    switch (shape) {
    case 0:
        ExpectPointNear(AsPoint(img)->position, map(V(AsPoint(src)->position)), tol);
        break;
    case 1: {
        const StraightObject* s = AsStraight(src);
        ExpectStraight(AsStraight(img), map(V(s->position)), map(V(s->position2)), tol);
        break;
    }
    case 2: {
        const CircleObject* c = AsCircle(src);
        ExpectPointNear(AsCircle(img)->position, map(V(c->position)), tol);
        EXPECT_NEAR(AsCircle(img)->radius, double(radiusScale * c->radius), tol);
        break;
    }
    case 3:
        for (int i = 0; i < vertices; ++i) {
            RealPoint w = InteriorWorldVertices(AsInterior(img))[i];
            ExpectPointNear(w, map(V(InteriorWorldVertices(AsInterior(src))[i])), tol);
            POINT sp;
            RealPointToPoint(w, sp);
            // The screen vertex is compared with the image's own world vertex after rounding, not
            // with the rounded reference. A reference value a hair away could fall on the other
            // side of a half pixel and differ by one.
            EXPECT_EQ(InteriorScreenVertices(AsInterior(img))[i], sp);
        }
        break;
    case 4: {
        const ArcObject* a = AsArc(src);
        const ArcObject* b = AsArc(img);
        // Errors in an arc's centre and ends grow with its radius, so the tolerance does too: a
        // radius of 200 triples it.
        Real t = tol * (1 + a->radius / 100);
        ExpectPointNear(b->position, map(V(a->position)), t);
        EXPECT_NEAR(b->radius, double(radiusScale * a->radius), t);
        ExpectPointNear(b->startPoint, map(V(reverses ? a->endPoint : a->startPoint)), t);
        ExpectPointNear(b->endPoint, map(V(reverses ? a->startPoint : a->endPoint)), t);
        // A reflected arc has its ends exchanged and must also flip this flag, so that it still
        // tells which end belongs to the first defining point.
        EXPECT_EQ(b->pointsInOrder, reverses ? !a->pointsInOrder : a->pointsInOrder);
        // The start angle may not be below the end angle, and may exceed it by less than 8, a
        // window that leaves room for a full turn of about 6.28.
        EXPECT_GE(b->startAngle, b->endAngle);
        EXPECT_LT(b->startAngle, b->endAngle + 8);
        break;
    }
    }
}

// The kinds ------------------------------------------------------------------

void CheckKept(Rng& rng, double, int code)
{
    Figure f;
    PointObject* p = f.Point(0, 0);
    GeoObject* o = f.Make(okPoint, static_cast<uint8_t>(code), {p});
    uint8_t flag = static_cast<uint8_t>(rng.I(0, 1));
    // Flag and position are set by hand after the object is made. These kinds have nothing to
    // derive, so a recompute must leave either value of the flag and the position as they were.
    o->defined = flag;
    RealPoint at = rng.Pt();
    AsPoint(o)->position = at;
    RecomputeObject(*o);
    EXPECT_EQ(o->defined, flag);
    EXPECT_EQ(AsPoint(o)->position.x, at.x);
}

void CheckMidpoint(Rng& rng, double tol, int)
{
    Figure f;
    StraightObject* s = f.Straight(rng.Pt(), rng.Pt());
    // One time in ten the parent is undefined, and the midpoint must take over that state. Its
    // position is compared only when it is defined.
    s->defined = rng.Chance(10) ? 0 : 1;
    GeoObject* m = Recomputed(f.Make(okPoint, ckMidpoint, {s}));
    ASSERT_EQ(m->defined, s->defined);
    if (m->defined)
        ExpectPointNear(AsPoint(m)->position, 0.5L * (V(s->position) + V(s->position2)), tol);
}

void CheckJoin(Rng& rng, double tol, int)
{
    Figure f;
    RealPoint a = rng.Pt();
    // Copying a makes the points coincide exactly, the case in which a join has no direction and
    // must be undefined.
    RealPoint b = rng.Chance(15) ? a : rng.Pt();
    StraightObject* s = AsStraight(Recomputed(f.Make(okStraight, ckJoin, {f.Point(a.x, a.y), f.Point(b.x, b.y)})));
    bool coincide = a.x == b.x && a.y == b.y;
    ASSERT_EQ(s->defined, coincide ? 0 : 1);
    // The parents were passed as a, b, yet position is expected at b and position2 at a. The join
    // runs from its second parent to its first.
    if (!coincide)
        ExpectStraight(s, V(b), V(a), tol);
}

void CheckReflect(Rng& rng, double tol, int)
{
    Figure f;
    RealPoint m1 = rng.Pt(), m2 = rng.Pt();
    // A mirror shorter than one pixel has a direction dominated by rounding, so the image would
    // not be comparable.
    if (ref::Dist(V(m1), V(m2)) < 1)
        return;
    StraightObject* mirror = f.Straight(m1, m2);
    // The last argument says that a reflection reverses the sense of turning, which matters when
    // the source is an arc. Lengths are kept.
    CheckImage(f, rng, tol, ckReflect, {mirror}, [&](Vec p) { return ref::Reflect(p, V(m1), V(m2)); }, false, 1,
               true);
}

void CheckIntersectLines(Rng& rng, double tol, int)
{
    Figure f;
    bool parallel = rng.Chance(15);
    StraightKind kind = rng.Chance(50) ? strLine : strSegment;
    RealPoint a1, a2, b1, b2;
    if (parallel) {
        // All values are integers, so b gets exactly the direction of a. With a1 = (0,0), a2 =
        // (30,40) and b1 = (5,7), b2 becomes (35,47).
        a1 = rng.Lattice(), a2 = rng.Lattice(), b1 = rng.Lattice();
        b2 = P(b1.x + (a2.x - a1.x), b1.y + (a2.y - a1.y));
    } else {
        a1 = rng.Pt(), a2 = rng.Pt(), b1 = rng.Pt(), b2 = rng.Pt();
    }
    StraightObject* a = f.Straight(a1, a2, kind);
    StraightObject* b = f.Straight(b1, b2, kind);
    // Two lattice draws can coincide, leaving no direction to compare; only the parallel branch
    // makes this at all likely.
    if (a->dx == 0 && a->dy == 0)
        return;
    auto crossing = ref::CrossLines(V(a1), V(a2), V(b1), V(b2));
    GeoObject* p = Recomputed(f.Make(okPoint, ckIntersectLines, {a, b}));
    // No crossing in the reference means parallel, and the engine must then report the point as
    // undefined, for lines and segments alike.
    if (!crossing) {
        EXPECT_EQ(p->defined, 0);
        return;
    }
    // Well-conditioned crossings only: at least 10 degrees apart, near the view.
    Real sine = std::fabs(ref::Cross(V(a2) - V(a1), V(b2) - V(b1))) /
                (ref::Dist(V(a1), V(a2)) * ref::Dist(V(b1), V(b2)));
    // The sine is the cross product divided by both lengths. At small angles, or far from the
    // view, a tiny error in an endpoint moves the crossing a long way.
    if (sine < 0.17L || std::fabs(crossing->p.x) > 5000 || std::fabs(crossing->p.y) > 5000)
        return;
    bool inside = true;
    if (kind == strSegment) {
        // The parameters are 0 at an object's first point and 1 at its second. A crossing this
        // close to an end may be judged either way, so it is skipped.
        auto near = [](Real t) { return std::fabs(t) < 1e-3L || std::fabs(t - 1) < 1e-3L; };
        if (near(crossing->ta) || near(crossing->tb))
            return;
        // A segment crossing counts only if it lies within both segments. For lines this step is
        // left out and any crossing is accepted.
        inside = crossing->ta > 0 && crossing->ta < 1 && crossing->tb > 0 && crossing->tb < 1;
    }
    ASSERT_EQ(p->defined, inside ? 1 : 0);
    if (inside)
        ExpectPointNear(AsPoint(p)->position, crossing->p, tol);
}

void CheckDilateFixed(Rng& rng, double tol, int)
{
    Figure f;
    PointObject* centre = f.Point(rng.Pt().x, rng.Pt().y);
    Real k = rng.Chance(10) ? 0 : rng.U(-3, 3);
    // Ratio 0 comes up in about one trial in ten. Half of those take a circle, which must become
    // undefined; the others fall through to the point check, where the image lands on the centre
    // and stays defined.
    if (k == 0 && rng.Chance(50)) {
        // Ratio 0: a point goes to the centre, anything else is undefined.
        CircleObject* c = f.Circle(rng.Pt(), 30);
        GeoObject* img = f.Make(okCircle, ckDilateFixed, {c, centre});
        img->param1.real = 0;
        EXPECT_EQ(Recomputed(img)->defined, 0);
        return;
    }
    // Stored as a float: the reference uses the stored ratio.
    float stored = static_cast<float>(k);
    PointObject* src = f.Point(rng.Pt().x, rng.Pt().y);
    GeoObject* img = f.Make(okPoint, ckDilateFixed, {src, centre});
    img->param1.real = stored;
    RecomputeObject(*img);
    ASSERT_EQ(img->defined, 1);
    ExpectPointNear(AsPoint(img)->position, ref::Dilate(V(src->position), V(centre->position), stored), tol);
    // A circle has an image only for a nonzero ratio. A negative ratio moves its centre to the
    // other side of the dilation centre while the radius uses the absolute value.
    if (stored != 0) {
        CircleObject* c = f.Circle(rng.Pt(), rng.U(10, 100));
        GeoObject* ci = f.Make(okCircle, ckDilateFixed, {c, centre});
        ci->param1.real = stored;
        RecomputeObject(*ci);
        ASSERT_EQ(ci->defined, 1);
        ExpectPointNear(AsCircle(ci)->position, ref::Dilate(V(c->position), V(centre->position), stored), tol);
        EXPECT_NEAR(AsCircle(ci)->radius, std::fabs(stored) * c->radius, tol);
    }
}

void CheckThroughPoint(Rng& rng, double tol, int code)
{
    Figure f;
    RealPoint a = rng.Pt(), b = rng.Pt(), q = rng.Pt();
    StraightObject* s = f.Straight(a, b);
    StraightObject* t = AsStraight(Recomputed(f.Make(okStraight, static_cast<uint8_t>(code), {s, f.Point(q.x, q.y)},
                                                     0, tiLine)));
    Vec d = V(b) - V(a);
    // From a = (0,0) to b = (100,0) the direction is (100,0). The perpendicular turns it to
    // (0,100), which points down the screen.
    if (code == ckPerpendicular)
        d = Vec{-d.y, d.x};   // a quarter turn clockwise on the screen
    // The new object is centred on the given point and as long as its parent. With the direction
    // (100,0) and q = (50,80), the parallel runs from (0,80) to (100,80) and the perpendicular
    // from (50,30) to (50,130).
    ExpectStraight(t, V(q) - 0.5L * d, V(q) + 0.5L * d, tol);
}

void CheckCircleByPoint(Rng& rng, double tol, int)
{
    Figure f;
    RealPoint c = rng.Pt();
    // One time in ten both points are the same, giving radius 0, for which the circle must be
    // undefined.
    RealPoint on = rng.Chance(10) ? c : rng.Pt();
    bool huge = rng.Chance(10);
    // Only the centre moves, after the second point was chosen. That point stays within 400 of
    // zero, so the radius is at least 32290 and the extent far beyond 32700: these trials expect
    // undefined.
    if (huge)
        c = P(32690, rng.U(-100, 100));
    GeoObject* circle = Recomputed(f.Make(okCircle, ckCircleByPoint, {f.Point(c.x, c.y), f.Point(on.x, on.y)}));
    Real r = ref::Dist(V(c), V(on));
    // Defined means a positive radius and, on both axes, the centre's distance from zero plus the
    // radius plus 1 below 32700.
    bool defined = r > 0 && std::fabs(c.x) + r + 1 < 32700 && std::fabs(c.y) + r + 1 < 32700;
    if (huge && std::fabs(std::fabs(c.x) + r + 1 - 32700) < 0.01L)
        return;
    ASSERT_EQ(circle->defined, defined ? 1 : 0);
    if (defined) {
        ExpectPointNear(AsCircle(circle)->position, V(c), tol);
        EXPECT_NEAR(AsCircle(circle)->radius, double(r), tol);
        // The screen radius is checked against the engine's own radius after rounding, so a tiny
        // difference from the reference cannot shift it by one.
        EXPECT_EQ(AsCircle(circle)->screenRadius, RoundToInt16Clamped(AsCircle(circle)->radius));
    }
}

void CheckPointOnStraight(Rng& rng, double tol, int)
{
    Figure f;
    RealPoint a = rng.Pt(), b = rng.Pt();
    StraightObject* s = f.Straight(a, b);
    GeoObject* p = f.Make(okPoint, ckPointOnStraight, {s});
    // The parameter is 0 at the first point and 1 at the second. The range goes beyond both ends
    // on purpose: the point must stay defined there too, and 2.5 puts it one and a half lengths
    // past b.
    p->param1.real = rng.U(-2, 3);
    RecomputeObject(*p);
    ASSERT_EQ(p->defined, 1);
    ExpectPointNear(AsPoint(p)->position, V(a) + Real(p->param1.real) * (V(b) - V(a)), tol);
}

void CheckPointOnCircle(Rng& rng, double tol, int)
{
    Figure f;
    RealPoint c = rng.Pt();
    float r = rng.U(0, 200);
    CircleObject* circle = f.Circle(c, r);
    GeoObject* p = f.Make(okPoint, ckPointOnCircle, {circle});
    Real angle = rng.U(-3.14159f, 3.14159f);
    // The position is stored as cosine and sine times 10000 in two 16-bit words. An angle of 0.5
    // gives 8776 and 4794.
    int16_t cw = static_cast<int16_t>(std::lround(10000 * std::cos(angle)));
    int16_t sw = static_cast<int16_t>(std::lround(10000 * std::sin(angle)));
    p->param1.words[0] = cw;
    p->param1.words[1] = sw;
    RecomputeObject(*p);
    ASSERT_EQ(p->defined, 1);
    // The point on the circle whose x the cosine word gives, on the side of
    // the horizontal diameter the sine word gives.
    Real x = c.x + r * (cw / 10000.0L);
    // Rounding can push the square of the half chord just below zero when the cosine word is 10000
    // or -10000, hence the guard before the root. A sine word of 0 occurs only there, where the
    // height is zero and its sign makes no difference.
    Real h2 = Real(r) * r - (x - c.x) * (x - c.x);
    Real y = c.y + (sw > 0 ? 1 : -1) * std::sqrt(h2 > 0 ? h2 : 0);
    ExpectPointNear(AsPoint(p)->position, (Vec{x, y}), tol);
    // Whatever the rounding of the words did to the angle, the point must still lie on the circle
    // itself.
    EXPECT_NEAR(ref::Dist(V(AsPoint(p)->position), V(c)), r, 0.01);
}

// Arcs turn counter-clockwise on the screen from their start to their end;
// nullopt when p lies within 1e-3 radians of an end (too close to call).
std::optional<bool> OnArc(const ArcObject& arc, Vec p)
{
    Vec c = V(arc.position);
    // Both sweeps are measured counter-clockwise from the start point. With a span of 1.5, a point
    // at 0.7 is on the arc and one at 3 is not.
    Real span = ref::SweepCcw(c, V(arc.startPoint), V(arc.endPoint));
    Real at = ref::SweepCcw(c, V(arc.startPoint), p);
    // The third test catches a point just before the start: its sweep is almost a full turn rather
    // than almost zero.
    if (std::fabs(at) < 1e-3L || std::fabs(at - span) < 1e-3L || std::fabs(at - 2 * ref::kPi) < 1e-3L)
        return std::nullopt;
    return at < span;
}

// Gives an arc already recomputed, or nullptr when the three points yield none or its radius is
// 1000 or more. Callers then drop the trial.
ArcObject* RandomArc(Figure& f, Rng& rng)
{
    RealPoint a = rng.Pt(200), b = rng.Pt(200), c = rng.Pt(200);
    ArcObject* arc = AsArc(
        f.Make(okArc, ckArcThroughPoints, {f.Point(a.x, a.y), f.Point(b.x, b.y), f.Point(c.x, c.y)}, 0, tiArc));
    RecomputeObject(*arc);
    return arc->defined && arc->radius < 1000 ? arc : nullptr;
}

void CheckLineCircle(Rng& rng, double tol, int code)
{
    Figure f;
    int mode = rng.I(0, 19);   // 0, 1 touching; 2, 3 zero radius; 4..8 an arc; 9..13 a ray or segment
    bool touching = mode < 2;
    // The touching case needs an exact tangent, so centre and radius are integers there and the
    // height of the line can be formed without rounding.
    RealPoint c = touching ? rng.Lattice(200) : rng.Pt(300);
    float r = touching ? float(rng.I(10, 150)) : mode < 4 ? 0.0f : rng.U(20, 200);
    GeoObject* curve = nullptr;
    const ArcObject* arc = nullptr;
    if (mode >= 4 && mode <= 8) {
        arc = RandomArc(f, rng);
        if (!arc)
            return;
        // Centre and radius are taken from the arc as the engine stored them, so that the
        // reference intersects the same circle and errors in building the arc do not count against
        // the intersection.
        c = arc->position;
        r = arc->radius;
        curve = const_cast<ArcObject*>(arc);
    } else {
        curve = f.Circle(c, r);
    }
    RealPoint a, b;
    if (touching) {
        // A horizontal line at the lowest point of the circle on the screen. For a centre (10,20)
        // and radius 50 it lies at y = 70, exactly one radius away.
        a = P(c.x - float(rng.I(1, 300)), c.y + r);
        b = P(c.x + float(rng.I(1, 300)), c.y + r);
    } else {
        a = rng.Pt();
        b = rng.Pt();
    }
    StraightKind kind = mode >= 9 && mode <= 13 ? (rng.Chance(50) ? strRay : strSegment) : strLine;
    StraightObject* s = f.Straight(a, b, kind);
    // With the defining points less than 10 pixels apart, rounding in them would turn the line
    // noticeably.
    if (ref::Dist(V(a), V(b)) < 10)
        return;
    GeoObject* p = Recomputed(f.Make(okPoint, static_cast<uint8_t>(code), {s, curve}));
    auto cr = ref::CrossLineCircle(V(a), V(b), V(c), r);
    // Distance from the centre to the line, against the radius.
    Real dist = std::fabs(ref::Cross(V(b) - V(a), V(c) - V(a))) / ref::Dist(V(a), V(b));
    // Close to tangency a rounding error decides between no, one and two points. The exactly
    // touching case and radius 0 are let through, because there the reference decides from exact
    // or degenerate input.
    if (!touching && r > 0 && std::fabs(dist - r) < 0.5L)
        return;
    if (cr.count == 0) {
        EXPECT_EQ(p->defined, 0);
        return;
    }
    // With a single common point both codes must give it. With two, the first code takes the
    // reference's first point and the second its second.
    int pick = cr.count == 1 || code == ckIntersectLineCircle1 ? 0 : 1;
    Vec want = cr.p[pick];
    Real t = cr.t[pick];
    // The chosen point must lie on the straight object and on the arc; the
    // other point is not taken instead.
    bool defined = true;
    if (kind != strLine) {
        if (std::fabs(t) < 1e-3L || std::fabs(t - 1) < 1e-3L)
            return;
        // A ray is limited only at its origin, a segment at both ends. A line skips this test
        // altogether.
        defined = t > 0 && (kind == strRay || t < 1);
    }
    if (arc) {
        auto on = OnArc(*arc, want);
        if (!on)
            return;
        defined = defined && *on;
    }
    ASSERT_EQ(p->defined, defined ? 1 : 0) << "t " << double(t);
    // At a tangent the half chord is the root of a difference near zero, so tiny errors are
    // magnified: with radius 150, an error of 1e-6 in the distance gives sqrt(2 * 150 * 1e-6),
    // about 0.017 pixels. Hence the wider fixed tolerance.
    if (defined)
        ExpectPointNear(AsPoint(p)->position, want, touching ? 0.05 : tol * (1 + r / 200));
}

void CheckTranslateFixed(Rng& rng, double tol, int code)
{
    Figure f;
    // Both codes of this row, the polar one included, are checked as holding a plain displacement
    // in param1 and param2, with no angle or length to convert.
    float dx = rng.U(-300, 300), dy = rng.U(-300, 300);
    // dy is taken upward.
    CheckImage(f, rng, tol, static_cast<uint8_t>(code), {}, [&](Vec p) { return p + Vec{dx, -Real(dy)}; }, false, 1,
               false, [&](GeoObject& img) {
                   img.param1.real = dx;
                   img.param2.real = dy;
               });
}

void CheckRotateFixed(Rng& rng, double tol, int)
{
    Figure f;
    PointObject* centre = f.Point(rng.Pt().x, rng.Pt().y);
    // The angle is in radians and may exceed a full turn of about 6.28 either way, so the engine
    // must not assume a reduced angle.
    float theta = rng.U(-7, 7);
    CheckImage(f, rng, tol, ckRotateFixed, {centre}, [&](Vec p) { return ref::Rotate(p, V(centre->position), theta); },
               false, 1, false, [&](GeoObject& img) { img.param1.real = theta; });
}

void CheckCircles(Rng& rng, double tol, int code)
{
    Figure f;
    int mode = rng.I(0, 11);   // 0 concentric; 1 touching; 2 zero radius; 3..5 arcs; else circles
    RealPoint c1, c2;
    float r1, r2;
    const ArcObject* arcs[2] = {nullptr, nullptr};
    GeoObject* curves[2] = {nullptr, nullptr};
    if (mode == 0) {
        c1 = c2 = rng.Pt();
        r1 = rng.U(10, 100);
        r2 = rng.U(10, 100);
    } else if (mode == 1) {   // touching from outside, exactly
        c1 = rng.Lattice(200);
        r1 = float(rng.I(10, 100));
        r2 = float(rng.I(10, 100));
        // Integer centre and radii make the distance between the centres exactly r1 + r2: c1 =
        // (5,9), r1 = 20 and r2 = 30 put c2 at (55,9).
        c2 = P(c1.x + r1 + r2, c1.y);
    } else {
        c1 = rng.Pt(300);
        c2 = rng.Pt(300);
        r1 = mode == 2 ? 0.0f : rng.U(10, 300);
        r2 = rng.U(10, 300);
    }
    if (mode >= 3 && mode <= 5) {
        for (int i = 0; i < 2; ++i) {
            // The first curve is always an arc in these modes and the second one in 70 of 100
            // cases, so arc with arc and arc with circle both occur.
            if (rng.Chance(70) || i == 0) {
                arcs[i] = RandomArc(f, rng);
                if (!arcs[i])
                    return;
                curves[i] = const_cast<ArcObject*>(arcs[i]);
            }
        }
        // The arcs replace the centres and radii drawn above, so that the reference sees the
        // circles the engine really intersects.
        if (arcs[0])
            c1 = arcs[0]->position, r1 = arcs[0]->radius;
        if (arcs[1])
            c2 = arcs[1]->position, r2 = arcs[1]->radius;
    }
    // Slots not taken by an arc get a full circle with the drawn centre and radius.
    for (int i = 0; i < 2; ++i)
        if (!curves[i])
            curves[i] = f.Circle(i == 0 ? c1 : c2, i == 0 ? r1 : r2);
    GeoObject* p = Recomputed(f.Make(okPoint, static_cast<uint8_t>(code), {curves[0], curves[1]}));
    Real d = ref::Dist(V(c1), V(c2));
    // Modes 0 and 1 are exempt because concentric and touching circles are set up exactly.
    // Elsewhere, a distance within one pixel of the sum or the difference of the radii is skipped.
    if (mode >= 2 && (std::fabs(d - (r1 + r2)) < 1 || std::fabs(d - std::fabs(r1 - r2)) < 1))
        return;   // nearly tangent: not well conditioned
    auto cc = ref::CrossCircles(V(c1), r1, V(c2), r2);
    // The two codes stand for the two sides. If the point on the wanted side is not on an arc, the
    // result is undefined; the other point is not used in its place.
    Vec want = code == ckIntersectCircles1 ? cc.left : cc.right;
    bool defined = cc.exists;
    // The point has to lie on each arc taking part. Once one arc rules it out, the other is not
    // consulted.
    for (const ArcObject* arc : arcs) {
        if (arc && defined) {
            auto on = OnArc(*arc, want);
            if (!on)
                return;
            defined = *on;
        }
    }
    ASSERT_EQ(p->defined, defined ? 1 : 0) << "d " << double(d) << " r " << r1 << " " << r2;
    if (defined)
        ExpectPointNear(AsPoint(p)->position, want, mode == 1 ? 0.05 : tol * (1 + std::max(r1, r2) / 200));
}

void CheckPolygonInterior(Rng& rng, double tol, int)
{
    Figure f;
    int n = rng.I(3, 7);
    std::vector<PointObject*> pts;
    for (int i = 0; i < n; ++i)
        pts.push_back(f.Point(rng.Pt().x, rng.Pt().y));
    std::vector<GeoObject*> parents(pts.begin(), pts.end());
    InteriorObject* in = f.MakeAs<InteriorObject>(okInterior, ckPolygonInterior, parents, static_cast<int16_t>(n));
    RecomputeObject(*in);
    ASSERT_EQ(in->defined, 1);
    // The box starts inside out, so the first vertex sets all four sides.
    RECT box{32767, 32767, -32767, -32767};
    for (int i = 0; i < n; ++i) {
        ExpectPointNear(InteriorWorldVertices(in)[i], V(pts[i]->position), tol);
        EXPECT_EQ(InteriorScreenVertices(in)[i], pts[i]->screenPos);
        box.left = std::min(box.left, pts[i]->screenPos.x);
        box.top = std::min(box.top, pts[i]->screenPos.y);
        // Right and bottom are one past the largest coordinate: vertices with x from 10 to 40 give
        // left 10 and right 41. The addition promotes to int, hence the casts back to 16 bits.
        box.right = std::max<int16_t>(box.right, static_cast<int16_t>(pts[i]->screenPos.x + 1));
        box.bottom = std::max<int16_t>(box.bottom, static_cast<int16_t>(pts[i]->screenPos.y + 1));
    }
    EXPECT_EQ(in->bounds, box);
}

void CheckCircleByRadius(Rng& rng, double tol, int)
{
    Figure f;
    RealPoint c = rng.Pt(), a = rng.Pt(), b = rng.Pt();
    // The radius is the length of the straight object, wherever that lies; only the first parent
    // fixes the centre.
    GeoObject* circle = Recomputed(f.Make(okCircle, ckCircleByRadius, {f.Point(c.x, c.y), f.Straight(a, b)}));
    ASSERT_EQ(circle->defined, 1);
    ExpectPointNear(AsCircle(circle)->position, V(c), tol);
    EXPECT_NEAR(AsCircle(circle)->radius, double(ref::Dist(V(a), V(b))), tol);
}

void CheckBisector(Rng& rng, double tol, int)
{
    Figure f;
    int mode = rng.I(0, 9);
    RealPoint a = rng.Lattice(), v = rng.Lattice(), c = rng.Lattice();
    // The lattice draws above serve only the two degenerate modes. There the equalities must be
    // exact, and the last branch draws all three points anew.
    if (mode == 0)
        a = v;   // no angle
    else if (mode == 1)
        c = P(v.x + 2 * (v.x - a.x), v.y + 2 * (v.y - a.y));   // a straight angle
    else
        a = rng.Pt(), v = rng.Pt(), c = rng.Pt();
    StraightObject* ray = AsStraight(Recomputed(f.Make(okStraight, ckAngleBisector,
                                                       {f.Point(a.x, a.y), f.Point(v.x, v.y), f.Point(c.x, c.y)},
                                                       0, tiRay)));
    if (mode == 0 || mode == 1) {
        EXPECT_EQ(ray->defined, 0);
        return;
    }
    if (ref::Dist(V(a), V(v)) < 1 || ref::Dist(V(c), V(v)) < 1)
        return;
    auto dir = ref::Bisector(V(a), V(v), V(c));
    // Near a straight angle the two arm vectors almost cancel, and the direction of their sum is
    // mostly rounding error.
    if (!dir || std::fabs(ref::DirectedAngle(V(a), V(v), V(c))) > 3.1L)
        return;
    ASSERT_EQ(ray->defined, 1);
    ExpectPointNear(ray->position, V(v), tol);
    // Both arms cut to sqrt(9000) and averaged.
    Vec u = (std::sqrt(9000.0L) / ref::Dist(V(a), V(v))) * (V(a) - V(v));
    Vec w = (std::sqrt(9000.0L) / ref::Dist(V(c), V(v))) * (V(c) - V(v));
    // Because both arms have the same length, about 94.87, their mean points along the bisector.
    // For a right angle with arms (94.87,0) and (0,94.87) the second point lies at (47.43,47.43)
    // from the vertex.
    ExpectPointNear(ray->position2, V(v) + 0.5L * (u + w), tol);
    // And it does bisect.
    Real half1 = ref::DirectedAngle(V(a), V(v), V(ray->position2));
    Real half2 = ref::DirectedAngle(V(ray->position2), V(v), V(c));
    EXPECT_NEAR(double(half1), double(half2), 1e-3);
}

void CheckCircleInterior(Rng& rng, double tol, int)
{
    Figure f;
    CircleObject* c = f.Circle(rng.Pt(), rng.U(1, 200));
    // A circle interior stores two vertices in place of an outline: the centre and the point of
    // the circle to its right. Centre (10,20) with radius 50 gives (10,20) and (60,20).
    InteriorObject* in = AsInterior(Recomputed(f.Make(okInterior, ckCircleInterior, {c}, 2)));
    ASSERT_EQ(in->defined, 1);
    ExpectPointNear(InteriorWorldVertices(in)[0], V(c->position), tol);
    ExpectPointNear(InteriorWorldVertices(in)[1], V(c->position) + Vec{c->radius, 0}, tol);
    EXPECT_EQ(InteriorScreenVertices(in)[0], c->screenPos);
}

void CheckMeasurement(Rng& rng, double, int)
{
    Figure f;
    GeoObject* m = f.Make(okText, ckMeasurement, {});
    m->hidden = static_cast<uint8_t>(rng.I(0, 1));
    RecomputeObject(*m);
    EXPECT_EQ(m->defined, 1);
    // One recompute must lead to exactly one measurement call. The size is asserted first because
    // the next line indexes the list.
    ASSERT_EQ(f.measurementCalls.size(), 1u);
    // A hidden measurement is still evaluated, but its text is not requested.
    EXPECT_EQ(f.measurementCalls[0].withText, m->hidden ? 0 : 1);
}

void CheckTranslateByVector(Rng& rng, double tol, int)
{
    Figure f;
    RealPoint v2 = rng.Pt(), v3 = rng.Pt();
    // The displacement runs from the first extra parent to the second, so exchanging them would
    // reverse the translation.
    CheckImage(f, rng, tol, ckTranslateByVector, {f.Point(v2.x, v2.y), f.Point(v3.x, v3.y)},
               [&](Vec p) { return p + (V(v3) - V(v2)); });
}

void CheckRotateMarked(Rng& rng, double tol, int)
{
    Figure f;
    RealPoint c = rng.Pt(), a = rng.Pt(), v = rng.Pt(), e = rng.Chance(10) ? v : rng.Pt();
    PointObject* centre = f.Point(c.x, c.y);
    // Parent order after the source: centre, then the marked angle with its vertex in the middle.
    // The angle turns from a to e around v and keeps its sign.
    std::vector<GeoObject*> extra{centre, f.Point(a.x, a.y), f.Point(v.x, v.y), f.Point(e.x, e.y)};
    // An arm of length zero leaves the angle without meaning, so the image must be undefined.
    if (e.x == v.x && e.y == v.y) {
        PointObject* src = f.Point(1, 1);
        GeoObject* img = f.Make(okPoint, ckRotateByMarkedAngle, {src, extra[0], extra[1], extra[2], extra[3]});
        EXPECT_EQ(Recomputed(img)->defined, 0);
        return;
    }
    if (ref::Dist(V(a), V(v)) < 1 || ref::Dist(V(e), V(v)) < 1)
        return;
    Real theta = ref::DirectedAngle(V(a), V(v), V(e));
    CheckImage(f, rng, tol, ckRotateByMarkedAngle, extra, [&](Vec p) { return ref::Rotate(p, V(c), theta); });
}

void CheckDilatePointRatio(Rng& rng, double tol, int)
{
    Figure f;
    RealPoint c = rng.Pt(), p1 = rng.Pt(), p2 = rng.Chance(10) ? p1 : rng.Pt(), p3 = rng.Pt();
    std::vector<GeoObject*> extra{f.Point(c.x, c.y), f.Point(p1.x, p1.y), f.Point(p2.x, p2.y), f.Point(p3.x, p3.y)};
    // p1 to p2 is the denominator of the ratio, so coinciding points must make the image
    // undefined.
    if (p1.x == p2.x && p1.y == p2.y) {
        GeoObject* img = f.Make(okPoint, ckDilateByPointRatio, {f.Point(1, 1), extra[0], extra[1], extra[2], extra[3]});
        EXPECT_EQ(Recomputed(img)->defined, 0);
        return;
    }
    Vec u = V(p2) - V(p1), w = V(p3) - V(p1);
    Real cosine = ref::Dot(u, w) / (ref::Norm(u) * ref::Norm(w));
    if (std::fabs(cosine) < 0.01L || ref::Norm(u) < 1)
        return;   // the sign flips at the right angle
    // The ratio is the length p1 to p3 over p1 to p2, negative when the angle at p1 is obtuse.
    // With p1 = (0,0), p2 = (10,0) and p3 = (-20,5) the lengths are about 20.6 and 10, so k is
    // about -2.06.
    Real k = ref::Norm(w) / ref::Norm(u) * (cosine < 0 ? -1 : 1);
    if (std::fabs(k) > 20)
        return;
    // A dilation multiplies coordinate errors by the ratio, so the tolerance grows with its
    // absolute value.
    CheckImage(f, rng, tol * (1 + std::fabs(double(k))), ckDilateByPointRatio, extra,
               [&](Vec p) { return ref::Dilate(p, V(c), k); }, true, k);
}

void CheckTable(Rng& rng, double, int)
{
    Figure f;
    GeoObject* t = f.Make(okTable, ckTable, {});
    // Starts from either state: unlike the kinds that are kept as they are, a table must be
    // defined after each recompute.
    t->defined = static_cast<uint8_t>(rng.I(0, 1));
    RecomputeObject(*t);
    EXPECT_EQ(t->defined, 1);
}

void CheckDilateSegmentRatio(Rng& rng, double tol, int)
{
    Figure f;
    RealPoint c = rng.Pt(), a1 = rng.Pt(), a2 = rng.Pt(), b1 = rng.Pt();
    RealPoint b2 = rng.Chance(10) ? b1 : rng.Pt();
    std::vector<GeoObject*> extra{f.Point(c.x, c.y), f.Straight(a1, a2), f.Straight(b1, b2)};
    Real lb = ref::Dist(V(b1), V(b2));
    // The second straight object is the denominator. Its length is exactly zero when b2 was copied
    // from b1.
    if (lb == 0) {
        GeoObject* img = f.Make(okPoint, ckDilateBySegmentRatio, {f.Point(1, 1), extra[0], extra[1], extra[2]});
        EXPECT_EQ(Recomputed(img)->defined, 0);
        return;
    }
    // A quotient of two lengths is not negative, so this kind never reflects through the centre,
    // unlike the ratio of points.
    Real k = ref::Dist(V(a1), V(a2)) / lb;
    if (k > 20)
        return;
    CheckImage(f, rng, tol * (1 + double(k)), ckDilateBySegmentRatio, extra,
               [&](Vec p) { return ref::Dilate(p, V(c), k); }, true, k);
}

void CheckAttachedAndBetween(Rng& rng, double, int code)
{
    Figure f;
    PointObject* a = f.Point(rng.Pt().x, rng.Pt().y);
    PointObject* b = f.Point(rng.Pt().x, rng.Pt().y);
    if (code == ckAttached) {
        GeoObject* t = f.Make(okText, ckAttached, {a});
        // A box of 40 by 20. The recompute must move its top left corner to the point's screen
        // position and keep its size: a point at (100,50) gives (100,50) to (140,70).
        t->bounds = RECT{5, 5, 45, 25};
        RecomputeObject(*t);
        EXPECT_EQ(t->bounds, (RECT{a->screenPos.x, a->screenPos.y, int16_t(a->screenPos.x + 40),
                                   int16_t(a->screenPos.y + 20)}));
    } else {
        // The picture spans exactly the two screen positions, whichever way round they lie. No
        // extra pixel is added at the right and bottom, as is done for polygon bounds.
        GeoObject* pic = Recomputed(f.Make(okPicture, ckPlacedBetween, {a, b}));
        EXPECT_EQ(pic->bounds, (RECT{std::min(a->screenPos.x, b->screenPos.x), std::min(a->screenPos.y, b->screenPos.y),
                                     std::max(a->screenPos.x, b->screenPos.x),
                                     std::max(a->screenPos.y, b->screenPos.y)}));
    }
}

// An arc through three points, for the arc kinds; nullptr when the reference
// has none or the configuration is too close to a boundary.
ArcObject* ThreePointArc(Figure& f, Rng& rng, RealPoint& p1, RealPoint& p2, RealPoint& p3, bool allowDegenerate)
{
    // Without degenerate cases the mode is fixed at 9, which takes the general branch. The arc is
    // only built here; the caller has to recompute it before reading anything derived.
    int mode = allowDegenerate ? rng.I(0, 9) : 9;
    if (mode == 0) {   // collinear on the lattice
        p1 = rng.Lattice(100);
        // Integer steps keep the three points exactly on one line: p1 = (10,10) and d = (2,-3)
        // give (12,7) and (16,1). A step of (0,0) is possible and makes all three coincide.
        RealPoint d = P(float(rng.I(-20, 20)), float(rng.I(-20, 20)));
        p2 = P(p1.x + d.x, p1.y + d.y);
        p3 = P(p1.x + 3 * d.x, p1.y + 3 * d.y);
    } else if (mode == 1) {
        p1 = rng.Pt();
        p2 = rng.Pt();
        p3 = p1;
    } else {
        p1 = rng.Pt(200), p2 = rng.Pt(200), p3 = rng.Pt(200);
    }
    return AsArc(f.Make(okArc, ckArcThroughPoints, {f.Point(p1.x, p1.y), f.Point(p2.x, p2.y), f.Point(p3.x, p3.y)},
                        0, tiArc));
}

void CheckArcThroughPoints(Rng& rng, double tol, int)
{
    Figure f;
    RealPoint p1, p2, p3;
    ArcObject* arc = ThreePointArc(f, rng, p1, p2, p3, true);
    RecomputeObject(*arc);
    // Whether an arc exists, and which way it turns, is decided exactly, so the expectation itself
    // cannot be wrong through rounding.
    int orientation = ExactOrientation(p1, p2, p3);
    bool coincide = ref::Dist(V(p1), V(p3)) == 0 || ref::Dist(V(p1), V(p2)) == 0 || ref::Dist(V(p2), V(p3)) == 0;
    if (orientation == 0 || coincide) {
        EXPECT_EQ(arc->defined, 0);
        return;
    }
    auto circle = ref::Circumcircle(V(p1), V(p2), V(p3));
    ASSERT_TRUE(circle);
    // The farthest reach of the full circle from the coordinate origin. It grows without limit as
    // the points approach a line, which makes it a measure of how well the centre is determined.
    Real box = std::max(std::fabs(circle->c.x), std::fabs(circle->c.y)) + circle->r + 1;
    if (box > 2000 || ref::Dist(V(p1), V(p2)) < 5 || ref::Dist(V(p2), V(p3)) < 5 || ref::Dist(V(p1), V(p3)) < 5)
        return;   // nearly collinear: the centre is ill-conditioned
    ASSERT_EQ(arc->defined, 1);
    Real t = tol * (1 + double(circle->r) / 100);
    ExpectPointNear(arc->position, circle->c, t);
    EXPECT_NEAR(arc->radius, double(circle->r), t);
    // Clockwise on the screen: stored from P3 to P1.
    EXPECT_EQ(arc->pointsInOrder, orientation > 0 ? 1 : 0);
    // Arcs are stored counter-clockwise, so points given clockwise have their ends exchanged: the
    // start is then P3 and the end P1.
    ExpectPointNear(arc->startPoint, orientation > 0 ? V(p3) : V(p1), tol);
    ExpectPointNear(arc->endPoint, orientation > 0 ? V(p1) : V(p3), tol);
    // The arc runs counter-clockwise from start to end and passes P2.
    EXPECT_TRUE(ref::OnArcCcw(V(arc->position), V(arc->startPoint), V(arc->endPoint), V(p2), 1e-3L));
    EXPECT_GE(arc->startAngle, arc->endAngle);
    EXPECT_LT(arc->startAngle, arc->endAngle + 8);
}

void CheckPointOnArc(Rng& rng, double tol, int)
{
    Figure f;
    RealPoint p1, p2, p3;
    ArcObject* arc = ThreePointArc(f, rng, p1, p2, p3, false);
    RecomputeObject(*arc);
    auto circle = ref::Circumcircle(V(p1), V(p2), V(p3));
    if (!arc->defined || !circle || circle->r > 1000)
        return;
    GeoObject* p = f.Make(okPoint, ckPointOnArc, {arc});
    // The parameter covers a closed route in four unit pieces: the chord from P1 to P3, the arc
    // back to P1, the radius from P1 to the centre, and the radius from the centre to P3.
    float t = rng.U(0, 4);
    p->param1.real = t;
    RecomputeObject(*p);
    ASSERT_EQ(p->defined, 1);
    // P1 and P3 are the first and last defining points whatever the order.
    Vec c = V(arc->position), a = V(p1), b = V(p3);
    Vec want;
    if (t <= 1) {
        want = a + Real(t) * (b - a);
    } else if (t < 2) {
        // From P3 along the arc towards P1, the fraction t - 1 of its sweep.
        Vec start = V(arc->startPoint), end = V(arc->endPoint);
        Real sweep = ref::SweepCcw(c, start, end);
        // The whole part selects the piece, the rest is the fraction of the sweep: t = 1.25 on an
        // arc of 2 radians goes 0.5 radians from P3.
        Real s = (Real(t) - 1) * sweep;
        // P3 is the stored start when the flag is set and the stored end otherwise, so this is P3
        // either way.
        Vec from = arc->pointsInOrder ? start : end;
        Real sign = arc->pointsInOrder ? 1 : -1;   // counter-clockwise from the start, else back from the end
        Vec dir = ref::Rotate(from, c, sign * s);
        // The rotated point is put back onto the stored radius, because an arc's stored ends may
        // lie slightly off the circle through rounding.
        want = c + (Real(arc->radius) / ref::Dist(dir, c)) * (dir - c);
    } else if (t < 3) {
        // Piece three runs from P1 to the centre, so t = 2.5 is halfway along that radius.
        want = a + (Real(t) - 2) * (c - a);
    } else {
        want = c + (Real(t) - 3) * (b - c);
    }
    ExpectPointNear(AsPoint(p)->position, want, tol * (1 + circle->r / 100));
}

void CheckArcOnCircle(Rng& rng, double tol, int)
{
    Figure f;
    RealPoint c = rng.Lattice(), s = rng.Lattice(), e = rng.Lattice();
    int mode = rng.I(0, 9);
    // On lattice points e falls exactly on the ray from c through s, at twice the distance. The
    // sweep is then zero and the arc must be undefined.
    if (mode == 0)
        e = P(c.x + 2 * (s.x - c.x), c.y + 2 * (s.y - c.y));   // the same ray: empty or full
    else if (mode == 1)
        s = c;
    else
        c = rng.Pt(), s = rng.Pt(), e = rng.Pt();
    CircleObject* circle = f.Circle(c, 50);
    ArcObject* arc = AsArc(Recomputed(f.Make(okArc, ckArcOnCircle, {circle, f.Point(s.x, s.y), f.Point(e.x, e.y)},
                                             0, tiArc)));
    if (mode == 0 || mode == 1) {
        EXPECT_EQ(arc->defined, 0);
        return;
    }
    // The radius comes from the distance of s to the centre, not from the 50 of the parent circle;
    // here the circle supplies only the centre.
    Real r = ref::Dist(V(s), V(c));
    if (r < 1 || ref::Dist(V(e), V(c)) < 1 || std::fabs(ref::DirectedAngle(V(s), V(c), V(e))) < 1e-3L ||
        std::max(std::fabs(c.x), std::fabs(c.y)) + r + 1 > 32000)
        return;
    ASSERT_EQ(arc->defined, 1);
    ExpectPointNear(arc->position, V(c), tol);
    EXPECT_NEAR(arc->radius, double(r), tol);
    ExpectPointNear(arc->startPoint, V(s), tol);
    // e fixes only a direction: the end is where the ray from the centre through e meets the
    // circle. For c = (0,0), s = (30,0) and e = (0,60) it is (0,30).
    Vec end = V(c) + (r / ref::Dist(V(e), V(c))) * (V(e) - V(c));
    ExpectPointNear(arc->endPoint, end, tol);
    // The arc runs counter-clockwise from s to e as given, so no exchange of ends is recorded.
    EXPECT_EQ(arc->pointsInOrder, 0);
}

void CheckArcInterior(Rng& rng, double tol, int code)
{
    Figure f;
    RealPoint p1, p2, p3;
    ArcObject* arc = ThreePointArc(f, rng, p1, p2, p3, false);
    RecomputeObject(*arc);
    if (!arc->defined)
        return;
    int16_t type = code == ckSector ? tiSector : tiArcSegment;
    ArcObject* in = AsArc(Recomputed(f.Make(okArcInterior, static_cast<uint8_t>(code), {arc}, 0, type)));
    ASSERT_EQ(in->defined, 1);
    ExpectPointNear(in->position, V(arc->position), tol);
    // The interior must take over the arc's stored values unchanged, hence equality without
    // tolerance for radius, ends and screen rectangle.
    EXPECT_EQ(in->radius, arc->radius);
    EXPECT_EQ(in->startPoint.x, arc->startPoint.x);
    EXPECT_EQ(in->endPoint.y, arc->endPoint.y);
    EXPECT_EQ(in->circleRect, arc->circleRect);
    // A sector's bounds hold the centre (of its circle's screen square, within
    // the rounding of that square).
    if (code == ckSector) {
        POINT c = in->screenPos;
        EXPECT_TRUE(c.x >= in->bounds.left - 1 && c.x <= in->bounds.right + 1 && c.y >= in->bounds.top - 1 &&
                    c.y <= in->bounds.bottom + 1)
            << c.x << "," << c.y << " in " << in->bounds.left << "," << in->bounds.top << "," << in->bounds.right
            << "," << in->bounds.bottom;
    }
}

void CheckRotateByMeasure(Rng& rng, double tol, int)
{
    Figure f;
    RealPoint c = rng.Pt();
    // A measure without a value gives no angle, so the image must be undefined. Otherwise the
    // value is in degrees and can exceed a full turn either way.
    bool none = rng.Chance(10);
    double degrees = rng.U(-400, 400);
    GeoObject* m = f.Measure(none ? std::nullopt : std::optional<double>(degrees));
    PointObject* centre = f.Point(c.x, c.y);
    if (none) {
        EXPECT_EQ(Recomputed(f.Make(okPoint, ckRotateByMeasure, {f.Point(1, 1), centre, m}))->defined, 0);
        return;
    }
    Real theta = static_cast<float>(degrees * 3.141592653589793 / 180);   // the angle is held as a float
    CheckImage(f, rng, tol, ckRotateByMeasure, {centre, m}, [&](Vec p) { return ref::Rotate(p, V(c), theta); });
}

void CheckDilateByMeasure(Rng& rng, double tol, int)
{
    Figure f;
    RealPoint c = rng.Pt();
    float k = rng.U(-3, 3);
    // CheckImage demands a defined image for each shape it draws, while for a fixed ratio of 0 a
    // circle is expected to be undefined, so zero is left out here.
    if (k == 0)
        return;
    GeoObject* m = f.Measure(double(k));
    CheckImage(f, rng, tol * 4, ckDilateByMeasure, {f.Point(c.x, c.y), m},
               [&](Vec p) { return ref::Dilate(p, V(c), k); }, true, k);
}

// Translations whose vector comes from measurements, marks or stored values.
void CheckMeasuredTranslation(Rng& rng, double tol, int code)
{
    Figure f;
    // The stored parameter changes its meaning with the code: a distance next to a measured or
    // marked angle, an angle in radians next to a measured distance, or one of the two
    // displacements.
    float param1 = rng.U(-200, 200);
    double angleValue = rng.U(-360, 360);    // degrees
    double distValue = rng.U(-300, 300);     // pixels
    double dist2Value = rng.U(-300, 300);
    RealPoint a = rng.Pt(), v = rng.Pt(), e = rng.Pt();
    GeoObject* angle = f.Measure(angleValue);
    GeoObject* dist = f.Measure(distValue);
    GeoObject* dist2 = f.Measure(dist2Value);
    PointObject *pa = f.Point(a.x, a.y), *pv = f.Point(v.x, v.y), *pe = f.Point(e.x, e.y);
    Real markedTheta = ref::DirectedAngle(V(a), V(v), V(e));
    Real measuredTheta = static_cast<double>(angleValue * 3.141592653589793 / 180);
    std::vector<GeoObject*> extra;
    Real dx = 0, dy = 0;   // dy taken upward
    // Turns angle and length into a displacement with dy upward. A negative length is allowed and
    // simply goes the opposite way.
    auto polar = [&](Real theta, Real r) {
        dx = r * std::cos(theta);
        dy = r * std::sin(theta);
    };
    switch (code) {
    case ckTranslateMeasuredAngle: extra = {angle}; polar(measuredTheta, param1); break;
    case ckTranslateMarkedAngle: extra = {pa, pv, pe}; polar(markedTheta, param1); break;
    case ckTranslateMeasuredPolar: extra = {angle, dist}; polar(measuredTheta, distValue); break;
    // The measure comes before the three points of the marked angle in the parent list, whereas
    // the purely marked kind has the points alone.
    case ckTranslateMarkedAngleMeasuredDistance: extra = {dist, pa, pv, pe}; polar(markedTheta, distValue); break;
    case ckTranslateMeasuredDistance: extra = {dist}; polar(param1, distValue); break;
    case ckTranslateMeasuredDx: extra = {dist}; dx = distValue; dy = param1; break;
    case ckTranslateMeasuredDy: extra = {dist}; dx = param1; dy = distValue; break;
    // A single measure serves both directions, so the image moves diagonally: 50 means 50 to the
    // right and 50 up.
    case ckTranslateMeasuredBoth: extra = {dist}; dx = dy = distValue; break;
    case ckTranslateMeasuredDxDy: extra = {dist, dist2}; dx = distValue; dy = dist2Value; break;
    }
    bool marked = code == ckTranslateMarkedAngle || code == ckTranslateMarkedAngleMeasuredDistance;
    if (marked && (ref::Dist(V(a), V(v)) < 1 || ref::Dist(V(e), V(v)) < 1))
        return;
    // The purely marked kind has no measure among its parents, so removing values could not make
    // it undefined.
    bool withoutValue = rng.Chance(10) && code != ckTranslateMarkedAngle;
    // All three measures lose their value, whichever of them the code uses. This has to happen
    // before the recompute.
    if (withoutValue)
        f.SetMeasure(dist, std::nullopt), f.SetMeasure(angle, std::nullopt), f.SetMeasure(dist2, std::nullopt);
    PointObject* src = f.Point(rng.Pt().x, rng.Pt().y);
    std::vector<GeoObject*> all{src};
    all.insert(all.end(), extra.begin(), extra.end());
    GeoObject* img = f.Make(okPoint, static_cast<uint8_t>(code), all);
    img->param1.real = param1;
    RecomputeObject(*img);
    if (withoutValue) {
        EXPECT_EQ(img->defined, 0);
        return;
    }
    ASSERT_EQ(img->defined, 1);
    // y grows downward on the screen, so the upward dy is subtracted: an angle of 90 degrees and a
    // length of 100 lower y by 100.
    ExpectPointNear(AsPoint(img)->position, V(src->position) + Vec{dx, -dy}, tol);
}

void CheckCoordSystem(Rng& rng, double tol, int code)
{
    Figure f;
    RealPoint o = rng.Pt();
    PointObject* origin = f.Point(o.x, o.y);
    CoordSystemObject* cs = nullptr;
    Real unit = 0;
    switch (code) {
    case ckCoordSysByUnitPoint: {
        float x = rng.Chance(10) ? o.x : rng.U(-400, 400);
        cs = f.MakeAs<CoordSystemObject>(okCoordSystem, ckCoordSysByUnitPoint, {origin, f.Point(x, rng.U(-9, 9))});
        // Only the horizontal offset counts, and its sign is kept: an origin at x = 50 with a unit
        // point at x = 20 gives -30. The unit point's own y has no influence.
        unit = Real(x) - o.x;
        break;
    }
    case ckCoordSysByCircle: {
        float r = rng.Chance(10) ? 0 : rng.U(1, 100);
        cs = f.MakeAs<CoordSystemObject>(okCoordSystem, ckCoordSysByCircle, {f.Circle(o, r)});
        unit = r;
        break;
    }
    case ckCoordSysByMeasure: {
        std::optional<double> v;
        if (!rng.Chance(10))
            v = rng.U(-100, 100);
        cs = f.MakeAs<CoordSystemObject>(okCoordSystem, ckCoordSysByMeasure, {origin, f.Measure(v)});
        // A measured unit loses its sign, in contrast to the unit point, and a missing value
        // counts as 0, which makes the system undefined.
        unit = v ? std::fabs(*v) : 0;
        break;
    }
    case ckCoordSysBySegment: {
        RealPoint a = rng.Pt(), b = rng.Chance(10) ? a : rng.Pt();
        cs = f.MakeAs<CoordSystemObject>(okCoordSystem, ckCoordSysBySegment, {origin, f.Straight(a, b)});
        unit = ref::Dist(V(a), V(b));
        break;
    }
    }
    RecomputeObject(*cs);
    ASSERT_EQ(cs->defined, unit != 0 ? 1 : 0);
    // Origin and unit length are compared in the undefined case as well: the recompute must store
    // them even when the unit is zero.
    ExpectPointNear(cs->origin, V(o), tol);
    EXPECT_NEAR(cs->unitLength, double(unit), tol);
}

void CheckAxis(Rng& rng, double tol, int code)
{
    Figure f;
    RealPoint o = rng.Pt();
    CoordSystemObject* cs = f.CoordSystem(o, rng.U(10, 80));
    StraightObject* axis = f.MakeAs<StraightObject>(okAxis, static_cast<uint8_t>(code), {cs}, 0, tiAxis);
    axis->straightKind = strLine;
    RecomputeObject(*axis);
    // The axes reach 200 pixels to each side of the origin, whatever the unit length. The x axis
    // points right; the y axis starts below the origin and ends above it.
    if (code == ckAxisX)
        ExpectStraight(axis, V(o) - Vec{200, 0}, V(o) + Vec{200, 0}, tol);
    else
        ExpectStraight(axis, V(o) + Vec{0, 200}, V(o) - Vec{0, 200}, tol);
}

void CheckUnitPoint(Rng& rng, double tol, int)
{
    Figure f;
    RealPoint o = rng.Pt();
    GeoObject* u = f.Make(okPoint, ckUnitPoint, {f.Point(o.x, o.y)});
    u->param1.real = rng.U(-100, 100);
    RecomputeObject(*u);
    ASSERT_EQ(u->defined, 1);
    ExpectPointNear(AsPoint(u)->position, V(o) + Vec{u->param1.real, 0}, tol);
}

void CheckPlotted(Rng& rng, double tol, int code)
{
    Figure f;
    RealPoint o = rng.Pt(200);
    double unit = rng.U(5, 80);
    CoordSystemObject* cs = f.CoordSystem(o, unit);
    // Dividing by the unit keeps the plotted offset within 300 pixels. The factor 60 stretches it
    // to at most 18000, which reaches values on both sides of the limits tested below.
    double v1 = rng.U(-300, 300) / unit * (rng.Chance(30) ? 60 : 1);   // sometimes far out
    double v3 = rng.U(-300, 300) / unit * (rng.Chance(30) ? 60 : 1);
    // Only the first measure can lack a value; the second always has one.
    bool none = rng.Chance(10);
    GeoObject* m1 = f.Measure(none ? std::nullopt : std::optional<double>(v1));
    GeoObject* m3 = f.Measure(v3);
    Vec O = V(o);
    switch (code) {
    case ckPlotX:
    case ckPlotY: {
        StraightObject* s = AsStraight(Recomputed(f.Make(okStraight, static_cast<uint8_t>(code), {m1, cs}, 0, tiLine)));
        // From units to pixels: a value of 7.5 with a unit of 20 is 150 pixels.
        Real n = v1 * unit;
        if (none || std::fabs(n) >= 10000) {
            EXPECT_EQ(s->defined, 0);
            return;
        }
        // A plotted x is a vertical line with its second point 400 pixels further down; a plotted
        // y is a horizontal line with its second point 400 to the right. Positive y lies above the
        // origin.
        if (code == ckPlotX)
            ExpectStraight(s, O + Vec{n, 0}, O + Vec{n, 400}, tol);
        else
            ExpectStraight(s, O - Vec{0, n}, Vec{O.x + 400, O.y - n}, tol);
        return;
    }
    case ckPlotDirection: {
        StraightObject* s = AsStraight(Recomputed(f.Make(okStraight, ckPlotDirection, {m1, cs}, 0, tiRay)));
        if (none) {
            EXPECT_EQ(s->defined, 0);
            return;
        }
        // The value is an angle in degrees and is not multiplied by the unit. The ray's second
        // point is 400 pixels from the origin, with y reversed for the screen.
        Real theta = v1 * 3.141592653589793L / 180;
        ExpectStraight(s, O, O + Vec{400 * std::cos(theta), -400 * std::sin(theta)}, tol);
        return;
    }
    case ckPlotRadius: {
        CircleObject* c = AsCircle(Recomputed(f.Make(okCircle, ckPlotRadius, {m1, cs})));
        Real n = v1 * unit;
        // A negative radius is plotted with its absolute value, but zero gives no circle.
        if (none || std::fabs(n) >= 10000 || n == 0) {
            EXPECT_EQ(c->defined, 0);
            return;
        }
        ASSERT_EQ(c->defined, 1);
        ExpectPointNear(c->position, O, tol);
        EXPECT_NEAR(c->radius, double(std::fabs(n)), tol);
        return;
    }
    case ckPlotPoint:
    case ckPlotPolarPoint: {
        PointObject* p = AsPoint(Recomputed(f.Make(okPoint, static_cast<uint8_t>(code), {m1, cs, m3})));
        // The parents are m1, the coordinate system and m3. The last one supplies x or the polar
        // radius, the first one y or the angle in degrees.
        Real a = v3 * unit;   // x or r
        if (none || std::fabs(a) >= 15000 || (code == ckPlotPoint && std::fabs(v1 * unit) >= 20000)) {
            EXPECT_EQ(p->defined, 0);
            return;
        }
        Vec want = code == ckPlotPoint ? Vec{O.x + a, O.y - v1 * unit}
                                       : Vec{O.x + a * std::cos(v1 * 3.141592653589793L / 180),
                                             O.y - a * std::sin(v1 * 3.141592653589793L / 180)};
        bool onScreen = std::fabs(want.x) <= 30000 && std::fabs(want.y) <= 30000;
        if (std::fabs(std::fabs(want.x) - 30000) < 1 || std::fabs(std::fabs(want.y) - 30000) < 1)
            return;
        ASSERT_EQ(p->defined, onScreen ? 1 : 0);
        if (onScreen)
            ExpectPointNear(p->position, want, tol * (1 + std::fabs(double(a)) / 1000));
        return;
    }
    case ckPlotFixedPoint:
    case ckPlotFixedPolarPoint: {
        GeoObject* p = f.Make(okPoint, static_cast<uint8_t>(code), {cs});
        p->param1.real = static_cast<float>(v1);
        p->param2.real = static_cast<float>(v3);
        RecomputeObject(*p);
        // Both fixed kinds store horizontal and vertical units here; the polar code is checked
        // with the same formula, without any angle.
        Vec want{O.x + Real(p->param1.real) * unit, O.y - Real(p->param2.real) * unit};
        if (std::fabs(want.x - 10000) < 1 || std::fabs(want.x + 15000) < 1 || std::fabs(std::fabs(want.y) - 15000) < 1)
            return;
        // The permitted region is not symmetric: x may go down to -15000 but only up to 10000,
        // while y has 15000 in both directions. The limits apply to the final position, including
        // the origin.
        bool inside = want.x > -15000 && want.x < 10000 && want.y > -15000 && want.y < 15000;
        ASSERT_EQ(p->defined, inside ? 1 : 0);
        // The position is compared even when the point is undefined, so the recompute must store
        // it in that case too.
        ExpectPointNear(AsPoint(p)->position, want, tol * (1 + std::fabs(double(want.x)) / 1000));
        return;
    }
    }
}

void CheckLocus(Rng& rng, double, int code)
{
    Figure f;
    if (code == ckLocus) {
        GeoObject* l = f.Make(okPointLocus, ckLocus, {f.Point(0, 0)});
        // Cleared first, so that the check below proves the recompute set the flag. It must also
        // request exactly one sampling.
        l->defined = 0;
        RecomputeObject(*l);
        EXPECT_EQ(l->defined, 1);
        EXPECT_EQ(f.locusSamplings.size(), 1u);
        return;
    }
    GeoObject* l = f.Make(okCurveLocus, ckFree, {});
    l->defined = 1;
    // The figure's locusPoint serves as the answer to the lookup on the locus. Left empty, it
    // stands for no point found, and the point must become undefined.
    bool found = rng.Chance(70);
    if (found)
        f.locusPoint = rng.Pt();
    GeoObject* p = Recomputed(f.Make(okPoint, ckPointOnLocus, {l}));
    ASSERT_EQ(p->defined, found ? 1 : 0);
    if (found) {
        EXPECT_EQ(AsPoint(p)->position.x, f.locusPoint->x);
    }
}

void CheckPointOnPerimeter(Rng& rng, double tol, int)
{
    Figure f;
    // A rectangle on the lattice: the screen edge lengths are exact.
    float x0 = float(rng.I(-300, 200)), y0 = float(rng.I(-300, 200));
    float w = float(rng.I(1, 100)), h = float(rng.I(1, 100));
    // The vertices run clockwise on the screen from the top left corner. This order fixes the
    // route that the expected position follows.
    InteriorObject* in = f.Polygon({P(x0, y0), P(x0 + w, y0), P(x0 + w, y0 + h), P(x0, y0 + h)});
    GeoObject* p = f.Make(okPoint, ckPointOnPerimeter, {in});
    float t = rng.U(0, 1);
    p->param1.real = t;
    RecomputeObject(*p);
    ASSERT_EQ(p->defined, 1);
    // With w = 30, h = 20 and t = 0.6, s is 60. That is past the top and right edges (50) and
    // within the bottom one (80), so the point is 10 back from the right corner, at x0 + 20, y0 +
    // 20.
    Real s = Real(t) * 2 * (w + h);   // walked from vertex 0 along the edges
    Vec want;
    if (s <= w)
        want = {x0 + s, y0};
    else if (s <= w + h)
        want = {x0 + w, y0 + (s - w)};
    else if (s <= 2 * w + h)
        want = {x0 + w - (s - w - h), y0 + h};
    else
        want = {x0, y0 + h - (s - 2 * w - h)};
    ExpectPointNear(AsPoint(p)->position, want, tol);
}

const std::vector<KindCase>& Cases()
{
    // Built on the first call and shared by both tests. The order matters for reproducing a
    // failure: seeds are handed out code by code, so a row inserted here changes the
    // configurations of those after it.
    static const std::vector<KindCase> cases = {
        {{ckFree, ckReserved17, ckReserved23, ckReserved49, ckActionButton}, "kept", 0, CheckKept},
        {{ckMidpoint}, "midpoint", 1e-4, CheckMidpoint},
        {{ckJoin}, "join", 1e-4, CheckJoin},
        {{ckReflect}, "reflection", 2e-3, CheckReflect},
        {{ckIntersectLines}, "two straight objects", 1e-2, CheckIntersectLines},
        {{ckDilateFixed}, "fixed dilation", 2e-3, CheckDilateFixed},
        {{ckPerpendicular, ckParallel}, "through a point", 1e-3, CheckThroughPoint},
        {{ckCircleByPoint}, "circle by a point", 1e-3, CheckCircleByPoint},
        {{ckPointOnStraight}, "point on a straight object", 1e-3, CheckPointOnStraight},
        {{ckPointOnCircle}, "point on a circle", 1e-3, CheckPointOnCircle},
        {{ckIntersectLineCircle1, ckIntersectLineCircle2}, "straight and circle", 1e-2, CheckLineCircle},
        {{ckTranslateFixed, ckTranslateFixedPolar}, "fixed translation", 1e-3, CheckTranslateFixed},
        {{ckRotateFixed}, "fixed rotation", 2e-3, CheckRotateFixed},
        {{ckIntersectCircles1, ckIntersectCircles2}, "two circles", 1e-2, CheckCircles},
        {{ckPolygonInterior}, "polygon interior", 0, CheckPolygonInterior},
        {{ckCircleByRadius}, "circle by radius", 1e-3, CheckCircleByRadius},
        {{ckAngleBisector}, "angle bisector", 2e-3, CheckBisector},
        {{ckCircleInterior}, "circle interior", 1e-4, CheckCircleInterior},
        {{ckMeasurement}, "measurement", 0, CheckMeasurement},
        {{ckTranslateByVector}, "translation by a vector", 2e-3, CheckTranslateByVector},
        {{ckRotateByMarkedAngle}, "rotation by a marked angle", 5e-3, CheckRotateMarked},
        {{ckDilateByPointRatio}, "dilation by a ratio of points", 3e-3, CheckDilatePointRatio},
        {{ckTable}, "table", 0, CheckTable},
        {{ckDilateBySegmentRatio}, "dilation by a ratio of lengths", 3e-3, CheckDilateSegmentRatio},
        {{ckAttached, ckPlacedBetween}, "texts and pictures on points", 0, CheckAttachedAndBetween},
        {{ckArcThroughPoints}, "arc through three points", 1e-2, CheckArcThroughPoints},
        {{ckPointOnArc}, "point on an arc", 1e-2, CheckPointOnArc},
        {{ckArcOnCircle}, "arc on a circle", 1e-3, CheckArcOnCircle},
        {{ckSector, ckArcSegment}, "sector and arc segment", 1e-4, CheckArcInterior},
        {{ckRotateByMeasure}, "rotation by a measure", 5e-3, CheckRotateByMeasure},
        {{ckDilateByMeasure}, "dilation by a measure", 2e-3, CheckDilateByMeasure},
        {{ckTranslateMeasuredAngle, ckTranslateMarkedAngle, ckTranslateMeasuredPolar,
          ckTranslateMarkedAngleMeasuredDistance, ckTranslateMeasuredDistance, ckTranslateMeasuredDx,
          ckTranslateMeasuredDy, ckTranslateMeasuredBoth, ckTranslateMeasuredDxDy},
         "measured and marked translations", 5e-3, CheckMeasuredTranslation},
        {{ckCoordSysByUnitPoint, ckCoordSysByCircle, ckCoordSysByMeasure, ckCoordSysBySegment},
         "coordinate systems", 1e-3, CheckCoordSystem},
        {{ckAxisX, ckAxisY}, "axes", 1e-3, CheckAxis},
        {{ckUnitPoint}, "unit point", 1e-3, CheckUnitPoint},
        {{ckPlotX, ckPlotY, ckPlotPoint, ckPlotPolarPoint, ckPlotRadius, ckPlotDirection, ckPlotFixedPoint,
          ckPlotFixedPolarPoint},
         "plotted objects", 5e-3, CheckPlotted},
        {{ckLocus, ckPointOnLocus}, "loci", 0, CheckLocus},
        {{ckPointOnPerimeter}, "point on a perimeter", 1e-3, CheckPointOnPerimeter},
    };
    return cases;
}

TEST(RecomputeReference, every_construction_kind_has_a_reference_case)
{
    std::set<int> covered;
    for (const KindCase& c : Cases())
        covered.insert(c.codes.begin(), c.codes.end());
    // Codes are expected to run from 0 without gaps. A new construction kind fails here, by name,
    // until a row of the table lists it.
    for (int code = 0; code < kConstructionKindCount; ++code)
        EXPECT_TRUE(covered.count(code)) << ConstructionKindName(code);
}

TEST(RecomputeReference, random_configurations_agree_with_the_textbook_formulas)
{
    uint32_t seed = 20261222;
    for (const KindCase& c : Cases()) {
        for (int code : c.codes) {
            // Each code gets its own generator, so a check that draws more or fewer numbers does
            // not disturb the other codes. The trials of one code share it, so repeating trial 40
            // means running the ones before it.
            Rng rng(seed++);
            for (int trial = 0; trial < kTrials; ++trial) {
                // Names the code, the row and the trial on each failure raised inside the check,
                // which is otherwise reported only with the line of a shared helper.
                SCOPED_TRACE(std::string(ConstructionKindName(code)) + " (" + c.what + ") trial " +
                             std::to_string(trial));
                c.check(rng, c.tolerance, code);
                // An ASSERT leaves only the function it stands in, so the failure state has to be
                // asked for here. Returning ends the whole test, including the codes not yet
                // tried.
                if (::testing::Test::HasFatalFailure() || ::testing::Test::HasNonfatalFailure())
                    return;   // one broken configuration is enough to look at
            }
        }
    }
}

} // namespace
} // namespace vistrel
