#pragma once
// Graph > Plot Measurements: the values of one or two measurements become
// objects of the coordinate system, drawn dashed and following both. One
// value gives a line x = value or y = value in a rectangular grid, a circle
// of that radius or a ray at that angle in a polar one (the user chooses in
// dialog 142); two values give the point (x, y) or (r, theta).
#include <cstdint>
#include <string>

#include "model/geo_object.h"

namespace vistrel {

// m heads the chain; the measurement behind it (scratchNext) is the second
// value, the one selected first, which gives x (or r). With ask the plot is
// chosen by the grid and the dialog; otherwise construction (57..62) says
// it. True when an object was made or reused (result); false when the user
// stopped or memory ran short, with result nullptr, or the declined mark
// (DeclinedConstruction) when the user would not plot an undefined value.
bool PlotMeasurements(GeoObject* m, bool ask, uint8_t construction, GeoObject*& result);

// The number of a measurement's value text: up to its first blank or degree sign.
std::string PlottedNumberText(const std::string& valueText);

} // namespace vistrel
