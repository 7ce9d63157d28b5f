#pragma once
// Reading Windows BMP files: the file header, an info header (40 bytes) or a
// core header (12 bytes), the colour table and the pixels, uncompressed or
// run-length encoded (8 and 4 bits per pixel). Every size, count, offset and
// run is checked against the file before it is used: a damaged file gives
// its result code, never a read outside the data.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vistrel {

enum BmpKind : uint8_t { bkUnknown = 0, bkRgb = 1, bkRle4 = 2, bkRle8 = 3, bkCore = 4 };

// The result codes are the ids of their message strings.
enum BmpResult : int16_t {
    kBmpLoaded = 4000,
    kBmpNoFile = 4001,
    kBmpNotBitmap = 4002,
    kBmpUnknownType = 4003,
    kBmpReadError = 4004,
    kBmpNoBitmap = 4005,
    kBmpNoMemory = 4006,
};

struct BmpColour {
    uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const BmpColour&, const BmpColour&) = default;
};

struct BmpImage {
    BmpKind kind = bkUnknown;
    int width = 0;
    int height = 0;
    int bitCount = 0;
    int colourCount = 0;          // entries of the colour table, 0 at 24 bits
    int importantColours = 0;     // the colour count when the file gives 0
    uint32_t imageSize = 0;       // bytes of pixel data
    std::vector<BmpColour> colourTable;
    std::vector<uint32_t> pixels; // 0xFFRRGGBB, width x height, top row first
};

// Pictures larger than this are refused as too big for memory.
constexpr uint64_t kMaxBmpPixels = 16u * 1024u * 1024u;
constexpr int kMaxBmpSide = 32767;

BmpResult DecodeBmp(std::span<const uint8_t> file, BmpImage& out);
BmpResult ReadBmpFile(const std::string& path, BmpImage& out);

} // namespace vistrel
