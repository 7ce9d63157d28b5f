/*
 * Edits a drawing's captions in place with a plain-text widget laid over the drawing pane, and
 * writes the result back to the drawing as GBK text. OpenNew or BeginEdit places and fills the
 * widget, then both go through Show, which marks the edit as running. Losing the focus, or
 * EndTextEdit, leads to Commit, which creates, updates or removes the caption and hides the widget
 * for the next use. ActiveEditor and the imTextEditing flag are the state shared by the pane
 * hooks, menu commands and idle code, which reach the editor through OpenCaptionEditor.
 * InstallCaptionEditing connects those callers and has to run before they can open an editor.
 */
#include "shell/win/caption_editor.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cstring>

#include "commands/mouse_tools.h"
#include "commands/text_tool.h"
#include "commands/tools_palette.h"
#include "model/dravel.h"
#include "model/edit_commands.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/shell_hooks.h"
#include "model/undo_records.h"
#include "render/markup/text_device.h"
#include "render/text_styles.h"
#include "shell/command_enabling.h"
#include "shell/dravel_commands.h"
#include "shell/frame_menus.h"
#include "shell/idle.h"
#include "shell/interaction_modes.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"
#include "shell/status_prompt.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/gbk_input.h"
#include "shell/win/qt_text.h"
#include "shell/win/text_style_dialogs.h"

