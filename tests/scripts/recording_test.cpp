/*
 * Drives the script recorder call by call and checks how it numbers objects, stores steps and ends
 * a recording. The fixture links a Script and a dravel in both directions. A test registers
 * objects with RecordScriptObject, then hands RecordScriptStepTo a step whose words are the
 * numbers it got back. A recording can end inside either call, so the clean-up looks at the
 * script's own link before it stops anything. Message boxes are captured, so the tests can count
 * them and read their text.
 */
#include "scripts/script_record.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/link_cells.h"
#include "platform/text_encoding.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

class Recording : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallScriptsServices();
        InitDravel(dravel, 1);
        // AddObject in Point() is given no dravel, so the current one has to be chosen before any
        // object is made.
        SelectCurrentDravel(&dravel);
        script = NewScript(0, 0);
        ASSERT_NE(script, nullptr);
        script->dravel = &dravel;
        script->mode = smRecord;
        dravel.recordingScript = script;
    }
    void TearDown() override
    {
        // A test that ended the recording has already cleared script->dravel. Otherwise the script
        // is stopped before it is freed, since the dravel still points to it.
        if (script->dravel)
            StopScript(script, 0);
        FreeScript(script);
        ClearDravel(dravel);
    }
    PointObject* Point()
    {
        PointObject* p = NewPoint(RealPoint{}, tiPoint, ckFree);
        AddObject(p);
        return p;
    }
    Dravel dravel;
    Script* script = nullptr;
    test::RecordingMessageBox messages;
};

TEST_F(Recording, objects_are_numbered_givens_first_and_outputs_once)
{
    PointObject* a = Point();
    PointObject* b = Point();
    GeoObject* segment = Point();  // any object stands for the segment here
    EXPECT_EQ(RecordScriptObject(a, 1, tiPoint), 1);
    // The heading line is 3 plus the number of givens: 4 after one, 5 after two. The output below
    // leaves it at 5.
    EXPECT_EQ(script->stepsHeaderLine, 4);
    EXPECT_EQ(RecordScriptObject(b, 1, tiPoint), 2);
    EXPECT_EQ(script->stepsHeaderLine, 5);
    EXPECT_EQ(RecordScriptObject(segment, 0, tiSegment), 3);
    EXPECT_EQ(script->stepsHeaderLine, 5);
    EXPECT_EQ(script->objects[3].isGiven, 0);
    EXPECT_EQ(script->objects[3].style, 0xFF);
    // Recorded again as an output: already there, no second step.
    EXPECT_EQ(RecordScriptObject(segment, 0, tiSegment), 0);
    // An output used later as an input keeps its number and stays constructed.
    EXPECT_EQ(RecordScriptObject(segment, 1, tiSegment), 3);
    EXPECT_EQ(script->objects[3].isGiven, 0);
    // The arguments are kind, word count and the words: output 3 from points 2 and 1. The length
    // is 7 + 2 * 3 = 13 bytes.
    RecordScriptStepTo(NewScriptStep(skStraight, 3, 3, 2, 1));
    EXPECT_EQ(script->stepCount, 1);
    EXPECT_EQ(script->keptSteps, 1);
    EXPECT_EQ(script->steps[1]->kind, skStraight);
    EXPECT_EQ(script->steps[1]->length, 13);
    EXPECT_EQ(dravel.recordingStartUndo, dravel.undoList);
}

TEST_F(Recording, a_given_keeps_the_most_specific_type_and_passes_it_on)
{
    PointObject* pre = Point();
    PointObject* image = Point();
    PointObject* mirror = Point();
    EXPECT_EQ(RecordScriptObject(pre, 1, tiGeometric), 1);
    EXPECT_EQ(RecordScriptObject(image, 0, tiGeometric), 2);
    EXPECT_EQ(RecordScriptObject(mirror, 1, tiStraight), 3);
    // The words are image 2, pre-image 1, mirror 3. Through this step the narrowing of object 1 to
    // tiPoint reaches object 2; the wider tiGeometric recorded later does not undo it.
    RecordScriptStepTo(NewScriptStep(skReflect, 3, 2, 1, 3));
    EXPECT_EQ(RecordScriptObject(pre, 1, tiPoint), 1);
    EXPECT_EQ(script->objects[1].typeId, tiPoint);
    EXPECT_EQ(script->objects[2].typeId, tiPoint);  // the image follows its pre-image
    EXPECT_EQ(RecordScriptObject(pre, 1, tiGeometric), 1);
    EXPECT_EQ(script->objects[1].typeId, tiPoint);
}

TEST_F(Recording, arrays_grow_past_their_first_capacity)
{
    std::vector<PointObject*> points;
    for (int i = 0; i < 80; ++i) {
        points.push_back(Point());
        ASSERT_EQ(RecordScriptObject(points.back(), 1, tiPoint), i + 1);
    }
    for (int i = 0; i < 60; ++i)
        RecordScriptStepTo(NewScriptStep(skSelectObjects, 1, static_cast<int16_t>(i + 1)));
    EXPECT_EQ(script->stepCount, 60);
    EXPECT_EQ(script->objectCount, 80);
    // A second pass returns the same numbers, so the entries survived the growth and are still
    // found by object.
    for (int i = 0; i < 80; ++i)
        EXPECT_EQ(RecordScriptObject(points[static_cast<size_t>(i)], 1, tiPoint), i + 1);
    EXPECT_EQ(dravel.recordingScript, script);
}

