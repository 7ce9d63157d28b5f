/*
 * Forwards calls made by the geometry code to whichever implementation has been installed in a
 * shared hook table. Most wrappers test their slot and, when it is empty, either leave the output
 * arguments as they came or return a simple substitute. The line label anchors, the measurement
 * text and the caption layout have no slot and go straight to the render and services functions.
 */
#include "geometry/screen_geometry_hooks.h"

#include "model/payload_records.h"
#include "model/render_hooks.h"
#include "model/services_hooks.h"

namespace vistrel {

VISTREL_SERVICE_TABLE(ScreenGeometryHooks, GetScreenGeometryHooks)

namespace geohooks {

// The record is read as a Measurement only after its kind and flag have been checked. On false,
// value keeps what the caller had in it.
bool MeasuredValue(const GeoObject& measurement, double& value)
{
    if (auto& f = GetScreenGeometryHooks().measuredValue) return f(measurement, value);
    // Anything but a measurement or calculation record has no value.
    if (measurement.kind != okText || !AsText(&measurement)->isMeasurement) return false;
    const Measurement* m = AsMeasurement(&measurement);
    if (!m->valueDefined) return false;
    value = m->value;
    return true;
}

void UpdateLineLabelAnchors(GeoObject& straight)
{
    render::UpdateLineLabelAnchors(&straight);
}

void GetAxisBounds(bool isYAxis, RECT& bounds, GeoObject* coordSystem)
{
    if (auto& f = GetScreenGeometryHooks().getAxisBounds) f(isYAxis, bounds, coordSystem);
}

// With no hook installed out is not written, so a caller that reads it afterwards has to
// initialise it first.
void GetPointOnArc(const GeoObject& arc, float t, RealPoint& out, bool labelFlag)
{
    if (auto& f = GetScreenGeometryHooks().getPointOnArc) f(arc, t, out, labelFlag);
}

void ProjectOnArcInterior(RealPoint p, const GeoObject& arc, float& parameter, bool keepInside,
                          RealPoint& out)
{
    if (auto& f = GetScreenGeometryHooks().projectOnArcInterior) f(p, arc, parameter, keepInside, out);
}

void ProjectOnPolygon(POINT p, const GeoObject& interior, float& parameter, int16_t& rawIndex,
                      POINT& out)
{
    if (auto& f = GetScreenGeometryHooks().projectOnPolygon) f(p, interior, parameter, rawIndex, out);
}

void ProjectOnLocus(POINT mouse, const GeoObject& locus, float& t, RealPoint& p)
{
    if (auto& f = GetScreenGeometryHooks().projectOnLocus) f(mouse, locus, t, p);
}

void UpdateLocusHitData(GeoObject& locus)
{
    if (auto& f = GetScreenGeometryHooks().updateLocusHitData) f(locus);
}

POINT GetPolygonLabelPoint(const GeoObject& interior, float t)
{
    if (auto& f = GetScreenGeometryHooks().getPolygonLabelPoint) return f(interior, t);
    // The cast does not check the kind, so the argument must be an interior. The fallback ignores
    // t, and an interior without vertices gives the point (0, 0).
    const auto& poly = static_cast<const InteriorObject&>(interior);
    if (poly.vertexCount > 0) return InteriorScreenVertices(&poly)[0];
    return {};
}

int16_t LabelGap()
{
    if (auto& f = GetScreenGeometryHooks().labelGap) return f();
    return 9;
}

void FormatMeasurementText(GeoObject& text, uint8_t mathFormat)
{
    services::FormatMeasurementText(&text, mathFormat);
}

void MeasureCaption(GeoObject& text, bool remeasureName)
{
    render::MeasureCaption(&text, remeasureName);
}


} // namespace geohooks

} // namespace vistrel
