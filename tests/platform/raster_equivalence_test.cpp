// The raster routines of the program against the reference kept from before
// they were made fast (reference_raster_context.h): the same drawing on the
// same background must give the same pixels and report the same damage, for
// a table of shapes with every raster operation, pen and brush, clipped and
// unclipped, and for long runs of random drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/fixed_text_metrics.h"
#include "platform/raster_device_context.h"
#include "reference_raster_context.h"

namespace vistrel {
namespace {

using Draw = std::function<void(DeviceContext&)>;

// A background where neighbouring pixels differ, so a pixel combined twice or
// not at all shows under every raster operation.
Bitmap Scribbled(int w, int h, uint32_t seed, bool mono = false)
{
    Bitmap b = Bitmap::Create(w, h, mono, kWhite);
    uint32_t v = seed * 2654435761u + 1;
    for (int i = 0; i < w * h; ++i) {
        v = v * 1664525u + 1013904223u;
        uint32_t p = 0xFF000000u | (v >> 8);
        if (mono)
            p = (v >> 31) ? 0xFFFFFFFFu : 0xFF000000u;
        b.Pixels()[i] = p;
    }
    return b;
}

std::string FirstDifference(const Bitmap& a, const Bitmap& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return "sizes differ";
    int n = 0;
    std::string first;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            const uint32_t p = a.Pixels()[size_t(y) * a.Width() + x], q = b.Pixels()[size_t(y) * b.Width() + x];
            if (p != q && n++ == 0) {
                char text[96];
                std::snprintf(text, sizeof text, "(%d,%d) is %08X, the reference has %08X", x, y, p, q);
                first = text;
            }
        }
    return n == 0 ? std::string() : std::to_string(n) + " pixels differ; first at " + first;
}

// A program context and a reference context over equal bitmaps, each
// recording the damage it reports.
struct Pair {
    Pair(int w, int h, uint32_t seed, bool mono = false, bool memory = false)
    {
        fonts = std::make_shared<FixedTextMetrics>();
        Bitmap a = Scribbled(w, h, seed, mono);
        Bitmap b = a.Clone();
        program = std::make_unique<RasterDeviceContext>(a, fonts, memory,
                                                        [this](const DevRect& r) { programDamage.push_back(r); });
        reference = std::make_unique<reference::ReferenceRasterContext>(
            b, fonts, memory, [this](const DevRect& r) { referenceDamage.push_back(r); });
    }
    void Apply(const Draw& draw)
    {
        draw(*program);
        draw(*reference);
    }
    // "" when the pixels, the damage and the context's state agree.
    std::string Compare()
    {
        std::string d = FirstDifference(program->CurrentBitmap(), reference->CurrentBitmap());
        if (!d.empty())
            return d;
        if (programDamage != referenceDamage)
            return "damage differs: " + std::to_string(programDamage.size()) + " rectangles against " +
                   std::to_string(referenceDamage.size());
        if (program->GetCurrentPosition() != reference->GetCurrentPosition())
            return "current positions differ";
        return {};
    }
    std::shared_ptr<FontEngine> fonts;
    std::unique_ptr<RasterDeviceContext> program;
    std::unique_ptr<reference::ReferenceRasterContext> reference;
    std::vector<DevRect> programDamage, referenceDamage;
};

// --- the table: shapes x pens and brushes x raster operations x clips --------

struct Shape {
    const char* name;
    Draw draw;
};

const Shape kShapes[] = {
    {"point", [](DeviceContext& dc) { dc.Ellipse({38, 38, 43, 43}); }},
    {"points in a row",
     [](DeviceContext& dc) {
         for (int i = 0; i < 12; ++i)
             dc.Ellipse({i * 7 - 3, 20 + i, i * 7 + 2, 25 + i});
     }},
    {"tiny ellipses",
     [](DeviceContext& dc) {
         int x = 2;
         for (int w = 0; w <= 6; ++w)
             for (int h = 0; h <= 6; ++h, x += 1)
                 dc.Ellipse({x + w * 3, 3 + h * 9, x + w * 4 + w, 3 + h * 9 + h});
     }},
    {"ellipse", [](DeviceContext& dc) { dc.Ellipse({10, 12, 90, 70}); }},
    {"reversed ellipse", [](DeviceContext& dc) { dc.Ellipse({90, 70, 10, 12}); }},
    {"circle past the edges", [](DeviceContext& dc) { dc.Ellipse({-40, -30, 150, 160}); }},
    {"huge circle", [](DeviceContext& dc) { dc.Ellipse({-20000, -20000, 20060, 20060}); }},
    {"beyond the device", [](DeviceContext& dc) { dc.Ellipse({-40000, 0, 10, 10}); }},
    {"rectangle", [](DeviceContext& dc) { dc.Rectangle({10, 12, 70, 50}); }},
    {"thin rectangles",
     [](DeviceContext& dc) {
         dc.Rectangle({5, 5, 6, 40});
         dc.Rectangle({10, 5, 12, 40});
         dc.Rectangle({15, 5, 60, 6});
     }},
    {"round rectangle", [](DeviceContext& dc) { dc.RoundRect({10, 12, 90, 70}, 20, 14); }},
    {"line octants",
     [](DeviceContext& dc) {
         const DevPoint c{60, 50};
         for (DevPoint e : {DevPoint{110, 55}, DevPoint{105, 95}, DevPoint{62, 99}, DevPoint{20, 90},
                            DevPoint{5, 48}, DevPoint{15, 3}, DevPoint{58, 1}, DevPoint{100, 10},
                            DevPoint{60, 50}, DevPoint{61, 51}, DevPoint{70, 50}, DevPoint{60, 70}}) {
             dc.MoveTo(c);
             dc.LineTo(e);
         }
     }},
    {"long line across", [](DeviceContext& dc) { dc.MoveTo({-30000, -12000}); dc.LineTo({30000, 15000}); }},
    {"line far outside", [](DeviceContext& dc) { dc.MoveTo({-30000, 5000}); dc.LineTo({30000, 5200}); dc.LineTo({40, 40}); }},
    {"polyline", [](DeviceContext& dc) { dc.Polyline({{10, 10}, {80, 60}, {80, 10}, {10, 60}, {10, 10}, {40, 90}}); }},
    {"polygon", [](DeviceContext& dc) { dc.Polygon({{5, 5}, {100, 20}, {60, 95}, {20, 60}}); }},
    {"self-crossing polygon",
     [](DeviceContext& dc) {
         dc.Polygon({{10, 10}, {100, 80}, {100, 10}, {10, 80}});
         dc.SetPolyFillMode(PolyFillMode::Winding);
         dc.Polygon({{20, 5}, {90, 90}, {90, 5}, {20, 90}, {55, 2}});
     }},
    {"degenerate polygons",
     [](DeviceContext& dc) {
         dc.Polygon({{5, 5}, {60, 5}, {90, 5}});
         dc.Polygon({{40, 40}, {40, 40}, {40, 40}});
         dc.Polygon({{10, 70}, {70, 72}});
     }},
    {"arcs",
     [](DeviceContext& dc) {
         dc.Arc({10, 10, 90, 90}, {90, 50}, {10, 40});
         dc.Arc({20, 20, 80, 80}, {50, 20}, {50, 20});
         dc.Arc({30, 30, 70, 70}, {51, 0}, {50, 0});
         dc.Arc({5, 40, 110, 60}, {110, 50}, {5, 50});
     }},
    {"pies",
     [](DeviceContext& dc) {
         dc.Pie({10, 10, 90, 90}, {90, 50}, {50, 10});
         dc.Pie({40, 20, 110, 95}, {10, 90}, {80, 80});
         dc.Pie({0, 0, 60, 60}, {60, 30}, {0, 30});
         dc.Pie({60, 50, 100, 90}, {80, 50}, {80, 50});
         dc.Pie({5, 60, 45, 100}, {45, 80}, {45, 79});
     }},
    {"chords",
     [](DeviceContext& dc) {
         dc.Chord({10, 10, 90, 90}, {90, 50}, {10, 50});
         dc.Chord({10, 10, 91, 91}, {50, 10}, {90, 40});
         dc.Chord({50, 40, 110, 100}, {110, 70}, {50, 71});
     }},
    {"pie of a large circle", [](DeviceContext& dc) { dc.Pie({-300, -250, 420, 470}, {420, 110}, {60, -250}); }},
    {"fills",
     [](DeviceContext& dc) {
         dc.FillRect({5, 5, 40, 30}, Brush::Solid(Rgb(10, 200, 30)));
         dc.FillRect({30, 20, 100, 90}, Brush::Hatch(HatchStyle::DiagCross, Rgb(200, 0, 0)));
         dc.FrameRect({20, 50, 90, 95}, Brush::Solid(Rgb(0, 0, 250)));
         dc.InvertRect({40, 40, 45, 45});
         dc.FillRect({60, 10, 55, 5}, Brush::BlackBrush());
     }},
    {"pattern blits",
     [](DeviceContext& dc) {
         dc.PatBlt({5, 5, 90, 60}, kPatInvert);
         dc.PatBlt({15, 15, 60, 90}, kDstInvert);
         dc.PatBlt({25, 5, 110, 40}, kPatCopy);
         dc.PatBlt({0, 0, 20, 20}, kBlackness);
         dc.PatBlt({90, 80, 120, 100}, kWhiteness);
     }},
    {"text",
     [](DeviceContext& dc) {
         dc.TextOut({3, 4}, "AB\xD6\xD0 x");
         DevRect r{10, 40, 70, 70};
         dc.ExtTextOut({12, 42}, ExtTextOption::kOpaque | ExtTextOption::kClipped, &r, "clipped text here");
         DevRect box{5, 60, 100, 99};
         dc.DrawText("one two three four five six", box, DrawTextFlag::kWordBreak | DrawTextFlag::kCenter);
     }},
};

struct Ink {
    const char* name;
    Draw set;
};

const Ink kInks[] = {
    {"black pen, white brush", [](DeviceContext& dc) {}},
    {"colour pen, no brush",
     [](DeviceContext& dc) {
         dc.SelectPen(Pen::Solid(Rgb(0xC1, 0x20, 0x5A)));
         dc.SelectBrush(Brush::Null());
     }},
    {"no pen, solid brush",
     [](DeviceContext& dc) {
         dc.SelectPen(Pen::Null());
         dc.SelectBrush(Brush::Solid(Rgb(0x5A, 0xC3, 0x33)));
     }},
    {"wide pen, hatch",
     [](DeviceContext& dc) {
         dc.SelectPen(Pen::Solid(Rgb(0x20, 0x40, 0xF0), 3));
         dc.SelectBrush(Brush::Hatch(HatchStyle::FDiagonal, Rgb(0x99, 0x11, 0x44)));
         dc.SetBrushOrg({3, 5});
     }},
    {"even wide pen, transparent cross hatch",
     [](DeviceContext& dc) {
         dc.SelectPen(Pen::Solid(Rgb(0x20, 0x40, 0xF0), 2));
         dc.SelectBrush(Brush::Hatch(HatchStyle::Cross, Rgb(0x10, 0x90, 0x44)));
         dc.SetBkMode(BkMode::Transparent);
     }},
    {"inside frame, pattern",
     [](DeviceContext& dc) {
         dc.SelectPen({PenStyle::InsideFrame, 4, Rgb(0x80, 0x80, 0)});
         dc.SelectBrush(Brush::MonoPattern({0x55, 0xAA, 0x55, 0xAA, 0x0F, 0xF0, 0x33, 0xCC}));
         dc.SetTextColour(Rgb(1, 2, 3));
         dc.SetBkColour(Rgb(250, 240, 230));
     }},
    {"dotted pen, opaque",
     [](DeviceContext& dc) {
         dc.SelectPen({PenStyle::Dot, 1, Rgb(0, 0, 0xC1)});
         dc.SetBkColour(Rgb(0xFF, 0xEE, 0x10));
     }},
    {"dash pen, transparent",
     [](DeviceContext& dc) {
         dc.SelectPen({PenStyle::DashDotDot, 0, Rgb(0x30, 0xC1, 0)});
         dc.SetBkMode(BkMode::Transparent);
         dc.SelectBrush(Brush::Hatch(HatchStyle::Vertical, Rgb(0x11, 0x22, 0x33)));
     }},
};

struct Clip {
    const char* name;
    Draw set;
};

const Clip kClips[] = {
    {"unclipped", [](DeviceContext& dc) {}},
    {"clipped", [](DeviceContext& dc) { dc.IntersectClipRect({23, 17, 81, 66}); }},
    {"thin clip", [](DeviceContext& dc) { dc.IntersectClipRect({0, 41, 120, 42}); }},
    {"empty clip", [](DeviceContext& dc) { dc.IntersectClipRect({50, 50, 50, 60}); }},
    {"origin moved and clipped",
     [](DeviceContext& dc) {
         dc.SetWindowOrg({-7, 5});
         dc.IntersectClipRect({-3, 0, 70, 200});
     }},
};

// One test per shape; inside it every ink, raster operation and clip.
class RasterTable : public ::testing::TestWithParam<int> {};

TEST_P(RasterTable, matches_the_reference_with_every_ink_operation_and_clip)
{
    const int shape = GetParam();
    for (int ink = 0; ink < int(std::size(kInks)); ++ink)
        for (int rop = 1; rop <= 16; ++rop)
            for (int clip = 0; clip < int(std::size(kClips)); ++clip) {
                Pair pair(120, 100, uint32_t(shape * 131 + ink * 17 + rop * 7 + clip));
                pair.Apply([&](DeviceContext& dc) {
                    kClips[clip].set(dc);
                    kInks[ink].set(dc);
                    dc.SetRop2(static_cast<Rop2>(rop));
                    kShapes[shape].draw(dc);
                });
                ASSERT_EQ(pair.Compare(), "") << kInks[ink].name << ", rop " << rop << ", " << kClips[clip].name;
            }
}

// A table entry's name as a test's: letters and digits, the rest '_'.
std::string TestNameOf(std::string name)
{
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

std::string ShapeName(const ::testing::TestParamInfo<int>& info)
{
    return TestNameOf(kShapes[info.param].name);
}

INSTANTIATE_TEST_SUITE_P(Shapes, RasterTable, ::testing::Range(0, int(std::size(kShapes))), ShapeName);

// Every small ellipse the program keeps by its size, at places near and far
// from the origin of the surface, with the pens that keep it.
TEST(RasterSmallEllipses, match_the_reference_in_every_size_and_place)
{
    const Pen pens[] = {Pen::Null(), Pen::Solid(Rgb(9, 9, 200)), Pen::Solid(Rgb(200, 9, 9), 2),
                        Pen::Solid(Rgb(9, 200, 9), 3), Pen{PenStyle::InsideFrame, 4, Rgb(90, 90, 0)}};
    for (const Pen& pen : pens)
        for (int w = 1; w <= 40; ++w) {
            Pair pair(1200, 140, uint32_t(w));
            pair.Apply([&](DeviceContext& dc) {
                dc.SelectPen(pen);
                dc.SelectBrush(Brush::Solid(Rgb(250, 200, 20)));
                for (int h = 1; h <= 40; ++h) {
                    dc.Ellipse({h * 28 - 20, 3, h * 28 - 20 + w, 3 + h});
                    dc.Ellipse({h * 28 - 27, 92 - h / 2, h * 28 - 27 + w, 92 - h / 2 + h});
                    // Far from the surface's origin and only partly on it.
                    dc.SetWindowOrg({-1100 - h, 5000});
                    dc.Ellipse({-1100 - h - w / 2, 5130, -1100 - h - w / 2 + w, 5130 + h});
                    dc.SetWindowOrg({0, 0});
                }
            });
            ASSERT_EQ(pair.Compare(), "") << "width " << w << ", pen width " << pen.width;
        }
}

// The points of a drag: small circles one after another, most of them like
// the one before, while the pen, the brush, the raster operation and the clip
// change between some of them, with larger shapes drawn in between and, half
// way, more sizes than the context keeps, so that the kept shapes start again
// and the circles after that are of sizes met before.
TEST(RasterSmallEllipses, match_the_reference_drawn_one_after_another_with_changes_between)
{
    const Pen pens[] = {Pen::Solid(Rgb(0, 0, 0)),
                        Pen::Solid(Rgb(0, 0, 0), 1),
                        Pen::Solid(Rgb(200, 9, 9), 2),
                        {PenStyle::Dot, 1, Rgb(0, 0, 0xC1)},
                        {PenStyle::Dash, 0, Rgb(0x50, 0x11, 0x90)},
                        {PenStyle::InsideFrame, 3, Rgb(90, 90, 0)},
                        {PenStyle::InsideFrame, 1, Rgb(90, 0, 90)},
                        Pen::Null()};
    const Brush brushes[] = {Brush::Null(), Brush::Solid(Rgb(250, 200, 20)), Brush::Solid(kWhite)};
    const std::optional<DevRect> clips[] = {std::nullopt, DevRect{20, 30, 380, 270}, DevRect{0, 101, 400, 104},
                                            DevRect{0, 0, 400, 300}};
    const Rop2 rops[] = {Rop2::CopyPen, Rop2::CopyPen, Rop2::XorPen, Rop2::MaskPen};
    struct Step {
        int pen = -1, brush = -1, clip = -1, rop = -1;  // -1: as before
        DevRect box;
    };
    std::mt19937 rng(29);
    auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<Step> steps;
    for (int i = 0; i < 2400; ++i) {
        Step s;
        if (in(0, 5) == 0)
            s.pen = in(0, int(std::size(pens)) - 1);
        if (in(0, 9) == 0)
            s.brush = in(0, int(std::size(brushes)) - 1);
        if (in(0, 13) == 0)
            s.clip = in(0, int(std::size(clips)) - 1);
        if (in(0, 17) == 0)
            s.rop = in(0, int(std::size(rops)) - 1);
        // Mostly the five pixels of a point, near and past the edges and
        // across the thin clip's rows; now and then another size.
        const int w = in(0, 7) == 0 ? in(1, 90) : 5, h = in(0, 7) == 0 ? in(1, 90) : w;
        const int x = in(-8, 404), y = in(0, 3) == 0 ? in(96, 106) : in(-8, 304);
        s.box = {x, y, x + w, y + h};
        steps.push_back(s);
    }
    Pair pair(400, 300, 31);
    pair.Apply([&](DeviceContext& dc) {
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step& s = steps[i];
            if (s.pen >= 0)
                dc.SelectPen(pens[s.pen]);
            if (s.brush >= 0)
                dc.SelectBrush(brushes[s.brush]);
            if (s.clip >= 0)
                dc.SelectClipRect(clips[s.clip]);
            if (s.rop >= 0)
                dc.SetRop2(rops[s.rop]);
            dc.Ellipse(s.box);
            if (i == steps.size() / 2) {
                // More sizes than are kept, out of sight of the compare: the
                // kept shapes start again.
                dc.SaveDC();
                dc.SelectClipRect(DevRect{0, 0, 400, 300});
                dc.SetRop2(Rop2::Nop);
                for (int w = 1; w <= 70; ++w)
                    for (int h = 1; h <= 70; ++h)
                        dc.Ellipse({0, 0, w, h});
                dc.RestoreDC(-1);
            }
        }
    });
    ASSERT_EQ(pair.Compare(), "");
}

// Ellipses are kept by size and pen up to large sizes, dashed outlines too:
// each size drawn in several places, the later ones from the kept shape,
// wholly inside the clip, cut by it across their rows, and with the dashes'
// gaps painted or not.
TEST(RasterKeptEllipses, match_the_reference_in_large_sizes_with_dashes_and_clips)
{
    const Pen pens[] = {Pen::Solid(Rgb(9, 9, 200)), Pen::Null(), Pen::Solid(Rgb(200, 9, 9), 3),
                        {PenStyle::Dot, 1, Rgb(0, 0, 0xC1)}, {PenStyle::DashDotDot, 0, Rgb(0x30, 0xC1, 0)},
                        {PenStyle::Dash, 1, Rgb(0x50, 0x11, 0x90)}};
    const int sizes[] = {47, 64, 65, 90, 151, 230, 301};
    for (const Pen& pen : pens)
        for (int w : sizes)
            for (int dh : {0, 1, -13}) {
                const int h = w + dh;
                Pair pair(700, 420, uint32_t(w * 3 + dh));
                pair.Apply([&](DeviceContext& dc) {
                    dc.SelectPen(pen);
                    dc.SelectBrush(Brush::Solid(Rgb(250, 200, 20)));
                    dc.SetBkColour(Rgb(0xFF, 0xEE, 0x10));
                    dc.SetBkMode(w % 2 ? BkMode::Opaque : BkMode::Transparent);
                    dc.SetRop2(w % 3 ? Rop2::CopyPen : Rop2::XorPen);
                    dc.Ellipse({3, 4, 3 + w, 4 + h});
                    dc.Ellipse({390, 100, 390 + w, 100 + h});
                    dc.Ellipse({650, 300, 650 + w, 300 + h});           // past the right and bottom edges
                    dc.Ellipse({-w / 2, 200, -w / 2 + w, 200 + h});     // past the left edge
                    dc.SaveDC();
                    dc.IntersectClipRect({100, 60, 300, 260});          // cut across its rows
                    dc.Ellipse({120, 20, 120 + w, 20 + h});
                    dc.Ellipse({150, 90, 150 + w, 90 + h});
                    dc.RestoreDC(-1);
                    dc.SaveDC();
                    dc.IntersectClipRect({0, 0, 700, 5 + h});           // the rows just cover it
                    dc.Ellipse({400, 4, 400 + w, 4 + h});
                    dc.RestoreDC(-1);
                });
                ASSERT_EQ(pair.Compare(), "") << "width " << w << ", height " << h << ", pen style "
                                              << int(pen.style) << ", pen width " << pen.width;
            }
}

// More large shapes than the context keeps: the kept ones start again part
// of the way, and the shapes drawn after that, old sizes and new, still
// match.
TEST(RasterKeptEllipses, still_match_after_the_kept_shapes_start_again)
{
    Pair pair(1100, 1100, 77);
    pair.Apply([](DeviceContext& dc) {
        dc.SelectBrush(Brush::Null());
        dc.SetRop2(Rop2::XorPen);
        for (int shorter : {0, 9, 0, 21, 9})
            for (int w = 1024; w > 600; --w) {
                dc.SelectPen(w % 5 == 0 ? Pen::Solid(Rgb(9, 120, 9), 2) : Pen::Solid(Rgb(200, 9, uint8_t(w))));
                const int x = (w * 7) % 70, y = (w * 13) % 60;
                dc.Ellipse({x, y, x + w, y + w - shorter});
            }
    });
    ASSERT_EQ(pair.Compare(), "");
}

// Arcs, pies and chords of every size with their ends anywhere, on the axes,
// on the diagonals, together and opposite: the pixels next to the radial
// lines and the chord are where a fast decision could differ.
TEST(RasterSweeps, match_the_reference_for_many_ends_and_sizes)
{
    std::mt19937 rng(2024);
    auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 60; ++round) {
        Pair pair(400, 300, uint32_t(round));
        pair.Apply([&](DeviceContext& dc) { dc.SetRop2(Rop2::XorPen); });
        for (int k = 0; k < 12; ++k) {
            const int r = in(0, 3) == 0 ? in(150, 900) : in(1, 120);
            const int cx = in(-100, 500), cy = in(-100, 400);
            const int odd = in(0, 1);
            const DevRect box{cx - r, cy - r, cx + r + odd, cy + r + in(0, 1)};
            auto end = [&]() -> DevPoint {
                switch (in(0, 5)) {
                case 0: return {cx + in(-r, r), cy};                  // on the horizontal axis
                case 1: return {cx, cy + in(-r, r)};                  // on the vertical axis
                case 2: { const int d = in(-r, r); return {cx + d, cy + d}; }
                case 3: { const int d = in(-r, r); return {cx + d, cy - d}; }
                default: return {cx + in(-2 * r, 2 * r), cy + in(-2 * r, 2 * r)};
                }
            };
            DevPoint a = end(), b = end();
            if (k % 5 == 0)
                b = a;                                                // a whole turn
            if (k % 7 == 0)
                b = {2 * cx - a.x, 2 * cy - a.y};                     // a half turn
            const Pen pen = k % 3 == 0 ? Pen::Null() : Pen::Solid(Rgb(uint8_t(k * 20), 60, 200), k % 4 == 1 ? 3 : 1);
            pair.Apply([&](DeviceContext& dc) {
                dc.SelectPen(pen);
                dc.SelectBrush(Brush::Solid(Rgb(40, uint8_t(k * 19), 90)));
                switch (k % 3) {
                case 0: dc.Pie(box, a, b); break;
                case 1: dc.Chord(box, a, b); break;
                default: dc.Arc(box, a, b); break;
                }
            });
        }
        ASSERT_EQ(pair.Compare(), "") << "round " << round;
    }
}

