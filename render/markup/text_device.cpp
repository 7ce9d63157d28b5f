/*
 * Keeps one shared font engine in a function-local static, created as the fixed-width engine on
 * first use, and answers metric and extent requests from it. Installing another engine changes
 * what later calls measure with.
 */
#include "render/markup/text_device.h"

#include <algorithm>
#include <utility>

#include "platform/fixed_text_metrics.h"
#include "platform/raster_device_context.h"

namespace vistrel {

DeviceContext* CurrentDC = nullptr;
uint8_t EraseMode = 0;

namespace {

std::shared_ptr<FontEngine>& Screen()
{
    static std::shared_ptr<FontEngine> fonts = std::make_shared<FixedTextMetrics>();
    return fonts;
}

} // namespace

FontEngine& ScreenFonts()
{
    return *Screen();
}

const std::shared_ptr<FontEngine>& ScreenFontsShared()
{
    return Screen();
}

std::unique_ptr<DeviceContext> CreateScreenMeasuringContext()
{
    return std::make_unique<RasterDeviceContext>(Bitmap::Create(1, 1), Screen(), true);
}

void InstallScreenFonts(std::shared_ptr<FontEngine> fonts)
{
    // A null engine brings back a new fixed-width one, so ScreenFonts() can dereference without a
    // check.
    Screen() = fonts ? std::move(fonts) : std::make_shared<FixedTextMetrics>();
}

TextMetrics GetFontMetrics(const LogFont& font)
{
    return ScreenFonts().Metrics(font);
}

uint32_t GetTextWidth(const LogFont& font, std::string_view text)
{
    if (text.empty())
        return 0;
    DevSize size = ScreenFonts().Extent(font, text);
    // Clamping before packing keeps a wide text from spilling into the height half: 200 by 16
    // gives 0x001000C8.
    uint32_t w = static_cast<uint32_t>(std::clamp(size.cx, 0, 0xFFFF));
    uint32_t h = static_cast<uint32_t>(std::clamp(size.cy, 0, 0xFFFF));
    return w | (h << 16);
}

} // namespace vistrel
