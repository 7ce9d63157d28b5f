/*
 * Builds small BMP files in memory and checks what DecodeBmp makes of them: header values, colour
 * table, and pixels as 0xAARRGGBB with the top row first. MakeBmp turns a BmpSpec into bytes with
 * a colour table whose entries follow a fixed formula, and Entry repeats that formula to give the
 * expected pixel for an index. The tests go from plain rows of each depth through run-length data
 * and the older core header to damaged input, where the result code matters. The last one reads
 * through a real file.
 */
#include "platform/bmp_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace vistrel {
namespace {

// BMP fields are little-endian, so the low byte goes first; bits above the lowest 16 are dropped.
// The vector must already be long enough, as nothing here grows it.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A BMP file with an info header: colours entries (BGR0), then the pixel
// bytes given.
struct BmpSpec {
    int width = 4, height = 2, bits = 8;
    uint32_t compression = 0, used = 0, imageSize = 0;
    // Sets how many entries are really written, independently of used, which is only what the
    // header claims. Tests set the two apart to make a table that is too short.
    int tableEntries = -1;           // -1: 2^bits (none at 24)
    std::vector<uint8_t> pixels;
};

std::vector<uint8_t> MakeBmp(const BmpSpec& s)
{
    // At 8 bits this is 256 entries, so the pixels start at 14 + 40 + 256 * 4 = 1078. An explicit
    // 0 also counts as given and writes no table.
    const int entries = s.tableEntries >= 0 ? s.tableEntries : (s.bits == 24 ? 0 : 1 << s.bits);
    const size_t offset = 14 + 40 + static_cast<size_t>(entries) * 4;
    // Filled with zeros, so header fields not set below, and the fourth byte of each colour entry,
    // stay 0.
    std::vector<uint8_t> b(offset + s.pixels.size(), 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<uint32_t>(b.size()));
    Put32(b, 10, static_cast<uint32_t>(offset));
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<uint32_t>(s.width));
    // A negative height passes through the cast as two's complement: -2 is stored as 0xFFFFFFFE,
    // which is how the top-down case gets its header.
    Put32(b, 22, static_cast<uint32_t>(s.height));
    Put16(b, 26, 1);
    Put16(b, 28, static_cast<uint32_t>(s.bits));
    Put32(b, 30, s.compression);
    Put32(b, 34, s.imageSize);
    Put32(b, 46, s.used);
    for (int i = 0; i < entries; ++i) {
        // The three channels differ, so swapped channels show up as wrong values, and red equals
        // the index, so each of up to 256 entries is unique. The casts wrap the larger products:
        // entry 200 has blue 600 - 512 = 88.
        b[54 + i * 4] = static_cast<uint8_t>(i * 3);        // blue
        b[54 + i * 4 + 1] = static_cast<uint8_t>(i * 2);    // green
        b[54 + i * 4 + 2] = static_cast<uint8_t>(i);        // red
    }
    std::copy(s.pixels.begin(), s.pixels.end(), b.begin() + static_cast<std::ptrdiff_t>(offset));
    return b;
}

// The pixel expected for colour index i: opaque alpha, then red, green and blue by the same
// formula and wrapping as in MakeBmp. Entry(5) is 0xFF050A0F.
uint32_t Entry(int i) { return 0xFF000000u | (uint32_t(i) << 16) | (uint32_t(i * 2 & 0xFF) << 8) | uint32_t(i * 3 & 0xFF); }

