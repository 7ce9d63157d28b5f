// The propagation marks and move lists on small figures, and the two tables
// as they are loaded from the resources.
#include <gtest/gtest.h>

#include <vector>

#include "drag_scene.h"
#include "geometry/drag_propagation.h"
#include "model/object_list.h"

namespace vistrel::testing {
namespace {

// The list is threaded through the objects themselves by moveNext, so it has to be copied out
// before the next PropagateMove relinks them.
std::vector<GeoObject*> MoveList(Dravel& d)
{
    std::vector<GeoObject*> out;
    for (GeoObject* o = d.moveList; o; o = o->moveNext)
        out.push_back(o);
    return out;
}

// Builds the chain that PropagateMove takes as its first argument. An empty list gives null, which
// is how a test runs the propagation with nothing dragged.
GeoObject* Chain(const std::vector<GeoObject*>& list)
{
    GeoObject* head = nullptr;
    GeoObject* tail = nullptr;
    for (GeoObject* o : list)
        AppendToChain(head, tail, o);
    return head;
}

// Roles of parents 1..4 in the translate, rotate and dilate groups, and the
// match row, for every row that is not all zero.
struct RoleRow {
    // Index of the 14-byte row in DragPropagationRules; the loaded table has 68 rows, 0 to 67.
    int row;
    // Listed here in plain parent order, parent 1 first. The loaded bytes are swapped in pairs,
    // and the test undoes that when it compares.
    uint8_t roles[3][4];
    // One-based row of the match table, or 0 for none. The nonzero values run from 1 to 20 in row
    // order, one for each row of that table, and each of those rows gives parent 1 the role 1 in
    // all three groups.
    int match;
};
const RoleRow kRoleRows[] = {
    {3, {{1, 3, 0, 0}, {1, 3, 0, 0}, {1, 3, 0, 0}}, 1},   {5, {{1, 3, 0, 0}, {1, 3, 0, 0}, {1, 3, 0, 0}}, 2},
    {6, {{2, 0, 0, 0}, {0, 0, 0, 0}, {2, 0, 0, 0}}, 0},   {7, {{2, 0, 0, 0}, {0, 0, 0, 0}, {2, 0, 0, 0}}, 0},
    {9, {{2, 0, 0, 0}, {2, 0, 0, 0}, {2, 0, 0, 0}}, 0},   {10, {{2, 0, 0, 0}, {2, 0, 0, 0}, {2, 0, 0, 0}}, 0},
    {13, {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}}, 3},  {14, {{1, 3, 0, 0}, {1, 3, 0, 0}, {1, 3, 0, 0}}, 4},
    {19, {{0, 2, 0, 0}, {0, 2, 0, 0}, {0, 0, 0, 0}}, 0},  {22, {{2, 2, 2, 2}, {2, 2, 2, 2}, {2, 2, 2, 2}}, 0},
    {24, {{1, 2, 2, 0}, {1, 3, 3, 0}, {1, 3, 3, 0}}, 5},  {25, {{1, 3, 2, 2}, {1, 3, 2, 2}, {1, 3, 2, 2}}, 6},
    {26, {{1, 3, 2, 2}, {1, 3, 2, 2}, {1, 3, 2, 2}}, 7},  {27, {{5, 5, 5, 5}, {5, 5, 5, 5}, {5, 5, 5, 5}}, 0},
    {28, {{5, 5, 5, 5}, {5, 5, 5, 5}, {5, 5, 5, 5}}, 0},  {29, {{1, 3, 2, 2}, {1, 3, 4, 4}, {1, 3, 4, 4}}, 8},
    {33, {{2, 0, 0, 0}, {2, 0, 0, 0}, {2, 0, 0, 0}}, 0},  {37, {{1, 3, 4, 0}, {1, 3, 4, 0}, {1, 3, 4, 0}}, 9},
    {38, {{1, 3, 4, 0}, {1, 3, 4, 0}, {1, 3, 4, 0}}, 10}, {39, {{1, 4, 0, 0}, {1, 4, 0, 0}, {1, 4, 0, 0}}, 11},
    {40, {{1, 2, 2, 2}, {1, 2, 2, 2}, {1, 2, 2, 2}}, 12}, {41, {{1, 4, 4, 0}, {1, 4, 4, 0}, {1, 4, 4, 0}}, 13},
    {42, {{1, 4, 2, 2}, {1, 4, 2, 2}, {1, 4, 2, 2}}, 14}, {43, {{1, 4, 0, 0}, {1, 4, 0, 0}, {1, 4, 0, 0}}, 15},
    {44, {{1, 4, 0, 0}, {1, 4, 0, 0}, {1, 4, 0, 0}}, 16}, {45, {{1, 4, 0, 0}, {1, 4, 0, 0}, {1, 4, 0, 0}}, 17},
    {46, {{1, 4, 0, 0}, {1, 4, 0, 0}, {1, 4, 0, 0}}, 18}, {47, {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}}, 19},
    {48, {{1, 4, 4, 0}, {1, 4, 4, 0}, {1, 4, 4, 0}}, 20}, {54, {{2, 0, 0, 0}, {2, 0, 0, 0}, {2, 0, 0, 0}}, 0},
    {55, {{0, 2, 0, 0}, {0, 2, 0, 0}, {0, 2, 0, 0}}, 0},  {56, {{0, 2, 0, 0}, {0, 2, 0, 0}, {0, 2, 0, 0}}, 0},
    {57, {{4, 0, 0, 0}, {4, 0, 0, 0}, {4, 0, 0, 0}}, 0},  {58, {{4, 0, 0, 0}, {4, 0, 0, 0}, {4, 0, 0, 0}}, 0},
    {59, {{4, 0, 4, 0}, {4, 0, 4, 0}, {4, 0, 4, 0}}, 0},  {60, {{4, 0, 4, 0}, {4, 0, 4, 0}, {4, 0, 4, 0}}, 0},
    {61, {{4, 0, 0, 0}, {4, 0, 0, 0}, {4, 0, 0, 0}}, 0},  {62, {{4, 0, 0, 0}, {4, 0, 0, 0}, {4, 0, 0, 0}}, 0},
    // The locus row as patched after loading.
    {63, {{0, 5, 5, 5}, {0, 5, 5, 5}, {0, 5, 5, 5}}, 0},  {64, {{2, 0, 0, 0}, {2, 0, 0, 0}, {2, 0, 0, 0}}, 0},
    {65, {{2, 0, 0, 0}, {2, 0, 0, 0}, {2, 0, 0, 0}}, 0},
};