namespace vistrel {

namespace {

// Used both as the text document's margin and, through resizeEvent, as the margins stored in a new
// caption, so that text sits at the same offset while edited and when drawn.
constexpr int kDocumentMargin = 4;
constexpr int32_t cmEditCommand208 = 208;

// The QPointer turns null when the widget is destroyed with its pane, so no stale editor is handed
// out.
QPointer<CaptionEditor>& ActiveEditor()
{
    static QPointer<CaptionEditor> editor;
    return editor;
}

// A caption's lines end with CR LF, as the stored drawings have them.
std::string ToCaptionText(QString text)
{
    // Qt's selectedText separates paragraphs with U+2029, while toPlainText uses a line feed; both
    // must come out alike. CR LF is first reduced to LF because the last step would otherwise turn
    // "\r\n" into "\r\r\n".
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return ToGbk(text);
}

// The reverse of ToCaptionText: CR LF goes first, so that a pair gives one line break and only a
// lone CR is converted by the second step. A null text gives an empty string.
QString FromCaptionText(const char* text)
{
    QString s = FromGbk(text ? std::string(text) : std::string());
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

// The editor's parent is the viewport and the viewport's parent is the pane. The result is null
// when that chain is broken or ends in another kind of widget, and callers must test it.
DravelPane* PaneOfEditor(const CaptionEditor* e)
{
    QWidget* viewport = e->parentWidget();
    return viewport ? qobject_cast<DravelPane*>(viewport->parentWidget()) : nullptr;
}

// An empty rectangle is not ignored here; its corner still stretches the result.
RECT UnionRect(const RECT& a, const RECT& b)
{
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// Creates the pane's editor on first use. Null means there is no current drawing, or it has no
// pane.
CaptionEditor* EditorOfCurrentDravel()
{
    if (!CurrentDravel || !CurrentDravel->paneHandle)
        return nullptr;
    return CaptionEditorOfPane(WidgetOf(CurrentDravel->paneHandle));
}

} // namespace

CaptionEditor::CaptionEditor(QWidget* viewport, Dravel* d) : QPlainTextEdit(viewport), dravel(d)
{
    setObjectName("QDVCaptionEditor");
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(false);
    // The platform edit it stands for has no menu of its own.
    setContextMenuPolicy(Qt::NoContextMenu);
    document()->setDocumentMargin(kDocumentMargin);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    setPalette(p);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    textStyle = Prefs.titleStyle;
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // Text set by the program while the editor is closed is not counted as a change and does
        // not resize the box.
        if (!open_)
            return;
        ++changeCount;
        FitHeight();
    });
    hide();
}

CaptionEditor::~CaptionEditor()
{
    // Its drawing goes with the window that holds both; the editing only ends.
    if (open_)
        InteractionModes &= ~imTextEditing;
    // An edit running in another pane keeps its place as the active one.
    if (ActiveEditor() == this)
        ActiveEditor() = nullptr;
}

void CaptionEditor::SetStyle(const TextStyle& style)
{
    textStyle = style;
    const LogFont lf = StyleToLogFont(style);
    // At least 1, so that the heights computed from it in OpenNew and FitHeight still grow with
    // the number of lines.
    lineHeight = static_cast<int16_t>(std::max<int>(1, GetFontMetrics(lf).tmHeight));
    setFont(QtFontOfStyle(style));
    if (hasFocus() || open_)
        FitHeight();
}

void CaptionEditor::OpenNew(const RECT& c)
{
    SetStyle(Prefs.titleStyle);
    caption = nullptr;
    open_ = false;   // the text set now is no change of the user's
    clear();
    // The box may have been dragged in any direction, so the smaller coordinate of each pair is
    // the corner. A click or a drag narrower than 20 gets a width of 100, and with a line height
    // of 16 the height is at least 2 * 16 + 8 = 40.
    const int x = std::min(c.left, c.right), y = std::min(c.top, c.bottom);
    int w = std::abs(c.right - c.left);
    if (w < 20)
        w = 100;
    const int h = std::max(std::abs(c.bottom - c.top), 2 * lineHeight + 8);
    setGeometry(x, y, w, h);
    // Qt holds back the resize event of a hidden widget until it is shown, so the height is
    // recorded here for FitHeight.
    height_ = h;
    openTick = 0;
    Show();
}

void CaptionEditor::BeginEdit(GeoObject* obj, POINT caretOffset)
{
    caption = obj;
    // The caption is not drawn under its own editor; Commit makes it visible again on each of its
    // paths.
    obj->hidden = 1;
    SetStyle(obj->textStyle);
    open_ = false;
    const RECT b = obj->bounds;
    // Bounds are in drawing coordinates and the widget's geometry is in viewport coordinates. With
    // the visible area starting at 100, a caption at 150 is placed at 50; Commit adds the 100
    // back.
    const int ox = dravel->visibleRect.left, oy = dravel->visibleRect.top;
    setGeometry(b.left - ox, b.top - oy, std::max(1, b.right - b.left), std::max(1, b.bottom - b.top));
    height_ = height();
    setPlainText(FromCaptionText(AsCaption(obj)->text));
    openTick = std::max<uint32_t>(1, shell::TickCount());   // 0 stands for a new caption
    // The press that opened the editor went to the pane: it counts as the
    // first of a double-click.
    clickCount = 1;
    Show();
    // The caret can only be placed once the text and font are set and the box has its size, since
    // the position is looked up in the laid-out text.
    QTextCursor cursor = cursorForPosition(QPoint(caretOffset.x, caretOffset.y));
    setTextCursor(cursor);
}

void CaptionEditor::Show()
{
    InteractionModes |= imTextEditing;
    MarkDravelModified(dravel);
    RefreshMenusForSelection();
    // Must precede setFocus and follow the filling of the text: from here on textChanged counts,
    // and a loss of focus commits.
    open_ = true;
    changeCount = 0;
    document()->clearUndoRedoStacks();
    // Set before the focus moves. An editor that loses the focus to this one commits first, and
    // its Commit clears the pointer only if it still points to itself.
    ActiveEditor() = this;
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    toolButtonAfter = 0;
}

// Grows the box to hold the wrapped lines plus one spare, and never shrinks it. With a top margin
// of 4, a line height of 16 and two lines, the height needed is 8 + 3 * 16 + 8 = 64. A block not
// yet laid out counts as one line.
void CaptionEditor::FitHeight()
{
    int lines = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        lines += b.layout() && b.layout()->lineCount() > 0 ? b.layout()->lineCount() : 1;
    const int needed = 2 * marginTop + (std::max(lines, 1) + 1) * lineHeight + 8;
    if (height_ < needed) {
        resize(width(), needed);
        height_ = needed;
    }
}

std::string CaptionEditor::CaptionText() const { return ToCaptionText(toPlainText()); }

// The size is measured in stored bytes, after conversion to GBK and CR LF, and the selection is
// subtracted because the insertion replaces it. With 10 bytes of text, 4 of them selected,
// pressing Return gives 10 - 4 + 2 = 8.
size_t CaptionEditor::TextBytesAfter(const QString& insertion) const
{
    const size_t all = CaptionText().size();
    const size_t selected = ToCaptionText(textCursor().selectedText()).size();
    return all - std::min(all, selected) + ToCaptionText(insertion).size();
}

// An insertion is taken whole or refused whole; it is never cut to fit.
bool CaptionEditor::Accepts(const QString& insertion) const
{
    return FitsGbk(insertion) && TextBytesAfter(insertion) <= kMaxTextBytes;
}

// Ends the edit and stores its text; false means that no edit was open or a commit was already
// under way. Empty text removes an existing caption and creates nothing for a new one.
bool CaptionEditor::Commit()
{
    if (!open_ || committing_)
        return false;
    // Hiding the focused widget raises focusOutEvent, which calls Commit again; this flag and
    // open_ make that inner call return at once.
    committing_ = true;
    open_ = false;
    InteractionModes &= ~imTextEditing;
    // The commit works on the editor's own drawing, which need not be the current one; the earlier
    // drawing is selected again at the end.
    Dravel* previous = CurrentDravel;
    DravelPane* pane = PaneOfEditor(this);
    if (pane)
        pane->MakeCurrent();
    else
        SelectCurrentDravel(dravel);
    const int ox = dravel->visibleRect.left, oy = dravel->visibleRect.top;
    const QRect g = geometry();
    const RECT logical{static_cast<int16_t>(g.left() + ox), static_cast<int16_t>(g.top() + oy),
                       static_cast<int16_t>(g.left() + g.width() + ox), static_cast<int16_t>(g.top() + g.height() + oy)};
    const std::string text = CaptionText();
    const bool canUndo = document()->isUndoAvailable();
    GeoObject* obj = caption;
    caption = nullptr;
    // Collects the area to repaint: the editor's box, the caption's old bounds and, after
    // measuring, its new bounds.
    RECT damaged = logical;
    if (obj)
        damaged = UnionRect(damaged, obj->bounds);

    // Everything the commit needs is taken before anything changes, so a
    // shortage leaves the caption as it was.
    void* copy = nullptr;
    CaptionObject* fresh = nullptr;
    bool failed = false;
    if (!text.empty()) {
        failed = !AllocMemorySized(copy, text.size() + 1);
        if (!failed && !obj) {
            // Allocated last, so a failure here leaves only the text copy to be freed.
            fresh = NewCaption(tiCaption, ckFree);
            failed = fresh == nullptr;
        }
    }
    if (failed) {
        FreeMemory(copy);
        if (obj)
            obj->hidden = 0;
        hide();
        ShowErrorMessage(3);
    } else {
        if (obj) {
            obj->hidden = 0;
            if (text.empty()) {
                AddToSelection(obj);
                UndoRecording = 1;
                ClearSelection(false);
                // The caption is gone from here on, so the storing step below must skip it.
                obj = nullptr;
            }
        } else if (fresh) {
            obj = fresh;
            Prefs.titleStyle = textStyle;
            AsText(obj)->isMeasurement = 0;
            AsText(obj)->marginX = marginLeft;
            AsText(obj)->marginY = marginTop;
            AddObject(obj);
        }
        hide();
        if (obj) {
            CaptionObject* c = AsCaption(obj);
            FreeMemory(c->text);
            // The caption takes over the copy; its former text was freed just above.
            c->text = static_cast<char*>(copy);
            std::memcpy(c->text, text.c_str(), text.size() + 1);
            obj->bounds = logical;
            obj->textStyle = textStyle;
            MeasureCaption(obj, false);
            damaged = UnionRect(damaged, obj->bounds);
            AddToSelection(obj);
            MarkDocumentModified();
            if (fresh && canUndo)
                PushObjectUndo(obj, uaWrite);
        }
    }
    if (pane) {
        pane->InvalidateLogical(damaged);
        pane->RefreshInvalid();
    }
    SelectionChanged = 1;
    if (previous && previous != CurrentDravel)
        SelectCurrentDravel(previous);
    // Zero means no tool change was asked for. Show also clears it, so a request does not carry
    // over to a later edit.
    if (toolButtonAfter)
        if (ToolsPalette* palette = PaletteOfDravel(dravel))
            palette->SelectToolButton(toolButtonAfter);
    toolButtonAfter = 0;
    if (ActiveEditor() == this)
        ActiveEditor() = nullptr;
    committing_ = false;
    return true;
}

void CaptionEditor::focusInEvent(QFocusEvent* event)
{
    EndInteractionModes(static_cast<uint16_t>(0x1004));
    // Set again because another editor that has just lost the focus cleared this flag in its
    // Commit.
    InteractionModes |= imTextEditing;
    changeCount = 0;
    QPlainTextEdit::focusInEvent(event);
    SetMenuCommandText(cmRedo, ResString(2109).c_str(), 0);
    SetMenuCommandText(cmUndo, ResString(2108).c_str(), 0);
    MenuEnableCommand(cmEditCommand208, false);
}

void CaptionEditor::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    // A menu opened over the editor takes the keyboard for a while only.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::MenuBarFocusReason)
        return;
    // The edit stays open while a dialog borrows the focus; any other loss that gets this far
    // stores the text.
    if (ResumeEditingAfterDialog)
        return;
    Commit();
}

