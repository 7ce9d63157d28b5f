// A coordinate system as a damaged drawing file may leave it: an origin and
// a unit of any bit pattern, either grid kind, its axes with any band. The
// grid, the axes, the underlay and scaled output must stay within the image
// and the records, end in bounded time, and put every metric back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "geometry/coordinate_systems.h"
#include "geometry/grid_metrics.h"
#include "model/dravel.h"
#include "model/link_cells.h"
#include "model/object_list.h"
#include "model/region_redraw.h"
#include "model/shell_hooks.h"
#include "model/undo_records.h"
#include "platform/fixed_text_metrics.h"
#include "platform/raster_device_context.h"
#include "render/draw_object.h"
#include "render/grid_drawing.h"
#include "render/markup/text_device.h"
#include "render/object_colours.h"
#include "render/offworld.h"
#include "render/scaled_drawing.h"
#include "render/text_styles.h"
#include "geometry/install_geometry_hooks.h"

namespace {

using namespace vistrel;

// Hands out the input bytes in order, and 0 after the last, as the source for one coordinate
// system per input. The entry function creates it in a fresh dravel, may overwrite its origin,
// unit and axes, draws and erases it, draws it scaled, then checks the shared grid metrics. The
// context and services in Scene are built once, while the dravel is cleared and deselected each
// time.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    template <class T>
    T Get()
    {
        T v{};
        auto* bytes = reinterpret_cast<uint8_t*>(&v);
        for (size_t i = 0; i < sizeof v; ++i)
            bytes[i] = Byte();
        return v;
    }
    // A rectangle near the image: the size of the areas a window redraws.
    RECT Rect()
    {
        // x and y lie in -599 to 599 and the sides in 0 to 1020, so an edge is at most 1619, fits
        // 16 bits, and the rectangle is never inverted. A value of 1300 with a width byte of 50
        // gives x = 100 and a right edge of 300.
        const int16_t x = static_cast<int16_t>(Get<int16_t>() % 600), y = static_cast<int16_t>(Get<int16_t>() % 600);
        return RECT{x, y, static_cast<int16_t>(x + Byte() * 4), static_cast<int16_t>(y + Byte() * 4)};
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

struct Scene {
    Scene()
    {
        image = Bitmap::Create(256, 192, false, kWhite);
        dc = std::make_unique<RasterDeviceContext>(image, std::make_shared<FixedTextMetrics>(), false);
        dc->SetBkMode(BkMode::Transparent);
        CurrentDC = dc.get();
        WindowDC = dc.get();
        InitObjectColours(24);
        CreateBackgroundBrush();
        InstallGeometryHooks();
        InstallTextStyleHooks();
        InstallObjectDrawingHooks();
        InitGridMetrics();
    }
    Bitmap image;
    std::unique_ptr<RasterDeviceContext> dc;
};

// Compares globals that scaled drawing may change with their starting values. If InitGridMetrics
// comes to set others, these numbers must change with it.
bool MetricsAsAtStart()
{
    return GridCrossArm == 1 && AxisNumberGap == 3 && MinTickUnit == 2 && MinGridSpacing == 7 && MajorTickHalf == 5 &&
           MinorTickHalf == 3 && TickThresholds[0] == 25 && TickThresholds[2] == 75;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Scene scene;
    Input in(data, size);
    Dravel dravel{};
    InitDravel(dravel, 1);
    dravel.visibleRect = RECT{0, 0, 256, 192};
    dravel.lineClipRect = RECT{-100, -100, 356, 292};
    SelectCurrentDravel(&dravel);
    // Off while the system is made and drawn, and on again at the end, which is reached even when
    // creation fails.
    UndoRecording = 0;
    dravel.polarGrid = in.Byte() & 1;

    // The position stays within 399 of zero and the last value is 1 to 256, neither zero nor
    // negative, so creation starts from plain numbers; damaged ones come afterwards.
    const CoordinatePlacement at{static_cast<int16_t>(in.Get<int16_t>() % 400), static_cast<int16_t>(in.Get<int16_t>() % 400),
                                 static_cast<int16_t>(1 + in.Byte())};
    GeoObject* made = CreateCoordinateSystem(ckCoordSysByUnitPoint, kNewCoordinatePoint, kNewCoordinatePoint,
                                             in.Byte() & 1, nullptr, &at);
    if (made) {
        CoordSystemObject* cs = AsCoordSystem(made);
        // What a file may hold instead.
        if (in.Byte() & 1) {
            cs->origin = RealPoint{in.Get<float>(), in.Get<float>()};
            cs->unitLength = in.Get<double>();
            // Claims the new values are usable even when they are NaN, infinite or zero.
            cs->defined = 1;
        }
        for (bool isX : {true, false})
            if (GeoObject* axis = GetAxis(cs, isX)) {
                axis->hidden = in.Byte() & 1;
                axis->labelShown = in.Byte() & 1;
                if (in.Byte() & 1)
                    axis->bounds = in.Rect();
                AsStraight(axis)->screenPos = POINT{in.Get<int16_t>(), in.Get<int16_t>()};
            }
        const RECT rect = in.Rect();
        DrawGrid(cs, rect, in.Byte() & 1);
        DrawObject(cs);
        for (bool isX : {true, false})
            DrawAxis(GetAxis(cs, isX), rect);
        RedrawObjectsInRect(rect, false);
        EraseMode = 1;
        RedrawObjectsInRect(rect, false);
        // EraseMode is a global, so it goes back to 0 before the scaled drawing and the next
        // input.
        EraseMode = 0;

        // From 0.05 to about 8.02, so never zero; a byte of 32 gives 1.05.
        const float scale = 0.05f + in.Byte() / 32.0f;
        ScaledClipRect = RECT{0, 0, 128, 96};
        DrawObjectsScaled(RECT{0, 0, 128, 96}, PointMapping{0, 0, 0, 0, scale, scale}, false, in.Byte() & 1, false);
        ScaledClipRect = RECT{};
        if (!MetricsAsAtStart())
            __builtin_trap();
    }
    DeselectAll();
    ClearDravel(dravel);
    // The dravel is a local, so the current pointer has to be dropped before it goes out of scope.
    SelectCurrentDravel(nullptr);
    UndoRecording = 1;
    return 0;
}
