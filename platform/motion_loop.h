#pragma once
// The input loop of a motion. A drag, a nudge or an animation runs its own
// loop inside the command that started it: it reads the cursor, takes mouse
// messages off the queue one at a time (the window keeps painting meanwhile),
// holds the mouse captured for the pane, and asks for the asynchronous state
// of keys and buttons. The window layer provides the loop; tests use the
// scripted one, whose moves and release are queued before the press that
// starts the motion, as the window system would have queued them.
#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/handles.h"
#include "platform/screen_types.h"

namespace vistrel {

enum class MotionEventKind : uint8_t {
    mouseMove,
    buttonDown,
    buttonUp,
    keyDown,
    keyUp,
};

struct MotionEvent {
    MotionEventKind kind = MotionEventKind::mouseMove;
    POINT position{};       // logical pane coordinates of mouse events
    int key = 0;            // MotionKey of key events
};

// Keys whose asynchronous state a motion asks for.
enum MotionKey : int {
    mkShift = 0x10,
    mkControl = 0x11,
    mkEscape = 0x1B,
};

class MotionLoop {
public:
    virtual ~MotionLoop() = default;
    // The cursor's logical position in the captured pane.
    virtual POINT CursorPosition() = 0;
    // Takes one mouse message off the queue; false when none is waiting. With
    // yield, other programs and the window's painting run first.
    virtual bool TakeMouseMessage(MotionEvent& event, bool yield) = 0;
    // Takes the first waiting mouse message; true when it is a left-button release.
    virtual bool TakeWaitingRelease() = 0;
    virtual void Capture(WindowHandle pane) = 0;
    virtual void ReleaseCapture() = 0;
    virtual bool IsKeyDown(int key) = 0;
    virtual bool IsButtonDown() = 0;
    // While held, key messages go to the motion instead of the windows: an
    // animation owns the keyboard until it ends.
    virtual void HoldKeyboard(bool hold) = 0;
    // Takes one waiting key message; false when none is waiting.
    virtual bool TakeKeyMessage(MotionEvent& event) = 0;
};

// The loop motions use; the window layer installs its own at start-up.
MotionLoop& CurrentMotionLoop();
// Installs a loop (nullptr: the scripted default with an empty queue).
void SetMotionLoop(MotionLoop* loop);
// A motion runs on an installed loop.
bool MotionLoopInstalled();

// A loop fed from a queue of events. The cursor stands where the last taken
// mouse event put it; keys and the button follow the taken events.
class ScriptedMotionLoop : public MotionLoop {
public:
    void QueueMove(POINT p);
    void QueueRelease(POINT p);
    void QueuePress(POINT p);
    void QueueKey(int key, bool down);
    void SetCursor(POINT p) { cursor_ = p; }
    void SetButtonDown(bool down) { buttonDown_ = down; }
    bool Captured() const { return captured; }
    WindowHandle CapturedPane() const { return captured_; }
    int CaptureCount() const { return captureCount_; }
    size_t Waiting() const { return queue_.size(); }

    POINT CursorPosition() override { return cursor_; }
    bool TakeMouseMessage(MotionEvent& event, bool yield) override;
    bool TakeWaitingRelease() override;
    void Capture(WindowHandle pane) override;
    void ReleaseCapture() override;
    bool IsKeyDown(int key) override;
    bool IsButtonDown() override { return buttonDown_; }
    void HoldKeyboard(bool hold) override { keyboardHeld_ = hold; }
    bool KeyboardHeld() const { return keyboardHeld_; }
    bool TakeKeyMessage(MotionEvent& event) override;

private:
    void ApplyKeysBefore();
    std::deque<MotionEvent> queue_;
    POINT cursor_{};
    bool buttonDown_ = true;
    bool shift_ = false;
    bool control_ = false;
    bool escape_ = false;
    WindowHandle captured_ = nullptr;
    bool captured = false;
    int captureCount_ = 0;
    bool keyboardHeld_ = false;
};

} // namespace vistrel
