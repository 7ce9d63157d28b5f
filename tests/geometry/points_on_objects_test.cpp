// Points on paths as objects and the Point On Object command.
#include <gtest/gtest.h>

#include <cmath>

#include "construct_fixture.h"
#include "geometry/points_on_objects.h"

namespace vistrel::test {
namespace {

// Creates points on paths, by parameter or at a mouse position, and checks the stored parameters,
// the recorded script steps, the selection and the undo record. The single-point tests call the
// construction functions directly, while the last one runs the command on a whole selection.
// Shared state such as recordingScript, NewObjectsHidden and the randomReal hook steers the calls,
// so it has to be set before them.
class PointsOnObjects : public ConstructTest {};

TEST_F(PointsOnObjects, a_point_on_a_circle_keeps_two_direction_words_and_records_its_step)
{
    CircleObject* c = CircleThrough(Point(100, 100), Point(150, 100));
    // An unrelated address cast to Script: it serves as a non-null mark that recording is on and
    // must not be read as a script. It goes back to null straight after the call.
    dravel.recordingScript = reinterpret_cast<Script*>(&dravel);
    GeoObject* p = nullptr;
    NewPointOnObjectAt(POINT{100, 160}, c, true, p);
    dravel.recordingScript = nullptr;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->construction, ckPointOnCircle);
    EXPECT_EQ(p->param1.words[0], 0);
    // The mouse is 60 straight below the centre, so the unit direction (0, 1) is stored as the
    // words 0 and 10000. With radius 50 the point lands at y = 100 + 50 = 150.
    EXPECT_EQ(p->param1.words[1], 10000);
    EXPECT_NEAR(AsPoint(p)->position.x, 100, 1e-3);
    EXPECT_NEAR(AsPoint(p)->position.y, 150, 1e-3);
    EXPECT_TRUE(IsSelected(p));
    ASSERT_EQ(recordedSteps.size(), 1u);
    EXPECT_EQ(recordedSteps[0].kind, skPointOnCircle);
    EXPECT_EQ(recordedSteps[0].count, 2);
    EXPECT_EQ(recordedObjects[0].type, tiPoint);
    EXPECT_EQ(recordedObjects[1].type, tiCircle);
    EXPECT_EQ(recordedObjects[1].given, 1);
    EXPECT_EQ(dravel.undoList->action, uaConstruct);
}

TEST_F(PointsOnObjects, a_point_on_a_straight_records_three_words)
{
    StraightObject* s = Join(Point(0, 0), Point(100, 0));
    dravel.recordingScript = reinterpret_cast<Script*>(&dravel);
    GeoObject* p = nullptr;
    ASSERT_TRUE(NewPointOnStraight(s, 0.25f, false, p));
    dravel.recordingScript = nullptr;
    EXPECT_FLOAT_EQ(AsPoint(p)->position.x, 25);
    ASSERT_EQ(recordedSteps.size(), 1u);
    EXPECT_EQ(recordedSteps[0].kind, skPointOnStraight);
    EXPECT_EQ(recordedSteps[0].count, 3);
    EXPECT_EQ(recordedSteps[0].r3, 0);
}

TEST_F(PointsOnObjects, while_an_intersection_is_made_new_points_are_not_selected)
{
    StraightObject* s = Join(Point(0, 0), Point(100, 0));
    construct::ConstructingIntersection() = 1;
    GeoObject* p = nullptr;
    ASSERT_TRUE(NewPointOnStraight(s, 0.5f, true, p));
    EXPECT_FALSE(IsSelected(p));
}

TEST_F(PointsOnObjects, a_point_made_hidden_is_linked_and_recorded_but_not_drawn_or_selected)
{
    StraightObject* s = Join(Point(0, 0), Point(100, 0));
    NewObjectsHidden = 1;
    // Forgets whatever building the segment drew, so that an empty list later speaks for the new
    // point alone.
    drawn.clear();
    GeoObject* p = nullptr;
    ASSERT_TRUE(NewPointOnStraight(s, 0.5f, true, p));
    NewObjectsHidden = 0;
    EXPECT_EQ(p->hidden, 1);
    EXPECT_TRUE(drawn.empty());
    EXPECT_FALSE(IsSelected(p));
    EXPECT_EQ(GetNthParent(p, 1), s);
    // Undo has to know the point even though it was never shown.
    EXPECT_EQ(dravel.undoList->plain()[0], p);
}

TEST_F(PointsOnObjects, arc_and_polygon_interiors_get_no_point_at_the_mouse)
{
    InteriorObject* in = NewInterior(ckPolygonInterior, 3);
    AddObject(in);
    // Starts as a non-null value, so the null afterwards proves that the call itself cleared the
    // output.
    GeoObject* p = reinterpret_cast<GeoObject*>(1);
    NewPointOnObjectAt(POINT{10, 10}, in, true, p);
    EXPECT_EQ(p, nullptr);
}

TEST_F(PointsOnObjects, point_on_object_works_on_39_paths_in_one_step_and_refuses_40)
{
    std::vector<GeoObject*> paths;
    for (int i = 0; i < 40; ++i) {
        StraightObject* s = Join(Point(0, float(10 * i)), Point(100, float(10 * i)));
        paths.push_back(s);
    }
    // Selecting in index order makes paths[39] the newest entry and paths[0] the oldest.
    for (int i = 0; i < 40; ++i)
        AddToSelection(paths[i]);
    const int depth = UndoDepth();
    DoPointOnObject();
    // The refusal comes before any work: one beep, no undo record and an untouched selection.
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(UndoDepth(), depth);
    EXPECT_EQ(SelectionCount(), 40) << "nothing done";

    RemoveFromSelection(paths[39]);
    int k = 0;
    // Yields 0.0, 0.1, 0.2 and so on, so the parameter of a point tells when it was made.
    GetConstructionHooks().randomReal = [&k] { return (k++ % 10) / 10.0; };
    DoPointOnObject();
    ASSERT_EQ(UndoDepth(), depth + 1);
    UndoRecord* r = dravel.undoList;
    EXPECT_EQ(r->action, uaConstruct);
    ASSERT_EQ(r->count, 39);
    EXPECT_EQ(r->plural, 1);
    EXPECT_EQ(r->commonType, tiPoint);
    EXPECT_EQ(SelectionCount(), 39);
    // Entries follow the selection order (newest first); the oldest selected
    // path got the first point.
    for (int i = 0; i < 39; ++i) {
        GeoObject* point = r->plain()[i];
        ASSERT_NE(point, nullptr);
        // Entry 0 belongs to paths[38] and entry 38 to paths[0].
        EXPECT_EQ(GetNthParent(point, 1), paths[38 - i]);
        EXPECT_TRUE(IsSelected(point));
    }
    // Creation runs from the oldest path to the newest, against the order of the entries: the last
    // entry holds the first number drawn, the one before it the second.
    EXPECT_FLOAT_EQ(r->plain()[38]->param1.real, 0.0f);
    EXPECT_FLOAT_EQ(r->plain()[37]->param1.real, 0.1f);
    EXPECT_EQ(UndoRecording, 1);
}

} // namespace
} // namespace vistrel::test
