// The picking dialogs in the real program, offscreen: while Translate,
// Rotate, Dilate or the calculator is the active window, a floating status
// panel stays shown, so the prompt of what a click would pick can be read.
#include <QApplication>
#include <QTimer>

#include <functional>
#include <string>

#include "commands/marks.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/object_list.h"
#include "shell/dravel_commands.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/pick_dialog.h"
#include "shell/win/status_panel.h"
#include "tests/shell/win/window_test_helpers.h"

namespace vistrel {
namespace {

using namespace testing_frame;

class PickDialogWindowTest : public DrawingWindowTest {
protected:
    void TearDown() override
    {
        TranslateForm = 0;   // the Translate dialog's first opening is another test's
        DrawingWindowTest::TearDown();
    }
    DravelWindow* Open() { return OpenAt(560, 460); }
};

TEST_F(PickDialogWindowTest, a_floating_status_panel_shows_the_prompts_of_a_picking_dialog)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    const QPoint centre(200, 200), other(300, 200);
    auto pts = MakePoints(w, {centre, other});
    Click(pane_, centre);
    ASSERT_TRUE(Choose(cmMarkCentre));
    // A measurement for the calculator to pick.
    Click(pane_, centre);
    Click(pane_, other, Qt::ShiftModifier);
    ASSERT_TRUE(Choose(601));
    GeoObject* distance = w->dravel.objects;
    ASSERT_TRUE(distance && distance->kind == okText);
    const QPoint onDistance((distance->bounds.left + distance->bounds.right) / 2,
                            (distance->bounds.top + distance->bounds.bottom) / 2);

    StatusPanel* panel = frame_->Status();
    ASSERT_TRUE(panel);
    panel->Float(frame_->mapToGlobal(QPoint(40, 40)));
    ASSERT_FALSE(panel->IsDocked());
    frame_->activateWindow();
    Pump(10);
    ASSERT_TRUE(panel->isVisible());

    struct Case {
        int32_t command;
        QPoint pointAt;   // an object the dialog picks
    };
    for (const Case& c : {Case{501, other}, Case{502, other}, Case{503, other}, Case{615, onDistance}}) {
        Click(pane_, other);
        bool active = false, shown = false;
        std::string prompt;
        QTimer::singleShot(0, [&] {
            PickDialog* d = PickDialog::Active();
            ASSERT_TRUE(d);
            QTimer::singleShot(5000, d, [d] { d->done(2); });
            d->activateWindow();
            Pump(10);
            active = QApplication::activeWindow() == d;
            shown = panel->isVisible();
            SendMouse(pane_, QEvent::MouseMove, c.pointAt);
            Pump();
            prompt = panel->Text();
            d->done(2);
        });
        ASSERT_TRUE(Choose(c.command)) << c.command;
        EXPECT_TRUE(active) << c.command;
        EXPECT_TRUE(shown) << c.command;
        EXPECT_FALSE(prompt.empty()) << c.command;
        frame_->activateWindow();
        Pump(10);
        EXPECT_TRUE(panel->isVisible()) << c.command;
    }
}

} // namespace
} // namespace vistrel