TEST(BmpFileTest, AnEightBitFileGivesItsPixelsTopRowFirstAndItsColourTable)
{
    // Two rows of four bytes, the bottom row first in the file.
    BmpSpec s;
    s.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    BmpImage img;
    ASSERT_EQ(DecodeBmp(MakeBmp(s), img), kBmpLoaded);
    EXPECT_EQ(img.kind, bkRgb);
    EXPECT_EQ(img.width, 4);
    EXPECT_EQ(img.height, 2);
    // No used colours given at 8 bits: the whole table of 256.
    EXPECT_EQ(img.colourCount, 256);
    EXPECT_EQ(img.importantColours, 256);
    // The stored size of 0 is replaced by the bytes from the pixel offset to the end of the file,
    // here 8.
    EXPECT_EQ(img.imageSize, 8u);   // 0 in the header: the rest of the file
    ASSERT_EQ(img.colourTable.size(), 256u);
    EXPECT_EQ(img.colourTable[5], (BmpColour{5, 10, 15}));
    EXPECT_EQ(img.pixels, (std::vector<uint32_t>{Entry(5), Entry(6), Entry(7), Entry(8), Entry(1), Entry(2), Entry(3),
                                                 Entry(4)}));
}

TEST(BmpFileTest, OneFourAndTwentyFourBitRowsArePaddedToFourBytes)
{
    BmpSpec one;
    one.width = 3;
    one.height = 1;
    one.bits = 1;
    // The highest bit is the leftmost pixel, so 101 gives indices 1, 0, 1. Three bits fill one
    // byte, and three more pad the row to four.
    one.pixels = {0b10100000, 0, 0, 0};
    BmpImage img;
    ASSERT_EQ(DecodeBmp(MakeBmp(one), img), kBmpLoaded);
    EXPECT_EQ(img.pixels, (std::vector<uint32_t>{Entry(1), Entry(0), Entry(1)}));

    BmpSpec four;
    four.width = 3;
    four.height = 2;
    four.bits = 4;
    // The high half of a byte is the left pixel. With three pixels, the low half of the second
    // byte is unused, and two bytes of padding follow; 0x12, 0x30 is the bottom row 1, 2, 3.
    four.pixels = {0x12, 0x30, 0, 0, 0x45, 0x60, 0, 0};
    ASSERT_EQ(DecodeBmp(MakeBmp(four), img), kBmpLoaded);
    EXPECT_EQ(img.pixels, (std::vector<uint32_t>{Entry(4), Entry(5), Entry(6), Entry(1), Entry(2), Entry(3)}));

    // 24 bits: no colour table, and the picture is still made.
    BmpSpec rgb;
    rgb.width = 2;
    rgb.height = 1;
    rgb.bits = 24;
    // Pixels are stored as blue, green, red, so 0x10, 0x20, 0x30 becomes 0xFF302010. Two pixels
    // take 6 bytes, padded to 8.
    rgb.pixels = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0, 0};
    ASSERT_EQ(DecodeBmp(MakeBmp(rgb), img), kBmpLoaded);
    EXPECT_EQ(img.colourCount, 0);
    // The same img still held the 16 colours of the previous picture, so this also shows that a
    // decode replaces the old table instead of keeping it.
    EXPECT_TRUE(img.colourTable.empty());
    EXPECT_EQ(img.pixels, (std::vector<uint32_t>{0xFF302010u, 0xFF605040u}));
}

TEST(BmpFileTest, RunLengthPicturesOfEightAndFourBitsAreDecoded)
{
    BmpSpec rle8;
    rle8.width = 4;
    rle8.height = 2;
    rle8.compression = 1;
    // Bottom row: 3 x colour 9, then a literal run of one byte (padded);
    // end of line; top row: a move by 2, 2 x colour 7; end of picture.
    rle8.pixels = {3, 9, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 2, 0, 2, 7, 0, 1};
    BmpImage img;
    ASSERT_EQ(DecodeBmp(MakeBmp(rle8), img), kBmpLoaded);
    EXPECT_EQ(img.kind, bkRle8);
    const uint32_t black = 0xFF000000u;
    // Of the literal values only 1 still fits in the row of four after the three 9s; 2 and 3 are
    // dropped, yet they and the pad byte must be stepped over for the end of line to be found. The
    // two pixels passed over by the move come out as opaque black.
    EXPECT_EQ(img.pixels, (std::vector<uint32_t>{black, black, Entry(7), Entry(7), Entry(9), Entry(9), Entry(9), Entry(1)}));

    BmpSpec rle4;
    rle4.width = 4;
    rle4.height = 1;
    rle4.bits = 4;
    rle4.compression = 2;
    // In the 4-bit form one run byte holds two colours that alternate, so a run of 4 with 0x12
    // gives 1, 2, 1, 2.
    rle4.pixels = {4, 0x12, 0, 1};
    ASSERT_EQ(DecodeBmp(MakeBmp(rle4), img), kBmpLoaded);
    EXPECT_EQ(img.kind, bkRle4);
    EXPECT_EQ(img.pixels, (std::vector<uint32_t>{Entry(1), Entry(2), Entry(1), Entry(2)}));
}

