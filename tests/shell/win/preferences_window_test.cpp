// The preferences dialogs in the real program: a change made in both dialogs
// is applied, written at exit and found again after a restart; the
// protections, the angle precision, the menus, the range check and the
// speed bar.
#include <QComboBox>
#include <QStyle>
#include <QRadioButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <functional>
#include <map>

#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/payload_records.h"
#include "shell/win/dravel_pane.h"
#include "shell/app_globals.h"
#include "shell/menu_model.h"
#include "shell/win/preferences_dialogs.h"
#include "shell/win/qt_text.h"
#include "tests/shell/win/frame_test_support.h"

namespace vistrel {
namespace {

using namespace testing_frame;

// Drives the preferences dialogs through the real main frame and checks the global Prefs, the
// menus and the pane afterwards. A test stores Start()'s frame in frame_, then calls WithDialogs,
// which issues a command and feeds the dialogs it opens to lambdas keyed by object name. Those
// lambdas run while the command is still in progress, so they have to close their dialogs
// themselves, through Press or done(), before the test can go on. Button 116 of dialog191 opens
// dialog192, so the two actions nest. The tests that only measure text build the dialogs directly
// and need no command.
class PreferencesWindowTest : public RealFrameTest {
protected:
    // Runs command id; each dialog that opens is handed to the action of
    // its name ("dialog191" ...), once.
    void WithDialogs(int32_t id, std::map<QString, std::function<void(TemplateDialog&)>> actions)
    {
        // FrameCommand returns only once its modal dialogs are closed, so the test can reach them
        // only from a timer that fires inside their event loop.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* d = qobject_cast<TemplateDialog*>(QApplication::activeModalWidget());
            if (!d)
                return;
            // A dialog with no action under its name is left alone and stays open. A test must
            // therefore name each dialog its command will show, message boxes included.
            auto it = actions.find(d->objectName());
            if (it == actions.end())
                return;
            // Each action runs on its own timer: one that opens another
            // dialog leaves this poll free to find it.
            auto act = std::move(it->second);
            // Erased before the action runs, so the next tick, 10 ms later, cannot start it again
            // for the same dialog. What remains in the map at the end is the dialogs that never
            // opened.
            actions.erase(it);
            QPointer<TemplateDialog> dialog(d);
            // The action is captured by copy because this handler has returned by the time it
            // runs. The QPointer turns null if the dialog is destroyed in between, and the action
            // is then dropped.
            QTimer::singleShot(0, [act, dialog] {
                if (dialog)
                    act(*dialog);
            });
        });
        poll.start();
        frame_->FrameCommand(id, false);
        poll.stop();
        Pump();
        // An action still waiting means its dialog never appeared. Without this failure the
        // expectations inside that action would be skipped silently.
        for (const auto& [name, act] : actions)
            ADD_FAILURE() << "no " << name.toStdString();
    }
    // click() calls the connected handlers before it returns: pressing 116 in dialog191 runs
    // dialog192 to its end, and only then does the next line of the action execute. A failed
    // assertion here leaves Press alone, not the action that called it.
    static void Press(TemplateDialog& d, int32_t id)
    {
        auto* b = qobject_cast<QPushButton*>(d.Control(id));
        ASSERT_TRUE(b) << id;
        b->click();
    }
    // Gives null if the control is missing or is no combo box. Callers use the result unchecked,
    // so the id has to be a combo box's.
    static QComboBox* Combo(TemplateDialog& d, int32_t id) { return qobject_cast<QComboBox*>(d.Control(id)); }
    static void SetText(TemplateDialog& d, int32_t id, const char* text)
    {
        // Searches the dialog's descendants for a line edit of that name, so an edit nested inside
        // another widget is found too.
        auto* edit = d.findChild<QLineEdit*>(TemplateDialog::ControlName(id));
        ASSERT_TRUE(edit) << id;
        edit->setText(text);
    }
    // Null until the test assigns Start()'s result, which must happen before WithDialogs. It has
    // to be assigned again whenever app_ is replaced.
    MainFrame* frame_ = nullptr;
};

