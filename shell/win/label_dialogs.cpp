/*
 * Runs the dialogs that edit labels: one for a label with an optional subscript, one for a label
 * or measurement in markup, and one that numbers a selection or sets the label classes. Each
 * dialog edits copies of the label data and writes to the object or drawing when a button accepts
 * or applies. A label-only mode stores the label straight into the object, without restyling it or
 * updating a script being recorded. InstallLabelDialogs hooks the dialogs into the command and
 * script services, and the Run functions return 2 when a dialog cannot be opened.
 */
#include "shell/win/label_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QPainter>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <cstring>

#include "commands/commands_services.h"
#include "model/dravel.h"
#include "model/edit_commands.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "model/shell_hooks.h"
#include "model/undo_records.h"
#include "platform/message_box.h"
#include "platform/qt/backing_image.h"
#include "render/auto_labels.h"
#include "render/markup/markup_layout.h"
#include "render/markup/markup_syntax.h"
#include "render/markup/text_device.h"
#include "render/selection_marks.h"
#include "render/text_styles.h"
#include "scripts/step_texts.h"
#include "shell/dravel_commands.h"
#include "shell/interaction_modes.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"
#include "shell/win/dialog_controls.h"
#include "shell/win/gbk_input.h"
#include "shell/win/main_frame.h"
#include "shell/win/qt_text.h"
#include "shell/win/text_style_dialogs.h"

