// Scripts as construction tools in the real program, offscreen: a recorded
// script saved into the tool folder, found by the folder scan, chosen from
// the seventh palette button's menu and used by pointing and clicking in a
// new drawing; the hover previews taken back whole; undo of a use; the scan
// over a folder with good, damaged and other files.
#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QAbstractButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <cmath>
#include <cstdio>

#include "commands/commands_services.h"
#include "commands/tools_palette.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/payload_records.h"
#include "model/messages.h"
#include "model/type_tree.h"
#include "model/undo_records.h"
#include "platform/text_encoding.h"
#include "scripts/script_record.h"
#include "shell/preferences.h"
#include "shell/script_tool.h"
#include "shell/script_tool_menu.h"
#include "platform/key_state.h"
#include "shell/status_prompt.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/status_panel.h"
#include "shell/win/qt_text.h"
#include "shell/win/template_dialog.h"
#include "shell/win/script_tool_window.h"
#include "shell/win/script_window.h"
#include "shell/win/tools_palette_widget.h"
#include "tests/shell/win/script_test_support.h"

namespace vistrel {
namespace {

using namespace testing_frame;
namespace fs = std::filesystem;

constexpr int32_t cmMidpoint = 402, cmUndo = 24325;

// The objects of the drawing, without the tool's own try of the moment.
int CountKind(const Dravel& d, uint8_t kind)
{
    int n = 0;
    for (GeoObject* o = d.objects; o; o = o->next)
        n += o->kind == kind && o->scriptToolObject == 0;
    return n;
}

int CountObjects(const Dravel& d)
{
    int n = 0;
    for (GeoObject* o = d.objects; o; o = o->next)
        ++n;
    return n;
}

bool Inked(const QImage& image, QPoint p, int radius = 2)
{
    for (int y = p.y() - radius; y <= p.y() + radius; ++y)
        for (int x = p.x() - radius; x <= p.x() + radius; ++x)
            if (image.rect().contains(x, y) && QColor(image.pixel(x, y)) != QColor(Qt::white))
                return true;
    return false;
}

// Chooses the item with the text from the popup menu that opens next; the
// texts of its items (with a "*" for a check mark) go to seen.
void ChooseFromNextPopup(const QString& text, bool* found, std::vector<std::string>* seen = nullptr,
                         int tries = 400)
{
    QTimer::singleShot(5, [text, found, seen, tries] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            if (tries > 0)
                ChooseFromNextPopup(text, found, seen, tries - 1);
            return;
        }
        if (seen)
            for (QAction* a : menu->actions())
                seen->push_back(a->isSeparator() ? std::string("-")
                                                 : (a->isChecked() ? "*" : "") + a->text().toStdString());
        for (QAction* a : menu->actions()) {
            if (a->text() == text && a->isEnabled()) {
                *found = true;
                menu->setActiveAction(a);
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(menu, &press);
                return;
            }
        }
        menu->close();
    });
}

class ScriptToolTest : public ScriptFrameTest {
protected:
    void SetUp() override
    {
        ScriptFrameTest::SetUp();
        tools_ = dir_ / "Tools";
        fs::create_directories(tools_);
    }
    void TearDown() override
    {
        Prefs.hasScriptToolFolder = 0;
        Prefs.scriptToolFolder.clear();
        ScriptFrameTest::TearDown();
    }

    // A segment between two given points and its midpoint, recorded and
    // saved as Mid.qds in the tool folder; the script window is closed.
    void RecordMidpointTool(DravelWindow* w)
    {
        ScriptWindow* s = RecordSegmentAndMidpoint(w, QPoint(80, 250), QPoint(280, 250));
        ASSERT_TRUE(s);
        Press(s, kStopButton);
        ASSERT_GE(s->script->stepCount, 2);
        ASSERT_TRUE(s->WriteDocument((tools_ / "Mid.qds").string(), false));
        s->parentWidget()->close();
        Pump();
    }
    // The folder preference set and the whole scan run, as the idle steps would.
    void ScanFolder()
    {
        Prefs.hasScriptToolFolder = 1;
        Prefs.scriptToolFolder = tools_.string();
        ResetScriptToolMenu(true);
        for (int i = 0; i < 1000; ++i)
            if (!ScanScriptToolFolderStep() && ScriptToolScanDue != 0)
                break;
    }
    // The mouse over a point of the pane, and the idle step that tracks it.
    void Hover(DravelWindow* w, QPoint p)
    {
        QCursor::setPos(Pane(w)->mapToGlobal(p));
        Pump(1);
        app_->RunIdleStep();
        app_->RunIdleStep();
    }
    // A click of the tool: the press and its release.
    void ToolClick(DravelWindow* w, QPoint p)
    {
        QCursor::setPos(Pane(w)->mapToGlobal(p));
        Click(Pane(w), p);
        // The next click is one only after 200 ms and away from this one.
        ScriptTool->justClicked = 0;
    }
    void StartMidpointTool(DravelWindow* w)
    {
        ScanFolder();
        ASSERT_EQ(ScriptToolShown, 1);
        ToolsPaletteWidget* palette = ToolsPaletteWidget::OfDravel(&w->dravel);
        ASSERT_TRUE(palette);
        ASSERT_EQ(palette->palette().toolCount(), 7);
        bool found = false;
        ChooseFromNextPopup("Mid", &found);
        ChooseTool(w, 7);
        ASSERT_TRUE(found);
        ASSERT_EQ(PointerMode, pmScriptTool);
        ASSERT_TRUE(CurrentToolScript);
        EXPECT_EQ(CurrentToolScript->window, nullptr);   // read from the file
    }

