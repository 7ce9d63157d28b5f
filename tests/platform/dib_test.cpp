// Packed DIBs, ".bmp" files and old device bitmaps read back pixel for pixel
// in every depth the presentations use; damaged ones refused at every cut;
// bitmaps scaled to a box by averaging and blending.
#include "platform/dib.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/raster_device_context.h"
#include "platform/fixed_text_metrics.h"

namespace vistrel {
namespace {

// Appends the low bytes of x, least significant first, as the format stores its numbers: Put(d,
// 40, 4) adds 28 00 00 00.
void Put(std::vector<uint8_t>& v, uint32_t x, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// A BITMAPINFOHEADER DIB of the given depth with rows as given (top row first).
std::vector<uint8_t> Dib(int w, int h, int bpp, const std::vector<std::vector<uint8_t>>& rowsTopFirst,
                         const std::vector<uint32_t>& palette = {}, bool topDown = false, uint32_t compression = 0,
                         const std::vector<uint32_t>& masks = {})
{
    std::vector<uint8_t> d;
    Put(d, 40, 4);
    Put(d, static_cast<uint32_t>(w), 4);
    // A negative height marks rows stored from the top down; -2 goes out as FE FF FF FF. The row
    // loop below must follow the same flag, or the picture stands on its head.
    Put(d, static_cast<uint32_t>(topDown ? -h : h), 4);
    Put(d, 1, 2);
    Put(d, static_cast<uint32_t>(bpp), 2);
    Put(d, compression, 4);
    Put(d, 0, 4);
    Put(d, 0, 4);
    Put(d, 0, 4);
    // The colour count sits at byte 32 of the header, where the test of hostile headers overwrites
    // it. It is 0 when there is no palette.
    Put(d, static_cast<uint32_t>(palette.size()), 4);
    Put(d, 0, 4);
    // The field masks stand between the 40-byte header and whatever follows, so they must go in
    // before the palette and the rows. They are given only with compression 3.
    for (uint32_t m : masks)
        Put(d, m, 4);
    for (uint32_t c : palette)
        Put(d, c, 4);
    // Each row is filled up to a multiple of four bytes: 9 pixels of 1 bit take 4 bytes, 2 pixels
    // of 24 bits take 8 instead of 6.
    const size_t stride = ((size_t(w) * bpp + 31) / 32) * 4;
    for (int y = 0; y < h; ++y) {
        // Without topDown the bottom row is stored first: for h = 2, y = 0 takes row 1.
        const std::vector<uint8_t>& row = rowsTopFirst[size_t(topDown ? y : h - 1 - y)];
        std::vector<uint8_t> r = row;
        r.resize(stride, 0);
        d.insert(d.end(), r.begin(), r.end());
    }
    return d;
}

const ColourRef kRed = Rgb(255, 0, 0), kGreen = Rgb(0, 255, 0), kBlue = Rgb(0, 0, 255);

struct DepthCase {
    const char* name;
    std::vector<uint8_t> bytes;
};

TEST(DibTest, EveryDepthReadsTheSameTwoByTwoPicture)
{
    // Top row red, green; bottom row blue, white.
    const std::vector<uint32_t> palette = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF};
    // In the 4-bit row 0x01 the high half is the left pixel, so it names colours 0 and 1. The
    // 16-bit words are low byte first: 00 7C is 0x7C00, all five red bits of 5-5-5, while 5-6-5
    // needs its masks to be told apart. The 24-bit and 32-bit pixels run blue, green, red.
    const DepthCase cases[] = {
        {"4-bit", Dib(2, 2, 4, {{0x01}, {0x23}}, palette)},
        {"8-bit", Dib(2, 2, 8, {{0, 1}, {2, 3}}, palette)},
        {"16-bit 5-5-5", Dib(2, 2, 16, {{0x00, 0x7C, 0xE0, 0x03}, {0x1F, 0x00, 0xFF, 0x7F}})},
        {"16-bit 5-6-5 fields", Dib(2, 2, 16, {{0x00, 0xF8, 0xE0, 0x07}, {0x1F, 0x00, 0xFF, 0xFF}}, {}, false, 3,
                                    {0xF800, 0x07E0, 0x001F})},
        {"24-bit", Dib(2, 2, 24, {{0, 0, 255, 0, 255, 0}, {255, 0, 0, 255, 255, 255}})},
        {"32-bit", Dib(2, 2, 32, {{0, 0, 255, 0, 0, 255, 0, 0}, {255, 0, 0, 0, 255, 255, 255, 0}})},
        {"24-bit top down", Dib(2, 2, 24, {{0, 0, 255, 0, 255, 0}, {255, 0, 0, 255, 255, 255}}, {}, true)},
    };
    for (const DepthCase& c : cases) {
        const Bitmap b = DecodeDib(c.bytes.data(), c.bytes.size());
        // A null bitmap ends the whole test here, before any pixel of it is asked for.
        ASSERT_FALSE(b.IsNull()) << c.name;
        EXPECT_EQ(b.Width(), 2) << c.name;
        EXPECT_EQ(b.PixelAt(0, 0), kRed) << c.name;
        EXPECT_EQ(b.PixelAt(1, 0), kGreen) << c.name;
        EXPECT_EQ(b.PixelAt(0, 1), kBlue) << c.name;
        EXPECT_EQ(b.PixelAt(1, 1), kWhite) << c.name;
    }
}

TEST(DibTest, OneBitPictureTakesItsTwoColours)
{
    // The highest bit is the leftmost pixel: 0xA0 is 1010 0000, so pixels 0 and 2 take colour 1,
    // white. The ninth pixel is the top bit of the second byte, which checks the step from one
    // byte to the next.
    const std::vector<uint8_t> d = Dib(9, 1, 1, {{0xA0, 0x80}}, {0x00000000, 0x00FFFFFF});
    const Bitmap b = DecodeDib(d.data(), d.size());
    ASSERT_FALSE(b.IsNull());
    EXPECT_EQ(b.PixelAt(0, 0), kWhite);
    EXPECT_EQ(b.PixelAt(1, 0), kBlack);
    EXPECT_EQ(b.PixelAt(2, 0), kWhite);
    EXPECT_EQ(b.PixelAt(8, 0), kWhite);
}

TEST(DibTest, EncodedBitmapReadsBackAndAsABmpFile)
{
    Bitmap b = Bitmap::Create(5, 3, false, kBlue);
    b.Pixels()[0] = 0xFF112233;
    // Index 14 is 2 * 5 + 4, the last pixel of the bottom row. With the first pixel also marked,
    // and three different channel values in each, flipped rows or swapped channels would show.
    b.Pixels()[14] = 0xFFAABBCC;
    const std::vector<uint8_t> dib = EncodeDib24(b);
    // Five pixels of 3 bytes make 15, padded to 16 a row; 24 bits need no palette, so the pixels
    // follow the header at once.
    EXPECT_EQ(dib.size(), 40u + 3 * 16);
    EXPECT_TRUE(DecodeDib(dib.data(), dib.size()).PixelsEqual(b));
    std::vector<uint8_t> file = {'B', 'M'};
    Put(file, static_cast<uint32_t>(14 + dib.size()), 4);
    Put(file, 0, 4);
    // The pixels begin at 14 + 40 = 54, after the file header and the DIB header.
    Put(file, 54, 4);
    file.insert(file.end(), dib.begin(), dib.end());
    EXPECT_TRUE(DecodeBmpFile(file.data(), file.size()).PixelsEqual(b));
    file[0] = 'X';
    EXPECT_TRUE(DecodeBmpFile(file.data(), file.size()).IsNull());
}

TEST(DibTest, EveryCutOfADibIsRefusedWithoutReadingPastIt)
{
    const std::vector<uint8_t> d = Dib(3, 3, 8, {{0, 1, 2}, {2, 1, 0}, {1, 1, 1}}, {0x00FF0000, 0x0000FF00, 0x000000FF});
    // The whole is 40 bytes of header, 12 of palette and 3 rows of 4, 64 in all, so the cuts fall
    // in every part. Even n = 63, which lacks only a padding byte of the last stored row, must be
    // refused.
    for (size_t n = 0; n < d.size(); ++n) {
        // A copy of exactly n bytes, so the sanitizer sees any read beyond it.
        std::vector<uint8_t> cut(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_TRUE(DecodeDib(cut.data(), cut.size()).IsNull()) << n;
    }
    EXPECT_FALSE(DecodeDib(d.data(), d.size()).IsNull());
}

TEST(DibTest, HostileHeadersAreRefused)
{
    struct Case {
        const char* name;
        int w, h, bpp;
        uint32_t compression;
    } cases[] = {
        {"zero width", 0, 2, 24, 0},
        {"huge", 100000, 100000, 24, 0},
        {"depth 7", 2, 2, 7, 0},
        {"run-length", 2, 2, 8, 1},
        {"fields on 24 bits", 2, 2, 24, 3},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> d;
        Put(d, 40, 4);
        Put(d, static_cast<uint32_t>(c.w), 4);
        Put(d, static_cast<uint32_t>(c.h), 4);
        Put(d, 1, 2);
        Put(d, static_cast<uint32_t>(c.bpp), 2);
        Put(d, c.compression, 4);
        // Fills the rest of the header with zeros and adds 4096 bytes, so that the small pictures
        // are refused for their headers and not for lack of data. The huge one would need 300000 *
        // 100000 bytes, a product that wraps in 32 bits.
        d.resize(40 + 4096, 0);
        EXPECT_TRUE(DecodeDib(d.data(), d.size()).IsNull()) << c.name;
    }
    // A colour count beyond the data.
    std::vector<uint8_t> d = Dib(1, 1, 8, {{0}}, {0x00FF0000});
    // Sets the count at byte 32 to 0x7FFFFFFF; at four bytes a colour, that size also overflows 32
    // bits.
    d[32] = 0xFF, d[33] = 0xFF, d[34] = 0xFF, d[35] = 0x7F;
    EXPECT_TRUE(DecodeDib(d.data(), d.size()).IsNull());
}

TEST(DibTest, DeviceBitmapsOfOneBitAndOfColour)
{
    // Five 16-bit words give type 0, width 10, height 2, 2 bytes per row, then one byte each for
    // planes and bits per pixel. The rows follow, top first: FF C0 sets all ten pixels of the
    // upper one, and a set bit reads as white.
    std::vector<uint8_t> mono = {0, 0, 10, 0, 2, 0, 2, 0, 1, 1, 0xFF, 0xC0, 0x00, 0x00};
    const Bitmap m = DecodeDeviceBitmap(mono.data(), mono.size());
    ASSERT_FALSE(m.IsNull());
    EXPECT_EQ(m.PixelAt(9, 0), kWhite);
    EXPECT_EQ(m.PixelAt(0, 1), kBlack);
    // One 24-bit pixel, blue first, in a row of 4 bytes whose last is padding.
    std::vector<uint8_t> colour = {0, 0, 1, 0, 1, 0, 4, 0, 1, 24, 0x10, 0x20, 0x30, 0};
    const Bitmap c = DecodeDeviceBitmap(colour.data(), colour.size());
    ASSERT_FALSE(c.IsNull());
    EXPECT_EQ(c.PixelAt(0, 0), Rgb(0x30, 0x20, 0x10));
    colour[6] = 0x7F;  // more bytes per row than the data holds
    EXPECT_TRUE(DecodeDeviceBitmap(colour.data(), colour.size()).IsNull());
    mono[8] = 2;  // two planes
    EXPECT_TRUE(DecodeDeviceBitmap(mono.data(), mono.size()).IsNull());
}

TEST(DibTest, ShrinkingAveragesAndGrowingBlends)
{
    // Left half black, right half white.
    Bitmap b = Bitmap::Create(4, 2, false, kWhite);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            b.Pixels()[y * 4 + x] = 0xFF000000;
    // Each new pixel covers a 2 by 2 block of one colour, so averaging must leave pure black and
    // pure white.
    const Bitmap half = ScaleBitmap(b, 2, 1);
    EXPECT_EQ(half.PixelAt(0, 0), kBlack);
    EXPECT_EQ(half.PixelAt(1, 0), kWhite);
    const Bitmap one = ScaleBitmap(b, 1, 1);
    // Four black and four white pixels average to 127.5, which is rounded up.
    EXPECT_EQ(one.PixelAt(0, 0), Rgb(128, 128, 128));
    // Two pixels grown to eight: the ends keep their colours, the middle blends.
    Bitmap pair = Bitmap::Create(2, 1, false, kWhite);
    pair.Pixels()[0] = 0xFF000000;
    const Bitmap wide = ScaleBitmap(pair, 8, 1);
    EXPECT_EQ(wide.PixelAt(0, 0), kBlack);
    EXPECT_EQ(wide.PixelAt(7, 0), kWhite);
    // The bounds are wide so as not to fix the exact weights: a linear blend between pixel centres
    // gives 4.5 * 2 / 8 - 0.5 = 0.625 of white, about 159.
    const int mid = RedOf(wide.PixelAt(4, 0));
    EXPECT_GT(mid, 64);
    EXPECT_LT(mid, 224);
    EXPECT_TRUE(ScaleBitmap(b, 4, 2).PixelsEqual(b));
    EXPECT_TRUE(ScaleBitmap(b, 0, 2).IsNull());
}

TEST(DibTest, FittingKeepsTheShape)
{
    const Bitmap b = Bitmap::Create(400, 100);
    // The longer side comes down to 100, a quarter, and the height follows from 100 to 25. A
    // picture already within the limit is not enlarged.
    const Bitmap f = FitBitmap(b, 100);
    EXPECT_EQ(f.Width(), 100);
    EXPECT_EQ(f.Height(), 25);
    EXPECT_TRUE(FitBitmap(b, 500).SameAs(b));
}

TEST(DibTest, StretchIntoARasterContextFillsTheBoxOnlyWithinTheClip)
{
    Bitmap target = Bitmap::Create(40, 30, false, kWhite);
    RasterDeviceContext dc(target, std::make_shared<FixedTextMetrics>(), true);
    // Logical 100 now falls on pixel 0, so the box below covers columns 5 to 24 and rows 5 to 14;
    // right and bottom edges are exclusive. The clip ends at logical 120, which leaves column 19
    // as the last one painted.
    dc.SetWindowOrg({100, 100});
    dc.IntersectClipRect({100, 100, 120, 130});
    // With a source of one colour, blending while stretching cannot change the result.
    Bitmap red = Bitmap::Create(2, 2, false, kRed);
    EXPECT_TRUE(dc.StretchBitmap({105, 105, 125, 115}, red));
    EXPECT_EQ(target.PixelAt(5, 5), kRed);
    EXPECT_EQ(target.PixelAt(19, 14), kRed);
    EXPECT_EQ(target.PixelAt(20, 10), kWhite);  // outside the clip
    EXPECT_EQ(target.PixelAt(4, 5), kWhite);
    EXPECT_EQ(target.PixelAt(10, 15), kWhite);
}

} // namespace
} // namespace vistrel
