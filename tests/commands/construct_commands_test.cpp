/*
 * Checks the routines that build geometric objects from points, lines and circles. Parents are
 * passed directly, as a chain linked through scratchNext or as a pointer array, and the result
 * comes back through a reference. An equal object is reused, degenerate points lead to a question,
 * and a new object is selected and recorded for undo. The fixture keeps undo recording on and
 * answers from a recording message box, so the tests can count objects, undo steps and questions.
 * ConstructingIntersection switches the questions and the selection off.
 */
#include "commands/construct_commands.h"

#include <gtest/gtest.h>

#include <vector>

#include "commands/commands_services.h"
#include "geometry/find_construction.h"
#include "geometry/points_on_paths.h"
#include "model/dravel.h"
#include "model/object_list.h"
#include "model/undo_records.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

class ConstructCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallPathHooks();
        InstallCommandsServices();
        InitDravel(dravel, 1);
        SelectCurrentDravel(&dravel);
        UndoRecording = 1;
    }
    void TearDown() override
    {
        ClearUndoList();
        ClearDravel(dravel);
        // The flag is global and would silence the questions in later tests.
        ConstructingIntersection = 0;
    }
    PointObject* Point(float x, float y)
    {
        PointObject* p = NewPoint(RealPoint{x, y}, tiPoint, ckFree);
        p->defined = 1;
        AddObject(p);
        return p;
    }
    // Links the objects in the given order through their own scratchNext fields. An object can
    // therefore be in one chain at a time, and a chain holds until the next one reuses its
    // objects.
    static GeoObject* Chain(std::initializer_list<GeoObject*> objects)
    {
        GeoObject* head = nullptr;
        GeoObject* tail = nullptr;
        for (GeoObject* o : objects) {
            o->scratchNext = nullptr;
            (tail ? tail->scratchNext : head) = o;
            tail = o;
        }
        return head;
    }
    // A null outcome pointer is accepted; tests that need the outcome or the swap call the routine
    // themselves.
    GeoObject* Segment(GeoObject* a, GeoObject* b, uint8_t kind = strSegment)
    {
        GeoObject* s = nullptr;
        bool swapped = false;
        EXPECT_TRUE(ConstructStraightObject(a, b, kind, nullptr, s, swapped));
        return s;
    }
    int UndoDepth() const
    {
        int n = 0;
        for (UndoRecord* r = dravel.undoList; r; r = r->older)
            ++n;
        return n;
    }
    int ObjectCount() const
    {
        int n = 0;
        for (GeoObject* o = dravel.objects; o; o = o->next)
            ++n;
        return n;
    }
    Dravel dravel;
    // Questions are answered Yes until a test sets another answer.
    test::RecordingMessageBox messages{idYes};
};