    fs::path tools_;
};

TEST_F(ScriptToolTest, ARecordedScriptBuildsWhereItIsClickedAndUndoTakesTheUseBack)
{
    DravelWindow* first = OpenFrame();
    ASSERT_TRUE(first);
    RecordMidpointTool(first);
    DravelWindow* w = NewDrawing();
    ASSERT_TRUE(w);
    ASSERT_EQ(CountObjects(w->dravel), 0);
    StartMidpointTool(w);

    // Over empty space the first given follows the mouse as a new point.
    const QPoint a(100, 120), b(300, 200), mid(200, 160);
    Hover(w, a);
    EXPECT_EQ(ScriptTool->trackState, tsNewPoint);
    EXPECT_TRUE(Inked(w->Pane()->Backing().Image(), a));
    ToolClick(w, a);
    EXPECT_EQ(PointerMode, pmScriptTool);
    ASSERT_TRUE(PointNear(w->dravel, a.x(), a.y()));

    // The second point drags the whole construction along: the segment and
    // its midpoint are drawn before anything is kept.
    Hover(w, QPoint(300, 100));
    Hover(w, b);
    const QImage preview = w->Pane()->Backing().Image();
    EXPECT_TRUE(Inked(preview, b));
    EXPECT_TRUE(Inked(preview, mid));
    EXPECT_TRUE(Inked(preview, QPoint(150, 140)));   // on the segment
    EXPECT_FALSE(Inked(preview, QPoint(200, 110), 1));   // where the earlier hover was
    EXPECT_EQ(w->dravel.undoList, nullptr);

    ToolClick(w, b);
    // The use is complete: one undo step, and the tool waits for the next use.
    EXPECT_EQ(PointerMode, pmScriptTool);
    EXPECT_EQ(CountKind(w->dravel, okPoint), 3);
    EXPECT_EQ(CountKind(w->dravel, okStraight), 1);
    EXPECT_TRUE(PointNear(w->dravel, mid.x(), mid.y()));
    ASSERT_TRUE(w->dravel.undoList);
    EXPECT_EQ(w->dravel.undoList->action, uaScriptTool);
    EXPECT_EQ(std::string(ScriptToolName(w->dravel.undoList)), "Mid");
    const QImage built = w->Pane()->Backing().Image();
    EXPECT_TRUE(Inked(built, mid));
    EXPECT_TRUE(Inked(built, QPoint(150, 140)));

    // Another tool ends the script tool; undo takes the whole use back.
    ChooseTool(w, 1);
    EXPECT_EQ(PointerMode, pmIdle);
    EXPECT_EQ(CountObjects(w->dravel), 4);
    ASSERT_TRUE(Choose(cmUndo));
    EXPECT_EQ(CountKind(w->dravel, okPoint), 0);
    EXPECT_EQ(CountKind(w->dravel, okStraight), 0);
    Pump();
    EXPECT_FALSE(Inked(w->Pane()->Backing().Image(), mid));
}

TEST_F(ScriptToolTest, ClicksOnExistingPointsUseThemForTheGivens)
{
    DravelWindow* first = OpenFrame();
    ASSERT_TRUE(first);
    RecordMidpointTool(first);
    DravelWindow* w = NewDrawing();
    ASSERT_TRUE(w);
    const QPoint p(120, 100), q(320, 100);
    ChooseTool(w, 2);
    Click(Pane(w), p);
    Click(Pane(w), q);
    ASSERT_EQ(CountKind(w->dravel, okPoint), 2);
    StartMidpointTool(w);

    Hover(w, QPoint(p.x() + 1, p.y()));
    EXPECT_EQ(ScriptTool->trackState, tsPointPosition);
    ToolClick(w, p);
    EXPECT_EQ(CountKind(w->dravel, okPoint), 2);   // the existing point stands for the given
    Hover(w, q);
    ToolClick(w, q);
    EXPECT_EQ(CountKind(w->dravel, okPoint), 3);
    EXPECT_TRUE(PointNear(w->dravel, 220, 100));

    ChooseTool(w, 1);
    EXPECT_EQ(PointerMode, pmIdle);
    EXPECT_EQ(CountKind(w->dravel, okStraight), 1);
}

