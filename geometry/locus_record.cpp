// Locus records, the analysis of a selection into traced object, driver and
// path, and the construction with its refusals.
#include <cstring>
#include <vector>

#include "geometry/drag_engine.h"
#include "geometry/drag_propagation.h"
#include "geometry/find_construction.h"
#include "geometry/locus.h"
#include "geometry/recompute.h"
#include "geometry/screen_geometry.h"
#include "geometry/trace_samples.h"
#include "model/dravel.h"
#include "model/link_cells.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/render_hooks.h"
#include "model/services_hooks.h"
#include "model/shell_hooks.h"
#include "model/type_tree.h"
#include "model/undo_records.h"

namespace vistrel {

namespace {

// A message number names the dialog's title, and ShowBlinking takes the next number for its text,
// so 1655 and 1657 are in use as well.
constexpr int32_t kWrongPathMessage = 1654;
constexpr int32_t kUndefinedLocusMessage = 1656;

// Decides the layout of the sample array. An arc is not a circle here: okArc takes the trace form,
// as do the other kinds not named.
LocusSampleKind SampleKindOf(const GeoObject& traced)
{
    switch (traced.kind) {
    case okPoint: return LocusSampleKind::point;
    case okStraight:
    case okAxis: return LocusSampleKind::straight;
    case okCircle: return LocusSampleKind::circle;
    default: return LocusSampleKind::trace;
    }
}

// The size of a sample in memory, padding included. It sets the allocation and the step from one
// sample to the next, while GetLocusSampleSize gives the stored size; mixing the two would
// misplace samples.
int32_t NativeStride(const GeoObject& traced)
{
    switch (SampleKindOf(traced)) {
    case LocusSampleKind::point: return sizeof(PointLocusSample);
    case LocusSampleKind::straight: return sizeof(StraightLocusSample);
    case LocusSampleKind::circle: return sizeof(CircleLocusSample);
    case LocusSampleKind::trace: return GetTraceSampleSize(traced);
    }
    return 0;
}

int32_t BoundedCount(int32_t count, const GeoObject& traced)
{
    // The upper limit comes first and the minimum of 2 last, so 2 wins if they conflict; NewLocus
    // refuses such objects beforehand. For a traced point 5000 becomes 3112, and 1 becomes 2.
    const int32_t most = MaxLocusSamples(traced);
    if (count > most)
        count = most;
    // The sampling steps by 1 / (n - 1).
    if (count < 2)
        count = 2;
    return count;
}

// A zeroed sample array for count samples; nullptr without memory.
uint8_t* NewSampleArray(int32_t count, int32_t stride)
{
    // Both factors are widened before the multiplication, so the product is not formed in int32_t.
    const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(stride);
    void* block = nullptr;
    if (bytes == 0 || !AllocMemorySized(block, bytes))
        return nullptr;
    uint8_t* s = static_cast<uint8_t*>(block);
    // Zero is the undefined state in the point, straight and circle forms, so a sample not yet
    // taken reads as undefined.
    std::memset(s, 0, bytes);
    return s;
}

// Shows message title with text title + 1, through the drag engine's hook when one is installed,
// else as a plain dialog. Callers set the message parameters first.
void ShowBlinking(int32_t title, GeoObject* blink)
{
    if (auto& f = GetDragEngineHooks().showMessageBlinkingObject)
        f(static_cast<int16_t>(title), blink);
    else
        MessageDialog(shell::ActiveWindow(), title, title + 1, static_cast<uint16_t>(mbOk | MessageIcon(3)), 0, 0);
}

bool IsDriverCandidate(const GeoObject* o) { return o->kind == okPoint && IsPointOnPathKind(o->construction); }

bool IsFreePoint(const GeoObject* o) { return o->kind == okPoint && o->construction == ckFree; }

// Polygons and point loci are recognised by type rather than kind, so other interiors and curve
// loci are refused as paths.
bool IsPathCandidate(const GeoObject* o)
{
    switch (o->kind) {
    case okStraight:
    case okCircle:
    case okArc:
    case okArcInterior:
    case okAxis: return true;
    default: return o->typeId == tiPointLocus || o->typeId == tiPolygon;
    }
}

bool IsTracedCandidate(const GeoObject* o)
{
    // A free object depends on nothing, so no driver could move it.
    if (o->construction == ckFree)
        return false;
    return o->kind == okPoint || o->kind == okStraight || o->kind == okCircle || o->kind == okAxis;
}

// Marks what moves with the driver. The callers read the outcome through GetVisitState, and
// ConstructLocus also through the move list, so a later propagation replaces what they rely on.
void PropagateDriver(GeoObject* driver)
{
    driver->scratchNext = nullptr;
    PropagateMove(driver, dmTranslate, 0);
}

std::string LabelText(const GeoObject* o) { return o ? std::string(o->label.text) : std::string(); }

} // namespace

int32_t GetLocusSampleSize(const GeoObject& traced)
{
    switch (SampleKindOf(traced)) {
    case LocusSampleKind::point: return kPointLocusSampleSize;
    case LocusSampleKind::straight: return kStraightLocusSampleSize;
    case LocusSampleKind::circle: return kCircleLocusSampleSize;
    case LocusSampleKind::trace: return GetTraceSampleSize(traced);
    }
    return 0;
}

int32_t MaxLocusSamples(const GeoObject& traced)
{
    const int32_t size = GetLocusSampleSize(traced);
    // Whole samples only: 65368 / 21 gives 3112 for points and straight objects, 65368 / 17 gives
    // 3845 for circles.
    return size > 0 ? kLocusSampleBytesLimit / size : 0;
}

// Both allocations are made before the record is filled in, so a failure has nothing to undo but
// the bare record. Linking, registration with the parents and sampling are left to the caller.
LocusObject* NewLocus(int32_t sampleCount, GeoObject* traced, uint8_t drawConnected, uint8_t closedPath)
{
    // Objects without a sample form (texts, buttons ...) have no locus, and a
    // polygon too large for two samples in the array has none either.
    if (!traced || MaxLocusSamples(*traced) < 2)
        return nullptr;
    const int32_t count = BoundedCount(sampleCount, *traced);
    const int32_t stride = NativeStride(*traced);
    LocusObject* l = AllocObjectRecordOf<LocusObject>(kLocusRecordSize);
    if (!l)
        return nullptr;
    uint8_t* samples = NewSampleArray(count, stride);
    if (!samples) {
        FreeObjectRecord(l);
        return nullptr;
    }
    // A label that is already pending is kept; otherwise the locus takes over the traced object's
    // label. This is settled before the record is initialised.
    if (IsLabelEmpty(PendingLabel))
        PendingLabel = traced->label;
    const bool ofPoint = traced->kind == okPoint;
    InitObjectRecord(l, ofPoint ? okPointLocus : okCurveLocus);
    l->typeId = ofPoint ? tiPointLocus : tiCurveLocus;
    l->construction = ckLocus;
    l->labelShown = 0;
    l->param1.number = count;
    l->tracedObject = traced;
    l->drawConnected = drawConnected;
    l->closedPath = closedPath;
    l->lineWeight = CurrentDravel ? CurrentDravel->newLineWeight : static_cast<uint8_t>(lwThin);
    l->samples = samples;
    l->sampleCapacity = count;
    l->sampleStride = stride;
    l->sampleKind = SampleKindOf(*traced);
    // Counted with the stored sample size, not the stride, so it is not the length of the array in
    // memory.
    l->sampleBytes = count * GetLocusSampleSize(*traced);
    // Both boxes start inside out, left beyond right and top beyond bottom, so that the first
    // rectangle included sets all four sides.
    l->sampleBounds = RECT{32700, 32700, -32700, -32700};
    l->bounds = RECT{20000, 20000, -20000, -20000};
    // Stays undefined until a sampling finds at least one place for the traced object.
    l->defined = 0;
    return l;
}

void ResizeLocusSamples(GeoObject* object, int32_t newCount)
{
    if (!object || !IsLocusKind(object->kind) || !AsLocus(object)->tracedObject)
        return;
    LocusObject* l = AsLocus(object);
    const int32_t count = BoundedCount(newCount, *l->tracedObject);
    // The new array is obtained before the old one is freed, so a failed allocation leaves the
    // locus whole. The stride is kept because the traced object is the same.
    uint8_t* samples = NewSampleArray(count, l->sampleStride);
    if (!samples)
        return;
    FreeMemory(l->samples);
    l->samples = samples;
    // The capacity and param1 change together with the array; LocusSampleCount takes the smaller
    // of the two, so a stale value would hide samples or overrun the array.
    l->sampleCapacity = count;
    l->sampleBytes = count * GetLocusSampleSize(*l->tracedObject);
    l->param1.number = count;
    // The new array is blank, so the locus has to be sampled before its screen geometry is worked
    // out.
    RecomputeObject(*l);
    UpdateObjectScreenGeometry(*l);
}

// Rotates the parents by one place and keeps the order of the rest: T, P, D, C becomes P, D, C, T,
// and toFront turns it back. Sampling finds the path and the driver by position, so it needs the
// traced object in front.
void FlipLocusParents(GeoObject* locus, bool toFront)
{
    if (!locus)
        return;
    // Collects the addresses of the occupied places, not the objects, so the values can be shifted
    // while the cells and their empty places stay as they are.
    std::vector<GeoObject**> slots;
    for (LinkHandle h = locus->parentChain; h != 0;) {
        LinkCell* c = LinkCellAt(h);
        if (!c)
            break;
        if (c->first)
            slots.push_back(&c->first);
        if (c->second)
            slots.push_back(&c->second);
        h = c->next;
    }
    if (slots.size() < 2)
        return;
    if (toFront) {
        GeoObject* last = *slots.back();
        // Runs from the back, so a value is copied on before its place is overwritten.
        for (size_t i = slots.size() - 1; i > 0; --i)
            *slots[i] = *slots[i - 1];
        *slots.front() = last;
    } else {
        GeoObject* first = *slots.front();
        for (size_t i = 0; i + 1 < slots.size(); ++i)
            *slots[i] = *slots[i + 1];
        *slots.back() = first;
    }
}

// The caller takes a new stamp with NextStamp first. Objects that already carry the current stamp
// end the walk, so with an old stamp ancestors could be missed.
void StampAncestors(GeoObject* object)
{
    if (!object || !CurrentDravel)
        return;
    const int16_t stamp = CurrentDravel->stamp;
    // A stack of our own: a chain of a thousand constructions is no deeper here.
    std::vector<GeoObject*> stack{object};
    while (!stack.empty()) {
        GeoObject* o = stack.back();
        stack.pop_back();
        // An object reached through two parents can be on the stack twice; this test handles it
        // once, while the test before pushing merely keeps the stack short.
        if (o->stamp >= stamp)
            continue;
        o->stamp = stamp;
        ForEachInChain(o->parentChain, [&](GeoObject* p) {
            if (p->stamp < stamp)
                stack.push_back(p);
        });
    }
}

int16_t GeneralPathType(int16_t typeId)
{
    if (IsTypeOrSubtype(typeId, tiStraight))
        return tiStraight;
    if (IsTypeOrSubtype(typeId, tiAnyArc))
        return tiAnyArc;
    return typeId;
}

// Analysis of the selection ------------------------------------------------------------

bool AnalyseLocusSelection(bool allowFreeDriver, GeoObject** tracedOut, GeoObject** driverOut, GeoObject** pathOut)
{
    const bool outputs = tracedOut && driverOut && pathOut;
    Dravel* d = CurrentDravel;
    // Filled from index 1, so the three positions add up to 6 and the third follows from the other
    // two.
    GeoObject* at[4] = {};
    int count = 0;
    // Counts to four at most: that is enough to recognise a selection that is too large without
    // walking through it.
    for (GeoObject* o = d ? d->selection : nullptr; o && count <= 3; o = o->selNext) {
        ++count;
        if (count <= 3)
            at[count] = o;
    }
    GeoObject* traced = nullptr;
    GeoObject* driver = nullptr;
    GeoObject* path = nullptr;
    bool propagated = false;
    bool result = false;
    int freeAt = 0;
    int frees = 0;
    for (int i = 1; i <= count && i <= 3; ++i)
        if (IsFreePoint(at[i])) {
            ++frees;
            freeAt = i;
        }
    // With outputs given, the later exits go through here, so a chosen driver has its move
    // propagated exactly once unless that was already done.
    auto finish = [&](bool ok) {
        if (outputs) {
            *tracedOut = traced;
            *driverOut = driver;
            *pathOut = path;
            if (driver && !propagated)
                PropagateDriver(driver);
        }
        return ok;
    };
    if (count < 2 || count > 3 || frees > 1)
        return finish(false);

    if (count == 2) {
        const bool d1 = IsDriverCandidate(at[1]), d2 = IsDriverCandidate(at[2]);
        result = (d1 && IsTracedCandidate(at[2])) || (d2 && IsTracedCandidate(at[1]));
        // Exactly one of the two is a point on a path, so the roles are settled. A driver together
        // with its own path is refused, but the roles stay written.
        if (d1 != d2) {
            driver = d1 ? at[1] : at[2];
            traced = d1 ? at[2] : at[1];
            if (GetNthParent(driver, 1) == traced)
                result = false;
        }
        if (!outputs)
            return result;
        // Both are points on paths, so the dependency decides. If moving the second moves the
        // first and leaves the second's path alone, the second drives; otherwise the first does,
        // and finish propagates its move.
        if (d1 && d2) {
            PropagateDriver(at[2]);
            GeoObject* path2 = GetNthParent(at[2], 1);
            if (GetVisitState(at[1]) == vsMoved && path2 && GetVisitState(path2) == vsUntouched) {
                driver = at[2];
                traced = at[1];
                propagated = true;
            } else {
                driver = at[1];
                traced = at[2];
            }
        }
        // With two objects selected the path is not among them; it is the object the driver lies
        // on.
        path = driver ? GetNthParent(driver, 1) : nullptr;
        return finish(result);
    }

    if (frees == 0) {
        for (int i = 1; i <= 3; ++i) {
            if (!IsDriverCandidate(at[i]))
                continue;
            for (int k = 1; k <= 3; ++k) {
                const int r = 6 - i - k;
                // The test k == i has to come first: with i = k = 1 the third index would be 4,
                // outside the array. For i = 1 and k = 3 it is 2.
                if (k == i || r == i || r == k || !IsPathCandidate(at[k]) || !IsTracedCandidate(at[r]))
                    continue;
                if (GetNthParent(at[i], 1) != at[k])
                    continue;
                // The search goes on after a match, so if several assignments fit, the last one
                // counts.
                result = true;
                driver = at[i];
                path = at[k];
                traced = at[r];
            }
        }
        return outputs ? finish(result) : result;
    }

    // A free driver is not tied to a path, so the path has to be told from the traced object by
    // what the driver moves.
    if (!allowFreeDriver)
        return finish(false);
    const int i = freeAt;
    for (int k = 1; k <= 3; ++k) {
        const int r = 6 - i - k;
        if (k == i || r == i || r == k || !IsPathCandidate(at[k]) || !IsTracedCandidate(at[r]))
            continue;
        // Without outputs the kinds alone decide and nothing is propagated, so a true here can
        // still become a refusal when the locus is constructed.
        if (!outputs)
            return true;
        driver = at[i];
        path = at[k];
        traced = at[r];
        PropagateDriver(driver);
        propagated = true;
        // The traced object must follow the driver while the path stays put. If neither assignment
        // passes, the roles last tried remain set.
        if (GetVisitState(traced) == vsMoved && GetVisitState(path) == vsUntouched) {
            result = true;
            break;
        }
    }
    return finish(result);
}

// Construction -----------------------------------------------------------------------------

namespace {

// The common ending for a new locus and for one that already existed: undo entry, selection,
// drawing, then the script step.
void FinishLocus(GeoObject* locus, uint8_t outcome, GeoObject* traced, GeoObject* driver, GeoObject* path)
{
    if (UndoRecording)
        PushConstructionUndo(locus, outcome);
    DeselectAll();
    if (locus->defined && !locus->hidden) {
        render::DrawObject(locus);
        if (!construct::ConstructingIntersection())
            AddToSelection(locus);
    }
    if (CurrentDravel && CurrentDravel->recordingScript) {
        const int16_t rd = construct::RecordScriptObject(driver, 1, tiPoint);
        // The path is recorded by its general type, so a segment counts as a straight object; the
        // traced object and the locus keep their exact types.
        const int16_t rp = construct::RecordScriptObject(path, 1, GeneralPathType(path->typeId));
        const int16_t rt = construct::RecordScriptObject(traced, 1, traced->typeId);
        const int16_t rl = construct::RecordScriptObject(locus, 0, locus->typeId);
        // The step refers to the four objects by number, so it is left out if one of them got
        // none.
        if (rd > 0 && rp > 0 && rt > 0 && rl > 0)
            construct::RecordScriptStep(skLocus, 4, rl, rt, rd, rp);
    }
}

// Appends obj to the parent chain whose last cell is tail (0: none yet).
bool AppendParent(GeoObject* locus, LinkHandle& tail, GeoObject* obj)
{
    LinkCell* last = LinkCellAt(tail);
    if (last && !last->second) {
        last->second = obj;
        return true;
    }
    LinkHandle cell = AllocLinkCell();
    if (cell == 0)
        return false;
    LinkCell* c = LinkCellAt(cell);
    c->next = 0;
    c->first = obj;
    c->second = nullptr;
    if (LinkCell* t = LinkCellAt(tail))
        t->next = cell;
    else
        locus->parentChain = cell;
    tail = cell;
    return true;
}

} // namespace

bool ConstructLocus(GeoObject* traced, GeoObject* driver, GeoObject* path, GeoObject*& locusOut,
                    bool alreadyPropagated)
{
    locusOut = nullptr;
    Dravel* d = CurrentDravel;
    if (!d || !traced || !driver || !path)
        return false;
    DuplicateKey key;
    key.anchor = traced;
    key.code = ckLocus;
    key.parent1 = traced;
    key.parent2 = path;
    key.SetParent3(driver);
    // The same traced object, path and driver give the same locus, so the existing one is handed
    // back before anything is propagated or checked.
    if (GeoObject* found = FindExistingConstruction(key)) {
        locusOut = found;
        FinishLocus(found, key.outcome, traced, driver, path);
        return true;
    }
    if (!alreadyPropagated)
        PropagateDriver(driver);
    const bool silent = services::ScriptToolPointer();
    // If the driver does not move the traced object, the samples would all be the same place.
    if (GetVisitState(traced) != vsMoved) {
        SetMessageParams("", GetObjectLabel(traced), LabelText(traced), LabelText(driver));
        if (!silent)
            ShowBlinking(kUndefinedLocusMessage, traced);
        return false;
    }
    // A path that moves with its driver has no fixed course to sample along.
    if (GetVisitState(path) != vsUntouched) {
        SetMessageParams("", LabelText(driver), GetObjectLabel(path), "");
        if (!silent)
            ShowBlinking(kWrongPathMessage, driver);
        return false;
    }

    // Only the traced object's ancestors stay in the move list, in its order.
    NextStamp();
    StampAncestors(traced);
    GeoObject* kept = nullptr;
    GeoObject* keptTail = nullptr;
    for (GeoObject* o = d->moveList; o;) {
        // The successor is read before the link is cleared, since the object may be dropped from
        // the list or get another successor.
        GeoObject* next = o->moveNext;
        o->moveNext = nullptr;
        if (o->stamp == d->stamp) {
            if (keptTail)
                keptTail->moveNext = o;
            else
                kept = o;
            keptTail = o;
        }
        o = next;
    }
    d->moveList = kept;
    // The traced object must be in the list with something before it; otherwise there is no driver
    // to start the chain.
    if (!kept || kept == traced)
        return false;
    bool inList = false;
    for (GeoObject* o = kept; o; o = o->moveNext)
        inList = inList || o == traced;
    if (!inList)
        return false;

    int32_t count = services::GetNewObjectPreferences().locusSamples;
    // A polygon path gets at least two samples per vertex: with 60 vertices a preference of 100 is
    // raised to 120. NewLocus still applies its upper limit.
    if (path->kind == okInterior && 2 * AsInterior(path)->vertexCount > count)
        count = 2 * AsInterior(path)->vertexCount;
    // A dashed line weight gives separate crosses instead of a curve. The closedPath argument is
    // provisional; the path's kind settles it next.
    LocusObject* locus = NewLocus(count, traced, d->newLineWeight != lwDashed, 1);
    if (!locus)
        return false;
    switch (path->kind) {
    case okCircle:
    case okInterior:
    case okArcInterior: locus->closedPath = 1; break;
    // A locus used as a path is closed exactly when its own path is.
    case okPointLocus: locus->closedPath = AsLocus(path)->closedPath; break;
    default: locus->closedPath = 0; break;
    }

    // Parents: (traced, path), then the driver and what follows it in the
    // move list up to the traced object.
    std::vector<GeoObject*> chain;
    bool afterDriver = false;
    // The walk stops at the traced object, which is already the first parent. Objects ahead of the
    // driver are skipped.
    for (GeoObject* o = kept; o && o != traced; o = o->moveNext) {
        if (o == driver)
            afterDriver = true;
        else if (afterDriver)
            chain.push_back(o);
    }
    LinkHandle tail = 0;
    bool linked = AppendParent(locus, tail, traced) && AppendParent(locus, tail, path) &&
                  AppendParent(locus, tail, driver);
    for (size_t i = 0; linked && i < chain.size(); ++i)
        linked = AppendParent(locus, tail, chain[i]);
    if (linked) {
        std::vector<GeoObject*> parents{path, driver};
        parents.insert(parents.end(), chain.begin(), chain.end());
        parents.push_back(traced);
        // Counts the registrations that succeeded, so that after a failure exactly those are taken
        // back.
        size_t registered = 0;
        for (; registered < parents.size(); ++registered)
            if (!AddDependent(parents[registered], locus))
                break;
        if (registered < parents.size()) {
            for (size_t i = 0; i < registered; ++i)
                RemoveDependent(parents[i], locus);
            linked = false;
        }
    }
    if (!linked) {
        // The parent chain is freed and cleared before the record is disposed of, so the disposal
        // meets no parent links.
        FreeLinkChain(locus->parentChain);
        locus->parentChain = 0;
        DisposeObject(locus, true);
        return false;
    }
    AddObject(locus);
    RecomputeObject(*locus);
    UpdateObjectScreenGeometry(*locus);
    locusOut = locus;
    FinishLocus(locus, coCreated, traced, driver, path);
    return true;
}

void DoConstructLocus()
{
    GeoObject* traced = nullptr;
    GeoObject* driver = nullptr;
    GeoObject* path = nullptr;
    // The result is not used: with a driver found, ConstructLocus makes the decision and shows the
    // reason for a refusal. Without a driver nothing happens.
    AnalyseLocusSelection(true, &traced, &driver, &path);
    if (!driver)
        return;
    GeoObject* locus = nullptr;
    // The analysis has propagated the driver's move by now, hence true.
    ConstructLocus(traced, driver, path, locus, true);
}

} // namespace vistrel
