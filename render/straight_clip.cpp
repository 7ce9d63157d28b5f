/*
 * Computes where straight objects meet rectangles, for drawing, for placing handles and for hit
 * tests. ClipLineToView carries infinite ends out to lineClipRect and DrawStraight joins the
 * results. EntryPoint finds where a drawn part enters a rectangle; called from both ends, it gives
 * the visible stretch that UpdateLineLabelAnchors divides into thirds. The rectangle tests build
 * on each other, line to ray to segment, and ObjectIntersectsRect picks among them by kind. Slope
 * and intercept are passed in and must belong to the same two points.
 */
#include "render/straight_clip.h"

#include <utility>

#include "model/dravel.h"
#include "render/markup/text_device.h"

namespace vistrel {

namespace {

using Ext = long double;

bool PtInRect(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

int16_t Round16(Ext v)
{
    return RoundToInt16Clamped(static_cast<float>(v));
}

POINT RoundedPoint(RealPoint p)
{
    POINT s;
    RealPointToPoint(p, s);
    return s;
}

// Where the drawn part from `from` to `to` enters r; fromCounts: `from` is a
// real end of the object (a segment's end, a ray's start), so it is the
// answer when it lies in the view.
POINT EntryPoint(POINT from, POINT to, bool fromCounts, float slope, float intercept, const RECT& view)
{
    RECT r = view;
    // Edges are half-open in PtInRect, so r is shrunk by one to make its right and bottom the last
    // pixels inside the view. A point returned on those edges then still counts as visible.
    r.right = static_cast<int16_t>(r.right - 1);
    r.bottom = static_cast<int16_t>(r.bottom - 1);
    if (fromCounts && PtInRect(r, from))
        return from;
    int32_t ddx = int32_t{to.x} - from.x;
    int32_t ddy = int32_t{to.y} - from.y;
    // Upright and level lines are settled first: the one has no usable slope, and the other would
    // divide by a slope of zero at the end.
    if (ddx == 0)
        return from.y < to.y ? POINT{to.x, r.top} : POINT{to.x, r.bottom};
    if (ddy == 0)
        return from.x < to.x ? POINT{r.left, to.y} : POINT{r.right, to.y};
    // Tries the side the line comes from, then the top or bottom. With r from 0 to 99 and y = 2x -
    // 50 running right and down, x = 0 gives y = -50, outside, so the top edge is used and the
    // answer is (25,0). A line that misses r still gets a point, possibly outside it, so callers
    // have to check.
    int16_t x = ddx < 0 ? r.right : r.left;
    Ext y = static_cast<Ext>(slope) * x + intercept;
    if (y >= r.top && y <= r.bottom)
        return POINT{x, Round16(y)};
    int16_t edge = ddy < 0 ? r.bottom : r.top;
    return POINT{Round16((static_cast<Ext>(edge) - intercept) / slope), edge};
}

bool RectsMeet(const RECT& a, const RECT& b)
{
    RECT unused;
    return IntersectRects(a, b, unused);
}

} // namespace

POINT ClipLineToView(RealPoint p1, RealPoint p2)
{
    if (CurrentDravel == nullptr)
        return RoundedPoint(p2);
    const RECT& c = CurrentDravel->lineClipRect;
    Ext dx = static_cast<Ext>(p2.x) - p1.x;
    // Two equal points also end here and give a point straight below, on the bottom edge.
    if (dx == 0)
        return POINT{Round16(p1.x), p2.y >= p1.y ? c.bottom : c.top};
    Ext dy = static_cast<Ext>(p2.y) - p1.y;
    if (dy == 0)
        return POINT{p2.x >= p1.x ? c.right : c.left, Round16(p1.y)};
    Ext m = dy / dx;
    Ext b = p1.y - m * p1.x;
    Ext x = dx >= 0 ? c.right : c.left;
    Ext y = m * x + b;
    // The line leaves through the top or bottom before it reaches the side. With a rectangle of 0
    // to 1000 by 0 to 500 and a line from (0,0) through (100,100), y at the right side would be
    // 1000, so y becomes 500 and x 500.
    if (y < c.top || y > c.bottom) {
        y = y < c.top ? c.top : c.bottom;
        x = (y - b) / m;
        if (x < c.left || x > c.right)
            return RoundedPoint(p2);
    }
    return POINT{Round16(x), Round16(y)};
}

void DrawStraight(POINT p1, POINT p2, uint8_t straightKind)
{
    if (CurrentDC == nullptr)
        return;
    RealPoint r1, r2;
    PointToRealPoint(p1, r1);
    PointToRealPoint(p2, r2);
    POINT from, to;
    switch (straightKind) {
    case strSegment:
        from = p1;
        to = p2;
        break;
    case strRay:
        from = p1;
        to = ClipLineToView(r1, r2);
        break;
    case strLine:
        // Each end is found by looking along the line in the opposite direction, hence the swapped
        // arguments.
        from = ClipLineToView(r1, r2);
        to = ClipLineToView(r2, r1);
        break;
    default:
        return;
    }
    CurrentDC->MoveTo({from.x, from.y});
    CurrentDC->LineTo({to.x, to.y});
}

POINT FirstVisiblePoint(const StraightObject& obj, const RECT& r)
{
    bool startCounts = obj.straightKind == strRay || obj.straightKind == strSegment;
    return EntryPoint(obj.drawStart, obj.drawEnd, startCounts, obj.slope, obj.intercept, r);
}

POINT LastVisiblePoint(const StraightObject& obj, const RECT& r)
{
    // Seen from its far end a ray has no end of its own: it runs as a line.
    bool endCounts = obj.straightKind == strSegment;
    return EntryPoint(obj.drawEnd, obj.drawStart, endCounts, obj.slope, obj.intercept, r);
}

void UpdateLineLabelAnchors(StraightObject& obj)
{
    constexpr POINT kOff{kAnchorOffView, kAnchorOffView};
    if (CurrentDravel == nullptr) {
        obj.labelAnchor1 = obj.labelAnchor2 = kOff;
        return;
    }
    const RECT& view = CurrentDravel->visibleRect;
    if (obj.straightKind == strRay && !PtInRect(view, obj.screenPos)) {
        const POINT s = obj.screenPos;
        // A ray that starts beyond one side and does not head back towards it can never enter the
        // view. EntryPoint treats the ray's far end as a line and would still find points, so this
        // case is sorted out first.
        bool away = (s.x < view.left && obj.screenDx <= 0) || (s.x >= view.right && obj.screenDx >= 0) ||
                    (s.y < view.top && obj.screenDy <= 0) || (s.y >= view.bottom && obj.screenDy >= 0);
        if (away) {
            obj.labelAnchor1 = obj.labelAnchor2 = kOff;
            return;
        }
    }
    POINT p = FirstVisiblePoint(obj, view);
    POINT q = LastVisiblePoint(obj, view);
    // EntryPoint may answer for a line that misses the view; a point outside the object's own
    // bounds shows that nothing is visible.
    if (!PtInRect(obj.bounds, p) || !PtInRect(obj.bounds, q)) {
        obj.labelAnchor1 = obj.labelAnchor2 = kOff;
        return;
    }
    // Dividing first keeps the value even, so half of it is exactly one third step. From x 10 to
    // 110 the step is 33, a is 66, and the anchors are at 43 and 76.
    int32_t a = ((int32_t{q.x} - p.x) / 3) * 2;
    int32_t c = ((int32_t{q.y} - p.y) / 3) * 2;
    obj.labelAnchor2 = {static_cast<int16_t>(p.x + a), static_cast<int16_t>(p.y + c)};
    obj.labelAnchor1 = {static_cast<int16_t>(p.x + a / 2), static_cast<int16_t>(p.y + c / 2)};
}

bool LineMeetsRect(POINT p, POINT q, float slope, float intercept, const RECT& r)
{
    if (p.x == q.x)
        return r.left <= p.x && p.x <= r.right;
    // The line passes the rectangle by only if it is above it, or below it, at both sides. For y =
    // x and a rectangle of 0 to 10 by 20 to 30 the heights are 0 and 10, both above 20, so it
    // misses.
    int32_t yl = RoundToInt32Clamped(slope * r.left + intercept);
    int32_t yr = RoundToInt32Clamped(slope * r.right + intercept);
    if (yl < r.top && yr < r.top)
        return false;
    if (yl > r.bottom && yr > r.bottom)
        return false;
    return true;
}

bool RayMeetsRect(POINT p, POINT q, float slope, float intercept, const RECT& r)
{
    if (!LineMeetsRect(p, q, slope, intercept, r))
        return false;
    // Gives the place of an edge along the ray, 0 at p and 1 at q, rounded to an integer. An edge
    // slightly behind p, at -0.4, becomes 0 and does not count as behind.
    auto param = [](int16_t edge, int16_t from, int16_t to) {
        return RoundToInt16Clamped(static_cast<float>((static_cast<Ext>(edge) - from) / (static_cast<Ext>(to) - from)));
    };
    if (p.x == q.x && p.y == q.y)
        return PtInRect(r, p);
    if (p.x == q.x)
        return !(param(r.top, p.y, q.y) < 0 && param(r.bottom, p.y, q.y) < 0);
    if (p.y == q.y)
        return !(param(r.left, p.x, q.x) < 0 && param(r.right, p.x, q.x) < 0);
    // A slanted line crosses the four edge lines one after another and is inside the rectangle
    // between the second and the third crossing. If three or more lie behind p, the ray starts
    // after the line has left.
    int negative = 0;
    negative += param(r.left, p.x, q.x) < 0;
    negative += param(r.right, p.x, q.x) < 0;
    negative += param(r.top, p.y, q.y) < 0;
    negative += param(r.bottom, p.y, q.y) < 0;
    return negative < 3;
}

bool SegmentMeetsRectTest(POINT p, POINT q, float slope, float intercept, const RECT& r)
{
    // The rectangle has to be ahead of both ends, each looking towards the other. The reversed ray
    // lies on the same line, so slope and intercept serve for both.
    return RayMeetsRect(p, q, slope, intercept, r) && RayMeetsRect(q, p, slope, intercept, r);
}

bool ObjectIntersectsRect(const GeoObject& obj, const RECT& r)
{
    if (!RectsMeet(r, obj.bounds))
        return false;
    if (obj.kind == okStraight || obj.kind == okAxis) {
        const auto& s = *AsStraight(&obj);
        switch (s.straightKind) {
        case strLine:
            return LineMeetsRect(s.screenPos, s.screenPos2, s.slope, s.intercept, r);
        case strRay:
            return RayMeetsRect(s.screenPos, s.screenPos2, s.slope, s.intercept, r);
        default:
            return SegmentMeetsRectTest(s.screenPos, s.screenPos2, s.slope, s.intercept, r);
        }
    }
    if (obj.kind != okInterior)
        return false;
    const auto& in = *AsInterior(&obj);
    const POINT* v = InteriorScreenVertices(&in);
    for (int i = 0; i < in.vertexCount; ++i) {
        POINT p = v[i];
        POINT q = v[i + 1 < in.vertexCount ? i + 1 : 0];
        RECT box;
        RectFromPoints(p, q, box);
        // A level or upright edge has a box without height or width; a pixel on every side gives
        // it an area to intersect with.
        box = {static_cast<int16_t>(box.left - 1), static_cast<int16_t>(box.top - 1),
               static_cast<int16_t>(box.right + 1), static_cast<int16_t>(box.bottom + 1)};
        if (!RectsMeet(box, r))
            continue;
        // The zeros stay for an upright edge and are harmless, since the tests handle equal x
        // values before they use the slope.
        float slope = 0, intercept = 0;
        if (p.x != q.x) {
            slope = static_cast<float>((static_cast<Ext>(q.y) - p.y) / (static_cast<Ext>(q.x) - p.x));
            intercept = static_cast<float>(p.y - static_cast<Ext>(slope) * p.x);
        }
        if (SegmentMeetsRectTest(p, q, slope, intercept, r))
            return true;
    }
    // Only edges are tested, so a rectangle wholly inside a convex polygon does not meet it.
    return false;
}

} // namespace vistrel
