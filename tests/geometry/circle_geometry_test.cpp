// Circles and arcs from their defining points, against the worked cases and
// against the textbook circumcircle on random and degenerate configurations.
#include "geometry/circle_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "geomath_fixture.h"
#include "geomath_reference.h"

namespace vistrel {
namespace {

using testing::DrawingTest;
using testing::MakeArcObject;
using testing::MakePointObject;

// Holds the out-parameters of one call so that a test can name what it checks. The order flag
// starts at 9, which is neither of the two values the tests expect (0 and 1), so a flag that was
// never written shows up as a mismatch.
struct ThreePointArc {
    RealPoint centre, startPoint, endPoint;
    float radius = 0, startAngle = 0, endAngle = 0;
    RECT bounds, circleRect;
    uint8_t pointsInOrder = 9;
    bool ok = false;
};

// Returns the whole set even when the construction fails. Callers must look at ok before they read
// the geometry, because the rectangles are given no initial value here.
ThreePointArc ArcThrough(RealPoint p1, RealPoint p2, RealPoint p3)
{
    ThreePointArc a;
    a.ok = MakeCircleThroughThreePoints(p1, p2, p3, a.centre, a.radius, a.startPoint, a.endPoint, a.startAngle,
                                        a.endAngle, a.bounds, a.circleRect, a.pointsInOrder);
    return a;
}

TEST(CircleThroughThreePoints, lower_half_arc_runs_counter_clockwise)
{
    // The y axis points down the screen, so (10, 10) lies below the chord. Going left, below,
    // right is counter-clockwise as seen, which the flag reports as 0.
    ThreePointArc a = ArcThrough({0, 0}, {10, 10}, {20, 0});
    ASSERT_TRUE(a.ok);
    EXPECT_FLOAT_EQ(a.centre.x, 10);
    EXPECT_FLOAT_EQ(a.centre.y, 0);
    EXPECT_FLOAT_EQ(a.radius, 10);
    EXPECT_EQ(a.pointsInOrder, 0);
    EXPECT_FLOAT_EQ(a.startPoint.x, 0);
    EXPECT_FLOAT_EQ(a.endPoint.x, 20);
    // Right and bottom lie one past the circle: centre (10, 0) and radius 10 reach x = 20 and y =
    // 10, stored as 21 and 11.
    EXPECT_EQ(a.circleRect, (RECT{0, -10, 21, 11}));
    // The arc is the lower half: its box takes the bottom of the circle's square.
    EXPECT_EQ(a.bounds.bottom, a.circleRect.bottom);
    EXPECT_EQ(a.bounds.top, 0);
    // Angles are in eighths of a turn and fall along a counter-clockwise arc, so the start is not
    // below the end. The next check keeps the sweep under one full turn, which is 8.
    EXPECT_GE(a.startAngle, a.endAngle);
    EXPECT_LT(a.startAngle, a.endAngle + 8);
}

TEST(CircleThroughThreePoints, clockwise_points_store_the_same_arc)
{
    // The same three points in the opposite order. An arc is stored counter-clockwise in either
    // case, so start and end are exchanged and the flag becomes 1 to remember how the points were
    // given.
    ThreePointArc a = ArcThrough({20, 0}, {10, 10}, {0, 0});
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.pointsInOrder, 1);
    EXPECT_FLOAT_EQ(a.startPoint.x, 0);   // the third point
    EXPECT_FLOAT_EQ(a.endPoint.x, 20);
    ThreePointArc b = ArcThrough({0, 0}, {10, 10}, {20, 0});
    EXPECT_EQ(a.bounds, b.bounds);
    // Angles that differ by a whole turn mean the same direction, so the two are compared modulo
    // 8.
    EXPECT_FLOAT_EQ(std::fmod(a.startAngle, 8), std::fmod(b.startAngle, 8));
}

TEST(CircleThroughThreePoints, collinear_points_fail)
{
    // Collinear points give two parallel bisectors, recognised by equal slopes. In the slanted
    // case P1P2 gives -1/2 and P2P3 gives -2/4, both -0.5. In the vertical case the slopes differ
    // in sign of zero, and 0 and -0 compare equal.
    EXPECT_FALSE(ArcThrough({0, 5}, {3, 5}, {10, 5}).ok);    // both slopes 32767
    EXPECT_FALSE(ArcThrough({0, 0}, {1, 2}, {3, 6}).ok);     // equal slanted slopes
    EXPECT_FALSE(ArcThrough({4, 0}, {4, 3}, {4, -7}).ok);    // vertical: slopes 0 and -0
}

TEST(CircleThroughThreePoints, horizontal_chord_uses_slope_32767_in_place_of_a_vertical_bisector)
{
    // P1P2 horizontal: the exact centre is (5, 5). The finite slope moves it
    // by about the other slope over 32767, which stored drawings carry.
    ThreePointArc a = ArcThrough({0, 0}, {10, 0}, {0, 10});
    ASSERT_TRUE(a.ok);
    EXPECT_NEAR(a.centre.x, 5, 1e-3);
    EXPECT_NEAR(a.centre.y, 5, 1e-3);
    // Slope of the bisector of P2P3: -(-10)/10 = 1, through the midpoint (5, 5). The other
    // bisector has slope 32767 through (5, 0).
    long double k2 = -(0.0L - 10) / (10.0L - 0);
    // Where the two bisectors meet: (163835 - 5 + 5) / 32766 = 5.00015. The exact circumcentre
    // would give 5, so this check pins the small shift that the 1e-3 tolerance above lets through.
    long double cx = (32767.0L * 5 - k2 * 5 - 0 + 5) / (32767.0L - k2);
    EXPECT_FLOAT_EQ(a.centre.x, static_cast<float>(cx));
}

TEST(CircleThroughThreePoints, box_beyond_32700_fails)
{
    // Centre (32690, 0) and radius 10 put the circle's edge at 32700, and the extra one on the
    // right side carries it over the limit. In the next case the right side is 32681.
    EXPECT_FALSE(ArcThrough({32700, 0}, {32690, 10}, {32680, 0}).ok);   // right side 32701
    EXPECT_TRUE(ArcThrough({32660, 0}, {32670, 10}, {32680, 0}).ok);
}

TEST(CircleThroughThreePoints, agrees_with_the_circumcircle_on_random_triangles)
{
    // Tolerance: the centre within 2e-4 of the radius plus 1e-3 pixels; the
    // order flag exactly. Near-collinear triangles, where the circle leaves
    // the coordinate range, are judged only on defined / undefined.
    std::mt19937 rng(1234);
    // The fixed seed makes each run use the same triangles, so an index printed by a failure can
    // be found again.
    std::uniform_real_distribution<float> coord(-1000, 1000);
    int compared = 0;
    for (int i = 0; i < 20000; ++i) {
        RealPoint p[3] = {{coord(rng), coord(rng)}, {coord(rng), coord(rng)}, {coord(rng), coord(rng)}};
        auto ref = reference::Circumcircle({p[0].x, p[0].y}, {p[1].x, p[1].y}, {p[2].x, p[2].y});
        ThreePointArc a = ArcThrough(p[0], p[1], p[2]);
        ASSERT_TRUE(ref.has_value());
        // The farthest coordinate the circle's box can reach, with 1 added for the right and
        // bottom sides. It is compared with the 32700 limit, leaving a band of 100 on either side
        // where rounding could tip the result.
        reference::L reach = std::max(std::fabs(ref->centre.x), std::fabs(ref->centre.y)) + ref->radius + 1;
        if (reach > 32800) {
            EXPECT_FALSE(a.ok) << i;
            continue;
        }
        if (reach > 32600) continue;   // too near the range limit to decide
        ASSERT_TRUE(a.ok) << i;
        // The error grows with the radius, since flat triangles have bisectors that are almost
        // parallel. For a radius of 1000 the tolerance is 0.2 + 0.001 = 0.201 pixels.
        reference::L tol = 2e-4L * ref->radius + 1e-3L;
        EXPECT_NEAR(a.centre.x, ref->centre.x, tol) << i;
        EXPECT_NEAR(a.centre.y, ref->centre.y, tol) << i;
        EXPECT_NEAR(a.radius, ref->radius, tol) << i;
        EXPECT_EQ(a.pointsInOrder, ref->clockwise ? 1 : 0) << i;
        EXPECT_GE(a.startAngle, a.endAngle);
        // The small allowance covers float rounding when the sweep comes close to a full turn.
        EXPECT_LT(a.startAngle, a.endAngle + 8 + 1e-4f);
        ++compared;
    }
    // Guards against a run that passes because nearly all triangles were skipped: more than half
    // of the 20000 must have been compared in full.
    EXPECT_GT(compared, 10000);
}

TEST(CircleThroughThreePoints, exactly_collinear_points_are_undefined_like_the_reference)
{
    std::mt19937 rng(99);
    // Whole numbers keep the configuration exact. No coordinate exceeds 500 + 5 * 20 = 600 in
    // size, which a float holds without rounding, so the points are truly collinear.
    std::uniform_int_distribution<int> coord(-500, 500), step(-20, 20), k(-5, 5);
    for (int i = 0; i < 5000; ++i) {
        float x = coord(rng), y = coord(rng), dx = step(rng), dy = step(rng);
        if (dx == 0 && dy == 0) continue;
        int a = k(rng), b = k(rng);
        // P1, P2 and P3 sit at multiples 0, a and b of the step. Zero or equal multiples would
        // make two points coincide, which is a different degenerate case from three distinct
        // points on a line.
        if (a == 0 || b == 0 || a == b) continue;
        RealPoint p1{x, y}, p2{x + a * dx, y + a * dy}, p3{x + b * dx, y + b * dy};
        // Confirms with the reference that the inputs are collinear before the code under test is
        // judged on them.
        ASSERT_EQ(reference::ExactOrientation(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y), 0);
        EXPECT_FALSE(ArcThrough(p1, p2, p3).ok) << x << "," << y << " " << dx << "," << dy;
    }
}

TEST(CircleFromCentrePoint, radius_and_box)
{
    float r = 0;
    RECT box;
    // The offset (3, 4) gives radius 5. The box runs from 95 to 105 and from 45 to 55, with one
    // added on the right and bottom.
    ASSERT_TRUE(MakeCircleFromCentrePoint({100, 50}, {103, 54}, r, box));
    EXPECT_FLOAT_EQ(r, 5);
    EXPECT_EQ(box, (RECT{95, 45, 106, 56}));
}

TEST(CircleFromCentrePoint, a_side_beyond_32700_fails)
{
    float r = 0;
    RECT box;
    // The right side would be 32690 + 20 + 1 = 32711. The radius is within range, so it is kept
    // while the call still reports failure.
    EXPECT_FALSE(MakeCircleFromCentrePoint({32690, 0}, {32710, 0}, r, box));
    EXPECT_FLOAT_EQ(r, 20);   // the radius itself passed
    EXPECT_EQ(box.right, 0);  // the failing side became 0
    // Here the radius itself is out of range and becomes 0, unlike the case above where a side of
    // the box was at fault.
    EXPECT_FALSE(MakeCircleFromCentrePoint({0, 0}, {40000, 0}, r, box));
    EXPECT_FLOAT_EQ(r, 0);
}

TEST(CircleFromCentrePoint, zero_radius_is_a_valid_box)
{
    float r = 1;
    RECT box;
    // Both points coincide. The result counts as success, and the extra one on the right and
    // bottom leaves a box of one pixel instead of an empty one.
    EXPECT_TRUE(MakeCircleFromCentrePoint({7, 7}, {7, 7}, r, box));
    EXPECT_FLOAT_EQ(r, 0);
    EXPECT_EQ(box, (RECT{7, 7, 8, 8}));
}

TEST(CircleBounds, rounds_each_side)
{
    RECT r;
    // The sides are rounded separately: 7.9 to 8, -6.1 to -6, 12.9 to 13 and -1.1 to -1. The one
    // is added to right and bottom after rounding, giving 14 and 0.
    CircleBoundsRect({10.4f, -3.6f}, 2.5f, r);
    EXPECT_EQ(r, (RECT{8, -6, 14, 0}));
}

// The end angle starts at -1, a value outside the range the arc tests expect, so a failing call
// can be shown to have left it alone.
struct OnCircleArc {
    float radius = 0, startAngle = 0, endAngle = -1;
    RealPoint startPoint, endPoint;
    RECT bounds{}, circleRect{};
    bool ok = false;
};

// Parameters are the centre, the start point, which sets the radius, and the end point, which sets
// a direction.
OnCircleArc ArcOnCircle(RealPoint c, RealPoint s, RealPoint e)
{
    OnCircleArc a;
    a.ok = MakeArcOnCircle(c, s, e, a.radius, a.startPoint, a.endPoint, a.startAngle, a.endAngle, a.bounds,
                           a.circleRect);
    return a;
}

TEST(ArcOnCircle, quarter_from_right_to_top)
{
    // The start point is 10 from the centre and fixes the radius. The end point is 30 away, so
    // only its direction, straight up, can matter.
    OnCircleArc a = ArcOnCircle({0, 0}, {10, 0}, {0, -30});
    ASSERT_TRUE(a.ok);
    EXPECT_FLOAT_EQ(a.radius, 10);
    EXPECT_FLOAT_EQ(a.endPoint.x, 0);
    EXPECT_FLOAT_EQ(a.endPoint.y, -10);   // carried onto the circle
    // On this scale 8 is right and 6 is above. Two eighths are a quarter turn, counter-clockwise
    // on the screen.
    EXPECT_FLOAT_EQ(a.startAngle, 8);
    EXPECT_FLOAT_EQ(a.endAngle, 6);
    EXPECT_EQ(a.circleRect, (RECT{-10, -10, 11, 11}));
    // From the screen points (10, 0) and (0, -10), and the right side of the
    // square where the arc passes straight right of the centre.
    EXPECT_EQ(a.bounds, (RECT{0, -10, 11, 0}));
}

TEST(ArcOnCircle, end_point_is_carried_onto_the_circle_along_its_ray)
{
    // The ends lie far outside the circle and inside it, in several quadrants. (3000, 4000) has
    // length 5000 and must land on (6, 8); the pair in the millions checks that large squares do
    // not spoil the scaling.
    for (RealPoint e : {RealPoint{3000, 4000}, RealPoint{-3e6f, 4e6f}, RealPoint{-4, -3}, RealPoint{4, -3}}) {
        OnCircleArc a = ArcOnCircle({0, 0}, {0, 10}, e);
        ASSERT_TRUE(a.ok);
        long double len = std::hypot(static_cast<long double>(e.x), static_cast<long double>(e.y));
        EXPECT_NEAR(a.endPoint.x, 10 * e.x / len, 1e-5);
        EXPECT_NEAR(a.endPoint.y, 10 * e.y / len, 1e-5);
    }
}

TEST(ArcOnCircle, both_points_on_one_ray_fail)
{
    // Seen from (5, 5), both points lie at 45 degrees below the right. Start and end would be the
    // same point of the circle, so no arc is defined.
    OnCircleArc a = ArcOnCircle({5, 5}, {15, 15}, {25, 25});
    EXPECT_FALSE(a.ok);
    EXPECT_FLOAT_EQ(a.endAngle, -1);   // not written
}

TEST(ArcBounds, sector_includes_the_centre_arc_segment_does_not)
{
    // The upper arc from 45 degrees above right to 45 degrees above left.
    ArcObject arc = MakeArcObject({0, 0}, 10, 7, 5, tiArcSegment);
    RECT segment, sector;
    float start = arc.startAngle;
    GetArcBoundsRect(false, start, arc.endAngle, arc.startPoint, arc.endPoint, arc.circleRect, segment);
    // The start angle is passed by reference and may be raised by the call, so it is set again
    // before the second use.
    start = arc.startAngle;
    GetArcBoundsRect(true, start, arc.endAngle, arc.startPoint, arc.endPoint, arc.circleRect, sector);
    // The top comes from the circle's square because the arc passes angle 6. The other sides come
    // from the end points, without the extra one. The sector also takes in the centre, which
    // lowers the bottom from -7 to 0.
    EXPECT_EQ(segment, (RECT{-7, -10, 7, -7}));
    EXPECT_EQ(sector, (RECT{-7, -10, 7, 0}));
}

TEST(ArcBounds, start_is_raised_above_the_end)
{
    ArcObject arc = MakeArcObject({0, 0}, 10, 8, 10);
    // A start of 8 lies below the end of 10, so one turn is added. The arc then runs from 16 down
    // to 10, six eighths of a turn.
    float start = 8;
    RECT bounds;
    GetArcBoundsRect(false, start, 10, arc.startPoint, arc.endPoint, arc.circleRect, bounds);
    EXPECT_FLOAT_EQ(start, 16);
    // Three quarters from below, through left and above, to the right.
    EXPECT_EQ(bounds, (RECT{-10, -10, 11, 10}));
}

TEST(ArcBounds, hostile_angles_end_without_hanging)
{
    ArcObject arc = MakeArcObject({0, 0}, 10, 8, 10);
    RECT bounds;
    // Adding or taking 8 changes nothing at these sizes: neighbouring floats near 3e9 are 256
    // apart. A loop that moves by turns until a comparison holds would never finish, and
    // comparisons with NaN are false.
    for (float end : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 1e30f,
                      -1e30f, 3e9f}) {
        float start = 8;
        GetArcBoundsRect(true, start, end, arc.startPoint, arc.endPoint, arc.circleRect, bounds);
        // The same test with the huge value on the start side.
        start = 1e30f;
        GetArcBoundsRect(true, start, 0, arc.startPoint, arc.endPoint, arc.circleRect, bounds);
    }
    // No box is compared, since none is meaningful for such angles. Returning from each call is
    // the result.
    SUCCEED();
}

