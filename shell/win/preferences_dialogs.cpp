/*
 * Runs the two preferences dialogs on copies of the settings, so that nothing reaches the program
 * before the first dialog's OK. PreferencesDialog fills its controls from a working copy made for
 * the current drawing, and reads them back when item 1 is pressed, just before applying the copy.
 * AdvancedPreferencesDialog is opened on that same working copy, edits a second copy of its own
 * and writes it back when item 116 is accepted. Inside it the ruler and the resolution field drive
 * each other, and the ruler's position is what gets checked and saved.
 */
#include "shell/win/preferences_dialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

#include "model/dravel.h"
#include "model/messages.h"
#include "model/shell_hooks.h"
#include "shell/dravel_commands.h"
#include "shell/help_contexts.h"
#include "shell/preferences_edit.h"
#include "shell/shell_services.h"
#include "shell/win/dialog_controls.h"
#include "shell/win/edit_controls.h"
#include "shell/win/main_frame.h"
#include "shell/win/qt_text.h"

namespace vistrel {

namespace {

constexpr int32_t kStrInch = 1048, kStrDpi = 1049, kStrThreeCm = 1050, kStrDotsPerCm = 1051;
// First string of each list. Fill adds the item's index to it, so the strings of a list must have
// consecutive ids in the order of the stored values.
constexpr int32_t kStrDistanceUnits = 1056, kStrAngleUnits = 1072, kStrPrecisions = 1136;
// The quality popup's commands count up from here; the item's index is the command less this base.
constexpr int kQualityFirstCommand = 1000;

// The combo's index is the stored value itself, so the order of the strings matters. A value out
// of range is pulled to the nearest item: 7 in a list of 3 selects index 2. The count must be at
// least 1, or the clamp has no valid range.
void Fill(QComboBox* combo, int32_t firstString, int count, int selected)
{
    if (!combo)
        return;
    combo->clear();
    for (int i = 0; i < count; ++i)
        combo->addItem(FromGbk(ResString(firstString + i)));
    combo->setCurrentIndex(std::clamp(selected, 0, count - 1));
}

// Puts two radio buttons into one exclusive group, with their item ids as group ids, and checks
// one of them. The dialog owns the group. A control that is missing or no radio button is left
// out.
QButtonGroup* Pair(TemplateDialog& d, int32_t first, int32_t second, bool firstOn)
{
    auto* group = new QButtonGroup(&d);
    for (int32_t id : {first, second})
        if (auto* r = qobject_cast<QRadioButton*>(d.Control(id)))
            group->addButton(r, id);
    d.SetItemCheck(firstOn ? first : second, true);
    return group;
}

// Reads one to four decimal digits: "0042" gives 42, while "", "-5" and "12345" give 0 with ok
// false. The length limit keeps the result at 9999 or less, so it also fits the int16_t it is
// later stored in.
int IntOf(const std::string& text, bool& ok)
{
    ok = !text.empty() && text.size() <= 4 && text.find_first_not_of("0123456789") == std::string::npos;
    return ok ? std::atoi(text.c_str()) : 0;
}

// The windows whose text follows the large presentation fonts.
void RepaintDocuments()
{
    if (MainFrame* frame = TheFrame())
        for (QMdiSubWindow* sub : frame->Workspace()->subWindowList()) {
            sub->update();
            // findChildren searches at any depth, so panes nested inside other widgets are marked
            // for repainting too.
            if (QWidget* w = sub->widget())
                for (QWidget* child : w->findChildren<QWidget*>())
                    child->update();
        }
}

} // namespace

// The ruler ----------------------------------------------------------------

RulerControl::RulerControl(QWidget* parent, int lo, int hi) : QWidget(parent), low(lo), high(hi)
{
    setObjectName("RulerControl");
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves would arrive only while a button is down, and the cursor could not
    // change as it passes over the handle.
    setMouseTracking(true);
}

void RulerControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setPen(Qt::black);
    p.drawLine(0, 1, 0, height() - 2);
    // The position is a pixel column of this widget, so the line from the left edge to the handle
    // has the length the ruler shows.
    p.drawLine(0, height() / 2, position, height() / 2);
    const QColor frame = hasFocus() ? QColor(192, 0, 0) : QColor(0, 192, 0);
    p.setPen(frame);
    p.setBrush(Qt::black);
    p.drawRect(position - 2, 1, 2, height() - 3);
}

