// Feeds arbitrary bytes to the object library as the stream of a picture
// record, as a drawing file or the clipboard gives them: the stream is read,
// drawn into pixels and into a metafile, turned static, and saved again,
// which must give back the very bytes it was loaded from. The bitmap readers
// take the same bytes. Nothing may crash, hang, leak or read out of bounds.
#include <QGuiApplication>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/dib.h"
#include "platform/fixed_text_metrics.h"
#include "platform/metafile_device_context.h"
#include "platform/ole_client.h"
#include "platform/qt/qt_pictures.h"
#include "platform/raster_device_context.h"

using namespace vistrel;

namespace {

struct BytesStream : OleStream {
    const uint8_t* at = nullptr;
    size_t left = 0;
    std::vector<uint8_t> out;
};

int32_t Get(OleStream* s, uint8_t* buffer, int32_t count)
{
    auto* b = static_cast<BytesStream*>(s);
    const size_t n = std::min(b->left, static_cast<size_t>(count));
    std::memcpy(buffer, b->at, n);
    b->at += n;
    b->left -= n;
    return static_cast<int32_t>(n);
}

int32_t Put(OleStream* s, const uint8_t* buffer, int32_t count)
{
    static_cast<BytesStream*>(s)->out.insert(static_cast<BytesStream*>(s)->out.end(), buffer, buffer + count);
    return count;
}

const OleStreamVtbl kStream{Get, Put};

} // namespace

// Font names in a played metafile make Qt ask fontconfig for new fonts, whose
// answers stay cached for the life of the program: not leaks of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QGuiApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "fuzz_ole_object";
        static char* argv[] = {name, nullptr};
        auto* a = new QGuiApplication(argc, argv);
        InstallQtPictureServices();
        return a;
    }();
    (void)app;
    DecodeDib(data, size);
    DecodeBmpFile(data, size);
    DecodeDeviceBitmap(data, size);

    BytesStream in;
    in.vtbl = &kStream;
    in.at = data;
    in.left = size;
    OleObject* o = nullptr;
    if (OleLoadFromStream(&in, kStdFileEditing, nullptr, nullptr, "1", &o) != oleOk || !o)
        return 0;
    Bitmap target = Bitmap::Create(48, 48);
    RasterDeviceContext dc(target, std::make_shared<FixedTextMetrics>(), true);
    OleDraw(o, dc, {2, 3, 45, 40});
    MetafileDeviceContext mf(std::make_shared<FixedTextMetrics>());
    OleDraw(o, mf, {0, 0, 300, 200});
    mf.Close();
    OleBounds bounds;
    OleQueryBounds(o, &bounds);
    OleObject* still = nullptr;
    if (OleObjectConvert(o, kStaticProtocol, nullptr, nullptr, "2", &still) == oleOk && still) {
        OleDraw(still, dc, {0, 0, 48, 48});
        OleDelete(still);
    }
    BytesStream back;
    back.vtbl = &kStream;
    if (OleSaveToStream(o, &back) != oleOk || back.out != std::vector<uint8_t>(data, data + size)) {
        std::fprintf(stderr, "a stream was not saved as it was loaded\n");
        __builtin_trap();
    }
    OleDelete(o);
    return 0;
}