TEST_F(PreferencesWindowTest, ChangesInBothDialogsAreAppliedAndFoundAgainAfterARestart)
{
    frame_ = Start();
    ASSERT_FALSE(Prefs.autoLabelPoints);
    // The order is: dialog191 sets its three controls and presses 116; dialog192 opens, takes 250
    // and the unchecked box, and closes by its own 116; then dialog191 is accepted with 1.
    WithDialogs(314, {{"dialog191",
                       [&](TemplateDialog& d) {
                           d.SetItemCheck(101, true);
                           Combo(d, 108)->setCurrentIndex(duPixels);
                           Combo(d, 109)->setCurrentIndex(3);
                           Press(d, 116);
                           Press(d, 1);
                       }},
                      {"dialog192",
                       [&](TemplateDialog& d) {
                           SetText(d, 107, "250");
                           d.SetItemCheck(113, false);   // no Transform menu
                           Press(d, 116);
                       }}});
    // Reads the global at the time of the call, so the same checks serve both before and after the
    // restart.
    const auto expectSet = [](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_TRUE(Prefs.autoLabelPoints);
        EXPECT_EQ(Prefs.units.distanceUnit, duPixels);
        EXPECT_EQ(Prefs.units.distancePrecision, 3);
        EXPECT_EQ(Prefs.locusSamples, 250);
        EXPECT_FALSE(Prefs.transformMenuEnabled);
    };
    expectSet("as the dialogs closed");
    // Applied at once: the drawing's units, and the menu left the bar.
    ASSERT_TRUE(frame_->ActiveDravelWindow());
    EXPECT_EQ(frame_->ActiveDravelWindow()->dravel.units.distanceUnit, duPixels);
    // The menus are brought up to date first; the lookup of command 501 then finds nothing because
    // the Transform menu is gone.
    frame_->SyncMenus(true);
    EXPECT_FALSE(MenuAction(frame_, 501));

    // Written at exit, read at the next start.
    app_->Done();
    app_.reset();
    // Prefs is a global and outlives the application object. Reset to defaults, it can show the
    // chosen values again only if the new start reads them from the file.
    Prefs = Preferences{};
    frame_ = Start();
    expectSet("after a restart");
    EXPECT_FALSE(MenuAction(frame_, 501));
}

// OK writes the file at once: a program killed afterwards, that never
// reaches its exit, starts again with what was set.
TEST_F(PreferencesWindowTest, OkWritesThePreferencesFileAtOnce)
{
    frame_ = Start();
    ASSERT_FALSE(Prefs.autoLabelCircles);
    // Both values must differ from what is set below, or finding them in the file would prove
    // nothing.
    ASSERT_NE(Prefs.locusSamples, 321);
    WithDialogs(314, {{"dialog191",
                       [&](TemplateDialog& d) {
                           d.SetItemCheck(103, true);
                           Press(d, 116);
                           Press(d, 1);
                       }},
                      {"dialog192",
                       [&](TemplateDialog& d) {
                           SetText(d, 107, "321");
                           Press(d, 116);
                       }}});
    ASSERT_TRUE(Prefs.autoLabelCircles);
    // What the file holds now, read as the next start reads it.
    const Preferences set = Prefs;
    // Wiping the live settings leaves the file as the sole source of the two values checked next.
    Prefs = Preferences{};
    ReadPreferences();
    EXPECT_TRUE(Prefs.autoLabelCircles);
    EXPECT_EQ(Prefs.locusSamples, 321);
    // Puts back the settings the running program had, so that its shutdown works with those and
    // not with the reread ones.
    Prefs = set;
}

