// Grids, axis ticks and numbers, and the underlay that keeps them beneath
// the other objects.
#include "render/grid_drawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "geometry/coord_system.h"
#include "geometry/coordinate_systems.h"
#include "geometry/grid_metrics.h"
#include "geometry/screen_geometry.h"
#include "model/dravel.h"
#include "model/geometry_hooks.h"
#include "model/messages.h"
#include "render/draw_object.h"
#include "render/markup/text_device.h"
#include "render/object_names.h"
#include "render/scaled_drawing.h"
#include "render/selection_marks.h"
#include "render/text_styles.h"

namespace vistrel {

namespace {

// Draws the coordinate grid as small crosses and the axes with ticks and numbers, on the screen or
// through a scaled mapping. DrawGrid and DrawAxis work from the system's origin and unitLength and
// from shared metrics such as MinGridSpacing and TickThresholds. The scaled versions change those
// values temporarily and then call the same two functions. The underlay pair draws system and axes
// first, hides them while the other objects are drawn, and then restores their flags, so Begin and
// End must be paired and not nested.
const ColourRef kGridGrey = Rgb(128, 128, 128);

// The hidden flags of the system, the x axis and the y axis while the underlay lasts.
std::array<uint8_t, 3> UnderlaySavedHidden{};

// The common rectangle is written even when the answer is false. Rectangles that only touch do not
// meet: 0 to 10 and 10 to 20 give left and right both 10.
bool RectsMeet(const RECT& a, const RECT& b, RECT& common)
{
    common.left = std::max(a.left, b.left);
    common.top = std::max(a.top, b.top);
    common.right = std::min(a.right, b.right);
    common.bottom = std::min(a.bottom, b.bottom);
    return common.left < common.right && common.top < common.bottom;
}

int Pixel(double v) { return RoundToInt16Clamped(static_cast<float>(v)); }

// Truncated toward zero, kept within what 32 bits hold.
int32_t Truncated(double v)
{
    // The negated comparison also catches a NaN, which becomes 0. Infinities end at the limits.
    if (!(v > -2147483647.0))
        return v != v ? 0 : -2147483647;
    if (v > 2147483647.0)
        return 2147483647;
    return static_cast<int32_t>(v);
}

void DrawGridCross(DeviceContext& dc, int x, int y)
{
    // Both ends included: a line leaves out its last pixel.
    dc.MoveTo({x - GridCrossArm, y});
    dc.LineTo({x + GridCrossArm + 1, y});
    dc.MoveTo({x, y - GridCrossArm});
    dc.LineTo({x, y + GridCrossArm + 1});
}

// Each squared component is capped at 2e9, reached about 44721 pixels away, so the sum can be 4e9
// and needs 64 bits.
int64_t GridSquaredDistance(double ox, double oy, int x, int y)
{
    const int64_t dy = static_cast<int64_t>(std::llround(std::clamp((y - oy) * (y - oy), 0.0, 2e9)));
    const int64_t dx = static_cast<int64_t>(std::llround(std::clamp((x - ox) * (x - ox), 0.0, 2e9)));
    return dx + dy;
}

// The ticks per unit and every how many ticks one is major.
struct Subdivision {
    int ticks;
    int majorEvery;
};

// u is the length of one unit in pixels; the thresholds are tested in order, so they must ascend.
// Numbers stand at every tenth tick, so the four cases number every 10, 5, 2 and 1 units.
Subdivision SubdivisionOf(double u)
{
    if (u < TickThresholds[0])
        return {1, 5};
    if (u < TickThresholds[1])
        return {2, 2};
    if (u < TickThresholds[2])
        return {5, 5};
    return {10, 5};
}

// What the scale functions of both axes share during one DrawAxis call. DrawAxis fills it by
// position, so a change in the order of the fields must be made there too.
struct AxisScale {
    DeviceContext& dc;
    const CoordSystemObject& cs;
    RECT clip;
    Subdivision sub;
    double sp;          // pixels between ticks
    LogFont font;
    TextMetrics metrics;
    bool polar;
};

void DrawNumberAt(AxisScale& s, int left, int top, const std::string& text)
{
    s.dc.TextOut({left, top}, text);
}

void DrawYAxisScale(AxisScale& s, const StraightObject& axis)
{
    const int x = axis.screenPos.x;
    s.dc.MoveTo({x, s.clip.top});
    s.dc.LineTo({x, s.clip.bottom});
    if (!(s.cs.unitLength > MinTickUnit))
        return;
    const int h = s.metrics.tmHeight / 2;
    // The range is widened by half the text height at both ends, so a number whose tick lies just
    // outside the clip still shows the part that reaches in.
    const double top = s.clip.top - h;
    const double bottom = s.clip.bottom + h;
    const double oy = s.cs.origin.y;
    // Screen y grows downward, so the walk starts at the highest index and counts down. With
    // origin 100, spacing 10 and a range of -6 to 206, index starts at 10, y at 0, and count is
    // 21, ending at -10.
    int64_t index = Truncated((oy - top) / s.sp);
    double y = oy - index * s.sp;
    const int64_t count = index + Truncated((bottom - oy) / s.sp) + 1;
    for (int64_t k = 0; k < count; ++k) {
        const int Y = Pixel(y);
        const int half = index % s.sub.majorEvery == 0 ? MajorTickHalf : MinorTickHalf;
        s.dc.MoveTo({x + half, Y});
        s.dc.LineTo({x - half, Y});
        // The origin gets no number. The others are right-aligned, ending AxisNumberGap before the
        // major tick's reach.
        if (index != 0 && index % 10 == 0) {
            const std::string text = AxisNumberText(index, s.sub.ticks, s.polar);
            const int right = x - MajorTickHalf - AxisNumberGap;
            DrawNumberAt(s, right - TextWidthOf(s.font, text), Y - h + 1, text);
        }
        --index;
        y += s.sp;
    }
}

// Centres the number under its tick and skips it when its text lies wholly outside the clip. Zero
// is left out, as on the y axis.
void DrawAxisNumber(AxisScale& s, int64_t n, double x, int top)
{
    if (n == 0)
        return;
    const std::string text = AxisNumberText(n, s.sub.ticks, s.polar);
    const int width = TextWidthOf(s.font, text);
    const int left = Pixel(x) - width / 2;
    const int right = left + width;
    if (left >= s.clip.right || right <= s.clip.left)
        return;
    DrawNumberAt(s, left, top, text);
}

void DrawXAxisScale(AxisScale& s, const StraightObject& axis)
{
    const int y = axis.screenPos.y;
    s.dc.MoveTo({s.clip.left, y});
    s.dc.LineTo({s.clip.right, y});
    if (!(s.cs.unitLength > MinTickUnit))
        return;
    const double ox = s.cs.origin.x;
    // With origin 100, a clip from 0 to 200 and spacing 10, f is 10, so index runs from -10 to 10
    // in 21 steps, starting at x = 0.
    const int64_t f = Truncated((ox - s.clip.left) / s.sp);
    int64_t index = -f;
    double x = ox - f * s.sp;
    const int64_t count = f + Truncated((s.clip.right - ox) / s.sp) + 1;
    const int top = y + MajorTickHalf + s.metrics.tmInternalLeading;

    // The multiples of 10 just outside the clip, whose text may reach into it.
    int64_t first = (index / 10) * 10;
    // Division truncates toward zero, so a negative index needs one more step left: -13 gives -10,
    // then -20.
    if (index < 0)
        first -= 10;
    DrawAxisNumber(s, first, ox + first * s.sp, top);
    for (int64_t k = 0; k < count; ++k) {
        const int X = Pixel(x);
        const int half = index % s.sub.majorEvery == 0 ? MajorTickHalf : MinorTickHalf;
        s.dc.MoveTo({X, y - half});
        s.dc.LineTo({X, y + half});
        if (index % 10 == 0)
            DrawAxisNumber(s, index, x, top);
        ++index;
        x += s.sp;
    }
    const int64_t last = index - 1;
    int64_t after = (last / 10 + 1) * 10;
    // The same correction at the right end: for -13 the formula gives 0, and the step back makes
    // it -10.
    if (last < 0)
        after -= 10;
    DrawAxisNumber(s, after, ox + after * s.sp, top);
}

// The sizes come from the shared metrics, not the style, so the scaling done by DrawAxisScaled
// reaches the font.
LogFont AxisFont()
{
    const AxisNumberStyles styles = CurrentAxisNumberStyles();
    TextStyle style = styles.largeText ? styles.large : styles.normal;
    style.pointSize = styles.largeText ? LargeAxisFontSize : AxisFontSize;
    return StyleToLogFont(style);
}

void DrawAxisUnderlay(uint8_t& saved, GeoObject* axis, const RECT& rect)
{
    if (!axis)
        return;
    // The flag is saved before drawing and set only afterwards, because DrawAxis returns at once
    // for a hidden axis. An undefined axis is not drawn but is hidden all the same.
    saved = axis->hidden;
    if (!axis->hidden && axis->defined) {
        DrawAxis(axis, rect);
        if (axis->labelShown) {
            RECT label, common;
            geometry::GetLabelRect(axis, label);
            if (RectsMeet(label, rect, common))
                DrawLabel(axis);
        }
    }
    axis->hidden = 1;
}

} // namespace

// The numbers drawn have an index divisible by 10, which 1, 2, 5 and 10 ticks per unit divide
// exactly: index -20 at 5 ticks gives -4, or 4 on a polar grid, where distances carry no sign.
std::string AxisNumberText(int64_t index, int ticksPerUnit, bool polar)
{
    int64_t n = index / std::max(1, ticksPerUnit);
    if (polar && n < 0)
        n = -n;
    return std::to_string(n);
}

void DrawGrid(GeoObject* obj, const RECT& rect, bool clipToView)
{
    if (!obj || obj->kind != okCoordSystem || !CurrentDC || !CurrentDravel)
        return;
    const CoordSystemObject& cs = *AsCoordSystem(obj);
    // A zero, negative or infinite unit must stop here: multiplying zero or a negative by 10 would
    // never reach the minimum spacing below.
    if (!cs.defined || !(cs.unitLength > 0) || !std::isfinite(cs.unitLength))
        return;
    double q = cs.unitLength;
    // Widens the spacing by powers of ten until the crosses are far enough apart. If the minimum
    // were 12, a unit of 0.5 would go to 5 and then 50.
    while (q < MinGridSpacing)
        q *= 10;
    RECT area = rect;
    if (clipToView && !RectsMeet(rect, CurrentDravel->visibleRect, area))
        return;
    DeviceContext& dc = *CurrentDC;
    // While erasing, the pen already selected is used, since grey would draw the grid again.
    const bool ownPen = !EraseMode;
    const Pen previous = ownPen ? dc.SelectPen(Pen::Solid(kGridGrey, 1)) : dc.CurrentPen();
    const double ox = cs.origin.x, oy = cs.origin.y;
    if (!CurrentDravel->polarGrid) {
        // Indices count from the origin. With origin 0, spacing 50 and an area from -105 to 105,
        // columns -2 to 2 are drawn, at -100 to 100.
        const int64_t i0 = Truncated((area.left - ox) / q), i1 = Truncated((area.right - ox) / q);
        const int64_t j0 = Truncated((area.top - oy) / q), j1 = Truncated((area.bottom - oy) / q);
        for (int64_t i = i0; i <= i1; ++i)
            for (int64_t j = j0; j <= j1; ++j)
                DrawGridCross(dc, Pixel(ox + i * q), Pixel(oy + j * q));
    } else {
        // The farthest corner bounds the rings: no point of the area is farther from the origin
        // than that.
        const int64_t corners = std::max({GridSquaredDistance(ox, oy, area.left, area.top),
                                          GridSquaredDistance(ox, oy, area.right, area.top),
                                          GridSquaredDistance(ox, oy, area.left, area.bottom),
                                          GridSquaredDistance(ox, oy, area.right, area.bottom)});
        const int64_t nMax = Truncated(std::sqrt(double(corners)) / q);
        // The distance from the origin's pixel to the area.
        const int x = Pixel(ox), y = Pixel(oy);
        // Stays 0 when the origin is inside the area. Beside one edge it is the straight gap, and
        // past a corner the diagonal to that corner.
        double distance = 0;
        const bool besideX = x < area.left || x > area.right;
        const bool besideY = y < area.top || y > area.bottom;
        if (besideX && besideY) {
            const int cx = x < area.left ? area.left : area.right;
            const int cy = y < area.top ? area.top : area.bottom;
            distance = std::sqrt(double(GridSquaredDistance(ox, oy, cx, cy)));
        } else if (besideX) {
            distance = x < area.left ? area.left - x : x - area.right;
        } else if (besideY) {
            distance = y < area.top ? area.top - y : y - area.bottom;
        }
        int64_t nMin = Truncated(distance / q);
        // Ring 0 is a single point, so it is drawn once here rather than once for each of the 24
        // rays.
        if (nMin == 0) {
            DrawGridCross(dc, x, y);
            nMin = 1;
        }
        for (int k = 0; k < 24; ++k) {
            // Rays are 15 degrees apart. The sine is subtracted below because screen y grows
            // downward.
            const double theta = k * M_PI / 12;
            const double c = std::cos(theta), s = std::sin(theta);
            for (int64_t n = nMin; n <= nMax; ++n)
                DrawGridCross(dc, Pixel(ox + n * q * c), Pixel(oy - n * q * s));
        }
    }
    if (ownPen)
        dc.SelectPen(previous);
}

void DrawAxis(GeoObject* obj, const RECT& rect)
{
    if (!obj || obj->kind != okAxis || !CurrentDC || !obj->defined || obj->hidden)
        return;
    RECT clip;
    // Drawing is limited to the part of the axis's own bounds inside rect, so the bounds must be
    // up to date; DrawAxisScaled recomputes them first for that reason.
    if (!RectsMeet(rect, obj->bounds, clip))
        return;
    GeoObject* system = static_cast<GeoObject*>(obj->param2.pointer);
    if (!system || system->kind != okCoordSystem)
        return;
    const CoordSystemObject& cs = *AsCoordSystem(system);
    DeviceContext& dc = *CurrentDC;
    const double u = cs.unitLength;
    const Subdivision sub = SubdivisionOf(u);

    const LogFont font = AxisFont();
    const LogFont previousFont = dc.SelectFont(font);
    const ColourRef colour = EraseMode ? GetSysColour(SysColour::Window) : kGridGrey;
    const Pen previousPen = dc.SelectPen(Pen::Solid(colour, 1));
    dc.SetTextColour(colour);
    const BkMode previousMode = dc.SetBkMode(BkMode::Transparent);

    // With 40 pixels to a unit and 5 ticks per unit, ticks stand 8 pixels apart.
    AxisScale s{dc, cs, clip, sub, u / sub.ticks, font, GetFontMetrics(font), CurrentDravel && CurrentDravel->polarGrid};
    if (obj->param1.number == 0)
        DrawYAxisScale(s, *AsStraight(obj));
    else
        DrawXAxisScale(s, *AsStraight(obj));

    dc.SetBkMode(previousMode);
    dc.SelectPen(previousPen);
    // The text colour is set to black rather than to the caller's earlier colour, unlike the font,
    // pen and background mode.
    dc.SetTextColour(kBlack);
    dc.SelectFont(previousFont);
}

void BeginCoordinateSystemUnderlay(const RECT& rect)
{
    Dravel* d = CurrentDravel;
    GeoObject* cs = d ? d->coordSystem : nullptr;
    if (!cs)
        return;
    // A second Begin before End would save the flags already set to hidden, and the system would
    // then stay hidden.
    UnderlaySavedHidden[0] = cs->hidden;
    if (!cs->hidden) {
        DrawGrid(cs, rect, true);
        cs->hidden = 1;
    }
    DrawAxisUnderlay(UnderlaySavedHidden[1], GetAxis(cs, true), rect);
    DrawAxisUnderlay(UnderlaySavedHidden[2], GetAxis(cs, false), rect);
}

// CurrentDravel and its coordinate system must be the same as at Begin, since the saved flags do
// not record whose they are.
void EndCoordinateSystemUnderlay()
{
    Dravel* d = CurrentDravel;
    GeoObject* cs = d ? d->coordSystem : nullptr;
    if (!cs)
        return;
    cs->hidden = UnderlaySavedHidden[0];
    if (GeoObject* x = GetAxis(cs, true))
        x->hidden = UnderlaySavedHidden[1];
    if (GeoObject* y = GetAxis(cs, false))
        y->hidden = UnderlaySavedHidden[2];
}

namespace {

// At least 1, and within 16 bits whatever the scale (a NaN gives 1).
int16_t Scaled(int16_t v, double scale)
{
    // Rounds to nearest: 3 at scale 6.25 is 18.75 and gives 19, while 5 at 0.05 gives 0, which is
    // raised to 1 so that no metric vanishes.
    const double r = std::floor(v * scale + 0.5);
    return static_cast<int16_t>(r >= 1 ? std::min(r, 32767.0) : 1.0);
}

// The system's origin and unit, mapped while scaled output draws it.
class MappedSystem {
public:
    // The system itself is altered, because DrawGrid and DrawAxis read it directly. The old values
    // are copied in the initialiser list, before the body changes them.
    MappedSystem(CoordSystemObject& cs, const PointMapping& m, double unitScale)
        : cs_(cs), origin_(cs.origin), unit_(cs.unitLength)
    {
        cs.unitLength = unit_ * unitScale;
        MapRealPointToDevice(cs.origin, m);
    }
    ~MappedSystem()
    {
        cs_.origin = origin_;
        cs_.unitLength = unit_;
        // Callers scale the shared metrics after creating this object and do not undo it
        // themselves, so the metrics are set up again here. Scaling them outside its lifetime
        // would skip that.
        InitGridMetrics();
    }
    MappedSystem(const MappedSystem&) = delete;
    MappedSystem& operator=(const MappedSystem&) = delete;

private:
    CoordSystemObject& cs_;
    RealPoint origin_;
    double unit_;
};

} // namespace

void DrawGridScaled(GeoObject* obj, const PointMapping& m, const RECT& gridRect)
{
    if (!obj || obj->kind != okCoordSystem)
        return;
    MappedSystem mapped(*AsCoordSystem(obj), m, m.scaleY);
    // The minimum spacing grows along with the unit, so with equal scales the grid keeps the same
    // power of ten as on the screen, apart from rounding.
    MinGridSpacing = Scaled(MinGridSpacing, m.scaleX);
    GridCrossArm = Scaled(GridCrossArm, m.scaleX * 1.5);
    DrawGrid(obj, gridRect, false);
}

void DrawAxisScaled(GeoObject* axis, const PointMapping& m, const RECT& axisRect)
{
    GeoObject* system = axis ? static_cast<GeoObject*>(axis->param2.pointer) : nullptr;
    if (!system || system->kind != okCoordSystem)
        return;
    const bool yAxis = axis->construction == ckAxisY;
    // Unit length, thresholds and tick spacing follow the axis's own direction; tick lengths
    // follow the direction across it.
    const double along = yAxis ? m.scaleY : m.scaleX;
    const double across = yAxis ? m.scaleX : m.scaleY;
    const RECT bounds = axis->bounds;
    {
        MappedSystem mapped(*AsCoordSystem(system), m, along);
        // Must follow the mapping, as the bounds are computed from the system's mapped origin and
        // unit.
        GetAxisBounds(yAxis, axis->bounds, system);
        MinTickUnit = Scaled(MinTickUnit, along);
        // Scaling the thresholds with the unit keeps the screen's subdivision: unit 30 under
        // threshold 40 becomes 120 under 160 at scale 4.
        for (int16_t& t : TickThresholds)
            t = Scaled(t, along);
        MajorTickHalf = Scaled(MajorTickHalf, across);
        MinorTickHalf = Scaled(MinorTickHalf, across);
        MinGridSpacing = Scaled(MinGridSpacing, m.scaleX);
        GridCrossArm = Scaled(GridCrossArm, m.scaleX * 1.5);
        AxisFontSize = Scaled(AxisFontSize, m.scaleY);
        LargeAxisFontSize = Scaled(LargeAxisFontSize, m.scaleY);
        AxisNumberGap = Scaled(AxisNumberGap, m.scaleX);
        DrawAxis(axis, axisRect);
    }
    // The screen bounds return only after the inner block has restored the system, so axis and
    // system agree again.
    axis->bounds = bounds;
}

void MeasureAxisLabelWidth()
{
    // Room for six digits in a default font, capped so that it fits 16 bits.
    AxisLabelWidth = static_cast<int16_t>(std::min(TextWidthOf(LogFont{}, "999999"), 32767));
}

// The same grid and axis functions are offered to object drawing and, in scaled form, to scaled
// output, while the underlay pair goes to the geometry hooks.
void InstallGridDrawing()
{
    DrawServices& draw = GetDrawServices();
    draw.drawGrid = DrawGrid;
    draw.drawAxis = DrawAxis;
    GeometryHooks& g = GetGeometryHooks();
    g.beginCoordinateSystemUnderlay = BeginCoordinateSystemUnderlay;
    g.endCoordinateSystemUnderlay = EndCoordinateSystemUnderlay;
    ScaledDrawServices& scaled = GetScaledDrawServices();
    scaled.drawGridScaled = DrawGridScaled;
    scaled.drawAxisScaled = DrawAxisScaled;
    GetGraphServices().measureDimension = [](const GeoObject* m) {
        UnitDimension dim;
        GetMeasureDimension(m, dim);
        return dim;
    };
}

} // namespace vistrel
