/*
 * Implements the window of a script: buttons, title line, comment pane and step list stacked from
 * top to bottom over one Script. The panes read the script through their owner, and a button press
 * goes to ScriptWindow::PressButton, which changes the mode and starts or stops recording and
 * playback. The script engine reaches back through the callbacks set in
 * InstallScriptWindowServices, which find the window by the handle kept in the script. The window
 * owns the script and unlinks it from its player, the tool and the drawing before freeing it. The
 * comment lives in the edit and is copied to the script by SaveCommentText.
 */
#include "shell/win/script_window.h"
#include "shell/win/scrolling_workspace.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "model/dravel.h"
#include "model/memory.h"
#include "model/object_list.h"
#include "model/messages.h"
#include "model/shell_hooks.h"
#include "platform/key_state.h"
#include "platform/qt/qt_key_state.h"
#include "platform/text_encoding.h"
#include "render/text_styles.h"
#include "scripts/make_script.h"
#include "scripts/script_binding.h"
#include "scripts/script_file.h"
#include "scripts/script_players.h"
#include "scripts/script_record.h"
#include "scripts/script_window_services.h"
#include "scripts/step_texts.h"
#include "shell/command_enabling.h"
#include "shell/document_names.h"
#include "shell/dravel_commands.h"
#include "shell/document_files.h"
#include "shell/ini_profile.h"
#include "shell/interaction_modes.h"
#include "shell/app_globals.h"
#include "shell/dialog_template.h"
#include "model/edit_commands.h"
#include "model/undo_records.h"
#include "shell/menu_model.h"
#include "shell/preferences.h"
#include "shell/script_fonts.h"
#include "shell/script_tool_menu.h"
#include "shell/shell_services.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/main_frame.h"
#include "shell/win/qt_text.h"
#include "shell/win/script_print_dialog.h"
#include "shell/win/template_dialog.h"
#include "shell/win/edit_controls.h"
#include "shell/win/tools_palette_widget.h"

namespace vistrel {

int16_t ScriptWindow::UntitledCounter = 1;
// How far down the next new window is placed; NewScriptWindow moves it on by 24 pixels and starts
// again at 0 when a window would pass the workspace's bottom.
int ScriptWindow::CascadeOffset = 0;

namespace {

// Filled by the window's constructor and emptied by its destructor, so it holds the script windows
// that exist even while the workspace is closing them.
std::vector<ScriptWindow*>& LiveScriptWindows()
{
    static std::vector<ScriptWindow*> windows;
    return windows;
}

// From a drawing to its window by way of the pane's handle, which is the widget itself. Null when
// the drawing has no pane, so callers test the result.
DravelWindow* WindowOfDravel(Dravel* d)
{
    if (!d || !d->paneHandle)
        return nullptr;
    auto* pane = qobject_cast<DravelPane*>(WidgetOf(d->paneHandle));
    return pane ? qobject_cast<DravelWindow*>(pane->parentWidget()) : nullptr;
}

constexpr int32_t cmClose = 106, cmPrintOptions = 109, cmComment = 215;
constexpr int32_t kCommentPrompt = 209;
constexpr int32_t kPrintOptionsText = 2119, kPrintPreviewText = 2118, kShowCommentText = 2128, kHideCommentText = 2129;
constexpr int32_t kMatchesText = 1299, kMatchEnd = 1300, kUndoneText = 1297, kDeletedText = 1298,
                  kMissingText = 1296;
constexpr int16_t kNoStepsToPrint = 12;
// The step list's cursors, entries of the tools' cursors.
constexpr int kNoHitCursor = 0, kPlayedCursor = 5, kLineCursor = 10;
constexpr int kButtonWidth = 30, kButtonHeight = 36, kButtonTop = 4;
const QColor kPaneColour(127, 0, 255);

LogFont PlainFont() { return ScriptFont ? *ScriptFont : LogFont{}; }
LogFont BoldFont() { return ScriptBoldFont ? *ScriptBoldFont : LogFont{}; }

// A one-pixel image serves just to get a device context for measuring. The result is at least 1,
// because line heights are divided by later.
int16_t FontHeight(const LogFont& font)
{
    BackingImage probe(1, 1);
    probe.WindowDC().SelectFont(font);
    return static_cast<int16_t>(std::max(1, static_cast<int>(probe.WindowDC().GetTextMetrics().tmHeight)));
}


// What the script holds in memory: its records, steps and frames.
size_t ScriptBytes(const Script& s)
{
    // One entry more than the capacity is counted in both arrays, as objects and steps are
    // numbered from 1.
    size_t bytes = sizeof(Script) + sizeof(ScriptObjectRecord) * static_cast<size_t>(s.objectCapacity + 1) +
                   sizeof(ScriptStep*) * static_cast<size_t>(s.stepCapacity + 1);
    // This goes by keptSteps, not stepCount, so that steps still held behind the listed ones are
    // counted too.
    for (int16_t i = 1; i <= s.keptSteps; ++i)
        if (s.steps[i])
            bytes += sizeof(ScriptStep) + static_cast<size_t>(std::max<int32_t>(s.steps[i]->length - 7, 0));
    for (const MatchFrame* f = s.topFrame; f; f = f->below)
        bytes += sizeof(MatchFrame) + sizeof(MatchEntry) * static_cast<size_t>(f->capacity);
    if (s.comment)
        bytes += std::strlen(s.comment) + 1;
    return bytes;
}

// Cuts the text at 255 bytes after each addition; once it is full, later pieces add nothing.
void Append255(std::string& text, const std::string& more)
{
    text += more;
    if (text.size() > 255)
        text.resize(255);
}

// The faces of the buttons: a glyph for each mode, the Loop face while recording.
void DrawFace(QPainter& p, QRect r, int mode, bool loopFace, bool current, bool disabled)
{
    p.fillRect(r, current ? QColor(90, 90, 90) : QColor(200, 200, 200));
    // The light and dark edges change places for the current mode, so its button looks pressed in.
    p.setPen(current ? Qt::black : Qt::white);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(current ? Qt::white : Qt::black);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    const QColor ink = disabled ? QColor(140, 140, 140) : current ? Qt::white : Qt::black;
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    const QPointF c = QRectF(r).center();
    auto triangle = [&](double x) {
        QPolygonF t;
        t << QPointF(x, c.y() - 7) << QPointF(x + 9, c.y()) << QPointF(x, c.y() + 7);
        p.drawPolygon(t);
    };
    switch (mode) {
    case smStep:
        triangle(c.x() - 6);
        p.drawRect(QRectF(c.x() + 4, c.y() - 7, 3, 14));
        break;
    case smPlay:
        if (loopFace) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(ink, 2));
            // Qt measures arcs in sixteenths of a degree, counter-clockwise from the right: from
            // 30 degrees over 300, leaving a gap of 60 at the right where the arrow head goes.
            p.drawArc(QRectF(c.x() - 7, c.y() - 7, 14, 14), 30 * 16, 300 * 16);
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            QPolygonF head;
            head << QPointF(c.x() + 6, c.y() - 8) << QPointF(c.x() + 9, c.y() - 2) << QPointF(c.x() + 2, c.y() - 3);
            p.drawPolygon(head);
        } else {
            triangle(c.x() - 4);
        }
        break;
    case smFast:
        triangle(c.x() - 9);
        triangle(c.x());
        break;
    case smRecord: p.drawEllipse(c, 6, 6); break;
    case smStop: p.drawRect(QRectF(c.x() - 6, c.y() - 6, 12, 12)); break;
    default: break;
    }
}

} // namespace

// Buttons ---------------------------------------------------------------------------------

ScriptButtonPane::ScriptButtonPane(ScriptWindow* owner) : QWidget(owner), owner_(owner)
{
    setObjectName("ButtonPane");
    setAutoFillBackground(false);
}

