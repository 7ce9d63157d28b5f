/*
 * Runs the dialogs for text style and text size and links them to the menu commands. Throughout, a
 * style travels with a mask: a font or size of -1, or a style bit cleared in the mask, means that
 * the selected texts differ there. RunTextStyleDialog works out this common style from a chain of
 * objects, TextStyleDialog shows it in its controls, and ReadControls turns the controls back into
 * style and mask, both for each repaint of the sample and for the final result.
 * InstallTextStyleDialogs has to run before the commands can reach any of this.
 */
#include "shell/win/text_style_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>

#include <cstdlib>

#include "model/dravel.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "render/selection_marks.h"
#include "render/text_styles.h"
#include "shell/command_dispatch.h"
#include "shell/command_enabling.h"
#include "shell/dravel_commands.h"
#include "shell/text_format.h"
#include "shell/win/caption_editor.h"
#include "shell/win/main_frame.h"
#include "shell/win/qt_pictures.h"
#include "shell/win/qt_text.h"

namespace vistrel {

namespace {

constexpr int32_t kHelpTextStyle = 186;
constexpr int32_t kFontList = 108;
constexpr int32_t kSizeBox = 103;
constexpr int32_t kSample = 106;
constexpr int32_t kFirstStyleBox = 300;
// The order is that of the check boxes: the bit at place i belongs to control kFirstStyleBox + i,
// so tsUnderline, at place 2, is control 302. Box and the dialog's constructor both rely on it.
constexpr int16_t kStyleBits[6] = {tsBold, tsItalic, tsUnderline, tsCondensed, tsExtended, tsStrikeout};
constexpr int32_t kMixedText = 1100;
constexpr int32_t kMixedSampleText = 1101;
constexpr int kSizeDigitsRead = 3;
const QColor kSampleGrey(192, 192, 192);

// "7" to "24", the sizes of the text popup.
void FillSizeBox(QComboBox* box)
{
    // The box must be editable first, as it has no line edit before that. NoInsert keeps a typed
    // size from being added to the list on Enter.
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->lineEdit()->setMaxLength(4);
    for (int16_t size : TextSizeTable)
        box->addItem(QString::number(size));
}

// The number a size box holds, -1 when it holds none.
int16_t ReadSize(const QComboBox* box)
{
    // Words or an empty box give -1, the same value that marks a mixed size in a TextStyle.
    const QString text = box->currentText().trimmed();
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok && v >= -32768 && v <= 32767 ? static_cast<int16_t>(v) : int16_t{-1};
}

// Keeps no style of its own: each paint reads the dialog's controls afresh, so a change needs no
// more than update(). The dialog is its parent and therefore outlives it.
class SampleView : public QWidget {
public:
    SampleView(TextStyleDialog* dialog, const QString& text) : QWidget(dialog), dialog_(dialog), text_(text) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), kSampleGrey);
        TextStyle style;
        int16_t mask = 0;
        dialog_->ReadControls(style, mask);
        p.setPen(Qt::black);
        // A mixed font, size or style bit cannot be drawn as one sample, so a message takes its
        // place.
        if (style.fontIndex < 0 || style.pointSize < 0 || mask != kAllStyleBits) {
            p.drawText(rect().adjusted(10, 0, -10, 0), Qt::AlignCenter | Qt::TextWordWrap,
                       FromGbk(ResString(kMixedSampleText)));
            return;
        }
        p.setFont(QtFontOfStyle(style));
        const QSize need = p.fontMetrics().size(0, text_);
        // A sample larger than the view starts at the top left and is cut at the far side: 260
        // pixels in a width of 200 give x = 0, not -30.
        const int x = std::max(0, (width() - need.width()) / 2), y = std::max(0, (height() - need.height()) / 2);
        p.drawText(QRect(QPoint(x, y), need), Qt::AlignLeft | Qt::AlignTop, text_);
    }

private:
    TextStyleDialog* dialog_;
    QString text_;
};

// Asked at each use, so the frame need not exist yet when the hooks are installed.
QWidget* Owner() { return TheFrame(); }

} // namespace

