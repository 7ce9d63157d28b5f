// The calculator and the measurement format dialog in the real program,
// offscreen: an expression typed on the pad and the keyboard, chosen from
// the popups, completed by type-ahead and by measurements clicked in the
// drawing, made a calculation whose value an evaluation of its own agrees
// with before and after a drag; the limits of the key list, Escape, the
// remembered place, Num Lock, blinking, components; a measurement's label,
// suffix and units set through its format dialog.
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>

#include "commands/calculations.h"
#include "commands/equation_components.h"
#include "commands/measure_format.h"
#include "geometry/coord_system.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/link_cells.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "model/shell_hooks.h"
#include "platform/qt/qt_key_state.h"
#include "shell/app_globals.h"
#include "shell/command_enabling.h"
#include "shell/preferences.h"
#include "shell/win/calculator_dialog.h"
#include "shell/win/dialog_controls.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/measure_format_dialog.h"
#include "shell/win/qt_text.h"
#include "tests/shell/win/window_test_helpers.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

using namespace testing_frame;

// The fourth argument to PointNear is 1, where the other tests here leave it at its default.
GeoObject* PointAt(const Dravel& d, QPoint p) { return PointNear(d, p.x(), p.y(), 1); }

bool IsCalc(const GeoObject* o) { return o && IsCalculation(o); }

// Walks d.objects from the head, where a new object stands, so the first match is the latest one
// made. Gives null when nothing matches, which the Escape test relies on. Ask right after the
// command that makes the object, since the next one made of the same sort takes its place.
GeoObject* Newest(const Dravel& d, std::function<bool(const GeoObject*)> is)
{
    for (GeoObject* o = d.objects; o; o = o->next)
        if (is(o))
            return o;
    return nullptr;
}

// A place to click an object's text, in whole pixels: bounds from 10 to 31 give 20. It is worked
// out from the bounds of the moment, so ask again after anything that changes or moves the text.
QPoint Centre(const GeoObject* o)
{
    return QPoint((o->bounds.left + o->bounds.right) / 2, (o->bounds.top + o->bounds.bottom) / 2);
}

