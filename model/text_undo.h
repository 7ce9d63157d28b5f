#pragma once
// A change of how objects show (their labels, text styles, the texts of
// measurements and calculations, the headers of tables) is one undo step,
// so Undo takes back the relabel or the new font and not the construction
// before it. While the change runs, each object it touches is noted with the
// state it had; the step holds those states, and undo and redo exchange them
// with the objects' current ones, as a move record does with positions.
//
// The command opens the change and ends it; ending pushes the record of the
// objects whose state is no longer the one noted (nothing when none
// changed). The routines it calls note the objects they are about to change,
// which does nothing while no change is open or undo is not being recorded.
// A change that was taken back (a dialog cancelled after Apply) is dropped.
#include <cstdint>
#include <functional>

#include "model/geo_object.h"
#include "model/undo_records.h"

namespace vistrel {

// action: uaRelabel or uaFormat. Changes opened inside an open one belong to it.
void BeginTextChange(uint8_t action);
// derived: the object changes because another one's name did (a measurement
// renamed after its point); the menu text names only the others.
void NoteTextChange(GeoObject* obj, bool derived = false);
void EndTextChange();
void DropTextChange();

// Calls f for the object of each state a text record holds, in entry order.
void ForEachTextSnapshot(const UndoRecord* record, const std::function<void(GeoObject*)>& f);
// Undo and redo of a text record: states exchanged, texts laid out again and
// the area they cover redrawn; the objects the user changed are selected.
void SwapTextSnapshots(UndoRecord* record);

} // namespace vistrel
