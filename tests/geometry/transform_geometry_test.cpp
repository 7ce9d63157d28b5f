// Transformation parameters, point and object maps, and images of
// transformations, against worked cases and long double references.
#include "geometry/transform_geometry.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>
#include <random>

#include "geometry/circle_geometry.h"
#include "geometry/screen_geometry.h"
#include "geomath_fixture.h"
#include "geomath_reference.h"
#include "model/messages.h"

namespace vistrel {
namespace {

using reference::L;
using testing::DrawingTest;
using testing::InteriorStore;
using testing::MakeArcObject;
using testing::MakeCircleObject;
using testing::MakePointObject;
using testing::MakeStraightObject;

// Widens a float point to the long double reference type, which loses nothing. Inside the point
// map test a local variable of the same name hides this function.
reference::Pt P(RealPoint p) { return {p.x, p.y}; }

// Each test sets the globals it relies on; they are shared scratch.
class TransformTest : public DrawingTest {
protected:
    // The starting values are the ones that change nothing: angle 0, zero vector, ratio 1 and
    // centre at the origin. Several tests rely on them, such as the quarter turn, which never sets
    // a centre. The constants are set up here, before RightAngle is read.
    void SetUp() override
    {
        DrawingTest::SetUp();
        InitTransformConstants();
        TransformAngle = 0;
        TransformVector = {};
        DragDilationRatio = 1;
        TransformCentre = {};
    }
};

// Allowed error for a result of the given size. The factor 2e-6 is about 17 float rounding steps,
// and the small fixed part keeps the bound above zero near the origin. For 5e4 it comes to about
// 0.1 pixel.
L Tol(L magnitude) { return 2e-6L * (1 + std::fabs(magnitude)) + 1e-6L; }

// About the origin a quarter turn takes (x, y) to (y, -x) with no rounding at all. The cosine of
// the float nearest pi/2 is about -4.4e-8, not 0, so the general formula would leave an error of
// up to roughly 0.0009 at 20000.
TEST_F(TransformTest, quarter_turn_is_exact)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> coord(-20000, 20000);
    TransformAngle = RightAngle;
    for (int i = 0; i < 2000; ++i) {
        RealPoint p{coord(rng), coord(rng)}, q;
        RotatePoint(p, q);
        // Bit patterns are compared because == treats 0 and -0 as equal. Adding 0.0f turns a
        // negative zero in y into a positive one, which is the form expected of the result.
        EXPECT_EQ(std::bit_cast<uint32_t>(q.x), std::bit_cast<uint32_t>(p.y + 0.0f));
        EXPECT_EQ(std::bit_cast<uint32_t>(q.y), std::bit_cast<uint32_t>(-p.x));
    }
    // The opposite turn takes (x, y) to (-y, x), so (3, 7) becomes (-7, 3).
    TransformAngle = MinusRightAngle;
    RealPoint q;
    RotatePoint({3, 7}, q);
    EXPECT_EQ(q.x, -7);
    EXPECT_EQ(q.y, 3);
}

// Object records hold angles as floats. A constant kept as the double pi/2 would not equal the
// stored float, so the constants have to carry the float's own rounded value for an exact
// comparison to work.
TEST_F(TransformTest, right_angle_constants_compare_with_a_stored_angle)
{
    float stored = static_cast<float>(std::numbers::pi / 2);
    EXPECT_EQ(stored, RightAngle);
    EXPECT_EQ(-stored, MinusRightAngle);
}

// The sine of the float nearest pi is not exactly zero, so a small tolerance is needed here,
// unlike for the quarter turn.
TEST_F(TransformTest, half_turn_goes_through_the_general_formula)
{
    TransformAngle = static_cast<float>(std::numbers::pi);
    TransformCentre = {100, 100};
    RealPoint q;
    RotatePoint({110, 100}, q);
    EXPECT_NEAR(q.x, 90, 1e-4);
    EXPECT_NEAR(q.y, 100, 1e-4);
}

// Rotation and dilation are compared with formulas, reflection with properties a mirror image must
// have. Coordinates reach at most 5000 + 4 * 10000 = 45000, which is why the tolerance is taken
// for 5e4.
TEST_F(TransformTest, point_maps_agree_with_the_reference)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coord(-5000, 5000), angle(-7, 7), ratio(-4, 4);
    for (int i = 0; i < 5000; ++i) {
        RealPoint p{coord(rng), coord(rng)}, c{coord(rng), coord(rng)}, a{coord(rng), coord(rng)},
            b{coord(rng), coord(rng)}, q;
        // The maps read the centre, angle and ratio from globals, so these are set before each
        // call. The centre stays in force for both the rotation and the dilation.
        TransformCentre = c;
        TransformAngle = angle(rng);
        RotatePoint(p, q);
        // Counter-clockwise on the screen with y down: the matrix (cos, sin; -sin, cos).
        L th = TransformAngle, dx = p.x - L(c.x), dy = p.y - L(c.y);
        EXPECT_NEAR(q.x, c.x + dx * std::cos(th) + dy * std::sin(th), Tol(5e4));
        EXPECT_NEAR(q.y, c.y - dx * std::sin(th) + dy * std::cos(th), Tol(5e4));

        DragDilationRatio = ratio(rng);
        DilatePoint(p, q);
        EXPECT_NEAR(q.x, c.x + dx * DragDilationRatio, Tol(5e4));
        EXPECT_NEAR(q.y, c.y + dy * DragDilationRatio, Tol(5e4));

        ReflectPoint(p, a, b, q);
        // The mirror keeps distances to a and b and the midpoint lies on the line.
        reference::Pt P{p.x, p.y}, Q{q.x, q.y}, A{a.x, a.y}, B{b.x, b.y};
        EXPECT_NEAR(reference::Distance(Q, A), reference::Distance(P, A), 1e-2) << i;
        EXPECT_NEAR(reference::Distance(Q, B), reference::Distance(P, B), 1e-2) << i;
        reference::Pt mid = (P + Q) * 0.5L;
        // The cross product divided by the mirror's length is the distance of the midpoint from
        // the mirror line, in pixels.
        EXPECT_NEAR(reference::Cross(B - A, mid - A) / reference::Length(B - A), 0, 1e-2) << i;
    }
}

