#pragma once
// An object by its name, a measurement by its name and dimension, and the
// first measurement of a dimension in a chain (for the mark commands).
#include <cstdint>
#include <string>

#include "model/geo_object.h"
#include "model/payload_records.h"

namespace vistrel {

// Display name of any object: a measurement by its name, others by label.
void GetObjectName(GeoObject* obj, std::string& dest, bool preferMarkup);
// Plain name of a measurement: its label text, or its default name.
void GetMeasureName(bool bracketed, GeoObject* measurement, std::string& dest);
// The dimension of a measurement by its kind; hasUnit is written only for
// calculations (from their stored dimension).
void GetMeasureDimension(const GeoObject* measurement, UnitDimension& dim);
// The first measurement along scratchNext with exactly these powers.
bool FindMeasureByDimension(GeoObject* chain, int16_t anglePower, int16_t lengthPower, GeoObject*& found);

} // namespace vistrel
