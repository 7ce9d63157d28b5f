// Action buttons and animations through the real drag engine, on a drawing
// without a window: the motion loop is scripted and the clock injected.
#include "commands/action_buttons.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "commands/commands_services.h"
#include "geometry/animation.h"
#include "geometry/drag_engine.h"
#include "geometry/drag_propagation.h"
#include "geometry/install_geometry_hooks.h"
#include "geometry/locus.h"
#include "geometry/recompute.h"
#include "model/messages.h"
#include "model/shell_hooks.h"
#include "model/type_tree.h"
#include "model/undo_records.h"
#include "platform/motion_loop.h"
#include "tests/geometry/construct_fixture.h"

namespace vistrel {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Runs buttons and animations with the real geometry code while input and time are under the
// test's control. The tests wrap the movement or animation step to record each frame and to queue
// a click or key at a chosen one.
class ActionButtonsTest : public test::ConstructTest {
protected:
    void SetUp() override
    {
        ConstructTest::SetUp();
        InstallGeometryHooks();
        InstallDragEngineHooks();
        InstallActionButtonServices();
        ASSERT_TRUE(LoadTypeTable());
        ASSERT_TRUE(LoadPropagationTables());
        ASSERT_TRUE(AllocAnimationTable());
        GetRenderHooks().hasOffWorld = [] { return true; };
        // Each reading moves the clock on by 7, so code that waits by polling the time finishes
        // without any real delay.
        GetShellHooks().tickCount = [this] { return now += 7; };
        SetMotionLoop(&loop);
        loop.SetButtonDown(false);
        PointerMode = pmIdle;
        ShiftDown = 1;   // no dialogs: fast, both ways on open paths
    }
    void TearDown() override
    {
        // The hooks are global and outlive the fixture, while the loop and the clock's lambda
        // belong to it. They are detached here so that nothing later reaches a destroyed object.
        // Putting MovementStep back also lets a test leave its own wrapper installed.
        SetMotionLoop(nullptr);
        GetActionButtonHooks() = ActionButtonHooks{};
        GetDragEngineHooks().movementStep = MovementStep;
        GetShellHooks().tickCount = nullptr;
        GetRenderHooks().hasOffWorld = nullptr;
        ShiftDown = 0;
        PointerMode = pmIdle;
        FreeAnimationTable();
        FreePropagationTables();
        ConstructTest::TearDown();
    }
    PointObject* Named(PointObject* p, const char* name)
    {
        std::strcpy(p->label.text, name);
        return p;
    }
    // The order of the vector is the order of selection. The last object given ends up at the head
    // of the selection, and the chain runs back from it through scratchNext.
    void Select(const std::vector<GeoObject*>& objects)
    {
        DeselectAll();
        for (GeoObject* o : objects)
            AddToSelection(o);
    }
    // The selection becomes the new button's parents, so its order matters. A refusal is only
    // recorded as a failure and the result may then be nullptr, which is why callers that go on to
    // use the button check it first.
    ActionButton* Button(uint8_t type, const std::vector<GeoObject*>& selection)
    {
        Select(selection);
        ActionButton* b = nullptr;
        EXPECT_TRUE(NewActionButton(SelectionAsChain(false), b, type));
        return b;
    }
    // Runs the series pending in the drawing to its end, one member per step.
    int RunSeries()
    {
        int steps = 0;
        while (dravel.pendingButton && steps < 100) {
            RunSeriesStep();
            ++steps;
        }
        return steps;
    }

