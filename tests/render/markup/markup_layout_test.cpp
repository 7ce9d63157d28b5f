// Layout arithmetic with fixed metrics: a font of character height h has
// ascent h - h/4, descent h/4, no leading, single bytes h/2 wide and two-byte
// characters h wide. At h = 16: A 12, D 4, narrow 8, wide 16, pen width 1; the
// script level is h 13: A 10, D 3, narrow 6.
#include "render/markup/markup_layout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/fixed_text_metrics.h"
#include "platform/raster_device_context.h"
#include "render/markup/markup_chars.h"
#include "render/markup/text_device.h"

namespace vistrel {
namespace {

using namespace std::string_view_literals;

class MarkupLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InitMarkupChars());
        fonts_ = std::make_shared<FixedTextMetrics>();
        InstallScreenFonts(fonts_);
        dc_ = std::make_unique<RasterDeviceContext>(Bitmap::Create(200, 120, false, kWhite), fonts_, true);
        UseFontHeight(16);
        EraseMode = 0;
    }
    void TearDown() override
    {
        InstallScreenFonts(nullptr);
        EraseMode = 0;
    }
    void UseFontHeight(int h)
    {
        LogFont font = SystemLogFont();
        font.lfFaceName = "Fixed";
        font.lfHeight = static_cast<int16_t>(-h);
        font.lfWidth = 0;
        dc_->SelectFont(font);
    }
    struct Extent {
        int above, below, width;
    };
    Extent Measure(std::string_view text)
    {
        int16_t above = -1, below = -1, width = -1;
        MeasureMarkupText(*dc_, text, above, below, width);
        return {above, below, width};
    }
    bool Ink(int x, int y) const { return RgbOnly(dc_->GetPixel({x, y})) != kWhite; }
    // Any non-white pixel in the rectangle.
    bool InkIn(int left, int top, int right, int bottom) const
    {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (Ink(x, y))
                    return true;
        return false;
    }

    std::shared_ptr<FixedTextMetrics> fonts_;
    std::unique_ptr<RasterDeviceContext> dc_;
};

struct MeasureCase {
    std::string_view text;
    int above, below, width;
};

TEST_F(MarkupLayoutTest, measures_every_group_kind)
{
    const MeasureCase cases[] = {
        {""sv, 0, 0, 0},
        {"x"sv, 12, 4, 8},
        {"ab"sv, 12, 4, 16},
        // x then the 2 in the 13-pixel font, one pixel after, raised by 12 / 2.
        {"x{u:2}"sv, 16, 4, 8 + 6 + 1},
        // The second superscript moves by half the first one's top (-16).
        {"x{u:2}{u:3}"sv, 18, 4, 8 + 7 + 7},
        {"x{l:1}"sv, 12, 9, 15},
        // Fraction: w = 8 + 8 (margin W), plus 16 / 8.
        {"{D:1}{2}"sv, 24, 12, 18},
        {"{D:1}{22}"sv, 24, 12, 16 + 8 + 3},
        {"{(:x}"sv, 12, 4, 8 + 8 + 8 + 1},
        {"{@:x}"sv, 12, 4, 8 + 8 + 8 + 1},
        // Root: sign U 8 wide, b = 16 / 8 = 2 above the content.
        {"{V:x}"sv, 14, 3, 16},
        {"{S:AB}"sv, 14, 4, 17},
        {"{R:AB}"sv, 16, 4, 17},
        {"{L:AB}"sv, 16, 4, 17},
        {"{A:AB}"sv, 15, 4, 16},
        {"{!:*}"sv, 6, 0, 6},
        {"{!:P}"sv, 8, 0, 12},
        {"{!:T}"sv, 12, 0, 7},
        {"{!:D}"sv, 10, 4, 15},
        {"{!:C}"sv, 10, 4, 10},
        {"{!:[}"sv, 12, 4, 8},
        {"{!:]}"sv, 12, 4, 8},
        {"{!:A}"sv, 12, 4, 8},
        {"{!:X}"sv, 12, 4, 8},
        {"{!:Q}"sv, 12, 4, 8},   // draws the code byte "!"
        {"a{!:[}b{!:]}"sv, 12, 4, 32},   // escaped braces draw as a{b}
    };
    for (const MeasureCase& c : cases) {
        Extent e = Measure(c.text);
        EXPECT_EQ(e.above, c.above) << c.text;
        EXPECT_EQ(e.below, c.below) << c.text;
        EXPECT_EQ(e.width, c.width) << c.text;
    }
}

