// Object drawing at full-screen size: mixed objects (1,000 and 10,000) drawn
// into a 1920 x 1080 pane backing image, and the redraw of a 200 x 200 damaged
// rectangle of that figure. Labels are measured and drawn with the installed
// fonts through Qt, as the program does. The pane's context keeps the shapes
// of the ellipses it has drawn; the first drawing into a new pane, which makes
// them, is measured apart.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "geometry/circle_geometry.h"
#include "geometry/screen_geometry.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/payload_records.h"
#include "model/region_redraw.h"
#include "platform/qt/backing_image.h"
#include "platform/qt/qt_device_context.h"
#include "render/draw_object.h"
#include "render/markup/text_device.h"
#include "render/object_colours.h"
#include "render/offworld.h"
#include "render/text_styles.h"

namespace vistrel {
namespace {

constexpr int kWidth = 1920, kHeight = 1080;

class Scene {
public:
    // arcsOnly: of the mixed kinds only the arcs, sectors and arc segments.
    explicit Scene(int objects, bool arcsOnly = false)
        : pane_(std::make_unique<BackingImage>(kWidth, kHeight, QtFontEngine())), objects_(objects), arcsOnly_(arcsOnly)
    {
        InstallScreenFonts(QtFontEngine());
        CurrentDC = &pane_->WindowDC();
        WindowDC = CurrentDC;
        CurrentDC->SetBkMode(BkMode::Transparent);
        InitObjectColours(24);
        CreateBackgroundBrush();
        InstallTextStyleHooks();
        InstallObjectDrawingHooks();
        InitDravel(dravel_, 1);
        dravel_.visibleRect = RECT{0, 0, kWidth, kHeight};
        dravel_.lineClipRect = RECT{-200, -200, kWidth + 200, kHeight + 200};
        previous_ = SelectCurrentDravel(&dravel_);
        Populate();
    }
    ~Scene()
    {
        ClearDravel(dravel_);
        SelectCurrentDravel(previous_);
        CurrentDC = nullptr;
        WindowDC = nullptr;
    }

    // A pane as a window just opened has it, with nothing kept yet.
    void NewPane()
    {
        pane_ = std::make_unique<BackingImage>(kWidth, kHeight, QtFontEngine());
        CurrentDC = &pane_->WindowDC();
        WindowDC = CurrentDC;
        CurrentDC->SetBkMode(BkMode::Transparent);
    }

    // onlyKind >= 0 draws the objects of that kind alone.
    void DrawAll(int onlyKind = -1)
    {
        CurrentDC->FillRect({0, 0, kWidth, kHeight}, BackgroundBrush);
        for (GeoObject* obj = dravel_.objects; obj != nullptr; obj = obj->next)
            if (onlyKind < 0 || obj->kind == onlyKind)
                DrawObject(obj);
    }

