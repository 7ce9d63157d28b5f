// Edit commands and their undo and redo on real figures.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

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

// Compares addresses and never reads through obj, so it can also be asked about an object that has
// left the list.
bool InList(Dravel& d, GeoObject* obj)
{
    for (GeoObject* o = d.objects; o; o = o->next)
        if (o == obj)
            return true;
    return false;
}

// Counts beeps and resets the global state the tests touch. The beep hook captures the fixture, so
// it has to be cleared before the fixture goes away, and a Shift key left down would change how
// the next test's commands behave.
class EditCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetServiceHooks().beep = [this] { ++beeps; };
    }
    void TearDown() override
    {
        GetServiceHooks().beep = nullptr;
        ShiftDown = 0;
    }
    int beeps = 0;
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
    // Without Shift the deletion follows the dependants: ab takes its midpoint m, and m takes the
    // segment mc. That makes the three objects counted below; a, b and c do not depend on ab and
    // stay.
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
    // Both directions of the links must come back: a lists ab as a dependant again, and m has ab
    // as its parent. Parent numbers start at 1.
    EXPECT_EQ(DependantCount(a), 1);
    EXPECT_EQ(GetNthParent(m, 1), ab);
    // The restored objects still follow a drag.
    s.Select({a});
    ASSERT_TRUE(s.Drag(POINT{10, 10}, {POINT{30, 20}}));
    EXPECT_EQ(s.Difference(s.State(), s.RecomputedFromScratch()), "");
    // The drag moves a by (20, 10) to x = 30, so the midpoint lies at (30 + 110) / 2 = 70.
    EXPECT_FLOAT_EQ(m->position.x, 70.0f);

    UndoSteps(true);   // the drag
    RedoSteps(true);   // the drag again
    RedoSteps(false);  // nothing more to redo
    // Had the clear that was undone earlier still been waiting for redo after the drag, the last
    // call could have deleted m again.
    EXPECT_TRUE(InList(s.dravel(), m));
}

// Runs one record through undo, redo and undo again. The dependant count of a goes 1, 0, 1 along
// with ab, which shows that the link from the surviving parent is removed and registered again on
// each pass.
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
    // With true only the selected object goes. Its midpoint loses its parent and becomes a free
    // point at the place it had, and the undo has to restore construction and parent link on the
    // same record.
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
    // Armed only after the figure and the selection exist, so that the failure falls within the
    // command itself. Setting it back to 0 keeps an unused failure from reaching later code.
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
    // The command takes its objects as a chain through scratchNext, which has to end in null.
    a->scratchNext = b;
    b->scratchNext = nullptr;
    HideObjects(a, true, nullptr);
    EXPECT_EQ(a->hidden, 1);
    ASSERT_NE(s.dravel().undoList, nullptr);
    EXPECT_EQ(s.dravel().undoList->action, uaHide);
    UndoRecord* record = s.dravel().undoList;
    // The chain is built anew for the second call, since scratchNext is working space that the
    // commands in between may have used.
    a->scratchNext = b;
    b->scratchNext = nullptr;
    HideObjects(a, true, nullptr);
    // The same record is still at the head: hiding two objects that are already hidden changed
    // nothing, so nothing was pushed.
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
    // Defined and hidden are set by hand, so the system differs from the hidden point a only in
    // being the drawing's coordinate system.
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
    // Only a was shown, so only a is in the record, and the undo hides it again without touching
    // the system.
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
    // The thick frame takes one more pixel at the bottom, 30 to 31, and going back to thin must
    // give exactly 30 again. A change that added up would make buttons grow each time the weight
    // is switched.
    EXPECT_EQ(button->bounds.bottom, 31);
    // Without Shift the weight also becomes the default for new objects; the next test covers the
    // case with Shift.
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
    // The defaults for new objects are noted before Shift goes down, to show that both commands
    // leave them alone.
    uint8_t style = s.dravel().newObjectStyle;
    uint8_t weight = s.dravel().newLineWeight;
    ShiftDown = 1;
    SetSelectionColour(0x0F);
    SetSelectionLineWeight(lwDashed);
    // Of 0x0F a segment keeps only bits 2 and 3: 0x0F & 0x0C = 0x0C.
    EXPECT_EQ(ab->styleByte, 0x0C);   // the shade bits only for interiors
    EXPECT_EQ(ab->lineWeight, lwDashed);
    EXPECT_EQ(s.dravel().newObjectStyle, style);
    EXPECT_EQ(s.dravel().newLineWeight, weight);
}

