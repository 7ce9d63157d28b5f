/*
 * Shows one drawing through a backing image: drawing code renders into the image's device context,
 * and paintEvent merely copies the image to the screen. Changes come in as invalid rectangles,
 * gathered until a queued RefreshInvalid redraws them. The drawing's visibleRect is the link
 * between pane and drawing coordinates, and scrolling and resizing both change it. The renderer
 * works on globals such as CurrentDravel, CurrentDC and WindowDC, so MakeCurrent has to run before
 * anything is drawn for this pane. Mouse and key events are converted and passed on to hooks.
 */
#include "shell/win/dravel_pane.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

#include "commands/tools_palette.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/region_redraw.h"
#include "model/render_hooks.h"
#include "model/shell_hooks.h"
#include "render/markup/text_device.h"
#include "render/offworld.h"
#include "shell/idle.h"
#include "shell/info_balloon.h"
#include "shell/interaction_modes.h"
#include "shell/keyboard_constructions.h"
#include "shell/pane_hooks.h"
#include "shell/win/main_frame.h"
#include "shell/win/qt_text.h"

namespace vistrel {

// A Tab released sooner than this after its press is a tap.
constexpr uint32_t kTabTapTicks = 500;

DravelPane::DravelPane(QWidget* parent, Dravel* dravel) : QAbstractScrollArea(parent), dravel_(dravel)
{
    setObjectName("QDVDravelPane");
    setWindowTitle("Draw");
    setFrameShape(QFrame::NoFrame);
    // paintEvent covers its whole area with the image, so Qt need not clear the background first,
    // which would flicker.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves without a button held are needed for the status text and the cursor.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The image is kept at least one pixel in each direction, as a pane can be given no width or
    // height.
    backing_ = std::make_unique<BackingImage>(std::max(1, viewport()->width()), std::max(1, viewport()->height()));
    // What is drawn into the image reaches the screen through this callback, which asks Qt to
    // repaint the same rectangle.
    backing_->SetDamageCallback([this](const DevRect& r) {
        viewport()->update(QRect(r.left, r.top, r.Width(), r.Height()));
    });
    dravel_->paneHandle = HandleOf(this);
    BlinkList::Services blink;
    // Blinking is driven by a timer and can fire while another drawing is current, so this pane is
    // selected before each drawing step. EraseMode is global and is put back at once, or later
    // drawing would erase too.
    blink.drawObject = [this](GeoObject* o, bool erased) {
        MakeCurrent();
        EraseMode = erased ? 1 : 0;
        render::DrawObject(o);
        EraseMode = 0;
    };
    blink.toggleSelectionMarks = [this](GeoObject* o) {
        MakeCurrent();
        render::ToggleSelectionMarks(o);
    };
    blink.startTimer = [this](int period) { blinkTimer_.start(period); };
    blink.stopTimer = [this] { blinkTimer_.stop(); };
    blink.now = [] { return shell::TickCount(); };
    blink.updatePane = [this] { viewport()->update(); };
    blink.invalidate = [this](const RECT& r) { InvalidateLogical(r); };
    blink_ = std::make_unique<BlinkList>(std::move(blink));
    connect(&blinkTimer_, &QTimer::timeout, this, [this] { Blink(boTick, nullptr); });
    horizontalScrollBar()->setRange(0, 0);
    verticalScrollBar()->setRange(0, 0);
    horizontalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setSingleStep(1);
    UseClassicScrollBars();
}

void DravelPane::UseClassicScrollBars()
{
    // The default look draws the thumb lighter than its track, so the eye
    // takes the rest of the track for a small thumb moving the wrong way.
    // The classic bar has a grey raised thumb on a light track.
    static QPointer<QStyle> classic;
    if (!classic) {
        classic = QStyleFactory::create(QStringLiteral("Windows"));
        if (!classic)
            return;
        classic->setParent(qApp);
    }
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        bar->setStyle(classic);
        QPalette palette = bar->palette();
        palette.setColor(QPalette::Button, QColor(192, 192, 192));
        bar->setPalette(palette);
    }
}

int DravelPane::Blink(int op, GeoObject* object) { return blink_->Handle(op, object); }

