// Coordinate systems and their axes: creation, the axes command of the Graph
// menu, the grid's kind and visibility, and the texts of the Graph menu.
#include "geometry/coordinate_systems.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "geometry/find_construction.h"
#include "geometry/grid_metrics.h"
#include "geometry/recompute.h"
#include "geometry/screen_geometry.h"
#include "geometry/screen_geometry_hooks.h"
#include "model/dravel.h"
#include "model/drawing_file_hooks.h"
#include "model/edit_commands.h"
#include "model/geometry_hooks.h"
#include "model/link_cells.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/region_redraw.h"
#include "model/render_hooks.h"
#include "model/services_hooks.h"
#include "model/shell_hooks.h"
#include "model/undo_engine.h"
#include "model/undo_records.h"

namespace vistrel {

VISTREL_SERVICE_TABLE(GraphServices, GetGraphServices)

namespace {

// Script steps of the coordinate systems.
enum CoordinateStepKind : uint8_t {
    skSystemByUnitPoint = 60,
    skSystemByCircle = 61,
    skXAxis = 62,
    skYAxis = 63,
    skSystemByDistance = 64,
    skSystemBySegment = 65,
};

// First of seven consecutive texts picked by a one-based index: index 1 gives 3280 and index 7
// gives 3286, just below the axis names at 3287.
constexpr int32_t kGraphMenuTexts = 3280;
constexpr int32_t kAxisNamesOpen = 3292;
constexpr int32_t kAxisNamesComma = 3293;
constexpr int32_t kAxisNamesClose = 3294;
constexpr int32_t kPlotText = 3302;
constexpr int32_t kAxisNameX = 3287;
constexpr int32_t kAxisNameY = 3288;

constexpr RECT kWholeWorld{-20000, -20000, 20000, 20000};

bool IsPoint(const GeoObject* o) { return o->kind == okPoint; }
bool IsCircle(const GeoObject* o) { return o->kind == okCircle; }
bool IsSegmentObject(const GeoObject* o)
{
    return o->kind == okStraight && AsStraight(o)->straightKind == strSegment;
}

void DrawIfShown(GeoObject* o)
{
    // Accepts null, so the creation code can pass an axis that could not be made or a point it did
    // not make.
    if (o && o->defined && !o->hidden)
        render::DrawObject(o);
}

// A parent chain of one cell holding (first, second), with obj registered
// as a dependant of both; false when the cells ran out (nothing linked).
bool LinkParents(GeoObject* obj, GeoObject* first, GeoObject* second)
{
    PointerArray* parents = NewPointerArray(second ? 2 : 1);
    if (!parents)
        return false;
    parents->items()[0] = first;
    if (second)
        parents->items()[1] = second;
    const bool linked = SetParentsFromArray(parents, obj);
    // The array only carries the parents into SetParentsFromArray and is freed whether or not
    // linking succeeded.
    FreePointerArray(parents);
    return linked;
}

// Every dependant is a coordinate system, an axis or a unit point.
bool OnlyCoordinateSystemDependants(GeoObject* point)
{
    // A point without dependants also yields true. An origin that also carries a segment yields
    // false, so hiding the axes leaves that point on the screen.
    bool only = true;
    ForEachInChain(point->childChain, [&](GeoObject* c) {
        if (c->kind != okCoordSystem && c->kind != okAxis && c->construction != ckUnitPoint)
            only = false;
    });
    return only;
}

void RecordSystemSteps(uint8_t construction, GeoObject* origin, GeoObject* unit, GeoObject* xAxis,
                       GeoObject* yAxis)
{
    // Does nothing unless a script is being recorded. Each case first registers the parents as
    // script objects and writes its step only when every index it got is positive.
    if (!CurrentDravel || !CurrentDravel->recordingScript)
        return;
    bool recorded = false;
    switch (construction) {
    case ckCoordSysByUnitPoint: {
        const int16_t u = construct::RecordScriptObject(unit, 0, tiUnitPoint);
        const int16_t o = construct::RecordScriptObject(origin, 1, tiPoint);
        if (u > 0 && o > 0) {
            // The unit point is registered first and passed before the origin here, while the
            // distance and segment steps pass the origin first. Code that handles these steps has
            // to keep the two argument orders apart.
            construct::RecordScriptStep(skSystemByUnitPoint, 2, u, o, 0);
            recorded = true;
        }
        break;
    }
    case ckCoordSysByCircle: {
        const int16_t c = construct::RecordScriptObject(origin, 1, tiCircle);
        if (c > 0) {
            construct::RecordScriptStep(skSystemByCircle, 1, c, 0, 0);
            recorded = true;
        }
        break;
    }
    case ckCoordSysByMeasure:
    case ckCoordSysBySegment: {
        const bool byMeasure = construction == ckCoordSysByMeasure;
        const int16_t o = construct::RecordScriptObject(origin, 1, tiPoint);
        const int16_t u = construct::RecordScriptObject(unit, 1, byMeasure ? tiMeasurement : tiSegment);
        if (o > 0 && u > 0) {
            construct::RecordScriptStep(byMeasure ? skSystemByDistance : skSystemBySegment, 2, o, u, 0);
            recorded = true;
        }
        break;
    }
    default:
        break;
    }
    if (!recorded)
        return;
    // Axis steps follow only a recorded system step, because an axis step names just the axis and
    // relies on the system before it. An axis that is null or gets no index is left out by itself.
    if (xAxis)
        if (const int16_t x = construct::RecordScriptObject(xAxis, 0, tiAxis); x > 0)
            construct::RecordScriptStep(skXAxis, 1, x, 0, 0);
    if (yAxis)
        if (const int16_t y = construct::RecordScriptObject(yAxis, 0, tiAxis); y > 0)
            construct::RecordScriptStep(skYAxis, 1, y, 0, 0);
}

void PushCreationUndo(const std::vector<GeoObject*>& entries)
{
    // The entries keep the order in which the caller collected them. If no record can be had, the
    // user hears a beep and the new objects stay in the drawing without an undo entry.
    if (!UndoRecording || entries.empty())
        return;
    UndoRecord* record = NewUndoRecord(uaCreate, static_cast<int32_t>(entries.size()));
    if (!record) {
        services::Beep();
        return;
    }
    record->commonType = tiAxis;
    record->plural = 1;
    for (size_t i = 0; i < entries.size(); ++i)
        record->plain()[i] = entries[i];
    PushUndoRecord(record);
}

// Redraws the whole view, through the off-screen world when there is one.
void RedrawView(Dravel& d)
{
    // Drawing is diverted only if an off-screen world exists and output currently goes to the
    // window. The same flag guards the copy and the switch back, so a caller already drawing
    // elsewhere keeps its target.
    const bool world = undohooks::HasOffWorld() && undohooks::DrawingToWindow();
    if (world)
        undohooks::MoveOffWorld();
    undohooks::EraseRect(d.visibleRect);
    undohooks::RedrawObjectsInRect(d.visibleRect, false);
    render::HiliteSelection();
    if (world) {
        undohooks::CopyWorldRect(d.visibleRect, false);
        undohooks::MoveOnWorld();
    }
}

} // namespace

// Records ------------------------------------------------------------------------

CoordSystemObject* NewCoordinateSystem(uint8_t construction)
{
    // The record returned is neither linked to parents nor in the object list; the caller does
    // both and disposes of it if linking fails. Its construction decides later how many parents
    // are expected.
    CoordSystemObject* cs = AllocObjectRecordOf<CoordSystemObject>(kCoordSystemRecordSize);
    if (!cs)
        return nullptr;
    InitObjectRecord(cs, okCoordSystem);
    cs->typeId = tiCoordSystem;
    cs->labelShown = 0;
    cs->construction = construction;
    cs->bounds = kWholeWorld;
    ClearObjectLabel(cs->label);
    std::strcpy(cs->label.text, "CoordSys");
    return cs;
}

GeoObject* NewAxis(uint8_t construction, const AxisDescription& description)
{
    Dravel* d = CurrentDravel;
    // The system must already be the drawing's current one, since the axis takes its parent from
    // there rather than from an argument.
    if (!d || !d->coordSystem)
        return nullptr;
    // The label is handed over through the global PendingLabel. It is cleared before the null
    // check, so a failed creation does not leave the name waiting for the next object.
    PendingLabel = description.label;
    StraightObject* axis = NewStraight(RealPoint{0, 0}, RealPoint{0, 0}, strLine, tiAxis, construction);
    ClearObjectLabel(PendingLabel);
    if (!axis)
        return nullptr;
    axis->param2.pointer = d->coordSystem;
    axis->param1.number = construction == ckAxisX ? 1 : 0;
    axis->keepLabel = 1;
    axis->hidden = !description.visible || NewObjectsHidden ? 1 : 0;
    axis->labelShown = description.labelShown ? 1 : 0;
    // The record is made as a straight line and turned into an axis here. GetAxis searches by this
    // kind together with the construction, so both must be set for the axis to be found.
    axis->kind = okAxis;
    // Linking comes before AddObject, so on failure the axis can be disposed of without having
    // entered the object list.
    if (!LinkParents(axis, d->coordSystem, nullptr)) {
        DisposeObject(axis, true);
        return nullptr;
    }
    AddObject(axis);
    // Both end points are still (0, 0) up to here. The label placement below needs the screen
    // positions that come from recomputing against the system and then updating the screen
    // geometry.
    RecomputeObject(*axis);
    UpdateObjectScreenGeometry(*axis);

    // The x axis's name stands 25 pixels (and half its width) left of the
    // view's right edge, the y axis's 18 pixels below its top.
    render::MeasureLabel(axis);
    if (construction == ckAxisX) {
        const double span = double(axis->screenPos2.x) - axis->screenPos.x;
        // The parameter is the label's fraction of the way along the line on the screen. With ends
        // at -1000 and 1000, a right edge at 600 and a label 20 wide, along is 600 - 10 + 1000 -
        // 25 = 1565 and the parameter 1565 / 2000 = 0.7825.
        const double along = d->visibleRect.right - axis->labelWidth / 2 - axis->screenPos.x - 25;
        // A line without extent in this direction keeps its previous parameter instead of dividing
        // by zero.
        if (span != 0)
            axis->labelParameter = static_cast<float>(along / span);
    } else {
        const double span = double(axis->screenPos2.y) - axis->screenPos.y;
        const double along = d->visibleRect.top - axis->screenPos.y + 18;
        if (span != 0)
            axis->labelParameter = static_cast<float>(along / span);
    }
    // The second update applies the new label parameter; the first one ran before it was known.
    UpdateObjectScreenGeometry(*axis);
    return axis;
}

GeoObject* CreateCoordinateSystem(uint8_t construction, GeoObject* origin, GeoObject* unit, bool showGrid,
                                  const CoordinateBlock* descriptions, const CoordinatePlacement* placement,
                                  std::vector<GeoObject*>* made)
{
    Dravel* d = CurrentDravel;
    if (!d)
        return nullptr;
    CoordinateBlock block;
    if (descriptions)
        block = *descriptions;
    else
        SetDefaultAxisDescriptions(block);
    const AxisDescription& yDescription = block.axes[0];
    const AxisDescription& xDescription = block.axes[1];
    const bool noAxisVisible = !yDescription.visible && !xDescription.visible;

    std::vector<GeoObject*> created;
    GeoObject* newOrigin = nullptr;
    GeoObject* newUnit = nullptr;
    // Every exit from here on goes through finish, so a point made before a later failure still
    // reaches the undo record or the caller's list. When made is given no undo record is pushed,
    // and recording the objects is left to the caller.
    auto finish = [&](GeoObject* system) {
        if (made)
            made->insert(made->end(), created.begin(), created.end());
        else
            PushCreationUndo(created);
        UpdateGraphMenu();
        return system;
    };

    if (origin == kNewCoordinatePoint) {
        RealPoint at{float((d->visibleRect.left + d->visibleRect.right) / 2),
                     float((d->visibleRect.top + d->visibleRect.bottom) / 2)};
        if (placement)
            at = RealPoint{float(placement->originX), float(placement->originY)};
        PointObject* p = NewPoint(at, tiOrigin, ckFree);
        if (!p)
            return finish(nullptr);
        // With both axes invisible the new origin is hidden too, so that no lone point shows up
        // for a system the user cannot see.
        if (noAxisVisible)
            p->hidden = 1;
        AddObject(p);
        // newOrigin marks a point made here. A point supplied by the caller leaves it null and is
        // not drawn again at the end.
        newOrigin = origin = p;
        created.push_back(p);
    }
    // A circle for a unit circle, a point otherwise (a script's object may be neither).
    if (!origin || origin->kind != (construction == ckCoordSysByCircle ? okCircle : okPoint))
        return finish(nullptr);

    if (construction == ckCoordSysByCircle) {
        // The circle is the system's only parent, so any unit passed with it is dropped;
        // LinkParents then builds a one-entry parent array.
        unit = nullptr;
    } else if (unit == kNewCoordinatePoint) {
        const RealPoint o = AsPoint(origin)->position;
        // The step is one distance unit by default, 10 pixels when the distance unit is the pixel,
        // and the placement's own length whenever a placement is given.
        double step = UnitsToDistance(1.0);
        if (placement)
            step = placement->unitLength;
        else if (d->units.distanceUnit == duPixels)
            step = 10.0;
        GeoObject* p = NewConstructedObject(okPoint, ckUnitPoint, tiUnitPoint, 1);
        if (!p)
            return finish(nullptr);
        const float x = static_cast<float>(o.x + step);
        AsPoint(p)->position = RealPoint{x, o.y};
        // The parameter is taken back from the rounded float position rather than from step, so
        // that position and parameter agree. An origin at x = 100 with a step of 40 gives x = 140
        // and a parameter of 40.
        p->param1.real = x - o.x;
        p->hidden = noAxisVisible || NewObjectsHidden ? 1 : 0;
        LinkCellAt(p->parentChain)->first = origin;
        // If the origin cannot take the dependant, the half-linked point is unlinked before
        // disposal, so nothing keeps a pointer to it. It has not entered created yet, so finish
        // does not see it either.
        if (!AddDependent(origin, p)) {
            RECT area = kEmptyArea;
            UnlinkObject(p, area);
            DisposeObject(p, false);
            return finish(nullptr);
        }
        RecomputeObject(*p);
        UpdateObjectScreenGeometry(*p);
        newUnit = unit = p;
        created.push_back(p);
    }
    if (construction != ckCoordSysByCircle && !unit)
        return finish(nullptr);

    CoordSystemObject* cs = NewCoordinateSystem(construction);
    if (!cs)
        return finish(nullptr);
    // The hidden flag of the system object is the visibility of the grid; the axes and points have
    // flags of their own.
    cs->hidden = showGrid ? 0 : 1;
    if (!LinkParents(cs, origin, unit)) {
        DisposeObject(cs, true);
        return finish(nullptr);
    }
    RecomputeObject(*cs);
    // A new system needs a unit a grid can be drawn with; later changes only
    // need one that is not 0.
    cs->defined = cs->defined && cs->unitLength > 0 && cs->unitLength < 5000 ? 1 : 0;
    AddObject(cs);
    // This has to precede the NewAxis calls, which return null without a current system.
    d->coordSystem = cs;
    created.push_back(cs);

    GeoObject* xAxis = NewAxis(ckAxisX, xDescription);
    GeoObject* yAxis = NewAxis(ckAxisY, yDescription);

    {
        // The grid is drawn first, then the axes and last the new points, so that the later ones
        // lie on top. The block limits the life of marks to the drawing.
        construct::MarksOff marks;
        if (showGrid)
            DrawIfShown(cs);
        DrawIfShown(yAxis);
        DrawIfShown(xAxis);
        DrawIfShown(newOrigin);
        DrawIfShown(newUnit);
    }
    // The y axis goes in before the x axis, the order that RecordCoordSystemUndo also uses. An
    // axis that failed is skipped and the system is kept without it.
    if (yAxis)
        created.push_back(yAxis);
    if (xAxis)
        created.push_back(xAxis);
    RecordSystemSteps(construction, origin, unit, xAxis, yAxis);
    return finish(cs);
}

void EnsureCoordinateSystem(bool showGrid, const CoordinateBlock* descriptions, const CoordinatePlacement* placement,
                            std::vector<GeoObject*>* made)
{
    if (CurrentDravel && !CurrentDravel->coordSystem)
        CreateCoordinateSystem(ckCoordSysByUnitPoint, kNewCoordinatePoint, kNewCoordinatePoint, showGrid,
                               descriptions, placement, made);
}

// Axes ---------------------------------------------------------------------------

GeoObject* GetAxis(GeoObject* coordSystem, bool isX)
{
    if (!coordSystem)
        return nullptr;
    const uint8_t wanted = isX ? ckAxisX : ckAxisY;
    GeoObject* found = nullptr;
    ForEachInChain(coordSystem->childChain, [&](GeoObject* c) {
        // The walk does not stop at a match; the test of found keeps the first one.
        if (!found && c->kind == okAxis && c->construction == wanted)
            found = c;
    });
    return found;
}

void GetAxisBounds(bool isYAxis, RECT& bounds, const GeoObject* coordSystem)
{
    if (!coordSystem || coordSystem->kind != okCoordSystem)
        return;
    const CoordSystemObject* cs = AsCoordSystem(coordSystem);
    const int x = RoundToInt16Clamped(cs->origin.x);
    const int y = RoundToInt16Clamped(cs->origin.y);
    auto clamp = [](int v) { return ClampLongToInt16(v, false); };
    if (isYAxis) {
        // The result depends on the origin alone. With a tick half of 4, a label width of 30 and
        // an origin at x = 200, the y axis spans 166 to 205, the right edge being one past the
        // last pixel. Clamping keeps a far-off origin within 16 bits.
        bounds = RECT{clamp(x - MajorTickHalf - AxisLabelWidth), -20000, clamp(x + MajorTickHalf + 1), 20000};
    } else {
        // The ticks and three more tick halves for the numbers below the axis.
        bounds = RECT{-20000, clamp(y - MajorTickHalf), 20000, clamp(y + 4 * MajorTickHalf + 1)};
    }
}

void SetCoordinateSystem(GeoObject* coordSystem)
{
    if (!CurrentDravel)
        return;
    CurrentDravel->coordSystem = coordSystem;
    UpdateGraphMenu();
}

void ClearCoordinateSystem()
{
    if (!CurrentDravel)
        return;
    // Snapping needs a grid to snap to, so it goes off along with the system.
    CurrentDravel->snapToGrid = 0;
    CurrentDravel->coordSystem = nullptr;
    UpdateGraphMenu();
}

// The axes command ---------------------------------------------------------------

UnitDimension MeasureDimensionOf(const GeoObject* measurement)
{
    if (auto& f = GetGraphServices().measureDimension)
        return f(measurement);
    return UnitDimension{};
}

bool IsDistanceMeasurement(const GeoObject* obj)
{
    if (!obj || obj->kind != okText || !AsText(obj)->isMeasurement)
        return false;
    const UnitDimension dim = MeasureDimensionOf(obj);
    // Only a pure length passes. An area has length power 2, and a measurement containing an angle
    // has a non-zero angle power.
    return dim.lengthPower == 1 && dim.anglePower == 0;
}

AxesSelection AnalyseAxesSelection()
{
    AxesSelection a;
    Dravel* d = CurrentDravel;
    if (!d) {
        a.ok = false;
        return a;
    }
    // An existing system settles the result at once and the selection is not looked at. The
    // selection matters only for building a new system.
    if (GeoObject* cs = d->coordSystem) {
        GeoObject* x = GetAxis(cs, true);
        GeoObject* y = GetAxis(cs, false);
        // One hidden or missing axis is enough to count as hidden, so the command then offers to
        // show the axes rather than hide the remaining one.
        if (x && y && !x->hidden && !y->hidden)
            a.axesShown = true;
        else
            a.axesHidden = true;
        return a;
    }
    std::vector<GeoObject*> selected;
    // Collecting stops at three objects, since three already lead to the refusing default case and
    // a long selection need not be walked.
    for (GeoObject* o = d->selection; o && selected.size() < 3; o = o->selNext)
        selected.push_back(o);
    auto isUnit = [](const GeoObject* o) { return IsSegmentObject(o) || IsDistanceMeasurement(o); };
    switch (selected.size()) {
    case 0:
        a.origin = kNewCoordinatePoint;
        a.unit = kNewCoordinatePoint;
        break;
    case 1: {
        GeoObject* o = selected[0];
        if (IsPoint(o)) {
            a.origin = o;
            a.unit = kNewCoordinatePoint;
        } else if (IsCircle(o)) {
            a.origin = o;
            a.unit = nullptr;
            a.construction = ckCoordSysByCircle;
        } else if (IsSegmentObject(o)) {
            // A segment or distance alone supplies just the unit, so the origin is requested as a
            // new point.
            a.origin = kNewCoordinatePoint;
            a.unit = o;
            a.construction = ckCoordSysBySegment;
        } else if (IsDistanceMeasurement(o)) {
            a.origin = kNewCoordinatePoint;
            a.unit = o;
            a.construction = ckCoordSysByMeasure;
        } else {
            a.ok = false;
        }
        break;
    }
    case 2: {
        // The newest selected is tried as the origin first.
        GeoObject* newest = selected[0];
        GeoObject* other = selected[1];
        // A point is never a unit, so at most one of the two tests can succeed and the selection
        // order does not change the result. Two points are refused.
        if (IsPoint(newest) && isUnit(other)) {
            a.origin = newest;
            a.unit = other;
        } else if (IsPoint(other) && isUnit(newest)) {
            a.origin = other;
            a.unit = newest;
        } else {
            a.ok = false;
            break;
        }
        a.construction = IsSegmentObject(a.unit) ? ckCoordSysBySegment : ckCoordSysByMeasure;
        break;
    }
    default:
        a.ok = false;
        break;
    }
    return a;
}

std::string GetAxesCommandText(bool& enabled)
{
    const AxesSelection a = AnalyseAxesSelection();
    enabled = true;
    int index = 4;  // "&A 建立坐标轴"
    // The existing axes are tested first because the selection was not analysed in that case. A
    // refused selection keeps index 4 and only disables the command, so the menu still shows a
    // text.
    if (a.axesHidden)
        index = 1;
    else if (a.axesShown)
        index = 2;
    else if (!a.ok)
        enabled = false;
    else if (a.construction == ckCoordSysByCircle)
        index = 3;
    else if (a.origin == kNewCoordinatePoint && a.unit == kNewCoordinatePoint)
        index = 4;
    else if (a.origin == kNewCoordinatePoint)
        index = 5;
    else if (a.unit == kNewCoordinatePoint)
        index = 7;
    else
        index = 6;
    return ResString(kGraphMenuTexts + index - 1);
}

GeoObject* CollectCoordinateSystemObjects(bool includeSystem, bool onlyFreeParts)
{
    Dravel* d = CurrentDravel;
    GeoObject* cs = d ? d->coordSystem : nullptr;
    if (!cs)
        return nullptr;
    GeoObject* chain = nullptr;
    // The result is threaded through scratchNext with the last object pushed at its head. It holds
    // only until that field is used for another chain, so callers should consume it at once.
    auto push = [&](GeoObject* o) {
        if (!o)
            return;
        o->scratchNext = chain;
        chain = o;
    };
    auto pushPoint = [&](GeoObject* p) {
        // With onlyFreeParts a point that other constructions also use stays out, so hiding the
        // axes does not take it from them.
        if (p && (!onlyFreeParts || OnlyCoordinateSystemDependants(p)))
            push(p);
    };
    if (includeSystem)
        push(cs);
    push(GetAxis(cs, true));
    push(GetAxis(cs, false));
    // A unit circle is never collected, nor is the segment or measurement that gives the unit:
    // those are the user's own objects. Only the origin point and a unit point belong to the
    // system.
    if (cs->construction != ckCoordSysByCircle) {
        pushPoint(GetNthParent(cs, 1));
        if (cs->construction == ckCoordSysByUnitPoint)
            pushPoint(GetNthParent(cs, 2));
    }
    return chain;
}

void DefineCoordinateSystem()
{
    const AxesSelection a = AnalyseAxesSelection();
    if (a.axesHidden) {
        GeoObject* hidden = nullptr;
        for (GeoObject* o = CollectCoordinateSystemObjects(false, true); o;) {
            // The link is read before the object moves to the second chain, which reuses the same
            // scratchNext field. Parts already visible drop out, so only hidden ones reach
            // showObjects.
            GeoObject* next = o->scratchNext;
            if (o->hidden) {
                o->scratchNext = hidden;
                hidden = o;
            }
            o = next;
        }
        if (hidden)
            if (auto& f = GetGraphServices().showObjects)
                f(hidden, 0, 0);
        SelectionChanged = 1;
    } else if (a.axesShown) {
        DeselectAll();
        // The system object itself is left out, so hiding the axes does not change whether the
        // grid shows.
        HideObjects(CollectCoordinateSystemObjects(false, true), true, nullptr);
        SelectionChanged = 1;
    } else if (a.ok) {
        // The grid starts hidden; ToggleGrid is what shows it.
        CreateCoordinateSystem(a.construction, a.origin, a.unit, false, nullptr, nullptr);
    }
}

// The grid -----------------------------------------------------------------------

void ToggleGrid()
{
    // A system made here starts with its grid hidden, so the toggle below shows it. The first use
    // of the command on an empty drawing therefore brings both the system and its grid.
    EnsureCoordinateSystem(false, nullptr, nullptr);
    Dravel* d = CurrentDravel;
    if (!d || !d->coordSystem)
        return;
    GeoObject* cs = d->coordSystem;
    // Showing the grid turns snapping on and hiding it off, unless Shift is held.
    if (!ShiftDown)
        d->snapToGrid = cs->hidden;
    cs->hidden = cs->hidden ? 0 : 1;
    RedrawView(*d);
    MarkDocumentModified();
    UpdateGraphMenu();
}

void SetGridKind(int kind)
{
    Dravel* d = CurrentDravel;
    if (!d)
        return;
    // Kind 1 is polar, and any other value counts as rectangular.
    const uint8_t polar = kind == 1 ? 1 : 0;
    if (polar == d->polarGrid)
        return;
    if (GeoObject* cs = d->coordSystem) {
        GeoObject* parts[3] = {cs, GetAxis(cs, true), GetAxis(cs, false)};
        bool anyShown = false;
        for (GeoObject* o : parts)
            anyShown = anyShown || (o && !o->hidden);
        if (anyShown) {
            construct::MarksOff marks;
            RECT area = kEmptyArea;
            // The parts are erased while polarGrid still has the old kind and redrawn after it has
            // changed, so the erasing matches what is on the screen.
            for (GeoObject* o : parts)
                if (o && !o->hidden)
                    undohooks::EraseIfVisible(o, area);
            d->polarGrid = polar;
            undohooks::RedrawObjectsInRect(d->visibleRect, false);
        }
    }
    // Repeats the assignment for drawings with no system or with all its parts hidden, where the
    // block above did not run.
    d->polarGrid = polar;
    d->coordinatesForm = static_cast<uint8_t>(polar ? efPolar : efRectangular);
    MarkDocumentModified();
    UpdateGraphMenu();
}

// Texts --------------------------------------------------------------------------

std::string AxisDefaultName(bool isX) { return ResString(isX ? kAxisNameX : kAxisNameY); }

std::string GetAxisNamesText() { return AxisNamesTextOf(CurrentDravel ? CurrentDravel->coordSystem : nullptr); }

std::string AxisNamesTextOf(GeoObject* cs)
{
    std::string x = AxisDefaultName(true);
    std::string y = AxisDefaultName(false);
    if (cs && cs->childChain) {
        // The label is used even when it is not shown, so a renamed axis appears in the menu
        // texts. A missing axis falls back to its default name.
        if (GeoObject* a = GetAxis(cs, true))
            x = a->label.text;
        if (GeoObject* a = GetAxis(cs, false))
            y = a->label.text;
    }
    return ResString(kAxisNamesOpen) + x + ResString(kAxisNamesComma) + y + ResString(kAxisNamesClose);
}

std::string GetPlotCommandText() { return ResString(kPlotText) + GetAxisNamesText(); }

void SaveAxisLabels(CoordinateBlock& block)
{
    GeoObject* cs = CurrentDravel ? CurrentDravel->coordSystem : nullptr;
    if (!cs)
        return;
    // Pairs each axis with its slot in the block, where the x axis is 1 and the y axis 0. Without
    // a system, or for a missing axis, the block keeps what the caller put there; use is not
    // touched.
    const std::pair<bool, size_t> axes[2] = {{true, 1}, {false, 0}};
    for (auto [isX, at] : axes) {
        GeoObject* a = GetAxis(cs, isX);
        if (!a)
            continue;
        block.axes[at].visible = a->hidden ? 0 : 1;
        block.axes[at].labelShown = a->labelShown;
        block.axes[at].label = a->label;
    }
}

void UpdateGraphMenu()
{
    // Without a menu hook the change is signalled through SelectionChanged instead.
    if (auto& f = GetGraphServices().updateGraphMenu)
        f();
    else
        SelectionChanged = 1;
}

// Drawings read with their history -------------------------------------------------

void RecordCoordSystemUndo(GeoObject* xAxis)
{
    // The system is found as the first parent of the axis, so the function also works when it is
    // not the drawing's current one.
    GeoObject* cs = xAxis ? GetNthParent(xAxis, 1) : nullptr;
    if (!cs || cs->kind != okCoordSystem)
        return;
    std::vector<GeoObject*> entries;
    if (cs->construction == ckCoordSysByUnitPoint)
        if (GeoObject* unit = GetNthParent(cs, 2))
            entries.push_back(unit);
    entries.push_back(cs);
    // The comparison keeps an axis from being entered twice if the one passed in is itself the y
    // axis.
    if (GeoObject* y = GetAxis(cs, false); y && y != xAxis)
        entries.push_back(y);
    entries.push_back(xAxis);
    PushCreationUndo(entries);
}

// Installation -------------------------------------------------------------------

void InstallCoordinateSystemHooks()
{
    // These are plain assignments, so a repeated call only stores the same functions again.
    GetGeometryHooks().getAxis = GetAxis;
    GetScreenGeometryHooks().getAxisBounds = [](bool isYAxis, RECT& bounds, GeoObject* cs) {
        GetAxisBounds(isYAxis, bounds, cs);
    };
    UndoEngineHooks& u = GetUndoEngineHooks();
    u.setCoordinateSystem = SetCoordinateSystem;
    u.clearCoordinateSystem = ClearCoordinateSystem;
    GetDrawingFileHooks().recordCoordSystemUndo = RecordCoordSystemUndo;
}

} // namespace vistrel
