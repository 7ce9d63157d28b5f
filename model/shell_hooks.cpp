/*
 * Gives callers plain functions over the table of shell hooks and holds the state variables the
 * shell shares with other layers. A wrapper tests its hook at each call, so one installed later
 * takes effect at once. With an empty hook, actions do nothing and queries return a neutral value,
 * except that the clock and program exit use the standard library. IsMouseDown asks the key state
 * directly instead of a hook.
 */
#include "model/shell_hooks.h"
#include "platform/key_state.h"

#include <chrono>
#include <cstdlib>

namespace vistrel {

uint16_t InteractionModes = 0;
uint8_t ShiftDown = 0;
uint8_t ColourDisplay = 1;
uint8_t ThickPenWidth = 2;
uint8_t PrintMode = 0;
RECT ScaledClipRect;
// Until start-up measures the screen: the margin of a 640-pixel screen.
int16_t PointHitMargin = -4;

VISTREL_SERVICE_TABLE(ShellHooks, GetShellHooks)

namespace shell {

namespace {
ShellHooks& H() { return GetShellHooks(); }
} // namespace

void EndInteractionModes(int16_t keep)
{
    if (H().endInteractionModes)
        H().endInteractionModes(keep);
}

void PrepareModalDialog()
{
    if (H().prepareModalDialog)
        H().prepareModalDialog();
}

WindowHandle ActiveWindow() { return H().activeWindow ? H().activeWindow() : nullptr; }
WindowHandle TopDocumentWindow() { return H().topDocumentWindow ? H().topDocumentWindow() : nullptr; }

WindowHandle DocumentWindowOfPane(WindowHandle pane)
{
    return H().documentWindowOfPane ? H().documentWindowOfPane(pane) : nullptr;
}

// A null window gives nullptr without reaching the hook, so test the result before touching any
// bits.
uint8_t* DocFlags(WindowHandle window) { return H().docFlags && window ? H().docFlags(window) : nullptr; }

void EnableMenuCommand(int32_t command, bool enable)
{
    if (H().enableMenuCommand)
        H().enableMenuCommand(command, enable);
}

void UpdateMainWindow()
{
    if (H().updateMainWindow)
        H().updateMainWindow();
}

std::optional<std::string> WindowClassName(WindowHandle window)
{
    if (!window || !H().windowClassName)
        return std::nullopt;
    return H().windowClassName(window);
}

int16_t ScreenResolution() { return H().screenResolution ? H().screenResolution() : 96; }
bool IsMouseDown() { return MouseButtonDown(); }
bool IsNumLockOn() { return H().isNumLockOn ? H().isNumLockOn() : false; }

uint32_t TickCount()
{
    if (H().tickCount)
        return H().tickCount();
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so the count wraps after about 49.7 days.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

CursorHandle CurrentCursor() { return H().currentCursor ? H().currentCursor() : nullptr; }

void SetCursor(CursorHandle cursor)
{
    if (H().setCurrentCursor)
        H().setCurrentCursor(cursor);
}

void CloseLogoWindow()
{
    if (H().closeLogoWindow)
        H().closeLogoWindow();
}

void TerminateProgram(int code)
{
    // Without a hook, std::exit runs static destructors but does not unwind the stack.
    if (H().terminateProgram)
        H().terminateProgram(code);
    else
        std::exit(code);
}

} // namespace shell

} // namespace vistrel
