#pragma once
// Every construction first asks whether the drawing already holds an object
// made the same way from the same parents; when it does, the construction
// reuses it (showing it again when it was hidden) instead of making a twin.
// What happened to each object, its ConstructOutcome, goes into the undo
// record, so that Undo deletes what was created and hides again what was
// re-shown, and a reused visible object leaves no undo step at all.
//
// The services of the commands and scripts that constructions read (the
// intersection flag, the script tool's state, script recording) are hooks
// here: those layers install them at start-up.
#include <cstdint>
#include <functional>

#include "model/geo_object.h"
#include "platform/service.h"

namespace vistrel {

struct UndoRecord;

enum ConstructOutcome : uint8_t {
    coFound = 0,     // an existing visible object was reused
    coCreated = 1,   // nothing existed; the caller creates the object
    coReshown = 2,   // an existing hidden object was shown again
};

enum DuplicateMatch : int16_t {
    mtParents = 0,          // parent4, parent5 as references
    mtStraightSubtype = 1,  // straightKind equals subtype
    mtVertexList = 2,       // parents equal the anchor and its scratch chain
    mtParameter = 3,        // param1 equals parent3 (bit pattern)
    mtBothParameters = 4,   // and param2 equals parent4
    mtGlobalParameter = 5,  // param1 as a real equals DuplicateParameter
};

// One 4-byte key slot: an object reference or a parameter pattern.
union DuplicateSlot {
    GeoObject* object;
    int32_t pattern;
};

struct DuplicateKey {
    GeoObject* anchor = nullptr;   // only its dependants are examined
    uint8_t code = ckFree;         // ConstructionKind sought
    GeoObject* parent1 = nullptr;  // first cell, first object (nullptr: not compared)
    GeoObject* parent2 = nullptr;  // first cell, second object
    DuplicateSlot parent3{};       // second cell's first object, or param1
    DuplicateSlot parent4{};       // second cell's second object, or param2
    GeoObject* parent5 = nullptr;  // third cell's first object (mtParents)
    uint8_t outcome = coCreated;   // out
    int16_t matchType = mtParents;
    int16_t subtype = 0;           // StraightKind with mtStraightSubtype

    void SetParent3(GeoObject* o) { parent3.pattern = 0; parent3.object = o; }
    void SetParent4(GeoObject* o) { parent4.pattern = 0; parent4.object = o; }
};

// The real that mtGlobalParameter compares param1 with; set before the call.
extern float DuplicateParameter;
// The second fixed parameter of a construction being made (a fixed
// translation's second offset).
extern float DuplicateParameter2;

// The existing object, or nullptr; key.outcome is always written.
GeoObject* FindExistingConstruction(DuplicateKey& key);

// Asks the question (a string id, 992..1009); true when the user declined,
// after which exactly the givens (a scratch chain) are selected again.
bool ConfirmConstruction(int32_t question, GeoObject* givens);

// One undo step for one constructed object: uaConstruct when created, uaShow
// when re-shown, nothing when found.
void PushConstructionUndo(GeoObject* obj, uint8_t outcome);

// Finishes a record of TaggedEntries (tags: ConstructOutcome): freed when
// nothing was created or re-shown, made a plain list (allCreatedAction, or
// uaShow) when all were created or all re-shown, and pushed. `record` then
// refers to the pushed block, or is nullptr when it was freed.
void CompactConstructionUndo(UndoRecord*& record, uint8_t allCreatedAction);

// Question strings asked by the constructions.
constexpr int32_t kQuestionCommonPoint = 992;
constexpr int32_t kQuestionNoIntersection = 993;
constexpr int32_t kConfirmTextId = 1616;

// Services of the commands and scripts -------------------------------------------

struct ConstructionHooks {
    // ConstructingIntersection: set while a construction makes a point as a
    // side effect (implicit intersections, script players, custom
    // transformations). Least: a flag of the geometry's own.
    Service<uint8_t&()> constructingIntersection{"constructingIntersection"};
    // ScriptToolPreviewing: the script tool plays steps whose givens match.
    // Least: false.
    Service<bool()> scriptToolPreviewing{"scriptToolPreviewing"};
    // RecordScriptObject of the drawing's recording script: the 1-based index
    // of the object, 0 when not recorded. Least: 0.
    Service<int16_t(GeoObject* obj, uint8_t asGiven, int16_t typeId)> recordScriptObject{"recordScriptObject"};
    // NewScriptStep and RecordScriptStep together, with up to four
    // references. Least: nothing.
    Service<void(uint8_t kind, int16_t count, int16_t r1, int16_t r2, int16_t r3, int16_t r4)> recordScriptStep{
        "recordScriptStep"};
    // The run-time generator: an integer 0..32766 and a real in [0, 1).
    Service<int32_t()> randomInteger{"randomInteger"};
    Service<double()> randomReal{"randomReal"};
    // NewPointOnLocus: a point on a point locus at parameter t (t < 0: the
    // locus chooses). Least: nothing made, false.
    Service<bool(GeoObject* locus, float t, bool select, GeoObject*& out)> newPointOnLocus{"newPointOnLocus"};
};
ConstructionHooks& GetConstructionHooks();

namespace construct {
uint8_t& ConstructingIntersection();
bool ScriptToolPreviewing();
int16_t RecordScriptObject(GeoObject* obj, uint8_t asGiven, int16_t typeId);
void RecordScriptStep(uint8_t kind, int16_t count, int16_t r1, int16_t r2, int16_t r3, int16_t r4 = 0);
int32_t RandomInteger();
double RandomReal();
bool NewPointOnLocus(GeoObject* locus, float t, bool select, GeoObject*& out);
// Hides the selection marks for the scope (HiliteSelection with the flag
// set), shows them again and restores the flag at the end.
class MarksOff {
public:
    MarksOff();
    ~MarksOff();
    MarksOff(const MarksOff&) = delete;
    MarksOff& operator=(const MarksOff&) = delete;

private:
    uint8_t saved_;
};
} // namespace construct

// Script step kinds recorded by the constructions here.
enum ConstructionStepKind : uint8_t {
    skIntersectStraights = 3,
    skPointOnStraight = 11,
    skPointOnCircle = 12,
    skIntersectStraightCircle1 = 13,
    skIntersectStraightCircle2 = 14,
    skIntersectCircles1 = 17,
    skIntersectCircles2 = 18,
    skPointOnArc = 33,
    skPointOnPerimeter = 57,
};

} // namespace vistrel
