// Projections onto paths and their parameters, the coincidence tolerance, the
// bisector point and grid snapping.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "figure.h"
#include "geometry/points_on_paths.h"
#include "geometry/recompute.h"
#include "geometry/screen_geometry.h"
#include "geometry/screen_geometry_hooks.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

using testing::Figure;
using testing::P;
using Ext = long double;

// Checks the projections that turn a position into the nearest point of a path and its parameter,
// and the reverse functions that turn a parameter into a position. The early tests use figures
// small enough to work out by hand, and the last two run both directions in turn and expect to
// return to the start. Real and integer variants are held to the same answers. Screen y grows
// downward throughout, so a smaller y lies higher. Grid snapping also depends on the coordinate
// system stored in the drawing.
TEST(PointsOnPaths, nearly_equal_is_judged_per_coordinate_at_1e5)
{
    // Both coordinates differ by about 0.000009, just under the limit.
    EXPECT_TRUE(RealPointsNearlyEqual(P(1, 1), P(1.000009f, 0.999991f)));
    // A difference of 0.00001 already counts as unequal, so the limit itself is excluded.
    EXPECT_FALSE(RealPointsNearlyEqual(P(0, 0), P(0.00001f, 0)));
    EXPECT_FALSE(RealPointsNearlyEqual(P(0, 0), P(0.00002f, 1000)));
}

TEST(PointsOnPaths, bisector_fails_for_a_straight_angle_and_follows_a_zero_angle)
{
    RealPoint out;
    // Both arms are cut to the same length before averaging; here they cancel out at the vertex,
    // which leaves no direction.
    EXPECT_FALSE(GetBisectorPoint(P(-10, 0), P(0, 0), P(30, 0), out));
    // Arms of 10 and 50 in the same direction both become sqrt(9000), about 94.87, so the average
    // is that point too.
    ASSERT_TRUE(GetBisectorPoint(P(10, 0), P(0, 0), P(50, 0), out));
    EXPECT_NEAR(out.x, std::sqrt(9000.0), 1e-3);
    EXPECT_NEAR(out.y, 0, 1e-6);
    // The first arm has no length and so no direction.
    EXPECT_FALSE(GetBisectorPoint(P(0, 0), P(0, 0), P(50, 0), out));
    // A right angle: both arms cut to sqrt(9000), then averaged.
    ASSERT_TRUE(GetBisectorPoint(P(10, 0), P(0, 0), P(0, -20), out));
    // The average of (94.87, 0) and (0, -94.87) is (47.43, -47.43).
    EXPECT_NEAR(out.x, std::sqrt(9000.0) / 2, 1e-3);
    EXPECT_NEAR(out.y, -std::sqrt(9000.0) / 2, 1e-3);
}

TEST(PointsOnPaths, foot_before_a_rays_first_point_is_replaced_on_a_line_kept)
{
    Figure f;
    StraightObject* ray = f.Straight(P(0, 0), P(10, 10), strRay);
    StraightObject* line = f.Straight(P(0, 0), P(10, 10), strLine);
    StraightObject* segment = f.Straight(P(0, 0), P(10, 10), strSegment);
    RealPoint out;
    // The foot on the line y = x has the parameter (-100 - 60) / 200 = -0.8, which is (-8, -8). It
    // lies before the first point, so the ray answers with (0, 0) while the line keeps it.
    ProjectOnStraightReal(P(-10, -6), *ray, out);
    EXPECT_FLOAT_EQ(out.x, 0);
    EXPECT_FLOAT_EQ(out.y, 0);
    ProjectOnStraightReal(P(-10, -6), *line, out);
    EXPECT_NEAR(out.x, -8, 1e-5);
    EXPECT_NEAR(out.y, -8, 1e-5);
    // The parameter is (300 + 200) / 200 = 2.5. The ray is open at this end and gives 25, but the
    // segment stops at its second point.
    ProjectOnStraightReal(P(30, 20), *ray, out);
    EXPECT_NEAR(out.x, 25, 1e-5);
    ProjectOnStraightReal(P(30, 20), *segment, out);
    EXPECT_FLOAT_EQ(out.x, 10);
    EXPECT_FLOAT_EQ(out.y, 10);

    // A vertical segment has no finite slope, so it checks that the foot does not depend on one.
    StraightObject* vertical = f.Straight(P(5, 0), P(5, 10), strSegment);
    ProjectOnStraightReal(P(40, 3), *vertical, out);
    EXPECT_FLOAT_EQ(out.x, 5);
    EXPECT_FLOAT_EQ(out.y, 3);
    // The free foot would be (5, 30); the integer variant clamps it to the segment's end as well.
    EXPECT_EQ(ProjectOnStraightInt(POINT{40, 30}, *vertical), (POINT{5, 10}));
    EXPECT_EQ(ProjectOnStraightInt(POINT{-10, -6}, *line), (POINT{-8, -8}));
}

