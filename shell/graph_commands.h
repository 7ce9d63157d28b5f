#pragma once
// The Graph menu's coordinate systems, grids and plots as the program runs
// them: the drawing window's commands, the menu texts and ticks, and the
// routines that recorded scripts play.
#include "shell/menu_model.h"

namespace vistrel {

struct Dravel;

// Texts and ticks of the Graph menu for a drawing: the grid command's text,
// the snap tick, the grid kind's ticks and the axis names of the
// rectangular items.
void UpdateGraphMenu(Menu& root, const Dravel& dravel);

// Installs the coordinate-system and plot commands, the Graph menu's texts
// and the step routines of coordinate systems, axes, plots and fixed points.
void InstallGraphCommands();

} // namespace vistrel
