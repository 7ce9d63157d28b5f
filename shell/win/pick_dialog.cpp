/*
 * Lets the user pick objects in the drawing while a dialog is open, and paints the labels that
 * name them. Run filters the whole application's events and spins a loop of its own until the
 * dialog finishes. Meanwhile mouse events on the drawing's pane become PickMouse calls, and other
 * input to the main frame is swallowed. PickMouse looks for an acceptable object under the cursor,
 * then prompts for it or reports the click. Dialogs can nest: each remembers the one active before
 * it, and the shared mode bit is cleared when the outermost is destroyed.
 */
#include "shell/win/pick_dialog.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>

#include <vector>

#include "commands/tools_palette.h"
#include "geometry/hit_tests.h"
#include "model/dravel.h"
#include "model/shell_hooks.h"
#include "platform/qt/backing_image.h"
#include "render/markup/markup_layout.h"
#include "render/markup/text_device.h"
#include "render/object_names.h"
#include "render/text_styles.h"
#include "shell/app_globals.h"
#include "shell/interaction_modes.h"
#include "shell/preferences.h"
#include "shell/status_prompt.h"
#include "shell/win/main_frame.h"
#include "shell/win/qt_text.h"
#include "shell/win/status_panel.h"

namespace vistrel {

namespace {

// The innermost pick dialog alive. It is set on construction, not by Run, and the outer_ members
// chain back to the earlier ones.
PickDialog* ActivePick = nullptr;

constexpr int kPickCursor = 9;
constexpr int kArrowCursor = 0;

bool InFrame(QObject* watched)
{
    auto* w = qobject_cast<QWidget*>(watched);
    MainFrame* f = TheFrame();
    // isAncestorOf stops at window boundaries, so dialogs owned by the frame, this one included,
    // do not count as inside it and keep their input.
    return w && f && (w == f || f->isAncestorOf(w));
}

void SetPaneCursor(int cursor)
{
    if (auto& f = GetToolsPaletteHooks().setCursor; f && CurrentDravel)
        f(CurrentDravel, cursor);
}

} // namespace

PickDialog::PickDialog(QWidget* parent, const DialogTemplate& t, int32_t context)
    : TemplateDialog(parent, t, false, context)
{
    // A modal dialog would block the mouse from the drawing; Run's own loop does the waiting
    // instead.
    setModal(false);
    outer_ = ActivePick;
    ActivePick = this;
    InteractionModes |= imPickDialog;
}

PickDialog::~PickDialog()
{
    qApp->removeEventFilter(this);
    // Correct only when nested dialogs are destroyed in the reverse order of their creation.
    ActivePick = outer_;
    if (!ActivePick)
        InteractionModes = static_cast<uint16_t>(InteractionModes & ~imPickDialog);
}

PickDialog* PickDialog::Active() { return ActivePick; }

int PickDialog::Run()
{
    // As for every dialog of the program: the interaction modes outside the
    // keep mask end first (the picking mode is kept).
    if (ResumeEditingAfterDialog && !(InteractionModes & imTextEditing))
        ResumeEditingAfterDialog = false;
    // At this point the flag is set only if text editing is really under way, and it selects which
    // modes are kept.
    EndInteractionModes(ResumeEditingAfterDialog ? kKeepForDialogWhileEditing : kKeepForDialog);
    qApp->installEventFilter(this);
    // A non-null loop_ also tells eventFilter that picking is in progress.
    QEventLoop loop;
    loop_ = &loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    show();
    raise();
    activateWindow();
    // A quit sent before exec is lost, so a dialog that finished while being shown must not enter
    // the loop, which would then have nothing to end it.
    if (isVisible())
        loop.exec();
    loop_ = nullptr;
    qApp->removeEventFilter(this);
    // The last mouse move may have left a prompt and the picking cursor behind.
    ClearPickStatus();
    SetPaneCursor(kArrowCursor);
    if (ResumeEditingAfterDialog) {
        // Turns the editing bit on again and uses up the flag, so it does not carry over to the
        // next dialog.
        InteractionModes |= imTextEditing;
        ResumeEditingAfterDialog = false;
    }
    return result();
}

QWidget* PickDialog::PaneViewport() const
{
    Dravel* d = CurrentDravel;
    QWidget* pane = d && d->paneHandle ? WidgetOf(d->paneHandle) : nullptr;
    auto* area = qobject_cast<QAbstractScrollArea*>(pane);
    // A scroll area receives its mouse events on the viewport, so that is the widget to watch.
    return area ? area->viewport() : pane;
}

bool PickDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (!loop_)
        return false;
    const QEvent::Type type = event->type();
    QWidget* viewport = PaneViewport();
    if (viewport && watched == viewport &&
        (type == QEvent::MouseMove || type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
         type == QEvent::MouseButtonDblClick)) {
        auto* m = static_cast<QMouseEvent*>(event);
        const QPoint at = m->position().toPoint();
        // Not null here, because PaneViewport returns a widget only when there is a current
        // drawing.
        const Dravel* d = CurrentDravel;
        // Adds the scroll offset: x 120 with the view's left at 300 gives 420. The clamp comes
        // before the cast, where 40000 would wrap to -25536 instead of stopping at 32767.
        const POINT p{static_cast<int16_t>(std::clamp(at.x() + d->visibleRect.left, -32767, 32767)),
                      static_cast<int16_t>(std::clamp(at.y() + d->visibleRect.top, -32767, 32767))};
        if (type == QEvent::MouseMove)
            PickMouse(PickMessage::MouseMove, p);
        else if (type == QEvent::MouseButtonPress && m->button() == Qt::LeftButton)
            PickMouse(PickMessage::ButtonDown, p);
        // Releases, double clicks and other buttons are swallowed too, so the pane does not act on
        // them.
        return true;
    }
    if (!InFrame(watched))
        return false;
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        QApplication::beep();
        return true;
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
        return true;
    // Swallowing the event is not enough: a close event starts out accepted, and Qt would go on to
    // close the window.
    case QEvent::Close:
        // The dialog belongs to the drawing: the window waits until it ends.
        event->ignore();
        return true;
    default:
        return false;
    }
}