    ScriptedMotionLoop loop;
    // The injected clock, in milliseconds.
    uint32_t now = 1000;
};

TEST_F(ActionButtonsTest, a_move_button_moves_its_point_to_the_destination_in_its_steps)
{
    PointObject* p = Named(Point(100, 100), "P");
    PointObject* q = Named(Point(160, 180), "Q");
    ActionButton* b = Button(abMove, {p, q});   // P selected before its destination Q
    ASSERT_NE(b, nullptr);
    // The speed sits in the high byte and the number of pairs in the low one, so speed 2 with one
    // pair gives 513.
    EXPECT_EQ(b->count, 2 * 256 + 1);           // fast, one pair
    EXPECT_EQ(std::string(b->label.text), ResString(2192) + " P" + ResString(2482) + "Q");
    EXPECT_EQ(dravel.selection, b);
    EXPECT_EQ(dravel.undoList->action, uaCreate);

    std::vector<int16_t> frames;
    std::vector<float> xs;
    // The real step runs first, so the recorded index and translation are those of the frame just
    // made. The translation is counted from the point's start, hence the 100 added to it.
    GetDragEngineHooks().movementStep = [&](GeoObject* leader, DragParameters& params) {
        MovementStep(leader, params);
        frames.push_back(MovementStepIndex);
        xs.push_back(static_cast<float>(100 + params.translation.x));
    };
    PerformActionButton(b);
    // 100 pixels at 5 a step.
    ASSERT_EQ(frames.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(frames[i], i + 1);
    // The tenth of 20 frames is halfway: 100 + 60 * 10 / 20 = 130.
    EXPECT_NEAR(xs[9], 130, 1e-3);
    EXPECT_NEAR(p->position.x, 160, 1e-3);
    EXPECT_NEAR(p->position.y, 180, 1e-3);
    // The run must leave no trace: its table is released, and the pointer and drag modes are back
    // at their resting values.
    EXPECT_EQ(MovementTable, nullptr);
    EXPECT_EQ(PointerMode, pmIdle);
    EXPECT_EQ(dravel.dragMode, dmTranslate);
    EXPECT_EQ(dravel.undoList->action, uaTranslate);   // undo takes P back

    // At its destination: nothing moves, and the user is told.
    box->Clear();
    // The recording wrapper is still installed, so an empty list after the second run proves that
    // no step was made.
    frames.clear();
    PerformActionButton(b);
    EXPECT_TRUE(frames.empty());
    ASSERT_EQ(box->shown().size(), 1u);
    EXPECT_EQ(box->last().text, ResString(1149 + 45));
}

TEST_F(ActionButtonsTest, a_move_stopped_by_a_click_still_ends_on_the_destination)
{
    PointObject* p = Named(Point(100, 100), "P");
    PointObject* q = Named(Point(160, 180), "Q");
    ActionButton* b = Button(abMove, {p, q});
    std::vector<int16_t> frames;
    GetDragEngineHooks().movementStep = [&](GeoObject* leader, DragParameters& params) {
        MovementStep(leader, params);
        frames.push_back(MovementStepIndex);
        // Queued from inside the fifth step, the press arrives in the middle of the run. Testing
        // for equality queues it just once, though the wrapper is called again for the last frame.
        if (frames.size() == 5)
            loop.QueuePress(POINT{300, 300});
    };
    PerformActionButton(b);
    // The click skips steps 6 to 19 but not the last one. Stopping dead at step 5 would have left
    // P at (115, 120), a quarter of the way.
    EXPECT_EQ(frames, (std::vector<int16_t>{1, 2, 3, 4, 5, 20}));
    EXPECT_NEAR(p->position.x, 160, 1e-3);
    EXPECT_NEAR(p->position.y, 180, 1e-3);
}

TEST_F(ActionButtonsTest, an_instant_move_jumps_in_one_frame_and_a_free_button_refuses)
{
    PointObject* p = Named(Point(100, 100), "P");
    PointObject* q = Named(Point(400, 100), "Q");
    // With Shift up the speed is asked for, so the dialog hook set next gets its turn.
    ShiftDown = 0;
    GetActionButtonHooks().runMoveSpeedDialog = [](uint8_t& speed) {
        speed = 3;
        return true;
    };
    ActionButton* b = Button(abMove, {p, q});
    ASSERT_NE(b, nullptr);
    int frames = 0;
    GetDragEngineHooks().movementStep = [&](GeoObject* leader, DragParameters& params) {
        MovementStep(leader, params);
        ++frames;
    };
    PerformActionButton(b);
    // The way is 300 pixels, which at 5 a step would take 60 frames; speed 3 makes it in one.
    EXPECT_EQ(frames, 1);
    EXPECT_FLOAT_EQ(p->position.x, 400);

    // A cancelled speed dialog makes no button.
    GetActionButtonHooks().runMoveSpeedDialog = [](uint8_t&) { return false; };
    // Making the first button left that button selected, so the points have to be selected anew.
    Select({q, p});
    ActionButton* none = nullptr;
    EXPECT_FALSE(NewActionButton(SelectionAsChain(false), none, abMove));

    // Without its parents a button is free and does nothing.
    b->construction = ckFree;
    box->Clear();
    PerformActionButton(b);
    ASSERT_EQ(box->shown().size(), 1u);
    EXPECT_EQ(box->last().text, ResString(1187));
}

TEST_F(ActionButtonsTest, a_point_that_cannot_move_freely_makes_no_move_button)
{
    PointObject* a = Point(100, 100);
    PointObject* c = Point(200, 100);
    GeoObject* mid = Make(okPoint, ckMidpoint, tiMidpoint, {Join(a, c)});
    PointObject* q = Point(300, 300);
    Select({mid, q});
    ActionButton* b = nullptr;
    // The midpoint's place follows from its segment, so it cannot be sent to Q and the button is
    // refused.
    EXPECT_FALSE(NewActionButton(SelectionAsChain(false), b, abMove));
    ASSERT_EQ(box->shown().size(), 1u);
    EXPECT_EQ(box->last().title, ResString(1620));
    // The chain is given back in its order.
    EXPECT_EQ(dravel.selection, q);
    // SelectionAsChain took the selection to build the chain, so a refusal has to restore both the
    // head and the links, or the user's selection would be lost or reversed.
    EXPECT_EQ(q->scratchNext, mid);
}

TEST_F(ActionButtonsTest, show_and_hide_buttons_and_a_series_run_in_selection_order)
{
    PointObject* a = Point(10, 10);
    PointObject* b = Point(20, 20);
    PointObject* c = Point(30, 30);
    ActionButton* hideA = Button(abHide, {a});
    ActionButton* hideB = Button(abHide, {b});
    ActionButton* hideC = Button(abHide, {c});
    ActionButton* showAll = Button(abShow, {a, b, c});
    ActionButton* series = Button(abSeries, {hideA, hideB, hideC});
    ASSERT_NE(series, nullptr);
    EXPECT_EQ(series->count, 3);
    // The pause belongs to the member it follows, not to the series, so only the step that runs
    // hideB should be long.
    hideB->param1.words[0] = 2;   // two seconds after it runs

    std::vector<std::string> seen;
    std::vector<uint32_t> times;
    // Performing a series only marks it as pending; its members run later, one for each
    // RunSeriesStep.
    PerformActionButton(series);
    EXPECT_EQ(dravel.pendingButton, series);
    int steps = 0;
    // The limit of 10 turns a series that never finishes into a failed comparison instead of a
    // hang.
    while (dravel.pendingButton && steps < 10) {
        const uint32_t before = now;
        RunSeriesStep();
        times.push_back(now - before);
        seen.push_back(std::string(a->hidden ? "a" : "") + (b->hidden ? "b" : "") + (c->hidden ? "c" : ""));
        ++steps;
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "ab", "abc"}));
    EXPECT_LT(times[0], 100u);
    // The wait happens inside the step that hid B. At 7 a reading it takes about 286 readings of
    // the clock, while the other two steps must stay below 15.
    EXPECT_GE(times[1], 2000u);   // the pause after B's button
    EXPECT_LT(times[2], 100u);
    EXPECT_EQ(dravel.pendingButton, nullptr);

