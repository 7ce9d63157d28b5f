// Action buttons in the real program, offscreen: a button runs on a
// double-click or Perform Button, a single click only selects it; the
// Animate Button command is one undo step and a refused animation none; and
// when the animation dialog closes, whatever phase its blinking stopped in,
// the pane shows the drawing as it is.
#include <QImage>
#include <QMouseEvent>

#include <string>

#include "commands/commands_services.h"
#include "geometry/animation.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "model/shell_hooks.h"
#include "model/undo_records.h"
#include "shell/blink.h"
#include "shell/command_enabling.h"
#include "shell/dravel_commands.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/template_dialog.h"
#include "tests/shell/win/window_test_helpers.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

using namespace testing_frame;

constexpr int32_t cmAnimate = 312;
constexpr int32_t cmAnimateButton = 2101;

std::vector<const UndoRecord*> UndoList(const Dravel& d)
{
    std::vector<const UndoRecord*> list;
    for (const UndoRecord* r = d.undoList; r; r = r->older)
        list.push_back(r);
    return list;
}

class ActionButtonsWindowTest : public DrawingWindowTest {
protected:
    DravelWindow* Open() { return OpenAt(560, 460); }
    bool Choose(int32_t id) { return ChooseFromOpenedPopup(frame_, id); }
    // A circle about (200, 200) through (300, 200), a point P on it at the
    // bottom, and a segment from P to a free point Q.
    void BuildFigure(DravelWindow* w)
    {
        ChooseTool(w, 3);
        Drag(pane_, QPoint(200, 200), {QPoint(250, 200)}, QPoint(300, 200));
        ChooseTool(w, 2);
        Click(pane_, p_);
        Click(pane_, q_);
        ChooseTool(w, 4);
        Drag(pane_, p_, {QPoint(300, 320)}, q_);
        ChooseTool(w, 1);
    }
    void Select(std::initializer_list<QPoint> at)
    {
        DeselectAll();
        SelectByClicks(pane_, at);
    }
    // The pane as a full redraw from the drawing gives it.
    static QImage Redrawn(DravelWindow* w, const Dravel& d)
    {
        w->Pane()->InvalidateLogical(d.visibleRect);
        w->Pane()->RefreshInvalid();
        return w->Pane()->Backing().Image().copy();
    }

    const QPoint p_{200, 300}, q_{420, 340};
    const QPoint onCircle_{100, 200}, onSegment_{255, 310};
};

struct ButtonPress {
    const char* what;
    int how;       // 0 a click, 1 a double-click, 2 Perform Button
    bool runs;
};

TEST_F(ActionButtonsWindowTest, AButtonRunsOnADoubleClickOrPerformButtonNotOnAClick)
{
    const ButtonPress presses[] = {
        {"a click", 0, false},
        {"a double-click", 1, true},
        {"Perform Button", 2, true},
    };
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    auto made = MakePoints(w, {q_});
    ASSERT_EQ(made.size(), 1u);
    GeoObject* q = made[0];
    Select({q_});
    ASSERT_TRUE(Choose(2102));   // a Show and a Hide button for Q; the Hide button is selected
    GeoObject* hide = d.selection;
    ASSERT_TRUE(hide && hide->kind == okButton && AsButton(hide)->buttonType == abHide);
    const QPoint on((hide->bounds.left + hide->bounds.right) / 2, (hide->bounds.top + hide->bounds.bottom) / 2);
    for (const ButtonPress& p : presses) {
        SCOPED_TRACE(p.what);
        if (q->hidden) {
            ASSERT_TRUE(Choose(cmUndo));   // the hiding taken back
        }
        ASSERT_FALSE(q->hidden);
        DeselectAll();
        switch (p.how) {
        case 0:
            Click(pane_, on);
            break;
        case 1:
            DoubleClick(pane_, on);
            break;
        default:
            Click(pane_, on);
            ASSERT_TRUE(Choose(2108));
            break;
        }
        EXPECT_EQ(q->hidden != 0, p.runs);
        EXPECT_FLOAT_EQ(AsPoint(q)->position.x, q_.x());
    }
}

