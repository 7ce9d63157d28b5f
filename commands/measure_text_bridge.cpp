/*
 * Hands number and unit formatting to the renderer, and reports its short-angle flag as the sign
 * that no blank precedes the unit.
 */
#include "commands/measure_text_bridge.h"

#include "render/number_format.h"

namespace vistrel {

std::string MeasureNumberText(int16_t decimals, long double value) { return FormatReal(decimals, value); }

std::string CalculationUnitText(const UnitDimension& dim, bool math, bool& noBlank)
{
    std::string text;
    bool shortAngle = false;
    FormatMeasureUnits(dim, text, 64, math, shortAngle, true);
    noBlank = shortAngle;
    return text;
}

} // namespace vistrel
