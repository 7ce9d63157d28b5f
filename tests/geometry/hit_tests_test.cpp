// Hit tests of every kind at their exact edges, and picking under the mouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "construct_fixture.h"
#include "geometry/coord_system.h"
#include "geometry/hit_tests.h"
#include "geometry/intersection_objects.h"
#include "geometry/screen_geometry.h"
#include "geometry/screen_geometry_hooks.h"

namespace vistrel::test {
namespace {

// Hit checks the shape of one object, PointTool goes the whole way from a mouse position to a
// found or newly made point, and ObjectCount shows whether the drawing gained an object.
class HitTests : public ConstructTest {
protected:
    bool Hit(const GeoObject* o, int x, int y) { return HitTestObject(*o, POINT{int16_t(x), int16_t(y)}); }
    int ObjectCount() const
    {
        int n = 0;
        for (GeoObject* o = dravel.objects; o; o = o->next)
            ++n;
        return n;
    }
    // The point tool at the mouse.
    GeoObject* PointTool(int x, int y, uint8_t& outcome, uint8_t& pick)
    {
        bool ambiguous = false;
        GeoObject* obj = nullptr;
        POINT snap{};
        // A failed call gives nil whatever obj holds, so a test reads pick to learn why, for
        // example poAmbiguous.
        bool ok = GetPointAtMouse(POINT{int16_t(x), int16_t(y)}, true, false, ambiguous, obj, outcome, false, pick,
                                  snap);
        return ok ? obj : nullptr;
    }
};

TEST_F(HitTests, a_circle_is_hit_within_3_pixels_of_its_rim_only)
{
    CircleObject* c = CircleThrough(Point(200, 200), Point(250, 200));
    // The cases count from this radius: distances of 47 and 53 from the centre are hits, 46 and 54
    // are not, so a difference of exactly 3 pixels still counts.
    ASSERT_EQ(c->screenRadius, 50);
    struct Case {
        int x, y;
        bool hit;
    } cases[] = {{250, 200, true}, {253, 200, true}, {254, 200, false}, {247, 200, true},
                 {246, 200, false}, {200, 200, false}, {200, 153, true}, {200, 146, false}};
    for (const Case& k : cases)
        EXPECT_EQ(Hit(c, k.x, k.y), k.hit) << k.x << "," << k.y;
}

TEST_F(HitTests, a_segment_is_hit_closer_than_3_pixels_and_only_along_its_visible_part)
{
    StraightObject* s = Join(Point(100, 100), Point(200, 100));
    StraightObject* line = Join(Point(100, 300), Point(200, 300), strLine);
    // 300 is 3 times the length of 100 pixels. A point d pixels off the segment has a cross
    // product of 100 * d with it, so 2 pixels give 200, below the limit, while 3 give exactly 300
    // and miss. The edge is excluded here, unlike at the rim of a circle.
    ASSERT_EQ(s->hitLimit, 300);
    EXPECT_TRUE(Hit(s, 150, 100));
    EXPECT_TRUE(Hit(s, 150, 102));
    EXPECT_FALSE(Hit(s, 150, 103)) << "3 pixels away is outside";
    EXPECT_TRUE(Hit(s, 150, 98));
    EXPECT_FALSE(Hit(s, 150, 97));
    EXPECT_TRUE(Hit(s, 202, 100)) << "the box keeps 3 pixels around the end";
    EXPECT_FALSE(Hit(s, 210, 100)) << "beyond the end of a segment";
    EXPECT_TRUE(Hit(line, 400, 301)) << "a line along its whole visible length";
    EXPECT_FALSE(Hit(line, 400, 303));
}

TEST_F(HitTests, polygon_interiors_follow_the_winding_rule_and_edges_are_outside)
{
    const POINT square[] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    EXPECT_TRUE(PointInPolygonWinding(square, 4, POINT{50, 50}));
    EXPECT_FALSE(PointInPolygonWinding(square, 4, POINT{150, 50}));
    EXPECT_FALSE(PointInPolygonWinding(square, 4, POINT{100, 50})) << "on an edge";
    const POINT triangle[] = {{0, 0}, {100, 100}, {0, 100}};
    EXPECT_TRUE(PointInPolygonWinding(triangle, 3, POINT{20, 60}));
    EXPECT_FALSE(PointInPolygonWinding(triangle, 3, POINT{50, 50})) << "on the slanted edge";
    // The square is traced twice, so its inside has winding number 2. A plain nonzero rule would
    // accept that; the rule expected here takes only a single turn as inside.
    const POINT twice[] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}, {100, 0}, {100, 100}, {0, 100}};
    EXPECT_FALSE(PointInPolygonWinding(twice, 8, POINT{50, 50})) << "a doubly wound region is outside";
    // A bow tie: both lobes are wound once.
    const POINT bow[] = {{0, 0}, {100, 100}, {100, 0}, {0, 100}};
    // The two lobes are wound in opposite directions, so the sign of the winding must not matter.
    EXPECT_TRUE(PointInPolygonWinding(bow, 4, POINT{10, 50}));
    EXPECT_TRUE(PointInPolygonWinding(bow, 4, POINT{90, 50}));
    EXPECT_FALSE(PointInPolygonWinding(bow, 4, POINT{50, 10}));
}

