// The frame's workspace in the real program, offscreen: the Work popup lists
// the open windows and switches between them, the frame's own scroll bars
// follow windows that leave the client, Cascade keeps windows usable, and
// the status panel tears off, floats and docks again.
#include <QMdiArea>
#include <QScreen>
#include <QMdiSubWindow>
#include <QEventLoop>
#include <QFontInfo>
#include <QScrollBar>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "render/text_styles.h"
#include "shell/app_globals.h"
#include "shell/preferences.h"
#include "shell/frame_menus.h"
#include "shell/win/qt_text.h"
#include "shell/window_menu.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/script_window.h"
#include "shell/win/scrolling_workspace.h"
#include "shell/win/status_panel.h"
#include "tests/shell/win/frame_test_support.h"

namespace vistrel {
namespace {

using namespace testing_frame;

class WorkspaceWindowTest : public RealFrameTest {
protected:
    // The frame with n drawing windows, none maximized.
    MainFrame* StartWith(int n)
    {
        Prefs.maximizeNewDravel = 0;
        MainFrame* frame = Start();
        for (int i = 1; i < n; ++i)
            frame->FrameCommand(100, false);
        Pump(10);
        for (QMdiSubWindow* sub : frame->Workspace()->subWindowList())
            sub->showNormal();
        Pump(10);
        return frame;
    }
    static std::vector<std::string> WindowList()
    {
        std::vector<std::string> texts;
        for (size_t i = kWorkPopupOwnItems; WorkPopup && i < WorkPopup->items.size(); ++i)
            if (!WorkPopup->items[i].IsSeparator())
                texts.push_back(GbkToUtf8(WorkPopup->items[i].text) +
                                ((WorkPopup->items[i].flags & mfChecked) ? " *" : ""));
        return texts;
    }
};

TEST_F(WorkspaceWindowTest, TheWorkPopupListsTheWindowsAndSwitchesBetweenThem)
{
    MainFrame* frame = StartWith(3);
    QMdiArea* mdi = frame->Workspace();
    ASSERT_EQ(mdi->subWindowList().size(), 3);
    const QList<QMdiSubWindow*> made = mdi->subWindowList(QMdiArea::CreationOrder);
    auto title = [&](int i) { return made[i]->windowTitle().toStdString(); };
    const std::string first = title(0);
    EXPECT_EQ(WindowList(), (std::vector<std::string>{"&1 " + first, "&2 " + title(1), "&3 " + title(2) + " *"}));
    // The list is in the menu bar the user sees; choosing its first entry
    // activates the first window.
    frame->SyncMenus(true);
    QAction* entry = MenuAction(frame, kFirstWindowCommand);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->text().toStdString(), "&1 " + first);
    entry->trigger();
    Pump(10);
    EXPECT_EQ(mdi->activeSubWindow(), made[0]);
    EXPECT_EQ(frame->ActiveDravelWindow(), made[0]->widget());
    EXPECT_EQ(WindowList()[0], "&1 " + first + " *");
    // A window that closes leaves the list.
    made[1]->close();
    Pump(10);
    EXPECT_EQ(WindowList().size(), 2u);
    // The help of an entry is the window list's.
    EXPECT_EQ(HelpContextForItem(*MainMenu, HelpItem{false, nullptr, kFirstWindowCommand}, {}), 810);
}

TEST_F(WorkspaceWindowTest, TheFramesBarsFollowAWindowThatLeavesTheClientAndScrollIt)
{
    MainFrame* frame = StartWith(1);
    ScrollingWorkspace* ws = frame->FrameClient();
    QMdiSubWindow* sub = frame->Workspace()->subWindowList().front();
    sub->setGeometry(10, 10, 300, 200);
    Pump();
    EXPECT_FALSE(ws->HorizontalBar()->isVisible());
    EXPECT_FALSE(ws->VerticalBar()->isVisible());
    const int clientWidth = frame->Workspace()->width();
    EXPECT_EQ(clientWidth, ws->width());

    // Half outside the right edge: a horizontal bar over the part outside.
    sub->move(clientWidth - 150, 10);
    Pump();
    ASSERT_TRUE(ws->HorizontalBar()->isVisible());
    EXPECT_EQ(ws->HorizontalBar()->maximum(), 150);
    EXPECT_EQ(ws->HorizontalBar()->value(), 0);
    // The bar sits beside the docked status panel, in the bottom strip.
    EXPECT_EQ(ws->HorizontalBar()->x(), frame->Status()->width());
    // A line to the right moves the window 8 pixels left; the bar then
    // measures what is still outside.
    ws->HorizontalBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    Pump();
    EXPECT_EQ(sub->x(), clientWidth - 158);
    EXPECT_EQ(ws->HorizontalBar()->maximum(), 142);
    EXPECT_EQ(ws->HorizontalBar()->value(), 0);
    // A window beyond the left edge: the bar stands at the part outside, and
    // a line to the left brings it 8 pixels back.
    sub->move(-100, 10);
    Pump();
    EXPECT_EQ(ws->HorizontalBar()->value(), 100);
    ws->HorizontalBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    Pump();
    EXPECT_EQ(sub->x(), -92);
    EXPECT_EQ(ws->HorizontalBar()->value(), 92);
    // The thumb let go at the left end brings the windows back inside.
    ws->HorizontalBar()->setSliderPosition(0);
    emit ws->HorizontalBar()->sliderReleased();
    Pump();
    EXPECT_EQ(sub->x(), 0);
    EXPECT_FALSE(ws->HorizontalBar()->isVisible());

    // All inside again: no bars, the client takes the whole area.
    sub->move(10, 10);
    Pump();
    EXPECT_FALSE(ws->HorizontalBar()->isVisible());
    EXPECT_EQ(frame->Workspace()->width(), ws->width());

    // Below the bottom: a vertical bar.
    sub->move(10, ws->height());
    Pump();
    EXPECT_TRUE(ws->VerticalBar()->isVisible());
    EXPECT_EQ(frame->Workspace()->width(), ws->width() - ws->VerticalBar()->width());

    // Maximized: no bars at all.
    sub->showMaximized();
    Pump(10);
    EXPECT_FALSE(ws->HorizontalBar()->isVisible());
    EXPECT_FALSE(ws->VerticalBar()->isVisible());
}

TEST_F(WorkspaceWindowTest, CascadeKeepsThreeQuartersOfTheClientAndStepsEachWindow)
{
    MainFrame* frame = StartWith(3);
    frame->FrameCommand(121, false);
    Pump(10);
    const QSize area = frame->Workspace()->size();
    const QList<QMdiSubWindow*> stack = frame->Workspace()->subWindowList(QMdiArea::StackingOrder);
    ASSERT_EQ(stack.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(stack[i]->width(), area.width() * 3 / 4);
        EXPECT_GE(stack[i]->height(), area.height() * 3 / 4);
    }
    EXPECT_EQ(stack[1]->pos() - stack[0]->pos(), QPoint(24, 24));
    EXPECT_EQ(stack.back(), frame->Workspace()->activeSubWindow());
}

// Every new window opens wholly inside the work area at a usable size: a
// script window along the right edge with its Record and Stop buttons in
// view, drawings stepped down from the corner at three quarters of the
// area (also those that open maximized, once restored), and the frame
// itself on the screen.
TEST_F(WorkspaceWindowTest, NewWindowsOpenWhollyInsideTheWorkAreaAtAUsableSize)
{
    std::filesystem::create_directories(dir_ / "vistrel");
    {
        std::ofstream ini(dir_ / "vistrel" / "ZELMARTH.INI");
        ini << "[Miscellaneous]\r\nStartupMaximized=false\r\nMaximize Draveles=false\r\n";
    }
    ScriptWindow::CascadeOffset = 0;
    MainFrame* frame = Start();
    ASSERT_TRUE(frame);
    ASSERT_FALSE(frame->isMaximized());
    const QRect screen = frame->screen()->availableGeometry();
    const QRect g = frame->frameGeometry(), c = frame->geometry();
    EXPECT_TRUE(screen.contains(frame->frameGeometry())) << g.x() << "," << g.y() << " " << g.width() << "x" << g.height() << " client " << c.x() << "," << c.y() << " " << c.width() << "x" << c.height();
    QMdiArea* mdi = frame->Workspace();
    auto inside = [&](QMdiSubWindow* sub) {
        const QRect area = mdi->rect();
        EXPECT_TRUE(area.contains(sub->geometry()))
            << sub->windowTitle().toStdString() << " at " << sub->x() << "," << sub->y() << " " << sub->width()
            << "x" << sub->height() << " in " << area.width() << "x" << area.height();
        EXPECT_GE(sub->width(), sub->widget()->minimumWidth());
        EXPECT_GE(sub->height(), sub->widget()->minimumHeight());
    };
    auto usable = [&](QMdiSubWindow* sub) {
        EXPECT_GE(sub->width(), mdi->width() * 3 / 4) << sub->windowTitle().toStdString();
        EXPECT_GE(sub->height(), mdi->height() * 3 / 4) << sub->windowTitle().toStdString();
    };
    QMdiSubWindow* first = mdi->activeSubWindow();
    ASSERT_TRUE(first);
    inside(first);
    usable(first);

    frame->FrameCommand(101, false);
    Pump(10);
    auto* script = qobject_cast<ScriptWindow*>(frame->ActiveDocument());
    ASSERT_TRUE(script);
    auto* scriptSub = qobject_cast<QMdiSubWindow*>(script->parentWidget());
    inside(scriptSub);
    EXPECT_EQ(scriptSub->geometry().right(), mdi->rect().right());
    for (int button : {23, 24}) {
        const QRect r = script->Buttons()->ButtonRect(button);
        const QRect shown(script->Buttons()->mapTo(mdi, r.topLeft()), r.size());
        EXPECT_TRUE(mdi->rect().contains(shown)) << button;
        EXPECT_TRUE(screen.contains(QRect(mdi->mapToGlobal(shown.topLeft()), shown.size()))) << button;
    }

    for (int i = 0; i < 14; ++i) {
        frame->FrameCommand(100, false);
        Pump(2);
        QMdiSubWindow* sub = mdi->activeSubWindow();
        ASSERT_TRUE(sub);
        ASSERT_FALSE(sub->isMaximized());
        inside(sub);
        usable(sub);
    }

    // One that opens maximized has a usable place once restored.
    mdi->activeSubWindow()->showMaximized();
    Pump(10);
    frame->FrameCommand(100, false);
    Pump(10);
    QMdiSubWindow* maximized = mdi->activeSubWindow();
    ASSERT_TRUE(maximized && maximized->isMaximized());
    maximized->showNormal();
    Pump(10);
    inside(maximized);
    usable(maximized);
}

class StatusPanelWindowTest : public RealFrameTest {
protected:
    StatusPanel* Panel()
    {
        frame_ = Start();
        return frame_->Status();
    }
    MainFrame* frame_ = nullptr;
};

// The panel's style gives its face as well as its size and bold or italic:
// set in the preferences file, it is the face of the panel's text at the next start.
TEST_F(StatusPanelWindowTest, ThePanelWritesInTheFaceOfItsStyle)
{
    Panel();
    const QString usual = QFontInfo(frame_->Status()->TextFont()).family();
    int chosen = -1;
    for (int i = 0; i < FontCount && i < static_cast<int>(FontList.size()); ++i) {
        const QString face = FromGbk(FontList[static_cast<size_t>(i)].logFont.lfFaceName);
        if (face != usual && QFontInfo(QFont(face)).family() == face) {
            chosen = i;
            break;
        }
    }
    ASSERT_GE(chosen, 0) << "one installed face besides " << usual.toStdString();
    const QString face = FromGbk(FontList[static_cast<size_t>(chosen)].logFont.lfFaceName);
    Prefs.statusPanelStyle = TextStyle{tsBold, static_cast<int16_t>(chosen), 9};
    Prefs.dirty = 1;
    app_->Done();
    app_.reset();
    Prefs = Preferences{};
    StatusPanel* panel = Panel();
    ASSERT_EQ(Prefs.statusPanelStyle.fontIndex, chosen);
    const QFontInfo shown(panel->TextFont());
    EXPECT_EQ(shown.family().toStdString(), face.toStdString());
    EXPECT_TRUE(shown.bold());
}

TEST_F(StatusPanelWindowTest, AShortClickLeavesThePanelDocked)
{
    StatusPanel* panel = Panel();
    ASSERT_TRUE(panel->IsDocked());
    Click(panel, QPoint(20, 5));
    EXPECT_TRUE(panel->IsDocked());
    EXPECT_FALSE(panel->isWindow());
    EXPECT_EQ(panel->mapToGlobal(QPoint(0, panel->height())), panel->DockCorner());
}

TEST_F(StatusPanelWindowTest, APressHeldPastTheDoubleClickTimeTearsThePanelOffAndDragsIt)
{
    StatusPanel* panel = Panel();
    const QPoint corner = panel->DockCorner();
    SendMouse(panel, QEvent::MouseButtonPress, QPoint(20, 5));
    QEventLoop wait;
    QTimer::singleShot(QApplication::doubleClickInterval() + 100, &wait, &QEventLoop::quit);
    wait.exec();
    ASSERT_FALSE(panel->IsDocked());
    // The drag follows the mouse until the button comes up.
    SendMouse(panel, QEvent::MouseMove, QPoint(70, -95));
    SendMouse(panel, QEvent::MouseButtonRelease, QPoint(70, -95));
    Pump();
    EXPECT_EQ(panel->pos(), QPoint(corner.x() + 50, corner.y() - panel->height() - 100));
    SendMouse(panel, QEvent::MouseMove, QPoint(200, 200));
    EXPECT_EQ(panel->pos(), QPoint(corner.x() + 50, corner.y() - panel->height() - 100));
}

TEST_F(StatusPanelWindowTest, APressDraggedOutTearsThePanelOffAndADoubleClickDocksIt)
{
    StatusPanel* panel = Panel();
    const QPoint corner = panel->DockCorner();
    Drag(panel, QPoint(20, 5), {QPoint(30, -40)}, QPoint(120, -200));
    ASSERT_FALSE(panel->IsDocked());
    EXPECT_TRUE(panel->isWindow());
    EXPECT_EQ(panel->pos(), QPoint(corner.x() + 100, corner.y() - panel->height() - 205));
    // The workspace lays out without the panel: no strip is kept for it.
    EXPECT_EQ(frame_->Workspace()->height(), frame_->FrameClient()->height());

    // Down, up, down, up inside the double-click time: docked again.
    PostMouse(panel, QEvent::MouseButtonRelease, QPoint(20, 5));
    PostMouse(panel, QEvent::MouseButtonPress, QPoint(20, 5));
    PostMouse(panel, QEvent::MouseButtonRelease, QPoint(20, 5));
    SendMouse(panel, QEvent::MouseButtonPress, QPoint(20, 5));
    Pump();
    EXPECT_TRUE(panel->IsDocked());
    EXPECT_EQ(panel->mapToGlobal(QPoint(0, panel->height())), corner);
    EXPECT_EQ(frame_->Workspace()->height(), frame_->FrameClient()->height() - panel->height());
}

TEST_F(StatusPanelWindowTest, ADropWithinEightPixelsOfTheCornerDocksAndNineStaysFloating)
{
    StatusPanel* panel = Panel();
    // Out, then back to 9 pixels right of the corner: floating.
    Drag(panel, QPoint(20, 5), {QPoint(100, -100)}, QPoint(29, 5));
    EXPECT_FALSE(panel->IsDocked());
    // A floating panel dragged to 8 pixels right of the corner docks.
    const QPoint corner = panel->DockCorner();
    const QPoint bottomLeft(panel->x(), panel->y() + panel->height());
    const QPoint toCorner = corner - bottomLeft + QPoint(8, 0);
    Drag(panel, QPoint(20, 5), {QPoint(20, -100) + QPoint(0, 0)}, QPoint(20, 5) + toCorner);
    EXPECT_TRUE(panel->IsDocked());
}

TEST_F(StatusPanelWindowTest, TheRightEdgeChangesThePanelsWidth)
{
    StatusPanel* panel = Panel();
    const int w = panel->width();
    Drag(panel, QPoint(w - 2, 5), {QPoint(w + 20, 5)}, QPoint(w + 40, 5));
    EXPECT_TRUE(panel->IsDocked());
    EXPECT_EQ(panel->width(), w + 42);
    EXPECT_EQ(frame_->FrameClient()->HorizontalBar()->isVisible() ? frame_->FrameClient()->HorizontalBar()->x()
                                                                   : panel->width(),
              panel->width());
}

} // namespace
} // namespace vistrel