// A given segment: hovering an existing one matches it at once; elsewhere
// the first click places a point, the second point then drags the segment
// and what the steps make of it, and the second click keeps both.
TEST_F(ScriptToolTest, ASegmentGivenIsMatchedOrDrawnFromTwoClicks)
{
    DravelWindow* first = OpenFrame();
    ASSERT_TRUE(first);
    ChooseTool(first, 4);
    Drag(Pane(first), QPoint(80, 250), {QPoint(180, 250)}, QPoint(280, 250));
    ASSERT_EQ(CountKind(first->dravel, okStraight), 1);
    ScriptWindow* s = StartRecording();
    ASSERT_TRUE(s);
    ChooseTool(first, 1);
    Click(Pane(first), QPoint(180, 250));
    ASSERT_TRUE(Choose(cmMidpoint));
    Press(s, kStopButton);
    ASSERT_TRUE(s->WriteDocument((tools_ / "Mid.qds").string(), false));
    s->parentWidget()->close();
    Pump();

    DravelWindow* w = NewDrawing();
    ASSERT_TRUE(w);
    ChooseTool(w, 4);
    Drag(Pane(w), QPoint(60, 60), {QPoint(100, 60)}, QPoint(160, 60));
    ASSERT_EQ(CountKind(w->dravel, okPoint), 2);
    StartMidpointTool(w);

    // The existing segment: its midpoint is previewed and a click keeps it.
    Hover(w, QPoint(130, 60));
    EXPECT_EQ(ScriptTool->trackState, tsObject);
    EXPECT_TRUE(Inked(w->Pane()->Backing().Image(), QPoint(110, 60)));
    ToolClick(w, QPoint(130, 60));
    EXPECT_EQ(CountKind(w->dravel, okPoint), 3);
    EXPECT_TRUE(PointNear(w->dravel, 110, 60));

    // Two clicks in empty space.
    const QPoint a(100, 200), b(300, 300);
    Hover(w, a);
    EXPECT_EQ(ScriptTool->trackState, tsNewPoint);
    ToolClick(w, a);
    EXPECT_EQ(ScriptTool->firstPointPlaced, 1);
    Hover(w, QPoint(250, 250));
    Hover(w, b);
    const QImage preview = w->Pane()->Backing().Image();
    EXPECT_TRUE(Inked(preview, QPoint(200, 250)));   // the midpoint of the segment being drawn
    EXPECT_TRUE(Inked(preview, QPoint(150, 225)));   // the segment
    ToolClick(w, b);
    EXPECT_EQ(CountKind(w->dravel, okStraight), 2);
    EXPECT_EQ(CountKind(w->dravel, okPoint), 6);
    EXPECT_TRUE(PointNear(w->dravel, 200, 250));

    // The first point clicked again ends the tool; what was kept stays.
    Hover(w, QPoint(400, 100));
    ToolClick(w, QPoint(400, 100));
    ASSERT_EQ(ScriptTool->firstPointPlaced, 1);
    // Within 8 pixels of a click nothing is tried; away and back, the point is found.
    Hover(w, QPoint(402, 101));
    EXPECT_EQ(ScriptTool->trackState, tsNothing);
    Hover(w, QPoint(450, 150));
    Hover(w, QPoint(401, 100));
    EXPECT_EQ(ScriptTool->trackState, tsPointPosition);
    ToolClick(w, QPoint(401, 100));
    EXPECT_EQ(PointerMode, pmIdle);
    EXPECT_EQ(CountKind(w->dravel, okStraight), 2);
    for (GeoObject* o = w->dravel.objects; o; o = o->next)
        EXPECT_EQ(o->scriptToolObject, 0);
}

// While the drawing records another script, what clicks make goes into it
// and what hovers try never does.
TEST_F(ScriptToolTest, AUseIsRecordedIntoTheDrawingsScriptButItsHoversAreNot)
{
    DravelWindow* first = OpenFrame();
    ASSERT_TRUE(first);
    RecordMidpointTool(first);
    DravelWindow* w = NewDrawing();
    ASSERT_TRUE(w);
    ScriptWindow* recording = NewScript();
    ASSERT_TRUE(recording);
    Activate(w);
    Press(recording, kRecordButton);
    ASSERT_EQ(w->dravel.recordingScript, recording->script);
    StartMidpointTool(w);

    for (QPoint p : {QPoint(100, 100), QPoint(200, 150), QPoint(300, 120)})
        Hover(w, p);
    EXPECT_EQ(recording->script->stepCount, 0);
    EXPECT_EQ(recording->script->objectCount, 0);
    ToolClick(w, QPoint(100, 100));
    Hover(w, QPoint(250, 150));
    Hover(w, QPoint(300, 200));
    ToolClick(w, QPoint(300, 200));
    ChooseTool(w, 1);
    EXPECT_EQ(CountKind(w->dravel, okPoint), 3);
    // The segment and the midpoint, over two points the recording takes as givens.
    EXPECT_EQ(recording->script->stepCount, 2);
    EXPECT_EQ(recording->script->objectCount, 4);
    recording->state = 0;
}