void CaptionEditor::keyPressEvent(QKeyEvent* event)
{
    if (InteractionModes & imToolPrompt)
        SetStatusPrompt(ResString(4122), 0);
    const int key = event->key();
    if (key == Qt::Key_Control || key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        if (!event->isAutoRepeat() && dravel)
            DescribeToolLocation(dravel, tkNone);
        return;
    }
    if (key == Qt::Key_PageUp || key == Qt::Key_PageDown)
        return;
    QString insertion = event->text();
    // Qt reports Return as a carriage return, which is not printable and would escape the length
    // check below; as a line feed it is counted with its two stored bytes.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        insertion = QStringLiteral("\n");
    const bool typed = !insertion.isEmpty() && (insertion == QLatin1String("\n") || insertion.at(0).isPrint());
    if (typed && !(event->modifiers() & Qt::ControlModifier) && !Accepts(insertion)) {
        QApplication::beep();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
    // The base handler has just raised the count through textChanged. Back at zero, it makes the
    // next cmUndo undo the typing.
    if (typed)
        changeCount = 0;
}

void CaptionEditor::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Control || event->key() == Qt::Key_Tab) {
        if (dravel)
            DescribeToolLocation(dravel, tkNone);
        return;
    }
    QPlainTextEdit::keyReleaseEvent(event);
}

