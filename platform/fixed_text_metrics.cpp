/*
 * Measures and draws text by arithmetic on the font's height and width alone, so results are the
 * same on any machine. The text is walked by GBK character, and Extent and Render must step
 * through it alike, since Render sizes its mask from Extent and then fills it cell by cell.
 */
#include "platform/fixed_text_metrics.h"

#include <cstdlib>

#include "platform/text_encoding.h"

namespace vistrel {

int FixedTextMetrics::Height(const LogFont& font) {
  int h = std::abs(int(font.lfHeight));
  return h == 0 ? 16 : h;
}

int FixedTextMetrics::NarrowWidth(const LogFont& font) {
  if (font.lfWidth > 0) return font.lfWidth;
  int w = Height(font) / 2;
  // A height of 1 halves to 0, so the width is raised to 1.
  return w < 1 ? 1 : w;
}

TextMetrics FixedTextMetrics::Metrics(const LogFont& font) {
  TextMetrics tm;
  int h = Height(font);
  tm.tmHeight = h;
  tm.tmDescent = h / 4;
  // Taking the remainder keeps ascent plus descent equal to the height: 15 gives 3 and 12.
  tm.tmAscent = h - tm.tmDescent;
  tm.tmAveCharWidth = NarrowWidth(font);
  tm.tmMaxCharWidth = WideWidth(font);
  tm.tmWeight = font.lfWeight;
  tm.tmItalic = font.lfItalic;
  tm.tmUnderlined = font.lfUnderline;
  tm.tmStruckOut = font.lfStrikeOut;
  tm.tmCharSet = font.lfCharSet;
  return tm;
}

DevSize FixedTextMetrics::Extent(const LogFont& font, std::string_view gbk) {
  int w = 0;
  for (size_t i = 0; i < gbk.size();) {
    size_t len = GbkCharLength(gbk, i);
    w += len == 2 ? WideWidth(font) : NarrowWidth(font);
    i += len;
  }
  return {w, Height(font)};
}

GlyphMask FixedTextMetrics::Render(const LogFont& font, std::string_view gbk) {
  GlyphMask m;
  TextMetrics tm = Metrics(font);
  m.width = Extent(font, gbk).cx;
  m.height = tm.tmHeight;
  m.coverage.assign(size_t(m.width) * m.height, 0);
  int x = 0;
  for (size_t i = 0; i < gbk.size();) {
    size_t len = GbkCharLength(gbk, i);
    int w = len == 2 ? WideWidth(font) : NarrowWidth(font);
    unsigned char c = static_cast<unsigned char>(gbk[i]);
    // Spaces and control characters stay blank but still advance x. At height 16, a narrow cell
    // fills rows 1 to 11 and 7 of its 8 columns.
    if (len == 2 || c > 0x20) {
      for (int y = 1; y < tm.tmAscent; ++y)
        for (int k = 0; k < w - 1; ++k) m.coverage[size_t(y) * m.width + x + k] = 1;
    }
    x += w;
    i += len;
  }
  return m;
}

bool FixedTextMetrics::CanCreate(const LogFont& font) { return font.lfFaceName != "Missing"; }

} // namespace vistrel
