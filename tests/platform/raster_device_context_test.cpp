/*
 * Checks the software device context by drawing on small surfaces and reading pixels back against
 * values worked out by hand. Nearly all tests start from MakeDC, which gives a window-like colour
 * surface with fixed text metrics, so results do not depend on installed fonts. Coordinates passed
 * to a context are logical and go through its window origin, while those passed to a Bitmap are
 * device pixels; several tests compare the two. Bitmaps are shared handles, so an image needed for
 * a later comparison is cloned before drawing goes on.
 */
#include "platform/raster_device_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>

#include "platform/fixed_text_metrics.h"

namespace vistrel {
namespace {

// The final false makes this a window context and not a memory one, so its surface cannot be
// replaced with SelectBitmap.
std::unique_ptr<RasterDeviceContext> MakeDC(int w, int h, ColourRef fill = kWhite) {
  return std::make_unique<RasterDeviceContext>(Bitmap::Create(w, h, false, fill), std::make_shared<FixedTextMetrics>(),
                                               false);
}

// A background where every pixel differs, so a wrong inversion shows.
void Scribble(RasterDeviceContext& dc) {
  // The handle shares its pixels with the context, so writing through it changes the surface
  // directly, past clip, origin and raster operation. Pixel (1, 0) becomes red 37, green 5, blue
  // 1.
  Bitmap b = dc.CurrentBitmap();
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      b.Pixels()[size_t(y) * b.Width() + x] = 0xFF000000u | uint32_t((x * 37 + y * 11) & 0xFF) << 16 |
                                              uint32_t((x * 5 + y * 29) & 0xFF) << 8 | uint32_t((x ^ y) & 0xFF);
}

// Walks the size of a, so b must be at least as large. Each unequal pixel adds 1.
int CountDifferences(const Bitmap& a, const Bitmap& b) {
  int n = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) n += a.PixelAt(x, y) != b.PixelAt(x, y);
  return n;
}

// Takes logical coordinates. Outside the clip GetPixel gives 0xFFFFFFFF, so the answer there is
// false and not an error.
bool IsBlack(const DeviceContext& dc, int x, int y) { return dc.GetPixel({x, y}) == kBlack; }

// --- drawing twice with an inverting operation restores the image ----------

struct ShapeCase {
  const char* name;
  // Runs twice on the same context, so an entry must set anew what it depends on, such as the pen
  // and the start point. Entries that want another pen take its colour from the current one and so
  // keep the ink chosen by the test.
  std::function<void(DeviceContext&)> draw;
};

// The parameter pairs a shape with a raster operation, so each pairing runs and fails as a test of
// its own.
class InvertTwice : public ::testing::TestWithParam<std::tuple<ShapeCase, Rop2>> {};

TEST_P(InvertTwice, restores_every_pixel) {
  auto [shape, rop] = GetParam();
  auto dc = MakeDC(120, 100);
  Scribble(*dc);
  dc->SetWindowOrg({-3, -2}); // the origin must not matter
  // Cloned because the handle from CurrentBitmap would follow the drawing, and the comparison
  // below would then hold for anything.
  Bitmap before = dc->CurrentBitmap().Clone();
  dc->SetRop2(rop);
  // XOR inverts only with a colour other than black.
  const ColourRef ink = rop == Rop2::XorPen ? Rgb(0x5A, 0xC3, 0x33) : kBlack;
  // Not ignores the ink, and NotXorPen with black gives ~(d ^ 0) = ~d. XorPen with black would
  // change nothing, which is why it gets a colour.
  dc->SelectPen(Pen::Solid(ink));
  dc->SelectBrush(Brush::Solid(ink));
  // Gaps in dashes and hatches are left alone, so only pixels of the ink itself are inverted.
  dc->SetBkMode(BkMode::Transparent);
  shape.draw(*dc);
  // Without this, a shape that draws nothing would pass the comparison after the second call.
  EXPECT_GT(CountDifferences(before, dc->CurrentBitmap()), 0) << shape.name << " drew nothing";
  shape.draw(*dc);
  // A pixel hit k times in one pass is hit 2k times in two and comes back whatever k is. What this
  // catches is a second pass that covers other pixels, for example with dashes that start in
  // another phase. Double hits within one pass are checked by the joint test below.
  EXPECT_TRUE(before.PixelsEqual(dc->CurrentBitmap()))
      << shape.name << ": " << CountDifferences(before, dc->CurrentBitmap()) << " pixels differ";
}

// Shapes with thin, thick, dashed and missing pens, and with filled, hatched and missing
// interiors, so that outline and fill code are inverted both together and apart.
const ShapeCase kShapes[] = {
    {"line", [](DeviceContext& dc) { dc.MoveTo({5, 7}); dc.LineTo({90, 41}); }},
    {"steep line", [](DeviceContext& dc) { dc.MoveTo({50, 90}); dc.LineTo({43, 3}); }},
    {"crossing polyline",
     [](DeviceContext& dc) { dc.Polyline({{10, 10}, {80, 60}, {80, 10}, {10, 60}, {10, 10}, {40, 90}}); }},
    {"lines sharing ends",
     [](DeviceContext& dc) { dc.MoveTo({10, 10}); dc.LineTo({60, 10}); dc.LineTo({60, 60}); dc.LineTo({10, 10}); }},
    {"thick polyline",
     [](DeviceContext& dc) { dc.SelectPen(Pen::Solid(dc.CurrentPen().colour, 2)); dc.Polyline({{10, 10}, {80, 60}, {80, 10}}); }},
    {"wide line", [](DeviceContext& dc) { dc.SelectPen(Pen::Solid(dc.CurrentPen().colour, 5)); dc.MoveTo({15, 80}); dc.LineTo({100, 20}); }},
    {"dotted line",
     [](DeviceContext& dc) { dc.SelectPen({PenStyle::Dot, 1, dc.CurrentPen().colour}); dc.MoveTo({3, 50}); dc.LineTo({110, 55}); }},
    {"dashed polygon",
     [](DeviceContext& dc) { dc.SelectPen({PenStyle::Dash, 1, dc.CurrentPen().colour}); dc.Polygon({{5, 5}, {100, 20}, {50, 90}}); }},
    {"polygon", [](DeviceContext& dc) { dc.Polygon({{5, 5}, {100, 20}, {60, 95}, {20, 60}}); }},
    {"self-crossing polygon winding",
     [](DeviceContext& dc) {
       dc.SetPolyFillMode(PolyFillMode::Winding);
       // A bow tie crossing at (55, 45). Its halves run in opposite directions, with winding
       // numbers +1 and -1, and as neither is zero both are filled.
       dc.Polygon({{10, 10}, {100, 80}, {100, 10}, {10, 80}});
     }},
    {"interior polygon, no pen",
     [](DeviceContext& dc) { dc.SelectPen(Pen::Null()); dc.Polygon({{5, 5}, {100, 20}, {60, 95}}); }},
    {"rectangle", [](DeviceContext& dc) { dc.Rectangle({10, 12, 70, 50}); }},
    {"thick rectangle", [](DeviceContext& dc) { dc.SelectPen(Pen::Solid(dc.CurrentPen().colour, 3)); dc.Rectangle({10, 12, 70, 50}); }},
    {"dashed marquee",
     [](DeviceContext& dc) {
       dc.SelectPen({PenStyle::Dash, 1, dc.CurrentPen().colour});
       // With no brush only the dashed outline is inverted, as a selection frame needs if what it
       // encloses is to stay as it is.
       dc.SelectBrush(Brush::Null());
       dc.Rectangle({7, 9, 100, 80});
     }},
    {"round rectangle", [](DeviceContext& dc) { dc.RoundRect({10, 12, 90, 70}, 20, 20); }},
    {"ellipse", [](DeviceContext& dc) { dc.Ellipse({10, 12, 90, 70}); }},
    {"point disc", [](DeviceContext& dc) { dc.Ellipse({38, 38, 43, 43}); }},
    {"hollow circle",
     [](DeviceContext& dc) { dc.SelectBrush(Brush::Null()); dc.Ellipse({10, 10, 90, 90}); }},
    {"thick circle",
     [](DeviceContext& dc) { dc.SelectPen(Pen::Solid(dc.CurrentPen().colour, 2)); dc.SelectBrush(Brush::Null()); dc.Ellipse({10, 10, 90, 90}); }},
    {"dotted circle",
     [](DeviceContext& dc) { dc.SelectPen({PenStyle::Dot, 1, dc.CurrentPen().colour}); dc.SelectBrush(Brush::Null()); dc.Ellipse({10, 10, 90, 90}); }},
    {"circle interior, no pen",
     [](DeviceContext& dc) { dc.SelectPen(Pen::Null()); dc.Ellipse({10, 10, 91, 91}); }},
    {"arc", [](DeviceContext& dc) { dc.Arc({10, 10, 90, 90}, {90, 50}, {10, 40}); }},
    {"thick arc",
     [](DeviceContext& dc) { dc.SelectPen(Pen::Solid(dc.CurrentPen().colour, 2)); dc.Arc({10, 10, 90, 90}, {50, 0}, {90, 70}); }},
    {"pie", [](DeviceContext& dc) { dc.Pie({10, 10, 90, 90}, {90, 50}, {50, 10}); }},
    {"pie, no pen", [](DeviceContext& dc) { dc.SelectPen(Pen::Null()); dc.Pie({10, 10, 91, 91}, {10, 90}, {80, 80}); }},
    {"chord", [](DeviceContext& dc) { dc.Chord({10, 10, 90, 90}, {90, 50}, {10, 50}); }},
    {"large chord, no pen",
     [](DeviceContext& dc) { dc.SelectPen(Pen::Null()); dc.Chord({10, 10, 91, 91}, {50, 10}, {90, 40}); }},
    {"hatched interior",
     [](DeviceContext& dc) {
       dc.SelectPen(Pen::Null());
       // The style changes but the colour stays that of the current brush. In the second pass that
       // is already the hatch, which has the same colour.
       dc.SelectBrush(Brush::Hatch(HatchStyle::FDiagonal, dc.CurrentBrush().colour));
       dc.SetBrushOrg({3, 1});
       dc.Polygon({{5, 5}, {100, 20}, {60, 95}});
     }},
    {"selection handle square", [](DeviceContext& dc) { dc.InvertRect({40, 40, 45, 45}); }},
};

// Test names may hold only letters, digits and underscores and must differ from one another, so
// "steep line" becomes steep_line followed by the operation.
std::string CaseName(const ::testing::TestParamInfo<InvertTwice::ParamType>& info) {
  std::string n = std::get<0>(info.param).name;
  for (char& c : n)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  // The number of the operation keeps the three tests of one shape apart.
  return n + "_rop" + std::to_string(int(std::get<1>(info.param)));
}

INSTANTIATE_TEST_SUITE_P(Shapes, InvertTwice,
                         ::testing::Combine(::testing::ValuesIn(kShapes),
                                            ::testing::Values(Rop2::Not, Rop2::NotXorPen, Rop2::XorPen)),
                         CaseName);

// --- ends and edges -----------------------------------------------------------

TEST(LineEnds, last_pixel_is_left_out) {
  // last is the end point, which must stay unpainted, and beforeLast is the pixel one step short
  // of it, which must be painted.
  struct Case { DevPoint a, b; DevPoint last, beforeLast; };
  const Case cases[] = {
      {{2, 3}, {10, 3}, {10, 3}, {9, 3}},
      {{10, 3}, {2, 3}, {2, 3}, {3, 3}},
      {{4, 1}, {4, 9}, {4, 9}, {4, 8}},
      {{1, 1}, {8, 8}, {8, 8}, {7, 7}},
      {{8, 1}, {1, 8}, {1, 8}, {2, 7}},
  };
  // The five lines run right, left, down and along both diagonals. From (2, 3) to (10, 3) the
  // pixels x = 2 to 9 are painted and 10 is not.
  for (const Case& c : cases) {
    auto dc = MakeDC(20, 20);
    dc->MoveTo(c.a);
    dc->LineTo(c.b);
    EXPECT_TRUE(IsBlack(*dc, c.a.x, c.a.y));
    EXPECT_TRUE(IsBlack(*dc, c.beforeLast.x, c.beforeLast.y));
    EXPECT_EQ(dc->GetPixel(c.last), kWhite) << c.b.x << "," << c.b.y;
    // The position moves to the end point although it was not painted, so a line drawn from there
    // paints it as its first pixel.
    EXPECT_EQ(dc->GetCurrentPosition(), c.b);
  }
}

TEST(LineEnds, zero_length_line_draws_nothing) {
  auto dc = MakeDC(10, 10);
  Bitmap before = dc->CurrentBitmap().Clone();
  dc->MoveTo({4, 4});
  // Start and end are the same pixel, and the end is the one left out.
  dc->LineTo({4, 4});
  EXPECT_TRUE(before.PixelsEqual(dc->CurrentBitmap()));
}

TEST(LineEnds, inverted_polyline_joints_are_inverted_once) {
  auto dc = MakeDC(12, 12);
  // On white, one inversion gives black and two give white again, so a joint painted by both of
  // its segments would show as white.
  dc->SetRop2(Rop2::Not);
  dc->Polyline({{1, 1}, {6, 1}, {6, 6}, {1, 6}});
  EXPECT_TRUE(IsBlack(*dc, 6, 1)); // a joint: drawn by the next segment only
  EXPECT_TRUE(IsBlack(*dc, 6, 6));
  EXPECT_TRUE(IsBlack(*dc, 3, 1));
  EXPECT_TRUE(IsBlack(*dc, 6, 3));
  EXPECT_EQ(dc->GetPixel({1, 6}), kWhite); // the very last point
  EXPECT_TRUE(IsBlack(*dc, 2, 6));
}

TEST(FillEdges, right_and_bottom_are_exclusive) {
  auto dc = MakeDC(20, 20);
  // Covers x = 2 to 5 and y = 3 to 7, which is 4 x 5 pixels.
  dc->FillRect({2, 3, 6, 8}, Brush::BlackBrush());
  EXPECT_TRUE(IsBlack(*dc, 2, 3));
  EXPECT_TRUE(IsBlack(*dc, 5, 7));
  EXPECT_EQ(dc->GetPixel({6, 5}), kWhite);
  EXPECT_EQ(dc->GetPixel({4, 8}), kWhite);

  auto poly = MakeDC(20, 20);
  poly->SelectPen(Pen::Null());
  poly->SelectBrush(Brush::BlackBrush());
  poly->Polygon({{2, 3}, {6, 3}, {6, 8}, {2, 8}});
  // A polygon without a pen follows the same rule: its corners lie on the rectangle's edges, and
  // it must paint exactly the same pixels.
  EXPECT_TRUE(poly->CurrentBitmap().PixelsEqual(dc->CurrentBitmap()));
}

TEST(FillEdges, rectangle_with_pen_and_without) {
  auto dc = MakeDC(20, 20);
  dc->SelectBrush(Brush::Solid(Rgb(255, 0, 0)));
  // The outline runs along columns 2 and 7 and rows 2 and 6, and the red brush fills what lies
  // between.
  dc->Rectangle({2, 2, 8, 7});
  EXPECT_TRUE(IsBlack(*dc, 2, 2));
  EXPECT_TRUE(IsBlack(*dc, 7, 6)); // the outline's right and bottom are right - 1, bottom - 1
  EXPECT_EQ(dc->GetPixel({8, 4}), kWhite);
  EXPECT_EQ(dc->GetPixel({4, 7}), kWhite);
  EXPECT_EQ(dc->GetPixel({4, 4}), Rgb(255, 0, 0));

  auto np = MakeDC(20, 20);
  np->SelectPen(Pen::Null());
  np->SelectBrush(Brush::BlackBrush());
  np->Rectangle({2, 2, 8, 7}); // one pixel less each way
  // Without a pen the area ends one pixel earlier than with one: x = 2 to 6 and y = 2 to 5.
  // Callers that want a full area must add 1 to right and bottom.
  EXPECT_TRUE(IsBlack(*np, 6, 5));
  EXPECT_EQ(np->GetPixel({7, 4}), kWhite);
  EXPECT_EQ(np->GetPixel({4, 6}), kWhite);
}

TEST(FillEdges, interior_without_pen_covers_the_outline_of_the_circle) {
  // A circle outline over bounds and its interior over bounds + 1 cover the
  // same pixels: the interior fills up to the outline, never beyond it.
  auto outline = MakeDC(60, 60);
  outline->SelectBrush(Brush::BlackBrush());
  // Bounds from 10 to 50 with a pen paint at most the pixels 10 to 49.
  outline->Ellipse({10, 10, 50, 50});
  auto interior = MakeDC(60, 60);
  interior->SelectPen(Pen::Null());
  interior->SelectBrush(Brush::BlackBrush());
  // Without a pen one pixel is lost at the right and bottom, so 51 in place of 50 reaches the same
  // last pixel, 49.
  interior->Ellipse({10, 10, 51, 51});
  EXPECT_TRUE(outline->CurrentBitmap().PixelsEqual(interior->CurrentBitmap()));
  // Symmetric, within [10, 49], touching all four sides.
  EXPECT_TRUE(IsBlack(*outline, 10, 30) || IsBlack(*outline, 10, 29));
  // The diameter of 40 is even, so the centre lies between pixels 29 and 30, and either one may be
  // the outermost point of a side.
  EXPECT_TRUE(IsBlack(*outline, 49, 30) || IsBlack(*outline, 49, 29));
  // Columns 9 and 50 and row 50 must stay white. The mirror of column i is 59 - i, because the
  // first and last painted columns, 10 and 49, add up to 59.
  for (int i = 0; i < 60; ++i) {
    EXPECT_EQ(outline->GetPixel({9, i}), kWhite);
    EXPECT_EQ(outline->GetPixel({50, i}), kWhite);
    EXPECT_EQ(outline->GetPixel({i, 50}), kWhite);
    for (int j = 0; j < 60; ++j) EXPECT_EQ(outline->GetPixel({i, j}), outline->GetPixel({59 - i, j})) << i << "," << j;
  }
}

TEST(FillEdges, point_disc_is_five_by_five_with_cut_corners) {
  auto dc = MakeDC(12, 12);
  dc->SelectBrush(Brush::WhiteBrush());
  // Width and height are 5, covering pixels 3 to 7. Black comes from the default pen and the
  // inside from the white brush.
  dc->Ellipse({3, 3, 8, 8}); // a point at (5, 5): (x - 2, y - 2) to (x + 3, y + 3)
  EXPECT_EQ(dc->GetPixel({3, 3}), kWhite);
  EXPECT_TRUE(IsBlack(*dc, 5, 3));
  EXPECT_TRUE(IsBlack(*dc, 3, 5));
  EXPECT_TRUE(IsBlack(*dc, 7, 5));
  EXPECT_TRUE(IsBlack(*dc, 5, 7));
  EXPECT_EQ(dc->GetPixel({5, 5}), kWhite); // the disc inside is the brush
  EXPECT_EQ(dc->GetPixel({8, 5}), kWhite);
}

TEST(Curves, arc_runs_counter_clockwise_from_start_to_end) {
  auto dc = MakeDC(100, 100);
  // From the right (3 o'clock) to the top (12 o'clock): the upper right quarter.
  ASSERT_TRUE(dc->Arc({10, 10, 90, 90}, {100, 50}, {50, 0}));
  // The centre (50, 50) falls between two pixels, so the quarter is taken as x >= 49 and y <= 50,
  // one pixel generous towards the other quarters.
  int upperRight = 0, elsewhere = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      if (IsBlack(*dc, x, y)) (x >= 49 && y <= 50 ? upperRight : elsewhere)++;
  // A quarter of a circle of radius 40 is about 56 pixels when drawn one pixel thin, so 40 leaves
  // room for how the ends are cut.
  EXPECT_GT(upperRight, 40);
  EXPECT_EQ(elsewhere, 0);
  // The other way round gives the other three quarters.
  auto rest = MakeDC(100, 100);
  // The two points only give directions from the centre: (100, 50) lies outside the bounds.
  // Swapping them selects the rest of the outline, as the direction of travel stays the same.
  ASSERT_TRUE(rest->Arc({10, 10, 90, 90}, {50, 0}, {100, 50}));
  EXPECT_TRUE(IsBlack(*rest, 10, 50) || IsBlack(*rest, 10, 49));
  EXPECT_TRUE(IsBlack(*rest, 50, 89) || IsBlack(*rest, 49, 89));
  // This is the middle of the missing quarter: 40 pixels at 45 degrees are about 28 each way, so
  // 50 + 28 = 78 and 50 - 28 = 22.
  EXPECT_FALSE(IsBlack(*rest, 78, 22));
}

TEST(Curves, pie_fills_the_sector_and_chord_the_segment) {
  auto pie = MakeDC(100, 100);
  pie->SelectBrush(Brush::Solid(Rgb(0, 0, 255)));
  ASSERT_TRUE(pie->Pie({10, 10, 90, 90}, {100, 50}, {50, 0}));
  // 15 right of and 15 above the centre, inside the sector. The next point is its mirror in the
  // opposite quarter, which must stay untouched.
  EXPECT_EQ(pie->GetPixel({65, 35}), Rgb(0, 0, 255)); // inside the upper right sector
  EXPECT_EQ(pie->GetPixel({35, 65}), kWhite);
  EXPECT_TRUE(IsBlack(*pie, 70, 50) || IsBlack(*pie, 70, 49)); // the radius to the start

  auto chord = MakeDC(100, 100);
  chord->SelectBrush(Brush::Solid(Rgb(0, 0, 255)));
  ASSERT_TRUE(chord->Chord({10, 10, 90, 90}, {100, 50}, {50, 0}));
  // The chord runs from (90, 50) to (50, 10), along x - y = 40. Here x - y is 50, beyond the
  // chord, and the distance to the centre is about 35, within the radius of 40.
  EXPECT_EQ(chord->GetPixel({75, 25}), Rgb(0, 0, 255)); // beyond the chord
  // x - y is 10, so this lies between the centre and the chord, which a pie would fill and a chord
  // does not.
  EXPECT_EQ(chord->GetPixel({55, 45}), kWhite);          // the centre side
}

TEST(Curves, shapes_beyond_the_device_range_fail_and_draw_nothing) {
  auto dc = MakeDC(50, 50);
  Bitmap before = dc->CurrentBitmap().Clone();
  // The corners themselves are moderate, but the width is 40000. The ellipse accepted at the end
  // is 32000 wide, so size counts as well as position.
  EXPECT_FALSE(dc->Ellipse({-20000, -20000, 20000, 20000}));
  EXPECT_FALSE(dc->Arc({0, 0, 40000, 100}, {0, 0}, {1, 1}));
  // The box is small here; a direction point out of range is enough for a refusal.
  EXPECT_FALSE(dc->Pie({0, 0, 10, 10}, {40000, 0}, {1, 1}));
  EXPECT_FALSE(dc->Chord({0, 0, 10, 40000}, {0, 0}, {1, 1}));
  EXPECT_TRUE(before.PixelsEqual(dc->CurrentBitmap()));
  // The rim passes about 16000 pixels from the surface. Only the return value is checked, since
  // the pixel comparison comes before this call.
  EXPECT_TRUE(dc->Ellipse({-16000, -16000, 16000, 16000})); // drawable, far outside: nothing shows
}

TEST(Pens, dotted_pen_is_three_on_three_off_and_runs_on_across_segments) {
  auto dc = MakeDC(40, 10);
  dc->SelectPen({PenStyle::Dot, 1, kBlack});
  dc->SetBkMode(BkMode::Transparent);
  dc->MoveTo({0, 2});
  // Paints x = 0 to 3, three on and one off. The next line goes on in the middle of the gap, so 4
  // and 5 are still off; a pattern begun anew at each line would give "###.###" instead.
  dc->LineTo({4, 2});
  dc->LineTo({20, 2});
  std::string got;
  for (int x = 0; x < 12; ++x) got += IsBlack(*dc, x, 2) ? '#' : '.';
  EXPECT_EQ(got, "###...###...");
  // Opaque mode paints the gaps in the background colour.
  auto op = MakeDC(20, 4, Rgb(9, 9, 9));
  op->SelectPen({PenStyle::Dot, 1, kBlack});
  op->SetBkColour(Rgb(0, 255, 0));
  op->MoveTo({0, 1});
  op->LineTo({10, 1});
  // x = 4 lies in the first gap, x = 3 to 5. Green, and neither the surface colour nor black,
  // shows that the gap was painted.
  EXPECT_EQ(op->GetPixel({4, 1}), Rgb(0, 255, 0));
}

// A chain of lines long enough to run the dash counter to the largest int:
// from there on every pixel is a dash, and the drawing neither overflows nor
// stops.
TEST(Pens, dash_counter_past_the_largest_int_paints_every_pixel_on) {
  auto dc = MakeDC(10, 40);
  dc->SelectPen({PenStyle::Dot, 1, kBlack});
  dc->SetBkMode(BkMode::Transparent);
  // Round trips far below the surface count their pixels without painting;
  // then a line up column 2 reaches row 20 at the counter INT_MAX - 5.
  const int64_t before = int64_t(INT_MAX) - 5 - (1000 - 20);
  // Row 1000 is far below the 40 rows of the surface, so the legs drawn here advance the dash
  // counter without leaving pixels to read.
  dc->MoveTo({2, 1000});
  for (int64_t counted = 0; counted < before;) {
    // A round trip adds twice the leg. The total is even, so the last, shorter leg lands on it
    // exactly; the cap of 32000 keeps the end points in the drawable range.
    const int leg = int(std::min<int64_t>(32000, (before - counted) / 2));
    dc->LineTo({2 + leg, 1000});
    dc->LineTo({2, 1000});
    counted += 2 * int64_t(leg);
  }
  // The line starts at row 1000 and counts 980 pixels before it reaches row 20, the amount taken
  // off the total above.
  dc->LineTo({2, 0});
  std::string got;
  // Read upwards, in the order of drawing. INT_MAX leaves 1 when divided by 6, so INT_MAX - 5
  // leaves 2: the last pixel of a dash, followed by three gaps, then two dash pixels up to INT_MAX
  // and dashes from there on.
  for (int y = 20; y >= 1; --y) got += IsBlack(*dc, 2, y) ? '#' : '.';
  // INT_MAX - 5 lies 2 into the three-on, three-off period.
  EXPECT_EQ(got, "#...################");
}

TEST(Pens, dotted_rectangle_has_gaps_all_round) {
  auto dc = MakeDC(40, 40);
  dc->SelectPen({PenStyle::Dot, 1, kBlack});
  dc->SelectBrush(Brush::Null());
  dc->SetBkMode(BkMode::Transparent);
  dc->Rectangle({5, 5, 35, 30});
  // Counts the black pixels on one row or column, with the end excluded.
  auto count = [&](bool horizontal, int fixed, int from, int to) {
    int on = 0;
    for (int i = from; i < to; ++i) on += horizontal ? IsBlack(*dc, i, fixed) : IsBlack(*dc, fixed, i);
    return on;
  };
  // The outline's sides are rows 5 and 29 and columns 5 and 34, as right and bottom are exclusive.
  for (auto [h, f, a, b] : {std::tuple{true, 5, 5, 35}, {true, 29, 5, 35}, {false, 5, 5, 30}, {false, 34, 5, 30}}) {
    int on = count(h, f, a, b);
    // About half of a side should be black. For 30 pixels the bounds admit 11 to 21, which allows
    // for a dash cut at a corner but refuses a solid or an empty side.
    EXPECT_GT(on, (b - a) / 3);
    EXPECT_LT(on, (b - a) * 2 / 3 + 2);
  }
  EXPECT_EQ(count(true, 15, 6, 34), 0); // hollow
}

TEST(Pens, thick_pen_covers_its_width) {
  auto dc = MakeDC(30, 30);
  dc->SelectPen(Pen::Solid(kBlack, 2));
  dc->MoveTo({5, 10});
  dc->LineTo({20, 10});
  int rows = 0;
  // Counts painted rows through one column in the middle of the line, which leaves open on which
  // side of y = 10 the second row lies.
  for (int y = 0; y < 30; ++y) rows += IsBlack(*dc, 12, y);
  EXPECT_EQ(rows, 2);
  dc->SelectPen(Pen::Solid(kBlack, 3));
  dc->MoveTo({12, 20});
  dc->LineTo({12, 28});
  int cols = 0;
  // Row 24 is halfway along the vertical line and clear of the horizontal one drawn before.
  for (int x = 0; x < 30; ++x) cols += IsBlack(*dc, x, 24);
  EXPECT_EQ(cols, 3);
}

TEST(Brushes, hatch_follows_the_brush_origin_and_leaves_gaps_when_transparent) {
  auto dc = MakeDC(16, 16, Rgb(200, 200, 200));
  dc->SetBkMode(BkMode::Transparent);
  // Moves the pattern two pixels to the right, so a stroke passes where x - 2 and y agree modulo
  // 8: (2, 0), (3, 1) and, one period on, (10, 0).
  dc->SetBrushOrg({2, 0});
  dc->FillRect({0, 0, 16, 16}, Brush::Hatch(HatchStyle::FDiagonal, kBlack));
  EXPECT_TRUE(IsBlack(*dc, 2, 0));
  EXPECT_TRUE(IsBlack(*dc, 3, 1));
  EXPECT_TRUE(IsBlack(*dc, 10, 0));
  EXPECT_EQ(dc->GetPixel({3, 0}), Rgb(200, 200, 200));
  // The same fill in opaque mode now paints the gap at (3, 0), which the transparent fill left in
  // the surface colour.
  dc->SetBkMode(BkMode::Opaque);
  dc->SetBkColour(Rgb(1, 2, 3));
  dc->FillRect({0, 0, 16, 16}, Brush::Hatch(HatchStyle::FDiagonal, kBlack));
  EXPECT_EQ(dc->GetPixel({3, 0}), Rgb(1, 2, 3));
}

TEST(Brushes, mono_pattern_takes_text_and_background_colours) {
  auto dc = MakeDC(8, 2);
  dc->SetTextColour(Rgb(255, 0, 0));
  dc->SetBkColour(Rgb(0, 0, 255));
  // The highest bit is the leftmost pixel. Row 0 is 0xAA, 10101010, so x = 0 is a 1 and takes the
  // background colour; row 1 is 0x55 and starts with a 0, which takes the text colour.
  dc->FillRect({0, 0, 8, 2}, Brush::MonoPattern({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}));
  EXPECT_EQ(dc->GetPixel({0, 0}), Rgb(0, 0, 255)); // bit 1
  EXPECT_EQ(dc->GetPixel({1, 0}), Rgb(255, 0, 0)); // bit 0
  EXPECT_EQ(dc->GetPixel({0, 1}), Rgb(255, 0, 0));
}

// --- raster operations against hand-computed values --------------------------

TEST(RasterOps, every_binary_operation) {
  // Bit by bit these two values contain all four pairs of pen and picture bits, so two different
  // operations cannot give the same result by chance.
  const uint8_t p = 0xC5, d = 0x6A; // per channel; the three channels get p, p ^ 0xFF, 0x0F
  struct Case { Rop2 rop; std::function<uint8_t(uint8_t, uint8_t)> f; };
  const Case cases[] = {
      {Rop2::Black, [](uint8_t, uint8_t) { return uint8_t(0); }},
      {Rop2::NotMergePen, [](uint8_t p, uint8_t d) { return uint8_t(~(d | p)); }},
      {Rop2::MaskNotPen, [](uint8_t p, uint8_t d) { return uint8_t(d & ~p); }},
      {Rop2::NotCopyPen, [](uint8_t p, uint8_t) { return uint8_t(~p); }},
      {Rop2::MaskPenNot, [](uint8_t p, uint8_t d) { return uint8_t(p & ~d); }},
      {Rop2::Not, [](uint8_t, uint8_t d) { return uint8_t(~d); }},
      {Rop2::XorPen, [](uint8_t p, uint8_t d) { return uint8_t(d ^ p); }},
      {Rop2::NotMaskPen, [](uint8_t p, uint8_t d) { return uint8_t(~(d & p)); }},
      {Rop2::MaskPen, [](uint8_t p, uint8_t d) { return uint8_t(d & p); }},
      {Rop2::NotXorPen, [](uint8_t p, uint8_t d) { return uint8_t(~(d ^ p)); }},
      {Rop2::Nop, [](uint8_t, uint8_t d) { return d; }},
      {Rop2::MergeNotPen, [](uint8_t p, uint8_t d) { return uint8_t(d | ~p); }},
      {Rop2::CopyPen, [](uint8_t p, uint8_t) { return p; }},
      {Rop2::MergePenNot, [](uint8_t p, uint8_t d) { return uint8_t(p | ~d); }},
      {Rop2::MergePen, [](uint8_t p, uint8_t d) { return uint8_t(d | p); }},
      {Rop2::White, [](uint8_t, uint8_t) { return uint8_t(255); }},
  };
  // The channels hold different values, so mixing up channels shows as well. For MaskPen the first
  // is 0xC5 & 0x6A = 0x40.
  const uint8_t ps[3] = {p, uint8_t(p ^ 0xFF), 0x0F}, ds[3] = {d, 0xF0, uint8_t(d ^ 0x33)};
  for (const Case& c : cases) {
    auto dc = MakeDC(4, 4, Rgb(ds[0], ds[1], ds[2]));
    dc->SetRop2(c.rop);
    dc->SelectPen(Pen::Solid(Rgb(ps[0], ps[1], ps[2])));
    dc->MoveTo({0, 1});
    // Paints x = 0 to 2 on row 1. The pixel below (1, 1) must keep the old colour.
    dc->LineTo({3, 1});
    // The expected colour comes from the plain function in the table, applied to each channel
    // separately.
    ColourRef want = Rgb(c.f(ps[0], ds[0]), c.f(ps[1], ds[1]), c.f(ps[2], ds[2]));
    EXPECT_EQ(dc->GetPixel({1, 1}), want) << "rop " << int(c.rop);
    EXPECT_EQ(dc->GetPixel({1, 2}), Rgb(ds[0], ds[1], ds[2]));
  }
}

TEST(RasterOps, interiors_masked_into_the_picture) {
  // Interiors are ANDed in: a light red over a grey line keeps the line visible.
  auto dc = MakeDC(10, 10, Rgb(193, 193, 193));
  dc->SetRop2(Rop2::MaskPen);
  dc->SelectPen(Pen::Null());
  dc->SelectBrush(Brush::Solid(Rgb(253, 97, 97)));
  // 11 and not 10, because without a pen the last column and row are left out.
  dc->Rectangle({0, 0, 11, 11});
  // 193 is 0xC1, 253 is 0xFD and 97 is 0x61: 0xC1 & 0xFD is 193 again, and 0xC1 & 0x61 is 0x41, or
  // 65.
  EXPECT_EQ(dc->GetPixel({4, 4}), Rgb(193, 65, 65));
  // NOT-XOR with black inverts, with white leaves alone.
  auto x = MakeDC(4, 4, Rgb(10, 20, 30));
  x->SetRop2(Rop2::NotXorPen);
  x->SetPixel({0, 0}, Rgb(10, 20, 30));
  x->SelectPen(Pen::Solid(kBlack));
  x->MoveTo({0, 1});
  x->LineTo({3, 1});
  // Each channel becomes 255 minus its old value: 255 - 10 = 245, 255 - 20 = 235, 255 - 30 = 225.
  EXPECT_EQ(x->GetPixel({1, 1}), Rgb(245, 235, 225));
  x->SelectPen(Pen::Solid(kWhite));
  x->MoveTo({0, 2});
  x->LineTo({3, 2});
  EXPECT_EQ(x->GetPixel({1, 2}), Rgb(10, 20, 30));
}

TEST(RasterOps, block_transfer_codes) {
  const ColourRef S = Rgb(0xF0, 0x0F, 0x3C), D = Rgb(0xAA, 0x55, 0x99), P = Rgb(0x0F, 0xF0, 0x66);
  struct Case { const char* name; Rop3 rop; ColourRef want; };
  // Cuts the result to the three colour bytes, as the complement of a source colour would
  // otherwise set the top byte too.
  auto rgb = [](uint32_t v) { return ColourRef(v & 0xFFFFFF); };
  // The values follow from S, D and P one channel at a time. SRCERASE is S & ~D: 0xF0 & 0x55 =
  // 0x50. PSDPxax takes D where the source bit is 1 and the pattern where it is 0.
  const Case cases[] = {
      {"SRCCOPY", kSrcCopy, S},
      {"SRCAND", kSrcAnd, Rgb(0xA0, 0x05, 0x18)},
      {"SRCPAINT", kSrcPaint, Rgb(0xFA, 0x5F, 0xBD)},
      {"SRCINVERT", kSrcInvert, Rgb(0x5A, 0x5A, 0xA5)},
      {"SRCERASE", kSrcErase, Rgb(0x50, 0x0A, 0x24)},
      {"NOTSRCCOPY", kNotSrcCopy, Rgb(0x0F, 0xF0, 0xC3)},
      {"NOTSRCERASE", kNotSrcErase, Rgb(0x05, 0xA0, 0x42)},
      {"MERGECOPY", kMergeCopy, Rgb(0x00, 0x00, 0x24)},
      {"MERGEPAINT", kMergePaint, Rgb(0xAF, 0xF5, 0xDB)},
      {"DSxn", kDSxn, Rgb(0xA5, 0xA5, 0x5A)},
      {"PSDPxax", kPSDPxax, rgb(((D ^ P) & S) ^ P)},
      {"PATPAINT", kPatPaint, rgb(D | P | (~S & 0xFFFFFF))},
  };
  for (const Case& c : cases) {
    auto dst = MakeDC(6, 6, D);
    auto src = MakeDC(6, 6, S);
    dst->SelectBrush(Brush::Solid(P));
    // The block covers 1 to 3 both ways, so (4, 4) lies just outside and must keep D.
    ASSERT_TRUE(dst->BitBlt(1, 1, 3, 3, *src, 0, 0, c.rop)) << c.name;
    EXPECT_EQ(dst->GetPixel({2, 2}), c.want) << c.name;
    EXPECT_EQ(dst->GetPixel({4, 4}), D) << c.name;
  }
  struct PatCase { const char* name; Rop3 rop; ColourRef want; };
  // These operations use no source and go through PatBlt, whose rectangle has exclusive right and
  // bottom edges: (3, 3) is the last pixel inside.
  const PatCase pats[] = {
      {"PATCOPY", kPatCopy, P},
      {"PATINVERT", kPatInvert, rgb(P ^ D)},
      {"DSTINVERT", kDstInvert, Rgb(0x55, 0xAA, 0x66)},
      {"BLACKNESS", kBlackness, kBlack},
      {"WHITENESS", kWhiteness, kWhite},
  };
  for (const PatCase& c : pats) {
    auto dst = MakeDC(6, 6, D);
    dst->SelectBrush(Brush::Solid(P));
    ASSERT_TRUE(dst->PatBlt({1, 1, 4, 4}, c.rop)) << c.name;
    EXPECT_EQ(dst->GetPixel({3, 3}), c.want) << c.name;
    EXPECT_EQ(dst->GetPixel({4, 3}), D) << c.name;
  }
  auto dst = MakeDC(6, 6, D);
  // PatBlt has no source to offer, so an operation that reads one must be refused.
  EXPECT_FALSE(dst->PatBlt({1, 1, 4, 4}, kSrcCopy)); // needs a source
}

TEST(RasterOps, point_mark_bitmap_inverts_with_cut_corners_and_twice_restores) {
  // 9 x 9 mono: black except three white pixels in each corner.
  uint8_t bits[9 * 2] = {};
  // Sets a bit to 1 for white. Nine pixels take two bytes a row; x = 8 is the highest bit of the
  // second byte.
  auto white = [&](int x, int y) { bits[y * 2 + x / 8] |= uint8_t(0x80 >> (x % 8)); };
  // For each corner the pixel itself and its two neighbours along the edges are set, column or row
  // 1 at the near side and 7 at the far side.
  for (auto [cx, cy] : {std::pair{0, 0}, {8, 0}, {0, 8}, {8, 8}}) {
    white(cx, cy);
    white(cx == 0 ? 1 : 7, cy);
    white(cx, cy == 0 ? 1 : 7);
  }
  Bitmap mark = Bitmap::FromMonoBits(9, 9, bits, 2);
  ASSERT_TRUE(mark.IsMonochrome());
  auto dc = MakeDC(20, 20);
  Scribble(*dc);
  // A one-bit source takes the target's colours: 0 bits the text colour, 1 bits the background.
  // With black and white, DSxn inverts under the black bits, ~(d ^ 0), and leaves the rest.
  dc->SetBkColour(kWhite);
  dc->SetTextColour(kBlack);
  Bitmap before = dc->CurrentBitmap().Clone();
  auto mem = dc->CreateCompatibleDC();
  mem->SelectBitmap(mark);
  ASSERT_TRUE(dc->BitBlt(3, 4, 9, 9, *mem, 0, 0, kDSxn));
  // Compares with the complement of the pixel before the blit; RgbOnly drops the top byte that the
  // complement sets.
  auto inverted = [&](int x, int y) {
    return dc->GetPixel({x, y}) == RgbOnly(~before.PixelAt(x, y));
  };
  EXPECT_TRUE(inverted(7, 8));   // the middle
  EXPECT_TRUE(inverted(4, 5));   // one in from the corner
  EXPECT_FALSE(inverted(3, 4));  // the corner
  EXPECT_FALSE(inverted(4, 4));  // its neighbours
  EXPECT_FALSE(inverted(3, 5));
  EXPECT_FALSE(inverted(12, 8)); // outside
  // The second pass takes the bitmap directly and not through a memory context. The picture comes
  // back only if both ways touch the same pixels.
  ASSERT_TRUE(dc->BlitBitmap(3, 4, 9, 9, mark, 0, 0, kDSxn));
  EXPECT_TRUE(before.PixelsEqual(dc->CurrentBitmap()));
}

TEST(RasterOps, mono_source_takes_the_brush_colour_with_pattern_operation) {
  // The TrueType and check marks of the font menu: black bits take the brush.
  uint8_t bits[1] = {0x0F}; // four black, four white
  // The high half of the byte is 0, so pixels 0 to 3 are black and 4 to 7 white.
  Bitmap icon = Bitmap::FromMonoBits(8, 1, bits, 1);
  auto dc = MakeDC(8, 1, Rgb(200, 200, 200));
  dc->SetTextColour(kBlack);
  dc->SetBkColour(kWhite);
  dc->SelectBrush(Brush::Solid(Rgb(0, 0, 255)));
  // With black as text and white as background colour, the black bits let the brush through and
  // the white bits keep the surface.
  ASSERT_TRUE(dc->BlitBitmap(0, 0, 8, 1, icon, 0, 0, kPSDPxax));
  EXPECT_EQ(dc->GetPixel({1, 0}), Rgb(0, 0, 255));
  EXPECT_EQ(dc->GetPixel({6, 0}), Rgb(200, 200, 200));
}

// --- coordinates ---------------------------------------------------------------

TEST(Coordinates, window_origin_maps_logical_to_device) {
  auto dc = MakeDC(30, 30);
  dc->SetWindowOrg({100, 50});
  // Device is logical minus origin: 105 - 100 = 5 and 57 - 50 = 7. The bitmap is read in device
  // pixels, the context in logical ones.
  dc->SetPixel({105, 57}, kBlack);
  EXPECT_EQ(dc->CurrentBitmap().PixelAt(5, 7), kBlack);
  EXPECT_EQ(dc->GetPixel({105, 57}), kBlack);
  EXPECT_EQ(dc->LPtoDP(DevPoint{105, 57}), (DevPoint{5, 7}));
  EXPECT_EQ(dc->DPtoLP(DevPoint{5, 7}), (DevPoint{105, 57}));
  // The clip box is reported in logical units, so the 30 x 30 surface starts at the window origin.
  EXPECT_EQ(dc->GetClipBox(), (DevRect{100, 50, 130, 80}));
  dc->FillRect({100, 50, 102, 52}, Brush::BlackBrush());
  EXPECT_EQ(dc->CurrentBitmap().PixelAt(1, 1), kBlack);
  EXPECT_EQ(dc->CurrentBitmap().PixelAt(2, 2), kWhite);
}

TEST(Coordinates, clip_rectangle_limits_every_kind_of_drawing) {
  auto dc = MakeDC(40, 40);
  dc->IntersectClipRect({10, 10, 20, 20});
  // Each call from here on reaches beyond the clip, and none may leave a trace outside it. The
  // inside is painted and inverted again and is not looked at.
  dc->FillRect({0, 0, 40, 40}, Brush::BlackBrush());
  dc->MoveTo({0, 30});
  dc->LineTo({39, 30});
  dc->SetPixel({5, 5}, kBlack);
  dc->TextOut({0, 0}, "WWWWWWWW");
  dc->InvertRect({0, 0, 40, 40});
  int outside = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      bool in = x >= 10 && x < 20 && y >= 10 && y < 20;
      if (!in) outside += dc->CurrentBitmap().PixelAt(x, y) != kWhite;
    }
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(dc->GetClipBox(), (DevRect{10, 10, 20, 20}));
  // Outside the clip, GetPixel reports nothing there.
  EXPECT_EQ(dc->GetPixel({5, 5}), 0xFFFFFFFFu);
  // The clip is kept in device pixels: moving the origin moves it in logical terms.
  dc->SetWindowOrg({5, 0});
  // In device pixels the clip is still 10 to 20; with the origin at x = 5 that reads 15 to 25.
  EXPECT_EQ(dc->GetClipBox(), (DevRect{15, 10, 25, 20}));
  // No rectangle means no clip: the whole surface is open again, seen from the new origin.
  dc->SelectClipRect(std::nullopt);
  EXPECT_EQ(dc->GetClipBox(), (DevRect{5, 0, 45, 40}));
}

