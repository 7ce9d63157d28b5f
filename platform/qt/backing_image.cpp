/*
 * Keeps a pane's pixels in a bitmap that a raster context draws into, with two united rectangles
 * beside it: damage still to be shown and invalid area still to be redrawn. Drawing reaches
 * NoteDamage through the context's callback, and each Take call hands over its rectangle and
 * empties it. Resize swaps the bitmap and retargets the context, while Scroll writes back into the
 * same one.
 */
#include "platform/qt/backing_image.h"

#include <algorithm>
#include <cstring>

#include "platform/qt/qt_device_context.h"

namespace vistrel {

BackingImage::BackingImage(int width, int height, std::shared_ptr<FontEngine> fonts) {
  bitmap_ = Bitmap::Create(std::max(1, width), std::max(1, height), false, GetSysColour(SysColour::Window));
  if (bitmap_.IsNull()) bitmap_ = Bitmap::Create(1, 1, false, GetSysColour(SysColour::Window)); // absurd size
  if (!fonts) fonts = QtFontEngine();
  // The callback holds this, so the object must stay at its address while the context lives.
  dc_ = std::make_unique<RasterDeviceContext>(bitmap_, std::move(fonts), false,
                                              [this](const DevRect& r) { NoteDamage(r); });
  invalid_ = {0, 0, bitmap_.Width(), bitmap_.Height()};
}

QImage BackingImage::Image() const {
  return QImage(reinterpret_cast<const uchar*>(bitmap_.Pixels()), bitmap_.Width(), bitmap_.Height(),
                qsizetype(bitmap_.Width()) * 4, QImage::Format_RGB32);
}

void BackingImage::NoteDamage(const DevRect& r) {
  // One rectangle covers all damage: {0,0,10,10} and {90,90,100,100} become {0,0,100,100}. The
  // callback still gets only the new part.
  damage_ = UnionRects(damage_, r);
  if (onDamage_) onDamage_(r);
}

void BackingImage::SetDamageCallback(std::function<void(const DevRect&)> onDamage) { onDamage_ = std::move(onDamage); }

DevRect BackingImage::TakeDamage() {
  DevRect r = damage_;
  damage_ = {};
  return r;
}

void BackingImage::Invalidate(const DevRect& device) {
  DevRect r = IntersectRects(device, {0, 0, bitmap_.Width(), bitmap_.Height()});
  invalid_ = UnionRects(invalid_, r);
}

DevRect BackingImage::TakeInvalid() {
  DevRect r = invalid_;
  invalid_ = {};
  return r;
}

void BackingImage::Resize(int width, int height) {
  width = std::max(1, width);
  height = std::max(1, height);
  if (width == bitmap_.Width() && height == bitmap_.Height()) return;
  Bitmap next = Bitmap::Create(width, height, false, GetSysColour(SysColour::Window));
  if (next.IsNull()) return; // no memory for that size: keep the old pixels
  const int w = std::min(width, bitmap_.Width()), h = std::min(height, bitmap_.Height());
  for (int y = 0; y < h; ++y)
    std::memcpy(next.Pixels() + size_t(y) * width, bitmap_.Pixels() + size_t(y) * bitmap_.Width(), size_t(w) * 4);
  bitmap_ = next;
  // Without this the context would go on drawing into the old bitmap.
  dc_->SetTarget(bitmap_);
  // Growing 100x80 to 120x100 adds {100,0,120,100} and {0,80,120,100}, whose union is the whole
  // pane.
  if (width > w) Invalidate({w, 0, width, height});
  if (height > h) Invalidate({0, h, width, height});
  NoteDamage({0, 0, width, height});
}

void BackingImage::Scroll(int dx, int dy) {
  const int w = bitmap_.Width(), h = bitmap_.Height();
  if (dx == 0 && dy == 0) return;
  Bitmap next = Bitmap::Create(w, h, false, GetSysColour(SysColour::Window));
  for (int y = 0; y < h; ++y) {
    int sy = y - dy;
    if (sy < 0 || sy >= h) continue;
    // Destination columns that have a source: with w 100 and dx -30 they are 0 to 70, read from
    // column 30 on.
    int x0 = std::max(0, dx), x1 = std::min(w, w + dx);
    if (x1 > x0)
      std::memcpy(next.Pixels() + size_t(y) * w + x0, bitmap_.Pixels() + size_t(sy) * w + (x0 - dx),
                  size_t(x1 - x0) * 4);
  }
  // Copied back in place, so the context and any QImage over these pixels stay valid.
  std::memcpy(bitmap_.Pixels(), next.Pixels(), size_t(w) * h * 4);
  // What was invalid moves with the pixels.
  if (!invalid_.IsEmpty()) invalid_ = IntersectRects(invalid_.Offset(dx, dy), {0, 0, w, h});
  if (dx > 0) Invalidate({0, 0, dx, h});
  if (dx < 0) Invalidate({w + dx, 0, w, h});
  if (dy > 0) Invalidate({0, 0, w, dy});
  if (dy < 0) Invalidate({0, h + dy, w, h});
  NoteDamage({0, 0, w, h});
}

} // namespace vistrel
