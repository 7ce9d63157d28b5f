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
#include "platform/service.h"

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
// screen, thick lines 2 pixels wide, and the kinds drawn by other parts are
// not drawn. Points are drawn hollow while the selection arrow drags
// (the drag engine's selectionDragging).
struct DrawServices {
    Service<void(GeoObject* table)> drawTableCells{"drawTableCells"};
    Service<void(GeoObject* table)> drawTableHeaders{"drawTableHeaders"};
    Service<void(GeoObject* picture)> drawOleObject{"drawOleObject"};
    Service<void(GeoObject* picture)> invertOleObjectHandles{"invertOleObjectHandles"};
    // The grid of a coordinate system that falls in rect (within the visible
    // rectangle when clipToView).
    Service<void(GeoObject* coordSystem, const RECT& rect, bool clipToView)> drawGrid{"drawGrid"};
    Service<void(GeoObject* axis, const RECT& rect)> drawAxis{"drawAxis"};
    // A locus with the pen and brush selected in CurrentDC.
    Service<void(GeoObject* locus)> drawLocusSamples{"drawLocusSamples"};
    Service<void(GeoObject* locus)> invertLocusHandles{"invertLocusHandles"};
    // The program's own curves, for circles and arcs the device cannot draw.
    Service<void(GeoObject* obj, bool isArc)> drawLargeCurve{"drawLargeCurve"};
    Service<void(GeoObject* sector)> fillLargeSector{"fillLargeSector"};
};
DrawServices& GetDrawServices();

// Installs object drawing, label anchors, line clipping, selection marks and
// the region services as the services of the model and the geometry.
void InstallObjectDrawingHooks();

} // namespace vistrel
