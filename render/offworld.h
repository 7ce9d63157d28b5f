#pragma once
// Where object drawing goes. CurrentDC (render/markup/text_device.h) is the
// one context every drawing routine draws into: usually WindowDC, the active
// pane's context. To redraw without flicker the program keeps an off-screen
// copy of the pane, the off-screen world: callers copy the window into it,
// switch CurrentDC to it with MoveOffWorld, erase and redraw what changed,
// switch back with MoveOnWorld and copy the world to the window. While a drag,
// an animation or a script tool runs, a second memory context, the drag
// buffer, holds the fixed part of the figure.
//
// Every memory context made here matches WindowDC: the program palette, the
// window colour as background, transparent background mode, alternate fill
// and the same window origin, so drawing coordinates address the same pixels
// in the window and in the memory context.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/device_context.h"
#include "platform/handles.h"
#include "platform/screen_types.h"
#include "platform/service.h"
#include "render/markup/text_device.h"

namespace vistrel {

// The active pane's context, set when a drawing becomes current.
extern DeviceContext* WindowDC;
// The off-screen world; nullptr when there is none.
extern DeviceContext* OffWorldDC;
extern uint8_t hasOffWorld;
// The bitmap the world's context held before its own was selected.
extern Bitmap OffWorldSavedBitmap;
// The drag buffer; nullptr when there is none.
extern DeviceContext* DragBufferDC;
extern Bitmap DragBufferBitmap;
extern Bitmap DragBufferSavedBitmap;

// CurrentDC := the world, or the window; without a world a diagnostic box
// is shown and CurrentDC stays as it is.
void MoveOffWorld();
void MoveOnWorld();

// Frees the world and, when create is set, makes a new one of the pane's size.
void ResetOffWorld(bool create);
// A memory context set up like WindowDC and, when bitmap is given, a bitmap of
// the pane's client size compatible with WindowDC (not selected). False, with
// nothing made, when either cannot be made. The bitmap is made in the pixels of
// reuse (its last handle, moved) when they fit.
bool CreateCompatibleWorld(std::unique_ptr<DeviceContext>& dc, Bitmap* bitmap, Bitmap reuse = Bitmap());

// The drag buffer, filled with the window colour.
bool CreateDragBuffer();
void FreeDragBuffer();

// Block copies of a rectangle (drawing coordinates, the same place in both);
// nothing without a world.
void CopyWindowToOffWorld(const RECT& rect);
void CopyOffWorldToWindow(const RECT& rect);

// What the world needs of the pane window. The shell installs it; until then
// the pane is as large as WindowDC's surface.
struct PaneServices {
    // Client rectangle of the pane in device pixels (left and top 0).
    Service<RECT(WindowHandle pane)> clientRect{"clientRect"};
    // Left and top of the pane's window rectangle on the screen.
    Service<POINT(WindowHandle pane)> screenOrigin{"screenOrigin"};
};
PaneServices& GetPaneServices();
RECT PaneClientRect();
POINT PaneScreenOrigin();

} // namespace vistrel
