// Markup drawn with the installed fonts: the glyphs land where the layout
// puts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <memory>

#include "platform/qt/qt_device_context.h"
#include "render/markup/markup_chars.h"
#include "render/markup/markup_layout.h"
#include "render/markup/text_device.h"
#include "render/text_styles.h"
#include "model/geo_object.h"

namespace vistrel {
namespace {

// Starts inverted, with left and top above any coordinate and right and bottom at -1, so the first
// inked pixel replaces all four through min and max. One pixel at x = 5 gives left = right = 5,
// which is not empty because both edges are inclusive.
struct InkBox {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;   // inclusive
    bool Empty() const { return right < left; }
};

class MarkupGlyphsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InitMarkupChars());
        InstallScreenFonts(QtFontEngine());
        dc_ = CreateQtDeviceContext(Bitmap::Create(240, 120, false, kWhite), true);
        dc_->SetTextColour(kBlack);
    }
    void TearDown() override
    {
        // The caption test points this global at dc_, which goes away with the fixture, so it must
        // not outlive the test.
        CurrentDC = nullptr;
        InstallScreenFonts(nullptr);
    }
    void UseFont(const char* face, int height)
    {
        font_ = LogFont{};
        font_.lfFaceName = face;
        // A negative height asks for the size of the characters themselves, a positive one for the
        // line cell that includes internal leading.
        font_.lfHeight = static_cast<int16_t>(-height);
        dc_->SelectFont(font_);
    }
    // Clips the area to the 240 by 120 bitmap, so callers may pass a loose edge such as a whole
    // column. The limits are exclusive and the result is inclusive: two areas that share a limit
    // never count the same pixel.
    InkBox Ink(int left, int top, int right, int bottom) const   // right, bottom exclusive
    {
        InkBox box;
        for (int y = std::max(top, 0); y < std::min(bottom, 120); ++y)
            for (int x = std::max(left, 0); x < std::min(right, 240); ++x)
                if (RgbOnly(dc_->GetPixel({x, y})) != kWhite) {
                    box.left = std::min(box.left, x);
                    box.right = std::max(box.right, x);
                    box.top = std::min(box.top, y);
                    box.bottom = std::max(box.bottom, y);
                }
        return box;
    }

    std::unique_ptr<RasterDeviceContext> dc_;
    LogFont font_;
};

TEST_F(MarkupGlyphsTest, superscript_glyph_is_raised_after_the_base)
{
    UseFont("DejaVu Sans", 24);
    // The width of the base alone is where the ink is divided into base and superscript below.
    const int wx = TextWidthOf(font_, "x");
    ASSERT_GT(wx, 4);
    int16_t above, below, width;
    MeasureMarkupText(*dc_, "x{u:2}", above, below, width);
    DevPoint origin{10, 60};
    DrawMarkupText(*dc_, "x{u:2}", origin);
    EXPECT_EQ(origin.x, 10 + width);   // drawn advance equals the measured width

    const InkBox base = Ink(10, 0, 10 + wx, 120);
    // Begins one column past the advance of the x, so ink that spills over that border is not
    // taken for the superscript.
    const InkBox script = Ink(10 + wx + 1, 0, 10 + width, 120);
    ASSERT_FALSE(base.Empty());
    ASSERT_FALSE(script.Empty());
    EXPECT_LT(script.top, base.top);        // raised
    EXPECT_LT(script.bottom, 60);           // above the baseline
    EXPECT_GE(base.bottom, 56);             // the x sits on the baseline
    const InkBox all = Ink(0, 0, 240, 120);
    // One pixel of slack is left around the measured box, since a glyph may reach slightly past
    // its advance.
    EXPECT_GE(all.left, 9);
    EXPECT_LE(all.right, 10 + width);
    EXPECT_GE(all.top, 60 - above - 1);
    EXPECT_LE(all.bottom, 60 + below);
}

TEST_F(MarkupGlyphsTest, chinese_label_with_subscript)
{
    UseFont(kCjkFallbackFace, 24);
    const std::string_view point = "\xB5\xE3";   // 点
    const int wp = TextWidthOf(font_, point);
    // More than half the font height: the two bytes must measure as one wide character before its
    // column is searched for ink.
    ASSERT_GT(wp, 12);
    int16_t above, below, width;
    MeasureMarkupText(*dc_, "\xB5\xE3{l:1}", above, below, width);
    DevPoint origin{10, 50};
    DrawMarkupText(*dc_, "\xB5\xE3{l:1}", origin);
    const InkBox character = Ink(10, 0, 10 + wp, 120);
    const InkBox subscript = Ink(10 + wp + 1, 0, 10 + width, 120);
    ASSERT_FALSE(character.Empty());
    ASSERT_FALSE(subscript.Empty());
    EXPECT_GT(subscript.bottom, character.bottom);   // lowered
    EXPECT_GT(subscript.bottom, 50);
    EXPECT_LE(subscript.bottom, 50 + below);
    EXPECT_GE(character.top, 50 - above - 1);
}

