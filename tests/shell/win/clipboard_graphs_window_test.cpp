// Copy and Paste of what hangs on coordinate systems, and of loci, in the
// real program: plotted points, points on an axis, coordinates and equation
// measurements on the drawing's axes (made in a drawing that has none, moved
// with the paste in one that has), a figure with its own axes, a locus with
// its samples, and the picture of a copied axis with its numbers.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QMimeData>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "commands/commands_services.h"
#include "commands/equation_components.h"
#include "geometry/coordinate_systems.h"
#include "geometry/grid_metrics.h"
#include "geometry/locus.h"
#include "model/link_cells.h"
#include "model/payload_records.h"
#include "platform/text_encoding.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/graph_dialogs.h"
#include "tests/shell/win/clipboard_test_support.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

using namespace testing_frame;

std::vector<GeoObject*> Made(const Dravel& d, uint8_t construction)
{
    std::vector<GeoObject*> v;
    for (GeoObject* o = d.objects; o; o = o->next)
        if (o->construction == construction)
            v.insert(v.begin(), o);   // oldest first
    return v;
}

std::vector<GeoObject*> OfKind(const Dravel& d, uint8_t kind)
{
    std::vector<GeoObject*> v;
    for (GeoObject* o = d.objects; o; o = o->next)
        if (o->kind == kind)
            v.insert(v.begin(), o);
    return v;
}

std::string ValueText(const GeoObject* m) { return GbkToUtf8(AsMeasurement(m)->valueText); }

RealPoint At(const GeoObject* p) { return AsPoint(p)->position; }

