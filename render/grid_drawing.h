#pragma once
// How a coordinate system shows itself: its grid of small grey crosses,
// rectangular or polar, and its two axes as grey lines with ticks and integer
// numbers. Both are drawn into CurrentDC, beneath every other object: a
// redrawn area first gets the underlay (grid and axes), and the pass over the
// objects that follows skips them. Scaled output draws them with its own
// mapping and metrics.
#include <cstdint>
#include <string>

#include "model/geo_object.h"
#include "model/numeric_helpers.h"
#include "platform/screen_types.h"

namespace vistrel {

// The crosses of the grid that fall in rect (and in the view with clipToView).
void DrawGrid(GeoObject* coordSystem, const RECT& rect, bool clipToView);
// The part of the axis line, its ticks and numbers that meets rect.
void DrawAxis(GeoObject* axis, const RECT& rect);

// Around one pass over the objects: the grid and axes are drawn first and
// are taken for hidden until the end. The drawing must have a coordinate system.
void BeginCoordinateSystemUnderlay(const RECT& rect);
void EndCoordinateSystemUnderlay();

// Scaled output: the grid over the device rectangle gridRect, and an axis
// across axisRect, through the mapping; every metric is put back afterwards.
void DrawGridScaled(GeoObject* coordSystem, const PointMapping& mapping, const RECT& gridRect);
void DrawAxisScaled(GeoObject* axis, const PointMapping& mapping, const RECT& axisRect);

// The text of an axis number: its tick index in numbered ticks.
std::string AxisNumberText(int64_t index, int ticksPerUnit, bool polar);

// AxisLabelWidth: the width of "999999" in the screen's default font.
void MeasureAxisLabelWidth();

// Installs the grid and axes as the drawing services of coordinate systems,
// the underlay of the region redraw and the dimension of measurements.
void InstallGridDrawing();

} // namespace vistrel
