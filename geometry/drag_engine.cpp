/*
 * Carries a mouse drag from press to release. ArmDrag notes the press, TrackDragStart decides when
 * it becomes a drag, BeginDrag builds the move list and its undo snapshot, DragLoop turns cursor
 * positions into steps, and EndDrag redraws and cleans up. A step is measured from the press
 * point: ApplyDragStep fills DragParams, puts self-moving objects back to the snapshot, and lets
 * MoveIndependentObjects move one group after another. MoveGroup walks from a group's leader up to
 * the objects that really move, converting the step on the way. The modes share the globals below
 * and TransformCentre, so the order of these calls matters.
 */
#include "geometry/drag_engine.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <algorithm>
#include <vector>

#include "geometry/animation.h"
#include "geometry/circle_geometry.h"
#include "geometry/coord_system.h"
#include "geometry/moving_redraw.h"
#include "geometry/points_on_paths.h"
#include "geometry/recompute.h"
#include "geometry/recompute_hooks.h"
#include "geometry/screen_geometry.h"
#include "geometry/screen_geometry_hooks.h"
#include "geometry/transform_geometry.h"
#include "model/dravel.h"
#include "model/link_cells.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/render_hooks.h"
#include "model/services_hooks.h"
#include "model/shell_hooks.h"
#include "model/undo_engine.h"
#include "model/undo_records.h"
#include "model/geometry_hooks.h"
#include "platform/motion_loop.h"

