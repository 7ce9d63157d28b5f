#include "geometry/moving_redraw.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "geometry/drag_engine.h"
#include "geometry/drag_propagation.h"
#include "geometry/recompute.h"
#include "geometry/screen_geometry.h"
#include "geometry/screen_geometry_hooks.h"
#include "geometry/transform_geometry.h"
#include "model/dravel.h"
#include "model/link_cells.h"
#include "model/record_prefetch.h"
#include "model/messages.h"
#include "model/render_hooks.h"
#include "model/shell_hooks.h"

namespace vistrel {

VISTREL_SERVICE_TABLE(MotionDisplayHooks, GetMotionDisplayHooks)

namespace motiondisplay {
bool HasDragBuffer()
{
    auto& f = GetMotionDisplayHooks().hasDragBuffer;
    return f ? f() : false;
}
bool SelectionDragging()
{
    auto& f = GetDragEngineHooks().selectionDragging;
    return f ? f() : false;
}
bool TracesShown()
{
    auto& f = GetMotionDisplayHooks().tracesShown;
    return f ? f() : false;
}
void RecordTraceSample(int flag)
{
    if (auto& f = GetMotionDisplayHooks().recordTraceSample)
        f(flag);
}
void DrawTraceIntoDragBuffer(GeoObject* obj)
{
    if (auto& f = GetMotionDisplayHooks().drawTraceIntoDragBuffer)
        f(obj);
}
void LabelRect(const GeoObject* obj, RECT& rect)
{
    GetLabelRect(*obj, rect);
}
} // namespace motiondisplay

namespace {

bool IsEmptyBox(const RECT& r) { return r.left > r.right || r.top > r.bottom; }

void Include(RECT& u, bool& empty, const RECT& r)
{
    if (IsEmptyBox(r))
        return;
    if (empty) {
        u = r;
        empty = false;
    } else {
        // IncludeRect, here without a call: every drawn moving object comes by.
        u.left = std::min(u.left, r.left);
        u.top = std::min(u.top, r.top);
        u.right = std::max(u.right, r.right);
        u.bottom = std::max(u.bottom, r.bottom);
    }
}

void Invalidate(const MotionDisplayHooks& h, const RECT& r)
{
    if (h.invalidateRect)
        h.invalidateRect(r);
}

// Brings the bounds of a moving object up to date for the area to show.
void RefreshMovingBounds(GeoObject* o)
{
    switch (o->kind) {
    case okAxis:
        geohooks::GetAxisBounds(o->construction == ckAxisY, o->bounds,
                                CurrentDravel != nullptr ? CurrentDravel->coordSystem : nullptr);
        break;
    case okStraight: {
        StraightObject* s = AsStraight(o);
        RECT b;
        RectFromPoints(s->drawStart, s->drawEnd, b);
        b.right = static_cast<int16_t>(b.right + 1);
        b.bottom = static_cast<int16_t>(b.bottom + 1);
        if (o->lineWeight == lwThick) {
            int grow = (ThickPenWidth + 1) / 2;
            b.left = static_cast<int16_t>(b.left - grow);
            b.top = static_cast<int16_t>(b.top - grow);
            b.right = static_cast<int16_t>(b.right + grow);
            b.bottom = static_cast<int16_t>(b.bottom + grow);
        }
        o->bounds = b;
        break;
    }
    case okInterior:
        UpdateInteriorBounds(AsInterior(o));
        break;
    default:
        break;
    }
}

// The move list as an array, made again only when the list changes. A step
// walks thousands of objects and their parents, scattered over the heap;
// with the array the coming ones are asked for a few objects ahead (the
// object, then its first parent cell, then that cell's objects), so that
// their memory is on its way while the ones before are recomputed and drawn.
const std::vector<GeoObject*>& MovingObjects(const Dravel& d)
{
    static struct {
        const Dravel* dravel = nullptr;
        const GeoObject* head = nullptr;
        uint32_t generation = 0;
        std::vector<GeoObject*> objects;
    } known;
    if (known.dravel != &d || known.head != d.moveList || known.generation != MoveListGeneration) {
        known.dravel = &d;
        known.head = d.moveList;
        known.generation = MoveListGeneration;
        known.objects.clear();
        for (GeoObject* o = d.moveList; o; o = o->moveNext)
            known.objects.push_back(o);
    }
    return known.objects;
}

void PrefetchAhead(const LinkCellTable& cells, const std::vector<GeoObject*>& objects, size_t i)
{
    constexpr size_t kObject = 12, kCell = 8, kParents = 4;
    // A record spans several lines: the head's links and chains, its flags
    // near the end of the head and the geometry after it are all read.
    constexpr size_t kRecordBytes = sizeof(StraightObject);
    // Of a parent only its kind, its defined flag and the geometry after the
    // head are read.
    constexpr size_t kParentFrom = offsetof(GeoObject, kind), kParentTo = sizeof(PointObject);
    if (i + kObject < objects.size())
        PrefetchRecordBytes(objects[i + kObject], 0, kRecordBytes);
    if (i + kCell < objects.size())
        if (const LinkCell* c = LinkCellIn(cells, objects[i + kCell]->parentChain))
            __builtin_prefetch(c);
    // Through the call: with the cell read inline here the compiler has been
    // seen to drop every prefetch of the walk.
    if (i + kParents < objects.size())
        if (const LinkCell* c = LinkCellAt(objects[i + kParents]->parentChain)) {
            if (c->first)
                PrefetchRecordBytes(c->first, kParentFrom, kParentTo);
            if (c->second)
                PrefetchRecordBytes(c->second, kParentFrom, kParentTo);
        }
}

} // namespace

namespace {

void InvalidateArea(const MotionDisplayHooks& h, GeoObject* obj)
{
    if (!obj->defined || obj->hidden)
        return;
    Invalidate(h, obj->bounds);
    if (obj->labelShown) {
        RECT label{0, 0, -1, -1};
        motiondisplay::LabelRect(obj, label);
        Invalidate(h, label);
    }
}

} // namespace

void InvalidateObjectArea(GeoObject* obj) { InvalidateArea(GetMotionDisplayHooks(), obj); }

void RedrawMovingObjects(int traceFlag)
{
    auto& h = GetMotionDisplayHooks();
    bool dragging = motiondisplay::SelectionDragging();
    if (!dragging)
        BeginBusyCursor();
    RealPoint savedCentre = TransformCentre;
    bool buffer = motiondisplay::HasDragBuffer();
    RECT u{-32767, 0, 0, 0};
    bool uEmpty = true;
    uint32_t due = 0;
    const std::vector<GeoObject*>& moving = MovingObjects(*CurrentDravel);
    const LinkCellTable& cells = CurrentDravel->linkCells;
    for (size_t i = 0; i < moving.size(); ++i) {
        GeoObject* o = moving[i];
        PrefetchAhead(cells, moving, i);
        if (GetVisitState(o) != vsSelfMoving) {
            // The clock is asked every few dozen objects: recomputing one
            // takes far less than a step of the busy cursor.
            if (!dragging && (i & 31) == 0 && shell::TickCount() >= due) {
                StepBusyCursor();
                due = shell::TickCount() + 100;
            }
            bool traced = (o->traced & 1) != 0;
            if (traced) {
                if (buffer)
                    motiondisplay::DrawTraceIntoDragBuffer(o);
                else if (h.drawTraceInPlace)
                    h.drawTraceInPlace(o);
            } else if (!buffer) {
                InvalidateArea(h, o);
            }
            RecomputeObject(*o);
            if (!buffer) {
                // The new area is the one the object now covers: recomputing
                // leaves a line's bounds where it was.
                if (o->defined && !o->hidden)
                    RefreshMovingBounds(o);
                InvalidateArea(h, o);
            } else if (o->defined && !o->hidden) {
                // Hidden objects draw nothing: half of a large figure's
                // moving objects can be, and the call costs a service hop.
                render::DrawObject(o);
            }
        }
        if (buffer && o->defined && !o->hidden) {
            RefreshMovingBounds(o);
            Include(u, uEmpty, o->bounds);
            if (o->labelShown) {
                RECT label{0, 0, -1, -1};
                motiondisplay::LabelRect(o, label);
                Include(u, uEmpty, label);
            }
        }
    }
    if (!buffer) {
        if (h.updateWindow)
            h.updateWindow();
    } else {
        RECT r = MovingArea;
        bool rEmpty = IsEmptyBox(r);
        if (!uEmpty) {
            if (rEmpty)
                r = u;
            else
                IncludeRect(u, r);
            rEmpty = false;
        }
        RECT shown;
        if (!rEmpty) {
            r.left = ClampLongToInt16(r.left - 5, false);
            r.top = ClampLongToInt16(r.top - 5, false);
            r.right = ClampLongToInt16(r.right + 5, false);
            r.bottom = ClampLongToInt16(r.bottom + 5, false);
            if (IntersectRects(r, CurrentDravel->visibleRect, shown)) {
                MovingArea = uEmpty ? RECT{32700, 32700, -32700, -32700} : u;
                if (h.showMovingArea)
                    h.showMovingArea(shown);
            }
        }
    }
    if (motiondisplay::TracesShown())
        motiondisplay::RecordTraceSample(traceFlag);
    TransformCentre = savedCentre;
    if (!dragging)
        EndBusyCursor();
}

} // namespace vistrel
