// The real frame, offscreen: the Qt menus show the ticks and the colour
// popup that follow the selection of the active drawing.
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <unistd.h>

#include "commands/construct_commands.h"
#include "model/dravel.h"
#include "model/object_list.h"
#include "shell/app_globals.h"
#include "shell/command_enabling.h"
#include "shell/ini_profile.h"
#include "shell/pane_hooks.h"
#include "shell/preferences.h"
#include "shell/win/application.h"
#include "shell/win/dravel_window.h"
#include "shell/win/main_frame.h"
#include "tests/shell/win/frame_test_support.h"

namespace vistrel {
namespace {

using namespace testing_frame;

std::set<int> CheckedIn(QMenu* menu)
{
    std::set<int> ids;
    for (QAction* a : menu->actions())
        if (a->isChecked())
            ids.insert(a->data().toInt());
    return ids;
}

class MenuTicksWindowTest : public RealFrameTest {
protected:
    void TearDown() override
    {
        RealFrameTest::TearDown();
        GetPaneHooks() = {};
        Prefs.graphMenuEnabled = 1;
    }
    PointObject* Point(float x, float y)
    {
        PointObject* p = NewPoint(RealPoint{x, y}, tiPoint, ckFree);
        p->defined = 1;
        AddObject(p);
        return p;
    }
};

TEST_F(MenuTicksWindowTest, TheQtMenusShowTheTicksAndTheColourPopupOfTheSelection)
{
    MainFrame* frame = Start();
    ASSERT_TRUE(frame);
    DravelWindow* w = frame->ActiveDravelWindow();
    ASSERT_TRUE(w);
    ASSERT_EQ(CurrentDravel, &w->dravel);
    QMenuBar* bar = frame->menuBar();
    QMenu* display = bar->actions().at(mpDisplay)->menu();
    ASSERT_TRUE(display);
    auto colourPopup = [&] { return display->actions().at(1)->menu(); };

    // A thick segment: Thick ticked, the line colour popup with its colour.
    GeoObject* segment = nullptr;
    bool swapped = false;
    ASSERT_TRUE(ConstructStraightObject(Point(20, 20), Point(200, 20), strSegment, nullptr, segment, swapped));
    segment->lineWeight = lwThick;
    segment->styleByte = 4;
    DeselectAll();
    AddToSelection(segment);
    SelectionChanged = 1;
    Pump(10);   // the idle step refreshes the menus and the frame follows
    RefreshMenusForSelection();
    frame->SyncMenus();
    QAction* thick = FindMenuAction(bar, 3000);
    QAction* thin = FindMenuAction(bar, 3001);
    ASSERT_TRUE(thick && thin);
    EXPECT_TRUE(thick->isChecked());
    EXPECT_FALSE(thin->isChecked());
    ASSERT_TRUE(colourPopup());
    EXPECT_EQ(colourPopup()->actions().size(), 7);
    EXPECT_EQ(CheckedIn(colourPopup()), std::set<int>{3024});
    EXPECT_EQ(colourPopup()->title(), QStringLiteral("&C 颜色"));

    // Its interior: the 28 interior colours take the place, with the interior's colour.
    GeoObject* circle = nullptr;
    GeoObject* interior = nullptr;
    uint8_t outcome = 0;
    ASSERT_TRUE(ConstructCircleByPoint(Point(300, 200), Point(350, 200), &outcome, circle));
    circle->scratchNext = nullptr;
    ASSERT_TRUE(ConstructCircleInterior(circle, interior));
    interior->styleByte = 4 * 2 + 3;
    DeselectAll();
    AddToSelection(interior);
    RefreshMenusForSelection();
    frame->SyncMenus();
    ASSERT_TRUE(colourPopup());
    EXPECT_EQ(colourPopup()->actions().size(), 28);
    EXPECT_EQ(CheckedIn(colourPopup()), std::set<int>{3031});
    // No weighted object: the drawing's default weight.
    EXPECT_EQ(FindMenuAction(bar, 3000)->isChecked(), w->dravel.newLineWeight == lwThick);
    EXPECT_EQ(FindMenuAction(bar, 3001)->isChecked(), w->dravel.newLineWeight == lwThin);

    // Opening the Display menu follows the model in place, and again after a swap back.
    DeselectAll();
    AddToSelection(segment);
    SelectionChanged = 1;
    emit display->aboutToShow();
    EXPECT_EQ(colourPopup()->actions().size(), 7);
    EXPECT_EQ(CheckedIn(colourPopup()), std::set<int>{3024});
    EXPECT_TRUE(FindMenuAction(bar, 3000)->isChecked());
    frame->SyncMenus();
    EXPECT_TRUE(FindMenuAction(bar, 3000)->isChecked());
    EXPECT_EQ(colourPopup()->actions().size(), 7);
}

TEST_F(MenuTicksWindowTest, APopupOutOfTheBarLeavesTheQtBarAndKeepsItsTicks)
{
    MainFrame* frame = Start();
    ASSERT_TRUE(frame && frame->ActiveDravelWindow());
    QMenuBar* bar = frame->menuBar();
    ASSERT_EQ(bar->actions().size(), 9);
    Prefs.graphMenuEnabled = 0;
    ASSERT_TRUE(ApplyMenuEnablingOptions());
    frame->SyncMenus();
    ASSERT_EQ(bar->actions().size(), 8);
    EXPECT_EQ(bar->actions().at(6)->text(), QStringLiteral("&W 工作"));
    EXPECT_FALSE(FindMenuAction(bar, 731));

    // The grid tick still reaches the Graph menu while it is out of the bar.
    frame->ActiveDravelWindow()->dravel.polarGrid = 1;
    RefreshMenusForSelection();
    Prefs.graphMenuEnabled = 1;
    ASSERT_TRUE(ApplyMenuEnablingOptions());
    frame->SyncMenus();
    ASSERT_EQ(bar->actions().size(), 9);
    EXPECT_EQ(bar->actions().at(6)->text(), QStringLiteral("&G 图表"));
    ASSERT_TRUE(FindMenuAction(bar, 731));
    EXPECT_TRUE(FindMenuAction(bar, 731)->isChecked());
    EXPECT_FALSE(FindMenuAction(bar, 730)->isChecked());
}

} // namespace
} // namespace vistrel