// Arcs, pies and chords are kept whole, and drawn again from what was kept:
// arcs and pies without a pen by their box's size, their ends and the pen,
// the others where they lie too. Each shape is drawn several times, an arc each time in another
// place, a pie or chord in one of two, each time in one of the clips below
// taken round it, starting with a different one for each shape, so that what
// is kept may come from a drawing cut by the clip and is then painted whole,
// cut across its rows, across its columns, at a corner, to its box and not
// at all.
struct ArcPen {
    const char* name;
    Pen pen;
    BkMode bkMode;
};

const ArcPen kArcPens[] = {
    {"no pen", Pen::Null(), BkMode::Opaque},
    {"thin", Pen::Solid(Rgb(9, 9, 200)), BkMode::Opaque},
    {"one pixel wide", Pen::Solid(Rgb(9, 200, 9), 1), BkMode::Transparent},
    {"dotted, gaps painted", {PenStyle::Dot, 1, Rgb(0, 0, 0xC1)}, BkMode::Opaque},
    {"dotted, gaps left", {PenStyle::Dot, 0, Rgb(0, 0, 0xC1)}, BkMode::Transparent},
    {"dashed, gaps painted", {PenStyle::Dash, 0, Rgb(0x50, 0x11, 0x90)}, BkMode::Opaque},
    {"dashed, gaps left", {PenStyle::Dash, 1, Rgb(0x50, 0x11, 0x90)}, BkMode::Transparent},
    {"dash dot, gaps painted", {PenStyle::DashDot, 1, Rgb(0xA0, 0x11, 0x10)}, BkMode::Opaque},
    {"dash dot, gaps left", {PenStyle::DashDot, 0, Rgb(0xA0, 0x11, 0x10)}, BkMode::Transparent},
    {"dash dot dot, gaps painted", {PenStyle::DashDotDot, 0, Rgb(0x30, 0xC1, 0)}, BkMode::Opaque},
    {"dash dot dot, gaps left", {PenStyle::DashDotDot, 1, Rgb(0x30, 0xC1, 0)}, BkMode::Transparent},
    {"wide 2", Pen::Solid(Rgb(200, 9, 9), 2), BkMode::Opaque},
    {"wide 3", Pen::Solid(Rgb(200, 90, 9), 3), BkMode::Opaque},
    {"wide 4", Pen::Solid(Rgb(20, 90, 90), 4), BkMode::Opaque},
    {"wide 5", Pen::Solid(Rgb(120, 9, 90), 5), BkMode::Opaque},
    {"inside frame 3", {PenStyle::InsideFrame, 3, Rgb(0x80, 0x80, 0)}, BkMode::Opaque},
    {"dashed and wide", {PenStyle::Dash, 3, Rgb(0x10, 0x80, 0x80)}, BkMode::Opaque},
};

