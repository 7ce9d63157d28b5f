// One drag step of a free point with 1,000 and with 10,000 dependants: the
// point is reset to its snapshot and moved by the whole motion since the
// press, then every dependant of the move list is recomputed and the moving
// area is shown through the (here empty) off-screen services. The propagation runs once,
// when the drag begins, and is not measured.
#include <benchmark/benchmark.h>

#include "geometry/drag_engine.h"
#include "geometry/drag_propagation.h"
#include "geometry/moving_redraw.h"
#include "geometry/recompute.h"
#include "geometry/screen_geometry.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/link_cells.h"
#include "model/object_list.h"
#include "model/undo_engine.h"
#include "model/undo_records.h"

namespace vistrel {
namespace {

class Scene {
public:
    explicit Scene(int dependants)
    {
        InitDravel(dravel_, 0);
        previous_ = SelectCurrentDravel(&dravel_);
        // Room for every cell from the start: the figure is built in one go.
        FreeLinkCellTable(dravel_);
        CreateLinkCellTable(dravel_, static_cast<LinkHandle>(dependants) * 4 + 16);
        dravel_.visibleRect = RECT{0, 0, 1024, 768};
        dravel_.lineClipRect = RECT{-2000, -2000, 3000, 3000};
        InstallDragEngineHooks();
        LoadPropagationTables();
        dragged_ = Free(RealPoint{400, 300});
        // Half segments from the dragged point to fixed points, half their midpoints.
        for (int i = 0; i < dependants / 2; ++i) {
            PointObject* q = Free(RealPoint{static_cast<float>(20 + i % 900), static_cast<float>(20 + (i / 900) * 13)});
            GeoObject* s = Make<StraightObject>(okStraight, ckJoin, tiSegment, {dragged_, q});
            AsStraight(s)->straightKind = strSegment;
            Make<PointObject>(okPoint, ckMidpoint, tiMidpoint, {s});
        }
        AddToSelection(dragged_);
        DragDownPoint = POINT{400, 300};
        BeginDrag(0);
    }
    ~Scene()
    {
        EndDrag(0);
        ClearDravel(dravel_);
        SelectCurrentDravel(previous_);
        FreePropagationTables();
    }

private:
    PointObject* Free(RealPoint p)
    {
        auto* o = AllocObjectRecordOf<PointObject>(kPointRecordSize);
        o->kind = okPoint;
        o->typeId = tiPoint;
        o->defined = 1;
        o->stamp = kFirstStamp;
        o->position = p;
        UpdatePointScreenPosition(*o);
        AddObject(o);
        return o;
    }
    template <class T>
    GeoObject* Make(ObjectKind kind, uint8_t construction, int16_t type, std::initializer_list<GeoObject*> parents)
    {
        T* o = AllocObjectRecordOf<T>(kind == okPoint ? kPointRecordSize : kStraightRecordSize);
        o->kind = kind;
        o->typeId = type;
        o->construction = construction;
        o->stamp = kFirstStamp;
        GeoObject* head = nullptr;
        GeoObject* tail = nullptr;
        for (GeoObject* p : parents)
            AppendToChain(head, tail, p);
        SetParentsFromList(head, o);
        AddObject(o);
        RecomputeObject(*o);
        UpdateObjectScreenGeometry(*o);
        return o;
    }
    Dravel dravel_;
    Dravel* previous_ = nullptr;
    PointObject* dragged_ = nullptr;
};

void BM_DragStepOfAFreePoint(benchmark::State& state)
{
    const int dependants = static_cast<int>(state.range(0));
    Scene scene(dependants);
    int i = 0;
    for (auto _ : state) {
        POINT mouse{static_cast<int16_t>(400 + (i % 40)), static_cast<int16_t>(300 + (i % 25))};
        ApplyDragStep(mouse);
        RedrawMovingObjects(1);
        ++i;
    }
    state.SetItemsProcessed(state.iterations() * dependants);
}
BENCHMARK(BM_DragStepOfAFreePoint)->Arg(1000)->Arg(10000)->ArgName("dependants")->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vistrel