DravelPane::~DravelPane()
{
    blinkTimer_.stop();
    // The globals may point into backing_, which is freed after this body. They are cleared only
    // when they are this pane's, since another pane may have become current.
    if (CurrentDC == &backing_->WindowDC())
        CurrentDC = nullptr;
    if (WindowDC == &backing_->WindowDC()) {
        // These two run while WindowDC is still set; the pointer is dropped last.
        FreeDragBuffer();
        ResetOffWorld(false);
        WindowDC = nullptr;
    }
}

// Adds the view's top-left: a click at (10, 20) with the view at (300, -40) is the drawing's (310,
// -20).
POINT DravelPane::ToDrawing(const QPoint& p) const
{
    return {static_cast<int16_t>(p.x() + dravel_->visibleRect.left), static_cast<int16_t>(p.y() + dravel_->visibleRect.top)};
}

void DravelPane::MakeCurrent()
{
    if (CurrentDravel != dravel_)
        SelectCurrentDravel(dravel_);
    const DevPoint origin{dravel_->visibleRect.left, dravel_->visibleRect.top};
    // With the view's top-left as origin, drawing code can use the drawing's coordinates directly,
    // and the off-screen context has to share that origin to match.
    backing_->WindowDC().SetWindowOrg(origin);
    WindowDC = CurrentDC = &backing_->WindowDC();
    if (OffWorldDC)
        OffWorldDC->SetWindowOrg(origin);
}

void DravelPane::RemakeOffWorld()
{
    // The off-screen context is shared by the panes and belongs to the current drawing, so a pane
    // in the background leaves it alone.
    if (CurrentDravel != dravel_)
        return;
    WindowDC = &backing_->WindowDC();
    ResetOffWorld(true);
}

void DravelPane::ScheduleRefresh()
{
    if (refreshQueued_)
        return;
    refreshQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the work, so an invalidation made during the redraw queues another run
        // instead of being lost.
        refreshQueued_ = false;
        RefreshInvalid();
    });
}

// Redraws the gathered invalid area into the backing image. The pane may belong to a drawing that
// is not current, so the previous drawing and CurrentDC are noted first and put back at the end.
void DravelPane::RefreshInvalid()
{
    // A repaint of the current drawing's pane takes the balloon away.
    if ((InteractionModes & imBalloonShown) && dravel_ == CurrentDravel && backing_->HasInvalid())
        EraseHoverBalloon();
    const DevRect invalid = backing_->TakeInvalid();
    if (invalid.IsEmpty())
        return;
    Dravel* previous = CurrentDravel;
    DeviceContext* previousDC = CurrentDC;
    MakeCurrent();
    DeviceContext& dc = backing_->WindowDC();
    const int ox = dravel_->visibleRect.left, oy = dravel_->visibleRect.top;
    // From image to drawing coordinates: with the view at (300, 50), the area (0, 0)-(20, 10)
    // becomes (300, 50)-(320, 60).
    const DevRect logical = invalid.Offset(ox, oy);
    dc.SaveDC();
    // Objects that merely touch the area are drawn whole; the clip keeps them from painting over
    // neighbours that are not being redrawn. SaveDC and RestoreDC confine it to this pass.
    dc.IntersectClipRect(logical);
    dc.FillRect(logical, Brush::Solid(GetSysColour(SysColour::Window)));
    const RECT area{static_cast<int16_t>(logical.left), static_cast<int16_t>(logical.top),
                    static_cast<int16_t>(logical.right), static_cast<int16_t>(logical.bottom)};
    RedrawObjectsInRect(area, true);
    dc.RestoreDC(-1);
    CurrentDC = previousDC;
    if (previous != dravel_)
        SelectCurrentDravel(previous);
}

void DravelPane::InvalidateLogical(const RECT& logical)
{
    if (RectIsEmpty(logical))
        return;
    const int ox = dravel_->visibleRect.left, oy = dravel_->visibleRect.top;
    // The reverse of the shift in RefreshInvalid: the backing image counts from its own top-left
    // corner.
    backing_->Invalidate(DevRect{logical.left - ox, logical.top - oy, logical.right - ox, logical.bottom - oy});
    ScheduleRefresh();
}

