#pragma once
// Services of the geometry engine that the object records call. The geometry
// library installs them at start-up; until then each does the least it can.
#include <functional>

#include "platform/service.h"

namespace vistrel {

struct GeoObject;

struct GeometryHooks {
    // The x axis (isX) or y axis of a coordinate system; nullptr when none.
    Service<GeoObject*(GeoObject* coordSystem, bool isX)> getAxis{"getAxis"};
    // Frees what a locus record owns (its sample array), not the record.
    Service<void(GeoObject* locus)> disposeLocusPayload{"disposeLocusPayload"};
};

GeometryHooks& GetGeometryHooks();

namespace geometry {
GeoObject* GetAxis(GeoObject* coordSystem, bool isX);
void DisposeLocusPayload(GeoObject* locus);
} // namespace geometry

} // namespace vistrel
