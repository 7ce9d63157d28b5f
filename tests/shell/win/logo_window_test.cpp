// The start-up logo: the resource picture in the real start-up, a
// "logo8bit.bmp" beside the program on a deep screen (its colours seeding
// the program's palette), the resource picture again for a damaged file or a
// shallow screen, and the ways the logo goes away.
#include <QScreen>

#include <fstream>

#include "model/shell_hooks.h"
#include "render/object_colours.h"
#include "shell/win/logo_window.h"
#include "tests/shell/win/frame_test_support.h"

namespace vistrel {
namespace {

using namespace testing_frame;

// An 8-bit BMP of w x h whose colour table has entry i = (i, 255 - i, i / 2).
std::vector<uint8_t> EightBitBmp(int w, int h)
{
    const size_t stride = static_cast<size_t>((w + 3) / 4 * 4);
    const size_t offset = 14 + 40 + 256 * 4;
    std::vector<uint8_t> b(offset + stride * static_cast<size_t>(h), 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<uint32_t>(b.size()));
    put32(10, static_cast<uint32_t>(offset));
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    b[26] = 1;
    b[28] = 8;
    for (int i = 0; i < 256; ++i) {
        b[54 + i * 4] = static_cast<uint8_t>(i / 2);
        b[54 + i * 4 + 1] = static_cast<uint8_t>(255 - i);
        b[54 + i * 4 + 2] = static_cast<uint8_t>(i);
    }
    for (size_t i = offset; i < b.size(); ++i)
        b[i] = static_cast<uint8_t>(i % 256);
    return b;
}

class LogoWindowTest : public RealFrameTest {
protected:
    LogoWindowTest() { keepLogo = true; }
    void TearDown() override
    {
        CloseLogoWindow();
        RealFrameTest::TearDown();
    }
    void WriteLogo(const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(dir_ / "logo8bit.bmp", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

TEST_F(LogoWindowTest, TheStartUpShowsTheResourceLogoCentredUntilAClick)
{
    ASSERT_TRUE(Start());
    LogoWindow* logo = LogoWindow::Current();
    ASSERT_TRUE(logo);
    EXPECT_TRUE(logo->isVisible());
    EXPECT_TRUE(logo->UsesResourceBitmap());
    EXPECT_TRUE(logo->TimerRunning());
    EXPECT_EQ(logo->size(), QSize(344, 181));
    const QRect desk = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(logo->pos(), QPoint((desk.left() + desk.right() + 1 - 344) / 2, (desk.top() + desk.bottom() + 1 - 181) / 2));
    EXPECT_TRUE(InteractionModes & imLogoShown);
    // The frame keeps the activation.
    EXPECT_NE(QApplication::activeWindow(), logo);
    Click(logo, QPoint(20, 20));
    Pump();
    EXPECT_FALSE(LogoWindow::Current());
    EXPECT_FALSE(InteractionModes & imLogoShown);
    // Gone already: closing it again does nothing.
    CloseLogoWindow();
    shell::CloseLogoWindow();
}

TEST_F(LogoWindowTest, TheUsersFirstMenuAndTheFramesClosingTakeTheLogoAway)
{
    MainFrame* frame = Start();
    ASSERT_TRUE(LogoWindow::Current());
    QAction* open = MenuAction(frame, 24332);
    ASSERT_TRUE(open);
    emit qobject_cast<QMenu*>(open->parent())->aboutToShow();
    Pump();
    EXPECT_FALSE(LogoWindow::Current());

    ShowStartupLogo(24, dir_.string());
    ASSERT_TRUE(LogoWindow::Current());
    frame->close();
    Pump();
    EXPECT_FALSE(LogoWindow::Current());
}

TEST_F(LogoWindowTest, ALogoFileOnADeepScreenGivesItsPictureAndItsPalette)
{
    App();
    WriteLogo(EightBitBmp(400, 250));
    ShowStartupLogo(24, dir_.string());
    LogoWindow* logo = LogoWindow::Current();
    ASSERT_TRUE(logo);
    EXPECT_FALSE(logo->UsesResourceBitmap());
    EXPECT_EQ(logo->size(), QSize(400, 250));
    ASSERT_TRUE(logo->Loader());
    const std::vector<PaletteEntry> table = LogoColourTable();
    ASSERT_EQ(table.size(), 256u);
    EXPECT_EQ(table[7].red, 7);
    EXPECT_EQ(table[7].green, 248);
    EXPECT_EQ(table[7].blue, 3);
    EXPECT_EQ(table[7].flags, 0);
    // The painted window is the file's picture.
    const QImage shot = logo->grab().toImage();
    EXPECT_EQ(shot.pixel(0, 249), logo->Loader()->Bitmap().pixel(0, 249));

    // The program's palette takes the logo's last colours below position 64.
    GetPaletteServices().logoColourTable = LogoColourTable;
    InitObjectColours(8);
    ASSERT_TRUE(ProgramPalette);
    const PaletteEntry first = ProgramPalette->entries[0];   // position 10: entry 10 + 256 - 64
    EXPECT_EQ(first.red, 202);
    EXPECT_EQ(first.green, 53);
    GetPaletteServices().logoColourTable = nullptr;
}

TEST_F(LogoWindowTest, ADamagedFileOrAShallowScreenShowsTheResourceLogo)
{
    App();
    std::vector<uint8_t> damaged = EightBitBmp(40, 20);
    damaged[28] = 3;   // 3 bits per pixel
    WriteLogo(damaged);
    ShowStartupLogo(24, dir_.string());
    ASSERT_TRUE(LogoWindow::Current());
    EXPECT_TRUE(LogoWindow::Current()->UsesResourceBitmap());
    EXPECT_TRUE(LogoColourTable().empty());
    CloseLogoWindow();

    WriteLogo(EightBitBmp(40, 20));
    ShowStartupLogo(4, dir_.string());
    ASSERT_TRUE(LogoWindow::Current());
    EXPECT_TRUE(LogoWindow::Current()->UsesResourceBitmap());
    EXPECT_EQ(LogoWindow::Current()->size(), QSize(344, 181));
}

} // namespace
} // namespace vistrel