// The menu again with a current tool in a subfolder: its copy stands
// checked under the title; with Ctrl the subfolder's own popup opens; with
// Shift a choice opens the script as a document and no tool starts.
TEST_F(ScriptToolTest, TheMenuShowsTheCurrentToolAndOpensScriptsWithShift)
{
    DravelWindow* first = OpenFrame();
    ASSERT_TRUE(first);
    RecordMidpointTool(first);
    fs::create_directories(tools_ / "Sub");
    fs::rename(tools_ / "Mid.qds", tools_ / "Sub" / "Mid.qds");
    DravelWindow* w = NewDrawing();
    ASSERT_TRUE(w);
    ScanFolder();
    ASSERT_EQ(ScriptToolEntryCount, 1);
    bool found = false;
    int outcome = 0;
    // Without a current tool the root popup holds the subfolder.
    QTimer::singleShot(5, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            for (QAction* a : menu->actions())
                if (QMenu* sub = a->menu())
                    for (QAction* item : sub->actions())
                        if (item->text() == "Mid") {
                            found = true;
                            menu->setActiveAction(a);
                            sub->setActiveAction(item);
                            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                            QApplication::sendEvent(sub, &press);
                            return;
                        }
    });
    EXPECT_TRUE(ShowScriptToolMenu(POINT{50, 50}, false, false, outcome));
    ASSERT_TRUE(found);
    ASSERT_EQ(PointerMode, pmScriptTool);
    ASSERT_EQ(CurrentToolEntry, 1);
    ChooseTool(w, 1);
    ASSERT_EQ(PointerMode, pmIdle);

    std::vector<std::string> root, sub;
    found = false;
    ChooseFromNextPopup("no such item", &found, &root);
    EXPECT_FALSE(ShowScriptToolMenu(POINT{50, 50}, false, false, outcome));
    EXPECT_EQ(outcome, smoNoEffect);
    ASSERT_GE(root.size(), 4u);
    EXPECT_EQ(root[0], "记录工具:");
    EXPECT_EQ(root[1], "*Mid");
    EXPECT_EQ(root[2], "-");
    EXPECT_EQ(root.back(), "改变记录工具目录...");
    ChooseFromNextPopup("no such item", &found, &sub);
    EXPECT_FALSE(ShowScriptToolMenu(POINT{50, 50}, false, true, outcome));
    ASSERT_GE(sub.size(), 2u);
    EXPECT_EQ(sub[1], "*Mid");
    // The decoration is gone again.
    const Menu& rootMenu = *ScriptToolPopups[static_cast<size_t>(ScriptToolRootMenu)];
    ASSERT_EQ(rootMenu.items.size(), 1u);
    EXPECT_TRUE(rootMenu.items[0].popup);
    EXPECT_EQ(rootMenu.items[0].popup->items.size(), 1u);

    // Shift: the title says so, and the choice opens the file in a window.
    std::vector<std::string> opened;
    found = false;
    ChooseFromNextPopup("Mid", &found, &opened);
    const bool shown = ShowScriptToolMenu(POINT{50, 50}, true, false, outcome);
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened[0], "打开记录工具文档:");
    EXPECT_TRUE(found);
    EXPECT_TRUE(shown);
    EXPECT_NE(PointerMode, pmScriptTool);
    auto* script = qobject_cast<ScriptWindow*>(frame_->ActiveDocument());
    ASSERT_TRUE(script);

    // Saving a script into the folder makes the next step look again.
    ScriptToolScanDue = 12345;
    ASSERT_TRUE(script->WriteDocument((tools_ / "Again.qds").string(), false));
    EXPECT_EQ(ScriptToolScanDue, 0u);
    // Saved elsewhere, it does not.
    ScriptToolScanDue = 12345;
    ASSERT_TRUE(script->WriteDocument((dir_ / "Elsewhere.qds").string(), false));
    EXPECT_EQ(ScriptToolScanDue, 12345u);
}

// A script with a loop step asks for the depth after its last given, plays
// the loops and does not start again.
TEST_F(ScriptToolTest, AToolWithALoopAsksForTheDepthAndEndsAfterOneUse)
{
    DravelWindow* first = OpenFrame();
    ASSERT_TRUE(first);
    const QPoint a(40, 250), b(360, 250);
    ScriptWindow* s = RecordSegmentAndMidpoint(first, a, b);
    ASSERT_TRUE(s);
    Click(Pane(first), a);
    Click(Pane(first), QPoint(200, 250), Qt::ShiftModifier);
    Press(s, 21);   // Loop, while recording
    ASSERT_EQ(s->script->stepCount, 3);
    ASSERT_TRUE(s->script->hasLoop);
    Press(s, kStopButton);
    ASSERT_TRUE(s->WriteDocument((tools_ / "Mid.qds").string(), false));
    s->parentWidget()->close();
    Pump();

    DravelWindow* w = NewDrawing();
    ASSERT_TRUE(w);
    StartMidpointTool(w);
    const QPoint p(20, 100), q(420, 100);
    Hover(w, p);
    ToolClick(w, p);
    Hover(w, QPoint(300, 120));
    Hover(w, q);
    // The button is released while the dialog asks.
    QWidget* pane = Pane(w);
    QString estimate;
    AnswerModal(TemplateDialog::ControlName(1), [pane, q, &estimate](QWidget* dialog) {
        if (auto* edit = dialog->findChild<QLineEdit*>(TemplateDialog::ControlName(105)))
            edit->setText("2");
        if (auto* text = dialog->findChild<QWidget*>(TemplateDialog::ControlName(106)))
            estimate = text->property("text").toString();
        PostMouse(pane, QEvent::MouseButtonRelease, q);
    });
    QCursor::setPos(pane->mapToGlobal(q));
    SendMouse(pane, QEvent::MouseButtonPress, q);
    Pump();
    // The tool read from the folder has no window: the dialog names it as its menu item does.
    EXPECT_TRUE(estimate.contains("\"Mid\"")) << estimate.toStdString();
    EXPECT_EQ(PointerMode, pmIdle);
    EXPECT_EQ(CountKind(w->dravel, okStraight), 3);
    EXPECT_EQ(CountKind(w->dravel, okPoint), 5);
    for (int k = 0; k <= 2; ++k)
        EXPECT_TRUE(PointNear(w->dravel, static_cast<int>(20 + 400 / std::pow(2.0, k + 1)), 100)) << k;
    for (GeoObject* o = w->dravel.objects; o; o = o->next) {
        EXPECT_EQ(o->scriptToolObject, 0);
        EXPECT_EQ(o->scriptRunState, 0);
    }
    ASSERT_TRUE(Choose(cmUndo));
    EXPECT_EQ(CountKind(w->dravel, okStraight), 0);
    EXPECT_EQ(CountKind(w->dravel, okPoint), 0);
}

