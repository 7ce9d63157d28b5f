#pragma once
// The popup of a coordinates or equation measurement's components, from
// which the calculator and the tables take one number of it.
#include <cstdint>

#include "model/geo_object.h"
#include "shell/menu_model.h"

namespace vistrel {

// A greyed title (the form's name; for (x, y) the axes' names), a separator,
// and one item per component of the form with the id baseId + component.
MenuHandle BuildComponentMenu(const GeoObject* measurement, int32_t baseId);

} // namespace vistrel
