#pragma once
// A drawing pane for the rendering tests: a white backing image with a window
// context on fixed text metrics as CurrentDC and WindowDC, a current drawing
// whose objects are made by the model's constructors and given their screen
// geometry by the geometry engine, and the object drawing installed. Every
// global the tests touch is put back afterwards.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "geometry/screen_geometry_hooks.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/geometry_hooks.h"
#include "model/payload_records.h"
#include "model/region_redraw.h"
#include "model/render_hooks.h"
#include "model/shell_hooks.h"
#include "platform/raster_device_context.h"
#include "render/draw_object.h"
#include "render/object_colours.h"

namespace vistrel::test {

class DrawingFixture : public ::testing::Test {
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;

    void SetUp() override;
    void TearDown() override;

    // Objects, added to the drawing (newest first) and drawn by nobody yet.
    PointObject* AddPoint(float x, float y, uint8_t row = crBlue);
    StraightObject* AddStraight(RealPoint a, RealPoint b, StraightKind kind, uint8_t row = crRed);
    CircleObject* AddCircle(RealPoint centre, float radius, uint8_t row = crGreen);
    // An arc (typeId tiArc), sector or arc segment of the circle, covering the
    // directions endAngle..startAngle (eighths of a turn, y downwards).
    ArcObject* AddArc(RealPoint centre, float radius, float endAngle, float startAngle, int16_t typeId = tiArc,
                      uint8_t style = crMagenta << 2);
    InteriorObject* AddPolygon(std::initializer_list<POINT> vertices, uint8_t style = (crBlue << 2) | 1);
    InteriorObject* AddCircleInterior(POINT centre, int16_t radius, uint8_t style = (crYellow << 2) | 2);
    ActionButton* AddButton(RECT bounds, uint8_t buttonType, uint8_t row = crBlack);
    CaptionObject* AddCaption(RECT bounds, bool measurement);
    // Gives the object a shown label with this text, measured.
    void ShowLabel(GeoObject* obj, const char* text);

    ColourRef Pixel(int x, int y) const { return RgbOnly(image_.PixelAt(x, y)); }
    // Pixel of a logical point (the window origin applied).
    ColourRef At(int x, int y) const;
    bool IsWhite(int x, int y) const { return At(x, y) == kWhite; }
    int CountNonWhite() const;
    // Pixels that differ from another image of the same size.
    int CountDifferent(const Bitmap& other) const;
    Bitmap Snapshot() const { return image_.Clone(); }
    void ClearImage() { image_.Fill(kWhite); }

    Bitmap image_;
    std::unique_ptr<RasterDeviceContext> dc_;
    Dravel dravel_{};
    std::vector<int32_t> disabledCommands_;

private:
    Dravel* previousDravel_ = nullptr;
    RenderHooks savedRender_;
    ScreenGeometryHooks savedGeometry_;
    RegionHooks savedRegion_;
    DrawServices savedServices_;
    ShellHooks savedShell_;
    GeometryHooks savedEngine_;
};

// Colour of a line of this row on the deep screen the fixture sets up.
inline ColourRef LineColour(uint8_t row) { return RgbOnly(ObjectColours[row * 4]); }
inline ColourRef FillColour(uint8_t style) { return RgbOnly(ObjectColours[style & 0x1F]); }

} // namespace vistrel::test
