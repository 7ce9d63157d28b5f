// Points on paths as objects, and the finish of every new object.
#include "geometry/points_on_objects.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "geometry/find_construction.h"
#include "geometry/points_on_paths.h"
#include "geometry/recompute.h"
#include "geometry/screen_geometry.h"
#include "geometry/screen_geometry_hooks.h"
#include "model/dravel.h"
#include "model/link_cells.h"
#include "model/object_list.h"
#include "model/render_hooks.h"
#include "model/services_hooks.h"
#include "model/undo_records.h"

namespace vistrel {

// The order matters: recomputing sets the world data and the defined flag, the screen data is
// derived from them, and drawing needs both. A null obj is ignored.
void FinishNewObject(GeoObject* obj, bool select)
{
    if (!obj)
        return;
    RecomputeObject(*obj);
    UpdateObjectScreenGeometry(*obj);
    if (obj->defined && !obj->hidden) {
        render::DrawObject(obj);
        if (select)
            AddToSelection(obj);
    }
}

namespace {

// The values in which the four kinds of path differ once their point is made: the script step, its
// object count and the type under which the path is recorded.
struct PointOnPathStep {
    uint8_t construction;
    uint8_t stepKind;
    int16_t stepCount;
    int16_t pathClass;
};

// A point record linked to its path; nullptr when it cannot be had.
GeoObject* MakeLinkedPoint(GeoObject* path, uint8_t construction)
{
    if (!path)
        return nullptr;
    GeoObject* point = NewConstructedObject(okPoint, construction, tiPoint, 1);
    if (!point)
        return nullptr;
    // The link goes both ways: the path learns of its dependant, and the point's first parent cell
    // names the path it is computed from.
    AddDependent(path, point);
    if (LinkCell* cell = LinkCellAt(point->parentChain))
        cell->first = path;
    return point;
}

// Callers must have stored param1 already, because FinishNewObject places the point from it. The
// undo entry here is for a single point; DoPointOnObject clears UndoRecording to replace these
// entries with one of its own.
void FinishPointOnPath(GeoObject* point, GeoObject* path, bool select, const PointOnPathStep& step)
{
    FinishNewObject(point, select && !construct::ConstructingIntersection() && !IsSelected(point));
    if (CurrentDravel && CurrentDravel->recordingScript) {
        int16_t p = construct::RecordScriptObject(point, 0, tiPoint);
        int16_t q = construct::RecordScriptObject(path, 1, step.pathClass);
        if (p > 0 && q > 0)
            construct::RecordScriptStep(step.stepKind, step.stepCount, p, q, 0);
    }
    if (UndoRecording)
        PushObjectUndo(point, uaConstruct);
}

} // namespace

bool NewPointOnStraight(GeoObject* path, float t, bool select, GeoObject*& out)
{
    out = MakeLinkedPoint(path, ckPointOnStraight);
    if (!out)
        return false;
    out->param1.real = t;
    FinishPointOnPath(out, path, select, {ckPointOnStraight, skPointOnStraight, 3, tiStraight});
    return true;
}

bool NewPointOnCircle(GeoObject* path, float c, float s, bool select, GeoObject*& out)
{
    out = MakeLinkedPoint(path, ckPointOnCircle);
    if (!out)
        return false;
    // The direction is kept as ten-thousandths in two 16-bit words: (0.6, -0.8) is stored as 6000
    // and -8000. The negated test also catches NaN, which a circle of radius 0 can produce, and
    // stores 0 instead of converting it.
    auto word = [](float v) {
        float w = std::nearbyint(10000.0f * v);
        if (!(w >= -32768.0f && w <= 32767.0f))
            w = 0;
        return static_cast<int16_t>(w);
    };
    // Clearing number first leaves no old bits in param1 beside the two words.
    out->param1.number = 0;
    out->param1.words[0] = word(c);
    out->param1.words[1] = word(s);
    FinishPointOnPath(out, path, select, {ckPointOnCircle, skPointOnCircle, 2, tiCircle});
    return true;
}

// The parameter follows the boundary numbering of GetPointOnArc_REAL: values between 1 and 2 lie
// on the curve, the others on the chord or the radii.
bool NewPointOnArc(GeoObject* path, float t, bool select, GeoObject*& out)
{
    out = MakeLinkedPoint(path, ckPointOnArc);
    if (!out)
        return false;
    out->param1.real = t;
    FinishPointOnPath(out, path, select, {ckPointOnArc, skPointOnArc, 2, tiAnyArc});
    return true;
}

bool NewPointOnPerimeter(GeoObject* path, float t, bool select, GeoObject*& out)
{
    out = MakeLinkedPoint(path, ckPointOnPerimeter);
    if (!out)
        return false;
    out->param1.real = t;
    FinishPointOnPath(out, path, select, {ckPointOnPerimeter, skPointOnPerimeter, 2, tiPolygon});
    return true;
}

void NewPointOnObjectAt(POINT mouse, GeoObject* path, bool select, GeoObject*& out)
{
    out = nullptr;
    if (!path)
        return;
    construct::MarksOff marks;
    RealPoint m;
    PointToRealPoint(mouse, m);
    switch (path->kind) {
    case okStraight:
    case okAxis: {
        const StraightObject* s = AsStraight(path);
        RealPoint f;
        ProjectOnStraightReal(m, *path, f);
        // Dividing by the longer extent avoids a zero divisor on horizontal and vertical objects.
        // With dx = 100, dy = 0 and a foot 25 to the right of position, t is 0.25.
        float t = std::abs(s->screenDx) < std::abs(s->screenDy) ? (f.y - s->position.y) / s->dy
                                                               : (f.x - s->position.x) / s->dx;
        NewPointOnStraight(path, t, select, out);
        break;
    }
    case okCircle: {
        const CircleObject* c = AsCircle(path);
        RealPoint p;
        ProjectOnCircleReal(m, *path, p);
        NewPointOnCircle(path, (p.x - c->position.x) / c->radius, (p.y - c->position.y) / c->radius, select, out);
        break;
    }
    case okArc: {
        float t = 0;
        RealPoint p;
        ProjectOnArcInterior(m, *path, t, false, p);
        NewPointOnArc(path, t, select, out);
        break;
    }
    case okPointLocus: {
        float t = 0;
        RealPoint p;
        // The locus projection takes the mouse point in pixels, unlike the other cases, which
        // start from the world point m.
        geohooks::ProjectOnLocus(mouse, *path, t, p);
        construct::NewPointOnLocus(path, t, select, out);
        break;
    }
    default:
        break;
    }
}

void DoPointOnObject()
{
    if (!CurrentDravel)
        return;
    // The selection is copied first, because DeselectAll empties the list and the new points are
    // then selected themselves.
    std::vector<GeoObject*> paths;
    for (GeoObject* o = CurrentDravel->selection; o; o = o->selNext) {
        paths.push_back(o);
        // The test follows the push, so the 40th path already stops the command, before the
        // selection or the drawing has been touched.
        if (paths.size() >= static_cast<size_t>(kPointOnObjectLimit)) {
            services::Beep();
            return;
        }
    }
    const int n = static_cast<int>(paths.size());
    DeselectAll();
    // A null record does not stop the command: the points are still made, but without an undo
    // step.
    UndoRecord* record = NewUndoRecord(uaConstruct, n);
    if (record) {
        record->commonType = tiPoint;
        record->plural = n > 1;
    }
    UndoRecording = 0;
    {
        construct::MarksOff marks;
        // Slot i of the undo record belongs to paths[i], even though the points are made from the
        // last entry back to the first.
        for (int i = n - 1; i >= 0; --i) {
            GeoObject* path = paths[i];
            GeoObject* point = nullptr;
            bool made = false;
            switch (path->kind) {
            case okStraight:
            case okAxis:
                made = NewPointOnStraight(path, static_cast<float>(construct::RandomReal()), true, point);
                break;
            case okCircle: {
                // An angle in radians may exceed a full turn here, as sine and cosine repeat.
                // Either order of the two still gives a direction of length 1.
                double theta = construct::RandomInteger() / 10.0;
                made = NewPointOnCircle(path, static_cast<float>(std::sin(theta)), static_cast<float>(std::cos(theta)),
                                        true, point);
                break;
            }
            case okArc:
            case okArcInterior:
                // Adding 1 moves the random fraction onto the curve; without it the point would
                // lie on the chord.
                made = NewPointOnArc(path, 1.0f + construct::RandomInteger() / 32767.0f, true, point);
                break;
            case okInterior:
                made = NewPointOnPerimeter(path, construct::RandomInteger() / 32767.0f, true, point);
                break;
            case okPointLocus:
                made = construct::NewPointOnLocus(path, -1.0f, true, point);
                break;
            default:
                // Not a path: the command's enabling keeps these out.
                made = true;
                break;
            }
            // One failure gives up the undo step for the whole command. The points made so far
            // stay in the drawing, and the loop carries on with record null.
            if (!made && record) {
                FreeUndoRecord(record, false, false);
                record = nullptr;
            } else if (record) {
                record->plain()[i] = point;
            }
        }
    }
    UndoRecording = 1;
    if (record) {
        // Entries of objects that were not paths stay empty: drop them.
        int k = 0;
        // Packing in place works because k does not run ahead of i: slots P, empty, Q become P, Q
        // with k = 2. The count and the byte size must then be cut to match.
        for (int i = 0; i < n; ++i)
            if (record->plain()[i])
                record->plain()[k++] = record->plain()[i];
        record->count = static_cast<int32_t>(k);
        record->size = static_cast<int32_t>(kUndoHeadSize + 4 * k);
        if (k > 0)
            PushUndoRecord(record);
        else
            FreeUndoRecord(record, false, false);
    }
}

} // namespace vistrel
