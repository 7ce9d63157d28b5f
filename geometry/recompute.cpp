/*
 * Looks up an object's construction code in a constant table and applies the row found: a rule
 * over the parents settles the defined flag, then the row's geometry function, if it has one,
 * computes the object. Parents are read from the current drawing's chains of link cells, two to a
 * cell, and their flags are taken as they stand, so parents must be up to date first. The typed
 * parent getters hand out a parent only when its kind fits, and null otherwise. Work that belongs
 * to other modules is forwarded through services or a table of hooks whose slots may be empty.
 */
#include "geometry/recompute.h"

#include <array>

#include "geometry/recompute_hooks.h"
#include "geometry/recompute_kinds.h"
#include "geometry/screen_geometry_hooks.h"
#include "model/dravel.h"
#include "model/link_cells.h"
#include "model/services_hooks.h"
#include "model/shell_hooks.h"

namespace vistrel {

uint8_t LocusSamplingActive = 0;

namespace {

using enum RecomputeDefinedRule;
namespace rc = recompute;

// One row per construction code, in code order.
constexpr ObjectKindSet kPoint = KindBit(okPoint);
// Axes have their own bit: an okAxis object under a kStraight row such as ckJoin becomes
// undefined, although StraightParent accepts both kinds as a parent.
constexpr ObjectKindSet kStraight = KindBit(okStraight);
constexpr ObjectKindSet kAxis = KindBit(okAxis);
constexpr ObjectKindSet kCircle = KindBit(okCircle);
constexpr ObjectKindSet kArc = KindBit(okArc);
constexpr ObjectKindSet kArcInterior = KindBit(okArcInterior);
constexpr ObjectKindSet kInterior = KindBit(okInterior);
constexpr ObjectKindSet kText = KindBit(okText);
constexpr ObjectKindSet kSystem = KindBit(okCoordSystem);
constexpr ObjectKindSet kLocus = KindBit(okCurveLocus) | KindBit(okPointLocus);

// The position in the list is the code; the numbers in the margin are not checked by anything.
// Leaving a row out shifts every later code to the wrong rule, and the shorter list still
// compiles: the missing tail is filled with rows that read parent1, no geometry, any kind.
// Reserved codes therefore need their own rows.
constexpr std::array<RecomputeRow, kConstructionKindCount> kRecomputeTable = {{
    /*  0 ckFree */                     {kept, nullptr},
    /*  1 ckMidpoint */                 {parent1, rc::Midpoint, kPoint},
    /*  2 ckJoin */                     {parents12, rc::Join, kStraight},
    /*  3 ckReflect */                  {parents12, rc::TransformationImage, kAnyKind},
    /*  4 ckIntersectLines */           {parents12, rc::IntersectionOfLines, kPoint},
    /*  5 ckDilateFixed */              {parents12, rc::TransformationImage, kAnyKind},
    /*  6 ckPerpendicular */            {parents12, rc::Perpendicular, kStraight},
    /*  7 ckParallel */                 {parents12, rc::Parallel, kStraight},
    /*  8 ckCircleByPoint */            {parents12, rc::CircleByPoint, kCircle},
    /*  9 ckPointOnStraight */          {parent1, rc::PointOnStraight, kPoint},
    /* 10 ckPointOnCircle */            {parent1, rc::PointOnCircle, kPoint},
    /* 11 ckIntersectLineCircle1 */     {parents12, rc::IntersectionOfLineAndCircle, kPoint},
    /* 12 ckIntersectLineCircle2 */     {parents12, rc::IntersectionOfLineAndCircle, kPoint},
    /* 13 ckTranslateFixed */           {parent1, rc::TransformationImage, kAnyKind},
    /* 14 ckRotateFixed */              {parents12, rc::TransformationImage, kAnyKind},
    /* 15 ckIntersectCircles1 */        {parents12, rc::IntersectionOfCircles, kPoint},
    /* 16 ckIntersectCircles2 */        {parents12, rc::IntersectionOfCircles, kPoint},
    /* 17 ckReserved17 */               {kept, nullptr},
    /* 18 ckPolygonInterior */          {all, rc::PolygonInterior, kInterior},
    /* 19 ckCircleByRadius */           {parents12, rc::CircleByRadius, kCircle},
    /* 20 ckAngleBisector */            {parents123, rc::AngleBisector, kStraight},
    /* 21 ckCircleInterior */           {parent1, rc::CircleInterior, kInterior},
    /* 22 ckMeasurement */              {always, rc::Measurement, kText},
    /* 23 ckReserved23 */               {kept, nullptr},
    /* 24 ckTranslateByVector */        {parents123, rc::TransformationImage, kAnyKind},
    /* 25 ckRotateByMarkedAngle */      {all, rc::TransformationImage, kAnyKind},
    /* 26 ckDilateByPointRatio */       {all, rc::TransformationImage, kAnyKind},
    /* 27 ckTable */                    {table, nullptr},
    /* 28 ckActionButton */             {kept, nullptr},
    /* 29 ckDilateBySegmentRatio */     {all, rc::TransformationImage, kAnyKind},
    /* 30 ckAttached */                 {parent1, rc::Attached, kAnyKind},
    /* 31 ckPlacedBetween */            {parents12, rc::PlacedBetween, kAnyKind},
    /* 32 ckArcThroughPoints */         {parents123, rc::ArcThroughPoints, kArc},
    /* 33 ckPointOnArc */               {parent1, rc::PointOnArc, kPoint},
    /* 34 ckArcOnCircle */              {parents123, rc::ArcOnCircle, kArc},
    /* 35 ckSector */                   {parent1, rc::ArcInterior, kArcInterior},
    /* 36 ckArcSegment */               {parent1, rc::ArcInterior, kArcInterior},
    /* 37 ckRotateByMeasure */          {parents123, rc::TransformationImage, kAnyKind},
    /* 38 ckDilateByMeasure */          {parents123, rc::TransformationImage, kAnyKind},
    /* 39 ckTranslateMeasuredAngle */   {parents12, rc::TransformationImage, kAnyKind},
    /* 40 ckTranslateMarkedAngle */     {all, rc::TransformationImage, kAnyKind},
    /* 41 ckTranslateMeasuredPolar */   {parents123, rc::TransformationImage, kAnyKind},
    /* 42 ckTranslateMarkedAngleMeasuredDistance */ {all, rc::TransformationImage, kAnyKind},
    /* 43 ckTranslateMeasuredDistance */ {parents12, rc::TransformationImage, kAnyKind},
    /* 44 ckTranslateMeasuredDx */      {parents12, rc::TransformationImage, kAnyKind},
    /* 45 ckTranslateMeasuredDy */      {parents12, rc::TransformationImage, kAnyKind},
    /* 46 ckTranslateMeasuredBoth */    {parents12, rc::TransformationImage, kAnyKind},
    /* 47 ckTranslateFixedPolar */      {parent1, rc::TransformationImage, kAnyKind},
    /* 48 ckTranslateMeasuredDxDy */    {parents123, rc::TransformationImage, kAnyKind},
    /* 49 ckReserved49 */               {kept, nullptr},
    /* 50 ckCoordSysByUnitPoint */      {parents12, rc::CoordSysByUnitPoint, kSystem},
    /* 51 ckCoordSysByCircle */         {parent1, rc::CoordSysByCircle, kSystem},
    /* 52 ckAxisX */                    {parent1, rc::AxisX, kAxis},
    /* 53 ckAxisY */                    {parent1, rc::AxisY, kAxis},
    /* 54 ckUnitPoint */                {parent1, rc::UnitPoint, kPoint},
    /* 55 ckCoordSysByMeasure */        {parents12, rc::CoordSysByMeasure, kSystem},
    /* 56 ckCoordSysBySegment */        {parents12, rc::CoordSysBySegment, kSystem},
    /* 57 ckPlotX */                    {parents12, rc::PlotX, kStraight},
    /* 58 ckPlotY */                    {parents12, rc::PlotY, kStraight},
    /* 59 ckPlotPoint */                {parents123, rc::PlotPoint, kPoint},
    /* 60 ckPlotPolarPoint */           {parents123, rc::PlotPolarPoint, kPoint},
    /* 61 ckPlotRadius */               {parents12, rc::PlotRadius, kCircle},
    /* 62 ckPlotDirection */            {parents12, rc::PlotDirection, kStraight},
    /* 63 ckLocus */                    {always, rc::Locus, kLocus},
    /* 64 ckPointOnLocus */             {parent1, rc::PointOnLocus, kPoint},
    /* 65 ckPointOnPerimeter */         {parent1, rc::PointOnPerimeter, kPoint},
    /* 66 ckPlotFixedPoint */           {parent1, rc::PlotFixedPoint, kPoint},
    /* 67 ckPlotFixedPolarPoint */      {parent1, rc::PlotFixedPoint, kPoint},
}};

constexpr RecomputeRow kUnknownRow = {kept, nullptr};

// Parents 1 to count (at most 3) all defined; one walk over the first two cells.
bool FirstParentsDefined(const GeoObject& object, int count)
{
    // Without a drawing there are no cells to read, so nothing that depends on a parent can be
    // defined.
    if (!CurrentDravel)
        return false;
    const LinkCellTable& cells = CurrentDravel->linkCells;
    const LinkCell* cell = LinkCellIn(cells, object.parentChain);
    if (cell == nullptr || cell->first == nullptr || !cell->first->defined)
        return false;
    // A rule that names parent 2 needs the slot filled; AllParentsDefined, in contrast, accepts an
    // empty second slot.
    if (count >= 2 && (cell->second == nullptr || !cell->second->defined))
        return false;
    // Cells hold two parents each, so parent 3 is the first entry of the second cell.
    if (count >= 3) {
        const LinkCell* next = LinkCellIn(cells, cell->next);
        if (next == nullptr || next->first == nullptr || !next->first->defined)
            return false;
    }
    return true;
}

// Every parent in chain order; stops at the first undefined one. The walk
// takes at most one step per cell of the table, so a damaged chain that loops
// back on itself ends.
bool AllParentsDefined(const GeoObject& object)
{
    LinkHandle h = object.parentChain;
    // With 5 cells in the table, a chain through all 5 passes: the budget reaches 0 just as the
    // handle does. A sixth step finds the budget at 0 and gives false. Without a drawing the
    // budget starts at 0, so a chain that is not empty fails at once, while an empty one still
    // counts as defined.
    LinkHandle steps = CurrentDravel ? CurrentDravel->linkCells.count : 0;
    for (; h != 0; --steps) {
        if (steps == 0)
            return false;
        const LinkCell* cell = LinkCellAt(h);
        if (cell == nullptr)
            return false;
        if (cell->first == nullptr || !cell->first->defined)
            return false;
        // An odd number of parents leaves the last cell half full, so an empty second slot is no
        // failure; an empty first slot is.
        if (cell->second != nullptr && !cell->second->defined)
            return false;
        h = cell->next;
    }
    return true;
}

} // namespace

// The reference is to constant data that lasts as long as the program, so callers may keep it. The
// range is tested before the cast, since a negative code would turn into a huge index.
const RecomputeRow& RecomputeRowOf(int construction)
{
    if (construction < 0 || construction >= kConstructionKindCount)
        return kUnknownRow;
    return kRecomputeTable[static_cast<size_t>(construction)];
}

// Outside a script tool a table is defined whatever the state of its parents. While one runs, the
// flag is not touched here and only the hook acts on the object.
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
    // Returning here also skips the kind test below, so these objects keep their flag whatever
    // their kind.
    case RecomputeDefinedRule::kept:
        return;
    case RecomputeDefinedRule::table:
        recompute::RecomputeTable(object);
        return;
    case RecomputeDefinedRule::parent1:
        defined = FirstParentsDefined(object, 1);
        break;
    case RecomputeDefinedRule::parents12:
        defined = FirstParentsDefined(object, 2);
        break;
    case RecomputeDefinedRule::parents123:
        defined = FirstParentsDefined(object, 3);
        break;
    case RecomputeDefinedRule::all:
        defined = AllParentsDefined(object);
        break;
    // The parents do not matter for this rule, but the kind still does: a ckMeasurement object
    // that is not okText ends with defined 0.
    case RecomputeDefinedRule::always:
        defined = true;
        break;
    }
    // Shifting a 32-bit set by 32 or more is undefined behaviour, so the range test must come
    // first. It also means that even a kAnyKind row rejects a kind of 32 or above.
    bool kindMatches = object.kind < 32 && (row.kinds & KindBit(static_cast<ObjectKind>(object.kind))) != 0;
    // The flag is stored before the geometry runs, so that a geometry function that clears it has
    // the last word.
    object.defined = defined && kindMatches ? 1 : 0;
    if (!object.defined || row.geometry == nullptr)
        return;
    row.geometry(object);
}

