#pragma once
// An independent reference for the recomputation tests: plain textbook
// formulas in long double, written without looking at how the engine does it.
// Coordinates are drawing coordinates (y grows downward); "clockwise" and
// "counter-clockwise" mean as seen on the screen.
#include <cmath>
#include <optional>
#include <utility>

namespace vistrel::reference {

using Real = long double;

struct Vec {
    Real x = 0;
    Real y = 0;
};

inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
inline Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
inline Vec operator*(Real k, Vec a) { return {k * a.x, k * a.y}; }
inline Real Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
// Positive when b lies clockwise of a on the screen (y down).
inline Real Cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }
inline Real Norm(Vec a) { return std::sqrt(Dot(a, a)); }
inline Real Dist(Vec a, Vec b) { return Norm(a - b); }

constexpr Real kPi = 3.141592653589793238462643383279502884L;

// Counter-clockwise screen angle of the direction v in (-pi, pi].
inline Real ScreenAngle(Vec v) { return std::atan2(-v.y, v.x); }

// Point rotated counter-clockwise on the screen by theta about c.
inline Vec Rotate(Vec p, Vec c, Real theta)
{
    // Flip to y-up, rotate with the usual matrix, flip back.
    Real x = p.x - c.x;
    Real y = -(p.y - c.y);
    Real rx = x * std::cos(theta) - y * std::sin(theta);
    Real ry = x * std::sin(theta) + y * std::cos(theta);
    return {c.x + rx, c.y - ry};
}

inline Vec Dilate(Vec p, Vec c, Real k) { return c + k * (p - c); }

inline Vec Reflect(Vec p, Vec a, Vec b)
{
    Vec d = b - a;
    Real t = Dot(p - a, d) / Dot(d, d);
    Vec foot = a + t * d;
    return 2 * foot - p;
}

// Where the lines a1a2 and b1b2 cross, with the line parameters (0 at the
// first point, 1 at the second); nullopt when parallel.
struct LineCrossing {
    Vec p;
    Real ta = 0;
    Real tb = 0;
};
inline std::optional<LineCrossing> CrossLines(Vec a1, Vec a2, Vec b1, Vec b2)
{
    Vec da = a2 - a1;
    Vec db = b2 - b1;
    Real den = Cross(da, db);
    if (den == 0)
        return std::nullopt;
    Real ta = Cross(b1 - a1, db) / den;
    Real tb = Cross(b1 - a1, da) / den;
    return LineCrossing{a1 + ta * da, ta, tb};
}

// The points of the line a + t(b - a) on the circle (c, r), ordered by t.
struct LineCircleCrossing {
    int count = 0;   // 0, 1 (touching) or 2
    Vec p[2];
    Real t[2] = {0, 0};
};
inline LineCircleCrossing CrossLineCircle(Vec a, Vec b, Vec c, Real r)
{
    Vec d = b - a;
    Vec f = a - c;
    Real qa = Dot(d, d);
    Real qb = 2 * Dot(d, f);
    Real qc = Dot(f, f) - r * r;
    Real disc = qb * qb - 4 * qa * qc;
    LineCircleCrossing out;
    if (disc < 0)
        return out;
    Real s = std::sqrt(disc);
    out.t[0] = (-qb - s) / (2 * qa);
    out.t[1] = (-qb + s) / (2 * qa);
    out.p[0] = a + out.t[0] * d;
    out.p[1] = a + out.t[1] * d;
    out.count = disc == 0 ? 1 : 2;
    return out;
}

// The two points common to two circles. left is the one on the left of the
// directed line from c1 to c2 as seen on the screen.
struct CircleCrossing {
    bool exists = false;
    Vec left;
    Vec right;
};
inline CircleCrossing CrossCircles(Vec c1, Real r1, Vec c2, Real r2)
{
    CircleCrossing out;
    Real d = Dist(c1, c2);
    if (d == 0 || d > r1 + r2 || d < std::fabs(r1 - r2))
        return out;
    Real a = (d * d + r1 * r1 - r2 * r2) / (2 * d);
    Real h2 = r1 * r1 - a * a;
    Real h = h2 > 0 ? std::sqrt(h2) : 0;
    Vec u = (1 / d) * (c2 - c1);
    Vec base = c1 + a * u;
    // (u.y, -u.x) turns u a quarter counter-clockwise on the screen: its left.
    Vec n{u.y, -u.x};
    out.exists = true;
    out.left = base + h * n;
    out.right = base - h * n;
    return out;
}

// Circumcircle of three points; nullopt when they are collinear.
struct Circle {
    Vec c;
    Real r = 0;
};
inline std::optional<Circle> Circumcircle(Vec a, Vec b, Vec c)
{
    Real d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    if (d == 0)
        return std::nullopt;
    Real a2 = Dot(a, a), b2 = Dot(b, b), c2 = Dot(c, c);
    Vec o{(a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d,
          (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d};
    return Circle{o, Dist(o, a)};
}

// Counter-clockwise sweep on the screen from direction a to direction b, in [0, 2 pi).
inline Real SweepCcw(Vec centre, Vec from, Vec to)
{
    Real s = ScreenAngle(to - centre) - ScreenAngle(from - centre);
    while (s < 0)
        s += 2 * kPi;
    while (s >= 2 * kPi)
        s -= 2 * kPi;
    return s;
}

// True when the direction of p from the centre lies on the arc that runs
// counter-clockwise on the screen from start to end (within eps radians).
inline bool OnArcCcw(Vec centre, Vec start, Vec end, Vec p, Real eps = 1e-6L)
{
    Real span = SweepCcw(centre, start, end);
    Real at = SweepCcw(centre, start, p);
    return at <= span + eps || at >= 2 * kPi - eps;
}

// Point on the bisector of angle AVC at distance dist from V; nullopt for a
// straight angle.
inline std::optional<Vec> Bisector(Vec a, Vec v, Vec c)
{
    Vec u = (1 / Dist(a, v)) * (a - v);
    Vec w = (1 / Dist(c, v)) * (c - v);
    Vec m = 0.5L * (u + w);
    if (Norm(m) < 1e-12L)
        return std::nullopt;
    return v + (1 / Norm(m)) * m;
}

// Signed angle at the vertex from ray va to ray vc, counter-clockwise on the
// screen positive, in (-pi, pi].
inline Real DirectedAngle(Vec a, Vec v, Vec c)
{
    Real s = ScreenAngle(c - v) - ScreenAngle(a - v);
    while (s <= -kPi)
        s += 2 * kPi;
    while (s > kPi)
        s -= 2 * kPi;
    return s;
}

} // namespace vistrel::reference