TEST(PointsOnPaths, point_on_the_centre_projects_to_the_right_of_the_circle)
{
    Figure f;
    CircleObject* c = f.Circle(P(10, 20), 5);
    RealPoint out;
    // From the centre no direction is better than another, and normalising a zero vector would
    // divide by zero. The fixed answer is the point at angle zero, 10 + 5 = 15.
    ProjectOnCircleReal(P(10, 20), *c, out);
    EXPECT_FLOAT_EQ(out.x, 15);
    EXPECT_FLOAT_EQ(out.y, 20);
    ProjectOnCircleReal(P(10, 40), *c, out);
    EXPECT_FLOAT_EQ(out.x, 10);
    EXPECT_FLOAT_EQ(out.y, 25);
    EXPECT_EQ(ProjectOnCircleInt(*c, POINT{10, 20}), (POINT{15, 20}));
    EXPECT_EQ(ProjectOnCircleInt(*c, POINT{10, 0}), (POINT{10, 15}));
}

// The lower half of the circle about (10, 0) with radius 10: from (0, 0)
// counter-clockwise on the screen through (10, 10) to (20, 0).
ArcObject* LowerHalfArc(Figure& f, int16_t typeId = tiArc)
{
    // The angles are counted with 8 to a full turn: the half circle runs from 12 on the left down
    // to 8 on the right. The 0 before the type is the order flag, and with it clear the start
    // angle has to be the larger one.
    return f.Arc(P(10, 0), 10, P(0, 0), P(20, 0), 12, 8, 0, typeId);
}

TEST(PointsOnPaths, arc_with_wild_stored_angles_projects_as_its_circle)
{
    Figure f;
    // A loop that brings an angle into range by whole turns would never finish on these: 1e30
    // minus 8 is still 1e30 in a float, and a NaN stays a NaN.
    for (float wild : {1e30f, -1e30f, std::numeric_limits<float>::quiet_NaN()}) {
        ArcObject* arc = f.Arc(P(10, 0), 10, P(0, 0), P(20, 0), wild, 8, 0);
        RealPoint out;
        // This position is above the centre, in the gap of the half arc. With usable angles it
        // would go to an end; here it has to land on the full circle at y = -10.
        ProjectOnCircleReal(P(10, -30), *arc, out);
        EXPECT_NEAR(out.y, -10, 1e-4);
        EXPECT_EQ(ProjectOnCircleInt(*arc, POINT{10, -30}), (POINT{10, -10}));
        float t = 0;
        ProjectOnArcInterior(P(10, -30), *arc, t, false, out);   // ends, whatever it gives
    }
}

TEST(PointsOnPaths, point_in_the_gap_of_an_arc_projects_to_the_nearer_end)
{
    Figure f;
    ArcObject* arc = LowerHalfArc(f);
    RealPoint out;
    // The distance is about 8.2 to the start and 19.7 to the end.
    ProjectOnCircleReal(P(2, -8), *arc, out);   // above, nearer the start
    EXPECT_FLOAT_EQ(out.x, 0);
    EXPECT_FLOAT_EQ(out.y, 0);
    // Only about 3.2 away from the end (20, 0).
    ProjectOnCircleReal(P(19, -3), *arc, out);
    EXPECT_FLOAT_EQ(out.x, 20);
    ProjectOnCircleReal(P(10, 30), *arc, out);  // on the arc
    EXPECT_NEAR(out.x, 10, 1e-5);
    EXPECT_NEAR(out.y, 10, 1e-5);
    EXPECT_EQ(ProjectOnCircleInt(*arc, POINT{2, -8}), (POINT{0, 0}));
    EXPECT_EQ(ProjectOnCircleInt(*arc, POINT{10, 30}), (POINT{10, 10}));
}

