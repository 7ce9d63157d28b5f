/*
 * Plays an animated show in a window of its own, and the call lasts until a press ends it or the
 * frames fail to load. Each picture is composed off screen, copied into the window's stored image
 * and painted at once. The waits between pictures deliver pending events, which is how a press
 * reaches the event filter and sets its flag. An interrupted wait returns true, and the steps
 * above it then return too. The poll rate and the report are globals; the report is cleared as a
 * show begins.
 */
#include "shell/win/about_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QThread>

#include <algorithm>

#include "model/messages.h"
#include "platform/system_memory.h"
#include "render/object_colours.h"
#include "shell/about_box.h"
#include "shell/preferences.h"
#include "shell/win/qt_pictures.h"
#include "shell/win/qt_text.h"

namespace vistrel {

// Zero means that no wait has measured a rate yet; Wait then goes by the clock alone.
uint16_t LoopsPerMs = 0;

namespace {

AboutShowReport Report;

constexpr unsigned kLogoBitmap = 2, kPlateBitmap = 1;
const QColor kLightGrey(192, 192, 192);
const QRect kFigureArea(59, 3, 155 - 59, 109 - 3);
const QRect kTextArea(200, 60, 343 - 200, 108 - 60);
const QRect kCreditStrip(12, 151, 328 - 12, 178 - 151);

// Any key or mouse press while the show runs ends it, and goes nowhere else.
class Interruption : public QObject {
public:
    Interruption() { qApp->installEventFilter(this); }
    ~Interruption() override { qApp->removeEventFilter(this); }
    bool pressed = false;

protected:
    // Installed on the application, so it sees events before the widgets do. Releases, moves and
    // wheel turns are swallowed without ending the show; paint events fall through, or the window
    // could not draw.
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            pressed = true;
            return true;
        case QEvent::KeyRelease:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ShortcutOverride:
            return true;
        default: return false;
        }
    }
};

class Show {
public:
    Show(AboutWindow& window, Interruption& stop) : w_(window), stop_(stop) {}

    bool Interrupted()
    {
        // The show does not return to the main event loop, so input is delivered here; without
        // this call the flag could not change. The button state also catches a left button already
        // held.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return stop_.pressed || (QGuiApplication::mouseButtons() & Qt::LeftButton);
    }

    // True when interrupted.
    bool Wait(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        // A second bound beside the clock. With 4 polls per millisecond learned, Wait(15) stops at
        // poll 61 even if 15 ms have not passed.
        const uint32_t limit = static_cast<uint32_t>(ms) * LoopsPerMs;
        uint32_t polls = 0;
        bool interrupted = false;
        while (true) {
            ++polls;
            interrupted = Interrupted();
            if (interrupted || clock.elapsed() > ms || (LoopsPerMs != 0 && polls > limit))
                break;
            QThread::usleep(200);
        }
        // A full wait teaches the rate: 60 polls in 15 ms give 4. A lower count leaves it alone,
        // and 65535 is the most the 16-bit value holds.
        if (!interrupted && ms > 0)
            LoopsPerMs = static_cast<uint16_t>(std::min<uint32_t>(65535, std::max<uint32_t>(LoopsPerMs, polls / ms)));
        return interrupted;
    }

    void DrawTextLines(QImage& into, uint64_t freeBytes)
    {
        QPainter p(&into);
        p.setFont(QApplication::font());
        const QFontMetrics m(p.font());
        const QString memory = FromGbk(FreeMemoryText(freeBytes));
        const QString version = VersionText.empty() ? QString() : FromGbk(ProductTitle + " " + VersionText);
        const int h = m.height();
        const int x = 327 - std::max(m.horizontalAdvance(memory), version.isEmpty() ? 0 : m.horizontalAdvance(version));
        p.setPen(QColor(255, 0, 255));
        // Both lines start at one x, so that the wider ends at 327. drawText takes a baseline,
        // hence the ascent. With a height of 16 the memory line spans 87 to 103 and the version 68
        // to 84.
        p.drawText(x, 103 - h + m.ascent(), memory);
        if (!version.isEmpty())
            p.drawText(x, 100 - 2 * h + m.ascent(), version);
    }

    QImage Background(bool cleared, uint64_t freeBytes)
    {
        QImage back(AboutWindow::kWidth, AboutWindow::kHeight, QImage::Format_RGB32);
        back.fill(kLightGrey);
        QPainter p(&back);
        p.drawImage(0, 0, ResourcePicture(kLogoBitmap));
        if (cleared)
            p.fillRect(kFigureArea, kLightGrey);
        p.fillRect(kTextArea, kLightGrey);
        // An image takes one painter at a time, and DrawTextLines opens its own.
        p.end();
        DrawTextLines(back, freeBytes);
        return back;
    }

