// Edit commands and their undo and redo on real figures.
#include <gtest/gtest.h>

#include "drag_scene.h"
#include "model/edit_commands.h"
#include "model/memory.h"
#include "model/object_list.h"
#include "model/services_hooks.h"
#include "model/shell_hooks.h"
#include "model/undo_engine.h"
#include "model/undo_records.h"

namespace vistrel::testing {
namespace {

bool InList(Dravel& d, GeoObject* obj)
{
    for (GeoObject* o = d.objects; o; o = o->next)
        if (o == obj)
            return true;
    return false;
}

class EditCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetServiceHooks().beep = [this] { ++beeps; };
        GetUndoEngineHooks().shiftDown = [this] { return shift; };
    }
    void TearDown() override
    {
        GetServiceHooks().beep = nullptr;
        GetUndoEngineHooks().shiftDown = nullptr;
    }
    int beeps = 0;
    bool shift = false;
};

TEST_F(EditCommands, ClearDeletesDependantsAndUndoGivesThemBack)
{
    DragScene s;
    PointObject* a = s.Point(10, 10);
    PointObject* b = s.Point(110, 50);
    StraightObject* ab = s.Join(a, b);
    PointObject* m = s.Midpoint(ab);
    PointObject* c = s.Point(60, 200);
    StraightObject* mc = s.Join(m, c);
    auto before = s.State();
    s.Select({ab});
    ClearSelection(false);
    EXPECT_FALSE(InList(s.dravel(), ab));
    EXPECT_FALSE(InList(s.dravel(), m));
    EXPECT_FALSE(InList(s.dravel(), mc));
    EXPECT_TRUE(InList(s.dravel(), a));
    ASSERT_NE(s.dravel().undoList, nullptr);
    EXPECT_EQ(s.dravel().undoList->action, uaDelete);
    EXPECT_EQ(s.dravel().undoList->count, 3);

    UndoSteps(true);
    EXPECT_TRUE(InList(s.dravel(), ab));
    EXPECT_TRUE(InList(s.dravel(), m));
    EXPECT_TRUE(InList(s.dravel(), mc));
    EXPECT_EQ(s.Difference(s.State(), before), "");
    EXPECT_EQ(DependantCount(a), 1);
    EXPECT_EQ(GetNthParent(m, 1), ab);
    // The restored objects still follow a drag.
    s.Select({a});
    ASSERT_TRUE(s.Drag(POINT{10, 10}, {POINT{30, 20}}));
    EXPECT_EQ(s.Difference(s.State(), s.RecomputedFromScratch()), "");
    EXPECT_FLOAT_EQ(m->position.x, 70.0f);

    UndoSteps(true);   // the drag
    RedoSteps(true);   // the drag again
    RedoSteps(false);  // nothing more to redo
    EXPECT_TRUE(InList(s.dravel(), m));
}

TEST_F(EditCommands, RedoOfAClearDeletesAgain)
{
    DragScene s;
    PointObject* a = s.Point(10, 10);
    PointObject* b = s.Point(110, 50);
    StraightObject* ab = s.Join(a, b);
    s.Select({ab});
    ClearSelection(false);
    UndoSteps(true);
    ASSERT_TRUE(InList(s.dravel(), ab));
    RedoSteps(true);
    EXPECT_FALSE(InList(s.dravel(), ab));
    EXPECT_EQ(DependantCount(a), 0);
    UndoSteps(true);
    EXPECT_TRUE(InList(s.dravel(), ab));
    EXPECT_EQ(DependantCount(a), 1);
}

