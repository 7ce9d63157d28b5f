#pragma once
// The motion loop on Qt. An event filter on the pane collects the mouse and
// key events that reach it while a motion runs; the loop takes them one at a
// time and lets Qt process the rest of the queue (painting included) in
// between. The cursor stands where the last mouse event of the pane put it.
// The mouse is grabbed for the pane while captured.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <deque>

#include "platform/motion_loop.h"

namespace vistrel {

class QtMotionLoop : public QObject, public MotionLoop {
public:
    // pane: the widget of the drawing pane; logical = device coordinates plus origin.
    explicit QtMotionLoop(QWidget* pane, POINT origin = POINT{});
    ~QtMotionLoop() override;

    void SetOrigin(POINT origin) { origin_ = origin; }
    // The press that starts a motion: the cursor stands at p with the button
    // down, whatever the window system's own state says (synthetic input).
    void PressAt(POINT p)
    {
        cursor_ = p;
        buttonDown_ = true;
    }

    POINT CursorPosition() override;
    bool TakeMouseMessage(MotionEvent& event, bool yield) override;
    bool TakeWaitingRelease() override;
    void Capture(WindowHandle pane) override;
    void ReleaseCapture() override;
    bool IsKeyDown(int key) override;
    bool IsButtonDown() override;
    void HoldKeyboard(bool hold) override;
    bool TakeKeyMessage(MotionEvent& event) override;

    // The innermost loop running now, nullptr when none.
    static QtMotionLoop* Innermost();
    // A release that the window library could not deliver (no memory for
    // it) still ends the motion.
    void ReleaseLost() { buttonDown_ = false; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Pump(bool yield);
    QPointer<QWidget> pane_;
    POINT origin_{};
    POINT cursor_{};
    bool buttonDown_ = false;
    bool shift_ = false;
    bool control_ = false;
    bool escape_ = false;
    bool grabbed_ = false;
    bool keyboardHeld_ = false;
    std::deque<MotionEvent> queue_;
    QtMotionLoop* outer_ = nullptr;
    std::deque<MotionEvent> keys_;
};

} // namespace vistrel
