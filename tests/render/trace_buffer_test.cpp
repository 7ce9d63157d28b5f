// The trace buffer: its capacity, the rows it refuses, its rectangles and
// the replay of its rows into a real image.
#include <gtest/gtest.h>

#include "drawing_fixture.h"
#include "geometry/screen_geometry.h"
#include "geometry/trace_samples.h"
#include "model/region_redraw.h"
#include "render/scaled_drawing.h"
#include "render/trace_buffer.h"

namespace vistrel::test {
namespace {

// Gives each test a drawing and an empty trace buffer. A test sets traced on an object, hands it
// to AddTracedObject, then moves it and calls RecordTraceSample, which adds one row with the
// places of the registered objects. RedrawTraces later replays those rows into the image.
class TraceBufferTest : public DrawingFixture {
protected:
    // A failed ASSERT here keeps the test body from running, while TearDown still runs.
    void SetUp() override
    {
        DrawingFixture::SetUp();
        InstallTraceBufferServices();
        ASSERT_TRUE(AllocTraceBuffer(500));
        ClearTraceBuffer();
    }
    // Undoes SetUp in reverse, the buffer before the drawing. InteractionModes outlives the
    // fixture, so it is reset for the next test.
    void TearDown() override
    {
        FreeTraceBuffer();
        InteractionModes = 0;
        DrawingFixture::TearDown();
    }
    // Changes the place and the screen position together; writing position alone would leave
    // screenPos at the old spot.
    void MoveTo(PointObject* p, float x, float y)
    {
        p->position = RealPoint{x, y};
        UpdatePointScreenPosition(*p);
    }
};

// The bookkeeping takes 31 bytes plus 4 per object, 35 here, and a row takes 8. So 1245 rows end
// at 35 + 1245 * 8 = 9995, and one more would need 10003.
TEST_F(TraceBufferTest, a_point_alone_fills_the_default_block_and_the_next_row_is_refused)
{
    EXPECT_EQ(TraceBufferSize, 10000);
    PointObject* p = AddPoint(10, 10);
    p->traced = 1;
    AddTracedObject(p);
    EXPECT_EQ(TraceHeader.bytesPerSample, 8);
    EXPECT_EQ(TraceHeader.hasConnectedPoints, 1);
    EXPECT_EQ(TraceHeader.dravel, &dravel_);
    // (10000 - 35) / 8 rows fit.
    for (int i = 0; i < 1245; ++i) {
        MoveTo(p, static_cast<float>(10 + i % 300), 20);
        RecordTraceSample();
    }
    EXPECT_EQ(TraceHeader.sampleCount, 1245);
    EXPECT_EQ(TraceHeader.overflow, 0);
    // A row that does not fit is dropped whole: the count stays and the overflow flag is set.
    RecordTraceSample();
    EXPECT_EQ(TraceHeader.sampleCount, 1245);
    EXPECT_EQ(TraceHeader.overflow, 1);
    // The last row lies inside the block.
    EXPECT_LE(TraceRowOffset(1244) + 8, TraceBufferSize);
    // Rows count from 0 and begin with x as a real; 1244 % 300 is 44, so the last row holds 54.
    EXPECT_FLOAT_EQ(TraceReal(TraceBuffer + TraceRowOffset(1244)), static_cast<float>(10 + 1244 % 300));
}

// The size is 20 bytes per unit asked, held between 40 and 65520: 0 and 1 both give 40, and 3
// gives 60.
TEST_F(TraceBufferTest, the_block_is_kept_within_its_limits_and_refuses_objects_past_its_end)
{
    for (const auto& [asked, bytes] : {std::pair{0, 40}, std::pair{1, 40}, std::pair{40000, 65520}}) {
        SCOPED_TRACE(asked);
        ASSERT_TRUE(AllocTraceBuffer(asked));
        EXPECT_EQ(TraceBufferSize, bytes);
    }
    // One point with a single row needs 31 + 4 + 8 = 43 bytes, so the object is already refused
    // when it is added.
    ASSERT_TRUE(AllocTraceBuffer(2));   // 40 bytes: no row of even one point fits
    PointObject* a = AddPoint(10, 10);
    a->traced = 3;
    AddTracedObject(a);
    EXPECT_EQ(TraceHeader.objectCount, 0);
    RecordTraceSample();
    EXPECT_EQ(TraceHeader.sampleCount, 0);

    ASSERT_TRUE(AllocTraceBuffer(3));   // 60 bytes: two points and one row of both
    PointObject* b = AddPoint(20, 20);
    PointObject* c = AddPoint(30, 30);
    b->traced = c->traced = 3;
    AddTracedObject(a);
    AddTracedObject(b);
    AddTracedObject(c);   // 31 + 12 + 24 > 60: left without a trace
    // Two points and one row take 31 + 8 + 16 = 55 of the 60 bytes; a second row would end at 71
    // and sets overflow instead.
    EXPECT_EQ(TraceHeader.objectCount, 2);
    RecordTraceSample();
    RecordTraceSample();
    EXPECT_EQ(TraceHeader.sampleCount, 1);
    EXPECT_EQ(TraceHeader.overflow, 1);
}

// The line at y = 150 would pull extentBounds.left to 0 and its bottom to 151 if it counted there.
// The bottom edge is exclusive, so the segment's lowest y of 80 gives 81.
TEST_F(TraceBufferTest, segments_widen_both_rectangles_lines_only_the_bounds)
{
    StraightObject* seg = AddStraight(RealPoint{50, 60}, RealPoint{90, 80}, strSegment);
    StraightObject* line = AddStraight(RealPoint{0, 150}, RealPoint{10, 150}, strLine);
    seg->traced = line->traced = 3;
    AddTracedObject(seg);
    AddTracedObject(line);
    EXPECT_EQ(TraceHeader.hasLinesOrRays, 1);
    EXPECT_EQ(TraceHeader.bytesPerSample, 32);
    RecordTraceSample();
    EXPECT_EQ(TraceHeader.extentBounds.left, 50);
    EXPECT_EQ(TraceHeader.extentBounds.bottom, 81);
    EXPECT_LE(TraceHeader.bounds.left, -100);   // the line reaches the clip rectangle
    EXPECT_EQ(TraceHeader.extentBounds.top, 60);
    ClearTraceBuffer();
    EXPECT_EQ(TraceHeader.objectCount, 0);
    EXPECT_EQ(TraceHeader.dravel, nullptr);
    // An empty rectangle starts with left at the largest 16-bit value, so the first row can only
    // lower it.
    EXPECT_EQ(TraceHeader.bounds.left, 32767);
}

TEST_F(TraceBufferTest, replayed_rows_draw_the_trace_without_labels_and_break_where_undefined)
{
    PointObject* p = AddPoint(100, 100, crRed);
    ShowLabel(p, "P");
    p->traced = 1;
    AddTracedObject(p);
    for (int x = 100; x <= 200; x += 10) {
        MoveTo(p, static_cast<float>(x), 100);
        RecordTraceSample();
    }
    // An undefined object still takes up a row: number 11, after rows 0 to 10 from the eleven
    // positions above.
    p->defined = 0;
    RecordTraceSample();   // a row of -32767: the line breaks
    EXPECT_FLOAT_EQ(TraceReal(TraceBuffer + TraceRowOffset(11)), kUndefinedTraceCoordinate);
    p->defined = 1;
    for (int x = 100; x <= 200; x += 10) {
        MoveTo(p, static_cast<float>(x), 150);
        RecordTraceSample();
    }
    // Moved without recording, so the live point stands apart from the last row at (200, 150); the
    // line joining them passes through (250, 200).
    MoveTo(p, 300, 250);
    const Bitmap before = Snapshot();
    RedrawTraces(RECT{0, 0, kWidth, kHeight});
    EXPECT_EQ(At(150, 100), LineColour(crRed));
    EXPECT_EQ(At(150, 150), LineColour(crRed));
    EXPECT_TRUE(IsWhite(200, 125)) << "no line across the undefined row";
    EXPECT_FALSE(IsWhite(250, 200)) << "the last row joins the point where it stands";
    // The object is as it was: place, label and state.
    EXPECT_FLOAT_EQ(p->position.x, 300);
    EXPECT_EQ(p->labelShown, 1);
    EXPECT_EQ(p->screenPos.x, 300);

    // Separate images: one point image per row, labels left out.
    ClearImage();
    // Nothing is recorded again: the replay reads the mode from the object, so the same rows now
    // give separate images. They lie 10 apart, which leaves x = 155 white.
    p->traced = 3;
    RedrawTraces(RECT{0, 0, kWidth, kHeight});
    EXPECT_FALSE(IsWhite(150, 100 - 2));
    EXPECT_TRUE(IsWhite(155, 100));
    EXPECT_EQ(p->labelShown, 1);

    // The region redraw replays them for the drawing they belong to.
    ClearImage();
    RedrawObjectsInRect(RECT{0, 0, kWidth, kHeight}, false);
    EXPECT_FALSE(IsWhite(150, 98));
}

} // namespace
} // namespace vistrel::test

namespace vistrel::test {
namespace {

// The connected trace of a point belongs to the point pass, even though it is drawn as a line.
TEST_F(TraceBufferTest, on_paper_the_rows_are_drawn_through_the_mapping_in_their_pass)
{
    PointObject* p = AddPoint(20, 20, crRed);
    p->traced = 1;
    AddTracedObject(p);
    for (int x = 20; x <= 60; x += 10) {
        MoveTo(p, static_cast<float>(x), 20);
        RecordTraceSample();
    }
    ScaledDrawParams params;
    params.area = RECT{0, 0, 200, 150};
    params.mapping = PointMapping{0, 0, 0, 0, 3.0f, 3.0f};
    params.pass = dpLines;
    RedrawTraces(params.area, &params);
    EXPECT_EQ(CountNonWhite(), 0) << "points are drawn in their own pass";
    params.pass = dpPoints;
    RedrawTraces(params.area, &params);
    EXPECT_EQ(At(120, 60), LineColour(crRed));   // (40, 20) three times as far
    // The row at x = 40 would show here if the mapping were skipped.
    EXPECT_TRUE(IsWhite(40, 20));
}

} // namespace
} // namespace vistrel::test
