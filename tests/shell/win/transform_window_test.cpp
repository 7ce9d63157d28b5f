// The Transform menu in the real program, offscreen: the Translate, Rotate
// and Dilate dialogs with values typed in and with marks picked from the
// drawing while they are open, OK and Cancel; images that follow a drag,
// Undo and Redo; Shift+arrow nudges; and custom transformations defined,
// applied, saved, opened again and applied again.
#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numbers>

#include "commands/custom_transformations.h"
#include "commands/marks.h"
#include "commands/transform_commands.h"
#include "geometry/points_on_objects.h"
#include "geometry/transform_geometry.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "model/undo_records.h"
#include "platform/key_state.h"
#include "shell/app_globals.h"
#include "shell/command_enabling.h"
#include "shell/dravel_commands.h"
#include "shell/status_prompt.h"
#include "shell/win/custom_transform_dialogs.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/pick_dialog.h"
#include "shell/win/transform_dialogs.h"
#include "tests/shell/win/window_test_helpers.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

using namespace testing_frame;

GeoObject* PointAt(const Dravel& d, QPointF p)
{
    for (GeoObject* o = d.objects; o; o = o->next) {
        if (o->kind != okPoint || !o->defined)
            continue;
        const RealPoint w = AsPoint(o)->position;
        if (std::abs(w.x - p.x()) <= 0.5 && std::abs(w.y - p.y()) <= 0.5)
            return o;
    }
    return nullptr;
}

GeoObject* Newest(const Dravel& d, uint8_t kind)
{
    for (GeoObject* o = d.objects; o; o = o->next)
        if (o->kind == kind)
            return o;
    return nullptr;
}

class TransformWindowTest : public DrawingWindowTest {
protected:
    DravelWindow* Open()
    {
        DravelWindow* w = OpenAt(560, 460);
        if (w) {
            w->dravel.units.distanceUnit = duPixels;
            w->dravel.units.angleUnit = 0;
        }
        return w;
    }
    // Points made with the point tool, then the arrow chosen.
    std::vector<GeoObject*> Points(DravelWindow* w, std::initializer_list<QPoint> at)
    {
        ChooseTool(w, 2);
        std::vector<GeoObject*> made;
        for (QPoint p : at) {
            Click(pane_, p);
            made.push_back(PointAt(w->dravel, p));
            EXPECT_TRUE(made.back()) << p.x() << "," << p.y();
        }
        ChooseTool(w, 1);
        return made;
    }
    // Selects the objects at these places in order, with Shift after the first.
    void Select(std::initializer_list<QPoint> at) { SelectByClicks(pane_, at); }
    // A drag with the arrow in small steps (a release right after the drag
    // begins would end it where it began).
    void DragBy(QPoint from, QPoint to)
    {
        std::vector<QPoint> through;
        for (int i = 1; i < 5; ++i)
            through.push_back(from + (to - from) * i / 5);
        Drag(pane_, from, through, to);
    }
    // Runs `inside` in the dialog that the next command opens; a dialog that
    // is still up after five seconds is cancelled, so a test cannot hang.
    void InDialog(std::function<void(PickDialog*)> inside)
    {
        QTimer::singleShot(0, [inside] {
            PickDialog* d = PickDialog::Active();
            ASSERT_TRUE(d);
            QTimer::singleShot(5000, d, [d] { d->done(2); });
            inside(d);
        });
    }
    static void Press(QWidget* dialog, int32_t id)
    {
        auto* b = dialog->findChild<QAbstractButton*>(TemplateDialog::ControlName(id));
        ASSERT_TRUE(b) << id;
        b->click();
    }
    static void Type(QWidget* dialog, int32_t id, const char* text)
    {
        auto* e = dialog->findChild<QLineEdit*>(TemplateDialog::ControlName(id));
        ASSERT_TRUE(e) << id;
        e->setText(QString::fromUtf8(text));
    }
    static bool Checked(QWidget* dialog, int32_t id)
    {
        auto* b = dialog->findChild<QAbstractButton*>(TemplateDialog::ControlName(id));
        return b && b->isChecked();
    }
    static bool Shown(QWidget* dialog, int32_t id)
    {
        auto* w = dialog->findChild<QWidget*>(TemplateDialog::ControlName(id));
        return w && w->isVisible();
    }
};

