/*
 * Builds the two dialogs on templates loaded from the resources and runs them over the main frame.
 * Defining writes the name straight into the caller's CustomTransformation, and only after it has
 * passed the check in CanClose. Deleting changes nothing itself: it answers an index into the
 * current drawing's linked list of definitions, counted from the head. Text is held as GBK and
 * converted where it meets a Qt control, so the limits on names count bytes, not characters.
 */
#include "shell/win/custom_transform_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "commands/custom_transformations.h"
#include "model/dravel.h"
#include "model/messages.h"
#include "render/auto_labels.h"
#include "shell/win/main_frame.h"
#include "shell/win/qt_text.h"

namespace vistrel {

namespace {

constexpr int kMaxListLines = 10;
constexpr size_t kMaxNameBytes = 32;

// Replaces each "^0" with value: "^0 steps" and "3" give "3 steps". The scan moves by whole GBK
// characters, because the second byte of one can equal '^' and would be taken for the start of a
// mark.
std::string Substituted(std::string text, const std::string& value)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '^' && i + 1 < text.size() && text[i + 1] == '0') {
            out += value;
            i += 2;
            continue;
        }
        const size_t n = GbkCharLength(text, i);
        out.append(text, i, n);
        i += n;
    }
    return out;
}

// Names compare without regard to case, up to a tab.
std::string NameKey(const char* name)
{
    std::string s(name, strnlen(name, 32));
    if (const size_t tab = s.find('\t'); tab != std::string::npos)
        s.resize(tab);
    // The cast matters: GBK bytes above 127 are negative in a signed char, and tolower is
    // undefined for such values.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

QWidget* Owner() { return TheFrame(); }

} // namespace

std::vector<std::string> TransformStepLines(const CustomTransformation& definition)
{
    std::vector<std::string> lines;
    const int n = definition.stepCount;
    auto line = [&](int s) { lines.push_back(TransformationStepText(definition.steps()[s], s + 1)); };
    if (n <= kMaxListLines) {
        for (int s = 0; s < n; ++s)
            line(s);
    } else {
        // Twelve steps give steps 1 to 8, the resource line and step 12, which makes ten lines
        // again; the last step keeps its real number.
        for (int s = 0; s < 8; ++s)
            line(s);
        lines.push_back(ResString(36));
        line(n - 1);
    }
    return lines;
}

// The step list -------------------------------------------------------------------------

TransformStepList::TransformStepList(QWidget* parent, std::vector<std::string> lines)
    : QWidget(parent), lines_(std::move(lines))
{
}

int TransformStepList::LineHeight() const
{
    const QFontMetrics m(font());
    return m.height() + m.leading();
}

void TransformStepList::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(192, 192, 192));
    QPen dotted(Qt::black);
    dotted.setStyle(Qt::DotLine);
    p.setPen(dotted);
    // A one-pixel outline is drawn at the rectangle's right and bottom edges, so it is shrunk by
    // one to stay inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(Qt::black);
    const int h = LineHeight();
    for (size_t i = 0; i < lines_.size(); ++i)
        p.drawText(QRect(4, 1 + static_cast<int>(i) * h, width() - 8, h), Qt::AlignLeft | Qt::AlignVCenter,
                   FromGbk(lines_[i]));
}

// Define --------------------------------------------------------------------------------

DefineTransformationDialog::DefineTransformationDialog(QWidget* parent, const DialogTemplate& t,
                                                       CustomTransformation& definition)
    : TemplateDialog(parent, t, false, 513), definition_(definition)
{
    const std::string count = std::to_string(definition.stepCount);
    name_ = qobject_cast<QLineEdit*>(Control(104));
    if (name_) {
        std::string text = Substituted(t.Find(104) ? t.Find(104)->text : std::string(), count);
        CutGbkText(text, kMaxNameBytes);
        name_->setText(FromGbk(text));
        // At most 32 bytes of the program's text, never half a character.
        connect(name_, &QLineEdit::textEdited, this, [this](const QString& typed) {
            std::string gbk = ToGbk(typed);
            if (gbk.size() <= kMaxNameBytes)
                return;
            CutGbkText(gbk, kMaxNameBytes);
            name_->setText(FromGbk(gbk));
            QApplication::beep();
        });
    }
    SetItemText(105, Substituted(ResString(definition.stepCount == 1 ? 38 : 39), count));
    list_ = new TransformStepList(this, TransformStepLines(definition));
    // From here on Control(102) is the step list, which the loop below relies on when it stretches
    // the item.
    ReplaceControl(102, list_);
    list_->show();
    // The list grows by a line per step up to ten; what lies below moves down.
    const int lines = std::min<int>(kMaxListLines, static_cast<int>(list_->Lines().size()));
    // Room for the further lines, plus what the first line lacks in the template's height with one
    // pixel above and below. Three lines of 16 in a list 12 high give 2 * 16 + (16 - 12 + 2) = 38,
    // and the list ends up 50 high, which is 3 * 16 + 2.
    const int grow = std::max(0, lines - 1) * list_->LineHeight() + std::max(0, list_->LineHeight() - list_->height() + 2);
    if (grow > 0) {
        setFixedSize(width(), height() + grow);
        for (int32_t id : {101, 102})
            if (QWidget* w = Control(id))
                w->resize(w->width(), w->height() + grow);
        for (int32_t id : {107, 1, 2, 998})
            if (QWidget* w = Control(id))
                w->move(w->x(), w->y() + grow);
    }
    PlaceBesideContent();
    if (name_) {
        name_->setFocus();
        name_->selectAll();
    }
}

