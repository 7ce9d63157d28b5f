/*
 * Creates and performs the buttons of a drawing that move points, show or hide objects, run
 * animations and play a series of other buttons. NewActionButton turns a chain of objects, or the
 * entries in AnimationTable, into a record linked to its parents, and PerformActionButton later
 * reads that record back. Move and Animate fill global motion tables, begin a drag and hand over
 * to RunMotionLoop. A series is only queued on the current drawing; each call of RunSeriesStep
 * then performs one member and waits out its delay. Chains run through the objects' scratchNext
 * links, so an object can be in one chain at a time.
 */
#include "commands/action_buttons.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "commands/commands_services.h"
#include "commands/measurements.h"
#include "commands/mouse_tools.h"
#include "geometry/animation.h"
#include "geometry/drag_engine.h"
#include "geometry/drag_propagation.h"
#include "geometry/find_construction.h"
#include "geometry/locus.h"
#include "geometry/points_on_paths.h"
#include "model/dravel.h"
#include "model/payload_records.h"
#include "model/edit_commands.h"
#include "model/link_cells.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/region_redraw.h"
#include "model/render_hooks.h"
#include "model/services_hooks.h"
#include "model/shell_hooks.h"
#include "model/undo_records.h"
#include "render/auto_labels.h"
#include "render/markup/text_device.h"
#include "render/offworld.h"
#include "render/text_styles.h"
#include "render/trace_buffer.h"

