/*
 * Makes, fills in, lists and frees the records of drawing objects. A constructor takes a zeroed
 * block from AllocObjectRecordOf, writes the payload, lets InitObjectRecord set the common head
 * and label, and then adds what depends on type and preferences. A fresh record waits on the loose
 * list under a rising serial until AddObject puts it at the head of CurrentDravel's object list;
 * FreeLooseRecordsAfter uses the serials to discard what an abandoned operation left there.
 * Defaults come from shared state: CurrentDravel, PendingLabel, NewObjectsHidden, ForceLabelsShown
 * and the new-object preferences.
 */
#include "model/geo_object.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "model/dravel.h"
#include "model/link_cells.h"
#include "model/memory.h"
#include "model/object_list.h"
#include "model/render_hooks.h"
#include "model/services_hooks.h"
#include "model/shell_hooks.h"
#include "model/undo_hooks.h"

namespace vistrel {

namespace {

// Sentinel records: only their addresses are used.
GeoObject listHeadSentinel;
GeoObject ownLeaderSentinel;
GeoObject newObjectGroupSentinel;

constexpr int32_t cmEditSelectAll = 211;

// The range is symmetric, so -32768 is never returned: -40000 and -32768 both give -32767. The
// 64-bit argument lets callers add margins to extreme coordinates before clamping.
int16_t ClampToInt16(int64_t v)
{
    if (v > 32767)
        return 32767;
    if (v < -32767)
        return -32767;
    return static_cast<int16_t>(v);
}

// The corners may come in any order. extraRight widens the bottom edge as well as the right one:
// for both points at (100, 50), margin 2 and extraRight 1 the box is 98, 48, 103, 53.
RECT InflatedBox(POINT a, POINT b, int margin, int extraRight)
{
    int64_t left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    int64_t top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    return RECT{ClampToInt16(left - margin), ClampToInt16(top - margin), ClampToInt16(right + extraRight + margin),
                ClampToInt16(bottom + extraRight + margin)};
}

POINT ScreenPointOf(RealPoint r)
{
    POINT p;
    RealPointToPoint(r, p);
    return p;
}

int32_t RoundClampedHitLimit(double value)
{
    double r = std::nearbyint(value);
    // Written as a negated comparison so that NaN, which fails every comparison, also ends at the
    // upper limit instead of reaching the integer cast.
    if (!(r <= 32767.0))
        return 32767;
    if (r < -32767.0)
        return -32767;
    return static_cast<int32_t>(r);
}

// ForceLabelsShown overrides the preference for the kind; it can only turn a label on, never off.
uint8_t LabelShownFor(uint8_t autoShow) { return (ForceLabelsShown || autoShow) ? 1 : 0; }

uint8_t NewLineWeightOfCurrent() { return CurrentDravel ? CurrentDravel->newLineWeight : uint8_t(lwThin); }

// Indexed by the construction code, so the order must follow ConstructionKind: entry 18 is
// "ckPolygonInterior". The array has a fixed length, so a name left out at the end would compile
// and become a null entry.
const char* const kConstructionKindNames[kConstructionKindCount] = {
    "ckFree", "ckMidpoint", "ckJoin", "ckReflect", "ckIntersectLines", "ckDilateFixed", "ckPerpendicular",
    "ckParallel", "ckCircleByPoint", "ckPointOnStraight", "ckPointOnCircle", "ckIntersectLineCircle1",
    "ckIntersectLineCircle2", "ckTranslateFixed", "ckRotateFixed", "ckIntersectCircles1", "ckIntersectCircles2",
    "ckReserved17", "ckPolygonInterior", "ckCircleByRadius", "ckAngleBisector", "ckCircleInterior",
    "ckMeasurement", "ckReserved23", "ckTranslateByVector", "ckRotateByMarkedAngle", "ckDilateByPointRatio",
    "ckTable", "ckActionButton", "ckDilateBySegmentRatio", "ckAttached", "ckPlacedBetween",
    "ckArcThroughPoints", "ckPointOnArc", "ckArcOnCircle", "ckSector", "ckArcSegment", "ckRotateByMeasure",
    "ckDilateByMeasure", "ckTranslateMeasuredAngle", "ckTranslateMarkedAngle", "ckTranslateMeasuredPolar",
    "ckTranslateMarkedAngleMeasuredDistance", "ckTranslateMeasuredDistance", "ckTranslateMeasuredDx",
    "ckTranslateMeasuredDy", "ckTranslateMeasuredBoth", "ckTranslateFixedPolar", "ckTranslateMeasuredDxDy",
    "ckReserved49", "ckCoordSysByUnitPoint", "ckCoordSysByCircle", "ckAxisX", "ckAxisY", "ckUnitPoint",
    "ckCoordSysByMeasure", "ckCoordSysBySegment", "ckPlotX", "ckPlotY", "ckPlotPoint", "ckPlotPolarPoint",
    "ckPlotRadius", "ckPlotDirection", "ckLocus", "ckPointOnLocus", "ckPointOnPerimeter", "ckPlotFixedPoint",
    "ckPlotFixedPolarPoint",
};

} // namespace

// A walk along prev or selPrev must compare with this mark before following the pointer, since the
// head of a list does not end in nullptr.
GeoObject* const ListHeadMark = &listHeadSentinel;
GeoObject* const OwnLeaderMark = &ownLeaderSentinel;
GeoObject* const NewObjectGroupMark = &newObjectGroupSentinel;

uint8_t NewObjectsHidden = 0;
uint8_t ForceLabelsShown = 0;

const char* ConstructionKindName(int construction)
{
    if (construction < 0 || construction >= kConstructionKindCount)
        return nullptr;
    return kConstructionKindNames[construction];
}

// Record blocks -----------------------------------------------------------------

namespace {

GeoObject* LooseRecords = nullptr;
uint64_t RecordSerial = 0;

// Pushes at the head with a serial larger than any before, which keeps the list sorted from newest
// to oldest. The first serial is 1, leaving 0 free to mean "not on the list".
void MakeLoose(GeoObject* obj)
{
    obj->looseSerial = ++RecordSerial;
    obj->loosePrev = nullptr;
    obj->looseNext = LooseRecords;
    if (LooseRecords)
        LooseRecords->loosePrev = obj;
    LooseRecords = obj;
}

void TakeOffLooseList(GeoObject* obj)
{
    // Needed for records already off the list: their loosePrev is nullptr, so they would be taken
    // for the head and LooseRecords would be overwritten with nullptr, losing the whole list.
    if (obj->looseSerial == 0)
        return;
    if (obj->loosePrev)
        obj->loosePrev->looseNext = obj->looseNext;
    else
        LooseRecords = obj->looseNext;
    if (obj->looseNext)
        obj->looseNext->loosePrev = obj->loosePrev;
    obj->looseNext = obj->loosePrev = nullptr;
    obj->looseSerial = 0;
}

} // namespace

GeoObject* AllocObjectRecord(int32_t recordSize, size_t nativeBytes)
{
    if (recordSize < 0)
        return nullptr;
    // The larger of two needs: the stored size plus slack, or the native struct with its trailing
    // data. A point of stored size 181 gets at least 181 + 128 = 309 bytes; stored sizes under 165
    // count as 165.
    size_t bytes = std::max(NativeRecordBytes(recordSize), nativeBytes);
    void* p = nullptr;
    if (!AllocMemorySized(p, bytes))
        return nullptr;
    // Clears the payload area too, which the GeoObject constructor below does not reach.
    std::memset(p, 0, bytes);
    auto* obj = new (p) GeoObject();
    obj->recordSize = recordSize;
    obj->blockSize = bytes;
    MakeLoose(obj);
    return obj;
}

void FreeObjectRecord(GeoObject* obj)
{
    if (!obj)
        return;
    // Must come before the block is released, or its neighbours on the loose list would keep
    // pointers into freed memory. It does nothing for a record that AddObject has already taken
    // off.
    TakeOffLooseList(obj);
    FreeMemory(obj);
}

GeoObject* CopyObjectRecord(const GeoObject* source)
{
    void* p = nullptr;
    if (!source || !AllocMemorySized(p, source->blockSize))
        return nullptr;
    std::memcpy(p, static_cast<const void*>(source), source->blockSize);
    // A copy is its maker's to keep; it is on no list of the source's.
    auto* copy = static_cast<GeoObject*>(p);
    // With the source's loose links and serial left in, freeing the copy would unlink the source's
    // neighbours. Being off the list, a copy is not found by FreeLooseRecordsAfter, so whoever
    // made it must free it. The other links, such as prev, next and the chain heads, keep the
    // source's values.
    copy->looseNext = copy->loosePrev = nullptr;
    copy->looseSerial = 0;
    return copy;
}

// Read it before an operation starts and pass the value to FreeLooseRecordsAfter to discard what
// the operation made and did not add to a drawing.
uint64_t LatestRecordSerial() { return RecordSerial; }

// The descending order lets the walk stop at the first serial that is not newer. With 9, 8 and 5
// on the list and serial 6, records 9 and 8 go and the loop ends at 5. Records already passed to
// AddObject are no longer here and stay.
void FreeLooseRecordsAfter(uint64_t serial)
{
    // Newest first: a record's dependants were made after it.
    for (GeoObject* o = LooseRecords; o && o->looseSerial > serial;) {
        // Saved first, because the record and its links cannot be read after DisposeObject.
        GeoObject* next = o->looseNext;
        UnregisterFromParents(o);
        DisposeObject(o, false);
        o = next;
    }
}

POINT* InteriorScreenVertices(InteriorObject* obj)
{
    return reinterpret_cast<POINT*>(reinterpret_cast<unsigned char*>(obj) + sizeof(InteriorObject));
}

// The world vertices start after vertexCount screen vertices, so their address depends on
// vertexCount. Changing the count in a filled record would move this start without moving the
// data.
RealPoint* InteriorWorldVertices(InteriorObject* obj)
{
    return reinterpret_cast<RealPoint*>(reinterpret_cast<unsigned char*>(obj) + sizeof(InteriorObject) +
                                        sizeof(POINT) * static_cast<size_t>(std::max<int16_t>(obj->vertexCount, 0)));
}

const POINT* InteriorScreenVertices(const InteriorObject* obj)
{
    return InteriorScreenVertices(const_cast<InteriorObject*>(obj));
}

const RealPoint* InteriorWorldVertices(const InteriorObject* obj)
{
    return InteriorWorldVertices(const_cast<InteriorObject*>(obj));
}

// Types ---------------------------------------------------------------------------

StraightKind StraightKindOfType(int16_t typeId)
{
    switch (typeId) {
    case tiLine: return strLine;
    case tiRay: return strRay;
    case tiSegment: return strSegment;
    // The general types do not say which kind is meant, so the drawing's current straightedge
    // decides; with no drawing it is a segment.
    case tiGeometric:
    case tiStraight:
        return CurrentDravel ? static_cast<StraightKind>(CurrentDravel->straightKind) : strSegment;
    default: return strLine;
    }
}

// Initialiser -----------------------------------------------------------------------

void InitObjectRecord(GeoObject* obj, ObjectKind kind)
{
    // This function overwrites head fields whatever they held before, so constructors set
    // lineWeight, and NewConstructedObject sets parentChain, only after it has run.
    obj->groupLink = NewObjectGroupMark;
    obj->kind = kind;
    obj->selPrev = nullptr;
    obj->selNext = nullptr;
    obj->previewNext = nullptr;
    obj->inPreview = 0;
    obj->parentChain = 0;
    obj->childChain = 0;
    obj->param2 = ObjectParam{};

    obj->defined = 1;
    obj->keepLabel = 0;
    obj->isMarked = 0;
    obj->hidden = NewObjectsHidden;
    obj->deletedTag = 0;
    obj->traced = 0;
    obj->lineWeight = lwThin;
    obj->moveNext = nullptr;

    obj->textStyle = services::GetNewObjectPreferences().labelStyle;
    obj->stamp = kFirstStamp;

    uint8_t style = CurrentDravel ? CurrentDravel->newObjectStyle : uint8_t(2);
    // Only interiors keep the shade in bits 0..1; other kinds keep just the colour row in bits
    // 2..4. A style of 0x0E stays 0x0E for an interior (row 3, shade 2) and becomes 0x0C for a
    // point. The fallback 2 is row 0 with shade 2.
    obj->styleByte = kind == okInterior ? style : static_cast<uint8_t>(style & 0x1C);

    obj->scriptRunState = 0;
    obj->scriptToolObject = services::ScriptToolPointer() ? 1 : 0;

    ClearObjectLabel(obj->label);
    // The kinds left out keep the cleared label and do not use up PendingLabel, which then waits
    // for the next object that takes a label.
    if (kind != okTable && kind != okPicture && kind != okReserved9 && kind != okReserved16)
        AssignDefaultLabel(obj);
}

void AssignDefaultLabel(GeoObject* obj)
{
    // A pending label serves one object: it is handed over and cleared, so the next object gets an
    // automatic one. It is tested first and therefore goes even to a caption.
    if (!IsLabelEmpty(PendingLabel)) {
        obj->label = PendingLabel;
        ClearObjectLabel(PendingLabel);
        return;
    }
    if (obj->typeId == tiCaption && obj->kind == okText) {
        obj->label.text[0] = 0;
        obj->label.hasSubscript = 0;
        return;
    }
    if (!CurrentDravel)
        return;
    // An empty drawing starts its automatic labels again.
    if (!CurrentDravel->objects)
        render::ResetLabelClasses(CurrentDravel->labelClasses);
    // The choice goes by kind, which InitObjectRecord has already set; most constructors fill in
    // typeId only later.
    render::MakeDefaultLabel(obj->kind, obj->label, CurrentDravel->labelClasses);
}

// Constructors ----------------------------------------------------------------------

PointObject* NewPoint(RealPoint position, int16_t typeId, uint8_t construction)
{
    auto* obj = AllocObjectRecordOf<PointObject>(kPointRecordSize);
    if (!obj)
        return nullptr;
    obj->position = position;
    obj->screenPos = ScreenPointOf(position);
    obj->labelOffsetX = 9;
    obj->labelOffsetY = 6;
    InitObjectRecord(obj, okPoint);
    obj->bounds = InflatedBox(obj->screenPos, obj->screenPos, 2, 1);
    obj->typeId = typeId;
    obj->construction = construction;
    obj->labelShown = LabelShownFor(services::GetNewObjectPreferences().autoShowPointLabels);
    // Comes last, when the label, its text style and labelShown have their final values.
    render::MeasureLabel(obj);
    return obj;
}

StraightObject* NewStraight(RealPoint first, RealPoint second, StraightKind straightKind, int16_t typeId,
                            uint8_t construction)
{
    auto* obj = AllocObjectRecordOf<StraightObject>(kStraightRecordSize);
    if (!obj)
        return nullptr;
    obj->straightKind = straightKind;
    obj->position = first;
    obj->position2 = second;
    obj->drawStart = ScreenPointOf(first);
    obj->drawEnd = ScreenPointOf(second);
    // screenPos and screenPos2 keep the defining points, while drawStart and drawEnd may be
    // replaced below by clipped ends. The screen differences are therefore taken from the former.
    obj->screenPos = obj->drawStart;
    obj->screenPos2 = obj->drawEnd;
    obj->dx = second.x - first.x;
    obj->dy = second.y - first.y;
    obj->screenDx = ClampToInt16(int64_t(obj->screenPos2.x) - obj->screenPos.x);
    obj->screenDy = ClampToInt16(int64_t(obj->screenPos2.y) - obj->screenPos.y);
    // The 9 under the root is the factor 3 squared: dx 30 and dy 40 give sqrt(9 * 2500) = 150,
    // three times the length 50.
    obj->hitLimit = RoundClampedHitLimit(
        std::sqrt(9.0 * (double(obj->dx) * obj->dx + double(obj->dy) * obj->dy)));
    obj->labelParameter = 0.25f;
    obj->labelOffsetX = 6;
    obj->labelOffsetY = 6;
    // For (1, 1) and (3, 5) the slope is 4 / 2 = 2 and the intercept 5 - 2 * 3 = -1. A vertical
    // line stores 0 for both, as a horizontal line through the origin does, so dx must be tested
    // before they are used.
    if (obj->dx != 0) {
        obj->slope = obj->dy / obj->dx;
        // In extended precision, as the engine computes it when it recomputes
        // the object: a read object must not differ from a recomputed one.
        obj->intercept = static_cast<float>(second.y - static_cast<long double>(obj->slope) * second.x);
    } else {
        obj->slope = 0;
        obj->intercept = 0;
    }
    // A line replaces both drawn ends and a ray only the far one; a segment keeps its defining
    // points. This must precede the bounds, which are built from the drawn ends.
    if (straightKind == strLine) {
        obj->drawEnd = render::ClipLineToView(first, second);
        obj->drawStart = render::ClipLineToView(second, first);
    } else if (straightKind == strRay) {
        obj->drawEnd = render::ClipLineToView(first, second);
    }
    InitObjectRecord(obj, okStraight);
    obj->bounds = InflatedBox(obj->drawStart, obj->drawEnd, 3, 0);
    obj->typeId = typeId;
    obj->construction = construction;
    obj->lineWeight = NewLineWeightOfCurrent();
    obj->labelShown = LabelShownFor(services::GetNewObjectPreferences().autoShowStraightLabels);
    render::MeasureLabel(obj);
    return obj;
}

// The hit limits and bounds are stored as given, without a check against the radius, so the caller
// must derive them from the same circle.
CircleObject* NewCircle(RealPoint centre, float radius, int32_t hitInnerSq, int32_t hitOuterSq, const RECT& bounds,
                        int16_t typeId, uint8_t construction)
{
    auto* obj = AllocObjectRecordOf<CircleObject>(kCircleRecordSize);
    if (!obj)
        return nullptr;
    obj->radius = radius;
    obj->position = centre;
    obj->screenRadius = RoundToInt16Clamped(radius);
    obj->hitInnerSq = hitInnerSq;
    obj->hitOuterSq = hitOuterSq;
    obj->screenPos = ScreenPointOf(centre);
    obj->labelDirX = 0.7076f;
    obj->labelDirY = 0.7076f;
    InitObjectRecord(obj, okCircle);
    obj->bounds = bounds;
    obj->typeId = typeId;
    obj->construction = construction;
    obj->lineWeight = NewLineWeightOfCurrent();
    obj->labelShown = LabelShownFor(services::GetNewObjectPreferences().autoShowCircleLabels);
    render::MeasureLabel(obj);
    return obj;
}

ArcObject* NewArc(RealPoint centre, float radius, RealPoint startPoint, RealPoint endPoint, float startAngle,
                  float endAngle, int32_t hitInnerSq, int32_t hitOuterSq, const RECT& bounds, const RECT& circleRect,
                  int16_t typeId, uint8_t construction, uint8_t pointsInOrder)
{
    auto* obj = AllocObjectRecordOf<ArcObject>(kArcRecordSize);
    if (!obj)
        return nullptr;
    obj->pointsInOrder = pointsInOrder;
    obj->radius = radius;
    obj->position = centre;
    obj->startPoint = startPoint;
    obj->endPoint = endPoint;
    obj->startAngle = startAngle;
    obj->endAngle = endAngle;
    obj->hitInnerSq = hitInnerSq;
    obj->hitOuterSq = hitOuterSq;
    obj->screenRadius = RoundToInt16Clamped(radius);
    obj->screenPos = ScreenPointOf(centre);

    // The label sits on the bisecting bearing of the two ends, or opposite it
    // when the ends' bearings run the other way.
    int16_t d1 = 0, d2 = 0;
    DirectionFromCentreDegrees(circleRect, ScreenPointOf(startPoint), d1);
    DirectionFromCentreDegrees(circleRect, ScreenPointOf(endPoint), d2);
    int m = (d1 + d2) / 2;
    // Bearings 90 and 30 give m = 60 and an angle of 60 - 90 = -30 degrees, a direction of about
    // (0.87, -0.5). With the ends swapped, half a turn is added and the direction is the opposite
    // one, (-0.87, 0.5).
    double a = m * std::numbers::pi / 180.0 + (d2 > d1 ? std::numbers::pi : 0.0) - std::numbers::pi / 2;
    obj->labelDirX = static_cast<float>(std::cos(a));
    obj->labelDirY = static_cast<float>(std::sin(a));
    obj->labelParameter = 1.5f;

    // Any type other than tiArc, such as a sector or an arc segment, becomes an arc interior.
    InitObjectRecord(obj, typeId == tiArc ? okArc : okArcInterior);
    obj->circleRect = circleRect;
    obj->bounds = bounds;
    obj->typeId = typeId;
    obj->construction = construction;
    obj->lineWeight = NewLineWeightOfCurrent();
    obj->labelShown = LabelShownFor(services::GetNewObjectPreferences().autoShowCircleLabels);
    render::MeasureLabel(obj);
    return obj;
}

InteriorObject* NewInterior(uint8_t construction, int16_t vertexCount)
{
    if (vertexCount < 0)
        return nullptr;
    // Room for both vertex arrays behind the struct. It is asked for separately because recordSize
    // counts only the stored form: 177 + 12 * 3 = 213 for a triangle.
    size_t vertexBytes = (sizeof(POINT) + sizeof(RealPoint)) * static_cast<size_t>(vertexCount);
    auto* obj = AllocObjectRecordOf<InteriorObject>(InteriorRecordSize(vertexCount), vertexBytes);
    if (!obj)
        return nullptr;
    InitObjectRecord(obj, okInterior);
    obj->hatchPhase = 0;
    // Two vertices mean a circle: the centre and a point on its rim, as UpdateInteriorBounds reads
    // them. labelDirX and labelParameter share storage, so each branch sets only the one its form
    // uses.
    if (vertexCount == 2) {
        obj->isCircle = 1;
        obj->typeId = tiCircleInterior;
        obj->labelDirX = 0.7076f;
        obj->labelDirY = 0.7076f;
    } else {
        obj->isCircle = 0;
        obj->typeId = tiPolygon;
        obj->labelParameter = 0.5f;
    }
    obj->construction = construction;
    obj->labelShown = ForceLabelsShown ? 1 : 0;
    obj->textStyle = services::GetNewObjectPreferences().labelStyle;
    // Must be set before InteriorWorldVertices is called, which uses the count to find the second
    // array.
    obj->vertexCount = vertexCount;
    POINT* screen = InteriorScreenVertices(obj);
    RealPoint* world = InteriorWorldVertices(obj);
    // AllocObjectRecordOf constructs only the struct, so the trailing elements are constructed
    // here. They hold no real places yet; bounds wait for UpdateInteriorBounds after the caller
    // has filled them.
    for (int i = 0; i < vertexCount; ++i) {
        new (&screen[i]) POINT();
        new (&world[i]) RealPoint{0.0f, 0.0f};
    }
    render::MeasureLabel(obj);
    return obj;
}

void InitCaption(TextObject* obj, int16_t typeId, uint8_t construction)
{
    obj->typeId = typeId;  // before the initialiser: a caption gets no automatic label
    InitObjectRecord(obj, okText);
    // InitObjectRecord leaves these three links alone, so they are cleared here for a record that
    // was not freshly allocated.
    obj->prev = nullptr;
    obj->next = nullptr;
    obj->scratchNext = nullptr;
    obj->construction = construction;
    obj->labelWidth = 0;
    obj->labelShown = 0;
    obj->lineWeight = 0;
    obj->marginX = 4;
    obj->marginY = 4;
}

CaptionObject* NewCaption(int16_t typeId, uint8_t construction)
{
    auto* obj = AllocObjectRecordOf<CaptionObject>(kCaptionRecordSize);
    if (!obj)
        return nullptr;
    InitCaption(obj, typeId, construction);
    return obj;
}

GeoObject* NewConstructedObject(ObjectKind kind, uint8_t construction, int16_t typeId, int parentCount)
{
    if (kind != okPoint && kind != okStraight && kind != okCircle)
        return nullptr;
    LinkHandle head = 0;
    // A cell holds two parents, so the count is halved and rounded up: 3 parents take 2 cells and
    // none leaves the chain at 0. Reserving the cells before the object means a shortage is undone
    // by freeing the chain alone.
    for (int i = 0; i < (parentCount + 1) / 2; ++i) {
        LinkHandle cell = AllocLinkCell();
        if (cell == 0) {
            FreeLinkChain(head);
            return nullptr;
        }
        LinkCell* c = LinkCellAt(cell);
        // The slots stay empty; the caller enters the parents.
        c->first = nullptr;
        c->second = nullptr;
        c->next = head;
        head = cell;
    }
    RealPoint origin{0.0f, 0.0f};
    GeoObject* obj = nullptr;
    if (kind == okPoint)
        obj = NewPoint(origin, typeId, construction);
    else if (kind == okStraight)
        obj = NewStraight(origin, origin, StraightKindOfType(typeId), typeId, construction);
    else
        obj = NewCircle(origin, 0.0f, 0, 0, RECT{}, typeId, construction);
    if (!obj) {
        FreeLinkChain(head);
        return nullptr;
    }
    // The geometry is only a placeholder at the origin, so the object counts as undefined until it
    // has been computed from its parents.
    obj->defined = 0;
    // Attached after construction, because InitObjectRecord resets parentChain to 0 and would lose
    // the cells.
    obj->parentChain = head;
    AddObject(obj);
    return obj;
}

PointObject* NewPointAt(POINT screenPoint)
{
    RealPoint position;
    PointToRealPoint(screenPoint, position);
    PointObject* obj = NewPoint(position, tiPoint, ckFree);
    if (!obj)
        return nullptr;
    AddObject(obj);
    // Both highlight calls run while the selection does not yet contain the new point; it joins
    // only after it has been drawn.
    render::HiliteSelection();
    render::DrawObject(obj);
    render::HiliteSelection();
    AddToSelection(obj);
    if (undo::UndoRecording())
        undo::PushObjectUndo(obj, 1 /* uaDraw */);
    return obj;
}

void AddObject(GeoObject* obj)
{
    if (!CurrentDravel || !obj)
        return;
    // From here the drawing holds the object. Left on the loose list, it could be disposed of by
    // FreeLooseRecordsAfter while still in the drawing. Without a current drawing the early return
    // leaves it loose.
    TakeOffLooseList(obj);
    shell::EnableMenuCommand(cmEditSelectAll, true);
    GeoObject* oldHead = CurrentDravel->objects;
    obj->prev = ListHeadMark;
    obj->next = oldHead;
    CurrentDravel->objects = obj;
    if (oldHead)
        oldHead->prev = obj;
}

// The screen vertices must be filled in first. With too few of them, under two for a circle or
// none for a polygon, the old bounds stay.
void UpdateInteriorBounds(InteriorObject* obj)
{
    const POINT* v = InteriorScreenVertices(obj);
    int n = obj->vertexCount;
    if (obj->isCircle) {
        if (n < 2)
            return;
        // Widened to 64 bits so that the squares cannot overflow for int16-sized coordinates.
        // Centre (100, 100) and rim point (103, 104) give r = 5 and bounds 95, 95, 105, 105.
        int64_t ddx = int64_t(v[1].x) - v[0].x, ddy = int64_t(v[1].y) - v[0].y;
        int64_t r = ClampToInt16(static_cast<int64_t>(std::nearbyint(std::sqrt(double(ddx * ddx + ddy * ddy)))));
        obj->bounds = RECT{ClampToInt16(v[0].x - r), ClampToInt16(v[0].y - r), ClampToInt16(v[0].x + r),
                           ClampToInt16(v[0].y + r)};
        return;
    }
    if (n <= 0)
        return;
    POINT lo = v[0], hi = v[0];
    for (int i = 1; i < n; ++i) {
        lo.x = std::min(lo.x, v[i].x);
        lo.y = std::min(lo.y, v[i].y);
        hi.x = std::max(hi.x, v[i].x);
        hi.y = std::max(hi.y, v[i].y);
    }
    // The added 1 takes in the outermost vertices, as right and bottom are exclusive: (10, 20),
    // (40, 5) and (25, 60) give 10, 5, 41, 61.
    obj->bounds = RECT{lo.x, lo.y, ClampToInt16(int64_t(hi.x) + 1), ClampToInt16(int64_t(hi.y) + 1)};
}

} // namespace vistrel