    // The hole filled with the window colour and the objects meeting it drawn
    // again; clipped: as a paint does, only the hole's pixels are touched.
    void RepairRect(const RECT& r, bool clipped)
    {
        int saved = CurrentDC->SaveDC();
        if (clipped)
            CurrentDC->IntersectClipRect({r.left, r.top, r.right, r.bottom});
        CurrentDC->FillRect({r.left, r.top, r.right, r.bottom}, BackgroundBrush);
        RedrawObjectsInRect(r, false);
        CurrentDC->RestoreDC(saved);
    }

private:
    void Populate()
    {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> x(0, kWidth), y(0, kHeight), len(-120, 120), radius(5, 150);
        std::uniform_int_distribution<int> kind(0, 19), row(0, 6), shade(0, 3), eighth(0, 7);
        for (int i = 0; i < objects_; ++i) {
            const float cx = x(rng), cy = y(rng);
            const uint8_t style = static_cast<uint8_t>((row(rng) << 2) | shade(rng));
            GeoObject* obj = nullptr;
            const int picked = kind(rng);
            if (arcsOnly_ && picked < 17)
                continue;
            switch (picked) {
            case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: {
                PointObject* p = NewPoint(RealPoint{cx, cy}, tiPoint, ckFree);
                UpdatePointScreenPosition(*p);
                obj = p;
                break;
            }
            case 8: case 9: case 10: case 11: {
                static constexpr StraightKind kinds[] = {strSegment, strSegment, strRay, strLine};
                StraightKind k = kinds[i % 4];
                static constexpr int16_t types[] = {tiLine, tiRay, tiSegment};
                StraightObject* s =
                    NewStraight(RealPoint{cx, cy}, RealPoint{cx + len(rng), cy + len(rng)}, k, types[k], ckFree);
                UpdateStraightScreenGeometry(*s);
                s->lineWeight = static_cast<uint8_t>(i % 3);
                obj = s;
                break;
            }
            case 12: case 13: {
                RECT bounds;
                float r = radius(rng);
                CircleBoundsRect(RealPoint{cx, cy}, r, bounds);
                obj = NewCircle(RealPoint{cx, cy}, r, 0, 0, bounds, tiCircle, ckFree);
                obj->lineWeight = static_cast<uint8_t>(i % 3);
                break;
            }
            case 14: case 15: {
                InteriorObject* in = NewInterior(ckPolygonInterior, 4);
                POINT* v = InteriorScreenVertices(in);
                for (int k = 0; k < 4; ++k)
                    v[k] = POINT{static_cast<int16_t>(cx + len(rng) / 2), static_cast<int16_t>(cy + len(rng) / 2)};
                UpdateInteriorBounds(in);
                obj = in;
                break;
            }
            case 16: {
                InteriorObject* in = NewInterior(ckCircleInterior, 2);
                POINT* v = InteriorScreenVertices(in);
                v[0] = POINT{static_cast<int16_t>(cx), static_cast<int16_t>(cy)};
                v[1] = POINT{static_cast<int16_t>(cx + radius(rng) / 2), static_cast<int16_t>(cy)};
                UpdateInteriorBounds(in);
                obj = in;
                break;
            }
            default: {
                static constexpr int16_t types[] = {tiArc, tiSector, tiArcSegment};
                const float r = radius(rng);
                const float endAngle = static_cast<float>(eighth(rng));
                const float startAngle = endAngle + 1 + static_cast<float>(eighth(rng) % 5);
                const double k = std::numbers::pi / 4;
                RealPoint start{static_cast<float>(cx + r * std::cos(startAngle * k)),
                                static_cast<float>(cy + r * std::sin(startAngle * k))};
                RealPoint end{static_cast<float>(cx + r * std::cos(endAngle * k)),
                              static_cast<float>(cy + r * std::sin(endAngle * k))};
                RECT circleRect, bounds;
                CircleBoundsRect(RealPoint{cx, cy}, r, circleRect);
                float s = startAngle;
                const int16_t type = types[i % 3];
                GetArcBoundsRect(type == tiSector, s, endAngle, start, end, circleRect, bounds);
                obj = NewArc(RealPoint{cx, cy}, r, start, end, s, endAngle, 0, 0, bounds, circleRect, type, ckFree, 1);
                break;
            }
            }
            if (obj == nullptr)
                continue;
            obj->styleByte = obj->kind == okInterior || obj->kind == okArcInterior ? style : style & 0x1C;
            UpdateObjectScreenGeometry(*obj);
            obj->labelShown = 0;
            if (i % 10 == 0) {
                std::strcpy(obj->label.text, "AB");
                obj->labelShown = 1;
                MeasureLabel(obj);
            }
            AddObject(obj);
        }
    }