class CalculatorWindowTest : public DrawingWindowTest {
protected:
    // Sets centimetres and degrees on the new drawing, because the expected values and the "cm"
    // endings in the tests count on them. Gives null when no window could be opened, which callers
    // assert on.
    DravelWindow* Open()
    {
        DravelWindow* w = OpenAt(620, 480);
        if (w) {
            w->dravel.units.distanceUnit = duCentimetres;
            w->dravel.units.angleUnit = auDegrees;
        }
        // The remembered place belongs to the class and not to one dialog, so it would carry over
        // from an earlier test. The Escape test expects that none is remembered.
        CalculatorDialog::ForgetPlace();
        return w;
    }
    // A coordinate system with its origin at (100, 300) and 50 pixels a unit.
    static void AddCoordinateSystem(DravelWindow* w)
    {
        // AddObject is given no drawing, so the window's pane is made current before the record is
        // allocated and added.
        w->Pane()->MakeCurrent();
        auto* cs = AllocObjectRecordOf<CoordSystemObject>(kCoordSystemRecordSize);
        cs->kind = okCoordSystem;
        cs->typeId = tiCoordSystem;
        cs->defined = 1;
        // Screen y grows downwards while y in the system grows upwards. The pixel (200, 200)
        // therefore has x = (200 - 100) / 50 = 2 and y = (300 - 200) / 50 = 2.
        cs->origin = {100, 300};
        cs->unitLength = 50;
        AddObject(cs);
        // Being in the object list is not enough: the drawing also holds its coordinate system by
        // a pointer of its own.
        w->dravel.coordSystem = cs;
    }
    std::vector<GeoObject*> Points(DravelWindow* w, std::initializer_list<QPoint> at) { return MakePoints(w, at); }
    // Draws with tool 4 and then goes back to tool 1, which the selecting clicks after it need.
    // The moves between stop at each fifth of the way: from x = 120 to 330 they are at 162, 204,
    // 246 and 288.
    void Segment(DravelWindow* w, QPoint from, QPoint to)
    {
        ChooseTool(w, 4);
        std::vector<QPoint> through;
        for (int i = 1; i < 5; ++i)
            through.push_back(from + (to - from) * i / 5);
        Drag(pane_, from, through, to);
        ChooseTool(w, 1);
    }
    void Select(std::initializer_list<QPoint> at) { SelectByClicks(pane_, at); }
    // Drags with whatever tool is current, which has to be tool 1 to move a point. The second
    // argument is the place to end at, not an offset.
    void DragBy(QPoint from, QPoint to)
    {
        std::vector<QPoint> through;
        for (int i = 1; i < 5; ++i)
            through.push_back(from + (to - from) * i / 5);
        Drag(pane_, from, through, to);
    }
    // Runs `inside` in the calculator the next command opens; one still up
    // after ten seconds is cancelled, so a test cannot hang.
    // The dialog is waited for a while, as events queued before it may run first.
    void InCalculator(std::function<void(CalculatorDialog*)> inside, int tries = 200)
    {
        // Call this before the command that opens the dialog: the command returns only when the
        // dialog has closed, so the timer has to be waiting already. The first look comes at once
        // and later ones every 10 ms, about two seconds for 200 tries. What `inside` captures by
        // reference must still exist when the timer runs.
        QTimer::singleShot(tries == 200 ? 0 : 10, [this, inside, tries] {
            auto* d = dynamic_cast<CalculatorDialog*>(PickDialog::Active());
            if (!d && tries > 0) {
                InCalculator(inside, tries - 1);
                return;
            }
            // A failed assertion here or in `inside` leaves only that function. The test goes on
            // after its command, so results taken in the dialog are checked again outside.
            ASSERT_TRUE(d);
            // The dialog is the timer's context object, so the timeout is dropped if the dialog is
            // destroyed first.
            QTimer::singleShot(10000, d, [d] { d->done(2); });
            inside(d);
        });
    }
    static void Press(QWidget* dialog, int32_t id)
    {
        auto* b = dialog->findChild<QAbstractButton*>(TemplateDialog::ControlName(id));
        ASSERT_TRUE(b) << id;
        // Qt ignores click() on a disabled button, so without this check a key that should have
        // been available would be missed silently.
        ASSERT_TRUE(b->isEnabled()) << id;
        b->click();
    }
    static bool Enabled(QWidget* dialog, int32_t id)
    {
        auto* w = dialog->findChild<QWidget*>(TemplateDialog::ControlName(id));
        // A control that is not there counts as disabled.
        return w && w->isEnabled();
    }
    // A key as the keyboard gives it to the control with the focus.
    static void Key(QWidget* dialog, int key, const QString& text = {}, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        // The target is looked up for each key, as an earlier key may have moved the focus. Focus
        // outside the dialog, for example in the pane after a click there, sends the key to the
        // dialog itself. The release goes to the same widget as the press.
        QWidget* target = QApplication::focusWidget() && dialog->isAncestorOf(QApplication::focusWidget())
                              ? QApplication::focusWidget()
                              : dialog;
        QKeyEvent press(QEvent::KeyPress, key, m, text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, m, text);
        QApplication::sendEvent(target, &release);
    }
    // Sends each character as text with key code 0, so the dialog has only the text to go by. It
    // takes one byte at a time and so suits ASCII; the Chinese characters are passed to Key as a
    // whole QString.
    static void Type(QWidget* dialog, const char* chars)
    {
        for (const char* c = chars; *c; ++c)
            Key(dialog, 0, QString(QChar(*c)));
    }
    // Opens a popup button's menu as a press does and chooses an item of it.
    static void ChooseFromPopup(PopupButton* button, int id, std::function<void(QMenu*)> before = {})
    {
        ASSERT_TRUE(button);
        // The timer is set before OpenMenu so that the choice is made while the menu is up.
        // `before` runs with the menu open and nothing chosen yet, which lets a test hover over
        // items first.
        QTimer::singleShot(0, [id, before] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu);
            if (before)
                before(menu);
            QAction* a = FindMenuAction(menu, id);
            ASSERT_TRUE(a) << id;
            a->trigger();
            // Triggering an action from code does not close its menu, so it is closed here.
            menu->close();
        });
        button->OpenMenu(button->mapToGlobal(QPoint(2, 2)));
        Pump();
    }
    // Separators become -1, so that comparing the lists checks the grouping of the items as well
    // as their order.
    static std::vector<int> MenuIds(const Menu& menu)
    {
        std::vector<int> ids;
        for (const MenuItem& i : menu.items)
            ids.push_back(i.IsSeparator() ? -1 : i.id);
        return ids;
    }
};