// Buttons 20 to 24 stand for modes 1 to 5. Modes are laid out from the left 34 pixels apart, so m
// = 3 starts at 74; Record and Stop hang on the right edge instead. At the window's least width of
// 186 the pane is 187 wide and they start at 116 and 150, clear of a button that ends at 104.
// Painting and clicks both use this, so the two agree.
QRect ScriptButtonPane::ButtonRect(int id) const
{
    const int m = id - 19;
    int x = 6 + 34 * (m - 1);
    if (m == smRecord)
        x = width() - 1 - 70;
    else if (m == smStop)
        x = width() - 1 - 36;
    return {x, kButtonTop, kButtonWidth, kButtonHeight};
}

void ScriptButtonPane::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kPaneColour);
    const Script* s = owner_->script;
    if (!s)
        return;
    for (int id = 20; id <= 24; ++id) {
        const int m = id - 19;
        // While recording, the Play button records a loop step, so it shows the loop face as long
        // as it is enabled.
        const bool loopFace = m == smPlay && s->mode == smRecord && !s->buttonDisabled[smPlay];
        DrawFace(p, ButtonRect(id), m, loopFace, s->mode == m, s->buttonDisabled[m] != 0);
    }
}

void ScriptButtonPane::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    for (int id = 20; id <= 24; ++id)
        if (ButtonRect(id).contains(event->position().toPoint())) {
            // A disabled button is passed on as well; PressButton answers it with a beep.
            owner_->PressButton(id);
            return;
        }
}

// Title -------------------------------------------------------------------------------------

ScriptTitlePane::ScriptTitlePane(QWidget* parent) : QWidget(parent) { setObjectName("ScriptTitlePane"); }

void ScriptTitlePane::SetText(const std::string& gbk, bool bold)
{
    // The text is kept to 256 bytes. It is painted at once, not at the next event, so a title set
    // while a script is running shows without waiting for the event loop.
    text_ = gbk.substr(0, 256);
    bold_ = bold;
    Draw();
    repaint();
}

void ScriptTitlePane::Draw()
{
    const int w = std::max(1, width()), h = std::max(1, height());
    // The backing image is made anew when the pane's size has changed and is otherwise drawn over.
    if (!image_ || image_->Size().cx != w || image_->Size().cy != h)
        image_ = std::make_unique<BackingImage>(w, h);
    DeviceContext& dc = image_->WindowDC();
    dc.FillRect({0, 0, w, h}, Brush::Solid(Rgb(255, 255, 255)));
    dc.SelectFont(bold_ ? BoldFont() : PlainFont());
    dc.SetBkMode(BkMode::Transparent);
    dc.SetTextColour(Rgb(0, 0, 0));
    dc.TextOut({5, 0}, text_);
}

QImage ScriptTitlePane::Pixels()
{
    Draw();
    // A deep copy, so later drawing into the backing image does not change the picture handed out.
    return image_->Image().copy();
}

void ScriptTitlePane::paintEvent(QPaintEvent*)
{
    Draw();
    QPainter p(this);
    p.drawImage(0, 0, image_->Image());
}

// Comment -----------------------------------------------------------------------------------

CommentPane::CommentPane(ScriptWindow* owner) : QWidget(owner), owner_(owner)
{
    setObjectName("QDVCommentPane");
    edit_ = new QPlainTextEdit(this);
    edit_->setObjectName("control831");
    edit_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit_->hide();
    lineHeight = FontHeight(PlainFont());
    setMouseTracking(true);
    // The line is a child of the window, not of this pane, so that it can be dragged below the
    // pane's edge over the step list. It lets mouse events through.
    dragLine_ = new QWidget(owner);
    dragLine_->setObjectName("commentDragLine");
    dragLine_->setAutoFillBackground(true);
    QPalette ink = dragLine_->palette();
    ink.setColor(QPalette::Window, Qt::black);
    dragLine_->setPalette(ink);
    dragLine_->setAttribute(Qt::WA_TransparentForMouseEvents);
    dragLine_->hide();
    // Typing marks the window modified and means the text is no longer the prompt. Text set by the
    // program is kept out by quiet_, which SetLines and SetComment hold while they change the
    // edit.
    connect(edit_, &QPlainTextEdit::textChanged, this, [this] {
        if (quiet_)
            return;
        promptPut = false;
        MarkWindowObjectModified(HandleOf(owner_));
    });
}

// Opens the pane to n lines, closes it for 0, and for a negative n takes as many lines as the text
// has, but at least 3. With a line height of 16, three lines make the pane 3 * 16 + 12 = 60 high
// and the edit 56, which leaves 4 pixels at the bottom as the edge to drag.
void CommentPane::SetLines(int16_t n)
{
    lineHeight = FontHeight(PlainFont());
    const std::string prompt = ResString(kCommentPrompt);
    quiet_ = true;
    // An empty comment opens with the prompt in it; selected further down, it gives way to the
    // first key typed.
    if (n != 0 && edit_->toPlainText().isEmpty()) {
        edit_->setPlainText(FromGbk(prompt));
        promptPut = true;
    }
    if (n < 0)
        n = static_cast<int16_t>(std::max(3, edit_->document()->blockCount()));
    if (n == 0) {
        height_ = 4;
        // A prompt that was left untouched is taken out again on closing, so it does not stay
        // behind as the comment.
        if (EqualsNoCase(ToGbk(edit_->toPlainText()), prompt)) {
            edit_->clear();
            promptPut = false;
        }
        edit_->hide();
    } else {
        height_ = static_cast<int16_t>(n * lineHeight + 12);
        edit_->setGeometry(-1, 0, width() + 1, n * lineHeight + 8);
        edit_->show();
        edit_->setFocus();
        if (promptPut)
            edit_->selectAll();
    }
    quiet_ = false;
    // The new count must be stored before the window is told, since CommentPaneResized picks the
    // menu text by it.
    lines = n;
    owner_->CommentPaneResized();
}

std::string CommentPane::Comment() const
{
    // The prompt counts as no comment. Line ends leave here as CR LF, while the edit holds a bare
    // LF.
    std::string text = ToGbk(edit_->toPlainText());
    if (text == ResString(kCommentPrompt))
        return {};
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\r\n";
        else
            out += c;
    }
    return out;
}

void CommentPane::SetComment(const std::string& gbk)
{
    // The reverse of Comment: CR LF loses its CR and a lone CR becomes LF, so "a", CR LF, "b", CR,
    // "c" gives three lines. This does not mark the window modified, because quiet_ is set around
    // the change.
    std::string text;
    for (size_t i = 0; i < gbk.size(); ++i) {
        if (gbk[i] == '\r' && i + 1 < gbk.size() && gbk[i + 1] == '\n')
            continue;
        text += gbk[i] == '\r' ? '\n' : gbk[i];
    }
    quiet_ = true;
    edit_->setPlainText(FromGbk(text));
    promptPut = false;
    quiet_ = false;
}

void CommentPane::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // The coloured strip is the edge to drag. On a closed pane, 4 pixels high, it is drawn when
    // there is text, as a sign that a comment is hidden there.
    if (height() > 4 || !edit_->toPlainText().isEmpty())
        p.fillRect(QRect(0, height() - 4, width(), 4), QColor(0, 255, 255));
    p.setPen(Qt::black);
    p.drawLine(0, 0, width(), 0);
    p.drawLine(0, height() - 1, width(), height() - 1);
}

void CommentPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The edit stays 4 pixels short of the pane, or it would cover the bottom edge and take the
    // mouse from it.
    if (height() > 4)
        edit_->resize(width() + 1, height() - 4);
}

