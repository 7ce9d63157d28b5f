#include "commands/measure_text_bridge.h"

#include "render/number_format.h"

namespace vistrel {

std::string MeasureNumberText(int16_t decimals, long double value) { return FormatReal(decimals, value); }

std::string CalculationUnitText(int16_t lengthPower, int16_t anglePower, bool math, bool& noBlank)
{
    UnitDimension dim;
    dim.lengthPower = lengthPower;
    dim.anglePower = anglePower;
    dim.hasUnit = 1;
    std::string text;
    bool shortAngle = false;
    FormatMeasureUnits(dim, text, 64, math, shortAngle, true);
    noBlank = shortAngle;
    return text;
}

} // namespace vistrel
