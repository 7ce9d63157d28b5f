#pragma once
// The sample of an object's geometry that traces and loci keep: a fixed-size
// packed record per kind, written by plain copies so that a motion step never
// allocates. The trace buffer (render/trace_buffer.h) keeps one row of these
// per step of a motion; a locus of an arc or an interior keeps one per sample.
//
//   okPoint                  8   position x, y (both -32767.0 when undefined)
//   okStraight              16   first point x, y; second point x, y
//   okCircle                20   bounds RECT; centre x, y; radius
//   okArc, okArcInterior    36   bounds; centre; radius; start point; end point
//   okInterior, circle      20   bounds; centre (first vertex); the distance to
//                                the second vertex along x
//   okInterior, polygon  8 + 8n  bounds; the n world vertices
//   other kinds              0
// Reals are 32-bit, RECT four int16; an undefined circle, arc or interior has
// all four RECT fields -32767 and its reals 0; an undefined polygon writes only
// its first vertex as (-32767.0, -32767.0).
#include <cstdint>

#include "model/geo_object.h"

namespace vistrel {

constexpr float kUndefinedTraceCoordinate = -32767.0f;
constexpr int16_t kUndefinedTraceBound = -32767;

int32_t GetTraceSampleSize(const GeoObject& obj);

// Writes obj's sample at cursor, which has room for GetTraceSampleSize bytes,
// and advances the cursor by that size. A defined straight object first takes
// the box of its drawn part as its bounds.
void WriteTraceSample(GeoObject& obj, uint8_t*& cursor);

// Plain reads and writes of the packed fields.
float TraceReal(const uint8_t* at);
void PutTraceReal(uint8_t* at, float value);
RECT TraceRect(const uint8_t* at);
void PutTraceRect(uint8_t* at, const RECT& r);

} // namespace vistrel
