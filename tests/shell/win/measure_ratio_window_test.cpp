// Measure > Ratio in the real program, offscreen: two segments give the
// ratio of their lengths; three points give the ratio in which the third
// lies along the first two only when the menu is opened with Shift held, as
// the help says.
#include <cmath>

#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "shell/command_enabling.h"
#include "tests/shell/win/window_test_helpers.h"

namespace vistrel {
namespace {

using namespace testing_frame;

constexpr int32_t cmRatio = 611;

class MeasureRatioWindowTest : public DrawingWindowTest {};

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
    SelectByClicks(pane, {QPoint(100, 200), QPoint(150, 200), QPoint(250, 200)});
    ASSERT_TRUE(d.selection && d.selection->selNext && d.selection->selNext->selNext);

    HoldShift(frame_, false);
    QAction* ratio = OpenPopupOf(frame_, cmRatio);
    ASSERT_TRUE(ratio);
    EXPECT_FALSE(ratio->isEnabled());

    HoldShift(frame_, true);
    ratio = OpenPopupOf(frame_, cmRatio);
    ASSERT_TRUE(ratio);
    ASSERT_TRUE(ratio->isEnabled());
    ratio->trigger();
    Pump();
    HoldShift(frame_, false);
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