// A given that must be an existing object the drawing lacks: the tool says
// so, can show its script, and is forgotten.
TEST_F(ScriptToolTest, AToolWhoseGivenTheDrawingLacksIsRefusedAndCanShowItsScript)
{
    DravelWindow* first = OpenFrame();
    ASSERT_TRUE(first);
    ChooseTool(first, 2);
    const QPoint corners[] = {QPoint(100, 100), QPoint(300, 120), QPoint(200, 300)};
    for (QPoint p : corners)
        Click(Pane(first), p);
    ChooseTool(first, 1);
    Click(Pane(first), QPoint(450, 30));
    for (size_t i = 0; i < 3; ++i)
        Click(Pane(first), corners[i], i == 0 ? Qt::NoModifier : Qt::ShiftModifier);
    ASSERT_TRUE(Choose(414));   // the polygon's interior, selected
    ScriptWindow* s = StartRecording();
    ASSERT_TRUE(s);
    ASSERT_TRUE(Choose(606));   // its area
    Press(s, kStopButton);
    ASSERT_GE(s->script->objectCount, 2);
    int16_t givenType = 0;
    for (int16_t i = 1; i <= s->script->objectCount; ++i)
        if (s->script->objects[i].isGiven)
            givenType = s->script->objects[i].typeId;
    ASSERT_EQ(givenType, tiPolygon);
    ASSERT_TRUE(s->WriteDocument((tools_ / "Area.qds").string(), false));
    s->parentWidget()->close();
    Pump();

    DravelWindow* w = NewDrawing();
    ASSERT_TRUE(w);
    ScanFolder();
    QString text;
    AnswerModal(TemplateDialog::ControlName(2), [&](QWidget* dialog) {
        if (auto* t = dialog->findChild<QWidget*>(TemplateDialog::ControlName(100)))
            text = t->property("text").toString();
    });
    bool found = false;
    ChooseFromNextPopup("Area", &found);
    ChooseTool(w, 7);
    ASSERT_TRUE(found);
    EXPECT_EQ(PointerMode, pmIdle);
    EXPECT_EQ(CurrentToolScript, nullptr);
    EXPECT_TRUE(text.contains(FromGbk(TypeName(tiPolygon, false)))) << text.toStdString();
    EXPECT_TRUE(text.startsWith(FromGbk(ResString(3411)))) << text.toStdString();
    EXPECT_EQ(CountObjects(w->dravel), 0);

    // Again, and the dialog's other button opens the tool's script.
    AnswerModal(TemplateDialog::ControlName(11));
    found = false;
    ChooseFromNextPopup("Area", &found);
    ChooseTool(w, 7);
    ASSERT_TRUE(found);
    auto* shown = qobject_cast<ScriptWindow*>(frame_->ActiveDocument());
    ASSERT_TRUE(shown);
    EXPECT_EQ(fs::path(shown->filePath).filename(), "Area.qds");
    EXPECT_EQ(CurrentToolScript, nullptr);
}

// Givens whose labels begin with the auto prefix take the drawing's objects
// of those names: the tool plays everything at once and does not start again.
TEST_F(ScriptToolTest, GivensNamedForAutoMatchingAreTakenFromTheDrawingByLabel)
{
    DravelWindow* first = OpenFrame();
    ASSERT_TRUE(first);
    const QPoint a(80, 250), b(280, 250);
    ScriptWindow* s = RecordSegmentAndMidpoint(first, a, b);
    ASSERT_TRUE(s);
    Press(s, kStopButton);
    // The givens renamed as the user would in the script's given lines.
    const char* names[] = {"自动-b", "自动-A"};   // the case of the name does not matter
    int named = 0;
    for (int16_t i = 1; i <= s->script->objectCount && named < 2; ++i)
        if (s->script->objects[i].isGiven) {
            const std::string gbk = Utf8ToGbk(names[named++]);
            std::snprintf(s->script->objects[i].label.text, sizeof s->script->objects[i].label.text, "%s", gbk.c_str());
        }
    ASSERT_EQ(named, 2);
    ASSERT_TRUE(s->WriteDocument((tools_ / "Mid.qds").string(), false));
    s->parentWidget()->close();
    Pump();

    DravelWindow* w = NewDrawing();
    ASSERT_TRUE(w);
    ChooseTool(w, 2);
    Click(Pane(w), QPoint(100, 100));   // A
    Click(Pane(w), QPoint(300, 140));   // B
    ASSERT_STREQ(w->dravel.objects->label.text, "B");
    UndoRecord* before = w->dravel.undoList;
    ScanFolder();
    bool found = false;
    ChooseFromNextPopup("Mid", &found);
    ChooseTool(w, 7);
    ASSERT_TRUE(found);
    EXPECT_EQ(PointerMode, pmIdle);
    EXPECT_EQ(CountKind(w->dravel, okStraight), 1);
    EXPECT_EQ(CountKind(w->dravel, okPoint), 3);
    EXPECT_TRUE(PointNear(w->dravel, 200, 120));
    ASSERT_TRUE(w->dravel.undoList);
    EXPECT_EQ(w->dravel.undoList->action, uaScriptTool);
    EXPECT_EQ(w->dravel.undoList->older, before);
}