// The value of sqrt(AB * BC) + sin(ABC) * 2 + 3 cm from the points, in centimetres.
double Expected(const PointObject* a, const PointObject* b, const PointObject* c)
{
    // Works from the point positions alone and uses none of the program's measurements, so a
    // mistake in those cannot cancel out. At 96 pixels an inch a length of 96 pixels is 2.54 cm.
    const double ppi = Prefs.screenResolution;
    auto cm = [ppi](double px) { return 2.54 * px / ppi; };
    const double ab = std::hypot(a->position.x - b->position.x, a->position.y - b->position.y);
    const double bc = std::hypot(b->position.x - c->position.x, b->position.y - c->position.y);
    const double ux = a->position.x - b->position.x, uy = a->position.y - b->position.y;
    const double vx = c->position.x - b->position.x, vy = c->position.y - b->position.y;
    // The angle at B from the cross and dot products; fabs drops the turning sense. For the first
    // figure u = (-210, 0) and v = (-70, -160), so the cross product is 33600, the dot product
    // 14700 and the angle about 66 degrees. The drawing measures in degrees, so the calculator's
    // sine has to convert to agree with this one.
    const double angle = std::fabs(std::atan2(ux * vy - uy * vx, ux * vx + uy * vy));   // radians, 0..pi
    return std::sqrt(cm(ab) * cm(bc)) + std::sin(angle) * 2 + 3;
}

TEST_F(CalculatorWindowTest, an_expression_typed_clicked_and_picked_gives_its_value_and_follows_a_drag)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    const QPoint a(120, 330), b(330, 330), c(260, 170);
    auto pts = Points(w, {a, b, c});
    Segment(w, a, b);
    Segment(w, b, c);
    // Clicks the middle of the segment, (225, 330), well away from its end points, so that the
    // segment is selected and not a point.
    Select({(a + b) / 2});
    ASSERT_TRUE(Choose(602));
    GeoObject* m1 = Newest(d, IsMeasurementText);
    Select({(b + c) / 2});
    ASSERT_TRUE(Choose(602));
    GeoObject* m2 = Newest(d, IsMeasurementText);
    // The order matters: B comes second and is the vertex of the angle, as in Expected.
    Select({a, b, c});
    ASSERT_TRUE(Choose(608));
    GeoObject* m3 = Newest(d, IsMeasurementText);
    ASSERT_TRUE(m1 && m2 && m3);
    // Had a command made no measurement, Newest would have given the one before it again; these
    // two checks catch that.
    ASSERT_NE(m1, m2);
    ASSERT_NE(m2, m3);
    Select({Centre(m1), Centre(m2)});
    ASSERT_EQ(SelectionCount(), 2);

    bool numLockInside = false;
    std::string unitsLine;
    InCalculator([&](CalculatorDialog* dlg) {
        numLockInside = QtNumLockOn();
        EXPECT_EQ(InteractionModes & imCalculatorOpen, imCalculatorOpen);
        // The selected measurements in the order they were selected, then pi and e.
        ASSERT_EQ(dlg->Expression().Values(), (std::vector<GeoObject*>{m1, m2}));
        // Item 100 is the first listed measurement and 101 the second; a third one picked later
        // appears as 102, before the separator.
        EXPECT_EQ(MenuIds(dlg->ValuesButton()->PopupMenu()), (std::vector<int>{0, -1, 100, 101, -1, 8, 27}));
        // An empty expression cannot be accepted.
        EXPECT_FALSE(Enabled(dlg, 1));
        ChooseFromPopup(dlg->FunctionsButton(), 203);                 // sqrt[
        Key(dlg, Qt::Key_1, "1", Qt::ControlModifier);               // m1
        Type(dlg, "*");
        Click(pane_, Centre(m2));                                    // picked: selected, so entered
        Type(dlg, ")");
        // sqrt[m1 * m2) is whole, so it could be accepted as it stands.
        EXPECT_TRUE(Enabled(dlg, 1));
        Press(dlg, 110);                                             // +
        Type(dlg, "s");
        EXPECT_EQ(dlg->TypeAhead(), "s");                            // sin[, sqrt[ and sgn[ wait
        Type(dlg, "i");                                              // sin[ alone
        EXPECT_EQ(dlg->TypeAhead(), "");
        Click(pane_, Centre(m3));                                    // not selected: listed, selected, entered
        EXPECT_TRUE(IsSelected(m3));
        EXPECT_EQ(MenuIds(dlg->ValuesButton()->PopupMenu()), (std::vector<int>{0, -1, 100, 101, 102, -1, 8, 27}));
        Press(dlg, 115);                                             // )
        Type(dlg, "*2+");
        Press(dlg, 103);                                             // 3
        EXPECT_TRUE(Enabled(dlg, 126));
        ChooseFromPopup(dlg->UnitsButton(), 23);                     // cm
        unitsLine = dlg->UnitsText();
        // The codes count downwards: digit n is kcDigit0 - n, the k-th listed measurement is
        // kcMeasure - k with k from 1, and Functions item 203 is kcFunction - 3. A typed ")" and
        // button 115 both give kcCloseFunction here, since each closes a function's bracket. The
        // unit is a key of its own after the 3.
        EXPECT_EQ(std::vector<int16_t>(dlg->Expression().Keys().begin(), dlg->Expression().Keys().end()),
                  (std::vector<int16_t>{kcFunction - 3, kcMeasure - 1, kcMultiply, kcMeasure - 2, kcCloseFunction,
                                        kcAdd, kcFunction, kcMeasure - 3, kcCloseFunction, kcMultiply, kcDigit0 - 2,
                                        kcAdd, kcDigit0 - 3, kcDistanceUnit}));
        // Must be the last step, as Return closes the dialog; the units line and the keys are read
        // before it.
        Key(dlg, Qt::Key_Return, "\r");                              // OK
    });
    ASSERT_TRUE(Choose(615));
    EXPECT_TRUE(numLockInside);
    // The calculator turns Num Lock on while it is open and puts back the state it found.
    EXPECT_FALSE(QtNumLockOn());
    EXPECT_EQ(InteractionModes & (imCalculatorOpen | imPickDialog), 0);
    EXPECT_EQ(unitsLine, ResString(300) + "cm");
    GeoObject* calc = Newest(d, IsCalc);
    ASSERT_TRUE(calc);
    // The measurements become the parents of the calculation in their listed order, counted from
    // 1. Through them a drag of C reaches its value.
    EXPECT_EQ(GetNthParent(calc, 1), m1);
    EXPECT_EQ(GetNthParent(calc, 2), m2);
    EXPECT_EQ(GetNthParent(calc, 3), m3);
    auto* pa = AsPoint(pts[0]);
    auto* pb = AsPoint(pts[1]);
    auto* pc = AsPoint(pts[2]);
    EXPECT_NEAR(AsMeasurement(calc)->value, Expected(pa, pb, pc), 1e-4);
    const std::string shown = AsMeasurement(calc)->valueText;
    EXPECT_EQ(shown.substr(shown.size() - 2), "cm");
    EXPECT_TRUE(CalculatorDialog::PlaceRemembered());
    EXPECT_TRUE(w->IsModified());

    // Dragging C changes the second length and the angle; the calculation follows.
    const double before = AsMeasurement(calc)->value;
    const QPoint moved(200, 110);
    DragBy(c, moved);
    ASSERT_EQ(PointAt(d, moved), pc);
    // If the drag moved nothing, the old value would still agree with Expected, so a real change
    // is asked for first. BC grows from about 175 to 256 pixels and the angle falls from about 66
    // to 59 degrees.
    EXPECT_GT(std::fabs(AsMeasurement(calc)->value - before), 0.01);
    EXPECT_NEAR(AsMeasurement(calc)->value, Expected(pa, pb, pc), 1e-4);
}

