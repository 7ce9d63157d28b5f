/*
 * Keeps the document windows, the frame's two scroll bars and the docked status panel in agreement
 * with each other. LayOut is the centre: it collects the geometry of the visible windows, gets the
 * rectangles from the workspace layout functions and applies them. Window events reach it through
 * eventFilter, and bar actions go through Scroll and ScrollWindows, which shift the windows first
 * and then lay out, so the bars follow the windows and not the reverse. The flag laying_ marks
 * moves made by this code itself, so that the events they cause do not start a layout inside
 * another.
 */
#include "shell/win/scrolling_workspace.h"

#include <QApplication>
#include <QChildEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

#include "shell/win/status_panel.h"

namespace vistrel {

namespace {

QRect AsQRect(const WorkspaceRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// The thumb is not translated here: the caller drops SliderMove and SliderNoAction before asking,
// and a released thumb passes ThumbPosition itself.
ScrollCode CodeOf(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return ScrollCode::LineUp;
    case QAbstractSlider::SliderSingleStepAdd: return ScrollCode::LineDown;
    case QAbstractSlider::SliderPageStepSub: return ScrollCode::PageUp;
    case QAbstractSlider::SliderPageStepAdd: return ScrollCode::PageDown;
    case QAbstractSlider::SliderToMinimum: return ScrollCode::Top;
    case QAbstractSlider::SliderToMaximum: return ScrollCode::Bottom;
    default: return ScrollCode::Other;
    }
}

} // namespace

ScrollingWorkspace::ScrollingWorkspace(QWidget* parent) : QWidget(parent)
{
    setObjectName("FrameClient");
    mdi_ = new QMdiArea(this);
    mdi_->setObjectName("MdiClient");
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // QMdiArea makes its sub-windows children of the viewport, so the viewport's child events tell
    // of new and removed windows.
    mdi_->viewport()->installEventFilter(this);
    hBar_ = new QScrollBar(Qt::Horizontal, this);
    hBar_->setObjectName("FrameHScroll");
    vBar_ = new QScrollBar(Qt::Vertical, this);
    vBar_->setObjectName("FrameVScroll");
    for (QScrollBar* bar : {hBar_, vBar_}) {
        bar->setFocusPolicy(Qt::NoFocus);
        // The thumb moves the windows when it is let go, not while it is dragged.
        bar->setTracking(false);
        bar->hide();
        // Qt emits actionTriggered after the slider position has moved but before the value
        // follows, so Scroll still reads the old position from value().
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar](int action) {
            if (action == QAbstractSlider::SliderMove || action == QAbstractSlider::SliderNoAction)
                return;
            Scroll(bar, CodeOf(action), 0);
        });
        // With tracking off, sliderPosition() is where the thumb was let go while value() is still
        // where the drag began; Scroll needs both.
        connect(bar, &QAbstractSlider::sliderReleased, this,
                [this, bar] { Scroll(bar, ScrollCode::ThumbPosition, bar->sliderPosition()); });
    }
}

ScrollingWorkspace::~ScrollingWorkspace()
{
    closing_ = true;
    windowsChanged = nullptr;
    // The windows are destroyed after this body, with the workspace no longer
    // itself: nothing of theirs may reach it then.
    if (mdi_)
        for (QMdiSubWindow* sub : mdi_->findChildren<QMdiSubWindow*>()) {
            sub->removeEventFilter(this);
            disconnect(sub, nullptr, this, nullptr);
        }
}

// Turns a bar action into a shift of the windows. The bar is not given its new value here: LayOut
// works it out from where the windows have come to lie.
void ScrollingWorkspace::Scroll(QScrollBar* bar, ScrollCode code, int thumb)
{
    const bool horizontal = bar == hBar_;
    const int page = horizontal ? mdi_->width() : mdi_->height();
    const int d = FrameScrollShift(code, bar->value(), bar->maximum(), page, thumb);
    if (d != 0)
        ScrollWindows(horizontal ? d : 0, horizontal ? 0 : d);
    // The bar's pending action lands where the layout put it.
    bar->setSliderPosition(bar->value());
}

