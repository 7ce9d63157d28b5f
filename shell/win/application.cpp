#include "commands/action_buttons.h"
#include "commands/marks.h"
#include "commands/mouse_tools.h"
#include "platform/key_state.h"
#include "platform/motion_loop.h"
#include "platform/qt/qt_key_state.h"
#include "shell/win/calculator_dialog.h"
#include "platform/qt/qt_motion_loop.h"
#include "shell/pane_hooks.h"
#include "shell/command_enabling.h"
#include "shell/dravel_commands.h"
#include "shell/command_dispatch.h"
#include "shell/hidden_menu.h"
#include "shell/pending_services.h"
#include "shell/win/application.h"
#include "shell/win/action_button_dialogs.h"
#include "shell/win/caption_editor.h"
#include "shell/win/label_dialogs.h"
#include "shell/win/text_style_dialogs.h"

#include "scripts/step_player.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QStyleOption>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <utility>

#include "geometry/drag_engine.h"
#include "model/dravel.h"
#include "model/drawing_file_hooks.h"
#include "model/memory.h"
#include "model/messages.h"
#include "geometry/moving_redraw.h"
#include "model/services_hooks.h"
#include "model/shell_hooks.h"
#include "platform/locale.h"
#include "platform/message_box.h"
#include "platform/ole_client.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_device_context.h"
#include "platform/qt/qt_file_types.h"
#include "platform/qt/qt_pictures.h"
#include "platform/qt/qt_printer.h"
#include "render/markup/text_device.h"
#include "render/object_colours.h"
#include "render/offworld.h"
#include "render/text_styles.h"
#include "shell/script_tool.h"
#include "shell/win/script_tool_window.h"
#include "shell/app_globals.h"
#include "shell/idle.h"
#include "shell/interaction_modes.h"
#include "shell/ole_objects.h"
#include "shell/operation_guard.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"
#include "shell/status_prompt.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/dravel_window.h"
#include "shell/win/graph_dialogs.h"
#include "shell/win/help_window.h"
#include "shell/win/logo_window.h"
#include "shell/win/preferences_dialogs.h"
#include "shell/win/instance_socket.h"
#include "shell/win/main_frame.h"
#include "shell/win/script_window.h"
#include "shell/win/message_dialog.h"
#include "shell/win/ole_dialogs.h"
#include "shell/win/print_preview.h"
#include "shell/win/qt_text.h"
#include "shell/keyboard_constructions.h"
#include "shell/win/object_info_dialog.h"
#include "shell/win/qt_translations.h"
#include "shell/win/status_panel.h"
#include "shell/win/tools_palette_widget.h"
#include "shell/win/window_services.h"
#include "shell/win/transform_dialogs.h"

