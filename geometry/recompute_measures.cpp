// Texts and pictures that follow points, and measurements and calculations,
// whose values are kept by the measurement code.
#include "geometry/recompute.h"
#include "geometry/recompute_hooks.h"
#include "geometry/recompute_kinds.h"
#include "geometry/screen_geometry_hooks.h"
#include "model/payload_records.h"

namespace vistrel::recompute {

namespace {

void MoveBoundsTo(RECT& bounds, POINT topLeft)
{
    int16_t w = static_cast<int16_t>(bounds.right - bounds.left);
    int16_t h = static_cast<int16_t>(bounds.bottom - bounds.top);
    bounds.left = topLeft.x;
    bounds.top = topLeft.y;
    bounds.right = static_cast<int16_t>(topLeft.x + w);
    bounds.bottom = static_cast<int16_t>(topLeft.y + h);
}

} // namespace

void Measurement(GeoObject& object)
{
    const bool isRecord = AsText(&object)->isMeasurement != 0;
    if (isRecord && !LocusSamplingActive && AsMeasurement(&object)->pendingPlacement) {
        // A text placed during a drag waits for the step that follows it.
        const int16_t* corner = AsMeasurement(&object)->pendingTopLeft;
        MoveBoundsTo(object.bounds, POINT{corner[0], corner[1]});
        recomputehooks::MoveObjectByDragStep(object);
    }
    if (LocusSamplingActive || object.hidden) {
        // The value text of a hidden text is formatted by the screen refresh.
        recomputehooks::UpdateMeasurementValue(object, 0, 0);
        return;
    }
    recomputehooks::UpdateMeasurementValue(object, 0, 1);
    geohooks::MeasureCaption(object, false);
}

void Attached(GeoObject& object)
{
    const PointObject* p = PointParent(object, 1);
    if (!p) {
        object.defined = 0;
        return;
    }
    MoveBoundsTo(object.bounds, p->screenPos);
}

void PlacedBetween(GeoObject& object)
{
    const PointObject* a = PointParent(object, 1);
    const PointObject* b = PointParent(object, 2);
    if (!a || !b) {
        object.defined = 0;
        return;
    }
    RectFromPoints(a->screenPos, b->screenPos, object.bounds);
}

} // namespace vistrel::recompute
