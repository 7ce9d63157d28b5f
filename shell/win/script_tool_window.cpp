/*
 * Connects scripts used as tools to the Qt windows by filling three tables of callbacks: the
 * comment popup, the script-tool menu and the tools palette. InstallScriptToolWindow sets them,
 * and each callback looks up the frame, workspace or script window when it is called, so one that
 * is absent gives an empty result or no action. One popup at most exists at a time, held in Popup;
 * it lies on the workspace's viewport, follows its size and ends the tool when pressed.
 */
#include "shell/win/script_tool_window.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>

#include <functional>

#include "commands/commands_services.h"
#include "commands/tools_palette.h"
#include "scripts/script_file.h"
#include "scripts/scripts_services.h"
#include "shell/script_tool.h"
#include "shell/script_tool_menu.h"
#include "shell/win/dialog_controls.h"
#include "shell/win/file_dialog.h"
#include "shell/win/main_frame.h"
#include "shell/win/qt_text.h"
#include "shell/win/script_window.h"
#include "shell/win/tools_palette_widget.h"

namespace vistrel {

namespace {

// A guarded pointer: it turns null by itself when the workspace takes the popup down with its
// other children.
QPointer<ScriptToolCommentPopup> Popup;

QWidget* WorkspaceArea()
{
    MainFrame* f = TheFrame();
    return f && f->Workspace() ? f->Workspace()->viewport() : nullptr;
}

// Holds back the tool keys' messages while they are released.
class ToolKeySwallow : public QObject {
public:
    // Returning true eats the event. F10, Right and Down are held back on press and release; other
    // keys and events pass on.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease)
            return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        return key == Qt::Key_F10 || key == Qt::Key_Right || key == Qt::Key_Down;
    }
};

} // namespace

ScriptToolCommentPopup::ScriptToolCommentPopup(QWidget* parent) : QWidget(parent)
{
    setObjectName("QDVScriptToolCommentPane");
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 128));
    setPalette(pal);
    // It spans the workspace's width: laid out again when that changes.
    if (parent)
        parent->installEventFilter(this);
}

// The parent's resize is watched but passed on, so the workspace still handles it.
bool ScriptToolCommentPopup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        LayOut();
    return QWidget::eventFilter(watched, event);
}

void ScriptToolCommentPopup::SetText(const std::string& gbk)
{
    text_ = gbk;
    LayOut();
    update();
}

// The popup sits at the bottom, above a strip as high as a scroll bar, and is as tall as the
// wrapped text plus 20 pixels, but no more than half the height left. With an area 600 high, a bar
// of 16 and text of 100: the height is 584, the top 584 - 100 - 20 = 464, and it could not go
// above 292. The width less 10 matches the 5-pixel margins in paintEvent.
void ScriptToolCommentPopup::LayOut()
{
    QWidget* area = parentWidget();
    if (!area)
        return;
    const int bar = style() ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 16;
    const int width = area->width();
    const int height = std::max(0, area->height() - bar);
    const QFontMetrics fm(font());
    const QRect need = fm.boundingRect(QRect(0, 0, std::max(1, width - 10), height), Qt::TextWordWrap,
                                       FromGbk(text_));
    int top = height - need.height() - 20;
    top = std::max(top, height / 2);
    setGeometry(0, top, width, height - top);
}

void ScriptToolCommentPopup::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawLine(0, 0, width(), 0);
    p.drawText(rect().adjusted(5, 5, -5, -5), Qt::TextWordWrap, FromGbk(text_));
}

void ScriptToolCommentPopup::mousePressEvent(QMouseEvent*) { EndScriptTool(false); }

ScriptToolCommentPopup* CurrentScriptToolCommentPopup() { return Popup.data(); }

