// Object Info in the real window: opened from the Display command on the
// newest selected object, it shows the sentence, leads through parents and
// children, and changes hiding at once; OK keeps it as one undo step and
// Cancel puts it back.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "frame_test_support.h"
#include "commands/construct_commands.h"
#include "tests/support/recording_message_box.h"
#include "shell/command_enabling.h"
#include "model/payload_records.h"
#include "model/memory.h"
#include "commands/action_buttons.h"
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

// The number both fixtures pass to FrameCommand to open Object Info on the current selection.
constexpr int32_t cmDisplayObjectInfo = 320;

// Starts the real frame and builds a segment j with ends A and B by typed keys. The segment stays
// selected, so a test that calls OpenInfo at once gets the dialog on it; a test about another
// object must change the selection first.
class ObjectInfoWindowTest : public RealFrameTest {
protected:
    void SetUp() override
    {
        RealFrameTest::SetUp();
        frame_ = Start();
        ASSERT_NE(frame_, nullptr);
        dravel_ = &frame_->ActiveDravelWindow()->dravel;
        // The bytes go in one at a time, the closing carriage return among them. They are read as
        // unsigned char so that no byte could reach ProcessTypedKey as a negative value.
        for (unsigned char c : std::string("A B /\r"))
            ProcessTypedKey(c, false, false);
        segment_ = dravel_->selection;
        ASSERT_NE(segment_, nullptr);
        ASSERT_EQ(segment_->kind, okStraight);
    }
    // Opens the dialog from the menu command; inside runs while it is open.
    void OpenInfo(std::function<void(ObjectInfoDialog&)> inside)
    {
        // FrameCommand stays inside the modal dialog until it closes, so the callback has to be
        // queued before the command and run from the dialog's own event loop. It follows that
        // inside must end the dialog itself, with PressButton(1) for OK or PressButton(2) for
        // Cancel.
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* d = dynamic_cast<ObjectInfoDialog*>(QApplication::activeModalWidget());
            if (!d) {
                ADD_FAILURE() << "no Object Info dialog";
                // Some other modal widget may be open instead; closing it lets its loop end, so
                // that FrameCommand returns and the test fails rather than hangs.
                if (QWidget* w = QApplication::activeModalWidget())
                    w->close();
                return;
            }
            // Set before inside runs, so a failed ASSERT in there, which returns early, is not
            // reported a second time as a dialog that never opened.
            ran = true;
            inside(*d);
        });
        frame_->FrameCommand(cmDisplayObjectInfo, false);
        // If the command opened no dialog, the timer is still pending. Pumping here fires it while
        // ran and inside, which it holds by reference, are still alive.
        Pump();
        EXPECT_TRUE(ran);
    }
    // A failed ASSERT leaves just this helper, and the calling test goes on.
    static void Click(ObjectInfoDialog& d, int32_t id)
    {
        auto* b = qobject_cast<QAbstractButton*>(d.Control(id));
        ASSERT_NE(b, nullptr);
        b->click();
    }
    // A control that is missing or is no label gives an empty string, so the caller's comparison
    // fails instead of a null pointer being followed.
    static std::string Text(ObjectInfoDialog& d, int32_t id)
    {
        auto* l = qobject_cast<QLabel*>(d.Control(id));
        return l ? l->text().toStdString() : std::string();
    }
    // Counts the records from the newest back through older. Tests compare two readings, since
    // building the segment may already have left records of its own.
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
        // Item 0 is the heading, so parent n stands at item n + 1 while its command is kParentBase
        // + n: B is item 1 and kParentBase, A is item 2 and kParentBase + 1.
        ASSERT_EQ(menu.items.size(), 3u);
        EXPECT_EQ(GbkToUtf8(menu.items[0].text), "父母:");
        EXPECT_EQ(GbkToUtf8(menu.items[1].text), "点 B...");
        EXPECT_EQ(GbkToUtf8(menu.items[2].text), "点 A...");
        // The item under the cursor makes its object blink instead.
        const BlinkList& blinking = frame_->ActiveDravelWindow()->Pane()->Blinking();
        // The blink list holds a single entry, the object shown. Hovering replaces that entry and
        // does not add a second one, which is why the size is checked again below.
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
    // Read before the dialog opens, so that a record left behind by the cancelled change would
    // show as a greater depth.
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
        // Moves the dialog from the segment to its first parent, B, without closing it. The hiding
        // already chosen for the segment must survive the move and join B's in the record that OK
        // writes.
        d.PopupCommand(ObjectInfoDialog::kParentBase);
        b = d.Shown();
        EXPECT_EQ(std::string(b->label.text), "B");
        // B has one child, the segment; the second item is the heading, as in the parents menu.
        EXPECT_EQ(d.ChildrenPopup()->PopupMenu().items.size(), 2u);
        Click(d, 4);
        d.PressButton(1);
    });
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(segment_->hidden);
    EXPECT_TRUE(b->hidden);
    // Two objects were hidden but the depth grows by one: the record's count of 2 is what lets a
    // single Undo bring both back.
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
    // The segment's dialog is measured first, while the fixture's selection still stands, so the
    // caption's height is compared with a real one and not with a fixed number of pixels.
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


