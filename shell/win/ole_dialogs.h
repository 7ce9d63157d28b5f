#pragma once
// The dialogs of pictures from other programs: Insert Object (dialog 130:
// the kind of document, a copy or a link) with the file chosen after it,
// and Links (dialog 181) over the linked pictures of a drawing.
#include <functional>
#include <optional>
#include <string>

#include "shell/ole_links.h"
#include "shell/ole_objects.h"
#include "shell/win/template_dialog.h"

class QListWidget;

namespace vistrel {

// What the file chooser of Insert Object is asked.
struct OpenFileRequest {
    std::string title;      // GBK
    std::string hint;       // GBK: the kind of file, shown with its patterns
    std::string patterns;   // "*.png *.jpg", "*" for any file
    std::string folder;     // where it starts: where the program's file dialog would
};
// The chosen path (the file system's bytes), empty when cancelled. The
// default is the platform's dialog; tests install their own.
using OpenFileChooser = std::function<std::string(QWidget* parent, const OpenFileRequest& request)>;
void InstallOpenFileChooser(OpenFileChooser chooser);
std::string ChooseFileToOpen(QWidget* parent, const OpenFileRequest& request);

class InsertObjectDialog : public TemplateDialog {
    Q_OBJECT
public:
    InsertObjectDialog(QWidget* parent, const DialogTemplate& t);
    // After OK: the readable name chosen and whether to link.
    std::string chosenName;
    bool link = false;

protected:
    void ButtonPressed(int32_t id) override;
};

class LinksDialog : public TemplateDialog {
    Q_OBJECT
public:
    LinksDialog(QWidget* parent, const DialogTemplate& t, GeoObject* chain);
    bool okPressed = false;
    LinksModel& Model() { return model_; }
    QListWidget* List() const;

protected:
    void ButtonPressed(int32_t id) override;
    // Escape and the close box are Cancel: what was changed goes back.
    void reject() override;

private:
    std::vector<size_t> Selected() const;
    void FillLine(size_t line);
    void UpdateButtons();
    void Act(LinkAction action);
    LinksModel model_;
    int columnWidth_ = 0;
};

// Insert Object's dialog and Links as the services of the objects.
void InstallOleDialogs();

} // namespace vistrel