// Parents ------------------------------------------------------------------------

namespace {

// GetNthParent without a call per parent: every recomputation asks for them.
// The first two are in the chain's first cell, and nearly every ask is for one.
GeoObject* NthParent(const GeoObject& object, int n)
{
    if (!CurrentDravel)
        return nullptr;
    const LinkCellTable& cells = CurrentDravel->linkCells;
    if (n == 1 || n == 2) {
        const LinkCell* cell = LinkCellIn(cells, object.parentChain);
        // Null stands both for a missing cell and for an empty slot; callers cannot tell the two
        // apart.
        return cell == nullptr ? nullptr : n == 1 ? cell->first : cell->second;
    }
    return NthInChain(cells, object.parentChain, n);
}

} // namespace

namespace recompute {

// No kind is tested and the defined flag is not looked at, so the caller must check the kind
// before casting the result.
GeoObject* AnyParent(const GeoObject& object, int n) { return NthParent(object, n); }

// The rules in the table look at the parents' flags, not their kinds, so this test is what keeps
// AsPoint from being applied to another kind of object. The other typed getters guard their casts
// the same way.
PointObject* PointParent(const GeoObject& object, int n)
{
    GeoObject* p = NthParent(object, n);
    return p && p->kind == okPoint ? AsPoint(p) : nullptr;
}

StraightObject* StraightParent(const GeoObject& object, int n)
{
    GeoObject* p = NthParent(object, n);
    return p && (p->kind == okStraight || p->kind == okAxis) ? AsStraight(p) : nullptr;
}

// Arcs and arc interiors are handed out as circles too. Code that must tell a full circle from an
// arc has to look at the kind or ask ArcParent, which gives null for a full circle.
CircleObject* CircleParent(const GeoObject& object, int n)
{
    GeoObject* p = NthParent(object, n);
    return p && (p->kind == okCircle || p->kind == okArc || p->kind == okArcInterior) ? AsCircle(p) : nullptr;
}

ArcObject* ArcParent(const GeoObject& object, int n)
{
    GeoObject* p = NthParent(object, n);
    return p && (p->kind == okArc || p->kind == okArcInterior) ? AsArc(p) : nullptr;
}

// Only okInterior passes; an okArcInterior parent is reached through ArcParent or CircleParent.
InteriorObject* InteriorParent(const GeoObject& object, int n)
{
    GeoObject* p = NthParent(object, n);
    return p && p->kind == okInterior ? AsInterior(p) : nullptr;
}

CoordSystemObject* CoordSystemParent(const GeoObject& object, int n)
{
    GeoObject* p = NthParent(object, n);
    return p && p->kind == okCoordSystem ? AsCoordSystem(p) : nullptr;
}

GeoObject* TextParent(const GeoObject& object, int n)
{
    GeoObject* p = NthParent(object, n);
    return p && p->kind == okText ? p : nullptr;
}

// False when parent n is absent or not a text, in which case value is left as it was, or when the
// measured value cannot be had.
bool MeasuredParentValue(const GeoObject& object, int n, double& value)
{
    const GeoObject* m = TextParent(object, n);
    return m != nullptr && geohooks::MeasuredValue(*m, value);
}

} // namespace recompute