TEST_F(TransformWindowTest, typed_translation_makes_an_image_that_follows_its_point_and_is_undone)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    auto pts = Points(w, {QPoint(100, 200)});
    Select({QPoint(100, 200)});
    ASSERT_EQ(d.selection, pts[0]);

    bool refused = false, tooFar = false;
    QString firstText, secondText;
    bool polarAtFirst = false;
    InDialog([&](PickDialog* dialog) {
        // The first opening: polar, no angle, 100 pixels.
        polarAtFirst = Checked(dialog, 102);
        firstText = dialog->findChild<QLineEdit*>(TemplateDialog::ControlName(111))->text();
        secondText = dialog->findChild<QLineEdit*>(TemplateDialog::ControlName(121))->text();
        Press(dialog, 101);                 // rectangular
        Type(dialog, 111, "1600");
        Type(dialog, 121, "0");
        Press(dialog, 1);                   // farther than 1500 pixels
        tooFar = dialog->isVisible();
        EXPECT_TRUE(Shown(dialog, 111));
        EXPECT_TRUE(Shown(dialog, 121));
        Type(dialog, 111, "0");
        Type(dialog, 121, "0");
        Press(dialog, 1);                   // a zero vector is refused
        refused = dialog->isVisible();
        Type(dialog, 111, "40");
        Type(dialog, 121, "30");
        Press(dialog, 1);
    });
    ASSERT_TRUE(Choose(501));
    EXPECT_TRUE(polarAtFirst);
    EXPECT_EQ(firstText.toDouble(), 0);
    EXPECT_EQ(secondText.toDouble(), 100);
    EXPECT_TRUE(tooFar);
    EXPECT_TRUE(refused);
    GeoObject* image = PointAt(d, QPointF(140, 170));   // dy is upward
    ASSERT_TRUE(image);
    EXPECT_EQ(image->construction, ckTranslateFixed);
    EXPECT_EQ(d.selection, image);
    EXPECT_EQ(TranslateForm, 1);

    // The image follows its point in a drag.
    DragBy(QPoint(100, 200), QPoint(120, 210));
    EXPECT_TRUE(PointAt(d, QPointF(120, 210)));
    EXPECT_EQ(PointAt(d, QPointF(160, 180)), image);

    // Undo the drag, then the translation; Redo brings the image back.
    ASSERT_TRUE(Choose(24325));
    EXPECT_EQ(PointAt(d, QPointF(140, 170)), image);
    ASSERT_TRUE(Choose(24325));
    EXPECT_EQ(CountKind(d, okPoint), 1);
    ASSERT_TRUE(Choose(201));
    EXPECT_EQ(CountKind(d, okPoint), 2);
    EXPECT_TRUE(PointAt(d, QPointF(140, 170)));

    // Cancel makes nothing.
    Select({QPoint(100, 200)});
    InDialog([&](PickDialog* dialog) { Press(dialog, 2); });
    ASSERT_TRUE(Choose(501));
    EXPECT_EQ(CountKind(d, okPoint), 2);
}

