// Label placement, the text tool's hit test and the label drag.
#include "render/label_placement.h"

#include <algorithm>
#include <cmath>

#include "geometry/hit_tests.h"
#include "geometry/points_on_paths.h"
#include "geometry/screen_geometry.h"
#include "geometry/screen_geometry_hooks.h"
#include "model/dravel.h"
#include "model/messages.h"
#include "model/region_redraw.h"
#include "model/render_hooks.h"
#include "model/shell_hooks.h"
#include "platform/motion_loop.h"
#include "render/markup/text_device.h"
#include "render/offworld.h"
#include "render/selection_marks.h"
#include "render/text_styles.h"

namespace vistrel {

// DragLabel sets both offsets at the press and ComputeLabelPosition adds them to each mouse
// position. They keep their last values after the drag, so a call outside a drag works with the
// offsets of the previous one.
int16_t LabelClickOffsetX = 0;
int16_t LabelClickOffsetY = 0;

namespace {

// Half open, as Windows rectangles are: left and top belong to it, right and bottom do not. With
// left 10, right 20 and widen 3, x hits from 7 to 22.
bool InRect(const RECT& r, POINT p, int widen = 0)
{
    return p.x >= r.left - widen && p.x < r.right + widen && p.y >= r.top - widen && p.y < r.bottom + widen;
}

// The range is symmetric and leaves out -32768, so a clamped value can be negated and still fit.
// Callers add in 64 bits first, so a sum cannot overflow before it is limited.
int16_t Clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32767, 32767)); }

int Round(double v)
{
    // Written as a negated comparison so that NaN, which fails each comparison, also gives -32767
    // and never reaches lround.
    if (!(v > -32767.0))
        return -32767;
    if (!(v < 32767.0))
        return 32767;
    return static_cast<int>(std::lround(v));
}

// The fields in which an object keeps its label's place, whatever its kind.
struct LabelPlacement {
    // Fields that a kind does not use stay 0, so two snapshots of one object differ just where its
    // own placement fields differ.
    int16_t offsetX = 0, offsetY = 0;
    float parameter = 0, dirX = 0, dirY = 0;
    bool operator==(const LabelPlacement&) const = default;
};

// DragLabel takes one snapshot before the drag and one after it; their comparison is its result.
LabelPlacement PlacementOf(const GeoObject* obj)
{
    LabelPlacement l;
    switch (obj->kind) {
    case okPoint:
        l.offsetX = AsPoint(obj)->labelOffsetX;
        l.offsetY = AsPoint(obj)->labelOffsetY;
        break;
    case okStraight:
    case okAxis:
        l.parameter = AsStraight(obj)->labelParameter;
        l.offsetX = AsStraight(obj)->labelOffsetX;
        l.offsetY = AsStraight(obj)->labelOffsetY;
        break;
    case okCircle:
        l.dirX = AsCircle(obj)->labelDirX;
        l.dirY = AsCircle(obj)->labelDirY;
        break;
    case okArc:
    case okArcInterior:
        l.parameter = AsArc(obj)->labelParameter;
        l.dirX = AsArc(obj)->labelDirX;
        l.dirY = AsArc(obj)->labelDirY;
        break;
    case okInterior:
        // One read thus serves both forms of interior: the parameter of a polygon and the x
        // direction of a circle.
        l.parameter = AsInterior(obj)->labelParameter;   // the same bytes as a circle's labelDirX
        l.dirY = AsInterior(obj)->labelDirY;
        break;
    default:
        break;
    }
    return l;
}

// Each axis is limited on its own, so p stays in a box around centre, not in an ellipse. With
// centre.x 100 and bx 29, a p.x of 150 becomes 129.
void Limit(POINT& p, POINT centre, int bx, int by)
{
    p.x = Clamp16(std::clamp<int64_t>(p.x, int64_t(centre.x) - bx, int64_t(centre.x) + bx));
    p.y = Clamp16(std::clamp<int64_t>(p.y, int64_t(centre.y) - by, int64_t(centre.y) + by));
}

} // namespace

