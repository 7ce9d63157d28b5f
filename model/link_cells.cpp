/*
 * Keeps the links between objects and their parents and dependants in chains of two-slot cells
 * drawn from one table per drawing, and disposes of objects together with their chains. Each
 * parent link is recorded twice: in the object's parent chain and in the parent's child chain, so
 * building a parent chain is followed by registration with every parent and rolled back if cells
 * run out. Chains are joined by handle, because the table may move when it grows. Deleting an
 * object calls SaveChildLinks, which parks its dependants' constructions in a parallel chain;
 * RestoreChildLinks later walks both chains in step to give them back.
 */
#include "model/link_cells.h"

#include <cstring>
#include <limits>

#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/geometry_hooks.h"
#include "model/memory.h"
#include "model/services_hooks.h"

namespace vistrel {

namespace {

constexpr uint16_t kCellBlockFlags = kGmemMoveable | kGmemZeroInit;

// Chains the cells first..last (inclusive) in order and ends the run with 0.
void ChainFreshCells(LinkCell* cells, LinkHandle first, LinkHandle last)
{
    // With first 101 and last 200, cells[100] gets next 102 and cells[199] gets 0.
    for (LinkHandle i = first; i <= last; ++i) {
        LinkCell& c = cells[i - 1];
        c = LinkCell{};
        c.next = i < last ? i + 1 : 0;
    }
}

// A walk along a chain never takes more steps than there are cells, so a
// damaged chain cannot hang it.
LinkHandle WalkLimit() { return CurrentDravel ? CurrentDravel->linkCells.count : 0; }

// Call this only when the free list is empty: freeCell is overwritten below, so cells still on the
// old list would be lost.
bool GrowTable(Dravel& d)
{
    LinkCellTable& t = d.linkCells;
    // A drawing whose first table could not be made has nothing to grow.
    if (!t.block)
        return false;
    // The arithmetic is done in 64 bits so that neither the sum nor the product can wrap before
    // the limits are checked.
    uint64_t newCount = uint64_t(t.count) + kLinkCellGrowth;
    uint64_t bytes = newCount * sizeof(LinkCell);
    if (newCount > std::numeric_limits<LinkHandle>::max() || bytes > uint64_t(std::numeric_limits<int32_t>::max()))
        return false;
    GlobalHandle block = ReallocGlobal(t.block, static_cast<int32_t>(bytes), kCellBlockFlags);
    if (!block)
        return false;
    // The table's fields change only after the reallocation has succeeded, so a failure leaves the
    // old table in use. Growing from 200 cells gives 300: cells 201 to 300 are chained and
    // freeCell becomes 201, while existing handles keep their meaning.
    LinkHandle old = t.count;
    t.block = block;
    t.cells = static_cast<LinkCell*>(GlobalPointer(block));
    t.count = static_cast<LinkHandle>(newCount);
    ChainFreshCells(t.cells, old + 1, t.count);
    d.freeCell = old + 1;
    return true;
}

// Removes the cells of a chain that were taken for a link that then failed.
void UnlinkFromParentsUpTo(GeoObject* obj, int registered)
{
    // Counts filled slots in the order in which RegisterWithParents visited them, so exactly the
    // first `registered` entries are withdrawn. With 3 registered, both slots of the first cell
    // and the first slot of the second are undone.
    int n = 0;
    for (LinkHandle h = obj->parentChain; h != 0 && n < registered;) {
        LinkCell* cell = LinkCellAt(h);
        if (!cell)
            break;
        if (cell->first && n++ < registered)
            RemoveDependent(cell->first, obj);
        if (cell->second && n++ < registered)
            RemoveDependent(cell->second, obj);
        h = cell->next;
    }
}

// Takes `count` cells chained in order; 0 when they cannot all be had (then
// none is kept).
LinkHandle TakeChain(int count)
{
    // A count of 0 also returns 0, so callers must test their own count before they read 0 as a
    // failure.
    LinkHandle head = 0, tail = 0;
    for (int i = 0; i < count; ++i) {
        LinkHandle h = AllocLinkCell();
        if (h == 0) {
            FreeLinkChain(head);
            return 0;
        }
        LinkCell* cell = LinkCellAt(h);
        cell->next = 0;
        cell->first = cell->second = nullptr;
        // The previous cell is looked up again by handle, because the allocation above may have
        // moved the table and left older cell pointers dangling.
        if (tail)
            LinkCellAt(tail)->next = h;
        else
            head = h;
        tail = h;
    }
    return head;
}

// Registers obj with every parent of its chain; on failure undoes what it did.
bool RegisterWithParents(GeoObject* obj)
{
    // After the first failure the walk runs on without adding anything, so the count covers an
    // unbroken run from the head of the chain. A parent that fills two slots is registered twice.
    int registered = 0;
    bool ok = true;
    ForEachInChain(obj->parentChain, [&](GeoObject* p) {
        if (!ok)
            return;
        if (AddDependent(p, obj))
            ++registered;
        else
            ok = false;
    });
    if (!ok)
        UnlinkFromParentsUpTo(obj, registered);
    return ok;
}

template <class F>
void ForEachSavedChildLink(LinkHandle head, F&& f)
{
    LinkHandle limit = WalkLimit();
    for (LinkHandle h = head, steps = 0; h != 0 && steps < limit; ++steps) {
        LinkCell* cell = LinkCellAt(h);
        if (!cell)
            return;
        // A zero parent chain marks an empty slot or a dependant with no cells to hand over, so f
        // is not called for it.
        if (cell->savedFirst.parentChain)
            f(cell->savedFirst);
        if (cell->savedSecond.parentChain)
            f(cell->savedSecond);
        h = cell->next;
    }
}

} // namespace

// Table and cells -------------------------------------------------------------

void CreateLinkCellTable(Dravel& dravel, LinkHandle n)
{
    // Resetting first means that every early return leaves an empty table, for which LinkCellAt
    // yields nullptr and GrowTable refuses to work.
    dravel.linkCells = LinkCellTable{};
    dravel.freeCell = 0;
    uint64_t bytes = uint64_t(n) * sizeof(LinkCell);
    if (n == 0 || bytes > uint64_t(std::numeric_limits<int32_t>::max()))
        return;
    GlobalHandle block = AllocGlobal(kCellBlockFlags, static_cast<int32_t>(bytes));
    if (!block)
        return;
    dravel.linkCells.block = block;
    dravel.linkCells.cells = static_cast<LinkCell*>(GlobalPointer(block));
    dravel.linkCells.count = n;
    ChainFreshCells(dravel.linkCells.cells, 1, n);
    dravel.freeCell = 1;
}

// Chains still headed by objects are not touched; their handles simply stop resolving, since the
// count is now 0.
void FreeLinkCellTable(Dravel& dravel)
{
    FreeGlobal(dravel.linkCells.block);
    dravel.linkCells = LinkCellTable{};
    dravel.freeCell = 0;
}

// The pointer holds only until the table next grows. Keep the handle across any call that may
// allocate a cell, and look the cell up again afterwards.
LinkCell* LinkCellAt(LinkHandle i)
{
    Dravel* d = CurrentDravel;
    return d ? LinkCellIn(d->linkCells, i) : nullptr;
}

LinkHandle AllocLinkCell()
{
    Dravel* d = CurrentDravel;
    if (!d)
        return 0;
    if (d->freeCell == 0 && !GrowTable(*d)) {
        MemoryExhausted = 1;
        return 0;
    }
    LinkHandle result = d->freeCell;
    LinkCell* cell = LinkCellAt(result);
    d->freeCell = cell->next;
    // Callers link the cell themselves; a clean end keeps a forgotten link harmless.
    cell->next = 0;
    return result;
}

// The cell must already be out of its chain: its `next` is reused for the free list, so a chain
// still pointing here would run on into free cells.
void FreeLinkCell(LinkHandle i)
{
    LinkCell* cell = LinkCellAt(i);
    if (!cell)
        return;
    *cell = LinkCell{};
    // CurrentDravel cannot be null here, since LinkCellAt has just found a cell in its table.
    cell->next = CurrentDravel->freeCell;
    CurrentDravel->freeCell = i;
}

void FreeLinkChain(LinkHandle head)
{
    LinkCell* last = nullptr;
    LinkHandle limit = WalkLimit();
    for (LinkHandle h = head, steps = 0; h != 0 && steps < limit; ++steps) {
        LinkCell* cell = LinkCellAt(h);
        if (!cell)
            break;
        LinkHandle next = cell->next;
        // The `next` links are kept, so the chain stays threaded and only its last cell needs
        // joining to the free list. Freeing 5, 6, 7 while freeCell is 9 gives the list 5, 6, 7, 9.
        cell->first = cell->second = nullptr;
        // Saved parent chains are forgotten here, not freed; a caller that still owns them must
        // release them first, as DisposeObject does.
        cell->savedFirst = cell->savedSecond = SavedChildLink{};
        last = cell;
        h = next;
    }
    if (!last)
        return;
    last->next = CurrentDravel->freeCell;
    CurrentDravel->freeCell = head;
}

LinkHandle FreeLinkCellCount()
{
    LinkHandle n = 0, limit = WalkLimit();
    for (LinkHandle h = CurrentDravel ? CurrentDravel->freeCell : 0; h != 0 && n < limit; ++n) {
        LinkCell* cell = LinkCellAt(h);
        if (!cell)
            break;
        h = cell->next;
    }
    return n;
}

// Chains ------------------------------------------------------------------------

bool AddDependent(GeoObject* parent, GeoObject* child)
{
    if (!parent || !child)
        return false;
    // The walk looks for the last cell only and does not check for duplicates: adding the same
    // child twice makes two entries, each needing its own RemoveDependent.
    LinkHandle last = 0, limit = WalkLimit();
    for (LinkHandle h = parent->childChain, steps = 0; h != 0 && steps < limit; ++steps) {
        LinkCell* cell = LinkCellAt(h);
        if (!cell)
            return false;
        last = h;
        h = cell->next;
    }
    if (last) {
        LinkCell* cell = LinkCellAt(last);
        // With three dependants in two cells, the fourth goes into the free second slot; the fifth
        // needs a new cell.
        if (!cell->second) {
            cell->second = child;
            return true;
        }
    }
    LinkHandle fresh = AllocLinkCell();
    if (fresh == 0)
        return false;
    LinkCell* cell = LinkCellAt(fresh);
    cell->first = child;
    cell->second = nullptr;
    cell->next = 0;
    // The tail is reached through its handle because the allocation may have moved the table.
    if (last)
        LinkCellAt(last)->next = fresh;
    else
        parent->childChain = fresh;
    return true;
}

void RemoveDependent(GeoObject* parent, GeoObject* child)
{
    // A null child must be turned away, or it would match the empty second slot of the last cell.
    if (!parent || !child)
        return;
    LinkHandle limit = WalkLimit();
    LinkHandle before = 0, found = 0, steps = 0;
    for (LinkHandle h = parent->childChain; h != 0 && steps < limit; ++steps) {
        LinkCell* cell = LinkCellAt(h);
        if (!cell)
            return;
        if (cell->first == child || cell->second == child) {
            found = h;
            break;
        }
        before = h;
        h = cell->next;
    }
    if (found == 0)
        return;
    LinkCell* foundCell = LinkCellAt(found);
    bool inFirst = foundCell->first == child;

    // The last entry of the chain fills the hole.
    LinkHandle last = found, beforeLast = before;
    // The step count carries on from the search above, so both walks together stay within the
    // limit. beforeLast starts as the cell before the hole, which is right when the hole is
    // already in the last cell.
    while (steps++ < limit) {
        LinkHandle next = LinkCellAt(last)->next;
        if (next == 0 || !LinkCellAt(next))
            break;
        beforeLast = last;
        last = next;
    }
    LinkCell* lastCell = LinkCellAt(last);
    bool lastHadSecond = lastCell->second != nullptr;
    GeoObject* filler = lastHadSecond ? lastCell->second : lastCell->first;
    // Removing A from (A, B), (C, empty) gives (C, B) and frees the second cell, so the order of
    // dependants can change. If the child is itself the last entry, it is written over itself here
    // and cleared below.
    if (inFirst)
        foundCell->first = filler;
    else
        foundCell->second = filler;

    if (lastHadSecond) {
        lastCell->second = nullptr;
    } else {
        if (beforeLast)
            LinkCellAt(beforeLast)->next = 0;
        else
            parent->childChain = 0;
        FreeLinkCell(last);
    }
}

// The object's own parent chain stays as it is, so ReregisterWithParents can later use it to put
// the entries back. A parent held in two slots loses two entries.
void UnregisterFromParents(GeoObject* obj)
{
    LinkHandle limit = WalkLimit();
    for (LinkHandle h = obj->parentChain, steps = 0; h != 0 && steps < limit; ++steps) {
        LinkCell* cell = LinkCellAt(h);
        if (!cell)
            break;
        if (cell->first)
            RemoveDependent(cell->first, obj);
        if (cell->second)
            RemoveDependent(cell->second, obj);
        h = cell->next;
    }
}

// Call this only while obj is unregistered, otherwise each parent lists it twice. Entries go to
// the end of the child chains, not to their former places.
bool ReregisterWithParents(GeoObject* obj) { return RegisterWithParents(obj); }

GeoObject* GetNthParent(const GeoObject* obj, int n)
{
    if (!obj || !CurrentDravel)
        return nullptr;
    return NthInChain(CurrentDravel->linkCells, obj->parentChain, n);
}

// Counts filled slots, so a parent used twice counts as two.
int ParentCount(const GeoObject* obj)
{
    int n = 0;
    ForEachInChain(obj->parentChain, [&](GeoObject*) { ++n; });
    return n;
}

int DependantCount(const GeoObject* obj)
{
    int n = 0;
    ForEachInChain(obj->childChain, [&](GeoObject*) { ++n; });
    return n;
}

// Deleted objects -----------------------------------------------------------------

SavedChildLink DetachChild(GeoObject* d, GeoObject* deleted)
{
    LinkHandle limit = WalkLimit();
    for (LinkHandle h = d->parentChain, steps = 0; h != 0 && steps < limit; ++steps) {
        LinkCell* cell = LinkCellAt(h);
        if (!cell)
            break;
        // The deleted object's child chain is left alone: SaveChildLinks is walking it, and
        // RestoreChildLinks needs it to match each dependant to its saved entry.
        if (cell->first && cell->first != deleted)
            RemoveDependent(cell->first, d);
        if (cell->second && cell->second != deleted)
            RemoveDependent(cell->second, d);
        h = cell->next;
    }
    // The code passes through a signed byte, so 200 is kept as -56; the cast to uint8_t in
    // RestoreChildLinks turns it back into 200. The parent chain's cells stay taken, now held by
    // the returned record.
    SavedChildLink saved{d->parentChain, static_cast<int16_t>(static_cast<int8_t>(d->construction))};
    d->construction = ckFree;
    d->parentChain = 0;
    // The sum is narrowed to 16 bits, so 32767 is followed by -32768.
    CurrentDravel->stamp = static_cast<int16_t>(CurrentDravel->stamp + 1);
    return saved;
}

bool SaveChildLinks(GeoObject* obj)
{
    int cells = 0;
    LinkHandle limit = WalkLimit();
    for (LinkHandle h = obj->childChain; h != 0 && LinkHandle(cells) < limit; ++cells) {
        LinkCell* cell = LinkCellAt(h);
        if (!cell)
            break;
        h = cell->next;
    }
    // Take every cell first, so that running out detaches nothing.
    LinkHandle head = TakeChain(cells);
    // An object without dependants needs no cells; its head of 0 is a success.
    if (cells > 0 && head == 0)
        return false;
    LinkHandle s = head;
    // Both chains advance together, so a dependant's saved record lies in the same cell position
    // and slot as the dependant itself. Nothing is allocated in this loop, so the table cannot
    // move under the cell pointers.
    for (LinkHandle h = obj->childChain; h != 0 && s != 0;) {
        LinkCell* cell = LinkCellAt(h);
        LinkHandle nextChild = cell->next;
        GeoObject* first = cell->first;
        GeoObject* second = cell->second;
        LinkCell* saved = LinkCellAt(s);
        saved->savedFirst = first ? DetachChild(first, obj) : SavedChildLink{};
        saved->savedSecond = second ? DetachChild(second, obj) : SavedChildLink{};
        s = saved->next;
        h = nextChild;
    }
    obj->savedChildLinks = head;
    return true;
}

void RestoreChildLinks(GeoObject* obj)
{
    LinkHandle limit = WalkLimit();
    auto restore = [&](GeoObject* d, const SavedChildLink& saved) {
        // A dependant listed twice was saved twice, the second time with no parents left. Once the
        // first entry has given back a construction other than ckFree, this test keeps the second
        // from wiping it.
        if (!d || d->construction != ckFree)
            return;
        d->parentChain = saved.parentChain;
        d->construction = static_cast<uint8_t>(saved.construction);
        ForEachInChain(d->parentChain, [&](GeoObject* p) {
            // The returning object still lists d in its own child chain, so adding d there again
            // would duplicate it.
            if (p != obj)
                AddDependent(p, d);
        });
    };
    LinkHandle steps = 0;
    for (LinkHandle h = obj->childChain, s = obj->savedChildLinks; h != 0 && s != 0 && steps < limit; ++steps) {
        LinkCell* cell = LinkCellAt(h);
        LinkCell* saved = LinkCellAt(s);
        if (!cell || !saved)
            break;
        restore(cell->first, saved->savedFirst);
        restore(cell->second, saved->savedSecond);
        h = cell->next;
        s = saved->next;
    }
    // Only the cells of the saved chain itself are freed; the parent chains named in them are not
    // followed, as restored dependants use them again.
    FreeLinkChain(obj->savedChildLinks);
    obj->savedChildLinks = 0;
    obj->groupLink = nullptr;
}

// Pointer arrays --------------------------------------------------------------------

PointerArray* NewPointerArray(int32_t n)
{
    if (n < 0)
        return nullptr;
    // For n = 0 the block holds just the header and the result is still not nullptr. The header is
    // aligned for pointers, so the elements can follow it directly.
    size_t bytes = sizeof(PointerArray) + sizeof(GeoObject*) * static_cast<size_t>(n);
    void* p = nullptr;
    if (!AllocMemorySized(p, bytes))
        return nullptr;
    std::memset(p, 0, bytes);
    auto* arr = new (p) PointerArray();
    arr->count = n;
    return arr;
}

void FreePointerArray(PointerArray* arr)
{
    if (arr)
        FreeMemory(arr);
}

GeoObject** PointerArrayAt(int32_t i, PointerArray* arr)
{
    if (!arr || i < 0 || i >= arr->count)
        return nullptr;
    return &arr->items()[i];
}

// The chain is walked twice, once to count and once to copy, so it must end in nullptr and stay
// unchanged meanwhile. An empty chain gives an array with count 0.
PointerArray* PointerArrayFromList(GeoObject* chain)
{
    int32_t n = 0;
    for (GeoObject* o = chain; o; o = o->scratchNext)
        ++n;
    PointerArray* arr = NewPointerArray(n);
    if (!arr)
        return nullptr;
    int32_t i = 0;
    for (GeoObject* o = chain; o; o = o->scratchNext)
        arr->items()[i++] = o;
    return arr;
}

bool SetParentsFromArray(const PointerArray* arr, GeoObject* obj)
{
    int32_t n = arr ? arr->count : 0;
    // Rounds up to whole cells: five parents take three cells, the last with an empty second slot.
    LinkHandle head = TakeChain((n + 1) / 2);
    if (n > 0 && head == 0)
        return false;
    LinkHandle h = head;
    for (int32_t i = 0; i < n; i += 2) {
        LinkCell* cell = LinkCellAt(h);
        cell->first = arr->items()[i];
        cell->second = i + 1 < n ? arr->items()[i + 1] : nullptr;
        h = cell->next;
    }
    // The former chain head is overwritten, so the caller must already have unregistered obj and
    // released or set aside its old chain. Registration reads the new chain from obj, so it has to
    // be attached first.
    obj->parentChain = head;
    if (!RegisterWithParents(obj)) {
        FreeLinkChain(head);
        obj->parentChain = 0;
        return false;
    }
    return true;
}

bool SetParentsFromList(GeoObject* chain, GeoObject* obj)
{
    int n = 0;
    for (GeoObject* o = chain; o; o = o->scratchNext)
        ++n;
    LinkHandle head = TakeChain((n + 1) / 2);
    if (n > 0 && head == 0)
        return false;
    LinkHandle h = head;
    // Each turn uses up two objects and one cell. With an odd number the last second slot receives
    // nullptr, which also ends the loop.
    for (GeoObject* o = chain; o;) {
        LinkCell* cell = LinkCellAt(h);
        cell->first = o;
        o = o->scratchNext;
        cell->second = o;
        if (o)
            o = o->scratchNext;
        h = cell->next;
    }
    obj->parentChain = head;
    if (!RegisterWithParents(obj)) {
        FreeLinkChain(head);
        obj->parentChain = 0;
        return false;
    }
    return true;
}

// Objects ---------------------------------------------------------------------------

void DisposeObject(GeoObject* obj, bool keepLinks)
{
    if (!obj)
        return;
    if (obj->isMarked)
        services::UnmarkDeletedObject(obj);
    // This only returns cells to the free list. Other objects' chains are not searched for obj, so
    // it must be unlinked from them beforehand.
    if (!keepLinks) {
        FreeLinkChain(obj->parentChain);
        FreeLinkChain(obj->childChain);
        // What a deleted object saved for its dependants (their former parent
        // chains too) is reachable from it alone; without this the cells would
        // stay taken until the drawing closes.
        ForEachSavedChildLink(obj->savedChildLinks, [](const SavedChildLink& saved) {
            FreeLinkChain(saved.parentChain);
        });
        FreeLinkChain(obj->savedChildLinks);
        obj->parentChain = obj->childChain = obj->savedChildLinks = 0;
    }
    switch (obj->kind) {
    case okText:
        if (AsText(obj)->isMeasurement) {
            services::DisposeMeasurementPayload(obj);
        } else if (CaptionObject* caption = AsCaption(obj); caption->text) {
            FreeMemory(caption->text);
            caption->text = nullptr;
        }
        break;
    case okTable: services::DisposeTablePayload(obj); break;
    case okPicture: services::ReleaseOleObject(obj, keepLinks); break;
    case okCurveLocus:
    case okPointLocus: geometry::DisposeLocusPayload(obj); break;
    default: break;
    }
    // The record goes last, because the payload calls above still read it.
    FreeObjectRecord(obj);
}

} // namespace vistrel