namespace vistrel {

namespace {

// The loop of the press being handled in a pane; while it runs, the button's
// state is the loop's (it follows the messages the loop has taken).
QtMotionLoop* PaneLoop = nullptr;

// An arrow press has armed a drag: the press waits here, taking the pane's
// mouse messages, until the pointer leaves the slop or the delay passes (the
// drag then runs to its release inside this press) or the button comes up.
void TrackArmedDrag(QtMotionLoop& loop)
{
    while (DragStartDeadline != 0) {
        MotionEvent event;
        const bool taken = loop.TakeMouseMessage(event, true);
        if (taken && event.kind == MotionEventKind::buttonUp) {
            DragStartDeadline = 0;
            return;
        }
        if (TrackDragStart())
            return;
        if (DragStartDeadline != 0 && shell::TickCount() >= DragStartDeadline) {
            DragStartDeadline = 0;  // the drag could not begin (no centre, no memory)
            return;
        }
        if (!taken)
            QThread::msleep(2);
    }
}

DravelWindow* WindowOfDravel(Dravel* d)
{
    if (!d || !d->paneHandle)
        return nullptr;
    auto* pane = qobject_cast<DravelPane*>(WidgetOf(d->paneHandle));
    return pane ? qobject_cast<DravelWindow*>(pane->parentWidget()) : nullptr;
}

// A press in a drawing's pane: the tool's reaction and any motion it starts
// (a gesture, a marquee, an armed drag) run on the pane's own input loop.
void RunOnPaneLoop(Dravel* d, POINT p, const std::function<void()>& press)
{
    DravelWindow* w = WindowOfDravel(d);
    if (!w)
        return;
    QtMotionLoop loop(w->Pane()->viewport(), POINT{d->visibleRect.left, d->visibleRect.top});
    loop.PressAt(p);
    SetMotionLoop(&loop);
    PaneLoop = &loop;
    RunDrawingOperation(d, RedoList::Held, [&] {
        press();
        if (DragStartDeadline != 0)
            TrackArmedDrag(loop);
    });
    PaneLoop = nullptr;
    SetMotionLoop(nullptr);
}

// The random-motion test's loop: the pane's mouse and, while the continuous
// test holds it, every key of the program taken from the queue, Esc
// remembered, the rest dropped. Before that a message of the drag still
// gets its keys.
class RandomMotionLoop : public QtMotionLoop {
public:
    RandomMotionLoop(QWidget* pane, POINT origin) : QtMotionLoop(pane, origin) { qApp->installEventFilter(this); }
    ~RandomMotionLoop() override { qApp->removeEventFilter(this); }
    bool IsKeyDown(int key) override { return key == mkEscape ? escape_ : QtMotionLoop::IsKeyDown(key); }
    // The continuous test hides the cursor while it holds the mouse; the
    // drag's own cursor changes are all behind it by then.
    void Capture(WindowHandle pane) override
    {
        QtMotionLoop::Capture(pane);
        QApplication::setOverrideCursor(Qt::BlankCursor);
        holding_ = true;
    }
    void ReleaseCapture() override
    {
        if (holding_)
            QApplication::restoreOverrideCursor();
        holding_ = false;
        QtMotionLoop::ReleaseCapture();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (holding_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                escape_ = true;
            return true;
        }
        return QtMotionLoop::eventFilter(watched, event);
    }

private:
    bool escape_ = false;
    bool holding_ = false;
};

void RunHiddenMenuCommand(int32_t id)
{
    if (id == cmCloseAllWithoutSaving || id == cmQuitWithoutSaving) {
        if (MainFrame* f = TheFrame())
            f->CloseAllWithoutSaving(id == cmQuitWithoutSaving);
        return;
    }
    DravelWindow* w = WindowOfDravel(CurrentDravel);
    if (!w || id < 157 || id > 162) {
        HiddenMenuCommand(id);
        return;
    }
    // The motions run on the pane's own loop.
    Dravel* d = CurrentDravel;
    RandomMotionLoop loop(w->Pane()->viewport(), POINT{d->visibleRect.left, d->visibleRect.top});
    SetMotionLoop(&loop);
    HiddenMenuCommand(id);
    SetMotionLoop(nullptr);
}

bool IsFrameWidget(QWidget* w)
{
    MainFrame* f = TheFrame();
    return f && w && (w == f || f->isAncestorOf(w));
}

} // namespace

namespace {

class StandardIconStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        const Qt::LayoutDirection direction =
            option ? option->direction : widget ? widget->layoutDirection() : QGuiApplication::layoutDirection();
        const std::pair<int, int> key{static_cast<int>(which), static_cast<int>(direction)};
        auto found = icons_.find(key);
        if (found == icons_.end())
            found = icons_.emplace(key, QProxyStyle::standardIcon(which, option, widget)).first;
        return found->second;
    }

private:
    mutable std::map<std::pair<int, int>, QIcon> icons_;
};

} // namespace

void UseStandardIconsOnce()
{
    if (!dynamic_cast<StandardIconStyle*>(QApplication::style()))
        QApplication::setStyle(new StandardIconStyle);
}

