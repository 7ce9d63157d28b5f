// Objects as a damaged drawing file may leave them: any kind, any construction
// code, parents of any kind, payload bytes of any value (NaNs, infinities,
// huge coordinates). Recomputing them, refreshing their screen geometry and
// projecting onto them must stay in bounds and free of undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "geometry/coord_system.h"
#include "geometry/points_on_paths.h"
#include "geometry/recompute.h"
#include "geometry/screen_geometry.h"
#include "geometry/screen_geometry_hooks.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/link_cells.h"

namespace {

using namespace vistrel;

// A cursor over the fuzz bytes, which it does not copy. Past the end it yields zeros, so an object
// begun near the end is still completed, and the same input builds the same objects each time.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    // Writes n bytes whatever is left: with two bytes remaining and n = 4, the last two become
    // zero.
    void Fill(void* out, size_t n)
    {
        auto* bytes = static_cast<uint8_t*>(out);
        for (size_t i = 0; i < n; ++i)
            bytes[i] = Byte();
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// T must start with its GeoObject head. Only payloadBytes after that head are filled, so the
// caller still has to set the head fields, and the bytes of any trailing arrays.
template <class T>
GeoObject* Alloc(int32_t recordSize, size_t extra, Input& in, size_t payloadBytes)
{
    T* obj = AllocObjectRecordOf<T>(recordSize, extra);
    // The payload is plain data: fill it with input bytes.
    in.Fill(reinterpret_cast<uint8_t*>(obj) + sizeof(GeoObject), payloadBytes);
    return obj;
}

// Mostly the kind a construction makes, so that the geometry runs; now and
// then any kind.
ObjectKind KindFor(uint8_t construction, uint8_t choice)
{
    ObjectKindSet kinds = RecomputeRowOf(construction).kinds;
    // Choices 128 to 255 take any kind, the remainder keeping the value inside the enumeration. A
    // row that accepts every kind has no preference, so the choice decides there too.
    if (choice >= 128 || kinds == kAnyKind)
        return static_cast<ObjectKind>(choice % kObjectKindCount);
    // The lowest-numbered kind in the set wins; a construction's other kinds come up only through
    // the branch above.
    for (int k = 0; k < kObjectKindCount; ++k)
        if (kinds & KindBit(static_cast<ObjectKind>(k)))
            return static_cast<ObjectKind>(k);
    return okPoint;
}

// A free object whose derived fields agree with its world coordinates, as a
// sound file gives them.
void Tidy(GeoObject& o)
{
    switch (o.kind) {
    case okPoint:
        RealPointToPoint(AsPoint(&o)->position, AsPoint(&o)->screenPos);
        break;
    case okStraight:
    case okAxis:
        // The payload fill can leave any value here, so it is reduced before the update sees it: 7
        // becomes 1.
        AsStraight(&o)->straightKind %= 3;
        UpdateStraightScreenGeometry(*AsStraight(&o));
        break;
    case okCircle:
        UpdateCircleScreenGeometry(*AsCircle(&o));
        break;
    case okInterior: {
        InteriorObject& in = *AsInterior(&o);
        // Relies on NewObject having set vertexCount to the number of vertices the record was
        // allocated for.
        for (int i = 0; i < in.vertexCount; ++i)
            RealPointToPoint(InteriorWorldVertices(&in)[i], InteriorScreenVertices(&in)[i]);
        break;
    }
    default:
        break;
    }
}

// Builds one object without parents. The order of the reads decides what each input byte means, so
// changing it makes a saved input build different objects.
GeoObject* NewObject(Input& in)
{
    uint8_t construction = in.Byte();
    auto kind = KindFor(construction, in.Byte());
    GeoObject* o = nullptr;
    switch (kind) {
    case okPoint:
        o = Alloc<PointObject>(kPointRecordSize, 0, in, sizeof(PointObject) - sizeof(GeoObject));
        break;
    case okStraight:
    case okAxis:
        o = Alloc<StraightObject>(kStraightRecordSize, 0, in, sizeof(StraightObject) - sizeof(GeoObject));
        break;
    case okCircle:
        o = Alloc<CircleObject>(kCircleRecordSize, 0, in, sizeof(CircleObject) - sizeof(GeoObject));
        break;
    case okArc:
    case okArcInterior:
        o = Alloc<ArcObject>(kArcRecordSize, 0, in, sizeof(ArcObject) - sizeof(GeoObject));
        break;
    case okCoordSystem:
        o = Alloc<CoordSystemObject>(kCoordSystemRecordSize, 0, in, sizeof(CoordSystemObject) - sizeof(GeoObject));
        break;
    case okInterior: {
        // 0 to 39 vertices, so an interior with none occurs as well.
        int16_t n = static_cast<int16_t>(in.Byte() % 40);
        size_t vertices = static_cast<size_t>(n) * (sizeof(POINT) + sizeof(RealPoint));
        InteriorObject* interior = AsInterior(
            Alloc<InteriorObject>(InteriorRecordSize(n), vertices + 16, in, sizeof(InteriorObject) - sizeof(GeoObject)));
        // The payload fill has put arbitrary bytes in vertexCount. The allocated count must
        // replace them before anything walks the vertices.
        interior->vertexCount = n;
        in.Fill(InteriorScreenVertices(interior), n * sizeof(POINT));
        in.Fill(InteriorWorldVertices(interior), n * sizeof(RealPoint));
        o = interior;
        break;
    }
    default:
        // Texts, tables, buttons, pictures and loci: only the head is read here.
        o = AllocObjectRecordOf<TextObject>(kCaptionRecordSize);
        break;
    }
    o->kind = kind;
    o->construction = construction;
    // Drawn independently of the kind, so the two may disagree.
    o->typeId = static_cast<int16_t>(in.Byte() % 42);
    o->defined = in.Byte() & 1;
    o->hidden = in.Byte() & 1;
    in.Fill(&o->param1, sizeof o->param1.number);
    in.Fill(&o->param2, sizeof o->param2.number);
    // The extra byte is read only for free objects. An even one leaves the derived fields at odds
    // with the world coordinates.
    if (o->construction == ckFree && (in.Byte() & 1))
        Tidy(*o);
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    Dravel dravel;
    Dravel* previous = SelectCurrentDravel(&dravel);
    // AllocLinkCell is given no drawing, so dravel is made current before any cell is asked for.
    // At most 33 cells are needed: eleven objects can have parents, with up to three cells each.
    CreateLinkCellTable(dravel, 64);
    dravel.lineClipRect = RECT{-2000, -2000, 2000, 2000};
    InstallPathHooks();
    // A measurement's value: its param2, defined while it is not hidden.
    GetScreenGeometryHooks().measuredValue = [](const GeoObject& m, double& value) {
        // The value is written even for a hidden object; the result alone says whether it is
        // defined.
        value = m.param2.real;
        return m.hidden == 0;
    };

    std::vector<GeoObject*> objects;
    while (!in.empty() && objects.size() < 12) {
        GeoObject* o = NewObject(in);
        // Up to five parents among the objects made before it.
        int parents = in.Byte() % 6;
        LinkCell* last = nullptr;
        // Each cell holds two parents, so five take three cells: two full ones and a last one
        // whose second is null.
        for (int i = 0; i < parents && !objects.empty(); i += 2) {
            LinkHandle h = AllocLinkCell();
            LinkCell* cell = LinkCellAt(h);
            if (!cell)
                break;
            cell->next = 0;
            // o joins the list only after its links are made, so it cannot be its own parent and
            // the links form no cycle. The same parent may be picked twice.
            cell->first = objects[in.Byte() % objects.size()];
            cell->second = i + 1 < parents ? objects[in.Byte() % objects.size()] : nullptr;
            if (last)
                last->next = h;
            else
                o->parentChain = h;
            last = cell;
        }
        objects.push_back(o);
    }
    // Creation order means an object's parents are recomputed before it is. The results of the
    // projections are dropped, since only their running cleanly matters.
    for (GeoObject* o : objects) {
        RecomputeObject(*o);
        UpdateObjectScreenGeometry(*o);
        RealPoint out;
        float t = 0;
        switch (o->kind) {
        case okStraight:
        case okAxis:
            ProjectOnStraightReal(RealPoint{3, 4}, *o, out);
            ProjectOnStraightInt(POINT{3, 4}, *o);
            break;
        case okCircle:
            ProjectOnCircleReal(RealPoint{3, 4}, *o, out);
            ProjectOnCircleInt(*o, POINT{3, 4});
            break;
        case okArc:
        case okArcInterior:
            ProjectOnCircleInt(*o, POINT{3, 4});
            ProjectOnArcInterior(RealPoint{3, 4}, *o, t, true, out);
            // param1 is raw input, so the position along the arc may be negative, huge or not a
            // number.
            GetPointOnArc_REAL(*o, o->param1.real, out, true);
            break;
        case okInterior:
            ProjectOnPolygon(POINT{3, 4}, *o, t, false, out);
            GetPointOnPolygon(*o, o->param1.real, out, nullptr);
            break;
        default:
            break;
        }
    }

    // Records are freed only after the whole loop above, as later objects link to earlier ones.
    // The link cells go with their table, and the previous drawing is restored because dravel is a
    // local.
    for (GeoObject* o : objects)
        FreeObjectRecord(o);
    FreeLinkCellTable(dravel);
    SelectCurrentDravel(previous);
    return 0;
}
