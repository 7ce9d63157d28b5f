#pragma once
// What the offscreen tests of the real program share: the application
// object, event pumping, synthetic presses and drags delivered as the window
// system would queue them, and a frame started in a private settings folder.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/payload_records.h"
#include "model/shell_hooks.h"
#include "shell/app_globals.h"
#include "shell/document_names.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"
#include "shell/win/application.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/dravel_window.h"
#include "shell/win/logo_window.h"
#include "shell/win/main_frame.h"
#include "tests/support/test_folder.h"

namespace vistrel::testing_frame {

inline QApplication& App()
{
    static int argc = 1;
    static char name[] = "shell_win_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = qobject_cast<QApplication*>(QApplication::instance());
    if (!app)
        app = new GuardedApplication(argc, argv);   // as the program's entry makes it
    return *app;
}

inline void Pump(int rounds = 5)
{
    for (int i = 0; i < rounds; ++i)
        QApplication::processEvents();
}

inline void SendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, w->mapToGlobal(at), button, held, keys);
    QApplication::sendEvent(w, &e);
}

inline void PostMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QApplication::postEvent(w, new QMouseEvent(type, at, w->mapToGlobal(at), button, held, keys));
}

// A click: the release is queued before the press is delivered, so a press
// that waits for it in its own loop (an armed drag) finds it.
inline void Click(QWidget* w, QPoint at, Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    PostMouse(w, QEvent::MouseButtonRelease, at, keys);
    SendMouse(w, QEvent::MouseButtonPress, at, keys);
    Pump();
}

// A press that starts a motion: its moves and release are queued first, so
// the motion's own loop finds them, then the press is delivered.
inline void Drag(QWidget* w, QPoint from, const std::vector<QPoint>& through, QPoint to,
                 Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    for (QPoint p : through)
        PostMouse(w, QEvent::MouseMove, p, keys);
    PostMouse(w, QEvent::MouseMove, to, keys);
    PostMouse(w, QEvent::MouseButtonRelease, to, keys);
    SendMouse(w, QEvent::MouseButtonPress, from, keys);
    Pump();
}

// The second press of a double click as the window system reports it, its
// release queued before it is delivered.
inline void SecondPress(QWidget* w, QPoint at)
{
    PostMouse(w, QEvent::MouseButtonRelease, at);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &twice);
    Pump();
}

// A double click: a click, then the second press.
inline void DoubleClick(QWidget* w, QPoint at)
{
    Click(w, at);
    SecondPress(w, at);
}

// The Qt action that shows a menu command in the menus the bar holds now
// (rebuilt menus can leave old copies among its children), nullptr when none.
inline QAction* FindMenuAction(const QList<QAction*>& actions, int32_t id)
{
    for (QAction* a : actions) {
        if (QMenu* sub = a->menu()) {
            if (QAction* found = FindMenuAction(sub->actions(), id))
                return found;
        } else if (a->data().isValid() && a->data().toInt() == id) {
            return a;
        }
    }
    return nullptr;
}
inline QAction* FindMenuAction(const QMenu* menu, int32_t id) { return FindMenuAction(menu->actions(), id); }
inline QAction* FindMenuAction(const QMenuBar* bar, int32_t id) { return FindMenuAction(bar->actions(), id); }
inline QAction* MenuAction(QMainWindow* frame, int32_t id) { return FindMenuAction(frame->menuBar()->actions(), id); }

// Presses the named button of the next modal dialog once it shows; seen
// receives the dialog first. Gives up after about two seconds without one.
inline void AnswerModal(const QString& button, std::function<void(QWidget*)> seen = {}, int tries = 400)
{
    QTimer::singleShot(5, [button, seen, tries] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) {
            if (tries > 0)
                AnswerModal(button, seen, tries - 1);
            return;
        }
        if (seen)
            seen(w);
        if (auto* b = w->findChild<QAbstractButton*>(button))
            b->click();
        else
            ADD_FAILURE() << "no button " << button.toStdString();
    });
}

