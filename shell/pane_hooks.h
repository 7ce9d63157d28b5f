#pragma once
// What the drawing pane and the drawing window hand to the tools, the
// renderer and the keyboard commands. Each layer installs its part; an empty
// member does nothing (a drawing without a renderer shows its background).
#include <cstdint>
#include <functional>

#include "platform/screen_types.h"
#include "platform/service.h"

namespace vistrel {

struct Dravel;

struct PaneHooks {
    // The current tool's reaction to a press, a double click and a release.
    // Moves with the button held belong to the motion the press runs.
    Service<void(Dravel* dravel, POINT p, bool shift, bool ctrl)> mouseDown{"mouseDown"};
    Service<void(Dravel* dravel, POINT p)> doubleClick{"doubleClick"};
    Service<void(Dravel* dravel, POINT p)> mouseUp{"mouseUp"};
    // A typed character for the keyboard commands.
    Service<void(Dravel* dravel, int character, bool ctrl, bool shift)> typedKey{"typedKey"};
    // The commands of a drawing window that later layers carry out; false
    // when the id is not theirs.
    Service<bool(Dravel* dravel, int32_t id, bool fromAccelerator)> dravelCommand{"dravelCommand"};
};
PaneHooks& GetPaneHooks();

// Widens the drawing's line clip rectangle around its visible rectangle:
// at least one view size beyond it, at most min(2000, 10 x the view size).
// True when it changed.
bool ExtendClipRect(Dravel& dravel);

// Scroll-bar range and position of one axis (positions of 8 pixels):
// the visible sides and the content extent's, clamped to -10000..10000.
struct PaneScrollBar {
    int min = 0, max = 0, pos = 0;
};
PaneScrollBar ComputePaneScrollBar(int visMin, int visMax, int extMin, int extMax, int scrollUnit);

} // namespace vistrel
