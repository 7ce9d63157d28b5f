/*
 * Runs the program's main window: it holds the document windows, shows the menu model as Qt menus
 * and carries out the commands. Menus, accelerator keys and typed commands meet in FrameCommand,
 * which picks the state to guard and calls RouteCommand; that one serves the frame's own commands
 * and passes the rest to the active drawing or script window. The menu model is the master: code
 * changes the model, and SyncMenus and FollowPopup copy it to the Qt items, building them anew
 * only where the structure differs. Before a command from a key or typed text runs,
 * CommandEnabledNow brings the enabling up to date. Windows are named by their place in
 * ListedWindows, which the window menu, the list dialog and script playing share.
 */
#include "shell/win/main_frame.h"
#include "shell/win/script_window.h"

#include "platform/clipboard.h"
#include "shell/win/caption_editor.h"
#include "shell/win/clipboard_viewer.h"

#include <QApplication>
#include <QCursor>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QListWidget>


#include "commands/mouse_tools.h"
#include "commands/tools_palette.h"
#include "geometry/drag_engine.h"
#include "model/dravel.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/services_hooks.h"
#include "render/text_styles.h"
#include "shell/app_globals.h"
#include "shell/command_dispatch.h"
#include "shell/dravel_commands.h"
#include "shell/command_enabling.h"
#include "shell/command_line.h"
#include "shell/document_files.h"
#include "shell/document_names.h"
#include "shell/frame_menus.h"
#include "shell/ole_objects.h"
#include "shell/shell_services.h"
#include "shell/idle.h"
#include "shell/ini_profile.h"
#include "shell/interaction_modes.h"
#include "shell/operation_guard.h"
#include "shell/preferences.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/instance_socket.h"
#include "shell/win/dravel_window.h"
#include "shell/win/qt_text.h"
#include "shell/win/about_window.h"
#include "shell/win/file_dialog.h"
#include "shell/win/logo_window.h"
#include "shell/win/scrolling_workspace.h"
#include "shell/win/pick_dialog.h"
#include "shell/win/status_panel.h"
#include "shell/win/tools_palette_widget.h"
#include "shell/window_menu.h"
#include "shell/win/template_dialog.h"
#include "shell/win/text_style_dialogs.h"

namespace vistrel {

namespace {

// Set by the constructor and cleared by the destructor, so TheFrame() gives null outside the
// frame's life.
MainFrame* Frame = nullptr;

constexpr int kFastButton = 22;
constexpr int32_t kStrCloseUnsavedTitle = 6021, kStrCloseUnsavedText = 6022;
constexpr int32_t cmNewDravel = 100, cmNewScript = 101, cmOpen = 24332, cmShowClipboard = 216, cmAbout = 990,
                  cmExit = 24340, cmTile = 120, cmCascade = 121, cmArrange = 122, cmCloseAll = 123;

QIcon ColourSwatch(int32_t id)
{
    // Seven colours in four shades; the object colours of the renderer take
    // their place when it draws the items itself.
    static const QColor base[7] = {Qt::black, Qt::red, Qt::darkYellow, Qt::darkGreen, Qt::darkCyan, Qt::blue, Qt::magenta};
    // The 28 colour commands run shade by shade within a colour. An offset of 9 gives colour 9 / 4
    // = 2, dark yellow, and shade 9 % 4 = 1, drawn at lighter(130); shade 0 is lighter(100), the
    // base colour unchanged.
    const int c = (id - kFirstColourCommand) / 4, s = (id - kFirstColourCommand) % 4;
    QPixmap pm(40, 25);
    pm.fill(base[std::clamp(c, 0, 6)].lighter(100 + 30 * s));
    return QIcon(pm);
}

// Refusals beep through the one service, so whoever listens hears them all.
void Beep() { services::Beep(); }

// While Open All walks its files the mouse only stops it: a press is noted,
// and no press, release or move reaches a window, so the click does not land
// on whichever drawing opened last. A message shown meanwhile keeps its mouse.
class ClickWatch : public QObject {
public:
    bool pressed = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        using E = QEvent;
        const E::Type t = event->type();
        const bool press = t == E::MouseButtonPress || t == E::MouseButtonDblClick ||
                           t == E::NonClientAreaMouseButtonPress || t == E::NonClientAreaMouseButtonDblClick;
        const bool mouse = press || t == E::MouseButtonRelease || t == E::NonClientAreaMouseButtonRelease ||
                           t == E::MouseMove || t == E::NonClientAreaMouseMove || t == E::Wheel;
        if (!mouse || QApplication::activeModalWidget())
            return false;
        // Stays true once set, so a click during a long load is still seen when OpenCommand looks
        // at it after the file.
        pressed = pressed || press;
        return true;
    }
};

} // namespace

MainFrame* TheFrame() { return Frame; }

// Turns a Qt key into the key code and modifier bits that the accelerator table is searched with.
// A key outside the ranges and the switch gives nullopt, and eventFilter then lets it go on to its
// widget.
std::optional<KeyStroke> StrokeOfKeyEvent(int key, Qt::KeyboardModifiers m)
{
    KeyStroke s;
    if (m & Qt::ShiftModifier) s.modifiers |= kmShift;
    if (m & Qt::ControlModifier) s.modifiers |= kmCtrl;
    if (m & Qt::AltModifier) s.modifiers |= kmAlt;
    if (key >= Qt::Key_A && key <= Qt::Key_Z) s.key = static_cast<int16_t>('A' + (key - Qt::Key_A));
    else if (key >= Qt::Key_0 && key <= Qt::Key_9) s.key = static_cast<int16_t>('0' + (key - Qt::Key_0));
    else if (key >= Qt::Key_F1 && key <= Qt::Key_F12) s.key = static_cast<int16_t>(vkF1 + (key - Qt::Key_F1));
    else {
        switch (key) {
        case Qt::Key_Backspace: s.key = vkBack; break;
        case Qt::Key_Tab: s.key = vkTab; break;
        // Qt reports Shift+Tab as a key of its own; it becomes Tab with Shift again, so that the
        // table needs one form only.
        case Qt::Key_Backtab: s.key = vkTab; s.modifiers |= kmShift; break;
        case Qt::Key_Return:
        case Qt::Key_Enter: s.key = vkReturn; break;
        case Qt::Key_Delete: s.key = vkDelete; break;
        case Qt::Key_Insert: s.key = vkInsert; break;
        case Qt::Key_Left: s.key = vkLeft; break;
        case Qt::Key_Right: s.key = vkRight; break;
        case Qt::Key_Up: s.key = vkUp; break;
        case Qt::Key_Down: s.key = vkDown; break;
        // A character and its shifted partner on the same key give one code. Shift stays in the
        // modifiers, so Ctrl+? arrives as the slash key with Ctrl and Shift.
        case Qt::Key_Slash:
        case Qt::Key_Question: s.key = vkSlash; break;
        case Qt::Key_Equal:
        case Qt::Key_Plus: s.key = vkEquals; break;
        case Qt::Key_Escape: s.key = vkEscape; break;
        default: return std::nullopt;
        }
    }
    return s;
}

