// Loci, animations and action buttons in the real program, offscreen: the
// figure is built with the tools, the commands are chosen from the menus,
// the dialogs answered as a user would, and the pane's pixels checked.
#include <QAbstractButton>
#include <QComboBox>
#include <QListWidget>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <cmath>
#include <functional>

#include "geometry/animation.h"
#include "geometry/locus.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/payload_records.h"
#include "model/messages.h"
#include "model/shell_hooks.h"
#include "render/trace_buffer.h"
#include "shell/command_enabling.h"
#include "shell/preferences.h"
#include "commands/commands_services.h"
#include "model/object_list.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/qt_text.h"
#include "shell/win/template_dialog.h"
#include "tests/shell/win/window_test_helpers.h"

namespace vistrel {
namespace {

using namespace testing_frame;

constexpr double kPi = 3.14159265358979323846;

GeoObject* FirstOfKind(const Dravel& d, uint8_t kind)
{
    for (GeoObject* o = d.objects; o; o = o->next)
        if (o->kind == kind)
            return o;
    return nullptr;
}

GeoObject* PointAt(const Dravel& d, QPoint p) { return PointNear(d, p.x(), p.y(), 3); }

class LociAndButtonsTest : public DrawingWindowTest {
protected:
    DravelWindow* Open() { return OpenAt(560, 460); }
    // Chooses a menu command as the user would: its popup opens first, and
    // only an enabled item answers.
    bool Choose(int32_t id) { return ChooseFromOpenedPopup(frame_, id); }
    static bool Inked(DravelWindow* w, QPoint p)
    {
        const QImage image = w->Pane()->Backing().Image();
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (QColor(image.pixel(p + QPoint(dx, dy))) != QColor(Qt::white))
                    return true;
        return false;
    }
    // A circle about O through Q, a point P on it, a free point A and PA,
    // built with the compass, the point tool and the straightedge.
    void BuildCircleFigure(DravelWindow* w)
    {
        QWidget* pane = w->Pane()->viewport();
        ChooseTool(w, 3);
        Drag(pane, o_, {QPoint(250, 200)}, QPoint(o_.x() + 100, o_.y()));
        ChooseTool(w, 2);
        Click(pane, p_);
        Click(pane, a_);
        ChooseTool(w, 4);
        Drag(pane, p_, {QPoint(300, 250)}, a_);
        ChooseTool(w, 1);
    }

    const QPoint o_{200, 200}, p_{200, 300}, a_{420, 180};
};

TEST_F(LociAndButtonsTest, TheLocusOfAMidpointIsDrawnSavedAndOpenedAgain)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    QWidget* pane = w->Pane()->viewport();
    BuildCircleFigure(w);
    GeoObject* p = PointAt(d, p_);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->construction, ckPointOnCircle);
    ASSERT_EQ(CountKind(d, okStraight), 1);
    // The segment is selected: its midpoint, then P with Shift.
    Click(pane, QPoint((p_.x() + a_.x()) / 2 + 22, (p_.y() + a_.y()) / 2 - 12));
    ASSERT_TRUE(Choose(402));
    GeoObject* m = d.selection;
    ASSERT_TRUE(m && m->construction == ckMidpoint);
    EXPECT_FALSE(Choose(419)) << "a midpoint alone is no locus";
    Click(pane, p_, Qt::ShiftModifier);
    ASSERT_EQ(d.selection, p);
    ASSERT_TRUE(Choose(419));
    ASSERT_EQ(CountKind(d, okPointLocus), 1);
    LocusObject* l = AsLocus(FirstOfKind(d, okPointLocus));
    EXPECT_EQ(d.selection, l);
    EXPECT_EQ(LocusSampleCount(l), Prefs.locusSamples);

    // The samples against their own computation: P at angle 2 pi i / n.
    const CircleObject* circle = AsCircle(FirstOfKind(d, okCircle));
    const RealPoint centre = circle->position, free = AsPoint(PointAt(d, a_))->position;
    const double radius = circle->radius;
    const int n = LocusSampleCount(l);
    const double cx = (centre.x + free.x) / 2.0, cy = (centre.y + free.y) / 2.0, r = circle->radius / 2.0;
    for (int i = 0; i < n; ++i) {
        const double u = 2 * kPi * i / n;
        EXPECT_NEAR(PointSamples(l)[i].position.x, (centre.x + circle->radius * std::cos(u) + free.x) / 2, 1e-3);
        EXPECT_NEAR(PointSamples(l)[i].position.y, (centre.y + circle->radius * std::sin(u) + free.y) / 2, 1e-3);
    }
    // The curve is on the screen: around its own centre, away from the rest of the figure.
    for (double u : {0.2, 1.4, 2.6, 3.8, 5.0})
        EXPECT_TRUE(Inked(w, QPoint(static_cast<int>(std::lround(cx + r * std::cos(u))),
                                    static_cast<int>(std::lround(cy + r * std::sin(u))))))
            << u;
    EXPECT_FALSE(Inked(w, QPoint(static_cast<int>(cx), static_cast<int>(cy))));