TEST(ArcAngles, recomputed_from_the_end_points)
{
    // The angles given here are overwritten; the end points assigned next are what counts.
    ArcObject arc = MakeArcObject({0, 0}, 10, 8, 12);
    arc.startPoint = {10, 0};
    arc.endPoint = {-10, 0};
    ComputeArcAngles(arc);
    // Right is 8 and left is 12, so the start is raised by a turn to 16 to stay above the end. In
    // the second pair 10 is already above 6 and no turn is added.
    EXPECT_FLOAT_EQ(arc.startAngle, 16);
    EXPECT_NEAR(arc.endAngle, 12, 1e-6);
    arc.startPoint = {0, 10};   // below
    arc.endPoint = {0, -10};    // above
    ComputeArcAngles(arc);
    EXPECT_NEAR(arc.startAngle, 10, 1e-6);
    EXPECT_NEAR(arc.endAngle, 6, 1e-6);
}

TEST(ArcAngles, agree_with_the_screen_direction_on_random_points)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-500, 500);
    for (int i = 0; i < 5000; ++i) {
        RealPoint c{coord(rng), coord(rng)}, p{coord(rng), coord(rng)};
        // Within a pixel of the centre a tiny rounding error turns the direction a lot, so such
        // points are not judged.
        if (std::hypot(p.x - c.x, p.y - c.y) < 1) continue;
        float a = ArcAngleOfPoint(p, c, 10);
        reference::L ref = reference::ScreenEighths({p.x, p.y}, {c.x, c.y});
        // A single angle lies within half a turn of 8, the direction to the right: from 4 to 12,
        // with both ends meaning left.
        EXPECT_GE(a, 4 - 1e-5f);
        EXPECT_LE(a, 12 + 1e-5f);
        // Folds a difference of one turn back to zero. For a = 12 and ref = -4 the difference is
        // 8, and (8 + 4) mod 8 - 4 = 0.
        reference::L diff = std::fmod(std::fabs(a - 8 - ref) + 4, 8.0L) - 4;   // modulo a turn
        EXPECT_NEAR(static_cast<double>(diff), 0, 1e-4) << i;
    }
}

