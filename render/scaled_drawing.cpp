/*
 * Draws the objects of CurrentDravel into CurrentDC at another scale, for paper when PrintMode is
 * 1. DrawObjectsScaled walks the object or selection chain once per pass, IsInDrawPass picks the
 * objects of that pass, and DrawObjectScaled draws one of them. The usual drawing routines read an
 * object's own fields, so these fields are overwritten with mapped values while a snapshot of the
 * record is held, and the snapshot puts them back afterwards. Shared text and button metrics are
 * scaled and reset in the same way. CurrentDC must be set before the calls; without it nothing is
 * drawn.
 */
#include "render/scaled_drawing.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "geometry/screen_geometry.h"
#include "model/dravel.h"
#include "model/messages.h"
#include "model/undo_engine.h"
#include "render/draw_object.h"
#include "render/markup/text_device.h"
#include "render/object_colours.h"
#include "render/selection_marks.h"
#include "render/straight_clip.h"
#include "render/text_styles.h"

namespace vistrel {

// DrawObjectsScaled tests this before each object; a nonzero value ends the whole drawing, leaving
// what is already drawn.
uint8_t PrintCancelled = 0;

void PollPrintCancel()
{
    if (auto& f = GetScaledDrawServices().pollPrintCancel)
        f();
}

VISTREL_SERVICE_TABLE(ScaledDrawServices, GetScaledDrawServices)

namespace {

// The value LabelGap gets back after every scaled drawing, whatever it held before.
constexpr int16_t kLabelGap = 9;

// Arrowhead length and half-width, set by DrawStraightScaled.
int ArrowLength = 12;
int ArrowHalfWidth = 4;

// The whole record as it was, put back however the drawing ends: every
// field that scaled drawing maps or scales (bounds, sizes, positions, label
// offsets, screen geometry) returns with it.
class RecordSnapshot {
public:
    explicit RecordSnapshot(GeoObject* obj) : obj_(obj)
    {
        // blockSize covers the whole record, including parts that depend on the kind; with
        // blockSize 0 only sizeof(GeoObject) bytes are kept.
        const size_t n = obj->blockSize ? obj->blockSize : sizeof(GeoObject);
        bytes_.resize(n);
        std::memcpy(bytes_.data(), static_cast<const void*>(obj), n);
    }
    // The bytes go back to the same address, so the record must not be freed or moved while a
    // snapshot lives, and any change made to it meanwhile is lost.
    ~RecordSnapshot() { std::memcpy(static_cast<void*>(obj_), bytes_.data(), bytes_.size()); }
    RecordSnapshot(const RecordSnapshot&) = delete;
    RecordSnapshot& operator=(const RecordSnapshot&) = delete;

private:
    GeoObject* obj_;
    std::vector<uint8_t> bytes_;
};

// A shared value kept and put back.
template <class T>
class Kept {
public:
    explicit Kept(T& v) : v_(v), old_(v) {}
    ~Kept() { v_ = old_; }
    Kept(const Kept&) = delete;
    Kept& operator=(const Kept&) = delete;

private:
    T& v_;
    T old_;
};

int16_t Round16(double v) { return RoundToInt16Clamped(static_cast<float>(v)); }

// Maps two opposite corners and does not sort them, so left stays below right only if the mapping
// keeps the direction of the axes.
RECT MapRect(const RECT& r, const PointMapping& m)
{
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    MapPointsToDevice(corners, 2, m);
    return {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

RealPoint MapReal(RealPoint p, const PointMapping& m)
{
    MapRealPointToDevice(p, m);
    return p;
}

POINT ScreenOf(RealPoint p)
{
    POINT s;
    RealPointToPoint(p, s);
    return s;
}

bool RectsMeet(const RECT& a, const RECT& b)
{
    // Touching edges do not count: a right edge at 10 and a left edge at 10 do not meet. A
    // rectangle of zero width strictly inside the other still does, so an upright line is not
    // lost.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool SolidArrowheads()
{
    auto& f = GetScaledDrawServices().solidArrowheads;
    return f ? f() : true;
}

int ThickWidth() { return ThickPenWidth; }

// The grey box that stands for a text, table or button drawn without texts.
void GreyBox(const RECT& bounds)
{
    DeviceContext& dc = *CurrentDC;
    const Pen pen = dc.SelectPen(Pen::BlackPen());
    const Brush brush = dc.SelectBrush(Brush::LightGrayBrush());
    dc.Rectangle({bounds.left, bounds.top, bounds.right, bounds.bottom});
    dc.SelectBrush(brush);
    dc.SelectPen(pen);
}

void DrawPointScaled(GeoObject* obj, const PointMapping& m)
{
    PointObject& p = *AsPoint(obj);
    p.screenPos = ScreenOf(MapReal(p.position, m));
    ScaleSizePair(p.labelOffsetX, p.labelOffsetY, m.scaleX, m.scaleY);
    DeviceContext& dc = *CurrentDC;
    DevPoint at{p.screenPos.x, p.screenPos.y};
    int saved = 0;
    if (PrintMode == 1) {
        // The disc is 0.025 inch on paper whatever the printer's resolution.
        at = dc.LPtoDP(at);
        // Device units are common to both mapping modes, so the point is converted to them before
        // the switch to HiEnglish and back to logical units after it.
        saved = dc.SaveDC();
        dc.SetMapMode(MapMode::HiEnglish);
        at = dc.DPtoLP(at);
    }
    // HiEnglish units are 0.001 inch, so 25 on each side of the one-unit box gives a radius of
    // about 0.025 inch. Elsewhere the disc is 1 + 2 * 2 = 5 units across.
    const int inflate = PrintMode == 1 ? 25 : 2;
    const Brush brush = dc.SelectBrush(Brush::WhiteBrush());
    const Pen pen = dc.SelectPen(Pen::Solid(ObjectLineColour(obj->styleByte)));
    const Rop2 rop = dc.SetRop2(Rop2::CopyPen);
    dc.Ellipse(DevRect{at.x, at.y, at.x + 1, at.y + 1}.Inflate(inflate, inflate));
    dc.SetRop2(rop);
    dc.SelectPen(pen);
    dc.SelectBrush(brush);
    // The former mapping mode must be back before DrawLabel, which works from the record's
    // positions in the drawing's own units. saved is 0 when nothing was saved.
    if (saved)
        dc.RestoreDC(saved);
    if (obj->labelShown)
        DrawLabel(obj);
}

// Also serves arcs and arc interiors. The centre is mapped and the radius scaled separately for
// each axis, then DrawObject draws from the changed record, so the caller must hold a snapshot.
void DrawRoundScaled(GeoObject* obj, const PointMapping& m)
{
    CircleObject& c = *AsCircle(obj);
    c.position = MapReal(c.position, m);
    c.screenPos = ScreenOf(c.position);
    const int16_t rx = Round16(c.radius * m.scaleX);
    const int16_t ry = Round16(c.radius * m.scaleY);
    c.screenRadius = rx;
    // The device's radius, so that a curve the device cannot draw is drawn at its size.
    c.radius = c.radius * m.scaleX;
    // The extra 1 makes right and bottom exclusive: centre 100 and radius 20 give 80 to 121.
    const RECT square{static_cast<int16_t>(c.screenPos.x - rx), static_cast<int16_t>(c.screenPos.y - ry),
                      static_cast<int16_t>(c.screenPos.x + rx + 1), static_cast<int16_t>(c.screenPos.y + ry + 1)};
    if (obj->kind == okCircle) {
        obj->bounds = square;
    } else {
        ArcObject& a = *AsArc(obj);
        a.circleRect = square;
        a.startPoint = MapReal(a.startPoint, m);
        a.endPoint = MapReal(a.endPoint, m);
    }
    DrawObject(obj);
}

void DrawInteriorScaled(GeoObject* obj, const PointMapping& m)
{
    InteriorObject& in = *AsInterior(obj);
    const RealPoint* world = GetPolygonWorldVertices(in);
    if (!world)
        return;
    // A circular interior has its centre in world[0] and a point of the rim in world[1]. The
    // radius is the distance between them after mapping, and the disc reaches DrawObject through
    // bounds alone.
    if (in.isCircle) {
        const RealPoint c = MapReal(world[0], m);
        const RealPoint e = MapReal(world[1], m);
        const double r = std::hypot(double(e.x) - c.x, double(e.y) - c.y);
        const POINT s = ScreenOf(c);
        obj->bounds = {Round16(s.x - r), Round16(s.y - r), Round16(s.x + r + 1), Round16(s.y + r + 1)};
    } else {
        POINT* screen = InteriorScreenVertices(&in);
        for (int i = 0; i < in.vertexCount; ++i)
            screen[i] = ScreenOf(MapReal(world[i], m));
    }
    DrawObject(obj);
}

} // namespace

// For offsets and margins, which are scaled but not shifted by the mapping's origin: (6, 5) at
// scale 2 becomes (12, 10).
void ScaleSizePair(int16_t& x, int16_t& y, float scaleX, float scaleY)
{
    x = Round16(x * double(scaleX));
    y = Round16(y * double(scaleY));
}

int16_t ScaleSize(int16_t v, float scale, bool atLeastOne)
{
    // With atLeastOne, a size of 1 at scale 0.25 rounds to 0 and is raised to 1, so it does not
    // vanish. Negative results are raised to 1 as well.
    int16_t r = Round16(v * double(scale));
    if (atLeastOne && r < 1)
        r = 1;
    return r;
}

// Gives each object at most one pass, so that it is drawn once. A kind not listed, such as
// okCoordSystem, belongs to none; DrawObjectsScaled draws the coordinate system itself.
bool IsInDrawPass(const GeoObject* obj, int16_t pass)
{
    switch (obj->kind) {
    case okPicture:
    case 9:
        return pass == dpPictures;
    case okCurveLocus: {
        auto& arcInterior = GetScaledDrawServices().locusOfArcInterior;
        if (arcInterior && arcInterior(obj))
            return pass == 5 - (obj->styleByte & 3);
        return pass == (obj->lineWeight == lwDashed ? dpDashed : dpLines);
    }
    case okInterior:
    case okArcInterior:
        // Higher shades come first: shade 3 is drawn in pass 2 and shade 0 in pass 5, so lower
        // shades cover higher ones where interiors overlap.
        return pass == 5 - (obj->styleByte & 3);
    case okAxis:
        return pass == dpAxes;
    case okStraight:
    case okCircle:
    case okArc:
    case okPointLocus:
        return pass == (obj->lineWeight == lwDashed ? dpDashed : dpLines);
    case okPoint:
        return pass == dpPoints;
    case okText:
    case okTable:
    case okButton:
        return pass == dpTexts;
    default:
        return false;
    }
}

void DrawObjectsScaled(const RECT& area, const PointMapping& mapping, bool selectedOnly, bool drawTexts,
                       bool withTraces)
{
    if (CurrentDC == nullptr || CurrentDravel == nullptr)
        return;
    // A destructor does the reset so that the early return on a cancelled print also restores the
    // gap.
    struct GapBack {
        ~GapBack() { LabelGap = kLabelGap; }
    } gapBack;
    LabelGap = Round16(LabelGap * double(mapping.scaleX));
    CurrentDC->SetBkMode(BkMode::Transparent);
    ScaledDrawParams params;
    params.area = area;
    params.mapping = mapping;
    params.drawTexts = drawTexts ? 1 : 0;
    const ScaledDrawServices& services = GetScaledDrawServices();
    const bool arrowheads = SolidArrowheads();
    Dravel& d = *CurrentDravel;
    for (int16_t pass = dpPictures; pass <= dpTexts; ++pass) {
        params.pass = pass;
        // The coordinate system is drawn ahead of the objects of its pass, and also when only the
        // selection is wanted.
        if (pass == dpAxes && d.coordSystem && d.coordSystem->defined && !d.coordSystem->hidden)
            DrawObjectScaled(d.coordSystem, params, arrowheads);
        if (withTraces && services.redrawTraces)
            services.redrawTraces(area, params);
        // Traces together with selectedOnly means traces without objects: the passes still run for
        // them, but the object chain is skipped.
        if (withTraces && selectedOnly)
            continue;
        for (GeoObject* o = selectedOnly ? d.selection : d.objects; o; o = selectedOnly ? o->selNext : o->next) {
            StepBusyCursor();
            if (PrintMode == 1)
                PollPrintCancel();
            if (PrintCancelled)
                return;
            if (IsInDrawPass(o, pass))
                DrawObjectScaled(o, params, arrowheads);
        }
    }
}

namespace {

// One object's scaled drawing under its snapshot; true when the table
// metrics were scaled.
bool DrawObjectScaledOnce(GeoObject* obj, const ScaledDrawParams& params, bool arrowheads)
{
    // Both bounds and area are still unscaled here, so the test must come before any mapping. An
    // object outside the area is drawn all the same if its label reaches in.
    bool visible = RectsMeet(obj->bounds, params.area);
    if (!visible && obj->labelShown) {
        RECT label;
        GetLabelRect(*obj, label);
        visible = RectsMeet(label, params.area);
    }
    if (!visible)
        return false;

    const PointMapping& m = params.mapping;
    const uint8_t kind = obj->kind;
    // Must be taken before the first change to the record. It ends with this function, so
    // DrawObjectScaled sees the original values again when it lays out a table.
    RecordSnapshot snapshot(obj);
    Kept<int16_t> iconWidth(ButtonIconWidth);
    Kept<int16_t> textOffset(ButtonTextOffset);
    DeviceContext& dc = *CurrentDC;

    const bool texts = params.drawTexts || kind == okButton;
    if (texts) {
        // Font sizes follow the vertical scale: 12 points at scaleY 2 become 24. Texts, tables and
        // buttons are scaled even when labelShown is 0, since their text is the object itself.
        if (obj->labelShown || kind == okText || kind == okTable || kind == okButton)
            obj->textStyle.pointSize = Round16(obj->textStyle.pointSize * double(m.scaleY));
    } else {
        obj->labelShown = 0;
    }
    obj->bounds = MapRect(obj->bounds, m);

    const ScaledDrawServices& services = GetScaledDrawServices();
    bool tableScaled = false;
    if (kind == okTable && params.drawTexts) {
        if (services.scaleTableMetrics) {
            services.scaleTableMetrics(m.scaleX, m.scaleY);
            tableScaled = true;
        }
        undohooks::LayoutTable(obj);
    } else if (kind == okButton && params.drawTexts) {
        // The label is measured at the new point size, and the button is sized around it rather
        // than by its mapped right and bottom. At scale 2 the margins are 12 and 10 and the icon
        // width is 40, so a label of 100 by 24 gives a width of 100 + 12 + 40 = 152 and a height
        // of max(34, 39) = 39.
        MeasureLabel(obj);
        ButtonTextOffset = Round16(2 * double(m.scaleX));
        ButtonIconWidth = Round16(20 * double(m.scaleX));
        int16_t mx = 6, my = 5;
        ScaleSizePair(mx, my, m.scaleX, m.scaleY);
        obj->bounds.right = Round16(obj->bounds.left + obj->labelWidth + mx + ButtonIconWidth);
        obj->bounds.bottom = Round16(obj->bounds.top + std::max(obj->labelHeight + my, ButtonIconWidth - 1));
    } else if (obj->labelShown) {
        MeasureLabel(obj);
    }

    switch (kind) {
    case okText:
    case okTable:
        if (params.drawTexts) {
            if (kind == okText)
                ScaleSizePair(AsText(obj)->marginX, AsText(obj)->marginY, m.scaleX, m.scaleY);
            DrawObject(obj);
        } else {
            GreyBox(obj->bounds);
        }
        break;
    case okPoint:
        DrawPointScaled(obj, m);
        break;
    case okStraight:
    case okAxis:
        DrawStraightScaled(obj, m, arrowheads);
        break;
    case okCircle:
    case okArc:
    case okArcInterior:
        DrawRoundScaled(obj, m);
        break;
    case okInterior:
        DrawInteriorScaled(obj, m);
        break;
    case okButton:
        if (params.drawTexts) {
            const Pen pen = dc.SelectPen(Pen::BlackPen());
            const Brush brush = dc.SelectBrush(Brush::Null());
            int16_t iw = 10, ih = 10;
            ScaleSizePair(iw, ih, m.scaleX, m.scaleY);
            DrawActionButton(obj, iw, ih);
            DrawLabel(obj);
            dc.SelectBrush(brush);
            dc.SelectPen(pen);
        } else {
            GreyBox(obj->bounds);
        }
        break;
    case okPicture:
        if (auto& f = GetDrawServices().drawOleObject)
            f(obj);
        break;
    case okCoordSystem:
        if (services.drawGridScaled)
            services.drawGridScaled(obj, m, MapRect(ScaledClipRect, m));
        break;
    case okCurveLocus:
    case okPointLocus:
        if (services.drawLocusScaled)
            services.drawLocusScaled(obj, params);
        break;
    default:
        DrawObject(obj);
        break;
    }

    return tableScaled;
}

} // namespace

void DrawObjectScaled(GeoObject* obj, const ScaledDrawParams& params, bool arrowheads)
{
    if (obj == nullptr || CurrentDC == nullptr || !obj->defined || obj->hidden)
        return;
    const bool tableScaled = DrawObjectScaledOnce(obj, params, arrowheads);
    // The record is back as it was; a table's layout is made again from it
    // with the metrics of the screen.
    if (obj->kind == okTable && params.drawTexts) {
        // The metrics must be back before the layout is made. The layout is repeated even if the
        // table lay outside the area and was not drawn.
        if (tableScaled && GetScaledDrawServices().restoreTableMetrics)
            GetScaledDrawServices().restoreTableMetrics();
        undohooks::LayoutTable(obj);
    }
}

void DrawStraightScaled(GeoObject* obj, const PointMapping& m, bool arrowheads)
{
    if (obj == nullptr || CurrentDC == nullptr)
        return;
    DeviceContext& dc = *CurrentDC;
    StraightObject& s = *AsStraight(obj);
    // This function holds its own snapshot, so it can also be called directly. Called from
    // DrawObjectScaledOnce, it puts back the partly mapped record, and the outer snapshot then
    // restores the original.
    RecordSnapshot snapshot(obj);
    if (arrowheads) {
        // When printing the unit is 0.001 inch, giving a head 150 long and 50 in half-width;
        // otherwise it is 12 and 4 in drawing units.
        ArrowLength = PrintMode == 1 ? 150 : 12;
        ArrowHalfWidth = ArrowLength / 3;
    }
    const ColourRef colour = ObjectLineColour(obj->styleByte);
    Pen pen = Pen::Solid(colour);
    if (obj->lineWeight == lwDashed)
        pen.style = PenStyle::Dot;
    else if (obj->lineWeight == lwThick)
        pen.width = ThickWidth();
    const Pen oldPen = dc.SelectPen(pen);
    const Brush oldBrush = dc.SelectBrush(Brush::Solid(colour));

    const RealPoint position = s.position, position2 = s.position2;
    // The mapped positions must be in the record before UpdateStraightScreenGeometry, which
    // derives from them the screen geometry used for clipping.
    s.position = MapReal(s.position, m);
    s.position2 = MapReal(s.position2, m);
    ScaleSizePair(s.labelOffsetX, s.labelOffsetY, m.scaleX, m.scaleY);
    UpdateStraightScreenGeometry(s);

    const RECT R = MapRect(ScaledClipRect, m);
    // P and Q are the ends of the part visible inside the mapped clip rectangle, so the arrowheads
    // sit at the edge of the visible area.
    const POINT P = FirstVisiblePoint(s, R);
    const POINT Q = LastVisiblePoint(s, R);
    if (obj->kind == okAxis) {
        RECT axisRect = R;
        if (arrowheads) {
            // Room for the arrowheads: 0.15 inch at each end along the axis.
            const bool yAxis = obj->construction == 53;
            // At 600 dots per inch the inset is 0.15 * 600 = 90 at each end.
            const int16_t inset =
                Round16(0.15 * dc.GetDeviceCaps(yAxis ? DeviceCap::LogPixelsY : DeviceCap::LogPixelsX));
            if (yAxis) {
                axisRect.top = Round16(axisRect.top + inset);
                axisRect.bottom = Round16(axisRect.bottom - inset);
            } else {
                axisRect.left = Round16(axisRect.left + inset);
                axisRect.right = Round16(axisRect.right - inset);
            }
        }
        if (auto& f = GetScaledDrawServices().drawAxisScaled)
            f(obj, m, axisRect);
    } else {
        dc.MoveTo({P.x, P.y});
        dc.LineTo({Q.x, Q.y});
    }
    if (arrowheads) {
        // A line gets a head at both ends, a ray only at Q; other straight kinds get none.
        const uint8_t kindOfLine = s.straightKind;
        if (kindOfLine == strLine || kindOfLine == strRay)
            DrawArrowhead(obj, Q, P);
        if (kindOfLine == strLine)
            DrawArrowhead(obj, P, Q);
    }
    // Only the real positions go back before the label is drawn; the scaled label offsets and
    // screen geometry stay until the snapshot ends.
    s.position = position;
    s.position2 = position2;
    if (obj->labelShown)
        DrawLabel(obj);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

// Fills a triangle with its point at tip and its base towards from. Example for length 150 and
// half-width 50: if tip - from is (30, 40), the slope is 4/3 and the base centre lies at tip +
// (-90, -120), which is 150 away. The perpendicular slope is -3/4, so the base corners lie at (40,
// -30) and (-40, 30) from that centre.
void DrawArrowhead(GeoObject* obj, POINT tip, POINT from)
{
    if (CurrentDC == nullptr)
        return;
    DeviceContext& dc = *CurrentDC;
    DevPoint T{tip.x, tip.y}, F{from.x, from.y};
    int saved = 0;
    if (PrintMode == 1) {
        // Thousandths of an inch: 0.15 inch long, 0.1 inch wide at the base.
        T = dc.LPtoDP(T);
        F = dc.LPtoDP(F);
        saved = dc.SaveDC();
        dc.SetMapMode(MapMode::HiEnglish);
        T = dc.DPtoLP(T);
        F = dc.DPtoLP(F);
    }
    const double L = ArrowLength, W = ArrowHalfWidth;
    const int dx = RoundToInt16Clamped(static_cast<float>(T.x - F.x));
    const int dy = RoundToInt16Clamped(static_cast<float>(T.y - F.y));
    double m = 0;
    int ax = 0, ay = 0;
    // A vertical direction has no finite slope, so it is handled apart, and m stays 0 to give a
    // level base. If tip and from coincide, the base is placed at tip.y + L.
    if (dx == 0) {
        ay = dy > 0 ? -static_cast<int>(L) : static_cast<int>(L);
    } else {
        m = double(dy) / dx;
        double a = std::sqrt(L * L / (m * m + 1));
        if (dx > 0)
            a = -a;
        ax = static_cast<int>(std::lround(a));
        ay = static_cast<int>(std::lround(m * ax));
        // The slope is turned into the perpendicular one only when ay is not 0, which avoids
        // dividing by zero. A level or nearly level arrow has ay 0 and gets an upright base below.
        if (ay != 0)
            m = -1 / m;
    }
    const DevPoint B{T.x + ax, T.y + ay};
    int wx = 0, wy = 0;
    if (ay == 0) {
        wy = static_cast<int>(W);
    } else {
        wx = static_cast<int>(std::lround(std::sqrt(W * W / (m * m + 1))));
        wy = static_cast<int>(std::lround(m * wx));
    }
    const DevPoint head[3] = {T, {B.x + wx, B.y + wy}, {B.x - wx, B.y - wy}};
    // Only the brush is chosen here; the outline uses the pen the caller has selected. Without an
    // object the head is filled in the black row's line colour.
    const Brush brush = dc.SelectBrush(Brush::Solid(ObjectLineColour(obj ? obj->styleByte : 0)));
    dc.Polygon(head, 3);
    dc.SelectBrush(brush);
    if (saved)
        dc.RestoreDC(saved);
}

} // namespace vistrel
