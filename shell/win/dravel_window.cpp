/*
 * Keeps a document window's name, state bits and file in step through opening, saving and closing,
 * and lays out the drawing pane beside the tools strip. DocWindow runs the title, CanClose and
 * SaveAs; DravelWindow supplies the writing through the virtual WriteDocument and SaveDocument.
 * Save goes through Command to WriteDocument, which selects this drawing for the time of the write
 * and clears the state bits when a document was written. The constructor reads no file:
 * LoadDravelDocument does that afterwards, from requestedName.
 */
#include "shell/win/dravel_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <sys/stat.h>

#include "model/messages.h"
#include "model/object_list.h"
#include "model/shell_hooks.h"
#include "model/undo_records.h"
#include "shell/document_files.h"
#include "shell/app_globals.h"
#include "shell/document_names.h"
#include "shell/frame_menus.h"
#include "shell/idle.h"
#include "shell/ini_profile.h"
#include "shell/interaction_modes.h"
#include "shell/ole_objects.h"
#include "shell/pane_hooks.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"
#include "shell/status_prompt.h"
#include "shell/help_contexts.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/file_dialog.h"
#include "shell/win/script_window.h"
#include "shell/win/qt_text.h"
#include "shell/win/template_dialog.h"

namespace vistrel {

bool DocWindow::ClosingWithoutSaving = false;
int DravelWindow::DravelWindowCount = 0;
int DravelWindow::CascadeOffset = 0;

namespace {

constexpr int32_t cmClose = 106;
constexpr int32_t cmToggleToolbox = 215;
constexpr uint16_t kOkInfo = 0x3001;

// Built at the first call, so an installer that runs during another unit's static initialisation
// finds it ready. An empty function means that nothing is installed.
ToolsPaletteFactory& PaletteFactory()
{
    static ToolsPaletteFactory factory;
    return factory;
}

SaveFileChooser& Chooser()
{
    static SaveFileChooser chooser;
    return chooser;
}

std::string DefaultChooseSaveFile(QWidget* parent, const SaveAsRequest& r, bool& exportChosen)
{
    std::string name = r.proposedName;
    uint8_t exportBox = 0;
    const int result = RunFileDialog(parent, FileDialogKind::Save, name, &r.exportTypeText, r.exportExtension,
                                     &exportBox, kSaveAsHelpContext);
    exportChosen = exportBox != 0;
    return result == 1 ? name : std::string();
}

// By its name only: opening a named pipe to see whether it is there would wait.
bool FileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace

void InstallToolsPaletteFactory(ToolsPaletteFactory factory) { PaletteFactory() = std::move(factory); }
void InstallSaveFileChooser(SaveFileChooser chooser) { Chooser() = std::move(chooser); }

// DocWindow ---------------------------------------------------------------------

DocWindow::DocWindow(QWidget* parent, const std::string& name, int32_t untitled, int16_t& counter,
                     const std::function<bool(const std::string&)>& titleFree)
    : QWidget(parent), untitledTemplate(untitled), titleFree_(titleFree), untitledCounter_(&counter)
{
    // Qt deletes the window after an accepted close, so no pointer to it may be kept beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    if (!name.empty()) {
        filePath = requestedName = name;
        fileName = FileNameText(name);
        // A path whose title is already taken gets an untitled name instead. requestedName still
        // holds the path while filePath is emptied, and LoadDravelDocument takes that difference
        // as the sign to read the file into an untitled window.
        if (titleFree_ && !titleFree_(WindowTitleOf(fileName))) {
            const std::string requestedTitle = WindowTitleOf(fileName);
            fileName = MakeUntitledName(*untitledCounter_, untitledTemplate, titleFree_);
            filePath.clear();
            SetMessageParams(requestedTitle, WindowTitleOf(fileName));
            MessageDialog(nullptr, 1638, 1639, 1, 0, 0);
            state = dfUntitled | dfModified;
        }
    } else {
        fileName = MakeUntitledName(*untitledCounter_, untitledTemplate, titleFree_);
        state = dfUntitled;
    }
    SetTitleFromFileName();
}

std::string DocWindow::Title() const { return WindowTitleOf(fileName); }

void DocWindow::SetTitleFromFileName()
{
    setWindowTitle(FromGbk(Title()));
    if (QWidget* w = parentWidget(); w && qobject_cast<QMdiSubWindow*>(w))
        w->setWindowTitle(windowTitle());
    // While DocWindow's constructor runs this cast gives null, because the derived part does not
    // exist yet. DravelWindow's constructor therefore registers the client document itself, with
    // the title already made.
    if (auto* drawing = dynamic_cast<DravelWindow*>(this))
        RenameDravelClientDoc(&drawing->dravel, Title());
}

void DocWindow::MakeUntitled()
{
    fileName = MakeUntitledName(*untitledCounter_, untitledTemplate, titleFree_);
    filePath.clear();
    requestedName.clear();
    // Clears the modified bit, so a caller whose content still needs saving must set dfModified
    // afterwards, as LoadDravelDocument does.
    state = static_cast<uint8_t>((state & ~dfModified) | dfUntitled);
    SetTitleFromFileName();
}

bool DocWindow::CanClose()
{
    if (!IsModified() || ClosingWithoutSaving)
        return true;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        if (QMdiArea* area = sub->mdiArea(); area && area->activeSubWindow() != sub)
            area->setActiveSubWindow(sub);
    SetMessageParams(Title(), stringIdBase);
    const int answer = RunTextDialog(window(), 155);
    if (answer == 12) {
        // The state bits decide, not the result of SaveDocument, which in a drawing window is true
        // even when Save As was cancelled. A cancelled dialog, a failed write or an export leaves
        // the window modified, and so open. Answer 13 closes without saving; answers other than 12
        // and 13 keep the window.
        SaveDocument();
        return !IsModified();
    }
    return answer == 13;
}

void DocWindow::closeEvent(QCloseEvent* event)
{
    if (closeApproved || CanClose())
        event->accept();
    else
        event->ignore();
}

// A check that fails ends the whole Save As; the dialog is not shown again. The names change only
// after the write has succeeded, so a failure leaves the window with its old name and path.
bool DocWindow::SaveAs()
{
    SaveAsRequest request;
    // An untitled window's name is program text; a file keeps its own bytes.
    request.proposedName = filePath.empty() ? FileNameOfText(fileName) : filePath;
    request.exportTypeText = ResString(stringIdBase + 2);
    request.exportExtension = ResString(stringIdBase + 4);
    bool exportChosen = false;
    const std::string name = Chooser() ? Chooser()(window(), request, exportChosen)
                                       : DefaultChooseSaveFile(window(), request, exportChosen);
    if (name.empty())
        return false;
    if (FileExists(name)) {
        SetMessageParams(FileNameText(name));
        if (MessageDialog(HandleOf(window()), 1634, 1635, 0x1006, 0, 0) != idYes)
            return false;
    }
    if (!IsFileNameValid(name)) {
        SetMessageParams(FileNameText(PathFileName(name)));
        MessageDialog(HandleOf(window()), 0, 919, 0x1001, 0, 0);
        return false;
    }
    // An export counts as a copy: the window keeps its name, path and modified bit.
    if (!WriteDocument(name, exportChosen) || exportChosen)
        return false;
    filePath = name;
    fileName = FileNameText(name);
    SetTitleFromFileName();
    return true;
}

// DravelWindow ------------------------------------------------------------------

DravelWindow::DravelWindow(QWidget* parent, const std::string& name, int width, int height,
                           const std::function<bool(const std::string&)>& titleFree)
    : DocWindow(parent, name, kDravelUntitledTemplate, UntitledCounter, titleFree)
{
    setObjectName("QDVDravelWindow");
    dravel.objects = nullptr;
    dravel.tool = tkTranslateArrow;
    InitDravel(dravel, 1);
    dravel.contentExtent = kEmptyContentExtent;
    pageLayout.drawCallback = DravelPrintCallback(dravel);
    pane_ = new DravelPane(this, &dravel);
    if (PaletteFactory())
        tools_ = PaletteFactory()(this, &dravel);
    if (!tools_)
        dravel.toolsPaletteShown = 0;
    stringIdBase = kDravelStringBase;
    RegisterDravelClientDoc(&dravel, Title());
    setMinimumSize(186, 245);
    resize(width > 0 ? width : 480, height > 0 ? height : 360);
    // The record buttons follow the number of drawing windows: enabled when it goes from 0 to 1
    // here, disabled when the destructor brings it back to 0.
    if (++DravelWindowCount == 1)
        EnableRecordButtons(true);
    // Qt holds back the resize event of a widget that is not yet shown, so the children are placed
    // directly.
    LayOut();
}

DravelWindow::~DravelWindow()
{
    SetStatusPrompt(nullptr, 0);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        Prefs.maximizeNewDravel = sub->isMaximized();
    if (PointerMode == pmScriptTool && GetInteractionModeActions().endScriptTool)
        GetInteractionModeActions().endScriptTool(0);
    ClearDravel(dravel);
    // The pictures went with the drawing; their client document goes now.
    RevokeDravelClientDoc(&dravel);
    // The drawing is a member of this window, so a current pointer left on it would dangle once
    // the window is gone.
    if (CurrentDravel == &dravel)
        SelectCurrentDravel(nullptr);
    if (--DravelWindowCount == 0)
        EnableRecordButtons(false);
}

void DravelWindow::LayOut()
{
    if (!pane_)
        return;
    // The pane reaches one pixel past the right edge, where its border would stand.
    const bool shown = dravel.toolsPaletteShown && tools_;
    if (shown) {
        tools_->setGeometry(0, 0, kToolsStripWidth, height());
        tools_->show();
        // In a window 480 wide the pane runs from 36 to 36 + 445 = 481 beside the strip, and from
        // 0 to 481 without it. The right edge is the same in both cases, so toggling moves only
        // the left one.
        pane_->setGeometry(kToolsStripWidth, 0, width() - (kToolsStripWidth - 1), height());
    } else {
        if (tools_)
            tools_->hide();
        pane_->setGeometry(0, 0, width() + 1, height());
    }
}

void DravelWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (PointerMode == pmScriptTool && GetInteractionModeActions().endScriptTool)
        GetInteractionModeActions().endScriptTool(0);
    LayOut();
}