// One walk over the list settles the priorities. A label hit returns at once, even after a point
// was found; the first point hit ends the search for anything but labels; another object hit is
// just remembered and may be replaced later.
bool FindObjectOrLabelAt(Dravel& drawing, POINT p, GeoObject*& obj, bool& labelHit)
{
    obj = nullptr;
    labelHit = false;
    bool lookingForPoints = true;
    const int margin = std::abs(PointHitMargin);
    for (GeoObject* o = drawing.objects; o; o = o->next) {
        if (!o->defined || o->hidden)
            continue;
        if (o->labelShown) {
            RECT r;
            GetLabelRect(*o, r);
            if (InRect(r, p)) {
                obj = o;
                labelHit = true;
                return true;
            }
        }
        // A point has been found, so the rest of the list is searched for labels alone.
        if (!lookingForPoints)
            continue;
        switch (o->kind) {
        case okPoint:
            if (InRect(o->bounds, p, margin)) {
                obj = o;
                lookingForPoints = false;
            }
            break;
        case okText:
        case okStraight:
        case okCircle:
        case okTable:
        case okInterior:
        case okArc:
        case okArcInterior:
        case okAxis:
            // The search goes on after this hit: a later object overwrites obj, and so does a
            // later point.
            if (HitTestObject(*o, p))
                obj = o;
            break;
        default:
            break;
        }
    }
    return obj != nullptr;
}

