/*
 * Records samples of traced objects step by step during a motion and draws them again when an area
 * is repainted or printed. AddTracedObject fixes the order and width of a row, RecordTraceSample
 * appends rows while they fit, and RedrawTraces takes the objects one by one through the rows,
 * lending each stored sample to the live object and restoring it afterwards. They share
 * TraceHeader, TracedObjects and the block, and row offsets are computed from the header, so
 * registration has to be complete before the first row is recorded. InstallTraceBufferServices
 * connects these functions to the hooks of the motion, redraw and drawing code.
 */
#include "render/trace_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "geometry/circle_geometry.h"
#include "geometry/drag_engine.h"
#include "geometry/moving_redraw.h"
#include "geometry/screen_geometry.h"
#include "geometry/trace_samples.h"
#include "model/memory.h"
#include "model/region_redraw.h"
#include "model/render_hooks.h"
#include "model/shell_hooks.h"
#include "render/draw_object.h"
#include "render/markup/text_device.h"
#include "render/object_colours.h"
#include "render/scaled_drawing.h"
#include "model/services_hooks.h"

namespace vistrel {

int32_t TraceBufferSize = 0;
uint8_t* TraceBuffer = nullptr;
TraceBufferHeader TraceHeader;
std::vector<GeoObject*> TracedObjects;

namespace {

constexpr RECT kEmptyTraceRect{32767, 32767, -32767, -32767};

bool IsLineOrRay(const GeoObject* o)
{
    return o->kind == okStraight && AsStraight(o)->straightKind != strSegment;
}

// Edges that only touch do not count: a right edge of 10 and a left edge of 10 do not meet. The
// cleared header bounds (left 32767, right -32767) meet nothing, so rows that held only undefined
// objects cause no replay.
bool Meets(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A connected point trace: one polyline that starts a new piece after an
// undefined row or a jump.
class ConnectedTrace {
public:
    ConnectedTrace(const GeoObject& obj, const PointMapping* mapping) : mapping_(mapping)
    {
        colour_ = ColourDisplay ? ObjectLineColour(obj.styleByte) : kBlack;
        if (CurrentDC) {
            // The earlier brush and pen are kept in the members and stay replaced until End
            // selects them again, so every ConnectedTrace needs its End call even when no row was
            // added.
            brush_ = CurrentDC->SelectBrush(Brush::Solid(kWhite));
            pen_ = CurrentDC->SelectPen(Pen::Solid(colour_));
        }
    }
    void Add(RealPoint p)
    {
        // An undefined row draws nothing and only marks a break; the next defined row then starts
        // a new piece instead of being joined across the gap.
        if (p.x == kUndefinedTraceCoordinate && p.y == kUndefinedTraceCoordinate) {
            newPiece_ = true;
            return;
        }
        const POINT s = Device(p);
        if (IsJump(s)) {
            if (CurrentDC) {
                CurrentDC->MoveTo({s.x, s.y});
                // MoveTo leaves no mark, so the pixel keeps a piece of one point visible.
                CurrentDC->SetPixel({s.x, s.y}, colour_);
            }
            newPiece_ = false;
        } else if (CurrentDC) {
            CurrentDC->LineTo({s.x, s.y});
        }
        previous_ = s;
    }
    // Joins the last row to where the object stands now. Rows dropped when
    // the block was full leave a gap there: a join would cut straight across
    // the path the point took since.
    void End(bool wasDefined, RealPoint now)
    {
        if (!CurrentDC)
            return;
        // newPiece_ is still set when no row was added or the last one was undefined; then there
        // is no point to join from.
        if (!newPiece_ && wasDefined && !TraceHeader.overflow) {
            const POINT s = Device(now);
            CurrentDC->LineTo({s.x, s.y});
        }
        CurrentDC->SelectPen(pen_);
        CurrentDC->SelectBrush(brush_);
    }

private:
    // Takes p by value because the mapping works in place; the clamping keeps far-off points
    // within the 16-bit range of a POINT.
    POINT Device(RealPoint p) const
    {
        if (mapping_)
            MapRealPointToDevice(p, *mapping_);
        return POINT{RoundToInt16Clamped(p.x), RoundToInt16Clamped(p.y)};
    }
    // Tells whether s starts a new piece, judged by a sharp turn back. The vertical step must
    // reverse and either exceed 50 itself or come with a horizontal step that exceeds 50 and
    // reverses too. After a step of (5, 10), a step of (0, -60) is a jump and (-60, -8) is one,
    // but (60, -8) is not. A step of 0 never counts as reversed.
    bool IsJump(POINT s)
    {
        if (newPiece_) {
            // With both steps at zero the second point of a piece cannot be a jump, so it is
            // always joined to the first.
            stepX_ = stepY_ = 0;
            return true;
        }
        const int32_t dx = s.x - previous_.x, dy = s.y - previous_.y;
        auto reverses = [](int32_t d, int32_t pd) { return d != 0 && pd != 0 && (d > 0) != (pd > 0); };
        const bool jump = reverses(dy, stepY_) && (std::abs(dy) > 50 || (std::abs(dx) > 50 && reverses(dx, stepX_)));
        stepX_ = dx;
        stepY_ = dy;
        return jump;
    }

    const PointMapping* mapping_ = nullptr;
    ColourRef colour_ = kBlack;
    Brush brush_;
    Pen pen_;
    bool newPiece_ = true;
    // Not read before the first defined row has set it, since newPiece_ makes IsJump return
    // earlier.
    POINT previous_{-32767, -32767};
    int32_t stepX_ = 0, stepY_ = 0;
};

// Draws obj as ReplayRow has just set it up, so its bounds have to be current by then: they decide
// whether the sample touches rect at all. Only the lowest bit of traced matters here, whereas a
// value of exactly 1 makes a point a connected trace.
void DrawTraceSample(GeoObject* obj, const RECT& rect, const ScaledDrawParams* params)
{
    if (!(obj->traced & 1) || !Meets(obj->bounds, rect))
        return;
    if (params)
        DrawObjectScaled(obj, *params, services::GetNewObjectPreferences().includeTracedArrowheads != 0);
    else
        DrawObject(obj);
}

RealPoint PointAt(const uint8_t* at) { return RealPoint{TraceReal(at), TraceReal(at + 4)}; }

// Puts one stored sample into obj and draws it; false when the row holds no
// defined geometry.
void ReplayRow(GeoObject* obj, const uint8_t* at, const RECT& rect, const ScaledDrawParams* params,
               ConnectedTrace* connected)
{
    switch (obj->kind) {
    case okPoint: {
        const RealPoint p = PointAt(at);
        // Add handles undefined rows itself and has to see them, because they break the polyline.
        if (connected) {
            connected->Add(p);
            return;
        }
        if (p.x == kUndefinedTraceCoordinate)
            return;
        AsPoint(obj)->position = p;
        UpdatePointScreenPosition(*AsPoint(obj));
        obj->defined = 1;
        DrawTraceSample(obj, rect, params);
        return;
    }
    case okStraight: {
        StraightObject& s = *AsStraight(obj);
        s.position = PointAt(at);
        s.position2 = PointAt(at + 8);
        if (s.position.x == kUndefinedTraceCoordinate && s.position2.x == kUndefinedTraceCoordinate)
            return;
        UpdateObjectScreenGeometry(s);
        s.defined = 1;
        // The bounds come from the drawn ends, so they follow the screen geometry update. Right
        // and bottom are exclusive, hence the added 1: a horizontal line at y 20 gets bottom 21
        // and still meets a rect whose top is 20.
        s.bounds = RECT{std::min(s.drawStart.x, s.drawEnd.x), std::min(s.drawStart.y, s.drawEnd.y),
                        static_cast<int16_t>(std::max(s.drawStart.x, s.drawEnd.x) + 1),
                        static_cast<int16_t>(std::max(s.drawStart.y, s.drawEnd.y) + 1)};
        DrawTraceSample(obj, rect, params);
        return;
    }
    case okCircle:
    case okArc:
    case okArcInterior: {
        // The sample holds the bounds in bytes 0 to 7, the centre from 8 and the radius from 16;
        // arcs add their start point at 20 and end point at 28.
        const RECT box = TraceRect(at);
        if (box.left == kUndefinedTraceBound && box.top == kUndefinedTraceBound)
            return;
        CircleObject& c = *AsCircle(obj);
        c.bounds = box;
        c.position = PointAt(at + 8);
        c.radius = TraceReal(at + 16);
        if (obj->kind != okCircle) {
            ArcObject& a = *AsArc(obj);
            a.startPoint = PointAt(at + 20);
            a.endPoint = PointAt(at + 28);
            // The angles are derived from the restored points, so this follows them and precedes
            // the screen geometry.
            ComputeArcAngles(a);
        }
        UpdateCircleScreenGeometry(c);
        if (obj->kind != okCircle)
            UpdateObjectScreenGeometry(c);
        DrawTraceSample(obj, rect, params);
        return;
    }
    case okInterior: {
        InteriorObject& in = *AsInterior(obj);
        RealPoint* w = InteriorWorldVertices(&in);
        POINT* sv = InteriorScreenVertices(&in);
        if (in.isCircle) {
            const RECT box = TraceRect(at);
            // A circle interior is described by two vertices; with fewer, the writes below would
            // pass the end of its arrays.
            if ((box.left == kUndefinedTraceBound && box.top == kUndefinedTraceBound) || in.vertexCount < 2)
                return;
            in.bounds = box;
            w[0] = PointAt(at + 8);
            // Only centre and radius are stored, so the second vertex is placed one radius to the
            // right: centre (3, 4) and radius 2 give (5, 4).
            w[1] = RealPoint{w[0].x + TraceReal(at + 16), w[0].y};
            RealPointToPoint(w[0], sv[0]);
            RealPointToPoint(w[1], sv[1]);
        } else {
            if (in.vertexCount < 1)
                return;
            const RealPoint first = PointAt(at + 8);
            if (first.x == kUndefinedTraceCoordinate && first.y == kUndefinedTraceCoordinate)
                return;
            for (int i = 0; i < in.vertexCount; ++i) {
                // Vertices follow one another in steps of 8 bytes from byte 8, so the third is
                // read at 8 + 16 = 24.
                w[i] = PointAt(at + 8 + 8 * i);
                RealPointToPoint(w[i], sv[i]);
            }
        }
        DrawTraceSample(obj, rect, params);
        return;
    }
    default:
        return;
    }
}

} // namespace

// Replaces a block that already exists, traces included. The object count is clamped before it is
// multiplied: a request for 1 becomes 2 and gives 40 bytes. On failure the size goes back to 0 and
// TraceBuffer stays null, which makes registering, recording and redrawing do nothing.
bool AllocTraceBuffer(int32_t objects)
{
    FreeTraceBuffer();
    const int32_t n = std::clamp<int32_t>(objects, kFewestTraceObjects, kMostTraceObjects);
    TraceBufferSize = n * kTraceBytesPerObject;
    void* block = nullptr;
    if (!AllocMemorySized(block, static_cast<size_t>(TraceBufferSize))) {
        TraceBufferSize = 0;
        return false;
    }
    TraceBuffer = static_cast<uint8_t*>(block);
    std::memset(TraceBuffer, 0, static_cast<size_t>(TraceBufferSize));
    // The table never grows during a motion: room for every object the block can name.
    TracedObjects.clear();
    TracedObjects.reserve(static_cast<size_t>((TraceBufferSize - kTraceHeaderBytes) / kTraceObjectBytes));
    return true;
}

void FreeTraceBuffer()
{
    FreeMemory(TraceBuffer);
    TraceBuffer = nullptr;
    TraceBufferSize = 0;
    ClearTraceBuffer();
    TracedObjects.shrink_to_fit();
}

// The block is kept and its bytes are left as they are; with sampleCount at 0 no row is read from
// it.
void ClearTraceBuffer()
{
    TraceHeader = TraceBufferHeader{};
    TracedObjects.clear();
}

// Registers obj at the end of the row. A rejected object leaves header and table untouched, so the
// objects already registered go on being traced. A sample of 8 bytes needs 31 + 4 + 8 = 43 bytes
// for the first object, too many for the smallest block of 40.
void AddTracedObject(GeoObject* obj)
{
    if (!TraceBuffer || !obj)
        return;
    const int32_t size = GetTraceSampleSize(*obj);
    // The header, the table with this object and one row must fit, or the
    // object leaves no trace.
    const int64_t needed = kTraceHeaderBytes + int64_t{kTraceObjectBytes} * (TraceHeader.objectCount + 1) +
                           int64_t{TraceHeader.bytesPerSample} + size;
    if (needed > TraceBufferSize || TraceHeader.objectCount >= kMostTraceObjects ||
        TraceHeader.bytesPerSample + size > 32767)
        return;
    TraceHeader.dravel = CurrentDravel;
    TracedObjects.push_back(obj);
    ++TraceHeader.objectCount;
    TraceHeader.bytesPerSample = static_cast<int16_t>(TraceHeader.bytesPerSample + size);
    if (IsLineOrRay(obj))
        TraceHeader.hasLinesOrRays = 1;
    if (obj->kind == okPoint && obj->traced == 1)
        TraceHeader.hasConnectedPoints = 1;
}

void RecordTraceSample()
{
    if (!TraceBuffer || TraceHeader.objectCount == 0)
        return;
    const int64_t offset = TraceRowOffset(TraceHeader.sampleCount);
    if (offset + TraceHeader.bytesPerSample > TraceBufferSize || TraceHeader.sampleCount == INT32_MAX) {
        // The row is dropped whole. sampleCount stays put, so the following rows fail the same
        // test and the stored rows remain an unbroken start of the motion.
        TraceHeader.overflow = 1;
        return;
    }
    uint8_t* cursor = TraceBuffer + offset;
    // Samples lie in registration order without gaps; RedrawTraces finds them by adding up the
    // sizes in the same order.
    for (GeoObject* o : TracedObjects) {
        WriteTraceSample(*o, cursor);
        if (o->defined) {
            IncludeRect(o->bounds, TraceHeader.bounds);
            if (!IsLineOrRay(o))
                IncludeRect(o->bounds, TraceHeader.extentBounds);
        }
    }
    ++TraceHeader.sampleCount;
}

void InvalidateTraces()
{
    if (!(InteractionModes & imTracesShown))
        return;
    auto& invalidate = GetMotionDisplayHooks().invalidateRect;
    if (!invalidate)
        return;
    // Bounds stop growing at the first dropped row, so they no longer cover the whole path and the
    // entire visible area is repainted.
    if (TraceHeader.overflow) {
        if (CurrentDravel)
            invalidate(CurrentDravel->visibleRect);
    } else if (TraceHeader.hasConnectedPoints) {
        invalidate(TraceHeader.bounds);
    } else {
        return;
    }
    // As the window system would, the area is drawn again before anything else.
    if (auto& update = GetMotionDisplayHooks().updateWindow)
        update();
}

void RedrawTraces(const RECT& rect, const ScaledDrawParams* params)
{
    if (!TraceBuffer)
        return;
    static std::vector<uint8_t> saved;
    // Position of the current object's sample within a row. It has to advance for objects skipped
    // by the draw pass too, or the next object would read its neighbour's bytes.
    int32_t offset = 0;
    for (GeoObject* o : TracedObjects) {
        const int32_t size = GetTraceSampleSize(*o);
        if (params && !IsInDrawPass(o, params->pass)) {
            offset += size;
            continue;
        }
        // The record is put back byte for byte: geometry and screen data alike.
        saved.assign(reinterpret_cast<const uint8_t*>(o), reinterpret_cast<const uint8_t*>(o) + o->blockSize);
        const bool wasDefined = o->defined != 0;
        // Taken before the replay overwrites the position; End needs it for the closing line.
        const RealPoint now = o->kind == okPoint ? AsPoint(o)->position : RealPoint{};
        o->defined = 1;
        o->labelShown = 0;
        std::unique_ptr<ConnectedTrace> connected;
        if (o->kind == okPoint && o->traced == 1)
            connected = std::make_unique<ConnectedTrace>(*o, params ? &params->mapping : nullptr);
        for (int32_t k = 0; k < TraceHeader.sampleCount; ++k) {
            const int64_t at = TraceRowOffset(k) + offset;
            if (at + size > TraceBufferSize)
                break;
            ReplayRow(o, TraceBuffer + at, rect, params, connected.get());
        }
        std::memcpy(reinterpret_cast<uint8_t*>(o), saved.data(), saved.size());
        if (connected)
            connected->End(wasDefined, now);
        offset += size;
    }
}

void InstallTraceBufferServices()
{
    DragEngineHooks& drag = GetDragEngineHooks();
    drag.addTracedObject = AddTracedObject;
    drag.setTracesShown = [](bool shown) {
        InteractionModes = static_cast<uint16_t>(shown ? InteractionModes | imTracesShown
                                                       : InteractionModes & ~imTracesShown);
    };
    drag.traceArea = [](RECT& area) {
        area = TraceHeader.bounds;
        return TraceHeader.objectCount > 0;
    };
    drag.invalidateTraces = InvalidateTraces;

    MotionDisplayHooks& motion = GetMotionDisplayHooks();
    motion.recordTraceSample = [](int) { RecordTraceSample(); };
    motion.drawTraceInPlace = [](GeoObject* o) {
        if (!CurrentDC)
            return;
        const Rop2 rop = CurrentDC->SetRop2(Rop2::CopyPen);
        InteriorRop = kInteriorRopNotXor;
        DrawObject(o);
        InteriorRop = kInteriorRopMask;
        CurrentDC->SetRop2(rop);
    };

    GetRegionHooks().redrawTracesInRect = [](const RECT& r) {
        // The buffer holds one drawing's traces, so a repaint while another drawing is current
        // must not show them.
        if (TraceHeader.objectCount > 0 && TraceHeader.dravel == CurrentDravel && Meets(TraceHeader.bounds, r))
            RedrawTraces(r);
    };
    GetScaledDrawServices().redrawTraces = [](const RECT& area, const ScaledDrawParams& params) {
        if (TraceHeader.objectCount > 0 && TraceHeader.dravel == CurrentDravel && Meets(TraceHeader.bounds, area))
            RedrawTraces(area, &params);
    };
    GetRenderHooks().clearTraceBufferOf = [](Dravel* d) {
        if (TraceHeader.dravel == d)
            ClearTraceBuffer();
    };
}

} // namespace vistrel
