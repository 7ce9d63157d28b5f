#pragma once
// Services of the geometry engine that the object records call. The geometry
// library installs them at start-up; until then each does the least it can.
#include <functional>

#include "platform/screen_types.h"
#include "platform/service.h"

namespace vistrel {

struct GeoObject;

struct GeometryHooks {
    // The x axis (isX) or y axis of a coordinate system; nullptr when none.
    Service<GeoObject*(GeoObject* coordSystem, bool isX)> getAxis{"getAxis"};
    // Frees what a locus record owns (its sample array), not the record.
    Service<void(GeoObject* locus)> disposeLocusPayload{"disposeLocusPayload"};
    Service<void(GeoObject* obj)> recomputeObject{"recomputeObject"};
    Service<void(GeoObject* obj)> updateObjectScreenGeometry{"updateObjectScreenGeometry"};
    // Screen rectangle of the object's label; default empty.
    Service<void(const GeoObject* obj, RECT& rect)> getLabelRect{"getLabelRect"};
    // The grid and axes drawn beneath the other objects of a redrawn area.
    Service<void(const RECT& rect)> beginCoordinateSystemUnderlay{"beginCoordinateSystemUnderlay"};
    Service<void()> endCoordinateSystemUnderlay{"endCoordinateSystemUnderlay"};
};

GeometryHooks& GetGeometryHooks();

namespace geometry {
GeoObject* GetAxis(GeoObject* coordSystem, bool isX);
void DisposeLocusPayload(GeoObject* locus);
void RecomputeObject(GeoObject* obj);
void UpdateObjectScreenGeometry(GeoObject* obj);
// Empty (0, 0, -1, -1) when nothing provides label rectangles.
void GetLabelRect(const GeoObject* obj, RECT& rect);
void BeginCoordinateSystemUnderlay(const RECT& rect);
void EndCoordinateSystemUnderlay();
} // namespace geometry

} // namespace vistrel
