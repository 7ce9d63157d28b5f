#pragma once
// Which objects of the current drawing meet a rectangle, and the redraw of
// what lies in one: the marquee selection with exact tests for circles, arcs,
// circle interiors, sectors and arc segments; the repair of a damaged
// rectangle after any change that leaves a hole on the screen; the extent of
// one object; and taking an object out of the list while erasing it. All
// rectangles are in the drawing's logical coordinates.
//
// Drawing, the straight-object test, label rectangles, the coordinate-system
// underlay and the traces belong to the layers above; they are reached
// through RegionHooks, each with the least behaviour until installed.
#include <functional>

#include "model/geo_object.h"
#include "model/numeric_helpers.h"
#include "platform/screen_types.h"
#include "platform/service.h"

namespace vistrel {

// The mouse position in the drawing's logical coordinates.
void GetCursorLogicalPos(POINT& out);
// Grows extent by the object's extent and, when its label shows, its label rectangle.
void GetObjectExtentRect(RECT& extent, const GeoObject* obj);
// Marquee selection: adds every shown, defined, unselected object that meets rect.
void SelectObjectsInRect(const RECT& rect);
// Takes obj out of the object list, erases it and grows rect by what was erased.
void UnlinkObject(GeoObject* obj, RECT& rect);
// Redraws everything that meets rect (widened by 2) and, with withMarks, the
// selection marks of the selected objects there.
void RedrawObjectsInRect(const RECT& rect, bool withMarks);
// Erases obj when it meets the visible rectangle; rect (when given) grows by
// the erased part.
void EraseIfVisible(GeoObject* obj, RECT* rect);

// The shape tests of the marquee.
bool CircleMeetsRect(const GeoObject& obj, POINT centre, int16_t radius, const RECT& rect);
bool ArcInteriorMeetsRect(const GeoObject& obj, const RECT& rect);
bool SegmentMeetsRect(RealPoint p, RealPoint q, const RECT& rect);

struct RegionHooks {
    // A straight object or polygon interior meets the rectangle. Least: its bounds do.
    Service<bool(const GeoObject& obj, const RECT& rect)> objectIntersectsRect{"objectIntersectsRect"};
    // The screen rectangle of the object's label. Least: empty.
    // Draws the object in the window colour; copyInterior: interiors are
    // painted over rather than masked. Least: nothing.
    Service<void(GeoObject* obj, bool copyInterior)> eraseObject{"eraseObject"};
    // Grid and axes of the drawing's coordinate system drawn first, and the
    // end of that pass. Least: nothing.
    // The traces of this drawing that meet rect. Least: nothing.
    Service<void(const RECT& rect)> redrawTracesInRect{"redrawTracesInRect"};
    // The box of a locus's samples when it traces a line or ray, whose own
    // bounds do not reach the view. Least: none.
    Service<bool(const GeoObject& locus, RECT& box)> locusSampleBounds{"locusSampleBounds"};
    // The mouse in the drawing pane's logical coordinates. Least: (0, 0).
    Service<POINT()> cursorLogicalPos{"cursorLogicalPos"};
};
RegionHooks& GetRegionHooks();

} // namespace vistrel
