/*
 * Holds the pixel sizes shared by grid and axis drawing and resets them in one call, taking the
 * two font sizes from the hook's styles when one is installed and from the default styles
 * otherwise.
 */
#include "geometry/grid_metrics.h"

namespace vistrel {

int16_t GridCrossArm = 1;
int16_t AxisNumberGap = 3;
int16_t MinTickUnit = 2;
int16_t MinGridSpacing = 7;
int16_t MajorTickHalf = 5;
int16_t MinorTickHalf = 3;
std::array<int16_t, 3> TickThresholds{25, 50, 75};
int16_t AxisFontSize = 10;
int16_t LargeAxisFontSize = 16;
int16_t AxisLabelWidth = 42;

VISTREL_SERVICE_TABLE(GridServices, GetGridServices)

AxisNumberStyles CurrentAxisNumberStyles()
{
    if (auto& f = GetGridServices().axisNumberStyles)
        return f();
    return AxisNumberStyles{};
}

void InitGridMetrics()
{
    GridCrossArm = 1;
    AxisNumberGap = 3;
    MinTickUnit = 2;
    MinGridSpacing = 7;
    MajorTickHalf = 5;
    MinorTickHalf = 3;
    TickThresholds = {25, 50, 75};
    // Read anew at each reset, so changed preferences reach the font sizes here.
    const AxisNumberStyles styles = CurrentAxisNumberStyles();
    AxisFontSize = styles.normal.pointSize;
    LargeAxisFontSize = styles.large.pointSize;
}

} // namespace vistrel
