#pragma once
// The program's open and save dialog on the Linux file system: a name edit,
// the folder, its files and its folders ("[..]" leads up), the file types,
// a check box whose state goes back to the caller, and "open all". The
// dialog starts in the user's documents folder or the folder used last.
#include <string>

#include "shell/file_dialog_state.h"
#include "shell/win/template_dialog.h"

class QListWidget;
class QLineEdit;
class QPushButton;
class QCheckBox;

namespace vistrel {

class FileDialog : public TemplateDialog {
    Q_OBJECT
public:
    // filePath: in, the name or pattern to start with; out, the chosen path.
    // checkText: the text of check box 201 (nullptr keeps the resource's);
    // checkResult: receives the box's state after OK (nullptr: not wanted).
    FileDialog(QWidget* parent, FileDialogKind kind, std::string& filePath, const std::string* checkText,
               std::string altExtension, uint8_t* checkResult, int32_t helpContext);

    FileDialogState& State() { return state_; }
    QLineEdit* NameEdit() const;
    QListWidget* FileList() const;
    QListWidget* FolderList() const;

    static constexpr int32_t kOpenAll = 210;
    static unsigned ResourceOf(FileDialogKind kind);

protected:
    void ButtonPressed(int32_t id) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void ShowListing();
    void ShowName();
    void Ok();
    void StoreCheck();
    FileDialogState state_;
    std::string& filePath_;
    uint8_t* checkResult_;
    bool statusHidden_ = false;
};

// Runs the dialog; its result: 1 a file, 210 open all, 2 cancelled.
int RunFileDialog(QWidget* parent, FileDialogKind kind, std::string& filePath, const std::string* checkText,
                  const std::string& altExtension, uint8_t* checkResult, int32_t helpContext);

} // namespace vistrel
