/*
 * Turns the bytes of a BMP file into a table of colours and opaque pixels stored top row first.
 * ReadBmpFile loads the file within a size limit and hands the bytes to DecodeBmp, which checks
 * the headers, reads the colour table and then picks one of two pixel decoders by the compression
 * kind. Both decoders write through Canvas, which clips, looks up colours and flips the rows. The
 * order matters: the decoders rely on dimensions, bit count, colour table and pixel buffer being
 * set beforehand. Pixels are left filled only when the result is kBmpLoaded.
 */
#include "platform/bmp_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>

namespace vistrel {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40, kCoreHeaderSize = 12;

// Low byte first, with no bounds check: the caller must have made sure that at + 1 lies inside d.
// The bytes 42 4D give 0x4D42.
uint16_t U16(std::span<const uint8_t> d, size_t at) { return static_cast<uint16_t>(d[at] | (d[at + 1] << 8)); }
uint32_t U32(std::span<const uint8_t> d, size_t at)
{
    return static_cast<uint32_t>(d[at]) | (static_cast<uint32_t>(d[at + 1]) << 8) |
           (static_cast<uint32_t>(d[at + 2]) << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}

uint32_t Argb(const BmpColour& c) { return 0xFF000000u | (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue; }

// Writes pixels of the bottom-up row y (0 the bottom), clipped to the picture.
struct Canvas {
    BmpImage& image;
    void Put(int x, int y, uint32_t argb)
    {
        if (x < 0 || y < 0 || x >= image.width || y >= image.height)
            return;
        // Flips the row, since the file stores the bottom row first and pixels holds the top one
        // first. In a picture 4 wide and 3 high, x 1 of row 0 lands at (3 - 1 - 0) * 4 + 1 = 9.
        image.pixels[static_cast<size_t>(image.height - 1 - y) * static_cast<size_t>(image.width) +
                     static_cast<size_t>(x)] = argb;
    }
    uint32_t Colour(unsigned index) const
    {
        // A file may declare fewer colours than its bit count can address, so an index past the
        // table gives opaque black instead of a read outside it.
        return index < image.colourTable.size() ? Argb(image.colourTable[index]) : 0xFF000000u;
    }
};

bool DecodeUncompressed(std::span<const uint8_t> bits, BmpImage& img)
{
    const uint64_t rowBits = static_cast<uint64_t>(img.width) * static_cast<uint64_t>(img.bitCount);
    // Rows are padded to whole 32-bit words: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, so 16 bytes.
    const uint64_t stride = ((rowBits + 31) / 32) * 4;
    // This one check covers every read in the loops below, which index bits without further tests.
    if (stride * static_cast<uint64_t>(img.height) > bits.size())
        return false;
    Canvas c{img};
    for (int y = 0; y < img.height; ++y) {
        const size_t row = static_cast<size_t>(stride * static_cast<uint64_t>(y));
        for (int x = 0; x < img.width; ++x) {
            switch (img.bitCount) {
            // The leftmost pixel sits in the highest bit: x 10 reads byte 1 shifted right by 5. At
            // 4 bits the even x likewise takes the high half.
            case 1: c.Put(x, y, c.Colour((bits[row + x / 8] >> (7 - x % 8)) & 1)); break;
            case 4: c.Put(x, y, c.Colour((bits[row + x / 2] >> (x % 2 ? 0 : 4)) & 0xF)); break;
            case 8: c.Put(x, y, c.Colour(bits[row + x])); break;
            case 24: {
                const size_t at = row + static_cast<size_t>(x) * 3;
                c.Put(x, y, Argb({bits[at + 2], bits[at + 1], bits[at]}));
                break;
            }
            default: return false;
            }
        }
    }
    return true;
}

// Run-length data: pairs of a count and a value, or an escape (count 0)
// followed by 0 (end of line), 1 (end of picture), 2 (a move by two bytes)
// or n >= 3 (n literal pixels, padded to a word). What falls outside the
// picture is dropped; the data ending early ends the picture.
void DecodeRunLength(std::span<const uint8_t> bits, BmpImage& img, bool fourBits)
{
    Canvas c{img};
    int x = 0, y = 0;
    size_t at = 0;
    // Even positions take the high half of the byte, odd ones the low half, so a 4-bit run of 3
    // with value 0x12 paints colours 1, 2, 1.
    auto nibble = [](uint8_t v, int i) { return static_cast<unsigned>(i % 2 ? v & 0xF : v >> 4); };
    // A count and its value are read together, so a single byte left at the end stops the loop.
    while (at + 1 < bits.size() && y < img.height) {
        const uint8_t count = bits[at], value = bits[at + 1];
        at += 2;
        if (count > 0) {
            // A run never wraps to the next row; the rest of it is dropped and x waits at the edge
            // for an end of line or a move.
            for (int i = 0; i < count && x < img.width; ++i, ++x)
                c.Put(x, y, c.Colour(fourBits ? nibble(value, i) : value));
            continue;
        }
        switch (value) {
        case 0: x = 0; ++y; break;
        case 1: return;
        case 2:
            if (at + 1 >= bits.size())
                return;
            // Moves go only right and up, as both bytes are unsigned. Pixels skipped over keep the
            // black the buffer was filled with.
            x += bits[at];
            y += bits[at + 1];
            at += 2;
            break;
        default: {
            // At 4 bits two pixels share a byte, rounded up: 5 literals take 3 bytes, and the
            // padding below makes that 4.
            const size_t bytes = fourBits ? (value + 1u) / 2u : value;
            if (at + bytes > bits.size())
                return;
            for (int i = 0; i < value; ++i, ++x)
                c.Put(x, y, c.Colour(fourBits ? nibble(bits[at + static_cast<size_t>(i) / 2], i) : bits[at + i]));
            at += bytes + (bytes % 2);
            break;
        }
        }
    }
}

} // namespace

BmpResult DecodeBmp(std::span<const uint8_t> file, BmpImage& out)
{
    out = BmpImage{};
    if (file.size() < kFileHeaderSize || U16(file, 0) != 0x4D42)
        return kBmpNotBitmap;
    const uint32_t offset = U32(file, 10);
    if (offset < kFileHeaderSize)
        return kBmpNotBitmap;
    // The header and the colour table lie between the file header and the pixels.
    if (offset > file.size())
        return kBmpUnknownType;
    // Limiting the header to the bytes before the pixel offset keeps the colour table from running
    // into the pixel data.
    const std::span<const uint8_t> header = file.subspan(kFileHeaderSize, offset - kFileHeaderSize);
    if (header.size() < 4)
        return kBmpUnknownType;
    const uint32_t headerSize = U32(header, 0);
    size_t entrySize = 0;
    if (headerSize == kInfoHeaderSize && header.size() >= kInfoHeaderSize) {
        // Read as signed, so a negative height, which marks a top-down picture, is caught by the
        // size check further down.
        const int32_t width = static_cast<int32_t>(U32(header, 4)), height = static_cast<int32_t>(U32(header, 8));
        out.bitCount = U16(header, 14);
        switch (U32(header, 16)) {
        case 0: out.kind = bkRgb; break;
        case 1: out.kind = bkRle8; break;
        case 2: out.kind = bkRle4; break;
        default: return kBmpUnknownType;
        }
        out.width = width;
        out.height = height;
        out.imageSize = U32(header, 20);
        const uint32_t used = U32(header, 32);
        out.importantColours = static_cast<int>(std::min<uint32_t>(U32(header, 36), 256));
        // A used count of 0 means the full table, 256 entries at 8 bits. The cap at 65536 only
        // keeps the cast to int in range; oversized counts are refused below.
        if (out.bitCount == 24)
            out.colourCount = 0;
        else if (out.bitCount == 1 || out.bitCount == 4 || out.bitCount == 8)
            out.colourCount = used == 0 ? 1 << out.bitCount : static_cast<int>(std::min<uint32_t>(used, 1u << 16));
        else
            return kBmpUnknownType;
        if ((out.kind == bkRle8 && out.bitCount != 8) || (out.kind == bkRle4 && out.bitCount != 4))
            return kBmpUnknownType;
        if (out.colourCount > (1 << out.bitCount) && out.bitCount < 24)
            return kBmpUnknownType;
        entrySize = 4;
    } else if (headerSize == kCoreHeaderSize && header.size() >= kCoreHeaderSize) {
        out.kind = bkCore;
        out.width = U16(header, 4);
        out.height = U16(header, 6);
        out.bitCount = U16(header, 10);
        if (out.bitCount != 1 && out.bitCount != 4 && out.bitCount != 8 && out.bitCount != 24)
            return kBmpUnknownType;
        out.colourCount = out.bitCount == 24 ? 0 : 1 << out.bitCount;
        out.importantColours = 0;
        out.imageSize = 0;
        // Core tables hold three bytes per colour, without the fourth filler byte of the info
        // form.
        entrySize = 3;
    } else {
        return kBmpUnknownType;
    }
    // Only bottom-up pictures of a sensible size.
    if (out.width <= 0 || out.height <= 0 || out.width > kMaxBmpSide || out.height > kMaxBmpSide)
        return kBmpUnknownType;
    // Needed besides the side limit, since two sides of 32767 would still ask for about a billion
    // pixels.
    if (static_cast<uint64_t>(out.width) * static_cast<uint64_t>(out.height) > kMaxBmpPixels)
        return kBmpNoMemory;
    if (out.importantColours == 0)
        out.importantColours = out.colourCount;
    // Uncompressed files may leave the size at 0; everything from the pixel offset to the end of
    // the file is then taken.
    if (out.imageSize == 0)
        out.imageSize = static_cast<uint32_t>(file.size() - offset);

    const size_t tableAt = headerSize;
    const size_t tableBytes = static_cast<size_t>(out.colourCount) * entrySize;
    if (tableAt + tableBytes > header.size())
        return kBmpUnknownType;
    for (int i = 0; i < out.colourCount; ++i) {
        const size_t e = tableAt + static_cast<size_t>(i) * entrySize;
        // Stored as blue, green, red, hence the reversed indexes.
        out.colourTable.push_back({header[e + 2], header[e + 1], header[e]});
    }

    if (out.imageSize > file.size() - offset)
        return kBmpReadError;
    const std::span<const uint8_t> bits = file.subspan(offset, out.imageSize);
    try {
        // Starts out opaque black, which is what remains wherever run-length data skips pixels or
        // ends early.
        out.pixels.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0xFF000000u);
    } catch (const std::bad_alloc&) {
        return kBmpNoMemory;
    }
    if (out.kind == bkRle8 || out.kind == bkRle4) {
        DecodeRunLength(bits, out, out.kind == bkRle4);
    } else if (!DecodeUncompressed(bits, out)) {
        // Fewer pixel bytes than the picture needs: the bitmap cannot be made.
        out.pixels.clear();
        return kBmpNoBitmap;
    }
    return kBmpLoaded;
}

BmpResult ReadBmpFile(const std::string& path, BmpImage& out)
{
    out = BmpImage{};
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return kBmpNoFile;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return kBmpNoFile;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0)
        return kBmpReadError;
    // Pixels and tables together can never need more than this.
    constexpr std::streamoff kMaxFile = static_cast<std::streamoff>(kMaxBmpPixels) * 4 + (1 << 20);
    // Tested before the buffer is allocated, so a huge file costs no memory.
    if (size > kMaxFile)
        return kBmpNoMemory;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size))
        return kBmpReadError;
    return DecodeBmp(bytes, out);
}

} // namespace vistrel
