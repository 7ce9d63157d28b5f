// A coordinate system drawn into a real image: the ticks, the numbers and
// the crosses of the grid at the pixels their unit puts them, the polar grid,
// the underlay beneath the other objects, and the same drawn at twice the size.
#include "render/grid_drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "geometry/coordinate_systems.h"
#include "geometry/grid_metrics.h"
#include "model/link_cells.h"
#include "model/region_redraw.h"
#include "model/undo_records.h"
#include "platform/fixed_text_metrics.h"
#include "render/markup/text_device.h"
#include "render/scaled_drawing.h"
#include "render/text_styles.h"
#include "tests/render/drawing_fixture.h"

namespace vistrel {
namespace {

const ColourRef kGrey = Rgb(128, 128, 128);

class GridDrawingTest : public test::DrawingFixture {
protected:
    static constexpr int kOriginX = 200;
    static constexpr int kOriginY = 160;

    void SetUp() override
    {
        DrawingFixture::SetUp();
        InitGridMetrics();
        UndoRecording = 0;
    }
    void TearDown() override
    {
        UndoRecording = 1;
        DrawingFixture::TearDown();
    }
    // A system at the fixture's origin with this unit, its grid shown or not.
    CoordSystemObject* System(int16_t unit, bool grid, bool axes = true)
    {
        CoordinateBlock block;
        SetDefaultAxisDescriptions(block);
        block.axes[0].visible = block.axes[1].visible = axes ? 1 : 0;
        const CoordinatePlacement at{kOriginX, kOriginY, unit};
        GeoObject* cs = CreateCoordinateSystem(ckCoordSysByUnitPoint, kNewCoordinatePoint, kNewCoordinatePoint, grid,
                                               &block, &at);
        EXPECT_TRUE(cs);
        if (!cs)
            return nullptr;
        // The origin and unit points would cover ticks.
        GetNthParent(cs, 1)->hidden = 1;
        GetNthParent(cs, 2)->hidden = 1;
        return AsCoordSystem(cs);
    }
    void FreshDrawing()
    {
        ClearDravel(dravel_);
        InitDravel(dravel_, 1);
        dravel_.visibleRect = RECT{0, 0, kWidth, kHeight};
        dravel_.lineClipRect = RECT{-100, -100, kWidth + 100, kHeight + 100};
        SelectCurrentDravel(&dravel_);
    }
    void Redraw()
    {
        ClearImage();
        RedrawObjectsInRect(dravel_.visibleRect, false);
    }
    bool Grey(int x, int y) const { return At(x, y) == kGrey; }
    // The pixels a number of the fixed metrics covers: from row 1 of its
    // cell to the baseline, each character its cell less the last column.
    static int NumberWidth(const char* text) { return 6 * static_cast<int>(std::strlen(text)); }
    bool NumberAt(int left, int top, const char* text) const
    {
        for (int i = 0; i < static_cast<int>(std::strlen(text)); ++i)
            if (!Grey(left + 6 * i + 2, top + 5))
                return false;
        return !Grey(left - 2, top + 5) && !Grey(left + NumberWidth(text) + 1, top + 5);
    }
    // Numbers of the x axis are centred under their tick, below the major ticks.
    bool XNumberAt(int x, const char* text) const
    {
        return NumberAt(x - NumberWidth(text) / 2, kOriginY + MajorTickHalf, text);
    }
    // Numbers of the y axis end 3 pixels left of the major ticks, centred on theirs.
    bool YNumberAt(int y, const char* text) const
    {
        return NumberAt(kOriginX - MajorTickHalf - AxisNumberGap - NumberWidth(text), y - 13 / 2 + 1, text);
    }
    bool TickOnX(int x, int half) const
    {
        return Grey(x, kOriginY - half) && Grey(x, kOriginY + half - 1) && !Grey(x, kOriginY - half - 1) &&
               !Grey(x, kOriginY + half);
    }
    bool TickOnY(int y, int half) const
    {
        return Grey(kOriginX + half, y) && Grey(kOriginX - half + 1, y) && !Grey(kOriginX + half + 1, y) &&
               !Grey(kOriginX - half, y);
    }
    bool CrossAt(int x, int y) const
    {
        return Grey(x, y) && Grey(x - 1, y) && Grey(x + 1, y) && Grey(x, y - 1) && Grey(x, y + 1) &&
               !Grey(x + 2, y) && !Grey(x, y + 2) && !Grey(x + 1, y + 1);
    }
};

TEST_F(GridDrawingTest, ticks_and_numbers_stand_where_the_unit_puts_them)
{
    struct Case {
        int16_t unit;
        int spacing;       // pixels between ticks
        int majorEvery;
        const char* ten;   // the number at the tenth tick right of and above the origin
        const char* minusTen;
    };
    const Case cases[] = {
        {30, 15, 2, "5", "-5"},     // two ticks a unit, numbers every 5 units
        {100, 10, 5, "1", "-1"},    // ten ticks a unit, a number at each unit
        {10, 10, 5, "10", "-10"},   // one tick a unit, numbers every 10 units
        {60, 12, 5, "2", "-2"},     // five ticks a unit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        FreshDrawing();
        System(c.unit, false);
        Redraw();
        for (int k = -12; k <= 12; ++k) {
            const int half = k % c.majorEvery == 0 ? MajorTickHalf : MinorTickHalf;
            const int x = kOriginX + k * c.spacing;
            const int y = kOriginY - k * c.spacing;
            if (x > 8 && x < kWidth - 8 && k != 0) {
                EXPECT_TRUE(TickOnX(x, half)) << "x tick " << k;
            }
            if (y > 8 && y < kHeight - 8 && k != 0) {
                EXPECT_TRUE(TickOnY(y, half)) << "y tick " << k;
            }
        }
        EXPECT_FALSE(Grey(kOriginX + c.spacing / 2, kOriginY - MinorTickHalf));   // between two ticks
        EXPECT_TRUE(XNumberAt(kOriginX + 10 * c.spacing, c.ten));
        EXPECT_TRUE(XNumberAt(kOriginX - 10 * c.spacing, c.minusTen));
        EXPECT_TRUE(YNumberAt(kOriginY - 10 * c.spacing, c.ten));
        if (kOriginY + 10 * c.spacing < kHeight - 8) {
            EXPECT_TRUE(YNumberAt(kOriginY + 10 * c.spacing, c.minusTen));
        }
        // The origin has no number; the ticks between the tenth have none.
        EXPECT_FALSE(Grey(kOriginX - 2, kOriginY + MajorTickHalf + 3));
        EXPECT_FALSE(Grey(kOriginX + 5 * c.spacing, kOriginY + MajorTickHalf + 5));
    }
}

TEST_F(GridDrawingTest, a_unit_of_two_pixels_shows_the_bare_lines)
{
    System(2, false);
    Redraw();
    EXPECT_TRUE(Grey(kOriginX + 50, kOriginY));
    EXPECT_TRUE(Grey(kOriginX, kOriginY - 50));
    EXPECT_FALSE(Grey(kOriginX + 50, kOriginY + 2));
    EXPECT_FALSE(Grey(kOriginX + 2, kOriginY - 50));
}

TEST_F(GridDrawingTest, the_polar_grid_shows_distances_without_sign)
{
    dravel_.polarGrid = 1;
    System(100, false);
    Redraw();
    EXPECT_TRUE(XNumberAt(kOriginX + 100, "1"));
    EXPECT_TRUE(XNumberAt(kOriginX - 100, "1"));
    EXPECT_TRUE(YNumberAt(kOriginY + 100, "1"));
}

TEST_F(GridDrawingTest, rectangular_grid_spacing_grows_tenfold_until_seven_pixels)
{
    struct Case {
        int16_t unit;
        int spacing;
    };
    for (const Case& c : {Case{30, 30}, Case{3, 30}, Case{7, 7}}) {
        SCOPED_TRACE(c.unit);
        FreshDrawing();
        System(c.unit, true, false);
        Redraw();
        for (int i = -3; i <= 3; ++i)
            for (int j = -3; j <= 3; ++j)
                EXPECT_TRUE(CrossAt(kOriginX + i * c.spacing, kOriginY + j * c.spacing)) << i << "," << j;
        if (c.spacing > 8) {
            EXPECT_FALSE(Grey(kOriginX + c.spacing / 2, kOriginY));
        }
    }
}

TEST_F(GridDrawingTest, polar_grid_has_a_cross_on_every_fifteen_degrees_at_every_ring)
{
    dravel_.polarGrid = 1;
    System(30, true, false);
    Redraw();
    EXPECT_TRUE(CrossAt(kOriginX, kOriginY));
    for (int ring = 1; ring <= 4; ++ring)
        for (int k = 0; k < 24; ++k) {
            const double theta = k * std::numbers::pi / 12;
            const int x = static_cast<int>(std::lround(kOriginX + ring * 30 * std::cos(theta)));
            const int y = static_cast<int>(std::lround(kOriginY - ring * 30 * std::sin(theta)));
            EXPECT_TRUE(Grey(x, y)) << ring << " " << k;
        }
    // Nothing between the rings on a ray, nothing off the rays.
    EXPECT_FALSE(Grey(kOriginX + 45, kOriginY));
    EXPECT_FALSE(Grey(kOriginX + 30, kOriginY - 5));
}

TEST_F(GridDrawingTest, a_polar_grid_away_from_the_origin_starts_at_the_ring_reaching_the_view)
{
    dravel_.polarGrid = 1;
    CoordSystemObject* cs = System(20, true, false);
    // Only the view's right half is redrawn: the origin lies 100 pixels left of it.
    ClearImage();
    GeoObject* system = cs;
    DrawGrid(system, RECT{300, 0, kWidth, kHeight}, true);
    EXPECT_FALSE(Grey(kOriginX, kOriginY));
    EXPECT_TRUE(CrossAt(kOriginX + 100, kOriginY));   // ring 5, on the view's edge
    EXPECT_TRUE(CrossAt(kOriginX + 120, kOriginY));
    EXPECT_FALSE(Grey(kOriginX + 80, kOriginY));
}

TEST_F(GridDrawingTest, redrawing_leaves_the_grid_beneath_the_objects_and_the_flags_as_they_were)
{
    CoordSystemObject* cs = System(30, true);
    GeoObject* x = GetAxis(cs, true);
    GeoObject* y = GetAxis(cs, false);
    y->hidden = 1;
    // A line through the cross at (260, 130).
    AddStraight(RealPoint{100, 130}, RealPoint{380, 130}, strSegment);
    Redraw();
    EXPECT_EQ(At(260, 130), test::LineColour(crRed));
    EXPECT_TRUE(Grey(260, 129));
    EXPECT_TRUE(Grey(260, 131));
    EXPECT_TRUE(Grey(kOriginX + 30, kOriginY - MajorTickHalf));   // the x axis
    EXPECT_FALSE(Grey(kOriginX, kOriginY - 40));   // the hidden y axis
    EXPECT_EQ(cs->hidden, 0);
    EXPECT_EQ(x->hidden, 0);
    EXPECT_EQ(y->hidden, 1);
}

TEST_F(GridDrawingTest, an_undefined_system_draws_no_grid_and_its_axes_nothing)
{
    CoordSystemObject* cs = System(30, true);
    cs->unitLength = 0;
    cs->defined = 0;
    GetAxis(cs, true)->defined = 0;
    GetAxis(cs, false)->defined = 0;
    Redraw();
    EXPECT_EQ(CountNonWhite(), 0);
}

TEST_F(GridDrawingTest, the_axis_bands_hold_the_ticks_and_the_numbers)
{
    CoordSystemObject* cs = System(30, false);
    const RECT xb = GetAxis(cs, true)->bounds;
    const RECT yb = GetAxis(cs, false)->bounds;
    EXPECT_EQ(xb.bottom - xb.top, 26);
    EXPECT_EQ(xb.top, kOriginY - 5);
    EXPECT_EQ(xb.left, -20000);
    EXPECT_EQ(xb.right, 20000);
    EXPECT_EQ(yb.right - yb.left, AxisLabelWidth + 11);
    EXPECT_EQ(yb.right, kOriginX + 6);
    EXPECT_EQ(yb.top, -20000);
    EXPECT_EQ(yb.bottom, 20000);
}

TEST_F(GridDrawingTest, drawn_at_twice_the_size_the_ticks_stand_twice_as_far_and_the_metrics_come_back)
{
    System(30, true);
    GetScaledDrawServices().solidArrowheads = [] { return false; };
    ClearImage();
    ScaledClipRect = RECT{0, 0, 200, 150};
    const PointMapping twice{0, 0, 0, 0, 2.0f, 2.0f};
    DrawObjectsScaled(RECT{0, 0, 200, 150}, twice, false, true, false);
    // The origin (200, 160) lands at (400, 320), outside; the tick 5 units
    // left of it (x 50 on the screen) stands at x 100, the axis at y 320 is
    // out of the picture, and the y axis's tick 5 units up at (400, 20) too.
    // Within the picture: the grid's crosses at twice the spacing.
    EXPECT_TRUE(Grey(2 * (kOriginX - 150), 2 * (kOriginY - 150)));
    EXPECT_TRUE(Grey(2 * (kOriginX - 120), 2 * (kOriginY - 120)));
    EXPECT_FALSE(Grey(2 * (kOriginX - 135), 2 * (kOriginY - 120)));
    EXPECT_EQ(MajorTickHalf, 5);
    EXPECT_EQ(MinGridSpacing, 7);
    EXPECT_EQ(GridCrossArm, 1);
    EXPECT_EQ(TickThresholds[0], 25);
    EXPECT_EQ(dravel_.coordSystem->kind, okCoordSystem);
    EXPECT_FLOAT_EQ(AsCoordSystem(dravel_.coordSystem)->origin.x, kOriginX);
    EXPECT_DOUBLE_EQ(AsCoordSystem(dravel_.coordSystem)->unitLength, 30);
    GetScaledDrawServices().solidArrowheads = nullptr;
    ScaledClipRect = RECT{};
}

TEST_F(GridDrawingTest, scaled_axes_put_their_ticks_at_the_scaled_unit)
{
    // The system's origin near the top-left corner so that the doubled
    // picture still shows both axes.
    CoordinateBlock block;
    SetDefaultAxisDescriptions(block);
    const CoordinatePlacement at{50, 40, 30};
    CreateCoordinateSystem(ckCoordSysByUnitPoint, kNewCoordinatePoint, kNewCoordinatePoint, false, &block, &at);
    GetScaledDrawServices().solidArrowheads = [] { return false; };
    ClearImage();
    ScaledClipRect = RECT{0, 0, 200, 150};
    DrawObjectsScaled(RECT{0, 0, 200, 150}, PointMapping{0, 0, 0, 0, 2.0f, 2.0f}, false, true, false);
    // Ticks every 30 device pixels along the x axis at y 80; the major ones
    // (every second) reach 10 pixels up.
    for (int k = 1; k <= 8; ++k) {
        const int x = 100 + 30 * k;
        EXPECT_TRUE(Grey(x, 80 - (k % 2 == 0 ? 10 : 6))) << k;
        EXPECT_FALSE(Grey(x + 15, 80 - 6)) << k;
    }
    EXPECT_EQ(MajorTickHalf, 5);
    EXPECT_EQ(AxisNumberGap, 3);
    EXPECT_EQ(AxisFontSize, 10);
    GetScaledDrawServices().solidArrowheads = nullptr;
    ScaledClipRect = RECT{};
}

} // namespace
} // namespace vistrel
