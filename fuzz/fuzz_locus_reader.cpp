// Drawings read through the real geometry engine, so that whatever loci a
// file holds are built, sampled, evaluated, drawn, hit, resized and carry
// points. Any outcome but a crash, a hang, a leak or an out-of-bounds access
// is fine.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "geometry/drag_engine.h"
#include "geometry/drag_propagation.h"
#include "geometry/install_geometry_hooks.h"
#include "geometry/locus.h"
#include "model/dravel.h"
#include "model/drawing_reader.h"
#include "model/extension_records.h"
#include "model/payload_records.h"
#include "model/type_tree.h"
#include "platform/fixed_text_metrics.h"
#include "platform/raster_device_context.h"
#include "render/draw_object.h"
#include "render/locus_drawing.h"
#include "render/markup/text_device.h"

namespace {

using namespace vistrel;

void Install()
{
    InstallPayloadDisposers();
    InstallGeometryHooks();
    InstallDragEngineHooks();
    InstallObjectDrawingHooks();
    LoadTypeTable();
    LoadPropagationTables();
}

// Runs the drawing, hit-testing and sampling calls on loci found in d. CurrentDC is set first
// because DrawObject takes no device context of its own.
void Exercise(Dravel& d, DeviceContext& dc)
{
    CurrentDC = &dc;
    int loci = 0;
    // The limit counts loci only: other objects are passed over for free, and a file with hundreds
    // of loci still stops after eight.
    for (GeoObject* o = d.objects; o && loci < 8; o = o->next) {
        if (!IsLocusKind(o->kind))
            continue;
        ++loci;
        DrawObject(o);
        InvertLocusHandles(o);
        DrawLocus(o, PointMapping{0, 0, 0, 0, 2.0f, 2.0f}, RECT{0, 0, 200, 200});
        HitTestLocus(*o, POINT{100, 100});
        RealPoint p;
        float t = 0.5f;
        GetPointOnLocus(*o, t, p);
        t = -1;
        GetPointOnLocus(*o, t, p);
        ProjectOnLocus(POINT{50, 60}, *o, t, p);
        GetLocusLength(*o);
        // Resizing comes after the calls above, so they have met the sample count the file gave.
        ResizeLocusSamples(o, 50);
        GeoObject* on = nullptr;
        if (o->kind == okPointLocus)
            NewPointOnLocus(o, 0.25f, false, on);
    }
    CurrentDC = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The comma expression gives the void call a value, so the static's initialiser runs Install
    // once per process.
    static bool ready = (Install(), true);
    (void)ready;
    static Bitmap image = Bitmap::Create(200, 200, false, kWhite);
    static RasterDeviceContext dc(image, std::make_shared<FixedTextMetrics>(), false);
    // The process id keeps fuzzers running side by side from overwriting each other's file.
    static const std::string path = "/tmp/fuzz_locus_reader_" + std::to_string(getpid()) + ".qdv";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    if (size)
        std::fwrite(data, 1, size, f);
    // Closing flushes the buffered bytes before the reader opens the same path.
    std::fclose(f);
    Dravel d;
    InitDravel(d, 1);
    d.lineClipRect = RECT{-2000, -2000, 2000, 2000};
    SelectCurrentDravel(&d);
    int16_t result = 0;
    if (OpenDravelFileByName(path.c_str(), result))
        Exercise(d, dc);
    // Cleanup runs even when the read failed, so a partly read drawing is freed too. d is a local
    // and must stop being current before it goes out of scope.
    FreeStoredFontNames(d);
    ClearDravel(d);
    SelectCurrentDravel(nullptr);
    std::remove(path.c_str());
    return 0;
}
