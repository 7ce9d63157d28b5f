#pragma once
// The trace buffer: one block, made at start-up and shared by all drawings,
// holding the traces of one drawing at a time. When a motion begins, its
// traced moving objects are registered; after every step one row (the sample
// of every registered object, geometry/trace_samples.h) is appended. A repaint
// replays the rows by putting each stored geometry back into its object for a
// moment and drawing it, so the traces survive it.
//
// The block is TraceBufferSize bytes: a 31-byte header, 4 bytes per registered
// object and the rows after them, as the old format laid it out; rows that
// would pass the end are dropped (and the overflow noted), never written.
#include <cstdint>
#include <vector>

#include "model/dravel.h"
#include "model/geo_object.h"

namespace vistrel {

constexpr int32_t kTraceHeaderBytes = 31;
constexpr int32_t kTraceObjectBytes = 4;
constexpr int32_t kTraceBytesPerObject = 20;    // the preference counts objects of 20 bytes
constexpr int16_t kFewestTraceObjects = 2;
constexpr int16_t kMostTraceObjects = 3276;      // 65520 bytes: one block of the old memory

struct TraceBufferHeader {
    Dravel* dravel = nullptr;        // the drawing whose traces are held; nullptr when cleared
    int16_t objectCount = 0;
    int32_t sampleCount = 0;         // rows recorded
    RECT extentBounds{32767, 32767, -32767, -32767};   // lines and rays left out
    RECT bounds{32767, 32767, -32767, -32767};
    int16_t bytesPerSample = 0;      // bytes of one row
    uint8_t overflow = 0;            // a row did not fit and was dropped
    uint8_t hasLinesOrRays = 0;
    uint8_t hasConnectedPoints = 0;
};

extern int32_t TraceBufferSize;
extern uint8_t* TraceBuffer;          // nullptr when it could not be had
extern TraceBufferHeader TraceHeader;
extern std::vector<GeoObject*> TracedObjects;   // registration order; room made once

// objects: Preferences.traceBufferObjects, kept within 2..3276.
bool AllocTraceBuffer(int32_t objects);
void FreeTraceBuffer();
void ClearTraceBuffer();
void AddTracedObject(GeoObject* obj);
void RecordTraceSample();
// After a motion: what the traces need repainted (while they are shown).
void InvalidateTraces();
struct ScaledDrawParams;
// Draws the traces that meet rect (drawing coordinates) into CurrentDC; with
// params, the objects of their draw pass through their mapping (printing,
// pictures).
void RedrawTraces(const RECT& rect, const ScaledDrawParams* params = nullptr);
// Offset of row k in the block.
inline int64_t TraceRowOffset(int32_t k)
{
    return kTraceHeaderBytes + int64_t{kTraceObjectBytes} * TraceHeader.objectCount +
           int64_t{TraceHeader.bytesPerSample} * k;
}

// The trace buffer as the drag engine, the moving redraw, the region redraw
// and the drawing records reach it.
void InstallTraceBufferServices();

} // namespace vistrel
