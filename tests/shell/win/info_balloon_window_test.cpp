// The information tool's balloon in the real window: a click on a point
// shows the point's explanation beside it, drawn into the pane, and the
// next press or a repaint of the pane takes it away.
#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/object_list.h"
#include "model/shell_hooks.h"
#include "platform/device_context.h"
#include "shell/info_balloon.h"
#include "shell/keyboard_constructions.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/object_info_dialog.h"
#include "shell/win/tools_palette_widget.h"
#include "tests/shell/win/window_test_helpers.h"

namespace vistrel {
namespace {

using testing_frame::Click;
using testing_frame::DrawingWindowTest;
using testing_frame::Pump;

// Used both ways: the sampled pixel must equal this grey while the balloon is up and differ from
// it once the balloon is gone.
constexpr ColourRef kBalloonGrey = Rgb(192, 192, 192);

class InfoBalloonWindowTest : public DrawingWindowTest {
protected:
    // Each test starts with a single typed point, nothing selected and the information tool
    // chosen. The base set-up comes first because the window it prepares is what the drawing is
    // opened in.
    void SetUp() override
    {
        DrawingWindowTest::SetUp();
        ASSERT_TRUE(OpenAsStarted());
        dravel_ = &window_->dravel;
        for (unsigned char c : std::string("A .\r"))
            ProcessTypedKey(c, false, false);
        // The new point is expected at the head of the object list. The cast itself checks
        // nothing, so the kind is asserted before any test reads a point's field.
        point_ = static_cast<PointObject*>(dravel_->objects);
        ASSERT_EQ(point_->kind, okPoint);
        DeselectAll();
        ToolsPaletteWidget* palette = ToolsPaletteWidget::OfDravel(dravel_);
        ASSERT_NE(palette, nullptr);
        palette->palette().SelectTool(tkInfo);
        Pump();
    }
    // Logical to pane coordinates: with the visible rectangle starting at (100, 50), logical (130,
    // 90) becomes (30, 40).
    QPoint OnScreen(POINT logical) const
    {
        return {logical.x - dravel_->visibleRect.left, logical.y - dravel_->visibleRect.top};
    }
    // Reads the pane's backing pixels, with the same shift as OnScreen, so a balloon shown in a
    // window of its own would not be seen here.
    ColourRef PixelAt(int logicalX, int logicalY) const
    {
        return window_->Pane()->Backing().Pixels().PixelAt(logicalX - dravel_->visibleRect.left,
                                                             logicalY - dravel_->visibleRect.top);
    }
    // Skips 16 pixels at the sides and 12 at top and bottom so that the frame is not counted as
    // text. A 100 by 40 rectangle leaves 68 by 16 pixels to scan; one no wider than 32 or no
    // higher than 24 gives 0.
    int DarkPixelsIn(const RECT& r) const
    {
        int n = 0;
        for (int y = r.top + 12; y < r.bottom - 12; ++y)
            for (int x = r.left + 16; x < r.right - 16; ++x)
                n += PixelAt(x, y) == kBlack;
        return n;
    }

