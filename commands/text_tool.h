#pragma once
// The text tool's click: on an object it shows or hides the label (a shown
// label then sits on the side of the object where the click was), on a label
// it drags the label or picks a table column, and elsewhere it opens the
// caption editor over a box dragged out from the click.
#include "model/geo_object.h"
#include "platform/screen_types.h"

namespace vistrel {

void TextToolClick(POINT where);
// Shows a hidden label beside the object on the side of the click, or hides a
// shown one and repaints what lay under it. No undo record.
void ToggleObjectLabelAt(GeoObject* obj, POINT click);
// The default label offsets of a circle or arc, and of a straight object,
// from the click's offset to the object in screen pixels (y down).
void CircleLabelClickOffset(int dx, int dy, int16_t& offsetX, int16_t& offsetY);
void StraightLabelClickOffset(bool vertical, float slope, int16_t& offsetX, int16_t& offsetY);

} // namespace vistrel
