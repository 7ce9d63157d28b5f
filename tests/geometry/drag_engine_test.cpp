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
    k.cross = s.IntersectLines(k.ab, k.perp);
    StraightObject* mirror = s.Join(k.c, k.centre, strLine);
    k.reflected = s.Reflect(k.mid, mirror);
    k.rotated = s.RotateFixed(k.ab, k.centre, 0.7f);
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
    ASSERT_TRUE(s.Drag(POINT{100, 100}, {POINT{110, 104}, POINT{137, 90}, POINT{151, 77}}));
    EXPECT_EQ(k.a->position.x, 151.0f);
    EXPECT_EQ(k.a->position.y, 77.0f);
    auto after = s.State();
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

TEST_P(DragBack, DraggingBackToThePressPointRestoresEveryPositionExactly)
{
    DragScene s;
    Construction k = Build(s);
    auto before = s.State();
    s.dravel().dragMode = GetParam().mode;
    s.dravel().marks[msCentre] = k.centre;
    s.Select({k.a, k.c});
    ASSERT_TRUE(PrepareTransformDrag(POINT{100, 100}) || GetParam().mode == dmTranslate);
    ASSERT_TRUE(s.Drag(POINT{100, 100}, {POINT{130, 90}, POINT{77, 160}, POINT{200, 5}, POINT{100, 100}}));
    EXPECT_EQ(s.Difference(s.State(), before), "");
}

INSTANTIATE_TEST_SUITE_P(Modes, DragBack,
                         ::testing::Values(ModeCase{"translate", dmTranslate}, ModeCase{"rotate", dmRotate},
                                           ModeCase{"dilate", dmDilate}),
                         [](const auto& info) { return std::string(info.param.name); });

class DragUndo : public ::testing::TestWithParam<ModeCase> {};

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
    ASSERT_NE(s.Difference(dragged, before), "");
    ASSERT_NE(s.dravel().undoList, nullptr);
    EXPECT_TRUE(IsMoveAction(s.dravel().undoList->action));

    UndoSteps(true);
    EXPECT_EQ(s.Difference(s.State(), before), "");
    EXPECT_EQ(s.dravel().undoList, nullptr);
    RedoSteps(true);
    EXPECT_EQ(s.Difference(s.State(), dragged), "");
    UndoSteps(true);
    EXPECT_EQ(s.Difference(s.State(), before), "");
    EXPECT_EQ(s.Difference(s.State(), s.RecomputedFromScratch()), "");
}

INSTANTIATE_TEST_SUITE_P(Modes, DragUndo,
                         ::testing::Values(ModeCase{"translate", dmTranslate}, ModeCase{"rotate", dmRotate},
                                           ModeCase{"dilate", dmDilate}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DragEngine, TheMoveSnapshotIsRecordedBeforeTheFirstMove)
{
    DragScene s;
    PointObject* p = s.Point(50, 60);
    s.Select({p});
    s.loop().SetCursor(POINT{50, 60});
    s.loop().QueueMove(POINT{70, 90});
    s.loop().QueueRelease(POINT{70, 90});
    ArmDrag(POINT{50, 60});
    DragStartDeadline = 0;
    BeginDrag(0);
    // The record exists and holds the start position before any step ran.
    ASSERT_NE(s.dravel().undoList, nullptr);
    EXPECT_EQ(s.dravel().undoList->action, uaTranslate);
    EXPECT_EQ(s.dravel().undoList->count, 1);
    EXPECT_EQ(s.dravel().undoList->size, 22 + 13);
    EXPECT_TRUE(s.loop().Captured());
    DragLoopPoint = DragDownPoint;
    DragLoop();
    EndDrag(0);
    EXPECT_FALSE(s.loop().Captured());
    EXPECT_EQ(p->position.x, 70.0f);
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
    ASSERT_TRUE(s.Drag(POINT{105, 50}, {POINT{120, 61}, POINT{140, 75}}));
    EXPECT_EQ(a->position.x, 45.0f);
    EXPECT_EQ(a->position.y, 45.0f);
    EXPECT_EQ(b->position.x, 235.0f);
    EXPECT_EQ(b->position.y, 105.0f);
    EXPECT_EQ(s.Difference(s.State(), s.RecomputedFromScratch()), "");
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
    ASSERT_TRUE(s.Drag(POINT{100, 0}, {POINT{130, 40}, POINT{150, 35}}));
    EXPECT_EQ(p->position.y, 0.0f);
    EXPECT_FLOAT_EQ(p->position.x, 150.0f);
    // The segment runs from its second point to its first.
    EXPECT_FLOAT_EQ(p->param1.real, 0.25f);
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
    ASSERT_TRUE(s.Drag(POINT{300, 200}, {POINT{250, 200}, POINT{150, 230}}));
    EXPECT_FLOAT_EQ(DragDilationRatio, -0.5f);
    EXPECT_FLOAT_EQ(p->position.x, 150.0f);
    EXPECT_FLOAT_EQ(p->position.y, 200.0f);
}

TEST(DragEngine, AReleaseBeforeAnyMoveEndsTheDragAtOnce)
{
    DragScene s;
    PointObject* p = s.Point(50, 60);
    s.Select({p});
    EXPECT_FALSE(s.Drag(POINT{50, 60}, {}));
    EXPECT_EQ(p->position.x, 50.0f);
    EXPECT_FALSE(s.loop().Captured());
}

} // namespace
} // namespace vistrel::testing
