#pragma once
// The pixels of a drawing pane. The pane's window context draws into this
// image at any moment (rubber bands, inverted marks, blinking, the drag
// buffer's copy); every change is recorded as damage and announced through the
// callback, and the widget's paint event only copies the damaged part of the
// image to the screen. Areas that must be drawn again from the drawing (newly
// exposed by a resize or a scroll, or invalidated) are kept apart as invalid.
#include <QImage>
#include <functional>
#include <memory>

#include "platform/device_context.h"
#include "platform/raster_device_context.h"

namespace vistrel {

class BackingImage {
 public:
  // fonts: null for the installed fonts.
  BackingImage(int width, int height, std::shared_ptr<FontEngine> fonts = nullptr);

  DeviceContext& WindowDC() { return *dc_; }
  RasterDeviceContext& RasterDC() { return *dc_; }
  const Bitmap& Pixels() const { return bitmap_; }
  DevSize Size() const { return {bitmap_.Width(), bitmap_.Height()}; }
  // A QImage over the same pixels (no copy); valid until the next Resize.
  QImage Image() const;

  // New size: the old pixels stay at the top left, the new area gets the
  // window colour and becomes invalid. The context keeps its state.
  void Resize(int width, int height);
  // Moves the pixels by (dx, dy) device pixels, as scrolling a window does;
  // the uncovered strips get the window colour and become invalid.
  void Scroll(int dx, int dy);

  // Damage: changed pixels not yet shown (device rectangles, united).
  void SetDamageCallback(std::function<void(const DevRect&)> onDamage);
  DevRect TakeDamage();
  // Invalid: pixels that must be drawn again from the drawing.
  void Invalidate(const DevRect& device);
  DevRect TakeInvalid();
  bool HasInvalid() const { return !invalid_.IsEmpty(); }

 private:
  void NoteDamage(const DevRect& r);

  Bitmap bitmap_;
  std::unique_ptr<RasterDeviceContext> dc_;
  std::function<void(const DevRect&)> onDamage_;
  DevRect damage_;
  DevRect invalid_;
};

} // namespace vistrel
