// Writing and reading back the largest drawing the file holds (16,350
// objects) and a tenth of it, once as a deep chain of dependent constructions
// and once as a wide fan of constructions on one point. Reading includes the recomputation
// of every object, parents first, when the geometry engine is installed.
#include <benchmark/benchmark.h>

#include <string>
#include <unistd.h>

#include "geometry/recompute.h"
#include "model/dravel.h"
#include "model/drawing_file_hooks.h"
#include "model/geometry_hooks.h"
#include "model/drawing_reader.h"
#include "model/drawing_writer.h"
#include "model/extension_records.h"
#include "model/geo_object.h"
#include "model/link_cells.h"
#include "model/result_codes.h"
#include "model/type_tree.h"

namespace {

using namespace vistrel;

std::string BenchFile(const char* shape)
{
    return "/tmp/bench_drawing_file_" + std::to_string(getpid()) + "_" + shape + ".qdv";
}

void Link(GeoObject* obj, GeoObject* parent)
{
    PointerArray* arr = NewPointerArray(1);
    *PointerArrayAt(0, arr) = parent;
    SetParentsFromArray(arr, obj);
    FreePointerArray(arr);
}

// A drawing of `objects` points: each translated from the one before
// (chain) or all translated from the first (fan).
void BuildDrawing(Dravel& d, bool chain, int32_t objects)
{
    InitDravel(d, 1);
    SelectCurrentDravel(&d);
    // Room for every cell first: linking then never moves the cell table
    // under a walk of a chain.
    std::vector<LinkHandle> cells;
    for (int32_t i = 0; i < 2 * objects; ++i)
        cells.push_back(AllocLinkCell());
    for (LinkHandle h : cells)
        FreeLinkCell(h);
    PointObject* root = NewPoint(RealPoint{0, 0}, tiPoint, ckFree);
    AddObject(root);
    GeoObject* last = root;
    for (int32_t i = 1; i < objects; ++i) {
        PointObject* p = NewPoint(RealPoint{static_cast<float>(i % 500), static_cast<float>(i / 500)}, tiPoint,
                                  ckTranslateFixed);
        p->param1.real = 1;
        Link(p, chain ? last : root);
        AddObject(p);
        last = p;
    }
}

void CloseDrawing(Dravel& d)
{
    SelectCurrentDravel(&d);
    FreeStoredFontNames(d);
    ClearDravel(d);
    SelectCurrentDravel(nullptr);
}

void RecomputeAll(Dravel& d)
{
    auto& hooks = GetGeometryHooks();
    // The geometry engine as the program installs it at start-up.
    if (!hooks.recomputeObject)
        hooks.recomputeObject = [](GeoObject* o) { RecomputeObject(*o); };
    std::vector<GeoObject*> order;
    for (GeoObject* o = d.objects; o; o = o->next)
        order.push_back(o);
    // The list is newest first; the file's order put parents first.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        hooks.recomputeObject(*it);
}

void BM_Write(benchmark::State& state, bool chain)
{
    LoadTypeTable();
    const int32_t objects = static_cast<int32_t>(state.range(0));
    Dravel d;
    BuildDrawing(d, chain, objects);
    std::string name = BenchFile(chain ? "chain" : "fan");
    for (auto _ : state) {
        if (!SaveDravelFile(name.c_str()))
            state.SkipWithError("save failed");
    }
    state.counters["objects"] = objects;
    CloseDrawing(d);
    std::remove(name.c_str());
}

void BM_Read(benchmark::State& state, bool chain)
{
    LoadTypeTable();
    const int32_t objects = static_cast<int32_t>(state.range(0));
    std::string name = BenchFile(chain ? "chain_r" : "fan_r");
    {
        Dravel d;
        BuildDrawing(d, chain, objects);
        SaveDravelFile(name.c_str());
        CloseDrawing(d);
    }
    for (auto _ : state) {
        Dravel d;
        InitDravel(d, 1);
        SelectCurrentDravel(&d);
        int16_t result = 0;
        if (!OpenDravelFileByName(name.c_str(), result))
            state.SkipWithError("read failed");
        RecomputeAll(d);
        state.PauseTiming();
        CloseDrawing(d);
        state.ResumeTiming();
    }
    state.counters["objects"] = objects;
    std::remove(name.c_str());
}

constexpr int64_t kTenth = MaxFileObjects / 10;
BENCHMARK_CAPTURE(BM_Write, deep_chain, true)->Arg(kTenth)->Arg(MaxFileObjects)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, deep_chain, true)->Arg(kTenth)->Arg(MaxFileObjects)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, wide_fan, false)->Arg(kTenth)->Arg(MaxFileObjects)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, wide_fan, false)->Arg(kTenth)->Arg(MaxFileObjects)->Unit(benchmark::kMillisecond);

} // namespace
