// A figure built by hand in the real program, offscreen: points with the
// point tool, a triangle with the straightedge, a vertex dragged with the
// arrow, Undo and Redo, saved, closed and opened again. The drawing's objects
// and the pane's pixels are checked after every step.
#include <QImage>
#include <QKeyEvent>
#include <QMdiSubWindow>

#include <cmath>

#include "commands/tools_palette.h"
#include "geometry/screen_geometry.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/payload_records.h"
#include "model/object_list.h"
#include "shell/command_enabling.h"
#include "shell/win/dravel_pane.h"
#include "tests/shell/win/window_test_helpers.h"

namespace vistrel {
namespace {

using namespace testing_frame;

// The point shown nearest to p on screen, nullptr when none within 3 pixels.
GeoObject* PointAt(const Dravel& d, QPoint p) { return PointNear(d, p.x(), p.y(), 3); }

GeoObject* FirstMeasurement(const Dravel& d)
{
    for (GeoObject* o = d.objects; o; o = o->next)
        if (o->kind == okText && AsText(o)->isMeasurement)
            return o;
    return nullptr;
}

int SelectedCount(const Dravel& d)
{
    int n = 0;
    for (GeoObject* o = d.selection; o; o = o->selNext)
        ++n;
    return n;
}

class EndToEndTest : public DrawingWindowTest {
protected:
    static QColor Pixel(DravelWindow* w, QPoint p) { return QColor(w->Pane()->Backing().Image().pixel(p)); }
    // Something drawn within two pixels of p (a point is a ring, a line one pixel wide).
    static bool Inked(DravelWindow* w, QPoint p)
    {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (Pixel(w, p + QPoint(dx, dy)) != QColor(Qt::white))
                    return true;
        return false;
    }
};

TEST_F(EndToEndTest, ATriangleIsBuiltDraggedUndoneSavedAndOpenedAgain)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    QWidget* pane = w->Pane()->viewport();
    ASSERT_EQ(d.visibleRect.left, 0);
    ASSERT_EQ(d.visibleRect.top, 0);
    const QPoint a(80, 250), b(280, 250), c(180, 90);

    // Three points with the point tool.
    ChooseTool(w, 2);
    ASSERT_EQ(d.tool, tkPoint);
    for (QPoint p : {a, b, c})
        Click(pane, p);
    Pump();
    EXPECT_EQ(CountKind(d, okPoint), 3);
    for (QPoint p : {a, b, c}) {
        EXPECT_TRUE(PointAt(d, p)) << p.x() << "," << p.y();
        EXPECT_TRUE(Inked(w, p)) << p.x() << "," << p.y();
    }
    EXPECT_FALSE(Inked(w, QPoint(180, 250)));

    // The straightedge joins them: each end snaps to the point under it.
    ChooseTool(w, 4);
    ASSERT_EQ(d.tool, tkSegment);
    Drag(pane, a, {QPoint(150, 250)}, b);
    Drag(pane, b, {QPoint(230, 170)}, c);
    Drag(pane, c, {QPoint(130, 170)}, a);
    EXPECT_EQ(CountKind(d, okPoint), 3);
    EXPECT_EQ(CountKind(d, okStraight), 3);
    EXPECT_TRUE(Inked(w, QPoint(180, 250)));
    EXPECT_TRUE(Inked(w, QPoint(230, 170)));
    EXPECT_TRUE(Inked(w, QPoint(130, 170)));
    EXPECT_FALSE(Inked(w, QPoint(180, 200)));

    // The arrow: a click without moving only selects (no drag, no undo
    // record); Construct > Midpoint then halves the selected base.
    ChooseTool(w, 1);
    ASSERT_EQ(d.tool, tkTranslateArrow);
    GeoObject* va = PointAt(d, a);
    ASSERT_TRUE(va);
    const UndoRecord* before = d.undoList;
    Click(pane, QPoint(140, 250));
    ASSERT_EQ(SelectedCount(d), 1);
    EXPECT_EQ(d.selection->kind, okStraight);
    EXPECT_EQ(d.undoList, before);
    ASSERT_TRUE(Choose(402));
    EXPECT_EQ(CountKind(d, okPoint), 4);
    GeoObject* mid = PointAt(d, QPoint(180, 250));
    ASSERT_TRUE(mid);
    EXPECT_EQ(d.selection, mid);
    EXPECT_NE(d.undoList, before);