struct AnimationCase {
    const char* what;
    int32_t command;
    bool useMidpoint;     // the point to animate is the midpoint of PQ
    bool alongSegment;    // its path is PQ, which moves with P
    int16_t refusal;      // message title, 0 when it goes on
};

TEST_F(ActionButtonsWindowTest, ANewButtonIsOneUndoStepAndARefusedAnimationNone)
{
    const AnimationCase cases[] = {
        {"a button for P on the circle", cmAnimateButton, false, false, 0},
        {"P along its own segment", cmAnimate, false, true, 1636},
        {"a button for P along its own segment", cmAnimateButton, false, true, 1636},
        {"the midpoint on the circle", cmAnimateButton, true, false, 1652},
    };
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    BuildFigure(w);
    GeoObject* p = PointNear(d, p_.x(), p_.y());
    ASSERT_TRUE(p);
    Select({onSegment_});
    ASSERT_TRUE(Choose(402));
    GeoObject* m = d.selection;
    ASSERT_TRUE(m && m->construction == ckMidpoint);
    const QPoint mid(AsPoint(m)->screenPos.x, AsPoint(m)->screenPos.y);
    for (const AnimationCase& c : cases) {
        SCOPED_TRACE(c.what);
        Select({c.useMidpoint ? mid : p_, c.alongSegment ? onSegment_ : onCircle_});
        const auto before = UndoList(d);
        const int buttons = CountKind(d, okButton);
        test::RecordingMessageBox box;
        AnswerModal(TemplateDialog::ControlName(112));
        ASSERT_TRUE(Choose(c.command));
        EXPECT_EQ(PointerMode, pmIdle);
        EXPECT_FLOAT_EQ(AsPoint(p)->position.y, p_.y());
        if (c.refusal) {
            ASSERT_EQ(box.shown().size(), 1u);
            EXPECT_EQ(box.last().title, ResString(c.refusal));
            EXPECT_EQ(UndoList(d), before);
            EXPECT_EQ(CountKind(d, okButton), buttons);
            continue;
        }
        EXPECT_TRUE(box.shown().empty());
        ASSERT_EQ(CountKind(d, okButton), buttons + 1);
        ASSERT_EQ(UndoList(d).size(), before.size() + 1);
        EXPECT_EQ(d.undoList->action, uaCreate);
        // One Undo takes the button away and leaves the steps before it.
        ASSERT_TRUE(Choose(cmUndo));
        EXPECT_EQ(CountKind(d, okButton), buttons);
        EXPECT_EQ(UndoList(d), before);
    }
}

TEST_F(ActionButtonsWindowTest, AfterTheDialogThePaneShowsTheDrawingWhereverTheBlinkingStopped)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    BuildFigure(w);
    ShellHooks& shell = GetShellHooks();
    const auto realClock = shell.tickCount;
    uint32_t now = 5000;
    shell.tickCount = [&] { return now; };
    // Where the segment ends on Q the pane holds what the construction drew;
    // from here on the pane is compared with a full redraw.
    Redrawn(w, d);
    // The dialog closes with the point and the circle shown, hidden, shown
    // again: each phase of their blinking.
    for (int phases = 0; phases < 3; ++phases) {
        SCOPED_TRACE(phases);
        Select({p_, onCircle_});
        bool blinked = false;
        AnswerModal(TemplateDialog::ControlName(112), [&](QWidget*) {
            blinked = (InteractionModes & imBlinking) != 0;
            for (int i = 0; i < phases; ++i) {
                now += 1000;
                w->Pane()->Blink(boTick, nullptr);
            }
        });
        ASSERT_TRUE(Choose(cmAnimateButton));
        EXPECT_TRUE(blinked);
        EXPECT_FALSE(InteractionModes & imBlinking);
        const QImage shown = w->Pane()->Backing().Image().copy();
        EXPECT_TRUE(shown == Redrawn(w, d));
    }
    shell.tickCount = realClock;
}

} // namespace
} // namespace vistrel
