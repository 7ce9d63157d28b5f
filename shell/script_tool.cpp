/*
 * Lets the user run a script with the mouse, picking or drawing its givens one by one while the
 * resulting objects follow the pointer. StartScriptTool checks the script and plays the steps that
 * are ready without a click; RunScriptTool accepts a click and moves on to the next unmatched
 * given; TrackScriptTool updates the preview in between. They share the ScriptToolState behind
 * ScriptTool and the script's match frame, where flag 0x02 marks entries of a try that can still
 * be rolled back. EndScriptTool removes the remaining try, records undo and resets the state.
 */
#include "shell/script_tool.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "commands/commands_services.h"
#include "commands/mouse_tools.h"
#include "commands/tools_palette.h"
#include "geometry/find_construction.h"
#include "geometry/hit_tests.h"
#include "geometry/locus.h"
#include "geometry/moving_redraw.h"
#include "geometry/recompute.h"
#include "geometry/points_on_objects.h"
#include "geometry/points_on_paths.h"
#include "geometry/screen_geometry.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/geometry_hooks.h"
#include "model/link_cells.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/numeric_helpers.h"
#include "model/object_list.h"
#include "model/region_redraw.h"
#include "model/render_hooks.h"
#include "model/services_hooks.h"
#include "render/draw_object.h"
#include "model/shell_hooks.h"
#include "model/type_tree.h"
#include "model/undo_engine.h"
#include "model/undo_records.h"
#include "platform/key_state.h"
#include "platform/text_encoding.h"
#include "render/offworld.h"
#include "render/text_styles.h"
#include "scripts/script_players.h"
#include "scripts/script_record.h"
#include "scripts/step_player.h"
#include "shell/app_globals.h"
#include "shell/command_dispatch.h"
#include "shell/dravel_commands.h"
#include "shell/idle.h"
#include "shell/interaction_modes.h"
#include "shell/preferences.h"
#include "shell/script_tool_menu.h"
#include "shell/status_prompt.h"

