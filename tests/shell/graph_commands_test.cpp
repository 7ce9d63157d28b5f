// The Graph menu on a real drawing with the program's start-up services: the
// axes command for each kind of selection, hiding and showing the axes, the
// grid and its kind, the menu's texts and ticks, undo and redo, and the
// points of Plot Points.
#include "shell/graph_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

#include "commands/commands_services.h"
#include "commands/construct_commands.h"
#include "commands/measurements.h"
#include "commands/plot_points.h"
#include "geometry/coordinate_systems.h"
#include "geometry/intersection_objects.h"
#include "geometry/recompute.h"
#include "geometry/plot_measurements.h"
#include "geometry/points_on_objects.h"
#include "model/dravel.h"
#include "model/drawing_reader.h"
#include "model/drawing_writer.h"
#include "model/file_stream.h"
#include "model/link_cells.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "model/services_hooks.h"
#include "model/shell_hooks.h"
#include "model/undo_engine.h"
#include "model/undo_records.h"
#include "platform/text_encoding.h"
#include "scripts/script_file.h"
#include "scripts/script_record.h"
#include "scripts/step_player.h"
#include "shell/app_globals.h"
#include "shell/command_dispatch.h"
#include "shell/command_enabling.h"
#include "shell/dravel_commands.h"
#include "shell/pane_hooks.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

// Sets up one empty drawing as the current one, with the main menu, the Graph and Measure menus
// switched on and undo recording. The view of 400 by 300 pixels matters: new axes are centred in
// it, which gives the expected positions in the tests.
class GraphCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InitApplicationGlobals());
        MainMenu = LoadMenuResource(100);
        ASSERT_TRUE(MainMenu);
        TakeMenuPopups();
        Prefs.graphMenuEnabled = Prefs.measureMenuEnabled = 1;
        InitDravel(dravel, 1);
        dravel.visibleRect = RECT{0, 0, 400, 300};
        // The commands and the undo functions work on the current drawing, so it must be selected
        // before a test adds objects.
        SelectCurrentDravel(&dravel);
        UndoRecording = 1;
        ShiftDown = 0;
    }
    void TearDown() override
    {
        // The selection and both undo lists are emptied while the drawing is still current; only
        // then are its objects cleared and the drawing deselected.
        DeselectAll();
        ClearUndoList();
        ClearRedoList();
        ClearDravel(dravel);
        SelectCurrentDravel(nullptr);
        // A test may install a lambda that captures its own locals by reference, so the hook must
        // not outlive that test.
        GetGraphServices().runPlotValueDialog = nullptr;
        MainMenu = GraphPopup = MeasurePopup = nullptr;
        ShiftDown = 0;
        SelectionChanged = 0;
    }

    bool Command(int32_t id)
    {
        // Menus are refreshed first, as they would be before a user picks the item. The result
        // tells whether a hook is installed and it took the command, not whether anything was
        // made.
        RefreshMenusForSelection();
        auto& hook = GetPaneHooks().dravelCommand;
        return hook && hook(&dravel, id, false);
    }
    // The axes command's text for the selection, and whether it is enabled.
    std::string AxesText(bool* enabled = nullptr)
    {
        // The text depends on the selection and the state of the axes, so it is brought up to date
        // before it is read.
        RefreshMenusForSelection();
        const MenuItem* item = MenuFindCommand(700);
        if (enabled)
            *enabled = item && item->IsEnabled();
        return item ? GbkToUtf8(item->text) : std::string();
    }
    static std::string MenuText(int32_t id)
    {
        const MenuItem* item = MenuFindCommand(id);
        return item ? GbkToUtf8(item->text) : std::string();
    }
    static bool Ticked(int32_t id)
    {
        const MenuItem* item = MenuFindCommand(id);
        return item && (item->flags & mfChecked);
    }
    // Makes a free point at a pixel position. No construction computes it, so it is marked defined
    // by hand before it joins the drawing.
    PointObject* Point(float x, float y)
    {
        PointObject* p = NewPoint(RealPoint{x, y}, tiPoint, ckFree);
        p->defined = 1;
        AddObject(p);
        FinishNewObject(p, false);
        return p;
    }
    GeoObject* Segment(GeoObject* a, GeoObject* b)
    {
        // Stays null when the construction fails; the expectation reports that and the caller
        // receives the null.
        GeoObject* s = nullptr;
        bool swapped = false;
        EXPECT_TRUE(ConstructStraightObject(a, b, strSegment, nullptr, s, swapped));
        return s;
    }
    GeoObject* Circle(GeoObject* centre, GeoObject* rim)
    {
        GeoObject* c = nullptr;
        EXPECT_TRUE(ConstructCircleByPoint(centre, rim, nullptr, c));
        return c;
    }
    // A measurement of the selection by the Measure route of the frame.
    GeoObject* Measure(int32_t id)
    {
        // The choice decides between one measurement for each selected object and a single one for
        // the whole selection. Either way the new text object lands at the head of the drawing's
        // list, which is where the result is taken from.
        const MeasureChoice m = ChooseMeasureKind(id, dravel.selection);
        FrameCommandHooks& h = GetFrameCommandHooks();
        if (m.eachSelected)
            for (GeoObject* o = dravel.selection; o; o = o->selNext)
                h.createMeasurement({o}, MeasureKindForObject(m.kind, o));
        else
            h.measureSelection(m.kind);
        return dravel.objects && dravel.objects->kind == okText ? dravel.objects : nullptr;
    }
    // Objects are added in the order given. That order carries meaning where two values are
    // plotted, since the first one selected becomes r.
    void Select(const std::vector<GeoObject*>& objs)
    {
        DeselectAll();
        for (GeoObject* o : objs)
            AddToSelection(o);
    }
    // Counts hidden objects too, so hiding axes does not change the result but undoing their
    // creation does.
    int Count(uint8_t kind) const
    {
        int n = 0;
        for (GeoObject* o = dravel.objects; o; o = o->next)
            n += o->kind == kind;
        return n;
    }
    // Null as long as the drawing has no coordinate system.
    CoordSystemObject* System() const
    {
        return dravel.coordSystem ? AsCoordSystem(dravel.coordSystem) : nullptr;
    }

    Dravel dravel;
    // Answers message boxes with Yes unless a test sets another answer, and keeps what was shown
    // for later checks.
    test::RecordingMessageBox messages{idYes};
};

