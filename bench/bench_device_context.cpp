// Drawing many objects (1,000 and 10,000) through the device context into a
// full-screen image, and redrawing a small damaged rectangle of it.
#include <benchmark/benchmark.h>

#include <random>

#include "platform/fixed_text_metrics.h"
#include "platform/qt/qt_device_context.h"

namespace vistrel {
namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// One mixed figure: points, segments, circles, interiors, arcs and labels,
// drawn the way the object drawing does (pens and brushes per object).
void DrawFigure(DeviceContext& dc, int objects, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> X(0, kWidth - 1), Y(0, kHeight - 1), R(5, 150), Kind(0, 9);
  dc.SetBkMode(BkMode::Transparent);
  for (int i = 0; i < objects; ++i) {
    int x = X(rng), y = Y(rng);
    Brush oldBrush = dc.SelectBrush(Brush::Null());
    Pen oldPen = dc.SelectPen(Pen::Solid(Rgb(193, 0, 0), (i % 7 == 0) ? 2 : 0));
    switch (Kind(rng)) {
      case 0: case 1: case 2:
        dc.SelectBrush(Brush::WhiteBrush());
        dc.Ellipse({x - 2, y - 2, x + 3, y + 3});
        break;
      case 3: case 4:
        dc.MoveTo({x, y});
        dc.LineTo({X(rng), Y(rng)});
        break;
      case 5: {
        int r = R(rng);
        dc.Ellipse({x - r, y - r, x + r + 1, y + r + 1});
        break;
      }
      case 6: {
        dc.SelectPen(Pen::Null());
        dc.SelectBrush(Brush::Solid(Rgb(253, 161, 161)));
        Rop2 old = dc.SetRop2(Rop2::MaskPen);
        DevPoint pts[] = {{x, y}, {x + R(rng), y + 10}, {x + 40, y + R(rng)}, {x - 20, y + 60}};
        dc.Polygon(pts, 4);
        dc.SetRop2(old);
        break;
      }
      case 7: {
        int r = R(rng);
        dc.Arc({x - r, y - r, x + r + 1, y + r + 1}, {x + r, y}, {x, y - r});
        break;
      }
      case 8: {
        dc.SelectPen({PenStyle::Dot, 1, Rgb(0, 0, 193)});
        dc.MoveTo({x, y});
        dc.LineTo({x + R(rng), y + R(rng)});
        break;
      }
      default:
        dc.TextOut({x, y}, "A\xD6\xD0");
        break;
    }
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
  }
}

void DrawObjects(benchmark::State& state, int objects) {
  auto dc = CreateQtDeviceContext(Bitmap::Create(kWidth, kHeight), false);
  LogFont lf;
  lf.lfHeight = -16;
  lf.lfFaceName = kCjkFallbackFace;
  dc->SelectFont(lf);
  for (auto _ : state) {
    dc->FillRect({0, 0, kWidth, kHeight}, Brush::WhiteBrush());
    DrawFigure(*dc, objects, 7);
  }
}
void BM_Draw1000Objects(benchmark::State& state) { DrawObjects(state, 1000); }
void BM_Draw10000Objects(benchmark::State& state) { DrawObjects(state, 10000); }
BENCHMARK(BM_Draw1000Objects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Draw10000Objects)->Unit(benchmark::kMillisecond);

void BM_Redraw200x200(benchmark::State& state) {
  auto dc = CreateQtDeviceContext(Bitmap::Create(kWidth, kHeight), false);
  LogFont lf;
  lf.lfHeight = -16;
  lf.lfFaceName = kCjkFallbackFace;
  dc->SelectFont(lf);
  DrawFigure(*dc, 10000, 7);
  for (auto _ : state) {
    // Everything is asked to draw; the clip keeps the work to the rectangle.
    dc->SaveDC();
    dc->IntersectClipRect({860, 440, 1060, 640});
    dc->FillRect({860, 440, 1060, 640}, Brush::WhiteBrush());
    DrawFigure(*dc, 10000, 7);
    dc->RestoreDC(-1);
  }
}
BENCHMARK(BM_Redraw200x200)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

// Labels are drawn again on every redraw: one label through the installed fonts.
void BM_TextOutLabel(benchmark::State& state) {
  auto dc = CreateQtDeviceContext(Bitmap::Create(400, 100), false);
  LogFont lf;
  lf.lfHeight = -16;
  lf.lfFaceName = kCjkFallbackFace;
  dc->SelectFont(lf);
  dc->SetBkMode(BkMode::Transparent);
  for (auto _ : state) dc->TextOut({10, 10}, "AB\xD6\xD0\xCE\xC4 = 3.14 cm");
}
BENCHMARK(BM_TextOutLabel);

} // namespace
} // namespace vistrel