namespace {

// A paint that threw part way leaves its widget marked as painting: every
// later update of it is only posted back to it, round and round, and it never
// paints again. The widgets under the failed event paint afresh instead.
void RecoverFromFailedPaint(QWidget* top)
{
    auto recover = [](QWidget* w) {
        if (w->testAttribute(Qt::WA_WState_InPaintEvent))
            w->setAttribute(Qt::WA_WState_InPaintEvent, false);
    };
    recover(top);
    try {
        for (QWidget* w : top->findChildren<QWidget*>())
            recover(w);
        top->update();
    } catch (const std::bad_alloc&) {
        // Still short: the next repaint of the window tries again.
    }
}

} // namespace

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        // A release lost here would leave a motion waiting for it.
        if (event->type() == QEvent::MouseButtonRelease)
            if (QtMotionLoop* loop = QtMotionLoop::Innermost())
                loop->ReleaseLost();
        const QEvent::Type type = event->type();
        if ((type == QEvent::Paint || type == QEvent::UpdateRequest || type == QEvent::UpdateLater) &&
            receiver->isWidgetType())
            RecoverFromFailedPaint(static_cast<QWidget*>(receiver));
        QApplication::beep();
        return false;
    }
}

MainApplication::MainApplication(std::vector<std::string> args) : args_(std::move(args))
{
    line_ = ParseCommandLine(args_);
    InstallQtTranslations();
}

MainApplication::~MainApplication()
{
    if (started_)
        Done();
}

QString MainApplication::InstanceServerName()
{
    // VISTREL_INSTANCE_NAME keeps separate sessions apart (tests run side by side).
    QString name = QStringLiteral("vistrel-%1").arg(static_cast<qulonglong>(getuid()));
    if (const char* given = std::getenv("VISTREL_INSTANCE_NAME"); given && *given)
        name = QString::fromLocal8Bit(given);
    return InstanceSocketPath(name).value_or(QString());
}

namespace {

// A connection to the running copy of this user; false when none answers.
bool ConnectToRunningInstance(QLocalSocket& socket, const QString& path)
{
    if (path.isEmpty())
        return false;
    socket.connectToServer(path);
    if (!socket.waitForConnected(500))
        return false;
    // Only a copy of this user's own hears which file is opened.
    if (!PeerIsSameUser(socket.socketDescriptor())) {
        socket.abort();
        return false;
    }
    return true;
}

} // namespace

bool MainApplication::HandOverToRunningInstance()
{
    const QString path = InstanceServerName();
    QLocalSocket socket;
    if (!ConnectToRunningInstance(socket, path))
        return false;
    // Nothing is set up yet in this process: the question needs a real box.
    ShellMessageBox box([](WindowHandle h) { return WidgetOf(h); });
    MessageBoxService* previous = InstallMessageBox(&box);
    const int16_t answer = MessageDialog(nullptr, 1650, 1651, static_cast<uint16_t>(0x0006 | MessageIcon(1)), 0, 0);
    InstallMessageBox(previous);
    if (answer == idYes)
        return false;
    // The running copy lets a quiet peer go after a few seconds: the
    // question may have taken longer.
    socket.abort();
    if (!ConnectToRunningInstance(socket, path))
        return false;
    const std::optional<std::string> file = HandOverFileName(args_);
    if (file) {
        socket.write(file->data(), static_cast<qint64>(file->size()));
        socket.flush();
        socket.waitForBytesWritten(1000);
    }
    socket.disconnectFromServer();
    return true;
}

