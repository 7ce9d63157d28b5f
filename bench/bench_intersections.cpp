// The intersection and circle routines run for every intersection point and
// arc at every drag step, and for every path the point tools pass under the
// mouse. Each benchmark walks a table of varied configurations.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "geometry/circle_geometry.h"
#include "geometry/intersections.h"
#include "geometry/screen_geometry.h"
#include "geometry/transform_geometry.h"

namespace {

using namespace vistrel;

// Times single geometry calls on inputs prepared before the timing loop starts. The two generators
// fill tables of 1,024 defined segments or circles from a fixed seed, and the loops step an index
// round such tables so that successive calls meet different shapes. The rotation case has no table
// and feeds one point back into itself. Results pass through DoNotOptimize so that the calls are
// not optimised away.
constexpr size_t kConfigurations = 1024;

std::vector<StraightObject> RandomStraights(uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> coord(-1000, 1000);
    std::vector<StraightObject> v(kConfigurations);
    for (auto& s : v) {
        s.kind = okStraight;
        s.defined = 1;
        s.straightKind = strSegment;
        s.position = {coord(rng), coord(rng)};
        s.position2 = {coord(rng), coord(rng)};
        UpdateStraightScreenGeometry(s);
    }
    return v;
}

std::vector<CircleObject> RandomCircles(uint32_t seed)
{
    std::mt19937 rng(seed);
    // The radius starts at 1, so no circle in the table is degenerate.
    std::uniform_real_distribution<float> coord(-1000, 1000), radius(1, 800);
    std::vector<CircleObject> v(kConfigurations);
    for (auto& c : v) {
        c.kind = okCircle;
        c.defined = 1;
        c.position = {coord(rng), coord(rng)};
        c.radius = radius(rng);
        UpdateCircleScreenGeometry(c);
    }
    return v;
}

void BM_IntersectLines(benchmark::State& state)
{
    // The seeds must differ: with equal seeds both tables would be identical and each segment
    // would meet itself.
    auto a = RandomStraights(1), b = RandomStraights(2);
    size_t i = 0;
    RealPoint p;
    for (auto _ : state) {
        benchmark::DoNotOptimize(IntersectLines(a[i], b[i], p));
        i = (i + 1) % kConfigurations;
    }
}
BENCHMARK(BM_IntersectLines);

void BM_IntersectLineCircle(benchmark::State& state)
{
    auto s = RandomStraights(3);
    auto c = RandomCircles(4);
    size_t i = 0;
    RealPoint p;
    bool tangent;
    for (auto _ : state) {
        // The parity of the index sets the flag. As the table length is even, an entry keeps its
        // flag on every pass: entry 5 gets true, entry 6 false.
        benchmark::DoNotOptimize(IntersectLineCircle(s[i], c[i], (i & 1) != 0, p, tangent));
        i = (i + 1) % kConfigurations;
    }
}
BENCHMARK(BM_IntersectLineCircle);

void BM_IntersectCircles(benchmark::State& state)
{
    auto a = RandomCircles(5), b = RandomCircles(6);
    size_t i = 0;
    RealPoint p;
    for (auto _ : state) {
        benchmark::DoNotOptimize(IntersectCircles(a[i], b[i], (i & 1) != 0, p));
        i = (i + 1) % kConfigurations;
    }
}
BENCHMARK(BM_IntersectCircles);

void BM_MakeCircleThroughThreePoints(benchmark::State& state)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-1000, 1000);
    // Three consecutive points form one configuration; the last, i = 1023, reads 3069 to 3071 of
    // the 3,072 entries.
    std::vector<RealPoint> pts(3 * kConfigurations);
    for (auto& p : pts) p = {coord(rng), coord(rng)};
    size_t i = 0;
    RealPoint centre, start, end;
    float radius, startAngle, endAngle;
    RECT bounds, circleRect;
    uint8_t inOrder;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MakeCircleThroughThreePoints(pts[3 * i], pts[3 * i + 1], pts[3 * i + 2], centre,
                                                              radius, start, end, startAngle, endAngle, bounds,
                                                              circleRect, inOrder));
        i = (i + 1) % kConfigurations;
    }
}
BENCHMARK(BM_MakeCircleThroughThreePoints);

void BM_RotatePoint(benchmark::State& state)
{
    // RotatePoint takes no centre or angle as arguments, so these shared variables are set before
    // the loop.
    TransformCentre = {12, 34};
    TransformAngle = 0.3f;
    RealPoint p{100, 200};
    for (auto _ : state) {
        // The output is the next input, so each call has to wait for the one before.
        RotatePoint(p, p);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_RotatePoint);

} // namespace
