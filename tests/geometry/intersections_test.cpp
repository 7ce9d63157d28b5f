// Where paths meet: worked and borderline cases, and agreement with the
// textbook reference on random and degenerate configurations.
#include "geometry/intersections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>

#include "geometry/screen_geometry_hooks.h"
#include "geomath_fixture.h"
#include "geomath_reference.h"

namespace vistrel {
namespace {

using reference::L;
using reference::Pt;
using testing::DrawingTest;
using testing::MakeArcObject;
using testing::MakeCircleObject;
using testing::MakePointObject;
using testing::MakeStraightObject;

// Hands the program's stored coordinates to the reference functions unchanged, so both sides of a
// comparison start from the same input.
Pt P(RealPoint p) { return {p.x, p.y}; }

TEST(IntersectLines, crossing_segments)
{
    StraightObject a = MakeStraightObject({0, 0}, {10, 10}), b = MakeStraightObject({0, 10}, {10, 0});
    RealPoint p;
    ASSERT_TRUE(IntersectLines(a, b, p));
    EXPECT_FLOAT_EQ(p.x, 5);
    EXPECT_FLOAT_EQ(p.y, 5);
}

TEST(IntersectLines, parallel_objects_do_not_meet)
{
    // The start value lies on none of the lines below, so the last check shows that the three
    // refused calls left p alone.
    RealPoint p{-1, -1};
    // The slopes 1/3 and 2/6 are the same number, so correctly rounded division gives the same
    // float for both, and a comparison of slopes sees them as equal.
    StraightObject a = MakeStraightObject({0, 0}, {3, 1}, strLine), b = MakeStraightObject({0, 5}, {6, 7}, strLine);
    EXPECT_FALSE(IntersectLines(a, b, p));
    StraightObject v1 = MakeStraightObject({2, 0}, {2, 5}, strLine), v2 = MakeStraightObject({4, 1}, {4, 9}, strLine);
    EXPECT_FALSE(IntersectLines(v1, v2, p));
    EXPECT_FALSE(IntersectLines(a, a, p));   // coincident
    EXPECT_EQ(p.x, -1);
}

TEST(IntersectLines, vertical_against_slanted)
{
    // A vertical line has no slope, so x = 3 has to come from v and y from s: 1 + 0.5 * 3 = 2.5.
    // Both argument orders are tried because either object may be the vertical one.
    StraightObject v = MakeStraightObject({3, -10}, {3, 10}, strLine), s = MakeStraightObject({0, 1}, {10, 6}, strLine);
    RealPoint p;
    ASSERT_TRUE(IntersectLines(v, s, p));
    EXPECT_FLOAT_EQ(p.x, 3);
    EXPECT_FLOAT_EQ(p.y, 2.5f);
    ASSERT_TRUE(IntersectLines(s, v, p));
    EXPECT_FLOAT_EQ(p.y, 2.5f);
}

// One position of the vertical segment, and whether the horizontal segment ending at x = 10 still
// reaches it.
struct EndCase {
    float x;
    bool meets;
};

TEST(IntersectLines, segments_meet_within_a_ten_thousandth_beyond_an_end)
{
    // The vertical segment stands just right of the horizontal one's end at x = 10.
    const EndCase cases[] = {{10.0f, true}, {10.00005f, true}, {10.00009f, true}, {10.0002f, false}, {10.5f, false}};
    StraightObject h = MakeStraightObject({0, 0}, {10, 0});
    for (const auto& c : cases) {
        StraightObject v = MakeStraightObject({c.x, -5}, {c.x, 5});
        RealPoint p;
        EXPECT_EQ(IntersectLines(h, v, p), c.meets) << c.x;
        // The same overshoot mirrored, to show that the allowance does not depend on the direction
        // of the segment. For c.x = 10.5 the upright stands at -0.5, again half a unit past the
        // end given second. The subtraction is exact in float for values this close to 10, so each
        // case keeps its distance from the end.
        StraightObject backwards = MakeStraightObject({10, 0}, {0, 0});
        StraightObject left = MakeStraightObject({-c.x + 10, -5}, {-c.x + 10, 5});
        EXPECT_EQ(IntersectLines(backwards, left, p), c.meets) << c.x;
    }
}

TEST(IntersectLines, a_ray_has_no_upper_end)
{
    // The second point only gives the direction. The crossing at x = 500 lies 500 times as far out
    // as that point and still counts, while x = -1 is behind the start and does not.
    StraightObject ray = MakeStraightObject({0, 0}, {1, 0}, strRay), v = MakeStraightObject({500, -1}, {500, 1});
    RealPoint p;
    EXPECT_TRUE(IntersectLines(ray, v, p));
    StraightObject behind = MakeStraightObject({-1, -1}, {-1, 1});
    EXPECT_FALSE(IntersectLines(ray, behind, p));
}

TEST(IntersectLines, a_point_beyond_32767_does_not_count)
{
    // The lines are y = 0.001x and y = 20 + 0.0005x, so x = 20 / 0.0005 = 40000 and y = 40. Only x
    // is out of range here, and that alone is enough to refuse the point.
    StraightObject a = MakeStraightObject({0, 0}, {1000, 1}, strLine), b = MakeStraightObject({0, 20}, {1000, 20.5f}, strLine);
    RealPoint p{-1, -1};
    EXPECT_FALSE(IntersectLines(a, b, p));   // they meet at x = 40000
    EXPECT_EQ(p.x, -1);
}

// The program intersects the lines in slope-intercept form from 32-bit
// slopes and intercepts; the tolerance is the error those two roundings can
// cause: 4 units of 2^-24 of every term, divided by the slope difference.
L LineTolerance(Pt a1, Pt a2, Pt b1, Pt b2, Pt at)
{
    const L eps = 4 * std::ldexp(L(1), -24);
    // Neither line may be vertical and the two may not be parallel, since both the slopes and the
    // slope difference are used as divisors.
    L ma = (a2.y - a1.y) / (a2.x - a1.x), mb = (b2.y - b1.y) / (b2.x - b1.x);
    L ia = a2.y - ma * a2.x, ib = b2.y - mb * b2.x;
    // The crossing is x = (ib - ia) / (ma - mb), so errors in the intercepts, and errors in the
    // slopes multiplied by x, grow as the slopes approach each other. With slopes 1 and 1.001 and
    // intercepts 100 and 99 the lines meet at x = 1000, and dx is eps * (199 + 2001) / 0.001,
    // about 0.52.
    L dx = eps * (std::fabs(ia) + std::fabs(ib) + std::fabs(at.x) * (std::fabs(ma) + std::fabs(mb))) /
           std::fabs(ma - mb);
    // An error in x reaches y multiplied by the slope, so the factor 1 + slope covers both
    // coordinates with a single number. The constant 1e-3 is the floor for well separated slopes,
    // where dx is negligible.
    return 1e-3L + dx * (1 + std::max(std::fabs(ma), std::fabs(mb))) + eps * std::fabs(at.y);
}

TEST(IntersectLines, agree_with_the_reference_on_random_objects)
{
    // Points within the tolerance of an end of a ray or segment are not judged.
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> coord(-1000, 1000);
    std::uniform_int_distribution<int> kind(0, 2);
    int met = 0, missed = 0;
    for (int i = 0; i < 20000; ++i) {
        // Braced initialisers are evaluated from left to right, which fixes the order in which the
        // coordinates are drawn.
        RealPoint a1{coord(rng), coord(rng)}, a2{coord(rng), coord(rng)}, b1{coord(rng), coord(rng)},
            b2{coord(rng), coord(rng)};
        // The draw is cast straight to the enumeration, so the test relies on the three kinds
        // having the values 0 to 2.
        auto ka = static_cast<StraightKind>(kind(rng)), kb = static_cast<StraightKind>(kind(rng));
        StraightObject a = MakeStraightObject(a1, a2, ka), b = MakeStraightObject(b1, b2, kb);
        auto ref = reference::IntersectLines(P(a1), P(a2), P(b1), P(b2));
        ASSERT_TRUE(ref.has_value());
        // Crossings beyond 32767 are refused by the program but not by the reference. Stopping at
        // 32000 keeps rounding near that limit from deciding the result.
        if (std::fabs(ref->point.x) > 32000 || std::fabs(ref->point.y) > 32000) continue;
        L tol = LineTolerance(P(a1), P(a2), P(b1), P(b2), ref->point);
        // Turns the distance tolerance into a tolerance of the position along each object, where 0
        // and 1 are its two points. With tol = 0.001 and points 500 apart, ds is 0.000004. Nearly
        // parallel pairs get a large tol and so are mostly skipped below.
        L ds = 2 * tol / reference::Distance(P(a1), P(a2)), dt = 2 * tol / reference::Distance(P(b1), P(b2));
        auto near = [](L v, L d) { return std::fabs(v) < d || std::fabs(v - 1) < d; };
        if (near(ref->s, ds) || near(ref->t, dt)) continue;
        // A line accepts every position, a ray those above 0, and the remaining kind, the segment,
        // those between 0 and 1. The exact ends do not matter because near() has already removed
        // them.
        auto within = [](StraightKind k, L u) { return k == strLine || (u > 0 && (k == strRay || u < 1)); };
        bool expected = within(ka, ref->s) && within(kb, ref->t);
        RealPoint p;
        bool got = IntersectLines(a, b, p);
        ASSERT_EQ(got, expected) << i;
        if (got) {
            EXPECT_NEAR(p.x, ref->point.x, tol) << i;
            EXPECT_NEAR(p.y, ref->point.y, tol) << i;
            ++met;
        } else {
            ++missed;
        }
    }
    // Guards against a test that passes because the skips above removed nearly everything, or
    // because only one outcome ever came up.
    EXPECT_GT(met, 1000);
    EXPECT_GT(missed, 1000);
}

TEST(IntersectLines, exactly_parallel_integer_lines_are_undefined_like_the_reference)
{
    std::mt19937 rng(8);
    std::uniform_int_distribution<int> coord(-500, 500), step(-30, 30), k(1, 6);
    for (int i = 0; i < 5000; ++i) {
        // Integers of this size are exact in float, as are their sums and products with m, so the
        // two directions stay exact multiples of each other.
        float x = coord(rng), y = coord(rng), dx = step(rng), dy = step(rng), ox = coord(rng), oy = coord(rng);
        // Two equal points give no direction, so there would be nothing to be parallel to.
        if (dx == 0 && dy == 0) continue;
        float m = k(rng);
        // Confirms with the reference that the directions are collinear before the program is
        // asked. For (7, 3) and m = 3 the slopes are 3/7 and 9/21, which round to the same float.
        // Vertical pairs, with dx = 0, are included too.
        ASSERT_EQ(reference::ExactOrientation(0, 0, dx, dy, m * dx, m * dy), 0);
        StraightObject a = MakeStraightObject({x, y}, {x + dx, y + dy}, strLine);
        StraightObject b = MakeStraightObject({ox, oy}, {ox + m * dx, oy + m * dy}, strLine);
        RealPoint p;
        EXPECT_FALSE(IntersectLines(a, b, p)) << dx << "," << dy << " x" << m;
    }
}

TEST(IntersectLineCircle, first_point_is_met_first_along_the_line)
{
    CircleObject c = MakeCircleObject({0, 0}, 10);
    StraightObject l = MakeStraightObject({-20, 0}, {20, 0}, strLine);
    RealPoint p;
    // Starts as true so that the check below proves the call clears it for an ordinary crossing.
    bool tangent = true;
    ASSERT_TRUE(IntersectLineCircle(l, c, true, p, tangent));
    EXPECT_FALSE(tangent);
    EXPECT_FLOAT_EQ(p.x, -10);
    ASSERT_TRUE(IntersectLineCircle(l, c, false, p, tangent));
    EXPECT_FLOAT_EQ(p.x, 10);
    // Only the direction changes, and with it which crossing is first: coming from x = 20 the line
    // reaches x = 10 before x = -10.
    StraightObject reversed = MakeStraightObject({20, 0}, {-20, 0}, strLine);
    ASSERT_TRUE(IntersectLineCircle(reversed, c, true, p, tangent));
    EXPECT_FLOAT_EQ(p.x, 10);
    // The same for steep and vertical lines.
    StraightObject steep = MakeStraightObject({1, -30}, {-1, 30}, strLine);
    ASSERT_TRUE(IntersectLineCircle(steep, c, true, p, tangent));
    EXPECT_LT(p.y, 0);
    StraightObject vertical = MakeStraightObject({0, 30}, {0, -30}, strLine);
    ASSERT_TRUE(IntersectLineCircle(vertical, c, true, p, tangent));
    EXPECT_FLOAT_EQ(p.y, 10);
}

TEST(IntersectLineCircle, vertical_segment_ending_on_the_circle_counts_both_ways)
{
    CircleObject c = MakeCircleObject({0, 0}, 10);
    // Pointing up from the circle: the end is the second point (t = 0, the
    // other one lies behind at t = -2); pointing down onto it: the first (t = 1).
    StraightObject up = MakeStraightObject({0, -10}, {0, -20}), down = MakeStraightObject({0, -20}, {0, -10});
    RealPoint p;
    bool tangent;
    EXPECT_FALSE(IntersectLineCircle(up, c, true, p, tangent));
    ASSERT_TRUE(IntersectLineCircle(up, c, false, p, tangent));
    EXPECT_FLOAT_EQ(p.y, -10);
    // The line runs 10 units from y = -20 to y = -10, so the crossings lie at t = 1 and, for y =
    // 10, at t = 3. Only the first is on the segment, and it counts although it is exactly at the
    // end.
    ASSERT_TRUE(IntersectLineCircle(down, c, true, p, tangent));
    EXPECT_FLOAT_EQ(p.y, -10);
    EXPECT_FALSE(IntersectLineCircle(down, c, false, p, tangent));
}

TEST(IntersectLineCircle, tangency_point_is_accepted_off_its_segment)
{
    CircleObject c = MakeCircleObject({0, 0}, 10);
    // y = 10.0001 touches within 0.0002; the segment lies far to the right.
    StraightObject s = MakeStraightObject({20, 10.0001f}, {30, 10.0001f});
    RealPoint p;
    bool tangent = false;
    // The point reported is the foot of the perpendicular from the centre, at x = 0, which is 20
    // units left of where the segment begins. No end test is applied to it.
    ASSERT_TRUE(IntersectLineCircle(s, c, true, p, tangent));
    EXPECT_TRUE(tangent);
    EXPECT_NEAR(p.x, 0, 1e-3);
    // A vertical straight object goes on to the end test even when touching.
    StraightObject v = MakeStraightObject({10.0001f, 20}, {10.0001f, 30});
    // The touching point would be (10.0001, 0), but the segment covers only y from 20 to 30. The
    // call fails and still sets tangent, so a caller cannot take tangent alone as a sign that p
    // was found.
    EXPECT_FALSE(IntersectLineCircle(v, c, true, p, tangent));
    EXPECT_TRUE(tangent);
    // The same two points as an unbounded line pass the end test, which shows that the refusal
    // above came from the ends and not from the distance to the circle.
    StraightObject vLine = MakeStraightObject({10.0001f, 20}, {10.0001f, 30}, strLine);
    ASSERT_TRUE(IntersectLineCircle(vLine, c, true, p, tangent));
    EXPECT_FLOAT_EQ(p.y, 0);
}

TEST(IntersectLineCircle, tangency_on_an_arc_skips_the_span_test)
{
    // The upper half of the circle; the line touches at the bottom.
    ArcObject upper = MakeArcObject({0, 0}, 10, 8, 12);
    StraightObject s = MakeStraightObject({-5, 10}, {5, 10}, strLine);
    RealPoint p;
    bool tangent;
    EXPECT_TRUE(IntersectLineCircle(s, upper, true, p, tangent));
    // Real crossings do go through the span test. At y = 5 they are at x = -8.66 and 8.66, both in
    // the missing half; at y = -5 the same x values lie on the arc.
    StraightObject across = MakeStraightObject({-20, 5}, {20, 5}, strLine);
    EXPECT_FALSE(IntersectLineCircle(across, upper, true, p, tangent));   // below: outside the span
    StraightObject high = MakeStraightObject({-20, -5}, {20, -5}, strLine);
    EXPECT_TRUE(IntersectLineCircle(high, upper, true, p, tangent));
}

// Below 0.0002 the inner tolerance ring is no smaller than the outer one: a
// tiny circle on the line is met as a double root, not as a touching point.
TEST(IntersectLineCircle, zero_radius_circle_on_the_line_is_met_without_tangency)
{
    CircleObject c = MakeCircleObject({5, 0}, 0);
    // At x = 5 this line is at y = 0.25, so it passes about a quarter of a unit from the centre
    // and misses. The line through the centre gives the same point whether the first or the second
    // is asked for.
    StraightObject l = MakeStraightObject({0, 0}, {10, 0.5f}, strLine);
    StraightObject through = MakeStraightObject({0, 0}, {10, 0}, strLine);
    RealPoint p, q;
    bool tangent = true;
    EXPECT_FALSE(IntersectLineCircle(l, c, true, p, tangent));
    ASSERT_TRUE(IntersectLineCircle(through, c, true, p, tangent));
    EXPECT_FALSE(tangent);
    ASSERT_TRUE(IntersectLineCircle(through, c, false, q, tangent));
    EXPECT_FLOAT_EQ(p.x, 5);
    EXPECT_FLOAT_EQ(q.x, 5);
}

TEST(IntersectLineCircle, agrees_with_the_reference_on_random_configurations)
{
    // Tolerance 2e-3 pixels; configurations within 1e-3 of tangency or of a
    // segment's end are not judged.
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> coord(-1000, 1000), radius(0, 800);
    std::uniform_int_distribution<int> kind(0, 2);
    int met = 0, missed = 0;
    for (int i = 0; i < 20000; ++i) {
        RealPoint a{coord(rng), coord(rng)}, b{coord(rng), coord(rng)}, centre{coord(rng), coord(rng)};
        float r = radius(rng);
        auto k = static_cast<StraightKind>(kind(rng));
        StraightObject s = MakeStraightObject(a, b, k);
        CircleObject c = MakeCircleObject(centre, r);
        auto ref = reference::IntersectLineCircle(P(a), P(b), P(centre), r);
        // Leaving out near tangencies means that no remaining case may report one, which is why
        // tangent is expected to be false throughout the loop.
        if (std::fabs(ref.distance - r) < 1e-3L) continue;
        // A distance of 1e-3 expressed as a position along the object: for points 500 apart it is
        // 0.000002.
        L dt = 1e-3L / reference::Distance(P(a), P(b));
        for (int which = 0; which < 2; ++which) {
            bool expected = false;
            // When the reference has no two crossings, expected stays false for both requests.
            // With two, ref.t[0] belongs to the point met first, matching the request made with
            // which == 0.
            if (ref.count == 2) {
                L t = ref.t[which];
                if (std::fabs(t) < dt || std::fabs(t - 1) < dt) continue;
                expected = k == strLine || (t > 0 && (k == strRay || t < 1));
            }
            RealPoint p;
            bool tangent = false;
            bool got = IntersectLineCircle(s, c, which == 0, p, tangent);
            ASSERT_EQ(got, expected) << i << " " << which;
            EXPECT_FALSE(tangent);
            if (got) {
                EXPECT_NEAR(p.x, ref.points[which].x, 2e-3) << i;
                EXPECT_NEAR(p.y, ref.points[which].y, 2e-3) << i;
                ++met;
            } else {
                ++missed;
            }
        }
    }
    EXPECT_GT(met, 1000);
    EXPECT_GT(missed, 1000);
}

TEST(IntersectLineCircle, integer_tangent_lines_touch_like_the_reference)
{
    // 3-4-5 triangles: the line through (r, 0) turned about the centre is
    // tangent exactly; both find one point.
    const RealPoint touch[] = {{3, 4}, {-4, 3}, {0, 5}, {5, 0}, {-3, -4}};
    for (RealPoint t : touch) {
        CircleObject c = MakeCircleObject({0, 0}, 5);
        // Steps four radii each way at right angles to the radius. For (3, 4) the ends are (-13,
        // 16) and (19, -8); their direction (32, -24) times (3, 4) is 96 - 96 = 0. All values are
        // whole numbers, so no rounding disturbs the tangency.
        StraightObject s = MakeStraightObject({t.x - 4 * t.y, t.y + 4 * t.x}, {t.x + 4 * t.y, t.y - 4 * t.x}, strLine);
        auto ref = reference::IntersectLineCircle(P(s.position), P(s.position2), {0, 0}, 5);
        EXPECT_NEAR(static_cast<double>(ref.distance), 5, 1e-9);
        RealPoint p;
        bool tangent = false;
        ASSERT_TRUE(IntersectLineCircle(s, c, true, p, tangent)) << t.x << "," << t.y;
        EXPECT_TRUE(tangent);
        EXPECT_NEAR(p.x, t.x, 1e-3);
        EXPECT_NEAR(p.y, t.y, 1e-3);
    }
}

TEST(IntersectCircles, first_point_lies_left_of_the_centre_line_on_the_screen)
{
    // The centres are 10 apart and the radii equal, so the common chord is at x = 5, with half
    // length sqrt(100 - 25) = 8.660254.
    CircleObject c1 = MakeCircleObject({0, 0}, 10), c2 = MakeCircleObject({10, 0}, 10);
    RealPoint p;
    ASSERT_TRUE(IntersectCircles(c1, c2, true, p));
    EXPECT_FLOAT_EQ(p.x, 5);
    EXPECT_NEAR(p.y, -8.660254, 1e-5);   // above: left of the rightward direction
    ASSERT_TRUE(IntersectCircles(c2, c1, true, p));
    EXPECT_NEAR(p.y, 8.660254, 1e-5);    // exchanging the circles exchanges the points
}

TEST(IntersectCircles, degenerate_configurations)
{
    RealPoint p;
    CircleObject c = MakeCircleObject({0, 0}, 10), same = MakeCircleObject({0, 0}, 10);
    EXPECT_FALSE(IntersectCircles(c, same, true, p));   // identical
    CircleObject inner = MakeCircleObject({0, 0}, 4);
    EXPECT_FALSE(IntersectCircles(c, inner, true, p));  // concentric
    CircleObject far = MakeCircleObject({30, 0}, 5);
    EXPECT_FALSE(IntersectCircles(c, far, true, p));
    // Touching circles give the same point for both.
    CircleObject a = MakeCircleObject({0, 0}, 5), b = MakeCircleObject({6, 8}, 5);
    RealPoint q;
    ASSERT_TRUE(IntersectCircles(a, b, true, p));
    ASSERT_TRUE(IntersectCircles(a, b, false, q));
    EXPECT_FLOAT_EQ(p.x, 3);
    EXPECT_FLOAT_EQ(p.y, 4);
    EXPECT_FLOAT_EQ(q.x, 3);
    // A zero radius circle on the other circle is met; off it, not.
    CircleObject dot = MakeCircleObject({10, 0}, 0), off = MakeCircleObject({11, 0}, 0);
    ASSERT_TRUE(IntersectCircles(c, dot, true, p));
    EXPECT_FLOAT_EQ(p.x, 10);
    EXPECT_FALSE(IntersectCircles(c, off, true, p));
}

TEST(IntersectCircles, arcs_crossing_outside_a_span_do_not_meet)
{
    // Two arcs of circles that cross at (5, +-8.66): upper half of the first,
    // lower half of the second.
    ArcObject upper = MakeArcObject({0, 0}, 10, 8, 12), lower = MakeArcObject({10, 0}, 10, 12, 8);
    RealPoint p;
    EXPECT_FALSE(IntersectCircles(upper, lower, true, p));
    EXPECT_FALSE(IntersectCircles(upper, lower, false, p));
    CircleObject full = MakeCircleObject({10, 0}, 10);
    EXPECT_TRUE(IntersectCircles(upper, full, true, p));    // above
    EXPECT_FALSE(IntersectCircles(upper, full, false, p));  // below
}

TEST(IntersectCircles, agree_with_the_reference_on_random_circles)
{
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> coord(-1000, 1000), radius(0, 1200);
    int met = 0, missed = 0;
    for (int i = 0; i < 20000; ++i) {
        RealPoint a{coord(rng), coord(rng)}, b{coord(rng), coord(rng)};
        float r1 = radius(rng), r2 = radius(rng);
        L d = reference::Distance(P(a), P(b));
        // Circles touch from outside when d equals the sum of the radii, and from inside when it
        // equals their difference. Close to either, rounding could decide whether they meet, so
        // both are left out.
        if (std::fabs(d - (L(r1) + r2)) < 1e-3L || std::fabs(d - std::fabs(L(r1) - r2)) < 1e-3L) continue;
        auto ref = reference::IntersectCircles(P(a), r1, P(b), r2);
        CircleObject c1 = MakeCircleObject(a, r1), c2 = MakeCircleObject(b, r2);
        RealPoint p, q;
        bool gotFirst = IntersectCircles(c1, c2, true, p);
        bool gotSecond = IntersectCircles(c1, c2, false, q);
        // Full circles have no ends that could remove a single point, so both requests must
        // succeed or fail together with the reference.
        ASSERT_EQ(gotFirst, ref.has_value()) << i;
        ASSERT_EQ(gotSecond, ref.has_value()) << i;
        if (!ref) {
            ++missed;
            continue;
        }
        // Near tangency the crossing moves fast with the input: tolerance
        // grows with the radius over the half-chord.
        L half = reference::Distance(ref->first, ref->second) / 2;
        // With radii up to 1000 and a half-chord of 10 the tolerance is 0.002 * 101 = 0.202.
        // Treating half-chords below 1 as 1 keeps it from growing without limit.
        L tol = 2e-3L * (1 + std::max<L>(r1, r2) / std::max<L>(half, 1));
        EXPECT_NEAR(p.x, ref->first.x, tol) << i;
        EXPECT_NEAR(p.y, ref->first.y, tol) << i;
        EXPECT_NEAR(q.x, ref->second.x, tol) << i;
        EXPECT_NEAR(q.y, ref->second.y, tol) << i;
        ++met;
    }
    EXPECT_GT(met, 1000);
    EXPECT_GT(missed, 1000);
}

// Whether the direction of p from the arc's centre lies within the arc,
// judged by the reference angle; nullopt within 1e-4 of either end.
std::optional<bool> ReferenceWithinSpan(const ArcObject& arc, Pt p)
{
    L a = reference::ScreenEighths(p, P(arc.position));
    L end = std::fmod(L(arc.endAngle), 8), span = L(arc.startAngle) - arc.endAngle;
    // Measures how far the direction lies past endAngle, going towards startAngle; adding 16 keeps
    // the argument of fmod positive. With endAngle 11 and startAngle 13, end is 3 and span 2:
    // direction 4 gives 17 mod 8 = 1, inside, and direction 2 gives 15 mod 8 = 7, outside.
    L rel = std::fmod(a - end + 16, 8);
    // The third comparison catches directions just short of endAngle, which wrap round to nearly 8
    // instead of nearly 0.
    if (std::fabs(rel) < 1e-4L || std::fabs(rel - span) < 1e-4L || std::fabs(rel - 8) < 1e-4L) return std::nullopt;
    return rel <= span;
}

TEST(IntersectCircles, arcs_agree_with_the_reference_spans)
{
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> coord(-300, 300), radius(50, 400), eighths(4, 12), span(0.5f, 7.5f);
    int within = 0, outside = 0;
    for (int i = 0; i < 5000; ++i) {
        float from = eighths(rng);
        // startAngle is from plus a positive span, as ReferenceWithinSpan needs. Spans of 0.5 to
        // 7.5 eighths keep clear of arcs that are almost empty or almost full.
        ArcObject arc = MakeArcObject({coord(rng), coord(rng)}, radius(rng), from + span(rng), from);
        CircleObject circle = MakeCircleObject({coord(rng), coord(rng)}, radius(rng));
        L d = reference::Distance(P(arc.position), P(circle.position));
        if (std::fabs(d - (L(arc.radius) + circle.radius)) < 1e-2L ||
            std::fabs(d - std::fabs(L(arc.radius) - circle.radius)) < 1e-2L)
            continue;
        auto ref = reference::IntersectCircles(P(arc.position), arc.radius, P(circle.position), circle.radius);
        for (int which = 0; which < 2; ++which) {
            bool expected = false;
            if (ref) {
                auto in = ReferenceWithinSpan(arc, which == 0 ? ref->first : ref->second);
                // A direction too close to an end is skipped for this crossing only; the other
                // crossing of the pair is still judged.
                if (!in) continue;
                expected = *in;
            }
            RealPoint p;
            ASSERT_EQ(IntersectCircles(arc, circle, which == 0, p), expected) << i << " " << which;
            // The conditional yields the counter itself, so exactly one of the two is incremented.
            // Circles that do not meet at all count as outside for both requests.
            ++(expected ? within : outside);
        }
    }
    EXPECT_GT(within, 500);
    EXPECT_GT(outside, 500);
}

TEST(ArcSpan, ends_are_within_by_a_millionth)
{
    ArcObject upper = MakeArcObject({0, 0}, 10, 8, 12);   // right, above, left
    EXPECT_TRUE(PointWithinArcSpan({10, 0}, upper));
    EXPECT_TRUE(PointWithinArcSpan({-10, 0}, upper));
    EXPECT_TRUE(PointWithinArcSpan({0, -10}, upper));
    EXPECT_FALSE(PointWithinArcSpan({0, 10}, upper));
    // The direction is about 0.001 radians below the right end, or 0.0013 eighths, far more than a
    // millionth.
    EXPECT_FALSE(PointWithinArcSpan({10, 0.01f}, upper));
    // Comparisons with NaN are false, so even the topmost point, accepted above, must now be
    // refused.
    upper.endAngle = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(PointWithinArcSpan({0, -10}, upper));
}

class SharedPoints : public DrawingTest {
protected:
    // Sets only the coordinates and the construction kind. Each test follows it with Link, naming
    // p before q, and that order is what first and second refer to below.
    StraightObject Join(PointObject& p, PointObject& q)
    {
        StraightObject s = MakeStraightObject(q.position, p.position);
        s.construction = ckJoin;
        return s;
    }
};

TEST_F(SharedPoints, straight_objects_through_a_common_point)
{
    PointObject a = MakePointObject(0, 0), b = MakePointObject(10, 0), c = MakePointObject(0, 10), d = MakePointObject(5, 5);
    StraightObject ab = Join(a, b), ac = Join(a, c), cb = Join(c, b), dd = Join(d, c);
    Link(ab, {&a, &b});
    Link(ac, {&a, &c});
    Link(cb, {&c, &b});
    Link(dd, {&d, &c});
    // The empty last argument is a mouse position of (0, 0). It plays no part for two straight
    // objects: ac and cb share c, ten units away, and still give 1.
    EXPECT_EQ(SharedPointKind(ab, ac, {}), 1);   // first with first
    EXPECT_EQ(SharedPointKind(ac, cb, {}), 1);   // second with first, found the other way
    EXPECT_EQ(SharedPointKind(ab, cb, {}), 1);   // second with second
    // No defining point is common, so the answer is 0, even though the line through d and c would
    // pass through b if extended. The links decide here, not the coordinates.
    EXPECT_EQ(SharedPointKind(ab, dd, {}), 0);
}

TEST_F(SharedPoints, segment_through_a_midpoint_of_another)
{
    PointObject a = MakePointObject(0, 0), b = MakePointObject(10, 0), c = MakePointObject(5, 10);
    StraightObject ab = Join(a, b);
    Link(ab, {&a, &b});
    PointObject m = MakePointObject(5, 0, ckMidpoint);
    // Linking m to ab makes the midpoint depend on that segment. The result is 2 rather than 1
    // because m defines mc but is itself constructed from ab; the order of the arguments makes no
    // difference.
    Link(m, {&ab});
    StraightObject mc = Join(m, c);
    Link(mc, {&m, &c});
    EXPECT_EQ(SharedPointKind(ab, mc, {}), 2);
    EXPECT_EQ(SharedPointKind(mc, ab, {}), 2);
}

TEST_F(SharedPoints, circle_through_a_defining_point_counts_only_near_the_mouse)
{
    PointObject centre = MakePointObject(0, 0), on = MakePointObject(10, 0), other = MakePointObject(30, 30);
    CircleObject circle = MakeCircleObject({0, 0}, 10);
    circle.construction = ckCircleByPoint;
    Link(circle, {&centre, &on});
    StraightObject s = Join(on, other);
    Link(s, {&on, &other});
    // The limit applies to each coordinate separately: the mouse is 5 away in x and 5 in y, both
    // below 6, although the straight distance is about 7.07.
    EXPECT_EQ(SharedPointKind(s, circle, POINT{15, 5}), 1);    // within 2 + 4 of (10, 0)
    EXPECT_EQ(SharedPointKind(circle, s, POINT{16, 0}), 0);    // 6 is not less than 6
    PointObject onCircle = MakePointObject(0, 10, ckPointOnCircle);
    Link(onCircle, {&circle});
    StraightObject t = Join(onCircle, other);
    Link(t, {&onCircle, &other});
    // Here the shared point is constructed on the circle instead of defining it, hence 2. The
    // mouse must still be near it: (0, 11) is one unit away, while (40, 40) is too far and gives
    // 0.
    EXPECT_EQ(SharedPointKind(t, circle, POINT{0, 11}), 2);
    EXPECT_EQ(SharedPointKind(t, circle, POINT{40, 40}), 0);
}

} // namespace
} // namespace vistrel
