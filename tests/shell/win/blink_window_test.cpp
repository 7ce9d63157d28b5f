// Blinking in the real window, offscreen: an object whose label is hidden
// blinks with its label shown; when the blinking stops, the pane's pixels
// are those from before, with no label left painted and the selection marks
// of what blinked on again, whether it stopped with the objects shown or
// erased. Through what makes objects blink: the calculator's Values menu,
// Object Info, the animation dialog and a message about an object.
#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTimer>

#include <functional>
#include <string>

#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/link_cells.h"
#include "model/object_list.h"
#include "model/shell_hooks.h"
#include "platform/message_box.h"
#include "shell/blink.h"
#include "shell/interaction_modes.h"
#include "shell/keyboard_constructions.h"
#include "shell/win/calculator_dialog.h"
#include "shell/win/dialog_controls.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/object_info_dialog.h"
#include "shell/win/template_dialog.h"
#include "tests/shell/win/window_test_helpers.h"

namespace vistrel {
namespace {

using namespace testing_frame;

class BlinkWindowTest : public DrawingWindowTest {
protected:
    void SetUp() override
    {
        DrawingWindowTest::SetUp();
        ASSERT_TRUE(OpenAt(620, 480));
        dravel_ = &window_->dravel;
        // Points A and B and the segment between them, their labels hidden.
        for (unsigned char c : std::string("A B /\r"))
            ProcessTypedKey(c, false, false);
        segment_ = dravel_->selection;
        ASSERT_NE(segment_, nullptr);
        ASSERT_EQ(segment_->kind, okStraight);
        for (GeoObject* o = dravel_->objects; o; o = o->next)
            o->labelShown = 0;
        DeselectAll();
    }
    // The pane drawn again whole from the drawing.
    QImage Settled()
    {
        window_->Pane()->InvalidateLogical(dravel_->visibleRect);
        Pump(10);
        window_->Pane()->RefreshInvalid();
        return window_->Pane()->Backing().Image().copy();
    }
    QImage Now() const { return window_->Pane()->Backing().Image().copy(); }
    GeoObject* Named(const char* name) const
    {
        for (GeoObject* o = dravel_->objects; o; o = o->next)
            if (o->kind == okPoint && std::string(o->label.text) == name)
                return o;
        return nullptr;
    }

    // The distance from A to B, measured.
    GeoObject* DistanceAB()
    {
        GeoObject* a = Named("A");
        GeoObject* b = Named("B");
        EXPECT_TRUE(a && b);
        DeselectAll();
        AddToSelection(a);
        AddToSelection(b);
        EXPECT_TRUE(ChooseMenuCommand(frame_, 601));
        GeoObject* m = dravel_->objects;   // the newest
        EXPECT_TRUE(m && m->kind == okText && AsText(m)->isMeasurement);
        DeselectAll();
        return m;
    }
    // The calculator opened, the first measurement of its Values menu
    // hovered (it blinks with its parents) and hovering() run meanwhile;
    // then the menu and the calculator close.
    void HoverTheFirstValue(const std::function<void()>& hovering)
    {
        QTimer::singleShot(0, [&] {
            auto* dlg = dynamic_cast<CalculatorDialog*>(PickDialog::Active());
            ASSERT_TRUE(dlg);
            QTimer::singleShot(10000, dlg, [dlg] { dlg->done(2); });
            PopupButton* values = dlg->ValuesButton();
            QTimer::singleShot(0, [&] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                ASSERT_TRUE(menu);
                QAction* item = FindMenuAction(menu, 100);
                ASSERT_TRUE(item);
                item->hover();
                hovering();
                menu->close();
            });
            values->OpenMenu(values->mapToGlobal(QPoint(2, 2)));
            Pump();
            dlg->done(2);
        });
        ASSERT_TRUE(ChooseMenuCommand(frame_, 615));
    }

