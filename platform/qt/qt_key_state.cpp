/*
 * Answers questions about held keys and buttons from two sources: Qt's own modifier and button
 * state, and one event filter on the application object that records Tab, the arrows, Escape and
 * Num Lock as their events go by. The free functions reach that filter's fields through Watcher(),
 * which makes it on the first call after an application object exists; until then they report
 * nothing held. QtPauseDiscardingInput switches the same filter to swallowing input, which it does
 * only after recording it.
 */
#include "platform/qt/qt_key_state.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include "platform/key_state.h"

namespace vistrel {

namespace {

class KeyWatcher : public QObject {
public:
    bool tab = false;
    bool numLock = false;
    bool up = false, down = false, left = false, right = false;
    // escape follows the key itself; escapePressed stays set after the release until QtEscapeHeld
    // reads it, so a short tap between two questions is not lost.
    bool escape = false, escapePressed = false;
    bool pressDropped = false;   // a left-button press taken while discarding
    bool discarding = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride: {
            auto* key = static_cast<QKeyEvent*>(event);
            // A ShortcutOverride arrives ahead of its KeyPress and counts as a press, so a key
            // that a shortcut then takes is recorded too.
            const bool pressed = event->type() != QEvent::KeyRelease;
            // An auto-repeated release comes with its press: the key stays down.
            if (!key->isAutoRepeat() || pressed)
                Follow(key->key(), pressed);
            // Num Lock is the program's own: each press of the key turns it over.
            if (event->type() == QEvent::KeyPress && key->key() == Qt::Key_NumLock && !key->isAutoRepeat() &&
                !SamePress(watched, event))
                numLock = !numLock;
            if (discarding)
                return true;
            break;
        }
        case QEvent::ApplicationDeactivate:
            tab = up = down = left = right = escape = false;   // the releases go to another program
            break;
        case QEvent::MouseButtonPress:
            if (discarding && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                pressDropped = true;
            if (discarding)
                return true;
            break;
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            if (discarding)
                return true;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // A key event passes this filter once for every receiver: the window,
    // then its focus widget, then each parent that leaves the key alone. Only
    // its first receiver counts.
    bool SamePress(QObject* watched, QEvent* event)
    {
        // The event's address alone proves nothing, since a later event may get the same one; the
        // receiver must also be the next step on the path. For one press going to the window, its
        // focus widget and that widget's parent, the first call answers false and the other two
        // true, so Num Lock turns over once.
        bool same = false;
        if (event == lastPress_ && lastReceiver_) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (auto* previous = qobject_cast<QWidget*>(lastReceiver_.data()))
                same = widget && widget == previous->parentWidget();
            else if (auto* window = qobject_cast<QWindow*>(lastReceiver_.data()))
                same = widget && widget->window()->windowHandle() == window;
        }
        lastPress_ = event;
        lastReceiver_ = watched;
        return same;
    }

    void Follow(int key, bool pressed)
    {
        switch (key) {
        case Qt::Key_Tab: tab = pressed; break;
        case Qt::Key_Up: up = pressed; break;
        case Qt::Key_Down: down = pressed; break;
        case Qt::Key_Left: left = pressed; break;
        case Qt::Key_Right: right = pressed; break;
        case Qt::Key_Escape:
            escape = pressed;
            escapePressed = escapePressed || pressed;
            break;
        default: break;
        }
    }

    // Only compared, never dereferenced: the event may be gone by the next call.
    const QEvent* lastPress_ = nullptr;
    // Becomes null when the receiver is destroyed, and the next press then counts as a new one.
    QPointer<QObject> lastReceiver_;
};

KeyWatcher* Watcher()
{
    static KeyWatcher* watcher = nullptr;
    if (!watcher && QCoreApplication::instance()) {
        watcher = new KeyWatcher;
        watcher->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(watcher);
    }
    return watcher;
}

// Asks the window system for the state at this moment, not the state that came with the last
// event.
bool Modifier(Qt::KeyboardModifier m) { return (QGuiApplication::queryKeyboardModifiers() & m) != 0; }

} // namespace

void InstallQtKeyState()
{
    // A start knows of no key held: the watcher outlives a program started
    // again in the same process, and a press whose release went to a closed
    // window would otherwise still count.
    if (KeyWatcher* w = Watcher()) {
        w->tab = w->up = w->down = w->left = w->right = false;
        w->escape = w->escapePressed = w->pressDropped = false;
    }
    KeyStateServices& k = GetKeyStateServices();
    k.shiftHeld = [] { return Modifier(Qt::ShiftModifier); };
    k.ctrlHeld = [] { return Modifier(Qt::ControlModifier); };
    k.tabHeld = [] {
        KeyWatcher* w = Watcher();
        return w && w->tab;
    };
    k.mouseButtonDown = [] { return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0; };
}

void RaiseQtKeyWatcher()
{
    if (KeyWatcher* w = Watcher()) {
        // The filter installed last is asked first.
        QCoreApplication::instance()->removeEventFilter(w);
        QCoreApplication::instance()->installEventFilter(w);
    }
}

bool QtNumLockOn()
{
    KeyWatcher* w = Watcher();
    return w && w->numLock;
}

void SetQtNumLock(bool on)
{
    if (KeyWatcher* w = Watcher())
        w->numLock = on;
}

void QtArrowKeys(int16_t& dx, int16_t& dy)
{
    dx = dy = 0;
    KeyWatcher* w = Watcher();
    if (!w)
        return;
    dy = w->up ? -1 : w->down ? 1 : 0;
    dx = w->left ? -1 : w->right ? 1 : 0;
}

bool QtEscapeHeld()
{
    KeyWatcher* w = Watcher();
    if (!w)
        return false;
    // A tap already released answers true once; a key still down goes on answering true, because
    // only the latch is cleared.
    const bool held = w->escape || w->escapePressed;
    w->escapePressed = false;
    return held;
}

bool QtTakeDroppedPress()
{
    KeyWatcher* w = Watcher();
    const bool pressed = w && w->pressDropped;
    if (w)
        w->pressDropped = false;
    return pressed;
}

void QtPauseDiscardingInput(int ms)
{
    KeyWatcher* w = Watcher();
    if (!w)
        return;
    // The old value is put back at the end, so a pause started from an event handled inside
    // another pause does not end the outer one's discarding.
    const bool was = w->discarding;
    w->discarding = true;
    QElapsedTimer clock;
    clock.start();
    do {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The short sleep keeps an idle wait from spinning, and is left out once the time is up.
        if (clock.elapsed() < ms)
            QThread::msleep(1);
    } while (clock.elapsed() < ms);
    w->discarding = was;
}

} // namespace vistrel
