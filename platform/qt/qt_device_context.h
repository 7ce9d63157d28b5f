#pragma once
// Device contexts whose text uses the installed fonts through Qt and
// fontconfig. This header includes no Qt header, so any layer's tests can use it.
#include <functional>
#include <memory>

#include "platform/device_context.h"
#include "platform/raster_device_context.h"

namespace vistrel {

// The shared font engine of the program: a LogFont becomes a QFont (face,
// pixel height, weight, italic, underline, strike-out, width as a stretch),
// unantialiased; a face that is missing is replaced through fontconfig.
// Characters the face has no glyph for (Chinese in a Western face) are drawn
// and measured with kCjkFallbackFace, and the metrics of such a face make
// room for both.
std::shared_ptr<FontEngine> QtFontEngine();

// The installed font families, each once by its family name (scalable ones
// marked TrueType).
std::unique_ptr<FontCatalog> CreateQtFontCatalog();

// A context over a bitmap with the Qt fonts (a memory context when memory is true).
std::unique_ptr<RasterDeviceContext> CreateQtDeviceContext(Bitmap target, bool memory = true,
                                                           std::function<void(const DevRect&)> onDamage = {});

// A bitmap from image file bytes (BMP, PNG and the other formats Qt reads);
// a one-bit image becomes a monochrome bitmap. Null for bytes that are not an
// image.
Bitmap DecodeBitmap(const uint8_t* bytes, size_t size);

// The face used when nothing else shows Chinese.
inline constexpr const char* kCjkFallbackFace = "WenQuanYi Micro Hei";

} // namespace vistrel
