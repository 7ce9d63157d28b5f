// The off-screen world and the drag buffer over a real window context.
#include <utility>

#include "drawing_fixture.h"
#include "render/markup/text_device.h"
#include "render/offworld.h"
#include "tests/support/recording_message_box.h"

namespace vistrel::test {
namespace {

// Checks the off-screen world, a memory copy of the window surface, and the separate drag buffer.
// ResetOffWorld makes or frees the world, and MoveOffWorld and MoveOnWorld switch the global
// CurrentDC between it and the window. Drawing follows CurrentDC, so changes made in the world
// reach the window only through CopyOffWorldToWindow. A redraw therefore runs in a fixed order:
// make the world, move off, copy the window in, draw, copy back, move on.
class OffWorldTest : public DrawingFixture {};

TEST_F(OffWorldTest, moving_without_a_world_reports_and_keeps_drawing_in_the_window)
{
    RecordingMessageBox box;
    // Makes sure that there is no world, so both moves below must fail, report and leave CurrentDC
    // on the window.
    ResetOffWorld(false);
    MoveOffWorld();
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_TRUE(box.last().simple);
    EXPECT_EQ(box.last().text, "MoveOffWorld with no hasOffWorld");
    EXPECT_EQ(box.last().title, "OffScrn error");
    EXPECT_EQ(box.last().owner, nullptr);
    EXPECT_EQ(CurrentDC, dc_.get());
    MoveOnWorld();
    // The box keeps earlier messages, so the second report brings the count to two.
    ASSERT_EQ(box.shown().size(), 2u);
    EXPECT_EQ(box.last().text, "MoveOnWorld with no hasOffWorld");
    EXPECT_EQ(box.last().title, "OffScrn error");
    EXPECT_EQ(CurrentDC, dc_.get());
    DrawObject(AddPoint(50, 50));
    EXPECT_GT(CountNonWhite(), 0);
}

TEST_F(OffWorldTest, the_world_matches_the_window_and_is_freed_whole)
{
    // The origin is moved before the world is made, because the world has to take it over from the
    // window.
    dc_->SetWindowOrg({30, 20});
    ResetOffWorld(true);
    ASSERT_TRUE(hasOffWorld);
    ASSERT_NE(OffWorldDC, nullptr);
    EXPECT_EQ(OffWorldDC->GetWindowOrg(), (DevPoint{30, 20}));
    EXPECT_EQ(OffWorldDC->SurfaceSize(), (DevSize{kWidth, kHeight}));
    EXPECT_EQ(OffWorldDC->GetBkMode(), BkMode::Transparent);
    EXPECT_EQ(OffWorldDC->GetBkColour(), GetSysColour(SysColour::Window));
    EXPECT_EQ(OffWorldDC->GetPolyFillMode(), PolyFillMode::Alternate);
    EXPECT_TRUE(OffWorldDC->IsMemoryDC());
    ResetOffWorld(false);
    EXPECT_FALSE(hasOffWorld);
    EXPECT_EQ(OffWorldDC, nullptr);
    EXPECT_TRUE(OffWorldSavedBitmap.IsNull());
    // Freeing when there is no world is allowed and changes nothing.
    ResetOffWorld(false);
    EXPECT_FALSE(hasOffWorld);
}

TEST_F(OffWorldTest, a_world_made_again_at_its_size_is_blank_and_new_in_the_same_pixels)
{
    // A new world compares equal to a black bitmap, not a white one, so a redraw has to copy the
    // window in before it draws.
    const Bitmap blank = Bitmap::Create(kWidth, kHeight, false, kBlack);
    // Moves back on after each point, so that CurrentDC is the window again when the world is next
    // reset.
    auto drawPoint = [&](int16_t x) {
        MoveOffWorld();
        DrawObject(AddPoint(x, x));
        MoveOnWorld();
    };
    ResetOffWorld(true);
    ASSERT_TRUE(hasOffWorld);
    drawPoint(50);
    // This second handle to the world's bitmap is what keeps the next reset from using the same
    // pixels again.
    const Bitmap held = OffWorldDC->CurrentBitmap();
    ASSERT_FALSE(held.PixelsEqual(blank)) << "the point was drawn into the world";

    // While another handle holds the old world, its pixels stay as they were.
    ResetOffWorld(true);
    // Only the address and the identity are noted, not a Bitmap handle. Another handle to this
    // world would stop the reuse that is checked below.
    const uint32_t* pixels = std::as_const(*OffWorldDC).CurrentBitmap().Pixels();
    const uint64_t id = OffWorldDC->CurrentBitmap().Id();
    EXPECT_NE(id, held.Id());
    EXPECT_NE(pixels, held.Pixels());
    EXPECT_FALSE(held.PixelsEqual(blank));
    EXPECT_TRUE(OffWorldDC->CurrentBitmap().PixelsEqual(blank));

    // Held by nothing else, the world's own pixels are used again: blank, and new to
    // whoever compares identities.
    drawPoint(80);
    ResetOffWorld(true);
    const Bitmap again = OffWorldDC->CurrentBitmap();
    // Same address but another identity: a cache that compares only pixel addresses would take the
    // cleared world for the old picture. The write count also starts again at zero.
    EXPECT_EQ(again.Pixels(), pixels);
    EXPECT_NE(again.Id(), id);
    EXPECT_EQ(again.Writes(), 0u);
    EXPECT_TRUE(again.PixelsEqual(blank));
}

TEST_F(OffWorldTest, the_redraw_pattern_changes_the_window_only_when_the_world_is_copied_back)
{
    StraightObject* s = AddStraight({20, 50}, {120, 50}, strSegment);
    DrawObject(s);
    ResetOffWorld(true);
    MoveOffWorld();
    ASSERT_EQ(CurrentDC, OffWorldDC);
    // Brings the segment into the world, so that erasing it there has something to remove and the
    // rest of the picture survives the copy back.
    CopyWindowToOffWorld(dravel_.visibleRect);
    // With EraseMode set, DrawObject paints the object out. It must be back at 0 before the point
    // is drawn, or the point would be erased too.
    EraseMode = 1;
    DrawObject(s);
    EraseMode = 0;
    PointObject* p = AddPoint(200, 100);
    DrawObject(p);
    // The window still shows the old state.
    EXPECT_EQ(At(70, 50), LineColour(crRed));
    EXPECT_EQ(At(200, 98), kWhite);
    CopyOffWorldToWindow(dravel_.visibleRect);
    MoveOnWorld();
    EXPECT_EQ(CurrentDC, dc_.get());
    EXPECT_EQ(At(70, 50), kWhite);
    EXPECT_EQ(At(200, 98), LineColour(crBlue));
}

TEST_F(OffWorldTest, copies_address_the_same_drawing_coordinates_when_scrolled)
{
    dc_->SetWindowOrg({100, 50});
    ResetOffWorld(true);
    MoveOffWorld();
    DrawObject(AddPoint(150, 100));
    MoveOnWorld();
    // The rectangle is in drawing coordinates: with the origin at (100, 50) it covers the whole
    // 400 by 300 window. Drawing position (150, 98) is therefore window pixel (50, 48), which the
    // last check reads directly.
    CopyOffWorldToWindow(RECT{100, 50, 500, 350});
    EXPECT_EQ(At(150, 98), LineColour(crBlue));
    EXPECT_EQ(Pixel(50, 48), LineColour(crBlue));
}

TEST_F(OffWorldTest, without_a_world_the_copies_do_nothing)
{
    // Something is drawn first, so that a copy from a blank source would show as changed pixels.
    DrawObject(AddPoint(50, 50));
    const Bitmap before = Snapshot();
    CopyOffWorldToWindow(dravel_.visibleRect);
    CopyWindowToOffWorld(dravel_.visibleRect);
    EXPECT_EQ(CountDifferent(before), 0);
}

TEST_F(OffWorldTest, a_drag_buffer_shows_the_window_colour_everywhere_until_drawn_into)
{
    dc_->SetWindowOrg({40, 10});
    // The segment is in the window only. Finding none of it in the buffer shows that the window's
    // content is not copied in.
    DrawObject(AddStraight({40, 50}, {400, 50}, strSegment));
    ASSERT_TRUE(CreateDragBuffer());
    ASSERT_NE(DragBufferDC, nullptr);
    EXPECT_EQ(DragBufferDC->GetWindowOrg(), (DevPoint{40, 10}));
    const Bitmap& pixels = DragBufferBitmap;
    int notWindow = 0;
    for (int y = 0; y < pixels.Height(); ++y)
        for (int x = 0; x < pixels.Width(); ++x)
            notWindow += RgbOnly(pixels.PixelAt(x, y)) != GetSysColour(SysColour::Window);
    EXPECT_EQ(notWindow, 0);
    EXPECT_EQ(pixels.Width(), kWidth);
    FreeDragBuffer();
    EXPECT_EQ(DragBufferDC, nullptr);
    // A second free finds no buffer and must do nothing.
    FreeDragBuffer();
}

TEST_F(OffWorldTest, the_pane_size_comes_from_the_pane_when_known)
{
    // The pane's client rectangle takes precedence over the size of the window surface, so the
    // world is 120 by 80.
    GetPaneServices().clientRect = [](WindowHandle) { return RECT{0, 0, 120, 80}; };
    ResetOffWorld(true);
    ASSERT_TRUE(hasOffWorld);
    EXPECT_EQ(OffWorldDC->SurfaceSize(), (DevSize{120, 80}));
    GetPaneServices().clientRect = [](WindowHandle) { return RECT{0, 0, 0, 0}; };
    // The 120 by 80 world from before must be gone as well; a failed reset does not keep the old
    // one.
    ResetOffWorld(true);  // no bitmap can be made: no world
    EXPECT_FALSE(hasOffWorld);
    EXPECT_FALSE(CreateDragBuffer());
    EXPECT_EQ(DragBufferDC, nullptr);
    GetPaneServices() = PaneServices{};
}

TEST_F(OffWorldTest, freeing_the_world_while_drawing_into_it_returns_drawing_to_the_window)
{
    ResetOffWorld(true);
    MoveOffWorld();
    // CurrentDC still points at the world here. Freeing it must first put the window back, or the
    // next drawing call would use a freed context.
    ResetOffWorld(false);
    EXPECT_EQ(CurrentDC, dc_.get());
    ASSERT_TRUE(CreateDragBuffer());
    // The same rule holds for the drag buffer, though here CurrentDC is set by hand and no move
    // function is involved.
    CurrentDC = DragBufferDC;
    FreeDragBuffer();
    EXPECT_EQ(CurrentDC, dc_.get());
}

} // namespace
} // namespace vistrel::test
