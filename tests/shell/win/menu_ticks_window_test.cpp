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

namespace vistrel {
namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "shell_win_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = qobject_cast<QApplication*>(QApplication::instance());
    if (!app)
        app = new QApplication(argc, argv);
    return *app;
}

void Pump(int rounds = 5)
{
    for (int i = 0; i < rounds; ++i)
        QApplication::processEvents();
}

QAction* FindAction(QMenu* menu, int32_t id)
{
    for (QAction* a : menu->actions()) {
        if (a->menu()) {
            if (QAction* found = FindAction(a->menu(), id))
                return found;
        } else if (!a->isSeparator() && a->data().toInt() == id) {
            return a;
        }
    }
    return nullptr;
}

QAction* FindAction(QMenuBar* bar, int32_t id)
{
    for (QAction* a : bar->actions())
        if (a->menu())
            if (QAction* found = FindAction(a->menu(), id))
                return found;
    return nullptr;
}

std::set<int> CheckedIn(QMenu* menu)
{
    std::set<int> ids;
    for (QAction* a : menu->actions())
        if (a->isChecked())
            ids.insert(a->data().toInt());
    return ids;
}

class MenuTicksWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        dir_ = std::filesystem::temp_directory_path() /
               ("vistrel_ticks_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
        setenv("VISTREL_INSTANCE_NAME", ("vistrel-ticks-" + std::to_string(::getpid())).c_str(), 1);
        IniFileName = kDefaultIniFileName;
        IniNameFromSwitch = false;
        DravelWindow::CascadeOffset = 0;
    }
    void TearDown() override
    {
        if (app_) {
            app_->Done();
            app_.reset();
        }
        GetPaneHooks() = {};
        Prefs.graphMenuEnabled = 1;
        unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(dir_);
    }
    MainFrame* Start()
    {
        app_ = std::make_unique<MainApplication>(std::vector<std::string>{"vistrel"});
        EXPECT_TRUE(app_->Start());
        Pump();
        return app_->Frame();
    }
    PointObject* Point(float x, float y)
    {
        PointObject* p = NewPoint(RealPoint{x, y}, tiPoint, ckFree);
        p->defined = 1;
        AddObject(p);
        return p;
    }

    std::filesystem::path dir_;
    std::unique_ptr<MainApplication> app_;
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
    QAction* thick = FindAction(bar, 3000);
    QAction* thin = FindAction(bar, 3001);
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
    EXPECT_EQ(FindAction(bar, 3000)->isChecked(), w->dravel.newLineWeight == lwThick);
    EXPECT_EQ(FindAction(bar, 3001)->isChecked(), w->dravel.newLineWeight == lwThin);

    // Opening the Display menu follows the model in place, and again after a swap back.
    DeselectAll();
    AddToSelection(segment);
    SelectionChanged = 1;
    emit display->aboutToShow();
    EXPECT_EQ(colourPopup()->actions().size(), 7);
    EXPECT_EQ(CheckedIn(colourPopup()), std::set<int>{3024});
    EXPECT_TRUE(FindAction(bar, 3000)->isChecked());
    frame->SyncMenus();
    EXPECT_TRUE(FindAction(bar, 3000)->isChecked());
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
    EXPECT_FALSE(FindAction(bar, 731));

    // The grid tick still reaches the Graph menu while it is out of the bar.
    frame->ActiveDravelWindow()->dravel.polarGrid = 1;
    RefreshMenusForSelection();
    Prefs.graphMenuEnabled = 1;
    ASSERT_TRUE(ApplyMenuEnablingOptions());
    frame->SyncMenus();
    ASSERT_EQ(bar->actions().size(), 9);
    EXPECT_EQ(bar->actions().at(6)->text(), QStringLiteral("&G 图表"));
    ASSERT_TRUE(FindAction(bar, 731));
    EXPECT_TRUE(FindAction(bar, 731)->isChecked());
    EXPECT_FALSE(FindAction(bar, 730)->isChecked());
}

} // namespace
} // namespace vistrel