// Crossing-number reference for simple polygons; -1 on an edge.
int ReferenceInside(const std::vector<POINT>& v, POINT m)
{
    bool inside = false;
    // j trails i by one and starts at the last vertex, so the closing edge is tested first.
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        // Differences of 16-bit coordinates can reach 65535, and a product of two of them would
        // overflow 32 bits.
        int64_t cross = int64_t(v[j].x - v[i].x) * (m.y - v[i].y) - int64_t(v[j].y - v[i].y) * (m.x - v[i].x);
        if (cross == 0 && std::min(v[i].x, v[j].x) <= m.x && m.x <= std::max(v[i].x, v[j].x) &&
            std::min(v[i].y, v[j].y) <= m.y && m.y <= std::max(v[i].y, v[j].y))
            return -1;
        // An edge can cross only when exactly one of its ends has y greater than m.y. A vertex at
        // that very height is therefore not counted twice, and horizontal edges, which would
        // divide by zero, never reach the division.
        if ((v[i].y > m.y) != (v[j].y > m.y) &&
            m.x < double(v[j].x - v[i].x) * (m.y - v[i].y) / double(v[j].y - v[i].y) + v[i].x)
            inside = !inside;
    }
    return inside ? 1 : 0;
}

TEST_F(HitTests, the_winding_test_agrees_with_crossings_on_simple_polygons_of_either_orientation)
{
    const std::vector<std::vector<POINT>> polygons = {
        {{0, 0}, {100, 100}, {0, 100}},
        {{0, 100}, {100, 100}, {0, 0}},
        {{10, 10}, {90, 20}, {60, 50}, {95, 90}, {5, 80}, {30, 45}},
        {{50, 0}, {100, 40}, {80, 100}, {20, 100}, {0, 40}},
    };
    for (const auto& poly : polygons)
        for (int x = -5; x <= 105; x += 3)
            for (int y = -5; y <= 105; y += 3) {
                POINT m{int16_t(x), int16_t(y)};
                int ref = ReferenceInside(poly, m);
                // The reference gives -1 on an edge instead of a side, so those grid points are
                // left out; edges have their own checks in the test above.
                if (ref < 0)
                    continue;
                ASSERT_EQ(PointInPolygonWinding(poly.data(), int(poly.size()), m), ref == 1)
                    << "polygon of " << poly.size() << " at " << x << "," << y;
            }
}

TEST_F(HitTests, hidden_undefined_and_script_tool_objects_are_never_picked)
{
    StraightObject* s = Join(Point(100, 100), Point(200, 100));
    uint8_t pick = 0;
    POINT snap{};
    EXPECT_EQ(PickObjectAt(POINT{150, 101}, true, pick, snap), s);
    // Each flag is set alone and put back before the next, and the pick before them succeeds at
    // the same spot, so each nil has one cause.
    s->hidden = 1;
    EXPECT_EQ(PickObjectAt(POINT{150, 101}, true, pick, snap), nullptr);
    s->hidden = 0;
    s->scriptToolObject = 1;
    EXPECT_EQ(PickObjectAt(POINT{150, 101}, true, pick, snap), nullptr);
    s->scriptToolObject = 0;
    s->defined = 0;
    EXPECT_EQ(PickObjectAt(POINT{150, 101}, true, pick, snap), nullptr);
}