// Works in two stages: the first switch moves p to a permitted centre for the kind of object, the
// second stores that centre in the object's own terms. Values found in the first stage (anchor,
// parameter, interiorD) are needed in the second.
void ComputeLabelPosition(GeoObject* obj, POINT& p)
{
    if (!obj)
        return;
    // The half sizes below are read from the object, so the label must have been measured first.
    render::EnsureLabelMeasured(obj);
    const int halfW = obj->labelWidth / 2;
    const int halfH = obj->labelHeight / 2;
    // From the mouse to the corner by the click offset, then to the centre by half the size. A 40
    // by 16 label at (100, 50) pressed at (110, 55) has offsets -10 and -5, which gives the centre
    // (120, 58).
    p.x = Clamp16(int64_t(p.x) + LabelClickOffsetX + halfW);
    p.y = Clamp16(int64_t(p.y) + LabelClickOffsetY + halfH);
    RECT current;
    GetLabelRect(*obj, current);
    const int bx = halfW + kLabelSlackX;
    const int by = halfH + kLabelSlackY;
    POINT anchor{};
    float parameter = 0;
    int16_t interiorD = 0;
    switch (obj->kind) {
    case okPoint:
        Limit(p, AsPoint(obj)->screenPos, bx, by);
        break;
    case okStraight:
    case okAxis: {
        const StraightObject& s = *AsStraight(obj);
        int dx, dy;
        // A flat line: the label leaves it mainly up or down, and dx follows in proportion. With
        // bx 29, by 13, slope 0.2 and the label 10 below the line, dy is 10 and dx is 22, turned
        // to -22 because the line falls to the right.
        if (s.screenDx != 0 && std::fabs(s.slope) <= double(by) / bx) {
            dy = p.y - Round(double(p.x) * s.slope + s.intercept);
            dx = Round(double(bx) * dy / by);
            if (s.slope > 0)
                dx = -dx;
        } else {
            // A vertical line has no usable slope, so its x comes from the start point instead of
            // a division.
            int lineX = s.screenDx == 0 || s.slope == 0 ? s.screenPos.x : Round((p.y - s.intercept) / s.slope);
            dx = p.x - lineX;
            dy = Round(double(by) * dx / bx);
            if (s.slope > 0)
                dy = -dy;
        }
        // The offset is cut to the box before projecting, so a mouse far from the line still
        // leaves the label next to it.
        dx = std::clamp(dx, -bx, bx);
        dy = std::clamp(dy, -by, by);
        anchor = ProjectOnStraightInt(POINT{Clamp16(p.x - dx), Clamp16(p.y - dy)}, *obj);
        // At an end point the label may go anywhere in the box around it; elsewhere it is tied to
        // the anchor by (dx, dy) and slides along the line.
        if (PointsEqual(anchor, s.screenPos) || PointsEqual(anchor, s.screenPos2))
            Limit(p, anchor, bx, by);
        else
            p = POINT{Clamp16(int64_t(anchor.x) + dx), Clamp16(int64_t(anchor.y) + dy)};
        break;
    }
    case okCircle: {
        // A copy with a larger radius is projected on, so the centre lands outside the curve by
        // the gap while the object keeps its own radius.
        CircleObject wider = *AsCircle(obj);
        wider.screenRadius = Clamp16(int64_t(wider.screenRadius) + kLabelCircleGap);
        p = ProjectOnCircleInt(wider, p);
        break;
    }
    case okTable:
    case okButton:
        return;
    case okInterior: {
        const InteriorObject& in = *AsInterior(obj);
        const POINT* v = InteriorScreenVertices(&in);
        if (in.isCircle) {
            if (in.vertexCount < 2)
                return;
            double vx = double(p.x) - v[0].x, vy = double(p.y) - v[0].y;
            // v[0] is the centre and v[1] gives the radius by its x. With a radius of 41 the
            // distance is 50, and a mouse at (60, 80) from the centre is drawn in to (30, 40).
            interiorD = Clamp16(int64_t(v[1].x) - v[0].x + kLabelCircleGap);
            double len = std::sqrt(vx * vx + vy * vy);
            if (len == 0)
                p = v[1];
            else
                p = POINT{Clamp16(v[0].x + Round(vx * interiorD / len)), Clamp16(v[0].y + Round(vy * interiorD / len))};
        } else {
            RealPoint foot;
            ProjectOnPolygon(p, *obj, parameter, false, foot);
            // The label point is computed from the parameter that is stored later, so the centre
            // returned and the stored place agree.
            p = geohooks::GetPolygonLabelPoint(*obj, parameter);
        }
        break;
    }
    case okArc:
    case okArcInterior: {
        ArcObject wider = *AsArc(obj);
        wider.screenRadius = Clamp16(int64_t(wider.screenRadius) + kLabelCircleGap);
        RealPoint m{float(p.x), float(p.y)}, out{};
        ProjectOnArcInterior(m, wider, parameter, false, out);
        RealPointToPoint(out, p);
        break;
    }
    default:
        break;
    }
    // An unmoved centre stores nothing. Otherwise rounding could alter the fields of a label that
    // stayed in place, and DragLabel would report a change.
    if (p.x == current.left + halfW && p.y == current.top + halfH)
        return;
    switch (obj->kind) {
    case okPoint: {
        PointObject& pt = *AsPoint(obj);
        pt.labelOffsetX = Clamp16(int64_t(p.x) - pt.screenPos.x);
        pt.labelOffsetY = Clamp16(int64_t(p.y) - pt.screenPos.y);
        break;
    }
    case okStraight:
    case okAxis: {
        StraightObject& s = *AsStraight(obj);
        // The larger component is the divisor, which avoids dividing by zero on vertical or
        // horizontal lines. With dx 200, dy 50 and an anchor 50 right of the start, the parameter
        // is 0.25.
        s.labelParameter = std::fabs(s.dy) > std::fabs(s.dx) ? (anchor.y - s.screenPos.y) / s.dy
                                                             : (anchor.x - s.screenPos.x) / s.dx;
        s.labelOffsetX = Clamp16(int64_t(p.x) - anchor.x);
        s.labelOffsetY = Clamp16(int64_t(p.y) - anchor.y);
        break;
    }
    case okCircle: {
        CircleObject& c = *AsCircle(obj);
        // Dividing by the widened radius stores a direction of length about 1, free of the
        // circle's size.
        float r = float(c.screenRadius) + kLabelCircleGap;
        c.labelDirX = (p.x - c.screenPos.x) / r;
        c.labelDirY = (p.y - c.screenPos.y) / r;
        break;
    }
    case okInterior: {
        InteriorObject& in = *AsInterior(obj);
        if (in.isCircle) {
            const POINT* v = InteriorScreenVertices(&in);
            in.labelDirX = float(p.x - v[0].x) / interiorD;
            in.labelDirY = float(p.y - v[0].y) / interiorD;
        } else {
            in.labelParameter = parameter;
        }
        break;
    }
    case okArc:
    case okArcInterior: {
        ArcObject& a = *AsArc(obj);
        a.labelParameter = parameter;
        // A direction is kept just for parameters strictly between 1 and 2; for others labelDirX
        // is cleared and labelDirY is left as it was.
        if (parameter > 1.0f && parameter < 2.0f) {
            float r = float(a.screenRadius) + kLabelCircleGap;
            a.labelDirX = (p.x - a.screenPos.x) / r;
            a.labelDirY = (p.y - a.screenPos.y) / r;
        } else {
            a.labelDirX = 0.0f;
        }
        break;
    }
    default:
        break;
    }
}

// The raster operation is an exclusive-nor: white in the image leaves the screen alone, black
// inverts it. Drawing twice at one place restores the screen, so each draw needs a matching second
// one.
void DrawLabelDragImage(const Bitmap& image, const GeoObject* obj, POINT centre)
{
    if (!WindowDC || image.IsNull() || !obj)
        return;
    render::EnsureLabelMeasured(obj);
    // Four pixels are the 3 by which the label's rectangle was widened for the frame and the 1
    // added at the left and top.
    int x = centre.x - obj->labelWidth / 2 - 4;
    int y = centre.y - obj->labelHeight / 2 - 4;
    WindowDC->BlitBitmap(x, y, image.Width(), image.Height(), image, 0, 0, kDragImageRop);
}

