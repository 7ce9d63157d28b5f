#pragma once
// The label dialogs: Relabel for one object (text, subscript, style), the
// label sequence for several objects and the drawing's label options, and
// the math-format text of a label or a measurement's name.
#include <QLineEdit>
#include <string>

#include "model/geo_object.h"
#include "model/label_class.h"
#include "model/text_style.h"
#include "shell/win/template_dialog.h"

namespace vistrel {

class PopupButton;

class RelabelDialog : public TemplateDialog {
    Q_OBJECT
public:
    RelabelDialog(QWidget* parent, const DialogTemplate& t, GeoObject* target, bool labelOnly, bool showKeep,
                  bool keepEnabled, bool keepState);
    // False when the user declined to lose a math-format label: the dialog
    // does not open.
    bool Ready() const { return ready_; }
    void ShowSubscriptEdit(bool on);
    QLineEdit* MainEdit() const;
    QLineEdit* SubscriptEdit() const;

    TextStyle style;
    int16_t styleMask = 231;

protected:
    void ButtonPressed(int32_t id) override;

private:
    void SubscriptClicked(bool on);
    bool Accept();
    GeoObject* target_;
    bool labelOnly_;
    bool ready_ = true;
    bool useSubscript_ = false;
    bool subscriptAllowed_ = false;
    std::string mainText_, subscriptText_;
    QRect fullEdit_, narrowEdit_;
};

class MathTextDialog : public TemplateDialog {
    Q_OBJECT
public:
    MathTextDialog(QWidget* parent, const DialogTemplate& t, GeoObject* target, bool labelOnly);
    bool ApplyMathText();
    QLineEdit* MarkupEdit() const;
    QLineEdit* PlainEdit() const;

public slots:
    void reject() override;

protected:
    void ButtonPressed(int32_t id) override;

private:
    void TakeBack();
    GeoObject* target_;
    bool labelOnly_;
    bool isMeasurement_ = false;
    bool applied_ = false;
    uint8_t savedKeepLabel_ = 0;
    ObjectLabel savedLabel_;
    std::string savedMarkupShown_;
    std::string savedLabelText_, savedNameText_;
    TextStyle savedStyle_;
};

class RelabelGroupDialog : public TemplateDialog {
    Q_OBJECT
public:
    RelabelGroupDialog(QWidget* parent, const DialogTemplate& t);
    // The labels the example shows, as the work class makes them.
    std::string BuildLabelExample(int maxWidth, bool* markup = nullptr) const;
    const LabelClass& WorkClass() const { return work_; }
    QLineEdit* FixedEdit() const;
    QLineEdit* GrowthEdit() const;
    PopupButton* ClassChooser() const { return chooser_; }

    TextStyle style;
    int16_t styleMask = 231;

protected:
    void ButtonPressed(int32_t id) override;

private:
    void Refresh(bool showNumber, bool focus);
    void FixedChanged();
    void GrowthChanged();
    void SwapSequenceNumber(int32_t start);
    void ChooseClass(int c);
    void AcceptSelection();
    void AcceptOptions();

    bool hasSelection_ = false;
    bool growthCleared_ = false;
    int16_t objectCount_ = 0;
    int16_t commonType_ = 41;
    int classIndex_ = 6;
    LabelClass work_{};
    uint8_t workAutoShow_ = 0;
    uint8_t savedAlphabet_ = 0;
    LabelClass classes_[5]{};
    uint8_t autoShow_[5]{};
    int32_t savedNumber_ = 0x7FFFFFFF;
    bool errorShown_ = false;
    bool updating_ = false;
    PopupButton* chooser_ = nullptr;
    QWidget* example_ = nullptr;
};

// 1 OK, 2 Cancel.
int RunRelabelDialog(GeoObject* target, bool labelOnly, bool showKeep, bool keepEnabled, bool keepState);
int RunMathTextDialog(GeoObject* target, bool labelOnly);
int RunRelabelGroupDialog();

void InstallLabelDialogs();

} // namespace vistrel
