// Loci drawn from their samples into a real image, their handles inverted
// and their hit tests, on samples laid out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "drawing_fixture.h"
#include "geometry/hit_tests.h"
#include "geometry/locus.h"
#include "render/locus_drawing.h"
#include "render/selection_marks.h"

namespace vistrel::test {
namespace {

// Builds loci by writing their samples directly, then checks the pixels drawn and the points hit.
// Point loci come from CircleOfSamples; loci of segments and circles are filled in by the tests
// themselves. In either case the samples, bounds and defined flag are set before
// UpdateLocusHitData, and the hit tests come after it. Drawing tests look at single pixels or,
// where rounding may shift a line, at a small neighbourhood.
constexpr double kPi = 3.14159265358979323846;

class LocusDrawingTest : public DrawingFixture {
protected:
    // A point locus of n samples on a circle about (200, 150) of radius 80,
    // all defined and connected, with its bounds and hit data.
    LocusObject* CircleOfSamples(int n, bool connected = true)
    {
        PointObject* traced = AddPoint(0, 0);
        LocusObject* l = NewLocus(n, traced, connected ? 1 : 0, 1);
        EXPECT_NE(l, nullptr);
        // The colour sits above the two lowest bits of the style byte.
        l->styleByte = crRed << 2;
        PointLocusSample* s = PointSamples(l);
        for (int i = 0; i < n; ++i) {
            const double u = 2 * kPi * i / n;
            s[i].position = RealPoint{static_cast<float>(200 + 80 * std::cos(u)), static_cast<float>(150 + 80 * std::sin(u))};
            s[i].screen = POINT{static_cast<int16_t>(std::lround(s[i].position.x)),
                                static_cast<int16_t>(std::lround(s[i].position.y))};
            // The state stays lsConnected even when connected is false, so the crosses come from
            // the argument given to NewLocus and not from the samples.
            s[i].state = lsConnected;
        }
        // The circle spans 120 to 280 across and 70 to 230 down; the bounds add 5 on each side.
        l->bounds = RECT{115, 65, 285, 235};
        l->defined = 1;
        UpdateLocusHitData(*l);
        AddObject(l);
        return l;
    }
    // Looks at the 3 by 3 pixels around the point, since the middle of a line between rounded ends
    // may be off by one.
    bool InkedNear(int x, int y) const
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (!IsWhite(x + dx, y + dy))
                    return true;
        return false;
    }
};

TEST_F(LocusDrawingTest, a_closed_point_locus_is_drawn_closed_and_one_whose_closing_jumps_stays_open)
{
    LocusObject* l = CircleOfSamples(12);
    const PointLocusSample* s = PointSamples(l);
    // Samples 11 and 0 are at (269, 110) and (280, 150), so the middle of the closing chord is
    // (274, 130).
    const int mx = (s[11].screen.x + s[0].screen.x) / 2, my = (s[11].screen.y + s[0].screen.y) / 2;
    DrawObject(l);
    EXPECT_EQ(At(s[3].screen.x, s[3].screen.y), LineColour(crRed));
    EXPECT_TRUE(InkedNear(mx, my)) << "the closing segment";
    // The ink of the first drawing would otherwise still show the closing segment.
    ClearImage();
    // A sample's state tells whether a line leads to it from the one before. Changing sample 0
    // therefore removes the line from 11 to 0 and keeps the one from 0 to 1.
    PointSamples(l)[0].state = lsDefined;
    DrawObject(l);
    EXPECT_FALSE(InkedNear(mx, my));
    EXPECT_TRUE(InkedNear((s[0].screen.x + s[1].screen.x) / 2, (s[0].screen.y + s[1].screen.y) / 2));
}

TEST_F(LocusDrawingTest, crosses_stand_at_the_samples_with_nothing_between)
{
    LocusObject* l = CircleOfSamples(12, false);
    DrawObject(l);
    const PointLocusSample* s = PointSamples(l);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        const int x = s[i].screen.x, y = s[i].screen.y;
        EXPECT_FALSE(IsWhite(x - 2, y - 2));
        EXPECT_FALSE(IsWhite(x + 2, y + 2));
        EXPECT_FALSE(IsWhite(x - 2, y + 2));
        EXPECT_TRUE(IsWhite(x + 3, y + 3));   // end points are not drawn
    }
    // Neighbouring samples are about 41 pixels apart and the arms of a cross reach 2, so ink
    // halfway could only come from a connecting line.
    EXPECT_FALSE(InkedNear((s[2].screen.x + s[3].screen.x) / 2, (s[2].screen.y + s[3].screen.y) / 2));
}

TEST_F(LocusDrawingTest, handles_mark_every_kth_sample_and_a_second_call_removes_them)
{
    LocusObject* l = CircleOfSamples(40);
    const Bitmap before = Snapshot();
    InvertLocusHandles(l);
    const PointLocusSample* s = PointSamples(l);
    // 40 samples: a handle on samples 1, 5, 9 ... 37 (0-based 0, 4 ... 36).
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        const bool handle = i % 4 == 0;
        EXPECT_EQ(!IsWhite(s[i].screen.x, s[i].screen.y), handle);
    }
    // Ten handles of 36 pixels each. They stand about 49 pixels apart and do not overlap;
    // overlapping parts would be inverted twice and vanish from the count.
    EXPECT_EQ(CountDifferent(before), 10 * 36);
    InvertLocusHandles(l);
    EXPECT_EQ(CountDifferent(before), 0);

    // A locus that stands still: one handle.
    for (int i = 0; i < 40; ++i)
        PointSamples(l)[i].screen = POINT{100, 100};
    // Ten handles on the same spot would cancel out in pairs and leave nothing, so 36 changed
    // pixels show that the repeats are left out.
    InvertLocusHandles(l);
    EXPECT_EQ(CountDifferent(before), 36);
}