TEST_F(HitTests, a_point_is_found_within_its_box_widened_by_the_margin)
{
    PointObject* p = Point(50, 50);
    ASSERT_EQ(p->bounds.left, 48);
    ASSERT_EQ(p->bounds.right, 53);
    uint8_t outcome = 0, pick = 0;
    // The box spans 48 to 53. A mouse at 44 is 4 pixels left of it and still finds p; at 43, 5
    // pixels left, a new point is made.
    EXPECT_EQ(PointTool(44, 50, outcome, pick), p);
    EXPECT_EQ(outcome, coFound);
    EXPECT_EQ(PointTool(56, 46, outcome, pick), p);
    const int before = ObjectCount();
    GeoObject* fresh = PointTool(43, 50, outcome, pick);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, p) << "one pixel further a free point is made";
    EXPECT_EQ(outcome, coCreated);
    EXPECT_EQ(ObjectCount(), before + 1);
    EXPECT_FALSE(IsSelected(fresh)) << "the tool selects it, not the pick";
}

TEST_F(HitTests, overlapping_points_are_met_in_turn)
{
    PointObject* p = Point(50, 50);
    PointObject* q = Point(52, 50);
    uint8_t pick = 0;
    POINT snap{};
    GeoObject* first = PickObjectAt(POINT{51, 50}, true, pick, snap);
    ASSERT_EQ(first, q) << "the walk starts at the newest";
    AddToSelection(first);
    // The walk continues behind lastSelected and wraps round: after q comes p, and after p comes q
    // again.
    dravel.lastSelected = first;
    GeoObject* second = PickObjectAt(POINT{51, 50}, true, pick, snap);
    EXPECT_EQ(second, p);
    dravel.lastSelected = second;
    EXPECT_EQ(PickObjectAt(POINT{51, 50}, true, pick, snap), q);
    // A last-selected object that left the list starts the walk at the head.
    PointObject stray{};
    dravel.lastSelected = &stray;
    EXPECT_EQ(PickObjectAt(POINT{51, 50}, true, pick, snap), q);
    // The pick resets the pointer, so the address of a local object does not remain in the
    // drawing.
    EXPECT_EQ(dravel.lastSelected, nullptr);
}

TEST_F(HitTests, a_click_on_a_crossing_makes_its_intersection_once)
{
    StraightObject* a = Join(Point(0, 0), Point(200, 200));
    StraightObject* b = Join(Point(0, 200), Point(200, 0));
    uint8_t outcome = 0, pick = 0;
    // The mouse is beside the crossing at (100, 100), about 1.4 pixels from a and exactly on b.
    // The second click at the same place meets the point itself and reuses it.
    GeoObject* x = PointTool(101, 99, outcome, pick);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(outcome, coCreated);
    EXPECT_EQ(x->construction, ckIntersectLines);
    EXPECT_FALSE(IsSelected(x)) << "made while ConstructingIntersection is set";
    EXPECT_EQ(construct::ConstructingIntersection(), 0);
    // The walk meets the newer segment first.
    EXPECT_EQ(GetNthParent(x, 1), b);
    EXPECT_EQ(GetNthParent(x, 2), a);
    EXPECT_EQ(PointTool(101, 99, outcome, pick), x);
    EXPECT_EQ(outcome, coFound);
}

TEST_F(HitTests, the_status_line_pick_reports_a_single_intersection_without_making_it)
{
    Join(Point(0, 0), Point(200, 200));
    Join(Point(0, 200), Point(200, 0));
    const int before = ObjectCount();
    uint8_t pick = 0;
    POINT snap{};
    // Nil alone does not mean that nothing is there: pick names the find, and snap gives the
    // crossing at (100, 100), not the mouse at (100, 101).
    EXPECT_EQ(PickObjectAt(POINT{100, 101}, false, pick, snap), nullptr);
    EXPECT_EQ(pick, poSingleIntersection);
    EXPECT_EQ(snap.x, 100);
    EXPECT_EQ(snap.y, 100);
    EXPECT_EQ(ObjectCount(), before);
}

TEST_F(HitTests, three_paths_crossing_under_the_mouse_are_ambiguous)
{
    Join(Point(0, 0), Point(200, 200));
    Join(Point(0, 200), Point(200, 0));
    Join(Point(0, 100), Point(200, 100));
    const int before = ObjectCount();
    uint8_t outcome = 0, pick = 0;
    EXPECT_EQ(PointTool(100, 100, outcome, pick), nullptr);
    EXPECT_EQ(pick, poAmbiguous);
    EXPECT_EQ(ObjectCount(), before);
    POINT snap{};
    EXPECT_EQ(PickObjectAt(POINT{100, 100}, true, pick, snap), nullptr);
    EXPECT_EQ(beeps, 1);
    PickObjectAt(POINT{100, 100}, false, pick, snap);
    EXPECT_EQ(beeps, 1) << "no beep when not interactive";
}

