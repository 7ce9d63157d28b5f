// The page layout of printing and the pagination of text printing, on a
// stand-in printer whose page is known: the scale that fits, pages across
// and down with their numbering, the limits of the scale, and lines that
// fit a page exactly.
#include "shell/page_layout.h"

#include <gtest/gtest.h>

#include "platform/fixed_text_metrics.h"
#include "platform/metafile_device_context.h"
#include "platform/printer.h"
#include "shell/preferences.h"
#include "shell/text_printer.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

// A printer of 300 pixels per inch with a printable area of 2400 x 3150
// pixels (203 x 267 mm); it prints nothing, it counts the pages.
class StandInPrinter : public Printer {
public:
    std::optional<PrinterPage> Page() override
    {
        if (!present)
            return std::nullopt;
        return PrinterPage{horzRes, vertRes, horzMm, vertMm, 300, 300};
    }
    std::shared_ptr<FontEngine> Fonts() override { return fonts; }
    PrintResult Print(const std::string&, int first, int last, const std::function<void(DeviceContext&, int)>& drawPage,
                      const std::function<bool()>&) override
    {
        printed.clear();
        for (int n = first; n <= last; ++n) {
            MetafileDeviceContext dc(fonts, MetafileDevice{300, 300, horzRes, vertRes});
            drawPage(dc, n);
            printed.push_back(n);
        }
        return PrintResult::Printed;
    }
    // The printer choice finds no printer either.
    bool Setup(WindowHandle) override { return false; }

    bool present = true;
    int horzRes = 2400, vertRes = 3150, horzMm = 203, vertMm = 267;
    std::shared_ptr<FontEngine> fonts = std::make_shared<FixedTextMetrics>();
    std::vector<int> printed;
};

class PageLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = InstallPrinter(&printer_);
        Prefs.screenResolution = 96;
    }
    void TearDown() override { InstallPrinter(previous_); }
    PageLayout Layout(RECT bounds, int16_t scale = 100)
    {
        PageLayout L;
        SetLayoutBounds(L, bounds, 381);
        SetLayoutScale(L, scale);
        return L;
    }
    StandInPrinter printer_;
    Printer* previous_ = nullptr;
};

TEST_F(PageLayoutTest, ADrawingThatFitsIsOnePageAtActualSize)
{
    PageLayout L = Layout({0, 0, 400, 300});
    ASSERT_TRUE(PrepareLayout(L));
    EXPECT_EQ(L.pagesAcross, 1);
    EXPECT_EQ(L.pagesDown, 1);
    EXPECT_EQ(L.lastPage, 1);
    // 300 printer pixels per inch for 96 drawing pixels: 3125 per thousand
    // (the page's whole millimetres make it a little more).
    EXPECT_NEAR(L.factorX, 3125, 10);
    EXPECT_EQ(L.factorY, L.factorX);
    // The fitted scale fills the page's width with the margin.
    EXPECT_GT(L.fitScale, 100);
    EXPECT_LE(L.fitScale, 999);
    // Centred on the page.
    EXPECT_GT(L.offsetX, 0);
    EXPECT_GT(L.offsetY, 0);
}

TEST_F(PageLayoutTest, ThreePagesAcrossAndTwoDownAreNumberedRowByRow)
{
    // 2000 x 1500 drawing pixels at 100 %: 6250 x 4688 printer pixels and the margin.
    PageLayout L = Layout({0, 0, 2000, 1500});
    ASSERT_TRUE(PrepareLayout(L));
    EXPECT_EQ(L.pagesAcross, 3);
    EXPECT_EQ(L.pagesDown, 2);
    EXPECT_EQ(L.lastPage, 6);
    PointMapping first, fifth;
    RECT page1, page5, whole1, whole5;
    PageMapping(L, 1, first, page1, whole1);
    PageMapping(L, 5, fifth, page5, whole5);
    // Page 5 is the second of the second row: one page width and height on.
    EXPECT_EQ(first.deviceOriginX - fifth.deviceOriginX, L.pageWidth);
    EXPECT_EQ(first.deviceOriginY - fifth.deviceOriginY, L.pageHeight);
    EXPECT_EQ(whole1.left, whole5.left);
    EXPECT_EQ(whole1.right, whole5.right);
    EXPECT_GT(page5.left, page1.left);
    EXPECT_GT(page5.top, page1.top);
}

TEST_F(PageLayoutTest, TheScaleStaysWithinTenAndNineHundredNinetyNine)
{
    const struct {
        int16_t asked, kept;
    } cases[] = {{9, 100}, {10, 10}, {999, 999}, {1000, 100}, {250, 250}};
    for (const auto& c : cases) {
        PageLayout L;
        SetLayoutScale(L, c.asked);
        EXPECT_EQ(L.scale, c.kept) << c.asked;
    }
}