    // Show brings them back with one undo step; shown already, none.
    PerformActionButton(showAll);
    EXPECT_FALSE(a->hidden || b->hidden || c->hidden);
    EXPECT_EQ(dravel.undoList->action, uaShow);
    // Comparing the newest undo record before and after shows whether the second press, which
    // changes nothing, added one.
    UndoRecord* last = dravel.undoList;
    PerformActionButton(showAll);
    EXPECT_EQ(dravel.undoList, last);
}

TEST_F(ActionButtonsTest, a_series_inside_a_series_resumes_the_outer_one)
{
    PointObject* a = Point(10, 10);
    PointObject* b = Point(20, 20);
    PointObject* c = Point(30, 30);
    ActionButton* hideA = Button(abHide, {a});
    ActionButton* hideB = Button(abHide, {b});
    ActionButton* hideC = Button(abHide, {c});
    ActionButton* inner = Button(abSeries, {hideA, hideB});
    ActionButton* outer = Button(abSeries, {inner, hideC});
    PerformActionButton(outer);
    std::vector<GeoObject*> pending;
    // Three points are hidden in four steps, because starting the inner series takes a step of its
    // own. The pending button is noted after each step, so the hand-back to the outer series shows
    // at the third.
    for (int i = 0; i < 10 && dravel.pendingButton; ++i) {
        RunSeriesStep();
        pending.push_back(dravel.pendingButton);
    }
    EXPECT_TRUE(a->hidden && b->hidden && c->hidden);
    // outer starts inner, inner runs A and B and hands back to outer, which runs C.
    EXPECT_EQ(pending, (std::vector<GeoObject*>{inner, inner, outer, nullptr}));
}

