// Constructions made while a drawing records append their objects and steps
// to its script in the order the script player will need them.
#include <gtest/gtest.h>

#include <vector>

#include "commands/commands_services.h"
#include "commands/construct_commands.h"
#include "commands/measurements.h"
#include "commands/transform_commands.h"
#include "geometry/transform_geometry.h"
#include "geometry/points_on_paths.h"
#include "model/dravel.h"
#include "model/undo_records.h"
#include "scripts/script_record.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

// Runs real construction commands on a drawing whose script is recording, then compares the
// script's object table and steps with expected numbers. A free point enters the table when a
// construction first uses it, not when it is created, so object numbers follow use.
class RecordedConstructions : public ::testing::Test {
protected:
    // Recording needs the link both ways: the script points to its drawing, and the drawing names
    // the script as its recorder.
    void SetUp() override
    {
        InstallPathHooks();
        InstallCommandsServices();
        InstallScriptsServices();
        InitDravel(dravel, 1);
        SelectCurrentDravel(&dravel);
        script = NewScript(0, 0);
        script->dravel = &dravel;
        script->mode = smRecord;
        dravel.recordingScript = script;
    }
    // The script is stopped only if it is still attached to a drawing, and this happens before it
    // is freed. The drawing is cleared last, after the script and the undo list.
    void TearDown() override
    {
        if (script->dravel)
            StopScript(script, 0);
        FreeScript(script);
        ClearUndoList();
        ClearDravel(dravel);
    }
    PointObject* Point(float x, float y)
    {
        PointObject* p = NewPoint(RealPoint{x, y}, tiPoint, ckFree);
        p->defined = 1;
        AddObject(p);
        return p;
    }
    struct Step {
        uint8_t kind;
        std::vector<int16_t> words;
    };
    // Script steps count from 1 but the expected list and refs() from 0, hence the i + 1. The
    // ASSERTs stop the loop before it reads past a shorter script or step, but they leave only
    // this helper, and the calling test goes on.
    void ExpectSteps(const std::vector<Step>& steps)
    {
        ASSERT_EQ(script->stepCount, static_cast<int16_t>(steps.size()));
        for (size_t i = 0; i < steps.size(); ++i) {
            const ScriptStep* s = script->steps[i + 1];
            EXPECT_EQ(s->kind, steps[i].kind) << "step " << i + 1;
            ASSERT_EQ(s->count, static_cast<int16_t>(steps[i].words.size())) << "step " << i + 1;
            for (size_t w = 0; w < steps[i].words.size(); ++w)
                EXPECT_EQ(s->refs()[w], steps[i].words[w]) << "step " << i + 1 << " word " << w + 1;
        }
    }
    // Each pair is a type and the isGiven flag: 1 for an object the player must be handed, 0 for
    // one a step makes. The table counts from 1, so the first pair describes object 1.
    void ExpectObjects(const std::vector<std::pair<int16_t, uint8_t>>& objects)
    {
        ASSERT_EQ(script->objectCount, static_cast<int16_t>(objects.size()));
        for (size_t i = 0; i < objects.size(); ++i) {
            EXPECT_EQ(script->objects[i + 1].typeId, objects[i].first) << "object " << i + 1;
            EXPECT_EQ(script->objects[i + 1].isGiven, objects[i].second) << "object " << i + 1;
        }
    }
    Dravel dravel;
    Script* script = nullptr;
    test::RecordingMessageBox messages{idYes};
};

// Each step names its result first and its parents after it. The segment is {3, 2, 1}, object 3
// from b and a; the circle is {5, 4, 2}, centred on midpoint 4 and passing through b, which keeps
// its number 2.
TEST_F(RecordedConstructions, segment_midpoint_circle_and_interior)
{
    PointObject* a = Point(0, 0);
    PointObject* b = Point(200, 0);
    GeoObject* ab = nullptr;
    bool swapped = false;
    ASSERT_TRUE(ConstructStraightObject(a, b, strSegment, nullptr, ab, swapped));
    // Ends the scratch chain at the segment, so it is passed on as a list of one.
    ab->scratchNext = nullptr;
    GeoObject* m = nullptr;
    ASSERT_TRUE(ConstructMidpoint(ab, m));
    GeoObject* circle = nullptr;
    ASSERT_TRUE(ConstructCircleByPoint(m, b, nullptr, circle));
    circle->scratchNext = nullptr;
    GeoObject* interior = nullptr;
    ASSERT_TRUE(ConstructCircleInterior(circle, interior));
    ExpectObjects({{tiPoint, 1}, {tiPoint, 1}, {tiSegment, 0}, {tiMidpoint, 0}, {tiCircle, 0}, {tiCircleInterior, 0}});
    ExpectSteps({
        {skStraight, {3, 2, 1}},
        {skMidpoint, {4, 3}},
        {skCircleByCentrePoint, {5, 4, 2}},
        {skCircleInterior, {6, 5}},
    });
    // The same construction again is found: no second step.
    GeoObject* again = nullptr;
    // The endpoints are given in reverse, yet the existing segment is returned: their order does
    // not make a different segment.
    ASSERT_TRUE(ConstructStraightObject(b, a, strSegment, nullptr, again, swapped));
    EXPECT_EQ(again, ab);
    EXPECT_EQ(script->stepCount, 4);
}

