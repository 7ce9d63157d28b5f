/*
 * Drives the pane's press, double-click, caption-box and auto-scroll entry points and checks what
 * they leave behind: objects, selection, undo depth, label numbering, hook calls and globals such
 * as DragStartDeadline. A tool that tracks the pointer takes its moves and its release from the
 * scripted loop inside the press call, so a test queues them first and inspects the drawing once
 * the call has returned. Hooks are lambdas that record into test locals. The last two tests need
 * neither drawing nor loop, because corner hits and scroll offsets are computed from their
 * arguments alone.
 */
#include "commands/mouse_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "commands/commands_services.h"
#include "commands/tools_palette.h"
#include "geometry/drag_engine.h"
#include "model/label_class.h"
#include "model/payload_records.h"
#include "model/undo_engine.h"
#include "platform/motion_loop.h"
#include "render/markup/text_device.h"
#include "render/selection_marks.h"
#include "tests/geometry/construct_fixture.h"

namespace vistrel {
namespace {

// The hooks, the registered loop and the drag globals outlive a test, so they are reset on both
// sides of it. Otherwise a deadline armed by one press would be taken for the result of the next
// test's press.
class MouseToolsTest : public test::ConstructTest {
protected:
    void SetUp() override
    {
        ConstructTest::SetUp();
        GetMouseToolHooks() = MouseToolHooks{};
        SetMotionLoop(&loop);
        DragStartDeadline = 0;
        PointerMode = pmIdle;
    }
    void TearDown() override
    {
        // The loop is a member of this fixture, so it is unregistered before the object goes. The
        // hooks are emptied as well, because the tests' lambdas capture locals by reference and
        // those are gone by now.
        SetMotionLoop(nullptr);
        GetMouseToolHooks() = MouseToolHooks{};
        DragStartDeadline = 0;
        ConstructTest::TearDown();
    }
    // The result follows the order of the drawing's list, in which a newly made object comes
    // first. Tests rely on this when they take element 0 as the point made last.
    std::vector<GeoObject*> Objects(uint8_t kind)
    {
        std::vector<GeoObject*> v;
        for (GeoObject* o = dravel.objects; o; o = o->next)
            if (o->kind == kind)
                v.push_back(o);
        return v;
    }
    std::vector<GeoObject*> Selected()
    {
        std::vector<GeoObject*> v;
        for (GeoObject* o = dravel.selection; o; o = o->selNext)
            v.push_back(o);
        return v;
    }
    // A press whose moves and release the window system has queued already.
    void Gesture(uint8_t tool, POINT from, std::vector<POINT> moves, PressKeys keys = {})
    {
        // The queue has to be complete before PaneMouseDown, since the whole gesture is tracked
        // within that one call. The button is marked as down so that the tool finds a press in
        // progress.
        dravel.tool = tool;
        loop.SetCursor(from);
        loop.SetButtonDown(true);
        // The last entry is the release, not a move: {(150, 100), (200, 100)} queues one move and
        // a release at (200, 100). Writing i + 1 < size() also keeps an empty list from wrapping
        // round, as size() - 1 would in unsigned arithmetic.
        for (size_t i = 0; i + 1 < moves.size(); ++i)
            loop.QueueMove(moves[i]);
        loop.QueueRelease(moves.empty() ? from : moves.back());
        PaneMouseDown(from, keys);
    }
    static POINT P(int x, int y) { return POINT{static_cast<int16_t>(x), static_cast<int16_t>(y)}; }

