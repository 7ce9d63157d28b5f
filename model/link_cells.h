#pragma once
// The construction graph of a drawing lives in link cells. Every object heads
// two chains of cells: its parents, in construction order, and its
// dependants. A cell holds up to two objects; a chain is filled in order, so
// every cell but the last holds two. All cells of a drawing lie in one table
// addressed by 1-based handles (0 = no cell). Free cells form a last-in
// first-out list; the table grows by 100 cells when it runs out and never
// shrinks. When it cannot grow, AllocLinkCell sets MemoryExhausted and
// returns 0, and callers must not use 0 as a cell.
//
// Like the rest of the model, these routines work on CurrentDravel.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "model/memory.h"

namespace vistrel {

struct Dravel;
struct GeoObject;

using LinkHandle = uint32_t;

// What a deleted object keeps for one of its dependants, so that undo can
// give the dependant back its construction.
struct SavedChildLink {
    LinkHandle parentChain = 0;  // the dependant's former parent chain
    int16_t construction = 0;    // its former construction code
};

struct LinkCell {
    LinkHandle next = 0;           // next cell of the chain (or of the free list), 0 at the end
    GeoObject* first = nullptr;    // a parent in a parent chain, a dependant in a child chain
    GeoObject* second = nullptr;   // nullptr when the cell holds one object
    // Used instead of first/second in the cells of a saved child-link chain.
    SavedChildLink savedFirst;
    SavedChildLink savedSecond;
};

// The cell table of one drawing: one movable global block.
struct LinkCellTable {
    GlobalHandle block = nullptr;
    LinkCell* cells = nullptr;     // current address of the block; cell i is cells[i - 1]
    LinkHandle count = 0;          // cells in the block
};

constexpr LinkHandle kLinkCellGrowth = 100;

// Table and cells ---------------------------------------------------------------
// Makes a table of n cells, all free, for dravel (dravel is current meanwhile).
// Without memory the drawing has no table and no free cell.
void CreateLinkCellTable(Dravel& dravel, LinkHandle n);
// Frees the table's block; the drawing then has no cells.
void FreeLinkCellTable(Dravel& dravel);
// Cell i of CurrentDravel's table; nullptr for 0 or a handle beyond the table.
LinkCell* LinkCellAt(LinkHandle i);
// Cell i of the given table, as LinkCellAt finds it: for the loops of a
// recomputation, which ask for thousands of cells a step.
inline LinkCell* LinkCellIn(const LinkCellTable& table, LinkHandle i)
{
    return i == 0 || i > table.count || !table.cells ? nullptr : &table.cells[i - 1];
}
// The head of the free list, growing the table when it is empty; 0 (and
// MemoryExhausted set) when it cannot grow. The cell's `next` still holds the
// old free-list link: the caller sets it.
LinkHandle AllocLinkCell();
void FreeLinkCell(LinkHandle i);
// Clears every cell of the chain and puts the whole chain on the free list.
void FreeLinkChain(LinkHandle head);
// Number of free cells of CurrentDravel's table.
LinkHandle FreeLinkCellCount();

// Chains ------------------------------------------------------------------------
// Appends child to parent's child chain; false (nothing changed) when a new
// cell was needed and none could be had.
bool AddDependent(GeoObject* parent, GeoObject* child);
// Removes child from parent's child chain; the last dependant takes its place.
void RemoveDependent(GeoObject* parent, GeoObject* child);
void UnregisterFromParents(GeoObject* obj);
// False when cells ran out; then obj is registered with none of its parents.
bool ReregisterWithParents(GeoObject* obj);
// The n-th parent (n from 1): odd n the first slot, even n the second slot of
// cell (n + 1) / 2; nullptr when there is none.
GeoObject* GetNthParent(const GeoObject* obj, int n);
// The n-th object of the chain that begins at head, in the given table; what
// GetNthParent finds for a parent chain.
inline GeoObject* NthInChain(const LinkCellTable& table, LinkHandle head, int n)
{
    if (n < 1)
        return nullptr;
    const int cellIndex = (n + 1) / 2;
    LinkHandle h = head;
    for (int i = 1; i < cellIndex && h != 0; ++i) {
        const LinkCell* cell = LinkCellIn(table, h);
        if (!cell)
            return nullptr;
        h = cell->next;
    }
    const LinkCell* cell = LinkCellIn(table, h);
    if (!cell)
        return nullptr;
    return (n % 2 == 1) ? cell->first : cell->second;
}
int ParentCount(const GeoObject* obj);
int DependantCount(const GeoObject* obj);

// Calls f(object) for every parent (or dependant), in chain order.
template <class F>
void ForEachInChain(LinkHandle head, F&& f)
{
    for (LinkHandle h = head; h != 0;) {
        LinkCell* cell = LinkCellAt(h);
        if (!cell)
            return;
        // Read the whole cell first: f may grow the table and move it.
        LinkHandle next = cell->next;
        GeoObject* first = cell->first;
        GeoObject* second = cell->second;
        if (first)
            f(first);
        if (second)
            f(second);
        h = next;
    }
}

// Deleted objects: the dependants' constructions are kept aside while the
// object lies deleted, and given back when it returns. False from
// SaveChildLinks when cells ran out; what was saved so far is given back and
// the dependants keep their constructions.
bool SaveChildLinks(GeoObject* obj);
void RestoreChildLinks(GeoObject* obj);
// Makes d, a dependant of deleted, a free object and returns what it had.
SavedChildLink DetachChild(GeoObject* d, GeoObject* deleted);

// Pointer arrays ------------------------------------------------------------------
// A counted array of object references in one heap block.
struct PointerArray {
    alignas(GeoObject*) int32_t count = 0;
    GeoObject** items() { return reinterpret_cast<GeoObject**>(this + 1); }
    GeoObject* const* items() const { return reinterpret_cast<GeoObject* const*>(this + 1); }
};

// An array of n elements (all nullptr), or nullptr when memory is short.
PointerArray* NewPointerArray(int32_t n);
void FreePointerArray(PointerArray* arr);
// Owns an array for the length of a command, also when it is left by a
// std::bad_alloc.
struct PointerArrayFree {
    void operator()(PointerArray* arr) const { FreePointerArray(arr); }
};
using OwnedPointerArray = std::unique_ptr<PointerArray, PointerArrayFree>;
// Address of element i; nullptr outside 0..count-1.
GeoObject** PointerArrayAt(int32_t i, PointerArray* arr);
// The objects of a scratch chain in chain order, or nullptr.
PointerArray* PointerArrayFromList(GeoObject* chain);
// Builds obj's parent chain from the array (two per cell) and registers obj
// with each parent. False when cells ran out: then nothing is linked.
bool SetParentsFromArray(const PointerArray* arr, GeoObject* obj);
// The same from a scratch chain; an empty chain leaves no parent chain.
bool SetParentsFromList(GeoObject* chain, GeoObject* obj);

// Objects -------------------------------------------------------------------------
// Frees an object and what it owns; with keepLinks its cells are left alone
// (the whole table is about to go, or a picture keeps its links).
void DisposeObject(GeoObject* obj, bool keepLinks);

} // namespace vistrel
