/*
 * Runs the modal dialogs for plotting a measured value and for entering coordinate pairs, plus the
 * question about an invalid pair. The pairs live in rows_, and four visible lines of entries show
 * the window of rows that starts at topRow_. Text moves from an entry to rows_ when the focus
 * leaves it, when the list scrolls or on OK, so redrawing before that would lose typing. The last
 * row is the input row, and filling it adds another. busy_ keeps focus and scroll signals caused
 * by the code itself from being handled as user actions.
 */
#include "shell/win/graph_dialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "commands/equation_components.h"
#include "geometry/coordinate_systems.h"
#include "model/dravel.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/shell_hooks.h"
#include "platform/clipboard.h"
#include "render/number_format.h"
#include "shell/dravel_commands.h"
#include "shell/win/main_frame.h"
#include "shell/win/qt_text.h"

namespace vistrel {

namespace {

constexpr int32_t kHelpPlotMeasurements = 704;
constexpr int32_t kHelpPlotPoints = 705;

constexpr int32_t kValueText = 101;
constexpr int32_t kFirstChoice = 102;
constexpr int32_t kSecondChoice = 103;
// Ids are local to a dialog, so 103 can be the second choice in one and the fixed radio in the
// other.
constexpr int32_t kFixedRadio = 103;
constexpr int32_t kFreeRadio = 104;
constexpr int32_t kFirstHeading = 105;
constexpr int32_t kScrollBar = 107;
constexpr int32_t kFirstEntry = 108;
constexpr int32_t kFirstRowNumber = 116;
constexpr int32_t kPasteButton = 120;
constexpr int32_t kLeadingSentinel = 121;
constexpr int32_t kTrailingSentinel = 122;
constexpr int32_t kCorrect = 201;
constexpr int32_t kDelete = 202;
constexpr int32_t kInvalidMessage = 200;
constexpr int16_t kErrorSystemUndefined = 64;
constexpr int32_t kInvalidTexts = 399;   // + kind

// Tied to the layout: entries_ has 2 * 4 slots, and entry ids 108 to 115 run right up to the first
// row number at 116.
constexpr int kVisibleLines = 4;

QWidget* MainWindow() { return TheFrame(); }

// The default name stands in when there is no drawing, no coordinate system or no axis object.
std::string AxisLabelOf(bool isX)
{
    GeoObject* cs = CurrentDravel ? CurrentDravel->coordSystem : nullptr;
    GeoObject* axis = cs ? GetAxis(cs, isX) : nullptr;
    return axis ? std::string(axis->label.text) : AxisDefaultName(isX);
}

} // namespace

// Plot value -----------------------------------------------------------------------------

PlotValueDialog::PlotValueDialog(QWidget* parent, const DialogTemplate& t, const std::string& valueText, uint8_t& kind)
    : TemplateDialog(parent, t, false, kHelpPlotMeasurements), kind_(kind)
{
    PlaceBesideContent();
    // Kept for the dialog's life, so that ButtonPressed reads the two choices the same way their
    // captions were written.
    polar_ = CurrentDravel && CurrentDravel->polarGrid;
    if (polar_) {
        SetItemText(kFirstChoice, ResString(3300));
        SetItemText(kSecondChoice, ResString(3301));
    } else {
        SetItemText(kFirstChoice, ResString(3296) + AxisLabelOf(true) + ResString(3297));
        SetItemText(kSecondChoice, ResString(3298) + AxisLabelOf(false) + ResString(3299));
    }
    SetItemCheck(kFirstChoice, true);
    // The parameters must be set before SubstituteParams runs. The text comes from the template,
    // which still holds the placeholders.
    SetMessageParams(valueText);
    const DialogControl* c = t.Find(kValueText);
    std::string text = c ? c->text : std::string();
    SubstituteParams(text);
    SetItemText(kValueText, text);
}

void PlotValueDialog::ButtonPressed(int32_t id)
{
    // The caller's kind is written on OK alone; other buttons leave it untouched.
    if (id == 1) {
        const bool first = GetItemCheck(kFirstChoice);
        if (polar_)
            kind_ = first ? ckPlotRadius : ckPlotDirection;
        else
            kind_ = first ? ckPlotX : ckPlotY;
    }
    TemplateDialog::ButtonPressed(id);
}

// A missing resource gives the same false as Cancel, with kind unchanged.
bool RunPlotValueDialog(const std::string& valueText, uint8_t& kind)
{
    auto t = LoadDialogResource(142);
    if (!t)
        return false;
    PlotValueDialog dialog(MainWindow(), *t, valueText, kind);
    return ExecDialog(dialog) == 1;
}

// Plot points ----------------------------------------------------------------------------

PointEntryEdit::PointEntryEdit(PlotPointsDialog* dialog, float limit, char decimalSeparator)
    : NumberEdit(dialog, static_cast<int>(kPointEntryLength), limit, decimalSeparator), dialog_(dialog)
{
    setAlignment(Qt::AlignCenter);
}

// When the clipboard holds no pairs, PasteNumberPairs returns false and the key goes on to
// NumberEdit as an ordinary paste.
void PointEntryEdit::keyPressEvent(QKeyEvent* event)
{
    // Into an empty dialog a paste takes every pair of the clipboard; else
    // it is the field's own.
    if (event->matches(QKeySequence::Paste) && dialog_->Rows().LastRow() == 0 && dialog_->PasteNumberPairs(true)) {
        event->accept();
        return;
    }
    NumberEdit::keyPressEvent(event);
}

PlotPointsDialog::PlotPointsDialog(QWidget* parent, const DialogTemplate& t, bool polar, bool free)
    : TemplateDialog(parent, t, false, kHelpPlotPoints), polar_(polar), startFree_(free)
{
    separator_ = DecimalSeparator;
    for (int i = 0; i < 2 * kVisibleLines; ++i) {
        // In polar form theta has no bound.
        const float limit = polar && i % 2 == 1 ? 0.0f : static_cast<float>(kPointValueBound);
        entries_[i] = new PointEntryEdit(this, limit, separator_);
        ReplaceControl(kFirstEntry + i, entries_[i]);
    }
    scroll_ = qobject_cast<QScrollBar*>(Control(kScrollBar));
    if (scroll_)
        connect(scroll_, &QScrollBar::valueChanged, this, [this](int v) { ScrollTo(v); });
    for (int i = 0; i < kVisibleLines; ++i)
        if (auto* number = qobject_cast<QLineEdit*>(Control(kFirstRowNumber + i))) {
            // The row numbers are line edits too, so they are kept out of the tab order and cannot
            // take the focus from the entries.
            number->setEnabled(false);
            number->setAlignment(Qt::AlignRight);
            number->setFocusPolicy(Qt::NoFocus);
        }
    for (int32_t id : {kFirstHeading, kFirstHeading + 1})
        if (auto* heading = qobject_cast<QLabel*>(Control(id)))
            heading->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // This signal covers the whole application, so FocusChanged must sort out moves that do not
    // concern the entries.
    focusConnection_ = connect(qApp, &QApplication::focusChanged, this,
                               [this](QWidget* old, QWidget* now) { FocusChanged(old, now); });
}

// Disconnected before the members go: destroying the child widgets can still move the focus, and
// the handler would then use a partly destroyed dialog.
PlotPointsDialog::~PlotPointsDialog() { disconnect(focusConnection_); }

void PlotPointsDialog::showEvent(QShowEvent* event)
{
    TemplateDialog::showEvent(event);
    // A dialog can be shown more than once; a second Setup would add the table's rows again.
    if (!setUp_) {
        setUp_ = true;
        Setup();
    }
}

void PlotPointsDialog::Setup()
{
    // Held until the controls are filled, so that focus changes on the way do not store half-built
    // entries.
    busy_ = true;
    PlaceBesideContent();
    ShowItemIf(kScrollBar, false);
    for (int line = 1; line < kVisibleLines; ++line)
        ShowLine(line, false);
    SetItemCheck(startFree_ ? kFreeRadio : kFixedRadio, true);
    if (polar_) {
        std::string r, theta;
        GetComponentName(3, r, false);
        GetComponentName(4, theta, false);
        SetItemText(kFirstHeading, r);
        SetItemText(kFirstHeading + 1, theta);
    } else {
        SetItemText(kFirstHeading, AxisLabelOf(true));
        SetItemText(kFirstHeading + 1, AxisLabelOf(false));
    }
    // A selected table of two values fills the rows.
    GeoObject* newest = CurrentDravel ? CurrentDravel->selection : nullptr;
    if (newest && newest->kind == okTable && AsTable(newest)->columnCount == 2)
        if (auto& f = GetPlotPointsServices().tableEntryTexts)
            for (const auto& entry : f(newest)) {
                // Each pair goes into the input row, and AddPointRow then opens an empty one below
                // it. The loop ends when no more rows fit.
                rows_.SetText(rows_.LastRow(), 0, entry[0]);
                rows_.SetText(rows_.LastRow(), 1, entry[1]);
                if (!AddPointRow())
                    break;
            }
    ShowPointRows();
    // Just a probe, nothing is pasted. It also fails when a table has filled the rows, since
    // pasting needs an empty dialog.
    if (!PasteNumberPairs(false))
        EnableItem(kPasteButton, false);
    GeoObject* cs = CurrentDravel ? CurrentDravel->coordSystem : nullptr;
    // Free points need a defined coordinate system, so the fixed choice overrides startFree_ here.
    if (!cs || !cs->defined) {
        EnableItem(kFreeRadio, false);
        SetItemCheck(kFixedRadio, true);
    }
    busy_ = false;
    // The focus starts on the input row.
    FocusPointEntry(rows_.LastRow(), 0);
}

int PlotPointsDialog::EntryIndexOf(const QWidget* w) const
{
    for (int i = 0; i < 2 * kVisibleLines; ++i)
        if (entries_[i] == w)
            return i;
    return -1;
}

void PlotPointsDialog::ShowLine(int line, bool show)
{
    ShowItemIf(kFirstEntry + 2 * line, show);
    ShowItemIf(kFirstEntry + 2 * line + 1, show);
    ShowItemIf(kFirstRowNumber + line, show);
}

// Overwrites the entries with rows_, so text typed into an entry must have been stored first.
// Lines past the last row are emptied but still numbered; ShowLine decides whether they are
// visible.
void PlotPointsDialog::ShowPointRows()
{
    for (int line = 0; line < kVisibleLines; ++line) {
        const int32_t row = topRow_ + line;
        const bool has = row <= rows_.LastRow();
        for (int column = 0; column < 2; ++column)
            entries_[2 * line + column]->setText(has ? FromGbk(rows_.Row(row)[column]) : QString());
        SetItemText(kFirstRowNumber + line, IntToText(row + 1));
    }
}

void PlotPointsDialog::UpdateScrollRange()
{
    if (!scroll_)
        return;
    // Changing the range or value can emit valueChanged and so call ScrollTo. The old flag is put
    // back, not cleared, because callers may still be relying on it.
    const bool was = busy_;
    busy_ = true;
    // The largest value is the top row that puts the last row on the bottom line: with rows 0 to 5
    // it is 5 - 3 = 2.
    scroll_->setRange(0, std::max(0, rows_.LastRow() - (kVisibleLines - 1)));
    scroll_->setPageStep(kVisibleLines);
    scroll_->setValue(topRow_);
    busy_ = was;
}

// Adds an empty input row and brings it into view; false, with a beep, when rows_ takes no more.
bool PlotPointsDialog::AddPointRow()
{
    if (!rows_.Add()) {
        QApplication::beep();
        return false;
    }
    const int32_t last = rows_.LastRow();
    // The dialog now has a filled row, and PasteNumberPairs accepts an empty one only.
    if (last == 1)
        EnableItem(kPasteButton, false);
    if (last < kVisibleLines) {
        ShowLine(last, true);
        SetItemText(kFirstRowNumber + last, IntToText(last + 1));
        return true;
    }
    if (last == kVisibleLines)
        ShowItemIf(kScrollBar, true);
    // Puts the new row on the bottom line: when last is 4, topRow_ becomes 1 and rows 1 to 4 show.
    topRow_ = last - (kVisibleLines - 1);
    ShowPointRows();
    UpdateScrollRange();
    return true;
}

void PlotPointsDialog::DeletePointRow(int32_t row)
{
    if (row == rows_.LastRow()) {
        // The input row stays; only its texts go.
        rows_.SetText(row, 0, "");
        rows_.SetText(row, 1, "");
        ShowPointRows();
        return;
    }
    rows_.Delete(row);
    const int32_t last = rows_.LastRow();
    for (int line = last + 1; line < kVisibleLines; ++line)
        ShowLine(line, false);
    if (last < kVisibleLines)
        ShowItemIf(kScrollBar, false);
    // Keeps the window full after the list shrinks. With topRow_ 3 and last now 5, the bottom line
    // would be row 6, so the window moves up to rows 2 to 5.
    if (topRow_ > 0 && last < topRow_ + (kVisibleLines - 1))
        --topRow_;
    ShowPointRows();
    UpdateScrollRange();
}

// Out-of-range positions are clamped. Because busy_ is set, the entry losing the focus is not
// stored here; callers must have done that already.
void PlotPointsDialog::FocusPointEntry(int32_t row, int column)
{
    row = std::clamp(row, 0, rows_.LastRow());
    column = std::clamp(column, 0, 1);
    const bool was = busy_;
    busy_ = true;
    if (row < topRow_ || row > topRow_ + (kVisibleLines - 1)) {
        // Scrolls no further than needed: a row above the window becomes the top line, one below
        // it the bottom line. Row 7 gives topRow_ 4.
        topRow_ = row < topRow_ ? row : row - (kVisibleLines - 1);
        ShowPointRows();
        UpdateScrollRange();
    }
    PointEntryEdit* e = entries_[2 * (row - topRow_) + column];
    e->setFocus(Qt::OtherFocusReason);
    e->selectAll();
    focusRow_ = row;
    busy_ = was;
}

void PlotPointsDialog::ScrollTo(int32_t v)
{
    if (busy_)
        return;
    v = std::clamp(v, 0, std::max(0, rows_.LastRow() - (kVisibleLines - 1)));
    if (v == topRow_)
        return;
    busy_ = true;
    // The focused entry is saved before the redraw, which would otherwise replace its text with
    // the older one in rows_.
    const int index = EntryIndexOf(focusWidget());
    int start = 0, length = 0;
    if (index >= 0) {
        PointEntryEdit* e = entries_[index];
        rows_.SetText(topRow_ + index / 2, index % 2, ToGbk(e->text()));
        start = e->selectionStart();
        length = static_cast<int>(e->selectedText().size());
    }
    const int32_t old = topRow_;
    topRow_ = v;
    UpdateScrollRange();
    ShowPointRows();
    if (index >= 0) {
        // The entry keeps its row: its line moves with the list.
        const int line = index / 2 + old - v;
        const int kept = std::clamp(line, 0, kVisibleLines - 1);
        PointEntryEdit* e = entries_[2 * kept + index % 2];
        e->setFocus(Qt::OtherFocusReason);
        // The old selection is meaningful in the same row only. selectionStart is -1 when nothing
        // was selected, and then the whole text is selected.
        if (kept == line && start >= 0)
            e->setSelection(start, length);
        else
            e->selectAll();
    }
    busy_ = false;
}

// Stores the entry being left first and then handles the sentinels, the controls that catch
// tabbing past either end of the entries.
void PlotPointsDialog::FocusChanged(QWidget* old, QWidget* now)
{
    if (busy_ || !setUp_ || !isVisible())
        return;
    busy_ = true;
    const int left = EntryIndexOf(old);
    if (left >= 0)
        PointEntryLeft(left, now);
    if (now == Control(kLeadingSentinel) || now == Control(kTrailingSentinel)) {
        // PointEntryLeft may already have moved the focus elsewhere, and acting on the sentinel
        // then would move it a second time.
        if (QApplication::focusWidget() == now)
            SentinelFocused(now);
    } else if (qobject_cast<QLineEdit*>(now)) {
        pendingEntry_ = 0;
    }
    busy_ = false;
}

// Stores the text of the entry just left. Text in the input row turns it into a normal row with a
// new input row below; otherwise a move to a sentinel is noted for SentinelFocused.
void PlotPointsDialog::PointEntryLeft(int index, QWidget* now)
{
    const int line = index / 2, column = index % 2;
    const int32_t row = topRow_ + line;
    focusRow_ = row;
    rows_.SetText(row, column, ToGbk(entries_[index]->text()));
    pendingEntry_ = 0;
    const bool toSentinel = now == Control(kLeadingSentinel) || now == Control(kTrailingSentinel);
    const auto& texts = rows_.Row(row);
    if (row == rows_.LastRow() && (!texts[0].empty() || !texts[1].empty())) {
        AddPointRow();
        const auto& kept = rows_.Row(row);
        // AddPointRow may have scrolled, so the widget that received the focus can now show
        // another row. The target is therefore chosen by row: first a column still empty, then the
        // place the user was tabbing to.
        if (kept[0].empty())
            FocusPointEntry(row, 0);
        else if (kept[1].empty())
            FocusPointEntry(row, 1);
        else if (now == Control(kTrailingSentinel) && column == 1)
            FocusPointEntry(row + 1, 0);
        else if (column == 0 && now == entries_[index + 1])
            FocusPointEntry(row, 1);
    } else if (toSentinel) {
        // Tells SentinelFocused which entry the user came from, which separates tabbing off the
        // edge from reaching the sentinel from elsewhere.
        pendingEntry_ = kFirstEntry + index;
    }
}

void PlotPointsDialog::SentinelFocused(QWidget* now)
{
    const int32_t last = rows_.LastRow();
    if (now == Control(kTrailingSentinel)) {
        const int visible = std::min(last + 1, kVisibleLines);
        // With two visible lines the last entry has id 108 + 2 * 2 - 1 = 111. Coming from any
        // other control means entering the list backwards, so the last row's second column gets
        // the focus.
        if (pendingEntry_ != kFirstEntry + 2 * visible - 1)
            FocusPointEntry(last, 1);
        else if (last < topRow_ + kVisibleLines) {
            if (QWidget* ok = Control(1))
                ok->setFocus(Qt::TabFocusReason);
        } else {
            // More rows lie below, so the tab goes to the next one and scrolls the list by a line.
            FocusPointEntry(topRow_ + kVisibleLines, 0);
        }
    } else {
        // The mirror case: from outside the focus goes to the first entry. From the top-left entry
        // it goes to the checked radio, or to the row above when the list is scrolled.
        if (pendingEntry_ != kFirstEntry)
            FocusPointEntry(0, 0);
        else if (topRow_ == 0) {
            if (QWidget* radio = Control(GetItemCheck(kFreeRadio) ? kFreeRadio : kFixedRadio))
                radio->setFocus(Qt::BacktabFocusReason);
        } else {
            FocusPointEntry(topRow_ - 1, 1);
        }
    }
    pendingEntry_ = 0;
}

// Pressing Enter can trigger OK without moving the focus, so the text of the current entry may not
// have reached rows_ yet.
void PlotPointsDialog::StoreFocusedEntry()
{
    // The dialog's own focus: it may not be the active window just now.
    const int index = EntryIndexOf(focusWidget());
    if (index >= 0)
        rows_.SetText(topRow_ + index / 2, index % 2, ToGbk(entries_[index]->text()));
}

bool PlotPointsDialog::PasteNumberPairs(bool commit)
{
    if (rows_.LastRow() != 0)
        return false;
    const std::optional<std::string> text = CurrentClipboard().GetText();
    if (!text)
        return false;
    const auto pairs = ReadNumberPairs(*text, !commit, separator_);
    if (pairs.empty())
        return false;
    // The probe ends here, before any row or control is changed.
    if (!commit)
        return true;
    const bool was = busy_;
    busy_ = true;
    for (const auto& pair : pairs) {
        rows_.SetText(rows_.LastRow(), 0, pair[0]);
        rows_.SetText(rows_.LastRow(), 1, pair[1]);
        if (!AddPointRow())
            break;
    }
    ShowPointRows();
    // busy_ is still set, so this move does not run PointEntryLeft on the entry that loses the
    // focus.
    if (QWidget* ok = Control(1))
        ok->setFocus(Qt::OtherFocusReason);
    busy_ = was;
    return true;
}

// Meant to run twice: without commit it asks about each invalid row and changes no drawing, with
// commit it skips invalid rows and plots the rest.
bool PlotPointsDialog::CheckPointRows(bool commit)
{
    const bool free = GetItemCheck(kFreeRadio);
    std::vector<std::pair<float, float>> points;
    for (int32_t r = 0; r <= rows_.LastRow();) {
        const PointRowCheck c = CheckPointRow(rows_.Row(r), polar_, separator_);
        // The empty input row is no mistake, so it ends the check without a question.
        if (!commit && r == rows_.LastRow() && c.empty)
            break;
        if (c.valid || commit) {
            if (c.valid && commit) {
                if (polar_) {
                    // Points are plotted in rectangular form: radius 2 at a right angle becomes
                    // about (0, 2).
                    const double theta = UnitsToAngle(c.second);
                    points.emplace_back(static_cast<float>(c.first * std::cos(theta)),
                                        static_cast<float>(c.first * std::sin(theta)));
                } else {
                    points.emplace_back(static_cast<float>(c.first), static_cast<float>(c.second));
                }
            }
            ++r;
            continue;
        }
        FocusPointEntry(r, c.column);
        const std::string column = GetItemText(kFirstHeading + c.column);
        // Any answer other than kCorrect deletes the row. Deleting the input row just clears it,
        // so the next round finds it empty and the loop ends.
        if (RunInvalidEntryDialog(this, r + 1, c.kind, column, FormatReal(0, kPointValueBound)) == kCorrect) {
            FocusPointEntry(r, c.column);
            return false;
        }
        // The row that moves into place r is checked next.
        DeletePointRow(r);
    }
    if (commit && !points.empty()) {
        DeselectAll();
        GeoObject* last = nullptr;
        PlotPoints(polar_, free, points, last);
    }
    return true;
}

void PlotPointsDialog::ButtonPressed(int32_t id)
{
    if (id == kPasteButton) {
        PasteNumberPairs(true);
        return;
    }
    if (id == 1) {
        StoreFocusedEntry();
        // The plotting pass runs after the checking pass has succeeded; a row to correct returns
        // early and keeps the dialog open.
        if (!CheckPointRows(false) || !CheckPointRows(true))
            return;
    }
    TemplateDialog::ButtonPressed(id);
}

int RunPlotPointsDialog()
{
    Dravel* d = CurrentDravel;
    if (!d)
        return 0;
    auto t = LoadDialogResource(140);
    if (!t)
        return 0;
    // May change the drawing's coordinate system, so coordSystem is read afterwards.
    EnsureCoordinateSystem(false, nullptr, nullptr);
    if (!d->coordSystem)
        return 0;
    // The dialog still opens after this message, with Setup disabling the free choice.
    if (!d->coordSystem->defined)
        ShowErrorMessage(kErrorSystemUndefined);
    // Holding Shift while the dialog opens preselects free points.
    PlotPointsDialog dialog(MainWindow(), *t, d->polarGrid != 0, ShiftDown != 0);
    return ExecDialog(dialog);
}

// Invalid entry --------------------------------------------------------------------------

namespace {

class InvalidEntryDialog : public TemplateDialog {
public:
    InvalidEntryDialog(QWidget* parent, const DialogTemplate& t) : TemplateDialog(parent, t, false, kHelpPlotPoints) {}

protected:
    void ButtonPressed(int32_t id) override
    {
        // Both answers close the dialog with their own id as the result, which CheckPointRows
        // compares with kCorrect.
        if (id == kCorrect || id == kDelete)
            done(id);
        else
            TemplateDialog::ButtonPressed(id);
    }
};

} // namespace

int RunInvalidEntryDialog(QWidget* plotPoints, int pointNumber, int kind, const std::string& columnName,
                          const std::string& boundText)
{
    auto t = LoadDialogResource(141);
    if (!t)
        return 0;
    InvalidEntryDialog dialog(plotPoints, *t);
    dialog.PlaceBesideContent();
    // Below the rows' dialog when the screen has room, else beside it.
    if (plotPoints && plotPoints->screen()) {
        const QRect desk = plotPoints->screen()->availableGeometry();
        const QRect p = plotPoints->frameGeometry();
        const int w = dialog.width(), h = dialog.height();
        // QRect's bottom is the last pixel inside, hence the + 1. With a desktop bottom of 1079, a
        // parent bottom of 799 and a height of 200, 1080 >= 1000 holds and the dialog goes below.
        if (desk.bottom() + 1 >= p.bottom() + 1 + h)
            dialog.move(p.left(), p.bottom() + 1 + 5);
        else if (desk.right() + 1 < p.right() + 1 + w) {
            // With no room on the left either, the dialog keeps the position PlaceBesideContent
            // gave it.
            if (p.left() - w >= desk.left())
                dialog.move(p.left() - w - 5, p.bottom() + 1 - h);
        } else {
            dialog.move(p.right() + 1 + 5, p.bottom() + 1 - h);
        }
    }
    SetMessageParams(columnName, IntToText(pointNumber), boundText);
    // Kind 1 reads string 400 and kind 2 string 401; the parameters set just before fill in the
    // heading, point number and bound.
    std::string text = ResString(kInvalidTexts + kind);
    SubstituteParams(text);
    dialog.SetItemText(kInvalidMessage, text);
    return ExecDialog(dialog);
}

void InstallGraphDialogs()
{
    GetGraphServices().runPlotValueDialog = RunPlotValueDialog;
    // The wrapper drops the dialog's result, which this hook does not use.
    GetDravelCommandHooks().runPlotPointsDialog = [] { RunPlotPointsDialog(); };
}

} // namespace vistrel
