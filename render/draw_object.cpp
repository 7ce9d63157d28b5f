#include "render/draw_object.h"

#include <new>
#include <vector>

#include "geometry/moving_redraw.h"
#include "model/dravel.h"
#include "model/numeric_helpers.h"
#include "model/shell_hooks.h"
#include "render/markup/text_device.h"
#include "render/object_colours.h"
#include "render/offworld.h"
#include "render/selection_marks.h"
#include "render/text_styles.h"

namespace vistrel {

int16_t InteriorRop = kInteriorRopMask;

namespace {

// An arc no longer than this (angular extent in eighths of a turn times the
// radius, i.e. 2 pixels) is too short to draw.
constexpr float kShortestArc = 2.54647908947032f;

bool ThickKind(uint8_t kind)
{
    switch (kind) {
    case okStraight:
    case okCircle:
    case okTable:
    case okButton:
    case okArc:
    case okCurveLocus:
    case okPointLocus:
        return true;
    default:
        return false;
    }
}

bool DottedKind(uint8_t kind)
{
    return kind == okStraight || kind == okCircle || kind == okArc || kind == okCurveLocus;
}

bool ColouredKind(uint8_t kind)
{
    switch (kind) {
    case okPoint:
    case okStraight:
    case okCircle:
    case okTable:
    case okInterior:
    case okButton:
    case okArc:
    case okArcInterior:
    case okCurveLocus:
    case okPointLocus:
        return true;
    default:
        return false;
    }
}

bool ColourDisplayNow()
{
    return ColourDisplay != 0;
}

int ThickPenWidthNow()
{
    return ThickPenWidth;
}

bool PointsHollowNow() { return motiondisplay::SelectionDragging(); }

// The null brush, read from memory where it has long been: one made on the
// spot is stored field by field just before the device copies it whole, and
// that copy waits for the stores (thousands of points at every drag step).
const Brush kNullBrush = Brush::Null();

DevRect ToDev(const RECT& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

DevPoint ScreenOf(RealPoint p)
{
    POINT s;
    RealPointToPoint(p, s);
    return {s.x, s.y};
}

void Call(const std::function<void(GeoObject*)>& f, GeoObject* obj)
{
    if (f)
        f(obj);
}

// Brush origin of an interior's fill: the pane's screen position, so that
// patterned fills line up between the window and the off-screen world.
void SetInteriorBrushOrigin(DeviceContext& dc, uint8_t shade)
{
    POINT origin = PaneScreenOrigin();
    int x = origin.x;
    int y = origin.y;
    if (&dc != WindowDC && (y & 1) != 0)
        y += 1;
    switch (shade) {
    case 0:
        dc.SetBrushOrg({x & 7, y & 7});
        break;
    case 1:
        dc.SetBrushOrg({(x + 1) & 7, y & 7});
        break;
    case 2:
        dc.SetBrushOrg({x & 7, (y + 2) & 7});
        break;
    default:
        dc.SetBrushOrg({(x + 1) & 7, (y + 1) & 7});
        break;
    }
}

// The interior's own brush and InteriorRop for the time of one fill, unless
// the caller's brush is used.
class InteriorBrush {
public:
    InteriorBrush(DeviceContext& dc, const GeoObject& obj, bool brushGiven)
        : dc_(dc), own_(!EraseMode && !brushGiven)
    {
        if (!own_)
            return;
        previousRop_ = dc.SetRop2(static_cast<Rop2>(InteriorRop));
        SetInteriorBrushOrigin(dc, obj.styleByte & 3);
        previousBrush_ = dc.SelectBrush(Brush::Solid(ObjectColourOf(obj.styleByte)));
    }
    ~InteriorBrush()
    {
        if (!own_)
            return;
        dc_.SelectBrush(previousBrush_);
        dc_.SetRop2(previousRop_);
    }
    InteriorBrush(const InteriorBrush&) = delete;
    InteriorBrush& operator=(const InteriorBrush&) = delete;

private:
    DeviceContext& dc_;
    bool own_;
    Rop2 previousRop_ = Rop2::CopyPen;
    Brush previousBrush_;
};

// hollow: PointsHollowNow(), asked once by the caller.
void DrawPoint(DeviceContext& dc, GeoObject* obj, bool hollow, bool& labelAllowed)
{
    POINT s = AsPoint(obj)->screenPos;
    // Points far outside the drawing (kept at the screen limit) show nothing.
    if (s.x >= 10000 || s.x <= -10000 || s.y >= 10000 || s.y <= -10000) {
        labelAllowed = false;
        return;
    }
    DevRect box{s.x - 2, s.y - 2, s.x + 3, s.y + 3};
    if (hollow) {
        dc.Ellipse(box);
        return;
    }
    dc.SelectBrush(BackgroundBrush);
    dc.Ellipse(box);
    dc.SelectBrush(kNullBrush);
}

void DrawArc(DeviceContext& dc, GeoObject* obj)
{
    dc.SelectBrush(kNullBrush);
    const ArcObject& arc = *AsArc(obj);
    // (Not greater also refuses an arc whose geometry is not a number.)
    if (!((arc.startAngle - arc.endAngle) * arc.radius > kShortestArc))
        return;
    DevPoint start = ScreenOf(arc.startPoint);
    DevPoint end = ScreenOf(arc.endPoint);
    if (arc.radius > 32767 || !dc.Arc(ToDev(arc.circleRect), start, end)) {
        if (auto& f = GetDrawServices().drawLargeCurve)
            f(obj, true);
    }
}

} // namespace

VISTREL_SERVICE_TABLE(DrawServices, GetDrawServices)

static void DrawObjectAsked(GeoObject* obj);

// Drawing can wait: without memory for it the picture stays as it is, and
// the operation that asked is taken back and the window repainted (the
// failure is counted, shell/operation_guard.h).
void DrawObject(GeoObject* obj)
{
    // A figure is drawn object after object down its list, and each object
    // lies somewhere else in memory: the one after the next is asked for
    // while this one is drawn (its kind, flags and screen geometry span these
    // lines), the next having been asked for at the one before.
    if (obj != nullptr && obj->next != nullptr) {
        const GeoObject* ahead = obj->next->next != nullptr ? obj->next->next : obj->next;
        const char* lines = reinterpret_cast<const char*>(ahead);
        for (int line = 0; line < 5; ++line)
            __builtin_prefetch(lines + 64 * line);
    }
    try {
        DrawObjectAsked(obj);
    } catch (const std::bad_alloc&) {
    }
}

static void DrawObjectAsked(GeoObject* obj)
{
    if (obj == nullptr || CurrentDC == nullptr)
        return;
    if (!obj->defined || obj->hidden)
        return;
    DeviceContext& dc = *CurrentDC;
    bool labelAllowed = true;
    const uint8_t kind = obj->kind;
    // A filled point selects its own brush and leaves the null brush behind:
    // the brush is set here only for the other kinds (thousands of points
    // are drawn at every step of a drag).
    const bool filledPoint = kind == okPoint && !PointsHollowNow();
    if (!filledPoint)
        dc.SelectBrush(kNullBrush);

    int width = 0;
    PenStyle style = PenStyle::Solid;
    if (kind != okPoint) {
        if (obj->lineWeight == lwThick && ThickKind(kind))
            width = ThickPenWidthNow();
        if (obj->lineWeight == lwDashed && DottedKind(kind))
            style = PenStyle::Dot;
    }

    ColourRef colour = kBlack;
    if (EraseMode) {
        const ColourRef window = GetSysColour(SysColour::Window);
        colour = window;
        dc.SelectBrush(BackgroundBrush);
        dc.SetTextColour(window);
    } else {
        if (ColourDisplayNow() && ColouredKind(kind))
            colour = ObjectLineColour(obj->styleByte);
        dc.SetTextColour(kBlack);
    }
    const Pen pen{style, width, colour};
    const Pen previousPen = dc.SelectPen(pen);

    // The services are asked for only by the kinds that call them: the
    // points of a drag need none.
    switch (kind) {
    case okText:
        DrawCaption(obj);
        break;
    case okPoint:
        DrawPoint(dc, obj, !filledPoint, labelAllowed);
        break;
    case okStraight: {
        const StraightObject& s = *AsStraight(obj);
        dc.MoveTo({s.drawStart.x, s.drawStart.y});
        dc.LineTo({s.drawEnd.x, s.drawEnd.y});
        break;
    }
    case okCircle:
        dc.SelectBrush(kNullBrush);
        if (!dc.Ellipse(ToDev(obj->bounds)) && GetDrawServices().drawLargeCurve)
            GetDrawServices().drawLargeCurve(obj, false);
        break;
    case okTable:
        Call(GetDrawServices().drawTableCells, obj);
        break;
    case okInterior:
        DrawInterior(obj, false);
        break;
    case okButton:
        DrawActionButton(obj, kButtonIconSize, kButtonIconSize);
        break;
    case okPicture:
        Call(GetDrawServices().drawOleObject, obj);
        break;
    case okArc:
        DrawArc(dc, obj);
        break;
    case okArcInterior:
        DrawArcInterior(obj, false);
        break;
    case okCoordSystem:
        if (CurrentDravel != nullptr && GetDrawServices().drawGrid)
            GetDrawServices().drawGrid(obj, CurrentDravel->visibleRect, true);
        break;
    case okAxis:
        if (CurrentDravel != nullptr && GetDrawServices().drawAxis)
            GetDrawServices().drawAxis(obj, CurrentDravel->visibleRect);
        break;
    case okCurveLocus:
    case okPointLocus:
        Call(GetDrawServices().drawLocusSamples, obj);
        break;
    default:
        break;
    }

    // The pen held before is put back, but a point's drawing leaves the pen
    // alone and the points of a drag are drawn one after another with the
    // same pen: where the pen held before is ours, it is still selected.
    if (kind != okPoint || !(previousPen == pen))
        dc.SelectPen(previousPen);
    if (EraseMode)
        dc.SetTextColour(kBlack);
    // Whatever a kind's drawing selected, callers find the null brush. A
    // hollow point outside erasing selected none after the one above.
    const bool brushStillNull = kind == okPoint && !filledPoint && !EraseMode;
    if ((!filledPoint || !labelAllowed) && !brushStillNull)
        dc.SelectBrush(kNullBrush);
    if (obj->labelShown && labelAllowed)
        DrawLabel(obj);
}

void DrawInterior(GeoObject* obj, bool brushGiven)
{
    if (obj == nullptr || CurrentDC == nullptr)
        return;
    DeviceContext& dc = *CurrentDC;
    // Interiors have no outline; the caller puts its own pen back.
    dc.SelectPen(Pen::Null());
    InteriorBrush brush(dc, *obj, brushGiven);
    InteriorObject& in = *AsInterior(obj);
    if (in.isCircle) {
        const RECT& b = obj->bounds;
        dc.Ellipse({b.left, b.top, b.right + 1, b.bottom + 1});
        return;
    }
    if (in.vertexCount < 1)
        return;
    const POINT* v = InteriorScreenVertices(&in);
    std::vector<DevPoint> points(static_cast<size_t>(in.vertexCount));
    for (int i = 0; i < in.vertexCount; ++i)
        points[static_cast<size_t>(i)] = {v[i].x, v[i].y};
    dc.Polygon(points);
}

void DrawArcInterior(GeoObject* obj, bool brushGiven)
{
    if (obj == nullptr || CurrentDC == nullptr)
        return;
    DeviceContext& dc = *CurrentDC;
    dc.SelectPen(Pen::Null());
    InteriorBrush brush(dc, *obj, brushGiven);
    const ArcObject& arc = *AsArc(obj);
    if (!((arc.startAngle - arc.endAngle) * arc.radius > kShortestArc))
        return;
    const bool sector = obj->typeId == tiSector;
    const DrawServices& services = GetDrawServices();
    // Beyond the device's coordinates (and when the device refuses) the
    // program fills the shape itself.
    bool filled = false;
    if (arc.radius < 32767) {
        DevPoint start = ScreenOf(arc.startPoint);
        DevPoint end = ScreenOf(arc.endPoint);
        filled = sector ? dc.Pie(ToDev(arc.circleRect), start, end) : dc.Chord(ToDev(arc.circleRect), start, end);
    }
    if (filled)
        return;
    if (sector)
        Call(services.fillLargeSector, obj);
    else if (services.drawLargeCurve)
        services.drawLargeCurve(obj, true);
}

} // namespace vistrel