struct KeptArcCase {
    int width, height;
    DevPoint start, end; // relative to the box's top left
};

const KeptArcCase kKeptArcs[] = {
    {1, 1, {1, 0}, {0, 0}},
    {2, 2, {2, 1}, {0, 1}},
    {3, 2, {0, 0}, {3, 2}},
    {5, 5, {5, 2}, {2, 0}},
    {9, 9, {9, 4}, {9, 4}},        // a whole turn
    {12, 7, {12, 3}, {0, 3}},      // a half turn
    {40, 40, {40, 20}, {20, 40}},
    {41, 40, {41, 0}, {0, 41}},
    {77, 120, {0, 0}, {77, 120}},
    {151, 150, {151, 75}, {151, 74}}, // all but a sliver
    {64, 33, {-500, 16}, {32, 900}},  // ends far outside the box
    {290, 283, {145, 0}, {0, 283}},
};

TEST(RasterKeptArcs, match_the_reference_drawn_again_in_every_clip_with_every_pen)
{
    constexpr int kW = 460, kH = 400;
    const Rop2 rops[] = {Rop2::CopyPen, Rop2::XorPen, Rop2::Not, Rop2::MaskPen, Rop2::MergePenNot};
    const Brush brushes[] = {Brush::Solid(Rgb(250, 200, 20)), Brush::Null(),
                             Brush::Hatch(HatchStyle::Cross, Rgb(0x10, 0x90, 0x44)),
                             Brush::MonoPattern({0x55, 0xAA, 0x55, 0xAA, 0x0F, 0xF0, 0x33, 0xCC})};
    // Clips round a shape's box at (x, y); the last moves the origin too.
    using ClipAround = std::function<void(DeviceContext&, int x, int y, int w, int h)>;
    const ClipAround clips[] = {
        [](DeviceContext&, int, int, int, int) {},
        [](DeviceContext& dc, int, int y, int, int h) { dc.IntersectClipRect({0, y + h / 3, kW, y + 2 * h / 3 + 1}); },
        [](DeviceContext& dc, int x, int, int w, int) { dc.IntersectClipRect({x + w / 3, 0, x + 2 * w / 3 + 1, kH}); },
        [](DeviceContext& dc, int x, int y, int w, int h) { dc.IntersectClipRect({x + w / 2, y + h / 2, kW, kH}); },
        [](DeviceContext& dc, int x, int y, int w, int h) { dc.IntersectClipRect({x, y, x + w, y + h}); },
        [](DeviceContext& dc, int x, int y, int, int) { dc.IntersectClipRect({x + 1, y + 1, x + 1, y + 9}); },
        [](DeviceContext& dc, int x, int y, int w, int) {
            dc.SetWindowOrg({-7, 5});
            dc.IntersectClipRect({x - 2, y - 3, x + w / 2 + 7, kH});
        },
    };
    constexpr int kClips = int(std::size(clips));
    for (int kind = 0; kind < 3; ++kind)
        for (const ArcPen& pen : kArcPens)
            for (int r = 0; r < int(std::size(rops)); ++r)
                for (bool mono : {false, true}) {
                    const Rop2 rop = rops[r];
                    Pair pair(kW, kH, uint32_t(int(rop) * 31 + int(pen.pen.style) * 7 + pen.pen.width + kind), mono);
                    pair.Apply([&](DeviceContext& dc) {
                        dc.SelectPen(pen.pen);
                        dc.SelectBrush(brushes[(r + int(mono)) % std::size(brushes)]); // an arc fills nothing
                        dc.SetBrushOrg({3, 5});
                        dc.SetBkColour(Rgb(0xFF, 0xEE, 0x10));
                        dc.SetBkMode(pen.bkMode);
                        dc.SetRop2(rop);
                    });
                    for (int a = 0; a < int(std::size(kKeptArcs)); ++a) {
                        const KeptArcCase& arc = kKeptArcs[a];
                        for (int k = 0; k < kClips; ++k) {
                            const int clip = (a + k) % kClips;
                            // Places inside the surface and past each of its edges.
                            const int place = kind == 0 ? k : k % 2 * 3;
                            const int x = (place * 61 + a * 13) % (kW - 40) - (place == 3 ? arc.width / 2 : 0);
                            const int y = (place * 47 + a * 29) % (kH - 40) + (place == 5 ? kH - 30 : 0);
                            pair.Apply([&](DeviceContext& dc) {
                                dc.SaveDC();
                                clips[clip](dc, x, y, arc.width, arc.height);
                                const DevRect box{x, y, x + arc.width, y + arc.height};
                                const DevPoint start{x + arc.start.x, y + arc.start.y};
                                const DevPoint end{x + arc.end.x, y + arc.end.y};
                                switch (kind) {
                                case 0: dc.Arc(box, start, end); break;
                                case 1: dc.Pie(box, start, end); break;
                                default: dc.Chord(box, start, end); break;
                                }
                                dc.RestoreDC(-1);
                            });
                        }
                    }
                    ASSERT_EQ(pair.Compare(), "") << "kind " << kind << ", " << pen.name << ", rop " << int(rop)
                                                  << (mono ? ", monochrome" : "");
                }
}

// More arcs than the context keeps, each drawn twice: the kept ones start
// again part of the way, and what is drawn after that still matches.
TEST(RasterKeptArcs, still_match_after_the_kept_arcs_start_again)
{
    Pair pair(200, 200, 5);
    pair.Apply([](DeviceContext& dc) {
        dc.SetRop2(Rop2::XorPen);
        dc.SelectPen({PenStyle::Dot, 1, Rgb(0, 0, 0xC1)});
        for (int round = 0; round < 2; ++round)
            for (int size = 5; size <= 6; ++size)
                for (int sx = -45; sx <= 45; ++sx)
                    for (int ey = -45; ey <= 45; ++ey) {
                        const int x = (sx * 7 + ey * 3 + 400) % 190, y = (ey * 11 + sx + 400) % 190;
                        dc.Arc({x, y, x + size, y + size}, {x + sx, y + 2}, {x + 3, y + ey});
                    }
    });
    ASSERT_EQ(pair.Compare(), "");
}

// Random arcs, pies and chords, each drawn again and again in random clips,
// the arcs in random places too, the pies and chords in their own or moved.
// A repaint draws its curves in the order of the last one; here curves of one
// box size and pen, told apart only by their ends or their place, come back
// in that order, then reversed, with some left out and with new ones between.
TEST(RasterKeptArcs, match_the_reference_for_like_curves_coming_back_in_other_orders)
{
    struct Curve {
        int kind;
        DevRect box;
        DevPoint start, end;
    };
    std::vector<Curve> curves;
    for (int i = 0; i < 12; ++i) {
        const int x = 20 + (i % 4) * 9, y = 15 + (i / 4) * 7;
        const DevRect box{x, y, x + 150, y + 120};
        curves.push_back({i % 3, box, {x + 10 * i, y - 5}, {x + 150, y + 10 + 8 * i}});
        curves.push_back({i % 3, box, {x - 5, y + 9 * i}, {x + 15 * i, y + 125}});
    }
    std::vector<std::vector<size_t>> orders;
    std::vector<size_t> forward(curves.size());
    for (size_t i = 0; i < forward.size(); ++i)
        forward[i] = i;
    orders.push_back(forward);
    orders.push_back(forward);
    orders.push_back(forward);
    orders.push_back(std::vector<size_t>(forward.rbegin(), forward.rend()));
    std::vector<size_t> someOut;
    for (size_t i = 0; i < forward.size(); ++i)
        if (i % 3 != 1)
            someOut.push_back(i);
    orders.push_back(someOut);
    std::vector<size_t> shuffled = forward;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(99));
    orders.push_back(shuffled);
    orders.push_back(forward);
    for (const Pen& pen : {Pen{PenStyle::Dot, 1, Rgb(0, 0, 0xC1)}, Pen::Solid(Rgb(0x90, 0x10, 0x20), 3)}) {
        Pair pair(260, 240, uint32_t(pen.width));
        for (size_t o = 0; o < orders.size(); ++o) {
            for (size_t at : orders[o]) {
                const Curve& c = curves[at];
                pair.Apply([&](DeviceContext& dc) {
                    dc.SaveDC();
                    if (o % 2 == 1)
                        dc.IntersectClipRect({40, 30, 190, 170});
                    dc.SelectPen(pen);
                    dc.SelectBrush(Brush::Solid(Rgb(uint8_t(at * 9), 0xA0, 0x40)));
                    dc.SetRop2(at % 2 ? Rop2::XorPen : Rop2::CopyPen);
                    switch (c.kind) {
                    case 0: dc.Arc(c.box, c.start, c.end); break;
                    case 1: dc.Pie(c.box, c.start, c.end); break;
                    default: dc.Chord(c.box, c.start, c.end); break;
                    }
                    dc.RestoreDC(-1);
                });
                ASSERT_EQ(pair.Compare(), "") << "pen width " << pen.width << ", order " << o << ", curve " << at;
            }
        }
    }
}

TEST(RasterKeptArcs, match_the_reference_for_random_curves_drawn_again)
{
    std::mt19937 rng(4711);
    auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 40; ++round) {
        Pair pair(300, 240, uint32_t(round), round % 4 == 3);
        for (int shape = 0; shape < 10; ++shape) {
            const int kind = in(0, 2);
            const int w = in(0, 3) == 0 ? in(100, 400) : in(1, 40), h = in(0, 3) == 0 ? in(100, 400) : in(1, 40);
            const DevPoint s{in(-w, 2 * w), in(-h, 2 * h)}, e{in(-w, 2 * w), in(-h, 2 * h)};
            const int penStyle = in(0, 6), penWidth = in(0, 2) == 0 ? in(2, 6) : in(0, 1);
            const ColourRef ink = Rgb(uint8_t(in(0, 255)), uint8_t(in(0, 255)), uint8_t(in(0, 255)));
            const Rop2 rop = static_cast<Rop2>(in(1, 16));
            const int brushKind = in(0, 2);
            const bool transparent = in(0, 1) != 0;
            int x = in(-50, 250), y = in(-50, 200);
            for (int again = 0; again < 6; ++again) {
                if (kind == 0 || in(0, 2) == 0) {
                    x = in(-50, 250);
                    y = in(-50, 200);
                }
                const int clipKind = in(0, 2);
                const DevRect clip{in(-10, 200), in(-10, 160), in(100, 310), in(80, 250)};
                const DevPoint origin{in(0, 3) == 0 ? in(-20, 20) : 0, 0};
                pair.Apply([&](DeviceContext& dc) {
                    dc.SaveDC();
                    dc.SetWindowOrg(origin);
                    if (clipKind != 0)
                        dc.IntersectClipRect(clip);
                    dc.SetRop2(rop);
                    dc.SetBkMode(transparent ? BkMode::Transparent : BkMode::Opaque);
                    dc.SetBkColour(Rgb(0xEE, uint8_t(ink >> 3), 0x11));
                    dc.SelectPen(penStyle == 5 ? Pen::Null() : Pen{static_cast<PenStyle>(penStyle), penWidth, ink});
                    switch (brushKind) {
                    case 0: dc.SelectBrush(Brush::Null()); break;
                    case 1: dc.SelectBrush(Brush::Solid(ink ^ 0x00FFFFFF)); break;
                    default: dc.SelectBrush(Brush::Hatch(HatchStyle::DiagCross, ink)); break;
                    }
                    const DevRect box{x, y, x + w, y + h};
                    const DevPoint start{x + s.x, y + s.y}, end{x + e.x, y + e.y};
                    switch (kind) {
                    case 0: dc.Arc(box, start, end); break;
                    case 1: dc.Pie(box, start, end); break;
                    default: dc.Chord(box, start, end); break;
                    }
                    dc.RestoreDC(-1);
                });
            }
        }
        ASSERT_EQ(pair.Compare(), "") << "round " << round;
    }
}

