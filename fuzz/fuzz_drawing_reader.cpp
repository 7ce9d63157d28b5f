// Feeds arbitrary bytes to the drawing reader as a file. Any outcome but a
// crash, a hang, a leak or an out-of-bounds access is fine; a file that reads
// is saved again and read back, which must work. Tables that read are laid
// out, drawn, given an entry and written as text, as the program does.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "commands/custom_transformations.h"
#include "commands/commands_services.h"
#include "commands/tables.h"
#include "model/dravel.h"
#include "model/services_hooks.h"
#include "model/drawing_file_hooks.h"
#include "model/drawing_reader.h"
#include "model/drawing_writer.h"
#include "model/extension_records.h"
#include "model/geo_object.h"
#include "model/link_cells.h"
#include "model/payload_records.h"
#include "model/type_tree.h"
#include "platform/fixed_text_metrics.h"
#include "platform/raster_device_context.h"
#include "render/text_styles.h"

namespace {

using namespace vistrel;

// Stand-ins for the geometry records, so coordinate systems and loci read too.
struct FuzzCoordSystem : GeoObject {
    CoordSystemFileData data;
};
struct FuzzLocus : GeoObject {
    LocusFileData data;
};

void InstallHooks()
{
    auto& h = GetDrawingFileHooks();
    h.newCoordinateSystem = [](uint8_t construction, const CoordSystemFileData& d) -> GeoObject* {
        auto* c = AllocObjectRecordOf<FuzzCoordSystem>(181);
        if (!c)
            return nullptr;
        InitObjectRecord(c, okCoordSystem);
        c->construction = construction;
        c->data = d;
        return c;
    };
    h.getCoordSystem = [](const GeoObject* o, CoordSystemFileData& d) {
        d = static_cast<const FuzzCoordSystem*>(o)->data;
        return true;
    };
    h.newLocus = [](const LocusFileData& d) -> GeoObject* {
        auto* l = AllocObjectRecordOf<FuzzLocus>(200);
        if (!l)
            return nullptr;
        InitObjectRecord(l, okPointLocus);
        l->data = d;
        l->param1.number = d.sampleCount;   // a locus keeps its payload's count
        return l;
    };
    h.getLocus = [](const GeoObject* o, LocusFileData& d) {
        d = static_cast<const FuzzLocus*>(o)->data;
        return true;
    };
    // As the real reader refuses: a locus traces its first parent, so that
    // it goes when that object is deleted.
    h.constructionIsSound = [](const GeoObject* o) {
        if (o->kind != okPointLocus && o->kind != okCurveLocus)
            return true;
        return GetNthParent(o, 1) == static_cast<const FuzzLocus*>(o)->data.traced;
    };
    // Custom transformations travel in record 2005 and die with their objects.
    h.getTransformationsRecordSize = GetTransformationsRecordSize;
    h.writeTransformationsRecord = WriteTransformationsRecord;
    h.readTransformationsRecord = ReadTransformationsRecord;
    GetServiceHooks().freeCustomTransformations = FreeCustomTransformations;
    GetServiceHooks().unmarkDeletedObject = UnmarkDeletedObject;
    InstallPayloadDisposers();
    LoadTypeTable();
    InstallTextStyleHooks();
    InstallTableServices();
}

// A small image the read tables are drawn into.
DeviceContext& TableCanvas()
{
    static Bitmap image = Bitmap::Create(256, 192, false, kWhite);
    static auto dc = std::make_unique<RasterDeviceContext>(image, std::make_shared<FixedTextMetrics>(), false);
    return *dc;
}

void UseTables(Dravel& d)
{
    DeviceContext* previous = CurrentDC;
    CurrentDC = &TableCanvas();
    for (GeoObject* o = d.objects; o; o = o->next) {
        if (o->kind != okTable)
            continue;
        DrawTableCells(o);
        DrawTableHeaders(o);
        (void)TableToText(o);
        (void)TablePlotTexts(AsTable(o));
        AddTableEntry(o, true);
        RefreshTableLastRow(o);
    }
    CurrentDC = previous;
}

void Read(const std::string& path, bool saveAgain)
{
    Dravel d;
    InitDravel(d, 1);
    SelectCurrentDravel(&d);
    int16_t result = 0;
    bool ok = OpenDravelFileByName(path.c_str(), result);
    if (ok)
        UseTables(d);
    if (ok && saveAgain) {
        std::string again = path + ".again";
        if (SaveDravelFile(again.c_str())) {
            Dravel e;
            InitDravel(e, 1);
            SelectCurrentDravel(&e);
            int16_t result2 = 0;
            if (!OpenDravelFileByName(again.c_str(), result2)) {
                std::fprintf(stderr, "read %d, saved again and read back %d\n", result, result2);
                __builtin_trap(); // what the writer wrote must read
            }
            FreeStoredFontNames(e);
            ClearDravel(e);
            SelectCurrentDravel(&d);
        }
        std::remove(again.c_str());
    }
    FreeStoredFontNames(d);
    ClearDravel(d);
    SelectCurrentDravel(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (InstallHooks(), true);
    (void)ready;
    static const std::string path = "/tmp/fuzz_drawing_reader_" + std::to_string(getpid()) + ".qdv";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    Read(path, true);
    std::remove(path.c_str());
    return 0;
}