TEST(Coordinates, save_and_restore_bring_back_the_state) {
  auto dc = MakeDC(10, 10);
  // SaveDC returns the depth of the stack after saving, so the first call gives 1. RestoreDC takes
  // that number, or a negative one to count back from the newest.
  int level = dc->SaveDC();
  EXPECT_EQ(level, 1);
  dc->SelectPen(Pen::Solid(Rgb(1, 2, 3), 4));
  dc->SetRop2(Rop2::XorPen);
  dc->SetWindowOrg({7, 7});
  dc->IntersectClipRect({8, 8, 9, 9});
  EXPECT_EQ(dc->SaveDC(), 2);
  dc->SetRop2(Rop2::Not);
  // Takes back only the second save, which was made after XorPen had been chosen.
  EXPECT_TRUE(dc->RestoreDC(-1));
  EXPECT_EQ(dc->GetRop2(), Rop2::XorPen);
  // Goes back to the first save and uses it up, together with whatever lies above it.
  EXPECT_TRUE(dc->RestoreDC(1));
  EXPECT_EQ(dc->GetRop2(), Rop2::CopyPen);
  EXPECT_EQ(dc->CurrentPen(), Pen::BlackPen());
  EXPECT_EQ(dc->GetWindowOrg(), (DevPoint{0, 0}));
  EXPECT_EQ(dc->GetClipBox(), (DevRect{0, 0, 10, 10}));
  // The stack is empty, so the same level cannot be restored twice.
  EXPECT_FALSE(dc->RestoreDC(1));
}

