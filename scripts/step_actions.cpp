// What each recorded step kind does when it plays: one row per kind with its
// words and one small function that calls the construction routine the
// user's command calls. Several rows pass their words in another order than
// they are stored (a straight object from its second point, a polygon from
// its last vertex, the two segments of a ratio), because the recorder stores
// them as the routines report them.
#include "scripts/step_actions.h"

#include <cmath>
#include <span>

#include "commands/calculations.h"
#include "commands/commands_services.h"
#include "commands/construct_commands.h"
#include "commands/measurements.h"
#include "geometry/find_construction.h"
#include "geometry/intersection_objects.h"
#include "geometry/points_on_objects.h"
#include "geometry/transform_geometry.h"
#include "model/dravel.h"
#include "model/geometry_hooks.h"
#include "model/link_cells.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/services_hooks.h"
#include "model/shell_hooks.h"
#include "scripts/script_listing.h"
#include "scripts/step_player.h"
#include "scripts/step_routines.h"

namespace vistrel {

namespace {

using W = StepWord;

constexpr int32_t kLocusDriverError = 63;
constexpr float kFullTurnForRandomPoints = 6.29f;  // not 2 pi: the value recorded scripts were made with

// Routines of other families, by the text that names them in a refusal.
constexpr int32_t kNeedsTransformations = 2286;
// The texts from here on are paired with the availability tests below by the Needs rows of the
// table.
constexpr int32_t kNeedsTables = 2287;
constexpr int32_t kNeedsPlots = 2288;
constexpr int32_t kNeedsLoci = 2289;
constexpr int32_t kNeedsPointsOnLoci = 2290;
constexpr int32_t kNeedsFixedPoints = 2291;
constexpr int32_t kNeedsCoordinateSystems = 2292;
constexpr int32_t kNeedsAxes = 2293;

// A routine counts as available once its hook is installed. The play functions call their hooks
// without testing them, so these tests have to run first.
bool HasTransformations() { return static_cast<bool>(GetStepRoutines().buildTransformedImages); }
bool HasTables() { return static_cast<bool>(GetStepRoutines().tabulateSelection); }
bool HasPlots() { return static_cast<bool>(GetStepRoutines().plotMeasurements); }
bool HasLoci() { return static_cast<bool>(GetStepRoutines().constructLocus); }
bool HasPointsOnLoci() { return static_cast<bool>(GetConstructionHooks().newPointOnLocus); }
bool HasFixedPoints() { return static_cast<bool>(GetStepRoutines().plotPoint); }
bool HasCoordinateSystems() { return static_cast<bool>(GetStepRoutines().createCoordinateSystem); }
// An axis step needs both hooks: one makes sure there is a coordinate system, the other fetches an
// axis from it.
bool HasAxes()
{
    return static_cast<bool>(GetStepRoutines().ensureCoordinateSystem) && static_cast<bool>(GetGeometryHooks().getAxis);
}

// The objects of words first..first + n - 1, reversed when asked.
PointerArray* ArrayOfWords(const StepPlay& p, int first, int n, bool reverse)
{
    // The caller owns the array and must free it. With first 2, n 3 and reverse set, the array
    // holds the objects of words 4, 3 and 2. One missing object gives up the whole array, so a
    // caller never sees a partly filled one.
    PointerArray* array = NewPointerArray(n);
    if (!array)
        return nullptr;
    for (int i = 0; i < n; ++i) {
        GeoObject* o = p.Obj(reverse ? first + n - 1 - i : first + i);
        if (!o) {
            FreePointerArray(array);
            return nullptr;
        }
        *PointerArrayAt(i, array) = o;
    }
    return array;
}

// Construct family ------------------------------------------------------------------

bool PlayMidpoint(StepPlay& p) { return ConstructMidpoint(ChainOfWords(p, {2}), p.out); }

// The recorded object's type decides between segment, ray and line; without a record a segment is
// made. Construction may swap the two points, and that fact is stored with the object because
// later steps that depend on its direction must know of it.
bool PlayStraight(StepPlay& p)
{
    bool swapped = false;
    const auto kind = static_cast<uint8_t>(StraightKindOfType(p.record ? p.record->typeId : int16_t{tiSegment}));
    if (!ConstructStraightObject(p.Obj(3), p.Obj(2), kind, nullptr, p.out, swapped))
        return false;
    p.Store(p.out, swapped);
    return true;
}

bool PlayLineIntersection(StepPlay& p)
{
    uint8_t outcome = 0;
    return ConstructLineIntersection(p.Obj(3), p.Obj(2), p.out, outcome);
}

// Runs from the last word to the first and skips objects that are missing, undefined, hidden or
// already selected. The step succeeds as soon as it has one word, even if nothing could be
// selected.
bool PlaySelection(StepPlay& p)
{
    for (int k = p.step.count; k >= 1; --k) {
        GeoObject* o = p.Obj(k);
        if (o && o->defined && !o->hidden && !IsSelected(o))
            AddToSelection(o);
    }
    return p.step.count >= 1;
}

// Serves kinds 6 and 7. The chain puts the straight object of word 3 before the point of word 2,
// the reverse of the stored order.
bool PlayPerpendicularOrParallel(StepPlay& p)
{
    return ConstructPerpendicularOrParallel(p.step.kind == skPerpendicular, ChainOfWords(p, {3, 2}), p.out);
}

bool PlayCircleByPoint(StepPlay& p) { return ConstructCircleByPoint(p.Obj(2), p.Obj(3), nullptr, p.out); }

bool PlayPointOnStraight(StepPlay& p)
{
    GeoObject* path = p.Obj(2);
    // The absolute value puts the point on the forward side first; only the recorded side flag
    // below can turn it round. That flag is optional, so word 3 is read only when the step has
    // exactly three words.
    float t = std::fabs(static_cast<float>(construct::RandomReal()));
    // A point recorded before the line's start stays on that side, which a
    // ray or segment does not have.
    if (p.step.count == 3 && p.Word(3) != 0 && AsStraight(path)->straightKind == strLine)
        t = -t;
    return NewPointOnStraight(path, t, true, p.out);
}

bool PlayPointOnCircle(StepPlay& p)
{
    // The sine and cosine of one random angle give a direction of unit length. The factor exceeds
    // a full turn by about 0.007, which does no more than wrap round the circle.
    const float a = static_cast<float>(construct::RandomReal()) * kFullTurnForRandomPoints;
    return NewPointOnCircle(p.Obj(2), std::sin(a), std::cos(a), true, p.out);
}

bool PlayStraightCircleIntersection(StepPlay& p)
{
    // The two kinds stand for the two intersections. If the straight object runs against its
    // recorded direction, first and second change places: kind skIntersectStraightCircle1 with bit
    // 0 set in the entry of word 3 asks for the second one. Without this the script would continue
    // from the wrong point.
    bool first = p.step.kind == skIntersectStraightCircle1;
    if (const MatchEntry* e = p.Entry(3); e && (e->flags & 1))
        first = !first;  // the straight object was matched against its recorded direction
    uint8_t outcome = 0;
    return ConstructCurveIntersection(p.Obj(3), p.Obj(2), first, !first, true, false, p.out, outcome);
}

// Here the kind alone picks the intersection; no orientation flag of either curve is consulted.
bool PlayCircleIntersection(StepPlay& p)
{
    uint8_t outcome = 0;
    return ConstructCurveIntersection(p.Obj(3), p.Obj(2), p.step.kind == skIntersectCircles1,
                                      p.step.kind == skIntersectCircles2, true, false, p.out, outcome);
}

bool PlayPolygonInterior(StepPlay& p)
{
    // Word 1 is the output, so the vertices number count - 1. A step of four words passes the
    // points of words 4, 3 and 2, in that order.
    PointerArray* vertices = ArrayOfWords(p, 2, p.step.count - 1, true);
    if (!vertices)
        return false;
    const bool ok = ConstructPolygonInterior(vertices, p.out);
    FreePointerArray(vertices);
    return ok;
}

bool PlayCircleByRadius(StepPlay& p) { return ConstructCircleByRadius(p.Obj(2), p.Obj(3), nullptr, p.out); }

bool PlayAngleBisector(StepPlay& p) { return ConstructAngleBisector(ChainOfWords(p, {2, 3, 4}), p.out); }

bool PlayCircleInterior(StepPlay& p) { return ConstructCircleInterior(ChainOfWords(p, {2}), p.out); }

// As with straight objects, the end points may be swapped during construction, and the swap is
// stored together with the arc.
bool PlayArcThroughPoints(StepPlay& p)
{
    bool swapped = false;
    if (!ConstructArcThroughPoints(p.Obj(2), p.Obj(3), p.Obj(4), nullptr, p.out, swapped))
        return false;
    p.Store(p.out, swapped);
    return true;
}

bool PlayPointOnArc(StepPlay& p)
{
    // For a non-negative random integer the remainder lies in 0..32766, so the parameter runs from
    // 1 to just below 2 and never reaches 2.
    const int32_t r = construct::RandomInteger() % 32767;
    return NewPointOnArc(p.Obj(2), static_cast<float>(r) / 32767.0f + 1.0f, true, p.out);
}

bool PlayArcOnCircle(StepPlay& p) { return ConstructArcOnCircle(p.Obj(2), p.Obj(3), p.Obj(4), nullptr, p.out); }

// One function serves both interiors: skSectorInterior selects the sector, and the other kind that
// shares the row selects the segment.
bool PlayArcInterior(StepPlay& p)
{
    return ConstructArcInterior(p.step.kind == skSectorInterior, ChainOfWords(p, {2}), nullptr, p.out);
}

bool PlayPointOnPerimeter(StepPlay& p)
{
    // The same division as for arcs, but without the added 1: for a non-negative random integer
    // the parameter runs from 0 to just below 1.
    const int32_t r = construct::RandomInteger() % 32767;
    return NewPointOnPerimeter(p.Obj(2), static_cast<float>(r) / 32767.0f, true, p.out);
}

bool PlayPointOnLocus(StepPlay& p) { return construct::NewPointOnLocus(p.Obj(2), -1.0f, true, p.out); }

// Measurements --------------------------------------------------------------------------

// The parents each measure kind takes, in the order of its words.
struct MeasureParents {
    int8_t count;  // -1: any number of measurements (a calculation)
    std::array<W, 4> words;
};

// A row's position is the measure kind stored in word 2 of the step, so the rows must keep the
// order of the mk constants. Its first entry applies to word 3: for mkPointLineDistance word 3
// must be a straight object and word 4 a point. Entries past the count are not read.
constexpr MeasureParents kMeasureParents[kMeasureKindCount] = {
    {1, {W::Segment}},                                // mkLength
    {2, {W::Point, W::Point}},                        // mkDistance
    {1, {W::Geometric}},                              // mkPerimeter
    {1, {W::Geometric}},                              // mkCircumference
    {3, {W::Point, W::Point, W::Point}},              // mkAngle
    {1, {W::Geometric}},                              // mkArea
    {3, {W::Point, W::Curve, W::Point}},              // mkArcAngle
    {3, {W::Point, W::Curve, W::Point}},              // mkArcLength
    {1, {W::Straight}},                               // mkSlope
    {1, {W::Geometric}},                              // mkRadius
    {2, {W::Straight, W::Point}},                     // mkPointLineDistance
    {3, {W::Point, W::Point, W::Point}},              // mkPointRatio
    {-1, {}},                                         // mkCalculation
    {2, {W::Segment, W::Segment}},                    // mkSegmentRatio
    {4, {W::Curve, W::Point, W::Point, W::Point}},    // mkArcAngleOfPoints
    {4, {W::Curve, W::Point, W::Point, W::Point}},    // mkArcLengthOfPoints
    {1, {W::Point}},                                  // mkCoordinates
    {1, {W::Straight}},                               // mkLineEquation
    {1, {W::Circle}},                                 // mkCircleEquation
    {1, {W::Arc}},                                    // mkArcAngleOfArc
    {1, {W::Arc}},                                    // mkArcLengthOfArc
};

// Plays the calculation kind for PlayMeasure, which keeps ownership of the parents. The formula's
// tokens lie behind the counted words. With count 3 the parents are words 3 and 4, word 5 holds
// the number of tokens, and the tokens start at word 6.
bool PlayCalculation(StepPlay& p, PointerArray* parents)
{
    const int c = p.step.count;
    const int tokens = p.Word(c + 2);
    // The token count comes from the step itself, so it is checked against the stored length
    // before a span is laid over the words. With count 3 and five tokens the last one is word 10,
    // and at least ten words must be stored.
    if (tokens < 0 || c + 2 + tokens > p.StoredWords())
        return false;
    // Word numbers start at 1 but refs() at 0, so offset c + 2 is word c + 3, the first token.
    std::span<const int16_t> keys(p.step.refs() + c + 2, static_cast<size_t>(tokens));
    std::string name;
    std::string markup;
    uint8_t math = 0;
    bool withMarkup = false;
    // A waiting label takes precedence over text built from the formula. It supplies both name and
    // markup, the plain text standing in for an empty markup, and both get an equals sign.
    if (!IsLabelEmpty(PendingLabel)) {
        name = PendingLabel.text;
        markup = PendingLabel.markup[0] ? PendingLabel.markup : PendingLabel.text;
        AppendEqualsSign(kMeasureLabelMax, name);
        AppendEqualsSign(kMeasureNameMax, markup);
        math = PendingLabel.hasSubscript;
        withMarkup = true;
        // The label is used up here; left in place, it would also name the next calculation.
        PendingLabel = ObjectLabel{};
    } else {
        // Without a waiting label the name is built from the step's own tokens, no markup is
        // passed, and the number format follows the preferences for new objects.
        name = BuildCalculationText(p.script, p.step, true);
        math = services::GetNewObjectPreferences().mathematicalFormat;
    }
    return CreateCalculation(parents, keys, p.out, name.c_str(), withMarkup ? markup.c_str() : nullptr, math);
}

// Plays every measure kind. Word 2 selects the parents to demand, all of them are checked before
// anything is allocated or created, and calculations then branch off to PlayCalculation.
bool PlayMeasure(StepPlay& p)
{
    const int16_t kind = p.Word(2);
    // The kind is used as an index into kMeasureParents, so a value outside the table has to be
    // refused first.
    if (kind < 0 || kind >= kMeasureKindCount)
        return false;
    const MeasureParents& needs = kMeasureParents[kind];
    const int n = p.step.count - 1;  // words 3 .. count + 1
    // A fixed kind needs exactly its number of parents: mkAngle needs three, which means count 4.
    // A calculation accepts any number, including none.
    if (n < 0 || (needs.count >= 0 && n != needs.count))
        return false;
    for (int i = 0; i < n; ++i) {
        const W w = needs.count < 0 ? W::Measurement : needs.words[static_cast<size_t>(i)];
        if (!CheckWordObject(p, 3 + i, w))
            return false;
    }
    PointerArray* parents = ArrayOfWords(p, 3, n, false);
    if (!parents)
        return false;
    bool ok = false;
    if (kind == mkCalculation) {
        ok = PlayCalculation(p, parents);
    } else {
        // CreateMeasurement does not hand back the object it made, so it is picked up from the
        // head of the drawing's object list. That works only while nothing else is added in
        // between.
        ok = CreateMeasurement(parents, static_cast<uint8_t>(kind));
        // The measurement is the newest object of the drawing.
        if (ok && CurrentDravel && CurrentDravel->objects && IsMeasurementText(CurrentDravel->objects))
            p.out = CurrentDravel->objects;
    }
    FreePointerArray(parents);
    // Success also requires an output object, so a routine that reports success without leaving a
    // measurement still counts as failed.
    return ok && p.out;
}

// Transformations ---------------------------------------------------------------------

struct MarkWord {
    // An index into the marks of the current drawing, paired with the step word whose object is to
    // be marked there.
    uint8_t slot;
    int word;
};

// Common path of all transformation steps. The transform numbers are 0 translate, 1 rotate, 2
// dilate and 3 reflect. The routine is given only the object of word 2; centre, mirror, angle and
// ratio reach it through the drawing's marks, and fixed amounts through global variables that the
// caller must set beforehand.
bool Transform(StepPlay& p, int transform, uint8_t construction, std::initializer_list<MarkWord> marks)
{
    // The marks are written into the current drawing, which must exist, and they stay set after
    // the step.
    for (const MarkWord& m : marks)
        CurrentDravel->marks[m.slot] = p.Obj(m.word);
    GeoObject* image = nullptr;
    const bool ok = GetStepRoutines().buildTransformedImages(ChainOfWords(p, {2}), transform, construction, image);
    p.out = image;
    return ok;
}

bool PlayReflect(StepPlay& p) { return Transform(p, 3, ckReflect, {{msMirror, 3}}); }

bool PlayDilateFixed(StepPlay& p)
{
    // A real takes two words, so this ratio fills words 4 and 5. It has to be set before
    // Transform, which does not take it as an argument.
    DragDilationRatio = p.Real(4);
    return Transform(p, 2, ckDilateFixed, {{msCentre, 3}});
}

bool PlayTranslateFixed(StepPlay& p)
{
    // Both kinds rebuild a fixed translation by the two stored values.
    DuplicateParameter = p.Real(3);
    // The first value fills words 3 and 4, so the second begins at word 5.
    DuplicateParameter2 = p.Real(5);
    return Transform(p, 0, ckTranslateFixed, {});
}

bool PlayRotateFixed(StepPlay& p)
{
    TransformAngle = p.Real(4);
    return Transform(p, 1, ckRotateFixed, {{msCentre, 3}});
}

bool PlayTranslateByVector(StepPlay& p) { return Transform(p, 0, ckTranslateByVector, {{msVector1, 3}, {msVector2, 4}}); }

bool PlayRotateByMarkedAngle(StepPlay& p)
{
    return Transform(p, 1, ckRotateByMarkedAngle, {{msCentre, 3}, {msAngle1, 4}, {msAngle2, 5}, {msAngle3, 6}});
}

bool PlayDilateByMarkedRatio(StepPlay& p)
{
    // The three ratio points are taken in stored order, unlike the two segments in
    // PlayDilateByRatio.
    return Transform(p, 2, ckDilateByPointRatio, {{msCentre, 3}, {msRatio1, 4}, {msRatio2, 5}, {msRatio3, 6}});
}

bool PlayDilateByRatio(StepPlay& p)
{
    // The ratio's segments are stored denominator first.
    return Transform(p, 2, ckDilateBySegmentRatio, {{msCentre, 3}, {msRatio1, 5}, {msRatio2, 4}});
}

// A measured angle is a single object and takes the first angle slot alone, where a marked angle
// fills three slots with points.
bool PlayRotateByMeasuredAngle(StepPlay& p) { return Transform(p, 1, ckRotateByMeasure, {{msCentre, 3}, {msAngle1, 4}}); }

bool PlayDilateByMeasuredRatio(StepPlay& p) { return Transform(p, 2, ckDilateByMeasure, {{msCentre, 3}, {msRatio1, 4}}); }

bool PlayTranslateMeasuredAngle(StepPlay& p)
{
    DuplicateParameter = p.Real(4);
    return Transform(p, 0, ckTranslateMeasuredAngle, {{msAngle1, 3}});
}

bool PlayTranslateMarkedAngle(StepPlay& p)
{
    // Words 3 to 5 are the angle's points, so the fixed amount fills words 6 and 7.
    DuplicateParameter = p.Real(6);
    return Transform(p, 0, ckTranslateMarkedAngle, {{msAngle1, 3}, {msAngle2, 4}, {msAngle3, 5}});
}

bool PlayTranslateMeasuredPolar(StepPlay& p)
{
    return Transform(p, 0, ckTranslateMeasuredPolar, {{msAngle1, 3}, {msDistance, 4}});
}

bool PlayTranslateMarkedAngleMeasured(StepPlay& p)
{
    return Transform(p, 0, ckTranslateMarkedAngleMeasuredDistance,
                     {{msAngle1, 3}, {msAngle2, 4}, {msAngle3, 5}, {msDistance, 6}});
}

bool PlayTranslateMeasuredOffset(StepPlay& p)
{
    // Kinds 43, 44 and 45 are the constructions of the same numbers.
    DuplicateParameter = p.Real(4);
    // The step kind is passed on directly as the construction number, so the two numberings must
    // stay equal for these three kinds.
    return Transform(p, 0, p.step.kind, {{msDistance, 3}});
}

bool PlayTranslateMeasuredBoth(StepPlay& p) { return Transform(p, 0, ckTranslateMeasuredBoth, {{msDistance, 3}}); }

bool PlayTranslateMeasuredDxDy(StepPlay& p)
{
    // The vector slots hold two measured distances here, not the points that PlayTranslateByVector
    // puts there.
    return Transform(p, 0, ckTranslateMeasuredDxDy, {{msVector1, 3}, {msVector2, 4}});
}

// Tables, plots and loci -------------------------------------------------------------------

bool PlayTable(StepPlay& p)
{
    // The measurements are words 2 to count in stored order. The array belongs to this function
    // and is freed whether or not the table could be made.
    PointerArray* measurements = ArrayOfWords(p, 2, p.step.count - 1, false);
    if (!measurements)
        return false;
    const bool ok = GetStepRoutines().tabulateSelection(measurements, p.out);
    FreePointerArray(measurements);
    return ok;
}

// Kinds 49 to 54 share this function, and the default case is kind 54. Kinds 51 and 52 plot a
// point from two measurements, the others use one.
bool PlayPlot(StepPlay& p)
{
    uint8_t construction = ckPlotX;
    switch (p.step.kind) {
    case 49: construction = ckPlotX; break;
    case 50: construction = ckPlotY; break;
    case 51: construction = ckPlotPoint; break;
    case 52: construction = ckPlotPolarPoint; break;
    case 53: construction = ckPlotRadius; break;
    default: construction = ckPlotDirection; break;
    }
    GeoObject* chain = p.step.kind == 51 || p.step.kind == 52 ? ChainOfWords(p, {2, 3}) : ChainOfWords(p, {2});
    return GetStepRoutines().plotMeasurements(chain, false, construction, p.out);
}

// Tells whether a driver can trace the given path. A free point can follow any path, but a point
// already bound to an object must have that very object as its first parent. Any other
// construction fixes the point's place and is refused.
bool DriverMovesOn(const GeoObject* driver, const GeoObject* path)
{
    switch (driver->construction) {
    case ckFree: return true;
    case ckPointOnStraight:
    case ckPointOnCircle:
    case ckPointOnArc:
    case ckPointOnLocus:
    case ckPointOnPerimeter: return GetNthParent(driver, 1) == path;
    default: return false;
    }
}

// The driver is checked before anything is built. If it does not fit the path, the output is
// marked as failed and the playback ends; the message is left out in tool mode.
bool PlayLocus(StepPlay& p)
{
    GeoObject* driver = p.Obj(3);
    GeoObject* path = p.Obj(4);
    if (!DriverMovesOn(driver, path)) {
        if (!p.toolMode)
            ShowErrorMessage(kLocusDriverError);
        if (MatchEntry* e = p.Entry(1))
            e->object = FailedCreationMark;
        // The failure mark has already been put in the output's entry, so the step is flagged as
        // stored before playback ends.
        p.stored = true;
        p.EndPlayback();
        return false;
    }
    return GetStepRoutines().constructLocus(p.Obj(2), driver, path, p.out);
}

// Coordinate systems --------------------------------------------------------------------

bool PlayFixedPoint(StepPlay& p)
{
    // Each value takes two words: the first fills words 2 and 3, the second words 4 and 5.
    const float x = p.Real(2);
    float y = p.Real(4);
    const bool polar = p.step.kind == 59;
    // Kind 59 is the polar form. Only its second value is an angle and goes through the unit
    // conversion, using the angle unit preferred for new objects.
    if (polar)
        y = static_cast<float>(AngleToUnits(services::GetNewObjectPreferences().units.angleUnit, y, true));
    return GetStepRoutines().plotPoint(polar, x, y, p.out);
}

// The new system is not passed back; a caller that needs it reads it from the current drawing. The
// script's own coordinate block goes to the routine along with the defining objects.
bool CreateSystem(StepPlay& p, uint8_t construction, GeoObject* first, GeoObject* second)
{
    GeoObject* system = nullptr;
    return GetStepRoutines().createCoordinateSystem(construction, first, second, p.script.coordinates, system);
}

bool PlaySystemByUnitPoint(StepPlay& p)
{
    if (!CreateSystem(p, ckCoordSysByUnitPoint, p.Obj(2), nullptr))
        return false;
    // The unit point is the second object of the system's first parent cell.
    const GeoObject* system = CurrentDravel->coordSystem;
    // Each link is tested, so a missing system or parent chain leaves the output null and the step
    // fails.
    const LinkCell* cell = system && system->parentChain ? LinkCellAt(system->parentChain) : nullptr;
    p.out = cell ? cell->second : nullptr;
    return p.out != nullptr;
}

// This kind and the next two have no output word, so their inputs begin at word 1 and p.out is
// left alone.
bool PlaySystemByCircle(StepPlay& p) { return CreateSystem(p, ckCoordSysByCircle, p.Obj(1), nullptr); }
bool PlaySystemByDistance(StepPlay& p) { return CreateSystem(p, ckCoordSysByMeasure, p.Obj(1), p.Obj(2)); }
bool PlaySystemBySegment(StepPlay& p) { return CreateSystem(p, ckCoordSysBySegment, p.Obj(1), p.Obj(2)); }

bool PlayAxis(StepPlay& p)
{
    // The system must exist before an axis can be fetched. The routine's success is not taken as
    // enough; the drawing must really hold a system afterwards.
    if (!GetStepRoutines().ensureCoordinateSystem(p.script.coordinates) || !CurrentDravel->coordSystem)
        return false;
    // The flag is true for kind 62 and false for kind 63, which is how one row serves both axes.
    p.out = geometry::GetAxis(CurrentDravel->coordSystem, p.step.kind == 62);
    return p.out != nullptr;
}

// The table --------------------------------------------------------------------------------

StepAction Row(bool (*play)(StepPlay&), int16_t minWords, std::array<W, 7> words, W rest = W::None,
               std::array<int8_t, 3> distinct = {})
{
    // The words array describes the step from word 1 on and rest describes the words beyond the
    // listed ones. The distinct entries are word numbers as well: {2, 3} names words 2 and 3, and
    // unused places stay 0.
    StepAction a;
    a.play = play;
    a.minWords = minWords;
    a.words = words;
    a.rest = rest;
    a.distinct = distinct;
    return a;
}

StepAction Needs(StepAction a, bool (*available)(), int32_t text)
{
    // The row arrives as a copy, gets its availability test and refusal text, and is returned, so
    // it can wrap a Row call directly.
    a.available = available;
    a.routineText = text;
    return a;
}

using O = std::array<W, 7>;

const std::array<StepAction, kStepKindCount>& Table()
{
    // Built once, on first use, and constant afterwards. The index is the step kind, and kinds
    // without an assignment keep an empty row.
    static const std::array<StepAction, kStepKindCount> table = [] {
        std::array<StepAction, kStepKindCount> t{};
        // Every transformation row goes through this helper, so none can be entered without the
        // test for the routine that Transform calls unconditionally.
        auto transform = [](bool (*play)(StepPlay&), int16_t minWords, O words, std::array<int8_t, 3> distinct = {}) {
            return Needs(Row(play, minWords, words, W::None, distinct), HasTransformations, kNeedsTransformations);
        };
        // Read a row as the layout of the step: word 1 receives the midpoint, word 2 is the
        // segment, and at least two words are needed.
        t[0] = Row(PlayMidpoint, 2, O{W::Out, W::Segment});
        t[1] = Row(PlayStraight, 3, O{W::Out, W::Point, W::Point}, W::None, {2, 3});
        t[2] = transform(PlayReflect, 3, O{W::Out, W::Geometric, W::Straight});
        t[3] = Row(PlayLineIntersection, 3, O{W::Out, W::Straight, W::Straight}, W::None, {2, 3});
        t[4] = transform(PlayDilateFixed, 5, O{W::Out, W::Geometric, W::Point, W::Real, W::Real});
        // W::Real appears twice because one real fills two words; that makes five words for
        // output, object, centre and ratio.
        t[5] = Row(PlaySelection, 0, O{});
        t[6] = Row(PlayPerpendicularOrParallel, 3, O{W::Out, W::Point, W::Straight});
        // Rows that share a function are copied, so the source row must be filled in before its
        // copy.
        t[7] = t[6];
        t[9] = Row(PlayCircleByPoint, 3, O{W::Out, W::Point, W::Point}, W::None, {2, 3});
        // The minimum is one less than the listed words because the side flag may be absent.
        t[11] = Row(PlayPointOnStraight, 2, O{W::Out, W::Straight, W::Flag});
        t[12] = Row(PlayPointOnCircle, 2, O{W::Out, W::Circle});
        t[13] = Row(PlayStraightCircleIntersection, 3, O{W::Out, W::Curve, W::Straight});
        t[14] = t[13];
        t[15] = transform(PlayTranslateFixed, 6, O{W::Out, W::Geometric, W::Real, W::Real, W::Real, W::Real});
        t[16] = transform(PlayRotateFixed, 5, O{W::Out, W::Geometric, W::Point, W::Real, W::Real});
        t[17] = Row(PlayCircleIntersection, 3, O{W::Out, W::Curve, W::Curve}, W::None, {2, 3});
        t[18] = t[17];
        // A polygon has no fixed number of vertices, so only the output is listed and each further
        // word must be a point.
        t[20] = Row(PlayPolygonInterior, 2, O{W::Out}, W::Point);
        t[21] = Row(PlayCircleByRadius, 3, O{W::Out, W::Point, W::Segment});
        t[22] = Row(PlayAngleBisector, 4, O{W::Out, W::Point, W::Point, W::Point}, W::None, {2, 3, 4});
        t[23] = Row(PlayCircleInterior, 2, O{W::Out, W::Circle});
        // The row describes only the output and the measure kind; PlayMeasure checks the parents
        // itself, since they depend on that kind.
        t[24] = Row(PlayMeasure, 1, O{W::Out, W::Flag});
        t[25] = transform(PlayTranslateByVector, 4, O{W::Out, W::Geometric, W::Point, W::Point});
        t[26] = transform(PlayRotateByMarkedAngle, 6, O{W::Out, W::Geometric, W::Point, W::Point, W::Point, W::Point},
                          {4, 5, 6});
        t[27] = transform(PlayDilateByMarkedRatio, 6, O{W::Out, W::Geometric, W::Point, W::Point, W::Point, W::Point},
                          {4, 5, 6});
        t[28] = Needs(Row(PlayTable, 2, O{W::Out}, W::Measurement), HasTables, kNeedsTables);
        t[31] = transform(PlayDilateByRatio, 5, O{W::Out, W::Geometric, W::Point, W::Segment, W::Segment}, {2, 3});
        t[32] = Row(PlayArcThroughPoints, 4, O{W::Out, W::Point, W::Point, W::Point}, W::None, {2, 3, 4});
        t[33] = Row(PlayPointOnArc, 2, O{W::Out, W::ArcPath});
        t[34] = Row(PlayArcOnCircle, 4, O{W::Out, W::Circle, W::Point, W::Point}, W::None, {2, 3, 4});
        t[35] = Row(PlayArcInterior, 2, O{W::Out, W::Arc});
        t[36] = t[35];
        t[37] = transform(PlayRotateByMeasuredAngle, 4, O{W::Out, W::Geometric, W::Point, W::Angle});
        t[38] = transform(PlayDilateByMeasuredRatio, 4, O{W::Out, W::Geometric, W::Point, W::Ratio});
        t[39] = transform(PlayTranslateMeasuredAngle, 5, O{W::Out, W::Geometric, W::Angle, W::Real, W::Real});
        // This layout uses all seven places of the words array; a longer one would need a larger
        // array.
        t[40] = transform(PlayTranslateMarkedAngle, 7,
                          O{W::Out, W::Geometric, W::Point, W::Point, W::Point, W::Real, W::Real});
        t[41] = transform(PlayTranslateMeasuredPolar, 4, O{W::Out, W::Geometric, W::Angle, W::Distance});
        t[42] = transform(PlayTranslateMarkedAngleMeasured, 6,
                          O{W::Out, W::Geometric, W::Point, W::Point, W::Point, W::Distance});
        t[43] = transform(PlayTranslateMeasuredOffset, 5, O{W::Out, W::Geometric, W::Distance, W::Real, W::Real});
        t[44] = t[43];
        t[45] = t[43];
        t[46] = transform(PlayTranslateMeasuredBoth, 3, O{W::Out, W::Geometric, W::Distance});
        t[47] = t[15];
        t[48] = transform(PlayTranslateMeasuredDxDy, 4, O{W::Out, W::Geometric, W::Distance, W::Distance});
        for (int k = 49; k <= 54; ++k) {
            // Kinds 51 and 52 take two measurements and so need three words. This must agree with
            // the choice of chain in PlayPlot.
            const bool two = k == 51 || k == 52;
            t[static_cast<size_t>(k)] =
                Needs(Row(PlayPlot, two ? 3 : 2, two ? O{W::Out, W::Measurement, W::Measurement}
                                                     : O{W::Out, W::Measurement}),
                      HasPlots, kNeedsPlots);
        }
        t[55] = Needs(Row(PlayLocus, 4, O{W::Out, W::Geometric, W::Point, W::Geometric}), HasLoci, kNeedsLoci);
        t[56] = Needs(Row(PlayPointOnLocus, 2, O{W::Out, W::PointLocus}), HasPointsOnLoci, kNeedsPointsOnLoci);
        t[57] = Row(PlayPointOnPerimeter, 2, O{W::Out, W::Polygon});
        t[58] = Needs(Row(PlayFixedPoint, 5, O{W::Out, W::Real, W::Real, W::Real, W::Real}), HasFixedPoints,
                      kNeedsFixedPoints);
        t[59] = t[58];
        t[60] = Needs(Row(PlaySystemByUnitPoint, 2, O{W::Out, W::Point}), HasCoordinateSystems,
                      kNeedsCoordinateSystems);
        // Without W::Out, word 1 is the circle itself, which is why one word is enough.
        t[61] = Needs(Row(PlaySystemByCircle, 1, O{W::Circle}), HasCoordinateSystems, kNeedsCoordinateSystems);
        t[62] = Needs(Row(PlayAxis, 1, O{W::Out}), HasAxes, kNeedsAxes);
        t[63] = t[62];
        t[64] = Needs(Row(PlaySystemByDistance, 2, O{W::Point, W::Distance}), HasCoordinateSystems,
                      kNeedsCoordinateSystems);
        t[65] = Needs(Row(PlaySystemBySegment, 2, O{W::Point, W::Segment}), HasCoordinateSystems,
                      kNeedsCoordinateSystems);
        // 8, 10, 19, 29 and 66 play nothing; 30, the loop, is played by the
        // driver and never reaches the interpreter.
        return t;
    }();
    return table;
}

} // namespace

// Kinds beyond the table get a shared empty row, so a kind read from a script can be looked up
// without a range check. Both results are static, and the reference stays valid.
const StepAction& StepActionOf(uint8_t kind)
{
    static const StepAction none{};
    return kind < kStepKindCount ? Table()[kind] : none;
}

} // namespace vistrel