void MainApplication::InstallWindowServices()
{
    InstallShellServices();
    InstallLocaleProvider(UserLocaleSettings);
    InstallQtKeyState();
    InstallQtFileTypes();
    // A press running its own loop knows its button before the window system does.
    GetKeyStateServices().mouseButtonDown = [] {
        if (PaneLoop)
            return PaneLoop->IsButtonDown();
        return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
    };
    ShellHooks& h = GetShellHooks();
    h.activeWindow = [] { return HandleOf(QApplication::activeWindow()); };
    h.topDocumentWindow = [] {
        MainFrame* f = TheFrame();
        QMdiSubWindow* sub = f ? f->Workspace()->activeSubWindow() : nullptr;
        return sub ? HandleOf(sub->widget()) : nullptr;
    };
    h.documentWindowOfPane = [](WindowHandle pane) {
        QWidget* w = WidgetOf(pane);
        return w ? HandleOf(qobject_cast<DocWindow*>(w->parentWidget())) : nullptr;
    };
    h.docFlags = [](WindowHandle window) -> uint8_t* {
        auto* doc = qobject_cast<DocWindow*>(WidgetOf(window));
        return doc ? &doc->state : nullptr;
    };
    // The Work popup lists the open windows again after every activation.
    GetMenuRuleHooks().rebuildWindowMenu = [] {
        if (TheFrame())
            TheFrame()->RebuildWindowList();
    };
    h.enableMenuCommand = [](int32_t id, bool enable) {
        if (MainMenu)
            EnableMenuCommand(*MainMenu, id, enable);
    };
    h.updateMainWindow = [] {
        if (TheFrame())
            TheFrame()->update();
    };
    h.windowClassName = [](WindowHandle window) -> std::optional<std::string> {
        QWidget* w = WidgetOf(window);
        if (!w)
            return std::nullopt;
        return w->objectName().toStdString();
    };
    h.tickCount = [] {
        static QElapsedTimer clock;
        if (!clock.isValid())
            clock.start();
        return static_cast<uint32_t>(clock.elapsed());
    };
    h.terminateProgram = [](int code) { std::exit(code); };
    h.isNumLockOn = QtNumLockOn;
    h.closeLogoWindow = CloseLogoWindow;
    GetPaletteServices().logoColourTable = LogoColourTable;

    ServiceHooks& s = GetServiceHooks();
    s.beep = [] { QApplication::beep(); };
    s.currentDravelChanged = [](Dravel* d) {
        if (DravelWindow* w = WindowOfDravel(d)) {
            w->Pane()->MakeCurrent();   // the drawing is current already: only its contexts follow
        } else if (!d) {
            CurrentDC = WindowDC = nullptr;
        }
    };

    IdleHooks& idle = GetIdleHooks();
    idle.activeWindowInFrame = [] { return IsFrameWidget(QApplication::activeWindow()); };
    idle.windowUnderCursor = [] {
        QWidget* w = QApplication::widgetAt(QCursor::pos());
        if (qobject_cast<QLineEdit*>(w))
            return UnderCursor::Edit;
        for (; w; w = w->parentWidget()) {
            if (qobject_cast<DravelPane*>(w))
                return UnderCursor::DrawingPane;
            if (qobject_cast<StatusPanel*>(w))
                return UnderCursor::StatusWindow;
        }
        return UnderCursor::Other;
    };
    idle.sendPendingMouseMove = [] {
        // A change under a still mouse: the window there hears of it as if the mouse moved.
        const QPoint global = QCursor::pos();
        QWidget* w = QApplication::widgetAt(global);
        if (!w || !IsFrameWidget(w))
            return;
        const QPointF local = w->mapFromGlobal(QPointF(global));
        QMouseEvent move(QEvent::MouseMove, local, QPointF(global), Qt::NoButton, QGuiApplication::mouseButtons(),
                         QGuiApplication::queryKeyboardModifiers());
        QApplication::sendEvent(w, &move);
    };
    idle.postScrollRangeUpdate = [](Dravel* d) {
        if (DravelWindow* w = WindowOfDravel(d))
            w->Pane()->PostScrollRangeUpdate();
    };
    idle.activeChildIsDrawing = [] { return TheFrame() && TheFrame()->ActiveDravelWindow(); };
    idle.isTopmostChild = [](Dravel* d) {
        return TheFrame() && TheFrame()->ActiveDravelWindow() && &TheFrame()->ActiveDravelWindow()->dravel == d;
    };
    idle.refreshMenusForSelection = [] { RefreshMenusForSelection(); };
    idle.sendStatusBlink = [] {
        if (TheFrame())
            TheFrame()->Status()->ToggleCaret();
    };
    idle.idleMemoryCheck = [] { IdleMemoryCheck(); };
    // An armed drag is tracked by the press that armed it (TrackArmedDrag).
    idle.trackDragStart = [] { return PaneLoop ? false : TrackDragStart(); };

    // A drawing being read or written: its window's size (a new window takes
    // it from the file's probe), its pane's size, the off-screen world and the
    // tool stored with it.
    DrawingFileHooks& file = GetDrawingFileHooks();
    file.windowSize = [](int16_t& width, int16_t& height) {
        if (DravelWindow* w = WindowOfDravel(CurrentDravel)) {
            const QWidget* frame = w->parentWidget() ? w->parentWidget() : w;
            width = static_cast<int16_t>(std::min(frame->width(), 32767));
            height = static_cast<int16_t>(std::min(frame->height(), 32767));
        }
    };
    file.setWindowSize = [](int16_t width, int16_t height) {
        DravelWindow* w = WindowOfDravel(CurrentDravel);
        QWidget* frame = w && w->parentWidget() ? w->parentWidget() : w;
        if (frame && width > 0 && height > 0 && !frame->isMaximized())
            frame->resize(width, height);
    };
    file.paneClientSize = [](int16_t& width, int16_t& height) {
        if (DravelWindow* w = WindowOfDravel(CurrentDravel)) {
            width = static_cast<int16_t>(w->Pane()->viewport()->width());
            height = static_cast<int16_t>(w->Pane()->viewport()->height());
        }
    };
    file.resetOffWorld = [] {
        if (DravelWindow* w = WindowOfDravel(CurrentDravel))
            w->Pane()->RemakeOffWorld();
    };
    file.setToolVariant = [](int16_t button, int32_t variant) {
        if (ToolsPaletteWidget* p = ToolsPaletteWidget::OfDravel(CurrentDravel))
            p->palette().SetButtonVariant(static_cast<int>(variant), button);
    };
    file.selectTool = [](uint8_t kind) {
        if (ToolsPaletteWidget* p = ToolsPaletteWidget::OfDravel(CurrentDravel))
            p->palette().SelectTool(kind);
    };

    // The pane's presses go to the mouse tools; their motions run on the pane's own input loop.
    PaneHooks& pane = GetPaneHooks();
    pane.mouseDown = [](Dravel* d, POINT p, bool shift, bool ctrl) {
        RunOnPaneLoop(d, p, [&] { PaneMouseDown(p, PressKeys{shift, ctrl, false}); });
    };
    // A double click can act as a second press (a gesture, a marquee, a
    // drag): it runs on the pane's loop as a press does.
    pane.doubleClick = [](Dravel* d, POINT p) {
        const Qt::KeyboardModifiers m = QApplication::queryKeyboardModifiers();
        RunOnPaneLoop(d, p, [&] {
            PaneDoubleClick(p, PressKeys{bool(m & Qt::ShiftModifier), bool(m & Qt::ControlModifier), false});
        });
    };
    GetDravelCommandHooks().preferencesDialog = [] { RunPreferencesDialog(QApplication::activeWindow()); };
    GetFrameCommandHooks().hiddenMenuCommand = RunHiddenMenuCommand;
    // Help requests open the program's own help window at their topic.
    InstallHelpHandler(ShowHelpWindow);
    GetDravelCommandHooks().showHelpTopic = [](int32_t context) { ShowHelpContext(context); };
    InstallScriptWindowServices();
    InstallScriptToolWindow();
    GetStepPlayerServices().runTextDialog = [](int32_t dialog, int32_t helpContext) {
        return RunTextDialog(QApplication::activeWindow(), static_cast<unsigned>(dialog), helpContext);
    };
    // A mark's animation blocks the program: each frame is shown at once.
    GetMarkHooks().showNow = [] {
        if (DravelWindow* w = WindowOfDravel(CurrentDravel))
            w->Pane()->viewport()->repaint();
    };
    pane.mouseUp = [](Dravel*, POINT) {
        DragStartDeadline = 0;
        // A press, a drag and a release count as two clicks of the script tool.
        if (PointerMode == pmScriptTool)
            RunScriptTool();
    };
    // Animations and Move buttons begun by a command run on a loop of the
    // drawing's pane of their own (a press already has one), the cursor hidden.
    GetDragEngineHooks().runMotionOnPane = [](const std::function<void()>& motion) {
        DravelWindow* w = WindowOfDravel(CurrentDravel);
        if (!w) {
            motion();
            return;
        }
        QWidget* view = w->Pane()->viewport();
        const QCursor cursor = view->cursor();
        view->setCursor(Qt::BlankCursor);
        if (PaneLoop) {
            motion();
        } else {
            QtMotionLoop loop(view, POINT{CurrentDravel->visibleRect.left, CurrentDravel->visibleRect.top});
            SetMotionLoop(&loop);
            PaneLoop = &loop;
            motion();
            PaneLoop = nullptr;
            SetMotionLoop(nullptr);
        }
        view->setCursor(cursor);
    };
    ActionButtonHooks& buttons = GetActionButtonHooks();
    buttons.runMoveSpeedDialog = RunMoveSpeedDialog;
    buttons.runAnimationDialog = RunAnimationDialog;
    buttons.waitForClick = [](uint32_t ms) {
        DravelWindow* w = WindowOfDravel(CurrentDravel);
        if (!w)
            return false;
        return WaitForClick(ms, w->Pane()->viewport(), POINT{CurrentDravel->visibleRect.left, CurrentDravel->visibleRect.top});
    };

    InstallToolsPalette();
    InstallTransformDialogs();
    InstallCalculatorDialogs();
    GetDragEngineHooks().describeToolLocation = [] {
        DescribeToolLocation(CurrentDravel, CurrentDravel ? CurrentDravel->tool : static_cast<uint8_t>(tkNone));
    };

    InstallBlinkService([](int op, GeoObject* object) {
        if (DravelWindow* w = WindowOfDravel(CurrentDravel))
            w->Pane()->Blink(op, object);
    });
    idle.sendBlinkTick = [] {
        if (DravelWindow* w = WindowOfDravel(CurrentDravel))
            w->Pane()->Blink(boTick, nullptr);
    };

    clipboard_ = std::make_unique<QtClipboard>();
    InstallClipboard(clipboard_.get());
    InstallQtPictureServices();
    InstallOleDialogs();
    printer_ = std::make_unique<QtPrinter>();
    InstallPrinter(printer_.get());
    InstallPrinting();
    InstallGraphDialogs();
    InstallObjectInfo();
    GetTypedCommandServices().runMenuCommand = [](int32_t id) {
        if (MainFrame* f = TheFrame())
            f->TypedMenuCommand(id);
    };
    InstallCaptionEditing();
    InstallTextStyleDialogs();
    InstallLabelDialogs();

    messageBox_ = std::make_unique<ShellMessageBox>([](WindowHandle h) { return WidgetOf(h); });
    InstallMessageBox(messageBox_.get());
    InstallWindowSystemServices();
}

