/*
 * Allocates, links, frees and names the undo records of a drawing. Each record is one memory
 * block, a head followed by entries whose layout follows the action: plain object pointers, tagged
 * entries or move snapshots. A new record waits on a loose list until PushUndoRecord moves it to
 * the current drawing's undo list, which discards the redo list. FreeUndoRecord uses the action
 * and the list the record is on to decide whether its objects go with it. The list functions work
 * on CurrentDravel, so it must be the intended drawing.
 */
#include "model/undo_records.h"

#include <cstring>

#include "model/dravel.h"
#include "model/link_cells.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/services_hooks.h"
#include "model/shell_hooks.h"
#include "model/type_tree.h"
#include "model/undo_engine.h"
#include "model/undo_hooks.h"
#include "platform/text_encoding.h"

namespace vistrel {

// None of the push functions here test this flag; the undoRecording hook reports it.
uint8_t UndoRecording = 1;

VISTREL_SERVICE_TABLE(UndoServiceHooks, GetUndoServiceHooks)

bool IsMoveAction(uint8_t action)
{
    return action == uaTranslate || action == uaDilate || action == uaReflect || action == uaRotate;
}

// Decides which entry layout the rest of the code reads. The range test depends on the order of
// the action constants, so an action inserted between its two ends becomes tagged.
bool IsTaggedAction(uint8_t action)
{
    return (action >= uaDrawWithPoints && action <= uaConstructDilatedSet) || action == uaConstructTranslatedSet ||
           action == uaConstructRotatedSet || action == uaShowWithPoints;
}

// Actions whose plain entries are all new objects. FreeUndoRecord relies on this to dispose of
// them with an undone record.
bool IsPlainCreation(uint8_t action)
{
    switch (action) {
    case uaDraw:
    case uaDrawReflected:
    case uaConstruct:
    case uaConstructDilated:
    case uaConstructTranslated:
    case uaConstructRotated:
    case uaPaste:
    case uaWrite:
    case uaCreate:
    case uaInsert:
    case uaScriptTool:
        return true;
    default:
        return false;
    }
}

// Records ----------------------------------------------------------------------

namespace {

// Newest first, so the serials fall along the list.
UndoRecord* LooseUndoRecords = nullptr;
uint64_t UndoRecordSerial = 0;

// A serial of 0 means the record is not on the list, which makes a second call harmless. Serials
// given out start at 1.
void TakeOffLooseList(UndoRecord* r)
{
    if (r->looseSerial == 0)
        return;
    if (r->loosePrev)
        r->loosePrev->looseNext = r->looseNext;
    else
        LooseUndoRecords = r->looseNext;
    if (r->looseNext)
        r->looseNext->loosePrev = r->loosePrev;
    r->looseNext = r->loosePrev = nullptr;
    r->looseSerial = 0;
}

} // namespace

uint64_t LatestUndoRecordSerial() { return UndoRecordSerial; }

// Drops records that were built but never pushed, leaving their objects alone. The list runs
// newest first, so the loop can stop at the first older serial: with 7, 6 and 4 waiting and serial
// 5 given, it frees 7 and 6 and stops at 4.
void FreeLooseUndoRecordsAfter(uint64_t serial)
{
    for (UndoRecord* r = LooseUndoRecords; r && r->looseSerial > serial;) {
        UndoRecord* next = r->looseNext;
        FreeUndoRecord(r, false, false);
        r = next;
    }
}

// Takes two sizes: size is the program measure kept in the record, while entryBytes is the native
// room really needed behind the head. The entries start zeroed, so unfilled pointers read as null.
UndoRecord* AllocUndoRecord(uint8_t action, int32_t size, size_t entryBytes)
{
    void* block = nullptr;
    size_t bytes = sizeof(UndoRecord) + entryBytes;
    if (!AllocMemorySized(block, bytes))
        return nullptr;
    auto* record = new (block) UndoRecord();
    std::memset(record->entryBytes(), 0, entryBytes);
    record->size = size;
    record->action = action;
    record->blockBytes = bytes;
    record->looseSerial = ++UndoRecordSerial;
    record->looseNext = LooseUndoRecords;
    if (LooseUndoRecords)
        LooseUndoRecords->loosePrev = record;
    LooseUndoRecords = record;
    return record;
}

// With n = 0 the entries come from the selection, along with their common type; otherwise the
// caller fills in both. For n = 3 the measure is the head plus 12, while the block gets 24 entry
// bytes where pointers take eight.
UndoRecord* NewUndoRecord(uint8_t action, int32_t n)
{
    bool fromSelection = n == 0;
    if (fromSelection)
        n = SelectionCount();
    // Computed in 64 bits so that a large n cannot wrap round and slip under the limit.
    int64_t size = kUndoHeadSize + 4 * static_cast<int64_t>(n);
    if (n < 0 || size > kMaxUndoRecordSize)
        return nullptr;
    UndoRecord* record = AllocUndoRecord(action, static_cast<int32_t>(size), sizeof(GeoObject*) * n);
    if (!record)
        return nullptr;
    record->count = n;
    if (fromSelection) {
        int i = 0;
        // The bound on i keeps the writes inside the block even if the list is longer than the
        // count.
        for (GeoObject* o = CurrentDravel->selection; o && i < n; o = o->selNext) {
            record->plain()[i++] = o;
            MergeCommonType(o, record->commonType, record->plural);
        }
    }
    return record;
}

UndoRecord* NewScriptToolUndoRecord(int32_t n, const std::string& name)
{
    int64_t size = kUndoHeadSize + 4 * static_cast<int64_t>(n) + static_cast<int64_t>(name.size()) + 1;
    if (n < 0 || size > kMaxUndoRecordSize)
        return nullptr;
    UndoRecord* record =
        AllocUndoRecord(uaScriptTool, static_cast<int32_t>(size), sizeof(GeoObject*) * n + name.size() + 1);
    if (!record)
        return nullptr;
    record->count = n;
    std::memcpy(record->entryBytes() + sizeof(GeoObject*) * n, name.c_str(), name.size() + 1);
    return record;
}

// The name lies directly behind the pointers, so its place depends on count: with two eight-byte
// pointers it starts at entry byte 16. Changing count afterwards would lose it.
const char* ScriptToolName(const UndoRecord* record)
{
    return reinterpret_cast<const char*>(record->entryBytes() + sizeof(GeoObject*) * record->count);
}

// Takes the record over from the loose list, so FreeLooseUndoRecordsAfter can no longer free it.
// Without a current drawing the record stays loose.
void PushUndoRecord(UndoRecord* record)
{
    if (!record || !CurrentDravel)
        return;
    TakeOffLooseList(record);
    Dravel& d = *CurrentDravel;
    MarkDravelModified(&d);
    // A new action makes the undone ones unreachable. This runs before linking because
    // ClearRedoList also resets the newer link of the undo list's head.
    if (d.redoList)
        ClearRedoList();
    // Saved with each record so that the recorded script can be set back to this point; the
    // defaults stand when no script is being recorded.
    ScriptRecordingState state;
    if (d.recordingScript)
        if (auto& f = GetUndoServiceHooks().recordingState)
            if (!f(d.recordingScript, state))
                state = ScriptRecordingState{};
    record->recStepLine = state.stepLine;
    record->recObjectCount = state.objectCount;
    record->recStepCount = state.stepCount;
    record->newer = nullptr;
    record->older = d.undoList;
    if (d.undoList)
        d.undoList->newer = record;
    d.undoList = record;
    // The menu state belongs to the top document window, so a push into another drawing leaves it
    // alone.
    WindowHandle top = TopDocumentWindow();
    if (top && top == shell::DocumentWindowOfPane(d.paneHandle))
        if (auto& f = GetUndoServiceHooks().updateUndoRedoEnable)
            f();
}

void PushObjectUndo(GeoObject* obj, uint8_t action)
{
    UndoRecord* record = NewUndoRecord(action, 1);
    if (!record) {
        services::Beep();
        return;
    }
    record->plain()[0] = obj;
    record->commonType = obj->typeId;
    record->plural = 0;
    PushUndoRecord(record);
}

// An outcome of 0 means that the point needs no entry, and 1 marks an object newly drawn rather
// than shown again. The start and end points are parents 1 and 2 of obj.
void RecordToolConstructionUndo(GeoObject* obj, int32_t objOutcome, int32_t startOutcome, int32_t endOutcome)
{
    int e = 1 + (startOutcome != 0) + (endOutcome != 0);
    if (e == 1) {
        PushObjectUndo(obj, objOutcome == 1 ? uaDraw : uaShow);
        return;
    }
    // A tagged entry takes the room of two pointers, hence 2 * e. With only a start point e is 2:
    // four pointer slots are reserved and count, set to 4 by NewUndoRecord, is corrected to 2
    // below.
    UndoRecord* record = NewUndoRecord(objOutcome == 1 ? uaDrawWithPoints : uaShowWithPoints, 2 * e);
    if (!record) {
        services::Beep();
        return;
    }
    record->count = static_cast<int32_t>(e);
    record->commonType = obj->typeId;
    record->plural = 0;
    TaggedEntry* t = record->tagged();
    int i = 0;
    t[i++] = TaggedEntry{obj, objOutcome};
    if (startOutcome != 0)
        t[i++] = TaggedEntry{GetNthParent(obj, 1), startOutcome};
    if (endOutcome != 0)
        t[i++] = TaggedEntry{GetNthParent(obj, 2), endOutcome};
    PushUndoRecord(record);
}

// Objects are disposed of only where the record alone still holds them. A delete record holds them
// while on the undo list, since undoing puts them back in the drawing; creation records hold
// theirs on the redo list.
void FreeUndoRecord(UndoRecord* record, bool freeKept, bool onRedoList)
{
    if (!record)
        return;
    uint8_t a = record->action;
    int n = record->count;
    if (a == uaDelete) {
        if (freeKept && !onRedoList)
            for (int i = n - 1; i >= 0; --i)
                DisposeObject(record->plain()[i], false);
    } else if (IsTaggedAction(a)) {
        // Only tag 1 entries were created by the action. The others existed before it and were
        // merely shown, so they must survive.
        if (freeKept && onRedoList)
            for (int i = n - 1; i >= 0; --i)
                if (record->tagged()[i].tag == 1)
                    DisposeObject(record->tagged()[i].object, false);
    } else if (IsPlainCreation(a)) {
        if (freeKept && onRedoList)
            for (int i = 0; i < n; ++i)
                DisposeObject(record->plain()[i], false);
    }
    // Must come before the block is freed, or the loose list would keep a dangling pointer. The
    // destructor is called by hand because the record was built with placement new.
    TakeOffLooseList(record);
    record->~UndoRecord();
    FreeMemory(record);
}

void ClearUndoList()
{
    Dravel& d = *CurrentDravel;
    for (UndoRecord* r = d.undoList; r;) {
        UndoRecord* older = r->older;
        FreeUndoRecord(r, true, false);
        r = older;
    }
    d.undoList = nullptr;
    // The redo list's head may still point back at a record just freed.
    if (d.redoList)
        d.redoList->older = nullptr;
}

void ClearRedoList()
{
    Dravel& d = *CurrentDravel;
    for (UndoRecord* r = d.redoList; r;) {
        UndoRecord* newer = r->newer;
        FreeUndoRecord(r, true, true);
        r = newer;
    }
    d.redoList = nullptr;
    if (d.undoList)
        d.undoList->newer = nullptr;
}

// Mode 0 visits every entry, while another mode visits only tagged entries with that tag. Move
// records go through ForEachMoveSnapshot because their entries vary in length.
void ForEachEntryObject(const UndoRecord* record, int mode, const std::function<void(GeoObject*)>& f)
{
    if (!record)
        return;
    if (IsMoveAction(record->action)) {
        if (mode == 0)
            ForEachMoveSnapshot(record, [&](GeoObject* o, const uint8_t*) { f(o); });
        return;
    }
    if (IsTaggedAction(record->action)) {
        for (int i = 0; i < record->count; ++i) {
            const TaggedEntry& e = record->tagged()[i];
            if (mode == 0 || e.tag == mode)
                f(e.object);
        }
        return;
    }
    if (mode == 0 && record->action < kFirstUnknownUndoAction && record->action != uaResize)
        for (int i = 0; i < record->count; ++i)
            f(record->plain()[i]);
}

// Types and texts ---------------------------------------------------------------

void MergeCommonType(const GeoObject* obj, int16_t& commonType, uint8_t& plural)
{
    // Judged before the merge: the first object finds kNoCommonType and gives 0, the second gives
    // 1.
    plural = commonType != kNoCommonType;
    if (commonType == kNoCommonType) {
        commonType = obj->typeId;
        return;
    }
    int16_t t = obj->typeId;
    // Both walks end at the root's parent, so the loop ends even for types
    // outside the tree.
    for (int guard = 0; t != commonType && guard < 200; ++guard) {
        // The larger id climbs first, which finds the nearest shared ancestor as long as a
        // parent's id is below its children's.
        if (t > commonType)
            t = ParentType(t);
        else
            commonType = ParentType(commonType);
    }
    if (t != commonType)
        commonType = kNoCommonType;
}

std::string LoadTypeName(int16_t typeId, bool plural)
{
    return TypeName(typeId, plural);
}

std::string GetObjectLabel(GeoObject* obj)
{
    std::string text;
    if (auto& f = GetUndoServiceHooks().formatKindAndName)
        text = f(obj);
    else {
        text = LoadTypeName(obj->typeId, false);
        if (obj->label.text[0]) {
            text += ' ';
            text += obj->label.text;
        }
    }
    if (text.size() > 256) {
        // Cut between characters, never through a two-byte one.
        size_t i = 0;
        // At 255 bytes a two-byte character would make 257, so the text ends at 255.
        while (i < text.size() && i + GbkCharLength(text, i) <= 256)
            i += GbkCharLength(text, i);
        text.resize(i);
    }
    return text;
}

std::string FormatUndoActionText(const UndoRecord* record)
{
    if (record->action == uaScriptTool)
        return ScriptToolName(record);
    std::string verb = ResString(kVerbStringBase + record->action);
    bool singular = record->action == uaDrawWithPoints || record->action == uaShowWithPoints;
    // The with-points actions name only the main object, so the extra entries do not make the name
    // plural.
    std::string name = LoadTypeName(record->commonType, singular ? false : record->plural != 0);
    bool hiddenWord = false;
    if (record->count == 1) {
        switch (record->action) {
        case uaDraw:
        case uaDrawReflected:
        case uaConstruct:
        case uaConstructDilated:
        case uaDrawWithPoints:
        case uaConstructReflectedSet:
        case uaConstructTranslated:
        case uaConstructRotated:
        case uaCreate: {
            // The case list mixes both layouts, so the entry must be read through the matching
            // accessor. Hidden is the object's state now, not when it was recorded.
            GeoObject* o = IsTaggedAction(record->action) ? record->tagged()[0].object : record->plain()[0];
            hiddenWord = o && o->hidden;
            break;
        }
        default:
            break;
        }
    }
    if (!hiddenWord)
        return verb + name;
    std::string word = ResString(kHiddenWordString);
    // This resource only acts as a switch for word order: any text in it puts the hidden word
    // before the type name.
    if (!ResString(kHiddenWordFirstString).empty())
        return verb + word + name;
    return verb + name + word;
}

// Hooks ---------------------------------------------------------------------------

void InstallUndoRecordHooks()
{
    UndoHooks& h = GetUndoHooks();
    h.undoRecording = [] { return UndoRecording != 0; };
    h.pushObjectUndo = [](GeoObject* obj, uint8_t action) { PushObjectUndo(obj, action); };
    h.freeUndoLists = [](Dravel& dravel) {
        // Both clear functions work on CurrentDravel, so the drawing is made current for them and
        // the previous one restored afterwards.
        Dravel* previous = SelectCurrentDravel(&dravel);
        ClearUndoList();
        ClearRedoList();
        SelectCurrentDravel(previous);
    };
    h.forEachUndoEntry = [](UndoRecord* record, int mode, const std::function<void(GeoObject*)>& f) {
        ForEachEntryObject(record, mode, f);
    };
}

} // namespace vistrel
