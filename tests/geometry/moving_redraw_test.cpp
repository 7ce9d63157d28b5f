// The redraw of moving objects, watched through the display services it calls.
#include <gtest/gtest.h>

#include <vector>

#include "drag_scene.h"
#include "geometry/drag_engine.h"
#include "geometry/drag_propagation.h"
#include "geometry/moving_redraw.h"
#include "geometry/screen_geometry.h"
#include "model/object_list.h"
#include "model/render_hooks.h"

namespace vistrel::testing {
namespace {

// Checks what RedrawMovingObjects hands to the display when a dragged object and its dependants
// move. The fixture puts recording lambdas in the shared hook tables, so the vectors show what was
// copied, invalidated, traced or drawn. Apart from the tracing test, which runs a complete drag,
// the tests call PropagateMove first and RedrawMovingObjects after it, because the redraw works on
// the chain and MovingArea left by the propagation.
class MovingRedraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& h = GetMotionDisplayHooks();
        h.hasDragBuffer = [this] { return buffer; };
        h.showMovingArea = [this](const RECT& r) { shown.push_back(r); };
        h.invalidateRect = [this](const RECT& r) { invalidated.push_back(r); };
        h.drawTraceIntoDragBuffer = [this](GeoObject* o) { traces.push_back(AsPoint(o)->position); };
        GetRenderHooks().drawObject = [this](GeoObject* o) { drawn.push_back(o); };
    }
    void TearDown() override
    {
        // The hook tables outlive the fixture and the lambdas capture this, so a lambda left
        // behind would write into a destroyed object.
        GetMotionDisplayHooks() = MotionDisplayHooks{};
        GetRenderHooks().drawObject = nullptr;
    }
    GeoObject* Chain(GeoObject* o)
    {
        // Ends the list at this object, so that a link left from earlier use cannot pull other
        // objects into the propagation.
        o->scratchNext = nullptr;
        return o;
    }
    bool buffer = true;
    std::vector<RECT> shown;
    std::vector<RECT> invalidated;
    std::vector<RealPoint> traces;
    std::vector<GeoObject*> drawn;
};

TEST_F(MovingRedraw, ObjectsOutsideTheViewAreNotCopiedToTheWindow)
{
    DragScene s;
    PointObject* a = s.Point(2000, 2000);
    PointObject* b = s.Point(2100, 2050);
    s.Join(a, b);
    PropagateMove(Chain(a), dmTranslate, 0);
    RedrawMovingObjects(1);
    EXPECT_TRUE(shown.empty());
}

TEST_F(MovingRedraw, TheOldAndNewAreasAreCopiedTogether)
{
    DragScene s;
    PointObject* a = s.Point(100, 100);
    PointObject* b = s.Point(200, 120);
    StraightObject* ab = s.Join(a, b);
    PropagateMove(Chain(a), dmTranslate, 0);
    // Copied before the point moves, to compare the rectangle shown later with the area of the
    // previous position.
    RECT old = MovingArea;
    a->position = RealPoint{150, 300};
    UpdatePointScreenPosition(*a);
    RedrawMovingObjects(1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_LE(shown[0].left, old.left - 5);
    EXPECT_LE(shown[0].top, old.top - 5);
    EXPECT_GE(shown[0].bottom, 300 + 5);
    // Only the recomputed object was drawn into the scratch picture.
    EXPECT_EQ(drawn, (std::vector<GeoObject*>{ab}));
}

TEST_F(MovingRedraw, WithoutADragBufferTheOldAndNewAreasAreInvalidated)
{
    buffer = false;
    DragScene s;
    PointObject* a = s.Point(100, 100);
    PointObject* b = s.Point(200, 120);
    s.Join(a, b);
    PropagateMove(Chain(a), dmTranslate, 0);
    RedrawMovingObjects(1);
    // Without a buffer the two areas are passed on separately, not as one joined rectangle.
    EXPECT_EQ(invalidated.size(), 2u);
    EXPECT_TRUE(shown.empty());
}

TEST_F(MovingRedraw, AHiddenObjectIsRecomputedButAddsNoArea)
{
    DragScene s;
    PointObject* a = s.Point(100, 100);
    PointObject* b = s.Point(200, 120);
    StraightObject* ab = s.Join(a, b);
    ab->hidden = 1;
    PropagateMove(Chain(a), dmTranslate, 0);
    a->hidden = 1;
    // Left above right and top above bottom make this an empty rectangle, so the earlier area of
    // the still visible point cannot count.
    MovingArea = RECT{32700, 32700, -32700, -32700};
    a->position = RealPoint{300, 300};
    UpdatePointScreenPosition(*a);
    RedrawMovingObjects(1);
    // position2 is the end that follows a, so 300 proves that the hidden segment was still
    // recomputed.
    EXPECT_EQ(ab->position2.x, 300.0f);
    EXPECT_TRUE(shown.empty());
}

TEST_F(MovingRedraw, ATracedPointLeavesACopyAtEveryOldPlace)
{
    DragScene s;
    PointObject* a = s.Point(100, 100);
    a->traced = 1;
    s.Select({a});
    ASSERT_TRUE(s.Drag(POINT{100, 100}, {POINT{110, 100}, POINT{120, 100}, POINT{130, 100}}));
    // Drawn into the fixed picture at the start of each step, before the reset.
    ASSERT_EQ(traces.size(), 3u);
    // Each trace shows the place the point is about to leave; the final place, 130, therefore has
    // none.
    EXPECT_EQ(traces[0].x, 100.0f);
    EXPECT_EQ(traces[1].x, 110.0f);
    EXPECT_EQ(traces[2].x, 120.0f);
}

} // namespace
} // namespace vistrel::testing
