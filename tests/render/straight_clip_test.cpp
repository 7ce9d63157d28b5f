// Lines and rays against the view: clipping, drawing, handles and the marquee tests.
#include "drawing_fixture.h"
#include "render/markup/text_device.h"
#include "render/straight_clip.h"

namespace vistrel::test {
namespace {

class StraightClipTest : public DrawingFixture {};

struct ClipCase {
    RealPoint p1, p2;
    POINT expected;
};

TEST_F(StraightClipTest, clip_line_to_view_gives_where_the_line_leaves_the_clip_rectangle)
{
    // The fixture's lineClipRect is (-100, -100, 500, 400).
    const ClipCase cases[] = {
        {{50, 50}, {50, 60}, {50, 400}},     // straight down: the bottom edge at the line's x
        {{50, 50}, {50, 40}, {50, -100}},    // up
        {{50, 50}, {40, 50}, {-100, 50}},    // left: the left edge
        {{50, 50}, {60, 50}, {500, 50}},     // right
        {{0, 0}, {10, 10}, {400, 400}},      // leaves through the bottom
        {{0, 0}, {-10, -5}, {-100, -50}},    // leaves through the left
        {{600, 0}, {601, -10}, {601, -10}},  // misses the rectangle: the second point
    };
    for (const ClipCase& c : cases) {
        POINT p = ClipLineToView(c.p1, c.p2);
        EXPECT_EQ(p.x, c.expected.x) << c.p1.x << "," << c.p1.y << " -> " << c.p2.x << "," << c.p2.y;
        EXPECT_EQ(p.y, c.expected.y) << c.p1.x << "," << c.p1.y << " -> " << c.p2.x << "," << c.p2.y;
    }
}

TEST_F(StraightClipTest, lines_and_rays_are_drawn_to_the_view_and_segments_between_their_points)
{
    const ColourRef red = LineColour(crRed);
    DrawObject(AddStraight({100, 50}, {110, 50}, strLine));
    DrawObject(AddStraight({200, 150}, {210, 150}, strRay));
    DrawObject(AddStraight({200, 250}, {210, 250}, strSegment));
    EXPECT_EQ(At(0, 50), red);
    EXPECT_EQ(At(399, 50), red);
    EXPECT_EQ(At(399, 150), red);
    EXPECT_EQ(At(199, 150), kWhite);  // nothing behind the ray's start
    EXPECT_EQ(At(205, 250), red);
    EXPECT_EQ(At(215, 250), kWhite);

    // A diagonal ray runs on to the edge of the image.
    DrawObject(AddStraight({20, 20}, {30, 30}, strRay, crBlue));
    int found = 0;
    for (int d = -1; d <= 1; ++d)
        found += At(279 + d, 279) == LineColour(crBlue);
    EXPECT_GT(found, 0);
}

TEST_F(StraightClipTest, a_smaller_view_ends_lines_at_its_clip_rectangle)
{
    dravel_.lineClipRect = RECT{0, 0, 300, 200};
    DrawObject(AddStraight({100, 50}, {110, 50}, strLine));
    EXPECT_EQ(At(290, 50), LineColour(crRed));
    EXPECT_EQ(At(310, 50), kWhite);
}

TEST_F(StraightClipTest, draw_straight_previews_each_kind)
{
    dc_->SelectPen(Pen::Solid(kBlack));
    DrawStraight({100, 40}, {110, 40}, strSegment);
    DrawStraight({100, 80}, {110, 80}, strRay);
    DrawStraight({100, 120}, {110, 120}, strLine);
    DrawStraight({100, 160}, {110, 160}, 3);
    EXPECT_EQ(At(105, 40), kBlack);
    EXPECT_EQ(At(150, 40), kWhite);
    EXPECT_EQ(At(399, 80), kBlack);
    EXPECT_EQ(At(90, 80), kWhite);
    EXPECT_EQ(At(0, 120), kBlack);
    EXPECT_EQ(At(399, 120), kBlack);
    EXPECT_EQ(At(105, 160), kWhite);
}

TEST_F(StraightClipTest, handles_sit_at_a_third_and_two_thirds_of_the_visible_part)
{
    StraightObject* s = AddStraight({0, 50}, {10, 50}, strSegment);
    EXPECT_EQ(s->labelAnchor1, (POINT{3, 50}));
    EXPECT_EQ(s->labelAnchor2, (POINT{6, 50}));

    StraightObject* line = AddStraight({100, 100}, {110, 100}, strLine);
    EXPECT_EQ(line->labelAnchor1, (POINT{133, 100}));
    EXPECT_EQ(line->labelAnchor2, (POINT{266, 100}));

    StraightObject* vertical = AddStraight({50, 10}, {50, 20}, strRay);
    EXPECT_EQ(vertical->labelAnchor1.x, 50);
    EXPECT_GT(vertical->labelAnchor2.y, vertical->labelAnchor1.y);
    EXPECT_GE(vertical->labelAnchor1.y, 10);

    const POINT off{kAnchorOffView, kAnchorOffView};
    // A ray that starts right of the view and points away from it.
    EXPECT_EQ(AddStraight({450, 50}, {460, 50}, strRay)->labelAnchor1, off);
    EXPECT_EQ(AddStraight({450, 50}, {460, 50}, strRay)->labelAnchor2, off);
    // Pointing back into the view it has handles.
    EXPECT_NE(AddStraight({450, 50}, {440, 50}, strRay)->labelAnchor1, off);
    // A segment wholly outside the view.
    EXPECT_EQ(AddStraight({500, 350}, {520, 370}, strSegment)->labelAnchor2, off);
}

TEST_F(StraightClipTest, the_marquee_meets_a_polygon_across_an_edge_but_not_inside_it)
{
    InteriorObject* in = AddPolygon({{100, 100}, {200, 100}, {150, 200}});
    EXPECT_TRUE(ObjectIntersectsRect(*in, RECT{140, 90, 160, 110}));   // across the top edge, no vertex in it
    EXPECT_FALSE(ObjectIntersectsRect(*in, RECT{140, 120, 160, 140}));  // inside, touching no edge
    EXPECT_FALSE(ObjectIntersectsRect(*in, RECT{300, 10, 320, 30}));    // elsewhere
    EXPECT_TRUE(ObjectIntersectsRect(*in, RECT{170, 140, 200, 160}));   // across the right edge
}

TEST_F(StraightClipTest, line_ray_and_segment_tests)
{
    // A vertical line at x = 100 misses a rectangle spanning x = 0 to 99.
    EXPECT_FALSE(LineMeetsRect({100, 0}, {100, 10}, 0, 0, RECT{0, 0, 99, 50}));
    EXPECT_TRUE(LineMeetsRect({100, 0}, {100, 10}, 0, 0, RECT{0, 0, 100, 50}));
    // y = x - 50 from (200, 150) through (210, 160).
    EXPECT_FALSE(RayMeetsRect({200, 150}, {210, 160}, 1, -50, RECT{50, 50, 100, 100}));  // behind the start
    EXPECT_TRUE(RayMeetsRect({200, 150}, {210, 160}, 1, -50, RECT{300, 200, 350, 300}));
    EXPECT_TRUE(LineMeetsRect({200, 150}, {210, 160}, 1, -50, RECT{50, 50, 100, 100}));
    EXPECT_FALSE(SegmentMeetsRectTest({0, 0}, {10, 10}, 1, 0, RECT{20, 20, 30, 30}));
    EXPECT_TRUE(SegmentMeetsRectTest({0, 0}, {10, 10}, 1, 0, RECT{5, 0, 15, 10}));

    StraightObject* ray = AddStraight({200, 150}, {210, 150}, strRay);
    EXPECT_TRUE(ObjectIntersectsRect(*ray, RECT{300, 140, 320, 160}));
    EXPECT_FALSE(ObjectIntersectsRect(*ray, RECT{300, 160, 320, 180}));
}

} // namespace
} // namespace vistrel::test