// --- memory contexts -------------------------------------------------------------

TEST(MemoryDC, draws_into_its_bitmap_and_copies_to_the_window) {
  auto window = MakeDC(50, 40);
  window->SetWindowOrg({200, 100});
  auto mem = window->CreateCompatibleDC();
  EXPECT_TRUE(mem->IsMemoryDC());
  Bitmap bm = window->CreateCompatibleBitmap(50, 40);
  ASSERT_FALSE(bm.IsNull());
  EXPECT_FALSE(bm.IsMonochrome());
  // Selecting returns the bitmap held before, which the caller keeps in order to put it back at
  // the end.
  Bitmap saved = mem->SelectBitmap(bm);
  EXPECT_EQ(saved.Width(), 1); // a fresh memory context holds a 1 x 1 mono bitmap
  EXPECT_TRUE(saved.IsMonochrome());
  // With equal origins, drawing code written for the window can run on the memory context with the
  // same coordinates.
  mem->SetWindowOrg(window->GetWindowOrg());
  mem->FillRect({200, 100, 250, 140}, Brush::WhiteBrush());
  mem->SelectBrush(Brush::Solid(Rgb(0, 128, 0)));
  mem->SelectPen(Pen::Null());
  mem->Rectangle({210, 110, 221, 121});
  // Nothing drawn in memory may show in the window before the copy.
  EXPECT_EQ(window->GetPixel({215, 115}), kWhite);
  ASSERT_TRUE(window->BitBlt(205, 105, 30, 30, *mem, 205, 105, kSrcCopy));
  EXPECT_EQ(window->GetPixel({215, 115}), Rgb(0, 128, 0));
  EXPECT_EQ(window->CurrentBitmap().PixelAt(10, 10), Rgb(0, 128, 0));
  // Inside the copied block but beyond the rectangle, which without a pen ends at x = 219.
  EXPECT_EQ(window->GetPixel({221, 115}), kWhite);
  Bitmap back = mem->SelectBitmap(saved);
  // SameAs asks whether it is the same bitmap, where PixelsEqual would compare only the content.
  EXPECT_TRUE(back.SameAs(bm));
  // A window context keeps its surface.
  EXPECT_TRUE(window->SelectBitmap(bm).IsNull());
}