void InstallScriptToolWindow()
{
    ScriptToolWindowServices& w = GetScriptToolWindowServices();
    w.showCommentPopup = [](const std::string& text) {
        QWidget* area = WorkspaceArea();
        if (!area)
            return;
        // An existing popup is used again and takes the new text.
        if (!Popup)
            Popup = new ScriptToolCommentPopup(area);
        Popup->SetText(text);
        Popup->show();
        Popup->raise();
    };
    w.closeCommentPopup = [] {
        if (Popup) {
            Popup->hide();
            // Deleted later, not at once, since closing may come from the popup's own mouse press.
            // Clearing Popup right away lets the next comment make a new one.
            Popup->deleteLater();
            Popup = nullptr;
        }
    };
    w.scriptComment = [](Script* s) -> std::string {
        // An open window's edit comes first: the script's own comment is brought up to date when
        // the window is saved, printed or deactivated and may lag behind the typing.
        if (ScriptWindow* win = ScriptWindowOf(s))
            return win->Comment()->Comment();
        return s && s->comment ? std::string(s->comment) : std::string();
    };

    ScriptToolMenuServices& m = GetScriptToolMenuServices();
    m.trackPopup = [](Menu& menu, POINT screen) {
        MainFrame* frame = TheFrame();
        if (!frame)
            return;
        // The choice is handled once the popup has gone.
        const int32_t id = ExecMenuAt(menu, QPoint(screen.x, screen.y), frame);
        // An id of 0 means that nothing was chosen.
        if (id != 0)
            frame->FrameCommand(id, false);
    };
    m.scriptWindows = [] {
        std::vector<Script*> scripts;
        MainFrame* frame = TheFrame();
        if (!frame || !frame->Workspace())
            return scripts;
        // Qt lists the stacking order from the bottom up, so it is walked backwards to put the
        // topmost script first.
        const QList<QMdiSubWindow*> order = frame->Workspace()->subWindowList(QMdiArea::StackingOrder);
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            if (auto* s = qobject_cast<ScriptWindow*>((*it)->widget()); s && s->script)
                scripts.push_back(s->script);
        return scripts;
    };
    m.scriptWindowText = [](Script* s) -> std::string {
        ScriptWindow* win = ScriptWindowOf(s);
        if (!win)
            return std::string();
        // The menu shows the comment's first line, up to 64 characters, or the window's title when
        // there is none.
        const std::string comment = win->Comment()->Comment();
        const std::string first = FirstCommentLine(comment, 64);
        return first.empty() ? win->Title() : first;
    };
    m.activateScriptWindow = [](Script* s) {
        ScriptWindow* win = ScriptWindowOf(s);
        MainFrame* frame = TheFrame();
        if (win && frame && frame->Workspace())
            if (auto* sub = qobject_cast<QMdiSubWindow*>(win->parentWidget()))
                frame->Workspace()->setActiveSubWindow(sub);
    };
    m.openScriptDocument = [](const std::string& path) { return OpenScriptWindow(path); };
    m.activeDocumentIsScript = [] {
        MainFrame* frame = TheFrame();
        return frame && qobject_cast<ScriptWindow*>(frame->ActiveDocument()) != nullptr;
    };
    m.chooseFolder = [](const std::string& initial) -> std::optional<std::string> {
        std::string path = initial;
        MainFrame* frame = TheFrame();
        QWidget* active = QApplication::activeWindow();
        const int r = RunFileDialog(frame, FileDialogKind::ChooseFolder, path, nullptr, std::string(), nullptr, 1003);
        // The window that was active before the dialog gets the activation back, whether or not a
        // folder was chosen.
        if (active)
            active->activateWindow();
        if (r != 1)
            return std::nullopt;
        return path;
    };
    m.paletteToScreen = [](const Dravel* d, POINT client) {
        ToolsPaletteWidget* palette = ToolsPaletteWidget::OfDravel(d);
        // Without a palette for this drawing the point comes back unchanged.
        const QPoint g = palette ? palette->mapToGlobal(QPoint(client.x, client.y)) : QPoint(client.x, client.y);
        return POINT{static_cast<int16_t>(g.x()), static_cast<int16_t>(g.y())};
    };

    GetToolsPaletteHooks().waitForToolKeysReleased = [] {
        // The queued events are run while the filter eats the tool keys, so those keys do not
        // reach the menu or palette afterwards. The first pass leaves user input waiting and the
        // second takes it. The filter lives on the stack and must be removed before the function
        // returns.
        ToolKeySwallow swallow;
        qApp->installEventFilter(&swallow);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QCoreApplication::processEvents();
        qApp->removeEventFilter(&swallow);
    };
}

} // namespace vistrel
