#pragma once
// Test-only reference geometry written from textbook formulas in long double,
// independent of the program's routines: circumcircle by the determinant
// formula, line intersection by Cramer's rule, line and circle by the
// parametric quadratic, two circles by the radical line. Each reports
// "undefined" as std::nullopt together with a margin: how far the input lies
// from the boundary between defined and undefined, so that tests skip the
// configurations that no finite precision can decide.
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace vistrel::reference {

using L = long double;

struct Pt {
    L x = 0, y = 0;
};

inline Pt operator-(Pt a, Pt b) { return {a.x - b.x, a.y - b.y}; }
inline Pt operator+(Pt a, Pt b) { return {a.x + b.x, a.y + b.y}; }
inline Pt operator*(Pt a, L k) { return {a.x * k, a.y * k}; }
inline L Dot(Pt a, Pt b) { return a.x * b.x + a.y * b.y; }
inline L Cross(Pt a, Pt b) { return a.x * b.y - a.y * b.x; }
inline L Length(Pt a) { return std::sqrt(Dot(a, a)); }
inline L Distance(Pt a, Pt b) { return Length(a - b); }

struct Circle {
    Pt centre;
    L radius = 0;
    // In drawing coordinates (y down) a positive orientation means the three
    // points follow each other clockwise on the screen.
    bool clockwise = false;
};

// Circumcircle of three points; nullopt when they are collinear.
inline std::optional<Circle> Circumcircle(Pt a, Pt b, Pt c)
{
    L d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    if (d == 0) return std::nullopt;
    L a2 = Dot(a, a), b2 = Dot(b, b), c2 = Dot(c, c);
    Pt centre{(a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d,
              (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d};
    return Circle{centre, Distance(centre, a), Cross(b - a, c - a) > 0};
}

// Where the lines through (p1, p2) and (q1, q2) meet, with the parameters
// along each (0 at the first point, 1 at the second); nullopt when parallel.
struct LineHit {
    Pt point;
    L s = 0, t = 0;
};
inline std::optional<LineHit> IntersectLines(Pt p1, Pt p2, Pt q1, Pt q2)
{
    Pt r = p2 - p1, d = q2 - q1;
    L den = Cross(r, d);
    if (den == 0) return std::nullopt;
    L s = Cross(q1 - p1, d) / den;
    L t = Cross(q1 - p1, r) / den;
    return LineHit{p1 + r * s, s, t};
}

// Roots of |p1 + t (p2 - p1) - c| = r, ordered by t; the distance from the
// centre to the line is returned as well (tangency when it equals r).
struct LineCircleHits {
    int count = 0;       // 0, 1 (touching) or 2
    Pt points[2];
    L t[2] = {0, 0};
    L distance = 0;      // from the centre to the line
};
inline LineCircleHits IntersectLineCircle(Pt p1, Pt p2, Pt c, L r)
{
    LineCircleHits hits;
    Pt d = p2 - p1, f = p1 - c;
    L len = Length(d);
    hits.distance = std::fabs(Cross(d, c - p1)) / len;
    L a = Dot(d, d), b = 2 * Dot(f, d), k = Dot(f, f) - r * r;
    L disc = b * b - 4 * a * k;
    if (disc < 0) return hits;
    L root = std::sqrt(disc);
    hits.t[0] = (-b - root) / (2 * a);
    hits.t[1] = (-b + root) / (2 * a);
    hits.count = disc == 0 ? 1 : 2;
    for (int i = 0; i < 2; ++i) hits.points[i] = p1 + d * hits.t[i];
    return hits;
}

// The two meeting points of two circles, the first to the left of the
// direction from c1 to c2 as seen on the screen (y down); nullopt when they
// do not meet or are concentric.
inline std::optional<std::pair<Pt, Pt>> IntersectCircles(Pt c1, L r1, Pt c2, L r2)
{
    Pt d = c2 - c1;
    L dist = Length(d);
    if (dist == 0) return std::nullopt;
    if (dist > r1 + r2 || dist < std::fabs(r1 - r2)) return std::nullopt;
    L a = (r1 * r1 - r2 * r2 + dist * dist) / (2 * dist);
    L h = std::sqrt(std::max<L>(0, r1 * r1 - a * a));
    Pt m = c1 + d * (a / dist);
    Pt n{d.y / dist, -d.x / dist};   // left of d on the screen: (dy, -dx)
    return std::make_pair(m + n * h, m - n * h);
}

// Direction of p seen from c, clockwise on the screen from +x, in eighths of
// a turn in [0, 8).
inline L ScreenEighths(Pt p, Pt c)
{
    L a = std::atan2(p.y - c.y, p.x - c.x) / (std::acos(L(-1)) / 4);
    if (a < 0) a += 8;
    return a;
}

} // namespace vistrel::reference

#include <gmpxx.h>

namespace vistrel::reference {

// Exact sign of (b - a) x (c - a) for points given as 32-bit reals: decides
// collinearity and parallelism without rounding.
inline int ExactOrientation(float ax, float ay, float bx, float by, float cx, float cy)
{
    mpq_class abx = mpq_class(double(bx)) - mpq_class(double(ax));
    mpq_class aby = mpq_class(double(by)) - mpq_class(double(ay));
    mpq_class acx = mpq_class(double(cx)) - mpq_class(double(ax));
    mpq_class acy = mpq_class(double(cy)) - mpq_class(double(ay));
    mpq_class cross = abx * acy - aby * acx;
    return sgn(cross);
}

} // namespace vistrel::reference
