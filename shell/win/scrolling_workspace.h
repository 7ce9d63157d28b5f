#pragma once
// The frame's client area: the MDI client without scroll bars of its own,
// the frame's two scroll bars and, while docked, the status panel in the
// strip along the bottom edge. Every move, resize, creation and end of a
// document window lays the workspace out again; scrolling moves the windows.
#include <QPointer>
#include <QWidget>
#include <functional>

#include "shell/workspace_layout.h"

class QMdiArea;
class QMdiSubWindow;
class QScrollBar;

namespace vistrel {

class StatusPanel;

class ScrollingWorkspace : public QWidget {
    Q_OBJECT
public:
    explicit ScrollingWorkspace(QWidget* parent);
    ~ScrollingWorkspace() override;

    QMdiArea* Client() const { return mdi_; }
    QScrollBar* HorizontalBar() const { return hBar_; }
    QScrollBar* VerticalBar() const { return vBar_; }
    void SetStatusPanel(StatusPanel* panel);

    void LayOut();
    // Moves every document window by (dx, dy) and lays out again.
    void ScrollWindows(int dx, int dy);
    // A new document window at the place and outer size asked (a size of 0
    // takes three quarters of the client), moved and sized to lie wholly in
    // the client and no smaller than the window allows; its geometry when
    // not maximized.
    void PlaceNewWindow(QMdiSubWindow* sub, int x, int y, int width, int height);
    // The program's own arrangements of the Work popup.
    void Cascade();
    void ArrangeIcons();
    // Called when the set of windows or a title changed.
    std::function<void()> windowsChanged;

    static constexpr int kCascadeStep = 24;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Scroll(QScrollBar* bar, ScrollCode code, int thumb);
    void Watch(QMdiSubWindow* sub);
    QMdiArea* mdi_ = nullptr;
    QScrollBar* hBar_ = nullptr;
    QScrollBar* vBar_ = nullptr;
    QPointer<StatusPanel> panel_;
    WorkspaceRect strip_;
    bool laying_ = false;
    bool closing_ = false;   // the windows go with the workspace: no layouts then
};

} // namespace vistrel
