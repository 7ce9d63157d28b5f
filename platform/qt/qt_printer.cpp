#include "platform/qt/qt_printer.h"

#include <QApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QWidget>

#include "platform/metafile_device_context.h"
#include "platform/qt/metafile_painter.h"
#include "platform/qt/qt_device_context.h"
#include "platform/text_encoding.h"

namespace vistrel {

namespace {

// Printer pixels: fine enough for paper, small enough for 16-bit coordinates.
constexpr int kPrinterResolution = 600;

} // namespace

QtPrinter::QtPrinter() = default;

QtPrinter::~QtPrinter() = default;

QPrinter& QtPrinter::Device()
{
  // Made at its first use: the print support loads the system's printing
  // libraries, which the start of the program need not wait for.
  if (!printer_) {
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer_->setResolution(kPrinterResolution);
    // Without a system printer the printer choice starts at a PDF file.
    if (QPrinterInfo::availablePrinters().isEmpty())
      printer_->setOutputFormat(QPrinter::PdfFormat);
  }
  return *printer_;
}

void QtPrinter::SetOutputFile(const QString& path)
{
  Device().setOutputFormat(path.isEmpty() ? QPrinter::NativeFormat : QPrinter::PdfFormat);
  Device().setOutputFileName(path);
  Device().setResolution(kPrinterResolution);
}

void QtPrinter::Renew()
{
  Device();
  auto fresh = std::make_unique<QPrinter>(QPrinter::HighResolution);
  if (printer_->outputFormat() == QPrinter::PdfFormat) {
    fresh->setOutputFormat(QPrinter::PdfFormat);
    fresh->setOutputFileName(printer_->outputFileName());
  } else {
    fresh->setPrinterName(printer_->printerName());
  }
  fresh->setPageLayout(printer_->pageLayout());
  fresh->setResolution(kPrinterResolution);
  printer_ = std::move(fresh);
}

std::optional<PrinterPage> QtPrinter::Page()
{
  if (Device().outputFormat() == QPrinter::NativeFormat && !Device().isValid())
    return std::nullopt;
  // A PDF without a file name is no printer: Qt would start the job and
  // then have nowhere to write it.
  if (Device().outputFormat() == QPrinter::PdfFormat && Device().outputFileName().isEmpty())
    return std::nullopt;
  const QRect px = Device().pageLayout().paintRectPixels(Device().resolution());
  const QRectF mm = Device().pageLayout().paintRect(QPageLayout::Millimeter);
  if (px.width() <= 0 || px.height() <= 0)
    return std::nullopt;
  PrinterPage p;
  p.horzRes = px.width();
  p.vertRes = px.height();
  p.horzSizeMm = int(mm.width() + 0.5);
  p.vertSizeMm = int(mm.height() + 0.5);
  p.logPixelsX = p.logPixelsY = Device().resolution();
  return p;
}

std::shared_ptr<FontEngine> QtPrinter::Fonts() { return QtFontEngine(); }

PrintResult QtPrinter::Print(const std::string& titleGbk, int first, int last,
                             const std::function<void(DeviceContext& dc, int page)>& drawPage,
                             const std::function<bool()>& cancelled)
{
  const std::optional<PrinterPage> page = Page();
  if (!page || first < 1 || last < first)
    return PrintResult::Failed;
  MetafileDevice device;
  device.logPixelsX = page->logPixelsX;
  device.logPixelsY = page->logPixelsY;
  device.horzRes = page->horzRes;
  device.vertRes = page->vertRes;
  // Every page is drawn first, so a print cancelled while it is drawn sends
  // nothing at all.
  std::vector<ParsedMetafile> pages;
  for (int n = first; n <= last; ++n) {
    MetafileDeviceContext dc(Fonts(), device);
    drawPage(dc, n);
    if (cancelled && cancelled())
      return PrintResult::Cancelled;
    const std::vector<uint8_t> bytes = dc.Close();
    std::optional<ParsedMetafile> m = ParseMetafile(bytes.data(), bytes.size());
    pages.push_back(m ? std::move(*m) : ParsedMetafile{});
  }
  const std::string utf8 = GbkToUtf8(titleGbk);
  Device().setDocName(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
  QPainter painter;
  if (!painter.begin(&Device())) {
    Renew();
    return PrintResult::Failed;
  }
  bool sent = true;
  for (size_t i = 0; i < pages.size() && sent; ++i) {
    if (i > 0 && !Device().newPage())
      sent = false;
    else
      PlayMetafile(painter, pages[i], QTransform(), page->logPixelsX, page->logPixelsY);
  }
  if (!painter.end() || !sent || Device().printerState() == QPrinter::Error) {
    Renew();
    return PrintResult::Failed;
  }
  return PrintResult::Printed;
}

bool QtPrinter::Setup(WindowHandle parent)
{
  QWidget* owner = parent ? reinterpret_cast<QWidget*>(parent) : QApplication::activeWindow();
  QPrintDialog dialog(&Device(), owner);
  return dialog.exec() == QDialog::Accepted;
}

} // namespace vistrel