// Random hovers over points, the segment and empty space: every try is
// taken back whole, so the objects and the automatic labels stand where
// they started, and nothing the tries made is left for undo.
TEST_F(ScriptToolTest, HoversLeaveNoObjectsLabelsOrUndoStepsBehind)
{
    DravelWindow* first = OpenFrame();
    ASSERT_TRUE(first);
    RecordMidpointTool(first);
    DravelWindow* w = NewDrawing();
    ASSERT_TRUE(w);
    ChooseTool(w, 2);
    Click(Pane(w), QPoint(100, 300));
    Click(Pane(w), QPoint(300, 300));
    ChooseTool(w, 4);
    Drag(Pane(w), QPoint(100, 300), {QPoint(200, 300)}, QPoint(300, 300));
    ChooseTool(w, 2);
    Click(Pane(w), QPoint(200, 80));
    const int objects = CountObjects(w->dravel);
    const LabelClassBlock labels = w->dravel.labelClasses;
    UndoRecord* const undo = w->dravel.undoList;
    StartMidpointTool(w);
    const int steps = ScriptTool->script->stepCount;

    std::mt19937 random(20261227);
    std::uniform_int_distribution<int> x(10, 480), y(10, 380), pick(0, 3);
    const QPoint spots[] = {QPoint(100, 300), QPoint(200, 300), QPoint(200, 80)};
    std::vector<uint8_t> states;
    for (int i = 0; i < 80; ++i) {
        const int k = pick(random);
        const QPoint at = k < 3 ? spots[k] : QPoint(x(random), y(random));
        Hover(w, at);
        states.push_back(ScriptTool->trackState);
        // The tries of one hover: the floating point and what the steps made of it.
        int made = 0;
        for (GeoObject* o = w->dravel.objects; o; o = o->next)
            made += o->scriptToolObject == 1;
        ASSERT_LE(made, steps + 2) << "hover " << i;
        int kept = 0;
        for (GeoObject* o = w->dravel.objects; o; o = o->next)
            kept += o->scriptToolObject == 0;
        ASSERT_EQ(kept, objects) << "hover " << i;
        ASSERT_EQ(w->dravel.undoList, undo);
    }
    EXPECT_NE(std::count(states.begin(), states.end(), tsPointPosition), 0);
    EXPECT_NE(std::count(states.begin(), states.end(), tsNewPoint), 0);
    ChooseTool(w, 1);
    ASSERT_EQ(PointerMode, pmIdle);
    EXPECT_EQ(CountObjects(w->dravel), objects);
    EXPECT_EQ(w->dravel.undoList, undo);
    for (size_t i = 0; i < labels.size(); ++i)
        EXPECT_EQ(w->dravel.labelClasses[i].nextNumber, labels[i].nextNumber) << i;
    for (GeoObject* o = w->dravel.objects; o; o = o->next) {
        EXPECT_EQ(o->scriptToolObject, 0);
        EXPECT_EQ(o->scriptRunState, 0);
    }
}

// The folder scan over a tree with a script, a damaged script, a file of
// another kind, a subfolder with a script, one without, and a script six
// levels down.
TEST_F(ScriptToolTest, TheFolderScanListsReadableScriptsAndSkipsTheRest)
{
    DravelWindow* first = OpenFrame();
    ASSERT_TRUE(first);
    RecordMidpointTool(first);
    const std::string good = (tools_ / "Mid.qds").string();
    std::vector<char> bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(bytes.size(), 40u);
    auto write = [](const fs::path& p, const char* data, size_t n) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).write(data, static_cast<std::streamsize>(n));
    };
    write(tools_ / "Broken.QDS", "QDVc\x0e\x00", 6);                   // cut short
    write(tools_ / "notes.txt", bytes.data(), bytes.size());           // not a script by name
    write(tools_ / "空" / "empty.txt", "x", 1);                        // no scripts below
    write(tools_ / "几何" / "Copy.qds", bytes.data(), bytes.size());    // a submenu, Chinese name
    fs::path deep = tools_;
    for (int level = 1; level <= 5; ++level)
        deep /= "L" + std::to_string(level);
    write(deep / "TooDeep.qds", bytes.data(), bytes.size());
    write(deep.parent_path() / "Deep.qds", bytes.data(), bytes.size());

    ScanFolder();
    EXPECT_EQ(ScriptToolScanState, ssWaiting);
    EXPECT_EQ(Prefs.scriptToolFolder, tools_.string());   // the spelling is kept
    std::map<std::string, int32_t> ids;
    for (int i = 1; i <= ScriptToolEntryCount; ++i) {
        const ScriptToolMenuEntry* e = EntryAt(i);
        ASSERT_TRUE(e);
        ids[fs::path(e->path).filename().string()] = e->commandId;
    }
    EXPECT_EQ(ids.size(), 4u);
    ASSERT_TRUE(ids.count("Mid.qds"));
    EXPECT_GE(ids["Mid.qds"], kFirstScriptToolCommand);
    ASSERT_TRUE(ids.count("Broken.QDS"));
    EXPECT_EQ(ids["Broken.QDS"], 0);   // counted, but offers nothing
    EXPECT_TRUE(ids.count("Copy.qds"));
    EXPECT_TRUE(ids.count("Deep.qds"));
    EXPECT_FALSE(ids.count("TooDeep.qds"));
    EXPECT_FALSE(ids.count("notes.txt"));

    // The root popup: the scripts, then a submenu per folder that holds scripts.
    ASSERT_GT(ScriptToolRootMenu, 0);
    const Menu& root = *ScriptToolPopups[static_cast<size_t>(ScriptToolRootMenu)];
    std::vector<std::string> subs;
    for (const MenuItem& item : root.items)
        if (item.popup)
            subs.push_back(GbkToUtf8(item.text));
    EXPECT_NE(std::find(subs.begin(), subs.end(), "几何"), subs.end());
    EXPECT_NE(std::find(subs.begin(), subs.end(), "L1"), subs.end());
    EXPECT_EQ(std::find(subs.begin(), subs.end(), "空"), subs.end());
    // Every id offered reaches the menu through the frame.
    for (const auto& [name, id] : ids)
        if (id != 0) {
            EXPECT_GE(id, kFirstScriptToolCommand);
            EXPECT_LE(id, kLastScriptToolCommand);
        }

    // Nothing changed: the next count keeps the menu; a new script rebuilds it.
    const Menu* before = &root;
    ScriptToolScanDue = 1;
    for (int i = 0; i < 1000 && (ScanScriptToolFolderStep() || ScriptToolScanDue == 1); ++i) {
    }
    EXPECT_EQ(ScriptToolPopups[static_cast<size_t>(ScriptToolRootMenu)].get(), before);
    write(tools_ / "Another.qds", bytes.data(), bytes.size());
    ResetScriptToolMenu(false);
    for (int i = 0; i < 1000; ++i)
        if (!ScanScriptToolFolderStep() && ScriptToolScanDue != 0)
            break;
    EXPECT_EQ(ScriptToolEntryCount, 5);

    // The folder taken away: the seventh button goes.
    fs::remove_all(tools_);
    ResetScriptToolMenu(false);
    ScanScriptToolFolderStep();
    ScanScriptToolFolderStep();
    EXPECT_EQ(Prefs.scriptToolMenuState, 0);
    EXPECT_EQ(ScriptToolShown, 0);
    EXPECT_EQ(ToolsPaletteWidget::OfDravel(&first->dravel)->palette().toolCount(), 6);
}

