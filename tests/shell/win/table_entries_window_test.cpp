// A table while the figure moves, in the real program offscreen: the
// entries keep the values of the moment they were taken, Ctrl+E pressed
// during the drag adds none, and Add Entry afterwards takes the new values,
// as the help says.
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

#include <vector>

#include "commands/commands_services.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "tests/shell/win/window_test_helpers.h"

namespace vistrel {
namespace {

using namespace testing_frame;

class TableEntriesWindowTest : public DrawingWindowTest {
protected:
    DravelWindow* Open() { return OpenAt(560, 460); }
    void CtrlE() { QTest::keyClick(frame_->windowHandle(), Qt::Key_E, Qt::ControlModifier); }
};

TEST_F(TableEntriesWindowTest, EntriesKeepTheirMomentAndAddEntryTakesTheNewValues)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    const QPoint a(100, 300), g(200, 300), e(300, 250);
    auto pts = MakePoints(w, {a, g, e});
    ASSERT_EQ(pts.size(), 3u);
    GeoObject* ag = MeasureDistance(a, g);
    GeoObject* ge = MeasureDistance(g, e);
    ASSERT_TRUE(ag && ge && ag != ge);
    DeselectAll();
    AddToSelection(ag);
    AddToSelection(ge);
    ASSERT_TRUE(Choose(617));
    GeoObject* table = d.selection;
    ASSERT_TRUE(table && table->kind == okTable);
    const std::vector<float> first = TableEntry(table, 1);

    // A dragged away; Ctrl+E twice while the drag runs.
    const QPoint to(60, 200);
    int pressedDuringDrag = 0;
    QTimer during;
    during.setInterval(0);
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (PointerMode != pmSelectionDrag || pressedDuringDrag)
            return;
        pressedDuringDrag = 2;
        CtrlE();
        CtrlE();
        PostMouse(pane_, QEvent::MouseMove, to);
        PostMouse(pane_, QEvent::MouseButtonRelease, to);
    });
    during.start();
    PostMouse(pane_, QEvent::MouseMove, QPoint(90, 280));
    SendMouse(pane_, QEvent::MouseButtonPress, a);
    Pump();
    during.stop();
    ASSERT_EQ(pressedDuringDrag, 2);
    ASSERT_FLOAT_EQ(AsPoint(pts[0])->position.x, to.x());
    ASSERT_NE(float(AsMeasurement(ag)->value), first[0]);
    EXPECT_EQ(AsTable(table)->rowCount, 1);
    EXPECT_EQ(TableEntry(table, 1), first);

    // The table selected and Ctrl+E: a second entry with the values now.
    DeselectAll();
    AddToSelection(table);
    RefreshMenusForSelection();
    frame_->SyncMenus(true);
    CtrlE();
    Pump();
    ASSERT_EQ(AsTable(table)->rowCount, 2);
    EXPECT_EQ(TableEntry(table, 1), first);
    EXPECT_EQ(TableEntry(table, 2), (std::vector<float>{float(AsMeasurement(ag)->value), float(AsMeasurement(ge)->value)}));
}

} // namespace
} // namespace vistrel