TEST_F(MarkupLayoutTest, measures_malformed_markup_tolerantly)
{
    const MeasureCase cases[] = {
        {"ab}cd"sv, 12, 4, 16},         // a brace at the outermost level ends the text
        {"}x"sv, 0, 0, 0},
        {"{u:x"sv, 10, 3, 7},           // a group left open runs to the end
        {"{?:x}"sv, 12, 4, 8},          // unknown code: a symbol group showing the code byte
        {"{"sv, 0, 0, 0},
        {"{u"sv, 0, 0, 1},
        {"{!:"sv, 0, 0, 0},
        {"{!"sv, 0, 0, 0},
        {"{D:1}"sv, 16, 4, 18},         // the missing second part is empty
        {"{D:1}x{2}"sv, 24, 12, 18},    // the second part is read two bytes after the first's brace
        {"{u:{u:{u:"sv, -1, -1, -1},
    };
    for (const MeasureCase& c : cases) {
        Extent e = Measure(c.text);
        if (c.above >= 0) {
            EXPECT_EQ(e.above, c.above) << c.text;
            EXPECT_EQ(e.below, c.below) << c.text;
            EXPECT_EQ(e.width, c.width) << c.text;
        }
    }
}

TEST_F(MarkupLayoutTest, two_byte_characters_keep_their_trail_bytes)
{
    const MeasureCase cases[] = {
        {"\xB5\xE3"sv, 12, 4, 16},
        {"\x81{"sv, 12, 4, 16},              // '{' as a trail byte opens no group
        {"a\x95}b"sv, 12, 4, 32},            // '}' as a trail byte ends nothing
        {"{l:\x81}}x"sv, 12, 4, 13 + 8},     // the subscript holds the whole character
        {"\x81"sv, 12, 4, 8},                // a lead byte at the end counts alone
        {"{(:3\xB0}x"sv, 12, 4, 8 + 16 + 8 + 1 + 8},   // the degree sign closes its group
    };
    for (const MeasureCase& c : cases) {
        Extent e = Measure(c.text);
        EXPECT_EQ(e.above, c.above) << testing::PrintToString(std::string(c.text));
        EXPECT_EQ(e.below, c.below) << testing::PrintToString(std::string(c.text));
        EXPECT_EQ(e.width, c.width) << testing::PrintToString(std::string(c.text));
    }
}

TEST_F(MarkupLayoutTest, small_fonts_keep_their_size_in_scripts)
{
    UseFontHeight(9);   // A 7, D 2, narrow 4
    Extent e = Measure("x{u:2}");
    EXPECT_EQ(e.width, 4 + 4 + 1);
    EXPECT_EQ(e.above, 7 + 3);
    UseFontHeight(10);  // shrinks to 8: narrow 4
    e = Measure("x{u:2}");
    EXPECT_EQ(e.width, 5 + 4 + 1);
}

TEST_F(MarkupLayoutTest, hostile_nesting_is_laid_out_without_recursing_without_end)
{
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "{D:{(:";
    Extent e = Measure(deep);
    EXPECT_GE(e.width, 0);
    DevPoint origin{10, 60};
    DrawMarkupText(*dc_, deep, origin);
}