TEST_F(Recording, a_step_memory_could_not_hold_stops_the_recording_with_a_message)
{
    RecordScriptObject(Point(), 1, tiPoint);
    RecordScriptStepTo(nullptr);
    EXPECT_EQ(dravel.recordingScript, nullptr);
    EXPECT_EQ(script->dravel, nullptr);
    EXPECT_EQ(script->mode, smIdle);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_NE(messages.last().TextUtf8().find("内 存 不 足"), std::string::npos);
}

TEST_F(Recording, the_1500th_object_stops_the_recording_after_its_step)
{
    for (int i = 0; i < kScriptObjectLimit; ++i)
        RecordScriptObject(Point(), 1, tiPoint);
    // The object limit is reached before this step arrives, yet the step is stored first and the
    // recording stops after it.
    RecordScriptStepTo(NewScriptStep(skSelectObjects, 1, 1));
    EXPECT_EQ(script->stepCount, 1);
    EXPECT_EQ(dravel.recordingScript, nullptr);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_NE(messages.last().TextUtf8().find("1,500"), std::string::npos);
}

TEST_F(Recording, a_new_given_in_a_looping_script_stops_the_recording)
{
    RecordScriptObject(Point(), 1, tiPoint);
    script->hasLoop = 1;
    EXPECT_EQ(RecordScriptObject(Point(), 1, tiPoint), 0);
    EXPECT_EQ(RecordingStoppedByLoop, 1);
    EXPECT_EQ(dravel.recordingScript, nullptr);
    // The flag is global and would otherwise carry over to later tests.
    RecordingStoppedByLoop = 0;
}

TEST_F(Recording, step_reference_ranges)
{
    // first and last are word positions counted from 1, and 1..0 is an empty range. A polygon of 5
    // words has its output at 1 and references at 2..5. skMeasure has an extra word at 2 that
    // count leaves out, so count 4 gives 3..5.
    struct Case {
        uint8_t kind;
        int16_t count;
        uint8_t includeNoOutput;
        bool result;
        int16_t first, last;
    } cases[] = {
        {58, 3, 1, false, 1, 0}, {59, 3, 1, false, 1, 0}, {62, 1, 1, false, 1, 0}, {63, 1, 1, false, 1, 0},
        {61, 3, 0, true, 1, 1},  {skLoop, 4, 0, false, 1, 4}, {skLoop, 4, 1, true, 1, 4},
        {skPolygonInterior, 5, 0, true, 2, 5}, {skMeasure, 4, 0, true, 3, 5}, {skAngleBisector, 4, 0, true, 2, 4},
    };
    for (const Case& c : cases) {
        ScriptStep* step = NewScriptStep(c.kind, c.count);
        int16_t first = 0, last = 0;
        EXPECT_EQ(GetStepReferenceRange(step, c.includeNoOutput, first, last), c.result) << int(c.kind);
        EXPECT_EQ(first, c.first) << int(c.kind);
        EXPECT_EQ(last, c.last) << int(c.kind);
        FreeScriptStep(step);
    }
}

TEST_F(Recording, stopping_at_a_position_keeps_the_playback_bound)
{
    // The script changes from recording to stepping. With recordingScript null, the null step
    // below must not be taken for a failed allocation.
    dravel.recordingScript = nullptr;
    dravel.stepScript = script;
    script->mode = smStep;
    RecordScriptStepTo(nullptr);  // nothing records: nothing happens
    StopScript(script, 3);
    EXPECT_EQ(script->dravel, &dravel);
    EXPECT_EQ(script->topFrame->position, 3);
    EXPECT_EQ(script->buttonDisabled[5], 0);
    StopScript(script, 0);
    EXPECT_EQ(script->dravel, nullptr);
    EXPECT_EQ(dravel.stepScript, nullptr);
    EXPECT_EQ(script->buttonDisabled[1], 1);  // no steps: nothing to play
}

TEST_F(Recording, a_reflected_image_records_its_step)
{
    PointObject* pre = Point();
    GeoObject* mirror = NewStraight(RealPoint{}, RealPoint{1, 0}, strLine, tiLine, ckFree);
    AddObject(mirror);
    PointObject* image = Point();
    image->construction = 3;  // reflection
    // One link cell holds both parents, pre-image first and mirror second.
    LinkHandle h = AllocLinkCell();
    LinkCellAt(h)->first = pre;
    LinkCellAt(h)->second = mirror;
    image->parentChain = h;
    RecordTransformStep(image);
    ASSERT_EQ(script->stepCount, 1);
    const ScriptStep* step = script->steps[1];
    EXPECT_EQ(step->kind, skReflect);
    ASSERT_EQ(step->count, 3);
    EXPECT_EQ(step->refs()[0], 2);  // the image, registered after its pre-image
    EXPECT_EQ(step->refs()[1], 1);
    EXPECT_EQ(step->refs()[2], 3);
    // The mirror is a tiLine, but the step asks only for a straight object, so that type is
    // recorded.
    EXPECT_EQ(script->objects[3].typeId, tiStraight);
    // A construction without a row records nothing.
    image->construction = 1;
    RecordTransformStep(image);
    EXPECT_EQ(script->stepCount, 1);
}

} // namespace
} // namespace vistrel
