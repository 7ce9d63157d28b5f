/*
 * Builds small drawings directly from object records and runs scripted drags on them without a
 * window. The constructor makes the scene's own drawing current and sets up tables, hooks and the
 * scripted motion loop, which are global, and the destructor takes them down again. Objects other
 * than free points are made through Make, which links parents, adds the object to the drawing and
 * to the objects list, and computes it. The snapshots follow that list: entry i of a state belongs
 * to objects[i], and Difference relies on this to name what changed.
 */
#include "drag_scene.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "geometry/coord_system.h"
#include "geometry/drag_engine.h"
#include "geometry/drag_propagation.h"
#include "geometry/recompute.h"
#include "geometry/screen_geometry.h"
#include "model/link_cells.h"
#include "model/object_list.h"
#include "model/render_hooks.h"
#include "model/shell_hooks.h"
#include "model/undo_engine.h"
#include "model/undo_records.h"
#include "platform/key_state.h"

namespace vistrel::testing {

namespace {
// Copies the raw bytes, so later comparisons are exact: the smallest rounding difference counts,
// and even 0 and -0 differ.
template <class T>
void Append(std::vector<uint8_t>& out, const T& v)
{
    const auto* b = reinterpret_cast<const uint8_t*>(&v);
    out.insert(out.end(), b, b + sizeof(T));
}
} // namespace

// Collects what a recomputation has to reproduce, depending on the kind; screen positions and
// parameters are left out. The two flags come first, so a live object gives at least two bytes and
// can never equal the single byte 0xDE that stands for a deleted one.
std::vector<uint8_t> GeometryBytes(const GeoObject* o)
{
    std::vector<uint8_t> out;
    Append(out, o->defined);
    Append(out, o->hidden);
    switch (o->kind) {
    case okPoint:
        Append(out, AsPoint(o)->position);
        break;
    case okStraight:
    case okAxis:
        Append(out, AsStraight(o)->position);
        Append(out, AsStraight(o)->position2);
        Append(out, AsStraight(o)->dx);
        Append(out, AsStraight(o)->dy);
        break;
    case okCircle:
        Append(out, AsCircle(o)->position);
        Append(out, AsCircle(o)->radius);
        break;
    case okArc:
    case okArcInterior:
        Append(out, AsArc(o)->position);
        Append(out, AsArc(o)->radius);
        Append(out, AsArc(o)->startPoint);
        Append(out, AsArc(o)->endPoint);
        break;
    case okInterior: {
        const InteriorObject* in = AsInterior(o);
        for (int i = 0; i < in->vertexCount; ++i)
            Append(out, InteriorWorldVertices(in)[i]);
        break;
    }
    case okCoordSystem:
        Append(out, AsCoordSystem(o)->origin);
        Append(out, AsCoordSystem(o)->unitLength);
        break;
    // Other kinds are compared by their two flags alone.
    default:
        break;
    }
    return out;
}

DragScene::DragScene()
{
    InitDravel(dravel_, 0);
    // AddObject and the selection calls name no drawing, so the scene's own must be the current
    // one; the previous one is kept for the destructor.
    previous_ = SelectCurrentDravel(&dravel_);
    dravel_.visibleRect = RECT{0, 0, 640, 480};
    dravel_.lineClipRect = RECT{-2000, -2000, 2000, 2000};
    InstallDragEngineHooks();
    LoadPropagationTables();
    SetMotionLoop(&loop_);
    // The hook captures this scene, so it must not outlive it; the destructor clears it.
    GetKeyStateServices().mouseButtonDown = [this] { return loop_.IsButtonDown(); };
    // Drags draw through an off-screen world; this one has no pixels.
    GetRenderHooks().hasOffWorld = [] { return true; };
}

// The drawing is cleared while it is still the current one, and only then is the previous one put
// back.
DragScene::~DragScene()
{
    ClearDravel(dravel_);
    SelectCurrentDravel(previous_);
    SetMotionLoop(nullptr);
    GetKeyStateServices().mouseButtonDown = nullptr;
    GetRenderHooks().hasOffWorld = nullptr;
    FreePropagationTables();
}

// The common path for constructed objects: allocate a record of the right size, fill the head,
// link the parents, register, compute. The order of parents matters, because constructions and the
// propagation roles address them by number. Only interiors use vertexCount.
GeoObject* DragScene::Make(ObjectKind kind, uint8_t construction, int16_t typeId,
                           const std::vector<GeoObject*>& parents, int16_t vertexCount)
{
    GeoObject* o = nullptr;
    switch (kind) {
    case okPoint: o = AllocObjectRecordOf<PointObject>(kPointRecordSize); break;
    case okStraight:
    case okAxis: o = AllocObjectRecordOf<StraightObject>(kStraightRecordSize); break;
    case okCircle: o = AllocObjectRecordOf<CircleObject>(kCircleRecordSize); break;
    case okArc:
    case okArcInterior: o = AllocObjectRecordOf<ArcObject>(kArcRecordSize); break;
    case okInterior: {
        // The vertices lie in the same record, one screen point and one world point each, so their
        // number must be known before allocation and cannot grow later.
        size_t extra = static_cast<size_t>(vertexCount) * (sizeof(POINT) + sizeof(RealPoint)) + 16;
        InteriorObject* in = AllocObjectRecordOf<InteriorObject>(InteriorRecordSize(vertexCount), extra);
        in->vertexCount = vertexCount;
        o = in;
        break;
    }
    // Kinds without a record type of their own here, such as the table in the propagation test,
    // get a bare head with a little spare room.
    default: o = AllocObjectRecord(kObjectHeadSize + 16); break;
    }
    o->kind = kind;
    o->typeId = typeId;
    o->construction = construction;
    o->stamp = kFirstStamp;
    o->groupLink = NewObjectGroupMark;
    // The right edge lies left of the left one, which marks the bounds as empty until they are
    // computed.
    o->bounds = RECT{0, 0, -1, -1};
    // Anything that is neither ray nor line becomes a segment. Images pass on the type of their
    // source and so get its straight kind too.
    if (kind == okStraight)
        AsStraight(o)->straightKind = typeId == tiRay ? strRay : typeId == tiLine ? strLine : strSegment;
    GeoObject* head = nullptr;
    GeoObject* tail = nullptr;
    for (GeoObject* p : parents)
        AppendToChain(head, tail, p);
    if (head)
        SetParentsFromList(head, o);
    AddObject(o);
    objects.push_back(o);
    // A free object has nothing to be computed from. For constructions with a parameter this first
    // pass runs before the caller has set it, so those callers recompute once more.
    if (construction != ckFree)
        RecomputeObject(*o);
    UpdateObjectScreenGeometry(*o);
    return o;
}

// Does not go through Make: a free point is given its position, so it is marked defined by hand
// and needs no recomputation, only its screen position.
PointObject* DragScene::Point(float x, float y)
{
    auto* p = AllocObjectRecordOf<PointObject>(kPointRecordSize);
    p->kind = okPoint;
    p->typeId = tiPoint;
    p->defined = 1;
    p->stamp = kFirstStamp;
    p->groupLink = NewObjectGroupMark;
    p->position = RealPoint{x, y};
    UpdatePointScreenPosition(*p);
    AddObject(p);
    objects.push_back(p);
    return p;
}

// The kind is turned into a type here, and Make turns the type back into the same kind.
StraightObject* DragScene::Join(GeoObject* a, GeoObject* b, StraightKind kind)
{
    int16_t type = kind == strSegment ? tiSegment : kind == strRay ? tiRay : tiLine;
    return AsStraight(Make(okStraight, ckJoin, type, {a, b}));
}

// The only parent is the segment, not its two ends.
PointObject* DragScene::Midpoint(GeoObject* segment)
{
    return AsPoint(Make(okPoint, ckMidpoint, tiMidpoint, {segment}));
}

// The base is parent 1 and the point it passes through is parent 2; Parallel uses the same order.
StraightObject* DragScene::Perpendicular(GeoObject* base, GeoObject* through)
{
    return AsStraight(Make(okStraight, ckPerpendicular, tiLine, {base, through}));
}

StraightObject* DragScene::Parallel(GeoObject* base, GeoObject* through)
{
    return AsStraight(Make(okStraight, ckParallel, tiLine, {base, through}));
}

CircleObject* DragScene::CircleByPoint(GeoObject* centre, GeoObject* onCircle)
{
    return AsCircle(Make(okCircle, ckCircleByPoint, tiCircle, {centre, onCircle}));
}

// Make is called without parents, so the path is linked afterwards and the point computed again
// with its parameter in place.
PointObject* DragScene::PointOnStraight(GeoObject* straight, float t)
{
    GeoObject* o = Make(okPoint, ckPointOnStraight, tiPoint, {});
    // Parents are linked before the parameter is read.
    FreeLinkChain(o->parentChain);
    o->parentChain = 0;
    GeoObject* head = nullptr;
    GeoObject* tail = nullptr;
    AppendToChain(head, tail, straight);
    SetParentsFromList(head, o);
    o->param1.real = t;
    RecomputeObject(*o);
    UpdateObjectScreenGeometry(*o);
    // Set a second time, so that the value asked for stays even if the recomputation has written
    // its own.
    o->param1.real = t;   // the point is placed by its parameter
    return AsPoint(o);
}

// Works like PointOnStraight, but the parameter is a pair of 16-bit words in param1, where a point
// on a straight keeps one real number.
PointObject* DragScene::PointOnCircle(GeoObject* circle, int16_t cosWord, int16_t sinWord)
{
    GeoObject* o = Make(okPoint, ckPointOnCircle, tiPoint, {});
    GeoObject* head = nullptr;
    GeoObject* tail = nullptr;
    AppendToChain(head, tail, circle);
    SetParentsFromList(head, o);
    o->param1.words[0] = cosWord;
    o->param1.words[1] = sinWord;
    RecomputeObject(*o);
    UpdateObjectScreenGeometry(*o);
    o->param1.words[0] = cosWord;
    o->param1.words[1] = sinWord;
    return AsPoint(o);
}

PointObject* DragScene::IntersectLines(GeoObject* a, GeoObject* b)
{
    return AsPoint(Make(okPoint, ckIntersectLines, tiPoint, {a, b}));
}

namespace {
ObjectKind KindOf(const GeoObject* o) { return static_cast<ObjectKind>(o->kind); }
} // namespace

// The image copies kind and type of its source, and for an interior the vertex count, since its
// record must hold as many vertices. The source is parent 1, the mirror parent 2.
GeoObject* DragScene::Reflect(GeoObject* source, GeoObject* mirror)
{
    return Make(KindOf(source), ckReflect, source->typeId, {source, mirror},
                source->kind == okInterior ? AsInterior(source)->vertexCount : 0);
}

GeoObject* DragScene::RotateFixed(GeoObject* source, GeoObject* centre, float angle)
{
    GeoObject* o = Make(KindOf(source), ckRotateFixed, source->typeId, {source, centre},
                        source->kind == okInterior ? AsInterior(source)->vertexCount : 0);
    o->param1.real = angle;
    // Make computed the image before the angle was known; without this second pass the object
    // would hold the wrong geometry.
    RecomputeObject(*o);
    UpdateObjectScreenGeometry(*o);
    return o;
}

GeoObject* DragScene::DilateFixed(GeoObject* source, GeoObject* centre, float ratio)
{
    GeoObject* o = Make(KindOf(source), ckDilateFixed, source->typeId, {source, centre},
                        source->kind == okInterior ? AsInterior(source)->vertexCount : 0);
    o->param1.real = ratio;
    RecomputeObject(*o);
    UpdateObjectScreenGeometry(*o);
    return o;
}

// The shift is split over two parameters, dx in the first and dy in the second, and the source is
// the only parent.
GeoObject* DragScene::TranslateFixed(GeoObject* source, float dx, float dy)
{
    GeoObject* o = Make(KindOf(source), ckTranslateFixed, source->typeId, {source},
                        source->kind == okInterior ? AsInterior(source)->vertexCount : 0);
    o->param1.real = dx;
    o->param2.real = dy;
    RecomputeObject(*o);
    UpdateObjectScreenGeometry(*o);
    return o;
}

// Every parent point gives one vertex, so the list length is also the vertex count of the record.
InteriorObject* DragScene::Polygon(const std::vector<GeoObject*>& points)
{
    return AsInterior(Make(okInterior, ckPolygonInterior, tiPolygon, points, static_cast<int16_t>(points.size())));
}

std::vector<std::vector<uint8_t>> DragScene::State() const
{
    std::vector<std::vector<uint8_t>> s;
    for (GeoObject* o : objects)
        s.push_back(o->deletedTag ? std::vector<uint8_t>{0xDE} : GeometryBytes(o));
    return s;
}

// Recomputes the live objects in place and returns the new state, so a caller who wants to compare
// must take State first. Going through the list in order is enough, because an object is made only
// from objects that already exist and so stands behind its parents.
std::vector<std::vector<uint8_t>> DragScene::RecomputedFromScratch()
{
    for (GeoObject* o : objects)
        if (!o->deletedTag && o->construction != ckFree) {
            // Saved as a plain number, so the same bits go back whatever form the parameter has.
            int32_t parameter = o->param1.number;
            RecomputeObject(*o);
            UpdateObjectScreenGeometry(*o);
            // A point on a path is placed by its parameter.
            if (o->kind == okPoint)
                o->param1.number = parameter;
        }
    return State();
}

// Returns an empty text when the states are equal, otherwise a description of the first object
// that differs. The states may be shorter than the objects list but must start at its first entry.
std::string DragScene::Difference(const std::vector<std::vector<uint8_t>>& a,
                                  const std::vector<std::vector<uint8_t>>& b) const
{
    if (a.size() != b.size())
        return "different object counts";
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) {
            std::ostringstream text;
            text << "object " << i << " (kind " << int(objects[i]->kind) << ", construction "
                 << int(objects[i]->construction) << ") differs";
            auto floats = [](const std::vector<uint8_t>& v) {
                std::ostringstream t;
                // Skips the two flag bytes and reads only whole groups of four. The one-byte entry
                // of a deleted object prints no numbers.
                for (size_t k = 2; k + 4 <= v.size(); k += 4) {
                    float f;
                    // The values start at offset 2 and may be misaligned for a float, so they are
                    // copied out instead of being read through a pointer.
                    std::memcpy(&f, v.data() + k, 4);
                    t << f << ' ';
                }
                return t.str();
            };
            text << ": " << floats(a[i]) << "vs " << floats(b[i]);
            text << " parents";
            for (int n = 1; n <= ParentCount(objects[i]); ++n) {
                GeoObject* p = GetNthParent(objects[i], n);
                auto it = std::find(objects.begin(), objects.end(), p);
                // A parent that is not in the list shows up with an index equal to the list's
                // size.
                text << ' ' << (it - objects.begin()) << "(ck " << int(p->construction) << " def " << int(p->defined) << ")";
            }
            text << " param " << objects[i]->param1.real << " def " << int(objects[i]->defined);
            return text.str();
        }
    return "";
}

// Replaces the selection; an empty list just clears it.
void DragScene::Select(const std::vector<GeoObject*>& list)
{
    DeselectAll();
    for (GeoObject* o : list)
        AddToSelection(o);
}

// The whole mouse script is queued before tracking starts, because the tracking call runs the drag
// to its end and there is no chance to feed it afterwards. What is dragged is the current
// selection, so Select comes first.
bool DragScene::Drag(POINT press, const std::vector<POINT>& moves)
{
    loop_.SetCursor(press);
    loop_.SetButtonDown(true);
    for (POINT p : moves)
        loop_.QueueMove(p);
    // The button is released where the last move ended, or at the press point when there are no
    // moves.
    loop_.QueueRelease(moves.empty() ? press : moves.back());
    ArmDrag(press);
    // Set after ArmDrag, so the deadline is 0 when tracking begins, whatever arming the drag left
    // there.
    DragStartDeadline = 0;
    return TrackDragStart();
}

} // namespace vistrel::testing