    void Run()
    {
        // Read once, so that the moving frames and the still picture show the same amount.
        const uint64_t freeBytes = AvailableMemoryBytes();
        QImage back = Background(true, freeBytes);
        {
            QPainter p(&back);
            p.drawImage(48, 108, ResourcePicture(kPlateBitmap));
        }
        auto frames = LoadAboutFrames();
        if (!frames)
            return;
        const ColourRef c = ObjectColours[2 * 4];
        const QBrush colour(QColor(RedOf(c), GreenOf(c), BlueOf(c)));
        QImage frame(back.size(), QImage::Format_RGB32);
        for (const AboutFrame& f : *frames) {
            // Starts again from the clean background, which wipes the previous figure. The images
            // share pixels until the painter opens on frame, so back stays unpainted.
            frame = back;
            QPainter p(&frame);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(Qt::NoPen);
            auto polygon = [&](int from, int count) {
                QPolygon poly;
                for (int i = from; i < from + count; ++i)
                    poly << QPoint(f[static_cast<size_t>(i)].x, f[static_cast<size_t>(i)].y);
                return poly;
            };
            p.setBrush(colour);
            p.drawPolygon(polygon(0, 12));
            p.drawPolygon(polygon(16, 4));
            p.drawPolygon(polygon(20, 4));
            // Grey goes on last: these four points blank out part of the coloured shapes already
            // drawn.
            p.setBrush(kLightGrey);
            p.drawPolygon(polygon(12, 4));
            p.end();
            // All but the outermost pixel on each side.
            w_.Show(frame.copy(1, 1, AboutWindow::kWidth - 2, AboutWindow::kHeight - 2), QPoint(1, 1));
            ++Report.framesShown;
            if (Wait(15))
                return;
        }
        back = Background(false, freeBytes);
        w_.Show(back);
        Report.stillShown = true;
        if (Wait(4000))
            return;
        const QString credits[2] = {FromGbk(ResString(kStrCreditsFirst)), FromGbk(ResString(kStrCreditsSecond))};
        // Alternates 0 and 1 until an interruption. frame still holds an animation picture, but
        // the scroll uses just its strip and repaints that first.
        for (int i = 0;; i = 1 - i)
            if (ScrollCreditLine(frame, back, credits[i]))
                return;
    }

    // The line enters at the right edge and leaves past the strip's left
    // end, one pixel a step; true when interrupted.
    bool ScrollCreditLine(QImage& frame, const QImage& back, const QString& text)
    {
        const QFontMetrics m(QApplication::font());
        int x = AboutWindow::kWidth;
        const int y = (151 + 178 - m.height()) / 2;
        // Text 200 wide takes 554 steps, the last at x = -209, so its right end is at -9, past the
        // strip's left edge at 12.
        for (int steps = m.horizontalAdvance(text) + x + 10; steps > 0; --steps, --x) {
            {
                QPainter p(&frame);
                p.fillRect(kCreditStrip, kLightGrey);
                p.setClipRect(kCreditStrip);
                p.setPen(QColor(0, 0, 255));
                p.setFont(QApplication::font());
                p.drawText(x, y + m.ascent(), text);
            }
            w_.Show(frame.copy(kCreditStrip.adjusted(0, 0, -1, 0)), kCreditStrip.topLeft());
            ++Report.creditSteps;
            if (Interrupted() || Wait(6))
                return true;
        }
        w_.Show(back.copy(kCreditStrip), kCreditStrip.topLeft());
        return Wait(2500);
    }

private:
    AboutWindow& w_;
    Interruption& stop_;
};

} // namespace

const AboutShowReport& LastAboutShow() { return Report; }

AboutWindow::AboutWindow(const QRect& frameRect)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("AboutWindow");
    setFixedSize(kWidth, kHeight);
    // right() and bottom() are the last pixels inside, hence the + 1: a frame at 100 that is 1000
    // wide gives (100 + 1099 + 1 - 344) / 2 = 428.
    move((frameRect.left() + frameRect.right() + 1 - kWidth) / 2, (frameRect.top() + frameRect.bottom() + 1 - kHeight) / 2);
    screen_ = QImage(kWidth, kHeight, QImage::Format_RGB32);
    screen_.fill(kLightGrey);
}

void AboutWindow::Show(const QImage& picture, QPoint at)
{
    QPainter p(&screen_);
    p.drawImage(at, picture);
    p.end();
    // repaint() paints before it returns, so the picture is up before the next wait starts;
    // update() would only queue it.
    repaint();
}

void AboutWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, screen_);
}

void RunAboutBox(QWidget* frame)
{
    Report = {};
    // From the start: showing the window may deliver what is queued.
    Interruption stop;
    // With no frame, a rectangle of the window's own size at the origin centres it at 0, 0.
    const QRect rect = frame ? frame->frameGeometry() : QRect(0, 0, AboutWindow::kWidth, AboutWindow::kHeight);
    AboutWindow window(rect);
    window.show();
    window.raise();
    if (frame)
        frame->repaint();
    window.repaint();
    Show show(window, stop);
    show.Run();
    Report.interrupted = stop.pressed;
    // The press that ended the show has no further effect.
    QCoreApplication::removePostedEvents(nullptr, QEvent::KeyPress);
    QCoreApplication::removePostedEvents(nullptr, QEvent::KeyRelease);
    QCoreApplication::removePostedEvents(nullptr, QEvent::MouseButtonPress);
    QCoreApplication::removePostedEvents(nullptr, QEvent::MouseButtonRelease);
    QCoreApplication::removePostedEvents(nullptr, QEvent::MouseMove);
}

} // namespace vistrel
