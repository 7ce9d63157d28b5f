#include "shell/win/tools_palette_widget.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "commands/mouse_tools.h"
#include "model/dravel.h"
#include "model/object_list.h"
#include "shell/blink.h"
#include "shell/idle.h"
#include "shell/interaction_modes.h"
#include "shell/shell_services.h"
#include "shell/win/qt_text.h"
#include "shell/win/dravel_pane.h"
#include "tests/shell/win/frame_test_support.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

using testing_frame::App;

void Send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

class ToolsPaletteWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        ColourDisplay = 1;
        GetToolsPaletteHooks() = ToolsPaletteHooks{};
        InitDravel(dravel, 1);
        window = std::make_unique<QWidget>();
        window->resize(300, 300);
    }
    void TearDown() override
    {
        window.reset();
        GetToolsPaletteHooks() = ToolsPaletteHooks{};
        ClearDravel(dravel);
        if (CurrentDravel == &dravel)
            SelectCurrentDravel(nullptr);
    }
    QImage Shot(QWidget& w)
    {
        QImage img(w.size(), QImage::Format_ARGB32);
        img.fill(Qt::magenta);
        w.render(&img);
        return img;
    }

    Dravel dravel{};
    std::unique_ptr<QWidget> window;
};

TEST_F(ToolsPaletteWidgetTest, PaintsTheCellsPressedAndNormal)
{
    ToolsPaletteWidget w(window.get(), &dravel);
    w.resize(kPaletteStripWidth, 260);
    const QImage img = Shot(w);
    // The dividing lines, the black cell frames, and the pressed first cell
    // on a darker ground than the second.
    EXPECT_EQ(img.pixelColor(35, 100), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(33, 100), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::black));
    const QColor pressedGround = img.pixelColor(3, 30);
    const QColor normalGround = img.pixelColor(3, 35 + 30);
    EXPECT_LT(pressedGround.lightness(), normalGround.lightness());
    // Six tools: cell 7 is blank.
    EXPECT_EQ(img.pixelColor(10, 6 * 35 + 15), QColor(Qt::white));
    // The pictures differ from tool to tool.
    EXPECT_NE(ToolsPaletteWidget::ToolImage(tkPoint, false), ToolsPaletteWidget::ToolImage(tkCompass, false));
}

TEST_F(ToolsPaletteWidgetTest, AClickChoosesTheToolAndHoldingOpensTheChooser)
{
    ToolsPaletteWidget w(window.get(), &dravel);
    w.resize(kPaletteStripWidth, 260);
    Send(&w, QEvent::MouseButtonPress, QPoint(10, 35 + 10), Qt::LeftButton);
    Send(&w, QEvent::MouseButtonRelease, QPoint(10, 35 + 10), Qt::NoButton);
    EXPECT_EQ(dravel.tool, tkPoint);
    EXPECT_EQ(w.palette().currentButton(), 2);
    EXPECT_EQ(w.chooser(), nullptr);

    // The straightedge button held: its chooser offers the variants; a
    // release over the third cell picks the line.
    Send(&w, QEvent::MouseButtonPress, QPoint(10, 3 * 35 + 10), Qt::LeftButton);
    EXPECT_EQ(dravel.tool, tkSegment);
    ToolChooserWidget chooser(window.get(), &w, 4);
    chooser.Track(QPoint(2 * 35 + 10, 10));
    EXPECT_EQ(chooser.hovered(), 2);
    chooser.Track(QPoint(3 * 35 + 10, 10));
    chooser.Finish();
    EXPECT_EQ(dravel.tool, tkLine);
    EXPECT_EQ(dravel.straightKind, strLine);
    const QImage img = Shot(w);
    EXPECT_EQ(img.pixelColor(0, 3 * 35), QColor(Qt::black));
}

TEST_F(ToolsPaletteWidgetTest, HoldingTheStraightedgeOpensTheChooserThatFollowsThePointer)
{
    ToolsPaletteWidget w(window.get(), &dravel);
    w.resize(kPaletteStripWidth, 260);
    const int top = 3 * 35;
    Send(&w, QEvent::MouseButtonPress, QPoint(10, top + 10), Qt::LeftButton);
    EXPECT_NE(ToolHoldDeadline, 0u);
    w.ReportHeld();  // the idle step: the button is held past its deadline
    ASSERT_NE(w.chooser(), nullptr);
    EXPECT_EQ(w.chooser()->geometry(), QRect(0, top - 1, 141, 37));
    EXPECT_TRUE(InteractionModes & imToolChooserOpen);
    EXPECT_EQ(ToolHoldDeadline, 0u);
    // The press holds the mouse in the palette; the chooser follows it there.
    Send(&w, QEvent::MouseMove, QPoint(2 * 35 + 10, top + 10), Qt::LeftButton);
    EXPECT_EQ(w.chooser()->hovered(), 2);
    Send(&w, QEvent::MouseMove, QPoint(3 * 35 + 10, top + 10), Qt::LeftButton);
    EXPECT_EQ(w.chooser()->hovered(), 3);
    Send(&w, QEvent::MouseButtonRelease, QPoint(3 * 35 + 10, top + 10), Qt::NoButton);
    EXPECT_EQ(dravel.tool, tkLine);
    EXPECT_EQ(dravel.straightKind, strLine);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.chooser(), nullptr);
    EXPECT_FALSE(InteractionModes & imToolChooserOpen);

    // A short click opens nothing: the release comes before the hold is reported.
    Send(&w, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
    Send(&w, QEvent::MouseButtonRelease, QPoint(10, 10), Qt::NoButton);
    w.ReportHeld();
    EXPECT_EQ(w.chooser(), nullptr);
    EXPECT_EQ(dravel.tool, tkTranslateArrow);
}