// Checks all 68 rows both ways: the listed ones against kRoleRows, the others for being zero, so a
// stray byte in an unlisted row fails too.
TEST(DragPropagation, TheLoadedRoleTableHoldsEveryRowInParentOrder)
{
    ASSERT_TRUE(LoadPropagationTables());
    std::vector<bool> listed(68, false);
    for (const RoleRow& r : kRoleRows) {
        listed[r.row] = true;
        // A row is three groups of four role bytes followed by a two-byte match number, 3 * 4 + 2
        // = 14 bytes.
        const uint8_t* row = DragPropagationRules + 14 * r.row;
        // The exclusive or with 1 swaps neighbours: parents 1, 2, 3, 4 sit at offsets 1, 0, 3, 2
        // of their group. For row 3, group 0, the role 3 of parent 2 is byte 42 of the table and
        // the role 1 of parent 1 is byte 43.
        for (int g = 0; g < 3; ++g)
            for (int parent = 1; parent <= 4; ++parent)
                EXPECT_EQ(row[4 * g + ((parent - 1) ^ 1)], r.roles[g][parent - 1])
                    << "row " << r.row << " group " << g << " parent " << parent;
        // The match number is stored low byte first and is put together by hand, so the check does
        // not depend on the byte order of the machine.
        EXPECT_EQ(row[12] | (row[13] << 8), r.match) << "row " << r.row;
    }
    for (int row = 0; row < 68; ++row)
        if (!listed[row]) {
            for (int i = 0; i < 14; ++i)
                EXPECT_EQ(DragPropagationRules[14 * row + i], 0) << "row " << row;
        }
    FreePropagationTables();
}

// Each row takes four bytes: a 16-bit number, low byte first, then two single bytes. The failure
// text counts rows from 1, as the match numbers in kRoleRows do.
TEST(DragPropagation, TheMatchTableHoldsItsTwentyRows)
{
    ASSERT_TRUE(LoadPropagationTables());
    const int rows[20][3] = {{1, 0, 0}, {1, 0, 1}, {0, 1, 1}, {1, 0, 1}, {2, 0, 0}, {4, 0, 0}, {4, 0, 0},
                             {3, 0, 0}, {2, 0, 0}, {1, 0, 0}, {1, 0, 1}, {3, 0, 1}, {2, 0, 0}, {4, 0, 0},
                             {1, 0, 1}, {1, 0, 1}, {1, 0, 1}, {1, 0, 0}, {0, 1, 1}, {2, 0, 0}};
    for (int i = 0; i < 20; ++i) {
        const uint8_t* r = PropagationMatchRules + 4 * i;
        EXPECT_EQ(r[0] | (r[1] << 8), rows[i][0]) << "row " << i + 1;
        EXPECT_EQ(r[2], rows[i][1]) << "row " << i + 1;
        EXPECT_EQ(r[3], rows[i][2]) << "row " << i + 1;
    }
    FreePropagationTables();
}