void ScrollingWorkspace::ScrollWindows(int dx, int dy)
{
    // Without the flag each move would run a layout through eventFilter. It must be cleared before
    // LayOut, which returns at once while it is set.
    laying_ = true;
    for (QMdiSubWindow* sub : mdi_->subWindowList())
        sub->move(sub->pos() + QPoint(dx, dy));
    laying_ = false;
    LayOut();
}

void ScrollingWorkspace::Watch(QMdiSubWindow* sub)
{
    // One window can be reported by both ChildAdded and ChildPolished; the property keeps its
    // signals from being connected twice.
    if (sub->property("vistrelWatched").toBool())
        return;
    sub->setProperty("vistrelWatched", true);
    sub->installEventFilter(this);
    // The signal comes from the QObject destructor, when sub is no longer a usable window, so the
    // handler takes nothing from it.
    connect(sub, &QObject::destroyed, this, [this] {
        if (closing_)
            return;
        LayOut();
        if (windowsChanged)
            windowsChanged();
    });
    connect(sub, &QWidget::windowTitleChanged, this, [this] {
        if (windowsChanged)
            windowsChanged();
    });
    if (windowsChanged)
        windowsChanged();
}

// Only observes: each path returns false, so the watched object still handles its event.
bool ScrollingWorkspace::eventFilter(QObject* watched, QEvent* event)
{
    if (closing_)
        return false;
    if (watched == mdi_->viewport()) {
        // At ChildAdded the child may not be fully constructed, and then the cast gives null;
        // ChildPolished comes later and catches it.
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) {
            if (auto* sub = qobject_cast<QMdiSubWindow*>(static_cast<QChildEvent*>(event)->child())) {
                Watch(sub);
                LayOut();
            }
        } else if (event->type() == QEvent::ChildRemoved) {
            LayOut();
        }
        return false;
    }
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
        if (!laying_)
            LayOut();
        // Told even during a layout, since showing or hiding changes the set of windows whoever
        // caused it.
        if (windowsChanged)
            windowsChanged();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        if (!laying_)
            LayOut();
        break;
    default: break;
    }
    return false;
}

void ScrollingWorkspace::resizeEvent(QResizeEvent*) { LayOut(); }

void ScrollingWorkspace::LayOut()
{
    // Setting the client's geometry below can resize a maximized window, whose Resize event leads
    // back here.
    if (laying_ || closing_)
        return;
    laying_ = true;
    WorkspaceInput in;
    in.width = width();
    in.height = height();
    in.barHeight = std::max(QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent), 16);
    in.barWidth = in.barHeight;
    in.panelDocked = panel_ && panel_->IsDocked();
    in.panelWidth = panel_ ? panel_->DockedWidth() : 0;
    bool maximized = false;
    for (QMdiSubWindow* sub : mdi_->subWindowList()) {
        // One maximized window is enough to choose the other layout function for the whole
        // workspace.
        if (sub->isMaximized())
            maximized = true;
        // Hidden windows are left out, or the bars would offer to scroll to something that cannot
        // be seen.
        if (sub->isVisible()) {
            const QRect g = sub->geometry();
            // QRect's right() and bottom() are the last pixel inside, the layout's edges lie one
            // past it: a window at 10 and 100 wide has right() 109 and is stored as 110.
            in.windows.push_back({g.left(), g.top(), g.right() + 1, g.bottom() + 1});
        }
    }
    const WorkspaceLayout l = maximized ? LayoutMaximizedChild(in) : LayoutWorkspace(in);
    mdi_->setGeometry(AsQRect(l.client));
    auto place = [](QScrollBar* bar, const FrameScrollBar& b) {
        // Signals are held back so that a range or position set by the layout is not announced as
        // a change of the bar.
        bar->blockSignals(true);
        bar->setRange(0, b.shown ? b.range : 0);
        bar->setValue(b.shown ? b.position : 0);
        bar->blockSignals(false);
        if (b.shown) {
            bar->setGeometry(AsQRect(b.rect));
            // The longer side is the bar's length whichever way it runs: a bar of 300 by 16 gets a
            // page step of 300.
            bar->setPageStep(std::max(1, std::max(b.rect.Width(), b.rect.Height())));
            bar->setSingleStep(kFrameScrollLine);
            bar->show();
            bar->raise();
        } else {
            bar->hide();
        }
    };
    place(hBar_, l.horizontal);
    place(vBar_, l.vertical);
    if (in.panelDocked && panel_) {
        panel_->setGeometry(AsQRect(l.panel));
        panel_->raise();
    }
    if (!(strip_ == l.strip)) {
        strip_ = l.strip;
        update();
    }
    laying_ = false;
}

