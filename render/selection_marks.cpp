/*
 * Marks selected objects by inverting pixels, and draws object names, both into CurrentDC.
 * HiliteSelection walks the selection chain and hands each object to ToggleSelectionMarks, which
 * filters out what is not shown and picks a routine by kind. A second call cancels the first just
 * when it inverts the same pixels, so the object's geometry, line weight and visibility and the
 * view must not change between the two. DrawLabel is separate: it finds an anchor by kind, has the
 * label measured, then centres the text on the anchor. Both entry points swallow an out-of-memory
 * failure.
 */
#include "render/selection_marks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <numbers>
#include <string_view>

#include "geometry/hit_tests.h"
#include "geometry/points_on_paths.h"
#include "model/dravel.h"
#include "model/numeric_helpers.h"
#include "model/render_hooks.h"
#include "render/draw_object.h"
#include "render/markup/markup_layout.h"
#include "render/markup/text_device.h"
#include "render/offworld.h"
#include "render/text_styles.h"

namespace vistrel {

Bitmap PointMarkBitmap;
int16_t PointMarkSize = 9;
int16_t LabelGap = 9;

namespace {

using Ext = long double;

void InvertBox(DeviceContext& dc, int left, int top, int right, int bottom)
{
    dc.InvertRect({left, top, right, bottom});
}

// The 5 x 5 handle centred on p.
void InvertHandle(DeviceContext& dc, int x, int y)
{
    // The right and bottom edges are exclusive, so x - 2 to x + 3 covers five pixels with x in the
    // middle.
    InvertBox(dc, x - 2, y - 2, x + 3, y + 3);
}

void ToggleTextMarks(DeviceContext& dc, GeoObject* obj)
{
    const RECT& b = obj->bounds;
    dc.PatBlt({b.left, b.top, b.right, b.bottom}, kDstInvert);
    // A measurement is done after the plain inversion of its bounds. For a caption the squares
    // below are inverted a second time, which is what brings their colours back.
    if (AsText(obj)->isMeasurement)
        return;
    // Captions show four small squares in their unmarked colours.
    InvertBox(dc, b.left + 1, b.top + 1, b.left + 5, b.top + 5);
    // The four-pixel squares stay one pixel inside the bounds. With left 0 and right 20 they cover
    // columns 1 to 4 and 15 to 18, leaving columns 0 and 19 inverted as an outline.
    InvertBox(dc, b.right - 5, b.top + 1, b.right - 1, b.top + 5);
    InvertBox(dc, b.right - 5, b.bottom - 5, b.right - 1, b.bottom - 1);
    InvertBox(dc, b.left + 1, b.bottom - 5, b.left + 5, b.bottom - 1);
}

void TogglePointMark(DeviceContext& dc, GeoObject* obj)
{
    // Loaded on first use as well, so a mark can be drawn even if the start-up call has not been
    // made.
    if (PointMarkBitmap.IsNull())
        LoadPointMarkBitmap();
    // Black source pixels invert the screen, white ones leave it.
    const ColourRef text = dc.SetTextColour(kBlack);
    const ColourRef back = dc.SetBkColour(kWhite);
    // The mark starts two pixels left of and above the bounds. Its size comes from PointMarkSize,
    // which therefore has to agree with the bitmap that is loaded.
    dc.BlitBitmap(obj->bounds.left - 2, obj->bounds.top - 2, PointMarkSize, PointMarkSize, PointMarkBitmap, 0, 0,
                  kDSxn);
    // The colours belong to the shared context, and text drawn later would take on these values if
    // they were not put back.
    dc.SetBkColour(back);
    dc.SetTextColour(text);
}

void ToggleStraightMarks(DeviceContext& dc, GeoObject* obj)
{
    const StraightObject& s = *AsStraight(obj);
    for (POINT a : {s.labelAnchor1, s.labelAnchor2}) {
        // UpdateLineLabelAnchors sets both coordinates to 0x7FFF when nothing of the object is in
        // view, so testing x is enough. The handles sit at one third and two thirds of the visible
        // part, not at the ends.
        if (a.x != 0x7FFF)
            InvertHandle(dc, a.x, a.y);
    }
}

// Puts a 4 x 4 square on the top, bottom, left and right extremes of the bounding box. The far
// squares are the near ones moved by the height or width: with top 10 and bottom 50 the lower
// square runs from 48 to 52.
void ToggleCircleMarks(DeviceContext& dc, GeoObject* obj)
{
    const RECT& b = obj->bounds;
    const int mx = (b.left + b.right) / 2;
    const int my = (b.top + b.bottom) / 2;
    const int down = b.bottom - b.top;
    const int across = b.right - b.left;
    InvertBox(dc, mx - 2, b.top - 2, mx + 2, b.top + 2);
    InvertBox(dc, mx - 2, b.top - 2 + down, mx + 2, b.top + 2 + down);
    InvertBox(dc, b.left - 2, my - 2, b.left + 2, my + 2);
    InvertBox(dc, b.left - 2 + across, my - 2, b.left + 2 + across, my + 2);
}

void ToggleTableMarks(DeviceContext& dc, GeoObject* obj)
{
    const RECT& b = obj->bounds;
    // The box inverted depends on the line weight. To change the weight of a selected table, take
    // the marks off under the old weight and put them on again under the new one, or a strip of
    // inverted pixels stays behind.
    if (obj->lineWeight == lwThick)
        InvertBox(dc, b.left, b.top, b.right - 4, b.bottom - 4);
    else
        InvertBox(dc, b.left - 1, b.top - 1, b.right - 2, b.bottom - 2);
}

void ToggleButtonMarks(DeviceContext& dc, GeoObject* obj)
{
    const RECT& b = obj->bounds;
    // As with tables, the inset follows the line weight, so the weight must be the same for both
    // calls of a pair.
    const int less = obj->lineWeight == lwThick ? 4 : 3;
    InvertBox(dc, b.left + 1, b.top + 1, b.right - less, b.bottom - less);
}

// Redraws the interior with a diagonal hatch brush in a mode where black inverts the screen and
// white leaves it. Doing it twice restores the picture only if the hatch lines fall on the same
// pixels both times, which is why the brush origin is set explicitly.
void ToggleInteriorHatch(DeviceContext& dc, GeoObject* obj)
{
    const Pen pen = dc.CurrentPen();
    POINT pane = PaneScreenOrigin();
    // The phase is read only for okInterior, because an arc interior is not accessed through
    // AsInterior; it gets phase 0.
    const uint8_t phase = obj->kind == okInterior ? AsInterior(obj)->hatchPhase : 0;
    const DevPoint previousOrigin = dc.SetBrushOrg({phase + pane.x, pane.y});
    const Brush previousBrush = dc.SelectBrush(Brush::Hatch(HatchStyle::FDiagonal, kBlack));
    const Rop2 previousRop = dc.SetRop2(Rop2::NotXorPen);
    const uint8_t labelShown = obj->labelShown;
    // Switched off for the duration of the draw and put back afterwards, so the object's own
    // setting survives the toggle.
    obj->labelShown = 0;
    if (obj->kind == okInterior)
        DrawInterior(obj, true);
    else
        DrawArcInterior(obj, true);
    obj->labelShown = labelShown;
    // The context is shared with the rest of the drawing. If the inverting mode or the hatch brush
    // stayed selected, whatever is drawn next would use it.
    dc.SetRop2(previousRop);
    dc.SelectBrush(previousBrush);
    dc.SetBrushOrg(previousOrigin);
    dc.SelectPen(pen);
}

// Angle of p seen from the centre, y downwards (as the arc's points are placed).
Ext AngleFromCentre(RealPoint centre, RealPoint p)
{
    double angle = 0;
    // The third point lies 10 to the right of the centre, so angles are taken against the
    // direction of growing x.
    AngleBetweenVectors(p, centre, RealPoint{centre.x + 10, centre.y}, angle);
    return angle;
}

// Spreads handles evenly along the arc, running from its end angle up to its start angle, and
// skips those centred outside the view. The view therefore has to be the same when the marks are
// taken off again.
void ToggleArcMarks(DeviceContext& dc, GeoObject* obj)
{
    if (CurrentDravel == nullptr)
        return;
    const ArcObject& arc = *AsArc(obj);
    Ext a, b;
    if (arc.radius > 800) {
        // Far from the centre the stored eighths are too coarse for the marks.
        a = AngleFromCentre(arc.position, arc.endPoint);
        b = AngleFromCentre(arc.position, arc.startPoint);
        // Keeps the sweep positive when the arc passes the place where angles wrap. With a = 3.0
        // and b = -3.0, b becomes about 3.28 and the sweep 0.28.
        if (b < a)
            b += 2 * std::numbers::pi_v<Ext>;
    } else {
        // The stored angles are in eighths of a turn, so a value of 2 becomes pi / 2.
        a = arc.endAngle * std::numbers::pi_v<Ext> / 4;
        b = arc.startAngle * std::numbers::pi_v<Ext> / 4;
    }
    // Two handles for about every 400 pixels of arc length, and never fewer than two. A half turn
    // at radius 400 is 1257 long, which gives 3.14, rounded to 3, so six handles; a quarter turn
    // at radius 100 gives 0.39, rounded to 0, and is raised to two.
    int count = 2 * RoundToInt16Clamped(static_cast<float>((b - a) * arc.radius / 400));
    if (count < 2)
        count = 2;
    const Ext delta = (b - a) / count;
    const RECT& view = CurrentDravel->visibleRect;
    for (int i = 1; i <= count; ++i) {
        // The half step puts each handle in the middle of its piece, clear of the arc's end
        // points. A quarter turn with two handles has them at 22.5 and 67.5 degrees.
        const Ext theta = a + (i - 0.5L) * delta;
        const int y = RoundToInt16Clamped(static_cast<float>(std::sin(theta) * arc.radius + arc.position.y));
        if (y < view.top || y >= view.bottom)
            continue;
        const int x = RoundToInt16Clamped(static_cast<float>(std::cos(theta) * arc.radius + arc.position.x));
        if (x < view.left || x >= view.right)
            continue;
        InvertHandle(dc, x, y);
    }
}

int16_t Round16(Ext v)
{
    return RoundToInt16Clamped(static_cast<float>(v));
}

} // namespace

void LoadPointMarkBitmap()
{
    // Rows of 9 pixels, bit 7 of the first byte leftmost, 1 white: three white
    // pixels in each corner (the corner and its two neighbours).
    static const uint8_t kRows[9][2] = {
        {0xC1, 0x80}, {0x80, 0x80}, {0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00},
        {0x00, 0x00}, {0x00, 0x00}, {0x80, 0x80}, {0xC1, 0x80},
    };
    // The last argument is the length of a row in bytes: nine pixels need two.
    PointMarkBitmap = Bitmap::FromMonoBits(9, 9, &kRows[0][0], 2);
    PointMarkSize = 9;
}

void HiliteSelection()
{
    if (CurrentDravel == nullptr)
        return;
    for (GeoObject* obj = CurrentDravel->selection; obj != nullptr; obj = obj->selNext)
        ToggleSelectionMarks(obj);
}

static void ToggleSelectionMarksAsked(GeoObject* obj);

// Without memory the marks stay as they are; see DrawObject.
void ToggleSelectionMarks(GeoObject* obj)
{
    try {
        ToggleSelectionMarksAsked(obj);
    } catch (const std::bad_alloc&) {
    }
}

static void ToggleSelectionMarksAsked(GeoObject* obj)
{
    if (obj == nullptr || CurrentDC == nullptr)
        return;
    // An object that fails this test is left untouched, with any marks it has. Take the marks off
    // before hiding an object, making it undefined or setting SelectionMarksHidden.
    if (SelectionMarksHidden || obj->hidden || !obj->defined)
        return;
    DeviceContext& dc = *CurrentDC;
    const DrawServices& services = GetDrawServices();
    switch (obj->kind) {
    case okText:
        ToggleTextMarks(dc, obj);
        break;
    case okPoint:
        TogglePointMark(dc, obj);
        break;
    case okStraight:
    case okAxis:
        ToggleStraightMarks(dc, obj);
        break;
    case okCircle:
        ToggleCircleMarks(dc, obj);
        break;
    case okTable:
        ToggleTableMarks(dc, obj);
        break;
    case okButton:
        ToggleButtonMarks(dc, obj);
        break;
    case okInterior:
    case okArcInterior:
        ToggleInteriorHatch(dc, obj);
        break;
    case okPicture:
        // The service is optional; without one installed a selected picture shows no marks.
        if (services.invertOleObjectHandles)
            services.invertOleObjectHandles(obj);
        break;
    case okArc:
        ToggleArcMarks(dc, obj);
        break;
    case okCurveLocus:
    case okPointLocus:
        if (services.invertLocusHandles)
            services.invertLocusHandles(obj);
        break;
    default:
        break;
    }
}

// Finds the point on the edge, steps off it at right angles, and steps to the other side if that
// lands inside the polygon, so the winding of the vertices does not matter. For the square (0,0),
// (100,0), (100,100), (0,100) and t = 0.5 the edge point is (50,0) and the result (50,-8).
POINT GetPolygonLabelPoint(const GeoObject& interior, float t)
{
    const InteriorObject& in = *AsInterior(&interior);
    const int n = in.vertexCount;
    if (n < 1)
        return POINT{};
    const POINT* v = InteriorScreenVertices(&in);
    // A parameter from a damaged file is kept to the polygon's edges.
    Ext tt = std::isfinite(t) ? static_cast<Ext>(t) : 0;
    tt = std::clamp<Ext>(tt, 0, n);
    int i = static_cast<int>(tt);
    // At t = n the last edge is used with fraction 1, which ends at vertex 0. With four vertices
    // and t = 4, i becomes 3 and f becomes 1.
    if (i >= n)
        i = n - 1;
    const POINT p = v[i];
    const POINT q = v[i + 1 < n ? i + 1 : 0];
    const int b = q.x - p.x;
    const int c = q.y - p.y;
    // The sum of the two lengths stands in for the true length, so the step is 8 pixels for level
    // and upright edges but shorter for slanted ones: an edge of (100,100) gives 4 and 4, about
    // 5.7 pixels. Coinciding vertices would give 0, which is raised to 1 for the divisions below.
    int d = std::abs(b) + std::abs(c);
    if (d == 0)
        d = 1;
    const Ext f = tt - i;
    const int ex = p.x + Round16(f * b);
    const int ey = p.y + Round16(f * c);
    POINT candidate{static_cast<int16_t>(ex + (8 * c) / d), static_cast<int16_t>(ey - (8 * b) / d)};
    if (HitTestObject(interior, candidate))
        candidate = {static_cast<int16_t>(ex - (8 * c) / d), static_cast<int16_t>(ey + (8 * b) / d)};
    return candidate;
}

static void DrawLabelAsked(GeoObject* obj);

// Without memory the label stays as it is; see DrawObject.
void DrawLabel(GeoObject* obj)
{
    try {
        DrawLabelAsked(obj);
    } catch (const std::bad_alloc&) {
    }
}

static void DrawLabelAsked(GeoObject* obj)
{
    if (obj == nullptr || CurrentDC == nullptr)
        return;
    DeviceContext& dc = *CurrentDC;
    int x = 0, y = 0;
    bool table = false;
    switch (obj->kind) {
    case okPoint: {
        const PointObject& p = *AsPoint(obj);
        x = p.screenPos.x + p.labelOffsetX;
        y = p.screenPos.y + p.labelOffsetY;
        break;
    }
    case okStraight:
    case okAxis: {
        const StraightObject& s = *AsStraight(obj);
        // The parameter is a fraction of the object's vector. With parameter 0.5, dx 100, start 20
        // and offset 5, x is 50 + 20 + 5 = 75.
        x = RoundToInt16Clamped(s.labelParameter * s.dx) + s.screenPos.x + s.labelOffsetX;
        y = RoundToInt16Clamped(s.labelParameter * s.dy) + s.screenPos.y + s.labelOffsetY;
        break;
    }
    case okCircle: {
        const CircleObject& c = *AsCircle(obj);
        // The label centre sits LabelGap beyond the circle in the stored direction. With radius
        // 40, gap 9 and direction (1,0) it is 49 pixels right of the centre.
        const float g = static_cast<float>(c.screenRadius + LabelGap);
        x = RoundToInt16Clamped(g * c.labelDirX) + c.screenPos.x;
        y = RoundToInt16Clamped(g * c.labelDirY) + c.screenPos.y;
        break;
    }
    case okInterior: {
        const InteriorObject& in = *AsInterior(obj);
        if (in.isCircle) {
            // A circular interior uses its first two vertices as the centre and a point to the
            // right of it, whose x distance is the radius. With fewer than two there is nothing to
            // place the label by.
            if (in.vertexCount < 2)
                return;
            const POINT* v = InteriorScreenVertices(&in);
            const float g = static_cast<float>(v[1].x - v[0].x + LabelGap);
            x = RoundToInt16Clamped(g * in.labelDirX) + v[0].x;
            y = RoundToInt16Clamped(g * in.labelDirY) + v[0].y;
        } else {
            POINT a = GetPolygonLabelPoint(*obj, in.labelParameter);
            x = a.x;
            y = a.y;
        }
        break;
    }
    case okButton: {
        const RECT& b = obj->bounds;
        // Centres the label in the part right of the icon. With left 0, right 100, icon width 20
        // and text offset 2, x is 60 - 2 = 58.
        x = (b.left + ButtonIconWidth + b.right) / 2 - ButtonTextOffset;
        y = (b.top + b.bottom) / 2 - 1;
        break;
    }
    case okArc:
    case okArcInterior: {
        RealPoint at = AsArc(obj)->position;
        GetPointOnArc_REAL(*obj, AsArc(obj)->labelParameter, at, true);
        POINT s;
        RealPointToPoint(at, s);
        x = s.x;
        y = s.y;
        break;
    }
    case okTable:
        table = true;
        break;
    default:
        // Texts, pictures, coordinate systems and loci have no label place.
        return;
    }

    // Has to come before the label's width, height and ascent are used for centring below.
    render::EnsureLabelMeasured(obj);
    if (EraseMode)
        dc.SetTextColour(GetSysColour(SysColour::Window));
    const LogFont previousFont = dc.SelectFont(StyleToLogFont(obj->textStyle));
    const ObjectLabel& label = obj->label;
    if (table) {
        if (auto& f = GetDrawServices().drawTableHeaders)
            f(obj);
    } else if (label.hasSubscript) {
        // A working copy: the markup is drawn from a buffer of its own.
        char buffer[kLabelMarkupMax + 1];
        // The scan is bounded, so a markup that fills the field without a terminator still fits
        // the buffer, which has one byte more for its own.
        const size_t length = std::find(label.markup, label.markup + kLabelMarkupMax, '\0') - label.markup;
        std::copy(label.markup, label.markup + length, buffer);
        buffer[length] = '\0';
        // Markup is placed by its baseline, not its top. With y 100, ascent 12 and height 16 the
        // baseline is at 104, so the text spans 92 to 108 and is centred on y.
        DevPoint origin{x - obj->labelWidth / 2, y + obj->labelAscent - obj->labelHeight / 2};
        DrawMarkupText(dc, std::string_view(buffer, length), origin);
    } else {
        const size_t length = std::find(label.text, label.text + kLabelTextMax, '\0') - label.text;
        dc.TextOut({x - obj->labelWidth / 2, y - obj->labelHeight / 2}, std::string_view(label.text, length));
    }
    dc.SelectFont(previousFont);
    // The colour goes back to black, not to what was set before the call.
    if (EraseMode)
        dc.SetTextColour(kBlack);
}

} // namespace vistrel
