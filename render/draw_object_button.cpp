// The frame, shadow and icon of an action button.
#include <vector>

#include "model/payload_records.h"
#include "render/draw_object.h"
#include "render/markup/text_device.h"
#include "render/object_colours.h"

namespace vistrel {

namespace {

// Draws an action button into CurrentDC in three layers: a shadow with the caller's pen, a frame
// in the object's line colour, then an icon chosen by buttonType. Poly and Line are the primitives
// the icons are built from. While EraseMode is set, the frame pen takes the window colour and the
// caller's brush stays selected. The frame's pen and the icon's brush replace the caller's, which
// are put back at the end.
void Poly(DeviceContext& dc, std::initializer_list<DevPoint> points)
{
    std::vector<DevPoint> v(points);
    dc.Polygon(v);
}

void Line(DeviceContext& dc, int x0, int y0, int x1, int y1)
{
    dc.MoveTo({x0, y0});
    dc.LineTo({x1, y1});
}

} // namespace

void DrawActionButton(GeoObject* obj, int16_t iconWidth, int16_t iconHeight)
{
    if (obj == nullptr || CurrentDC == nullptr)
        return;
    DeviceContext& dc = *CurrentDC;
    const int w = iconWidth;
    const int h = iconHeight;
    int l = obj->bounds.left;
    int t = obj->bounds.top;
    int r = obj->bounds.right - 2;
    int b = obj->bounds.bottom - 2;

    // The shadow, with the caller's pen.
    dc.MoveTo({l + 1, b});
    dc.LineTo({r, b});
    dc.LineTo({r, t + 1});

    const bool thick = obj->lineWeight == lwThick;
    // An icon height of 11 gives a pen 2 wide on a thick button and 1 on a thin one.
    int p = thick ? h / 5 : h / 10;
    const ColourRef colour = EraseMode ? GetSysColour(SysColour::Window) : ObjectLineColour(obj->styleByte);
    const Pen previousPen = dc.SelectPen(Pen::Solid(colour, p));
    dc.Rectangle({l, t, r, b});

    // From here the four variables describe the icon box instead of the frame, so l must move
    // before r, and t before b.
    t = t + h / 2 - 1;
    l = l + h / 2 - 1;
    r = l + w;
    b = t + h;
    // The icon keeps thin lines on a thick button.
    p = h / 10;
    if (thick)
        dc.SelectPen(Pen::Solid(colour, p));

    const Brush previousBrush = dc.CurrentBrush();
    if (!EraseMode)
        dc.SelectBrush(Brush::BlackBrush());

    switch (AsButton(obj)->buttonType) {
    case abMove: {
        // With height 11, c is 5 and p is 1: the head spans t + 1 to t + 10, and the shaft lines
        // lie at t + 5 and t + 6.
        const int c = (b - t) / 2;
        Poly(dc, {{r - c + p, t + p}, {r, t + c}, {r, t + c + 1}, {r - c + p, t + 2 * c - p + 1}});
        const int y = t + c - (p >> 1);
        Line(dc, l + 1, y, r - p, y);
        Line(dc, l + 1, y + p, r - p, y + p);
        break;
    }
    case abShow:
    case abHide:
        b -= p;
        r -= p;
        // Only the brush tells the two triangles apart: filled for show, hollow for hide.
        if (AsButton(obj)->buttonType == abHide && !EraseMode)
            dc.SelectBrush(Brush::Null());
        Poly(dc, {{l, b}, {(r + l) / 2, t}, {r, b}});
        break;
    case abAnimate: {
        const int m = (t + b) / 2;
        const int s = 3 * p;
        r -= p;
        l += p;
        const int y1 = m - 2 * p + 1;
        Line(dc, l, y1, r, y1);
        Poly(dc, {{r, y1}, {r - s, y1 - s}, {r - s, y1}});
        const int y2 = m + 2 * p - 1;
        Line(dc, r, y2, l, y2);
        Poly(dc, {{l, y2}, {l + s, y2 + s}, {l + s, y2}});
        break;
    }
    case abSeries: {
        l += 2;
        r -= 2;
        b -= 2;
        // A shift of the 16-bit width, as the stored buttons were drawn.
        const int d = static_cast<uint16_t>(r - l) >> 1;
        for (int k = 0; k < 3; ++k) {
            // A box 11 wide leaves 7 after the insets, so d is 3 and the marks start at l, l + 3
            // and l + 6.
            const int x = l + k * d;
            Poly(dc, {{x, b - p}, {x + p, b - p}, {x + p, b}, {x, b}});
        }
        break;
    }
    default:
        break;
    }

    dc.SelectBrush(previousBrush);
    dc.SelectPen(previousPen);
}

} // namespace vistrel
