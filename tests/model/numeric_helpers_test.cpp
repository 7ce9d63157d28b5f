/*
 * Pins down the small numeric, geometry and byte helpers at the values where they could go wrong:
 * ties, range ends, NaN, empty input and 16-bit overflow. Much of the point code passes through
 * the same clamped rounding, so its tests come first and later ones rely on its limits of plus and
 * minus 32767. The tests share no state and can run in any order. In the screen geometry y grows
 * downwards, which decides the signs of the angles and bearings.
 */
#include "model/numeric_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace vistrel {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(RoundToInt16Clamped, rounds_ties_to_even_and_clamps_to_plus_minus_32767)
{
    // Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The lower limit is -32767,
    // not -32768, which keeps the range symmetric; NaN of either sign ends at that lower limit.
    const struct {
        float x;
        int16_t expected;
    } cases[] = {
        {0.0f, 0},       {2.5f, 2},         {3.5f, 4},         {-2.5f, -2},       {-3.5f, -4},
        {1.4f, 1},       {-1.6f, -2},       {32767.4f, 32767}, {32767.0f, 32767}, {40000.0f, 32767},
        {-32767.0f, -32767}, {-32767.4f, -32767}, {-32768.0f, -32767}, {-40000.0f, -32767},
        {kInf, 32767},   {-kInf, -32767},   {kNaN, -32767},    {-kNaN, -32767},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundToInt16Clamped(c.x), c.expected) << "x = " << c.x;
}

// Every float from -32767 to 32767 whose fraction is a multiple of 1/64,
// with its neighbours on both sides, rounds as the library's nearbyint does.
TEST(RoundToInt16Clamped, rounds_as_nearbyint_across_the_screen_range)
{
    int wrong = 0;
    // k / 64 is exact in a float here, since k stays below 2^24. The loop gives up after ten
    // mismatches, so that a broken routine does not flood the log.
    for (int32_t k = -32767 * 64; k <= 32767 * 64 && wrong < 10; ++k) {
        const float x = static_cast<float>(k) / 64.0f;
        // When k / 64 lies on a half, the neighbours are the closest floats on both sides of the
        // tie, where a rounding shortcut would fail first.
        for (float v : {std::nextafter(x, -kInf), x, std::nextafter(x, kInf)}) {
            // At both ends one neighbour falls outside the range, where clamping applies and
            // nearbyint is no longer the right reference.
            if (v < -32767.0f || v > 32767.0f)
                continue;
            const int16_t expected = static_cast<int16_t>(std::nearbyint(v));
            if (RoundToInt16Clamped(v) != expected && ++wrong <= 10)
                ADD_FAILURE() << "x = " << v << ": " << RoundToInt16Clamped(v) << ", nearbyint " << expected;
        }
    }
}

