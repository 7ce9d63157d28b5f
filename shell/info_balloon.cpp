/*
 * Shows an object's explanation in a speech balloon and takes it down again. ShowObjectBalloon
 * formats the text, has FitBalloonText choose a wrapped size and PlaceBalloon one of four places
 * around the anchor, then paints the shape and the text over it. Nothing keeps the pixels
 * underneath, so BalloonRect remembers the area and EraseHoverBalloon has it repainted. Showing
 * sets the imBalloonShown bit and erasing clears it; both functions are reached through hooks that
 * InstallBalloonServices fills.
 */
#include "shell/info_balloon.h"

#include <array>
#include <cmath>
#include <string>

#include "commands/mouse_tools.h"
#include "geometry/moving_redraw.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/shell_hooks.h"
#include "render/markup/text_device.h"
#include "render/text_styles.h"
#include "shell/interaction_modes.h"
#include "shell/object_explanation.h"
#include "shell/preferences.h"

namespace vistrel {

RECT BalloonRect{};

namespace {

// An '&' of a label is shown as it is.
constexpr uint32_t kBalloonTextFlags =
    DrawTextFlag::kWordBreak | DrawTextFlag::kExternalLeading | DrawTextFlag::kNoClip | DrawTextFlag::kNoPrefix;
constexpr int kMaxFitRounds = 64;

// Measures without drawing: the calculation flag makes DrawText grow the empty rectangle downwards
// to hold the wrapped text. The other flags are those of the real drawing, so both break lines
// alike.
int WrappedHeight(DeviceContext& dc, std::string_view text, int width)
{
    DevRect r{0, 0, width, 0};
    dc.DrawText(text, r, DrawTextFlag::kCalcRect | kBalloonTextFlags);
    return r.Height();
}

int AspectWidth(int lineHeight, int lines, double aspect)
{
    return static_cast<int>(std::lround(static_cast<double>(lineHeight) * lines * aspect));
}

struct OrientationInfo {
    int marginLeft, marginTop;
    int dx, dy;   // direction of the tail from its tip
};
// Indexed by BalloonOrientation, so the order must follow the enum values. The side with the tail
// has a margin of 15, the 10 of kBalloonTail plus 5, and the opposite side 5; together they make
// the 20 of kBalloonMargin.
constexpr std::array<OrientationInfo, 4> kOrientations{{
    {15, 5, +1, -1},   // above right: tip at the bottom left
    {15, 15, +1, +1},  // below right: tip at the top left
    {5, 15, -1, +1},   // below left: tip at the top right
    {5, 5, -1, -1},    // above left: tip at the bottom right
}};

int64_t VisibleArea(const DevRect& r, const RECT& visible)
{
    const DevRect v{visible.left, visible.top, visible.right, visible.bottom};
    const DevRect i = IntersectRects(r, v);
    return i.IsEmpty() ? 0 : int64_t{i.Width()} * i.Height();
}

} // namespace

DevSize FitBalloonText(DeviceContext& dc, std::string_view text, double aspect)
{
    DevRect line{0, 0, 0, 0};
    dc.DrawText(text, line, DrawTextFlag::kCalcRect | DrawTextFlag::kSingleLine | DrawTextFlag::kNoPrefix);
    const int oneLineWidth = line.Width();
    const int lh = std::max(1, line.Height());
    int n = static_cast<int>(std::lround(std::sqrt(oneLineWidth / (lh * aspect)))) + 1;
    bool shrunk = false;
    int width = AspectWidth(lh, n, aspect);
    for (int round = 0; round < kMaxFitRounds; ++round) {
        width = AspectWidth(lh, n, aspect);
        const int lines = WrappedHeight(dc, text, width) / lh;
        if (lines < n && n > 1) {
            --n;
            shrunk = true;
        } else if (lines > n) {
            ++n;
            // When one width is a step too wide and the next too narrow, n would swing between
            // them until the rounds ran out, so the search settles on the wider.
            if (shrunk) {
                width = AspectWidth(lh, n, aspect);
                break;
            }
        } else {
            break;
        }
    }
    DevRect r{0, 0, width, 0};
    dc.DrawText(text, r, DrawTextFlag::kCalcRect | kBalloonTextFlags);
    return {r.Width(), r.Height()};
}

BalloonPlacement PlaceBalloon(int width, int height, POINT anchor, const RECT& visible)
{
    const int bw = width + kBalloonMargin, bh = height + kBalloonMargin;
    // Each candidate is moved from the one before it.
    DevRect below{anchor.x + 5, anchor.y + 5, anchor.x + 5 + bw, anchor.y + 5 + bh};
    // For a text of 100 by 40 at anchor (200, 200) the balloon is 120 by 60: below right starts at
    // x 205 and below left ends at 195. The extra 10 in each move is the gap of 5 on both sides of
    // the anchor.
    DevRect belowLeft = below.Offset(-(bw + 10), 0);
    DevRect aboveLeft = belowLeft.Offset(0, -(bh + 10));
    DevRect aboveRight = aboveLeft.Offset(bw + 10, 0);
    const std::array<std::pair<DevRect, uint8_t>, 4> candidates{{
        {below, boBelowRight}, {belowLeft, boBelowLeft}, {aboveLeft, boAboveLeft}, {aboveRight, boAboveRight}}};
    BalloonPlacement best;
    int64_t bestArea = 0;
    const int64_t whole = int64_t{bw} * bh;
    for (const auto& [rect, orientation] : candidates) {
        const int64_t area = VisibleArea(rect, visible);
        // The strict comparison keeps the earlier candidate on a tie, and one with no visible area
        // is never placed.
        if (area > bestArea) {
            bestArea = area;
            best.placed = true;
            best.balloon = rect;
            best.orientation = orientation;
        }
        if (area == whole)
            break;
    }
    if (best.placed) {
        const OrientationInfo& o = kOrientations[best.orientation];
        best.text = {best.balloon.left + o.marginLeft, best.balloon.top + o.marginTop,
                     best.balloon.left + o.marginLeft + width, best.balloon.top + o.marginTop + height};
    }
    return best;
}

void DrawBalloonShape(DeviceContext& dc, const DevRect& r, uint8_t orientation)
{
    const OrientationInfo& o = kOrientations[orientation & 3];
    // The body leaves the tail's strip free on the two sides of its tip.
    DevRect body = r;
    if (o.dx > 0)
        body.left = r.left + kBalloonTail;
    else
        body.right = r.right - kBalloonTail;
    if (o.dy > 0)
        body.top = r.top + kBalloonTail;
    else
        body.bottom = r.bottom - kBalloonTail;

    const Rop2 rop = dc.SetRop2(Rop2::CopyPen);
    const Pen oldPen = dc.SelectPen(Pen::WhitePen());
    const Brush oldBrush = dc.SelectBrush(Brush::LightGrayBrush());
    // This body carries the fill, so it comes before the two drawn with a null brush. Shifted by a
    // pixel against each other, the three outlines leave a white line inside the black one at the
    // top left and a grey one at the bottom right.
    dc.RoundRect({body.left + 1, body.top + 1, body.right, body.bottom}, 20, 20);
    dc.SelectBrush(Brush::Null());
    dc.SelectPen(Pen::Solid(Rgb(128, 128, 128)));
    dc.RoundRect({body.left, body.top, body.right - 1, body.bottom - 1}, 20, 20);
    dc.SelectPen(Pen::BlackPen());
    dc.RoundRect(body, 20, 20);

    const int x = o.dx > 0 ? r.left : r.right, y = o.dy > 0 ? r.top : r.bottom;
    const DevPoint tail[3] = {{x + 21 * o.dx, y + 13 * o.dy}, {x, y}, {x + 13 * o.dx, y + 21 * o.dy}};
    // The tail is filled without a pen and after the body, which opens the black outline where the
    // two join.
    dc.SelectPen(Pen::Null());
    dc.SelectBrush(Brush::LightGrayBrush());
    dc.Polygon(tail, 3);
    dc.SelectPen(Pen::BlackPen());
    // Both edges stop on the body's outline; the one-pixel corrections are needed because a right
    // or bottom edge lies one past the last pixel drawn.
    dc.MoveTo({x + 17 * o.dx, y + 10 * o.dy - (o.dy < 0 ? 1 : 0)});
    dc.LineTo({x, y});
    dc.LineTo({x + 11 * o.dx - (o.dx > 0 ? 1 : 0), y + 18 * o.dy});
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
    dc.SetRop2(rop);
}

void ShowObjectBalloon(POINT point, GeoObject* object)
{
    DeviceContext* dc = CurrentDC;
    if (!dc || !object || !CurrentDravel)
        return;
    POINT anchor = object->kind == okPoint ? static_cast<PointObject*>(object)->screenPos : point;
    std::string text, name;
    FormatObjectExplanation(object, text, name);
    const LogFont oldFont = dc->SelectFont(StyleToLogFont(Prefs.defaultStyle));
    const DevSize size = FitBalloonText(*dc, text, kBalloonTextAspect);
    const BalloonPlacement place = PlaceBalloon(size.cx, size.cy, anchor, CurrentDravel->visibleRect);
    if (place.placed) {
        DrawBalloonShape(*dc, place.balloon, place.orientation);
        const BkMode mode = dc->SetBkMode(BkMode::Transparent);
        const ColourRef colour = dc->SetTextColour(kBlack);
        DevRect textRect = place.text;
        dc->DrawText(text, textRect, kBalloonTextFlags);
        dc->SetTextColour(colour);
        dc->SetBkMode(mode);
        BalloonRect = {static_cast<int16_t>(place.balloon.left), static_cast<int16_t>(place.balloon.top),
                       static_cast<int16_t>(place.balloon.right), static_cast<int16_t>(place.balloon.bottom)};
    } else {
        BalloonRect = {};
    }
    dc->SelectFont(oldFont);
    // The bit is set even when no place was found; the empty rectangle then tells
    // EraseHoverBalloon that there is nothing to repaint.
    InteractionModes = static_cast<uint16_t>(InteractionModes | imBalloonShown);
}

void EraseHoverBalloon()
{
    InteractionModes = static_cast<uint16_t>(InteractionModes & ~imBalloonShown);
    if (BalloonRect.right <= BalloonRect.left)
        return;
    MotionDisplayHooks& display = GetMotionDisplayHooks();
    // The hook takes the right and bottom edges in, the one pixel of the outline.
    if (display.invalidateRect)
        display.invalidateRect(BalloonRect);
    if (display.updateWindow)
        display.updateWindow();
    BalloonRect = {};
}

void InstallBalloonServices()
{
    GetMouseToolHooks().showObjectBalloon = ShowObjectBalloon;
    GetInteractionModeActions().eraseHoverBalloon = EraseHoverBalloon;
}

} // namespace vistrel