    Dravel* dravel_ = nullptr;
    GeoObject* segment_ = nullptr;
};

TEST_F(BlinkWindowTest, the_labels_blinked_from_the_calculators_values_menu_go_when_it_closes)
{
    GeoObject* m = DistanceAB();
    ASSERT_TRUE(m);
    AddToSelection(m);
    const QImage before = Settled();
    QImage blinking;
    bool seen = false;
    HoverTheFirstValue([&] {
        // The distance and its two points blink.
        seen = window_->Pane()->Blinking().Entries().size() == 3;
        blinking = Now();
    });
    Pump(10);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(blinking != before);   // the points' labels were drawn
    EXPECT_EQ(Named("A")->labelShown, 0);
    EXPECT_TRUE(Now() == before);
}

TEST_F(BlinkWindowTest, the_label_blinked_by_object_info_goes_when_it_closes)
{
    AddToSelection(segment_);
    const QImage before = Settled();
    QImage blinking;
    for (int32_t button : {1, 2}) {
        QTimer::singleShot(0, [&, button] {
            auto* d = dynamic_cast<ObjectInfoDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            blinking = Now();
            d->PressButton(button);
        });
        frame_->FrameCommand(320, false);
        Pump(10);
        EXPECT_TRUE(blinking != before) << button;   // the segment's label was drawn
        EXPECT_EQ(segment_->labelShown, 0) << button;
        EXPECT_TRUE(Now() == before) << button;
    }
}

TEST_F(BlinkWindowTest, the_labels_blinked_by_the_animation_dialog_go_when_it_closes)
{
    auto made = MakePoints(window_, {QPoint(60, 380)});
    ASSERT_EQ(made.size(), 1u);
    GeoObject* c = made[0];
    ASSERT_TRUE(c);
    c->labelShown = 0;
    DeselectAll();
    AddToSelection(c);
    AddToSelection(segment_);
    const QImage before = Settled();
    QImage blinking;
    size_t blinked = 0;
    AnswerModal(TemplateDialog::ControlName(2), [&](QWidget*) {
        blinked = window_->Pane()->Blinking().Entries().size();   // the point and its path
        blinking = Now();
    });
    ASSERT_TRUE(ChooseMenuCommand(frame_, 312));
    Pump(10);
    EXPECT_EQ(blinked, 2u);
    EXPECT_TRUE(blinking != before);   // their labels were drawn
    EXPECT_EQ(c->labelShown, 0);
    EXPECT_EQ(segment_->labelShown, 0);
    EXPECT_TRUE(Now() == before);
}

// The blink clock in the test's hand: each Tick turns the phase over, so the
// blinking can be stopped with its objects shown, erased or shown again.
class BlinkPhaseTest : public BlinkWindowTest {
protected:
    void SetUp() override
    {
        BlinkWindowTest::SetUp();
        realClock_ = GetShellHooks().tickCount;
        GetShellHooks().tickCount = [this] { return now_; };
    }
    void TearDown() override
    {
        GetShellHooks().tickCount = realClock_;
        BlinkWindowTest::TearDown();
    }
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            now_ += 1000;
            window_->Pane()->Blink(boTick, nullptr);
        }
    }
    // For each phase the blinking may stop in: the objects selected (their
    // marks are turned over by the blinking), the pane as a full redraw
    // shows it, then run(ticks) makes them blink and stops it; afterwards
    // the pane holds the same pixels, no label and no mark more or less.
    void ExpectThePaneAsBefore(std::initializer_list<GeoObject*> selected, const std::function<void(int)>& run)
    {
        for (int ticks = 0; ticks < 3; ++ticks) {
            SCOPED_TRACE(ticks);
            DeselectAll();
            for (GeoObject* o : selected)
                AddToSelection(o);
            const QImage before = Settled();
            run(ticks);
            EXPECT_TRUE(Now() == before) << "at once";
            Pump(10);
            EXPECT_FALSE(InteractionModes & imBlinking);
            EXPECT_TRUE(Now() == before);
            for (GeoObject* o = dravel_->objects; o; o = o->next)
                EXPECT_EQ(o->labelShown, 0);
        }
    }
    GeoObject* Circle()
    {
        // A small circle drawn with the compass, its label hidden: its marks
        // stand on its outline, beyond the box it is drawn in.
        ChooseTool(window_, 3);
        Drag(window_->Pane()->viewport(), QPoint(120, 300), {QPoint(140, 300)}, QPoint(160, 300));
        ChooseTool(window_, 1);
        GeoObject* c = nullptr;
        for (GeoObject* o = dravel_->objects; o && !c; o = o->next)
            if (o->kind == okCircle)
                c = o;
        EXPECT_TRUE(c);
        for (GeoObject* o = dravel_->objects; o; o = o->next)
            o->labelShown = 0;
        DeselectAll();
        return c;
    }

    std::function<uint32_t()> realClock_;
    uint32_t now_ = 5000;
};

