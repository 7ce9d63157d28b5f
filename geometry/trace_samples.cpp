/*
 * Packs the current geometry of an object into a flat byte record and reads single fields back out
 * of such records. The writer asks GetTraceSampleSize for the record length, fills the record
 * according to the object's kind and moves the caller's cursor past it, so records can be laid one
 * after another.
 */
#include "geometry/trace_samples.h"

#include <algorithm>
#include <cstring>

#include "geometry/screen_geometry.h"

namespace vistrel {

// Copying the bytes allows a real to be read at an offset that is not aligned for a float.
float TraceReal(const uint8_t* at)
{
    float v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

void PutTraceReal(uint8_t* at, float value) { std::memcpy(at, &value, sizeof value); }

// The four 16-bit fields lie in the order left, top, right, bottom, the same order that
// PutTraceRect writes.
RECT TraceRect(const uint8_t* at)
{
    int16_t v[4];
    std::memcpy(v, at, sizeof v);
    return RECT{v[0], v[1], v[2], v[3]};
}

void PutTraceRect(uint8_t* at, const RECT& r)
{
    const int16_t v[4] = {r.left, r.top, r.right, r.bottom};
    std::memcpy(at, v, sizeof v);
}

namespace {

constexpr RECT kUndefinedRect{kUndefinedTraceBound, kUndefinedTraceBound, kUndefinedTraceBound,
                              kUndefinedTraceBound};

void PutPoint(uint8_t* at, RealPoint p)
{
    PutTraceReal(at, p.x);
    PutTraceReal(at + 4, p.y);
}

} // namespace

int32_t GetTraceSampleSize(const GeoObject& obj)
{
    switch (obj.kind) {
    case okPoint: return 8;
    case okStraight: return 16;
    case okCircle: return 20;
    case okArc:
    case okArcInterior: return 36;
    case okInterior: {
        const InteriorObject& in = *AsInterior(&obj);
        if (in.isCircle)
            return 20;
        // A triangle takes 8 + 8 * 3 = 32 bytes, and a negative count is treated as 0. The length
        // follows the vertex count, so a row sized earlier fits only while that count is
        // unchanged.
        return 8 + 8 * std::max<int32_t>(in.vertexCount, 0);
    }
    default: return 0;
    }
}

void WriteTraceSample(GeoObject& obj, uint8_t*& cursor)
{
    uint8_t* at = cursor;
    const int32_t size = GetTraceSampleSize(obj);
    const bool defined = obj.defined != 0;
    switch (obj.kind) {
    case okPoint:
        PutPoint(at, defined ? AsPoint(&obj)->position
                             : RealPoint{kUndefinedTraceCoordinate, kUndefinedTraceCoordinate});
        break;
    case okStraight: {
        StraightObject& s = *AsStraight(&obj);
        if (defined) {
            // The right and bottom edges lie one past the last pixel. A drawn part from (10, 40)
            // to (30, 20) gives the box 10, 20, 31, 41.
            s.bounds = RECT{std::min(s.drawStart.x, s.drawEnd.x), std::min(s.drawStart.y, s.drawEnd.y),
                            static_cast<int16_t>(std::max(s.drawStart.x, s.drawEnd.x) + 1),
                            static_cast<int16_t>(std::max(s.drawStart.y, s.drawEnd.y) + 1)};
            PutPoint(at, s.position);
            PutPoint(at + 8, s.position2);
        } else {
            const RealPoint u{kUndefinedTraceCoordinate, kUndefinedTraceCoordinate};
            PutPoint(at, u);
            PutPoint(at + 8, u);
        }
        break;
    }
    case okCircle:
    case okArc:
    case okArcInterior: {
        const CircleObject& c = *AsCircle(&obj);
        // Clearing the record first leaves the reals 0 when the object is undefined, as only the
        // rectangle is written then.
        std::memset(at, 0, static_cast<size_t>(size));
        PutTraceRect(at, defined ? c.bounds : kUndefinedRect);
        if (defined) {
            PutPoint(at + 8, c.position);
            PutTraceReal(at + 16, c.radius);
            if (obj.kind != okCircle) {
                PutPoint(at + 20, AsArc(&obj)->startPoint);
                PutPoint(at + 28, AsArc(&obj)->endPoint);
            }
        }
        break;
    }
    case okInterior: {
        InteriorObject& in = *AsInterior(&obj);
        const RealPoint* w = GetPolygonWorldVertices(in);
        if (in.isCircle) {
            std::memset(at, 0, static_cast<size_t>(size));
            PutTraceRect(at, defined ? in.bounds : kUndefinedRect);
            if (defined && in.vertexCount >= 2) {
                PutPoint(at + 8, w[0]);
                PutTraceReal(at + 16, w[1].x - w[0].x);
            }
        } else if (defined) {
            PutTraceRect(at, in.bounds);
            if (in.vertexCount > 0)
                std::memcpy(at + 8, w, 8 * static_cast<size_t>(in.vertexCount));
        } else {
            // The bytes after the first vertex keep what the buffer held, so a reader must test
            // that vertex before using the others.
            PutTraceRect(at, in.bounds);
            if (in.vertexCount > 0)
                PutPoint(at + 8, RealPoint{kUndefinedTraceCoordinate, kUndefinedTraceCoordinate});
        }
        break;
    }
    default:
        break;
    }
    // A kind without a sample has size 0, and the cursor stays where it was.
    cursor += size;
}

} // namespace vistrel