bool MainApplication::Start()
{
    UseStandardIconsOnce();
    InstallWindowServices();
    if (line_.iniFileName) {
        IniFileName = *line_.iniFileName;
        IniNameFromSwitch = true;
    }
    if (const char* root = std::getenv("VISTREL_NETWORK_ROOT"))
        NetworkIniRoot = root;
    // Text is measured and drawn with the installed fonts from here on.
    InstallScreenFonts(QtFontEngine());
    ClearFontList();
    if (auto catalog = CreateQtFontCatalog())
        FillFontList(*catalog);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int depth = screen ? screen->depth() : 24;
    const int16_t dpi = static_cast<int16_t>(screen ? screen->logicalDotsPerInchX() : 96);
    const int width = screen ? screen->geometry().width() : 640;
    // The logo comes first: its colours go into the program's palette.
    ShowStartupLogo(depth, PathBytes(QCoreApplication::applicationDirPath()));
    const StartupResult r = InitApplicationGlobals(depth, dpi, width);
    if (LogoWindow::Current())
        InteractionModes |= imLogoShown;   // the start-up began with no modes
    started_ = true;
    if (r == StartupResult::BadDecimalToken) {
        SimpleMessageRequest m;
        m.title = "Bad news";
        m.text = "Decimal point token incorrectly initialized";
        m.icon = smiStop;
        CurrentMessageBox().ShowSimpleMessage(m);
        return false;
    }
    if (r != StartupResult::Ok)
        return false;
    Prefs.noPrefsSwitch = line_.noPrefsSwitch;
    Prefs.noMorePrefsSwitch = line_.noMorePrefsSwitch;

    frame_ = std::make_unique<MainFrame>(FromGbk(ResString(32000)), MainMenu, LoadAcceleratorResource(1));
    // Shift+arrows are the frame's accelerators: the key watcher must see them first.
    RaiseQtKeyWatcher();
    frame_->ListenForSecondInstance(InstanceServerName());
    WatchEndSignals();
    frame_->show();
    frame_->OpenStartupDocuments(args_);
    // A service that nothing provides would quietly do nothing: say so.
    for (const std::string& missing : CheckServices().unprovided)
        std::fprintf(stderr, "vistrel: no layer provides the service %s\n", missing.c_str());

    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            [this] { ScheduleIdle(); });
    // Not while a press runs its own loop: the news would draw into its feedback.
    connect(&objectWatch_, &QTimer::timeout, this, [] {
        if (!PaneLoop && OleWatchingObjects())
            PollOleObjects();
    });
    objectWatch_.start(1000);
    return true;
}

