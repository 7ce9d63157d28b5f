// Drags through the real engine: the scripted motion loop feeds the moves and
// the release that the window system would have queued before the press.
#include <gtest/gtest.h>

#include <cmath>

#include "drag_scene.h"
#include "geometry/drag_engine.h"
#include "geometry/drag_propagation.h"
#include "geometry/transform_geometry.h"
#include "model/object_list.h"
#include "model/undo_engine.h"
#include "model/undo_records.h"

namespace vistrel::testing {
namespace {

// A figure with one free point driving most kinds of dependants.
struct Construction {
    PointObject* a;
    PointObject* b;
    PointObject* c;
    PointObject* centre;
    StraightObject* ab;
    PointObject* mid;
    StraightObject* perp;
    CircleObject* circle;
    PointObject* onCircle;
    PointObject* onSegment;
    PointObject* cross;
    GeoObject* reflected;
    GeoObject* rotated;
    GeoObject* dilated;
    GeoObject* translated;
    InteriorObject* polygon;
    GeoObject* polygonImage;
};

// Builds dependants at several depths below point a: the circle depends on a, onCircle on the
// circle, and translated on onCircle. A drag of a must therefore update parents before children to
// come out right. The mirror line depends on c and centre alone, so it stays still when a moves.
Construction Build(DragScene& s)
{
    Construction k{};
    k.a = s.Point(100, 100);
    k.b = s.Point(300, 140);
    k.c = s.Point(180, 300);
    k.centre = s.Point(320, 260);
    k.ab = s.Join(k.a, k.b);
    k.mid = s.Midpoint(k.ab);
    k.perp = s.Perpendicular(k.ab, k.c);
    k.circle = s.CircleByPoint(k.a, k.c);
    k.onCircle = s.PointOnCircle(k.circle, 6000, 8000);
    k.onSegment = s.PointOnStraight(k.ab, 0.25f);
    // The perpendicular to ab through c meets ab at the foot of the perpendicular, a point with
    // two parents that both move with a.
    k.cross = s.IntersectLines(k.ab, k.perp);
    StraightObject* mirror = s.Join(k.c, k.centre, strLine);
    k.reflected = s.Reflect(k.mid, mirror);
    k.rotated = s.RotateFixed(k.ab, k.centre, 0.7f);
    // A negative ratio puts the image on the far side of the centre.
    k.dilated = s.DilateFixed(k.circle, k.centre, -0.5f);
    k.translated = s.TranslateFixed(k.onCircle, 40, 25);
    k.polygon = s.Polygon({k.a, k.b, k.c});
    k.polygonImage = s.RotateFixed(k.polygon, k.centre, -1.1f);
    return k;
}

TEST(DragEngine, TranslateDragLeavesEveryObjectAsRecomputedFromScratch)
{
    DragScene s;
    Construction k = Build(s);
    s.Select({k.a});
    // The moves are positions, not steps: the last one alone decides the total vector, (51, -23)
    // from the press point.
    ASSERT_TRUE(s.Drag(POINT{100, 100}, {POINT{110, 104}, POINT{137, 90}, POINT{151, 77}}));
    EXPECT_EQ(k.a->position.x, 151.0f);
    EXPECT_EQ(k.a->position.y, 77.0f);
    auto after = s.State();
    // An empty string means no difference. An object the drag forgot or updated too early would
    // differ from the full recomputation.
    EXPECT_EQ(s.Difference(after, s.RecomputedFromScratch()), "");
    // Objects that do not depend on the point stay where they were.
    EXPECT_EQ(k.b->position.x, 300.0f);
    EXPECT_EQ(k.c->position.y, 300.0f);
}

struct ModeCase {
    const char* name;
    uint8_t mode;
};

class DragBack : public ::testing::TestWithParam<ModeCase> {};

// The last move returns to the press point, so the total transform is the identity. Exact equality
// is demanded, which rounding errors piling up from step to step would break.
TEST_P(DragBack, DraggingBackToThePressPointRestoresEveryPositionExactly)
{
    DragScene s;
    Construction k = Build(s);
    auto before = s.State();
    s.dravel().dragMode = GetParam().mode;
    s.dravel().marks[msCentre] = k.centre;
    s.Select({k.a, k.c});
    // The call is made in each mode, since it stands first. Its result counts for rotation and
    // dilation, and is ignored for translation.
    ASSERT_TRUE(PrepareTransformDrag(POINT{100, 100}) || GetParam().mode == dmTranslate);
    ASSERT_TRUE(s.Drag(POINT{100, 100}, {POINT{130, 90}, POINT{77, 160}, POINT{200, 5}, POINT{100, 100}}));
    EXPECT_EQ(s.Difference(s.State(), before), "");
}

INSTANTIATE_TEST_SUITE_P(Modes, DragBack,
                         ::testing::Values(ModeCase{"translate", dmTranslate}, ModeCase{"rotate", dmRotate},
                                           ModeCase{"dilate", dmDilate}),
                         [](const auto& info) { return std::string(info.param.name); });

class DragUndo : public ::testing::TestWithParam<ModeCase> {};

// Checks that one drag, however many moves it had, is one entry in the undo list, and that undo
// and redo swap two exact states.
TEST_P(DragUndo, UndoRestoresExactlyAndRedoReappliesTheDrag)
{
    DragScene s;
    Construction k = Build(s);
    auto before = s.State();
    s.dravel().dragMode = GetParam().mode;
    s.dravel().marks[msCentre] = k.centre;
    s.Select({k.a, k.b});
    ASSERT_TRUE(s.Drag(POINT{300, 140}, {POINT{310, 150}, POINT{280, 190}, POINT{250, 210}}));
    auto dragged = s.State();
    EXPECT_EQ(s.Difference(dragged, s.RecomputedFromScratch()), "");
    // Makes sure the drag changed something; otherwise the undo check below would pass without
    // proving anything.
    ASSERT_NE(s.Difference(dragged, before), "");
    ASSERT_NE(s.dravel().undoList, nullptr);
    EXPECT_TRUE(IsMoveAction(s.dravel().undoList->action));

    UndoSteps(true);
    EXPECT_EQ(s.Difference(s.State(), before), "");
    // A single undo empties the list, so the three moves left one record between them.
    EXPECT_EQ(s.dravel().undoList, nullptr);
    RedoSteps(true);
    EXPECT_EQ(s.Difference(s.State(), dragged), "");
    // The second undo shows that redo put back a record that still holds the original positions.
    UndoSteps(true);
    EXPECT_EQ(s.Difference(s.State(), before), "");
    // The restored positions also agree with the parents, so undo has left no dependant behind.
    EXPECT_EQ(s.Difference(s.State(), s.RecomputedFromScratch()), "");
}

INSTANTIATE_TEST_SUITE_P(Modes, DragUndo,
                         ::testing::Values(ModeCase{"translate", dmTranslate}, ModeCase{"rotate", dmRotate},
                                           ModeCase{"dilate", dmDilate}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DragEngine, TheMoveSnapshotIsRecordedBeforeTheFirstMove)
{
    // Runs the phases of a drag one by one, in the order arm, begin, loop, end, to look at the
    // state between them.
    DragScene s;
    PointObject* p = s.Point(50, 60);
    s.Select({p});
    s.loop().SetCursor(POINT{50, 60});
    // Both events must be waiting before the loop starts, as nothing else would supply them while
    // it runs.
    s.loop().QueueMove(POINT{70, 90});
    s.loop().QueueRelease(POINT{70, 90});
    ArmDrag(POINT{50, 60});
    // Zero means that no press is waiting to become a drag. The test starts the drag itself
    // instead of waiting for the time to pass.
    DragStartDeadline = 0;
    BeginDrag(0);
    // The record exists and holds the start position before any step ran.
    ASSERT_NE(s.dravel().undoList, nullptr);
    EXPECT_EQ(s.dravel().undoList->action, uaTranslate);
    EXPECT_EQ(s.dravel().undoList->count, 1);
    EXPECT_EQ(s.dravel().undoList->size, 22 + 13);
    EXPECT_TRUE(s.loop().Captured());
    // Nothing has moved yet, so the loop begins from the press point.
    DragLoopPoint = DragDownPoint;
    DragLoop();
    EndDrag(0);
    EXPECT_FALSE(s.loop().Captured());
    EXPECT_EQ(p->position.x, 70.0f);
    // Returns to the position from before the drag, which shows that the record was filled before
    // p moved.
    UndoSteps(true);
    EXPECT_EQ(p->position.x, 50.0f);
    EXPECT_EQ(p->position.y, 60.0f);
}

TEST(DragEngine, DraggingASegmentMovesBothEndsByTheSameVector)
{
    DragScene s;
    PointObject* a = s.Point(10, 20);
    PointObject* b = s.Point(200, 80);
    StraightObject* ab = s.Join(a, b);
    PointObject* m = s.Midpoint(ab);
    s.Select({ab});
    // The vector is (140, 75) - (105, 50) = (35, 25). It is applied to the free end points, and
    // the segment follows from them.
    ASSERT_TRUE(s.Drag(POINT{105, 50}, {POINT{120, 61}, POINT{140, 75}}));
    EXPECT_EQ(a->position.x, 45.0f);
    EXPECT_EQ(a->position.y, 45.0f);
    EXPECT_EQ(b->position.x, 235.0f);
    EXPECT_EQ(b->position.y, 105.0f);
    EXPECT_EQ(s.Difference(s.State(), s.RecomputedFromScratch()), "");
    // The midpoint is not dragged itself: (45 + 235) / 2 = 140.
    EXPECT_FLOAT_EQ(m->position.x, 140.0f);
}

TEST(DragEngine, APointOnASegmentStaysOnIt)
{
    DragScene s;
    PointObject* a = s.Point(0, 0);
    PointObject* b = s.Point(200, 0);
    StraightObject* ab = s.Join(a, b);
    PointObject* p = s.PointOnStraight(ab, 0.5f);
    PointObject* q = s.Point(100, 100);
    StraightObject* pq = s.Join(p, q);
    s.Select({p});
    // The mouse leaves the segment, ending at (150, 35). The point takes the nearest place on the
    // line, (150, 0).
    ASSERT_TRUE(s.Drag(POINT{100, 0}, {POINT{130, 40}, POINT{150, 35}}));
    EXPECT_EQ(p->position.y, 0.0f);
    EXPECT_FLOAT_EQ(p->position.x, 150.0f);
    // The segment runs from its second point to its first.
    EXPECT_FLOAT_EQ(p->param1.real, 0.25f);
    // The joined segment keeps its own copy of the end position, so it has to be refreshed when p
    // moves.
    EXPECT_EQ(pq->position2.x, p->position.x);
    // Only the point moved; its path stays.
    EXPECT_EQ(a->position.x, 0.0f);
    EXPECT_EQ(b->position.x, 200.0f);
}

TEST(DragEngine, DraggingARotationImageMovesItsPreimageByTheVectorTurnedBack)
{
    DragScene s;
    PointObject* centre = s.Point(200, 200);
    PointObject* p = s.Point(300, 200);
    const float quarter = 1.5707963267948966f;
    GeoObject* image = s.RotateFixed(p, centre, quarter);
    // Counter-clockwise on the screen: (300, 200) goes to (200, 100).
    ASSERT_NEAR(AsPoint(image)->position.x, 200.0f, 1e-3);
    ASSERT_NEAR(AsPoint(image)->position.y, 100.0f, 1e-3);
    s.Select({image});
    // The image cannot move by itself, since it is computed from p. The drag vector (0, -20) is
    // turned back by a quarter to (20, 0) and applied to p, and the image is then recomputed.
    ASSERT_TRUE(s.Drag(POINT{200, 100}, {POINT{200, 90}, POINT{200, 80}}));
    // The image moved up by 20, so its preimage moved by the vector turned back.
    EXPECT_NEAR(AsPoint(image)->position.x, 200.0f, 1e-3);
    EXPECT_NEAR(AsPoint(image)->position.y, 80.0f, 1e-3);
    EXPECT_NEAR(p->position.x, 320.0f, 1e-3);
    EXPECT_NEAR(p->position.y, 200.0f, 1e-3);
    EXPECT_EQ(centre->position.x, 200.0f);
}

TEST(DragEngine, ARotateStepWithTheMouseOnTheCentreMovesNothing)
{
    DragScene s;
    PointObject* centre = s.Point(200, 200);
    PointObject* p = s.Point(300, 200);
    s.dravel().dragMode = dmRotate;
    s.dravel().marks[msCentre] = centre;
    s.Select({p});
    ASSERT_TRUE(PrepareTransformDrag(POINT{300, 200}));
    // The first move lies straight below the centre, a quarter turn clockwise on the screen. The
    // second gives no direction, so no angle can be formed from it.
    ASSERT_TRUE(s.Drag(POINT{300, 200}, {POINT{200, 300}, POINT{200, 200}}));
    // The last step (on the centre) was skipped: the quarter turn stays.
    EXPECT_NEAR(p->position.x, 200.0f, 1e-3);
    EXPECT_NEAR(p->position.y, 300.0f, 1e-3);
}

TEST(DragEngine, PressingOnTheCentreBeepsAndReselectsIt)
{
    DragScene s;
    PointObject* centre = s.Point(200, 200);
    PointObject* p = s.Point(300, 200);
    s.dravel().dragMode = dmRotate;
    s.dravel().marks[msCentre] = centre;
    s.Select({p, centre});
    // The press point serves as the reference from which the turn is measured. On the centre it
    // has no direction, so preparation reports failure.
    EXPECT_FALSE(PrepareTransformDrag(POINT{200, 200}));
    EXPECT_TRUE(IsSelected(centre));
}

TEST(DragEngine, ADilateDragAcrossTheReferenceLineGivesNegativeRatios)
{
    DragScene s;
    PointObject* centre = s.Point(200, 200);
    PointObject* p = s.Point(300, 200);
    s.dravel().dragMode = dmDilate;
    s.dravel().marks[msCentre] = centre;
    s.Select({p});
    ASSERT_TRUE(PrepareTransformDrag(POINT{300, 200}));
    // The reference runs from the centre to the press point, with length 100. The last mouse
    // offset (-50, 30) is projected on it: -50 / 100 = -0.5. The plain distance would give 0.58
    // and lose the side.
    ASSERT_TRUE(s.Drag(POINT{300, 200}, {POINT{250, 200}, POINT{150, 230}}));
    EXPECT_FLOAT_EQ(DragDilationRatio, -0.5f);
    // The ratio is applied to the original offset: 200 - 0.5 * 100 = 150. The mouse's 30 pixels
    // downwards have no effect.
    EXPECT_FLOAT_EQ(p->position.x, 150.0f);
    EXPECT_FLOAT_EQ(p->position.y, 200.0f);
}

TEST(DragEngine, AReleaseBeforeAnyMoveEndsTheDragAtOnce)
{
    DragScene s;
    PointObject* p = s.Point(50, 60);
    s.Select({p});
    // With no moves the drag reports false, leaves the point alone and must still give up the
    // mouse capture.
    EXPECT_FALSE(s.Drag(POINT{50, 60}, {}));
    EXPECT_EQ(p->position.x, 50.0f);
    EXPECT_FALSE(s.loop().Captured());
}

} // namespace
} // namespace vistrel::testing

#include "geometry/coord_system.h"
#include "geometry/recompute.h"

namespace vistrel::testing {
namespace {

TEST(DragEngine, WithShiftALoneSegmentKeepsToMultiplesOfFifteenDegrees)
{
    DragScene s;
    PointObject* q = s.Point(100, 100);
    PointObject* p = s.Point(200, 100);
    s.Join(p, q);
    s.Select({p});
    // Queued before the moves, so Shift is already down when the first of them is handled.
    s.loop().QueueKey(mkShift, true);
    ASSERT_TRUE(s.Drag(POINT{200, 100}, {POINT{190, 160}, POINT{187, 171}}));
    // The end of the segment that stays, (100, 100), is the centre of the angle.
    double angle = std::atan2(p->position.y - 100.0, p->position.x - 100.0) * 180 / 3.14159265358979;
    double steps = angle / 15;
    // The bare mouse direction is about 39.2 degrees, or 2.61 steps, far outside the tolerance. An
    // unconstrained drag would therefore fail here.
    EXPECT_NEAR(steps, std::round(steps), 0.05) << angle;
}

TEST(DragEngine, AFreePointSnapsToTheGridUnlessTheSystemMoves)
{
    DragScene s;
    PointObject* origin = s.Point(100, 300);
    PointObject* unitPoint = s.Point(150, 300);
    // The unit is 50 pixels, so grid points lie at x = 100 + 50m and y = 300 + 50n.
    GeoObject* cs = s.Make(okCoordSystem, ckCoordSysByUnitPoint, tiCoordSystem, {origin, unitPoint});
    s.dravel().coordSystem = cs;
    s.dravel().snapToGrid = 1;
    PointObject* p = s.Point(210, 240);
    s.Select({p});
    ASSERT_TRUE(s.Drag(POINT{210, 240}, {POINT{233, 221}}));
    // The mouse is at (233, 221). In x, 250 is 17 away and 200 is 33; in y, 200 is 21 away and 250
    // is 29.
    EXPECT_EQ(p->position.x, 250.0f);
    EXPECT_EQ(p->position.y, 200.0f);
    // Dragged together with the origin, the system moves: no snapping.
    s.Select({p, origin});
    ASSERT_TRUE(s.Drag(POINT{250, 200}, {POINT{257, 203}}));
    // Exactly the mouse vector (7, 3). A grid that moves along with the point gives nothing fixed
    // to snap to.
    EXPECT_EQ(p->position.x, 257.0f);
    EXPECT_EQ(p->position.y, 203.0f);
    // Removes the dravel's reference to the system before the scene is destroyed.
    s.dravel().coordSystem = nullptr;
}

TEST(DragEngine, AnEmptySelectionDragPushesNoRecord)
{
    DragScene s;
    s.Point(10, 10);
    // The point must exist but not be selected, so that the drag has a figure and nothing to move.
    DeselectAll();
    EXPECT_FALSE(s.Drag(POINT{10, 10}, {POINT{30, 30}}));
    // An undo record without any object would make the user's next undo do nothing visible.
    EXPECT_EQ(s.dravel().undoList, nullptr);
}

} // namespace
} // namespace vistrel::testing

#include "model/shell_hooks.h"

namespace vistrel::testing {
namespace {

TEST(DragEngine, APressBecomesADragOnlyAfterMotionOrFourHundredMilliseconds)
{
    DragScene s;
    uint32_t now = 1000;
    // A clock under the test's control makes the waiting time exact, without real delays.
    GetShellHooks().tickCount = [&] { return now; };
    PointObject* p = s.Point(50, 50);
    s.Select({p});
    s.loop().SetCursor(POINT{50, 50});
    s.loop().SetButtonDown(true);
    ArmDrag(POINT{50, 50});
    now = 1200;
    // The offset (8, -5) is too small to count as motion, and 200 ms are too short, so the press
    // stays armed.
    s.loop().SetCursor(POINT{58, 45});   // within 12 pixels
    EXPECT_FALSE(TrackDragStart());
    EXPECT_NE(DragStartDeadline, 0u);
    // Released before the deadline: disarmed, no drag.
    s.loop().SetButtonDown(false);
    // The button is looked at before the time: 500 ms have passed, yet a released press must not
    // turn into a drag.
    now = 1500;
    EXPECT_FALSE(TrackDragStart());
    EXPECT_EQ(DragStartDeadline, 0u);
    EXPECT_EQ(s.dravel().undoList, nullptr);
    // Held for 400 ms without motion: the drag starts.
    s.loop().SetCursor(POINT{50, 50});
    s.loop().SetButtonDown(true);
    now = 2000;
    ArmDrag(POINT{50, 50});
    // Exactly 400 ms after the press, so the limit itself is enough.
    now = 2400;
    // TrackDragStart runs the whole drag before it returns, so the move and the release must be
    // queued first.
    s.loop().QueueMove(POINT{70, 50});
    s.loop().QueueRelease(POINT{70, 50});
    EXPECT_TRUE(TrackDragStart());
    EXPECT_EQ(p->position.x, 70.0f);
    // The hook holds a reference to the local clock variable and must not outlive it.
    GetShellHooks().tickCount = nullptr;
}

} // namespace
} // namespace vistrel::testing

#include "../support/recording_message_box.h"

namespace vistrel::testing {
namespace {

TEST(DragEngine, WithoutAMarkedCentreTheSystemsOriginOrTheMiddlePointIsChosen)
{
    DragScene s;
    test::RecordingMessageBox box;
    s.dravel().dragMode = dmRotate;
    PointObject* p = s.Point(600, 50);
    PointObject* nearMiddle = s.Point(330, 250);
    s.Point(100, 400);
    s.Select({p});
    // With no coordinate system in use, (330, 250) wins over (100, 400) and over the dragged point
    // itself. The choice is stored as the marked centre.
    ASSERT_TRUE(PrepareTransformDrag(POINT{600, 50}));
    EXPECT_EQ(s.dravel().marks[msCentre], nearMiddle);

    PointObject* origin = s.Point(40, 440);
    PointObject* unitPoint = s.Point(90, 440);
    GeoObject* cs = s.Make(okCoordSystem, ckCoordSysByUnitPoint, tiCoordSystem, {origin, unitPoint});
    s.dravel().coordSystem = cs;
    // The first call left a centre marked, which would be used again. Clearing it forces a new
    // choice.
    s.dravel().marks[msCentre] = nullptr;
    s.Select({p});
    ASSERT_TRUE(PrepareTransformDrag(POINT{600, 50}));
    // The origin is preferred although nearMiddle is still there and lies much closer to the
    // middle.
    EXPECT_EQ(s.dravel().marks[msCentre], origin);
    s.dravel().coordSystem = nullptr;
    // Choosing a centre on its own is silent; the message belongs to the case where none can be
    // found.
    EXPECT_TRUE(box.shown().empty());
}

TEST(DragEngine, WithNoVisiblePointTheMissingCentreIsReported)
{
    DragScene s;
    test::RecordingMessageBox box;
    s.dravel().dragMode = dmRotate;
    PointObject* p = s.Point(600, 50);
    s.Select({p});
    // The one point in the figure is p, which is being dragged and is not taken as its own centre.
    // Preparation fails instead of turning p about itself.
    EXPECT_FALSE(PrepareTransformDrag(POINT{600, 50}));
    // Stops the test if nothing was shown, because the next line needs a message to read.
    ASSERT_EQ(box.shown().size(), 1u);
    // The comparison is exact, including the spaces between the characters.
    EXPECT_EQ(box.last().TitleUtf8(), "遗 漏 的 中 心");
}

} // namespace
} // namespace vistrel::testing