// Dashed and dotted outlines: their dashes follow the pixels' order round the
// shape, which depends on every pixel's angle, ties and the start included.
TEST(RasterDashes, match_the_reference_for_outlines_of_every_size)
{
    const PenStyle styles[] = {PenStyle::Dot, PenStyle::Dash, PenStyle::DashDot, PenStyle::DashDotDot};
    for (PenStyle style : styles)
        for (int w = 1; w <= 70; ++w) {
            Pair pair(760, 90, uint32_t(w) * 7 + uint32_t(style));
            pair.Apply([&](DeviceContext& dc) {
                dc.SelectPen({style, 1, Rgb(0, 0, 0xC1)});
                dc.SelectBrush(Brush::Null());
                dc.SetBkColour(Rgb(0xFF, 0xEE, 0x10));
                dc.SetBkMode(w % 2 ? BkMode::Opaque : BkMode::Transparent);
                const int heights[] = {w, w + 1, w / 2 + 1, 3, (w * 3) / 2};
                int x = 2;
                for (int h : heights) {
                    dc.Ellipse({x, 2, x + w, 2 + h});
                    dc.Rectangle({x + 3, 2, x + 3 + w, 2 + h});
                    dc.RoundRect({x + 6, 2, x + 6 + w, 2 + h}, w / 3, h / 2);
                    const int cx = x + w / 2, cy = 2 + h / 2;
                    dc.Arc({x, 2, x + w, 2 + h}, {cx + w, cy}, {cx, cy - h});
                    dc.Arc({x + 1, 3, x + w, 2 + h}, {cx - w, cy + w}, {cx + w, cy + w});
                    x += 150;
                }
            });
            ASSERT_EQ(pair.Compare(), "") << "width " << w << ", style " << int(style);
        }
}

// A dashed outline cut across its rows counts its dashes over the rows the
// cut keeps and over the cut's first and last rows whole: cuts through the
// top, the bottom, both, a band wholly above or below the centre, the
// centre's own row, a single row; even and odd sizes, flat and tall.
TEST(RasterDashes, match_the_reference_where_the_clip_cuts_across_the_rows)
{
    const PenStyle styles[] = {PenStyle::Dot, PenStyle::Dash, PenStyle::DashDot, PenStyle::DashDotDot};
    const DevSize sizes[] = {{3, 3}, {4, 7}, {9, 9}, {16, 15}, {31, 31}, {60, 24}, {25, 80}, {101, 100}, {200, 200},
                             {301, 177}};
    for (PenStyle style : styles)
        for (DevSize size : sizes) {
            const int w = size.cx, h = size.cy;
            // Bands of rows relative to the shape's top.
            const int bands[][2] = {{-5, h / 3},        {h / 3, h + 5},     {h / 4, (3 * h) / 4},    {1, h / 2 - 1},
                                    {h / 2 + 1, h - 1}, {h / 2, h / 2 + 1}, {(h - 1) / 2, h / 2 + 2}, {0, 1},
                                    {h - 1, h},         {2, 3},             {-3, 2}};
            int k = 0;
            for (const auto& band : bands) {
                Pair pair(w + 12, h + 12, uint32_t(w * 13 + h + int(style) + k));
                pair.Apply([&](DeviceContext& dc) {
                    dc.SelectPen({style, 1, Rgb(0, 0, 0xC1)});
                    dc.SetBkColour(Rgb(0xFF, 0xEE, 0x10));
                    dc.SetBkMode(k % 2 ? BkMode::Opaque : BkMode::Transparent);
                    dc.SelectBrush(k % 3 == 0 ? Brush::Solid(Rgb(250, 200, 20)) : Brush::Null());
                    dc.SetRop2(k % 4 == 1 ? Rop2::XorPen : Rop2::CopyPen);
                    // Some bands also cut the columns, which changes nothing of the count.
                    const int left = k % 5 == 2 ? 6 + w / 3 : 0;
                    dc.IntersectClipRect({left, 6 + band[0], w + 12, 6 + band[1]});
                    dc.Ellipse({6, 6, 6 + w, 6 + h});
                    // The same shape again, now kept, a row lower.
                    dc.Ellipse({5, 7, 5 + w, 7 + h});
                });
                ASSERT_EQ(pair.Compare(), "") << "size " << w << " x " << h << ", style " << int(style) << ", band "
                                              << band[0] << ".." << band[1];
                ++k;
            }
        }
}

// A dashed outline cut across its rows and its columns: only the clip's
// pixels are painted, but their dashes are still counted over the rows the
// cut keeps and its first and last rows whole, in pieces of the outline far
// from one another in its order. Small clips in every part of large shapes,
// the end rows inside the clip and outside it, both on one side of the centre
// or on either, and the same shape again at other places.
TEST(RasterDashes, match_the_reference_where_a_small_clip_cuts_a_large_outline)
{
    const PenStyle styles[] = {PenStyle::Dot, PenStyle::Dash, PenStyle::DashDot, PenStyle::DashDotDot};
    const DevSize sizes[] = {{41, 41}, {130, 129}, {257, 256}, {300, 120}, {90, 310}};
    std::mt19937 rng(43);
    for (DevSize size : sizes) {
        const int w = size.cx, h = size.cy;
        Pair pair(w + 40, h + 40, uint32_t(w * 7 + h));
        for (int round = 0; round < 24; ++round) {
            const PenStyle style = styles[round % 4];
            // Clip corners anywhere over the shape and a little past it.
            std::uniform_int_distribution<int> cx(0, w + 40), cy(0, h + 40), len(1, 80);
            const int left = cx(rng), top = cy(rng);
            const DevRect clip{left, top, left + len(rng), top + len(rng)};
            const int dx = round % 3, dy = (round / 3) % 3;
            pair.Apply([&](DeviceContext& dc) {
                int saved = dc.SaveDC();
                dc.SelectPen({style, 1, Rgb(0, 0, 0xC1)});
                dc.SetBkColour(Rgb(0xFF, 0xEE, 0x10));
                dc.SetBkMode(round % 2 ? BkMode::Opaque : BkMode::Transparent);
                dc.SelectBrush(round % 3 == 0 ? Brush::Solid(Rgb(250, 200, 20)) : Brush::Null());
                dc.SetRop2(round % 4 == 1 ? Rop2::XorPen : Rop2::CopyPen);
                dc.IntersectClipRect(clip);
                dc.Ellipse({18 + dx, 18 + dy, 18 + dx + w, 18 + dy + h});
                dc.RestoreDC(saved);
            });
            ASSERT_EQ(pair.Compare(), "") << "size " << w << " x " << h << ", round " << round << ", clip "
                                          << clip.left << "," << clip.top << " " << clip.right << "," << clip.bottom;
        }
    }
}

// Narrow clips swept across a large dashed outline, cutting its rows: strips
// through its sides, strips between its sides that hold none of its pixels,
// strips just at its left and right ends, and boxes at its corners.
TEST(RasterDashes, match_the_reference_for_strips_swept_across_a_cut_outline)
{
    const DevSize sizes[] = {{201, 199}, {150, 260}, {280, 90}};
    for (DevSize size : sizes) {
        const int w = size.cx, h = size.cy;
        Pair pair(w + 40, h + 40, uint32_t(w + h));
        std::vector<DevRect> clips;
        for (int x = 12; x < w + 26; x += 5) {
            clips.push_back({x, 18 + h / 5, x + 1 + x % 3, 18 + h - h / 4});  // rows of both halves cut
            clips.push_back({x, 30, x + 4, 18 + h / 2 - 3});                  // the upper half alone
        }
        for (int y = 12; y < h + 26; y += 7)
            clips.push_back({18 + w / 6, y, 18 + w - w / 5, y + 1 + y % 4});  // rows swept down
        clips.push_back({18, 18, 18 + w / 5, 18 + h / 5});
        clips.push_back({18 + w - w / 5, 18 + h - h / 5, 18 + w, 18 + h});
        clips.push_back({18 + w / 3, 18 + h / 3, 18 + 2 * w / 3, 18 + 2 * h / 3});  // inside the ring
        for (size_t k = 0; k < clips.size(); ++k) {
            const PenStyle style = k % 2 ? PenStyle::Dot : PenStyle::DashDot;
            pair.Apply([&](DeviceContext& dc) {
                int saved = dc.SaveDC();
                dc.SelectPen({style, 1, Rgb(0, uint8_t(k * 3), 0xC1)});
                dc.SetBkColour(Rgb(0xFF, 0xEE, 0x10));
                dc.SetBkMode(k % 3 ? BkMode::Opaque : BkMode::Transparent);
                dc.SelectBrush(k % 4 == 0 ? Brush::Solid(Rgb(250, 200, 20)) : Brush::Null());
                dc.SetRop2(k % 5 == 1 ? Rop2::XorPen : Rop2::CopyPen);
                dc.IntersectClipRect(clips[k]);
                dc.Ellipse({18, 18, 18 + w, 18 + h});
                dc.RestoreDC(saved);
            });
            ASSERT_EQ(pair.Compare(), "") << "size " << w << " x " << h << ", clip " << clips[k].left << ","
                                          << clips[k].top << " " << clips[k].right << "," << clips[k].bottom;
        }
    }
}

// Lines cut by a clip start their walk where the clip begins: every
// direction, lines long and short, solid and dotted, in many clips.
TEST(RasterClippedLines, match_the_reference_in_every_direction_and_clip)
{
    const DevRect clips[] = {{30, 20, 33, 70}, {10, 40, 90, 42}, {55, 55, 56, 56}, {0, 0, 120, 100}, {47, 3, 80, 31}};
    const Pen pens[] = {Pen::Solid(Rgb(200, 0, 0)),        {PenStyle::Dot, 1, Rgb(0, 0, 200)},
                        {PenStyle::DashDot, 0, Rgb(0, 90, 0)}, Pen::Solid(Rgb(90, 0, 90), 2),
                        Pen::Solid(Rgb(0, 90, 90), 3),        Pen::Solid(Rgb(9, 9, 90), 7)};
    for (const DevRect& clip : clips)
        for (const Pen& pen : pens) {
            Pair pair(120, 100, uint32_t(clip.left + clip.top));
            pair.Apply([&](DeviceContext& dc) {
                dc.IntersectClipRect(clip);
                dc.SelectPen(pen);
                dc.SetRop2(Rop2::XorPen);
                for (int ex = -45; ex <= 45; ex += 6)
                    for (int ey = -45; ey <= 45; ey += 7) {
                        dc.MoveTo({60, 50});
                        dc.LineTo({60 + ex, 50 + ey});
                        dc.MoveTo({60 + ex * 700, 50 + ey * 650});
                        dc.LineTo({60 - ex * 600, 50 - ey * 710});
                        dc.Polyline({{60 + ex, 50 - ey}, {60 - ey, 50 + ex}, {-20000, 50 + ey}, {60 + ex, 30000}});
                    }
            });
            ASSERT_EQ(pair.Compare(), "") << "clip " << clip.left << "," << clip.top << ", pen style "
                                          << int(pen.style);
        }
}

// Kept shapes drawn again wholly inside the clip are combined row by row
// with the rows ahead asked for early: ellipses, pies, chords and fills of
// the sizes a figure has, their boxes against every edge of the surface
// (the last rows and columns, where asking ahead stops), with every raster
// operation, on colour and monochrome, drawn three times so the later ones
// come from the kept shapes.
TEST(RasterKeptShapesInside, match_the_reference_against_every_edge_with_every_operation)
{
    constexpr int kW = 260, kH = 200;
    struct Ink {
        Pen pen;
        Brush brush;
    };
    const Ink inks[] = {{Pen::Null(), Brush::Solid(Rgb(0x5A, 0xC3, 0x33))},
                        {Pen::Solid(Rgb(0xC1, 0x20, 0x5A)), Brush::Solid(Rgb(250, 200, 20))},
                        {Pen::Solid(Rgb(0x20, 0x40, 0xF0), 3), Brush::Null()},
                        {{PenStyle::Dot, 1, Rgb(0, 0, 0xC1)}, Brush::Solid(Rgb(40, 90, 200))}};
    const int sizes[] = {1, 2, 5, 17, 64, 151};
    for (const Ink& ink : inks)
        for (int rop = 1; rop <= 16; ++rop)
            for (bool mono : {false, true}) {
                Pair pair(kW, kH, uint32_t(rop * 7 + ink.pen.width), mono);
                pair.Apply([&](DeviceContext& dc) {
                    dc.SelectPen(ink.pen);
                    dc.SelectBrush(ink.brush);
                    dc.SetBkColour(Rgb(0xEE, 0x33, 0x99));
                    dc.SetRop2(static_cast<Rop2>(rop));
                });
                for (int time = 0; time < 3; ++time)
                    for (int size : sizes) {
                        const int h = std::min(size + 3, kH - 8);
                        // Boxes at the top left, the bottom right and each other corner.
                        const DevRect boxes[] = {{0, 0, size, h},
                                                 {kW - size, kH - h, kW, kH},
                                                 {kW - size, 0, kW, h},
                                                 {0, kH - h, size, kH},
                                                 {kW / 3, kH / 4, kW / 3 + size, kH / 4 + h}};
                        pair.Apply([&](DeviceContext& dc) {
                            for (const DevRect& b : boxes) {
                                dc.Ellipse(b);
                                dc.Pie(b, {b.right, b.top + h / 2}, {b.left + size / 2, b.top});
                                dc.Chord(b, {b.left, b.bottom}, {b.right, b.top});
                                dc.Polygon({{b.left, b.top}, {b.right, b.top + h / 3}, {b.right - size / 4, b.bottom},
                                            {b.left, b.bottom - 1}});
                            }
                        });
                    }
                ASSERT_EQ(pair.Compare(), "") << "pen width " << ink.pen.width << ", style " << int(ink.pen.style)
                                              << ", rop " << rop << (mono ? ", monochrome" : "");
            }
}