namespace {

// The handler only writes the signal's number into a pipe; the event loop
// reads it. A second signal while the first is being handled ends the
// program the ordinary way.
int EndSignalPipe[2] = {-1, -1};
volatile sig_atomic_t EndSignalSeen = 0;
constexpr int kEndSignals[] = {SIGTERM, SIGHUP};

void OnEndSignal(int number)
{
    if (EndSignalSeen) {
        ::signal(number, SIG_DFL);
        ::raise(number);
        return;
    }
    EndSignalSeen = 1;
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    if (EndSignalPipe[1] >= 0)
        (void)!::write(EndSignalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

void MainApplication::WatchEndSignals()
{
    if (EndSignalPipe[0] >= 0 || ::pipe2(EndSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    EndSignalSeen = 0;
    endSignals_ = std::make_unique<QSocketNotifier>(EndSignalPipe[0], QSocketNotifier::Read);
    connect(endSignals_.get(), &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        while (::read(EndSignalPipe[0], &byte, 1) > 0) {
        }
        EndWithoutAsking();
    });
    struct sigaction action{};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kEndSignals)
        ::sigaction(number, &action, nullptr);
}

void MainApplication::StopWatchingEndSignals()
{
    if (EndSignalPipe[0] < 0)
        return;
    for (int number : kEndSignals)
        ::signal(number, SIG_DFL);
    endSignals_.reset();
    ::close(EndSignalPipe[0]);
    ::close(EndSignalPipe[1]);
    EndSignalPipe[0] = EndSignalPipe[1] = -1;
}

void MainApplication::EndWithoutAsking()
{
    // What others could see goes first, whatever the loops still do.
    if (frame_)
        frame_->StopListening();
    OleRemoveCopies();
    QCoreApplication::exit(0);
}

void MainApplication::ScheduleIdle()
{
    // The queue is empty: one pass now; when it wants more, a zero timer
    // wakes the loop for the next one.
    if (inIdle_ || !frame_)
        return;
    if (RunIdleStep() && !idleMore_) {
        idleMore_ = true;
        QTimer::singleShot(0, this, [this] { idleMore_ = false; });
    }
}

bool MainApplication::RunIdleStep()
{
    inIdle_ = true;
    bool more = false;
    // The work that changes a drawing runs guarded inside the step; the rest
    // (status, menus, scroll ranges) is given up for this pass without memory.
    try {
        more = IdleStep();
        if (frame_)
            frame_->SyncMenus();
    } catch (const std::bad_alloc&) {
        more = false;   // the next message brings the next pass
    }
    inIdle_ = false;
    return more;
}

void MainApplication::Done()
{
    if (!started_)
        return;
    started_ = false;
    StopWatchingEndSignals();
    objectWatch_.stop();
    CloseHelpWindow();
    CloseLogoWindow();
    frame_.reset();
    DoneApplicationGlobals();
    InstallMessageBox(nullptr);
    messageBox_.reset();
    InstallClipboard(nullptr);
    clipboard_.reset();
    InstallPrinter(nullptr);
    printer_.reset();
    GetIdleHooks() = {};
    DoneWindowSystemServices();
    DoneMessages();
}

} // namespace vistrel
