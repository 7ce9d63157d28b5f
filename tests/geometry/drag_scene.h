#pragma once
// A drawing for the drag, propagation and undo tests: real object records in
// the object list with their link cells registered both ways, recomputed as
// they are made, with the geometry services of the drag engine and the undo
// engine installed. Frees everything (objects and undo lists) with the drawing.
#include <cstdint>
#include <string>
#include <vector>

#include "model/dravel.h"
#include "model/geo_object.h"
#include "platform/motion_loop.h"

namespace vistrel::testing {

class DragScene {
public:
    DragScene();
    ~DragScene();
    DragScene(const DragScene&) = delete;
    DragScene& operator=(const DragScene&) = delete;

    Dravel& dravel() { return dravel_; }
    ScriptedMotionLoop& loop() { return loop_; }

    PointObject* Point(float x, float y);
    StraightObject* Join(GeoObject* a, GeoObject* b, StraightKind kind = strSegment);
    PointObject* Midpoint(GeoObject* segment);
    StraightObject* Perpendicular(GeoObject* base, GeoObject* through);
    StraightObject* Parallel(GeoObject* base, GeoObject* through);
    CircleObject* CircleByPoint(GeoObject* centre, GeoObject* onCircle);
    PointObject* PointOnStraight(GeoObject* straight, float t);
    PointObject* PointOnCircle(GeoObject* circle, int16_t cosWord, int16_t sinWord);
    PointObject* IntersectLines(GeoObject* a, GeoObject* b);
    GeoObject* Reflect(GeoObject* source, GeoObject* mirror);
    GeoObject* RotateFixed(GeoObject* source, GeoObject* centre, float angle);
    GeoObject* DilateFixed(GeoObject* source, GeoObject* centre, float ratio);
    GeoObject* TranslateFixed(GeoObject* source, float dx, float dy);
    InteriorObject* Polygon(const std::vector<GeoObject*>& points);

    // Object made by construction, parents linked and registered, recomputed.
    GeoObject* Make(ObjectKind kind, uint8_t construction, int16_t typeId, const std::vector<GeoObject*>& parents,
                    int16_t vertexCount = 0);

    // The geometry of every object in the list (object order), as bytes.
    std::vector<std::vector<uint8_t>> State() const;
    // Recomputes a copy-free "from scratch": every constructed object in
    // creation order; returns the state afterwards.
    std::vector<std::vector<uint8_t>> RecomputedFromScratch();
    // Describes the first difference between two states ("" when equal).
    std::string Difference(const std::vector<std::vector<uint8_t>>& a,
                           const std::vector<std::vector<uint8_t>>& b) const;

    // Selects exactly these objects.
    void Select(const std::vector<GeoObject*>& objects);
    // A whole selection-arrow drag: press at `press`, the moves, release at
    // the last point. Returns whether a drag ran.
    bool Drag(POINT press, const std::vector<POINT>& moves);

    std::vector<GeoObject*> objects;   // creation order

private:
    Dravel dravel_;
    Dravel* previous_ = nullptr;
    ScriptedMotionLoop loop_;
};

std::vector<uint8_t> GeometryBytes(const GeoObject* o);

} // namespace vistrel::testing
