// The constructions of intersection points.
#include "geometry/intersection_objects.h"

#include "geometry/find_construction.h"
#include "geometry/intersections.h"
#include "model/dravel.h"
#include "model/link_cells.h"
#include "model/object_list.h"
#include "model/render_hooks.h"
#include "model/undo_records.h"

namespace vistrel {

namespace {

// The all-ones reference of a declined construction: never an object.
GeoObject DeclinedMark;

bool IsStraightPath(const GeoObject* o) { return o->kind == okStraight || o->kind == okAxis; }

// Parent order is part of the key, so a caller whose point may have been made from (b, a) has to
// search twice. The outcome is overwritten even when nothing is found.
GeoObject* FindIntersection(GeoObject* anchor, uint8_t code, GeoObject* other, uint8_t& outcome)
{
    DuplicateKey key;
    key.anchor = anchor;
    key.code = code;
    key.parent2 = other;
    GeoObject* found = FindExistingConstruction(key);
    outcome = key.outcome;
    return found;
}

// Makes the point with one parent cell (a, b), drawn when defined; nullptr
// without memory.
GeoObject* MakeIntersectionPoint(GeoObject* a, GeoObject* b, uint8_t code, bool defined, RealPoint at)
{
    // Replaces whatever a failed computation left in the position, so undefined points start at
    // one fixed place.
    if (!defined)
        at = RealPoint{kUndefinedIntersectionPos, kUndefinedIntersectionPos};
    PointObject* point = NewPoint(at, tiPoint, code);
    if (!point)
        return nullptr;
    // The cell is obtained before the point enters the object list or a parent's dependents, so
    // when memory runs out only the bare record has to be freed.
    LinkHandle cell = AllocLinkCell();
    if (cell == 0) {
        FreeObjectRecord(point);
        return nullptr;
    }
    point->defined = defined ? 1 : 0;
    AddObject(point);
    AddDependent(a, point);
    AddDependent(b, point);
    LinkCell* c = LinkCellAt(cell);
    c->first = a;
    c->second = b;
    c->next = 0;
    point->parentChain = cell;
    if (defined && !point->hidden)
        render::DrawObject(point);
    return point;
}

// Applies to reused points as well as new ones. Undefined points, and points made while an
// intersection is being constructed, are not added.
void SelectIfNew(GeoObject* point)
{
    if (point && point->defined && !IsSelected(point) && !construct::ConstructingIntersection())
        AddToSelection(point);
}

// Only the straight case can report a tangent. For two circles, first and second depend on the
// order of a and b, so pass them in the order in which they are stored as parents.
bool ComputePair(GeoObject* a, GeoObject* b, bool first, RealPoint& p, bool& tangent)
{
    tangent = false;
    if (IsStraightPath(a))
        return IntersectLineCircle(*AsStraight(a), *AsCircle(b), first, p, tangent);
    return IntersectCircles(*AsCircle(a), *AsCircle(b), first, p);
}

} // namespace

GeoObject* DeclinedConstruction() { return &DeclinedMark; }

bool ConstructLineIntersection(GeoObject* a, GeoObject* b, GeoObject*& out, uint8_t& outcome)
{
    out = nullptr;
    outcome = coCreated;
    GeoObject* point = FindIntersection(a, ckIntersectLines, b, outcome);
    // The code is the same whichever straight object comes first, so the reversed order is tried
    // before a new point is made.
    if (!point)
        point = FindIntersection(b, ckIntersectLines, a, outcome);
    if (!point) {
        // The question gets its objects as a chain through scratchNext: b, then a, then null. The
        // chain is set again before the second question, so that one does not rely on its
        // surviving the first.
        b->scratchNext = a;
        a->scratchNext = nullptr;
        // A true result from ConfirmConstruction abandons the construction. The mouse position can
        // be zero here because it is consulted only for circles.
        if (SharedPointKind(*b, *a, POINT{0, 0}) != 0 && ConfirmConstruction(kQuestionCommonPoint, b)) {
            out = DeclinedConstruction();
            return false;
        }
        RealPoint at{};
        // An undefined parent suppresses the question about a missing intersection, and the point
        // is simply made undefined.
        bool bothDefined = a->defined && b->defined;
        bool defined = bothDefined && IntersectLines(*AsStraight(a), *AsStraight(b), at);
        if (bothDefined && !defined) {
            b->scratchNext = a;
            a->scratchNext = nullptr;
            if (ConfirmConstruction(kQuestionNoIntersection, b)) {
                out = DeclinedConstruction();
                return false;
            }
        }
        point = MakeIntersectionPoint(a, b, ckIntersectLines, defined, at);
        if (!point)
            return false;
        // Needed again because the failed lookups overwrote the value set at the start.
        outcome = coCreated;
    }
    out = point;
    SelectIfNew(point);
    // The parents are entered before the point that depends on them, and the step is written only
    // when all three have a positive index.
    if (CurrentDravel && CurrentDravel->recordingScript) {
        int16_t ia = construct::RecordScriptObject(a, 1, tiStraight);
        int16_t ib = construct::RecordScriptObject(b, 1, tiStraight);
        int16_t ip = construct::RecordScriptObject(point, 0, tiPoint);
        if (ia > 0 && ib > 0 && ip > 0)
            construct::RecordScriptStep(skIntersectStraights, 3, ip, ia, ib);
    }
    if (UndoRecording)
        PushConstructionUndo(point, outcome);
    return true;
}

bool ConstructCurveIntersection(GeoObject* a, GeoObject* b, bool wantFirst, bool wantSecond, bool askWhenMissing,
                                bool askWhenNone, GeoObject*& out, uint8_t& outcome)
{
    out = nullptr;
    outcome = coCreated;
    b->scratchNext = a;
    a->scratchNext = nullptr;
    const bool bothDefined = a->defined && b->defined;
    RealPoint p1{}, p2{};
    bool defined1 = false, defined2 = false;
    bool tangent = false;
    if (wantFirst) {
        defined1 = bothDefined && ComputePair(a, b, true, p1, tangent);
        // With askWhenMissing, going ahead keeps the request and makes an undefined point; without
        // it the missing point is dropped silently. Undefined parents skip both branches, so each
        // wanted point is made undefined.
        if (bothDefined && !defined1) {
            if (askWhenMissing) {
                if (ConfirmConstruction(kQuestionNoIntersection, b)) {
                    out = DeclinedConstruction();
                    return false;
                }
            } else {
                wantFirst = false;
            }
        }
    }
    // At a touching point both solutions coincide, so a second point would only duplicate the
    // first. This is known only when the first point was computed.
    if (tangent)
        wantSecond = false;
    if (wantSecond) {
        bool t2 = false;
        defined2 = bothDefined && ComputePair(a, b, false, p2, t2);
        if (bothDefined && !defined2) {
            if (askWhenMissing) {
                // Unlike a refusal for the first point, this one leaves out null.
                if (ConfirmConstruction(kQuestionNoIntersection, b))
                    return false;
            } else {
                wantSecond = false;
            }
        }
    }
    // Going ahead here makes both points undefined, even if only one was requested. Without
    // askWhenNone nothing is made, and the call returns true with out null.
    if (!wantFirst && !wantSecond && askWhenNone) {
        if (ConfirmConstruction(kQuestionNoIntersection, b))
            return false;
        wantFirst = wantSecond = true;
        defined1 = defined2 = false;
    }
    const bool straight = IsStraightPath(a);
    GeoObject* first = nullptr;
    GeoObject* second = nullptr;
    uint8_t outcome1 = coFound, outcome2 = coFound;
    if (wantFirst) {
        uint8_t code = straight ? ckIntersectLineCircle1 : ckIntersectCircles1;
        first = FindIntersection(a, code, b, outcome1);
        // Exchanging two circles exchanges their solutions. For radius 5 at (0, 0) and (6, 0) the
        // first point is (3, -4), but with the circles swapped it is (3, 4). The first point of
        // (a, b) is therefore stored as the second of (b, a).
        if (!first && !straight)
            first = FindIntersection(b, ckIntersectCircles2, a, outcome1);
        if (!first) {
            first = MakeIntersectionPoint(a, b, code, defined1, p1);
            if (!first)
                return false;
            outcome1 = coCreated;
        }
        out = first;
    }
    if (wantSecond) {
        uint8_t code = straight ? ckIntersectLineCircle2 : ckIntersectCircles2;
        second = FindIntersection(a, code, b, outcome2);
        if (!second && !straight)
            second = FindIntersection(b, ckIntersectCircles1, a, outcome2);
        if (!second) {
            second = MakeIntersectionPoint(a, b, code, defined2, p2);
            if (!second)
                return false;
            outcome2 = coCreated;
        }
        out = second;
    }
    if (CurrentDravel && CurrentDravel->recordingScript && (wantFirst || wantSecond)) {
        int16_t ia = construct::RecordScriptObject(a, 1, straight ? tiStraight : tiCurve);
        int16_t ib = construct::RecordScriptObject(b, 1, tiCurve);
        auto record = [&](GeoObject* point, uint8_t kind) {
            int16_t ip = construct::RecordScriptObject(point, 0, tiPoint);
            if (ia > 0 && ib > 0 && ip > 0)
                construct::RecordScriptStep(kind, 3, ip, ib, ia);
        };
        if (wantFirst)
            record(first, straight ? skIntersectStraightCircle1 : skIntersectCircles1);
        if (wantSecond)
            record(second, straight ? skIntersectStraightCircle2 : skIntersectCircles2);
    }
    if (wantFirst)
        SelectIfNew(first);
    if (wantSecond)
        SelectIfNew(second);
    // When both points are wanted this is the first point's outcome, although out holds the second
    // point.
    outcome = wantFirst ? outcome1 : outcome2;
    if (UndoRecording && (wantFirst || wantSecond)) {
        // Two points share a set record only if neither was merely found. With outcome1 coFound
        // and outcome2 coCreated, for example, second alone is pushed.
        if (wantFirst != wantSecond) {
            PushConstructionUndo(wantFirst ? first : second, wantFirst ? outcome1 : outcome2);
        } else if (outcome1 == coFound) {
            PushConstructionUndo(second, outcome2);
        } else if (outcome2 == coFound) {
            PushConstructionUndo(first, outcome1);
        } else {
            UndoRecord* record = NewUndoRecord(uaConstructSet, 4);
            if (record) {
                record->count = 2;
                record->commonType = tiPoint;
                record->plural = 1;
                record->tagged()[0] = TaggedEntry{first, outcome1};
                record->tagged()[1] = TaggedEntry{second, outcome2};
                CompactConstructionUndo(record, uaConstruct);
            }
        }
    }
    return true;
}

} // namespace vistrel