// Limits the handle to the widget first and to low..high afterwards, so low wins in a very narrow
// widget. With a width of 200 and high 300, x = 250 ends at 199. The callback runs on a real
// change only, after the handle has been redrawn.
void RulerControl::MoveTo(int x)
{
    const int to = std::clamp(std::min(x, width() - 1), low, high);
    if (to == position)
        return;
    position = to;
    repaint();
    if (moved)
        moved(position);
}

void RulerControl::mousePressEvent(QMouseEvent* event)
{
    const int x = static_cast<int>(event->position().x());
    setFocus();
    // A press takes hold of the handle within 4 pixels of it, so at position 50 from 46 to 54. A
    // press elsewhere gives the focus but does not make the handle jump.
    dragging_ = std::abs(x - position) <= 4 && event->button() == Qt::LeftButton;
    update();
}

void RulerControl::mouseMoveEvent(QMouseEvent* event)
{
    const int x = static_cast<int>(event->position().x());
    if (dragging_ && (event->buttons() & Qt::LeftButton)) {
        MoveTo(x);
        return;
    }
    // There is no release handler: the first move without the left button ends the drag.
    dragging_ = false;
    setCursor(std::abs(x - position) <= 4 ? Qt::SizeHorCursor : Qt::ArrowCursor);
}

void RulerControl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        const int to = std::clamp(position + (event->key() == Qt::Key_Left ? -1 : 1), low, high);
        if (to != position) {
            position = to;
            repaint();
            if (moved)
                moved(position);
        }
        // An arrow key counts as handled even at a limit, so it is not passed on to the base
        // class.
        return;
    }
    QWidget::keyPressEvent(event);
}

// Dialog 192 ------------------------------------------------------------------