TEST_F(TransformWindowTest, two_points_clicked_while_translating_give_the_marked_vector)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    auto pts = Points(w, {QPoint(80, 300), QPoint(200, 100), QPoint(260, 160)});
    Select({QPoint(80, 300)});
    std::string prompt;
    InDialog([&](PickDialog* dialog) {
        EXPECT_EQ(InteractionModes & imPickDialog, imPickDialog);
        // The mouse over a point shows what a click would do.
        SendMouse(pane_, QEvent::MouseMove, QPoint(200, 100));
        prompt = LastStatusText;
        Click(pane_, QPoint(200, 100));
        Click(pane_, QPoint(260, 160));
        EXPECT_TRUE(Checked(dialog, 103));
        Press(dialog, 1);
    });
    ASSERT_TRUE(Choose(501));
    EXPECT_FALSE(prompt.empty());
    EXPECT_EQ(InteractionModes & imPickDialog, 0);
    EXPECT_EQ(d.marks[msVector1], pts[1]);
    EXPECT_EQ(d.marks[msVector2], pts[2]);
    GeoObject* image = PointAt(d, QPointF(140, 360));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->construction, ckTranslateByVector);
    // Dragging the vector's end moves the image.
    DragBy(QPoint(260, 160), QPoint(280, 160));
    EXPECT_EQ(PointAt(d, QPointF(160, 360)), image);
}

TEST_F(TransformWindowTest, a_marked_angle_and_a_centre_picked_from_the_drawing_rotate_the_selection)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    auto pts = Points(w, {QPoint(350, 120), QPoint(300, 120), QPoint(300, 70), QPoint(400, 400),
                          QPoint(150, 250), QPoint(250, 250)});
    // The angle A-V-C measured: a right angle.
    Select({QPoint(350, 120), QPoint(300, 120), QPoint(300, 70)});
    ASSERT_TRUE(Choose(608));
    GeoObject* angle = Newest(d, okText);
    ASSERT_TRUE(angle);
    ASSERT_NEAR(AsMeasurement(angle)->value, 90, 1e-6);
    // Rotate needs a centre marked first; the dialog then takes another one.
    Select({QPoint(400, 400)});
    ASSERT_TRUE(Choose(cmMarkCentre));
    Select({QPoint(250, 250)});
    const QRect box(angle->bounds.left, angle->bounds.top, angle->bounds.right - angle->bounds.left,
                    angle->bounds.bottom - angle->bounds.top);
    InDialog([&](PickDialog* dialog) {
        Click(pane_, QPoint(150, 250));   // the new centre
        Click(pane_, box.center());       // the marked angle
        EXPECT_TRUE(Checked(dialog, 104));
        EXPECT_TRUE(Shown(dialog, 108));
        EXPECT_FALSE(Shown(dialog, 107));
        Press(dialog, 1);
    });
    ASSERT_TRUE(Choose(502));
    EXPECT_EQ(d.marks[msCentre], pts[4]);
    EXPECT_EQ(d.marks[msAngle1], angle);
    GeoObject* image = PointAt(d, QPointF(150, 150));   // a quarter turn up about (150, 250)
    ASSERT_TRUE(image);
    EXPECT_EQ(image->construction, ckRotateByMeasure);
    // The image follows the angle's measure: a sharper angle turns it less.
    DragBy(QPoint(300, 70), QPoint(350, 70));
    const double a = std::atan2(50.0, 50.0);   // now 45 degrees
    EXPECT_EQ(PointAt(d, QPointF(150 + 100 * std::cos(a), 250 - 100 * std::sin(a))), image);
}

