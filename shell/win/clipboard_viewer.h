#pragma once
// The clipboard viewer: a window of the workspace titled "剪贴板" that shows
// what the clipboard holds, a metafile picture at its physical size (with
// scroll bars when it is larger than the window), or else its text. It
// follows every change of the clipboard while it is open.
#include <QPointer>
#include <QScrollArea>

#include <optional>

#include "platform/clipboard.h"
#include "platform/metafile_records.h"

class QLabel;
class QMdiArea;

namespace vistrel {

class ClipViewerWindow : public QScrollArea {
public:
    explicit ClipViewerWindow(QWidget* parent);
    ~ClipViewerWindow() override;

    // Takes what the clipboard holds now; true when there was something.
    bool ReadClipboard();
    bool ShowsPicture() const { return picture_.has_value(); }
    QSize PictureSize() const;   // in screen pixels
    QLabel* TextLabel() const { return text_; }

private:
    void Show(QWidget* w);

    std::optional<ClipPicture> picture_;
    std::optional<ParsedMetafile> parsed_;
    QLabel* text_ = nullptr;
    QWidget* canvas_ = nullptr;
};

// Command 216: shows the viewer, making it the first time.
void ShowClipboardViewer(QMdiArea* workspace, QPointer<ClipViewerWindow>& viewer);

} // namespace vistrel
