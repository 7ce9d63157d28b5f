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
