// Text styles and text-object layout with fixed metrics: 12 points is a
// 16-pixel font (ascent 12, descent 4), single bytes 8 wide, two-byte
// characters 16 wide.
#include "render/text_styles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "model/geo_object.h"
#include "model/render_hooks.h"
#include "platform/fixed_text_metrics.h"
#include "platform/raster_device_context.h"
#include "render/markup/markup_chars.h"
#include "render/markup/text_device.h"

namespace vistrel {
namespace {

LogFont Face(const char* name, int16_t weight = 400)
{
    LogFont lf;
    lf.lfFaceName = name;
    lf.lfWeight = weight;
    return lf;
}

class TextStylesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InitMarkupChars());
        fonts_ = std::make_shared<FixedTextMetrics>();
        InstallScreenFonts(fonts_);
        dc_ = std::make_unique<RasterDeviceContext>(Bitmap::Create(200, 120, false, kWhite), fonts_, true);
        CurrentDC = dc_.get();
        ClearFontList();
        AddFontListEntry(Face("Sans"), kTrueTypeFontType);
        AddFontListEntry(Face("Missing"), kTrueTypeFontType);
        DefaultFontIndex = 1;   // "Sans" sorts after "Missing"
    }
    void TearDown() override
    {
        CurrentDC = nullptr;
        ClearFontList();
        DefaultFontIndex = 0;
        InstallScreenFonts(nullptr);
        InstallMeasurementTextSource({});
    }
    static TextStyle Style(int16_t bits, int16_t index, int16_t points) { return TextStyle{bits, index, points}; }

    std::shared_ptr<FixedTextMetrics> fonts_;
    std::unique_ptr<RasterDeviceContext> dc_;
};

TEST_F(TextStylesTest, font_list_is_sorted_without_case_and_keeps_each_face_once)
{
    ClearFontList();
    AddFontListEntry(Face("gamma"), 1);
    AddFontListEntry(Face("Alpha"), 1);
    AddFontListEntry(Face("Beta"), 1);
    AddFontListEntry(Face("ALPHA", 300), 1);                  // not TrueType: ignored
    AddFontListEntry(Face("BETA", 700), kTrueTypeFontType);   // TrueType: taken, place kept
    ASSERT_EQ(FontList.size(), 3u);
    EXPECT_EQ(FontList[0].logFont.lfFaceName, "Alpha");
    EXPECT_EQ(FontList[0].logFont.lfWeight, 400);
    EXPECT_EQ(FontList[1].logFont.lfFaceName, "BETA");
    EXPECT_EQ(FontList[1].logFont.lfWeight, 700);
    EXPECT_EQ(FontList[1].fontType, kTrueTypeFontType);
    EXPECT_EQ(FontList[2].logFont.lfFaceName, "gamma");
    EXPECT_EQ(FontCount, 5);   // families delivered

    ClearFontList();
    for (int i = 0; i < 500; ++i)
        AddFontListEntry(Face(("F" + std::to_string(1000 + i)).c_str()), 1);
    EXPECT_EQ(FontList.size(), size_t(kMaxFontListEntries));
    EXPECT_EQ(FontCount, kMaxFontListEntries);
}

class FakeCatalog : public FontCatalog {
public:
    std::vector<FontFace> EnumerateFamilies() override
    {
        FontFace a{"Zeta", Face("Zeta"), kTrueTypeFontType};
        FontFace b{"\xCB\xCE\xCC\xE5", LogFont{}, 0};   // a face known only by its name
        return {a, b};
    }
};

TEST_F(TextStylesTest, font_list_fills_from_the_catalogue)
{
    FakeCatalog catalog;
    FillFontList(catalog);
    ASSERT_EQ(FontList.size(), 2u);
    EXPECT_EQ(FontList[0].logFont.lfFaceName, "Zeta");
    EXPECT_EQ(FontList[1].logFont.lfFaceName, "\xCB\xCE\xCC\xE5");
}