// The interiors of a figure are and-ed into the image four pixels at a time,
// the last four overlapping the ones before: runs of every length from one
// pixel up, starting at every place of four, from fills made on the spot and
// from kept ones, solid and through a clip, so that each run is and-ed once
// and no pixel past its ends is touched.
TEST(RasterMaskedRuns, match_the_reference_for_every_length_and_start)
{
    constexpr int kW = 200, kH = 180;
    for (bool mono : {false, true})
        for (bool clipped : {false, true}) {
            Pair pair(kW, kH, uint32_t(mono * 2 + clipped), mono);
            pair.Apply([&](DeviceContext& dc) {
                dc.SelectPen(Pen::Null());
                dc.SelectBrush(Brush::Solid(Rgb(0x7A, 0xD3, 0x5C)));
                dc.SetRop2(Rop2::MaskPen);
                if (clipped)
                    dc.IntersectClipRect({3, 2, kW - 5, kH - 1});
                for (int time = 0; time < 3; ++time)
                    for (int length = 1; length <= 41; ++length)
                        for (int start = 0; start < 4; ++start) {
                            const int x = start + (length % 4) * 47 + (length > 20 ? 1 : 0), y = length * 4 + start;
                            // A rectangle as a polygon: one run of length on each of its rows.
                            dc.Polygon({{x, y}, {x + length, y}, {x + length, y + 3}, {x, y + 3}});
                            dc.Ellipse({x + 100 - length / 2, y, x + 100 + length / 2 + 1, y + 4});
                        }
            });
            ASSERT_EQ(pair.Compare(), "") << (mono ? "monochrome" : "colour") << (clipped ? ", clipped" : "");
        }
}

// Thin lines ask for the pixels some steps ahead of the one they paint: lines
// of every length about that many steps, in every direction, ending on the
// surface's corners and edges, solid and dashed, with every raster operation.
TEST(RasterLinesLookingAhead, match_the_reference_for_every_length_to_the_surface_edges)
{
    constexpr int kW = 90, kH = 70;
    const Pen pens[] = {Pen::Solid(Rgb(0xC1, 0x20, 0x5A)), {PenStyle::Dot, 1, Rgb(0x10, 0x80, 0x33)},
                        {PenStyle::DashDotDot, 0, Rgb(0x30, 0xC1, 0)}};
    const DevPoint corners[] = {{0, 0}, {kW - 1, 0}, {0, kH - 1}, {kW - 1, kH - 1}, {kW / 2, kH - 1}, {kW - 1, kH / 2}};
    for (const Pen& pen : pens)
        for (int rop = 1; rop <= 16; ++rop)
            for (bool mono : {false, true}) {
                Pair pair(kW, kH, uint32_t(rop * 3 + int(pen.style)), mono);
                pair.Apply([&](DeviceContext& dc) {
                    dc.SelectPen(pen);
                    dc.SetBkColour(Rgb(0xEE, 0x33, 0x99));
                    dc.SetBkMode(rop % 2 ? BkMode::Opaque : BkMode::Transparent);
                    dc.SetRop2(static_cast<Rop2>(rop));
                    for (DevPoint c : corners)
                        for (int length : {1, 2, 15, 16, 17, 18, 33, 60})
                            for (int slope = -2; slope <= 2; ++slope) {
                                const int sx = c.x < kW / 2 ? 1 : -1, sy = c.y < kH / 2 ? 1 : -1;
                                // Towards the corner, so the line ends on it, and steep both ways.
                                dc.MoveTo({c.x + sx * length, c.y + sy * length * (slope + 3) / 4});
                                dc.LineTo(c);
                                dc.MoveTo({c.x + sx * length * (slope + 3) / 5, c.y + sy * length});
                                dc.LineTo(c);
                            }
                });
                ASSERT_EQ(pair.Compare(), "") << "pen style " << int(pen.style) << ", rop " << rop
                                              << (mono ? ", monochrome" : "");
            }
}

// --- lines: shapes x pens x raster operations x clips, colour and monochrome --

const Shape kLineShapes[] = {
    {"every direction",
     [](DeviceContext& dc) {
         // Ends on a ring of many slopes, axes and diagonals among them.
         for (int k = 0; k < 64; ++k) {
             const double t = k * 3.14159265358979 / 32;
             dc.MoveTo({60, 50});
             dc.LineTo({60 + int(std::lround(std::cos(t) * (20 + k))), 50 + int(std::lround(std::sin(t) * (18 + k)))});
         }
     }},
    {"short lines",
     [](DeviceContext& dc) {
         int x = 4;
         for (int len = 0; len <= 3; ++len)
             for (int dx = -1; dx <= 1; ++dx)
                 for (int dy = -1; dy <= 1; ++dy, x += 3) {
                     const DevPoint a{x % 110 + 5, 10 + (x / 110) * 40 + len * 8};
                     dc.MoveTo(a);
                     dc.LineTo({a.x + dx * len, a.y + dy * len});
                 }
     }},
    {"through from far outside",
     [](DeviceContext& dc) {
         const int ends[][4] = {{-30000, -12000, 30000, 15000}, {-30000, 50, 30000, 57},   {30000, 41, -30000, 40},
                                {45, -30000, 52, 30000},       {70, 30000, 69, -30000},    {-20000, -20000, 20100, 20070},
                                {-25000, 28000, 25080, -24900}, {30000, -29990, -29950, 30000}};
         for (const auto& e : ends) {
             dc.MoveTo({e[0], e[1]});
             dc.LineTo({e[2], e[3]});
         }
     }},
    {"along the clips' edges",
     [](DeviceContext& dc) {
         for (int v : {16, 17, 18, 40, 41, 42, 57, 58, 65, 66, 67}) {
             dc.MoveTo({-5, v});
             dc.LineTo({130, v});
             dc.MoveTo({125, v + 1});
             dc.LineTo({-3, v + 1});
         }
         for (int v : {22, 23, 24, 36, 37, 38, 51, 52, 80, 81, 82}) {
             dc.MoveTo({v, -5});
             dc.LineTo({v, 110});
             dc.MoveTo({v + 1, 104});
             dc.LineTo({v + 1, -2});
         }
     }},
    {"corner to corner of the clips",
     [](DeviceContext& dc) {
         const DevRect boxes[] = {{23, 17, 81, 66}, {0, 41, 120, 58}, {37, 0, 52, 100}, {0, 0, 120, 100}};
         for (const DevRect& b : boxes)
             for (int d = -1; d <= 1; ++d) {
                 dc.MoveTo({b.left + d, b.top});
                 dc.LineTo({b.right + d, b.bottom});
                 dc.MoveTo({b.right - 1, b.top + d});
                 dc.LineTo({b.left - 1, b.bottom + d});
             }
     }},
    {"one chain of segments",
     [](DeviceContext& dc) {
         // The dash phase runs on from one segment into the next, also
         // through the parts outside the clip.
         dc.MoveTo({3, 3});
         const DevPoint path[] = {{110, 9},   {100, 95},  {-400, 60}, {30, 20}, {31, 90}, {90, -300},
                                  {118, 98},  {5, 97},    {60, 1},    {60, 2},  {59, 50}, {5000, 52}};
         for (DevPoint p : path)
             dc.LineTo(p);
     }},
    {"wide polyline and polygon",
     [](DeviceContext& dc) {
         dc.Polyline({{10, 10}, {90, 30}, {30, 80}, {100, 95}, {112, 2}});
         dc.Polygon({{5, 60}, {60, 40}, {115, 70}, {70, 98}});
     }},
};

const Pen kLinePens[] = {
    Pen::Null(),
    Pen::Solid(Rgb(0xC1, 0x20, 0x5A)),
    {PenStyle::Dash, 1, Rgb(0x10, 0x80, 0x33)},
    {PenStyle::Dot, 0, Rgb(0, 0, 0xC1)},
    {PenStyle::DashDot, 1, Rgb(0x90, 0x90, 0x10)},
    {PenStyle::DashDotDot, 0, Rgb(0x30, 0xC1, 0)},
    Pen::Solid(Rgb(0x20, 0x40, 0xF0), 2),
    Pen::Solid(Rgb(0x60, 0x00, 0xA0), 3),
    {PenStyle::Dot, 4, Rgb(0x00, 0x70, 0x70)},
    Pen::Solid(Rgb(0xF0, 0x80, 0x00), 5),
};

const Clip kLineClips[] = {
    {"whole surface", [](DeviceContext& dc) {}},
    {"rows", [](DeviceContext& dc) { dc.IntersectClipRect({0, 41, 120, 58}); }},
    {"columns", [](DeviceContext& dc) { dc.IntersectClipRect({37, 0, 52, 100}); }},
    {"box", [](DeviceContext& dc) { dc.IntersectClipRect({23, 17, 81, 66}); }},
    {"empty", [](DeviceContext& dc) { dc.IntersectClipRect({50, 50, 50, 60}); }},
    {"moved origin", [](DeviceContext& dc) {
         dc.SetWindowOrg({-7, 5});
         dc.IntersectClipRect({-3, 0, 70, 200});
     }},
};

// One test per shape; inside it every pen with an opaque and a transparent
// background, every raster operation and clip, on colour and monochrome.
class RasterLines : public ::testing::TestWithParam<int> {};

TEST_P(RasterLines, match_the_reference_with_every_pen_operation_and_clip)
{
    const int shape = GetParam();
    for (bool mono : {false, true})
        for (int pen = 0; pen < int(std::size(kLinePens)); ++pen)
            for (BkMode bk : {BkMode::Opaque, BkMode::Transparent})
                for (int rop = 1; rop <= 16; ++rop)
                    for (int clip = 0; clip < int(std::size(kLineClips)); ++clip) {
                        // The background mode matters to one-pixel dashes only.
                        const Pen& p = kLinePens[pen];
                        if (bk == BkMode::Transparent && (p.style == PenStyle::Solid || p.style == PenStyle::Null || p.width > 1))
                            continue;
                        Pair pair(120, 100, uint32_t(shape * 37 + pen * 11 + rop * 5 + clip), mono);
                        pair.Apply([&](DeviceContext& dc) {
                            kLineClips[clip].set(dc);
                            dc.SelectPen(kLinePens[pen]);
                            dc.SetBkMode(bk);
                            dc.SetBkColour(Rgb(0xEE, 0x33, 0x99));
                            dc.SetRop2(static_cast<Rop2>(rop));
                            kLineShapes[shape].draw(dc);
                        });
                        ASSERT_EQ(pair.Compare(), "")
                            << (mono ? "mono, " : "colour, ") << "pen " << pen << ", "
                            << (bk == BkMode::Opaque ? "opaque" : "transparent") << ", rop " << rop << ", "
                            << kLineClips[clip].name;
                    }
}

std::string LineShapeName(const ::testing::TestParamInfo<int>& info)
{
    return TestNameOf(kLineShapes[info.param].name);
}

INSTANTIATE_TEST_SUITE_P(Shapes, RasterLines, ::testing::Range(0, int(std::size(kLineShapes))), LineShapeName);

// Wide lines of every slope and length, from near and far, through clips of
// every kind: each row's span is what the reference's formula gives.
TEST(RasterWideLines, match_the_reference_for_many_random_lines)
{
    std::mt19937 rng(16);
    auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int batch = 0; batch < 60; ++batch) {
        Pair pair(300, 200, uint32_t(batch));
        for (int i = 0; i < 50; ++i) {
            auto coord = [&](int size) { return in(0, 5) == 0 ? in(-32000, 32000) : in(-40, size + 40); };
            const DevPoint a{coord(300), coord(200)};
            const DevPoint b = in(0, 3) == 0 ? DevPoint{a.x + in(-2, 2), a.y + in(-2, 2)} : DevPoint{coord(300), coord(200)};
            const int width = in(2, 9);
            const int clipKind = in(0, 3);
            const DevRect clip{in(-10, 200), in(-10, 120), in(100, 310), in(60, 210)};
            pair.Apply([&](DeviceContext& dc) {
                dc.SaveDC();
                if (clipKind == 1)
                    dc.IntersectClipRect(clip);
                dc.SelectPen(Pen::Solid(Rgb(uint8_t(i * 5), 0x40, uint8_t(batch * 4)), width));
                dc.SetRop2(i % 3 == 0 ? Rop2::XorPen : Rop2::CopyPen);
                dc.MoveTo(a);
                dc.LineTo(b);
                dc.RestoreDC(-1);
            });
            ASSERT_EQ(pair.Compare(), "") << "batch " << batch << ", line " << i << " from " << a.x << "," << a.y
                                          << " to " << b.x << "," << b.y << ", width " << width;
        }
    }
}

// --- wide lines and polygon fills drawn again where they were -------------------

