/*
 * Prints a list whose lines come one at a time from a callback. A device context with the printer
 * page's measurements serves to measure the lines, PaginateTextList records where each page
 * starts, and the print job then calls PrintTextPage with a context of its own. TextPrinter
 * carries the fonts, the print rectangle and the page starts between these steps, so their order
 * matters; PrintTextList keeps it and releases the measuring context at the end.
 */
#include "shell/text_printer.h"

#include <cmath>

#include "platform/metafile_device_context.h"
#include "platform/printer.h"
#include "render/scaled_drawing.h"
#include "render/text_styles.h"
#include "shell/print_job.h"

namespace vistrel {

namespace {

int16_t Clamp16(int v) { return static_cast<int16_t>(std::clamp(v, -32767, 32767)); }

// kCalcRect only measures and draws nothing. The former font is selected again, so measuring
// leaves the context as it was.
int LineHeight(DeviceContext& dc, const LogFont& font, const std::string& text, const RECT& r)
{
    const LogFont old = dc.SelectFont(font);
    DevRect box{r.left, r.top, r.right, r.bottom};
    const int h = dc.DrawText(text, box, DrawTextFlag::kCalcRect | DrawTextFlag::kSingleLine | DrawTextFlag::kNoPrefix);
    dc.SelectFont(old);
    return h;
}

} // namespace

bool PreparePrinterDC(TextPrinter& tp)
{
    // Dropped first, so a failure below leaves no context from an earlier printer behind.
    ReleasePrinterDC(tp);
    Printer* printer = CurrentPrinter();
    const std::optional<PrinterPage> page = printer ? printer->Page() : std::nullopt;
    if (!page)
        return false;
    MetafileDevice device;
    device.logPixelsX = page->logPixelsX;
    device.logPixelsY = page->logPixelsY;
    device.horzRes = page->horzRes;
    device.vertRes = page->vertRes;
    tp.dc = std::make_unique<MetafileDeviceContext>(printer->Fonts(), device);
    // The shares are split between opposite sides: a page 4000 wide gives mx = 600 and a rectangle
    // from 300 to 3700.
    const int mx = static_cast<int>(page->horzRes * 0.15), my = static_cast<int>(page->vertRes * 0.1);
    tp.printRect = {Clamp16(mx / 2), Clamp16(my / 2), Clamp16(page->horzRes - mx / 2),
                    Clamp16(page->vertRes - my / 2)};
    CreatePrinterFonts(tp, tp.textStyle);
    return true;
}

void CreatePrinterFonts(TextPrinter& tp, const TextStyle& style)
{
    if (!tp.dc)
        return;
    LogFont lf = StyleToLogFont(style);
    // A negative lfHeight asks for the character height without internal leading. 12 points at 600
    // dots per inch give 600 * 12 / 72 = 100, stored as -100.
    lf.lfHeight = Clamp16(-static_cast<int>(std::nearbyint(tp.dc->GetDeviceCaps(DeviceCap::LogPixelsY) *
                                                            double(style.pointSize) / 72.0)));
    // Width 0 lets the font choose its natural width, which the probe reads back. An average of 40
    // becomes 50 when extended and 32 when condensed; with both bits set, extended wins.
    if (style.styleBits & (tsCondensed | tsExtended)) {
        LogFont probe = lf;
        probe.lfWidth = 0;
        const LogFont old = tp.dc->SelectFont(probe);
        const int average = tp.dc->GetTextMetrics().tmAveCharWidth;
        tp.dc->SelectFont(old);
        lf.lfWidth = Clamp16((style.styleBits & tsExtended) ? average * 5 / 4 : average * 4 / 5);
    }
    lf.lfWeight = 300;
    tp.plainFont = lf;
    lf.lfWeight = 700;
    tp.boldFont = lf;
    tp.dc->SelectFont(tp.plainFont);
}

void ReleasePrinterDC(TextPrinter& tp) { tp.dc.reset(); }

int16_t PaginateTextList(TextPrinter& tp, int16_t limit, int16_t maxLength, bool boldMeasured)
{
    tp.nextLine = 1;
    tp.pageCount = 0;
    tp.pageStarts[0] = 1;
    if (!tp.dc || !tp.lineSource)
        return 0;
    bool done = false;
    int pages = 0;
    do {
        ++pages;
        // pages can run on to limit, but pageCount stops at kMaxPrintedPages, which with the test
        // below keeps writes inside pageStarts.
        if (tp.pageCount < kMaxPrintedPages)
            ++tp.pageCount;
        int top = tp.printRect.top;
        do {
            std::string text;
            bool bold = false;
            done = !tp.lineSource(tp.nextLine, tp.options, text, maxLength, bold);
            if (!done) {
                top += LineHeight(*tp.dc, bold && boldMeasured ? tp.boldFont : tp.plainFont, text, tp.printRect);
                // A line that crosses the bottom opens the next page.
                if (top <= tp.printRect.bottom)
                    tp.nextLine = static_cast<int16_t>(tp.nextLine + 1);
            }
        } while (!done && top < tp.printRect.bottom && tp.nextLine < 32767);
        if (pages <= kMaxPrintedPages)
            tp.pageStarts[tp.pageCount] = tp.nextLine;
    } while (!done && pages < limit && tp.nextLine < 32767);
    return static_cast<int16_t>(std::min(pages, 32767));
}

void PrintTextPage(TextPrinter& tp, DeviceContext& dc, int page)
{
    if (page < 1 || page > kMaxPrintedPages || page > tp.pageCount)
        return;
    const LogFont former = dc.SelectFont(tp.plainFont);
    DevRect r{tp.printRect.left, tp.printRect.top, tp.printRect.right, tp.printRect.bottom};
    for (int16_t n = tp.pageStarts[page - 1]; n < tp.pageStarts[page]; ++n) {
        // Asked before each line, so a cancel takes effect in the middle of a page; the break
        // still passes the line that restores the font.
        PollPrintCancel();
        if (PrintCancelled)
            break;
        std::string text;
        bool bold = false;
        if (!tp.lineSource(n, tp.options, text, kPrintedLineMax, bold))
            continue;
        dc.SelectFont(bold ? tp.boldFont : tp.plainFont);
        // DrawText gets a copy, so r changes only by the height it returns. The bold choice
        // matches the measuring, because PrintTextList paginates with boldMeasured true.
        DevRect box = r;
        r.top += dc.DrawText(text, box, DrawTextFlag::kSingleLine | DrawTextFlag::kNoPrefix);
    }
    dc.SelectFont(former);
}

PrintResult PrintTextList(TextPrinter& tp, uint8_t options, const TextStyle& style, const std::string& title)
{
    tp.options = options;
    tp.textStyle = style;
    // Style and options are stored first because the fonts are made from them here. If no page is
    // available, the user is asked once and the preparation is tried a second time.
    if (!PreparePrinterDC(tp) && !(ChoosePrinterPage() && PreparePrinterDC(tp)))
        return PrintResult::Failed;
    const bool comments = (options & kPrintComments) && tp.beginPrintComment;
    if (comments)
        tp.beginPrintComment(tp.plainFont, (tp.printRect.right - tp.printRect.left) / 4 * 3);
    PaginateTextList(tp, kMaxPrintedPages, kPrintedLineMax, true);
    const PrintResult result =
        tp.pageCount > 0
            ? RunPrintJob(title, 1, tp.pageCount, [&tp](DeviceContext& dc, int page) { PrintTextPage(tp, dc, page); })
            : PrintResult::Failed;
    // Runs after a failed job too, so that a begun comment is ended either way.
    if (comments && tp.endPrintComment)
        tp.endPrintComment();
    ReleasePrinterDC(tp);
    return result;
}

} // namespace vistrel