    ScriptedMotionLoop loop;
};

TEST_F(MouseToolsTest, PointToolMakesAFreePointAndSelectsIt)
{
    dravel.tool = tkPoint;
    PaneMouseDown(P(100, 120), {});
    auto points = Objects(okPoint);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(static_cast<PointObject*>(points[0])->screenPos.x, 100);
    EXPECT_EQ(static_cast<PointObject*>(points[0])->screenPos.y, 120);
    EXPECT_EQ(Selected(), points);
    // A second press on it takes the same point; another one elsewhere replaces the selection.
    PaneMouseDown(P(101, 121), {});
    // The press was one pixel off in both directions, so an existing point is found within a
    // tolerance and not only at its exact position.
    EXPECT_EQ(Objects(okPoint).size(), 1u);
    PaneMouseDown(P(300, 200), {});
    ASSERT_EQ(Objects(okPoint).size(), 2u);
    EXPECT_EQ(Selected().size(), 1u);
    // The flags stand for Shift, Ctrl and Tab in that order, as the other tests use them. With
    // Shift the older point joins the one at (300, 200) instead of replacing it, hence two
    // selected.
    PaneMouseDown(P(100, 120), PressKeys{true, false, false});
    EXPECT_EQ(Selected().size(), 2u);
}

TEST_F(MouseToolsTest, StraightedgeGestureJoinsTwoNewPointsWithOneUndoRecord)
{
    Gesture(tkSegment, P(100, 100), {P(150, 100), P(200, 100)});
    EXPECT_EQ(Objects(okPoint).size(), 2u);
    auto straights = Objects(okStraight);
    ASSERT_EQ(straights.size(), 1u);
    EXPECT_EQ(straights[0]->typeId, tiSegment);
    // Two points and a segment came into being, yet there is one record, so a single undo takes
    // back the whole gesture. Recording must be switched on again afterwards.
    EXPECT_EQ(UndoDepth(), 1);
    EXPECT_EQ(UndoRecording, 1);
    EXPECT_EQ(PointerMode, pmIdle);
    EXPECT_EQ(SelectionMarksHidden, 0);
    EXPECT_FALSE(loop.Captured());
    EXPECT_EQ(loop.Waiting(), 0u);
    EXPECT_EQ(ToolDragAnchor.x, 100);
    EXPECT_EQ(ToolDragPoint.x, 200);
}

TEST_F(MouseToolsTest, StraightedgeWithoutMovementLeavesTheDrawingAsItWas)
{
    // The next label number is kept for comparison because a point that is taken back must also
    // return its number. Otherwise later points would skip a letter or number.
    const int32_t labelNumber = dravel.labelClasses[lcPoint].nextNumber;
    Gesture(tkSegment, P(100, 100), {});
    EXPECT_TRUE(Objects(okPoint).empty());
    EXPECT_EQ(dravel.labelClasses[lcPoint].nextNumber, labelNumber);
    EXPECT_EQ(UndoDepth(), 0);
    EXPECT_EQ(UndoRecording, 1);
}

TEST_F(MouseToolsTest, TheReleaseSnapsToAnExistingPoint)
{
    PointObject* b = Point(200, 100);
    const int before = static_cast<int>(Objects(okPoint).size());
    Gesture(tkLine, P(100, 100), {P(180, 95), P(202, 101)});
    dravel.straightKind = strSegment;
    // Only the press point is new. The release at (202, 101) is two pixels right of b and one
    // below it, so b itself becomes the second point and ToolDragPoint jumps to its position.
    EXPECT_EQ(static_cast<int>(Objects(okPoint).size()), before + 1);
    ASSERT_EQ(Objects(okStraight).size(), 1u);
    EXPECT_EQ(ToolDragPoint.x, b->screenPos.x);
    EXPECT_EQ(ToolDragPoint.y, b->screenPos.y);
    // The straight object holds the second point first.
    EXPECT_EQ(GetNthParent(Objects(okStraight)[0], 1), b);
}

TEST_F(MouseToolsTest, ShiftKeepsTheStraightedgeToMultiplesOf15Degrees)
{
    dravel.tool = tkSegment;
    loop.SetCursor(P(100, 100));
    // Gesture has no way to queue a key, so the events are scripted here. Shift goes in ahead of
    // the first move, which makes it held for the rest of the gesture.
    loop.QueueKey(mkShift, true);
    loop.QueueMove(P(180, 108));
    loop.QueueRelease(P(200, 109));
    PaneMouseDown(P(100, 100), {});
    auto points = Objects(okPoint);
    ASSERT_EQ(points.size(), 2u);
    const POINT end = static_cast<PointObject*>(points[0])->screenPos;
    // The y difference is negated because screen y grows downwards while angles are counted
    // anticlockwise.
    const double angle = std::atan2(-(end.y - 100.0), end.x - 100.0) * 180 / 3.14159265358979;
    // The added 0.5 keeps an angle just under a multiple from wrapping to nearly 15: 14.8 gives
    // 15.3, whose remainder is 0.3, and passes. The raw release at (200, 109) lies at about 5.1
    // degrees and would give 5.6, so the check fails unless the direction was really constrained.
    EXPECT_NEAR(std::fmod(std::fabs(angle) + 0.5, 15.0), 0.5, 1.0) << end.x << "," << end.y;
}

TEST_F(MouseToolsTest, CompassMakesACircleAboutThePressPoint)
{
    Gesture(tkCompass, P(200, 200), {P(230, 200), P(260, 200)});
    auto circles = Objects(okCircle);
    ASSERT_EQ(circles.size(), 1u);
    GeoObject* centre = GetNthParent(circles[0], 1);
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(static_cast<PointObject*>(centre)->screenPos.x, 200);
    EXPECT_EQ(UndoDepth(), 1);
}

TEST_F(MouseToolsTest, EndingOnTheFirstPointMakesNothingAndGivesTheLabelBack)
{
    const int32_t labelNumber = dravel.labelClasses[lcPoint].nextNumber;
    // The pointer travels well away before it comes back to within a pixel of the start. What
    // counts is where the button is released, not whether the pointer moved.
    Gesture(tkSegment, P(100, 100), {P(160, 140), P(101, 101)});
    EXPECT_TRUE(Objects(okPoint).empty());
    EXPECT_TRUE(Objects(okStraight).empty());
    EXPECT_EQ(dravel.labelClasses[lcPoint].nextNumber, labelNumber);
    EXPECT_EQ(UndoDepth(), 0);
}

TEST_F(MouseToolsTest, UndoOfAGestureTakesTheSegmentAndItsNewPoints)
{
    PointObject* a = Point(100, 100);
    Gesture(tkSegment, P(100, 100), {P(200, 100)});
    ASSERT_EQ(Objects(okStraight).size(), 1u);
    ASSERT_EQ(Objects(okPoint).size(), 2u);
    ASSERT_EQ(UndoDepth(), 1);
    UndoCommand();
    EXPECT_TRUE(Objects(okStraight).empty());
    // The existing first point stays; the one made at the release goes.
    EXPECT_EQ(Objects(okPoint), std::vector<GeoObject*>{a});
}

TEST_F(MouseToolsTest, ArrowSelectsArmsADragAndShiftDeselects)
{
    PointObject* a = Point(100, 100);
    dravel.tool = tkTranslateArrow;
    PaneMouseDown(P(101, 100), {});
    EXPECT_EQ(Selected(), std::vector<GeoObject*>{a});
    EXPECT_NE(DragStartDeadline, 0u);
    // The drag starts from the pressed position, x = 101, and not from the point's own x = 100.
    EXPECT_EQ(DragDownPoint.x, 101);
    EXPECT_EQ(PressedOnObject, 1);
    // The deadline is cleared by hand so that the last check speaks of the second press alone: one
    // that deselects must not arm a drag.
    DragStartDeadline = 0;
    PaneMouseDown(P(100, 100), PressKeys{true, false, false});
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(DragStartDeadline, 0u);
}

TEST_F(MouseToolsTest, CtrlTurnsThePointToolIntoAnArrow)
{
    PointObject* a = Point(100, 100);
    dravel.tool = tkPoint;
    PaneMouseDown(P(100, 100), PressKeys{false, true, false});
    EXPECT_EQ(Selected(), std::vector<GeoObject*>{a});
    EXPECT_NE(DragStartDeadline, 0u);
    EXPECT_EQ(Objects(okPoint).size(), 1u);
}

TEST_F(MouseToolsTest, MarqueeSelectsWhatItMeetsAndNothingWhenFlat)
{
    PointObject* a = Point(100, 100);
    PointObject* b = Point(150, 120);
    Point(400, 400);
    // The release makes the marquee (50, 50) to (200, 160), which meets the first two points but
    // not the one at (400, 400).
    Gesture(tkTranslateArrow, P(50, 50), {P(120, 90), P(200, 160)});
    auto sel = Selected();
    EXPECT_EQ(sel.size(), 2u);
    EXPECT_TRUE(a->selPrev && b->selPrev);
    EXPECT_FALSE(loop.Captured());

    DeselectAll();
    Gesture(tkTranslateArrow, P(50, 50), {P(200, 50)});
    EXPECT_TRUE(Selected().empty());
}

TEST_F(MouseToolsTest, TabAndTheTextToolRouteToTheTextTool)
{
    std::vector<POINT> clicks;
    GetMouseToolHooks().textToolClick = [&](POINT p) { clicks.push_back(p); };
    dravel.tool = tkPoint;
    PaneMouseDown(P(10, 20), PressKeys{false, false, true});
    dravel.tool = tkText;
    PaneMouseDown(P(30, 40), {});
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[1].x, 30);
    EXPECT_TRUE(Objects(okPoint).empty());
}

TEST_F(MouseToolsTest, PressesOutsideTheViewOrWhileScriptsPlayNeverReachTheTools)
{
    dravel.tool = tkPoint;
    PaneMouseDown(P(700, 10), {});
    EXPECT_TRUE(Objects(okPoint).empty());
    GetMouseToolHooks().scriptPlayerCount = [] { return 1; };
    PaneMouseDown(P(10, 10), {});
    EXPECT_TRUE(Objects(okPoint).empty());
    // The count covers both refused presses together.
    EXPECT_EQ(beeps, 10);
}

TEST_F(MouseToolsTest, ATextBoxDraggedOrACaptionClickedOpensTheCaptionEditor)
{
    CaptionObject* caption = NewCaption(tiCaption, ckFree);
    caption->defined = 1;
    caption->bounds = RECT{100, 100, 200, 140};
    AddObject(caption);
    PointObject* a = Point(300, 300);
    // The view's origin is moved off zero so that drawing and device coordinates differ. A press
    // at (130, 125) becomes (110, 115) on the device, and a release at (190, 170) becomes (170,
    // 160), which are the corners expected below.
    dravel.visibleRect = RECT{20, 10, 660, 490};
    // For the existing caption the offset is the press relative to its top-left corner: (130 -
    // 100, 125 - 100) = (30, 25). Dragging up and left must still give an ordered rectangle, so
    // (60, 80) supplies left and top. The last case ends 3 pixels away in both directions, too
    // little for a box, so it counts as a click and no editor opens.
    struct Case {
        const char* what;
        GeoObject* caption;
        std::vector<POINT> moves;
        bool editsCaption, opensNew, keepsSelection;
        RECT box;  // device coordinates of the new caption
        POINT offset;
    } cases[] = {
        {"a caption", caption, {}, true, false, false, {}, P(30, 25)},
        {"a box", nullptr, {P(150, 150), P(190, 170)}, false, true, false, {110, 115, 170, 160}, {}},
        {"a box up and left", nullptr, {P(60, 80)}, false, true, false, {40, 70, 110, 115}, {}},
        {"a click", nullptr, {P(133, 128)}, false, false, true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeselectAll();
        AddToSelection(a);
        std::vector<std::pair<GeoObject*, POINT>> edits;
        std::vector<RECT> boxes;
        std::vector<POINT> ended;
        std::vector<int> prompts;
        GetMouseToolHooks().editCaptionAt = [&](GeoObject* o, POINT off) { edits.push_back({o, off}); };
        GetMouseToolHooks().openNewCaptionEditor = [&](const RECT& r) { boxes.push_back(r); };
        GetMouseToolHooks().endPanePress = [&](POINT p) { ended.push_back(p); };
        GetMouseToolHooks().setStatusPrompt = [&](int n) { prompts.push_back(n); };
        const POINT at = P(130, 125);
        loop.SetCursor(at);
        loop.SetButtonDown(true);
        for (size_t i = 0; i + 1 < c.moves.size(); ++i)
            loop.QueueMove(c.moves[i]);
        // A press on an existing caption goes to the editor without tracking, so no release is
        // queued for it. One left over would break the check that nothing is waiting.
        if (!c.moves.empty())
            loop.QueueRelease(c.moves.back());
        TrackCaptionBoxDrag(at, c.caption);

        ASSERT_EQ(edits.size(), c.editsCaption ? 1u : 0u);
        if (c.editsCaption) {
            EXPECT_EQ(edits[0].first, caption);
            EXPECT_EQ(edits[0].second, c.offset);
            EXPECT_EQ(ended, std::vector<POINT>{at});
        } else {
            EXPECT_EQ(prompts, std::vector<int>{33});
        }
        ASSERT_EQ(boxes.size(), c.opensNew ? 1u : 0u);
        if (c.opensNew) {
            EXPECT_EQ(boxes[0], c.box);
        }
        // Only the click keeps the selection; opening either editor clears it.
        EXPECT_EQ(Selected().size(), c.keepsSelection ? 1u : 0u);
        EXPECT_EQ(SelectionMarksHidden, 0);
        EXPECT_EQ(loop.Waiting(), 0u);
        EXPECT_FALSE(loop.Captured());
    }
}

TEST_F(MouseToolsTest, APressOnALabelUsesTheTextToolForOnePress)
{
    ToolsPalette palette(&dravel, false);
    palette.SelectTool(tkRotateArrow);
    // A point whose shown label is centred 20 pixels below it, on (300, 300).
    PointObject* a = Point(300, 280);
    a->labelShown = 1;
    a->labelOffsetX = 0;
    a->labelOffsetY = 20;
    a->labelWidth = 20;
    a->labelHeight = 12;
    std::vector<uint8_t> toolAtEdit;
    int clicks = 0;
    std::vector<int> cursors;
    GetMouseToolHooks().textToolClick = [&](POINT) { ++clicks; };
    GetMouseToolHooks().editObjectTextAt = [&](POINT) { toolAtEdit.push_back(dravel.tool); };
    // Installed after SelectTool, so the cursor change made by choosing the tool is not in the
    // list and the recording starts with the press.
    GetToolsPaletteHooks().setCursor = [&](Dravel*, int entry) { cursors.push_back(entry); };
    loop.SetCursor(P(300, 300));
    loop.SetButtonDown(true);
    loop.QueueRelease(P(300, 300));
    PaneMouseDown(P(300, 300), {});
    // The label of a point is dragged by the press, not handed to the text tool's click.
    EXPECT_EQ(clicks, 0);
    // A double-click there edits the label with the text tool.
    PressedOnObject = 1;
    PaneDoubleClick(P(300, 300), {});
    EXPECT_EQ(toolAtEdit, (std::vector<uint8_t>{tkText}));
    // TearDown above resets the mouse tool hooks only, so this one is taken out by hand before the
    // vector it captures goes out of scope.
    GetToolsPaletteHooks().setCursor = nullptr;
    // Each press takes the text tool (cursor 4), shows the label cursor (10)
    // and gives the arrow back (0).
    EXPECT_EQ(cursors, (std::vector<int>{4, 10, 0, 4, 10, 0}));
    EXPECT_EQ(dravel.tool, tkRotateArrow);
    EXPECT_EQ(palette.button(1).CurrentKind(), tkRotateArrow);
    EXPECT_EQ(PreviousTool, tkNone);
}

TEST_F(MouseToolsTest, AHiddenPointShownByAGestureThatMadeNothingIsErasedAndHiddenAgain)
{
    // The crossing of two segments, constructed by a point-tool press, then hidden.
    Join(Point(50, 50), Point(150, 150));
    // The segments run along y = x and y = 200 - x and cross at (100, 100). The press there makes
    // the fifth point, after the four endpoints.
    Join(Point(50, 150), Point(150, 50));
    dravel.tool = tkPoint;
    PaneMouseDown(P(100, 100), {});
    ASSERT_EQ(Objects(okPoint).size(), 5u);
    GeoObject* a = Objects(okPoint)[0];
    ASSERT_EQ(static_cast<PointObject*>(a)->screenPos, P(100, 100));
    a->hidden = 1;
    DeselectAll();
    // Read after the construction, which may have left records of its own, so the final comparison
    // concerns the fruitless gesture alone.
    const int undoDepth = UndoDepth();
    std::vector<std::pair<GeoObject*, uint8_t>> draws;
    // EraseMode is recorded along with the object because erasing is also a draw call. The pair
    // {a, 1} proves that the point was wiped from the window and not merely flagged as hidden.
    GetRenderHooks().drawObject = [&](GeoObject* o) { draws.push_back({o, EraseMode}); };
    Gesture(tkSegment, P(100, 100), {});
    EXPECT_EQ(a->hidden, 1);
    EXPECT_EQ(Objects(okPoint).size(), 5u);
    EXPECT_NE(std::find(draws.begin(), draws.end(), std::pair<GeoObject*, uint8_t>{a, 1}), draws.end());
    EXPECT_EQ(EraseMode, 0);
    EXPECT_EQ(UndoDepth(), undoDepth);
}

TEST_F(MouseToolsTest, TheMarqueeShowsItsPrompt)
{
    std::vector<int> prompts;
    GetMouseToolHooks().setStatusPrompt = [&](int n) { prompts.push_back(n); };
    Gesture(tkTranslateArrow, P(50, 50), {P(120, 90)});
    EXPECT_EQ(prompts, std::vector<int>{34});
}

TEST_F(MouseToolsTest, ADoubleClickActsByTheKindOfTheObject)
{
    std::vector<std::pair<const char*, GeoObject*>> calls;
    MouseToolHooks& h = GetMouseToolHooks();
    GetDragEngineHooks().markCentre = [&](GeoObject* o) { calls.push_back({"centre", o}); };
    h.markMirror = [&](GeoObject* o) { calls.push_back({"mirror", o}); };
    h.runCalculatorDialog = [&](bool, bool) { calls.push_back({"calculator", nullptr}); };
    h.performActionButton = [&](GeoObject* o) { calls.push_back({"button", o}); };
    PointObject* a = Point(100, 100);
    StraightObject* s = Join(Point(300, 50), Point(300, 250));
    CaptionObject* caption = NewCaption(tiCaption, ckFree);
    caption->defined = 1;
    caption->bounds = RECT{400, 300, 480, 330};
    AddObject(caption);
    ActionButton* button = NewButtonRecord(tiActionButton, ckActionButton, 0, 0);
    button->defined = 1;
    button->bounds = RECT{100, 400, 160, 420};
    AddObject(button);
    struct Case {
        const char* what;
        POINT at;
        bool measurement, pending;
        const char* call;
        GeoObject* object;
    } cases[] = {
        {"a point marks its centre", P(100, 100), false, false, "centre", a},
        {"a straight object marks its mirror", P(300, 150), false, false, "mirror", s},
        {"a measurement opens the calculator", P(440, 315), true, false, "calculator", nullptr},
        {"a plain caption: nothing", P(440, 315), false, false, nullptr, nullptr},
        {"a button, after the release", P(130, 410), false, false, "button", button},
        {"a button while another is pending: nothing", P(130, 410), false, true, nullptr, nullptr},
    };
    dravel.tool = tkTranslateArrow;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        caption->isMeasurement = c.measurement ? 1 : 0;
        // One button serves both button cases. While a button is pending, a double-click must not
        // perform another action.
        dravel.pendingButton = c.pending ? button : nullptr;
        loop.SetButtonDown(true);
        // A move and a release are queued for all cases alike, so the number still waiting
        // afterwards tells whether the double-click tracked the button: 0 if it did, 2 if it acted
        // at once.
        loop.QueueMove(c.at);
        loop.QueueRelease(c.at);
        // Set by hand because no first press ran here to record that an object was hit.
        PressedOnObject = 1;
        PaneDoubleClick(c.at, {});
        if (c.call) {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_STREQ(calls[0].first, c.call);
            EXPECT_EQ(calls[0].second, c.object);
        } else {
            EXPECT_TRUE(calls.empty());
        }
        // Only the button waits for the release.
        EXPECT_EQ(loop.Waiting(), c.call && std::string(c.call) == "button" ? 0u : 2u);
        // Empties the queue, so the events one case left behind are not counted in the next.
        while (loop.TakeWaitingRelease() || loop.Waiting()) {
        }
    }
    caption->isMeasurement = 0;
    // The last case leaves the button pending, so the pointer is cleared before the drawing is
    // torn down.
    dravel.pendingButton = nullptr;
    GetDragEngineHooks().markCentre = nullptr;
}

TEST(MouseToolCorners, HandlesByZoneAndKind)
{
    GeoObject caption;
    caption.kind = okText;
    caption.construction = ckFree;
    caption.bounds = RECT{100, 100, 200, 150};
    // With the box at (100, 100) to (200, 150), the top-left rows fix the zone: x = 97 and 105
    // hit, 96 and 106 miss, so it runs from 3 pixels outside to 5 inside. A hit yields the
    // opposite corner, which stays put during the resize: a press near the top right returns (100,
    // 150).
    struct Case {
        int x, y;
        uint8_t kind, construction;
        bool hit;
        int fx, fy;
    } cases[] = {
        {97, 97, okText, ckFree, true, 200, 150},     // top-left, 3 outside
        {105, 105, okText, ckFree, true, 200, 150},   // 5 inside
        {106, 100, okText, ckFree, false, 0, 0},      // 6 inside: no longer
        {96, 100, okText, ckFree, false, 0, 0},
        {100, 100, okText, ckPlacedBetween, false, 0, 0},  // top-left only for free ones
        {202, 98, okText, ckFree, true, 100, 150},    // top-right
        {202, 98, okPicture, ckFree, false, 0, 0},    // never for pictures
        {195, 148, okPicture, ckFree, true, 100, 100}, // bottom-right
        {195, 148, okText, ckPlacedBetween, false, 0, 0},
        {100, 150, okText, ckPlacedBetween, true, 200, 100},  // bottom-left
    };
    for (const Case& c : cases) {
        caption.kind = c.kind;
        caption.construction = c.construction;
        POINT fixed{};
        EXPECT_EQ(HitCornerHandle(POINT{static_cast<int16_t>(c.x), static_cast<int16_t>(c.y)}, caption, fixed),
                  c.hit)
            << c.x << "," << c.y;
        if (c.hit) {
            EXPECT_EQ(fixed.x, c.fx);
            EXPECT_EQ(fixed.y, c.fy);
        }
    }
}

TEST(MouseToolScroll, OneAxisAtATimeWithinTheContent)
{
    const RECT visible{0, 0, 400, 300};
    const RECT extent{-100, -100, 1000, 1000};
    // The offset is how far the pointer lies past the view, on the worse axis only: (450, 380) is
    // 50 past the right and 80 past the bottom, so it gives (0, 80). In the last row the pointer
    // is 1600 too far right, but the view may end no further than x = 1007, which leaves 607.
    struct Case {
        int x, y, dx, dy;
    } cases[] = {
        {200, 150, 0, 0},    // inside
        {450, 150, 50, 0},
        {-20, 150, -20, 0},
        {450, 380, 0, 80},   // larger offset wins
        {450, 350, 50, 0},   // equal: horizontal
        {2000, 150, 607, 0}, // clamped to the content widened by 8
    };
    for (const Case& c : cases) {
        POINT o = AutoScrollOffset(POINT{static_cast<int16_t>(c.x), static_cast<int16_t>(c.y)}, visible, extent);
        EXPECT_EQ(o.x, c.dx) << c.x << "," << c.y;
        EXPECT_EQ(o.y, c.dy) << c.x << "," << c.y;
    }
    // An empty extent means there is no content to scroll to, so even a pointer far outside the
    // view gives no offset.
    POINT none = AutoScrollOffset(POINT{900, 900}, visible, RECT{});
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
}

} // namespace
} // namespace vistrel
