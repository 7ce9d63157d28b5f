/*
 * Derives the integer screen data of objects from their real-valued geometry: screen points,
 * bounds, hit-test limits, label directions and label rectangles. The point, straight and circle
 * updates run during recomputation and turn positions into screen values.
 * UpdateObjectScreenGeometry then works from those results, dispatching on the object's kind, and
 * also writes the path parameter of a bound point back from its position. It therefore has to
 * follow the recomputation of the object and its parents. GetLabelRect reads the finished values
 * on demand. Objects flagged undefined are mostly left untouched.
 */
#include "geometry/screen_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/circle_geometry.h"
#include "geometry/screen_geometry_hooks.h"
#include "model/dravel.h"
#include "model/link_cells.h"
#include "model/payload_records.h"
#include "model/render_hooks.h"

namespace vistrel {

namespace {

using Ext = long double;

// A point further out than this is kept at the limit and is undefined.
constexpr float kPointScreenLimit = 30000.0f;

// Sets limited but does not clear it, so one flag can gather the result of both coordinates.
// Exactly 30000 still counts as inside.
int16_t LimitPointCoordinate(float c, bool& limited)
{
    if (c > kPointScreenLimit) {
        limited = true;
        return 30000;
    }
    if (c < -kPointScreenLimit) {
        limited = true;
        return -30000;
    }
    // A NaN fails both comparisons above and would otherwise reach the rounding.
    if (std::isnan(c)) {
        // A NaN has no place on the screen: limited like a point far out.
        limited = true;
        return -30000;
    }
    return RoundToInt16Clamped(c);
}

// ClampLongToInt16(v, false) without a call: two for every moving line.
int16_t Clamp16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -32767, 32767)); }

// The margin is added in 32 bits and then clamped. An edge at 32766 grown by 3 becomes 32767
// instead of wrapping to a negative number.
RECT GrownBox(POINT a, POINT b, int16_t by)
{
    RECT r;
    RectFromPoints(a, b, r);
    return {Clamp16(r.left - by), Clamp16(r.top - by), Clamp16(r.right + by), Clamp16(r.bottom + by)};
}

// The reverse of the recomputation of a bound point: it derives param1 from the present position,
// so that the next recomputation puts the point back in the same place. What param1 holds depends
// on the construction.
void PointOnPathParameter(PointObject& point)
{
    GeoObject* path = GetNthParent(&point, 1);
    if (path == nullptr) return;
    // A path of another kind than the construction needs (a damaged file)
    // leaves the parameter as it is.
    const bool straight = path->kind == okStraight || path->kind == okAxis;
    // Arcs count as round because their centre and radius are read through the circle part they
    // share.
    const bool round = path->kind == okCircle || path->kind == okArc || path->kind == okArcInterior;
    const bool arc = path->kind == okArc || path->kind == okArcInterior;
    switch (point.construction) {
    case ckPointOnStraight: {
        if (!straight) return;
        const auto& s = *AsStraight(path);
        // Coinciding defining points give nothing to divide by, so the old parameter stays.
        // Otherwise the larger difference is the divisor: from x = 10 with dx 40 and dy 10, a
        // point at x = 20 gets 0.25.
        if (s.dx == 0 && s.dy == 0) return;
        // Along the dominant axis of the straight object, as its recomputation reads it.
        if (s.dx == 0 || std::fabs(s.dy) > std::fabs(s.dx))
            point.param1.real = static_cast<float>((static_cast<Ext>(point.position.y) - s.position.y) / s.dy);
        else
            point.param1.real = static_cast<float>((static_cast<Ext>(point.position.x) - s.position.x) / s.dx);
        break;
    }
    case ckPointOnCircle: {
        if (!round) return;
        const auto& c = *AsCircle(path);
        // Rejects zero, infinite and NaN radii before the divisions below. A NaN passes the first
        // test and is caught by the second.
        if (!(c.radius != 0) || !std::isfinite(c.radius)) return;
        Ext r = c.radius;
        // A point 30 right of and 40 below the centre of a circle of radius 50 stores 6000 and
        // 8000, the form PointOnCircle reads.
        point.param1.words[0] =
            RoundToInt16Clamped(static_cast<float>(10000 * (point.position.x - static_cast<Ext>(c.position.x)) / r));
        point.param1.words[1] =
            RoundToInt16Clamped(static_cast<float>(10000 * (point.position.y - static_cast<Ext>(c.position.y)) / r));
        break;
    }
    case ckPointOnArc: {
        if (!arc) return;
        RealPoint foot;
        // Only the parameter is wanted; the projected point is dropped.
        geohooks::ProjectOnArcInterior(point.position, *path, point.param1.real, false, foot);
        break;
    }
    case ckUnitPoint:
        // The origin point is the unit point's parent.
        if (path->kind != okPoint) return;
        // A signed offset, which UnitPoint adds to the origin's x again.
        point.param1.real = static_cast<float>(static_cast<Ext>(point.position.x) - AsPoint(path)->position.x);
        break;
    case ckPointOnLocus: {
        RealPoint sample;
        // Projects the screen position, so UpdatePointScreenPosition must have run for the point's
        // present place.
        geohooks::ProjectOnLocus(point.screenPos, *path, point.param1.real, sample);
        break;
    }
    case ckPointOnPerimeter: {
        int16_t rawIndex = 0;
        POINT foot;
        geohooks::ProjectOnPolygon(point.screenPos, *path, point.param1.real, rawIndex, foot);
        break;
    }
    default:
        break;
    }
}