TEST_F(GraphCommandsTest, axes_command_with_nothing_selected_makes_origin_unit_point_system_and_axes)
{
    EXPECT_EQ(AxesText(), "&A 建立坐标轴");
    ASSERT_TRUE(Command(700));
    CoordSystemObject* cs = System();
    ASSERT_TRUE(cs);
    EXPECT_EQ(cs->construction, ckCoordSysByUnitPoint);
    EXPECT_EQ(cs->hidden, 1);   // the grid starts hidden
    EXPECT_TRUE(cs->defined);
    GeoObject* origin = GetNthParent(cs, 1);
    GeoObject* unit = GetNthParent(cs, 2);
    ASSERT_TRUE(origin && unit);
    // The made points carry type ids of their own, which tells them apart from points the user
    // drew.
    EXPECT_EQ(origin->typeId, tiOrigin);
    EXPECT_EQ(unit->typeId, tiUnitPoint);
    // The origin at the middle of the view, one inch (96 pixels) to the unit.
    EXPECT_FLOAT_EQ(AsPoint(origin)->position.x, 200);
    EXPECT_FLOAT_EQ(AsPoint(origin)->position.y, 150);
    EXPECT_FLOAT_EQ(AsPoint(unit)->position.x, 296);
    EXPECT_DOUBLE_EQ(cs->unitLength, 96);
    GeoObject* x = GetAxis(cs, true);
    GeoObject* y = GetAxis(cs, false);
    ASSERT_TRUE(x && y);
    EXPECT_EQ(x->kind, okAxis);
    EXPECT_STREQ(x->label.text, "x");
    EXPECT_STREQ(y->label.text, "y");
    // An axis finds its system through the second parameter, and the first tells its direction: 1
    // for x, 0 for y.
    EXPECT_EQ(x->param2.pointer, cs);
    EXPECT_EQ(x->param1.number, 1);
    EXPECT_EQ(y->param1.number, 0);
    EXPECT_EQ(AxesText(), "&A 隐藏坐标轴");
    EXPECT_EQ(MenuText(701), "&G 显示坐标网格");
    EXPECT_EQ(MenuText(730), "&R 直角坐标 (x, y)");
}

