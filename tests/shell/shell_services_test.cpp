/*
 * Checks what start-up leaves in global state and what re-marking does to the stamps of a drawing
 * and its objects. InitApplicationGlobals fills tables shared by the whole process, so the tests
 * that call it reset the service hooks afterwards. The stamp test builds a small drawing by hand,
 * makes it current and clears it at the end.
 */
#include "shell/shell_services.h"
#include "shell/ole_objects.h"

#include <gtest/gtest.h>

#include "model/drawing_file_hooks.h"
#include "model/geometry_hooks.h"
#include "model/object_list.h"
#include "model/render_hooks.h"
#include "model/services_hooks.h"
#include "model/type_tree.h"

namespace vistrel {
namespace {

TEST(ShellServices, start_up_loads_the_type_tree)
{
    EXPECT_TRUE(InitApplicationGlobals());
    // Type numbers are one-based here: the entry of a type sits at its number minus one.
    EXPECT_EQ(TypeTable[tiLine - 1].parent, tiStraight);
    GetServiceHooks() = ServiceHooks{};
}

TEST(ShellServices, start_up_puts_the_engine_and_the_renderer_behind_the_model)
{
    // Without these the drawing file could neither recompute nor keep
    // coordinate systems, and nothing would be drawn.
    DrawingFileHooks savedFile = GetDrawingFileHooks();
    RenderHooks savedRender = GetRenderHooks();
    // Both tables are emptied first, so that hooks left by an earlier call cannot satisfy the
    // checks on them.
    GetDrawingFileHooks() = DrawingFileHooks{};
    GetRenderHooks() = RenderHooks{};
    ASSERT_TRUE(InitApplicationGlobals());
    EXPECT_TRUE(GetGeometryHooks().recomputeObject);
    EXPECT_TRUE(GetDrawingFileHooks().newCoordinateSystem);
    EXPECT_TRUE(GetRenderHooks().toggleSelectionMarks);
    EXPECT_TRUE(GetRenderHooks().clipLineToView);
    EXPECT_TRUE(GetRenderHooks().drawObject);
    GetDrawingFileHooks() = savedFile;
    GetRenderHooks() = savedRender;
    GetServiceHooks() = ServiceHooks{};
}

TEST(ShellServices, idle_step_re_marks_the_stamps_and_keeps_the_hidden_flag)
{
    Dravel d;
    InitDravel(d, 1);
    SelectCurrentDravel(&d);
    d.stamp = 12;
    PointObject* plain = NewPoint(RealPoint{}, tiPoint, ckFree);
    AddObject(plain);
    PointObject* selected = NewPoint(RealPoint{}, tiPoint, ckFree);
    AddObject(selected);
    AddToSelection(selected);
    PointObject* hiddenFree = NewPoint(RealPoint{}, tiPoint, ckFree);
    hiddenFree->hidden = 1;
    AddObject(hiddenFree);
    // Unlike the points, this object gets its stamp below without an AddObject call here.
    GeoObject* hiddenBuilt = NewConstructedObject(okPoint, ckMidpoint, tiMidpoint, 1);
    hiddenBuilt->hidden = 1;
    EXPECT_EQ(d.anyHidden, 0);
    // One call replaces the old stamps, the drawing's 12 included, and turns anyHidden from 0 to
    // 1. The shown unselected point gets 0x8001, the selected one and the hidden free one 0x8002,
    // the hidden midpoint 0x8003. These values do not fit a positive int16_t, hence the casts.
    RemarkObjectStamps(d);
    EXPECT_EQ(plain->stamp, static_cast<int16_t>(0x8001));
    EXPECT_EQ(selected->stamp, static_cast<int16_t>(0x8002));
    EXPECT_EQ(hiddenFree->stamp, static_cast<int16_t>(0x8002));
    EXPECT_EQ(hiddenBuilt->stamp, static_cast<int16_t>(0x8003));
    EXPECT_EQ(d.stamp, static_cast<int16_t>(0x8003));
    EXPECT_EQ(d.anyHidden, 1);
    DeselectAll();
    ClearDravel(d);
    SelectionChanged = 0;
}

TEST(ShellServices, ole_start_up_restarts_the_drawing_numbers)
{
    // Any value but 0 will do, so that the 0 below has to come from InitOle.
    DravelSerialCounter = 7;
    InitOle();
    EXPECT_EQ(DravelSerialCounter, 0);
}

} // namespace
} // namespace vistrel
