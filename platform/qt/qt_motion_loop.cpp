/*
 * Feeds a running mouse motion with events, one at a time. eventFilter turns the pane's Qt events
 * into MotionEvents and queues them; TakeMouseMessage removes the oldest, running Qt first if none
 * waits, and only then updates the cursor and, for a press or release, the button state.
 * HoldKeyboard puts the same filter on the whole application and sends keys to a queue of their
 * own, read by TakeKeyMessage. Loops may nest, linked through outer_, and must end in the reverse
 * order of their creation.
 */
#include "platform/qt/qt_motion_loop.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <new>

namespace vistrel {

namespace {
int16_t Clamp16(int v)
{
    // The range is symmetric: 40000 becomes 32767, and -32768 becomes -32767.
    return static_cast<int16_t>(v > 32767 ? 32767 : v < -32767 ? -32767 : v);
}

QtMotionLoop* InnermostLoop = nullptr;

int MotionKeyOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Shift: return mkShift;
    case Qt::Key_Control: return mkControl;
    case Qt::Key_Escape: return mkEscape;
    // Other keys keep their Qt code.
    default: return qtKey;
    }
}
} // namespace

QtMotionLoop::QtMotionLoop(QWidget* pane, POINT origin) : pane_(pane), origin_(origin)
{
    if (pane_)
        pane_->installEventFilter(this);
    buttonDown_ = QGuiApplication::mouseButtons() & Qt::LeftButton;
    outer_ = InnermostLoop;
    InnermostLoop = this;
}

QtMotionLoop::~QtMotionLoop()
{
    // Takes the filter off the application if the keyboard is still held; otherwise it does
    // nothing.
    HoldKeyboard(false);
    ReleaseCapture();
    if (pane_)
        pane_->removeEventFilter(this);
    if (InnermostLoop == this)
        InnermostLoop = outer_;
}

QtMotionLoop* QtMotionLoop::Innermost() { return InnermostLoop; }

bool QtMotionLoop::eventFilter(QObject* watched, QEvent* event)
{
    // A held keyboard: every key goes to the motion, whichever window has the focus.
    if (keyboardHeld_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool down = event->type() == QEvent::KeyPress;
        if (k->key() == Qt::Key_Escape)
            escape_ = down;
        MotionEvent e;
        e.kind = down ? MotionEventKind::keyDown : MotionEventKind::keyUp;
        e.key = MotionKeyOf(k->key());
        keys_.push_back(e);
        return true;
    }
    // While the keyboard is held, the filter sees the events of every object, and those not meant
    // for the pane must pass. A pane mouse event queued on that way is stopped there, so the
    // pane's own filter does not queue it twice.
    if (watched != pane_)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(event);
        // Kept in device pixels: the origin is added when the event is taken,
        // so events queued before a scroll land in the view as it is then.
        QPoint p = m->position().toPoint();
        MotionEvent e;
        e.position = POINT{Clamp16(p.x()), Clamp16(p.y())};
        e.kind = event->type() == QEvent::MouseMove          ? MotionEventKind::mouseMove
                 : event->type() == QEvent::MouseButtonPress ? MotionEventKind::buttonDown
                                                             : MotionEventKind::buttonUp;
        // A move carries no button, so only presses and releases are tested; those of other
        // buttons go on to the pane.
        if (e.kind != MotionEventKind::mouseMove && m->button() != Qt::LeftButton)
            return false;
        try {
            queue_.push_back(e);
        } catch (const std::bad_alloc&) {
            // A move can be missed; a release must not be, or the motion
            // would wait for it for ever.
            if (e.kind == MotionEventKind::buttonUp) {
                // The queue goes too, because a press still waiting in it would set buttonDown_
                // again when taken.
                queue_.clear();
                buttonDown_ = false;
            }
        }
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(event);
        bool down = event->type() == QEvent::KeyPress;
        if (k->key() == Qt::Key_Shift)
            shift_ = down;
        else if (k->key() == Qt::Key_Control)
            control_ = down;
        else if (k->key() == Qt::Key_Escape)
            escape_ = down;
        // The key is only noted, and still reaches the pane.
        return false;
    }
    default:
        return false;
    }
}

void QtMotionLoop::Pump(bool yield)
{
    // Without yield only what is already queued is delivered.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(yield ? QEventLoop::AllEvents : QEventLoop::ExcludeSocketNotifiers);
}

POINT QtMotionLoop::CursorPosition()
{
    return cursor_;
}

bool QtMotionLoop::TakeMouseMessage(MotionEvent& event, bool yield)
{
    // Pump can call eventFilter, which fills the queue, hence the second test. False means that no
    // event came, not that the motion is over.
    if (queue_.empty())
        Pump(yield);
    if (queue_.empty())
        return false;
    event = queue_.front();
    queue_.pop_front();
    // With the origin at (100, 50), a point queued as (20, -5) comes out as (120, 45); the sum is
    // clamped again, as it may leave the range.
    event.position = POINT{Clamp16(event.position.x + origin_.x), Clamp16(event.position.y + origin_.y)};
    cursor_ = event.position;
    // The state changes when an event is taken, not when it arrives, so the button counts as down
    // until the moves queued before its release have been handled.
    if (event.kind == MotionEventKind::buttonUp)
        buttonDown_ = false;
    else if (event.kind == MotionEventKind::buttonDown)
        buttonDown_ = true;
    return true;
}

bool QtMotionLoop::TakeWaitingRelease()
{
    MotionEvent e;
    // Takes one message whatever its kind: a move at the front is used up, moves the cursor and
    // gives false.
    return TakeMouseMessage(e, false) && e.kind == MotionEventKind::buttonUp;
}

void QtMotionLoop::Capture(WindowHandle)
{
    // Set even when the mouse is already grabbed; grabbed_ keeps the grab itself from being
    // repeated.
    buttonDown_ = true;
    if (pane_ && !grabbed_) {
        pane_->grabMouse();
        grabbed_ = true;
    }
}

void QtMotionLoop::ReleaseCapture()
{
    if (pane_ && grabbed_)
        pane_->releaseMouse();
    grabbed_ = false;
}

bool QtMotionLoop::IsKeyDown(int key)
{
    Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    switch (key) {
    // The flag from the pane's own key events or the window system's state is enough. Escape is no
    // modifier, so it has only its flag.
    case mkShift: return shift_ || (mods & Qt::ShiftModifier);
    case mkControl: return control_ || (mods & Qt::ControlModifier);
    case mkEscape: return escape_;
    default: return false;
    }
}

void QtMotionLoop::HoldKeyboard(bool hold)
{
    // Holds are not counted: one call with false ends the hold, however many calls with true came
    // before.
    if (hold == keyboardHeld_)
        return;
    keyboardHeld_ = hold;
    if (hold)
        QCoreApplication::instance()->installEventFilter(this);
    else
        QCoreApplication::instance()->removeEventFilter(this);
    // Cleared on both changes, so a new hold does not start with keys left from the last one.
    keys_.clear();
}

bool QtMotionLoop::TakeKeyMessage(MotionEvent& event)
{
    if (keys_.empty())
        return false;
    event = keys_.front();
    keys_.pop_front();
    return true;
}

bool QtMotionLoop::IsButtonDown()
{
    return buttonDown_;
}

} // namespace vistrel
