#include "platform/qt/backing_image.h"

#include <gtest/gtest.h>

#include "platform/fixed_text_metrics.h"

namespace vistrel {
namespace {

TEST(BackingImage, drawing_into_the_window_context_marks_damage) {
  BackingImage pane(100, 80, std::make_shared<FixedTextMetrics>());
  EXPECT_TRUE(pane.HasInvalid()); // a new pane must be drawn once
  EXPECT_EQ(pane.TakeInvalid(), (DevRect{0, 0, 100, 80}));
  DevRect announced{};
  pane.SetDamageCallback([&](const DevRect& r) { announced = UnionRects(announced, r); });
  DeviceContext& dc = pane.WindowDC();
  dc.SetWindowOrg({50, 20}); // scrolled
  dc.SetRop2(Rop2::NotXorPen);
  dc.MoveTo({60, 30});
  dc.LineTo({80, 30});
  EXPECT_EQ(announced, (DevRect{10, 10, 30, 11}));
  EXPECT_EQ(pane.TakeDamage(), (DevRect{10, 10, 30, 11}));
  EXPECT_TRUE(pane.TakeDamage().IsEmpty());
  // The image the widget copies is the same pixels.
  QImage img = pane.Image();
  EXPECT_EQ(img.width(), 100);
  EXPECT_EQ(qRed(img.pixel(15, 10)), 0);
  EXPECT_EQ(qRed(img.pixel(15, 11)), 255);
  // The rubber band drawn again is gone, and that is damage too.
  dc.MoveTo({60, 30});
  dc.LineTo({80, 30});
  EXPECT_EQ(qRed(pane.Image().pixel(15, 10)), 255);
  EXPECT_EQ(pane.TakeDamage(), (DevRect{10, 10, 30, 11}));
}

TEST(BackingImage, resize_keeps_pixels_and_invalidates_the_new_area) {
  BackingImage pane(40, 30, std::make_shared<FixedTextMetrics>());
  pane.TakeInvalid();
  pane.WindowDC().SetPixel({5, 5}, kBlack);
  pane.WindowDC().SetWindowOrg({3, 4});
  pane.Resize(60, 30);
  EXPECT_EQ(pane.Size(), (DevSize{60, 30}));
  EXPECT_EQ(pane.Pixels().PixelAt(5, 5), kBlack);
  EXPECT_EQ(pane.Pixels().PixelAt(50, 5), GetSysColour(SysColour::Window));
  EXPECT_EQ(pane.TakeInvalid(), (DevRect{40, 0, 60, 30}));
  EXPECT_EQ(pane.WindowDC().GetWindowOrg(), (DevPoint{3, 4})); // state kept
  pane.WindowDC().SetPixel({3 + 55, 4 + 2}, kBlack);           // draws into the new pixels
  EXPECT_EQ(pane.Pixels().PixelAt(55, 2), kBlack);
}

TEST(BackingImage, scroll_moves_pixels_and_invalidates_the_uncovered_strip) {
  BackingImage pane(40, 30, std::make_shared<FixedTextMetrics>());
  pane.TakeInvalid();
  pane.WindowDC().SetPixel({20, 10}, kBlack);
  pane.Scroll(-8, 0); // the view moved 8 pixels right
  EXPECT_EQ(pane.Pixels().PixelAt(12, 10), kBlack);
  EXPECT_EQ(pane.Pixels().PixelAt(20, 10), kWhite);
  EXPECT_EQ(pane.TakeInvalid(), (DevRect{32, 0, 40, 30}));
  pane.Scroll(0, 5);
  EXPECT_EQ(pane.Pixels().PixelAt(12, 15), kBlack);
  EXPECT_EQ(pane.TakeInvalid(), (DevRect{0, 0, 40, 5}));
  EXPECT_EQ(pane.TakeDamage(), (DevRect{0, 0, 40, 30}));
}

TEST(BackingImage, off_screen_world_round_trip_through_the_window) {
  // The redraw pattern: copy the window into the world, draw there, copy back.
  BackingImage pane(50, 50, std::make_shared<FixedTextMetrics>());
  DeviceContext& window = pane.WindowDC();
  window.SetWindowOrg({100, 100});
  auto world = window.CreateCompatibleDC();
  Bitmap saved = world->SelectBitmap(window.CreateCompatibleBitmap(50, 50));
  world->SetWindowOrg(window.GetWindowOrg());
  window.FillRect({100, 100, 150, 150}, Brush::Solid(Rgb(0, 0, 255)));
  ASSERT_TRUE(world->BitBlt(100, 100, 50, 50, window, 100, 100, kSrcCopy));
  world->SelectPen(Pen::Solid(Rgb(255, 0, 0)));
  world->MoveTo({110, 120});
  world->LineTo({140, 120});
  EXPECT_EQ(window.GetPixel({120, 120}), Rgb(0, 0, 255));
  pane.TakeDamage();
  ASSERT_TRUE(window.BitBlt(100, 100, 50, 50, *world, 100, 100, kSrcCopy));
  EXPECT_EQ(window.GetPixel({120, 120}), Rgb(255, 0, 0));
  EXPECT_EQ(window.GetPixel({120, 121}), Rgb(0, 0, 255));
  EXPECT_EQ(pane.TakeDamage(), (DevRect{0, 0, 50, 50}));
  world->SelectBitmap(saved);
}

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

TEST(BackingImage, an_impossible_size_keeps_the_old_pixels) {
  BackingImage pane(30, 20, std::make_shared<FixedTextMetrics>());
  pane.WindowDC().SetPixel({3, 3}, kBlack);
  pane.Resize(1 << 20, 1 << 20);
  EXPECT_EQ(pane.Size(), (DevSize{30, 20}));
  EXPECT_EQ(pane.Pixels().PixelAt(3, 3), kBlack);
  pane.WindowDC().SetPixel({4, 4}, kBlack); // still draws
  EXPECT_EQ(pane.Pixels().PixelAt(4, 4), kBlack);
}

} // namespace
} // namespace vistrel
