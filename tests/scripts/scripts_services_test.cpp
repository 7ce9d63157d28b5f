/*
 * Checks how a script step is laid out in memory and how a script is tied to a drawing. The first
 * test builds one step and reads its fields back. The second installs the script hooks over an
 * empty hook table, binds a script to a drawing and shows that closing the drawing drops both of
 * its pointers to the script.
 */
#include "scripts/scripts_services.h"

#include <gtest/gtest.h>

#include "geometry/find_construction.h"
#include "model/dravel.h"
#include "model/services_hooks.h"

namespace vistrel {
namespace {

TEST(ScriptSteps, a_new_step_holds_its_kind_length_and_references)
{
    ScriptStep* step = NewScriptStep(skPointOnStraight, 3, 4, 2, 0);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->kind, 11);
    // 13 is a header of 7 plus three references of 2 bytes each.
    EXPECT_EQ(step->length, 13);
    EXPECT_EQ(step->count, 3);
    EXPECT_EQ(step->refs()[0], 4);
    EXPECT_EQ(step->refs()[1], 2);
    EXPECT_EQ(step->refs()[2], 0);
    int16_t first = 0, last = 0;
    EXPECT_TRUE(GetStepReferenceRange(step, 1, first, last));
    EXPECT_EQ(first, 2);  // the path; word 1 is the point made
    EXPECT_EQ(last, 2);
    FreeScriptStep(step);
}

TEST(ScriptSteps, closing_a_drawing_stops_the_script_recording_into_it)
{
    GetServiceHooks() = ServiceHooks{};
    InstallScriptsServices();
    Dravel d;
    InitDravel(d, 1);
    Script script;
    script.dravel = &d;
    d.recordingScript = &script;
    d.stepScript = &script;
    SelectCurrentDravel(&d);
    EXPECT_EQ(StopScript(&script, 1), 0);
    EXPECT_EQ(d.recordingScript, &script);  // a position keeps the binding
    ClearDravel(d);
    EXPECT_EQ(d.recordingScript, nullptr);
    EXPECT_EQ(d.stepScript, nullptr);
    GetServiceHooks() = ServiceHooks{};
    // Nothing records yet: an object is never registered.
    EXPECT_EQ(RecordScriptObject(nullptr, 1, 3), 0);
    RecordScriptStep(NewScriptStep(skLoop, 0));
}

} // namespace
} // namespace vistrel
