// Screen data of every kind on exact cases: limits of points, hit rings and
// hit limits, bounds, parameters of points on paths and label rectangles.
#include "geometry/screen_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "geometry/screen_geometry_hooks.h"
#include "geomath_fixture.h"
#include "model/payload_records.h"
#include "model/render_hooks.h"
#include "model/services_hooks.h"

namespace vistrel {
namespace {

using testing::DrawingTest;
using testing::InteriorStore;
using testing::MakeArcObject;
using testing::MakeCircleObject;
using testing::MakePointObject;
using testing::MakeStraightObject;

// The drawing hooks are shared by the whole process, so a clipping function installed by one case
// would still answer in the next. This fixture takes it out again after each case.
class ScreenGeometryTest : public DrawingTest {
protected:
    void TearDown() override
    {
        // The hook goes first and the base class cleans up last, so the base teardown already runs
        // without the test's clipping function.
        GetRenderHooks().clipLineToView = nullptr;
        DrawingTest::TearDown();
    }
};

// One world x with the screen x it must give and whether the point is still defined afterwards.
struct LimitCase {
    float x;
    int16_t screenX;
    bool defined;
};

// The limit itself is still valid: 30000 stays defined, while 30000.5 is cut to 30000 and clears
// the flag. Halves go to the even neighbour, so 12.5 gives 12 and 13.5 gives 14. A NaN has no
// order with the limits, and it must come out as -30000 and undefined rather than as an arbitrary
// integer.
TEST(PointScreenPosition, limited_beyond_30000)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const LimitCase cases[] = {
        {30000.0f, 30000, true},     {30000.5f, 30000, false}, {-30000.0f, -30000, true},
        {-30000.01f, -30000, false}, {1e30f, 30000, false},    {12.5f, 12, true},
        {13.5f, 14, true},           {nan, -30000, false},
    };
    for (const auto& c : cases) {
        // The point starts out defined at the origin and only its world position is changed, so
        // the screen position and the cleared flag must come from the update itself.
        PointObject p = MakePointObject(0, 0);
        p.position = {c.x, 100};
        UpdatePointScreenPosition(p);
        EXPECT_EQ(p.screenPos.x, c.screenX) << c.x;
        EXPECT_EQ(p.screenPos.y, 100) << c.x;
        EXPECT_EQ(p.defined != 0, c.defined) << c.x;
    }
}

// A straight object made by the records (as the file reader makes it) has
// the slope and intercept the engine gives it, to the last bit; the first
// pair rounds differently when the intercept is computed in single precision.
TEST_F(ScreenGeometryTest, new_straight_has_the_engines_intercept)
{
    // Sevenths, thirds, elevenths and thirteenths have no exact float, so the order and precision
    // of the arithmetic show in the last bit. The third row is a plain control: slope 80 / 60 and
    // intercept 20 - 10 * 4/3, about 6.667.
    const float cases[][4] = {
        {690 / 7.0f, 59 / 3.0f, 1763 / 11.0f, 1926 / 13.0f},
        {1784 / 7.0f, 537 / 3.0f, 1198 / 11.0f, 324 / 13.0f},
        {10, 20, 70, 100},
    };
    for (const auto& c : cases) {
        StraightObject* made = NewStraight(RealPoint{c[0], c[1]}, RealPoint{c[2], c[3]}, strSegment, tiSegment, ckJoin);
        ASSERT_TRUE(made);
        // The screen update skips an undefined straight object. Without this flag the two
        // comparisons below would hold without anything having been recomputed.
        made->defined = 1;
        // Both values are copied before the update, because it writes the same two fields.
        const float slope = made->slope, intercept = made->intercept;
        UpdateStraightScreenGeometry(*made);
        EXPECT_EQ(made->slope, slope) << c[0];
        EXPECT_EQ(made->intercept, intercept) << c[0];
        // The record comes from NewStraight as a raw pointer, so each round gives it back itself.
        FreeObjectRecord(made);
    }
}

// The box runs from 2 below the centre to 3 above it. With the right and bottom edges exclusive,
// 98 to 103 covers the five pixels 98 to 102, with 100 in the middle.
TEST(PointScreenPosition, bounds_are_a_five_pixel_box)
{
    PointObject p = MakePointObject(0, 0);
    p.position = {100, 50};
    UpdatePointScreenPosition(p);
    EXPECT_EQ(p.bounds, (RECT{98, 48, 103, 53}));
}

// World data is changed after each object is made, so a refresh that ignored the flag would show
// up as new screen data.
TEST(ScreenData, undefined_objects_are_not_touched)
{
    PointObject p = MakePointObject(5, 5);
    p.defined = 0;
    p.position = {80, 80};
    UpdatePointScreenPosition(p);
    EXPECT_EQ(p.screenPos, (POINT{5, 5}));

    // The straight object is refreshed both directly and through the general entry point, and
    // neither path may write: dy stays 0 although the new end lies 20 lower.
    StraightObject s = MakeStraightObject({0, 0}, {10, 0});
    s.defined = 0;
    s.position2 = {20, 20};
    UpdateStraightScreenGeometry(s);
    UpdateObjectScreenGeometry(s);
    EXPECT_EQ(s.screenPos2, (POINT{10, 0}));
    EXPECT_EQ(s.dy, 0);

    // The circle refresh runs whatever the defined flag says.
    CircleObject c = MakeCircleObject({0, 0}, 5);
    c.defined = 0;
    c.position = {7, 8};
    c.radius = 2;
    UpdateCircleScreenGeometry(c);
    EXPECT_EQ(c.screenPos, (POINT{7, 8}));
    EXPECT_EQ(c.screenRadius, 2);
}

// The rings lie 3 pixels inside and outside the rounded radius and are kept as squares. Radius 2
// gives an inner edge of -1, which must become 0 and not the square 1. Radius 10.4 rounds to 10,
// hence 7 * 7 = 49 and 13 * 13 = 169.
TEST(CircleScreenGeometry, hit_rings)
{
    CircleObject c = MakeCircleObject({0, 0}, 2);
    EXPECT_EQ(c.hitInnerSq, 0);
    EXPECT_EQ(c.hitOuterSq, 25);
    c.radius = 10.4f;
    UpdateCircleScreenGeometry(c);
    EXPECT_EQ(c.hitInnerSq, 49);
    EXPECT_EQ(c.hitOuterSq, 169);
    // The screen radius stops at 32767, the largest 16-bit value, and the outer ring is built from
    // that. 32770 squared is about 1.07e9 and still fits a signed 32-bit integer.
    c.radius = 40000;
    UpdateCircleScreenGeometry(c);
    EXPECT_EQ(c.screenRadius, 32767);
    EXPECT_EQ(c.hitOuterSq, 32770 * 32770);
}

TEST(CircleScreenGeometry, arc_square_and_label_direction)
{
    // Arc angles count eight units to a full turn: 8 is right, 10 below and 12 left. The centre
    // 10.4 rounds to 10 before the square is made, so its sides are 10 - 10 = 0 and 10 + 10 + 1 =
    // 21.
    ArcObject a = MakeArcObject({10.4f, 0}, 10, 12, 8);   // the lower half, left to right
    a.labelParameter = 1.5f;
    a.pointsInOrder = 0;
    UpdateCircleScreenGeometry(a);
    EXPECT_EQ(a.circleRect, (RECT{0, -10, 21, 11}));
    // Half-way from the end (8, right) to the start (12, left) is straight down.
    EXPECT_NEAR(a.labelDirX, 0, 1e-6);
    EXPECT_NEAR(a.labelDirY, 1, 1e-6);

    a.labelParameter = 2.5f;   // on a radius or chord: unchanged
    // A value the arc formula would not give is planted, since the label direction found above has
    // x near 0. If the update wrote here, 0.25 would be lost.
    a.labelDirX = 0.25f;
    UpdateArcLabelDirection(a);
    EXPECT_EQ(a.labelDirX, 0.25f);
}

// A 30 by 40 step has length 50, and the hit limit is three times that, 150. The bounds grow by
// the same 3 pixels on each side.
TEST_F(ScreenGeometryTest, straight_hit_limit_bounds_and_slope)
{
    StraightObject s = MakeStraightObject({0, 0}, {30, 40});
    UpdateObjectScreenGeometry(s);
    EXPECT_EQ(s.hitLimit, 150);
    EXPECT_EQ(s.bounds, (RECT{-3, -3, 33, 43}));
    EXPECT_FLOAT_EQ(s.slope, 40.0f / 30);
    EXPECT_NEAR(s.intercept, 0, 1e-5);
    EXPECT_EQ(s.screenDx, 30);
    EXPECT_EQ(s.screenDy, 40);
}

// The slope 2 is 20 / 10 from the first pair of points. Moving the second point to x = 0 makes dx
// zero, and dividing by it would put an infinity in the slope.
TEST_F(ScreenGeometryTest, vertical_straight_keeps_its_old_slope)
{
    StraightObject s = MakeStraightObject({0, 0}, {10, 20});
    s.position2 = {0, 20};
    UpdateStraightScreenGeometry(s);
    EXPECT_EQ(s.dx, 0);
    EXPECT_FLOAT_EQ(s.slope, 2);   // not recomputed; users test dx first
}

// The true difference is 64000, which a 16-bit field would wrap to -1536 and so reverse the
// direction. The negative side stops at -32767, not -32768, so the two limits mirror each other.
TEST_F(ScreenGeometryTest, screen_differences_are_clamped_not_wrapped)
{
    StraightObject s = MakeStraightObject({-32000, 0}, {32000, 0});
    EXPECT_EQ(s.screenDx, 32767);
    StraightObject t = MakeStraightObject({32000, 0}, {-32000, 0});
    EXPECT_EQ(t.screenDx, -32767);
}

TEST_F(ScreenGeometryTest, lines_and_rays_are_carried_to_the_view)
{
    // The hook is installed before the objects are made, because the draw ends are checked
    // straight after MakeStraightObject with no further update.
    GetRenderHooks().clipLineToView = [](RealPoint from, RealPoint through) {
        // A stand-in view: 1000 pixels beyond the second point.
        float dx = through.x - from.x, dy = through.y - from.y;
        float len = std::hypot(dx, dy);
        return POINT{static_cast<int16_t>(through.x + 1000 * dx / len),
                     static_cast<int16_t>(through.y + 1000 * dy / len)};
    };
    // A line is clipped twice, once in each direction. From (10, 0) through (0, 0) the hook gives
    // -1000, and from (0, 0) through (10, 0) it gives 1010.
    StraightObject line = MakeStraightObject({0, 0}, {10, 0}, strLine);
    EXPECT_EQ(line.drawStart, (POINT{-1000, 0}));
    EXPECT_EQ(line.drawEnd, (POINT{1010, 0}));
    // A ray is carried on beyond its second point only and keeps its first point as the draw
    // start. A segment keeps both of its own ends.
    StraightObject ray = MakeStraightObject({0, 0}, {10, 0}, strRay);
    EXPECT_EQ(ray.drawStart, (POINT{0, 0}));
    EXPECT_EQ(ray.drawEnd, (POINT{1010, 0}));
    StraightObject seg = MakeStraightObject({0, 0}, {10, 0}, strSegment);
    EXPECT_EQ(seg.drawEnd, (POINT{10, 0}));
    // The bounds follow the drawn ends, not the two defining points: -1000 - 3 and 1010 + 3.
    UpdateObjectScreenGeometry(line);
    EXPECT_EQ(line.bounds, (RECT{-1003, -3, 1013, 3}));
}

// An axis takes its bounds from the hook exactly as given, with no 3 pixel margin added. Its hit
// limit still comes from its own direction: 3 * 400 = 1200.
TEST_F(ScreenGeometryTest, axis_hit_limit_from_its_screen_direction)
{
    StraightObject axis = MakeStraightObject({-200, 0}, {200, 0}, strLine);
    axis.kind = okAxis;
    axis.construction = ckAxisX;
    // It starts as true so that false afterwards proves the hook was called, and called for the x
    // axis.
    bool askedForY = true;
    GetScreenGeometryHooks().getAxisBounds = [&](bool isY, RECT& bounds, GeoObject*) {
        askedForY = isY;
        bounds = {-200, -10, 201, 20};
    };
    UpdateObjectScreenGeometry(axis);
    EXPECT_FALSE(askedForY);
    EXPECT_EQ(axis.bounds, (RECT{-200, -10, 201, 20}));
    EXPECT_EQ(axis.hitLimit, 1200);
}

// With no x extent the parameter has to come from y: 10 / 40 = 0.25, and the half pixel the point
// lies off the line plays no part.
TEST_F(ScreenGeometryTest, point_on_a_vertical_segment_takes_its_parameter_from_y)
{
    StraightObject vertical = MakeStraightObject({5, 0}, {5, 40});
    PointObject p = MakePointObject(5.5f, 10, ckPointOnStraight);
    Link(p, {&vertical});
    UpdateObjectScreenGeometry(p);
    EXPECT_FLOAT_EQ(p.param1.real, 0.25f);

    StraightObject diagonal = MakeStraightObject({0, 0}, {20, 20});
    // The point lies off the diagonal on purpose. Its x gives 5 / 20 = 0.25, while y would give
    // 0.35 and a perpendicular foot 0.3, so the result tells which coordinate was used.
    PointObject q = MakePointObject(5, 7, ckPointOnStraight);
    Link(q, {&diagonal});
    UpdateObjectScreenGeometry(q);
    EXPECT_FLOAT_EQ(q.param1.real, 0.25f);   // slope 1: from x
}

// The offset from the centre is (30, -40). Divided by the radius 50 and scaled by 10000 it gives
// 6000 and -8000. The y sign is the drawing's own, so a point above the centre has a negative
// second word.
TEST_F(ScreenGeometryTest, point_on_a_circle_stores_two_direction_words)
{
    CircleObject c = MakeCircleObject({100, 100}, 50);
    PointObject p = MakePointObject(130, 60, ckPointOnCircle);
    Link(p, {&c});
    UpdateObjectScreenGeometry(p);
    EXPECT_EQ(p.param1.words[0], 6000);
    EXPECT_EQ(p.param1.words[1], -8000);
}

TEST_F(ScreenGeometryTest, unit_point_parameter_is_its_distance_from_the_origin)
{
    PointObject origin = MakePointObject(40, 40);
    PointObject unit = MakePointObject(100, 40, ckUnitPoint);
    Link(unit, {&origin});
    UpdateObjectScreenGeometry(unit);
    EXPECT_FLOAT_EQ(unit.param1.real, 60);
}

// The point lies below and to the right of the centre, yet the parameter is positive. The angle is
// therefore taken with y growing downward and is not the counter-clockwise screen angle, which
// would be -pi/4.
TEST_F(ScreenGeometryTest, circle_by_point_parameter_is_a_pseudo_angle)
{
    PointObject centre = MakePointObject(0, 0), on = MakePointObject(10, 10);
    CircleObject c = MakeCircleObject({0, 0}, 14.142136f);
    c.construction = ckCircleByPoint;
    Link(c, {&centre, &on});
    UpdateObjectScreenGeometry(c);
    EXPECT_FLOAT_EQ(c.param1.real, static_cast<float>(std::numbers::pi / 4));
}

// A visible measurement only loses its pending flag here. Once hidden it also has its text
// formatted and its caption measured, once each. The subscript in its label is what must arrive as
// the math format flag.
TEST_F(ScreenGeometryTest, hidden_measurement_gets_its_value_text_here)
{
    Measurement m = testing::MakeMeasurement(1.0);
    m.label.hasSubscript = 1;
    m.pendingPlacement = 1;
    int formatted = 0, laidOut = 0;
    uint8_t mathFormat = 0;
    GetServiceHooks().formatMeasurementText = [&](GeoObject*, uint8_t math) {
        ++formatted;
        mathFormat = math;
    };
    GetRenderHooks().measureCaption = [&](GeoObject*, bool) { ++laidOut; };
    UpdateObjectScreenGeometry(m);
    EXPECT_EQ(formatted, 0);
    EXPECT_EQ(m.pendingPlacement, 0);
    m.hidden = 1;
    UpdateObjectScreenGeometry(m);
    EXPECT_EQ(formatted, 1);
    EXPECT_EQ(laidOut, 1);
    EXPECT_EQ(mathFormat, 1);
    // Both lambdas hold references to locals of this test, so they must be gone before the
    // function returns.
    GetServiceHooks().formatMeasurementText = nullptr;
    GetRenderHooks().measureCaption = nullptr;
}

TEST_F(ScreenGeometryTest, arc_bounds_and_parameters_by_construction)
{
    // An upper arc through three points: bounds with the top of the circle,
    // a sector of it with the centre as well, and the middle point's parameter.
    PointObject p1 = MakePointObject(10, 0), p2 = MakePointObject(0, -10), p3 = MakePointObject(-10, 0);
    // The angles run from 8 (right) over 6 (above) to 4, which is the same direction as 12 (left).
    // The middle point at 6 is 2 of the 4 units along, hence the parameter 0.5.
    ArcObject arc = MakeArcObject({0, 0}, 10, 8, 12);
    arc.construction = ckArcThroughPoints;
    Link(arc, {&p1, &p2, &p3});
    UpdateObjectScreenGeometry(arc);
    // The start lies on the quarter boundary at the right: that side is taken too.
    EXPECT_EQ(arc.bounds, (RECT{-10, -10, 11, 0}));
    EXPECT_NEAR(arc.param1.real, 0.5f, 1e-5);
    EXPECT_EQ(arc.hitOuterSq, 169);

    // Angles 7 and 5 lie 45 degrees to either side of the top, at x = 7.07 and -7.07. The top of
    // the circle falls between them and gives -10, and the centre, which belongs to a sector,
    // gives the lower edge 0.
    ArcObject sector = MakeArcObject({0, 0}, 10, 7, 5, tiSector);
    sector.construction = ckSector;
    UpdateObjectScreenGeometry(sector);
    EXPECT_EQ(sector.bounds, (RECT{-7, -10, 7, 0}));

    // The last parent lies 40 from (0, 0), well outside the radius 10, so the stored distance is
    // neither cut to the radius nor divided by it.
    PointObject onCircle = MakePointObject(0, 0), end = MakePointObject(0, -40);
    ArcObject onArc = MakeArcObject({0, 0}, 10, 8, 6);
    onArc.construction = ckArcOnCircle;
    Link(onArc, {&onCircle, &p1, &end});
    UpdateObjectScreenGeometry(onArc);
    EXPECT_FLOAT_EQ(onArc.param1.real, 40);
}

TEST_F(ScreenGeometryTest, points_on_arcs_loci_and_perimeters_ask_their_paths)
{
    ArcObject arc = MakeArcObject({0, 0}, 10, 8, 12);
    // Bare base objects are enough for the locus and the polygon: the hooks below supply the
    // answers, and only the kind is filled in.
    GeoObject locus, polygon;
    locus.kind = okPointLocus;
    polygon.kind = okInterior;
    RealPoint arcAsked{};
    POINT locusAsked{}, polygonAsked{};
    auto& hooks = GetScreenGeometryHooks();
    hooks.projectOnArcInterior = [&](RealPoint p, const GeoObject&, float& t, bool keepInside, RealPoint&) {
        arcAsked = p;
        EXPECT_FALSE(keepInside);
        t = 1.25f;
    };
    hooks.projectOnLocus = [&](POINT mouse, const GeoObject&, float& t, RealPoint&) {
        locusAsked = mouse;
        t = 0.75f;
    };
    hooks.projectOnPolygon = [&](POINT p, const GeoObject&, float& t, int16_t&, POINT&) {
        polygonAsked = p;
        t = 0.5f;
    };
    PointObject onArc = MakePointObject(3.25f, -9.5f, ckPointOnArc);
    PointObject onLocus = MakePointObject(20.4f, 30.6f, ckPointOnLocus);
    PointObject onPerimeter = MakePointObject(-7.6f, 8, ckPointOnPerimeter);
    Link(onArc, {&arc});
    Link(onLocus, {&locus});
    Link(onPerimeter, {&polygon});
    for (PointObject* p : {&onArc, &onLocus, &onPerimeter}) UpdateObjectScreenGeometry(*p);
    EXPECT_EQ(arcAsked.x, 3.25f);   // the world position
    EXPECT_FLOAT_EQ(onArc.param1.real, 1.25f);
    EXPECT_EQ(locusAsked, (POINT{20, 31}));   // the screen position
    EXPECT_FLOAT_EQ(onLocus.param1.real, 0.75f);
    EXPECT_EQ(polygonAsked, (POINT{-8, 8}));
    EXPECT_FLOAT_EQ(onPerimeter.param1.real, 0.5f);
    EXPECT_EQ(onPerimeter.position.x, -7.6f);   // the point itself does not move
}

TEST_F(ScreenGeometryTest, interiors_and_loci)
{
    InteriorStore store;
    InteriorObject* poly = store.Make({{1, 2}, {9, 3}, {4, 8}});
    ASSERT_NE(poly, nullptr);
    // The bounds are cleared so that the rectangle checked below has to come from the refresh. It
    // runs from the smallest vertex to one past the largest, (9, 8) giving 10 and 9.
    poly->bounds = {};
    UpdateObjectScreenGeometry(*poly);
    EXPECT_EQ(poly->bounds, (RECT{1, 2, 10, 9}));

    GeoObject locus;
    locus.kind = okCurveLocus;
    locus.defined = 1;
    int refreshed = 0;
    // A locus leaves its refresh to this hook, so only the number of calls is checked.
    GetScreenGeometryHooks().updateLocusHitData = [&](GeoObject&) { ++refreshed; };
    UpdateObjectScreenGeometry(locus);
    EXPECT_EQ(refreshed, 1);
}

// The hook's point (0.4, -10.6) is rounded to (0, -11) first and the 6 by 4 label is centred on
// that: left 0 - 3, and right -3 + 6 + 1 = 4.
TEST_F(ScreenGeometryTest, arc_label_sits_at_its_point_on_the_arc)
{
    ArcObject arc = MakeArcObject({0, 0}, 10, 8, 12);
    arc.labelParameter = 1.5f;
    arc.labelWidth = 6;
    arc.labelHeight = 4;
    float askedT = 0;
    bool askedLabel = false;
    GetScreenGeometryHooks().getPointOnArc = [&](const GeoObject&, float t, RealPoint& out, bool labelFlag) {
        askedT = t;
        askedLabel = labelFlag;
        out = {0.4f, -10.6f};
    };
    RECT r;
    GetLabelRect(arc, r);
    EXPECT_FLOAT_EQ(askedT, 1.5f);
    EXPECT_TRUE(askedLabel);
    EXPECT_EQ(r, (RECT{-3, -13, 4, -8}));   // anchor (0, -11)
}

// Each rectangle is centred on an anchor that depends on the kind, with right and bottom one past
// the label size. A text has no label and gets an empty rectangle whose right and bottom are -1.
TEST(LabelRect, by_kind)
{
    GeoObject text;
    text.kind = okText;
    RECT r;
    GetLabelRect(text, r);
    EXPECT_EQ(r, (RECT{0, 0, -1, -1}));

    // The anchor lies 9 right of and 6 below the point. Half the width of 20 to the left gives 99,
    // and 99 + 20 + 1 = 120.
    PointObject p = MakePointObject(100, 50);
    p.labelWidth = 20;
    p.labelHeight = 10;
    GetLabelRect(p, r);
    EXPECT_EQ(r, (RECT{99, 51, 120, 62}));   // anchor (109, 56)

    StraightObject s = MakeStraightObject({0, 0}, {40, 20});
    s.labelWidth = 10;
    s.labelHeight = 6;
    GetLabelRect(s, r);   // anchor (0 + 10 + 6, 0 + 5 + 6)
    EXPECT_EQ(r, (RECT{11, 8, 22, 15}));

    // The label stands 9 pixels outside the radius 10 along the stored direction, hence the 19.
    CircleObject c = MakeCircleObject({0, 0}, 10);
    c.labelDirX = 0.6f;
    c.labelDirY = 0.8f;
    c.labelWidth = 4;
    c.labelHeight = 4;
    GetLabelRect(c, r);   // anchor (round(19 * 0.6), round(19 * 0.8)) = (11, 15)
    EXPECT_EQ(r, (RECT{9, 13, 14, 18}));

    GeoObject button;
    button.kind = okButton;
    button.bounds = {1, 2, 3, 4};
    GetLabelRect(button, r);
    EXPECT_EQ(r, button.bounds);

    // A table's label is its header strip: a column left of it, or a row
    // above it when flipped; the header width sits in labelWidth.
    TableObject table;
    table.kind = okTable;
    table.bounds = {100, 50, 300, 150};
    table.labelWidth = 40;
    table.rowHeight = 18;
    GetLabelRect(table, r);
    EXPECT_EQ(r, (RECT{60, 50, 100, 150}));
    table.flipped = 1;
    GetLabelRect(table, r);
    EXPECT_EQ(r, (RECT{100, 32, 300, 50}));
}

// The first vertex is the centre and the second lies on the circle, so the radius is 60 - 50 = 10.
// The gap of 9 is the one used for plain circles.
TEST(LabelRect, circle_interior_uses_the_label_gap)
{
    InteriorStore store;
    InteriorObject* in = store.Make({{50, 50}, {60, 50}}, true);
    ASSERT_NE(in, nullptr);
    in->labelDirX = 1;
    in->labelDirY = 0;
    in->labelWidth = 2;
    in->labelHeight = 2;
    RECT r;
    GetLabelRect(*in, r);   // anchor (50 + 10 + 9, 50)
    EXPECT_EQ(r, (RECT{68, 49, 71, 52}));
}

// One block holds the screen vertices followed by the world vertices, so the world part starts
// after as many screen points as there are vertices, here 3. A different count moves that start.
// The casts only make the two pointer types comparable.
TEST(PolygonVertices, world_vertices_follow_the_screen_vertices)
{
    InteriorStore store;
    InteriorObject* in = store.Make({{1, 2}, {3, 4}, {5, 6}});
    ASSERT_NE(in, nullptr);
    RealPoint* world = GetPolygonWorldVertices(*in);
    EXPECT_EQ(static_cast<void*>(world), static_cast<void*>(InteriorScreenVertices(in) + 3));
    EXPECT_EQ(world[2].y, 6);
}

} // namespace
} // namespace vistrel
