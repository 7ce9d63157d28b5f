/*
 * Shows the status text in a panel that is either docked at the bottom left of its dock widget or
 * floating as a tool window of the frame. Text comes in through the sink that the constructor
 * installs and ends in SetText. The mouse handlers share one state, gesture_: press, release,
 * press and release in time make a double click, which docks a floating panel, while holding too
 * long or leaving the box makes Expired tear the panel off and start a drag. Dock, Float and a
 * resize report through Notify, so that the owner can react to the new placement.
 */
#include "shell/win/status_panel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include "model/shell_hooks.h"
#include "shell/preferences.h"
#include "shell/status_prompt.h"
#include "shell/win/qt_text.h"
#include "shell/win/text_style_dialogs.h"

namespace vistrel {

namespace {

// The panel that receives the status text: the one constructed last. The sink looks here at each
// call, so it holds no panel of its own.
StatusPanel* Live = nullptr;

constexpr int kDockedPrompt = 37, kFloatingPrompt = 38;

// The style's face, size, bold and italic, as every text of the program makes them.
QFont StyleFont(TextStyle style)
{
    // The style is a copy, so the 9 points used for a missing size do not reach the preferences.
    if (style.pointSize <= 0)
        style.pointSize = 9;
    return QtFontOfStyle(style);
}

// The result is a score that IsWithinDockingSnap adds up over both axes, with 2 as the limit: near
// on both gives 1 + 1 and passes, far on one gives at least 5 and fails even when the other
// matches exactly.
int SnapDistance(int a, int b)
{
    if (a == b)
        return 0;
    return a >= b - StatusPanel::kSnapDistance && a <= b + StatusPanel::kSnapDistance ? 1 : 5;
}

constexpr Qt::WindowFlags kFloatingFlags =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;

} // namespace

bool IsWithinDockingSnap(QPoint p, QPoint c) { return SnapDistance(p.y(), c.y()) + SnapDistance(p.x(), c.x()) <= 2; }

StatusPanel::StatusPanel(QWidget* dock, int width, int indent)
    : QWidget(dock), dock_(dock), indent_(indent), width_(width)
{
    setObjectName("QDVStatusWindow");
    // Qt does not clear the background of an opaque widget, so paintEvent has to cover the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(true);
    const int h = std::max(QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent), 16);
    // The height must be set before FitFont, which measures the font against it.
    setFixedHeight(h);
    resize(width_, h);
    FitFont();
    Live = this;
    InstallStatusTextSink([](const std::string& text, uint8_t flag) {
        if (Live)
            Live->SetText(text, flag != 0);
    });
    // Takes over the text that was set before this panel existed.
    SetText(LastStatusText, LastStatusFlag != 0);
    connect(&gestureTimer_, &QTimer::timeout, this, [this] { Expired(); });
}

StatusPanel::~StatusPanel()
{
    // A panel constructed later has taken over Live and the sink; then both are left alone.
    if (Live == this) {
        Live = nullptr;
        InstallStatusTextSink({});
    }
}

QSize StatusPanel::sizeHint() const { return {width_, height()}; }

// The font is made smaller step by step until it fits the panel's height; the
// smaller size is kept in the preferences.
void StatusPanel::FitFont()
{
    TextStyle& style = Prefs.statusPanelStyle;
    while (true) {
        font_ = StyleFont(style);
        const QFontMetrics m(font_);
        textTop_ = (height() - m.ascent() - m.descent()) / 2;
        // The text needs at least two spare pixels: with height 16, ascent 12 and descent 3,
        // textTop_ is 1 / 2 = 0 and the font shrinks. Sizes go down by a seventh, at least 1, as
        // in 16, 14, 12, 11. A size below 8 is accepted whether it fits or not, which ends the
        // loop.
        if (textTop_ > 0 || style.pointSize < 8)
            break;
        style.pointSize = static_cast<int16_t>(style.pointSize - std::max(1, style.pointSize / 7));
        Prefs.dirty = 1;
    }
}

