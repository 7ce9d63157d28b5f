#pragma once
// One redraw step of moving objects. Each step of a motion first places the
// objects that move by themselves; RedrawMovingObjects then recomputes the
// rest of Dravel.moveList in list order (parents before dependants) and
// brings the screen up to date: through the off-screen pictures while a drag
// buffer exists (the moving objects are drawn over a copy of the fixed
// picture and only the area of their old and new places is copied to the
// window, so nothing flickers), else by invalidating their old and new areas.
#include <cstdint>
#include <functional>

#include "model/geo_object.h"
#include "platform/service.h"

namespace vistrel {

// The off-screen world, the window and the trace buffer as the motions see
// them. The renderer installs these; each empty member does the least it can
// (no drag buffer, nothing drawn or shown).
struct MotionDisplayHooks {
    // DragBufferDC is not 0.
    Service<bool()> hasDragBuffer{"hasDragBuffer"};
    // Draws obj at its current place into the drag buffer with its label
    // suppressed (a trace left in the picture of the fixed objects); drawing
    // returns to OffWorldDC afterwards.
    Service<void(GeoObject* obj)> drawTraceIntoDragBuffer{"drawTraceIntoDragBuffer"};
    // Without a drag buffer: draws obj with R2_COPYPEN and InteriorRop R2_NOTXORPEN.
    Service<void(GeoObject* obj)> drawTraceInPlace{"drawTraceInPlace"};
    // Invalidates a logical rectangle of the pane (LPtoDP through CurrentDC).
    Service<void(const RECT& rect)> invalidateRect{"invalidateRect"};
    Service<void()> updateWindow{"updateWindow"};
    // SRCAND of the drag buffer onto OffWorldDC over rect, SRCCOPY to the
    // window, then the scratch image blanked with BackgroundBrush.
    Service<void(const RECT& rect)> showMovingArea{"showMovingArea"};
    // imTracesShown, and RecordTraceSample(flag).
    Service<bool()> tracesShown{"tracesShown"};
    Service<void(int flag)> recordTraceSample{"recordTraceSample"};
    // PointerMode is pmSelectionDrag.
};
MotionDisplayHooks& GetMotionDisplayHooks();

void RedrawMovingObjects(int traceFlag);
void InvalidateObjectArea(GeoObject* obj);

// The hook wrappers with their least behaviour, shared with the drag engine.
namespace motiondisplay {
bool HasDragBuffer();
bool SelectionDragging();
bool TracesShown();
void RecordTraceSample(int flag);
void DrawTraceIntoDragBuffer(GeoObject* obj);
void LabelRect(const GeoObject* obj, RECT& rect);
} // namespace motiondisplay

} // namespace vistrel