TEST_F(CalculatorWindowTest, escape_makes_nothing_and_ok_keeps_the_dialogs_place)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    QPoint opened;
    InCalculator([&](CalculatorDialog* dlg) {
        // Nothing selected: only pi and e, and the button can be pressed.
        EXPECT_EQ(MenuIds(dlg->ValuesButton()->PopupMenu()), (std::vector<int>{0, -1, 8, 27}));
        EXPECT_TRUE(Enabled(dlg, 120));
        Type(dlg, "2+3");
        EXPECT_TRUE(Enabled(dlg, 1));
        Key(dlg, Qt::Key_Escape);
    });
    ASSERT_TRUE(Choose(615));
    EXPECT_EQ(Newest(d, IsCalc), nullptr);
    // Open cleared the place, so this shows that leaving by Escape does not store one.
    EXPECT_FALSE(CalculatorDialog::PlaceRemembered());

    InCalculator([&](CalculatorDialog* dlg) {
        // Moved off the place it opened at, so that the last opening cannot pass merely by using
        // the default place again.
        dlg->move(dlg->pos() + QPoint(37, 23));
        opened = dlg->pos();
        Type(dlg, "(2+3)^2");
        Press(dlg, 1);
    });
    ASSERT_TRUE(Choose(615));
    GeoObject* calc = Newest(d, IsCalc);
    ASSERT_TRUE(calc);
    EXPECT_DOUBLE_EQ(AsMeasurement(calc)->value, 25);
    EXPECT_EQ(calc->construction, 0);   // no measurements: a fixed value
    EXPECT_TRUE(CalculatorDialog::PlaceRemembered());
    EXPECT_EQ(CalculatorDialog::RememberedPlace(), opened);
    QPoint reopened;
    // Opened a third time only to read its place, then cancelled.
    InCalculator([&](CalculatorDialog* dlg) {
        reopened = dlg->pos();
        dlg->done(2);
    });
    ASSERT_TRUE(Choose(615));
    EXPECT_EQ(reopened, opened);
}

