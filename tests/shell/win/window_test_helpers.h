#pragma once
// What several window tests of the figure share besides the frame: the
// drawing window shown at a size, objects selected by clicks, popups opened
// as the user opens them, and Shift held on the main window.
#include <QWindow>
#include <QtTest/QTest>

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
inline bool ChooseFromOpenedPopup(MainFrame* frame, int32_t id)
{
    QAction* a = OpenPopupOf(frame, id);
    if (!a || !a->isEnabled())
        return false;
    a->trigger();
    Pump();
    return true;
}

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

} // namespace vistrel::testing_frame
