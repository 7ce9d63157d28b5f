#pragma once
// Measurements: text objects that show a live value computed from their
// parents (lengths, angles, areas, ratios, coordinates and equations), and
// the callbacks through which calculations read them.
#include <cstdint>
#include <vector>

#include "model/geo_object.h"
#include "model/payload_records.h"
#include "platform/screen_types.h"

namespace vistrel {

struct RpnToken;

void CalcReferenceValue(const RpnToken& token, double& value);
void ApplyCalcFunction(int16_t code, double* argument, double& value);

// Area (shoelace, square pixels) or perimeter (pixels) of a polygon interior.
double PolygonAreaOrPerimeter(bool area, const GeoObject* polygon);

// The top-left corner for a new measurement (kind okText) or button
// (okButton): one pixel below the newest shown one of that kind, else 15
// pixels inside the view's corner; moved down past every caption,
// measurement or button it would cover, back to the corner if it leaves the view.
POINT FindFreeTextSlot(uint8_t kind);
// Where a new measurement or calculation stands and how it looks: its
// free slot, the measurement style and the preferred name format.
void PlaceNewMeasurement(Measurement* m);

// The number of decimals a measurement's value is shown with.
int16_t MeasurePrecision(const GeoObject* measurement);

struct PointerArray;
// Creates, names, evaluates, adds, draws and records one measurement of the
// parents (in selection-list order); false when memory is short. Kinds 16 to
// 18 need the drawing's coordinate system to exist.
bool CreateMeasurement(PointerArray* parents, uint8_t kind);
// Reorders the selection for the kind and measures it as a whole.
bool MeasureSelection(uint8_t kind);
bool RecordMeasureStep(GeoObject* measurement, const PointerArray* parents, const std::vector<int16_t>& hints);

// What a measurement stands for once it travels without its parents: the
// value and, for coordinates and equations, the components it shows now.
KeptValue ValueToKeep(GeoObject* measurement);

// UpdateMeasurementValue and FormatMeasurementText are declared in
// commands_services.h.

} // namespace vistrel