void CircleDerivedValues(CircleObject& circle)
{
    // Goes first because it sets the circleRect that the arc bounds below are computed from.
    UpdateCircleScreenGeometry(circle);
    if (circle.kind == okArc || circle.kind == okArcInterior) {
        auto& arc = static_cast<ArcObject&>(circle);
        GetArcBoundsRect(arc.typeId == tiSector, arc.startAngle, arc.endAngle, arc.startPoint, arc.endPoint,
                         arc.circleRect, arc.bounds);
    }
    if (!circle.defined) return;
    switch (circle.construction) {
    case ckCircleByPoint: {
        GeoObject* onCircle = GetNthParent(&circle, 2);
        if (onCircle == nullptr || onCircle->kind != okPoint) return;
        // The pseudo-angle counts eighths of a turn, so the factor pi / 4 turns it into radians: 2
        // becomes pi / 2.
        circle.param1.real = static_cast<float>(
            DirectionPseudoAngle(circle.position, AsPoint(onCircle)->position, 0) * std::numbers::pi_v<Ext> / 4);
        break;
    }
    case ckArcThroughPoints:
        // The kind is checked before the cast, since the construction alone does not prove that
        // the object has the arc fields.
        if (circle.kind == okArc || circle.kind == okArcInterior) ComputeArcParameter(static_cast<ArcObject&>(circle));
        break;
    case ckArcOnCircle:
        if (circle.kind == okArc || circle.kind == okArcInterior) StoreArcEndDistance(static_cast<ArcObject&>(circle));
        break;
    default:
        break;
    }
}

} // namespace

// A point out of range still gets a screen position at the limit and matching bounds, but loses
// its defined flag.
void UpdatePointScreenPosition(PointObject& point)
{
    if (!point.defined) return;
    bool limited = false;
    point.screenPos.x = LimitPointCoordinate(point.position.x, limited);
    point.screenPos.y = LimitPointCoordinate(point.position.y, limited);
    if (limited) point.defined = 0;
    int16_t x = point.screenPos.x, y = point.screenPos.y;
    // Right and bottom are exclusive, so this is a box of five by five pixels around the point: x
    // = 100 gives 98 to 103. The limit of 30000 keeps the sums within 16 bits.
    point.bounds = {static_cast<int16_t>(x - 2), static_cast<int16_t>(y - 2), static_cast<int16_t>(x + 3),
                    static_cast<int16_t>(y + 3)};
}

void UpdateStraightScreenGeometry(StraightObject& s)
{
    if (!s.defined) return;
    RealPointToPoint(s.position, s.screenPos);
    RealPointToPoint(s.position2, s.screenPos2);
    // These real differences are what PointOnStraight and CircleByRadius read, so they must be
    // renewed whenever an end moves.
    s.dx = s.position2.x - s.position.x;
    s.dy = s.position2.y - s.position.y;
    // The full stretch between the defining points is the default; the switch below replaces the
    // ends of lines and rays.
    s.drawStart = s.screenPos;
    s.drawEnd = s.screenPos2;
    // Screen points lie within +-32767, so their difference may not fit 16
    // bits: it is clamped rather than wrapped, keeping its sign.
    s.screenDx = Clamp16(int32_t{s.screenPos2.x} - s.screenPos.x);
    s.screenDy = Clamp16(int32_t{s.screenPos2.y} - s.screenPos.y);
    // With dx 0 the slope stays as it was: every user tests dx first.
    if (s.dx != 0) {
        // Ends (0, 10) and (20, 20) give slope 0.5 and intercept 20 - 0.5 * 20 = 10.
        s.slope = s.dy / s.dx;
        s.intercept = static_cast<float>(s.position2.y - static_cast<Ext>(s.slope) * s.position2.x);
    }
    switch (s.straightKind) {
    case strLine:
        // The order of the arguments gives the direction of extension: past position2 for the end,
        // past position for the start. A ray extends only its end.
        s.drawEnd = render::ClipLineToView(s.position, s.position2);
        s.drawStart = render::ClipLineToView(s.position2, s.position);
        break;
    case strRay:
        s.drawEnd = render::ClipLineToView(s.position, s.position2);
        break;
    default:
        break;
    }
}