TEST_F(GraphCommandsTest, axes_command_follows_the_selection)
{
    struct Case {
        const char* what;
        // Indexes into the objects array built in the loop below; the two orders must stay in
        // step.
        std::vector<int> picks;   // 0 point, 1 segment, 2 circle, 3 length measurement, 4 second point
        const char* text;
        bool enabled;
        // Not looked at for the disabled rows, which hold 0.
        uint8_t construction;
    };
    const Case cases[] = {
        {"a point", {0}, "&D 定义原点", true, ckCoordSysByUnitPoint},
        {"a segment", {1}, "&D 定义单位长度", true, ckCoordSysBySegment},
        {"a circle", {2}, "&D 定义单位圆", true, ckCoordSysByCircle},
        {"a length", {3}, "&D 定义单位长度", true, ckCoordSysByMeasure},
        {"a point and a segment", {1, 4}, "&D 定义坐标轴", true, ckCoordSysBySegment},
        {"a segment and a point", {4, 1}, "&D 定义坐标轴", true, ckCoordSysBySegment},
        {"a point and a length", {3, 4}, "&D 定义坐标轴", true, ckCoordSysByMeasure},
        {"two points", {0, 4}, "&A 建立坐标轴", false, 0},
        {"three objects", {0, 1, 4}, "&A 建立坐标轴", false, 0},
    };
    // A new drawing is needed for each row, because once a system exists the same command hides or
    // shows the axes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearUndoList();
        ClearDravel(dravel);
        InitDravel(dravel, 1);
        dravel.visibleRect = RECT{0, 0, 400, 300};
        SelectCurrentDravel(&dravel);
        // The sizes give the expected units: a to b is 60 pixels, and the circle through the point
        // at (100, 140) has radius 40.
        PointObject* a = Point(100, 100);
        PointObject* b = Point(160, 100);
        GeoObject* ab = Segment(a, b);
        PointObject* rim = Point(100, 140);
        GeoObject* circle = Circle(a, rim);
        // The measurement is taken from the segment alone, so a system built on it has a unit of
        // 60 pixels as well.
        Select({ab});
        GeoObject* length = Measure(602);
        ASSERT_TRUE(length);
        PointObject* other = Point(300, 200);
        GeoObject* objects[] = {a, ab, circle, length, other};
        std::vector<GeoObject*> picked;
        for (int i : c.picks)
            picked.push_back(objects[i]);
        Select(picked);
        bool enabled = false;
        // The text is checked for disabled rows too: a selection that fits no definition falls
        // back to the plain wording, greyed.
        EXPECT_EQ(AxesText(&enabled), c.text);
        EXPECT_EQ(enabled, c.enabled);
        if (!c.enabled)
            continue;
        ASSERT_TRUE(Command(700));
        CoordSystemObject* cs = System();
        ASSERT_TRUE(cs);
        EXPECT_EQ(cs->construction, c.construction);
        EXPECT_TRUE(GetAxis(cs, true) && GetAxis(cs, false));
        switch (c.construction) {
        case ckCoordSysByCircle:
            EXPECT_EQ(GetNthParent(cs, 1), circle);
            EXPECT_DOUBLE_EQ(cs->unitLength, 40);
            break;
        case ckCoordSysBySegment:
            EXPECT_EQ(GetNthParent(cs, 2), ab);
            EXPECT_DOUBLE_EQ(cs->unitLength, 60);
            // With two picks the separate point is the origin, in whichever order they were
            // picked. With only a segment the command makes an origin of its own.
            if (c.picks.size() == 2)
                EXPECT_EQ(GetNthParent(cs, 1), other);
            else
                EXPECT_EQ(GetNthParent(cs, 1)->typeId, tiOrigin);
            break;
        case ckCoordSysByMeasure:
            EXPECT_EQ(GetNthParent(cs, 2), length);
            // The unit comes from a measured value here, so it is compared with a tolerance
            // instead of exactly.
            EXPECT_NEAR(cs->unitLength, 60, 1e-3);
            break;
        default:
            // The selected point itself becomes the origin, and only the unit point is new.
            EXPECT_EQ(GetNthParent(cs, 1), a);
            EXPECT_EQ(GetNthParent(cs, 2)->construction, ckUnitPoint);
            break;
        }
    }
}

TEST_F(GraphCommandsTest, in_pixels_the_unit_point_stands_ten_pixels_right_of_the_origin)
{
    // The distance unit must be set before the command runs, because it decides how far away the
    // new unit point is placed.
    dravel.units.distanceUnit = duPixels;
    ASSERT_TRUE(Command(700));
    EXPECT_DOUBLE_EQ(System()->unitLength, 10);
}

TEST_F(GraphCommandsTest, undo_takes_the_whole_system_away_and_redo_brings_it_back)
{
    ASSERT_TRUE(Command(700));
    EXPECT_EQ(Count(okAxis), 2);
    EXPECT_EQ(Count(okPoint), 2);
    // One undo has to take away the two points, the system and both axes. An object left behind
    // would show in the empty list checked next.
    UndoCommand();
    EXPECT_EQ(dravel.coordSystem, nullptr);
    EXPECT_EQ(dravel.objects, nullptr);
    EXPECT_EQ(AxesText(), "&A 建立坐标轴");
    RedoCommand();
    ASSERT_TRUE(System());
    EXPECT_EQ(Count(okAxis), 2);
    EXPECT_EQ(Count(okPoint), 2);
    EXPECT_EQ(Count(okCoordSystem), 1);
    EXPECT_EQ(AxesText(), "&A 隐藏坐标轴");
}

TEST_F(GraphCommandsTest, hiding_the_axes_hides_origin_and_unit_point_unless_others_depend_on_them)
{
    ASSERT_TRUE(Command(700));
    CoordSystemObject* cs = System();
    GeoObject* origin = GetNthParent(cs, 1);
    GeoObject* unit = GetNthParent(cs, 2);
    // The segment gives the origin a dependant besides the coordinate system, which is what keeps
    // it visible when the axes are hidden.
    Segment(origin, Point(50, 50));
    ASSERT_TRUE(Command(700));
    EXPECT_EQ(GetAxis(cs, true)->hidden, 1);
    EXPECT_EQ(GetAxis(cs, false)->hidden, 1);
    EXPECT_EQ(unit->hidden, 1);
    EXPECT_EQ(origin->hidden, 0);   // a segment hangs on it
    EXPECT_EQ(AxesText(), "&A 显示坐标轴");
    ASSERT_TRUE(Command(700));
    EXPECT_EQ(GetAxis(cs, true)->hidden, 0);
    EXPECT_EQ(unit->hidden, 0);
    EXPECT_EQ(AxesText(), "&A 隐藏坐标轴");
    // Each is one step back.
    UndoCommand();
    // The last command showed the axes, so the first undo hides them again and the second returns
    // to the state before they were hidden.
    EXPECT_EQ(GetAxis(cs, true)->hidden, 1);
    UndoCommand();
    EXPECT_EQ(GetAxis(cs, true)->hidden, 0);
}