// Both commands replace the selection by the relatives found, but an object without any stays
// selected: a has no parents and m has no children, so each is still selected after its command.
// For ab the selection moves to a and b, and from there back to ab alone, although it is reached
// through both points.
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
    // The scene's builders record no undo, so the record a construction command would leave is
    // pushed by hand.
    PushObjectUndo(ab, uaConstruct);
    UndoSteps(true);
    EXPECT_FALSE(InList(s.dravel(), ab));
    // The object taken out is kept for redo, but its parents must no longer count it as a
    // dependant while it is away.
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
    // Each drag leaves its own record. The second press is at (40, 10) because the first drag took
    // the point there, so undoing all has to go back from (40, 70) through (40, 10) to (10, 10).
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
    // The address of the flag byte doubles as the window handle. It is only compared by the hooks
    // here and never used as a window.
    auto* window = reinterpret_cast<WindowHandle>(&flags);
    GetShellHooks().documentWindowOfPane = [&](WindowHandle) { return window; };
    GetShellHooks().docFlags = [&](WindowHandle w) { return w == window ? &flags : nullptr; };
    PointObject* a = s.Point(10, 10);
    s.Select({a});
    ASSERT_TRUE(s.Drag(POINT{10, 10}, {POINT{40, 10}}));
    EXPECT_TRUE(flags & dfModified);
    UndoSteps(true);
    // The drag was the only change since the scene was made, so undoing it returns to the state
    // that counts as saved and the modified bit goes off again.
    EXPECT_FALSE(flags & dfModified);
    // Both hooks refer to locals of this test and must be gone before it returns.
    GetShellHooks().documentWindowOfPane = nullptr;
    GetShellHooks().docFlags = nullptr;
}

} // namespace
} // namespace vistrel::testing

#include "../support/recording_message_box.h"
#include "geometry/recompute.h"
#include "geometry/drag_engine.h"
#include "platform/message_box.h"

