/*
 * Checks text drawn and measured with real fonts through Qt, and the decoding of image bytes into
 * bitmaps. Exact glyph shapes depend on the fonts installed, so the text tests draw on a white
 * surface, count the differing pixels with InkIn and compare counts, boxes and extents within
 * bounds. Measuring goes both through a device context and straight through the font engine, and
 * the two must agree. The last test encodes images in memory and feeds the bytes to the decoder.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/qt/qt_device_context.h"

namespace vistrel {
namespace {

// A negative height asks for a character size and a positive one for a cell height; the tests
// below use both.
LogFont Cjk(int height, std::string face = "WenQuanYi Micro Hei") {
  LogFont lf;
  lf.lfHeight = int16_t(height);
  lf.lfCharSet = 134;
  lf.lfFaceName = face;
  return lf;
}

struct Ink {
  int count = 0;
  DevRect box{};
};

// Counts the pixels in r that differ from the background and returns the smallest box around them.
// Right and bottom are exclusive, so one pixel at (3, 4) gives {3, 4, 4, 5}; without ink the box
// stays empty.
Ink InkIn(const Bitmap& b, const DevRect& r, ColourRef background) {
  Ink ink;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (b.PixelAt(x, y) != background) {
        ++ink.count;
        // The box starts empty and the union must ignore an empty rectangle, or the result would
        // always reach back to (0, 0) and the left >= 30 check below would fail.
        ink.box = UnionRects(ink.box, {x, y, x + 1, y + 1});
      }
  return ink;
}

TEST(QtText, chinese_glyphs_lie_where_the_extent_says) {
  auto dc = CreateQtDeviceContext(Bitmap::Create(200, 60), false);
  dc->SelectFont(Cjk(-20));
  dc->SetBkMode(BkMode::Transparent);
  dc->SetTextColour(Rgb(0, 0, 255));
  const std::string text = "\xD6\xD0\xCE\xC4"; // two Chinese characters
  DevSize ext = dc->GetTextExtent(text);
  TextMetrics tm = dc->GetTextMetrics();
  // Two characters of about 20 pixels each. The extent is later halved to look at each character,
  // so a useless one ends the test here.
  ASSERT_GT(ext.cx, 30);
  EXPECT_EQ(ext.cy, tm.tmHeight);
  EXPECT_GE(tm.tmHeight, 20);
  dc->TextOut({30, 10}, text);
  const Bitmap& b = dc->CurrentBitmap();
  // The whole surface is searched, not just the text's box, so stray ink outside the box shows up
  // in all.box.
  Ink all = InkIn(b, {0, 0, 200, 60}, kWhite);
  ASSERT_GT(all.count, 40);
  // Nothing outside the text's box; something in each character's half.
  EXPECT_GE(all.box.left, 30);
  // box.right is one past the last inked column, so equality still means ink inside the extent.
  EXPECT_LE(all.box.right, 30 + ext.cx);
  EXPECT_GE(all.box.top, 10);
  EXPECT_LE(all.box.bottom, 10 + ext.cy);
  EXPECT_GT(InkIn(b, {30, 10, 30 + ext.cx / 2, 10 + ext.cy}, kWhite).count, 20);
  EXPECT_GT(InkIn(b, {30 + ext.cx / 2, 10, 30 + ext.cx, 10 + ext.cy}, kWhite).count, 20);
  // Drawn without smoothing: only the text colour appears.
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x) {
      // Smoothed edges would bring in mixtures of blue and white, and one such pixel ends the
      // test.
      ColourRef c = b.PixelAt(x, y);
      ASSERT_TRUE(c == kWhite || c == Rgb(0, 0, 255)) << x << "," << y;
    }
}

TEST(QtText, a_missing_face_falls_back_to_a_font_with_chinese) {
  auto dc = CreateQtDeviceContext(Bitmap::Create(120, 40), false);
  dc->SelectFont(Cjk(-16, "No Such Face At All"));
  dc->SetBkMode(BkMode::Transparent);
  dc->TextOut({2, 2}, "\xD6\xD0");
  // The face does not exist, so ink here means another face was put in its place and drew the
  // character.
  EXPECT_GT(InkIn(dc->CurrentBitmap(), {0, 0, 120, 40}, kWhite).count, 15);
}

TEST(QtText, heights_weights_and_widths_follow_the_description) {
  auto engine = QtFontEngine();
  LogFont lf = Cjk(-16);
  TextMetrics tm = engine->Metrics(lf);
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  // -16 is the character size without internal leading, so the cell may be taller but not shorter.
  EXPECT_GE(tm.tmHeight, 16);
  // A positive height is the cell height.
  LogFont cell = Cjk(24);
  EXPECT_NEAR(engine->Metrics(cell).tmHeight, 24, 1);
  // Bigger is wider; a narrower average width condenses.
  DevSize small = engine->Extent(lf, "Vistrel geometry");
  DevSize big = engine->Extent(Cjk(-32), "Vistrel geometry");
  // Doubling the size should nearly double the width; asking for more than one and a half times
  // leaves room for rounding of the advances.
  EXPECT_GT(big.cx, small.cx * 3 / 2);
  LogFont condensed = lf;
  // Takes a fifth off the average width, for example 8 - 8 / 5 = 7. At least 1 is kept because a
  // width of 0 asks for the font's own width.
  condensed.lfWidth = int16_t(std::max(1, tm.tmAveCharWidth - tm.tmAveCharWidth / 5));
  EXPECT_LT(engine->Extent(condensed, "Vistrel geometry").cx, small.cx);
  EXPECT_EQ(engine->Extent(lf, "").cx, 0);
  // Measuring is the same through any context.
  auto dc = CreateQtDeviceContext(Bitmap::Create(4, 4), true);
  // The 4 x 4 surface is far smaller than the text, which shows that measuring does not depend on
  // the surface.
  dc->SelectFont(lf);
  EXPECT_EQ(dc->GetTextExtent("abc"), engine->Extent(lf, "abc"));
}

TEST(QtText, underline_and_strike_out_add_their_lines) {
  // Each call draws on a fresh surface, so the counts can be compared. Line pixels that fall on
  // glyph ink are not counted twice, hence the small margin of 5 below.
  auto ink = [](bool underline, bool strike) {
    auto dc = CreateQtDeviceContext(Bitmap::Create(80, 30), false);
    LogFont lf = Cjk(-16);
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strike;
    dc->SelectFont(lf);
    dc->SetBkMode(BkMode::Transparent);
    dc->TextOut({2, 2}, "ab");
    return InkIn(dc->CurrentBitmap(), {0, 0, 80, 30}, kWhite).count;
  };
  const int plain = ink(false, false);
  EXPECT_GT(ink(true, false), plain + 5);
  EXPECT_GT(ink(false, true), plain + 5);
}

TEST(QtText, draw_text_wraps_chinese_within_the_width) {
  auto dc = CreateQtDeviceContext(Bitmap::Create(300, 200), false);
  dc->SelectFont(Cjk(-16));
  std::string text;
  for (int i = 0; i < 12; ++i) text += "\xD6\xD0";
  int one = dc->GetTextExtent("\xD6\xD0").cx;
  // Room for five and a half characters: at 16 pixels each that is 88, so five (80) fit and a
  // sixth (96) does not. The height starts at 0 because kCalcRect measures it and draws nothing.
  DevRect r{0, 0, one * 5 + one / 2, 0};
  int h = dc->DrawText(text, r, DrawTextFlag::kWordBreak | DrawTextFlag::kCalcRect);
  EXPECT_EQ(h, 3 * dc->GetTextMetrics().tmHeight); // 5 + 5 + 2 characters
  EXPECT_LE(r.right, one * 5 + one / 2);
}

TEST(QtText, font_catalog_lists_the_chinese_font_as_scalable) {
  auto catalog = CreateQtFontCatalog();
  auto faces = catalog->EnumerateFamilies();
  auto it = std::find_if(faces.begin(), faces.end(), [](const FontFace& f) { return f.faceName == kCjkFallbackFace; });
  // The iterator is dereferenced below, so the test must stop if the face is not listed.
  ASSERT_NE(it, faces.end());
  EXPECT_EQ(it->fontType, kTrueTypeFontType);
  EXPECT_EQ(it->logFont.lfFaceName, it->faceName);
  EXPECT_EQ(it->logFont.lfCharSet, 134);
}

} // namespace
} // namespace vistrel

#include <QBuffer>
#include <QImage>

namespace vistrel {
namespace {

TEST(QtBitmaps, a_one_bit_image_becomes_a_monochrome_bitmap) {
  // Nine pixels need a second byte in each row, so the decoder must use the row's stride and not
  // eight pixels a row.
  QImage mono(9, 9, QImage::Format_Mono);
  mono.fill(0);
  // The colour table is set by hand, so index 1 is known to be white and the pixel set at (0, 0)
  // can be told from the rest.
  mono.setColor(0, qRgb(0, 0, 0));
  mono.setColor(1, qRgb(255, 255, 255));
  mono.setPixel(0, 0, 1);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(mono.save(&buffer, "BMP"));
  Bitmap b = DecodeBitmap(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
  ASSERT_FALSE(b.IsNull());
  EXPECT_TRUE(b.IsMonochrome());
  EXPECT_EQ(b.Width(), 9);
  EXPECT_EQ(b.PixelAt(0, 0), kWhite);
  EXPECT_EQ(b.PixelAt(4, 4), kBlack);

  QImage colour(3, 2, QImage::Format_RGB32);
  colour.fill(qRgb(10, 20, 30));
  QByteArray png;
  QBuffer pb(&png);
  pb.open(QIODevice::WriteOnly);
  ASSERT_TRUE(colour.save(&pb, "PNG"));
  // The same function takes BMP and PNG; it is given no format, so it has to tell them apart by
  // the bytes.
  Bitmap c = DecodeBitmap(reinterpret_cast<const uint8_t*>(png.constData()), size_t(png.size()));
  ASSERT_FALSE(c.IsNull());
  EXPECT_FALSE(c.IsMonochrome());
  EXPECT_EQ(c.PixelAt(2, 1), Rgb(10, 20, 30));

  // The right first two letters but far too short for a header: the result must be a null bitmap,
  // as it must for no bytes at all.
  const uint8_t junk[] = {'B', 'M', 1, 2, 3};
  EXPECT_TRUE(DecodeBitmap(junk, sizeof junk).IsNull());
  EXPECT_TRUE(DecodeBitmap(nullptr, 0).IsNull());
}

} // namespace
} // namespace vistrel
