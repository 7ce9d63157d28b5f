#include "platform/qt/qt_pictures.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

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

namespace {

uint32_t Little32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// A run-length bitmap file whose runs could fill its header's size: a run
// of two bytes paints 255 pixels at most, so fewer bytes cannot hold it. The
// window library would make the whole picture before it met the end.
bool RunLengthBitmapHolds(const uint8_t* bytes, size_t size)
{
  if (size < 54)
    return false;
  const int64_t width = static_cast<int32_t>(Little32(bytes + 18));
  const int64_t height = static_cast<int32_t>(Little32(bytes + 22));
  const uint32_t compression = Little32(bytes + 30), offset = Little32(bytes + 10);
  if ((compression != 1 && compression != 2) || offset >= size)
    return false;
  return std::abs(width) * std::abs(height) <= int64_t(128) * int64_t(size - offset);
}

} // namespace

Bitmap DecodePictureFile(const uint8_t* bytes, size_t size, int longestSide)
{
  if (!bytes || size == 0 || size > (size_t(1) << 30))
    return Bitmap();
  auto fitted = [longestSide](const Bitmap& b) { return longestSide > 0 ? FitBitmap(b, longestSide) : b; };
  // A bitmap file is read here, every row checked against the bytes there are.
  if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
    if (Bitmap b = DecodeBmpFile(bytes, size); !b.IsNull())
      return fitted(b);
    if (!RunLengthBitmapHolds(bytes, size))
      return Bitmap();
  }
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), qsizetype(size));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // A photograph shows the way up its camera recorded.
  reader.setAutoTransform(true);
  const QSize s = reader.size();
  if (s.isValid() && int64_t(s.width()) * s.height() > kMaxDibPixels)
    return Bitmap();
  // No larger than it is shown: a reader that can, decodes it smaller.
  if (s.isValid() && longestSide > 0 && std::max(s.width(), s.height()) > longestSide)
    reader.setScaledSize(s.scaled(longestSide, longestSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
  return fitted(BitmapFromImage(reader.read()));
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
  s.decodeImage = [](const uint8_t* bytes, size_t size, int longestSide) {
    return DecodePictureFile(bytes, size, longestSide);
  };
  s.renderMetafile = RenderMetafileBitmap;
}

} // namespace vistrel
