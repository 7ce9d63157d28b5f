/*
 * Takes the records of the current drawing's history back or forward again: created objects are
 * deleted or returned to the object list, moved ones trade places with stored snapshots, hidden
 * and shown ones switch. UndoSteps and RedoSteps work on undoList and redoList of CurrentDravel,
 * and a handled record becomes the head of the other list. Both run between BeginUndoFrame and
 * FinishMarks, with UndoRecording at 0 until the work is done. Move records hold packed entries of
 * varying length, so the size, write and exchange routines must agree on one layout per object
 * kind. Drawing and geometry are reached through hooks, with a fallback or no effect where a hook
 * is not set.
 */
#include "model/undo_engine.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "model/dravel.h"
#include "model/edit_commands.h"
#include "model/geometry_hooks.h"
#include "model/link_cells.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "model/render_hooks.h"
#include "model/services_hooks.h"
#include "model/shell_hooks.h"
#include "platform/message_box.h"

namespace vistrel {

VISTREL_SERVICE_TABLE(UndoEngineHooks, GetUndoEngineHooks)

// Rectangles ------------------------------------------------------------------------

bool IsEmptyArea(const RECT& r) { return r.left > r.right || r.top > r.bottom; }

// Only r is tested for being empty. An area that starts empty must have left and top above and
// right and bottom below the coordinates to come, so that the first min and max give exactly r.
void GrowArea(RECT& area, const RECT& r)
{
    if (IsEmptyArea(r))
        return;
    area.left = std::min(area.left, r.left);
    area.top = std::min(area.top, r.top);
    area.right = std::max(area.right, r.right);
    area.bottom = std::max(area.bottom, r.bottom);
}

void WidenArea(RECT& area, int by)
{
    // An empty area must stay empty: left 3 and right 0 widened by 5 would become -2 to 5 and
    // cause a repaint nobody asked for.
    if (IsEmptyArea(area))
        return;
    // The sums are clamped because the edges are stored as 16-bit values; a wide margin near the
    // limit would otherwise wrap to the other side.
    area.left = ClampLongToInt16(area.left - by, false);
    area.top = ClampLongToInt16(area.top - by, false);
    area.right = ClampLongToInt16(area.right + by, false);
    area.bottom = ClampLongToInt16(area.bottom + by, false);
}

// Edges count as part of the area, so two rectangles that only touch do intersect: a right edge of
// 10 and a left edge of 10 give a strip from 10 to 10 and true. out is written even when the
// result is false.
bool IntersectArea(const RECT& a, const RECT& b, RECT& out)
{
    out.left = std::max(a.left, b.left);
    out.top = std::max(a.top, b.top);
    out.right = std::min(a.right, b.right);
    out.bottom = std::min(a.bottom, b.bottom);
    return !IsEmptyArea(out);
}

// Does not ask whether the object is defined or hidden; callers that want only visible objects
// test that first.
void GrowAreaByObject(RECT& area, const GeoObject* obj)
{
    GrowArea(area, obj->bounds);
    if (obj->labelShown) {
        RECT label;
        geometry::GetLabelRect(obj, label);
        GrowArea(area, label);
    }
}

// Hook wrappers ------------------------------------------------------------------------

namespace undohooks {
void PropagateMove(GeoObject* chain, uint8_t mode, uint8_t includeMeasurements)
{
    if (auto& f = GetUndoEngineHooks().propagateMove)
        f(chain, mode, includeMeasurements);
}
void RecomputeObject(GeoObject* obj)
{
    geometry::RecomputeObject(obj);
}
void UpdateObjectScreenGeometry(GeoObject* obj)
{
    // Undo and redo refresh objects that were just recomputed or given back
    // their stored place: a point's parameter is the one that goes with it.
    const int32_t parameter = obj->param1.number;
    geometry::UpdateObjectScreenGeometry(obj);
    if (obj->kind == okPoint && IsPointOnPathKind(obj->construction))
        obj->param1.number = parameter;
}
// The drawing wrappers below leave the picture as it is when there is no
// memory to draw: the failure is counted, and the operation that asked is
// taken back and the window repainted (shell/operation_guard.h). Undo and
// redo go on with their records whole.
void RedrawObjectsInRect(const RECT& rect, bool withMarks)
{
    if (auto& f = GetUndoEngineHooks().redrawObjectsInRect)
        try {
            f(rect, withMarks);
        } catch (const std::bad_alloc&) {
        }
}
void UnlinkObject(GeoObject* obj, RECT& area)
{
    // The hook takes over the whole job, list and area included; the code below runs only without
    // it.
    if (auto& f = GetUndoEngineHooks().unlinkObject) {
        f(obj, area);
        return;
    }
    // Without the region services the object at least leaves the list.
    Dravel& d = *CurrentDravel;
    if (d.objects == obj)
        d.objects = obj->next;
    else if (obj->prev && obj->prev != ListHeadMark)
        obj->prev->next = obj->next;
    // The head of the list has ListHeadMark as its prev, so handing obj->prev on makes the next
    // object a properly marked head. A null prev is turned into the mark too, and the head is
    // marked once more below.
    if (obj->next)
        obj->next->prev = obj->prev == nullptr ? ListHeadMark : obj->prev;
    if (d.objects)
        d.objects->prev = ListHeadMark;
    // Both links are cleared so that the object no longer points into the list it left.
    obj->prev = obj->next = nullptr;
    if (obj->defined && !obj->hidden)
        GrowAreaByObject(area, obj);
}
void EraseIfVisible(GeoObject* obj, RECT& area)
{
    if (auto& f = GetUndoEngineHooks().eraseIfVisible) {
        f(obj, area);
        return;
    }
    // Without the hook nothing is wiped here; the place is added to the area, and the caller's
    // later redraw has to cover it.
    if (obj->defined && !obj->hidden)
        GrowAreaByObject(area, obj);
}
void EraseRect(const RECT& rect)
{
    if (auto& f = GetUndoEngineHooks().eraseRect)
        try {
            f(rect);
        } catch (const std::bad_alloc&) {
        }
}
bool HasOffWorld()
{
    return render::HasOffWorld();
}
bool DrawingToWindow()
{
    // Without the hook drawing is taken to go straight to the window.
    auto& f = GetUndoEngineHooks().drawingToWindow;
    return f ? f() : true;
}
void MoveOffWorld()
{
    if (auto& f = GetUndoEngineHooks().moveOffWorld)
        try {
            f();
        } catch (const std::bad_alloc&) {
        }
}
void MoveOnWorld()
{
    if (auto& f = GetUndoEngineHooks().moveOnWorld)
        try {
            f();
        } catch (const std::bad_alloc&) {
        }
}
void CopyWorldRect(const RECT& rect, bool toWorld)
{
    if (auto& f = GetUndoEngineHooks().copyWorldRect)
        try {
            f(rect, toWorld);
        } catch (const std::bad_alloc&) {
        }
}
void SetEraseMode(uint8_t erase)
{
    if (auto& f = GetUndoEngineHooks().setEraseMode)
        f(erase);
}
void UpdateMeasurementValue(GeoObject* text, uint8_t force, uint8_t withText)
{
    services::UpdateMeasurementValue(text, force, withText);
}
void MeasureCaption(GeoObject* text)
{
    render::MeasureCaption(text, true);
}
void LayoutTable(GeoObject* table)
{
    services::LayoutTable(table);
}
Script* SteppingScript()
{
    auto& f = GetUndoEngineHooks().steppingScript;
    return f ? f() : nullptr;
}
} // namespace undohooks

// Move snapshots ------------------------------------------------------------------------

namespace {

// Offsets below are those of the program's measure, counted from the start of
// the entry; the native entry has the pointer's extra bytes in front of them.
constexpr size_t kExtra = sizeof(GeoObject*) - 4;

// Entries are packed, so a field may start at an odd byte (a point's parameter at 13) and has to
// be copied bytewise. The type of value decides how many bytes are written. With 8-byte pointers
// kExtra is 4, so offset 4 lands on byte 8, right behind the pointer.
template <class T>
void Put(uint8_t* entry, size_t offset, const T& value)
{
    std::memcpy(entry + kExtra + offset, &value, sizeof(T));
}

// T must be the type the field was written with, since the entry holds no type information of its
// own.
template <class T>
T Get(const uint8_t* entry, size_t offset)
{
    T value;
    std::memcpy(&value, entry + kExtra + offset, sizeof(T));
    return value;
}

// Exchanges field f of obj with the snapshot's bytes at offset.
template <class T>
void Swap(uint8_t* entry, size_t offset, T& field)
{
    // The stored value is taken out before Put overwrites its bytes; the other order would lose
    // it.
    T stored = Get<T>(entry, offset);
    Put(entry, offset, field);
    field = stored;
}

// The object's address is at the very start of the entry, without kExtra, unlike the fields behind
// it.
GeoObject* EntryObject(const uint8_t* entry)
{
    GeoObject* o;
    std::memcpy(&o, entry, sizeof(o));
    return o;
}

// A null result means that no hook is set or that the hook gave no origin. When an origin is
// returned, callers use unitLength without testing it, so the hook must set both.
RealPoint* CoordOrigin(GeoObject* obj, double*& unitLength)
{
    unitLength = nullptr;
    if (auto& f = GetUndoEngineHooks().coordSystemFields)
        return f(obj, unitLength);
    return nullptr;
}

// The size is taken in 32 bits before the corner changes. With left 32760 and a width of 20 the
// right edge would be 32780; it is clamped, so near the limit the rectangle does get smaller.
void MoveCornerKeepingSize(RECT& r, int16_t left, int16_t top)
{
    int32_t w = r.right - r.left, h = r.bottom - r.top;
    r.left = left;
    r.top = top;
    r.right = ClampLongToInt16(left + w, false);
    r.bottom = ClampLongToInt16(top + h, false);
}

// Swap (exchange) or restore (copy from the snapshot) of one entry.
void ExchangeEntry(GeoObject* obj, uint8_t* entry, bool restoreOnly)
{
    // The type comes from the object's own field, so the number of bytes moved follows its
    // declaration. Changing the type of such a field changes the layout, and the offsets and sizes
    // must follow.
    auto field = [&](size_t offset, auto& f) {
        using T = std::remove_reference_t<decltype(f)>;
        if (restoreOnly)
            f = Get<T>(entry, offset);
        else
            Swap(entry, offset, f);
    };
    // Only the top left corner is kept for these kinds; width and height stay those the object has
    // now. The stored corner is read before the current one replaces it.
    auto corner = [&](size_t offset) {
        int16_t left = Get<int16_t>(entry, offset), top = Get<int16_t>(entry, offset + 2);
        if (!restoreOnly) {
            Put(entry, offset, obj->bounds.left);
            Put(entry, offset + 2, obj->bounds.top);
        }
        MoveCornerKeepingSize(obj->bounds, left, top);
    };
    auto rect = [&](size_t offset, RECT& r) {
        field(offset, r.left);
        field(offset + 2, r.top);
        field(offset + 4, r.right);
        field(offset + 6, r.bottom);
    };
    // The kind chooses the layout. The offsets here must match WriteMoveSnapshot, and the last
    // byte of each layout must lie within MoveSnapshotNativeSize.
    switch (obj->kind) {
    case okText:
        corner(4);
        field(8, obj->defined);
        break;
    case okPoint:
        field(4, AsPoint(obj)->position);
        field(12, obj->defined);
        // Beyond the stored layout: the place on a path that goes with the position.
        field(13, obj->param1.number);
        break;
    case okStraight:
    case okAxis:
        field(4, AsStraight(obj)->position);
        field(12, AsStraight(obj)->position2);
        field(20, obj->defined);
        break;
    case okCircle:
    case okArc:
    case okArcInterior: {
        // The circle part fills bytes 4 to 24: rectangle, radius, centre position, defined. Arcs
        // and their interiors go on from byte 25 to 49, which is why their sizes are 25 and 50.
        CircleObject* c = AsCircle(obj);
        rect(4, c->bounds);
        field(12, c->radius);
        field(16, c->position);
        field(24, obj->defined);
        if (obj->kind != okCircle) {
            ArcObject* a = AsArc(obj);
            field(25, a->pointsInOrder);
            field(26, a->startPoint);
            field(34, a->endPoint);
            field(42, a->startAngle);
            field(46, a->endAngle);
        }
        break;
    }
    case okTable:
    case okButton:
        corner(4);
        break;
    case okInterior: {
        InteriorObject* in = AsInterior(obj);
        field(4, obj->defined);
        RealPoint* w = InteriorWorldVertices(in);
        POINT* s = InteriorScreenVertices(in);
        // Vertex i is at 5 + 8i, so vertex 2 starts at 21. Screen vertices are not stored but
        // worked out from the world ones just put back. The count comes from the object, so it
        // must still be the one the entry was written with.
        for (int i = in->vertexCount - 1; i >= 0; --i) {
            field(5 + 8 * static_cast<size_t>(i), w[i]);
            RealPointToPoint(w[i], s[i]);
        }
        break;
    }
    case okCoordSystem: {
        field(4, obj->defined);
        double* unit = nullptr;
        // Without an origin only the defined flag is exchanged, and the bytes from 5 on stay as
        // they were.
        if (RealPoint* origin = CoordOrigin(obj, unit)) {
            field(5, *origin);
            field(13, *unit);
        }
        break;
    }
    case okPicture:
    case okCurveLocus:
    case okPointLocus:
        rect(4, obj->bounds);
        field(12, obj->defined);
        break;
    default:
        break;
    }
}

} // namespace

// Gives the size in the program's measure, where the object pointer counts as 4 bytes: a text has
// 4 + 2 + 2 + 1 = 9, an interior with 3 vertices 5 + 24 = 29. 0 means that the kind has no
// snapshot and is left out of move records.
int32_t MoveSnapshotSize(const GeoObject* obj)
{
    switch (obj->kind) {
    case okText: return 9;
    case okPoint: return 13;
    case okStraight:
    case okAxis: return 21;
    case okCircle: return 25;
    case okTable:
    case okButton: return 8;
    case okInterior: return 5 + 8 * std::max<int32_t>(0, AsInterior(obj)->vertexCount);
    case okArc:
    case okArcInterior: return 50;
    case okCoordSystem: return 21;
    case okPicture:
    case okCurveLocus:
    case okPointLocus: return 13;
    default: return 0;
    }
}

// Gives the bytes an entry really takes in memory. With 8-byte pointers a point needs 13 + 4 + 4 =
// 21: the stored layout, the wider pointer and the parameter.
size_t MoveSnapshotNativeSize(const GeoObject* obj)
{
    int32_t s = MoveSnapshotSize(obj);
    if (s == 0)
        return 0;
    // A point also keeps its parameter, so that undo puts a point on a path
    // back at exactly the same place of the path.
    return static_cast<size_t>(s) + kExtra + (obj->kind == okPoint ? 4 : 0);
}

// Writes one entry at cursor and moves cursor to the next. The caller must have reserved
// MoveSnapshotNativeSize bytes; kinds without a snapshot leave cursor where it is.
void WriteMoveSnapshot(GeoObject* obj, uint8_t*& cursor)
{
    size_t n = MoveSnapshotNativeSize(obj);
    if (n == 0)
        return;
    // Clears the entry first, so that fields skipped below, such as the origin and unit of a
    // coordinate system without its hook, hold zero instead of leftover bytes.
    std::memset(cursor, 0, n);
    std::memcpy(cursor, &obj, sizeof(obj));
    uint8_t* entry = cursor;
    auto putRect = [&](size_t offset, const RECT& r) {
        Put(entry, offset, r.left);
        Put(entry, offset + 2, r.top);
        Put(entry, offset + 4, r.right);
        Put(entry, offset + 6, r.bottom);
    };
    switch (obj->kind) {
    case okText:
        Put(entry, 4, obj->bounds.left);
        Put(entry, 6, obj->bounds.top);
        Put(entry, 8, obj->defined);
        break;
    case okPoint:
        Put(entry, 4, AsPoint(obj)->position);
        Put(entry, 12, obj->defined);
        Put(entry, 13, obj->param1.number);
        break;
    case okStraight:
    case okAxis:
        Put(entry, 4, AsStraight(obj)->position);
        Put(entry, 12, AsStraight(obj)->position2);
        Put(entry, 20, obj->defined);
        break;
    case okCircle:
    case okArc:
    case okArcInterior: {
        const CircleObject* c = AsCircle(obj);
        putRect(4, c->bounds);
        Put(entry, 12, c->radius);
        Put(entry, 16, c->position);
        Put(entry, 24, obj->defined);
        if (obj->kind != okCircle) {
            const ArcObject* a = AsArc(obj);
            Put(entry, 25, a->pointsInOrder);
            Put(entry, 26, a->startPoint);
            Put(entry, 34, a->endPoint);
            Put(entry, 42, a->startAngle);
            Put(entry, 46, a->endAngle);
        }
        break;
    }
    case okTable:
    case okButton:
        Put(entry, 4, obj->bounds.left);
        Put(entry, 6, obj->bounds.top);
        break;
    case okInterior: {
        InteriorObject* in = AsInterior(obj);
        Put(entry, 4, obj->defined);
        const RealPoint* w = InteriorWorldVertices(in);
        for (int i = 0; i < in->vertexCount; ++i)
            Put(entry, 5 + 8 * static_cast<size_t>(i), w[i]);
        break;
    }
    case okCoordSystem: {
        Put(entry, 4, obj->defined);
        double* unit = nullptr;
        if (RealPoint* origin = CoordOrigin(obj, unit)) {
            Put(entry, 5, *origin);
            Put(entry, 13, *unit);
        }
        break;
    }
    case okPicture:
    case okCurveLocus:
    case okPointLocus:
        putRect(4, obj->bounds);
        Put(entry, 12, obj->defined);
        break;
    default:
        break;
    }
    cursor += n;
}

// An entry has no length of its own: the step to the next one is worked out from the object it
// names. The objects must therefore still exist, with the kind and vertex count they had when the
// record was written, or the walk loses its place.
void ForEachMoveSnapshot(const UndoRecord* record, const std::function<void(GeoObject*, const uint8_t*)>& f)
{
    const uint8_t* p = record->entryBytes();
    const uint8_t* end = reinterpret_cast<const uint8_t*>(record) + record->blockBytes;
    for (int i = 0; i < record->count && p + sizeof(GeoObject*) <= end; ++i) {
        GeoObject* o = EntryObject(p);
        size_t n = MoveSnapshotNativeSize(o);
        // A size of 0 would never move p on, and an entry that runs past the block cannot be read,
        // so both end the walk.
        if (n == 0 || p + n > end)
            return;
        f(o, p);
        p += n;
    }
}

void ResetToSnapshot(GeoObject* obj, const uint8_t* snapshot)
{
    // The cast does no harm to the snapshot: with restoreOnly set the exchange only reads from it,
    // so the same entry can be applied repeatedly, for instance during a drag.
    ExchangeEntry(obj, const_cast<uint8_t*>(snapshot), true);
}

// Goes over the move list twice, first to add up sizes and then to write. Returns true also when
// there is nothing to record; false means that no record was made, because of its size or for lack
// of memory.
bool RecordMoveUndo(uint8_t action)
{
    Dravel& d = *CurrentDravel;
    int32_t count = 0;
    int64_t sum = 0;
    size_t native = 0;
    int16_t commonType = kNoCommonType;
    uint8_t plural = 0;
    for (GeoObject* o = d.moveList; o; o = o->moveNext) {
        int32_t s = MoveSnapshotSize(o);
        // Objects without a snapshot are not counted, and WriteMoveSnapshot skips them by the same
        // test, so count matches the entries written.
        if (s == 0)
            continue;
        ++count;
        sum += s;
        native += MoveSnapshotNativeSize(o);
        // Only objects that lead their own group take part in finding the type the record is named
        // after.
        if (o->groupLink == OwnLeaderMark)
            MergeCommonType(o, commonType, plural);
    }
    // Nothing moves: there is nothing to take back.
    if (count == 0)
        return true;
    // The sum is kept in 64 bits so that a huge total is noticed here instead of wrapping when it
    // is narrowed to int32.
    int64_t size = kUndoHeadSize + sum;
    if (size > INT32_MAX)
        return false;
    if (auto& f = GetMemoryHooks().largestFreeBlock)
        if (f() < size)
            return false;
    // The record gets both measures: size is the program's count of its bytes, native the room the
    // entries take here. Using size for the room would be too small wherever pointers are wider
    // than 4 bytes.
    UndoRecord* record = AllocUndoRecord(action, static_cast<int32_t>(size), native);
    if (!record)
        return false;
    record->commonType = commonType;
    record->plural = plural;
    record->count = count;
    uint8_t* cursor = record->entryBytes();
    // The list must be the same as in the first pass, since the room was measured from it. The
    // record is pushed only after it is complete.
    for (GeoObject* o = d.moveList; o; o = o->moveNext)
        WriteMoveSnapshot(o, cursor);
    PushUndoRecord(record);
    return true;
}

// Serves undo and redo alike, because an exchange is its own reverse. If the entry holds place A
// and the object is at B, undo leaves the object at A and B in the entry; redo swaps them back.
void SwapMoveSnapshots(UndoRecord* record)
{
    DeselectAll();
    auto& h = GetUndoEngineHooks();
    RECT area = kEmptyArea;
    bool first = true;
    ForEachMoveSnapshot(record, [&](GeoObject* obj, const uint8_t* entry) {
        if (first) {
            GrowArea(area, obj->bounds);
            first = false;
        }
        // The old place is added before the exchange and the new one after it, so the repaint
        // covers both where the object was and where it went.
        GrowAreaByObject(area, obj);
        ExchangeEntry(obj, const_cast<uint8_t*>(entry), false);
        switch (obj->kind) {
        case okText:
            // The entry holds only the corner of a text, so a measurement's value and caption are
            // worked out again from the objects as they now stand.
            if (AsText(obj)->isMeasurement) {
                undohooks::UpdateMeasurementValue(obj, 1, 1);
                undohooks::MeasureCaption(obj);
            }
            break;
        case okPoint:
            if (h.updatePointScreenPosition)
                h.updatePointScreenPosition(obj);
            break;
        case okStraight:
        case okAxis:
            if (h.updateStraightScreenGeometry)
                h.updateStraightScreenGeometry(obj);
            break;
        case okCircle:
        case okArc:
        case okArcInterior:
            if (h.updateCircleScreenGeometry)
                h.updateCircleScreenGeometry(obj);
            break;
        case okCurveLocus:
        case okPointLocus:
            // The snapshot of a locus has its bounds and defined flag but not its curve, which is
            // computed anew.
            undohooks::RecomputeObject(obj);
            break;
        default:
            break;
        }
        // Holds on to the parameter for points of any construction; the wrapper called next does
        // so only for points on a path.
        int32_t parameter = obj->param1.number;
        undohooks::UpdateObjectScreenGeometry(obj);
        if (obj->kind == okPoint)
            obj->param1.number = parameter;
        if (obj->defined && !obj->hidden)
            GrowAreaByObject(area, obj);
    });
    WidenArea(area, 5);
    RECT shown;
    // shown only tells whether any of the area is visible. Erasing and redrawing use the whole
    // area, not the visible part.
    if (CurrentDravel && IntersectArea(area, CurrentDravel->visibleRect, shown)) {
        undohooks::EraseRect(area);
        undohooks::RedrawObjectsInRect(area, true);
    }
}

// Deletion undo ----------------------------------------------------------------------------

void UndoDelete(UndoRecord* record, RECT& rect)
{
    // Brings deleted objects back in stages: first links and list membership for the whole record,
    // then a recompute of what depends on them, then repaint and selection. Recomputing earlier
    // could meet objects whose parents are not linked yet.
    Dravel& d = *CurrentDravel;
    auto& h = GetUndoEngineHooks();
    GeoObject* unitPoint = nullptr;
    GeoObject* system = nullptr;
    for (int i = record->count - 1; i >= 0; --i) {
        // Entries are taken last to first. Saved child links are restored and the object is
        // entered with its parents before it joins the object list.
        GeoObject* obj = record->plain()[i];
        if (obj->savedChildLinks != 0)
            RestoreChildLinks(obj);
        if (obj->construction != ckFree)
            ReregisterWithParents(obj);
        obj->deletedTag = 0;
        if (obj->kind == okCoordSystem) {
            if (h.setCoordinateSystem)
                h.setCoordinateSystem(obj);
            else
                d.coordSystem = obj;
            if (obj->construction == ckCoordSysByUnitPoint) {
                system = obj;
                // For a system built on a unit point the second object of its first link cell is
                // that point; it is remembered for the repair after the loop.
                if (LinkCell* c = LinkCellAt(obj->parentChain))
                    unitPoint = c->second;
            }
        }
        AddObject(obj);
        obj->stamp = d.stamp;
    }
    // A unit point that is a free point now is tied to the origin again: it gets a chain of one
    // cell holding the origin, its construction becomes ckUnitPoint and it is added to the
    // origin's dependents.
    if (unitPoint && system && unitPoint->construction == ckFree) {
        LinkCell* c = LinkCellAt(system->parentChain);
        GeoObject* origin = c ? c->first : nullptr;
        if (origin) {
            LinkHandle cell = AllocLinkCell();
            // When no cell can be had the point simply stays free, and its chain and construction
            // are not touched.
            if (cell != 0) {
                LinkCell* lc = LinkCellAt(cell);
                lc->next = 0;
                lc->first = origin;
                lc->second = nullptr;
                unitPoint->parentChain = cell;
                unitPoint->construction = ckUnitPoint;
                AddDependent(origin, unitPoint);
            }
        }
    }
    // The returned objects are chained in entry order as the starting point for PropagateMove; the
    // loop after it works through moveList.
    GeoObject* head = nullptr;
    GeoObject* tail = nullptr;
    for (int i = 0; i < record->count; ++i)
        AppendToChain(head, tail, record->plain()[i]);
    undohooks::PropagateMove(head, 0, 1);
    for (GeoObject* o = d.moveList; o; o = o->moveNext) {
        // The old picture goes into the area before the object is recomputed; afterwards its
        // bounds may be different and the old place could no longer be found.
        undohooks::EraseIfVisible(o, rect);
        if (o->kind == okText && AsText(o)->isMeasurement) {
            AsMeasurement(o)->pendingPlacement = 0;
            undohooks::UpdateMeasurementValue(o, 1, 1);
            undohooks::MeasureCaption(o);
        } else if (o->construction != ckFree) {
            undohooks::RecomputeObject(o);
            undohooks::UpdateObjectScreenGeometry(o);
        }
        render::DrawObject(o);
        if (o->defined && !o->hidden)
            GrowAreaByObject(rect, o);
    }
    // The returned objects are added on their own account, so they are repainted even if they are
    // not on the move list.
    for (int i = 0; i < record->count; ++i) {
        GeoObject* o = record->plain()[i];
        if (o->defined && !o->hidden)
            GrowAreaByObject(rect, o);
    }
    WidenArea(rect, 10);
    if (!IsEmptyArea(rect))
        undohooks::RedrawObjectsInRect(rect, false);
    for (int i = 0; i < record->count; ++i)
        if (!record->plain()[i]->hidden)
            SelectIfDefined(record->plain()[i]);
}

// Selection helpers -------------------------------------------------------------------------

namespace {
void ForEachEntryReverse(UndoRecord* record, int mode, const std::function<void(GeoObject*)>& f)
{
    // Through a scratch chain: nothing to allocate half way through a record.
    GeoObject* chain = ReverseChain(ChainFromUndoEntries(record, mode));
    for (GeoObject* o = chain; o;) {
        GeoObject* next = o->scratchNext;
        f(o);
        o = next;
    }
}

// The result is linked through scratchNext of the objects themselves, so building another chain
// over them replaces it. Callers ask for a new chain before each use and do not keep one across
// other calls.
GeoObject* EntryChain(UndoRecord* record, int mode)
{
    return ChainFromUndoEntries(record, mode);
}
} // namespace

void SelectFromRecord(UndoRecord* record, int mode)
{
    DeselectAll();
    ForEachEntryReverse(record, mode, [](GeoObject* o) {
        if (!o->hidden)
            SelectIfDefined(o);
    });
}

void ShowEntriesAgain(UndoRecord* record, int mode)
{
    render::HiliteSelection();
    ForEachEntryReverse(record, mode, [](GeoObject* o) {
        // The flag is cleared before drawing, so that DrawObject meets the object as a shown one.
        o->hidden = 0;
        render::DrawObject(o);
    });
    render::HiliteSelection();
}

void SelectParentsOf(GeoObject* chain)
{
    // Marks the parents with a fresh stamp and then picks them out of the object list. A parent
    // shared by several objects is thus selected once, and one that is no longer in the list is
    // passed over.
    int16_t s = NextStamp();
    for (GeoObject* o = chain; o; o = o->scratchNext)
        ForEachInChain(o->parentChain, [&](GeoObject* p) { p->stamp = s; });
    DeselectAll();
    for (GeoObject* o = CurrentDravel->objects; o; o = o->next)
        if (o->stamp == s && !o->hidden)
            SelectIfDefined(o);
}

// Scripts -------------------------------------------------------------------------------------

bool StepsHaveLoop(Script* script, int16_t first, int16_t last)
{
    // A range that ends before it starts has no steps and so no loop; the hook is not asked.
    if (last < first)
        return false;
    auto& f = GetUndoEngineHooks().stepsHaveLoop;
    return f ? f(script, first, last) : false;
}

// True means that the user refused and the operation must not go on. False means go ahead: no
// script is stepping, no object is used by it, or the user agreed to have it stopped.
bool ConfirmScriptConflict(GeoObject* chain, bool forUndo)
{
    auto& h = GetUndoEngineHooks();
    Script* script = undohooks::SteppingScript();
    if (!script)
        return false;
    for (GeoObject* o = chain; o; o = o->scratchNext) {
        int16_t step = 0;
        std::string loopText;
        if (h.findStepReference && h.findStepReference(script, o, step, loopText)) {
            // The step number and loop text form one parameter. The strings are kept in locals
            // that last beyond the dialog, because only their character pointers are handed over.
            std::string number = IntToText(step) + loopText;
            std::string label = GetObjectLabel(o);
            std::string verb = ResString(forUndo ? 1024 : 1025);
            std::string title = h.scriptTitle ? h.scriptTitle(script) : std::string();
            SetMessageParams(number.c_str(), label.c_str(), verb.c_str(), title.c_str());
            // During undo drawing has been moved off the window by BeginUndoFrame. It is moved
            // back for the dialog and away again after it, so that EndUndoFrame finds the state it
            // expects.
            if (forUndo)
                undohooks::MoveOnWorld();
            int16_t answer = MessageDialog(shell::ActiveWindow(), 1640, 1641, mbYes | mbNo, 0, 0);
            if (forUndo)
                undohooks::MoveOffWorld();
            // One yes settles it for the remaining objects as well, since the script they could
            // conflict with is stopped.
            if (answer == idYes) {
                shell::UpdateMainWindow();
                services::StopScript(script, 0);
                return false;
            }
            return true;
        }
    }
    // Reached only when no object of the chain is used by a step; what is cleared here are the
    // script's match references to those objects.
    if (h.clearMatchReference)
        for (GeoObject* o = chain; o; o = o->scratchNext)
            h.clearMatchReference(script, o, !forUndo);
    return false;
}

// Looks at the newest record only. Draw, construct and script tool records are checked with all
// their entries, tagged ones with the entries of tag 1, which undo deletes; other actions pass
// without a question.
bool ConfirmUndoWithStepScript()
{
    UndoRecord* record = CurrentDravel->undoList;
    if (!record)
        return false;
    uint8_t a = record->action;
    switch (a) {
    case uaDraw:
    case uaDrawReflected:
    case uaConstruct:
    case uaConstructDilated:
    case uaConstructTranslated:
    case uaConstructRotated:
    case uaScriptTool:
        return ConfirmScriptConflict(EntryChain(record, 0), true);
    default:
        if (IsTaggedAction(a))
            return ConfirmScriptConflict(EntryChain(record, 1), true);
        return false;
    }
}

// Drivers ---------------------------------------------------------------------------------

namespace {

void BeginUndoFrame()
{
    // Off before anything else, so that the deleting and hiding done while stepping is not itself
    // recorded as new undo steps.
    UndoRecording = 0;
    if (auto& f = GetUndoEngineHooks().updatePane)
        f();
    render::HiliteSelection();
    SelectionMarksHidden = 1;
    undohooks::MoveOffWorld();
    // The visible picture is copied in after the marks are dealt with, so that drawing off the
    // window starts from what the window shows.
    if (undohooks::HasOffWorld())
        undohooks::CopyWorldRect(CurrentDravel->visibleRect, true);
}

void EndUndoFrame(bool single)
{
    undohooks::MoveOnWorld();
    // A longer run can be stopped by a mouse press, so it waits for the button to come up before
    // finishing.
    if (!single)
        if (auto& f = GetUndoEngineHooks().waitMouseRelease)
            f();
}

void ShowRect(const RECT& rect)
{
    RECT shown;
    // Copies from the off-window picture to the window; without such a picture there is nothing to
    // bring over.
    if (undohooks::HasOffWorld() && IntersectArea(rect, CurrentDravel->visibleRect, shown))
        undohooks::CopyWorldRect(rect, false);
}

void FinishMarks()
{
    if (auto& f = GetUndoEngineHooks().updatePane)
        f();
    // Mirrors BeginUndoFrame: there the marks are handled before the flag is set, here the flag is
    // cleared before they are handled.
    SelectionMarksHidden = 0;
    render::HiliteSelection();
}

void RefreshUndoRedo()
{
    if (auto& f = GetUndoServiceHooks().updateUndoRedoEnable)
        f();
}

} // namespace

// Takes back one record when single, otherwise goes on until the list is empty, the user refuses
// or the mouse is pressed. The early return comes before the frame is opened, so the two stay
// paired.
void UndoSteps(bool single)
{
    Dravel& d = *CurrentDravel;
    if (!d.undoList)
        return;
    auto& h = GetUndoEngineHooks();
    BeginUndoFrame();
    RECT total = kEmptyArea;
    while (d.undoList) {
        DeselectAll();
        RECT rect = kEmptyArea;
        UndoRecord* record = d.undoList;
        // On a refusal the record is still at the head of undoList and nothing of it has been
        // changed; the code after the loop closes the frame as usual.
        if (undohooks::SteppingScript() && ConfirmUndoWithStepScript())
            break;
        uint8_t a = record->action;
        if (a == uaDelete) {
            UndoDelete(record, rect);
        } else if (IsMoveAction(a)) {
            SwapMoveSnapshots(record);
            // The swap has done its own repaint by now; rect is set to the visible part so that
            // ShowRect brings the result to the window.
            rect = d.visibleRect;
        } else if (a == uaHide) {
            ShowEntriesAgain(record, 0);
            rect = d.visibleRect;
        } else if (a == uaShow) {
            HideObjects(EntryChain(record, 0), true, &rect);
        } else if (IsTaggedAction(a)) {
            // A tagged record mixes two kinds of entry: objects of tag 1 were created and are
            // deleted, those of tag 2 were shown and are hidden again.
            GeoObject* created = EntryChain(record, 1);
            DeleteObjectsWithDependants(created, 1, &rect, true);
            if (single)
                SelectParentsOf(EntryChain(record, 1));
            if (!IsEmptyArea(rect)) {
                WidenArea(rect, 5);
                // Damage of the single steps is gathered in total and repainted once after the
                // loop, while rect serves to show this step.
                GrowArea(total, rect);
            }
            HideObjects(EntryChain(record, 2), true, nullptr);
            rect = d.visibleRect;
        } else if (a == uaAddEntry) {
            GeoObject* table = record->count > 0 ? record->plain()[0] : nullptr;
            if (table) {
                // The table is wiped with its old layout before a row goes; after LayoutTable its
                // former outline would be lost. Its old bounds also go into total for the final
                // repaint.
                undohooks::SetEraseMode(1);
                render::DrawObject(table);
                undohooks::SetEraseMode(0);
                rect = table->bounds;
                GrowArea(total, rect);
                WidenArea(rect, 5);
                if (h.changeTableRows)
                    h.changeTableRows(table, -1);
                undohooks::LayoutTable(table);
                render::DrawObject(table);
            }
        } else if (a == uaResize || a >= kFirstUnknownUndoAction) {
            // nothing to take back
        } else {
            // What remains are records of created objects: they are deleted with what depends on
            // them, and a single undo then selects their parents.
            DeleteObjectsWithDependants(EntryChain(record, 0), 1, &rect, true);
            if (single)
                SelectParentsOf(EntryChain(record, 0));
            if (!IsEmptyArea(rect)) {
                WidenArea(rect, 5);
                GrowArea(total, rect);
            }
        }
        // Only the heads move; older and newer stay as they are. With records A, B, C, undoing C
        // gives undoList B and redoList C; undoing B gives A and B, and C is still reached through
        // B's newer.
        d.redoList = record;
        d.undoList = record->older;
        ShowRect(rect);
        if (d.recordingScript) {
            // Once the record at which recording began is undone, the script has nothing left to
            // record and is stopped. Otherwise it is set back to the counts held by the record
            // that is now newest.
            if (d.recordingStartUndo == d.redoList) {
                services::StopScript(d.recordingScript, 0);
            } else if (h.setRecordedState) {
                ScriptRecordingState state;
                if (d.undoList) {
                    state.stepLine = d.undoList->recStepLine;
                    state.objectCount = d.undoList->recObjectCount;
                    state.stepCount = d.undoList->recStepCount;
                }
                h.setRecordedState(d.recordingScript, state, d.undoList == nullptr);
            }
        }
        // Tested after the record has changed lists, so a press never leaves a record half undone.
        if (IsMouseDown() || single)
            break;
    }
    if (!IsEmptyArea(total)) {
        undohooks::EraseRect(total);
        undohooks::RedrawObjectsInRect(total, false);
        undohooks::CopyWorldRect(total, false);
    }
    EndUndoFrame(single);
    // Back on only after the final repaint, when no more changes are made by the undo itself.
    UndoRecording = 1;
    RefreshUndoRedo();
    // With nothing left to undo the document counts as unmodified and saving is disabled, unless
    // dfLastingChange says that something undo does not cover was changed.
    if (!d.undoList) {
        WindowHandle window = shell::DocumentWindowOfPane(d.paneHandle);
        if (uint8_t* flags = shell::DocFlags(window))
            if (!(*flags & dfLastingChange)) {
                *flags = static_cast<uint8_t>(*flags & ~dfModified);
                EnableSaveFor(window, false);
            }
    }
    FinishMarks();
}

// The counterpart of UndoSteps: records leave redoList oldest first and return to undoList. A
// single redo does one record, a longer one runs until the list is empty or the mouse is pressed.
void RedoSteps(bool single)
{
    Dravel& d = *CurrentDravel;
    if (!d.redoList)
        return;
    auto& h = GetUndoEngineHooks();
    BeginUndoFrame();
    while (d.redoList) {
        DeselectAll();
        RECT rect = d.visibleRect;
        UndoRecord* record = d.redoList;
        if (d.recordingScript && h.setRecordedState) {
            // The recording script gets the counts of the record about to be repeated, before its
            // objects return. The step count is raised to at least 1, so a stored 0 becomes 1.
            ScriptRecordingState state{record->recStepLine, record->recObjectCount,
                                       static_cast<int16_t>(std::max<int16_t>(record->recStepCount, 1))};
            h.setRecordedState(d.recordingScript, state, false);
        }
        uint8_t a = record->action;
        if (a == uaDelete) {
            // rect starts out as the visible part; here it is emptied so that it collects only
            // what the deletion uncovers.
            rect = kEmptyArea;
            DeleteObjectsWithDependants(EntryChain(record, 0), 2, &rect, true);
            WidenArea(rect, 5);
            if (!IsEmptyArea(rect)) {
                undohooks::EraseRect(rect);
                undohooks::RedrawObjectsInRect(rect, true);
            }
        } else if (IsMoveAction(a)) {
            SwapMoveSnapshots(record);
        } else if (a == uaHide) {
            DeselectAll();
            HideObjects(EntryChain(record, 0), true, &rect);
            RECT shown;
            if (IntersectArea(rect, d.visibleRect, shown)) {
                undohooks::EraseRect(rect);
                undohooks::RedrawObjectsInRect(rect, false);
            }
        } else if (a == uaShow) {
            ShowEntriesAgain(record, 0);
        } else if (IsTaggedAction(a)) {
            // Tag 1 objects, deleted by the undo, are linked to their parents and listed again;
            // those of tag 2 never left the list and only need to be shown.
            for (int i = record->count - 1; i >= 0; --i) {
                TaggedEntry& e = record->tagged()[i];
                if (e.tag != 1)
                    continue;
                if (e.object->construction != ckFree)
                    ReregisterWithParents(e.object);
                e.object->deletedTag = 0;
                AddObject(e.object);
                e.object->stamp = kFirstStamp;
                render::DrawObject(e.object);
            }
            ShowEntriesAgain(record, 2);
            // These two actions leave just the object of entry 0 selected, the others the objects
            // of both tags.
            if (a == uaDrawWithPoints || a == uaShowWithPoints) {
                if (record->count > 0)
                    SelectIfDefined(record->tagged()[0].object);
            } else {
                for (int i = record->count - 1; i >= 0; --i)
                    SelectIfDefined(record->tagged()[i].object);
            }
        } else if (a == uaAddEntry) {
            GeoObject* table = record->count > 0 ? record->plain()[0] : nullptr;
            if (table) {
                undohooks::SetEraseMode(1);
                render::DrawObject(table);
                undohooks::SetEraseMode(0);
                if (h.changeTableRows)
                    h.changeTableRows(table, 1);
                undohooks::LayoutTable(table);
                render::DrawObject(table);
                // The new bounds exist only after LayoutTable, so the area to show is taken here
                // and includes the added row.
                rect = kEmptyArea;
                GrowAreaByObject(rect, table);
                WidenArea(rect, 5);
            }
        } else if (a == uaResize || a >= kFirstUnknownUndoAction) {
            // nothing to repeat
        } else {
            rect = kEmptyArea;
            GeoObject* texts = nullptr;
            GeoObject* textsTail = nullptr;
            // Created objects are put back last to first. Measurements among them are collected on
            // the way, because their values can be worked out only when the whole record is linked
            // again.
            for (int i = record->count - 1; i >= 0; --i) {
                GeoObject* o = record->plain()[i];
                if (o->construction != ckFree)
                    ReregisterWithParents(o);
                if (o->savedChildLinks != 0)
                    RestoreChildLinks(o);
                o->deletedTag = 0;
                if (o->kind == okCoordSystem) {
                    if (h.setCoordinateSystem)
                        h.setCoordinateSystem(o);
                    else
                        d.coordSystem = o;
                }
                AddObject(o);
                o->stamp = kFirstStamp;
                if (o->kind == okText && AsText(o)->isMeasurement)
                    AppendToChain(texts, textsTail, o);
            }
            // Other objects may have changed since the measurement was made, so whatever
            // PropagateMove puts on the move list is recomputed before anything is drawn.
            if (texts) {
                undohooks::PropagateMove(texts, 0, 1);
                for (GeoObject* o = d.moveList; o; o = o->moveNext)
                    if (o->construction != ckFree) {
                        undohooks::RecomputeObject(o);
                        undohooks::UpdateObjectScreenGeometry(o);
                    }
            }
            for (int i = 0; i < record->count; ++i) {
                GeoObject* o = record->plain()[i];
                render::DrawObject(o);
                if (o->defined && !o->hidden)
                    GrowAreaByObject(rect, o);
            }
            SelectFromRecord(record, 0);
            WidenArea(rect, 5);
        }
        // The same change of heads as in UndoSteps, in the other direction: with A on undoList and
        // B on redoList, B becomes the newest undo record and its newer the next to redo.
        d.undoList = record;
        d.redoList = record->newer;
        if (IsMouseDown() || single) {
            ShowRect(rect);
            break;
        }
        ShowRect(rect);
    }
    EndUndoFrame(single);
    UndoRecording = 1;
    // A redo makes the drawing differ from the state in which undo may have cleared the modified
    // flag, so it is marked again.
    MarkDravelModified(&d);
    RefreshUndoRedo();
    FinishMarks();
}

// Without Shift one step is taken back; with Shift held the run goes on as in UndoAllCommand.
void UndoCommand() { UndoSteps(ShiftDown == 0); }
void RedoCommand() { RedoSteps(ShiftDown == 0); }

void UndoAllCommand()
{
    // Modes in progress are ended first, as they may themselves change the drawing or its history;
    // only then are the lists looked at. UndoSteps uses CurrentDravel untested, so it is checked
    // here.
    shell::EndInteractionModes(0);
    if (CurrentDravel && CurrentDravel->undoList)
        UndoSteps(false);
}

void RedoAllCommand()
{
    // Same order as for undo: the redo list is tested only after the modes have ended.
    shell::EndInteractionModes(0);
    if (CurrentDravel && CurrentDravel->redoList)
        RedoSteps(false);
}

} // namespace vistrel