void PickDialog::changeEvent(QEvent* event)
{
    TemplateDialog::changeEvent(event);
    // The prompts of what a click would pick are read in a floating panel too.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        if (MainFrame* f = TheFrame(); f && f->Status() && !f->Status()->IsDocked())
            f->Status()->show();
}

GeoObject* PickDialog::CandidateAt(POINT p)
{
    // The first match in the chain wins where objects overlap. AcceptsObject comes last, so it is
    // asked only about defined, visible objects under the point.
    for (GeoObject* o = CurrentDravel ? CurrentDravel->objects : nullptr; o; o = o->next)
        if (o->defined && !o->hidden && HitTestObject(*o, p) && AcceptsObject(o, p))
            return o;
    return nullptr;
}

void PickDialog::PickMouse(PickMessage message, POINT p)
{
    // Searched afresh for each message, so a click does not depend on an earlier move.
    GeoObject* candidate = CandidateAt(p);
    switch (message) {
    case PickMessage::MouseMove:
        if (candidate) {
            SetPaneCursor(kPickCursor);
            ShowPrompt(candidate);
        } else {
            SetPaneCursor(kArrowCursor);
            ClearPickStatus();
        }
        break;
    case PickMessage::ButtonDown:
        if (candidate)
            ObjectClicked(candidate, p);
        else
            ClearPickStatus();
        break;
    }
}

void PickDialog::ObjectClicked(GeoObject*, POINT) { ClearPickStatus(); }

void PickDialog::ClearPickStatus() { SetStatusPrompt(static_cast<const char*>(nullptr), 0); }

void PickDialog::ShowPickStatus(const std::string& text) { SetStatusPrompt(text, 0); }

void PickDialog::ButtonPressed(int32_t id)
{
    // Returns even when CanClose refuses, so the base class never sees OK. done emits finished,
    // which ends the loop in Run.
    if (id == 1) {
        if (CanClose())
            done(1);
        return;
    }
    TemplateDialog::ButtonPressed(id);
}

// The label takes the place of the template's control and keeps that control's text for when it
// has no object. The dialog owns it as its parent.
ObjectNameLabel* PickDialog::InitPickDialogLabel(int32_t id, GeoObject* obj)
{
    auto* label = new ObjectNameLabel(this, obj);
    if (const DialogControl* c = Template().Find(id))
        label->SetOwnText(c->text);
    ReplaceControl(id, label);
    label->show();
    return label;
}

// Object labels ---------------------------------------------------------------------

ObjectNameLabel::ObjectNameLabel(QWidget* parent, GeoObject* object) : QWidget(parent), object_(object)
{
    // paintEvent covers the whole label, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setEnabled(false);   // a label, never a button to press
}

