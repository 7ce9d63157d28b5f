// The drawing window's commands on a real drawing: objects made by the real
// constructions, commands routed as the frame routes them, the menus of the
// resources refreshed from the selection.
#include "shell/dravel_commands.h"

#include <gtest/gtest.h>

#include "commands/tools_palette.h"

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "commands/construct_commands.h"
#include "commands/measurements.h"
#include "commands/mouse_tools.h"
#include "geometry/coord_system.h"
#include "geometry/points_on_objects.h"
#include "geometry/recompute.h"
#include "model/dravel.h"
#include "model/edit_commands.h"
#include "model/link_cells.h"
#include "model/memory.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "model/services_hooks.h"
#include "model/undo_engine.h"
#include "model/undo_records.h"
#include "platform/key_state.h"
#include "platform/text_encoding.h"
#include "shell/app_globals.h"
#include "shell/command_dispatch.h"
#include "shell/command_enabling.h"
#include "shell/component_menu.h"
#include "shell/idle.h"
#include "shell/pane_hooks.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

// Sends the drawing window's commands to a live drawing and checks the objects, selection, undo
// lists, menu ticks and beeps they leave behind. Tests build figures with the helpers, select them
// in a chosen order and pass an id to Command, which asks the frame's routing first and then calls
// the drawing pane's hook. Set-up must run in order: globals and hooks, then the menu, then a
// drawing that is made current before any object is added. Much of the state is global (current
// drawing, ShiftDown, LowMemory, Prefs, hook tables), so whatever a test changes has to be put
// back by TearDown or by the test's own last lines.
class DravelCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, though TearDown still runs.
        ASSERT_TRUE(InitApplicationGlobals());
        MainMenu = LoadMenuResource(100);
        ASSERT_TRUE(MainMenu);
        // Has to follow the loading of MainMenu, whose popups it takes; TearDown drops the bar and
        // the popup handles together.
        TakeMenuPopups();
        // All four optional menus start in the bar, so a test that wants one out of it has to say
        // so.
        Prefs.constructMenuEnabled = Prefs.transformMenuEnabled = Prefs.measureMenuEnabled =
            Prefs.graphMenuEnabled = 1;
        // Beeps are counted instead of sounded. The lambda holds the fixture's address, so
        // TearDown has to remove it before the fixture is destroyed.
        GetServiceHooks().beep = [this] { ++beeps; };
        InitDravel(dravel, 1);
        // Helpers such as DeselectAll and AddObject take no drawing argument, so the drawing has
        // to be initialised and made current before the first of them is called.
        SelectCurrentDravel(&dravel);
        UndoRecording = 1;
        ShiftDown = 0;
    }
    void TearDown() override
    {
        // These two calls take no drawing and act on the current one, so they come before the
        // drawing is emptied and before the current pointer is set to null.
        DeselectAll();
        ClearUndoList();
        ClearDravel(dravel);
        SelectCurrentDravel(nullptr);
        // Tests install lambdas that capture their own locals by reference. Those locals are gone
        // once the test body ends, so a table left filled would call into dead variables in the
        // next test.
        GetDravelCommandHooks() = {};
        GetKeyStateServices().shiftHeld = nullptr;
        // Start-up fills the pane and frame tables. Emptying them makes each test depend on
        // InitApplicationGlobals installing them again, and without that Command would return
        // false.
        GetPaneHooks() = {};
        GetFrameCommandHooks() = {};
        GetServiceHooks().beep = nullptr;
        MainMenu = ConstructPopup = TransformPopup = MeasurePopup = GraphPopup = nullptr;
        Prefs.constructMenuEnabled = Prefs.transformMenuEnabled = 1;
        ShiftDown = 0;
        SelectionChanged = 0;
        // Tests that set this also reset it themselves, but a failed ASSERT leaves the test early
        // and skips that line.
        LowMemory = 0;
    }

    // A command as the frame hands it to the active drawing window: the
    // menus catch up with the selection first.
    bool Command(int32_t id, bool fromAccelerator = false)
    {
        // The router sees only this context, not the globals, so the pending selection change has
        // to be copied into it by hand.
        FrameCommandContext c;
        c.selectionChanged = SelectionChanged;
        c.topIsDrawing = true;
        FrameRoute route = RouteFrameCommand(id, c);
        // A refusal is taken to mean that the menus lag behind the selection. They are refreshed
        // and the id is routed once more with the flag cleared; a second refusal fails the
        // expectation below instead of looping.
        if (route.target == FrameTarget::Refused) {
            RefreshMenusForSelection();
            c.selectionChanged = false;
            route = RouteFrameCommand(id, c);
        }
        EXPECT_EQ(route.target, FrameTarget::ActiveChild) << id;
        auto& hook = GetPaneHooks().dravelCommand;
        // False means that no hook is installed or that the id is not the window's. True only
        // means the id was handled: a command that merely beeps, or stops because memory is low,
        // also returns true.
        return hook && hook(&dravel, id, fromAccelerator);
    }

    PointObject* Point(float x, float y)
    {
        PointObject* p = NewPoint(RealPoint{x, y}, tiPoint, ckFree);
        // No construction computes a free point, so it is marked as defined by hand.
        p->defined = 1;
        AddObject(p);
        // Leaves no undo record: the undo test makes three points and three segments and finds a
        // depth of 3, not 6.
        FinishNewObject(p, false);
        return p;
    }
    GeoObject* Join(GeoObject* a, GeoObject* b)
    {
        GeoObject* s = nullptr;
        bool swapped = false;
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns a pointer. The result pointer starts as null for the case where
        // the construction fails.
        EXPECT_TRUE(ConstructStraightObject(a, b, strSegment, nullptr, s, swapped));
        return s;
    }
    GeoObject* CircleThrough(GeoObject* centre, GeoObject* rim)
    {
        GeoObject* c = nullptr;
        EXPECT_TRUE(ConstructCircleByPoint(centre, rim, nullptr, c));
        return c;
    }
    // Objects selected in this order (the last one is the newest).
    void Select(const std::vector<GeoObject*>& objs)
    {
        // Starts from an empty selection, so the vector alone decides both the members and their
        // order, which many commands use to assign roles.
        DeselectAll();
        for (GeoObject* o : objs)
            AddToSelection(o);
    }
    std::vector<GeoObject*> Selected() const
    {
        std::vector<GeoObject*> v;
        for (GeoObject* o = dravel.selection; o; o = o->selNext)
            v.push_back(o);
        return v;
    }
    std::vector<GeoObject*> Made(uint8_t construction) const
    {
        // Filters on the construction code alone, so hidden objects count as well. The order is
        // that of the drawing's object list, not the order in which the objects were made.
        std::vector<GeoObject*> v;
        for (GeoObject* o = dravel.objects; o; o = o->next)
            if (o->construction == construction)
                v.push_back(o);
        return v;
    }
    int ObjectCount() const
    {
        int n = 0;
        for (GeoObject* o = dravel.objects; o; o = o->next)
            ++n;
        return n;
    }
    // Walks from the newest record through the older links. The redo list is chained the other
    // way, through newer, so each count needs its own link.
    int UndoDepth() const
    {
        int n = 0;
        for (UndoRecord* r = dravel.undoList; r; r = r->older)
            ++n;
        return n;
    }
    int RedoDepth() const
    {
        int n = 0;
        for (UndoRecord* r = dravel.redoList; r; r = r->newer)
            ++n;
        return n;
    }
    // Also false when the menu has no item with this id, so a negative check alone does not prove
    // that the item exists.
    static bool Ticked(int32_t id)
    {
        const MenuItem* item = MenuFindCommand(id);
        return item && (item->flags & mfChecked);
    }
    CoordSystemObject* Axes()
    {
        // Builds the axes by hand with the origin at (100, 100) and 50 pixels to the unit. The
        // point (150, 50) used by the tests therefore lies one unit from the origin along each
        // axis.
        auto* cs = AllocObjectRecordOf<CoordSystemObject>(kCoordSystemRecordSize);
        cs->kind = okCoordSystem;
        cs->typeId = tiCoordSystem;
        cs->defined = 1;
        cs->origin = RealPoint{100, 100};
        cs->unitLength = 50;
        AddObject(cs);
        // Being in the object list is not enough: the drawing also keeps its own pointer to its
        // coordinate system.
        dravel.coordSystem = cs;
        return cs;
    }
    // The measurement the frame's Measure route creates for the selection.
    Measurement* MeasureThroughFrame(int32_t id)
    {
        // The choice depends on both the id and the selection. It gives either one measurement for
        // each selected object, with the kind adapted to that object, or one measurement made from
        // the selection as a whole.
        const MeasureChoice m = ChooseMeasureKind(id, dravel.selection);
        FrameCommandHooks& h = GetFrameCommandHooks();
        if (m.eachSelected) {
            EXPECT_TRUE(h.createMeasurement);
            // The link to the next object is read after the call, so createMeasurement must leave
            // the selection chain intact.
            for (GeoObject* o = dravel.selection; o; o = o->selNext)
                h.createMeasurement({o}, MeasureKindForObject(m.kind, o));
        } else {
            EXPECT_TRUE(h.measureSelection);
            h.measureSelection(m.kind);
        }
        GeoObject* newest = dravel.objects;
        // New objects go to the head of the list, so the head is the last measurement made. With
        // several objects selected only that one is returned; null means the head is not a text.
        return newest && newest->kind == okText ? AsMeasurement(newest) : nullptr;
    }

    Dravel dravel;
    int beeps = 0;
    // Collects the messages that commands show, so a test can check that one appeared and no
    // dialog waits for a user.
    test::RecordingMessageBox messages{idYes};
};

