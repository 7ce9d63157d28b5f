#pragma once
// Services that recomputation calls in other parts of the program: the refresh
// of measurements and calculations, tables, the drag step of a measurement
// that waits to be placed, and loci. (Measured values come through the
// screen-geometry hooks.) Whoever provides a service installs it at start-up;
// until then each does the least it can (nothing is refreshed, a locus gives
// no point).
#include <cstdint>
#include <functional>

#include "model/numeric_helpers.h"
#include "platform/service.h"

namespace vistrel {

struct GeoObject;

struct RecomputeHooks {
    // UpdateMeasurementValue(object, force, withText).
    // MoveObjectByDragStep(object, nil): the current drag step applied to it.
    Service<void(GeoObject& object)> moveObjectByDragStep{"moveObjectByDragStep"};
    // RefreshTableLastRow(table).
    Service<void(GeoObject& table)> refreshTableLastRow{"refreshTableLastRow"};
    // RecomputeLocus(locus): samples the locus again.
    Service<void(GeoObject& locus)> recomputeLocus{"recomputeLocus"};
    // GetPointOnLocus(locus, t, P); may rewrite t.
    Service<bool(GeoObject& locus, float& t, RealPoint& p)> getPointOnLocus{"getPointOnLocus"};
};

// The installed hooks; members left empty fall back to the least behaviour.
RecomputeHooks& GetRecomputeHooks();

namespace recomputehooks {
void UpdateMeasurementValue(GeoObject& measurement, uint8_t force, uint8_t withText);
void MoveObjectByDragStep(GeoObject& object);
void RefreshTableLastRow(GeoObject& table);
bool ScriptToolRunning();
void RecomputeLocus(GeoObject& locus);
bool GetPointOnLocus(GeoObject& locus, float& t, RealPoint& p);
} // namespace recomputehooks

} // namespace vistrel