namespace vistrel {

namespace {

constexpr int32_t kMainEdit = 101;
constexpr int32_t kSubscriptEdit = 102;
constexpr int32_t kKeepCheck = 103;
constexpr int32_t kSubscriptCheck = 106;
constexpr int32_t kStyleButton = 201;
// The same number as kKeepCheck; the two belong to different dialog templates, 145 here and 147
// there.
constexpr int32_t kApplyButton = 103;
constexpr int16_t kMathFormatLost = 1197;
constexpr int16_t kEmptyLabelError = 47;
constexpr int16_t kGrowthError = 49;
constexpr int16_t kTooLongError = 50;
constexpr int16_t kMarkupError = 58;

// Label sequence dialog.
constexpr int32_t kHeading = 100;
constexpr int32_t kFixedEdit = 101;
constexpr int32_t kGrowthEdit = 102;
constexpr int32_t kNumericRadio = 104;
constexpr int32_t kAlphaRadio = 105;
constexpr int32_t kGrowthSubscript = 106;
constexpr int32_t kExample = 107;
constexpr int32_t kShowLabels = 108;
constexpr int32_t kAutoShow = 109;
constexpr int32_t kClassChooser = 111;
// Menu ids are this base plus the class index, so id 12 stands for class 2.
constexpr int kClassItemBase = 10;
// Lies outside the class indexes 0 to 4, so the range checks on classIndex_ keep a selection's
// sequence out of classes_.
constexpr int kSelectionClass = 6;
constexpr size_t kFixedPartMax = 27;

QWidget* Owner() { return TheFrame(); }

bool IsTable(const GeoObject* o) { return o->typeId == tiTable; }
bool IsMeasureType(const GeoObject* o) { return IsTypeOrSubtype(o->typeId, tiAnyMeasurement); }

// A record that is not in the current drawing is a script object's stand-in:
// only its label is edited.
bool InCurrentDravel(const GeoObject* obj)
{
    if (!CurrentDravel)
        return false;
    // Only addresses are compared, so obj itself is not read here.
    for (const GeoObject* o = CurrentDravel->objects; o; o = o->next)
        if (o == obj)
            return true;
    return false;
}

// Columns count from 1 here and from 0 in TableHeader; a column out of range gives an empty text.
// The length is bounded by the field size, so a header that fills its field without a terminator
// is still read correctly.
std::string TableHeaderText(GeoObject* table, int column)
{
    const TableObject* t = AsTable(table);
    if (column < 1 || column > t->columnCount)
        return {};
    const char* h = TableHeader(t, column - 1);
    return std::string(h, strnlen(h, kTableHeaderSize));
}

// Reads an edit as GBK bytes; a missing control counts as empty. The cut comes before the trim, so
// leading blanks use up part of max.
std::string EditText(const QLineEdit* e, size_t max)
{
    std::string text = e ? ToGbk(e->text()) : std::string();
    CutGbkText(text, max);
    TrimLeadingBlanks(text);
    return text;
}

// Does nothing unless the current drawing is recording a script; otherwise the script's copy of
// the label follows the change.
void UpdateRecordingScript(GeoObject* target, bool givensOnly)
{
    if (CurrentDravel && CurrentDravel->recordingScript)
        UpdateScriptGivenLabel(target, givensOnly);
}

LogFont DefaultStyleFont() { return StyleToLogFont(TextStyle{0, DefaultFontIndex, 10}); }

} // namespace

// Relabel ---------------------------------------------------------------------------------

RelabelDialog::RelabelDialog(QWidget* parent, const DialogTemplate& t, GeoObject* target, bool labelOnly,
                             bool showKeep, bool keepEnabled, bool keepState)
    : TemplateDialog(parent, t, false, 147), target_(target), labelOnly_(labelOnly)
{
    style = target->textStyle;
    PlaceBesideContent();
    QWidget* keep = Control(kKeepCheck);
    QWidget* subscriptBox = Control(kSubscriptCheck);
    if (showKeep) {
        SetItemCheck(kKeepCheck, keepState && keepEnabled);
        EnableItem(kKeepCheck, keepEnabled);
    } else if (keep && subscriptBox) {
        keep->hide();
        // Without the keep box the subscript box is centred and moved a third of the way towards
        // the free place: with the boxes at y 60 and 90 it goes to 70.
        const int top = subscriptBox->y() + (keep->y() - subscriptBox->y()) / 3;
        subscriptBox->move((width() - subscriptBox->width()) / 2, top);
    }
    EnableItem(kStyleButton, !labelOnly);
    QLineEdit* main = MainEdit();
    QLineEdit* sub = SubscriptEdit();
    int limit = kLabelTextMax;
    if (IsTable(target)) {
        limit = kLabelTextMax - 1;
        mainText_ = TableHeaderText(target, TableColumnPick);
        ShowItemIf(kSubscriptCheck, false);
        ShowItemIf(kSubscriptEdit, false);
        if (main)
            main->setText(FromGbk(mainText_));
    } else {
        const ObjectLabel& l = target->label;
        subscriptAllowed_ = !IsMeasureType(target);
        const std::string plain = l.text;
        // subscriptPos is the byte where the subscript starts, just after the opening mark. If
        // both marks were one byte long, as in A[1] with position 2, the main text would be A and
        // the subscript 1. The position is checked against the text length, since substr throws
        // beyond the end.
        if (l.hasSubscript && l.subscriptPos > 0 && static_cast<size_t>(l.subscriptPos) <= plain.size()) {
            const size_t open = SubscriptOpen.size(), close = SubscriptClose.size();
            const size_t pos = static_cast<size_t>(l.subscriptPos);
            mainText_ = plain.substr(0, pos >= open ? pos - open : 0);
            subscriptText_ = plain.substr(pos);
            if (subscriptText_.size() >= close &&
                subscriptText_.compare(subscriptText_.size() - close, close, SubscriptClose) == 0)
                subscriptText_.resize(subscriptText_.size() - close);
            useSubscript_ = true;
        } else if (l.hasSubscript) {
            // The label has markup but no usable subscript position, so this dialog can edit only
            // its plain text. The user must agree first; otherwise the dialog is marked not ready
            // and is never run.
            if (MessageDialog(HandleOf(parent), 0, kMathFormatLost, mbOk | mbCancel, 0, 0) != idOk) {
                ready_ = false;
                return;
            }
            mainText_ = plain;
        } else {
            mainText_ = plain;
        }
        if (main && sub) {
            fullEdit_ = main->geometry();
            narrowEdit_ = fullEdit_;
            // The main edit gives up the width of the subscript edit while that is shown, but
            // keeps at least one pixel.
            narrowEdit_.setWidth(std::max(1, fullEdit_.width() - sub->width()));
        }
        EnableItem(kSubscriptCheck, subscriptAllowed_);
        SetItemCheck(kSubscriptCheck, useSubscript_);
        if (main)
            main->setText(FromGbk(mainText_));
        if (sub && useSubscript_)
            sub->setText(FromGbk(subscriptText_));
        ShowSubscriptEdit(useSubscript_);
        if (auto* box = qobject_cast<QAbstractButton*>(subscriptBox))
            connect(box, &QAbstractButton::clicked, this, [this](bool on) { SubscriptClicked(on); });
    }
    LimitToGbk(main, static_cast<size_t>(limit));
    LimitToGbk(sub, static_cast<size_t>(limit / 2));
}

QLineEdit* RelabelDialog::MainEdit() const { return qobject_cast<QLineEdit*>(Control(kMainEdit)); }
QLineEdit* RelabelDialog::SubscriptEdit() const { return qobject_cast<QLineEdit*>(Control(kSubscriptEdit)); }

// Switches between the two layouts and moves the focus to the edit the user will want next.
// useSubscript_ is set even when an edit is missing, since Accept reads it.
void RelabelDialog::ShowSubscriptEdit(bool on)
{
    useSubscript_ = on;
    QLineEdit* main = MainEdit();
    QLineEdit* sub = SubscriptEdit();
    if (!main || !sub)
        return;
    if (on) {
        sub->show();
        main->setGeometry(narrowEdit_);
        main->deselect();
        sub->setFocus();
        sub->selectAll();
    } else {
        sub->hide();
        main->setGeometry(fullEdit_);
        main->update();
        main->setFocus();
        main->selectAll();
    }
}

// Moves the subscript text between the edits so that nothing typed is lost. With main A and
// subscript 12, switching off gives A12, and switching on again takes the 12 off the end. The main
// text must be longer than the subscript, so it is never left empty by this.
void RelabelDialog::SubscriptClicked(bool on)
{
    QLineEdit* main = MainEdit();
    QLineEdit* sub = SubscriptEdit();
    if (main && sub && !sub->text().isEmpty()) {
        const QString m = main->text(), s = sub->text();
        if (on) {
            if (m.size() > s.size() && m.endsWith(s))
                main->setText(m.left(m.size() - s.size()));
        } else {
            main->setText(m + s);
        }
    }
    ShowSubscriptEdit(on);
}

// Composes a label from the edits and stores it by one of three routes: table header, label only,
// or full change with style. Returns false with the dialog still open when the label cannot be
// composed, after an error message and a reset of the edits.
bool RelabelDialog::Accept()
{
    const bool table = IsTable(target_);
    const size_t limit = table ? kLabelTextMax - 1 : kLabelTextMax;
    // The edits hold at most their limit in characters; a text that is longer
    // in bytes is refused below rather than cut unseen.
    const std::string main = EditText(MainEdit(), 255);
    const std::string sub = EditText(SubscriptEdit(), 255);
    // Starts from the target's present label and works on a copy, so a refused text leaves the
    // object unchanged.
    ObjectLabel label = target_->label;
    int16_t length = 0;
    const bool subscript = useSubscript_ && !table;
    if (ComposeObjectLabel(target_, main, subscript ? sub : std::string_view(), subscript, label, length)) {
        if (table) {
            SetTableColumnHeader(target_, main.c_str(), style, styleMask, TableColumnPick);
        } else if (labelOnly_) {
            target_->label = label;
            target_->keepLabel = GetItemCheck(kKeepCheck) ? 1 : 0;
        } else {
            // The comparison must come before ApplyObjectLabel, while target_ still has its old
            // text. A label that was already kept stays kept; otherwise only a changed text makes
            // it so.
            target_->keepLabel = target_->keepLabel || std::strcmp(label.text, target_->label.text) != 0;
            ApplyObjectLabel(target_, label, style, styleMask);
            UpdateRecordingScript(target_, false);
        }
        return true;
    }
    QLineEdit* mainEdit = MainEdit();
    if (length == 0 || main.empty()) {
        if (mainEdit)
            mainEdit->setText(FromGbk(mainText_));
        ShowErrorMessage(kEmptyLabelError);
    } else {
        // The message names the first length that is too long, less the bytes the subscript marks
        // take up. For a limit of 20 and marks of one byte each it would say 21, or 19 with a
        // subscript.
        size_t n = limit + 1;
        if (subscript)
            n -= SubscriptOpen.size() + SubscriptClose.size();
        SetMessageParams(std::to_string(n));
        ShowErrorMessage(kTooLongError);
        std::string cut = main;
        CutGbkText(cut, limit);
        if (mainEdit)
            mainEdit->setText(FromGbk(cut));
    }
    // The subscript is emptied after either error, so the next try starts from the main text
    // alone.
    if (QLineEdit* s = SubscriptEdit())
        s->clear();
    if (mainEdit) {
        mainEdit->setFocus();
        mainEdit->selectAll();
    }
    return false;
}

void RelabelDialog::ButtonPressed(int32_t id)
{
    if (id == 1) {
        if (Accept())
            done(1);
        return;
    }
    if (id == kStyleButton) {
        // The style dialog gets target_ as the head of a chain. The link is cut for the call so
        // that the chain holds this one object, and is put back afterwards for whoever was using
        // it.
        GeoObject* next = target_->scratchNext;
        target_->scratchNext = nullptr;
        RunTextStyleDialog(this, style, styleMask, true, target_);
        target_->scratchNext = next;
        return;
    }
    TemplateDialog::ButtonPressed(id);
}

// Returns the dialog's result, 1 when the label was accepted. A null target, a missing resource or
// a refused loss of markup gives 2.
int RunRelabelDialog(GeoObject* target, bool labelOnly, bool showKeep, bool keepEnabled, bool keepState)
{
    if (!target)
        return 2;
    auto t = LoadDialogResource(147);
    if (!t)
        return 2;
    RelabelDialog dialog(Owner(), *t, target, labelOnly, showKeep, keepEnabled, keepState);
    if (!dialog.Ready())
        return 2;
    return ExecDialog(dialog);
}

// Math-format text ----------------------------------------------------------------------

MathTextDialog::MathTextDialog(QWidget* parent, const DialogTemplate& t, GeoObject* target, bool labelOnly)
    : TemplateDialog(parent, t, false, 145), target_(target), labelOnly_(labelOnly)
{
    // The kind is tested before AsText, so the object is read as a text only when it is one.
    isMeasurement_ = IsMeasureType(target) && target->kind == okText && AsText(target)->isMeasurement;
    savedLabel_ = target->label;
    savedStyle_ = target->textStyle;
    savedKeepLabel_ = target->keepLabel;
    PlaceBesideContent();
    QLineEdit* markup = MarkupEdit();
    QLineEdit* plain = PlainEdit();
    if (isMeasurement_ && !labelOnly) {
        const Measurement* m = AsMeasurement(target);
        savedLabelText_ = m->labelText;
        savedNameText_ = m->nameText;
        LimitToGbk(plain, 250);
        LimitToGbk(markup, 255);
        if (plain)
            plain->setText(FromGbk(savedLabelText_));
        if (markup)
            markup->setText(FromGbk(savedNameText_));
    } else {
        // In label-only mode a measurement is treated as a plain label too; clearing the flag
        // sends ApplyMathText and TakeBack down the label route.
        isMeasurement_ = false;
        if (savedLabel_.hasSubscript) {
            savedMarkupShown_ = savedLabel_.markup;
        } else {
            savedMarkupShown_ = savedLabel_.text;
            // Plain text has its braces escaped so that, read as markup, it still shows them as
            // characters. This shown form is kept for ApplyMathText, which compares against it to
            // see whether the user changed anything.
            EscapeMarkupBraces(savedMarkupShown_);
            CutGbkText(savedMarkupShown_, kLabelMarkupMax);
        }
        LimitToGbk(plain, kLabelTextMax);
        LimitToGbk(markup, kLabelMarkupMax);
        if (plain)
            plain->setText(FromGbk(savedLabel_.text));
        if (markup)
            markup->setText(FromGbk(savedMarkupShown_));
    }
    EnableItem(kApplyButton, !labelOnly);
}

QLineEdit* MathTextDialog::MarkupEdit() const { return qobject_cast<QLineEdit*>(Control(101)); }
QLineEdit* MathTextDialog::PlainEdit() const { return qobject_cast<QLineEdit*>(Control(102)); }

// Checks both texts before it touches the object, then applies them and leaves the dialog's state
// ready for TakeBack. False means nothing was changed by this call.
bool MathTextDialog::ApplyMathText()
{
    const std::string plain = EditText(PlainEdit(), 249);
    const std::string markup = EditText(MarkupEdit(), 254);
    int16_t errorPos = 0;
    if (!CheckMarkupSyntax(markup, errorPos)) {
        ShowErrorMessage(kMarkupError);
        if (QLineEdit* e = MarkupEdit()) {
            e->setFocus();
            // The error's byte offset as a position among the edit's characters.
            std::string before = markup.substr(0, std::min<size_t>(std::max<int16_t>(errorPos, 0), markup.size()));
            // A GBK character may take two bytes, so the offset is converted by decoding the text
            // before it: two double-byte characters and one letter are 5 bytes but cursor position
            // 3. The offset is clamped to the text first.
            e->setCursorPosition(static_cast<int>(FromGbk(before).size()));
        }
        return false;
    }
    if (plain.empty() || markup.empty()) {
        QApplication::beep();
        if (QLineEdit* e = markup.empty() ? MarkupEdit() : PlainEdit())
            e->setFocus();
        return false;
    }
    if (isMeasurement_) {
        // Markup is switched on only if the user changed it or it was on before, so accepting an
        // untouched plain name leaves it plain.
        const bool useMarkup = markup != savedNameText_ || savedLabel_.hasSubscript;
        ApplyMeasureFormat(target_, plain.c_str(), AsMeasurement(target_)->suffixText, markup.c_str(),
                           useMarkup ? 1 : 0, savedStyle_);
    } else {
        ObjectLabel label{};
        std::string p = plain, m = markup;
        CutGbkText(p, kLabelTextMax);
        CutGbkText(m, kLabelMarkupMax);
        // Copies the terminator as well, so the label's arrays need room for their maximum plus
        // one byte. The cuts above keep the texts within that.
        std::memcpy(label.text, p.c_str(), p.size() + 1);
        std::memcpy(label.markup, m.c_str(), m.size() + 1);
        // The old subscript position is valid only for the same plain text; after a change it
        // becomes 0, meaning none.
        label.subscriptPos = p == savedLabel_.text ? savedLabel_.subscriptPos : int16_t{0};
        label.hasSubscript = m != savedMarkupShown_ || savedLabel_.hasSubscript ? 1 : 0;
        if (labelOnly_)
            target_->label = label;
        else
            ApplyObjectLabel(target_, label, target_->textStyle, 231);
    }
    // From here on cancelling has something to undo.
    applied_ = true;
    if (!labelOnly_) {
        target_->keepLabel = 1;
        UpdateRecordingScript(target_, false);
    }
    return true;
}

// Puts back what the constructor saved, by the same route ApplyMathText used, and updates the
// recording script again so that it matches the object. Without an earlier apply it does nothing,
// and clearing applied_ makes a second call harmless.
void MathTextDialog::TakeBack()
{
    if (!applied_)
        return;
    if (labelOnly_)
        target_->label = savedLabel_;
    else if (isMeasurement_)
        ApplyMeasureFormat(target_, savedLabelText_.c_str(), AsMeasurement(target_)->suffixText,
                           savedNameText_.c_str(), savedLabel_.hasSubscript, savedStyle_);
    else
        ApplyObjectLabel(target_, savedLabel_, target_->textStyle, 231);
    if (!labelOnly_) {
        target_->keepLabel = savedKeepLabel_;
        UpdateRecordingScript(target_, false);
    }
    applied_ = false;
}

void MathTextDialog::ButtonPressed(int32_t id)
{
    switch (id) {
    // Apply shows the change and leaves the dialog open; button 1 applies and closes only if the
    // texts were accepted.
    case kApplyButton: ApplyMathText(); return;
    case 1:
        if (ApplyMathText())
            done(1);
        return;
    case 2: reject(); return;
    default: TemplateDialog::ButtonPressed(id);
    }
}

// Cancel, Esc and the close box all take back what Apply showed.
void MathTextDialog::reject()
{
    TakeBack();
    done(2);
}

int RunMathTextDialog(GeoObject* target, bool labelOnly)
{
    // Tables are turned away, because this dialog edits an object's label or a measurement's texts
    // and not column headers.
    if (!target || IsTable(target))
        return 2;
    auto t = LoadDialogResource(145);
    if (!t)
        return 2;
    MathTextDialog dialog(Owner(), *t, target, labelOnly);
    return ExecDialog(dialog) == 1 ? 1 : 2;
}

// Label sequence and label options -------------------------------------------------------

RelabelGroupDialog::RelabelGroupDialog(QWidget* parent, const DialogTemplate& t) : TemplateDialog(parent, t)
{
    Dravel& d = *CurrentDravel;
    hasSelection_ = d.selection != nullptr;
    helpContext = hasSelection_ ? 148 : 149;
    // The alphabet the letters button will choose until the user has used another one.
    savedAlphabet_ = CustomAlphabets ? laUpper : laClassString;
    PlaceBesideContent();
    LimitToGbk(FixedEdit(), kLabelTextMax);
    LimitToGbk(GrowthEdit(), 16);
    chooser_ = PopupButton::Attach(*this, kClassChooser);
    auto* exampleOld = Control(kExample);
    example_ = new DrawnBox(this, [this](DeviceContext& dc, int w, int h) {
        const DevRect r{0, 0, w, h};
        dc.SelectFont(DefaultStyleFont());
        dc.SelectPen(Pen::BlackPen());
        dc.SelectBrush(Brush::Solid(Rgb(192, 192, 192)));
        dc.Rectangle(r);
        dc.SetBkMode(BkMode::Transparent);
        dc.SetTextColour(Rgb(0, 0, 0));
        bool markup = false;
        // Leaves a margin of 10 on each side, the same 10 at which the text starts.
        const std::string text = BuildLabelExample(w - 20, &markup);
        const TextMetrics tm = GetFontMetrics(DefaultStyleFont());
        if (markup) {
            // Markup is placed by its baseline, plain text by its top. With height 40, ascent 12
            // and descent 4 the baseline is 24, so the text spans 12 to 28 and is centred like the
            // plain text.
            DevPoint origin{10, (h + tm.tmAscent - tm.tmDescent) / 2};
            DrawMarkupText(dc, text, origin);
        } else {
            dc.TextOut(DevPoint{10, (h - tm.tmHeight) / 2}, text);
        }
    });
    if (exampleOld)
        ReplaceControl(kExample, example_);
    style = Prefs.labelStyle;
    if (hasSelection_) {
        GeoObject* oldest = nullptr;
        bool anyHidden = false;
        uint8_t plural = 0;
        // Leaves oldest at the last object of the chain, which is the one AcceptSelection labels
        // first. Its style and label therefore start the sequence.
        for (GeoObject* o = d.selection; o; o = o->selNext) {
            ++objectCount_;
            MergeCommonType(o, commonType_, plural);
            anyHidden = anyHidden || !o->labelShown;
            oldest = o;
        }
        style = oldest->textStyle;
        SetItemCheck(kShowLabels, true);
        EnableItem(kShowLabels, anyHidden);
        ShowItemIf(kClassChooser, false);
        ShowItemIf(kAutoShow, false);
        const ObjectLabel& l = oldest->label;
        work_ = LabelClass{};
        work_.alphabet = laDigits;
        work_.nextNumber = 1;
        std::string prefix = l.text;
        uint8_t alphabet = laDigits;
        int32_t value = 0;
        // With a subscript, the part before it is the fixed part and the subscript is searched for
        // the number. If none is found, the sequence stays at digits from 1.
        if (l.subscriptPos > 0 && static_cast<size_t>(l.subscriptPos) <= prefix.size()) {
            work_.subscript = 1;
            std::string sub = prefix.substr(static_cast<size_t>(l.subscriptPos));
            if (sub.size() >= SubscriptClose.size() &&
                sub.compare(sub.size() - SubscriptClose.size(), SubscriptClose.size(), SubscriptClose) == 0)
                sub.resize(sub.size() - SubscriptClose.size());
            const size_t pos = static_cast<size_t>(l.subscriptPos);
            prefix = prefix.substr(0, pos >= SubscriptOpen.size() ? pos - SubscriptOpen.size() : 0);
            if (DetectLabelNumber(kSelectionClass, sub, alphabet, value)) {
                work_.alphabet = alphabet;
                work_.nextNumber = value;
            }
        } else {
            std::string whole = prefix;
            if (DetectLabelNumber(kSelectionClass, whole, alphabet, value)) {
                work_.alphabet = alphabet;
                work_.nextNumber = value;
                // A digit sequence keeps the text before its trailing digits as the fixed part, so
                // P12 leaves P. In another alphabet the whole label is the sequence value and no
                // fixed part remains.
                if (alphabet == laDigits) {
                    size_t end = prefix.size();
                    while (end > 1 && prefix[end - 1] >= '0' && prefix[end - 1] <= '9')
                        --end;
                    prefix.resize(end);
                } else {
                    prefix.clear();
                }
            }
        }
        // Leaves room for both subscript marks within kFixedPartMax, as FixedChanged does for
        // typed text.
        CutGbkText(prefix, kFixedPartMax - SubscriptOpen.size() - SubscriptClose.size());
        std::memcpy(work_.prefix, prefix.c_str(), prefix.size() + 1);
        classIndex_ = kSelectionClass;
        setWindowTitle(FromGbk(ResString(3104)));
        SetMessageParams(nullptr, std::to_string(objectCount_), LoadTypeName(commonType_, true));
        std::string heading = ResString(3106);
        SubstituteParams(heading);
        SetItemText(kHeading, heading);
    } else {
        ShowItemIf(kShowLabels, false);
        const bool empty = d.objects == nullptr;
        for (int c = 0; c < 5; ++c) {
            // A drawing without objects starts from the defaults, and one with objects from its
            // own classes. AcceptOptions writes back by the same test.
            classes_[c] = empty ? DefaultLabelClasses[c] : d.labelClasses[c];
            if (chooser_)
                chooser_->AddItem(LoadLabelClassTypeName(c), kClassItemBase + c);
        }
        // Only the first three classes have an automatic display setting, which is why Refresh
        // disables the box for the others.
        autoShow_[0] = Prefs.autoLabelPoints;
        autoShow_[1] = Prefs.autoLabelStraights;
        autoShow_[2] = Prefs.autoLabelCircles;
        if (chooser_) {
            chooser_->setText(FromGbk(LoadLabelClassTypeName(0)));
            connect(chooser_, &PopupButton::commandChosen, this, [this](int id) { ChooseClass(id - kClassItemBase); });
        }
        classIndex_ = 0;
        work_ = classes_[0];
        workAutoShow_ = autoShow_[0];
        setWindowTitle(FromGbk(ResString(3103)));
        SetItemText(kHeading, ResString(3105));
    }
    if (QLineEdit* e = FixedEdit())
        connect(e, &QLineEdit::textEdited, this, [this] { FixedChanged(); });
    if (QLineEdit* e = GrowthEdit())
        connect(e, &QLineEdit::textEdited, this, [this] { GrowthChanged(); });
    if (auto* r = qobject_cast<QAbstractButton*>(Control(kAlphaRadio)))
        connect(r, &QAbstractButton::clicked, this, [this] {
            if (updating_ || work_.alphabet != laDigits)
                return;
            // Letter sequences start at 0 and digit sequences at 1 when no earlier number is kept
            // for them.
            SwapSequenceNumber(0);
            work_.alphabet = savedAlphabet_;
            growthCleared_ = false;
            Refresh(true, true);
        });
    if (auto* r = qobject_cast<QAbstractButton*>(Control(kNumericRadio)))
        connect(r, &QAbstractButton::clicked, this, [this] {
            if (updating_ || work_.alphabet == laDigits)
                return;
            SwapSequenceNumber(1);
            // The letter alphabet is noted before it is overwritten, so that the letters button
            // can bring it back.
            savedAlphabet_ = work_.alphabet;
            work_.alphabet = laDigits;
            growthCleared_ = false;
            Refresh(true, true);
        });
    if (auto* b = qobject_cast<QAbstractButton*>(Control(kGrowthSubscript)))
        connect(b, &QAbstractButton::clicked, this, [this] {
            if (updating_)
                return;
            work_.subscript = work_.subscript ? 0 : 1;
            Refresh(false, false);
        });
    if (auto* b = qobject_cast<QAbstractButton*>(Control(kAutoShow)))
        connect(b, &QAbstractButton::clicked, this, [this](bool on) { workAutoShow_ = on ? 1 : 0; });
    Refresh(true, true);
    if (!work_.prefix[0])
        QTimer::singleShot(0, this, [this] {
            if (QLineEdit* e = GrowthEdit())
                e->setFocus();
        });
}

QLineEdit* RelabelGroupDialog::FixedEdit() const { return qobject_cast<QLineEdit*>(Control(kFixedEdit)); }
QLineEdit* RelabelGroupDialog::GrowthEdit() const { return qobject_cast<QLineEdit*>(Control(kGrowthEdit)); }

// Copies work_ into the controls and redraws the example. showNumber is false while the user's own
// text in the growth edit must stay, for instance when it has just been emptied. updating_ is set
// meanwhile so that the change handlers ignore anything this sets off.
void RelabelGroupDialog::Refresh(bool showNumber, bool focus)
{
    updating_ = true;
    QLineEdit* fixed = FixedEdit();
    QLineEdit* growth = GrowthEdit();
    // Written only when different, because setText moves the cursor to the end and clears the
    // edit's undo history.
    if (fixed && ToGbk(fixed->text()) != work_.prefix)
        fixed->setText(FromGbk(work_.prefix));
    SetItemCheck(kGrowthSubscript, work_.subscript != 0);
    EnableItem(kGrowthSubscript, work_.prefix[0] != 0);
    SetItemCheck(kNumericRadio, work_.alphabet == laDigits);
    SetItemCheck(kAlphaRadio, work_.alphabet != laDigits);
    if (!hasSelection_) {
        EnableItem(kAutoShow, classIndex_ < 3);
        SetItemCheck(kAutoShow, workAutoShow_ != 0);
    }
    if (showNumber && growth) {
        const std::string number = LabelNumberText(work_.nextNumber, work_.alphabet, classIndex_);
        if (ToGbk(growth->text()) != number)
            growth->setText(FromGbk(number));
    }
    if (growth) {
        if (focus) {
            growth->selectAll();
            growth->setFocus();
        } else {
            growth->end(false);
        }
    }
    if (example_)
        example_->update();
    updating_ = false;
}

// Takes the typed fixed part into work_. Text over the limit is cut, and Refresh then shows the
// shortened text. An empty part also switches the subscript off, in step with Refresh, which
// disables that box without a prefix.
void RelabelGroupDialog::FixedChanged()
{
    if (updating_)
        return;
    std::string text = ToGbk(FixedEdit()->text());
    CutGbkText(text, kFixedPartMax - SubscriptOpen.size() - SubscriptClose.size());
    if (!text.empty()) {
        if (text.find_first_of("{}") != std::string::npos)
            work_.prefixHasMarkup = 1;
    } else {
        work_.prefixHasMarkup = 0;
        work_.subscript = 0;
    }
    std::memcpy(work_.prefix, text.c_str(), text.size() + 1);
    Refresh(false, false);
}

// Reads the typed text as a sequence value, which may also change the alphabet. Text that cannot
// be read is replaced by the last good value, with an error message only the first time in this
// dialog.
void RelabelGroupDialog::GrowthChanged()
{
    if (updating_)
        return;
    std::string text = ToGbk(GrowthEdit()->text());
    if (text.empty()) {
        if (!growthCleared_) {
            growthCleared_ = true;
            // An emptied edit means the start of the sequence, 1 for digits and 0 for letters, and
            // is left empty for typing.
            work_.nextNumber = work_.alphabet == laDigits ? 1 : 0;
            Refresh(false, false);
        }
        return;
    }
    growthCleared_ = false;
    uint8_t alphabet = work_.alphabet;
    int32_t value = 0;
    if (DetectLabelNumber(classIndex_, text, alphabet, value)) {
        // Typing a value of the other kind acts like pressing its radio button: the number left
        // behind is saved so that the button can return to it. A change from one letter alphabet
        // to another saves nothing.
        if (alphabet != work_.alphabet) {
            if (alphabet == laDigits) {
                savedNumber_ = work_.nextNumber;
                savedAlphabet_ = work_.alphabet;
            } else if (work_.alphabet == laDigits) {
                savedNumber_ = work_.nextNumber;
            }
            work_.alphabet = alphabet;
        }
        work_.nextNumber = value;
        Refresh(true, false);
        return;
    }
    if (!errorShown_) {
        ShowErrorMessage(kGrowthError);
        errorShown_ = true;
    }
    Refresh(true, true);
}

// Exchanges the current number with the one kept for the other kind; 0x7FFFFFFF means none is kept
// yet. Going from digits at 5 to letters gives 0 and keeps 5, and going back gives 5 and keeps 0.
void RelabelGroupDialog::SwapSequenceNumber(int32_t start)
{
    const int32_t old = work_.nextNumber;
    work_.nextNumber = savedNumber_ == 0x7FFFFFFF ? start : savedNumber_;
    savedNumber_ = old;
}

void RelabelGroupDialog::ChooseClass(int c)
{
    if (c < 0 || c >= 5 || hasSelection_)
        return;
    if (chooser_)
        chooser_->setText(FromGbk(LoadLabelClassTypeName(c)));
    // The edits to the class being left are stored before the new one is loaded, so switching
    // classes loses nothing. The drawing itself changes only in AcceptOptions.
    if (classIndex_ >= 0 && classIndex_ < 5) {
        classes_[classIndex_] = work_;
        autoShow_[classIndex_] = workAutoShow_;
    }
    classIndex_ = c;
    work_ = classes_[c];
    workAutoShow_ = autoShow_[c];
    Refresh(true, true);
}

// Builds the sample line by making labels until the next would reach maxWidth. Returns markup if
// any label in it needs markup, else plain text, and tells the caller which through usedMarkup.
std::string RelabelGroupDialog::BuildLabelExample(int maxWidth, bool* usedMarkup) const
{
    // Labels are made from a copy, so drawing the example does not use up numbers of the real
    // sequence.
    LabelClass copy = work_;
    const int count = hasSelection_ ? objectCount_ : 1000;
    const LogFont font = DefaultStyleFont();
    std::string plain, markup;
    bool anyMarkup = false, stopped = false;
    for (int i = 0; i < count; ++i) {
        ObjectLabel l{};
        MakeClassLabel(l, copy, classIndex_);
        std::string ownMarkup = l.hasSubscript ? std::string(l.markup) : std::string(l.text);
        if (!l.hasSubscript)
            EscapeMarkupBraces(ownMarkup);
        const std::string sep = i == 0 ? std::string() : ResString(3107);
        // Both forms are built side by side, because one label with markup turns the whole line,
        // including the labels before it, into markup.
        const std::string nextPlain = plain + sep + l.text;
        const std::string nextMarkup = markup + sep + ownMarkup;
        const bool markupNow = anyMarkup || l.hasSubscript;
        int width = 0;
        if (markupNow) {
            int16_t above = 0, below = 0, w = 0;
            MeasureMarkupText(nextMarkup, above, below, w);
            width = w;
        } else {
            width = TextWidthOf(font, nextPlain);
        }
        // The first label is always kept, however wide. With a maximum of 180, a line of 170 that
        // would grow to 185 stays at 170.
        if (i > 0 && width >= maxWidth) {
            stopped = true;
            break;
        }
        plain = nextPlain;
        markup = nextMarkup;
        anyMarkup = markupNow;
    }
    if (stopped || !hasSelection_) {
        plain += ResString(3108);
        markup += ResString(3108);
    }
    if (usedMarkup)
        *usedMarkup = anyMarkup;
    return anyMarkup ? markup : plain;
}

// Gives each selected object the next label of the sequence, with the chosen style. The marks flag
// is saved and restored around the loop, and HiliteSelection is called on both sides of it; keep
// these in pairs.
void RelabelGroupDialog::AcceptSelection()
{
    Dravel& d = *CurrentDravel;
    HiliteSelection();
    const uint8_t marksWere = SelectionMarksHidden;
    SelectionMarksHidden = 1;
    std::vector<GeoObject*> order;
    for (GeoObject* o = d.selection; o; o = o->selNext)
        order.push_back(o);
    // Numbers are given from the end of the selection chain: for a chain C, B, A the first label
    // goes to A.
    std::reverse(order.begin(), order.end());
    bool anyHidden = false;
    const bool show = GetItemCheck(kShowLabels);
    for (GeoObject* o : order) {
        // Read before the label is applied, so it reflects the state the user saw.
        anyHidden = anyHidden || !o->labelShown;
        ObjectLabel l{};
        MakeClassLabel(l, work_, classIndex_);
        ApplyObjectLabel(o, l, style, styleMask);
        // A label the user gave stays with the object through later changes.
        o->keepLabel = 1;
        UpdateRecordingScript(o, true);
    }
    SelectionMarksHidden = marksWere;
    HiliteSelection();
    // This call toggles, so it is made only when the user asked for labels and at least one was
    // hidden.
    if (show && anyHidden)
        ToggleSelectionLabels();
}

void RelabelGroupDialog::AcceptOptions()
{
    Dravel& d = *CurrentDravel;
    // The class on display exists only in work_ until it is stored here; the others were stored by
    // ChooseClass.
    if (classIndex_ >= 0 && classIndex_ < 5) {
        classes_[classIndex_] = work_;
        autoShow_[classIndex_] = workAutoShow_;
    }
    for (int c = 0; c < 5; ++c) {
        d.labelClasses[c] = classes_[c];
        // While the drawing is still empty its classes also become the defaults, which the
        // constructor reads in the same case.
        if (!d.objects)
            DefaultLabelClasses[c] = classes_[c];
    }
    // The order matches the first three entries of autoShow_. Preferences are marked dirty only
    // when a flag really changes.
    uint8_t* flags[3] = {&Prefs.autoLabelPoints, &Prefs.autoLabelStraights, &Prefs.autoLabelCircles};
    for (int c = 0; c < 3; ++c)
        if (*flags[c] != autoShow_[c]) {
            *flags[c] = autoShow_[c];
            Prefs.dirty = 1;
        }
}

void RelabelGroupDialog::ButtonPressed(int32_t id)
{
    if (id == 1) {
        if (hasSelection_)
            AcceptSelection();
        else
            AcceptOptions();
        // The style becomes the preferred label style only when the mask is exactly 231 and the
        // font index and size are usable; a partial choice leaves the preference alone.
        if (styleMask == 231 && style.fontIndex >= 0 && style.pointSize > 0)
            Prefs.labelStyle = style;
        done(1);
        return;
    }
    if (id == kStyleButton) {
        GeoObject* chain = hasSelection_ ? SelectionAsChain(false) : nullptr;
        RunTextStyleDialog(this, style, styleMask, true, chain);
        return;
    }
    TemplateDialog::ButtonPressed(id);
}

int RunRelabelGroupDialog()
{
    // The dialog's constructor dereferences CurrentDravel, so this check must come first.
    if (!CurrentDravel)
        return 2;
    auto t = LoadDialogResource(148);
    if (!t)
        return 2;
    ResumeEditingAfterDialog = 1;
    RelabelGroupDialog dialog(Owner(), *t);
    return ExecDialog(dialog);
}

// Connects the dialogs to the code that asks for them; call it before any such request. The
// command route changes the object fully, while the relabel service edits only the label. Both
// services report true only for result 1.
void InstallLabelDialogs()
{
    DravelCommandHooks& d = GetDravelCommandHooks();
    d.runRelabelDialog = [](GeoObject* obj) { RunRelabelDialog(obj, false, false, false, false); };
    d.runRelabelGroupDialog = [] { RunRelabelGroupDialog(); };
    LabelDialogServices& s = GetLabelDialogServices();
    s.relabel = [](GeoObject& obj, bool showKeep, bool keepEnabled, bool keepChecked) {
        return RunRelabelDialog(&obj, true, showKeep, keepEnabled, keepChecked) == 1;
    };
    // An object outside the current drawing gets label-only mode, so no style or recording script
    // is touched for it.
    s.mathText = [](GeoObject& obj) { return RunMathTextDialog(&obj, !InCurrentDravel(&obj)) == 1; };
}

} // namespace vistrel