TEST_F(EditCommands, ClearWithShiftLeavesDependantsAsFreeObjects)
{
    DragScene s;
    PointObject* a = s.Point(10, 10);
    PointObject* b = s.Point(110, 50);
    StraightObject* ab = s.Join(a, b);
    PointObject* m = s.Midpoint(ab);
    RealPoint where = m->position;
    s.Select({ab});
    ClearSelection(true);
    EXPECT_FALSE(InList(s.dravel(), ab));
    ASSERT_TRUE(InList(s.dravel(), m));
    EXPECT_EQ(m->construction, ckFree);
    EXPECT_EQ(m->position.x, where.x);
    UndoSteps(true);
    EXPECT_EQ(m->construction, ckMidpoint);
    EXPECT_EQ(GetNthParent(m, 1), ab);
}

TEST_F(EditCommands, ClearWithoutMemoryForTheRecordBeepsAndDeletesNothing)
{
    DragScene s;
    PointObject* a = s.Point(10, 10);
    s.Select({a});
    FailNextAllocations(1);
    ClearSelection(false);
    FailNextAllocations(0);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(InList(s.dravel(), a));
    EXPECT_EQ(s.dravel().undoList, nullptr);
}

TEST_F(EditCommands, HidingWhatIsHiddenRecordsNothingAndUndoShowsAgain)
{
    DragScene s;
    PointObject* a = s.Point(10, 10);
    PointObject* b = s.Point(20, 10);
    a->scratchNext = b;
    b->scratchNext = nullptr;
    HideObjects(a, true, nullptr);
    EXPECT_EQ(a->hidden, 1);
    ASSERT_NE(s.dravel().undoList, nullptr);
    EXPECT_EQ(s.dravel().undoList->action, uaHide);
    UndoRecord* record = s.dravel().undoList;
    a->scratchNext = b;
    b->scratchNext = nullptr;
    HideObjects(a, true, nullptr);
    EXPECT_EQ(s.dravel().undoList, record);
    UndoSteps(true);
    EXPECT_EQ(a->hidden, 0);
    EXPECT_EQ(b->hidden, 0);
    RedoSteps(true);
    EXPECT_EQ(a->hidden, 1);
}

TEST_F(EditCommands, ShowAllHiddenSelectsWhatItShowsButNeverTheCoordinateSystem)
{
    DragScene s;
    PointObject* a = s.Point(10, 10);
    GeoObject* cs = s.Make(okCoordSystem, ckFree, tiCoordSystem, {});
    cs->defined = 1;
    cs->hidden = 1;
    s.dravel().coordSystem = cs;
    a->hidden = 1;
    ShowAllHidden();
    EXPECT_EQ(a->hidden, 0);
    EXPECT_TRUE(IsSelected(a));
    EXPECT_EQ(cs->hidden, 1);
    ASSERT_NE(s.dravel().undoList, nullptr);
    EXPECT_EQ(s.dravel().undoList->action, uaShow);
    EXPECT_EQ(s.dravel().undoList->count, 1);
    UndoSteps(true);
    EXPECT_EQ(a->hidden, 1);
    s.dravel().coordSystem = nullptr;
}

TEST_F(EditCommands, ThickThenThinMovesAButtonsBottomDownAndBack)
{
    DragScene s;
    GeoObject* button = s.Make(okButton, ckActionButton, tiActionButton, {});
    button->defined = 1;
    button->bounds = RECT{10, 10, 60, 30};
    s.Select({button});
    SetSelectionLineWeight(lwThick);
    EXPECT_EQ(button->bounds.bottom, 31);
    EXPECT_EQ(s.dravel().newLineWeight, lwThick);
    SetSelectionLineWeight(lwThin);
    EXPECT_EQ(button->bounds.bottom, 30);
}

TEST_F(EditCommands, WithShiftColourAndWeightChangeOnlyTheSelection)
{
    DragScene s;
    PointObject* a = s.Point(10, 10);
    PointObject* b = s.Point(110, 50);
    StraightObject* ab = s.Join(a, b);
    s.Select({ab});
    uint8_t style = s.dravel().newObjectStyle;
    uint8_t weight = s.dravel().newLineWeight;
    shift = true;
    SetSelectionColour(0x0F);
    SetSelectionLineWeight(lwDashed);
    EXPECT_EQ(ab->styleByte, 0x0C);   // the shade bits only for interiors
    EXPECT_EQ(ab->lineWeight, lwDashed);
    EXPECT_EQ(s.dravel().newObjectStyle, style);
    EXPECT_EQ(s.dravel().newLineWeight, weight);
}

