#pragma once
// Which objects move, and how, when a list of objects is moved. Only free
// objects and objects with a free parameter really move; a constructed object
// moves because its parents move. For one list of objects and one kind of
// motion, PropagateMove marks every object it reaches (moveFlags, groupLink,
// moveGroup) and builds Dravel.moveList, in which each object comes after the
// parents it depends on, and MovingArea, the screen area they cover.
//
// The rules come from two tables: the drag propagation table (RCDATA 3), a
// ParentRole per construction kind, kind of motion and parent position, and
// the match table (RCDATA 129), which says when two transformation images are
// images under the same transformation. A work queue threaded through the
// objects (moveNext) visits them; nothing is allocated during a pass.
#include <array>
#include <cstdint>
#include <functional>

#include "model/geo_object.h"
#include "platform/service.h"

namespace vistrel {

enum DragMode : uint8_t {
    dmTranslate = 0,
    dmRotate = 1,
    dmDilate = 2,
    dmReflect = 3,
    dmAnimate = 4,
    dmMove = 5,
    dmAlongPath = 6,
};

enum ParentRole : uint8_t {
    prCarried = 0,
    prPreimage = 1,
    prAnchor = 2,
    prCentre = 3,
    prValue = 4,
    prNone = 5,
};

enum PendingMove : uint8_t {
    mvNone = 0,
    mvDependant = 1,
    mvWithGroup = 2,
    mvDirect = 3,
    mvRecompute = 4,
};

enum MoveFlag : uint8_t {
    mfChildrenQueued = 0x01,
    mfRecompute = 0x02,
    mfRigid = 0x04,
    mfGroupMember = 0x08,
    mfRemembered = 0x10,
    mfDragged = 0x20,
    mfSelfMoving = 0x40,
    mfAlongLocus = 0x80,
};

enum VisitState : uint8_t {
    vsUntouched = 0,
    vsMoved = 1,
    vsSelfMoving = 2,
};

enum ParentState : uint8_t {
    psNone = 0,
    psUnvisited = 1,
    psMixed = 2,
    psVisited = 3,
};

constexpr int kPropagationRowBytes = 14;
constexpr uint16_t kPropagationTableBytes = 952;   // 68 rows
constexpr uint16_t kMatchTableBytes = 80;          // 20 rows
constexpr int kMaxMoverGroups = 50;

// Globals of the propagation.
extern uint8_t* DragPropagationRules;
extern uint8_t* PropagationMatchRules;
extern uint8_t PropagationMode;
extern std::array<uint8_t, 5> ParentStates;
extern uint8_t GroupConflict;
extern std::array<GeoObject*, kMaxMoverGroups + 1> MoverGroups;  // 1-based
extern int16_t NextMoverGroup;
extern RECT MovingArea;
// Grows whenever the move list is built again or its groups change, so that
// the steps of a motion can keep what they find in the list.
extern uint32_t MoveListGeneration;

// Services of other parts that the propagation calls; each empty member does
// the least it can.
struct PropagationHooks {
    // The object a point locus traces (GeoObject.tracedObject); nullptr: none.
    Service<GeoObject*(GeoObject* locus)> tracedObject{"tracedObject"};
};
PropagationHooks& GetPropagationHooks();

// Loads both tables and patches the locus row; false when one is missing.
bool LoadPropagationTables();
void FreePropagationTables();

ParentRole GetParentRole(const GeoObject* object, int position);
VisitState GetVisitState(const GeoObject* object);
// list: a chain through scratchNext. includeMeasurements is 0 for drags and
// buttons, 1 for undo, redo and the preferences dialog.
void PropagateMove(GeoObject* list, uint8_t mode, uint8_t includeMeasurements);
int16_t RememberMover(GeoObject* object);

// The set of roles allowed to move (bit r for role r) and whether the object
// may move at all, from the parent states of ClassifyParents.
struct MovedRoles {
    bool allowed = true;
    uint8_t roles = 0;
};
MovedRoles MovedParentRoles(const std::array<uint8_t, 5>& states, bool conflict);

} // namespace vistrel