void CommentPane::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_) {
        dragLine_->setGeometry(x(), DragY(event), width(), 1);
        return;
    }
    setCursor(OnBottomEdge(static_cast<int>(event->position().y())) ? Qt::SizeVerCursor : Qt::IBeamCursor);
}

// The mouse's height in the window's coordinates, where the drag line lives, and at least 3 pixels
// below the pane's top so the pane cannot be dragged to a negative height.
int CommentPane::DragY(const QMouseEvent* event) const
{
    return std::max(static_cast<int>(event->position().y()) + y(), y() + 3);
}

void CommentPane::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !OnBottomEdge(static_cast<int>(event->position().y())))
        return;
    dragging_ = true;
    setCursor(Qt::SizeVerCursor);
    // The caret is made invisible during the drag; the release puts its width back.
    caretWidth_ = edit_->cursorWidth();
    edit_->setCursorWidth(0);
    dragLine_->setGeometry(x(), DragY(event), width(), 1);
    dragLine_->show();
    dragLine_->raise();
}

void CommentPane::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragging_)
        return;
    dragging_ = false;
    dragLine_->hide();
    // The distance is rounded to whole lines. With a line height of 16 and a 60-pixel pane at y =
    // 80, a release at 175 is 35 from the edge, more than 8, and gives (175 + 8 - 80 - 8) / 16 = 5
    // lines. A release close to the pane's top gives 0 and closes it.
    const int at = DragY(event);
    const int lh = std::max<int>(1, lineHeight);
    // Less than half a line from the edge changes nothing.
    if (std::abs(at - y() - height()) > lh / 2)
        owner_->SetCommentPaneLines(static_cast<int16_t>((at + lh / 2 - y() - 8) / lh));
    edit_->setCursorWidth(caretWidth_);
}

// Step list ---------------------------------------------------------------------------------

ScriptStepList::ScriptStepList(ScriptWindow* owner) : QAbstractScrollArea(owner), owner_(owner)
{
    setObjectName("QDVScriptPane");
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tracking brings mouse moves without a button held, which the cursor needs to follow the
    // lines.
    viewport()->setMouseTracking(true);
    viewport()->setCursor(ToolCursor(kNoHitCursor));
    UpdateLineHeight();
}

// A list that goes while the button is down must not leave the object blinking in its drawing.
ScriptStepList::~ScriptStepList() { StopMatchBlink(); }

// Matched lines are tried first, then lines that merely name an object. On a given object that is
// not matched yet, Shift or Ctrl shows the cursor for moving it, the same condition under which
// mousePressEvent starts the move.
void ScriptStepList::UpdateCursor(int y)
{
    bool given = false;
    if (HitTest(y, true, given))
        viewport()->setCursor(ToolCursor(kPlayedCursor));
    else if (HitTest(y, false, given))
        viewport()->setCursor(given && (ShiftHeld() || CtrlHeld()) ? QCursor(Qt::SizeVerCursor)
                                                                  : ToolCursor(kLineCursor));
    else
        viewport()->setCursor(ToolCursor(kNoHitCursor));
}

// Called on key events, since Shift or Ctrl changes the cursor while the mouse rests. During a
// move the cursor is left alone.
void ScriptStepList::UpdateCursorAtMouse()
{
    const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
    if (viewport()->rect().contains(at) && reorderRow_ == 0)
        UpdateCursor(at.y());
}

void ScriptStepList::StartMatchBlink(GeoObject* obj)
{
    Script* s = owner_->script;
    DravelWindow* w = s ? WindowOfDravel(s->dravel) : nullptr;
    if (!w)
        return;
    // The current drawing is noted before the first Blink call, which may already change it;
    // StopMatchBlink selects it again.
    blinkRestore_ = CurrentDravel;
    DravelWindow* current = WindowOfDravel(CurrentDravel);
    restorePane_ = current ? current->Pane() : nullptr;
    blinkPane_ = w->Pane();
    // Whatever blinked in that pane before is removed first, so the matched object blinks alone.
    blinkPane_->Blink(boRemove, nullptr);
    blinkPane_->Blink(boAdd, obj);
}

void ScriptStepList::StopMatchBlink()
{
    // Each release of the mouse comes through here, with or without a blinking object.
    if (!blinkPane_)
        return;
    blinkPane_->Blink(boRemove, nullptr);
    blinkPane_ = nullptr;
    // Blinking draws in the bound drawing, which it makes current.
    if (restorePane_ && blinkRestore_ && CurrentDravel != blinkRestore_)
        SelectCurrentDravel(blinkRestore_);
    restorePane_ = nullptr;
    blinkRestore_ = nullptr;
}

void ScriptStepList::UpdateLineHeight()
{
    lineHeight = FontHeight(PlainFont());
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(1);
    Invalidate();
}

void ScriptStepList::Invalidate()
{
    // The flag lasts until the next Draw. UpdateNow looks at it, so asking for an immediate update
    // costs nothing when the list is already up to date.
    dirty_ = true;
    viewport()->update();
}

void ScriptStepList::UpdateNow()
{
    if (dirty_)
        viewport()->repaint();
}

// Vertical units are lines and horizontal units are 20 pixels. Steps start after stepsHeaderLine:
// with that at 6, 20 steps and 10 visible lines, the range is 0 to 16. A widest line of 500 in a
// viewport of 180 gives 320 / 20 + 2 = 18 horizontal units.
void ScriptStepList::UpdateScrollRanges()
{
    const Script* s = owner_->script;
    if (!s)
        return;
    const int visible = std::max(1, viewport()->height() / std::max<int>(1, lineHeight));
    const int lines = s->stepsHeaderLine + s->stepCount;
    verticalScrollBar()->setRange(0, std::max(0, lines - visible));
    verticalScrollBar()->setPageStep(visible);
    horizontalScrollBar()->setRange(0, std::max(0, (s->widestLine - viewport()->width()) / 20 + 2));
}

void ScriptStepList::ScrollIntoView(int16_t n)
{
    const Script* s = owner_->script;
    if (!s)
        return;
    // Step 0 stands for the start of the list and also scrolls back to the left.
    if (n == 0) {
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
        return;
    }
    // The ranges are brought up to date first, because a scroll bar limits its value to its range
    // and a step just added would be out of reach.
    UpdateScrollRanges();
    const int line = n + s->stepsHeaderLine;
    const int v = verticalScrollBar()->value();
    const int first = v + 1;
    const int last = v + viewport()->height() / std::max<int>(1, lineHeight);
    if (line < first)
        verticalScrollBar()->setValue(line - 1);
    else if (line > last)
        verticalScrollBar()->setValue(v + (line - last));
}

