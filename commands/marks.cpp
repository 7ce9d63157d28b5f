/*
 * Turns a chain of selected objects into marks: a Mark routine walks the chain through
 * scratchNext, takes the objects that fit, stores them through SetMarkSlot and animates them on
 * CurrentDC. If the chain lacks what is needed, the routine returns before it changes a slot or a
 * setting. SetMarkSlot recomputes the isMarked flags, so these are derived data and the slots and
 * custom transformation steps are their source. The animations block the caller and are left out
 * without a CurrentDC, while the marking itself still happens.
 */
#include "commands/marks.h"

#include <chrono>
#include <thread>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "commands/commands_services.h"
#include "model/numeric_helpers.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "platform/device_context.h"
#include "render/markup/text_device.h"
#include "render/object_names.h"

namespace vistrel {

uint8_t RotationKind = 0;
uint8_t DilationKind = 0;
uint8_t TranslateForm = 0;
uint8_t TranslateUseMarkedAngle = 0;
uint8_t TranslateUseMarkedFirst = 0;
uint8_t TranslateUseMarkedSecond = 0;
uint8_t VectorMarkMode = 0;
uint8_t MarkRatioOfPoints = 0;

namespace {

// The feedback delays block the program, as the marks' animations always did.
void Wait(int ms)
{
    // The hook runs before the sleep so that the figure just drawn is visible during the delay.
    if (auto& f = GetMarkHooks().showNow)
        f();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A negative by shrinks the rectangle, which is how the animations run backwards.
DevRect Grown(const DevRect& r, int by) { return DevRect{r.left - by, r.top - by, r.right + by, r.bottom + by}; }

// Black on R2_NOTXORPEN inverts what lies under it; the previous state of the
// context comes back afterwards.
class InvertingFeedback {
public:
    explicit InvertingFeedback(DeviceContext& dc, int penWidth = 0)
        : dc_(dc), rop_(dc.SetRop2(Rop2::NotXorPen)), pen_(dc.SelectPen(Pen::Solid(kBlack, penWidth))),
          brush_(dc.SelectBrush(Brush::BlackBrush()))
    {
    }
    ~InvertingFeedback()
    {
        dc_.SelectBrush(brush_);
        dc_.SelectPen(pen_);
        dc_.SetRop2(rop_);
    }

private:
    // Members are initialised in this order, and the three below it are filled by calls on dc_, so
    // dc_ must stay first.
    DeviceContext& dc_;
    Rop2 rop_;
    Pen pen_;
    Brush brush_;
};

} // namespace

VISTREL_SERVICE_TABLE(MarkHooks, GetMarkHooks)

void RefreshMarkedFlags()
{
    Dravel* d = CurrentDravel;
    if (!d)
        return;
    // Clear everything first, then set: an object can sit in several slots or steps, so one slot's
    // change alone can't tell whether its flag should go.
    for (GeoObject* o = d->objects; o; o = o->next)
        o->isMarked = 0;
    for (GeoObject* o : d->marks)
        if (o)
            o->isMarked = 1;
    for (CustomTransformation* t = d->customTransforms; t; t = t->next)
        for (int s = 0; s < t->stepCount; ++s)
            for (GeoObject* o : t->steps()[s].objects)
                if (o)
                    o->isMarked = 1;
}

void SetMarkSlot(MarkSlot slot, GeoObject* obj)
{
    Dravel* d = CurrentDravel;
    if (!d || slot >= kMarkSlotCount)
        return;
    // If the old object is still in another slot or in a step, the refresh below sets its flag
    // again.
    if (GeoObject* old = d->marks[slot])
        old->isMarked = 0;
    d->marks[slot] = obj;
    RefreshMarkedFlags();
    SelectionChanged = 1;
}

void FlashAndMark(GeoObject* obj, MarkSlot slot)
{
    // A null object leaves the slot as it is; to empty a slot, call SetMarkSlot with null.
    if (!obj)
        return;
    if (CurrentDC) {
        const RECT& b = obj->bounds;
        const DevRect r{b.left, b.top, b.right, b.bottom};
        // The number of inversions must stay even or the bounds remain inverted. There is no wait
        // after the fourth, which only restores the picture.
        for (int i = 0; i < 4; ++i) {
            CurrentDC->InvertRect(r);
            if (i < 3)
                Wait(8);
        }
    }
    SetMarkSlot(slot, obj);
}

void MarkCentre(GeoObject* chain)
{
    GeoObject* p = FirstObjectOfKind(chain, okPoint, okPoint);
    if (!p)
        return;
    if (CurrentDC) {
        InvertingFeedback feedback(*CurrentDC);
        const RECT& b = p->bounds;
        DevRect r{b.left, b.top, b.right, b.bottom};
        // The rings are drawn 4, 8, 12, 16 and 20 pixels outside the bounds and stay visible
        // together. The second loop starts with the ring at 20, which r still holds, and draws
        // each one again to erase it, so both loops need the same count and step.
        for (int i = 0; i < 5; ++i) {
            r = Grown(r, 4);
            Wait(50);
            CurrentDC->Ellipse(r);
        }
        for (int i = 0; i < 5; ++i) {
            CurrentDC->Ellipse(r);
            Wait(50);
            r = Grown(r, -4);
        }
    }
    SetMarkSlot(msCentre, p);
}

void MarkMirror(GeoObject* chain)
{
    GeoObject* m = FirstObjectOfKind(chain, okStraight, okAxis);
    if (!m)
        return;
    const StraightObject* s = AsStraight(m);
    // An x of 0x7FFF in either anchor means there is no place to draw; the mark is still set
    // below.
    const bool visible = s->labelAnchor1.x != 0x7FFF && s->labelAnchor2.x != 0x7FFF;
    if (visible && CurrentDC) {
        // Right and bottom are exclusive, so +3 against -2 gives a 5 by 5 square with the anchor
        // in its middle pixel.
        auto square = [](POINT c) { return DevRect{c.x - 2, c.y - 2, c.x + 3, c.y + 3}; };
        DevRect a = square(s->labelAnchor1), b = square(s->labelAnchor2);
        for (int i = 0; i < 5; ++i) {
            a = Grown(a, 4);
            b = Grown(b, 4);
            Wait(20);
            CurrentDC->InvertRect(a);
            CurrentDC->InvertRect(b);
        }
        for (int i = 0; i < 5; ++i) {
            CurrentDC->InvertRect(a);
            CurrentDC->InvertRect(b);
            Wait(20);
            a = Grown(a, -4);
            b = Grown(b, -4);
        }
    }
    SetMarkSlot(msMirror, m);
}

namespace {

// The search starts behind the given object, and a null start gives null. Callers can therefore
// chain several calls and test only the last result.
GeoObject* NextOfKind(GeoObject* after, uint8_t kind)
{
    for (GeoObject* o = after ? after->scratchNext : nullptr; o; o = o->scratchNext)
        if (o->kind == kind)
            return o;
    return nullptr;
}

bool IsSegment(const GeoObject* o) { return o->kind == okStraight && AsStraight(o)->straightKind == strSegment; }

// Unlike NextOfKind this also looks at the starting object, so a caller going on from a found
// segment passes its scratchNext.
GeoObject* NextSegment(GeoObject* from)
{
    for (GeoObject* o = from; o; o = o->scratchNext)
        if (IsSegment(o))
            return o;
    return nullptr;
}

// The first measurement of a dimension along the chain, or nil.
GeoObject* FirstMeasure(GeoObject* from, int16_t lengthPower, int16_t anglePower)
{
    GeoObject* found = nullptr;
    // The two powers change places here: this function takes length first, FindMeasureByDimension
    // takes angle first.
    return FindMeasureByDimension(from, anglePower, lengthPower, found) ? found : nullptr;
}

// Both powers must match exactly: 1, 0 is a distance, 0, 1 an angle and 0, 0 a ratio, while a
// product of two lengths has length power 2 and is none of them.
bool HasDimension(const GeoObject* o, int16_t lengthPower, int16_t anglePower)
{
    if (!o || o->kind != okText || !AsText(o)->isMeasurement)
        return false;
    UnitDimension dim;
    GetMeasureDimension(o, dim);
    return dim.lengthPower == lengthPower && dim.anglePower == anglePower;
}

DevPoint ScreenOf(const GeoObject* p)
{
    const POINT s = AsPoint(p)->screenPos;
    return DevPoint{s.x, s.y};
}

int RoundedDistance(DevPoint a, DevPoint b)
{
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    return static_cast<int>(std::lround(std::sqrt(dx * dx + dy * dy)));
}

// CurrentDC must be set; the callers test it first.
void DrawLine(DevPoint a, DevPoint b)
{
    CurrentDC->MoveTo(a);
    CurrentDC->LineTo(b);
}

} // namespace

bool IsDistanceMeasure(const GeoObject* obj) { return HasDimension(obj, 1, 0); }
bool IsAngleMeasure(const GeoObject* obj) { return HasDimension(obj, 0, 1); }
bool IsRatioMeasure(const GeoObject* obj) { return HasDimension(obj, 0, 0); }

GeoObject* FirstObjectOfKind(GeoObject* chain, uint8_t a, uint8_t b)
{
    for (GeoObject* o = chain; o; o = o->scratchNext)
        if (o->kind == a || o->kind == b)
            return o;
    return nullptr;
}

void MarkVector(GeoObject* chain)
{
    switch (VectorMarkMode) {
    case 0: {
        // Both measurements must be found before either is marked, so an incomplete selection
        // leaves the old vector whole.
        GeoObject* angle = FirstMeasure(chain, 0, 1);
        GeoObject* distance = FirstMeasure(chain, 1, 0);
        if (!angle || !distance)
            return;
        FlashAndMark(angle, msVector1);
        FlashAndMark(distance, msVector2);
        break;
    }
    case 1: {
        GeoObject* first = FirstMeasure(chain, 1, 0);
        GeoObject* later = first ? FirstMeasure(first->scratchNext, 1, 0) : nullptr;
        if (!later)
            return;
        // The later one in the chain was selected first: it gives the horizontal part.
        FlashAndMark(later, msVector1);
        FlashAndMark(first, msVector2);
        break;
    }
    default: {
        GeoObject* p = FirstObjectOfKind(chain, okPoint, okPoint);
        GeoObject* q = NextOfKind(p, okPoint);
        if (!q)
            return;
        SetMarkSlot(msVector2, p);
        SetMarkSlot(msVector1, q);
        if (CurrentDC) {
            InvertingFeedback feedback(*CurrentDC, 4);
            const DevPoint from = ScreenOf(q), to = ScreenOf(p);
            for (int pass = 0; pass < 2; ++pass) {
                CurrentDC->MoveTo(from);
                for (int i = 1; i <= 10; ++i) {
                    Wait(10);
                    // Multiplying before dividing keeps the rounding error from adding up and
                    // makes step 10 land exactly on the end: a width of 25 gives 2, 5, 7, 10 and
                    // so on to 25. The second pass repeats the same pieces and so erases them.
                    CurrentDC->LineTo(DevPoint{from.x + (to.x - from.x) * i / 10, from.y + (to.y - from.y) * i / 10});
                }
            }
        }
        break;
    }
    }
    // Reached only when both slots were filled, since the incomplete cases return earlier.
    TranslateForm = 3;
}

void MarkDistance(GeoObject* chain)
{
    GeoObject* m = FirstMeasure(chain, 1, 0);
    if (!m)
        return;
    FlashAndMark(m, msDistance);
    if (TranslateForm == 2)
        TranslateUseMarkedSecond = 1;
    else
        TranslateUseMarkedFirst = 1;
}

void MarkAngle(GeoObject* chain)
{
    // A measurement wins over points. Without one, the chain gives the last selected point first,
    // so c is the last, v the middle and a the first selected.
    GeoObject* measure = FirstMeasure(chain, 0, 1);
    GeoObject* c = measure ? nullptr : FirstObjectOfKind(chain, okPoint, okPoint);
    GeoObject* v = NextOfKind(c, okPoint);
    GeoObject* a = NextOfKind(v, okPoint);
    if (!measure && !a)
        return;
    TranslateUseMarkedAngle = 1;
    if (measure) {
        // Points left from an earlier three-point angle must go, or they would stay marked beside
        // the measurement.
        SetMarkSlot(msAngle2, nullptr);
        SetMarkSlot(msAngle3, nullptr);
        FlashAndMark(measure, msAngle1);
        RotationKind = ckRotateByMeasure;
        return;
    }
    RotationKind = ckRotateByMarkedAngle;
    SetMarkSlot(msAngle1, a);
    SetMarkSlot(msAngle2, v);
    SetMarkSlot(msAngle3, c);
    if (!CurrentDC)
        return;

    // An arc sweeps from A's side to C's side the short way round.
    const DevPoint sv = ScreenOf(v), sa = ScreenOf(a), sc = ScreenOf(c);
    // The radius is VA if that is within 15 to 150, otherwise VC forced into the range. VA 200 and
    // VC 90 give 90; VA 10 and VC 400 give 150.
    int r = RoundedDistance(sv, sa);
    if (r < 15 || r > 150)
        r = RoundedDistance(sv, sc);
    r = std::clamp(r, 15, 150);
    const DevRect outer{sv.x - r, sv.y - r, sv.x + r, sv.y + r};
    const DevRect inner{outer.left + 5, outer.top + 5, outer.right - 5, outer.bottom - 5};
    const RECT box{static_cast<int16_t>(outer.left), static_cast<int16_t>(outer.top),
                   static_cast<int16_t>(outer.right), static_cast<int16_t>(outer.bottom)};
    int16_t dirA = 0, dirC = 0;
    DirectionFromCentreDegrees(box, AsPoint(a)->screenPos, dirA);
    DirectionFromCentreDegrees(box, AsPoint(c)->screenPos, dirC);
    // With directions 10 for A and 300 for C, start is 350 and end 60, raised to 420: 70 degrees,
    // forward. With the two exchanged the span is 290, so start and end are swapped, which again
    // leaves 70, and the step is negated to run from A to C.
    double start = 360 - dirA, end = 360 - dirC;
    if (end < start)
        end += 360;
    const bool forward = end - start <= 180;
    if (!forward) {
        std::swap(start, end);
        if (end < start)
            end += 360;
    }
    double piece = (end - start) / 13;
    if (!forward)
        piece = -piece;
    // Screen y grows downwards, so a negative theta turns counterclockwise as seen. GDI arcs run
    // that way by default, which is why the backward case below passes the end points exchanged.
    const double theta = -std::numbers::pi * piece / 180;
    InvertingFeedback feedback(*CurrentDC, 3);
    for (int pass = 0; pass < 2; ++pass) {
        // Each pass starts again from A with the same rounded steps, so the second draws identical
        // arcs and erases the first. The points only give directions from the centre; the
        // rectangles set the radius.
        double x = sa.x - sv.x, y = sa.y - sv.y;
        for (int i = 0; i < 13; ++i) {
            const double nx = std::round(x * std::cos(theta) - y * std::sin(theta));
            const double ny = std::round(x * std::sin(theta) + y * std::cos(theta));
            const DevPoint from{sv.x + static_cast<int>(x), sv.y + static_cast<int>(y)};
            const DevPoint to{sv.x + static_cast<int>(nx), sv.y + static_cast<int>(ny)};
            for (const DevRect& box2 : {outer, inner}) {
                if (forward)
                    CurrentDC->Arc(box2, from, to);
                else
                    CurrentDC->Arc(box2, to, from);
            }
            x = nx;
            y = ny;
            Wait(10);
        }
    }
}

void MarkRatio(GeoObject* chain)
{
    // Without the flag p3 is null, and so are p2 and p1, and the search goes on to measurements
    // and segments. Otherwise p1 is the earliest selected of the three.
    GeoObject* p3 = MarkRatioOfPoints ? FirstObjectOfKind(chain, okPoint, okPoint) : nullptr;
    GeoObject* p2 = NextOfKind(p3, okPoint);
    GeoObject* p1 = NextOfKind(p2, okPoint);
    if (p1) {
        DilationKind = ckDilateByPointRatio;
        SetMarkSlot(msRatio1, p1);
        SetMarkSlot(msRatio2, p2);
        SetMarkSlot(msRatio3, p3);
        if (!CurrentDC)
            return;
        InvertingFeedback feedback(*CurrentDC, 3);
        for (int pass = 0; pass < 2; ++pass) {
            for (GeoObject* end : {p3, p2})
                for (int k = 0; k < 2; ++k) {
                    DrawLine(ScreenOf(p1), ScreenOf(end));
                    Wait(100);
                }
            Wait(50);
        }
        return;
    }
    if (GeoObject* m = FirstMeasure(chain, 0, 0)) {
        SetMarkSlot(msRatio2, nullptr);
        SetMarkSlot(msRatio3, nullptr);
        FlashAndMark(m, msRatio1);
        DilationKind = ckDilateByMeasure;
        return;
    }
    GeoObject* s1 = NextSegment(chain);
    GeoObject* s2 = s1 ? NextSegment(s1->scratchNext) : nullptr;
    if (!s2)
        return;
    DilationKind = ckDilateBySegmentRatio;
    SetMarkSlot(msRatio1, s1);
    SetMarkSlot(msRatio2, s2);
    SetMarkSlot(msRatio3, nullptr);
    if (!CurrentDC)
        return;
    // The segment slides from the first one to the second in eight steps.
    const StraightObject* a = AsStraight(s1);
    const StraightObject* b = AsStraight(s2);
    const int dx1 = (b->screenPos.x - a->screenPos.x) / 8, dy1 = (b->screenPos.y - a->screenPos.y) / 8;
    const int dx2 = (b->screenPos2.x - a->screenPos2.x) / 8, dy2 = (b->screenPos2.y - a->screenPos2.y) / 8;
    InvertingFeedback feedback(*CurrentDC, 3);
    // The nine positions of the first pass stay on the screen until the second pass inverts them
    // again.
    for (int pass = 0; pass < 2; ++pass)
        for (int j = 0; j <= 8; ++j) {
            DrawLine(DevPoint{a->screenPos.x + dx1 * j, a->screenPos.y + dy1 * j},
                     DevPoint{a->screenPos2.x + dx2 * j, a->screenPos2.y + dy2 * j});
            Wait(30);
        }
}

} // namespace vistrel