// A figure drawn again and again, as repaints draw it: its wide lines and
// polygon fills are kept where they lie the second time and painted from
// what was kept after that. Each figure is drawn several times, each time in
// the next of the clips round it, starting with a different one for each
// ink, so that what is kept may come from a drawing the clip cut and is then
// painted whole, cut across its rows or columns, at a corner and not at all.
const Shape kPlacedFigures[] = {
    {"wide lines",
     [](DeviceContext& dc) {
         const int ends[][4] = {{10, 10, 150, 40}, {20, 110, 60, 5},   {80, 3, 81, 117},  {5, 60, 155, 60},
                                {70, 70, 70, 70},  {-30, -20, 190, 140}, {150, 5, -900, 1900}, {40, 40, 43, 45},
                                {-30000, 50, 30000, 57}, {100, -2000, 120, 2000}};
         for (const auto& e : ends) {
             dc.MoveTo({e[0], e[1]});
             dc.LineTo({e[2], e[3]});
         }
     }},
    {"polygons",
     [](DeviceContext& dc) {
         dc.Polygon({{5, 5}, {100, 20}, {60, 95}, {20, 60}});
         dc.Polygon({{110, 10}, {150, 80}, {150, 10}, {110, 80}});
         // A star whose middle is inside by winding only, in both modes at one place.
         const std::vector<DevPoint> star{{80, 15}, {106, 95}, {38, 45}, {122, 45}, {54, 95}};
         dc.SetPolyFillMode(PolyFillMode::Winding);
         dc.Polygon(star);
         dc.SetPolyFillMode(PolyFillMode::Alternate);
         dc.Polygon(star);
         dc.Polygon({{30, 100}, {130, 100}, {80, 100}});                     // no rows
         dc.Polygon({{-400, -900}, {120, 50}, {500, 3000}});                 // past every edge
         dc.Polygon({{140, 100}, {141, 101}, {139, 118}});                   // a sliver
         std::vector<DevPoint> many;
         for (int k = 0; k < 20; ++k)
             many.push_back({80 + int(std::lround(30 * std::cos(k * 0.9))), 60 + int(std::lround(30 * std::sin(k * 0.9)))});
         dc.Polygon(many);                                                   // more vertices than are kept
     }},
    {"interiors of a figure",
     [](DeviceContext& dc) {
         for (int i = 0; i < 12; ++i) {
             const int x = (i * 37) % 140, y = (i * 23) % 100;
             dc.Polygon({{x, y}, {x + 20 + i, y + 3}, {x + 17, y + 25 - i}, {x - 4, y + 14}});
             dc.MoveTo({x - 5, y + 20});
             dc.LineTo({x + 30, y - 8 + i});
         }
     }},
};

struct PlacedInk {
    const char* name;
    Pen pen;
    Brush brush;
    BkMode bkMode;
};

const PlacedInk kPlacedInks[] = {
    {"no pen, solid brush", Pen::Null(), Brush::Solid(Rgb(0x5A, 0xC3, 0x33)), BkMode::Opaque},
    {"no pen, hatch, transparent", Pen::Null(), Brush::Hatch(HatchStyle::Cross, Rgb(0x10, 0x90, 0x44)),
     BkMode::Transparent},
    {"no pen, pattern", Pen::Null(), Brush::MonoPattern({0x55, 0xAA, 0x55, 0xAA, 0x0F, 0xF0, 0x33, 0xCC}),
     BkMode::Opaque},
    {"no pen, no brush", Pen::Null(), Brush::Null(), BkMode::Opaque},
    {"thin pen, solid brush", Pen::Solid(Rgb(0xC1, 0x20, 0x5A)), Brush::Solid(Rgb(250, 200, 20)), BkMode::Opaque},
    {"dotted pen, hatch", {PenStyle::Dot, 1, Rgb(0, 0, 0xC1)}, Brush::Hatch(HatchStyle::FDiagonal, Rgb(0x99, 0x11, 0x44)),
     BkMode::Opaque},
    {"wide 2, pattern", Pen::Solid(Rgb(0x20, 0x40, 0xF0), 2),
     Brush::MonoPattern({0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}), BkMode::Opaque},
    {"wide 3, no brush", Pen::Solid(Rgb(0x60, 0x00, 0xA0), 3), Brush::Null(), BkMode::Opaque},
    {"wide 7, solid brush", Pen::Solid(Rgb(0xF0, 0x80, 0x00), 7), Brush::Solid(Rgb(40, 90, 200)), BkMode::Opaque},
    {"inside frame 4", {PenStyle::InsideFrame, 4, Rgb(0x80, 0x80, 0)}, Brush::Solid(Rgb(9, 200, 9)), BkMode::Opaque},
    {"dashed and wide", {PenStyle::Dash, 3, Rgb(0x10, 0x80, 0x80)}, Brush::Hatch(HatchStyle::Vertical, Rgb(1, 2, 3)),
     BkMode::Transparent},
};

const Clip kPlacedClips[] = {
    {"whole surface", [](DeviceContext&) {}},
    {"rows", [](DeviceContext& dc) { dc.IntersectClipRect({0, 41, 160, 58}); }},
    {"columns", [](DeviceContext& dc) { dc.IntersectClipRect({37, 0, 52, 120}); }},
    {"box", [](DeviceContext& dc) { dc.IntersectClipRect({23, 17, 81, 66}); }},
    {"corner", [](DeviceContext& dc) { dc.IntersectClipRect({90, 70, 400, 400}); }},
    {"empty", [](DeviceContext& dc) { dc.IntersectClipRect({50, 50, 50, 60}); }},
    {"one row", [](DeviceContext& dc) { dc.IntersectClipRect({0, 60, 160, 61}); }},
    {"moved origin", [](DeviceContext& dc) {
         dc.SetWindowOrg({-7, 5});
         dc.IntersectClipRect({-3, 0, 70, 200});
     }},
};

class RasterPlacedShapes : public ::testing::TestWithParam<int> {};

TEST_P(RasterPlacedShapes, match_the_reference_drawn_again_in_every_clip)
{
    const int figure = GetParam();
    constexpr int kClips = int(std::size(kPlacedClips));
    const Rop2 rops[] = {Rop2::CopyPen, Rop2::XorPen, Rop2::MaskPen, Rop2::Not, Rop2::MergePenNot};
    for (int ink = 0; ink < int(std::size(kPlacedInks)); ++ink)
        for (Rop2 rop : rops)
            for (bool mono : {false, true}) {
                Pair pair(160, 120, uint32_t(figure * 53 + ink * 11 + int(rop)), mono);
                pair.Apply([&](DeviceContext& dc) {
                    dc.SelectPen(kPlacedInks[ink].pen);
                    dc.SelectBrush(kPlacedInks[ink].brush);
                    dc.SetBkMode(kPlacedInks[ink].bkMode);
                    dc.SetBkColour(Rgb(0xEE, 0x33, 0x99));
                    dc.SetBrushOrg({3, 5});
                    dc.SetRop2(rop);
                });
                for (int k = 0; k <= kClips; ++k) {
                    const int clip = (ink + k) % kClips;
                    pair.Apply([&](DeviceContext& dc) {
                        dc.SaveDC();
                        kPlacedClips[clip].set(dc);
                        kPlacedFigures[figure].draw(dc);
                        dc.RestoreDC(-1);
                    });
                    ASSERT_EQ(pair.Compare(), "") << kPlacedInks[ink].name << ", rop " << int(rop)
                                                  << (mono ? ", monochrome" : "") << ", drawing " << k << " in "
                                                  << kPlacedClips[clip].name;
                }
            }
}

std::string PlacedFigureName(const ::testing::TestParamInfo<int>& info)
{
    return TestNameOf(kPlacedFigures[info.param].name);
}

INSTANTIATE_TEST_SUITE_P(Figures, RasterPlacedShapes, ::testing::Range(0, int(std::size(kPlacedFigures))),
                         PlacedFigureName);

// A wide line or polygon of a pool, drawn with the context's pen and brush.
struct PoolShape {
    bool polygon;
    std::vector<DevPoint> points;
    int penWidth;
    void Draw(DeviceContext& dc) const
    {
        if (polygon) {
            dc.Polygon(points);
        } else {
            dc.MoveTo(points[0]);
            dc.LineTo(points[1]);
        }
    }
};

PoolShape RandomPoolShape(std::mt19937& rng)
{
    auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto point = [&]() { return DevPoint{in(-40, 200), in(-40, 160)}; };
    PoolShape shape;
    shape.polygon = in(0, 1) != 0;
    const int count = shape.polygon ? in(3, 6) : 2;
    for (int k = 0; k < count; ++k)
        shape.points.push_back(point());
    if (!shape.polygon && in(0, 3) == 0)
        shape.points[1] = {shape.points[0].x + in(-2, 2), shape.points[0].y + in(-2, 2)};
    shape.penWidth = in(0, 3) == 0 ? in(0, 1) : in(2, 9);
    return shape;
}

// Shapes drawn from a small pool in random order, some once, some again and
// again, some seen once and moved on as a drag moves them, each in a random
// clip and with a random pen, brush and raster operation: whichever way a
// shape comes back (next after the one before it, or not), it matches.
TEST(RasterPlacedShapes, match_the_reference_for_shapes_coming_back_in_any_order)
{
    std::mt19937 rng(31337);
    auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 24; ++round) {
        Pair pair(160, 120, uint32_t(round), round % 5 == 4);
        std::vector<PoolShape> pool;
        for (int k = 0; k < 30; ++k)
            pool.push_back(RandomPoolShape(rng));
        for (int step = 0; step < 300; ++step) {
            PoolShape shape;
            switch (in(0, 5)) {
            case 0: shape = RandomPoolShape(rng); break;                      // seen once
            case 1: shape = pool[size_t(in(0, 29))];                          // moved a little, as dragged
                for (DevPoint& p : shape.points)
                    p.x += 1 + step % 3;
                pool[size_t(in(0, 29))] = shape;
                break;
            default: shape = pool[size_t(step % 4 == 0 ? in(0, 29) : step % 30)]; break;
            }
            const int clipKind = in(0, 3);
            const DevRect clip{in(-10, 120), in(-10, 90), in(40, 170), in(30, 130)};
            const Rop2 rop = in(0, 1) ? Rop2::XorPen : static_cast<Rop2>(in(1, 16));
            const ColourRef ink = Rgb(uint8_t(in(0, 255)), uint8_t(in(0, 255)), uint8_t(in(0, 255)));
            const int brush = in(0, 3);
            const bool winding = in(0, 1) != 0;
            pair.Apply([&](DeviceContext& dc) {
                dc.SaveDC();
                if (clipKind == 1)
                    dc.IntersectClipRect(clip);
                if (clipKind == 2)
                    dc.SetWindowOrg({-3, 2});
                dc.SelectPen(shape.penWidth == 0 && brush == 0 ? Pen::Null() : Pen::Solid(ink, shape.penWidth));
                switch (brush) {
                case 0: dc.SelectBrush(Brush::Solid(ink ^ 0x00FFFFFF)); break;
                case 1: dc.SelectBrush(Brush::Hatch(HatchStyle::DiagCross, ink)); break;
                case 2: dc.SelectBrush(Brush::Null()); break;
                default: dc.SelectBrush(Brush::Solid(Rgb(200, 10, 90))); break;
                }
                dc.SetPolyFillMode(winding ? PolyFillMode::Winding : PolyFillMode::Alternate);
                dc.SetRop2(rop);
                shape.Draw(dc);
                dc.RestoreDC(-1);
            });
            ASSERT_EQ(pair.Compare(), "") << "round " << round << ", step " << step;
        }
    }
}

// A flat fill keeps a shape with no rows at all. Met after a fill that has
// rows, it is the next one asked for ahead, and nothing of it may be read.
TEST(RasterPlacedShapes, match_the_reference_for_flat_fills_between_real_ones)
{
    const DevPoint triangle[] = {{2, 2}, {40, 4}, {8, 36}};
    const std::vector<std::vector<DevPoint>> flats = {
        {{4, 10}, {30, 10}, {50, 10}},   // along a row
        {{12, 3}, {12, 30}, {12, 44}},   // along a column
        {{5, 5}, {5, 5}, {5, 5}},        // one place
    };
    for (const auto& flat : flats) {
        Pair pair(64, 48, 7, false);
        for (int round = 0; round < 6; ++round) {
            pair.Apply([&](DeviceContext& dc) {
                dc.SelectPen(round % 2 ? Pen::Null() : Pen::Solid(Rgb(10, 20, 30), 1));
                dc.SelectBrush(Brush::Solid(Rgb(200, 10, 90)));
                dc.SetRop2(Rop2::XorPen);
                dc.Polygon(triangle, 3);
                dc.Polygon(flat.data(), int(flat.size()));
            });
            ASSERT_EQ(pair.Compare(), "") << "round " << round;
        }
    }
}

