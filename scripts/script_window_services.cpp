/*
 * Forwards the scripts' requests about windows to the functions the window layer has installed in
 * one shared service table. A call about a script's window is dropped when the script is null or
 * has no window, and a call whose own service is not installed is dropped too, so callers need no
 * checks of their own. Questions that cannot be passed on get a neutral answer instead: an empty
 * string, nullptr, false or a fixed delay.
 */
#include "scripts/script_window_services.h"

#include "scripts/scripts_services.h"

namespace vistrel {

VISTREL_SERVICE_TABLE(ScriptWindowServices, GetScriptWindowServices)

namespace {
ScriptWindowServices& W() { return GetScriptWindowServices(); }
bool Shown(const Script* s) { return s && s->window; }
} // namespace

void InvalidateStepList(Script* script)
{
    if (Shown(script) && W().invalidateStepList)
        W().invalidateStepList(script);
}

namespace scriptwin {

void RefreshButtons(Script* script)
{
    if (Shown(script) && W().refreshButtons)
        W().refreshButtons(script);
}

void InvalidateStepLine(Script* script, int16_t n)
{
    if (Shown(script) && W().invalidateStepLine)
        W().invalidateStepLine(script, n);
}

void UpdateStepList(Script* script)
{
    if (Shown(script) && W().updateStepList)
        W().updateStepList(script);
}

void ScrollStepIntoView(Script* script, int16_t n)
{
    if (Shown(script) && W().scrollStepIntoView)
        W().scrollStepIntoView(script, n);
}

void UpdateScrollRanges(Script* script)
{
    if (Shown(script) && W().updateScrollRanges)
        W().updateScrollRanges(script);
}

void SetTitle(Script* script, const std::string& text, bool bold)
{
    if (Shown(script) && W().setTitle)
        W().setTitle(script, text, bold);
}

std::string WindowTitle(Script* script)
{
    return Shown(script) && W().windowTitle ? W().windowTitle(script) : std::string();
}

Dravel* TopmostDravel() { return W().topmostDravel ? W().topmostDravel() : nullptr; }

void ActivateDravel(Dravel* dravel)
{
    if (dravel && W().activateDravel)
        W().activateDravel(dravel);
}

std::string DravelTitle(Dravel* dravel)
{
    return dravel && W().dravelTitle ? W().dravelTitle(dravel) : std::string();
}

void LetWindowsRun()
{
    if (W().letWindowsRun)
        W().letWindowsRun();
}

Script* NewScriptWindow(int16_t objects, int16_t steps)
{
    // The result is nullptr while the service is not installed, so a caller must test it before
    // use.
    return W().newScriptWindow ? W().newScriptWindow(objects, steps) : nullptr;
}

bool EscapeDown() { return W().escapeDown && W().escapeDown(); }
bool TakePendingClick() { return W().takePendingClick && W().takePendingClick(); }
// The 1500 milliseconds apply only while no service is installed; an installed service's value is
// passed on as it is, zero included.
int32_t PlayDelay() { return W().playDelay ? W().playDelay() : 1500; }

} // namespace scriptwin

} // namespace vistrel