bool DragLabel(WindowHandle pane, GeoObject* obj)
{
    if (!obj || obj->kind == okTable || obj->kind == okButton || !obj->labelShown)
        return false;
    const LabelPlacement before = PlacementOf(obj);
    MotionLoop& loop = CurrentMotionLoop();
    RECT r;
    GetLabelRect(*obj, r);
    const POINT press = loop.CursorPosition();
    LabelClickOffsetX = Clamp16(int64_t(r.left) - press.x);
    LabelClickOffsetY = Clamp16(int64_t(r.top) - press.y);
    RECT wide{Clamp16(r.left - 3), Clamp16(r.top - 3), Clamp16(r.right + 3), Clamp16(r.bottom + 3)};
    {
        // The label is taken off the screen before the image appears. labelShown is cleared just
        // for this redraw and gets its old value back, since it is not a plain flag here.
        render::HiliteSelection();
        EraseRect(wide);
        const uint8_t shown = obj->labelShown;
        obj->labelShown = 0;
        RedrawObjectsInRect(wide, false);
        obj->labelShown = shown;
        render::HiliteSelection();
    }
    // The image: the label in a frame, one pixel more on the left and top.
    const int width = wide.right - wide.left + 1;
    const int height = wide.bottom - wide.top + 1;
    std::unique_ptr<DeviceContext> memory = WindowDC ? WindowDC->CreateCompatibleDC() : nullptr;
    Bitmap image = memory && width > 0 && height > 0 ? WindowDC->CreateCompatibleBitmap(width, height) : Bitmap();
    // Without an image the drag is skipped, but control still reaches the redraw at the end, which
    // brings the erased label back.
    if (!memory || image.IsNull()) {
        ShowErrorMessage(20);
    } else {
        memory->SelectBitmap(image);
        // DrawLabel is to paint into the memory bitmap, so CurrentDC is exchanged for a while; it
        // must be put back before objects are redrawn on the screen.
        DeviceContext* saved = CurrentDC;
        CurrentDC = memory.get();
        // The shifted origin lets the label be drawn with its usual coordinates: wide.left - 1
        // falls on the bitmap's column 0.
        memory->SetWindowOrg(DevPoint{wide.left - 1, wide.top - 1});
        memory->FillRect(DevRect{wide.left - 1, wide.top - 1, wide.right, wide.bottom}, Brush::Solid(kWhite));
        DrawLabel(obj);
        Pen oldPen = memory->SelectPen(Pen::Solid(kBlack, 2));
        Brush oldBrush = memory->SelectBrush(Brush::Null());
        memory->Rectangle(DevRect{wide.left, wide.top, wide.right, wide.bottom});
        memory->SelectPen(oldPen);
        memory->SelectBrush(oldBrush);
        CurrentDC = saved;
        memory->SelectBitmap(Bitmap());

        POINT last = loop.CursorPosition();
        ComputeLabelPosition(obj, last);
        DrawLabelDragImage(image, obj, last);
        loop.Capture(pane);
        MotionEvent event;
        for (;;) {
            if (!loop.TakeMouseMessage(event, false)) {
                // Nothing waiting and the button is up: the release was missed.
                if (!loop.IsButtonDown())
                    break;
                continue;
            }
            // The release position is not used; the label stays where the last move put it.
            if (event.kind == MotionEventKind::buttonUp)
                break;
            POINT at = event.position;
            ComputeLabelPosition(obj, at);
            // The old image is removed and the new one drawn just when the permitted centre
            // changes, so a mouse moving beyond the limits causes no flicker.
            if (!PointsEqual(at, last)) {
                DrawLabelDragImage(image, obj, last);
                DrawLabelDragImage(image, obj, at);
                last = at;
            }
        }
        loop.ReleaseCapture();
        DrawLabelDragImage(image, obj, last);
    }
    render::HiliteSelection();
    RECT now;
    // The rectangle is asked for again because the placement fields may have changed during the
    // drag.
    GetLabelRect(*obj, now);
    RedrawObjectsInRect(now, false);
    render::HiliteSelection();
    return !(PlacementOf(obj) == before);
}

} // namespace vistrel
