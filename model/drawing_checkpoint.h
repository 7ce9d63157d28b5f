#pragma once
// What one operation on a drawing may change, taken before it runs, so that
// an operation that runs out of memory half way can be taken back whole.
//
// An operation adds objects (constructions, tools, paste, script steps),
// moves them (drags, nudges, buttons: their move record is pushed before the
// first step), removes them (their delete record holds them), shows, hides
// and selects them, and pushes undo records. Taking it back: the records it
// pushed are undone (moves swapped back, deleted objects restored) and
// freed, the objects that were not in the drawing before are unlinked and
// freed (and the records it made and left in no drawing, and undo records it
// made and never pushed), and the selection, the hidden and label flags, the automatic-label
// state, the references of the drawing record and the document's modified
// flag are put back. The redo list is held aside while the operation runs
// (a push would free it) and given back when the operation pushed nothing.
//
// Undo and redo move records between the two lists instead: taking them back
// redoes what was undone, or undoes what was redone, record by record.
//
// Taking the state costs a few bytes per object; when there is no memory for
// it the operation runs without a way back (Take answers false).
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/dravel.h"
#include "model/undo_records.h"

namespace vistrel {

class DrawingCheckpoint {
public:
    DrawingCheckpoint() = default;
    DrawingCheckpoint(const DrawingCheckpoint&) = delete;
    DrawingCheckpoint& operator=(const DrawingCheckpoint&) = delete;
    ~DrawingCheckpoint();

    // Takes the state of dravel. holdRedo: the redo list is set aside until
    // Commit or Restore (not for undo and redo themselves, which work on it).
    // False when there was no memory for it: nothing is held.
    bool Take(Dravel& dravel, bool holdRedo);
    bool Taken() const { return dravel_ != nullptr; }
    // The drawing the state was taken of; nullptr once it was closed.
    Dravel* Drawing() const { return dravel_; }

    // The operation went through: the held redo list is freed when the
    // operation pushed a record (as the push would have done), else given back.
    void Commit();
    // Puts the drawing back as it was at Take. Allocates nothing.
    void Restore();

    // A drawing being cleared forgets every checkpoint of it.
    static void ForgetDrawing(const Dravel& dravel);

private:
    struct ObjectFlags {
        GeoObject* object;
        uint8_t hidden;
        uint8_t labelShown;
    };
    void Release();
    bool WasPresent(const GeoObject* obj) const;
    void TakeBackRecords();
    void RemoveNewObjects();
    void GiveBackHeldRedo();
    void FreeHeldRedo();

    void ReplayHistory();

    Dravel* dravel_ = nullptr;
    DrawingCheckpoint* nextActive_ = nullptr;
    bool history_ = false;                  // undo and redo: the lists are not held
    UndoRecord* redoList_ = nullptr;
    std::vector<ObjectFlags> objects_;      // in list order
    std::vector<GeoObject*> present_;       // the same objects, sorted by address
    std::vector<GeoObject*> selection_;     // newest first
    UndoRecord* undoList_ = nullptr;
    UndoRecord* recordingStartUndo_ = nullptr;
    UndoRecord* heldRedo_ = nullptr;
    uint64_t objectSerial_ = 0;            // records made after these are the operation's
    uint64_t undoSerial_ = 0;
    LabelClassBlock labelClasses_{};
    int16_t oleObjectCounter_ = 0;
    GeoObject* coordSystem_ = nullptr;
    GeoObject* pendingButton_ = nullptr;
    int16_t pendingButtonStep_ = 0;
    GeoObject* lastSelected_ = nullptr;
    std::array<GeoObject*, kMarkSlotCount> marks_{};
    uint8_t anyHidden_ = 0;
    bool hasDocFlags_ = false;
    uint8_t docFlags_ = 0;
    bool hasScriptState_ = false;
    ScriptRecordingState scriptState_;
    uint8_t undoRecording_ = 1;
};

} // namespace vistrel
