#pragma once
// Circles, arcs and their interiors that the device cannot draw because they
// exceed its 16-bit coordinates. The program then draws the part that crosses
// the view itself: a polyline of at most 40 points between the curve's two
// crossings with the view's border, or a polygon for the interiors.
//
// They draw into CurrentDC with the pen, brush and raster operation the
// caller selected, and allocate nothing.
#include "model/geo_object.h"

namespace vistrel {

// A circle (isArc false) or an arc; a sector is passed on to
// FillLargeSector and an arc segment is filled up to its chord.
void DrawLargeCurve(GeoObject* obj, bool isArc);
void FillLargeSector(GeoObject* sector);

// Installs both as the object drawing's services.
void InstallLargeCurveDrawing();

} // namespace vistrel