TEST_F(ActionButtonsTest, a_deleted_pending_button_is_forgotten)
{
    PointObject* a = Point(10, 10);
    ActionButton* hideA = Button(abHide, {a});
    ActionButton* series = Button(abSeries, {hideA});
    PerformActionButton(series);
    // The tag alone stands for the deletion; the object stays in memory. The step has to notice
    // it, drop the pending button and leave A visible.
    series->deletedTag = 1;
    RunSeriesStep();
    EXPECT_EQ(dravel.pendingButton, nullptr);
    EXPECT_FALSE(a->hidden);
    series->deletedTag = 0;
}

// Animations --------------------------------------------------------------------------

TEST_F(ActionButtonsTest, animate_pairs_each_point_with_the_path_selected_after_it)
{
    PointObject* e1 = Point(0, 0);
    PointObject* e2 = Point(100, 0);
    StraightObject* s = Join(e1, e2);
    PointObject* o = Point(300, 300);
    CircleObject* c = CircleThrough(o, Point(350, 300));
    PointObject* a = Point(50, 50);
    PointObject* b = Point(60, 60);
    // A point may be selected before or after its path: here A comes before the segment and B
    // after the circle. Taken from the end the order is B, circle, segment, A, which splits into
    // two pairs.
    Select({a, s, c, b});
    BuildAnimationList();
    ASSERT_EQ(AnimationCount, 2);
    // Walked from the last selected: B on c, then A on s.
    EXPECT_EQ(AnimationTable[0].point, b);
    EXPECT_EQ(AnimationTable[0].path, c);
    // The default mode follows the path: a closed circle is run round and round, an open segment
    // back and forth.
    EXPECT_EQ(AnimationTable[0].mode, amLoop);
    EXPECT_EQ(AnimationTable[1].point, a);
    EXPECT_EQ(AnimationTable[1].path, s);
    EXPECT_EQ(AnimationTable[1].mode, amBackAndForth);
    EXPECT_EQ(AnimationTable[1].speed, 2);
    EXPECT_EQ(AnimationSentence(2).empty(), false);
}

TEST_F(ActionButtonsTest, a_point_on_a_segment_runs_back_and_forth_until_esc)
{
    PointObject* e1 = Point(100, 100);
    PointObject* e2 = Point(200, 100);
    StraightObject* s = Join(e1, e2);
    GeoObject* p = Make(okPoint, ckPointOnStraight, tiPoint, {s});
    std::vector<float> params;
    GetDragEngineHooks().animationStep = [&](GeoObject* leader, DragParameters& dp) {
        AnimationStep(leader, dp);
        params.push_back(leader->param1.real);
        // A full run there and back is 40 steps, so 45 cover the turn at both ends and the start
        // of a second round.
        if (params.size() == 45)
            loop.QueueKey(mkEscape, true);
    };
    Select({p, s});
    StartAnimation(0);
    // The wrapper refers to this test's locals, so the plain step goes back once the run is over.
    GetDragEngineHooks().animationStep = AnimationStep;
    // A segment of 100 pixels quickly: max(3, 20) + 1 = 21 steps.
    EXPECT_EQ(AnimationTable[0].steps, 21);
    ASSERT_EQ(params.size(), 45u);
    // From where the point stood (its parameter 0): 1, 2 ... 20, 19 ... 0, 1 ...
    std::vector<float> expected;
    // The cycle rises for 20 steps and falls for 20. Step 20 gives 1, step 21 gives (40 - 21) / 20
    // = 0.95, step 40 gives 0 again and step 45 gives 0.25.
    for (int k = 1; k <= 45; ++k) {
        const int c = k % 40;
        expected.push_back((c < 21 ? c : 40 - c) / 20.0f);
    }
    for (int k = 0; k < 45; ++k)
        EXPECT_NEAR(params[k], expected[k], 1e-5) << k;
    EXPECT_EQ(PointerMode, pmIdle);
    // The point and its path are selected again.
    EXPECT_TRUE(IsSelected(p));
    EXPECT_TRUE(IsSelected(s));
    // Releases the key, which was only ever pressed above.
    loop.QueueKey(mkEscape, false);
}

