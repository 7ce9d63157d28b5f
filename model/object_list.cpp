/*
 * Maintains the selection list, builds scratch chains and walks the dependency graph of the
 * current drawing. A walk takes fresh stamps, spreads them from a starting chain along parent or
 * child links, then scans the object list to gather what was stamped. The starting chain, the
 * walk's stack and the result all share scratchNext, so a walk destroys the chain it is given and
 * an object can be in one scratch chain at a time.
 */
#include "model/object_list.h"

#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/geometry_hooks.h"
#include "model/link_cells.h"
#include "model/render_hooks.h"
#include "model/services_hooks.h"
#include "model/undo_hooks.h"

namespace vistrel {

uint8_t SelectionChanged = 0;
uint8_t SelectionMarksHidden = 0;
uint8_t InteriorHatchPhase = 0;

namespace {

bool IsLocus(const GeoObject* o) { return o->kind == okCurveLocus || o->kind == okPointLocus; }

bool IsMeasurementRecord(const GeoObject* o) { return o->kind == okText && AsText(o)->isMeasurement; }

// A walk's own values are compared for equality, so a counter that wrapped
// around between idle steps cannot make an unvisited object look visited.
bool CarriesStamp(int16_t stamp, int16_t a, int16_t b) { return stamp == a || stamp == b; }

// A stack of objects threaded through scratchNext: the walks below push the
// objects they reach and pop them to follow their links, so they need no
// memory and no recursion however deep the figure.
struct ScratchStack {
    GeoObject* top = nullptr;
    void Push(GeoObject* o)
    {
        // Overwrites the link, so the caller must already have read scratchNext if obj's old chain
        // is still needed.
        o->scratchNext = top;
        top = o;
    }
    GeoObject* Pop()
    {
        GeoObject* o = top;
        if (o)
            top = o->scratchNext;
        return o;
    }
};

// The objects of the list that carry stamp, in creation order (oldest first).
GeoObject* ChainOfStamped(int16_t stamp)
{
    // The object list runs newest first, so putting each match in front leaves the oldest at the
    // head without a reversal.
    GeoObject* result = nullptr;
    for (GeoObject* o = CurrentDravel->objects; o; o = o->next) {
        if (o->stamp == stamp) {
            o->scratchNext = result;
            result = o;
        }
    }
    return result;
}

// Marks the members of the chain and everything reachable from them through
// the parent chains (up) or the child chains (down): members get
// memberStamp, the others reachedStamp (the two may be equal).
void MarkClosure(GeoObject* chain, int16_t memberStamp, int16_t reachedStamp, bool up)
{
    ScratchStack stack;
    // All members are stamped before any link is followed. A member that is also reachable from
    // another member therefore keeps memberStamp, which is how CollectDependants leaves it out.
    // The next link is read before Push overwrites it.
    for (GeoObject* o = chain; o;) {
        GeoObject* next = o->scratchNext;
        o->stamp = memberStamp;
        stack.Push(o);
        o = next;
    }
    while (GeoObject* o = stack.Pop()) {
        ForEachInChain(up ? o->parentChain : o->childChain, [&](GeoObject* r) {
            // Stamping before pushing lets an object enter the stack once: if B and C both lead to
            // D, the second arrival finds the stamp and stops.
            if (CarriesStamp(r->stamp, memberStamp, reachedStamp))
                return;
            r->stamp = reachedStamp;
            stack.Push(r);
        });
    }
}

} // namespace

// Selection -----------------------------------------------------------------------

void AddToSelection(GeoObject* obj)
{
    Dravel* d = CurrentDravel;
    if (!d || !obj)
        return;
    if (obj->selPrev) {
        services::Beep();
        return;
    }
    GeoObject* oldHead = d->selection;
    // The head has no predecessor, but a null selPrev means not selected, so it carries this
    // marker instead. Code that follows selPrev must test for the marker first.
    obj->selPrev = ListHeadMark;
    obj->selNext = oldHead;
    d->selection = obj;
    if (oldHead)
        oldHead->selPrev = obj;
    d->lastSelected = obj;
    if (obj->kind == okInterior) {
        // Neighbouring selected interiors get different hatch origins.
        AsInterior(obj)->hatchPhase = InteriorHatchPhase;
        // Steps of 3 modulo 8 run 0, 3, 6, 1, 4, 7, 2, 5, using all eight phases before repeating.
        InteriorHatchPhase = static_cast<uint8_t>((InteriorHatchPhase + 3) & 7);
    }
    SelectionChanged = 1;
    // Toggling depends on one call per real change, so the early returns above must stay ahead of
    // it.
    render::ToggleSelectionMarks(obj);
}

void RemoveFromSelection(GeoObject* obj)
{
    Dravel* d = CurrentDravel;
    if (!d || !obj || !obj->selPrev)
        return;
    if (obj->selPrev == ListHeadMark)
        d->selection = obj->selNext;
    else
        obj->selPrev->selNext = obj->selNext;
    // When the head is removed, this hands ListHeadMark on to the new head.
    if (obj->selNext)
        obj->selNext->selPrev = obj->selPrev;
    obj->selPrev = nullptr;
    obj->selNext = nullptr;
    // Removal is recorded here too, so lastSelected may name an object that is no longer selected.
    d->lastSelected = obj;
    render::ToggleSelectionMarks(obj);
    SelectionChanged = 1;
}

void DeselectAll()
{
    Dravel* d = CurrentDravel;
    if (!d || !d->selection)
        return;
    SelectionChanged = 1;
    for (GeoObject* o = d->selection; o;) {
        // Read first, because the link is cleared before the loop moves on.
        GeoObject* next = o->selNext;
        render::ToggleSelectionMarks(o);
        o->selPrev = nullptr;
        o->selNext = nullptr;
        o = next;
    }
    d->selection = nullptr;
}

void SelectIfDefined(GeoObject* obj)
{
    if (obj && obj->defined && obj->kind != okCoordSystem)
        AddToSelection(obj);
}

GeoObject* SelectionAsChain(bool deselect)
{
    if (!CurrentDravel)
        return nullptr;
    GeoObject* head = CurrentDravel->selection;
    // The links are copied before DeselectAll clears selNext, which is why the chain outlives the
    // selection.
    for (GeoObject* o = head; o; o = o->selNext)
        o->scratchNext = o->selNext;
    if (deselect)
        DeselectAll();
    return head;
}

int SelectionCount()
{
    int n = 0;
    for (GeoObject* o = CurrentDravel ? CurrentDravel->selection : nullptr; o; o = o->selNext)
        ++n;
    return n;
}

// Scratch chains ------------------------------------------------------------------

int16_t ChainLength(GeoObject* chain)
{
    // Counting stops at 32767, so the narrowed result cannot turn negative.
    int n = 0;
    for (GeoObject* o = chain; o && n < 32767; o = o->scratchNext)
        ++n;
    return static_cast<int16_t>(n);
}

GeoObject* ReverseChain(GeoObject* chain)
{
    GeoObject* result = nullptr;
    while (chain) {
        GeoObject* next = chain->scratchNext;
        chain->scratchNext = result;
        result = chain;
        chain = next;
    }
    return result;
}

void MoveKindToFront(GeoObject*& chain, uint8_t kindA, uint8_t kindB)
{
    if (!chain || chain->kind == kindA || chain->kind == kindB)
        return;
    // Holding the predecessor allows unlinking in a singly linked chain. The others keep their
    // order: A, B, K, C becomes K, A, B, C.
    for (GeoObject* before = chain; before->scratchNext; before = before->scratchNext) {
        GeoObject* o = before->scratchNext;
        if (o->kind == kindA || o->kind == kindB) {
            before->scratchNext = o->scratchNext;
            o->scratchNext = chain;
            chain = o;
            return;
        }
    }
}

void AppendToChain(GeoObject*& head, GeoObject*& tail, GeoObject* obj)
{
    // Ends the chain at obj, whatever link an earlier chain left there. Head and tail must both
    // start as null.
    obj->scratchNext = nullptr;
    if (tail)
        tail->scratchNext = obj;
    else
        head = obj;
    tail = obj;
}

GeoObject* ChainFromUndoEntries(UndoRecord* record, int mode)
{
    GeoObject* head = nullptr;
    GeoObject* tail = nullptr;
    if (record)
        undo::ForEachUndoEntry(record, mode, [&](GeoObject* o) {
            if (o)
                AppendToChain(head, tail, o);
        });
    return head;
}

// Stamps and closures ----------------------------------------------------------------

int16_t NextStamp()
{
    // Needs a current drawing, since there is no null test here; the collectors check before
    // calling. The sum is formed in int, so 32767 moves on to -32768.
    CurrentDravel->stamp = static_cast<int16_t>(CurrentDravel->stamp + 1);
    return CurrentDravel->stamp;
}

GeoObject* CollectWithDependants(GeoObject* chain)
{
    if (!CurrentDravel)
        return nullptr;
    // One stamp serves for members and reached objects alike, so both end up in the result.
    int16_t s = NextStamp();
    MarkClosure(chain, s, s, false);
    return ChainOfStamped(s);
}

GeoObject* CollectWithAncestors(GeoObject* chain)
{
    if (!CurrentDravel)
        return nullptr;
    int16_t s = NextStamp();
    MarkClosure(chain, s, s, true);
    return ChainOfStamped(s);
}

GeoObject* CollectDependants(GeoObject* chain)
{
    if (!CurrentDravel)
        return nullptr;
    // Two stamps keep the groups apart, and only the reached group is gathered.
    int16_t members = NextStamp();
    int16_t reached = NextStamp();
    MarkClosure(chain, members, reached, false);
    return ChainOfStamped(reached);
}

GeoObject* CollectSelectionWithDependants(bool relatedOnly, bool restricted, int16_t& stampA, int16_t& stampB)
{
    Dravel* d = CurrentDravel;
    stampA = stampB = 0;
    if (!d)
        return nullptr;
    GeoObject* chain = SelectionAsChain(false);
    auto putInFront = [&](GeoObject* o) {
        // A selected object is in the chain already.
        if (!o || o->selPrev)
            return;
        o->scratchNext = chain;
        chain = o;
    };

    if (GeoObject* cs = d->coordSystem) {
        if (!relatedOnly) {
            putInFront(cs);
        } else {
            // With relatedOnly, the coordinate system and its axes join only if an axis or a
            // parent of the system is selected.
            GeoObject* xAxis = geometry::GetAxis(cs, true);
            GeoObject* yAxis = geometry::GetAxis(cs, false);
            bool related = (xAxis && xAxis->selPrev) || (yAxis && yAxis->selPrev);
            ForEachInChain(cs->parentChain, [&](GeoObject* p) {
                if (p->selPrev)
                    related = true;
            });
            if (related) {
                putInFront(yAxis);
                putInFront(xAxis);
                putInFront(cs);
            }
        }
    }

    // Both values are reserved at once and the counter is left at the higher one, so the next walk
    // cannot reuse either.
    stampA = static_cast<int16_t>(d->stamp + 1);
    stampB = static_cast<int16_t>(stampA + 1);
    d->stamp = stampB;

    ScratchStack stack;
    for (GeoObject* o = chain; o;) {
        GeoObject* next = o->scratchNext;
        o->stamp = stampB;
        stack.Push(o);
        o = next;
    }
    // Restricted without relatedOnly follows no links: the result is the selection plus the
    // coordinate system.
    if (!(restricted && !relatedOnly)) {
        while (GeoObject* o = stack.Pop()) {
            ForEachInChain(o->childChain, [&](GeoObject* dep) {
                if (dep->stamp == stampB)
                    return;
                // Unrestricted walks take every dependant; restricted ones take measurement
                // records and loci, and continue from those.
                if (!restricted || IsMeasurementRecord(dep) || IsLocus(dep)) {
                    dep->stamp = stampB;
                    stack.Push(dep);
                    return;
                }
                // Only a locus that traces dep travels with it, not dep itself.
                GeoObject* locus = nullptr;
                // Takes the first locus among dep's children, passing over one whose
                // GetNthParent(c, 2) is dep. Since dep stays unstamped, it can be met again
                // through another parent, so the locus's own stamp is checked before pushing.
                ForEachInChain(dep->childChain, [&](GeoObject* c) {
                    if (!locus && IsLocus(c) && GetNthParent(c, 2) != dep)
                        locus = c;
                });
                if (locus && locus->stamp != stampB) {
                    locus->stamp = stampB;
                    stack.Push(locus);
                }
            });
        }
    }

    GeoObject* result = nullptr;
    for (GeoObject* o = d->objects; o; o = o->next) {
        if (o->stamp != stampB)
            continue;
        o->scratchNext = result;
        result = o;
        // Objects come newest first, so a parent normally still has stampB when its child is
        // tested; both stamps count as inside. If S is selected but its parent P is not, S keeps
        // stampB, while a dependant of S alone gets stampA. An object without parents also gets
        // stampA.
        bool allParentsIn = true;
        ForEachInChain(o->parentChain, [&](GeoObject* p) {
            if (!CarriesStamp(p->stamp, stampA, stampB))
                allParentsIn = false;
        });
        if (allParentsIn)
            o->stamp = stampA;
    }
    return result;
}

} // namespace vistrel