TEST_F(DravelCommandsTest, start_up_installs_the_window_commands_and_the_frame_hooks_whose_work_exists)
{
    EXPECT_TRUE(GetPaneHooks().dravelCommand);
    const FrameCommandHooks& f = GetFrameCommandHooks();
    EXPECT_TRUE(f.createMeasurement);
    EXPECT_TRUE(f.measureSelection);
    EXPECT_TRUE(f.setSelectionColour);
    // Ids of the frame, of other windows and unknown ids are not the drawing window's.
    for (int32_t id : {0, 100, 106, 24333, 24334, 215, 601, 3020, 99999, -1})
        EXPECT_FALSE(DravelCommand(&dravel, id, false)) << id;
    // Only asks whether the window claims these ids; none of the commands is run.
    for (int32_t id : {109, 201, 250, 306, 320, 402, 413, 501, 617, 702, 741, 756, 1001, 3000, 3399, 8200, 24325})
        EXPECT_TRUE(IsDravelCommand(id)) << id;
    // 402 is an id the window does claim, so the refusal here comes from the missing drawing.
    EXPECT_FALSE(DravelCommand(nullptr, 402, false));
}

TEST_F(DravelCommandsTest, midpoint_from_the_menu_undo_and_redo)
{
    PointObject* a = Point(100, 100);
    PointObject* b = Point(300, 200);
    GeoObject* ab = Join(a, b);
    Select({ab});
    const int objects = ObjectCount();
    // Join has already left a record, so the depth is compared with this starting value and not
    // with zero.
    const int undo = UndoDepth();
    ASSERT_TRUE(Command(cmMidpoint));
    std::vector<GeoObject*> mids = Made(ckMidpoint);
    ASSERT_EQ(mids.size(), 1u);
    // The ends are (100, 100) and (300, 200), so the midpoint is ((100+300)/2, (100+200)/2) =
    // (200, 150).
    EXPECT_FLOAT_EQ(AsPoint(mids[0])->position.x, 200);
    EXPECT_FLOAT_EQ(AsPoint(mids[0])->position.y, 150);
    EXPECT_EQ(GetNthParent(mids[0], 1), ab);
    // The segment gave way to its midpoint in the selection.
    EXPECT_EQ(Selected(), std::vector<GeoObject*>{mids[0]});
    EXPECT_EQ(UndoDepth(), undo + 1);

    // The object count has to return to its earlier value as well, which shows that undo takes the
    // midpoint out of the list and leaves the segment in it.
    ASSERT_TRUE(Command(cmUndo));
    EXPECT_EQ(ObjectCount(), objects);
    EXPECT_TRUE(Made(ckMidpoint).empty());
    ASSERT_TRUE(Command(cmRedo));
    EXPECT_EQ(Made(ckMidpoint).size(), 1u);
    EXPECT_EQ(beeps, 0);
}