void UpdateCircleScreenGeometry(CircleObject& circle)
{
    RealPointToPoint(circle.position, circle.screenPos);
    circle.screenRadius = RoundToInt16Clamped(circle.radius);
    int32_t r = circle.screenRadius;
    // Squared radii of a ring three pixels to either side of the circle: radius 10 gives 49 and
    // 169. Below 3 the inner value is set to 0, since squaring a negative difference would make it
    // grow again.
    circle.hitInnerSq = r < 3 ? 0 : (r - 3) * (r - 3);
    circle.hitOuterSq = (r + 3) * (r + 3);
    if (circle.kind == okArc || circle.kind == okArcInterior) {
        auto& arc = static_cast<ArcObject&>(circle);
        Ext cx = arc.position.x, cy = arc.position.y, rr = arc.radius;
        // Right and bottom take one more pixel because they are exclusive: centre 100 and radius
        // 30 span 70 to 131.
        arc.circleRect = {RoundToInt16Clamped(static_cast<float>(cx - rr)),
                          RoundToInt16Clamped(static_cast<float>(cy - rr)),
                          RoundToInt16Clamped(static_cast<float>(cx + rr + 1)),
                          RoundToInt16Clamped(static_cast<float>(cy + rr + 1))};
        UpdateArcLabelDirection(arc);
    }
}

// Stores a unit vector from the arc's centre towards its label. It needs current angles and
// pointsInOrder.
void UpdateArcLabelDirection(ArcObject& arc)
{
    if (!arc.defined) return;
    float t = arc.labelParameter;
    // Only a label on the curved part follows the arc's direction.
    if (!(t > 1 && t < 2)) return;
    // Puts the angles in the order of the defining points, so the label keeps its place between
    // them when the arc is stored the other way round.
    Ext a = arc.pointsInOrder == 1 ? arc.startAngle : arc.endAngle;
    Ext b = arc.pointsInOrder == 1 ? arc.endAngle : arc.startAngle;
    // The part of t above 1 is the fraction of the way from a to b, in eighths of a turn. With a =
    // 0, b = 2 and t = 1.5 the angle is pi / 4.
    Ext phi = (a + (t - 1) * (b - a)) * std::numbers::pi_v<Ext> / 4;
    arc.labelDirX = static_cast<float>(std::cos(phi));
    arc.labelDirY = static_cast<float>(std::sin(phi));
}

void UpdateObjectScreenGeometry(GeoObject& object)
{
    if (!object.defined) return;
    switch (object.kind) {
    case okText: {
        auto& text = *AsText(&object);
        if (!text.isMeasurement) break;
        // Measurement moves the bounds to the pending corner as long as this is set, so clearing
        // it ends the placement after one step.
        AsMeasurement(&object)->pendingPlacement = 0;
        // Recomputation skips the value text of a hidden text; it is made
        // current here.
        if (object.hidden) {
            // The text is formatted before the caption is measured, because its size depends on
            // the text.
            geohooks::FormatMeasurementText(object, object.label.hasSubscript);
            geohooks::MeasureCaption(object, false);
        }
        break;
    }
    case okPoint:
        PointOnPathParameter(*AsPoint(&object));
        break;
    case okStraight: {
        auto& s = *AsStraight(&object);
        // Built from the drawn ends, so a line's box covers its clipped part and not just the
        // defining points.
        s.bounds = GrownBox(s.drawStart, s.drawEnd, 3);
        Ext length = std::sqrt(static_cast<Ext>(s.dx) * s.dx + static_cast<Ext>(s.dy) * s.dy);
        int32_t limit = RoundToInt32Clamped(static_cast<float>(3 * length));
        // Three times the length, the size a cross product with (dx, dy) reaches three pixels off
        // the line; length 100 gives 300. A value that saturates is stored as 0.
        s.hitLimit = limit >= 2147483647 ? 0 : limit;
        geohooks::UpdateLineLabelAnchors(object);
        break;
    }
    case okAxis: {
        auto& s = *AsStraight(&object);
        geohooks::GetAxisBounds(object.construction == ckAxisY, s.bounds,
                                CurrentDravel != nullptr ? CurrentDravel->coordSystem : nullptr);
        // 64-bit products: the 16-bit differences squared and tripled do not fit 32 bits.
        int64_t sx = s.screenDx, sy = s.screenDy;
        // The same three-pixel limit, taken from the screen differences: 30 and 40 give the root
        // of 22500, which is 150.
        s.hitLimit = RoundToInt32Clamped(static_cast<float>(std::sqrt(static_cast<Ext>(9 * sx * sx + 9 * sy * sy))));
        geohooks::UpdateLineLabelAnchors(object);
        break;
    }
    case okCircle:
    case okArc:
    case okArcInterior:
        CircleDerivedValues(*AsCircle(&object));
        break;
    case okInterior:
        UpdateInteriorBounds(AsInterior(&object));
        break;
    case okCurveLocus:
    case okPointLocus:
        geohooks::UpdateLocusHitData(object);
        break;
    default:
        break;
    }
}