void ScriptStepList::Draw()
{
    Script* s = owner_->script;
    const int w = std::max(1, viewport()->width()), h = std::max(1, viewport()->height());
    if (!image_ || image_->Size().cx != w || image_->Size().cy != h)
        image_ = std::make_unique<BackingImage>(w, h);
    // Cleared before the drawing starts and also when there is no script, so UpdateNow does not
    // repaint an empty list again and again.
    dirty_ = false;
    DeviceContext& dc = image_->WindowDC();
    dc.FillRect({0, 0, w, h}, Brush::Solid(Rgb(255, 255, 255)));
    if (!s)
        return;
    dc.SetBkMode(BkMode::Transparent);
    dc.SetTextColour(Rgb(0, 0, 0));
    const int lh = std::max<int>(1, lineHeight);
    const int v = verticalScrollBar()->value();
    const int x = 5 - 20 * horizontalScrollBar()->value();
    const int b = s->stepsHeaderLine;
    // One line more than fits is drawn, so that a partly visible line at the bottom is not left
    // blank.
    const int first = v + 1, last = v + 1 + h / lh;
    bool grew = false;
    for (int line = first; line <= last && line <= b + s->stepCount; ++line) {
        const int y = (line - 1 - v) * lh;
        std::string text;
        bool bold = false;
        if (line == 1) {
            text = StepsHeading(b > 1);
            bold = true;
        } else if (line < b - 1) {
            text = FormatGivenLine(line - 1, *s, static_cast<int16_t>(line - 1));
        } else if (line == b - 1) {
            const int sy = static_cast<int>(std::lround((b - 1.5) * lh)) + 1 - v * lh;
            dc.FillRect({0, sy - 1, w, sy + 1}, Brush::Solid(Rgb(0, 0, 0)));
            continue;
        } else if (line == b) {
            text = StepsHeading(false);
            bold = true;
        } else {
            text = FormatStepLine(*s, static_cast<int16_t>(line - b), s->mode != smRecord);
        }
        dc.SelectFont(bold ? BoldFont() : PlainFont());
        dc.TextOut({x, y}, text);
        const int extent = dc.GetTextExtent(text).cx + 5;
        // The widest line is learned from the lines as they are drawn, so it can grow while the
        // user scrolls. It is held to what an int16_t can take.
        if (extent > s->widestLine) {
            s->widestLine = static_cast<int16_t>(std::min(extent, 32767));
            grew = true;
        }
    }
    if (s->mode != smRecord && s->stepCount > 0 && s->topFrame) {
        // The inverted bar marks where playback stands. Position p inverts the line of step p, the
        // next to be played; a position of 0 or less inverts the given objects down to the rule,
        // as these are still to be matched.
        const int p = s->topFrame->position;
        if (p > 0) {
            const int top = (p + b - 1 - v) * lh;
            dc.InvertRect({0, top, 3000, top + lh});
        } else {
            const int bottom = static_cast<int>(std::lround((b - 1.5) * lh)) - v * lh;
            // Without given objects b is 1 and the bottom lies above the first line, at -8 for a
            // line height of 16, so nothing is inverted.
            if (bottom > -v * lh)
                dc.InvertRect({0, -v * lh, 3000, bottom});
        }
    }
    // Queued until the painting is over, as new ranges can scroll the list or change its viewport
    // while it is being drawn.
    if (grew)
        QMetaObject::invokeMethod(this, [this] { UpdateScrollRanges(); }, Qt::QueuedConnection);
}

QImage ScriptStepList::Pixels()
{
    Draw();
    return image_->Image().copy();
}

void ScriptStepList::paintEvent(QPaintEvent*)
{
    Draw();
    QPainter p(viewport());
    p.drawImage(0, 0, image_->Image());
}

void ScriptStepList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The script keeps its own count of whole visible lines, which has to follow the window's
    // size.
    if (Script* s = owner_->script)
        s->visibleLines = static_cast<int16_t>(viewport()->height() / std::max<int>(1, lineHeight));
    UpdateScrollRanges();
    Invalidate();
}

// The image is drawn for one scroll position, so scrolling redraws it whole instead of shifting
// pixels.
void ScriptStepList::scrollContentsBy(int, int) { Invalidate(); }

// Finds the script object named on the line at y, or 0 where there is none. With playedOnly it
// answers just for objects already matched: while recording any listed one, otherwise those of
// steps before the current position, and given objects once the position is above 0. The given
// flag tells an object of the upper list from one made by a step.
int16_t ScriptStepList::HitTest(int y, bool playedOnly, bool& given) const
{
    given = false;
    const Script* s = owner_->script;
    if (!s)
        return 0;
    const int position = s->topFrame ? s->topFrame->position : 0;
    const bool recording = s->mode == smRecord;
    if (playedOnly && !recording && position <= 0)
        return 0;
    // Here lines count from 0. With b = 6, k = 0 and k = 5 are the headings and k = 4 the rule; k
    // = 1 to 3 are the given objects by number, and k = 6 is step 1.
    const int k = y / std::max<int>(1, lineHeight) + verticalScrollBar()->value();
    const int b = s->stepsHeaderLine;
    if (k == 0 || k == b - 1 || k == b - 2)
        return 0;
    if (k < b) {
        given = true;
        return GivenIndex(*s, static_cast<int16_t>(k));
    }
    const int step = k - b + 1;
    // The step at the current position has not been played yet: at position 3, steps 1 and 2 count
    // as played.
    if (step > s->stepCount || (playedOnly && !recording && step >= position))
        return 0;
    const ScriptStep* st = s->steps[step];
    // Selection and loop steps are not taken as naming one object, so a click on them finds
    // nothing. For the others the first reference is the object of the line.
    if (!st || st->kind == skSelectObjects || st->kind == skLoop || st->count < 1)
        return 0;
    return st->refs()[0];
}