TEST_F(ToolsPaletteWidgetTest, ReleasingTheScriptToolButtonOpensItsMenu)
{
    SelectCurrentDravel(&dravel);
    test::RecordingMessageBox box;
    ToolsPaletteWidget w(window.get(), &dravel);
    w.resize(kPaletteStripWidth, 260);
    w.palette().SetToolCount(true);
    int menus = 0;
    GetToolsPaletteHooks().showScriptToolMenu = [&](ToolsPalette&, POINT) {
        ++menus;
        return ScriptToolMenuResult{false, 5};  // the tool is not in the folder
    };
    const QPoint cell7(10, 6 * 35 + 10);
    Send(&w, QEvent::MouseButtonPress, cell7, Qt::LeftButton);
    EXPECT_EQ(dravel.tool, tkScriptTool);
    Send(&w, QEvent::MouseButtonRelease, cell7, Qt::NoButton);
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(dravel.tool, tkTranslateArrow);  // the outcome left the script tool
    // A release that did not start here does nothing.
    w.palette().SelectTool(tkScriptTool);
    Send(&w, QEvent::MouseButtonRelease, cell7, Qt::NoButton);
    EXPECT_EQ(menus, 1);
}

TEST_F(ToolsPaletteWidgetTest, CellSevenFollowsTheToolCount)
{
    ToolsPaletteWidget w(window.get(), &dravel);
    w.resize(kPaletteStripWidth, 260);
    const QPoint insideCell7(10, 6 * 35 + 15);
    w.palette().SetToolCount(true);
    EXPECT_EQ(Shot(w).pixelColor(0, 6 * 35), QColor(Qt::black));  // the cell's black frame
    EXPECT_NE(Shot(w).pixelColor(insideCell7), QColor(Qt::white));
    w.palette().SetToolCount(false);
    const QImage img = Shot(w);
    for (int y = 6 * 35 + 1; y < 6 * 35 + 36; y += 5)
        for (int x = 0; x < 33; x += 4)
            ASSERT_EQ(img.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
    // The dividing lines run on past the empty cell.
    EXPECT_EQ(img.pixelColor(35, 6 * 35 + 15), QColor(Qt::black));
}

TEST_F(ToolsPaletteWidgetTest, TheBusyMarkInvertsTheCornerOfATallPalette)
{
    ToolsPaletteWidget w(window.get(), &dravel);
    w.resize(kPaletteStripWidth, 300);
    const QColor before = Shot(w).pixelColor(1, 298);
    w.InvertCorner();
    const QColor marked = Shot(w).pixelColor(1, 298);
    EXPECT_NE(marked, before);
    EXPECT_EQ(marked.red(), 255 - before.red());
    w.InvertCorner();
    EXPECT_EQ(Shot(w).pixelColor(1, 298), before);
    // A flashed cell comes back as it was.
    const QImage still = Shot(w);
    w.FlashCell(3);
    EXPECT_EQ(Shot(w), still);
    // A palette no taller than its cells shows no mark.
    w.resize(kPaletteStripWidth, 249);
    w.InvertCorner();
    const QImage shortShot = Shot(w);
    w.InvertCorner();
    EXPECT_EQ(shortShot, Shot(w));
}

std::vector<std::pair<int, GeoObject*>>& Blinks()
{
    static std::vector<std::pair<int, GeoObject*>> blinks;
    return blinks;
}

TEST_F(ToolsPaletteWidgetTest, TheSelectionPopupBlinksThePointedObjectAndShowsTheChosenOne)
{
    SelectCurrentDravel(&dravel);
    PointObject* a = NewPoint(RealPoint{10, 10}, tiPoint, ckFree);
    PointObject* b = NewPoint(RealPoint{20, 20}, tiPoint, ckFree);
    AddObject(a);
    AddObject(b);
    AddToSelection(a);
    AddToSelection(b);
    ToolsPaletteWidget w(window.get(), &dravel);
    std::vector<GeoObject*> shownInfo;
    GetMouseToolHooks().showObjectInfo = [&](GeoObject* o) { shownInfo.push_back(o); };
    Blinks().clear();
    InstallBlinkService([](int op, GeoObject* o) { Blinks().push_back({op, o}); });

    std::unique_ptr<QMenu> menu = w.BuildSelectionPopup();
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QString::fromUtf8("当前的选择为:"));
    EXPECT_EQ(actions[1]->data().toInt(), 5001);
    EXPECT_TRUE(actions[1]->text().startsWith("1."));
    EXPECT_TRUE(actions[2]->text().startsWith("2."));
    // Pointing at the heading stops the blinking; at an item, its object blinks (the oldest first).
    actions[0]->hover();
    actions[2]->hover();
    const std::vector<std::pair<int, GeoObject*>> expected = {
        {boRemove, nullptr}, {boRemove, nullptr}, {boAdd, b}};
    EXPECT_EQ(Blinks(), expected);
    actions[1]->trigger();
    EXPECT_EQ(shownInfo, std::vector<GeoObject*>{a});
    actions[0]->trigger();
    EXPECT_EQ(shownInfo.size(), 1u);

    InstallBlinkService(nullptr);
    GetMouseToolHooks() = MouseToolHooks{};
}