// Two equal mirror points give no direction, and the foot of the perpendicular would need a
// division by zero. The point map hands the point back as it was. The recomputation of an image
// treats the same mirror as undefined, as the last test shows.
TEST_F(TransformTest, reflection_in_a_degenerate_mirror_leaves_the_point)
{
    RealPoint q;
    ReflectPoint({3, 4}, {1, 1}, {1, 1}, q);
    EXPECT_EQ(q.x, 3);
    EXPECT_EQ(q.y, 4);
}

// The vector's y counts upward while the drawing's y grows downward, so y is subtracted: 2 - (-10)
// = 12.
TEST_F(TransformTest, translation_vector_is_taken_upward)
{
    TransformVector = {10, -10};
    RealPoint q;
    TranslatePoint({1, 2}, q);
    EXPECT_EQ(q.x, 11);
    EXPECT_EQ(q.y, 12);
}

// Three points, the expected ratio of the distance p1-p3 to p1-p2, and whether a ratio exists. The
// ratio is negative when p3 lies behind p1 as seen towards p2.
struct SignedRatioCase {
    RealPoint p1, p2, p3;
    float ratio;
    bool ok;
};

TEST_F(TransformTest, signed_point_ratio)
{
    const SignedRatioCase cases[] = {
        {{0, 0}, {1, 0}, {-2, 0}, -2, true},
        {{0, 0}, {1, 0}, {2, 0}, 2, true},
        {{0, 0}, {0, 0}, {2, 0}, 0, false},
        {{5, 5}, {6, 5}, {5, 5}, 0, true},
        {{0, 0}, {2, 0}, {0, 3}, 1.5f, true},    // a right angle is not beyond
        {{0, 0}, {2, 0}, {-1, 3}, -1.5811388f, true},
    };
    for (const auto& c : cases) {
        // The flag starts with the opposite of the expected answer, so the function has to write
        // it in both the good and the failing cases.
        bool ok = !c.ok;
        float r = GetSignedPointRatio(c.p1, c.p2, c.p3, ok);
        EXPECT_EQ(ok, c.ok);
        EXPECT_NEAR(r, c.ratio, 1e-6);
    }
}

// The second length is the divisor, so a zero second segment returns 0 and clears the flag. The
// next call gives 3 / 12 = 0.25 and has to set the flag again itself.
TEST_F(TransformTest, length_ratio_of_a_zero_segment_fails)
{
    StraightObject a = MakeStraightObject({0, 0}, {3, 0}), b = MakeStraightObject({1, 1}, {1, 1});
    bool ok = true;
    EXPECT_EQ(GetLengthRatio(a, b, ok), 0);
    EXPECT_FALSE(ok);
    StraightObject c = MakeStraightObject({0, 0}, {0, 12});
    EXPECT_FLOAT_EQ(GetLengthRatio(a, c, ok), 0.25f);
    EXPECT_TRUE(ok);
}

// The two points are both input and output. The segment keeps its length of 10 and is centred on
// (40, 30), so it ends 5 above and 5 below.
TEST_F(TransformTest, perpendicular_through_a_point)
{
    RealPoint p1{0, 0}, p2{10, 0};
    MakePerpendicularThrough({40, 30}, p1, p2);
    EXPECT_FLOAT_EQ(p1.x, 40);
    EXPECT_FLOAT_EQ(p1.y, 25);
    EXPECT_FLOAT_EQ(p2.x, 40);
    EXPECT_FLOAT_EQ(p2.y, 35);
}

