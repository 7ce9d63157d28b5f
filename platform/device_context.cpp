/*
 * Supplies the parts of drawing that need no particular device: colour and rectangle arithmetic,
 * raster operation evaluators, the packed font record, shared-pixel bitmaps and text layout.
 * Bitmap handles point at one shared block, so a write through one handle shows in its copies, and
 * the block's id and write count let a cache tell whether pixels changed. Text goes through two
 * passes: prefixes and tabs are resolved first, then the result is cut into lines, so line offsets
 * and the underline position refer to the prepared text rather than the caller's. Font widths come
 * solely from the FontEngine passed in.
 */
#include "platform/device_context.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/text_encoding.h"

namespace vistrel {

ColourRef GetSysColour(SysColour which) {
  switch (which) {
    case SysColour::Window: return kWhite;
    case SysColour::WindowText: return kBlack;
    case SysColour::InactiveBorder: return Rgb(192, 192, 192);
    case SysColour::ButtonFace: return Rgb(192, 192, 192);
    case SysColour::ButtonShadow: return Rgb(128, 128, 128);
    case SysColour::GrayText: return Rgb(128, 128, 128);
    case SysColour::ButtonText: return kBlack;
    case SysColour::Static: return Rgb(192, 192, 192);
  }
  // Reached for a value outside the enumerators, such as one cast from an integer.
  return kWhite;
}

DevRect IntersectRects(const DevRect& a, const DevRect& b) {
  DevRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
  // Rectangles that only touch also end here: right edge 10 against left edge 10 gives zero width,
  // because right is exclusive.
  if (r.IsEmpty()) return {};
  return r;
}

DevRect UnionRects(const DevRect& a, const DevRect& b) {
  if (a.IsEmpty()) return b.IsEmpty() ? DevRect{} : b;
  if (b.IsEmpty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// Each set bit of v adds one minterm. XorPen is 7, so v is 6 (binary 0110) and the result is (p &
// ~d) | (~p & d).
uint32_t ApplyRop2(Rop2 rop, uint32_t p, uint32_t d) {
  // The code less one is the truth table: bit (2 * P + D).
  const unsigned v = unsigned(int(rop) - 1) & 15u;
  uint32_t r = 0;
  if (v & 8) r |= p & d;
  if (v & 4) r |= p & ~d;
  if (v & 2) r |= ~p & d;
  if (v & 1) r |= ~p & ~d;
  // The complements set bits 24..31, so the mask is needed to return a plain 24-bit colour.
  return r & 0x00FFFFFFu;
}

uint32_t ApplyRop3(Rop3 rop, uint32_t p, uint32_t s, uint32_t d) {
  const unsigned table = (rop >> 16) & 0xFFu;
  uint32_t r = 0;
  // Each i is one combination of P, S and D, and its term selects the bit positions where that
  // combination holds. For kSrcCopy the table is 0xCC, bits 2, 3, 6 and 7: exactly the indexes
  // with the S bit set, so the terms add up to s.
  for (unsigned i = 0; i < 8; ++i) {
    if (!(table & (1u << i))) continue;
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r & 0x00FFFFFFu;
}

namespace {
// Going through uint16_t keeps the shift free of sign extension: -16 is stored as F0 FF.
void Put16(uint8_t* out, int16_t v) {
  out[0] = uint8_t(uint16_t(v) & 0xFF);
  out[1] = uint8_t(uint16_t(v) >> 8);
}
int16_t Get16(const uint8_t* in) { return int16_t(uint16_t(in[0] | (in[1] << 8))); }
} // namespace

void WriteLogFont(const LogFont& lf, uint8_t out[kLogFontBytes]) {
  // Clearing first supplies both the zero padding and the terminator of the face name, since only
  // its n bytes are copied later.
  std::memset(out, 0, kLogFontBytes);
  Put16(out + 0, lf.lfHeight);
  Put16(out + 2, lf.lfWidth);
  Put16(out + 4, lf.lfEscapement);
  Put16(out + 6, lf.lfOrientation);
  Put16(out + 8, lf.lfWeight);
  out[10] = lf.lfItalic;
  out[11] = lf.lfUnderline;
  out[12] = lf.lfStrikeOut;
  out[13] = lf.lfCharSet;
  out[14] = lf.lfOutPrecision;
  out[15] = lf.lfClipPrecision;
  out[16] = lf.lfQuality;
  out[17] = lf.lfPitchAndFamily;
  // At most 31 bytes, whole characters only, so a reader sees valid GBK.
  size_t n = 0;
  const std::string& face = lf.lfFaceName;
  while (n < face.size() && face[n] != '\0') {
    size_t len = GbkCharLength(face, n);
    // With 30 bytes taken, a two-byte character would need 32, so the name ends at 30 instead of
    // being split.
    if (n + len > kLogFontFaceBytes - 1) break;
    n += len;
  }
  std::memcpy(out + 18, face.data(), n);
}

LogFont ReadLogFont(const uint8_t in[kLogFontBytes]) {
  LogFont lf;
  lf.lfHeight = Get16(in + 0);
  lf.lfWidth = Get16(in + 2);
  lf.lfEscapement = Get16(in + 4);
  lf.lfOrientation = Get16(in + 6);
  lf.lfWeight = Get16(in + 8);
  lf.lfItalic = in[10];
  lf.lfUnderline = in[11];
  lf.lfStrikeOut = in[12];
  lf.lfCharSet = in[13];
  lf.lfOutPrecision = in[14];
  lf.lfClipPrecision = in[15];
  lf.lfQuality = in[16];
  lf.lfPitchAndFamily = in[17];
  // The bound matters when the field has no zero byte: all 32 bytes then become the name, and
  // nothing past the record is read.
  size_t n = 0;
  while (n < kLogFontFaceBytes && in[18 + n] != 0) ++n;
  lf.lfFaceName.assign(reinterpret_cast<const char*>(in + 18), n);
  return lf;
}

LogFont SystemLogFont() {
  LogFont lf;
  lf.lfHeight = 16;
  lf.lfWeight = 700;
  lf.lfCharSet = 134;
  return lf;
}

// ---------------------------------------------------------------------------
// Bitmap

namespace {
constexpr uint32_t kOpaque = 0xFF000000u;
// The channel order is reversed between the two forms: Rgb(1, 2, 3) is 0x030201 as a colour
// reference and 0xFF010203 as a pixel.
uint32_t ToPixel(ColourRef c) { return kOpaque | (uint32_t(RedOf(c)) << 16) | (uint32_t(GreenOf(c)) << 8) | BlueOf(c); }
ColourRef FromPixel(uint32_t p) { return Rgb(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)); }
} // namespace

uint64_t Bitmap::NewId() {
  static std::atomic<uint64_t> last{0};
  // Incrementing before returning makes the first id 1, which leaves 0 for the null bitmap; the
  // atomic keeps ids distinct across threads.
  return ++last;
}

Bitmap Bitmap::Create(int width, int height, bool monochrome, ColourRef fill) {
  Bitmap b;
  // The product is taken in 64 bits so that large sizes cannot overflow before the comparison. The
  // limit is 2^28 pixels, so 16384 x 16384 is still accepted.
  if (width <= 0 || height <= 0 || int64_t(width) * height > (int64_t(1) << 28)) return b;
  b.data_ = std::make_shared<Data>();
  b.data_->id = NewId();
  b.data_->width = width;
  b.data_->height = height;
  b.data_->mono = monochrome;
  if (monochrome) {
    // A mono fill is decided by the channel sum against 384: light grey (192 each, sum 576)
    // becomes white, pure red (sum 255) becomes black.
    const int lum = RedOf(fill) + GreenOf(fill) + BlueOf(fill);
    fill = lum >= 3 * 128 ? kWhite : kBlack;
  }
  b.data_->pixels.assign(size_t(width) * height, ToPixel(fill));
  return b;
}

Bitmap Bitmap::FromMonoBits(int width, int height, const uint8_t* bits, int stride) {
  Bitmap b = Create(width, height, true, kBlack);
  if (b.IsNull() || !bits || stride < (width + 7) / 8) return Bitmap();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Pixel x = 10 is read from byte 1 of the row, shifted down by 5.
      bool white = (bits[size_t(y) * stride + x / 8] >> (7 - x % 8)) & 1;
      b.data_->pixels[size_t(y) * width + x] = white ? ToPixel(kWhite) : ToPixel(kBlack);
    }
  }
  return b;
}


ColourRef Bitmap::PixelAt(int x, int y) const {
  // No real pixel can equal this value, because FromPixel leaves the top byte zero.
  if (!data_ || x < 0 || y < 0 || x >= data_->width || y >= data_->height) return 0xFFFFFFFFu;
  return FromPixel(data_->pixels[size_t(y) * data_->width + x]);
}

void Bitmap::Fill(ColourRef c) {
  if (!data_) return;
  if (data_->mono) c = (RedOf(c) + GreenOf(c) + BlueOf(c)) >= 3 * 128 ? kWhite : kBlack;
  // Fill reaches the pixels without going through Pixels(), so it has to count the change itself.
  ++data_->writes;
  std::fill(data_->pixels.begin(), data_->pixels.end(), ToPixel(c));
}

Bitmap Bitmap::Renewed(Bitmap&& b, ColourRef fill) {
  Bitmap out = std::move(b);
  if (out.IsNull()) return out;
  // Fill must come before the counter reset, as it raises the count. It also rounds the colour to
  // black or white for a mono bitmap.
  out.Fill(fill);
  out.data_->id = NewId();
  out.data_->writes = 0;
  return out;
}

bool Bitmap::PixelsEqual(const Bitmap& o) const {
  if (IsNull() || o.IsNull()) return IsNull() && o.IsNull();
  return data_->width == o.data_->width && data_->height == o.data_->height && data_->mono == o.data_->mono &&
         data_->pixels == o.data_->pixels;
}

Bitmap Bitmap::Clone() const {
  Bitmap b;
  if (data_) {
    b.data_ = std::make_shared<Data>(*data_);
    // The copied Data carries the source's id and count; both are replaced so the clone is not
    // mistaken for the original.
    b.data_->id = NewId();
    b.data_->writes = 0;
  }
  return b;
}

// ---------------------------------------------------------------------------
// DrawText layout

namespace {

// Resolves '&' prefixes and expands tabs; returns the display text.
std::string PrepareText(std::string_view text, uint32_t flags, int* underline) {
  std::string out;
  *underline = -1;
  for (size_t i = 0; i < text.size();) {
    size_t len = GbkCharLength(text, i);
    char c = text[i];
    if (len == 1 && c == '&' && !(flags & DrawTextFlag::kNoPrefix)) {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        out += '&';
        i += 2;
        continue;
      }
      // Only the first marked character is remembered, as an offset in the output: "A&&B&C"
      // becomes "A&BC" with underline 3. A lone '&' at the very end is dropped and marks nothing.
      if (i + 1 < text.size() && *underline < 0) *underline = int(out.size());
      ++i;
      continue;
    }
    if (len == 1 && c == '\t' && (flags & DrawTextFlag::kExpandTabs)) {
      // Tab stops every eight characters, counted in bytes of the line.
      size_t col = out.size() - (out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1);
      // Column 3 gets 5 spaces; a tab already on a stop, such as column 8, gets a full 8.
      size_t n = 8 - col % 8;
      out.append(n, ' ');
      ++i;
      continue;
    }
    out.append(text.substr(i, len));
    i += len;
  }
  return out;
}

bool IsBlank(char c) { return c == ' '; }

} // namespace

