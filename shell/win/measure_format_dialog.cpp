/*
 * Lets the user edit how one measurement or calculation is written: label, suffix, math or text
 * format, text style and units. The constructor copies style and format into working members and
 * fills the controls; LayOutFormatRow then fits label, value and suffix around the template's
 * centre of the value. Edits wait in the controls and working members until OK, when ButtonPressed
 * hands them to ApplyMeasureFormat. The units switch is written to the measurement at once, so
 * reject has to put the opening state back. EditTextAt reaches the dialog through the hook that
 * InstallMeasureFormatDialog sets.
 */
#include "shell/win/measure_format_dialog.h"

#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QTimer>

#include "commands/commands_services.h"
#include "commands/mouse_tools.h"
#include "model/dravel.h"
#include "model/messages.h"
#include "model/payload_records.h"
#include "model/services_hooks.h"
#include "platform/qt/backing_image.h"
#include "render/label_placement.h"
#include "render/markup/markup_layout.h"
#include "render/markup/text_device.h"
#include "render/text_styles.h"
#include "scripts/step_texts.h"
#include "shell/dravel_commands.h"
#include "shell/text_format.h"
#include "shell/win/dialog_controls.h"
#include "shell/win/qt_text.h"
#include "shell/win/text_style_dialogs.h"

