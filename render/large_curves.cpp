/*
 * Draws circles, arcs, sectors and arc segments of large radius from short straight pieces near
 * the view, so the device is not given the whole curve. DrawLargeCurve passes sectors to
 * FillLargeSector; for the rest it finds two crossings with a border rectangle, samples the curve
 * between them and emits lines or a polygon. FillLargeSector joins clipped radii, arc pieces and
 * walks along the border into one outline. Both need CurrentDC and CurrentDravel, return without
 * drawing when either is null, and leave the pen and brush to the caller. InstallLargeCurveDrawing
 * must run before the drawing services can reach them.
 */
#include "render/large_curves.h"

#include <cmath>

#include "model/dravel.h"
#include "model/numeric_helpers.h"
#include "render/draw_object.h"
#include "render/markup/text_device.h"
#include "render/offworld.h"
#include "render/straight_clip.h"

namespace vistrel {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The upper limit for n in DrawLargeCurve. Samples are numbered from 3 to n, so at most 38 are
// taken.
constexpr int kCurvePoints = 40;
// Enough for a full segment: 38 samples, two border crossings, two chord points and the two arc
// ends make 44.
constexpr int kSegmentPolygon = 46;
constexpr int kSectorPolygon = 41;

// A polygon of fixed capacity; points beyond it are dropped.
template <int Capacity>
struct FixedPolygon {
    DevPoint points[Capacity];
    int count = 0;
    void Add(POINT p)
    {
        if (count < Capacity)
            points[count++] = {p.x, p.y};
    }
    bool Empty() const { return count == 0; }
    // Last and First read an element without a test, so the polygon must not be empty.
    POINT Last() const { return {static_cast<int16_t>(points[count - 1].x), static_cast<int16_t>(points[count - 1].y)}; }
    POINT First() const { return {static_cast<int16_t>(points[0].x), static_cast<int16_t>(points[0].y)}; }
    bool Full() const { return count >= Capacity; }
};

// The circle in real coordinates together with the rectangle R whose border cuts it.
struct Curve {
    double cx = 0, cy = 0, r = 0;
    RECT R{};
};

// All four edges count as inside, because crossings are computed to lie exactly on them.
bool InRectInclusive(const RECT& R, double x, double y)
{
    return x >= R.left && x <= R.right && y >= R.top && y <= R.bottom;
}

bool PtInRectExclusive(const RECT& R, POINT p)
{
    return p.x >= R.left && p.x < R.right && p.y >= R.top && p.y < R.bottom;
}

// The angle at c between p and a horizontal ray to the right; reference is just the length of that
// ray. Callers take sines along growing y, so angles grow clockwise on the screen.
double AngleOf(RealPoint p, RealPoint c, float reference)
{
    double angle = 0;
    AngleBetweenVectors(p, c, RealPoint{c.x + reference, c.y}, angle);
    return angle;
}

// The crossing of the circle with the line x = X (y on the lower branch
// unless that lies below R) or y = Y (x on the right branch unless right of R).
double CrossAtX(const Curve& c, double X)
{
    const double d = c.r * c.r - (X - c.cx) * (X - c.cx);
    const double s = std::sqrt(d > 0 ? d : 0);
    // With centre y -2000, radius 2100 and X at the centre, the lower branch is y = 100. If
    // R.bottom is 50 that lies below R, and the upper branch, -4100, is returned.
    const double y = c.cy + s;
    return y > c.R.bottom ? c.cy - s : y;
}

double CrossAtY(const Curve& c, double Y)
{
    const double d = c.r * c.r - (Y - c.cy) * (Y - c.cy);
    const double s = std::sqrt(d > 0 ? d : 0);
    const double x = c.cx + s;
    return x > c.R.right ? c.cx - s : x;
}

struct Crossing {
    double x = 0, y = 0;
};

// A line that misses the circle has a negative d and is refused here, before CrossAtY would turn
// it into a touching point. The negated tests refuse NaN too, and out is set just on success.
bool HorizontalCrossing(const Curve& c, double Y, Crossing& out)
{
    const double d = c.r * c.r - (Y - c.cy) * (Y - c.cy);
    if (!(d >= 0))
        return false;
    const double x = CrossAtY(c, Y);
    if (!(x >= c.R.left && x <= c.R.right))
        return false;
    out = {x, Y};
    return true;
}

// The same for a vertical line. X is copied unchanged into the crossing, so later comparisons with
// R.left and R.right can be exact.
bool VerticalCrossing(const Curve& c, double X, Crossing& out)
{
    const double d = c.r * c.r - (X - c.cx) * (X - c.cx);
    if (!(d >= 0))
        return false;
    const double y = CrossAtX(c, X);
    if (!(y >= c.R.top && y <= c.R.bottom))
        return false;
    out = {X, y};
    return true;
}

POINT RoundPoint(double x, double y)
{
    return {RoundToInt16Clamped(static_cast<float>(x)), RoundToInt16Clamped(static_cast<float>(y))};
}

POINT ScreenPointOf(RealPoint p)
{
    POINT s;
    RealPointToPoint(p, s);
    return s;
}

// The point where the chord closes an arc segment's fill at the border point P.
POINT ChordPoint(const ArcObject& arc, const Curve& c, Crossing P)
{
    const RealPoint centre = arc.position;
    const RealPoint from{static_cast<float>(P.x), static_cast<float>(P.y)};
    // The fallback for the cases where the chord gives no usable point: lines nearly parallel, or
    // a meeting on the side away from the centre.
    const POINT D = ClipLineToView(from, centre);
    // The meeting of the line through P and the centre with the chord line.
    const double x1 = P.x, y1 = P.y, x2 = centre.x, y2 = centre.y;
    const double x3 = arc.startPoint.x, y3 = arc.startPoint.y, x4 = arc.endPoint.x, y4 = arc.endPoint.y;
    // Determinant form of the meeting of two lines. For P (0, 0), centre (-2000, 0) and a chord
    // from (-100, -500) to (-100, 500), den is -2000000 and the meeting is (-100, 0).
    const double den = (x1 - x2) * (y3 - y4) - (y1 - y2) * (x3 - x4);
    if (std::fabs(den) < 1e-12 || !std::isfinite(den))
        return D;
    const double a = x1 * y2 - y1 * x2, b = x3 * y4 - y3 * x4;
    const double ix = (a * (x3 - x4) - (x1 - x2) * b) / den;
    const double iy = (a * (y3 - y4) - (y1 - y2) * b) / den;
    const bool towardsCentre = (ix < P.x && c.cx < P.x) || (ix > P.x && c.cx > P.x);
    if (!towardsCentre)
        return D;
    if (InRectInclusive(c.R, ix, iy))
        return RoundPoint(ix, iy);
    // The meeting lies outside R, so the fill turns at a corner of R instead. A crossing on the
    // left edge at y 200 with the meeting at y 50 goes to the top left corner.
    Crossing moved = P;
    if (moved.x == c.R.left || moved.x == c.R.right)
        moved.y = iy < P.y ? c.R.top : c.R.bottom;
    else
        moved.x = ix < P.x ? c.R.left : c.R.right;
    return RoundPoint(moved.x, moved.y);
}

template <int N>
void AddUnlessRepeated(FixedPolygon<N>& poly, POINT p)
{
    if (!poly.Empty()) {
        const POINT last = poly.Last();
        if (last.x == p.x && last.y == p.y)
            return;
    }
    poly.Add(p);
}

// Sector filling ---------------------------------------------------------------------

struct SectorFill {
    // Builds the outline of one sector. The last point of poly is the current position, and
    // AddArcPoints and AddBorderWalk both continue from it. The arc is held by reference and must
    // outlive this object.
    const ArcObject& arc;
    double cx, cy, r;
    RECT R;
    FixedPolygon<kSectorPolygon> poly;

