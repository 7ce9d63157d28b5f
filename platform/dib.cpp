/*
 * Decodes packed DIBs, ".bmp" files and device-dependent bitmaps into Bitmap pixels, encodes a
 * Bitmap as a 24-bit DIB, and resizes Bitmaps. The decoders check the header, the dimensions and
 * the space the rows need before they create a Bitmap, and return a null one on refusal. Decoded
 * pixels are 0xFFRRGGBB, top row first whatever the source order. Scaling lists the source
 * positions for each axis, then runs one line routine along the rows and again down the columns.
 */
#include "platform/dib.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vistrel {

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

// Built byte by byte, so unaligned data and the host's byte order do not matter; the caller must
// have checked that the bytes exist.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }

uint32_t Pixel(uint32_t r, uint32_t g, uint32_t b) { return kOpaque | (r << 16) | (g << 8) | b; }

// One channel of a bit-field pixel, widened to 8 bits.
struct Field {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  explicit Field(uint32_t m) : mask(m)
  {
    if (!m)
      return;
    // The mask is non-zero here; with zero this loop would never end.
    while (!(m & 1)) {
      m >>= 1;
      ++shift;
    }
    while (m & 1) {
      m >>= 1;
      ++bits;
    }
  }
  // Stretches a narrow channel so that its largest value becomes 255. Mask 0x7C00 gives shift 10
  // and bits 5, so v = 0x4000 yields x = 16, top = 31 and (16 * 255 + 15) / 31 = 132.
  uint32_t Of(uint32_t v) const
  {
    if (!bits)
      return 0;
    const uint32_t x = (v & mask) >> shift;
    const uint32_t top = (uint32_t(1) << bits) - 1;
    return bits >= 8 ? x >> (bits - 8) : (x * 255 + top / 2) / top;
  }
};

void PutLittle(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
  for (int i = 0; i < bytes; ++i)
    out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// One axis of a scaled bitmap: for each new position, the source positions
// it takes from and their weights (in 1/256), summing to 256 * count.
struct Tap {
  int first = 0;
  int count = 0;       // box: pixels averaged; blend: 2
  int weight = 256;    // blend: weight of the first
};

std::vector<Tap> Taps(int from, int to)
{
  std::vector<Tap> taps(static_cast<size_t>(to));
  for (int i = 0; i < to; ++i) {
    Tap& t = taps[static_cast<size_t>(i)];
    if (to <= from) {
      // Each box ends where the next begins, so no source pixel is skipped or counted twice: 5
      // pixels shrunk to 2 give 0..1 and 2..4.
      const int a = static_cast<int>(int64_t(i) * from / to);
      const int b = std::max(a + 1, static_cast<int>(int64_t(i + 1) * from / to));
      t.first = a;
      t.count = std::min(b, from) - a;
    } else {
      // The centre of the new pixel in source coordinates, times 256.
      const int64_t c = ((2 * int64_t(i) + 1) * from * 128) / to - 128;
      // Growing 2 pixels to 4 gives c = -64, 64, 192 and 320. The outer two clamp to pixels 0 and
      // 1 unblended; the second has frac 64 and weight 192, three quarters of pixel 0.
      const int64_t base = std::clamp<int64_t>(c >> 8, 0, from - 1);
      const int64_t frac = c < 0 ? 0 : (base >= from - 1 ? 0 : c - (base << 8));
      t.first = static_cast<int>(base);
      // The last source pixel has no right neighbour; count 1 keeps ScaleLine from reading past
      // the line.
      t.count = base + 1 < from ? 2 : 1;
      t.weight = static_cast<int>(256 - frac);
    }
  }
  return taps;
}

// Scales rows (horizontal) or columns (vertical) of 0x00RRGGBB pixels.
void ScaleLine(const uint32_t* src, size_t srcStep, uint32_t* dst, size_t dstStep, const std::vector<Tap>& taps,
               bool shrinking)
{
  for (size_t i = 0; i < taps.size(); ++i) {
    const Tap& t = taps[i];
    uint32_t r = 0, g = 0, b = 0;
    if (shrinking) {
      for (int k = 0; k < t.count; ++k) {
        const uint32_t p = src[size_t(t.first + k) * srcStep];
        r += (p >> 16) & 0xFF;
        g += (p >> 8) & 0xFF;
        b += p & 0xFF;
      }
      const uint32_t n = static_cast<uint32_t>(t.count);
      r = (r + n / 2) / n;
      g = (g + n / 2) / n;
      b = (b + n / 2) / n;
    } else {
      const uint32_t p = src[size_t(t.first) * srcStep];
      const uint32_t q = t.count == 2 ? src[size_t(t.first + 1) * srcStep] : p;
      const uint32_t w = static_cast<uint32_t>(t.weight), v = 256 - w;
      r = ((((p >> 16) & 0xFF) * w + ((q >> 16) & 0xFF) * v) + 128) >> 8;
      g = ((((p >> 8) & 0xFF) * w + ((q >> 8) & 0xFF) * v) + 128) >> 8;
      b = (((p & 0xFF) * w + (q & 0xFF) * v) + 128) >> 8;
    }
    dst[i * dstStep] = Pixel(r, g, b);
  }
}

} // namespace