// A tool of the drawing window's palette, chosen by its button (1 the arrow).
inline void ChooseTool(DravelWindow* w, int button) { Click(w->ToolsPalette(), QPoint(10, 35 * (button - 1) + 10)); }

// The defined point drawn within margin pixels of (x, y), if any.
inline GeoObject* PointNear(const Dravel& d, double x, double y, double margin = 2)
{
    for (GeoObject* o = d.objects; o; o = o->next) {
        if (o->kind != okPoint || !o->defined)
            continue;
        const POINT s = AsPoint(o)->screenPos;
        if (std::abs(s.x - x) <= margin && std::abs(s.y - y) <= margin)
            return o;
    }
    return nullptr;
}

// How many objects of the kind the drawing holds.
inline int CountKind(const Dravel& d, uint8_t kind)
{
    int n = 0;
    for (GeoObject* o = d.objects; o; o = o->next)
        n += o->kind == kind;
    return n;
}

// Points made with the point tool at these places, then the arrow chosen.
inline std::vector<GeoObject*> MakePoints(DravelWindow* w, std::initializer_list<QPoint> at)
{
    ChooseTool(w, 2);
    std::vector<GeoObject*> made;
    for (QPoint p : at) {
        Click(w->Pane()->viewport(), p);
        made.push_back(PointNear(w->dravel, p.x(), p.y(), 1));
        EXPECT_TRUE(made.back()) << p.x() << "," << p.y();
    }
    ChooseTool(w, 1);
    return made;
}

// A menu item triggered as a click on it would; false when it is missing or greyed.
inline bool TriggerItem(QAction* a)
{
    if (!a || !a->isEnabled())
        return false;
    a->trigger();
    Pump();
    return true;
}

// A menu command as the user chooses it: the menus brought up to date for the
// selection, then the item triggered; false when it is missing or greyed.
inline bool ChooseMenuCommand(MainFrame* frame, int32_t id)
{
    RefreshMenusForSelection();
    frame->SyncMenus(true);
    return TriggerItem(MenuAction(frame, id));
}

// Starts the real program with its settings in a folder of its own.
class RealFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        dir_ = test::FreshTestFolder("vistrel_frame_");
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
        setenv("VISTREL_INSTANCE_NAME", ("vistrel-test-" + std::to_string(::getpid())).c_str(), 1);
        IniFileName = kDefaultIniFileName;
        IniNameFromSwitch = false;
        UntitledCounter = 1;
        DravelWindow::CascadeOffset = 0;
        // A test that ends on a key press with Shift would leave Shift held
        // for the next test in the same process: the application takes the
        // modifiers from each press it delivers, and an accelerator's Shift
        // lasts until a menu opens.
        ShiftDown = 0;
        {
            QWidget nobody;
            nobody.winId();   // a key reaches the shortcuts only through a window
            QKeyEvent letGo(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier);
            QApplication::sendEvent(&nobody, &letGo);
        }
        InstallSaveFileChooser([this](QWidget*, const SaveAsRequest&, bool& exportChosen) {
            exportChosen = false;
            return chosenName;
        });
    }
    void TearDown() override
    {
        if (app_) {
            app_->Done();
            app_.reset();
        }
        InstallSaveFileChooser({});
        unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(dir_);
    }
    MainFrame* Start(std::vector<std::string> extra = {})
    {
        std::vector<std::string> args{"vistrel"};
        args.insert(args.end(), extra.begin(), extra.end());
        app_ = std::make_unique<MainApplication>(args);
        EXPECT_TRUE(app_->Start());
        // Typed points fall at random places; seeded from the clock, a rare run placed
        // three of them where the arc through them asks first, and the question waited
        // for an answer no test gives. Every run places them alike.
        RandSeed = 20261228u;
        Pump();
        // The start-up logo goes as the user's first action takes it away;
        // the tests of the logo keep it.
        if (!keepLogo)
            CloseLogoWindow();
        return app_->Frame();
    }
    std::string PathOf(const char* name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
    std::unique_ptr<MainApplication> app_;
    std::string chosenName;
    bool keepLogo = false;
};

} // namespace vistrel::testing_frame
