#pragma once
// The application object: reads the command line, hands the file over to a
// running instance when the user does not want a second copy, sets up the
// program's globals and services, makes the main frame and runs the idle
// step whenever the event queue is empty. Done undoes it all in order.
#include <QApplication>
#include <QSocketNotifier>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "shell/command_line.h"

namespace vistrel {

class MainFrame;
class ShellMessageBox;
class QtClipboard;
class QtPrinter;

// The window library's application with the program's last net: memory that
// runs out in an event handler outside the operations (a window being made,
// a menu being built) makes that event fail with a beep instead of ending
// the program. The operations on drawings catch their own failures first
// (shell/operation_guard.h).
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

// The window style makes a new icon for a standard button each time it draws
// one, and every new icon leaves its pixmaps in the pixmap cache under a key
// of its own: the buttons of a maximised drawing, drawn in the menu bar at
// every menu opening, filled the cache by some kilobytes each time. The
// program's style hands out one icon per standard pixmap instead. Installed
// once by the application object.
void UseStandardIconsOnce();

class MainApplication : public QObject {
    Q_OBJECT
public:
    explicit MainApplication(std::vector<std::string> args);
    ~MainApplication() override;

    // The per-user name of the hand-over socket.
    static QString InstanceServerName();

    // Hands the file over when another instance runs and the user does not
    // want a second copy: true means this process should end now.
    bool HandOverToRunningInstance();
    // Globals, frame and first documents; false when the start-up failed.
    bool Start();
    void Done();

    QtPrinter* PrinterDevice() const { return printer_.get(); }
    MainFrame* Frame() const { return frame_.get(); }
    const CommandLine& Line() const { return line_; }
    // One idle pass, as the event loop runs it.
    bool RunIdleStep();

    // A signal to end (SIGTERM, SIGHUP, as at logout): a close that asks
    // nothing. The copies of embedded documents and the hand-over socket go;
    // drawings are not written.
    void EndWithoutAsking();

private:
    void InstallWindowServices();
    void ScheduleIdle();
    void WatchEndSignals();
    void StopWatchingEndSignals();

    std::vector<std::string> args_;
    CommandLine line_;
    std::unique_ptr<MainFrame> frame_;
    std::unique_ptr<ShellMessageBox> messageBox_;
    std::unique_ptr<QtClipboard> clipboard_;
    std::unique_ptr<QtPrinter> printer_;
    // Documents out with other programs and the sources of links are looked at once a second.
    QTimer objectWatch_;
    std::unique_ptr<QSocketNotifier> endSignals_;
    bool started_ = false;
    bool inIdle_ = false;
    bool idleMore_ = false;
};

} // namespace vistrel
