// Scripts in the real program, offscreen: File > New Script, a construction
// recorded from a drawing with the script window's buttons, undo cutting the
// script back, the script saved and opened again and played on new givens in
// other drawings step by step and fast; loops played to a chosen depth
// through the Loop dialog; Make Script on a selection.
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "platform/text_encoding.h"
#include "scripts/script_players.h"
#include "scripts/script_record.h"
#include "scripts/step_texts.h"
#include "shell/command_enabling.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/script_window.h"
#include "shell/win/qt_text.h"
#include "shell/win/template_dialog.h"
#include "platform/qt/qt_printer.h"
#include "shell/preferences.h"
#include "model/shell_hooks.h"
#include "commands/tools_palette.h"
#include "tests/shell/win/script_test_support.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

using namespace testing_frame;

constexpr int32_t cmNewDravel = 100, cmNewScript = 101, cmMidpoint = 402, cmUndo = 24325, cmRedo = 201,
                  cmMakeScript = 800, cmComment = 215;
constexpr int kStep = 20, kPlay = 21, kFast = 22, kRecord = 23, kStop = 24;

class ScriptWindowTest : public ScriptFrameTest {
protected:
    // Idle passes until the script's player has stopped.
    void RunPlayers(int passes = 20)
    {
        for (int i = 0; i < passes && ScriptPlayerCount > 0; ++i) {
            app_->RunIdleStep();
            Pump(2);
        }
    }
};

