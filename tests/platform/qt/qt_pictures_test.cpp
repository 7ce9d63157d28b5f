// Pictures through Qt: image files decoded with transparency over white, a
// stretched DIB in a metafile played where it was put, and the clipboard's
// object stream, images and copied files as other programs offer them.
#include "platform/qt/qt_pictures.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <tuple>

#include "platform/fixed_text_metrics.h"
#include "platform/metafile_device_context.h"
#include "platform/qt/metafile_painter.h"
#include "platform/qt/qt_clipboard.h"
#include "tests/platform/qt/test_application.h"
#include "tests/support/bitmap_file_bytes.h"

namespace vistrel {
namespace {

std::vector<uint8_t> Png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

TEST(QtPicturesTest, ImageFilesDecodeWithTransparencyOverWhite)
{
    App();
    QImage image(4, 2, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    image.setPixel(0, 0, qRgba(255, 0, 0, 255));
    const std::vector<uint8_t> png = Png(image);
    const Bitmap b = DecodePictureFile(png.data(), png.size());
    ASSERT_FALSE(b.IsNull());
    EXPECT_EQ(b.PixelAt(0, 0), Rgb(255, 0, 0));
    EXPECT_EQ(b.PixelAt(3, 1), kWhite);
    EXPECT_TRUE(DecodePictureFile(png.data(), png.size() / 2).IsNull());
    const std::vector<uint8_t> back = EncodePng(b);
    EXPECT_TRUE(DecodePictureFile(back.data(), back.size()).PixelsEqual(b));
}

// A bitmap file of width x height whose pixel data has the given length,
// whatever the header says.
std::vector<uint8_t> BmpClaiming(int32_t width, int32_t height, uint32_t compression, size_t pixelBytes)
{
    return test::BitmapFileClaiming(width, height, compression, std::vector<uint8_t>(pixelBytes, 0x40));
}

// A bitmap whose header claims more rows than its bytes hold is refused
// before anything of its size is made; a picture is decoded no larger than
// asked, its shape kept.
TEST(QtPicturesTest, BitmapsThatClaimMoreThanTheyHoldAreRefusedAndPicturesComeNoLargerThanAsked)
{
    App();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int width, height;   // 0: refused
    };
    const Case cases[] = {
        {"rows as the header says", BmpClaiming(6, 4, 0, 4 * 20), 6, 4},
        {"rows upside down", BmpClaiming(6, -4, 0, 4 * 20), 6, 4},
        {"millions of rows claimed, four held", BmpClaiming(6, 3014660, 0, 80), 0, 0},
        {"one row short", BmpClaiming(6, 4, 0, 3 * 20), 0, 0},
        {"runs that cannot fill the picture", BmpClaiming(4000, 4000, 1, 64), 0, 0},
    };
    for (const Case& c : cases) {
        const Bitmap b = DecodePictureFile(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(b.IsNull(), c.width == 0) << c.what;
        if (!b.IsNull()) {
            EXPECT_EQ(b.Width(), c.width) << c.what;
            EXPECT_EQ(b.Height(), c.height) << c.what;
        }
    }
    QImage wide(300, 120, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    const std::vector<uint8_t> png = Png(wide);
    for (const auto& [side, w, h] : {std::tuple{0, 300, 120}, {500, 300, 120}, {60, 60, 24}, {1, 1, 1}}) {
        const Bitmap b = DecodePictureFile(png.data(), png.size(), side);
        ASSERT_FALSE(b.IsNull()) << side;
        EXPECT_EQ(b.Width(), w) << side;
        EXPECT_EQ(b.Height(), h) << side;
    }
}

TEST(QtPicturesTest, AStretchedBitmapInAMetafilePlaysWhereItWasPut)
{
    App();
    MetafileDeviceContext dc(std::make_shared<FixedTextMetrics>());
    dc.SetWindowExt({100, 100});
    Bitmap b = Bitmap::Create(2, 2, false, Rgb(0, 0, 255));
    b.Pixels()[0] = 0xFFFF0000;  // top-left red
    ASSERT_TRUE(dc.StretchBitmap({20, 20, 60, 60}, b));
    const std::vector<uint8_t> bytes = dc.Close();
    const std::optional<ParsedMetafile> m = ParseMetafile(bytes.data(), bytes.size());
    ASSERT_TRUE(m);
    const Bitmap shown = RenderMetafileBitmap(*m, {0, 0, 100, 100}, 100, 100);
    ASSERT_FALSE(shown.IsNull());
    EXPECT_EQ(shown.PixelAt(10, 10), kWhite);
    EXPECT_EQ(shown.PixelAt(25, 25), Rgb(255, 0, 0));
    EXPECT_EQ(shown.PixelAt(55, 55), Rgb(0, 0, 255));
    EXPECT_EQ(shown.PixelAt(70, 70), kWhite);
}

TEST(QtPicturesTest, TheClipboardOffersObjectsImagesAndFiles)
{
    App();
    QtClipboard clip;
    ASSERT_TRUE(clip.PutObjectStream({1, 2, 3}, true));
    ASSERT_TRUE(clip.PutImage(Bitmap::Create(3, 3, false, Rgb(0, 200, 0)), false));
    EXPECT_TRUE(clip.HasObjectStream());
    EXPECT_EQ(clip.GetObjectStream(), (std::vector<uint8_t>{1, 2, 3}));
    ASSERT_TRUE(clip.HasImage());
    EXPECT_EQ(clip.GetImage()->PixelAt(1, 1), Rgb(0, 200, 0));
    EXPECT_FALSE(clip.HasPicture());

    // What a file manager's copy and an image editor put there.
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(QString::fromUtf8("/tmp/讲义.pdf")), QUrl("https://example.org/x.png")});
    QGuiApplication::clipboard()->setMimeData(data);
    EXPECT_EQ(clip.GetFiles(), std::vector<std::string>{"/tmp/讲义.pdf"});
    EXPECT_FALSE(clip.HasObjectStream());
    QImage shot(5, 4, QImage::Format_RGB32);
    shot.fill(qRgb(10, 20, 30));
    QGuiApplication::clipboard()->setImage(shot);
    ASSERT_TRUE(clip.GetImage());
    EXPECT_EQ(clip.GetImage()->Width(), 5);
    EXPECT_EQ(clip.GetImage()->PixelAt(4, 3), Rgb(10, 20, 30));
    EXPECT_TRUE(clip.GetFiles().empty());
}

} // namespace
} // namespace vistrel