TEST_F(ToolsPaletteWidgetTest, TheSelectionPopupOfNothing)
{
    ToolsPaletteWidget w(window.get(), &dravel);
    std::unique_ptr<QMenu> menu = w.BuildSelectionPopup();
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), QString::fromUtf8("没有物体被选择."));
}

// The palette and the pane of the real program, offscreen.
class PaletteInTheFrameTest : public testing_frame::RealFrameTest {
protected:
    // A press whose moves arrive one at a time while its own loop runs, as a
    // hand gives them: each is posted only after the loop took the one before.
    void DragByHand(QWidget* pane, QPoint from, std::vector<QPoint> moves, QPoint to)
    {
        struct Feed {
            QWidget* pane;
            std::vector<std::pair<QEvent::Type, QPoint>> steps;
            size_t next = 0;
            void Post()
            {
                if (next >= steps.size())
                    return;
                testing_frame::PostMouse(pane, steps[next].first, steps[next].second);
                ++next;
                QTimer::singleShot(0, pane, [this] { Post(); });
            }
        } feed{pane, {}};
        for (QPoint p : moves)
            feed.steps.push_back({QEvent::MouseMove, p});
        feed.steps.push_back({QEvent::MouseMove, to});
        feed.steps.push_back({QEvent::MouseButtonRelease, to});
        QTimer::singleShot(0, pane, [&feed] { feed.Post(); });
        testing_frame::SendMouse(pane, QEvent::MouseButtonPress, from);
        while (feed.next < feed.steps.size())
            testing_frame::Pump(1);
        testing_frame::Pump();
    }
};

TEST_F(PaletteInTheFrameTest, AMarqueePastThePaneEdgeScrollsTheViewAndSelectsWhatItUncovers)
{
    using namespace testing_frame;
    Prefs.maximizeNewDravel = 0;
    MainFrame* frame = Start();
    DravelWindow* w = frame->ActiveDravelWindow();
    ASSERT_TRUE(w);
    w->parentWidget()->resize(520, 420);
    Pump(10);
    Dravel& d = w->dravel;
    QWidget* pane = w->Pane()->viewport();
    const int wide = pane->width();

    // A point near the right edge, then the window made narrower: the point lies beyond the view.
    Click(w->ToolsPalette(), QPoint(10, 35 + 10));
    ASSERT_EQ(d.tool, tkPoint);
    const QPoint at(wide - 20, 100);
    Click(pane, at);
    ASSERT_TRUE(d.objects);
    GeoObject* point = d.objects;
    DeselectAll();
    w->parentWidget()->resize(420, 420);
    Pump(10);
    const int narrow = pane->width();
    ASSERT_LT(narrow, at.x());
    ASSERT_EQ(d.visibleRect.left, 0);
    d.contentExtent = RECT{0, 0, static_cast<int16_t>(wide), 300};

    // The arrow's marquee runs past the right edge: the view follows, one step per move.
    Click(w->ToolsPalette(), QPoint(10, 10));
    ASSERT_EQ(d.tool, tkTranslateArrow);
    DragByHand(pane, QPoint(30, 30), {QPoint(narrow - 5, 60), QPoint(narrow + 30, 80), QPoint(narrow + 60, 100)},
               QPoint(narrow + 90, 120));
    Pump();
    // Each move read against the moved view goes further out: the view reaches the content's edge (+ 8).
    EXPECT_EQ(d.visibleRect.right, wide + 7);
    EXPECT_EQ(d.visibleRect.right - d.visibleRect.left, narrow);
    EXPECT_GT(w->Pane()->horizontalScrollBar()->value(), 0);
    // The point came into view and the marquee, read against the moved view, took it.
    EXPECT_TRUE(point->selPrev);
    const QPoint shown(at.x() - d.visibleRect.left, at.y());
    ASSERT_LT(shown.x(), narrow);
    bool inked = false;
    const QImage img = w->Pane()->Backing().Image();
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            inked = inked || QColor(img.pixel(shown + QPoint(dx, dy))) != QColor(Qt::white);
    EXPECT_TRUE(inked);
}

} // namespace
} // namespace vistrel
