// Where labels may go, the text tool's hit test and the label drag.
#include <gtest/gtest.h>

#include <cmath>

#include "drawing_fixture.h"
#include "geometry/screen_geometry.h"
#include "geometry/screen_geometry_hooks.h"
#include "platform/motion_loop.h"
#include "render/label_placement.h"

namespace vistrel::test {
namespace {

// Checks how far a label may stand from its object, which object or label the mouse finds, and how
// a drag moves a label. The placement tests call HoldByCentre and then Place, so the mouse
// position given to ComputeLabelPosition stands for the label's centre. That function corrects the
// point in place and stores the result in the object's label fields. The drag tests script the
// cursor and the release before DragLabel runs. The click offsets and the motion loop are globals,
// which TearDown puts back.
class LabelPlacement : public DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
    }
    void TearDown() override
    {
        // The scripted loops are locals of the test bodies and already destroyed at this point, so
        // the global must not keep pointing at one.
        SetMotionLoop(nullptr);
        LabelClickOffsetX = LabelClickOffsetY = 0;
        DrawingFixture::TearDown();
    }
    // The mouse holds the label by its centre.
    void HoldByCentre(const GeoObject* obj)
    {
        // The offset leads from the mouse to the label's left edge, hence the minus sign: a label
        // 11 wide gives -5. The size must be known by now, so the tests call ShowLabel first.
        LabelClickOffsetX = static_cast<int16_t>(-(obj->labelWidth / 2));
        LabelClickOffsetY = static_cast<int16_t>(-(obj->labelHeight / 2));
    }
    POINT Place(GeoObject* obj, int x, int y)
    {
        POINT p{int16_t(x), int16_t(y)};
        ComputeLabelPosition(obj, p);
        return p;
    }
};

TEST_F(LabelPlacement, a_point_label_stays_within_half_its_size_plus_9_and_5)
{
    PointObject* p = AddPoint(100, 100);
    ShowLabel(p, "A");
    HoldByCentre(p);
    const int bx = p->labelWidth / 2 + 9;
    const int by = p->labelHeight / 2 + 5;
    // The mouse is 200 right of the point and 80 above it, past both limits, and each axis is cut
    // on its own. A label of 12 by 16 would stop 15 to the right and 13 up.
    POINT got = Place(p, 300, 20);
    EXPECT_EQ(got.x, 100 + bx);
    EXPECT_EQ(got.y, 100 - by);
    EXPECT_EQ(p->labelOffsetX, bx);
    EXPECT_EQ(p->labelOffsetY, -by);
    got = Place(p, 104, 97);
    EXPECT_EQ(got.x, 104);
    EXPECT_EQ(got.y, 97);
    EXPECT_EQ(p->labelOffsetX, 4);
    EXPECT_EQ(p->labelOffsetY, -3);
}

TEST_F(LabelPlacement, a_circle_label_ends_on_the_circle_9_pixels_out_on_the_mouse_side)
{
    CircleObject* c = AddCircle(RealPoint{200, 150}, 50);
    ShowLabel(c, "c1");
    HoldByCentre(c);
    // The mouse is 130 above the centre, but the label stops at radius 50 plus 9. The stored
    // direction is the unit vector from the centre towards the mouse.
    POINT got = Place(c, 200, 20);
    EXPECT_EQ(got.x, 200);
    EXPECT_EQ(got.y, 150 - 59);
    EXPECT_NEAR(c->labelDirX, 0.0f, 1e-6);
    EXPECT_NEAR(c->labelDirY, -1.0f, 1e-6);
    got = Place(c, 400, 150);
    EXPECT_EQ(got.x, 259);
    EXPECT_NEAR(c->labelDirX, 1.0f, 1e-6);
}

TEST_F(LabelPlacement, a_label_dragged_beyond_a_segment_end_stays_near_that_end)
{
    StraightObject* s = AddStraight(RealPoint{100, 100}, RealPoint{200, 100}, strSegment);
    ShowLabel(s, "j");
    HoldByCentre(s);
    const int bx = s->labelWidth / 2 + 9;
    const int by = s->labelHeight / 2 + 5;
    // The foot of the mouse on the line is at x 350, beyond the segment, so the parameter is held
    // at 1 and the limits count from (200, 100).
    POINT got = Place(s, 350, 60);
    EXPECT_LE(std::abs(got.x - 200), bx);
    EXPECT_LE(std::abs(got.y - 100), by);
    EXPECT_NEAR(s->labelParameter, 1.0f, 1e-6);
    // Above the middle it keeps its side; the anchor slides along the
    // segment by bx / by of the height above it.
    got = Place(s, 150, 90);
    // The mouse is 10 above the segment, so dx is negative and the anchor lies to the right of the
    // label. With bx equal to by, dx would be -10, the anchor x 160 and the parameter 0.6.
    const int dx = static_cast<int>(std::lround(double(bx) * -10 / by));
    EXPECT_NEAR(s->labelParameter, (150 - dx - 100) / 100.0f, 1e-5);
    EXPECT_EQ(got.x, 150);
    EXPECT_EQ(got.y, 90);
}