TEST(PointsOnPaths, point_on_arc_boundary_by_parameter)
{
    Figure f;
    ArcObject* arc = LowerHalfArc(f);   // P1 = start (0, 0), P3 = end (20, 0)
    struct Case {
        float t, x, y;
    };
    // Each unit of the parameter covers one side, and the fraction is the way along it. So 1.25 is
    // a quarter of the half circle from P3, 45 degrees below the horizontal. At a whole number two
    // sides meet and must give the same point: 1 is P3 both as the end of the chord and as the
    // start of the curve.
    const Case cases[] = {
        {0, 0, 0}, {0.25f, 5, 0}, {1, 20, 0},     // chord P1 -> P3
        {1.5f, 10, 10},                           // curve from P3 to P1 through the bottom
        {1.25f, 10 + 10 * 0.70710678f, 10 * 0.70710678f},
        {2, 0, 0}, {2.5f, 5, 0},                  // radius P1 -> centre
        {3, 10, 0}, {3.5f, 15, 0}, {4, 20, 0},    // radius centre -> P3
    };
    for (const Case& c : cases) {
        RealPoint out;
        GetPointOnArc_REAL(*arc, c.t, out, false);
        EXPECT_NEAR(out.x, c.x, 1e-4) << c.t;
        EXPECT_NEAR(out.y, c.y, 1e-4) << c.t;
    }
}

TEST(PointsOnPaths, inconsistent_arc_angles_show_the_diagnostic_and_go_on)
{
    Figure f;
    // Has to exist before the call, so that the message is recorded for the checks below.
    test::RecordingMessageBox box;
    // Start below the end although the order flag is clear.
    ArcObject* arc = f.Arc(P(10, 0), 10, P(0, 0), P(20, 0), 8, 12, 0);
    RealPoint out;
    GetPointOnArc_REAL(*arc, 1.5f, out, false);
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_TRUE(box.last().simple);
    EXPECT_EQ(box.last().text, "GetPointOnArc_REAL is going to choke.");
    EXPECT_EQ(box.last().title, "whoops");
    EXPECT_NEAR(out.y, 10, 1e-4);   // the computation goes on
}

TEST(PointsOnPaths, arc_label_anchor_uses_the_label_gap_or_the_stored_offset)
{
    Figure f;
    ArcObject* arc = LowerHalfArc(f);
    arc->labelDirX = 0;
    arc->labelDirY = 1;
    RealPoint out;
    GetPointOnArc_REAL(*arc, 1.5f, out, true);
    EXPECT_FLOAT_EQ(out.x, 10);
    // The curve point (10, 10) is moved 9 pixels along the label direction (0, 1).
    EXPECT_FLOAT_EQ(out.y, 10 + 9);
    arc->labelDirX = 0.0f;   // label placement keeps (0, 0) there on the chord
    GetPointOnArc_REAL(*arc, 0.5f, out, true);
    EXPECT_FLOAT_EQ(out.x, 10);
    EXPECT_FLOAT_EQ(out.y, 0);
}