TEST_F(DravelCommandsTest, undo_and_redo_take_one_step_or_with_shift_all)
{
    PointObject* a = Point(0, 0);
    PointObject* b = Point(100, 0);
    PointObject* c = Point(0, 100);
    Join(a, b);
    Join(b, c);
    Join(c, a);
    ASSERT_EQ(UndoDepth(), 3);
    // Each row starts from the state the row before it left. From 3 undo and 0 redo records, one
    // undo gives 2/1, undo with Shift 0/3, one redo 1/2 and redo with Shift 3/0. The two columns
    // always add up to 3, because records only move between the lists.
    struct Step {
        int32_t id;
        uint8_t shift;
        int undo, redo;
    } steps[] = {
        {cmUndo, 0, 2, 1},    {cmUndo, 1, 0, 3},   {cmRedo, 0, 1, 2}, {cmRedo, 1, 3, 0},
        {cmUndoAll, 0, 0, 3}, {cmUndoAll, 0, 0, 3},  // nothing left: nothing happens
        {cmRedoAll, 0, 3, 0}, {cmRedoAll, 0, 3, 0},
    };
    for (const Step& s : steps) {
        ShiftDown = s.shift;
        ASSERT_TRUE(Command(s.id));
        EXPECT_EQ(UndoDepth(), s.undo) << s.id << " shift " << int(s.shift);
        EXPECT_EQ(RedoDepth(), s.redo) << s.id << " shift " << int(s.shift);
        // Each record stands for one segment, so the number of segments in the drawing equals the
        // undo depth.
        EXPECT_EQ(Made(ckJoin).size(), static_cast<size_t>(s.undo)) << s.id;
    }
}

TEST_F(DravelCommandsTest, construct_keys_beep_while_their_menu_is_out_of_the_bar)
{
    // The rule needs two things at once: the command came from a key, and the menu that owns it is
    // out of the bar. Construct commands look only at the first flag and the marking commands only
    // at the second; 508 is exempt although the transform menu is out.
    struct Case {
        int32_t id;
        bool fromAccelerator;
        uint8_t constructMenu, transformMenu;
        bool beeps;
    } cases[] = {
        {cmMidpoint, true, 0, 1, true},
        {cmMidpoint, false, 0, 1, false},      // the menu, the context menu or a typed command
        {cmMidpoint, true, 1, 0, false},
        {cmMidpoint, true, 1, 1, false},
        {cmStraightThroughPoints, true, 0, 1, true},
        {cmLocus, true, 0, 1, true},
        {cmPointOnObject, true, 0, 1, false},  // 400, 413, 415 and 420 keep working
        {cmInterior, true, 0, 1, false},
        {cmCircleInterior, true, 0, 1, false},
        {cmConstructHelp, true, 0, 1, false},
        {cmMarkCentre, true, 1, 0, true},
        {cmMarkMirror, true, 1, 0, true},
        {cmMarkCentre, true, 0, 1, false},
        {508, true, 1, 0, false},
    };
    for (const Case& c : cases) {
        Prefs.constructMenuEnabled = c.constructMenu;
        Prefs.transformMenuEnabled = c.transformMenu;
        EXPECT_EQ(ConstructBeepRule(c.id, c.fromAccelerator), c.beeps) << c.id << " " << c.fromAccelerator;
    }

    // Ctrl+M beeps and makes nothing; chosen from the menu it works.
    GeoObject* ab = Join(Point(0, 0), Point(40, 0));
    // The loop above left the last row's values in Prefs, where the Construct menu was in the bar,
    // so the flag has to be set again.
    Prefs.constructMenuEnabled = 0;
    Select({ab});
    // The beep counts as handling the key, so Command returns true although nothing was made and
    // the selection stays as it was.
    ASSERT_TRUE(Command(cmMidpoint, true));
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(Made(ckMidpoint).empty());
    EXPECT_EQ(Selected(), std::vector<GeoObject*>{ab});
    ASSERT_TRUE(Command(cmMidpoint, false));
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(Made(ckMidpoint).size(), 1u);
}

