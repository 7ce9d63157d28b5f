#pragma once
// The number and unit texts of the renderer, reached from a file of their own
// because the renderer's number header declares its own unit records.
#include <cstdint>
#include <string>

#include "model/payload_records.h"

namespace vistrel {

std::string MeasureNumberText(int16_t decimals, long double value);
// The unit text of a calculation's dimension, empty while its units are not
// shown (hasUnit 0); noBlank when it follows the number directly.
std::string CalculationUnitText(const UnitDimension& dim, bool math, bool& noBlank);

} // namespace vistrel