AdvancedPreferencesDialog::AdvancedPreferencesDialog(QWidget* parent, Preferences& working, bool metric)
    : TemplateDialog(parent, LoadDialogResource(192).value_or(DialogTemplate{}), false, kAdvancedPreferencesHelpContext),
      working_(working),
      copy_(working),
      metric_(metric)
{
    PlaceBesideContent();
    samples_ = new FilterEdit(this, 3);
    ReplaceControl(107, samples_);
    resolution_ = new FilterEdit(this, 3);
    ReplaceControl(108, resolution_);
    SetItemText(109, ResString(metric_ ? kStrThreeCm : kStrInch));
    SetItemText(111, ResString(metric_ ? kStrDotsPerCm : kStrDpi));
    // The texts are set before textChanged is connected further down. Its handler uses ruler_,
    // which is still null here.
    resolution_->setText(QString::number(ResolutionShown(copy_.screenResolution, metric_)));
    samples_->setText(QString::number(copy_.locusSamples));

    speed_ = qobject_cast<QScrollBar*>(Control(101));
    if (speed_) {
        speed_->setRange(0, 3000);
        // The bar shows 3000 minus the delay, so further right means a shorter delay: a delay of
        // 500 stands at 2500.
        speed_->setValue(3000 - copy_.scriptDelay);
        speed_->setTracking(false);
        auto apply = [this](SpeedStep step, int thumb) {
            copy_.scriptDelay = DelayAfterStep(copy_.scriptDelay, step, thumb);
            speed_->setSliderPosition(3000 - copy_.scriptDelay);
        };
        // Qt sends this signal after moving the slider position but before taking it over as the
        // value. Setting the position in apply therefore replaces Qt's own step with the one
        // DelayAfterStep computes.
        connect(speed_, &QAbstractSlider::actionTriggered, this, [this, apply](int action) {
            switch (action) {
            case QAbstractSlider::SliderSingleStepSub: apply(SpeedStep::LineLeft, 0); break;
            case QAbstractSlider::SliderSingleStepAdd: apply(SpeedStep::LineRight, 0); break;
            case QAbstractSlider::SliderPageStepSub: apply(SpeedStep::PageLeft, 0); break;
            case QAbstractSlider::SliderPageStepAdd: apply(SpeedStep::PageRight, 0); break;
            default: break;
            }
        });
        // Dragging the thumb changes nothing until it is let go.
        connect(speed_, &QAbstractSlider::sliderReleased, this,
                [this, apply] { apply(SpeedStep::Thumb, speed_->sliderPosition()); });
    }
    speedGroup_ = Pair(*this, 102, 103, copy_.constantAnimationSpeed != 0);
    SetItemCheck(112, copy_.constructMenuEnabled);
    SetItemCheck(113, copy_.transformMenuEnabled);
    SetItemCheck(114, copy_.measureMenuEnabled);
    SetItemCheck(115, copy_.graphMenuEnabled);
    SetItemCheck(117, copy_.includeSolidArrowheads);

    // The item's original text is kept before the folder name can replace it; it comes back when
    // the folder is removed.
    noFolderText_ = GetItemText(104);
    ShowScriptToolFolder();

    // The print quality: the items of its text, the one of the preference shown.
    const std::string choices = Template().Find(118) ? Template().Find(118)->text : std::string();
    quality_ = PopupButton::Attach(*this, 118);
    if (quality_) {
        std::vector<std::string> items;
        // Splits the text at its semicolons: "A;B;C" gives three items. The <= lets an empty text
        // give one empty item and a final semicolon a last empty one, so the list is not left
        // without items.
        for (size_t from = 0; from <= choices.size();) {
            const size_t semi = choices.find(';', from);
            items.push_back(choices.substr(from, semi == std::string::npos ? std::string::npos : semi - from));
            if (semi == std::string::npos)
                break;
            from = semi + 1;
        }
        // The second item is shown when no item's text matches the stored quality.
        std::string shown = items.size() > 1 ? items[1] : std::string();
        for (size_t i = 0; i < items.size(); ++i) {
            quality_->AddItem(items[i], kQualityFirstCommand + static_cast<int>(i));
            if (PrintQualityOfText(items[i]) == copy_.pointLocusPrintQuality)
                shown = items[i];
        }
        quality_->setText(FromGbk(shown));
        // The list is captured by value because the handler outlives this constructor's local
        // variable.
        connect(quality_, &PopupButton::commandChosen, this, [this, items](int id) {
            const int k = id - kQualityFirstCommand;
            if (k >= 0 && k < static_cast<int>(items.size()))
                quality_->setText(FromGbk(items[static_cast<size_t>(k)]));
        });
    }

    ruler_ = new RulerControl(this, RulerLow(metric_), RulerHigh(metric_));
    ReplaceControl(110, ruler_);
    // Assigning the position directly does not call moved, so the number just put into the field
    // stays as it is.
    ruler_->position = RulerPositionOf(copy_.screenResolution, metric_);
    ruler_->moved = [this](int position) {
        // In metric mode the ruler spans three centimetres, so a third of its length is the dots
        // per centimetre: position 113 gives 37.67, shown as 38.
        const int value = metric_ ? static_cast<int>(std::lround(position / 3.0)) : position;
        if (resolution_->text() != QString::number(value)) {
            // With its signals on, the field would send the rounded number back through
            // textChanged and shift the handle under the user's drag.
            const QSignalBlocker quiet(resolution_);
            resolution_->setText(QString::number(value));
        }
    };
    connect(resolution_, &QLineEdit::textChanged, this, [this](const QString& text) {
        bool ok = false;
        const int v = IntOf(ToGbk(text), ok);
        // An empty or unreadable text leaves the handle at the last number that could be read, and
        // that position is what would be saved.
        if (!ok)
            return;
        ruler_->position = RulerPositionOfTyped(v, metric_);
        ruler_->update();
    });
}

