#pragma once
// Drawing a drawing into another device at another scale: printed pages, the
// clipboard's picture and metafile files. The objects are drawn in ten passes
// (pictures at the bottom, interiors from the lightest shade to the darkest,
// axes, dashed lines, solid lines, points, texts on top) by the screen's own
// routines, after their geometry has been mapped to the device. Whatever a
// pass changes in an object or in the shared metrics is put back before the
// next object is drawn, so the window is unaffected.
//
// The caller makes CurrentDC the target, sets PrintMode (1 printing: points
// and arrowheads sized in thousandths of an inch; 2 the clipboard's picture)
// and ScaledClipRect (model/shell_hooks.h: the part of the drawing being
// output, across which lines, rays and axes are drawn), and passes the part
// of the drawing and the mapping.
#include <cstdint>

#include "model/geo_object.h"
#include "model/numeric_helpers.h"
#include "model/shell_hooks.h"
#include "platform/screen_types.h"
#include "platform/service.h"

namespace vistrel {

// Set by the print's cancel box when the user stops a print; the walk stops
// at the next object.
extern uint8_t PrintCancelled;
// The print's abort procedure: lets the cancel box see its button between
// two objects of a printed page (PrintMode 1).
void PollPrintCancel();

enum DrawPass : int16_t {
    dpPictures = 1,
    dpShade3 = 2,
    dpShade2 = 3,
    dpShade1 = 4,
    dpShade0 = 5,
    dpAxes = 6,
    dpDashed = 7,
    dpLines = 8,
    dpPoints = 9,
    dpTexts = 10,
};

struct ScaledDrawParams {
    int16_t pass = dpPictures;
    RECT area;             // drawing pixels: the part being drawn
    PointMapping mapping;
    uint8_t drawTexts = 1; // 0: texts, tables and buttons as grey boxes
};

void DrawObjectsScaled(const RECT& area, const PointMapping& mapping, bool selectedOnly, bool drawTexts,
                       bool withTraces);
bool IsInDrawPass(const GeoObject* obj, int16_t pass);
void DrawObjectScaled(GeoObject* obj, const ScaledDrawParams& params, bool arrowheads);
void DrawStraightScaled(GeoObject* obj, const PointMapping& mapping, bool arrowheads);
// An arrowhead at tip, pointing away from from, with the size DrawStraightScaled set.
void DrawArrowhead(GeoObject* obj, POINT tip, POINT from);

// Scaling of int16 sizes to the nearest integer, clamped to 16 bits.
void ScaleSizePair(int16_t& x, int16_t& y, float scaleX, float scaleY);
int16_t ScaleSize(int16_t v, float scale, bool atLeastOne = false);

// What scaled drawing needs of other parts of the program.
struct ScaledDrawServices {
    // "Include solid arrowheads" of the preferences.
    Service<bool()> solidArrowheads{"solidArrowheads"};
    // The traces that fall in the area, scaled by the params' mapping.
    Service<void(const RECT& area, const ScaledDrawParams& params)> redrawTraces{"redrawTraces"};
    // A locus drawn through the params' mapping.
    Service<void(GeoObject* locus, const ScaledDrawParams& params)> drawLocusScaled{"drawLocusScaled"};
    // Whether a curve locus traces an arc interior (it is then drawn in its shade's pass).
    Service<bool(const GeoObject* locus)> locusOfArcInterior{"locusOfArcInterior"};
    // A coordinate system's grid with its origin and unit mapped, over the
    // device rectangle gridRect, the grid metrics scaled by scaleX.
    Service<void(GeoObject* coordSystem, const PointMapping& mapping, const RECT& gridRect)> drawGridScaled{
        "drawGridScaled"};
    // An axis with its unit, origin and metrics mapped, across the device
    // rectangle axisRect (already shrunk for arrowheads).
    Service<void(GeoObject* axis, const PointMapping& mapping, const RECT& axisRect)> drawAxisScaled{
        "drawAxisScaled"};
    // The table metrics scaled for drawing, and put back.
    Service<void(float scaleX, float scaleY)> scaleTableMetrics{"scaleTableMetrics"};
    Service<void()> restoreTableMetrics{"restoreTableMetrics"};
    // The print's abort procedure: the waiting input of the cancel box handled.
    Service<void()> pollPrintCancel{"pollPrintCancel"};
};
ScaledDrawServices& GetScaledDrawServices();

} // namespace vistrel