Bitmap DecodeDib(const uint8_t* data, size_t size)
{
  if (!data || size < 12)
    return Bitmap();
  // The length tells the layouts apart: 12 bytes hold 16-bit sizes, with 3-byte colours after
  // them; 40 or more hold 32-bit sizes. Anything between is refused, as the reads below reach byte
  // 35.
  const uint32_t headerSize = U32(data);
  const bool core = headerSize == 12;
  if (!core && (headerSize < 40 || headerSize > size))
    return Bitmap();
  int64_t width = 0, height = 0;
  int bpp = 0;
  uint32_t compression = 0, used = 0;
  if (core) {
    width = U16(data + 4);
    height = static_cast<int16_t>(U16(data + 6));
    if (U16(data + 8) != 1)
      return Bitmap();
    bpp = U16(data + 10);
  } else {
    width = I32(data + 4);
    height = I32(data + 8);
    if (U16(data + 12) != 1)
      return Bitmap();
    bpp = U16(data + 14);
    compression = U32(data + 16);
    used = U32(data + 32);
  }
  const bool topDown = height < 0;
  // In 64 bits even the most negative 32-bit height can be negated, and width * height cannot
  // overflow.
  height = height < 0 ? -height : height;
  if (width <= 0 || height <= 0 || width * height > kMaxDibPixels)
    return Bitmap();
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    return Bitmap();
  const bool fields = compression == 3;
  if (compression != 0 && !(fields && (bpp == 16 || bpp == 32)))
    return Bitmap();

  size_t at = headerSize;
  uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
  if (bpp == 32)
    masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  if (fields) {
    // The masks follow a plain header, or stand in a larger one.
    const size_t m = headerSize >= 52 ? 40 : headerSize;
    if (m + 12 > size)
      return Bitmap();
    for (int i = 0; i < 3; ++i)
      masks[i] = U32(data + m + 4 * i);
    if (headerSize < 52)
      at += 12;
  }
  const int entrySize = core ? 3 : 4;
  // At 4 bits, used = 10 reads 10 colours, while 0 or 500 reads the full 16. Above 8 bits the
  // table is only stepped over to reach the rows.
  const uint32_t most = bpp <= 8 ? (uint32_t(1) << bpp) : 0;
  const uint32_t colours = bpp <= 8 ? (used && used < most ? used : most) : used;
  std::array<uint32_t, 256> palette{};
  if (at + size_t(colours) * entrySize > size)
    return Bitmap();
  for (uint32_t i = 0; i < colours && i < 256; ++i) {
    const uint8_t* e = data + at + size_t(i) * entrySize;
    palette[i] = Pixel(e[2], e[1], e[0]);
  }
  at += size_t(colours) * entrySize;
  // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3, so 12 bytes.
  const int64_t stride = ((width * bpp + 31) / 32) * 4;
  if (stride * height > int64_t(size - at))
    return Bitmap();

  Bitmap out = Bitmap::Create(static_cast<int>(width), static_cast<int>(height));
  if (out.IsNull())
    return out;
  const Field fr(masks[0]), fg(masks[1]), fb(masks[2]);
  uint32_t* px = out.Pixels();
  for (int64_t y = 0; y < height; ++y) {
    const uint8_t* row = data + at + size_t((topDown ? y : height - 1 - y) * stride);
    uint32_t* o = px + size_t(y * width);
    for (int64_t x = 0; x < width; ++x) {
      switch (bpp) {
      case 1:
      case 4:
      case 8: {
        const int64_t bit = x * bpp;
        // The leftmost pixel sits in the highest bits: at 4 bits, x = 1 shifts by 0 and takes the
        // low half. Indexes beyond a short table become black.
        const uint32_t index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        o[x] = index < colours ? palette[index] : Pixel(0, 0, 0);
        break;
      }
      case 16: {
        const uint32_t v = U16(row + 2 * x);
        o[x] = Pixel(fr.Of(v), fg.Of(v), fb.Of(v));
        break;
      }
      case 24:
        o[x] = Pixel(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        break;
      default: {
        const uint32_t v = U32(row + 4 * x);
        o[x] = Pixel(fr.Of(v), fg.Of(v), fb.Of(v));
        break;
      }
      }
    }
  }
  return out;
}

Bitmap DecodeBmpFile(const uint8_t* data, size_t size)
{
  if (!data || size < 14 || data[0] != 'B' || data[1] != 'M')
    return Bitmap();
  return DecodeDib(data + 14, size - 14);
}

Bitmap DecodeDeviceBitmap(const uint8_t* data, size_t size)
{
  if (!data || size < 10)
    return Bitmap();
  const int64_t width = static_cast<int16_t>(U16(data + 2));
  const int64_t height = static_cast<int16_t>(U16(data + 4));
  const int64_t rowBytes = static_cast<int16_t>(U16(data + 6));
  const int planes = data[8], bpp = data[9];
  if (width <= 0 || height <= 0 || width * height > kMaxDibPixels || planes != 1)
    return Bitmap();
  if (bpp != 1 && bpp != 24 && bpp != 32)
    return Bitmap();
  // The minimum is at least 1, so this also refuses a zero or negative rowBytes; larger values are
  // row padding.
  if (rowBytes < (width * bpp + 7) / 8 || rowBytes * height > int64_t(size - 10))
    return Bitmap();
  Bitmap out = Bitmap::Create(static_cast<int>(width), static_cast<int>(height), bpp == 1);
  if (out.IsNull())
    return out;
  for (int64_t y = 0; y < height; ++y) {
    const uint8_t* row = data + 10 + size_t(y * rowBytes);
    uint32_t* o = out.Pixels() + size_t(y * width);
    for (int64_t x = 0; x < width; ++x) {
      if (bpp == 1)
        o[x] = (row[x / 8] >> (7 - x % 8)) & 1 ? Pixel(255, 255, 255) : Pixel(0, 0, 0);
      else
        o[x] = Pixel(row[x * (bpp / 8) + 2], row[x * (bpp / 8) + 1], row[x * (bpp / 8)]);
    }
  }
  return out;
}

std::vector<uint8_t> EncodeDib24(const Bitmap& bitmap)
{
  std::vector<uint8_t> out;
  if (bitmap.IsNull())
    return out;
  const int w = bitmap.Width(), h = bitmap.Height();
  const size_t stride = ((size_t(w) * 24 + 31) / 32) * 4;
  out.reserve(40 + stride * size_t(h));
  PutLittle(out, 40, 4);
  PutLittle(out, static_cast<uint32_t>(w), 4);
  // A positive height declares the bottom row first, so the row loop must run from h - 1 down.
  PutLittle(out, static_cast<uint32_t>(h), 4);
  PutLittle(out, 1, 2);
  PutLittle(out, 24, 2);
  PutLittle(out, 0, 4);
  PutLittle(out, static_cast<uint32_t>(stride * size_t(h)), 4);
  PutLittle(out, 3780, 4);  // 96 pixels per inch
  PutLittle(out, 3780, 4);
  PutLittle(out, 0, 4);
  PutLittle(out, 0, 4);
  const uint32_t* px = bitmap.Pixels();
  for (int y = h - 1; y >= 0; --y) {
    const size_t start = out.size();
    for (int x = 0; x < w; ++x) {
      const uint32_t p = px[size_t(y) * w + x];
      out.push_back(static_cast<uint8_t>(p));
      out.push_back(static_cast<uint8_t>(p >> 8));
      out.push_back(static_cast<uint8_t>(p >> 16));
    }
    out.resize(start + stride, 0);
  }
  return out;
}

Bitmap ScaleBitmap(const Bitmap& source, int width, int height)
{
  if (source.IsNull() || width <= 0 || height <= 0 || int64_t(width) * height > kMaxDibPixels)
    return Bitmap();
  const int sw = source.Width(), sh = source.Height();
  Bitmap out = Bitmap::Create(width, height);
  if (out.IsNull())
    return out;
  // A plain copy keeps the top byte of each pixel, which the scaling path would set to opaque.
  if (sw == width && sh == height) {
    std::memcpy(out.Pixels(), source.Pixels(), sizeof(uint32_t) * size_t(sw) * sh);
    return out;
  }
  // Rows first into a bitmap of the new width, then its columns.
  std::vector<uint32_t> between(size_t(width) * sh);
  // Each axis picks its own method, so one may shrink while the other grows. The flag given to
  // ScaleLine must match the test in Taps, which decides how Tap is filled.
  const std::vector<Tap> across = Taps(sw, width);
  for (int y = 0; y < sh; ++y)
    ScaleLine(source.Pixels() + size_t(y) * sw, 1, between.data() + size_t(y) * width, 1, across, width <= sw);
  const std::vector<Tap> down = Taps(sh, height);
  for (int x = 0; x < width; ++x)
    ScaleLine(between.data() + x, size_t(width), out.Pixels() + x, size_t(width), down, height <= sh);
  return out;
}

Bitmap FitBitmap(const Bitmap& source, int longestSide)
{
  if (source.IsNull() || longestSide <= 0)
    return Bitmap();
  const int w = source.Width(), h = source.Height();
  if (w <= longestSide && h <= longestSide)
    return source;
  // 3000 x 2000 fitted to 300 becomes 300 x 200. A very thin picture would round to 0, as 10 * 100
  // / 4000 does, hence the minimum of 1.
  const int nw = w >= h ? longestSide : std::max(1, static_cast<int>(int64_t(w) * longestSide / h));
  const int nh = w >= h ? std::max(1, static_cast<int>(int64_t(h) * longestSide / w)) : longestSide;
  return ScaleBitmap(source, nw, nh);
}

} // namespace vistrel