TEST(PointsOnPaths, sector_and_arc_segment_parameters_by_the_side_nearest)
{
    Figure f;
    // In a half circle the chord and both radii lie on the same line y = 0. The type therefore
    // decides whether a foot there is counted from 0 to 1 as on a chord or from 2 to 4 as on the
    // radii.
    ArcObject* sector = LowerHalfArc(f, tiSector);
    ArcObject* segment = LowerHalfArc(f, tiArcSegment);
    ArcObject* arc = LowerHalfArc(f, tiArc);
    float t = -1;
    RealPoint out;
    ProjectOnArcInterior(P(4, -1), *sector, t, false, out);    // near the radius P1 -> centre
    EXPECT_GT(t, 2);
    EXPECT_LT(t, 3);
    // The foot is 4 of 10 pixels along the radius from P1 to the centre, giving 2 + 0.4.
    EXPECT_NEAR(t, 2.4, 1e-5);
    ProjectOnArcInterior(P(17, -1), *sector, t, false, out);   // near the radius centre -> P3
    // The foot is 7 pixels right of the centre on the second radius, giving 3 + 0.7.
    EXPECT_NEAR(t, 3.7, 1e-5);
    // The curve is 2 pixels away and the radii 12, so the curve wins at its middle.
    ProjectOnArcInterior(P(10, 12), *sector, t, false, out);   // near the curve
    EXPECT_NEAR(t, 1.5, 1e-5);
    EXPECT_NEAR(out.y, 10, 1e-5);
    ProjectOnArcInterior(P(5, -2), *segment, t, false, out);   // near the chord
    // The foot is 5 pixels along a chord of 20.
    EXPECT_NEAR(t, 0.25, 1e-5);
    ProjectOnArcInterior(P(10, 30), *arc, t, false, out);
    EXPECT_NEAR(t, 1.5, 1e-5);
    ProjectOnArcInterior(P(30, -5), *arc, t, false, out);      // past the end: clamped
    EXPECT_FLOAT_EQ(t, 1);
    ProjectOnArcInterior(P(30, -5), *arc, t, true, out);
    // The value 1 is shared with the end of the chord, while 1.001 belongs to the curve alone.
    EXPECT_FLOAT_EQ(t, 1.001f);
}

TEST(PointsOnPaths, polygon_fractions_follow_the_screen_edge_lengths)
{
    Figure f;
    InteriorObject* tri = f.Polygon({P(0, 0), P(3, 0), P(3, 4)});   // edges 3, 4, 5
    float fractions[kPolygonFractionSlots];
    int32_t perimeter = 0;
    ASSERT_TRUE(GetPolygonEdgeFractions(perimeter, fractions, kPolygonFractionSlots, *tri));
    EXPECT_EQ(perimeter, 12);
    // The table holds the length walked before each corner divided by the perimeter: 0, 3/12, 7/12
    // and 12/12. A closing 1 follows the last edge, so it needs one slot more than there are
    // corners.
    EXPECT_FLOAT_EQ(fractions[0], 0);
    EXPECT_FLOAT_EQ(fractions[1], 0.25f);
    EXPECT_FLOAT_EQ(fractions[2], 7.0f / 12);
    EXPECT_FLOAT_EQ(fractions[3], 1);

    RealPoint out{99, 99};
    GetPointOnPolygon(*tri, 0.25f, out, fractions);
    EXPECT_FLOAT_EQ(out.x, 3);
    EXPECT_FLOAT_EQ(out.y, 0);
    // Two pixels past the second corner on the edge of length 4. With a null table the function
    // has to work out the edge lengths itself.
    GetPointOnPolygon(*tri, 0.25f + 2.0f / 12, out, nullptr);   // without a table
    EXPECT_NEAR(out.x, 3, 1e-5);
    EXPECT_NEAR(out.y, 2, 1e-5);
    // A marker value that shows whether the output is written.
    out = P(99, 99);
    GetPointOnPolygon(*tri, 1.5f, out, fractions);
    EXPECT_FLOAT_EQ(out.x, 99);   // beyond the perimeter: untouched

    float t = 0;
    // The vertical edge is 2 pixels away and the sloping one 2.8. The foot (3, 2) lies 3 + 2
    // pixels along the perimeter, so t is 5/12.
    ProjectOnPolygon(POINT{5, 2}, *tri, t, false, out);
    EXPECT_NEAR(t, 0.25f + 2.0f / 12, 1e-6);
    ProjectOnPolygon(POINT{5, 2}, *tri, t, true, out);
    // With the flag set, t is the edge index plus the fraction of that edge, 1 + 2/4, not a share
    // of the perimeter.
    EXPECT_NEAR(t, 1.5f, 1e-6);
}