// A segment from two points and its midpoint, recorded into a script.
TEST_F(ScriptWindowTest, ARecordedConstructionIsSavedOpenedAndPlayedOnNewGivens)
{
    DravelWindow* first = OpenFrame();
    ASSERT_TRUE(first);
    const QPoint a(80, 250), b(280, 250);
    Activate(first);
    ChooseTool(first, 2);
    Click(Pane(first), a);
    Click(Pane(first), b);

    ScriptWindow* s = NewScript();
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->script);
    EXPECT_EQ(GbkToUtf8(s->Title()), "记录01.qds");
    // Nothing to play yet; a drawing is open, so Record is ready.
    EXPECT_EQ(s->script->buttonDisabled[smStep], 1);
    EXPECT_EQ(s->script->buttonDisabled[smRecord], 0);
    Press(s, kRecord);
    ASSERT_EQ(first->dravel.recordingScript, s->script);
    EXPECT_EQ(s->script->mode, smRecord);
    EXPECT_EQ(GbkToUtf8(s->TitlePane()->Text()), GbkToUtf8(ResString(2800)) + "绘图01.qdv");
    EXPECT_EQ(frame_->ActiveDravelWindow(), first);

    // The straightedge joins the two points; Construct > Midpoint halves it.
    ChooseTool(first, 4);
    Drag(Pane(first), a, {QPoint(180, 250)}, b);
    ASSERT_EQ(CountKind(first->dravel, okStraight), 1);
    EXPECT_EQ(s->script->stepCount, 1);
    EXPECT_EQ(s->script->stepsHeaderLine, 5);   // two givens
    ChooseTool(first, 1);
    Click(Pane(first), QPoint(180, 250));
    ASSERT_TRUE(Choose(cmMidpoint));
    EXPECT_EQ(s->script->stepCount, 2);
    EXPECT_EQ(s->script->steps[2]->kind, skMidpoint);

    // Undo during recording takes the step back out of the script; Redo returns it.
    ASSERT_TRUE(Choose(cmUndo));
    EXPECT_EQ(CountKind(first->dravel, okPoint), 2);
    EXPECT_EQ(s->script->stepCount, 1);
    ASSERT_TRUE(Choose(cmRedo));
    EXPECT_EQ(s->script->stepCount, 2);
    // Undone to the start of the recording, the script is empty and still
    // records; undo past that start stops the recording.
    ASSERT_TRUE(Choose(cmUndo));
    EXPECT_EQ(s->script->stepCount, 1);
    ASSERT_TRUE(Choose(cmUndo));
    EXPECT_EQ(CountKind(first->dravel, okStraight), 0);
    EXPECT_EQ(s->script->stepCount, 0);
    EXPECT_EQ(s->script->stepsHeaderLine, 1);
    EXPECT_EQ(first->dravel.recordingScript, s->script);
    ASSERT_TRUE(Choose(cmUndo));
    EXPECT_EQ(CountKind(first->dravel, okPoint), 1);
    EXPECT_EQ(first->dravel.recordingScript, nullptr);
    EXPECT_EQ(s->script->dravel, nullptr);
    ASSERT_TRUE(Choose(cmRedo));
    ASSERT_TRUE(Choose(cmRedo));
    EXPECT_EQ(CountKind(first->dravel, okStraight), 1);
    EXPECT_EQ(s->script->stepCount, 0);   // nothing comes back into a script no longer recording
    ASSERT_TRUE(Choose(cmUndo));           // the segment goes again: the next script makes its own

    // Recorded again from the start, and stopped.
    ScriptWindow* script = NewScript();
    ASSERT_TRUE(script);
    Press(script, kRecord);
    ASSERT_EQ(first->dravel.recordingScript, script->script);
    ChooseTool(first, 4);
    Drag(Pane(first), a, {QPoint(180, 250)}, b);
    ChooseTool(first, 1);
    Click(Pane(first), QPoint(130, 250));
    ASSERT_TRUE(Choose(cmMidpoint));
    ASSERT_EQ(script->script->stepCount, 2);
    Press(script, kStop);
    EXPECT_EQ(first->dravel.recordingScript, nullptr);
    EXPECT_EQ(script->script->mode, smIdle);
    // The selected midpoint is remembered as the script's last selection.
    ASSERT_EQ(script->script->stepCount, 3);
    EXPECT_EQ(script->script->steps[3]->kind, skSelectObjects);
    EXPECT_EQ(script->script->buttonDisabled[smStep], 0);
    EXPECT_EQ(script->script->buttonDisabled[smRecord], 1);
    EXPECT_TRUE(script->IsModified());

    // The step list shows the givens, the separator and the steps.
    const QImage listed = script->StepList()->Pixels();
    const int lh = script->StepList()->lineHeight;
    auto inkedRow = [&](int line) {
        for (int y = (line - 1) * lh; y < line * lh; ++y)
            for (int x = 0; x < listed.width(); ++x)
                if (QColor(listed.pixel(x, y)) != QColor(Qt::white))
                    return true;
        return false;
    };
    for (int line = 1; line <= 8; ++line)
        EXPECT_TRUE(inkedRow(line)) << line;
    EXPECT_FALSE(inkedRow(9));

    // Saved, closed and opened again.
    chosenName = PathOf("segment.qds");
    Activate(script);
    script->Command(cmSave, false);
    ASSERT_TRUE(std::filesystem::exists(chosenName));
    EXPECT_FALSE(script->IsModified());
    EXPECT_EQ(GbkToUtf8(script->Title()), "Segment.qds");
    script->parentWidget()->close();
    Pump();
    ASSERT_TRUE(frame_->OpenDocumentFile(chosenName, false));
    Pump();
    auto* opened = qobject_cast<ScriptWindow*>(frame_->ActiveDocument());
    ASSERT_TRUE(opened);
    ASSERT_EQ(opened->script->stepCount, 3);
    EXPECT_EQ(opened->script->stepsHeaderLine, 5);

    // Step by step on two new points of another drawing.
    DravelWindow* second = NewDrawing();
    ASSERT_TRUE(second);
    const QPoint p(100, 100), q(300, 200);
    PointsSelected(second, {p, q});
    ASSERT_EQ(SelectionCount(), 2);
    int presses = 0;
    while (presses < 10) {
        Press(opened, kStep);
        ++presses;
        RunPlayers();
        ASSERT_EQ(ScriptPlayerCount, 0);
        if (!opened->script->dravel)
            break;
        // Paused at the step reached, the step shown.
        EXPECT_EQ(opened->script->mode, smIdle);
        EXPECT_EQ(opened->script->buttonDisabled[smStop], 0);
    }
    // One press matches the givens, one plays each of the three steps.
    EXPECT_EQ(presses, 4);
    EXPECT_EQ(CountKind(second->dravel, okStraight), 1);
    EXPECT_EQ(CountKind(second->dravel, okPoint), 3);
    GeoObject* mid = PointNear(second->dravel, 200, 150);
    ASSERT_TRUE(mid);
    EXPECT_EQ(mid->construction, ckMidpoint);
    EXPECT_TRUE(IsSelected(mid));

    // Fast on a third drawing plays to the end in one idle pass.
    DravelWindow* third = NewDrawing();
    ASSERT_TRUE(third);
    PointsSelected(third, {QPoint(60, 300), QPoint(260, 100)});
    Press(opened, kFast);
    EXPECT_EQ(frame_->ActiveDravelWindow(), third);
    ASSERT_EQ(ScriptPlayerCount, 1);
    app_->RunIdleStep();
    EXPECT_EQ(ScriptPlayerCount, 0);
    EXPECT_EQ(opened->script->dravel, nullptr);
    EXPECT_EQ(CountKind(third->dravel, okStraight), 1);
    ASSERT_TRUE(PointNear(third->dravel, 160, 200));
    EXPECT_EQ(PointNear(third->dravel, 160, 200)->construction, ckMidpoint);
    // The new objects are drawn.
    EXPECT_NE(QColor(third->Pane()->Backing().Image().pixel(160, 200)), QColor(Qt::white));
}