TEST_F(GraphCommandsTest, showing_the_grid_turns_snapping_on_and_hiding_it_off_except_with_shift)
{
    ASSERT_TRUE(Command(701));   // makes the system first
    ASSERT_TRUE(System());
    EXPECT_EQ(System()->hidden, 0);
    EXPECT_EQ(dravel.snapToGrid, 1);
    EXPECT_TRUE(Ticked(702));
    EXPECT_EQ(MenuText(701), "&G 隐藏坐标网格");
    ASSERT_TRUE(Command(701));
    EXPECT_EQ(System()->hidden, 1);
    EXPECT_EQ(dravel.snapToGrid, 0);
    EXPECT_EQ(MenuText(701), "&G 显示坐标网格");
    // With Shift held the grid changes alone. Snapping was turned off by the hiding just before,
    // so it must still be 0 after the grid is shown.
    ShiftDown = 1;
    ASSERT_TRUE(Command(701));
    EXPECT_EQ(System()->hidden, 0);
    EXPECT_EQ(dravel.snapToGrid, 0);
}

TEST_F(GraphCommandsTest, snap_to_grid_makes_a_system_with_its_grid_shown)
{
    // Starts from an empty drawing, so the command has to build the system and show its grid
    // before it can snap to it.
    ASSERT_TRUE(Command(702));
    ASSERT_TRUE(System());
    EXPECT_EQ(System()->hidden, 0);
    EXPECT_EQ(dravel.snapToGrid, 1);
}

TEST_F(GraphCommandsTest, the_polar_grid_also_makes_new_coordinates_polar)
{
    ASSERT_TRUE(Command(700));
    ASSERT_TRUE(Command(731));
    EXPECT_EQ(dravel.polarGrid, 1);
    EXPECT_EQ(dravel.coordinatesForm, efPolar);
    RefreshMenusForSelection();
    EXPECT_TRUE(Ticked(731));
    EXPECT_FALSE(Ticked(730));
    // This item shows the form of new coordinates, which is a separate setting from the kind of
    // grid.
    EXPECT_TRUE(Ticked(741));
    // The kind in force again changes nothing.
    dravel.coordinatesForm = efRectangular;
    ASSERT_TRUE(Command(731));
    EXPECT_EQ(dravel.coordinatesForm, efRectangular);
    // A real change of kind, unlike the repeated command above, sets the grid and the form
    // together.
    ASSERT_TRUE(Command(730));
    EXPECT_EQ(dravel.polarGrid, 0);
    EXPECT_EQ(dravel.coordinatesForm, efRectangular);
}

TEST_F(GraphCommandsTest, axis_names_follow_the_labels_of_the_axes)
{
    ASSERT_TRUE(Command(700));
    // The labels are written straight into the axes, so the menu keeps its old names until it is
    // updated below.
    std::strcpy(GetAxis(System(), true)->label.text, "t");
    std::strcpy(GetAxis(System(), false)->label.text, "s");
    EXPECT_EQ(GbkToUtf8(GetAxisNamesText()), "(t, s)");
    EXPECT_EQ(GbkToUtf8(GetPlotCommandText()), "&P绘出(t, s)");
    UpdateGraphMenu();
    EXPECT_EQ(MenuText(740), "&R 直角坐标 (t, s)");
    CoordinateBlock block;
    GetAxis(System(), true)->labelShown = 1;
    GetAxis(System(), false)->hidden = 1;
    SaveAxisLabels(block);
    // The saved block uses the same numbers as the axes: index 1 is x and index 0 is y. The
    // visible flag is the opposite of hidden, so the y axis hidden above is saved as 0.
    EXPECT_STREQ(block.axes[1].label.text, "t");
    EXPECT_EQ(block.axes[1].labelShown, 1);
    EXPECT_EQ(block.axes[1].visible, 1);
    EXPECT_STREQ(block.axes[0].label.text, "s");
    EXPECT_EQ(block.axes[0].visible, 0);
}

TEST_F(GraphCommandsTest, a_unit_of_5000_pixels_or_more_makes_an_undefined_system)
{
    dravel.units.distanceUnit = duPixels;
    // The origin goes to (100, 100), and the unit is exactly the limit, so this checks that 5000
    // itself is already too large.
    const CoordinatePlacement at{100, 100, 5000};
    GeoObject* cs = CreateCoordinateSystem(ckCoordSysByUnitPoint, kNewCoordinatePoint, kNewCoordinatePoint, false,
                                           nullptr, &at);
    ASSERT_TRUE(cs);
    // The system is still created and returned; only its defined flag is off, and its axes follow
    // it.
    EXPECT_EQ(cs->defined, 0);
    EXPECT_EQ(GetAxis(cs, true)->defined, 0);
}

