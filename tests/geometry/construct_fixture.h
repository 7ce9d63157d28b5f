/*
 * Gives each test a fresh dravel, replaces the global hooks with recorders and offers short
 * builders for linked objects. SetUp clears the hook tables, installs the recorders, then prepares
 * the dravel and makes it current; the builders rely on that order. Objects built through Point
 * and Make pass through FinishNewObject, and the effects that reach the hooks land in the
 * fixture's vectors and counter. TearDown undoes the setup, so that no hook keeps a pointer to a
 * fixture that is gone.
 */
#pragma once
// A current drawing for the construction tests: objects are made by the
// model's constructors and linked as the construction commands link them,
// then finished (recomputed, screen geometry, drawn) through FinishNewObject.
// Drawing, beeps, the message dialog and script recording are recorded.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "geometry/find_construction.h"
#include "geometry/points_on_objects.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/link_cells.h"
#include "model/object_list.h"
#include "model/render_hooks.h"
#include "model/services_hooks.h"
#include "model/undo_records.h"
#include "tests/support/recording_message_box.h"

namespace vistrel::test {

class ConstructTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tables are shared by the whole process, so anything another test left there is
        // dropped before the recorders go in.
        GetRenderHooks() = RenderHooks{};
        GetServiceHooks() = ServiceHooks{};
        GetConstructionHooks() = ConstructionHooks{};
        GetServiceHooks().beep = [this] { ++beeps; };
        GetRenderHooks().drawObject = [this](GeoObject* o) { drawn.push_back(o); };
        // Returns the count after adding, so the first recorded object gets number 1 and no object
        // gets 0.
        GetConstructionHooks().recordScriptObject = [this](GeoObject* o, uint8_t given, int16_t type) {
            recordedObjects.push_back({o, given, type});
            return static_cast<int16_t>(recordedObjects.size());
        };
        GetConstructionHooks().recordScriptStep = [this](uint8_t kind, int16_t count, int16_t r1, int16_t r2,
                                                         int16_t r3, int16_t r4) {
            recordedSteps.push_back({kind, count, r1, r2, r3, r4});
        };
        // Comes after the tables are cleared, so that the clearing cannot remove what is installed
        // here.
        InstallUndoRecordHooks();
        InitDravel(dravel, 1);
        SelectCurrentDravel(&dravel);
        // Set after InitDravel so that initialisation cannot overwrite it. The clipping area
        // extends far past the visible 640 by 480 on all sides.
        dravel.lineClipRect = RECT{-2000, -2000, 2000, 2000};
        dravel.visibleRect = RECT{0, 0, 640, 480};
        // These switches are globals too. They are given known values here and again in TearDown,
        // so a test may change them freely.
        UndoRecording = 1;
        NewObjectsHidden = 0;
        construct::ConstructingIntersection() = 0;
        // Answers yes to message dialogs. A test that needs another answer can replace it.
        box = std::make_unique<RecordingMessageBox>(idYes);
    }
    void TearDown() override
    {
        box.reset();
        // The dravel is cleared while it is still the current one, and deselected afterwards.
        ClearDravel(dravel);
        SelectCurrentDravel(nullptr);
        NewObjectsHidden = 0;
        UndoRecording = 1;
        construct::ConstructingIntersection() = 0;
        GetRenderHooks() = RenderHooks{};
        GetServiceHooks() = ServiceHooks{};
        GetConstructionHooks() = ConstructionHooks{};
    }

    PointObject* Point(float x, float y)
    {
        PointObject* p = NewPoint(RealPoint{x, y}, tiPoint, ckFree);
        // A free point has no parents from which its state could be worked out, so it is marked as
        // defined by hand.
        p->defined = 1;
        AddObject(p);
        FinishNewObject(p, false);
        return p;
    }

    // A constructed object whose parent cells hold parents in order.
    GeoObject* Make(ObjectKind kind, uint8_t construction, int16_t typeId, std::vector<GeoObject*> parents)
    {
        GeoObject* obj = NewConstructedObject(kind, construction, typeId, static_cast<int>(parents.size()));
        EXPECT_NE(obj, nullptr);
        LinkHandle h = obj->parentChain;
        // Each cell holds two parents. With three, the first cell gets parents 0 and 1, the second
        // gets parent 2 and a null.
        for (size_t i = 0; i < parents.size(); i += 2) {
            LinkCell* c = LinkCellAt(h);
            c->first = parents[i];
            c->second = i + 1 < parents.size() ? parents[i + 1] : nullptr;
            h = c->next;
        }
        // Links the other way as well, from parent to child. Both directions are in place before
        // FinishNewObject recomputes the new object.
        for (GeoObject* p : parents)
            AddDependent(p, obj);
        FinishNewObject(obj, false);
        return obj;
    }
    // From a to b: the parent cell holds the second point first.
    StraightObject* Join(GeoObject* a, GeoObject* b, StraightKind k = strSegment)
    {
        int16_t type = k == strSegment ? tiSegment : k == strRay ? tiRay : tiLine;
        return AsStraight(Make(okStraight, ckJoin, type, {b, a}));
    }
    CircleObject* CircleThrough(GeoObject* centre, GeoObject* through)
    {
        return AsCircle(Make(okCircle, ckCircleByPoint, tiCircle, {centre, through}));
    }
    // Walks from the newest record to the oldest; an empty list gives 0. Comparing the depth
    // before and after a command shows how many records it pushed.
    int UndoDepth() const
    {
        int n = 0;
        for (UndoRecord* r = dravel.undoList; r; r = r->older)
            ++n;
        return n;
    }

    struct RecordedObject {
        GeoObject* object;
        uint8_t given;
        int16_t type;
    };
    struct RecordedStep {
        uint8_t kind;
        int16_t count, r1, r2, r3, r4;
    };

    Dravel dravel{};
    std::unique_ptr<RecordingMessageBox> box;
    std::vector<GeoObject*> drawn;
    std::vector<RecordedObject> recordedObjects;
    std::vector<RecordedStep> recordedSteps;
    int beeps = 0;
};

} // namespace vistrel::test