TEST_F(PreferencesWindowTest, CancelKeepsEverythingAsItWas)
{
    frame_ = Start();
    const Preferences before = Prefs;
    WithDialogs(314, {{"dialog191",
                       [&](TemplateDialog& d) {
                           // Inverted from the snapshot, so it is a real change whatever the
                           // starting value.
                           d.SetItemCheck(102, !before.autoLabelStraights);
                           Press(d, 116);
                           // Pressed after dialog192 was accepted with 116: cancelling the outer
                           // dialog must discard the inner one's changes as well.
                           Press(d, 2);
                       }},
                      {"dialog192", [&](TemplateDialog& d) {
                           d.SetItemCheck(112, false);
                           Press(d, 116);
                       }}});
    EXPECT_TRUE(Prefs == before);
}

TEST_F(PreferencesWindowTest, RadiansRaiseTheAnglePrecisionAndDegreesLowerItAgain)
{
    frame_ = Start();
    WithDialogs(314, {{"dialog191", [&](TemplateDialog& d) {
                           // The index is the number of digits. The unit combo's handler runs
                           // inside setCurrentIndex, so the precision can be read right after: 1
                           // digit becomes 3 for radians and returns to 1 for degrees. Button 2
                           // then drops it all.
                           Combo(d, 111)->setCurrentIndex(1);
                           Combo(d, 110)->setCurrentIndex(auRadians);
                           EXPECT_EQ(Combo(d, 111)->currentIndex(), 3);
                           Combo(d, 110)->setCurrentIndex(auDegrees);
                           EXPECT_EQ(Combo(d, 111)->currentIndex(), 1);
                           Press(d, 2);
                       }}});
}

TEST_F(PreferencesWindowTest, AResolutionOf40IsRefusedWithTheRangeItNamesAndTheSpeedBarStopsAt3000)
{
    frame_ = Start();
    QString message;
    WithDialogs(314, {{"dialog191",
                       [&](TemplateDialog& d) {
                           // Inches make dialog192 take the resolution per inch, the unit in which
                           // the range of 50 to 300 applies.
                           Combo(d, 108)->setCurrentIndex(duInches);
                           Press(d, 116);
                           Press(d, 2);
                       }},
                      {"dialog192",
                       [&](TemplateDialog& d) {
                           auto* dpi = d.findChild<QLineEdit*>(TemplateDialog::ControlName(108));
                           ASSERT_TRUE(dpi);
                           dpi->setText("40");
                           Press(d, 116);   // refused: the message comes, the dialog stays
                           EXPECT_TRUE(d.isVisible());
                           // A value inside the range, so that the second press of 116 is accepted
                           // and closes the dialog. Left at 40, it would be refused again with no
                           // action remaining for the message.
                           dpi->setText("120");
                           auto* bar = qobject_cast<QScrollBar*>(d.Control(101));
                           ASSERT_TRUE(bar);
                           // Far more page steps than the bar should need; a scroll bar clamps at
                           // its minimum, so the surplus steps change nothing.
                           for (int i = 0; i < 200; ++i)
                               bar->triggerAction(QAbstractSlider::SliderPageStepSub);
                           EXPECT_EQ(bar->value(), 0);
                           Press(d, 116);
                       }},
                      {"messageDialog", [&](TemplateDialog& d) {
                           // The texts are gathered while the message is open, since its labels
                           // may not outlive it; the check waits until the command has ended.
                           // Closing it lets the refused press in dialog192 return.
                           for (QLabel* l : d.findChildren<QLabel*>())
                               message += l->text();
                           d.done(1);
                       }}});
    EXPECT_NE(message.indexOf(QString::fromUtf8("50 和 300")), -1) << message.toStdString();
}