// Long wide lines of every slope drawn again where they were, through narrow
// clips beside them, across them and at each side of them, and clips that
// hold none of their pixels: a repaint of a small hole in a large figure
// meets many lines whose rows cross the hole's rows beside its columns.
TEST(RasterPlacedShapes, match_the_reference_for_long_lines_drawn_again_through_narrow_clips)
{
    constexpr int kW = 320, kH = 300;
    const DevRect clips[] = {
        {150, 0, 170, kH},   // a column strip through the middle
        {0, 0, 12, kH},      // at the left edge
        {300, 0, kW, kH},    // at the right edge
        {120, 120, 200, 180}, // a box round the middle
        {0, 0, 60, 50},      // the corners
        {260, 250, kW, kH},
        {0, 250, 60, kH},
        {260, 0, kW, 50},
        {-40, 100, 5, 140},  // past the surface
        {159, 40, 160, 260}, // one column
        {40, 149, 280, 150}, // one row
        {100, 100, 100, 200}, // empty
    };
    const int widths[] = {2, 3, 5, 9, 16};
    const Rop2 rops[] = {Rop2::CopyPen, Rop2::XorPen, Rop2::MaskPen};
    int seed = 0;
    for (bool mono : {false, true})
        for (int width : widths) {
            Pair pair(kW, kH, uint32_t(++seed), mono);
            for (int angle = 0; angle < 360; angle += 7) {
                const double t = angle * 3.14159265358979 / 180;
                // Through the middle, and beside it, long enough for many rows.
                const int off = angle % 3 == 0 ? 0 : (angle % 3 == 1 ? 37 : -61);
                const DevPoint a{int(160 - 200 * std::cos(t)) + off, int(150 - 190 * std::sin(t))};
                const DevPoint b{int(160 + 170 * std::cos(t)) + off, int(150 + 210 * std::sin(t))};
                const Rop2 rop = rops[size_t(angle / 7) % std::size(rops)];
                auto draw = [&](const DevRect* clip) {
                    pair.Apply([&](DeviceContext& dc) {
                        dc.SaveDC();
                        if (clip != nullptr)
                            dc.IntersectClipRect(*clip);
                        dc.SelectPen(Pen::Solid(Rgb(uint8_t(angle), 0x50, uint8_t(width * 13)), width));
                        dc.SetRop2(rop);
                        dc.MoveTo(a);
                        dc.LineTo(b);
                        dc.RestoreDC(-1);
                    });
                };
                // Kept the second time it is drawn there; the clips are then
                // painted from what was kept.
                draw(nullptr);
                draw(&clips[size_t(angle) % std::size(clips)]);
                for (const DevRect& clip : clips) {
                    draw(&clip);
                    ASSERT_EQ(pair.Compare(), "") << "width " << width << ", angle " << angle
                                                  << (mono ? ", monochrome" : "") << ", clip " << clip.left << ","
                                                  << clip.top << "," << clip.right << "," << clip.bottom;
                }
            }
        }
}

// Lines of every slope passing just beside a clip, at each of its corners and
// a pixel or so further off each time, drawn and drawn again: what they paint
// of it, if anything, and the damage are the reference's.
TEST(RasterWideLines, match_the_reference_passing_just_beside_the_clip)
{
    const DevRect clip{140, 120, 181, 161};
    const DevPoint corners[] = {{140, 120}, {181, 120}, {140, 161}, {181, 161}};
    for (int width : {2, 3, 4, 7, 12}) {
        Pair pair(320, 280, uint32_t(width));
        for (int angle = 0; angle < 180; angle += 6) {
            const double t = angle * 3.14159265358979 / 180, ux = std::cos(t), uy = std::sin(t);
            for (size_t c = 0; c < std::size(corners); ++c)
                for (int off = -2; off <= width + 3; ++off) {
                    // Moved off along the normal that leads away from the clip.
                    const double nx = -uy, ny = ux;
                    const double cx = corners[c].x - (clip.left + clip.right) / 2.0;
                    const double cy = corners[c].y - (clip.top + clip.bottom) / 2.0;
                    const double away = nx * cx + ny * cy >= 0 ? 1 : -1;
                    const double px = corners[c].x + away * nx * off, py = corners[c].y + away * ny * off;
                    const DevPoint a{int(std::lround(px - 150 * ux)), int(std::lround(py - 150 * uy))};
                    const DevPoint b{int(std::lround(px + 130 * ux)), int(std::lround(py + 130 * uy))};
                    for (int again = 0; again < 3; ++again) {
                        pair.Apply([&](DeviceContext& dc) {
                            dc.SaveDC();
                            dc.IntersectClipRect(clip);
                            dc.SelectPen(Pen::Solid(Rgb(uint8_t(angle), uint8_t(off * 9), 0x70), width));
                            dc.SetRop2(again == 1 ? Rop2::XorPen : Rop2::CopyPen);
                            dc.MoveTo(a);
                            dc.LineTo(b);
                            dc.RestoreDC(-1);
                        });
                        ASSERT_EQ(pair.Compare(), "") << "width " << width << ", angle " << angle << ", corner " << c
                                                      << ", " << off << " off, drawing " << again;
                    }
                }
        }
    }
}

// More tall shapes than the context keeps, each drawn three times: the kept
// shapes start again part of the way, and the ones drawn after that, those
// kept before and new ones, still match.
TEST(RasterPlacedShapes, still_match_after_the_kept_shapes_start_again)
{
    Pair pair(120, 90, 41);
    pair.Apply([](DeviceContext& dc) {
        dc.SetRop2(Rop2::XorPen);
        dc.SelectBrush(Brush::Solid(Rgb(30, 160, 220)));
        for (int round = 0; round < 2; ++round)
            for (int i = 0; i < 700; ++i) {
                const int x = (i * 7) % 110, y = (i * 5) % 80;
                for (int again = 0; again < 3; ++again) {
                    dc.SelectPen(Pen::Null());
                    dc.Polygon({{x, -1900}, {x + 9, y}, {x + 2, 2000}});
                    dc.SelectPen(Pen::Solid(Rgb(uint8_t(i), 9, 90), 2 + i % 5));
                    dc.MoveTo({x + 3, -1800});
                    dc.LineTo({x - 4 + i % 9, 1900});
                }
            }
    });
    ASSERT_EQ(pair.Compare(), "");
}

// --- block transfers ------------------------------------------------------------

struct BlitCase {
    const char* name;
    bool srcMono, dstMono, sameSurface;
};
const BlitCase kBlits[] = {
    {"colour", false, false, false},
    {"within one surface", false, false, true},
    {"mono into colour", true, false, false},
    {"colour into mono", false, true, false},
    {"mono into mono", true, true, false},
};

const Rop3 kBlitRops[] = {kSrcCopy,  kSrcPaint,   kSrcAnd,    kSrcInvert, kSrcErase, kNotSrcCopy,
                          kNotSrcErase, kMergeCopy, kMergePaint, kPatCopy,  kPatPaint, kPatInvert,
                          kDstInvert, kBlackness, kWhiteness, kDSxn,      kPSDPxax,  Rop3(0x00E20746)};

// One test per kind of surfaces; inside it every operation and clip.
class RasterBlits : public ::testing::TestWithParam<int> {};

TEST_P(RasterBlits, match_the_reference_with_every_operation_and_clip)
{
    const BlitCase& blit = kBlits[GetParam()];
    for (Rop3 rop : kBlitRops)
        for (int clip = 0; clip < int(std::size(kClips)); ++clip) {
            Pair dst(110, 90, 3, blit.dstMono, true);
            Pair src(100, 80, 11, blit.srcMono, true);
            auto draw = [&](DeviceContext& to, const DeviceContext& from) {
                kClips[clip].set(to);
                to.SelectBrush(Brush::Hatch(HatchStyle::BDiagonal, Rgb(0x40, 0x80, 0xC0)));
                to.SetTextColour(Rgb(0x12, 0x34, 0x56));
                to.SetBkColour(Rgb(0xFE, 0xDC, 0xBA));
                const DeviceContext& source = blit.sameSurface ? to : from;
                to.BitBlt(5, 7, 60, 50, source, 20, 11, rop);
                to.BitBlt(-10, 40, 70, 70, source, 0, 0, rop);
                to.BitBlt(30, 3, 200, 10, source, 50, 70, rop);
                to.BitBlt(40, 40, 30, 30, source, 35, 38, rop);
                to.BitBlt(20, 30, 40, 40, source, 18, 27, rop);
            };
            src.program->SetBkColour(Rgb(0x10, 0x20, 0x30));
            src.reference->SetBkColour(Rgb(0x10, 0x20, 0x30));
            draw(*dst.program, *src.program);
            draw(*dst.reference, *src.reference);
            ASSERT_EQ(dst.Compare(), "") << std::hex << "rop " << rop << ", " << kClips[clip].name;
        }
}

std::string BlitName(const ::testing::TestParamInfo<int>& info)
{
    return TestNameOf(kBlits[info.param].name);
}

INSTANTIATE_TEST_SUITE_P(Blits, RasterBlits, ::testing::Range(0, int(std::size(kBlits))), BlitName);

// --- the moving area of a drag step in one pass ------------------------------------

struct ComposeCase {
    const char* name;
    DevRect area;        // logical x, y, right, bottom
    DevPoint origin;     // of all three
    DevPoint worldShift; // the world's origin differs by this
    bool clipWindow;
    bool mono;
    bool fuses;          // ComposeMovingArea may do it in one pass
};

const ComposeCase kComposes[] = {
    {"inside", {10, 12, 90, 70}, {0, 0}, {0, 0}, false, false, true},
    {"whole surface", {0, 0, 120, 90}, {0, 0}, {0, 0}, false, false, true},
    {"partly outside", {-20, 60, 200, 150}, {0, 0}, {0, 0}, false, false, true},
    {"scrolled", {40, 30, 140, 99}, {33, 17}, {0, 0}, false, false, true},
    {"odd widths", {3, 4, 20, 5}, {0, 0}, {0, 0}, false, false, true},
    {"outside", {300, 300, 340, 320}, {0, 0}, {0, 0}, false, false, true},
    {"clipped window", {10, 12, 90, 70}, {0, 0}, {0, 0}, true, false, false},
    {"world elsewhere", {10, 12, 90, 70}, {0, 0}, {5, 0}, false, false, false},
    {"monochrome", {10, 12, 90, 70}, {0, 0}, {0, 0}, false, true, false},
};

class RasterCompose : public ::testing::TestWithParam<int> {};

TEST_P(RasterCompose, does_what_the_three_calls_do_or_nothing)
{
    const ComposeCase& c = kComposes[GetParam()];
    Pair window(120, 90, 1), world(120, 90, 2, c.mono, true), fixed(120, 90, 3, false, true);
    auto setUp = [&](DeviceContext& w, DeviceContext& o, DeviceContext& f) {
        w.SetWindowOrg(c.origin);
        f.SetWindowOrg(c.origin);
        o.SetWindowOrg({c.origin.x + c.worldShift.x, c.origin.y + c.worldShift.y});
        if (c.clipWindow)
            w.IntersectClipRect({20, 20, 60, 60});
    };
    setUp(*window.program, *world.program, *fixed.program);
    setUp(*window.reference, *world.reference, *fixed.reference);
    const Brush blank = Brush::Solid(Rgb(250, 250, 248));
    const int x = c.area.left, y = c.area.top, w = c.area.right - c.area.left, h = c.area.bottom - c.area.top;
    const bool fused =
        RasterDeviceContext::ComposeMovingArea(*window.program, *world.program, *fixed.program, x, y, w, h, blank);
    EXPECT_EQ(fused, c.fuses);
    if (!fused) {
        EXPECT_EQ(window.Compare(), "");
        EXPECT_EQ(world.Compare(), "");
        return;
    }
    world.reference->BitBlt(x, y, w, h, *fixed.reference, x, y, kSrcAnd);
    window.reference->BitBlt(x, y, w, h, *world.reference, x, y, kSrcCopy);
    world.reference->FillRect({x, y, x + w, y + h}, blank);
    EXPECT_EQ(window.Compare(), "");
    EXPECT_EQ(world.Compare(), "");
    EXPECT_EQ(fixed.Compare(), "");
}

std::string ComposeName(const ::testing::TestParamInfo<int>& info)
{
    return TestNameOf(kComposes[info.param].name);
}

INSTANTIATE_TEST_SUITE_P(Areas, RasterCompose, ::testing::Range(0, int(std::size(kComposes))), ComposeName);

// A world that is mostly blank, as between moving objects, keeps its blank
// stretches unwritten and still ends blank everywhere.
TEST(RasterCompose, a_mostly_blank_world_ends_blank)
{
    const Brush blank = Brush::Solid(kWhite);
    Pair window(200, 50, 4), world(200, 50, 5, false, true), fixed(200, 50, 6, false, true);
    for (Pair* p : {&world}) {
        p->Apply([&](DeviceContext& dc) {
            dc.FillRect({0, 0, 200, 50}, blank);
            dc.SelectBrush(Brush::Solid(Rgb(200, 0, 0)));
            for (int i = 0; i < 20; ++i)
                dc.Ellipse({i * 9, i * 2, i * 9 + 5, i * 2 + 5});
        });
    }
    ASSERT_TRUE(
        RasterDeviceContext::ComposeMovingArea(*window.program, *world.program, *fixed.program, 1, 1, 190, 45, blank));
    world.reference->BitBlt(1, 1, 190, 45, *fixed.reference, 1, 1, kSrcAnd);
    window.reference->BitBlt(1, 1, 190, 45, *world.reference, 1, 1, kSrcCopy);
    world.reference->FillRect({1, 1, 191, 46}, blank);
    EXPECT_EQ(window.Compare(), "");
    EXPECT_EQ(world.Compare(), "");
}

