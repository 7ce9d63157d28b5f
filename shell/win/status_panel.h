#pragma once
// The status panel: a one-line panel that shows the tool prompt, what lies
// under the cursor and progress words. Texts arrive through SetStatusPrompt
// (shell/status_prompt.h). It sits docked at the bottom left of the frame's
// workspace; a press held past the double-click time (or dragged out of the
// double-click box) tears it off as a small topmost window that follows the
// mouse; a double click, or a drop within 8 pixels of the workspace's bottom
// left corner, docks it again. Its right edge changes its width.
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>

namespace vistrel {

class StatusPanel : public QWidget {
    Q_OBJECT
public:
    // dock: the widget whose bottom-left corner the docked panel sits in.
    explicit StatusPanel(QWidget* dock, int width, int indent);
    ~StatusPanel() override;

    void SetText(const std::string& gbk, bool highlighted);
    void ToggleCaret();
    const std::string& Text() const { return text_; }
    bool Highlighted() const { return highlighted_; }
    const QFont& TextFont() const { return font_; }
    QSize sizeHint() const override;

    bool IsDocked() const { return docked_; }
    int DockedWidth() const { return width_; }
    // Docks the panel (nothing while it is being torn off).
    void Dock();
    // Makes the panel a floating window at this screen position.
    void Float(QPoint topLeft);
    // The screen point of the docking corner.
    QPoint DockCorner() const;
    // Told when the panel docks, floats or changes its width.
    std::function<void()> placementChanged;

    static constexpr int kSnapDistance = 8;
    static constexpr int kEdgeZone = 5;
    static constexpr int kDoubleClickBox = 4;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The press-and-hold gesture: a first press, its release, a second press
    // inside the double-click time and box; a press that outlasts the time or
    // leaves the box tears the panel off and drags it until the release.
    enum class Gesture { None, FirstDown, FirstUp, SecondDown, Dragging, Resizing };
    void FitFont();
    QPoint GlobalOf(const QMouseEvent* event) const;
    bool OutOfBox(QPoint global) const;
    void Expired();
    void EndGesture();
    void Notify();

    QPointer<QWidget> dock_;
    std::string text_;
    bool highlighted_ = false;
    bool caretShown_ = false;
    bool docked_ = true;
    bool tearingOff_ = false;
    Gesture gesture_ = Gesture::None;
    QPoint press_;              // where the gesture began, on the screen
    QPoint gestureOrigin_;      // the panel's top left then
    QPoint dragStart_;          // the floating panel's place when the drag began
    int startWidth_ = 0;
    QTimer gestureTimer_;
    QPointer<QWidget> activeBefore_;
    int indent_ = 5;
    int width_ = 250;
    int textTop_ = 0;
    QFont font_;
};

// Whether a floating panel at bottom-left corner p docks at corner c.
bool IsWithinDockingSnap(QPoint p, QPoint c);

} // namespace vistrel