// Givens selected in an order their types refuse, or too few, are told.
TEST_F(ScriptWindowTest, PlaybackRefusesASelectionThatDoesNotMatchTheGivens)
{
    DravelWindow* w = OpenFrame();
    ASSERT_TRUE(w);
    // A script of a midpoint on one segment.
    const QPoint a(80, 250), b(280, 250);
    Activate(w);
    ChooseTool(w, 2);
    Click(Pane(w), a);
    Click(Pane(w), b);
    ChooseTool(w, 4);
    Drag(Pane(w), a, {QPoint(180, 250)}, b);
    ScriptWindow* s = NewScript();
    ASSERT_TRUE(s);
    Press(s, kRecord);
    ChooseTool(w, 1);
    Click(Pane(w), QPoint(180, 250));
    ASSERT_TRUE(Choose(cmMidpoint));
    Press(s, kStop);
    ASSERT_EQ(s->script->stepsHeaderLine, 4);   // the segment is the one given

    test::RecordingMessageBox box;
    // A point where the segment should be.
    Click(Pane(w), a);
    Press(s, kStep);
    RunPlayers();
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.shown()[0].title, ResString(1610));
    EXPECT_EQ(s->script->dravel, nullptr);
    // Nothing selected.
    Click(Pane(w), QPoint(400, 30));
    Press(s, kStep);
    RunPlayers();
    ASSERT_EQ(box.shown().size(), 2u);
    EXPECT_EQ(box.shown()[1].title, ResString(1600));
    EXPECT_EQ(CountKind(w->dravel, okPoint), 3);
}

// A script of a segment and its midpoint that loops on the first point and
// the midpoint: each depth halves the segment again.
TEST_F(ScriptWindowTest, ALoopPlaysToTheDepthChosenInTheLoopDialog)
{
    DravelWindow* w = OpenFrame();
    ASSERT_TRUE(w);
    const QPoint a(40, 250), b(360, 250);
    Activate(w);
    ChooseTool(w, 2);
    Click(Pane(w), a);
    Click(Pane(w), b);
    ScriptWindow* s = NewScript();
    ASSERT_TRUE(s);
    Press(s, kRecord);
    ChooseTool(w, 4);
    Drag(Pane(w), a, {QPoint(200, 250)}, b);
    ChooseTool(w, 1);
    Click(Pane(w), QPoint(120, 250));
    ASSERT_TRUE(Choose(cmMidpoint));
    // The loop: the first point and the midpoint stand for the two givens.
    Click(Pane(w), a);
    Click(Pane(w), QPoint(200, 250), Qt::ShiftModifier);
    ASSERT_EQ(SelectionCount(), 2);
    Press(s, kPlay);
    EXPECT_EQ(s->script->mode, smRecord);
    ASSERT_EQ(s->script->stepCount, 3);
    EXPECT_EQ(s->script->steps[3]->kind, skLoop);
    EXPECT_TRUE(s->script->hasLoop);
    Press(s, kStop);

    for (int depth = 1; depth <= 3; ++depth) {
        DravelWindow* d = NewDrawing();
        ASSERT_TRUE(d);
        const double x0 = 20, x1 = 420, y = 100;
        PointsSelected(d, {QPoint(static_cast<int>(x0), static_cast<int>(y)), QPoint(static_cast<int>(x1), static_cast<int>(y))});
        QString estimate;
        AnswerModal(TemplateDialog::ControlName(1), [&](QWidget* dialog) {
            auto* edit = dialog->findChild<QLineEdit*>(TemplateDialog::ControlName(105));
            ASSERT_TRUE(edit) << dialog->metaObject()->className() << " " << dialog->windowTitle().toStdString();
            edit->setText(QString::number(depth));
            if (auto* text = dialog->findChild<QWidget*>(TemplateDialog::ControlName(106)))
                estimate = text->property("text").toString();
        });
        Press(s, kFast);
        RunPlayers();
        EXPECT_EQ(ScriptPlayerCount, 0);
        EXPECT_EQ(LastLoopDepth, depth);
        // Two steps at every depth from 0 to the chosen one.
        EXPECT_TRUE(estimate.contains(QString::number(2 * (depth + 1)))) << estimate.toStdString();
        EXPECT_EQ(CountKind(d->dravel, okStraight), depth + 1) << depth;
        EXPECT_EQ(CountKind(d->dravel, okPoint), 2 + depth + 1) << depth;
        for (int k = 0; k <= depth; ++k) {
            const double x = x0 + (x1 - x0) / std::pow(2.0, k + 1);
            GeoObject* m = PointNear(d->dravel, x, y);
            ASSERT_TRUE(m) << depth << " " << k;
            EXPECT_EQ(m->construction, ckMidpoint);
        }
    }
}