namespace vistrel {

VISTREL_SERVICE_TABLE(ActionButtonHooks, GetActionButtonHooks)

namespace {

using Ext = long double;
constexpr Ext kPi = 3.14159265358979323846L;

constexpr int32_t kCannotMoveMessage = 1620;
constexpr int32_t kPathWouldMoveMessage = 1636;
constexpr int32_t kCannotAnimateMessage = 1652;
constexpr int16_t kFreeButtonError = 38;
constexpr int16_t kAnimationUndefinedError = 39;
constexpr int16_t kMoveUndefinedError = 44;
constexpr int16_t kNothingMovesError = 45;
constexpr int kMovePrompt = 36;
constexpr int kLimitedAnimationPrompt = 35;
constexpr int kAnimationPrompt = 32;
constexpr int32_t cmCopy = 24321;
constexpr int32_t kCopyText = 2130;
constexpr int kMostWaitPolls = 10000000;

// Messages of a button performed in a series are only beeps.
void Refuse(int16_t error)
{
    if (CurrentDravel && CurrentDravel->pendingButton)
        services::Beep();
    else
        ShowErrorMessage(error);
}

void ShowBlinking(int32_t title, GeoObject* blink)
{
    // The fallback dialog takes its text from the resource after the title, so 1620 as title
    // brings 1621 as message; the hook gets the title number alone.
    if (auto& f = GetDragEngineHooks().showMessageBlinkingObject)
        f(static_cast<int16_t>(title), blink);
    else
        MessageDialog(shell::ActiveWindow(), title, title + 1, static_cast<uint16_t>(mbOk | MessageIcon(3)), 0, 0);
}

void SetPrompt(int n)
{
    if (auto& f = GetMouseToolHooks().setStatusPrompt)
        f(n);
}

bool DragBegan() { return PointerMode == pmSelectionDrag; }

// Rounded to the nearest, halves to even, and kept within 16 bits.
int32_t Round16(Ext v)
{
    // NaN is the one value unequal to itself. It would pass through the clamp, and converting it
    // to an integer is undefined; infinities are clamped like other large values.
    if (!(v == v))
        return 0;
    return static_cast<int32_t>(std::clamp<Ext>(std::nearbyint(v), -32767, 32767));
}

// At least three steps, however short the path: a length of 550 at 3 units a step gives 183, a
// length of 4 gives 3.
int32_t StepsFor(Ext length, int d) { return std::max<int32_t>(3, Round16(length / d)); }

// The result lies in 0..n-1 for negative v too, where plain % would not: Mod(-90, 360) is 270. An
// n of zero or less gives 0.
int32_t Mod(int32_t v, int32_t n) { return n > 0 ? ((v % n) + n) % n : 0; }

RealPoint PositionOf(const GeoObject* o) { return o && o->kind == okPoint ? AsPoint(o)->position : RealPoint{}; }

void SetButtonName(ActionButton* b, const std::string& name)
{
    // strncpy writes no terminator when the name fills the space, so the last byte is set by hand;
    // longer names are cut.
    std::strncpy(b->label.text, name.c_str(), sizeof b->label.text - 1);
    b->label.text[sizeof b->label.text - 1] = 0;
}

// The chain's links, to be given back after a walk that reuses them.
std::vector<GeoObject*> ChainObjects(GeoObject* chain)
{
    std::vector<GeoObject*> v;
    for (GeoObject* o = chain; o; o = o->scratchNext)
        v.push_back(o);
    return v;
}

// The vector may hold only some of a chain's objects; those left out keep their old links, so the
// full list has to be relinked afterwards.
void RelinkChain(const std::vector<GeoObject*>& v)
{
    for (size_t i = 0; i < v.size(); ++i)
        v[i]->scratchNext = i + 1 < v.size() ? v[i + 1] : nullptr;
}

// Every moving point of a Move button must move by itself; the first that
// cannot is shown. The chain is given back in its order.
bool MovingPointsAreFree(GeoObject* chain)
{
    // The chain alternates destination, moving point, so the moving points sit at indexes 1, 3, 5.
    // They are relinked as a chain of their own for PropagateMove, whose visit states are then
    // read back. The loop ends by flag instead of returning, so that the caller's chain is
    // restored on failure too.
    const std::vector<GeoObject*> all = ChainObjects(chain);
    std::vector<GeoObject*> moving;
    for (size_t i = 1; i < all.size(); i += 2)
        moving.push_back(all[i]);
    RelinkChain(moving);
    PropagateMove(moving.empty() ? nullptr : moving.front(), dmMove, 0);
    bool free = true;
    for (size_t i = 1; i < all.size() && free; i += 2) {
        if (GetVisitState(all[i]) != vsSelfMoving) {
            SetMessageParams(GetObjectLabel(all[i]), GetObjectLabel(all[i - 1]));
            ShowBlinking(kCannotMoveMessage, all[i]);
            free = false;
        }
    }
    RelinkChain(all);
    return free;
}

void PlaceButton(ActionButton* b)
{
    MeasureLabel(b);
    const POINT at = FindFreeTextSlot(okButton);
    // The icon sets the least height and a taller label raises it; a thick frame needs one more.
    // MeasureLabel must have run first, as it supplies the label's width and height.
    int h = std::max<int>(b->labelHeight + 5, ButtonIconWidth - 1);
    if (b->lineWeight == lwThick)
        ++h;
    b->bounds = RECT{at.x, at.y, ClampLongToInt16(at.x + b->labelWidth + ButtonIconWidth + 6, false),
                     ClampLongToInt16(at.y + h, false)};
}

// Animation steps of one entry -------------------------------------------------------------

void PrepareEntry(AnimationEntry& a)
{
    // Turns the point's present place on its path into a step number, so that the motion starts
    // where the point stands. Speeds 0, 1 and 2 advance about 1, 3 and 5 units a step. The edge
    // fractions belong to the entry and are freed before new ones are made.
    const int d = a.speed == 0 ? 1 : a.speed == 1 ? 3 : 5;
    GeoObject* path = a.path;
    const RealPoint p = PositionOf(a.point);
    int32_t steps = 3;
    int32_t counter = 0;
    FreeMemory(a.edgeFractions);
    a.edgeFractions = nullptr;
    switch (path->kind) {
    case okStraight:
    case okAxis: {
        const StraightObject& s = *AsStraight(path);
        const Ext len = std::sqrt(Ext(s.dx) * s.dx + Ext(s.dy) * s.dy);
        const bool horizontal = std::fabs(s.dx) >= std::fabs(s.dy);
        if (path->kind == okStraight && s.straightKind == strSegment) {
            // The extra step lets the counter reach both ends. A length of 100 at speed 1 gives 33
            // + 1 = 34 steps, and a point in the middle starts at 0.5 * 33 = 16.5, rounded to 16.
            steps = StepsFor(len, d) + 1;
            // Dividing by the larger of the two components avoids a near-zero divisor; a segment
            // of no length gives 0.
            const Ext along = horizontal ? (s.dx == 0 ? 0 : (Ext(p.x) - s.position.x) / s.dx)
                                         : (s.dy == 0 ? 0 : (Ext(p.y) - s.position.y) / s.dy);
            counter = std::clamp<int32_t>(Round16(along * (steps - 1)), 0, steps);
        } else {
            // A line, ray or axis has no end, so a stretch of 550 units is used, measured in
            // multiples of the direction vector and centred between the two defining points. With
            // a vector 110 long, scale is 5 and start is -2, covering -2 to 3; a ray is moved up
            // to cover 0 to 5.
            steps = StepsFor(550, d);
            a.scale = len > 0 ? static_cast<float>(550 / len) : 0;
            a.start = static_cast<float>(0.5 - Ext(a.scale) / 2);
            if (path->kind == okStraight && s.straightKind == strRay && a.start < 0)
                a.start = 0;
            Ext t = 0;
            if (len > 0)
                t = ((Ext(p.x) - s.position.x) * s.dx + (Ext(p.y) - s.position.y) * s.dy) / (len * len);
            t = std::clamp<Ext>(t, a.start, Ext(a.start) + a.scale);
            counter = a.scale > 0 ? Round16(steps * (t - a.start) / a.scale) : 0;
        }
        break;
    }
    case okCircle: {
        const CircleObject& c = *AsCircle(path);
        steps = StepsFor(2 * kPi * std::fabs(c.radius), d);
        // The bearing clockwise from straight up, in whole degrees.
        Ext deg = std::atan2(Ext(p.x) - c.position.x, c.position.y - Ext(p.y)) * 180 / kPi;
        int32_t whole = Mod(Round16(deg), 360);
        // Converts the bearing to a fraction of a turn counted anticlockwise from the right. With
        // 100 steps, a point straight up has bearing 0, giving 125 and, after Mod, 25; a point at
        // the right has 90, giving 100 and so 0.
        counter = Mod(Round16(steps * Ext(450 - whole) / 360), steps);
        break;
    }
    case okInterior: {
        const InteriorObject& in = *AsInterior(path);
        if (in.isCircle && in.vertexCount >= 2) {
            const RealPoint* w = InteriorWorldVertices(&in);
            // A circle's interior keeps the centre and a point of the circumference as its two
            // vertices, so the radius is the distance between them.
            const Ext r = std::hypot(Ext(w[1].x) - w[0].x, Ext(w[1].y) - w[0].y);
            steps = StepsFor(2 * kPi * r, d);
            Ext deg = std::atan2(Ext(p.x) - w[0].x, w[0].y - Ext(p.y)) * 180 / kPi;
            counter = Mod(Round16(steps * Ext(450 - Mod(Round16(deg), 360)) / 360), steps);
            break;
        }
        // This length is used when no block can be had for the fractions; the entry then goes on
        // with edgeFractions null.
        int32_t perimeter = 300;
        void* block = nullptr;
        if (AllocMemorySized(block, sizeof(float) * kEdgeFractionBlockSlots)) {
            a.edgeFractions = static_cast<float*>(block);
            // A polygon of more corners than the block holds uses its own fractions.
            if (!GetPolygonEdgeFractions(perimeter, a.edgeFractions, kEdgeFractionBlockSlots, *path)) {
                FreeMemory(a.edgeFractions);
                a.edgeFractions = nullptr;
            }
        }
        steps = StepsFor(perimeter, d);
        float t = 0;
        RealPoint foot;
        POINT s;
        RealPointToPoint(p, s);
        if (in.vertexCount > 0)
            ProjectOnPolygon(s, *path, t, false, foot);
        // A fraction of 1 wraps to step 0, the corner where the outline closes.
        counter = Mod(Round16(steps * Ext(t)), steps);
        break;
    }
    case okArc:
    case okArcInterior: {
        const ArcObject& arc = *AsArc(path);
        // Eight angle units make a full turn, hence the pi / 4. Two units at radius 100 are a
        // quarter circle, about 157 long.
        const Ext length = (Ext(arc.startAngle) - arc.endAngle) * kPi / 4 * std::fabs(arc.radius);
        float t = 1;
        RealPoint foot;
        ProjectOnArcInterior(p, *path, t, false, foot);
        Ext m = Ext(t) - 1;
        if (path->kind == okArc) {
            steps = StepsFor(length, d);
        } else if (path->typeId == tiSector) {
            const Ext total = 2 * Ext(arc.radius) + length;
            a.start = total > 0 ? static_cast<float>(length / total) : 0;
            steps = StepsFor(total, d);
            // For a sector t runs 1..2 along the arc and beyond 2 along the two radii, and start
            // is the arc's share of the outline. At radius 100 with a quarter arc, start is 157 /
            // 357 = 0.44, so t = 3 becomes 0.44 + 0.5 * 0.56 = 0.72.
            m = t > 2 ? a.start + (Ext(t) - 2) / 2 * (1 - a.start) : Ext(a.start) * (Ext(t) - 1);
        } else {
            const Ext chord = std::hypot(Ext(arc.startPoint.x) - arc.endPoint.x, Ext(arc.startPoint.y) - arc.endPoint.y);
            const Ext total = length + chord;
            a.start = total > 0 ? static_cast<float>(chord / total) : 0;
            steps = StepsFor(total, d);
            // The chord first (0..1), then the arc (1..2) from where the chord ends.
            m = t > 1 ? a.start + (Ext(t) - 1) * (1 - a.start) : Ext(t) * a.start;
        }
        // The reciprocal stretches a fraction within the first part back to 0..1; a first part of
        // no length gets 0 to avoid dividing by zero.
        if (path->kind == okArcInterior)
            a.scale = a.start > 0 ? 1 / a.start : 0;
        counter = Mod(Round16(steps * m), steps);
        break;
    }
    case okPointLocus: {
        steps = StepsFor(GetLocusLength(*path), d);
        // A point constructed on this very locus already carries its parameter, which is used as
        // it is. For other points the parameter is found by projecting their screen position.
        float t = a.point->construction == ckPointOnLocus && GetNthParent(a.point, 1) == path ? a.point->param1.real
                                                                                             : 0.0f;
        if (a.point->construction != ckPointOnLocus || GetNthParent(a.point, 1) != path) {
            POINT s;
            RealPointToPoint(p, s);
            RealPoint foot;
            ProjectOnLocus(s, *path, t, foot);
        }
        counter = Mod(Round16(steps * Ext(t)), steps);
        break;
    }
    default:
        break;
    }
    // The fields are 16 bits wide, so very long paths are held to 32767 steps.
    a.steps = static_cast<int16_t>(std::clamp<int32_t>(steps, 3, 32767));
    a.counter = static_cast<int16_t>(std::clamp<int32_t>(counter, 0, 32767));
    a.remaining = a.steps;
}

void CopyEntryToButton(const AnimationEntry& a, StoredAnimationEntry& s)
{
    // Start, scale and edge fractions are not stored; PrepareEntry works them out again from the
    // path before each run.
    s.point = a.point;
    s.path = a.path;
    s.step = a.counter;
    s.remaining = a.remaining;
    s.steps = a.steps;
    s.speed = a.speed;
    s.direction = a.mode;
}

void CopyEntryFromButton(const StoredAnimationEntry& s, AnimationEntry& a)
{
    // The old block must be freed before the assignment below wipes its pointer. Speed and
    // direction are then limited to the values the code handles, whatever the record holds.
    FreeMemory(a.edgeFractions);
    a = AnimationEntry{};
    a.point = s.point;
    a.path = s.path;
    a.counter = s.step;
    a.remaining = s.remaining;
    a.steps = s.steps;
    a.speed = std::min<uint8_t>(s.speed, 2);
    a.mode = std::min<uint8_t>(s.direction, amLimited);
}

// Perform --------------------------------------------------------------------------------

void PerformMove(ActionButton* b)
{
    Dravel& d = *CurrentDravel;
    // The count packs two numbers, as NewActionButton wrote them: speed 2 with 3 pairs is 2 * 256
    // + 3 = 515.
    const int speed = (b->count >> 8) & 0xFF;
    const int pairs = b->count & 0xFF;
    std::vector<std::pair<GeoObject*, GeoObject*>> cells;   // (destination, moving point)
    for (LinkHandle h = b->parentChain; h != 0 && static_cast<int>(cells.size()) < pairs;) {
        LinkCell* c = LinkCellAt(h);
        if (!c)
            break;
        cells.push_back({c->first, c->second});
        h = c->next;
    }
    // A parent chain shorter than the count, or no pair at all, counts as undefined too. The
    // checks come before DeselectAll, so a refused button leaves the selection alone.
    bool undefined = static_cast<int>(cells.size()) < pairs || pairs == 0;
    for (auto& [destination, moving] : cells)
        undefined = undefined || !destination || !moving || destination->kind != okPoint || moving->kind != okPoint ||
                    !destination->defined || !moving->defined;
    if (undefined) {
        Refuse(kMoveUndefinedError);
        return;
    }
    DeselectAll();
    void* block = nullptr;
    if (!AllocMemorySized(block, sizeof(RealPoint) * static_cast<size_t>(pairs))) {
        services::Beep();
        return;
    }
    // The table is global because the motion reads it. It is freed here only on the paths where no
    // motion starts.
    MovementTable = static_cast<RealPoint*>(block);
    Ext longest = -1;
    for (int k = 0; k < pairs; ++k) {
        const RealPoint to = AsPoint(cells[k].first)->position, from = AsPoint(cells[k].second)->position;
        MovementTable[k] = RealPoint{static_cast<float>(Ext(to.x) - from.x), static_cast<float>(Ext(to.y) - from.y)};
        longest = std::max(longest, Ext(MovementTable[k].x) * MovementTable[k].x +
                                        Ext(MovementTable[k].y) * MovementTable[k].y);
        // One point may be the moving point of several pairs but must be selected once.
        if (!IsSelected(cells[k].second))
            AddToSelection(cells[k].second);
    }
    MovingButton = b;
    // The value is a squared length, so this refuses when every point is already within one unit
    // of its destination.
    if (longest < 1) {
        Refuse(kNothingMovesError);
        FreeMemory(MovementTable);
        MovementTable = nullptr;
        MovingButton = nullptr;
        return;
    }
    // Speed 3 is the instant move: no steps, and the table keeps whole displacements. Otherwise
    // the longest way sets the step count for all pairs, so the points arrive together. A move of
    // (30, 40) is 50 long; at speed 1 that is 17 steps of about (1.76, 2.35).
    if (speed == 3) {
        MovementSteps = 0;
    } else {
        const int per = speed == 0 ? 1 : speed == 1 ? 3 : 5;
        MovementSteps = static_cast<int16_t>(std::max<int32_t>(3, Round16(std::sqrt(longest) / per)));
        for (int k = 0; k < pairs; ++k)
            MovementTable[k] = RealPoint{MovementTable[k].x / MovementSteps, MovementTable[k].y / MovementSteps};
    }
    SavedDragMode = d.dragMode;
    d.dragMode = dmMove;
    BeginDrag(0);
    // BeginDrag reports nothing back; whether it took hold shows in the pointer mode. If it did
    // not, the drag mode and the tables are put back.
    if (DragBegan()) {
        MotionRunning = 1;
        SetPrompt(kMovePrompt);
        RunMotionLoop(true);
    } else {
        d.dragMode = SavedDragMode;
        FreeMemory(MovementTable);
        MovementTable = nullptr;
        MovingButton = nullptr;
    }
}

void PerformShow(ActionButton* b)
{
    GeoObject* head = nullptr;
    GeoObject* tail = nullptr;
    ForEachInChain(b->parentChain, [&](GeoObject* o) {
        if (o->hidden)
            AppendToChain(head, tail, o);
    });
    // Only the hidden objects go into the undo record. The second walk below selects the ones that
    // were visible already as well, but not while a series is pending.
    if (head)
        ShowObjects(head, 1, 0);
    if (CurrentDravel->pendingButton)
        return;
    ForEachInChain(b->parentChain, [&](GeoObject* o) {
        if (o->defined && !o->hidden && !IsSelected(o))
            AddToSelection(o);
    });
}

void PerformHide(ActionButton* b)
{
    GeoObject* head = nullptr;
    GeoObject* tail = nullptr;
    ForEachInChain(b->parentChain, [&](GeoObject* o) {
        if (!o->hidden)
            AppendToChain(head, tail, o);
    });
    // With nothing left to hide, the selection stays as it is.
    if (!head)
        return;
    DeselectAll();
    HideObjects(head, true, nullptr);
}

void PerformAnimate(ActionButton* b)
{
    Dravel& d = *CurrentDravel;
    if (!AnimationTable)
        return;
    DeselectAll();
    // Limited by the button's count, by the entries its record holds and by the size of the table,
    // so neither array is overrun.
    AnimationCount = static_cast<int16_t>(std::clamp<int>(std::min<int>(b->count, b->entryCount), 0, kAnimationTableEntries));
    const StoredAnimationEntry* stored = ButtonEntries(b);
    for (int i = 0; i < AnimationCount; ++i)
        CopyEntryFromButton(stored[i], AnimationTable[i]);
    for (int i = 0; i < AnimationCount; ++i) {
        AnimationEntry& a = AnimationTable[i];
        if (!a.point || !a.path || !a.point->defined || !a.path->defined || a.point->kind != okPoint) {
            Refuse(kAnimationUndefinedError);
            return;
        }
        if (!IsSelected(a.point))
            AddToSelection(a.point);
    }
    if (AnimationCount == 0)
        return;
    SavedDragMode = d.dragMode;
    d.dragMode = dmAnimate;
    BeginDrag(0);
    if (DragBegan())
        PrepareAnimationSteps();
    else
        d.dragMode = SavedDragMode;
}

// Set while a series step performs its member: a series started there is
// asked for as much as the one that runs it.
bool StepOfUnaskedSeries = false;

void PerformSeries(ActionButton* b)
{
    Dravel& d = *CurrentDravel;
    services::ResetStatusPrompt();
    if (d.pendingButton == b) {
        if (!StepOfUnaskedSeries)
            b->unasked = 0;   // the user asks for the series the file queued
        return;
    }
    b->unasked = StepOfUnaskedSeries ? 1 : 0;
    // Series nest like a stack: each remembers the one it interrupts and the step reached there,
    // and RunSeriesStep restores both when it ends. Nothing is performed here.
    b->outerSeries = d.pendingButton;
    b->outerPosition = d.pendingButtonStep;
    d.pendingButtonStep = 0;
    d.pendingButton = b;
}

} // namespace

bool IsLiveButton(const GeoObject* obj)
{
    if (!obj || !CurrentDravel || obj->kind != okButton || obj->deletedTag != 0)
        return false;
    for (const GeoObject* o = CurrentDravel->objects; o; o = o->next)
        if (o == obj)
            return true;
    return false;
}

bool IsSeriesButton(const GeoObject* obj) { return IsLiveButton(obj) && AsButton(obj)->buttonType == abSeries; }

bool AskMoveSpeed(uint8_t& speed)
{
    // Speed 2 stands when Shift skips the question or no dialog is installed; false means the
    // dialog was given up.
    speed = 2;
    if (ShiftDown)
        return true;
    auto& f = GetActionButtonHooks().runMoveSpeedDialog;
    return f ? f(speed) : true;
}

bool NewActionButton(GeoObject* chain, ActionButton*& button, uint8_t type)
{
    button = nullptr;
    Dravel* d = CurrentDravel;
    if (!d || type > abPlaySound)
        return false;
    uint8_t speed = 2;
    const int16_t length = ChainLength(chain);
    if (type == abMove) {
        // The points are checked before the user is asked for a speed. For a Move button the chain
        // must run destination, moving point, and so on.
        if (length < 2 || !MovingPointsAreFree(chain) || !AskMoveSpeed(speed))
            return false;
        shell::UpdateMainWindow();
    }
    // An Animate button takes its entries from AnimationTable and ignores the chain, so the table
    // must be filled beforehand.
    const int16_t entries = type == abAnimate ? static_cast<int16_t>(std::clamp<int>(AnimationCount, 0, kAnimationTableEntries)) : 0;
    if (type == abAnimate && (!AnimationTable || entries == 0))
        return false;
    ActionButton* b = NewButtonRecord(tiActionButton, ckActionButton, entries, 0);
    if (!b)
        return false;
    const NewObjectPreferences prefs = services::GetNewObjectPreferences();
    ClearObjectLabel(b->label);
    SetButtonName(b, ResString(kButtonNameBase + type));
    b->defined = 1;
    b->labelShown = 1;
    b->construction = ckActionButton;
    b->typeId = tiActionButton;
    b->textStyle = prefs.labelStyle;
    b->lineWeight = d->newLineWeight;
    b->param1.number = 0;
    b->buttonType = type;
    bool linked = true;
    if (type == abAnimate) {
        b->count = entries;
        StoredAnimationEntry* stored = ButtonEntries(b);
        LinkHandle tail = 0;
        for (int i = 0; i < entries && linked; ++i) {
            CopyEntryToButton(AnimationTable[i], stored[i]);
            const LinkHandle cell = AllocLinkCell();
            if (cell == 0) {
                linked = false;
                break;
            }
            LinkCell* c = LinkCellAt(cell);
            c->next = 0;
            c->first = AnimationTable[i].point;
            c->second = AnimationTable[i].path;
            // Cells are added at the tail so that cell i and stored entry i describe the same
            // point and path. The first has no predecessor and becomes the head.
            if (LinkCell* t = LinkCellAt(tail))
                t->next = cell;
            else
                b->parentChain = cell;
            tail = cell;
            linked = AddDependent(AnimationTable[i].point, b) && AddDependent(AnimationTable[i].path, b);
        }
    } else {
        const int16_t pairs = static_cast<int16_t>(length / 2);
        b->count = type == abMove ? static_cast<int16_t>(speed * 256 + pairs) : length;
        // A Move button takes whole pairs only.
        GeoObject* cut = nullptr;
        // With five objects there are two pairs: the loop stops at the fourth, and the fifth is
        // unhooked while the parents are set. The link is put back at once because the chain
        // belongs to the caller.
        if (type == abMove && length % 2) {
            GeoObject* o = chain;
            for (int i = 1; i < length - 1; ++i)
                o = o->scratchNext;
            cut = o;
        }
        GeoObject* rest = cut ? cut->scratchNext : nullptr;
        if (cut)
            cut->scratchNext = nullptr;
        linked = SetParentsFromList(chain, b);
        if (cut)
            cut->scratchNext = rest;
        // A single pair names the button after its moving point and destination; if that is too
        // long for a label, the general name stays.
        if (type == abMove && pairs == 1) {
            const std::string name = ResString(kButtonNameBase) + " " + chain->scratchNext->label.text + ResString(2482) +
                                     chain->label.text;
            if (name.size() <= kLabelTextMax)
                SetButtonName(b, name);
        }
    }
    if (!linked) {
        // The parents are told while the chain that lists them still exists; only then are the
        // links and the record freed.
        UnregisterFromParents(b);
        FreeLinkChain(b->parentChain);
        b->parentChain = 0;
        FreeObjectRecord(b);
        return false;
    }
    PlaceButton(b);
    AddObject(b);
    if (!b->hidden)
        render::DrawObject(b);
    DeselectAll();
    AddToSelection(b);
    if (UndoRecording)
        PushObjectUndo(b, uaCreate);
    button = b;
    return true;
}

void PerformActionButton(GeoObject* obj)
{
    if (!IsLiveButton(obj))
        return;
    ActionButton* b = AsButton(obj);
    if (b->construction == ckFree) {
        Refuse(kFreeButtonError);
        return;
    }
    switch (b->buttonType) {
    case abMove: PerformMove(b); break;
    case abShow: PerformShow(b); break;
    case abHide: PerformHide(b); break;
    case abAnimate: PerformAnimate(b); break;
    case abSeries: PerformSeries(b); break;
    default: break;
    }
}

void RunSeriesStep()
{
    Dravel* d = CurrentDravel;
    // The pending button may have been deleted since the last step; the series is then dropped.
    if (!d || !IsSeriesButton(d->pendingButton)) {
        if (d)
            d->pendingButton = nullptr;
        return;
    }
    ActionButton* s = AsButton(d->pendingButton);
    // With three members the steps 0, 1 and 2 ask for parents 3, 2 and 1.
    const int32_t k = int32_t{s->count} - d->pendingButtonStep;
    d->pendingButtonStep = static_cast<int16_t>(d->pendingButtonStep + 1);
    // Counted from the head of the parent chain, which lists the last
    // selected first: the first selected member runs first.
    GeoObject* member = k >= 1 ? GetNthParent(s, k) : nullptr;
    // Read before the block below clears it at the last step.
    const bool unasked = s->unasked != 0;
    // The series is taken off before its last member runs. If that member is itself a series, it
    // then records the outer one as its predecessor and not this finished one.
    if (d->pendingButtonStep >= s->count || k < 1) {
        d->pendingButtonStep = s->outerPosition;
        d->pendingButton = s->outerSeries;
        s->outerSeries = nullptr;
        s->outerPosition = 0;
        s->unasked = 0;
    }
    if (!member)
        return;
    uint32_t delay = 0;
    if (member->kind == okPicture) {
        // Opening a drawing must not start another program by itself.
        if (auto& f = GetMouseToolHooks().activateOleObject; f && !unasked)
            f(member, -1);
        delay = static_cast<uint32_t>(std::max<int16_t>(AsPicture(member)->delay, 0));
    } else {
        // Old traces are wiped before a button acts; a nested series only queues itself, so they
        // may stay until its first member.
        if ((InteractionModes & imTracesShown) && !IsSeriesButton(member))
            StopAnimation();
        StepOfUnaskedSeries = unasked;
        PerformActionButton(member);
        StepOfUnaskedSeries = false;
        delay = static_cast<uint32_t>(std::max<int16_t>(member->param1.words[0], 0));
    }
    shell::UpdateMainWindow();
    BeginBusyCursor();
    // Delays are in whole seconds and negative ones count as 0; the largest, 32767, still fits in
    // 32 bits as milliseconds.
    const uint32_t ms = delay * 1000;
    if (auto& wait = GetActionButtonHooks().waitForClick) {
        wait(ms);
    } else {
        const uint32_t start = shell::TickCount();
        // Unsigned subtraction stays right when the tick count wraps, and the limit on polls ends
        // the wait even if the clock stands still. A mouse press ends it early.
        for (int polls = 0; shell::TickCount() - start < ms && polls < kMostWaitPolls; ++polls) {
            if (static_cast<int32_t>(shell::TickCount() - static_cast<uint32_t>(BusyDueTick)) >= 0)
                StepBusyCursor();
            if (shell::IsMouseDown())
                break;
        }
    }
    EndBusyCursor();
}

GeoObject* ShowObjects(GeoObject* chain, uint8_t deselect, uint8_t select)
{
    if (!chain)
        return nullptr;
    if (deselect)
        DeselectAll();
    const int16_t n = ChainLength(chain);
    // Allocated before any object changes, so without memory nothing is shown.
    UndoRecord* record = NewUndoRecord(uaShow, n);
    if (!record)
        return nullptr;
    {
        construct::MarksOff marks;
        int16_t commonType = kNoCommonType;
        uint8_t plural = 0;
        int i = 0;
        for (GeoObject* o = chain; o; o = o->scratchNext) {
            record->plain()[i++] = o;
            o->hidden = 0;
            render::DrawObject(o);
            MergeCommonType(o, commonType, plural);
        }
        record->count = static_cast<uint16_t>(i);
        record->commonType = commonType;
        record->plural = plural;
        // Inside undo, redo or a script tool no record is kept.
        if (UndoRecording)
            PushUndoRecord(record);
        else
            FreeUndoRecord(record, false, false);
    }
    if (select)
        for (GeoObject* o = chain; o; o = o->scratchNext)
            if (!IsSelected(o))
                AddToSelection(o);
    return chain;
}

void StopAnimation()
{
    if (!RectIsEmpty(TraceHeader.bounds) && TraceHeader.dravel) {
        Dravel* owner = TraceHeader.dravel;
        // The bounds are copied before the trace buffer is cleared, then widened by 5 on each side
        // for the repair.
        RECT r = TraceHeader.bounds;
        r = RECT{ClampLongToInt16(r.left - 5, false), ClampLongToInt16(r.top - 5, false),
                 ClampLongToInt16(r.right + 5, false), ClampLongToInt16(r.bottom + 5, false)};
        ClearTraceBuffer();
        // The traces may belong to another drawing than the current one, and the redraw works on
        // the current one.
        Dravel* previous = SelectCurrentDravel(owner);
        {
            construct::MarksOff marks;
            if (WindowDC) {
                CurrentDC = WindowDC;
                WindowDC->FillRect(DevRect{r.left, r.top, r.right, r.bottom}, BackgroundBrush);
            }
            RedrawObjectsInRect(r, false);
        }
        if (previous != owner)
            SelectCurrentDravel(previous);
    } else {
        ClearTraceBuffer();
    }
    InteractionModes = static_cast<uint16_t>(InteractionModes & ~imTracesShown);
    if (auto& f = GetLabelServiceHooks().setMenuCommandText)
        f(cmCopy, ResString(kCopyText), true);
    SelectionChanged = 1;
}

void PrepareAnimationSteps()
{
    if (!AnimationTable)
        return;
    bool limited = false;
    for (int i = 0; i < AnimationCount; ++i) {
        AnimationEntry& a = AnimationTable[i];
        if (!a.point || !a.path)
            continue;
        PrepareEntry(a);
        // One limited entry is enough to bring up the prompt for limited animations.
        limited = limited || a.mode == amLimited;
    }
    MotionRunning = 1;
    SetPrompt(limited ? kLimitedAnimationPrompt : kAnimationPrompt);
    RunMotionLoop(false);
}

void ActionButtonCommand(int32_t id)
{
    if (!CurrentDravel)
        return;
    ActionButton* made = nullptr;
    switch (id) {
    case cmEditButtonMove:
        NewActionButton(SelectionAsChain(false), made, abMove);
        break;
    case cmEditButtonAnimate:
        StartAnimation(1);
        break;
    case cmEditButtonHideShow:
        if (NewActionButton(SelectionAsChain(false), made, abShow)) {
            // Making the Show button leaves it as the only selection; selecting its parents brings
            // back the same objects for the Hide button.
            SelectParents();
            NewActionButton(SelectionAsChain(false), made, abHide);
        }
        break;
    case cmEditButtonSeries:
        NewActionButton(SelectionAsChain(false), made, abSeries);
        break;
    case cmEditButtonPerform:
        if (CurrentDravel->selection)
            PerformActionButton(CurrentDravel->selection);
        break;
    default:
        break;
    }
}

void InstallActionButtonServices()
{
    // Must run before a button is performed: the drag engine reads and sets the pointer mode
    // through these hooks, and DragBegan looks at that same mode.
    DragEngineHooks& drag = GetDragEngineHooks();
    // The pointer mode is the commands': a motion runs while it is pmSelectionDrag.
    drag.selectionDragging = [] { return PointerMode == pmSelectionDrag; };
    drag.setSelectionDragging = [](bool on) { PointerMode = on ? pmSelectionDrag : pmIdle; };
    drag.stopAnimation = StopAnimation;
    GetMouseToolHooks().performActionButton = PerformActionButton;
}

} // namespace vistrel