namespace vistrel {

VISTREL_SERVICE_TABLE(ScriptToolWindowServices, GetScriptToolWindowServices)

ScriptToolState* ScriptTool = nullptr;
// Set while the loop dialog and the loops run. TrackScriptTool and EndScriptTool return at once
// meanwhile, so neither disturbs the state in the middle of a loop.
uint8_t ScriptToolBusy = 0;

namespace {

// Its address stands for an intersection under the pointer that has no point object yet. TrackPass
// reads the kind of its candidate, so the mark has to point to a real record.
GeoObject ImplicitIntersectionRecord;

constexpr int32_t kAutoPrefixText = 3407;
constexpr int32_t kPromptText = 3408;
constexpr int32_t kNameCutText = 3406;
constexpr int16_t kNoMatchingType = 41;   // after the first point of a two-point given
constexpr int32_t kUnusableDialog = 169;
constexpr int32_t kUnusableHelp = 46;
constexpr int32_t kShowToolScriptButton = 11;
constexpr int32_t cmShowAllHidden = 307;
// The axis steps, which play only on a drawing with a coordinate system.
constexpr uint8_t skXAxis = 62;
constexpr uint8_t skYAxis = 63;

ScriptToolState& ST() { return *ScriptTool; }

bool Inside(POINT p, const RECT& r) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

int16_t Clamp16(int v) { return static_cast<int16_t>(std::clamp(v, -32767, 32767)); }

RECT Inflate(RECT r, int by)
{
    return RECT{Clamp16(r.left - by), Clamp16(r.top - by), Clamp16(r.right + by), Clamp16(r.bottom + by)};
}

// An empty rectangle counts as nothing: joining {0,0,0,0} with {50,60,90,80} gives the second one,
// not an area stretched to the origin.
RECT Union(const RECT& a, const RECT& b)
{
    if (a.right <= a.left || a.bottom <= a.top)
        return b;
    if (b.right <= b.left || b.bottom <= b.top)
        return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// out is written even when the result is false, and is then no usable rectangle.
bool Meet(const RECT& a, const RECT& b, RECT& out)
{
    out = RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
    return out.left < out.right && out.top < out.bottom;
}

bool IsObject(const GeoObject* o) { return o && o != FailedCreationMark && o != ImplicitIntersectionMark; }

// Indexes start at 1 while the entries start at 0, so index 1 reads entries()[0]. An index outside
// the frame, or a script without a frame, gives nullptr.
MatchEntry* Entry(int16_t index)
{
    Script* s = ST().script;
    if (!s || !s->topFrame || index < 1 || index > s->topFrame->capacity)
        return nullptr;
    return &s->topFrame->entries()[index - 1];
}

// A failed creation reads as no object here, so steps that refer to it do not become ready in
// IsStepReady.
GeoObject* EntryObject(int16_t index)
{
    MatchEntry* e = Entry(index);
    return e && IsObject(e->object) ? e->object : nullptr;
}

// The script's object records are indexed from 1 directly, unlike the match entries. Before the
// first given (index 0) and past the last one there is no row, and GivenMode then answers
// gmNotAllowed.
const TypeTableRow* GivenRow()
{
    Script* s = ST().script;
    if (!s || ST().givenIndex < 1 || ST().givenIndex > s->objectCount)
        return nullptr;
    return TypeRow(s->objects[ST().givenIndex].typeId);
}

int16_t GivenMode()
{
    const TypeTableRow* row = GivenRow();
    return row ? row->givenMode : static_cast<int16_t>(gmNotAllowed);
}

void SetToolCursor(int cursor)
{
    if (auto& f = GetToolsPaletteHooks().setCursor; f && ST().dravel)
        f(ST().dravel, cursor);
}

POINT CursorInPane()
{
    auto& f = GetRegionHooks().cursorLogicalPos;
    return f ? f() : POINT{};
}

// Sets the point that RollBackTry returns to. Hovering may try the steps many times, and without
// this each try would use up label numbers and random values. It is taken anew once a given or a
// first point is accepted, so a later rollback leaves that one's numbering alone.
void TakeSavedState()
{
    ST().savedLabels = ST().dravel->labelClasses;
    ST().savedRandomSeed = RandSeed;
}

// Compositing -----------------------------------------------------------------------

void Transfer(DeviceContext& to, const DeviceContext& from, const RECT& r, Rop3 rop)
{
    if (r.right > r.left && r.bottom > r.top)
        to.BitBlt(r.left, r.top, r.right - r.left, r.bottom - r.top, from, r.left, r.top, rop);
}

// The drag buffer keeps the drawing without the preview.
void SnapshotWindow()
{
    if (WindowDC && DragBufferDC)
        Transfer(*DragBufferDC, *WindowDC, ST().dravel->visibleRect, kSrcCopy);
}

void EraseOffWorld(const RECT& r)
{
    if (OffWorldDC && r.right > r.left && r.bottom > r.top)
        OffWorldDC->FillRect(DevRect{r.left, r.top, r.right, r.bottom}, BackgroundBrush);
}

// The preview drawn on blank paper is combined with the snapshot and shown.
void ComposeOntoScreen(const RECT& rect)
{
    Dravel* d = ST().dravel;
    // The previous preview's area is included, so that its lines are wiped where the new preview
    // does not reach.
    RECT area = Union(Inflate(rect, 5), ST().lastRect);
    RECT shown;
    if (Meet(area, d->visibleRect, shown) && OffWorldDC && DragBufferDC && WindowDC) {
        // AND lets the snapshot show through white paper and keeps the dark lines of both
        // pictures. The result is built off the window and copied over in one piece, which avoids
        // flicker.
        Transfer(*OffWorldDC, *DragBufferDC, shown, kSrcAnd);
        Transfer(*WindowDC, *OffWorldDC, shown, kSrcCopy);
    }
    ST().lastRect = rect;
}

void WidenByLabel(const GeoObject* o, RECT& rect)
{
    if (o->labelShown) {
        RECT label;
        GetLabelRect(*o, label);
        rect = Union(rect, label);
    }
}

// Recomputes and draws the objects that follow the head in the chain and returns the area to show.
// The head adds its bounds and label but is not drawn here; callers that moved or made it draw it
// themselves. When the area misses the visible part, the whole visible rectangle is returned.
RECT DrawPreviewChain(GeoObject* object)
{
    Dravel* d = ST().dravel;
    RECT rect = object->bounds;
    WidenByLabel(object, rect);
    for (GeoObject* p = object->previewNext; p; p = p->previewNext) {
        RecomputeObject(*p);
        if (!p->defined || p->hidden)
            continue;
        // The bounds are taken from the ends as drawn, in either direction, and padded by 5, so a
        // horizontal or vertical line still has an area.
        if (p->kind == okStraight || p->kind == okAxis) {
            const auto* s = static_cast<const StraightObject*>(p);
            RECT b{std::min(s->drawStart.x, s->drawEnd.x), std::min(s->drawStart.y, s->drawEnd.y),
                   std::max(s->drawStart.x, s->drawEnd.x), std::max(s->drawStart.y, s->drawEnd.y)};
            p->bounds = Inflate(b, 5);
        }
        render::DrawObject(p);
        rect = Union(rect, p->bounds);
        WidenByLabel(p, rect);
    }
    RECT clipped;
    return Meet(rect, d->visibleRect, clipped) ? clipped : d->visibleRect;
}

// Tries -----------------------------------------------------------------------------

void ForgetIfDisposed(GeoObject* o)
{
    // Clears the pointers that the tool state and the drawing hold to an object about to be freed.
    // Match entries are not touched here; ClearTriedEntries empties those.
    ScriptToolState& t = ST();
    for (GeoObject** p : {&t.floating, &t.previewHead, &t.firstPoint, &t.candidate})
        if (*p == o)
            *p = nullptr;
    if (t.dravel && t.dravel->lastSelected == o)
        t.dravel->lastSelected = nullptr;
}

// Removes what the tries made and hides again what they showed.
void DeletePreviewObjects()
{
    Dravel* d = ST().dravel;
    if (!d)
        return;
    // Collected first, because the later passes change the list being walked. Mark 1 means made by
    // a try, mark 2 an existing object that a try made visible.
    std::vector<GeoObject*> made;
    for (GeoObject* o = d->objects; o; o = o->next) {
        if (o->scriptToolObject == 1) {
            made.push_back(o);
        } else if (o->scriptToolObject == 2) {
            o->hidden = 1;
            RecomputeObject(*o);
            UpdateObjectScreenGeometry(*o);
            o->scriptToolObject = 0;
        }
    }
    if (made.empty())
        return;
    for (GeoObject* o : made)
        if (IsSelected(o))
            RemoveFromSelection(o);
    // The objects are all detached from their parents before the first one is freed, since one of
    // them may be the parent of another.
    for (GeoObject* o : made) {
        UnregisterFromParents(o);
        FreeLinkChain(o->parentChain);
        o->parentChain = 0;
    }
    for (GeoObject* o : made) {
        if (d->objects == o)
            d->objects = o->next;
        else if (o->prev && o->prev != ListHeadMark)
            o->prev->next = o->next;
        if (o->next)
            o->next->prev = o->prev;
        // The first object's prev must be ListHeadMark, whichever object has just become the
        // first.
        if (d->objects)
            d->objects->prev = ListHeadMark;
        o->prev = o->next = nullptr;
        ForgetIfDisposed(o);
        DisposeObject(o, false);
    }
}

// Entries without flag 0x02 stay: those matched by label in AutoMatchGivens and those of accepted
// clicks.
void ClearTriedEntries()
{
    Script* s = ST().script;
    if (!s || !s->topFrame)
        return;
    for (int32_t i = 0; i < s->topFrame->capacity; ++i) {
        MatchEntry& e = s->topFrame->entries()[i];
        if (e.flags & 0x02)
            e = MatchEntry{};
    }
}

// Undoes the current try: objects, match entries, label numbering and random seed. In a two-point
// given the floating point has to survive, since it still follows the pointer, so its mark is
// taken off while DeletePreviewObjects runs and set again afterwards.
void RollBackTry()
{
    GeoObject* keep = GivenMode() == gmPickOrDrawFromTwoPoints ? ST().floating : nullptr;
    if (keep)
        keep->scriptToolObject = 0;
    DeletePreviewObjects();
    if (keep) {
        keep->scriptToolObject = 1;
        ST().floating = keep;
    }
    ClearTriedEntries();
    ST().dravel->labelClasses = ST().savedLabels;
    RandSeed = ST().savedRandomSeed;
}

// A step is ready when it has an output, its output entry is empty and the objects it refers to
// are matched. The test for an empty entry also stops a step from being played twice, and one
// whose creation failed from being tried again. The axis steps need a coordinate system as well.
bool IsStepReady(const ScriptStep* step)
{
    Script* s = ST().script;
    if (!step || !(StepKindAt(step->kind).flags & skfHasOutput) || step->count < 1)
        return false;
    MatchEntry* out = Entry(step->refs()[0]);
    if (!out || out->object)
        return false;
    if ((step->kind == skXAxis || step->kind == skYAxis) && !ST().dravel->coordSystem)
        return false;
    // The range counts reference positions from 1, so position w is read from refs()[w - 1].
    // Position 0 is skipped, and the step's own count limits the end.
    int16_t first = 0, last = 0;
    if (GetStepReferenceRange(step, 0, first, last)) {
        for (int16_t w = first; w <= last && w <= step->count; ++w) {
            if (w < 1)
                continue;
            const int16_t ref = step->refs()[w - 1];
            if (ref < 1 || ref > s->objectCount || !EntryObject(ref))
                return false;
        }
    }
    return true;
}

// Plays every step that the entries make playable, as a hidden try.
bool PreviewGiven(GeoObject* object, bool hideRecording)
{
    // Hovering passes hideRecording as true, so that a running recording gets no steps from a mere
    // try; an accepted click passes false.
    Dravel* d = ST().dravel;
    Script* s = ST().script;
    Script* recording = d->recordingScript;
    if (hideRecording)
        d->recordingScript = nullptr;
    MatchEntry* given = Entry(ST().givenIndex);
    if (!given)
        return false;
    // The object stands in for the given, and the flag lets ClearTriedEntries take it out again.
    given->object = object;
    given->flags |= 0x02;
    // The given counts as undefined while the steps play, as do the objects made on the way. Its
    // own flag returns after the loop, and DrawPreviewChain recomputes the others before drawing
    // them.
    const uint8_t defined = object->defined;
    object->defined = 0;
    ScriptToolPreviewing = 1;
    GeoObject* tail = object;
    bool ok = true;
    // One forward pass is enough when a step comes after those it refers to: step 3 can use what
    // step 2 has just put into its entry. Steps that need a later given are passed over and get
    // their turn after that click.
    for (int16_t i = 1; i <= s->stepCount && ok; ++i) {
        ScriptStep* step = s->steps[i];
        if (!IsStepReady(step))
            continue;
        const int16_t made = step->refs()[0];
        ScriptObjectRecord& record = s->objects[made];
        // The step is played as hidden whatever the script says. The record's real flag is put
        // back at once and applied to the object below.
        const uint8_t hidden = record.hidden;
        record.hidden = 1;
        ok = PlayScriptStep(step, d, s);
        record.hidden = hidden;
        if (!ok)
            break;
        MatchEntry* e = Entry(made);
        e->flags |= 0x02;
        GeoObject* h = IsObject(e->object) ? e->object : nullptr;
        if (!h)
            continue;
        // inPreview keeps an object that several steps yield from being linked twice, which would
        // close the chain into a ring.
        if (!h->inPreview && h != object) {
            tail->previewNext = h;
            tail = h;
        }
        h->inPreview = 1;
        // An object that was already in the drawing and visible (mark 0) is left shown, even if
        // the script hides its own copy, unless the script has a loop. Others take the script's
        // flag; one that the try had shown but the script wants hidden loses mark 2, so it is not
        // recorded as shown.
        if (h->scriptToolObject == 0 && !s->hasLoop) {
            h->hidden = 0;
        } else {
            h->hidden = hidden;
            if (h->scriptToolObject == 2 && hidden)
                h->scriptToolObject = 0;
        }
        if (h->scriptToolObject == 1)
            h->defined = 0;
    }
    ScriptToolPreviewing = 0;
    object->defined = defined;
    // The chain is closed and the inPreview marks are cleared, because the next try links the
    // objects afresh.
    tail->previewNext = nullptr;
    for (GeoObject* o = object; o; o = o->previewNext)
        o->inPreview = 0;
    d->recordingScript = recording;
    return ok;
}

// Turns a try into a lasting result by moving the mark from scriptToolObject, which
// DeletePreviewObjects looks at, to scriptRunState, which RecordScriptToolUndo reads. State 1 is
// not overwritten by 2: an object made during this use still counts as made if it is shown again
// later.
void AcceptPreviewChain(GeoObject* head, bool update)
{
    for (GeoObject* o = head; o; o = o->previewNext) {
        if (update)
            UpdateObjectScreenGeometry(*o);
        if (o->scriptToolObject) {
            if (o->scriptRunState != 1)
                o->scriptRunState = o->scriptToolObject;
            o->scriptToolObject = 0;
        }
    }
}

// Candidates --------------------------------------------------------------------------

GeoObject* FindGivenCandidate(int16_t requiredType, bool allowNew, bool& isPointPosition, POINT& point)
{
    // The answer has three forms: an object to use as the given itself, an object on which a point
    // is to be placed (isPointPosition true), or nullptr. point goes in as the pointer position
    // and may come back snapped or projected onto the object. Without allowNew the object under
    // the pointer counts only if its type fits.
    isPointPosition = false;
    uint8_t code = poNone;
    POINT snap = point;
    GeoObject* o = PickObjectAt(point, false, code, snap);
    if (!allowNew)
        return o && IsTypeOrSubtype(o->typeId, requiredType) ? o : nullptr;
    if (code == poSingleIntersection) {
        point = snap;
        isPointPosition = true;
        return ImplicitIntersectionMark;
    }
    // When o is null here, TrackPass treats the snapped position as that of a new point.
    if (code == poGridPoint) {
        point = snap;
        return o;
    }
    if (!o)
        return nullptr;
    switch (o->kind) {
    case okPoint:
        point = static_cast<PointObject*>(o)->screenPos;
        isPointPosition = true;
        return o;
    case okStraight:
    case okAxis:
        // A line of the fitting type is taken whole. Once the first point of a two-point given is
        // placed, the required type matches nothing, so the same line then serves as a place for
        // the second point.
        if (IsTypeOrSubtype(o->typeId, requiredType))
            return o;
        point = ProjectOnStraightInt(point, *static_cast<StraightObject*>(o));
        isPointPosition = true;
        return o;
    case okCircle:
        if (IsTypeOrSubtype(o->typeId, requiredType))
            return o;
        [[fallthrough]];
    case okArc:
        point = ProjectOnCircleInt(*o, point);
        isPointPosition = true;
        return o;
    case okPointLocus: {
        float t = 0;
        RealPoint r{};
        ProjectOnLocus(point, *o, t, r);
        RealPointToPoint(r, point);
        isPointPosition = true;
        return o;
    }
    default:
        return nullptr;
    }
}

// The straight object or circle of a two-point given; nullptr when it cannot be made.
GeoObject* MakeGivenObject(GeoObject* first, GeoObject* second)
{
    // An object already built on these two parents is used again rather than made twice. A
    // straight object is also looked for with the parents in the other order; other kinds are
    // looked for in click order only.
    const TypeTableRow* row = GivenRow();
    if (!row)
        return nullptr;
    auto find = [&](GeoObject* a, GeoObject* b) -> GeoObject* {
        DuplicateKey key;
        key.anchor = a;
        key.code = static_cast<uint8_t>(row->drawnConstruction);
        key.parent1 = a;
        key.parent2 = b;
        if (row->drawnKind == okStraight) {
            key.matchType = mtStraightSubtype;
            key.subtype = StraightKindOfType(row->drawnType);
        }
        GeoObject* found = FindExistingConstruction(key);
        // The search has made a hidden object visible; mark 2 makes DeletePreviewObjects hide it
        // again if the try is dropped.
        if (found && key.outcome == coReshown && found->scriptToolObject == 0)
            found->scriptToolObject = 2;
        return found;
    };
    GeoObject* found = find(first, second);
    if (!found && row->drawnKind == okStraight)
        found = find(second, first);
    if (found)
        return found;
    GeoObject* obj = NewConstructedObject(static_cast<ObjectKind>(row->drawnKind),
                                          static_cast<uint8_t>(row->drawnConstruction), row->drawnType, 2);
    if (!obj)
        return nullptr;
    LinkCell* cell = LinkCellAt(obj->parentChain);
    cell->first = first;
    cell->second = second;
    if (!AddDependent(first, obj) || !AddDependent(second, obj))
        return nullptr;
    // With a straight object, Shift limits the direction of the drag in TrackPass.
    if (IsTypeOrSubtype(row->drawnType, tiStraight))
        ST().constrain = 1;
    RecomputeObject(*obj);
    return obj;
}

// Unusable givens ---------------------------------------------------------------------

void ReportUnusableGiven(int16_t type, int32_t before, int32_t after, bool plural)
{
    // Called before a use has begun, so there is no tool state to end. The script is shown first
    // if the user asks for it, while it is still the current tool; the tool is then forgotten
    // whichever button was pressed.
    SetMessageParams(ResString(before), TypeName(type, plural), ResString(after), std::string());
    int pressed = 0;
    if (auto& dialog = GetStepPlayerServices().runTextDialog)
        pressed = dialog(kUnusableDialog, kUnusableHelp);
    if (pressed == kShowToolScriptButton)
        ShowToolScript();
    ForgetCurrentTool();
}

// A given that can only be picked needs at least one defined, visible object of its type in the
// drawing. The other modes pass without a search, since their points or lines can be drawn during
// the use.
bool CheckGivenAvailable(int16_t type)
{
    const TypeTableRow* row = TypeRow(type);
    const int16_t mode = row ? row->givenMode : static_cast<int16_t>(gmNotAllowed);
    if (mode == gmNotAllowed) {
        ReportUnusableGiven(type, 3409, 3410, true);
        return false;
    }
    if (mode == gmPickExisting) {
        for (GeoObject* o = CurrentDravel->objects; o; o = o->next)
            if (o->defined && !o->hidden && IsTypeOrSubtype(o->typeId, type))
                return true;
        ReportUnusableGiven(type, 3411, 3412, false);
        return false;
    }
    return true;
}

// Folds the letters a to z only ('a' is 97, and 97 - 32 gives 'A'); other bytes must be equal.
bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char a = text[i], b = prefix[i];
        if (a >= 'a' && a <= 'z')
            a = static_cast<char>(a - 32);
        if (b >= 'a' && b <= 'z')
            b = static_cast<char>(b - 32);
        if (a != b)
            return false;
    }
    return true;
}

bool EqualNoCase(const std::string& a, const std::string& b) { return a.size() == b.size() && StartsWithNoCase(a, b); }

// Trailing blanks and equals signs are dropped, so "m = " is compared as "m".
std::string TrimmedMeasurementName(GeoObject* o)
{
    std::string t = GetObjectLabel(o);
    while (!t.empty() && (t.back() == ' ' || t.back() == '='))
        t.pop_back();
    return t;
}

// A given whose label begins with the prefix text is matched by the rest of its label. With no
// object of that name the entry stays empty and the user is asked for it like any other given. The
// entries get no 0x02 flag, so rollbacks leave them in place.
void AutoMatchGivens()
{
    Script* s = ST().script;
    const std::string prefix = ResString(kAutoPrefixText);
    for (int16_t i = 1; i <= s->objectCount; ++i) {
        const ScriptObjectRecord& r = s->objects[i];
        if (!r.isGiven || !StartsWithNoCase(r.label.text, prefix))
            continue;
        const std::string name = std::string(r.label.text).substr(prefix.size());
        GeoObject* taken = nullptr;
        for (GeoObject* o = CurrentDravel->objects; o; o = o->next) {
            if (!o->defined || !IsTypeOrSubtype(o->typeId, r.typeId))
                continue;
            bool named = false;
            if (IsTypeOrSubtype(o->typeId, tiMeasurement))
                named = EqualNoCase(TrimmedMeasurementName(o), name);
            if (!named)
                named = EqualNoCase(o->label.text, name);
            if (!named)
                continue;
            // The first match is kept until a better one comes: a visible object replaces a hidden
            // one, and among visible ones a shown label wins. With a hidden A, a visible A and a
            // visible A that shows its label, in that order, the third is taken.
            if (!taken || (taken->hidden && !o->hidden) || (!o->hidden && !taken->hidden && o->labelShown && !taken->labelShown))
                taken = o;
        }
        if (MatchEntry* e = Entry(i))
            e->object = taken;
    }
}

// Undo --------------------------------------------------------------------------------

// True when the use left anything in the drawing.
bool RecordScriptToolUndo()
{
    // Shown and made objects go into separate undo records, the made ones pushed last. Both depend
    // on the scriptRunState marks left by accepted objects, which are cleared here so that the
    // next use starts without them.
    Dravel* d = ST().dravel;
    std::vector<GeoObject*> made, shown;
    int16_t common = tiNone;
    uint8_t plural = 0;
    bool anyHidden = false;
    for (GeoObject* o = d->objects; o; o = o->next) {
        if (o->scriptRunState == 1) {
            made.push_back(o);
        } else if (o->scriptRunState == 2) {
            shown.push_back(o);
            MergeCommonType(o, common, plural);
        }
        anyHidden = anyHidden || o->hidden;
    }
    if (anyHidden) {
        d->anyHidden = 1;
        shell::EnableMenuCommand(cmShowAllHidden, true);
    }
    if (!shown.empty()) {
        if (UndoRecord* r = NewUndoRecord(uaShow, static_cast<int32_t>(shown.size()))) {
            for (size_t i = 0; i < shown.size(); ++i)
                r->plain()[i] = shown[i];
            r->commonType = common;
            r->plural = plural;
            PushUndoRecord(r);
        }
        for (GeoObject* o : shown)
            o->scriptRunState = 0;
    }
    if (!made.empty()) {
        std::string name = GetScriptToolName();
        const std::string cut = ResString(kNameCutText);
        // The name ends where the cut text begins. A cut text at the very start is ignored, since
        // it would leave no name.
        if (const size_t at = cut.empty() ? std::string::npos : name.find(cut); at != std::string::npos && at > 0)
            name.resize(at);
        const int32_t n = static_cast<int32_t>(made.size());
        if (UndoRecord* r = NewScriptToolUndoRecord(n, name)) {
            // Filled from the last entry down: the oldest object comes last.
            for (int32_t i = 0; i < n; ++i)
                r->plain()[n - 1 - i] = made[static_cast<size_t>(i)];
            PushUndoRecord(r);
        }
        for (GeoObject* o : made)
            o->scriptRunState = 0;
    }
    return !made.empty() || !shown.empty();
}

// Loops and the end of a use ---------------------------------------------------------

bool PlayToolLoops()
{
    // False means that the user left the loop dialog without agreeing. A loop that breaks off
    // still gives true and is noted in loopsIncomplete, which makes EndScriptTool show message 46.
    Script* s = ST().script;
    if (!s->hasLoop)
        return true;
    ScriptToolBusy = 1;
    int16_t depth = LastLoopDepth;
    if (!RunLoopDialog(s, depth)) {
        // Cleared before returning, because the caller goes on to EndScriptTool, which does
        // nothing while the flag is set.
        ScriptToolBusy = 0;
        return false;
    }
    s->loopDepth = 0;
    s->loopLimit = depth;
    shell::UpdateMainWindow();
    bool going = true;
    for (int16_t i = 1; i <= s->stepCount && going; ++i) {
        if (s->steps[i]->kind != skLoop)
            continue;
        s->mode = smFast;
        // Playing resumes at the loop step itself and goes on until the depth is back to 0. The
        // test comes after the call because the depth starts at 0.
        s->topFrame->position = i;
        bool finished = false;
        do {
            going = PlayNextStep(ST().dravel, finished) && !LowMemory;
        } while (going && s->loopDepth > 0);
        s->mode = smStop;
        if (!going && !finished)
            ST().loopsIncomplete = 1;
        // A loop that broke off does not keep later loops from being played.
        going = true;
    }
    // Loop results are not linked into a preview chain, so the whole drawing is searched for marks
    // to turn into lasting ones, as AcceptPreviewChain does for a chain.
    for (GeoObject* o = ST().dravel->objects; o; o = o->next)
        if (o->scriptToolObject) {
            if (o->scriptRunState != 1)
                o->scriptRunState = o->scriptToolObject;
            o->scriptToolObject = 0;
        }
    ScriptToolBusy = 0;
    return true;
}

// True when the tool ended; false when it waits for the next use.
bool FinishScriptTool(bool first)
{
    Script* s = ST().script;
    // first means that no given had to be clicked. The loops are still played, because
    // PlayToolLoops is called before first is tested; the use then ends without a restart, which
    // would otherwise repeat itself with no click in between.
    if (LowMemory || !PlayToolLoops() || first) {
        // EndScriptTool puts the saved label numbering back, so the numbering reached by now is
        // saved first; otherwise the labels given during this use would be handed out again.
        if (first)
            TakeSavedState();
        EndScriptTool(false);
        return true;
    }
    TakeSavedState();
    // The tool stays ready for another use only when the script has no loop and no coordinate
    // system of its own.
    const bool restart = !s->hasLoop && s->coordinates.use != cuOwnSystem;
    EndScriptTool(restart);
    // The button of the last click should be up before the next use starts looking at the pointer.
    if (auto& wait = GetUndoEngineHooks().waitMouseRelease)
        wait();
    if (!restart)
        return true;
    if (StartScriptTool(s, true)) {
        LeaveScriptTool();
        return true;
    }
    return false;
}

// Returns false so that AcceptClick can end with it directly. SetUpNextGiven has no result, so
// RunScriptTool recognises an abort there by the changed PointerMode.
bool AbortScriptTool()
{
    EndScriptTool(false);
    services::Beep();
    return false;
}

// Clicks ------------------------------------------------------------------------------

void SetUpNextGiven(bool first)
{
    // Prepares the prompt and the floating object for the given at givenIndex. The prompt number
    // counts the givens asked for, so those matched by label leave no gap in it.
    ScriptToolState& t = ST();
    Script* s = t.script;
    TakeSavedState();
    ++t.promptNumber;
    const ScriptObjectRecord& r = s->objects[t.givenIndex];
    t.prompt = IntToText(t.promptNumber) + ResString(kPromptText) + TypeName(r.typeId, false) + " " + r.label.text;
    t.requiredType = r.typeId;
    t.firstPointPlaced = 0;
    SetStatusPrompt(t.prompt, 0);
    const TypeTableRow* row = TypeRow(r.typeId);
    const int16_t mode = row ? row->givenMode : static_cast<int16_t>(gmNotAllowed);
    t.floating = t.previewHead = nullptr;
    t.constrain = 0;
    // The steps are played once here with the floating point as the given. While the pointer moves
    // over empty paper, TrackPass then has only to move that point and recompute the chain.
    if (mode == gmPickOrClickPoint) {
        t.allowNew = row->drawnKind == okPoint;
        t.floating = NewConstructedObject(static_cast<ObjectKind>(row->drawnKind),
                                          static_cast<uint8_t>(row->drawnConstruction), row->drawnType, 0);
        t.previewHead = t.floating;
        if (!t.floating || !PreviewGiven(t.floating, true)) {
            AbortScriptTool();
            return;
        }
        // Before the first click there is no anchor for Shift to work from.
        t.constrain = first ? 0 : 1;
    } else if (mode == gmPickOrDrawFromTwoPoints) {
        // With two points to place, a single floating point is enough for now. The object itself
        // and the steps that depend on it come after the first click.
        t.allowNew = 1;
        t.floating = NewConstructedObject(okPoint, ckFree, tiPoint, 0);
        if (!t.floating) {
            AbortScriptTool();
            return;
        }
        t.floating->previewNext = nullptr;
    } else {
        t.allowNew = 0;
    }
}

void DrawAcceptedClick(GeoObject* drawnPoint)
{
    // The hover preview has been rolled back, so the objects made by the click are drawn here in
    // its place. Their marks are turned into lasting ones last, once they are on the screen.
    ScriptToolState& t = ST();
    MoveOffWorld();
    EraseOffWorld(t.lastRect);
    if (drawnPoint)
        render::DrawObject(drawnPoint);
    const RECT rect = t.previewHead && t.previewHead->previewNext ? DrawPreviewChain(t.candidate)
                                                                  : t.dravel->visibleRect;
    ComposeOntoScreen(rect);
    MoveOnWorld();
    AcceptPreviewChain(t.previewHead, true);
}

// false: the tool was aborted.
bool AcceptClick(bool& complete)
{
    // Makes the object or position under the pointer permanent, according to trackState. An
    // existing object or a place on one is tried again from a clean start, while for a new point
    // the hover preview itself is kept. complete comes back false after the first of two points,
    // and RunScriptTool then stays on the same given.
    ScriptToolState& t = ST();
    complete = true;
    const bool twoPoint = GivenMode() == gmPickOrDrawFromTwoPoints;
    bool placedFromState2 = false;
    if (t.trackState == tsPointPosition || t.trackState == tsObject) {
        const uint8_t state = t.trackState;
        GeoObject* candidate = t.candidate;
        const bool implicit = candidate == ImplicitIntersectionMark;
        RollBackTry();
        t.candidate = implicit ? ImplicitIntersectionMark : candidate;
        if (state == tsPointPosition && !t.candidate)
            return AbortScriptTool();
        GeoObject* drawn = nullptr;
        if (state == tsPointPosition && t.candidate == ImplicitIntersectionMark) {
            // The global is cleared for this one call, so that the point is created visible, and
            // put back before the result is tested.
            const uint8_t hidden = NewObjectsHidden;
            NewObjectsHidden = 0;
            bool ambiguous = false;
            GeoObject* made = nullptr;
            uint8_t outcome = 0, code = 0;
            POINT snap{};
            // lastMouse holds the snapped position from the last tracking pass, so the point is
            // made where the preview showed it.
            const bool ok = GetPointAtMouse(t.lastMouse, false, false, ambiguous, made, outcome, false, code, snap);
            NewObjectsHidden = hidden;
            if (!ok || !made)
                return AbortScriptTool();
            made->hidden = 0;
            // On a line, circle or locus a new point is placed on the object, and that point
            // becomes the given.
            t.candidate = drawn = made;
        } else if (state == tsPointPosition && t.candidate->kind != okPoint) {
            const uint8_t hidden = NewObjectsHidden;
            NewObjectsHidden = 0;
            GeoObject* made = nullptr;
            NewPointOnObjectAt(t.lastMouse, t.candidate, false, made);
            NewObjectsHidden = hidden;
            if (!made)
                return AbortScriptTool();
            made->hidden = 0;
            t.candidate = drawn = made;
        }
        if (!t.candidate)
            return AbortScriptTool();
        t.previewHead = t.candidate;
        if (state == tsPointPosition && twoPoint) {
            if (t.firstPointPlaced) {
                // Two clicks on the same point give no second parent, so the use is aborted.
                if (t.candidate == t.firstPoint)
                    return AbortScriptTool();
                GeoObject* obj = MakeGivenObject(t.firstPoint, t.candidate);
                if (!obj)
                    return AbortScriptTool();
                // The second point heads the chain, followed by the object and the results of the
                // steps, so that the point is accepted together with them.
                t.candidate->previewNext = obj;
                obj->previewNext = nullptr;
                if (!PreviewGiven(obj, false))
                    return AbortScriptTool();
            } else {
                t.previewHead->previewNext = nullptr;
                t.floating = t.previewHead;
                placedFromState2 = true;
            }
        } else if (!PreviewGiven(t.candidate, false)) {
            return AbortScriptTool();
        }
        DrawAcceptedClick(drawn);
    } else if (t.trackState == tsNewPoint && !(twoPoint && !t.firstPointPlaced) && t.dravel->recordingScript &&
               t.floating) {
        // Replayed so that the recording gets the steps; the hover was hidden from it.
        GeoObject* keep = t.floating;
        keep->scriptToolObject = 0;
        DeletePreviewObjects();
        keep->scriptToolObject = 1;
        t.floating = keep;
        ClearTriedEntries();
        // The floating point is kept together with the label it has taken, so the restored
        // numbering has to begin one further on: a saved next number of 3 becomes 4.
        t.savedLabels[0].nextNumber += 1;
        t.dravel->labelClasses = t.savedLabels;
        RandSeed = t.savedRandomSeed;
        t.floating->previewNext = nullptr;
        if (!PreviewGiven(t.floating, false))
            return AbortScriptTool();
        t.previewHead = t.floating;
        MoveOffWorld();
        EraseOffWorld(t.lastRect);
        render::DrawObject(t.floating);
        ComposeOntoScreen(DrawPreviewChain(t.floating));
        MoveOnWorld();
    }
    if (twoPoint && !t.firstPointPlaced && t.trackState != tsObject) {
        // A preview left from hovering over a whole object does not belong to the point being
        // placed. RollBackTry keeps the floating point in this mode.
        if (!placedFromState2 && t.previewHead && t.previewHead != t.floating) {
            RollBackTry();
            t.previewHead = nullptr;
        }
        if (!t.floating)
            return AbortScriptTool();
        AcceptPreviewChain(t.floating, true);
        t.firstPointPlaced = 1;
        // From here on a line or circle under the pointer can only be a place for the second
        // point, not the given itself.
        t.requiredType = kNoMatchingType;
        complete = false;
        // Saved after the first point is accepted, so that tries of the second one cannot roll
        // back its label.
        TakeSavedState();
        t.firstPoint = t.floating;
        t.floating = NewConstructedObject(okPoint, ckFree, tiPoint, 0);
        if (!t.floating)
            return AbortScriptTool();
        t.floating->defined = 1;
        // The second point starts on top of the first. The object between them gets its extent
        // when the pointer moves.
        static_cast<PointObject*>(t.floating)->position = static_cast<PointObject*>(t.firstPoint)->position;
        UpdatePointScreenPosition(*static_cast<PointObject*>(t.floating));
        GeoObject* obj = MakeGivenObject(t.firstPoint, t.floating);
        if (!obj)
            return AbortScriptTool();
        t.previewHead = t.floating;
        t.floating->previewNext = obj;
        obj->previewNext = nullptr;
        if (!PreviewGiven(obj, true))
            return AbortScriptTool();
        return true;
    }
    AcceptPreviewChain(t.previewHead, true);
    // Without the flag the entries survive later rollbacks, and the objects count as matched for
    // the steps that follow.
    if (Script* s = t.script; s && s->topFrame)
        for (int32_t i = 0; i < s->topFrame->capacity; ++i)
            s->topFrame->entries()[i].flags &= static_cast<uint8_t>(~0x02);
    t.previewHead = nullptr;
    return true;
}

// Tracking ----------------------------------------------------------------------------

// One pass; false when it changed nothing, so the run ends.
bool TrackPass(bool& waiting)
{
    // Finds what lies under the pointer, compares it with the last pass and redraws the preview
    // only on a change. The results go into trackState, candidate and lastMouse, which AcceptClick
    // later relies on, so a click acts on what was last shown.
    ScriptToolState& t = ST();
    Dravel* d = t.dravel;
    POINT p = CursorInPane();
    uint8_t state = tsNothing;
    GeoObject* candidate = nullptr;
    bool changed = false;
    const bool inside = Inside(p, d->visibleRect);
    if (inside) {
        if (t.justClicked && shell::TickCount() - t.clickTick > kScriptToolClickTicks)
            t.justClicked = 0;
        // After a click nothing is tracked until the pointer has left the small square around the
        // anchor, so a slight tremble does not start the next given. RunScriptTool refuses further
        // clicks meanwhile.
        if (t.clickPending) {
            if (std::abs(p.x - t.anchor.x) <= kScriptToolClickSlop && std::abs(p.y - t.anchor.y) <= kScriptToolClickSlop) {
                waiting = false;
                return false;
            }
            t.clickPending = 0;
        }
        if (t.constrain && ShiftHeld())
            ConstrainDragVector(t.anchor, p);
        bool pointPosition = false;
        candidate = FindGivenCandidate(t.requiredType, t.allowNew, pointPosition, p);
        if (candidate && pointPosition) {
            state = tsPointPosition;
            changed = p.x != t.lastMouse.x || p.y != t.lastMouse.y || candidate != t.candidate;
        } else if (candidate) {
            state = tsObject;
            // For a whole object only a change of object matters: moving along the same line
            // redraws nothing, but the position is still noted, since the next click takes its
            // anchor from it.
            changed = candidate != t.candidate;
            if (!changed)
                t.lastMouse = p;
        } else if (t.allowNew) {
            state = tsNewPoint;
            changed = p.x != t.lastMouse.x || p.y != t.lastMouse.y;
        }
    }
    t.candidate = candidate;
    if (state == t.trackState && !changed)
        return false;
    MoveOffWorld();
    RECT rect = d->visibleRect;
    if (state == tsNothing) {
        EraseOffWorld(d->visibleRect);
        if (inside)
            SetToolCursor(kScriptToolCursorEmpty);
    } else if (state == tsObject) {
        EraseOffWorld(t.lastRect);
        SetToolCursor(kScriptToolCursorObject);
        // The shown preview belongs to another object, so it is removed before this one is tried.
        // RollBackTry can clear t.candidate, which is therefore set again.
        if (t.previewHead && t.previewHead != candidate) {
            RollBackTry();
            t.previewHead = nullptr;
            t.candidate = candidate;
        }
        if (t.previewHead != candidate) {
            t.previewHead = candidate;
            // The existing object serves as the given for a hidden try. If a step fails, the try
            // is rolled back and nothing is previewed for this object.
            if (PreviewGiven(candidate, true)) {
                rect = candidate->previewNext ? DrawPreviewChain(candidate) : d->visibleRect;
            } else {
                RollBackTry();
                t.previewHead = nullptr;
                t.candidate = candidate;
            }
        } else if (candidate->previewNext) {
            rect = DrawPreviewChain(candidate);
        }
    } else {
        EraseOffWorld(t.lastRect);
        SetToolCursor(state == tsPointPosition && candidate->kind == okPoint ? kScriptToolCursorPoint
                                                                              : kScriptToolCursorEmpty);
        // No steps are played here. The floating point is moved to the pointer, and
        // DrawPreviewChain recomputes what depends on it.
        if (GeoObject* f = t.floating) {
            auto* point = static_cast<PointObject*>(f);
            f->defined = 1;
            PointToRealPoint(p, point->position);
            UpdatePointScreenPosition(*point);
            render::DrawObject(f);
            if (f->previewNext) {
                rect = DrawPreviewChain(f);
            } else {
                rect = f->bounds;
                WidenByLabel(f, rect);
            }
        }
    }
    ComposeOntoScreen(rect);
    MoveOnWorld();
    if (state != tsNothing || inside)
        SetStatusPrompt(t.prompt, state != tsNothing && state != tsNewPoint ? 1 : 0);
    t.trackState = state;
    t.lastMouse = p;
    return state != tsNothing;
}

void RedrawVisible(Dravel* d)
{
    // Drawn off the window and copied over when both contexts exist; otherwise the area is merely
    // invalidated and left for a later repaint.
    const RECT r = d->visibleRect;
    if (OffWorldDC && WindowDC) {
        MoveOffWorld();
        EraseRect(r);
        RedrawObjectsInRect(r, true);
        MoveOnWorld();
        CopyOffWorldToWindow(r);
    } else if (auto& invalidate = GetMotionDisplayHooks().invalidateRect) {
        invalidate(r);
    }
}

} // namespace