TEST_F(ScriptWindowTest, TheLoopEstimateCountsEveryDepth)
{
    bool ok = false;
    EXPECT_EQ(EstimateLoopObjects(5, 2, 3), 75);
    EXPECT_EQ(EstimateLoopObjects(5, 2, 0), 5);
    EXPECT_EQ(EstimateLoopObjects(1, 10, 4), 0);   // 11111 passes the limit
    const std::string text = LoopEstimateText(" ^0 \"^1\" ^2 ^3", 3, "s", 5, 2, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(text, " 3 \"s\" " + ResString(2279) + "75 ");
    LoopEstimateText(" ^0 ^2 ^3", 14, "s", 1, 2, ok);
    EXPECT_FALSE(ok);
}

// Make Script on a segment and its midpoint: the segment's points are
// visible and not selected, so the segment is the given; with the points
// selected too they are the givens and the segment is a step.
TEST_F(ScriptWindowTest, MakeScriptTurnsTheSelectionIntoGivensAndSteps)
{
    DravelWindow* w = OpenFrame();
    ASSERT_TRUE(w);
    const QPoint a(80, 250), b(280, 250);
    Activate(w);
    ChooseTool(w, 2);
    Click(Pane(w), a);
    Click(Pane(w), b);
    ChooseTool(w, 4);
    Drag(Pane(w), a, {QPoint(180, 250)}, b);
    ChooseTool(w, 1);
    Click(Pane(w), QPoint(130, 250));
    ASSERT_TRUE(Choose(cmMidpoint));
    Click(Pane(w), QPoint(130, 250));
    Click(Pane(w), QPoint(180, 250), Qt::ShiftModifier);
    ASSERT_EQ(SelectionCount(), 2);

    ASSERT_TRUE(Choose(cmMakeScript));
    auto* made = qobject_cast<ScriptWindow*>(frame_->ActiveDocument());
    ASSERT_TRUE(made);
    Script& one = *made->script;
    EXPECT_EQ(one.stepsHeaderLine, 4);
    ASSERT_EQ(one.stepCount, 1);
    EXPECT_EQ(one.steps[1]->kind, skMidpoint);
    EXPECT_EQ(one.objects[one.steps[1]->refs()[1]].typeId, tiSegment);
    EXPECT_TRUE(one.objects[one.steps[1]->refs()[1]].isGiven);
    // It ends idle and unbound, untitled and modified, ready to play.
    EXPECT_EQ(one.dravel, nullptr);
    EXPECT_EQ(w->dravel.recordingScript, nullptr);
    EXPECT_EQ(one.buttonDisabled[smFast], 0);
    EXPECT_TRUE(made->IsModified());

    Activate(w);
    Click(Pane(w), a);
    Click(Pane(w), b, Qt::ShiftModifier);
    Click(Pane(w), QPoint(130, 250), Qt::ShiftModifier);
    Click(Pane(w), QPoint(180, 250), Qt::ShiftModifier);
    ASSERT_EQ(SelectionCount(), 4);
    ASSERT_TRUE(Choose(cmMakeScript));
    auto* both = qobject_cast<ScriptWindow*>(frame_->ActiveDocument());
    ASSERT_TRUE(both);
    ASSERT_NE(both, made);
    Script& two = *both->script;
    EXPECT_EQ(two.stepsHeaderLine, 5);
    ASSERT_EQ(two.stepCount, 2);
    EXPECT_EQ(two.steps[1]->kind, skStraight);
    EXPECT_EQ(two.steps[2]->kind, skMidpoint);
    for (int16_t i = 1; i <= two.objectCount; ++i)
        if (two.objects[i].isGiven) {
            EXPECT_EQ(two.objects[i].typeId, tiPoint);
        }

    // Played on two points of a new drawing it builds what it was made from.
    DravelWindow* d = NewDrawing();
    PointsSelected(d, {QPoint(100, 100), QPoint(300, 100)});
    Press(both, kFast);
    RunPlayers();
    EXPECT_EQ(CountKind(d->dravel, okStraight), 1);
    ASSERT_TRUE(PointNear(d->dravel, 200, 100));

    // Free points alone make no script.
    test::RecordingMessageBox box;
    DravelWindow* loose = NewDrawing();
    PointsSelected(loose, {QPoint(100, 300), QPoint(300, 300)});
    ASSERT_EQ(SelectionCount(), 2);
    const size_t before = frame_->Documents().size();
    ASSERT_TRUE(Choose(cmMakeScript));
    EXPECT_EQ(frame_->Documents().size(), before);
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.shown()[0].text, ResString(1153));
}