QFont QtFontOfStyle(const TextStyle& style)
{
    const LogFont lf = StyleToLogFont(style);
    QFont f(FromGbk(lf.lfFaceName));
    // A LOGFONT height may be negative, which on Windows means character height, while Qt wants a
    // positive pixel size: -13 becomes 13, and 0 becomes 16.
    f.setPixelSize(std::max(1, std::abs(static_cast<int>(lf.lfHeight ? lf.lfHeight : 16))));
    // Qt gets just two weights, so a semi-bold face of 600 is drawn bold and one of 500 normal.
    f.setWeight(lf.lfWeight >= 600 ? QFont::Bold : QFont::Normal);
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    // The width comes from the style bits, not from the LogFont; with both bits set, condensed
    // wins.
    if (style.styleBits & tsCondensed)
        f.setStretch(QFont::Condensed);
    else if (style.styleBits & tsExtended)
        f.setStretch(QFont::Expanded);
    return f;
}

bool IsTrueTypeItem(int fontIndex)
{
    // The index must lie below both the count and the list's real length, since either may be the
    // smaller.
    return fontIndex >= 0 && fontIndex < FontCount && fontIndex < static_cast<int>(FontList.size()) &&
           FontList[static_cast<size_t>(fontIndex)].fontType == kTrueTypeFontType;
}

QIcon TrueTypeMark(const QPalette& palette)
{
    // In ARGB32 each pixel carries its own colour and alpha; in a palette image setPixel would
    // take a table index instead of a colour.
    const QImage mark = ResourcePicture(kTrueTypeMarkPicture).convertToFormat(QImage::Format_ARGB32);
    if (mark.isNull())
        return {};
    // The mark takes the colour of the item's text, plain or highlighted.
    auto inColour = [&mark](const QColor& c) {
        // A pixel that is not fully transparent takes the colour at full opacity, since rgb() has
        // an alpha of 255.
        QImage tinted = mark;
        for (int y = 0; y < tinted.height(); ++y)
            for (int x = 0; x < tinted.width(); ++x)
                if (qAlpha(tinted.pixel(x, y)) != 0)
                    tinted.setPixel(x, y, c.rgb());
        return QPixmap::fromImage(tinted);
    };
    QIcon icon;
    icon.addPixmap(inColour(palette.color(QPalette::Text)), QIcon::Normal);
    const QPixmap highlighted = inColour(palette.color(QPalette::HighlightedText));
    // Menus ask for the Active picture of a highlighted item and list views for the Selected one,
    // so both get the highlighted colour.
    icon.addPixmap(highlighted, QIcon::Active);
    icon.addPixmap(highlighted, QIcon::Selected);
    return icon;
}

// Takes just the face from the list, so size and weight stay those of the surrounding control; an
// index outside the list gives base unchanged.
QFont FontItemFont(int fontIndex, const QFont& base)
{
    QFont f = base;
    if (fontIndex >= 0 && fontIndex < FontCount && fontIndex < static_cast<int>(FontList.size()))
        f.setFamily(FromGbk(FontList[static_cast<size_t>(fontIndex)].logFont.lfFaceName));
    return f;
}

void DecorateFontItem(QAction* item, int fontIndex)
{
    if (!item || fontIndex < 0 || fontIndex >= FontCount)
        return;
    item->setFont(FontItemFont(fontIndex, item->font()));
    if (IsTrueTypeItem(fontIndex))
        item->setIcon(TrueTypeMark(QApplication::palette("QMenu")));
}

TriStateCheckBox::TriStateCheckBox(const QString& text, QWidget* parent, int states)
    : QCheckBox(text, parent), stateCount(states)
{
    setTristate(states == 3);
}

// These numbers are not Qt's: here 1 is checked and 2 partly checked, while Qt::CheckState has
// them the other way round, so a cast would swap them.
int TriStateCheckBox::State() const
{
    switch (checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
    }
}

