// Save As ".wmf" in the real program: the placeable metafile it writes is
// drawn by LibreOffice (converted to PNG headless) with the figure where it
// belongs, and libwmf's converter accepts it.
#include <QImage>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

#include <cctype>

#include "model/object_list.h"
#include "platform/metafile_records.h"
#include "shell/preferences.h"
#include "tests/shell/win/output_test_support.h"
#include "tests/shell/win/window_test_helpers.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

using namespace testing_frame;
using namespace testing_output;

class PictureExportWindowTest : public DrawingAtSizeTest<480, 360> {
protected:
    // Save As with the metafile type chosen in the file dialog.
    std::string SaveAsMetafile(const char* name)
    {
        const std::string path = PathOf(name);
        InstallSaveFileChooser([path](QWidget*, const SaveAsRequest&, bool& exportChosen) {
            exportChosen = true;
            return path;
        });
        window_->Command(cmSaveAs, false);
        Pump();
        return path;
    }
};

TEST_F(PictureExportWindowTest, SaveAsMetafileWritesAPlaceableMetafileAndSaysItCannotBeReopened)
{
    test::RecordingMessageBox box;
    BuildFigure(window_);
    const std::string path = SaveAsMetafile("figure.wmf");
    const std::string bytes = ReadFile(path);
    ASSERT_GT(bytes.size(), 22u + 18u);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    EXPECT_EQ(data[0], 0xD7);
    EXPECT_EQ(data[1], 0xCD);
    EXPECT_EQ(data[2], 0xC6);
    EXPECT_EQ(data[3], 0x9A);
    const std::optional<ParsedMetafile> m = ParseMetafile(data, bytes.size());
    ASSERT_TRUE(m);
    ASSERT_TRUE(m->placeable);
    // The objects' extent, inflated by 3 (no line or ray in the figure).
    EXPECT_LE(m->box.left, 40 - 3);
    EXPECT_LE(m->box.top, 40 - 3);
    EXPECT_GE(m->box.right, 300 + 3);
    EXPECT_GE(m->box.bottom, 220 + 3);
    ASSERT_FALSE(box.shown().empty());
    EXPECT_NE(box.last().TextUtf8().find("中 介 文 件"), std::string::npos);
    // The window keeps its name: the drawing was not saved as itself.
    EXPECT_NE(window_->fileName, path);
}

TEST_F(PictureExportWindowTest, TheMetafileShowsTheFigureInLibreOfficeAndLibwmfReadsIt)
{
    VISTREL_NEED_TOOL("soffice");
    VISTREL_NEED_TOOL("wmf2svg");
    test::RecordingMessageBox box;
    BuildFigure(window_);
    const std::string path = SaveAsMetafile("figure.wmf");
    const std::string bytes = ReadFile(path);
    ASSERT_TRUE(ParseMetafile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));

    const std::string profile = "file://" + (dir_ / "lo-profile").string();
    const std::string convert = "cd '" + dir_.string() + "' && timeout 240 soffice -env:UserInstallation=" + profile +
                                " --headless --convert-to png --outdir '" + dir_.string() + "' '" + path +
                                "' >/dev/null 2>&1";
    ASSERT_EQ(RunCommand(convert), 0);
    QImage png;
    ASSERT_TRUE(png.load(QString::fromStdString((dir_ / "figure.png").string())));
    png = OnWhite(png);
    // The page holds the picture somewhere: its ink is the figure's ink,
    // from the square's corner points to the segment's end point and the
    // circle's bottom.
    const RECT inkBox{38, 38, 303, 221};
    const std::optional<QRect> ink = InkBounds(png);
    ASSERT_TRUE(ink);
    EXPECT_NEAR(double(ink->width()) / ink->height(), double(inkBox.right - inkBox.left) / (inkBox.bottom - inkBox.top),
                0.05);
    const QImage figure = png.copy(*ink);
    const RECT wbox = inkBox;

    // Inside the square: the interior's colour, neither white nor black.
    const QRgb inside = PixelOfDrawing(figure, wbox, 80, 80);
    EXPECT_FALSE(IsWhite(inside));
    EXPECT_FALSE(IsDark(inside));
    // The thick segment, and white just above and below it.
    EXPECT_TRUE(DarkNear(figure, wbox, 230, 80, 2));
    EXPECT_TRUE(IsWhite(PixelOfDrawing(figure, wbox, 230, 60)));
    EXPECT_TRUE(IsWhite(PixelOfDrawing(figure, wbox, 230, 100)));
    // The circle's rim left and right of its centre, white at the centre.
    bool rim = false;
    for (int d = -3; d <= 3 && !rim; ++d)
        rim = !IsWhite(PixelOfDrawing(figure, wbox, 190 + d, 180));
    EXPECT_TRUE(rim);
    EXPECT_TRUE(IsWhite(PixelOfDrawing(figure, wbox, 230, 160)));
    // Empty paper between the square and the circle.
    EXPECT_TRUE(IsWhite(PixelOfDrawing(figure, wbox, 150, 180)));

    const std::string svg = (dir_ / "figure.svg").string();
    ASSERT_EQ(RunCommand("timeout 60 wmf2svg -o '" + svg + "' '" + path + "' >/dev/null 2>&1"), 0);
    const std::string text = ReadFile(svg);
    EXPECT_NE(text.find("<svg"), std::string::npos);
    EXPECT_NE(text.find("polygon"), std::string::npos);
}


// The angle's text is written as GBK, the font's character set: the degree
// sign reaches LibreOffice (the PDF it makes) as a degree sign, and libwmf
// finds GBK's two bytes for it, not a lone lead byte.
TEST_F(PictureExportWindowTest, AMeasuredAngleKeepsItsDegreeSignInTheMetafile)
{
    VISTREL_NEED_TOOL("soffice");
    VISTREL_NEED_TOOL("wmf2svg");
    VISTREL_NEED_TOOL("pdftotext");
    test::RecordingMessageBox box;
    const std::vector<GeoObject*> p = MakePoints(window_, {QPoint(60, 200), QPoint(160, 200), QPoint(220, 100)});
    DeselectAll();
    for (GeoObject* o : p)
        AddToSelection(o);
    ASSERT_TRUE(ChooseMenuCommand(frame_, 608));
    const std::string path = SaveAsMetafile("angle.wmf");

    const std::string profile = "file://" + (dir_ / "lo-profile").string();
    ASSERT_EQ(RunCommand("cd '" + dir_.string() + "' && timeout 240 soffice -env:UserInstallation=" + profile +
                         " --headless --convert-to pdf --outdir '" + dir_.string() + "' '" + path + "' >/dev/null 2>&1"),
              0);
    const std::string text = (dir_ / "angle.txt").string();
    ASSERT_EQ(RunCommand("pdftotext '" + (dir_ / "angle.pdf").string() + "' '" + text + "'"), 0);
    const std::string shown = ReadFile(text);
    EXPECT_NE(shown.find("ABC = "), std::string::npos) << shown;
    EXPECT_NE(shown.find("\xC2\xB0"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("\xEF\xBF\xBD"), std::string::npos) << shown;

    const std::string svg = (dir_ / "angle.svg").string();
    ASSERT_EQ(RunCommand("timeout 60 wmf2svg -o '" + svg + "' '" + path + "' >/dev/null 2>&1"), 0);
    const std::string drawn = ReadFile(svg);
    const size_t value = drawn.find("\xA1\xE3</text>");
    ASSERT_NE(value, std::string::npos) << drawn;
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(drawn[value - 1])));
}

} // namespace
} // namespace vistrel
