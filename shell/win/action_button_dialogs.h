#pragma once
// The window side of action buttons: the move speed dialog, the animation
// dialog that pairs points with paths, and the pause between the members of
// a series.
#include <QWidget>

#include <cstdint>

#include "platform/screen_types.h"

namespace vistrel {

// Dialog 174: speed 0 slow .. 3 instant; false when cancelled.
bool RunMoveSpeedDialog(uint8_t& speed);
// Dialog 158 over the animation table; true when closed with Animate.
bool RunAnimationDialog();
// Waits ms milliseconds of the program's clock; true when a press in the
// pane ended the wait early. origin: the pane's scroll position.
bool WaitForClick(uint32_t ms, QWidget* pane, POINT origin);

} // namespace vistrel