TEST_F(DravelCommandsTest, ctrl_p_makes_the_interior_the_menu_offers)
{
    enum Figure { ThreePoints, FourPoints, TwoCircles, OneSegment, TwoPoints };
    // The count is the number of interiors expected: a polygon gives one however many corners it
    // has, while circles give one each.
    struct Case {
        Figure figure;
        uint8_t constructMenu;
        uint8_t construction;  // what appears; 0 nothing
        int count;
        bool beeps;
    } cases[] = {
        {ThreePoints, 1, ckPolygonInterior, 1, false},
        {FourPoints, 1, ckPolygonInterior, 1, false},
        {TwoCircles, 1, ckCircleInterior, 2, false},
        {OneSegment, 1, 0, 0, false},   // the interior item is greyed
        {TwoPoints, 1, 0, 0, false},
        // Ctrl+P hands its key flag on: Polygon Interior keeps the key rule, Circle Interior has none.
        {ThreePoints, 0, 0, 0, true},
        {TwoCircles, 0, ckCircleInterior, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "figure " << c.figure << " construct menu " << int(c.constructMenu));
        // Each case needs an empty drawing, because Made counts everything in it. Selection and
        // undo records are cleared first, while the old drawing is still current and its objects
        // exist.
        DeselectAll();
        ClearUndoList();
        ClearDravel(dravel);
        InitDravel(dravel, 1);
        SelectCurrentDravel(&dravel);
        beeps = 0;
        Prefs.constructMenuEnabled = c.constructMenu;
        std::vector<GeoObject*> given;
        switch (c.figure) {
        case ThreePoints: given = {Point(0, 0), Point(100, 0), Point(50, 80)}; break;
        case FourPoints: given = {Point(0, 0), Point(100, 0), Point(100, 100), Point(0, 100)}; break;
        case TwoCircles: {
            PointObject* o = Point(200, 200);
            // Both circles share the centre (200, 200) with radii 30 and 60, so they stay separate
            // objects and each must get its own interior.
            given = {CircleThrough(o, Point(230, 200)), CircleThrough(o, Point(260, 200))};
            break;
        }
        case OneSegment: given = {Join(Point(0, 0), Point(10, 10))}; break;
        case TwoPoints: given = {Point(0, 0), Point(10, 10)}; break;
        }
        Select(given);
        // The key acts on whichever interior item the menu offers, so the menu has to match the
        // selection before the command arrives. Command itself refreshes only after a refusal.
        RefreshMenusForSelection();  // the idle step
        ASSERT_TRUE(Command(cmInterior, true));
        EXPECT_EQ(beeps, c.beeps ? 1 : 0);
        // When nothing is expected this looks for polygon interiors and the check two lines on
        // looks for circle interiors, so together they prove that neither kind appeared.
        const std::vector<GeoObject*> made = Made(c.construction ? c.construction : ckPolygonInterior);
        EXPECT_EQ(made.size(), static_cast<size_t>(c.count));
        EXPECT_TRUE(Made(c.construction == ckCircleInterior ? ckPolygonInterior : ckCircleInterior).empty());
        // Every selected point must have become a parent of the interior. Parents are numbered
        // from 1, hence i + 1.
        if (c.construction == ckPolygonInterior && !made.empty()) {
            for (size_t i = 0; i < given.size(); ++i)
                EXPECT_NE(GetNthParent(made[0], static_cast<int>(i + 1)), nullptr) << "vertex " << i;
        }
    }
}

TEST_F(DravelCommandsTest, straight_objects_through_points_close_the_figure)
{
    for (int n : {2, 3, 4, 5}) {
        SCOPED_TRACE(n);
        DeselectAll();
        ClearUndoList();
        ClearDravel(dravel);
        InitDravel(dravel, 1);
        SelectCurrentDravel(&dravel);
        std::vector<GeoObject*> points;
        for (int i = 0; i < n; ++i) {
            // Spreads the points evenly on a circle of radius 100 about (200, 200), so no two
            // coincide. With n = 4 they lie at 0, 90, 180 and 270 degrees.
            const float angle = static_cast<float>(2 * 3.14159265 * i / n);
            points.push_back(Point(200 + 100 * std::cos(angle), 200 + 100 * std::sin(angle)));
        }
        Select(points);
        ASSERT_TRUE(Command(cmStraightThroughPoints, true));
        const std::vector<GeoObject*> joins = Made(ckJoin);
        // With two points the closing segment would join the same pair again, so only one is made;
        // from three points on there are as many segments as points.
        const size_t expected = n == 2 ? 1 : static_cast<size_t>(n);
        ASSERT_EQ(joins.size(), expected);
        // Every consecutive pair in the order of selection, and the last back to the first.
        std::set<std::pair<GeoObject*, GeoObject*>> pairs;
        for (GeoObject* s : joins) {
            EXPECT_EQ(AsStraight(s)->straightKind, strSegment);
            GeoObject* p = GetNthParent(s, 1);
            GeoObject* q = GetNthParent(s, 2);
            // A segment may store its ends in either order. Putting the smaller pointer first
            // makes (p, q) and (q, p) the same entry, here and in the lookup below.
            pairs.insert({std::min(p, q), std::max(p, q)});
        }
        for (size_t i = 0; i < expected; ++i) {
            GeoObject* p = points[i];
            // The remainder wraps the last point back to the first: with n = 3 and i = 2 it picks
            // points[0].
            GeoObject* q = points[(i + 1) % n];
            EXPECT_TRUE(pairs.count({std::min(p, q), std::max(p, q)})) << "pair " << i;
        }
        // The new segments replace the points in the selection; with two points selected, one
        // segment is left selected.
        EXPECT_EQ(Selected().size(), expected);
    }
}

TEST_F(DravelCommandsTest, straight_objects_follow_the_drawings_straight_kind_and_stop_when_memory_is_low)
{
    // The command has no argument for the kind of straight object; it takes the drawing's current
    // one.
    dravel.straightKind = strRay;
    PointObject* a = Point(0, 0);
    PointObject* b = Point(100, 0);
    PointObject* c = Point(50, 90);
    Select({a, b, c});
    ASSERT_TRUE(Command(cmStraightThroughPoints));
    std::vector<GeoObject*> rays = Made(ckJoin);
    ASSERT_EQ(rays.size(), 3u);
    for (GeoObject* r : rays)
        EXPECT_EQ(AsStraight(r)->straightKind, strRay);
    // The first ray starts at the first selected point and goes through the second.
    bool found = false;
    // For a ray the parents are stored with the point it passes through as number 1 and its
    // starting point as number 2, the reverse of the order of selection.
    for (GeoObject* r : rays)
        found = found || (GetNthParent(r, 2) == a && GetNthParent(r, 1) == b);
    EXPECT_TRUE(found);

    // Low memory: the first pair is made, then the loop stops with the message.
    dravel.straightKind = strLine;
    Select({a, b, c});
    LowMemory = 1;
    // Forgets earlier messages, so the last check can only be met by one that this command shows.
    messages.Clear();
    ASSERT_TRUE(Command(cmStraightThroughPoints));
    LowMemory = 0;
    // Three rays from the first run and the single line made before the loop stopped: 3 + 1 = 4.
    EXPECT_EQ(Made(ckJoin).size(), 4u);
    EXPECT_FALSE(messages.shown().empty());
}