MainFrame::MainFrame(const QString& title, MenuHandle menu, std::optional<AcceleratorTable> accelerators)
    : menu_(std::move(menu)), accelerators_(std::move(accelerators))
{
    // Set first, so that TheFrame() already answers for code called by the rest of the
    // constructor.
    Frame = this;
    setObjectName("DravelDesktop");
    setWindowTitle(title);
    workspace_ = new ScrollingWorkspace(this);
    mdi_ = workspace_->Client();
    setCentralWidget(workspace_);
    status_ = new StatusPanel(workspace_, 250, Prefs.statusPanelIndent);
    workspace_->SetStatusPanel(status_);
    // The panel takes room from the workspace, so a change of its placement lays the workspace out
    // again.
    status_->placementChanged = [this] { workspace_->LayOut(); };
    workspace_->windowsChanged = [this] { RebuildWindowList(); };
    connect(mdi_, &QMdiArea::subWindowActivated, this, &MainFrame::SubWindowActivated);
    // The filter sits on the application, so eventFilter sees a key before the widget with the
    // focus does. Accelerators and F1 in menus depend on that.
    qApp->installEventFilter(this);
    // Forced, because no menu bar exists yet, whatever the revision numbers say.
    SyncMenus(true);
    resize(900, 640);
}

void MainFrame::FitOnScreen()
{
    // Frame and all, so that no window inside it opens beyond the screen's edge.
    const QScreen* s = screen();
    if (!s || isMaximized())
        return;
    const QRect avail = s->availableGeometry();
    const QRect outer = frameGeometry(), inner = geometry();
    // Title bar and borders. resize() takes the inner size but move() the outer corner, so both
    // are needed: with a decoration of 16 by 39 and 800 by 600 available, the inner size is cut to
    // at most 784 by 561.
    const QSize decoration = outer.size() - inner.size();
    resize(size().boundedTo(avail.size() - decoration));
    // Read again after resize(), since a minimum size may have kept the frame larger than asked.
    const QSize whole = size() + decoration;
    // A frame that cannot shrink that far keeps its top-left corner on the screen.
    move(std::max(avail.left(), std::min(outer.x(), avail.left() + avail.width() - whole.width())),
         std::max(avail.top(), std::min(outer.y(), avail.top() + avail.height() - whole.height())));
}

MainFrame::~MainFrame()
{
    qApp->removeEventFilter(this);
    // Cleared before the windows are deleted, so that their going does not call RebuildWindowList
    // on a frame that is being destroyed.
    workspace_->windowsChanged = nullptr;
    // The document windows go before the frame's globals.
    for (QMdiSubWindow* sub : mdi_->subWindowList())
        delete sub;
    if (Frame == this)
        Frame = nullptr;
}

namespace {

// F1 outside the menus: the window under the cursor gives the help of what
// lies there (a tool button, a chooser variant, the drawing, the status
// panel); elsewhere the help index.
void ShowContextHelp()
{
    const QPoint at = QCursor::pos();
    // The search goes from the innermost widget up through its parents, and the first known kind
    // decides. A widget inside a drawing pane therefore gives the drawing's help.
    for (QWidget* w = QApplication::widgetAt(at); w; w = w->parentWidget()) {
        if (auto* palette = qobject_cast<ToolsPaletteWidget*>(w)) {
            palette->ShowHelpAt(palette->mapFromGlobal(at).y());
            return;
        }
        if (auto* chooser = qobject_cast<ToolChooserWidget*>(w)) {
            chooser->ShowHelp();
            return;
        }
        if (qobject_cast<DravelPane*>(w) || qobject_cast<DravelWindow*>(w)) {
            ShowHelpContext(kDrawingHelpContext);
            return;
        }
        if (qobject_cast<StatusPanel*>(w)) {
            ShowHelpContext(kStatusHelpContext);
            return;
        }
    }
    ShowHelpContext(0);
}

// Each Qt submenu knows the popup of the model it shows.
constexpr char kModelProperty[] = "vistrelMenu";

// Gives null for no menu and for a menu without the property, since an unset property reads as 0.
// The pointer is not owned: it may be followed only while the model still holds that popup.
const Menu* ModelOf(const QMenu* menu)
{
    return menu ? reinterpret_cast<const Menu*>(menu->property(kModelProperty).value<quintptr>()) : nullptr;
}

void FollowItem(QAction* a, const MenuItem& item)
{
    a->setText(FromGbk(item.text));
    a->setEnabled(item.IsEnabled());
    // Checkable comes before checked, because QAction ignores setChecked(true) on an item that is
    // not checkable. Clicking a ticked item makes Qt toggle it; the next pass sets it back to what
    // the model says.
    a->setCheckable(item.flags & mfChecked);
    a->setChecked(item.flags & mfChecked);
}

// The Qt items stand for the model's items one to one, in order.
bool SameShape(const QList<QAction*>& actions, const Menu& menu)
{
    // The sizes are compared first, which makes the index into actions valid in the loop.
    if (actions.size() != static_cast<qsizetype>(menu.items.size()))
        return false;
    for (size_t i = 0; i < menu.items.size(); ++i) {
        const MenuItem& item = menu.items[i];
        const QAction* a = actions[static_cast<qsizetype>(i)];
        if (item.IsSeparator() != a->isSeparator())
            return false;
        // Submenus are compared by the address of their model popup, commands by their id. Texts
        // are left out on purpose: a changed text alone is followed in place and does not cause a
        // rebuild.
        if (item.popup ? ModelOf(a->menu()) != item.popup.get()
                       : (a->menu() != nullptr || (!item.IsSeparator() && a->data().toInt() != item.id)))
            return false;
    }
    return true;
}

} // namespace

