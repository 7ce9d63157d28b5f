#pragma once
// Services of the application shell that the model calls. The shell installs
// them at start-up; until then each does the least it can (nothing, no window,
// 96 pixels per inch), so the model runs on its own in tests.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/handles.h"

namespace vistrel {

// Bits of a document window's state byte.
enum DocFlag : uint8_t {
    dfUntitled = 1,       // no file name
    dfModified = 2,       // Save enabled
    dfLastingChange = 4,  // a change undo cannot take back since the last save
};

constexpr int32_t cmSave = 24333;
constexpr int32_t cmSaveAs = 24334;

struct ShellHooks {
    // Ends every interaction mode whose bit is not in keep.
    std::function<void(int16_t keep)> endInteractionModes;
    // What running a modal dialog does first: end the interaction modes
    // outside the dialog's keep mask. Default: nothing.
    std::function<void()> prepareModalDialog;
    // The active window (owner of error messages).
    std::function<WindowHandle()> activeWindow;
    // The topmost document window: the first child of the frame's MDI client.
    std::function<WindowHandle()> topDocumentWindow;
    // The document window object that holds a drawing's pane.
    std::function<WindowHandle(WindowHandle pane)> documentWindowOfPane;
    // State byte (DocFlag bits) of a document window; nullptr when it has none.
    std::function<uint8_t*(WindowHandle window)> docFlags;
    std::function<void(int32_t command, bool enable)> enableMenuCommand;
    std::function<void()> updateMainWindow;
    // Class name of a window, nothing when the handle is not a window.
    std::function<std::optional<std::string>(WindowHandle window)> windowClassName;
    // Preferences.resolution: screen pixels per inch.
    std::function<int16_t()> screenResolution;
    // Asynchronous input state.
    std::function<bool()> isMouseDown;   // logical left button
    std::function<bool()> isNumLockOn;
    // Cursor and clock for the busy cursor.
    std::function<uint32_t()> tickCount;                       // milliseconds
    std::function<CursorHandle()> currentCursor;
    std::function<void(CursorHandle cursor)> setCursor;
    // Closes the start-up logo window when it is still open.
    std::function<void()> closeLogoWindow;
    // Ends the program at once with this exit code.
    std::function<void(int code)> terminateProgram;
};

// The installed hooks; members left empty fall back to the least behaviour.
ShellHooks& GetShellHooks();

// Callers go through these, which apply the fallbacks.
namespace shell {
void EndInteractionModes(int16_t keep);
void PrepareModalDialog();
WindowHandle ActiveWindow();
WindowHandle TopDocumentWindow();
WindowHandle DocumentWindowOfPane(WindowHandle pane);
uint8_t* DocFlags(WindowHandle window);
void EnableMenuCommand(int32_t command, bool enable);
void UpdateMainWindow();
std::optional<std::string> WindowClassName(WindowHandle window);
int16_t ScreenResolution();
bool IsMouseDown();
bool IsNumLockOn();
uint32_t TickCount();
CursorHandle CurrentCursor();
void SetCursor(CursorHandle cursor);
void CloseLogoWindow();
void TerminateProgram(int code);
} // namespace shell

} // namespace vistrel