TEST_F(PageLayoutTest, ATinyDrawingIsTreatedAsTenByTenPixels)
{
    PageLayout L = Layout({50, 50, 53, 51});
    ASSERT_TRUE(PrepareLayout(L));
    EXPECT_EQ(L.bounds.right - L.bounds.left, 10);
    EXPECT_EQ(L.bounds.bottom - L.bounds.top, 10);
    EXPECT_EQ(L.fitScale, 999);
}

TEST_F(PageLayoutTest, NothingToPrintAndNoPrinterAreSaid)
{
    test::RecordingMessageBox box;
    PageLayout empty = Layout({10, 10, 10, 10});
    EXPECT_FALSE(PrepareLayout(empty));
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_NE(box.last().TextUtf8().find("没 有 什 么 要 打 印"), std::string::npos);
    printer_.present = false;
    PageLayout L = Layout({0, 0, 100, 100});
    EXPECT_FALSE(PrepareLayout(L));
    ASSERT_EQ(box.shown().size(), 2u);
    EXPECT_NE(box.last().TextUtf8().find("打 印 机"), std::string::npos);
}

class TextPaginationTest : public PageLayoutTest {
protected:
    // Lines of the plain font's height; the list has `lines` of them.
    TextPrinter Listing(int lines)
    {
        TextPrinter tp;
        tp.lineSource = [lines](int16_t n, uint8_t, std::string& text, int16_t, bool& bold) {
            text = "line";
            bold = false;
            return n <= lines;
        };
        tp.textStyle.pointSize = 12;
        return tp;
    }
};

TEST_F(TextPaginationTest, ALineEndingExactlyAtTheBottomStaysOnThePage)
{
    TextPrinter probe = Listing(1);
    ASSERT_TRUE(PreparePrinterDC(probe));
    const int h = FixedTextMetrics::Height(probe.plainFont);
    ASSERT_GT(h, 0);
    // A page whose printable height is exactly 40 lines.
    for (int v = 500; v < 20000; ++v) {
        const int my = static_cast<int>(v * 0.1);
        if ((v - 2 * (my / 2)) == 40 * h) {
            printer_.vertRes = v;
            break;
        }
    }
    TextPrinter tp = Listing(41);
    ASSERT_TRUE(PreparePrinterDC(tp));
    ASSERT_EQ(tp.printRect.bottom - tp.printRect.top, 40 * h);
    PaginateTextList(tp, kMaxPrintedPages, kPrintedLineMax, true);
    EXPECT_EQ(tp.pageCount, 2);
    EXPECT_EQ(tp.pageStarts[1], 41);
    EXPECT_EQ(tp.pageStarts[2], 42);
}

TEST_F(TextPaginationTest, AShortListIsOnePageAndALongOneIsCutAtAHundred)
{
    TextPrinter one = Listing(3);
    ASSERT_EQ(PrintTextList(one, 0, one.textStyle, "short"), PrintResult::Printed);
    EXPECT_EQ(one.pageCount, 1);
    EXPECT_EQ(printer_.printed, (std::vector<int>{1}));

    TextPrinter many = Listing(30000);
    ASSERT_TRUE(PreparePrinterDC(many));
    const int16_t all = PaginateTextList(many, 32767, 255, false);
    EXPECT_GT(all, kMaxPrintedPages);
    ASSERT_EQ(PrintTextList(many, 0, many.textStyle, "long"), PrintResult::Printed);
    EXPECT_EQ(many.pageCount, kMaxPrintedPages);
    EXPECT_EQ(printer_.printed.size(), size_t(kMaxPrintedPages));
}

TEST_F(TextPaginationTest, CondensedAndExtendedChangeTheWidthNotTheHeight)
{
    TextPrinter tp = Listing(1);
    ASSERT_TRUE(PreparePrinterDC(tp));
    const LogFont plain = tp.plainFont;
    TextStyle condensed = tp.textStyle;
    condensed.styleBits = tsCondensed;
    CreatePrinterFonts(tp, condensed);
    EXPECT_EQ(tp.plainFont.lfHeight, plain.lfHeight);
    EXPECT_GT(tp.plainFont.lfWidth, 0);
    const int condensedWidth = tp.plainFont.lfWidth;
    TextStyle extended = tp.textStyle;
    extended.styleBits = tsExtended | tsCondensed;
    CreatePrinterFonts(tp, extended);
    EXPECT_GT(tp.plainFont.lfWidth, condensedWidth);
    EXPECT_EQ(tp.boldFont.lfWeight, 700);
    EXPECT_EQ(tp.plainFont.lfWeight, 300);
}

} // namespace
} // namespace vistrel
