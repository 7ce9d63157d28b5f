#pragma once
// The clipboard the program puts drawings on and takes them from. One cut or
// copy offers up to three forms of the same thing: the text of the selection,
// a picture (a metafile with its physical size) and the program's private
// block. Each Put either empties the clipboard first (the first form of an
// operation) or adds to what the operation already put.
//
// The Qt clipboard (platform/qt/qt_clipboard.h) serves the window system, so
// other programs read the text and the picture (as a metafile and as a PNG
// image); without it an in-memory clipboard serves the program alone.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/device_context.h"

namespace vistrel {

// A metafile picture: the records of the picture's window (logical units)
// and its size in 0.01 mm.
struct ClipPicture {
  std::vector<uint8_t> metafile; // a metafile without the placeable header
  DevRect window;                // the logical rectangle the records cover
  int16_t extentX = 0;           // 0.01 mm, positive
  int16_t extentY = 0;
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // False when the window system refuses the data.
  virtual bool PutText(const std::string& gbk, bool emptyFirst) = 0;
  virtual bool PutPicture(const ClipPicture& picture, bool emptyFirst) = 0;
  virtual bool PutPrivate(const std::vector<uint8_t>& block, bool emptyFirst) = 0;
  // An embedded or linked object's stream, under a form of the program's own.
  virtual bool PutObjectStream(const std::vector<uint8_t>& stream, bool emptyFirst) = 0;
  // A picture of pixels, offered to other programs as a PNG image.
  virtual bool PutImage(const Bitmap& image, bool emptyFirst) = 0;
  virtual void Clear() = 0;

  virtual std::optional<std::string> GetText() const = 0;
  virtual std::optional<ClipPicture> GetPicture() const = 0;
  virtual std::optional<std::vector<uint8_t>> GetPrivate() const = 0;
  virtual bool HasPrivate() const = 0;
  virtual bool HasText() const = 0;
  virtual std::optional<std::vector<uint8_t>> GetObjectStream() const = 0;
  virtual bool HasObjectStream() const = 0;
  virtual bool HasPicture() const = 0;
  // An image in any form another program offers (screenshots, image editors).
  virtual std::optional<Bitmap> GetImage() const = 0;
  virtual bool HasImage() const = 0;
  // The local files another program copied (a file manager's), as paths.
  virtual std::vector<std::string> GetFiles() const = 0;

  // Called after every change of the clipboard, by this program or another.
  virtual void SetChangeListener(std::function<void()> listener) = 0;
};

// Keeps the forms in memory; what the program uses when no window system's
// clipboard is installed.
class MemoryClipboard : public Clipboard {
 public:
  bool PutText(const std::string& gbk, bool emptyFirst) override;
  bool PutPicture(const ClipPicture& picture, bool emptyFirst) override;
  bool PutPrivate(const std::vector<uint8_t>& block, bool emptyFirst) override;
  bool PutObjectStream(const std::vector<uint8_t>& stream, bool emptyFirst) override;
  bool PutImage(const Bitmap& image, bool emptyFirst) override;
  void Clear() override;
  std::optional<std::string> GetText() const override { return text_; }
  std::optional<ClipPicture> GetPicture() const override { return picture_; }
  std::optional<std::vector<uint8_t>> GetPrivate() const override { return private_; }
  bool HasPrivate() const override { return private_.has_value(); }
  bool HasText() const override { return text_.has_value(); }
  std::optional<std::vector<uint8_t>> GetObjectStream() const override { return object_; }
  bool HasObjectStream() const override { return object_.has_value(); }
  bool HasPicture() const override { return picture_.has_value(); }
  std::optional<Bitmap> GetImage() const override { return image_; }
  bool HasImage() const override { return image_.has_value(); }
  std::vector<std::string> GetFiles() const override { return files_; }
  // What another program would have copied: files of a file manager.
  void PutFiles(std::vector<std::string> paths);
  void SetChangeListener(std::function<void()> listener) override { listener_ = std::move(listener); }

  // Refuses every Put from now on (a clipboard held by another program).
  bool refuse = false;

 private:
  void Changed();
  std::optional<std::string> text_;
  std::optional<ClipPicture> picture_;
  std::optional<std::vector<uint8_t>> private_;
  std::optional<std::vector<uint8_t>> object_;
  std::optional<Bitmap> image_;
  std::vector<std::string> files_;
  std::function<void()> listener_;
};

// The installed clipboard; an in-memory one until one is installed.
Clipboard& CurrentClipboard();
// Installs clipboard (nullptr: back to the in-memory one); returns the previous one.
Clipboard* InstallClipboard(Clipboard* clipboard);

} // namespace vistrel
