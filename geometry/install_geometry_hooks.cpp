/*
 * Fills the callback tables declared by the model with small functions that cast their arguments
 * and forward to the geometry engine, so that model code can recompute, measure, check and rebuild
 * objects through those tables.
 */
#include "geometry/install_geometry_hooks.h"

#include "geometry/circle_geometry.h"
#include "geometry/coord_system.h"
#include "geometry/locus.h"
#include "geometry/coordinate_systems.h"
#include "geometry/points_on_paths.h"
#include "geometry/recompute.h"
#include "geometry/screen_geometry.h"
#include "model/drawing_file_hooks.h"
#include "model/geometry_hooks.h"

namespace vistrel {

void InstallGeometryHooks()
{
    InstallPathHooks();
    InstallCoordinateSystemHooks();

    GeometryHooks& g = GetGeometryHooks();
    g.recomputeObject = [](GeoObject* o) { RecomputeObject(*o); };
    g.updateObjectScreenGeometry = [](GeoObject* o) { UpdateObjectScreenGeometry(*o); };
    g.getLabelRect = [](const GeoObject* o, RECT& r) { GetLabelRect(*o, r); };

    DrawingFileHooks& h = GetDrawingFileHooks();
    h.computeArcAngles = [](GeoObject* o) {
        // The kind is tested before the cast because only these two kinds are handled as
        // ArcObject; objects of other kinds pass through unchanged.
        if (o->kind == okArc || o->kind == okArcInterior)
            ComputeArcAngles(*static_cast<ArcObject*>(o));
    };
    h.getPolygonWorldVertices = [](const GeoObject* o) -> const RealPoint* {
        return GetPolygonWorldVertices(*static_cast<const InteriorObject*>(o));
    };
    h.constructionIsSound = [](const GeoObject* o) {
        // A construction code is accepted only for the kinds whose bits are set in its recompute
        // row, so a known code paired with the wrong kind fails. The locus check must pass as
        // well.
        return (RecomputeRowOf(o->construction).kinds & KindBit(static_cast<ObjectKind>(o->kind))) != 0 &&
               LocusRecordIsSound(*o);
    };
    h.newCoordinateSystem = [](uint8_t construction, const CoordSystemFileData& d) -> GeoObject* {
        CoordSystemObject* c = AllocObjectRecordOf<CoordSystemObject>(kCoordSystemRecordSize);
        if (!c)
            return nullptr;
        InitObjectRecord(c, okCoordSystem);
        c->construction = construction;
        c->origin = d.origin;
        c->unitLength = d.unitLength;
        return c;
    };
    h.getCoordSystem = [](const GeoObject* o, CoordSystemFileData& d) {
        // For other kinds d is left unwritten, so the result must be tested before d is read.
        if (o->kind != okCoordSystem)
            return false;
        const CoordSystemObject* c = AsCoordSystem(o);
        d.origin = c->origin;
        d.unitLength = c->unitLength;
        return true;
    };
    InstallLocusServices();
}

} // namespace vistrel
