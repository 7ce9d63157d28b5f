/*
 * Does the program's idle work in passes and describes what lies under the mouse. A pass delivers
 * pending mouse moves, blinks and deadlines first, then surveys the current drawing, and runs
 * buttons and script players last; its result tells the caller whether to come back at once or
 * wait. The survey stamps the objects by availability, and its check for a possible script
 * resolves the undecided stamps through their parents. The tool description borrows CurrentDravel
 * for its work, and the prompt flag it sets in InteractionModes lets a later pass remove the
 * prompt when the mouse has moved elsewhere.
 */
#include "shell/idle.h"

#include <algorithm>

#include "commands/mouse_tools.h"
#include "platform/key_state.h"
#include "scripts/script_record.h"

#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/link_cells.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "model/region_redraw.h"
#include "model/render_hooks.h"
#include "model/shell_hooks.h"
#include "model/type_tree.h"
#include "shell/interaction_modes.h"
#include "shell/operation_guard.h"
#include "shell/status_prompt.h"

namespace vistrel {

bool ScriptToolStepped = false;
// For this and the two ticks below, 0 means that nothing is due, so users test for 0 before
// comparing with the clock.
uint32_t BlinkDueTick = 0;
uint32_t ToolHoldDeadline = 0;
uint32_t StatusBlinkDue = 0;

namespace {

constexpr int16_t kLinkedPictureType = 22;
constexpr int32_t cmShowAllHidden = 307;
constexpr int32_t cmMakeScript = 800;
constexpr int32_t cmLinks = 218;

// Runs a hook, or gives the fallback when it is empty. The fallback has the hook's return type, so
// hooks returning void cannot go through here and are tested by hand.
template <typename F, typename... A>
auto Call(const F& f, decltype(f(std::declval<A>()...)) fallback, A... a)
{
    return f ? f(a...) : fallback;
}

// The signed difference survives the wrap of the tick counter: due 0xFFFFFFF0 and now 0x10 differ
// by 32, so the tick counts as passed.
bool TickPassed(uint32_t due) { return static_cast<int32_t>(shell::TickCount() - due) >= 0; }

// Only a right edge left of the left edge means empty; a rectangle of zero width still counts as a
// place.
bool IsEmpty(const RECT& r) { return r.right < r.left; }

RECT Union(const RECT& a, const RECT& b)
{
    // An empty side must not enter the min and max below, or its placeholder edges would end up in
    // the result.
    if (IsEmpty(a))
        return b;
    if (IsEmpty(b))
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

bool Equal(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

int16_t Clamp10000(int v) { return static_cast<int16_t>(v < -10000 ? -10000 : v > 10000 ? 10000 : v); }

// Polls for user input; false when the walk must give way.
bool MayGoOn(bool& scrollRangesChanged)
{
    // A scroll-range update met on the way is taken from the queue and remembered in the flag, so
    // the caller has to post a new one. Timers are dropped, and any other input stops the walk.
    IdleHooks& h = GetIdleHooks();
    if (!h.peekInput)
        return true;
    while (true) {
        switch (h.peekInput(true)) {
        case PendingInput::None: return true;
        case PendingInput::ScrollRangeUpdate: scrollRangesChanged = true; continue;
        case PendingInput::Timer: continue;
        case PendingInput::Other: return false;
        }
    }
}

// A selected line whose label anchors left the view gets anchors in the
// visible part, its marks moved with them.
void ReanchorLabelsOutOfView(const Dravel& d, GeoObject* obj)
{
    StraightObject* s = AsStraight(obj);
    auto inView = [&](POINT p) {
        return p.x >= d.visibleRect.left && p.x < d.visibleRect.right && p.y >= d.visibleRect.top &&
               p.y < d.visibleRect.bottom;
    };
    if (inView(s->labelAnchor1) && inView(s->labelAnchor2))
        return;
    // The marks are toggled, not drawn, so the first call has to run while the old anchors still
    // stand; the second puts them at the new ones.
    render::ToggleSelectionMarks(obj);
    render::UpdateLineLabelAnchors(obj);
    render::ToggleSelectionMarks(obj);
}

bool ParentsAvailable(GeoObject* obj)
{
    // A shown parent fails the test and an undecided one is resolved by recursion, while an
    // available one passes. The chain walk cannot be broken off, so after a failure the remaining
    // parents are just skipped. An object without parents passes.
    bool ok = true;
    ForEachInChain(obj->parentChain, [&](GeoObject* p) {
        if (!ok)
            return;
        if (p->stamp == kStampShown)
            ok = false;
        else if (p->stamp == kStampUndecided)
            ok = AllAncestorsAvailable(p);
    });
    return ok;
}

} // namespace

VISTREL_SERVICE_TABLE(IdleHooks, GetIdleHooks)

void WalkBudget::BeginPass(uint32_t now)
{
    // The larger budget is kept only after a pass that gave way; a pass that finished brings the
    // next one back to 40 ms.
    if (!gaveWay_)
        budget_ = kFirstBudget;
    gaveWay_ = false;
    passStart_ = now;
}

PendingInput WalkBudget::Poll(uint32_t now)
{
    if (gaveWay_)
        return PendingInput::Other;   // the rest of this pass gives way as well
    if (now - passStart_ <= budget_)
        return PendingInput::None;
    // Doubles at most once a pass, as later polls leave at the top. Successive interrupted passes
    // get 40, 80, 160, 320, 640, 1280 and then 2000 ms.
    budget_ = std::min(budget_ * 2, kLargestBudget);
    gaveWay_ = true;
    return PendingInput::Other;
}

WalkBudget& IdleWalkBudget()
{
    // One instance for the whole program, because the budget has to outlive the pass that raised
    // it.
    static WalkBudget budget;
    return budget;
}

VISTREL_SERVICE_TABLE(ToolLocationHooks, GetToolLocationHooks)

bool AllAncestorsAvailable(GeoObject* obj)
{
    // The answer is written into the stamp, so an ancestor shared by several objects is worked out
    // once. A hidden object with one selected and one shown, unselected parent becomes
    // kStampShown, which then fails its own children too.
    const bool ok = ParentsAvailable(obj);
    obj->stamp = ok ? kStampAvailable : kStampShown;
    return ok;
}

void TickTypedCommandBlink()
{
    if (!(InteractionModes & imTypedCommand)) {
        StatusBlinkDue = 0;
        return;
    }
    // The first call in the mode only starts the clock; blinks follow at least 500 ms apart.
    // Leaving the mode clears the tick, so the next command starts afresh.
    if (StatusBlinkDue == 0 || TickPassed(StatusBlinkDue)) {
        if (StatusBlinkDue != 0 && GetIdleHooks().sendStatusBlink)
            GetIdleHooks().sendStatusBlink();
        StatusBlinkDue = shell::TickCount() + 500;
    }
}

// Extent, hidden flag and menu commands are settled only after the object walk has reached its
// end, so an interruption there leaves their old values. The next pass starts again from the first
// object.
bool SurveyCurrentDravel(bool& scrollRangesChanged)
{
    Dravel* d = CurrentDravel;
    if (!d)
        return true;
    IdleHooks& h = GetIdleHooks();
    if (!d->objects) {
        if (!IsEmpty(d->contentExtent)) {
            d->contentExtent = kEmptyContentExtent;
            scrollRangesChanged = true;
        }
        return true;
    }
    if (d->stamp < kStampUndecided && d->stamp >= 0)
        d->stamp = kStampUndecided;
    RECT extent = kEmptyContentExtent;
    bool hasHidden = false;
    bool hasLinks = false;
    for (GeoObject* o = d->objects; o; o = o->next) {
        if (o->typeId == kLinkedPictureType)
            hasLinks = true;
        if (o->selPrev && (o->kind == okStraight || o->kind == okAxis))
            ReanchorLabelsOutOfView(*d, o);
        if (o->defined) {
            if (!o->hidden) {
                RECT own = kEmptyContentExtent;
                GetObjectExtentRect(own, o);
                extent = Union(extent, own);
            }
            else if (o->kind != okCoordSystem)
                hasHidden = true;
        }
        // Selected objects and hidden ones without parents can serve as givens. Hidden ones with
        // parents wait for the ancestor check, and shown unselected ones block it.
        if (o->selPrev || (o->hidden && !o->parentChain))
            o->stamp = kStampAvailable;
        else
            o->stamp = o->hidden ? kStampUndecided : kStampShown;
        if (!MayGoOn(scrollRangesChanged))
            return false;
    }
    if ((InteractionModes & imTextEditing) && h.captionEditorRect)
        if (auto r = h.captionEditorRect())
            extent = Union(extent, *r);
    // A margin of 15 goes round the objects, so 100 to 200 becomes 85 to 215. An empty extent is
    // left alone, as padding could make it look real.
    if (!IsEmpty(extent))
        extent = {Clamp10000(extent.left - 15), Clamp10000(extent.top - 15), Clamp10000(extent.right + 15),
                  Clamp10000(extent.bottom + 15)};
    // Reports a change only when the extent differs from both the visible part and the stored one,
    // so an unchanged drawing does not ask for new scroll ranges at each pass.
    if (!Equal(extent, d->visibleRect) && !Equal(extent, d->contentExtent)) {
        d->contentExtent = extent;
        scrollRangesChanged = true;
    }
    if (hasHidden != (d->anyHidden != 0)) {
        d->anyHidden = hasHidden;
        if (Call(h.activeChildIsDrawing, false))
            shell::EnableMenuCommand(cmShowAllHidden, hasHidden);
    }
    d->stamp = kStampUndecided;
    // Comes after the object walk, which would overwrite these stamps. The coordinate system
    // counts as available, but its hidden or undefined parents are made to block a script.
    if (GeoObject* cs = d->coordSystem) {
        cs->stamp = kStampAvailable;
        if (LinkCell* cell = cs->parentChain ? LinkCellAt(cs->parentChain) : nullptr)
            for (GeoObject* p : {cell->first, cell->second})
                if (p && (p->hidden || !p->defined))
                    p->stamp = kStampShown;
    }
    // One selected object is enough if it has parents, a scriptable type and only available
    // ancestry. The type is checked against the table's bounds before it is used as an index.
    bool found = false;
    for (GeoObject* o = d->selection; o && !found; o = o->selNext) {
        if (o->parentChain && o->typeId >= 0 && o->typeId < kTypeTableRows &&
            (TypeTable[static_cast<size_t>(o->typeId)].flags & kTypeScriptable))
            found = ParentsAvailable(o);
        if (!found && !MayGoOn(scrollRangesChanged))
            return false;
    }
    // Only switches the command off; a successful search leaves its state as it was.
    if (!found)
        shell::EnableMenuCommand(cmMakeScript, false);
    shell::EnableMenuCommand(cmLinks, hasLinks && Call(h.isTopmostChild, false, d));
    return true;
}

bool IdleStep()
{
    IdleHooks& h = GetIdleHooks();
    IdleWalkBudget().BeginPass(shell::TickCount());
    const bool inFrame = Call(h.activeWindowInFrame, true);
    bool workDone = true;
    if (h.idleMemoryCheck)
        h.idleMemoryCheck();
    // While the script tool tracks the mouse it may claim the whole pass; nothing further down
    // runs then.
    if (PointerMode == pmScriptTool && !ScriptToolStepped && Call(h.trackScriptTool, false))
        return true;
    const bool scanning = inFrame && Call(h.scanScriptToolFolderStep, false);

    if (MouseMovePending) {
        if (h.sendPendingMouseMove)
            h.sendPendingMouseMove();
        MouseMovePending = false;
    }
    switch (Call(h.windowUnderCursor, UnderCursor::Other)) {
    case UnderCursor::Edit: SetStatusPrompt(23, 0); break;
    case UnderCursor::DrawingPane:
    case UnderCursor::ToolsPalette:
    case UnderCursor::StatusWindow: break;
    case UnderCursor::Other:
        if (InteractionModes & imToolPrompt) {
            SetStatusPrompt(nullptr, 0);
            InteractionModes = static_cast<uint16_t>(InteractionModes & ~imToolPrompt);
        }
        break;
    }
    // The tick is not moved on here, so the receiver must do it; while it stays in the past, every
    // pass that gets this far ends here.
    if (BlinkDueTick != 0 && TickPassed(BlinkDueTick)) {
        if (h.sendBlinkTick)
            h.sendBlinkTick();
        return true;
    }
    const bool mouseDown = shell::IsMouseDown();
    if (mouseDown) {
        if (DragStartDeadline != 0) {
            bool started = false;
            RunIdleOperation(CurrentDravel, [&] { started = h.trackDragStart ? h.trackDragStart() : TrackDragStart(); });
            if (started)
                return true;
        }
        if (ToolHoldDeadline != 0 && TickPassed(ToolHoldDeadline)) {
            if (h.postToolHeld)
                h.postToolHeld();
            return true;
        }
    } else {
        // Releasing the button cancels both waits, so a short click starts neither a late drag nor
        // a tool hold.
        DragStartDeadline = ToolHoldDeadline = 0;
    }
    TickTypedCommandBlink();

    if (!(PointerMode == pmScriptTool && !ScriptToolStepped) && CurrentDravel) {
        bool scroll = false;
        // An interrupted survey asks for another pass. The scroll update is posted even then,
        // since the walk may have removed one from the queue.
        if (!SurveyCurrentDravel(scroll))
            workDone = false;
        if (scroll && h.postScrollRangeUpdate)
            h.postScrollRangeUpdate(CurrentDravel);
    }

    // Buttons, the recording message and the OLE list wait until no drag or other mode is active;
    // shown traces and a tool prompt do not hold them up.
    if (PointerMode == pmIdle && !(InteractionModes & ~(imTracesShown | imToolPrompt))) {
        Dravel* d = CurrentDravel;
        if (d && d->pendingButton) {
            GeoObject* button = d->pendingButton;
            // A series button stays pending and gets one step a pass until something else clears
            // it.
            if (Call(h.isSeriesButton, false, button)) {
                if (h.runSeriesStep)
                    RunIdleOperation(d, [&] { h.runSeriesStep(button); });
            } else {
                // Cleared before the action runs, so the button acts once and a button made
                // pending by the action itself is not lost.
                d->pendingButton = nullptr;
                if (auto& perform = GetMouseToolHooks().performActionButton)
                    RunIdleOperation(d, [&] { perform(button); });
            }
            workDone = false;
        }
        if (RecordingStoppedByLoop) {
            // Reset before the message appears, so an idle pass run while it is open would not
            // show it again.
            RecordingStoppedByLoop = false;
            if (h.showRecordingStoppedMessage)
                h.showRecordingStoppedMessage();
        } else if (h.processOleWorkList) {
            RunIdleOperation(CurrentDravel, [&] { h.processOleWorkList(); });
        }
    }
    bool playing = false;
    if (h.runScriptPlayers)
        RunIdleOperation(CurrentDravel, [&] { playing = h.runScriptPlayers(); });
    if (playing) {
        workDone = false;
    } else if (SelectionChanged && h.refreshMenusForSelection) {
        h.refreshMenusForSelection();
    }
    // Waiting is allowed only if nothing is left to do: a held button, a folder scan or a script
    // tool step each ask for another pass. The step flag holds for one such decision.
    const bool wait = workDone && !mouseDown && !scanning && !ScriptToolStepped;
    ScriptToolStepped = false;
    return !wait;
}

void DescribeToolLocation(Dravel* dravel, int tool)
{
    if (!dravel) {
        SimpleMessageRequest r;
        r.title = "help!";
        r.text = "nil Dravel in Idle:DescribeToolLocation";
        r.icon = smiStop;
        CurrentMessageBox().ShowSimpleMessage(r);
        return;
    }
    ToolLocationHooks& h = GetToolLocationHooks();
    // The drawing is made current for the duration of the call, so each way out from here on must
    // select the previous one again.
    Dravel* const previous = CurrentDravel;
    const bool switched = previous != dravel;
    if (switched)
        SelectCurrentDravel(dravel);
    POINT p{};
    GetCursorLogicalPos(p);
    const bool down = MouseButtonDown();
    bool dragging = down;
    // Without a given tool the drawing's own applies. Ctrl or Tab replaces it only while the
    // button is up, so a drag keeps its tool; Ctrl wins over Tab.
    if (tool == tkNone) {
        tool = dravel->tool;
        if (!down && CtrlHeld())
            tool = tkTranslateArrow;
        else if (!down && TabHeld())
            tool = tkText;
    }
    // Relies on the arrow tools having the lowest numbers, as the tests from tkCompass to tkLine
    // below rely on those tools being neighbours.
    const bool isArrow = tool <= tkRotateArrow;
    const bool shift = ShiftHeld();
    int cursor = kCursorDrawing;
    std::string prefix, name;
    GeoObject* object = nullptr;
    int prompt = 0;
    PickOutcome outcome = poNone;
    bool substituted = false;
    auto setPrompt = [&](const std::string& text) {
        // The flag marks the prompt as the tool's, which is what lets IdleStep take it away later.
        SetStatusPrompt(text, 0);
        InteractionModes |= imToolPrompt;
    };

    if (isArrow)
        cursor = 0;
    if (tool == tkText) {
        bool onLabel = false;
        object = h.findObjectOrLabelAt ? h.findObjectOrLabelAt(dravel, p, onLabel) : nullptr;
        const bool measurement = object && IsMeasurementText(object);
        if (object && object->kind == okText && !measurement) {
            cursor = kCursorIBeam;
            prompt = 23;
        } else if (object && (measurement || onLabel)) {
            cursor = 10;
            prompt = measurement ? 27 : 24;
        } else if (object) {
            cursor = 11;
            prompt = object->labelShown ? 25 : 26;
        } else {
            cursor = 4;
        }
    }
    // During a typed command the status line is left alone and only the cursor changes.
    if (InteractionModes & imTypedCommand) {
        if (auto& set = GetToolsPaletteHooks().setCursor)
            set(dravel, cursor);
        if (switched)
            SelectCurrentDravel(previous);
        return;
    }
    if (tool != tkText) {
        // An arrow with the button down is not picked for, so its prompt below speaks of the
        // selection.
        if (!(down && isArrow) && h.pickObjectAt)
            object = h.pickObjectAt(dravel, p, outcome);
        // Nothing single: no object, and no grid point or intersection either.
        if (!object && (outcome == poNone || outcome == poAmbiguous) && tool >= tkCompass && tool <= tkLine &&
            dragging) {
            // Dragging over nothing definite falls back to the tool's first point and its starting
            // prompt. The substituted flag keeps the general tool prompt away even if there is no
            // first point.
            dragging = false;
            object = h.toolFirstPoint ? h.toolFirstPoint() : nullptr;
            substituted = true;
        }
    }
    if (!(outcome == poNone && !object)) {
        auto isPath = [](const GeoObject* o) {
            return o->kind == okStraight || o->kind == okCircle || o->kind == okArc || o->kind == okAxis ||
                   o->kind == okPointLocus;
        };
        if (isArrow) {
            if (outcome == poGridPoint)
                outcome = poNone;
            if (object) {
                cursor = 9;
                prompt = shift ? (object->selPrev ? 12 : 13) : 14;
            }
        } else if (tool == tkPoint) {
            if (object && isPath(object)) {
                prompt = 19;
                // Clearing the outcome makes the path's own name appear, as an intersection or
                // grid point would otherwise take precedence below.
                outcome = poNone;
            } else {
                object = nullptr;
            }
        } else if (tool >= tkCompass && tool <= tkLine) {
            GeoObject* first = h.toolFirstPoint ? h.toolFirstPoint() : nullptr;
            if (!dragging)
                prompt = tool == tkCompass ? 15 : 16;
            else if (object && object == first)
                object = nullptr;
            else
                prompt = tool == tkSegment ? 18 : 17;
            if (object && isPath(object)) {
                // The current prompt becomes a prefix: a segment dragged onto a circle shows
                // prompt 18, then prompt 19, then the circle's name.
                prefix = prompt > 0 ? ResString(kStatusPromptBase + prompt) : std::string();
                prompt = 19;
                outcome = poNone;
            } else if (object && object->kind != okPoint) {
                object = nullptr;
            }
        } else if (tool == tkInfo) {
            prompt = shift ? 21 : 20;
        }
        if (object || outcome != poNone) {
            if (tool == tkText)
                name.clear();
            else if (outcome == poSingleIntersection)
                name = ResString(4121);
            else if (outcome == poGridPoint)
                name = h.gridPointName ? h.gridPointName(dravel, p) : std::string();
            else if (outcome == poAmbiguous) {
                // With several candidates no single name would be right, so prompt 39 stands
                // alone.
                prompt = 39;
                prefix.clear();
                name.clear();
            } else if (object && h.objectName)
                name = h.objectName(object);
            setPrompt(prefix + (prompt > 0 ? ResString(kStatusPromptBase + prompt) : std::string()) + name);
        }
    }
    if (!object && outcome == poNone && isArrow) {
        if (down) {
            // The arrow's number is added to 28, so the prompts of the arrows must lie in the
            // order of their tool numbers.
            std::string text = ResString(kStatusPromptBase + 28 + tool);
            if (dravel->selection)
                text += dravel->selection->selNext ? ResString(4130)
                                                   : (h.objectName ? h.objectName(dravel->selection) : std::string());
            setPrompt(text);
        } else {
            bool onLabel = false;
            GeoObject* labelled = h.findObjectOrLabelAt ? h.findObjectOrLabelAt(dravel, p, onLabel) : nullptr;
            // A label under an idle arrow is treated as if the text tool were active; setting the
            // object keeps the general prompt from replacing this one.
            if (labelled && onLabel) {
                cursor = 10;
                tool = tkText;
                if (!(InteractionModes & imTypedCommand)) {
                    SetStatusPrompt(24, 0);
                    InteractionModes |= imToolPrompt;
                }
                object = labelled;
            }
        }
    }
    if (!object && outcome == poNone && (!down || !isArrow) && !substituted)
        ShowToolPrompt(dravel, tool);
    if (auto& set = GetToolsPaletteHooks().setCursor)
        set(dravel, cursor);
    if (switched)
        SelectCurrentDravel(previous);
}

} // namespace vistrel