TEST(BmpFileTest, RunsThatLeaveThePictureAreDroppedNotWritten)
{
    BmpSpec s;
    s.width = 2;
    s.height = 1;
    s.compression = 1;
    // A run of 255 in a row of two, a move far away, a literal run that
    // says it is longer than the data.
    s.pixels = {255, 4, 0, 2, 200, 200, 0, 5, 1};
    BmpImage img;
    ASSERT_EQ(DecodeBmp(MakeBmp(s), img), kBmpLoaded);
    // The first run fills both pixels and its other 253 are dropped. Nothing after it may change
    // them or read past the data, and the file still counts as loaded although its data has no end
    // code.
    EXPECT_EQ(img.pixels, (std::vector<uint32_t>{Entry(4), Entry(4)}));
}

TEST(BmpFileTest, ACoreHeaderFileHasThreeByteColourEntries)
{
    // File header of 14 bytes, core header of 12, two colours of 3 bytes, and one padded row of 4.
    // The file size field at offset 2 is left at 0, and the file must load all the same.
    std::vector<uint8_t> b(14 + 12 + 2 * 3 + 4, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 10, 14 + 12 + 6);
    // The header's own size selects its layout: 12 here, against 40 in MakeBmp. Width and height
    // are then 16-bit fields and the colours begin at byte 26.
    Put32(b, 14, 12);
    Put16(b, 18, 2);   // width
    Put16(b, 20, 1);   // height
    Put16(b, 22, 1);
    Put16(b, 24, 1);   // bits
    b[26] = 0x11, b[27] = 0x22, b[28] = 0x33;   // entry 0, BGR
    b[29] = 0x44, b[30] = 0x55, b[31] = 0x66;   // entry 1
    b[32] = 0b01000000;
    BmpImage img;
    ASSERT_EQ(DecodeBmp(b, img), kBmpLoaded);
    EXPECT_EQ(img.kind, bkCore);
    EXPECT_EQ(img.colourCount, 2);
    EXPECT_EQ(img.importantColours, 2);
    // BmpColour lists red first while the file stores blue first, so the bytes 0x44, 0x55, 0x66
    // appear reversed.
    EXPECT_EQ(img.colourTable[1], (BmpColour{0x66, 0x55, 0x44}));
    EXPECT_EQ(img.pixels, (std::vector<uint32_t>{0xFF332211u, 0xFF665544u}));
}