TEST(MemoryDC, drag_buffer_combined_with_and_keeps_fixed_and_moving_objects) {
  auto world = MakeDC(30, 30);
  auto buffer = MakeDC(30, 30);
  buffer->MoveTo({0, 5});
  buffer->LineTo({30, 5}); // the fixed picture
  world->MoveTo({10, 0});
  world->LineTo({10, 30}); // the moving object on a blank scratch image
  // AND with white keeps the other picture's pixel and AND with black gives black, so the lines of
  // both images survive on a white ground. Both must therefore start out white.
  ASSERT_TRUE(world->BitBlt(0, 0, 30, 30, *buffer, 0, 0, kSrcAnd));
  EXPECT_TRUE(IsBlack(*world, 20, 5));
  EXPECT_TRUE(IsBlack(*world, 10, 20));
  EXPECT_EQ(world->GetPixel({20, 20}), kWhite);
}

TEST(MemoryDC, overlapping_blit_within_one_surface) {
  auto dc = MakeDC(20, 1);
  for (int x = 0; x < 10; ++x) dc->SetPixel({x, 0}, Rgb(uint8_t(x), 0, 0));
  // Source and target overlap by seven pixels. A plain copy from left to right would read pixel 3
  // after it had been overwritten with pixel 0 and so repeat the first three.
  ASSERT_TRUE(dc->BitBlt(3, 0, 10, 1, *dc, 0, 0, kSrcCopy));
  for (int x = 0; x < 10; ++x) EXPECT_EQ(dc->GetPixel({x + 3, 0}), Rgb(uint8_t(x), 0, 0)) << x;
}