class ClipboardGraphsTest : public ClipboardFrameTest {
protected:
    void SetUp() override
    {
        ClipboardFrameTest::SetUp();
        window_->parentWidget()->resize(560, 460);
        Pump(10);
    }
    // A menu command as the user chooses it: its popup opens first (which
    // brings the items that depend on Shift up to date), and only an enabled
    // item answers.
    // The pane drawn again whole from its drawing.
    static QImage Drawn(DravelWindow* w)
    {
        w->Pane()->InvalidateLogical(w->dravel.visibleRect);
        w->Pane()->RefreshInvalid();
        return w->Pane()->Backing().Image().copy();
    }
    bool Choose(int32_t id)
    {
        RefreshMenusForSelection();
        for (QAction* top : frame_->menuBar()->actions())
            if (QMenu* popup = top->menu(); popup && FindMenuAction(popup, id))
                emit popup->aboutToShow();
        return ChooseMenuCommand(frame_, id);
    }
    // The drawing's axes (700), the x axis named "t" with its name shown, a
    // point plotted at (1, 2) through dialog 705, a point on the x axis, a
    // free point F, a circle, the coordinates of F, the equation of the
    // circle and that of the x axis.
    void BuildGraph()
    {
        Dravel& d = window_->dravel;
        Select(window_, {});
        ASSERT_TRUE(Choose(700));
        ASSERT_TRUE(d.coordSystem);
        GeoObject* x = GetAxis(d.coordSystem, true);
        ASSERT_TRUE(x);
        std::strcpy(x->label.text, "t");
        x->labelShown = 1;
        WhenShownPlotPoints("1", "2");
        ASSERT_TRUE(Choose(705));
        ASSERT_EQ(Made(d, ckPlotFixedPoint).size(), 1u);
        plotted = Made(d, ckPlotFixedPoint)[0];
        Select(window_, {x});
        ASSERT_TRUE(Choose(400));
        ASSERT_EQ(Made(d, ckPointOnStraight).size(), 1u);
        onAxis = Made(d, ckPointOnStraight)[0];
        std::vector<GeoObject*> fg = MakePoints(window_, {{150, 110}});
        ASSERT_EQ(fg.size(), 1u);
        f = fg[0];
        ChooseTool(window_, 3);
        Drag(window_->Pane()->viewport(), QPoint(300, 90), {QPoint(320, 90)}, QPoint(350, 90));
        ChooseTool(window_, 1);
        ASSERT_EQ(OfKind(d, okCircle).size(), 1u);
        circle = OfKind(d, okCircle)[0];
        Select(window_, {f});
        ASSERT_TRUE(Choose(612));
        coordinates = d.objects;
        Select(window_, {circle});
        ASSERT_TRUE(Choose(613));
        equation = d.objects;
        ASSERT_TRUE(IsMeasurementText(coordinates) && IsMeasurementText(equation));
        ASSERT_EQ(AsMeasurement(coordinates)->measureKind, mkCoordinates);
        ASSERT_EQ(AsMeasurement(equation)->measureKind, mkCircleEquation);
        Select(window_, {x});
        ASSERT_TRUE(Choose(613));
        axisEquation = d.objects;
        ASSERT_TRUE(IsMeasurementText(axisEquation));
        ASSERT_EQ(AsMeasurement(axisEquation)->measureKind, mkLineEquation);
    }
    // Types x and y into the first row of the dialog once it shows, then OK.
    static void WhenShownPlotPoints(const char* x, const char* y)
    {
        QTimer::singleShot(5, [x, y] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = dynamic_cast<PlotPointsDialog*>(w); dialog && dialog->isVisible()) {
                    dialog->activateWindow();
                    dialog->Entry(0, 0)->setFocus();
                    Pump();
                    TypeAndTab(x);
                    TypeAndTab(y);
                    dialog->PressButton(1);
                    return;
                }
            WhenShownPlotPoints(x, y);
        });
    }
    static void TypeAndTab(const std::string& text)
    {
        auto key = [](int k, const QString& t) {
            QWidget* w = QApplication::focusWidget();
            ASSERT_TRUE(w);
            QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, t);
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, t);
            QApplication::sendEvent(w, &release);
            QApplication::processEvents();
        };
        for (char c : text)
            key(c == '-' ? Qt::Key_Minus : c == '.' ? Qt::Key_Period : Qt::Key_0 + (c - '0'), QString(QChar(c)));
        key(Qt::Key_Tab, {});
    }
    // A circle about o of radius r drawn with the compass, a point P on it
    // (the driver), a free point A and the segment PA.
    void CircleFigure(QPoint o, int r, QPoint p, QPoint a)
    {
        QWidget* pane = window_->Pane()->viewport();
        ChooseTool(window_, 3);
        Drag(pane, o, {QPoint(o.x() + r / 2, o.y())}, QPoint(o.x() + r, o.y()));
        ChooseTool(window_, 2);
        Click(pane, p);
        Click(pane, a);
        ChooseTool(window_, 1);
        driver = testing_frame::PointNear(window_->dravel, p.x(), p.y(), 3);
        free = testing_frame::PointNear(window_->dravel, a.x(), a.y(), 3);
        ASSERT_TRUE(driver && free);
        ASSERT_EQ(driver->construction, ckPointOnCircle);
        Select(window_, {driver, free});
        ASSERT_TRUE(Choose(404));
    }
    GeoObject* driver = nullptr;
    GeoObject* free = nullptr;
    GeoObject* plotted = nullptr;
    GeoObject* onAxis = nullptr;
    GeoObject* f = nullptr;
    GeoObject* circle = nullptr;
    GeoObject* coordinates = nullptr;
    GeoObject* equation = nullptr;
    GeoObject* axisEquation = nullptr;
};