// Points moved step by step as a drag moves them, into and out of the
// surface's last rows and columns and its first ones, the area reaching the
// edges or stopping short of them, some points standing still: each pass
// gives what the three calls give.
TEST(RasterCompose, points_moving_at_the_edges_give_what_the_three_calls_give)
{
    constexpr int kWidth = 150, kHeight = 40;
    struct Area {
        const char* name;
        DevRect rect;
    } const areas[] = {{"the whole surface", {0, 0, kWidth, kHeight}},
                       {"past every edge", {-7, -5, kWidth + 9, kHeight + 6}},
                       {"short of the right and bottom edges", {3, 2, kWidth - 5, kHeight - 1}},
                       {"one row, the last", {0, kHeight - 1, kWidth, kHeight}}};
    const Brush blank = Brush::Solid(kWhite);
    for (const Area& a : areas) {
        Pair window(kWidth, kHeight, 21), world(kWidth, kHeight, 22, false, true),
            fixed(kWidth, kHeight, 23, false, true);
        world.Apply([&](DeviceContext& dc) { dc.FillRect({0, 0, kWidth, kHeight}, blank); });
        const DevRect& r = a.rect;
        for (int step = 0; step < 24; ++step) {
            world.Apply([&](DeviceContext& dc) {
                dc.SelectBrush(Brush::Null());
                for (int i = 0; i < 12; ++i) {
                    // Every third point stands still; the others run off an edge.
                    const int dx = i % 3 == 0 ? 0 : step * (i % 2 ? 1 : -1), dy = i % 3 == 0 ? 0 : step / 2;
                    const int x = (i * 13 + dx) % (kWidth + 10) - 5, y = kHeight - 6 + dy - (i % 4) * 9;
                    dc.Ellipse({x - 2, y - 2, x + 3, y + 3});
                }
            });
            const int x = r.left, y = r.top, w = r.right - r.left, h = r.bottom - r.top;
            ASSERT_TRUE(RasterDeviceContext::ComposeMovingArea(*window.program, *world.program, *fixed.program, x, y,
                                                               w, h, blank));
            world.reference->BitBlt(x, y, w, h, *fixed.reference, x, y, kSrcAnd);
            window.reference->BitBlt(x, y, w, h, *world.reference, x, y, kSrcCopy);
            world.reference->FillRect({x, y, x + w, y + h}, blank);
            ASSERT_EQ(window.Compare(), "") << a.name << ", step " << step;
            ASSERT_EQ(world.Compare(), "") << a.name << ", step " << step;
        }
    }
}

// A blank world with one pixel drawn, at every place of a long run combined
// whole, for runs starting at every place of a vector and ending at every
// place of a stretch of sixteen: the pixel shows in the window and is
// blanked, and the rest of the world stays blank.
TEST(RasterCompose, one_pixel_anywhere_in_a_long_run_shows_and_is_blanked)
{
    const Brush blank = Brush::Solid(Rgb(250, 250, 248));
    for (int left = 0; left < 4; ++left)
        for (int width = 64; width < 64 + 16; ++width) {
            Pair window(90, 3, 11), world(90, 3, 12, false, true), fixed(90, 3, 13, false, true);
            world.Apply([&](DeviceContext& dc) { dc.FillRect({0, 0, 90, 3}, blank); });
            for (int x = left - 1; x <= left + width; ++x) {
                world.Apply([&](DeviceContext& dc) { dc.SetPixel({x, 1}, Rgb(20, uint8_t(x), 40)); });
                // A write to the fixed picture outside the area: nothing is
                // known, and the whole run is combined.
                fixed.Apply([&](DeviceContext& dc) { dc.SetPixel({89, 2}, Rgb(uint8_t(x), 0, 0)); });
                ASSERT_TRUE(RasterDeviceContext::ComposeMovingArea(*window.program, *world.program, *fixed.program,
                                                                   left, 0, width, 3, blank));
                world.reference->BitBlt(left, 0, width, 3, *fixed.reference, left, 0, kSrcAnd);
                window.reference->BitBlt(left, 0, width, 3, *world.reference, left, 0, kSrcCopy);
                world.reference->FillRect({left, 0, left + width, 3}, blank);
                ASSERT_EQ(window.Compare(), "") << "from " << left << ", " << width << " wide, pixel " << x;
                ASSERT_EQ(world.Compare(), "") << "from " << left << ", " << width << " wide, pixel " << x;
            }
        }
}

// Pens selected one after another are handed back and held as the reference
// holds them, widths past the device's range brought into it.
TEST(RasterPens, are_handed_back_and_held_as_the_reference_holds_them)
{
    const Pen pens[] = {Pen::BlackPen(),
                        Pen{PenStyle::Dash, 1, Rgb(1, 2, 3)},
                        Pen{PenStyle::Dot, 0, Rgb(250, 0, 7)},
                        Pen{PenStyle::InsideFrame, 5, Rgb(9, 8, 7)},
                        Pen{PenStyle::Solid, -4, kWhite},
                        Pen{PenStyle::Solid, 40000, Rgb(0, 0, 255)},
                        Pen{PenStyle::Solid, std::numeric_limits<int>::max(), kBlack},
                        Pen{PenStyle::Solid, std::numeric_limits<int>::min(), kBlack},
                        Pen::Null(),
                        Pen{PenStyle::DashDotDot, 1, 0x00FFFFFFu}};
    Pair pair(8, 8, 1);
    for (const Pen& first : pens)
        for (const Pen& second : pens) {
            pair.program->SelectPen(first);
            pair.reference->SelectPen(first);
            EXPECT_EQ(pair.program->SelectPen(second), pair.reference->SelectPen(second));
            EXPECT_EQ(pair.program->CurrentPen(), pair.reference->CurrentPen());
        }
}

// --- random drawing ---------------------------------------------------------------

// One random drawing call with random state, over a 160 x 120 surface seen
// through a random window origin and clip.
Draw RandomCall(std::mt19937& rng)
{
    auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto coord = [&]() { return in(0, 9) == 0 ? in(-33000, 33000) : in(-30, 190); };
    const int kind = in(0, 15);
    const int x = coord(), y = coord();
    // Mostly the small shapes a figure is made of.
    const int w = in(0, 3) == 0 ? in(-40, 300) : in(0, 12), h = in(0, 3) == 0 ? in(-40, 300) : in(0, 12);
    const DevPoint s{coord(), coord()}, e{coord(), coord()};
    std::vector<DevPoint> pts(size_t(in(0, 7)));
    for (DevPoint& p : pts)
        p = {in(-30, 190), in(-30, 150)};
    const Rop2 rop = static_cast<Rop2>(in(1, 16));
    const int penStyle = in(0, 6), penWidth = in(0, 3) == 0 ? in(0, 6) : 0;
    const ColourRef ink = Rgb(uint8_t(in(0, 255)), uint8_t(in(0, 255)), uint8_t(in(0, 255)));
    const int brushKind = in(0, 4), hatch = in(0, 5);
    const DevPoint brushOrg{in(-9, 9), in(-9, 9)};
    const bool transparent = in(0, 1) != 0;
    const int clipKind = in(0, 3);
    const DevRect clip{in(-20, 100), in(-20, 80), in(40, 180), in(30, 140)};
    const DevPoint origin{in(0, 2) == 0 ? in(-50, 50) : 0, in(0, 2) == 0 ? in(-50, 50) : 0};
    const uint32_t rop3 = uint32_t(in(0, 255)) << 16;
    return [=](DeviceContext& dc) {
        dc.SaveDC();
        dc.SetWindowOrg(origin);
        if (clipKind == 1)
            dc.IntersectClipRect(clip);
        dc.SetRop2(rop);
        dc.SetBkMode(transparent ? BkMode::Transparent : BkMode::Opaque);
        dc.SetBkColour(Rgb(0xEE, uint8_t(ink >> 3), 0x11));
        dc.SelectPen(penStyle == 5 ? Pen::Null() : Pen{static_cast<PenStyle>(penStyle), penWidth, ink});
        switch (brushKind) {
        case 0: dc.SelectBrush(Brush::Null()); break;
        case 1: dc.SelectBrush(Brush::Solid(ink ^ 0x00FFFFFF)); break;
        case 2: dc.SelectBrush(Brush::Hatch(static_cast<HatchStyle>(hatch), ink)); break;
        case 3: dc.SelectBrush(Brush::MonoPattern({0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81})); break;
        default: dc.SelectBrush(Brush::WhiteBrush()); break;
        }
        dc.SetBrushOrg(brushOrg);
        const DevRect r{x, y, x + w, y + h};
        switch (kind) {
        case 0:
        case 1:
        case 2: dc.Ellipse({x, y, x + 5, y + 5}); break;   // a point
        case 3: dc.Ellipse(r); break;
        case 4: dc.Rectangle(r); break;
        case 5: dc.RoundRect(r, w / 2, h / 3); break;
        case 6: dc.Arc(r, s, e); break;
        case 7: dc.Pie(r, s, e); break;
        case 8: dc.Chord(r, s, e); break;
        case 9: dc.MoveTo(s); dc.LineTo(e); break;
        case 10: dc.MoveTo({x, y}); dc.LineTo({x + w - 6, y + h - 6}); dc.LineTo(s); break;
        case 11: dc.Polyline(pts); break;
        case 12: dc.Polygon(pts); break;
        case 13: dc.FillRect(r, dc.CurrentBrush()); break;
        case 14: dc.PatBlt(r, rop3 | 0x0021); break;
        default: dc.BitBlt(x, y, w * 4, h * 4, dc, s.x & 127, e.y & 127, rop3 | 0x0046); break;
        }
        dc.RestoreDC(-1);
    };
}

class RandomDrawing : public ::testing::TestWithParam<uint32_t> {};

TEST_P(RandomDrawing, matches_the_reference_call_by_call)
{
    std::mt19937 rng(GetParam());
    Pair pair(160, 120, GetParam());
    for (int i = 0; i < 1500; ++i) {
        const Draw call = RandomCall(rng);
        pair.Apply(call);
        const std::string d = pair.Compare();
        ASSERT_EQ(d, "") << "call " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomDrawing, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));

TEST(RandomDrawing, matches_the_reference_on_a_monochrome_surface)
{
    std::mt19937 rng(99);
    Pair pair(160, 120, 99, true);
    for (int i = 0; i < 800; ++i) {
        pair.Apply(RandomCall(rng));
        ASSERT_EQ(pair.Compare(), "") << "call " << i;
    }
}

// Step after step, as a drag shows its moving objects: the pass leaves alone
// the pixels that neither it nor the pass before changed, and still gives what
// the three calls give, whatever is drawn into the world, however the area
// moves, and when something else writes to the window or the fixed picture,
// the blank changes or another handle shares the world.
TEST(RasterCompose, step_after_step_gives_what_the_three_calls_give)
{
    constexpr int kWidth = 1100, kHeight = 130;
    std::mt19937 rng(17);
    auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Pair window(kWidth, kHeight, 7), world(kWidth, kHeight, 8, false, true), fixed(kWidth, kHeight, 9, false, true);
    Brush blank = Brush::Solid(Rgb(250, 250, 248));
    world.Apply([&](DeviceContext& dc) { dc.FillRect({0, 0, kWidth, kHeight}, blank); });
    // Where the moving objects go: near the words' ends of the marks too.
    auto somewhere = [&](const Draw& call) {
        const DevPoint at{in(0, 6) * 150 + in(-9, 9), in(-20, 20)};
        return [=](DeviceContext& dc) {
            dc.SaveDC();
            dc.SetViewportOrg(at);
            call(dc);
            dc.RestoreDC(-1);
        };
    };
    DevRect area{0, 0, kWidth, kHeight};
    for (int step = 0; step < 300; ++step) {
        for (int k = in(0, 12); k > 0; --k)
            world.Apply(somewhere(RandomCall(rng)));
        if (step % 23 == 11)
            window.Apply(somewhere(RandomCall(rng)));
        if (step % 31 == 17)
            fixed.Apply(somewhere(RandomCall(rng)));
        if (step % 67 == 40)
            blank = Brush::Solid(Rgb(uint8_t(in(200, 255)), 250, 248));
        // The area mostly grows or shrinks a little, as a drag's does.
        if (in(0, 3) == 0)
            area = {in(-40, 600), in(-20, 60), in(500, kWidth + 40), in(40, kHeight + 20)};
        else
            area = {area.left + in(-9, 9), area.top + in(-2, 2), area.right + in(-9, 9), area.bottom + in(-2, 2)};
        area.right = std::max(area.right, area.left + 1);
        area.bottom = std::max(area.bottom, area.top + 1);
        // Another handle to the world writes to it behind its context's back.
        Bitmap shared, sharedReference;
        if (step % 41 == 3) {
            shared = world.program->CurrentBitmap();
            sharedReference = world.reference->CurrentBitmap();
            for (int k = 0; k < 40; ++k) {
                const size_t at = size_t(in(0, kHeight - 1)) * kWidth + size_t(in(0, kWidth - 1));
                shared.Pixels()[at] = sharedReference.Pixels()[at] = 0xFF102030u;
            }
        }
        const int x = area.left, y = area.top, w = area.right - area.left, h = area.bottom - area.top;
        ASSERT_TRUE(RasterDeviceContext::ComposeMovingArea(*window.program, *world.program, *fixed.program, x, y, w,
                                                           h, blank));
        world.reference->BitBlt(x, y, w, h, *fixed.reference, x, y, kSrcAnd);
        window.reference->BitBlt(x, y, w, h, *world.reference, x, y, kSrcCopy);
        world.reference->FillRect({x, y, x + w, y + h}, blank);
        ASSERT_EQ(window.Compare(), "") << "step " << step;
        ASSERT_EQ(world.Compare(), "") << "step " << step;
    }
}

} // namespace
} // namespace vistrel
