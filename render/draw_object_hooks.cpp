// Object drawing offered to the model and the geometry, which cannot include it.
#include "geometry/locus.h"
#include "geometry/screen_geometry.h"
#include "geometry/screen_geometry_hooks.h"
#include "model/region_redraw.h"
#include "model/render_hooks.h"
#include "render/draw_object.h"
#include "render/grid_drawing.h"
#include "render/large_curves.h"
#include "render/locus_drawing.h"
#include "render/scaled_drawing.h"
#include "render/markup/text_device.h"
#include "render/offworld.h"
#include "render/selection_marks.h"
#include "render/straight_clip.h"
#include "render/text_styles.h"

namespace vistrel {

namespace {

// Connects object drawing to the hook tables through which the model, the geometry and scaled
// output call it. InstallObjectDrawingHooks fills those tables, mostly with thin lambdas that
// forward to the drawing functions. EraseObject is the one hook with logic of its own: it sets
// EraseMode, and InteriorRop if asked, around a DrawObject call, then puts back the values it
// found, so it can also run while an erase is in progress.
void EraseObject(GeoObject* obj, bool copyInterior)
{
    const int16_t rop = InteriorRop;
    const uint8_t erase = EraseMode;
    if (copyInterior)
        InteriorRop = kInteriorRopCopy;
    EraseMode = 1;
    DrawObject(obj);
    EraseMode = erase;
    InteriorRop = rop;
}

} // namespace

void InstallObjectDrawingHooks()
{
    RenderHooks& render = GetRenderHooks();
    render.drawObject = [](GeoObject* obj) { DrawObject(obj); };
    render.clipLineToView = [](RealPoint p1, RealPoint p2) { return ClipLineToView(p1, p2); };
    render.toggleSelectionMarks = [](GeoObject* obj) { ToggleSelectionMarks(obj); };
    render.hiliteSelection = [] { HiliteSelection(); };
    InstallLargeCurveDrawing();
    render.measureCaption = [](GeoObject* text, bool remeasureName) { MeasureCaption(text, remeasureName); };
    render.updateLineLabelAnchors = [](GeoObject* obj) {
        // The kind is tested before the cast to a straight object; other kinds pass through
        // untouched.
        if (obj->kind == okStraight || obj->kind == okAxis)
            UpdateLineLabelAnchors(*AsStraight(obj));
    };
    // The flag alone is not enough: both device contexts must exist too before an off-screen world
    // is reported.
    render.hasOffWorld = [] { return hasOffWorld != 0 && OffWorldDC && WindowDC; };

    ScreenGeometryHooks& geo = GetScreenGeometryHooks();
    geo.getPolygonLabelPoint = [](const GeoObject& interior, float t) { return GetPolygonLabelPoint(interior, t); };
    geo.labelGap = [] { return LabelGap; };

    RegionHooks& region = GetRegionHooks();
    region.objectIntersectsRect = [](const GeoObject& obj, const RECT& r) { return ObjectIntersectsRect(obj, r); };
    region.eraseObject = EraseObject;

    DrawServices& draw = GetDrawServices();
    draw.drawLocusSamples = DrawLocusSamples;
    draw.invertLocusHandles = InvertLocusHandles;
    ScaledDrawServices& scaled = GetScaledDrawServices();
    // ScaledClipRect is read on each call, not at installation, so the locus is clipped to the
    // rectangle then in force.
    scaled.drawLocusScaled = [](GeoObject* locus, const ScaledDrawParams& params) {
        DrawLocus(locus, params.mapping, ScaledClipRect);
    };
    // A locus of an arc interior is drawn in the pass of its shade.
    scaled.locusOfArcInterior = [](const GeoObject* o) {
        // The kind test must come first, since AsLocus is meant for loci; a locus without a traced
        // object gives false.
        return o->kind == okCurveLocus && AsLocus(o)->tracedObject && AsLocus(o)->tracedObject->kind == okArcInterior;
    };
    InstallGridDrawing();
}

} // namespace vistrel