// Hooks --------------------------------------------------------------------------

VISTREL_SERVICE_TABLE(RecomputeHooks, GetRecomputeHooks)

namespace recomputehooks {

void UpdateMeasurementValue(GeoObject& measurement, uint8_t force, uint8_t withText)
{
    services::UpdateMeasurementValue(&measurement, force, withText);
}

// With an empty slot the call does nothing and the object stays where it is.
void MoveObjectByDragStep(GeoObject& object)
{
    if (auto& f = GetRecomputeHooks().moveObjectByDragStep)
        f(object);
}

// If the slot is empty while a script tool runs, RecomputeTable leaves the table entirely
// unchanged, its defined flag included.
void RefreshTableLastRow(GeoObject& table)
{
    if (auto& f = GetRecomputeHooks().refreshTableLastRow)
        f(table);
}

// Tests a single bit, so other interaction modes may be active at the same time.
bool ScriptToolRunning()
{
    return (InteractionModes & imScriptTool) != 0;
}

void RecomputeLocus(GeoObject& locus)
{
    if (auto& f = GetRecomputeHooks().recomputeLocus)
        f(locus);
}

// Both t and p are passed by reference, so the hook can change the parameter as well as the point.
// With an empty slot the result is false and neither is written.
bool GetPointOnLocus(GeoObject& locus, float& t, RealPoint& p)
{
    auto& f = GetRecomputeHooks().getPointOnLocus;
    return f ? f(locus, t, p) : false;
}

} // namespace recomputehooks

} // namespace vistrel