namespace vistrel {

using Ext = long double;

// The current step, rewritten by ApplyDragStep for a new mouse position. Groups work on copies of
// it, so a conversion made for one group does not reach the next.
DragParameters DragParams;
// Unit vector from the centre to the press point; a rotation's sine and cosine are measured
// against it.
double DragReferenceDirection[2] = {1, 0};
// For a sloped press: slope and intercept of the line through the centre at right angles to the
// press direction, then the reciprocal of the press point's vertical distance from it. For a level
// press just the last element is used, as 1 / dx.
long double DragDilationReference[3] = {0, 0, 0};
uint8_t DragDilationSloped = 0;
// The unit point's parameter when the drag was prepared. Steps scale this value and not the
// current one, so the ratios of successive steps do not multiply up.
float UnitPointStartLength = 0;
// The mode EndDrag puts back. It is needed because BeginDrag may switch the drawing to dmAlongPath
// for the length of one drag.
uint8_t SavedDragMode = dmTranslate;
POINT DragDownPoint{};
uint32_t DragStartDeadline = 0;
POINT LastDragPoint{};
// The raw cursor position DragLoop handled last, before a Shift constraint changes it. Storing the
// constrained point here would make a resting cursor look as if it had moved.
POINT DragLoopPoint{};
uint8_t ConstrainAvailable = 0;
POINT ConstrainAnchor{};
// The locus whose driver point is being dragged; BeginDrag sets it when the head of the move list
// carries mfAlongLocus.
GeoObject* DragLocus = nullptr;

VISTREL_SERVICE_TABLE(DragEngineHooks, GetDragEngineHooks)

namespace {

bool SelectionDraggingFlag = false;  // PointerMode while no command layer keeps it

// The installed hook decides when there is one; the local flag answers otherwise.
bool Dragging()
{
    auto& f = GetDragEngineHooks().selectionDragging;
    return f ? f() : SelectionDraggingFlag;
}

void SetDragging(bool on)
{
    // The local flag is written even when a hook is installed, so both hold the same state.
    SelectionDraggingFlag = on;
    if (auto& f = GetDragEngineHooks().setSelectionDragging)
        f(on);
}

// Runs an optional hook and skips an empty one, so the engine works with whatever layers are
// installed.
template <class F, class... A>
void Call(const F& f, A&&... args)
{
    if (f)
        f(std::forward<A>(args)...);
}

bool IsImageOfReflection(uint8_t c) { return c == ckReflect; }
bool IsImageOfDilation(uint8_t c)
{
    return c == ckDilateFixed || c == ckDilateByPointRatio || c == ckDilateBySegmentRatio || c == ckDilateByMeasure;
}
bool IsImageOfTranslation(uint8_t c)
{
    return c == ckTranslateFixed || c == ckTranslateByVector || (c >= ckTranslateMeasuredAngle && c <= 48);
}
bool IsImageOfRotation(uint8_t c)
{
    return c == ckRotateFixed || c == ckRotateByMarkedAngle || c == ckRotateByMeasure;
}

// The centre of a circle or arc, the first point of a straight object, or the place of a point.
// Null and the other kinds give a default RealPoint, so callers need no null test.
RealPoint PositionOf(const GeoObject* o)
{
    if (!o)
        return RealPoint{};
    switch (o->kind) {
    case okPoint: return AsPoint(o)->position;
    case okCircle:
    case okArc:
    case okArcInterior: return AsCircle(o)->position;
    case okStraight:
    case okAxis: return AsStraight(o)->position;
    default: return RealPoint{};
    }
}

// p rotated about TransformCentre by the step; 80-bit, so that the identity
// step gives every point back unchanged.
void RotatePointByDragStep(RealPoint& p, const DragParameters& params)
{
    // With y growing downwards a positive sine turns clockwise on the screen: about (0, 0) with
    // sine 1 and cosine 0, the point (10, 0) goes to (0, 10).
    Ext cx = TransformCentre.x, cy = TransformCentre.y;
    Ext dx = p.x - cx, dy = p.y - cy;
    Ext c = params.cos, s = params.sin;
    p.x = static_cast<float>(cx + (dx * c - dy * s));
    p.y = static_cast<float>(cy + (dy * c + dx * s));
}

void OffsetBounds(RECT& b, POINT d)
{
    // Each edge is limited to the 16-bit range by itself, so a rectangle pushed past the limit can
    // lose width or height.
    b.left = ClampLongToInt16(b.left + d.x, false);
    b.top = ClampLongToInt16(b.top + d.y, false);
    b.right = ClampLongToInt16(b.right + d.x, false);
    b.bottom = ClampLongToInt16(b.bottom + d.y, false);
}

// Moves the rectangle so that its upper left corner lands on the given point; all four edges get
// the same offset, which keeps the size.
void MoveRectCorner(RECT& b, POINT corner)
{
    OffsetBounds(b, POINT{static_cast<int16_t>(corner.x - b.left), static_cast<int16_t>(corner.y - b.top)});
}

// Kinds whose place is just their bounds rectangle: a step shifts the rectangle and does not turn
// or scale its contents.
bool IsRectangleKind(uint8_t kind)
{
    return kind == okText || kind == okTable || kind == okButton || kind == okPicture;
}

bool IsUnmovedKind(uint8_t kind)
{
    // A step leaves these alone; MoveObjectByDragStep returns for them before it looks at the
    // mode.
    return kind == okCoordSystem || kind == okAxis || kind == okCurveLocus || kind == okPointLocus;
}

// The parameter of a point on a path follows its new place, and the place is
// then the one its parameter gives: recomputing the point later (from scratch,
// after a file is read) puts it exactly where the drag left it.
void SettleOnPath(PointObject* p)
{
    UpdateObjectScreenGeometry(*p);
    if (!IsPointOnPathKind(p->construction))
        return;
    // Place and parameter are rounded separately, so one recomputation may shift the point
    // slightly. The loop repeats until the place reproduces itself exactly, the point becomes
    // undefined, or four rounds have passed.
    for (int i = 0; i < 4; ++i) {
        RealPoint was = p->position;
        RecomputeObject(*p);
        if (!p->defined || (p->position.x == was.x && p->position.y == was.y))
            break;
        UpdateObjectScreenGeometry(*p);
    }
}

// The screen refresh of an object that was recomputed from its parameter
// leaves the parameter as it is.
void RefreshKeepingParameter(GeoObject* o)
{
    int32_t parameter = o->param1.number;
    UpdateObjectScreenGeometry(*o);
    // A self-moving point is left out, because its parameter has to follow the place it was
    // dragged to. Other points on paths were computed from the parameter, and rounding it through
    // the screen would make them creep.
    if (o->kind == okPoint && IsPointOnPathKind(o->construction) && GetVisitState(o) != vsSelfMoving)
        o->param1.number = parameter;
}

void FinishPoint(PointObject* p, bool constrain)
{
    // The constraint comes first, since the screen position and the path parameter must be taken
    // from the place the point finally gets.
    if (constrain)
        ConstrainMovedPoint(p);
    UpdatePointScreenPosition(*p);
    SettleOnPath(p);
}

// Turns the world coordinates by the step about TransformCentre and then derives the screen data
// again. MoveObjectByDragStep must have set the centre before this is called.
void RotateByStep(GeoObject* o, const DragParameters& params)
{
    switch (o->kind) {
    case okPoint:
        RotatePointByDragStep(AsPoint(o)->position, params);
        FinishPoint(AsPoint(o), true);
        break;
    case okStraight: {
        StraightObject* s = AsStraight(o);
        RotatePointByDragStep(s->position, params);
        RotatePointByDragStep(s->position2, params);
        UpdateStraightScreenGeometry(*s);
        UpdateObjectScreenGeometry(*s);
        break;
    }
    case okCircle: {
        // A rotation leaves the radius alone, so turning the centre and rebuilding the bounds is
        // enough.
        CircleObject* c = AsCircle(o);
        RotatePointByDragStep(c->position, params);
        UpdateCircleScreenGeometry(*c);
        CircleBoundsRect(c->position, c->radius, c->bounds);
        break;
    }
    case okInterior: {
        InteriorObject* in = AsInterior(o);
        // World and screen vertices are parallel arrays with the same index; both must be updated
        // before the bounds are rebuilt from them.
        RealPoint* w = InteriorWorldVertices(in);
        POINT* s = InteriorScreenVertices(in);
        for (int i = 0; i < in->vertexCount; ++i) {
            RotatePointByDragStep(w[i], params);
            RealPointToPoint(w[i], s[i]);
        }
        UpdateInteriorBounds(in);
        break;
    }
    case okArc:
    case okArcInterior: {
        // RotateObjectInPlace is steered by the global angle, so the step's angle is lent to it
        // and the old value restored for other users.
        float savedAngle = TransformAngle;
        // The step turns clockwise on the screen for a positive sine.
        TransformAngle = static_cast<float>(std::atan2(-params.sin, params.cos));
        // Negating a sine of 0 gives -0, which atan2 passes on as an angle of -0; the identity
        // step uses plain 0 instead.
        if (params.sin == 0 && params.cos == 1)
            TransformAngle = 0;
        RotateObjectInPlace(*o);
        TransformAngle = savedAngle;
        break;
    }
    default:
        // Just the upper left corner is turned and the rectangle follows it upright. A half turn
        // about (0, 0) takes a corner at (10, 20) to (-10, -20), and the rectangle extends right
        // and down from there with its old size.
        if (IsRectangleKind(o->kind)) {
            RealPoint corner{static_cast<float>(o->bounds.left), static_cast<float>(o->bounds.top)};
            RotatePointByDragStep(corner, params);
            POINT c;
            RealPointToPoint(corner, c);
            MoveRectCorner(o->bounds, c);
        }
        break;
    }
}

void TranslateByStep(GeoObject* o, const DragParameters& params, uint8_t mode)
{
    // Rectangles have whole-pixel bounds and take this rounded offset; points and other geometry
    // use the unrounded translation.
    POINT d;
    RealPointToPoint(params.translation, d);
    switch (o->kind) {
    case okPoint: {
        PointObject* p = AsPoint(o);
        p->position.x = static_cast<float>(static_cast<Ext>(p->position.x) + params.translation.x);
        p->position.y = static_cast<float>(static_cast<Ext>(p->position.y) + params.translation.y);
        // A point animated along its own path is not projected again here. In the other cases a
        // translated point is pulled back onto its path or the grid.
        FinishPoint(p, !(mode == dmAnimate && params.onOwnPath));
        break;
    }
    case okStraight:
    case okCircle:
    case okInterior:
    case okArc:
    case okArcInterior: {
        TranslationVector saved = TransformVector;
        // TransformVector counts y upwards while the step counts it downwards, hence the changed
        // sign. The global is put back after the call.
        TransformVector = TranslationVector{params.translation.x, -params.translation.y};
        TranslateObjectInPlace(*o);
        TransformVector = saved;
        if (o->kind == okStraight)
            UpdateObjectScreenGeometry(*o);
        break;
    }
    default:
        if (IsRectangleKind(o->kind))
            OffsetBounds(o->bounds, d);
        break;
    }
}

} // namespace

// Steps -----------------------------------------------------------------------------

// The step that leaves everything where it was: the objects keep the places
// their snapshot gave back, paths and grids are not asked again.
bool IsIdentityStep(uint8_t mode, const DragParameters& p)
{
    // Modes not listed report false, so their points take the full course. The dilation test reads
    // the global ratio, not the parameters passed in.
    switch (mode) {
    case dmTranslate:
    case dmMove:
        return p.translation.x == 0 && p.translation.y == 0;
    case dmRotate:
        return p.sin == 0 && p.cos == 1;
    case dmDilate:
        return DragDilationRatio == 1;
    default:
        return false;
    }
}

// Applies one step to one object in the drawing's drag mode. Null parameters mean the global
// DragParams. TransformCentre is set to the step's own origin, which MoveGroup may have converted
// for this object, and each way out puts it back to DragParams.origin for the next object.
void MoveObjectByDragStep(GeoObject* object, const DragParameters* parameters)
{
    const DragParameters& params = parameters ? *parameters : DragParams;
    TransformCentre = params.origin;
    uint8_t mode = CurrentDravel->dragMode;
    if (IsUnmovedKind(object->kind)) {
        TransformCentre = DragParams.origin;
        return;
    }
    // Without this shortcut a point would be projected or snapped again and could shift although
    // the mouse is back at the press point.
    if (object->kind == okPoint && IsIdentityStep(mode, params)) {
        UpdatePointScreenPosition(*AsPoint(object));
        TransformCentre = DragParams.origin;
        return;
    }
    switch (mode) {
    case dmRotate:
        RotateByStep(object, params);
        break;
    case dmDilate: {
        bool defined = true;
        DilateObjectInPlace(*object, defined);
        // The flag is just cleared here; a dilation that succeeds does not make an undefined
        // object defined again.
        if (!defined)
            object->defined = 0;
        if (object->kind == okPoint)
            FinishPoint(AsPoint(object), true);
        else if (object->kind == okStraight)
            UpdateObjectScreenGeometry(*object);
        break;
    }
    case dmReflect: {
        // Without a straight mirror or axis the object stays where it is. The object is both
        // source and target of the reflection.
        GeoObject* mirror = CurrentDravel->marks[msMirror];
        if (mirror && (mirror->kind == okStraight || mirror->kind == okAxis)) {
            ReflectObject(*object, *AsStraight(mirror), *object);
            if (object->kind == okPoint)
                FinishPoint(AsPoint(object), true);
        }
        break;
    }
    case dmAlongPath:
        if (object->kind == okPoint)
            PlaceDriverOnPath(AsPoint(object), params);
        break;
    default:
        TranslateByStep(object, params, mode);
        break;
    }
    TransformCentre = DragParams.origin;
}

// Pulls a moved point back to where its construction allows it, writing the position and, for some
// paths, the parameter too. A point whose path is missing keeps the place it was given.
void ConstrainMovedPoint(PointObject* point)
{
    Dravel& d = *CurrentDravel;
    GeoObject* path = GetNthParent(point, 1);
    switch (point->construction) {
    case ckPointOnLocus:
        if (path) {
            POINT s;
            RealPointToPoint(point->position, s);
            // The old parameter goes in as the starting value and the new one comes out of the
            // same variable.
            float t = point->param1.real;
            RealPoint out = point->position;
            geohooks::ProjectOnLocus(s, *path, t, out);
            point->param1.real = t;
            point->position = out;
        }
        break;
    case ckPointOnPerimeter:
        if (path && path->kind == okInterior) {
            POINT s;
            RealPointToPoint(point->position, s);
            float t = point->param1.real;
            RealPoint out = point->position;
            ProjectOnPolygon(s, *path, t, false, out);
            point->param1.real = t;
            point->position = out;
        }
        break;
    case ckUnitPoint:
        if (path) {
            RealPoint o = PositionOf(path);
            // The unit point stays level with the origin and at least 1 to its right, which keeps
            // the unit length positive. With the origin at (100, 50), a drag to (90, 70) ends at
            // (101, 50).
            point->position.x = std::max(point->position.x, static_cast<float>(o.x + 1.0));
            point->position.y = o.y;
        }
        break;
    case ckPointOnStraight:
        if (path)
            ProjectOnStraightReal(point->position, *path, point->position);
        break;
    case ckPointOnCircle:
        if (path)
            ProjectOnCircleReal(point->position, *path, point->position);
        break;
    case ckPointOnArc:
        if (path) {
            float t = point->param1.real;
            ProjectOnArcInterior(point->position, *path, t, true, point->position);
        }
        break;
    case ckFree:
        // Free points snap just while the coordinate system itself stays still; a grid that moves
        // in the same drag is no fixed reference. Animation and dmMove are left out, so their
        // small steps are not swallowed by the grid.
        if (d.coordSystem && d.coordSystem->defined && d.snapToGrid && d.dragMode != dmMove &&
            d.dragMode != dmAnimate && GetVisitState(d.coordSystem) == vsUntouched) {
            GridIndices indices;
            if (d.polarGrid)
                SnapToPolarGridReal(point->position, indices, point->position);
            else
                SnapToRectGridReal(point->position, indices, point->position);
        }
        break;
    default:
        break;
    }
}

// Places the driver of a locus at params.pathParameter on its path, scaled to suit the kind of
// path. A driver without a path is left as it is.
void PlaceDriverOnPath(PointObject* driver, const DragParameters& params)
{
    GeoObject* path = GetNthParent(driver, 1);
    float t = params.pathParameter;
    if (!path)
        return;
    switch (path->kind) {
    case okStraight:
    case okAxis: {
        StraightObject* s = AsStraight(path);
        Ext c;
        if (s->straightKind == strSegment && path->kind == okStraight) {
            // On a segment the parameter is used directly as the fraction of the way from the
            // first point to the second.
            c = t;
        } else {
            // Rays and lines have no end, so the parameter runs over a window pathScale wide,
            // centred on the driver's present place. With the driver at 3 and a scale of 4 the
            // window starts at 1, so t = 0 gives 1, t = 0.5 gives 3 and t = 1 gives 5.
            Ext u;
            // The present place is read from the larger direction component, which avoids dividing
            // by a zero or tiny dx and keeps the rounding error small.
            if (s->dx == 0 || std::fabs(s->dy) > std::fabs(s->dx))
                u = (static_cast<Ext>(driver->position.y) - s->position.y) / s->dy;
            else
                u = (static_cast<Ext>(driver->position.x) - s->position.x) / s->dx;
            u -= params.pathScale / 2;
            // A ray has nothing before its starting point, so the window is pushed forward to
            // begin there.
            if (s->straightKind == strRay && u < 0)
                u = 0;
            c = static_cast<Ext>(t) * params.pathScale + u;
        }
        driver->position = RealPoint{static_cast<float>(s->position.x + c * s->dx),
                                     static_cast<float>(s->position.y + c * s->dy)};
        driver->param1.real = static_cast<float>(c);
        break;
    }
    case okCircle: {
        CircleObject* c = AsCircle(path);
        // The parameter is a fraction of a full turn and is stored as cosine and sine times 10000
        // in two 16-bit words. For t = 0.25 the words are 0 and 10000, and the point lies one
        // radius below the centre on the screen.
        Ext theta = 2 * 3.14159265358979323846L * t;
        driver->param1.words[0] = static_cast<int16_t>(std::lround(10000 * std::cos(theta)));
        driver->param1.words[1] = static_cast<int16_t>(std::lround(10000 * std::sin(theta)));
        Ext x = c->position.x + c->radius * std::cos(theta);
        Ext s = static_cast<Ext>(c->radius) * c->radius - (x - c->position.x) * (x - c->position.x);
        // Rounding can make the difference slightly negative at the left and right ends of the
        // circle; it is then taken as 0, so that the root stays valid.
        s = s > 0 ? std::sqrt(s) : 0;
        Ext y = std::sin(theta) > 0 ? c->position.y + s : c->position.y - s;
        driver->position = RealPoint{static_cast<float>(x), static_cast<float>(y)};
        break;
    }
    case okInterior:
        GetPointOnPolygon(*path, t, driver->position, nullptr);
        break;
    case okArc:
        GetPointOnArc_REAL(*path, 1 + t, driver->position, false);
        break;
    case okArcInterior:
        // For t from 0 to 1 a sector is covered by 1 to 4 and the other arc interiors by 0 to 2; t
        // = 0.5 gives 2.5 and 1.
        GetPointOnArc_REAL(*path, path->typeId == tiSector ? 1 + 3 * t : 2 * t, driver->position, false);
        break;
    case okCurveLocus:
    case okPointLocus: {
        RealPoint p = driver->position;
        float tt = t;
        // A parameter that gives no place on the locus makes the driver undefined; a later one
        // that does makes it defined again.
        driver->defined = recomputehooks::GetPointOnLocus(*path, tt, p) ? 1 : 0;
        driver->position = p;
        break;
    }
    default:
        break;
    }
    UpdatePointScreenPosition(*driver);
}

// Converts a step wanted for an image into the step its pre-image must make. If the image is T of
// the pre-image, the pre-image needs T's inverse after the step after T. A rotation or dilation
// keeps its size but has its centre carried back through T; a translation has its vector carried
// back.
void ConjugateDragStep(GeoObject* image, DragParameters& params)
{
    uint8_t mode = CurrentDravel->dragMode;
    uint8_t c = image->construction;
    GeoObject* second = GetNthParent(image, 2);
    if (mode == dmRotate || mode == dmDilate) {
        if (IsImageOfReflection(c)) {
            if (second && (second->kind == okStraight || second->kind == okAxis))
                ReflectPoint(params.origin, AsStraight(second)->position, AsStraight(second)->position2,
                             params.origin);
            // A reflection reverses orientation, so the pre-image must turn the other way for the
            // image to turn as asked.
            params.sin = -params.sin;
        } else if (IsImageOfDilation(c)) {
            float ratio = 0;
            GetDilationRatio(*image, ratio);
            // Dividing by the ratio undoes the dilation: with ratio 2 about (0, 0) an origin at
            // (10, 4) becomes (5, 2). A ratio of 0 cannot be undone, so the origin is then left
            // alone.
            Ext k = ratio == 0 ? 1 : 1 / static_cast<Ext>(ratio);
            RealPoint centre = PositionOf(second);
            params.origin = RealPoint{static_cast<float>(centre.x + (params.origin.x - centre.x) * k),
                                      static_cast<float>(centre.y + (params.origin.y - centre.y) * k)};
        } else if (IsImageOfTranslation(c)) {
            float tx = 0, ty = 0;
            GetTranslationVector(*image, tx, ty);
            // Takes the translation back. The y part is added because ty counts upwards and the
            // origin's y downwards.
            params.origin = RealPoint{params.origin.x - tx, params.origin.y + ty};
        } else if (IsImageOfRotation(c)) {
            float theta = 0;
            GetRotationAngle(*image, theta);
            RealPoint centre = PositionOf(second);
            Ext dx = params.origin.x - centre.x, dy = params.origin.y - centre.y;
            Ext cs = std::cos(static_cast<Ext>(theta)), sn = std::sin(static_cast<Ext>(theta));
            // Turns the origin back by the image's angle. As y grows downwards, a positive theta
            // turns clockwise here, undoing an anticlockwise rotation: with theta a quarter turn,
            // (10, 0) from the centre becomes (0, 10).
            params.origin = RealPoint{static_cast<float>(centre.x + dx * cs - dy * sn),
                                      static_cast<float>(centre.y + dx * sn + dy * cs)};
        }
    } else if (mode == dmTranslate || mode == dmAnimate || mode == dmMove) {
        // A translation vector has no place, so just the turning, mirroring or scaling part of the
        // construction counts. An image made by translation needs the same vector as its pre-image
        // and has no branch here.
        RealPoint& v = params.translation;
        if (IsImageOfReflection(c)) {
            if (second && (second->kind == okStraight || second->kind == okAxis)) {
                const StraightObject* m = AsStraight(second);
                RealPoint dir{m->position2.x - m->position.x, m->position2.y - m->position.y};
                // The mirror is shifted to run through (0, 0), keeping its direction; its real
                // place would add an unwanted offset to the vector.
                ReflectPoint(v, RealPoint{0, 0}, dir, v);
            }
        } else if (IsImageOfDilation(c)) {
            float ratio = 0;
            GetDilationRatio(*image, ratio);
            Ext k = ratio == 0 ? 1 : 1 / static_cast<Ext>(ratio);
            v = RealPoint{static_cast<float>(v.x * k), static_cast<float>(v.y * k)};
        } else if (IsImageOfRotation(c)) {
            float theta = 0;
            GetRotationAngle(*image, theta);
            Ext cs = std::cos(static_cast<Ext>(theta)), sn = std::sin(static_cast<Ext>(theta));
            v = RealPoint{static_cast<float>(v.x * cs - v.y * sn), static_cast<float>(v.x * sn + v.y * cs)};
        }
    }
}

// Starts at a group's leader and climbs to the parents tied to it until it reaches self-moving
// objects, which are moved and drawn. The step is converted at each remembered image on the way,
// so that moving the pre-image carries the image along as the mouse asks.
void MoveGroup(GeoObject* object, const DragParameters& parameters)
{
    // Conversions pile up along a branch. The private copy keeps them from the caller and from
    // sibling branches.
    DragParameters copy = parameters;
    Dravel& d = *CurrentDravel;
    // A group is a tree of ties; the bound keeps a damaged one from looping.
    for (int guard = 0; object && guard < 1000000; ++guard) {
        // The conversion comes before the self-moving test and before the parents are visited,
        // because both need the step as it applies below this image.
        if (object->moveFlags & mfRemembered)
            ConjugateDragStep(object, copy);
        if (GetVisitState(object) == vsSelfMoving) {
            MoveObjectByDragStep(object, &copy);
            render::DrawObject(object);
            return;
        }
        GeoObject* next = nullptr;
        GeoObject* current = object;
        ForEachInChain(current->parentChain, [&](GeoObject* p) {
            // A parent belongs to the group when it carries the drawing's current stamp and its
            // groupLink points to this very object. Other parents are not moved through this
            // object.
            if (p->stamp != d.stamp || p->groupLink != current)
                return;
            // The first tied parent is followed by the loop itself and further ones by recursion,
            // so a long single chain costs no stack.
            if (!next)
                next = p;
            else
                MoveGroup(p, copy);
        });
        // An object dragged along a locus may have no tied parent; the walk then goes on at the
        // locus's third parent.
        if (!next && (current->moveFlags & mfAlongLocus) && DragLocus)
            next = GetNthParent(DragLocus, 3);
        if (next == current)
            return;
        object = next;
    }
}

namespace {

// The group leaders of the move list, in list order. Every step of a motion
// moves them, and only them, by itself; the list is walked again only when
// it was built again or its groups changed.
struct MoveLeaders {
    const Dravel* dravel = nullptr;
    const GeoObject* head = nullptr;
    // Compared with MoveListGeneration. Groups can change while the drawing and the list head stay
    // the same, so the two pointers alone would not show that the leaders are out of date.
    uint32_t generation = 0;
    std::vector<GeoObject*> leaders;
};

const std::vector<GeoObject*>& LeadersOf(const Dravel& d)
{
    static MoveLeaders known;
    // A change in any of the three rebuilds the list. Code that alters groupLink on a live move
    // list must therefore raise MoveListGeneration, as BeginDrag does.
    if (known.dravel != &d || known.head != d.moveList || known.generation != MoveListGeneration) {
        known.dravel = &d;
        known.head = d.moveList;
        known.generation = MoveListGeneration;
        known.leaders.clear();
        for (GeoObject* o = d.moveList; o; o = o->moveNext)
            if (o->groupLink == OwnLeaderMark)
                known.leaders.push_back(o);
    }
    return known.leaders;
}

} // namespace

// Prepares the step for one leader at a time and moves its group at once, before DragParams can be
// changed for the next leader. Modes that steer by the mouse alone use the same step for all
// groups.
void MoveIndependentObjects()
{
    auto& h = GetDragEngineHooks();
    Dravel& d = *CurrentDravel;
    for (GeoObject* o : LeadersOf(d)) {
        switch (d.dragMode) {
        case dmAnimate:
            Call(h.animationStep, o, DragParams);
            break;
        case dmAlongPath:
            if (DragLocus) {
                // In this mode the translation holds the mouse position itself, not a distance. It
                // is projected on the locus to get the new parameter; the projected place is not
                // used, as the driver is placed from the parameter.
                POINT m;
                RealPointToPoint(DragParams.translation, m);
                float t = DragParams.pathParameter;
                RealPoint p{};
                geohooks::ProjectOnLocus(m, *DragLocus, t, p);
                DragParams.pathParameter = t;
            }
            break;
        case dmMove:
            Call(h.movementStep, o, DragParams);
            break;
        default:
            break;
        }
        MoveGroup(o, DragParams);
    }
}

// Makes the whole step for one mouse position, measured from the press. The objects go back to
// their snapshot before they are moved, so rounding does not add up over a long drag.
void ApplyDragStep(POINT mouse)
{
    Dravel& d = *CurrentDravel;
    // Starts from the identity, so the parts a mode does not set have no effect.
    DragParams.sin = 0;
    DragParams.cos = 1;
    DragParams.translation = RealPoint{0, 0};
    DragParams.origin = TransformCentre;
    // Back at the press point the step is the identity, whatever the rounding
    // of the reference direction: every position comes back exactly.
    bool atPress = PointsEqual(mouse, DragDownPoint);
    switch (d.dragMode) {
    case dmTranslate:
        DragParams.translation = RealPoint{static_cast<float>(mouse.x - DragDownPoint.x),
                                           static_cast<float>(mouse.y - DragDownPoint.y)};
        break;
    case dmRotate: {
        Ext vx = mouse.x - static_cast<Ext>(DragParams.origin.x);
        Ext vy = mouse.y - static_cast<Ext>(DragParams.origin.y);
        Ext len = std::sqrt(vx * vx + vy * vy);
        // With the mouse exactly on the centre there is no direction to turn to; the objects keep
        // the places of the previous step.
        if (len == 0)
            return;
        if (!atPress) {
            Ext ux = vx / len, uy = vy / len;
            Ext rx = DragReferenceDirection[0], ry = DragReferenceDirection[1];
            // Cross and dot product of two unit vectors. With the reference (1, 0) and the mouse
            // straight below the centre the sine is 1 and the cosine 0, a quarter turn clockwise.
            DragParams.sin = static_cast<double>(uy * rx - ux * ry);
            DragParams.cos = static_cast<double>(ux * rx + uy * ry);
        }
        break;
    }
    case dmDilate:
        if (atPress)
            DragDilationRatio = 1;
        else if (DragDilationSloped)
            DragDilationRatio = static_cast<float>(
                (mouse.y - (mouse.x * DragDilationReference[0] + DragDilationReference[1])) * DragDilationReference[2]);
        else
            DragDilationRatio =
                static_cast<float>((mouse.x - static_cast<Ext>(DragParams.origin.x)) * DragDilationReference[2]);
        break;
    case dmAlongPath:
        DragParams.translation = RealPoint{static_cast<float>(mouse.x), static_cast<float>(mouse.y)};
        break;
    default:
        break;
    }
    // Reset the directly moved objects to the snapshot taken when the drag began.
    UndoRecord* record = d.undoList;
    // These modes compute a step from the starting places. Animation and motion along a path go on
    // from where the objects are now.
    bool reset = d.dragMode == dmTranslate || d.dragMode == dmRotate || d.dragMode == dmDilate ||
                 d.dragMode == dmMove;
    const uint8_t* entry = nullptr;
    const uint8_t* end = nullptr;
    // The newest undo record must be the one BeginDrag made. If it is not a move record, no object
    // is reset.
    if (record && IsMoveAction(record->action)) {
        entry = record->entryBytes();
        end = reinterpret_cast<const uint8_t*>(record) + record->blockBytes;
    }
    // Self-moving objects stand at the front of the move list, so the walk stops at the first
    // object that is not one. Their order has to match the order of the snapshot entries.
    for (GeoObject* o = d.moveList; o && GetVisitState(o) == vsSelfMoving; o = o->moveNext) {
        // The trace is drawn before the reset, while the object still shows the place of the
        // previous step.
        if (o->traced & 1)
            motiondisplay::DrawTraceIntoDragBuffer(o);
        if (MoveSnapshotNativeSize(o) == 0)
            continue;
        if (entry && entry + sizeof(GeoObject*) <= end) {
            GeoObject* owner;
            // An entry begins with its object's pointer, copied bytewise because entries need not
            // be aligned. The position advances just when the owner matches, so an object without
            // an entry does not put the rest out of step.
            std::memcpy(&owner, entry, sizeof(owner));
            if (owner == o) {
                if (reset)
                    ResetToSnapshot(o, entry);
                entry += MoveSnapshotNativeSize(o);
            }
        }
    }
    if (d.coordSystem && d.coordSystem->construction == ckCoordSysByUnitPoint && d.dragMode == dmDilate &&
        GetVisitState(d.coordSystem) != vsUntouched)
        if (GeoObject* unit = GetNthParent(d.coordSystem, 2))
            unit->param1.real = std::max(1.0f, std::fabs(UnitPointStartLength * DragDilationRatio));
    MoveIndependentObjects();
    LastDragPoint = mouse;
}

// The course of a drag -------------------------------------------------------------

void ArmDrag(POINT press)
{
    DragDownPoint = press;
    DragStartDeadline = shell::TickCount() + kDragStartDelay;
}

// Called while the button may still be down. It returns false until the delay has run out or the
// cursor has left the small area around the press, then runs the entire drag and returns true
// after it has ended.
bool TrackDragStart()
{
    auto& h = GetDragEngineHooks();
    Call(h.describeToolLocation);
    POINT cursor = CurrentMotionLoop().CursorPosition();
    if (shell::TickCount() < DragStartDeadline && std::abs(cursor.x - DragDownPoint.x) <= kDragStartSlop &&
        std::abs(cursor.y - DragDownPoint.y) <= kDragStartSlop)
        return false;
    // The button came up before the drag began, so the press was a plain click.
    if (!IsMouseDown()) {
        DragStartDeadline = 0;
        return false;
    }
    if (CurrentDravel->dragMode != dmTranslate && !PrepareTransformDrag(DragDownPoint)) {
        // It has said why: the press is done with, not tried again on the
        // next move while the button is still down.
        DragStartDeadline = 0;
        return false;
    }
    BeginDrag(0);
    // BeginDrag returns nothing; a failed start shows in the dragging flag, and the loop must not
    // run then.
    if (!Dragging())
        return false;
    // The loop compares the cursor with the press point first, so movement made during the delay
    // gets its step at once.
    DragLoopPoint = DragDownPoint;
    DragLoop();
    EndDrag(0);
    return true;
}

// Marks a centre when none is usable: the coordinate system's origin if it is in view, otherwise
// the shown point nearest to the middle of the view. It returns false, marking nothing, if there
// is no such point.
bool ChooseDefaultCentre()
{
    Dravel& d = *CurrentDravel;
    GeoObject* excluded = nullptr;
    // A single selected point is the object to be transformed and cannot be its own centre.
    if (d.selection && !d.selection->selNext && d.selection->kind == okPoint)
        excluded = d.selection;
    auto inView = [&](const GeoObject* p) {
        POINT s = AsPoint(p)->screenPos;
        return s.x >= d.visibleRect.left && s.x <= d.visibleRect.right && s.y >= d.visibleRect.top &&
               s.y <= d.visibleRect.bottom;
    };
    GeoObject* chosen = nullptr;
    // A system made from a circle has the circle as its first parent, which is not a point to turn
    // about.
    if (d.coordSystem && d.coordSystem->construction != ckCoordSysByCircle) {
        GeoObject* origin = GetNthParent(d.coordSystem, 1);
        if (origin && origin->kind == okPoint && origin != excluded && inView(origin))
            chosen = origin;
    }
    if (!chosen) {
        int32_t mx = (d.visibleRect.left + d.visibleRect.right) / 2;
        int32_t my = (d.visibleRect.top + d.visibleRect.bottom) / 2;
        int64_t best = 0;
        for (GeoObject* o = d.objects; o; o = o->next) {
            if (o->kind != okPoint || !o->defined || o->hidden || o == excluded || !inView(o))
                continue;
            POINT s = AsPoint(o)->screenPos;
            // Squared distances order the points just as well as real ones, and 64 bits keep the
            // squares from overflowing. Of two equally near points the earlier in the object list
            // wins.
            int64_t dist = static_cast<int64_t>(s.x - mx) * (s.x - mx) + static_cast<int64_t>(s.y - my) * (s.y - my);
            if (!chosen || dist < best) {
                chosen = o;
                best = dist;
            }
        }
    }
    if (!chosen)
        return false;
    GeoObject* saved = chosen->scratchNext;
    // The link is cut so that the hook receives a chain of exactly one object; it is put back
    // afterwards because a caller may be using the chain.
    chosen->scratchNext = nullptr;
    if (auto& f = GetDragEngineHooks().markCentre)
        f(chosen);
    else
        d.marks[msCentre] = chosen;
    chosen->scratchNext = saved;
    return true;
}

// Finds the centre and computes the references that ApplyDragStep divides by. It must succeed
// before BeginDrag in a rotating or dilating mode; on failure it has told the user why and returns
// false.
bool PrepareTransformDrag(POINT press)
{
    Dravel& d = *CurrentDravel;
    auto& h = GetDragEngineHooks();
    GeoObject* centre = d.marks[msCentre];
    bool canGo = false;
    if (centre && centre->deletedTag == 0) {
        // The centre stays fixed, so it leaves the selection. If nothing else was selected, there
        // is nothing to transform.
        if (IsSelected(centre))
            RemoveFromSelection(centre);
        canGo = d.selection != nullptr;
    }
    if (!canGo && d.selection) {
        canGo = ChooseDefaultCentre();
        centre = d.marks[msCentre];
    }
    if (canGo && centre && centre->defined && centre->kind == okPoint) {
        TransformCentre = AsPoint(centre)->position;
        if (d.coordSystem && d.coordSystem->construction == ckCoordSysByUnitPoint && d.dragMode == dmDilate)
            if (GeoObject* unit = GetNthParent(d.coordSystem, 2))
                UnitPointStartLength = unit->param1.real;
        POINT cs = AsPoint(centre)->screenPos;
        // A press on the centre has neither direction nor distance, so no angle or ratio can be
        // measured from it. The centre is selected again and the drag refused.
        if (PointsEqual(press, cs)) {
            AddToSelection(centre);
            services::Beep();
            return false;
        }
        int16_t dx = RoundToInt16Clamped(static_cast<float>(press.x - static_cast<Ext>(TransformCentre.x)));
        int16_t dy = RoundToInt16Clamped(static_cast<float>(press.y - static_cast<Ext>(TransformCentre.y)));
        double len = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
        if (len == 0) {
            DragReferenceDirection[0] = 1;
            DragReferenceDirection[1] = 0;
        } else {
            DragReferenceDirection[0] = dx / len;
            DragReferenceDirection[1] = dy / len;
        }
        if (dy != 0) {
            DragDilationSloped = 1;
            // The line through the centre at right angles to the press direction. A level press
            // (dy = 0) would make it vertical, without a slope, so that case measures x distances
            // instead.
            Ext m = -static_cast<Ext>(dx) / dy;
            Ext b = TransformCentre.y - m * TransformCentre.x;
            DragDilationReference[0] = m;
            DragDilationReference[1] = b;
            DragDilationReference[2] = 1 / (press.y - m * press.x - b);
        } else {
            DragDilationSloped = 0;
            DragDilationReference[2] = dx == 0 ? 0 : 1 / static_cast<Ext>(dx);
        }
        return true;
    }
    std::string label = centre ? std::string(centre->label.text) : std::string();
    // Set before any of the dialogs below, so that whichever appears can use the centre's label
    // and the mode's name.
    SetMessageParams(label.c_str(), nullptr, nullptr, kDragModeNameBase + d.dragMode);
    if (d.selection) {
        if (centre) {
            if (h.reportMissingTransformObject)
                h.reportMissingTransformObject(centre);
            else
                MessageDialog(shell::ActiveWindow(), 1624, 1625, mbOk, 0, 0);
        } else if (h.showMessageBlinkingObject) {
            h.showMessageBlinkingObject(1622, nullptr);
        } else {
            MessageDialog(shell::ActiveWindow(), 1622, 1623, mbOk, 0, 0);
        }
    } else if (h.showMessageBlinkingObject) {
        h.showMessageBlinkingObject(1614, centre);
    } else {
        MessageDialog(shell::ActiveWindow(), 1614, 1615, mbOk, 0, 0);
    }
    return false;
}

// Sets a motion up in a fixed order: the move list first, then the undo record made from it, then
// the drag buffer with everything that stays still. The dragging flag is raised just when all of
// these have worked.
void BeginDrag(uint8_t byCommand)
{
    Dravel& d = *CurrentDravel;
    auto& h = GetDragEngineHooks();
    if (motiondisplay::TracesShown())
        Call(h.stopAnimation);
    DragStartDeadline = 0;
    uint8_t action = uaTranslate;
    switch (d.dragMode) {
    case dmRotate: action = uaRotate; break;
    case dmDilate: action = uaDilate; break;
    case dmReflect: action = uaReflect; break;
    default: break;
    }
    PropagateMove(SelectionAsChain(false), d.dragMode, 0);
    // Saved before the switch to dmAlongPath below, so that EndDrag returns to the mode the user
    // chose.
    if (d.dragMode <= dmDilate)
        SavedDragMode = d.dragMode;
    if (d.moveList && (d.moveList->moveFlags & mfAlongLocus)) {
        GeoObject* driver = d.moveList;
        GeoObject* traced = driver->groupLink;
        // The driver's groupLink leads to the traced object, whose own groupLink holds the locus.
        // The locus is taken out and replaced by the leader mark, which makes the traced object
        // the group's leader; raising the generation makes LeadersOf notice.
        if (traced && traced != OwnLeaderMark && traced != NewObjectGroupMark) {
            DragLocus = traced->groupLink;
            traced->groupLink = OwnLeaderMark;
            ++MoveListGeneration;
            d.dragMode = dmAlongPath;
            GeoObject* path = DragLocus ? GetNthParent(DragLocus, 2) : nullptr;
            Ext n = DragLocus ? static_cast<uint16_t>(DragLocus->param1.number & 0xFFFF) : 0;
            Ext dx = path && (path->kind == okStraight || path->kind == okAxis) ? AsStraight(path)->dx : 0;
            Ext dy = path && (path->kind == okStraight || path->kind == okAxis) ? AsStraight(path)->dy : 0;
            Ext len = std::sqrt(dx * dx + dy * dy);
            // The width of the window for rays and lines, in lengths of the path's direction
            // vector. With n = 101 and a length of 250 it is (200 + 550) / 250 = 3. Paths that are
            // not straight get 0 and do not use it.
            DragParams.pathScale = len == 0 ? 0 : static_cast<float>((2 * (n - 1) + 550) / len);
        }
    }
    // Steps are reset from this record and the user undoes the drag with it, so without it the
    // drag does not start.
    if (!RecordMoveUndo(action)) {
        SetMessageParams(kDragModeNameBase + d.dragMode);
        MessageDialog(shell::ActiveWindow(), 1632, 1633, 0x1020, 0, 0);
        SetDragging(false);
        return;
    }
    render::HiliteSelection();
    bool haveBuffer = false;
    bool offWorld = render::HasOffWorld();
    if (offWorld) {
        if (!d.selection)
            return;
        // A mouse drag captures the mouse to see the release outside the window as well; animation
        // and dmMove do not follow the mouse.
        if (d.dragMode != dmAnimate && d.dragMode != dmMove) {
            CurrentMotionLoop().Capture(d.paneHandle);
            // The button may have been released while the drag was being prepared; the loop would
            // then wait for a release that has already come.
            if (CurrentMotionLoop().TakeWaitingRelease()) {
                EndDrag(byCommand);
                return;
            }
        }
        haveBuffer = h.createDragBuffer ? h.createDragBuffer() : true;
    }
    if (!haveBuffer) {
        ShowErrorMessage(24);
        EndDrag(byCommand);
        return;
    }
    SetDragging(true);
    bool underlay = false;
    // A system that stays still is drawn once beneath everything else. The flag makes sure that
    // the end call is made just when the begin call was.
    if (d.coordSystem && GetVisitState(d.coordSystem) == vsUntouched) {
        geometry::BeginCoordinateSystemUnderlay(d.visibleRect);
        underlay = true;
    }
    bool traces = false;
    for (GeoObject* o = d.objects; o; o = o->next) {
        // Objects that do not move are drawn into the background once, so that later steps need to
        // redraw just the moving ones.
        if (GetVisitState(o) == vsUntouched) {
            RECT shown;
            bool visible = IntersectRects(o->bounds, d.visibleRect, shown);
            // A label can reach into the view while its object lies outside, so its rectangle is
            // tested too. It starts out empty.
            if (!visible && o->labelShown) {
                RECT label{0, 0, -1, -1};
                motiondisplay::LabelRect(o, label);
                visible = IntersectRects(label, d.visibleRect, shown);
            }
            if (visible)
                render::DrawObject(o);
        } else if ((o->traced & 1) && !o->hidden) {
            traces = true;
            Call(h.setTracesShown, true);
            Call(h.addTracedObject, o);
        }
    }
    if (underlay)
        geometry::EndCoordinateSystemUnderlay();
    if (traces || motiondisplay::TracesShown())
        motiondisplay::RecordTraceSample(0);
    LastDragPoint = DragDownPoint;
    ConstrainAvailable = 0;
    // Shift can constrain the drag when a single point is dragged that is joined to exactly one
    // object end staying still. With two such ends it would be unclear which direction counts, so
    // the search stops there.
    if (!byCommand && d.selection && !d.selection->selNext && d.selection->kind == okPoint) {
        GeoObject* p = d.selection;
        int counted = 0;
        GeoObject* other = nullptr;
        ForEachInChain(p->childChain, [&](GeoObject* dep) {
            if (counted >= 2 || dep->kind != okStraight || dep->construction != ckJoin || dep->hidden)
                return;
            GeoObject* a = GetNthParent(dep, 1);
            GeoObject* b = GetNthParent(dep, 2);
            GeoObject* o = a == p ? b : a;
            if (o && o->defined && GetVisitState(o) == vsUntouched) {
                ++counted;
                other = o;
            }
        });
        if (counted == 1 && other->kind == okPoint) {
            POINT os = AsPoint(other)->screenPos, ps = AsPoint(p)->screenPos;
            // The loop works with mouse positions, not with the point's, so the anchor is shifted
            // by the distance between them. With the point at (100, 100), a press at (103, 102)
            // and the other end at (200, 100), the anchor is (203, 102).
            ConstrainAnchor = POINT{static_cast<int16_t>(os.x - (ps.x - DragDownPoint.x)),
                                    static_cast<int16_t>(os.y - (ps.y - DragDownPoint.y))};
            ConstrainAvailable = 1;
        }
    }
}

// Runs until the button is up, making a step and a redraw whenever the cursor has moved. BeginDrag
// must have succeeded, and DragLoopPoint must hold the press point.
void DragLoop()
{
    Call(GetDragEngineHooks().useOffWorldDC);
    MotionLoop& loop = CurrentMotionLoop();
    // Ends with the button's release; the bound keeps a loop fed by a broken
    // queue from running forever.
    for (;;) {
        POINT cursor = loop.CursorPosition();
        MotionEvent event;
        bool taken;
        if (PointsEqual(cursor, DragLoopPoint)) {
            taken = loop.TakeMouseMessage(event, true);
        } else {
            DragLoopPoint = cursor;
            // The constraint works on a copy, so DragLoopPoint keeps the real cursor position for
            // the next comparison.
            POINT p = cursor;
            if (ConstrainAvailable && loop.IsKeyDown(mkShift))
                ConstrainDragVector(ConstrainAnchor, p);
            ApplyDragStep(p);
            RedrawMovingObjects(1);
            taken = loop.TakeMouseMessage(event, false);
        }
        if (taken && !loop.IsButtonDown())
            return;
        // With the button up and no message to take, the loop still goes round once more if the
        // cursor has moved, so that the objects end at the last place.
        if (!taken && !loop.IsButtonDown() && PointsEqual(loop.CursorPosition(), DragLoopPoint))
            return;
    }
}

// Finishes a drag and also cleans up after a start that failed once the undo record was made. It
// restores the mode, draws the final places, copies them to the window and frees the buffer.
void EndDrag(uint8_t byCommand)
{
    Dravel& d = *CurrentDravel;
    auto& h = GetDragEngineHooks();
    d.dragMode = SavedDragMode;
    if (!byCommand)
        Call(h.useWindowDC);
    SelectionChanged = 1;
    SetDragging(false);
    Call(h.restoreDrawingModes);
    Call(h.useDragBufferDC);
    // Points are left out here and drawn in the next loop, along with those that did not move, so
    // that they lie on top of lines and fills.
    for (GeoObject* o = d.moveList; o; o = o->moveNext) {
        RefreshKeepingParameter(o);
        if (o->kind != okPoint)
            render::DrawObject(o);
    }
    for (GeoObject* o = d.objects; o; o = o->next)
        if (o->kind == okPoint)
            render::DrawObject(o);
    // The area to copy is what moved joined with what the traces covered; an empty rectangle is
    // replaced and not joined.
    RECT area = MovingArea;
    RECT traceArea;
    if (h.traceArea && h.traceArea(traceArea) && !RectIsEmpty(traceArea)) {
        if (RectIsEmpty(area))
            area = traceArea;
        else
            IncludeRect(traceArea, area);
    }
    RECT shown;
    // The copy has to come before the buffer is freed, and it is limited to the visible part of
    // the drawing.
    if (IntersectRects(area, d.visibleRect, shown))
        Call(h.copyDragBufferToWindow, shown);
    Call(h.useWindowDC);
    Call(h.freeDragBuffer);
    Call(h.invalidateTraces);
    const bool marksHidden = SelectionMarksHidden != 0;
    if (marksHidden) {
        for (GeoObject* o = d.selection; o;) {
            // The successor is read first because removing the object changes its selection link.
            // Objects that the drag made undefined do not stay selected.
            GeoObject* next = o->selNext;
            if (!o->defined)
                RemoveFromSelection(o);
            o = next;
        }
        SelectionMarksHidden = 0;
    } else {
        for (GeoObject* o = d.selection; o;) {
            GeoObject* next = o->selNext;
            if (!o->defined)
                RemoveFromSelection(o);
            o = next;
        }
    }
    // Drawn after the undefined objects have been dropped, so that they get no marks.
    render::HiliteSelection();
    CurrentMotionLoop().ReleaseCapture();
}

void InitDragUnit()
{
    DragLocus = nullptr;
    DragStartDeadline = 0;
}

// Hooks -----------------------------------------------------------------------------

void InstallDragEngineHooks()
{
    InstallUndoRecordHooks();
    InstallAnimationServices();
    UndoEngineHooks& u = GetUndoEngineHooks();
    // Undo uses the same propagation as a drag, so both find the same dependent objects.
    u.propagateMove = [](GeoObject* chain, uint8_t mode, uint8_t include) { PropagateMove(chain, mode, include); };
    u.updatePointScreenPosition = [](GeoObject* o) { UpdatePointScreenPosition(*AsPoint(o)); };
    u.updateStraightScreenGeometry = [](GeoObject* o) { UpdateStraightScreenGeometry(*AsStraight(o)); };
    u.updateCircleScreenGeometry = [](GeoObject* o) {
        CircleObject* c = AsCircle(o);
        UpdateCircleScreenGeometry(*c);
        // Arcs can come through this hook as well; the box around the full circle is right just
        // for a circle.
        if (o->kind == okCircle)
            CircleBoundsRect(c->position, c->radius, c->bounds);
    };
    // Hands out the addresses of the system's origin and unit length, so that the undo code can
    // both read and write them in place.
    u.coordSystemFields = [](GeoObject* o, double*& unit) -> RealPoint* {
        CoordSystemObject* cs = AsCoordSystem(o);
        unit = &cs->unitLength;
        return &cs->origin;
    };
    // Null makes the object take the global step, since the recomputation has no parameters of its
    // own to pass.
    GetRecomputeHooks().moveObjectByDragStep = [](GeoObject& o) { MoveObjectByDragStep(&o, nullptr); };
}

} // namespace vistrel
