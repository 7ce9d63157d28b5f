#include "platform/qt/qt_printer.h"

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

QtPrinter::QtPrinter() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
  printer_->setResolution(kPrinterResolution);
  // Without a system printer the job goes to a PDF file.
  if (QPrinterInfo::availablePrinters().isEmpty())
    printer_->setOutputFormat(QPrinter::PdfFormat);
}

QtPrinter::~QtPrinter() = default;

void QtPrinter::SetOutputFile(const QString& path)
{
  printer_->setOutputFormat(path.isEmpty() ? QPrinter::NativeFormat : QPrinter::PdfFormat);
  printer_->setOutputFileName(path);
  printer_->setResolution(kPrinterResolution);
}

std::optional<PrinterPage> QtPrinter::Page()
{
  if (printer_->outputFormat() == QPrinter::NativeFormat && !printer_->isValid())
    return std::nullopt;
  const QRect px = printer_->pageLayout().paintRectPixels(printer_->resolution());
  const QRectF mm = printer_->pageLayout().paintRect(QPageLayout::Millimeter);
  if (px.width() <= 0 || px.height() <= 0)
    return std::nullopt;
  PrinterPage p;
  p.horzRes = px.width();
  p.vertRes = px.height();
  p.horzSizeMm = int(mm.width() + 0.5);
  p.vertSizeMm = int(mm.height() + 0.5);
  p.logPixelsX = p.logPixelsY = printer_->resolution();
  return p;
}

std::shared_ptr<FontEngine> QtPrinter::Fonts() { return QtFontEngine(); }

bool QtPrinter::Print(const std::string& titleGbk, int first, int last,
                      const std::function<void(DeviceContext& dc, int page)>& drawPage)
{
  const std::optional<PrinterPage> page = Page();
  if (!page || first < 1 || last < first)
    return false;
  const std::string utf8 = GbkToUtf8(titleGbk);
  printer_->setDocName(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
  QPainter painter;
  if (!painter.begin(printer_.get()))
    return false;
  MetafileDevice device;
  device.logPixelsX = page->logPixelsX;
  device.logPixelsY = page->logPixelsY;
  device.horzRes = page->horzRes;
  device.vertRes = page->vertRes;
  for (int n = first; n <= last; ++n) {
    if (n > first && !printer_->newPage())
      break;
    MetafileDeviceContext dc(Fonts(), device);
    drawPage(dc, n);
    const std::vector<uint8_t> bytes = dc.Close();
    if (const std::optional<ParsedMetafile> m = ParseMetafile(bytes.data(), bytes.size()))
      PlayMetafile(painter, *m, QTransform(), page->logPixelsX, page->logPixelsY);
  }
  return painter.end();
}

bool QtPrinter::Setup(WindowHandle parent)
{
  QPrintDialog dialog(printer_.get(), reinterpret_cast<QWidget*>(parent));
  return dialog.exec() == QDialog::Accepted;
}

} // namespace vistrel
