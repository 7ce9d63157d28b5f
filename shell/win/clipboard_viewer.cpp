/*
 * Shows the clipboard's picture or its text in a scroll area whose child is either a canvas or a
 * label. ReadClipboard fills picture_ and parsed_ and picks the child; the constructor calls it
 * once, and the clipboard's change listener calls it again later. The canvas reads those two
 * members through pointers when it paints, so they have to live in the window that owns it.
 * ShowClipboardViewer puts the window into the workspace, or brings the existing one forward.
 */
#include "shell/win/clipboard_viewer.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScreen>

#include <cmath>

#include "model/messages.h"
#include "platform/qt/metafile_painter.h"
#include "shell/win/qt_text.h"

namespace vistrel {

namespace {

constexpr int32_t kViewerTitle = 37;

int ScreenDpi(const QWidget* w)
{
    const QScreen* s = w->screen();
    return s ? std::max(1, int(std::lround(s->logicalDotsPerInchX()))) : 96;
}

// The picture itself, at its size, inside the scroll area.
class PictureCanvas : public QWidget {
public:
    PictureCanvas(QWidget* parent, const std::optional<ParsedMetafile>* parsed, const std::optional<ClipPicture>* picture)
        : QWidget(parent), parsed_(parsed), picture_(picture)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        // ReadClipboard fills both or leaves both empty; when the clipboard has only text or
        // nothing, the white ground is all that is painted.
        if (*parsed_ && *picture_)
            PlayMetafile(p, **parsed_, PictureTransform((*picture_)->window, QRectF(rect())));
    }

private:
    const std::optional<ParsedMetafile>* parsed_;
    const std::optional<ClipPicture>* picture_;
};

} // namespace

ClipViewerWindow::ClipViewerWindow(QWidget* parent) : QScrollArea(parent)
{
    setObjectName("QDVClipViewer");
    setWindowTitle(FromGbk(ResString(kViewerTitle)));
    setAttribute(Qt::WA_DeleteOnClose);
    setBackgroundRole(QPalette::Base);
    canvas_ = new PictureCanvas(this, &parsed_, &picture_);
    text_ = new QLabel(this);
    text_->setObjectName("ClipViewerText");
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text_->setTextFormat(Qt::PlainText);
    text_->hide();
    setWidget(canvas_);
    CurrentClipboard().SetChangeListener([this] {
        ReadClipboard();
        viewport()->update();
    });
    ReadClipboard();
}

// The listener captured this window, so it is taken out before the window goes; a later clipboard
// change would otherwise call into a dead object.
ClipViewerWindow::~ClipViewerWindow() { CurrentClipboard().SetChangeListener({}); }

QSize ClipViewerWindow::PictureSize() const
{
    if (!picture_)
        return {};
    // The physical size of the picture on this screen.
    const int dpi = ScreenDpi(this);
    // Extents count hundredths of a millimetre, 2540 to the inch: 5080 at 96 dpi gives 5080 / 2540
    // * 96 = 192 pixels. The horizontal dpi serves both directions.
    return {int(std::lround(picture_->extentX / 2540.0 * dpi)), int(std::lround(picture_->extentY / 2540.0 * dpi))};
}

bool ClipViewerWindow::ReadClipboard()
{
    picture_.reset();
    parsed_.reset();
    const Clipboard& c = CurrentClipboard();
    if (std::optional<ClipPicture> p = c.GetPicture()) {
        // A picture whose metafile cannot be parsed is passed over, and the clipboard's text is
        // tried next.
        if (std::optional<ParsedMetafile> m = ParseMetafile(p->metafile.data(), p->metafile.size())) {
            picture_ = std::move(p);
            parsed_ = std::move(m);
            Show(canvas_);
            canvas_->resize(PictureSize());
            canvas_->show();
            canvas_->update();
            return true;
        }
    }
    if (std::optional<std::string> t = c.GetText()) {
        text_->setText(FromGbk(*t));
        Show(text_);
        text_->adjustSize();
        return true;
    }
    Show(canvas_);
    canvas_->resize(0, 0);
    return false;
}

void ClipViewerWindow::Show(QWidget* w)
{
    if (widget() == w)
        return;
    // The scroll area deletes a widget it lets go of: both stay its children.
    if (QWidget* previous = takeWidget()) {
        previous->setParent(this);
        previous->hide();
    }
    setWidget(w);
    w->show();
}

void ShowClipboardViewer(QMdiArea* workspace, QPointer<ClipViewerWindow>& viewer)
{
    if (viewer) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(viewer->parentWidget())) {
            sub->showNormal();
            sub->raise();
            workspace->setActiveSubWindow(sub);
        }
        return;
    }
    viewer = new ClipViewerWindow(nullptr);
    QMdiSubWindow* sub = workspace->addSubWindow(viewer);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(viewer->windowTitle());
    if (viewer->ShowsPicture()) {
        // The client area takes the picture's size, the frame's borders added.
        const QSize inner = viewer->PictureSize() + QSize(2 * viewer->frameWidth(), 2 * viewer->frameWidth());
        sub->resize(inner + (sub->size() - sub->contentsRect().size()));
    } else {
        sub->resize(320, 200);
    }
    sub->show();
}

} // namespace vistrel
