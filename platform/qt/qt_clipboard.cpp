/*
 * Puts and fetches the program's data forms on the system clipboard. Each put adds its form to
 * forms_ or text_ inside Publish, which then offers everything gathered so far as one new
 * QMimeData. A sequence of puts therefore starts with emptyFirst true and goes on with false to
 * offer several forms together. The getters never look at forms_: they read what the system
 * clipboard holds now, whichever program put it there.
 */
#include "platform/qt/qt_clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

#include "platform/metafile_device_context.h"
#include "platform/qt/metafile_painter.h"
#include "platform/qt/qt_pictures.h"
#include "platform/text_encoding.h"

namespace vistrel {

namespace {

constexpr double kLargestImageSide = 4096;

QClipboard* System()
{
  // The clipboard exists only under a QGuiApplication. With no application, or a plain
  // QCoreApplication, this is null and callers treat the clipboard as absent.
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

QByteArray Bytes(const std::vector<uint8_t>& v)
{
  return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

std::vector<uint8_t> Vector(const QByteArray& b)
{
  return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(b.constData()),
                              reinterpret_cast<const uint8_t*>(b.constData()) + b.size());
}

} // namespace

QtClipboard::QtClipboard()
{
  // The application must exist before this object is made, or the listener is never called.
  // listener_ is read when the signal comes, so it may be set or replaced later.
  if (QClipboard* c = System())
    connect(c, &QClipboard::dataChanged, this, [this] {
      if (listener_)
        listener_();
    });
}

QtClipboard::~QtClipboard() = default;

const QMimeData* QtClipboard::Data() const
{
  QClipboard* c = System();
  // The clipboard owns the returned object and may replace it on the next change, so each getter
  // asks afresh and keeps no pointer.
  return c ? c->mimeData() : nullptr;
}

bool QtClipboard::Publish(bool emptyFirst, const std::function<void()>& add)
{
  QClipboard* c = System();
  // Leaves before add runs, so a failed put changes none of the stored forms.
  if (!c)
    return false;
  if (emptyFirst) {
    forms_.clear();
    // text_ keeps its old value; hasText_ alone decides whether it is offered.
    hasText_ = false;
  }
  add();
  // A fresh object each time, because setMimeData takes ownership of it and replaces the whole
  // clipboard content. Earlier forms have to be added again from forms_.
  auto* data = new QMimeData;
  for (const auto& [type, bytes] : forms_)
    data->setData(type, bytes);
  if (hasText_)
    data->setText(text_);
  auto png = forms_.find(QStringLiteral("image/png"));
  // The PNG is also offered as Qt image data, for readers that ask for an image and not for the
  // MIME type. If it does not decode, only the raw bytes are offered.
  if (png != forms_.end()) {
    QImage image;
    if (image.loadFromData(png->second, "PNG"))
      data->setImageData(image);
  }
  c->setMimeData(data);
  return true;
}

bool QtClipboard::PutText(const std::string& gbk, bool emptyFirst)
{
  return Publish(emptyFirst, [&] {
    const std::string utf8 = GbkToUtf8(gbk);
    text_ = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    hasText_ = true;
  });
}

bool QtClipboard::PutPicture(const ClipPicture& picture, bool emptyFirst)
{
  const std::optional<ParsedMetafile> parsed = ParseMetafile(picture.metafile.data(), picture.metafile.size());
  // Checked before Publish, so a refused picture leaves the clipboard as it was. extentX is also
  // the divisor below.
  if (!parsed || picture.window.IsEmpty() || picture.extentX <= 0 || picture.extentY <= 0)
    return false;
  // extentX is in hundredths of a millimetre, 2540 to the inch: a window 960 units wide with
  // extentX 2540 gives 960 units per inch.
  return Publish(emptyFirst, [&] {
    // Units per inch that give the picture its physical size.
    const int perInch = std::max(1, int(double(picture.window.Width()) * 2540.0 / picture.extentX + 0.5));
    std::vector<uint8_t> file = PlaceableMetafileHeader(picture.window, perInch);
    file.insert(file.end(), picture.metafile.begin(), picture.metafile.end());
    forms_[QString::fromLatin1(kMetafileClipMime)] = Bytes(file);
    // One drawing pixel to one image pixel, a very large picture scaled down
    // to a side of kLargestImageSide.
    const double side = std::max(picture.window.Width(), picture.window.Height());
    // A window of 8192 x 2048 gets scale 0.5 and an image of 4096 x 1024. The lower bound of 1
    // keeps a very thin picture from losing a side.
    const double scale = side > kLargestImageSide ? kLargestImageSide / side : 1.0;
    const int w = std::max(1, int(picture.window.Width() * scale));
    const int h = std::max(1, int(picture.window.Height() * scale));
    const QImage image = RenderMetafileImage(*parsed, picture.window, w, h);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    forms_[QStringLiteral("image/png")] = png;
  });
}

bool QtClipboard::PutPrivate(const std::vector<uint8_t>& block, bool emptyFirst)
{
  return Publish(emptyFirst, [&] { forms_[QString::fromLatin1(kPrivateClipMime)] = Bytes(block); });
}

bool QtClipboard::PutObjectStream(const std::vector<uint8_t>& stream, bool emptyFirst)
{
  return Publish(emptyFirst, [&] { forms_[QString::fromLatin1(kObjectClipMime)] = Bytes(stream); });
}

bool QtClipboard::PutImage(const Bitmap& image, bool emptyFirst)
{
  const std::vector<uint8_t> png = EncodePng(image);
  if (png.empty())
    return false;
  // Shares its key with the PNG made by PutPicture, so the later of the two puts replaces the
  // earlier.
  return Publish(emptyFirst, [&] { forms_[QStringLiteral("image/png")] = Bytes(png); });
}

void QtClipboard::Clear()
{
  forms_.clear();
  hasText_ = false;
  if (QClipboard* c = System())
    c->clear();
}

std::optional<std::string> QtClipboard::GetText() const
{
  const QMimeData* d = Data();
  if (!d || !d->hasText())
    return std::nullopt;
  const QByteArray utf8 = d->text().toUtf8();
  return Utf8ToGbk(std::string_view(utf8.constData(), size_t(utf8.size())));
}

std::optional<ClipPicture> QtClipboard::GetPicture() const
{
  const QMimeData* d = Data();
  if (!d || !d->hasFormat(QString::fromLatin1(kMetafileClipMime)))
    return std::nullopt;
  const QByteArray bytes = d->data(QString::fromLatin1(kMetafileClipMime));
  const std::optional<ParsedMetafile> parsed =
      ParseMetafile(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
  // The window and the units per inch come from the placeable header, so a metafile without one is
  // refused.
  if (!parsed || !parsed->placeable)
    return std::nullopt;
  ClipPicture p;
  // Drops the 22 byte placeable header that PutPicture sets in front, leaving the bare metafile.
  p.metafile.assign(reinterpret_cast<const uint8_t*>(bytes.constData()) + 22,
                    reinterpret_cast<const uint8_t*>(bytes.constData()) + bytes.size());
  p.window = parsed->box;
  // The reverse of the sum in PutPicture: 960 units at 960 per inch give 2540. The clamp keeps the
  // result positive and within int16_t.
  p.extentX = int16_t(std::clamp(int(double(p.window.Width()) * 2540.0 / parsed->unitsPerInch + 0.5), 1, 32767));
  p.extentY = int16_t(std::clamp(int(double(p.window.Height()) * 2540.0 / parsed->unitsPerInch + 0.5), 1, 32767));
  return p;
}

std::optional<std::vector<uint8_t>> QtClipboard::GetPrivate() const
{
  const QMimeData* d = Data();
  if (!d || !d->hasFormat(QString::fromLatin1(kPrivateClipMime)))
    return std::nullopt;
  return Vector(d->data(QString::fromLatin1(kPrivateClipMime)));
}

bool QtClipboard::HasPrivate() const
{
  const QMimeData* d = Data();
  return d && d->hasFormat(QString::fromLatin1(kPrivateClipMime));
}

bool QtClipboard::HasText() const
{
  const QMimeData* d = Data();
  return d && d->hasText();
}

std::optional<std::vector<uint8_t>> QtClipboard::GetObjectStream() const
{
  const QMimeData* d = Data();
  if (!d || !d->hasFormat(QString::fromLatin1(kObjectClipMime)))
    return std::nullopt;
  return Vector(d->data(QString::fromLatin1(kObjectClipMime)));
}

bool QtClipboard::HasObjectStream() const
{
  const QMimeData* d = Data();
  return d && d->hasFormat(QString::fromLatin1(kObjectClipMime));
}

bool QtClipboard::HasPicture() const
{
  const QMimeData* d = Data();
  // Looks at the offered type only; GetPicture can still return nothing if the data does not
  // parse.
  return d && d->hasFormat(QString::fromLatin1(kMetafileClipMime));
}

std::optional<Bitmap> QtClipboard::GetImage() const
{
  const QMimeData* d = Data();
  if (!d || !d->hasImage())
    return std::nullopt;
  const QImage image = qvariant_cast<QImage>(d->imageData());
  Bitmap b = BitmapFromImage(image);
  if (b.IsNull())
    return std::nullopt;
  return b;
}

bool QtClipboard::HasImage() const
{
  const QMimeData* d = Data();
  return d && d->hasImage();
}

std::vector<std::string> QtClipboard::GetFiles() const
{
  std::vector<std::string> files;
  const QMimeData* d = Data();
  if (!d || !d->hasUrls())
    return files;
  // Web addresses and other URLs that are not local are left out. Names are in the file system's
  // encoding, not GBK as in GetText.
  for (const QUrl& url : d->urls())
    if (url.isLocalFile())
      files.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
  return files;
}

} // namespace vistrel