TEST_F(LocusDrawingTest, a_point_locus_is_hit_between_its_samples_and_never_off_its_bounds)
{
    LocusObject* l = CircleOfSamples(40);
    const PointLocusSample* s = PointSamples(l);
    // About 6 pixels from either sample, so the hit has to come from the line between them.
    const POINT between{static_cast<int16_t>((s[7].screen.x + s[8].screen.x) / 2),
                        static_cast<int16_t>((s[7].screen.y + s[8].screen.y) / 2)};
    EXPECT_TRUE(HitTestLocus(*l, between));
    EXPECT_TRUE(HitTestObject(*l, between));
    EXPECT_FALSE(HitTestLocus(*l, POINT{200, 150}));   // the middle of the circle
    EXPECT_FALSE(HitTestLocus(*l, POINT{300, 150}));   // beyond the bounds
    // The samples and the hit data stay as they were, so the miss is due to the bounds alone.
    l->bounds = RECT{0, 0, 10, 10};
    EXPECT_FALSE(HitTestLocus(*l, between));
}

TEST_F(LocusDrawingTest, loci_of_straight_objects_and_circles_are_their_families)
{
    // The traced object selects the kind of sample; its own ends play no part in the positions
    // written below.
    StraightObject* traced = AddStraight(RealPoint{0, 0}, RealPoint{10, 0}, strSegment);
    LocusObject* l = NewLocus(3, traced, 1, 0);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->kind, okCurveLocus);
    StraightLocusSample* s = StraightSamples(l);
    for (int i = 0; i < 3; ++i) {
        const int16_t y = static_cast<int16_t>(50 + 40 * i);
        s[i].point1 = s[i].drawStart = POINT{50, y};
        s[i].point2 = s[i].drawEnd = POINT{250, y};
        s[i].state = 1;
    }
    l->bounds = RECT{45, 45, 255, 135};
    l->defined = 1;
    UpdateLocusHitData(*l);
    AddObject(l);
    DrawObject(l);
    EXPECT_FALSE(IsWhite(150, 90));
    EXPECT_TRUE(IsWhite(150, 70));
    EXPECT_TRUE(HitTestLocus(*l, POINT{150, 91}));   // a segment: within its box widened by 1
    // Both this point and the next lie inside the bounds, so the segments themselves decide: 6
    // pixels below the middle one, then 2 past its end at x 250.
    EXPECT_FALSE(HitTestLocus(*l, POINT{150, 96}));
    EXPECT_FALSE(HitTestLocus(*l, POINT{252, 90}));   // past the segment's end

    CircleObject* circle = AddCircle(RealPoint{0, 0}, 10);
    LocusObject* c = NewLocus(2, circle, 1, 1);
    ASSERT_NE(c, nullptr);
    CircleLocusSample* cs = CircleSamples(c);
    cs[0].box = RECT{100, 100, 140, 140};
    cs[1].box = RECT{200, 100, 260, 160};
    cs[0].state = cs[1].state = 1;
    c->bounds = RECT{95, 95, 265, 165};
    c->defined = 1;
    UpdateLocusHitData(*c);
    AddObject(c);
    DrawObject(c);
    // The segments drawn earlier are still in the image at rows 50, 90 and 130; row 120 is clear
    // of them.
    EXPECT_FALSE(IsWhite(100, 120));
    EXPECT_TRUE(IsWhite(120, 120));
    // The second circle has centre (230, 130) and radius 30, so its top is at y 100, one pixel
    // from here.
    EXPECT_TRUE(HitTestLocus(*c, POINT{230, 101}));   // on the second circle
    EXPECT_FALSE(HitTestLocus(*c, POINT{230, 130}));  // at its centre
}

} // namespace
} // namespace vistrel::test

namespace vistrel::test {
namespace {

TEST_F(LocusDrawingTest, on_paper_a_locus_of_circles_is_drawn_through_the_mapping)
{
    CircleObject* circle = AddCircle(RealPoint{0, 0}, 10);
    LocusObject* c = NewLocus(2, circle, 1, 1);
    ASSERT_NE(c, nullptr);
    CircleSamples(c)[0].box = RECT{20, 20, 40, 40};
    CircleSamples(c)[0].state = 1;
    // This sample gets no box, and state 0 marks it as undefined.
    CircleSamples(c)[1].state = 0;
    c->defined = 1;
    AddObject(c);
    // Twice the size, moved by (10, 5).
    DrawLocus(c, PointMapping{10, 5, 0, 0, 2.0f, 2.0f}, RECT{0, 0, 200, 150});
    // The mapping doubles first and then moves: x 20 becomes 40 and then 50, and the middle row 30
    // becomes 60 and then 65.
    EXPECT_FALSE(IsWhite(50, 65));    // the left of the box (40, 40)..(80, 80) moved by (10, 5)
    EXPECT_TRUE(IsWhite(20, 30));     // not at the screen's place
    EXPECT_TRUE(IsWhite(70, 65));
}

} // namespace
} // namespace vistrel::test
