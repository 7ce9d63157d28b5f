#pragma once
// Printing through Qt's print support: the system's (CUPS) printers, or a
// PDF file. Each page is recorded as a metafile in the printer's pixels and
// played on the printer's painter, so text stays text in a PDF. Without a
// system printer no printer is chosen until a PDF file is (the printer
// choice offers one).
#include <QString>

#include <memory>

#include "platform/printer.h"

class QPrinter;

namespace vistrel {

class QtPrinter : public Printer {
 public:
  QtPrinter();
  ~QtPrinter() override;

  std::optional<PrinterPage> Page() override;
  std::shared_ptr<FontEngine> Fonts() override;
  PrintResult Print(const std::string& titleGbk, int first, int last,
                    const std::function<void(DeviceContext& dc, int page)>& drawPage,
                    const std::function<bool()>& cancelled) override;
  bool Setup(WindowHandle parent) override;

  // Prints into a PDF file from now on (empty: the system's printer again).
  void SetOutputFile(const QString& path);
  QPrinter& Device();

 private:
  // A printer with the same choices, in place of one whose job failed: Qt
  // keeps a print engine whose start failed active, and it then refuses
  // every later change of the printer.
  void Renew();
  std::unique_ptr<QPrinter> printer_;
};

} // namespace vistrel
