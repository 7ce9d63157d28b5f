#pragma once
// One print run, as Print of a drawing and of a script's listing make it:
// the printer asked for its page, offered for choice when there is none (a
// PDF file can be chosen there), the cancel box shown while the pages are
// drawn, and the outcome said: a print that failed says so, one the user
// cancelled prints nothing.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/device_context.h"
#include "platform/printer.h"
#include "platform/service.h"

namespace vistrel {

// The cancel box of the window system; its button sets PrintCancelled.
struct PrintJobHooks {
    Service<void(const std::string& title)> showCancelBox{"showCancelBox"};
    Service<void()> hideCancelBox{"hideCancelBox"};
};
PrintJobHooks& GetPrintJobHooks();

// The installed printer's page; without one, message 233 and then the
// printer choice, after which the printer is asked again. nullopt when there
// is still none.
std::optional<PrinterPage> ChoosePrinterPage();

// Prints pages first..last (drawPage draws page n); message 32521 when the
// print failed.
PrintResult RunPrintJob(const std::string& title, int first, int last,
                        const std::function<void(DeviceContext& dc, int page)>& drawPage);

} // namespace vistrel