void DravelPane::paintEvent(QPaintEvent* event)
{
    // Anything still to be drawn from the drawing is drawn first, outside
    // this copy; the copy shows the image as it is.
    if (backing_->HasInvalid())
        ScheduleRefresh();
    QPainter p(viewport());
    const QRect r = event->rect();
    p.drawImage(r, backing_->Image(), r);
    backing_->TakeDamage();
}

void DravelPane::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    const QSize s = viewport()->size();
    backing_->Resize(std::max(1, s.width()), std::max(1, s.height()));
    // The top-left stays where it is, and only the right and bottom edges follow the new size.
    RECT& v = dravel_->visibleRect;
    v.right = static_cast<int16_t>(v.left + s.width());
    v.bottom = static_cast<int16_t>(v.top + s.height());
    ExtendClipRect(*dravel_);
    RemakeOffWorld();
    ScheduleRefresh();
    // New ranges can show or hide a bar and so resize the viewport again; they wait until this
    // resize is over.
    PostScrollRangeUpdate();
}

void DravelPane::PostScrollRangeUpdate()
{
    if (scrollUpdateQueued_)
        return;
    scrollUpdateQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        scrollUpdateQueued_ = false;
        UpdateScrollRanges(3);
    });
}

void DravelPane::HideScrollBars()
{
    // Setting a range can change a bar's value, which calls scrollContentsBy; the flag makes it
    // ignore that, so the view stays where it is.
    settingBars_ = true;
    horizontalScrollBar()->setRange(0, 0);
    verticalScrollBar()->setRange(0, 0);
    settingBars_ = false;
}

// Takes 0 for the horizontal bar, 1 for the vertical and 3 for both. The ranges come from the
// drawing's content and the visible part, in steps of kScrollUnit.
void DravelPane::UpdateScrollRanges(int bars)
{
    const RECT e = dravel_->contentExtent;
    settingBars_ = true;
    // A right edge before the left one marks an extent without content, so there is nothing to
    // scroll to.
    if (e.right < e.left) {
        horizontalScrollBar()->setRange(0, 0);
        verticalScrollBar()->setRange(0, 0);
        settingBars_ = false;
        return;
    }
    const RECT v = dravel_->visibleRect;
    int lastRight = -1;
    // Setting the vertical bar can make it appear or vanish and so change the viewport's width.
    // The second pass computes the horizontal bar again, but only if the width differs from the
    // one just used.
    for (int pass = 0; pass < 2; ++pass) {
        const QSize s = viewport()->size();
        if ((bars == 0 || bars == 3) && s.width() != lastRight) {
            const PaneScrollBar b = ComputePaneScrollBar(v.left, v.left + s.width(), e.left, e.right, kScrollUnit);
            // The range goes first, because a scroll bar limits a new value to the range it has at
            // that moment.
            horizontalScrollBar()->setRange(b.min, b.max);
            horizontalScrollBar()->setValue(b.pos);
            horizontalScrollBar()->setPageStep(std::max(1, s.width() >> 3));
            lastRight = s.width();
        }
        if (pass == 0 && (bars == 1 || bars == 3)) {
            const PaneScrollBar b = ComputePaneScrollBar(v.top, v.top + s.height(), e.top, e.bottom, kScrollUnit);
            verticalScrollBar()->setRange(b.min, b.max);
            verticalScrollBar()->setValue(b.pos);
            verticalScrollBar()->setPageStep(std::max(1, s.height() >> 3));
        }
    }
    settingBars_ = false;
}