TEST_F(DravelCommandsTest, perpendicular_takes_the_single_object_first)
{
    PointObject* a = Point(0, 0);
    PointObject* b = Point(200, 0);
    GeoObject* ab = Join(a, b);
    PointObject* p = Point(50, 100);
    PointObject* q = Point(150, 100);
    // One segment and two points: a perpendicular through each point.
    Select({p, ab, q});
    // The segment was selected between the two points, so the command has to sort its operands by
    // kind and not by position.
    ASSERT_TRUE(Command(cmPerpendicular));
    std::vector<GeoObject*> lines = Made(ckPerpendicular);
    ASSERT_EQ(lines.size(), 2u);
    for (GeoObject* l : lines)
        EXPECT_EQ(GetNthParent(l, 1), ab);
    // One point and two straight objects: a parallel to each through the point.
    GeoObject* ap = Join(a, p);
    // The point again stands between the straight objects, and this time it is the single object
    // that is shared by both results.
    Select({ab, p, ap});
    ASSERT_TRUE(Command(cmParallel));
    lines = Made(ckParallel);
    ASSERT_EQ(lines.size(), 2u);
    // Parent 1 is the straight object and parent 2 the point, so the shared point is looked for at
    // number 2, whereas the perpendiculars above were checked for the shared segment at number 1.
    for (GeoObject* l : lines)
        EXPECT_EQ(GetNthParent(l, 2), p);
}

TEST_F(DravelCommandsTest, circles_and_arcs_take_their_points_in_selection_order)
{
    PointObject* a = Point(100, 100);
    PointObject* b = Point(160, 100);
    PointObject* c = Point(100, 180);
    Select({a, b});
    ASSERT_TRUE(Command(cmCircleCentrePoint));
    std::vector<GeoObject*> circles = Made(ckCircleByPoint);
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_EQ(GetNthParent(circles[0], 1), a);   // the first selected is the centre
    // The points differ only in x: 160 - 100 = 60.
    EXPECT_FLOAT_EQ(AsCircle(circles[0])->radius, 60);

    GeoObject* bc = Join(b, c);
    Select({bc, a});
    // The segment was selected before the point, yet the point becomes the centre: here the kinds
    // decide the roles, not the order.
    ASSERT_TRUE(Command(cmCircleCentreRadius));
    circles = Made(ckCircleByRadius);
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_EQ(GetNthParent(circles[0], 1), a);
    // The segment runs from (160, 100) to (100, 180), so its length is the root of 60² + 80²,
    // which is 100.
    EXPECT_FLOAT_EQ(AsCircle(circles[0])->radius, 100);

    Select({b, a, c});
    ASSERT_TRUE(Command(cmAngleBisector));
    std::vector<GeoObject*> bisectors = Made(ckAngleBisector);
    ASSERT_EQ(bisectors.size(), 1u);
    EXPECT_EQ(GetNthParent(bisectors[0], 2), a);   // the second selected is the vertex

    // The first two selected points become parents 1 and 2, so the arc keeps the order of
    // selection.
    Select({b, c, Point(40, 100)});
    ASSERT_TRUE(Command(cmArcThroughPoints));
    std::vector<GeoObject*> arcs = Made(ckArcThroughPoints);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_EQ(GetNthParent(arcs[0], 1), b);
    EXPECT_EQ(GetNthParent(arcs[0], 2), c);
}

TEST_F(DravelCommandsTest, arc_on_circle_checks_the_points_unless_shift)
{
    PointObject* o = Point(200, 200);
    // Centre (200, 200) and radius 60. The first two points below lie exactly 60 from the centre,
    // the third 80.
    GeoObject* circle = CircleThrough(o, Point(260, 200));
    PointObject* on1 = Point(200, 140);
    PointObject* on2 = Point(140, 200);
    PointObject* off = Point(200, 120);
    // The drawing is not rebuilt between the rows, so the counts add up: one arc, still one after
    // the refusal, then two.
    struct Case {
        GeoObject* second;
        uint8_t shift;
        size_t arcs;   // arcs on the circle afterwards
    } cases[] = {
        {on2, 0, 1},
        {off, 0, 1},   // 20 pixels off the circle: refused
        {off, 1, 2},   // with Shift the distances are not checked
    };
    for (const Case& c : cases) {
        Select({circle, on1, c.second});
        ShiftDown = c.shift;
        ASSERT_TRUE(Command(cmArcOnCircle));
        const std::vector<GeoObject*> arcs = Made(ckArcOnCircle);
        EXPECT_EQ(arcs.size(), c.arcs) << "shift " << int(c.shift);
        if (!arcs.empty()) {
            EXPECT_EQ(GetNthParent(arcs.front(), 1), circle);
        }
    }
}