void ObjectNameLabel::SetObject(GeoObject* object)
{
    object_ = object;
    // Emptying the text makes the next paint fetch the name again, and clearing fontMade_ makes it
    // fit the size again. A plain update would reuse both.
    text_.clear();
    fontMade_ = false;
    update();
}

void ObjectNameLabel::SetOwnText(const std::string& gbk)
{
    ownText_ = gbk;
    if (!object_)
        update();
}

void ObjectNameLabel::paintEvent(QPaintEvent*)
{
    const int w = std::max(1, width()), h = std::max(1, height());
    BackingImage image(w, h);
    DeviceContext& dc = image.WindowDC();
    // The shared device is swapped for the label's image and put back at the end, so a paint
    // arriving during other drawing does not leave it changed.
    DeviceContext* previous = CurrentDC;
    CurrentDC = &dc;
    const QColor grey = PickDialog::BackgroundColour();
    const DevRect item{0, 0, w, h};
    dc.FillRect(item, Brush::Solid(Rgb(grey.red(), grey.green(), grey.blue())));
    dc.SetBkColour(Rgb(160, 160, 160));
    dc.SetBkMode(BkMode::Transparent);
    const LogFont defaultFont = StyleToLogFont(Prefs.defaultStyle);
    if (object_) {
        if (text_.empty()) {
            markup_ = object_->label.hasSubscript != 0;
            GetObjectName(object_, text_, markup_);
        }
        LogFont font = defaultFont;
        if (markup_) {
            // Smaller and smaller until the name fits, or the size is below 7.
            TextStyle style = object_->textStyle;
            if (!fontMade_)
                fittedSize_ = style.pointSize;
            // Later paints start from the size already fitted and measure just once; the fit is
            // not repeated until SetObject.
            style.pointSize = fittedSize_;
            for (;;) {
                font = StyleToLogFont(style);
                dc.SelectFont(font);
                int16_t above = 0, below = 0, width16 = 0;
                MeasureMarkupText(dc, text_, above, below, width16);
                textHeight_ = static_cast<int16_t>(above + below);
                textWidth_ = width16;
                if (fontMade_ || (textHeight_ <= h && textWidth_ <= w) || style.pointSize < 7)
                    break;
                // Drops about a twelfth, and at least one point: 24 gives 21, then 19, then 17.
                // Once below 7 the size is kept even if the name is still too large.
                style.pointSize = static_cast<int16_t>(style.pointSize - (style.pointSize / 12 + 1));
                fittedSize_ = style.pointSize;
            }
            fontMade_ = true;
        } else {
            dc.SelectFont(font);
        }
        dc.IntersectClipRect(item);
        if (markup_) {
            // The rectangle grows to the size of the text, so an oversized name starts at the top
            // left and is clipped at the far edges rather than on both sides.
            DevRect r{0, 1, w, h};
            if (r.Height() < textHeight_)
                r.bottom = r.top + textHeight_;
            if (r.Width() < textWidth_)
                r.right = r.left + textWidth_;
            DrawMarkupCentred(dc, text_, r);
        } else {
            const DevSize extent = dc.GetTextExtent(text_);
            textWidth_ = static_cast<int16_t>(extent.cx);
            textHeight_ = static_cast<int16_t>(extent.cy);
            DevRect r = item;
            if (extent.cx < w) {
                dc.DrawText(text_, r,
                            DrawTextFlag::kCenter | DrawTextFlag::kVCenter | DrawTextFlag::kSingleLine |
                                DrawTextFlag::kNoPrefix);
            } else {
                // Measured on a copy, because calculating changes the rectangle. Vertical centring
                // works only for single lines, so wrapped text is moved down by hand: 26 high in
                // 40 starts at 7, and taller text starts at the top.
                DevRect measure = item;
                const int wrapped = dc.DrawText(text_, measure,
                                                DrawTextFlag::kWordBreak | DrawTextFlag::kNoPrefix |
                                                    DrawTextFlag::kCalcRect | DrawTextFlag::kCenter);
                if (wrapped < h)
                    r.top = (h - wrapped) / 2;
                dc.DrawText(text_, r, DrawTextFlag::kWordBreak | DrawTextFlag::kNoPrefix | DrawTextFlag::kCenter);
            }
        }
    } else {
        text_ = ownText_;
        dc.SelectFont(defaultFont);
        DrawMarkupCentred(dc, text_, DevRect{0, 1, w, h});
    }
    CurrentDC = previous;
    QPainter p(this);
    p.drawImage(QPoint(0, 0), image.Image());
}

} // namespace vistrel