TEST_F(TextStylesTest, style_becomes_a_platform_font)
{
    LogFont lf = StyleToLogFont(Style(0, 0, 12));
    EXPECT_EQ(lf.lfFaceName, "Missing");
    EXPECT_EQ(lf.lfHeight, -16);
    EXPECT_EQ(lf.lfWidth, 0);

    lf = StyleToLogFont(Style(0, 7, 12));   // beyond the list: the default font
    EXPECT_EQ(lf.lfFaceName, "Sans");
    lf = StyleToLogFont(Style(0, -3, 10));  // negative: the first entry
    EXPECT_EQ(lf.lfFaceName, "Missing");
    EXPECT_EQ(lf.lfHeight, -13);            // 13.33 pixels

    lf = StyleToLogFont(Style(tsBold | tsItalic | tsUnderline | tsStrikeout, 1, 12));
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_EQ(lf.lfStrikeOut, 1);

    // Average width of the 16-pixel fixed font: 8.
    lf = StyleToLogFont(Style(tsBold | tsCondensed, 1, 12));
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfWidth, 8 - 8 / 5);
    lf = StyleToLogFont(Style(tsExtended, 1, 12));
    EXPECT_EQ(lf.lfWidth, 8 + 8 / 5);
    lf = StyleToLogFont(Style(tsCondensed | tsExtended, 1, 12));
    EXPECT_EQ(lf.lfWidth, 0);

    // An empty list gives a cleared description.
    ClearFontList();
    lf = StyleToLogFont(Style(0, 0, 24));
    EXPECT_EQ(lf.lfFaceName, "");
    EXPECT_EQ(lf.lfWeight, 0);
    EXPECT_EQ(lf.lfHeight, -32);
}

TEST_F(TextStylesTest, labels_are_measured_plain_or_from_their_markup)
{
    GeoObject obj;
    obj.textStyle = Style(0, 1, 12);
    std::strcpy(obj.label.text, "AB");
    MeasureLabel(&obj);
    EXPECT_EQ(obj.labelWidth, 16);
    EXPECT_EQ(obj.labelAscent, 12);
    EXPECT_EQ(obj.labelHeight, 16);

    std::strcpy(obj.label.text, "A1");
    std::strcpy(obj.label.markup, "A{l:1}");
    obj.label.hasSubscript = 1;
    MeasureLabel(&obj);
    EXPECT_EQ(obj.labelWidth, 8 + 6 + 1);
    EXPECT_EQ(obj.labelAscent, 12);
    EXPECT_EQ(obj.labelHeight, 12 + 9);
    EXPECT_EQ(dc_->CurrentFont(), SystemLogFont());   // the previous font is back

    // Without a current context the screen measures.
    CurrentDC = nullptr;
    obj.labelWidth = 0;
    MeasureLabel(&obj);
    EXPECT_EQ(obj.labelWidth, 15);

    // The model measures labels through the installed service.
    InstallTextStyleHooks();
    obj.labelWidth = 0;
    render::MeasureLabel(&obj);
    EXPECT_EQ(obj.labelWidth, 15);
    GetRenderHooks().measureLabel = nullptr;

    // A font that cannot be made: the screen's own font measures the plain text.
    obj.label.hasSubscript = 0;
    obj.textStyle = Style(0, 0, 24);
    MeasureLabel(&obj);
    EXPECT_EQ(obj.labelHeight, FixedTextMetrics::Height(SystemLogFont()));
}

struct BreakCase {
    const char* text;
    int maxWidth;
    size_t end;
};

TEST_F(TextStylesTest, line_breaks_take_whole_words_then_characters)
{
    const LogFont font = StyleToLogFont(Style(0, 1, 12));
    const BreakCase cases[] = {
        {"aa bb cc", 40, 5},     // "aa bb" fits exactly
        {"aa bb cc", 39, 2},
        {"aa  bb", 16, 2},       // the second blank starts the next line
        {"ab\r\ncd", 100, 3},    // CR LF: the break stands on the LF
        {"ab\ncd", 100, 2},
        {"\r\ncd", 100, 1},
        {"abcdef", 24, 3},       // one word too wide: broken between characters
        {"abcdef", 4, 1},        // too narrow for one character: still one byte
        {"abcdef", -10, 1},
        {"\xB5\xE3\xB5\xE3", 20, 2},   // a two-byte character stays whole
        {"\xB5\xE3\xB5\xE3", 4, 2},
        {"", 10, 0},
    };
    for (const BreakCase& c : cases)
        EXPECT_EQ(FindLineBreak(font, c.text, c.maxWidth), c.end) << c.text << " / " << c.maxWidth;
}