TEST_F(TransformTest, perpendicular_and_parallel_keep_length_and_centre)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coord(-3000, 3000);
    for (int i = 0; i < 2000; ++i) {
        RealPoint a{coord(rng), coord(rng)}, b{coord(rng), coord(rng)}, q{coord(rng), coord(rng)};
        // The original direction is taken from a and b themselves, since both functions overwrite
        // the points they are given.
        reference::Pt d{L(b.x) - a.x, L(b.y) - a.y};
        RealPoint p1 = a, p2 = b;
        MakePerpendicularThrough(q, p1, p2);
        reference::Pt e{L(p2.x) - p1.x, L(p2.y) - p1.y};
        EXPECT_NEAR(reference::Length(e), reference::Length(d), 2e-3);
        // Dividing by the length of d turns the dot product into the part of the new segment that
        // runs along the old one, in pixels. The cross product below does the same for the part
        // across it.
        EXPECT_NEAR(reference::Dot(e, d) / reference::Length(d), 0, 2e-3);
        EXPECT_NEAR((L(p1.x) + p2.x) / 2, q.x, 2e-3);
        EXPECT_NEAR((L(p1.y) + p2.y) / 2, q.y, 2e-3);
        // The first call has replaced both points, so they are restored before the parallel is
        // built.
        p1 = a;
        p2 = b;
        MakeParallelThrough(q, p1, p2);
        e = {L(p2.x) - p1.x, L(p2.y) - p1.y};
        EXPECT_NEAR(reference::Cross(e, d) / reference::Length(d), 0, 2e-3);
        EXPECT_NEAR((L(p1.x) + p2.x) / 2, q.x, 2e-3);
    }
}

// The range check covers the far side of the circle as well as its centre: 149950 + 100 passes
// 150000 although the ratio is 1 and nothing moves.
TEST_F(TransformTest, dilating_a_circle_past_150000_makes_it_undefined)
{
    CircleObject c = MakeCircleObject({149950, 0}, 100);
    TransformCentre = {0, 0};
    DragDilationRatio = 1;
    bool defined = true;
    DilateObjectInPlace(c, defined);
    EXPECT_FALSE(defined);
    CircleObject d = MakeCircleObject({100, 0}, 100);
    // A negative ratio sends the centre to the other side, while the radius is scaled by the size
    // of the ratio and stays positive. The flag still holds false from the first circle, so
    // success has to set it again.
    DragDilationRatio = -2;
    DilateObjectInPlace(d, defined);
    EXPECT_TRUE(defined);
    EXPECT_FLOAT_EQ(d.position.x, -200);
    EXPECT_FLOAT_EQ(d.radius, 200);
    EXPECT_EQ(d.screenRadius, 200);
}

// A failed dilation does not restore the object: the world position is already 1000 * 200, while
// the screen position is still the old one. A caller has to heed the flag before using the object.
TEST_F(TransformTest, dilated_point_out_of_range_keeps_its_partial_values)
{
    PointObject p = MakePointObject(1000, 10);
    TransformCentre = {0, 0};
    DragDilationRatio = 200;
    bool defined = true;
    DilateObjectInPlace(p, defined);
    EXPECT_FALSE(defined);
    EXPECT_FLOAT_EQ(p.position.x, 200000);   // written before the check
    EXPECT_EQ(p.screenPos.x, 1000);          // screen data untouched
}

// Only the upper left corner is dilated, from (10, 20) to (20, 40). The width 50 and height 20 are
// then added unchanged, which gives 70 and 60.
TEST_F(TransformTest, dilated_caption_keeps_its_size)
{
    GeoObject text;
    text.kind = okText;
    text.defined = 1;
    text.bounds = {10, 20, 60, 40};
    TransformCentre = {0, 0};
    DragDilationRatio = 2;
    bool defined = false;
    DilateObjectInPlace(text, defined);
    EXPECT_TRUE(defined);
    EXPECT_EQ(text.bounds, (RECT{20, 40, 70, 60}));
}

// The centre of dilation is the circle's own centre, so only the second vertex moves, from 20 to
// 10 + 3 * 10 = 40. The new radius 30 gives the box from 10 - 30 to 10 + 30 + 1.
TEST_F(TransformTest, dilated_circle_interior_gets_the_square_around_its_centre)
{
    InteriorStore store;
    InteriorObject* in = store.Make({{10, 10}, {20, 10}}, true);
    ASSERT_NE(in, nullptr);
    TransformCentre = {10, 10};
    DragDilationRatio = 3;
    bool defined = false;
    DilateObjectInPlace(*in, defined);
    EXPECT_TRUE(defined);
    EXPECT_EQ(InteriorScreenVertices(in)[1].x, 40);
    EXPECT_EQ(in->bounds, (RECT{-20, -20, 41, 41}));
}