GeoObject* const ImplicitIntersectionMark = &ImplicitIntersectionRecord;

void RollBackScriptToolTry()
{
    if (ScriptTool && ScriptTool->dravel)
        RollBackTry();
}

// True means that no use is waiting for clicks, whether it was refused, failed or has already
// finished; false means the tool is active. The refusals come before the script and the drawing
// are tied together, so they have no running use to end.
bool StartScriptTool(Script* script, bool again)
{
    if (!ScriptTool)
        return true;
    ScriptToolState& t = ST();
    ScriptToolBusy = 0;
    Dravel* d = CurrentDravel;
    if (!d || !script || script->dravel) {
        services::Beep();
        return true;
    }
    if (d->stepScript) {
        ShowErrorMessage(73);
        return true;
    }
    // An existing frame is used again if it is large enough, and its entries are emptied below, so
    // matches from an earlier use do not carry over.
    if (!script->topFrame || script->topFrame->capacity < script->objectCount) {
        if (!NewMatchFrame(script, std::max<int32_t>(script->objectCount, 1))) {
            ShowErrorMessage(16);
            return true;
        }
    }
    for (int32_t i = 0; i < script->topFrame->capacity; ++i)
        script->topFrame->entries()[i] = MatchEntry{};
    script->topFrame->position = 0;
    const std::string prefix = ResString(kAutoPrefixText);
    bool autoMatch = false;
    for (int16_t i = 1; i <= script->objectCount; ++i) {
        const ScriptObjectRecord& r = script->objects[i];
        if (!r.isGiven)
            continue;
        if (!CheckGivenAvailable(r.typeId))
            return true;
        autoMatch = autoMatch || StartsWithNoCase(r.label.text, prefix);
    }
    if (script->coordinates.use == cuOwnSystem) {
        ShowErrorMessage(74);
        return true;
    }
    // The script belongs to the drawing just for this call. It is released at once, so that a
    // refusal below leaves the script free to be started again.
    script->dravel = d;
    const bool prepared = PrepareScriptCoordinates(script);
    script->dravel = nullptr;
    if (!prepared)
        return true;
    DeselectAll();
    if (again)
        if (ToolsPalette* palette = PaletteOfDravel(d))
            FlashToolCell(7, *palette);
    if (!OffWorldDC || !CreateDragBuffer()) {
        FreeDragBuffer();
        ShowErrorMessage(18);
        return true;
    }
    MoveOffWorld();
    // Refusals from here on also free the drag buffer and return to the window, undoing the two
    // steps above.
    if (IsMemoryShortFor(script->objectCount, false, 0) || LowMemory) {
        FreeDragBuffer();
        MoveOnWorld();
        if (!LowMemory)
            ShowErrorMessage(16);
        return true;
    }
    t = ScriptToolState{};
    t.dravel = d;
    t.script = script;
    if (autoMatch)
        AutoMatchGivens();
    // Both links are set together and cleared together in EndScriptTool. They make a second start
    // on this drawing, or with this script, fail the tests above.
    d->stepScript = script;
    script->dravel = d;
    construct::ConstructingIntersection() = 1;
    MoveOnWorld();
    if (!again)
        ShowScriptToolComment(true);
    PointerMode = pmScriptTool;
    InteractionModes |= imScriptTool;
    SetToolCursor(kScriptToolCursorEmpty);
    // Single operations are not recorded during the use. EndScriptTool records the outcome through
    // RecordScriptToolUndo and then turns recording on again.
    UndoRecording = 0;
    TakeSavedState();
    // Plays the steps that need no click, such as those whose references were all matched by
    // label. Their objects are accepted at once, because no later rollback should remove them.
    for (int16_t i = 1; i <= script->stepCount; ++i) {
        ScriptStep* step = script->steps[i];
        if (!IsStepReady(step))
            continue;
        if (!PlayScriptStep(step, d, script)) {
            UndoRecording = 1;
            EndScriptTool(false);
            return true;
        }
        if (GeoObject* o = EntryObject(step->refs()[0]); o && o->scriptToolObject) {
            if (o->scriptRunState != 1)
                o->scriptRunState = o->scriptToolObject;
            o->scriptToolObject = 0;
        }
    }
    // With givenIndex still 0, this call looks for the first given to ask for, or finishes if
    // there is none.
    if (RunScriptTool())
        return true;
    if (!again)
        TrackScriptTool();
    return false;
}

