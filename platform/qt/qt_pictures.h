#pragma once
// Pictures through the window system's image libraries: image files decoded
// (PNG, JPEG, GIF, BMP ...; transparent parts laid over white), metafiles
// played into pixels, and bitmaps as QImages and PNG bytes. This header
// includes no Qt header.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/device_context.h"
#include "platform/metafile_records.h"

class QImage;

namespace vistrel {

// The pixels of an image file, made smaller (aspect kept) so that neither
// side exceeds longestSide when it is positive; null when the bytes are not
// one the libraries read, or a bitmap file claims more pixels than it holds.
Bitmap DecodePictureFile(const uint8_t* bytes, size_t size, int longestSide = 0);
// A metafile drawn over white into width x height pixels.
Bitmap RenderMetafileBitmap(const ParsedMetafile& metafile, const DevRect& window, int width, int height);
// A QImage's pixels, transparency laid over white.
Bitmap BitmapFromImage(const QImage& image);
// The bitmap as PNG bytes; empty when it cannot be encoded.
std::vector<uint8_t> EncodePng(const Bitmap& bitmap);

// The object library's pictures from these.
void InstallQtPictureServices();

} // namespace vistrel
