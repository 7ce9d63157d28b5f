#pragma once
// The application object: reads the command line, hands the file over to a
// running instance when the user does not want a second copy, sets up the
// program's globals and services, makes the main frame and runs the idle
// step whenever the event queue is empty. Done undoes it all in order.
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

private:
    void InstallWindowServices();
    void ScheduleIdle();

    std::vector<std::string> args_;
    CommandLine line_;
    std::unique_ptr<MainFrame> frame_;
    std::unique_ptr<ShellMessageBox> messageBox_;
    std::unique_ptr<QtClipboard> clipboard_;
    std::unique_ptr<QtPrinter> printer_;
    // Documents out with other programs and the sources of links are looked at once a second.
    QTimer objectWatch_;
    bool started_ = false;
    bool inIdle_ = false;
    bool idleMore_ = false;
};

} // namespace vistrel