void DravelWindow::ToggleToolbox()
{
    EndInteractionModes(imTracesShown);
    if (!tools_) {
        shell::EnableMenuCommand(cmToggleToolbox, false);
        return;
    }
    dravel.toolsPaletteShown = !dravel.toolsPaletteShown;
    // The drawing keeps its place on the screen while the pane moves by the
    // strip's width: the view moves with it, and so do the pixels already drawn.
    RECT& v = dravel.visibleRect;
    // When the strip appears d is 36. With left at 100, drawing column 136 stood at pane x 36; now
    // left is 136 and the image moves 36 pixels left, so the column is at pane x 0. LayOut then
    // puts the pane at window x 36, and the column has not moved in the window.
    const int16_t d = dravel.toolsPaletteShown ? kToolsStripWidth : -kToolsStripWidth;
    v.left = static_cast<int16_t>(v.left + d);
    v.right = static_cast<int16_t>(v.right + d);
    if (!dravel.toolsPaletteShown)
        ExtendClipRect(dravel);
    pane_->Backing().Scroll(-d, 0);
    // The origin must match the shifted view before RefreshInvalid draws, or new output would land
    // 36 pixels away from the pixels just moved.
    pane_->Backing().WindowDC().SetWindowOrg({v.left, v.top});
    LayOut();
    pane_->RefreshInvalid();
    pane_->PostScrollRangeUpdate();
    if (MainMenu)
        SetMenuCommandText(*MainMenu, cmToggleToolbox, ResString(dravel.toolsPaletteShown ? 2107 : 2106));
}

