/*
 * Decodes a picture resource: width and height as little-endian 16-bit numbers, four more header
 * bytes, then rows from the top with blue, green, red and alpha for each pixel. Data too short for
 * its size gives a null image.
 */
#include "shell/win/qt_pictures.h"

#include "resources/resources.h"

namespace vistrel {

QImage ResourcePicture(unsigned id)
{
    auto pic = res::FindPicture(id);
    if (!pic || pic->size() < 8)
        return {};
    const uint8_t* b = pic->data();
    const int w = b[0] | (b[1] << 8), h = b[2] | (b[3] << 8);
    if (pic->size() < 8u + 4u * static_cast<size_t>(w) * h)
        return {};
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* px = b + 8 + 4 * (static_cast<size_t>(y) * w + x);
            img.setPixel(x, y, px[0] | (px[1] << 8) | (px[2] << 16) | (uint32_t(px[3]) << 24));
        }
    return img;
}

} // namespace vistrel
