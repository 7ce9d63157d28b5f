#pragma once
// Text metrics that do not depend on the fonts installed, for layout tests:
// every single byte is narrow, every two-byte GBK character is wide, whatever
// the face. With h the font height (|lfHeight|, 16 when it is 0):
//   tmHeight = h, tmAscent = h - h / 4, tmDescent = h / 4, no leading;
//   narrow = lfWidth when given, else h / 2 (at least 1); wide = 2 * narrow;
//   bold adds nothing, italic nothing.
// Rendered text shows each visible character as a solid block filling its
// cell less its last column, from row 1 to the baseline, so a test can find
// every character by its pixels.
#include "platform/device_context.h"

namespace vistrel {

class FixedTextMetrics final : public FontEngine {
 public:
  TextMetrics Metrics(const LogFont& font) override;
  DevSize Extent(const LogFont& font, std::string_view gbk) override;
  GlyphMask Render(const LogFont& font, std::string_view gbk) override;
  // A face named "Missing" cannot be created, to exercise fallbacks.
  bool CanCreate(const LogFont& font) override;

  static int NarrowWidth(const LogFont& font);
  static int WideWidth(const LogFont& font) { return 2 * NarrowWidth(font); }
  static int Height(const LogFont& font);
};

} // namespace vistrel
