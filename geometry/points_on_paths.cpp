/*
 * Converts between places and path parameters: the projections find the point of a straight
 * object, circle, arc or polygon closest to a given one, and GetPointOnArc_REAL and
 * GetPointOnPolygon turn a parameter back into a place. Both directions must use the same
 * numbering, or a point would jump when it is recomputed. Work is done in long double and stored
 * as float; the Int versions take and return pixels. Further down, points are snapped to the
 * rectangular or polar grid of the current drawing. InstallPathHooks offers three of the functions
 * to the screen geometry code.
 */
#include "geometry/points_on_paths.h"

#include <cmath>
#include <cstring>

#include "geometry/coord_system.h"
#include "geometry/screen_geometry_hooks.h"
#include "model/dravel.h"
#include "platform/message_box.h"

namespace vistrel {

namespace {

using Ext = long double;

// Pi / 4 is one eighth of a full turn, the unit of the stored arc angles, so a full turn counts 8.
constexpr Ext kQuarterTurn = 3.141592653589793238L / 4;

Ext Sq(Ext v) { return v * v; }

RealPoint MakeReal(Ext x, Ext y) { return RealPoint{static_cast<float>(x), static_cast<float>(y)}; }

bool IsArcKind(const GeoObject& o) { return o.kind == okArc || o.kind == okArcInterior; }

// Arc angles as a damaged file may hold them (NaN, 1e30) would make the
// turn-by-turn normalisation below run for ever: such an arc is treated as
// its whole circle.
bool ArcAnglesUsable(const ArcObject& arc)
{
    return std::fabs(arc.startAngle) < 1e6f && std::fabs(arc.endAngle) < 1e6f;
}

// v raised by whole turns to at least floor (v itself when it already is).
Ext RaiseByTurns(Ext v, Ext floor, Ext turn)
{
    // The number of turns is computed at once instead of in a loop: v = -20 with floor 2 and turn
    // 8 needs ceil(22 / 8) = 3 turns and gives 4. NaN and infinite values come back unchanged.
    if (!(v < floor) || !std::isfinite(v) || !std::isfinite(floor))
        return v;
    Ext r = v + std::ceil((floor - v) / turn) * turn;
    // Rounding can leave the result a hair below floor; one more turn restores the promise to the
    // caller.
    return r < floor ? r + turn : r;
}

// v lowered by whole turns to at most ceiling.
Ext LowerByTurns(Ext v, Ext ceiling, Ext turn)
{
    if (!(v > ceiling) || !std::isfinite(v) || !std::isfinite(ceiling))
        return v;
    Ext r = v - std::ceil((v - ceiling) / turn) * turn;
    return r > ceiling ? r - turn : r;
}

Ext DistSq(RealPoint a, RealPoint b) { return Sq(Ext(a.x) - b.x) + Sq(Ext(a.y) - b.y); }

// P1 is the arc's first defining point, P3 its last (see the header).
RealPoint ArcFirstPoint(const ArcObject& arc) { return arc.pointsInOrder ? arc.endPoint : arc.startPoint; }
// An arc runs from endAngle up to startAngle. With pointsInOrder set, its first defining point is
// therefore the one at endAngle and its last the one at startAngle; otherwise they change places.
RealPoint ArcLastPoint(const ArcObject& arc) { return arc.pointsInOrder ? arc.startPoint : arc.endPoint; }

// Direction of p from the centre as an arc angle: eighths of a turn,
// clockwise on the screen, 8 towards +x.
Ext ArcAngleOf(RealPoint p, RealPoint centre, float reference)
{
    double angle = 0;
    AngleBetweenVectors(p, centre, RealPoint{centre.x + reference, centre.y}, angle);
    // An angle of pi / 2 becomes 2 + 8 = 10. Callers shift the result by turns of 8 into the
    // window they compare it with.
    return angle / kQuarterTurn + 8;
}

// Radians, clockwise on the screen, for the curve parameter.
Ext RadiansOf(RealPoint p, RealPoint centre)
{
    double angle = 0;
    AngleBetweenVectors(p, centre, RealPoint{centre.x + 10, centre.y}, angle);
    return angle;
}

// The foot of p on the segment AB in world coordinates, clamped to its ends.
RealPoint ProjectOnSegmentReal(RealPoint p, RealPoint a, RealPoint b)
{
    Ext fx, fy;
    // A vertical segment has no slope, so its foot is taken directly. Otherwise the foot is where
    // the perpendicular through p meets the line: for A (0, 0), B (4, 4) and p (4, 0), m is 1, k
    // is 2 and the foot is (2, 2).
    if (a.x == b.x) {
        fx = a.x;
        fy = p.y;
    } else {
        Ext m = (Ext(b.y) - a.y) / (Ext(b.x) - a.x);
        Ext k = m * m + 1;
        fx = (a.x * m * m - m * a.y) / k + (m * p.y + p.x) / k;
        fy = (a.y - a.x * m) / k + (m * m * p.y + m * p.x) / k;
    }
    // True when f lies before from, seen in the direction of to. Going from 0 to 4, -1 is beyond
    // but 5 is not; 5 is caught by the call with the ends exchanged. Equal ends decide nothing,
    // which leaves a horizontal or vertical side to its other coordinate.
    auto beyond = [](Ext f, float from, float to) {
        return (to > from && f < from) || (to < from && f > from);
    };
    if (beyond(fx, a.x, b.x) || beyond(fy, a.y, b.y))
        return a;
    if (beyond(fx, b.x, a.x) || beyond(fy, b.y, a.y))
        return b;
    return MakeReal(fx, fy);
}

// Parameter base + u of the foot s on the side from b to a.
float SideParameter(float base, RealPoint s, RealPoint b, RealPoint a)
{
    Ext u = 0;
    if (std::fabs(Ext(a.y) - b.y) > std::fabs(Ext(a.x) - b.x))
        u = (Ext(s.y) - b.y) / (Ext(a.y) - b.y);
    else if (a.x != b.x)
        u = (Ext(s.x) - b.x) / (Ext(a.x) - b.x);
    if (u > 1)
        u = 1;
    return static_cast<float>(u < 0 ? base + 1 + u : base + u);
}

// p into [reference, reference + turn]; q to at least reference, then down by
// turns while it exceeds p.
void NormaliseAngleWindow(Ext& p, Ext& q, Ext reference, Ext turn)
{
    // The result q can end below reference when it lies in the gap of the arc. With reference 1, p
    // 0.5, q 7 and a turn of 2 pi, p becomes 6.78 and q 0.72.
    p = RaiseByTurns(p, reference, turn);
    p = LowerByTurns(p, reference + turn, turn);
    q = RaiseByTurns(q, reference, turn);
    q = LowerByTurns(q, p, turn);
}

// The curve part of an arc boundary: parameter 1..2 from P3 to P1.
void ProjectOnArcCurve(const ArcObject& arc, RealPoint c, bool keepInside, float& parameter, RealPoint& out)
{
    const Ext turn = 2 * 3.141592653589793238L;
    Ext a1 = RadiansOf(ArcFirstPoint(arc), arc.position);
    Ext a3 = RadiansOf(ArcLastPoint(arc), arc.position);
    Ext ac = RadiansOf(c, arc.position);
    // The reference has to be the end with the lower angle, which is P1 when the points are in
    // order and P3 when they are not. The other end then lies above it by the extent of the arc.
    if (arc.pointsInOrder)
        NormaliseAngleWindow(a3, ac, a1, turn);
    else
        NormaliseAngleWindow(a1, ac, a3, turn);
    // The share of the way from P3 to P1. In the example of NormaliseAngleWindow, a3 = 6.78, ac =
    // 0.72 and a1 = 1 give u = 1.05, which the limits below bring back to the P1 end. Coinciding
    // ends would divide by zero and get 0.
    Ext u = a1 != a3 ? std::fabs((ac - a3) / (a1 - a3)) : 0;
    Ext t = 1 + u;
    // GetPointOnArc_REAL treats exactly 1 and 2 as points of the straight stretches. Keeping
    // inside 1.001..1.999 makes sure the parameter still means the curve.
    Ext lo = keepInside ? 1.001L : 1;
    Ext hi = keepInside ? 1.999L : 2;
    // Written as a negation so that NaN also falls back to the lower limit.
    if (!(t > lo))
        t = lo;
    if (t > hi)
        t = hi;
    parameter = static_cast<float>(t);
    if (!keepInside) {
        out = c;
        return;
    }
    Ext dx = Ext(c.x) - arc.position.x;
    Ext dy = Ext(c.y) - arc.position.y;
    Ext d = std::sqrt(dx * dx + dy * dy);
    if (d == 0) {
        out = MakeReal(Ext(arc.position.x) + arc.screenRadius, arc.position.y);
        return;
    }
    out = MakeReal(arc.position.x + arc.screenRadius * dx / d, arc.position.y + arc.screenRadius * dy / d);
}

// Edge i of a polygon: vertex i to vertex i + 1, the last back to vertex 0.
int NextVertex(int i, int n) { return i + 1 < n ? i + 1 : 0; }

// Lengths are rounded to whole pixels, so (0, 0) to (3, 4) is 5 and (0, 0) to (1, 1) is 1. The
// perimeter and the partial sums must both be built from these rounded values, or the fractions
// would not end at 1.
int16_t ScreenEdgeLength(const POINT* v, int i, int n)
{
    int j = NextVertex(i, n);
    Ext dx = Ext(v[j].x) - v[i].x;
    Ext dy = Ext(v[j].y) - v[i].y;
    return RoundToInt16Clamped(static_cast<float>(std::sqrt(dx * dx + dy * dy)));
}

int32_t PerimeterOf(const InteriorObject& interior)
{
    const POINT* v = InteriorScreenVertices(&interior);
    int n = interior.vertexCount;
    int32_t perimeter = 0;
    for (int i = 0; i < n; ++i)
        perimeter += ScreenEdgeLength(v, i, n);
    return perimeter;
}

// Fraction at vertex i (0..n) without a table.
float FractionAt(const InteriorObject& interior, int i, int32_t perimeter)
{
    int n = interior.vertexCount;
    // The two ends are returned exactly, without summing. In between, a square with sides of 10
    // pixels has 10 / 40 = 0.25 at vertex 1.
    if (i <= 0)
        return 0;
    if (i >= n)
        return 1;
    if (perimeter == 0)
        return 0;
    const POINT* v = InteriorScreenVertices(&interior);
    int32_t sum = 0;
    for (int k = 0; k < i; ++k)
        sum += ScreenEdgeLength(v, k, n);
    return static_cast<float>(Ext(sum) / perimeter);
}

} // namespace

bool RealPointsNearlyEqual(RealPoint a, RealPoint b)
{
    return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f;
}

// A point on the bisector is the middle of two equally long arms. For v (0, 0), a (30, 0) and c
// (0, 90), the factors 3.162 and 1.054 stretch both arms to 94.87, giving about (47.4, 47.4). An
// arm without length returns false and leaves out alone; opposite arms put the middle on v, which
// also returns false but has written out.
bool GetBisectorPoint(RealPoint a, RealPoint v, RealPoint c, RealPoint& out)
{
    if (RealPointsNearlyEqual(a, v) || RealPointsNearlyEqual(v, c))
        return false;
    // Both arms cut to the same length (about 94.9) before averaging.
    Ext ka = std::sqrt(9000 / DistSq(a, v));
    Ext kc = std::sqrt(9000 / DistSq(c, v));
    Ext ux = v.x + (Ext(a.x) - v.x) * ka, uy = v.y + (Ext(a.y) - v.y) * ka;
    Ext wx = v.x + (Ext(c.x) - v.x) * kc, wy = v.y + (Ext(c.y) - v.y) * kc;
    RealPoint m = MakeReal((ux + wx) / 2, (uy + wy) / 2);
    out = m;
    return !(std::fabs(m.x - v.x) < 0.01f && std::fabs(m.y - v.y) < 0.01f);
}

void ProjectOnStraightReal(RealPoint p, const GeoObject& object, RealPoint& out)
{
    const StraightObject& straight = *AsStraight(&object);
    RealPoint p1 = straight.position;
    RealPoint p2 = straight.position2;
    Ext fx, fy;
    if (straight.dx == 0) {
        fx = p1.x;
        fy = p.y;
    } else {
        Ext m = straight.slope;
        Ext k = m * m + 1;
        fx = (m * m * p1.x - m * p1.y) / k + (m * p.y + p.x) / k;
        fy = (p1.y - m * p1.x) / k + (m * m * p.y + m * p.x) / k;
    }
    RealPoint foot = MakeReal(fx, fy);
    // A full line needs no limits. A ray stops at its first point, and a segment at both ends.
    if (straight.straightKind != strLine) {
        auto beyond = [](float f, float from, float to) {
            return (to > from && f < from) || (to < from && f > from);
        };
        if (beyond(foot.x, p1.x, p2.x) || beyond(foot.y, p1.y, p2.y))
            foot = p1;
        else if (straight.straightKind == strSegment &&
                 (beyond(foot.x, p2.x, p1.x) || beyond(foot.y, p2.y, p1.y)))
            foot = p2;
    }
    out = foot;
}

POINT ProjectOnStraightInt(POINT p, const GeoObject& object)
{
    const StraightObject& straight = *AsStraight(&object);
    POINT s1 = straight.screenPos;
    POINT s2 = straight.screenPos2;
    POINT foot;
    // Verticality is judged in pixels here, while the tilt still comes from the stored slope. The
    // limits below compare the rounded foot with the rounded ends.
    if (straight.screenDx == 0) {
        foot = POINT{s1.x, p.y};
    } else {
        Ext m = straight.slope;
        Ext k = m * m + 1;
        foot.x = RoundToInt16Clamped(static_cast<float>((m * m * s1.x - m * s1.y) / k + (m * p.y + p.x) / k));
        foot.y = RoundToInt16Clamped(static_cast<float>((s1.y - m * s1.x) / k + (m * m * p.y + m * p.x) / k));
    }
    if (straight.straightKind != strLine) {
        auto beyond = [](int16_t f, int16_t from, int16_t to) {
            return (to > from && f < from) || (to < from && f > from);
        };
        if (beyond(foot.x, s1.x, s2.x) || beyond(foot.y, s1.y, s2.y))
            foot = s1;
        else if (straight.straightKind == strSegment && (beyond(foot.x, s2.x, s1.x) || beyond(foot.y, s2.y, s1.y)))
            foot = s2;
    }
    return foot;
}

void ProjectOnCircleReal(RealPoint p, const GeoObject& object, RealPoint& out)
{
    const CircleObject& circle = *AsCircle(&object);
    if (IsArcKind(object) && ArcAnglesUsable(*AsArc(&object))) {
        const ArcObject& arc = *AsArc(&object);
        // Raised to at least endAngle, the angle is on the arc up to startAngle and in the gap
        // beyond it. With endAngle 8 and startAngle 12, an angle of 13 is 1 from the start and 3
        // from the end, so startPoint wins; at 15 endPoint does.
        Ext angle = RaiseByTurns(ArcAngleOf(p, arc.position, 16), arc.endAngle, 8);
        if (angle > arc.startAngle) {
            // Looking through the gap of the arc: the nearer end.
            out = (angle - arc.startAngle) > (arc.endAngle + 8 - angle) ? arc.endPoint : arc.startPoint;
            return;
        }
    }
    Ext dx = Ext(p.x) - circle.position.x;
    Ext dy = Ext(p.y) - circle.position.y;
    Ext d = std::sqrt(dx * dx + dy * dy);
    // The centre itself has no direction, so the point towards +x stands in and the division by
    // zero is avoided.
    if (d == 0) {
        out = MakeReal(Ext(circle.position.x) + circle.radius, circle.position.y);
        return;
    }
    out = MakeReal(circle.position.x + circle.radius * dx / d, circle.position.y + circle.radius * dy / d);
}

POINT ProjectOnCircleInt(const GeoObject& object, POINT p)
{
    const CircleObject& circle = *AsCircle(&object);
    POINT centre = circle.screenPos;
    if (IsArcKind(object) && ArcAnglesUsable(*AsArc(&object))) {
        const ArcObject& arc = *AsArc(&object);
        RealPoint from{float(centre.x), float(centre.y)};
        RealPoint to{float(p.x), float(p.y)};
        Ext angle = DirectionPseudoAngle(from, to, arc.endAngle);
        if (angle > arc.startAngle) {
            RealPoint end = (angle - arc.startAngle) > (arc.endAngle + 8 - angle) ? arc.endPoint : arc.startPoint;
            // Replacing p instead of returning sends the chosen end through the code below, which
            // puts it on the circle of screenRadius in pixels.
            RealPointToPoint(end, p);
        }
    }
    Ext dx = Ext(p.x) - centre.x;
    Ext dy = Ext(p.y) - centre.y;
    Ext d = std::sqrt(dx * dx + dy * dy);
    if (d == 0)
        return POINT{static_cast<int16_t>(centre.x + circle.screenRadius), centre.y};
    return POINT{static_cast<int16_t>(centre.x + RoundToInt16Clamped(static_cast<float>(circle.screenRadius * dx / d))),
                 static_cast<int16_t>(centre.y + RoundToInt16Clamped(static_cast<float>(circle.screenRadius * dy / d)))};
}

// The boundary is numbered in four stretches: up to 1 along the chord from P1 to P3, 1..2 back
// along the curve to P1, 2..3 from P1 to the centre and from 3 on from the centre to P3.
// Neighbouring stretches meet in the same point, so exact whole numbers may belong to either side.
// The parameter is not limited here.
void GetPointOnArc_REAL(const GeoObject& object, float t, RealPoint& out, bool labelFlag)
{
    const ArcObject& arc = *AsArc(&object);
    RealPoint p1 = ArcFirstPoint(arc);
    RealPoint p3 = ArcLastPoint(arc);
    RealPoint c = arc.position;
    if (t > 1 && t < 2) {
        if (labelFlag) {
            // A label on the curve ignores the exact t: it sits in the stored label direction,
            // outside the arc by the label gap.
            Ext g = Ext(arc.screenRadius) + geohooks::LabelGap();
            out = MakeReal(c.x + g * arc.labelDirX, c.y + g * arc.labelDirY);
            return;
        }
        Ext a = arc.pointsInOrder ? arc.startAngle : arc.endAngle;
        Ext b = arc.pointsInOrder ? arc.endAngle : arc.startAngle;
        if ((a > b) != (arc.pointsInOrder != 0)) {
            // Kept as a diagnostic: the stored angles contradict the order flag.
            SimpleMessageRequest request;
            request.title = "whoops";
            request.text = "GetPointOnArc_REAL is going to choke.";
            CurrentMessageBox().ShowSimpleMessage(request);
        }
        // Linear in the angle: with a = 12, b = 8 and t = 1.25 the angle is 11 eighths of a turn,
        // which the factor turns into radians.
        Ext phi = (a + (Ext(t) - 1) * (b - a)) * kQuarterTurn;
        out = MakeReal(c.x + arc.radius * std::cos(phi), c.y + arc.radius * std::sin(phi));
        return;
    }
    Ext x, y;
    if (t <= 1) {
        x = p1.x + Ext(t) * (Ext(p3.x) - p1.x);
        y = p1.y + Ext(t) * (Ext(p3.y) - p1.y);
    } else if (t < 3) {
        x = p1.x + (Ext(t) - 2) * (Ext(c.x) - p1.x);
        y = p1.y + (Ext(t) - 2) * (Ext(c.y) - p1.y);
    } else {
        x = c.x + (Ext(t) - 3) * (Ext(p3.x) - c.x);
        y = c.y + (Ext(t) - 3) * (Ext(p3.y) - c.y);
    }
    if (labelFlag) {
        // Label placement keeps an integer offset in the bytes of labelDirX
        // while the label sits on a chord or radius.
        int16_t offset[2];
        std::memcpy(offset, &arc.labelDirX, sizeof offset);
        x += offset[0];
        y += offset[1];
    }
    out = MakeReal(x, y);
}

void ProjectOnArcInterior(RealPoint p, const GeoObject& object, float& parameter, bool keepInside, RealPoint& out)
{
    const ArcObject& arc = *AsArc(&object);
    RealPoint c;
    // The closest point of the curve is the first candidate; the straight sides the type has are
    // then measured against it. They win ties, so a corner gets the parameter of the side.
    ProjectOnCircleReal(p, arc, c);
    RealPoint p1 = ArcFirstPoint(arc);
    RealPoint p3 = ArcLastPoint(arc);
    RealPoint centre = arc.position;
    if (arc.typeId == tiSector) {
        RealPoint s = ProjectOnSegmentReal(p, centre, p1);
        if (DistSq(p, s) <= DistSq(p, c)) {
            parameter = SideParameter(2, s, p1, centre);
            out = s;
        } else {
            ProjectOnArcCurve(arc, c, keepInside, parameter, out);
        }
        RealPoint s3 = ProjectOnSegmentReal(p, p3, centre);
        // The second radius competes with the winner so far, which is in out by now. At the centre
        // both radii are equally near and both give parameter 3, so the tie does no harm.
        if (DistSq(p, s3) <= DistSq(p, out)) {
            parameter = SideParameter(3, s3, centre, p3);
            out = s3;
        }
        return;
    }
    if (arc.typeId == tiArcSegment) {
        RealPoint s = ProjectOnSegmentReal(p, p1, p3);
        if (DistSq(p, s) <= DistSq(p, c)) {
            parameter = SideParameter(0, s, p1, p3);
            out = s;
            return;
        }
    }
    ProjectOnArcCurve(arc, c, keepInside, parameter, out);
}

// The table needs n + 1 places, one for each vertex and the closing 1. Edges of 10, 20 and 10
// pixels give 0, 0.25, 0.75, 1. The perimeter is set even when the table is missing or too small
// and false is returned.
bool GetPolygonEdgeFractions(int32_t& perimeter, float* fractions, int capacity, const GeoObject& object)
{
    const InteriorObject& interior = *AsInterior(&object);
    const POINT* v = InteriorScreenVertices(&interior);
    int n = interior.vertexCount;
    perimeter = 0;
    for (int i = 0; i < n; ++i)
        perimeter += ScreenEdgeLength(v, i, n);
    if (fractions == nullptr || n + 1 > capacity || n < 1)
        return false;
    fractions[0] = 0;
    int32_t sum = 0;
    for (int i = 1; i < n; ++i) {
        sum += ScreenEdgeLength(v, i - 1, n);
        // A polygon shrunk to one pixel has no length to share out.
        fractions[i] = perimeter == 0 ? 0.0f : static_cast<float>(Ext(sum) / perimeter);
    }
    fractions[n] = 1;
    return true;
}

void GetPointOnPolygon(const GeoObject& object, float t, RealPoint& out, const float* fractions)
{
    const InteriorObject& interior = *AsInterior(&object);
    int n = interior.vertexCount;
    if (n < 1)
        return;
    // Without a table the fractions are summed up on the way, as
    // GetPolygonEdgeFractions would have stored them.
    const POINT* v = InteriorScreenVertices(&interior);
    int32_t perimeter = fractions ? 0 : PerimeterOf(interior);
    int32_t sum = 0;
    auto fractionAt = [&](int i) -> float {
        if (fractions)
            return fractions[i];
        if (i >= n)
            return 1;
        return perimeter == 0 ? 0.0f : static_cast<float>(Ext(sum) / perimeter);
    };
    // The search stops at the first edge whose end fraction reaches t. With fractions 0, 0.25,
    // 0.75, 1 and t = 0.5 that is i = 2, and u = 0.25 / 0.5 puts the point halfway from vertex 1
    // to vertex 2.
    float fPrev = fractions ? fractions[0] : 0.0f;
    float fi = fPrev;
    int i = 1;
    for (; i <= n; ++i) {
        if (!fractions)
            sum += ScreenEdgeLength(v, i - 1, n);
        fi = fractionAt(i);
        if (fi >= t)
            break;
        fPrev = fi;
    }
    // A t above 1, or NaN, matches no edge, and out keeps what the caller had in it.
    if (i > n)
        return;
    Ext u = fi == fPrev ? 0 : (Ext(t) - fPrev) / (Ext(fi) - fPrev);
    // Fractions are measured on the screen, but the point is taken between world vertices, so it
    // is not rounded to pixels.
    const RealPoint* w = InteriorWorldVertices(&interior);
    RealPoint a = w[i - 1];
    RealPoint b = w[i == n ? 0 : i];
    out = MakeReal(a.x + u * (Ext(b.x) - a.x), a.y + u * (Ext(b.y) - a.y));
}

POINT ProjectOnSegmentInt(POINT p, POINT a, POINT b, float& fraction)
{
    POINT foot;
    if (a == b) {
        // An edge shrunk to one pixel: its only point, not a foot off it.
        foot = a;
    } else if (a.x == b.x) {
        foot = POINT{a.x, p.y};
    } else {
        Ext m = (Ext(b.y) - a.y) / (Ext(b.x) - a.x);
        Ext k = m * m + 1;
        foot.x = RoundToInt16Clamped(static_cast<float>((a.x * m * m - m * a.y) / k + (m * p.y + p.x) / k));
        foot.y = RoundToInt16Clamped(static_cast<float>((a.y - a.x * m) / k + (m * m * p.y + m * p.x) / k));
    }
    auto beyond = [](int16_t f, int16_t from, int16_t to) {
        return (to > from && f < from) || (to < from && f > from);
    };
    if (beyond(foot.x, a.x, b.x) || beyond(foot.y, a.y, b.y))
        foot = a;
    else if (beyond(foot.x, b.x, a.x) || beyond(foot.y, b.y, a.y))
        foot = b;
    int dx = b.x - a.x, dy = b.y - a.y;
    // The longer extent gives the finer fraction: on an edge from (0, 0) to (10, 3) the rounded
    // foot (5, 2) gives 0.5 by x, where y would give 0.67. An edge of one pixel has no extent and
    // reports its middle.
    if (dx != 0 && std::abs(dy) <= std::abs(dx))
        fraction = static_cast<float>(Ext(foot.x - a.x) / dx);
    else if (dy != 0)
        fraction = static_cast<float>(Ext(foot.y - a.y) / dy);
    else
        fraction = 0.5f;
    return foot;
}

void ProjectOnPolygon(POINT p, const GeoObject& object, float& parameter, bool rawIndex, RealPoint& out)
{
    const InteriorObject& interior = *AsInterior(&object);
    int n = interior.vertexCount;
    if (n < 1)
        return;
    const POINT* v = InteriorScreenVertices(&interior);
    int best = 0;
    float bestU = 0;
    POINT bestFoot = v[0];
    // A negative distance marks that no edge has been tried. The strict comparison below keeps the
    // earlier edge when two are equally near, as at a shared corner. Squares are 64-bit because a
    // pixel difference can reach 65535.
    int64_t bestD = -1;
    for (int i = 0; i < n; ++i) {
        float u = 0;
        POINT q = ProjectOnSegmentInt(p, v[i], v[NextVertex(i, n)], u);
        int64_t dx = p.x - q.x, dy = p.y - q.y;
        int64_t d = dx * dx + dy * dy;
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = i;
            bestU = u;
            bestFoot = q;
        }
    }
    // The raw form is the edge number plus the fraction on it, such as 2.25, with the foot in
    // whole pixels; no perimeter is needed.
    if (rawIndex) {
        parameter = static_cast<float>(best) + bestU;
        PointToRealPoint(bestFoot, out);
        return;
    }
    const RealPoint* w = InteriorWorldVertices(&interior);
    RealPoint a = w[best];
    RealPoint b = w[NextVertex(best, n)];
    out = MakeReal(a.x + bestU * (Ext(b.x) - a.x), a.y + bestU * (Ext(b.y) - a.y));
    int32_t perimeter = PerimeterOf(interior);
    Ext f0 = FractionAt(interior, best, perimeter);
    Ext f1 = FractionAt(interior, best + 1, perimeter);
    // Blends the fractions at the two ends of the edge, the inverse of GetPointOnPolygon: halfway
    // along an edge from 0.25 to 0.75 gives 0.5.
    parameter = static_cast<float>(f0 + bestU * (f1 - f0));
}

