#pragma once
// The number and unit texts of the renderer, reached from a file of their own
// because the renderer's number header declares its own unit records.
#include <cstdint>
#include <string>

namespace vistrel {

std::string MeasureNumberText(int16_t decimals, long double value);
// The unit text of a calculation's dimension; noBlank when it follows the
// number directly.
std::string CalculationUnitText(int16_t lengthPower, int16_t anglePower, bool math, bool& noBlank);

} // namespace vistrel