// A reflection reverses the turning sense, whereas a stored arc runs from its start to its end
// with falling angle. The image therefore starts at the mirror of the source's end, and the flag
// for the order of the points is inverted.
TEST_F(TransformTest, reflected_arc_exchanges_its_ends_and_order)
{
    ArcObject source = MakeArcObject({0, 0}, 10, 8, 6);   // from right to above
    source.pointsInOrder = 1;
    StraightObject mirror = MakeStraightObject({0, -100}, {0, 100}, strLine);   // the y axis
    // The image starts with another centre, radius and angles, so whatever the reflection failed
    // to write would show.
    ArcObject image = MakeArcObject({5, 5}, 1, 8, 9);
    ReflectObject(source, mirror, image);
    EXPECT_EQ(image.pointsInOrder, 0);
    EXPECT_NEAR(image.startPoint.x, -source.endPoint.x, 1e-5);
    EXPECT_NEAR(image.startPoint.y, source.endPoint.y, 1e-5);
    EXPECT_NEAR(image.endPoint.x, -source.startPoint.x, 1e-5);
    EXPECT_FLOAT_EQ(image.radius, 10);
    // The image runs from above to the left (4 or 12: the left lies on the seam).
    EXPECT_NEAR(std::fmod(image.startAngle, 8), 6, 1e-5);
    EXPECT_NEAR(std::fmod(image.endAngle, 8), 4, 1e-5);
    EXPECT_GE(image.startAngle, image.endAngle);
    EXPECT_EQ(image.bounds, (RECT{-10, -10, 0, 0}));
}

// Counter-clockwise on the screen lowers the arc angles, and a quarter turn is 2 units: the start
// goes from 10 to 8 and the end from 8 to 6. The start is compared by remainder because 8 and 0
// are both the direction to the right.
TEST_F(TransformTest, rotated_arc_turns_its_angles)
{
    ArcObject arc = MakeArcObject({0, 0}, 10, 10, 8);   // from below to right
    TransformCentre = {0, 0};
    TransformAngle = RightAngle;   // a quarter turn counter-clockwise on the screen
    RotateObjectInPlace(arc);
    EXPECT_NEAR(arc.startPoint.x, 10, 1e-5);   // below -> right
    EXPECT_NEAR(arc.startPoint.y, 0, 1e-5);
    EXPECT_NEAR(arc.endPoint.y, -10, 1e-5);    // right -> above
    EXPECT_NEAR(std::fmod(arc.startAngle, 8), 0, 1e-5);
    EXPECT_NEAR(arc.endAngle, 6, 1e-5);
}

// The vector (5, 2) counts upward, so on the screen all the boxes move by (5, -2). The circle's
// square, for instance, goes from (-10, -10, 11, 11) to (-5, -12, 16, 9).
TEST_F(TransformTest, translated_arc_moves_its_box_by_the_screen_vector)
{
    ArcObject arc = MakeArcObject({0, 0}, 10, 8, 6);
    arc.bounds = {0, -10, 11, 0};
    TransformVector = {5, 2};
    TranslateObjectInPlace(arc);
    EXPECT_EQ(arc.bounds, (RECT{5, -12, 16, -2}));
    EXPECT_EQ(arc.screenPos, (POINT{5, -2}));
    EXPECT_EQ(arc.circleRect, (RECT{-5, -12, 16, 9}));
}

// The place of the label belongs to each arc on its own. The image keeps its 1.75 while the
// position, radius and square are taken from the source.
TEST_F(TransformTest, copy_of_arc_geometry_leaves_the_label)
{
    ArcObject source = MakeArcObject({3, 4}, 10, 8, 6);
    source.labelParameter = 1.25f;
    ArcObject image;
    image.labelParameter = 1.75f;
    CopyArcGeometry(image, source);
    EXPECT_EQ(image.position.x, 3);
    EXPECT_EQ(image.radius, 10);
    EXPECT_EQ(image.circleRect, source.circleRect);
    EXPECT_EQ(image.labelParameter, 1.75f);
}

// A ratio of 0 sends a point to the centre, which is still a proper point. A circle would shrink
// to radius 0, so its image becomes undefined.
TEST_F(TransformTest, dilation_by_zero)
{
    PointObject source = MakePointObject(30, 40), centre = MakePointObject(10, 10);
    PointObject image = MakePointObject(0, 0, ckDilateFixed);
    image.param1.real = 0;
    Link(image, {&source, &centre});
    RecomputeTransformationImage(image);
    EXPECT_TRUE(image.defined);
    EXPECT_EQ(image.position.x, 10);
    EXPECT_EQ(image.position.y, 10);

    CircleObject circle = MakeCircleObject({30, 40}, 5);
    CircleObject circleImage = MakeCircleObject({0, 0}, 1);
    circleImage.construction = ckDilateFixed;
    circleImage.param1.real = 0;
    Link(circleImage, {&circle, &centre});
    RecomputeTransformationImage(circleImage);
    EXPECT_FALSE(circleImage.defined);
}

