#pragma once
// The sizes a coordinate system's grid and axes are drawn with, in pixels.
// The screen drawing, the axis bands and scaled output share them; scaled
// output changes them while it draws one grid or axis and puts them back with
// InitGridMetrics.
#include <array>
#include <cstdint>

#include "model/text_style.h"
#include "platform/service.h"

namespace vistrel {

extern int16_t GridCrossArm;     // a cross covers -arm..+arm about its point
extern int16_t AxisNumberGap;    // between a y-axis major tick and its number
extern int16_t MinTickUnit;      // an axis with a unit up to this shows its line only
extern int16_t MinGridSpacing;   // the grid spacing is the unit times 10 until it reaches this
extern int16_t MajorTickHalf;
extern int16_t MinorTickHalf;
// Unit lengths that choose 1, 2, 5 or 10 ticks per unit.
extern std::array<int16_t, 3> TickThresholds;
extern int16_t AxisFontSize;       // points, of the script screen style
extern int16_t LargeAxisFontSize;  // points, of the large style
// Room left of the y axis for its numbers: the width of "999999" in the
// display's default font, measured once at start-up (render/grid_drawing.h).
extern int16_t AxisLabelWidth;

// The preference styles the axis numbers are written in.
struct AxisNumberStyles {
    TextStyle normal{0, 0, 10};  // the script style on the screen
    TextStyle large{0, 0, 16};   // the large style
    uint8_t largeText = 0;  // the large style is in force
};

struct GridServices {
    // The preferences' styles of the axis numbers (the shell's preferences).
    Service<AxisNumberStyles()> axisNumberStyles{"axisNumberStyles"};
};
GridServices& GetGridServices();

// The styles in force; 10 and 16 points of the default font while nothing
// provides them.
AxisNumberStyles CurrentAxisNumberStyles();

// Sets every metric but AxisLabelWidth to its value: at start-up, after the
// preferences are read, and after each scaled output.
void InitGridMetrics();

} // namespace vistrel
