#pragma once
// The undo records that the object records and the drawing use: whether undo
// is being recorded, the record of one drawn object, and freeing a drawing's
// undo and redo lists. The undo engine installs them; until then nothing is
// recorded and the lists are assumed empty.
#include <cstdint>
#include <functional>

#include "platform/service.h"

namespace vistrel {

struct Dravel;
struct GeoObject;
struct UndoRecord;

struct UndoHooks {
    // Whether undo records are pushed (UndoRecording).
    Service<bool()> undoRecording{"undoRecording"};
    // Pushes the record of one object for an action.
    Service<void(GeoObject* obj, uint8_t action)> pushObjectUndo{"pushObjectUndo"};
    // Frees the drawing's undo list (newest to oldest) and then its redo list,
    // with the objects they keep.
    Service<void(Dravel& dravel)> freeUndoLists{"freeUndoLists"};
    // Calls f for the objects of a record's entries in entry order: mode 0
    // every plain entry, 1 and 2 the tagged entries with that flag.
    Service<void(UndoRecord* record, int mode, const std::function<void(GeoObject*)>& f)> forEachUndoEntry{"forEachUndoEntry"};
};

UndoHooks& GetUndoHooks();

namespace undo {
bool UndoRecording();
void PushObjectUndo(GeoObject* obj, uint8_t action);
void FreeUndoLists(Dravel& dravel);
void ForEachUndoEntry(UndoRecord* record, int mode, const std::function<void(GeoObject*)>& f);
} // namespace undo

} // namespace vistrel
