#include "shell/operation_guard.h"

#include <new>

#include "commands/commands_services.h"
#include "geometry/drag_engine.h"
#include "geometry/recompute.h"
#include "model/drawing_checkpoint.h"
#include "model/dravel.h"
#include "model/memory.h"
#include "model/object_list.h"
#include "model/region_redraw.h"
#include "model/undo_engine.h"
#include "platform/motion_loop.h"
#include "render/draw_object.h"
#include "render/markup/text_device.h"
#include "render/offworld.h"
#include "render/selection_marks.h"
#include "render/text_styles.h"
#include "shell/interaction_modes.h"
#include "shell/shell_services.h"

namespace vistrel {

namespace {

// The drawing and motion states an operation sets for a while and resets
// at its end, as they were when it began.
struct TransientState {
    uint8_t pointerMode = PointerMode;
    uint8_t marksHidden = SelectionMarksHidden;
    bool dragBuffer = DragBufferDC != nullptr;
    uint8_t savedDragMode = SavedDragMode;
};

// What a half-done operation leaves set: ended before the drawing goes back.
void EndTransientStates(const TransientState& was, Dravel* dravel)
{
    EraseMode = 0;
    LocusSamplingActive = 0;
    ConstructingIntersection = 0;
    DragLocus = nullptr;
    DragStartDeadline = 0;
    CurrentMotionLoop().ReleaseCapture();
    if (PointerMode != was.pointerMode) {
        if (PointerMode == pmSelectionDrag && dravel)
            dravel->dragMode = was.savedDragMode;
        PointerMode = was.pointerMode;
    }
    if (!was.dragBuffer && DragBufferDC)
        FreeDragBuffer();
    CurrentDC = WindowDC;
    if (CurrentDC)
        CurrentDC->SetRop2(Rop2::CopyPen);
    SetDrawTextColor(kBlack);
    InteriorRop = kInteriorRopMask;
    SelectionMarksHidden = was.marksHidden;
    // The caption editor, the balloon and the blinking may hold objects that
    // are about to go.
    BlinkObject(2, nullptr);
    EndInteractionModes(imTracesShown);
}

void Repaint(Dravel& d)
{
    Dravel* previous = CurrentDravel;
    if (previous != &d)
        SelectCurrentDravel(&d);
    if (CurrentDC) {
        const RECT& v = d.visibleRect;
        CurrentDC->FillRect(DevRect{v.left, v.top, v.right, v.bottom}, BackgroundBrush);
        RedrawObjectsInRect(v, true);
    }
    if (previous != &d)
        SelectCurrentDravel(previous);
}

} // namespace

namespace {

bool RunGuarded(Dravel* dravel, RedoList redo, OperationRef op, bool tell)
{
    const uint64_t failuresBefore = AllocationFailureCount();
    DrawingCheckpoint checkpoint;
    if (dravel && !checkpoint.Take(*dravel, redo == RedoList::Held)) {
        // Without memory to take it back, the operation does not start.
        if (tell)
            ShowMemoryShort();
        return false;
    }
    const TransientState was;
    bool threw = false;
    try {
        op();
    } catch (const std::bad_alloc&) {
        threw = true;
    }
    if (!threw && AllocationFailureCount() == failuresBefore) {
        checkpoint.Commit();
        return true;
    }
    Dravel* d = checkpoint.Drawing();   // nullptr when the operation closed it
    // Each step on its own: one that finds no memory does not keep the
    // others from running.
    try {
        EndTransientStates(was, d);
    } catch (const std::bad_alloc&) {
    }
    try {
        checkpoint.Restore();
    } catch (const std::bad_alloc&) {
        // Even taking back found no memory: what is left stands, and the
        // idle step ends the program once the user could save.
        MemoryExhausted = 1;
    }
    try {
        if (d)
            Repaint(*d);
    } catch (const std::bad_alloc&) {
    }
    if (threw && tell)
        ShowMemoryShort();
    return false;
}

} // namespace

bool RunDrawingOperation(Dravel* dravel, RedoList redo, OperationRef op) { return RunGuarded(dravel, redo, op, true); }

bool RunIdleOperation(Dravel* dravel, OperationRef op) { return RunGuarded(dravel, RedoList::Held, op, false); }

} // namespace vistrel