// Finds an anchor for the label by kind and centres the measured label on it. Texts, tables and
// buttons return their own rectangle instead.
void GetLabelRect(const GeoObject& object, RECT& rect)
{
    // Must come first, since the label width and height used below are to be current.
    render::EnsureLabelMeasured(&object);
    int32_t ax = 0, ay = 0;
    switch (object.kind) {
    case okText:
        // Right and bottom lie before left and top, which marks an empty rectangle.
        rect = {0, 0, -1, -1};
        return;
    case okPoint: {
        const auto& p = *AsPoint(&object);
        ax = p.screenPos.x + p.labelOffsetX;
        ay = p.screenPos.y + p.labelOffsetY;
        break;
    }
    case okStraight:
    case okAxis: {
        const auto& s = *AsStraight(&object);
        // The label parameter is a fraction of the way from the first defining point: 0.5 is
        // halfway, before the offset is added.
        ax = s.screenPos.x + RoundToInt16Clamped(s.labelParameter * s.dx) + s.labelOffsetX;
        ay = s.screenPos.y + RoundToInt16Clamped(s.labelParameter * s.dy) + s.labelOffsetY;
        break;
    }
    case okCircle: {
        const auto& c = *AsCircle(&object);
        // The label sits nine pixels outside the circle. Screen radius 41 and direction (0.6, 0.8)
        // shift the anchor by 30 and 40.
        float g = static_cast<float>(c.screenRadius + 9);
        ax = c.screenPos.x + RoundToInt16Clamped(g * c.labelDirX);
        ay = c.screenPos.y + RoundToInt16Clamped(g * c.labelDirY);
        break;
    }
    case okTable: {
        // The header strip; a table keeps its header width where other
        // objects keep their label width.
        const auto& t = *AsTable(&object);
        const RECT& b = t.bounds;
        // A flipped table has its header above the body, one row high; otherwise it is to the
        // left, labelWidth wide.
        if (t.flipped)
            rect = {b.left, static_cast<int16_t>(b.top - t.rowHeight), b.right, b.top};
        else
            rect = {static_cast<int16_t>(b.left - t.labelWidth), b.top, b.left, b.bottom};
        return;
    }
    case okInterior: {
        const auto& in = *AsInterior(&object);
        const POINT* v = InteriorScreenVertices(&in);
        if (in.isCircle && in.vertexCount >= 2) {
            // CircleInterior puts the rightmost point in v[1], so the difference in x is the
            // radius.
            float g = static_cast<float>(v[1].x - v[0].x + geohooks::LabelGap());
            ax = v[0].x + RoundToInt16Clamped(g * in.labelDirX);
            ay = v[0].y + RoundToInt16Clamped(g * in.labelDirY);
        } else {
            POINT anchor = geohooks::GetPolygonLabelPoint(object, in.labelParameter);
            ax = anchor.x;
            ay = anchor.y;
        }
        break;
    }
    case okButton:
        rect = object.bounds;
        return;
    case okArc:
    case okArcInterior: {
        const auto& a = *AsArc(&object);
        RealPoint at = a.position;
        geohooks::GetPointOnArc(object, a.labelParameter, at, true);
        POINT anchor;
        RealPointToPoint(at, anchor);
        ax = anchor.x;
        ay = anchor.y;
        break;
    }
    // Other kinds keep the anchor (0, 0).
    default:
        break;
    }
    int32_t w = object.labelWidth, h = object.labelHeight;
    // A label of 20 by 10 anchored at (100, 50) spans 90 to 111 and 45 to 56, with right and
    // bottom exclusive.
    int32_t left = ax - w / 2, top = ay - h / 2;
    rect = {static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(left + w + 1),
            static_cast<int16_t>(top + h + 1)};
}

// Gives direct access to the interior's own vertices, so writes change the object. Its bounds then
// need UpdateInteriorBounds.
RealPoint* GetPolygonWorldVertices(InteriorObject& interior) { return InteriorWorldVertices(&interior); }

const RealPoint* GetPolygonWorldVertices(const InteriorObject& interior)
{
    return InteriorWorldVertices(&interior);
}

} // namespace vistrel
