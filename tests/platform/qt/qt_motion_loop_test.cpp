// The motion loop on Qt: a command's own loop takes the mouse events queued
// for the pane one at a time while the pane keeps painting.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <vector>

#include "platform/qt/qt_motion_loop.h"
#include "tests/platform/qt/test_application.h"

namespace vistrel {
namespace {

class CountingPane : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
    }
};

void Post(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButtons buttons)
{
    Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QCoreApplication::postEvent(w, new QMouseEvent(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons,
                                                   Qt::NoModifier));
}

TEST(QtMotionLoop, TheLoopTakesQueuedMovesAndTheReleaseWhileThePanePaints)
{
    App();
    CountingPane pane;
    pane.resize(200, 150);
    pane.show();
    QCoreApplication::processEvents();
    pane.paints = 0;
    QtMotionLoop loop(&pane, POINT{10, 20});
    // Queued before the motion starts, as the window system would have them.
    Post(&pane, QEvent::MouseMove, QPoint(5, 6), Qt::LeftButton);
    Post(&pane, QEvent::MouseMove, QPoint(30, 40), Qt::LeftButton);
    Post(&pane, QEvent::MouseButtonRelease, QPoint(31, 41), Qt::NoButton);
    pane.update();
    loop.Capture(nullptr);
    EXPECT_TRUE(loop.IsButtonDown());

    std::vector<POINT> seen;
    MotionEvent e;
    int guard = 0;
    while (loop.IsButtonDown() && ++guard < 1000) {
        if (loop.TakeMouseMessage(e, true))
            seen.push_back(loop.CursorPosition());
    }
    loop.ReleaseCapture();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].x, 15);
    EXPECT_EQ(seen[0].y, 26);
    EXPECT_EQ(seen[1].x, 40);
    EXPECT_EQ(seen[2].y, 61);
    EXPECT_EQ(e.kind, MotionEventKind::buttonUp);
    EXPECT_FALSE(loop.IsButtonDown());
    // The pane was painted while the loop ran.
    EXPECT_GE(pane.paints, 1);
}

TEST(QtMotionLoop, AReleaseWaitingAtTheStartIsTaken)
{
    App();
    QWidget pane;
    pane.resize(50, 50);
    pane.show();
    QtMotionLoop loop(&pane);
    Post(&pane, QEvent::MouseButtonRelease, QPoint(3, 4), Qt::NoButton);
    loop.Capture(nullptr);
    EXPECT_TRUE(loop.TakeWaitingRelease());
    EXPECT_FALSE(loop.IsButtonDown());
    loop.ReleaseCapture();
}

TEST(QtMotionLoop, EventsOfOtherWidgetsPassBy)
{
    App();
    QWidget pane, other;
    pane.resize(50, 50);
    other.resize(50, 50);
    QtMotionLoop loop(&pane);
    Post(&other, QEvent::MouseMove, QPoint(3, 4), Qt::LeftButton);
    MotionEvent e;
    EXPECT_FALSE(loop.TakeMouseMessage(e, true));
}

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

// A scroll during a motion moves the origin: moves already delivered to the
// loop but not yet taken land in the view as it is when they are taken.
TEST(QtMotionLoop, EventsTakenAfterAScrollUseTheNewOrigin)
{
    App();
    CountingPane pane;
    pane.resize(200, 150);
    pane.show();
    QCoreApplication::processEvents();
    QtMotionLoop loop(&pane, POINT{0, 0});
    Post(&pane, QEvent::MouseMove, QPoint(5, 6), Qt::LeftButton);
    Post(&pane, QEvent::MouseMove, QPoint(7, 8), Qt::LeftButton);
    MotionEvent e;
    ASSERT_TRUE(loop.TakeMouseMessage(e, false));   // delivers both, takes the first
    EXPECT_EQ(e.position.x, 5);
    loop.SetOrigin(POINT{100, 50});
    ASSERT_TRUE(loop.TakeMouseMessage(e, false));
    EXPECT_EQ(e.position.x, 107);
    EXPECT_EQ(e.position.y, 58);
    EXPECT_EQ(loop.CursorPosition().x, 107);
}

} // namespace
} // namespace vistrel