// The comment pane's prompt is only a prompt: it is never saved.
TEST_F(ScriptWindowTest, TheCommentPromptIsNotSavedAsTheComment)
{
    DravelWindow* w = OpenFrame();
    ASSERT_TRUE(w);
    ScriptWindow* s = NewScript();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Comment()->height_, 4);
    s->Command(cmComment, false);
    EXPECT_EQ(s->Comment()->lines, 3);
    EXPECT_EQ(ToGbk(s->Comment()->Edit()->toPlainText()), ResString(209));
    EXPECT_EQ(s->Comment()->Comment(), "");
    chosenName = PathOf("empty.qds");
    s->Command(cmSave, false);
    ASSERT_TRUE(std::filesystem::exists(chosenName));
    std::ifstream in(chosenName, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find(ResString(209)), std::string::npos);
    EXPECT_EQ(bytes.substr(22, 4), std::string(4, '\0'));   // no comment bytes

    // A comment typed over the prompt is saved and marks the script modified.
    s->Comment()->Edit()->setPlainText(FromGbk("abc"));
    EXPECT_TRUE(s->IsModified());
    s->Command(cmSave, false);
    std::ifstream again(chosenName, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved.substr(26, 3), "abc");
    // Hiding the pane again takes nothing of the user's text away.
    s->Command(cmComment, false);
    EXPECT_EQ(s->Comment()->height_, 4);
    EXPECT_EQ(s->Comment()->Comment(), "abc");
}

// A save that cannot be written leaves the script modified, and the user is told.
TEST_F(ScriptWindowTest, AFailedSaveKeepsTheScriptModified)
{
    DravelWindow* w = OpenFrame();
    ASSERT_TRUE(w);
    ScriptWindow* s = NewScript();
    ASSERT_TRUE(s);
    s->Comment()->Edit()->setPlainText(FromGbk("x"));
    ASSERT_TRUE(s->IsModified());
    test::RecordingMessageBox box;
    chosenName = PathOf("missing-folder/s.qds");
    s->Command(cmSave, false);
    EXPECT_TRUE(s->IsModified());
    EXPECT_TRUE(s->state & dfUntitled);
    EXPECT_FALSE(box.shown().empty());
    EXPECT_FALSE(std::filesystem::exists(chosenName));
}

// A script of a segment, its midpoint and a circle about the midpoint
// through the second point, ready to play on two selected points of a new
// drawing.
class PlaybackTest : public ScriptWindowTest {
protected:
    void SetUp() override
    {
        ScriptWindowTest::SetUp();
        DravelWindow* w = OpenFrame();
        ASSERT_TRUE(w);
        const QPoint a(40, 250), b(360, 250);
        Activate(w);
        ChooseTool(w, 2);
        Click(Pane(w), a);
        Click(Pane(w), b);
        script_ = NewScript();
        ASSERT_TRUE(script_);
        Press(script_, kRecord);
        ChooseTool(w, 4);
        Drag(Pane(w), a, {QPoint(200, 250)}, b);
        ChooseTool(w, 1);
        Click(Pane(w), QPoint(120, 250));
        ASSERT_TRUE(Choose(cmMidpoint));
        ChooseTool(w, 3);
        ASSERT_EQ(w->dravel.tool, tkCompass);
        Drag(Pane(w), QPoint(200, 250), {QPoint(280, 250)}, b);
        ChooseTool(w, 1);
        Press(script_, kStop);
        ASSERT_EQ(script_->script->stepCount, 4);   // with the final selection
        drawing_ = NewDrawing();
        ASSERT_TRUE(drawing_);
        PointsSelected(drawing_, {QPoint(40, 100), QPoint(360, 100)});
    }
    void TearDown() override
    {
        GetShellHooks().tickCount = savedClock_;
        ScriptWindowTest::TearDown();
    }
    ScriptWindow* script_ = nullptr;
    DravelWindow* drawing_ = nullptr;
    Service<uint32_t()> savedClock_{"tickCount"};
};