// Called once at the start and then for the clicks; true means that the use is over. A click is
// ignored while nothing usable is under the pointer or while the previous click is still settling.
bool RunScriptTool()
{
    if (!ScriptTool || PointerMode != pmScriptTool || !ST().script)
        return true;
    ScriptToolState& t = ST();
    const bool first = t.givenIndex == 0;
    if (!first && t.trackState == tsNothing)
        return false;
    if (t.clickPending || t.justClicked)
        return false;
    bool complete = true;
    if (!first) {
        t.clickPending = 1;
        t.anchor = t.lastMouse;
        t.justClicked = 1;
        t.clickTick = shell::TickCount();
        if (!AcceptClick(complete))
            return true;
    } else {
        t.lastMouse = CursorInPane();
        t.clickTick = shell::TickCount();
    }
    ScriptToolStepped = true;
    if (complete) {
        if (LowMemory)
            return FinishScriptTool(first);
        Script* s = t.script;
        int16_t next = t.givenIndex;
        // Givens that already have an object are passed over: with givens 1, 2 and 3 and the
        // second matched by label, the search goes from 1 to 3. An index beyond the last object
        // means that the givens are complete.
        do {
            ++next;
        } while (next <= s->objectCount && !(s->objects[next].isGiven && !EntryObject(next)));
        t.givenIndex = next;
        if (next > s->objectCount)
            return FinishScriptTool(first);
        SetUpNextGiven(first);
        // SetUpNextGiven may have aborted the use, which has reset the state.
        if (PointerMode != pmScriptTool)
            return true;
    }
    MoveOffWorld();
    // The next given starts with no candidate, so a click before the next tracking pass does
    // nothing. The new snapshot includes the objects just accepted, and later previews are laid
    // over it.
    t.trackState = tsNothing;
    t.lastRect = t.dravel->visibleRect;
    SnapshotWindow();
    MoveOnWorld();
    return false;
}