struct CaptionFixture {
    CaptionObject caption;
    std::string text;
    explicit CaptionFixture(std::string t, RECT bounds) : text(std::move(t))
    {
        caption.kind = okText;
        caption.textStyle = TextStyle{0, 1, 12};
        caption.bounds = bounds;
        caption.text = text.data();
    }
};

TEST_F(TextStylesTest, captions_wrap_in_their_box)
{
    // Three words in a box that holds two: two lines, width kept.
    CaptionFixture three("aa bb cc", RECT{10, 10, 10 + 40 + 8, 30});
    MeasureCaption(&three.caption, false);
    EXPECT_EQ(three.caption.bounds.right, 58);
    EXPECT_EQ(three.caption.bounds.bottom, 10 + 4 + 2 * 16 + 4);

    // One line: the box fits the text, narrower or wider.
    CaptionFixture one("abc", RECT{10, 10, 200, 30});
    MeasureCaption(&one.caption, false);
    EXPECT_EQ(one.caption.bounds.right, 10 + 24 + 8);
    EXPECT_EQ(one.caption.bounds.bottom, 10 + 4 + 16 + 4);
    CaptionFixture wide("abcdef", RECT{10, 10, 60, 30});   // 48 wide in 42: broken after "abcde"
    MeasureCaption(&wide.caption, false);
    EXPECT_EQ(wide.caption.bounds.bottom, 10 + 4 + 2 * 16 + 4);

    // CR LF line ends: two lines, no control characters drawn.
    CaptionFixture lines("ab\r\ncd", RECT{10, 10, 200, 30});
    DrawCaption(&lines.caption);
    EXPECT_EQ(lines.caption.bounds.bottom, 10 + 4 + 2 * 16 + 4);
    // "ab" then "cd" below it; nothing where a CR would be drawn.
    EXPECT_NE(RgbOnly(dc_->GetPixel({15, 20})), kWhite);
    EXPECT_NE(RgbOnly(dc_->GetPixel({15, 36})), kWhite);
    EXPECT_EQ(RgbOnly(dc_->GetPixel({31, 20})), kWhite);

    // A box narrower than its margins: one byte a line.
    CaptionFixture narrow("abc", RECT{10, 10, 12, 30});
    MeasureCaption(&narrow.caption, false);
    EXPECT_EQ(narrow.caption.bounds.bottom, 10 + 4 + 3 * 16 + 4);

    // No text: no line.
    CaptionFixture empty("", RECT{10, 10, 100, 30});
    empty.caption.text = nullptr;
    MeasureCaption(&empty.caption, false);
    EXPECT_EQ(empty.caption.bounds.bottom, 10 + 4 + 4);
    EXPECT_EQ(empty.caption.bounds.right, 100);
}

TEST_F(TextStylesTest, caption_with_a_missing_font_is_left_alone)
{
    CaptionFixture c("abc", RECT{10, 10, 200, 30});
    c.caption.textStyle = TextStyle{0, 0, 12};   // "Missing"
    MeasureCaption(&c.caption, false);
    EXPECT_EQ(c.caption.bounds, (RECT{10, 10, 200, 30}));
}

struct MeasurementFixture {
    TextObject obj;
    MeasurementTextView view;
    int16_t nameAbove = 0, nameWidth = 0, nameBelow = 0;
    MeasurementFixture(bool math, const char* name, const char* label, const char* value, const char* suffix)
    {
        obj.kind = okText;
        obj.isMeasurement = 1;
        obj.textStyle = TextStyle{0, 1, 12};
        obj.bounds = RECT{20, 30, 21, 31};
        view.mathFormat = math;
        view.nameText = name;
        view.labelText = label;
        view.valueText = value;
        view.suffixText = suffix;
        view.nameAbove = &nameAbove;
        view.nameWidth = &nameWidth;
        view.nameBelow = &nameBelow;
        InstallMeasurementTextSource([this](GeoObject* o, MeasurementTextView& out) {
            if (o != &obj)
                return false;
            out = view;
            return true;
        });
    }
};