TEST_F(PlaybackTest, EscStopsAFastPlaybackWhereItIs)
{
    Press(script_, kFast);
    ASSERT_EQ(ScriptPlayerCount, 1);
    QApplication::postEvent(frame_, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QApplication::postEvent(frame_, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
    app_->RunIdleStep();
    EXPECT_EQ(ScriptPlayerCount, 0);
    // Paused at the step reached: still bound, Stop ready to end it.
    ASSERT_EQ(script_->script->dravel, &drawing_->dravel);
    const int16_t reached = script_->script->topFrame->position;
    EXPECT_GE(reached, 1);
    EXPECT_LT(reached, 4);
    EXPECT_EQ(script_->script->mode, smIdle);
    EXPECT_EQ(CountKind(drawing_->dravel, okStraight), reached > 1 ? 1 : 0);
    EXPECT_EQ(CountKind(drawing_->dravel, okCircle), 0);
    // Fast again goes on from there to the end.
    Press(script_, kFast);
    RunPlayers();
    EXPECT_EQ(script_->script->dravel, nullptr);
    EXPECT_EQ(CountKind(drawing_->dravel, okStraight), 1);
    EXPECT_EQ(CountKind(drawing_->dravel, okPoint), 3);
    EXPECT_EQ(CountKind(drawing_->dravel, okCircle), 1);
}

TEST_F(PlaybackTest, PlayWaitsTheDelayOfTheClockBetweenSteps)
{
    uint32_t now = 1000;
    GetShellHooks().tickCount = [&now] { return now += 100; };
    Prefs.scriptDelay = 1500;
    Press(script_, kPlay);
    ASSERT_EQ(ScriptPlayerCount, 1);
    const uint32_t start = now;
    app_->RunIdleStep();
    // The givens matched, then the wait; the player goes on.
    EXPECT_EQ(ScriptPlayerCount, 1);
    EXPECT_EQ(script_->script->topFrame->position, 1);
    EXPECT_GE(now - start, 1500u);
    EXPECT_EQ(GbkToUtf8(script_->TitlePane()->Text()), GbkToUtf8(ResString(2801)) + GbkToUtf8(drawing_->Title()));
    app_->RunIdleStep();
    EXPECT_EQ(script_->script->topFrame->position, 2);
    EXPECT_EQ(CountKind(drawing_->dravel, okStraight), 1);
    // Stop pauses it at the step reached; a second Stop ends the playback.
    Press(script_, kStop);
    EXPECT_EQ(ScriptPlayerCount, 0);
    EXPECT_EQ(script_->script->topFrame->position, 2);
    EXPECT_EQ(script_->script->buttonDisabled[smStop], 0);
    Press(script_, kStop);
    EXPECT_EQ(script_->script->dravel, nullptr);
    EXPECT_EQ(script_->script->topFrame->position, 0);
    EXPECT_EQ(script_->TitlePane()->Text(), "");
}

TEST_F(PlaybackTest, TheListingIsPrinted)
{
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) {
        if (std::getenv("VISTREL_REQUIRE_TOOLS"))
            FAIL() << "the test needs pdftotext";
        GTEST_SKIP() << "pdftotext is not installed";
    }
    const std::string pdf = PathOf("listing.pdf");
    app_->PrinterDevice()->SetOutputFile(QString::fromStdString(pdf));
    // A comment line far wider than the page.
    QString comment;
    for (int i = 1; i <= 60; ++i)
        comment += QString("w%1 ").arg(i, 2, 10, QChar('0'));
    script_->Comment()->Edit()->setPlainText(comment.trimmed());
    test::RecordingMessageBox box;
    script_->Command(110, false);
    Pump();
    EXPECT_TRUE(box.shown().empty());
    const std::string out = pdf + ".txt";
    ASSERT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + out + "' 2>/dev/null").c_str()), 0);
    std::ifstream in(out, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The title line and the steps' lines are in the printed text.
    EXPECT_NE(text.find(GbkToUtf8(script_->Title())), std::string::npos) << text;
    EXPECT_NE(text.find("---------------"), std::string::npos) << text;
    // The comment is wrapped to the page, not cut at its edge.
    EXPECT_NE(text.find("w01"), std::string::npos) << text;
    EXPECT_NE(text.find("w60"), std::string::npos) << text;
    EXPECT_GT(text.find("w60"), text.find('\n', text.find("w01"))) << text;

    // An empty script has nothing to print.
    ScriptWindow* empty = NewScript();
    ASSERT_TRUE(empty);
    empty->Command(110, false);
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.shown()[0].text, ResString(1161));
}