// Checks the name and, when it passes, stores it in the definition. A name is refused when it is
// empty or when its NameKey equals that of a definition in the current drawing, so "Turn" and
// "turn" clash. The new definition must not be in that list yet, since meeting it there also
// refuses the name.
bool DefineTransformationDialog::CanClose()
{
    std::string name = name_ ? ToGbk(name_->text()) : std::string();
    CutGbkText(name, kMaxNameBytes);
    bool unique = !name.empty();
    const std::string key = NameKey(name.c_str());
    for (const CustomTransformation* t = CurrentDravel ? CurrentDravel->customTransforms : nullptr; t && unique;
         t = t->next)
        unique = t != &definition_ && NameKey(t->name) != key;
    if (!unique) {
        QApplication::beep();
        QApplication::beep();
        // An empty name gets the beeps alone; the message is for a name already taken.
        if (!name.empty())
            MessageDialog(HandleOf(this), 1646, 1647, mbOk, 0, 0);
        if (name_) {
            name_->setFocus();
            name_->selectAll();
        }
        return false;
    }
    // The whole field is cleared first, so nothing of a longer earlier name remains behind a
    // shorter one.
    std::memset(definition_.name, 0, sizeof definition_.name);
    std::memcpy(definition_.name, name.data(), name.size());
    return true;
}

void DefineTransformationDialog::ButtonPressed(int32_t id)
{
    if (id == 1) {
        // A refused name leaves the dialog open with the name selected for retyping; other
        // buttons, Cancel among them, skip the check.
        if (CanClose())
            done(1);
        return;
    }
    TemplateDialog::ButtonPressed(id);
}

// Delete --------------------------------------------------------------------------------

DeleteTransformationDialog::DeleteTransformationDialog(QWidget* parent, const DialogTemplate& t)
    : TemplateDialog(parent, t, false, 514)
{
    names_ = qobject_cast<QComboBox*>(Control(103));
    // Each name goes in at the top, from the newest: the list shows the oldest first.
    for (const CustomTransformation* d = CurrentDravel ? CurrentDravel->customTransforms : nullptr; d; d = d->next) {
        if (names_)
            names_->insertItem(0, FromGbk(std::string(d->name, strnlen(d->name, sizeof d->name))));
        ++count_;
    }
    // The combo box keeps its current item while others are inserted above it, which would leave
    // the newest chosen; this picks the oldest, at the top.
    if (names_ && count_ > 0)
        names_->setCurrentIndex(0);
}

// Turns the row back into a position from the head of the list, undoing the reversed filling. With
// three definitions row 0, the oldest, gives 2 and row 2, the newest, gives 0. No choice gives -1.
int DeleteTransformationDialog::ChosenIndex() const
{
    if (!names_ || names_->currentIndex() < 0)
        return -1;
    return count_ - names_->currentIndex() - 1;
}

bool RunDefineTransformationDialog(CustomTransformation* definition)
{
    auto t = LoadDialogResource(128);
    if (!t || !definition)
        return false;
    DefineTransformationDialog dialog(Owner(), *t, *definition);
    return ExecDialog(dialog) == 1;
}

// Answers -1 both when the dialog is cancelled and when there is nothing to delete, so the caller
// has to test for it before using the index.
int RunDeleteTransformationDialog()
{
    auto t = LoadDialogResource(129);
    if (!t || !CurrentDravel || !CurrentDravel->customTransforms)
        return -1;
    DeleteTransformationDialog dialog(Owner(), *t);
    return ExecDialog(dialog) == 1 ? dialog.ChosenIndex() : -1;
}

} // namespace vistrel