void ScriptStepList::mousePressEvent(QMouseEvent* event)
{
    Script* s = owner_->script;
    if (!s || event->button() != Qt::LeftButton)
        return;
    const int y = static_cast<int>(event->position().y());
    bool given = false;
    const int16_t o = HitTest(y, true, given);
    // Nothing is matched on this line. With Shift or Ctrl a given object can be moved instead, so
    // the order can be changed only while the given objects are unmatched.
    if (o == 0) {
        const int16_t any = HitTest(y, false, given);
        if (any && given && (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) {
            if (GivenCount(*s) <= 1) {
                QApplication::beep();
                return;
            }
            // HitTest returns the object's index in the script, while the move works with rows, so
            // the row is looked up again.
            for (int n = 1; n <= GivenCount(*s); ++n)
                if (GivenIndex(*s, static_cast<int16_t>(n)) == any)
                    reorderRow_ = n;
            viewport()->setCursor(Qt::SizeVerCursor);
        }
        return;
    }
    // What the script object was matched to, while the button stays down;
    // an object that is there blinks in its drawing meanwhile.
    GeoObject* obj = s->topFrame && o <= s->topFrame->capacity ? s->topFrame->entries()[o - 1].object : nullptr;
    std::string text = ScriptObjectName(*s, o);
    Append255(text, ResString(kMatchesText));
    bool blinks = false;
    // FailedCreationMark is a marker, not an object, and must not be read through. Like a null
    // match it is reported as missing.
    if (obj && obj != FailedCreationMark) {
        Append255(text, GetObjectLabel(obj));
        // The title says why an object cannot be seen: creation undone, deleted or not defined at
        // the moment. Just an object that is neither deleted nor undefined blinks.
        if (obj->deletedTag == kTagUndoneCreation)
            Append255(text, ResString(kUndoneText));
        else if (obj->deletedTag == kTagUserDelete)
            Append255(text, ResString(kDeletedText));
        else if (obj->deletedTag == 0 && !obj->defined)
            Append255(text, ResString(kMissingText));
        else
            blinks = obj->deletedTag == 0;
    } else {
        Append255(text, ResString(kMissingText));
    }
    Append255(text, ResString(kMatchEnd));
    // The old title is kept for the release of the button, which puts it back in bold.
    savedTitle_ = owner_->TitlePane()->Text();
    showingMatch_ = true;
    owner_->SetScriptTitle(text, false);
    if (blinks)
        StartMatchBlink(obj);
}

// Exchanges two given objects by swapping their records and then renaming each reference in the
// kept steps, so that a step goes on using the same object under its new number. Both row numbers
// must exist; otherwise nothing is changed.
void ScriptStepList::MoveGiven(int from, int to)
{
    Script* s = owner_->script;
    const int16_t a = GivenIndex(*s, static_cast<int16_t>(from));
    const int16_t b = GivenIndex(*s, static_cast<int16_t>(to));
    if (a == 0 || b == 0)
        return;
    std::swap(s->objects[a], s->objects[b]);
    // The steps held beyond stepCount are renamed too, or they would point to the wrong object if
    // they came back.
    for (int16_t k = 1; k <= s->keptSteps; ++k) {
        ScriptStep* step = s->steps[k];
        if (!step)
            continue;
        // The range gives the first and last reference word, counted from 1, hence the w - 1.
        int16_t first = 0, last = 0;
        if (GetStepReferenceRange(step, 1, first, last))
            for (int16_t w = first; w <= last && w <= step->count; ++w) {
                // Both directions are handled in one pass. Renaming a to b first and b to a
                // afterwards would turn the renamed ones back.
                int16_t& ref = step->refs()[w - 1];
                if (ref == a)
                    ref = b;
                else if (ref == b)
                    ref = a;
            }
        // A loop step lists what it passes for the given objects from its last word backwards, so
        // these words change places as well. With 3 words, given objects 1 and 2 are words 3 and
        // 2.
        if (step->kind == skLoop) {
            const int c = step->count;
            const int wa = c - from + 1, wb = c - to + 1;
            if (wa >= 1 && wa <= c && wb >= 1 && wb <= c)
                std::swap(step->refs()[wa - 1], step->refs()[wb - 1]);
        }
    }
    MarkWindowObjectModified(HandleOf(owner_));
    Invalidate();
}

void ScriptStepList::mouseMoveEvent(QMouseEvent* event)
{
    Script* s = owner_->script;
    if (!s)
        return;
    // Without the left button the move just sets the cursor.
    if (!(event->buttons() & Qt::LeftButton)) {
        UpdateCursor(static_cast<int>(event->position().y()));
        return;
    }
    if (reorderRow_ == 0)
        return;
    const int row = static_cast<int>(event->position().y()) / std::max<int>(1, lineHeight) +
                    verticalScrollBar()->value();
    const int n = GivenCount(*s);
    // The object travels one row at a time: from row 1 to row 3 it changes places with row 2, then
    // with row 3, so the others keep their order. This also covers a fast mouse that skips rows,
    // and it stops at the last given object.
    while (row > reorderRow_ && reorderRow_ < n) {
        MoveGiven(reorderRow_, reorderRow_ + 1);
        ++reorderRow_;
    }
    while (row < reorderRow_ && reorderRow_ > 1) {
        MoveGiven(reorderRow_, reorderRow_ - 1);
        --reorderRow_;
    }
}

void ScriptStepList::mouseReleaseEvent(QMouseEvent*)
{
    // Ends whichever action the press began: a move of a given object, or the display of a match
    // with its blinking object and its title.
    if (reorderRow_) {
        reorderRow_ = 0;
        viewport()->setCursor(ToolCursor(kNoHitCursor));
    }
    StopMatchBlink();
    if (showingMatch_) {
        showingMatch_ = false;
        owner_->SetScriptTitle(savedTitle_, true);
    }
}

void ScriptStepList::mouseDoubleClickEvent(QMouseEvent* event)
{
    Script* s = owner_->script;
    if (!s)
        return;
    bool given = false;
    // Unlike the press, a double click also takes objects that have not been matched yet.
    const int16_t o = HitTest(static_cast<int>(event->position().y()), false, given);
    if (o == 0)
        return;
    // The window counts as modified only if the label was really changed.
    if (EditScriptObjectLabel(*s, o, given, shell::IsNumLockOn()))
        MarkWindowObjectModified(HandleOf(owner_));
    Invalidate();
    UpdateNow();
}

// The window --------------------------------------------------------------------------------

ScriptWindow::ScriptWindow(QWidget* parent, const std::string& name, int16_t objects, int16_t steps,
                           const std::function<bool(const std::string&)>& titleFree)
    : DocWindow(parent, name, kScriptUntitledTemplate, UntitledCounter, titleFree)
{
    setObjectName("QDVScriptWindow");
    stringIdBase = kScriptStringBase;
    // May come back null; NewScriptWindow checks for this and deletes the window.
    script = NewScript(objects, steps);
    if (script) {
        script->mode = smStop;
        // A new script has no steps to play. Recording needs a drawing window to be open;
        // EnableRecordButtons changes this later.
        script->buttonDisabled[smStep] = script->buttonDisabled[smPlay] = script->buttonDisabled[smFast] = 1;
        script->buttonDisabled[smRecord] = DravelWindow::DravelWindowCount == 0 ? 1 : 0;
        script->buttonDisabled[smStop] = 0;
        script->visibleLines = 0;
        script->widestLine = 0;
        // This handle is how the script engine finds the window again, through ScriptWindowOf.
        script->window = HandleOf(this);
    }
    buttons_ = new ScriptButtonPane(this);
    title_ = new ScriptTitlePane(this);
    comment_ = new CommentPane(this);
    steps_ = new ScriptStepList(this);
    // Serves both the preview and the printing. During a print job the lines come from the wrapped
    // copy in printSource_, at other times from the comment and title as they are now.
    printer.lineSource = [this](int16_t line, uint8_t options, std::string& text, int16_t maxLength, bool& bold) {
        return script && GetScriptTextLine(*script, printSource_ ? *printSource_ : ListingSource(), line, options,
                                           text, static_cast<size_t>(std::max<int16_t>(maxLength, 1)), bold);
    };
    // A printed line is cut at the page's edge: the comment's lines are
    // wrapped to the width first, as the caption layout wraps.
    printer.beginPrintComment = [this](const LogFont& plain, int width) {
        ScriptListingSource source = ListingSource();
        std::vector<std::string> wrapped;
        for (const std::string& line : source.commentLines) {
            std::string_view rest = line;
            // The body runs once even for an empty line, so blank lines of the comment are kept. A
            // blank at the break is dropped and does not start the next line.
            do {
                const size_t e = FindLineBreak(plain, rest, width);
                wrapped.emplace_back(rest.substr(0, e));
                rest.remove_prefix(e);
                if (!rest.empty() && static_cast<unsigned char>(rest.front()) <= 32)
                    rest.remove_prefix(1);
            } while (!rest.empty());
        }
        source.commentLines = std::move(wrapped);
        printSource_ = std::move(source);
    };
    // Dropping the copy returns the line source to the live comment, which may be edited after
    // printing.
    printer.endPrintComment = [this] { printSource_.reset(); };
    printer.optionsChanged = [](uint8_t options) {
        // The preferences are marked for saving only when the options differ from those stored.
        if (Prefs.scriptPrintOptions != options) {
            Prefs.scriptPrintOptions = options;
            Prefs.dirty = 1;
        }
    };
    setMinimumSize(186, 200);
    resize(Prefs.newScriptWindowWidth > 0 ? Prefs.newScriptWindowWidth : 200, 300);
    LayOut();
    // Key presses go to whichever child has the focus, so the children are watched along with the
    // window for Shift and Ctrl, on which the step list's cursor depends.
    for (QObject* o : std::initializer_list<QObject*>{this, comment_->Edit(), steps_, steps_->viewport(), buttons_})
        o->installEventFilter(this);
    LiveScriptWindows().push_back(this);
}

bool ScriptWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        steps_->UpdateCursorAtMouse();
    // Keys are just observed; whether an event is consumed is left to the base class.
    return DocWindow::eventFilter(watched, event);
}

// Plays the script Fast straight from its minimised window when Shift is held. The result tells
// the menu not to open, and it is true even when Fast is disabled, which gives a beep.
bool ScriptWindow::FastFromIconMenu()
{
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!script || !sub || !sub->isMinimized() || !ShiftHeld())
        return false;
    EndInteractionModes(0);
    if (script->buttonDisabled[smFast]) {
        QApplication::beep();
        return true;
    }
    script->mode = smFast;
    RefreshButtons();
    StartScriptPlayback(script);
    return true;
}

