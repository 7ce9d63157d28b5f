/*
 * Connects the drag engine and the moving redraw to the screen by filling their hook tables.
 * createDragBuffer prepares the images, the use hooks switch CurrentDC between the window, the
 * off-screen world and the drag buffer, and showMovingArea combines the two images and brings the
 * changed area to the window. CurrentDC is shared, so drawing lands wherever the last hook left
 * it.
 */
#include "shell/drag_display.h"

#include "commands/commands_services.h"
#include "geometry/drag_engine.h"
#include "geometry/moving_redraw.h"
#include "geometry/screen_geometry.h"
#include "model/dravel.h"
#include "model/render_hooks.h"
#include "platform/raster_device_context.h"
#include "render/draw_object.h"
#include "render/offworld.h"
#include "render/text_styles.h"
#include "shell/interaction_modes.h"
#include "shell/shell_services.h"

namespace vistrel {

namespace {

// Block transfers over a rectangle whose right and bottom are inclusive.
void Transfer(DeviceContext& to, const DeviceContext& from, const RECT& r, Rop3 rop)
{
    // Left 10 and right 19 make 10 pixels; a rectangle whose right lies more than a pixel before
    // its left copies nothing.
    const int w = r.right - r.left + 1;
    const int h = r.bottom - r.top + 1;
    if (w > 0 && h > 0)
        to.BitBlt(r.left, r.top, w, h, from, r.left, r.top, rop);
}

DevRect LogicalClient()
{
    const RECT client = PaneClientRect();
    // FillRect takes logical coordinates, so the client rectangle in pixels is converted first.
    return WindowDC->DPtoLP(DevRect{client.left, client.top, client.right, client.bottom});
}

} // namespace

void InstallDragDisplay()
{
    DragEngineHooks& d = GetDragEngineHooks();
    d.selectionDragging = [] { return PointerMode == pmSelectionDrag; };
    d.setSelectionDragging = [](bool on) { PointerMode = on ? pmSelectionDrag : pmIdle; };
    d.createDragBuffer = [] {
        // The buffer is made only when both other contexts exist; on false CurrentDC stays as it
        // was.
        if (!WindowDC || !OffWorldDC || !CreateDragBuffer())
            return false;
        OffWorldDC->FillRect(LogicalClient(), BackgroundBrush);
        CurrentDC = DragBufferDC;
        return true;
    };
    d.freeDragBuffer = [] { FreeDragBuffer(); };
    d.useWindowDC = [] { CurrentDC = WindowDC; };
    // Without an off-screen world the current context is kept, so CurrentDC does not become null
    // here.
    d.useOffWorldDC = [] {
        if (OffWorldDC)
            CurrentDC = OffWorldDC;
    };
    d.useDragBufferDC = [] {
        if (DragBufferDC)
            CurrentDC = DragBufferDC;
    };
    d.restoreDrawingModes = [] {
        if (CurrentDC)
            CurrentDC->SetRop2(Rop2::CopyPen);
        SetDrawTextColor(kBlack);
        InteriorRop = kInteriorRopMask;
    };
    d.copyDragBufferToWindow = [](const RECT& r) {
        if (WindowDC && DragBufferDC)
            Transfer(*WindowDC, *DragBufferDC, r, kSrcCopy);
    };

    MotionDisplayHooks& m = GetMotionDisplayHooks();
    m.hasDragBuffer = [] { return DragBufferDC != nullptr; };
    m.tracesShown = [] { return (InteractionModes & imTracesShown) != 0; };
    m.drawTraceIntoDragBuffer = [](GeoObject* o) {
        if (!DragBufferDC)
            return;
        // The label is switched off while the object is drawn, so a trace leaves no trail of
        // labels, and its old value is put back afterwards.
        const uint8_t label = o->labelShown;
        o->labelShown = 0;
        CurrentDC = DragBufferDC;
        render::DrawObject(o);
        o->labelShown = label;
        // Later drawing must not land in the buffer, which would make it part of the fixed
        // picture.
        CurrentDC = OffWorldDC ? OffWorldDC : WindowDC;
    };
    // The moving objects were drawn over a blank scratch image: the fixed
    // picture is combined in, the area goes to the window, and the scratch
    // image is blanked for the next step.
    m.showMovingArea = [](const RECT& r) {
        if (!OffWorldDC || !DragBufferDC || !WindowDC)
            return;
        // When ComposeMovingArea returns true it has done the whole job; otherwise the three
        // separate steps below do it.
        const int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
        if (w > 0 && h > 0 &&
            RasterDeviceContext::ComposeMovingArea(*WindowDC, *OffWorldDC, *DragBufferDC, r.left, r.top, w, h,
                                                   BackgroundBrush))
            return;
        // AND leaves a pixel of one image unchanged where the other is white.
        Transfer(*OffWorldDC, *DragBufferDC, r, kSrcAnd);
        Transfer(*WindowDC, *OffWorldDC, r, kSrcCopy);
        // This rectangle excludes its right and bottom, while r includes them, hence the 1 added
        // to each.
        OffWorldDC->FillRect(DevRect{r.left, r.top, r.right + 1, r.bottom + 1}, BackgroundBrush);
    };
}

} // namespace vistrel
