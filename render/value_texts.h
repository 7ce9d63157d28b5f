#pragma once
// Value texts of coordinates and equation measurements, made from a small
// template per form: numbers are the measurement's components, and signs,
// coefficients of one and zero terms are decided by conditions on them.
//
// Template items: "^cc" fetches component cc (00 appends the square suffix),
// "?u", "?z", "?p" choose between two braced groups by whether the value is
// undefined, zero or not negative, "!" writes the value (":u" its absolute
// value, ":1" nothing for 1 and "-" for -1), anything else is copied.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "model/geo_object.h"

namespace vistrel {

// The component values come from the commands, which compute them in the
// units of the drawing's coordinate system. Least: every value undefined.
using ComponentValueSource = std::function<long double(GeoObject* measurement, int16_t component, uint8_t& undefined)>;
void InstallComponentValueSource(ComponentValueSource source);

void FormatEquationText(GeoObject* measurement, bool math, std::string& dest);
// The interpreter itself, over any template (for tests and the listing).
void FormatEquationTemplate(std::string_view templ, GeoObject* measurement, bool math, std::string& dest);

} // namespace vistrel