ScriptWindow::~ScriptWindow()
{
    // The window leaves the list first, so that nothing walking the list during the rest of the
    // teardown meets a window half gone.
    auto& live = LiveScriptWindows();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (script) {
        // The player must go before the script is freed, or it would be left with a pointer to
        // freed memory.
        RemoveScriptPlayer(script);
        // A script used as the tool is let go before it is freed.
        ScriptClosing(script);
        // The drawing keeps pointers to the script that records from it or steps in it; they are
        // cleared here for the same reason.
        if (Dravel* d = script->dravel) {
            if (d->recordingScript == script)
                d->recordingScript = nullptr;
            else if (d->stepScript == script)
                d->stepScript = nullptr;
        }
        FreeScript(script);
        script = nullptr;
    }
}

void ScriptWindow::LayOut()
{
    const int w = width(), h = height();
    buttons_->setGeometry(-1, -1, w + 1, kScriptButtonPaneHeight);
    title_->setGeometry(0, kScriptTitleTop, w, kScriptTitleHeight);
    const int top = kScriptTitleTop + kScriptTitleHeight;
    comment_->setGeometry(0, top, w, comment_->height_);
    // The step list gets what is left below the comment pane, and zero height when the comment
    // takes the whole window.
    steps_->setGeometry(0, top + comment_->height_, w, std::max(0, h - top - comment_->height_));
}

void ScriptWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayOut();
}

void ScriptWindow::SetCommentPaneLines(int16_t n) { comment_->SetLines(n); }

void ScriptWindow::CommentPaneResized()
{
    LayOut();
    // The menu is shared by the windows, so its text is changed only by the active one; Activated
    // sets it for a window that comes to the front later.
    if (MainMenu && isActiveWindow())
        SetMenuCommandText(*MainMenu, cmComment, ResString(comment_->lines <= 0 ? kShowCommentText : kHideCommentText));
}

// Replaces the script's comment with the text of the edit. The old one is freed first, so an empty
// text or a failed allocation leaves the script with no comment and not with a stale pointer.
void ScriptWindow::SaveCommentText()
{
    if (!script)
        return;
    if (script->comment) {
        FreeMemory(script->comment);
        script->comment = nullptr;
    }
    const std::string text = comment_->Comment();
    if (text.empty())
        return;
    void* p = nullptr;
    if (!AllocMemorySized(p, text.size() + 1))
        return;
    std::memcpy(p, text.c_str(), text.size() + 1);
    script->comment = static_cast<char*>(p);
}

ScriptListingSource ScriptWindow::ListingSource() const
{
    ScriptListingSource source;
    source.title = Title();
    const std::string comment = comment_->Comment();
    source.commentLines = SplitCommentLines(comment.c_str());
    return source;
}

ScriptWindowLayout ScriptWindow::Layout() const
{
    ScriptWindowLayout layout;
    // The frame around the window is measured, because PlaceWindow sets the frame's size when the
    // script is read back.
    const QWidget* outer = parentWidget() ? parentWidget() : this;
    layout.width = static_cast<int16_t>(outer->width());
    layout.height = static_cast<int16_t>(outer->height());
    layout.commentLines = comment_->lines;
    layout.comment = comment_->Comment();
    return layout;
}

bool ScriptWindow::WriteDocument(const std::string& name, bool asText)
{
    if (!script)
        return false;
    // Exporting as text leaves the modified state as it was, since the script itself has not been
    // saved.
    if (asText)
        return ExportScriptText(*script, name, Prefs.scriptPrintOptions, ListingSource());
    // The comment must reach the script before the script is written.
    SaveCommentText();
    // Saving a recording script keeps what it must remember of the drawing.
    if (script->dravel && script->dravel->recordingScript == script)
        CaptureScriptAttributes(script);
    if (!SaveScriptBinary(*script, name, Layout())) {
        // The stream has said why; the window stays modified.
        state = static_cast<uint8_t>(state | dfModified);
        EnableSaveFor(HandleOf(this), true);
        return false;
    }
    // Clears the untitled flag together with the modified one, so the next Save writes straight to
    // the file.
    state = 0;
    EnableSaveFor(HandleOf(this), false);
    // A script saved into the tool folder shows in the menu at the next look.
    if (IsInScriptToolFolder(name))
        ResetScriptToolMenu(false);
    return true;
}

bool ScriptWindow::SaveDocument()
{
    if ((state & dfUntitled) || filePath.empty())
        SaveAs();
    else
        WriteDocument(filePath, false);
    // The result says that the command was handled, not that a file was written; a failed save
    // leaves the window marked as modified.
    return true;
}

bool ScriptWindow::Command(int32_t id, bool)
{
    switch (id) {
    case cmSave: return SaveDocument();
    case cmSaveAs: SaveAs(); return true;
    case cmClose:
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
        return true;
    case cmPrint:
        if (!CheckMemoryReserve())
            return true;
        // A script without steps gives a message in place of an empty page. The same check stands
        // before the print options.
        if (!script || script->stepCount == 0) {
            ShowErrorMessage(kNoStepsToPrint);
            return true;
        }
        // Brings the script's own copy of the comment up to date before printing.
        SaveCommentText();
        PrintTextList(printer, Prefs.scriptPrintOptions, Prefs.scriptStylePrinter, Title());
        return true;
    case cmPrintOptions: {
        if (!CheckMemoryReserve())
            return true;
        if (!script || script->stepCount == 0) {
            ShowErrorMessage(kNoStepsToPrint);
            return true;
        }
        SaveCommentText();
        const TextStyle before = Prefs.scriptStylePrinter;
        TextStyle style = before;
        // The size is given in KB, rounded up by adding one: 5000 bytes give 4 + 1 = 5. It is
        // limited to what an int16_t holds.
        PrintTextListWithSetup(this, printer, Prefs.scriptPrintOptions, style, Title(), script->stepCount,
                               static_cast<int16_t>(std::min<size_t>(ScriptBytes(*script) / 1024 + 1, 32767)));
        // The dialog works on a copy of the style; the preferences are touched and marked only if
        // one of these three fields changed.
        if (style.styleBits != before.styleBits || style.fontIndex != before.fontIndex ||
            style.pointSize != before.pointSize) {
            Prefs.scriptStylePrinter = style;
            Prefs.dirty = 1;
        }
        return true;
    }
    case cmSelectAll:
        if (InteractionModes & imTextEditing)
            comment_->Edit()->selectAll();
        return true;
    // Opening passes -1, which fits the pane to the text; closing passes 0.
    case cmComment: SetCommentPaneLines(comment_->lines == 0 ? -1 : 0); return true;
    default: return false;
    }
}

void ScriptWindow::Activated()
{
    // Menu and interaction modes are shared by the windows, so what is set here is taken back in
    // Deactivated.
    InteractionModes = static_cast<uint16_t>(InteractionModes | imScriptWindowActive);
    steps_->UpdateScrollRanges();
    // Changes made while another window was in front are painted now, if there were any.
    steps_->UpdateNow();
    if (MainMenu) {
        SetMenuCommandText(*MainMenu, cmPrintOptions, ResString(kPrintOptionsText));
        EnableMenuCommand(*MainMenu, cmPrintOptions, true);
        SetMenuCommandText(*MainMenu, cmComment, ResString(comment_->lines <= 0 ? kShowCommentText : kHideCommentText));
        EnableMenuCommand(*MainMenu, cmComment, true);
    }
    if (comment_->lines > 0)
        comment_->Edit()->setFocus();
}

void ScriptWindow::Deactivated()
{
    if (MainMenu) {
        EnableMenuCommand(*MainMenu, cmComment, false);
        // The same command reads Print Preview outside script windows, so its text goes back to
        // that one.
        SetMenuCommandText(*MainMenu, cmPrintOptions, ResString(kPrintPreviewText));
    }
    InteractionModes = static_cast<uint16_t>(InteractionModes & ~imScriptWindowActive);
    // Leaving the window is a point where the comment is copied to the script, so others who read
    // the script see what was typed.
    SaveCommentText();
}

