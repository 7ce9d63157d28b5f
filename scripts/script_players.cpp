// The running players and what one step of playback does: the start (the
// coordinate system, the selection matched to the givens, the loop depth),
// the steps, the frames of the loop depths and the end.
#include "scripts/script_players.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "commands/commands_services.h"
#include "geometry/coordinate_systems.h"
#include "model/dravel.h"
#include "model/edit_commands.h"
#include "model/geo_object.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/services_hooks.h"
#include "model/shell_hooks.h"
#include "model/undo_records.h"
#include "scripts/script_record.h"
#include "scripts/script_window_services.h"
#include "scripts/step_player.h"
#include "scripts/step_texts.h"

namespace vistrel {

// The list owns no scripts. Adding and removing only relink a script through its nextPlayer, so a
// script can stand here once at most.
Script* ScriptPlayers = nullptr;
int16_t ScriptPlayerCount = 0;
int16_t LastLoopDepth = 3;

namespace {

constexpr int32_t kPlayingAt = 2801, kDepthOpen = 2802, kDepthClose = 2803;
constexpr int32_t kNamePunctuation = 2483;
constexpr int16_t kLowMemoryMessage = 46;
constexpr int16_t kOwnSystemMessage = 67;
constexpr int16_t kLoopMismatchMessage = 51;
// ShowMatchMessage takes the message text from the id after the title, so title 1600 goes with
// text 1601.
constexpr int32_t kTooFewTitle = 1600, kEmptyDrawingTitle = 1648, kMismatchTitle = 1610;
constexpr int64_t kPlaybackHeapFloor = 8192;

struct StatusTexts {
    std::string at, open, close;
};

// The pieces are read from the resources at the first call and kept for the rest of the run, cut
// to 30 and 20 bytes. AddScriptPlayer calls this early, so they are in place before a title has to
// be built.
const StatusTexts& Texts()
{
    static StatusTexts texts;
    if (texts.at.empty()) {
        texts.at = ResString(kPlayingAt).substr(0, 30);
        texts.open = ResString(kDepthOpen).substr(0, 20);
        texts.close = ResString(kDepthClose).substr(0, 20);
    }
    return texts;
}

// The first parameter is the number of givens; p1 and p2 are used only for a type mismatch, as the
// object's label and the description of the given it failed to fit.
void ShowMatchMessage(const Script& s, int32_t title, const std::string& p1 = {}, const std::string& p2 = {})
{
    SetMessageParams(IntToText(GivenCount(s)), p1, p2);
    MessageDialog(shell::ActiveWindow(), title, title + 1, 0x3001, 0, 0);
}

// Once LowMemory is set this stays true without asking the heap again. When no freeHeap hook is
// installed, the heap counts as large enough.
bool HeapShort()
{
    if (LowMemory)
        return true;
    auto& free = GetMemoryHooks().freeHeap;
    return free && free() < kPlaybackHeapFloor;
}

// The entries lie in the same block right behind the frame header, so one allocation and one
// FreeMemory cover both. Record i uses entry i - 1.
size_t FrameBytes(int32_t entries) { return sizeof(MatchFrame) + sizeof(MatchEntry) * static_cast<size_t>(entries); }

// The frame of the next depth: the givens take the objects the loop step names.
bool PushLoopFrame(Script& s, const ScriptStep& step)
{
    // The new frame gets the capacity of the current one, since both hold entries for the same
    // records. The test of the largest block comes first, and a failure up to the allocation
    // leaves the script as it was.
    MatchFrame* top = s.topFrame;
    auto& largest = GetMemoryHooks().largestFreeBlock;
    if (largest && largest() < static_cast<int64_t>(FrameBytes(top->capacity)))
        return false;
    void* p = nullptr;
    if (!AllocMemorySized(p, FrameBytes(top->capacity)))
        return false;
    auto* frame = new (p) MatchFrame();
    frame->capacity = top->capacity;
    for (int32_t i = 0; i < frame->capacity; ++i)
        new (&frame->entries()[i]) MatchEntry();
    // The step holds its references from the last given to the first, so they are read from the
    // end. With two givens and refs {7, 4}, the first given takes the object of record 4 and the
    // second that of record 7.
    const int16_t g = step.count;
    int16_t word = g;
    for (int16_t i = 1; i <= s.objectCount && word >= 1; ++i) {
        if (!s.objects[i].isGiven)
            continue;
        const int16_t source = step.refs()[word - 1];
        --word;
        // The whole entry is copied, flags included. A reference outside the frame leaves the
        // given's entry empty.
        if (source >= 1 && source <= top->capacity && i <= frame->capacity)
            frame->entries()[i - 1] = top->entries()[source - 1];
    }
    // This works on s.topFrame, so it must run before the new frame is linked in; afterwards the
    // objects of the outer depth would be out of its reach.
    HideIntermediateObjects(&s);
    frame->below = top;
    s.topFrame = frame;
    ++s.loopDepth;
    // Playback of the new depth starts at step 1. Position 0 would make PlayNextStep match the
    // selection to the givens again and overwrite the objects just set.
    frame->position = 1;
    ShowPlayerStatus(&s);
    InvalidateStepList(&s);
    return true;
}

// Needs a frame below, which a loopDepth of 1 or more stands for. The frame that comes back still
// stands on its loop step; the caller moves it on.
void PopLoopFrame(Script& s)
{
    MatchFrame* f = s.topFrame;
    s.topFrame = f->below;
    FreeMemory(f);
    --s.loopDepth;
}

void InvalidatePlayedLines(Script& s, int16_t played)
{
    const int16_t position = s.topFrame ? s.topFrame->position : 0;
    if (position == 0 || played == 0) {
        InvalidateStepList(&s);
    } else {
        scriptwin::InvalidateStepLine(&s, played);
        scriptwin::InvalidateStepLine(&s, position);
    }
    scriptwin::UpdateStepList(&s);
    scriptwin::ScrollStepIntoView(&s, position);
}

// Play mode's pause: the Delay, cut short by a press of the mouse button.
// True when Esc ended it.
bool WaitBetweenSteps(Script& s)
{
    const uint32_t start = shell::TickCount();
    const uint32_t delay = static_cast<uint32_t>(scriptwin::PlayDelay());
    // The unsigned difference stays right when the tick counter wraps round. LetWindowsRun can let
    // the user release the script or change its mode, so both are tested again in each round.
    while (shell::TickCount() - start < delay && !shell::IsMouseDown() && s.dravel && s.mode == smPlay) {
        if (scriptwin::EscapeDown())
            return true;
        scriptwin::LetWindowsRun();
    }
    return false;
}

void StopPlayer(Script* p, bool click)
{
    // A position other than 0 only pauses: the script stays bound to its drawing and can go on
    // from that step. With 0, StopScript releases it.
    StopScript(p, p->topFrame ? p->topFrame->position : 0);
    RemoveScriptPlayer(p);
    if (click)
        scriptwin::TakePendingClick();  // the press is the player's, not the drawing's
}

} // namespace

// The header line is 1 without givens and 4 with the first one, then grows by one for each further
// given. A value of 5 therefore means two givens.
int16_t GivenCount(const Script& s) { return s.stepsHeaderLine > 3 ? static_cast<int16_t>(s.stepsHeaderLine - 3) : 0; }

// Counts n down over the given records. With givens at records 1 and 3, n = 2 returns 3.
int16_t GivenIndex(const Script& s, int16_t n)
{
    for (int16_t i = 1; i <= s.objectCount; ++i)
        if (s.objects[i].isGiven && --n == 0)
            return i;
    return 0;
}

void AddScriptPlayer(Script* s)
{
    if (!s)
        return;
    Texts();
    // A script that already runs is not linked again; a second link to itself would close the list
    // into a ring.
    for (Script* p = ScriptPlayers; p; p = p->nextPlayer)
        if (p == s)
            return;
    // An Esc pressed before the player started is not meant for it.
    if (ScriptPlayerCount == 0)
        scriptwin::EscapeDown();
    s->nextPlayer = ScriptPlayers;
    ScriptPlayers = s;
    ++ScriptPlayerCount;
}

void RemoveScriptPlayer(Script* s)
{
    // The walk holds the address of the link and not the player, so the head of the list is
    // removed like any other. A script that is not in the list changes nothing, and its memory is
    // not freed.
    for (Script** link = &ScriptPlayers; *link; link = &(*link)->nextPlayer) {
        if (*link != s)
            continue;
        *link = s->nextPlayer;
        s->nextPlayer = nullptr;
        --ScriptPlayerCount;
        return;
    }
}

// On true the player is already stopped and off the list, with its nextPlayer cleared. Esc is
// tested first; a click counts only in Fast mode, because WaitBetweenSteps uses the mouse button
// in Play mode to shorten the delay.
bool CheckPlayerAbort(Script* p)
{
    const bool escape = scriptwin::EscapeDown();
    const bool click = !escape && p->mode == smFast && (shell::IsMouseDown() || scriptwin::TakePendingClick());
    if (!escape && !click)
        return false;
    StopPlayer(p, click);
    return true;
}

void RunScriptPlayers()
{
    Dravel* remembered = CurrentDravel;
    bool done = false;
    // Each pass gives every player one step. Another pass follows only if a Fast player is still
    // going, so Step and Play players that share the list with it advance in those passes too.
    while (!done) {
        done = true;
        ConstructingIntersection = 1;
        for (Script* p = ScriptPlayers; p;) {
            // The next player is read before this one runs, because RemoveScriptPlayer clears
            // nextPlayer.
            Script* next = p->nextPlayer;
            // A script that has lost its drawing or its frame can't be played and only leaves the
            // list.
            if (!p->dravel || !p->topFrame) {
                RemoveScriptPlayer(p);
                p = next;
                continue;
            }
            SelectCurrentDravel(p->dravel);
            // The position before the step is kept for InvalidatePlayedLines, since PlayNextStep
            // moves it.
            const int16_t played = p->topFrame->position;
            bool finished = false;
            bool stop = !PlayNextStep(p->dravel, finished);
            // Memory is tested only after a step that succeeded. LowMemory is set after the
            // message, so the message appears once and later tests stop at the flag.
            if (!stop && HeapShort()) {
                if (!LowMemory)
                    ShowErrorMessage(kLowMemoryMessage);
                LowMemory = 1;
                InvalidateStepList(p);
                stop = true;
            }
            if (p->mode == smStep || p->mode == smPlay)
                InvalidatePlayedLines(*p, played);
            bool aborted = false;
            if (p->mode == smPlay && !stop) {
                // A true result means the wait has already taken the Esc, so the player is stopped
                // directly; CheckPlayerAbort would have to see a second one.
                if (WaitBetweenSteps(*p)) {
                    StopPlayer(p, false);
                    aborted = true;
                } else {
                    aborted = CheckPlayerAbort(p);
                }
                // A held button delays the next step until it is released, while the windows keep
                // running.
                while (shell::IsMouseDown())
                    scriptwin::LetWindowsRun();
            }
            if (aborted) {
                SelectionChanged = 1;
            } else if (stop || p->mode == smStep) {
                // In Step mode each call ends here after one step, and the position that is passed
                // on lets the next press resume. After the last step the position is 0, so this
                // same call releases the drawing.
                StopScript(p, p->topFrame ? p->topFrame->position : 0);
                RemoveScriptPlayer(p);
                SelectionChanged = 1;
                scriptwin::RefreshButtons(p);
            } else if (p->mode == smFast) {
                StepBusyCursor();
                if (CheckPlayerAbort(p)) {
                    SelectionChanged = 1;
                    scriptwin::RefreshButtons(p);
                } else {
                    done = false;
                }
            }
            p = next;
        }
    }
    SelectCurrentDravel(remembered);
    ConstructingIntersection = 0;
}

// Position 0 stands for a script that has not started, and 1 to stepCount for the step to play
// next. The first call only prepares and moves to step 1. False also comes at the normal end;
// finished tells that case from a refusal.
bool PlayNextStep(Dravel* drawing, bool& finished)
{
    finished = false;
    Script* s = drawing ? drawing->stepScript : nullptr;
    if (!s || !s->topFrame)
        return false;
    const int16_t p = s->topFrame->position;
    if (p == 0) {
        if (!PrepareScriptCoordinates(s) || !MatchSelectionToGivens(drawing, s))
            return false;
        // The depth is asked for after the matching, so the dialog appears only if the selection
        // fits. A cancel leaves the position at 0, and the next attempt starts from the beginning.
        if (s->hasLoop) {
            s->loopDepth = s->loopLimit = 0;
            int16_t depth = 0;
            if (!RunLoopDialog(s, depth))
                return false;
            s->loopLimit = depth;
            ShowPlayerStatus(s);
            shell::UpdateMainWindow();
        }
        s->topFrame->position = 1;
    } else {
        if (p > s->stepCount)
            return false;
        ScriptStep* step = s->steps[p];
        if (step->kind == skLoop) {
            // Below the limit the position of this frame stays on the loop step while the deeper
            // frame plays. At the limit the loop step is passed over, which ends the nesting.
            if (s->loopDepth < s->loopLimit) {
                if (!PushLoopFrame(*s, *step)) {
                    services::Beep();
                    return false;
                }
            } else {
                s->topFrame->position = static_cast<int16_t>(p + 1);
            }
        } else {
            // A failed step leaves the position where it is, so that step is the next one to be
            // played if the script goes on.
            if (!PlayScriptStep(step, drawing, s))
                return false;
            s->topFrame->position = static_cast<int16_t>(p + 1);
        }
    }
    // Several depths can end at once, hence the loop. With three steps, the third a loop, and
    // depth 2, the innermost frame reaches position 4; each pop moves the frame below from 3 to 4,
    // until depth 0 ends the script.
    while (s->topFrame->position > s->stepCount && s->loopDepth >= 1) {
        // The objects to hide are found through the top frame, so this comes before the pop that
        // frees it.
        HideIntermediateObjects(s);
        PopLoopFrame(*s);
        ++s->topFrame->position;
        ShowPlayerStatus(s);
    }
    if (s->topFrame->position > s->stepCount) {
        HideIntermediateObjects(s);
        // Position 0 makes the StopScript call that follows in RunScriptPlayers release the script
        // instead of pausing it.
        s->topFrame->position = 0;
        finished = true;
        if (s->mode != smFast)
            services::Beep();
        return false;
    }
    return true;
}

// A script that uses the drawing's system gets one made from its own settings if there is none.
// One that needs its own system is refused where the drawing already has one. The previous current
// drawing is put back in either case.
bool PrepareScriptCoordinates(Script* s)
{
    if (!s || !s->dravel)
        return false;
    Dravel* previous = SelectCurrentDravel(s->dravel);
    bool ok = true;
    if (s->coordinates.use == cuDravelSystem) {
        if (!s->dravel->coordSystem)
            EnsureCoordinateSystem(false, &s->coordinates, nullptr);
    } else if (s->coordinates.use == cuOwnSystem && s->dravel->coordSystem) {
        ShowErrorMessage(kOwnSystemMessage);
        ok = false;
    }
    SelectCurrentDravel(previous);
    return ok;
}

bool MatchSelectionToGivens(Dravel* drawing, Script* s)
{
    MatchFrame* top = s->topFrame;
    // Entries of an earlier run are cleared first, so no object from it can be taken for one of
    // this playback.
    for (int32_t i = 0; i < top->capacity; ++i)
        top->entries()[i] = MatchEntry{};
    if (s->stepsHeaderLine == 1)
        return true;
    if (!drawing->selection) {
        ShowMatchMessage(*s, drawing->objects ? kTooFewTitle : kEmptyDrawingTitle);
        return false;
    }
    // The selection list starts with the last selected object, so each one is put in front.
    // Selecting A and then B gives the list B, A and the vector A, B.
    std::vector<GeoObject*> selected;  // first selected first
    for (GeoObject* o = drawing->selection; o; o = o->selNext)
        selected.insert(selected.begin(), o);
    size_t next = 0;
    for (int16_t i = 1; i <= s->objectCount; ++i) {
        const ScriptObjectRecord& r = s->objects[i];
        if (!r.isGiven)
            continue;
        if (next >= selected.size()) {
            ShowMatchMessage(*s, kTooFewTitle);
            return false;
        }
        // Givens take the selected objects in record order, and an object may be of a subtype of
        // the recorded type. With givens at records 1 and 3, the first two selected objects go to
        // entries 0 and 2. Objects selected beyond the number of givens are ignored.
        GeoObject* o = selected[next];
        if (!IsTypeOrSubtype(o->typeId, r.typeId)) {
            ShowMatchMessage(*s, kMismatchTitle, GetObjectLabel(o), GivenDescription(*s, i));
            return false;
        }
        if (i <= top->capacity)
            top->entries()[i - 1].object = o;
        ++next;
    }
    return true;
}

void HideIntermediateObjects(Script* s)
{
    if (!s || !s->topFrame || !s->dravel)
        return;
    // A script with loops goes on even in Fast mode or a preview; without loops there is nothing
    // to do in these two cases.
    if (!s->hasLoop && (s->mode == smFast || ScriptToolPreviewing))
        return;
    Dravel* previous = SelectCurrentDravel(s->dravel);
    GeoObject* chain = nullptr;
    const int32_t n = std::min<int32_t>(s->objectCount, s->topFrame->capacity);
    for (int32_t i = 1; i <= n; ++i) {
        const ScriptObjectRecord& r = s->objects[i];
        if (r.isGiven || !r.hidden)
            continue;
        MatchEntry& e = s->topFrame->entries()[i - 1];
        GeoObject* o = e.object;
        // FailedCreationMark stands in an entry in place of an object, so it must be ruled out
        // before o->hidden is read.
        if (!o || o == FailedCreationMark || o->hidden)
            continue;
        e.flags = static_cast<uint8_t>(e.flags & ~2);
        if (IsSelected(o))
            RemoveFromSelection(o);
        // The objects are chained and hidden in a single call; a call for each would break up the
        // single undo record. scratchNext is overwritten by this.
        o->scratchNext = chain;
        chain = o;
    }
    if (chain) {
        // The earlier value is saved and put back, so a caller that had already hidden the marks
        // finds them still hidden.
        const uint8_t marks = SelectionMarksHidden;
        SelectionMarksHidden = 1;
        HideObjects(chain, true, nullptr);
        SelectionMarksHidden = marks;
    }
    SelectCurrentDravel(previous);
}

void ShowPlayerStatus(Script* s)
{
    if (!s || !s->window)
        return;
    const StatusTexts& t = Texts();
    // The title reads as the playing text, the drawing's title, the opening text, the depth, the
    // punctuation, the limit and the closing text. It is cut to 255 bytes.
    std::string text = t.at + scriptwin::DravelTitle(s->dravel) + t.open + IntToText(s->loopDepth) +
                       ResString(kNamePunctuation) + IntToText(s->loopLimit) + t.close;
    scriptwin::SetTitle(s, text.substr(0, 255), true);
}

void StopSteppingScript()
{
    Script* s = CurrentDravel ? CurrentDravel->stepScript : nullptr;
    if (!s)
        return;
    StopScript(s, s->topFrame ? s->topFrame->position : 0);
    RemoveScriptPlayer(s);
}

// Loops ---------------------------------------------------------------------------

namespace {

constexpr int32_t kLoopTooFew = 2272, kLoopNoneSelected = 2273, kLoopOneSelected = 2274, kLoopSomeSelected = 2275;
constexpr int32_t kLoopTooMany = 2277, kLoopNoMemory = 2278, kLoopAbout = 2279;
constexpr int32_t kLoopLimit = 10000, kLoopOkLimit = 16383;

// Returns the record index, one more than the entry index, and 0 for an object the script has not
// recorded. Entries past objectCount are spare and are not searched.
int16_t FindInFrame(const Script& s, const GeoObject* o)
{
    const int32_t n = std::min<int32_t>(s.objectCount, s.topFrame ? s.topFrame->capacity : 0);
    for (int32_t i = 1; i <= n; ++i)
        if (s.topFrame->entries()[i - 1].object == o)
            return static_cast<int16_t>(i);
    return 0;
}

void SetRecordMode(Script& s)
{
    s.mode = smRecord;
    scriptwin::RefreshButtons(&s);
}

// The message parameters are one shared set, used twice here. Both texts get the two counts filled
// in first; then the finished texts become the parameters of the dialog. The second stays empty
// when nothing is selected.
void LoopErrorTooFew(Script& s, int16_t g, int16_t found, bool anySelected)
{
    const std::string head = ResString(kLoopTooFew);
    SetMessageParams({}, {}, IntToText(g), IntToText(found));
    std::string first = head;
    SubstituteParams(first);
    std::string second;
    if (anySelected) {
        second = ResString(found == 0 ? kLoopNoneSelected : found == 1 ? kLoopOneSelected : kLoopSomeSelected);
        SubstituteParams(second);
    }
    SetRecordMode(s);
    SetMessageParams(first, second);
    if (auto& dialog = GetStepPlayerServices().runTextDialog)
        dialog(kLoopErrorDialog, kLoopErrorHelp);
}

} // namespace

void RecordLoopStep(Script*& script)
{
    Script* s = script;
    if (!s || !s->dravel || !s->topFrame)
        return;
    Dravel* previous = SelectCurrentDravel(s->dravel);
    // Selected objects that the script has not recorded are left out and don't count towards the
    // givens. Recorded ones beyond the number of givens stay in the vector but are not used.
    std::vector<GeoObject*> found;  // first selected first
    for (GeoObject* o = s->dravel->selection; o; o = o->selNext)
        if (FindInFrame(*s, o) > 0)
            found.insert(found.begin(), o);
    const int16_t g = GivenCount(*s);
    const int16_t count = static_cast<int16_t>(std::min<size_t>(found.size(), 32767));
    if (count < g) {
        LoopErrorTooFew(*s, g, count, s->dravel->selection != nullptr);
        SelectCurrentDravel(previous);
        return;
    }
    ScriptStep* step = NewScriptStep(skLoop, g);
    if (!step) {
        SetRecordMode(*s);
        SelectCurrentDravel(previous);
        return;
    }
    // For the type check the references first hold the givens themselves, last to first. Givens at
    // records 1 and 3 make refs {3, 1}; the next loop compares each with the object that is to
    // stand for it.
    for (int16_t k = 1; k <= g; ++k)
        step->refs()[k - 1] = GivenIndex(*s, static_cast<int16_t>(g - k + 1));
    bool typesFit = true;
    for (int16_t n = 0; n < g && typesFit; ++n) {
        const int16_t word = static_cast<int16_t>(g - n);
        const int16_t given = step->refs()[word - 1];
        if (!IsTypeOrSubtype(found[static_cast<size_t>(n)]->typeId, s->objects[given].typeId))
            typesFit = false;
    }
    if (!typesFit) {
        FreeScriptStep(step);
        SetRecordMode(*s);
        SetMessageParams({}, IntToText(g));
        ShowErrorMessage(kLoopMismatchMessage);
        SelectCurrentDravel(previous);
        return;
    }
    // The real references replace the givens in the same reversed order. Objects of records 5 and
    // 8, selected in that order, give {8, 5}, which PushLoopFrame reads from the end.
    for (int16_t n = 0; n < g; ++n)
        step->refs()[g - n - 1] = FindInFrame(*s, found[static_cast<size_t>(n)]);
    Dravel* recordingInto = s->dravel;
    // The step belongs to this method until RecordScriptStepTo takes it, so leaving here has to
    // free it.
    if (recordingInto->recordingScript != s) {
        FreeScriptStep(step);
        SelectCurrentDravel(previous);
        return;
    }
    if (Script* moved = RecordScriptStepTo(step))
        script = s = moved;
    // From now on a new given ends the recording in RecordScriptObject, because the loop step
    // holds one reference for each given known now.
    s->hasLoop = 1;
    if (recordingInto->redoList)
        ClearRedoList();
    if (auto& f = GetUndoServiceHooks().updateUndoRedoEnable)
        f();
    SelectCurrentDravel(previous);
}

// The depth confirmed last is offered first, and a new one is remembered only on OK. Without an
// installed dialog the answer counts as a cancel.
bool RunLoopDialog(Script* script, int16_t& depth)
{
    depth = LastLoopDepth;
    auto& run = GetScriptWindowServices().runLoopDialog;
    if (!run || !run(script, depth))
        return false;
    LastLoopDepth = depth;
    return true;
}

// Four ordinary steps, two loops and depth 3 give 1 + 2 + 4 + 8 = 15 rounds and 60 objects. At
// depth 0 the sum is 1, the plain playback.
int32_t EstimateLoopObjects(int32_t ordinary, int32_t loops, int16_t depth)
{
    int64_t sum = 0, power = 1;
    for (int16_t d = 0; d <= depth; ++d) {
        sum += power;
        if (sum > kLoopLimit)
            return 0;
        power *= loops;
        // The cap keeps the next product within 64 bits and is still large enough to push the sum
        // over the limit in the next round.
        if (power > kLoopLimit)
            power = kLoopLimit + 1;
    }
    const int64_t total = sum * ordinary;
    return total > kLoopLimit ? 0 : static_cast<int32_t>(total);
}

// Counts up to stepCount, so steps kept only for redo don't enter the estimate.
void CountLoopSteps(const Script& s, int32_t& ordinary, int32_t& loops)
{
    ordinary = loops = 0;
    for (int16_t i = 1; i <= s.stepCount; ++i) {
        const uint8_t k = s.steps[i]->kind;
        if (k == skLoop)
            ++loops;
        else if (k != skSelectObjects)
            ++ordinary;
    }
}

std::string LoopEstimateText(const std::string& templ, int16_t depth, const std::string& name, int32_t ordinary,
                             int32_t loops, bool& okEnabled)
{
    const int32_t total = depth < 0 ? 0 : EstimateLoopObjects(ordinary, loops, depth);
    const std::string count = total == 0 ? ResString(kLoopTooMany) : ResString(kLoopAbout) + IntToText(total);
    // The memory test comes last and runs only for a usable total. okEnabled has to be known
    // before the parameters are set, because the last one is the memory text when OK is barred.
    okEnabled = depth >= 0 && total != 0 && total <= kLoopOkLimit &&
                !IsMemoryShortFor(total, false, 0);
    SetMessageParams(IntToText(depth), name, count, okEnabled ? std::string() : ResString(kLoopNoMemory));
    std::string text = templ;
    SubstituteParams(text);
    return text;
}

} // namespace vistrel
