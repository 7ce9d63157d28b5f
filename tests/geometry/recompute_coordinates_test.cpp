// Coordinate systems, axes and plotted objects: the limits each kind keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "figure.h"
#include "geometry/recompute.h"

namespace vistrel {
namespace {

using testing::Figure;
using testing::P;

// Recomputes coordinate systems, axes and plotted objects, and checks where they land and when
// they become undefined. Each test builds a figure with an origin and a unit length, makes an
// object from its parents, calls RecomputeObject and reads the defined flag and the position. A
// plotted position is the origin plus value times unit, with y subtracted because it grows upward
// in the system but downward on the screen. After a parent changes, its dependants have to be
// recomputed explicitly.
TEST(RecomputeCoordinates, plotted_line_at_exactly_10000_pixels_is_undefined)
{
    struct Case {
        double value;
        bool defined;
    };
    // With a unit of 50 pixels, 200 lands exactly on 10000 and is refused, while 199.99 gives
    // 9999.5 and is kept.
    const Case cases[] = {{200, false}, {199.99, true}, {-200, false}, {-199.99, true}};
    for (uint8_t code : {ckPlotX, ckPlotY}) {
        for (const Case& c : cases) {
            Figure f;
            CoordSystemObject* cs = f.CoordSystem(P(0, 0), 50);
            GeoObject* line = f.Make(okStraight, code, {f.Measure(c.value), cs}, 0, tiLine);
            RecomputeObject(*line);
            EXPECT_EQ(line->defined != 0, c.defined) << int(code) << " " << c.value;
        }
    }
}

TEST(RecomputeCoordinates, fixed_plotted_point_reaches_only_x_10000_but_y_15000)
{
    struct Case {
        float x, y;
        bool defined;
    };
    // The limits are not symmetric: 12000 to the right is refused although -14999 to the left is
    // kept. Vertically both directions reach just short of 15000.
    const Case cases[] = {
        {12000, 0, false}, {9999, 0, true}, {0, 12000, true}, {0, -14999, true},
        {0, 15000, false}, {-14999, 0, true}, {-15000, 0, false},
    };
    for (const Case& c : cases) {
        Figure f;
        // A unit of 1 at the origin makes the values equal to pixels.
        CoordSystemObject* cs = f.CoordSystem(P(0, 0), 1);
        GeoObject* p = f.Make(okPoint, ckPlotFixedPoint, {cs});
        p->param1.real = c.x;
        p->param2.real = -c.y;   // y of the system grows upward
        RecomputeObject(*p);
        EXPECT_EQ(p->defined != 0, c.defined) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(AsPoint(p)->position.x, c.x);   // stored in either case
        EXPECT_FLOAT_EQ(AsPoint(p)->position.y, c.y);
    }
}

TEST(RecomputeCoordinates, plotted_point_reaches_20000_vertically_but_15000_horizontally)
{
    struct Case {
        double x, y;
        bool defined;
    };
    // With the origin at y = 5000, a value of 19999 lands at screen y = -14999 and 20000 at
    // -15000.
    const Case cases[] = {{0, 19999, true}, {0, 20000, false}, {14999, 0, true}, {15000, 0, false}};
    for (const Case& c : cases) {
        Figure f;
        CoordSystemObject* cs = f.CoordSystem(P(0, 5000), 1);
        // The order of the parents matters: the y value comes first, then the system, then the x
        // value.
        GeoObject* p = f.Make(okPoint, ckPlotPoint, {f.Measure(c.y), cs, f.Measure(c.x)});
        RecomputeObject(*p);
        EXPECT_EQ(p->defined != 0, c.defined) << c.x << "," << c.y;
    }
}

TEST(RecomputeCoordinates, unit_point_left_of_the_origin_gives_a_negative_unit)
{
    Figure f;
    PointObject* origin = f.Point(100, 100);
    PointObject* unit = f.Point(60, 130);
    CoordSystemObject* cs = f.MakeAs<CoordSystemObject>(okCoordSystem, ckCoordSysByUnitPoint, {origin, unit});
    RecomputeObject(*cs);
    EXPECT_EQ(cs->defined, 1);
    // Only the horizontal distance counts, 60 - 100 = -40; the 30 pixels of height difference are
    // ignored. The sign is kept, so the x axis can run to the left.
    EXPECT_DOUBLE_EQ(cs->unitLength, -40);
    // Straight below the origin point the unit becomes zero, and nothing could be plotted with it.
    unit->position.x = 100;
    RecomputeObject(*cs);
    EXPECT_EQ(cs->defined, 0);
    // A unit of 5000 or more made by dragging keeps the system defined.
    unit->position.x = 6000;
    RecomputeObject(*cs);
    EXPECT_EQ(cs->defined, 1);
}

TEST(RecomputeCoordinates, plotted_ray_at_90_degrees_points_straight_up)
{
    Figure f;
    CoordSystemObject* cs = f.CoordSystem(P(200, 300), 40);
    StraightObject* ray = f.MakeAs<StraightObject>(okStraight, ckPlotDirection, {f.Measure(90.0), cs}, 0, tiRay);
    RecomputeObject(*ray);
    ASSERT_EQ(ray->defined, 1);
    EXPECT_FLOAT_EQ(ray->position.x, 200);
    EXPECT_FLOAT_EQ(ray->position.y, 300);
    EXPECT_NEAR(ray->position2.x, 200, 1e-4);
    // The second point lies 400 pixels from the origin, and up means a smaller y: 300 - 400 =
    // -100.
    EXPECT_NEAR(ray->position2.y, -100, 1e-4);

    f.dravel().units.angleUnit = auRadians;
    // The same right angle in the new unit, so the ray must not move.
    f.SetMeasure(GetNthParent(ray, 1), 3.14159265358979 / 2);
    RecomputeObject(*ray);
    EXPECT_NEAR(ray->position2.y, -100, 1e-4);
}

TEST(RecomputeCoordinates, axes_lie_400_pixels_long_through_the_origin)
{
    Figure f;
    CoordSystemObject* cs = f.CoordSystem(P(100, 50), 30);
    StraightObject* x = f.MakeAs<StraightObject>(okAxis, ckAxisX, {cs}, 0, tiAxis);
    StraightObject* y = f.MakeAs<StraightObject>(okAxis, ckAxisY, {cs}, 0, tiAxis);
    RecomputeObject(*x);
    RecomputeObject(*y);
    // Each axis extends 200 pixels to both sides of the origin, here from 100 - 200 to 100 + 200.
    EXPECT_FLOAT_EQ(x->position.x, -100);
    EXPECT_FLOAT_EQ(x->position.y, 50);
    EXPECT_FLOAT_EQ(x->position2.x, 300);
    EXPECT_FLOAT_EQ(x->position2.y, 50);
    EXPECT_FLOAT_EQ(y->position.x, 100);
    // The y axis starts at its lower end, 50 + 200, and runs up to 50 - 200.
    EXPECT_FLOAT_EQ(y->position.y, 250);
    EXPECT_FLOAT_EQ(y->position2.y, -150);
    EXPECT_EQ(x->screenPos, (POINT{-100, 50}));
}

TEST(RecomputeCoordinates, coordinate_system_from_a_measure_takes_its_length_in_pixels)
{
    Figure f;
    f.dravel().units.distanceUnit = duCentimetres;
    PointObject* origin = f.Point(10, 20);
    GeoObject* m = f.Measure(-2.54);
    CoordSystemObject* cs = f.MakeAs<CoordSystemObject>(okCoordSystem, ckCoordSysByMeasure, {origin, m});
    RecomputeObject(*cs);
    ASSERT_EQ(cs->defined, 1);
    EXPECT_NEAR(cs->unitLength, 96, 1e-9);   // one inch at 96 pixels per inch, taken positive
    f.SetMeasure(m, std::nullopt);
    RecomputeObject(*cs);
    EXPECT_EQ(cs->defined, 0);
    // The unit is cleared too, so the 96 from before cannot be used by mistake.
    EXPECT_EQ(cs->unitLength, 0);
}

TEST(RecomputeCoordinates, plotted_radius_of_zero_is_undefined)
{
    Figure f;
    CoordSystemObject* cs = f.CoordSystem(P(0, 0), 20);
    GeoObject* m = f.Measure(0.0);
    CircleObject* c = f.MakeAs<CircleObject>(okCircle, ckPlotRadius, {m, cs});
    RecomputeObject(*c);
    EXPECT_EQ(c->defined, 0);
    f.SetMeasure(m, -2.5);
    RecomputeObject(*c);
    ASSERT_EQ(c->defined, 1);
    // The sign of the value is dropped: 2.5 units of 20 pixels give 50.
    EXPECT_FLOAT_EQ(c->radius, 50);
    EXPECT_EQ(c->screenRadius, 50);
}

// A calculation may give a NaN (0/0): the plotted object is undefined rather
// than placed at a meaningless position.
TEST(RecomputeCoordinates, plotted_objects_of_a_nan_value_are_undefined)
{
    double nan = std::numeric_limits<double>::quiet_NaN();
    Figure f;
    CoordSystemObject* cs = f.CoordSystem(P(0, 0), 20);
    GeoObject* m = f.Measure(nan);
    GeoObject* one = f.Measure(1.0);
    // Comparisons with a NaN are false, so a test that only asks whether a value is too large
    // would let it through. The list puts the NaN in each role, including x and y of a plotted
    // point in turn.
    GeoObject* objects[] = {
        f.Make(okStraight, ckPlotX, {m, cs}, 0, tiLine),
        f.Make(okStraight, ckPlotY, {m, cs}, 0, tiLine),
        f.Make(okStraight, ckPlotDirection, {m, cs}, 0, tiRay),
        f.Make(okCircle, ckPlotRadius, {m, cs}),
        f.Make(okPoint, ckPlotPoint, {one, cs, m}),
        f.Make(okPoint, ckPlotPoint, {m, cs, one}),
        f.Make(okPoint, ckPlotPolarPoint, {one, cs, m}),
    };
    for (GeoObject* o : objects) {
        RecomputeObject(*o);
        EXPECT_EQ(o->defined, 0) << ConstructionKindName(o->construction);
    }
}

TEST(RecomputeCoordinates, unit_point_follows_its_origin_point)
{
    Figure f;
    PointObject* origin = f.Point(10, 20);
    GeoObject* u = f.Make(okPoint, ckUnitPoint, {origin});
    u->param1.real = 37.5f;
    RecomputeObject(*u);
    // The stored 37.5 is a horizontal distance from the origin point, 10 + 37.5, and y is taken
    // over unchanged.
    EXPECT_FLOAT_EQ(AsPoint(u)->position.x, 47.5f);
    EXPECT_FLOAT_EQ(AsPoint(u)->position.y, 20);
    // The half pixel is rounded up, 47.5 to 48.
    EXPECT_EQ(AsPoint(u)->screenPos, (POINT{48, 20}));
}

} // namespace
} // namespace vistrel