TEST_F(CalculatorWindowTest, a_key_past_the_limit_is_refused_with_a_message)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    test::RecordingMessageBox box;
    size_t keys = 0;
    bool okEnabled = false;
    InCalculator([&](CalculatorDialog* dlg) {
        // Twenty times "1+" is 40 keys, exactly the limit, and is taken without a message. The 2
        // after it would be the 41st.
        for (int i = 0; i < 20; ++i)
            Type(dlg, "1+");
        ASSERT_EQ(dlg->Expression().Keys().size(), 40u);
        EXPECT_TRUE(box.shown().empty());
        Type(dlg, "2");
        keys = dlg->Expression().Keys().size();
        okEnabled = Enabled(dlg, 1);
        dlg->done(2);
    });
    ASSERT_TRUE(Choose(615));
    EXPECT_EQ(keys, 40u);
    // The refused 2 leaves the expression ending in "+", which is not whole, so OK stays disabled.
    EXPECT_FALSE(okEnabled);
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.last().text, ResString(1160));
}

// A Chinese character typed whole goes to type-ahead, even when its second
// byte is the code of "^" or of a letter; it matches no item and is dropped.
TEST_F(CalculatorWindowTest, a_two_byte_character_is_never_taken_for_a_key)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    std::vector<int16_t> keys;
    // Starts as a text the dialog would not give, so that the empty string at the end shows it was
    // really read.
    std::string typeAhead = "unset";
    InCalculator([&](CalculatorDialog* dlg) {
        // The 3 comes first so that a "^" wrongly taken from the second byte would have something
        // to follow and would show up in the keys.
        Type(dlg, "3");
        Key(dlg, 0, QString::fromUtf8("\u4E5B"));   // GBK 0x81 0x5E
        Key(dlg, 0, QString::fromUtf8("\u4E64"));   // GBK 0x81 0x61
        keys.assign(dlg->Expression().Keys().begin(), dlg->Expression().Keys().end());
        typeAhead = dlg->TypeAhead();
        dlg->done(2);
    });
    ASSERT_TRUE(Choose(615));
    EXPECT_EQ(keys, std::vector<int16_t>{static_cast<int16_t>(kcDigit0 - 3)});
    EXPECT_EQ(typeAhead, "");
}

TEST_F(CalculatorWindowTest, the_keypad_types_digits_under_the_programs_num_lock)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    // Starts with Num Lock off, so the check after the dialog shows that the off state came back.
    SetQtNumLock(false);
    std::vector<int16_t> keys;
    InCalculator([&](CalculatorDialog* dlg) {
        // With Num Lock on, End is 1, Page Up is 9 and Delete is the decimal point. Backspace then
        // takes the point away and leaves 1 and 9; had Delete entered nothing, the 9 would have
        // gone instead.
        Key(dlg, Qt::Key_End, {}, Qt::KeypadModifier);
        Key(dlg, Qt::Key_PageUp, {}, Qt::KeypadModifier);
        Key(dlg, Qt::Key_Delete, {}, Qt::KeypadModifier);
        Key(dlg, Qt::Key_Backspace, "\b");
        keys.assign(dlg->Expression().Keys().begin(), dlg->Expression().Keys().end());
        dlg->done(2);
    });
    ASSERT_TRUE(Choose(615));
    EXPECT_EQ(keys, (std::vector<int16_t>{kcDigit0 - 1, kcDigit0 - 9}));
    EXPECT_FALSE(QtNumLockOn());
    // The Num Lock key turns the program's state over.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_NumLock, Qt::NoModifier);
    QApplication::sendEvent(pane_, &press);
    EXPECT_TRUE(QtNumLockOn());
    // The Qt side and the program's own query have to give the same state.
    EXPECT_TRUE(IsNumLockOn());
    QApplication::sendEvent(pane_, &press);
    EXPECT_FALSE(QtNumLockOn());
    // As the window system gives it: to the window, then to its focus widget
    // and up the parents, once a press all the same.
    ASSERT_TRUE(frame_->windowHandle());
    // Puts the pane on the path of the event, which the window passes to its focus widget.
    pane_->setFocus();
    QKeyEvent fromSystem(QEvent::KeyPress, Qt::Key_NumLock, Qt::NoModifier);
    QApplication::sendEvent(frame_->windowHandle(), &fromSystem);
    // Counted once at the window and again at a widget, the press would turn the state over twice
    // and leave it off.
    EXPECT_TRUE(QtNumLockOn());
    // The state is shared by the whole program, so it is left off for the tests that follow.
    SetQtNumLock(false);
}