namespace vistrel::testing {
namespace {

// 5 + 8 x 4096 bytes of vertices: more than the 32767 bytes a move record
// once held, which was only the old memory model's limit.
InteriorObject* BigPolygon(DragScene& s)
{
    // Made free and without parents, so no construction supplies the vertices; they and the
    // defined flag are filled in here.
    InteriorObject* big = AsInterior(s.Make(okInterior, ckFree, tiPolygon, {}, 4096));
    big->defined = 1;
    // Lays the vertices out in rows of 300, so that no two coincide: the last one, 4095 = 13 x 300
    // + 195, is at (195, 13).
    for (int i = 0; i < 4096; ++i)
        InteriorWorldVertices(big)[i] = RealPoint{static_cast<float>(i % 300), static_cast<float>(i / 300)};
    return big;
}

TEST_F(EditCommands, AMoveWithASnapshotBeyond32767BytesDragsAndUndoesExactly)
{
    DragScene s;
    test::RecordingMessageBox box;
    InteriorObject* big = BigPolygon(s);
    // Copied out before the drag, because the move changes the vertices in place.
    const std::vector<RealPoint> before(InteriorWorldVertices(big), InteriorWorldVertices(big) + 4096);
    s.Select({big});
    EXPECT_TRUE(s.Drag(POINT{10, 10}, {POINT{40, 10}, POINT{47, 13}}));
    EXPECT_TRUE(box.shown().empty());
    ASSERT_NE(s.dravel().undoList, nullptr);
    EXPECT_GT(s.dravel().undoList->size, 32767);
    // The whole move counts from the press to the last point: 47 - 10 = 37 across and 13 - 10 = 3
    // down. The stop at (40, 10) in between must not be added on top.
    EXPECT_EQ(InteriorWorldVertices(big)[4095].x, before[4095].x + 37);
    UndoSteps(true);
    // Compared byte for byte: undo has to bring back the stored coordinates themselves, where
    // subtracting the move again could leave rounding errors.
    EXPECT_EQ(std::memcmp(InteriorWorldVertices(big), before.data(), before.size() * sizeof(RealPoint)), 0);
    RedoSteps(true);
    EXPECT_EQ(InteriorWorldVertices(big)[0].y, before[0].y + 3);
}

TEST_F(EditCommands, AMoveWithoutMemoryForItsSnapshotIsNotStartedAndSaysWhy)
{
    DragScene s;
    test::RecordingMessageBox box;
    InteriorObject* big = BigPolygon(s);
    s.Select({big});
    // Reports 1000 free bytes, far less than the 32768 the vertices alone need. The hook is in
    // place for the drag only, so the polygon is still allocated normally.
    GetMemoryHooks().largestFreeBlock = [] { return int64_t{1000}; };
    EXPECT_FALSE(s.Drag(POINT{10, 10}, {POINT{40, 10}}));
    GetMemoryHooks().largestFreeBlock = nullptr;
    EXPECT_EQ(s.dravel().undoList, nullptr);
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.last().TitleUtf8(), "内 存 问 题");
    // The text names what could not be done: the mode's name stands for ^0.
    EXPECT_NE(box.last().TextUtf8().find("内 存"), std::string::npos) << box.last().TextUtf8();
    EXPECT_NE(box.last().TextUtf8().find("不 能 平移 。"), std::string::npos) << box.last().TextUtf8();
    // Vertex 0 started at x = 0 and has not moved.
    EXPECT_EQ(InteriorWorldVertices(big)[0].x, 0.0f);
}

// A script played step by step that still needs an object: undoing its
// construction asks first, and No leaves everything as it was.
TEST_F(EditCommands, UndoAsksBeforeTakingAnObjectFromAScriptBeingPlayed)
{
    DragScene s;
    // The box answers No until told otherwise, so the first undo is refused.
    test::RecordingMessageBox box(idNo);
    Script* script = reinterpret_cast<Script*>(&box);   // only passed along
    PointObject* a = s.Point(10, 10);
    PointObject* b = s.Point(110, 50);
    StraightObject* ab = s.Join(a, b);
    PushObjectUndo(ab, uaConstruct);
    auto& h = GetUndoEngineHooks();
    bool stopped = false;
    h.steppingScript = [&] { return script; };
    // Reports that step 3 of the script, outside any loop, needs an object, but only when asked
    // about ab.
    h.findStepReference = [&](Script*, GeoObject* o, int16_t& step, std::string& loop) {
        step = 3;
        loop.clear();
        return o == ab;
    };
    GetServiceHooks().stopScript = [&](Script*, int16_t) { stopped = true; };
    UndoSteps(true);
    // After No the object stays, the script goes on, and the undo record is kept, which is why the
    // same call can be repeated below with the other answer.
    EXPECT_TRUE(InList(s.dravel(), ab));
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.last().TitleUtf8(), "记 录 冲 突");
    EXPECT_FALSE(stopped);
    // With Yes the construction is undone and the script that needed the object is stopped.
    box.Answer(idYes);
    UndoSteps(true);
    EXPECT_FALSE(InList(s.dravel(), ab));
    EXPECT_TRUE(stopped);
    // These hooks refer to locals of this test, so they are taken out before those go.
    h.steppingScript = nullptr;
    h.findStepReference = nullptr;
    GetServiceHooks().stopScript = nullptr;
}

} // namespace
} // namespace vistrel::testing

