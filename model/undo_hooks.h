#pragma once
// The undo records that the object records and the drawing use: whether undo
// is being recorded, the record of one drawn object, and freeing a drawing's
// undo and redo lists. The undo engine installs them; until then nothing is
// recorded and the lists are assumed empty.
#include <cstdint>
#include <functional>

namespace vistrel {

struct Dravel;
struct GeoObject;

struct UndoHooks {
    // Whether undo records are pushed (UndoRecording).
    std::function<bool()> undoRecording;
    // Pushes the record of one object for an action.
    std::function<void(GeoObject* obj, uint8_t action)> pushObjectUndo;
    // Frees the drawing's undo list (newest to oldest) and then its redo list,
    // with the objects they keep.
    std::function<void(Dravel& dravel)> freeUndoLists;
};

UndoHooks& GetUndoHooks();

namespace undo {
bool UndoRecording();
void PushObjectUndo(GeoObject* obj, uint8_t action);
void FreeUndoLists(Dravel& dravel);
} // namespace undo

} // namespace vistrel