TEST_F(ActionButtonsTest, a_point_on_a_circle_runs_counter_clockwise_and_returns_after_a_pass)
{
    PointObject* o = Point(200, 200);
    CircleObject* c = CircleThrough(o, Point(300, 200));
    // On the circle to the right of the centre.
    GeoObject* p = Make(okPoint, ckPointOnCircle, tiPoint, {c});
    p->param1.words[0] = 10000;
    p->param1.words[1] = 0;
    // Turns the parameter just set into a position, so the point already stands on the circle when
    // the animation starts.
    RecomputeObject(*p);
    std::vector<RealPoint> at;
    int limit = 0;
    GetDragEngineHooks().animationStep = [&](GeoObject* leader, DragParameters& dp) {
        AnimationStep(leader, dp);
        at.push_back(RealPoint{AsPoint(leader)->position.x + dp.translation.x,
                               AsPoint(leader)->position.y + dp.translation.y});
        // The limit is captured by reference and still 0 here; it gets its value below, before the
        // run starts.
        if (static_cast<int>(at.size()) == limit)
            loop.QueueKey(mkEscape, true);
    };
    // Around a circle of radius 100 quickly: 2 pi 100 / 5 steps.
    const int n = static_cast<int>(std::lround(2 * kPi * 100 / 5));
    limit = n;
    Select({p, c});
    StartAnimation(0);
    EXPECT_EQ(AnimationTable[0].steps, n);
    ASSERT_EQ(static_cast<int>(at.size()), n);
    // Screen y grows downwards, so a smaller y means the point went up.
    EXPECT_LT(at[0].y, 200);                 // up first: counter-clockwise on the screen
    EXPECT_NEAR(at[n - 1].x, 300, 1e-3);     // back at the start after n steps
    EXPECT_NEAR(at[n - 1].y, 200, 1e-3);
    loop.QueueKey(mkEscape, false);
}

TEST_F(ActionButtonsTest, an_animation_that_runs_once_stops_by_itself_with_a_beep)
{
    PointObject* e1 = Point(100, 100);
    PointObject* e2 = Point(200, 100);
    StraightObject* s = Join(e1, e2);
    GeoObject* p = Make(okPoint, ckPointOnStraight, tiPoint, {s});
    Select({p, s});
    // The hook stands in for the user's choice by changing the table entry directly. The mode must
    // then reach the button's own entry, which is checked below.
    GetActionButtonHooks().runAnimationDialog = [] {
        AnimationTable[0].mode = amLimited;
        return true;
    };
    // With Shift down the dialog would be passed over and the mode would stay back and forth.
    ShiftDown = 0;
    StartAnimation(1);   // into a button
    ASSERT_NE(dravel.selection, nullptr);
    ActionButton* b = AsButton(dravel.selection);
    ASSERT_EQ(b->kind, okButton);
    EXPECT_EQ(b->buttonType, abAnimate);
    EXPECT_EQ(b->count, 1);
    EXPECT_EQ(ButtonEntries(b)[0].direction, amLimited);
    int frames = 0;
    GetDragEngineHooks().animationStep = [&](GeoObject* leader, DragParameters& dp) {
        AnimationStep(leader, dp);
        ++frames;
    };
    beeps = 0;
    PerformActionButton(b);
    GetDragEngineHooks().animationStep = AnimationStep;
    // No key or click is queued, so the end comes from the mode itself: one pass of a 100 pixel
    // segment, 100 / 5 + 1 = 21 steps.
    EXPECT_EQ(frames, 21);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(PointerMode, pmIdle);
}

