#pragma once
// The Construct commands' routines: each turns its given objects into one
// new constructed object, or reuses the identical construction that already
// exists, then selects it, records it into the script being recorded and
// pushes its undo record. The document window, the mouse tools, the keyboard
// constructions and the script players all call these with their givens.
#include <cstdint>
#include <functional>
#include <vector>

#include "model/geo_object.h"
#include "model/link_cells.h"
#include "platform/service.h"

namespace vistrel {

// What a routine delivers when the user declined its question: distinct from
// nullptr, which means that memory ran out.
extern GeoObject* const DeclinedMark;

// Links the parents of a new record in order, two to a cell, and registers
// it as their dependant; false when the cells cannot be had.
bool LinkParentCells(GeoObject* obj, const std::vector<GeoObject*>& parents);

bool ConstructMidpoint(GeoObject* segments, GeoObject*& result);
bool ConstructStraightObject(GeoObject* first, GeoObject* second, uint8_t straightKind, uint8_t* outcome,
                             GeoObject*& result, bool& swapped);
// chain: the single point or straight object first, then the others.
bool ConstructPerpendicularOrParallel(bool perpendicular, GeoObject* chain, GeoObject*& result);
// chain: third point, vertex, first point.
bool ConstructAngleBisector(GeoObject* chain, GeoObject*& result);
bool ConstructCircleByRadius(GeoObject* centre, GeoObject* segment, uint8_t* outcome, GeoObject*& result);
bool ConstructCircleByPoint(GeoObject* centre, GeoObject* point, uint8_t* outcome, GeoObject*& result);
bool ConstructArcThroughPoints(GeoObject* first, GeoObject* second, GeoObject* third, uint8_t* outcome,
                               GeoObject*& result, bool& swapped);
bool ConstructArcOnCircle(GeoObject* circle, GeoObject* first, GeoObject* second, uint8_t* outcome,
                          GeoObject*& result);
bool ConstructPolygonInterior(PointerArray* vertices, GeoObject*& result);
bool ConstructCircleInterior(GeoObject* circles, GeoObject*& result);
bool ConstructArcInterior(bool sector, GeoObject* arcs, uint8_t* outcome, GeoObject*& result);

// The recorder of the scripts, reached through a hook because scripts sit
// above the commands: appends one step of `count` words (nil words: memory
// ran out making the step). Least: nothing is recorded.
struct CommandRecordingHooks {
    Service<void(uint8_t kind, const int16_t* words, int16_t count)> recordStep{"recordStep"};
    // A measure step: `words` words stored, its count field `count` (one less
    // than the measure's own words, as the player reads them).
    Service<void(const int16_t* words, int16_t wordCount, int16_t count)> recordMeasureStep{"recordMeasureStep"};
    // The step of an image under a transformation (its kind tells which).
    Service<void(GeoObject* image)> recordTransformStep{"recordTransformStep"};
};
CommandRecordingHooks& GetCommandRecordingHooks();

} // namespace vistrel