// Grid snapping ------------------------------------------------------------------

double PolarGridStep = 0;
// Row k holds the sine, then the cosine, of k times 15 degrees. The rows are filled on first use,
// and a PolarGridStep of 0 marks them as still empty.
double PolarDirections[24][2];

void InitPolarGrid()
{
    PolarGridStep = 3.141592653589793 / 12;
    for (int k = 0; k < 24; ++k) {
        PolarDirections[k][0] = std::sin(k * PolarGridStep);
        PolarDirections[k][1] = std::cos(k * PolarGridStep);
    }
}

namespace {

// Origin and unit of the current drawing's coordinate system; false without one.
bool CurrentGrid(RealPoint& origin, Ext& unit)
{
    const CoordSystemObject* cs =
        CurrentDravel && CurrentDravel->coordSystem ? AsCoordSystem(CurrentDravel->coordSystem) : nullptr;
    // A unit of 0 counts as having no grid, since the snapping divides by it.
    if (cs == nullptr || cs->unitLength == 0)
        return false;
    origin = cs->origin;
    unit = cs->unitLength;
    return true;
}

int32_t RoundIndex(Ext v)
{
    // Converting an out-of-range value to an integer is undefined, so both limits are tested
    // first. NaN fails this comparison and ends at the lower limit.
    if (!(v > -2147483647.0L))
        return -2147483647;
    if (v > 2147483647.0L)
        return 2147483647;
    return static_cast<int32_t>(std::nearbyint(v));
}

} // namespace