TEST_F(PreferencesWindowTest, InMetricModeTheResolutionIsPerCentimetreAndTheRulerThreeCentimetres)
{
    frame_ = Start();
    // Stored per inch: 300 / 2.54 = 118.1, shown as 118 per centimetre, and the three-centimetre
    // ruler is 3 * 118 = 354 pixels.
    Prefs.screenResolution = 300;
    WithDialogs(314, {{"dialog191",
                       [&](TemplateDialog& d) {
                           // The unit is merely selected, not yet accepted, and dialog192 must
                           // already follow it.
                           Combo(d, 108)->setCurrentIndex(duCentimetres);
                           Press(d, 116);
                           Press(d, 2);
                       }},
                      {"dialog192", [&](TemplateDialog& d) {
                           auto* dpi = d.findChild<QLineEdit*>(TemplateDialog::ControlName(108));
                           ASSERT_TRUE(dpi);
                           EXPECT_EQ(dpi->text(), "118");
                           auto* ruler = d.findChild<RulerControl*>();
                           ASSERT_TRUE(ruler);
                           EXPECT_EQ(ruler->position, 354);
                           // The dialog's text is held as GBK and the literal here is UTF-8, hence
                           // the conversion before comparing.
                           EXPECT_EQ(GbkToUtf8(d.GetItemText(111)), "点/cm");
                           d.done(2);
                       }}});
}

// Each text of a dialog shows whole in its control, in the dialog's real
// font: wrapped where its control has room for more lines, on one line
// otherwise, with a check box's or radio's mark beside it.
void ExpectTextsFit(TemplateDialog& d, const std::string& name)
{
    for (const DialogControl& c : d.Template().controls) {
        QWidget* w = d.Control(c.id);
        // isVisibleTo asks whether the control would show with its dialog, so controls hidden on
        // purpose are not measured.
        if (!w || !w->isVisibleTo(&d))
            continue;
        const std::string what = name + " " + std::to_string(c.id);
        const QFontMetrics m(w->font());
        const QRect box = w->contentsRect();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->text().isEmpty())
                continue;
            // Whole lines that fit the height: a box 40 high with a line spacing of 15 gives 2, so
            // the text may wrap. At least 1, so a box lower than a line is still measured and
            // fails on height.
            const int lines = std::max(1, box.height() / m.lineSpacing());
            const int flags = lines > 1 ? Qt::TextWordWrap : Qt::TextSingleLine;
            // The height of 10000 lets wrapped text run on, so that its true height is compared
            // below. A single word wider than the box cannot wrap and shows up as excess width.
            // The mnemonic flag keeps the ampersand from being counted.
            const QRect need =
                m.boundingRect(QRect(0, 0, box.width(), 10000), flags | Qt::TextShowMnemonic, label->text());
            EXPECT_LE(need.width(), box.width()) << what << " " << label->text().toStdString();
            EXPECT_LE(need.height(), box.height()) << what << " " << label->text().toStdString();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (button->text().isEmpty())
                continue;
            // What is left for the text once the style's own parts are taken off: with a mark of
            // 13 and a gap of 6, a check box 100 wide has 81. Other buttons lose a margin, counted
            // once for each side here.
            int room = box.width();
            QStyle* style = button->style();
            if (qobject_cast<QCheckBox*>(button))
                room -= style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button) +
                        style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
            else if (qobject_cast<QRadioButton*>(button))
                room -= style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button) +
                        style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button);
            else
                room -= 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
            const int need =
                m.boundingRect(QRect(0, 0, 10000, 100), Qt::TextSingleLine | Qt::TextShowMnemonic, button->text())
                    .width();
            EXPECT_LE(need, room) << what << " " << button->text().toStdString();
        }
    }
    // The help button says what it is.
    auto* help = qobject_cast<QAbstractButton*>(d.Control(998));
    ASSERT_TRUE(help) << name;
    EXPECT_NE(help->text().indexOf(QString::fromUtf8("帮助")), -1) << name << " " << help->text().toStdString();
}

