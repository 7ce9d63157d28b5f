// The hidden menu's commands in the real program, offscreen: the random
// motions on a drawing built with the tools, from a known seed; the close
// commands from their keys; the protection switch kept across a restart.
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <fstream>
#include <sstream>

#include "geometry/screen_geometry.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/services_hooks.h"
#include "platform/text_encoding.h"
#include "resources/resources.h"
#include "shell/app_globals.h"
#include "shell/dravel_commands.h"
#include "shell/hidden_menu.h"
#include "shell/preferences.h"
#include "shell/status_prompt.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/message_dialog.h"
#include "shell/win/template_dialog.h"
#include "tests/shell/win/window_test_helpers.h"

namespace vistrel {
namespace {

using namespace testing_frame;

// Answers the modal dialogs shown while it lives, in turn, with the buttons
// given; a dialog past them is cancelled. Each dialog's texts are kept.
class ModalAnswers {
public:
    explicit ModalAnswers(std::vector<QString> buttons) : buttons_(std::move(buttons))
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
        timer_.start();
    }
    std::vector<QString> texts;   // one entry a dialog

private:
    void Answer()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w == last_)
            return;
        last_ = w;
        QString text;
        for (QLabel* l : w->findChildren<QLabel*>())
            text += l->text();
        texts.push_back(text);
        const size_t n = texts.size() - 1;
        QPushButton* b = nullptr;
        if (n < buttons_.size())
            b = w->findChild<QPushButton*>(buttons_[n]);
        else
            for (const QString& cancel : {TemplateDialog::ControlName(2), MessageBoxDialog::ButtonName(idCancel),
                                          MessageBoxDialog::ButtonName(idNo)})
                if (!b)
                    b = w->findChild<QPushButton*>(cancel);
        if (b)
            b->click();
        else
            ADD_FAILURE() << "no button to answer dialog " << n;
    }
    std::vector<QString> buttons_;
    QPointer<QWidget> last_;
    QTimer timer_;
};

struct Place {
    float x, y;
    bool operator==(const Place&) const = default;
};

Place PlaceOf(const GeoObject* o) { return {AsPoint(o)->position.x, AsPoint(o)->position.y}; }

