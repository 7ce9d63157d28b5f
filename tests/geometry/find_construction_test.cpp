// The duplicate lookup, the confirmation of constructions, and the undo
// records of constructions; intersection points as objects.
#include <gtest/gtest.h>

#include "construct_fixture.h"
#include "geometry/intersection_objects.h"
#include "geometry/intersections.h"
#include "model/messages.h"
#include "model/undo_engine.h"

namespace vistrel::test {
namespace {

// The lookup tests fill a DuplicateKey, call FindExistingConstruction and read two answers: the
// object returned, or nil, and key.outcome, which the call writes. The anchor has to be one of the
// parents of the object to be found.
class FindConstruction : public ConstructTest {};

TEST_F(FindConstruction, a_second_midpoint_of_a_segment_finds_the_first)
{
    PointObject* a = Point(10, 10);
    PointObject* b = Point(110, 10);
    StraightObject* ab = Join(a, b);
    GeoObject* m = Make(okPoint, ckMidpoint, tiMidpoint, {ab});

    DuplicateKey key;
    key.anchor = ab;
    key.code = ckMidpoint;
    EXPECT_EQ(FindExistingConstruction(key), m);
    EXPECT_EQ(key.outcome, coFound);
    PushConstructionUndo(m, key.outcome);
    EXPECT_EQ(UndoDepth(), 0) << "a reused visible object records nothing";

    // A point with no dependants has nothing to find.
    key.anchor = a;
    // The outcome is preset to the opposite of what is expected, so the check for coCreated below
    // proves that a lookup without a match writes it too.
    key.outcome = coFound;
    EXPECT_EQ(FindExistingConstruction(key), nullptr);
    EXPECT_EQ(key.outcome, coCreated);
}

TEST_F(FindConstruction, a_second_perpendicular_finds_the_first_only_for_the_same_straight)
{
    PointObject* a = Point(10, 10);
    PointObject* b = Point(110, 30);
    PointObject* c = Point(50, 200);
    PointObject* p = Point(60, 90);
    StraightObject* ab = Join(a, b, strLine);
    StraightObject* bc = Join(b, c, strLine);
    GeoObject* perp = Make(okStraight, ckPerpendicular, tiLine, {ab, p});

    // The anchor is p, the second parent of the perpendicular, and the straight goes into parent1.
    // Both must agree, since one point can carry perpendiculars to several straights.
    DuplicateKey key;
    key.anchor = p;
    key.code = ckPerpendicular;
    key.parent1 = ab;
    EXPECT_EQ(FindExistingConstruction(key), perp);
    EXPECT_EQ(key.outcome, coFound);

    key.parent1 = bc;
    EXPECT_EQ(FindExistingConstruction(key), nullptr);
    key.code = ckParallel;
    key.parent1 = ab;
    EXPECT_EQ(FindExistingConstruction(key), nullptr);
    EXPECT_EQ(key.outcome, coCreated);
}

TEST_F(FindConstruction, nil_slots_match_anything_and_the_anchor_need_not_be_parent1)
{
    PointObject* a = Point(0, 0);
    PointObject* b = Point(100, 0);
    StraightObject* s = Join(a, b, strRay);
    // Both parent slots start out nil, so only the anchor, the code and the subtype restrict the
    // search. Filling slots narrows it: a in parent1 excludes the ray, b with a in parent2 finds
    // it again.
    DuplicateKey key;
    key.anchor = b;
    key.code = ckJoin;
    key.matchType = mtStraightSubtype;
    key.subtype = strRay;
    EXPECT_EQ(FindExistingConstruction(key), s);
    // The cell holds the second point first; the other order is another ray.
    key.parent1 = a;
    EXPECT_EQ(FindExistingConstruction(key), nullptr);
    key.parent1 = b;
    key.parent2 = a;
    EXPECT_EQ(FindExistingConstruction(key), s);
    key.subtype = strSegment;
    EXPECT_EQ(FindExistingConstruction(key), nullptr);
}

TEST_F(FindConstruction, parameters_compare_as_bit_patterns_and_the_global_as_a_real)
{
    PointObject* a = Point(0, 0);
    GeoObject* image = Make(okPoint, ckRotateFixed, tiPoint, {a});
    image->param1.real = 30.0f;
    image->param2.real = -0.0f;
    DuplicateKey key;
    key.anchor = a;
    key.code = ckRotateFixed;
    key.matchType = mtParameter;
    // ObjectParam can be written as a real and read as a number, which is how a real gets into a
    // pattern slot: 30.0f becomes 0x41F00000. An ordinary conversion would give 30, another
    // pattern.
    ObjectParam v{};
    v.real = 30.0f;
    key.parent3.pattern = v.number;
    EXPECT_EQ(FindExistingConstruction(key), image);

    key.matchType = mtBothParameters;
    // As reals +0 and -0 are equal, so the mismatch shows that bits are compared: param2 of the
    // image has its sign bit set, the key's pattern does not. param1 still matches through
    // parent3.
    v.real = 0.0f;
    key.parent4.pattern = v.number;
    EXPECT_EQ(FindExistingConstruction(key), nullptr) << "+0 and -0 differ as patterns";
    v.real = -0.0f;
    key.parent4.pattern = v.number;
    EXPECT_EQ(FindExistingConstruction(key), image);

    image->construction = ckTranslateMarkedAngle;
    key.code = ckTranslateMarkedAngle;
    key.matchType = mtGlobalParameter;
    // The patterns left from the previous step are removed, so the result rests on the global
    // DuplicateParameter: 30.0 equals param1 and finds the image, 30.5 does not.
    key.SetParent3(nullptr);
    key.SetParent4(nullptr);
    DuplicateParameter = 30.0f;
    EXPECT_EQ(FindExistingConstruction(key), image);
    DuplicateParameter = 30.5f;
    EXPECT_EQ(FindExistingConstruction(key), nullptr);
}

TEST_F(FindConstruction, a_vertex_list_matches_only_the_same_vertices_in_the_same_order)
{
    PointObject* a = Point(0, 0);
    PointObject* b = Point(100, 0);
    PointObject* c = Point(50, 80);
    PointObject* d = Point(10, 90);
    InteriorObject* abc = NewInterior(ckPolygonInterior, 3);
    {
        a->scratchNext = b;
        b->scratchNext = c;
        c->scratchNext = nullptr;
        ASSERT_TRUE(SetParentsFromList(a, abc));
        AddObject(abc);
    }
    // Vertices reach the lookup through scratchNext, with the first one as the anchor. A call sets
    // all links of its list anew, because the points still carry those of the call before; the
    // last link must be nil to end the list.
    auto lookup = [&](std::vector<GeoObject*> vertices) {
        for (size_t i = 0; i < vertices.size(); ++i)
            vertices[i]->scratchNext = i + 1 < vertices.size() ? vertices[i + 1] : nullptr;
        DuplicateKey key;
        key.anchor = vertices[0];
        key.code = ckPolygonInterior;
        key.matchType = mtVertexList;
        return FindExistingConstruction(key);
    };
    EXPECT_EQ(lookup({a, b, c}), abc);
    EXPECT_EQ(lookup({a, c, b}), nullptr) << "another order";
    // The short and the long list agree with abc as far as they go: {a, b} ends one vertex early,
    // {a, b, c, d} has one left over. A match needs both sequences to end together.
    EXPECT_EQ(lookup({a, b}), nullptr) << "a subset";
    EXPECT_EQ(lookup({a, b, c, d}), nullptr) << "a superset";
}

TEST_F(FindConstruction, a_hidden_duplicate_is_shown_and_drawn_and_undo_hides_it_again)
{
    PointObject* a = Point(0, 0);
    PointObject* b = Point(100, 100);
    PointObject* c = Point(0, 100);
    PointObject* d = Point(100, 0);
    StraightObject* ab = Join(a, b);
    StraightObject* cd = Join(c, d);
    GeoObject* x = nullptr;
    uint8_t outcome = 0;
    // The point comes from the real construction call, not from Make, so that it has its own undo
    // record. Depth 2 later then stands for the re-showing alone.
    ASSERT_TRUE(ConstructLineIntersection(ab, cd, x, outcome));
    ASSERT_EQ(outcome, coCreated);
    ASSERT_EQ(UndoDepth(), 1);
    x->hidden = 1;
    DeselectAll();
    drawn.clear();

    GeoObject* again = nullptr;
    // The straights are passed in the opposite order and the point is still found. Because it was
    // hidden, the outcome is coReshown, and that adds a uaShow record.
    ASSERT_TRUE(ConstructLineIntersection(cd, ab, again, outcome));
    EXPECT_EQ(again, x);
    EXPECT_EQ(outcome, coReshown);
    EXPECT_EQ(x->hidden, 0);
    EXPECT_EQ(drawn, std::vector<GeoObject*>{x});
    ASSERT_EQ(UndoDepth(), 2);
    EXPECT_EQ(dravel.undoList->action, uaShow);

    UndoSteps(true);
    EXPECT_EQ(x->hidden, 1) << "undo hides the re-shown point again";
    EXPECT_NE(x->prev, nullptr) << "and keeps it in the drawing";
}

TEST_F(FindConstruction, while_new_objects_are_hidden_a_hidden_duplicate_stays_hidden)
{
    PointObject* a = Point(0, 0);
    PointObject* b = Point(100, 0);
    StraightObject* ab = Join(a, b);
    GeoObject* m = Make(okPoint, ckMidpoint, tiMidpoint, {ab});
    m->hidden = 1;
    drawn.clear();
    // This flag is the whole difference from the re-show case: the hidden midpoint is still
    // returned, but nothing is drawn and the outcome is coFound, not coReshown.
    NewObjectsHidden = 1;
    DuplicateKey key;
    key.anchor = ab;
    key.code = ckMidpoint;
    EXPECT_EQ(FindExistingConstruction(key), m);
    EXPECT_EQ(key.outcome, coFound);
    EXPECT_EQ(m->hidden, 1);
    EXPECT_TRUE(drawn.empty());
}

TEST_F(FindConstruction, a_script_tool_reshown_object_is_marked)
{
    PointObject* a = Point(0, 0);
    PointObject* b = Point(100, 0);
    StraightObject* ab = Join(a, b);
    GeoObject* m = Make(okPoint, ckMidpoint, tiMidpoint, {ab});
    m->hidden = 1;
    // The hook reports a script tool as active. The lookup's return value is ignored below, as the
    // test is about its side effects on m and on the key.
    GetServiceHooks().scriptToolPointer = [] { return true; };
    DuplicateKey key;
    key.anchor = ab;
    key.code = ckMidpoint;
    FindExistingConstruction(key);
    EXPECT_EQ(m->scriptToolObject, 2);
    EXPECT_EQ(key.outcome, coReshown);
}

TEST_F(FindConstruction, confirmation_asks_nothing_while_an_intersection_is_made)
{
    PointObject* a = Point(0, 0);
    a->scratchNext = nullptr;
    // The accessor returns a reference, so the flag is set by assignment. The false expected next
    // is the answer that lets a construction go on.
    construct::ConstructingIntersection() = 1;
    EXPECT_FALSE(ConfirmConstruction(993, a));
    EXPECT_TRUE(box->shown().empty());
}

TEST_F(FindConstruction, declining_a_confirmation_selects_exactly_the_givens)
{
    PointObject* a = Point(0, 0);
    PointObject* b = Point(10, 0);
    PointObject* other = Point(20, 0);
    AddToSelection(other);
    b->scratchNext = a;
    a->scratchNext = nullptr;
    box->Answer(idNo);
    // True means that the user declined and the caller must stop; idYes below gives false. The
    // givens are passed as a scratchNext chain, here b and then a.
    EXPECT_TRUE(ConfirmConstruction(993, b));
    ASSERT_EQ(box->shown().size(), 1u);
    EXPECT_EQ(box->last().text, ResString(993)) << "the question fills text 1616";
    EXPECT_FALSE(IsSelected(other));
    EXPECT_TRUE(IsSelected(a));
    EXPECT_TRUE(IsSelected(b));
    EXPECT_EQ(SelectionCount(), 2);

    box->Answer(idYes);
    b->scratchNext = a;
    a->scratchNext = nullptr;
    EXPECT_FALSE(ConfirmConstruction(993, b));
}

// One undo record and what compaction should make of it. tags has one entry per object, whose low
// byte tells what happened to it: 0 found, 1 created, 2 re-shown.
struct CompactCase {
    const char* name;
    std::vector<int32_t> tags;
    int pushed;          // records pushed
    uint8_t action;      // action of the pushed record
    uint16_t size;       // its size in the program's measure
};

class CompactUndo : public ConstructTest, public ::testing::WithParamInterface<CompactCase> {};

TEST_P(CompactUndo, record_is_freed_made_plain_or_kept)
{
    const CompactCase& c = GetParam();
    std::vector<GeoObject*> points;
    for (size_t i = 0; i < c.tags.size(); ++i)
        points.push_back(Point(float(10 * i), 0));
    // A tagged entry takes two slots, the object and its tag, so two objects need 4 slots. The
    // count set below is in entries, not in slots.
    UndoRecord* record = NewUndoRecord(uaConstructSet, 2 * static_cast<int32_t>(c.tags.size()));
    ASSERT_NE(record, nullptr);
    record->count = static_cast<uint16_t>(c.tags.size());
    for (size_t i = 0; i < c.tags.size(); ++i)
        record->tagged()[i] = TaggedEntry{points[i], c.tags[i]};
    // When all objects were merely found, the record is freed and this variable becomes nil, so
    // the test returns before touching it. Otherwise the same record ends up on top of the undo
    // list.
    CompactConstructionUndo(record, uaConstruct);
    EXPECT_EQ(UndoDepth(), c.pushed);
    if (c.pushed == 0) {
        EXPECT_EQ(record, nullptr);
        return;
    }
    ASSERT_EQ(dravel.undoList, record);
    EXPECT_EQ(record->action, c.action);
    EXPECT_EQ(record->size, c.size);
    // When all tags agree, the action says as much as they do, so the objects are packed into a
    // plain list in their old order. Otherwise the tagged layout stays.
    if (c.action != uaConstructSet) {
        for (size_t i = 0; i < c.tags.size(); ++i)
            EXPECT_EQ(record->plain()[i], points[i]);
    }
}

// Sizes are 22 plus 4 per entry for plain records, or plus 8 for tagged ones: two created objects
// give 30, three re-shown ones 34, a mixed pair 38. In the last case 0x101 and 0x302 have the low
// bytes 1 and 2, a mixed pair.
INSTANTIATE_TEST_SUITE_P(
    Tags, CompactUndo,
    ::testing::Values(CompactCase{"all_found", {0, 0}, 0, 0, 0},
                      CompactCase{"all_created", {1, 1}, 1, uaConstruct, 22 + 8},
                      CompactCase{"all_reshown", {2, 2, 2}, 1, uaShow, 22 + 12},
                      CompactCase{"mixed", {1, 2}, 1, uaConstructSet, 22 + 16},
                      CompactCase{"created_and_found", {1, 0}, 1, uaConstructSet, 22 + 16},
                      CompactCase{"high_bytes_ignored", {0x101, 0x302}, 1, uaConstructSet, 22 + 16}),
    [](const auto& info) { return std::string(info.param.name); });

// Intersections as objects -----------------------------------------------------------

class IntersectionObjects : public ConstructTest {};

TEST_F(IntersectionObjects, crossing_segments_make_one_point_selected_recorded_and_undoable)
{
    dravel.recordingScript = reinterpret_cast<Script*>(&dravel);  // any non-nil script
    PointObject* a = Point(0, 0);
    PointObject* b = Point(100, 100);
    PointObject* c = Point(0, 100);
    PointObject* d = Point(100, 0);
    StraightObject* ab = Join(a, b);
    StraightObject* cd = Join(c, d);
    GeoObject* x = nullptr;
    uint8_t outcome = 0;
    ASSERT_TRUE(ConstructLineIntersection(ab, cd, x, outcome));
    // The pointer does not lead to a real Script, so it is withdrawn right after the call that
    // needs it.
    dravel.recordingScript = nullptr;
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->construction, ckIntersectLines);
    EXPECT_EQ(x->defined, 1);
    EXPECT_FLOAT_EQ(AsPoint(x)->position.x, 50);
    EXPECT_FLOAT_EQ(AsPoint(x)->position.y, 50);
    EXPECT_EQ(GetNthParent(x, 1), ab);
    EXPECT_EQ(GetNthParent(x, 2), cd);
    EXPECT_TRUE(IsSelected(x));
    ASSERT_EQ(recordedSteps.size(), 1u);
    EXPECT_EQ(recordedSteps[0].kind, skIntersectStraights);
    // point, A, B
    EXPECT_EQ(recordedObjects[recordedSteps[0].r1 - 1].object, x);
    // The r fields number the recorded objects from 1, hence the - 1. Two straights keep the order
    // of the call, while the line and circle step further down names the circle first.
    EXPECT_EQ(recordedObjects[recordedSteps[0].r2 - 1].object, ab);
    EXPECT_EQ(recordedObjects[recordedSteps[0].r3 - 1].object, cd);
    EXPECT_EQ(dravel.undoList->action, uaConstruct);

