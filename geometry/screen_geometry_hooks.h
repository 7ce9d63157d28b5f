#pragma once
// Services that the screen-geometry and intersection routines call in other
// parts of the program: the label anchors of the renderer, the values of measurements,
// the axis band of the coordinate system, the projections onto paths and loci,
// the label placement of interiors, and the text layout of measurements.
// Whoever provides a service installs it at start-up; until then each does the
// least it can, so the geometry runs on its own in tests.
#include <cstdint>
#include <functional>

#include "model/geo_object.h"
#include "model/numeric_helpers.h"

namespace vistrel {

struct GeoObject;

struct ScreenGeometryHooks {
    // Label anchors of a straight object or axis against the visible rectangle.
    std::function<void(GeoObject& straight)> updateLineLabelAnchors;
    // Screen band of an axis with its ticks and numbers (coordSystem may be nil).
    // Least: bounds unchanged.
    std::function<void(bool isYAxis, RECT& bounds, GeoObject* coordSystem)> getAxisBounds;
    // Value of a measurement or calculation; false while it has none.
    // Least: false.
    std::function<bool(const GeoObject& measurement, double& value)> measuredValue;
    // Clears Measurement.pendingPlacement. Least: nothing.
    std::function<void(GeoObject& measurement)> clearPendingPlacement;
    // Point at perimeter parameter t of an arc, sector or arc segment.
    // Least: out unchanged.
    std::function<void(const GeoObject& arc, float t, RealPoint& out, bool labelFlag)> getPointOnArc;
    // Nearest point of an arc's boundary to p and its parameter. Least: nothing.
    std::function<void(RealPoint p, const GeoObject& arc, float& parameter, bool keepInside,
                       RealPoint& out)>
        projectOnArcInterior;
    // Nearest point of a polygon's boundary to the screen point p. Least: nothing.
    std::function<void(POINT p, const GeoObject& interior, float& parameter, int16_t& rawIndex,
                       POINT& out)>
        projectOnPolygon;
    // Parameter of the sample of a point locus nearest to the screen point.
    // Least: nothing.
    std::function<void(POINT mouse, const GeoObject& locus, float& t, RealPoint& p)> projectOnLocus;
    // The screen refresh of a locus's samples. Least: nothing.
    std::function<void(GeoObject& locus)> updateLocusHitData;
    // Label anchor of a polygon interior at perimeter parameter t. Least: screen vertex 0.
    std::function<POINT(const GeoObject& interior, float t)> getPolygonLabelPoint;
    // The header strip of a table (its label area). Least: false, no strip.
    std::function<bool(const GeoObject& table, RECT& strip)> tableHeaderRect;
    // Distance in pixels between a circle and its label. Least: 9.
    std::function<int16_t()> labelGap;
    // Value text of a measurement or calculation. Least: nothing.
    std::function<void(GeoObject& text, uint8_t mathFormat)> formatMeasurementText;
    // Layout of a caption or measurement text. Least: nothing.
    std::function<void(GeoObject& text, bool remeasureName)> measureCaption;
    // Minus the screen width divided by 160. Least: -4 (a 640-pixel screen).
    std::function<int16_t()> pointHitMargin;
};

// The installed hooks; members left empty fall back to the least behaviour.
ScreenGeometryHooks& GetScreenGeometryHooks();

// Callers go through these, which apply the fallbacks.
namespace geohooks {
void UpdateLineLabelAnchors(GeoObject& straight);
void GetAxisBounds(bool isYAxis, RECT& bounds, GeoObject* coordSystem);
bool MeasuredValue(const GeoObject& measurement, double& value);
void ClearPendingPlacement(GeoObject& measurement);
void GetPointOnArc(const GeoObject& arc, float t, RealPoint& out, bool labelFlag);
void ProjectOnArcInterior(RealPoint p, const GeoObject& arc, float& parameter, bool keepInside,
                          RealPoint& out);
void ProjectOnPolygon(POINT p, const GeoObject& interior, float& parameter, int16_t& rawIndex,
                      POINT& out);
void ProjectOnLocus(POINT mouse, const GeoObject& locus, float& t, RealPoint& p);
void UpdateLocusHitData(GeoObject& locus);
POINT GetPolygonLabelPoint(const GeoObject& interior, float t);
bool TableHeaderRect(const GeoObject& table, RECT& strip);
int16_t LabelGap();
void FormatMeasurementText(GeoObject& text, uint8_t mathFormat);
void MeasureCaption(GeoObject& text, bool remeasureName);
int16_t PointHitMargin();
} // namespace geohooks

} // namespace vistrel
