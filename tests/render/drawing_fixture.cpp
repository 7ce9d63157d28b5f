/*
 * Builds the pane that rendering tests draw into and the objects they draw. SetUp copies the
 * global hook tables, points the device context globals at a white bitmap, installs the drawing
 * hooks and makes an empty drawing current; TearDown undoes this. The Add helpers each create an
 * object, set its style and geometry, and add it to that drawing without painting it, so a test
 * must trigger a redraw before it reads pixels. At, CountNonWhite and CountDifferent then inspect
 * the bitmap.
 */
#include "drawing_fixture.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "geometry/circle_geometry.h"
#include "geometry/install_geometry_hooks.h"
#include "geometry/screen_geometry.h"
#include "model/geometry_hooks.h"
#include "platform/fixed_text_metrics.h"
#include "render/markup/text_device.h"
#include "render/offworld.h"
#include "render/selection_marks.h"
#include "render/text_styles.h"

namespace vistrel::test {

void DrawingFixture::SetUp()
{
    // The copies must be taken before the Install calls and the enableMenuCommand assignment
    // below, or TearDown would put the test's own hooks back.
    savedRender_ = GetRenderHooks();
    savedGeometry_ = GetScreenGeometryHooks();
    savedRegion_ = GetRegionHooks();
    savedServices_ = GetDrawServices();
    savedShell_ = GetShellHooks();
    savedEngine_ = GetGeometryHooks();

    image_ = Bitmap::Create(kWidth, kHeight, false, kWhite);
    dc_ = std::make_unique<RasterDeviceContext>(image_, std::make_shared<FixedTextMetrics>(), false);
    dc_->SetBkMode(BkMode::Transparent);
    CurrentDC = dc_.get();
    WindowDC = dc_.get();

    InitObjectColours(24);
    CreateBackgroundBrush();
    InstallGeometryHooks();
    InstallTextStyleHooks();
    InstallObjectDrawingHooks();
    // Only disabling calls are recorded, in call order and with repeats; enabling a command later
    // does not remove its entry.
    GetShellHooks().enableMenuCommand = [this](int32_t command, bool enable) {
        if (!enable)
            disabledCommands_.push_back(command);
    };

    InitDravel(dravel_, 1);
    dravel_.visibleRect = RECT{0, 0, kWidth, kHeight};
    // Lines are clipped 100 pixels outside the visible rectangle, giving -100..500 across and
    // -100..400 down.
    dravel_.lineClipRect = RECT{-100, -100, kWidth + 100, kHeight + 100};
    previousDravel_ = SelectCurrentDravel(&dravel_);
}

void DrawingFixture::TearDown()
{
    // The drawing is emptied while it is still current and the test's hooks are still installed;
    // the previous drawing and the saved hooks come back only afterwards.
    ClearDravel(dravel_);
    SelectCurrentDravel(previousDravel_);
    ResetOffWorld(false);
    FreeDragBuffer();
    // The context belongs to this fixture object, which gtest destroys after each test, so the
    // globals must not keep pointing at it.
    CurrentDC = nullptr;
    WindowDC = nullptr;
    EraseMode = 0;
    // These globals go back to fixed values, not to values saved in SetUp, so a changed default
    // has to be changed here too.
    InteriorRop = kInteriorRopMask;
    SelectionMarksHidden = 0;
    LabelGap = 9;
    GetRenderHooks() = savedRender_;
    GetGeometryHooks() = savedEngine_;
    GetScreenGeometryHooks() = savedGeometry_;
    GetRegionHooks() = savedRegion_;
    GetDrawServices() = savedServices_;
    GetShellHooks() = savedShell_;
}

PointObject* DrawingFixture::AddPoint(float x, float y, uint8_t row)
{
    PointObject* p = NewPoint(RealPoint{x, y}, tiPoint, ckFree);
    // The row sits above the two low bits, which stay zero: row 3 gives style byte 12, the same
    // index LineColour reaches with row * 4. Rows above 63 would lose their high bits in the cast.
    p->styleByte = static_cast<uint8_t>(row << 2);
    p->labelShown = 0;
    UpdatePointScreenPosition(*p);
    AddObject(p);
    return p;
}

StraightObject* DrawingFixture::AddStraight(RealPoint a, RealPoint b, StraightKind kind, uint8_t row)
{
    // Indexed directly by kind, so the entries must stay in the order of the StraightKind values,
    // and a kind outside 0..2 would read past the table.
    static constexpr int16_t kTypes[3] = {tiLine, tiRay, tiSegment};
    StraightObject* s = NewStraight(a, b, kind, kTypes[kind], ckFree);
    s->styleByte = static_cast<uint8_t>(row << 2);
    s->labelShown = 0;
    UpdateStraightScreenGeometry(*s);
    UpdateObjectScreenGeometry(*s);
    AddObject(s);
    return s;
}

CircleObject* DrawingFixture::AddCircle(RealPoint centre, float radius, uint8_t row)
{
    RECT bounds;
    CircleBoundsRect(centre, radius, bounds);
    CircleObject* c = NewCircle(centre, radius, 0, 0, bounds, tiCircle, ckFree);
    c->styleByte = static_cast<uint8_t>(row << 2);
    c->labelShown = 0;
    UpdateObjectScreenGeometry(*c);
    AddObject(c);
    return c;
}

ArcObject* DrawingFixture::AddArc(RealPoint centre, float radius, float endAngle, float startAngle, int16_t typeId,
                                  uint8_t style)
{
    // Angles count eighths of a turn, so one unit is pi/4 radians. With y growing downwards,
    // radius 10 and angle 2 give a point 10 below the centre.
    const double k = std::numbers::pi / 4;
    RealPoint start{static_cast<float>(centre.x + radius * std::cos(startAngle * k)),
                    static_cast<float>(centre.y + radius * std::sin(startAngle * k))};
    RealPoint end{static_cast<float>(centre.x + radius * std::cos(endAngle * k)),
                  static_cast<float>(centre.y + radius * std::sin(endAngle * k))};
    RECT circleRect;
    CircleBoundsRect(centre, radius, circleRect);
    RECT bounds;
    float s = startAngle;
    GetArcBoundsRect(typeId == tiSector, s, endAngle, start, end, circleRect, bounds);
    ArcObject* a = NewArc(centre, radius, start, end, s, endAngle, 0, 0, bounds, circleRect, typeId, ckFree, 1);
    a->styleByte = style;
    a->labelShown = 0;
    UpdateObjectScreenGeometry(*a);
    AddObject(a);
    return a;
}

InteriorObject* DrawingFixture::AddPolygon(std::initializer_list<POINT> vertices, uint8_t style)
{
    InteriorObject* in = NewInterior(ckPolygonInterior, static_cast<int16_t>(vertices.size()));
    POINT* v = InteriorScreenVertices(in);
    RealPoint* w = InteriorWorldVertices(in);
    int i = 0;
    for (POINT p : vertices) {
        // Screen and world vertices get the same numbers, so one world unit is one pixel here.
        v[i] = p;
        w[i] = RealPoint{static_cast<float>(p.x), static_cast<float>(p.y)};
        ++i;
    }
    in->styleByte = style;
    in->labelShown = 0;
    // Bounds are worked out from the vertices, so this has to follow the loop that fills them.
    UpdateInteriorBounds(in);
    AddObject(in);
    return in;
}

InteriorObject* DrawingFixture::AddCircleInterior(POINT centre, int16_t radius, uint8_t style)
{
    InteriorObject* in = NewInterior(ckCircleInterior, 2);
    POINT* v = InteriorScreenVertices(in);
    v[0] = centre;
    // The second vertex is a point on the circle that carries the radius: centre (100, 80) with
    // radius 30 stores (130, 80).
    v[1] = POINT{static_cast<int16_t>(centre.x + radius), centre.y};
    in->styleByte = style;
    in->labelShown = 0;
    UpdateInteriorBounds(in);
    AddObject(in);
    return in;
}

ActionButton* DrawingFixture::AddButton(RECT bounds, uint8_t buttonType, uint8_t row)
{
    ActionButton* b = NewButtonRecord(tiActionButton, ckActionButton, 0, 0);
    b->buttonType = buttonType;
    b->bounds = bounds;
    b->styleByte = static_cast<uint8_t>(row << 2);
    b->labelShown = 0;
    AddObject(b);
    return b;
}

CaptionObject* DrawingFixture::AddCaption(RECT bounds, bool measurement)
{
    CaptionObject* c = NewCaption(tiCaption, ckFree);
    c->bounds = bounds;
    c->isMeasurement = measurement ? 1 : 0;
    AddObject(c);
    return c;
}

void DrawingFixture::ShowLabel(GeoObject* obj, const char* text)
{
    std::strncpy(obj->label.text, text, kLabelTextMax);
    obj->label.hasSubscript = 0;
    obj->labelShown = 1;
    // Measuring comes last because it needs the text and subscript flag already in place.
    MeasureLabel(obj);
}

ColourRef DrawingFixture::At(int x, int y) const
{
    // Converts to device coordinates first, so a test can keep using logical points after the
    // window origin moves; Pixel takes raw bitmap positions.
    DevPoint d = dc_->LPtoDP(DevPoint{x, y});
    return Pixel(d.x, d.y);
}

int DrawingFixture::CountNonWhite() const
{
    int n = 0;
    for (int y = 0; y < image_.Height(); ++y)
        for (int x = 0; x < image_.Width(); ++x)
            n += Pixel(x, y) != kWhite;
    return n;
}

int DrawingFixture::CountDifferent(const Bitmap& other) const
{
    int n = 0;
    // The loops run over this image's size, so the other image must be at least as large.
    for (int y = 0; y < image_.Height(); ++y)
        for (int x = 0; x < image_.Width(); ++x)
            n += RgbOnly(image_.PixelAt(x, y)) != RgbOnly(other.PixelAt(x, y));
    return n;
}

} // namespace vistrel::test
