/*
 * Builds geometry test objects and runs the drawing they live in. Arcs are returned by value,
 * while interiors are allocated records that InteriorStore keeps and frees in its destructor. Each
 * DrawingTest gets its own drawing, made current in SetUp and withdrawn in TearDown; Link relies
 * on it, as parent chains take their cells from its table.
 */
#include "geomath_fixture.h"

#include <cmath>
#include <numbers>

#include "model/memory.h"

namespace vistrel::testing {

ArcObject MakeArcObject(RealPoint centre, float radius, float startEighths, float endEighths, int16_t typeId)
{
    ArcObject a;
    a.kind = typeId == tiArc ? okArc : okArcInterior;
    a.typeId = typeId;
    a.defined = 1;
    a.position = centre;
    a.radius = radius;
    auto at = [&](float eighths) {
        long double phi = eighths * std::numbers::pi_v<long double> / 4;
        return RealPoint{static_cast<float>(centre.x + radius * std::cos(phi)),
                         static_cast<float>(centre.y + radius * std::sin(phi))};
    };
    a.startPoint = at(startEighths);
    a.endPoint = at(endEighths);
    // The start is kept at or above the end by adding whole turns of 8: from 1 to 7 it becomes 9.
    a.startAngle = startEighths;
    a.endAngle = endEighths;
    while (a.startAngle < a.endAngle) a.startAngle += 8;
    UpdateCircleScreenGeometry(a);
    return a;
}

InteriorObject* InteriorStore::Make(const std::vector<RealPoint>& world, bool isCircle)
{
    int n = static_cast<int>(world.size());
    // The record is allocated with room for both vertex arrays, screen and world, so n must be
    // final here.
    InteriorObject* in = AllocObjectRecordOf<InteriorObject>(InteriorRecordSize(n),
                                                             n * (sizeof(POINT) + sizeof(RealPoint)));
    if (in == nullptr) return nullptr;
    records_.push_back(in);
    in->kind = okInterior;
    in->typeId = isCircle ? tiCircleInterior : tiPolygon;
    in->isCircle = isCircle ? 1 : 0;
    in->labelDirX = 0.7076f;
    in->labelDirY = 0.7076f;
    in->defined = 1;
    in->vertexCount = static_cast<int16_t>(n);
    for (int i = 0; i < n; ++i) {
        InteriorWorldVertices(in)[i] = world[i];
        RealPointToPoint(world[i], InteriorScreenVertices(in)[i]);
    }
    UpdateInteriorBounds(in);
    return in;
}

InteriorStore::~InteriorStore()
{
    for (GeoObject* r : records_) FreeObjectRecord(r);
}

void DrawingTest::SetUp()
{
    dravel_ = std::make_unique<Dravel>();
    InitDravel(*dravel_, 1);
    previous_ = SelectCurrentDravel(dravel_.get());
    // Room for every cell the tests take, so that the table never grows
    // while a chain is being walked.
    FreeLinkCellTable(*dravel_);
    CreateLinkCellTable(*dravel_, 20000);
}

void DrawingTest::TearDown()
{
    // Hooks outlive the test object, so those set by one test would otherwise reach the next.
    GetScreenGeometryHooks() = ScreenGeometryHooks{};
    // The drawing stops being current before it is cleared.
    SelectCurrentDravel(previous_);
    ClearDravel(*dravel_);
}

void DrawingTest::Link(GeoObject& obj, std::initializer_list<GeoObject*> parents)
{
    PointerArray* arr = NewPointerArray(static_cast<int32_t>(parents.size()));
    ASSERT_NE(arr, nullptr);
    int i = 0;
    for (GeoObject* p : parents) *PointerArrayAt(i++, arr) = p;
    ASSERT_TRUE(SetParentsFromArray(arr, &obj));
    FreePointerArray(arr);
}

} // namespace vistrel::testing