// The three layouts, from the resource's own layout in pixels: 0 ends at the
// top of the lower frame; 1 ends the frame below the trace box and its note;
// 2 is the whole dialog. The Help, Cancel and OK buttons are spaced evenly
// down the button column of each.
TEST_F(ObjectInfoWindowTest, the_three_layouts_come_from_the_resource_and_space_the_buttons_evenly)
{
    GeoObject* a = nullptr;
    // There is no break, so the last point in the list wins. New objects stand at the front, as
    // segment, B, A, and the loop therefore ends on A.
    for (GeoObject* o = dravel_->objects; o; o = o->next)
        if (o->kind == okPoint)
            a = o;
    ASSERT_NE(a, nullptr);
    CaptionObject* caption = NewCaption(tiCaption, ckFree);
    ASSERT_NE(caption, nullptr);
    caption->defined = 1;
    AddObject(caption);
    struct Case {
        GeoObject* object;
        int layout;
    };
    for (const Case& c : {Case{caption, 0}, Case{segment_, 1}, Case{a, 2}}) {
        DeselectAll();
        AddToSelection(c.object);
        OpenInfo([&](ObjectInfoDialog& d) {
            const DialogUnits& u = d.Units();
            // Positions are worked out from the template, not from the widgets, because the dialog
            // has already moved its widgets by the time they are checked.
            auto top = [&](int32_t id) { return u.Y(d.Template().Find(id)->y); };
            auto tall = [&](int32_t id) { return u.Y(d.Template().Find(id)->height); };
            const int frameTop = top(160), frameHeight = tall(160);
            // The strip taken out in layout 1: from the end of the note, placed 3/8 of a unit
            // height below the trace box, down to the frame's bottom. With a frame from 100 to
            // 180, a box from 110 to 120, a unit height of 16 and a note 8 tall, it is 180 - (110
            // + 10 + 6 + 8) = 46. Multiplying by 3 before dividing by 8 keeps the integer division
            // from giving zero.
            const int cut = frameTop + frameHeight - (top(116) + tall(116) + u.height * 3 / 8 + tall(223));
            const int full = u.Y(d.Template().height);
            const int height = c.layout == 0 ? frameTop : c.layout == 1 ? full - cut : full;
            const std::string what = "layout " + std::to_string(c.layout);
            EXPECT_EQ(d.height(), height) << what;
            QWidget* frame = d.Control(160);
            EXPECT_EQ(frame->isVisibleTo(&d), c.layout != 0) << what;
            if (c.layout != 0) {
                // QRect::bottom() is the last row inside the rectangle, one less than top plus
                // height, hence the + 1.
                EXPECT_EQ(frame->geometry().bottom() + 1, frameTop + frameHeight - (c.layout == 1 ? cut : 0)) << what;
                EXPECT_EQ(d.Control(223)->y(), top(223) - (c.layout == 1 ? cut : 0)) << what;
            }
            const int h = tall(998);
            // A sixth of the free height goes between neighbouring buttons and the rest is halved
            // above and below. For a height of 200 and buttons of 20, free is 140, gap 23 and the
            // first top (140 - 46) / 2 = 47; the tops are 47, 90 and 133, and 47 pixels remain at
            // the bottom.
            const int free = height - 3 * h, gap = free / 6;
            int y = (free - 2 * gap) / 2;
            for (int32_t id : {998, 2, 1}) {
                QWidget* b = d.Control(id);
                EXPECT_EQ(b->y(), y) << what << " button " << id;
                EXPECT_EQ(b->x(), d.Control(998)->x()) << what << " button " << id;
                EXPECT_LE(b->geometry().bottom(), height) << what << " button " << id;
                y += h + gap;
            }
            // Nothing shown reaches below the dialog's end.
            // (The line down the button column runs past the end and is cut with it.)
            for (const DialogControl& t : d.Template().controls)
                if (QWidget* w = d.Control(t.id); w && w->isVisibleTo(&d) && t.kind != ControlKind::Shade)
                    EXPECT_LE(w->geometry().bottom(), height) << what << " control " << t.id;
            d.PressButton(2);
        });
    }
}