TEST_F(ActionButtonsTest, impossible_animations_are_explained_and_the_selection_kept)
{
    PointObject* e1 = Point(100, 100);
    PointObject* e2 = Point(200, 100);
    StraightObject* s = Join(e1, e2);
    GeoObject* mid = Make(okPoint, ckMidpoint, tiMidpoint, {s});
    StraightObject* elsewhere = Join(Point(0, 300), Point(100, 300));
    PointObject* x = Point(300, 300);
    StraightObject* alongX = Join(x, e1);
    struct Case {
        const char* what;
        std::vector<GeoObject*> selection;
        int32_t title;
    };
    // A midpoint is fixed by its segment and cannot follow another path. In the second case the
    // path is built on the point, so moving the point would move its own path. The message title
    // tells the two refusals apart.
    for (const Case& k : {Case{"a midpoint", {mid, elsewhere}, 1652}, Case{"a path through the point", {x, alongX}, 1636}}) {
        SCOPED_TRACE(k.what);
        box->Clear();
        Select(k.selection);
        StartAnimation(0);
        ASSERT_EQ(box->shown().size(), 1u);
        EXPECT_EQ(box->last().title, ResString(k.title));
        // The last object selected must be at the head again, as it was before the attempt.
        EXPECT_EQ(dravel.selection, k.selection.back());
        EXPECT_EQ(PointerMode, pmIdle);
    }
}

TEST_F(ActionButtonsTest, paths_of_no_length_and_polygons_of_many_corners_animate_without_harm)
{
    // Two ends in one place: a segment of no length.
    PointObject* e1 = Point(100, 100);
    PointObject* e2 = Point(100, 100);
    StraightObject* s = AsStraight(Make(okStraight, ckFree, tiSegment, {}));
    // The segment has no parents to take its ends from, so both are set by hand and it is marked
    // as defined below.
    s->position = s->position2 = e1->position;
    s->straightKind = strSegment;
    s->defined = 1;
    PointObject* free = Point(100, 100);
    (void)e2;
    Select({free, s});
    // Pressed before the start, so the back and forth run ends at once instead of going on for
    // ever.
    loop.QueueKey(mkEscape, true);
    StartAnimation(0);
    loop.QueueKey(mkEscape, false);
    // The length adds no steps, so the minimum holds: max(3, 0) + 1 = 4. The point must also keep
    // a usable position, with no division by the zero length.
    EXPECT_EQ(AnimationTable[0].steps, 4);
    EXPECT_FLOAT_EQ(free->position.x, 100);

    // A polygon of 40 corners: more than a block of edge fractions holds.
    std::vector<GeoObject*> corners;
    for (int i = 0; i < 40; ++i)
        corners.push_back(Point(static_cast<float>(300 + 90 * std::cos(2 * kPi * i / 40)),
                                static_cast<float>(300 + 90 * std::sin(2 * kPi * i / 40))));
    InteriorObject* poly = AsInterior(NewInterior(ckPolygonInterior, 40));
    ASSERT_NE(poly, nullptr);
    // This polygon is filled in by hand too: world corners first, then the screen corners derived
    // from them, and the bounds once all 40 are in place.
    for (int i = 0; i < 40; ++i) {
        InteriorWorldVertices(poly)[i] = AsPoint(corners[i])->position;
        RealPointToPoint(InteriorWorldVertices(poly)[i], InteriorScreenVertices(poly)[i]);
    }
    poly->construction = ckFree;
    poly->defined = 1;
    UpdateInteriorBounds(poly);
    AddObject(poly);
    // Starts exactly on corner 0, at 300 + 90.
    PointObject* walker = Point(390, 300);
    int frames = 0;
    GetDragEngineHooks().animationStep = [&](GeoObject* leader, DragParameters& dp) {
        AnimationStep(leader, dp);
        if (++frames == 30)
            loop.QueueKey(mkEscape, true);
    };
    Select({walker, poly});
    StartAnimation(0);
    GetDragEngineHooks().animationStep = AnimationStep;
    loop.QueueKey(mkEscape, false);
    EXPECT_EQ(frames, 30);
    // The block of edge fractions is gone from the entry once the run is over.
    EXPECT_EQ(AnimationTable[0].edgeFractions, nullptr);
    // The walker stays on the polygon's outline, within its circle.
    EXPECT_LE(std::hypot(walker->position.x - 300, walker->position.y - 300), 90.01);
    // The nearest points of the outline are the middles of its edges, at 90 * cos(pi / 40), about
    // 89.72 from the centre; the corners are at 90. A walker on the outline stays between the two,
    // give or take 0.01.
    EXPECT_GE(std::hypot(walker->position.x - 300, walker->position.y - 300), 90 * std::cos(kPi / 40) - 0.01);
}

} // namespace
} // namespace vistrel
