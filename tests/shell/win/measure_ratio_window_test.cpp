// Measure > Ratio in the real program, offscreen: two segments give the
// ratio of their lengths; three points give the ratio in which the third
// lies along the first two only when the menu is opened with Shift held, as
// the help says.
#include <QKeyEvent>
#include <QWindow>
#include <QtTest/QTest>

#include <cmath>

#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "shell/command_enabling.h"
#include "tests/shell/win/frame_test_support.h"

namespace vistrel {
namespace {

using namespace testing_frame;

constexpr int32_t cmRatio = 611;

class MeasureRatioWindowTest : public RealFrameTest {
protected:
    DravelWindow* Open()
    {
        frame_ = Start();
        DravelWindow* w = frame_->ActiveDravelWindow();
        EXPECT_TRUE(w);
        if (w) {
            w->parentWidget()->showNormal();
            w->parentWidget()->resize(520, 420);
            Pump(10);
        }
        return w;
    }
    // The keyboard's Shift as the application sees it when a menu opens.
    void HoldShift(bool down)
    {
        QWindow* window = frame_->windowHandle();
        ASSERT_TRUE(window);
        if (down)
            QTest::keyPress(window, Qt::Key_Shift, Qt::ShiftModifier);
        else
            QTest::keyRelease(window, Qt::Key_Shift, Qt::NoModifier);
        Pump();
    }
    // The Measure menu opened, as the user opens it, and Ratio's state there.
    QAction* RatioItem()
    {
        RefreshMenusForSelection();
        frame_->SyncMenus(true);
        for (QAction* top : frame_->menuBar()->actions())
            if (QMenu* popup = top->menu(); popup && FindMenuAction(popup, cmRatio))
                emit popup->aboutToShow();
        return MenuAction(frame_, cmRatio);
    }
    MainFrame* frame_ = nullptr;
};

TEST_F(MeasureRatioWindowTest, ThreePointsAreMeasuredAsARatioWithShiftOnly)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    QWidget* pane = w->Pane()->viewport();
    // A, G, E on one line; E lies three times as far from A as G.
    auto pts = MakePoints(w, {QPoint(100, 200), QPoint(150, 200), QPoint(250, 200)});
    ASSERT_EQ(pts.size(), 3u);
    DeselectAll();
    Click(pane, QPoint(100, 200));
    Click(pane, QPoint(150, 200), Qt::ShiftModifier);
    Click(pane, QPoint(250, 200), Qt::ShiftModifier);
    ASSERT_TRUE(d.selection && d.selection->selNext && d.selection->selNext->selNext);

    HoldShift(false);
    QAction* ratio = RatioItem();
    ASSERT_TRUE(ratio);
    EXPECT_FALSE(ratio->isEnabled());

    HoldShift(true);
    ratio = RatioItem();
    ASSERT_TRUE(ratio);
    ASSERT_TRUE(ratio->isEnabled());
    ratio->trigger();
    Pump();
    HoldShift(false);
    GeoObject* m = nullptr;
    for (GeoObject* o = d.objects; o; o = o->next)
        if (o->kind == okText && AsText(o)->isMeasurement)
            m = o;
    ASSERT_TRUE(m && m->kind == okText && AsText(m)->isMeasurement);
    EXPECT_EQ(AsMeasurement(m)->measureKind, mkPointRatio);
    EXPECT_NEAR(AsMeasurement(m)->value, 3.0, 1e-6);   // AE / AG
}

} // namespace
} // namespace vistrel
