#pragma once
// The operations that the Edit and Display commands apply to the selection of
// the current drawing: delete with dependants (Clear, and the removal half of
// undo and redo), hide and show, line weight, colour, labels, Select All by
// tool, Select Parents and Select Children. Each redraws what it changed and,
// while UndoRecording is set, pushes one undo record.
#include <cstdint>

#include "model/geo_object.h"
#include "model/undo_records.h"

namespace vistrel {

// Whether the labels of the selection are shown (the next Show/Hide Labels hides them).
extern uint8_t SelectionLabelsShown;

// Delete tags: which objects went together.
constexpr uint8_t kTagUndoneCreation = 1;
constexpr uint8_t kTagUserDelete = 2;

void ClearSelection(bool shiftDown);
// Takes a chain of objects (through scratchNext) out of the drawing. The
// objects are not freed: the undo record holds them. rect may be nullptr.
void DeleteObjectsWithDependants(GeoObject* chain, uint8_t tag, RECT* rect, bool noRecurse);
bool InvalidateDependentValues(GeoObject* obj, bool noRecurse, RECT& area);
void MarkDependantsUndefined(GeoObject* obj, RECT& area);
// Draws an area (widened by 5, within the visible rectangle) anew from the
// drawing, its background cleared first, through the off-screen world when
// there is one.
void RedrawThroughWorld(RECT area);
// Hides the shown objects of a chain; rect (may be nullptr) receives the area.
void HideObjects(GeoObject* chain, bool erase, RECT* rect);
void ShowAllHidden();
void SetSelectionLineWeight(uint8_t weight);
void SetSelectionColour(uint8_t style);
void ToggleSelectionLabels();
void SelectAllForTool();
void SelectParents();
void SelectChildren();
void MergeEntriesCommonType(const UndoRecord* record, int n, uint8_t& plural, int16_t& commonType);

constexpr int32_t cmThick = 3000;
constexpr int32_t cmThin = 3001;
constexpr int32_t cmDashed = 3002;

} // namespace vistrel