TEST_F(RecordedConstructions, bisector_arcs_and_polygon)
{
    PointObject* a = Point(100, 0);
    PointObject* v = Point(0, 0);
    PointObject* c = Point(0, 100);
    // Links the selection with the last selected first, c, v, a, so the vertex v stands in the
    // middle. The recorder numbers them from the other end: a is 1, v is 2 and c is 3.
    a->scratchNext = nullptr;
    v->scratchNext = a;
    c->scratchNext = v;
    GeoObject* ray = nullptr;
    ASSERT_TRUE(ConstructAngleBisector(c, ray));
    GeoObject* arc = nullptr;
    bool swapped = false;
    // The middle point is created after the ray, object 4, and is first used here, so it becomes
    // object 5 and the arc 6.
    ASSERT_TRUE(ConstructArcThroughPoints(a, Point(70, 70), c, nullptr, arc, swapped));
    // The chain runs through a scratch field of the objects, so it is built again before it is
    // turned into an array.
    a->scratchNext = nullptr;
    v->scratchNext = a;
    c->scratchNext = v;
    PointerArray* vertices = PointerArrayFromList(c);
    GeoObject* polygon = nullptr;
    ASSERT_TRUE(ConstructPolygonInterior(vertices, polygon));
    FreePointerArray(vertices);
    ExpectObjects({{tiPoint, 1}, {tiPoint, 1}, {tiPoint, 1}, {tiRay, 0}, {tiPoint, 1}, {tiArc, 0}, {tiPolygon, 0}});
    ExpectSteps({
        {skAngleBisector, {4, 1, 2, 3}},
        {skArcThroughPoints, {6, 1, 5, 3}},
        {skPolygonInterior, {7, 1, 2, 3}},  // the vertices from the last array element to the first
    });
    // Two bytes for each of the three vertices plus 9: the result's number takes 2 of those and
    // the fixed part 7.
    EXPECT_EQ(script->steps[3]->length, 2 * 3 + 9);
}

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

// The measurement is numbered before its parents, unlike the constructions above: it is object 1,
// and c, v and a become 2, 3 and 4.
TEST_F(RecordedConstructions, a_measurement_records_its_kind_and_parents)
{
    PointObject* a = Point(100, 0);
    PointObject* v = Point(0, 0);
    PointObject* c = Point(0, 100);
    PointerArray* parents = NewPointerArray(3);
    // Selection-list order: the last selected first.
    *PointerArrayAt(0, parents) = c;
    *PointerArrayAt(1, parents) = v;
    *PointerArrayAt(2, parents) = a;
    ASSERT_TRUE(CreateMeasurement(parents, mkAngle));
    FreePointerArray(parents);
    ASSERT_EQ(script->stepCount, 1);
    const ScriptStep* s = script->steps[1];
    EXPECT_EQ(s->kind, skMeasure);
    // The count covers the measurement and its three parents but not the kind word between them,
    // so refs() holds five words. The length does include it: 7 + 5 * 2 = 17.
    EXPECT_EQ(s->count, 4);
    EXPECT_EQ(s->length, 2 * 3 + 11);
    EXPECT_EQ(s->refs()[0], 1);  // the measurement
    EXPECT_EQ(s->refs()[1], mkAngle);
    // The parents as they were given, the last selected first, so that a
    // replay hands them back to CreateMeasurement in the same order (and the
    // listing's "^5-^4-^3" reads A-V-C).
    EXPECT_EQ(s->refs()[2], 2);
    EXPECT_EQ(s->refs()[3], 3);
    EXPECT_EQ(s->refs()[4], 4);
    EXPECT_EQ(script->objects[2].typeId, tiPoint);
    // Frame entries use the same numbers as the object table and lead to the live objects, so
    // entry 2 is c.
    EXPECT_EQ(script->topFrame->entries()[1].object, c);
    EXPECT_EQ(script->topFrame->entries()[2].object, v);
    EXPECT_EQ(script->topFrame->entries()[3].object, a);
    // The newest object stands at the head of the drawing's list, so this is the measurement.
    GeoObject* m = dravel.objects;
    ASSERT_TRUE(IsMeasurementText(m));
    // The object keeps its parents in the opposite order to the step: parent 1 is a, while the
    // step's first parent is c.
    EXPECT_EQ(GetNthParent(m, 1), a);
    EXPECT_EQ(GetNthParent(m, 2), v);
    EXPECT_NEAR(AsMeasurement(m)->value, 90, 1e-6);
}

// The chain holds the point and the centre of rotation. The centre maps to itself, so it gets no
// step of its own and appears only as a parent of the point's image.
TEST_F(RecordedConstructions, a_transformed_image_is_one_step_and_a_fixed_element_none)
{
    PointObject* c = Point(100, 100);
    PointObject* p = Point(140, 100);
    dravel.marks[msCentre] = c;
    TransformAngle = 0.5f;
    // real and words share storage, which lets the step carry the angle in two 16-bit words. As a
    // 32-bit real, 0.5 is 0x3F000000, so on a little-endian machine the halves are 0 and 0x3F00.
    ObjectParam angle{};
    angle.real = TransformAngle;
    GeoObject* chain = p;
    p->scratchNext = c;
    c->scratchNext = nullptr;
    GeoObject* images = nullptr;
    ASSERT_TRUE(BuildTransformedImages(chain, ttRotate, ckRotateFixed, images));
    // The pre-image (any geometric object) and its image, the centre as a
    // given point, and the angle's two halves.
    ExpectObjects({{tiGeometric, 1}, {tiGeometric, 0}, {tiPoint, 1}});
    // The words are image 2, pre-image 1, centre 3 and the angle. The centre was created first but
    // is numbered last, because it is registered after the image.
    ExpectSteps({{16, {2, 1, 3, angle.words[0], angle.words[1]}}});
}

} // namespace
} // namespace vistrel
