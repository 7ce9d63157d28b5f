#include "shell/win/status_panel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QThread>

#include "model/shell_hooks.h"
#include "shell/preferences.h"
#include "shell/status_prompt.h"
#include "shell/win/qt_text.h"

namespace vistrel {

namespace {

StatusPanel* Live = nullptr;

constexpr int kDockedPrompt = 37, kFloatingPrompt = 38;

QFont StyleFont(const TextStyle& style)
{
    QFont f = QApplication::font();
    f.setPointSize(style.pointSize > 0 ? style.pointSize : 9);
    f.setBold(style.styleBits & tsBold);
    f.setItalic(style.styleBits & tsItalic);
    return f;
}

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
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(true);
    const int h = std::max(QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent), 16);
    setFixedHeight(h);
    resize(width_, h);
    FitFont();
    Live = this;
    InstallStatusTextSink([](const std::string& text, uint8_t flag) {
        if (Live)
            Live->SetText(text, flag != 0);
    });
    SetText(LastStatusText, LastStatusFlag != 0);
}

StatusPanel::~StatusPanel()
{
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
    return dock_ ? dock_->mapToGlobal(QPoint(0, dock_->height())) : QPoint();
}

void StatusPanel::Dock()
{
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
    if (inGesture_)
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
    resize(width_, height());
    move(topLeft);
    show();
    if (inGesture_)
        grabMouse();
    tearingOff_ = false;
    Notify();
}

void StatusPanel::closeEvent(QCloseEvent* event)
{
    // The user cannot close the panel.
    event->ignore();
}

bool StatusPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != this || !inGesture_)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(event);
        if (event->type() != QEvent::MouseMove && m->button() != Qt::LeftButton)
            return true;
        const QEvent::Type type = event->type() == QEvent::MouseButtonDblClick ? QEvent::MouseButtonPress : event->type();
        // The window system's events know where they happened on the screen;
        // events made by the program itself (synthetic input) carry the
        // position they were made with, relative to the panel as it stood
        // when the gesture began.
        const QPoint global = event->spontaneous() ? m->globalPosition().toPoint() : gestureOrigin_ + m->position().toPoint();
        queue_.push_back({type, global});
        return true;
    }
    default: return false;
    }
}

bool StatusPanel::Take(Input& input)
{
    if (queue_.empty()) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    if (queue_.empty())
        return false;
    input = queue_.front();
    queue_.pop_front();
    cursor_ = input.global;
    if (input.type == QEvent::MouseButtonPress)
        buttonDown_ = true;
    else if (input.type == QEvent::MouseButtonRelease)
        buttonDown_ = false;
    return true;
}

void StatusPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (event->position().x() >= width() - kEdgeZone) {
        setCursor(Qt::SizeHorCursor);
        return;
    }
    setCursor(Qt::CrossCursor);
    SetStatusPrompt(docked_ ? kDockedPrompt : kFloatingPrompt, 0);
    InteractionModes |= imToolPrompt;
}

void StatusPanel::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Dock();
}

void StatusPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || inGesture_)
        return;
    gestureOrigin_ = mapToGlobal(QPoint(0, 0));
    const QPoint global = gestureOrigin_ + event->position().toPoint();
    QPointer<QWidget> active = QApplication::activeWindow();
    inGesture_ = true;
    buttonDown_ = true;
    cursor_ = global;
    queue_.clear();
    installEventFilter(this);
    grabMouse();
    if (event->position().x() >= width() - kEdgeZone)
        ResizeByEdge(global);
    else
        PressGesture(global);
    releaseMouse();
    removeEventFilter(this);
    queue_.clear();
    inGesture_ = false;
    if (active && active != window())
        active->activateWindow();
}

void StatusPanel::PressGesture(QPoint press)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 deadline = QApplication::doubleClickInterval();
    auto expired = [&] {
        const QPoint d = cursor_ - press;
        return clock.elapsed() > deadline || std::abs(d.x()) > kDoubleClickBox || std::abs(d.y()) > kDoubleClickBox;
    };
    auto waitWhile = [&](bool down) {
        Input input;
        while (buttonDown_ == down && !expired())
            if (!Take(input))
                QThread::msleep(1);
    };
    // Down, up, down inside the time and the box is a double click.
    waitWhile(true);
    if (!expired())
        waitWhile(false);
    if (!expired())
        waitWhile(true);
    if (expired() && buttonDown_) {
        const QPoint topLeft = mapToGlobal(QPoint(0, 0));
        Float(topLeft);
        FollowMouse(press);
        return;
    }
    if (!expired() && !docked_)
        Dock();
}

// The panel follows the mouse until the button is up; a place within the
// snap distance of the docking corner docks it at once.
void StatusPanel::FollowMouse(QPoint press)
{
    const QPoint start = pos();
    Input input;
    while (buttonDown_) {
        if (!Take(input)) {
            QThread::msleep(1);
            continue;
        }
        if (docked_)
            continue;
        move(start + (cursor_ - press));
        if (IsWithinDockingSnap(QPoint(x(), y() + height()), DockCorner()))
            Dock();
    }
}

void StatusPanel::ResizeByEdge(QPoint press)
{
    const int startWidth = width();
    Input input;
    while (buttonDown_) {
        if (!Take(input)) {
            QThread::msleep(1);
            continue;
        }
        const int w = std::max(kEdgeZone * 2, startWidth + (cursor_.x() - press.x()));
        if (w != width_) {
            width_ = w;
            resize(width_, height());
            Notify();
        }
    }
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
    p.setPen(caretShown_ ? fore : back);
    p.drawLine(x, r.top() + textTop_, x, r.top() + textTop_ + m.height());
}

} // namespace vistrel
