#pragma once
// Every undoable action of a drawing leaves one UndoRecord: what was done,
// to which objects, and the lowest common type of those objects for the Undo
// and Redo menu texts. The records of a drawing form one doubly linked chain;
// Dravel.undoList is the newest undoable record, Dravel.redoList the next
// redoable one (records newer than undoList). Pushing a record frees every
// redoable one first.
//
// A record is one heap block: the head below, then `count` entries in one of
// four forms chosen by the action (plain object pointers, tagged entries,
// move snapshots, or plain entries followed by a script tool's name). `size`
// is the record's size in the program's own measure (22 bytes of head, 4 per
// object reference), which is what the size limits apply to; the block itself
// holds native pointers and may be larger (`blockBytes`). A move record has
// no limit but memory: it holds every moving object of a drag, and a figure
// of the most objects a file holds must drag.
//
// All routines work on CurrentDravel.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "model/geo_object.h"
#include "platform/service.h"

namespace vistrel {

struct Dravel;
struct Script;

enum UndoAction : uint8_t {
    uaDelete = 0,
    uaDraw = 1,
    uaDrawReflected = 2,
    uaConstruct = 3,
    uaTranslate = 4,
    uaDilate = 5,
    uaConstructDilated = 6,
    uaReflect = 7,
    uaHide = 8,
    uaShow = 9,
    uaRotate = 10,
    uaDrawWithPoints = 11,
    uaConstructSet = 12,
    uaConstructReflectedSet = 13,
    uaConstructDilatedSet = 14,
    uaConstructTranslated = 15,
    uaConstructTranslatedSet = 16,
    uaConstructRotated = 17,
    uaConstructRotatedSet = 18,
    uaPaste = 19,
    uaWrite = 20,
    uaAddEntry = 21,
    uaCreate = 22,
    uaShowWithPoints = 23,
    uaResize = 24,
    uaInsert = 25,
    uaScriptTool = 26,
};
// Values from here on are never pushed; undo and redo ignore them.
constexpr uint8_t kFirstUnknownUndoAction = 27;

constexpr int16_t kNoCommonType = 41;
constexpr uint16_t kUndoHeadSize = 22;        // head in the program's measure
constexpr int32_t kMaxUndoRecordSize = 65528;
constexpr int32_t kVerbStringBase = 816;      // + action
constexpr int32_t kHiddenWordString = 2110;   // "隐藏的 "
constexpr int32_t kHiddenWordFirstString = 843;

// An entry of the actions that create objects with their end points:
// the object and its ConstructOutcome (1 created, 2 a hidden object shown again).
struct TaggedEntry {
    GeoObject* object = nullptr;
    int32_t tag = 0;
};
static_assert(sizeof(TaggedEntry) == 2 * sizeof(GeoObject*), "a tagged entry takes two plain slots");

struct UndoRecord {
    UndoRecord* newer = nullptr;
    UndoRecord* older = nullptr;
    int32_t size = 0;               // program measure; see the file comment
    int16_t recStepLine = 0;        // state of the script being recorded at the push
    int16_t recObjectCount = -1;
    int16_t recStepCount = -1;
    int16_t commonType = kNoCommonType;
    uint8_t plural = 0;
    uint8_t action = 0;             // UndoAction
    int32_t count = 0;
    size_t blockBytes = 0;          // native bytes of the whole block
    // A record made and not pushed yet is on the loose list (as object
    // records are, model/geo_object.h); looseSerial 0: not on it.
    UndoRecord* looseNext = nullptr;
    UndoRecord* loosePrev = nullptr;
    uint64_t looseSerial = 0;

    uint8_t* entryBytes() { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* entryBytes() const { return reinterpret_cast<const uint8_t*>(this + 1); }
    GeoObject** plain() { return reinterpret_cast<GeoObject**>(this + 1); }
    GeoObject* const* plain() const { return reinterpret_cast<GeoObject* const*>(this + 1); }
    TaggedEntry* tagged() { return reinterpret_cast<TaggedEntry*>(this + 1); }
    const TaggedEntry* tagged() const { return reinterpret_cast<const TaggedEntry*>(this + 1); }
};

// Records are pushed only while this is set (1 from start-up); undo and redo
// clear it while they run.
extern uint8_t UndoRecording;

// Action classes.
bool IsMoveAction(uint8_t action);      // uaTranslate, uaDilate, uaReflect, uaRotate
bool IsTaggedAction(uint8_t action);    // 11..14, 16, 18, 23
// Actions whose plain entries were created by the action (undo deletes them).
bool IsPlainCreation(uint8_t action);

// Services of the scripts and the shell that the records call. Installed at
// start-up; until then nothing is recorded into scripts and no menu exists.
struct ScriptRecordingState {
    int16_t stepLine = 0;
    int16_t objectCount = -1;
    int16_t stepCount = -1;
};
struct UndoServiceHooks {
    // State of the script recorded into the drawing (stepsHeaderLine, object
    // and step counts); nothing when none is recorded.
    Service<bool(Script* script, ScriptRecordingState& state)> recordingState{"recordingState"};
    // UpdateUndoRedoEnable: refreshes the Undo and Redo commands.
    Service<void()> updateUndoRedoEnable{"updateUndoRedoEnable"};
    // FormatKindAndName: the object's type name and label in the locale's order.
    Service<std::string(GeoObject* obj)> formatKindAndName{"formatKindAndName"};
};
UndoServiceHooks& GetUndoServiceHooks();

// Records -----------------------------------------------------------------------
// A record of action for n plain entries (n 0: the selection); nullptr when it
// would exceed 65528 bytes or memory is short.
UndoRecord* NewUndoRecord(uint8_t action, int32_t n);
// A record with room for `entryBytes` native bytes of entries and `size` in the
// program's measure; the caller fills it. nullptr when memory is short.
UndoRecord* AllocUndoRecord(uint8_t action, int32_t size, size_t entryBytes);
void PushUndoRecord(UndoRecord* record);
void PushObjectUndo(GeoObject* obj, uint8_t action);
void RecordToolConstructionUndo(GeoObject* obj, int32_t objOutcome, int32_t startOutcome, int32_t endOutcome);
// Frees the record and the objects only it holds.
void FreeUndoRecord(UndoRecord* record, bool freeKept, bool onRedoList);
// The loose list: the serial of the latest record made; the records made
// after a serial and never pushed, freed (they keep no objects yet).
uint64_t LatestUndoRecordSerial();
void FreeLooseUndoRecordsAfter(uint64_t serial);
void ClearUndoList();
void ClearRedoList();
// A uaScriptTool record of n objects and the tool's name (menu text).
UndoRecord* NewScriptToolUndoRecord(int32_t n, const std::string& name);
const char* ScriptToolName(const UndoRecord* record);

// Calls f for each object of the record's entries in entry order: mode 0 every
// plain entry (every tagged entry for tagged actions), 1 and 2 the tagged
// entries with that outcome. Move records give their snapshots' objects.
void ForEachEntryObject(const UndoRecord* record, int mode, const std::function<void(GeoObject*)>& f);

// Types and texts ----------------------------------------------------------------
void MergeCommonType(const GeoObject* obj, int16_t& commonType, uint8_t& plural);
std::string LoadTypeName(int16_t typeId, bool plural);
// At most 256 characters.
std::string GetObjectLabel(GeoObject* obj);
std::string FormatUndoActionText(const UndoRecord* record);

// Installs the model's undo hooks (records, lists, entries); called at start-up.
void InstallUndoRecordHooks();

} // namespace vistrel