bool DravelWindow::WriteDocument(const std::string& name, bool asMetafile)
{
    EndInteractionModes(imTracesShown);
    // WriteDravelDocument and WriteDravelMetafile are given only a name, so the drawing to write
    // must be the current one. The previous drawing is put back below, on success and failure
    // alike.
    Dravel* previous = SelectCurrentDravel(&dravel);
    bool written = false;
    if (asMetafile) {
        WriteDravelMetafile(name);
    } else {
        written = WriteDravelDocument(name);
        if (written) {
            EnableSaveFor(HandleOf(this), false);
            // Zero drops dfUntitled along with the modified bits; SaveAs fills in filePath after
            // the return.
            state = 0;
            // A saved drawing cannot be undone past its save.
            ClearUndoList();
            UpdateUndoRedoEnable();
            SelectionChanged = 1;
        }
    }
    if (previous != &dravel)
        SelectCurrentDravel(previous);
    return written;
}

bool DravelWindow::LoadDravelDocument(bool includeWork)
{
    const std::string name = requestedName;
    if (filePath != requestedName)
        state = dfUntitled;
    else
        state = 0;
    Dravel* previous = SelectCurrentDravel(&dravel);
    int16_t code = 0;
    const bool read = ReadDravelDocument(name, includeWork, code);
    if (previous != &dravel)
        SelectCurrentDravel(previous);
    // Result and code are separate: false ends the load, with a message only when code is not 0,
    // while true with a code other than 0 means the drawing was read with something dropped.
    if (!read) {
        if (code != 0)
            ShowFileError(code);
        return false;
    }
    if (code != 0) {
        // Emptying filePath sends the next Save to the dialog, so the incomplete drawing does not
        // silently replace the file it came from.
        MakeUntitled();
        const int32_t what = code == -112 ? 1268 : 1266;
        const int32_t where = code == -113 ? 1269 : 1270;
        SetMessageParams(what, where);
        MessageDialog(HandleOf(window()), 1264, 1265, kOkInfo, 0, 0);
        if (includeWork)
            MessageDialog(HandleOf(window()), 1271, 1272, kOkInfo, 0, 0);
        requestedName.clear();
        // What was dropped is not in the file: closing asks to save.
        state = dfUntitled | dfModified;
        EnableSaveFor(HandleOf(this), true);
    }
    EndInteractionModes(imTracesShown);
    pane_->Backing().Invalidate({0, 0, pane_->Backing().Size().cx, pane_->Backing().Size().cy});
    pane_->RefreshInvalid();
    return true;
}

