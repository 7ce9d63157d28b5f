#pragma once
// The window system's clipboard through Qt. The private block travels under a
// MIME type of the program's own; the picture goes as a placeable metafile
// ("image/x-wmf") and as a PNG image drawn from it, so that other programs
// can paste it; the text as Unicode.
#include <QObject>
#include <QString>

#include <functional>
#include <map>

#include "platform/clipboard.h"

class QMimeData;

namespace vistrel {

inline constexpr const char* kPrivateClipMime = "application/x-vistrel-drawing";
inline constexpr const char* kMetafileClipMime = "image/x-wmf";
inline constexpr const char* kObjectClipMime = "application/x-vistrel-object";

class QtClipboard : public QObject, public Clipboard {
 public:
  QtClipboard();
  ~QtClipboard() override;

  bool PutText(const std::string& gbk, bool emptyFirst) override;
  bool PutPicture(const ClipPicture& picture, bool emptyFirst) override;
  bool PutPrivate(const std::vector<uint8_t>& block, bool emptyFirst) override;
  bool PutObjectStream(const std::vector<uint8_t>& stream, bool emptyFirst) override;
  bool PutImage(const Bitmap& image, bool emptyFirst) override;
  void Clear() override;
  std::optional<std::string> GetText() const override;
  std::optional<ClipPicture> GetPicture() const override;
  std::optional<std::vector<uint8_t>> GetPrivate() const override;
  bool HasPrivate() const override;
  bool HasText() const override;
  std::optional<std::vector<uint8_t>> GetObjectStream() const override;
  bool HasObjectStream() const override;
  bool HasPicture() const override;
  std::optional<Bitmap> GetImage() const override;
  bool HasImage() const override;
  std::vector<std::string> GetFiles() const override;
  void SetChangeListener(std::function<void()> listener) override { listener_ = std::move(listener); }

 private:
  bool Publish(bool emptyFirst, const std::function<void()>& add);
  const QMimeData* Data() const;

  // The forms of the operation under way, offered together.
  std::map<QString, QByteArray> forms_;
  QString text_;
  bool hasText_ = false;
  std::function<void()> listener_;
};

} // namespace vistrel