namespace vistrel::testing {
namespace {

TEST_F(EditCommands, DeletingASystemFreesItsUnitPointAndUndoMakesItAUnitPointAgain)
{
    DragScene s;
    PointObject* origin = s.Point(100, 300);
    // The point's distance from the origin is in param1, which is set only after Make has
    // recomputed once; hence the second recompute. It then lies at 100 + 50 = 150.
    GeoObject* unit = s.Make(okPoint, ckUnitPoint, tiUnitPoint, {origin});
    unit->param1.real = 50;
    RecomputeObject(*unit);
    GeoObject* cs = s.Make(okCoordSystem, ckCoordSysByUnitPoint, tiCoordSystem, {origin, unit});
    s.dravel().coordSystem = cs;
    ASSERT_EQ(AsPoint(unit)->position.x, 150.0f);
    // The delete takes a chain through scratchNext; ending it here passes the system alone.
    cs->scratchNext = nullptr;
    DeleteObjectsWithDependants(cs, kTagUserDelete, nullptr, true);
    EXPECT_EQ(s.dravel().coordSystem, nullptr);
    // The unit point is a parent of the system, not a dependant, so it survives. It becomes a free
    // point where it stands, which also takes it off the origin's dependants: from two (unit point
    // and system) to none.
    EXPECT_EQ(unit->construction, ckFree);
    EXPECT_EQ(ParentCount(unit), 0);
    EXPECT_EQ(DependantCount(origin), 0);
    EXPECT_EQ(AsPoint(unit)->position.x, 150.0f);

    UndoSteps(true);
    EXPECT_EQ(s.dravel().coordSystem, cs);
    EXPECT_EQ(unit->construction, ckUnitPoint);
    EXPECT_EQ(GetNthParent(unit, 1), origin);
    // The unit point and the system are both registered with the origin again.
    EXPECT_EQ(DependantCount(origin), 2);
    EXPECT_EQ(GetNthParent(cs, 2), unit);
}

} // namespace
} // namespace vistrel::testing

namespace vistrel::testing {
namespace {

TEST_F(EditCommands, UndoCutsTheRecordedScriptBackAndStopsItAtItsFirstRecord)
{
    DragScene s;
    int marker = 0;
    Script* script = reinterpret_cast<Script*>(&marker);   // only passed along
    auto& services = GetUndoServiceHooks();
    auto& h = GetUndoEngineHooks();
    int16_t steps = 0;
    std::vector<int16_t> cuts;
    bool stopped = false;
    services.recordingState = [&](Script*, ScriptRecordingState& st) {
        st = ScriptRecordingState{static_cast<int16_t>(10 + steps), steps, steps};
        return true;
    };
    h.setRecordedState = [&](Script*, const ScriptRecordingState& st, bool) { cuts.push_back(st.stepCount); };
    GetServiceHooks().stopScript = [&](Script*, int16_t) { stopped = true; };
    PointObject* a = s.Point(10, 10);
    PointObject* b = s.Point(60, 10);
    // Set before the first push, because a record takes the script's state at the moment it is
    // pushed: count 0 with the record for a, count 1 with the one for b.
    s.dravel().recordingScript = script;
    PushObjectUndo(a, uaDraw);
    // Marks the record for a as the one where recording began. Undoing b stays above it and only
    // cuts the script; undoing this record goes back past the start and stops the recording.
    s.dravel().recordingStartUndo = s.dravel().undoList;
    steps = 1;
    PushObjectUndo(b, uaDraw);
    EXPECT_EQ(s.dravel().undoList->recStepCount, 1);
    EXPECT_EQ(s.dravel().undoList->recStepLine, 11);
    UndoSteps(true);
    // Cut back to the state saved with the record now at the head.
    EXPECT_EQ(cuts, (std::vector<int16_t>{0}));
    EXPECT_FALSE(stopped);
    UndoSteps(true);
    EXPECT_TRUE(stopped);
    s.dravel().recordingScript = nullptr;
    services.recordingState = nullptr;
    h.setRecordedState = nullptr;
    GetServiceHooks().stopScript = nullptr;
}

} // namespace
} // namespace vistrel::testing
