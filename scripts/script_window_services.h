#pragma once
// What the scripts ask of the script windows and of the window system: the
// buttons, title and step list of a script's window, the drawing windows a
// script records into or plays on, the loop dialog, and a look at the input
// while a player runs. The window layer installs them at start-up; a script
// without a window (one read for the script tool) is never shown.
#include <cstdint>
#include <string>

#include "platform/service.h"

namespace vistrel {

struct Dravel;
struct Script;

struct ScriptWindowServices {
    // Repaints the five buttons of the script's window at once.
    Service<void(Script* script)> refreshButtons{"refreshScriptButtons"};
    Service<void(Script* script)> invalidateStepList{"invalidateStepList"};
    // The line of step n; n = 0: the heading and the givens.
    Service<void(Script* script, int16_t n)> invalidateStepLine{"invalidateStepLine"};
    // Paints what is invalid in the step list now.
    Service<void(Script* script)> updateStepList{"updateStepList"};
    // n = 0: to the top.
    Service<void(Script* script, int16_t n)> scrollStepIntoView{"scrollStepIntoView"};
    Service<void(Script* script)> updateScrollRanges{"updateStepListScrollRanges"};
    Service<void(Script* script, const std::string& text, bool bold)> setTitle{"setScriptTitle"};
    // The title of the script's window (the file name without its folder).
    Service<std::string(Script* script)> windowTitle{"scriptWindowTitle"};

    // The drawing of the topmost drawing window, nullptr when none is open.
    Service<Dravel*()> topmostDravel{"topmostDravel"};
    // Makes the drawing's window the active one.
    Service<void(Dravel* dravel)> activateDravel{"activateDravel"};
    Service<std::string(Dravel* dravel)> dravelTitle{"dravelTitle"};

    // The loop dialog over the script's window; true on OK with the depth.
    Service<bool(Script* script, int16_t& depth)> runLoopDialog{"runLoopDialog"};
    // A new untitled script window with room for the counts; its script.
    Service<Script*(int16_t objects, int16_t steps)> newScriptWindow{"newScriptWindow"};
    // Lets the windows repaint while a player runs, dropping the mouse and
    // the keys; the keys are still followed (Esc, and the button's state).
    Service<void()> letWindowsRun{"letWindowsRun"};
    // Whether Esc is down now.
    Service<bool()> escapeDown{"escapeDown"};
    // Takes the pending left-button press off the queue (it must not reach
    // the drawing): true when there was one.
    Service<bool()> takePendingClick{"takePendingClick"};
    // The "Delay" preference between the steps of Play, in milliseconds.
    Service<int32_t()> playDelay{"playDelay"};
};
ScriptWindowServices& GetScriptWindowServices();

// The calls the scripts make; each does nothing without a window.
namespace scriptwin {
void RefreshButtons(Script* script);
void InvalidateStepLine(Script* script, int16_t n);
void UpdateStepList(Script* script);
void ScrollStepIntoView(Script* script, int16_t n);
void UpdateScrollRanges(Script* script);
void SetTitle(Script* script, const std::string& text, bool bold);
std::string WindowTitle(Script* script);
Dravel* TopmostDravel();
void ActivateDravel(Dravel* dravel);
std::string DravelTitle(Dravel* dravel);
void LetWindowsRun();
Script* NewScriptWindow(int16_t objects, int16_t steps);
bool EscapeDown();
bool TakePendingClick();
int32_t PlayDelay();
} // namespace scriptwin

} // namespace vistrel
