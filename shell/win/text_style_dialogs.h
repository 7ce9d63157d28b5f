#pragma once
// The text style dialog (font, size and style bits, each possibly mixed over
// the objects it edits), the text size dialog, and the text format commands
// as the window runs them (on the caption editor while a caption is edited).
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QWidget>

#include "model/geo_object.h"
#include "model/text_style.h"
#include "shell/win/template_dialog.h"

namespace vistrel {

// The Qt font a text style shows in.
QFont QtFontOfStyle(const TextStyle& style);
// A font item of a menu or of the font list shows its face in itself, and a
// scalable (TrueType) face has the TrueType mark before it; an index outside
// the font list is the mixed entry.
QFont FontItemFont(int fontIndex, const QFont& base);
bool IsTrueTypeItem(int fontIndex);
QIcon TrueTypeMark(const QPalette& palette);
void DecorateFontItem(QAction* item, int fontIndex);
constexpr unsigned kTrueTypeMarkPicture = 4;

// A check box that may also show the mixed state; its clicks go unchecked,
// checked, mixed and round again.
class TriStateCheckBox : public QCheckBox {
public:
    TriStateCheckBox(const QString& text, QWidget* parent, int stateCount);
    int stateCount = 2;
    // 0 unchecked, 1 checked, 2 mixed.
    int State() const;
    void SetState(int state);

protected:
    void nextCheckState() override;
};

class TextStyleDialog : public TemplateDialog {
    Q_OBJECT
public:
    // style: font index -1 and size -1 are mixed; mask: the bits not mixed.
    TextStyleDialog(QWidget* parent, const DialogTemplate& t, const TextStyle& style, int16_t mask, bool boldAllowed);
    // The controls as they stand: font or size -1 where mixed or unreadable.
    void ReadControls(TextStyle& style, int16_t& mask) const;
    TriStateCheckBox* Box(int bit) const;
    QComboBox* FontBox() const { return fontBox_; }
    QComboBox* SizeBox() const { return sizeBox_; }
    QWidget* Sample() const { return sample_; }

private:
    QComboBox* fontBox_ = nullptr;
    QComboBox* sizeBox_ = nullptr;
    QWidget* sample_ = nullptr;
    int mixedFontOffset_ = 0;
};

// The caller's style and mask are written on OK (true); on Cancel the mask
// holds the bits that were not mixed when the dialog opened. chain: the
// objects whose styles it shows, linked through scratchNext (or nullptr).
bool RunTextStyleDialog(QWidget* parent, TextStyle& style, int16_t& mask, bool boldAllowed, GeoObject* chain);
// The size chosen, or 0 when none (Cancel, letters, 0).
int16_t RunTextSizeDialog(QWidget* parent, int16_t size);

void InstallTextStyleDialogs();

} // namespace vistrel
