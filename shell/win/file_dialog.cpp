/*
 * Runs the modal dialog that picks a file or folder, with the widgets as a thin layer over state_,
 * which holds the folder, the listing and the name. Widget signals pass their text to state_, and
 * ShowListing and ShowName then copy the result back to the controls. Ok and the open-all button
 * write the caller's path and close the dialog with a result code. The path and the check result
 * are held by reference and pointer, so both must outlive the dialog.
 */
#include "shell/win/file_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "model/messages.h"
#include "platform/message_box.h"
#include "shell/win/dialog_controls.h"
#include "shell/win/main_frame.h"
#include "shell/win/qt_text.h"
#include "shell/win/status_panel.h"

namespace vistrel {

namespace {

constexpr int32_t kStrTypeTitle = 2000, kStrFirstType = 2001, kStrLostFolder = 2016;
constexpr int32_t kNameEdit = 100, kFolderText = 101, kFileList = 102, kFolderList = 103, kTypeButton = 200,
                  kCheck = 201;

// Runs while the base class is being constructed, so a resource that fails to load yields an empty
// template instead of an error.
DialogTemplate TemplateOf(FileDialogKind kind)
{
    auto t = LoadDialogResource(FileDialog::ResourceOf(kind));
    return t ? *t : DialogTemplate{};
}

QString Shown(const std::string& bytes) { return PathString(bytes); }

} // namespace

unsigned FileDialog::ResourceOf(FileDialogKind kind)
{
    switch (kind) {
    case FileDialogKind::Open: return 32515;
    case FileDialogKind::Save: return 32516;
    case FileDialogKind::ChangeLink: return 182;
    case FileDialogKind::ChooseFolder: return 183;
    }
    return 32515;
}

FileDialog::FileDialog(QWidget* parent, FileDialogKind kind, std::string& filePath, const std::string* checkText,
                       std::string altExtension, uint8_t* checkResult, int32_t context)
    : TemplateDialog(parent, TemplateOf(kind), false, context),
      state_(kind, filePath, altExtension.substr(0, 4)),
      filePath_(filePath),
      checkResult_(checkResult)
{
    if (checkText)
        SetItemText(kCheck, *checkText);
    if (auto* edit = NameEdit()) {
        // Names as long as the file system allows.
        edit->setMaxLength(4095);
        // Id 1 is the OK button. ShowName also sets the text, so this keeps the button in step
        // with names that come from the lists.
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { EnableItem(1, !text.isEmpty()); });
    }
    // The file types: a popup button whose menu sets the pattern.
    if (PopupButton* types = PopupButton::Attach(*this, kTypeButton)) {
        types->setText(FromGbk(ResString(kStrTypeTitle)));
        types->AddItem(ResString(kStrTypeTitle), 0, mfGrayed);
        // Names and patterns alternate in the string table: names at 2001, 2003, 2005 and 2007,
        // each followed by its pattern. Command 102 thus reads its pattern from 2001 + 1 + 2 * 2 =
        // 2006.
        for (int k = 0; k < 4; ++k)
            types->AddItem(ResString(kStrFirstType + 2 * k), 100 + k);
        connect(types, &PopupButton::commandChosen, this, [this](int id) {
            if (id < 100 || id > 103)
                return;
            state_.ChooseFileType(ResString(kStrFirstType + 1 + 2 * (id - 100)));
            ShowListing();
        });
    }
    if (auto* box = qobject_cast<QCheckBox*>(Control(kCheck))) {
        connect(box, &QCheckBox::toggled, this, [this](bool on) {
            std::string text = NameEdit() ? PathBytes(NameEdit()->text()) : std::string();
            state_.SwitchExtension(on, text);
            // Without an alternative extension the typed name stays as it is and the focus does
            // not move.
            if (!state_.altExtension.empty() && NameEdit()) {
                NameEdit()->setText(Shown(text));
                NameEdit()->setFocus();
            }
        });
    }
    if (QListWidget* files = FileList()) {
        connect(files, &QListWidget::currentTextChanged, this, [this](const QString& name) {
            if (name.isEmpty())
                return;
            // The name is stored before ShowName, which displays state_.pathName and not the
            // list's own text.
            state_.pathName = PathBytes(name);
            ShowName();
        });
        connect(files, &QListWidget::itemDoubleClicked, this, [this] { Ok(); });
    }
    if (QListWidget* folders = FolderList()) {
        connect(folders, &QListWidget::currentTextChanged, this, [this](const QString& entry) {
            if (entry.isEmpty())
                return;
            state_.SelectFolderEntry(PathBytes(entry), NameEdit() ? PathBytes(NameEdit()->text()) : std::string());
            ShowName();
        });
        connect(folders, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
            // The listing is rebuilt even after a beep, so the controls match state_ whether or
            // not the folder could be entered.
            if (!state_.EnterFolderEntry(PathBytes(item->text())))
                QApplication::beep();
            ShowListing();
        });
    }
    if (helpContext == 0)
        ShowItemIf(998, false);
    if (kind == FileDialogKind::ChooseFolder) {
        // ButtonPressed appends this shared pattern to the folder for open all, so it must hold
        // the drawing pattern here. The file list is disabled because a folder is being chosen.
        OpenFilePattern = "*.qds";
        EnableItem(kFileList, false);
    }
    // Must come before lostFolder is read and before the first ShowListing, since both use what
    // Start leaves in state_.
    state_.Start();
    if (state_.lostFolder) {
        SimpleMessageRequest r;
        r.text = ResString(kStrLostFolder) + FileNameText(*state_.lostFolder);
        r.icon = smiExclamation;
        CurrentMessageBox().ShowSimpleMessage(r);
    }
    ShowListing();
}