TEST_F(GraphCommandsTest, memory_short_for_the_system_leaves_the_drawing_as_it_was)
{
    PointObject* a = Point(100, 100);
    GeoObject* ab = Segment(a, Point(160, 100));
    // The newest undo record is remembered, since a failed creation must not leave a record on the
    // list.
    const UndoRecord* before = dravel.undoList;
    FailNextAllocations(3);   // the record's first try and both tries after giving up a reserve
    GeoObject* cs = CreateCoordinateSystem(ckCoordSysBySegment, a, ab, false, nullptr, nullptr);
    // Injection is switched off before the checks, so that later allocations succeed again.
    FailNextAllocations(0);
    EXPECT_EQ(cs, nullptr);
    EXPECT_EQ(dravel.coordSystem, nullptr);
    EXPECT_EQ(Count(okAxis), 0);
    EXPECT_EQ(dravel.undoList, before);
    // The segment is the only dependant left, so the unfinished system has been unhooked from its
    // parents.
    EXPECT_EQ(DependantCount(a), 1);
}

// Plot Points -------------------------------------------------------------------------------

TEST_F(GraphCommandsTest, fixed_points_are_made_once_and_follow_the_system)
{
    // The system has its origin at (200, 150) and a unit of 96 pixels, which the positions below
    // are worked out from.
    ASSERT_TRUE(Command(700));
    CoordSystemObject* cs = System();
    GeoObject* last = nullptr;
    ASSERT_TRUE(PlotPoints(false, false, {{1, 2}, {-1, 0.5f}}, last));
    // The list runs from the newest object to the oldest, so the first one found is the last point
    // plotted.
    const std::vector<GeoObject*> fixed = [&] {
        std::vector<GeoObject*> v;
        for (GeoObject* o = dravel.objects; o; o = o->next)
            if (o->construction == ckPlotFixedPoint)
                v.push_back(o);
        return v;
    }();
    ASSERT_EQ(fixed.size(), 2u);
    EXPECT_EQ(last, fixed[0]);
    // The pair (-1, 0.5) lands at x = 200 - 96 = 104 and y = 150 - 48 = 102. Screen y grows
    // downward, so a positive y is subtracted.
    EXPECT_FLOAT_EQ(AsPoint(last)->position.x, 200 - 96);
    EXPECT_FLOAT_EQ(AsPoint(last)->position.y, 150 - 48);
    EXPECT_EQ(SelectionCount(), 2);
    EXPECT_EQ(dravel.undoList->action, uaConstruct);
    // Two points share one record, so a single undo takes both away.
    EXPECT_EQ(dravel.undoList->count, 2);

    // The same point again is the one there: nothing new, no undo step.
    const UndoRecord* before = dravel.undoList;
    const int objects = Count(okPoint);
    GeoObject* again = nullptr;
    ASSERT_TRUE(PlotPoints(false, false, {{-1, 0.5f}}, again));
    EXPECT_EQ(again, last);
    EXPECT_EQ(Count(okPoint), objects);
    EXPECT_EQ(dravel.undoList, before);

    // Moving the origin moves them.
    GeoObject* origin = GetNthParent(cs, 1);
    // Setting the position moves nothing else, so the chain is recomputed parents first: origin,
    // unit point, system, plotted point. In another order the point would be computed from the old
    // system.
    AsPoint(origin)->position = RealPoint{100, 100};
    RecomputeObject(*origin);
    RecomputeObject(*GetNthParent(cs, 2));
    RecomputeObject(*cs);
    RecomputeObject(*last);
    EXPECT_FLOAT_EQ(AsPoint(last)->position.x, 100 - 96);
    // Neither the repeated plot nor the move by hand added a record, so the newest step is still
    // the one that made both points.
    UndoCommand();
    EXPECT_EQ(Count(okPoint), objects - 2);
}

TEST_F(GraphCommandsTest, free_points_are_placed_once_and_polar_pairs_made_fixed_polar)
{
    ASSERT_TRUE(Command(700));
    GeoObject* free = nullptr;
    ASSERT_TRUE(PlotPoints(false, true, {{2, -1}}, free));
    EXPECT_EQ(free->construction, ckFree);
    // A free point is placed by the system but has no parents, so it does not follow later
    // changes. For (2, -1) the position is 200 + 192 = 392 and 150 + 96 = 246.
    EXPECT_EQ(free->parentChain, 0u);
    EXPECT_FLOAT_EQ(AsPoint(free)->position.x, 200 + 192);
    EXPECT_FLOAT_EQ(AsPoint(free)->position.y, 150 + 96);
    GeoObject* polar = nullptr;
    // The pair is still x and y although the point made is polar: (0, 1) lies one unit straight
    // above the origin, at y = 150 - 96 = 54.
    ASSERT_TRUE(PlotPoints(true, false, {{0, 1}}, polar));
    EXPECT_EQ(polar->construction, ckPlotFixedPolarPoint);
    EXPECT_FLOAT_EQ(AsPoint(polar)->position.y, 150 - 96);
}

