#pragma once
// The drawing pane: the child of a drawing window in which the drawing is
// seen and edited. It owns the backing image that every drawing routine
// draws into; painting only copies the image to the screen. The scroll bars
// map onto the drawing's visible rectangle in steps of 8 pixels; mouse and
// keys go to the current tool.
#include <QAbstractScrollArea>
#include <QTimer>
#include <memory>

#include "shell/blink.h"

#include "platform/qt/backing_image.h"
#include "platform/screen_types.h"

namespace vistrel {

struct Dravel;
struct GeoObject;

class DravelPane : public QAbstractScrollArea {
    Q_OBJECT
public:
    DravelPane(QWidget* parent, Dravel* dravel);
    ~DravelPane() override;

    Dravel* GetDravel() const { return dravel_; }
    BackingImage& Backing() { return *backing_; }
    static constexpr int kScrollUnit = 8;

    // umUpdateScrollRanges: bars 0 horizontal, 1 vertical, 3 both.
    void UpdateScrollRanges(int bars = 3);
    void PostScrollRangeUpdate();
    // Makes the drawing current with the backing image as its device context.
    void MakeCurrent();
    // The off-screen world follows the size and origin of the current drawing's pane.
    void RemakeOffWorld();
    // Draws again the invalid parts of the image from the drawing.
    void RefreshInvalid();
    // Marks a rectangle of drawing coordinates to be drawn again soon.
    void InvalidateLogical(const RECT& logical);
    void HideScrollBars();
    // The blink message (shell/blink.h).
    int Blink(int op, GeoObject* object);
    const BlinkList& Blinking() const { return *blink_; }
    // Tick of the last first press of Tab; 0 when the window became active.
    uint32_t tabDownTime = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // Tab belongs to the drawing (a short tap selects), not to the focus chain.
    bool focusNextPrevChild(bool) override { return false; }

private:
    POINT ToDrawing(const QPoint& p) const;
    void UseClassicScrollBars();
    void ScheduleRefresh();

    Dravel* dravel_;
    std::unique_ptr<BackingImage> backing_;
    std::unique_ptr<BlinkList> blink_;
    QTimer blinkTimer_;
    bool settingBars_ = false;
    bool refreshQueued_ = false;
    bool scrollUpdateQueued_ = false;
};

} // namespace vistrel
