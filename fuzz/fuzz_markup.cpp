// Markup texts come from files and from the user: the checker and the layout
// must take any bytes without reading past them, hanging or crashing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "model/geo_object.h"
#include "platform/fixed_text_metrics.h"
#include "platform/raster_device_context.h"
#include "render/markup/markup_chars.h"
#include "render/markup/markup_layout.h"
#include "render/markup/markup_syntax.h"
#include "render/markup/text_device.h"
#include "render/text_styles.h"

using namespace vistrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool loaded = InitMarkupChars();
    if (!loaded)
        return 0;
    // Exactly the input bytes, in a buffer of their own size, so that a read
    // past the end is caught.
    std::unique_ptr<char[]> bytes(new char[size ? size : 1]);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(data[i]);
    const std::string_view text(bytes.get(), size);

    int16_t errorPos = 0;
    CheckMarkupSyntax(text, errorPos);
    if (errorPos < 0 || static_cast<size_t>(errorPos) > size)
        __builtin_trap();
    HasMarkupBraces(text);
    std::string escaped(text);
    EscapeMarkupBraces(escaped);

    static auto fonts = std::make_shared<FixedTextMetrics>();
    RasterDeviceContext dc(Bitmap::Create(96, 48), fonts, true);
    LogFont font = SystemLogFont();
    font.lfHeight = -16;
    dc.SelectFont(font);
    int16_t above = 0, below = 0, width = 0;
    MeasureMarkupText(dc, text, above, below, width);
    DevPoint origin{4, 30};
    DrawMarkupText(dc, text, origin);

    // The same bytes as a caption (up to a zero byte, as a caption's text
    // ends), broken into lines in a narrow box and drawn.
    std::string captionText(text.substr(0, text.find('\0')));
    CaptionObject caption;
    caption.kind = okText;
    caption.textStyle = TextStyle{0, 0, 9};
    caption.bounds = RECT{2, 2, int16_t(2 + (size % 80)), 20};
    caption.text = captionText.data();
    CurrentDC = &dc;
    MeasureCaption(&caption, false);
    DrawCaption(&caption);
    CurrentDC = nullptr;
    return 0;
}
