// Object Info in the real window: opened from the Display command on the
// newest selected object, it shows the sentence, leads through parents and
// children, and changes hiding at once; OK keeps it as one undo step and
// Cancel puts it back.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "frame_test_support.h"
#include "commands/construct_commands.h"
#include "geometry/locus.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/object_list.h"
#include "model/undo_records.h"
#include "shell/keyboard_constructions.h"
#include "shell/win/dialog_controls.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/object_info_dialog.h"
#include "shell/win/qt_text.h"

namespace vistrel {
namespace {

using testing_frame::Pump;
using testing_frame::RealFrameTest;

constexpr int32_t cmDisplayObjectInfo = 320;

class ObjectInfoWindowTest : public RealFrameTest {
protected:
    void SetUp() override
    {
        RealFrameTest::SetUp();
        frame_ = Start();
        ASSERT_NE(frame_, nullptr);
        dravel_ = &frame_->ActiveDravelWindow()->dravel;
        for (unsigned char c : std::string("A B /\r"))
            ProcessTypedKey(c, false, false);
        segment_ = dravel_->selection;
        ASSERT_NE(segment_, nullptr);
        ASSERT_EQ(segment_->kind, okStraight);
    }
    // Opens the dialog from the menu command; inside runs while it is open.
    void OpenInfo(std::function<void(ObjectInfoDialog&)> inside)
    {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* d = dynamic_cast<ObjectInfoDialog*>(QApplication::activeModalWidget());
            if (!d) {
                ADD_FAILURE() << "no Object Info dialog";
                if (QWidget* w = QApplication::activeModalWidget())
                    w->close();
                return;
            }
            ran = true;
            inside(*d);
        });
        frame_->FrameCommand(cmDisplayObjectInfo, false);
        Pump();
        EXPECT_TRUE(ran);
    }
    static void Click(ObjectInfoDialog& d, int32_t id)
    {
        auto* b = qobject_cast<QAbstractButton*>(d.Control(id));
        ASSERT_NE(b, nullptr);
        b->click();
    }
    static std::string Text(ObjectInfoDialog& d, int32_t id)
    {
        auto* l = qobject_cast<QLabel*>(d.Control(id));
        return l ? l->text().toStdString() : std::string();
    }
    int UndoDepth() const
    {
        int n = 0;
        for (UndoRecord* r = dravel_->undoList; r; r = r->older)
            ++n;
        return n;
    }

    MainFrame* frame_ = nullptr;
    Dravel* dravel_ = nullptr;
    GeoObject* segment_ = nullptr;
};

TEST_F(ObjectInfoWindowTest, shows_the_sentence_and_the_parents_of_the_object)
{
    OpenInfo([&](ObjectInfoDialog& d) {
        EXPECT_EQ(d.Shown(), segment_);
        EXPECT_EQ(d.windowTitle().toStdString(), "线段 j 信息");
        EXPECT_EQ(Text(d, 201), "线段 j  连 接 点 A 和 点 B.");
        ASSERT_NE(d.ParentsPopup(), nullptr);
        EXPECT_TRUE(d.ParentsPopup()->isEnabled());
        EXPECT_EQ(d.ParentsPopup()->text().toStdString(), "父母");
        const Menu& menu = d.ParentsPopup()->PopupMenu();
        ASSERT_EQ(menu.items.size(), 3u);
        EXPECT_EQ(GbkToUtf8(menu.items[0].text), "父母:");
        EXPECT_EQ(GbkToUtf8(menu.items[1].text), "点 B...");
        EXPECT_EQ(GbkToUtf8(menu.items[2].text), "点 A...");
        // The item under the cursor makes its object blink instead.
        const BlinkList& blinking = frame_->ActiveDravelWindow()->Pane()->Blinking();
        ASSERT_EQ(blinking.Entries().size(), 1u);
        EXPECT_EQ(blinking.Entries()[0].object, segment_);
        d.PopupHovered(ObjectInfoDialog::kParentBase + 1);
        ASSERT_EQ(blinking.Entries().size(), 1u);
        EXPECT_EQ(std::string(blinking.Entries()[0].object->label.text), "A");
        EXPECT_FALSE(d.ChildrenPopup()->isEnabled());
        EXPECT_EQ(d.ChildrenPopup()->text().toStdString(), "无 子女");
        // A segment traces: the trace box shows, the locus fields do not.
        EXPECT_TRUE(d.Control(116)->isVisibleTo(&d));
        EXPECT_FALSE(d.Control(120)->isVisibleTo(&d));
        d.PressButton(2);
    });
}