// Dragging one end reaches the segment and, through it, the midpoint, but never goes back up to
// the other end b.
TEST(DragPropagation, AFreePointLeadsItsGroupAndHeadsTheMoveList)
{
    DragScene s;
    PointObject* a = s.Point(10, 10);
    PointObject* b = s.Point(100, 10);
    StraightObject* ab = s.Join(a, b);
    PointObject* m = s.Midpoint(ab);
    PropagateMove(Chain({a}), dmTranslate, 0);
    // The whole flag word is compared, so an extra flag fails the test as well as a missing one.
    EXPECT_EQ(a->moveFlags, 0x6E | mfChildrenQueued);
    EXPECT_EQ(a->groupLink, OwnLeaderMark);
    // The order is part of the check: each object comes after the parents it is computed from, so
    // recomputing along the list sees only finished parents.
    EXPECT_EQ(MoveList(s.dravel()), (std::vector<GeoObject*>{a, ab, m}));
    EXPECT_EQ(GetVisitState(a), vsSelfMoving);
    EXPECT_EQ(GetVisitState(m), vsMoved);
    EXPECT_EQ(GetVisitState(b), vsUntouched);
}

// A segment has no position of its own to move. The drag passes up to its two ends, which move by
// themselves, and the segment is then recomputed from them.
TEST(DragPropagation, ADraggedSegmentPullsBothEndsAlong)
{
    DragScene s;
    PointObject* a = s.Point(10, 10);
    PointObject* b = s.Point(100, 10);
    StraightObject* ab = s.Join(a, b);
    PropagateMove(Chain({ab}), dmTranslate, 0);
    EXPECT_TRUE(ab->moveFlags & mfDragged);
    EXPECT_FALSE(ab->moveFlags & mfSelfMoving);
    EXPECT_EQ(a->moveFlags, 0x48 | mfChildrenQueued);
    EXPECT_EQ(b->moveFlags, 0x48 | mfChildrenQueued);
    // Both ends point to the dragged segment as leader of their group, unlike the free point
    // above, which carries OwnLeaderMark.
    EXPECT_EQ(a->groupLink, ab);
    EXPECT_EQ(b->groupLink, ab);
    auto list = MoveList(s.dravel());
    ASSERT_EQ(list.size(), 3u);
    // Only the place of the segment is fixed, since it must follow both ends; which end comes
    // first is left open.
    EXPECT_EQ(list.back(), ab);
}

// The midpoint has the segment as its only parent, so the drag has to climb two levels, from m
// through ab to a and b. The midpoint itself is then only recomputed.
TEST(DragPropagation, AMidpointCarriesTheEndsOfItsSegment)
{
    DragScene s;
    PointObject* a = s.Point(10, 10);
    PointObject* b = s.Point(100, 10);
    StraightObject* ab = s.Join(a, b);
    PointObject* m = s.Midpoint(ab);
    PropagateMove(Chain({m}), dmTranslate, 0);
    EXPECT_EQ(GetVisitState(a), vsSelfMoving);
    EXPECT_EQ(GetVisitState(b), vsSelfMoving);
    EXPECT_EQ(GetVisitState(m), vsMoved);
}

// Dragged alone, the point slides and leaves its path where it is. Dragged together with the path,
// it must not move by itself as well, or it would be shifted twice.
TEST(DragPropagation, APointOnASegmentMovesAloneButIsRecomputedWithItsPath)
{
    DragScene s;
    PointObject* a = s.Point(10, 10);
    PointObject* b = s.Point(100, 10);
    StraightObject* ab = s.Join(a, b);
    PointObject* p = s.PointOnStraight(ab, 0.5f);
    PropagateMove(Chain({p}), dmTranslate, 0);
    EXPECT_EQ(GetVisitState(p), vsSelfMoving);
    EXPECT_EQ(GetVisitState(a), vsUntouched);
    EXPECT_EQ(GetVisitState(ab), vsUntouched);
    // Both chain orders are tried, because the result must not depend on whether the point or its
    // path is visited first.
    for (auto order : {std::vector<GeoObject*>{p, ab}, std::vector<GeoObject*>{ab, p}}) {
        PropagateMove(Chain(order), dmTranslate, 0);
        EXPECT_EQ(GetVisitState(p), vsMoved);
        EXPECT_EQ(GetVisitState(a), vsSelfMoving);
    }
}