TEST_F(DravelCommandsTest, equation_forms_change_the_family_and_with_shift_only_the_selection)
{
    // Has to exist before the coordinates and the line's equation are measured, since both refer
    // to axes.
    Axes();
    PointObject* a = Point(150, 50);
    PointObject* b = Point(200, 150);
    GeoObject* ab = Join(a, b);
    Select({a});
    Measurement* coords = MeasureThroughFrame(612);
    ASSERT_NE(coords, nullptr);
    ASSERT_EQ(coords->measureKind, mkCoordinates);
    EXPECT_EQ(coords->form, efRectangular);
    const std::string rectangular = coords->valueText;
    Select({ab});
    Measurement* line = MeasureThroughFrame(613);
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->measureKind, mkLineEquation);
    // The starting form is kept rather than assumed, so the rows that must leave the line alone
    // can compare with it.
    const uint8_t lineForm = line->form;

    // The rows build on one another. With Shift, 741 turns the selected coordinates polar while
    // the drawing's default stays rectangular; without Shift the default turns polar too. 751 then
    // changes the line and its default but leaves the coordinates polar, so each command touches
    // only its own family.
    struct Case {
        int32_t id;
        bool shift;
        uint8_t coordsForm, lineForm;
        uint8_t defaultCoords, defaultLine;
    } cases[] = {
        {741, true, efPolar, lineForm, efRectangular, efSlopeIntercept},
        {740, true, efRectangular, lineForm, efRectangular, efSlopeIntercept},
        {741, false, efPolar, lineForm, efPolar, efSlopeIntercept},
        {751, false, efPolar, efStandardLine, efPolar, efStandardLine},
        {756, false, efPolar, efStandardLine, efPolar, efStandardLine},  // no circle selected: only the default
    };
    for (const Case& c : cases) {
        Select({coords, line});
        // Shift reaches these commands through the key state service; ShiftDown stays 0 for the
        // whole test.
        GetKeyStateServices().shiftHeld = [&] { return c.shift; };
        ASSERT_TRUE(Command(c.id));
        EXPECT_EQ(coords->form, c.coordsForm) << c.id;
        EXPECT_EQ(line->form, c.lineForm) << c.id;
        EXPECT_EQ(dravel.coordinatesForm, c.defaultCoords) << c.id;
        EXPECT_EQ(dravel.lineEquationForm, c.defaultLine) << c.id;
        // The selected objects are the same but their forms are not, so the flag is raised to make
        // the menus catch up at the next refresh.
        EXPECT_EQ(SelectionChanged, 1);
    }
    // The last row selected no circle equation, so its only effect is this default.
    EXPECT_EQ(dravel.circleEquationForm, efCircleGeneral);
    // The value was recomputed in its new form.
    EXPECT_NE(std::string(coords->valueText), rectangular);
    // The form items follow at the next refresh of the menus.
    RefreshMenusForSelection();
    EXPECT_TRUE(Ticked(741));
    EXPECT_FALSE(Ticked(740));
    EXPECT_TRUE(Ticked(751));
}

TEST_F(DravelCommandsTest, trace_toggles_the_traceable_objects_and_the_tick)
{
    PointObject* a = Point(0, 0);
    PointObject* b = Point(100, 0);
    GeoObject* ab = Join(a, b);
    Select({ab});
    Measurement* length = MeasureThroughFrame(602);
    ASSERT_NE(length, nullptr);
    // Each row starts from the state of the row before, so the command alternates between on and
    // off. With Shift the value is 3 in place of 1; switching off gives 0 with or without Shift.
    struct Step {
        uint8_t shift;
        uint8_t pointTrace, segmentTrace;
        bool ticked;
    } steps[] = {
        {0, 1, 1, true},
        {0, 0, 0, false},
        {1, 3, 3, true},   // traced as separate dots
        {1, 0, 0, false},
    };
    for (const Step& s : steps) {
        Select({a, ab, length});
        ShiftDown = s.shift;
        ASSERT_TRUE(Command(cmTrace));
        EXPECT_EQ(a->traced, s.pointTrace);
        EXPECT_EQ(ab->traced, s.segmentTrace);
        EXPECT_EQ(length->traced, 0);   // texts carry no trace
        EXPECT_EQ(Ticked(cmTrace), s.ticked);
        // Both globals follow the outcome for the selection: the dots flag is set only when
        // tracing has just been switched on with Shift held.
        EXPECT_EQ(TraceAll, s.ticked);
        EXPECT_EQ(TraceAllDots, s.ticked && s.shift);
    }
}

TEST_F(DravelCommandsTest, edit_commands_work_on_the_selection)
{
    PointObject* a = Point(0, 0);
    PointObject* b = Point(100, 0);
    GeoObject* ab = Join(a, b);
    Select({ab});
    ASSERT_TRUE(Command(cmMidpoint));
    GeoObject* m = Made(ckMidpoint)[0];

    Select({m});
    ASSERT_TRUE(Command(cmSelectParents));
    EXPECT_EQ(Selected(), std::vector<GeoObject*>{ab});
    // Works on the selection the previous command left: from the midpoint up to its segment, then
    // back down to the midpoint.
    ASSERT_TRUE(Command(cmSelectChildren));
    EXPECT_EQ(Selected(), std::vector<GeoObject*>{m});
    DeselectAll();
    ASSERT_TRUE(Command(cmSelectAll));
    // Two points, the segment and its midpoint.
    EXPECT_EQ(Selected().size(), 4u);

    // Hide leaves the objects in the drawing, hidden and unselected; Show All Hidden brings them back.
    Select({ab});
    ASSERT_TRUE(Command(cmHide));
    EXPECT_TRUE(ab->hidden);
    EXPECT_FALSE(IsSelected(ab));
    // Hiding is recorded as an action of its own, at the head of the undo list.
    EXPECT_EQ(dravel.undoList->action, uaHide);
    ASSERT_TRUE(Command(cmShowAllHidden));
    EXPECT_FALSE(ab->hidden);

    // Clear removes the selection with its dependants; undo brings them back.
    const int objects = ObjectCount();
    Select({b});
    ASSERT_TRUE(Command(cmClear));
    // Removing b takes the segment that ends in it and the midpoint on that segment, three objects
    // in all; a does not depend on b and stays.
    EXPECT_EQ(ObjectCount(), objects - 3);
    // One step brings all three back, so the dependants share the record of the object that was
    // cleared.
    ASSERT_TRUE(Command(cmUndo));
    EXPECT_EQ(ObjectCount(), objects);
}

