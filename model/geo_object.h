#pragma once
// The record of one object of a drawing. Every object is a GeoObject: a common
// head (list links, screen bounds, parent and child chains, kind, type,
// construction, label, style and state bytes) followed by the payload of its
// ObjectKind. Behaviour per kind is chosen by the kind byte, the construction
// code and the type id through tables, never by virtual calls, so a record is
// plain data: it is allocated as one block and copied by its size.
//
// Payload structs derive from GeoObject; the kinds built here are points,
// straight objects, circles, arcs and arc interiors, interiors and captions.
// The other kinds derive their payloads the same way and allocate them with
// AllocObjectRecordOf: measurements, tables, buttons and pictures in
// model/payload_records.h (the drawing file carries them), loci, coordinate
// systems and axes in geometry/.
#include <cstddef>
#include <cstdint>
#include <new>

#include "model/numeric_helpers.h"
#include "model/object_label.h"
#include "model/text_style.h"
#include "platform/screen_types.h"

namespace vistrel {

// A link-cell handle: 1-based index into the drawing's cell table, 0 = none.
using LinkHandle = uint32_t;

enum ObjectKind : uint8_t {
    okText = 0,          // caption, measurement, calculation
    okPoint = 1,
    okStraight = 2,      // lines, rays, segments
    okCircle = 3,
    okTable = 4,
    okInterior = 5,      // polygon and circle interiors
    okReserved6 = 6,     // not used in drawings
    okButton = 7,        // action buttons
    okPicture = 8,       // embedded, linked and static pictures
    okReserved9 = 9,     // objects of another edition, dropped when read
    okArc = 10,
    okArcInterior = 11,  // sectors and arc segments
    okCoordSystem = 12,
    okAxis = 13,
    okCurveLocus = 14,
    okPointLocus = 15,
    okReserved16 = 16,
};
constexpr int kObjectKindCount = 17;

// How an object is made from its parents. The codes are stored in files and
// select the recomputation, the explanation sentence and the drag rules.
enum ConstructionKind : uint8_t {
    ckFree = 0,
    ckMidpoint = 1,
    ckJoin = 2,
    ckReflect = 3,
    ckIntersectLines = 4,
    ckDilateFixed = 5,
    ckPerpendicular = 6,
    ckParallel = 7,
    ckCircleByPoint = 8,
    ckPointOnStraight = 9,
    ckPointOnCircle = 10,
    ckIntersectLineCircle1 = 11,
    ckIntersectLineCircle2 = 12,
    ckTranslateFixed = 13,
    ckRotateFixed = 14,
    ckIntersectCircles1 = 15,
    ckIntersectCircles2 = 16,
    ckReserved17 = 17,
    ckPolygonInterior = 18,
    ckCircleByRadius = 19,
    ckAngleBisector = 20,
    ckCircleInterior = 21,
    ckMeasurement = 22,
    ckReserved23 = 23,
    ckTranslateByVector = 24,
    ckRotateByMarkedAngle = 25,
    ckDilateByPointRatio = 26,
    ckTable = 27,
    ckActionButton = 28,
    ckDilateBySegmentRatio = 29,
    ckAttached = 30,
    ckPlacedBetween = 31,
    ckArcThroughPoints = 32,
    ckPointOnArc = 33,
    ckArcOnCircle = 34,
    ckSector = 35,
    ckArcSegment = 36,
    ckRotateByMeasure = 37,
    ckDilateByMeasure = 38,
    ckTranslateMeasuredAngle = 39,
    ckTranslateMarkedAngle = 40,
    ckTranslateMeasuredPolar = 41,
    ckTranslateMarkedAngleMeasuredDistance = 42,
    ckTranslateMeasuredDistance = 43,
    ckTranslateMeasuredDx = 44,
    ckTranslateMeasuredDy = 45,
    ckTranslateMeasuredBoth = 46,
    ckTranslateFixedPolar = 47,
    ckTranslateMeasuredDxDy = 48,
    ckReserved49 = 49,
    ckCoordSysByUnitPoint = 50,
    ckCoordSysByCircle = 51,
    ckAxisX = 52,
    ckAxisY = 53,
    ckUnitPoint = 54,
    ckCoordSysByMeasure = 55,
    ckCoordSysBySegment = 56,
    ckPlotX = 57,
    ckPlotY = 58,
    ckPlotPoint = 59,
    ckPlotPolarPoint = 60,
    ckPlotRadius = 61,
    ckPlotDirection = 62,
    ckLocus = 63,
    ckPointOnLocus = 64,
    ckPointOnPerimeter = 65,
    ckPlotFixedPoint = 66,
    ckPlotFixedPolarPoint = 67,
};
constexpr int kConstructionKindCount = 68;

// The name of a construction code as the program's code knows it
// ("ckMidpoint"); nullptr outside 0..67.
const char* ConstructionKindName(int construction);

// Object types 1..40; they form the tree of TypeTable (type_tree.h).
enum TypeId : int16_t {
    tiObject = 1,
    tiGeometric = 2,
    tiPoint = 3,
    tiStraight = 4,
    tiCurve = 5,
    tiInterior = 6,
    tiMidpoint = 7,
    tiLine = 8,
    tiRay = 9,
    tiSegment = 10,
    tiPolygon = 11,
    tiCircleInterior = 12,
    tiText = 13,
    tiAnyMeasurement = 14,
    tiCaption = 15,
    tiReserved16 = 16,
    tiReserved17 = 17,
    tiTable = 18,
    tiActionButton = 19,
    tiPasted = 20,
    tiEmbeddedObject = 21,
    tiLinkedObject = 22,
    tiPicture = 23,
    tiCircle = 24,
    tiAnyArc = 25,
    tiArc = 26,
    tiSector = 27,
    tiArcSegment = 28,
    tiMeasurement = 29,
    tiCoordinates = 30,
    tiEquation = 31,
    tiLineEquation = 32,
    tiCircleEquation = 33,
    tiAxis = 34,
    tiCoordSystem = 35,
    tiUnitPoint = 36,
    tiOrigin = 37,
    tiLocus = 38,
    tiPointLocus = 39,
    tiCurveLocus = 40,
    tiNone = 41,  // the parent of the root; also the start of a common-type fold
};

enum StraightKind : uint8_t {
    strLine = 0,
    strRay = 1,
    strSegment = 2,
};

enum LineWeight : uint8_t {
    lwThin = 0,
    lwThick = 1,
    lwDashed = 2,
};

// One of the two 4-byte construction parameters. Its meaning depends on the
// construction: usually a real (a place on a path, a fixed distance, angle or
// ratio), the sample count of a locus, two direction words of a point on a
// circle, or a reference (a calculation's compiled expression, the coordinate
// system of an axis). Files store the four bytes of `number` as they are.
union ObjectParam {
    float real;
    int32_t number;
    int16_t words[2];
    void* pointer;
};

struct GeoObject;

// Explicit marks in place of the old 0xFFFF:xxxx pointer values. They are the
// addresses of sentinel records that are never in a drawing.
//   ListHeadMark:       `prev` of the head of the object list, `selPrev` of
//                       the head of the selection.
//   OwnLeaderMark:      `groupLink` of an object that leads its own move group.
//   NewObjectGroupMark: `groupLink` of a new object (before any move).
extern GeoObject* const ListHeadMark;
extern GeoObject* const OwnLeaderMark;
extern GeoObject* const NewObjectGroupMark;

// The common head. Field order follows the stored head; the widths are the
// native ones (links are pointers, chain heads 32-bit handles).
struct GeoObject {
    GeoObject* prev = nullptr;         // object list; ListHeadMark at the head
    GeoObject* next = nullptr;         // next (older) object; nullptr at the end
    GeoObject* selPrev = nullptr;      // selection; ListHeadMark at the head; nullptr: not selected
    GeoObject* selNext = nullptr;
    GeoObject* moveNext = nullptr;     // move list and move-propagation queue
    GeoObject* scratchNext = nullptr;  // temporary chains
    RECT bounds;                       // screen box, selection marks and a margin included
    // Move tie: nullptr, OwnLeaderMark, NewObjectGroupMark or the object whose
    // motion this one follows.
    GeoObject* groupLink = nullptr;
    // While the object lies deleted: the head of its saved child-link chain.
    LinkHandle savedChildLinks = 0;
    // The object's number while a drawing or transfer block is written
    // (0 not handled yet, -1 left out, 1.. its number).
    int32_t fileNumber = 0;
    LinkHandle parentChain = 0;        // first cell of the parent chain, 0 = no parents
    LinkHandle childChain = 0;         // first cell of the dependants chain, 0 = none
    uint8_t construction = ckFree;     // ConstructionKind
    uint8_t deletedTag = 0;            // 0 in the drawing; the delete operation's tag while kept deleted
    uint8_t scriptRunState = 0;
    uint8_t scriptToolObject = 0;      // 1 made while the script tool runs, 2 a re-shown hidden object
    GeoObject* previewNext = nullptr;  // the script tool's preview list
    uint8_t inPreview = 0;
    // Set when labelWidth, labelAscent and labelHeight wait to be measured;
    // whoever reads them calls render::EnsureLabelMeasured first.
    uint8_t labelUnmeasured = 0;
    int16_t labelWidth = 0;
    int16_t stamp = 0;                 // traversal stamp, compared signed with Dravel.stamp
    uint8_t kind = okText;             // ObjectKind
    int16_t typeId = 0;                // TypeId
    TextStyle textStyle;
    int16_t labelAscent = 0;
    int16_t labelHeight = 0;
    ObjectLabel label;
    int16_t moveGroup = 0;
    uint8_t pendingMove = 0;
    uint8_t moveFlags = 0;
    uint8_t styleByte = 0;             // colour row in bits 2..4, interior shade in bits 0..1
    uint8_t isMarked = 0;              // in a mark slot or a custom transformation
    uint8_t keepLabel = 0;             // the label was given by the user
    uint8_t labelShown = 0;
    uint8_t traced = 0;                // bit 0 traced; bit 1 samples drawn separately
    uint8_t hidden = 0;
    uint8_t lineWeight = lwThin;       // LineWeight
    uint8_t defined = 0;
    int32_t recordSize = 0;            // size of the record in the program's formats (181 a point ...)
    size_t blockSize = 0;              // bytes allocated in memory; a record is copied and freed by it
    ObjectParam param2{};
    ObjectParam param1{};
    // A record made and in no drawing yet is on the loose list, so that an
    // operation that is taken back can free what it left half made
    // (model/drawing_checkpoint.h). looseSerial 0: not on it.
    GeoObject* looseNext = nullptr;
    GeoObject* loosePrev = nullptr;
    uint64_t looseSerial = 0;
};

// Size of the common head in the program's formats.
constexpr int32_t kObjectHeadSize = 165;

// Stored record sizes of the kinds built here.
constexpr int32_t kPointRecordSize = 181;
constexpr int32_t kStraightRecordSize = 238;
constexpr int32_t kCircleRecordSize = 199;
constexpr int32_t kArcRecordSize = 236;
constexpr int32_t kCaptionRecordSize = 174;
constexpr int32_t InteriorRecordSize(int n) { return 177 + 12 * n; }

// Room a record may use in memory beyond its stored size: native links and
// handles are wider than the stored ones. Payloads static_assert that they fit.
constexpr size_t kNativeRecordSlack = 128;
constexpr size_t NativeRecordBytes(int32_t recordSize)
{
    return static_cast<size_t>(recordSize < kObjectHeadSize ? kObjectHeadSize : recordSize) +
           kNativeRecordSlack;
}

struct PointObject : GeoObject {
    RealPoint position;     // world position
    POINT screenPos;
    int16_t labelOffsetX = 9;
    int16_t labelOffsetY = 6;
};

// Also the start of an axis.
struct StraightObject : GeoObject {
    RealPoint position;      // first defining point
    RealPoint position2;     // second defining point
    POINT screenPos;
    POINT screenPos2;
    POINT drawStart;         // screen ends of the part that is drawn
    POINT drawEnd;
    float dx = 0;            // position2 - position
    float dy = 0;
    int16_t screenDx = 0;
    int16_t screenDy = 0;
    int32_t hitLimit = 0;    // 3 x |(dx, dy)|: bound of |cross product| within 3 pixels
    float labelParameter = 0.25f;
    float slope = 0;
    float intercept = 0;
    int16_t labelOffsetX = 6;
    int16_t labelOffsetY = 6;
    POINT labelAnchor1;      // one third and two thirds of the visible part; 0x7FFF off the view
    POINT labelAnchor2;
    uint8_t straightKind = strLine;  // StraightKind
};

// Also the start of an arc.
struct CircleObject : GeoObject {
    RealPoint position;      // centre
    float radius = 0;
    POINT screenPos;
    int16_t screenRadius = 0;
    int32_t hitInnerSq = 0;  // (screenRadius - 3)^2, 0 when negative
    int32_t hitOuterSq = 0;  // (screenRadius + 3)^2
    // 0.7076, not 0.7071: the value the stored drawings carry.
    float labelDirX = 0.7076f;
    float labelDirY = 0.7076f;
};

// Kinds okArc and okArcInterior.
struct ArcObject : CircleObject {
    RealPoint startPoint;
    RealPoint endPoint;
    float startAngle = 0;    // eighths of a turn seen from the centre
    float endAngle = 0;
    RECT circleRect;         // screen square of the whole circle
    float labelParameter = 1.5f;
    uint8_t pointsInOrder = 0;
};

// Followed in the same block by vertexCount POINTs (screen vertices) and then
// vertexCount RealPoints (world vertices); see InteriorScreenVertices.
struct InteriorObject : GeoObject {
    uint8_t isCircle = 0;    // 1 circle interior, 0 polygon
    uint8_t hatchPhase = 0;  // 0..7, origin of the selection hatch
    union {
        float labelDirX;       // circle interior
        float labelParameter;  // polygon interior
    };
    float labelDirY = 0;     // circle interior only
    int16_t vertexCount = 0;
};

// Kind okText: captions, and the start of measurement records.
struct TextObject : GeoObject {
    int16_t marginX = 4;
    int16_t marginY = 4;
    uint8_t isMeasurement = 0;  // 1: the Measurement payload follows
};

struct CaptionObject : TextObject {
    char* text = nullptr;       // zero-terminated, owned, length + 1 bytes; nullptr: none
};

static_assert(sizeof(PointObject) <= NativeRecordBytes(kPointRecordSize));
static_assert(sizeof(StraightObject) <= NativeRecordBytes(kStraightRecordSize));
static_assert(sizeof(CircleObject) <= NativeRecordBytes(kCircleRecordSize));
static_assert(sizeof(ArcObject) <= NativeRecordBytes(kArcRecordSize));
static_assert(sizeof(CaptionObject) <= NativeRecordBytes(kCaptionRecordSize));
static_assert(sizeof(InteriorObject) <= NativeRecordBytes(InteriorRecordSize(0)));

// Payload access. The caller has checked the kind.
inline PointObject* AsPoint(GeoObject* o) { return static_cast<PointObject*>(o); }
inline StraightObject* AsStraight(GeoObject* o) { return static_cast<StraightObject*>(o); }
inline CircleObject* AsCircle(GeoObject* o) { return static_cast<CircleObject*>(o); }
inline ArcObject* AsArc(GeoObject* o) { return static_cast<ArcObject*>(o); }
inline InteriorObject* AsInterior(GeoObject* o) { return static_cast<InteriorObject*>(o); }
inline TextObject* AsText(GeoObject* o) { return static_cast<TextObject*>(o); }
inline CaptionObject* AsCaption(GeoObject* o) { return static_cast<CaptionObject*>(o); }
inline const PointObject* AsPoint(const GeoObject* o) { return static_cast<const PointObject*>(o); }
inline const StraightObject* AsStraight(const GeoObject* o) { return static_cast<const StraightObject*>(o); }
inline const CircleObject* AsCircle(const GeoObject* o) { return static_cast<const CircleObject*>(o); }
inline const ArcObject* AsArc(const GeoObject* o) { return static_cast<const ArcObject*>(o); }
inline const InteriorObject* AsInterior(const GeoObject* o) { return static_cast<const InteriorObject*>(o); }
inline const TextObject* AsText(const GeoObject* o) { return static_cast<const TextObject*>(o); }
inline const CaptionObject* AsCaption(const GeoObject* o) { return static_cast<const CaptionObject*>(o); }

POINT* InteriorScreenVertices(InteriorObject* obj);
RealPoint* InteriorWorldVertices(InteriorObject* obj);
const POINT* InteriorScreenVertices(const InteriorObject* obj);
const RealPoint* InteriorWorldVertices(const InteriorObject* obj);

// Record blocks ---------------------------------------------------------------

// A zero-filled block for a record of this stored size (at least `nativeBytes`
// bytes when more are asked), with `recordSize` and `blockSize` set and every
// other head field zero; nullptr when memory is short. Higher layers construct
// their payload in it with placement new before filling it.
GeoObject* AllocObjectRecord(int32_t recordSize, size_t nativeBytes = 0);

template <class T>
T* AllocObjectRecordOf(int32_t recordSize, size_t extraBytes = 0)
{
    GeoObject* block = AllocObjectRecord(recordSize, sizeof(T) + extraBytes);
    if (!block)
        return nullptr;
    int32_t size = block->recordSize;
    size_t bytes = block->blockSize;
    GeoObject* looseNext = block->looseNext;
    GeoObject* loosePrev = block->loosePrev;
    uint64_t looseSerial = block->looseSerial;
    T* obj = new (static_cast<void*>(block)) T();
    obj->recordSize = size;
    obj->blockSize = bytes;
    // The new record keeps its place on the loose list.
    obj->looseNext = looseNext;
    obj->loosePrev = loosePrev;
    obj->looseSerial = looseSerial;
    return obj;
}

// Frees the block of a record (nothing it owns).
void FreeObjectRecord(GeoObject* obj);

// A byte copy of the whole record (blockSize bytes), or nullptr when memory is
// short. Owned data (a caption's text ...) is shared with the source.
GeoObject* CopyObjectRecord(const GeoObject* source);

// Globals ---------------------------------------------------------------------
extern uint8_t NewObjectsHidden;  // copied into `hidden` of every new object
extern uint8_t ForceLabelsShown;  // new points, straights, circles, arcs, interiors show labels

// Types -----------------------------------------------------------------------
// a equals b or descends from it.
bool IsTypeOrSubtype(int16_t a, int16_t b);
// A point that lies on a path by its parameter (param1).
bool IsPointOnPathKind(uint8_t construction);
// 8 strLine, 9 strRay, 10 strSegment; 2 and 4 the straightedge's current kind.
StraightKind StraightKindOfType(int16_t typeId);

// Initialisers and constructors (all work on CurrentDravel) -------------------
void InitObjectRecord(GeoObject* obj, ObjectKind kind);
void AssignDefaultLabel(GeoObject* obj);

PointObject* NewPoint(RealPoint position, int16_t typeId, uint8_t construction);
StraightObject* NewStraight(RealPoint first, RealPoint second, StraightKind straightKind, int16_t typeId,
                            uint8_t construction);
CircleObject* NewCircle(RealPoint centre, float radius, int32_t hitInnerSq, int32_t hitOuterSq, const RECT& bounds,
                        int16_t typeId, uint8_t construction);
ArcObject* NewArc(RealPoint centre, float radius, RealPoint startPoint, RealPoint endPoint, float startAngle,
                  float endAngle, int32_t hitInnerSq, int32_t hitOuterSq, const RECT& bounds, const RECT& circleRect,
                  int16_t typeId, uint8_t construction, uint8_t pointsInOrder);
InteriorObject* NewInterior(uint8_t construction, int16_t vertexCount);
void InitCaption(TextObject* obj, int16_t typeId, uint8_t construction);
// A new caption record with no text yet (InitCaption done); nullptr without memory.
CaptionObject* NewCaption(int16_t typeId, uint8_t construction);
GeoObject* NewConstructedObject(ObjectKind kind, uint8_t construction, int16_t typeId, int parentCount);
PointObject* NewPointAt(POINT screenPoint);

// Inserts obj at the head of CurrentDravel's object list.
void AddObject(GeoObject* obj);

// The loose list (records made and in no drawing). The serial of the latest
// record made; the records made after a serial and still loose, freed with
// their links (in CurrentDravel's cells).
uint64_t LatestRecordSerial();
void FreeLooseRecordsAfter(uint64_t serial);
void UpdateInteriorBounds(InteriorObject* obj);

} // namespace vistrel
