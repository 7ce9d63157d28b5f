#pragma once
// The caption editor: a multi-line edit of each drawing pane that is moved
// over the box of a new caption or over an existing caption, shown and given
// the focus; when it loses the focus (not to a menu, nor to a dialog opened
// while editing) its text goes into the caption. Text typed, pasted or
// committed by an input method reaches it only when GBK can hold it, and
// never beyond the caption's 255 bytes.
#include <QPlainTextEdit>
#include <optional>
#include <string>

#include "model/geo_object.h"
#include "model/text_style.h"
#include "platform/screen_types.h"

namespace vistrel {

struct Dravel;
struct EditPopupState;

class CaptionEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kMaxTextBytes = 255;

    CaptionEditor(QWidget* viewport, Dravel* dravel);
    ~CaptionEditor() override;

    // A box drawn with the text tool, in the pane's client coordinates.
    void OpenNew(const RECT& deviceBox);
    // The caption's editor with the caret at offset from its top-left.
    void BeginEdit(GeoObject* caption, POINT caretOffset);
    void SetStyle(const TextStyle& style);
    void FitHeight();
    // Writes the text back and hides the editor; false when it was not open.
    bool Commit();
    bool IsOpen() const { return open_; }

    // The text as the caption keeps it: GBK, lines ended by CR LF.
    std::string CaptionText() const;
    // The caption's length of text once insertion replaces the selection.
    size_t TextBytesAfter(const QString& insertion) const;

    TextStyle textStyle;
    GeoObject* caption = nullptr;
    int16_t changeCount = 0;
    int16_t lineHeight = 0;
    int16_t marginLeft = 4, marginTop = 4;
    int16_t toolButtonAfter = 0;
    uint32_t openTick = 0;
    int16_t clickCount = 0;
    Dravel* dravel = nullptr;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Show();
    bool Accepts(const QString& insertion) const;
    bool open_ = false;
    bool committing_ = false;
    int height_ = 0;
};

// The editor that is open now, nullptr when none.
CaptionEditor* OpenCaptionEditor();
// The pane's editor, made the first time.
CaptionEditor* CaptionEditorOfPane(QWidget* pane);
// Commits the open editor and gives the focus to its pane.
void EndTextEdit();
// Edit commands while a caption is edited go to the editor; true when taken.
bool CaptionEditorCommand(int32_t id);
void FillCaptionEditorState(EditPopupState& state);

void InstallCaptionEditing();

} // namespace vistrel