    GeoObject* again = nullptr;
    ASSERT_TRUE(ConstructLineIntersection(cd, ab, again, outcome));
    EXPECT_EQ(again, x);
    EXPECT_EQ(outcome, coFound);
    EXPECT_EQ(UndoDepth(), 1);
}

TEST_F(IntersectionObjects, parallel_segments_ask_and_a_decline_makes_nothing)
{
    StraightObject* s1 = Join(Point(0, 0), Point(100, 0));
    StraightObject* s2 = Join(Point(0, 50), Point(100, 50));
    const size_t objects = [&] { size_t n = 0; for (GeoObject* o = dravel.objects; o; o = o->next) ++n; return n; }();
    box->Answer(idNo);
    GeoObject* x = nullptr;
    uint8_t outcome = 0;
    EXPECT_FALSE(ConstructLineIntersection(s1, s2, x, outcome));
    // After a decline x holds the value of DeclinedConstruction(), so a caller has to check the
    // returned bool before using x.
    EXPECT_EQ(x, DeclinedConstruction());
    ASSERT_EQ(box->shown().size(), 1u);
    size_t after = 0;
    for (GeoObject* o = dravel.objects; o; o = o->next)
        ++after;
    EXPECT_EQ(after, objects);

    box->Answer(idYes);
    drawn.clear();
    ASSERT_TRUE(ConstructLineIntersection(s1, s2, x, outcome));
    EXPECT_EQ(x->defined, 0);
    EXPECT_FLOAT_EQ(AsPoint(x)->position.x, kUndefinedIntersectionPos);
    EXPECT_FLOAT_EQ(AsPoint(x)->position.y, kUndefinedIntersectionPos);
    EXPECT_FALSE(IsSelected(x));
    EXPECT_TRUE(drawn.empty());
}

TEST_F(IntersectionObjects, straights_through_a_common_point_ask_the_common_point_question)
{
    PointObject* a = Point(0, 0);
    // Both segments have a as a parent and meet exactly there, so an intersection could only
    // repeat a point that already exists.
    StraightObject* s1 = Join(a, Point(100, 0));
    StraightObject* s2 = Join(a, Point(0, 100));
    box->Answer(idNo);
    GeoObject* x = nullptr;
    uint8_t outcome = 0;
    EXPECT_FALSE(ConstructLineIntersection(s1, s2, x, outcome));
    ASSERT_EQ(box->shown().size(), 1u);
    EXPECT_EQ(x, DeclinedConstruction());
}

TEST_F(IntersectionObjects, a_line_through_a_circle_makes_both_points_in_line_order_in_one_step)
{
    dravel.recordingScript = reinterpret_cast<Script*>(&dravel);
    PointObject* o = Point(200, 200);
    CircleObject* circle = CircleThrough(o, Point(250, 200));
    // The line runs to the right through the centre at y = 200, so it enters the circle at x = 200
    // - 50 = 150 and leaves it at 250. Its direction decides which point is the first.
    StraightObject* line = Join(Point(100, 200), Point(120, 200), strLine);
    ASSERT_FLOAT_EQ(line->position.x, 100);
    ASSERT_FLOAT_EQ(line->dx, 20);
    {
        RealPoint p;
        bool t = false;
        ASSERT_TRUE(IntersectLineCircle(*line, *circle, true, p, t));
        ASSERT_FLOAT_EQ(p.x, 150);
    }
    GeoObject* out = nullptr;
    uint8_t outcome = 0;
    // Both points are asked for, but there is one output, and it ends up with the second point.
    // The first has to be read from the undo record, at index 0.
    ASSERT_TRUE(ConstructCurveIntersection(line, circle, true, true, false, true, out, outcome));
    dravel.recordingScript = nullptr;
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->construction, ckIntersectLineCircle2);
    EXPECT_FLOAT_EQ(AsPoint(out)->position.x, 250);
    ASSERT_EQ(UndoDepth(), 1);
    EXPECT_EQ(dravel.undoList->action, uaConstruct);
    ASSERT_EQ(dravel.undoList->count, 2);
    GeoObject* first = dravel.undoList->plain()[0];
    EXPECT_EQ(first->construction, ckIntersectLineCircle1);
    EXPECT_FLOAT_EQ(AsPoint(first)->position.x, 150);
    ASSERT_EQ(recordedSteps.size(), 2u);
    EXPECT_EQ(recordedSteps[0].kind, skIntersectStraightCircle1);
    EXPECT_EQ(recordedSteps[1].kind, skIntersectStraightCircle2);
    // point, B, A
    EXPECT_EQ(recordedObjects[recordedSteps[0].r2 - 1].object, circle);
    EXPECT_EQ(recordedObjects[recordedSteps[0].r3 - 1].object, line);