    Dravel* dravel_ = nullptr;
    PointObject* point_ = nullptr;
};

TEST_F(InfoBalloonWindowTest, a_click_on_a_point_shows_its_explanation_anchored_at_the_point)
{
    const POINT at = point_->screenPos;
    // A little off the point's centre: the balloon still starts from the centre.
    Click(window_->Pane()->viewport(), OnScreen(POINT{static_cast<int16_t>(at.x + 2), static_cast<int16_t>(at.y + 1)}));
    ASSERT_TRUE(InteractionModes & imBalloonShown);
    // Copied, because the same spot is sampled again after the balloon has gone.
    const RECT b = BalloonRect;
    ASSERT_GT(b.right, b.left);
    const RECT v = dravel_->visibleRect;
    // The offset of 5 right and below holds only where the balloon fits. A start from the click
    // instead of the centre would show as 7 and 6.
    if (at.x + 5 + (b.right - b.left) <= v.right && at.y + 5 + (b.bottom - b.top) <= v.bottom) {
        EXPECT_EQ(b.left, at.x + 5);
        EXPECT_EQ(b.top, at.y + 5);
    }
    // The body is grey, and the sentence is written in it.
    EXPECT_EQ(PixelAt((b.left + b.right) / 2, b.top + 12), kBalloonGrey);
    EXPECT_GT(DarkPixelsIn(b), 20);

    // The next press takes the balloon away.
    Click(window_->Pane()->viewport(), QPoint(2, 2));
    Pump();
    EXPECT_FALSE(InteractionModes & imBalloonShown);
    // The cleared flag alone would not prove that the pixels under the balloon were restored.
    EXPECT_NE(PixelAt((b.left + b.right) / 2, b.top + 12), kBalloonGrey);
}

TEST_F(InfoBalloonWindowTest, a_point_near_the_bottom_right_gets_its_balloon_above_and_to_the_left)
{
    const RECT v = dravel_->visibleRect;
    // The point as it would lie in the bottom right corner of the view.
    const POINT corner{static_cast<int16_t>(v.right - 15), static_cast<int16_t>(v.bottom - 15)};
    // The position is set by hand and the balloon asked for directly, so no mouse hit is involved.
    // With 15 pixels left and a gap of 5, only 10 remain on each axis, which forces both flips.
    point_->screenPos = corner;
    ShowObjectBalloon(corner, point_);
    ASSERT_TRUE(InteractionModes & imBalloonShown);
    EXPECT_EQ(BalloonRect.right, corner.x - 5);
    EXPECT_EQ(BalloonRect.bottom, corner.y - 5);
}

TEST_F(InfoBalloonWindowTest, repainting_the_pane_removes_the_balloon)
{
    Click(window_->Pane()->viewport(), OnScreen(point_->screenPos));
    ASSERT_TRUE(InteractionModes & imBalloonShown);
    const RECT b = BalloonRect;
    window_->Pane()->InvalidateLogical(dravel_->visibleRect);
    // Paints at once, so the flag and pixels can be read without pumping events.
    window_->Pane()->RefreshInvalid();
    EXPECT_FALSE(InteractionModes & imBalloonShown);
    EXPECT_NE(PixelAt((b.left + b.right) / 2, b.top + 12), kBalloonGrey);
}

TEST_F(InfoBalloonWindowTest, a_long_sentence_wraps_to_a_block_about_one_point_eight_times_as_wide_as_high)
{
    DeviceContext& dc = window_->Pane()->Backing().WindowDC();
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += "\xB5\xE3 x \xCE\xAA \xB5\xE3 A \xB5\xC4 \xD6\xD0 \xB5\xE3. ";
    const DevSize s = FitBalloonText(dc, text, kBalloonTextAspect);
    // Also guards the division below against a zero height.
    ASSERT_GT(s.cy, 0);
    const double ratio = static_cast<double>(s.cx) / s.cy;
    EXPECT_GT(ratio, 1.2);
    EXPECT_LT(ratio, 2.6);
}


TEST_F(InfoBalloonWindowTest, a_shift_click_with_the_information_tool_opens_object_info_instead)
{
    bool opened = false;
    // The dialog opens inside the press; it is answered once it shows.
    std::function<void(int)> answer = [&](int tries) {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) {
            // Looks again every 5 ms, up to 200 times. The count is captured by value since each
            // call has its own.
            if (tries > 0)
                QTimer::singleShot(5, [&answer, tries] { answer(tries - 1); });
            return;
        }
        if (auto* d = dynamic_cast<ObjectInfoDialog*>(w)) {
            opened = true;
            EXPECT_EQ(d->Shown(), point_);
            d->PressButton(2);
        } else {
            // An unexpected dialog is closed so that the click can return; opened then stays false
            // and the test fails.
            w->close();
        }
    };
    // Must be set before the click, which does not return while the dialog is open.
    QTimer::singleShot(5, [&answer] { answer(200); });
    Click(window_->Pane()->viewport(), OnScreen(point_->screenPos), Qt::ShiftModifier);
    Pump();
    EXPECT_TRUE(opened);
    EXPECT_FALSE(InteractionModes & imBalloonShown);
}

} // namespace
} // namespace vistrel