// The centre is written to the shared global before the angle is worked out. The angle fails here
// because its first point lies on its vertex, yet the centre (7, 9) must be in place. Setting it
// only after success would change what later readers of the global see.
TEST_F(TransformTest, centre_is_stored_although_the_marked_angle_is_degenerate)
{
    PointObject source = MakePointObject(30, 40), centre = MakePointObject(7, 9);
    PointObject a = MakePointObject(5, 5), v = MakePointObject(5, 5), c = MakePointObject(8, 1);
    PointObject image = MakePointObject(0, 0, ckRotateByMarkedAngle);
    Link(image, {&source, &centre, &a, &v, &c});
    TransformCentre = {0, 0};
    RecomputeTransformationImage(image);
    EXPECT_FALSE(image.defined);
    EXPECT_EQ(TransformCentre.x, 7);
    EXPECT_EQ(TransformCentre.y, 9);
}

// The sign of y is turned twice. The marked step of 10 down is returned as -10 because the vector
// counts upward, and applying it turns it back, so the image ends 10 lower, at 2 + 10 = 12.
TEST_F(TransformTest, image_follows_a_marked_vector_on_the_screen)
{
    PointObject source = MakePointObject(1, 2), from = MakePointObject(0, 0), to = MakePointObject(10, 10);
    PointObject image = MakePointObject(0, 0, ckTranslateByVector);
    Link(image, {&source, &from, &to});
    float dx = 0, dy = 0;
    ASSERT_TRUE(GetTranslationVector(image, dx, dy));
    EXPECT_EQ(dx, 10);
    EXPECT_EQ(dy, -10);
    RecomputeTransformationImage(image);
    EXPECT_EQ(image.position.x, 11);
    EXPECT_EQ(image.position.y, 12);
}

TEST_F(TransformTest, measured_translations)
{
    PointObject source = MakePointObject(0, 0);
    // In the drawing's distance unit, converted to pixels.
    Measurement m1 = testing::MakeMeasurement(3.0), m2 = testing::MakeMeasurement(4.0);
    // Pixels in one drawing unit. The expected values are built from it, so they do not depend on
    // the size of the unit.
    const double unit = UnitsToDistance(1.0);

    // In the mixed constructions param1 holds the part that is not measured: the fixed dy, the
    // fixed dx, or for a measured distance the angle. At pi/2 the whole distance goes into dy and
    // dx is 0.
    struct Case {
        uint8_t construction;
        float param1;
        double dx, dy;
    } cases[] = {
        {ckTranslateMeasuredBoth, 0, 3 * unit, 3 * unit},
        {ckTranslateMeasuredDx, 7, 3 * unit, 7},
        {ckTranslateMeasuredDy, 7, 7, 3 * unit},
        {ckTranslateMeasuredDxDy, 0, 3 * unit, 4 * unit},
        {ckTranslateMeasuredDistance, static_cast<float>(std::numbers::pi / 2), 0, 3 * unit},
    };
    for (const Case& c : cases) {
        PointObject image = MakePointObject(0, 0, c.construction);
        image.param1.real = c.param1;
        // Both measurements are linked in each case, but only the construction with separate dx
        // and dy has the second value in its result.
        Link(image, {&source, &m1, &m2});
        // Both outputs start at -1, a value no case expects, so a component left unwritten is
        // noticed.
        float dx = -1, dy = -1;
        ASSERT_TRUE(GetTranslationVector(image, dx, dy)) << int(c.construction);
        EXPECT_NEAR(dx, c.dx, 1e-4) << int(c.construction);
        EXPECT_NEAR(dy, c.dy, 1e-4) << int(c.construction);
    }
    // Both ways by the one measured value: right and up on the screen.
    PointObject image = MakePointObject(0, 0, ckTranslateMeasuredBoth);
    Link(image, {&source, &m1});
    RecomputeTransformationImage(image);
    EXPECT_NEAR(image.position.x, 3 * unit, 1e-4);
    EXPECT_NEAR(image.position.y, -3 * unit, 1e-4);

    // With the record's value marked as undefined there is no vector, and the function reports
    // that by its return value.
    m1.valueDefined = 0;
    float dx = 0, dy = 0;
    EXPECT_FALSE(GetTranslationVector(image, dx, dy));
}