void ScriptWindow::RefreshButtons()
{
    buttons_->update();
    // Painted at once, because playback may begin right after this without returning to the event
    // loop.
    buttons_->repaint();
}

void ScriptWindow::SetScriptTitle(const std::string& gbk, bool bold) { title_->SetText(gbk, bold); }

void ScriptWindow::InvalidateStepList() { steps_->Invalidate(); }

// Changes the script's mode as the button asks. The mode is set and shown before recording or
// playback starts, and the old one is kept, since stopping depends on what was running. A disabled
// button or the current mode's own button just beeps.
void ScriptWindow::PressButton(int id)
{
    Script* s = script;
    if (!s)
        return;
    const int16_t m = static_cast<int16_t>(id - 19);
    if (s->buttonDisabled[m] || m == s->mode) {
        QApplication::beep();
        return;
    }
    const int16_t old = s->mode;
    s->mode = m;
    RefreshButtons();
    switch (m) {
    case smRecord:
        StartScriptRecording(s, true);
        // Recording watches the drawing, so its window is brought to the front when the start has
        // bound one.
        if (s->dravel)
            if (DravelWindow* w = WindowOfDravel(s->dravel))
                if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()); sub && sub->mdiArea())
                    sub->mdiArea()->setActiveSubWindow(sub);
        break;
    case smStop:
        if (old == smRecord) {
            // The objects still selected are recorded before the script stops. The window's
            // pointer is set from s again after the call, so the two agree before the step list
            // reads the script through its owner.
            RecordSelectionStep(s);
            script = s;
            CaptureScriptAttributes(s);
            steps_->ScrollIntoView(0);
            InvalidateStepList();
        }
        if (old == smRecord || old == smIdle) {
            StopScript(s, 0);
            SetScriptTitle(std::string(), true);
        } else {
            // Playback is taken off the player first, then the script stops at the position it had
            // reached.
            RemoveScriptPlayer(s);
            StopScript(s, s->topFrame ? s->topFrame->position : 0);
            InvalidateStepList();
        }
        break;
    default:
        if (m == smPlay && old == smRecord) {
            // While recording the Play button records a loop step.
            if (s->stepCount == 0)
                QApplication::beep();
            else {
                RecordLoopStep(s);
                script = s;
            }
            // Recording a loop step does not end the recording, so the mode set above is put back
            // to Record.
            s->mode = smRecord;
            RefreshButtons();
            return;
        }
        if (m == smFast && s->dravel) {
            // The mode reads Play just for this call and is Fast again afterwards.
            s->mode = smPlay;
            HideIntermediateObjects(s);
            s->mode = smFast;
        }
        // A script that is already playing in a drawing changes its speed through the mode alone;
        // starting it again would begin a second playback.
        if (old != smPlay || !s->dravel)
            StartScriptPlayback(s);
        break;
    }
    RefreshButtons();
    SelectionChanged = 1;
    if (id == 22 && s->dravel)
        if (DravelWindow* w = WindowOfDravel(s->dravel))
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()); sub && sub->mdiArea())
                sub->mdiArea()->setActiveSubWindow(sub);
}

// Free functions ----------------------------------------------------------------------------

namespace {

// The menu of a script window's frame: with Shift on the minimised window it
// plays the script Fast and does not open.
class ScriptIconMenu : public QMenu {
public:
    // Menus become visible through setVisible, so refusing there keeps the popup closed. The owner
    // is a guarded pointer, since the menu belongs to the frame and can outlive the window inside
    // it.
    ScriptIconMenu(QWidget* parent, ScriptWindow* owner) : QMenu(parent), owner_(owner) {}
    void setVisible(bool visible) override
    {
        if (visible && owner_ && owner_->FastFromIconMenu())
            return;
        QMenu::setVisible(visible);
    }

private:
    QPointer<ScriptWindow> owner_;
};

// The frame's own items move over to the menu that stands in its place.
void UseScriptIconMenu(QMdiSubWindow* sub, ScriptWindow* window)
{
    auto* menu = new ScriptIconMenu(sub, window);
    if (QMenu* standard = sub->systemMenu())
        for (QAction* a : standard->actions()) {
            a->setParent(menu);   // the frame lets its own menu go
            menu->addAction(a);
        }
    sub->setSystemMenu(menu);
}

} // namespace

// Null for a script without a window, such as a tool read from the folder; the callers rely on
// this and do nothing then.
ScriptWindow* ScriptWindowOf(const Script* s)
{
    return s && s->window ? qobject_cast<ScriptWindow*>(WidgetOf(s->window)) : nullptr;
}

ScriptWindow* NewScriptWindow(const std::string& name, int16_t objects, int16_t steps, int width, int height)
{
    MainFrame* frame = TheFrame();
    if (!frame)
        return nullptr;
    // Noted before the new window takes the activation from the drawing.
    if (DravelWindow* active = frame->ActiveDravelWindow())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(active->parentWidget()))
            Prefs.maximizeNewDravel = sub->isMaximized();
    auto* window = new ScriptWindow(nullptr, name, objects, steps,
                                    [frame](const std::string& t) { return frame->IsTitleFree(t); });
    // The window exists but its script could not be made; it has no frame yet, so it is deleted
    // directly.
    if (!window->script) {
        delete window;
        return nullptr;
    }
    QMdiArea* mdi = frame->Workspace();
    QMdiSubWindow* sub = mdi->addSubWindow(window);
    // Closing the frame deletes it together with the window inside, and the window's destructor
    // frees the script.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    UseScriptIconMenu(sub, window);
    sub->setWindowTitle(window->windowTitle());
    // The width given by the caller comes first, then the one in the preferences, then 200.
    const int w = width > 0 ? width : (Prefs.newScriptWindowWidth > 0 ? Prefs.newScriptWindowWidth : 200);
    const int h = height > 0 ? height : 320;
    // Along the client's right edge, wholly inside it.
    frame->FrameClient()->PlaceNewWindow(sub, mdi->width() - w, ScriptWindow::CascadeOffset, w, h);
    ScriptWindow::CascadeOffset += 24;
    // In a workspace 600 high with windows of 320, the offsets run 0, 24 and so on up to 264; the
    // next, 288, would end at 608 and becomes 0.
    if (ScriptWindow::CascadeOffset + sub->height() > mdi->viewport()->height())
        ScriptWindow::CascadeOffset = 0;
    sub->show();
    mdi->setActiveSubWindow(sub);
    return window;
}

namespace {

// The script reader fills a new window through this.
class WindowTarget : public ScriptWindowTarget {
public:
    // The one window this reader fills. It stays null until NewScriptWindow succeeds, so the other
    // methods test it and have no need of the script passed to them.
    ScriptWindow* window = nullptr;
    Script* NewScriptWindow(const std::string& fileName, int16_t objects, int16_t steps, int16_t width,
                            int16_t height) override
    {
        window = vistrel::NewScriptWindow(fileName, objects, steps, width, height);
        return window ? window->script : nullptr;
    }
    void SetComment(Script&, const std::string& comment) override
    {
        // The comment goes into the edit, from which the window later copies it to the script.
        if (window)
            window->Comment()->SetComment(comment);
    }
    POINT ScreenSize() const override
    {
        MainFrame* f = TheFrame();
        return f ? POINT{static_cast<int16_t>(f->Workspace()->width()), static_cast<int16_t>(f->Workspace()->height())}
                 : POINT{640, 480};
    }
    void PlaceWindow(Script&, int16_t width, int16_t height) override
    {
        if (!window)
            return;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
            // The right edge stays where it is: a frame from 600 to 800 that becomes 300 wide
            // starts at 500. It does not start left of the workspace.
            const int right = sub->x() + sub->width();
            sub->setGeometry(std::max(0, right - width), sub->y(), width, height);
        }
    }
    void SetCommentPaneLines(Script&, int16_t lines) override
    {
        if (window)
            window->SetCommentPaneLines(lines);
    }
    void UpdateStepListScrollRanges(Script&) override
    {
        if (window)
            window->StepList()->UpdateScrollRanges();
    }
    void CloseWindow(Script&) override
    {
        if (!window)
            return;
        // The approval is set before the close. The pointer is cleared after it, because closing
        // deletes the frame and the window with it.
        window->closeApproved = true;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
            sub->close();
        window = nullptr;
    }
};