TEST_F(GraphCommandsTest, points_made_before_memory_ran_short_stay_and_are_one_undo_step)
{
    ASSERT_TRUE(Command(700));
    const int before = Count(okPoint);
    // Both a run that makes nothing and the undo of a partial run must lead back to this record.
    const UndoRecord* top = dravel.undoList;
    bool partial = false;
    // The failure falls a little later each time, until it falls after the first point.
    for (int after = 1; after < 60 && !partial; ++after) {
        GeoObject* last = nullptr;
        FailNextAllocations(3, after);
        const bool done = PlotPoints(false, false, {{1, 1}, {2, 2}, {3, 3}}, last);
        FailNextAllocations(0);
        const int made = Count(okPoint) - before;
        // If the whole plot succeeds before a partial run was seen, the loop ends and the check of
        // partial after it fails the test.
        if (done) {
            EXPECT_EQ(made, 3);
            break;
        }
        // Failing before the first point must not leave an empty undo step behind.
        if (made == 0) {
            EXPECT_EQ(dravel.undoList, top);
            continue;
        }
        partial = true;
        EXPECT_LT(made, 3);
        // The points that were made stay and are recorded together, so one undo returns to the old
        // count and the old record.
        ASSERT_NE(dravel.undoList, top);
        UndoCommand();
        EXPECT_EQ(Count(okPoint), before);
        EXPECT_EQ(dravel.undoList, top);
    }
    EXPECT_TRUE(partial);
    // Low memory flags and reserve blocks are global. They are restored here so that the next test
    // does not begin with memory already short.
    LowMemory = MemoryExhausted = 0;
    if (!ReserveBlock1 || !ReserveBlock2) {
        DoneMemoryReserve();
        InitMemoryReserve();
    }
}

TEST_F(GraphCommandsTest, plotted_points_in_a_drawing_without_axes_make_the_system_first)
{
    GeoObject* last = nullptr;
    ASSERT_TRUE(PlotPoints(false, false, {{0, 0}}, last));
    ASSERT_TRUE(System());
    // A fixed point hangs on the system itself, so the system has to exist before the point can be
    // made.
    EXPECT_EQ(GetNthParent(last, 1), System());
}

// Plot Measurements -------------------------------------------------------------------------

TEST_F(GraphCommandsTest, plotting_one_value_asks_for_the_kind_and_plots_a_dashed_line)
{
    // The two points are 96 pixels apart, one inch, which is also the unit of the axes made later.
    PointObject* a = Point(100, 100);
    PointObject* b = Point(196, 100);
    Select({Segment(a, b)});
    GeoObject* length = Measure(602);
    ASSERT_TRUE(length);
    std::string shown;
    // Stands in for the dialog: keeps the text it was given and answers with a plot on the y axis.
    GetGraphServices().runPlotValueDialog = [&](const std::string& text, uint8_t& kind) {
        shown = text;
        kind = ckPlotY;
        return true;
    };
    // The plot is drawn dashed whatever weight is set for new lines. A different weight here shows
    // that the setting is back in place afterwards.
    dravel.newLineWeight = lwThick;
    Select({length});
    ASSERT_TRUE(Command(704));
    ASSERT_TRUE(System());
    GeoObject* plotted = dravel.objects;
    ASSERT_EQ(plotted->construction, ckPlotY);
    EXPECT_EQ(plotted->lineWeight, lwDashed);
    EXPECT_EQ(dravel.newLineWeight, lwThick);
    // The value is the first parent and the system the second, so the line follows changes of
    // either one.
    EXPECT_EQ(GetNthParent(plotted, 1), length);
    EXPECT_EQ(GetNthParent(plotted, 2), System());
    // One inch plotted upward from the origin.
    EXPECT_NEAR(AsStraight(plotted)->position.y, 150 - 96, 0.01);
    EXPECT_EQ(shown, PlottedNumberText(AsMeasurement(length)->valueText));
    // The dialog gets the bare number, with the blank and the unit cut off.
    EXPECT_EQ(shown.find(' '), std::string::npos);
    // The same plot again reuses it.
    const UndoRecord* before = dravel.undoList;
    // Plotting selects other objects, so the measurement is selected again before the command is
    // repeated.
    Select({length});
    ASSERT_TRUE(Command(704));
    EXPECT_EQ(dravel.objects, plotted);
    EXPECT_EQ(dravel.undoList, before);
    // Cancel makes nothing.
    GetGraphServices().runPlotValueDialog = [](const std::string&, uint8_t&) { return false; };
    Select({length});
    // Cancelling still counts as a handled command, so the result is true and only the unchanged
    // list shows that nothing was made.
    ASSERT_TRUE(Command(704));
    EXPECT_EQ(dravel.objects, plotted);
}

TEST_F(GraphCommandsTest, number_of_a_value_text_ends_at_its_blank_or_degree_sign)
{
    // The escapes are GBK bytes, as in stored value texts. The cut falls at the blank, before the
    // unit.
    EXPECT_EQ(PlottedNumberText("2.54 \xC0\xE5\xC3\xD7"), "2.54");   // 2.54 厘米
    // No blank stands before the degree sign, so that byte has to end the number by itself.
    EXPECT_EQ(PlottedNumberText("45.0\xB0"), "45.0");
    EXPECT_EQ(PlottedNumberText("-3"), "-3");
    EXPECT_EQ(PlottedNumberText(""), "");
}