TEST_F(ClipboardGraphsTest, WhatHangsOnTheDrawingsAxesIsMadeOnNewAxesAndFollowsThePasteOnOldOnes)
{
    test::RecordingMessageBox box;
    BuildGraph();
    Dravel& d = window_->dravel;
    const CoordSystemObject copiedSystem = *AsCoordSystem(d.coordSystem);
    GeoObject* xAxis = GetAxis(d.coordSystem, true);
    Select(window_, {plotted, xAxis, onAxis, f, circle, GetNthParent(circle, 1), GetNthParent(circle, 2), coordinates,
                     equation, axisEquation});
    Key(window_, Qt::Key_C);

    // A drawing without axes gets them where the copied ones stood (to the
    // pixel: the block holds the origin and the unit in whole pixels), named
    // as they were, and nothing moves.
    DravelWindow* other = NewWindow();
    Key(other, Qt::Key_V);
    Dravel& e = other->dravel;
    ASSERT_TRUE(e.coordSystem);
    const CoordSystemObject& made = *AsCoordSystem(e.coordSystem);
    EXPECT_FLOAT_EQ(made.origin.x, std::round(copiedSystem.origin.x));
    EXPECT_FLOAT_EQ(made.origin.y, std::round(copiedSystem.origin.y));
    EXPECT_DOUBLE_EQ(made.unitLength, std::round(copiedSystem.unitLength));
    GeoObject* x = GetAxis(e.coordSystem, true);
    ASSERT_TRUE(x && GetAxis(e.coordSystem, false));
    EXPECT_STREQ(x->label.text, "t");
    EXPECT_TRUE(x->labelShown);
    EXPECT_EQ(OfKind(e, okAxis).size(), 2u);
    ASSERT_EQ(Made(e, ckPlotFixedPoint).size(), 1u);
    GeoObject* plotted2 = Made(e, ckPlotFixedPoint)[0];
    EXPECT_FLOAT_EQ(plotted2->param1.real, 1);
    EXPECT_FLOAT_EQ(plotted2->param2.real, 2);
    EXPECT_NEAR(At(plotted2).x, made.origin.x + made.unitLength, 0.01);
    EXPECT_NEAR(At(plotted2).y, made.origin.y - 2 * made.unitLength, 0.01);
    ASSERT_EQ(Made(e, ckPointOnStraight).size(), 1u);
    GeoObject* onAxis2 = Made(e, ckPointOnStraight)[0];
    EXPECT_EQ(GetNthParent(onAxis2, 1), x);
    EXPECT_NEAR(At(onAxis2).x, At(onAxis).x, 0.01);
    EXPECT_NEAR(At(onAxis2).y, made.origin.y, 0.01);
    const std::vector<GeoObject*> texts = OfKind(e, okText);
    ASSERT_EQ(texts.size(), 3u);
    // The axis sits where the copied one did: its equation reads the same.
    EXPECT_EQ(GetNthParent(texts[2], 1), x);
    EXPECT_EQ(ValueText(texts[2]), ValueText(axisEquation));
    GeoObject* f1 = GetNthParent(texts[0], 1);
    ASSERT_TRUE(f1 && f1->kind == okPoint);
    EXPECT_EQ(f1->construction, ckFree);
    EXPECT_NEAR(At(f1).x, At(f).x, 0.01);
    EXPECT_NEAR(At(f1).y, At(f).y, 0.01);
    EXPECT_EQ(GetNthParent(texts[0], 2), e.coordSystem);
    uint8_t undefined = 0;
    EXPECT_NEAR(double(GetComponentValue(texts[0], ecX, undefined)), (At(f).x - made.origin.x) / made.unitLength, 1e-5);
    EXPECT_NEAR(double(GetComponentValue(texts[0], ecY, undefined)), (made.origin.y - At(f).y) / made.unitLength, 1e-5);
    EXPECT_FALSE(undefined);
    EXPECT_EQ(AsMeasurement(texts[1])->measureKind, mkCircleEquation);
    EXPECT_TRUE(AsMeasurement(texts[1])->valueDefined);
    EXPECT_TRUE(box.shown().empty());

    // In the drawing with the axes everything lands at the paste's offset:
    // the plotted point and the point on the axis move with it too.
    Key(window_, Qt::Key_V);
    ASSERT_EQ(Made(d, ckPlotFixedPoint).size(), 2u);
    // The pasted F: the first free point of the paste, which is selected.
    const GeoObject* f2 = nullptr;
    for (GeoObject* o : OfKind(d, okPoint))
        if (!f2 && o->construction == ckFree && IsSelected(o))
            f2 = o;
    ASSERT_TRUE(f2);
    const float dx = At(f2).x - At(f).x, dy = At(f2).y - At(f).y;
    EXPECT_GT(dx, 5);
    EXPECT_FLOAT_EQ(dx, dy);
    const GeoObject* plotted3 = Made(d, ckPlotFixedPoint)[1];
    EXPECT_NEAR(At(plotted3).x, At(plotted).x + dx, 0.01);
    EXPECT_NEAR(At(plotted3).y, At(plotted).y + dy, 0.01);
    const GeoObject* onAxis3 = Made(d, ckPointOnStraight)[1];
    EXPECT_NEAR(At(onAxis3).x, At(onAxis).x + dx, 0.01);
    EXPECT_NEAR(At(onAxis3).y, At(onAxis).y, 0.01);
    const double unit = copiedSystem.unitLength;
    undefined = 0;
    const std::vector<GeoObject*> measured = OfKind(d, okText);
    ASSERT_EQ(measured.size(), 6u);
    EXPECT_NEAR(double(GetComponentValue(measured[3], ecX, undefined)),
                double(GetComponentValue(coordinates, ecX, undefined)) + dx / unit, 1e-4);
    EXPECT_NEAR(double(GetComponentValue(measured[3], ecY, undefined)),
                double(GetComponentValue(coordinates, ecY, undefined)) - dy / unit, 1e-4);
    EXPECT_FALSE(undefined);
    EXPECT_EQ(OfKind(d, okCoordSystem).size(), 1u);
    EXPECT_TRUE(box.shown().empty());
}

