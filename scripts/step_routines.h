#pragma once
// The construction routines of other families that some recorded steps call
// and that the program does not have yet: transformations, tables, plots,
// loci and coordinate systems. The family that builds a routine installs it
// here at start-up; until then the step interpreter refuses every step that
// needs it with a message, before anything of the step is made.
#include <cstdint>

#include "geometry/coordinate_block.h"
#include "platform/service.h"

namespace vistrel {

struct GeoObject;
struct PointerArray;

struct StepRoutines {
    // Images of the objects of chain under the transformation of the marks
    // (transform 0 translate, 1 rotate, 2 dilate, 3 reflect) made by the
    // construction; the image of the chain's head in image. The fixed values
    // are in DuplicateParameter, DuplicateParameter2, TransformAngle and
    // DragDilationRatio.
    Service<bool(GeoObject* chain, int transform, uint8_t construction, GeoObject*& image)> buildTransformedImages{
        "buildTransformedImages"};
    // A table of the measurements, in array order.
    Service<bool(PointerArray* measurements, GeoObject*& table)> tabulateSelection{"tabulateSelection"};
    // The plot of the chain's measurements (one, or two linked by
    // scratchNext) by construction 57..62; ask false: no question.
    Service<bool(GeoObject* chain, bool ask, uint8_t construction, GeoObject*& plotted)> plotMeasurements{
        "plotMeasurements"};
    // The locus of traced while driver moves along path.
    Service<bool(GeoObject* traced, GeoObject* driver, GeoObject* path, GeoObject*& locus)> constructLocus{
        "constructLocus"};
    // A point fixed on the drawing's grid at (x, y), polar or rectangular.
    Service<bool(bool polar, float x, float y, GeoObject*& point)> plotPoint{"plotPoint"};
    // A coordinate system by construction 50, 51, 55 or 56 from its defining
    // objects, with the axes the block describes; the new system in system.
    Service<bool(uint8_t construction, GeoObject* first, GeoObject* second, const CoordinateBlock& axes,
                 GeoObject*& system)>
        createCoordinateSystem{"createCoordinateSystem"};
    // The drawing's own coordinate system, made with the block's axes when
    // the drawing has none; false when it cannot be had.
    Service<bool(const CoordinateBlock& axes)> ensureCoordinateSystem{"ensureCoordinateSystem"};
};
StepRoutines& GetStepRoutines();

} // namespace vistrel