// Appends Qt items for the whole model popup, calling itself for submenus. It does not clear the
// target, so a caller that rebuilds has to empty it first, as FollowPopup does.
void MainFrame::BuildMenu(QMenu* target, const Menu& menu)
{
    for (const MenuItem& item : menu.items) {
        if (item.IsSeparator()) {
            target->addSeparator();
        } else if (item.popup) {
            QMenu* sub = target->addMenu(FromGbk(item.text));
            // SameShape and MenuHelp find the model popup through this property; without it the
            // submenu would count as changed at each pass.
            sub->setProperty(kModelProperty, QVariant::fromValue(reinterpret_cast<quintptr>(item.popup.get())));
            sub->setEnabled(item.IsEnabled());
            BuildMenu(sub, *item.popup);
        } else {
            QAction* a = target->addAction(FromGbk(item.text));
            if (item.id >= kFirstColourCommand && item.id < kFirstColourCommand + 28 && item.text.empty())
                a->setIcon(ColourSwatch(item.id));
            // The id stored here is what SameShape compares and what MenuHelp looks up.
            a->setData(item.id);
            if (item.flags & mfOwnerDraw)
                DecorateFontItem(a, item.id - kFirstFontCommand);
            FollowItem(a, item);
            // Copied by value, because the model item may be replaced while the Qt action is still
            // alive.
            const int32_t id = item.id;
            connect(a, &QAction::triggered, this, [this, id] { FrameCommand(id, false); });
        }
    }
}

// Texts, grey and ticks follow the model in place, so an open menu stays
// valid; a popup whose items changed (the colour popup swapped, the interior
// item replaced) has its items made again.
void MainFrame::FollowPopup(QMenu* target, const Menu& menu)
{
    if (!SameShape(target->actions(), menu)) {
        // Collected before clear(), which takes the items away but leaves the submenus as children
        // of the target. They are deleted later, not at once, since one of them may still be
        // handling an event.
        const QList<QMenu*> subs = target->findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
        target->clear();
        for (QMenu* sub : subs)
            sub->deleteLater();
        BuildMenu(target, menu);
        return;
    }
    // The shape matched, so item i of the model and action i are the same entry from here on.
    const QList<QAction*> actions = target->actions();
    for (size_t i = 0; i < menu.items.size(); ++i) {
        const MenuItem& item = menu.items[i];
        QAction* a = actions[static_cast<qsizetype>(i)];
        if (item.IsSeparator())
            continue;
        if (item.popup) {
            a->menu()->setTitle(FromGbk(item.text));
            a->menu()->setEnabled(item.IsEnabled());
            FollowPopup(a->menu(), *item.popup);
        } else {
            FollowItem(a, item);
        }
    }
}

void MainFrame::UpdateMenuStates(const Menu& menu)
{
    const QList<QAction*> bar = menuBar()->actions();
    // Counts bar entries, not model items. The bar has no entry for an item without a popup, so
    // with popup, plain item, popup in the model the third item belongs to bar entry 1.
    qsizetype next = 0;
    for (const MenuItem& item : menu.items) {
        if (!item.popup || next >= bar.size())
            continue;
        QMenu* popup = bar[next++]->menu();
        if (!popup)
            continue;
        popup->setTitle(FromGbk(item.text));
        popup->setEnabled(item.IsEnabled());
        FollowPopup(popup, *item.popup);
    }
}

// Gathers what the Edit items depend on, lets EnableEditPopup set the model, and copies the result
// to the Qt menu. It runs when the Edit popup opens and also from CommandEnabledNow, so a key
// meets the same rules as a click. Without an active drawing the drawing's fields keep their
// defaults.
void MainFrame::EditPopupOpening()
{
    EditPopupState s;
    s.captionEditing = InteractionModes & imTextEditing;
    FillCaptionEditorState(s);
    s.clipboardHasText = CurrentClipboard().HasText();
    s.clipboardHasDrawing = CurrentClipboard().HasPrivate() || GetPasteEnable() == 0;
    if (DravelWindow* w = ActiveDravelWindow()) {
        s.drawingActive = true;
        s.canPasteLink = GetPasteLinkEnable() == 0;
        s.tracesShown = InteractionModes & imTracesShown;
        s.drawingHasSelection = w->dravel.selection != nullptr;
        s.hasUndo = w->dravel.undoList != nullptr;
        s.hasRedo = w->dravel.redoList != nullptr;
        // Ends at the first object that is defined and not hidden; one is enough.
        for (GeoObject* o = w->dravel.objects; o && !s.hasShownObjects; o = o->next)
            s.hasShownObjects = o->defined && !o->hidden;
    }
    EnableEditPopup(*menu_, s);
    SyncMenus();
}