TEST_F(CalculatorWindowTest, pointing_at_a_value_blinks_it_with_its_parents)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    const QPoint a(120, 300), b(320, 300);
    auto pts = Points(w, {a, b});
    Select({a, b});
    ASSERT_TRUE(Choose(601));
    GeoObject* m = Newest(d, IsMeasurementText);
    ASSERT_TRUE(m);
    Select({Centre(m)});
    std::vector<GeoObject*> blinking;
    // Not a count the test could end with, so that 0 later shows the value was read.
    size_t afterClose = 99;
    InCalculator([&](CalculatorDialog* dlg) {
        // Chooses pi, item 8, only to get the menu closed; what matters is the hovering over item
        // 100 before it. The entries are copied while the menu is open because closing it ends the
        // blinking.
        ChooseFromPopup(dlg->ValuesButton(), 8, [&](QMenu* menu) {
            FindMenuAction(menu, 100)->hover();
            for (const BlinkEntry& e : w->Pane()->Blinking().Entries())
                blinking.push_back(e.object);
        });
        afterClose = w->Pane()->Blinking().Entries().size();
        dlg->done(2);
    });
    ASSERT_TRUE(Choose(615));
    EXPECT_EQ(blinking.size(), 3u);
    for (GeoObject* o : {m, pts[0], pts[1]})
        EXPECT_NE(std::find(blinking.begin(), blinking.end(), o), blinking.end());
    EXPECT_EQ(afterClose, 0u);
}

TEST_F(CalculatorWindowTest, a_double_click_on_a_measurement_lists_it)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    auto pts = Points(w, {QPoint(100, 300), QPoint(300, 300)});
    Select({QPoint(100, 300), QPoint(300, 300)});
    ASSERT_TRUE(Choose(601));
    GeoObject* m = Newest(d, IsMeasurementText);
    ASSERT_TRUE(m);
    DeselectAll();
    std::vector<GeoObject*> listed;
    Click(pane_, Centre(m));
    InCalculator([&](CalculatorDialog* dlg) {
        listed = dlg->Expression().Values();
        dlg->done(2);
    });
    // No command is chosen here: the second press of the double-click opens the calculator, and
    // the waiting timer reads its list and cancels it.
    SecondPress(pane_, Centre(m));
    EXPECT_EQ(listed, std::vector<GeoObject*>{m});
}

TEST_F(CalculatorWindowTest, a_coordinates_measurement_gives_the_component_chosen)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    AddCoordinateSystem(w);
    auto pts = Points(w, {QPoint(200, 200)});
    Select({QPoint(200, 200)});
    ASSERT_TRUE(Choose(612));
    GeoObject* coords = Newest(d, IsMeasurementText);
    ASSERT_TRUE(coords);
    ASSERT_EQ(AsMeasurement(coords)->form, efRectangular);
    DeselectAll();
    std::vector<int> offered;
    // Stands in for the popup that asks which component is meant: it notes the items offered and
    // answers with the id of y. Component items are numbered 300 plus the component.
    CalculatorDialog::ComponentMenuRunner() = [&](const Menu& menu, const QPoint&) {
        offered = MenuIds(menu);
        return 300 + ecY;
    };
    double value = 0;
    std::vector<int16_t> keys;
    InCalculator([&](CalculatorDialog* dlg) {
        Click(pane_, Centre(coords));
        keys.assign(dlg->Expression().Keys().begin(), dlg->Expression().Keys().end());
        Type(dlg, "*");
        Key(dlg, Qt::Key_1, "1", Qt::ControlModifier);   // the first component, x
        Press(dlg, 1);
    });
    ASSERT_TRUE(Choose(615));
    // The runner is shared by all calculators and refers to locals of this test, so it is taken
    // out again.
    CalculatorDialog::ComponentMenuRunner() = nullptr;
    EXPECT_EQ(offered, (std::vector<int>{0, -1, 300 + ecX, 300 + ecY}));
    // A component takes two keys, first which component and then the measurement it belongs to.
    EXPECT_EQ(keys, (std::vector<int16_t>{int16_t(int(kcComponent) - int(ecY)), kcMeasure - 1}));
    GeoObject* calc = Newest(d, IsCalc);
    ASSERT_TRUE(calc);
    value = AsMeasurement(calc)->value;
    EXPECT_NEAR(value, 2.0 * 2.0, 1e-9);   // y = 2 and x = 2 in units of 50 pixels
}

