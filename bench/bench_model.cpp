// The object records at drawing scale: building a chain of dependent objects
// (each constructed from the one before it) and selecting everything that
// depends on its root. Both should cost the same per object at any length.
#include <benchmark/benchmark.h>

#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/link_cells.h"
#include "model/object_list.h"

namespace vistrel {
namespace {

constexpr int kChainLength = 100000;

// root <- p1 <- p2 <- ... : each point translated from the one before.
GeoObject* BuildChain(int n)
{
    GeoObject* root = NewPoint(RealPoint{0, 0}, tiPoint, ckFree);
    AddObject(root);
    GeoObject* prev = root;
    for (int i = 0; i < n; ++i) {
        GeoObject* obj = NewConstructedObject(okPoint, ckTranslateFixed, tiPoint, 1);
        LinkCellAt(obj->parentChain)->first = prev;
        AddDependent(prev, obj);
        prev = obj;
    }
    return root;
}

void BM_BuildDependentChain(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Dravel d;
        InitDravel(d, 1);
        SelectCurrentDravel(&d);
        benchmark::DoNotOptimize(BuildChain(n));
        state.PauseTiming();
        ClearDravel(d);
        state.ResumeTiming();
    }
    state.counters["ns_per_object"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BuildDependentChain)->Arg(10000)->Arg(kChainLength)->Arg(400000)->Unit(benchmark::kMillisecond);

void BM_SelectDependantsOfRoot(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Dravel d;
    InitDravel(d, 1);
    SelectCurrentDravel(&d);
    GeoObject* root = BuildChain(n);
    for (auto _ : state) {
        DeselectAll();
        root->scratchNext = nullptr;
        for (GeoObject* o = CollectDependants(root); o;) {
            GeoObject* next = o->scratchNext;
            AddToSelection(o);
            o = next;
        }
        benchmark::DoNotOptimize(d.selection);
    }
    state.counters["ns_per_object"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    DeselectAll();
    ClearDravel(d);
}
BENCHMARK(BM_SelectDependantsOfRoot)->Arg(10000)->Arg(kChainLength)->Arg(400000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vistrel