// The menu asked for before the folder was ever scanned: the scan runs while
// the button is held, under the busy cursor, its prompt blinking in step with it.
TEST_F(ScriptToolTest, TheFirstScanBlinksItsPromptWhileTheButtonIsHeld)
{
    DravelWindow* first = OpenFrame();
    ASSERT_TRUE(first);
    RecordMidpointTool(first);
    for (int i = 0; i < 12; ++i)
        fs::copy_file(tools_ / "Mid.qds", tools_ / ("T" + std::to_string(i) + ".qds"));
    DravelWindow* w = NewDrawing();
    ASSERT_TRUE(w);
    Prefs.hasScriptToolFolder = 1;
    Prefs.scriptToolFolder = tools_.string();
    Prefs.scriptToolMenuState = 1;
    ResetScriptToolMenu(true);
    ScanScriptToolFolderStep();   // the count starts; the seventh button shows
    ASSERT_EQ(ScriptToolScanState, ssCounting);
    ASSERT_EQ(ScriptToolEntryCount, 0);
    ASSERT_EQ(ToolsPaletteWidget::OfDravel(&w->dravel)->palette().toolCount(), 7);

    // The button counts as held while the scan prompt is up; a clock that
    // moves on at every look sees what the status panel and the cursor show.
    const std::string prompt = ResString(3401);
    StatusPanel* status = frame_->Status();
    ASSERT_TRUE(status);
    KeyStateServices& keys = GetKeyStateServices();
    const std::function<bool()> button = static_cast<const std::function<bool()>&>(keys.mouseButtonDown);
    keys.mouseButtonDown = [&] { return LastStatusText == prompt || button(); };
    ShellHooks& hooks = GetShellHooks();
    const std::function<uint32_t()> clock = static_cast<const std::function<uint32_t()>&>(hooks.tickCount);
    uint32_t now = clock();
    int lit = 0, unlit = 0;
    std::set<CursorHandle> frames;
    hooks.tickCount = [&] {
        now += 100;
        if (status->Text() == prompt)
            ++(status->Highlighted() ? lit : unlit);
        for (CursorHandle c : BusyCursors)
            if (c && shell::CurrentCursor() == c)
                frames.insert(c);
        return now;
    };
    bool found = false;
    ChooseFromNextPopup("Mid", &found);
    ChooseTool(w, 7);
    hooks.tickCount = clock;
    keys.mouseButtonDown = button;
    EXPECT_TRUE(found);
    EXPECT_EQ(ScriptToolEntryCount, 13);
    EXPECT_GT(lit, 0);
    EXPECT_GT(unlit, 0);
    EXPECT_GE(frames.size(), 2u);
    EXPECT_TRUE(status->Text().empty() || status->Text() != prompt);
    for (CursorHandle c : BusyCursors)
        EXPECT_NE(shell::CurrentCursor(), c);
    ChooseTool(w, 1);
}

