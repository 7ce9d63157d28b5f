// The frame's command routing in the real program, offscreen: what the
// start-up loads for the commands, Shift with an entry of the Work popup's
// window list, commands that arrive before the menus caught up with the
// selection, and Open All stopped by a click.
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include <functional>
#include <set>

#include "commands/calculations.h"
#include "commands/expression_engine.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "shell/command_enabling.h"
#include "shell/menu_model.h"
#include "model/services_hooks.h"
#include "scripts/script_players.h"
#include "shell/app_globals.h"
#include "shell/win/calculator_dialog.h"
#include "shell/win/qt_text.h"
#include "shell/win/template_dialog.h"
#include "shell/window_menu.h"
#include "tests/shell/win/script_test_support.h"
#include "tests/shell/win/window_test_helpers.h"

namespace vistrel {
namespace {

using namespace testing_frame;

class FrameCommandsWindowTest : public RealFrameTest {
protected:
    static void TypeInto(QWidget* dialog, const char* chars)
    {
        for (const char* c = chars; *c; ++c) {
            QWidget* target = QApplication::focusWidget() && dialog->isAncestorOf(QApplication::focusWidget())
                                  ? QApplication::focusWidget()
                                  : dialog;
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(*c)));
            QApplication::sendEvent(target, &press);
        }
    }
    static GeoObject* NewestCalculation(const Dravel& d)
    {
        for (GeoObject* o = d.objects; o; o = o->next)
            if (IsCalculation(o))
                return o;
        return nullptr;
    }
};

// The calculator's precedence is the one of the program's resource table,
// which the start-up loads: a table that took x as low as + is replaced.
TEST_F(FrameCommandsWindowTest, the_start_up_loads_the_calculators_precedence_from_its_table)
{
    ASSERT_TRUE(LoadExpressionActions());
    for (int c = 0; c < kActionColumns; ++c) {
        ExpressionActions[rtMultiply][c] = ExpressionActions[rtAdd][c];
        ExpressionActions[rtDivide][c] = ExpressionActions[rtSubtract][c];
    }
    MainFrame* frame = Start();
    ASSERT_TRUE(frame);
    DravelWindow* w = frame->ActiveDravelWindow();
    ASSERT_TRUE(w);
    // The calculator runs its own loop; the first thing it does there is this.
    QTimer::singleShot(0, [] {
        auto* dlg = dynamic_cast<CalculatorDialog*>(PickDialog::Active());
        ASSERT_TRUE(dlg);
        TypeInto(dlg, "2+3*4-8/2");
        auto* ok = dlg->findChild<QAbstractButton*>(TemplateDialog::ControlName(1));
        ASSERT_TRUE(ok && ok->isEnabled());
        ok->click();
    });
    ASSERT_TRUE(ChooseMenuCommand(frame, 615));
    GeoObject* calc = NewestCalculation(w->dravel);
    ASSERT_TRUE(calc);
    EXPECT_DOUBLE_EQ(AsMeasurement(calc)->value, 10);
}

class SelectionRoutingWindowTest : public DrawingWindowTest {
protected:
    DravelWindow* Open()
    {
        Prefs.maximizeNewDravel = 0;
        DravelWindow* w = DrawingWindowTest::Open();
        GetServiceHooks().beep = [this] { ++beeps; };
        return w;
    }
    void TearDown() override
    {
        GetServiceHooks().beep = nullptr;
        DrawingWindowTest::TearDown();
    }
    static int Count(const Dravel& d, bool (*is)(const GeoObject*))
    {
        int n = 0;
        for (GeoObject* o = d.objects; o; o = o->next)
            n += is(o);
        return n;
    }
    static bool IsMidpoint(const GeoObject* o) { return o->construction == ckMidpoint; }
    static bool IsMeasured(const GeoObject* o) { return IsMeasurementText(o); }
    // The context menu at a place of the pane: the ids of its enabled commands.
    std::set<int32_t> ContextMenuCommands(DravelWindow* w, QPoint at)
    {
        std::set<int32_t> ids;
        QTimer::singleShot(0, [&ids] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu);
            std::function<void(QMenu*)> walk = [&](QMenu* m) {
                for (QAction* a : m->actions()) {
                    if (a->menu())
                        walk(a->menu());
                    else if (!a->isSeparator() && a->isEnabled())
                        ids.insert(a->data().toInt());
                }
            };
            walk(menu);
            menu->close();
        });
        QWidget* pane = w->Pane()->viewport();
        QMouseEvent press(QEvent::MouseButtonPress, at, pane->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        QApplication::sendEvent(pane, &press);
        Pump();
        return ids;
    }
    int beeps = 0;
};

