#pragma once
// Drawing of one object into CurrentDC: the window, the off-screen world, the
// drag buffer, or a printer or metafile while scaled output runs. The same
// call erases an object while EraseMode is set: everything is then drawn in
// the window colour. Points, straight objects, circles, arcs, interiors and
// buttons are drawn here; captions, tables, pictures, coordinate systems,
// axes and loci by their owners, reached through DrawServices.
#include <cstdint>
#include <functional>

#include "model/geo_object.h"
#include "platform/device_context.h"
#include "platform/screen_types.h"

namespace vistrel {

// ROP2 code used to fill interiors: 9 (mask) normally, so an interior lets
// what lies under it show through darkened; 13 (copy) while an object is
// unlinked and erased; 10 (not-xor) while traced objects are redrawn without
// an off-screen world.
extern int16_t InteriorRop;
constexpr int16_t kInteriorRopMask = 9;
constexpr int16_t kInteriorRopCopy = 13;
constexpr int16_t kInteriorRopNotXor = 10;

// Icon size of a button on the screen.
constexpr int16_t kButtonIconSize = 11;

void DrawObject(GeoObject* obj);
// Fills a polygon or circle interior. brushGiven (or EraseMode): with the
// brush and raster operation in effect; otherwise with a solid brush of the
// interior's row and shade through InteriorRop.
void DrawInterior(GeoObject* obj, bool brushGiven);
// The same for sectors and arc segments.
void DrawArcInterior(GeoObject* obj, bool brushGiven);
// Frame, shadow and icon of an action button, the icon iconWidth by iconHeight.
void DrawActionButton(GeoObject* obj, int16_t iconWidth, int16_t iconHeight);

// What object drawing needs of the other parts of the program. Each owner
// installs its member at start-up; until then the least is done: a colour
// screen, thick lines 2 pixels wide, points filled, and the kinds drawn by
// other parts are not drawn.
struct DrawServices {
    // The screen has more than one bit per pixel.
    std::function<bool()> colourDisplay;
    // Pen width of thick lines (2 on the screen, another while printing).
    std::function<int()> thickPenWidth;
    // Points are drawn hollow while the selection rectangle is dragged.
    std::function<bool()> pointsHollow;
    std::function<void(GeoObject* table)> drawTableCells;
    std::function<void(GeoObject* table)> drawTableHeaders;
    std::function<void(GeoObject* picture)> drawOleObject;
    std::function<void(GeoObject* picture)> invertOleObjectHandles;
    // The grid of a coordinate system that falls in rect (within the visible
    // rectangle when clipToView).
    std::function<void(GeoObject* coordSystem, const RECT& rect, bool clipToView)> drawGrid;
    std::function<void(GeoObject* axis, const RECT& rect)> drawAxis;
    // A locus with the pen and brush selected in CurrentDC.
    std::function<void(GeoObject* locus)> drawLocusSamples;
    std::function<void(GeoObject* locus)> invertLocusHandles;
    // The program's own curves, for circles and arcs the device cannot draw.
    std::function<void(GeoObject* obj, bool isArc)> drawLargeCurve;
    std::function<void(GeoObject* sector)> fillLargeSector;
    // Whether a screen point lies on the object (hit tolerance of the object).
    std::function<bool(GeoObject* obj, POINT p)> hitTestObject;
};
DrawServices& GetDrawServices();

// Installs object drawing, label anchors, line clipping, selection marks and
// the region services as the services of the model and the geometry.
void InstallObjectDrawingHooks();

} // namespace vistrel