// The Values items 100.. share their ids with the pad's keys 100..119: a
// measurement chosen from the popup, or by typing its name, is the
// measurement, never the digit of that id.
TEST_F(CalculatorWindowTest, a_length_chosen_from_the_values_menu_enters_the_length)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    const QPoint a(120, 300), b(320, 300);
    Points(w, {a, b});
    Segment(w, a, b);
    Select({(a + b) / 2});
    ASSERT_TRUE(Choose(602));
    GeoObject* length = Newest(d, IsMeasurementText);
    ASSERT_TRUE(length);
    Select({Centre(length)});

    struct Way {
        const char* name;
        std::function<void(CalculatorDialog*)> choose;
    };
    const Way ways[] = {
        {"popup", [](CalculatorDialog* dlg) { ChooseFromPopup(dlg->ValuesButton(), 100); }},
        {"type-ahead",
         [](CalculatorDialog* dlg) {
             // The name's characters until the item is the only one that matches.
             const QString text = FromGbk(dlg->Expression().ValueMenuText(0));
             // Stops as soon as a key has been entered, since further characters of the name would
             // be taken as new input.
             for (int i = 0; i < text.size() && dlg->Expression().Keys().empty(); ++i)
                 Key(dlg, 0, text.mid(i, 1));
         }},
    };
    GeoObject* previous = nullptr;
    for (const Way& way : ways) {
        std::vector<int16_t> keys;
        std::string units;
        InCalculator([&](CalculatorDialog* dlg) {
            way.choose(dlg);
            keys.assign(dlg->Expression().Keys().begin(), dlg->Expression().Keys().end());
            units = dlg->UnitsText();
            Press(dlg, 1);
        });
        ASSERT_TRUE(Choose(615)) << way.name;
        // Button 103 on the pad is 3, so 100 is 0: an id sent to the pad by mistake would give
        // kcDigit0 here.
        EXPECT_EQ(keys, std::vector<int16_t>{kcMeasure - 1}) << way.name;
        EXPECT_EQ(units, ResString(300) + "cm") << way.name;
        GeoObject* calc = Newest(d, IsCalc);
        // Without a new calculation in this round, Newest would give the one from the round
        // before.
        ASSERT_TRUE(calc && calc != previous) << way.name;
        previous = calc;
        EXPECT_EQ(GetNthParent(calc, 1), length) << way.name;
        EXPECT_DOUBLE_EQ(AsMeasurement(calc)->value, AsMeasurement(length)->value) << way.name;
        // The calculator lists what is selected when it opens, so the length is selected again for
        // the next way.
        Select({Centre(length)});
    }
}

TEST_F(CalculatorWindowTest, a_component_chosen_from_the_values_menu_enters_the_component)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    AddCoordinateSystem(w);
    // x is (200 - 100) / 50 = 2 and y is 3, so taking the wrong component would show in the value.
    Points(w, {QPoint(200, 150)});
    Select({QPoint(200, 150)});
    ASSERT_TRUE(Choose(612));
    GeoObject* coords = Newest(d, IsMeasurementText);
    ASSERT_TRUE(coords);
    // Selected before the calculator opens, so the components stand in its Values menu from the
    // start.
    Select({Centre(coords)});
    std::vector<int16_t> keys;
    InCalculator([&](CalculatorDialog* dlg) {
        ChooseFromPopup(dlg->ValuesButton(), 300 + ecY);
        keys.assign(dlg->Expression().Keys().begin(), dlg->Expression().Keys().end());
        Press(dlg, 1);
    });
    ASSERT_TRUE(Choose(615));
    EXPECT_EQ(keys, (std::vector<int16_t>{int16_t(int(kcComponent) - int(ecY)), kcMeasure - 1}));
    GeoObject* calc = Newest(d, IsCalc);
    ASSERT_TRUE(calc);
    EXPECT_NEAR(AsMeasurement(calc)->value, 3.0, 1e-9);   // y = 150 pixels above the origin, units of 50
}