void ScrollingWorkspace::paintEvent(QPaintEvent*)
{
    // The part of the bottom strip beside the docked panel that no bar covers.
    if (strip_.Width() <= 0 || strip_.Height() <= 0)
        return;
    QPainter p(this);
    p.fillRect(AsQRect(strip_), Qt::white);
    p.setPen(Qt::black);
    // The strip's right edge is exclusive while drawLine paints its end point, hence the 1 taken
    // off.
    p.drawLine(strip_.left, strip_.top, strip_.right - 1, strip_.top);
}

// Stores the pointer only; a docked panel gets its place at the next LayOut.
void ScrollingWorkspace::SetStatusPanel(StatusPanel* panel) { panel_ = panel; }

void ScrollingWorkspace::PlaceNewWindow(QMdiSubWindow* sub, int x, int y, int width, int height)
{
    const QSize area = mdi_->size();
    const QSize least = sub->minimumSizeHint().expandedTo(sub->minimumSize());
    if (width <= 0)
        width = DefaultWindowExtent(area.width());
    if (height <= 0)
        height = DefaultWindowExtent(area.height());
    // The namespace is needed: the member function of the same name would hide the free one.
    const WorkspaceRect r = vistrel::PlaceNewWindow({0, 0, area.width(), area.height()}, {x, y, x + width, y + height},
                                                    least.width(), least.height());
    sub->setGeometry(AsQRect(r));
}

void ScrollingWorkspace::Cascade()
{
    // Each window a step below and right of the one beneath it, keeping three
    // quarters of the client, the active one on top; the steps start again at
    // the corner when the next window would leave the client.
    QList<QMdiSubWindow*> windows;
    // Stacking order runs from the bottom up, so raising the windows in turn keeps their order.
    for (QMdiSubWindow* sub : mdi_->subWindowList(QMdiArea::StackingOrder))
        if (!sub->isMinimized())
            windows.push_back(sub);
    if (windows.isEmpty())
        return;
    laying_ = true;
    const QSize area = mdi_->size();
    int k = 0;
    for (QMdiSubWindow* sub : windows) {
        if (sub->isMaximized())
            sub->showNormal();
        const QSize min = sub->minimumSizeHint().expandedTo(sub->minimumSize());
        const QSize size(std::max(min.width(), area.width() * 3 / 4), std::max(min.height(), area.height() * 3 / 4));
        // In a client of 800 by 600 the windows are 600 by 450: step 6 ends at 144 + 450 = 594 and
        // fits, step 7 would end at 618, so the eighth window starts at the corner again.
        if (k > 0 && (k * kCascadeStep + size.width() > area.width() || k * kCascadeStep + size.height() > area.height()))
            k = 0;
        sub->setGeometry(k * kCascadeStep, k * kCascadeStep, size.width(), size.height());
        sub->raise();
        ++k;
    }
    if (QMdiSubWindow* active = mdi_->activeSubWindow())
        active->raise();
    laying_ = false;
    LayOut();
}

void ScrollingWorkspace::ArrangeIcons()
{
    // Minimized windows in rows along the bottom edge, left to right.
    laying_ = true;
    // y is the bottom edge of the current row. In a client of 500 by 400, icons of 200 by 30 go to
    // (0, 370) and (200, 370); the third would end at 600, so y becomes 370 and it goes to (0,
    // 340).
    int x = 0, y = mdi_->height();
    int rowHeight = 0;
    for (QMdiSubWindow* sub : mdi_->subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isMinimized())
            continue;
        const QSize s = sub->size();
        if (x > 0 && x + s.width() > mdi_->width()) {
            x = 0;
            y -= rowHeight;
            rowHeight = 0;
        }
        rowHeight = std::max(rowHeight, s.height());
        sub->move(x, y - s.height());
        x += s.width();
    }
    laying_ = false;
    LayOut();
}

} // namespace vistrel