void MainFrame::ShowContextMenu(const QPoint& globalPos)
{
    if (!menu_)
        return;
    BlinkObject(2, nullptr);
    // The enabling and the Shift texts catch up first, as when a menu opens:
    // the copy leaves out what the selection does not allow.
    if (ActiveDravelWindow())
        ApplyShiftMenuTexts(QApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
    // The copy has to live until exec() returns, since the submenus point into it and F1 in the
    // open menu follows those pointers.
    ContextPopup = BuildContextMenu(*menu_, Prefs.constructMenuEnabled, Prefs.transformMenuEnabled,
                                    Prefs.measureMenuEnabled, Prefs.graphMenuEnabled);
    QMenu popup(this);
    popup.setObjectName("ContextPopup");
    // A std::function and not a plain lambda, because it calls itself for submenus. It captures by
    // reference, which is fine as it is used only within this call.
    std::function<void(QMenu*, const Menu&)> fill = [&](QMenu* target, const Menu& m) {
        for (const MenuItem& item : m.items) {
            if (item.IsSeparator()) {
                target->addSeparator();
            } else if (item.popup) {
                QMenu* sub = target->addMenu(FromGbk(item.text));
                sub->setProperty(kModelProperty, QVariant::fromValue(reinterpret_cast<quintptr>(item.popup.get())));
                sub->setEnabled(item.IsEnabled());
                fill(sub, *item.popup);
            } else {
                QAction* a = target->addAction(FromGbk(item.text));
                a->setData(item.id);
                a->setEnabled(item.IsEnabled());
                a->setCheckable(item.flags & mfChecked);
                a->setChecked(item.flags & mfChecked);
                const int32_t id = item.id;
                connect(a, &QAction::triggered, this, [this, id] { FrameCommand(id, false); });
            }
        }
    };
    fill(&popup, *ContextPopup);
    // exec() blocks until the menu closes, and a chosen command reaches FrameCommand through its
    // action's signal.
    popup.exec(globalPos);
    ContextPopup = nullptr;
}

// Brings the Qt menus in line with the model. An unchanged revision ends it at once, so it is
// cheap to call after any change; force skips that test.
void MainFrame::SyncMenus(bool force)
{
    if (!menu_ || (!force && menu_->revision == menuRevision_))
        return;
    menuRevision_ = menu_->revision;
    // The bar is made again only when its popups change (a preference took
    // one out or put it back); everything below follows in place.
    std::string shape;
    for (const MenuItem& item : menu_->items)
        if (item.popup)
            shape += std::to_string(reinterpret_cast<quintptr>(item.popup.get())) + ',';
    // The shape is the list of popup addresses in bar order. The same list means that only texts,
    // states or items inside the popups can differ, and those are followed without touching the
    // bar.
    if (shape == menuShape_) {
        UpdateMenuStates(*menu_);
        return;
    }
    menuShape_ = shape;
    // As in FollowPopup, clear() leaves the old popups behind as children, so they are remembered
    // and deleted later.
    const QList<QMenu*> old = menuBar()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
    menuBar()->clear();
    for (QMenu* m : old)
        m->deleteLater();
    for (const MenuItem& item : menu_->items) {
        if (!item.popup)
            continue;
        QMenu* popup = menuBar()->addMenu(FromGbk(item.text));
        popup->setProperty(kModelProperty, QVariant::fromValue(reinterpret_cast<quintptr>(item.popup.get())));
        popup->setEnabled(item.IsEnabled());
        BuildMenu(popup, *item.popup);
        // Connected before the general handler below, and Qt calls slots in the order of
        // connection. The Edit state is thus read while text editing is still on; the general
        // handler then ends that mode.
        if (item.popup == EditPopup)
            connect(popup, &QMenu::aboutToShow, this, [this] { EditPopupOpening(); });
        // A popup opening ends the interaction modes, as a menu did.
        MenuHandle source = item.popup;
        // Just the popup about to show is followed here; the others catch up when they open or at
        // the next SyncMenus. Shift is asked from the keyboard at this moment, as the texts depend
        // on it.
        connect(popup, &QMenu::aboutToShow, this, [this, popup, source] {
            EndInteractionModes(static_cast<uint16_t>(imTracesShown | imTextEditing |
                                                      (PointerMode == pmScriptTool ? imScriptTool : 0)));
            // The texts that follow the selection and Shift catch up before the menu shows.
            const bool shift = QApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
            if (ActiveDravelWindow()) {
                ApplyShiftMenuTexts(shift);
                UpdateSelectAllText(true);
                FollowPopup(popup, *source);
            } else if (ActiveDocument()) {
                DocWindowInitMenu(shift);
                FollowPopup(popup, *source);
            }
        });
    }
}

// F1 in an open menu: the help of the item highlighted, or of the popup
// itself when none is; the menus close first.
void MainFrame::MenuHelp(QMenu* menu)
{
    HelpItem item;
    QAction* a = menu->activeAction();
    // A highlighted submenu counts as a popup, like no highlight at all. Only a plain item gives a
    // command id.
    if (!a || a->menu()) {
        item.isPopup = true;
        item.popup = ModelOf(a ? a->menu() : menu);
    } else {
        item.command = a->data().toInt();
    }
    HelpContextState state;
    DocWindow* top = ActiveDocument();
    state.topIsScript = top && top->objectName() == QLatin1String("QDVScriptWindow");
    state.tracesShown = InteractionModes & imTracesShown;
    const int32_t context = menu_ && (!item.isPopup || item.popup) ? HelpContextForItem(*menu_, item, state) : 0;
    // Each round closes the innermost popup until none is open. The context was worked out before,
    // while the menu and its highlighted item were still there.
    while (QWidget* open = QApplication::activePopupWidget())
        open->close();
    ShowHelpContext(context);
}

bool MainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Tested before the accelerators, so that F1 over an open menu explains that item and does not
    // run the F1 command.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1)
        if (auto* menu = qobject_cast<QMenu*>(watched)) {
            MenuHelp(menu);
            return true;
        }
    if (event->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        // Only keys of this very window become commands. A dialog, a floating panel or an open
        // menu is a window of its own and keeps its keys, and a modal dialog blocks them
        // altogether.
        if (w && w->window() == this && !QApplication::activeModalWidget()) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (auto stroke = StrokeOfKeyEvent(key->key(), key->modifiers()); stroke && TranslateAccelerator(*stroke))
                return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// True means the key is used up. That includes a key whose command is disabled: it does nothing,
// but it does not reach the focused widget as typing either. False, for no table, no entry or a
// key not allowed during text editing, lets the key go on.
bool MainFrame::TranslateAccelerator(KeyStroke stroke)
{
    if (!accelerators_ || !MayTranslateAccelerator(stroke, InteractionModes & imTextEditing))
        return false;
    auto id = accelerators_->Lookup(stroke);
    if (!id)
        return false;
    // As the platform's translation did, the menu is initialised first; then
    // only enabled items are chosen by their keys.
    if (!CommandEnabledNow(*id, stroke.modifiers & kmShift))
        return true;
    // The key's own Shift decides, not the state the last opened menu left.
    ShiftDown = AcceleratorShiftState(stroke);
    FrameCommand(*id, true);
    return true;
}

// Subwindows whose content is not a DocWindow are left out, so callers can ask each entry for its
// title or whether it may close.
std::vector<DocWindow*> MainFrame::Documents() const
{
    std::vector<DocWindow*> docs;
    for (QMdiSubWindow* sub : mdi_->subWindowList())
        if (auto* d = qobject_cast<DocWindow*>(sub->widget()))
            docs.push_back(d);
    return docs;
}

// Case does not count: with a window titled Plan open, PLAN is taken too.
bool MainFrame::IsTitleFree(const std::string& title) const
{
    for (DocWindow* d : Documents())
        if (EqualsNoCase(d->Title(), title))
            return false;
    return true;
}

DocWindow* MainFrame::ActiveDocument() const
{
    // Qt gives no active subwindow while the frame itself is not active, for instance when a
    // floating panel or another window has the focus. The current one is then the window that
    // would be active, so commands still find their document.
    QMdiSubWindow* sub = mdi_->activeSubWindow();
    if (!sub)
        sub = mdi_->currentSubWindow();
    return sub ? qobject_cast<DocWindow*>(sub->widget()) : nullptr;
}

DravelWindow* MainFrame::ActiveDravelWindow() const { return qobject_cast<DravelWindow*>(ActiveDocument()); }

void MainFrame::SubWindowActivated(QMdiSubWindow* sub)
{
    // The window left is told before the new one, and the menus are set in between. When the same
    // window is activated again, Deactivated is skipped but Activated still runs.
    if (lastActive_ && lastActive_ != sub) {
        if (auto* old = qobject_cast<DravelWindow*>(lastActive_->widget()))
            old->Deactivated();
        else if (auto* oldScript = qobject_cast<ScriptWindow*>(lastActive_->widget()))
            oldScript->Deactivated();
    }
    lastActive_ = sub;
    // The menus by the kind of the window now active (none: the last one closed).
    EnableMenusForWindow(sub ? HandleOf(sub->widget()) : nullptr);
    if (sub) {
        if (auto* w = qobject_cast<DravelWindow*>(sub->widget()))
            w->Activated();
        else if (auto* script = qobject_cast<ScriptWindow*>(sub->widget()))
            script->Activated();
    }
}

DravelWindow* MainFrame::NewDravelWindow(const std::string& name, int width, int height)
{
    // Text still being edited in the old drawing is finished before the new window takes over.
    if (auto& end = GetToolsPaletteHooks().endTextEditIfActive)
        end();
    // The window gets IsTitleFree as a callback, so it can test its title against the open
    // documents without knowing the frame.
    auto* window = new DravelWindow(nullptr, name, width, height,
                                    [this](const std::string& t) { return IsTitleFree(t); });
    QMdiSubWindow* sub = mdi_->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(window->windowTitle());
    // Placed before it shows, so that restored from maximized it has this place too.
    workspace_->PlaceNewWindow(sub, DravelWindow::CascadeOffset, DravelWindow::CascadeOffset,
                               width > 0 && height > 0 ? width : 0, width > 0 && height > 0 ? height : 0);
    // Measured before the window shows, so the height is not that of a maximized window. In an
    // area 640 high with windows 400 high the offsets run 0, 24 up to 240; the next, 264, would
    // pass the bottom edge and becomes 0.
    DravelWindow::CascadeOffset += 24;
    if (DravelWindow::CascadeOffset + sub->height() > mdi_->height())
        DravelWindow::CascadeOffset = 0;
    if (Prefs.maximizeNewDravel)
        sub->showMaximized();
    else
        sub->show();
    mdi_->setActiveSubWindow(sub);
    // The keyboard goes to the drawing itself, not to the window around it.
    window->Pane()->setFocus();
    return window;
}

// The result tells Open All whether to go on. True also covers a file that was missing or already
// reported, so the walk takes the next one; a drawing that could not be loaded gives false and
// ends it.
bool MainFrame::OpenDocumentFile(const std::string& typed, bool includeWork)
{
    // A file that is there but cannot be opened has been reported already.
    if (CheckDocumentName(typed) == NameCheck::reported)
        return true;
    const ResolvedOpenName r = ResolveOpenName(typed, OpenFilePattern.find(".qds") != std::string::npos ||
                                                          OpenFilePattern.find(".QDS") != std::string::npos,
                                               NameIsPresent);
    if (!r.found || !NameIsPresent(r.name)) {
        SetMessageParams(FileNameText(r.name));
        MessageDialog(HandleOf(this), 917, 918, 0x3001, 0, 0);
        return true;
    }
    // The kind guessed from the name is handed in, but the probe's answer decides whether a script
    // or a drawing window opens.
    const FileProbe probe = ProbeDocumentFile(r.name, r.isScript);
    if (probe.isScript)
        return OpenScriptDocument(r.name);
    // The new window opens maximized just when the active drawing is, and must be told before it
    // is made.
    if (DravelWindow* active = ActiveDravelWindow())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(active->parentWidget()))
            Prefs.maximizeNewDravel = sub->isMaximized();
    DravelWindow* window = NewDravelWindow(r.name, probe.width, probe.height);
    if (!window)
        return false;
    if (!window->LoadDravelDocument(includeWork)) {
        // Marked as approved before close(), as in CanCloseAll. The subwindow deletes itself on
        // closing, so neither pointer may be used afterwards.
        window->closeApproved = true;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
            sub->close();
        return false;
    }
    return true;
}

void MainFrame::OpenStartupDocuments(const std::vector<std::string>& args)
{
    // Before maximizing, because FitOnScreen leaves a maximized frame alone; the size it returns
    // to later then fits as well.
    FitOnScreen();
    if (Prefs.startupMaximized)
        showMaximized();
    const std::optional<std::string> file = FirstFileArgument(args);
    if (!file) {
        NewDravelWindow(std::string());
        return;
    }
    // Probed once here only to learn whether a drawing must be opened under a script;
    // OpenDocumentFile does its own probe afterwards.
    const FileProbe probe = ProbeDocumentFile(*file, ResolveOpenName(*file, false, NameIsPresent).isScript);
    if (probe.readable && probe.isScript)
        NewDravelWindow(std::string());   // a script needs a drawing to play on
    OpenDocumentFile(*file, false);
}

void MainFrame::OpenCommand()
{
    if (!CheckMemoryReserve())
        return;
    // The dialog starts with the pattern in name and returns in it either the chosen file or, for
    // Open All, the folder and pattern.
    std::string name = OpenFilePattern;
    uint8_t includeWork = 0;
    const int result = RunFileDialog(this, FileDialogKind::Open, name, nullptr, std::string(), &includeWork,
                                     kOpenHelpContext);
    if (result != 1 && result != FileDialog::kOpenAll)
        return;
    update();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (result == 1) {
        OpenDocumentFile(name, includeWork != 0);
    } else {
        // Every file the pattern takes, in name order; a click ends the walk.
        const size_t slash = name.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string(".") : name.substr(0, std::max<size_t>(slash, 1));
        const std::string pattern = slash == std::string::npos ? name : name.substr(slash + 1);
        if (auto listing = ListFolder(folder, pattern, true)) {
            ClickWatch watch;
            // Qt calls the filter installed last first, so the watch sees a press before the
            // frame's own filter.
            qApp->installEventFilter(&watch);
            for (const std::string& file : listing->files) {
                // The root folder is replaced by an empty text here, or the path would begin with
                // two slashes.
                if (!OpenDocumentFile((folder == "/" ? "" : folder) + "/" + file, includeWork != 0))
                    break;
                // Lets the drawing just opened be painted and brings waiting clicks to the watch;
                // without it a press would not be noticed between files.
                QApplication::processEvents();
                if (watch.pressed)
                    break;
            }
            // The clicks still queued go with the walk too.
            QApplication::processEvents();
            qApp->removeEventFilter(&watch);
        }
    }
    // Each setOverrideCursor needs its restore, as Qt keeps them on a stack. No return may be
    // added between the two.
    QApplication::restoreOverrideCursor();
}

void MainFrame::FrameCommand(int32_t id, bool fromAccelerator)
{
    // Commands of the drawing window take their drawing's state themselves
    // (DravelCommand); the routes of the frame take the current drawing's.
    // Either way memory running out stops here, not in the event loop.
    FrameCommandContext c;
    c.fontCount = FontCount;
    c.transformPopupItemCount = TransformPopup ? static_cast<int>(TransformPopup->items.size()) : 0;
    // This first routing only finds out whose state the guard has to hold. RouteCommand routes
    // again with the changed selection and the kind of the top window filled in.
    const FrameTarget target = RouteFrameCommand(id, c).target;
    if (target != FrameTarget::ActiveChild && CurrentDravel)
        RunDrawingOperation(CurrentDravel, RedoList::Held, [&] { RouteCommand(id, fromAccelerator); });
    else
        RunDrawingOperation(nullptr, RedoList::Held, [&] { RouteCommand(id, fromAccelerator); });
}

void MainFrame::RouteCommand(int32_t id, bool fromAccelerator)
{
    // Built anew at each command, since the selection, fonts and menu sizes may have changed since
    // the last.
    FrameCommandContext c;
    c.selectionChanged = SelectionChanged;
    c.topIsDrawing = ActiveDravelWindow() != nullptr;
    c.fontCount = FontCount;
    c.transformPopupItemCount = TransformPopup ? static_cast<int>(TransformPopup->items.size()) : 0;
    FrameRoute route = RouteFrameCommand(id, c);
    if (route.target == FrameTarget::Refused) {
        // The menus catch up first, so the command is not lost; it then runs
        // only while the new selection allows it.
        if (!CommandEnabledNow(id, QApplication::queryKeyboardModifiers() & Qt::ShiftModifier)) {
            Beep();
            return;
        }
        // The enabling has caught up by now, so the second routing must not refuse for the same
        // reason again.
        c.selectionChanged = false;
        route = RouteFrameCommand(id, c);
    }
    FrameCommandHooks& h = GetFrameCommandHooks();
    // Done before the command itself, so that it does not work on objects still in motion.
    if ((InteractionModes & imTracesShown) && CommandStopsAnimation(id))
        if (auto& stop = GetDragEngineHooks().stopAnimation)
            stop();
    switch (route.target) {
    case FrameTarget::Refused: return;
    case FrameTarget::OleVerb:
        if (auto& activate = GetMouseToolHooks().activateOleObject; activate && CurrentDravel && CurrentDravel->selection)
            activate(CurrentDravel->selection, route.argument);
        return;
    case FrameTarget::ActionButton:
        if (h.actionButtonCommand)
            h.actionButtonCommand(id);
        return;
    case FrameTarget::CustomTransformation:
        // A negative index gets a beep and does not reach the hook.
        if (route.argument < 0)
            Beep();
        else if (h.applyCustomTransformation)
            h.applyCustomTransformation(route.argument);
        return;
    case FrameTarget::Measure: {
        // With the Measure menu switched off its keys are refused too, although the accelerator
        // table still holds them. The same test guards Calculate.
        if (!Prefs.measureMenuEnabled && fromAccelerator) {
            Beep();
            return;
        }
        GeoObject* selection = CurrentDravel ? CurrentDravel->selection : nullptr;
        const MeasureChoice m = ChooseMeasureKind(id, selection);
        // Here each selected object gets a measurement of its own, of a kind fitted to that
        // object: three selected segments give three results. At most kMaxMeasuredEach are made.
        // Otherwise the selection as a whole is measured once.
        if (m.eachSelected) {
            int n = 0;
            for (GeoObject* o = selection; o && n < kMaxMeasuredEach; o = o->selNext, ++n)
                if (h.createMeasurement)
                    h.createMeasurement({o}, MeasureKindForObject(m.kind, o));
        } else if (h.measureSelection) {
            h.measureSelection(m.kind);
        }
        return;
    }
    case FrameTarget::Calculate:
        if (!Prefs.measureMenuEnabled && fromAccelerator)
            Beep();
        else if (auto& calc = GetMouseToolHooks().runCalculatorDialog)
            calc(QApplication::keyboardModifiers() & Qt::ShiftModifier,
                                  QApplication::keyboardModifiers() & Qt::ControlModifier);
        return;
    case FrameTarget::ScriptToolMenu:
        if (h.scriptToolMenuCommand)
            h.scriptToolMenuCommand(id);
        return;
    case FrameTarget::SelectionColour:
        if (h.setSelectionColour)
            h.setSelectionColour(route.argument);
        return;
    case FrameTarget::TextStyleBit:
        if (h.applyTextFormat) {
            const int16_t bit = static_cast<int16_t>(route.argument);
            // The first argument depends on the current style: with bit 4 and current bits 5, 5 &
            // 4 is not zero and -3 is sent; with current bits 1 it is -2. Font and size are given
            // as -1, as the cases below do for the one they do not concern.
            const bool set = h.currentStyleBits && (h.currentStyleBits() & bit);
            h.applyTextFormat(set ? -3 : -2, bit, bit, -1, -1);
        }
        return;
    case FrameTarget::TextSize:
        if (h.applyTextFormat)
            h.applyTextFormat(0, 0, 0, -1, static_cast<int16_t>(route.argument));
        return;
    case FrameTarget::Font:
        if (h.applyTextFormat)
            h.applyTextFormat(0, 0, 0, static_cast<int16_t>(route.argument), -1);
        return;
    // Here -2 or -3 stands in the place of the size, where TextSize passes the size itself.
    case FrameTarget::TextLarger:
    case FrameTarget::TextSmaller:
        if (h.applyTextFormat)
            h.applyTextFormat(0, 0, 0, -1, route.target == FrameTarget::TextLarger ? -2 : -3);
        return;
    case FrameTarget::ToolKey:
        if (CurrentDravel && ActiveDravelWindow() && h.handleToolKey)
            h.handleToolKey(id);
        else if (!CurrentDravel || !ActiveDravelWindow())
            Beep();
        return;
    case FrameTarget::HelpIndex: ShowHelpContext(0); return;
    case FrameTarget::ContextHelp: ShowContextHelp(); return;
    case FrameTarget::HelpContext: ShowHelpContext(route.argument); return;
    case FrameTarget::HiddenMenu:
        if (h.hiddenMenuCommand)
            h.hiddenMenuCommand(id);
        return;
    case FrameTarget::WindowMenu:
        // A negative place opens the list of all windows. Shift plays a script only from a
        // numbered entry, so other items of this menu work the same with Shift held.
        if (route.argument < 0)
            ChooseFromAllWindows();
        else if (ShiftDown && IsWindowListEntry(id))
            PlayScriptFromWindowMenu(route.argument);
        else
            ActivateListedWindow(route.argument);
        return;
    // Leaves the switch: the command belongs to the code below or to the active document.
    case FrameTarget::ActiveChild: break;
    }
    // Replaced before the caption editor is asked, so the editor sees only the second id.
    if ((InteractionModes & imTextEditing) && id == 201)
        id = 24325;
    // The editor has the first choice while text is edited; a command it does not take goes on as
    // usual.
    if ((InteractionModes & imTextEditing) && CaptionEditorCommand(id))
        return;
    switch (id) {
    case cmNewDravel:
        if (DravelWindow* active = ActiveDravelWindow())
            if (auto* sub = qobject_cast<QMdiSubWindow*>(active->parentWidget()))
                Prefs.maximizeNewDravel = sub->isMaximized();
        if (CheckMemoryReserve())
            NewDravelWindow(std::string());
        return;
    case cmNewScript:
        if (CheckMemoryReserve())
            NewScriptWindow(std::string(), 0, 0);
        return;
    case cmOpen: OpenCommand(); return;
    case cmShowClipboard: ShowClipboardViewer(mdi_, clipViewerWindow); return;
    case cmAbout: RunAboutBox(this); return;
    case cmExit: close(); return;
    case cmTile: mdi_->tileSubWindows(); return;
    case cmArrange: workspace_->ArrangeIcons(); return;
    case cmCascade: workspace_->Cascade(); return;
    // The first window that refuses ends the command, and those already closed stay closed. The
    // list is a copy, so closing windows does not disturb the loop.
    case cmCloseAll:
        for (QMdiSubWindow* sub : mdi_->subWindowList())
            if (!sub->close())
                return;
        return;
    default: break;
    }
    if (DravelWindow* w = ActiveDravelWindow())
        w->Command(id, fromAccelerator);
    else if (auto* w = qobject_cast<ScriptWindow*>(ActiveDocument()))
        w->Command(id, fromAccelerator);
}

void MainFrame::TypedMenuCommand(int32_t id)
{
    // Brings the enabling up to date first, so a typed command obeys the same rules as a menu
    // click. Unlike a disabled accelerator, a refusal here is heard.
    if (!CommandEnabledNow(id, QApplication::queryKeyboardModifiers() & Qt::ShiftModifier)) {
        Beep();
        return;
    }
    FrameCommand(id, false);
}

bool MainFrame::CommandEnabledNow(int32_t id, bool shift)
{
    // As when the menu opens: the enabling catches up with the selection, the
    // texts and states that follow Shift are set, and the Edit popup decides
    // its items.
    if (ActiveDravelWindow())
        ApplyShiftMenuTexts(shift);
    if (EditPopup && FindMenuCommand(*EditPopup, id))
        EditPopupOpening();
    // A command that stands in no menu counts as enabled, since nothing there could have greyed
    // it.
    const MenuItem* item = menu_ ? FindMenuCommand(*menu_, id) : nullptr;
    return !item || item->IsEnabled();
}

// Asks and closes one window after the other, the active one first, until none is left. A refusal
// gives false at once, but the windows that agreed earlier are already gone. An empty frame gives
// true.
bool MainFrame::CanCloseAll()
{
    while (true) {
        QMdiSubWindow* sub = mdi_->activeSubWindow();
        if (!sub) {
            const auto all = mdi_->subWindowList();
            if (all.isEmpty())
                return true;
            // Made active before it is asked, so that a question comes with its own document in
            // front.
            sub = all.front();
            mdi_->setActiveSubWindow(sub);
        }
        if (auto* doc = qobject_cast<DocWindow*>(sub->widget())) {
            if (!doc->CanClose())
                return false;
            doc->closeApproved = true;
        }
        // Gone at once, so the next one becomes active.
        sub->setAttribute(Qt::WA_DeleteOnClose, false);
        sub->close();
        delete sub;
    }
}

void MainFrame::CloseAllWithoutSaving(bool quit)
{
    // Only modified drawings are counted. A modified script does not bring up the question.
    int modified = 0;
    for (DocWindow* doc : Documents())
        if (qobject_cast<DravelWindow*>(doc) && doc->IsModified())
            ++modified;
    // One question with the number in it stands for all the drawings; any answer but Yes leaves
    // everything open.
    if (modified > 0) {
        SetMessageParams(std::to_string(modified));
        if (MessageDialog(HandleOf(this), kStrCloseUnsavedTitle, kStrCloseUnsavedText,
                          static_cast<uint16_t>(0x0006 | MessageIcon(1)), 0, 4) != idYes)
            return;
    }
    // Every window is asked first; only when all agree do they all go.
    DocWindow::ClosingWithoutSaving = true;
    bool all = true;
    for (DocWindow* doc : Documents())
        if (!doc->CanClose()) {
            all = false;
            break;
        }
    if (all)
        for (QMdiSubWindow* sub : mdi_->subWindowList()) {
            if (auto* doc = qobject_cast<DocWindow*>(sub->widget()))
                doc->closeApproved = true;
            sub->setAttribute(Qt::WA_DeleteOnClose, false);
            sub->close();
            delete sub;
        }
    // Cleared whether or not the windows went, as the flag is shared by all document windows and
    // would otherwise silence later closings. With quit set, close() follows even after a refusal,
    // and closeEvent then asks the remaining windows in the normal way.
    DocWindow::ClosingWithoutSaving = false;
    if (quit)
        close();
}

// Gives the model the visible windows in list order, with the active one marked, then syncs the Qt
// menus. It does nothing before the menus exist.
void MainFrame::RebuildWindowList()
{
    if (!WorkPopup || !MainMenu)
        return;
    std::vector<OpenWindow> windows;
    QMdiSubWindow* active = mdi_->activeSubWindow();
    for (QMdiSubWindow* sub : ListedWindows())
        windows.push_back({ToGbk(sub->windowTitle()), sub == active});
    UpdateWindowMenu(*MainMenu, *WorkPopup, windows);
    SyncMenus();
}

// Creation order is the numbering that the window menu and the list dialog use as a place.
// Everyone who turns a place into a window must take this list; the stacking order would change
// with each activation.
QList<QMdiSubWindow*> MainFrame::ListedWindows() const
{
    // A window that was closed is hidden until it is gone.
    QList<QMdiSubWindow*> shown;
    for (QMdiSubWindow* sub : mdi_->subWindowList(QMdiArea::CreationOrder))
        if (sub->isVisible())
            shown.push_back(sub);
    return shown;
}

void MainFrame::ActivateListedWindow(int place)
{
    const QList<QMdiSubWindow*> all = ListedWindows();
    // The place may be out of date, or -1 from a list without a chosen row; both only beep.
    if (place < 0 || place >= all.size()) {
        Beep();
        return;
    }
    QMdiSubWindow* sub = all[place];
    if (sub->isMinimized())
        sub->showNormal();
    mdi_->setActiveSubWindow(sub);
    if (auto* w = qobject_cast<DravelWindow*>(sub->widget()))
        w->Pane()->setFocus();
}

bool MainFrame::IsWindowListEntry(int32_t id) const
{
    if (!WorkPopup)
        return false;
    const MenuItem* item = FindMenuCommand(*WorkPopup, id);
    // Told by the text: "&1 Plan" is a window entry, "&Tile" is not. The length is tested first,
    // so both characters exist when they are read.
    return item && item->text.size() >= 2 && item->text[0] == '&' && item->text[1] >= '0' && item->text[1] <= '9';
}

// Shift with a script's entry plays that script fast on the current drawing,
// as its Fast button would; a drawing's entry only beeps. The entry's window
// is found by its place, so a title the list shows cut still finds it.
void MainFrame::PlayScriptFromWindowMenu(int place)
{
    const QList<QMdiSubWindow*> all = ListedWindows();
    auto* script = place >= 0 && place < all.size() ? qobject_cast<ScriptWindow*>(all[place]->widget()) : nullptr;
    if (!script) {
        Beep();
        return;
    }
    if (InteractionModes & imTracesShown)
        if (auto& stop = GetDragEngineHooks().stopAnimation)
            stop();
    // Goes through the script window's own button, so playing from the menu follows the same path
    // as a click there.
    script->PressButton(kFastButton);
}

void MainFrame::ChooseFromAllWindows()
{
    auto t = LoadDialogResource(194);
    if (!t)
        return;
    TemplateDialog dialog(this, *t, false, kWindowListHelpContext);
    auto* list = qobject_cast<QListWidget*>(dialog.Control(101));
    if (!list)
        return;
    const QList<QMdiSubWindow*> all = ListedWindows();
    // Filled in the order of ListedWindows, so the row chosen is directly the place
    // ActivateListedWindow expects.
    for (QMdiSubWindow* sub : all)
        list->addItem(sub->windowTitle());
    // indexOf gives -1 when no window is active, which leaves the list without a chosen row.
    list->setCurrentRow(static_cast<int>(all.indexOf(mdi_->activeSubWindow())));
    // A double click ends the dialog with 1, the result tested below as the choice.
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, [&dialog] { dialog.done(1); });
    if (ExecDialog(dialog) == 1)
        ActivateListedWindow(list->currentRow());
}

