#pragma once
// The intrusive lists of a drawing: the object list (newest first, through
// `next`), the selection (newest first, through `selNext`; `selPrev` is
// nullptr exactly when an object is not selected) and short-lived scratch
// chains (through `scratchNext`, built and consumed within one command).
//
// Graph walks visit each object once without a visited set: a walk takes a
// fresh value by incrementing Dravel.stamp and marks every object it reaches
// with it. New drawings and new objects start at 0x8001 and the idle step
// re-marks objects with 0x8001..0x8003, so a fresh value is above every stamp
// an object carries between idle steps.
//
// All routines work on CurrentDravel.
#include <cstdint>

#include "model/geo_object.h"

namespace vistrel {

struct UndoRecord;

// Set whenever the selection or its labels change; the idle step refreshes the menus.
extern uint8_t SelectionChanged;
// While set, the selection marks are not drawn (bulk operations set it).
extern uint8_t SelectionMarksHidden;
// Hatch origin (0..7) given to the next interior that is selected.
extern uint8_t InteriorHatchPhase;

// Selection -----------------------------------------------------------------------
// Beeps and changes nothing when obj is already selected.
void AddToSelection(GeoObject* obj);
void RemoveFromSelection(GeoObject* obj);
void DeselectAll();
// Selects obj when it is defined and is not the coordinate system.
void SelectIfDefined(GeoObject* obj);
inline bool IsSelected(const GeoObject* obj) { return obj->selPrev != nullptr; }
// The selection as a scratch chain, newest first; with deselect the selection
// is emptied afterwards (the chain stays valid).
GeoObject* SelectionAsChain(bool deselect);
int SelectionCount();

// Scratch chains ------------------------------------------------------------------
int16_t ChainLength(GeoObject* chain);
GeoObject* ReverseChain(GeoObject* chain);
// Moves the first object of kind kindA or kindB to the head unless the head is one.
void MoveKindToFront(GeoObject*& chain, uint8_t kindA, uint8_t kindB);
// Appends obj at the tail of the chain whose head and tail are given.
void AppendToChain(GeoObject*& head, GeoObject*& tail, GeoObject* obj);
// The objects of an undo record in entry order (mode 0 plain entries, 1 and 2
// the tagged entries with that flag). Undo records read themselves through
// this hook; without it the chain is empty.
GeoObject* ChainFromUndoEntries(UndoRecord* record, int mode);

// Stamps --------------------------------------------------------------------------
// A fresh stamp value for a walk (Dravel.stamp incremented).
int16_t NextStamp();

// Graph closures ------------------------------------------------------------------
// Each visits every object once, however many paths lead to it, and returns
// a scratch chain in creation order (oldest first, parents before dependants).
// The members of the chain and all their dependants at any depth.
GeoObject* CollectWithDependants(GeoObject* chain);
// The members of the chain and all their ancestors.
GeoObject* CollectWithAncestors(GeoObject* chain);
// The dependants at any depth of the members, without the members.
GeoObject* CollectDependants(GeoObject* chain);

// The selection with its dependants, in creation order, for Clear, Cut and
// Copy. Afterwards the objects all of whose parents are in the result carry
// stampA; those with a parent outside it carry stampB.
GeoObject* CollectSelectionWithDependants(bool relatedOnly, bool restricted, int16_t& stampA, int16_t& stampB);

} // namespace vistrel