TEST_F(DravelCommandsTest, line_weight_changes_the_selection_and_with_shift_not_the_default)
{
    GeoObject* ab = Join(Point(0, 0), Point(100, 0));
    // The default carries over from row to row: the dashed row holds Shift, so the segment turns
    // dashed while the drawing keeps the thick default set by the first row.
    struct Case {
        int32_t id;
        uint8_t shift;
        uint8_t weight;
        uint8_t drawingDefault;
    } cases[] = {
        {cmThick, 0, lwThick, lwThick},
        {cmDashed, 1, lwDashed, lwThick},
        {cmThin, 0, lwThin, lwThin},
    };
    for (const Case& c : cases) {
        Select({ab});
        ShiftDown = c.shift;
        ASSERT_TRUE(Command(c.id));
        EXPECT_EQ(ab->lineWeight, c.weight) << c.id;
        EXPECT_EQ(dravel.newLineWeight, c.drawingDefault) << c.id;
        EXPECT_TRUE(Ticked(c.id));
        // The three weights exclude one another, so setting one has to clear the ticks of the
        // others.
        for (int32_t other : {cmThick, cmThin, cmDashed})
            if (other != c.id) {
                EXPECT_FALSE(Ticked(other)) << other;
            }
    }
}

TEST_F(DravelCommandsTest, measure_length_through_the_frame_follows_its_segment)
{
    // Lengths are given in pixels, so the values expected below follow straight from the
    // coordinates.
    dravel.units = UnitSettings{1, 2, 2, auDegrees, duPixels};
    PointObject* a = Point(0, 0);
    PointObject* b = Point(30, 40);
    GeoObject* ab = Join(a, b);
    Select({ab});
    Measurement* length = MeasureThroughFrame(602);
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->measureKind, mkLength);
    EXPECT_EQ(GetNthParent(length, 1), ab);
    // The root of 30² + 40² is 50.
    EXPECT_NEAR(length->value, 50, 1e-9);
    EXPECT_EQ(dravel.undoList->action, uaWrite);
    b->position = RealPoint{60, 80};
    // Writing the position directly recomputes nothing. The segment comes first because the
    // measurement takes its value from it; in the other order the length would still read 50. The
    // new end (60, 80) gives 100.
    RecomputeObject(*ab);
    RecomputeObject(*length);
    EXPECT_NEAR(length->value, 100, 1e-9);

    // The colour items reach the selection through the frame's hook.
    Select({ab});
    // Called straight on the hook, with no routing in between; the value passed ends up in the
    // object's style byte.
    GetFrameCommandHooks().setSelectionColour(8);
    EXPECT_EQ(ab->styleByte, 8);
}

TEST_F(DravelCommandsTest, object_info_needs_exactly_one_object)
{
    std::vector<GeoObject*> shown;
    // Records the object in place of showing a window, so the test can tell which object was
    // passed on.
    GetMouseToolHooks().showObjectInfo = [&](GeoObject* o) { shown.push_back(o); };
    PointObject* a = Point(0, 0);
    PointObject* b = Point(10, 0);
    struct Case {
        std::vector<GeoObject*> selection;
        bool beeps;
    } cases[] = {{{}, true}, {{a}, false}, {{a, b}, true}};
    for (const Case& c : cases) {
        Select(c.selection);
        beeps = 0;
        shown.clear();
        ASSERT_TRUE(Command(cmObjectInfo, true));
        EXPECT_EQ(beeps, c.beeps ? 1 : 0);
        // With none or two objects selected the hook must not be reached at all; the command only
        // beeps.
        EXPECT_EQ(shown, c.beeps ? std::vector<GeoObject*>{} : c.selection);
    }
}

TEST_F(DravelCommandsTest, work_of_other_parts_goes_through_the_hooks_with_its_arguments)
{
    std::vector<std::string> calls;
    DravelCommandHooks& h = GetDravelCommandHooks();
    // Shift is reported as held by the key state service as well as in ShiftDown below, so the
    // expected plus signs do not depend on which of the two a command reads.
    bool shiftNow = true;
    GetKeyStateServices().shiftHeld = [&] { return shiftNow; };
    h.cutOrCopy = [&](bool cut, bool shift) { calls.push_back(std::string(cut ? "cut" : "copy") + (shift ? "+" : "")); };
    h.pasteObjects = [&] { calls.push_back("paste"); };
    // The kind is not the command id: 503 arrives here as kind 2. The grid commands are mapped as
    // well, 730 to kind 2 and 731 to kind 1.
    h.transformSelection = [&](int kind, bool shift) {
        calls.push_back("transform " + std::to_string(kind) + (shift ? "+" : ""));
    };
    h.constructLocus = [&](bool shift) { calls.push_back(std::string("locus") + (shift ? "+" : "")); };
    h.showHelpTopic = [&](int32_t context) { calls.push_back("help " + std::to_string(context)); };
    h.makeScript = [&](bool shift) { calls.push_back(std::string("script") + (shift ? "+" : "")); };
    h.setGridKind = [&](int kind) { calls.push_back("grid " + std::to_string(kind)); };
    h.printDrawing = [&](Dravel* d) { calls.push_back(d == &dravel ? "print" : "print elsewhere"); };
    ShiftDown = 1;   // the state when the menu opened
    // Each command must reach its hook exactly once and in this order, since the list is compared
    // as a whole.
    for (int32_t id : {cmCut, cmCopy, cmPaste, 503, cmLocus, cmConstructHelp, 800, 730, 731, cmPrint})
        ASSERT_TRUE(Command(id));
    EXPECT_EQ(calls, (std::vector<std::string>{"cut+", "copy+", "paste", "transform 2+", "locus+", "help 420",
                                               "script+", "grid 2", "grid 1", "print"}));

    // The commands that need memory do nothing while it is low, after saying so.
    calls.clear();
    // With memory low the hooks must not be reached, although Command still reports the ids as
    // handled.
    LowMemory = 1;
    for (int32_t id : {cmCut, cmCopy, cmPaste, 800, cmPrint})
        ASSERT_TRUE(Command(id));
    LowMemory = 0;
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(messages.shown().empty());
}