QLineEdit* FileDialog::NameEdit() const { return qobject_cast<QLineEdit*>(Control(kNameEdit)); }
QListWidget* FileDialog::FileList() const { return qobject_cast<QListWidget*>(Control(kFileList)); }
QListWidget* FileDialog::FolderList() const { return qobject_cast<QListWidget*>(Control(kFolderList)); }

void FileDialog::ShowListing()
{
    if (auto* l = qobject_cast<QLabel*>(Control(kFolderText)))
        l->setText(Shown(state_.folder));
    if (QListWidget* files = FileList()) {
        // Rebuilding the list must not reach the selection handler, which would replace
        // state_.pathName before ShowName displays it.
        const QSignalBlocker quiet(files);
        files->clear();
        for (const std::string& f : state_.listing.files)
            files->addItem(Shown(f));
    }
    if (QListWidget* folders = FolderList()) {
        const QSignalBlocker quiet(folders);
        folders->clear();
        for (const std::string& f : state_.listing.folders)
            folders->addItem(Shown(f));
    }
    ShowName();
}

void FileDialog::ShowName()
{
    if (QLineEdit* edit = NameEdit()) {
        edit->setText(Shown(state_.pathName));
        edit->selectAll();
        edit->setFocus();
    }
}

void FileDialog::StoreCheck()
{
    if (checkResult_)
        *checkResult_ = GetItemCheck(kCheck) ? 1 : 0;
}

void FileDialog::Ok()
{
    // The focus is read before anything else happens, because state_.Ok is told whether the user
    // confirmed from the folder list.
    const bool folderFocused = FolderList() && FolderList()->hasFocus();
    const std::string typed = NameEdit() ? PathBytes(NameEdit()->text()) : std::string();
    std::string chosen;
    const auto outcome = state_.Ok(typed, folderFocused, chosen);
    // Runs before the outcome is looked at, so the caller's byte is updated even when the dialog
    // stays open.
    StoreCheck();
    switch (outcome) {
    case FileDialogState::OkOutcome::Chosen:
        // The caller's path changes here and for open all; a refused name leaves it as it was.
        filePath_ = chosen;
        done(1);
        return;
    case FileDialogState::OkOutcome::Refused:
        QApplication::beep();
        if (NameEdit())
            NameEdit()->selectAll();
        return;
    case FileDialogState::OkOutcome::StayOpen: ShowListing(); return;
    }
}

void FileDialog::ButtonPressed(int32_t id)
{
    if (id == 1) {
        Ok();
        return;
    }
    if (id == kOpenAll) {
        StoreCheck();
        filePath_ = state_.folder + (state_.folder == "/" ? "" : "/") + OpenFilePattern;
        FileDialogFolder = state_.folder;
        done(kOpenAll);
        return;
    }
    TemplateDialog::ButtonPressed(id);
}

// While the dialog is active the floating status panel stays out of the way.
void FileDialog::showEvent(QShowEvent* event)
{
    TemplateDialog::showEvent(event);
    MainFrame* frame = TheFrame();
    // A docked or already hidden panel is left alone, and statusHidden_ stays false so that
    // hideEvent does not bring up a panel this dialog did not hide.
    if (frame && frame->Status() && !frame->Status()->IsDocked() && frame->Status()->isVisible()) {
        frame->Status()->hide();
        statusHidden_ = true;
    }
}

void FileDialog::hideEvent(QHideEvent* event)
{
    TemplateDialog::hideEvent(event);
    MainFrame* frame = TheFrame();
    // The frame and panel are looked up again instead of being kept from showEvent, so a panel
    // that is gone by now is simply skipped.
    if (statusHidden_ && frame && frame->Status())
        frame->Status()->show();
    statusHidden_ = false;
}

int RunFileDialog(QWidget* parent, FileDialogKind kind, std::string& filePath, const std::string* checkText,
                  const std::string& altExtension, uint8_t* checkResult, int32_t helpContext)
{
    FileDialog dialog(parent, kind, filePath, checkText, altExtension, checkResult, helpContext);
    return ExecDialog(dialog);
}

} // namespace vistrel