    // Saved, closed and opened again.
    chosenName = PathOf("locus.qdv");
    ASSERT_TRUE(Choose(24334));
    frame_->FrameCommand(106, false);
    Pump();
    ASSERT_TRUE(frame_->OpenDocumentFile(chosenName, false));
    Pump(10);
    DravelWindow* again = frame_->ActiveDravelWindow();
    ASSERT_TRUE(again);
    again->Pane()->viewport()->repaint();
    Pump();
    Dravel& e = again->dravel;
    ASSERT_EQ(CountKind(e, okPointLocus), 1);
    LocusObject* l2 = AsLocus(FirstOfKind(e, okPointLocus));
    EXPECT_EQ(LocusSampleCount(l2), n);
    EXPECT_EQ(l2->defined, 1);
    for (int i = 0; i < n; i += 5) {
        const double u = 2 * kPi * i / n;
        EXPECT_NEAR(PointSamples(l2)[i].position.x, (centre.x + radius * std::cos(u) + free.x) / 2, 1e-3);
    }
    for (double u : {0.2, 2.6, 5.0})
        EXPECT_TRUE(Inked(again, QPoint(static_cast<int>(std::lround(cx + r * std::cos(u))),
                                        static_cast<int>(std::lround(cy + r * std::sin(u))))))
            << u;
}

TEST_F(LociAndButtonsTest, AnAnimationFromTheDialogRunsOnTheInjectedClockUntilAClick)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    QWidget* pane = w->Pane()->viewport();
    BuildCircleFigure(w);
    GeoObject* p = PointAt(d, p_);
    ASSERT_TRUE(p);
    GeoObject* circle = FirstOfKind(d, okCircle);
    // The midpoint of PA traced: it leaves its curve in the trace buffer.
    Click(pane, QPoint((p_.x() + a_.x()) / 2 + 22, (p_.y() + a_.y()) / 2 - 12));
    ASSERT_TRUE(Choose(402));
    GeoObject* m = d.selection;
    ASSERT_TRUE(m && m->construction == ckMidpoint);
    m->traced = 1;
    Click(pane, p_);
    Click(pane, QPoint(o_.x() - 100, o_.y()), Qt::ShiftModifier);
    ASSERT_EQ(d.selection, circle);

    bool dialogSeen = false;
    int readings = 0;
    {
        AnimationClock clock(pane, 400);
        AnswerModal(TemplateDialog::ControlName(112), [&](QWidget* dialog) { dialogSeen = dialog->objectName() == "dialog158"; });
        ASSERT_TRUE(Choose(312));
        readings = clock.readings;
    }
    EXPECT_TRUE(dialogSeen);
    EXPECT_GE(readings, 400);
    EXPECT_EQ(PointerMode, pmIdle);
    EXPECT_EQ(d.dragMode, dmTranslate);
    // P went some way around and is still on the circle; it and its path are
    // selected again, and its trace is shown.
    const PointObject* pp = AsPoint(p);
    EXPECT_NEAR(std::hypot(pp->position.x - AsCircle(circle)->position.x, pp->position.y - AsCircle(circle)->position.y),
                AsCircle(circle)->radius, 0.05);
    EXPECT_GT(std::hypot(pp->position.x - p_.x(), pp->position.y - p_.y()), 1.0);
    EXPECT_TRUE(IsSelected(p));
    EXPECT_TRUE(IsSelected(circle));
    EXPECT_TRUE(InteractionModes & imTracesShown);
    EXPECT_GT(TraceHeader.sampleCount, 100);
    // The midpoint went around its own circle, where nothing else is drawn;
    // a repaint of the whole pane draws its trace again.
    const double cx = (o_.x() + a_.x()) / 2.0, cy = (o_.y() + a_.y()) / 2.0;
    // Where the midpoint stopped depends on how many ticks the event loop
    // took; its dot, label and segment stay drawn there, so those samples
    // do not count once the trace is gone. The circle crosses two others.
    const PointObject* mp = AsPoint(m);
    auto tracePixels = [&](bool besideMidpoint = true) {
        int n = 0;
        for (int k = 0; k < 8; ++k) {
            const double x = cx + 50 * std::cos(k * kPi / 4 + 0.3), y = cy + 50 * std::sin(k * kPi / 4 + 0.3);
            if (!besideMidpoint && std::hypot(x - mp->position.x, y - mp->position.y) < 30)
                continue;
            n += Inked(w, QPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))));
        }
        return n;
    };
    EXPECT_GE(tracePixels(), 6);
    w->Pane()->InvalidateLogical(RECT{0, 0, 560, 460});
    Pump(5);
    EXPECT_GE(tracePixels(), 6);
    // The next motion ends the traces and erases them.
    StopAnimation();
    Pump(5);
    EXPECT_LE(tracePixels(false), 2);
}