void AdvancedPreferencesDialog::ShowScriptToolFolder()
{
    SetItemText(104, copy_.hasScriptToolFolder ? FileNameText(copy_.scriptToolFolder) : noFolderText_);
    // Item 106 removes the folder, so it is enabled only while there is one.
    EnableItem(106, copy_.hasScriptToolFolder != 0);
}

// Checks the ruler's position and the typed sample count. A count that cannot be read is passed on
// as 0. On a failure the message is shown and the focus goes to the field at fault: samples for
// result 2, resolution for the others.
bool AdvancedPreferencesDialog::CanClose()
{
    bool ok = false;
    const int samples = IntOf(ToGbk(samples_->text()), ok);
    const std::optional<int> wrong = CheckAdvancedValues(ruler_->position, metric_, ok ? samples : 0);
    if (!wrong)
        return true;
    RangeMessage(*wrong);
    (*wrong == 2 ? samples_ : resolution_)->setFocus();
    return false;
}

void AdvancedPreferencesDialog::ButtonPressed(int32_t id)
{
    switch (id) {
    case 105:
        if (auto& choose = GetDravelCommandHooks().chooseScriptToolFolder) {
            // The hook gets both fields of the copy directly; the menu state and the display are
            // then brought in line with whatever it left there.
            choose(copy_.hasScriptToolFolder, copy_.scriptToolFolder);
            copy_.scriptToolMenuState = copy_.hasScriptToolFolder;
            ShowScriptToolFolder();
        } else {
            QApplication::beep();
        }
        return;
    case 106:
        copy_.hasScriptToolFolder = 0;
        copy_.scriptToolFolder.clear();
        ShowScriptToolFolder();
        return;
    case 116: {
        if (!CanClose())
            return;
        bool ok = false;
        copy_.constantAnimationSpeed = GetItemCheck(102);
        // The resolution comes from the ruler, since in metric mode the field holds a rounded
        // number. The script delay needs no reading here: the scroll bar's handlers have kept it
        // up to date in the copy.
        copy_.screenResolution = ResolutionOfRuler(ruler_->position, metric_);
        copy_.constructMenuEnabled = GetItemCheck(112);
        copy_.transformMenuEnabled = GetItemCheck(113);
        copy_.measureMenuEnabled = GetItemCheck(114);
        copy_.graphMenuEnabled = GetItemCheck(115);
        copy_.locusSamples = static_cast<int16_t>(IntOf(ToGbk(samples_->text()), ok));
        // Both arrowhead settings follow the box only if it was changed. Otherwise a traced
        // setting that differs from the solid one would be overwritten by merely opening and
        // accepting the dialog.
        const uint8_t arrows = GetItemCheck(117);
        if (arrows != copy_.includeSolidArrowheads)
            copy_.includeSolidArrowheads = copy_.includeTracedArrowheads = arrows;
        if (quality_)
            if (auto q = PrintQualityOfText(ToGbk(quality_->text())))
                copy_.pointLocusPrintQuality = *q;
        // working_ refers to the first dialog's copy, so these values still wait for that dialog's
        // OK.
        working_ = copy_;
        done(116);
        return;
    }
    default: TemplateDialog::ButtonPressed(id);
    }
}

// Dialog 191 ------------------------------------------------------------------