    GeoObject* again = nullptr;
    ASSERT_TRUE(ConstructCurveIntersection(line, circle, true, true, false, true, again, outcome));
    EXPECT_EQ(again, out);
    EXPECT_EQ(outcome, coFound);
    EXPECT_EQ(UndoDepth(), 1) << "nothing new to undo";
}

TEST_F(IntersectionObjects, the_same_circle_point_seen_from_the_other_circle_is_found)
{
    CircleObject* c1 = CircleThrough(Point(100, 100), Point(160, 100));
    CircleObject* c2 = CircleThrough(Point(180, 100), Point(240, 100));
    GeoObject* p = nullptr;
    uint8_t outcome = 0;
    ASSERT_TRUE(ConstructCurveIntersection(c1, c2, true, false, false, false, p, outcome));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->construction, ckIntersectCircles1);
    GeoObject* q = nullptr;
    // Swapping the circles reverses the direction between the centres, so the second point seen
    // from c2 is the first seen from c1. Comparing the construction codes alone would miss this
    // and make a duplicate.
    ASSERT_TRUE(ConstructCurveIntersection(c2, c1, false, true, false, false, q, outcome));
    EXPECT_EQ(q, p);
    EXPECT_EQ(outcome, coFound);
}

TEST_F(IntersectionObjects, a_tangent_makes_only_the_first_point)
{
    CircleObject* c = CircleThrough(Point(100, 100), Point(150, 100));
    // The line y = 50 is exactly one radius from the centre and touches the circle at (100, 50).
    // Both points are requested, but a second one would coincide with the first.
    StraightObject* tangent = Join(Point(0, 50), Point(10, 50), strLine);
    GeoObject* out = nullptr;
    uint8_t outcome = 0;
    ASSERT_TRUE(ConstructCurveIntersection(tangent, c, true, true, false, true, out, outcome));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->construction, ckIntersectLineCircle1);
    EXPECT_NEAR(AsPoint(out)->position.x, 100, 1e-3);
    EXPECT_EQ(dravel.undoList->action, uaConstruct);
    EXPECT_EQ(dravel.undoList->count, 1);
}

TEST_F(IntersectionObjects, missing_points_are_dropped_without_asking_for_the_mouse)
{
    CircleObject* c = CircleThrough(Point(100, 100), Point(150, 100));
    StraightObject* far = Join(Point(0, 300), Point(10, 300), strLine);
    GeoObject* out = nullptr;
    uint8_t outcome = 0;
    ASSERT_TRUE(ConstructCurveIntersection(far, c, true, false, false, false, out, outcome));
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(box->shown().empty());
    EXPECT_EQ(UndoDepth(), 0);

    box->Answer(idNo);
    // The question appears now that both points are requested and the last flag is set. A decline
    // leaves out nil, where ConstructLineIntersection leaves DeclinedConstruction().
    EXPECT_FALSE(ConstructCurveIntersection(far, c, true, true, false, true, out, outcome));
    EXPECT_EQ(box->shown().size(), 1u);
    EXPECT_EQ(out, nullptr) << "declining the no-intersection question leaves nil";
}

} // namespace
} // namespace vistrel::test