TEST(PointsOnPaths, polygon_projection_at_equal_distances_takes_the_first_edge)
{
    Figure f;
    InteriorObject* square = f.Polygon({P(0, 0), P(10, 0), P(10, 10), P(0, 10)});
    float t = 0;
    RealPoint out;
    // (12, -2) lies 2 * sqrt(2) from the corner (10, 0), which ends edge 0
    // and starts edge 1.
    ProjectOnPolygon(POINT{12, -2}, *square, t, true, out);
    EXPECT_FLOAT_EQ(t, 1);   // edge 0 at its end, not edge 1 at its start
    EXPECT_FLOAT_EQ(out.x, 10);
    ProjectOnPolygon(POINT{5, 5}, *square, t, false, out);   // the centre: the first edge wins
    // All four edges are 5 pixels away, so a later edge may replace the best one only if it is
    // strictly nearer. The foot (5, 0) is 5 of 40 pixels along, 0.125.
    EXPECT_FLOAT_EQ(t, 0.125f);
    EXPECT_FLOAT_EQ(out.y, 0);
}

TEST(PointsOnPaths, polygons_beyond_the_table_size_are_walked_without_a_table)
{
    Figure f;
    // Has 35 corners, 33 of them in a row on one side of a square of 32 pixels.
    InteriorObject* big = f.Polygon({P(0, 0), P(1, 0), P(2, 0), P(3, 0), P(4, 0), P(5, 0), P(6, 0), P(7, 0),
                                     P(8, 0), P(9, 0), P(10, 0), P(11, 0), P(12, 0), P(13, 0), P(14, 0), P(15, 0),
                                     P(16, 0), P(17, 0), P(18, 0), P(19, 0), P(20, 0), P(21, 0), P(22, 0), P(23, 0),
                                     P(24, 0), P(25, 0), P(26, 0), P(27, 0), P(28, 0), P(29, 0), P(30, 0), P(31, 0),
                                     P(32, 0), P(32, 32), P(0, 32)});
    float fractions[kPolygonFractionSlots];
    int32_t perimeter = 0;
    // The table is refused, yet the perimeter is still delivered, so it can be used after a false
    // result.
    EXPECT_FALSE(GetPolygonEdgeFractions(perimeter, fractions, kPolygonFractionSlots, *big));
    EXPECT_EQ(perimeter, 128);
    RealPoint out;
    // Half of 128 is 64 pixels: 32 along the row of corners and 32 down the next side, which ends
    // at (32, 32).
    GetPointOnPolygon(*big, 0.5f, out, nullptr);
    EXPECT_NEAR(out.x, 32, 1e-4);
    EXPECT_NEAR(out.y, 32, 1e-4);
}

TEST(PointsOnPaths, segment_foot_on_screen_is_clamped_and_gives_its_fraction_even_on_one_pixel)
{
    float u = 0;
    EXPECT_EQ(ProjectOnSegmentInt(POINT{5, 9}, POINT{0, 0}, POINT{10, 0}, u), (POINT{5, 0}));
    EXPECT_FLOAT_EQ(u, 0.5f);
    EXPECT_EQ(ProjectOnSegmentInt(POINT{-5, 9}, POINT{0, 0}, POINT{10, 0}, u), (POINT{0, 0}));
    EXPECT_FLOAT_EQ(u, 0);
    // The foot at y = 30 lies past the end, so both the point and the fraction are clamped.
    EXPECT_EQ(ProjectOnSegmentInt(POINT{7, 30}, POINT{0, 0}, POINT{0, 20}, u), (POINT{0, 20}));
    EXPECT_FLOAT_EQ(u, 1);
    // Both ends share one pixel, so the length to divide by is zero. The answer is that pixel,
    // with the middle 0.5 as its fraction.
    EXPECT_EQ(ProjectOnSegmentInt(POINT{7, 30}, POINT{3, 3}, POINT{3, 3}, u), (POINT{3, 3}));
    EXPECT_FLOAT_EQ(u, 0.5f);
}