TEST(RoundToInt32Clamped, rounds_ties_to_even_and_clamps)
{
    // 1000000.5 is exactly representable and a true tie, so it goes to the even 1000000. 2^31 does
    // not fit and is clamped, while 2^31 - 128 must come through unchanged.
    const struct {
        float x;
        int32_t expected;
    } cases[] = {
        {2.5f, 2},
        {3.5f, 4},
        {-0.5f, 0},
        {1e6f + 0.5f, 1000000},
        {2147483648.0f, 2147483647},
        {3e9f, 2147483647},
        {-2147483648.0f, -2147483647},
        {-3e9f, -2147483647},
        {2147483520.0f, 2147483520},   // the largest float below 2^31
        {kInf, 2147483647},
        {-kInf, -2147483647},
        {kNaN, -2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundToInt32Clamped(c.x), c.expected) << "x = " << c.x;
}

TEST(ClampLongToInt16, clamps_by_the_non_negative_flag)
{
    // The flag raises the lower limit from -32767 to 0, so -5 becomes 0 with it and stays -5
    // without it. The upper limit is the same in both cases.
    const struct {
        int32_t value;
        bool nonNegative;
        int16_t expected;
    } cases[] = {
        {-32768, false, -32767}, {-5, true, 0},       {70000, true, 32767},   {70000, false, 32767},
        {-70000, false, -32767}, {-70000, true, 0},   {-32767, false, -32767}, {32767, false, 32767},
        {-5, false, -5},         {123, true, 123},    {0, true, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClampLongToInt16(c.value, c.nonNegative), c.expected) << c.value << " " << c.nonNegative;
}

TEST(MinMaxInt16, pick_the_smaller_and_the_larger)
{
    EXPECT_EQ(MinInt16(-3, 7), -3);
    EXPECT_EQ(MaxInt16(-3, 7), 7);
    // Unlike the clamping helpers, these return -32768 as it is.
    EXPECT_EQ(MinInt16(-32768, 32767), -32768);
}

TEST(SingleFromWords, builds_the_real_from_high_and_low_words)
{
    // The low word comes first: 0x0000 and 0x3F80 form 0x3F800000, which is 1.0f.
    EXPECT_EQ(SingleFromWords(0x0000, 0x3F80), 1.0f);
    EXPECT_EQ(SingleFromWords(0x0000, 0xC000), -2.0f);
    // Two different non-zero halves show a swapped order that the zero words above could only show
    // partly.
    const float f = SingleFromWords(0x5678, 0x1234);
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    EXPECT_EQ(bits, 0x12345678u);
}

TEST(ClassifyDouble, classifies_by_the_ieee_fields_ignoring_the_sign)
{
    // Copies the bit pattern without converting it, which reaches values that are awkward to write
    // as literals.
    auto fromBits = [](uint64_t bits) {
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    };
    // A zero exponent field means zero or denormal, and an exponent of all ones means infinite or
    // NaN; the fraction decides between the two. The hand-made patterns set fraction bits only in
    // the upper or only in the lower half, so both halves have to be tested.
    const struct {
        double x;
        RealClass expected;
    } cases[] = {
        {0.0, rcZero},
        {-0.0, rcZero},
        {1.5, rcNormal},
        {-1e300, rcNormal},
        {std::numeric_limits<double>::denorm_min(), rcDenormal},
        {fromBits(0x000F800000000000ull), rcDenormal},   // only the top five fraction bits
        {-std::numeric_limits<double>::denorm_min(), rcDenormal},
        {std::numeric_limits<double>::infinity(), rcInfinite},
        {-std::numeric_limits<double>::infinity(), rcInfinite},
        {std::numeric_limits<double>::quiet_NaN(), rcNaN},
        {fromBits(0xFFF0000000000001ull), rcNaN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyDouble(c.x), c.expected) << c.x;
}

TEST(InverseTrigonometry, arcsin_and_arccos_at_the_ends_and_outside)
{
    EXPECT_FLOAT_EQ(ArcSin(1.0f), static_cast<float>(M_PI / 2));
    EXPECT_FLOAT_EQ(ArcSin(-1.0f), static_cast<float>(-M_PI / 2));
    EXPECT_FLOAT_EQ(ArcSin(0.5f), static_cast<float>(M_PI / 6));
    // NaN is not equal to itself, so the result is checked by its class and not by comparison.
    EXPECT_EQ(ClassifyDouble(ArcSin(2.0f)), rcNaN);
    EXPECT_EQ(ClassifyDouble(ArcSin(-1.0001f)), rcNaN);

    EXPECT_FLOAT_EQ(ArcCos(-1.0f), 3.141592653589793f);
    EXPECT_FLOAT_EQ(ArcCos(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(ArcCos(0.5f), static_cast<float>(M_PI / 3));
    EXPECT_FLOAT_EQ(ArcCos(0.0f), static_cast<float>(M_PI / 2));
    EXPECT_EQ(ClassifyDouble(ArcCos(1.5f)), rcNaN);
}

TEST(ByteHelpers, reverse_bytes_reverses_the_first_n_bytes_in_place)
{
    // An odd count leaves the middle byte in place, and bytes after the first n are not touched.
    // Counts of 1, 0 or less change nothing.
    const struct {
        std::vector<uint8_t> in;
        int16_t n;
        std::vector<uint8_t> out;
    } cases[] = {
        {{1, 2, 3, 4}, 4, {4, 3, 2, 1}},
        {{1, 2, 3}, 3, {3, 2, 1}},
        {{1, 2, 3, 4, 5, 6, 7, 8}, 8, {8, 7, 6, 5, 4, 3, 2, 1}},
        {{1, 2, 3, 4}, 2, {2, 1, 3, 4}},
        {{1, 2}, 1, {1, 2}},
        {{1, 2}, 0, {1, 2}},
        {{1, 2}, -3, {1, 2}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> b = c.in;
        ReverseBytes(b.data(), c.n);
        EXPECT_EQ(b, c.out) << "n = " << c.n;
    }
}

TEST(ByteHelpers, reversing_twice_restores_a_stored_double)
{
    double d = -1234.5625;
    ReverseBytes(&d, 8);
    // Shows that the first call really changed the bytes; otherwise a routine that does nothing
    // would pass.
    EXPECT_NE(d, -1234.5625);
    ReverseBytes(&d, 8);
    EXPECT_EQ(d, -1234.5625);
}

TEST(ByteHelpers, buffers_equal_compares_the_first_n_bytes)
{
    const char a[] = "abcdef", b[] = "abcxyz";
    // The buffers differ first at index 3, so three bytes are equal and four are not. Zero bytes
    // count as equal.
    EXPECT_TRUE(BuffersEqual(a, b, 3));
    EXPECT_FALSE(BuffersEqual(a, b, 4));
    EXPECT_TRUE(BuffersEqual(a, b, 0));
}

TEST(StringsEqual, case_folding_applies_to_latin_letters_only)
{
    // The last argument asks for an exact comparison when true; false lets the case of Latin
    // letters differ.
    EXPECT_TRUE(StringsEqual("Point", "Point", true));
    EXPECT_FALSE(StringsEqual("Point", "point", true));
    EXPECT_TRUE(StringsEqual("Point", "pOINT", false));
    EXPECT_FALSE(StringsEqual("Point", "Points", false));
    // GBK 0xB5 0x61 and 0xB5 0x41: the trail bytes look like 'a' and 'A' but
    // belong to two different characters.
    EXPECT_FALSE(StringsEqual("\xB5\x61", "\xB5\x41", false));
    // After a shared two-byte character folding goes on, so a following x still matches X.
    EXPECT_TRUE(StringsEqual("\xB5\xE3x", "\xB5\xE3X", false));
}

TEST(AngleBetweenVectors, directed_angles_and_undefined_cases)
{
    double angle = 0;
    // The middle argument is the vertex. A turn from right to up, which is -1 in y, is positive.
    // The result is compared with 3.1415926535 / 2 to double precision, so it rests on that
    // shortened pi and not on M_PI.
    ASSERT_TRUE(AngleBetweenVectors({1, 0}, {0, 0}, {0, -1}, angle));
    EXPECT_DOUBLE_EQ(angle, 1.57079632675);
    ASSERT_TRUE(AngleBetweenVectors({1, 0}, {0, 0}, {0, 1}, angle));
    EXPECT_DOUBLE_EQ(angle, -1.57079632675);
    // A target just below the opposite direction gives nearly -pi, one just above it nearly +pi;
    // the sign flips at the half turn.
    ASSERT_TRUE(AngleBetweenVectors({1, 0}, {0, 0}, {-1, 0.0001f}, angle));
    EXPECT_NEAR(angle, std::atan(0.0001) - 3.1415926535, 1e-7);
    EXPECT_NEAR(angle, -3.1414927, 1e-6);
    ASSERT_TRUE(AngleBetweenVectors({1, 0}, {0, 0}, {-1, -0.0001f}, angle));
    EXPECT_NEAR(angle, 3.1414927, 1e-6);
    // Relative to the vertex (10, 5) the arms are (1, 0) and (-1, -1), an angle of 135 degrees.
    // This shows that the vertex is subtracted from both ends.
    ASSERT_TRUE(AngleBetweenVectors({11, 5}, {10, 5}, {9, 4}, angle));
    EXPECT_NEAR(angle, 3.1415926535 - M_PI / 4, 1e-7);
    ASSERT_TRUE(AngleBetweenVectors({2, 0}, {0, 0}, {1, -1}, angle));
    EXPECT_NEAR(angle, M_PI / 4, 1e-6);

    // The value 42 shows that a failed call leaves the output untouched; the caller has to look at
    // the return value.
    angle = 42;
    EXPECT_FALSE(AngleBetweenVectors({1, 0}, {0, 0}, {0, 0}, angle));
    EXPECT_EQ(angle, 42);
    EXPECT_FALSE(AngleBetweenVectors({0, 0}, {0, 0}, {1, 1}, angle));   // degenerate first arm
    EXPECT_EQ(angle, 42);
}

TEST(DirectionFromCentreDegrees, bearings_clockwise_from_straight_up)
{
    const RECT r{0, 0, 100, 100};   // centre (50, 50)
    const struct {
        POINT p;
        int16_t expected;
    } cases[] = {
        {{0, 50}, 270},  {{100, 50}, 90}, {{50, 0}, 0},   {{50, 100}, 180},
        {{100, 0}, 45},  {{100, 100}, 135}, {{0, 100}, 225}, {{0, 0}, 315},
        {{50, 50}, 90},  // the centre itself: dyUp = 0 and dx = 0
    };
    for (const auto& c : cases) {
        int16_t d = -1;
        DirectionFromCentreDegrees(r, c.p, d);
        EXPECT_EQ(d, c.expected) << c.p.x << "," << c.p.y;
    }
    // Above and slightly left: 359 or 0, never 360.
    for (int16_t x = 40; x <= 50; ++x) {
        int16_t d = -1;
        DirectionFromCentreDegrees({0, 0, 100, 10000}, {x, 0}, d);
        EXPECT_GE(d, 0);
        EXPECT_LE(d, 359);
        EXPECT_TRUE(d == 0 || d == 359) << x;
    }
    // A centre on a half pixel.
    int16_t d = -1;
    // The offset is half a pixel both ways, hence 45. A centre cut to whole pixels, (1, 1), would
    // give 90.
    DirectionFromCentreDegrees({0, 0, 3, 3}, {2, 1}, d);   // centre (1.5, 1.5)
    EXPECT_EQ(d, 45);
}

TEST(DirectionPseudoAngle, exact_at_multiples_of_45_degrees_and_wrapped_from_start)
{
    // A full turn measures 8 units, one for each 45 degrees. Between them the value follows the
    // ratio of the coordinates: (2, 1) gives 1/2 and (1, 2) gives 2 - 1/2. Whole turns are then
    // added until the result is not below start, so 2 with start 100 becomes 2 + 13 * 8 = 106.
    const struct {
        RealPoint to;
        float start;
        float expected;
    } cases[] = {
        {{1, 0}, 0, 0},   {{1, 1}, 0, 1},     {{0, 1}, 0, 2},   {{-1, 1}, 0, 3},  {{-1, 0}, 0, 4},
        {{-1, -1}, 0, 5}, {{0, -1}, 0, 6},    {{1, -1}, 0, 7},  {{1, 0}, 5, 8},   {{0, 0}, 0, 0},
        {{2, 1}, 0, 0.5f}, {{1, 2}, 0, 1.5f}, {{1, -1}, -4, -1}, {{0, 1}, 100, 106},
        {{1, 0}, -17, -16},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(DirectionPseudoAngle({0, 0}, c.to, c.start), c.expected)
            << c.to.x << "," << c.to.y << " from " << c.start;
}

TEST(DirectionPseudoAngle, is_monotonic_in_the_true_angle)
{
    // Starts below the smallest possible result, so that the first direction, which gives 0, also
    // passes the strict comparison.
    float previous = -1;
    for (int deg = 0; deg < 360; ++deg) {
        const double t = deg * M_PI / 180;
        const float a = DirectionPseudoAngle({0, 0}, {static_cast<float>(std::cos(t)), static_cast<float>(std::sin(t))}, 0);
        EXPECT_GT(a, previous) << deg;
        EXPECT_LT(a, 8.0f);
        previous = a;
    }
}

TEST(DirectionPseudoAngle, far_start_values_end_without_looping_forever)
{
    // At 1e30 adding 8 does not change a float, so a loop that adds turns one by one would never
    // end. Only a finite result is required here.
    const float a = DirectionPseudoAngle({0, 0}, {1, 1}, 1e30f);
    EXPECT_TRUE(std::isfinite(a));
    // With a NaN start no comparison holds, and the unshifted value 1 comes back.
    const float b = DirectionPseudoAngle({0, 0}, {1, 1}, kNaN);
    EXPECT_FLOAT_EQ(b, 1);
    // A thousand turns still have to be added exactly: 1 + 1000 * 8 = 8001.
    const float c = DirectionPseudoAngle({0, 0}, {1, 1}, 8001);
    EXPECT_FLOAT_EQ(c, 8001);
}

TEST(ConstrainDragVector, turns_to_the_nearest_multiple_of_15_degrees)
{
    // The longer component stays and the shorter one is replaced, keeping its sign. For a length
    // of 100 the shorter one becomes 0, 27, 58 or 100, the tangents of 0, 15, 30 and 45 degrees.
    // Pairs such as 13 and 14 or 41 and 42 mark the places where the choice changes.
    const struct {
        POINT p;
        POINT expected;
    } cases[] = {
        {{0, 0}, {1, 1}},         {{100, 5}, {100, 0}},     {{100, 13}, {100, 0}},   {{100, 14}, {100, 27}},
        {{100, 40}, {100, 27}},   {{100, 41}, {100, 27}},   {{100, 42}, {100, 58}},  {{100, 77}, {100, 58}},
        {{100, 78}, {100, 100}},  {{-100, 30}, {-100, 27}}, {{20, -100}, {27, -100}}, {{70, 100}, {58, 100}},
        {{8, 0}, {8, 0}},         {{5, 0}, {5, 1}},         {{-100, -100}, {-100, -100}}, {{0, -50}, {0, -50}},
    };
    for (const auto& c : cases) {
        POINT p = c.p;
        ConstrainDragVector({0, 0}, p);
        EXPECT_EQ(p, c.expected) << c.p.x << "," << c.p.y;
    }
    // The vector is measured from the first point and added back to it: 14 becomes 27, and 200 +
    // 27 = 227.
    POINT p{110, 214};
    ConstrainDragVector({10, 200}, p);   // w = (100, 14)
    EXPECT_EQ(p, (POINT{110, 227}));
}

TEST(ConstrainDragVector, long_vectors_do_not_overflow)
{
    // The horizontal distance of 65534 does not fit in 16 bits, so the differences need a wider
    // type. The new y is (65534 * 268 + 500) / 1000 = 17563, which fits again.
    POINT p{32767, 20000};
    ConstrainDragVector({-32767, 0}, p);   // w = (65534, 20000): r = 30, 15 degrees
    const int32_t minor = (65534 * 268 + 500) / 1000;
    EXPECT_EQ(p.y, static_cast<int16_t>(minor));
    EXPECT_EQ(p.x, 32767);
}

TEST(Rectangles, emptiness_construction_union_and_intersection)
{
    // A width of zero or a bottom above the top makes a rectangle empty.
    EXPECT_TRUE(RectIsEmpty({0, 0, 0, 10}));
    EXPECT_TRUE(RectIsEmpty({0, 5, 10, 4}));
    EXPECT_FALSE(RectIsEmpty({0, 0, 1, 1}));

    RECT r;
    // The two points may be any opposite corners; the smaller coordinates go to left and top.
    RectFromPoints({10, -5}, {-3, 7}, r);
    EXPECT_EQ(r, (RECT{-3, -5, 10, 7}));

    RECT dest{0, 0, 10, 10};
    IncludeRect({5, -2, 20, 4}, dest);
    EXPECT_EQ(dest, (RECT{0, -2, 20, 10}));
    // dest is not tested for emptiness: an empty start still counts.
    RECT zero{};
    IncludeRect({5, 5, 8, 8}, zero);
    EXPECT_EQ(zero, (RECT{0, 0, 8, 8}));

    // Starting with non-zero values shows that a failed intersection clears the output instead of
    // leaving it.
    RECT out{1, 1, 1, 1};
    EXPECT_TRUE(IntersectRects({0, 0, 10, 10}, {5, 5, 15, 15}, out));
    EXPECT_EQ(out, (RECT{5, 5, 10, 10}));
    EXPECT_FALSE(IntersectRects({0, 0, 10, 10}, {10, 0, 20, 10}, out));   // touching, half-open
    EXPECT_EQ(out, RECT{});
    EXPECT_FALSE(IntersectRects({0, 0, 10, 10}, {20, 20, 30, 30}, out));
}

TEST(Rectangles, clamp_point_keeps_a_coordinate_equal_to_right_or_bottom)
{
    // Only a coordinate beyond the edge is moved, and then to one less than the edge: 11 becomes 9
    // while 10 stays 10. A result on right or bottom is therefore possible and lies outside the
    // half-open rectangle.
    const RECT r{0, 0, 10, 10};
    const struct {
        POINT p;
        POINT expected;
    } cases[] = {
        {{10, 10}, {10, 10}}, {{11, 5}, {9, 5}},  {{-1, 5}, {0, 5}},
        {{5, 11}, {5, 9}},    {{5, -7}, {5, 0}},  {{3, 4}, {3, 4}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClampPointToRect(r, c.p), c.expected) << c.p.x << "," << c.p.y;
}

TEST(Points, arithmetic_wraps_in_16_bits_and_converts_through_clamped_rounding)
{
    POINT p;
    MakePoint(p, 3, -4);
    EXPECT_EQ(p, (POINT{3, -4}));
    // Both routines change their second argument: the first is added to it here and subtracted
    // from it in the next call, 13 - 20 = -7.
    OffsetPoint({10, 10}, p);
    EXPECT_EQ(p, (POINT{13, 6}));
    SubtractFromPoint({20, 1}, p);
    EXPECT_EQ(p, (POINT{-7, 5}));
    // Overflow wraps around and is not clamped, unlike the conversion from real points further
    // down.
    POINT big{32767, -32768};
    OffsetPoint({1, -1}, big);
    EXPECT_EQ(big, (POINT{-32768, 32767}));
    EXPECT_TRUE(PointsEqual({1, 2}, {1, 2}));
    EXPECT_FALSE(PointsEqual({1, 2}, {2, 1}));

    RealPoint rp;
    PointToRealPoint({-5, 7}, rp);
    EXPECT_EQ(rp.x, -5.0f);
    EXPECT_EQ(rp.y, 7.0f);
    // The conversion uses the clamped rounding for each coordinate: the tie 2.5 goes to 2 and 1e9
    // stops at 32767.
    RealPointToPoint({2.5f, 1e9f}, p);
    EXPECT_EQ(p, (POINT{2, 32767}));
    RealPointToPoint({kNaN, -3.5f}, p);
    EXPECT_EQ(p, (POINT{-32767, -4}));
}

TEST(PointMapping, maps_points_to_device_and_back)
{
    PointMapping m;
    m.deviceOriginX = 100;
    m.deviceOriginY = 50;
    m.sourceOriginX = 10;
    m.sourceOriginY = 20;
    m.scaleX = 2;
    m.scaleY = 0.5f;
    // Each coordinate becomes device origin + (value - source origin) * scale, so x = 15 gives 100
    // + 5 * 2 = 110 and y = 30 gives 50 + 10 * 0.5 = 55.
    POINT pts[3] = {{10, 20}, {15, 30}, {-32768, 32767}};
    MapPointsToDevice(pts, 3, m);
    EXPECT_EQ(pts[0], (POINT{100, 50}));
    EXPECT_EQ(pts[1], (POINT{110, 55}));
    // Differences are formed in 32 bits: no wrap, then clamped.
    EXPECT_EQ(pts[2], (POINT{-32767, 16424}));   // 50 + (32767 - 20) * 0.5 = 16423.5 -> 16424 (even)

    // The way back divides by the scale and restores the first two points exactly, as neither of
    // them was clamped.
    POINT back[2] = {{100, 50}, {110, 55}};
    MapPointsFromDevice(back, 2, m);
    EXPECT_EQ(back[0], (POINT{10, 20}));
    EXPECT_EQ(back[1], (POINT{15, 30}));

    // A count of zero or less must not touch the array.
    POINT untouched[1] = {{1, 1}};
    MapPointsToDevice(untouched, 0, m);
    MapPointsToDevice(untouched, -1, m);
    EXPECT_EQ(untouched[0], (POINT{1, 1}));

    // The real version does not round: 100 + 0.25 * 2 stays 100.5.
    RealPoint r{10.25f, 21};
    MapRealPointToDevice(r, m);
    EXPECT_FLOAT_EQ(r.x, 100.5f);
    EXPECT_FLOAT_EQ(r.y, 50.5f);
}

TEST(PointMapping, a_zero_scale_clamps_instead_of_faulting)
{
    // The origins are left at their defaults, so the divisions by the zero scale see the plain
    // values 5, -5 and 0. The infinities and the NaN then pass through the clamped rounding and
    // end at its limits.
    PointMapping m;
    m.scaleX = 0;
    m.scaleY = 0;
    POINT pts[2] = {{5, 0}, {-5, 0}};
    MapPointsFromDevice(pts, 2, m);
    EXPECT_EQ(pts[0], (POINT{32767, -32767}));   // 5/0 = inf, 0/0 = NaN
    EXPECT_EQ(pts[1], (POINT{-32767, -32767}));
}

} // namespace
} // namespace vistrel