TEST_F(ConstructCommands, each_routine_makes_its_object_from_a_valid_selection)
{
    PointObject* a = Point(100, 100);
    PointObject* b = Point(300, 100);
    PointObject* c = Point(200, 250);
    GeoObject* ab = Segment(a, b);
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(ab->construction, ckJoin);
    EXPECT_EQ(GetNthParent(ab, 1), b);  // a join runs from its second parent to its first
    EXPECT_EQ(GetNthParent(ab, 2), a);

    struct Made {
        GeoObject* obj;
        uint8_t kind, construction;
        int16_t typeId;
    };
    // The calls reuse r for their results, so these are gathered here and checked together at the
    // end.
    std::vector<Made> made;
    GeoObject* r = nullptr;
    ASSERT_TRUE(ConstructMidpoint(Chain({ab}), r));
    made.push_back({r, okPoint, ckMidpoint, tiMidpoint});
    EXPECT_FLOAT_EQ(static_cast<PointObject*>(r)->position.x, 200);
    ASSERT_TRUE(ConstructPerpendicularOrParallel(true, Chain({ab, c}), r));
    made.push_back({r, okStraight, ckPerpendicular, tiLine});
    ASSERT_TRUE(ConstructPerpendicularOrParallel(false, Chain({ab, c}), r));
    made.push_back({r, okStraight, ckParallel, tiLine});
    // The middle object is the vertex: the ray halves the angle at a between c and b.
    ASSERT_TRUE(ConstructAngleBisector(Chain({c, a, b}), r));
    made.push_back({r, okStraight, ckAngleBisector, tiRay});
    uint8_t outcome = 0;
    ASSERT_TRUE(ConstructCircleByPoint(a, b, &outcome, r));
    EXPECT_EQ(outcome, coCreated);
    made.push_back({r, okCircle, ckCircleByPoint, tiCircle});
    GeoObject* circle = r;
    ASSERT_TRUE(ConstructCircleByRadius(c, ab, &outcome, r));
    made.push_back({r, okCircle, ckCircleByRadius, tiCircle});
    bool swapped = false;
    ASSERT_TRUE(ConstructArcThroughPoints(a, c, b, &outcome, r, swapped));
    made.push_back({r, okArc, ckArcThroughPoints, tiArc});
    GeoObject* arc = r;
    // b and (100, 300) both lie 200 away from a, the centre, so the arc has its two ends on the
    // circle.
    ASSERT_TRUE(ConstructArcOnCircle(circle, b, Point(100, 300), &outcome, r));
    made.push_back({r, okArc, ckArcOnCircle, tiArc});
    PointerArray* vertices = PointerArrayFromList(Chain({c, b, a}));
    ASSERT_TRUE(ConstructPolygonInterior(vertices, r));
    // The routine does not keep the array, so the test frees it.
    FreePointerArray(vertices);
    made.push_back({r, okInterior, ckPolygonInterior, tiPolygon});
    ASSERT_TRUE(ConstructCircleInterior(Chain({circle}), r));
    made.push_back({r, okInterior, ckCircleInterior, tiCircleInterior});
    ASSERT_TRUE(ConstructArcInterior(true, Chain({arc}), &outcome, r));
    made.push_back({r, okArcInterior, ckSector, tiSector});
    ASSERT_TRUE(ConstructArcInterior(false, Chain({arc}), &outcome, r));
    made.push_back({r, okArcInterior, ckArcSegment, tiArcSegment});
    for (const Made& m : made) {
        ASSERT_NE(m.obj, nullptr);
        EXPECT_EQ(m.obj->kind, m.kind) << int(m.construction);
        EXPECT_EQ(m.obj->construction, m.construction);
        EXPECT_EQ(m.obj->typeId, m.typeId) << int(m.construction);
        EXPECT_TRUE(m.obj->defined) << int(m.construction);
        // By now the later calls have run, so this also shows that a new result joins the
        // selection without removing the earlier ones.
        EXPECT_NE(m.obj->selPrev, nullptr) << "selected " << int(m.construction);
    }
    // One record for the segment and one for each of the twelve results make 13; points added by
    // the helper leave no record.
    EXPECT_EQ(UndoDepth(), 1 + static_cast<int>(made.size()));  // one record per call
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(ConstructCommands, an_existing_result_is_reused)
{
    PointObject* a = Point(0, 0);
    PointObject* b = Point(100, 0);
    GeoObject* ab = Segment(a, b);
    GeoObject* m = nullptr;
    ASSERT_TRUE(ConstructMidpoint(Chain({ab}), m));
    int objects = ObjectCount();
    int undo = UndoDepth();
    GeoObject* again = nullptr;
    ASSERT_TRUE(ConstructMidpoint(Chain({ab}), again));
    EXPECT_EQ(again, m);
    EXPECT_EQ(ObjectCount(), objects);
    EXPECT_EQ(UndoDepth(), undo);  // found and shown: no undo step

    // B to A finds the segment A to B and says it is swapped; a ray is another object.
    GeoObject* ba = nullptr;
    bool swapped = false;
    uint8_t outcome = coCreated;
    ASSERT_TRUE(ConstructStraightObject(b, a, strSegment, &outcome, ba, swapped));
    EXPECT_EQ(ba, ab);
    EXPECT_TRUE(swapped);
    EXPECT_EQ(outcome, coFound);
    // A segment is the same from both ends, but a ray depends on the end it starts from, so the
    // order makes two objects.
    GeoObject* ray1 = Segment(a, b, strRay);
    GeoObject* ray2 = Segment(b, a, strRay);
    EXPECT_NE(ray1, ray2);

    // The bisector of C, B, A is the bisector of A, B, C.
    PointObject* c = Point(0, 100);
    GeoObject* bis1 = nullptr;
    GeoObject* bis2 = nullptr;
    // The vertex stays in the middle and just the arms change places.
    ASSERT_TRUE(ConstructAngleBisector(Chain({c, a, b}), bis1));
    ASSERT_TRUE(ConstructAngleBisector(Chain({b, a, c}), bis2));
    EXPECT_EQ(bis1, bis2);

    // A hidden midpoint is shown again, and undoing hides it.
    m->hidden = 1;
    // The count is taken again, because the rays and the bisector have added records since.
    undo = UndoDepth();
    ASSERT_TRUE(ConstructMidpoint(Chain({ab}), again));
    EXPECT_EQ(again, m);
    EXPECT_EQ(m->hidden, 0);
    EXPECT_EQ(UndoDepth(), undo + 1);
}

TEST_F(ConstructCommands, coincident_points_ask_first)
{
    PointObject* a = Point(50, 50);
    PointObject* b = Point(50, 50);
    // The last one added stands first in the selection, so the order to be kept is b, then a.
    AddToSelection(a);
    AddToSelection(b);
    int objects = ObjectCount();
    messages.Answer(idNo);
    GeoObject* s = nullptr;
    bool swapped = false;
    EXPECT_FALSE(ConstructStraightObject(a, b, strSegment, nullptr, s, swapped));
    // After a No the result is the marker DeclinedMark, which is not an object to work with.
    EXPECT_EQ(s, DeclinedMark);
    EXPECT_EQ(ObjectCount(), objects);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_NE(messages.last().TextUtf8().find("重 合"), std::string::npos);
    // The two points stay selected in their order.
    EXPECT_EQ(dravel.selection, b);
    EXPECT_EQ(b->selNext, a);

    messages.Answer(idYes);
    EXPECT_TRUE(ConstructStraightObject(a, b, strSegment, nullptr, s, swapped));
    ASSERT_NE(s, nullptr);
    // Yes makes the segment all the same, but with both ends in one place it stays undefined.
    EXPECT_FALSE(s->defined);

    // The calls are four degenerate cases: a circle through its own centre, an arc with two equal
    // points, three points on one line, and an angle whose vertex a coincides with b.
    struct Question {
        const char* words;
        std::function<bool(GeoObject*&)> call;
    } questions[] = {
        {"圆 没 有 被 定 义", [&](GeoObject*& r) { return ConstructCircleByPoint(a, b, nullptr, r); }},
        {"圆 弧", [&](GeoObject*& r) { bool sw; return ConstructArcThroughPoints(a, b, Point(9, 9), nullptr, r, sw); }},
        {"三 点 共 线",
         [&](GeoObject*& r) { return ConstructAngleBisector(Chain({Point(200, 0), Point(100, 0), Point(0, 0)}), r); }},
        {"不 确 定", [&](GeoObject*& r) { return ConstructAngleBisector(Chain({Point(7, 7), a, b}), r); }},
    };
    for (const Question& q : questions) {
        // Earlier messages are dropped so that the count of one belongs to this question alone.
        messages.Clear();
        messages.Answer(idNo);
        GeoObject* r = nullptr;
        EXPECT_FALSE(q.call(r)) << q.words;
        EXPECT_EQ(r, DeclinedMark) << q.words;
        ASSERT_EQ(messages.shown().size(), 1u) << q.words;
        EXPECT_NE(messages.last().TextUtf8().find(q.words), std::string::npos) << messages.last().TextUtf8();
    }
}

TEST_F(ConstructCommands, lists_make_one_result_each)
{
    // Four points closing a quadrilateral give four segments.
    std::vector<PointObject*> p = {Point(0, 0), Point(100, 0), Point(100, 100), Point(0, 100)};
    std::vector<GeoObject*> sides;
    // The remainder joins the last point to the first, giving the sides 0-1, 1-2, 2-3 and 3-0.
    for (size_t i = 0; i < p.size(); ++i)
        sides.push_back(Segment(p[i], p[(i + 1) % p.size()]));
    for (size_t i = 0; i < sides.size(); ++i)
        for (size_t j = i + 1; j < sides.size(); ++j)
            EXPECT_NE(sides[i], sides[j]);
    // One point and three lines: three perpendiculars through the point.
    PointObject* q = Point(50, 50);
    int undo = UndoDepth();
    GeoObject* last = nullptr;
    // The sides are still selected from their creation and would be counted in the loop below.
    DeselectAll();
    ASSERT_TRUE(ConstructPerpendicularOrParallel(true, Chain({q, sides[0], sides[1], sides[2]}), last));
    // Three perpendiculars from one call share one undo step.
    EXPECT_EQ(UndoDepth(), undo + 1);
    int selected = 0;
    for (GeoObject* o = dravel.selection; o; o = o->selNext) {
        EXPECT_EQ(o->construction, ckPerpendicular);
        EXPECT_EQ(GetNthParent(o, 2), q);
        ++selected;
    }
    EXPECT_EQ(selected, 3);
    // A polygon over the same points in another cyclic order is another interior.
    GeoObject* first = nullptr;
    GeoObject* second = nullptr;
    PointerArray* v1 = PointerArrayFromList(Chain({p[0], p[1], p[2]}));
    // Vertex order is compared as given, so 1, 2, 0 does not match 0, 1, 2, whereas the same array
    // finds the first interior again.
    PointerArray* v2 = PointerArrayFromList(Chain({p[1], p[2], p[0]}));
    ASSERT_TRUE(ConstructPolygonInterior(v1, first));
    ASSERT_TRUE(ConstructPolygonInterior(v2, second));
    EXPECT_NE(first, second);
    GeoObject* same = nullptr;
    ASSERT_TRUE(ConstructPolygonInterior(v1, same));
    EXPECT_EQ(same, first);
    FreePointerArray(v1);
    FreePointerArray(v2);
}

TEST_F(ConstructCommands, constructions_for_players_neither_ask_nor_select)
{
    ConstructingIntersection = 1;
    PointObject* a = Point(10, 10);
    PointObject* b = Point(10, 10);
    GeoObject* s = nullptr;
    bool swapped = false;
    // The points coincide, yet the segment is made without a question.
    EXPECT_TRUE(ConstructStraightObject(a, b, strSegment, nullptr, s, swapped));
    EXPECT_TRUE(messages.shown().empty());
    GeoObject* c = nullptr;
    EXPECT_TRUE(ConstructCircleByPoint(a, Point(40, 10), nullptr, c));
    // A segment and a circle were made, and neither was selected.
    EXPECT_EQ(dravel.selection, nullptr);
}

} // namespace
} // namespace vistrel