bool TrackScriptTool()
{
    if (!ScriptTool || PointerMode != pmScriptTool || !ST().dravel || ScriptToolBusy)
        return false;
    if (CurrentDravel != ST().dravel)
        return false;
    bool waiting = false;
    // Repeats while the passes still find changes, but at most eight times per call, so that idle
    // time is given back even when the pointer keeps moving.
    for (int pass = 0; pass < 8; ++pass)
        if (!TrackPass(waiting))
            break;
    return waiting;
}

void EndScriptTool(bool keepTool)
{
    // A use is running while the state names its drawing, whatever a failed
    // operation has done to the pointer mode meanwhile.
    if (ScriptToolBusy)
        return;
    // With no use running there is nothing to clean up beyond the pointer mode and the mode bit.
    if (!ScriptTool || !ScriptTool->dravel) {
        if (PointerMode == pmScriptTool)
            PointerMode = pmIdle;
        InteractionModes &= static_cast<uint16_t>(~imScriptTool);
        return;
    }
    ScriptToolState& t = ST();
    Dravel* d = t.dravel;
    // The drawing of this use is made current for the clean-up, and the one current before is
    // selected again at the end.
    Dravel* previous = SelectCurrentDravel(d);
    SetToolCursor(kScriptToolCursorIdle);
    d->labelClasses = t.savedLabels;
    FreeDragBuffer();
    DeselectAll();
    // What is still marked as a try goes first, so the undo records made below hold only accepted
    // objects.
    DeletePreviewObjects();
    SetStatusPrompt(nullptr, 0);
    if (LowMemory || t.loopsIncomplete)
        ShowErrorMessage(46);
    RecordScriptToolUndo();
    RedrawVisible(d);
    UndoRecording = 1;
    InteractionModes &= static_cast<uint16_t>(~imScriptTool);
    PointerMode = pmIdle;
    construct::ConstructingIntersection() = 0;
    d->stepScript = nullptr;
    if (t.script)
        t.script->dravel = nullptr;
    // The script outlives the reset, so the cleared state still names it when the comment is
    // handled later.
    Script* script = t.script;
    t = ScriptToolState{};
    t.script = script;
    if (!keepTool) {
        ShowScriptToolComment(false);
        LeaveScriptTool();
        ScanScriptToolFolderStep();
    }
    MarkDravelModified(d);
    if (previous && previous != d)
        SelectCurrentDravel(previous);
}

