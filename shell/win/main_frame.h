#pragma once
// The main frame: the window that holds the document windows in its MDI
// workspace, shows the main menu, receives every menu and accelerator
// command first and routes it, opens files, and closes all documents before
// the program quits.
#include <QMainWindow>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/accelerators.h"
#include "shell/help_contexts.h"
#include "shell/menu_model.h"

class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace vistrel {

class DravelWindow;
class DocWindow;
class StatusPanel;
class ClipViewerWindow;
class ScrollingWorkspace;
class HandOverListener;

class MainFrame : public QMainWindow {
    Q_OBJECT
public:
    MainFrame(const QString& title, MenuHandle menu, std::optional<AcceleratorTable> accelerators);
    ~MainFrame() override;

    // The first document of the command line, or a new empty drawing; the
    // frame is brought wholly onto the screen first.
    void OpenStartupDocuments(const std::vector<std::string>& args);
    void FitOnScreen();
    // Every menu and accelerator command comes here.
    void FrameCommand(int32_t id, bool fromAccelerator);
    // A menu command typed on the keyboard: as if chosen from the menu, and
    // refused (with a beep) while its item is disabled.
    void TypedMenuCommand(int32_t id);
    bool OpenDocumentFile(const std::string& name, bool includeWork);
    DravelWindow* NewDravelWindow(const std::string& name, int width = 0, int height = 0);
    DravelWindow* ActiveDravelWindow() const;
    DocWindow* ActiveDocument() const;
    QMdiArea* Workspace() const { return mdi_; }
    ScrollingWorkspace* FrameClient() const { return workspace_; }
    StatusPanel* Status() const { return status_; }
    std::vector<DocWindow*> Documents() const;
    bool IsTitleFree(const std::string& title) const;

    // Follows the menu model when it changed (force: whatever its revision says). The
    // bar is made again only when its popups changed; otherwise it follows in place.
    void SyncMenus(bool force = false);
    // The Work popup's list of the open windows, made again.
    void RebuildWindowList();
    // The hidden close commands: every window closes without its save query
    // (when all agree), after one question when drawings are modified; quit
    // then closes the frame too.
    void CloseAllWithoutSaving(bool quit);
    // Serves the hand-over of a second instance; false when another program
    // already serves the socket.
    bool ListenForSecondInstance(const QString& socketPath);
    // The socket goes (the program ends without asking).
    void StopListening();
    HandOverListener* HandOver() const { return handOver_; }
    // A key stroke of the frame or its children: true when it became a command.
    bool TranslateAccelerator(KeyStroke stroke);

    // The clipboard viewer while it is open.
    QPointer<ClipViewerWindow> clipViewerWindow;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RouteCommand(int32_t id, bool fromAccelerator);
    // The menus brought up to date for the selection and this Shift state;
    // false when the command's item in the menu bar is greyed (a command
    // without one there is allowed).
    bool CommandEnabledNow(int32_t id, bool shift);
    void BuildMenu(QMenu* target, const Menu& menu);
    void UpdateMenuStates(const Menu& menu);
    void FollowPopup(QMenu* target, const Menu& menu);
    void EditPopupOpening();
    void MenuHelp(QMenu* menu);
public:
    void ShowContextMenu(const QPoint& globalPos);
private:
    void SubWindowActivated(QMdiSubWindow* window);
    void OpenCommand();
    bool CanCloseAll();
    QList<QMdiSubWindow*> ListedWindows() const;
    void ActivateListedWindow(int place);
    bool IsWindowListEntry(int32_t id) const;
    void PlayScriptFromWindowMenu(int place);
    void ChooseFromAllWindows();

    ScrollingWorkspace* workspace_ = nullptr;
    QMdiArea* mdi_ = nullptr;
    StatusPanel* status_ = nullptr;
    MenuHandle menu_;
    std::optional<AcceleratorTable> accelerators_;
    uint64_t menuRevision_ = ~0ull;
    std::string menuShape_;                 // the popups of the built bar
    QPointer<QMdiSubWindow> lastActive_;
    HandOverListener* handOver_ = nullptr;
    QRect savedGeometry_;
};

// The frame of the running program, nullptr before it exists.
MainFrame* TheFrame();

// Opens a file with the frame's help, from a key event: the stroke of Qt's key.
std::optional<KeyStroke> StrokeOfKeyEvent(int qtKey, Qt::KeyboardModifiers modifiers);

} // namespace vistrel
