#pragma once
// Printing a list of text lines page after page. The printer does not know
// what the lines are: a line source gives line n (1, 2, 3, ...) and whether it
// is a bold heading, until it says there are no more. Each line is one line
// of text in the chosen style, inside margins of 7.5 % of the page width and
// 5 % of its height on each side; a page ends when the next line would not
// fit; at most 100 pages are printed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "model/text_style.h"
#include "platform/device_context.h"
#include "platform/printer.h"
#include "platform/screen_types.h"

namespace vistrel {

// Line n of the list, at most maxLength bytes; false when there is no line n.
using TextLineSource = std::function<bool(int16_t line, uint8_t options, std::string& text, int16_t maxLength,
                                          bool& bold)>;

constexpr int16_t kMaxPrintedPages = 100;
constexpr int16_t kPrintedLineMax = 500;
// Option bit that has the owner prepare its comment for the printer's font.
constexpr uint8_t kPrintComments = 2;

struct TextPrinter {
    TextLineSource lineSource;
    std::function<void(uint8_t options)> optionsChanged;
    // The owner's comment wrapped for the printer's plain font and a width.
    std::function<void(const LogFont& plain, int width)> beginPrintComment;
    std::function<void()> endPrintComment;
    uint8_t options = 0;
    TextStyle textStyle;
    // The run's printer context (a recording one that measures as the
    // printer draws) and fonts.
    std::unique_ptr<DeviceContext> dc;
    LogFont plainFont, boldFont;
    int16_t pageStarts[kMaxPrintedPages + 1] = {};
    int16_t nextLine = 1;
    int16_t pageCount = 0;
    RECT printRect{};
};

// Paginates and prints the whole list, the printer offered for choice when
// there is none and a failure said (shell/print_job.h).
PrintResult PrintTextList(TextPrinter& printer, uint8_t options, const TextStyle& style, const std::string& title);

// Steps of a run, also used by the print-options dialog.
bool PreparePrinterDC(TextPrinter& printer);
void CreatePrinterFonts(TextPrinter& printer, const TextStyle& style);
void ReleasePrinterDC(TextPrinter& printer);
// The page table for the list; limit caps the pages (the dialog counts all).
int16_t PaginateTextList(TextPrinter& printer, int16_t limit, int16_t maxLength, bool boldMeasured);
void PrintTextPage(TextPrinter& printer, DeviceContext& dc, int page);

} // namespace vistrel
