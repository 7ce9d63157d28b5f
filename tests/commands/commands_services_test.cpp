/*
 * Checks how the command services treat marked, added and cleared objects, how name texts are
 * trimmed, and what a new start resets. The service hooks are shared by the whole process, so the
 * fixture empties them before installing and again afterwards. Its tests act on one current
 * drawing and on globals such as the pointer mode, which is set back to idle at the end.
 */
#include "commands/commands_services.h"
#include "commands/custom_transformations.h"

#include <gtest/gtest.h>

#include <string>

#include "model/memory.h"
#include "commands/mouse_tools.h"
#include "model/services_hooks.h"
#include "render/markup/text_device.h"

namespace vistrel {
namespace {

class CommandsServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetServiceHooks() = ServiceHooks{};
        InstallCommandsServices();
        InitDravel(dravel, 1);
        SelectCurrentDravel(&dravel);
    }
    void TearDown() override
    {
        ClearDravel(dravel);
        PointerMode = pmIdle;
        GetServiceHooks() = ServiceHooks{};
    }
    PointObject* Point()
    {
        PointObject* p = NewPoint(RealPoint{}, tiPoint, ckFree);
        AddObject(p);
        return p;
    }
    Dravel dravel;
};

TEST_F(CommandsServices, a_deleted_marked_object_leaves_the_slots_and_its_transformations)
{
    PointObject* centre = Point();
    PointObject* mirror = Point();
    PointObject* other = Point();
    dravel.marks[msCentre] = centre;
    dravel.marks[msMirror] = mirror;
    CustomTransformation* usesCentre = NewCustomTransformation(2);
    usesCentre->steps()[1].objects[msCentre] = centre;
    usesCentre->steps()[0].objects[msMirror] = other;
    CustomTransformation* keeps = NewCustomTransformation(1);
    keeps->steps()[0].objects[msMirror] = mirror;
    // The list runs from keeps to usesCentre, so the removal has to unlink the second element and
    // leave the head in place.
    keeps->next = usesCentre;
    dravel.customTransforms = keeps;
    centre->isMarked = mirror->isMarked = other->isMarked = 1;

    // One step of usesCentre refers to the centre, which is enough to drop that whole
    // transformation. The mirror point is still a mark and used by keeps, so its flag stays.
    UnmarkDeletedObject(centre);
    EXPECT_EQ(centre->isMarked, 0);
    EXPECT_EQ(dravel.marks[msCentre], nullptr);
    EXPECT_EQ(dravel.marks[msMirror], mirror);
    EXPECT_EQ(dravel.customTransforms, keeps);
    EXPECT_EQ(keeps->next, nullptr);
    EXPECT_EQ(other->isMarked, 0);  // its transformation went
    EXPECT_EQ(mirror->isMarked, 1);
    EXPECT_EQ(keeps->blockSize, 43 + 57);
}

TEST_F(CommandsServices, clearing_a_drawing_frees_transformations_programs_and_table_cells)
{
    dravel.customTransforms = NewCustomTransformation(3);
    Measurement* calc = NewMeasurementRecord(tiMeasurement, ckMeasurement, 2);
    ASSERT_NE(calc, nullptr);
    calc->measureKind = mkCalculation;
    void* program = nullptr;
    ASSERT_TRUE(AllocMemory(program, 16));
    // The test does not free this block: the calculation holds it, and it has to go when TearDown
    // clears the drawing.
    calc->param1.pointer = program;
    AddObject(calc);
    TableObject* table = NewTable(3, 4);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->recordSize, 182 + 96);
    EXPECT_EQ(table->cellsSize, 5 * 3 * 5);
    AddObject(table);
    // The leak checker of the test run shows that everything went.
}

TEST_F(CommandsServices, new_objects_are_script_tool_objects_while_the_script_tool_points)
{
    // The flag follows the pointer mode in force when the point is made and added.
    PointerMode = pmScriptTool;
    PointObject* p = Point();
    EXPECT_EQ(p->scriptToolObject, 1);
    PointerMode = pmSelectionDrag;
    EXPECT_EQ(Point()->scriptToolObject, 0);
}

TEST(NumberTexts, trailing_name_punctuation_is_trimmed_but_never_the_first_character)
{
    struct Case {
        std::string in, out;
    };
    // Trimming repeats, so both equals signs of the fourth text go, while a lone one is the first
    // character and stays.
    for (const Case& c : {Case{"m1 = ", "m1"}, Case{"A: ", "A"}, Case{"=", "="}, Case{"x = =", "x"},
                          Case{"", ""}, Case{"ab", "ab"}}) {
        std::string s = c.in;
        TrimNumberText(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
}

TEST(CommandsServicesStart, a_new_start_forgets_the_last_press_and_the_context)
{
    // Window tests start the program again in one process: a press or a context of the
    // start before must not reach the next one.
    PressedOnObject = 1;
    // An aligned, non-null address serves as the old context; the test compares it and does not
    // use it as an object.
    CurrentDC = reinterpret_cast<DeviceContext*>(alignof(DeviceContext));
    InstallCommandsServices();
    EXPECT_EQ(PressedOnObject, 0);
    EXPECT_EQ(CurrentDC, nullptr);
    // No fixture runs for this test, so it empties the hooks itself.
    GetServiceHooks() = ServiceHooks{};
}

} // namespace
} // namespace vistrel
