// Feeds arbitrary bytes to the drawing reader as a file, with the services
// the program's start-up installs, and shows what it read: every object is
// recomputed from its parents (oldest first), its screen geometry updated and
// drawn into a raster context, then the whole view is redrawn with the
// selection marks. Any outcome but a crash, a hang, a leak, an out-of-bounds
// access or an allocation beyond the fuzzer's limits is fine.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "geometry/recompute.h"
#include "geometry/screen_geometry.h"
#include "model/dravel.h"
#include "model/extension_records.h"
#include "model/geo_object.h"
#include "model/memory.h"
#include "model/object_list.h"
#include "model/region_redraw.h"
#include "platform/fixed_text_metrics.h"
#include "platform/raster_device_context.h"
#include "render/draw_object.h"
#include "render/markup/text_device.h"
#include "render/number_format.h"
#include "render/object_colours.h"
#include "render/offworld.h"
#include "render/selection_marks.h"
#include "render/text_styles.h"
#include "shell/document_files.h"
#include "shell/shell_services.h"

namespace {

using namespace vistrel;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

struct Display {
    Display()
    {
        // The start-up's services, lowest layer first, and what the drawing
        // of objects needs from the rest of the start-up.
        InitApplicationGlobals();
        LoadLocaleTextSettings();
        InitButtonMargins();
        CreateBackgroundBrush();
        InitObjectColours(24);
        LoadPointMarkBitmap();
        InitMemoryReserve();
        InstallScreenFonts(std::make_shared<FixedTextMetrics>());
        image = Bitmap::Create(kWidth, kHeight, false, kWhite);
        dc = std::make_unique<RasterDeviceContext>(image, std::make_shared<FixedTextMetrics>(), false);
        dc->SetBkMode(BkMode::Transparent);
    }
    Bitmap image;
    std::unique_ptr<RasterDeviceContext> dc;
};

void Show(const std::string& path)
{
    static Display display;
    Dravel d;
    InitDravel(d, 1);
    d.visibleRect = RECT{0, 0, kWidth, kHeight};
    d.lineClipRect = RECT{-kWidth, -kHeight, 2 * kWidth, 2 * kHeight};
    SelectCurrentDravel(&d);
    WindowDC = CurrentDC = display.dc.get();
    int16_t result = 0;
    if (ReadDravelDocument(path, false, result)) {
        GeoObject* oldest = d.objects;
        while (oldest && oldest->next)
            oldest = oldest->next;
        for (GeoObject* o = oldest; o && o != ListHeadMark; o = o->prev) {
            RecomputeObject(*o);
            UpdateObjectScreenGeometry(*o);
            DrawObject(o);
        }
        RedrawObjectsInRect(d.visibleRect, true);
    }
    DeselectAll();
    FreeStoredFontNames(d);
    ClearDravel(d);
    SelectCurrentDravel(nullptr);
    WindowDC = CurrentDC = nullptr;
    // Reserves given up by a read that ran short come back for the next input.
    InitMemoryReserve();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/fuzz_drawing_display_" + std::to_string(getpid()) + ".qdv";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    Show(path);
    std::remove(path.c_str());
    return 0;
}