TEST_F(DravelCommandsTest, snap_to_grid_inverts_the_flag_and_the_tick)
{
    int ensured = 0;
    // Adds 1 for a call that asks for the grid and 100 for one that does not, so the final sum of
    // 2 can only mean two calls that both asked for it.
    GetDravelCommandHooks().ensureCoordinateSystem = [&](bool showGrid) { ensured += showGrid ? 1 : 100; };
    ASSERT_TRUE(Command(cmSnapToGrid));
    // Two runs are needed to show that the command inverts the flag and does not merely set it.
    EXPECT_EQ(dravel.snapToGrid, 1);
    EXPECT_TRUE(Ticked(cmSnapToGrid));
    ASSERT_TRUE(Command(cmSnapToGrid));
    EXPECT_EQ(dravel.snapToGrid, 0);
    EXPECT_FALSE(Ticked(cmSnapToGrid));
    EXPECT_EQ(ensured, 2);
}

TEST_F(DravelCommandsTest, script_tool_folder_keeps_the_preference_within_its_limit)
{
    Prefs.hasScriptToolFolder = 0;
    Prefs.scriptToolFolder.clear();
    Prefs.dirty = 0;
    // The drawing's palette holds the script tool: the command leaves it.
    ToolsPalette palette(&dravel, true);
    // Puts the palette on the script tool first, so the later move to button 1 is visibly the
    // command's doing.
    palette.SelectTool(tkScriptTool);
    ASSERT_EQ(palette.currentButton(), 7);
    // 78 ASCII bytes and then a two-byte character that would end past byte 79.
    const std::string chosen = std::string(78, 'a') + "\xB5\xE3" + "b";
    GetDravelCommandHooks().chooseScriptToolFolder = [&](uint8_t& has, std::string& folder) {
        has = 1;
        folder = chosen;
        // True reports that a folder was chosen; the values written through the references are
        // then taken into the preferences.
        return true;
    };
    ASSERT_TRUE(Command(1001));
    EXPECT_EQ(Prefs.hasScriptToolFolder, 1);
    // The limit is 79 bytes. A plain cut there would keep the first byte of the two-byte character
    // without its second, so the whole character goes and 78 bytes remain.
    EXPECT_EQ(Prefs.scriptToolFolder, std::string(78, 'a'));
    // Marks the preferences as changed, so the new folder counts as something to be saved.
    EXPECT_EQ(Prefs.dirty, 1);
    EXPECT_EQ(palette.currentButton(), 1);
    EXPECT_EQ(palette.currentKind(), tkTranslateArrow);
    // Prefs outlives the test and TearDown does not touch these fields, so they are put back here.
    Prefs.hasScriptToolFolder = 0;
    Prefs.scriptToolFolder.clear();
    Prefs.dirty = 0;
}

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

// The component popup of a coordinates measurement: the form's name (for
// (x, y) the axes' names) greyed above one item per component.
TEST_F(DravelCommandsTest, a_component_menu_lists_the_forms_components_under_its_name)
{
    // The coordinates measurement needs axes in the drawing, and the same object later becomes the
    // parent of the two labelled axes.
    CoordSystemObject* cs = Axes();
    PointObject* a = Point(150, 50);
    Select({a});
    Measurement* coords = MeasureThroughFrame(612);
    ASSERT_NE(coords, nullptr);
    // Turns a menu into strings that can be compared: the text converted from GBK to UTF-8, then #
    // and the id when it is not 0. A separator becomes a dash.
    auto texts = [](const Menu& m) {
        std::vector<std::string> t;
        for (const MenuItem& i : m.items)
            t.push_back(i.IsSeparator() ? "-" : GbkToUtf8(i.text) + (i.id ? "#" + std::to_string(i.id) : ""));
        return t;
    };
    // The second argument is the base of the ids: each component adds its own fixed number to it,
    // so x gets 301 and y 302.
    MenuHandle menu = BuildComponentMenu(coords, 300);
    ASSERT_TRUE(menu);
    EXPECT_EQ(texts(*menu), (std::vector<std::string>{"(x, y)", "-", "x#301", "y#302"}));
    // The heading only names the form, so it carries no id and cannot be chosen.
    EXPECT_FALSE(menu->items[0].IsEnabled());

    // With axes of their own the names are the axes' labels.
    for (auto [construction, name] : {std::pair{ckAxisX, "t"}, std::pair{ckAxisY, "s"}}) {
        // An axis is a straight object's record of its own kind.
        GeoObject* axis = NewConstructedObject(okStraight, static_cast<uint8_t>(construction), tiAxis, 1);
        ASSERT_NE(axis, nullptr);
        axis->kind = okAxis;
        // The link is made in both directions by hand: the axis names the coordinate system as its
        // first parent, and the next line enters the axis among that system's dependants.
        LinkCellAt(axis->parentChain)->first = cs;
        AddDependent(cs, axis);
        std::snprintf(axis->label.text, sizeof axis->label.text, "%s", name);
    }
    // Built anew because the names are read when the menu is made. The new base moves the ids to
    // 401 and 402, with the same component numbers as before.
    menu = BuildComponentMenu(coords, 400);
    EXPECT_EQ(texts(*menu), (std::vector<std::string>{"(t, s)", "-", "t#401", "s#402"}));

    // A line's equation in the form y = mx + b.
    GeoObject* ab = Join(a, Point(250, 150));
    Select({ab});
    // Set before measuring, because a new equation takes its form from the drawing's default.
    CurrentDravel->lineEquationForm = efSlopeIntercept;
    Measurement* line = MeasureThroughFrame(613);
    ASSERT_NE(line, nullptr);
    menu = BuildComponentMenu(line, 300);
    // The slope and the intercept have the numbers 5 and 6, so an id tells which component it is
    // and not its place in the menu: 300 + 5 and 300 + 6.
    EXPECT_EQ(texts(*menu), (std::vector<std::string>{"y = mx + b", "-", "m#305", "b#306"}));
}

} // namespace
} // namespace vistrel
