// Straightedge and compass gestures that make nothing, in the real window:
// the point the press made goes again, and nothing of it stays behind in
// the selection for the next command.
#include "model/dravel.h"
#include "model/geo_object.h"
#include "platform/message_box.h"
#include "tests/shell/win/window_test_helpers.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

using namespace testing_frame;

bool Listed(const Dravel& d, const GeoObject* wanted)
{
    for (GeoObject* o = d.objects; o; o = o->next)
        if (o == wanted)
            return true;
    return false;
}

class ToolGestureTest : public DrawingWindowTest {
protected:
    DravelWindow* Open() { return OpenAt(520, 440); }
};

// With the grid snapping, the release a few pixels from the press makes a
// second point on the same grid point: the program asks whether to join two
// coincident points, and No selects both givens. The first point then goes
// again; Hide walks the selection and draws what it hides.
TEST_F(ToolGestureTest, ADeclinedGestureTakesItsPointOutOfTheSelection)
{
    struct Case {
        const char* tool;
        int button;
    };
    for (const Case c : {Case{"compass", 3}, Case{"straightedge", 4}}) {
        SCOPED_TRACE(c.tool);
        DravelWindow* w = Open();
        ASSERT_TRUE(w);
        Dravel& d = w->dravel;
        QWidget* pane = w->Pane()->viewport();
        ASSERT_TRUE(ChooseMenuCommand(frame_, 700));   // axes
        ASSERT_TRUE(ChooseMenuCommand(frame_, 702));   // snap to the grid
        ASSERT_TRUE(d.snapToGrid);
        std::vector<const PointObject*> axisPoints;
        for (GeoObject* o = d.objects; o; o = o->next)
            if (o->kind == okPoint)
                axisPoints.push_back(AsPoint(o));
        ASSERT_EQ(axisPoints.size(), 2u);
        const POINT origin = axisPoints[0]->screenPos, unit = axisPoints[1]->screenPos;
        const int step = std::abs(unit.x - origin.x) + std::abs(unit.y - origin.y);
        ASSERT_GT(step, 20);
        const QPoint grid(origin.x + step, origin.y - step);

        test::RecordingMessageBox box(idNo);
        ChooseTool(w, c.button);
        Drag(pane, grid, {QPoint(grid.x() + 5, grid.y())}, QPoint(grid.x() + 10, grid.y()));
        ASSERT_EQ(box.shown().size(), 1u);
        for (GeoObject* o = d.selection; o; o = o->selNext)
            EXPECT_TRUE(Listed(d, o));
        ASSERT_TRUE(d.selection);

        ChooseTool(w, 1);
        ASSERT_TRUE(ChooseMenuCommand(frame_, 306));   // Hide
        for (GeoObject* o = d.objects; o; o = o->next)
            if (o->kind == okPoint && o != axisPoints[0] && o != axisPoints[1]) {
                EXPECT_TRUE(o->hidden);
            }
        TearDown();
        SetUp();
    }
}

} // namespace
} // namespace vistrel
