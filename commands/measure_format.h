#pragma once
// How one measurement or calculation is shown: its label, the text after its
// value, math or text format and its text style. The format dialog builds its
// previews here and stores the result through ApplyMeasureFormat
// (commands_services.h), which the math-format text dialog uses as well.
#include <string>

#include "model/geo_object.h"

namespace vistrel {

// The texts the format dialog shows of a measurement.
struct MeasureFormatTexts {
    // A calculation whose result has a length or an angle: its units can be hidden.
    bool hasUnits = false;
    // The value in text format, with its units.
    std::string plainValue;
    // Name and value in math format, with the units and without them (equal
    // when there are none).
    std::string previewWithUnits;
    std::string previewWithoutUnits;
};

// Builds the texts with the units shown, then leaves the measurement's
// showUnits and value text as they were.
MeasureFormatTexts BuildMeasureFormatTexts(GeoObject* measurement);
// Whether a calculation shows its units; false for other measurements.
bool MeasureShowsUnits(const GeoObject* measurement);
void SetMeasureShowsUnits(GeoObject* measurement, bool show);

} // namespace vistrel