    // Edges are tested for equality, which works because clipped points have been rounded to the
    // whole coordinates of R.
    bool OnLeft(POINT p) const { return p.x == R.left; }
    bool OnRight(POINT p) const { return p.x == R.right; }
    bool OnTop(POINT p) const { return p.y == R.top; }
    bool OnBottom(POINT p) const { return p.y == R.bottom; }
    bool OnEdge(POINT p) const { return OnLeft(p) || OnRight(p) || OnTop(p) || OnBottom(p); }

    bool IsAngleOnArc(double angle) const
    {
        // From radians to eighths of a turn, the unit of the arc's angles. With endAngle 1 and
        // startAngle 3, a right angle is 2 and lies on the arc; angle 0 is lifted to 8 and does
        // not.
        double a = angle / (kPi / 4);
        if (!std::isfinite(a) || !std::isfinite(arc.endAngle))
            return false;
        // A turn is 8; the arc's angles lie within a few turns of each other.
        if (a < arc.endAngle)
            a += 8 * std::ceil((arc.endAngle - a) / 8);
        return a <= arc.startAngle;
    }

    // The entry point of segment P..Q into R.
    bool ClipSegmentEntry(RealPoint P, RealPoint Q, POINT& out, bool* pInside) const
    {
        // A start inside R is its own entry point. pInside is written just in this case, so the
        // caller must set it to false beforehand.
        if (InRectInclusive(R, P.x, P.y)) {
            if (pInside)
                *pInside = true;
            out = ScreenPointOf(P);
            return true;
        }
        const double dx = double(Q.x) - P.x, dy = double(Q.y) - P.y;
        double x = 0, y = 0;
        bool ok = false;
        if (dx != 0 && dy != 0) {
            // The vertical side facing P is tried first, then the horizontal one. For R from 0 to
            // 100 both ways and a segment from (-20, -60) to (80, 140), x = 0 gives y = -20, above
            // R, so y = 0 is tried and gives the entry (10, 0).
            const double m = dy / dx, b = P.y - m * P.x;
            x = dx >= 0 ? R.left : R.right;
            y = m * x + b;
            ok = true;
            if (y < R.top || y > R.bottom) {
                y = dy >= 0 ? R.top : R.bottom;
                x = (y - b) / m;
                ok = x >= R.left && x <= R.right;
            }
        } else if (dx != 0) {
            y = Q.y;
            ok = Q.y >= R.top && Q.y <= R.bottom;
            x = P.x >= Q.x ? R.right : R.left;
        } else {
            x = Q.x;
            ok = Q.x >= R.left && Q.x <= R.right;
            y = P.y >= Q.y ? R.bottom : R.top;
        }
        auto between = [](double v, double a, double b) { return v >= std::fmin(a, b) && v <= std::fmax(a, b); };
        // So far the point is known to lie on the line through P and Q; it must also lie between
        // them, or a segment that ends before R would count as entering.
        if (dx != 0 && !between(x, P.x, Q.x))
            ok = false;
        if (dy != 0 && !between(y, P.y, Q.y))
            ok = false;
        if (!ok || !std::isfinite(x) || !std::isfinite(y))
            return false;
        out = ScreenPointOf(RealPoint{static_cast<float>(x), static_cast<float>(y)});
        return true;
    }

