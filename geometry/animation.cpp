/*
 * Moves points along their paths and performs the motion of Move buttons, one drag step per frame.
 * RunMotionLoop enters RunFrames, whose frames call the drag engine; that comes back through the
 * installed hooks to AnimationStep or MovementStep for a translation. The two sides share only
 * globals: the tables, MovementStepIndex and MotionRunning, which input, a finished entry or the
 * last movement step clears. EndMotion must come after the last frame, because it frees the
 * movement table and detaches the animation entries from their paths.
 */
#include "geometry/animation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "geometry/locus.h"
#include "geometry/moving_redraw.h"
#include "geometry/points_on_paths.h"
#include "geometry/recompute_hooks.h"
#include "model/dravel.h"
#include "model/link_cells.h"
#include "model/memory.h"
#include "model/object_list.h"
#include "model/services_hooks.h"
#include "model/shell_hooks.h"
#include "platform/motion_loop.h"

namespace vistrel {

AnimationEntry* AnimationTable = nullptr;
int16_t AnimationCount = 0;
GeoObject* MovingButton = nullptr;
// EndMotion releases this with FreeMemory, so whoever fills it must allocate it to match and must
// not free it again.
RealPoint* MovementTable = nullptr;
int16_t MovementSteps = 0;
int16_t MovementStepIndex = 0;
uint8_t MotionRunning = 0;

namespace {

using Ext = long double;
constexpr Ext kPi = 3.14159265358979323846L;

// A frame that waits for the longest one so far gives up after this many
// looks at the queue, whatever the clock says.
constexpr int kMostWaitPolls = 1000000;

// True only if the point was constructed on this very path, its first parent. Only then may a step
// rewrite the point's path parameter.
bool IsPointOnPathOf(const GeoObject* point, const GeoObject* path)
{
    return point->kind == okPoint && IsPointOnPathKind(point->construction) && GetNthParent(point, 1) == path;
}

// Rounds to the nearest integer and clamps to 16 bits, so 40000 becomes 32767 instead of wrapping
// to a negative number.
int16_t Word(Ext v)
{
    const long r = std::lround(static_cast<double>(v));
    return static_cast<int16_t>(std::clamp<long>(r, -32768, 32767));
}

// Every click waiting ends the motion; so does Esc.
void TakeStopMessages(MotionLoop& loop, bool yield)
{
    MotionEvent e;
    while (loop.TakeMouseMessage(e, yield))
        if (e.kind == MotionEventKind::buttonDown)
            MotionRunning = 0;
    while (loop.TakeKeyMessage(e))
        if (e.kind == MotionEventKind::keyDown && e.key == mkEscape)
            MotionRunning = 0;
    // The key's state is asked as well as the queue, so Esc held down stops the motion even if no
    // key message for it turned up.
    if (loop.IsKeyDown(mkEscape))
        MotionRunning = 0;
}

// The cursor is the one read when the motion began; progress comes from the step tables, not from
// the mouse.
void Frame(POINT cursor)
{
    ApplyDragStep(cursor);
    RedrawMovingObjects(1);
}

// Needs a current drawing, which RunMotionLoop has checked. Capture and keyboard hold are taken
// before the first frame and given back on the single way out.
void RunFrames(bool movement)
{
    MotionLoop& loop = CurrentMotionLoop();
    Dravel& d = *CurrentDravel;
    auto& hooks = GetDragEngineHooks();
    loop.Capture(d.paneHandle);
    loop.HoldKeyboard(true);
    const POINT cursor = loop.CursorPosition();
    if (hooks.useOffWorldDC)
        hooks.useOffWorldDC();
    if (movement)
        MovementStepIndex = 1;
    {
        MotionEvent e;
        // A button press already waiting cancels the loop before its first frame. A movement then
        // still gets its final frame below, as applied is 0.
        MotionRunning = !(loop.TakeMouseMessage(e, false) && e.kind == MotionEventKind::buttonDown);
    }
    const bool constantSpeed = services::GetNewObjectPreferences().constantAnimationSpeed != 0;
    uint32_t longest = 0;
    int16_t applied = 0;
    while (MotionRunning) {
        const uint32_t t0 = shell::TickCount();
        Frame(cursor);
        applied = MovementStepIndex;
        // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 gives 32.
        const uint32_t e = shell::TickCount() - t0;
        longest = std::max(longest, e);
        TakeStopMessages(loop, constantSpeed && e < longest / 2);
        // With frames of 20, 50 and 30 ticks, the third waits until 50 have passed. The first
        // never waits, being the longest itself.
        if (constantSpeed && e < longest) {
            // The frame is stretched to the longest one so far.
            for (int polls = 0; MotionRunning && polls < kMostWaitPolls && shell::TickCount() - t0 < longest; ++polls) {
                MotionEvent m;
                if (loop.TakeMouseMessage(m, true) && m.kind == MotionEventKind::buttonDown)
                    MotionRunning = 0;
            }
        }
        // With MovementSteps 5, frames run with index 1 to 5 and the increment to 6 ends the loop.
        // The index is then past the end, which is why applied remembers the last one drawn.
        if (movement && ++MovementStepIndex > std::max<int16_t>(MovementSteps, 1))
            MotionRunning = 0;
    }
    // A movement stopped early still puts its points on their destinations.
    const int16_t last = std::max<int16_t>(MovementSteps, 1);
    // One frame is enough to catch up, because MovementStep multiplies by the index instead of
    // adding to the step before: stopped at 3 of 10, it goes straight to 10.
    if (movement && applied != last) {
        MovementStepIndex = last;
        Frame(cursor);
    }
    loop.HoldKeyboard(false);
    EndMotion();
    loop.ReleaseCapture();
    if (hooks.describeToolLocation)
        hooks.describeToolLocation();
}

// The place of step i of an entry on its path; false when it has none (a
// locus undefined there).
bool TargetOf(AnimationEntry& a, int32_t i, bool onOwnPath, RealPoint& target)
{
    GeoObject& path = *a.path;
    GeoObject* point = a.point;
    const int32_t n = a.steps;
    // Open paths divide by n - 1 so that the last step lands on the far end: n = 5 gives 0, 0.25,
    // 0.5, 0.75, 1. Closed ones divide by n, since their end is their start and would be shown
    // twice.
    const Ext last = n > 1 ? n - 1 : 1;
    switch (path.kind) {
    case okStraight:
    case okAxis: {
        const StraightObject& s = *AsStraight(&path);
        Ext f = i / last;
        // A segment keeps f between 0 and 1. Other lines and axes have no such ends, so the pass
        // is mapped: start -2 and scale 4 run from -2 to 2.
        if (path.kind == okAxis || s.straightKind != strSegment)
            f = f * a.scale + a.start;
        target = RealPoint{static_cast<float>(s.position.x + f * s.dx), static_cast<float>(s.position.y + f * s.dy)};
        if (onOwnPath)
            point->param1.real = static_cast<float>(f);
        return true;
    }
    case okCircle: {
        const CircleObject& c = *AsCircle(&path);
        // Screen y grows downwards, hence the minus sign on the sine: n = 4 visits right, top,
        // left and bottom.
        const Ext theta = 2 * kPi * i / (n > 0 ? n : 1);
        target = RealPoint{static_cast<float>(c.position.x + c.radius * std::cos(theta)),
                           static_cast<float>(c.position.y - c.radius * std::sin(theta))};
        if (onOwnPath) {
            // The parameter is the direction from the centre times 10000, y downwards; the top of
            // the circle is 0, -10000.
            point->param1.words[0] = Word(10000 * std::cos(theta));
            point->param1.words[1] = Word(-10000 * std::sin(theta));
        }
        return true;
    }
    case okPointLocus:
    case okCurveLocus: {
        const bool closed = IsLocusKind(path.kind) && AsLocus(&path)->closedPath;
        float f = static_cast<float>(closed ? Ext(i) / (n > 0 ? n : 1) : i / last);
        target = AsPoint(point)->position;
        const bool ok = recomputehooks::GetPointOnLocus(path, f, target);
        // Set both ways on each step, so a point that vanished where the locus is undefined comes
        // back when the locus does.
        point->defined = ok ? 1 : 0;
        if (onOwnPath)
            point->param1.real = f;
        return ok;
    }
    case okArc: {
        const float f = static_cast<float>(i / last + 1);
        if (onOwnPath)
            point->param1.real = f;
        GetPointOnArc_REAL(path, f, target, false);
        return true;
    }
    case okArcInterior: {
        const Ext g = i / last;
        const bool sector = path.typeId == tiSector;
        // The pass has a straight part, then a curved one. For a sector with start 0.25, g = 0.625
        // gives 2 * 0.375 / 0.75 + 2 = 3, the middle of the curved range 2 to 4; otherwise that
        // range is 1 to 2. If start is 1 or more, nothing is left for the curve and the division
        // by rest is avoided.
        const Ext rest = 1 - Ext(a.start);
        Ext f;
        if (g < a.start || rest <= 0)
            f = sector ? g * a.scale + 1 : g * a.scale;
        else
            f = sector ? 2 * (g - a.start) / rest + 2 : (g - a.start) / rest + 1;
        if (onOwnPath)
            point->param1.real = static_cast<float>(f);
        GetPointOnArc_REAL(path, static_cast<float>(f), target, false);
        return true;
    }
    case okInterior: {
        const InteriorObject& in = *AsInterior(&path);
        if (in.isCircle && in.vertexCount >= 2) {
            // A circle interior is animated around its rim.
            const RealPoint* w = InteriorWorldVertices(&in);
            const Ext r = std::hypot(Ext(w[1].x) - w[0].x, Ext(w[1].y) - w[0].y);
            const Ext theta = 2 * kPi * i / (n > 0 ? n : 1);
            target = RealPoint{static_cast<float>(w[0].x + r * std::cos(theta)),
                               static_cast<float>(w[0].y - r * std::sin(theta))};
            return true;
        }
        const float f = static_cast<float>(i / last);
        if (onOwnPath)
            point->param1.real = f;
        target = AsPoint(point)->position;
        GetPointOnPolygon(path, f, target, a.edgeFractions);
        return true;
    }
    default:
        return false;
    }
}

} // namespace

bool AllocAnimationTable()
{
    FreeAnimationTable();
    void* block = nullptr;
    if (!AllocMemorySized(block, sizeof(AnimationEntry) * kAnimationTableEntries))
        return false;
    AnimationTable = static_cast<AnimationEntry*>(block);
    // The block is raw memory. Each entry has to be constructed before use, or FreeAnimationTable
    // would pass garbage edgeFractions pointers to FreeMemory.
    for (int i = 0; i < kAnimationTableEntries; ++i)
        new (&AnimationTable[i]) AnimationEntry();
    AnimationCount = 0;
    return true;
}

void FreeAnimationTable()
{
    // The entries own their edge fractions, so these go before the table that holds the pointers.
    if (AnimationTable)
        for (int i = 0; i < kAnimationTableEntries; ++i) {
            FreeMemory(AnimationTable[i].edgeFractions);
            AnimationTable[i].edgeFractions = nullptr;
        }
    FreeMemory(AnimationTable);
    AnimationTable = nullptr;
    AnimationCount = 0;
}

void RunMotionLoop(bool movement)
{
    if (!CurrentDravel)
        return;
    auto& run = GetDragEngineHooks().runMotionOnPane;
    if (run)
        run([movement] { RunFrames(movement); });
    else
        RunFrames(movement);
}

void AnimationStep(GeoObject* leader, DragParameters& params)
{
    // Zeroed first, so that every early return leaves the leader where it is.
    params.translation = RealPoint{0, 0};
    params.onOwnPath = 0;
    if (!AnimationTable)
        return;
    AnimationEntry* entry = nullptr;
    // Searched from the end, so the latest entry wins when a point is listed twice. Entries whose
    // path is already cleared are passed over.
    for (int k = std::min<int>(AnimationCount, kAnimationTableEntries) - 1; k >= 0 && !entry; --k)
        if (AnimationTable[k].point == leader && AnimationTable[k].path)
            entry = &AnimationTable[k];
    if (!entry || leader->kind != okPoint)
        return;
    AnimationEntry& a = *entry;
    const bool onOwnPath = IsPointOnPathOf(leader, a.path);
    const int32_t n = a.steps;
    int32_t counter = a.counter + 1;
    int32_t i = 0;
    switch (a.mode) {
    case amBackAndForth: {
        // For n = 4 the period is 6 and the counter's 0 to 5 give places 0, 1, 2, 3, 2, 1, so
        // neither end is shown twice. One step gives period 0 and the point stays at place 0.
        const int32_t period = 2 * (n - 1);
        counter = period > 0 ? counter % period : 0;
        i = counter < n ? counter : period - counter;
        break;
    }
    case amLimited:
        i = n > 0 ? counter % n : 0;
        counter = n > 0 ? counter % n : 0;
        // The step that brings remaining to 0 is still applied. Clearing MotionRunning ends the
        // motion for all entries, not just this one.
        if (--a.remaining <= 0) {
            if (!CurrentDravel || !CurrentDravel->pendingButton)
                services::Beep();
            MotionRunning = 0;
        }
        break;
    default:
        counter = n > 0 ? counter % n : 0;
        i = counter;
        break;
    }
    // Stored before the target is sought, so an undefined stretch of a locus is stepped through
    // rather than stuck at. Each call advances the entry, so a leader must be asked once per
    // frame.
    a.counter = static_cast<int16_t>(counter);
    RealPoint target;
    if (!TargetOf(a, i, onOwnPath, target))
        return;
    params.onOwnPath = onOwnPath ? 1 : 0;
    const RealPoint at = AsPoint(leader)->position;
    params.translation = RealPoint{static_cast<float>(Ext(target.x) - at.x), static_cast<float>(Ext(target.y) - at.y)};
}

void MovementStep(GeoObject* leader, DragParameters& params)
{
    params.translation = RealPoint{0, 0};
    if (!MovingButton || !MovementTable)
        return;
    int k = 0;
    bool found = false;
    // The position of the pair in the button's parent chain is the index into MovementTable, so
    // the table must be filled in chain order. A leader that is no pair's second object does not
    // move.
    for (LinkHandle h = MovingButton->parentChain; h != 0 && !found;) {
        LinkCell* cell = LinkCellAt(h);
        if (!cell)
            break;
        if (cell->second == leader) {
            found = true;
            break;
        }
        ++k;
        h = cell->next;
    }
    if (!found)
        return;
    params.translation = RealPoint{static_cast<float>(Ext(MovementStepIndex) * MovementTable[k].x),
                                   static_cast<float>(Ext(MovementStepIndex) * MovementTable[k].y)};
}

void EndMotion()
{
    Dravel& d = *CurrentDravel;
    // Read before EndDrag and before dragMode is restored, as the choice of cleanup depends on it.
    const bool wasMove = d.dragMode == dmMove;
    EndDrag(0);
    d.dragMode = SavedDragMode;
    if (wasMove) {
        FreeMemory(MovementTable);
        MovementTable = nullptr;
        MovingButton = nullptr;
        for (GeoObject* o = d.selection; o;) {
            // Taken before the object may leave the selection, since removal can change its link.
            GeoObject* next = o->selNext;
            if (o->hidden)
                RemoveFromSelection(o);
            o = next;
        }
        return;
    }
    DeselectAll();
    if (!AnimationTable)
        return;
    const int count = std::min<int>(AnimationCount, kAnimationTableEntries);
    for (int i = 0; i < count; ++i) {
        GeoObject* path = AnimationTable[i].path;
        if (!path)
            continue;
        // The points and their paths are selected again for the next Animate command.
        for (int j = count - 1; j >= i; --j) {
            AnimationEntry& e = AnimationTable[j];
            if (e.path != path)
                continue;
            if (e.point && e.point->defined && !e.point->hidden && !IsSelected(e.point))
                AddToSelection(e.point);
            if (j == i && path->defined && !path->hidden && !IsSelected(path))
                AddToSelection(path);
            e.path = nullptr;
        }
    }
    // The table itself stays for the next animation. Nulling the pointers keeps FreeAnimationTable
    // from freeing these blocks a second time.
    for (int i = 0; i < count; ++i) {
        FreeMemory(AnimationTable[i].edgeFractions);
        AnimationTable[i].edgeFractions = nullptr;
    }
}

void InstallAnimationServices()
{
    DragEngineHooks& h = GetDragEngineHooks();
    h.animationStep = AnimationStep;
    h.movementStep = MovementStep;
}

} // namespace vistrel
