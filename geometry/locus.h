#pragma once
// A locus: the places a traced object takes while a driver point runs along
// its path. The locus is an object of its own (okPointLocus when it traces a
// point, else okCurveLocus) whose parents are, in order, the traced object,
// the path, the driver and every object through which the driver moves the
// traced object (in move-list order). It keeps a fixed number of samples
// (param1), taken again whenever the figure changes: the driver is placed at
// each step of its path, the chain recomputed, the traced object's state
// stored, and the driver and chain put back as they were.
//
// In the drawing file a locus lists its parents with the traced object last
// (FlipLocusParents); in memory it comes first.
#include <cstdint>

#include "model/geo_object.h"

namespace vistrel {

constexpr int32_t kLocusRecordSize = 199;
// No sample array grows beyond this many bytes of the stored sample sizes.
constexpr int32_t kLocusSampleBytesLimit = 65368;
constexpr int32_t kPointLocusSampleSize = 21;
constexpr int32_t kStraightLocusSampleSize = 21;
constexpr int32_t kCircleLocusSampleSize = 17;

enum LocusSampleState : uint8_t {
    lsUndefined = 0,  // the traced object is undefined here
    lsDefined = 1,    // defined; for point loci a new run of the curve starts here
    lsConnected = 2,  // defined and joined to the previous sample (the first: to the last)
};

struct PointLocusSample {
    float parameter = 0;     // the driver's path parameter
    RealPoint position;      // world
    POINT screen;
    uint8_t state = lsUndefined;
    int32_t hitLimit = 0;    // 3 x the screen distance to the previous sample when connected
};

struct StraightLocusSample {
    POINT point1;            // screen positions of the defining points
    POINT point2;
    POINT drawStart;         // the drawn part, reaching Dravel.lineClipRect for lines and rays
    POINT drawEnd;
    uint8_t state = 0;       // 0 or 1
    int32_t hitLimit = 0;    // 3 x the screen distance between the defining points
};

struct CircleLocusSample {
    RECT box;
    uint8_t state = 0;
    int32_t innerSq = 0;     // (w - 3)^2 and (w + 3)^2, w half the box width
    int32_t outerSq = 0;
};

// How the samples of a locus are kept, by the traced object's kind.
enum class LocusSampleKind : uint8_t { point, straight, circle, trace };

struct LocusObject : GeoObject {
    GeoObject* tracedObject = nullptr;   // also the first parent
    float startParameter = 0;            // the driver's path parameter of sample 0
    float endParameter = 0;              // closed paths: one step beyond the last sample
    RECT sampleBounds;                   // straight loci: the box of the defining points
    uint8_t drawConnected = 1;           // point loci: a curve, else crosses
    uint8_t closedPath = 0;
    int32_t sampleBytes = 0;             // sampleCount x the stored sample size
    uint8_t* samples = nullptr;          // sampleCapacity samples of sampleStride bytes
    int32_t sampleStride = 0;
    int32_t sampleCapacity = 0;          // the samples the array holds
    LocusSampleKind sampleKind = LocusSampleKind::point;
};
static_assert(sizeof(LocusObject) <= NativeRecordBytes(kLocusRecordSize));

inline bool IsLocusKind(uint8_t kind) { return kind == okPointLocus || kind == okCurveLocus; }
inline LocusObject* AsLocus(GeoObject* o) { return static_cast<LocusObject*>(o); }
inline const LocusObject* AsLocus(const GeoObject* o) { return static_cast<const LocusObject*>(o); }
// param1, within the array (the count is also in the record head, which
// undo and the file carry on their own).
inline int32_t LocusSampleCount(const GeoObject* locus)
{
    const int32_t n = locus->param1.number;
    const int32_t capacity = static_cast<const LocusObject*>(locus)->sampleCapacity;
    return n < 0 ? 0 : n > capacity ? capacity : n;
}

inline PointLocusSample* PointSamples(LocusObject* l) { return reinterpret_cast<PointLocusSample*>(l->samples); }
inline const PointLocusSample* PointSamples(const LocusObject* l)
{
    return reinterpret_cast<const PointLocusSample*>(l->samples);
}
inline StraightLocusSample* StraightSamples(LocusObject* l)
{
    return reinterpret_cast<StraightLocusSample*>(l->samples);
}
inline const StraightLocusSample* StraightSamples(const LocusObject* l)
{
    return reinterpret_cast<const StraightLocusSample*>(l->samples);
}
inline CircleLocusSample* CircleSamples(LocusObject* l) { return reinterpret_cast<CircleLocusSample*>(l->samples); }
inline const CircleLocusSample* CircleSamples(const LocusObject* l)
{
    return reinterpret_cast<const CircleLocusSample*>(l->samples);
}

// The stored size of one sample of a locus of traced: 21 for points, straight
// objects and axes, 17 for circles, else the trace sample's size.
int32_t GetLocusSampleSize(const GeoObject& traced);
// The most samples a locus of traced may hold (0: none can be kept).
int32_t MaxLocusSamples(const GeoObject& traced);

// Records ----------------------------------------------------------------------------
// A locus record with its sample array, not linked and not sampled; nullptr
// when memory is short or traced has no sample form. The count is kept
// within 2 and MaxLocusSamples.
LocusObject* NewLocus(int32_t sampleCount, GeoObject* traced, uint8_t drawConnected, uint8_t closedPath);
// A new sample count (at most MaxLocusSamples, at least 2); the locus is
// sampled again. Without memory the old samples stay.
void ResizeLocusSamples(GeoObject* locus, int32_t newCount);
// toFront false: the first parent moves to the end; true: the last to the front.
void FlipLocusParents(GeoObject* locus, bool toFront);
// The object and its ancestors get Dravel.stamp.
void StampAncestors(GeoObject* object);
// tiStraight for the straight types, tiAnyArc for the arc types, else the type.
int16_t GeneralPathType(int16_t typeId);

// Construction -----------------------------------------------------------------------
// Whether the selection defines a locus. With outputs (all three given) the
// chosen objects are written and the driver's move propagated.
bool AnalyseLocusSelection(bool allowFreeDriver, GeoObject** traced, GeoObject** driver, GeoObject** path);
bool ConstructLocus(GeoObject* traced, GeoObject* driver, GeoObject* path, GeoObject*& locus,
                    bool alreadyPropagated);
// Construct > Locus.
void DoConstructLocus();

// Sampling and points on loci ------------------------------------------------------------
void RecomputeLocus(GeoObject& locus);
// The traced object's position with the driver at fraction t (0..1); false
// when it is undefined there. The figure is left as it was.
bool EvaluateLocusAt(RealPoint& p, GeoObject& locus, float t);
// t -1: a random defined place, written back to t.
bool GetPointOnLocus(GeoObject& locus, float& t, RealPoint& p);
void ProjectOnLocus(POINT mouse, const GeoObject& locus, float& t, RealPoint& p);
bool NewPointOnLocus(GeoObject* locus, float t, bool select, GeoObject*& point);
float GetLocusLength(const GeoObject& locus);
void UpdateLocusHitData(GeoObject& locus);

// A locus read from a file is sound when its traced object is its first
// parent, so that deleting the traced object deletes the locus too.
bool LocusRecordIsSound(const GeoObject& locus);

// Drawing side that the geometry keeps: the hit test.
bool HitTestLocus(const GeoObject& locus, POINT p);

// Script step kinds of loci.
constexpr uint8_t skLocus = 55;
constexpr uint8_t skPointOnLocus = 56;

// Installs the locus services of the file reader and writer, the
// recomputation, the screen geometry, the hit tests and the propagation.
void InstallLocusServices();

} // namespace vistrel