    // Dragging vertex a: both sides through it and the midpoint follow.
    const QPoint moved(120, 300), midMoved(200, 275);
    Drag(pane, a, {QPoint(90, 260), QPoint(100, 280), QPoint(110, 290)}, moved);
    EXPECT_EQ(PointAt(d, moved), va);
    EXPECT_FALSE(PointAt(d, a));
    EXPECT_EQ(PointAt(d, midMoved), mid);
    EXPECT_TRUE(Inked(w, moved));
    EXPECT_TRUE(Inked(w, midMoved));
    EXPECT_FALSE(Inked(w, a));
    EXPECT_FALSE(Inked(w, QPoint(180, 250)));    // the old base and its midpoint are gone
    EXPECT_TRUE(Inked(w, QPoint(160, 288)));     // the new base

    // Undo puts the vertex and the midpoint back, Redo moves them again.
    ASSERT_TRUE(Choose(24325));
    EXPECT_EQ(PointAt(d, a), va);
    EXPECT_EQ(PointAt(d, QPoint(180, 250)), mid);
    EXPECT_TRUE(Inked(w, QPoint(180, 250)));
    EXPECT_FALSE(Inked(w, midMoved));
    ASSERT_TRUE(Choose(201));
    EXPECT_EQ(PointAt(d, moved), va);
    EXPECT_EQ(PointAt(d, midMoved), mid);
    EXPECT_TRUE(Inked(w, midMoved));
    EXPECT_FALSE(Inked(w, QPoint(180, 250)));

    // Measure > Length of the base; dragging b stretches it and the value
    // grows in proportion.
    Click(pane, QPoint(160, 288));
    ASSERT_EQ(SelectedCount(d), 1);
    ASSERT_EQ(d.selection->kind, okStraight);
    ASSERT_TRUE(Choose(602));
    GeoObject* length = FirstMeasurement(d);
    ASSERT_TRUE(length);
    const double before_ = AsMeasurement(length)->value;
    const std::string textBefore = AsMeasurement(length)->valueText;
    EXPECT_GT(before_, 0);
    // The text stands in the view's top-left text column and shows its value.
    const RECT box = length->bounds;
    EXPECT_EQ(box.left, 15);
    EXPECT_EQ(box.top, 15);
    EXPECT_GT(box.right - box.left, 20);
    const QRect shown(box.left, box.top, box.right - box.left, box.bottom - box.top);
    const QImage textBefore_ = w->Pane()->Backing().Image().copy(shown);
    EXPECT_TRUE(Inked(w, shown.center()));
    const QPoint bMoved(360, 250);
    Drag(pane, b, {QPoint(300, 250), QPoint(330, 250)}, bMoved);
    ASSERT_TRUE(PointAt(d, bMoved));
    const double stretch = std::hypot(240.0, 50.0) / std::hypot(160.0, 50.0);
    EXPECT_NEAR(AsMeasurement(length)->value / before_, stretch, 0.01);
    EXPECT_NE(std::string(AsMeasurement(length)->valueText), textBefore);
    EXPECT_NE(w->Pane()->Backing().Image().copy(shown), textBefore_);
    const double measured = AsMeasurement(length)->value;