// Closes the popup when told to hide it, and also when there turns out to be no comment to show
// while an older one is still open.
void ShowScriptToolComment(bool show)
{
    if (!ScriptTool)
        return;
    ScriptToolWindowServices& w = GetScriptToolWindowServices();
    std::string comment;
    if (show && Prefs.showScriptToolComments && ST().script && w.scriptComment)
        comment = w.scriptComment(ST().script);
    if (!comment.empty()) {
        if (w.showCommentPopup)
            w.showCommentPopup(comment);
        ST().commentShown = 1;
    } else if (ST().commentShown || !show) {
        if (w.closeCommentPopup)
            w.closeCommentPopup();
        ST().commentShown = 0;
    }
}

// Creates the shared state once and fills the hooks through which idle time, menus, palette and
// mouse reach the tool. A second call keeps the existing state. False means that the state could
// not be allocated and no hook was set.
bool InitScriptTool()
{
    if (!ScriptTool)
        ScriptTool = new (std::nothrow) ScriptToolState();
    if (!ScriptTool)
        return false;
    GetConstructionHooks().scriptToolPreviewing = [] { return ScriptToolPreviewing != 0; };
    GetIdleHooks().trackScriptTool = [] {
        // Idle time has no operation guard: short of memory, the use ends
        // with what its clicks kept.
        try {
            return TrackScriptTool();
        } catch (const std::bad_alloc&) {
            try {
                EndScriptTool(false);
            } catch (const std::bad_alloc&) {
            }
            services::Beep();
            return false;
        }
    };
    GetInteractionModeActions().endScriptTool = [](int keep) { EndScriptTool(keep != 0); };
    GetMouseToolHooks().runScriptTool = [](POINT) { RunScriptTool(); };
    GetDravelCommandHooks().showScriptToolComment = [] { ShowScriptToolComment(true); };
    GetDravelCommandHooks().scriptToolLoaded = [] { return CurrentToolScript != nullptr; };
    GetFrameCommandHooks().scriptToolMenuCommand = [](int32_t id) { OnScriptToolMenuCommand(id); };
    GetIdleHooks().scanScriptToolFolderStep = [] { return ScanScriptToolFolderStep(); };
    GetDravelCommandHooks().chooseScriptToolFolder = [](uint8_t& has, std::string& folder) {
        return ChooseScriptToolFolder(has, folder);
    };
    GetDravelCommandHooks().resetScriptToolMenu = [](bool force) { ResetScriptToolMenu(force); };
    ToolsPaletteHooks& palette = GetToolsPaletteHooks();
    palette.showScriptToolMenu = [](ToolsPalette& p, POINT at) {
        POINT screen = at;
        if (auto& toScreen = GetScriptToolMenuServices().paletteToScreen)
            screen = toScreen(p.dravel(), at);
        ScriptToolMenuResult r;
        r.chosen = ShowScriptToolMenu(screen, ShiftHeld(), CtrlHeld(), r.outcome);
        return r;
    };
    palette.hasToolScript = [] { return CurrentToolScript != nullptr; };
    palette.startScriptTool = [] {
        // True while the tool stays active.
        if (!CurrentToolScript)
            return false;
        if (PointerMode == pmScriptTool)
            return true;
        // The result is turned round: StartScriptTool answers true when no use is left running.
        return !StartScriptTool(CurrentToolScript, false);
    };
    return true;
}

// The use is ended before the state is deleted, because EndScriptTool still reads it. The hooks
// stay installed, and the functions behind them test ScriptTool for null.
void DoneScriptTool()
{
    if (ScriptTool && PointerMode == pmScriptTool)
        EndScriptTool(false);
    delete ScriptTool;
    ScriptTool = nullptr;
}

} // namespace vistrel
