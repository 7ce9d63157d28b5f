#pragma once
// Services that the screen-geometry and intersection routines call in other
// parts of the program: the values of measurements, the label anchors of lines (renderer), the axis band
// (coordinate systems), the points on and projections onto arcs, polygons
// and loci (points on paths, loci), the label placement of interiors and the
// label gap (renderer), the value text and layout of measurements (commands,
// renderer) and the point hit margin (shell). Whoever provides a service
// installs it at start-up; until then each does the least it can, so the
// geometry runs on its own in tests.
#include <cstdint>
#include <functional>

#include "model/geo_object.h"
#include "model/numeric_helpers.h"
#include "platform/service.h"

namespace vistrel {

struct ScreenGeometryHooks {
    // The value of a measurement or calculation; false while it has none.
    // A seam for the tests, not a service: empty reads the record's value
    // and valueDefined (Measurement).
    std::function<bool(const GeoObject& measurement, double& value)> measuredValue;
    // UpdateLineLabelAnchors: the label anchors of a straight object or axis
    // against the visible rectangle. Least: nothing.
    // GetAxisBounds: the screen band of an axis with its ticks and numbers
    // (coordSystem may be nil). Least: bounds unchanged.
    Service<void(bool isYAxis, RECT& bounds, GeoObject* coordSystem)> getAxisBounds{"getAxisBounds"};
    // GetPointOnArc_REAL: the point at perimeter parameter t of an arc,
    // sector or arc segment. Least: out unchanged.
    Service<void(const GeoObject& arc, float t, RealPoint& out, bool labelFlag)> getPointOnArc{"getPointOnArc"};
    // ProjectOnArcInterior: the nearest point of an arc's boundary to p and
    // its parameter. Least: nothing.
    Service<void(RealPoint p, const GeoObject& arc, float& parameter, bool keepInside,
                       RealPoint& out)> projectOnArcInterior{"projectOnArcInterior"};
    // ProjectOnPolygon: the nearest point of a polygon's boundary to the
    // screen point p and its parameter. Least: nothing.
    Service<void(POINT p, const GeoObject& interior, float& parameter, int16_t& rawIndex,
                       POINT& out)> projectOnPolygon{"projectOnPolygon"};
    // ProjectOnLocus: the parameter of the sample of a point locus nearest to
    // the screen point. Least: nothing.
    Service<void(POINT mouse, const GeoObject& locus, float& t, RealPoint& p)> projectOnLocus{"projectOnLocus"};
    // UpdateLocusHitData: the screen refresh of a locus's samples. Least: nothing.
    Service<void(GeoObject& locus)> updateLocusHitData{"updateLocusHitData"};
    // GetPolygonLabelPoint: the label anchor of a polygon interior at
    // perimeter parameter t. Least: screen vertex 0.
    Service<POINT(const GeoObject& interior, float t)> getPolygonLabelPoint{"getPolygonLabelPoint"};
    // LabelGap: pixels between a circle and its label (changed only while
    // drawing scaled). Least: 9.
    Service<int16_t()> labelGap{"labelGap"};
};

// The installed hooks; members left empty fall back to the least behaviour.
ScreenGeometryHooks& GetScreenGeometryHooks();

// Callers go through these, which apply the fallbacks.
namespace geohooks {
bool MeasuredValue(const GeoObject& measurement, double& value);
void UpdateLineLabelAnchors(GeoObject& straight);
void GetAxisBounds(bool isYAxis, RECT& bounds, GeoObject* coordSystem);
void GetPointOnArc(const GeoObject& arc, float t, RealPoint& out, bool labelFlag);
void ProjectOnArcInterior(RealPoint p, const GeoObject& arc, float& parameter, bool keepInside,
                          RealPoint& out);
void ProjectOnPolygon(POINT p, const GeoObject& interior, float& parameter, int16_t& rawIndex,
                      POINT& out);
void ProjectOnLocus(POINT mouse, const GeoObject& locus, float& t, RealPoint& p);
void UpdateLocusHitData(GeoObject& locus);
POINT GetPolygonLabelPoint(const GeoObject& interior, float t);
int16_t LabelGap();
void FormatMeasurementText(GeoObject& text, uint8_t mathFormat);
void MeasureCaption(GeoObject& text, bool remeasureName);
} // namespace geohooks

} // namespace vistrel