    std::unique_ptr<BackingImage> pane_;
    int objects_ = 0;
    bool arcsOnly_ = false;
    Dravel dravel_{};
    Dravel* previous_ = nullptr;
};

// Each drawing into a pane just made, as a window's first paint is.
void DrawIntoNewPanes(benchmark::State& state, Scene& scene)
{
    for (auto _ : state) {
        state.PauseTiming();
        scene.NewPane();
        state.ResumeTiming();
        scene.DrawAll();
        benchmark::ClobberMemory();
    }
}

void BM_DrawMixedObjects(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    Scene scene(objects);
    // Drawn again, as every repaint of a figure after its first is.
    scene.DrawAll();
    for (auto _ : state) {
        scene.DrawAll();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * objects);
}
BENCHMARK(BM_DrawMixedObjects)->Arg(1000)->Arg(10000)->ArgName("objects")->Unit(benchmark::kMillisecond);

// The figure drawn each time a little further on, as moving objects are
// drawn at every step of a drag: none of its shapes lies where one was drawn
// lately, so what is kept where it lies serves none of them.
void BM_DrawMixedObjectsMovedEachTime(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    Scene scene(objects);
    scene.DrawAll();
    int step = 0;
    for (auto _ : state) {
        ++step;
        CurrentDC->SetViewportOrg({step % 64 - 32, step / 64 % 64 - 32});
        scene.DrawAll();
        benchmark::ClobberMemory();
    }
    CurrentDC->SetViewportOrg({0, 0});
    state.SetItemsProcessed(state.iterations() * objects);
}
BENCHMARK(BM_DrawMixedObjectsMovedEachTime)->Arg(10000)->ArgName("objects")->Unit(benchmark::kMillisecond);

// A repaint of the whole pane as the pane does it: clipped to what is invalid,
// filled with the window colour and the objects meeting it drawn.
void BM_RepaintWholePane(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    Scene scene(objects);
    const RECT pane{0, 0, kWidth, kHeight};
    scene.RepairRect(pane, true);
    for (auto _ : state) {
        scene.RepairRect(pane, true);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * objects);
}
BENCHMARK(BM_RepaintWholePane)->Arg(1000)->Arg(10000)->ArgName("objects")->Unit(benchmark::kMillisecond);

// The lines, rays and segments of the mixed figure alone.
void BM_DrawStraightObjects(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    Scene scene(objects);
    scene.DrawAll(okStraight);
    for (auto _ : state) {
        scene.DrawAll(okStraight);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * objects);
}
BENCHMARK(BM_DrawStraightObjects)->Arg(1000)->Arg(10000)->ArgName("objects")->Unit(benchmark::kMillisecond);

// The arcs of a mixed figure of this many objects (about three in twenty)
// drawn again, alone.
void BM_DrawArcsOfMixedObjects(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)), true);
    scene.DrawAll();
    for (auto _ : state) {
        scene.DrawAll();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawArcsOfMixedObjects)->Arg(1000)->Arg(10000)->ArgName("objects")->Unit(benchmark::kMillisecond);

// The same arcs drawn into a new pane, which keeps none of them yet.
void BM_FirstDrawArcsOfMixedObjects(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)), true);
    DrawIntoNewPanes(state, scene);
}
BENCHMARK(BM_FirstDrawArcsOfMixedObjects)->Arg(1000)->Arg(10000)->ArgName("objects")->Unit(benchmark::kMillisecond);

void BM_FirstDrawMixedObjects(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    Scene scene(objects);
    DrawIntoNewPanes(state, scene);
    state.SetItemsProcessed(state.iterations() * objects);
}
BENCHMARK(BM_FirstDrawMixedObjects)->Arg(1000)->Arg(10000)->ArgName("objects")->Unit(benchmark::kMillisecond);

void BM_RedrawDamagedRect200(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    scene.DrawAll();
    const RECT damaged{860, 440, 1060, 640};
    const bool clipped = state.range(1) != 0;
    for (auto _ : state) {
        scene.RepairRect(damaged, clipped);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RedrawDamagedRect200)
    ->ArgsProduct({{1000, 10000}, {0, 1}})
    ->ArgNames({"objects", "clipped"})
    ->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vistrel