TEST(MemoryDC, colour_into_monochrome_follows_the_background_colour) {
  auto colour = MakeDC(4, 1, Rgb(10, 10, 10));
  colour->SetBkColour(Rgb(10, 10, 10));
  colour->SetPixel({2, 0}, Rgb(250, 0, 0));
  auto mem = colour->CreateCompatibleDC();
  Bitmap mono = Bitmap::Create(4, 1, true, kBlack);
  // mono shares its pixels with what the memory context draws on, so it can be read directly
  // below.
  mem->SelectBitmap(mono);
  // A pixel equal to the source's background colour becomes white and another becomes black,
  // however light it is. The background colour of the source context, not of the target, decides.
  ASSERT_TRUE(mem->BitBlt(0, 0, 4, 1, *colour, 0, 0, kSrcCopy));
  EXPECT_EQ(mono.PixelAt(0, 0), kWhite); // the source's background colour
  EXPECT_EQ(mono.PixelAt(2, 0), kBlack);
}

TEST(Damage, every_change_is_reported_in_device_pixels) {
  DevRect got{};
  int calls = 0;
  // The last argument is called with the rectangle of each change. The test gathers the union, as
  // one drawing may be reported in several pieces.
  RasterDeviceContext dc(Bitmap::Create(50, 50), std::make_shared<FixedTextMetrics>(), false,
                         [&](const DevRect& r) { got = UnionRects(got, r); ++calls; });
  dc.SetWindowOrg({10, 10});
  dc.MoveTo({20, 20});
  dc.LineTo({30, 20});
  // Logical (20, 20) is device (10, 10). The end point is not painted, so the last column is 19
  // and the exclusive right edge is 20.
  EXPECT_EQ(got, (DevRect{10, 10, 20, 11}));
  got = {};
  dc.InvertRect({0, 0, 100, 100});
  // The rectangle is -10 to 90 in device pixels and is cut to the 50 x 50 surface before it is
  // reported.
  EXPECT_EQ(got, (DevRect{0, 0, 50, 50})); // clipped to the surface
  EXPECT_GE(calls, 2);
}