    // Follows the circle from X towards smaller angles, anticlockwise on the screen, to the first
    // place where it meets the border of R.
    bool NextBorderCrossing(RealPoint X, RealPoint& point, double& angle) const
    {
        const double thetaX = AngleOf(X, arc.position, 100);
        struct Candidate {
            double cosine, sine, angle;
        };
        // Each of the four sides can cut the circle twice.
        Candidate cands[8];
        int n = 0;
        auto vertical = [&](double x) {
            const double u = (x - cx) / r;
            if (std::fabs(u) < 1) {
                const double t = std::acos(u), s = std::sin(t);
                cands[n++] = {u, s, t};
                cands[n++] = {u, -s, -t};
            }
        };
        auto horizontal = [&](double y) {
            const double v = (y - cy) / r;
            if (std::fabs(v) < 1) {
                const double t = std::asin(v), c = std::cos(t);
                cands[n++] = {c, v, t};
                // The mirrored angle is chosen so that candidates stay between -pi and pi: t =
                // -0.5 gives about -2.64.
                cands[n++] = {-c, v, t >= 0 ? kPi - t : -t - kPi};
            }
        };
        vertical(R.left);
        horizontal(R.top);
        vertical(R.right);
        horizontal(R.bottom);
        // Lower than a whole turn back, so the first candidate on R replaces it.
        double best = thetaX - 2 * kPi - 1;
        const Candidate* chosen = nullptr;
        for (int i = 0; i < n; ++i) {
            Candidate c = cands[i];
            // A candidate lies on the endless line of its side; this keeps those on R itself. The
            // tolerance is a fraction of the radius, 0.1 for a radius of 10000.
            const bool onRect = (R.left - cx) / r < c.cosine + 1e-5 && (R.right - cx) / r > c.cosine - 1e-5 &&
                                (R.top - cy) / r < c.sine + 1e-5 && (R.bottom - cy) / r > c.sine - 1e-5;
            if (!onRect)
                continue;
            // Candidates not behind X are reached after passing zero, so they count one turn
            // lower. The tolerance also sends X itself to the end of the turn; otherwise a search
            // that starts on a crossing would find that same crossing again.
            if (c.angle > thetaX - 1e-5)
                c.angle -= 2 * kPi;
            if (c.angle > best) {
                best = c.angle;
                cands[i].angle = c.angle;
                chosen = &cands[i];
            }
        }
        if (!chosen || best < thetaX - 2 * kPi)
            return false;
        angle = best < 0 ? best + 2 * kPi : best;
        point = {static_cast<float>(cx + r * chosen->cosine), static_cast<float>(cy + r * chosen->sine)};
        return true;
    }