void CaptionEditor::inputMethodEvent(QInputMethodEvent* event)
{
    // Only the committed string is checked; text still being composed passes through. Accepts also
    // refuses a string that would exceed kMaxTextBytes.
    if (event->commitString().isEmpty() || Accepts(event->commitString())) {
        QPlainTextEdit::inputMethodEvent(event);
        if (!event->commitString().isEmpty())
            changeCount = 0;
        return;
    }
    // The composition ends without its text, which GBK cannot hold.
    QApplication::beep();
    // Carries the composition state but no commit string, so the base class is kept up to date
    // without inserting anything.
    QInputMethodEvent refused(event->preeditString(), event->attributes());
    QPlainTextEdit::inputMethodEvent(&refused);
}

bool CaptionEditor::canInsertFromMimeData(const QMimeData* source) const { return source && source->hasText(); }

// Paste and drop both arrive here, so they obey the same limit as typing; only the plain text is
// used.
void CaptionEditor::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText())
        return;
    const QString text = source->text();
    if (!Accepts(text)) {
        QApplication::beep();
        return;
    }
    insertPlainText(text);
    changeCount = 0;
}

void CaptionEditor::mousePressEvent(QMouseEvent* event)
{
    // The press that opened the editor over a caption and a second one soon
    // after make a double-click, which selects the word.
    if (openTick && shell::TickCount() - openTick < static_cast<uint32_t>(QApplication::doubleClickInterval())) {
        if (clickCount == 0) {
            clickCount = 1;
        } else {
            // Cleared so that a third press is an ordinary one. The base class gets the press
            // first, to put the caret at the word that the double-click then selects.
            openTick = 0;
            QMouseEvent doubled(QEvent::MouseButtonDblClick, event->position(), event->scenePosition(),
                                event->globalPosition(), event->button(), event->buttons(), event->modifiers());
            QPlainTextEdit::mousePressEvent(event);
            QPlainTextEdit::mouseDoubleClickEvent(&doubled);
            return;
        }
    }
    QPlainTextEdit::mousePressEvent(event);
}

void CaptionEditor::resizeEvent(QResizeEvent* event)
{
    height_ = height();
    QPlainTextEdit::resizeEvent(event);
    marginLeft = marginTop = kDocumentMargin;
}

CaptionEditor* OpenCaptionEditor()
{
    CaptionEditor* e = ActiveEditor();
    return e && e->IsOpen() ? e : nullptr;
}

