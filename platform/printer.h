#pragma once
// The printer the program prints on: the page it offers (in printer pixels
// and millimetres) and a print job that draws each page into a device
// context of the printer's resolution. The Qt printer (platform/qt/
// qt_printer.h) prints on the system's printers and into PDF files.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/device_context.h"
#include "platform/handles.h"

namespace vistrel {

struct PrinterPage {
  int horzRes = 0;    // the printable area in printer pixels
  int vertRes = 0;
  int horzSizeMm = 0; // the same in millimetres
  int vertSizeMm = 0;
  int logPixelsX = 0;
  int logPixelsY = 0;
};

enum class PrintResult {
  Printed,
  Failed,      // no printer, or the job could not be made or sent
  Cancelled,   // the user stopped it: nothing was sent
};

class Printer {
 public:
  virtual ~Printer() = default;
  // The page of the chosen printer; nullopt when no printer is chosen.
  virtual std::optional<PrinterPage> Page() = 0;
  // The fonts that measure text as the printer draws it.
  virtual std::shared_ptr<FontEngine> Fonts() = 0;
  // Prints pages first..last: drawPage draws page n into the printer's
  // context. Every page is drawn before any is sent, and when cancelled()
  // then says yes nothing is. A job that failed leaves the printer usable.
  virtual PrintResult Print(const std::string& titleGbk, int first, int last,
                            const std::function<void(DeviceContext& dc, int page)>& drawPage,
                            const std::function<bool()>& cancelled) = 0;
  // The printer choice; false when cancelled.
  virtual bool Setup(WindowHandle parent) = 0;
};

// The installed printer; nullptr when none is installed (nothing prints).
Printer* CurrentPrinter();
Printer* InstallPrinter(Printer* printer);

} // namespace vistrel