TEST_F(ObjectInfoWindowTest, hiding_then_cancel_shows_the_object_again)
{
    const int undo = UndoDepth();
    OpenInfo([&](ObjectInfoDialog& d) {
        Click(d, 4);
        // While it blinks the object shows; the box tells it is hidden.
        auto* box = qobject_cast<QAbstractButton*>(d.Control(4));
        EXPECT_TRUE(box && box->isChecked());
        d.PressButton(2);
    });
    EXPECT_FALSE(segment_->hidden);
    EXPECT_EQ(UndoDepth(), undo);
}

TEST_F(ObjectInfoWindowTest, hiding_two_objects_through_the_parents_popup_then_ok_is_one_undo_step)
{
    const int undo = UndoDepth();
    GeoObject* b = nullptr;
    OpenInfo([&](ObjectInfoDialog& d) {
        Click(d, 4);
        d.PopupCommand(ObjectInfoDialog::kParentBase);
        b = d.Shown();
        EXPECT_EQ(std::string(b->label.text), "B");
        EXPECT_EQ(d.ChildrenPopup()->PopupMenu().items.size(), 2u);
        Click(d, 4);
        d.PressButton(1);
    });
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(segment_->hidden);
    EXPECT_TRUE(b->hidden);
    ASSERT_EQ(UndoDepth(), undo + 1);
    EXPECT_EQ(dravel_->undoList->action, uaHide);
    EXPECT_EQ(dravel_->undoList->count, 2);
    EXPECT_EQ(SelectionCount(), 0);
    // One Undo shows both again.
    frame_->FrameCommand(24325, false);
    Pump();
    EXPECT_FALSE(segment_->hidden);
    EXPECT_FALSE(b->hidden);
}

TEST_F(ObjectInfoWindowTest, a_caption_gets_the_compact_layout_without_trace_controls)
{
    int segmentHeight = 0;
    OpenInfo([&](ObjectInfoDialog& d) {
        segmentHeight = d.height();
        d.PressButton(2);
    });
    CaptionObject* c = NewCaption(tiCaption, ckFree);
    ASSERT_NE(c, nullptr);
    c->defined = 1;
    AddObject(c);
    DeselectAll();
    AddToSelection(c);
    OpenInfo([&](ObjectInfoDialog& d) {
        EXPECT_EQ(Text(d, 201), "标题与几何对象无关.");
        EXPECT_LT(d.height(), segmentHeight);
        EXPECT_FALSE(d.Control(116)->isVisibleTo(&d));
        EXPECT_FALSE(d.Control(5)->isVisibleTo(&d));
        d.PressButton(2);
    });
}


TEST_F(ObjectInfoWindowTest, an_undefined_intersection_says_its_parents_do_not_meet)
{
    GeoObject* b = dravel_->objects->next;   // the newest objects: the segment, then B
    ASSERT_EQ(b->kind, okPoint);
    PointObject* x = NewPoint(RealPoint{0, 0}, tiPoint, ckIntersectLines);
    ASSERT_NE(x, nullptr);
    std::strcpy(x->label.text, "X");
    AddObject(x);
    ASSERT_TRUE(LinkParentCells(x, {segment_, b}));
    x->defined = 0;
    DeselectAll();
    AddToSelection(x);
    OpenInfo([&](ObjectInfoDialog& d) {
        EXPECT_TRUE(d.Control(202)->isVisibleTo(&d));
        EXPECT_EQ(Text(d, 202), "点 X此 时 不 存 在 因 为 父 母 不 相 交.");
        d.PressButton(2);
    });
}

