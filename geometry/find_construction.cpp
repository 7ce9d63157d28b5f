// Duplicate-construction lookup, the confirmation of constructions that are
// undefined at present, and their undo records.
#include "geometry/find_construction.h"

#include <cstring>
#include <new>

#include "model/dravel.h"
#include "model/link_cells.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/render_hooks.h"
#include "model/services_hooks.h"
#include "model/undo_records.h"

namespace vistrel {

float DuplicateParameter = 0;
float DuplicateParameter2 = 0;

namespace {

uint8_t OwnConstructingIntersection = 0;

// The objects of the candidate's parent chain, slot by slot.
struct ParentSlots {
    LinkHandle cell = 0;
    bool second = false;

    explicit ParentSlots(const GeoObject* obj) : cell(obj->parentChain) {}

    // The next slot; false at the end of the chain. An empty second slot of
    // the last cell ends the chain too.
    bool Next(GeoObject*& out)
    {
        // A cell takes two calls: the first hands out its first object, even a null one, and the
        // second steps to the next cell before it hands out the second object. An empty second
        // slot is skipped, so the cells (A, B) and (C, empty) yield A, B, C and then false.
        while (cell != 0) {
            LinkCell* c = LinkCellAt(cell);
            if (!c)
                return false;
            if (!second) {
                second = true;
                out = c->first;
                return true;
            }
            second = false;
            cell = c->next;
            if (c->second) {
                out = c->second;
                return true;
            }
        }
        return false;
    }
};

// Object `slot` (0 first, 1 second) of cell `n` (0-based) of the parent chain.
GeoObject* ParentCellObject(const GeoObject* obj, int n, int slot)
{
    // A chain with fewer than n + 1 cells gives nullptr, the same as an empty slot, so a key that
    // asks for an object there fails to match.
    LinkHandle h = obj->parentChain;
    for (int i = 0; i < n && h != 0; ++i) {
        LinkCell* c = LinkCellAt(h);
        if (!c)
            return nullptr;
        h = c->next;
    }
    if (h == 0)
        return nullptr;
    LinkCell* c = LinkCellAt(h);
    if (!c)
        return nullptr;
    return slot == 0 ? c->first : c->second;
}

bool VertexListMatches(const GeoObject* candidate, GeoObject* anchor)
{
    ParentSlots slots(candidate);
    // A chain that loops back is cut at the candidate's own length.
    int guard = ParentCount(candidate) + 1;
    // Order counts: a candidate made from A, B, C does not match the chain B, C, A. With three
    // parents guard starts at 4 and three matches leave 1, so a fourth equal pair ends the walk
    // with false.
    for (GeoObject* v = anchor; v; v = v->scratchNext) {
        GeoObject* p = nullptr;
        if (!slots.Next(p) || p != v || --guard <= 0)
            return false;
    }
    GeoObject* rest = nullptr;
    // A candidate with parents left over was made from a longer list that merely begins the same
    // way.
    return !slots.Next(rest);
}

bool Matches(const GeoObject* c, const DuplicateKey& key)
{
    if (c->construction != key.code)
        return false;
    if (key.parent1 && ParentCellObject(c, 0, 0) != key.parent1)
        return false;
    if (key.parent2 && ParentCellObject(c, 0, 1) != key.parent2)
        return false;
    // parent3 is a union, so the match type decides how it is read: as a bit pattern for these two
    // types, as an object for the others. mtGlobalParameter is among the others, so it may ask for
    // a second-cell parent besides its real.
    const bool byParameter = key.matchType == mtParameter || key.matchType == mtBothParameters;
    if (byParameter) {
        if (c->param1.number != key.parent3.pattern)
            return false;
    } else if (key.parent3.object && ParentCellObject(c, 1, 0) != key.parent3.object) {
        return false;
    }
    switch (key.matchType) {
    case mtParents:
        if (key.parent4.object && ParentCellObject(c, 1, 1) != key.parent4.object)
            return false;
        if (key.parent5 && ParentCellObject(c, 2, 0) != key.parent5)
            return false;
        return true;
    case mtStraightSubtype:
        return (c->kind == okStraight || c->kind == okAxis) &&
               AsStraight(c)->straightKind == static_cast<uint8_t>(key.subtype);
    case mtVertexList:
        return VertexListMatches(c, key.anchor);
    case mtParameter:
        return true;
    case mtBothParameters:
        return c->param2.number == key.parent4.pattern;
    case mtGlobalParameter:
        return c->param1.real == DuplicateParameter;
    default:
        return false;
    }
}

} // namespace

GeoObject* FindExistingConstruction(DuplicateKey& key)
{
    key.outcome = coCreated;
    if (!key.anchor)
        return nullptr;
    GeoObject* found = nullptr;
    // A twin made from the same parents depends on each of them, so it is enough to search the
    // dependants of one, provided the anchor is a parent of the construction sought. The first
    // match in chain order wins.
    for (LinkHandle h = key.anchor->childChain; h != 0 && !found;) {
        LinkCell* cell = LinkCellAt(h);
        if (!cell)
            break;
        LinkHandle next = cell->next;
        if (cell->first && Matches(cell->first, key))
            found = cell->first;
        else if (cell->second && Matches(cell->second, key))
            found = cell->second;
        h = next;
    }
    if (!found)
        return nullptr;
    // This has to run before the block below, which clears hidden. An object that already carries
    // a scriptToolObject value keeps it.
    if (services::ScriptToolPointer() && found->hidden && found->scriptToolObject == 0 &&
        (construct::ScriptToolPreviewing() || !NewObjectsHidden))
        found->scriptToolObject = 2;
    // While new objects are made hidden, a hidden twin stays hidden and counts as found, so it
    // leaves no undo step. An undefined one is made visible but not drawn.
    if (found->hidden && !NewObjectsHidden) {
        found->hidden = 0;
        if (found->defined)
            render::DrawObject(found);
        key.outcome = coReshown;
    } else {
        key.outcome = coFound;
    }
    return found;
}

bool ConfirmConstruction(int32_t question, GeoObject* givens)
{
    // False means go ahead: a point made as a side effect, as in GetPointAtMouse, is constructed
    // without a question.
    if (construct::ConstructingIntersection())
        return false;
    SetMessageParams(MessageParam(question));
    int16_t answer = MessageDialog(nullptr, 0, kConfirmTextId, mbYes | mbNo, 0, 0);
    bool declined = answer != idYes;
    if (declined) {
        DeselectAll();
        for (GeoObject* o = ReverseChain(givens); o; o = o->scratchNext)
            AddToSelection(o);
    }
    UpdateMainWindow();
    return declined;
}

void PushConstructionUndo(GeoObject* obj, uint8_t outcome)
{
    if (outcome == coCreated)
        PushObjectUndo(obj, uaConstruct);
    else if (outcome == coReshown)
        PushObjectUndo(obj, uaShow);
}

void CompactConstructionUndo(UndoRecord*& record, uint8_t allCreatedAction)
{
    if (!record)
        return;
    const int n = record->count;
    int created = 0;
    int reshown = 0;
    for (int i = 0; i < n; ++i) {
        // The outcome sits in the low byte of the tag; higher bits are ignored here. Found entries
        // raise neither count.
        uint8_t low = static_cast<uint8_t>(record->tagged()[i].tag & 0xFF);
        created += low == coCreated;
        reshown += low == coReshown;
    }
    if (created == 0 && reshown == 0) {
        FreeUndoRecord(record, false, false);
        record = nullptr;
        return;
    }
    // n is at least 1 here, as an empty record leaves both counts at 0 and was freed above. With n
    // = 3, three created objects need no tags; two created and one found, or two created and one
    // re-shown, are a mixture, and the tagged record is pushed so that each entry keeps its own
    // outcome.
    if (created == n || reshown == n) {
        uint8_t action = created == n ? allCreatedAction : static_cast<uint8_t>(uaShow);
        UndoRecord* plain = AllocUndoRecord(action, static_cast<int32_t>(kUndoHeadSize + 4 * n),
                                            sizeof(GeoObject*) * n);
        // Without memory for the smaller copy the tagged record serves as it is.
        if (plain) {
            plain->commonType = record->commonType;
            plain->plural = record->plural;
            plain->count = n;
            for (int i = 0; i < n; ++i)
                plain->plain()[i] = record->tagged()[i].object;
            FreeUndoRecord(record, false, false);
            record = plain;
        }
    }
    PushUndoRecord(record);
}

// Hooks ----------------------------------------------------------------------------

VISTREL_SERVICE_TABLE(ConstructionHooks, GetConstructionHooks)

namespace construct {

uint8_t& ConstructingIntersection()
{
    auto& f = GetConstructionHooks().constructingIntersection;
    return f ? f() : OwnConstructingIntersection;
}

bool ScriptToolPreviewing()
{
    auto& f = GetConstructionHooks().scriptToolPreviewing;
    return f ? f() : false;
}

int16_t RecordScriptObject(GeoObject* obj, uint8_t asGiven, int16_t typeId)
{
    auto& f = GetConstructionHooks().recordScriptObject;
    return f ? f(obj, asGiven, typeId) : 0;
}

void RecordScriptStep(uint8_t kind, int16_t count, int16_t r1, int16_t r2, int16_t r3, int16_t r4)
{
    if (auto& f = GetConstructionHooks().recordScriptStep)
        f(kind, count, r1, r2, r3, r4);
}

int32_t RandomInteger()
{
    auto& f = GetConstructionHooks().randomInteger;
    if (f)
        return f();
    // A small linear congruential generator of our own.
    static uint32_t seed = 1;
    // The product wraps at 32 bits and the upper half is used for the result. From seed 1 the
    // first step gives 134775814, whose upper half is 2056, so 2056 is the first result; the
    // sequence is the same in each run.
    seed = seed * 134775813u + 1u;
    return static_cast<int32_t>((seed >> 16) % 32767u);
}

double RandomReal()
{
    auto& f = GetConstructionHooks().randomReal;
    if (f)
        return f();
    return RandomInteger() / 32767.0;
}


bool NewPointOnLocus(GeoObject* locus, float t, bool select, GeoObject*& out)
{
    out = nullptr;
    auto& f = GetConstructionHooks().newPointOnLocus;
    return f ? f(locus, t, select, out) : false;
}

MarksOff::MarksOff() : saved_(SelectionMarksHidden)
{
    // HiliteSelection runs while the flag still has its old value, and the destructor restores
    // that value before its own call, so both calls see the same state. Saving the value instead
    // of assuming 0 lets scopes nest: an inner one puts back 1.
    render::HiliteSelection();
    SelectionMarksHidden = 1;
}

MarksOff::~MarksOff()
{
    SelectionMarksHidden = saved_;
    render::HiliteSelection();
}

} // namespace construct

} // namespace vistrel
