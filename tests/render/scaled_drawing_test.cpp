// Scaled drawing: the passes, texts as grey boxes, arrowheads by kind, the
// printer's point discs, and every object and shared metric as it was after
// drawing at another scale. The output is recorded as a metafile and read
// back record by record.
#include "render/scaled_drawing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/fixed_text_metrics.h"
#include "platform/metafile_device_context.h"
#include "platform/metafile_records.h"
#include "render/selection_marks.h"
#include "render/text_styles.h"
#include "tests/render/drawing_fixture.h"

namespace vistrel {
namespace {

// Draws objects through DrawObjectsScaled into an in-memory metafile and judges the result by the
// order, number and parameters of the records. SetUp saves the scaled-draw services, puts its own
// arrowhead switch in and starts a recorder as CurrentDC. A drawing test then adds objects, calls
// DrawAll and reads the output back with Recorded. Recorded closes the recorder, so a further
// drawing needs a new Record first. Global settings such as PrintMode and PrintCancelled are
// shared with the renderer and have to be put back after use.
class ScaledDrawingTest : public test::DrawingFixture {
protected:
    // The services are saved before the arrowhead hook is replaced, so TearDown can restore the
    // former ones. The lambda reads arrowheads_ when it is called, which lets a test switch
    // arrowheads on after SetUp has run.
    void SetUp() override
    {
        DrawingFixture::SetUp();
        saved_ = GetScaledDrawServices();
        GetScaledDrawServices().solidArrowheads = [this] { return arrowheads_; };
        Record();
    }
    void TearDown() override
    {
        GetScaledDrawServices() = saved_;
        PrintMode = 0;
        DrawingFixture::TearDown();
    }
    // Assigning recorder_ destroys the previous context, so CurrentDC has to be pointed at the new
    // one before anything draws.
    void Record(MetafileDevice device = {})
    {
        recorder_ = std::make_unique<MetafileDeviceContext>(std::make_shared<FixedTextMetrics>(), device);
        CurrentDC = recorder_.get();
    }
    ParsedMetafile Recorded()
    {
        const std::vector<uint8_t> bytes = recorder_->Close();
        return *ParseMetafile(bytes.data(), bytes.size());
    }
    // The colours of the brushes selected before each polygon, in order.
    static std::vector<uint32_t> PolygonBrushes(const ParsedMetafile& m)
    {
        std::vector<uint32_t> brushes;
        uint32_t last = 0;
        for (const MetafileRecord& r : m.records) {
            // The colour lies in two signed 16-bit words, low word first. Without the uint16_t
            // casts a word such as 0xFF00 would be sign-extended to 0xFFFFFF00 and spoil the upper
            // half. The most recently created brush is taken as the one in use.
            if (r.function == wmfCreateBrushIndirect)
                last = uint16_t(r.params[1]) | (uint32_t(uint16_t(r.params[2])) << 16);
            else if (r.function == wmfPolygon)
                brushes.push_back(last);
        }
        return brushes;
    }
    static int Count(const ParsedMetafile& m, uint16_t f)
    {
        int n = 0;
        for (const MetafileRecord& r : m.records)
            n += r.function == f;
        return n;
    }
    // One factor serves both axes, so shapes keep their proportions. ScaledClipRect is global and
    // is set here before the call, to the same full area that is passed as the rectangle.
    void DrawAll(float scale = 1, bool texts = true)
    {
        PointMapping m;
        m.scaleX = m.scaleY = scale;
        ScaledClipRect = {0, 0, kWidth, kHeight};
        DrawObjectsScaled(RECT{0, 0, kWidth, kHeight}, m, false, texts, false);
    }