TEST_F(HitTests, segments_sharing_an_end_point_are_not_an_intersection)
{
    PointObject* shared = Point(100, 100);
    Join(shared, Point(200, 100));
    Join(shared, Point(100, 200));
    uint8_t outcome = 0, pick = 0;
    EXPECT_EQ(PointTool(101, 101, outcome, pick), shared);
    // Hiding the shared point exposes the two segments, both one pixel from the mouse. They meet
    // only in their common parent, so the tool falls back to a free point.
    shared->hidden = 1;
    const int before = ObjectCount();
    GeoObject* made = PointTool(101, 101, outcome, pick);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->construction, ckFree) << "a free point, not an intersection";
    EXPECT_EQ(ObjectCount(), before + 1);
}

TEST_F(HitTests, a_single_path_under_the_point_tool_gets_a_point_on_it)
{
    StraightObject* s = Join(Point(100, 100), Point(200, 100));
    uint8_t outcome = 0, pick = 0;
    GeoObject* p = PointTool(150, 101, outcome, pick);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(outcome, coCreated);
    EXPECT_EQ(p->construction, ckPointOnStraight);
    EXPECT_EQ(GetNthParent(p, 1), s);
    // The mouse is projected onto the segment: (150 - 100) / 100 = 0.5 along it, and y becomes 100
    // instead of 101.
    EXPECT_NEAR(p->param1.real, 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(AsPoint(p)->position.y, 100);
}

TEST_F(HitTests, with_snap_to_grid_a_free_point_lands_exactly_on_a_grid_point_within_12_pixels)
{
    auto* cs = AllocObjectRecordOf<CoordSystemObject>(kCoordSystemRecordSize);
    cs->kind = okCoordSystem;
    cs->typeId = tiCoordSystem;
    cs->defined = 1;
    cs->origin = RealPoint{100, 100};
    cs->unitLength = 50;
    AddObject(cs);
    dravel.coordSystem = cs;
    dravel.snapToGrid = 1;
    uint8_t outcome = 0, pick = 0;
    // Grid points lie at 100 plus multiples of 50, so the nearest is (150, 100), 11 pixels away in
    // x and 12 in y. The straight distance is over 16, so the limit applies to each axis
    // separately.
    GeoObject* p = PointTool(161, 88, outcome, pick);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(outcome, coCreated);
    EXPECT_FLOAT_EQ(AsPoint(p)->position.x, 150);
    EXPECT_FLOAT_EQ(AsPoint(p)->position.y, 100);
    GeoObject* q = PointTool(175, 125, outcome, pick);
    ASSERT_NE(q, nullptr);
    EXPECT_FLOAT_EQ(AsPoint(q)->position.x, 175) << "25 pixels off: at the mouse";
    EXPECT_FLOAT_EQ(AsPoint(q)->position.y, 125);
    // The selection arrow over nothing near a grid point reports it.
    POINT snap{};
    EXPECT_EQ(PickObjectAt(POINT{198, 203}, true, pick, snap), nullptr);
    EXPECT_EQ(pick, poGridPoint);
    EXPECT_EQ(snap.x, 200);
    EXPECT_EQ(snap.y, 200);
    // The object itself stays in the object list; only the drawing's second pointer to it is
    // dropped.
    dravel.coordSystem = nullptr;
}

TEST_F(HitTests, only_the_first_30_hits_take_part)
{
    // The segment is the oldest object under the mouse; 30 newer captions
    // cover it, so it is the 31st hit: counted but not kept, and the point
    // tool makes a free point instead of a point on it.
    StraightObject* s = Join(Point(100, 100), Point(200, 100));
    auto cover = [&](int n) {
        for (int i = 0; i < n; ++i) {
            CaptionObject* c = NewCaption(tiCaption, ckFree);
            c->bounds = RECT{140, 90, 160, 110};
            c->defined = 1;
            AddObject(c);
        }
    };
    // 29 captions and the segment make 30 hits with the segment last, so it is just kept. One more
    // caption moves it to place 31.
    cover(29);
    uint8_t outcome = 0, pick = 0;
    GeoObject* onPath = PointTool(150, 100, outcome, pick);
    ASSERT_NE(onPath, nullptr);
    EXPECT_EQ(GetNthParent(onPath, 1), s) << "the 30th hit still counts";
    cover(1);
    // The new point lies on top now; hide it so that the captions and the
    // segment are what the mouse meets.
    onPath->hidden = 1;
    GeoObject* made = PointTool(150, 100, outcome, pick);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->construction, ckFree);
}

} // namespace
} // namespace vistrel::test