// The axes a paste makes for what hangs on them belong to the paste: one
// Undo takes all of it away, axes, origin and unit point included, and one
// Redo brings all of it back where it stood.
TEST_F(ClipboardGraphsTest, APasteThatMakesTheAxesIsOneStepToUndoAndOneToRedo)
{
    test::RecordingMessageBox box;
    BuildGraph();
    Select(window_, {plotted, f, coordinates});
    Key(window_, Qt::Key_C);
    DravelWindow* other = NewWindow();
    Dravel& e = other->dravel;
    const QImage empty = Drawn(other);
    Key(other, Qt::Key_V);
    ASSERT_TRUE(e.coordSystem);
    ASSERT_EQ(OfKind(e, okAxis).size(), 2u);
    ASSERT_EQ(Made(e, ckPlotFixedPoint).size(), 1u);
    ASSERT_EQ(OfKind(e, okText).size(), 1u);
    const RealPoint at = At(Made(e, ckPlotFixedPoint)[0]);
    const std::string value = ValueText(OfKind(e, okText)[0]);
    ASSERT_EQ(value.substr(0, 2), "(-");
    std::vector<int> kinds;
    for (GeoObject* o = e.objects; o; o = o->next)
        kinds.push_back(o->kind);
    std::sort(kinds.begin(), kinds.end());
    Select(other, {});
    const QImage pasted = Drawn(other);
    ASSERT_TRUE(pasted != empty);

    Key(other, Qt::Key_Z);
    EXPECT_EQ(e.objects, nullptr);
    EXPECT_EQ(e.coordSystem, nullptr);
    EXPECT_EQ(e.undoList, nullptr);
    EXPECT_TRUE(Drawn(other) == empty);

    Key(other, Qt::Key_R);
    EXPECT_EQ(e.redoList, nullptr);
    ASSERT_TRUE(e.coordSystem);
    EXPECT_EQ(GetAxis(e.coordSystem, true)->label.text, std::string("t"));
    std::vector<int> back;
    for (GeoObject* o = e.objects; o; o = o->next)
        back.push_back(o->kind);
    std::sort(back.begin(), back.end());
    EXPECT_EQ(back, kinds);
    ASSERT_EQ(Made(e, ckPlotFixedPoint).size(), 1u);
    EXPECT_FLOAT_EQ(At(Made(e, ckPlotFixedPoint)[0]).x, at.x);
    EXPECT_FLOAT_EQ(At(Made(e, ckPlotFixedPoint)[0]).y, at.y);
    ASSERT_EQ(OfKind(e, okText).size(), 1u);
    EXPECT_EQ(ValueText(OfKind(e, okText)[0]), value);
    Select(other, {});
    EXPECT_TRUE(Drawn(other) == pasted);
    EXPECT_TRUE(box.shown().empty());
}