// Print options: the numbers of the script, the page count, the choices
// handed over by OK and not by Cancel, and Print from the dialog.
TEST_F(PlaybackTest, ThePrintOptionsDialogChoosesWhatTheListingIncludes)
{
    const std::string pdf = PathOf("options.pdf");
    app_->PrinterDevice()->SetOutputFile(QString::fromStdString(pdf));
    Prefs.scriptPrintOptions = spoTitle | spoComments;
    std::string steps, pages, title;
    QImage withTitle, withoutTitle;
    AnswerModal(TemplateDialog::ControlName(2), [&](QWidget* w) {
        auto* d = static_cast<TemplateDialog*>(w);
        steps = GbkToUtf8(d->GetItemText(111));
        pages = GbkToUtf8(d->GetItemText(113));
        title = GbkToUtf8(d->GetItemText(112));
        withTitle = d->Control(110)->grab().toImage();
        d->SetItemCheck(106, false);
        withoutTitle = d->Control(110)->grab().toImage();
    });
    script_->Command(109, false);
    Pump();
    EXPECT_EQ(title, GbkToUtf8(script_->Title()));
    EXPECT_EQ(steps.substr(0, steps.find('\n')), "总步数: 4");
    EXPECT_EQ(pages, "页数: 1");
    EXPECT_NE(withTitle, withoutTitle);
    // Cancel hands nothing over.
    EXPECT_EQ(Prefs.scriptPrintOptions, spoTitle | spoComments);

    AnswerModal(TemplateDialog::ControlName(1), [&](QWidget* w) {
        auto* d = static_cast<TemplateDialog*>(w);
        d->SetItemCheck(106, false);
        d->SetItemCheck(109, true);
    });
    script_->Command(109, false);
    Pump();
    EXPECT_EQ(Prefs.scriptPrintOptions, spoComments | spoExtraSpace);
    EXPECT_FALSE(std::filesystem::exists(pdf));

    AnswerModal(TemplateDialog::ControlName(103));
    script_->Command(109, false);
    Pump();
    EXPECT_TRUE(std::filesystem::exists(pdf));
}

// Record needs a drawing to record into: the buttons follow the first
// drawing window opening and the last one closing.
TEST_F(ScriptWindowTest, RecordIsReadyOnlyWhileADrawingWindowIsOpen)
{
    DravelWindow* w = OpenFrame();
    ASSERT_TRUE(w);
    w->closeApproved = true;
    w->parentWidget()->close();
    Pump();
    ASSERT_EQ(DravelWindow::DravelWindowCount, 0);
    ScriptWindow* s = NewScript();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->script->buttonDisabled[smRecord], 1);
    test::RecordingMessageBox box;
    Press(s, kRecord);   // refused with a beep: nothing bound
    EXPECT_EQ(s->script->dravel, nullptr);
    DravelWindow* d = NewDrawing();
    ASSERT_TRUE(d);
    EXPECT_EQ(s->script->buttonDisabled[smRecord], 0);
    d->closeApproved = true;
    d->parentWidget()->close();
    Pump();
    EXPECT_EQ(s->script->buttonDisabled[smRecord], 1);
    EXPECT_TRUE(box.shown().empty());
}

// A second script recording into a drawing asks first; OK ends the other
// recording, which keeps what it had recorded.
TEST_F(ScriptWindowTest, AnotherScriptRecordingIntoTheDrawingIsAskedToGiveWay)
{
    DravelWindow* w = OpenFrame();
    ASSERT_TRUE(w);
    const QPoint a(80, 250), b(280, 250);
    Activate(w);
    ChooseTool(w, 2);
    Click(Pane(w), a);
    Click(Pane(w), b);
    ScriptWindow* one = NewScript();
    Press(one, kRecord);
    ChooseTool(w, 4);
    Drag(Pane(w), a, {QPoint(180, 250)}, b);
    ASSERT_EQ(one->script->stepCount, 1);
    ScriptWindow* two = NewScript();
    test::RecordingMessageBox box(idCancel);
    Press(two, kRecord);
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.shown()[0].title, ResString(1618));
    EXPECT_EQ(w->dravel.recordingScript, one->script);
    EXPECT_EQ(two->script->mode, smStop);
    box.Answer(idOk);
    Press(two, kRecord);
    EXPECT_EQ(w->dravel.recordingScript, two->script);
    EXPECT_EQ(one->script->dravel, nullptr);
    EXPECT_EQ(one->script->mode, smIdle);
    EXPECT_GE(one->script->stepCount, 1);
    EXPECT_EQ(one->script->buttonDisabled[smFast], 0);
}

// Make Script with Shift goes on recording; undo takes back what is
// recorded after it, and undoing the action before it keeps the made step.
TEST_F(ScriptWindowTest, MakeScriptWithShiftGoesOnRecording)
{
    DravelWindow* w = OpenFrame();
    ASSERT_TRUE(w);
    const QPoint a(80, 250), b(280, 250);
    Activate(w);
    ChooseTool(w, 2);
    Click(Pane(w), a);
    Click(Pane(w), b);
    ChooseTool(w, 4);
    Drag(Pane(w), a, {QPoint(180, 250)}, b);
    ChooseTool(w, 1);
    Click(Pane(w), QPoint(130, 250));
    ASSERT_TRUE(Choose(cmMidpoint));
    Click(Pane(w), QPoint(130, 250));
    Click(Pane(w), QPoint(180, 250), Qt::ShiftModifier);
    ShiftDown = 1;
    w->Command(cmMakeScript, false);
    ShiftDown = 0;
    Pump();
    auto* made = qobject_cast<ScriptWindow*>(frame_->ActiveDocument());
    ASSERT_TRUE(made);
    ASSERT_EQ(w->dravel.recordingScript, made->script);
    EXPECT_EQ(made->script->mode, smRecord);
    ASSERT_EQ(made->script->stepCount, 1);
    EXPECT_EQ(made->script->buttonDisabled[smPlay], 0);   // the Loop button

    Activate(w);
    ChooseTool(w, 3);
    Drag(Pane(w), QPoint(180, 250), {QPoint(230, 250)}, b);
    EXPECT_EQ(CountKind(w->dravel, okCircle), 1);
    EXPECT_EQ(made->script->stepCount, 2);
    ASSERT_TRUE(Choose(cmUndo));
    EXPECT_EQ(made->script->stepCount, 1);
    ASSERT_TRUE(Choose(cmUndo));
    EXPECT_EQ(made->script->stepCount, 1);
    EXPECT_EQ(w->dravel.recordingScript, nullptr);
}