class HiddenMenuWindowTest : public DrawingWindowTest {
protected:
    DravelWindow* Open()
    {
        Prefs.maximizeNewDravel = 0;
        return DrawingWindowTest::Open();
    }
    // A segment drawn with the segment tool, a point put on it with the
    // point tool; the arrow chosen again. Returns the point on the segment.
    GeoObject* SegmentWithPointOnIt(DravelWindow* w)
    {
        ChooseTool(w, 4);
        Drag(pane_, QPoint(100, 200), {QPoint(200, 200)}, QPoint(300, 200));
        ChooseTool(w, 2);
        Click(pane_, QPoint(200, 200));
        ChooseTool(w, 1);
        for (GeoObject* o = w->dravel.objects; o; o = o->next)
            if (o->kind == okPoint && o->construction == ckPointOnStraight)
                return o;
        return nullptr;
    }
    std::vector<GeoObject*> FreePoints(const Dravel& d) const
    {
        std::vector<GeoObject*> points;
        for (GeoObject* o = d.objects; o; o = o->next)
            if (o->kind == okPoint && o->construction == ckFree)
                points.push_back(o);
        return points;
    }
    void Key(QWidget* to, int key, Qt::KeyboardModifiers m)
    {
        QKeyEvent press(QEvent::KeyPress, key, m);
        QApplication::sendEvent(to, &press);
        Pump();
    }
    static std::string Slurp(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// The segment follows its ends and the point on it lies where its parameter
// puts it along the segment.
void ExpectOnTheSegment(const GeoObject* p)
{
    const StraightObject* s = AsStraight(GetNthParent(p, 1));
    ASSERT_TRUE(s);
    const Place a = PlaceOf(GetNthParent(s, 1)), b = PlaceOf(GetNthParent(s, 2));
    const Place first{s->position.x, s->position.y}, second{s->position2.x, s->position2.y};
    EXPECT_TRUE((first == a && second == b) || (first == b && second == a));
    const PointObject* q = AsPoint(p);
    const float t = q->param1.real;
    EXPECT_NEAR(q->position.x, s->position.x + s->dx * t, 0.01);
    EXPECT_NEAR(q->position.y, s->position.y + s->dy * t, 0.01);
}

// One pass of each single command: what moves, by how much, and that the
// drawing is left unselected, in its drag mode, and undoable.
TEST_F(HiddenMenuWindowTest, TheSinglePassesMoveTheirKindOfPointsFromTheSeed)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    GeoObject* c = SegmentWithPointOnIt(w);
    ASSERT_TRUE(c);
    const std::vector<GeoObject*> ends = FreePoints(d);
    ASSERT_EQ(ends.size(), 2u);
    const Place a0 = PlaceOf(ends[0]), b0 = PlaceOf(ends[1]);
    const float t0 = AsPoint(c)->param1.real;
    const uint8_t mode = d.dragMode;

    struct Case {
        int32_t id;
        bool movesEnds, movesAlong;
    };
    for (const Case& k : {Case{157, false, true}, Case{158, true, false}, Case{159, true, true}}) {
        SCOPED_TRACE(k.id);
        RandSeed = 20261227;
        frame_->FrameCommand(k.id, false);
        Pump();
        const Place a1 = PlaceOf(ends[0]), b1 = PlaceOf(ends[1]);
        EXPECT_EQ(a1 != a0 || b1 != b0, k.movesEnds);
        EXPECT_LE(std::abs(a1.x - a0.x), 100);
        EXPECT_LE(std::abs(a1.y - a0.y), 100);
        EXPECT_LE(std::abs(b1.x - b0.x), 100);
        EXPECT_LE(std::abs(b1.y - b0.y), 100);
        // Whole units: each step is rounded.
        EXPECT_EQ(a1.x - a0.x, std::round(a1.x - a0.x));
        EXPECT_EQ(AsPoint(c)->param1.real != t0, k.movesAlong);
        EXPECT_GE(AsPoint(c)->param1.real, 0.0f);
        EXPECT_LT(AsPoint(c)->param1.real, 1.0f);
        // The point on the segment follows its ends and its own parameter.
        ExpectOnTheSegment(c);
        EXPECT_EQ(d.selection, nullptr);
        EXPECT_EQ(d.dragMode, mode);
        EXPECT_TRUE(w->IsModified());

        // The same seed gives the same motion again.
        const Place moved = PlaceOf(ends[0]);
        const float along = AsPoint(c)->param1.real;
        frame_->FrameCommand(cmUndo, false);
        Pump();
        EXPECT_EQ(PlaceOf(ends[0]), a0);
        EXPECT_EQ(PlaceOf(ends[1]), b0);
        EXPECT_FLOAT_EQ(AsPoint(c)->param1.real, t0);
        RandSeed = 20261227;
        frame_->FrameCommand(k.id, false);
        Pump();
        EXPECT_EQ(PlaceOf(ends[0]), moved);
        EXPECT_FLOAT_EQ(AsPoint(c)->param1.real, along);
        frame_->FrameCommand(cmUndo, false);
        Pump();
    }
}

// Points on objects only, in a drawing with none: nothing selected, nothing
// changed, nothing to undo.
TEST_F(HiddenMenuWindowTest, APassWithNothingToMoveChangesNothing)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    ChooseTool(w, 4);
    Drag(pane_, QPoint(100, 200), {QPoint(200, 200)}, QPoint(300, 200));
    ChooseTool(w, 1);
    const std::vector<GeoObject*> ends = FreePoints(d);
    ASSERT_EQ(ends.size(), 2u);
    const Place a0 = PlaceOf(ends[0]);
    w->state &= static_cast<uint8_t>(~(dfModified | dfLastingChange));
    for (int32_t id : {157, 160}) {
        frame_->FrameCommand(id, false);
        Pump();
        EXPECT_EQ(PlaceOf(ends[0]), a0);
        EXPECT_FALSE(w->IsModified());
    }
}

