#pragma once
// The screen side of motions: the drag engine and the moving redraw draw the
// fixed figure into the drag buffer, the moving objects over a scratch copy
// in the off-screen world, and copy only the changed area to the pane.
namespace vistrel {

void InstallDragDisplay();

} // namespace vistrel
