#pragma once
// The About box: a borderless topmost window over the frame in which the
// logo's figure flies together, then the logo with the version and the free
// memory, then two credit lines that scroll by in turn, until any key or
// mouse press ends it. The whole show runs inside the command.
#include <QImage>
#include <QWidget>

namespace vistrel {

class AboutWindow : public QWidget {
    Q_OBJECT
public:
    // Centred on the frame's window rectangle, 344 x 182.
    explicit AboutWindow(const QRect& frameRect);

    // What the window shows now (the screen pixels of the old window).
    QImage& Screen() { return screen_; }
    void Show(const QImage& picture, QPoint at = QPoint(0, 0));

    static constexpr int kWidth = 344, kHeight = 182;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage screen_;
};

// The About command: makes the window, plays the show and destroys it.
void RunAboutBox(QWidget* frame);

// How many polls of the interruption fit in a millisecond; learned by the
// waits, it only grows.
extern uint16_t LoopsPerMs;

// The stages the last show reached, for the tests.
struct AboutShowReport {
    int framesShown = 0;
    bool stillShown = false;
    int creditSteps = 0;
    bool interrupted = false;
};
const AboutShowReport& LastAboutShow();

} // namespace vistrel
