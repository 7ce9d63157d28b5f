#include "platform/qt/qt_pictures.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include "platform/dib.h"
#include "platform/ole_client.h"
#include "platform/qt/metafile_painter.h"

namespace vistrel {

Bitmap BitmapFromImage(const QImage& image)
{
  if (image.isNull() || int64_t(image.width()) * image.height() > kMaxDibPixels)
    return Bitmap();
  QImage flat(image.size(), QImage::Format_RGB32);
  flat.fill(Qt::white);
  {
    QPainter p(&flat);
    p.drawImage(0, 0, image);
  }
  Bitmap b = Bitmap::Create(flat.width(), flat.height());
  if (b.IsNull())
    return b;
  for (int y = 0; y < flat.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(flat.constScanLine(y));
    uint32_t* out = b.Pixels() + size_t(y) * b.Width();
    for (int x = 0; x < flat.width(); ++x)
      out[x] = 0xFF000000u | (row[x] & 0x00FFFFFFu);
  }
  return b;
}

Bitmap DecodePictureFile(const uint8_t* bytes, size_t size)
{
  if (!bytes || size == 0 || size > (size_t(1) << 30))
    return Bitmap();
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), qsizetype(size));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // A photograph shows the way up its camera recorded.
  reader.setAutoTransform(true);
  const QSize s = reader.size();
  if (s.isValid() && int64_t(s.width()) * s.height() > kMaxDibPixels)
    return Bitmap();
  return BitmapFromImage(reader.read());
}

Bitmap RenderMetafileBitmap(const ParsedMetafile& metafile, const DevRect& window, int width, int height)
{
  if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxDibPixels)
    return Bitmap();
  return BitmapFromImage(RenderMetafileImage(metafile, window, width, height));
}

std::vector<uint8_t> EncodePng(const Bitmap& bitmap)
{
  if (bitmap.IsNull())
    return {};
  const QImage image(reinterpret_cast<const uchar*>(bitmap.Pixels()), bitmap.Width(), bitmap.Height(),
                     bitmap.Width() * 4, QImage::Format_RGB32);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG"))
    return {};
  return std::vector<uint8_t>(png.begin(), png.end());
}

void InstallQtPictureServices()
{
  OlePictureServices& s = GetOlePictureServices();
  s.decodeImage = DecodePictureFile;
  s.renderMetafile = RenderMetafileBitmap;
}

} // namespace vistrel
