// The About box in the real program: a key during the first frames ends the
// show at once and reaches nothing else; left alone, the figure settles, the
// still picture shows and the credits begin to scroll until a click.
#include <QKeyEvent>
#include <QTimer>

#include "commands/tools_palette.h"
#include "shell/win/about_window.h"
#include "shell/win/dravel_pane.h"
#include "tests/shell/win/frame_test_support.h"

namespace vistrel {
namespace {

using namespace testing_frame;

TEST_F(RealFrameTest, AKeyDuringTheFirstFramesEndsTheAboutBoxAndGoesNowhereElse)
{
    MainFrame* frame = Start();
    DravelWindow* w = frame->ActiveDravelWindow();
    ASSERT_TRUE(w);
    ASSERT_EQ(w->dravel.tool, tkTranslateArrow);
    // F5 would choose the point tool.
    QApplication::postEvent(w->Pane()->viewport(), new QKeyEvent(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier));

    frame->FrameCommand(990, false);
    Pump();
    EXPECT_TRUE(LastAboutShow().interrupted);
    EXPECT_LE(LastAboutShow().framesShown, 1);
    EXPECT_FALSE(LastAboutShow().stillShown);
    EXPECT_EQ(w->dravel.tool, tkTranslateArrow);
    EXPECT_FALSE(QApplication::topLevelWidgets().contains(nullptr));
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_NE(top->objectName(), "AboutWindow");
}

TEST_F(RealFrameTest, LeftAloneTheAboutBoxSettlesShowsTheLogoAndScrollsTheCredits)
{
    MainFrame* frame = Start();
    QRect shown;
    QImage still;
    // Watched while the show runs: the still picture is kept when it shows,
    // and a click comes once the credits have begun to scroll.
    QTimer watch;
    watch.setInterval(20);
    bool clicked = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() != "AboutWindow")
                continue;
            shown = top->geometry();
            if (LastAboutShow().stillShown && LastAboutShow().creditSteps == 0)
                still = static_cast<AboutWindow*>(top)->Screen();
            if (LastAboutShow().creditSteps > 5 && !clicked) {
                clicked = true;
                QApplication::postEvent(top, new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5),
                                                             Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
            }
        }
    });
    watch.start();
    frame->FrameCommand(990, false);
    const AboutShowReport& r = LastAboutShow();
    EXPECT_EQ(r.framesShown, 41);
    EXPECT_TRUE(r.stillShown);
    EXPECT_GT(r.creditSteps, 0);
    EXPECT_TRUE(r.interrupted);
    EXPECT_GT(LoopsPerMs, 0);
    // Centred on the frame.
    const QRect f = frame->frameGeometry();
    EXPECT_EQ(shown.size(), QSize(344, 182));
    EXPECT_EQ(shown.topLeft(), QPoint((f.left() + f.right() + 1 - 344) / 2, (f.top() + f.bottom() + 1 - 182) / 2));
    // The settled figure is drawn where the logo has it: the star's colour
    // at its middle's side, the light grey inside the rhombus.
    ASSERT_FALSE(still.isNull());
    EXPECT_NE(QColor(still.pixel(107, 20)), QColor(192, 192, 192));
}

} // namespace
} // namespace vistrel