// Measurements whose parents' order matters (the angle's vertex, a ratio's
// numerator) come out of Make Script as they come out of the recorder: each
// script played on new points gives the values measured there directly.
class MeasuredScriptTest : public ScriptWindowTest {
protected:
    static constexpr int cmDistance = 601, cmAngle = 608, cmRatio = 611, cmSelectAll = 211;
    // Segments a-b and b-c, the angle abc, the distance a-c and the ratio ab : bc.
    void Measure(DravelWindow* w, QPoint a, QPoint b, QPoint c)
    {
        Activate(w);
        ChooseTool(w, 4);
        Drag(Pane(w), a, {(a + b) / 2}, b);
        Drag(Pane(w), b, {(b + c) / 2}, c);
        ChooseTool(w, 1);
        auto select = [&](std::vector<QPoint> at, int command) {
            Click(Pane(w), QPoint(500, 10));
            bool first = true;
            for (QPoint p : at) {
                Click(Pane(w), p, first ? Qt::NoModifier : Qt::ShiftModifier);
                first = false;
            }
            ASSERT_EQ(SelectionCount(), static_cast<int>(at.size()));
            ASSERT_TRUE(Choose(command));
        };
        select({a, b, c}, cmAngle);
        select({a, c}, cmDistance);
        select({(a + b) / 2, (b + c) / 2}, cmRatio);
    }
    static std::map<int, double> Values(const Dravel& d)
    {
        std::map<int, double> values;
        for (GeoObject* o = d.objects; o; o = o->next)
            if (o->kind == okText && AsText(o)->isMeasurement)
                values[AsMeasurement(o)->measureKind] = AsMeasurement(o)->value;
        return values;
    }
    void ExpectPlayedAsMeasured(ScriptWindow* s, const std::map<int, double>& expected)
    {
        DravelWindow* d = NewDrawing();
        ASSERT_TRUE(d);
        PointsSelected(d, {p_, q_, r_});
        ASSERT_EQ(SelectionCount(), 3);
        Press(s, kFast);
        RunPlayers();
        const std::map<int, double> played = Values(d->dravel);
        ASSERT_EQ(played.size(), expected.size());
        for (const auto& [kind, value] : expected)
            EXPECT_NEAR(played.at(kind), value, 1e-6) << "measure kind " << kind;
    }
    const QPoint a_{100, 300}, b_{260, 300}, c_{200, 150};
    const QPoint p_{60, 120}, q_{300, 260}, r_{120, 330};
};

TEST_F(MeasuredScriptTest, MadeAndRecordedScriptsMeasureWhatTheirGivensMeasure)
{
    DravelWindow* w = OpenFrame();
    ASSERT_TRUE(w);
    DravelWindow* direct = NewDrawing();
    ASSERT_TRUE(direct);
    PointsSelected(direct, {p_, q_, r_});
    Measure(direct, p_, q_, r_);
    const std::map<int, double> expected = Values(direct->dravel);
    ASSERT_EQ(expected.size(), 3u);
    ASSERT_TRUE(expected.count(mkAngle) && expected.count(mkDistance) && expected.count(mkSegmentRatio));

    PointsSelected(w, {a_, b_, c_});
    ScriptWindow* recorded = NewScript();
    ASSERT_TRUE(recorded);
    Press(recorded, kRecord);
    ASSERT_EQ(w->dravel.recordingScript, recorded->script);
    Measure(w, a_, b_, c_);
    Press(recorded, kStop);
    ExpectPlayedAsMeasured(recorded, expected);

    Activate(w);
    ASSERT_TRUE(Choose(cmSelectAll));
    ASSERT_TRUE(Choose(cmMakeScript));
    auto* made = qobject_cast<ScriptWindow*>(frame_->ActiveDocument());
    ASSERT_TRUE(made);
    ASSERT_NE(made, recorded);
    ExpectPlayedAsMeasured(made, expected);
}

} // namespace
} // namespace vistrel