// Fractions nested on both sides double their height at every level.
TEST_F(MarkupLayoutTest, extents_saturate_at_16_bits)
{
    std::string f = "x";
    for (int k = 0; k < 12; ++k)
        f = "{D:" + f + "}{" + f + "}";
    ASSERT_LT(f.size(), 32767u);
    Extent e = Measure(f);
    EXPECT_GT(e.above, 30000);
    EXPECT_LE(e.above, 32767);
    EXPECT_GT(e.below, 30000);
    EXPECT_LE(e.below, 32767);
    DevPoint origin{10, 60};
    DrawMarkupText(*dc_, f.substr(0, 3000), origin);
}

TEST_F(MarkupLayoutTest, measuring_restores_the_font_and_leaves_no_pen_behind)
{
    const LogFont before = dc_->CurrentFont();
    Measure("x{u:{u:2}}{D:{V:3}}{4}");
    EXPECT_EQ(dc_->CurrentFont(), before);
    DevPoint origin{10, 60};
    DrawMarkupText(*dc_, "x{u:{u:2}}{S:AB}", origin);
    EXPECT_EQ(dc_->CurrentFont(), before);
    EXPECT_EQ(dc_->CurrentPen(), Pen::BlackPen());
    EXPECT_TRUE(dc_->CurrentBrush().IsNull());
    EXPECT_EQ(dc_->GetBkMode(), BkMode::Transparent);
}

TEST_F(MarkupLayoutTest, draws_superscript_raised_and_one_pixel_after)
{
    DevPoint origin{10, 40};
    DrawMarkupText(*dc_, "x{u:2}", origin);
    EXPECT_EQ(origin.x, 10 + 8 + 1 + 6);
    EXPECT_EQ(origin.y, 40);
    // x: cell 10..17, top 28, blocks from row 29 to the baseline.
    EXPECT_TRUE(Ink(11, 30));
    EXPECT_FALSE(Ink(17, 30));   // the cell's last column
    // 2: at x 19, baseline 34, top 24: above the x.
    EXPECT_TRUE(Ink(20, 26));
    EXPECT_FALSE(InkIn(10, 20, 19, 28));
    EXPECT_FALSE(Ink(18, 30));   // the pixel between them
    EXPECT_FALSE(InkIn(19, 36, 40, 60));
}

TEST_F(MarkupLayoutTest, draws_fraction_bar_midway_between_the_parts)
{
    DevPoint origin{10, 60};
    DrawMarkupText(*dc_, "{D:1}{2}", origin);
    EXPECT_EQ(origin.x, 28);
    // Numerator at (15, 48): cell rows 36..51; denominator at (15, 68): rows 56..71.
    EXPECT_TRUE(Ink(16, 40));
    EXPECT_TRUE(Ink(16, 60));
    // The bar: row 54 from x 14 to 23, in the gap of 4 rows.
    for (int x = 14; x < 24; ++x)
        EXPECT_TRUE(Ink(x, 54)) << x;
    EXPECT_FALSE(Ink(13, 54));
    EXPECT_FALSE(Ink(24, 54));
    EXPECT_FALSE(InkIn(10, 52, 28, 54));
    EXPECT_FALSE(InkIn(10, 55, 28, 56));
}

TEST_F(MarkupLayoutTest, parentheses_grow_with_tall_content)
{
    DevPoint origin{10, 40};
    DrawMarkupText(*dc_, "{(:x}", origin);
    // Short content: the glyphs themselves, within the text rows.
    EXPECT_TRUE(Ink(11, 35));
    EXPECT_FALSE(InkIn(10, 0, 18, 28));
    EXPECT_EQ(origin.x, 10 + 24);

    dc_->FillRect({0, 0, 200, 120}, Brush::WhiteBrush());
    origin = {10, 60};
    DrawMarkupText(*dc_, "{(:{D:1}{2}}", origin);
    // Tall content (36 rows against twice the ascent, 24): half ellipses
    // from 24 above to 12 below the baseline, no glyph block.
    EXPECT_TRUE(InkIn(10, 36, 18, 42));
    EXPECT_TRUE(InkIn(10, 66, 18, 72));
    EXPECT_FALSE(Ink(14, 55));   // the middle of the opening glyph's cell stays empty
    const int closeLeft = 10 + 8 + 18;
    EXPECT_TRUE(InkIn(closeLeft, 36, closeLeft + 8, 42));
    EXPECT_EQ(origin.x, 10 + 8 + 18 + 8);
}

