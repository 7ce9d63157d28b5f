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
// bytes for the reference), which the record's `size` counts; the native
// entry is wider by the pointer's extra bytes. Kinds without a snapshot write
// no entry at all (not even the reference), so an entry always names its object.
// A move record is limited only by memory: the drag engine resets the moving
// objects to their snapshots at every step, so a drag without one cannot run.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "model/geo_object.h"
#include "model/undo_records.h"
#include "platform/service.h"

namespace vistrel {

struct Script;

// Services of the geometry engine, the renderer, the commands, the scripts and
// the shell that undo, redo and the edit commands call. Installed at start-up
// by the layers that provide them; each empty member does the least it can.
struct UndoEngineHooks {
    // Geometry -------------------------------------------------------------------
    // PropagateMove(chain, mode, includeMeasurements): fills Dravel.moveList.
    Service<void(GeoObject* chain, uint8_t mode, uint8_t includeMeasurements)> propagateMove{"propagateMove"};
    Service<void(GeoObject* obj)> updatePointScreenPosition{"updatePointScreenPosition"};
    Service<void(GeoObject* obj)> updateStraightScreenGeometry{"updateStraightScreenGeometry"};
    Service<void(GeoObject* obj)> updateCircleScreenGeometry{"updateCircleScreenGeometry"};
    // Screen rectangle of the object's label; default empty.
    Service<void(GeoObject* coordSystem)> setCoordinateSystem{"setCoordinateSystem"};
    Service<void()> clearCoordinateSystem{"clearCoordinateSystem"};
    // The origin and unit length fields of a coordinate-system record.
    Service<RealPoint*(GeoObject* coordSystem, double*& unitLength)> coordSystemFields{"coordSystemFields"};
    // Region redraw and the off-screen world ---------------------------------------
    // RedrawObjectsInRect(rect, withMarks).
    Service<void(const RECT& rect, bool withMarks)> redrawObjectsInRect{"redrawObjectsInRect"};
    // UnlinkObject(obj, area): out of the object list, erased, area grown.
    // Default: out of the list, area grown by its bounds.
    Service<void(GeoObject* obj, RECT& area)> unlinkObject{"unlinkObject"};
    // EraseIfVisible(obj, area).
    Service<void(GeoObject* obj, RECT& area)> eraseIfVisible{"eraseIfVisible"};
    Service<void(const RECT& rect)> eraseRect{"eraseRect"};
    Service<void()> moveOffWorld{"moveOffWorld"};
    Service<void()> moveOnWorld{"moveOnWorld"};
    // Copies rect from the window into the off-screen world (toWorld) or back.
    Service<void(const RECT& rect, bool toWorld)> copyWorldRect{"copyWorldRect"};
    // CurrentDC is WindowDC.
    Service<bool()> drawingToWindow{"drawingToWindow"};
    Service<void()> updatePane{"updatePane"};
    Service<void(uint8_t erase)> setEraseMode{"setEraseMode"};
    // DrawLabel(obj).
    Service<void(GeoObject* obj)> drawLabel{"drawLabel"};
    // SetDrawTextColor(colour, background).
    Service<void(int colour, int background)> setDrawTextColor{"setDrawTextColor"};
    Service<int16_t()> pointMarkSize{"pointMarkSize"};
    // A point locus's drawConnected flag.
    Service<void(GeoObject* locus, bool connected)> setPointLocusConnected{"setPointLocusConnected"};
    // Commands ---------------------------------------------------------------------
    // UpdateMeasurementValue(text, force, withText); MeasureCaption(text).
    // The row count of a table, changed by delta.
    Service<void(GeoObject* table, int delta)> changeTableRows{"changeTableRows"};
    // Shell ---------------------------------------------------------------------------
    Service<void(int32_t command, bool check)> checkMenuCommand{"checkMenuCommand"};
    // ShowColourSubmenu(style, interior).
    Service<void(int style, bool interior)> showColourSubmenu{"showColourSubmenu"};
    // Waits until no mouse button is down and drops the pending mouse messages.
    Service<void()> waitMouseRelease{"waitMouseRelease"};
    // Scripts -------------------------------------------------------------------------
    // The script played step by step in the drawing, nullptr when none.
    Service<Script*()> steppingScript{"steppingScript"};
    // The first step still to be played that refers to obj: its number and the
    // text that goes after it (" <loop count>" when the script loops); false
    // when none refers to it.
    Service<bool(Script* script, GeoObject* obj, int16_t& step, std::string& loopText)> findStepReference{"findStepReference"};
    Service<std::string(Script* script)> scriptTitle{"scriptTitle"};
    // Clears the references to obj in the script's match frames (marker: the
    // deleted mark for a delete, nothing for an undo).
    Service<void(Script* script, GeoObject* obj, bool deleted)> clearMatchReference{"clearMatchReference"};
    // Cuts the recorded script back (or forward) to a saved state; with
    // atStart to its state when recording began.
    Service<void(Script* script, const ScriptRecordingState& state, bool atStart)> setRecordedState{"setRecordedState"};
    // Whether one of the steps first..last (1-based) is a loop step.
    Service<bool(Script* script, int16_t first, int16_t last)> stepsHaveLoop{"stepsHaveLoop"};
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

// Builds and pushes the move record of Dravel.moveList; false when memory for
// it is short.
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
Script* SteppingScript();
} // namespace undohooks

} // namespace vistrel