namespace vistrel {

namespace {

// Control ids of dialog template 146. Control finds the widgets by these numbers, so they must
// agree with the template.
constexpr int32_t kValueText = 104;
constexpr int32_t kLabelEdit = 105;
constexpr int32_t kSuffixEdit = 106;
constexpr int32_t kShowUnits = 109;
constexpr int32_t kMathRadio = 110;
constexpr int32_t kTextRadio = 111;
constexpr int32_t kPreview = 112;
constexpr int32_t kFontButton = 103;
constexpr int kEditLimit = 250;
const ColourRef kPreviewColour = Rgb(255, 255, 128);

// Null gives false. The kind is tested first because isMeasurement belongs to the text payload.
bool IsMeasure(const GeoObject* o) { return o && o->kind == okText && AsText(o)->isMeasurement; }

// Characters of the name separator " = " at the end of a text.
int SeparatorLength(const QString& text)
{
    // Walks back from the end while the character is a blank or an equals sign, in any order: "AB
    // = " gives 3 and "AB" gives 0. The size test stops the walk when the text holds nothing else.
    int n = 0;
    while (n < text.size() && QStringLiteral(" =").contains(text.at(text.size() - 1 - n)))
        ++n;
    return n;
}

QWidget* DrawingWindow()
{
    // Without a drawing or a pane the result is null, and the dialog opens without a parent.
    Dravel* d = CurrentDravel;
    QWidget* pane = d && d->paneHandle ? WidgetOf(d->paneHandle) : nullptr;
    return pane ? pane->parentWidget() : nullptr;
}

} // namespace

MeasureFormatDialog::MeasureFormatDialog(QWidget* parent, const DialogTemplate& t, GeoObject* measurement)
    : TemplateDialog(parent, t, false, 146), measurement_(measurement)
{
    // Working copies: the font button and the format radios change these, and the measurement gets
    // them on OK.
    working_ = measurement->textStyle;
    mathFormat_ = measurement->label.hasSubscript != 0;
    // Must be read before the units box can write to the measurement, as reject restores this
    // value.
    unitsAtOpening_ = MeasureShowsUnits(measurement);
    texts_ = BuildMeasureFormatTexts(measurement);
    preview_ = new DrawnBox(this, [this](DeviceContext& dc, int w, int h) { PaintPreview(dc, w, h); });
    ReplaceControl(kPreview, preview_);
    preview_->lower();
    PlaceBesideContent();
    const Measurement* m = AsMeasurement(measurement);
    for (int32_t id : {kLabelEdit, kSuffixEdit})
        if (auto* e = qobject_cast<QLineEdit*>(Control(id))) {
            e->setMaxLength(kEditLimit);
            e->installEventFilter(this);
        }
    SetItemText(kLabelEdit, m->labelText);
    SetItemText(kSuffixEdit, m->suffixText);
    SetItemText(kValueText, texts_.plainValue);
    if (auto* value = qobject_cast<QLabel*>(Control(kValueText))) {
        value->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        value->setWordWrap(false);
        // Taken before LayOutFormatRow first moves the value, so that repeated layouts keep the
        // same centre instead of drifting.
        valueCentre_ = value->geometry().center().x();
    }
    // Checked before the connection below is made, so that filling the box does not write to the
    // measurement.
    SetItemCheck(kShowUnits, texts_.hasUnits && unitsAtOpening_);
    if (auto* b = qobject_cast<QAbstractButton*>(Control(kShowUnits)))
        connect(b, &QAbstractButton::toggled, this, [this](bool on) {
            // Goes first, because LayOutFormatRow reads the units flag back from the measurement.
            SetMeasureShowsUnits(measurement_, on);
            LayOutFormatRow();
            if (preview_)
                preview_->update();
        });
    SetItemCheck(mathFormat_ ? kMathRadio : kTextRadio, true);
    for (int32_t id : {kMathRadio, kTextRadio})
        if (auto* r = qobject_cast<QRadioButton*>(Control(id)))
            connect(r, &QRadioButton::clicked, this, [this, id] { SetFormat(id == kMathRadio); });
    ShowFormatControls();
    LayOutFormatRow();
}

const std::string& MeasureFormatDialog::PreviewText() const
{
    // A text that has no units takes the second string, whatever the hidden box says.
    return texts_.hasUnits && !GetItemCheck(kShowUnits) ? texts_.previewWithoutUnits : texts_.previewWithUnits;
}

void MeasureFormatDialog::ShowFormatControls()
{
    // The math format swaps the three parts of the row for the drawn preview. The units box does
    // not depend on the format, so it serves both.
    ShowItemIf(kPreview, mathFormat_);
    ShowItemIf(kLabelEdit, !mathFormat_);
    ShowItemIf(kSuffixEdit, !mathFormat_);
    ShowItemIf(kValueText, !mathFormat_);
    ShowItemIf(kShowUnits, texts_.hasUnits);
}

void MeasureFormatDialog::LayOutFormatRow()
{
    std::string value = texts_.plainValue;
    // With its units off, a calculation's value is cut at the first blank: "3.14 cm" is laid out
    // as "3.14". A value without a blank stays whole.
    if (IsCalculation(measurement_) && !MeasureShowsUnits(measurement_)) {
        const size_t blank = value.find(' ');
        if (blank != std::string::npos)
            value.resize(blank);
    }
    SetItemText(kValueText, value);
    QWidget* v = Control(kValueText);
    QWidget* label = Control(kLabelEdit);
    QWidget* suffix = Control(kSuffixEdit);
    if (!v || !label || !suffix)
        return;
    // The value gets its text width plus 10, at most half the dialog; label and suffix take what
    // is left. With centre 200 and width 60 the value covers 170 to 229, a label at x 10 becomes
    // 157 wide, and the suffix starts at 232 while its right edge stays put. The lower bound of 1
    // keeps a squeezed edit from a zero or negative width.
    const int width = std::min(QFontMetrics(v->font()).horizontalAdvance(FromGbk(value)) + 10, this->width() / 2);
    v->setGeometry(valueCentre_ - width / 2, v->y(), width, v->height());
    label->setGeometry(label->x(), label->y(), std::max(1, v->x() - 3 - label->x()), label->height());
    const int right = suffix->geometry().right();
    const int left = v->geometry().right() + 1 + 2;
    suffix->setGeometry(left, suffix->y(), std::max(1, right - left + 1), suffix->height());
    v->update();
    label->update();
    suffix->update();
}

void MeasureFormatDialog::SelectLabelWithoutSeparator()
{
    auto* e = qobject_cast<QLineEdit*>(Control(kLabelEdit));
    if (!e)
        return;
    e->setFocus();
    // Typing then replaces the label but leaves its " = " in place.
    e->setSelection(0, static_cast<int>(e->text().size()) - SeparatorLength(e->text()));
}

void MeasureFormatDialog::SetFormat(bool math)
{
    mathFormat_ = math;
    // The edits have to be visible again before SelectLabelWithoutSeparator gives one of them the
    // focus.
    ShowFormatControls();
    if (!math)
        SelectLabelWithoutSeparator();
    else if (preview_)
        preview_->update();
}

bool MeasureFormatDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        auto* e = qobject_cast<QLineEdit*>(watched);
        const bool isLabel = e && e == Control(kLabelEdit);
        const bool isSuffix = e && e == Control(kSuffixEdit);
        if (isLabel || isSuffix) {
            // After the edit has taken the focus and chosen its selection.
            QTimer::singleShot(0, e, [e, isLabel] {
                // The edit is the timer's context object, so the call is dropped if the edit is
                // destroyed first. A selection of the whole text, as after tabbing in, is
                // narrowed; a caret set by a mouse click is left alone.
                const QString text = e->text();
                const bool whole = !text.isEmpty() && e->selectedText() == text;
                if (isLabel) {
                    if (whole)
                        e->setSelection(0, static_cast<int>(text.size()) - SeparatorLength(text));
                } else if (text.isEmpty()) {
                    // Puts a blank between the value and whatever is typed next.
                    e->setText(QStringLiteral(" "));
                    e->setCursorPosition(1);
                } else if (whole) {
                    // Leaves the first character unselected: of " cm" the selection is "cm", so
                    // typing keeps the blank.
                    e->setSelection(1, static_cast<int>(text.size()) - 1);
                }
            });
        }
    }
    return TemplateDialog::eventFilter(watched, event);
}

