// Cost of the text services every redraw uses: measuring label markup,
// drawing a measurement value, wrapping a long caption, formatting numbers.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "model/geo_object.h"
#include "platform/qt/qt_device_context.h"
#include "render/markup/markup_chars.h"
#include "render/markup/markup_layout.h"
#include "render/markup/text_device.h"
#include "render/number_format.h"
#include "render/text_styles.h"

namespace vistrel {
namespace {

struct TextSetup {
    std::unique_ptr<RasterDeviceContext> dc;
    TextSetup()
    {
        InitMarkupChars();
        InstallScreenFonts(QtFontEngine());
        dc = CreateQtDeviceContext(Bitmap::Create(640, 480), true);
        LogFont font;
        font.lfFaceName = "DejaVu Sans";
        // A negative height asks for a character height of 16 pixels rather than a cell height, as
        // in the Windows font structure.
        font.lfHeight = -16;
        dc->SelectFont(font);
    }
};

// Built on first use and shared by the benchmarks that measure or draw, so the fonts are installed
// once and outside the timed loops.
TextSetup& Setup()
{
    static TextSetup setup;
    return setup;
}

void BM_MeasureLabelMarkup(benchmark::State& state)
{
    DeviceContext& dc = *Setup().dc;
    int16_t above, below, width;
    for (auto _ : state) {
        MeasureMarkupText(dc, "A{l:12}'", above, below, width);
        benchmark::DoNotOptimize(width);
    }
}
BENCHMARK(BM_MeasureLabelMarkup);

void BM_DrawMeasurementValue(benchmark::State& state)
{
    DeviceContext& dc = *Setup().dc;
    for (auto _ : state) {
        // The origin is set again each time so that every drawing starts at the same place even if
        // the call moves it.
        DevPoint origin{20, 100};
        DrawMarkupText(dc, "m{!:A}ABC = {D:{V:3}}{2}{(:x{u:2}+1}", origin);
        benchmark::DoNotOptimize(origin);
    }
}
BENCHMARK(BM_DrawMeasurementValue);

void BM_WrapCaption(benchmark::State& state)
{
    Setup();
    // MeasureCaption is handed no device, so the shared one is made current for the run and
    // withdrawn at the end.
    CurrentDC = Setup().dc.get();
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "word \xB5\xE3\xB5\xE3 ";
    CaptionObject caption;
    caption.kind = okText;
    caption.textStyle = TextStyle{0, 0, 12};
    // The caption borrows the string's buffer, so text must not grow or go away after this.
    caption.text = text.data();
    for (auto _ : state) {
        // Measuring may change the bounds, so each pass starts again from a box 300 wide.
        caption.bounds = RECT{10, 10, 310, 30};
        MeasureCaption(&caption, false);
        benchmark::DoNotOptimize(caption.bounds);
    }
    CurrentDC = nullptr;
}
BENCHMARK(BM_WrapCaption);

void BM_FormatReal(benchmark::State& state)
{
    long double x = 1234.56789L;
    for (auto _ : state) {
        std::string s = FormatReal(2, x);
        benchmark::DoNotOptimize(s);
        x += 0.001L;
    }
}
BENCHMARK(BM_FormatReal);

} // namespace
} // namespace vistrel