// --- text ------------------------------------------------------------------------

LogFont Font(int height) {
  LogFont lf;
  lf.lfHeight = int16_t(height);
  return lf;
}

// These numbers are the basis of the text tests below: a narrow character is half the height wide
// and a Chinese one the full height, with three quarters of the height above the baseline.
TEST(Text, fixed_metrics_are_deterministic) {
  FixedTextMetrics m;
  LogFont lf = Font(-16);
  TextMetrics tm = m.Metrics(lf);
  EXPECT_EQ(tm.tmHeight, 16);
  EXPECT_EQ(tm.tmAscent, 12);
  EXPECT_EQ(tm.tmDescent, 4);
  EXPECT_EQ(m.Extent(lf, "abc").cx, 24);
  EXPECT_EQ(m.Extent(lf, "\xD6\xD0\xCE\xC4").cx, 32); // two Chinese characters
  // One narrow and one wide character: 8 + 16 = 24.
  EXPECT_EQ(m.Extent(lf, "a\xD6\xD0").cx, 24);
  EXPECT_EQ(m.Extent(lf, "\xD6").cx, 8); // a lone lead byte is one narrow byte
  lf.lfWidth = 5;
  // A given width replaces the narrow one and the wide one is twice that: 5 + 5 + 10 = 20.
  EXPECT_EQ(m.Extent(lf, "ab\xD6\xD0").cx, 20);
  EXPECT_FALSE(m.CanCreate(LogFont{.lfFaceName = "Missing"}));
}

TEST(Text, glyphs_appear_where_the_extent_says) {
  auto dc = MakeDC(100, 40);
  dc->SelectFont(Font(-16));
  dc->SetBkMode(BkMode::Transparent);
  dc->SetTextColour(Rgb(255, 0, 0));
  const std::string text = "a \xD6\xD0";
  DevSize ext = dc->GetTextExtent(text);
  // 'a' and the blank take 8 each and the Chinese character 16. With the start at x = 10, the
  // blank covers 18 to 25 and the wide character 26 to 41.
  ASSERT_EQ(ext.cx, 32);
  dc->TextOut({10, 5}, text);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 100; ++x) {
      bool inBox = x >= 10 && x < 10 + ext.cx && y >= 5 && y < 5 + ext.cy;
      if (!inBox) {
        EXPECT_EQ(dc->GetPixel({x, y}), kWhite) << x << "," << y;
      }
    }
  EXPECT_EQ(dc->GetPixel({12, 10}), Rgb(255, 0, 0)); // 'a'
  EXPECT_EQ(dc->GetPixel({20, 10}), kWhite);         // the blank
  EXPECT_EQ(dc->GetPixel({35, 10}), Rgb(255, 0, 0)); // the wide character
}

