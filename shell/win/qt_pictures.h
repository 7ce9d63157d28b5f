#pragma once
// The bitmaps and cursors of the resources as Qt images.
#include <QImage>

namespace vistrel {

// Bitmap or cursor id of resources/pictures; a null image when absent.
QImage ResourcePicture(unsigned id);

} // namespace vistrel