// A command that reaches the frame before the menus caught up with a new
// selection runs when the new selection allows it, and beeps without doing
// anything when it does not.
TEST_F(SelectionRoutingWindowTest, a_command_after_a_selection_change_runs_only_when_the_new_selection_allows_it)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    const QPoint a(80, 250), b(280, 250), c(180, 100);
    MakePoints(w, {a, b, c});
    QWidget* pane = w->Pane()->viewport();
    Click(pane, a);
    Click(pane, b, Qt::ShiftModifier);
    ASSERT_TRUE(ChooseMenuCommand(frame_, 404));   // segment AB
    Click(pane, QPoint(180, 250));
    ASSERT_EQ(SelectionCount(), 1);
    ASSERT_EQ(SelectionChanged, 1);                // the idle step has not run
    frame_->FrameCommand(402, false);               // Midpoint: allowed for a segment
    EXPECT_EQ(Count(w->dravel, IsMidpoint), 1);
    EXPECT_EQ(beeps, 0);

    // The menus allow Distance for two points; three points do not.
    Click(pane, a);
    Click(pane, b, Qt::ShiftModifier);
    RefreshMenusForSelection();
    ASSERT_TRUE(FindMenuCommand(*MainMenu, 601)->IsEnabled());
    Click(pane, c, Qt::ShiftModifier);
    ASSERT_EQ(SelectionCount(), 3);
    ASSERT_EQ(SelectionChanged, 1);
    frame_->FrameCommand(601, false);
    EXPECT_EQ(Count(w->dravel, IsMeasured), 0);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(SelectionChanged, 0);
}

// The context menu leaves out what the new selection does not allow and
// offers what it does, though the idle step has not caught up yet.
TEST_F(SelectionRoutingWindowTest, the_context_menu_follows_a_selection_the_menus_have_not_caught_up_with)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    const QPoint a(80, 250), b(280, 250);
    MakePoints(w, {a, b});
    QWidget* pane = w->Pane()->viewport();
    Click(pane, a);
    Click(pane, b, Qt::ShiftModifier);
    ASSERT_TRUE(ChooseMenuCommand(frame_, 404));
    Click(pane, QPoint(180, 250));   // the segment
    ASSERT_EQ(SelectionChanged, 1);
    std::set<int32_t> offered = ContextMenuCommands(w, QPoint(400, 50));
    EXPECT_TRUE(offered.count(402));    // Midpoint
    EXPECT_FALSE(offered.count(404));   // a segment needs two points
    Click(pane, a);
    Click(pane, b, Qt::ShiftModifier);
    ASSERT_EQ(SelectionChanged, 1);
    offered = ContextMenuCommands(w, QPoint(400, 50));
    EXPECT_FALSE(offered.count(402));
    EXPECT_TRUE(offered.count(404));
}

