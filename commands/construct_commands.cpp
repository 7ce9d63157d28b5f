/*
 * Makes points, straight objects, circles, arcs and interiors that depend on given objects, or
 * finds the same construction again instead of making a twin. A command looks up a DuplicateKey,
 * builds a missing object and links it to its parents; the result is then selected, recorded as a
 * script step and entered for undo, not always in that order. Where givens coincide or fit badly,
 * some commands ask first and report a refusal through DeclinedMark. Lists run through
 * scratchNext, which some commands overwrite, so a caller must not rely on an old chain
 * afterwards. CurrentDravel must be set when an object is made.
 */
#include "commands/construct_commands.h"

#include <vector>

#include "commands/commands_services.h"
#include "geometry/circle_geometry.h"
#include "geometry/find_construction.h"
#include "geometry/points_on_objects.h"
#include "geometry/points_on_paths.h"
#include "model/dravel.h"
#include "model/object_list.h"
#include "model/region_redraw.h"
#include "model/undo_records.h"

namespace vistrel {

namespace {

// Only its address matters here: it marks a refused question and is neither linked nor disposed
// of.
GeoObject DeclinedRecord;

// The numbers go unchanged to the recordStep hook, so renumbering one changes what a recorded step
// says.
enum StepKinds : uint8_t {
    kMidpointStep = 0,
    kStraightStep = 1,
    kPerpendicularStep = 6,
    kParallelStep = 7,
    kCircleByPointStep = 9,
    kPolygonInteriorStep = 20,
    kCircleByRadiusStep = 21,
    kAngleBisectorStep = 22,
    kCircleInteriorStep = 23,
    kArcThroughPointsStep = 32,
    kArcOnCircleStep = 34,
    kSectorStep = 35,
    kArcSegmentStep = 36,
};

bool Recording() { return CurrentDravel && CurrentDravel->recordingScript; }

// Registers the objects in order (given flag per object) and records the
// step when every index is positive. Word 1 of the step is the object at
// wordOrder[0] and so on.
struct Registration {
    GeoObject* object;
    uint8_t asGiven;
    int16_t typeId;
};

// One object without a positive index drops the whole step, though objects before it stay
// registered. For a circle by point with indices 4, 5 and 6 for centre, point and circle, the word
// order circle, centre, point gives the words 6, 4, 5.
void Record(uint8_t kind, std::initializer_list<Registration> objects, std::initializer_list<GeoObject*> wordOrder)
{
    if (!Recording())
        return;
    std::vector<std::pair<GeoObject*, int16_t>> indices;
    for (const Registration& r : objects) {
        int16_t i = construct::RecordScriptObject(r.object, r.asGiven, r.typeId);
        if (i <= 0)
            return;
        indices.emplace_back(r.object, i);
    }
    std::vector<int16_t> words;
    for (GeoObject* o : wordOrder)
        for (auto& [obj, i] : indices)
            if (obj == o) {
                words.push_back(i);
                break;
            }
    if (auto& f = GetCommandRecordingHooks().recordStep)
        f(kind, words.data(), static_cast<int16_t>(words.size()));
}

// A short scratch chain of the givens for re-selection after a decline,
// ordered like the selection list: the last given (selected last) first.
GeoObject* Givens(std::initializer_list<GeoObject*> givens)
{
    // Each given goes in front of the earlier ones, so {first, second} becomes second, then first.
    // This rewrites scratchNext in every given; they must be non-null and distinct, since one
    // listed twice would point to itself.
    GeoObject* head = nullptr;
    for (GeoObject* g : givens) {
        g->scratchNext = head;
        head = g;
    }
    return head;
}

// Counts null as not defined, so callers test this before Position, which reads its argument
// unchecked.
bool AllDefined(std::initializer_list<GeoObject*> objects)
{
    for (GeoObject* o : objects)
        if (!o || !o->defined)
            return false;
    return true;
}

// Anything that is not a point is read as a circle, so pass only points and circles.
RealPoint Position(const GeoObject* o)
{
    if (o->kind == okPoint)
        return static_cast<const PointObject*>(o)->position;
    return static_cast<const CircleObject*>(o)->position;
}

// Undefined results are not selected, nor is anything while an intersection is being made. A
// non-null selPrev counts as already selected.
void SelectResult(GeoObject* obj, bool onlyIfUnselected)
{
    if (ConstructingIntersection || !obj || !obj->defined)
        return;
    if (onlyIfUnselected && obj->selPrev)
        return;
    AddToSelection(obj);
}

void PushUndo(GeoObject* obj, uint8_t outcome)
{
    if (UndoRecording)
        PushConstructionUndo(obj, outcome);
}

// A new point, straight object or circle with its parents, finished.
GeoObject* NewLinked(ObjectKind kind, uint8_t construction, int16_t typeId, const std::vector<GeoObject*>& parents)
{
    GeoObject* obj = NewConstructedObject(kind, construction, typeId, 0);
    if (!obj)
        return nullptr;
    // Here the object is already in place when its parents are linked, so a failure has to unlink
    // it before disposal. FinishRecord links first and adds afterwards, so it needs only the
    // disposal.
    if (!LinkParentCells(obj, parents)) {
        RECT rect{};
        UnlinkObject(obj, rect);
        DisposeObject(obj, false);
        return nullptr;
    }
    obj->styleByte = CurrentDravel->newObjectStyle;
    FinishNewObject(obj, false);
    return obj;
}

// An arc or interior record with its parents, added and finished.
GeoObject* FinishRecord(GeoObject* obj, const std::vector<GeoObject*>& parents)
{
    // Accepts null, so a failed allocation can be passed straight in from NewArcRecord or
    // NewInterior.
    if (!obj)
        return nullptr;
    if (!LinkParentCells(obj, parents)) {
        DisposeObject(obj, false);
        return nullptr;
    }
    AddObject(obj);
    FinishNewObject(obj, false);
    return obj;
}

GeoObject* NewArcRecord(int16_t typeId, uint8_t construction)
{
    // Placeholders until the recomputation gives the real geometry.
    const float r = 32.0f;
    // The two squared bounds lie three either side of the radius: 29 x 29 = 841 and 35 x 35 =
    // 1225.
    int32_t inner = static_cast<int32_t>((r - 3) * (r - 3));
    int32_t outer = static_cast<int32_t>((r + 3) * (r + 3));
    return NewArc(RealPoint{30700, 30700}, r, RealPoint{}, RealPoint{}, 0, 0, inner, outer, RECT{}, RECT{}, typeId,
                  construction, 0);
}

// Returns null both when undo is off and when memory is short, so callers save UndoRecording
// beforehand to tell the two apart. Reserves two entries for each object of the chain: five
// objects get ten.
UndoRecord* NewListUndo(GeoObject* chain, int16_t commonType)
{
    if (!UndoRecording)
        return nullptr;
    int n = 0;
    for (GeoObject* o = chain; o; o = o->scratchNext)
        ++n;
    UndoRecord* record = NewUndoRecord(uaConstructSet, 2 * n);
    if (!record)
        return nullptr;
    record->count = 0;
    record->commonType = commonType;
    record->plural = n > 1 ? 1 : 0;
    return record;
}

void AddEntry(UndoRecord* record, GeoObject* obj, uint8_t outcome)
{
    if (record)
        record->tagged()[record->count++] = TaggedEntry{obj, outcome};
}

// Takes the pointer by reference to clear it, so the caller does not keep a freed record; null is
// accepted.
void FreeUndo(UndoRecord*& record)
{
    if (record)
        FreeUndoRecord(record, false, false);
    record = nullptr;
}

} // namespace

// A caller compares result with this address to tell a refusal from a failure, which gives nullptr
// with the same false return.
GeoObject* const DeclinedMark = &DeclinedRecord;

// Links the parents of a new record in order, two to a cell, and registers
// it as their dependant; false when the cells cannot be had.
bool LinkParentCells(GeoObject* obj, const std::vector<GeoObject*>& parents)
{
    // Any older chain is freed and the handle cleared first, so a failed allocation below does not
    // leave it naming freed cells.
    FreeLinkChain(obj->parentChain);
    obj->parentChain = 0;
    LinkHandle last = 0;
    // Three parents take two cells, the second with an empty second half.
    for (size_t i = 0; i < parents.size(); i += 2) {
        LinkHandle h = AllocLinkCell();
        if (h == 0)
            return false;
        LinkCell* cell = LinkCellAt(h);
        cell->next = 0;
        cell->first = parents[i];
        cell->second = i + 1 < parents.size() ? parents[i + 1] : nullptr;
        if (last)
            LinkCellAt(last)->next = h;
        else
            obj->parentChain = h;
        last = h;
    }
    // Dependents are registered only after every cell exists, so running out of cells leaves the
    // parents unchanged. A false return can leave a partial chain on the object, and both callers
    // in this file dispose of it.
    for (GeoObject* p : parents)
        if (p && !AddDependent(p, obj))
            return false;
    return true;
}

VISTREL_SERVICE_TABLE(CommandRecordingHooks, GetCommandRecordingHooks)

namespace {

// One object on each object of a list (a midpoint on each segment, an
// interior in each circle): found again or made, recorded, one undo record
// for all, the results selected unless an intersection is being made.
template <class KeyOf, class Make, class RecordStep>
bool ConstructOnEach(GeoObject* list, int16_t typeId, KeyOf keyOf, Make make, RecordStep recordStep,
                     GeoObject*& result)
{
    result = nullptr;
    bool wantUndo = UndoRecording;
    // The undo record is obtained before anything is made, so a shortage of memory here stops the
    // command with no object added.
    UndoRecord* undo = NewListUndo(list, typeId);
    if (wantUndo && !undo)
        return false;
    for (GeoObject* o = list; o; o = o->scratchNext) {
        DuplicateKey key = keyOf(o);
        GeoObject* made = FindExistingConstruction(key);
        if (!made) {
            made = make(o);
            if (!made) {
                FreeUndo(undo);
                result = nullptr;
                return false;
            }
        }
        result = made;
        recordStep(made, o);
        AddEntry(undo, made, key.outcome);
    }
    // On success the record goes to CompactConstructionUndo and is not freed here; FreeUndo is for
    // the failure path.
    if (undo)
        CompactConstructionUndo(undo, uaConstruct);
    // The selection pass looks each construction up again with the same key, so keyOf must give an
    // equal key both times for one given object.
    if (!ConstructingIntersection)
        for (GeoObject* o = list; o; o = o->scratchNext) {
            DuplicateKey key = keyOf(o);
            SelectResult(FindExistingConstruction(key), false);
        }
    return true;
}

} // namespace

// The key needs no parent fields: the segment is the anchor, and with the construction code that
// is enough to find its midpoint.
bool ConstructMidpoint(GeoObject* segments, GeoObject*& result)
{
    return ConstructOnEach(
        segments, tiMidpoint,
        [](GeoObject* s) {
            DuplicateKey key;
            key.anchor = s;
            key.code = ckMidpoint;
            return key;
        },
        [](GeoObject* s) { return NewLinked(okPoint, ckMidpoint, tiMidpoint, {s}); },
        [](GeoObject* m, GeoObject* s) { Record(kMidpointStep, {{m, 0, tiMidpoint}, {s, 1, tiSegment}}, {m, s}); },
        result);
}

// outcomeOut may be null. swapped comes back true only when an existing object was found with its
// two points in the other order.
bool ConstructStraightObject(GeoObject* first, GeoObject* second, uint8_t straightKind, uint8_t* outcomeOut,
                             GeoObject*& result, bool& swapped)
{
    uint8_t local = coCreated;
    uint8_t& outcome = outcomeOut ? *outcomeOut : local;
    swapped = false;
    int16_t typeId = straightKind == strLine ? tiLine : straightKind == strRay ? tiRay : tiSegment;
    DuplicateKey key;
    key.anchor = first;
    key.code = ckJoin;
    key.parent1 = second;
    key.parent2 = first;
    // Lines, rays and segments share one construction code, so the subtype keeps a segment from
    // matching a line through the same points.
    key.matchType = mtStraightSubtype;
    key.subtype = straightKind;
    GeoObject* obj = FindExistingConstruction(key);
    // A ray from A through B differs from one from B through A, so rays get no second lookup;
    // lines and segments are the same either way.
    if (!obj && straightKind != strRay) {
        key.parent1 = first;
        key.parent2 = second;
        obj = FindExistingConstruction(key);
        swapped = obj != nullptr;
    }
    outcome = key.outcome;
    if (!obj) {
        GeoObject* givens = Givens({first, second});
        // A true answer from ConfirmConstruction ends the command as refused. The question comes
        // up only for two defined points that nearly coincide; otherwise the object is made at
        // once.
        if (AllDefined({first, second}) && RealPointsNearlyEqual(Position(first), Position(second)) &&
            ConfirmConstruction(997, givens)) {
            result = DeclinedMark;
            return false;
        }
        obj = NewLinked(okStraight, ckJoin, typeId, {second, first});
        if (!obj) {
            result = nullptr;
            return false;
        }
        outcome = coCreated;
    }
    result = obj;
    SelectResult(obj, false);
    Record(kStraightStep, {{first, 1, tiPoint}, {second, 1, tiPoint}, {obj, 0, typeId}}, {obj, second, first});
    PushUndo(obj, outcome);
    return true;
}

// The head is paired with each later object in turn. Chain P, a, b with point P makes two lines
// through P; chain a, P, Q makes one line through P and one through Q. The objects after the head
// must therefore be straight when it is a point, and points when it is straight.
bool ConstructPerpendicularOrParallel(bool perpendicular, GeoObject* chain, GeoObject*& result)
{
    result = nullptr;
    if (!chain)
        return false;
    uint8_t construction = perpendicular ? ckPerpendicular : ckParallel;
    bool wantUndo = UndoRecording;
    UndoRecord* undo = NewListUndo(chain->scratchNext, tiLine);
    if (wantUndo && !undo)
        return false;
    bool headIsPoint = chain->kind == okPoint;
    for (GeoObject* other = chain->scratchNext; other; other = other->scratchNext) {
        GeoObject* point = headIsPoint ? chain : other;
        GeoObject* straight = headIsPoint ? other : chain;
        DuplicateKey key;
        key.anchor = point;
        key.code = construction;
        key.parent1 = straight;
        GeoObject* line = FindExistingConstruction(key);
        if (!line) {
            line = NewLinked(okStraight, construction, tiLine, {straight, point});
            if (!line) {
                FreeUndo(undo);
                return false;
            }
        }
        result = line;
        Record(perpendicular ? kPerpendicularStep : kParallelStep,
               {{point, 1, tiPoint}, {straight, 1, tiStraight}, {line, 0, tiLine}}, {line, point, straight});
        AddEntry(undo, line, key.outcome);
    }
    // The entries are read before the record is handed to CompactConstructionUndo, and from last
    // to first.
    if (undo && !ConstructingIntersection)
        for (int i = undo->count - 1; i >= 0; --i)
            SelectResult(undo->tagged()[i].object, false);
    if (undo)
        CompactConstructionUndo(undo, uaConstruct);
    return true;
}

// The chain holds the last point first, so points A, B, C arrive as C, B, A and B is the vertex.
// Fewer than three gives false with a null result.
bool ConstructAngleBisector(GeoObject* chain, GeoObject*& result)
{
    result = nullptr;
    if (!chain || !chain->scratchNext || !chain->scratchNext->scratchNext)
        return false;
    GeoObject* third = chain;
    GeoObject* vertex = chain->scratchNext;
    GeoObject* first = vertex->scratchNext;
    DuplicateKey key;
    key.anchor = first;
    key.code = ckAngleBisector;
    key.parent1 = first;
    key.parent2 = vertex;
    key.SetParent3(third);
    GeoObject* ray = FindExistingConstruction(key);
    // Exchanging the two arms gives the same bisector, so an existing one is sought both ways
    // while the vertex stays parent2.
    if (!ray) {
        key.parent1 = third;
        key.SetParent3(first);
        ray = FindExistingConstruction(key);
    }
    uint8_t outcome = key.outcome;
    if (!ray) {
        GeoObject* givens = Givens({first, vertex, third});
        RealPoint out{};
        if (AllDefined({first, vertex, third}) &&
            !GetBisectorPoint(Position(first), Position(vertex), Position(third), out)) {
            // Question 996 is for an arm point lying on the vertex; 1009 covers the other cases
            // where no bisector point results.
            bool coincide = RealPointsNearlyEqual(Position(first), Position(vertex)) ||
                            RealPointsNearlyEqual(Position(third), Position(vertex));
            if (ConfirmConstruction(coincide ? 996 : 1009, givens)) {
                result = DeclinedMark;
                return false;
            }
        }
        ray = NewLinked(okStraight, ckAngleBisector, tiRay, {first, vertex, third});
        if (!ray)
            return false;
        outcome = coCreated;
    }
    result = ray;
    SelectResult(ray, false);
    Record(kAngleBisectorStep, {{first, 1, tiPoint}, {vertex, 1, tiPoint}, {third, 1, tiPoint}, {ray, 0, tiRay}},
           {ray, first, vertex, third});
    PushUndo(ray, outcome);
    return true;
}

namespace {

// Shared body of the two circle commands; second is a point on the circle or the radius segment.
// Only a point can be compared with the centre, so the form by radius asks no question. A circle
// by point that is found already selected is not selected again.
bool Circle(uint8_t construction, GeoObject* centre, GeoObject* second, uint8_t* outcomeOut, GeoObject*& result)
{
    uint8_t local = coCreated;
    uint8_t& outcome = outcomeOut ? *outcomeOut : local;
    bool byPoint = construction == ckCircleByPoint;
    DuplicateKey key;
    key.anchor = centre;
    key.code = construction;
    key.parent2 = second;
    GeoObject* circle = FindExistingConstruction(key);
    outcome = key.outcome;
    if (!circle) {
        GeoObject* givens = Givens({centre, second});
        if (byPoint && AllDefined({centre, second}) && RealPointsNearlyEqual(Position(centre), Position(second)) &&
            ConfirmConstruction(998, givens)) {
            result = DeclinedMark;
            return false;
        }
        circle = NewLinked(okCircle, construction, tiCircle, {centre, second});
        if (!circle) {
            result = nullptr;
            return false;
        }
        outcome = coCreated;
    }
    result = circle;
    SelectResult(circle, byPoint);
    Record(byPoint ? kCircleByPointStep : kCircleByRadiusStep,
           {{centre, 1, tiPoint}, {second, 1, byPoint ? int16_t{tiPoint} : int16_t{tiSegment}}, {circle, 0, tiCircle}},
           {circle, centre, second});
    PushUndo(circle, outcome);
    return true;
}

} // namespace

bool ConstructCircleByRadius(GeoObject* centre, GeoObject* segment, uint8_t* outcome, GeoObject*& result)
{
    return Circle(ckCircleByRadius, centre, segment, outcome, result);
}

bool ConstructCircleByPoint(GeoObject* centre, GeoObject* point, uint8_t* outcome, GeoObject*& result)
{
    return Circle(ckCircleByPoint, centre, point, outcome, result);
}

bool ConstructArcThroughPoints(GeoObject* first, GeoObject* second, GeoObject* third, uint8_t* outcomeOut,
                               GeoObject*& result, bool& swapped)
{
    uint8_t local = coCreated;
    uint8_t& outcome = outcomeOut ? *outcomeOut : local;
    swapped = false;
    DuplicateKey key;
    key.anchor = first;
    key.code = ckArcThroughPoints;
    key.parent1 = third;
    key.parent2 = second;
    key.SetParent3(first);
    GeoObject* arc = FindExistingConstruction(key);
    // The middle point is parent2 in both lookups, because only the two end points may change
    // places.
    if (!arc) {
        key.parent1 = first;
        key.SetParent3(third);
        arc = FindExistingConstruction(key);
        swapped = arc != nullptr;
    }
    outcome = key.outcome;
    if (!arc) {
        GeoObject* givens = Givens({first, second, third});
        if (AllDefined({first, second, third})) {
            RealPoint a = Position(first), b = Position(second), c = Position(third);
            int32_t question = 0;
            // Coincident points are tested first, so 995 is asked only when three separate points
            // give no circle, as when they lie on one line. The geometry computed here is thrown
            // away; the new arc starts from the placeholders of NewArcRecord.
            if (RealPointsNearlyEqual(a, b) || RealPointsNearlyEqual(b, c) || RealPointsNearlyEqual(a, c)) {
                question = 994;
            } else {
                RealPoint centre{}, s{}, e{};
                float r = 0, sa = 0, ea = 0;
                RECT bounds{}, box{};
                uint8_t order = 0;
                if (!MakeCircleThroughThreePoints(a, b, c, centre, r, s, e, sa, ea, bounds, box, order))
                    question = 995;
            }
            if (question && ConfirmConstruction(question, givens)) {
                result = DeclinedMark;
                return false;
            }
        }
        arc = FinishRecord(NewArcRecord(tiArc, ckArcThroughPoints), {first, second, third});
        if (!arc) {
            result = nullptr;
            return false;
        }
        outcome = coCreated;
    }
    result = arc;
    SelectResult(arc, true);
    Record(kArcThroughPointsStep,
           {{first, 1, tiPoint}, {second, 1, tiPoint}, {third, 1, tiPoint}, {arc, 0, tiArc}},
           {arc, first, second, third});
    PushUndo(arc, outcome);
    return true;
}

// Looks up one order only: the arc from first to second is not taken for the arc from second to
// first. circle may also be a point, which then serves as the centre.
bool ConstructArcOnCircle(GeoObject* circle, GeoObject* first, GeoObject* second, uint8_t* outcomeOut,
                          GeoObject*& result)
{
    uint8_t local = coCreated;
    uint8_t& outcome = outcomeOut ? *outcomeOut : local;
    DuplicateKey key;
    key.anchor = circle;
    key.code = ckArcOnCircle;
    key.parent1 = circle;
    key.parent2 = first;
    key.SetParent3(second);
    GeoObject* arc = FindExistingConstruction(key);
    outcome = key.outcome;
    if (!arc) {
        GeoObject* givens = Givens({circle, first, second});
        if (AllDefined({circle, first, second})) {
            RealPoint c = Position(circle), a = Position(first), b = Position(second);
            if ((RealPointsNearlyEqual(c, a) || RealPointsNearlyEqual(c, b) || RealPointsNearlyEqual(a, b)) &&
                ConfirmConstruction(994, givens)) {
                result = DeclinedMark;
                return false;
            }
        }
        arc = FinishRecord(NewArcRecord(tiArc, ckArcOnCircle), {circle, first, second});
        if (!arc) {
            result = nullptr;
            return false;
        }
        outcome = coCreated;
    }
    result = arc;
    SelectResult(arc, true);
    // The recorded type follows what was given, a circle or a centre point.
    int16_t circleType = circle->kind == okCircle ? int16_t{tiCircle} : int16_t{tiPoint};
    Record(kArcOnCircleStep, {{circle, 1, circleType}, {first, 1, tiPoint}, {second, 1, tiPoint}, {arc, 0, tiArc}},
           {arc, circle, first, second});
    PushUndo(arc, outcome);
    return true;
}

bool ConstructPolygonInterior(PointerArray* vertices, GeoObject*& result)
{
    result = nullptr;
    if (!vertices || vertices->count < 1)
        return false;
    int n = vertices->count;
    std::vector<GeoObject*> v;
    for (int i = 0; i < n; ++i)
        v.push_back(*PointerArrayAt(i, vertices));
    // The vertex chain after the anchor, for the element-by-element match.
    for (int i = 0; i + 1 < n; ++i)
        v[static_cast<size_t>(i)]->scratchNext = v[static_cast<size_t>(i) + 1];
    // The null end matters: without it the chain would run on into whatever list the last vertex
    // was in.
    v.back()->scratchNext = nullptr;
    DuplicateKey key;
    key.anchor = v[0];
    key.code = ckPolygonInterior;
    key.matchType = mtVertexList;
    GeoObject* interior = FindExistingConstruction(key);
    uint8_t outcome = key.outcome;
    if (!interior) {
        InteriorObject* in = NewInterior(ckPolygonInterior, static_cast<int16_t>(n));
        if (in)
            in->typeId = tiPolygon;
        interior = FinishRecord(in, v);
        if (!interior)
            return false;
        interior->styleByte = CurrentDravel->newObjectStyle;
        outcome = coCreated;
    }
    result = interior;
    SelectResult(interior, false);
    // Record takes lists whose length is fixed in the source, so a polygon, whose vertex count
    // varies, builds its words here. The vertices go in backwards: A, B, C give the interior, then
    // C, B, A.
    if (Recording()) {
        int16_t index = construct::RecordScriptObject(interior, 0, tiPolygon);
        std::vector<int16_t> words{index};
        for (int i = n - 1; i >= 0; --i)
            words.push_back(construct::RecordScriptObject(v[static_cast<size_t>(i)], 1, tiPoint));
        if (index > 0)
            if (auto& f = GetCommandRecordingHooks().recordStep)
                f(kPolygonInteriorStep, words.data(), static_cast<int16_t>(words.size()));
    }
    PushUndo(interior, outcome);
    return true;
}

bool ConstructCircleInterior(GeoObject* circles, GeoObject*& result)
{
    return ConstructOnEach(
        circles, tiCircleInterior,
        [](GeoObject* c) {
            DuplicateKey key;
            key.anchor = c;
            key.code = ckCircleInterior;
            key.parent1 = c;
            return key;
        },
        [](GeoObject* c) -> GeoObject* {
            InteriorObject* in = NewInterior(ckCircleInterior, 2);
            if (in) {
                in->typeId = tiCircleInterior;
                in->isCircle = 1;
            }
            // The record may be null here; FinishRecord turns that into a null result, which ends
            // the whole list as failed.
            GeoObject* interior = FinishRecord(in, {c});
            if (interior)
                interior->styleByte = CurrentDravel->newObjectStyle;
            return interior;
        },
        [](GeoObject* interior, GeoObject* c) {
            Record(kCircleInteriorStep, {{c, 1, tiCircle}, {interior, 0, tiCircleInterior}}, {interior, c});
        },
        result);
}

// Handles sectors and arc segments alike, for a chain of arcs. After success with several arcs,
// outcomeOut and result describe the last one, while each arc adds its own outcome to the undo
// record.
bool ConstructArcInterior(bool sector, GeoObject* arcs, uint8_t* outcomeOut, GeoObject*& result)
{
    uint8_t local = coCreated;
    uint8_t& outcome = outcomeOut ? *outcomeOut : local;
    result = nullptr;
    uint8_t construction = sector ? ckSector : ckArcSegment;
    int16_t typeId = sector ? tiSector : tiArcSegment;
    bool wantUndo = UndoRecording;
    UndoRecord* undo = NewListUndo(arcs, typeId);
    if (wantUndo && !undo)
        return false;
    for (GeoObject* a = arcs; a; a = a->scratchNext) {
        DuplicateKey key;
        key.anchor = a;
        key.code = construction;
        key.parent1 = a;
        GeoObject* interior = FindExistingConstruction(key);
        outcome = key.outcome;
        if (!interior) {
            GeoObject* record = NewArcRecord(typeId, construction);
            if (record) {
                record->styleByte = CurrentDravel->newObjectStyle;
                // Recomputation copies the arc's geometry but not its direction.
                if (a->kind == okArc)
                    AsArc(record)->pointsInOrder = AsArc(a)->pointsInOrder;
            }
            interior = FinishRecord(record, {a});
            if (!interior) {
                FreeUndo(undo);
                return false;
            }
            outcome = coCreated;
        }
        result = interior;
        Record(sector ? kSectorStep : kArcSegmentStep, {{a, 1, tiArc}, {interior, 0, typeId}}, {interior, a});
        AddEntry(undo, interior, outcome);
    }
    if (undo)
        CompactConstructionUndo(undo, uaConstruct);
    if (!ConstructingIntersection)
        for (GeoObject* a = arcs; a; a = a->scratchNext) {
            DuplicateKey key;
            key.anchor = a;
            key.code = construction;
            key.parent1 = a;
            SelectResult(FindExistingConstruction(key), false);
        }
    return true;
}

} // namespace vistrel
