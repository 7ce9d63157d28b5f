#include "commands/marks.h"

#include <chrono>
#include <thread>

#include "commands/commands_services.h"
#include "model/object_list.h"
#include "platform/device_context.h"
#include "render/markup/text_device.h"

namespace vistrel {

namespace {

// The feedback delays block the program, as the marks' animations always did.
void Wait(int ms)
{
    if (auto& f = GetMarkHooks().showNow)
        f();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

GeoObject* FirstOfKind(GeoObject* chain, uint8_t a, uint8_t b)
{
    for (GeoObject* o = chain; o; o = o->scratchNext)
        if (o->kind == a || o->kind == b)
            return o;
    return nullptr;
}

DevRect Grown(const DevRect& r, int by) { return DevRect{r.left - by, r.top - by, r.right + by, r.bottom + by}; }

// Black on R2_NOTXORPEN inverts what lies under it; the previous state of the
// context comes back afterwards.
class InvertingFeedback {
public:
    explicit InvertingFeedback(DeviceContext& dc)
        : dc_(dc), rop_(dc.SetRop2(Rop2::NotXorPen)), pen_(dc.SelectPen(Pen::BlackPen())),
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
    if (GeoObject* old = d->marks[slot])
        old->isMarked = 0;
    d->marks[slot] = obj;
    RefreshMarkedFlags();
    SelectionChanged = 1;
}

void FlashAndMark(GeoObject* obj, MarkSlot slot)
{
    if (!obj)
        return;
    if (CurrentDC) {
        const RECT& b = obj->bounds;
        const DevRect r{b.left, b.top, b.right, b.bottom};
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
    GeoObject* p = FirstOfKind(chain, okPoint, okPoint);
    if (!p)
        return;
    if (CurrentDC) {
        InvertingFeedback feedback(*CurrentDC);
        const RECT& b = p->bounds;
        DevRect r{b.left, b.top, b.right, b.bottom};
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
    GeoObject* m = FirstOfKind(chain, okStraight, okAxis);
    if (!m)
        return;
    const StraightObject* s = AsStraight(m);
    const bool visible = s->labelAnchor1.x != 0x7FFF && s->labelAnchor2.x != 0x7FFF;
    if (visible && CurrentDC) {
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

} // namespace vistrel