// The continuous test jitters the points, with the cursor hidden and its
// prompt shown, until a click; a letter key goes to nothing and does not
// stop it; the click that stops it selects nothing.
TEST_F(HiddenMenuWindowTest, TheContinuousTestRunsPastALetterUntilAClickOrEsc)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    GeoObject* c = SegmentWithPointOnIt(w);
    ASSERT_TRUE(c);
    const std::vector<GeoObject*> ends = FreePoints(d);
    ASSERT_EQ(ends.size(), 2u);
    const size_t objects = [&] {
        size_t n = 0;
        for (GeoObject* o = d.objects; o; o = o->next)
            ++n;
        return n;
    }();

    enum class Stop { Click, Escape };
    for (Stop stop : {Stop::Click, Stop::Escape}) {
        SCOPED_TRACE(stop == Stop::Click ? "click" : "Esc");
        const Place a0 = PlaceOf(ends[0]);
        const float t0 = AsPoint(c)->param1.real;
        bool running = false, hidden = false;
        std::string prompt;
        Place afterLetter{}, seen{};
        // A letter first, which the test takes and drops; later the stop.
        QTimer::singleShot(0, [&] {
            QApplication::postEvent(pane_, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
            QApplication::postEvent(pane_, new QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a"));
        });
        QTimer::singleShot(30, [&] { afterLetter = PlaceOf(ends[0]); });
        QTimer::singleShot(60, [&] {
            running = d.selection != nullptr;
            hidden = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BlankCursor;
            prompt = LastStatusText;
            seen = PlaceOf(ends[0]);
            // At the place of the first end: a click that got through would select it.
            const QPoint at(static_cast<int>(AsPoint(ends[0])->screenPos.x), static_cast<int>(AsPoint(ends[0])->screenPos.y));
            if (stop == Stop::Click) {
                PostMouse(pane_, QEvent::MouseButtonPress, at);
                PostMouse(pane_, QEvent::MouseButtonRelease, at);
            } else {
                QApplication::postEvent(pane_, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            }
        });
        frame_->FrameCommand(162, false);
        Pump();
        EXPECT_TRUE(running);
        EXPECT_TRUE(hidden);
        EXPECT_EQ(prompt, ResString(4139));
        // Still moving well after the letter was taken.
        EXPECT_NE(afterLetter, a0);
        EXPECT_NE(seen, afterLetter);
        EXPECT_NE(AsPoint(c)->param1.real, t0);
        ExpectOnTheSegment(c);
        EXPECT_EQ(d.selection, nullptr);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // The letter made no label and no command.
        size_t n = 0;
        for (GeoObject* o = d.objects; o; o = o->next)
            ++n;
        EXPECT_EQ(n, objects);
    }
}

// Ctrl+Shift+F12 with two modified drawings asks once; No keeps them, Yes
// closes both without a save query. Alt+Shift+F4 then ends the program.
TEST_F(HiddenMenuWindowTest, TheCloseKeysAskOnceThenCloseWithoutSaving)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    frame_->FrameCommand(100, false);
    Pump(10);
    ASSERT_EQ(frame_->Documents().size(), 2u);
    for (DocWindow* doc : frame_->Documents())
        MarkDravelModified(&static_cast<DravelWindow*>(doc)->dravel);

    {
        ModalAnswers answers({MessageBoxDialog::ButtonName(idNo)});
        Key(frame_->ActiveDravelWindow()->Pane()->viewport(), Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_EQ(answers.texts.size(), 1u);
        EXPECT_TRUE(answers.texts[0].contains(QStringLiteral("2"))) << answers.texts[0].toStdString();
        EXPECT_EQ(frame_->Documents().size(), 2u);
    }
    {
        // A save query would show as a second dialog, cancelled.
        ModalAnswers answers({MessageBoxDialog::ButtonName(idYes)});
        Key(frame_->ActiveDravelWindow()->Pane()->viewport(), Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
        Pump(20);
        EXPECT_EQ(answers.texts.size(), 1u);
        EXPECT_TRUE(frame_->Documents().empty());
        EXPECT_TRUE(frame_->isVisible());
    }
    // With nothing modified the quit key asks nothing and ends the program.
    frame_->FrameCommand(100, false);
    Pump(10);
    ASSERT_EQ(frame_->Documents().size(), 1u);
    ModalAnswers answers({});
    Key(frame_, Qt::Key_F4, Qt::AltModifier | Qt::ShiftModifier);
    Pump(10);
    EXPECT_TRUE(answers.texts.empty());
    EXPECT_TRUE(frame_->Documents().empty());
    EXPECT_FALSE(frame_->isVisible());
}

// "保护" locks the advanced preferences and the lock is written at exit and
// read again by the next start; "不保护" opens it again the same way.
TEST_F(HiddenMenuWindowTest, TheProtectionIsKeptAcrossARestart)
{
    for (bool locked : {true, false}) {
        SCOPED_TRACE(locked);
        frame_ = Start();
        frame_->FrameCommand(locked ? 150 : 151, false);
        EXPECT_EQ(Prefs.morePrefsProtection, locked);
        app_->Done();
        app_.reset();
        const std::string ini = Slurp(dir_ / "vistrel" / "ZELMARTH.INI");
        EXPECT_NE(ini.find(std::string("\"More Prefs\" protection=") + (locked ? "true" : "false")), std::string::npos) << ini;
        Prefs.morePrefsProtection = !locked;
        frame_ = Start();
        EXPECT_EQ(Prefs.morePrefsProtection, locked);
        app_->Done();
        app_.reset();
    }
}

// The text-alignment item and the ids without an item only beep; the
// debugging switches do nothing at all.
TEST_F(HiddenMenuWindowTest, UnusedItemsBeepAndTheDebugSwitchesAreSilent)
{
    frame_ = Start();
    int beeps = 0;
    auto kept = GetServiceHooks().beep;
    GetServiceHooks().beep = [&] { ++beeps; };
    for (int32_t id : {152, 165, 190})
        frame_->FrameCommand(id, false);
    EXPECT_EQ(beeps, 3);
    for (int32_t id : {153, 154})
        frame_->FrameCommand(id, false);
    EXPECT_EQ(beeps, 3);
    GetServiceHooks().beep = kept;
}

} // namespace
} // namespace vistrel
