#pragma once
// The window system's side of the lower layers' services that belong to no
// single window: the pane's client area and screen place, the cursor in the
// drawing, invalidating and repainting the pane, the cursors, the screen
// palette, the menu bar, the mouse button's release, closing the main window,
// the menus of a drawing just read and the message of a stopped recording.
#include "platform/handles.h"

namespace vistrel {

void InstallWindowSystemServices();
void DoneWindowSystemServices();

// A cursor resource of the program (ids 101.., 130..), loaded once; nullptr
// when the resource is missing.
CursorHandle LoadCursorResource(unsigned id);
// Waits until the mouse button is up; nothing of that click reaches a window.
void WaitForMouseRelease();

} // namespace vistrel