    // Saved, closed and opened again: the same figure in the same place,
    // in a window of the same size, with the tool it was saved with.
    ChooseTool(w, 4);
    ASSERT_EQ(d.tool, tkSegment);
    const QSize windowSize = w->parentWidget()->size();
    chosenName = PathOf("triangle.qdv");
    ASSERT_TRUE(Choose(24334));
    ASSERT_TRUE(std::filesystem::exists(chosenName));
    EXPECT_FALSE(w->IsModified());
    frame_->FrameCommand(106, false);
    Pump();
    EXPECT_EQ(frame_->ActiveDravelWindow(), nullptr);
    ASSERT_TRUE(frame_->OpenDocumentFile(chosenName, false));
    Pump(10);
    DravelWindow* again = frame_->ActiveDravelWindow();
    ASSERT_TRUE(again);
    Dravel& e = again->dravel;
    EXPECT_EQ(again->parentWidget()->size(), windowSize);
    EXPECT_EQ(e.tool, tkSegment);
    EXPECT_EQ(CountKind(e, okPoint), 4);
    EXPECT_EQ(CountKind(e, okStraight), 3);
    const QPoint midAgain((120 + 360) / 2, (300 + 250) / 2);
    for (QPoint p : {moved, bMoved, c, midAgain})
        EXPECT_TRUE(PointAt(e, p)) << p.x() << "," << p.y();
    GeoObject* lengthAgain = FirstMeasurement(e);
    ASSERT_TRUE(lengthAgain);
    EXPECT_NEAR(AsMeasurement(lengthAgain)->value, measured, 1e-6 * measured);
    again->Pane()->viewport()->repaint();
    Pump();
    for (QPoint p : {moved, bMoved, c, midAgain})
        EXPECT_TRUE(Inked(again, p));
    EXPECT_FALSE(Inked(again, QPoint(180, 200)));
}

// Display > Show Labels shows the selected point's label; the same command
// hides it again and erases its pixels.
TEST_F(EndToEndTest, ALabelShownFromTheMenuIsErasedWhenHidden)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    ChooseTool(w, 2);
    Click(w->Pane()->viewport(), QPoint(200, 200));
    ASSERT_EQ(SelectedCount(d), 1);
    GeoObject* p = d.selection;
    ASSERT_FALSE(p->labelShown);
    ASSERT_TRUE(Choose(308));
    ASSERT_TRUE(p->labelShown);
    RECT r{0, 0, -1, -1};
    GetLabelRect(*p, r);
    ASSERT_LT(r.left, r.right);
    auto inkIn = [&](DravelWindow* win) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += Pixel(win, QPoint(x, y)) != QColor(Qt::white);
        return n;
    };
    EXPECT_GT(inkIn(w), 0);
    ASSERT_TRUE(Choose(308));
    EXPECT_FALSE(p->labelShown);
    EXPECT_EQ(inkIn(w), 0);
}

// Keys choose their commands at once after a selection change, as the menu is
// brought up to date first: Ctrl+M on a freshly selected segment, then Delete
// (an Edit item, enabled when that popup would open) and Ctrl+Z.
TEST_F(EndToEndTest, KeysFollowTheSelectionWithoutWaitingForTheMenus)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    QWidget* pane = w->Pane()->viewport();
    ChooseTool(w, 4);
    Drag(pane, QPoint(100, 200), {QPoint(200, 200)}, QPoint(300, 200));
    ChooseTool(w, 1);
    Click(pane, QPoint(150, 200));
    ASSERT_EQ(SelectedCount(d), 1);
    SelectionChanged = 1;   // the idle step has not caught up yet
    auto key = [&](int k, Qt::KeyboardModifiers m) {
        QKeyEvent press(QEvent::KeyPress, k, m);
        QApplication::sendEvent(pane, &press);
        Pump();
    };
    key(Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(CountKind(d, okPoint), 3);
    ASSERT_TRUE(PointAt(d, QPoint(200, 200)));
    key(Qt::Key_Delete, Qt::NoModifier);   // the new midpoint is the selection
    EXPECT_EQ(CountKind(d, okPoint), 2);
    EXPECT_FALSE(PointAt(d, QPoint(200, 200)));
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(CountKind(d, okPoint), 3);
}

} // namespace
} // namespace vistrel

#include <QCursor>

#include "shell/win/status_panel.h"
#include "shell/win/template_dialog.h"

namespace vistrel {
namespace {

using namespace testing_frame;

// F1 gives the help of what lies under the cursor.
TEST_F(RealFrameTest, ContextHelpFollowsTheWindowUnderTheCursor)
{
    MainFrame* frame = Start();
    DravelWindow* w = frame->ActiveDravelWindow();
    ASSERT_TRUE(w);
    std::vector<int32_t> shown;
    InstallHelpHandler([&](int32_t context) { shown.push_back(context); });
    struct Case {
        QWidget* widget;
        QPoint at;
        int32_t context;
    };
    const std::vector<Case> cases = {
        {w->ToolsPalette(), QPoint(10, 10), 21},           // the arrow
        {w->ToolsPalette(), QPoint(10, 3 * 35 + 10), 27},  // the straightedge
        {w->Pane()->viewport(), QPoint(100, 100), 904},
        {frame->Status(), QPoint(5, 5), 43},
    };
    for (const Case& c : cases) {
        QCursor::setPos(c.widget->mapToGlobal(c.at));
        Pump();
        shown.clear();
        frame->FrameCommand(960, true);
        EXPECT_EQ(shown, std::vector<int32_t>{c.context}) << c.context;
    }
    InstallHelpHandler({});
}

} // namespace
} // namespace vistrel
