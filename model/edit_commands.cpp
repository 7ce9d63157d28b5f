/*
 * Carries out editing commands on the current drawing: deleting, hiding and showing objects,
 * changing their style and labels, and selecting by tool or relation. Deleting and hiding take a
 * chain linked through scratchNext, while the style and label commands walk the selection through
 * selNext. Deleting, hiding and showing leave undo records; the style and label commands here push
 * none. Areas touched by erasing are gathered in a RECT and repainted after the loop, or handed
 * back to a caller that passed one. CurrentDravel must be set before any command runs.
 */
#include "model/edit_commands.h"

#include "model/dravel.h"
#include "model/geometry_hooks.h"
#include "model/link_cells.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "model/render_hooks.h"
#include "model/services_hooks.h"
#include "model/shell_hooks.h"
#include "model/undo_engine.h"

namespace vistrel {

// Direction of the next ToggleSelectionLabels call, kept apart from the labelShown flags of the
// objects; starting at 0, the first call shows labels.
uint8_t SelectionLabelsShown = 0;

namespace {

bool IsValueText(const GeoObject* o)
{
    return o->kind == okText && AsText(o)->isMeasurement;
}

// Leaves erase mode at 0 instead of restoring what it was, so it must not be used inside a longer
// stretch of erase-mode drawing such as the loop in HideObjects.
void DrawErased(GeoObject* o)
{
    undohooks::SetEraseMode(1);
    render::DrawObject(o);
    undohooks::SetEraseMode(0);
}

} // namespace

// The area is taken by value, so widening it by 5 does not reach the caller. Nothing is drawn when
// the widened area misses the visible part of the drawing.
void RedrawThroughWorld(RECT area)
{
    WidenArea(area, 5);
    RECT visible;
    if (!IntersectArea(area, CurrentDravel->visibleRect, visible))
        return;
    // With an off-screen world the area is erased and rebuilt there, then copied over in one step.
    // MoveOffWorld and MoveOnWorld must stay paired, or later drawing would go to the wrong place.
    if (undohooks::DrawingToWindow() && undohooks::HasOffWorld()) {
        undohooks::MoveOffWorld();
        undohooks::EraseRect(visible);
        undohooks::RedrawObjectsInRect(visible, false);
        undohooks::CopyWorldRect(visible, false);
        undohooks::MoveOnWorld();
    } else {
        undohooks::RedrawObjectsInRect(visible, false);
    }
}

// Stops at an object that is already undefined, so a descendant reached by two paths is handled
// once. The flag is cleared before the children are visited, and the object is erased while it
// still counts as defined.
void MarkDependantsUndefined(GeoObject* obj, RECT& area)
{
    if (!obj->defined)
        return;
    undohooks::EraseIfVisible(obj, area);
    obj->defined = 0;
    ForEachInChain(obj->childChain, [&](GeoObject* d) { MarkDependantsUndefined(d, area); });
}

// True means the object dealt with the loss itself: a table is laid out again, a value text loses
// or keeps its value. False leaves the decision to the caller, which in the recursion below marks
// the object undefined. A value text whose value was already undefined also gives false.
bool InvalidateDependentValues(GeoObject* obj, bool noRecurse, RECT& area)
{
    if (obj->kind == okTable) {
        undohooks::LayoutTable(obj);
        return true;
    }
    if (!IsValueText(obj) || !AsMeasurement(obj)->valueDefined)
        return false;
    undohooks::EraseIfVisible(obj, area);
    Measurement* m = AsMeasurement(obj);
    // A free calculation, and one copied without its parents, stand for
    // their values whatever goes.
    if (m->keepsValue || (obj->construction == ckFree && m->measureKind == mkCalculation))
        return true;
    // The order matters: the text is formatted from the cleared flag, and the caption is then
    // measured from the new text.
    m->valueDefined = 0;
    services::FormatMeasurementText(obj, obj->label.hasSubscript);
    undohooks::MeasureCaption(obj);
    if (!noRecurse)
        ForEachInChain(obj->childChain, [&](GeoObject* d) {
            if (!InvalidateDependentValues(d, false, area))
                MarkDependantsUndefined(d, area);
        });
    return true;
}

// Deletes exactly the objects in the chain; noRecurse only decides how far values that depend on
// them are invalidated. With a rect, the area grows from its incoming contents and is returned for
// the caller to repaint; with null, the repaint happens here.
void DeleteObjectsWithDependants(GeoObject* chain, uint8_t tag, RECT* rect, bool noRecurse)
{
    if (!chain)
        return;
    Dravel& d = *CurrentDravel;
    auto& h = GetUndoEngineHooks();
    UndoRecord* record = nullptr;
    if (UndoRecording) {
        // The record is allocated for a known number of entries, so the chain is counted first. If
        // no record can be had, the command beeps and returns with the drawing untouched.
        int16_t commonType = kNoCommonType;
        uint8_t plural = 0;
        int32_t n = 0;
        for (GeoObject* o = chain; o; o = o->scratchNext) {
            ++n;
            MergeCommonType(o, commonType, plural);
        }
        record = NewUndoRecord(uaDelete, n);
        if (!record) {
            services::Beep();
            return;
        }
        record->commonType = commonType;
        record->plural = plural;
        // Entries are filled in the same chain order in which the loop below deletes, so the first
        // count entries are the objects already taken out. If the deletion stops while unlinking
        // the second of three, count is 2 and the third entry is ignored.
        int i = 0;
        for (GeoObject* o = chain; o; o = o->scratchNext)
            record->plain()[i++] = o;
        // Pushed before anything goes, holding each object once it is out of
        // the drawing: a deletion that stops half way (no memory for a text)
        // can be undone as far as it went.
        record->count = 0;
        PushUndoRecord(record);
    }
    // Taken before the loop, while the coordinate system still has its parent links; the unit
    // point is the second parent in the first link cell.
    GeoObject* unitPoint = nullptr;
    if (d.coordSystem && d.coordSystem->construction == ckCoordSysByUnitPoint)
        if (LinkCell* c = LinkCellAt(d.coordSystem->parentChain))
            unitPoint = c->second;
    GeoObject* system = d.coordSystem;
    RECT area = rect ? *rect : kEmptyArea;
    for (GeoObject* obj = chain; obj; obj = obj->scratchNext) {
        if (!InvalidateDependentValues(obj, noRecurse, area) && !noRecurse)
            ForEachInChain(obj->childChain, [&](GeoObject* c) { InvalidateDependentValues(c, noRecurse, area); });
        if (obj->childChain != 0)
            SaveChildLinks(obj);
        if (obj->construction != ckFree)
            UnregisterFromParents(obj);
        // The tag also tells the code after the loop whether the coordinate system and its unit
        // point were among the deleted objects.
        obj->deletedTag = tag;
        // Out of the list first thing in UnlinkObject, before it erases.
        if (record)
            ++record->count;
        undohooks::UnlinkObject(obj, area);
    }
    if (system && system->deletedTag == tag) {
        if (h.clearCoordinateSystem)
            h.clearCoordinateSystem();
        else
            d.coordSystem = nullptr;
        // A unit point that outlives its system becomes a free point. Its first parent must be
        // looked up before the chain is freed, and the handle is zeroed so that nothing follows
        // freed cells.
        if (unitPoint && unitPoint->deletedTag != tag && unitPoint->construction == ckUnitPoint) {
            unitPoint->construction = ckFree;
            if (GeoObject* first = GetNthParent(unitPoint, 1))
                RemoveDependent(first, unitPoint);
            FreeLinkChain(unitPoint->parentChain);
            unitPoint->parentChain = 0;
        }
    }
    if (rect)
        *rect = area;
    else if (!IsEmptyArea(area))
        RedrawThroughWorld(area);
}

// The chain is collected before DeselectAll because it is built from the selection. A true answer
// from ConfirmScriptConflict abandons the command with selection and drawing intact. The chain
// already includes the dependants, hence noRecurse.
void ClearSelection(bool shiftDown)
{
    int16_t stampA = 0, stampB = 0;
    GeoObject* chain = CollectSelectionWithDependants(true, shiftDown, stampA, stampB);
    if (shiftDown) {
        int16_t s = NextStamp();
        for (GeoObject* o = chain; o; o = o->scratchNext)
            o->stamp = s;
    }
    if (undohooks::SteppingScript() && ConfirmScriptConflict(chain, false))
        return;
    DeselectAll();
    DeleteObjectsWithDependants(chain, kTagUserDelete, nullptr, true);
}

// Objects already hidden are neither counted nor recorded, so the undo record names only what this
// call changed: a chain of five with two hidden gives three entries. With erase false the area
// stays empty, and so does the returned rect.
void HideObjects(GeoObject* chain, bool erase, RECT* rect)
{
    int32_t n = 0;
    for (GeoObject* o = chain; o; o = o->scratchNext)
        if (!o->hidden)
            ++n;
    RECT area = kEmptyArea;
    if (n == 0) {
        if (rect)
            *rect = area;
        return;
    }
    undohooks::SetEraseMode(1);
    // A null record does not stop the command; the objects are then hidden without an undo entry.
    UndoRecord* record = NewUndoRecord(uaHide, n);
    int16_t commonType = kNoCommonType;
    uint8_t plural = 0;
    int i = 0;
    for (GeoObject* o = chain; o; o = o->scratchNext) {
        if (o->hidden)
            continue;
        MergeCommonType(o, commonType, plural);
        if (record)
            record->plain()[i] = o;
        ++i;
        // Drawn in erase mode before the hidden flag is set, while the object still counts as
        // shown.
        if (erase && o->defined) {
            GrowAreaByObject(area, o);
            render::DrawObject(o);
        }
        o->hidden = 1;
    }
    // Erase mode must end before the redraw below, which repairs the neighbours that erasing cut
    // through.
    undohooks::SetEraseMode(0);
    if (record) {
        record->count = static_cast<int32_t>(i);
        record->commonType = commonType;
        record->plural = plural;
    }
    if (erase && !IsEmptyArea(area)) {
        auto& f = GetUndoEngineHooks().pointMarkSize;
        WidenArea(area, f ? f() : 3);
        undohooks::RedrawObjectsInRect(area, false);
    }
    // A pushed record passes to the undo engine; one made while recording is off is freed here.
    if (record) {
        if (UndoRecording)
            PushUndoRecord(record);
        else
            FreeUndoRecord(record, false, false);
    }
    if (rect) {
        RECT shown = kEmptyArea;
        if (!IntersectArea(area, CurrentDravel->visibleRect, shown))
            shown = kEmptyArea;
        *rect = shown;
    }
}

// Hidden objects that are undefined are unhidden and recorded too, but neither drawn nor selected.
void ShowAllHidden()
{
    Dravel& d = *CurrentDravel;
    DeselectAll();
    // Held at 1 while objects are added to the selection, then cleared before the single
    // HiliteSelection call that marks them together.
    SelectionMarksHidden = 1;
    UndoRecord* record = nullptr;
    if (UndoRecording) {
        int32_t n = 0;
        // This test must match the one in the loop below, since it sets the number of entries the
        // record has room for. The coordinate system is excluded from both.
        for (GeoObject* o = d.objects; o; o = o->next)
            if (o->hidden && o != d.coordSystem)
                ++n;
        if (n > 0)
            record = NewUndoRecord(uaShow, n);
    }
    int i = 0;
    for (GeoObject* o = d.objects; o; o = o->next) {
        if (!o->hidden || o == d.coordSystem)
            continue;
        o->hidden = 0;
        if (record)
            record->plain()[i++] = o;
        if (o->defined) {
            render::DrawObject(o);
            SelectIfDefined(o);
        }
    }
    if (record) {
        record->count = static_cast<int32_t>(i);
        MergeEntriesCommonType(record, i, record->plural, record->commonType);
        PushUndoRecord(record);
    }
    SelectionMarksHidden = 0;
    render::HiliteSelection();
}

// Overwrites both results, so with n at 0 they come back as kNoCommonType and 0.
void MergeEntriesCommonType(const UndoRecord* record, int n, uint8_t& plural, int16_t& commonType)
{
    commonType = kNoCommonType;
    plural = 0;
    for (int i = n; i >= 1; --i)
        MergeCommonType(record->plain()[i - 1], commonType, plural);
}

void SetSelectionLineWeight(uint8_t weight)
{
    auto& h = GetUndoEngineHooks();
    // Paired with the call at the end of the function; an early return added between them would
    // skip the second.
    render::HiliteSelection();
    RECT area = kEmptyArea;
    bool changed = false;
    for (GeoObject* o = CurrentDravel->selection; o; o = o->selNext) {
        switch (o->kind) {
        case okStraight:
        case okCircle:
        case okTable:
        case okButton:
        case okArc:
        case okCurveLocus:
        case okPointLocus:
            break;
        default:
            continue;
        }
        if (o->lineWeight == weight)
            continue;
        // Erased with the old weight, then drawn with the new one. The bounds are added to the
        // area on both sides because a button's bounds change with its weight.
        DrawErased(o);
        GrowArea(area, o->bounds);
        o->lineWeight = weight;
        // A point locus is connected for every weight except dashed.
        if (o->kind == okPointLocus && h.setPointLocusConnected)
            h.setPointLocusConnected(o, weight != lwDashed);
        if (o->kind == okButton)
            o->bounds.bottom = static_cast<int16_t>(o->bounds.bottom + (weight == lwThick ? 1 : -1));
        GrowArea(area, o->bounds);
        render::DrawObject(o);
        changed = true;
    }
    if (h.checkMenuCommand) {
        h.checkMenuCommand(cmThick, weight == lwThick);
        h.checkMenuCommand(cmThin, weight == lwThin);
        h.checkMenuCommand(cmDashed, weight == lwDashed);
    }
    // Without Shift the weight also becomes the default for new objects; with Shift only the
    // selection changes.
    if (ShiftDown == 0)
        CurrentDravel->newLineWeight = weight;
    if (changed)
        undohooks::RedrawObjectsInRect(area, false);
    render::HiliteSelection();
}

void SetSelectionColour(uint8_t style)
{
    render::HiliteSelection();
    // Stays -1 when the selection holds none of the kinds handled below; the submenu is then given
    // the requested style itself.
    int summary = -1;
    bool anyInterior = false;
    bool changed = false;
    RECT area = kEmptyArea;
    for (GeoObject* o = CurrentDravel->selection; o; o = o->selNext) {
        bool interior = o->kind == okInterior || o->kind == okArcInterior;
        switch (o->kind) {
        case okPoint:
        case okStraight:
        case okCircle:
        case okTable:
        case okInterior:
        case okButton:
        case okArc:
        case okArcInterior:
        case okCurveLocus:
        case okPointLocus:
            break;
        default:
            continue;
        }
        // Only interiors take the low two bits of the style. A style of 0x17 is stored as 0x17 in
        // an interior and as 0x14 in the other kinds.
        int v = interior ? style : (style & 0xFC);
        if (interior)
            anyInterior = true;
        if (!changed)
            summary = v;
        else if (v != summary)
            summary = -2;
        if (o->styleByte == v)
            continue;
        summary = summary | v;
        DrawErased(o);
        GrowArea(area, o->bounds);
        o->styleByte = static_cast<uint8_t>(v);
        render::DrawObject(o);
        changed = true;
    }
    if (changed)
        undohooks::RedrawObjectsInRect(area, false);
    render::HiliteSelection();
    if (ShiftDown == 0)
        CurrentDravel->newObjectStyle = style;
    if (auto& f = GetUndoEngineHooks().showColourSubmenu) {
        if (summary == -1)
            f(style, true);
        else
            f(summary, anyInterior);
    }
}

// All eligible objects end with the same setting, even if their labels differed before. With an
// empty selection the direction still flips, but the document is not marked modified.
void ToggleSelectionLabels()
{
    auto& h = GetUndoEngineHooks();
    bool show = !SelectionLabelsShown;
    if (CurrentDravel->selection) {
        SelectionChanged = 1;
        MarkDocumentModified();
    }
    render::HiliteSelection();
    if (!show && h.setDrawTextColor)
        h.setDrawTextColor(255, -1);
    RECT area = kEmptyArea;
    for (GeoObject* o = CurrentDravel->selection; o; o = o->selNext) {
        switch (o->kind) {
        case okPoint:
        case okStraight:
        case okCircle:
        case okTable:
        case okInterior:
        case okArc:
        case okArcInterior:
        case okAxis:
            break;
        default:
            continue;
        }
        // Set to 1 even when hiding, so that the label is drawn and its rectangle obtained as for
        // a shown label; the wanted value is stored afterwards.
        o->labelShown = 1;
        if (h.drawLabel)
            h.drawLabel(o);
        RECT label;
        geometry::GetLabelRect(o, label);
        GrowArea(area, label);
        o->labelShown = show;
    }
    // Showing needs no repaint, since the loop has already drawn the labels.
    if (!show) {
        if (h.setDrawTextColor)
            h.setDrawTextColor(0, 0);
        if (!IsEmptyArea(area))
            undohooks::RedrawObjectsInRect(area, false);
    }
    SelectionLabelsShown = show;
    render::HiliteSelection();
}

// Adds to the present selection instead of replacing it.
void SelectAllForTool()
{
    Dravel& d = *CurrentDravel;
    // The script tool and no tool have no kind of their own: every kind, as the arrows.
    auto wanted = [&](const GeoObject* o) {
        switch (d.tool) {
        case tkPoint:
            return o->kind == okPoint;
        case tkCompass:
            return o->kind == okCircle;
        // The three straight tools share one case: the drawing's straightKind, not the tool,
        // decides which straight objects match.
        case tkSegment:
        case tkRay:
        case tkLine:
            return o->kind == okStraight && AsStraight(o)->straightKind == d.straightKind;
        case tkText:
            return o->kind == okText;
        default:
            return true;
        }
    };
    for (GeoObject* o = d.objects; o; o = o->next)
        if (!IsSelected(o) && o->defined && !o->hidden && o != d.coordSystem && wanted(o))
            AddToSelection(o);
}

namespace {
// The stamp marks objects already taken, so the caller must pass a fresh one from NextStamp.
// Objects go in at the head, which reverses the order, and any earlier chain through their
// scratchNext is overwritten.
void AddUniqueToChain(GeoObject*& chain, GeoObject* o, int16_t stamp)
{
    if (o->stamp == stamp)
        return;
    o->stamp = stamp;
    o->scratchNext = chain;
    chain = o;
}

// An object without relations on the asked side stands for itself: with a segment from A to B and
// a free point C selected, choosing parents selects A, B and C.
void SelectRelated(bool parents)
{
    GeoObject* collected = nullptr;
    int16_t s = NextStamp();
    for (GeoObject* o = CurrentDravel->selection; o; o = o->selNext) {
        LinkHandle head = parents ? o->parentChain : o->childChain;
        if (head == 0)
            AddUniqueToChain(collected, o, s);
        else
            ForEachInChain(head, [&](GeoObject* p) { AddUniqueToChain(collected, p, s); });
    }
    // Only now, because the loop above follows the selection's own links.
    DeselectAll();
    for (GeoObject* o = collected; o; o = o->scratchNext)
        if (!o->hidden)
            SelectIfDefined(o);
}
} // namespace

void SelectParents() { SelectRelated(true); }
void SelectChildren() { SelectRelated(false); }

} // namespace vistrel