DravelWindow* TopmostDravelWindow()
{
    MainFrame* f = TheFrame();
    if (!f)
        return nullptr;
    // Listed from the bottom up by Qt, so the first drawing met from the end is the topmost.
    const auto order = f->Workspace()->subWindowList(QMdiArea::StackingOrder);
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (auto* w = qobject_cast<DravelWindow*>((*it)->widget()))
            return w;
    return nullptr;
}

bool RunLoopDialogWindow(Script* s, int16_t& depth)
{
    auto t = LoadDialogResource(kLoopDialog);
    if (!t)
        return false;
    ScriptWindow* owner = ScriptWindowOf(s);
    TemplateDialog dialog(owner ? static_cast<QWidget*>(owner) : TheFrame(), *t, false, kLoopDialog);
    dialog.PlaceBesideContent();
    // The text with its placeholders is kept, as each estimate overwrites the item.
    const std::string templ = dialog.GetItemText(106);
    // A tool read from the folder has no window: it goes by the tool's name.
    const std::string name = owner ? owner->Title() : GetScriptToolName();
    int32_t ordinary = 0, loops = 0;
    CountLoopSteps(*s, ordinary, loops);
    auto* edit = new FilterEdit(&dialog, 4);
    edit->setMaxLength(4);
    dialog.ReplaceControl(105, edit);
    int16_t chosen = depth;
    // Writes the estimate for the depth chosen so far and enables OK only if the estimate allows
    // it. The handler captures locals by reference, which is sound because the dialog runs and
    // ends within this function.
    auto estimate = [&] {
        bool ok = false;
        dialog.SetItemText(106, LoopEstimateText(templ, chosen, name, ordinary, loops, ok));
        dialog.EnableItem(1, ok);
    };
    edit->setText(QString::number(depth));
    // The first estimate is made by hand, since the text was set before the signal was connected.
    estimate();
    QObject::connect(edit, &QLineEdit::textChanged, &dialog, [&](const QString& text) {
        bool number = false;
        const int value = text.toInt(&number);
        // An empty field changes nothing, so the last depth stays in force while the user retypes.
        // Text that is no number counts as 0, and a number is held to 0 to 9999.
        if ((number && value >= 0) || !text.isEmpty()) {
            chosen = static_cast<int16_t>(number ? std::clamp(value, 0, 9999) : 0);
            estimate();
        }
    });
    edit->selectAll();
    edit->setFocus();
    if (ExecDialog(dialog) != 1)
        return false;
    // The caller's depth is written only after OK; Cancel leaves it alone.
    depth = chosen;
    return true;
}

} // namespace

bool OpenScriptWindow(const std::string& path)
{
    WindowTarget target;
    ScriptReadOutput out;
    const int16_t result = OpenScriptFile(path, true, srmWindow, out, &target);
    // Reading may fail after the window was made, so the half-filled window is closed again.
    if (result != rcOk) {
        if (target.window)
            target.CloseWindow(*target.window->script);
        return false;
    }
    if (target.window) {
        // A window just read matches its file, so anything its filling set in the state is
        // cleared. The ranges are then set for the steps that were read.
        target.window->state = 0;
        target.window->StepList()->UpdateScrollRanges();
        target.window->InvalidateStepList();
    }
    return target.window != nullptr;
}

void EnableRecordButtons(bool enable)
{
    // The script windows themselves, not the workspace's list: the last
    // drawing may close while the frame takes its windows down.
    for (ScriptWindow* w : LiveScriptWindows()) {
        if (!w->script)
            continue;
        // Disabling reaches each script, but enabling is for scripts without steps only: one that
        // has been recorded keeps its Record button off.
        if (!enable)
            w->script->buttonDisabled[smRecord] = 1;
        else if (w->script->stepCount == 0)
            w->script->buttonDisabled[smRecord] = 0;
        w->RefreshButtons();
    }
}

// Gives the script engine its way to the windows. A callback finds the window from the script each
// time, so a script without one is passed over or gets an empty title. The document and drawing
// commands get their script functions here as well, so this must run before scripts are opened or
// made through them.
void InstallScriptWindowServices()
{
    ScriptWindowServices& s = GetScriptWindowServices();
    s.refreshButtons = [](Script* script) {
        if (ScriptWindow* w = ScriptWindowOf(script))
            w->RefreshButtons();
    };
    s.invalidateStepList = [](Script* script) {
        if (ScriptWindow* w = ScriptWindowOf(script))
            w->InvalidateStepList();
    };
    // The list is drawn whole from the script, so a line is the list.
    s.invalidateStepLine = [](Script* script, int16_t) {
        if (ScriptWindow* w = ScriptWindowOf(script))
            w->InvalidateStepList();
    };
    s.updateStepList = [](Script* script) {
        if (ScriptWindow* w = ScriptWindowOf(script))
            w->StepList()->UpdateNow();
    };
    s.scrollStepIntoView = [](Script* script, int16_t n) {
        if (ScriptWindow* w = ScriptWindowOf(script))
            w->StepList()->ScrollIntoView(n);
    };
    s.updateScrollRanges = [](Script* script) {
        if (ScriptWindow* w = ScriptWindowOf(script))
            w->StepList()->UpdateScrollRanges();
    };
    s.setTitle = [](Script* script, const std::string& text, bool bold) {
        if (ScriptWindow* w = ScriptWindowOf(script))
            w->SetScriptTitle(text, bold);
    };
    s.windowTitle = [](Script* script) {
        ScriptWindow* w = ScriptWindowOf(script);
        return w ? w->Title() : std::string();
    };
    s.topmostDravel = []() -> Dravel* {
        DravelWindow* w = TopmostDravelWindow();
        return w ? &w->dravel : nullptr;
    };
    s.activateDravel = [](Dravel* d) {
        if (DravelWindow* w = WindowOfDravel(d))
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()); sub && sub->mdiArea())
                sub->mdiArea()->setActiveSubWindow(sub);
    };
    s.dravelTitle = [](Dravel* d) {
        DravelWindow* w = WindowOfDravel(d);
        return w ? w->Title() : std::string();
    };
    s.runLoopDialog = RunLoopDialogWindow;
    s.newScriptWindow = [](int16_t objects, int16_t steps) -> Script* {
        // The empty name makes the window take an untitled name.
        ScriptWindow* w = NewScriptWindow(std::string(), objects, steps);
        return w ? w->script : nullptr;
    };
    s.letWindowsRun = [] { QtPauseDiscardingInput(0); };
    s.escapeDown = [] {
        // Waiting events are run first, so that the state of the Escape key is a fresh one.
        QtPauseDiscardingInput(0);
        return QtEscapeHeld();
    };
    s.takePendingClick = [] { return QtTakeDroppedPress(); };
    s.playDelay = [] { return static_cast<int32_t>(Prefs.scriptDelay); };
    GetDocumentFileHooks().openScript = OpenScriptWindow;
    GetDravelCommandHooks().makeScript = [](bool shift) { MakeScript(shift); };
}

} // namespace vistrel