TEST_F(PreferencesWindowTest, EveryTextOfBothPreferencesDialogsFitsItsControl)
{
    frame_ = Start();
    {
        // Shown with show() and not through the command, so nothing blocks and no action is
        // needed. The scope destroys this dialog before the next ones are built.
        PreferencesDialog d(frame_);
        d.show();
        Pump();
        ExpectTextsFit(d, "191");
    }
    for (bool metric : {false, true}) {
        // The dialog is given a copy, so the global Prefs is not what it edits.
        Preferences working = Prefs;
        AdvancedPreferencesDialog d(frame_, working, metric);
        d.show();
        Pump();
        ExpectTextsFit(d, metric ? "192 metric" : "192");
    }
}

// A new angle precision redraws the angle's measurement in the pane: what
// the pane shows is what drawing the figure anew shows, the old digits gone.
TEST_F(PreferencesWindowTest, ANewAnglePrecisionRedrawsTheMeasurementsInThePane)
{
    frame_ = Start();
    DravelWindow* w = frame_->ActiveDravelWindow();
    ASSERT_TRUE(w);
    w->parentWidget()->showNormal();
    w->parentWidget()->resize(620, 480);
    Pump(10);
    auto pts = MakePoints(w, {QPoint(300, 250), QPoint(120, 250), QPoint(200, 120)});
    QWidget* pane = w->Pane()->viewport();
    Click(pane, QPoint(300, 250));
    Click(pane, QPoint(120, 250), Qt::ShiftModifier);
    Click(pane, QPoint(200, 120), Qt::ShiftModifier);
    ASSERT_TRUE(ChooseMenuCommand(frame_, 608));   // the angle
    // The head of the object list is taken as the new measurement. The kind check stops the test
    // if the command added nothing and a point still stands there.
    GeoObject* angle = w->dravel.objects;
    ASSERT_TRUE(angle && angle->kind == okText);
    // The reference picture: the whole visible area is invalidated and repainted. copy() fixes the
    // pixels at that moment, so later painting into the backing cannot alter the image being
    // compared.
    auto redrawnWhole = [&] {
        w->Pane()->InvalidateLogical(w->dravel.visibleRect);
        Pump(10);
        w->Pane()->RefreshInvalid();
        return w->Pane()->Backing().Image().copy();
    };
    // Result unused: this starts the loop from a fully painted pane, so leftovers from building
    // the figure cannot count as a difference.
    redrawnWhole();
    // Neighbouring precisions differ, so the text has to change at each step; going from 3 digits
    // to 0 also shortens it, which is where old digits could remain.
    for (int precision : {3, 0, 2}) {
        const std::string before = AsMeasurement(angle)->valueText;
        WithDialogs(314, {{"dialog191", [&](TemplateDialog& d) {
                               Combo(d, 111)->setCurrentIndex(precision);
                               Press(d, 1);
                           }}});
        ASSERT_EQ(w->dravel.units.anglePrecision, precision);
        EXPECT_NE(AsMeasurement(angle)->valueText, before) << precision;
        Pump(10);
        w->Pane()->RefreshInvalid();
        // Taken before redrawnWhole() repaints the same backing; the other way round, both images
        // would show the full redraw.
        const QImage shown = w->Pane()->Backing().Image().copy();
        EXPECT_TRUE(shown == redrawnWhole()) << precision;   // no digits left over
    }
}

TEST_F(PreferencesWindowTest, TheProtectionsKeepTheDialogsShut)
{
    frame_ = Start();
    Prefs.prefsProtection = 1;
    // Called without WithDialogs, so a dialog opening here would find no action to close it and
    // the call would not return.
    frame_->FrameCommand(314, false);   // only a beep: no dialog to wait for
    Pump();
    EXPECT_FALSE(QApplication::activeModalWidget());
    Prefs.prefsProtection = 0;
    // With this protection alone the first dialog still opens, but its button 116, the way to
    // dialog192, is hidden.
    Prefs.morePrefsProtection = 1;
    WithDialogs(314, {{"dialog191", [&](TemplateDialog& d) {
                           EXPECT_FALSE(d.Control(116)->isVisibleTo(&d));
                           Press(d, 2);
                       }}});
}

} // namespace
} // namespace vistrel