TEST_F(GraphCommandsTest, two_values_in_a_polar_grid_make_a_point_whose_r_is_the_first_selected)
{
    PointObject* a = Point(100, 100);
    PointObject* b = Point(196, 100);
    Select({Segment(a, b)});
    GeoObject* r = Measure(602);
    PointObject* c = Point(100, 50);
    Select({Segment(a, c)});
    GeoObject* theta = Measure(602);   // a length, plotted as an angle after the warning
    ASSERT_TRUE(Command(700));
    // The polar grid is what makes the pair r and theta instead of x and y.
    ASSERT_TRUE(Command(731));
    // Forgets earlier messages, so the count below covers only the plot command.
    messages.Clear();
    Select({r, theta});
    ASSERT_TRUE(Command(704));
    GeoObject* plotted = dravel.objects;
    ASSERT_EQ(plotted->construction, ckPlotPolarPoint);
    // The parents do not stand in selection order: theta is the first parent and r, selected
    // first, is the third.
    EXPECT_EQ(GetNthParent(plotted, 3), r);
    EXPECT_EQ(GetNthParent(plotted, 1), theta);
    ASSERT_EQ(messages.shown().size(), 1u);
    // The one warning has to speak of an angle, since the value used as theta is a length.
    EXPECT_NE(messages.shown()[0].TextUtf8().find("角"), std::string::npos);
}

TEST_F(GraphCommandsTest, declining_to_plot_an_undefined_value_makes_nothing_and_selects_it_again)
{
    PointObject* a = Point(100, 100);
    PointObject* b = Point(196, 100);
    Select({Segment(a, b)});
    GeoObject* length = Measure(602);
    // The value and the object have separate defined flags, and both are cleared.
    AsMeasurement(length)->valueDefined = 0;
    length->defined = 0;
    GetGraphServices().runPlotValueDialog = [](const std::string&, uint8_t& kind) {
        kind = ckPlotX;
        return true;
    };
    // Overrides the usual Yes, so the question about the undefined value is declined.
    messages.Answer(idNo);
    GeoObject* result = nullptr;
    Select({length});
    EXPECT_FALSE(PlotMeasurements(SelectionAsChain(false), true, ckPlotX, result));
    // Declining returns a special marker object, which lets a caller tell a refusal from a failure
    // that gives null.
    EXPECT_EQ(result, DeclinedConstruction());
    // An axis at the head of the list means the system was made before the question and no plot
    // was added after it.
    EXPECT_EQ(dravel.objects->kind, okAxis);
    EXPECT_EQ(dravel.selection, length);
}

// Files -----------------------------------------------------------------------------------

TEST_F(GraphCommandsTest, a_system_read_with_its_history_is_one_step_to_undo)
{
    // The three commands make the system, show its grid with snapping on, and turn it polar. The
    // file must bring all of that back.
    ASSERT_TRUE(Command(700));
    ASSERT_TRUE(Command(701));
    ASSERT_TRUE(Command(731));
    // The process id keeps test runs going on at the same time from writing the same file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("vistrel_graph_" + std::to_string(::getpid()) + ".qdv"))
                                 .string();
    ASSERT_TRUE(SaveDravelFile(path.c_str()));
    Dravel read;
    InitDravel(read, 1);
    // The new drawing becomes current before reading, and UndoCommand below then works on it and
    // not on the fixture's drawing.
    SelectCurrentDravel(&read);
    auto stream = OpenFileStream(path.c_str(), smOpenRead, 1024, 1);
    int16_t result = 0;
    ASSERT_TRUE(ReadDravelFile(*stream, read, 1, 0, result)) << result;
    // The stream is closed before its file is deleted.
    stream.reset();
    std::remove(path.c_str());
    ASSERT_TRUE(read.coordSystem);
    EXPECT_EQ(read.coordSystem->hidden, 0);   // the grid as it was saved
    EXPECT_EQ(read.polarGrid, 1);
    EXPECT_EQ(read.snapToGrid, 1);
    EXPECT_TRUE(GetAxis(read.coordSystem, true) && GetAxis(read.coordSystem, false));
    // The origin is the drawn point's own step; the rest of the system one more.
    int creates = 0;
    // Walks from the newest step to older ones and counts the creations; several would mean that
    // the system came back in pieces.
    for (UndoRecord* r = read.undoList; r; r = r->older)
        creates += r->action == uaCreate;
    EXPECT_EQ(creates, 1);
    UndoCommand();
    EXPECT_EQ(read.coordSystem, nullptr);
    int left = 0;
    for (GeoObject* o = read.objects; o; o = o->next)
        ++left;
    EXPECT_EQ(left, 1);   // the origin
    // The read drawing is emptied while it is still current, then the fixture's drawing is
    // selected again for TearDown.
    DeselectAll();
    ClearUndoList();
    ClearRedoList();
    ClearDravel(read);
    SelectCurrentDravel(&dravel);
}

// Scripts ---------------------------------------------------------------------------------

