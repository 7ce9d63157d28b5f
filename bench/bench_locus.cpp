// Sampling a locus of 1,000 samples whose traced point lies at the end of a
// dependency chain of 1,000 objects: the driver runs around a circle, and at
// every sample the whole chain (500 segments to fixed points and their
// midpoints, each midpoint the start of the next segment) is recomputed.
#include <benchmark/benchmark.h>

#include <cmath>

#include "geometry/drag_engine.h"
#include "geometry/drag_propagation.h"
#include "geometry/install_geometry_hooks.h"
#include "geometry/locus.h"
#include "geometry/recompute.h"
#include "geometry/screen_geometry.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/link_cells.h"
#include "model/object_list.h"
#include "model/type_tree.h"

namespace vistrel {
namespace {

// Builds a drawing holding one locus over a long dependency chain and times the recomputation of
// that locus. The constructor selects its own drawing, installs the hooks and tables, and then
// creates objects strictly parents first, ending with the locus. The benchmark recomputes only the
// locus object. The destructor clears the drawing while it is still current and then selects the
// previous one again.
class LocusScene {
public:
    explicit LocusScene(int chain, int samples)
    {
        InitDravel(dravel_, 0);
        previous_ = SelectCurrentDravel(&dravel_);
        FreeLinkCellTable(dravel_);
        // Sized before the first object is linked: a chain of 1,000 asks for 4,064.
        CreateLinkCellTable(dravel_, static_cast<LinkHandle>(chain) * 4 + 64);
        dravel_.visibleRect = RECT{0, 0, 1024, 768};
        dravel_.lineClipRect = RECT{-2000, -2000, 3000, 3000};
        InstallGeometryHooks();
        InstallDragEngineHooks();
        LoadTypeTable();
        LoadPropagationTables();
        GeoObject* centre = Free(RealPoint{400, 300});
        GeoObject* rim = Free(RealPoint{500, 300});
        // Centre (400, 300) and rim (500, 300) give the driver a circle of radius 100.
        circle_ = Make(okCircle, ckCircleByPoint, tiCircle, {centre, rim});
        driver_ = Make(okPoint, ckPointOnCircle, tiPoint, {circle_});
        GeoObject* end = driver_;
        // Each pass adds two dependent objects, so 1,000 takes 500 passes. The fixed points come
        // on top and do not depend on the driver.
        for (int i = 0; i < chain / 2; ++i) {
            // Steps of 0.7 radians round a circle of radius 200 about (300, 300) vary the
            // segments; i = 0 gives (500, 300).
            GeoObject* fixed = Free(RealPoint{static_cast<float>(300 + 200 * std::cos(i * 0.7)),
                                              static_cast<float>(300 + 200 * std::sin(i * 0.7))});
            GeoObject* s = Make(okStraight, ckJoin, tiSegment, {end, fixed});
            AsStraight(s)->straightKind = strSegment;
            end = Make(okPoint, ckMidpoint, tiMidpoint, {s});
        }
        GeoObject* l = nullptr;
        ConstructLocus(end, driver_, circle_, l, false);
        locus_ = l;
        ResizeLocusSamples(locus_, samples);
    }
    ~LocusScene()
    {
        ClearDravel(dravel_);
        SelectCurrentDravel(previous_);
        FreePropagationTables();
    }
    GeoObject* Locus() const { return locus_; }

private:
    // A free point has no parents to be computed from, so its position and defined flag are set by
    // hand.
    GeoObject* Free(RealPoint p)
    {
        auto* o = AllocObjectRecordOf<PointObject>(kPointRecordSize);
        o->kind = okPoint;
        o->typeId = tiPoint;
        o->defined = 1;
        o->stamp = kFirstStamp;
        o->groupLink = NewObjectGroupMark;
        o->position = p;
        UpdatePointScreenPosition(*o);
        AddObject(o);
        return o;
    }
    GeoObject* Make(ObjectKind kind, uint8_t construction, int16_t type, std::initializer_list<GeoObject*> parents)
    {
        // The record type and size must match the kind; anything but a point or circle gets a
        // straight record.
        GeoObject* o = kind == okPoint    ? static_cast<GeoObject*>(AllocObjectRecordOf<PointObject>(kPointRecordSize))
                       : kind == okCircle ? static_cast<GeoObject*>(AllocObjectRecordOf<CircleObject>(kCircleRecordSize))
                                          : static_cast<GeoObject*>(AllocObjectRecordOf<StraightObject>(kStraightRecordSize));
        o->kind = kind;
        o->typeId = type;
        o->construction = construction;
        o->stamp = kFirstStamp;
        o->groupLink = NewObjectGroupMark;
        o->defined = 1;
        GeoObject* head = nullptr;
        GeoObject* tail = nullptr;
        for (GeoObject* p : parents)
            AppendToChain(head, tail, p);
        // Parents keep the order of the argument list, and are linked before the recomputation
        // that needs them. Screen geometry comes last because it follows from the recomputed
        // position.
        SetParentsFromList(head, o);
        AddObject(o);
        RecomputeObject(*o);
        UpdateObjectScreenGeometry(*o);
        return o;
    }
    Dravel dravel_;
    Dravel* previous_ = nullptr;
    GeoObject* circle_ = nullptr;
    GeoObject* driver_ = nullptr;
    GeoObject* locus_ = nullptr;
};

void BM_SampleALocusOf1000SamplesOverAChainOf1000Objects(benchmark::State& state)
{
    LocusScene scene(1000, 1000);
    // Checked before timing, since a missing locus or another sample count would make the figures
    // meaningless.
    if (!scene.Locus() || LocusSampleCount(scene.Locus()) != 1000) {
        state.SkipWithError("no locus of 1,000 samples");
        return;
    }
    for (auto _ : state)
        RecomputeObject(*scene.Locus());
    // An item is one sample, so its time covers a pass over the whole chain.
    state.SetItemsProcessed(state.iterations() * 1000);
    if (!scene.Locus()->defined)
        state.SkipWithError("the locus came out undefined");
}
BENCHMARK(BM_SampleALocusOf1000SamplesOverAChainOf1000Objects)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vistrel