TEST_F(ClipboardGraphsTest, AFigureWithItsOwnAxesPastesIntoAnotherDrawingAndNotBesideThem)
{
    BuildGraph();
    Dravel& d = window_->dravel;
    const std::string coordinatesText = ValueText(coordinates), equationText = ValueText(equation),
                      axisText = ValueText(axisEquation);
    const size_t objects = OfKind(d, okPoint).size() + OfKind(d, okText).size();
    Key(window_, Qt::Key_A);
    Key(window_, Qt::Key_C);
    {
        // Its own axes cannot join the drawing's.
        test::RecordingMessageBox box;
        Key(window_, Qt::Key_V);
        ASSERT_EQ(box.shown().size(), 1u);
        EXPECT_NE(box.last().TextUtf8().find("绘 图 已 有 一 坐 标 系"), std::string::npos);
        EXPECT_EQ(OfKind(d, okPoint).size() + OfKind(d, okText).size(), objects);
    }
    test::RecordingMessageBox box;
    DravelWindow* other = NewWindow();
    Key(other, Qt::Key_V);
    Dravel& e = other->dravel;
    ASSERT_TRUE(e.coordSystem);
    EXPECT_EQ(e.coordSystem->construction, ckCoordSysByUnitPoint);
    EXPECT_DOUBLE_EQ(AsCoordSystem(e.coordSystem)->unitLength, AsCoordSystem(d.coordSystem)->unitLength);
    EXPECT_EQ(OfKind(e, okAxis).size(), 2u);
    EXPECT_EQ(OfKind(e, okCoordSystem).size(), 1u);
    EXPECT_STREQ(GetAxis(e.coordSystem, true)->label.text, "t");
    EXPECT_EQ(OfKind(e, okPoint).size() + OfKind(e, okText).size(), objects);
    const std::vector<GeoObject*> texts = OfKind(e, okText);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(ValueText(texts[0]), coordinatesText);
    EXPECT_EQ(ValueText(texts[1]), equationText);
    EXPECT_EQ(ValueText(texts[2]), axisText);
    EXPECT_EQ(GetNthParent(texts[2], 1), GetAxis(e.coordSystem, true));
    EXPECT_TRUE(box.shown().empty());
    // One Undo takes the paste away, the axes with it.
    Key(other, Qt::Key_Z);
    EXPECT_FALSE(e.coordSystem);
    EXPECT_TRUE(OfKind(e, okAxis).empty());
    EXPECT_TRUE(OfKind(e, okText).empty());

    // Cut takes the axes away with the figure; Paste builds them again.
    Key(window_, Qt::Key_A);
    Key(window_, Qt::Key_X);
    EXPECT_FALSE(d.coordSystem);
    EXPECT_FALSE(d.objects);
    Key(window_, Qt::Key_V);
    ASSERT_TRUE(d.coordSystem);
    EXPECT_EQ(OfKind(d, okAxis).size(), 2u);
    EXPECT_EQ(OfKind(d, okCoordSystem).size(), 1u);
    EXPECT_EQ(OfKind(d, okPoint).size() + OfKind(d, okText).size(), objects);
    const std::vector<GeoObject*> back = OfKind(d, okText);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(ValueText(back[0]), coordinatesText);
    EXPECT_EQ(ValueText(back[1]), equationText);
    EXPECT_EQ(ValueText(back[2]), axisText);
    EXPECT_TRUE(box.shown().empty());
}

TEST_F(ClipboardGraphsTest, ALocusPastesWithItsSamplesAndAloneIsLeftOutWithAWarning)
{
    Dravel& d = window_->dravel;
    CircleFigure(QPoint(200, 200), 100, QPoint(200, 300), QPoint(420, 180));
    ASSERT_TRUE(driver && free);
    Select(window_, {Made(d, ckJoin).back()});
    ASSERT_TRUE(Choose(402));
    GeoObject* middle = Made(d, ckMidpoint).back();
    Select(window_, {middle, driver});
    ASSERT_TRUE(Choose(419));
    ASSERT_EQ(OfKind(d, okPointLocus).size(), 1u);
    const LocusObject* locus = AsLocus(OfKind(d, okPointLocus)[0]);
    const int n = LocusSampleCount(locus);
    ASSERT_GT(n, 10);

    test::RecordingMessageBox box;
    Key(window_, Qt::Key_A);
    Key(window_, Qt::Key_C);
    Key(window_, Qt::Key_V);
    DravelWindow* other = NewWindow();
    Key(other, Qt::Key_V);
    for (DravelWindow* w : {window_, other}) {
        w->Pane()->MakeCurrent();
        const std::vector<GeoObject*> loci = OfKind(w->dravel, okPointLocus);
        ASSERT_EQ(loci.size(), w == window_ ? 2u : 1u);
        const LocusObject* pasted = AsLocus(loci.back());
        EXPECT_TRUE(pasted->defined);
        EXPECT_EQ(pasted->tracedObject, GetNthParent(pasted, 1));
        EXPECT_EQ(pasted->tracedObject->construction, ckMidpoint);
        ASSERT_EQ(LocusSampleCount(pasted), n);
        EXPECT_EQ(pasted->closedPath, locus->closedPath);
        EXPECT_EQ(pasted->drawConnected, locus->drawConnected);
        // The same curve, at the paste's offset.
        const float dx = At(pasted->tracedObject).x - At(middle).x;
        EXPECT_GT(dx, 5);
        for (int i = 0; i < n; i += 7) {
            EXPECT_NEAR(PointSamples(pasted)[i].position.x, PointSamples(locus)[i].position.x + dx, 0.01) << i;
            EXPECT_NEAR(PointSamples(pasted)[i].position.y, PointSamples(locus)[i].position.y + dx, 0.01) << i;
            EXPECT_EQ(PointSamples(pasted)[i].state, PointSamples(locus)[i].state) << i;
        }
    }
    EXPECT_TRUE(box.shown().empty());

    // Copied alone, the locus travels without what defines it: it is left
    // out and the warning says why.
    Select(window_, {OfKind(d, okPointLocus)[0]});
    Key(window_, Qt::Key_C);
    const size_t before = OfKind(d, okPointLocus).size();
    Key(window_, Qt::Key_V);
    EXPECT_EQ(OfKind(d, okPointLocus).size(), before);
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_NE(box.last().TextUtf8().find("轨 迹 没 有 剪 贴 或 拷 贝 定 义 它 的 全 部 对 象"), std::string::npos);
}