void MeasureFormatDialog::PaintPreview(DeviceContext& dc, int width, int height)
{
    const DevRect r{0, 0, width, height};
    dc.FillRect(r, Brush::Solid(kPreviewColour));
    dc.SelectFont(StyleToLogFont(working_));
    // Transparent mode keeps the text from painting its own background over the fill.
    dc.SetBkMode(BkMode::Transparent);
    dc.SetTextColour(kBlack);
    DrawMarkupCentred(dc, PreviewText(), r);
}

void MeasureFormatDialog::ButtonPressed(int32_t id)
{
    switch (id) {
    case kFontButton: {
        // The style dialog shows the working style, which only OK gives the
        // measurement; a size or font it cannot read keeps the one it had.
        TextStyle chosen = working_;
        int16_t mask = kAllStyleBits;
        if (RunTextStyleDialog(this, chosen, mask, true, nullptr))
            TakeChosenStyle(working_, chosen, mask);
        if (preview_)
            preview_->update();
        return;
    }
    case 1: {
        const Measurement* m = AsMeasurement(measurement_);
        // A copy, so that the pointer passed below does not lead into the measurement while it is
        // being changed.
        const std::string name = m->nameText;
        ApplyMeasureFormat(measurement_, GetItemText(kLabelEdit).c_str(), GetItemText(kSuffixEdit).c_str(), name.c_str(),
                           mathFormat_ ? 1 : 0, working_);
        done(1);
        return;
    }
    case 2:
        reject();
        return;
    default:
        TemplateDialog::ButtonPressed(id);
    }
}

void MeasureFormatDialog::reject()
{
    // Qt also calls this for Esc and for closing the window, so the units come back on those ways
    // out too. The flag must be restored before the text is formatted again from it.
    SetMeasureShowsUnits(measurement_, unitsAtOpening_);
    FormatMeasurementText(measurement_, measurement_->label.hasSubscript);
    done(2);
}

bool RunMeasureFormatDialog(GeoObject* measurement)
{
    // Callers may pass null or another kind of object; both give false, as does a missing
    // template.
    if (!CurrentDravel || !IsMeasure(measurement))
        return false;
    auto t = LoadDialogResource(146);
    if (!t)
        return false;
    MeasureFormatDialog dialog(DrawingWindow(), *t, measurement);
    return ExecDialog(dialog) == 1;
}

namespace {

// The text tool's double-click (and a double-click with Tab held): the
// label dialogs on a label, the format dialog on a measurement.
void EditTextAt(POINT where)
{
    if (!CurrentDravel)
        return;
    // An edit in progress is ended before the search, so the hit test sees its outcome.
    EndTextEditIfActive();
    GeoObject* obj = nullptr;
    bool labelHit = false;
    if (!FindObjectOrLabelAt(*CurrentDravel, where, obj, labelHit) || !obj)
        return;
    auto& mathText = GetLabelDialogServices().mathText;
    if (labelHit) {
        // Num Lock sends labels and measurements alike to the math text dialog. An empty hook
        // makes the double-click do nothing.
        if (IsNumLockOn()) {
            if (mathText)
                mathText(*obj);
        } else if (auto& relabel = GetDravelCommandHooks().runRelabelDialog) {
            relabel(obj);
        }
        return;
    }
    if (!IsMeasure(obj))
        return;
    if (IsNumLockOn()) {
        if (mathText)
            mathText(*obj);
    } else if (auto& format = GetMouseToolHooks().runMeasureFormatDialog) {
        format(obj);
    }
}

} // namespace

void InstallMeasureFormatDialog()
{
    MouseToolHooks& tools = GetMouseToolHooks();
    tools.runMeasureFormatDialog = RunMeasureFormatDialog;
    // The text tool's own routine, once it is installed, takes precedence.
    if (!tools.editObjectTextAt)
        tools.editObjectTextAt = EditTextAt;
}

} // namespace vistrel