TEST_F(MarkupLayoutTest, closing_brace_at_the_outermost_level_ends_the_drawing)
{
    DevPoint origin{10, 40};
    DrawMarkupText(*dc_, "ab}cd", origin);
    EXPECT_EQ(origin.x, 26);
    EXPECT_TRUE(Ink(19, 35));
    EXPECT_FALSE(InkIn(26, 0, 200, 120));
}

TEST_F(MarkupLayoutTest, a_box_hides_later_closing_brackets_until_a_fraction)
{
    DevPoint origin{10, 40};
    DrawMarkupText(*dc_, "{(:{!:X}}", origin);
    // Opening glyph and box drawn, closing glyph not, its width advanced.
    EXPECT_TRUE(Ink(11, 35));
    EXPECT_TRUE(Ink(20, 35));
    EXPECT_FALSE(InkIn(26, 20, 40, 50));
    EXPECT_EQ(origin.x, 10 + 8 + 8 + 8);

    dc_->FillRect({0, 0, 200, 120}, Brush::WhiteBrush());
    origin = {10, 40};
    DrawMarkupText(*dc_, "{!:X}{D:a}{b}{(:x}", origin);
    // The fraction cleared the box state: the last ')' is drawn.
    const int closeLeft = 10 + 8 + 18 + 8 + 8;
    EXPECT_TRUE(Ink(closeLeft + 1, 35));
}

TEST_F(MarkupLayoutTest, rules_and_symbols_take_the_erase_colour)
{
    const ColourRef window = GetSysColour(SysColour::Window);
    DevPoint origin{10, 40};
    DrawMarkupText(*dc_, "{S:AB}", origin);
    // The rule: 14 above the baseline from x 10 to the end of the content.
    EXPECT_TRUE(Ink(12, 26));
    EXPECT_TRUE(Ink(25, 26));

    dc_->FillRect({0, 0, 200, 120}, Brush::BlackBrush());
    EraseMode = 1;
    dc_->SetTextColour(window);
    origin = {10, 40};
    DrawMarkupText(*dc_, "{S:AB}", origin);
    EXPECT_EQ(RgbOnly(dc_->GetPixel({12, 26})), RgbOnly(window));
    EXPECT_EQ(RgbOnly(dc_->GetPixel({12, 35})), RgbOnly(window));   // the text too
    EXPECT_EQ(RgbOnly(dc_->GetPixel({12, 20})), kBlack);
}

TEST_F(MarkupLayoutTest, centred_text_uses_the_measured_extent)
{
    DevRect rect{0, 0, 100, 40};
    DrawMarkupCentred(*dc_, "ab", rect);
    // x = (100 - 16) / 2 = 42; baseline = (40 - 12 + 12 - 4) / 2 = 18.
    EXPECT_TRUE(Ink(43, 17));
    EXPECT_FALSE(Ink(41, 17));
    EXPECT_FALSE(InkIn(0, 0, 100, 6));
    EXPECT_TRUE(Ink(43, 7));
}

TEST_F(MarkupLayoutTest, no_current_context_measures_nothing)
{
    CurrentDC = nullptr;
    int16_t above = 5, below = 5, width = 5;
    MeasureMarkupText("abc", above, below, width);
    EXPECT_EQ(above, 0);
    EXPECT_EQ(width, 0);
    CurrentDC = dc_.get();
    MeasureMarkupText("abc", above, below, width);
    EXPECT_EQ(width, 24);
    CurrentDC = nullptr;
}

} // namespace
} // namespace vistrel