    void AddArcPoints(POINT T)
    {
        if (!poly.Empty()) {
            const POINT L = poly.Last();
            double thetaL = AngleOf(RealPoint{float(L.x), float(L.y)}, arc.position, 100);
            const double thetaT = AngleOf(RealPoint{float(T.x), float(T.y)}, arc.position, 100);
            if (thetaT > thetaL)
                thetaL += 2 * kPi;
            const double delta = thetaL - thetaT;
            // About one point for each 100 units of arc. Radius 5000 and delta 0.1 give 500 units,
            // so five points in steps of delta / 6; T is added after them.
            const double m = std::round(delta * r / 100);
            const POINT s = arc.screenPos;
            for (int i = 1; i <= m && !poly.Full(); ++i) {
                const double theta = thetaL - i * delta / (m + 1);
                poly.Add({static_cast<int16_t>(s.x + RoundToInt16Clamped(static_cast<float>(r * std::cos(theta)))),
                          static_cast<int16_t>(s.y + RoundToInt16Clamped(static_cast<float>(r * std::sin(theta))))});
            }
        }
        poly.Add(T);
    }

    // The direction matches the falling angles of NextBorderCrossing, so arc pieces and border
    // pieces run the same way round the outline.
    void AddBorderWalk(POINT T)
    {
        if (poly.Empty()) {
            poly.Add(T);
            return;
        }
        if (!OnEdge(T))
            return;
        POINT L = poly.Last();
        // Down the left edge, right along the bottom, up the right edge, left along the top.
        for (int corner = 0; corner < 5; ++corner) {
            if (OnLeft(L) && L.y != R.bottom) {
                if (OnLeft(T) && T.y >= L.y)
                    break;
                L = {static_cast<int16_t>(R.left), static_cast<int16_t>(R.bottom)};
            } else if (OnBottom(L) && L.x != R.right) {
                if (OnBottom(T) && T.x >= L.x)
                    break;
                L = {static_cast<int16_t>(R.right), static_cast<int16_t>(R.bottom)};
            } else if (OnRight(L) && L.y != R.top) {
                if (OnRight(T) && T.y <= L.y)
                    break;
                L = {static_cast<int16_t>(R.right), static_cast<int16_t>(R.top)};
            } else if (OnTop(L) && L.x != R.left && !(OnTop(T) && T.x <= L.x)) {
                L = {static_cast<int16_t>(R.left), static_cast<int16_t>(R.top)};
            } else {
                break;
            }
            poly.Add(L);
        }
        poly.Add(T);
    }
};

} // namespace