TEST_F(CalculatorWindowTest, the_format_dialog_sets_label_suffix_and_units)
{
    DravelWindow* w = Open();
    ASSERT_TRUE(w);
    Dravel& d = w->dravel;
    auto pts = Points(w, {QPoint(100, 300), QPoint(300, 300)});
    Select({QPoint(100, 300), QPoint(300, 300)});
    ASSERT_TRUE(Choose(601));
    GeoObject* m = Newest(d, IsMeasurementText);
    ASSERT_TRUE(m);
    Select({Centre(m)});
    InCalculator([&](CalculatorDialog* dlg) {
        Key(dlg, Qt::Key_1, "1", Qt::ControlModifier);
        Type(dlg, "*2");
        Press(dlg, 1);
    });
    ASSERT_TRUE(Choose(615));
    GeoObject* calc = Newest(d, IsCalc);
    ASSERT_TRUE(calc);
    // Making the calculation has already marked the drawing as changed. The marks are cleared so
    // that the last IsModified check speaks for the format dialog alone.
    w->state = static_cast<uint8_t>(w->state & ~(dfModified | dfLastingChange));
    const std::string withUnits = AsMeasurement(calc)->valueText;
    ASSERT_EQ(withUnits.substr(withUnits.size() - 2), "cm");

    // A double-click with the text tool opens the dialog of the calculation
    // (with Num Lock on it would open the math-format text dialog).
    SetQtNumLock(false);
    ChooseTool(w, 5);
    ASSERT_EQ(d.tool, tkText);
    std::string preview, bare;
    bool unitsBoxShown = false;
    // Set before the double-click, which does not return until the dialog has closed.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<MeasureFormatDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        unitsBoxShown = dlg->findChild<QWidget*>(TemplateDialog::ControlName(109))->isVisible();
        preview = dlg->PreviewText();
        dlg->findChild<QAbstractButton*>(TemplateDialog::ControlName(109))->click();   // units off
        // Read again at once: the preview follows the units box without waiting for OK.
        bare = dlg->PreviewText();
        dlg->findChild<QAbstractButton*>(TemplateDialog::ControlName(111))->click();   // text format
        dlg->findChild<QLineEdit*>(TemplateDialog::ControlName(105))->setText("twice = ");
        dlg->findChild<QLineEdit*>(TemplateDialog::ControlName(106))->setText(" long");
        dlg->findChild<QAbstractButton*>(TemplateDialog::ControlName(1))->click();
    });
    const QPoint at = Centre(calc);
    SecondPress(pane_, at);
    EXPECT_TRUE(unitsBoxShown);
    EXPECT_NE(preview, bare);
    EXPECT_NE(preview.find("cm"), std::string::npos);
    EXPECT_EQ(bare.find("cm"), std::string::npos);
    const Measurement* c = AsMeasurement(calc);
    EXPECT_STREQ(c->labelText, "twice = ");
    EXPECT_STREQ(c->suffixText, " long");
    // The object's own label takes only the name from the text, without the " = " after it.
    EXPECT_STREQ(calc->label.text, "twice");
    EXPECT_EQ(calc->label.hasSubscript, 0);
    EXPECT_FALSE(MeasureShowsUnits(calc));
    EXPECT_EQ(std::string(c->valueText).find("cm"), std::string::npos);
    EXPECT_TRUE(w->IsModified());

    // Cancel gives back the units unticked in the dialog.
    SetMeasureShowsUnits(calc, true);
    // Makes the value text again, so that it agrees with the units just switched back on.
    FormatMeasurementText(calc, 0);
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<MeasureFormatDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        dlg->findChild<QAbstractButton*>(TemplateDialog::ControlName(109))->click();
        // Unticking acts on the measurement while the dialog is still open, so Cancel has to
        // restore the old setting and not merely skip storing a new one.
        EXPECT_FALSE(MeasureShowsUnits(calc));
        dlg->findChild<QAbstractButton*>(TemplateDialog::ControlName(2))->click();
    });
    // Called directly this time, for its result: false means the dialog was cancelled.
    ASSERT_TRUE(RunMeasureFormatDialog(calc) == false);
    EXPECT_TRUE(MeasureShowsUnits(calc));
    EXPECT_STREQ(AsMeasurement(calc)->labelText, "twice = ");
}

} // namespace
} // namespace vistrel