TEST(Text, alignment_and_opaque_background) {
  auto dc = MakeDC(100, 60);
  dc->SelectFont(Font(-16));
  dc->SetBkColour(Rgb(0, 0, 255));
  dc->SetTextAlign(TextAlign::kCenter | TextAlign::kBaseline);
  dc->TextOut({50, 30}, "ab"); // 16 wide, ascent 12: box (42, 18) to (58, 34)
  // Opposite corners of the box must carry the background colour, and the four points after them,
  // one pixel outside each side, must not.
  EXPECT_EQ(dc->GetPixel({42, 18}), Rgb(0, 0, 255));
  EXPECT_EQ(dc->GetPixel({57, 33}), Rgb(0, 0, 255));
  EXPECT_EQ(dc->GetPixel({41, 25}), kWhite);
  EXPECT_EQ(dc->GetPixel({58, 25}), kWhite);
  EXPECT_EQ(dc->GetPixel({50, 17}), kWhite);
  EXPECT_EQ(dc->GetPixel({50, 34}), kWhite);
  EXPECT_EQ(dc->GetPixel({43, 25}), kBlack);
  // Right and bottom.
  auto r = MakeDC(100, 60);
  r->SelectFont(Font(-16));
  r->SetBkMode(BkMode::Transparent);
  r->SetTextAlign(TextAlign::kRight | TextAlign::kBottom);
  r->TextOut({50, 30}, "ab"); // box (34, 14) to (50, 30)
  EXPECT_EQ(r->GetPixel({35, 20}), kBlack);
  EXPECT_EQ(r->GetPixel({50, 20}), kWhite);
  // Update CP: text follows on.
  auto cp = MakeDC(100, 20);
  cp->SelectFont(Font(-16));
  cp->SetTextAlign(TextAlign::kUpdateCp);
  cp->MoveTo({4, 0});
  // With kUpdateCp the point given here is ignored: the text starts at the current position, x =
  // 4, and moves it on by its width of 16 to 20.
  cp->TextOut({0, 0}, "ab");
  EXPECT_EQ(cp->GetCurrentPosition(), (DevPoint{20, 0}));
}

TEST(Text, ext_text_out_clips_and_fills_its_rectangle) {
  auto dc = MakeDC(100, 30);
  dc->SelectFont(Font(-16));
  dc->SetBkMode(BkMode::Transparent);
  dc->SetBkColour(Rgb(0, 255, 0));
  // Ten pixels wide, enough for the first letter and a quarter of the second, and taller than the
  // 16 pixels of text.
  DevRect r{10, 0, 20, 20};
  dc->ExtTextOut({10, 0}, ExtTextOption::kOpaque | ExtTextOption::kClipped, &r, "abcd");
  // Row 19 is below the letters, so it shows the fill itself. kOpaque fills the rectangle although
  // the background mode is transparent.
  EXPECT_EQ(dc->GetPixel({11, 19}), Rgb(0, 255, 0));
  EXPECT_EQ(dc->GetPixel({11, 5}), kBlack);
  EXPECT_EQ(dc->GetPixel({30, 5}), kWhite); // clipped off
  // The distances replace the letters' own widths of 8, so the second letter starts at 20 and not
  // at 8.
  const int dx[] = {20, 20};
  auto sp = MakeDC(100, 30);
  sp->SelectFont(Font(-16));
  sp->ExtTextOut({0, 0}, 0, nullptr, "ab", dx);
  EXPECT_EQ(sp->GetPixel({21, 5}), kBlack); // 'b' starts at 20
  EXPECT_EQ(sp->GetPixel({10, 5}), kWhite);
}

TEST(Text, draw_text_breaks_words_and_measures) {
  FixedTextMetrics m;
  LogFont lf = Font(-10); // narrow 5, wide 10, height 10
  struct Case { std::string text; int width; uint32_t flags; std::vector<std::string> lines; };
  // "one two" is 7 x 5 = 35 wide and fits into 40, while the full text needs 65. A word too long
  // for its line is cut between characters: 20 / 5 gives four letters. Blanks at a break belong to
  // neither line.
  const Case cases[] = {
      {"one two three", 40, DrawTextFlag::kWordBreak, {"one two", "three"}},
      {"one two three", 200, DrawTextFlag::kWordBreak, {"one two three"}},
      {"ab\r\ncd\nef", 200, 0, {"ab", "cd", "ef"}},
      {"ab\r\ncd", 200, DrawTextFlag::kSingleLine, {"ab\r\ncd"}},
      {"abcdefghij", 20, DrawTextFlag::kWordBreak, {"abcd", "efgh", "ij"}},
      {"\xD6\xD0\xCE\xC4\xD6\xD0", 25, DrawTextFlag::kWordBreak, {"\xD6\xD0\xCE\xC4", "\xD6\xD0"}},
      {"a  b", 5, DrawTextFlag::kWordBreak, {"a", "b"}},
      {"&File", 200, 0, {"File"}},
      {"&File", 200, DrawTextFlag::kNoPrefix, {"&File"}},
      {"a&&b", 200, 0, {"a&b"}},
      {"", 100, DrawTextFlag::kWordBreak, {}},
      {"ab\r\n\r\ncd", 100, 0, {"ab", "", "cd"}},
  };
  for (const Case& c : cases) {
    DrawTextLayout layout = LayoutDrawText(m, lf, c.text, c.width, c.flags);
    std::vector<std::string> got;
    for (auto& l : layout.lines) got.push_back(l.text);
    EXPECT_EQ(got, c.lines) << c.text;
    // Empty text gives no line and height 0, while an empty line between two breaks counts as a
    // full 10.
    EXPECT_EQ(layout.height, int(c.lines.size()) * 10);
  }
  // The '&' is removed from the text, and the index names the character after it in the shortened
  // text.
  EXPECT_EQ(LayoutDrawText(m, lf, "&File", 100, 0).lines[0].underlineIndex, 0);

  auto dc = MakeDC(100, 60);
  dc->SelectFont(lf);
  DevRect r{0, 0, 40, 0};
  // Two lines of 10. With kCalcRect the rectangle's right edge is pulled in to the widest line,
  // 35, and the bottom set to the height.
  EXPECT_EQ(dc->DrawText("one two three", r, DrawTextFlag::kWordBreak | DrawTextFlag::kCalcRect), 20);
  EXPECT_EQ(r, (DevRect{0, 0, 35, 20}));
  DevRect single{0, 0, 1, 1};
  dc->DrawText("abc", single, DrawTextFlag::kSingleLine | DrawTextFlag::kCalcRect);
  // For a single line the rectangle may also grow: the given 1 x 1 becomes 15 x 10.
  EXPECT_EQ(single, (DevRect{0, 0, 15, 10}));
  // Centred in a box; without kNoClip nothing leaves the box.
  DevRect box{10, 10, 60, 40};
  dc->SetBkMode(BkMode::Transparent);
  dc->DrawText("ab", box, DrawTextFlag::kCenter | DrawTextFlag::kVCenter | DrawTextFlag::kSingleLine);
  EXPECT_EQ(dc->GetPixel({31, 22}), kBlack); // (10 + (50 - 10) / 2, 10 + (30 - 10) / 2) = (30, 20)
  EXPECT_EQ(dc->GetPixel({29, 22}), kWhite);
}

TEST(Text, log_font_bytes_round_trip_and_cut_whole_characters) {
  LogFont lf;
  lf.lfHeight = -16;
  lf.lfWeight = 700;
  lf.lfItalic = 1;
  lf.lfCharSet = 134;
  lf.lfFaceName = "\xCB\xCE\xCC\xE5"; // two Chinese characters
  uint8_t bytes[kLogFontBytes];
  WriteLogFont(lf, bytes);
  // Numbers are stored with the low byte first: -16 is 0xFFF0 and gives 0xF0, 0xFF, and the weight
  // 700 is 0x02BC.
  EXPECT_EQ(bytes[0], 0xF0);
  EXPECT_EQ(bytes[1], 0xFF);
  EXPECT_EQ(bytes[8], 0xBC);
  EXPECT_EQ(bytes[9], 0x02);
  EXPECT_EQ(ReadLogFont(bytes), lf);
  // 41 bytes, more than the 32-byte field. Writing must leave room for the closing zero and must
  // not split a two-byte character.
  lf.lfFaceName = "a" + std::string(40, '\xB0'); // 'a' then two-byte characters
  WriteLogFont(lf, bytes);
  LogFont back = ReadLogFont(bytes);
  EXPECT_EQ(back.lfFaceName.size(), 31u); // 'a' + 15 whole characters
  // A face without a terminating zero is read to its 32 bytes, no further.
  std::fill(bytes + 18, bytes + 50, uint8_t('x'));
  // The face name fills bytes 18 to 49, so with no zero among them the length has to come from the
  // field's size.
  EXPECT_EQ(ReadLogFont(bytes).lfFaceName.size(), 32u);
}

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