TEST_F(TransformWindowTest, typed_rotation_and_dilation_are_checked_before_they_are_taken)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    test::RecordingMessageBox messages;
    auto pts = Points(w, {QPoint(200, 200), QPoint(260, 200)});
    Select({QPoint(200, 200)});
    ASSERT_TRUE(Choose(cmMarkCentre));
    Select({QPoint(260, 200)});
    std::string refusedText;
    InDialog([&](PickDialog* dialog) {
        EXPECT_FALSE(Checked(dialog, 104));
        Type(dialog, 107, "360");
        Press(dialog, 1);                   // a whole turn is no rotation
        EXPECT_TRUE(dialog->isVisible());
        Type(dialog, 107, "450");           // a quarter turn and a whole one
        Press(dialog, 1);
    });
    ASSERT_TRUE(Choose(502));
    EXPECT_TRUE(PointAt(d, QPointF(200, 140)));
    EXPECT_NEAR(LastRotationAngle, std::numbers::pi / 2, 1e-6);

    Select({QPoint(260, 200)});
    InDialog([&](PickDialog* dialog) {
        Type(dialog, 104, "0.05");
        Type(dialog, 105, "1");
        Press(dialog, 1);
        EXPECT_TRUE(dialog->isVisible());
        if (!messages.shown().empty())
            refusedText = messages.last().TextUtf8();
        Type(dialog, 104, "3");
        Type(dialog, 105, "2");
        Press(dialog, 1);
    });
    ASSERT_TRUE(Choose(503));
    EXPECT_NE(refusedText.find("缩 放 比 超 出 范 围"), std::string::npos);
    GeoObject* image = PointAt(d, QPointF(290, 200));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->construction, ckDilateFixed);
    EXPECT_FLOAT_EQ(DilateNumerator, 3);
    EXPECT_FLOAT_EQ(DilateDenominator, 2);
}

TEST_F(TransformWindowTest, shift_reflect_moves_the_selection_and_is_undone_as_one_move)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    auto pts = Points(w, {QPoint(100, 100), QPoint(300, 300), QPoint(220, 100)});
    ChooseTool(w, 4);
    Drag(pane_, QPoint(100, 100), {QPoint(200, 200)}, QPoint(300, 300));
    ChooseTool(w, 1);
    Click(pane_, QPoint(150, 150));
    ASSERT_EQ(d.selection->kind, okStraight);
    ASSERT_TRUE(Choose(cmMarkMirror));
    Select({QPoint(220, 100)});
    const int objects = CountKind(d, okPoint);
    ShiftDown = 1;   // as when the menu opened with Shift held
    const bool chosen = Choose(504);
    ShiftDown = 0;
    ASSERT_TRUE(chosen);
    EXPECT_EQ(CountKind(d, okPoint), objects);
    EXPECT_EQ(PointAt(d, QPointF(100, 220)), pts[2]);
    ASSERT_TRUE(Choose(24325));
    EXPECT_EQ(PointAt(d, QPointF(220, 100)), pts[2]);
}

TEST_F(TransformWindowTest, shift_and_an_arrow_nudge_the_selection_until_the_key_is_released)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    auto pts = Points(w, {QPoint(200, 200)});
    Select({QPoint(200, 200)});
    // The offscreen platform reports no modifier held: Shift is held here.
    KeyStateServices& keys = GetKeyStateServices();
    const std::function<bool()> shift = static_cast<const std::function<bool()>&>(keys.shiftHeld);
    keys.shiftHeld = [] { return true; };
    const UndoRecord* before = d.undoList;
    // Repeats of the key and its release are queued before the press: the
    // nudge drops the repeats while it waits, then finds the release.
    for (int i = 0; i < 3; ++i)
        QApplication::postEvent(pane_, new QKeyEvent(QEvent::KeyPress, Qt::Key_Right, Qt::ShiftModifier, QString(),
                                                     true));
    QApplication::postEvent(pane_, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Right, Qt::ShiftModifier));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::ShiftModifier);
    QApplication::sendEvent(pane_, &press);
    Pump();
    keys.shiftHeld = shift;
    EXPECT_EQ(PointAt(d, QPointF(201, 200)), pts[0]);
    ASSERT_NE(d.undoList, before);
    EXPECT_EQ(d.undoList->older, before);   // one move
    ShiftDown = 0;   // the key took Shift with it; the Edit menu opens without it
    ASSERT_TRUE(Choose(24325));
    EXPECT_EQ(PointAt(d, QPointF(200, 200)), pts[0]);
}