TEST_F(ClipboardGraphsTest, TheCopiedPictureOfALocusOfLinesIsTheBoxOfTheirDefiningPoints)
{
    Prefs.includeSolidArrowheads = 0;
    Prefs.includeTracedArrowheads = 0;
    Dravel& d = window_->dravel;
    CircleFigure(QPoint(200, 200), 80, QPoint(200, 280), QPoint(330, 180));
    ASSERT_TRUE(driver && free);
    // The line through A at right angles to PA sweeps the plane as P goes round.
    Select(window_, {Made(d, ckJoin).back(), free});
    ASSERT_TRUE(Choose(405));
    GeoObject* line = Made(d, ckPerpendicular).back();
    Select(window_, {line, driver});
    ASSERT_TRUE(Choose(419));
    ASSERT_EQ(OfKind(d, okCurveLocus).size(), 1u);
    const LocusObject* locus = AsLocus(OfKind(d, okCurveLocus)[0]);
    Select(window_, {OfKind(d, okCurveLocus)[0]});
    Key(window_, Qt::Key_C);
    QImage image;
    ASSERT_TRUE(image.loadFromData(QGuiApplication::clipboard()->mimeData()->data("image/png"), "PNG"));
    const RECT& box = locus->sampleBounds;
    EXPECT_EQ(image.width(), box.right - box.left + 6);
    EXPECT_EQ(image.height(), box.bottom - box.top + 6);
}

TEST_F(ClipboardGraphsTest, TheCopiedPictureOfAnAxisHoldsItsTickNumbers)
{
    // Without arrowheads nothing else widens the picture beyond the axis line.
    Prefs.includeSolidArrowheads = 0;
    Prefs.includeTracedArrowheads = 0;
    Dravel& d = window_->dravel;
    Select(window_, {});
    ASSERT_TRUE(Choose(700));
    GeoObject* x = GetAxis(d.coordSystem, true);
    ASSERT_TRUE(x);
    Select(window_, {x});
    Key(window_, Qt::Key_C);
    const QByteArray png = QGuiApplication::clipboard()->mimeData()->data("image/png");
    QImage image;
    ASSERT_TRUE(image.loadFromData(png, "PNG"));
    RECT band{};
    GetAxisBounds(false, band, d.coordSystem);
    // The band of the ticks and the numbers below them, and the margin.
    EXPECT_GE(image.height(), band.bottom - band.top + 6);
    // Ink well below the axis line: the numbers.
    const int line = AsStraight(x)->screenPos.y - (band.top - 3);
    bool numbers = false;
    for (int y = line + MajorTickHalf + 2; y < image.height(); ++y)
        for (int col = 0; col < image.width() && !numbers; ++col)
            numbers = QColor(image.pixel(col, y)) != QColor(Qt::white);
    EXPECT_TRUE(numbers);
}

} // namespace
} // namespace vistrel