void StatusPanel::SetText(const std::string& gbk, bool highlighted)
{
    text_ = gbk;
    highlighted_ = highlighted;
    caretShown_ = false;
    // Painted at once and not through update(), so the text shows even when the program is busy
    // and does not return to the event loop.
    repaint();
}

void StatusPanel::ToggleCaret()
{
    caretShown_ = !caretShown_;
    update();
}

void StatusPanel::Notify()
{
    if (placementChanged)
        placementChanged();
}

QPoint StatusPanel::DockCorner() const
{
    // One past the dock's last row, in screen coordinates, to be compared with the bottom left of
    // the floating panel.
    return dock_ ? dock_->mapToGlobal(QPoint(0, dock_->height())) : QPoint();
}

void StatusPanel::Dock()
{
    // While Float is changing the window, a call that comes back here is ignored.
    if (tearingOff_ || !dock_)
        return;
    const bool wasDocked = docked_;
    if (isWindow()) {
        hide();
        setParent(dock_, Qt::Widget);
        if (QWidget* frame = dock_->window())
            frame->activateWindow();
    }
    docked_ = true;
    move(0, dock_->height() - height());
    show();
    raise();
    // Hiding and giving the widget a new parent can lose the mouse grab, and a running gesture
    // still needs its release event.
    if (gesture_ != Gesture::None)
        grabMouse();
    if (!wasDocked)
        Notify();
}

void StatusPanel::Float(QPoint topLeft)
{
    tearingOff_ = true;
    QWidget* frame = dock_ ? dock_->window() : nullptr;
    hide();
    setParent(frame, kFloatingFlags);
    docked_ = false;
    // The docked panel may have been given another width by the layout; width_ holds the one the
    // user chose.
    resize(width_, height());
    move(topLeft);
    show();
    if (gesture_ != Gesture::None)
        grabMouse();
    tearingOff_ = false;
    Notify();
}

void StatusPanel::closeEvent(QCloseEvent* event)
{
    // The user cannot close the panel.
    event->ignore();
}

QPoint StatusPanel::GlobalOf(const QMouseEvent* event) const
{
    // The window system's events know where they happened on the screen;
    // events made by the program itself (synthetic input) carry the position
    // they were made with, relative to the panel as it stood when the
    // gesture began.
    if (event->spontaneous() || gesture_ == Gesture::None)
        return event->globalPosition().toPoint();
    return gestureOrigin_ + event->position().toPoint();
}

bool StatusPanel::OutOfBox(QPoint global) const
{
    // Measured from the first press, for the second press too; a distance of exactly
    // kDoubleClickBox is still inside.
    const QPoint d = global - press_;
    return std::abs(d.x()) > kDoubleClickBox || std::abs(d.y()) > kDoubleClickBox;
}

void StatusPanel::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint global = GlobalOf(event);
    switch (gesture_) {
    case Gesture::FirstDown:
    case Gesture::SecondDown:
    case Gesture::FirstUp:
        // With the button down, Expired changes the state to Dragging and this same move already
        // drags the panel. After a first release it ends the gesture, and the move goes no
        // further.
        if (OutOfBox(global))
            Expired();
        if (gesture_ != Gesture::Dragging)
            return;
        [[fallthrough]];
    case Gesture::Dragging:
        // Within the snap distance of the docking corner the panel docks at once.
        if (!docked_) {
            // Reckoned from the start of the drag and not from the last move, so no error builds
            // up. Once the panel has snapped in, docked_ makes the remaining moves of the drag do
            // nothing.
            move(dragStart_ + (global - press_));
            if (IsWithinDockingSnap(QPoint(x(), y() + height()), DockCorner()))
                Dock();
        }
        return;
    case Gesture::Resizing: {
        // The panel never gets narrower than two edge zones, so part of it stays free for
        // dragging.
        const int w = std::max(kEdgeZone * 2, startWidth_ + (global.x() - press_.x()));
        if (w != width_) {
            width_ = w;
            resize(width_, height());
            Notify();
        }
        return;
    }
    case Gesture::None: break;
    }
    if (event->position().x() >= width() - kEdgeZone) {
        setCursor(Qt::SizeHorCursor);
        return;
    }
    setCursor(Qt::CrossCursor);
    SetStatusPrompt(docked_ ? kDockedPrompt : kFloatingPrompt, 0);
    InteractionModes |= imToolPrompt;
}

void StatusPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (gesture_ == Gesture::FirstUp) {
        // A second press outside the box ends the old gesture and goes on below as the first press
        // of a new one.
        if (OutOfBox(GlobalOf(event)))
            EndGesture();
        else {
            gesture_ = Gesture::SecondDown;
            return;
        }
    }
    if (gesture_ != Gesture::None)
        return;
    // Remembered so that EndGesture can give the activation back to this window.
    activeBefore_ = QApplication::activeWindow();
    gestureOrigin_ = mapToGlobal(QPoint(0, 0));
    press_ = gestureOrigin_ + event->position().toPoint();
    grabMouse();
    if (event->position().x() >= width() - kEdgeZone) {
        gesture_ = Gesture::Resizing;
        startWidth_ = width();
        return;
    }
    gesture_ = Gesture::FirstDown;
    gestureTimer_.setSingleShot(true);
    // Started at the first press only: the whole double click, up to the second release, must fit
    // into this one interval.
    gestureTimer_.start(QApplication::doubleClickInterval());
}

void StatusPanel::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt reports the second press of a double click this way.
    if (gesture_ != Gesture::None) {
        mousePressEvent(event);
        return;
    }
    if (event->button() == Qt::LeftButton)
        Dock();
}

void StatusPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    switch (gesture_) {
    // The timer and the mouse grab stay on while a second press is awaited.
    case Gesture::FirstDown: gesture_ = Gesture::FirstUp; return;
    case Gesture::SecondDown:
        // Down, up, down, up inside the time and the box: a double click.
        EndGesture();
        if (!docked_)
            Dock();
        return;
    case Gesture::Dragging:
    case Gesture::Resizing: EndGesture(); return;
    default: return;
    }
}

void StatusPanel::Expired()
{
    gestureTimer_.stop();
    if (gesture_ == Gesture::FirstDown || gesture_ == Gesture::SecondDown) {
        // Held past the time or dragged out of the box: torn off, and dragged.
        Float(mapToGlobal(QPoint(0, 0)));
        dragStart_ = pos();
        gesture_ = Gesture::Dragging;
        grabMouse();
        return;
    }
    // A single click that is not followed by another in time ends here without effect.
    EndGesture();
}

void StatusPanel::EndGesture()
{
    gestureTimer_.stop();
    gesture_ = Gesture::None;
    releaseMouse();
    if (activeBefore_ && activeBefore_ != window())
        activeBefore_->activateWindow();
    activeBefore_ = nullptr;
}

void StatusPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    const int grip = QApplication::style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 3;
    p.setPen(Qt::black);
    p.setBrush(palette().color(QPalette::Window).darker(110));
    p.drawRect(r.right() - grip, r.top(), grip, r.height() - 1);
    const QColor back = highlighted_ ? QColor(128, 128, 128) : QColor(192, 192, 192);
    p.fillRect(QRect(r.left(), r.top(), r.width() - grip, r.height()), back);
    if (text_.empty())
        return;
    const QColor fore = highlighted_ ? Qt::white : Qt::black;
    p.setFont(font_);
    p.setPen(fore);
    const QString text = FromGbk(text_);
    const QFontMetrics m(font_);
    // Drawn as it is: an "&" shows as itself.
    p.drawText(r.left() + indent_, r.top() + textTop_ + m.ascent(), text);
    const int x = r.left() + indent_ + m.horizontalAdvance(text);
    // The caret stands just behind the text; when it is off, the line is drawn in the background
    // colour and cannot be seen.
    p.setPen(caretShown_ ? fore : back);
    p.drawLine(x, r.top() + textTop_, x, r.top() + textTop_ + m.height());
}

} // namespace vistrel