TEST_F(TextStylesTest, measurement_in_markup_puts_name_and_value_on_one_baseline)
{
    // Name x{u:2}: 16 above, 4 below, 15 wide. Value {D:1}{2}: 24 above, 12 below, 18 wide.
    MeasurementFixture m(true, "x{u:2}", "", "{D:1}{2}", "");
    MeasureCaption(&m.obj, true);
    EXPECT_EQ(m.nameAbove, 16);
    EXPECT_EQ(m.nameBelow, 4);
    EXPECT_EQ(m.nameWidth, 15);
    EXPECT_EQ(m.obj.marginY, 24 + 4);
    EXPECT_EQ(m.obj.bounds.right, 20 + 15 + 18 + 10);
    EXPECT_EQ(m.obj.bounds.bottom, 30 + 24 + 12 + 8);

    // Without remeasuring, the kept name extent is used.
    m.nameAbove = 40;
    MeasureCaption(&m.obj, false);
    EXPECT_EQ(m.obj.marginY, 44);

    m.nameAbove = 16;
    MeasureCaption(&m.obj, false);
    DrawCaption(&m.obj);
    // Baseline 30 + 28 = 58: the x at 24, the 2 raised, the fraction after them.
    EXPECT_NE(RgbOnly(dc_->GetPixel({25, 52})), kWhite);
    EXPECT_NE(RgbOnly(dc_->GetPixel({34, 44})), kWhite);
    EXPECT_NE(RgbOnly(dc_->GetPixel({24 + 15 + 6, 58 - 24 + 10})), kWhite);   // numerator
}

TEST_F(TextStylesTest, measurement_in_plain_text_is_one_line)
{
    MeasurementFixture m(false, "", "AB = ", "1.50", " cm");
    MeasureCaption(&m.obj, true);
    EXPECT_EQ(m.obj.marginY, 4);
    EXPECT_EQ(m.obj.bounds.right, 20 + 8 * 12 + 8);
    EXPECT_EQ(m.obj.bounds.bottom, 30 + 16 + 8);
    DrawCaption(&m.obj);
    EXPECT_NE(RgbOnly(dc_->GetPixel({25, 40})), kWhite);
}

TEST_F(TextStylesTest, text_colour_erase_rect_and_circle)
{
    const ColourRef window = GetSysColour(SysColour::Window);
    SetDrawTextColor(kWhite);
    EXPECT_EQ(RgbOnly(dc_->GetTextColour()), RgbOnly(window));
    SetDrawTextColor(Rgb(255, 0, 0));
    EXPECT_EQ(dc_->GetTextColour(), kBlack);
    SetDrawTextColor(PaletteRgb(255, 255, 255));
    EXPECT_EQ(RgbOnly(dc_->GetTextColour()), RgbOnly(window));

    dc_->FillRect({0, 0, 200, 120}, Brush::BlackBrush());
    CreateBackgroundBrush();
    EraseRect(RECT{10, 10, 20, 20});
    EXPECT_EQ(RgbOnly(dc_->GetPixel({10, 10})), RgbOnly(window));
    EXPECT_EQ(RgbOnly(dc_->GetPixel({19, 19})), RgbOnly(window));
    EXPECT_EQ(RgbOnly(dc_->GetPixel({20, 20})), kBlack);

    dc_->FillRect({0, 0, 200, 120}, Brush::WhiteBrush());
    dc_->SelectBrush(Brush::Null());
    DrawCircleThrough(POINT{50, 50}, POINT{53, 54});   // radius 5
    EXPECT_EQ(dc_->GetPixel({45, 50}), kBlack);
    EXPECT_EQ(dc_->GetPixel({55, 50}), kBlack);
    EXPECT_EQ(dc_->GetPixel({50, 45}), kBlack);
    EXPECT_EQ(dc_->GetPixel({50, 55}), kBlack);
    EXPECT_EQ(dc_->GetPixel({56, 50}), kWhite);
    EXPECT_EQ(dc_->GetPixel({50, 50}), kWhite);

    InitButtonMargins();
    EXPECT_EQ(ButtonIconWidth, 20);
    EXPECT_EQ(ButtonTextOffset, 2);
}

} // namespace
} // namespace vistrel
