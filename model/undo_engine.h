#pragma once
// Undo and redo of the current drawing, record by record. Moves are undone
// and redone by one routine that exchanges each object's stored positions
// with its current ones, so the record always holds the other state. Removed
// and restored objects go through the delete operation of the edit commands
// and the link operations, so a deleted object keeps its place in the
// construction graph while a record holds it.
//
// Move snapshots: one entry per object of Dravel.moveList, in list order. An
// entry starts with the object's pointer; the fields after it follow the
// object's kind. MoveSnapshotSize is the size in the program's measure (4
// bytes for the reference), which the 32767-byte limit applies to; the native
// entry is wider by the pointer's extra bytes. Kinds without a snapshot write
// no entry at all (not even the reference), so an entry always names its object.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "model/geo_object.h"
#include "model/undo_records.h"

namespace vistrel {

struct Script;

// Services of the geometry engine, the renderer, the commands, the scripts and
// the shell that undo, redo and the edit commands call. Installed at start-up
// by the layers that provide them; each empty member does the least it can.
struct UndoEngineHooks {
    // Geometry -------------------------------------------------------------------
    // PropagateMove(chain, mode, includeMeasurements): fills Dravel.moveList.
    std::function<void(GeoObject* chain, uint8_t mode, uint8_t includeMeasurements)> propagateMove;
    std::function<void(GeoObject* obj)> recomputeObject;
    std::function<void(GeoObject* obj)> updateObjectScreenGeometry;
    std::function<void(GeoObject* obj)> updatePointScreenPosition;
    std::function<void(GeoObject* obj)> updateStraightScreenGeometry;
    std::function<void(GeoObject* obj)> updateCircleScreenGeometry;
    // Screen rectangle of the object's label; default empty.
    std::function<void(const GeoObject* obj, RECT& rect)> getLabelRect;
    std::function<void(GeoObject* coordSystem)> setCoordinateSystem;
    std::function<void()> clearCoordinateSystem;
    // The origin and unit length fields of a coordinate-system record.
    std::function<RealPoint*(GeoObject* coordSystem, double*& unitLength)> coordSystemFields;
    // Region redraw and the off-screen world ---------------------------------------
    // RedrawObjectsInRect(rect, withMarks).
    std::function<void(const RECT& rect, bool withMarks)> redrawObjectsInRect;
    // UnlinkObject(obj, area): out of the object list, erased, area grown.
    // Default: out of the list, area grown by its bounds.
    std::function<void(GeoObject* obj, RECT& area)> unlinkObject;
    // EraseIfVisible(obj, area).
    std::function<void(GeoObject* obj, RECT& area)> eraseIfVisible;
    std::function<void(const RECT& rect)> eraseRect;
    std::function<void()> moveOffWorld;
    std::function<void()> moveOnWorld;
    std::function<bool()> hasOffWorld;
    // Copies rect from the window into the off-screen world (toWorld) or back.
    std::function<void(const RECT& rect, bool toWorld)> copyWorldRect;
    // CurrentDC is WindowDC.
    std::function<bool()> drawingToWindow;
    std::function<void()> updatePane;
    std::function<void(uint8_t erase)> setEraseMode;
    // DrawLabel(obj).
    std::function<void(GeoObject* obj)> drawLabel;
    // SetDrawTextColor(colour, background).
    std::function<void(int colour, int background)> setDrawTextColor;
    std::function<int16_t()> pointMarkSize;
    // A point locus's drawConnected flag.
    std::function<void(GeoObject* locus, bool connected)> setPointLocusConnected;
    // SelectionMarksHidden: while set, the selection marks are not drawn.
    std::function<void(uint8_t hidden)> setSelectionMarksHidden;
    // Commands ---------------------------------------------------------------------
    // UpdateMeasurementValue(text, force, withText); MeasureCaption(text).
    std::function<void(GeoObject* text, uint8_t force, uint8_t withText)> updateMeasurementValue;
    std::function<void(GeoObject* text)> measureCaption;
    std::function<void(GeoObject* text)> formatMeasurementText;
    std::function<void(GeoObject* table)> layoutTable;
    // The row count of a table, changed by delta.
    std::function<void(GeoObject* table, int delta)> changeTableRows;
    // Shell ---------------------------------------------------------------------------
    std::function<bool()> shiftDown;
    std::function<void(int32_t command, bool check)> checkMenuCommand;
    // ShowColourSubmenu(style, interior).
    std::function<void(int style, bool interior)> showColourSubmenu;
    // Waits until no mouse button is down and drops the pending mouse messages.
    std::function<void()> waitMouseRelease;
    // Scripts -------------------------------------------------------------------------
    // The script played step by step in the drawing, nullptr when none.
    std::function<Script*()> steppingScript;
    // The first step still to be played that refers to obj: its number and the
    // text that goes after it (" <loop count>" when the script loops); false
    // when none refers to it.
    std::function<bool(Script* script, GeoObject* obj, int16_t& step, std::string& loopText)> findStepReference;
    std::function<std::string(Script* script)> scriptTitle;
    // Clears the references to obj in the script's match frames (marker: the
    // deleted mark for a delete, nothing for an undo).
    std::function<void(Script* script, GeoObject* obj, bool deleted)> clearMatchReference;
    // Cuts the recorded script back (or forward) to a saved state; with
    // atStart to its state when recording began.
    std::function<void(Script* script, const ScriptRecordingState& state, bool atStart)> setRecordedState;
    // Whether one of the steps first..last (1-based) is a loop step.
    std::function<bool(Script* script, int16_t first, int16_t last)> stepsHaveLoop;
    std::function<void(Script* script)> stopScript;
};
UndoEngineHooks& GetUndoEngineHooks();

// Move snapshots --------------------------------------------------------------------
int32_t MoveSnapshotSize(const GeoObject* obj);      // program measure; 0: none
size_t MoveSnapshotNativeSize(const GeoObject* obj);  // bytes in the record
void WriteMoveSnapshot(GeoObject* obj, uint8_t*& cursor);
// Calls f(object, snapshot bytes) for each entry of a move record.
void ForEachMoveSnapshot(const UndoRecord* record, const std::function<void(GeoObject*, const uint8_t*)>& f);
// Puts obj back into its snapshot state (the drag engine's reset before
// each step); screen data is not refreshed.
void ResetToSnapshot(GeoObject* obj, const uint8_t* snapshot);

// Builds and pushes the move record of Dravel.moveList; false when none was made.
bool RecordMoveUndo(uint8_t action);
void SwapMoveSnapshots(UndoRecord* record);
void UndoDelete(UndoRecord* record, RECT& rect);

void UndoSteps(bool single);
void RedoSteps(bool single);
// The commands Undo, Redo (single unless Shift), Undo All and Redo All.
void UndoCommand();
void RedoCommand();
void UndoAllCommand();
void RedoAllCommand();

// True when the user declines.
bool ConfirmScriptConflict(GeoObject* chain, bool forUndo);
bool ConfirmUndoWithStepScript();
bool StepsHaveLoop(Script* script, int16_t first, int16_t last);

void SelectFromRecord(UndoRecord* record, int mode);
void ShowEntriesAgain(UndoRecord* record, int mode);
void SelectParentsOf(GeoObject* chain);

// Rectangle helpers shared with the edit commands.
constexpr RECT kEmptyArea{32767, 32767, -32767, -32767};
bool IsEmptyArea(const RECT& r);
void GrowArea(RECT& area, const RECT& r);
void WidenArea(RECT& area, int by);
bool IntersectArea(const RECT& a, const RECT& b, RECT& out);
// Grows area by obj's bounds and, when its label is shown, its label rectangle.
void GrowAreaByObject(RECT& area, const GeoObject* obj);

// Hook wrappers with their least behaviour (used by the edit commands too).
namespace undohooks {
void PropagateMove(GeoObject* chain, uint8_t mode, uint8_t includeMeasurements);
void RecomputeObject(GeoObject* obj);
void UpdateObjectScreenGeometry(GeoObject* obj);
void RedrawObjectsInRect(const RECT& rect, bool withMarks);
void UnlinkObject(GeoObject* obj, RECT& area);
void EraseIfVisible(GeoObject* obj, RECT& area);
void EraseRect(const RECT& rect);
bool HasOffWorld();
bool DrawingToWindow();
void MoveOffWorld();
void MoveOnWorld();
void CopyWorldRect(const RECT& rect, bool toWorld);
void SetEraseMode(uint8_t erase);
void UpdateMeasurementValue(GeoObject* text, uint8_t force, uint8_t withText);
void MeasureCaption(GeoObject* text);
void LayoutTable(GeoObject* table);
bool ShiftDown();
void SetSelectionMarksHidden(uint8_t hidden);
Script* SteppingScript();
} // namespace undohooks

} // namespace vistrel
