#pragma once
// Dialogs built from the templates of the resources, with a map from control
// id to widget, so handlers address controls by id. Every modal dialog of the
// program runs through ExecDialog, which ends the interaction modes first.
#include <QDialog>
#include <QHash>
#include <functional>
#include <string>

#include "platform/screen_types.h"
#include "shell/dialog_template.h"

namespace vistrel {

struct Dravel;

class TemplateDialog : public QDialog {
    Q_OBJECT
public:
    // substitute: the message parameters ^0..^3 replace their places in every
    // control text (the text dialogs).
    TemplateDialog(QWidget* parent, const DialogTemplate& t, bool substitute = false, int32_t helpContext = 0);

    QWidget* Control(int32_t id) const { return controls_.value(id, nullptr); }
    // Puts w in the place of a control of the template (its geometry and
    // name); the template's widget goes.
    void ReplaceControl(int32_t id, QWidget* w);
    const DialogTemplate& Template() const { return template_; }
    const DialogUnits& Units() const { return units_; }
    int32_t helpContext = 0;

    // The object name of a control's widget ("control12").
    static QString ControlName(int32_t id);

    // The dialog-item routines: controls addressed by id (texts GBK).
    void SetItemCheck(int32_t id, bool check);
    bool GetItemCheck(int32_t id) const;
    void CheckAndFocusItem(int32_t id);
    void ShowItemIf(int32_t id, bool show);
    void EnableItem(int32_t id, bool enable);
    std::string GetItemText(int32_t id) const;   // at most 255 bytes
    void SetItemText(int32_t id, const std::string& gbk);
    void SelectAllItemText(int32_t id);
    // Moves the dialog beside the current drawing's content instead of over
    // it (size kept); nothing without a current drawing; centred on the
    // frame when nothing of the drawing is in view.
    void PlaceBesideContent();

protected:
    // A button press: 1..20 end the dialog with the id, 998 asks for help.
    virtual void ButtonPressed(int32_t id);
    // F1 opens the dialog's help, as its Help button does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    DialogTemplate template_;
    DialogUnits units_;
    QHash<int32_t, QWidget*> controls_;
};

// The bounds of the drawing's defined, shown objects, widened as the idle
// step keeps them; false when there are none.
bool VisibleContentExtent(const Dravel& d, RECT& extent);
// Centres a window on the main frame (or its parent's window), kept on the screen.
void CentreOnFrame(QWidget* w);

// Runs a dialog modally: the interaction modes outside the dialog's keep mask
// end first, and a caption being edited resumes afterwards.
int ExecDialog(QDialog& dialog);

// Dialog id with the message parameters filled in; the pressed button's id
// (0 when the template is missing).
int RunTextDialog(QWidget* parent, unsigned resourceId, int32_t helpContext = 0);

// Help for a context (WinHelp of the old program); installed by the frame.
void ShowHelpContext(int32_t context);
void InstallHelpHandler(std::function<void(int32_t)> handler);

} // namespace vistrel