class ArcParameters : public DrawingTest {};

TEST_F(ArcParameters, middle_point_of_an_upper_arc)
{
    PointObject p1 = MakePointObject(10, 0), p2 = MakePointObject(0, -10), p3 = MakePointObject(-10, 0);
    ThreePointArc made = ArcThrough(p1.position, p2.position, p3.position);
    ASSERT_TRUE(made.ok);
    ASSERT_EQ(made.pointsInOrder, 0);
    // The two angles of 8 are placeholders, replaced below by those of the constructed arc.
    ArcObject arc = MakeArcObject(made.centre, made.radius, 8, 8);
    arc.construction = ckArcThroughPoints;
    arc.startAngle = made.startAngle;
    arc.endAngle = made.endAngle;
    Link(arc, {&p1, &p2, &p3});
    ComputeArcParameter(arc);
    // The parameter says how far along the arc P2 lies, as a fraction of the sweep. Straight up is
    // half-way between right and left.
    EXPECT_NEAR(arc.param1.real, 0.5f, 1e-5);
}

// The lower half has its end angle raised to 16: one added turn would leave
// the middle point outside the arc's range (-1.5).
TEST_F(ArcParameters, middle_point_of_a_lower_arc_is_raised_by_whole_turns)
{
    PointObject p1 = MakePointObject(0, 0), p2 = MakePointObject(10, 10), p3 = MakePointObject(20, 0);
    ThreePointArc made = ArcThrough(p1.position, p2.position, p3.position);
    ArcObject arc = MakeArcObject(made.centre, made.radius, 8, 8);
    arc.construction = ckArcThroughPoints;
    arc.startAngle = made.startAngle;
    arc.endAngle = made.endAngle;
    Link(arc, {&p1, &p2, &p3});
    ComputeArcParameter(arc);
    // Counter-clockwise points: P2 straight below sits half-way, not reversed.
    EXPECT_NEAR(arc.param1.real, 0.5f, 1e-5);

    PointObject q1 = MakePointObject(20, 0), q3 = MakePointObject(0, 0);
    ArcObject reversed = arc;
    // The copied arc still refers to the first arc's parent cells. Clearing the handle makes Link
    // start a separate chain for the new order.
    reversed.parentChain = 0;
    Link(reversed, {&q1, &p2, &q3});
    ComputeArcParameter(reversed);
    // The arc is the same, so the size of the parameter is unchanged. The minus sign records that
    // the points run clockwise.
    EXPECT_NEAR(reversed.param1.real, -0.5f, 1e-5);
}