// A message that answers once the blinking behind it has run its ticks.
class TickingMessageBox : public MessageBoxService {
public:
    explicit TickingMessageBox(std::function<void()> during) : during_(std::move(during)), previous_(InstallMessageBox(this)) {}
    ~TickingMessageBox() override { InstallMessageBox(previous_); }
    int16_t ShowMessageDialog(const MessageDialogRequest&) override
    {
        ++shown;
        during_();
        return idOk;
    }
    int16_t ShowSimpleMessage(const SimpleMessageRequest&) override { return idOk; }
    int shown = 0;

private:
    std::function<void()> during_;
    MessageBoxService* previous_;
};

TEST_F(BlinkPhaseTest, the_calculators_values_menu_leaves_the_pane_as_it_was_in_either_phase)
{
    GeoObject* m = DistanceAB();
    ASSERT_TRUE(m);
    ExpectThePaneAsBefore({m, Named("A"), Named("B")}, [&](int ticks) {
        size_t blinked = 0;
        HoverTheFirstValue([&] {
            blinked = window_->Pane()->Blinking().Entries().size();
            Ticks(ticks);
        });
        EXPECT_EQ(blinked, 3u);
    });
}

TEST_F(BlinkPhaseTest, object_info_leaves_the_pane_as_it_was_in_either_phase)
{
    GeoObject* circle = Circle();
    ASSERT_TRUE(circle);
    ExpectThePaneAsBefore({circle}, [&](int ticks) {
        bool blinked = false;
        QTimer::singleShot(0, [&] {
            auto* d = dynamic_cast<ObjectInfoDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            blinked = !window_->Pane()->Blinking().Empty();
            Ticks(ticks);
            d->PressButton(2);
        });
        frame_->FrameCommand(320, false);
        EXPECT_TRUE(blinked);
    });
}

TEST_F(BlinkPhaseTest, the_animation_dialog_leaves_the_pane_as_it_was_in_either_phase)
{
    GeoObject* circle = Circle();
    ASSERT_TRUE(circle);
    auto made = MakePoints(window_, {QPoint(60, 380)});
    ASSERT_EQ(made.size(), 1u);
    GeoObject* c = made[0];
    c->labelShown = 0;
    ExpectThePaneAsBefore({c, circle}, [&](int ticks) {
        size_t blinked = 0;
        AnswerModal(TemplateDialog::ControlName(2), [&](QWidget*) {
            blinked = window_->Pane()->Blinking().Entries().size();   // the point and its path
            Ticks(ticks);
        });
        ASSERT_TRUE(ChooseMenuCommand(frame_, 312));
        EXPECT_EQ(blinked, 2u);
    });
}

TEST_F(BlinkPhaseTest, a_message_that_blinks_its_object_leaves_the_pane_as_it_was_in_either_phase)
{
    GeoObject* circle = Circle();
    ASSERT_TRUE(circle);
    // Animating the centre around its circle: the path would
    // move, and the message says so with the circle blinking.
    GeoObject* centre = GetNthParent(circle, 1);
    ASSERT_TRUE(centre && centre->kind == okPoint);
    ExpectThePaneAsBefore({centre, circle}, [&](int ticks) {
        bool blinked = false;
        TickingMessageBox box([&] {
            blinked = window_->Pane()->Blinking().Entries().size() == 1 &&
                      window_->Pane()->Blinking().Entries()[0].object == circle;
            Ticks(ticks);
        });
        AnswerModal(TemplateDialog::ControlName(112));
        ASSERT_TRUE(ChooseMenuCommand(frame_, 312));
        EXPECT_EQ(box.shown, 1);
        EXPECT_TRUE(blinked);
    });
}

} // namespace
} // namespace vistrel
