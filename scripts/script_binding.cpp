/*
 * Binds a script to the drawing it records from or plays on, and keeps both in step when that
 * binding starts, ends or is undone. Recording and playback both go through ChooseScriptTarget,
 * which may first stop a script already bound there; the caller then stores the pointers in script
 * and drawing. Object indexes in steps are 1-based: index i means record i of the script and entry
 * i - 1 of its top frame. Undo and abandoned tool gestures move the script's counters back,
 * through hooks that InstallScriptPlaybackServices sets.
 */
#include "scripts/script_binding.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "commands/mouse_tools.h"
#include "commands/tools_palette.h"
#include "geometry/coordinate_systems.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "model/services_hooks.h"
#include "model/shell_hooks.h"
#include "model/undo_engine.h"
#include "model/undo_records.h"
#include "render/auto_labels.h"
#include "scripts/script_file.h"
#include "scripts/script_players.h"
#include "scripts/script_record.h"
#include "scripts/script_window_services.h"

namespace vistrel {

namespace {

constexpr int32_t kInUseTitle = 1618, kInUseText = 1619, kPlayingWord = 1020, kRecordingWord = 1021;
constexpr int32_t kRecordingTitle = 2800, kPlayingTitle = 2801;
constexpr uint16_t kInUseFlags = 0x3021;

// Changes nothing itself: the caller unbinds the other script, and only after idOk. Any other
// answer leaves both scripts as they were.
bool AskToReplace(Script* other, Dravel* d, Script* script, int32_t word)
{
    SetMessageParams(scriptwin::WindowTitle(other), scriptwin::DravelTitle(d), scriptwin::WindowTitle(script), word);
    return MessageDialog(shell::ActiveWindow(), kInUseTitle, kInUseText, kInUseFlags, 0, 0) == idOk;
}

// The resource text and the drawing's title are joined first and then cut to 255 bytes, so a long
// drawing title loses its end and the leading text stays.
void SetBoundTitle(Script* s, int32_t head, Dravel* d)
{
    std::string text = ResString(head) + scriptwin::DravelTitle(d);
    scriptwin::SetTitle(s, text.substr(0, 255), true);
}

// One slot for the whole program: each save overwrites the one before. The script pointer is only
// compared with the current recording script and never followed, so it may outlive its script.
struct SavedCounters {
    Script* script = nullptr;
    int16_t headerLine = 0, objects = 0, steps = 0;
} Saved;

} // namespace

// The drawing is written to d even when the answer is no, so callers must test the result and not
// the pointer. With ask false a script already bound to the drawing is neither questioned nor
// stopped here.
bool ChooseScriptTarget(Script* script, Dravel*& d, bool activate, bool forPlay, bool ask)
{
    d = scriptwin::TopmostDravel();
    if (!d)
        return false;
    if (activate)
        scriptwin::ActivateDravel(d);
    bool ok = true;
    if (ask && forPlay && d->stepScript && d->stepScript != script) {
        ok = AskToReplace(d->stepScript, d, script, kPlayingWord);
        if (ok) {
            Script* other = d->stepScript;
            RemoveScriptPlayer(other);
            StopScript(other, 0);
            scriptwin::SetTitle(other, std::string(), true);
            scriptwin::RefreshButtons(other);
        }
    } else if (ask && !forPlay && d->recordingScript && d->recordingScript != script) {
        ok = AskToReplace(d->recordingScript, d, script, kRecordingWord);
        if (ok) {
            Script* other = d->recordingScript;
            // The final selection and the look of the objects are read from the drawing through
            // the script's binding, so both are taken before the script is stopped.
            // RecordSelectionStep can replace the pointer it is given, which is why the later
            // calls use the updated variable.
            RecordSelectionStep(other);
            CaptureScriptAttributes(other);
            StopScript(other, 0);
            scriptwin::SetTitle(other, std::string(), true);
            scriptwin::RefreshButtons(other);
        }
    }
    if (!ok)
        return false;
    SelectCurrentDravel(d);
    return true;
}

// The current drawing is switched only while the binding is made and is put back at the end. On
// refusal nothing has been bound yet, so setting the mode back to stop is enough.
void StartScriptRecording(Script* s, bool ask)
{
    Dravel* previous = CurrentDravel;
    Dravel* d = nullptr;
    if (!ChooseScriptTarget(s, d, false, false, ask)) {
        s->mode = smStop;
        scriptwin::RefreshButtons(s);
        return;
    }
    d->recordingScript = s;
    s->dravel = d;
    s->mode = smRecord;
    s->buttonDisabled[smStop] = 0;
    // These three counters are the floor for undo: SetRecordedState falls back to them when asked
    // for the start or given negative counts. A script that already had 5 steps is therefore cut
    // back to 5, not to 0.
    s->startHeaderLine = s->stepsHeaderLine;
    s->startObjectCount = s->objectCount;
    s->startStepCount = s->stepCount;
    scriptwin::RefreshButtons(s);
    // The newest undo record is marked as the start of the recording and receives the script's
    // counters of this moment. Its link to newer records is cut along with the redo list below.
    UndoRecord* u = d->undoList;
    d->recordingStartUndo = u;
    if (u) {
        u->recObjectCount = s->objectCount;
        u->recStepCount = s->stepCount;
        u->recStepLine = s->stepsHeaderLine;
        u->newer = nullptr;
    }
    if (d->redoList)
        ClearRedoList();
    SetBoundTitle(s, kRecordingTitle, d);
    SelectCurrentDravel(previous);
}

void StartScriptPlayback(Script* s)
{
    if (!s->topFrame)
        return;
    // A target is chosen only at the first step or when no drawing is bound; otherwise playback
    // goes on in the drawing it already has. Fast playback brings the drawing's window forward and
    // leaves the script's title alone.
    if (s->topFrame->position == 0 || !s->dravel) {
        Dravel* d = nullptr;
        if (!ChooseScriptTarget(s, d, s->mode == smFast, true, true)) {
            s->mode = smStop;
            scriptwin::RefreshButtons(s);
            return;
        }
        d->stepScript = s;
        s->dravel = d;
        if (s->mode != smFast)
            SetBoundTitle(s, kPlayingTitle, d);
    }
    if (s->buttonDisabled[smStop]) {
        s->buttonDisabled[smStop] = 0;
        scriptwin::RefreshButtons(s);
    }
    AddScriptPlayer(s);
}

// Takes the script by reference because recording a step can move it to another address. Selected
// objects that the script has no entry for are passed over, and if none is known no step is made.
void RecordSelectionStep(Script*& script)
{
    Script* s = script;
    if (!s || !s->dravel || !s->topFrame)
        return;
    Dravel* previous = SelectCurrentDravel(s->dravel);
    std::vector<int16_t> indexes;
    const int32_t known = std::min<int32_t>(s->objectCount, s->topFrame->capacity);
    for (GeoObject* o = SelectionAsChain(false); o; o = o->scratchNext)
        for (int32_t i = 1; i <= known; ++i)
            if (s->topFrame->entries()[i - 1].object == o) {
                // Entries count from 0 and script indexes from 1, so an object found in
                // entries()[4] is recorded as 5. The first match ends the search, which keeps one
                // index per selected object.
                indexes.push_back(static_cast<int16_t>(i));
                break;
            }
    if (!indexes.empty()) {
        const auto n = static_cast<int16_t>(std::min<size_t>(indexes.size(), 32000));
        ScriptStep* step = NewScriptStep(skSelectObjects, n);
        if (!step) {
            services::Beep();
        } else if (s->dravel->recordingScript == s) {
            for (int16_t k = 0; k < n; ++k)
                step->refs()[k] = indexes[static_cast<size_t>(k)];
            if (Script* moved = RecordScriptStepTo(step))
                script = moved;
        } else {
            // The drawing is recording another script or none, so the step has no taker and is
            // freed here.
            FreeScriptStep(step);
        }
    }
    SelectCurrentDravel(previous);
}

void ComputeCoordinateUseFromDravel(Script& s)
{
    ComputeCoordinateUse(s);
    if (s.coordinates.use == cuNone || !s.dravel)
        return;
    // SaveAxisLabels is given only the coordinates, so the script's drawing has to be the current
    // one during the call.
    Dravel* previous = CurrentDravel;
    CurrentDravel = s.dravel;
    SaveAxisLabels(s.coordinates);
    CurrentDravel = previous;
}

// Givens, empty entries and failed creations keep the attributes they have. Only entries present
// both in the object count and in the frame's capacity are read.
void CaptureScriptAttributes(Script* s)
{
    if (!s || !s->topFrame)
        return;
    ComputeCoordinateUseFromDravel(*s);
    const int32_t n = std::min<int32_t>(s->objectCount, s->topFrame->capacity);
    for (int32_t i = 1; i <= n; ++i) {
        ScriptObjectRecord& r = s->objects[i];
        GeoObject* g = s->topFrame->entries()[i - 1].object;
        if (r.isGiven || !g || g == FailedCreationMark)
            continue;
        r.labelShown = g->labelShown;
        r.traced = g->traced & 1;
        // For a point the mark stands for traced equal to 3, for other objects for a dashed line.
        // A point with traced 3 thus gets traced 1 and markB 1, a point with traced 1 gets 1 and
        // 0.
        r.markB = g->kind == okPoint ? g->traced == 3 : g->lineWeight == lwDashed;
        r.style = g->styleByte;
        r.hidden = g->hidden;
        r.thick = g->lineWeight == lwThick;
    }
    for (int16_t k = 1; k <= s->stepCount; ++k) {
        ScriptStep* step = s->steps[k];
        if (!step || step->kind != 11 /* a point on a straight object */ || step->count < 3)
            continue;
        const int16_t made = step->refs()[0];
        if (made < 1 || made > n)
            continue;
        GeoObject* g = s->topFrame->entries()[made - 1].object;
        // A negative parameter sets the step's third word to 1. For other values the word stays as
        // it was recorded.
        if (g && g != FailedCreationMark && g->param1.real < 0.0f)
            step->refs()[2] = 1;
    }
    InvalidateStepList(s);
}

bool GetRecordingState(Script* s, ScriptRecordingState& state)
{
    if (!s)
        return false;
    state.stepLine = s->stepsHeaderLine;
    state.objectCount = s->objectCount;
    state.stepCount = s->stepCount;
    return true;
}

// The bound is keptSteps and not stepCount: steps cut off by undo are still held, and a redo must
// be able to look for a loop among them.
bool ScriptStepsHaveLoop(Script* s, int16_t first, int16_t last)
{
    if (!s)
        return false;
    for (int16_t i = std::max<int16_t>(first, 1); i <= last && i <= s->keptSteps; ++i)
        if (s->steps[i] && s->steps[i]->kind == skLoop)
            return true;
    return false;
}

// Works in both directions. The steps themselves are neither freed nor copied, so moving stepCount
// from 8 to 5 and later back to 8 brings the same steps back, as long as keptSteps still covers
// them.
void SetRecordedState(Script* s, const ScriptRecordingState& state, bool atStart)
{
    if (!s)
        return;
    ScriptRecordingState target = state;
    if (atStart || target.objectCount < 0 || target.stepCount < 0)
        target = ScriptRecordingState{s->startHeaderLine, s->startObjectCount, s->startStepCount};
    // Only what the script still holds can come back.
    const int16_t steps = std::clamp<int16_t>(target.stepCount, 0, s->keptSteps);
    // Records and frame entries run in parallel, so the smaller capacity limits the count. Without
    // a top frame the object count becomes 0.
    const int32_t objectRoom = s->topFrame ? std::min<int32_t>(s->topFrame->capacity, s->objectCapacity) : 0;
    const auto objects = static_cast<int16_t>(std::clamp<int32_t>(target.objectCount, 0, objectRoom));
    const int16_t old = s->stepCount;
    // Only the range that changes is searched first. Going from 8 steps to 5, the rest is searched
    // again only if 6 to 8 held a loop; going from 5 to 8, only 6 to 8 can add one.
    if (steps < old && s->hasLoop && ScriptStepsHaveLoop(s, static_cast<int16_t>(steps + 1), old))
        s->hasLoop = ScriptStepsHaveLoop(s, 1, steps);
    else if (steps > old && !s->hasLoop)
        s->hasLoop = ScriptStepsHaveLoop(s, static_cast<int16_t>(old + 1), steps);
    s->stepCount = steps;
    s->objectCount = objects;
    s->stepsHeaderLine = std::max<int16_t>(target.stepLine, 1);
    s->freeStepSlots = static_cast<int16_t>(std::max<int32_t>(0, s->stepCapacity - steps));
    s->freeObjectSlots = static_cast<int16_t>(std::max<int32_t>(0, s->objectCapacity - objects));
    s->buttonDisabled[smPlay] = steps == 0 ? 1 : 0;
    InvalidateStepList(s);
    scriptwin::UpdateScrollRanges(s);
    scriptwin::RefreshButtons(s);
}

void CopyLabelToRecordingScript(GeoObject* obj, bool givensOnly)
{
    Script* s = CurrentDravel ? CurrentDravel->recordingScript : nullptr;
    if (!s || !s->topFrame || !obj)
        return;
    const int32_t n = std::min<int32_t>(s->objectCount, s->topFrame->capacity);
    for (int32_t i = 1; i <= n; ++i) {
        if (s->topFrame->entries()[i - 1].object != obj)
            continue;
        // With givensOnly a constructed object is passed over, so its record keeps its label.
        if (givensOnly && !s->objects[i].isGiven)
            continue;
        s->objects[i].label = obj->label;
        s->objects[i].fixedLabel = 1;
        MarkWindowObjectModified(s->window);
        InvalidateStepList(s);
        return;
    }
}

void SaveScriptCounters()
{
    Script* s = CurrentDravel ? CurrentDravel->recordingScript : nullptr;
    // The slot is cleared even when nothing is recording, so an older save cannot be mistaken for
    // this gesture's.
    Saved = SavedCounters{};
    if (!s)
        return;
    Saved = SavedCounters{s, s->stepsHeaderLine, s->objectCount, s->stepCount};
}

// Does nothing if another script is recording now or the number of steps differs from the saved
// one. With 4 objects saved and 6 now, both new givens go and the header line moves back with
// them.
void RestoreScriptCounters()
{
    Script* s = CurrentDravel ? CurrentDravel->recordingScript : nullptr;
    if (!s || s != Saved.script || s->stepCount != Saved.steps)
        return;
    // Only the givens the gesture recorded go: no step was made.
    if (s->objectCount > Saved.objects) {
        s->objectCount = Saved.objects;
        s->stepsHeaderLine = Saved.headerLine;
        s->freeObjectSlots = static_cast<int16_t>(std::max<int32_t>(0, s->objectCapacity - s->objectCount));
        InvalidateStepList(s);
    }
}

void InstallScriptPlaybackServices()
{
    GetMemoryHooks().stopSteppingScript = StopSteppingScript;
    MouseToolHooks& tools = GetMouseToolHooks();
    tools.scriptPlayerCount = [] { return static_cast<int>(ScriptPlayerCount); };
    tools.saveScriptCounters = SaveScriptCounters;
    tools.restoreScriptCounters = RestoreScriptCounters;
    GetToolsPaletteHooks().playingStepByStep = [](const Dravel* d) {
        const Script* s = d ? d->stepScript : nullptr;
        // A script that is bound but still at position 0 does not count as playing step by step.
        return s && s->topFrame && s->topFrame->position > 0;
    };
    UndoEngineHooks& undo = GetUndoEngineHooks();
    undo.steppingScript = [] { return CurrentDravel ? CurrentDravel->stepScript : nullptr; };
    undo.stepsHaveLoop = ScriptStepsHaveLoop;
    undo.setRecordedState = SetRecordedState;
    undo.scriptTitle = [](Script* s) { return scriptwin::WindowTitle(s); };
    GetUndoServiceHooks().recordingState = GetRecordingState;
    GetLabelServiceHooks().updateScriptGivenLabel = CopyLabelToRecordingScript;
}

} // namespace vistrel
