// Feeds arbitrary bytes to the metafile reader and plays what it accepts on
// a small image, as the clipboard viewer and the clipboard's PNG do with a
// picture another program put there. Nothing may crash, hang, leak or read
// out of bounds.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/metafile_records.h"
#include "platform/qt/metafile_painter.h"

using namespace vistrel;

// Font names in a played metafile make Qt ask fontconfig for new fonts, whose
// answers stay cached for the life of the program: not leaks of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QGuiApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "fuzz_metafile";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    const std::optional<ParsedMetafile> m = ParseMetafile(data, size);
    if (!m)
        return 0;
    const DevRect window = m->placeable ? m->box : MetafileWindow(*m).value_or(DevRect{0, 0, 100, 100});
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    PlayMetafile(p, *m, PictureTransform(window, QRectF(0, 0, 64, 64)));
    p.end();
    return 0;
}
