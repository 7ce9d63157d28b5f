// Picking under the mouse in a drawing of many objects: the status line asks
// at every mouse move, so a pick over 10,000 objects must stay cheap.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "geometry/hit_tests.h"
#include "geometry/screen_geometry.h"
#include "model/dravel.h"
#include "model/geo_object.h"

namespace vistrel {
namespace {

class PickingDrawing {
public:
    explicit PickingDrawing(int objects)
    {
        InitDravel(dravel_, 1);
        // The object constructors and AddObject take no drawing argument, so this one must be
        // current before the first object is made; the one it displaces is kept for the
        // destructor.
        previous_ = SelectCurrentDravel(&dravel_);
        dravel_.lineClipRect = RECT{-2000, -2000, 4000, 4000};
        dravel_.visibleRect = RECT{0, 0, 1920, 1080};
        // The fixed seed gives the same figure in every run with the same library, so timings can
        // be compared.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> X(0, 1920), Y(0, 1080), R(5, 200);
        for (int i = 0; i < objects; ++i) {
            GeoObject* o = nullptr;
            // The kinds alternate: of 1000 objects, 334 are points, 333 segments and 333 circles.
            switch (i % 3) {
            case 0:
                o = NewPoint(RealPoint{X(rng), Y(rng)}, tiPoint, ckFree);
                break;
            case 1:
                o = NewStraight(RealPoint{X(rng), Y(rng)}, RealPoint{X(rng), Y(rng)}, strSegment, tiSegment, ckFree);
                break;
            default: {
                RealPoint c{X(rng), Y(rng)};
                float r = R(rng);
                o = NewCircle(c, r, 0, 0, RECT{}, tiCircle, ckFree);
                break;
            }
            }
            o->defined = 1;
            AddObject(o);
            UpdateObjectScreenGeometry(*o);
        }
    }
    ~PickingDrawing()
    {
        // Cleared while it is still current, then the earlier drawing is put back.
        ClearDravel(dravel_);
        SelectCurrentDravel(previous_);
    }

private:
    Dravel dravel_{};
    Dravel* previous_ = nullptr;
};

void BM_PickObjectAt(benchmark::State& state)
{
    PickingDrawing drawing(static_cast<int>(state.range(0)));
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> X(0, 1919), Y(0, 1079);
    // Each iteration asks at a new place, so hits and misses are averaged; drawing the two random
    // numbers is part of the time.
    for (auto _ : state) {
        uint8_t pick = 0;
        POINT snap{};
        benchmark::DoNotOptimize(PickObjectAt(POINT{int16_t(X(rng)), int16_t(Y(rng))}, false, pick, snap));
    }
}
BENCHMARK(BM_PickObjectAt)->Arg(1000)->Arg(10000);

} // namespace
} // namespace vistrel
