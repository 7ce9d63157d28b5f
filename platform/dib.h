#pragma once
// Device-independent bitmaps: the pixel pictures that drawings, metafiles and
// ".bmp" files store (a BITMAPINFOHEADER or the older core header, a colour
// table and rows of 1, 4, 8, 16, 24 or 32 bits, bottom row first unless the
// height is negative), the device-dependent bitmaps of old presentations, and
// bitmaps scaled to a box. The bytes come from files and the clipboard, so
// every size is checked against the data before a pixel is read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/device_context.h"

namespace vistrel {

// Pixels beyond this are refused when reading (a 8192 x 8192 picture).
constexpr int64_t kMaxDibPixels = int64_t(1) << 26;

// A packed DIB (header, colours, bits). Compressed forms other than the
// 16 and 32-bit bit fields are refused. The null bitmap when the bytes are
// not one.
Bitmap DecodeDib(const uint8_t* data, size_t size);
// A ".bmp" file: the 14-byte file header ("BM") and a packed DIB.
Bitmap DecodeBmpFile(const uint8_t* data, size_t size);
// A device-dependent bitmap of one plane (the 10-byte header of width,
// height, bytes per row, planes and bits per pixel, then the rows top row
// first): 1 bit (white where set), 24 or 32 bits.
Bitmap DecodeDeviceBitmap(const uint8_t* data, size_t size);

// The bitmap as a packed 24-bit DIB, bottom row first.
std::vector<uint8_t> EncodeDib24(const Bitmap& bitmap);

// The bitmap at width x height: each new pixel the mean of the pixels it
// covers when it shrinks, a blend of the four nearest when it grows. Null
// for a size that is not positive or too large.
Bitmap ScaleBitmap(const Bitmap& source, int width, int height);
// The bitmap made smaller, aspect kept, so that neither side exceeds
// longestSide; the same bitmap when it already fits.
Bitmap FitBitmap(const Bitmap& source, int longestSide);

} // namespace vistrel