TEST_F(LabelPlacement, a_sector_label_beside_a_straight_edge_has_no_direction)
{
    ArcObject* sector = AddArc(RealPoint{200, 150}, 60, 0, 2, tiSector);
    ShowLabel(sector, "p1");
    HoldByCentre(sector);
    // A value other than zero, so that the last check passes only if the placement itself clears
    // the direction.
    sector->labelDirX = 0.5f;
    // Below the centre, left of the radius towards (200, 210): the edge.
    Place(sector, 190, 185);
    ASSERT_TRUE(sector->labelParameter < 1.0f || sector->labelParameter > 2.0f) << sector->labelParameter;
    EXPECT_EQ(sector->labelDirX, 0.0f);
}

TEST_F(LabelPlacement, a_shown_label_wins_then_the_newest_point_then_the_oldest_object)
{
    StraightObject* older = AddStraight(RealPoint{0, 100}, RealPoint{400, 100}, strLine);
    StraightObject* newer = AddStraight(RealPoint{0, 101}, RealPoint{400, 101}, strLine);
    UpdateObjectScreenGeometry(*older);
    UpdateObjectScreenGeometry(*newer);
    GeoObject* obj = nullptr;
    // Starts as true to show that a hit on the object itself resets it.
    bool label = true;
    ASSERT_TRUE(FindObjectOrLabelAt(dravel_, POINT{50, 100}, obj, label));
    EXPECT_EQ(obj, older);
    EXPECT_FALSE(label);

    PointObject* p = AddPoint(50, 100);
    PointObject* q = AddPoint(52, 100);
    // The mouse is one pixel from either point and on the older line; q was added last and wins
    // over all of them.
    ASSERT_TRUE(FindObjectOrLabelAt(dravel_, POINT{51, 100}, obj, label));
    EXPECT_EQ(obj, q);

    ShowLabel(p, "A");
    RECT r;
    GetLabelRect(*p, r);
    POINT inLabel{int16_t((r.left + r.right) / 2), int16_t((r.top + r.bottom) / 2)};
    ASSERT_TRUE(FindObjectOrLabelAt(dravel_, inLabel, obj, label));
    EXPECT_EQ(obj, p);
    EXPECT_TRUE(label);
    p->hidden = 1;
    FindObjectOrLabelAt(dravel_, inLabel, obj, label);
    EXPECT_NE(obj, p) << "hidden objects are skipped";
}

TEST_F(LabelPlacement, releasing_without_moving_leaves_the_label_where_it_was)
{
    PointObject* p = AddPoint(100, 100);
    ShowLabel(p, "A");
    const int16_t ox = p->labelOffsetX, oy = p->labelOffsetY;
    RECT r;
    GetLabelRect(*p, r);
    ScriptedMotionLoop loop;
    POINT press{int16_t(r.left + 2), int16_t(r.top + 2)};
    loop.SetCursor(press);
    // Pressed and released at the same spot, so the label has no distance to follow.
    loop.QueueRelease(press);
    SetMotionLoop(&loop);
    DrawObject(p);
    // Taken with the label already drawn, so a drag image left behind or a label not restored
    // would both count as differences.
    const Bitmap before = Snapshot();
    DragLabel(nullptr, p);
    EXPECT_EQ(p->labelOffsetX, ox);
    EXPECT_EQ(p->labelOffsetY, oy);
    EXPECT_FALSE(loop.Captured());
    EXPECT_EQ(CountDifferent(before), 0) << "the drag image is gone";
}

TEST_F(LabelPlacement, a_drag_moves_the_label_by_the_mouse_within_its_limits)
{
    PointObject* p = AddPoint(100, 100);
    ShowLabel(p, "A");
    DrawObject(p);
    RECT r;
    GetLabelRect(*p, r);
    ScriptedMotionLoop loop;
    POINT press{int16_t(r.left + 1), int16_t(r.top + 1)};
    loop.SetCursor(press);
    // The label is held near its corner, so it has to follow the mouse's movement and not jump to
    // the mouse. Three pixels across fit the limit, 40 up do not.
    loop.QueueMove(POINT{int16_t(press.x + 3), int16_t(press.y - 40)});
    loop.QueueRelease(POINT{int16_t(press.x + 3), int16_t(press.y - 40)});
    SetMotionLoop(&loop);
    const int16_t ox = p->labelOffsetX;
    DragLabel(nullptr, p);
    EXPECT_EQ(p->labelOffsetX, ox + 3);
    EXPECT_EQ(p->labelOffsetY, -(p->labelHeight / 2 + 5)) << "held within the vertical limit";
}

} // namespace
} // namespace vistrel::test