// A picture's delay in a series: typed in Object Info, kept by OK and put
// back by Cancel, saved with the drawing in the picture's own word, and
// waited by a series after it shows the picture.
TEST_F(ObjectInfoWindowTest, a_pictures_delay_is_kept_saved_and_waited_by_a_series)
{
    test::RecordingMessageBox box;   // the picture cannot be opened here
    // A picture of a program unknown here, kept as its bytes.
    auto addPicture = [](RECT at) {
        OleObjectRecord* p = NewPictureRecord(tiEmbeddedObject, ckFree);
        if (!p)
            return p;
        p->oleState = osEmbedded;
        std::strcpy(p->className, "Mystery.Thing.9");
        p->bounds = at;
        void* data = nullptr;
        // The record gets its bytes and their size together, so a failed allocation leaves neither
        // set here.
        if (AllocMemorySized(data, 64)) {
            std::memset(data, 0x5A, 64);
            p->data = static_cast<uint8_t*>(data);
            p->dataSize = 64;
        }
        AddObject(p);
        return p;
    };
    // NewPictureRecord and AddObject take no drawing as an argument, so the pane is made current
    // before they are called.
    frame_->ActiveDravelWindow()->Pane()->MakeCurrent();
    OleObjectRecord* picture = addPicture(RECT{200, 60, 260, 140});
    ASSERT_NE(picture, nullptr);
    DeselectAll();
    AddToSelection(picture);
    // Types one digit over the old text; without selectAll it would be added to the number already
    // there. The key code is counted from Key_0, so "3" sends Key_3. sendEvent delivers at once,
    // and the caller can check the picture on its next line.
    auto typeDelay = [](ObjectInfoDialog& d, const char* digit) {
        auto* edit = qobject_cast<QLineEdit*>(d.Control(211));
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_0 + (digit[0] - '0'), Qt::NoModifier, QString::fromLatin1(digit));
        QApplication::sendEvent(edit, &key);
    };
    OpenInfo([&](ObjectInfoDialog& d) {
        ASSERT_TRUE(d.Control(211)->isVisibleTo(&d));
        EXPECT_EQ(qobject_cast<QLineEdit*>(d.Control(211))->text(), "0");
        typeDelay(d, "3");
        // The delay reaches the picture as it is typed, before OK. Cancel therefore has to undo a
        // change already made: below, 7 is in the picture until Cancel brings back 3.
        EXPECT_EQ(picture->delay, 3);
        d.PressButton(1);
    });
    EXPECT_EQ(picture->delay, 3);
    OpenInfo([&](ObjectInfoDialog& d) {
        EXPECT_EQ(qobject_cast<QLineEdit*>(d.Control(211))->text(), "3");
        typeDelay(d, "7");
        EXPECT_EQ(picture->delay, 7);
        d.PressButton(2);
    });
    EXPECT_EQ(picture->delay, 3);

    // Saved and read back.
    const std::string path = PathOf("delayed.qdv");
    // The name has to be set before the save command runs, as that is the path the file is then
    // expected at.
    chosenName = path;
    frame_->ActiveDravelWindow()->Command(24334, false);
    Pump();
    ASSERT_TRUE(std::filesystem::exists(path));
    ASSERT_TRUE(frame_->OpenDocumentFile(path, false));
    Pump(10);
    DravelWindow* again = frame_->ActiveDravelWindow();
    ASSERT_NE(again, nullptr);
    // The file must have opened as a drawing of its own; otherwise the delay would be read from
    // the object still in memory and prove nothing about the file.
    ASSERT_NE(&again->dravel, dravel_);
    OleObjectRecord* read = nullptr;
    for (GeoObject* o = again->dravel.objects; o; o = o->next)
        if (o->kind == okPicture)
            read = AsPicture(o);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->delay, 3);

    // A series of it and another picture waits each one's delay after showing it.
    again->Pane()->MakeCurrent();
    OleObjectRecord* other = addPicture(RECT{40, 200, 100, 260});
    ASSERT_NE(other, nullptr);
    other->delay = 1;
    DeselectAll();
    // The order of selection matters: the reopened picture goes first, and its wait is expected
    // first below.
    AddToSelection(read);
    AddToSelection(other);
    // The menus are brought in line with the new selection before a command is chosen from them.
    RefreshMenusForSelection();
    frame_->SyncMenus(true);
    ASSERT_TRUE(testing_frame::ChooseMenuCommand(frame_, 2105));
    ASSERT_TRUE(again->dravel.selection && again->dravel.selection->kind == okButton);
    // A reference to the shared hook, with a copy of the real function beside it. The replacement
    // returns at once and holds the local list by reference, so the real one must be put back
    // before the test ends.
    auto& wait = GetActionButtonHooks().waitForClick;
    const auto real = wait;
    std::vector<uint32_t> waited;
    wait = [&](uint32_t ms) {
        waited.push_back(ms);
        return false;
    };
    ASSERT_TRUE(testing_frame::ChooseMenuCommand(frame_, 2108));
    // The series moves on through idle steps until no button is pending. The limit of 10 keeps a
    // series that never finishes from hanging the test.
    for (int i = 0; i < 10 && again->dravel.pendingButton; ++i)
        app_->RunIdleStep();
    wait = real;
    // Delays are in seconds and the hook takes milliseconds: 3 becomes 3000 and 1 becomes 1000.
    EXPECT_EQ(waited, (std::vector<uint32_t>{3000, 1000}));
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
    // The point is put together by hand and marked undefined directly, so the sentence is tested
    // without having to move real lines apart.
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
        // The mouse points below are fixed pixels, so the window is first given a fixed size that
        // is not maximised.
        w->parentWidget()->showNormal();
        w->parentWidget()->resize(560, 460);
        Pump(10);
        dravel_ = &w->dravel;
        QWidget* pane = w->Pane()->viewport();
        // The palette's buttons are 35 pixels apart and numbered from 1; button 3 is clicked at y
        // = 35 * 2 + 10 = 80.
        auto tool = [&](int button) { testing_frame::Click(w->ToolsPalette(), QPoint(10, 35 * (button - 1) + 10)); };
        tool(3);
        // Centre (200, 200) and radius 100. The next click, at (200, 300), is exactly on this
        // circle and makes P, while (420, 180) is well off it and makes the free point A.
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
        // Picks the segment PA, at six tenths of the way from P: 200 + 0.6 * 220 = 332 and 300 -
        // 0.6 * 120 = 228. That keeps clear of both end points.
        testing_frame::Click(pane, QPoint(332, 228));
        frame_->FrameCommand(402, false);   // the midpoint
        Pump();
        // Nothing is deselected first: P joins what the midpoint command left selected, and the
        // locus command works on them together.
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
    // As in the other fixture, the callback is queued before the command and inside has to close
    // the dialog.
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
    // Taken before the dialog opens, as the value Cancel must bring back.
    const int32_t samples = locus_->param1.number;
    OpenInfo([&](ObjectInfoDialog& d) {
        EXPECT_TRUE(d.Control(120)->isVisibleTo(&d));
        EXPECT_TRUE(d.Control(118)->isVisibleTo(&d));
        EXPECT_EQ(d.GetItemText(120), std::to_string(samples));
        d.SetItemText(120, "5");
        // A count outside 10 to 1000 is refused with false and the field is rewritten to the
        // nearer limit: 5 becomes 10 and 2000 becomes 1000.
        EXPECT_FALSE(d.ApplySampleCount());
        EXPECT_EQ(d.GetItemText(120), "10");
        d.SetItemText(120, "2000");
        EXPECT_FALSE(d.ApplySampleCount());
        EXPECT_EQ(d.GetItemText(120), "1000");
        d.SetItemText(120, "50");
        EXPECT_TRUE(d.ApplySampleCount());
        // An accepted count goes into the locus at once, so Cancel has to restore both the count
        // and the drawing style changed below.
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
        // ApplySampleCount is not called here: OK itself must take up the number still standing in
        // the field.
        d.PressButton(1);
    });
    EXPECT_EQ(locus_->param1.number, 40);
}

} // namespace
} // namespace vistrel