TEST_F(TransformWindowTest, a_custom_transformation_is_defined_applied_saved_and_applied_again)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel* d = &w->dravel;
    auto pts = Points(w, {QPoint(150, 150), QPoint(250, 150), QPoint(150, 300)});
    Select({QPoint(150, 150)});
    ASSERT_TRUE(Choose(cmMarkCentre));
    // A quarter turn about the centre, then 50 to the right.
    Select({QPoint(250, 150)});
    InDialog([&](PickDialog* dialog) {
        Type(dialog, 107, "90");
        Press(dialog, 1);
    });
    ASSERT_TRUE(Choose(502));
    GeoObject* turned = PointAt(*d, QPointF(150, 50));
    ASSERT_TRUE(turned);
    InDialog([&](PickDialog* dialog) {
        Press(dialog, 101);
        Type(dialog, 111, "50");
        Type(dialog, 121, "0");
        Press(dialog, 1);
    });
    ASSERT_TRUE(Choose(501));
    ASSERT_TRUE(PointAt(*d, QPointF(200, 50)));
    // The point and its final image define it.
    Select({QPoint(250, 150), QPoint(200, 50)});
    std::vector<std::string> lines;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<DefineTransformationDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        lines = dialog->StepList()->Lines();
        Type(dialog, 104, "turn & move");
        Press(dialog, 1);
    });
    ASSERT_TRUE(Choose(513));
    ASSERT_TRUE(d->customTransforms);
    EXPECT_STREQ(d->customTransforms->name, "turn & move");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 2), "1.");
    // The menu offers it with Ctrl+1; its ampersand is shown as it is.
    ASSERT_EQ(TransformPopup->items.size(), 17u);
    EXPECT_EQ(TransformPopup->items[14].id, 514);
    EXPECT_EQ(TransformPopup->items[16].id, 515);
    EXPECT_NE(TransformPopup->items[16].text.find("turn && move"), std::string::npos);
    EXPECT_NE(TransformPopup->items[16].text.find("\tCtrl+1"), std::string::npos);

    // Ctrl+1 on another point.
    Select({QPoint(150, 300)});
    QKeyEvent ctrl1(QEvent::KeyPress, Qt::Key_1, Qt::ControlModifier);
    QApplication::sendEvent(pane_, &ctrl1);
    Pump();
    // (150, 300) is 150 below the centre: a quarter turn takes it 150 to the right, then 50 more.
    EXPECT_TRUE(PointAt(*d, QPointF(350, 150)));
    EXPECT_EQ(d->selection, PointAt(*d, QPointF(350, 150)));

    // Saved, closed and opened again: the definition is there and works.
    chosenName = PathOf("custom.qdv");
    ASSERT_TRUE(Choose(24334));
    ASSERT_TRUE(std::filesystem::exists(chosenName));
    frame_->FrameCommand(106, false);
    Pump();
    ASSERT_EQ(TransformPopup->items.size(), 14u);
    ASSERT_TRUE(frame_->OpenDocumentFile(chosenName, false));
    Pump(10);
    DravelWindow* again = frame_->ActiveDravelWindow();
    ASSERT_TRUE(again);
    d = &again->dravel;
    pane_ = again->Pane()->viewport();
    ASSERT_TRUE(d->customTransforms);
    EXPECT_STREQ(d->customTransforms->name, "turn & move");
    ASSERT_EQ(TransformPopup->items.size(), 17u);
    ChooseTool(again, 1);
    Select({QPoint(250, 150)});
    const int points = CountKind(*d, okPoint);
    ASSERT_TRUE(Choose(515));
    EXPECT_EQ(CountKind(*d, okPoint), points);   // the images exist: found again, nothing new
    Select({QPoint(350, 150)});
    ASSERT_TRUE(Choose(515));
    // 200 right of the centre: turned to 200 above it, then 50 to the right.
    EXPECT_TRUE(PointAt(*d, QPointF(200, -50)));

    // Deleted: the menu loses the definition, its Delete item and the separator.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_TRUE(dialog);
        auto* names = dialog->findChild<QComboBox*>(TemplateDialog::ControlName(103));
        ASSERT_TRUE(names);
        EXPECT_EQ(names->count(), 1);
        Press(dialog, 1);
    });
    ASSERT_TRUE(Choose(514));
    EXPECT_EQ(d->customTransforms, nullptr);
    EXPECT_EQ(TransformPopup->items.size(), 14u);
    Select({QPoint(250, 150)});
    QKeyEvent ctrl1Again(QEvent::KeyPress, Qt::Key_1, Qt::ControlModifier);
    const int before = CountKind(*d, okPoint);
    QApplication::sendEvent(pane_, &ctrl1Again);   // nothing to apply: a beep
    Pump();
    EXPECT_EQ(CountKind(*d, okPoint), before);
}

