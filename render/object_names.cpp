// Names and dimensions of objects and measurements.
#include "render/object_names.h"

#include <cstring>

#include "model/undo_records.h"
#include "render/name_builders.h"

namespace vistrel {

namespace {

bool IsMeasurementObject(const GeoObject* obj)
{
    return obj->kind == okText && AsText(obj)->isMeasurement;
}

} // namespace

void GetObjectName(GeoObject* obj, std::string& dest, bool preferMarkup)
{
    dest.clear();
    if (!obj)
        return;
    if (!IsMeasurementObject(obj)) {
        if (obj->label.hasSubscript && preferMarkup)
            dest.assign(obj->label.markup, strnlen(obj->label.markup, kLabelMarkupMax));
        else
            dest = GetObjectLabel(obj);
        return;
    }
    const Measurement* m = AsMeasurement(obj);
    if (obj->label.hasSubscript && preferMarkup)
        dest.assign(m->nameText, strnlen(m->nameText, kMeasureNameMax));
    else
        GetMeasureName(false, obj, dest);
    names::TrimNumberText(dest);
}

void GetMeasureName(bool bracketed, GeoObject* measurement, std::string& dest)
{
    const Measurement* m = AsMeasurement(measurement);
    dest.assign(m->labelText, strnlen(m->labelText, kMeasureLabelMax));
    names::TrimNumberText(dest);
    // A name of blanks and colons only is no name.
    if (dest.find_first_not_of(" =:") == std::string::npos) {
        GetMeasureDefaultName(measurement, dest);
        return;
    }
    if (bracketed)
        names::BracketCompoundText(250, dest);
}

void GetMeasureDimension(const GeoObject* measurement, UnitDimension& dim)
{
    dim.lengthPower = 0;
    dim.anglePower = 0;
    switch (AsMeasurement(measurement)->measureKind) {
    case 0:   // length
    case 1:   // distance
    case 2:   // perimeter
    case 3:   // circumference
    case 7:   // arc length
    case 9:   // radius
    case 10:  // point to line distance
    case 15:  // arc length of points
    case 20:  // arc length of an arc
        dim.lengthPower = 1;
        break;
    case 4:   // angle
    case 6:   // arc angle
    case 14:  // arc angle of points
    case 19:  // arc angle of an arc
        dim.anglePower = 1;
        break;
    case 5:   // area
        dim.lengthPower = 2;
        break;
    case mkCalculation:
        if (IsCalculation(measurement))
            dim = AsCalculation(measurement)->unit;
        break;
    case 16:  // coordinates
    case 17:  // line equation
    case 18:  // circle equation
        dim.lengthPower = 99;
        dim.anglePower = -99;
        break;
    default:  // slope, ratios and kinds above 20
        break;
    }
}

bool FindMeasureByDimension(GeoObject* chain, int16_t anglePower, int16_t lengthPower, GeoObject*& found)
{
    for (found = chain; found; found = found->scratchNext) {
        if (!IsMeasurementObject(found))
            continue;
        UnitDimension dim;
        GetMeasureDimension(found, dim);
        if (dim.anglePower == anglePower && dim.lengthPower == lengthPower)
            return true;
    }
    return false;
}

} // namespace vistrel
