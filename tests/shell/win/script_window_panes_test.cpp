// The script window's panes under the mouse and the keys, offscreen: a held
// step line makes its matched object blink in the drawing, the step list's
// cursors follow what lies under them and the Shift and Ctrl keys, the
// comment pane's bottom edge is dragged to a line count, and Shift with the
// minimised window's menu plays the script Fast.
#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QThread>

#include <functional>
#include <string>
#include <vector>

#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "platform/key_state.h"
#include "platform/text_encoding.h"
#include "scripts/script_players.h"
#include "shell/blink.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/qt_pictures.h"
#include "shell/win/qt_text.h"
#include "shell/win/script_window.h"
#include "tests/shell/win/script_test_support.h"

namespace vistrel {
namespace {

using namespace testing_frame;


bool IsPictureCursor(const QCursor& c, unsigned id)
{
    return c.shape() == Qt::BitmapCursor &&
           c.pixmap().toImage().convertToFormat(QImage::Format_ARGB32) ==
               ResourcePicture(id).convertToFormat(QImage::Format_ARGB32);
}

bool White(const QImage& image, QPoint p) { return QColor(image.pixel(p)) == QColor(Qt::white); }

// The mouse moved over a widget with no button down.
void Hover(QWidget* w, QPoint at)
{
    QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

class ScriptPanesTest : public ScriptFrameTest {
protected:
    void TearDown() override
    {
        if (shift_) {
            GetKeyStateServices().shiftHeld = shift_;
            shift_ = nullptr;
        }
        ScriptFrameTest::TearDown();
    }
    // The script left recording: givens A and B, steps the segment and the midpoint.
    ScriptWindow* RecordMidpoint(DravelWindow* w)
    {
        Activate(w);
        ScriptWindow* s = RecordSegmentAndMidpoint(w, a_, b_);
        if (s) {
            EXPECT_EQ(s->script->stepCount, 2);
            EXPECT_EQ(s->script->stepsHeaderLine, 5);
        }
        return s;
    }
    // The middle of line n (1-based) of the step list.
    QPoint LineAt(ScriptWindow* s, int n) const
    {
        const int lh = s->StepList()->lineHeight;
        return QPoint(40, (n - 1) * lh + lh / 2);
    }
    // Shift as the key state reports it from now on.
    void HoldShift(bool held)
    {
        KeyStateServices& keys = GetKeyStateServices();
        if (!shift_)
            shift_ = static_cast<const std::function<bool()>&>(keys.shiftHeld);
        keys.shiftHeld = [held] { return held; };
    }

    const QPoint a_{80, 250}, b_{280, 250}, mid_{180, 250};
    std::function<bool()> shift_;
};

// While the button is held on a line, what the script object was matched to
// blinks in the drawing; the release puts it back as it was.
TEST_F(ScriptPanesTest, TheObjectMatchedToAHeldLineBlinksInItsDrawing)
{
    DravelWindow* w = OpenFrame();
    ASSERT_TRUE(w);
    ScriptWindow* s = RecordMidpoint(w);
    ASSERT_TRUE(s);
    GeoObject* midpoint = PointNear(w->dravel, mid_.x(), mid_.y());
    ASSERT_TRUE(midpoint);
    GeoObject* segment = nullptr;
    for (GeoObject* o = w->dravel.objects; o; o = o->next)
        if (o->kind == okStraight)
            segment = o;
    ASSERT_TRUE(segment);
    struct Case {
        int line;
        GeoObject* blinks;   // nullptr: nothing
        QPoint erasedAt;
    };
    const Case cases[] = {
        {7, midpoint, mid_},                 // step 2, the midpoint
        {6, segment, QPoint(230, 250)},     // step 1, the segment
        {1, nullptr, {}},                    // the heading
        {4, nullptr, {}},                    // the separator
    };
    QWidget* list = s->StepList()->viewport();
    const BlinkList& blinking = w->Pane()->Blinking();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SendMouse(list, QEvent::MouseButtonPress, LineAt(s, c.line));
        Pump();
        if (!c.blinks) {
            EXPECT_TRUE(blinking.Empty());
        } else {
            ASSERT_EQ(blinking.Entries().size(), 1u);
            EXPECT_EQ(blinking.Entries()[0].object, c.blinks);
            EXPECT_TRUE(InteractionModes & imBlinking);
            EXPECT_EQ(GbkToUtf8(s->TitlePane()->Text()).find(GbkToUtf8(ResString(1299))) != std::string::npos, true);
            // The pane's timer turns it off and on while the button stays down.
            for (int i = 0; i < 400 && blinking.Phase(); ++i) {
                QThread::msleep(5);
                Pump(1);
            }
            ASSERT_FALSE(blinking.Phase());
            EXPECT_TRUE(White(w->Pane()->Backing().Image(), c.erasedAt));
        }
        SendMouse(list, QEvent::MouseButtonRelease, LineAt(s, c.line));
        Pump();
        EXPECT_TRUE(blinking.Empty());
        EXPECT_FALSE(InteractionModes & imBlinking);
        EXPECT_EQ(CurrentDravel, &w->dravel);
        if (c.blinks) {
            EXPECT_FALSE(White(w->Pane()->Backing().Image(), c.erasedAt));
        }
    }
}

// The step list's cursor tells what a press would do: show a matched object,
// edit or move a line, or nothing; Shift and Ctrl change it at once.
TEST_F(ScriptPanesTest, TheStepListCursorFollowsWhatLiesUnderIt)
{
    DravelWindow* w = OpenFrame();
    ASSERT_TRUE(w);
    ScriptWindow* s = RecordMidpoint(w);
    ASSERT_TRUE(s);
    QWidget* list = s->StepList()->viewport();
    auto hover = [&](int line) {
        Hover(list, LineAt(s, line));
        return list->cursor();
    };
    // While recording every step made is played.
    EXPECT_TRUE(IsPictureCursor(hover(7), 106));
    EXPECT_TRUE(IsPictureCursor(hover(2), 106));
    EXPECT_TRUE(IsPictureCursor(hover(1), 101));

    // Stopped and unbound, nothing is played.
    Press(s, kStopButton);
    ASSERT_EQ(s->script->stepCount, 3);   // with the final selection
    ASSERT_EQ(s->script->dravel, nullptr);
    struct Case {
        int line;
        bool shift;
        unsigned picture;   // 0: the resize cursor
    };
    const Case cases[] = {
        {7, false, 111}, {7, true, 111},   // a step
        {2, false, 111}, {2, true, 0},     // a given
        {4, false, 101},                   // the separator
        {8, false, 101},                   // the selection step
        {20, false, 101},                  // past the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        HoldShift(c.shift);
        const QCursor shown = hover(c.line);
        if (c.picture)
            EXPECT_TRUE(IsPictureCursor(shown, c.picture));
        else
            EXPECT_EQ(shown.shape(), Qt::SizeVerCursor);
    }

    // The mouse resting on a given: Shift pressed and let go.
    HoldShift(false);
    hover(3);
    QCursor::setPos(list->mapToGlobal(LineAt(s, 3)));
    HoldShift(true);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QApplication::sendEvent(s->StepList(), &press);
    EXPECT_EQ(list->cursor().shape(), Qt::SizeVerCursor);
    HoldShift(false);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QApplication::sendEvent(s->StepList(), &release);
    EXPECT_TRUE(IsPictureCursor(list->cursor(), 111));
}

// The comment pane's bottom edge dragged: by less than half a line nothing
// changes; further, the pane takes the lines the edge was dragged to.
TEST_F(ScriptPanesTest, TheCommentPaneFollowsItsDraggedEdge)
{
    ASSERT_TRUE(OpenFrame());
    ScriptWindow* s = NewScript();
    ASSERT_TRUE(s);
    CommentPane* c = s->Comment();
    ASSERT_EQ(c->lines, 0);
    ASSERT_EQ(c->height(), 4);
    const int lh = c->lineHeight;
    const int top = c->y();
    ASSERT_GT(lh, 8);
    Hover(c, QPoint(30, 2));
    EXPECT_EQ(c->cursor().shape(), Qt::SizeVerCursor);

    // A line follows the mouse while the edge is dragged.
    SendMouse(c, QEvent::MouseButtonPress, QPoint(30, 2));
    SendMouse(c, QEvent::MouseMove, QPoint(30, 2 + lh / 2 - 2));
    ASSERT_TRUE(c->DragLine()->isVisible());
    EXPECT_EQ(c->DragLine()->y(), top + 2 + lh / 2 - 2);
    SendMouse(c, QEvent::MouseButtonRelease, QPoint(30, 2 + lh / 2 - 2));
    EXPECT_FALSE(c->DragLine()->isVisible());
    EXPECT_EQ(c->lines, 0);
    EXPECT_EQ(c->height(), 4);

    // Three lines down: the pane opens with the prompt, and the step list moves down.
    Drag(c, QPoint(30, 2), {QPoint(30, 2 * lh)}, QPoint(30, 3 * lh + 8));
    EXPECT_EQ(c->lines, 3);
    EXPECT_EQ(c->height(), 3 * lh + 12);
    EXPECT_TRUE(c->Edit()->isVisible());
    EXPECT_EQ(ToGbk(c->Edit()->toPlainText()), ResString(209));
    EXPECT_EQ(s->StepList()->y(), top + c->height());
    EXPECT_FALSE(c->DragLine()->isVisible());

    // Up past the pane's top: the line stops below it, and the pane closes.
    const int edge = c->height() - 2;
    Drag(c, QPoint(30, edge), {QPoint(30, lh)}, QPoint(30, -40));
    EXPECT_EQ(c->lines, 0);
    EXPECT_EQ(c->height(), 4);
    EXPECT_FALSE(c->Edit()->isVisible());
    EXPECT_TRUE(c->Edit()->toPlainText().isEmpty());
    EXPECT_EQ(s->StepList()->y(), top + 4);
}

// Shift with the menu of the minimised window plays the script Fast on the
// drawing's selection instead of opening the menu; without Shift, or on a
// window that is not minimised, the menu opens as usual.
TEST_F(ScriptPanesTest, ShiftWithTheMinimisedWindowsMenuPlaysFast)
{
    DravelWindow* first = OpenFrame();
    ASSERT_TRUE(first);
    ScriptWindow* s = RecordMidpoint(first);
    ASSERT_TRUE(s);
    Press(s, kStopButton);
    auto* sub = qobject_cast<QMdiSubWindow*>(s->parentWidget());
    ASSERT_TRUE(sub);
    // The menu keeps the items of a frame's own menu.
    QMdiSubWindow plain;
    std::vector<QString> standard, offered;
    for (QAction* a : plain.systemMenu()->actions())
        standard.push_back(a->text());
    for (QAction* a : sub->systemMenu()->actions())
        offered.push_back(a->text());
    EXPECT_EQ(offered, standard);

    DravelWindow* second = NewDrawing();
    ASSERT_TRUE(second);
    PointsSelected(second, {QPoint(60, 100), QPoint(260, 100)});
    ASSERT_EQ(SelectionCount(), 2);

    QMenu* menu = sub->systemMenu();
    auto openMenu = [&](bool shift) {
        HoldShift(shift);
        sub->showSystemMenu();
        Pump();
        const bool shown = menu->isVisible();
        menu->close();
        Pump();
        return shown;
    };
    EXPECT_TRUE(openMenu(true));   // not minimised
    EXPECT_EQ(ScriptPlayerCount, 0);
    sub->showMinimized();
    Pump();
    ASSERT_TRUE(sub->isMinimized());
    EXPECT_TRUE(openMenu(false));
    EXPECT_EQ(ScriptPlayerCount, 0);
    EXPECT_EQ(s->script->mode, smIdle);

    EXPECT_FALSE(openMenu(true));
    EXPECT_EQ(s->script->mode, smFast);
    ASSERT_EQ(ScriptPlayerCount, 1);
    EXPECT_EQ(s->script->dravel, &second->dravel);
    app_->RunIdleStep();
    EXPECT_EQ(ScriptPlayerCount, 0);
    GeoObject* m = PointNear(second->dravel, 160, 100);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->construction, ckMidpoint);
    // The frame's items still act: the first restores the window.
    ASSERT_FALSE(menu->actions().isEmpty());
    menu->actions().front()->trigger();
    Pump();
    EXPECT_FALSE(sub->isMinimized());

    // A script with nothing to play: the menu stays shut and nothing starts.
    ScriptWindow* empty = NewScript();
    ASSERT_TRUE(empty);
    auto* emptySub = qobject_cast<QMdiSubWindow*>(empty->parentWidget());
    emptySub->showMinimized();
    Pump();
    HoldShift(true);
    emptySub->showSystemMenu();
    Pump();
    EXPECT_FALSE(emptySub->systemMenu()->isVisible());
    EXPECT_EQ(empty->script->mode, smStop);
    EXPECT_EQ(ScriptPlayerCount, 0);
    // The menu opens again once Shift is up.
    EXPECT_TRUE(openMenu(false));
}

} // namespace
} // namespace vistrel