// The outline runs along the radius to the start point, then over arc and border to the end point,
// and back along the other radius.
void FillLargeSector(GeoObject* obj)
{
    if (obj == nullptr || CurrentDC == nullptr || CurrentDravel == nullptr)
        return;
    const ArcObject& arc = *AsArc(obj);
    RECT R = CurrentDravel->visibleRect;
    // One pixel wider than the view on each side, so pieces of outline that follow the border lie
    // outside the visible part.
    R.left = static_cast<int16_t>(R.left - 1);
    R.top = static_cast<int16_t>(R.top - 1);
    R.right = static_cast<int16_t>(R.right + 1);
    R.bottom = static_cast<int16_t>(R.bottom + 1);
    SectorFill f{arc, arc.position.x, arc.position.y, arc.radius, R, {}};
    if (!(f.r > 0) || !std::isfinite(f.r))
        return;

    POINT A1{}, A2{}, B1{}, B2{};
    bool sInside = false;
    // Each radius is clipped from both ends: A1 and B1 are its visible ends towards the centre, A2
    // and B2 those towards the arc. sInside tells whether the start point itself is in R.
    const bool ok1 = f.ClipSegmentEntry(arc.position, arc.startPoint, A1, nullptr);
    const bool ok2 = f.ClipSegmentEntry(arc.startPoint, arc.position, A2, &sInside);
    const bool ok3 = f.ClipSegmentEntry(arc.position, arc.endPoint, B1, nullptr);
    const bool ok4 = f.ClipSegmentEntry(arc.endPoint, arc.position, B2, nullptr);
    (void)ok2;

    RealPoint P1r, P2r;
    double angle1 = 0, angle2 = 0;
    // The second crossing is searched from the first, so it is tried just when the first lies on
    // the arc. P1 and P2 have a meaning only with arc1 and arc2.
    const bool arc1 = f.NextBorderCrossing(arc.startPoint, P1r, angle1) && f.IsAngleOnArc(angle1);
    const bool arc2 = arc1 && f.NextBorderCrossing(P1r, P2r, angle2) && f.IsAngleOnArc(angle2);
    const POINT P1 = ScreenPointOf(P1r), P2 = ScreenPointOf(P2r);

    bool onArc = false;
    if (ok1) {
        f.poly.Add(A1);
        f.poly.Add(A2);
        onArc = sInside;
    }
    // Each crossing ends one piece and begins the other kind: along the arc while it is inside R,
    // along the border while it is outside.
    for (int i = 0; i < 2; ++i) {
        if (!(i == 0 ? arc1 : arc2))
            continue;
        const POINT P = i == 0 ? P1 : P2;
        if (onArc)
            f.AddArcPoints(P);
        else
            f.AddBorderWalk(P);
        onArc = !onArc;
    }
    if (ok4) {
        if (onArc)
            f.AddArcPoints(B2);
        else
            f.AddBorderWalk(B2);
        f.poly.Add(B1);
    }

    if (ok1 && ok3) {
        // A centre inside R makes A1 and B1 the same point and needs nothing more. Otherwise a
        // corner may be missing: A1 (0, 40) on the left and B1 (30, 0) on the top need (0, 0).
        if (A1.x != B1.x && A1.y != B1.y) {
            if (f.OnLeft(A1) || f.OnRight(A1))
                f.poly.Add({A1.x, B1.y});
            else
                f.poly.Add({B1.x, A1.y});
        }
    } else if (!f.poly.Empty()) {
        // With at most one radius in view, the outline is closed along the border back to its
        // first point.
        f.AddBorderWalk(f.poly.First());
    } else {
        const double dx = R.left - f.cx, dy = R.top - f.cy;
        if (std::sqrt(dx * dx + dy * dy) < f.r) {
            CurrentDC->Rectangle({R.left, R.top, R.right, R.bottom});
            return;
        }
    }
    if (!f.poly.Empty())
        CurrentDC->Polygon(f.poly.points, f.poly.count);
}

