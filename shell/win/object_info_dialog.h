#pragma once
// Object Info (dialog 193): what one object is, made of what, and why it
// does not exist when it does not; its parents and children lead on to
// other objects. Hiding, the label, traces, a locus's samples and drawing
// and a button's delay change in the drawing at once while the object
// blinks; OK keeps the changes (hiding and showing as one undo step each),
// Cancel puts every object back as it was when the dialog opened.
#include <QPoint>
#include <QSize>

#include <cstdint>
#include <string>

#include "shell/win/template_dialog.h"

namespace vistrel {

struct GeoObject;
class PopupButton;

class ObjectInfoDialog : public TemplateDialog {
public:
    ObjectInfoDialog(QWidget* parent, const DialogTemplate& t, GeoObject* object);
    ~ObjectInfoDialog() override;

    GeoObject* Shown() const { return object_; }
    PopupButton* ParentsPopup() const { return parents_; }
    PopupButton* ChildrenPopup() const { return children_; }
    // A command of the parents' (4000..) or children's (4500..) popup.
    void PopupCommand(int id);
    // The cursor on an item of either popup.
    void PopupHovered(int id);
    void PressButton(int32_t id) { ButtonPressed(id); }
    // The locus's sample count as typed leaves its field.
    bool ApplySampleCount();

    static constexpr int32_t kParentBase = 4000;
    static constexpr int32_t kChildBase = 4500;

protected:
    void ButtonPressed(int32_t id) override;
    void moveEvent(QMoveEvent* event) override;
    // Esc and the close box answer as Cancel does, putting everything back.
    void reject() override { ButtonPressed(2); }

private:
    void Fill();
    void FillPopup(PopupButton* popup, bool parents, int32_t base, int32_t wordString);
    void ApplyLayout(int layout);
    void ToggleHidden();
    void ToggleLabel();
    void ToggleTrace();
    void ChooseTraceStyle(bool connected);
    void DelayChanged();
    void Repaint();
    void StartBlink();
    void StopBlink();
    void Restore();
    void Commit();
    bool ValidateSampleCount(int32_t& count);
    void ApplyLocusChange(int32_t count, int connected);
    std::string Reason() const;

    GeoObject* object_;
    PopupButton* parents_ = nullptr;
    PopupButton* children_ = nullptr;
    std::string baseTitle_;
    std::string name_;
    bool changed_ = false;
    bool filling_ = true;
    // Taken from the resource's layout: the client height, the lower
    // frame's size and the trace note's place of layouts 0 (nothing below
    // the popups), 1 (the frame ends below the trace box and its note) and 2
    // (everything).
    struct Layout {
        int height = 0;
        QSize frame;
        QPoint note;
    };
    Layout layouts_[3];
    void MeasureLayouts();
};

// Opens the dialog for the object over the current drawing, with the
// selection marks off meanwhile.
void ShowObjectInfo(GeoObject* object);
void InstallObjectInfo();

} // namespace vistrel