void SnapToRectGridReal(RealPoint p, GridIndices& indices, RealPoint& snapped)
{
    RealPoint o;
    Ext u;
    if (!CurrentGrid(o, u)) {
        indices = {};
        snapped = p;
        return;
    }
    // With the origin at 100 and a unit of 20, x = 147 is 2.35 units away, so the index is 2 and
    // the snapped x is 140.
    indices.first = RoundIndex((Ext(p.x) - o.x) / u);
    indices.second = RoundIndex((Ext(p.y) - o.y) / u);
    snapped = MakeReal(o.x + indices.first * u, o.y + indices.second * u);
}

void SnapToRectGrid(POINT p, GridIndices& indices, POINT& snapped)
{
    RealPoint r, s;
    PointToRealPoint(p, r);
    SnapToRectGridReal(r, indices, s);
    RealPointToPoint(s, snapped);
}

void SnapToPolarGridReal(RealPoint p, GridIndices& indices, RealPoint& snapped)
{
    if (PolarGridStep == 0)
        InitPolarGrid();
    RealPoint o;
    Ext u;
    if (!CurrentGrid(o, u)) {
        indices = {};
        snapped = p;
        return;
    }
    double theta = 0;
    // The arms are passed in the opposite order to RadiansOf, so the angle grows counter-clockwise
    // on the screen. A false result means that no angle could be had, and the origin itself is the
    // answer.
    if (!AngleBetweenVectors(RealPoint{o.x + 10, o.y}, o, p, theta)) {
        indices = {};
        snapped = o;
        return;
    }
    // Negative angles are brought into 0..23: theta = -0.5 is -1.91 steps, rounds to -2 and
    // becomes 22, the direction of 330 degrees.
    int32_t k = RoundIndex(theta / PolarGridStep);
    if (k < 0)
        k += 24;
    k %= 24;
    int32_t r = RoundIndex(std::sqrt(DistSq(p, o)) / u);
    Ext d = r * u;
    indices.first = r;
    indices.second = k;
    // The sine is subtracted because y grows downwards on the screen while the directions are
    // counted counter-clockwise.
    snapped = MakeReal(o.x + d * PolarDirections[k][1], o.y - d * PolarDirections[k][0]);
}

void SnapToPolarGrid(POINT p, GridIndices& indices, POINT& snapped)
{
    RealPoint r, s;
    PointToRealPoint(p, r);
    SnapToPolarGridReal(r, indices, s);
    RealPointToPoint(s, snapped);
}

void InstallPathHooks()
{
    ScreenGeometryHooks& hooks = GetScreenGeometryHooks();
    hooks.getPointOnArc = [](const GeoObject& arc, float t, RealPoint& out, bool labelFlag) {
        GetPointOnArc_REAL(arc, t, out, labelFlag);
    };
    hooks.projectOnArcInterior = [](RealPoint p, const GeoObject& arc, float& parameter, bool keepInside,
                                    RealPoint& out) { ProjectOnArcInterior(p, arc, parameter, keepInside, out); };
    // The hook hands rawIndex over as a number and it is merely read here. Its callers expect
    // pixels, so the foot is converted back from world coordinates.
    hooks.projectOnPolygon = [](POINT p, const GeoObject& interior, float& parameter, int16_t& rawIndex,
                                POINT& out) {
        RealPoint foot;
        ProjectOnPolygon(p, interior, parameter, rawIndex != 0, foot);
        RealPointToPoint(foot, out);
    };
}

} // namespace vistrel
