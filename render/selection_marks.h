#pragma once
// Selection marks and labels on the screen. A selected object shows marks
// (inverted squares, a point mark, a hatch over interiors), all drawn by
// inverting what is on the screen, so the same call a second time removes
// them; whether marks are showing follows from the calls made, nothing
// records it. An object's label is its name drawn near it, centred on an
// anchor that depends on the object's kind.
#include <cstdint>

#include "model/geo_object.h"
#include "model/object_list.h"  // SelectionMarksHidden
#include "platform/device_context.h"
#include "platform/screen_types.h"

namespace vistrel {

// The 9 x 9 point mark: black with three white pixels in each corner.
extern Bitmap PointMarkBitmap;
extern int16_t PointMarkSize;
// Distance in pixels between a circle and its label (changed while scaled output runs).
extern int16_t LabelGap;

// Makes PointMarkBitmap and PointMarkSize (start-up).
void LoadPointMarkBitmap();

// ToggleSelectionMarks for every object of CurrentDravel's selection.
void HiliteSelection();
// Inverts the object's marks in CurrentDC.
void ToggleSelectionMarks(GeoObject* obj);

// Label anchor of a polygon interior at perimeter parameter t (the integer
// part is the edge, the fraction the place along it), 8 pixels outside.
POINT GetPolygonLabelPoint(const GeoObject& interior, float t);

// Draws the object's label into CurrentDC.
void DrawLabel(GeoObject* obj);

} // namespace vistrel