// The perpendicular takes its direction from the base and its place from c. Turning it therefore
// needs the base to turn too, while shifting it needs only c.
TEST(DragPropagation, RotatingAPerpendicularCarriesItsBaseTranslatingDoesNot)
{
    DragScene s;
    PointObject* a = s.Point(10, 10);
    PointObject* b = s.Point(100, 10);
    PointObject* c = s.Point(50, 80);
    StraightObject* ab = s.Join(a, b, strLine);
    StraightObject* perp = s.Perpendicular(ab, c);
    PropagateMove(Chain({perp}), dmRotate, 0);
    EXPECT_EQ(GetVisitState(a), vsSelfMoving);
    EXPECT_EQ(GetVisitState(c), vsSelfMoving);
    PropagateMove(Chain({perp}), dmTranslate, 0);
    // The same end was self-moving after the rotation, so this also checks that a new propagation
    // clears the marks of the previous one.
    EXPECT_EQ(GetVisitState(a), vsUntouched);
    EXPECT_EQ(GetVisitState(c), vsSelfMoving);
    (void)ab;
}

// A dragged image passes the motion back to its source, and the mirror stays put. Two images with
// the same mirror need the same motion for their sources, so they get one group number instead of
// two.
TEST(DragPropagation, ImagesOfOneMirrorShareTheirGroup)
{
    DragScene s;
    PointObject* a = s.Point(10, 10);
    PointObject* b = s.Point(100, 10);
    PointObject* m1 = s.Point(0, 200);
    PointObject* m2 = s.Point(300, 220);
    StraightObject* mirror = s.Join(m1, m2, strLine);
    GeoObject* ra = s.Reflect(a, mirror);
    GeoObject* rb = s.Reflect(b, mirror);
    PropagateMove(Chain({ra}), dmTranslate, 0);
    EXPECT_TRUE(ra->moveFlags & mfRemembered);
    EXPECT_EQ(a->moveGroup, 1);
    EXPECT_EQ(a->groupLink, ra);
    EXPECT_EQ(GetVisitState(a), vsSelfMoving);
    EXPECT_EQ(GetVisitState(m1), vsUntouched);
    PropagateMove(Chain({ra, rb}), dmTranslate, 0);
    EXPECT_EQ(a->moveGroup, 1);
    EXPECT_EQ(b->moveGroup, 1);
}

// Numbers go on being handed out after the table is full: the last call returns 51 and the counter
// ends at 52, while entry 50 still holds the 50th image.
TEST(DragPropagation, TheFiftyFirstRememberedImageIsNotStored)
{
    DragScene s;
    PointObject* c = s.Point(100, 100);
    std::vector<GeoObject*> images;
    // Every image has its own source and its own angle, from 0.1 to 5.1, so that no two share a
    // group and the counter rises by one each time.
    for (int i = 0; i < 51; ++i)
        images.push_back(s.RotateFixed(s.Point(10 + i, 20), c, 0.1f * (i + 1)));
    PropagateMove(Chain({}), dmTranslate, 0);
    NextMoverGroup = 1;
    int16_t last = 0;
    for (GeoObject* img : images)
        last = RememberMover(img);
    EXPECT_EQ(last, 51);
    EXPECT_EQ(NextMoverGroup, 52);
    EXPECT_EQ(MoverGroups[50], images[49]);
}

// With the preimage role untouched, a recomputed object whose preimage waits
// may not move; once the preimage moved under a conflict, roles 1 and 3 move.
TEST(DragPropagation, MovedParentRolesReadsThePreimageState)
{
    std::array<uint8_t, 5> st{};
    st[1] = psUnvisited;
    EXPECT_FALSE(MovedParentRoles(st, false).allowed);
    st[1] = psVisited;
    MovedRoles m = MovedParentRoles(st, true);
    EXPECT_TRUE(m.allowed);
    EXPECT_EQ(m.roles, (1 << 1) | (1 << 3));
    // The same state without the conflict gives no roles to move.
    EXPECT_EQ(MovedParentRoles(st, false).roles, 0);
    st = {};
    st[2] = psMixed;
    st[4] = psVisited;
    m = MovedParentRoles(st, false);
    EXPECT_EQ(m.roles, (1 << 1) | (1 << 2) | (1 << 3) | (1 << 4));
    st = {};
    st[3] = psUnvisited;
    EXPECT_FALSE(MovedParentRoles(st, false).allowed);
}

// The table is a child of the dragged point, yet the walk down to children must pass it by.
TEST(DragPropagation, APlainTableParentIsNeverFollowed)
{
    DragScene s;
    PointObject* a = s.Point(10, 10);
    GeoObject* table = s.Make(okTable, ckTable, tiTable, {a});
    PropagateMove(Chain({a}), dmTranslate, 0);
    EXPECT_EQ(GetVisitState(table), vsUntouched);
}

} // namespace
} // namespace vistrel::testing