TEST_F(LociAndButtonsTest, MoveHideShowAndSeriesButtonsFromTheMenus)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    QWidget* pane = w->Pane()->viewport();
    const QPoint from(120, 120), to(320, 220);
    ChooseTool(w, 2);
    Click(pane, from);
    Click(pane, to);
    ChooseTool(w, 1);
    GeoObject* p = PointAt(d, from);
    GeoObject* q = PointAt(d, to);
    ASSERT_TRUE(p && q);
    Click(pane, from);
    Click(pane, to, Qt::ShiftModifier);

    // Edit > action buttons > Move, at the speed the dialog is given: instant.
    AnswerModal(TemplateDialog::ControlName(1), [](QWidget* dialog) {
        if (auto* instant = dialog->findChild<QRadioButton*>(TemplateDialog::ControlName(106)))
            instant->setChecked(true);
    });
    ASSERT_TRUE(Choose(2100));
    ASSERT_EQ(CountKind(d, okButton), 1);
    ActionButton* move = AsButton(FirstOfKind(d, okButton));
    EXPECT_EQ(d.selection, move);
    EXPECT_EQ(move->count, 3 * 256 + 1);
    ASSERT_TRUE(Choose(2108));
    EXPECT_NEAR(AsPoint(p)->position.x, to.x(), 1e-3);
    EXPECT_NEAR(AsPoint(p)->position.y, to.y(), 1e-3);
    EXPECT_FALSE(Inked(w, from));

    // Hide/Show on Q: a Show button and a Hide button for it.
    DeselectAll();
    AddToSelection(q);
    ASSERT_TRUE(Choose(2102));
    ASSERT_EQ(CountKind(d, okButton), 3);
    ActionButton* hide = AsButton(d.selection);
    ASSERT_EQ(hide->buttonType, abHide);
    ActionButton* show = nullptr;
    for (GeoObject* o = d.objects; o; o = o->next)
        if (o->kind == okButton && AsButton(o)->buttonType == abShow)
            show = AsButton(o);
    ASSERT_TRUE(show);

    // A series of Hide then Show, run by the idle step one member at a time.
    DeselectAll();
    AddToSelection(hide);
    AddToSelection(show);
    ASSERT_TRUE(Choose(2105));
    ActionButton* series = AsButton(d.selection);
    ASSERT_EQ(series->buttonType, abSeries);
    ASSERT_TRUE(Choose(2108));
    EXPECT_EQ(d.pendingButton, series);
    std::vector<uint8_t> hidden;
    for (int i = 0; i < 10 && d.pendingButton; ++i) {
        app_->RunIdleStep();
        hidden.push_back(q->hidden);
    }
    EXPECT_EQ(hidden, (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(d.pendingButton, nullptr);
}

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

TEST_F(LociAndButtonsTest, TheAnimationDialogChangesWhatAPointDoesAndCancelMakesNothingRun)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    QWidget* pane = w->Pane()->viewport();
    ChooseTool(w, 4);
    Drag(pane, QPoint(100, 100), {QPoint(200, 100)}, QPoint(300, 100));
    ChooseTool(w, 2);
    Click(pane, QPoint(80, 300));
    Click(pane, QPoint(120, 320));
    ChooseTool(w, 1);
    GeoObject* first = PointAt(d, QPoint(80, 300));
    GeoObject* second = PointAt(d, QPoint(120, 320));
    ASSERT_TRUE(first && second);
    Click(pane, QPoint(80, 300));
    Click(pane, QPoint(120, 320), Qt::ShiftModifier);
    Click(pane, QPoint(220, 100), Qt::ShiftModifier);
    ASSERT_EQ(d.selection->kind, okStraight);
    QString before, after;
    AnswerModal(TemplateDialog::ControlName(2), [&](QWidget* dialog) {
        auto* list = dialog->findChild<QListWidget*>(TemplateDialog::ControlName(105));
        auto* direction = dialog->findChild<QComboBox*>(TemplateDialog::ControlName(102));
        auto* speed = dialog->findChild<QComboBox*>(TemplateDialog::ControlName(104));
        ASSERT_TRUE(list && direction && speed);
        ASSERT_EQ(list->count(), 2);
        before = list->item(0)->text();
        // The first sentence is the first selected point's.
        list->setCurrentRow(0);
        direction->setCurrentIndex(2);
        speed->setCurrentIndex(0);
        after = list->item(0)->text();
    });
    ASSERT_TRUE(Choose(312));
    ASSERT_EQ(AnimationCount, 2);
    const AnimationEntry& e = AnimationTable[1];   // entries run from the last selected
    EXPECT_EQ(e.point, first);
    EXPECT_EQ(e.mode, amLimited);
    EXPECT_EQ(e.speed, 0);
    EXPECT_EQ(AnimationTable[0].mode, amBackAndForth);
    EXPECT_NE(before, after);
    EXPECT_TRUE(after.contains(FromGbk(ResString(2435))));   // "once"
    EXPECT_TRUE(after.contains(FromGbk(ResString(2438))));   // "slowly"
    EXPECT_EQ(PointerMode, pmIdle);
    EXPECT_NEAR(AsPoint(first)->position.x, 80, 1e-3);      // cancelled: nothing moved
}

} // namespace
} // namespace vistrel