void MainFrame::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // A floating panel that lay over the frame moves with it, staying on the screen.
    const QRect now = frameGeometry();
    // Only a panel that lay wholly inside the frame's last known place moves along. On the first
    // move there is no such place yet, so the panel stays.
    if (status_ && !status_->IsDocked() && savedGeometry_.isValid() &&
        savedGeometry_.contains(status_->frameGeometry())) {
        // The panel moves by the same distance as the frame: from (100, 100) to (150, 120) takes a
        // panel at (300, 400) to (350, 420).
        QPoint p = status_->pos() + (now.topLeft() - savedGeometry_.topLeft());
        if (const QScreen* screen = this->screen()) {
            const QRect desk = screen->geometry();
            // The inner max keeps the upper bound from falling below the lower one, which
            // std::clamp does not allow. A panel wider than the screen stays at the left edge.
            p.setX(std::clamp(p.x(), desk.left(), std::max(desk.left(), desk.right() + 1 - status_->width())));
            p.setY(std::clamp(p.y(), desk.top(), std::max(desk.top(), desk.bottom() + 1 - status_->height())));
        }
        status_->move(p);
    }
    savedGeometry_ = now;
}

void MainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && status_ && !status_->IsDocked()) {
        // A floating panel shows only while the program is the active one,
        // and stays for a picking dialog, whose prompts it shows.
        QWidget* now = QApplication::activeWindow();
        // When the panel itself is the active window neither branch applies, and it stays as it
        // is.
        if (isActiveWindow() || now == this || (now && now == PickDialog::Active()))
            status_->show();
        else if (now != status_)
            status_->hide();
    }
    // What follows is for the frame becoming active, not for its losing the focus or for other
    // changes.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow())
        return;
    if (PointerMode == pmScriptTool && GetInteractionModeActions().endScriptTool)
        GetInteractionModeActions().endScriptTool(0);
    // The script-tool folder may have changed meanwhile: the next idle step counts it.
    if (auto& reset = GetDravelCommandHooks().resetScriptToolMenu)
        reset(false);
    // Back from another program: the active drawing is made current again
    // (its device context may have been used by another pane meanwhile).
    if (DravelWindow* w = ActiveDravelWindow()) {
        // Cleared first, so that MakeCurrent starts with no drawing current, even when it is the
        // same one as before.
        CurrentDravel = nullptr;
        w->Pane()->MakeCurrent();
        w->Pane()->setFocus();
    }
}

void MainFrame::closeEvent(QCloseEvent* event)
{
    CloseLogoWindow();
    // One refusal keeps the frame open, as the close event is then ignored.
    if (!CanCloseAll()) {
        event->ignore();
        return;
    }
    Prefs.applicationWasMaximized = isMaximized();
    event->accept();
}

bool MainFrame::ListenForSecondInstance(const QString& socketPath)
{
    // The handler gets the bytes another start of the program sent. Empty bytes only raise the
    // frame; a name that is not accepted beeps and leaves the frame where it is. The result of
    // Listen goes back to the caller.
    handOver_ = new HandOverListener(this, [this](const QByteArray& bytes) {
        // A second start without a file only brings this copy forward.
        if (bytes.isEmpty()) {
            activateWindow();
            raise();
            return;
        }
        // The peer is another program: only a path to a file is opened.
        const std::optional<std::string> name =
            AcceptHandedOverName(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
        if (!name) {
            Beep();
            return;
        }
        activateWindow();
        raise();
        OpenDocumentFile(*name, false);
    });
    return handOver_->Listen(socketPath);
}

void MainFrame::StopListening()
{
    // Null when listening was never started, so this may be called in either case.
    if (handOver_)
        handOver_->Close();
}

} // namespace vistrel
