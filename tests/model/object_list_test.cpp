/*
 * Checks the selection list of a drawing and the walks that gather dependants or ancestors of
 * objects into a chain. The selection is linked both ways through selNext and selPrev with the
 * newest object at the head, while chains run through scratchNext, so an object can be in both at
 * once. The walks that start from a chain return their result through the same field, so a test
 * ends its input chain with null before the call. Gathered objects come back in creation order.
 * The drawing, its stamp counter and the global hooks are state shared by the calls of a test.
 */
#include "model/object_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "model/geometry_hooks.h"
#include "model/undo_hooks.h"
#include "tests/model/drawing_fixture.h"

namespace vistrel {
namespace {

using Selection = test::DrawingTest;
using GraphWalks = test::DrawingTest;

// Follows selNext from the head, so the newest selection comes first and the vector is empty when
// nothing is selected. It does not look at selPrev; ExpectSelectionConsistent does that.
std::vector<GeoObject*> SelectionList()
{
    std::vector<GeoObject*> v;
    for (GeoObject* o = CurrentDravel->selection; o; o = o->selNext)
        v.push_back(o);
    return v;
}

// The backward links agree with the forward ones.
void ExpectSelectionConsistent()
{
    // The head has no object before it, so its selPrev must hold ListHeadMark. Starting from the
    // mark lets the head go through the same comparison as the others.
    GeoObject* before = ListHeadMark;
    for (GeoObject* o = CurrentDravel->selection; o; o = o->selNext) {
        EXPECT_EQ(o->selPrev, before);
        before = o;
    }
}

TEST_F(Selection, adding_puts_the_object_at_the_head)
{
    PointObject* a = Point(1, 1);
    PointObject* b = Point(2, 2);
    AddToSelection(a);
    AddToSelection(b);
    EXPECT_EQ(SelectionList(), (std::vector<GeoObject*>{b, a}));
    ExpectSelectionConsistent();
    EXPECT_EQ(dravel.lastSelected, b);
    // Two additions leave 1, so this is a flag that gets set and not a counter.
    EXPECT_EQ(SelectionChanged, 1);
    EXPECT_EQ(toggled, (std::vector<GeoObject*>{a, b}));
    EXPECT_TRUE(IsSelected(a));
}

TEST_F(Selection, adding_a_selected_object_beeps_and_changes_nothing)
{
    PointObject* a = Point(1, 1);
    PointObject* b = Point(2, 2);
    AddToSelection(a);
    AddToSelection(b);
    // The two additions above have set the flag and filled toggled. Both are cleared so that a
    // change made by the third call would show.
    SelectionChanged = 0;
    toggled.clear();
    AddToSelection(a);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(SelectionList(), (std::vector<GeoObject*>{b, a}));
    EXPECT_EQ(dravel.lastSelected, b);
    EXPECT_EQ(SelectionChanged, 0);
    EXPECT_TRUE(toggled.empty());
}

TEST_F(Selection, interiors_get_spread_hatch_phases)
{
    // The phase is a global that carries over from one interior to the next, so it is set here to
    // give the sequence a known start.
    InteriorHatchPhase = 0;
    std::vector<uint8_t> phases;
    for (int i = 0; i < 9; ++i) {
        InteriorObject* in = NewInterior(ckPolygonInterior, 3);
        AddObject(in);
        AddToSelection(in);
        phases.push_back(in->hatchPhase);
    }
    // Each interior takes the phase before it plus 3, modulo 8: 6 + 3 = 9 gives 1, and 7 + 3 = 10
    // gives 2. As 3 and 8 share no factor, eight different phases come up before the ninth
    // interior gets 0 again.
    EXPECT_EQ(phases, (std::vector<uint8_t>{0, 3, 6, 1, 4, 7, 2, 5, 0}));
}

TEST_F(Selection, removing_head_middle_and_last_keeps_the_list_consistent)
{
    // The position counts from the head: 0 removes objs[2], the head, 1 removes objs[1] from the
    // middle, and 2 removes objs[0], the tail.
    for (int which : {0, 1, 2}) {
        SCOPED_TRACE(which);
        // The round before left two points selected. Without this they would stay in the list
        // behind the three new ones and break the expected order.
        DeselectAll();
        GeoObject* objs[3] = {Point(1, 1), Point(2, 2), Point(3, 3)};
        for (GeoObject* o : objs)
            AddToSelection(o);
        // Selection order is newest first: objs[2], objs[1], objs[0].
        GeoObject* removed = objs[2 - which];
        RemoveFromSelection(removed);
        std::vector<GeoObject*> expected = {objs[2], objs[1], objs[0]};
        expected.erase(expected.begin() + which);
        EXPECT_EQ(SelectionList(), expected);
        ExpectSelectionConsistent();
        // Both links are cleared, so the removed object keeps no way into the list it has left.
        EXPECT_EQ(removed->selPrev, nullptr);
        EXPECT_EQ(removed->selNext, nullptr);
        // lastSelected follows the last change of either sort, so it names the removed object
        // although that is no longer selected.
        EXPECT_EQ(dravel.lastSelected, removed);
        EXPECT_EQ(toggled.back(), removed);
    }
}

TEST_F(Selection, selection_as_chain_with_deselect_leaves_nothing_selected)
{
    PointObject* a = Point(1, 1);
    PointObject* b = Point(2, 2);
    AddToSelection(a);
    AddToSelection(b);
    // The argument asks for deselection as well. The chain does not use the selection links, so it
    // keeps the order b, a after the selection itself is empty.
    GeoObject* chain = SelectionAsChain(true);
    EXPECT_EQ(Chain(chain), (std::vector<GeoObject*>{b, a}));
    EXPECT_EQ(dravel.selection, nullptr);
    EXPECT_FALSE(IsSelected(a));
    EXPECT_FALSE(IsSelected(b));
}

TEST_F(Selection, deselecting_an_empty_selection_does_nothing)
{
    // Cleared first, because a flag still set from earlier could not show whether DeselectAll
    // touched it.
    SelectionChanged = 0;
    DeselectAll();
    EXPECT_EQ(SelectionChanged, 0);
}

TEST_F(Selection, only_defined_objects_other_than_the_coordinate_system_are_selected_if_defined)
{
    PointObject* undefinedPoint = Point(1, 1);
    undefinedPoint->defined = 0;
    GeoObject* cs = AllocObjectRecord(181);
    InitObjectRecord(cs, okCoordSystem);
    AddObject(cs);
    PointObject* p = Point(2, 2);
    SelectIfDefined(undefinedPoint);
    SelectIfDefined(cs);
    SelectIfDefined(p);
    EXPECT_EQ(SelectionList(), (std::vector<GeoObject*>{p}));
}

TEST_F(Selection, scratch_chain_helpers)
{
    GeoObject* a = Point(1, 1);
    GeoObject* b = NewCaption(tiCaption, ckFree);
    AddObject(b);
    GeoObject* c = Constructed(okCircle, ckCircleByPoint, tiCircle, {a});
    GeoObject* d = Point(2, 2);
    a->scratchNext = b;
    b->scratchNext = c;
    c->scratchNext = d;
    d->scratchNext = nullptr;
    EXPECT_EQ(ChainLength(a), 4);
    EXPECT_EQ(ChainLength(nullptr), 0);
    GeoObject* chain = b;  // b, c, d
    // The call updates the head variable: c moves to the front and chain then names c. The others
    // keep their order, so b, c, d becomes c, b, d.
    MoveKindToFront(chain, okCircle, okArc);
    EXPECT_EQ(Chain(chain), (std::vector<GeoObject*>{c, b, d}));
    MoveKindToFront(chain, okCircle, okArc);  // head already of the kind
    EXPECT_EQ(Chain(chain), (std::vector<GeoObject*>{c, b, d}));
    MoveKindToFront(chain, okTable, okButton);  // none: unchanged
    EXPECT_EQ(Chain(chain), (std::vector<GeoObject*>{c, b, d}));
    // The former tail d is the head that the call returns, and c becomes the tail.
    EXPECT_EQ(Chain(ReverseChain(chain)), (std::vector<GeoObject*>{d, b, c}));
}

TEST_F(Selection, undo_entries_become_a_chain_in_entry_order)
{
    GeoObject* a = Point(1, 1);
    GeoObject* b = Point(2, 2);
    std::vector<int> modes;
    // Stands in for the undo code: it reports a and then b whatever the record, and notes the mode
    // that was passed through.
    GetUndoHooks().forEachUndoEntry = [&](UndoRecord*, int mode, const std::function<void(GeoObject*)>& f) {
        modes.push_back(mode);
        f(a);
        f(b);
    };
    // The stub ignores the record, so a non-null address is enough here. The pointer must not be
    // read as an UndoRecord.
    auto* record = reinterpret_cast<UndoRecord*>(&dravel);
    EXPECT_EQ(Chain(ChainFromUndoEntries(record, 2)), (std::vector<GeoObject*>{a, b}));
    EXPECT_EQ(modes, (std::vector<int>{2}));
    EXPECT_EQ(ChainFromUndoEntries(nullptr, 0), nullptr);
    // The stub holds references to local variables, so the global hooks must be put back before
    // the test returns.
    GetUndoHooks() = UndoHooks{};
}

TEST_F(GraphWalks, dependants_of_a_diamond_are_collected_once_in_creation_order)
{
    GeoObject* a = Point(0, 0);
    GeoObject* b = Point(10, 0);
    GeoObject* other = Point(50, 50);
    GeoObject* s = Constructed(okStraight, ckJoin, tiSegment, {a, b});
    GeoObject* m = Constructed(okPoint, ckMidpoint, tiMidpoint, {s});
    GeoObject* p = Constructed(okStraight, ckPerpendicular, tiLine, {s, a});
    GeoObject* l = Constructed(okStraight, ckParallel, tiLine, {s, m});
    GeoObject* x = Constructed(okPoint, ckIntersectLines, tiPoint, {p, l});

    // Makes a chain of one. Objects still linked behind a would be taken as starting members too.
    a->scratchNext = nullptr;
    // x can be reached through p and through l, yet it appears once. b is a parent of s and not a
    // dependant of a, so it stays out.
    EXPECT_EQ(Chain(CollectWithDependants(a)), (std::vector<GeoObject*>{a, s, m, p, l, x}));
    b->scratchNext = nullptr;
    EXPECT_EQ(Chain(CollectDependants(b)), (std::vector<GeoObject*>{s, m, p, l, x}));
    // The call before left m linked to p, so without this line p, l and x would start the walk as
    // well.
    m->scratchNext = nullptr;
    EXPECT_EQ(Chain(CollectWithAncestors(m)), (std::vector<GeoObject*>{a, b, s, m}));
    x->scratchNext = nullptr;
    EXPECT_EQ(Chain(CollectWithAncestors(x)), (std::vector<GeoObject*>{a, b, s, m, p, l, x}));
    // Two members sharing ancestors.
    m->scratchNext = p;
    p->scratchNext = nullptr;
    EXPECT_EQ(Chain(CollectWithAncestors(m)), (std::vector<GeoObject*>{a, b, s, m, p}));
    (void)other;
}

TEST_F(GraphWalks, a_member_reached_from_another_member_is_not_its_dependant)
{
    GeoObject* a = Point(0, 0);
    GeoObject* b = Point(10, 0);
    GeoObject* s = Constructed(okStraight, ckJoin, tiSegment, {a, b});
    GeoObject* m = Constructed(okPoint, ckMidpoint, tiMidpoint, {s});
    // Both a and s start the walk. s depends on a but is itself a starting member, so only m is
    // reported.
    a->scratchNext = s;
    s->scratchNext = nullptr;
    EXPECT_EQ(Chain(CollectDependants(a)), (std::vector<GeoObject*>{m}));
}

TEST_F(GraphWalks, walks_stay_right_when_the_stamp_counter_wraps)
{
    GeoObject* a = Point(0, 0);
    GeoObject* b = Point(10, 0);
    GeoObject* s = Constructed(okStraight, ckJoin, tiSegment, {a, b});
    dravel.stamp = 32767;  // the next value wraps below every stamp the objects carry
    a->scratchNext = nullptr;
    // An old stamp mistaken for a mark of this walk would show here as an object missing from the
    // result or added to it.
    EXPECT_EQ(Chain(CollectWithDependants(a)), (std::vector<GeoObject*>{a, s}));
}

TEST_F(GraphWalks, a_deep_chain_is_walked_without_recursion)
{
    GeoObject* root = Point(0, 0);
    GeoObject* last = root;
    // Each point has the one before it as its only parent, so the graph is 20000 levels deep. A
    // walk that called itself once per level could exhaust the stack.
    for (int i = 0; i < 20000; ++i)
        last = Constructed(okPoint, ckTranslateFixed, tiPoint, {last});
    root->scratchNext = nullptr;
    EXPECT_EQ(ChainLength(CollectDependants(root)), 20000);
    last->scratchNext = nullptr;
    GeoObject* up = CollectWithAncestors(last);
    // The root was created first, so in creation order it must be the head of the ancestor chain.
    EXPECT_EQ(up, root);
}

TEST_F(GraphWalks, clear_collects_a_point_with_its_segment_and_midpoint)
{
    GeoObject* a = Point(0, 0);
    GeoObject* b = Point(10, 0);
    GeoObject* ab = Constructed(okStraight, ckJoin, tiSegment, {a, b});
    GeoObject* mid = Constructed(okPoint, ckMidpoint, tiMidpoint, {ab});
    AddToSelection(a);
    int16_t stampA = 0, stampB = 0;
    GeoObject* chain = CollectSelectionWithDependants(false, false, stampA, stampB);
    EXPECT_EQ(Chain(chain), (std::vector<GeoObject*>{a, ab, mid}));
    // The call uses two stamps in a row. ab gets the second because its parent b is not gathered;
    // mid gets the first because its only parent, ab, is gathered, even though ab itself is
    // incomplete.
    EXPECT_EQ(stampB, static_cast<int16_t>(stampA + 1));
    EXPECT_EQ(dravel.stamp, stampB);
    EXPECT_EQ(a->stamp, stampA);
    EXPECT_EQ(ab->stamp, stampB);  // its end point B stays outside
    EXPECT_EQ(mid->stamp, stampA);
    EXPECT_NE(b->stamp, stampA);
    EXPECT_NE(b->stamp, stampB);
    EXPECT_TRUE(IsSelected(a));  // the selection is left as it was
}

TEST_F(GraphWalks, clear_reaches_each_dependant_of_a_diamond_once)
{
    GeoObject* a = Point(0, 0);
    GeoObject* b = Point(10, 0);
    GeoObject* s = Constructed(okStraight, ckJoin, tiSegment, {a, b});
    GeoObject* p = Constructed(okStraight, ckPerpendicular, tiLine, {s, a});
    GeoObject* x = Constructed(okPoint, ckIntersectLines, tiPoint, {s, p});
    AddToSelection(b);
    AddToSelection(a);
    int16_t stampA, stampB;
    std::vector<GeoObject*> got = Chain(CollectSelectionWithDependants(false, false, stampA, stampB));
    EXPECT_EQ(got, (std::vector<GeoObject*>{a, b, s, p, x}));
    // Both end points are selected this time, so s has no parent outside the chain and gets
    // stampA, unlike ab in the test before.
    for (GeoObject* o : got)
        EXPECT_EQ(o->stamp, stampA);
}

TEST_F(GraphWalks, restricted_copy_takes_measurements_and_loci_only)
{
    GeoObject* a = Point(0, 0);
    GeoObject* b = Point(10, 0);
    GeoObject* s = Constructed(okStraight, ckJoin, tiSegment, {a, b});
    // A measurement of the segment.
    auto* meas = AllocObjectRecordOf<TextObject>(1018);
    InitCaption(meas, tiMeasurement, ckMeasurement);
    meas->isMeasurement = 1;
    // The array only carries the parents into the call below. It is freed straight after, before
    // the object joins the drawing.
    PointerArray* arr = NewPointerArray(1);
    *PointerArrayAt(0, arr) = s;
    ASSERT_TRUE(SetParentsFromArray(arr, meas));
    FreePointerArray(arr);
    AddObject(meas);
    // A point on the segment, traced by a locus driven along a path.
    GeoObject* on = Constructed(okPoint, ckPointOnStraight, tiPoint, {s});
    // A plain point serves as the path. It does not depend on s, so it must be absent from the
    // three results below.
    GeoObject* path = Point(3, 3);
    GeoObject* locus = AllocObjectRecord(199);
    InitObjectRecord(locus, okPointLocus);
    locus->construction = ckLocus;
    // The locus depends on s only through the point, so the restricted walk has to pass through
    // that point to reach the locus.
    arr = NewPointerArray(2);
    *PointerArrayAt(0, arr) = on;
    *PointerArrayAt(1, arr) = path;
    ASSERT_TRUE(SetParentsFromArray(arr, locus));
    FreePointerArray(arr);
    AddObject(locus);

    AddToSelection(s);
    int16_t stampA, stampB;
    // Restricted and related: the segment, its measurement and the locus of
    // the point on it, not the point itself.
    EXPECT_EQ(Chain(CollectSelectionWithDependants(true, true, stampA, stampB)),
              (std::vector<GeoObject*>{s, meas, locus}));
    // Restricted alone: the selection only.
    EXPECT_EQ(Chain(CollectSelectionWithDependants(false, true, stampA, stampB)), (std::vector<GeoObject*>{s}));
    // Unrestricted: everything that depends on it.
    EXPECT_EQ(Chain(CollectSelectionWithDependants(false, false, stampA, stampB)),
              (std::vector<GeoObject*>{s, meas, on, locus}));
}

// Adds a coordinate system to the drawing: origin is the parent of cs, cs is the parent of both
// axes, and loose has no link to them. They are created in the order origin, cs, xAxis, yAxis,
// loose, which is the order the results must follow.
class CoordinateSystemClosure : public test::DrawingTest {
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        origin = Point(100, 100);
        cs = AllocObjectRecord(181);
        InitObjectRecord(cs, okCoordSystem);
        cs->construction = ckCoordSysByUnitPoint;
        PointerArray* arr = NewPointerArray(1);
        *PointerArrayAt(0, arr) = origin;
        SetParentsFromArray(arr, cs);
        FreePointerArray(arr);
        AddObject(cs);
        dravel.coordSystem = cs;
        xAxis = Constructed(okStraight, ckAxisX, tiAxis, {cs});
        yAxis = Constructed(okStraight, ckAxisY, tiAxis, {cs});
        loose = Point(5, 5);
        GetGeometryHooks().getAxis = [this](GeoObject*, bool isX) { return isX ? xAxis : yAxis; };
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it must be removed before the fixture ends; a later
        // call would reach a destroyed object.
        GetGeometryHooks() = GeometryHooks{};
        DrawingTest::TearDown();
    }
    GeoObject *origin, *cs, *xAxis, *yAxis, *loose;
};

TEST_F(CoordinateSystemClosure, a_selected_axis_brings_the_system_and_the_other_axis)
{
    AddToSelection(xAxis);
    int16_t stampA, stampB;
    // From the selected axis the result reaches up to cs and across to the other axis. The origin,
    // although a parent of cs, is not brought along.
    EXPECT_EQ(Chain(CollectSelectionWithDependants(true, false, stampA, stampB)),
              (std::vector<GeoObject*>{cs, xAxis, yAxis}));
}

TEST_F(CoordinateSystemClosure, an_unrelated_selection_leaves_the_system_out_only_when_related_is_asked)
{
    AddToSelection(loose);
    int16_t stampA, stampB;
    EXPECT_EQ(Chain(CollectSelectionWithDependants(true, false, stampA, stampB)),
              (std::vector<GeoObject*>{loose}));
    // With the first argument false, the system and its axes come along although loose has no link
    // to them. They stand before loose because they were created earlier.
    EXPECT_EQ(Chain(CollectSelectionWithDependants(false, false, stampA, stampB)),
              (std::vector<GeoObject*>{cs, xAxis, yAxis, loose}));
}

TEST_F(CoordinateSystemClosure, selecting_the_origin_counts_as_related)
{
    AddToSelection(origin);
    int16_t stampA, stampB;
    // cs has the origin as its parent, so cs and both axes are dependants of the selected point
    // and come in that way.
    EXPECT_EQ(Chain(CollectSelectionWithDependants(true, false, stampA, stampB)),
              (std::vector<GeoObject*>{origin, cs, xAxis, yAxis}));
}

TEST_F(CoordinateSystemClosure, a_selected_coordinate_system_is_not_added_twice)
{
    AddToSelection(cs);
    int16_t stampA, stampB;
    // cs is selected and would also be added because the first argument is false, so this checks
    // that the two ways in do not list it twice.
    EXPECT_EQ(Chain(CollectSelectionWithDependants(false, false, stampA, stampB)),
              (std::vector<GeoObject*>{cs, xAxis, yAxis}));
}

} // namespace
} // namespace vistrel