class WorkMenuWindowTest : public ScriptFrameTest {
protected:
    // The frame started, its beeps counted.
    DravelWindow* Open()
    {
        DravelWindow* w = OpenFrame();
        GetServiceHooks().beep = [this] { ++beeps; };
        return w;
    }
    void TearDown() override
    {
        GetServiceHooks().beep = nullptr;
        ScriptFrameTest::TearDown();
    }
    static int CountStraights(const Dravel& d)
    {
        int n = 0;
        for (GeoObject* o = d.objects; o; o = o->next)
            n += o->kind == okStraight;
        return n;
    }
    // Two new points in the drawing, selected in this order.
    void TwoPointsSelected(DravelWindow* w, QPoint a, QPoint b)
    {
        MakePoints(w, {a, b});
        Click(Pane(w), QPoint(400, 20));
        Click(Pane(w), a);
        Click(Pane(w), b, Qt::ShiftModifier);
    }
    // The Work popup opened with Shift held or not.
    QMenu* OpenWorkMenu(bool shift)
    {
        // The keyboard's state as the last key left it; a key without a
        // command of its own stands for Shift alone.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : frame_;
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, shift ? Qt::ShiftModifier : Qt::NoModifier);
        QApplication::sendEvent(target, &key);
        QMenu* work = frame_->menuBar()->actions().at(mpWork)->menu();
        if (work)
            emit work->aboutToShow();
        QKeyEvent letGo(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier);
        QApplication::sendEvent(frame_, &letGo);
        return work;
    }
    QAction* EntryOf(QMenu* work, DocWindow* doc)
    {
        const QList<QMdiSubWindow*> made = frame_->Workspace()->subWindowList(QMdiArea::CreationOrder);
        const int place = static_cast<int>(made.indexOf(qobject_cast<QMdiSubWindow*>(doc->parentWidget())));
        return work && place >= 0 ? FindMenuAction(work, kFirstWindowCommand + place) : nullptr;
    }
    // The Work popup opened and the entry of this window chosen.
    void ChooseWindowEntry(DocWindow* doc, bool shift)
    {
        QAction* entry = EntryOf(OpenWorkMenu(shift), doc);
        ASSERT_TRUE(entry);
        entryText = entry->text();
        entry->trigger();
        Pump();
    }
    int beeps = 0;
    QString entryText;
};

// Shift with a script's entry in the Work popup plays the script fast on the
// current drawing, as its Fast button would; with a drawing's entry it only
// beeps, and without Shift an entry brings its window forward.
TEST_F(WorkMenuWindowTest, shift_with_a_scripts_entry_plays_it_fast_and_with_a_drawings_entry_beeps)
{
    DravelWindow* first = Open();
    ASSERT_TRUE(first);
    const QPoint a(80, 250), b(280, 250);
    TwoPointsSelected(first, a, b);
    ASSERT_TRUE(Choose(404));   // the segment through them
    Click(Pane(first), QPoint(180, 250));
    Click(Pane(first), a, Qt::ShiftModifier);
    Click(Pane(first), b, Qt::ShiftModifier);
    ASSERT_TRUE(Choose(800));
    auto* script = qobject_cast<ScriptWindow*>(frame_->ActiveDocument());
    ASSERT_TRUE(script);
    ASSERT_EQ(script->script->stepCount, 1);

    DravelWindow* second = NewDrawing();
    ASSERT_TRUE(second);
    TwoPointsSelected(second, QPoint(100, 100), QPoint(300, 200));
    ChooseWindowEntry(script, true);
    // The entry shows its mark in front of the title, the title whole.
    EXPECT_EQ(entryText, QStringLiteral("&1 》") + FromGbk(script->Title()));
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(frame_->ActiveDravelWindow(), second);
    for (int i = 0; i < 20 && ScriptPlayerCount > 0; ++i) {
        app_->RunIdleStep();
        Pump(2);
    }
    EXPECT_EQ(CountStraights(second->dravel), 1);
    EXPECT_EQ(script->script->dravel, nullptr);

    ChooseWindowEntry(first, true);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(frame_->ActiveDravelWindow(), second);
    EXPECT_EQ(CountStraights(first->dravel), 1);

    ChooseWindowEntry(first, false);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(frame_->ActiveDravelWindow(), first);
    ChooseWindowEntry(script, false);
    EXPECT_EQ(frame_->ActiveDocument(), script);
    EXPECT_EQ(CountStraights(first->dravel), 1);
    // With the script's own window active the entries follow Shift too.
    QAction* entry = EntryOf(OpenWorkMenu(true), script);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->text(), QStringLiteral("&1 》") + FromGbk(script->Title()));
    entry = EntryOf(OpenWorkMenu(false), script);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->text(), QStringLiteral("&1 ") + FromGbk(script->Title()));
}

} // namespace
} // namespace vistrel
