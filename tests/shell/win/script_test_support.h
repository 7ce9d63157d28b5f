#pragma once
// What the offscreen tests of scripts share: the real frame with its first
// drawing shaped to a known size, new drawings and script windows, and the
// script window's buttons pressed as a click on them would.
#include <QMdiSubWindow>

#include "shell/win/script_window.h"
#include "tests/shell/win/frame_test_support.h"

namespace vistrel::testing_frame {

class ScriptFrameTest : public RealFrameTest {
protected:
    static constexpr int32_t kNewDravelCommand = 100, kNewScriptCommand = 101;
    static constexpr int32_t kMidpointCommand = 402;
    static constexpr int kRecordButton = 23, kStopButton = 24;

    void SetUp() override
    {
        RealFrameTest::SetUp();
        ScriptWindow::UntitledCounter = 1;
        ScriptWindow::CascadeOffset = 0;
    }
    DravelWindow* OpenFrame()
    {
        frame_ = Start();
        DravelWindow* w = frame_->ActiveDravelWindow();
        if (w)
            Shape(w);
        return w;
    }
    void Shape(DravelWindow* w)
    {
        w->parentWidget()->showNormal();
        w->parentWidget()->resize(520, 420);
        w->parentWidget()->move(0, 0);
        Pump(10);
    }
    DravelWindow* NewDrawing()
    {
        frame_->FrameCommand(kNewDravelCommand, false);
        Pump();
        DravelWindow* w = frame_->ActiveDravelWindow();
        if (w)
            Shape(w);
        return w;
    }
    ScriptWindow* NewScript()
    {
        frame_->FrameCommand(kNewScriptCommand, false);
        Pump();
        return qobject_cast<ScriptWindow*>(frame_->ActiveDocument());
    }
    // A new script window recording the drawing the frame had active.
    ScriptWindow* StartRecording()
    {
        ScriptWindow* s = NewScript();
        if (s)
            Press(s, kRecordButton);
        return s;
    }
    QWidget* Pane(DravelWindow* w) { return w->Pane()->viewport(); }
    // Points by the point tool, then selected in the order given with the arrow.
    void PointsSelected(DravelWindow* w, const std::vector<QPoint>& at)
    {
        Activate(w);
        ChooseTool(w, 2);
        for (QPoint p : at)
            Click(Pane(w), p);
        ChooseTool(w, 1);
        Click(Pane(w), QPoint(400, 30));   // nothing there: the selection is emptied
        bool first = true;
        for (QPoint p : at) {
            Click(Pane(w), p, first ? Qt::NoModifier : Qt::ShiftModifier);
            first = false;
        }
    }
    // Two points, then recorded into a new script: the segment between them
    // and its midpoint. The script window is left recording.
    ScriptWindow* RecordSegmentAndMidpoint(DravelWindow* w, QPoint a, QPoint b)
    {
        ChooseTool(w, 2);
        Click(Pane(w), a);
        Click(Pane(w), b);
        ScriptWindow* s = StartRecording();
        if (!s)
            return nullptr;
        ChooseTool(w, 4);
        Drag(Pane(w), a, {(a + b) / 2}, b);
        ChooseTool(w, 1);
        Click(Pane(w), (a + b) / 2);
        EXPECT_TRUE(Choose(kMidpointCommand));
        return s;
    }
    // Makes the window the active one, as a click on it would.
    void Activate(DocWindow* w)
    {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
            frame_->Workspace()->setActiveSubWindow(sub);
        Pump();
    }
    bool Choose(int32_t id) { return ChooseMenuCommand(frame_, id); }
    void Press(ScriptWindow* s, int id) { Click(s->Buttons(), s->Buttons()->ButtonRect(id).center()); }

    MainFrame* frame_ = nullptr;
};

} // namespace vistrel::testing_frame