DrawTextLayout LayoutDrawText(FontEngine& engine, const LogFont& font, std::string_view gbk, int maxWidth,
                              uint32_t flags) {
  DrawTextLayout layout;
  TextMetrics tm = engine.Metrics(font);
  layout.lineHeight = tm.tmHeight + ((flags & DrawTextFlag::kExternalLeading) ? tm.tmExternalLeading : 0);
  int underline = -1;
  std::string text = PrepareText(gbk, flags, &underline);

  auto width = [&](std::string_view s) { return engine.Extent(font, s).cx; };
  // lineStart is the offset of the line's first byte in the prepared text, and is what turns the
  // text-wide underline offset into one within the line.
  auto emit = [&](std::string s, int lineStart) {
    DrawTextLine line;
    line.width = width(s);
    if (underline >= lineStart && underline < lineStart + int(s.size())) line.underlineIndex = underline - lineStart;
    line.text = std::move(s);
    layout.width = std::max(layout.width, line.width);
    layout.lines.push_back(std::move(line));
  };

  if (text.empty()) {
    // Nothing to show: no line, no height.
  } else if (flags & DrawTextFlag::kSingleLine) {
    emit(text, 0);
  } else {
    size_t pos = 0;
    while (true) {
      // One paragraph: up to CR LF, CR or LF.
      size_t end = pos;
      while (end < text.size() && text[end] != '\r' && text[end] != '\n') end += GbkCharLength(text, end);
      std::string_view para(text.data() + pos, end - pos);
      // An empty paragraph still emits a line, so blank lines in the text take up height.
      if (!(flags & DrawTextFlag::kWordBreak) || para.empty()) {
        emit(std::string(para), int(pos));
      } else {
        // Greedy: words (runs of single bytes without blanks) and two-byte
        // characters are the units; the blanks at a break are dropped.
        std::string line;
        int lineStart = int(pos);
        bool afterBreak = false;
        size_t emitted = layout.lines.size();
        size_t i = 0;
        while (i < para.size()) {
          size_t b = i;
          while (b < para.size() && IsBlank(para[b])) ++b;
          if (b >= para.size()) break; // trailing blanks
          size_t e = b + 2;
          if (GbkCharLength(para, b) != 2) {
            e = b;
            while (e < para.size() && !IsBlank(para[e]) && GbkCharLength(para, e) == 1) ++e;
          }
          // Blanks at the start of a paragraph are kept as indentation; those at the start of a
          // continuation line are not.
          std::string lead = (line.empty() && afterBreak) ? std::string() : std::string(para.substr(i, b - i));
          std::string candidate = line + lead + std::string(para.substr(b, e - b));
          if (width(candidate) <= maxWidth) {
            line = std::move(candidate);
            i = e;
            continue;
          }
          // The unit did not fit behind existing text, so the line is flushed and the same unit is
          // tried again on an empty one. At 10 pixels a byte and maxWidth 50, "ab cde" measures
          // 60: "ab" is emitted and "cde" starts the next line at offset 3.
          if (!line.empty()) {
            emit(line, lineStart);
            line.clear();
            afterBreak = true;
            lineStart = int(pos + b);
            i = b;
            continue;
          }
          // A unit wider than a line of its own: broken between characters,
          // with at least one character on every line.
          std::string piece = lead;
          size_t k = b;
          while (k < e) {
            size_t len = GbkCharLength(para, k);
            std::string next = piece + std::string(para.substr(k, len));
            // The k > b test guarantees progress: even with maxWidth 0 one character is taken per
            // line, so the loop ends.
            if (width(next) > maxWidth && k > b) break;
            piece = std::move(next);
            k += len;
          }
          emit(piece, lineStart);
          afterBreak = true;
          lineStart = int(pos + k);
          // The rest of the broken unit returns to the main loop, where following words can still
          // join it on its last line.
          i = k;
        }
        // The second condition gives a paragraph of blanks alone its one empty line, without
        // adding another after a broken word that ended the paragraph.
        if (!line.empty() || layout.lines.size() == emitted) emit(line, lineStart);
      }
      if (end >= text.size()) break;
      pos = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
      // A final line break opens no further line: "a\n" yields one line, while "a\n\nb" yields
      // three.
      if (pos >= text.size()) break;
    }
  }
  layout.height = int(layout.lines.size()) * layout.lineHeight;
  return layout;
}

} // namespace vistrel
