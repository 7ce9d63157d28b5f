#include "geometry/recompute.h"

#include <array>

#include "geometry/recompute_hooks.h"
#include "geometry/recompute_kinds.h"
#include "geometry/screen_geometry_hooks.h"
#include "model/link_cells.h"

namespace vistrel {

uint8_t LocusSamplingActive = 0;

namespace {

using enum RecomputeDefinedRule;
namespace rc = recompute;

// One row per construction code, in code order.
constexpr std::array<RecomputeRow, kConstructionKindCount> kRecomputeTable = {{
    /*  0 ckFree */                     {kept, nullptr},
    /*  1 ckMidpoint */                 {parent1, rc::Midpoint},
    /*  2 ckJoin */                     {parents12, rc::Join},
    /*  3 ckReflect */                  {parents12, rc::TransformationImage},
    /*  4 ckIntersectLines */           {parents12, rc::IntersectionOfLines},
    /*  5 ckDilateFixed */              {parents12, rc::TransformationImage},
    /*  6 ckPerpendicular */            {parents12, rc::Perpendicular},
    /*  7 ckParallel */                 {parents12, rc::Parallel},
    /*  8 ckCircleByPoint */            {parents12, rc::CircleByPoint},
    /*  9 ckPointOnStraight */          {parent1, rc::PointOnStraight},
    /* 10 ckPointOnCircle */            {parent1, rc::PointOnCircle},
    /* 11 ckIntersectLineCircle1 */     {parents12, rc::IntersectionOfLineAndCircle},
    /* 12 ckIntersectLineCircle2 */     {parents12, rc::IntersectionOfLineAndCircle},
    /* 13 ckTranslateFixed */           {parent1, rc::TransformationImage},
    /* 14 ckRotateFixed */              {parents12, rc::TransformationImage},
    /* 15 ckIntersectCircles1 */        {parents12, rc::IntersectionOfCircles},
    /* 16 ckIntersectCircles2 */        {parents12, rc::IntersectionOfCircles},
    /* 17 ckReserved17 */               {kept, nullptr},
    /* 18 ckPolygonInterior */          {all, rc::PolygonInterior},
    /* 19 ckCircleByRadius */           {parents12, rc::CircleByRadius},
    /* 20 ckAngleBisector */            {parents123, rc::AngleBisector},
    /* 21 ckCircleInterior */           {parent1, rc::CircleInterior},
    /* 22 ckMeasurement */              {always, rc::Measurement},
    /* 23 ckReserved23 */               {kept, nullptr},
    /* 24 ckTranslateByVector */        {parents123, rc::TransformationImage},
    /* 25 ckRotateByMarkedAngle */      {all, rc::TransformationImage},
    /* 26 ckDilateByPointRatio */       {all, rc::TransformationImage},
    /* 27 ckTable */                    {table, nullptr},
    /* 28 ckActionButton */             {kept, nullptr},
    /* 29 ckDilateBySegmentRatio */     {all, rc::TransformationImage},
    /* 30 ckAttached */                 {parent1, rc::Attached},
    /* 31 ckPlacedBetween */            {parents12, rc::PlacedBetween},
    /* 32 ckArcThroughPoints */         {parents123, rc::ArcThroughPoints},
    /* 33 ckPointOnArc */               {parent1, rc::PointOnArc},
    /* 34 ckArcOnCircle */              {parents123, rc::ArcOnCircle},
    /* 35 ckSector */                   {parent1, rc::ArcInterior},
    /* 36 ckArcSegment */               {parent1, rc::ArcInterior},
    /* 37 ckRotateByMeasure */          {parents123, rc::TransformationImage},
    /* 38 ckDilateByMeasure */          {parents123, rc::TransformationImage},
    /* 39 ckTranslateMeasuredAngle */   {parents12, rc::TransformationImage},
    /* 40 ckTranslateMarkedAngle */     {all, rc::TransformationImage},
    /* 41 ckTranslateMeasuredPolar */   {parents123, rc::TransformationImage},
    /* 42 ckTranslateMarkedAngleMeasuredDistance */ {all, rc::TransformationImage},
    /* 43 ckTranslateMeasuredDistance */ {parents12, rc::TransformationImage},
    /* 44 ckTranslateMeasuredDx */      {parents12, rc::TransformationImage},
    /* 45 ckTranslateMeasuredDy */      {parents12, rc::TransformationImage},
    /* 46 ckTranslateMeasuredBoth */    {parents12, rc::TransformationImage},
    /* 47 ckTranslateFixedPolar */      {parent1, rc::TransformationImage},
    /* 48 ckTranslateMeasuredDxDy */    {parents123, rc::TransformationImage},
    /* 49 ckReserved49 */               {kept, nullptr},
    /* 50 ckCoordSysByUnitPoint */      {parents12, rc::CoordSysByUnitPoint},
    /* 51 ckCoordSysByCircle */         {parent1, rc::CoordSysByCircle},
    /* 52 ckAxisX */                    {parent1, rc::AxisX},
    /* 53 ckAxisY */                    {parent1, rc::AxisY},
    /* 54 ckUnitPoint */                {parent1, rc::UnitPoint},
    /* 55 ckCoordSysByMeasure */        {parents12, rc::CoordSysByMeasure},
    /* 56 ckCoordSysBySegment */        {parents12, rc::CoordSysBySegment},
    /* 57 ckPlotX */                    {parents12, rc::PlotX},
    /* 58 ckPlotY */                    {parents12, rc::PlotY},
    /* 59 ckPlotPoint */                {parents123, rc::PlotPoint},
    /* 60 ckPlotPolarPoint */           {parents123, rc::PlotPolarPoint},
    /* 61 ckPlotRadius */               {parents12, rc::PlotRadius},
    /* 62 ckPlotDirection */            {parents12, rc::PlotDirection},
    /* 63 ckLocus */                    {always, rc::Locus},
    /* 64 ckPointOnLocus */             {parent1, rc::PointOnLocus},
    /* 65 ckPointOnPerimeter */         {parent1, rc::PointOnPerimeter},
    /* 66 ckPlotFixedPoint */           {parent1, rc::PlotFixedPoint},
    /* 67 ckPlotFixedPolarPoint */      {parent1, rc::PlotFixedPoint},
}};

constexpr RecomputeRow kUnknownRow = {kept, nullptr};

bool ParentDefined(const GeoObject& object, int n)
{
    const GeoObject* p = GetNthParent(&object, n);
    return p != nullptr && p->defined;
}

// Every parent in chain order; stops at the first undefined one.
bool AllParentsDefined(const GeoObject& object)
{
    LinkHandle h = object.parentChain;
    while (h != 0) {
        const LinkCell* cell = LinkCellAt(h);
        if (cell == nullptr)
            return false;
        if (cell->first == nullptr || !cell->first->defined)
            return false;
        if (cell->second != nullptr && !cell->second->defined)
            return false;
        h = cell->next;
    }
    return true;
}

} // namespace

const RecomputeRow& RecomputeRowOf(int construction)
{
    if (construction < 0 || construction >= kConstructionKindCount)
        return kUnknownRow;
    return kRecomputeTable[static_cast<size_t>(construction)];
}

void recompute::RecomputeTable(GeoObject& object)
{
    if (recomputehooks::ScriptToolRunning()) {
        // The live last row follows the measurements while a script tool runs.
        recomputehooks::RefreshTableLastRow(object);
        return;
    }
    object.defined = 1;
}

void RecomputeObject(GeoObject& object)
{
    const RecomputeRow& row = RecomputeRowOf(object.construction);
    bool defined = false;
    switch (row.defined) {
    case RecomputeDefinedRule::kept:
        return;
    case RecomputeDefinedRule::table:
        recompute::RecomputeTable(object);
        return;
    case RecomputeDefinedRule::parent1:
        defined = ParentDefined(object, 1);
        break;
    case RecomputeDefinedRule::parents12:
        defined = ParentDefined(object, 1) && ParentDefined(object, 2);
        break;
    case RecomputeDefinedRule::parents123:
        defined = ParentDefined(object, 1) && ParentDefined(object, 2) && ParentDefined(object, 3);
        break;
    case RecomputeDefinedRule::all:
        defined = AllParentsDefined(object);
        break;
    case RecomputeDefinedRule::always:
        defined = true;
        break;
    }
    object.defined = defined ? 1 : 0;
    if (!defined || row.geometry == nullptr)
        return;
    row.geometry(object);
}

// Parents ------------------------------------------------------------------------

namespace recompute {

GeoObject* AnyParent(const GeoObject& object, int n) { return GetNthParent(&object, n); }

PointObject* PointParent(const GeoObject& object, int n)
{
    GeoObject* p = GetNthParent(&object, n);
    return p && p->kind == okPoint ? AsPoint(p) : nullptr;
}

StraightObject* StraightParent(const GeoObject& object, int n)
{
    GeoObject* p = GetNthParent(&object, n);
    return p && (p->kind == okStraight || p->kind == okAxis) ? AsStraight(p) : nullptr;
}

CircleObject* CircleParent(const GeoObject& object, int n)
{
    GeoObject* p = GetNthParent(&object, n);
    return p && (p->kind == okCircle || p->kind == okArc || p->kind == okArcInterior) ? AsCircle(p) : nullptr;
}

ArcObject* ArcParent(const GeoObject& object, int n)
{
    GeoObject* p = GetNthParent(&object, n);
    return p && (p->kind == okArc || p->kind == okArcInterior) ? AsArc(p) : nullptr;
}

InteriorObject* InteriorParent(const GeoObject& object, int n)
{
    GeoObject* p = GetNthParent(&object, n);
    return p && p->kind == okInterior ? AsInterior(p) : nullptr;
}

CoordSystemObject* CoordSystemParent(const GeoObject& object, int n)
{
    GeoObject* p = GetNthParent(&object, n);
    return p && p->kind == okCoordSystem ? AsCoordSystem(p) : nullptr;
}

GeoObject* TextParent(const GeoObject& object, int n)
{
    GeoObject* p = GetNthParent(&object, n);
    return p && p->kind == okText ? p : nullptr;
}

bool MeasuredParentValue(const GeoObject& object, int n, double& value)
{
    const GeoObject* m = TextParent(object, n);
    return m != nullptr && geohooks::MeasuredValue(*m, value);
}

} // namespace recompute

// Hooks --------------------------------------------------------------------------

RecomputeHooks& GetRecomputeHooks()
{
    static RecomputeHooks hooks;
    return hooks;
}

namespace recomputehooks {

void UpdateMeasurementValue(GeoObject& measurement, uint8_t force, uint8_t withText)
{
    if (auto& f = GetRecomputeHooks().updateMeasurementValue)
        f(measurement, force, withText);
}

bool PendingPlacement(const GeoObject& measurement, POINT& topLeft)
{
    auto& f = GetRecomputeHooks().pendingPlacement;
    return f ? f(measurement, topLeft) : false;
}

void MoveObjectByDragStep(GeoObject& object)
{
    if (auto& f = GetRecomputeHooks().moveObjectByDragStep)
        f(object);
}

void RefreshTableLastRow(GeoObject& table)
{
    if (auto& f = GetRecomputeHooks().refreshTableLastRow)
        f(table);
}

bool ScriptToolRunning()
{
    auto& f = GetRecomputeHooks().scriptToolRunning;
    return f ? f() : false;
}

void RecomputeLocus(GeoObject& locus)
{
    if (auto& f = GetRecomputeHooks().recomputeLocus)
        f(locus);
}

bool GetPointOnLocus(GeoObject& locus, float& t, RealPoint& p)
{
    auto& f = GetRecomputeHooks().getPointOnLocus;
    return f ? f(locus, t, p) : false;
}

} // namespace recomputehooks

} // namespace vistrel
