/*
 * Carries out commands typed at the keyboard. ProcessTypedKey hands each key to TypeCommandKey,
 * shows the returned status text and acts on the returned code: it clears or changes the
 * selection, runs a menu command or constructs an object. For a construction the result is copied
 * to Command, EnsureTypedPoints makes points for words without an object, and a constructor then
 * works on the completed list. SelectNextOfKind stands apart from this and moves the selection
 * along the object list.
 */
#include "shell/keyboard_constructions.h"

#include <algorithm>
#include <cstring>

#include "commands/commands_services.h"
#include "commands/construct_commands.h"
#include "model/dravel.h"
#include "model/edit_commands.h"
#include "model/geo_object.h"
#include "model/link_cells.h"
#include "model/messages.h"
#include "model/object_label.h"
#include "model/object_list.h"
#include "model/services_hooks.h"
#include "model/shell_hooks.h"
#include "model/undo_hooks.h"
#include "platform/key_state.h"
#include "render/auto_labels.h"
#include "render/selection_marks.h"
#include "shell/app_globals.h"
#include "shell/idle.h"
#include "shell/interaction_modes.h"
#include "shell/pane_hooks.h"
#include "shell/status_prompt.h"
#include "shell/typed_commands.h"

namespace vistrel {

VISTREL_SERVICE_TABLE(TypedCommandServices, GetTypedCommandServices)

namespace {

constexpr int kTypedPointInset = 20;
constexpr int kFreePlaceDistance = 10;
constexpr int kPlaceTries = 5;

// The copy of the parser's result the construction works on; the points it
// makes fill the empty word entries.
TypedCommandResult Command;

// k counts from 1; null means that the word has no object yet.
GeoObject* WordPoint(int k) { return Command.wordObjects[static_cast<size_t>(k - 1)]; }

// Refuses a place near another point's row or column, not just near the point itself: with a point
// at (100, 100), (105, 300) is refused because x differs by 5. Hidden and undefined points do not
// count.
bool IsFreePlace(int32_t x, int32_t y)
{
    for (GeoObject* o = CurrentDravel->objects; o; o = o->next) {
        if (o->kind != okPoint || !o->defined || o->hidden)
            continue;
        const POINT p = static_cast<PointObject*>(o)->screenPos;
        if (std::abs(p.x - x) < kFreePlaceDistance || std::abs(p.y - y) < kFreePlaceDistance)
            return false;
    }
    return true;
}

// A random coordinate in [low, high); the middle of the view's side when the
// inset leaves no room (a view 40 pixels or less across).
int32_t RandomBetween(int32_t low, int32_t high, int32_t viewLow, int32_t viewHigh)
{
    // This also keeps the remainder below from dividing by zero.
    if (high <= low)
        return (viewLow + viewHigh) / 2;
    return low + (NextRandomInteger() % (high - low));
}

void EnsureTypedPoints(int n)
{
    for (int k = 1; k <= n; ++k) {
        if (WordPoint(k))
            continue;
        NewTypedPoint(k);
        // The new point is taken to be the head of the object list, so nothing may be added to the
        // list between the call and this line.
        GeoObject* made = CurrentDravel->objects;
        Command.wordObjects[static_cast<size_t>(k - 1)] = made;
        if (made && IsSelected(made))
            RemoveFromSelection(made);
    }
}

bool AllWordPoints(int n)
{
    for (int k = 1; k <= n; ++k)
        if (!WordPoint(k))
            return false;
    return true;
}

// Joins each point to the next and, from three points on, the last to the first: 4 words give 1-2,
// 2-3, 3-4 and 4-1. With fewer than two words it still joins 1 and 2, which EnsureTypedPoints has
// supplied by then.
void ConnectTypedPoints(uint8_t straightKind)
{
    const int n = Command.wordCount;
    HiliteSelection();
    SelectionMarksHidden = 1;
    uint8_t outcome = 0;
    GeoObject* result = nullptr;
    bool swapped = false;
    for (int i = 1; i <= std::max(2, n) - 1; ++i)
        ConstructStraightObject(WordPoint(i), WordPoint(i + 1), straightKind, &outcome, result, swapped);
    if (n > 2)
        ConstructStraightObject(WordPoint(n), WordPoint(1), straightKind, &outcome, result, swapped);
    SelectionMarksHidden = 0;
    HiliteSelection();
}

void BuildPolygonInterior(int n)
{
    // Each point is put in front, so points 1, 2, 3 are chained as 3, 2, 1. This overwrites their
    // scratchNext, so no other chain through them may be in use.
    GeoObject* chain = nullptr;
    for (int k = 1; k <= n; ++k) {
        WordPoint(k)->scratchNext = chain;
        chain = WordPoint(k);
    }
    PointerArray* vertices = PointerArrayFromList(chain);
    if (!vertices)
        return;
    GeoObject* result = nullptr;
    ConstructPolygonInterior(vertices, result);
    FreePointerArray(vertices);
}

// Apart from the single point, each construction first fills the list up to the least number of
// points it needs and goes on only if none of them is null. A circle takes the first two words and
// an arc the first three, whatever the word count.
void Construct(int16_t state)
{
    const int n = Command.wordCount;
    uint8_t outcome = 0;
    GeoObject* result = nullptr;
    bool swapped = false;
    switch (state) {
    case tsPoint: NewTypedPoint(1); return;
    case tsLine:
    case tsRay:
    case tsSegment:
        EnsureTypedPoints(std::max(2, n));
        if (AllWordPoints(std::max(2, n)))
            ConnectTypedPoints(state == tsLine ? strLine : state == tsRay ? strRay : strSegment);
        return;
    case tsPolygonInterior:
        EnsureTypedPoints(std::max(3, n));
        if (AllWordPoints(std::max(3, n)))
            BuildPolygonInterior(std::max(3, n));
        return;
    case tsCircle:
        EnsureTypedPoints(2);
        if (AllWordPoints(2))
            ConstructCircleByPoint(WordPoint(1), WordPoint(2), &outcome, result);
        return;
    case tsArc:
        EnsureTypedPoints(3);
        if (AllWordPoints(3))
            ConstructArcThroughPoints(WordPoint(1), WordPoint(2), WordPoint(3), &outcome, result, swapped);
        return;
    default: return;
    }
}

} // namespace

void NewTypedPoint(int k)
{
    Dravel* d = CurrentDravel;
    if (!d)
        return;
    RECT area = d->visibleRect;
    const RECT view = area;
    area.left = static_cast<int16_t>(area.left + kTypedPointInset);
    area.top = static_cast<int16_t>(area.top + kTypedPointInset);
    area.right = static_cast<int16_t>(area.right - kTypedPointInset);
    area.bottom = static_cast<int16_t>(area.bottom - kTypedPointInset);
    int32_t x = 0, y = 0;
    // The last try is taken without a check, so a crowded view still gets its point. In a view
    // from 0 to 400, x falls between 20 and 379.
    for (int i = 1; i <= kPlaceTries; ++i) {
        x = RandomBetween(area.left, area.right, view.left, view.right);
        y = RandomBetween(area.top, area.bottom, view.top, view.bottom);
        if (i == kPlaceTries || IsFreePlace(x, y))
            break;
    }
    const std::string& word = Command.words[static_cast<size_t>(std::clamp(k, 1, kTypedWordsMax) - 1)];
    const uint8_t savedShow = ForceLabelsShown;
    // Set to 1 just for a typed word and put back at the end, so the choice holds for this one
    // point.
    ForceLabelsShown = word.empty() ? 0 : 1;
    if (!word.empty()) {
        if (!d->objects)
            ResetLabelClasses(d->labelClasses);
        ClearObjectLabel(PendingLabel);
        const size_t n = std::min(word.size(), static_cast<size_t>(kLabelTextMax));
        std::memcpy(PendingLabel.text, word.data(), n);
        PendingLabel.text[n] = 0;
        ParseLabelSubscript(PendingLabel);
        // A typed label uses up an automatic one only when it is the very
        // label that would have come next.
        ObjectLabel next;
        MakeDefaultLabel(okPoint, next, d->labelClasses);
        if (std::strcmp(next.text, PendingLabel.text) != 0)
            --d->labelClasses[lcPoint].nextNumber;
    }
    POINT at{static_cast<int16_t>(std::clamp<int32_t>(x, -32767, 32767)),
             static_cast<int16_t>(std::clamp<int32_t>(y, -32767, 32767))};
    NewPointAt(at);
    // Emptied so that the typed label does not carry over to a later object.
    ClearObjectLabel(PendingLabel);
    ForceLabelsShown = savedShow;
}

void ProcessTypedKey(int character, bool ctrl, bool shift)
{
    if (!CurrentDravel)
        return;
    // Held in a local copy, since cases below call ResetTypedCommand before they use the result.
    const TypedCommandResult r = TypeCommandKey(character);
    if (r.beep)
        services::Beep();
    SetStatusPrompt(r.statusText, r.ready);
    if (r.ready || !r.statusText.empty()) {
        InteractionModes = static_cast<uint16_t>(InteractionModes | imTypedCommand);
    } else {
        InteractionModes = static_cast<uint16_t>(InteractionModes & ~imTypedCommand);
        DescribeToolLocation(CurrentDravel, 11);
    }
    switch (r.code) {
    case tcClearSelection:
        if (r.beepInstead) {
            services::Beep();
            return;
        }
        EndInteractionModes(0);
        ClearSelection(false);
        return;
    case tcMenuCommand:
        ResetTypedCommand();
        ShiftDown = ShiftHeld() ? 1 : 0;
        if (auto& run = GetTypedCommandServices().runMenuCommand)
            run(r.menuCommand);
        return;
    case tcSelectObject:
        ResetTypedCommand();
        if (!shift)
            DeselectAll();
        if (r.namedObject)
            AddToSelection(r.namedObject);
        return;
    case tcConstruct:
        ResetTypedCommand();
        if (!shift)
            DeselectAll();
        // WordPoint and NewTypedPoint read Command, so it must be filled first; it is emptied
        // afterwards so that no old words or object pointers remain.
        Command = r;
        Construct(r.constructState);
        Command = {};
        return;
    default: return;
    }
}

// Goes once round the object list from the object after the selected one, or from the head looking
// for a point when nothing is selected. The start is taken before DeselectAll clears the
// selection. A sole object of its kind is reached last and selected again; with Shift held it is
// still selected, is passed over, and the beep sounds.
void SelectNextOfKind()
{
    Dravel* d = CurrentDravel;
    if (!d)
        return;
    uint8_t kind = okPoint;
    GeoObject* start = d->objects;
    if (d->selection) {
        kind = d->selection->kind;
        start = d->selection->next ? d->selection->next : d->objects;
    }
    if (!ShiftHeld())
        DeselectAll();
    GeoObject* o = start;
    if (o) {
        do {
            if (o->defined && !o->hidden && o->kind == kind && !IsSelected(o)) {
                AddToSelection(o);
                return;
            }
            o = o->next ? o->next : d->objects;
        } while (o != start);
    }
    services::Beep();
}

void InstallTypedCommandServices()
{
    GetPaneHooks().typedKey = [](Dravel*, int character, bool ctrl, bool shift) {
        // Typing ends a running script tool first.
        if (PointerMode == pmScriptTool)
            if (auto& end = GetInteractionModeActions().endScriptTool)
                end(0);
        ProcessTypedKey(character, ctrl, shift);
    };
    // Lets EndInteractionModes drop a half-typed command when it ends that mode.
    GetInteractionModeActions().resetTypedCommand = ResetTypedCommand;
}

} // namespace vistrel
