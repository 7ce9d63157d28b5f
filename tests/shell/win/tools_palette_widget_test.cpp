#include "shell/win/tools_palette_widget.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

#include "model/dravel.h"
#include "shell/shell_services.h"

namespace vistrel {
namespace {

QApplication& PaletteApp()
{
    static int argc = 1;
    static char name[] = "shell_win_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = qobject_cast<QApplication*>(QApplication::instance());
    if (!app)
        app = new QApplication(argc, argv);
    return *app;
}

void Send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

class ToolsPaletteWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PaletteApp();
        ColourDisplay = 1;
        GetToolsPaletteHooks() = ToolsPaletteHooks{};
        InitDravel(dravel, 1);
        window = std::make_unique<QWidget>();
        window->resize(300, 300);
    }
    void TearDown() override
    {
        window.reset();
        GetToolsPaletteHooks() = ToolsPaletteHooks{};
        ClearDravel(dravel);
        if (CurrentDravel == &dravel)
            SelectCurrentDravel(nullptr);
    }
    QImage Shot(QWidget& w)
    {
        QImage img(w.size(), QImage::Format_ARGB32);
        img.fill(Qt::magenta);
        w.render(&img);
        return img;
    }

    Dravel dravel{};
    std::unique_ptr<QWidget> window;
};

TEST_F(ToolsPaletteWidgetTest, PaintsTheCellsPressedAndNormal)
{
    ToolsPaletteWidget w(window.get(), &dravel);
    w.resize(kPaletteStripWidth, 260);
    const QImage img = Shot(w);
    // The dividing lines, the black cell frames, and the pressed first cell
    // on a darker ground than the second.
    EXPECT_EQ(img.pixelColor(35, 100), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(33, 100), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::black));
    const QColor pressedGround = img.pixelColor(3, 30);
    const QColor normalGround = img.pixelColor(3, 35 + 30);
    EXPECT_LT(pressedGround.lightness(), normalGround.lightness());
    // Six tools: cell 7 is blank.
    EXPECT_EQ(img.pixelColor(10, 6 * 35 + 15), QColor(Qt::white));
    // The pictures differ from tool to tool.
    EXPECT_NE(ToolsPaletteWidget::ToolImage(tkPoint, false), ToolsPaletteWidget::ToolImage(tkCompass, false));
}

TEST_F(ToolsPaletteWidgetTest, AClickChoosesTheToolAndHoldingOpensTheChooser)
{
    ToolsPaletteWidget w(window.get(), &dravel);
    w.resize(kPaletteStripWidth, 260);
    Send(&w, QEvent::MouseButtonPress, QPoint(10, 35 + 10), Qt::LeftButton);
    Send(&w, QEvent::MouseButtonRelease, QPoint(10, 35 + 10), Qt::NoButton);
    EXPECT_EQ(dravel.tool, tkPoint);
    EXPECT_EQ(w.palette().currentButton(), 2);
    EXPECT_EQ(w.chooser(), nullptr);

    // The straightedge button held: its chooser offers the variants; a
    // release over the third cell picks the line.
    Send(&w, QEvent::MouseButtonPress, QPoint(10, 3 * 35 + 10), Qt::LeftButton);
    EXPECT_EQ(dravel.tool, tkSegment);
    ToolChooserWidget chooser(window.get(), &w, 4);
    chooser.Track(QPoint(2 * 35 + 10, 10));
    EXPECT_EQ(chooser.hovered(), 2);
    chooser.Track(QPoint(3 * 35 + 10, 10));
    chooser.Finish();
    EXPECT_EQ(dravel.tool, tkLine);
    EXPECT_EQ(dravel.straightKind, strLine);
    const QImage img = Shot(w);
    EXPECT_EQ(img.pixelColor(0, 3 * 35), QColor(Qt::black));
}

} // namespace
} // namespace vistrel
