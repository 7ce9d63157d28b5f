// Feeds arbitrary bytes to the BMP reader, as the start-up logo does with a
// "logo8bit.bmp" that anybody could have put beside the program. Nothing may
// crash, hang, leak or read out of bounds; what is accepted has all its pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/bmp_file.h"

using namespace vistrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BmpImage image;
    const BmpResult r = DecodeBmp(std::span<const uint8_t>(data, size), image);
    if (r == kBmpLoaded) {
        if (image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
            std::abort();
        if (image.colourTable.size() != static_cast<size_t>(image.colourCount))
            std::abort();
    }
    return 0;
}