TEST_F(ArcParameters, pseudo_angles_against_linear_end_angles_are_kept_as_they_are)
{
    // P2 at 30 degrees below the right: its pseudo-angle is tan(30) = 0.577,
    // not the linear 0.667 a true angle gives.
    RealPoint c{0, 0};
    PointObject p1 = MakePointObject(10, 0);
    PointObject p2 = MakePointObject(static_cast<float>(10 * std::cos(M_PI / 6)), static_cast<float>(10 * std::sin(M_PI / 6)));
    PointObject p3 = MakePointObject(0, 10);
    ArcObject arc = MakeArcObject(c, 10, 8, 8);
    arc.construction = ckArcThroughPoints;
    // Set by hand so that the sweep is exactly 2 and the parameter depends on P2's angle alone.
    arc.startAngle = 10;   // end and start of the arc from right (8) to below (10)
    arc.endAngle = 8;
    Link(arc, {&p3, &p2, &p1});
    ComputeArcParameter(arc);
    // The expected size is 0.577 / 2 = 0.289; a linear angle would give 0.333. The absolute value
    // leaves the sign, which depends on the order of the parents, out of this check.
    EXPECT_NEAR(std::fabs(arc.param1.real), (8 + std::tan(M_PI / 6) - 8) / 2, 1e-5);
}

TEST_F(ArcParameters, end_distance_of_an_arc_on_a_circle)
{
    // The first parent cell belongs to the circle; a point fills it here. The end point is 25 from
    // the centre while the radius is 10.
    PointObject circleDummy = MakePointObject(0, 0), s = MakePointObject(10, 0), e = MakePointObject(0, -25);
    ArcObject arc = MakeArcObject({0, 0}, 10, 8, 6);
    arc.construction = ckArcOnCircle;
    Link(arc, {&circleDummy, &s, &e});
    StoreArcEndDistance(arc);
    // The distance of the end point itself is kept, not the radius. The point on the circle alone
    // could not tell how far out the end point was.
    EXPECT_FLOAT_EQ(arc.param1.real, 25);
}

} // namespace
} // namespace vistrel