// The folder dialog lists the scripts of the folder it shows, greyed, beside
// its subfolders; going into a subfolder lists that one's scripts, and OK
// takes the folder shown.
TEST_F(ScriptToolTest, TheFolderDialogListsTheScriptsOfTheFolderItShows)
{
    ASSERT_TRUE(OpenFrame());
    // The preference holds 79 bytes: a folder with a short path.
    const fs::path tools = fs::temp_directory_path() / ("vt" + std::to_string(::getpid()));
    fs::remove_all(tools);
    for (const fs::path& p : {tools / "Mid.qds", tools / "Bisect.QDS", tools / "notes.txt",
                              tools / "几何" / "Copy.qds"}) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << "QDVc";
    }
    Prefs.hasScriptToolFolder = 1;
    Prefs.scriptToolFolder = tools.string();
    auto items = [](QListWidget* list) {
        std::vector<std::string> texts;
        for (int i = 0; list && i < list->count(); ++i)
            texts.push_back(list->item(i)->text().toStdString());
        return texts;
    };
    std::vector<std::string> files, folders, inner;
    bool fileListEnabled = true;
    AnswerModal(TemplateDialog::ControlName(1), [&](QWidget* dialog) {
        auto* fileList = dialog->findChild<QListWidget*>(TemplateDialog::ControlName(102));
        auto* folderList = dialog->findChild<QListWidget*>(TemplateDialog::ControlName(103));
        ASSERT_TRUE(fileList);
        ASSERT_TRUE(folderList);
        files = items(fileList);
        folders = items(folderList);
        fileListEnabled = fileList->isEnabled();
        const auto found = folderList->findItems(QString::fromUtf8("[几何]"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        emit folderList->itemDoubleClicked(found.front());
        inner = items(fileList);
    });
    frame_->FrameCommand(cmScriptToolFolder, false);
    Pump();
    EXPECT_EQ(files, (std::vector<std::string>{"Bisect.QDS", "Mid.qds"}));
    EXPECT_FALSE(fileListEnabled);
    EXPECT_EQ(folders, (std::vector<std::string>{"[..]", "[几何]"}));
    EXPECT_EQ(inner, (std::vector<std::string>{"Copy.qds"}));
    EXPECT_EQ(Prefs.scriptToolFolder, (tools / "几何").string());
    fs::remove_all(tools);
}

// More scripts than the menu holds: the first 350 of the walk are listed,
// the build counts as complete, and every id stays in the routed range.
TEST_F(ScriptToolTest, AFolderOfMoreScriptsThanTheMenuHoldsListsTheFirstOnes)
{
    ASSERT_TRUE(OpenFrame());
    // A version 14 header and a one-line comment: all a name needs.
    std::string file = "QDVc";
    for (int16_t w : {14, 0, 0, 0, 0, 0, 1, 0, 0})
        file.append({static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)});
    file.append({4, 0, 0, 0});
    file += "tool";
    for (int i = 0; i <= kScriptToolFileLimit; ++i)
        std::ofstream(tools_ / ("t" + std::to_string(i) + ".qds"), std::ios::binary) << file;
    ScanFolder();
    EXPECT_EQ(ScriptToolEntryCount, kScriptToolFileLimit);
    EXPECT_EQ(ScriptToolScanState, ssWaiting);
    EXPECT_NE(ScriptToolScanDue, 0u);   // complete: no count at once
    int32_t highest = 0;
    for (int i = 1; i <= ScriptToolEntryCount; ++i)
        highest = std::max(highest, EntryAt(i)->commandId);
    EXPECT_EQ(highest, kFirstScriptToolCommand + kScriptToolFileLimit - 1);
    EXPECT_LE(highest + kScriptToolWindowLimit, kLastScriptToolCommand);
}

TEST_F(ScriptToolTest, TheCommentOfTheToolShowsWhileItRuns)
{
    DravelWindow* first = OpenFrame();
    ASSERT_TRUE(first);
    // A script window whose comment names the tool; it is offered from its window.
    const QPoint a(80, 250), b(280, 250);
    ChooseTool(first, 2);
    Click(Pane(first), a);
    Click(Pane(first), b);
    ScriptWindow* s = StartRecording();
    ASSERT_TRUE(s);
    ChooseTool(first, 4);
    Drag(Pane(first), a, {QPoint(180, 250)}, b);
    Press(s, kStopButton);
    s->Comment()->SetComment(Utf8ToGbk("连接两点\r\n画一条线段"));
    DravelWindow* w = NewDrawing();
    ASSERT_TRUE(w);
    ScanFolder();   // an empty folder: the menu holds the window only
    Prefs.showScriptToolComments = 1;
    bool found = false;
    ChooseFromNextPopup(QString::fromUtf8("连接两点"), &found);
    ChooseTool(w, 7);
    ASSERT_TRUE(found);
    ASSERT_EQ(PointerMode, pmScriptTool);
    EXPECT_EQ(CurrentToolScript, s->script);
    ScriptToolCommentPopup* popup = CurrentScriptToolCommentPopup();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(GbkToUtf8(popup->Text()), "连接两点\r\n画一条线段");
    // A press on the popup ends the tool.
    Click(popup, QPoint(10, 10));
    EXPECT_EQ(PointerMode, pmIdle);
    Pump();
    EXPECT_EQ(CurrentScriptToolCommentPopup(), nullptr);
    // The menu's "show comments" item turns them off and starts the current tool again.
    frame_->FrameCommand(cmScriptToolComments, false);
    Pump();
    EXPECT_EQ(Prefs.showScriptToolComments, 0);
    EXPECT_EQ(PointerMode, pmScriptTool);
    EXPECT_EQ(CurrentScriptToolCommentPopup(), nullptr);
    // Turned on while the tool runs, the popup comes back.
    frame_->FrameCommand(cmScriptToolComments, false);
    Pump();
    EXPECT_EQ(Prefs.showScriptToolComments, 1);
    ASSERT_TRUE(CurrentScriptToolCommentPopup());
    ChooseTool(w, 1);
    EXPECT_EQ(PointerMode, pmIdle);
    Pump();
    EXPECT_EQ(CurrentScriptToolCommentPopup(), nullptr);
    // Closing the script window lets the tool go with it.
    s->state = 0;   // nothing to ask about saving
    s->parentWidget()->close();
    Pump();
    EXPECT_EQ(CurrentToolScript, nullptr);
}

} // namespace
} // namespace vistrel