PreferencesDialog::PreferencesDialog(QWidget* parent)
    : TemplateDialog(parent, LoadDialogResource(191).value_or(DialogTemplate{}), false, kPreferencesHelpContext),
      working_(WorkingPreferencesFor(CurrentDravel))
{
    PlaceBesideContent();
    const UnitSettings& u = working_.units;
    Fill(Combo(108), kStrDistanceUnits, 3, u.distanceUnit);
    Fill(Combo(109), kStrPrecisions, 4, u.distancePrecision);
    Fill(Combo(110), kStrAngleUnits, 3, u.angleUnit);
    Fill(Combo(111), kStrPrecisions, 4, u.anglePrecision);
    Fill(Combo(112), kStrPrecisions, 4, u.calcPrecision);
    // The signal below reports just the new unit, so the previous one is remembered here for
    // adjusting the precision.
    angleUnit_ = u.angleUnit;
    SetItemCheck(101, working_.autoLabelPoints);
    SetItemCheck(102, working_.autoLabelStraights);
    SetItemCheck(103, working_.autoLabelCircles);
    SetItemCheck(115, working_.largePresentationText);
    formatGroup_ = Pair(*this, 113, 114, working_.mathematicalFormat != 0);
    // Connected after the lists are filled, so filling them does not count as a change of unit by
    // the user.
    if (QComboBox* angle = Combo(110))
        connect(angle, &QComboBox::currentIndexChanged, this, [this](int index) {
            const auto unit = static_cast<uint8_t>(std::max(0, index));
            if (QComboBox* precision = Combo(111))
                precision->setCurrentIndex(
                    AnglePrecisionAfterUnitChange(static_cast<int16_t>(precision->currentIndex()), angleUnit_, unit));
            angleUnit_ = unit;
            working_.units.angleUnit = unit;
        });
    if (!MorePreferencesAllowed())
        ShowItemIf(116, false);
    else if (ShiftDown)
        QTimer::singleShot(0, this, [this] { ButtonPressed(116); });
}

QComboBox* PreferencesDialog::Combo(int32_t id) const { return qobject_cast<QComboBox*>(Control(id)); }

// Copies the controls into the working copy; a missing combo or one without a selection counts as
// index 0. The text styles are not read here because their dialog edits the working copy directly.
void PreferencesDialog::TakeControls()
{
    working_.autoLabelPoints = GetItemCheck(101);
    working_.autoLabelStraights = GetItemCheck(102);
    working_.autoLabelCircles = GetItemCheck(103);
    auto index = [&](int32_t id) { return static_cast<int16_t>(Combo(id) ? std::max(0, Combo(id)->currentIndex()) : 0); };
    working_.units.distanceUnit = static_cast<uint8_t>(index(108));
    working_.units.distancePrecision = index(109);
    working_.units.angleUnit = static_cast<uint8_t>(index(110));
    working_.units.anglePrecision = index(111);
    working_.units.calcPrecision = index(112);
    working_.mathematicalFormat = GetItemCheck(113);
    working_.largePresentationText = GetItemCheck(115);
}

void PreferencesDialog::ButtonPressed(int32_t id)
{
    // In the order of items 104 to 107, so item 106 edits labelStyle. The edits go into the
    // working copy and are lost if this dialog is cancelled.
    TextStyle* styles[4] = {&working_.titleStyle, &working_.measureStyle, &working_.labelStyle, &working_.tableStyle};
    if (id >= 104 && id <= 107) {
        if (auto& run = GetDravelCommandHooks().runTextStyleDialog)
            run(*styles[id - 104], nullptr);
        else
            QApplication::beep();
        return;
    }
    if (id == 116) {
        // Takes the unit now chosen in the list, since the working copy does not get it until OK.
        const bool metric = Combo(108) && Combo(108)->currentIndex() == duCentimetres;
        AdvancedPreferencesDialog advanced(this, working_, metric);
        ExecDialog(advanced);
        if (QWidget* ok = Control(1))
            ok->setFocus();
        return;
    }
    if (id == 1) {
        TakeControls();
        // The documents are repainted only when the result reports the large text.
        if (ApplyPreferences(working_, CurrentDravel).large)
            RepaintDocuments();
        // Written now as well as at exit, so a program that never exits
        // normally keeps what was set here.
        if (Prefs.dirty)
            WritePreferences();
        done(1);
        return;
    }
    TemplateDialog::ButtonPressed(id);
}

void RunPreferencesDialog(QWidget* parent)
{
    if (!PreferencesAllowed()) {
        QApplication::beep();
        return;
    }
    ResumeEditingAfterDialog = true;
    PreferencesDialog dialog(parent);
    ExecDialog(dialog);
}

} // namespace vistrel