void DrawLargeCurve(GeoObject* obj, bool isArc)
{
    if (obj == nullptr || CurrentDC == nullptr || CurrentDravel == nullptr)
        return;
    if (isArc && obj->typeId == tiSector) {
        FillLargeSector(obj);
        return;
    }
    const bool segment = isArc && obj->typeId == tiArcSegment;
    const CircleObject& circle = *AsCircle(obj);
    Curve c;
    c.cx = circle.position.x;
    c.cy = circle.position.y;
    c.r = circle.radius;
    // A segment is cut at lineClipRect; other curves are cut at the pane's client rectangle moved
    // by the corner of the visible part.
    if (segment) {
        c.R = CurrentDravel->lineClipRect;
    } else {
        const RECT client = PaneClientRect();
        const RECT& v = CurrentDravel->visibleRect;
        c.R = {static_cast<int16_t>(client.left + v.left), static_cast<int16_t>(client.top + v.top),
               static_cast<int16_t>(client.right + v.left), static_cast<int16_t>(client.bottom + v.top)};
    }
    // A radius under 1000 draws nothing here, so callers must bring larger ones. The negated test
    // stops NaN as well.
    if (!(c.r >= 1000) || !std::isfinite(c.r) || !std::isfinite(c.cx) || !std::isfinite(c.cy))
        return;

    // The two crossings with the border: top, right, then bottom and left
    // while fewer than two were found.
    Crossing found[2];
    int count = 0;
    Crossing x;
    if (HorizontalCrossing(c, c.R.top, x))
        found[count++] = x;
    if (VerticalCrossing(c, c.R.right, x))
        found[count++] = x;
    if (count < 2 && HorizontalCrossing(c, c.R.bottom, x))
        found[count++] = x;
    if (count < 2 && VerticalCrossing(c, c.R.left, x))
        found[count++] = x;
    if (count < 2)
        return;
    const Crossing A = found[0], B = found[1];

    const ArcObject* arc = isArc ? AsArc(obj) : nullptr;
    bool on = true;
    POINT S{}, E{};
    if (arc) {
        // The angle of A in eighths of a turn, lifted by whole turns to at least endAngle. It
        // decides whether the walk from A to B begins on the arc; for a circle, on stays true.
        double a = AngleOf(RealPoint{float(A.x), float(A.y)}, arc->position, 10) / (kPi / 4);
        if (a < arc->endAngle && std::isfinite(arc->endAngle))
            a += 8 * std::ceil((arc->endAngle - a) / 8);
        on = a < arc->startAngle;
        S = ScreenPointOf(arc->startPoint);
        E = ScreenPointOf(arc->endPoint);
    }

    // Steps are taken along the axis on which A and B lie farther apart, so that the samples are
    // well spread.
    const bool alongX = std::fabs(A.y - B.y) < std::fabs(A.x - B.x);
    auto W = [alongX](double px, double py) { return alongX ? px : py; };
    const double aw = W(A.x, A.y), bw = W(B.x, B.y);
    // Roughly one sample for each 100 units. A distance of 800 gives n = 11 and a step of 80.
    int n = RoundToInt16Clamped(static_cast<float>(std::fabs(bw - aw) / 100)) + 3;
    n = n < 4 ? 4 : n > kCurvePoints ? kCurvePoints : n;
    const double step = (bw - aw) / (n - 1);
    Crossing Q[kCurvePoints + 1];
    // In this numbering A is place 2 and B is place n + 1. With a step of 80 and n = 11, the
    // samples lie 80 to 720 from A, and B at 800.
    for (int k = 3; k <= n; ++k) {
        const double w = aw + (k - 2) * step;
        Q[k] = alongX ? Crossing{w, CrossAtX(c, w)} : Crossing{CrossAtY(c, w), w};
    }

    int kS = 0, kE = 0;
    bool startFirst = true;
    if (arc) {
        const double sw = W(arc->startPoint.x, arc->startPoint.y), ew = W(arc->endPoint.x, arc->endPoint.y);
        // The number of the first sample after the start point; 0 means that it is not in R. A
        // start 200 from A with step 80 gives 2 + 3 = 5, between the samples at 160 and 240.
        if (PtInRectExclusive(c.R, S))
            kS = static_cast<int>(std::trunc((sw - aw) / step)) + 3;
        if (PtInRectExclusive(c.R, E))
            kE = static_cast<int>(std::trunc((ew - aw) / step)) + 3;
        // Both ends fall between the same two samples, so their order along the walk must be
        // found; each visit flips on, and the wrong order would draw the part outside the arc.
        if (kS > 0 && kS == kE)
            startFirst = (sw - ew) * step < 0;
    }

    DeviceContext& dc = *CurrentDC;
    FixedPolygon<kSegmentPolygon> poly;
    // Handles one end of the arc. The piece up to P is drawn or skipped by the old state, and then
    // the state flips; a segment takes P as a corner in both cases.
    auto visit = [&](RealPoint P) {
        if (segment)
            poly.Add(ScreenPointOf(P));
        else if (on)
            dc.LineTo({RoundToInt16Clamped(P.x), RoundToInt16Clamped(P.y)});
        else
            dc.MoveTo({RoundToInt16Clamped(P.x), RoundToInt16Clamped(P.y)});
        on = !on;
    };
    auto visits = [&](int k) {
        if (!arc)
            return;
        if (k == kS && startFirst)
            visit(arc->startPoint);
        if (k == kE)
            visit(arc->endPoint);
        if (k == kS && !startFirst)
            visit(arc->startPoint);
    };
    auto toPoint = [](const Crossing& p) {
        return DevPoint{RoundToInt16Clamped(static_cast<float>(p.x)), RoundToInt16Clamped(static_cast<float>(p.y))};
    };

    if (!segment) {
        dc.MoveTo(toPoint(A));
        for (int k = 3; k <= n; ++k) {
            visits(k);
            if (on)
                dc.LineTo(toPoint(Q[k]));
            else
                dc.MoveTo(toPoint(Q[k]));
        }
        // An end between the last sample and B has the number n + 1, which the loop does not
        // reach.
        visits(n + 1);
        if (on)
            dc.LineTo(toPoint(B));
        else
            dc.MoveTo(toPoint(B));
        return;
    }

    auto addQ = [&](const Crossing& p) {
        const DevPoint d = toPoint(p);
        poly.Add({static_cast<int16_t>(d.x), static_cast<int16_t>(d.y)});
    };
    // The arc already covers the border at A, so the fill begins with the point on the chord side
    // and then A. If A is off the arc, the first polygon point is an end of the arc.
    if (on) {
        AddUnlessRepeated(poly, ChordPoint(*arc, c, A));
        addQ(A);
    }
    for (int k = 3; k <= n; ++k) {
        visits(k);
        if (on)
            addQ(Q[k]);
    }
    visits(n + 1);
    if (on) {
        addQ(B);
        AddUnlessRepeated(poly, ChordPoint(*arc, c, B));
    }
    // Polygon joins the last point to the first, and that closing line is the chord when both arc
    // ends are in view.
    if (!poly.Empty())
        dc.Polygon(poly.points, poly.count);
}

// Sets just these two services and leaves the others as they are.
void InstallLargeCurveDrawing()
{
    DrawServices& s = GetDrawServices();
    s.drawLargeCurve = DrawLargeCurve;
    s.fillLargeSector = FillLargeSector;
}

} // namespace vistrel