void TriStateCheckBox::SetState(int state)
{
    setCheckState(state == 1 ? Qt::Checked : state == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

// Three states go off, on, mixed, off; two go off, on, off. Qt's own cycle would pass through the
// mixed state before the checked one.
void TriStateCheckBox::nextCheckState() { SetState((State() + 1) % stateCount); }

TextStyleDialog::TextStyleDialog(QWidget* parent, const DialogTemplate& t, const TextStyle& style, int16_t mask,
                                 bool boldAllowed)
    : TemplateDialog(parent, t, false, kHelpTextStyle)
{
    PlaceBesideContent();
    fontBox_ = qobject_cast<QComboBox*>(Control(kFontList));
    sizeBox_ = qobject_cast<QComboBox*>(Control(kSizeBox));
    int16_t font = style.fontIndex;
    if (font < 0 || font > FontCount)
        font = -1;
    if (fontBox_) {
        // The mixed entry takes row 0 and shifts the fonts down by one: font 3 is then at row 4,
        // and ReadControls takes the offset off again, so row 0 reads as -1. With a known font
        // there is no such entry and the offset is not set here.
        if (font == -1) {
            fontBox_->addItem(FromGbk(ResString(kMixedText)), 0);
            mixedFontOffset_ = 1;
        }
        for (int i = 0; i < FontCount && i < static_cast<int>(FontList.size()); ++i) {
            const QString face = FromGbk(FontList[i].logFont.lfFaceName);
            fontBox_->addItem(face, i + 1);
            // Each face is shown in itself, as the font popup of the menu shows it.
            fontBox_->setItemData(fontBox_->count() - 1, FontItemFont(i, fontBox_->font()), Qt::FontRole);
            if (IsTrueTypeItem(i))
                fontBox_->setItemData(fontBox_->count() - 1, TrueTypeMark(fontBox_->palette()), Qt::DecorationRole);
        }
        fontBox_->setCurrentIndex(std::min(fontBox_->count() - 1, font + mixedFontOffset_));
    }
    if (sizeBox_) {
        if (style.pointSize == -1)
            sizeBox_->addItem(FromGbk(ResString(kMixedText)));
        // Filled after the mixed entry, which has to stay in row 0. This also makes the box
        // editable, so that setCurrentText can show a size missing from the table.
        FillSizeBox(sizeBox_);
        if (style.pointSize == -1)
            sizeBox_->setCurrentIndex(0);
        else
            sizeBox_->setCurrentText(QString::number(style.pointSize));
    }
    for (int i = 0; i < 6; ++i) {
        const int32_t id = kFirstStyleBox + i;
        // The template's box is needed for its text, which must be read before ReplaceControl
        // deletes it.
        QWidget* old = Control(id);
        // A third state is offered just where the texts differ, so that the user can go back to
        // leaving that bit alone.
        const bool mixed = !(mask & kStyleBits[i]);
        auto* box = new TriStateCheckBox(old ? static_cast<QCheckBox*>(old)->text() : QString(), this, mixed ? 3 : 2);
        ReplaceControl(id, box);
        box->SetState(mixed ? 2 : (style.styleBits & kStyleBits[i]) ? 1 : 0);
        // Connected after SetState, because a signal now would reach sample_ before it is created
        // below.
        connect(box, &QCheckBox::stateChanged, this, [this] { sample_->update(); });
    }
    // A disabled box keeps its state, and ReadControls still reports it.
    if (auto* b = Box(tsBold))
        b->setEnabled(boldAllowed);
    const DialogControl* c = t.Find(kSample);
    sample_ = new SampleView(this, FromGbk(c ? c->text : std::string()));
    ReplaceControl(kSample, sample_);
    sample_->setEnabled(false);
    if (fontBox_)
        connect(fontBox_, &QComboBox::currentIndexChanged, this, [this] { sample_->update(); });
    if (sizeBox_)
        connect(sizeBox_, &QComboBox::currentTextChanged, this, [this] { sample_->update(); });
}

TriStateCheckBox* TextStyleDialog::Box(int bit) const
{
    for (int i = 0; i < 6; ++i)
        if (kStyleBits[i] == bit)
            return dynamic_cast<TriStateCheckBox*>(Control(kFirstStyleBox + i));
    return nullptr;
}

// A checked box sets its bit; a mixed one leaves it 0 and clears it in the mask, meaning "do not
// change". With bold checked and italic mixed, styleBits holds tsBold and the mask lacks tsItalic.
// A missing box counts as off, a missing list as -1.
void TextStyleDialog::ReadControls(TextStyle& style, int16_t& mask) const
{
    style.pointSize = sizeBox_ ? ReadSize(sizeBox_) : int16_t{-1};
    style.fontIndex = fontBox_ ? static_cast<int16_t>(fontBox_->currentIndex() - mixedFontOffset_) : int16_t{-1};
    mask = kAllStyleBits;
    style.styleBits = 0;
    for (int16_t bit : kStyleBits) {
        const TriStateCheckBox* b = Box(bit);
        const int state = b ? b->State() : 0;
        if (state == 1)
            style.styleBits = static_cast<int16_t>(style.styleBits | bit);
        else if (state == 2)
            mask = static_cast<int16_t>(mask & ~bit);
    }
    // A text cannot be narrow and wide at once.
    const int16_t both = tsCondensed | tsExtended;
    // Both bits are dropped but stay in the mask, so checking both asks for normal width, not for
    // no change.
    if ((style.styleBits & both) == both && (mask & both) == both)
        style.styleBits = static_cast<int16_t>(style.styleBits & ~both);
}

// The mask passed in is overwritten at once. On cancel style is unchanged, but the mask already
// holds the comparison of the chain.
bool RunTextStyleDialog(QWidget* parent, TextStyle& style, int16_t& mask, bool boldAllowed, GeoObject* chain)
{
    TextStyle shown = style;
    mask = kAllStyleBits;
    for (GeoObject* o = chain; o; o = o->scratchNext) {
        // Objects whose label is hidden have no say in the common style; tables and texts count
        // regardless.
        if (!o->labelShown && o->kind != okTable && o->kind != okText)
            continue;
        if (o->textStyle.fontIndex != shown.fontIndex)
            shown.fontIndex = -1;
        if (o->textStyle.pointSize != shown.pointSize)
            shown.pointSize = -1;
        // The exclusive or leaves the bits that differ: with 01 shown and 11 in the object it
        // gives 10, and that bit leaves the mask. shown.styleBits stays fixed through the loop, so
        // one differing object is enough.
        mask = static_cast<int16_t>(mask & ~(o->textStyle.styleBits ^ shown.styleBits));
    }
    auto t = LoadDialogResource(186);
    if (!t)
        return false;
    TextStyleDialog dialog(parent, *t, shown, mask, boldAllowed);
    if (ExecDialog(dialog) != 1)
        return false;
    dialog.ReadControls(style, mask);
    return true;
}

int16_t RunTextSizeDialog(QWidget* parent, int16_t size)
{
    auto t = LoadDialogResource(187);
    if (!t)
        return 0;
    // Paired with the call after the dialog; a return added between the two would skip the second.
    // The missing template is dealt with before the first.
    HiliteSelection();
    TemplateDialog dialog(parent, *t);
    auto* box = qobject_cast<QComboBox*>(dialog.Control(kSizeBox));
    if (box) {
        FillSizeBox(box);
        box->setCurrentText(size > 0 ? QString::number(size) : QString());
        box->lineEdit()->selectAll();
    }
    // 0 means no size: the dialog was cancelled, or the text was no positive number.
    int16_t chosen = 0;
    if (ExecDialog(dialog) == 1 && box) {
        // The box takes four characters; the size is read from the first
        // three, the largest size texts are drawn at.
        bool ok = false;
        // Cut before trimming: "1234" gives 123 and " 124" gives 12.
        const int v = box->currentText().left(kSizeDigitsRead).trimmed().toInt(&ok);
        chosen = ok && v > 0 ? static_cast<int16_t>(v) : int16_t{0};
    }
    HiliteSelection();
    return chosen;
}

void InstallTextStyleDialogs()
{
    DravelCommandHooks& d = GetDravelCommandHooks();
    d.runTextStyleDialog = [](TextStyle& style, GeoObject* chain) {
        int16_t mask = kAllStyleBits;
        const bool ok = RunTextStyleDialog(Owner(), style, mask, true, chain);
        // The hook has no parameter for the mask, so it goes out through this global, after a
        // cancel too.
        TextStyleDialogMask = mask;
        return ok;
    };
    d.runTextSizeDialog = [](int16_t start) { return RunTextSizeDialog(Owner(), start); };
    GetFrameCommandHooks().applyTextFormat = [](int op, int16_t mask, int16_t bits, int16_t font, int16_t size) {
        if (CaptionEditor* e = OpenCaptionEditor()) {
            // While a caption is being edited the format is worked out on this copy of the
            // editor's style and width, then handed back to the editor below.
            EditedCaptionFormat f{e->textStyle, e->caption != nullptr, static_cast<int16_t>(e->width())};
            ApplyTextFormat(font, size, op, bits, mask, &f);
            if (f.width != e->width())
                e->resize(f.width, e->height());
            e->SetStyle(f.style);
            e->update();
        } else {
            ApplyTextFormat(font, size, op, bits, mask, nullptr);
        }
        // Needed on both paths, since the menus reflect the format that was just changed.
        RefreshMenusForSelection();
    };
}

} // namespace vistrel
