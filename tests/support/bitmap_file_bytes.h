#pragma once
// Bitmap files built byte by byte for the tests of the picture readers, with
// a header that may claim more than the bytes after it hold.
#include <cstdint>
#include <vector>

namespace vistrel::test {

// A bitmap file of width x height at 24 bits a pixel (8 when run-length
// coded, compression 1) holding the pixel bytes given, whatever its header
// says of them.
inline std::vector<uint8_t> BitmapFileClaiming(int32_t width, int32_t height, uint32_t compression,
                                               const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> b{'B', 'M'};
    auto put = [&b](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    const auto pixelBytes = static_cast<uint32_t>(pixels.size());
    put(54 + pixelBytes, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(static_cast<uint32_t>(width), 4);
    put(static_cast<uint32_t>(height), 4);
    put(1, 2);
    put(compression == 1 ? 8 : 24, 2);
    put(compression, 4);
    put(pixelBytes, 4);
    put(3780, 4);
    put(3780, 4);
    put(0, 4);
    put(0, 4);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

} // namespace vistrel::test
