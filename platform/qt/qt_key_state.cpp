#include "platform/qt/qt_key_state.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

#include "platform/key_state.h"

namespace vistrel {

namespace {

class TabWatcher : public QObject {
public:
    bool down = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
            event->type() == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Tab && !key->isAutoRepeat())
                down = event->type() != QEvent::KeyRelease;
        } else if (event->type() == QEvent::ApplicationDeactivate) {
            down = false;   // the release goes to another program
        }
        return QObject::eventFilter(watched, event);
    }
};

TabWatcher* Watcher()
{
    static TabWatcher* watcher = nullptr;
    if (!watcher && QCoreApplication::instance()) {
        watcher = new TabWatcher;
        watcher->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(watcher);
    }
    return watcher;
}

bool Modifier(Qt::KeyboardModifier m) { return (QGuiApplication::queryKeyboardModifiers() & m) != 0; }

} // namespace

void InstallQtKeyState()
{
    Watcher();
    KeyStateServices& k = GetKeyStateServices();
    k.shiftHeld = [] { return Modifier(Qt::ShiftModifier); };
    k.ctrlHeld = [] { return Modifier(Qt::ControlModifier); };
    k.tabHeld = [] {
        TabWatcher* w = Watcher();
        return w && w->down;
    };
    k.mouseButtonDown = [] { return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0; };
}

} // namespace vistrel