TEST(BmpFileTest, DamagedFilesGiveTheirResultCodes)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        BmpResult result;
    };
    BmpSpec ok;
    ok.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<uint8_t> good = MakeBmp(ok);
    // Copies the valid file and applies one change to it, so that a case fails for that change
    // alone. The specs below do the same where the layout itself must differ.
    auto with = [&](auto change) {
        std::vector<uint8_t> b = good;
        change(b);
        return b;
    };
    BmpSpec bitfields = ok;
    bitfields.compression = 3;
    BmpSpec tooManyColours = ok;
    tooManyColours.used = 300;
    // Claims 200 colours, which would end at 54 + 800 = 854, while the pixels already start at 54
    // + 10 * 4 = 94.
    BmpSpec shortTable = ok;
    shortTable.used = 200;
    shortTable.tableEntries = 10;
    BmpSpec rleWrongBits = ok;
    rleWrongBits.compression = 2;
    // An image size larger than the 8 bytes present is a read error. With the size left at 0, as
    // in fewPixels, the 3 bytes there are accepted as the size and the picture then fails for lack
    // of rows.
    BmpSpec bigImageSize = ok;
    bigImageSize.imageSize = 1000;
    BmpSpec fewPixels = ok;
    fewPixels.pixels = {1, 2, 3};
    BmpSpec sixteenBits = ok;
    sixteenBits.bits = 16;
    // Without this, MakeBmp would write a table of 1 << 16 entries.
    sixteenBits.tableEntries = 0;
    BmpSpec topDown = ok;
    topDown.height = -2;
    // 900 million pixels with only 8 bytes of data. The expected result is kBmpNoMemory and not
    // kBmpNoBitmap, so the size limit has to be tested before the row data is.
    BmpSpec huge = ok;
    huge.width = 30000;
    huge.height = 30000;
    const Case cases[] = {
        {"shorter than a file header", {'B', 'M', 0, 0}, kBmpNotBitmap},
        {"other letters", with([](auto& b) { b[0] = 'P'; }), kBmpNotBitmap},
        {"pixels inside the file header", with([](auto& b) { Put32(b, 10, 13); }), kBmpNotBitmap},
        {"pixels beyond the file", with([](auto& b) { Put32(b, 10, 100000); }), kBmpUnknownType},
        {"a 64-byte header", with([](auto& b) { Put32(b, 14, 64); }), kBmpUnknownType},
        {"a header cut short", with([](auto& b) { Put32(b, 10, 14 + 20); }), kBmpUnknownType},
        {"bit fields", MakeBmp(bitfields), kBmpUnknownType},
        {"more colours than the bits hold", MakeBmp(tooManyColours), kBmpUnknownType},
        {"a colour table beyond the pixels' offset", MakeBmp(shortTable), kBmpUnknownType},
        {"run length of the wrong depth", MakeBmp(rleWrongBits), kBmpUnknownType},
        {"16 bits per pixel", MakeBmp(sixteenBits), kBmpUnknownType},
        {"top-down rows", MakeBmp(topDown), kBmpUnknownType},
        {"zero width", with([](auto& b) { Put32(b, 18, 0); }), kBmpUnknownType},
        {"an image size beyond the file", MakeBmp(bigImageSize), kBmpReadError},
        {"fewer pixels than rows need", MakeBmp(fewPixels), kBmpNoBitmap},
        {"more pixels than memory allows", MakeBmp(huge), kBmpNoMemory},
    };
    for (const Case& c : cases) {
        // A new image for each case, so pixels found after a failure can only come from that
        // failed decode.
        BmpImage img;
        EXPECT_EQ(DecodeBmp(c.bytes, img), c.result) << c.what;
        if (c.result != kBmpLoaded) {
            EXPECT_TRUE(img.pixels.empty()) << c.what;
        }
    }
}

TEST(BmpFileTest, ReadingAFileOnDiskAndAMissingOne)
{
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vistrel_bmp_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    BmpSpec s;
    s.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<uint8_t> bytes = MakeBmp(s);
    {
        // The inner block closes the stream, which writes out its buffer before the file is read
        // back.
        std::ofstream out(dir / "logo8bit.bmp", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    BmpImage img;
    EXPECT_EQ(ReadBmpFile((dir / "logo8bit.bmp").string(), img), kBmpLoaded);
    EXPECT_EQ(img.width, 4);
    EXPECT_EQ(ReadBmpFile((dir / "missing.bmp").string(), img), kBmpNoFile);
    // On Linux opening a folder for reading can succeed, so a successful open alone does not prove
    // that there is a file. EXPECT is used for the reads so that a failure still reaches the
    // removal of the folder below.
    EXPECT_EQ(ReadBmpFile(dir.string(), img), kBmpNoFile);   // a folder is no file
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace vistrel
