#pragma once
// Where a label may go beside its object, what lies under the mouse for the
// text tool (a shown label before a point before any other object), and the
// interactive drag of a label around its object.
#include <cstdint>

#include "model/geo_object.h"
#include "platform/device_context.h"
#include "platform/handles.h"

namespace vistrel {

struct Dravel;

// The offset from the mouse to the label's top-left corner while it is held.
extern int16_t LabelClickOffsetX;
extern int16_t LabelClickOffsetY;

constexpr int kLabelSlackX = 9;   // beyond half the label's width
constexpr int kLabelSlackY = 5;   // beyond half its height
constexpr int kLabelCircleGap = 9;
constexpr int32_t kDragImageRop = 0x00990066;  // DSxn

// The newest shown label under p (labelHit), else the newest point whose
// widened box holds it, else the oldest other object hit.
bool FindObjectOrLabelAt(Dravel& drawing, POINT p, GeoObject*& obj, bool& labelHit);

// Turns a mouse position into a permitted label centre (p) and keeps it in
// the object's placement fields.
void ComputeLabelPosition(GeoObject* obj, POINT& p);

// The drag of a shown label from the press to the release; true when the
// label was left in another place.
bool DragLabel(WindowHandle pane, GeoObject* obj);

// Inverts the drag image into WindowDC around a label centre.
void DrawLabelDragImage(const Bitmap& image, const GeoObject* obj, POINT centre);

} // namespace vistrel