TEST(Curves, huge_shapes_partly_in_view_draw_their_visible_part) {
  // Radius 16000 about a centre far to the left: only the rim crosses the view.
  auto dc = MakeDC(60, 60);
  dc->SelectBrush(Brush::Solid(Rgb(0, 0, 255)));
  // 32000 wide and high, with the centre at (-15970, 30): the rightmost point of the rim lies at x
  // = 29 on row 30, within the view.
  const DevRect box{-31970, -15970, 30, 16030};
  // From a point below, counter-clockwise to a point above, the sector is the thin one facing
  // right, which holds the visible part.
  ASSERT_TRUE(dc->Pie(box, {30, 59}, {30, 0}));
  EXPECT_EQ(dc->GetPixel({10, 30}), Rgb(0, 0, 255));
  EXPECT_TRUE(IsBlack(*dc, 29, 30));
  EXPECT_EQ(dc->GetPixel({40, 30}), kWhite);
  auto thick = MakeDC(60, 60);
  thick->SelectPen(Pen::Solid(kBlack, 2));
  thick->SelectBrush(Brush::Null());
  ASSERT_TRUE(thick->Ellipse(box));
  EXPECT_TRUE(IsBlack(*thick, 29, 30) || IsBlack(*thick, 30, 30));
  // With no brush the inside must stay white although the whole left part of the view lies within
  // the circle.
  EXPECT_EQ(thick->GetPixel({10, 30}), kWhite);
  // A polygon and a wide line reaching far beyond the view.
  auto poly = MakeDC(60, 60);
  poly->SelectPen(Pen::Solid(kBlack, 3));
  poly->SelectBrush(Brush::Solid(Rgb(0, 255, 0)));
  // Only the bottom edge, at y = 30, crosses the view; what is above it is interior and what is
  // below lies outside.
  poly->Polygon({{-30000, -30000}, {30000, -30000}, {30000, 30}, {-30000, 30}});
  EXPECT_EQ(poly->GetPixel({20, 10}), Rgb(0, 255, 0));
  EXPECT_TRUE(IsBlack(*poly, 20, 30));
  EXPECT_EQ(poly->GetPixel({20, 40}), kWhite);
}

TEST(Shapes, dashed_polygon_far_beyond_the_view_keeps_its_dash_phase) {
  // Edges of +-30000 pixels: only the visible part is painted, but the dashes
  // still count the pixels outside, as the same closed polyline does.
  const std::vector<DevPoint> pts{{-30000, -29000}, {30000, -30000}, {30013, 31}, {-29000, 37}};
  for (BkMode mode : {BkMode::Transparent, BkMode::Opaque}) {
    for (PenStyle style : {PenStyle::Dash, PenStyle::DashDot}) {
      auto poly = MakeDC(60, 60);
      auto line = MakeDC(60, 60);
      // Both contexts get the same settings, so a difference can only come from the way the two
      // calls draw.
      for (auto* dc : {poly.get(), line.get()}) {
        dc->SetBkMode(mode);
        dc->SetBkColour(Rgb(255, 0, 0));
        dc->SelectPen({style, 1, kBlack});
        dc->SelectBrush(Brush::Null());
      }
      poly->Polygon(pts);
      std::vector<DevPoint> closed = pts;
      // A polygon closes itself, so the polyline needs the first point again at its end to cover
      // the same edges.
      closed.push_back(pts.front());
      line->Polyline(closed);
      EXPECT_EQ(CountDifferences(poly->CurrentBitmap(), line->CurrentBitmap()), 0);
      int black = 0;
      for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) black += IsBlack(*poly, x, y);
      // The edge crosses all 60 columns near row 34. A solid line would give about 60 black
      // pixels, so the upper bound shows that there are gaps.
      EXPECT_GT(black, 10); // the bottom edge crosses the view, in dashes
      EXPECT_LT(black, 55);
    }
  }
}

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

TEST(MemoryDC, blit_between_different_origins_respects_the_destination_clip) {
  auto src = MakeDC(20, 20);
  src->SetWindowOrg({-5, -5}); // logical (0, 0) is device (5, 5)
  // Fills device pixels 5 to 8 both ways, because the origin of -5 moves everything by 5.
  src->FillRect({0, 0, 4, 4}, Brush::Solid(Rgb(255, 0, 0)));
  auto dst = MakeDC(20, 20);
  dst->SetWindowOrg({100, 100});
  // Logical 100 to 102 leaves only device columns 0 and 1 open.
  dst->IntersectClipRect({100, 100, 102, 110});
  // Source and target points are each taken in their own context's coordinates: (0, 0) here is
  // source pixel (5, 5), and (100, 100) is target pixel (0, 0).
  ASSERT_TRUE(dst->BitBlt(100, 100, 4, 4, *src, 0, 0, kSrcCopy));
  EXPECT_EQ(dst->CurrentBitmap().PixelAt(0, 0), Rgb(255, 0, 0));
  EXPECT_EQ(dst->CurrentBitmap().PixelAt(1, 3), Rgb(255, 0, 0));
  EXPECT_EQ(dst->CurrentBitmap().PixelAt(2, 0), kWhite); // clipped
  // Source pixels beyond the source surface leave the destination alone.
  ASSERT_TRUE(dst->BitBlt(100, 105, 4, 4, *src, -10, -10, kSrcCopy));
  // Logical (-10, -10) is source pixel (-5, -5), so the whole 4 x 4 block misses the source. The
  // call still succeeds and paints nothing.
  EXPECT_EQ(dst->CurrentBitmap().PixelAt(0, 5), kWhite);
}

TEST(Shapes, round_rectangle_cuts_its_corners) {
  auto dc = MakeDC(40, 40);
  dc->SelectBrush(Brush::BlackBrush());
  // The last two numbers are the full width and height of the corner ellipse, so each corner is
  // rounded with a radius of 10. The middle of each side still reaches the edge.
  dc->RoundRect({0, 0, 40, 30}, 20, 20);
  EXPECT_EQ(dc->GetPixel({0, 0}), kWhite);
  EXPECT_EQ(dc->GetPixel({39, 29}), kWhite);
  EXPECT_TRUE(IsBlack(*dc, 20, 0));
  EXPECT_TRUE(IsBlack(*dc, 0, 15));
  EXPECT_TRUE(IsBlack(*dc, 39, 15));
  EXPECT_TRUE(IsBlack(*dc, 20, 29));
  EXPECT_EQ(dc->GetPixel({20, 30}), kWhite);
}

TEST(Shapes, drawing_into_a_monochrome_bitmap_keeps_it_black_and_white) {
  auto window = MakeDC(4, 4);
  auto mem = window->CreateCompatibleDC();
  Bitmap mono = Bitmap::Create(10, 10, true, kWhite);
  mem->SelectBitmap(mono);
  // A one-bit surface cannot hold grey, so the pen's colour is reduced on drawing: the light 200
  // grey comes out white and the dark red further down black.
  mem->SelectPen(Pen::Solid(Rgb(200, 200, 200)));
  mem->MoveTo({0, 1});
  mem->LineTo({9, 1});
  mem->SelectPen(Pen::Solid(Rgb(90, 10, 10)));
  mem->MoveTo({0, 2});
  mem->LineTo({9, 2});
  EXPECT_EQ(mono.PixelAt(3, 1), kWhite);
  EXPECT_EQ(mono.PixelAt(3, 2), kBlack);
  EXPECT_EQ(mem->GetDeviceCaps(DeviceCap::BitsPixel), 1);
  // A bitmap made to match a context takes after the bitmap now selected, so here it is monochrome
  // although the window is in colour.
  EXPECT_TRUE(mem->CreateCompatibleBitmap(3, 3).IsMonochrome());
}

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

TEST(Coordinates, thousandths_of_an_inch_for_physical_sizes_on_a_page) {
  // A printed point: to device units, physical mapping, back to logical, a
  // disc of 0.025 inch radius, then the old mapping again.
  auto page = MakeDC(400, 300);
  // With 300 dots an inch set, the physical sizes below can be worked out by hand.
  page->SetResolution(300, 300);
  EXPECT_EQ(page->GetDeviceCaps(DeviceCap::LogPixelsX), 300);
  page->SetWindowOrg({10, 10});
  DevPoint device = page->LPtoDP(DevPoint{160, 110});
  EXPECT_EQ(device, (DevPoint{150, 100}));
  int level = page->SaveDC();
  EXPECT_EQ(page->SetMapMode(MapMode::HiEnglish), MapMode::Text);
  // Units and origin are separate: without this the text origin of (10, 10) would shift the
  // converted point.
  page->SetWindowOrg({0, 0});
  DevPoint p = page->DPtoLP(device);
  // 150 pixels are half an inch, or 500 units; 100 pixels are 333.3 units and are rounded to 333.
  EXPECT_EQ(p, (DevPoint{500, -333})); // y grows upwards
  // Back again, 333 units are 99.9 pixels. They must be rounded and not cut, or the point would
  // land a row too high.
  EXPECT_EQ(page->LPtoDP(p), device);
  page->SelectBrush(Brush::BlackBrush());
  // As y grows upwards, the top of the box is p.y + 25 and the bottom p.y - 25, the reverse of
  // text mode.
  ASSERT_TRUE(page->Ellipse({p.x - 25, p.y + 25, p.x + 25, p.y - 25}));
  const Bitmap& b = page->CurrentBitmap();
  EXPECT_EQ(b.PixelAt(150, 100), kBlack);
  // Six pixels from the centre is inside the radius of 7.5 and nine is outside, which leaves the
  // exact rim to rounding.
  EXPECT_EQ(b.PixelAt(150 + 6, 100), kBlack);
  EXPECT_EQ(b.PixelAt(150 + 9, 100), kWhite); // 0.025 inch is 7.5 pixels at 300 dpi
  EXPECT_EQ(b.PixelAt(150, 100 - 9), kWhite);
  // Brings back map mode and origin together, so the page's own point converts as it did at the
  // start.
  ASSERT_TRUE(page->RestoreDC(level));
  EXPECT_EQ(page->GetMapMode(), MapMode::Text);
  EXPECT_EQ(page->LPtoDP(DevPoint{160, 110}), device);
}

} // namespace
} // namespace vistrel