void DravelWindow::Activated()
{
    EndInteractionModes(imTracesShown | imLogoShown);
    pane_->tabDownTime = 0;
    // Must come before RemakeOffWorld, which takes its size and origin from the pane of the
    // current drawing.
    pane_->MakeCurrent();
    pane_->PostScrollRangeUpdate();
    SelectionChanged = 1;
    EnableSaveFor(HandleOf(this), IsModified());
    // The one off-screen world is made for the pane of the drawing now current.
    pane_->RemakeOffWorld();
    if (MainMenu)
        UpdateDravelMenus(*MainMenu, dravel);
}

void DravelWindow::Deactivated()
{
    if (pane_)
        pane_->HideScrollBars();
}

bool DravelWindow::Command(int32_t id, bool fromAccelerator)
{
    switch (id) {
    case cmSave:
        // The results of SaveAs and WriteDocument are not passed on: true means that the command
        // was handled, not that a file was written.
        if ((state & dfUntitled) || filePath.empty())
            SaveAs();
        else
            WriteDocument(filePath, false);
        return true;
    case cmSaveAs: SaveAs(); return true;
    case cmClose:
        // Closing the sub-window also closes the document inside it, whose closeEvent can still
        // refuse.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
        return true;
    case cmToggleToolbox: ToggleToolbox(); return true;
    default: break;
    }
    return GetPaneHooks().dravelCommand && GetPaneHooks().dravelCommand(&dravel, id, fromAccelerator);
}

} // namespace vistrel
