#pragma once
// What several window tests of the figure share besides the frame: the
// drawing window shown at a size, objects selected by clicks, popups opened
// as the user opens them, Shift held on the main window, a table's entries,
// the clock of an animation run, and a fixture that starts the program with
// its first drawing at hand.
#include <QWindow>
#include <QtTest/QTest>

#include <vector>

#include "commands/tables.h"
#include "tests/shell/win/frame_test_support.h"

namespace vistrel::testing_frame {

// The popups that hold a command opened as the user opens them: the texts
// and states that follow the selection and Shift catch up. The command's
// item then, nullptr when none.
inline QAction* OpenPopupOf(MainFrame* frame, int32_t id)
{
    RefreshMenusForSelection();
    frame->SyncMenus(true);
    for (QAction* top : frame->menuBar()->actions())
        if (QMenu* popup = top->menu(); popup && FindMenuAction(popup, id))
            emit popup->aboutToShow();
    return MenuAction(frame, id);
}

// A command chosen from its popup as it opens; false when missing or greyed.
inline bool ChooseFromOpenedPopup(MainFrame* frame, int32_t id) { return TriggerItem(OpenPopupOf(frame, id)); }

// The drawing window the frame opened, shown at a size of its own.
inline DravelWindow* ShowActiveDrawing(MainFrame* frame, int width, int height)
{
    DravelWindow* w = frame ? frame->ActiveDravelWindow() : nullptr;
    EXPECT_TRUE(w);
    if (w) {
        w->parentWidget()->showNormal();
        w->parentWidget()->resize(width, height);
        Pump(10);
    }
    return w;
}

// The objects under the points selected as the arrow selects them: the
// first click alone, each further one with Shift.
inline void SelectByClicks(QWidget* pane, std::initializer_list<QPoint> at)
{
    bool first = true;
    for (QPoint p : at) {
        Click(pane, p, first ? Qt::NoModifier : Qt::ShiftModifier);
        first = false;
    }
}

// Shift pressed or let go on the frame's window as the keyboard does it, so
// that a popup opened meanwhile sees it.
inline void HoldShift(MainFrame* frame, bool down)
{
    QWindow* window = frame->windowHandle();
    ASSERT_TRUE(window);
    if (down)
        QTest::keyPress(window, Qt::Key_Shift, Qt::ShiftModifier);
    else
        QTest::keyRelease(window, Qt::Key_Shift, Qt::NoModifier);
    Pump();
}

// The numbers of a table's entry e (1 the first), each cell as it reads.
inline std::vector<float> TableEntry(const GeoObject* table, int e)
{
    const TableObject* t = AsTable(table);
    std::vector<float> values;
    for (int v = 0; v < t->columnCount; ++v) {
        float x = 0;
        uint8_t state = 0;
        EXPECT_TRUE(TableCellAt(t, e, v, x, state));
        EXPECT_EQ(state, 0);
        values.push_back(x);
    }
    return values;
}

// The program's clock while an animation runs at constant speed: each
// reading 4 ms after the last, and at the given reading a press posted on
// the pane, which stops the animation. The clock and the speed go back when
// it goes.
class AnimationClock {
public:
    AnimationClock(QWidget* pane, int pressAtReading) : real_(GetShellHooks().tickCount)
    {
        Prefs.constantAnimationSpeed = 1;
        GetShellHooks().tickCount = [this, pane, pressAtReading] {
            if (++readings == pressAtReading)
                PostMouse(pane, QEvent::MouseButtonPress, QPoint(50, 50));
            return now_ += 4;
        };
    }
    ~AnimationClock()
    {
        GetShellHooks().tickCount = real_;
        Prefs.constantAnimationSpeed = 0;
    }
    AnimationClock(const AnimationClock&) = delete;
    AnimationClock& operator=(const AnimationClock&) = delete;

    int readings = 0;

private:
    std::function<uint32_t()> real_;
    uint32_t now_ = 5000;
};

// The real program started with its first drawing window in window_ and
// that window's pane in pane_ (both null when it did not open).
class DrawingWindowTest : public RealFrameTest {
protected:
    // The drawing as the program opened it.
    DravelWindow* OpenAsStarted()
    {
        frame_ = Start();
        return Took(frame_ ? frame_->ActiveDravelWindow() : nullptr);
    }
    // The drawing shown normal at a size.
    DravelWindow* OpenAt(int width, int height)
    {
        frame_ = Start();
        return Took(ShowActiveDrawing(frame_, width, height));
    }
    DravelWindow* Open() { return OpenAt(520, 420); }
    bool Choose(int32_t id) { return ChooseMenuCommand(frame_, id); }
    // The distance of the points at a and b, clicked alone and measured from
    // the Measure menu: the newest measurement.
    GeoObject* MeasureDistance(QPoint a, QPoint b)
    {
        DeselectAll();
        SelectByClicks(pane_, {a, b});
        EXPECT_TRUE(ChooseMenuCommand(frame_, 601));
        for (GeoObject* o = window_->dravel.objects; o; o = o->next)
            if (IsMeasurementText(o))
                return o;
        return nullptr;
    }
    // The window a file opened in, as File Open opens it; nullptr, and a
    // failure, when it opened in no new one.
    DravelWindow* OpenInNewWindow(const std::string& path)
    {
        DravelWindow* before = frame_->ActiveDravelWindow();
        EXPECT_TRUE(frame_->OpenDocumentFile(path, false)) << path;
        Pump(10);
        DravelWindow* w = frame_->ActiveDravelWindow();
        EXPECT_NE(w, before) << path;
        return w != before ? w : nullptr;
    }

    MainFrame* frame_ = nullptr;
    DravelWindow* window_ = nullptr;
    QWidget* pane_ = nullptr;

private:
    DravelWindow* Took(DravelWindow* w)
    {
        window_ = w;
        pane_ = w ? w->Pane()->viewport() : nullptr;
        return w;
    }
};

// The same started before each test, new drawings opening unmaximized and
// the first one shown at Width by Height.
template <int Width, int Height>
class DrawingAtSizeTest : public DrawingWindowTest {
protected:
    void SetUp() override
    {
        DrawingWindowTest::SetUp();
        Prefs.maximizeNewDravel = 0;
        ASSERT_TRUE(OpenAt(Width, Height));
    }
};

} // namespace vistrel::testing_frame
