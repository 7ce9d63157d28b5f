#pragma once
// A script records into one drawing or plays on one drawing at a time: the
// topmost drawing window is chosen, a script already bound there is asked
// to give way, and a recording that ends leaves in the script what it must
// remember of the drawing (the final selection, the look of the objects it
// made, the sides of points on lines, the coordinate system it used).
// Also what undo asks of the recording script: its counters, and cutting it
// back to them.
#include <cstdint>

#include "scripts/scripts_services.h"

namespace vistrel {

struct Dravel;

// The drawing to bind to, made current; false when there is none or the
// user kept the other script there.
bool ChooseScriptTarget(Script* script, Dravel*& dravel, bool activate, bool forPlay, bool ask);
void StartScriptRecording(Script* script, bool ask);
void StartScriptPlayback(Script* script);
// Appends a selection step for the selected objects the script knows.
void RecordSelectionStep(Script*& script);
// The coordinate use of the steps, with the axis labels of the drawing.
void ComputeCoordinateUseFromDravel(Script& script);

// Undo's view of the recording script.
struct ScriptRecordingState;
bool GetRecordingState(Script* script, ScriptRecordingState& state);
void SetRecordedState(Script* script, const ScriptRecordingState& state, bool atStart);
bool ScriptStepsHaveLoop(Script* script, int16_t first, int16_t last);
// A given's label changed in the drawing: the script's record takes it.
void CopyLabelToRecordingScript(GeoObject* obj, bool givensOnly);
// A tool gesture that made nothing puts back what it recorded.
void SaveScriptCounters();
void RestoreScriptCounters();

// Installs the binding's and the players' services.
void InstallScriptPlaybackServices();

} // namespace vistrel
