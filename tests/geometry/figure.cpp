/*
 * Builds single geometry records with chosen values and logs the calls that leave the recompute
 * code. The constructor makes the figure's own drawing current, gives it a link cell table and
 * installs hooks that write into the figure's vectors. The makers all allocate through one
 * function, which keeps each record for the destructor to free. Some fill in world and screen
 * fields as if already computed; the generic one leaves its object undefined with its parents
 * linked, ready to be recomputed. Objects are neither put in the drawing's object list nor
 * registered as dependants of their parents.
 */
#include "figure.h"

#include <new>

#include "geometry/recompute_hooks.h"
#include "geometry/screen_geometry_hooks.h"
#include "model/link_cells.h"
#include "model/payload_records.h"
#include "model/render_hooks.h"
#include "model/services_hooks.h"

namespace vistrel::testing {

Figure::Figure()
{
    // The drawing that was current is kept and selected again at the end. Link cells are later
    // allocated without naming a drawing, so this one has to be current by then.
    previous_ = SelectCurrentDravel(&dravel_);
    CreateLinkCellTable(dravel_, kInitialLinkCells);
    dravel_.units.angleUnit = auDegrees;
    dravel_.units.distanceUnit = duPixels;
    // Much larger than the visible 640 x 480, so lines can run well outside the window before they
    // are clipped.
    dravel_.lineClipRect = RECT{-2000, -2000, 2000, 2000};
    dravel_.visibleRect = RECT{0, 0, 640, 480};

    // This hook and those below only note their arguments and compute nothing, so a test sees who
    // was called, in what order and with which flags, while the object keeps its values.
    GetRenderHooks().measureCaption = [this](GeoObject* text, bool) { captionLayouts.push_back(text); };

    auto& hooks = GetRecomputeHooks();
    GetServiceHooks().updateMeasurementValue = [this](GeoObject* m, uint8_t force, uint8_t withText) {
        measurementCalls.push_back({m, force, withText});
    };
    hooks.moveObjectByDragStep = [this](GeoObject& o) { dragSteps.push_back(&o); };
    hooks.refreshTableLastRow = [this](GeoObject& t) { tableRefreshes.push_back(&t); };
    hooks.recomputeLocus = [this](GeoObject& l) { locusSamplings.push_back(&l); };
    // Fails until a test sets locusPoint, which gives both outcomes of the query. The float
    // parameter is left as it came.
    hooks.getPointOnLocus = [this](GeoObject&, float&, RealPoint& p) {
        if (!locusPoint)
            return false;
        p = *locusPoint;
        return true;
    };
}

// The hooks hold a pointer to this figure and are cleared first. The recompute hooks are reset as
// a whole, including ones set by somebody else.
Figure::~Figure()
{
    GetRenderHooks().measureCaption = nullptr;
    GetServiceHooks().updateMeasurementValue = nullptr;
    GetRecomputeHooks() = RecomputeHooks{};
    for (GeoObject* o : objects_)
        FreeObjectRecord(o);
    FreeLinkCellTable(dravel_);
    SelectCurrentDravel(previous_);
}

// The record size depends on the kind, so the typed casts in the makers are valid only for the
// kind asked for. Each record is entered in objects_, which owns it until the destructor.
GeoObject* Figure::Alloc(ObjectKind kind, int16_t vertexCount)
{
    GeoObject* o = nullptr;
    switch (kind) {
    case okPoint:
        o = AllocObjectRecordOf<PointObject>(kPointRecordSize);
        break;
    case okStraight:
    case okAxis:
        o = AllocObjectRecordOf<StraightObject>(kStraightRecordSize);
        break;
    case okCircle:
        o = AllocObjectRecordOf<CircleObject>(kCircleRecordSize);
        break;
    case okArc:
    case okArcInterior:
        o = AllocObjectRecordOf<ArcObject>(kArcRecordSize);
        break;
    case okInterior: {
        // Room behind the record for a screen point and a world point per vertex, plus 16 bytes.
        size_t extra = static_cast<size_t>(vertexCount) * (sizeof(POINT) + sizeof(RealPoint)) + 16;
        InteriorObject* in = AllocObjectRecordOf<InteriorObject>(InteriorRecordSize(vertexCount), extra);
        in->vertexCount = vertexCount;
        // Two vertices mark the interior of a circle rather than a polygon.
        in->isCircle = vertexCount == 2 ? 1 : 0;
        o = in;
        break;
    }
    case okCoordSystem:
        o = AllocObjectRecordOf<CoordSystemObject>(kCoordSystemRecordSize);
        break;
    case okText: {
        // Text objects are always made as measurements here, which is what lets SetMeasure cast
        // them.
        Measurement* m = AllocObjectRecordOf<Measurement>(kMeasurementRecordSize);
        m->isMeasurement = 1;
        o = m;
        break;
    }
    default:
        // Kinds without a case get the common head and 16 bytes; a test that needs further fields
        // of such a kind needs a case above.
        o = AllocObjectRecord(kObjectHeadSize + 16);
        break;
    }
    o->kind = kind;
    objects_.push_back(o);
    return o;
}

PointObject* Figure::Point(float x, float y)
{
    PointObject* p = AsPoint(Alloc(okPoint, 0));
    p->typeId = tiPoint;
    p->defined = 1;
    p->position = RealPoint{x, y};
    RealPointToPoint(p->position, p->screenPos);
    return p;
}

StraightObject* Figure::Straight(RealPoint a, RealPoint b, StraightKind kind)
{
    StraightObject* s = AsStraight(Alloc(okStraight, 0));
    s->typeId = kind == strSegment ? tiSegment : kind == strRay ? tiRay : tiLine;
    s->straightKind = kind;
    s->defined = 1;
    s->position = a;
    s->position2 = b;
    s->dx = b.x - a.x;
    s->dy = b.y - a.y;
    // A vertical line has no slope, so both fields keep their allocated values. Otherwise, from
    // (0, 10) to (10, 30): slope 20 / 10 = 2 and intercept 30 - 2 x 10 = 10.
    if (s->dx != 0) {
        s->slope = s->dy / s->dx;
        s->intercept = b.y - s->slope * b.x;
    }
    RealPointToPoint(a, s->screenPos);
    RealPointToPoint(b, s->screenPos2);
    // Taken from the converted ends, not from dx and dy, so that the differences agree with the
    // stored screen points.
    s->screenDx = static_cast<int16_t>(s->screenPos2.x - s->screenPos.x);
    s->screenDy = static_cast<int16_t>(s->screenPos2.y - s->screenPos.y);
    return s;
}

CircleObject* Figure::Circle(RealPoint centre, float radius)
{
    CircleObject* c = AsCircle(Alloc(okCircle, 0));
    c->typeId = tiCircle;
    c->defined = 1;
    c->position = centre;
    c->radius = radius;
    RealPointToPoint(centre, c->screenPos);
    c->screenRadius = RoundToInt16Clamped(radius);
    return c;
}

// Points, angles and order flag are stored as given and not checked against each other; the caller
// has to pass values that fit together. Every type other than tiArc makes an arc interior.
ArcObject* Figure::Arc(RealPoint centre, float radius, RealPoint startPoint, RealPoint endPoint, float startAngle,
                       float endAngle, uint8_t pointsInOrder, int16_t typeId)
{
    ArcObject* a = AsArc(Alloc(typeId == tiArc ? okArc : okArcInterior, 0));
    a->typeId = typeId;
    a->defined = 1;
    a->position = centre;
    a->radius = radius;
    RealPointToPoint(centre, a->screenPos);
    a->screenRadius = RoundToInt16Clamped(radius);
    a->startPoint = startPoint;
    a->endPoint = endPoint;
    a->startAngle = startAngle;
    a->endAngle = endAngle;
    a->pointsInOrder = pointsInOrder;
    return a;
}

InteriorObject* Figure::Polygon(std::initializer_list<RealPoint> vertices)
{
    InteriorObject* in = AsInterior(Alloc(okInterior, static_cast<int16_t>(vertices.size())));
    in->typeId = tiPolygon;
    in->defined = 1;
    int i = 0;
    for (RealPoint v : vertices) {
        InteriorWorldVertices(in)[i] = v;
        RealPointToPoint(v, InteriorScreenVertices(in)[i]);
        ++i;
    }
    return in;
}

CoordSystemObject* Figure::CoordSystem(RealPoint origin, double unitLength)
{
    CoordSystemObject* cs = AsCoordSystem(Alloc(okCoordSystem, 0));
    cs->typeId = tiCoordSystem;
    cs->defined = 1;
    cs->origin = origin;
    cs->unitLength = unitLength;
    return cs;
}

// An empty value gives a measurement that exists but has no value: defined stays 1 while
// valueDefined is 0.
GeoObject* Figure::Measure(std::optional<double> value)
{
    GeoObject* m = Alloc(okText, 0);
    m->typeId = tiMeasurement;
    m->defined = 1;
    m->construction = ckFree;
    SetMeasure(m, value);
    return m;
}

void Figure::SetMeasure(GeoObject* measurement, std::optional<double> value)
{
    Measurement* m = AsMeasurement(measurement);
    m->valueDefined = value ? 1 : 0;
    m->value = value.value_or(0);
}

// Packs the parents two to a cell in order: three parents give (p0, p1) and (p2, null). Handle 0
// ends the chain, so an empty list leaves the object without one. Only the object's own chain is
// written; the parents learn nothing of it.
void Figure::Link(GeoObject* obj, const std::vector<GeoObject*>& parents)
{
    const std::vector<GeoObject*>& list = parents;
    LinkHandle head = 0;
    LinkCell* last = nullptr;
    for (size_t i = 0; i < list.size(); i += 2) {
        LinkHandle h = AllocLinkCell();
        LinkCell* cell = LinkCellAt(h);
        cell->next = 0;
        cell->first = list[i];
        cell->second = i + 1 < list.size() ? list[i + 1] : nullptr;
        if (last)
            last->next = h;
        else
            head = h;
        last = cell;
    }
    obj->parentChain = head;
}

// Starts with defined at 0, so a test can tell that the recompute set it. For straights the kind
// follows from typeId, and whatever is neither ray nor line becomes a segment.
GeoObject* Figure::Make(ObjectKind kind, uint8_t construction, const std::vector<GeoObject*>& parents,
                        int16_t vertexCount, int16_t typeId)
{
    GeoObject* o = Alloc(kind, vertexCount);
    o->construction = construction;
    o->typeId = typeId;
    if (kind == okStraight || kind == okAxis)
        AsStraight(o)->straightKind = typeId == tiRay ? strRay : typeId == tiLine ? strLine : strSegment;
    o->defined = 0;
    Link(o, parents);
    return o;
}

} // namespace vistrel::testing
