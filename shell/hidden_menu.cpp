/*
 * Turns hidden command numbers into a preference change, a reset of the script tool menu or a
 * random motion test. The test makes a selection of its own, opens a drag on it and lets one pass
 * or many give the selected points new places. The drag has to be open first, since a pass relies
 * on the move list and the visit states. Afterwards the drag is closed, the selection emptied and
 * the former drag mode put back.
 */
#include "shell/hidden_menu.h"

#include <cmath>

#include "commands/commands_services.h"
#include "geometry/drag_engine.h"
#include "geometry/drag_propagation.h"
#include "geometry/moving_redraw.h"
#include "geometry/recompute.h"
#include "geometry/screen_geometry.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/link_cells.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "model/services_hooks.h"
#include "model/shell_hooks.h"
#include "model/type_tree.h"
#include "platform/motion_loop.h"
#include "model/render_hooks.h"
#include "shell/app_globals.h"
#include "shell/dravel_commands.h"
#include "shell/preferences.h"
#include "shell/status_prompt.h"

namespace vistrel {

namespace {

constexpr int kRandomMotionPrompt = 40;

bool IsPointOnObject(uint8_t construction)
{
    switch (construction) {
    case ckPointOnStraight:
    case ckPointOnCircle:
    case ckPointOnArc:
    case ckPointOnLocus:
    case ckPointOnPerimeter: return true;
    default: return false;
    }
}

int16_t RoundToShort(float v) { return static_cast<int16_t>(std::lround(v)); }

// A new place on its path for a point on an object.
void NewPathParameter(GeoObject* o)
{
    switch (o->construction) {
    case ckPointOnStraight:
    case ckPointOnLocus:
    case ckPointOnPerimeter: o->param1.real = RandomInRange(0, 1); break;
    case ckPointOnCircle: {
        const float theta = RandomInRange(0, 6.2831855f);
        // Sine first, cosine second, both scaled by 10000 to fit 16 bits: a quarter turn stores
        // 10000 and 0.
        o->param1.words[0] = RoundToShort(10000 * std::sin(theta));
        o->param1.words[1] = RoundToShort(10000 * std::cos(theta));
        break;
    }
    case ckPointOnArc: {
        const GeoObject* arc = GetNthParent(o, 1);
        // The parent's type picks the range: [1, 4) on a sector, [0, 2) on an arc segment, [1, 2)
        // on others; a missing parent counts as a plain arc.
        const int16_t type = arc ? arc->typeId : static_cast<int16_t>(tiArc);
        o->param1.real = type == tiSector ? RandomInRange(1, 4) : type == tiArcSegment ? RandomInRange(0, 2)
                                                                                       : RandomInRange(1, 2);
        break;
    }
    default: break;
    }
}

void OnePass(Dravel& d, bool onObjects, bool freePoints, float reach)
{
    for (GeoObject* o = d.selection; o; o = o->selNext) {
        if (freePoints && o->construction == ckFree && o->kind == okPoint) {
            PointObject* p = AsPoint(o);
            // The shift is rounded to whole units: a reach of 5 gives -5 to 5 on each axis.
            p->position.x += static_cast<float>(std::lround(RandomInRange(-reach, reach)));
            p->position.y += static_cast<float>(std::lround(RandomInRange(-reach, reach)));
            UpdatePointScreenPosition(*p);
        } else if (onObjects && IsPointOnObject(o->construction)) {
            NewPathParameter(o);
            if (GetVisitState(o) == vsSelfMoving)
                RecomputeObject(*o);
        }
    }
    for (GeoObject* o = d.moveList; o; o = o->moveNext) {
        if (GetVisitState(o) != vsSelfMoving)
            continue;
        render::DrawObject(o);
        // A traced object leaves its trace in the picture of the fixed ones.
        if (o->traced)
            motiondisplay::DrawTraceIntoDragBuffer(o);
    }
    RedrawMovingObjects(1);
}

// Takes what is queued: true when a click or Esc asks to stop.
bool StopRequested(MotionLoop& loop)
{
    // Messages ahead of a button press are dropped, so old moves do not pile up. Esc and the
    // button are also read directly, which catches a press that left no message.
    MotionEvent event;
    while (loop.TakeMouseMessage(event, true))
        if (event.kind == MotionEventKind::buttonDown)
            return true;
    return loop.IsKeyDown(mkEscape) || shell::IsMouseDown();
}

} // namespace

float RandomInRange(float low, float high)
{
    // r in 0..31999, as the run-time library's Random(32000) gave it.
    const int r = static_cast<int>(NextRandomReal() * 32000.0);
    // From -5 to 5, r = 16000 gives 0 and the largest r, 31999, gives just under 5.
    return low + static_cast<float>(r) / 32000.0f * (high - low);
}

void RandomMotionTest(bool onObjects, bool freePoints, bool continuous)
{
    if (!CurrentDravel)
        return;
    Dravel& d = *CurrentDravel;
    DeselectAll();
    for (GeoObject* o = d.objects; o; o = o->next) {
        if (!o->defined)
            continue;
        if ((freePoints && o->construction == ckFree && o->kind == okPoint) ||
            (onObjects && IsPointOnObject(o->construction)))
            AddToSelection(o);
    }
    // The drag mode is still untouched here, so nothing needs restoring, but the former selection
    // is already gone.
    if (!d.selection)
        return;
    const uint8_t keptMode = d.dragMode;
    d.dragMode = dmMove;
    BeginDrag(1);
    // PointerMode tells whether BeginDrag succeeded; if it stays idle, neither a pass nor EndDrag
    // may run.
    if (PointerMode != pmIdle) {
        if (auto& useOffWorld = GetDragEngineHooks().useOffWorldDC)
            useOffWorld();
        MotionLoop& loop = CurrentMotionLoop();
        if (!continuous) {
            OnePass(d, onObjects, freePoints, 100);
        } else {
            loop.Capture(d.paneHandle);
            SetStatusPrompt(kRandomMotionPrompt, 0);
            do {
                OnePass(d, onObjects, freePoints, 5);
            } while (!StopRequested(loop));
            // The click that stopped it has no other effect.
            MotionEvent event;
            // Swallows messages until the button is released. The break ends the wait when no
            // message is left and the button reads as up, even if the loop still counts it as
            // down.
            while (loop.IsButtonDown())
                if (!loop.TakeMouseMessage(event, true) && !shell::IsMouseDown())
                    break;
            while (loop.TakeMouseMessage(event, false)) {
            }
            loop.ReleaseCapture();
        }
        EndDrag(1);
    }
    DeselectAll();
    d.dragMode = keptMode;
}

void HiddenMenuCommand(int32_t id)
{
    switch (id) {
    case 150:
    case 151:
        Prefs.morePrefsProtection = id == 150;
        Prefs.dirty = 1;
        return;
    case 153:
    case 154: return;   // the debugging switch of the old program
    // 157 to 159 make one pass with path points, free points or both; 160 to 162 repeat the same
    // choices until stopped.
    case 157: RandomMotionTest(true, false, false); return;
    case 158: RandomMotionTest(false, true, false); return;
    case 159: RandomMotionTest(true, true, false); return;
    case 160: RandomMotionTest(true, false, true); return;
    case 161: RandomMotionTest(false, true, true); return;
    case 162: RandomMotionTest(true, true, true); return;
    case 163:
    case 164:
        if (auto& reset = GetDravelCommandHooks().resetScriptToolMenu)
            reset(id == 163);
        return;
    default:
        // 152 and every id without an item.
        services::Beep();
        return;
    }
}

} // namespace vistrel