    std::unique_ptr<MetafileDeviceContext> recorder_;
    ScaledDrawServices saved_;
    bool arrowheads_ = false;
};

TEST_F(ScaledDrawingTest, EachKindHasItsPass)
{
    struct Case {
        uint8_t kind;
        uint8_t weight;
        uint8_t style;
        // The one pass in which the object is to be drawn. Interiors take it from the shade in
        // styleByte, even when their weight is dashed, while a dashed straight goes to dpDashed.
        int16_t pass;
    } cases[] = {
        {okPicture, lwThin, 0, dpPictures},       {okInterior, lwThin, 3, dpShade3},
        {okInterior, lwDashed, 0, dpShade0},      {okArcInterior, lwThin, 1, dpShade1},
        {okAxis, lwThin, 0, dpAxes},              {okStraight, lwDashed, 0, dpDashed},
        {okCircle, lwThick, 0, dpLines},          {okArc, lwThin, 0, dpLines},
        {okPoint, lwThin, 0, dpPoints},           {okText, lwThin, 0, dpTexts},
        {okTable, lwThin, 0, dpTexts},            {okButton, lwThin, 0, dpTexts},
        {okCoordSystem, lwThin, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        GeoObject o;
        o.kind = c.kind;
        o.lineWeight = c.weight;
        o.styleByte = c.style;
        // Trying the whole range of passes catches an object that would be drawn twice as well as
        // one put in the wrong pass.
        for (int16_t pass = dpPictures; pass <= dpTexts; ++pass)
            EXPECT_EQ(IsInDrawPass(&o, pass), pass == c.pass) << pass;
    }
}

TEST_F(ScaledDrawingTest, InteriorsGoFromTheLightestShadeToTheDarkestBeforeTheLines)
{
    // Made darkest first, so the order is the passes', not the list's.
    InteriorObject* dark = AddPolygon({{10, 10}, {60, 10}, {60, 60}}, (crBlue << 2) | 0);
    // The low two bits of the style byte hold the shade and the colour sits above them: 3 is the
    // lightest shade, 0 the darkest.
    InteriorObject* light = AddPolygon({{20, 20}, {70, 20}, {70, 70}}, (crBlue << 2) | 3);
    AddStraight({0, 100}, {300, 100}, strSegment);
    DrawAll();
    const ParsedMetafile m = Recorded();
    const std::vector<uint32_t> brushes = PolygonBrushes(m);
    ASSERT_EQ(brushes.size(), 2u);
    EXPECT_EQ(brushes[0], RgbOnly(ObjectColourOf(light->styleByte)));
    EXPECT_EQ(brushes[1], RgbOnly(ObjectColourOf(dark->styleByte)));
    // The segment comes after both.
    size_t lastPolygon = 0, line = 0;
    // Both indices end at the last record of their type. If no LineTo was recorded, line stays 0
    // and the comparison below fails, so an undrawn segment is noticed too.
    for (size_t i = 0; i < m.records.size(); ++i) {
        if (m.records[i].function == wmfPolygon)
            lastPolygon = i;
        if (m.records[i].function == wmfLineTo)
            line = i;
    }
    EXPECT_GT(line, lastPolygon);
}

TEST_F(ScaledDrawingTest, WithoutTextsCaptionsAreGreyBoxesWithABlackBorder)
{
    CaptionObject* c = AddCaption({50, 50, 150, 80}, false);
    ASSERT_TRUE(c);
    DrawAll(1, false);
    const ParsedMetafile m = Recorded();
    EXPECT_EQ(Count(m, wmfExtTextOut), 0);
    ASSERT_EQ(Count(m, wmfRectangle), 1);
    uint32_t brush = 0;
    for (const MetafileRecord& r : m.records) {
        if (r.function == wmfCreateBrushIndirect)
            brush = uint16_t(r.params[1]) | (uint32_t(uint16_t(r.params[2])) << 16);
        if (r.function == wmfRectangle) {
            EXPECT_EQ(brush, RgbOnly(Brush::LightGrayBrush().colour));
            // Metafile records hold the arguments last first: bottom 80, right 150, top 50, left
            // 50, which is the caption's own box at scale 1.
            EXPECT_EQ(r.params, (std::vector<int16_t>{80, 150, 50, 50}));
        }
    }
}

TEST_F(ScaledDrawingTest, LinesGetTwoArrowheadsRaysOneSegmentsNone)
{
    arrowheads_ = true;
    const struct {
        StraightKind kind;
        int heads;
    } cases[] = {{strLine, 2}, {strRay, 1}, {strSegment, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        // Clearing removes the previous case's line, and initialising starts afresh, so the
        // rectangles and the current selection are set again for each kind.
        ClearDravel(dravel_);
        InitDravel(dravel_, 1);
        dravel_.visibleRect = {0, 0, kWidth, kHeight};
        dravel_.lineClipRect = {-100, -100, kWidth + 100, kHeight + 100};
        SelectCurrentDravel(&dravel_);
        Record();
        AddStraight({100, 150}, {200, 150}, c.kind);
        DrawAll();
        const ParsedMetafile m = Recorded();
        int heads = 0;
        for (const MetafileRecord& r : m.records)
            if (r.function == wmfPolygon && r.params[0] == 3) {
                // params[0] is the number of vertices and x, y pairs follow: the tip in 1 and 2,
                // the base corners in 3 to 6. The line is horizontal, so the length shows in x and
                // the width in y.
                ++heads;
                // 12 pixels long on the screen's scale, 8 wide at the base.
                const int tipX = r.params[1], baseX = r.params[3];
                EXPECT_EQ(std::abs(tipX - baseX), 12);
                EXPECT_EQ(std::abs(r.params[4] - r.params[6]), 8);
            }
        EXPECT_EQ(heads, c.heads);
        EXPECT_EQ(Count(m, wmfLineTo), 1);
    }
}

TEST_F(ScaledDrawingTest, APrintedPointIsADiscOfAFortiethOfAnInch)
{
    MetafileDevice printer;
    printer.logPixelsX = printer.logPixelsY = 600;
    Record(printer);
    AddPoint(100, 100);
    PrintMode = 1;
    DrawAll();
    PrintMode = 0;
    const ParsedMetafile m = Recorded();
    bool hiEnglish = false, disc = false;
    for (const MetafileRecord& r : m.records) {
        if (r.function == wmfSetMapMode && r.params[0] == 5)
            hiEnglish = true;
        // The ellipse counts only after the switch to thousandths of an inch. Its params run
        // bottom, right, top, left, so 1 minus 3 is the width: 25 + 25 plus one for the excluded
        // right edge gives 51.
        if (r.function == wmfEllipse && hiEnglish) {
            // Thousandths of an inch: 25 on each side of the point.
            EXPECT_EQ(r.params[1] - r.params[3], 51);
            disc = true;
        }
    }
    EXPECT_TRUE(disc);
    EXPECT_GE(Count(m, wmfRestoreDC), 1);
}

TEST_F(ScaledDrawingTest, EveryObjectAndTheLabelGapAreAsTheyWereAfterDrawingAtAnotherScale)
{
    PointObject* p = AddPoint(100, 100);
    ShowLabel(p, "A");
    StraightObject* s = AddStraight({20, 200}, {300, 250}, strLine);
    ShowLabel(s, "l");
    CircleObject* c = AddCircle({200, 120}, 50);
    ShowLabel(c, "c");
    AddArc({150, 150}, 60, 0.5f, 3.5f);
    AddPolygon({{10, 10}, {60, 10}, {60, 60}});
    AddCircleInterior({300, 80}, 30);
    AddCaption({50, 260, 150, 290}, false);
    std::vector<std::vector<uint8_t>> before;
    for (GeoObject* o = dravel_.objects; o; o = o->next) {
        const auto* b = reinterpret_cast<const uint8_t*>(o);
        // blockSize covers the object's full derived type, where sizeof(GeoObject) would leave out
        // the fields of the derived part. The bytes include the next pointers, so a changed list
        // order would show as well.
        before.emplace_back(b, b + o->blockSize);
    }
    const int16_t gap = LabelGap;
    const int16_t icon = ButtonIconWidth;
    DrawAll(2.5f);
    // Proves that something was really drawn; otherwise the unchanged bytes below would mean
    // nothing.
    EXPECT_GT(recorder_->RecordCount(), 20u);
    size_t i = 0;
    for (GeoObject* o = dravel_.objects; o; o = o->next, ++i) {
        SCOPED_TRACE(int(o->kind));
        EXPECT_EQ(std::memcmp(o, before[i].data(), before[i].size()), 0);
    }
    EXPECT_EQ(LabelGap, 9);
    EXPECT_EQ(gap, 9);
    EXPECT_EQ(ButtonIconWidth, icon);
}

TEST_F(ScaledDrawingTest, ACancelledPrintStopsAtTheNextObjectAndTheGapComesBack)
{
    AddPoint(10, 10);
    AddPoint(20, 20);
    // Set before drawing starts, so not even the first point may leave an ellipse. The scale of 3
    // matters for the LabelGap check: the early stop must still pass through the step that
    // restores the gap.
    PrintCancelled = 1;
    DrawAll(3);
    PrintCancelled = 0;
    EXPECT_EQ(Count(Recorded(), wmfEllipse), 0);
    EXPECT_EQ(LabelGap, 9);
}

} // namespace
} // namespace vistrel