TEST_F(GraphCommandsTest, a_recorded_system_with_its_plots_plays_again_on_other_givens)
{
    // Script and drawing point at each other while recording, so objects made from here on become
    // steps of the script.
    Script* script = NewScript(0, 0);
    script->dravel = &dravel;
    script->mode = smRecord;
    dravel.recordingScript = script;
    dravel.units.distanceUnit = duPixels;
    // p, q and r are the givens. Segment q to r is 80 pixels long here, and its replacement on
    // playback is 40, so a copied result would be noticed.
    PointObject* p = Point(100, 100);
    PointObject* q = Point(100, 200);
    PointObject* r = Point(180, 200);
    Select({Segment(q, r)});
    GeoObject* length = Measure(602);
    ASSERT_TRUE(length);
    Select({p});
    ASSERT_TRUE(Command(700));
    // The selected point is the origin itself, which lets the playback put the whole system on
    // another given.
    ASSERT_EQ(GetNthParent(dravel.coordSystem, 1), p);
    GetGraphServices().runPlotValueDialog = [](const std::string&, uint8_t& kind) {
        kind = ckPlotX;
        return true;
    };
    Select({length});
    ASSERT_TRUE(Command(704));
    GeoObject* made = nullptr;
    ASSERT_TRUE(PlotPoints(false, false, {{1, 2}}, made));
    // Switches to polar between the two plots, so the script holds a fixed point of either kind.
    ASSERT_TRUE(Command(731));
    ASSERT_TRUE(PlotPoints(true, false, {{0, 2}}, made));
    // Recording ends before the script is evaluated, so nothing done later adds a step.
    StopScript(script, 0);
    ComputeCoordinateUse(*script);
    std::vector<int> kinds;
    // Steps are numbered from 1. The whole sequence is compared, because a step can use only what
    // earlier steps made.
    for (int16_t n = 1; n <= script->stepCount; ++n)
        kinds.push_back(script->steps[n]->kind);
    EXPECT_EQ(kinds, (std::vector<int>{1, 24, 60, 62, 63, 49, 58, 59}));

    // Another drawing: the givens elsewhere, the units the same.
    Dravel other;
    InitDravel(other, 1);
    other.visibleRect = RECT{0, 0, 400, 300};
    // The units must match the recording: pixels give a unit of 10, and inches would give another
    // scale.
    other.units.distanceUnit = duPixels;
    SelectCurrentDravel(&other);
    PointObject* p2 = Point(50, 250);
    PointObject* q2 = Point(200, 100);
    PointObject* r2 = Point(200, 140);
    // The frame maps script objects to objects of this drawing, so it must exist and hold the
    // givens before the first step is played.
    ASSERT_TRUE(NewMatchFrame(script, script->objectCount));
    for (int16_t i = 1; i <= script->objectCount; ++i) {
        const ScriptObjectRecord& o = script->objects[i];
        if (!o.isGiven)
            continue;
        const std::string label = o.label.text;
        // Givens are matched by label and not by order of recording; a label that is neither p's
        // nor q's must be r's.
        GeoObject* given = label == p->label.text ? p2 : label == q->label.text ? q2 : r2;
        // Script objects count from 1 but the frame's entries from 0, hence the shift by one.
        script->topFrame->entries()[i - 1].object = given;
    }
    ConstructingIntersection = 1;
    for (int16_t n = 1; n <= script->stepCount; ++n) {
        // The frame's position is moved to the step before that step is played.
        script->topFrame->position = n;
        EXPECT_TRUE(PlayScriptStep(script->steps[n], &other, script)) << "step " << n;
    }
    ConstructingIntersection = 0;
    ASSERT_TRUE(other.coordSystem);
    CoordSystemObject* cs = AsCoordSystem(other.coordSystem);
    // The origin is the replacement point and not a copy of the recorded one.
    EXPECT_EQ(GetNthParent(cs, 1), p2);
    EXPECT_DOUBLE_EQ(cs->unitLength, 10);
    EXPECT_TRUE(GetAxis(cs, true) && GetAxis(cs, false));
    GeoObject* line = nullptr;
    GeoObject* fixed = nullptr;
    GeoObject* polar = nullptr;
    // The played objects are found by construction, since the script does not return them.
    for (GeoObject* o = other.objects; o; o = o->next) {
        if (o->construction == ckPlotX)
            line = o;
        if (o->construction == ckPlotFixedPoint)
            fixed = o;
        if (o->construction == ckPlotFixedPolarPoint)
            polar = o;
    }
    ASSERT_TRUE(line && fixed && polar);
    // The played length is 40 pixels, 40 units of 10 pixels.
    EXPECT_NEAR(AsStraight(line)->position.x, 50 + 40 * 10, 1e-3);
    // The coordinates plotted are kept in the point's parameters, so they are the same as recorded
    // although the origin has moved.
    EXPECT_FLOAT_EQ(fixed->param1.real, 1);
    EXPECT_FLOAT_EQ(fixed->param2.real, 2);
    EXPECT_NEAR(polar->param1.real, 0, 1e-5);
    EXPECT_NEAR(polar->param2.real, 2, 1e-5);

    // The second drawing is cleared while it is current. The fixture's drawing then takes its
    // place again, and the script, which the fixture does not own, is freed last.
    DeselectAll();
    ClearUndoList();
    ClearDravel(other);
    SelectCurrentDravel(&dravel);
    FreeScript(script);
}

} // namespace
} // namespace vistrel
