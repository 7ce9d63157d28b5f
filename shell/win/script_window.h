#pragma once
// The script window: the document window of one script, with four panes top
// to bottom: the five buttons (Step, Play, Fast, Record, Stop), the title
// line (what the script does and with which drawing), the comment, and the
// step list (the givens, a separator and the steps, the step reached shown
// inverted). The buttons start recording and playback through the scripts'
// binding; the recorder and the players call back to repaint.
#include <QAbstractScrollArea>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/qt/backing_image.h"
#include "scripts/script_file.h"
#include "scripts/script_listing.h"
#include "scripts/scripts_services.h"
#include "shell/document_names.h"
#include "shell/text_printer.h"
#include "shell/win/dravel_window.h"

class QPlainTextEdit;

namespace vistrel {

class ScriptWindow;

// The five buttons, ids 20..24 as the modes 1..5.
class ScriptButtonPane : public QWidget {
    Q_OBJECT
public:
    explicit ScriptButtonPane(ScriptWindow* owner);
    // The button's rectangle in the pane.
    QRect ButtonRect(int id) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    ScriptWindow* owner_;
};

// One line of text drawn with the script fonts into its own pixels.
class ScriptTitlePane : public QWidget {
    Q_OBJECT
public:
    explicit ScriptTitlePane(QWidget* parent);
    void SetText(const std::string& gbk, bool bold);
    const std::string& Text() const { return text_; }
    bool Bold() const { return bold_; }
    QImage Pixels();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Draw();
    std::string text_;
    bool bold_ = true;
    std::unique_ptr<BackingImage> image_;
};

class CommentPane : public QWidget {
    Q_OBJECT
public:
    explicit CommentPane(ScriptWindow* owner);
    QPlainTextEdit* Edit() const { return edit_; }
    int16_t height_ = 4;   // pixels
    int16_t lineHeight = 16;
    int16_t lines = 0;     // as last given to SetLines
    bool promptPut = false;
    // n < 0: fitted to the text (at least 3 lines); 0: hidden; n > 0: n lines.
    void SetLines(int16_t n);
    // The comment as the user wrote it (GBK, CR LF line ends): never the prompt.
    std::string Comment() const;
    void SetComment(const std::string& gbk);

    // The line that follows the mouse while the bottom edge is dragged.
    QWidget* DragLine() const { return dragLine_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool OnBottomEdge(int y) const { return height() - y <= 4; }
    // The mouse's y in the script window, kept below the pane's top.
    int DragY(const QMouseEvent* event) const;
    ScriptWindow* owner_;
    QPlainTextEdit* edit_ = nullptr;
    QWidget* dragLine_ = nullptr;
    bool dragging_ = false;
    int caretWidth_ = 1;
    bool quiet_ = false;   // a text set by the program is no edit of the user's
};

class ScriptStepList : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ScriptStepList(ScriptWindow* owner);
    ~ScriptStepList() override;
    int16_t lineHeight = 16;
    void Invalidate();
    void UpdateNow();
    void ScrollIntoView(int16_t n);
    void UpdateScrollRanges();
    void UpdateLineHeight();
    // The script object of a line at y, 0 when none; given: a given line.
    int16_t HitTest(int y, bool playedOnly, bool& given) const;
    // The cursor for what lies at y: a played line, another line, nothing.
    void UpdateCursor(int y);
    // The same where the mouse is now, when it is over the list.
    void UpdateCursorAtMouse();
    // The pixels as they are shown.
    QImage Pixels();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void Draw();
    void MoveGiven(int from, int to);
    // The matched object blinks in its drawing's pane while the button is held.
    void StartMatchBlink(GeoObject* obj);
    void StopMatchBlink();
    ScriptWindow* owner_;
    std::unique_ptr<BackingImage> image_;
    bool dirty_ = true;
    std::string savedTitle_;
    bool showingMatch_ = false;
    int reorderRow_ = 0;   // the given being moved (1-based), 0 when none
    QPointer<DravelPane> blinkPane_;
    // The drawing that was current before the blinking made its own current.
    Dravel* blinkRestore_ = nullptr;
    QPointer<DravelPane> restorePane_;
};

class ScriptWindow : public DocWindow {
    Q_OBJECT
public:
    // fileName empty: untitled. objects, steps: the capacities (0: 50 and 25).
    ScriptWindow(QWidget* parent, const std::string& fileName, int16_t objects, int16_t steps,
                 const std::function<bool(const std::string&)>& titleFree);
    ~ScriptWindow() override;

    Script* script = nullptr;
    TextPrinter printer;

    bool IsModified() const override { return state & dfModified; }
    bool WriteDocument(const std::string& name, bool asText) override;
    bool SaveDocument() override;
    bool Command(int32_t id, bool fromAccelerator);
    void Activated();
    void Deactivated();

    // A press of button id (20..24).
    void PressButton(int id);
    // The menu of the minimised window asked for: with Shift the script plays
    // Fast instead, and true says the menu is not to open.
    bool FastFromIconMenu();
    void RefreshButtons();
    void SetScriptTitle(const std::string& gbk, bool bold);
    void InvalidateStepList();
    void SetCommentPaneLines(int16_t n);
    // The panes laid out again for the comment pane's new height.
    void CommentPaneResized();
    void SaveCommentText();
    ScriptListingSource ListingSource() const;
    ScriptWindowLayout Layout() const;

    ScriptButtonPane* Buttons() const { return buttons_; }
    ScriptTitlePane* TitlePane() const { return title_; }
    CommentPane* Comment() const { return comment_; }
    ScriptStepList* StepList() const { return steps_; }

    static int16_t UntitledCounter;
    static int CascadeOffset;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Shift and Ctrl change the step list's cursor at once.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LayOut();
    // While a listing is printed: its source, with the comment wrapped for
    // the printer's font and width.
    std::optional<ScriptListingSource> printSource_;
    ScriptButtonPane* buttons_ = nullptr;
    ScriptTitlePane* title_ = nullptr;
    CommentPane* comment_ = nullptr;
    ScriptStepList* steps_ = nullptr;
};

ScriptWindow* ScriptWindowOf(const Script* script);
// A new script window in the frame's workspace, nullptr when none can be made.
ScriptWindow* NewScriptWindow(const std::string& fileName, int16_t objects, int16_t steps, int width = 0,
                              int height = 0);
// Opens a script file in a new script window; false when it was not read.
bool OpenScriptWindow(const std::string& path);
// The Record buttons of every script window follow whether a drawing window exists.
void EnableRecordButtons(bool enable);
// The scripts' services of the window system.
void InstallScriptWindowServices();

constexpr int kScriptButtonPaneHeight = 44;
constexpr int kScriptTitleTop = 43;
constexpr int kScriptTitleHeight = 18;

} // namespace vistrel