TEST_F(EditCommands, SelectParentsAndChildren)
{
    DragScene s;
    PointObject* a = s.Point(10, 10);
    PointObject* b = s.Point(110, 50);
    StraightObject* ab = s.Join(a, b);
    PointObject* m = s.Midpoint(ab);
    s.Select({a});
    SelectParents();
    EXPECT_TRUE(IsSelected(a));
    EXPECT_EQ(SelectionCount(), 1);
    s.Select({ab});
    SelectParents();
    EXPECT_TRUE(IsSelected(a));
    EXPECT_TRUE(IsSelected(b));
    EXPECT_FALSE(IsSelected(ab));
    SelectChildren();
    EXPECT_TRUE(IsSelected(ab));
    EXPECT_EQ(SelectionCount(), 1);
    s.Select({m});
    SelectChildren();
    EXPECT_TRUE(IsSelected(m));
}

TEST_F(EditCommands, UndoingAConstructionRemovesItAndSelectsItsParents)
{
    DragScene s;
    PointObject* a = s.Point(10, 10);
    PointObject* b = s.Point(110, 50);
    StraightObject* ab = s.Join(a, b);
    PushObjectUndo(ab, uaConstruct);
    UndoSteps(true);
    EXPECT_FALSE(InList(s.dravel(), ab));
    EXPECT_EQ(DependantCount(a), 0);
    EXPECT_TRUE(IsSelected(a));
    EXPECT_TRUE(IsSelected(b));
    RedoSteps(true);
    EXPECT_TRUE(InList(s.dravel(), ab));
    EXPECT_EQ(DependantCount(a), 1);
    EXPECT_TRUE(IsSelected(ab));
    // Undo again, then a new action frees the construction kept for redo.
    UndoSteps(true);
    PushObjectUndo(a, uaDraw);
    EXPECT_EQ(s.dravel().redoList, nullptr);
}

TEST_F(EditCommands, UndoAllAndRedoAllGoThroughEveryRecord)
{
    DragScene s;
    PointObject* a = s.Point(10, 10);
    auto start = s.State();
    s.Select({a});
    ASSERT_TRUE(s.Drag(POINT{10, 10}, {POINT{40, 10}}));
    s.Select({a});
    ASSERT_TRUE(s.Drag(POINT{40, 10}, {POINT{40, 70}}));
    auto end = s.State();
    UndoAllCommand();
    EXPECT_EQ(s.Difference(s.State(), start), "");
    EXPECT_EQ(s.dravel().undoList, nullptr);
    RedoAllCommand();
    EXPECT_EQ(s.Difference(s.State(), end), "");
    EXPECT_EQ(s.dravel().redoList, nullptr);
}

TEST_F(EditCommands, UndoingBackToTheSaveLeavesTheDocumentUnmodified)
{
    DragScene s;
    uint8_t flags = 0;
    auto* window = reinterpret_cast<WindowHandle>(&flags);
    GetShellHooks().documentWindowOfPane = [&](WindowHandle) { return window; };
    GetShellHooks().docFlags = [&](WindowHandle w) { return w == window ? &flags : nullptr; };
    PointObject* a = s.Point(10, 10);
    s.Select({a});
    ASSERT_TRUE(s.Drag(POINT{10, 10}, {POINT{40, 10}}));
    EXPECT_TRUE(flags & dfModified);
    UndoSteps(true);
    EXPECT_FALSE(flags & dfModified);
    GetShellHooks().documentWindowOfPane = nullptr;
    GetShellHooks().docFlags = nullptr;
}

} // namespace
} // namespace vistrel::testing
