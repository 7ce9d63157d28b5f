/*
 * Holds the process-wide choice of motion loop and implements the loop that plays back queued
 * events. Mouse and key events share one queue in the order they were added. Taking a mouse
 * message moves the cursor and button state with it, while key events at the front are folded into
 * three flags. TakeKeyMessage hands out those same key events instead, so whichever call comes
 * first consumes them.
 */
#include "platform/motion_loop.h"

namespace vistrel {

namespace {
// Not owned: an installed loop must live until another loop or nullptr replaces it.
MotionLoop* Installed = nullptr;
ScriptedMotionLoop& DefaultLoop()
{
    static ScriptedMotionLoop loop;
    return loop;
}
} // namespace

MotionLoop& CurrentMotionLoop()
{
    return Installed ? *Installed : DefaultLoop();
}

void SetMotionLoop(MotionLoop* loop)
{
    Installed = loop;
}

bool MotionLoopInstalled() { return Installed != nullptr; }

void ScriptedMotionLoop::QueueMove(POINT p)
{
    queue_.push_back(MotionEvent{MotionEventKind::mouseMove, p, 0});
}

void ScriptedMotionLoop::QueueRelease(POINT p)
{
    queue_.push_back(MotionEvent{MotionEventKind::buttonUp, p, 0});
}

void ScriptedMotionLoop::QueuePress(POINT p)
{
    queue_.push_back(MotionEvent{MotionEventKind::buttonDown, p, 0});
}

void ScriptedMotionLoop::QueueKey(int key, bool down)
{
    queue_.push_back(MotionEvent{down ? MotionEventKind::keyDown : MotionEventKind::keyUp, POINT{}, key});
}

// Key messages are not mouse messages: they reach the key state when the
// mouse messages queued after them are taken.
void ScriptedMotionLoop::ApplyKeysBefore()
{
    while (!queue_.empty() &&
           (queue_.front().kind == MotionEventKind::keyDown || queue_.front().kind == MotionEventKind::keyUp)) {
        const MotionEvent& e = queue_.front();
        bool down = e.kind == MotionEventKind::keyDown;
        if (e.key == mkShift)
            shift_ = down;
        else if (e.key == mkControl)
            control_ = down;
        else if (e.key == mkEscape)
            escape_ = down;
        queue_.pop_front();
    }
}

bool ScriptedMotionLoop::TakeMouseMessage(MotionEvent& event, bool)
{
    ApplyKeysBefore();
    if (queue_.empty()) {
        // A script that has run out has let go of the button.
        buttonDown_ = false;
        return false;
    }
    event = queue_.front();
    queue_.pop_front();
    cursor_ = event.position;
    if (event.kind == MotionEventKind::buttonUp)
        buttonDown_ = false;
    else if (event.kind == MotionEventKind::buttonDown)
        buttonDown_ = true;
    // With a move, Shift down and a release queued, taking the move already sets shift_ and leaves
    // only the release waiting.
    ApplyKeysBefore();
    return true;
}

// The message is consumed whatever its kind, so a waiting move or press is gone when this returns
// false.
bool ScriptedMotionLoop::TakeWaitingRelease()
{
    MotionEvent e;
    return TakeMouseMessage(e, false) && e.kind == MotionEventKind::buttonUp;
}

void ScriptedMotionLoop::Capture(WindowHandle pane)
{
    captured_ = pane;
    captured = true;
    ++captureCount_;
}

void ScriptedMotionLoop::ReleaseCapture()
{
    captured_ = nullptr;
    captured = false;
}

bool ScriptedMotionLoop::TakeKeyMessage(MotionEvent& event)
{
    // Only the front counts: a key event behind a mouse message stays out of reach until that
    // message is taken.
    if (queue_.empty() ||
        (queue_.front().kind != MotionEventKind::keyDown && queue_.front().kind != MotionEventKind::keyUp))
        return false;
    event = queue_.front();
    queue_.pop_front();
    const bool down = event.kind == MotionEventKind::keyDown;
    if (event.key == mkShift)
        shift_ = down;
    else if (event.key == mkControl)
        control_ = down;
    else if (event.key == mkEscape)
        escape_ = down;
    return true;
}

bool ScriptedMotionLoop::IsKeyDown(int key)
{
    // Key events at the front take effect here and leave the queue, so TakeKeyMessage no longer
    // sees them.
    ApplyKeysBefore();
    switch (key) {
    case mkShift: return shift_;
    case mkControl: return control_;
    case mkEscape: return escape_;
    default: return false;
    }
}

} // namespace vistrel