TEST(PointsOnPaths, grid_snapping_against_the_drawings_coordinate_system)
{
    Figure f;
    CoordSystemObject* cs = f.CoordSystem(P(100, 200), 50);
    // The snapping functions are not given a system; they take the one set in the drawing, so this
    // has to come first.
    f.dravel().coordSystem = cs;
    GridIndices idx;
    RealPoint snapped;
    // The radius is 100 / 50 = 2 units. Directions are steps of 15 degrees, 24 to a turn, so 90
    // degrees is step 6.
    SnapToPolarGridReal(P(100, 100), idx, snapped);   // 100 pixels straight above
    EXPECT_EQ(idx.first, 2);
    EXPECT_EQ(idx.second, 6);
    EXPECT_NEAR(snapped.x, 100, 1e-4);
    EXPECT_NEAR(snapped.y, 100, 1e-4);
    // At the origin the radius is zero and the direction has no meaning; it is reported as 0.
    SnapToPolarGridReal(P(100, 200), idx, snapped);
    EXPECT_EQ(idx.first, 0);
    EXPECT_EQ(idx.second, 0);
    EXPECT_FLOAT_EQ(snapped.y, 200);
    // Slightly below the origin, at about -177 degrees: this rounds to step -12, and adding 24
    // gives 12.
    SnapToPolarGridReal(P(0, 205), idx, snapped);      // left: direction 12
    EXPECT_EQ(idx.second, 12);
    // About -38.7 degrees is -2.6 steps, rounded to -3 and raised to 21.
    SnapToPolarGridReal(P(150, 240), idx, snapped);    // below right: negative angle, raised by 24
    EXPECT_EQ(idx.second, 21);

    // The offsets 30 and -40 are 0.6 and -0.8 units, which round to 1 and -1.
    SnapToRectGridReal(P(130, 160), idx, snapped);
    EXPECT_EQ(idx.first, 1);
    EXPECT_EQ(idx.second, -1);   // rows count downward
    EXPECT_FLOAT_EQ(snapped.x, 150);
    EXPECT_FLOAT_EQ(snapped.y, 150);
    POINT s;
    // 70 and 60 pixels are 1.4 and 1.2 units, so both round down to one unit of 50.
    SnapToRectGrid(POINT{170, 260}, idx, s);
    EXPECT_EQ(s, (POINT{150, 250}));
    SnapToPolarGrid(POINT{100, 100}, idx, s);
    EXPECT_EQ(s, (POINT{100, 100}));

    f.dravel().coordSystem = nullptr;
    // Without a coordinate system the position comes back unsnapped.
    SnapToRectGridReal(P(130, 160), idx, snapped);
    EXPECT_FLOAT_EQ(snapped.x, 130);
}

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

// Dragging a point along its path stores its new parameter through the screen
// refresh; recomputing from that parameter must put it back where it was.
TEST(PointsOnPaths, parameter_from_the_screen_refresh_recomputes_the_same_point)
{
    // The hooks are shared by the whole program, so the table is copied before InstallPathHooks
    // changes it and put back at the end.
    const ScreenGeometryHooks saved = GetScreenGeometryHooks();
    InstallPathHooks();
    Figure f;
    PointObject* a = f.Point(0, 0);
    PointObject* b = f.Point(30, 10);
    PointObject* c = f.Point(60, 0);
    ArcObject* arc = f.MakeAs<ArcObject>(okArc, ckArcThroughPoints, {a, b, c}, 0, tiArc);
    // The three points only define the arc; its centre, radius and angles have to be computed
    // before a point can be placed on it.
    RecomputeObject(*arc);
    ASSERT_EQ(arc->defined, 1);
    StraightObject* s = f.Straight(P(0, 0), P(40, 80));
    InteriorObject* tri = f.Polygon({P(0, 0), P(30, 0), P(30, 40)});

    struct Case {
        GeoObject* path;
        uint8_t code;
        RealPoint dragged;   // where the drag left the point, on the path
    };
    const Case cases[] = {
        {s, ckPointOnStraight, P(10, 20)},
        {arc, ckPointOnArc, P(30, 10)},
        {tri, ckPointOnPerimeter, P(30, 20)},
    };
    for (const Case& k : cases) {
        PointObject* p = f.MakeAs<PointObject>(okPoint, k.code, {k.path});
        p->defined = 1;
        p->position = k.dragged;
        // The pixel position has to agree with the dragged position before the refresh derives the
        // parameter.
        RealPointToPoint(p->position, p->screenPos);
        UpdateObjectScreenGeometry(*p);
        // Moved far off the path, so that a recomputation which leaves the position alone cannot
        // pass.
        p->position = P(-500, -500);
        RecomputeObject(*p);
        ASSERT_EQ(p->defined, 1) << ConstructionKindName(k.code);
        EXPECT_NEAR(p->position.x, k.dragged.x, 1e-3) << ConstructionKindName(k.code);
        EXPECT_NEAR(p->position.y, k.dragged.y, 1e-3) << ConstructionKindName(k.code);
    }
    GetScreenGeometryHooks() = saved;
}

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

