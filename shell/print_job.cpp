/*
 * Runs print jobs on the current printer and reports their outcome. ChoosePrinterPage supplies the
 * page and may open the printer's setup once. RunPrintJob then prints, sharing the global
 * PrintCancelled with the cancel box.
 */
#include "shell/print_job.h"

#include "model/messages.h"
#include "render/scaled_drawing.h"

namespace vistrel {

VISTREL_SERVICE_TABLE(PrintJobHooks, GetPrintJobHooks)

namespace {

constexpr uint16_t kMessageFlags = 0x3001;
constexpr int32_t kPreviewErrorTitle = 232, kNoPrinterText = 233;
constexpr int32_t kPrintErrorTitle = 32519, kPrintFailedText = 32521;

} // namespace

// With no printer object, or when Setup is refused, the result is empty without a further message.
std::optional<PrinterPage> ChoosePrinterPage()
{
    Printer* printer = CurrentPrinter();
    if (!printer)
        return std::nullopt;
    if (std::optional<PrinterPage> page = printer->Page())
        return page;
    MessageDialog(nullptr, kPreviewErrorTitle, kNoPrinterText, kMessageFlags, 0, 1);
    if (!printer->Setup(nullptr))
        return std::nullopt;
    return printer->Page();
}

PrintResult RunPrintJob(const std::string& title, int first, int last,
                        const std::function<void(DeviceContext& dc, int page)>& drawPage)
{
    Printer* printer = CurrentPrinter();
    if (!printer)
        return PrintResult::Failed;
    PrintJobHooks& h = GetPrintJobHooks();
    // Cleared before the box appears, so that a cancel left from an earlier run cannot stop this
    // one.
    PrintCancelled = 0;
    if (h.showCancelBox)
        h.showCancelBox(title);
    const PrintResult result = printer->Print(title, first, last, drawPage, [] {
        PollPrintCancel();
        return PrintCancelled != 0;
    });
    if (h.hideCancelBox)
        h.hideCancelBox();
    PrintCancelled = 0;
    // A cancelled run ends without a message.
    if (result == PrintResult::Failed)
        MessageDialog(nullptr, kPrintErrorTitle, kPrintFailedText, kMessageFlags, 0, 1);
    return result;
}

} // namespace vistrel
