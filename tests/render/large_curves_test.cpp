// Curves the device cannot draw: the program's polylines between the view's
// border crossings, their point counts, and the sector fill. What is drawn is
// recorded by a metafile context and read back record by record.
#include "render/large_curves.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/fixed_text_metrics.h"
#include "platform/metafile_device_context.h"
#include "platform/metafile_records.h"
#include "render/offworld.h"
#include "tests/render/drawing_fixture.h"

namespace vistrel {
namespace {

class LargeCurvesTest : public test::DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        savedPane_ = GetPaneServices();
        recorder_ = std::make_unique<MetafileDeviceContext>(std::make_shared<FixedTextMetrics>());
        CurrentDC = recorder_.get();
    }
    void TearDown() override
    {
        GetPaneServices() = savedPane_;
        DrawingFixture::TearDown();
    }
    // The view: a pane client of width x height at the drawing's origin.
    void SetView(int16_t width, int16_t height)
    {
        GetPaneServices().clientRect = [width, height](WindowHandle) { return RECT{0, 0, width, height}; };
        dravel_.visibleRect = {0, 0, width, height};
    }
    ParsedMetafile Recorded()
    {
        const std::vector<uint8_t> bytes = recorder_->Close();
        return *ParseMetafile(bytes.data(), bytes.size());
    }
    static int Count(const ParsedMetafile& m, uint16_t f)
    {
        int n = 0;
        for (const MetafileRecord& r : m.records)
            n += r.function == f;
        return n;
    }
    std::unique_ptr<MetafileDeviceContext> recorder_;
    PaneServices savedPane_;
};

TEST_F(LargeCurvesTest, ACircleBelowAThousandPixelsIsNotDrawnAndOneOfAThousandIs)
{
    SetView(400, 300);
    // Both circles reach into the view from below, their tops at y = 150.
    CircleObject* small = AddCircle({200, 150 + 999}, 999);
    CircleObject* large = AddCircle({200, 150 + 1000}, 1000);
    DrawLargeCurve(small, false);
    EXPECT_EQ(recorder_->RecordCount(), 0u);
    DrawLargeCurve(large, false);
    const ParsedMetafile m = Recorded();
    EXPECT_EQ(Count(m, wmfMoveTo), 1);
    EXPECT_GT(Count(m, wmfLineTo), 2);
    // Every point lies on the circle.
    for (const MetafileRecord& r : m.records) {
        const double d = std::hypot(r.params[1] - 200.0, r.params[0] - 1150.0);
        EXPECT_NEAR(d, 1000, 1.5);
    }
}

TEST_F(LargeCurvesTest, ACircleAroundTheWholeViewCrossesNothingAndDrawsNothing)
{
    SetView(400, 300);
    DrawLargeCurve(AddCircle({200, 150}, 5000), false);
    EXPECT_EQ(recorder_->RecordCount(), 0u);
}

TEST_F(LargeCurvesTest, TheChordBetweenTheCrossingsSetsThePointCount)
{
    struct Case {
        int16_t viewWidth;
        int points;
    } cases[] = {{400, 7}, {1000, 13}, {10000, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.viewWidth);
        recorder_ = std::make_unique<MetafileDeviceContext>(std::make_shared<FixedTextMetrics>());
        CurrentDC = recorder_.get();
        SetView(c.viewWidth, 300);
        // Nearly flat across the view: the crossings are on the left and right edges.
        const float r = 1e6f;
        DrawLargeCurve(AddCircle({c.viewWidth / 2.0f, 150 + r}, r), false);
        const ParsedMetafile m = Recorded();
        EXPECT_EQ(Count(m, wmfMoveTo), 1);
        EXPECT_EQ(Count(m, wmfLineTo), c.points - 1);
    }
}

TEST_F(LargeCurvesTest, AnArcDrawsOnlyBetweenItsEnds)
{
    SetView(400, 300);
    const float r = 1e5f;
    // Directions around straight up (-pi/2 = -2 eighths), the arc from
    // -2.001 to -1.999 eighths: about 157 pixels of the top of the circle.
    ArcObject* arc = AddArc({200, 150 + r}, r, -2.001f, -1.999f);
    DrawLargeCurve(arc, true);
    const ParsedMetafile m = Recorded();
    int drawnLeft = 400, drawnRight = 0;
    DevPoint at{};
    for (const MetafileRecord& r2 : m.records) {
        const DevPoint p{r2.params[1], r2.params[0]};
        if (r2.function == wmfLineTo) {
            drawnLeft = std::min({drawnLeft, at.x, p.x});
            drawnRight = std::max({drawnRight, at.x, p.x});
        }
        at = p;
    }
    // Nothing is drawn beyond the arc's ends (about 121 and 279).
    EXPECT_GE(drawnLeft, 115);
    EXPECT_LE(drawnRight, 285);
    EXPECT_LT(drawnLeft, drawnRight);
}

TEST_F(LargeCurvesTest, ASectorCoveringTheViewFillsItWhole)
{
    SetView(400, 300);
    // Far to the left, its radii pass above and below the view, its arc far to the right.
    ArcObject* sector = AddArc({-50000, 150}, 1e6f, -0.05f, 0.05f, tiSector);
    DrawLargeCurve(sector, true);
    const ParsedMetafile m = Recorded();
    ASSERT_EQ(Count(m, wmfRectangle), 1);
    EXPECT_EQ(Count(m, wmfPolygon), 0);
    for (const MetafileRecord& r : m.records)
        if (r.function == wmfRectangle) {
            EXPECT_EQ(r.params, (std::vector<int16_t>{301, 401, -1, -1}));
        }
}

TEST_F(LargeCurvesTest, ASectorPolygonNeverHoldsMoreThanFortyOnePoints)
{
    SetView(400, 300);
    const struct {
        float cx, cy, r, end, start;
    } cases[] = {
        {200, 150 + 2000, 2000, -2.2f, -1.8f},
        {200, 150 + 40000, 40000, -2.01f, -1.99f},
        {-3000, 150, 3200, -0.5f, 0.5f},
        {200, 150, 20000, 0.0f, 7.9f},
    };
    for (const auto& c : cases) {
        recorder_ = std::make_unique<MetafileDeviceContext>(std::make_shared<FixedTextMetrics>());
        CurrentDC = recorder_.get();
        FillLargeSector(AddArc({c.cx, c.cy}, c.r, c.end, c.start, tiSector));
        const ParsedMetafile m = Recorded();
        for (const MetafileRecord& r : m.records)
            if (r.function == wmfPolygon) {
                EXPECT_LE(r.params[0], 41);
            }
    }
}

} // namespace
} // namespace vistrel
