#pragma once
// The pick routines behind the description of the tool location
// (DescribeToolLocation, shell/idle.h), installed at start-up.
#include <string>

#include "platform/screen_types.h"

namespace vistrel {

struct Dravel;

// "(x, y)" of the rectangular grid point under p, or "(r, angle unit)" of the
// polar one, with the drawing's precisions.
std::string GridPointName(const Dravel& dravel, POINT p);

void InstallToolLocationServices();

} // namespace vistrel