// Each pane keeps one editor, a direct child of its viewport, which owns and deletes it. It is
// reused for later captions and stays hidden until OpenNew or BeginEdit.
CaptionEditor* CaptionEditorOfPane(QWidget* paneWidget)
{
    auto* pane = qobject_cast<DravelPane*>(paneWidget);
    if (!pane)
        return nullptr;
    QWidget* viewport = pane->viewport();
    if (auto* e = viewport->findChild<CaptionEditor*>(QString(), Qt::FindDirectChildrenOnly))
        return e;
    return new CaptionEditor(viewport, pane->GetDravel());
}

void EndTextEdit()
{
    CaptionEditor* e = OpenCaptionEditor();
    if (!e) {
        InteractionModes &= ~imTextEditing;
        return;
    }
    // Without an open editor only the flag is cleared; otherwise the keyboard goes back to the
    // pane once the text is stored.
    DravelPane* pane = PaneOfEditor(e);
    e->Commit();
    if (pane)
        pane->setFocus(Qt::OtherFocusReason);
}

// True means the command was meant for the editor, even if it changed nothing; false leaves it to
// the caller.
bool CaptionEditorCommand(int32_t id)
{
    CaptionEditor* e = OpenCaptionEditor();
    if (!e)
        return false;
    switch (id) {
    case cmUndo:
        // The edit control's one-level undo: the parity of the changes tells
        // whether the last action was an undo.
        if (e->changeCount % 2)
            e->redo();
        else
            e->undo();
        return true;
    case cmCut: e->cut(); e->changeCount = 0; return true;
    case cmCopy: e->copy(); return true;
    case cmPaste: e->paste(); e->changeCount = 0; return true;
    case cmClear: e->textCursor().removeSelectedText(); return true;
    case cmSelectAll: e->selectAll(); return true;
    default: return false;
    }
}

// Leaves the state untouched when no editor is open, so the caller must have filled in its
// defaults.
void FillCaptionEditorState(EditPopupState& s)
{
    CaptionEditor* e = OpenCaptionEditor();
    if (!e)
        return;
    s.captionEditing = true;
    // A possible redo counts too, because cmUndo serves both directions.
    s.editorCanUndo = e->document()->isUndoAvailable() || e->document()->isRedoAvailable();
    s.editorChangeCount = e->changeCount;
    s.editorHasSelection = e->textCursor().hasSelection();
    s.editorHasText = !e->document()->isEmpty();
}

// The hooks look up the editor when they are called, so this can run before any pane exists.
void InstallCaptionEditing()
{
    MouseToolHooks& m = GetMouseToolHooks();
    m.textToolClick = TextToolClick;
    m.openNewCaptionEditor = [](const RECT& box) {
        if (CaptionEditor* e = EditorOfCurrentDravel())
            e->OpenNew(box);
    };
    m.editCaptionAt = [](GeoObject* caption, POINT offset) {
        if (CaptionEditor* e = EditorOfCurrentDravel(); e && caption && caption->kind == okText)
            e->BeginEdit(caption, offset);
    };
    // The press went to the pane, whose grab ends with the release; the
    // editor takes the keys from now on.
    m.endPanePress = [](POINT) {};
    GetToolsPaletteHooks().endTextEditIfActive = EndTextEdit;
    DravelCommandHooks& d = GetDravelCommandHooks();
    d.refitCaptionEditor = [] {
        if (CaptionEditor* e = OpenCaptionEditor()) {
            e->FitHeight();
            e->setFocus(Qt::OtherFocusReason);
        }
    };
    d.selectAllCaptionText = [] {
        if (CaptionEditor* e = OpenCaptionEditor())
            e->selectAll();
    };
    GetIdleHooks().captionEditorRect = []() -> std::optional<RECT> {
        CaptionEditor* e = OpenCaptionEditor();
        if (!e || !e->dravel)
            return std::nullopt;
        // Given in drawing coordinates, so the origin of the visible area is added to the widget's
        // position.
        const QRect g = e->geometry();
        const int ox = e->dravel->visibleRect.left, oy = e->dravel->visibleRect.top;
        return RECT{static_cast<int16_t>(g.left() + ox), static_cast<int16_t>(g.top() + oy),
                    static_cast<int16_t>(g.left() + g.width() + ox), static_cast<int16_t>(g.top() + g.height() + oy)};
    };
    GetMenuRuleHooks().captionEditorStyle = []() -> std::optional<TextStyle> {
        if (CaptionEditor* e = OpenCaptionEditor())
            return e->textStyle;
        return std::nullopt;
    };
}

} // namespace vistrel
