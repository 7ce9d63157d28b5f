#pragma once
// What the model, geometry and rendering use of the application shell:
// start-up and exit of the shared globals, the idle step's work on the
// current drawing, the interaction modes, the output globals and the entry
// points the lower layers call. The shell's side of the model's hooks
// (model/shell_hooks.h, model/services_hooks.h) is installed by
// InstallShellServices; the window layer adds its own (windows, menus, input
// state) in shell/win.
#include <cstdint>

#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/shell_hooks.h"  // ShiftDown, PrintMode and the other shared state
#include "platform/screen_types.h"
#include "render/scaled_drawing.h"
#include "shell/interaction_modes.h"

namespace vistrel {

extern uint8_t ResumeEditingAfterDialog;

// The part of the start-up that needs no window: the services of every
// layer installed and the type table loaded. False when a table is missing.
// The whole start-up (shell/app_globals.h) runs it first.
bool InitApplicationGlobals();
void DoneApplicationGlobals();

// One idle pass (shell/idle.h); true asks to be called again at once.
bool IdleStep();
// The stamps of the survey: 0x8002 selected, or hidden without parents;
// 0x8003 hidden; 0x8001 otherwise; the counter set to 0x8003, and
// Dravel.anyHidden kept.
void RemarkObjectStamps(Dravel& dravel);

// The drawing file's services from the layers above the model.
void InstallDrawingFileServices();

void ResetStatusPrompt();
void SetStatusPrompt(int n, uint8_t flag);
// Message n / n + 1 with Cancel and icon 3 while the object blinks.
void ShowMessageBlinkingObject(int16_t titleId, GeoObject* object);
// The main menu's items, wherever they stand.
void CheckMenuCommand(int32_t id, uint8_t check);
void SetMenuCommandText(int32_t id, const char* text, uint8_t enabled);
void ShowColourSubmenu(uint8_t style, uint8_t interior);
void UpdateUndoRedoEnable();
void RefreshMenusForSelection();
void DescribeToolLocation(Dravel* dravel);

// The blinking of objects, done by the drawing pane: op 1 add, 2 remove
// (object nullptr: all), 3 pause, 4 resume, 5 add fast.
using BlinkService = void (*)(int op, GeoObject* object);
void InstallBlinkService(BlinkService service);
void BlinkObject(int op, GeoObject* object);

void InstallShellServices();

} // namespace vistrel