void DravelPane::scrollContentsBy(int dx, int dy)
{
    if (settingBars_)
        return;
    // dx, dy are in positions; the view moves the other way.
    const int ox = -dx * kScrollUnit, oy = -dy * kScrollUnit;
    RECT& v = dravel_->visibleRect;
    v.left = static_cast<int16_t>(v.left + ox);
    v.right = static_cast<int16_t>(v.right + ox);
    v.top = static_cast<int16_t>(v.top + oy);
    v.bottom = static_cast<int16_t>(v.bottom + oy);
    ExtendClipRect(*dravel_);
    backing_->WindowDC().SetWindowOrg({v.left, v.top});
    // The picture moves against the view, so what is still visible is shifted in the image instead
    // of being drawn again.
    backing_->Scroll(-ox, -oy);
    // A caption being edited sits on the drawing and moves with it.
    for (QWidget* child : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->move(child->pos() - QPoint(ox, oy));
    // Done after visibleRect has its new place.
    RemakeOffWorld();
    ScheduleRefresh();
}

void DravelPane::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // The menu opens on the press and leaves the focus and a caption being edited as they are.
        if (MainFrame* frame = TheFrame())
            frame->ShowContextMenu(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // The drawing becomes current before the hooks run, as they work on the global state.
    MakeCurrent();
    setFocus();
    if (auto& end = GetToolsPaletteHooks().endTextEditIfActive)
        end();
    // Text editing is ended before this call, so a tool starts with the caption's text already
    // dealt with.
    if (GetPaneHooks().mouseDown)
        GetPaneHooks().mouseDown(dravel_, ToDrawing(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier,
                                 event->modifiers() & Qt::ControlModifier);
}

void DravelPane::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    MakeCurrent();
    if (GetPaneHooks().doubleClick)
        GetPaneHooks().doubleClick(dravel_, ToDrawing(event->position().toPoint()));
}

void DravelPane::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (GetPaneHooks().mouseUp)
        GetPaneHooks().mouseUp(dravel_, ToDrawing(event->position().toPoint()));
    if (PointerMode != pmScriptTool)
        DescribeToolLocation(dravel_, tkNone);
}

void DravelPane::mouseMoveEvent(QMouseEvent* event)
{
    // A held button belongs to a motion, which reads its own moves.
    if (event->buttons() != Qt::NoButton || PointerMode == pmScriptTool)
        return;
    DescribeToolLocation(dravel_, tkNone);
    // Moving the mouse with no button held ends a running blink.
    if (InteractionModes & imBlinking)
        Blink(boRemove, nullptr);
}

void DravelPane::keyReleaseEvent(QKeyEvent* event)
{
    // The cursor and the status text follow the modifier keys.
    if (!event->isAutoRepeat() && (event->key() == Qt::Key_Control || event->key() == Qt::Key_Shift))
        DescribeToolLocation(dravel_, tkNone);
    if (!event->isAutoRepeat() && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)) {
        DescribeToolLocation(dravel_, tkNone);
        // Only a tap selects: a Tab held longer is a modifier of the tools.
        if (tabDownTime != 0 && shell::TickCount() - tabDownTime < kTabTapTicks)
            SelectNextOfKind();
        tabDownTime = 0;
        return;
    }
    QAbstractScrollArea::keyReleaseEvent(event);
}

void DravelPane::keyPressEvent(QKeyEvent* event)
{
    if (!event->isAutoRepeat() && (event->key() == Qt::Key_Control || event->key() == Qt::Key_Shift)) {
        DescribeToolLocation(dravel_, tkNone);
        return;
    }
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        if (event->isAutoRepeat()) {
            // A held Tab keeps the queue busy; blinking goes on meanwhile.
            if (BlinkDueTick != 0 && shell::TickCount() >= BlinkDueTick)
                Blink(boTick, nullptr);
            // Repeats stop here, so tabDownTime keeps the first press and the length of the hold
            // is measured from there.
            return;
        }
        tabDownTime = shell::TickCount();
        DescribeToolLocation(dravel_, tkNone);
    }
    const QString text = event->text();
    // Keys without text, such as the arrows, go to the scroll area, which scrolls with them.
    if (text.isEmpty() || !GetPaneHooks().typedKey) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const std::string gbk = ToGbk(text);
    // The hook takes one byte at a time: a Chinese character arrives as two calls, first byte
    // first, and the receiver has to join them.
    for (unsigned char c : gbk)
        GetPaneHooks().typedKey(dravel_, c, event->modifiers() & Qt::ControlModifier,
                                event->modifiers() & Qt::ShiftModifier);
}

} // namespace vistrel
