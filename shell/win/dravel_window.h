#pragma once
// Document windows: the common base (file name, untitled names, the save
// query, Save As) and the drawing window, which embeds its drawing and owns
// the pane in which it is seen.
#include <QWidget>
#include <functional>
#include <string>

#include "model/dravel.h"
#include "model/shell_hooks.h"
#include "shell/page_layout.h"

namespace vistrel {

class DravelPane;
class MainFrame;

class DocWindow : public QWidget {
    Q_OBJECT
public:
    // fileName empty: a new, untitled document. titleFree tells whether an
    // open window already has a title.
    DocWindow(QWidget* parent, const std::string& fileName, int32_t untitledTemplate, int16_t& untitledCounter,
              const std::function<bool(const std::string&)>& titleFree);

    uint8_t state = 0;             // DocFlag bits
    std::string fileName;          // GBK text: the file's path, or the untitled name
    std::string filePath;          // the file's path as the file system has it; empty while untitled
    std::string requestedName;     // the path the window was made with
    int32_t untitledTemplate = 0;
    int32_t stringIdBase = 0;

    virtual bool IsModified() const { return false; }
    virtual bool WriteDocument(const std::string& name, bool exportType) = 0;
    // Save: Save As while untitled; true when it ran.
    virtual bool SaveDocument() { return false; }
    std::string Title() const;     // window title, GBK
    void SetTitleFromFileName();
    // The close query of a modified window; true when it may close.
    bool CanClose();
    // Save As through the file dialog; true when a document file was written.
    bool SaveAs();
    void MakeUntitled();

    // Set while the hidden close commands run: windows close without asking.
    static bool ClosingWithoutSaving;
    bool closeApproved = false;   // the frame asked already while closing everything

protected:
    void closeEvent(QCloseEvent* event) override;
    std::function<bool(const std::string&)> titleFree_;
    int16_t* untitledCounter_ = nullptr;
};

class DravelWindow : public DocWindow {
    Q_OBJECT
public:
    DravelWindow(QWidget* parent, const std::string& fileName, int width, int height,
                 const std::function<bool(const std::string&)>& titleFree);
    ~DravelWindow() override;

    Dravel dravel;
    // The pages of Print and Print Preview; the scale stays between runs.
    PageLayout pageLayout;
    DravelPane* Pane() const { return pane_; }
    QWidget* ToolsPalette() const { return tools_; }

    // A change undo cannot take back (labels shown or dragged) also counts:
    // it enables Save, so closing must not lose it.
    bool IsModified() const override { return state & (dfModified | dfLastingChange); }
    bool WriteDocument(const std::string& name, bool asMetafile) override;
    bool SaveDocument() override { return Command(cmSave, false); }
    // Reads the requested file into the drawing; false when the window must go.
    bool LoadDravelDocument(bool includeWork);
    // A command of the window's message table; false when it is not one.
    bool Command(int32_t id, bool fromAccelerator);
    void Activated();
    void Deactivated();
    void ToggleToolbox();

    static int DravelWindowCount;
    static int CascadeOffset;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayOut();
    DravelPane* pane_ = nullptr;
    QWidget* tools_ = nullptr;
};

// The tools palette of a drawing window, made by the tools; nothing until
// they are installed (the pane then covers the whole window).
using ToolsPaletteFactory = std::function<QWidget*(QWidget* parent, Dravel* dravel)>;
void InstallToolsPaletteFactory(ToolsPaletteFactory factory);

// The file dialog of Save As: the chosen path, or empty when cancelled;
// exportChosen tells whether the extra file type was chosen. The default is
// the platform's dialog; tests install their own.
struct SaveAsRequest {
    std::string proposedName;
    std::string exportTypeText;   // GBK
    std::string exportExtension;
};
using SaveFileChooser = std::function<std::string(QWidget* parent, const SaveAsRequest& request, bool& exportChosen)>;
void InstallSaveFileChooser(SaveFileChooser chooser);

constexpr int kToolsStripWidth = 36;

} // namespace vistrel
