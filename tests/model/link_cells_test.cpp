/*
 * Drives the table of link cells that ties objects to their parents and dependants. A cell holds
 * two object pointers and the handle of the next cell; handles count from 1, and 0 ends a chain or
 * means no cell. An object's parentChain lists what it is built on and its childChain what is
 * built on it, so linking and unlinking must keep both sides in step. Several tests first drain
 * the free list and make allocations fail, because a failed link must leave both sides and the
 * free count as they were.
 */
#include "model/link_cells.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/geometry_hooks.h"
#include "model/services_hooks.h"
#include "tests/model/drawing_fixture.h"

namespace vistrel {
namespace {

using LinkCells = test::DrawingTest;

// The table starts with 150 cells. The 151st request finds the free list empty and adds 100,
// giving 250 cells, of which 250 - 151 = 99 remain free.
TEST_F(LinkCells, new_table_hands_out_cells_in_order_then_grows_by_100)
{
    for (LinkHandle i = 1; i <= 150; ++i)
        ASSERT_EQ(AllocLinkCell(), i);
    EXPECT_EQ(dravel.freeCell, 0u);
    EXPECT_EQ(AllocLinkCell(), 151u);
    EXPECT_EQ(dravel.linkCells.count, 250u);
    EXPECT_EQ(FreeLinkCellCount(), 99u);
    EXPECT_EQ(MemoryExhausted, 0);
}

TEST_F(LinkCells, freed_cells_are_reused_last_freed_first)
{
    for (int i = 0; i < 10; ++i)
        AllocLinkCell();
    FreeLinkCell(5);
    FreeLinkCell(9);
    // The free list works as a stack: 9 was freed after 5 and comes back first, and 11, the next
    // unused cell, follows once both are gone.
    EXPECT_EQ(AllocLinkCell(), 9u);
    EXPECT_EQ(AllocLinkCell(), 5u);
    EXPECT_EQ(AllocLinkCell(), 11u);
}

TEST_F(LinkCells, a_freed_chain_goes_to_the_free_list_whole)
{
    LinkHandle a = AllocLinkCell(), b = AllocLinkCell(), c = AllocLinkCell();
    LinkCellAt(a)->next = b;
    LinkCellAt(b)->next = c;
    LinkCellAt(c)->next = 0;
    // Any non-null address will do, as it is stored and compared but not followed. It shows that
    // freeing a chain also clears the object slots.
    LinkCellAt(b)->first = reinterpret_cast<GeoObject*>(&dravel);
    FreeLinkChain(a);
    EXPECT_EQ(LinkCellAt(b)->first, nullptr);
    EXPECT_EQ(AllocLinkCell(), a);
    EXPECT_EQ(AllocLinkCell(), b);
    EXPECT_EQ(AllocLinkCell(), c);
    EXPECT_EQ(AllocLinkCell(), 4u);
}

TEST_F(LinkCells, handles_beyond_65535_work)
{
    LinkHandle last = 0;
    for (int i = 0; i < 70000; ++i)
        last = AllocLinkCell();
    // Lies past the 16-bit limit, where a narrower handle would wrap: 70000 would turn into 4464.
    EXPECT_EQ(last, 70000u);
    EXPECT_NE(LinkCellAt(70000), nullptr);
    EXPECT_EQ(LinkCellAt(dravel.linkCells.count + 1), nullptr);
    EXPECT_EQ(LinkCellAt(0), nullptr);
}

TEST_F(LinkCells, exhaustion_sets_the_flag_and_gives_no_cell)
{
    for (int i = 0; i < 150; ++i)
        AllocLinkCell();
    FailNextAllocations(1);
    // All 150 cells are in use, so this request has to grow the table. When that fails, 0 comes
    // back and the cell count stays the same.
    EXPECT_EQ(AllocLinkCell(), 0u);
    EXPECT_EQ(MemoryExhausted, 1);
    EXPECT_EQ(dravel.freeCell, 0u);
    EXPECT_EQ(dravel.linkCells.count, 150u);
    FailNextAllocations(0);
    // Once memory is back the table grows again.
    EXPECT_EQ(AllocLinkCell(), 151u);
}

TEST_F(LinkCells, dependants_fill_cells_two_by_two)
{
    PointObject* p = Point(0, 0);
    std::vector<GeoObject*> kids;
    for (int i = 0; i < 5; ++i) {
        kids.push_back(Point(float(i), 1));
        ASSERT_TRUE(AddDependent(p, kids.back()));
    }
    EXPECT_EQ(Dependants(p), kids);
    // Five dependants fill three cells as (0, 1), (2, 3), (4, null), so an empty second slot marks
    // an odd count.
    LinkCell* c1 = LinkCellAt(p->childChain);
    LinkCell* c3 = LinkCellAt(LinkCellAt(c1->next)->next);
    EXPECT_EQ(c1->first, kids[0]);
    EXPECT_EQ(c1->second, kids[1]);
    EXPECT_EQ(c3->first, kids[4]);
    EXPECT_EQ(c3->second, nullptr);
    EXPECT_EQ(c3->next, 0u);
}

// A parent with A, B in its first cell and C in its second.
TEST_F(LinkCells, removing_a_dependant_moves_the_last_one_into_its_place)
{
    struct Case {
        int removed;
        std::vector<int> left;
        int cellsLeft;
    };
    // Removal fills the gap with the last entry of the chain instead of shifting: taking A out of
    // A, B, C leaves C, B, so order is not kept. Three entries become two, which is why one cell
    // is left in all cases.
    const Case cases[] = {{0, {2, 1}, 1}, {2, {0, 1}, 1}, {1, {0, 2}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed);
        PointObject* parent = Point(0, 0);
        GeoObject* abc[3] = {Point(1, 0), Point(2, 0), Point(3, 0)};
        for (GeoObject* o : abc)
            AddDependent(parent, o);
        LinkHandle second = LinkCellAt(parent->childChain)->next;
        RemoveDependent(parent, abc[c.removed]);
        std::vector<GeoObject*> expected;
        for (int i : c.left)
            expected.push_back(abc[i]);
        EXPECT_EQ(Dependants(parent), expected);
        EXPECT_EQ(LinkCellAt(parent->childChain)->next, 0u);
        // The emptied cell is the next one handed out.
        EXPECT_EQ(dravel.freeCell, second);
    }
}

TEST_F(LinkCells, removing_the_only_dependant_empties_the_chain)
{
    PointObject* parent = Point(0, 0);
    PointObject* a = Point(1, 1);
    PointObject* stranger = Point(2, 2);
    AddDependent(parent, a);
    RemoveDependent(parent, stranger);
    EXPECT_EQ(Dependants(parent), (std::vector<GeoObject*>{a}));
    RemoveDependent(parent, a);
    EXPECT_EQ(parent->childChain, 0u);
}

TEST_F(LinkCells, nth_parent_counts_two_per_cell)
{
    std::vector<GeoObject*> ps;
    for (int i = 0; i < 5; ++i)
        ps.push_back(Point(float(i), 0));
    GeoObject* obj = Constructed(okPoint, ckRotateByMarkedAngle, tiPoint, ps);
    // n counts from 1, and parent n sits (n - 1) / 2 cells into the chain: parent 3 gives 1, the
    // second cell. 0 and 6 fall outside and give null.
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(GetNthParent(obj, n), ps[n - 1]) << n;
    EXPECT_EQ(GetNthParent(obj, 6), nullptr);
    EXPECT_EQ(GetNthParent(obj, 0), nullptr);
    // Parent 3 is the first slot of the second cell.
    EXPECT_EQ(LinkCellAt(LinkCellAt(obj->parentChain)->next)->first, ps[2]);
    EXPECT_EQ(ParentCount(obj), 5);
    for (GeoObject* p : ps)
        EXPECT_EQ(Dependants(p), (std::vector<GeoObject*>{obj}));
}

TEST_F(LinkCells, parent_chains_from_arrays_and_lists_take_half_as_many_cells)
{
    // An even and an odd count: in whole numbers, 4 parents take (4 + 1) / 2 = 2 cells and 5 take
    // 3, with the last slot empty.
    for (int n : {4, 5}) {
        SCOPED_TRACE(n);
        std::vector<GeoObject*> ps;
        for (int i = 0; i < n; ++i)
            ps.push_back(Point(float(i), 0));
        for (bool fromList : {false, true}) {
            GeoObject* obj = NewPoint(RealPoint{}, tiPoint, ckPolygonInterior);
            AddObject(obj);
            // Measured after the object exists, so the later drop comes from the links. On the
            // second pass the parents' child cells still have a free second slot and take no new
            // cell, so that check must allow equality.
            LinkHandle before = FreeLinkCellCount();
            if (fromList) {
                for (int i = 0; i < n; ++i)
                    ps[i]->scratchNext = i + 1 < n ? ps[i + 1] : nullptr;
                ASSERT_TRUE(SetParentsFromList(ps[0], obj));
            } else {
                PointerArray* arr = PointerArrayFromList(nullptr);
                FreePointerArray(arr);
                arr = NewPointerArray(n);
                for (int i = 0; i < n; ++i)
                    *PointerArrayAt(i, arr) = ps[i];
                ASSERT_TRUE(SetParentsFromArray(arr, obj));
                FreePointerArray(arr);
            }
            int cells = 0;
            for (LinkHandle h = obj->parentChain; h; h = LinkCellAt(h)->next)
                ++cells;
            EXPECT_EQ(cells, (n + 1) / 2);
            EXPECT_EQ(Parents(obj), ps);
            // The parents' child chains took cells of their own.
            EXPECT_LE(FreeLinkCellCount(), before - LinkHandle((n + 1) / 2));
        }
    }
    GeoObject* lonely = Point(9, 9);
    // An empty list counts as success and leaves the object without a chain.
    ASSERT_TRUE(SetParentsFromList(nullptr, lonely));
    EXPECT_EQ(lonely->parentChain, 0u);
}

TEST_F(LinkCells, pointer_array_from_a_chain_keeps_its_order)
{
    PointObject* a = Point(1, 0);
    PointObject* b = Point(2, 0);
    a->scratchNext = b;
    b->scratchNext = nullptr;
    PointerArray* arr = PointerArrayFromList(a);
    ASSERT_NE(arr, nullptr);
    EXPECT_EQ(arr->count, 2);
    EXPECT_EQ(*PointerArrayAt(0, arr), a);
    EXPECT_EQ(*PointerArrayAt(1, arr), b);
    EXPECT_EQ(PointerArrayAt(2, arr), nullptr);
    EXPECT_EQ(PointerArrayAt(-1, arr), nullptr);
    FreePointerArray(arr);
}

TEST_F(LinkCells, failed_link_leaves_nothing_half_linked)
{
    std::vector<GeoObject*> ps;
    for (int i = 0; i < 3; ++i)
        ps.push_back(Point(float(i), 0));
    // The parents already have a full child cell each, so registering needs new cells.
    for (GeoObject* p : ps) {
        AddDependent(p, Point(5, 5));
        AddDependent(p, Point(6, 6));
    }
    std::vector<std::vector<GeoObject*>> before;
    for (GeoObject* p : ps)
        before.push_back(Dependants(p));

    // Three free cells in a table that cannot grow: two for the parent chain,
    // one for the first parent's child chain; the second parent fails.
    while (FreeLinkCellCount() > 0)
        AllocLinkCell();
    // The table is full here, so the first of these grows it by 100, and the loop after it uses up
    // the other 97. Freeing the three then leaves exactly three.
    LinkHandle spare[3] = {AllocLinkCell(), AllocLinkCell(), AllocLinkCell()};
    while (FreeLinkCellCount() > 0)
        AllocLinkCell();
    for (LinkHandle h : spare)
        FreeLinkCell(h);
    ASSERT_EQ(FreeLinkCellCount(), 3u);

    PointerArray* arr = NewPointerArray(3);
    for (int i = 0; i < 3; ++i)
        *PointerArrayAt(i, arr) = ps[i];
    GeoObject* obj = NewPoint(RealPoint{}, tiPoint, ckCircleByPoint);
    AddObject(obj);
    FailNextAllocations(1000);
    // The first parent is registered before the second fails. Its new entry and cell must be taken
    // out again, along with the two cells of obj's own chain, which the free count of 3 below
    // confirms.
    EXPECT_FALSE(SetParentsFromArray(arr, obj));
    FailNextAllocations(0);
    FreePointerArray(arr);
    EXPECT_EQ(MemoryExhausted, 1);
    EXPECT_EQ(obj->parentChain, 0u);
    for (size_t i = 0; i < ps.size(); ++i)
        EXPECT_EQ(Dependants(ps[i]), before[i]) << i;
    EXPECT_EQ(FreeLinkCellCount(), 3u);
}

TEST_F(LinkCells, failed_reregistration_is_undone)
{
    PointObject* a = Point(0, 0);
    PointObject* b = Point(1, 0);
    GeoObject* seg = Constructed(okStraight, ckJoin, tiSegment, {a, b});
    GeoObject* x = Point(3, 3);
    GeoObject* y = Point(4, 4);
    GeoObject* z = Point(5, 5);
    AddDependent(a, y);
    AddDependent(b, x);
    // Takes seg out of both child chains but keeps its own parentChain, which is needed to
    // register it again later.
    UnregisterFromParents(seg);
    EXPECT_EQ(Dependants(a), (std::vector<GeoObject*>{y}));
    EXPECT_EQ(Parents(seg), (std::vector<GeoObject*>{a, b}));
    AddDependent(b, z);  // a's cell has room, b's is full
    while (FreeLinkCellCount() > 0)
        AllocLinkCell();
    FailNextAllocations(1000);
    // a accepts seg in its free slot, then b needs a new cell and fails, so the entry in a has to
    // be withdrawn.
    EXPECT_FALSE(ReregisterWithParents(seg));
    FailNextAllocations(0);
    EXPECT_EQ(Dependants(a), (std::vector<GeoObject*>{y}));
    EXPECT_EQ(Dependants(b), (std::vector<GeoObject*>{x, z}));
    // The flag is cleared by hand; with memory back the same call succeeds, and seg lands at the
    // end of both chains.
    MemoryExhausted = 0;
    EXPECT_TRUE(ReregisterWithParents(seg));
    EXPECT_EQ(Dependants(a), (std::vector<GeoObject*>{y, seg}));
    EXPECT_EQ(Dependants(b), (std::vector<GeoObject*>{x, z, seg}));
}

TEST_F(LinkCells, deleting_a_segment_and_its_midpoint_then_undoing_restores_the_links)
{
    PointObject* a = Point(0, 0);
    PointObject* b = Point(10, 0);
    GeoObject* seg = Constructed(okStraight, ckJoin, tiSegment, {a, b});
    GeoObject* mid = Constructed(okPoint, ckMidpoint, tiMidpoint, {seg});
    GeoObject* perp = Constructed(okStraight, ckPerpendicular, tiLine, {seg, a});
    // Kept to check that undo hands back the very same chain, not a rebuilt one.
    LinkHandle midChain = mid->parentChain;

    // Delete: the segment leaves its parents; its dependants become free.
    UnregisterFromParents(seg);
    int16_t stamp = dravel.stamp;
    // Sets mid and perp free: their construction and parent chain are put aside under
    // savedChildLinks, and perp leaves its other parent a as well. seg's own child chain stays,
    // and the stamp rises by 2 with two dependants freed.
    ASSERT_TRUE(SaveChildLinks(seg));
    EXPECT_NE(seg->savedChildLinks, 0u);
    EXPECT_EQ(mid->construction, ckFree);
    EXPECT_EQ(mid->parentChain, 0u);
    EXPECT_EQ(perp->construction, ckFree);
    EXPECT_TRUE(Dependants(a).empty());  // perp left a as well
    EXPECT_TRUE(Dependants(b).empty());
    EXPECT_EQ(Dependants(seg), (std::vector<GeoObject*>{mid, perp}));
    EXPECT_EQ(dravel.stamp, static_cast<int16_t>(stamp + 2));

    // Undo: everything as before.
    ReregisterWithParents(seg);
    RestoreChildLinks(seg);
    EXPECT_EQ(seg->savedChildLinks, 0u);
    EXPECT_EQ(seg->groupLink, nullptr);
    EXPECT_EQ(mid->construction, ckMidpoint);
    EXPECT_EQ(mid->parentChain, midChain);
    EXPECT_EQ(perp->construction, ckPerpendicular);
    EXPECT_EQ(Parents(perp), (std::vector<GeoObject*>{seg, a}));
    EXPECT_EQ(Dependants(a), (std::vector<GeoObject*>{seg, perp}));
    EXPECT_EQ(Dependants(b), (std::vector<GeoObject*>{seg}));
}

TEST_F(LinkCells, restore_leaves_a_dependant_that_was_rebuilt_meanwhile)
{
    PointObject* a = Point(0, 0);
    GeoObject* circle = Constructed(okCircle, ckCircleByPoint, tiCircle, {a});
    GeoObject* on = Constructed(okPoint, ckPointOnCircle, tiPoint, {circle});
    ASSERT_TRUE(SaveChildLinks(circle));
    // Restore has to notice that the dependant is no longer ckFree and leave it alone; giving back
    // the saved parents would mix two constructions.
    on->construction = ckTranslateFixed;  // given another construction meanwhile
    RestoreChildLinks(circle);
    EXPECT_EQ(on->construction, ckTranslateFixed);
    EXPECT_EQ(on->parentChain, 0u);
}

TEST_F(LinkCells, saving_child_links_without_cells_changes_nothing)
{
    PointObject* a = Point(0, 0);
    GeoObject* mid = Constructed(okPoint, ckTranslateFixed, tiPoint, {a});
    while (FreeLinkCellCount() > 0)
        AllocLinkCell();
    FailNextAllocations(1000);
    // Saving needs new cells and cannot get them here, so it must report failure with mid still
    // holding its construction.
    EXPECT_FALSE(SaveChildLinks(a));
    FailNextAllocations(0);
    EXPECT_EQ(mid->construction, ckTranslateFixed);
    EXPECT_EQ(a->savedChildLinks, 0u);
}

TEST_F(LinkCells, disposing_an_object_returns_its_cells)
{
    PointObject* a = Point(0, 0);
    PointObject* b = Point(1, 0);
    GeoObject* seg = Constructed(okStraight, ckJoin, tiSegment, {a, b});
    GeoObject* mid = Constructed(okPoint, ckMidpoint, tiMidpoint, {seg});
    // Take seg out as a deletion would, then drop it for good.
    UnregisterFromParents(seg);
    ASSERT_TRUE(SaveChildLinks(seg));
    // The list is newest first, so mid directly precedes seg. Both neighbours are relinked here,
    // before seg is freed, so the list keeps no pointer to it.
    ASSERT_EQ(mid->next, seg);
    mid->next = seg->next;
    seg->next->prev = mid;
    LinkHandle before = FreeLinkCellCount();
    int unmarked = 0;
    GetServiceHooks().unmarkDeletedObject = [&](GeoObject*) { ++unmarked; };
    seg->isMarked = 1;
    DisposeObject(seg, false);
    EXPECT_EQ(unmarked, 1);
    // Parent chain, child chain, the saved chain and the midpoint's former
    // parent chain: one cell each.
    EXPECT_EQ(FreeLinkCellCount(), before + 4);
}

TEST_F(LinkCells, disposal_hands_the_payloads_of_other_kinds_to_their_owners)
{
    std::vector<std::string> calls;
    GetServiceHooks().disposeMeasurementPayload = [&](GeoObject*) { calls.push_back("measurement"); };
    GetServiceHooks().disposeTablePayload = [&](GeoObject*) { calls.push_back("table"); };
    GetServiceHooks().releaseOleObject = [&](GeoObject*, bool keep) {
        calls.push_back(keep ? "picture kept" : "picture");
    };
    GetGeometryHooks().disposeLocusPayload = [&](GeoObject*) { calls.push_back("locus"); };
    struct Case {
        ObjectKind kind;
        bool measurement;
        bool keepLinks;
    };
    for (Case c : {Case{okText, true, false}, Case{okTable, false, false}, Case{okPicture, false, true},
                   Case{okPointLocus, false, false}, Case{okCurveLocus, false, false}}) {
        // One record size serves all the kinds here. Just the kind is set, and isMeasurement for
        // text, so these fields decide which hook disposal calls.
        GeoObject* o = AllocObjectRecord(1018);
        o->kind = c.kind;
        if (c.measurement)
            AsText(o)->isMeasurement = 1;
        DisposeObject(o, c.keepLinks);
    }
    GetGeometryHooks() = GeometryHooks{};
    EXPECT_EQ((std::vector<std::string>{"measurement", "table", "picture kept", "locus", "locus"}), calls);
}

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

TEST_F(LinkCells, registering_with_parents_survives_the_table_moving_when_it_grows)
{
    // Use up the free cells so that the parents' child links must grow (and
    // move) the table while the parent chain is being walked.
    std::vector<GeoObject*> ps;
    for (int i = 0; i < 6; ++i)
        ps.push_back(Point(float(i), 0));
    std::vector<LinkHandle> taken;
    // Leaves 3 cells, just enough for the parent chain of 6. Registering with the first parent
    // then grows the table, so a cell pointer held across that call would dangle while a handle
    // stays valid.
    while (FreeLinkCellCount() > 3)
        taken.push_back(AllocLinkCell());
    GeoObject* obj = Constructed(okPoint, ckPolygonInterior, tiPoint, ps);
    EXPECT_EQ(Parents(obj), ps);
    for (GeoObject* p : ps)
        EXPECT_EQ(Dependants(p), std::vector<GeoObject*>{obj});
}

} // namespace
} // namespace vistrel
