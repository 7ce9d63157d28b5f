#pragma once
// A small drawing for the recomputation tests: records are built directly
// (no labels, no drawing) and parents linked in chain order. Measurements are
// real measurement records holding a value or none; the services that would
// refresh them only record that they were called.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "geometry/coord_system.h"
#include "model/dravel.h"
#include "model/geo_object.h"

namespace vistrel::testing {

class Figure {
public:
    Figure();
    ~Figure();
    Figure(const Figure&) = delete;
    Figure& operator=(const Figure&) = delete;

    Dravel& dravel() { return dravel_; }

    // Free objects (defined, construction ckFree).
    PointObject* Point(float x, float y);
    StraightObject* Straight(RealPoint a, RealPoint b, StraightKind kind = strSegment);
    CircleObject* Circle(RealPoint centre, float radius);
    // A free arc with the stored fields given (angles in eighths of a turn).
    ArcObject* Arc(RealPoint centre, float radius, RealPoint startPoint, RealPoint endPoint, float startAngle,
                   float endAngle, uint8_t pointsInOrder, int16_t typeId = tiArc);
    InteriorObject* Polygon(std::initializer_list<RealPoint> vertices);
    CoordSystemObject* CoordSystem(RealPoint origin, double unitLength);
    // A measurement with a value, or without one (valueDefined clear).
    GeoObject* Measure(std::optional<double> value);
    void SetMeasure(GeoObject* measurement, std::optional<double> value);

    // A constructed object of the kind, parents linked in order, not yet
    // recomputed (defined 0). Interiors get room for vertexCount vertices.
    GeoObject* Make(ObjectKind kind, uint8_t construction, const std::vector<GeoObject*>& parents,
                    int16_t vertexCount = 0, int16_t typeId = 0);
    template <class T>
    T* MakeAs(ObjectKind kind, uint8_t construction, const std::vector<GeoObject*>& parents,
              int16_t vertexCount = 0, int16_t typeId = 0)
    {
        return static_cast<T*>(Make(kind, construction, parents, vertexCount, typeId));
    }

    // Links parents in order into a new parent chain of obj (replacing none).
    void Link(GeoObject* obj, const std::vector<GeoObject*>& parents);

    // Calls made through the hooks, for the tests that look at them.
    struct MeasurementCall {
        GeoObject* object;
        uint8_t force;
        uint8_t withText;
    };
    std::vector<MeasurementCall> measurementCalls;
    std::vector<GeoObject*> captionLayouts;
    std::vector<GeoObject*> dragSteps;
    std::vector<GeoObject*> tableRefreshes;
    std::vector<GeoObject*> locusSamplings;
    // Answer of the locus point service: nullopt for no point.
    std::optional<RealPoint> locusPoint;

private:
    GeoObject* Alloc(ObjectKind kind, int16_t vertexCount);
    Dravel dravel_;
    Dravel* previous_ = nullptr;
    std::vector<GeoObject*> objects_;
};

inline RealPoint P(float x, float y) { return RealPoint{x, y}; }

} // namespace vistrel::testing