// The measured number serves directly as the ratio, 10 * 2.5 = 25, whereas as a rotation it is
// first converted from the drawing's angle unit.
TEST_F(TransformTest, rotation_and_dilation_by_measure)
{
    PointObject source = MakePointObject(10, 0), centre = MakePointObject(0, 0);
    Measurement m = testing::MakeMeasurement(2.5);
    PointObject dilated = MakePointObject(0, 0, ckDilateByMeasure);
    Link(dilated, {&source, &centre, &m});
    RecomputeTransformationImage(dilated);
    EXPECT_TRUE(dilated.defined);
    EXPECT_FLOAT_EQ(dilated.position.x, 25);

    PointObject rotated = MakePointObject(0, 0, ckRotateByMeasure);
    Link(rotated, {&source, &centre, &m});
    float angle = 0;
    ASSERT_TRUE(GetRotationAngle(rotated, angle));
    EXPECT_FLOAT_EQ(angle, static_cast<float>(UnitsToAngle(2.5)));

    m.valueDefined = 0;
    RecomputeTransformationImage(rotated);
    EXPECT_FALSE(rotated.defined);

    // A values service, once installed, answers instead of the record.
    GetScreenGeometryHooks().measuredValue = [](const GeoObject&, double& value) {
        value = 4;
        return true;
    };
    RecomputeTransformationImage(dilated);
    EXPECT_FLOAT_EQ(dilated.position.x, 40);
    // A parent that is no measurement has no value.
    GetScreenGeometryHooks().measuredValue = nullptr;
    PointObject notMeasured = MakePointObject(0, 0, ckDilateByMeasure);
    Link(notMeasured, {&source, &centre, &centre});
    RecomputeTransformationImage(notMeasured);
    EXPECT_FALSE(notMeasured.defined);
}

TEST_F(TransformTest, parents_of_the_wrong_kind_give_no_image)
{
    // Files can be damaged: an image whose source has another kind, or whose
    // centre or vector ends are not points, is undefined and reads nothing
    // beyond the parents' records.
    PointObject source = MakePointObject(1, 2), centre = MakePointObject(0, 0);
    // The circle is used in turn as a centre, as the start of a vector and as both segments of a
    // ratio. The first image has the reverse mismatch, a circle built from a point.
    CircleObject circle = MakeCircleObject({5, 5}, 3);
    CircleObject circleImage = MakeCircleObject({0, 0}, 1);
    circleImage.construction = ckRotateFixed;
    Link(circleImage, {&source, &centre});
    RecomputeTransformationImage(circleImage);
    EXPECT_FALSE(circleImage.defined);

    PointObject rotated = MakePointObject(0, 0, ckRotateFixed);
    Link(rotated, {&source, &circle});
    RecomputeTransformationImage(rotated);
    EXPECT_FALSE(rotated.defined);

    PointObject moved = MakePointObject(0, 0, ckTranslateByVector);
    Link(moved, {&source, &circle, &centre});
    float dx = 0, dy = 0;
    EXPECT_FALSE(GetTranslationVector(moved, dx, dy));

    PointObject scaled = MakePointObject(0, 0, ckDilateBySegmentRatio);
    Link(scaled, {&source, &centre, &circle, &circle});
    float ratio = 0;
    EXPECT_FALSE(GetDilationRatio(scaled, ratio));
}

// The reference map of one point under each family, in long double.
struct ReferenceMap {
    uint8_t construction;
    reference::Pt (*map)(reference::Pt p, reference::Pt centre, L parameter, reference::Pt mirrorA,
                         reference::Pt mirrorB);
};

// The step is written out here and must match the 30 and 40 that the image test stores in param1
// and param2. Change them together.
reference::Pt RefTranslate(reference::Pt p, reference::Pt, L, reference::Pt, reference::Pt)
{
    return {p.x + 30, p.y - 40};   // (30, 40) with 40 taken upward
}
// With y growing downward the sine terms have the opposite signs to the usual matrix: at a quarter
// turn (1, 0) goes to (0, -1), which is up on the screen.
reference::Pt RefRotate(reference::Pt p, reference::Pt c, L a, reference::Pt, reference::Pt)
{
    reference::Pt d = p - c;
    return {c.x + d.x * std::cos(a) + d.y * std::sin(a), c.y - d.x * std::sin(a) + d.y * std::cos(a)};
}
reference::Pt RefDilate(reference::Pt p, reference::Pt c, L k, reference::Pt, reference::Pt)
{
    return c + (p - c) * k;
}
// Projects the point onto the mirror line and goes the same distance beyond the foot. The mirror
// points must differ, as the squared length is the divisor.
reference::Pt RefReflect(reference::Pt p, reference::Pt, L, reference::Pt a, reference::Pt b)
{
    reference::Pt d = b - a;
    reference::Pt foot = a + d * (reference::Dot(p - a, d) / reference::Dot(d, d));
    return foot * 2 - p;
}