TEST_F(TransformWindowTest, picking_takes_the_newest_shown_object_and_the_help_button_answers)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    auto pts = Points(w, {QPoint(100, 100), QPoint(300, 300)});
    // A second point over the first (the newest), and a hidden one elsewhere.
    PointObject* over = NewPoint(RealPoint{100, 100}, tiPoint, ckFree);
    AddObject(over);
    FinishNewObject(over, false);
    PointObject* hidden = NewPoint(RealPoint{200, 200}, tiPoint, ckFree);
    hidden->hidden = 1;
    AddObject(hidden);
    FinishNewObject(hidden, false);
    Select({QPoint(300, 300)});
    std::vector<int32_t> help;
    InstallHelpHandler([&](int32_t context) { help.push_back(context); });
    InDialog([&](PickDialog* dialog) {
        EXPECT_EQ(dialog->CandidateAt(POINT{100, 100}), over);
        EXPECT_EQ(dialog->CandidateAt(POINT{200, 200}), nullptr);
        SendMouse(pane_, QEvent::MouseMove, QPoint(100, 100));
        EXPECT_FALSE(LastStatusText.empty());
        SendMouse(pane_, QEvent::MouseMove, QPoint(200, 200));
        EXPECT_TRUE(LastStatusText.empty());
        // The drawing waits: the frame takes no keys while the dialog is up.
        const int before = CountKind(d, okPoint);
        QKeyEvent ctrlM(QEvent::KeyPress, Qt::Key_M, Qt::ControlModifier);
        QApplication::sendEvent(pane_, &ctrlM);
        EXPECT_EQ(CountKind(d, okPoint), before);
        Press(dialog, 998);
        Press(dialog, 2);
    });
    ASSERT_TRUE(Choose(501));
    EXPECT_EQ(help, std::vector<int32_t>{501});
    (void)pts;
}

TEST_F(TransformWindowTest, a_long_name_in_markup_shrinks_until_it_fits)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    PointObject* p = NewPoint(RealPoint{50, 50}, tiPoint, ckFree);
    AddObject(p);
    std::strcpy(p->label.text, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    std::strcpy(p->label.markup, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    p->label.hasSubscript = 1;
    p->textStyle.pointSize = 24;
    QWidget host;
    ObjectNameLabel label(&host, p);
    label.resize(80, 20);
    label.grab();   // paints
    EXPECT_LT(label.FittedSize(), 24);
    EXPECT_TRUE(label.TextWidth() <= 80 || label.FittedSize() < 7);
    EXPECT_EQ(label.Text(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // A name that fits keeps its size.
    PointObject* q = NewPoint(RealPoint{60, 60}, tiPoint, ckFree);
    AddObject(q);
    std::strcpy(q->label.text, "Q");
    std::strcpy(q->label.markup, "Q");
    q->label.hasSubscript = 1;
    q->textStyle.pointSize = 10;
    label.SetObject(q);
    label.grab();
    EXPECT_EQ(label.FittedSize(), 10);
}

} // namespace
} // namespace vistrel