// Placing a point at a parameter and projecting it back gives the parameter
// again, on the curve of arcs and on the sides of sectors and arc segments.
TEST(PointsOnPaths, arc_boundary_parameter_and_projection_are_inverse)
{
    // A fixed seed repeats the same arcs in each run, so a failing trial number can be reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-200, 200);
    int checked = 0;
    for (int trial = 0; trial < 300; ++trial) {
        Figure f;
        ArcObject* arc = f.MakeAs<ArcObject>(
            okArc, ckArcThroughPoints,
            {f.Point(coord(rng), coord(rng)), f.Point(coord(rng), coord(rng)), f.Point(coord(rng), coord(rng))}, 0,
            tiArc);
        RecomputeObject(*arc);
        // Points nearly in line give huge radii, where float rounding outgrows the tolerances;
        // tiny arcs have sides of a few pixels.
        if (!arc->defined || arc->radius > 1000 || arc->radius < 5)
            continue;
        struct Side {
            int16_t type;
            float lo, hi;
        };
        // The ranges stay clear of whole numbers, where two sides meet and the projection could
        // rightly report either one.
        const Side sides[] = {{tiArc, 1.02f, 1.98f}, {tiSector, 2.05f, 2.95f}, {tiSector, 3.05f, 3.95f},
                              {tiArcSegment, 0.05f, 0.95f}};
        for (const Side& side : sides) {
            ArcObject* boundary = f.MakeAs<ArcObject>(side.type == tiArc ? okArc : okArcInterior,
                                                      side.type == tiSector ? ckSector : ckArcSegment, {arc}, 0,
                                                      side.type);
            // The curve is tested on the arc itself, which is already computed; the other types
            // are computed from it as their parent.
            if (side.type == tiArc)
                boundary = arc;
            else
                RecomputeObject(*boundary);
            // Both objects must agree on which end is P1, or the parameter would run the other
            // way.
            boundary->pointsInOrder = arc->pointsInOrder;
            float t = std::uniform_real_distribution<float>(side.lo, side.hi)(rng);
            RealPoint at;
            GetPointOnArc_REAL(*boundary, t, at, false);
            // Sides shorter than a pixel or wedges thinner than a few degrees
            // leave the nearest side ambiguous.
            Ext sweep = std::fabs(Ext(arc->startAngle) - arc->endAngle);
            // With 8 to a turn, 0.1 is 4.5 degrees, and 7.9 leaves a gap just as narrow.
            if (sweep < 0.1L || sweep > 7.9L)
                continue;
            float back = -1;
            RealPoint foot;
            ProjectOnArcInterior(at, *boundary, back, false, foot);
            EXPECT_NEAR(back, t, 2e-3) << "type " << side.type << " trial " << trial;
            EXPECT_NEAR(foot.x, at.x, 1e-2);
            EXPECT_NEAR(foot.y, at.y, 1e-2);
            ++checked;
        }
    }
    // At most 300 * 4 = 1200 combinations are tried. The lower bound keeps the test from passing
    // because the filters skipped nearly everything.
    EXPECT_GT(checked, 500);
}

} // namespace
} // namespace vistrel
