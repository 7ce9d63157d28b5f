// Rounding to screen integers runs for every point drawn; message texts are
// built whenever a prompt or name changes.
#include <benchmark/benchmark.h>

#include <string>

#include "model/messages.h"
#include "model/numeric_helpers.h"

namespace {

void BM_RoundToInt16Clamped(benchmark::State& state)
{
    // The input climbs from -40000.5 to just past 40000 in steps of 1.25, about 64,000 calls a
    // sweep, so values below, inside and above the 16-bit range are all timed.
    float x = -40000.5f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vistrel::RoundToInt16Clamped(x));
        x += 1.25f;
        if (x > 40000)
            x = -40000.5f;
    }
}
BENCHMARK(BM_RoundToInt16Clamped);

void BM_MapPointsToDevice(benchmark::State& state)
{
    std::vector<vistrel::POINT> points(1024);
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = {static_cast<int16_t>(i), static_cast<int16_t>(-static_cast<int>(i))};
    vistrel::PointMapping m;
    m.scaleX = 1.0001f;
    m.scaleY = 0.9999f;
    for (auto _ : state) {
        vistrel::MapPointsToDevice(points.data(), static_cast<int16_t>(points.size()), m);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MapPointsToDevice);

void BM_SubstituteParams(benchmark::State& state)
{
    vistrel::SetMessageParams("Point A", "Segment j", "3", "");
    for (auto _ : state) {
        // The template is built afresh inside the loop because SubstituteParams works on the
        // string in place; the time measured includes that construction.
        std::string text = "The ^0 is not on ^1 (step ^2)^3.";
        vistrel::SubstituteParams(text);
        benchmark::DoNotOptimize(text);
    }
    // The parameters outlive the call that sets them, so they are reset for whatever runs next.
    vistrel::SetMessageParams();
}
BENCHMARK(BM_SubstituteParams);

} // namespace