TEST_F(MarkupGlyphsTest, fraction_parts_lie_either_side_of_the_bar)
{
    UseFont("DejaVu Sans", 20);
    int16_t above, below_, width;
    MeasureMarkupText(*dc_, "{D:12}{3}", above, below_, width);
    DevPoint origin{20, 60};
    DrawMarkupText(*dc_, "{D:12}{3}", origin);
    EXPECT_EQ(origin.x, 20 + width);
    // The bar: the row with the longest run of ink.
    int barRow = -1, barInk = 0;
    // Searches the measured height for the bar. The comparison is strict, so among rows with equal
    // ink the topmost wins, and barRow is the upper edge of a bar several pixels thick.
    for (int y = 60 - above; y <= 60 + below_; ++y) {
        int ink = 0;
        for (int x = 20; x < 20 + width; ++x)
            ink += RgbOnly(dc_->GetPixel({x, y})) != kWhite;
        if (ink > barInk) {
            barInk = ink;
            barRow = y;
        }
    }
    // Without a row inked over more than half the width no bar was found, and the split into
    // numerator and denominator would mean nothing.
    ASSERT_GT(barInk, width / 2);
    // The bar is as thick as the pen: skip its rows.
    int below = barRow + 1;
    // Measures the span between the outermost inked pixels of a row, not their number. The scan
    // ends at the first blank row or the first whose span is at most half the width.
    while (!Ink(20, below, 20 + width, below + 1).Empty() &&
           Ink(20, below, 20 + width, below + 1).right - Ink(20, below, 20 + width, below + 1).left > width / 2)
        ++below;
    const InkBox numerator = Ink(20, 0, 20 + width, barRow);
    const InkBox denominator = Ink(20, below, 20 + width, 120);
    ASSERT_FALSE(numerator.Empty());
    ASSERT_FALSE(denominator.Empty());
    EXPECT_GE(numerator.top, 60 - above - 1);
    EXPECT_LE(denominator.bottom, 60 + below_);
    // The one-digit denominator is centred under the two-digit numerator.
    EXPECT_GT(denominator.left, numerator.left);
    // Together with the left edge this shows centring: the narrower digit must lie strictly inside
    // the numerator on both sides.
    EXPECT_LT(denominator.right, numerator.right);
}

TEST_F(MarkupGlyphsTest, caption_lines_are_drawn_one_under_the_other)
{
    // The font list outlives a test, so it is emptied before the one known face goes in and again
    // at the end.
    ClearFontList();
    LogFont face;
    face.lfFaceName = "DejaVu Sans";
    AddFontListEntry(face, kTrueTypeFontType);
    // DrawCaption takes no device context; it has to find the test's bitmap through this global.
    CurrentDC = dc_.get();
    CaptionObject caption;
    caption.kind = okText;
    caption.textStyle = TextStyle{0, 0, 12};
    // The height of 10 is too small for two lines on purpose: drawing must rewrite the bottom
    // edge.
    caption.bounds = RECT{10, 10, 230, 20};
    std::string text = "ab\r\n\xB5\xE3";
    // Points into the local string, which must stay alive and unchanged until the drawing is done.
    caption.text = text.data();
    DrawCaption(&caption);
    const int lineHeight = GetFontMetrics(StyleToLogFont(caption.textStyle)).tmHeight;
    // The top at 10, a margin of 4, two lines and another margin of 4: with a line height of 15
    // the bottom would be 48.
    EXPECT_EQ(caption.bounds.bottom, 10 + 4 + 2 * lineHeight + 4);
    const InkBox first = Ink(0, 14, 240, 14 + lineHeight);
    const InkBox second = Ink(0, 14 + lineHeight, 240, 14 + 2 * lineHeight);
    ASSERT_FALSE(first.Empty());
    ASSERT_FALSE(second.Empty());
    EXPECT_GE(first.left, 14);
    EXPECT_GE(second.left, 14);
    ClearFontList();
}

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

TEST(FontListFromSystem, installed_families_are_listed_in_order_with_their_kind)
{
    auto catalog = CreateQtFontCatalog();
    FillFontList(*catalog);
    ASSERT_GE(FontList.size(), 2u);
    bool dejaVu = false, cjk = false;
    for (size_t i = 0; i < FontList.size(); ++i) {
        const std::string& face = FontList[i].logFont.lfFaceName;
        dejaVu = dejaVu || face == "DejaVu Sans";
        cjk = cjk || face == kCjkFallbackFace;
        if (face == "DejaVu Sans") {
            EXPECT_EQ(FontList[i].fontType, kTrueTypeFontType);
        }
        if (i > 0) {
            std::string a = FontList[i - 1].logFont.lfFaceName, b = face;
            // toupper is undefined for negative values, and a char above 0x7F may be negative,
            // hence the step through unsigned char.
            for (char& c : a)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            for (char& c : b)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            // Compares in upper case, since raw bytes would put "a" (97) behind "Z" (90). The
            // strict order also rules out two entries that differ in case alone.
            EXPECT_LT(a, b);
        }
    }
    EXPECT_TRUE(dejaVu);
    EXPECT_TRUE(cjk);
    ClearFontList();
}

} // namespace
} // namespace vistrel
