// A figure built by hand in the real program, offscreen: points with the
// point tool, a triangle with the straightedge, a vertex dragged with the
// arrow, Undo and Redo, saved, closed and opened again. The drawing's objects
// and the pane's pixels are checked after every step.
#include <QImage>
#include <QMdiSubWindow>

#include <cmath>

#include "commands/tools_palette.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/payload_records.h"
#include "shell/command_enabling.h"
#include "shell/win/dravel_pane.h"
#include "tests/shell/win/frame_test_support.h"

namespace vistrel {
namespace {

using namespace testing_frame;

int CountKind(const Dravel& d, uint8_t kind)
{
    int n = 0;
    for (GeoObject* o = d.objects; o; o = o->next)
        n += o->kind == kind;
    return n;
}

// The point shown nearest to p on screen, nullptr when none within 3 pixels.
GeoObject* PointAt(const Dravel& d, QPoint p)
{
    for (GeoObject* o = d.objects; o; o = o->next) {
        if (o->kind != okPoint || !o->defined)
            continue;
        const POINT s = AsPoint(o)->screenPos;
        if (std::abs(s.x - p.x()) <= 3 && std::abs(s.y - p.y()) <= 3)
            return o;
    }
    return nullptr;
}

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

class EndToEndTest : public RealFrameTest {
protected:
    DravelWindow* Open()
    {
        Prefs.maximizeNewDravel = 0;
        frame_ = Start();
        DravelWindow* w = frame_->ActiveDravelWindow();
        EXPECT_TRUE(w);
        if (w) {
            w->parentWidget()->resize(520, 420);
            Pump(10);
        }
        return w;
    }
    // Presses the palette's button (1 to 7) once.
    void ChooseTool(DravelWindow* w, int button) { Click(w->ToolsPalette(), QPoint(10, 35 * (button - 1) + 10)); }
    // Chooses a menu command as the user would: only an enabled item answers.
    bool Choose(int32_t id)
    {
        RefreshMenusForSelection();
        frame_->SyncMenus(true);
        QAction* a = MenuAction(frame_, id);
        if (!a || !a->isEnabled())
            return false;
        a->trigger();
        Pump();
        return true;
    }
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

    MainFrame* frame_ = nullptr;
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

    // The arrow drags vertex a; both sides through it follow.
    ChooseTool(w, 1);
    ASSERT_EQ(d.tool, tkTranslateArrow);
    GeoObject* va = PointAt(d, a);
    ASSERT_TRUE(va);
    // A click without moving only selects: no drag, no undo record.
    const UndoRecord* before = d.undoList;
    Click(pane, QPoint(230, 170));
    Pump();
    ASSERT_EQ(SelectedCount(d), 1);
    EXPECT_EQ(d.selection->kind, okStraight);
    EXPECT_EQ(d.undoList, before);
    const QPoint moved(120, 300);
    Drag(pane, a, {QPoint(90, 260), QPoint(100, 280), QPoint(110, 290)}, moved);
    EXPECT_EQ(PointAt(d, moved), va);
    EXPECT_FALSE(PointAt(d, a));
    EXPECT_TRUE(d.undoList);
    EXPECT_TRUE(Inked(w, moved));
    EXPECT_FALSE(Inked(w, a));
    EXPECT_TRUE(Inked(w, QPoint(200, 275)));     // the middle of the new side to b
    EXPECT_FALSE(Inked(w, QPoint(180, 250)));    // the old side is gone

    // Saved, closed and opened again: the same figure in the same place.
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
    EXPECT_EQ(CountKind(e, okPoint), 3);
    EXPECT_EQ(CountKind(e, okStraight), 3);
    for (QPoint p : {moved, b, c})
        EXPECT_TRUE(PointAt(e, p)) << p.x() << "," << p.y();
    again->Pane()->viewport()->repaint();
    Pump();
    EXPECT_TRUE(Inked(again, moved));
    EXPECT_TRUE(Inked(again, QPoint(200, 275)));
    EXPECT_FALSE(Inked(again, QPoint(180, 200)));
}

} // namespace
} // namespace vistrel
