// The Animate command and the Animate button command: every selected point
// is paired with a path, the pairing may be changed in the animation dialog,
// and the animation starts or goes into a new button.
#include <algorithm>
#include <vector>

#include "commands/action_buttons.h"
#include "commands/commands_services.h"
#include "geometry/animation.h"
#include "geometry/drag_engine.h"
#include "geometry/drag_propagation.h"
#include "geometry/find_construction.h"
#include "geometry/locus.h"
#include "model/dravel.h"
#include "model/link_cells.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/render_hooks.h"
#include "model/shell_hooks.h"
#include "model/undo_records.h"

namespace vistrel {

namespace {

// Each of these two ids names a pair: ShowBlinking hands the dialog the id and the id after it, so
// 1636 goes with 1637 and 1652 with 1653.
constexpr int32_t kPathWouldMoveMessage = 1636;
constexpr int32_t kCannotAnimateMessage = 1652;
constexpr int32_t kMovesString = 2432;
// First of three consecutive strings indexed by the entry's mode; kSpeedStrings below is indexed
// by speed in the same way. Expand caps the index at 2, so a new mode or speed needs new string
// ids as well as a new cap.
constexpr int32_t kDirectionStrings = 2433;
constexpr int32_t kAlongString = 2436;
constexpr int32_t kAroundString = 2437;
constexpr int32_t kSpeedStrings = 2438;
constexpr int32_t kSentenceTemplate = 2441;
constexpr int32_t kPointTemplate = 2442;
constexpr int32_t kShortPointTemplate = 2443;
constexpr int32_t kPathItemTemplate = 2444;

// Decides the starting mode: a path with two ends is run back and forth, other kinds loop. A locus
// can be either, so its closedPath field is asked.
bool IsOpenPath(const GeoObject* path)
{
    switch (path->kind) {
    case okStraight:
    case okAxis:
    case okArc: return true;
    case okPointLocus: return AsLocus(path)->closedPath == 0;
    default: return false;
    }
}

// Chooses wording only. It is not the exact opposite of IsOpenPath: a kind listed in neither
// function loops but is described with kAlongString.
bool GoesAround(const GeoObject* path)
{
    switch (path->kind) {
    case okInterior:
    case okCircle:
    case okArcInterior: return true;
    case okPointLocus: return AsLocus(path)->closedPath != 0;
    default: return false;
    }
}

void ShowBlinking(int32_t title, GeoObject* blink)
{
    // The hook is used when it is installed; otherwise the same pair of strings goes into an
    // ordinary message box, without the blinking object.
    if (auto& f = GetDragEngineHooks().showMessageBlinkingObject)
        f(static_cast<int16_t>(title), blink);
    else
        MessageDialog(shell::ActiveWindow(), title, title + 1, static_cast<uint16_t>(mbOk | MessageIcon(3)), 0, 0);
}

std::string Expand(int32_t templateId, const AnimationEntry& a)
{
    std::string text;
    // The lambda captures nothing, so the entry travels through the untyped pointer and is cast
    // back inside. The digit in the template selects the piece; doubled selects GetObjectLabel
    // over the bare label text. An entry with mode 1 turns digit 3 into string 2434.
    ExpandPlaceholders(ResString(templateId), text, &a, nullptr,
                       [](std::string& piece, const void* entry, const void*, int digit, bool doubled) {
                           const AnimationEntry& e = *static_cast<const AnimationEntry*>(entry);
                           auto name = [&](GeoObject* o) {
                               if (!o)
                                   return std::string();
                               return doubled ? GetObjectLabel(o) : std::string(o->label.text);
                           };
                           switch (digit) {
                           case 1: piece = name(e.point); break;
                           case 2: piece = ResString(kMovesString); break;
                           case 3: piece = ResString(kDirectionStrings + std::min<int>(e.mode, 2)); break;
                           case 4: piece = ResString(e.path && GoesAround(e.path) ? kAroundString : kAlongString); break;
                           case 5: piece = name(e.path); break;
                           case 6: piece = ResString(kSpeedStrings + std::min<int>(e.speed, 2)); break;
                           default: break;
                           }
                       });
    return text;
}

const AnimationEntry* Entry(int e)
{
    // Turns the dialog's 1-based number into a table index, so 1 gives AnimationTable[0]. Zero, a
    // number past AnimationCount or an absent table gives nullptr, which the callers turn into an
    // empty text.
    return AnimationTable && e >= 1 && e <= AnimationCount ? &AnimationTable[e - 1] : nullptr;
}

} // namespace

std::string AnimationSentence(int e)
{
    const AnimationEntry* a = Entry(e);
    return a ? Expand(kSentenceTemplate, *a) : std::string();
}

std::string AnimationPointText(int e, bool withType)
{
    const AnimationEntry* a = Entry(e);
    return a ? Expand(withType ? kPointTemplate : kShortPointTemplate, *a) : std::string();
}

std::string AnimationPathItem(const GeoObject* path)
{
    // A scratch entry lets a path alone go through the same template code as a full pairing. The
    // cast is there because the entry's path field is not const.
    AnimationEntry a;
    a.path = const_cast<GeoObject*>(path);
    return Expand(kPathItemTemplate, a);
}

void BuildAnimationList()
{
    // Reset before the early return, so that without a drawing the callers find an empty list and
    // not the previous one.
    AnimationCount = 0;
    Dravel* d = CurrentDravel;
    if (!d || !AnimationTable)
        return;
    for (int i = 0; i < kAnimationTableEntries; ++i) {
        // The fractions must be freed before the entry is overwritten, since the assignment
        // replaces the pointer to them.
        FreeMemory(AnimationTable[i].edgeFractions);
        AnimationTable[i] = AnimationEntry{};
    }
    // The first path is found in advance for points that stand before it in the selection. After
    // that a point takes the nearest path before it: P1, c, P2, s, P3 gives P1 on c, P2 on c and
    // P3 on s.
    GeoObject* path = nullptr;
    for (GeoObject* o = d->selection; o && !path; o = o->selNext)
        if (o->kind != okPoint)
            path = o;
    for (GeoObject* o = d->selection; o && AnimationCount < kAnimationTableEntries; o = o->selNext) {
        if (o->kind != okPoint) {
            path = o;
            continue;
        }
        // Reached only when the selection holds no path at all; the count then stays 0 and
        // StartAnimation returns quietly.
        if (!path)
            continue;
        AnimationEntry& a = AnimationTable[AnimationCount++];
        a.point = o;
        a.path = path;
        a.speed = 2;
        a.mode = IsOpenPath(path) ? amBackAndForth : amLoop;
    }
}

// A nonzero buttonFlag stores the checked pairing in a new button instead of running it. Both uses
// share the steps up to the move check, so a button is refused for the same reasons as a direct
// animation.
void StartAnimation(uint8_t buttonFlag)
{
    Dravel* d = CurrentDravel;
    if (!d || !AnimationTable)
        return;
    // The selection in its order, given back when the animation cannot run.
    std::vector<GeoObject*> kept;
    for (GeoObject* o = d->selection; o; o = o->selNext)
        kept.push_back(o);
    BuildAnimationList();
    if (AnimationCount == 0)
        return;
    // Holding Shift skips the dialog and takes the default pairing. A cancelled dialog can return
    // at once because the selection has not been touched yet.
    if (!ShiftDown) {
        auto& dialog = GetActionButtonHooks().runAnimationDialog;
        if (dialog && !dialog())
            return;
    }
    if (AnimationCount == 1) {
        AnimationEntry& a = AnimationTable[0];
        // A point and the locus it traces: the locus's driver runs instead.
        if (IsLocusKind(a.path->kind) && a.path->construction == ckLocus && AsLocus(a.path)->tracedObject == a.point) {
            GeoObject* driver = GetNthParent(a.path, 3);
            GeoObject* along = GetNthParent(a.path, 2);
            // Both parents are needed for the exchange; otherwise the entry stays as it was. The
            // mode is chosen anew because the driver's path may be open where the locus was
            // closed, or the reverse.
            if (driver && along) {
                a.point = driver;
                a.path = along;
                a.mode = IsOpenPath(along) ? amBackAndForth : amLoop;
            }
        }
    }
    // PropagateMove works from the selection, so it must hold just the moving points, without
    // their paths. The IsSelected test adds a point named by two entries once.
    DeselectAll();
    for (int i = 0; i < AnimationCount; ++i)
        if (!IsSelected(AnimationTable[i].point))
            AddToSelection(AnimationTable[i].point);
    // Whether every point can move and no path moves with them is known from
    // the move propagation alone. The motion, whose undo step puts the points
    // back, begins only when the animation runs: a refused animation and a
    // new button leave no step that takes nothing back.
    PropagateMove(SelectionAsChain(false), dmAnimate, 0);
    int failing = -1;
    bool pathMoves = false;
    // Reads the marks left by PropagateMove. A path must be untouched and a point must move by
    // itself; the path is tested first, so its message wins within one entry. The loop runs on, so
    // the last failing entry is the one reported.
    for (int i = 0; i < AnimationCount; ++i) {
        const AnimationEntry& a = AnimationTable[i];
        if (GetVisitState(a.path) != vsUntouched) {
            failing = i;
            pathMoves = true;
        } else if (GetVisitState(a.point) != vsSelfMoving) {
            failing = i;
            pathMoves = false;
        }
    }
    if (failing >= 0) {
        const AnimationEntry& a = AnimationTable[failing];
        SetMessageParams(GetObjectLabel(a.path), GetObjectLabel(a.point));
        DeselectAll();
        // Added from last to first because a newly selected object goes to the front of the chain;
        // this gives back the original order, on which the pairing in BuildAnimationList depends.
        for (auto it = kept.rbegin(); it != kept.rend(); ++it)
            if (!IsSelected(*it))
                AddToSelection(*it);
        if (pathMoves)
            ShowBlinking(kPathWouldMoveMessage, a.path);
        else
            ShowBlinking(kCannotAnimateMessage, a.point);
        return;
    }
    if (buttonFlag) {
        ActionButton* button = nullptr;
        NewActionButton(nullptr, button, abAnimate);
        return;
    }
    // The earlier drag mode is kept before dmAnimate replaces it. BeginDrag tells its outcome
    // through PointerMode: anything but pmSelectionDrag means no motion began, and the mode is put
    // back here.
    SavedDragMode = d->dragMode;
    d->dragMode = dmAnimate;
    BeginDrag(0);
    if (PointerMode != pmSelectionDrag) {
        PointerMode = pmIdle;
        d->dragMode = SavedDragMode;
        return;
    }
    PrepareAnimationSteps();
}

} // namespace vistrel