// The locus of the midpoint of PA as P runs on a circle, built with the
// tools and the Construct menu as a user would.
class LocusInfoWindowTest : public RealFrameTest {
protected:
    void SetUp() override
    {
        RealFrameTest::SetUp();
        frame_ = Start();
        ASSERT_NE(frame_, nullptr);
        DravelWindow* w = frame_->ActiveDravelWindow();
        ASSERT_NE(w, nullptr);
        w->parentWidget()->showNormal();
        w->parentWidget()->resize(560, 460);
        Pump(10);
        dravel_ = &w->dravel;
        QWidget* pane = w->Pane()->viewport();
        auto tool = [&](int button) { testing_frame::Click(w->ToolsPalette(), QPoint(10, 35 * (button - 1) + 10)); };
        tool(3);
        testing_frame::Drag(pane, QPoint(200, 200), {QPoint(250, 200)}, QPoint(300, 200));
        tool(2);
        testing_frame::Click(pane, QPoint(200, 300));
        testing_frame::Click(pane, QPoint(420, 180));
        tool(4);
        testing_frame::Drag(pane, QPoint(200, 300), {QPoint(300, 250)}, QPoint(420, 180));
        tool(1);
        GeoObject* p = nullptr;
        for (GeoObject* o = dravel_->objects; o; o = o->next)
            if (o->construction == ckPointOnCircle)
                p = o;
        ASSERT_NE(p, nullptr);
        testing_frame::Click(pane, QPoint(332, 228));
        frame_->FrameCommand(402, false);   // the midpoint
        Pump();
        AddToSelection(p);
        frame_->FrameCommand(419, false);   // the locus
        Pump();
        for (GeoObject* o = dravel_->objects; o; o = o->next)
            if (o->kind == okPointLocus)
                locus_ = o;
        ASSERT_NE(locus_, nullptr);
        DeselectAll();
        AddToSelection(locus_);
    }
    void OpenInfo(std::function<void(ObjectInfoDialog&)> inside)
    {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* d = dynamic_cast<ObjectInfoDialog*>(QApplication::activeModalWidget());
            if (!d) {
                ADD_FAILURE() << "no Object Info dialog";
                return;
            }
            ran = true;
            inside(*d);
        });
        frame_->FrameCommand(cmDisplayObjectInfo, false);
        Pump();
        EXPECT_TRUE(ran);
    }
    MainFrame* frame_ = nullptr;
    Dravel* dravel_ = nullptr;
    GeoObject* locus_ = nullptr;
};

TEST_F(LocusInfoWindowTest, sample_counts_out_of_range_are_brought_back_and_cancel_restores_the_locus)
{
    const int32_t samples = locus_->param1.number;
    OpenInfo([&](ObjectInfoDialog& d) {
        EXPECT_TRUE(d.Control(120)->isVisibleTo(&d));
        EXPECT_TRUE(d.Control(118)->isVisibleTo(&d));
        EXPECT_EQ(d.GetItemText(120), std::to_string(samples));
        d.SetItemText(120, "5");
        EXPECT_FALSE(d.ApplySampleCount());
        EXPECT_EQ(d.GetItemText(120), "10");
        d.SetItemText(120, "2000");
        EXPECT_FALSE(d.ApplySampleCount());
        EXPECT_EQ(d.GetItemText(120), "1000");
        d.SetItemText(120, "50");
        EXPECT_TRUE(d.ApplySampleCount());
        EXPECT_EQ(locus_->param1.number, 50);
        // Drawn as crosses instead of a curve.
        qobject_cast<QAbstractButton*>(d.Control(118))->click();
        EXPECT_FALSE(AsLocus(locus_)->drawConnected);
        d.PressButton(2);
    });
    EXPECT_EQ(locus_->param1.number, samples);
    EXPECT_TRUE(AsLocus(locus_)->drawConnected);
}

TEST_F(LocusInfoWindowTest, ok_keeps_the_new_sample_count)
{
    OpenInfo([&](ObjectInfoDialog& d) {
        d.SetItemText(120, "40");
        d.PressButton(1);
    });
    EXPECT_EQ(locus_->param1.number, 40);
}

} // namespace
} // namespace vistrel
