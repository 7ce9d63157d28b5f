// Redraw of a damaged rectangle, the marquee selection and taking objects out
// of the drawing, through the real drawing into the backing image.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "drawing_fixture.h"
#include "model/link_cells.h"
#include "model/list_walk_hints.h"
#include "model/object_list.h"
#include "model/region_redraw.h"
#include "render/markup/text_device.h"
#include "model/geometry_hooks.h"

namespace vistrel::test {
namespace {

// Checks what happens to the object list and the picture when a rectangle is redrawn, a marquee
// selects, or an object is taken out. RedrawObjectsInRect walks the list from its head and hands
// objects to the drawObject hook, which tests replace to record the order or to pass the call on
// to DrawObject. New objects enter at the head, so the expected order is the reverse of the order
// of creation. UnlinkObject erases an object and takes it out of the list, but its record lives on
// until the caller frees it.
class RegionRedrawTest : public DrawingFixture {
protected:
    bool Selected(const GeoObject* obj) const { return IsSelected(obj); }
    GeoObject* AsKind(GeoObject* obj, uint8_t kind)
    {
        // Only the kind byte changes. The object keeps the record, position and bounds it was
        // created with, so a test can vary the kind alone.
        obj->kind = kind;
        return obj;
    }
};

TEST_F(RegionRedrawTest, redraws_exactly_the_objects_that_meet_the_damaged_rectangle)
{
    StraightObject* a = AddStraight({20, 50}, {120, 50}, strSegment);  // crosses the rectangle
    // The point itself lies ten pixels left of the rectangle; the text to its right reaches in.
    // Bounds without the label would miss it.
    PointObject* b = AddPoint(90, 150);                                // only its label meets it
    ShowLabel(b, "ABCD");
    CircleObject* c = AddCircle({300, 250}, 20);                       // far away
    StraightObject* d = AddStraight({100, 60}, {150, 60}, strSegment);  // hidden
    d->hidden = 1;
    PointObject* e = AddPoint(120, 150);                               // undefined
    e->defined = 0;
    const RECT damaged{100, 30, 150, 170};

    std::vector<GeoObject*> drawn;
    // Records the object and then really draws it, so both the order and the pixels can be
    // checked.
    GetRenderHooks().drawObject = [&](GeoObject* obj) {
        drawn.push_back(obj);
        DrawObject(obj);
    };
    RedrawObjectsInRect(damaged, false);
    // The point was added after the segment and so comes first. The far circle, the hidden segment
    // and the undefined point are left out.
    EXPECT_EQ(drawn, (std::vector<GeoObject*>{b, a}));
    // Whole objects are drawn, also outside the rectangle.
    EXPECT_EQ(At(20, 50), LineColour(crRed));
    EXPECT_EQ(At(90, 148), LineColour(crBlue));
    EXPECT_EQ(At(300, 230), kWhite);
    EXPECT_EQ(At(120, 60), kWhite);
    EXPECT_EQ(At(120, 148), kWhite);
    (void)c;
}

// The walk asks for records along the order the last walk found; the links
// alone decide what is drawn, whatever the list became since.
TEST_F(RegionRedrawTest, a_list_changed_since_the_last_redraw_is_walked_along_its_links)
{
    const RECT damaged{100, 90, 130, 120};
    struct Change {
        const char* name;
        // Changes the list and brings the vector to the drawing order expected afterwards.
        std::function<void(std::vector<GeoObject*>& inside)> apply;
    };
    // The changes run one after another on the same list, so each starts from what the one before
    // left. Their order matters: the entry that empties the list has to stay last.
    const std::vector<Change> changes{
        {"unchanged", [](std::vector<GeoObject*>&) {}},
        {"a new object at the head", [&](std::vector<GeoObject*>& inside) { inside.insert(inside.begin(), AddPoint(115, 105)); }},
        {"an object taken out",
         [&](std::vector<GeoObject*>& inside) {
             // An empty rectangle for UnlinkObject to grow; its result is not needed here.
             RECT area{0, 0, -1, -1};
             // The vector now holds the points at x = 115, 124 and 105, so index 1 is the one at
             // 124, taken from between two others that are drawn.
             GeoObject* gone = inside[1];
             // Unlinking comes before disposal, because it still needs the record's links and
             // bounds.
             UnlinkObject(gone, area);
             DisposeObject(gone, false);
             inside.erase(inside.begin() + 1);
         }},
        {"the head moved to the end",
         [&](std::vector<GeoObject*>& inside) {
             GeoObject* head = dravel_.objects;
             GeoObject* last = head;
             while (last->next)
                 last = last->next;
             dravel_.objects = head->next;
             // The first object's prev holds ListHeadMark rather than null, so whichever object
             // becomes first must be given the mark. This relinking needs at least two objects in
             // the list.
             head->next->prev = ListHeadMark;
             last->next = head;
             head->prev = last;
             head->next = nullptr;
             // The head is the point at 115 added earlier. It is drawn last from now on, so the
             // expected order becomes 105, 115.
             if (std::find(inside.begin(), inside.end(), head) != inside.end()) {
                 inside.erase(std::find(inside.begin(), inside.end(), head));
                 inside.push_back(head);
             }
         }},
        {"the last object taken out",
         [&](std::vector<GeoObject*>& inside) {
             // The end of the list is now the point at 115 that the previous change moved there,
             // which leaves only 105 expected.
             GeoObject* last = dravel_.objects;
             while (last->next)
                 last = last->next;
             RECT area{0, 0, -1, -1};
             UnlinkObject(last, area);
             if (std::find(inside.begin(), inside.end(), last) != inside.end())
                 inside.erase(std::find(inside.begin(), inside.end(), last));
             DisposeObject(last, false);
         }},
        {"an object added at the end",
         [&](std::vector<GeoObject*>& inside) {
             // The end is looked up before AddPoint puts the new object at the head. The list must
             // not be empty here.
             GeoObject* last = dravel_.objects;
             while (last->next)
                 last = last->next;
             // Lies far outside the damaged rectangle, so the vector stays as it is.
             GeoObject* added = AddPoint(300, 300);
             // Moved from the head, where it was added, to the end.
             dravel_.objects = added->next;
             added->next->prev = ListHeadMark;
             last->next = added;
             added->prev = last;
             added->next = nullptr;
         }},
        {"every object taken out",
         [&](std::vector<GeoObject*>& inside) {
             // UnlinkObject moves dravel_.objects on to the next object, which is what ends this
             // loop.
             while (GeoObject* o = dravel_.objects) {
                 RECT area{0, 0, -1, -1};
                 UnlinkObject(o, area);
                 DisposeObject(o, false);
             }
             inside.clear();
         }},
    };
    std::vector<GeoObject*> inside;
    for (int i = 0; i < 40; ++i) {
        const int x = 10 + (i % 20) * 19;   // 105 and 124 lie in the rectangle, 86 and 143 well apart
        // The first twenty points lie in a row at y = 100, through the rectangle; the other twenty
        // at y = 250 are only there to be skipped.
        GeoObject* o = AddPoint(float(x), float(i < 20 ? 100 : 250));
        // Inserted at the front, because AddPoint puts each new object at the head: the result is
        // 124, then 105.
        if (i < 20 && (x == 105 || x == 124))
            inside.insert(inside.begin(), o);
    }
    ASSERT_FALSE(inside.empty());
    std::vector<GeoObject*> drawn;
    // Records only and draws nothing, since this test is about order and not pixels.
    GetRenderHooks().drawObject = [&](GeoObject* obj) { drawn.push_back(obj); };
    for (const Change& change : changes) {
        // Walks the list before the change, so that the next redraw starts with an order that may
        // be out of date.
        RedrawObjectsInRect(damaged, false);   // leaves the order it walked
        change.apply(inside);
        drawn.clear();
        RedrawObjectsInRect(damaged, false);
        EXPECT_EQ(drawn, inside) << change.name;
        // After the second redraw the remembered order must fit the new links: a further walk from
        // the head has to find its hints right. An empty list has nothing to follow and is exempt.
        HintedListWalk again(dravel_, 0, 1);
        for (GeoObject* o = dravel_.objects; o; o = o->next)
            again.At(o, 0);
        EXPECT_TRUE(again.Followed() || !dravel_.objects) << change.name;
    }
}

TEST_F(RegionRedrawTest, the_rectangle_is_widened_by_two_pixels)
{
    StraightObject* s = AddStraight({20, 50}, {120, 50}, strSegment);  // bounds 17..123 x 47..53
    // Widened by two, the left edge is 123 and the top 53, equal to the segment's right and bottom
    // bounds. Edges that only touch do not count as meeting.
    RedrawObjectsInRect(RECT{125, 55, 200, 100}, false);
    EXPECT_EQ(CountNonWhite(), 0);
    // One pixel further gives 122 and 52, an overlap of a single pixel on both axes, and that is
    // enough.
    RedrawObjectsInRect(RECT{124, 54, 200, 100}, false);
    EXPECT_EQ(At(70, 50), LineColour(crRed));
    (void)s;
}

TEST_F(RegionRedrawTest, marks_are_drawn_again_for_selected_objects_in_the_rectangle)
{
    PointObject* near = AddPoint(110, 100);
    PointObject* far = AddPoint(300, 250);
    AddToSelection(near);
    AddToSelection(far);
    // Clears what was drawn so far, marks included, so that the pixels checked next come from the
    // redraw.
    ClearImage();
    RedrawObjectsInRect(RECT{100, 90, 130, 120}, true);
    EXPECT_EQ(At(110, 100), kBlack);   // the inverted mark over the point
    EXPECT_EQ(At(106, 96), kWhite);    // its cut corner
    EXPECT_EQ(At(300, 250), kWhite);
    // The second call passes false, and a mark pixel three off the centre on both axes must be
    // black after it.
    RedrawObjectsInRect(RECT{100, 90, 130, 120}, false);
    EXPECT_EQ(At(107, 97), kBlack);
}

TEST_F(RegionRedrawTest, the_coordinate_system_is_drawn_underneath_and_traces_after)
{
    std::vector<std::string> calls;
    auto& hooks = GetRegionHooks();
    // The hooks write the edges they receive into the list, which shows that they get the widened
    // rectangle: left 100 - 2 = 98, right 130 + 2 = 132.
    GetGeometryHooks().beginCoordinateSystemUnderlay = [&](const RECT& r) { calls.push_back("begin " + std::to_string(r.left)); };
    GetGeometryHooks().endCoordinateSystemUnderlay = [&] { calls.push_back("end"); };
    hooks.redrawTracesInRect = [&](const RECT& r) { calls.push_back("traces " + std::to_string(r.right)); };
    GetRenderHooks().drawObject = [&](GeoObject*) { calls.push_back("object"); };
    AddPoint(110, 100);
    RedrawObjectsInRect(RECT{100, 90, 130, 120}, false);
    // Without a coordinate system the begin and end hooks are not called at all.
    EXPECT_EQ(calls, (std::vector<std::string>{"object", "traces 132"}));
    calls.clear();
    // The document now has a coordinate system, so the object is drawn between begin and end, and
    // the traces follow after the end.
    dravel_.coordSystem = dravel_.objects;
    RedrawObjectsInRect(RECT{100, 90, 130, 120}, false);
    dravel_.coordSystem = nullptr;
    EXPECT_EQ(calls, (std::vector<std::string>{"begin 98", "object", "end", "traces 132"}));
    // The lambdas hold a reference to the local list, so they are removed before it goes out of
    // scope.
    GetGeometryHooks().beginCoordinateSystemUnderlay = nullptr;
    GetGeometryHooks().endCoordinateSystemUnderlay = nullptr;
}

TEST_F(RegionRedrawTest, a_marquee_inside_a_circle_takes_its_interior_but_not_the_circle)
{
    CircleObject* circle = AddCircle({200, 150}, 50);
    InteriorObject* disc = AddCircleInterior({200, 150}, 50);
    // The corners are about 14 pixels from the centre, well within the radius of 50: the marquee
    // lies inside the disc and does not reach the circle's line.
    SelectObjectsInRect(RECT{190, 140, 210, 160});
    EXPECT_TRUE(Selected(disc));
    EXPECT_FALSE(Selected(circle));
}

TEST_F(RegionRedrawTest, an_arc_is_taken_only_where_the_marquee_crosses_its_range)
{
    // In arc ranges 0 points right, 2 down and 4 left, so 0 to 2 is the lower right quarter.
    ArcObject* arc = AddArc({200, 150}, 50, 0, 2);  // the lower right quarter
    CircleObject* circle = AddCircle({200, 150}, 50);
    // Crosses the circle at its lower left, outside the arc, within the arc's box.
    const RECT crossLeft{140, 160, 205, 170};
    // The circle is crossed near x = 151, on its left side. The arc's box starts at x = 200 and
    // the marquee ends at 205, so a test of boxes alone would wrongly take the arc.
    SelectObjectsInRect(crossLeft);
    EXPECT_FALSE(Selected(arc));
    EXPECT_TRUE(Selected(circle));
    // The corners lie about 42 and 57 pixels from the centre, on either side of the radius of 50,
    // and within the arc's quarter.
    SelectObjectsInRect(RECT{230, 180, 240, 190});
    EXPECT_TRUE(Selected(arc));
}

TEST_F(RegionRedrawTest, a_marquee_that_holds_the_bounds_takes_any_shape_and_one_that_touches_them_only_curves_it_crosses)
{
    CircleObject* circle = AddCircle({200, 150}, 50);
    PointObject* point = AddPoint(150, 100);
    // At the corner of the circle's box, away from its line, touching the point's box.
    SelectObjectsInRect(RECT{150, 100, 158, 108});
    EXPECT_FALSE(Selected(circle));
    EXPECT_TRUE(Selected(point));
    SelectObjectsInRect(RECT{140, 90, 260, 210});
    EXPECT_TRUE(Selected(circle));
}

TEST_F(RegionRedrawTest, coordinate_systems_axes_and_loci_are_never_taken)
{
    std::vector<GeoObject*> never;
    // All stand at the same place as ordinary points would, so only their kind can keep them from
    // being taken.
    for (uint8_t kind : {okCoordSystem, okAxis, okCurveLocus, okPointLocus, okReserved9, okReserved16})
        never.push_back(AsKind(AddPoint(100, 100), kind));
    GeoObject* hidden = AddPoint(120, 120);
    hidden->hidden = 1;
    PointObject* shown = AddPoint(140, 140);
    // Covers the whole view, so no object is left out because of its position.
    SelectObjectsInRect(RECT{0, 0, 400, 300});
    for (GeoObject* obj : never)
        EXPECT_FALSE(Selected(obj)) << int(obj->kind);
    EXPECT_FALSE(Selected(hidden));
    EXPECT_TRUE(Selected(shown));
}

TEST_F(RegionRedrawTest, a_sector_is_taken_by_a_marquee_across_its_vertical_radius)
{
    ArcObject* sector = AddArc({200, 150}, 50, 2, 4, tiSector);  // lower left quarter
    ArcObject* segment = AddArc({200, 150}, 50, 2, 4, tiArcSegment);
    // Crosses x = 200, the sector's radius from the centre down to (200, 200). The segment's chord
    // runs from there to (150, 150), and the whole marquee lies on the centre's side of it.
    const RECT acrossRadius{195, 160, 205, 170};
    SelectObjectsInRect(acrossRadius);
    EXPECT_TRUE(Selected(sector));
    EXPECT_FALSE(Selected(segment));  // the segment lies beyond its chord
    // Inside the segment, near the arc.
    SelectObjectsInRect(RECT{162, 178, 166, 182});
    EXPECT_TRUE(Selected(segment));
}

TEST_F(RegionRedrawTest, segment_meets_rect_by_ends_and_edges)
{
    const RECT r{100, 100, 200, 200};
    EXPECT_TRUE(SegmentMeetsRect({150, 150}, {500, 500}, r));    // an end inside
    EXPECT_TRUE(SegmentMeetsRect({50, 150}, {250, 150}, r));     // straight across
    EXPECT_TRUE(SegmentMeetsRect({150, 50}, {150, 250}, r));     // vertical, across top and bottom
    EXPECT_FALSE(SegmentMeetsRect({50, 50}, {90, 250}, r));      // beside it
    // The line's own box overlaps the rectangle, but its points have x + y = 120, while the
    // nearest corner has 200. Comparing boxes is not enough.
    EXPECT_FALSE(SegmentMeetsRect({0, 120}, {120, 0}, r));       // past the corner
    EXPECT_FALSE(SegmentMeetsRect({210, 50}, {210, 250}, r));
}

TEST_F(RegionRedrawTest, unlink_erases_the_object_and_grows_the_rectangle)
{
    StraightObject* s = AddStraight({20, 50}, {120, 50}, strSegment);
    PointObject* p = AddPoint(200, 100);
    DrawObject(s);
    DrawObject(p);
    RECT grown{};
    UnlinkObject(s, grown);
    EXPECT_EQ(At(70, 50), kWhite);
    EXPECT_EQ(At(200, 98), LineColour(crBlue));
    // The record can still be read after the unlink; the caller has to release it, as done below
    // with FreeObjectRecord.
    EXPECT_EQ(grown, s->bounds);
    EXPECT_EQ(dravel_.objects, p);
    EXPECT_EQ(p->next, nullptr);
    // After an unlink lastSelected must name an object still in the list, not the one about to be
    // freed.
    EXPECT_EQ(dravel_.lastSelected, p);
    EXPECT_TRUE(disabledCommands_.empty());
    FreeObjectRecord(s);

    RECT second{};
    UnlinkObject(p, second);
    EXPECT_EQ(CountNonWhite(), 0);
    EXPECT_EQ(dravel_.objects, nullptr);
    EXPECT_EQ(disabledCommands_, (std::vector<int32_t>{211}));  // Select All greyed
    // Erasing changes how drawing works for a moment. Both settings must be back to normal
    // afterwards, or the next object drawn would be painted out.
    EXPECT_EQ(InteriorRop, kInteriorRopMask);
    EXPECT_EQ(EraseMode, 0);
    FreeObjectRecord(p);
}

TEST_F(RegionRedrawTest, unlink_grows_by_the_visible_part_only)
{
    StraightObject* s = AddStraight({300, 50}, {500, 50}, strSegment);  // runs off the view
    RECT grown{};
    UnlinkObject(s, grown);
    // The segment runs to x = 500 but the view ends at 400, so the rectangle is cut there. Its
    // left side lies in view and keeps the object's bounds.
    EXPECT_EQ(grown.right, 400);
    EXPECT_EQ(grown.left, s->bounds.left);
    FreeObjectRecord(s);
}

TEST_F(RegionRedrawTest, erase_if_visible_erases_only_what_the_view_shows)
{
    PointObject* in = AddPoint(100, 100);
    PointObject* out = AddPoint(600, 100);
    DrawObject(in);
    RECT grown{};
    // The point lies right of the view, so nothing is erased and the rectangle stays empty.
    EraseIfVisible(out, &grown);
    EXPECT_TRUE(RectIsEmpty(grown));
    EXPECT_GT(CountNonWhite(), 0);
    EraseIfVisible(in, &grown);
    // The rectangle may be null when the caller does not need it. Erasing twice also leaves the
    // place white, so the erase is not an inversion that would bring the point back.
    EraseIfVisible(in, nullptr);
    EXPECT_EQ(CountNonWhite(), 0);
    EXPECT_EQ(grown, in->bounds);
}

TEST_F(RegionRedrawTest, object_extent_by_kind)
{
    StraightObject* axis = AddStraight({100, 40}, {300, 60}, strLine);
    axis->kind = okAxis;
    RECT extent = kEmptyContentExtent;
    GetObjectExtentRect(extent, axis);
    // An axis counts only with the middle of its two points: (100 + 300) / 2 = 200 and (40 + 60) /
    // 2 = 50, a rectangle without width or height.
    EXPECT_EQ(extent, (RECT{200, 50, 200, 50}));

    StraightObject* line = AddStraight({100, 40}, {300, 60}, strLine);
    // The function grows the rectangle it is given, so each case starts again from the empty
    // extent.
    extent = kEmptyContentExtent;
    GetObjectExtentRect(extent, line);
    EXPECT_EQ(extent, (RECT{100, 40, 300, 60}));  // the defining points, not the view

    PointObject* grid = AddPoint(100, 100);
    grid->kind = okCoordSystem;
    ShowLabel(grid, "O");
    extent = kEmptyContentExtent;
    // A coordinate system adds nothing, not even its visible label, and the extent stays at its
    // starting value.
    GetObjectExtentRect(extent, grid);
    EXPECT_EQ(extent, kEmptyContentExtent);

    PointObject* p = AddPoint(100, 100);
    ShowLabel(p, "A");
    extent = kEmptyContentExtent;
    GetObjectExtentRect(extent, p);
    EXPECT_EQ(extent.left, p->bounds.left);
    EXPECT_GT(extent.right, p->bounds.right);  // the label lies right of the point
}

} // namespace
} // namespace vistrel::test