// Each round draws new parents and passes one object of each kind through the four families, so
// the same parameters are checked on points, straights, circles, polygons and arcs.
TEST_F(TransformTest, images_of_every_kind_agree_with_the_reference_maps)
{
    // Tolerance 5e-3 pixels on coordinates up to a few thousand; circle radii
    // scale by |ratio|; arc images keep their end points on their circle.
    const ReferenceMap maps[] = {{ckTranslateFixed, RefTranslate},
                                 {ckRotateFixed, RefRotate},
                                 {ckDilateFixed, RefDilate},
                                 {ckReflect, RefReflect}};
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> coord(-800, 800), angle(-3, 3), ratio(-2.5f, 2.5f), radius(1, 300);
    InteriorStore store;
    auto near = [](RealPoint got, reference::Pt want, const char* what) {
        EXPECT_NEAR(got.x, want.x, 5e-3) << what;
        EXPECT_NEAR(got.y, want.y, 5e-3) << what;
    };
    for (int round = 0; round < 200; ++round) {
        for (const ReferenceMap& m : maps) {
            PointObject centre = MakePointObject(coord(rng), coord(rng));
            StraightObject mirror = MakeStraightObject({coord(rng), coord(rng)}, {coord(rng), coord(rng)}, strLine);
            float parameter = m.construction == ckRotateFixed ? angle(rng) : ratio(rng);
            // Ratios near zero are replaced, because a circle dilated by zero has no defined image
            // and the assertions below expect one.
            if (m.construction == ckDilateFixed && std::fabs(parameter) < 0.05f) parameter = 0.5f;
            // The second parent is the mirror for a reflection and the centre otherwise. A
            // translation is given the centre too, though its reference formula does not use it.
            GeoObject* second = m.construction == ckReflect ? static_cast<GeoObject*>(&mirror) : &centre;
            reference::Pt c{centre.position.x, centre.position.y};
            reference::Pt ma = P(mirror.position), mb = P(mirror.position2);
            // Maps a source point by the reference formula with this round's centre, parameter and
            // mirror, so the checks below only name the point.
            auto ref = [&](RealPoint p) { return m.map(P(p), c, parameter, ma, mb); };
            auto prepare = [&](GeoObject& image, GeoObject& source) {
                image.construction = m.construction;
                image.param1.real = parameter;
                image.param2.real = 40;
                // This has to follow the general assignment to param1, since a translation keeps
                // its dx there and the drawn ratio would otherwise stay in place.
                if (m.construction == ckTranslateFixed) image.param1.real = 30;
                Link(image, {&source, second});
            };

            PointObject point = MakePointObject(coord(rng), coord(rng)), pointImage = MakePointObject(0, 0);
            prepare(pointImage, point);
            RecomputeTransformationImage(pointImage);
            ASSERT_TRUE(pointImage.defined);
            near(pointImage.position, ref(point.position), "point");

            StraightObject seg = MakeStraightObject({coord(rng), coord(rng)}, {coord(rng), coord(rng)});
            StraightObject segImage = MakeStraightObject({0, 0}, {1, 1});
            prepare(segImage, seg);
            RecomputeTransformationImage(segImage);
            ASSERT_TRUE(segImage.defined);
            near(segImage.position, ref(seg.position), "straight");
            near(segImage.position2, ref(seg.position2), "straight");
            // The stored difference must belong to the new end points. A tolerance is left because
            // both ends have already been rounded to float.
            EXPECT_NEAR(segImage.dx, L(segImage.position2.x) - segImage.position.x, 1e-3);

            CircleObject circle = MakeCircleObject({coord(rng), coord(rng)}, radius(rng));
            CircleObject circleImage = MakeCircleObject({0, 0}, 1);
            prepare(circleImage, circle);
            RecomputeTransformationImage(circleImage);
            ASSERT_TRUE(circleImage.defined);
            near(circleImage.position, ref(circle.position), "circle");
            // Only a dilation changes the radius, and by the size of the ratio: -2 doubles it just
            // as 2 does.
            L k = m.construction == ckDilateFixed ? std::fabs(L(parameter)) : 1;
            EXPECT_NEAR(circleImage.radius, circle.radius * k, 1e-3);

            std::vector<RealPoint> vertices;
            for (int i = 0; i < 5; ++i) vertices.push_back({coord(rng), coord(rng)});
            InteriorObject* poly = store.Make(vertices);
            // The image is made with the same number of vertices as its source, five, so there is
            // a place for each mapped vertex.
            InteriorObject* polyImage = store.Make(std::vector<RealPoint>(5));
            prepare(*polyImage, *poly);
            RecomputeTransformationImage(*polyImage);
            ASSERT_TRUE(polyImage->defined);
            for (int i = 0; i < 5; ++i) {
                near(InteriorWorldVertices(polyImage)[i], ref(vertices[i]), "interior");
                // The screen vertex is compared with the rounding of the image's own world vertex,
                // not of the reference point. Near a half pixel the two could round to different
                // sides.
                POINT expected;
                RealPointToPoint(InteriorWorldVertices(polyImage)[i], expected);
                EXPECT_EQ(InteriorScreenVertices(polyImage)[i], expected);
            }

            // The start is the end plus a span between 0.5 and 7, so it is above the end and less
            // than a full turn of 8 away. Starts can exceed 8, which also covers arcs that cross
            // the seam.
            float from = std::uniform_real_distribution<float>(4, 12)(rng);
            float span = std::uniform_real_distribution<float>(0.5f, 7)(rng);
            ArcObject arc = MakeArcObject({coord(rng), coord(rng)}, radius(rng), from + span, from);
            ArcObject arcImage = MakeArcObject({0, 0}, 1, 9, 8);
            prepare(arcImage, arc);
            RecomputeTransformationImage(arcImage);
            ASSERT_TRUE(arcImage.defined);
            near(arcImage.position, ref(arc.position), "arc centre");
            // A reflection exchanges the two ends.
            const bool swapped = m.construction == ckReflect;
            near(swapped ? arcImage.endPoint : arcImage.startPoint, ref(arc.startPoint), "arc start");
            near(swapped ? arcImage.startPoint : arcImage.endPoint, ref(arc.endPoint), "arc end");
            // These two lines state the rule for stored angles: the start lies at or above the end
            // and less than one full turn beyond it. An image whose angles were mapped one by one
            // could break it at the seam.
            EXPECT_GE(arcImage.startAngle, arcImage.endAngle);
            EXPECT_LT(arcImage.startAngle, arcImage.endAngle + 8);
            // The image's span is the source's span (a dilation by a negative
            // ratio turns the arc half a turn, which keeps the span).
            EXPECT_NEAR(arcImage.startAngle - arcImage.endAngle, arc.startAngle - arc.endAngle, 1e-3);
        }
    }
}

