#pragma once
// Services of the application shell that the model calls. The shell installs
// them at start-up; until then each does the least it can (nothing, no window,
// 96 pixels per inch), so the model runs on its own in tests.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/handles.h"
#include "platform/screen_types.h"
#include "platform/service.h"

namespace vistrel {

// Bits of a document window's state byte.
enum DocFlag : uint8_t {
    dfUntitled = 1,       // no file name
    dfModified = 2,       // Save enabled
    dfLastingChange = 4,  // a change undo cannot take back since the last save
};

constexpr int32_t cmSave = 24333;
constexpr int32_t cmSaveAs = 24334;

// The transient interaction modes (shell/interaction_modes.h ends them).
enum InteractionMode : uint16_t {
    imNone = 0x0001,
    imTracesShown = 0x0002,
    imTextEditing = 0x0004,
    imBalloonShown = 0x0008,
    imLogoShown = 0x0010,
    imBlinking = 0x0020,
    imToolChooserOpen = 0x0040,
    imCalculatorOpen = 0x0080,
    imTypedCommand = 0x0100,
    imToolPrompt = 0x0200,
    imPickDialog = 0x0400,
    imScriptTool = 0x0800,
    imScriptWindowActive = 0x1000,
};
extern uint16_t InteractionModes;

// State the shell keeps and the other layers read.
extern uint8_t ShiftDown;        // Shift was held when the command began
extern uint8_t ColourDisplay;    // the screen shows colours
extern uint8_t ThickPenWidth;    // 2 except while printing
extern uint8_t PrintMode;        // 1 printing a page, 2 copying to the clipboard, 0 otherwise
extern RECT ScaledClipRect;      // the part of the drawing being output
extern int16_t PointHitMargin;   // minus the screen width / 160 (start-up)

struct ShellHooks {
    // Ends every interaction mode whose bit is not in keep.
    Service<void(int16_t keep)> endInteractionModes{"endInteractionModes"};
    // What running a modal dialog does first: end the interaction modes
    // outside the dialog's keep mask. Default: nothing.
    Service<void()> prepareModalDialog{"prepareModalDialog"};
    // The active window (owner of error messages).
    Service<WindowHandle()> activeWindow{"activeWindow"};
    // The topmost document window: the first child of the frame's MDI client.
    Service<WindowHandle()> topDocumentWindow{"topDocumentWindow"};
    // The document window object that holds a drawing's pane.
    Service<WindowHandle(WindowHandle pane)> documentWindowOfPane{"documentWindowOfPane"};
    // State byte (DocFlag bits) of a document window; nullptr when it has none.
    Service<uint8_t*(WindowHandle window)> docFlags{"docFlags"};
    Service<void(int32_t command, bool enable)> enableMenuCommand{"enableMenuCommand"};
    Service<void()> updateMainWindow{"updateMainWindow"};
    // Class name of a window, nothing when the handle is not a window.
    Service<std::optional<std::string>(WindowHandle window)> windowClassName{"windowClassName"};
    // Preferences.resolution: screen pixels per inch.
    Service<int16_t()> screenResolution{"screenResolution"};
    Service<bool()> isNumLockOn{"isNumLockOn"};
    // Cursor and clock for the busy cursor.
    Service<uint32_t()> tickCount{"tickCount"};                       // milliseconds
    Service<CursorHandle()> currentCursor{"currentCursor"};
    Service<void(CursorHandle cursor)> setCurrentCursor{"setCurrentCursor"};
    // Closes the start-up logo window when it is still open.
    Service<void()> closeLogoWindow{"closeLogoWindow"};
    // Ends the program at once with this exit code.
    Service<void(int code)> terminateProgram{"terminateProgram"};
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
