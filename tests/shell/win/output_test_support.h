#pragma once
// What the output tests share: a figure built in the real program (a square
// interior, a thick segment, a circle and a caption), and the external tools
// (LibreOffice, libwmf, xclip, Xvfb, poppler) they hand the output to. Inside
// `make test` (VISTREL_REQUIRE_TOOLS set) a missing tool is a failure; outside
// it the test is skipped.
#include <QImage>
#include <QPainter>

#include <optional>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "commands/construct_commands.h"
#include "geometry/points_on_objects.h"
#include "model/dravel.h"
#include "model/link_cells.h"
#include "model/object_list.h"
#include "render/draw_object.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/dravel_window.h"

namespace vistrel::testing_output {

inline bool HaveTool(const char* name)
{
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

inline bool ToolsRequired() { return std::getenv("VISTREL_REQUIRE_TOOLS") != nullptr; }

#define VISTREL_NEED_TOOL(name)                                                            \
    do {                                                                                   \
        if (!::vistrel::testing_output::HaveTool(name)) {                                  \
            if (::vistrel::testing_output::ToolsRequired())                                \
                FAIL() << "the test needs " << name << " (tools/setup.sh installs it)";    \
            GTEST_SKIP() << name << " is not installed";                                   \
        }                                                                                  \
    } while (0)

inline int RunCommand(const std::string& command) { return std::system(command.c_str()); }

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The figure, in drawing pixels: a filled square (40..120, 40..120), a thick
// segment from (160, 80) to (300, 80) and a circle about (230, 180) of radius 40.
struct Figure {
    PointObject* square[4] = {};
    GeoObject* interior = nullptr;
    GeoObject* segment = nullptr;
    GeoObject* circle = nullptr;
    PointObject* segmentEnds[2] = {};
};

inline PointObject* FreePointAt(DravelWindow* w, float x, float y)
{
    w->Pane()->MakeCurrent();
    PointObject* p = NewPoint(RealPoint{x, y}, tiPoint, ckFree);
    p->defined = 1;
    AddObject(p);
    FinishNewObject(p, false);
    return p;
}

inline Figure BuildFigure(DravelWindow* w)
{
    Figure f;
    const float sq[4][2] = {{40, 40}, {120, 40}, {120, 120}, {40, 120}};
    for (int i = 0; i < 4; ++i)
        f.square[i] = FreePointAt(w, sq[i][0], sq[i][1]);
    PointerArray* vertices = NewPointerArray(4);
    for (int i = 0; i < 4; ++i)
        *PointerArrayAt(i, vertices) = f.square[i];
    ConstructPolygonInterior(vertices, f.interior);
    FreePointerArray(vertices);
    if (f.interior) {
        f.interior->styleByte = static_cast<uint8_t>((2 << 2) | 1);   // a coloured row, a middle shade
        DrawObject(f.interior);
    }
    f.segmentEnds[0] = FreePointAt(w, 160, 80);
    f.segmentEnds[1] = FreePointAt(w, 300, 80);
    uint8_t outcome = 0;
    bool swapped = false;
    ConstructStraightObject(f.segmentEnds[0], f.segmentEnds[1], strSegment, &outcome, f.segment, swapped);
    if (f.segment) {
        f.segment->lineWeight = lwThick;
        DrawObject(f.segment);
    }
    PointObject* centre = FreePointAt(w, 230, 180);
    PointObject* rim = FreePointAt(w, 270, 180);
    ConstructCircleByPoint(centre, rim, &outcome, f.circle);
    DeselectAll();
    return f;
}

// The image pixel that shows drawing point (x, y) of a picture of box.
inline QRgb PixelOfDrawing(const QImage& image, const RECT& box, double x, double y)
{
    const double px = (x - box.left) * image.width() / double(box.right - box.left);
    const double py = (y - box.top) * image.height() / double(box.bottom - box.top);
    return image.pixel(std::clamp(int(px), 0, image.width() - 1), std::clamp(int(py), 0, image.height() - 1));
}

// An image with transparency laid on white paper.
inline QImage OnWhite(const QImage& image)
{
    QImage paper(image.size(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter p(&paper);
    p.drawImage(0, 0, image);
    p.end();
    return paper;
}

// The smallest rectangle holding every pixel that is not white.
inline std::optional<QRect> InkBounds(const QImage& image)
{
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    if (right < 0)
        return std::nullopt;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

inline bool IsWhite(QRgb c) { return qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240; }
inline bool IsDark(QRgb c) { return qRed(c) < 100 && qGreen(c) < 100 && qBlue(c) < 100; }

// Whether any pixel within radius pixels around drawing point (x, y) is dark.
inline bool DarkNear(const QImage& image, const RECT& box, double x, double y, int radius)
{
    const double px = (x - box.left) * image.width() / double(box.right - box.left);
    const double py = (y - box.top) * image.height() / double(box.bottom - box.top);
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const int ix = int(px) + dx, iy = int(py) + dy;
            if (ix >= 0 && iy >= 0 && ix < image.width() && iy < image.height() && IsDark(image.pixel(ix, iy)))
                return true;
        }
    return false;
}

} // namespace vistrel::testing_output