// The mirror is the y axis, so x changes sign and y stays. This makes the screen data and bounds,
// which the random test does not compare for straights and circles, easy to work out by hand.
TEST_F(TransformTest, images_of_each_kind_under_reflection)
{
    StraightObject mirror = MakeStraightObject({0, -50}, {0, 50}, strLine);
    InteriorStore store;

    StraightObject seg = MakeStraightObject({10, 5}, {20, 7});
    StraightObject segImage = MakeStraightObject({0, 0}, {1, 1});
    segImage.construction = ckReflect;
    Link(segImage, {&seg, &mirror});
    RecomputeTransformationImage(segImage);
    EXPECT_FLOAT_EQ(segImage.position.x, -10);
    EXPECT_FLOAT_EQ(segImage.position2.x, -20);
    EXPECT_EQ(segImage.screenPos2, (POINT{-20, 7}));

    CircleObject circle = MakeCircleObject({30, 40}, 6);
    CircleObject circleImage = MakeCircleObject({0, 0}, 1);
    circleImage.construction = ckReflect;
    Link(circleImage, {&circle, &mirror});
    RecomputeTransformationImage(circleImage);
    EXPECT_FLOAT_EQ(circleImage.position.x, -30);
    EXPECT_FLOAT_EQ(circleImage.radius, 6);
    // The centre is now (-30, 40) with radius 6: the left is -30 - 6 = -36 and the right, one past
    // the edge, is -30 + 6 + 1 = -23.
    EXPECT_EQ(circleImage.bounds, (RECT{-36, 34, -23, 47}));

    InteriorObject* poly = store.Make({{1, 1}, {5, 1}, {5, 4}});
    InteriorObject* polyImage = store.Make({{0, 0}, {0, 0}, {0, 0}});
    polyImage->construction = ckReflect;
    Link(*polyImage, {poly, &mirror});
    RecomputeTransformationImage(*polyImage);
    EXPECT_FLOAT_EQ(InteriorWorldVertices(polyImage)[2].x, -5);
    EXPECT_EQ(InteriorScreenVertices(polyImage)[1], (POINT{-5, 1}));
    // The largest x is now -1, from the vertex that was at 1, so the exclusive right edge is 0.
    // The bottom is 4 + 1 = 5.
    EXPECT_EQ(polyImage->bounds, (RECT{-5, 1, 0, 5}));

    // A mirror with both points at the same place has no direction. Here the image is marked
    // undefined, while ReflectPoint alone returns the point unchanged.
    StraightObject degenerate = MakeStraightObject({3, 3}, {3, 3}, strLine);
    PointObject p = MakePointObject(1, 1), pImage = MakePointObject(0, 0, ckReflect);
    Link(pImage, {&p, &degenerate});
    RecomputeTransformationImage(pImage);
    EXPECT_FALSE(pImage.defined);
}

} // namespace
} // namespace vistrel
