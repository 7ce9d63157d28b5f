/*
 * Paints the strip's cells and turns mouse presses, holds and releases into calls on the
 * ToolsPalette that each strip owns. A press goes to Press, and for a holdable button it arms two
 * clocks, the widget's timer and the shared ToolHoldDeadline that the idle step watches; whichever
 * reports first runs Held, which opens the chooser, the selection popup or the script tool menu.
 * The release settles an open chooser and then calls Release. Code outside knows drawings rather
 * than widgets, so a map from drawing to strip leads the hooks set by InstallToolsPalette to the
 * right widget at the time of the call.
 */
#include "shell/win/tools_palette_widget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <map>

#include "commands/mouse_tools.h"
#include "model/object_list.h"
#include "model/shell_hooks.h"
#include "platform/motion_loop.h"
#include "platform/qt/qt_motion_loop.h"
#include "resources/resources.h"
#include "shell/app_globals.h"
#include "shell/blink.h"
#include "shell/command_dispatch.h"
#include "shell/command_enabling.h"
#include "shell/idle.h"
#include "shell/interaction_modes.h"
#include "shell/pane_hooks.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"
#include "shell/status_prompt.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/dravel_window.h"
#include "shell/win/qt_text.h"
#include "shell/win/qt_pictures.h"
#include "shell/win/template_dialog.h"

namespace vistrel {

namespace {

QImage PictureImage(unsigned id) { return ResourcePicture(id); }

// The palette whose held button the idle step reports.
QPointer<ToolsPaletteWidget> ToolsPaletteHandle;

// The window is found as the parent of the strip, so the strip must stay a direct child of its
// DravelWindow. The answer is nullptr for a drawing without a strip, and callers test for it.
DravelWindow* WindowOf(const Dravel* d)
{
    ToolsPaletteWidget* palette = ToolsPaletteWidget::OfDravel(d);
    return palette ? qobject_cast<DravelWindow*>(palette->parentWidget()) : nullptr;
}

constexpr int kHelpAnswered = 1034;

// The map does not own the strips: the constructor enters a strip and the destructor takes it out.
// Being local to the function, it is built on first use.
std::map<const Dravel*, ToolsPaletteWidget*>& Palettes()
{
    static std::map<const Dravel*, ToolsPaletteWidget*> palettes;
    return palettes;
}

} // namespace

QCursor ToolCursor(int index)
{
    static std::map<int, QCursor> cache;
    auto it = cache.find(index);
    if (it != cache.end())
        return it->second;
    // Index 2 asks for resource 103. A missing picture caches the arrow, so the failed lookup is
    // not repeated.
    const unsigned id = 101 + index;
    auto pic = res::FindPicture(id);
    QImage img = PictureImage(id);
    // The hot spot is read from the raw picture as two 16-bit numbers, low byte first, x before y:
    // bytes 4 to 7 holding 5, 0, 3, 0 give the point (5, 3).
    QCursor c = img.isNull() || !pic ? QCursor(Qt::ArrowCursor)
                                     : QCursor(QPixmap::fromImage(img), (*pic)[4] | ((*pic)[5] << 8),
                                               (*pic)[6] | ((*pic)[7] << 8));
    cache.emplace(index, c);
    return c;
}

QImage ToolsPaletteWidget::ToolImage(int kind, bool pressed)
{
    static std::map<int, QImage> cache;
    // Two keys per kind keep the pictures apart: kind 5 is 10 normal and 11 pressed. The display's
    // colour is not part of the key, so a picture stays as it was first loaded.
    const int key = kind * 2 + (pressed ? 1 : 0);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    // Without colour there is no pressed picture; the null image then makes PaintCell leave the
    // cell black, which is how a pressed cell shows there.
    QImage img = ColourDisplay ? PictureImage((pressed ? 2100 : 2000) + kind)
                               : (pressed ? QImage() : PictureImage(2200 + kind));
    cache.emplace(key, img);
    return img;
}

void ToolsPaletteWidget::PaintCell(QPainter& p, int x, int top, int kind, bool pressed)
{
    // The black field begins one row above top and gives the picture its frame. It is painted even
    // when the picture is null.
    p.fillRect(x, top - 1, kToolsStripWidth, 37, Qt::black);
    const QImage img = ToolImage(kind, pressed);
    if (!img.isNull())
        p.drawImage(x + 1, top + 1, img);
}

ToolsPaletteWidget::ToolsPaletteWidget(QWidget* parent, Dravel* dravel)
    : QWidget(parent), palette_(dravel, Prefs.hasScriptToolFolder && Prefs.scriptToolMenuState)
{
    setObjectName("QDVDravelTools");
    setFixedWidth(kToolsStripWidth);
    hold_.setSingleShot(true);
    connect(&hold_, &QTimer::timeout, this, [this] { Held(); });
    // Entered in the map before ApplyPaletteTool, so that a hook called from there can already
    // find this strip. A later strip for the same drawing replaces the entry.
    Palettes()[dravel] = this;
    ToolHoldDeadline = 0;
    palette_.ApplyPaletteTool();
}

ToolsPaletteWidget::~ToolsPaletteWidget()
{
    auto& all = Palettes();
    auto it = all.find(palette_.dravel());
    // The entry may by now belong to a newer strip of the same drawing, which must stay findable,
    // so it is erased only when it still points here.
    if (it != all.end() && it->second == this)
        all.erase(it);
}

ToolsPaletteWidget* ToolsPaletteWidget::OfDravel(const Dravel* dravel)
{
    auto it = Palettes().find(dravel);
    return it == Palettes().end() ? nullptr : it->second;
}

void ToolsPaletteWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(Qt::black);
    p.drawLine(35, 0, 35, height());
    p.drawLine(33, 0, 33, height());
    for (int n = 1; n <= kToolButtons; ++n) {
        const ToolButtonState& b = palette_.button(n);
        // Buttons past the tool count are blanked instead of drawn. The white field covers x 0 to
        // 32 and so spares the line at 33.
        if (n > palette_.toolCount()) {
            p.fillRect(0, b.top + 1, 33, 35, Qt::white);
            continue;
        }
        PaintCell(p, 0, b.top, b.CurrentKind(), n == palette_.currentButton());
    }
    // From here on each fill inverts the pixels already there, and the black brush only marks the
    // area. The flash and the corner mark must therefore come after the cells.
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    if (flashedCell_ >= 1 && flashedCell_ <= kToolButtons)
        p.fillRect(0, palette_.button(flashedCell_).top, 37, 37, Qt::black);
    // The height taken up by the cells plus three rows for the mark. In a strip no taller than
    // that, the mark would fall on the last button, so it is left out.
    const int belowCells = (kToolButtons - 1) * kToolCellHeight + 36 + 3;
    if (cornerInverted_ && height() > belowCells)
        p.fillRect(0, height() - 3, 3, 3, Qt::black);
}

void ToolsPaletteWidget::InvertCorner()
{
    // Each call toggles the mark, so calls must come in pairs to leave the corner as it was. The
    // repaint is immediate because a busy program may not get back to the event loop to serve an
    // update.
    cornerInverted_ = !cornerInverted_;
    repaint();
}

void ToolsPaletteWidget::FlashCell(int n)
{
    // Cells count from 1, so 0 stands for no flash. The wait below runs no events, hence repaint
    // and not update: the inverted cell has to be drawn before the loop starts, and the strip
    // stands still for 100 ms.
    flashedCell_ = n;
    repaint();
    QElapsedTimer shown;
    shown.start();
    while (shown.elapsed() < 100) {
    }
    flashedCell_ = 0;
    repaint();
}

int ToolsPaletteWidget::ShowHelpAt(int y)
{
    ShowHelpContext(ToolsPalette::HelpContext(ToolsPalette::ButtonAt(y)));
    return kHelpAnswered;
}

void ToolsPaletteWidget::enterEvent(QEnterEvent*)
{
    ShowToolPrompt(palette_.dravel(), palette_.currentKind());
}

std::unique_ptr<QMenu> ToolsPaletteWidget::BuildSelectionPopup()
{
    // The caller owns the menu through the unique_ptr although the strip is also its parent;
    // deleting it first takes it off the parent. The handlers look the object up again by the
    // item's id, so no object pointer is kept in the menu.
    auto menu = std::make_unique<QMenu>(this);
    Dravel* d = palette_.dravel();
    for (const SelectionPopupItem& item : SelectionPopupItems(*d)) {
        QAction* a = menu->addAction(FromGbk(item.text));
        a->setData(item.id);
        a->setEnabled(item.enabled);
    }
    // The pointed object blinks; the others stop.
    connect(menu.get(), &QMenu::hovered, this, [d](QAction* a) {
        BlinkObject(boRemove, nullptr);
        if (GeoObject* obj = SelectionPopupObject(*d, a->data().toInt()))
            BlinkObject(boAdd, obj);
    });
    connect(menu.get(), &QMenu::triggered, this, [d](QAction* a) {
        GeoObject* obj = SelectionPopupObject(*d, a->data().toInt());
        if (obj && GetMouseToolHooks().showObjectInfo)
            GetMouseToolHooks().showObjectInfo(obj);
    });
    return menu;
}

void ToolsPaletteWidget::ShowSelectionPopup()
{
    std::unique_ptr<QMenu> menu = BuildSelectionPopup();
    const QPoint at = QCursor::pos();
    // The menu opens to the left of the pointer: with the pointer at x 400 and a menu 120 wide,
    // its left edge is at 280.
    menu->exec(QPoint(at.x() - menu->sizeHint().width(), at.y()));
    // exec returns once the menu has closed, chosen or not; the object hovered last would
    // otherwise go on blinking.
    BlinkObject(boRemove, nullptr);
}

void ToolsPaletteWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The drawing is made current before the press is handled, because hooks such as repaintCell
    // go by CurrentDravel and would otherwise reach another window's strip.
    if (CurrentDravel != palette_.dravel())
        SelectCurrentDravel(palette_.dravel());
    bool holdable = false;
    const QPoint at = event->position().toPoint();
    const int n = palette_.Press(at.x(), at.y(), holdable);
    // Set even when no button was hit, so that the matching release is still passed to the
    // palette.
    pressed_ = true;
    update();
    if (n && holdable) {
        // The idle step or the timer, whichever comes first, reports the hold.
        ToolsPaletteHandle = this;
        ToolHoldDeadline = shell::TickCount() + kToolHoldDelay;
        hold_.start(static_cast<int>(kToolHoldDelay));
    }
}

void ToolsPaletteWidget::mouseMoveEvent(QMouseEvent* event)
{
    // The press holds the mouse here; the chooser follows it.
    if (chooser_)
        chooser_->Track(chooser_->mapFromGlobal(event->globalPosition().toPoint()));
}

void ToolsPaletteWidget::mouseReleaseEvent(QMouseEvent* event)
{
    hold_.stop();
    if (chooser_) {
        // The chooser is brought to the release point first, so that Finish takes the cell under
        // the pointer even if no move event came just before.
        chooser_->Track(chooser_->mapFromGlobal(event->globalPosition().toPoint()));
        chooser_->Finish();
    }
    // Only the release of a press that began here (a popup may have taken it).
    if (!pressed_)
        return;
    pressed_ = false;
    ToolHoldDeadline = 0;
    update();
    palette_.Release();
}

void ToolsPaletteWidget::ReportHeld() { Held(); }

void ToolsPaletteWidget::Held()
{
    // A single-shot timer is no longer active when it fires, so that path is known by the
    // deadline; the idle step has zeroed the deadline by then, so that path is known by the timer
    // still running. Clearing both makes the later report find nothing pending.
    const bool pending = hold_.isActive() || ToolHoldDeadline != 0;
    hold_.stop();
    ToolHoldDeadline = 0;
    // pressed_: the button is still down on a press that began here.
    if (!pending || !pressed_ || chooser_)
        return;
    // With the chooser open pressed_ stays true, since the same release must both settle the
    // chooser and reach the palette. The menus of buttons 6 and 7 take the mouse themselves, so
    // pressed_ is cleared before they run.
    switch (HeldToolButton) {
    case 1:
    case 4:
        chooser_ = new ToolChooserWidget(parentWidget(), this, HeldToolButton);
        chooser_->show();
        chooser_->raise();
        break;
    case 6:
        pressed_ = false;
        ShowSelectionPopup();
        break;
    case 7:
        pressed_ = false;
        palette_.RunScriptToolMenu();
        break;
    default:
        break;
    }
}

ToolChooserWidget::~ToolChooserWidget()
{
    // Finish clears this mode too; doing it here covers a chooser deleted without Finish, for
    // instance together with its window.
    InteractionModes &= static_cast<uint16_t>(~imToolChooserOpen);
}

ToolChooserWidget::ToolChooserWidget(QWidget* parent, ToolsPaletteWidget* palette, int button)
    : QWidget(parent), palette_(palette), button_(button)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);
    const int top = palette->palette().button(button).top;
    // Four cells 35 apart and a closing edge make 141 (4 * 35 + 1). Starting one row above the
    // button's top lays cell 0 exactly over the button.
    setGeometry(0, top - 1, 141, 37);
    InteractionModes |= imToolChooserOpen;
    ShowToolPrompt(palette->palette().dravel(), palette->palette().button(button).CurrentKind());
}

void ToolChooserWidget::Track(QPoint p)
{
    const int cell = ToolChooserCellAt(p.x(), p.y());
    if (cell == hovered_)
        return;
    hovered_ = cell;
    if (cell >= 0) {
        const ToolButtonState& b = palette_->palette().button(button_);
        // Cell 0 is the tool the button holds now and cells 1 to 3 are its variants, so cell 2
        // shows variants[1].
        const int kind = cell == 0 ? b.CurrentKind() : b.variants[cell - 1];
        ShowToolPrompt(palette_->palette().dravel(), kind);
    }
    update();
}

void ToolChooserWidget::Finish()
{
    // Releasing on cell 0 or outside the cells keeps the button's present tool.
    if (hovered_ >= 1 && hovered_ <= 3)
        palette_->palette().SetButtonVariant(hovered_, button_);
    hovered_ = 0;
    // The mode ends now and not with the destructor, since the widget is deleted only some time
    // after close.
    InteractionModes &= static_cast<uint16_t>(~imToolChooserOpen);
    palette_->update();
    close();
}

int ToolChooserWidget::ShowHelp()
{
    const int context = ToolsPalette::ChooserHelpContext(button_, hovered_);
    if (!context)
        return 0;
    // A mouse grab still held would keep the pointer from the help.
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    EndInteractionModes(0x2);
    // The chooser stays open during the help, so its mode is set again after the other modes have
    // been ended.
    InteractionModes |= imToolChooserOpen;
    ShowHelpContext(context);
    return kHelpAnswered;
}

void ToolChooserWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const ToolButtonState& b = palette_->palette().button(button_);
    for (int cell = 0; cell < 4; ++cell) {
        const int kind = cell == 0 ? b.CurrentKind() : b.variants[cell - 1];
        ToolsPaletteWidget::PaintCell(p, cell * 35, 1, kind, cell == hovered_);
    }
}

void ToolChooserWidget::mouseMoveEvent(QMouseEvent* event) { Track(event->position().toPoint()); }

void ToolChooserWidget::mouseReleaseEvent(QMouseEvent* event)
{
    Track(event->position().toPoint());
    Finish();
}

void InstallToolsPalette()
{
    InstallToolsPaletteFactory([](QWidget* parent, Dravel* dravel) -> QWidget* {
        return new ToolsPaletteWidget(parent, dravel);
    });
    ToolsPaletteHooks& h = GetToolsPaletteHooks();
    h.showToolPrompt = [](const Dravel* d, int kind) { ShowToolPrompt(d, kind); };
    // The hooks capture nothing and look the window or strip up at each call, so one whose window
    // has gone simply does nothing.
    h.setCursor = [](Dravel* d, int cursor) {
        DravelWindow* w = WindowOf(d);
        if (!w)
            return;
        if (cursor == kCursorIBeam) {
            w->Pane()->viewport()->setCursor(Qt::IBeamCursor);
            return;
        }
        if (cursor == kCursorDrawing) {
            // The cursor of the tool the drawing's palette holds.
            ToolsPaletteWidget* palette = ToolsPaletteWidget::OfDravel(d);
            // Buttons count from 1 and cursors from 0: button 3 takes entry 2.
            cursor = palette ? palette->palette().currentButton() - 1 : 0;
        }
        w->Pane()->viewport()->setCursor(ToolCursor(cursor));
    };
    h.renameStraightCommand = [](uint8_t kind) {
        auto text = res::FindString(944 + kind);
        // The item's present state is read and handed back with the new text, so the renaming does
        // not enable or disable the command. An item that is not found counts as disabled.
        const MenuItem* item = MenuFindCommand(404);
        if (text)
            MenuSetCommandText(404, *text, item && item->IsEnabled());
        SelectionChanged = 1;
    };
    h.repaintCell = [](int) {
        if (ToolsPaletteWidget* w = ToolsPaletteWidget::OfDravel(CurrentDravel))
            w->update();
    };
    GetIdleHooks().postToolHeld = [] {
        // The call is queued so that a chooser or menu opens from the event loop and not inside
        // the idle step. The guarded pointer is tested again on arrival because the strip may have
        // been deleted meanwhile.
        if (ToolsPaletteHandle)
            QMetaObject::invokeMethod(ToolsPaletteHandle.data(), [w = ToolsPaletteHandle] {
                if (w)
                    w->ReportHeld();
            }, Qt::QueuedConnection);
        // Zeroed at once so that the idle step does not report the same hold again.
        ToolHoldDeadline = 0;
    };
    h.releaseCapture = [] {
        if (QWidget* grabber = QWidget::mouseGrabber())
            grabber->releaseMouse();
    };
    h.waitForButtonRelease = [] {
        // The events must be processed here, or the release would never be seen and the loop would
        // not end. Other handlers can run during the wait.
        while (QGuiApplication::mouseButtons() & Qt::LeftButton)
            QCoreApplication::processEvents();
    };
    h.invertCorner = [](ToolsPalette& palette) {
        if (ToolsPaletteWidget* w = ToolsPaletteWidget::OfDravel(palette.dravel()))
            w->InvertCorner();
    };
    h.flashCell = [](ToolsPalette& palette, int n) {
        if (ToolsPaletteWidget* w = ToolsPaletteWidget::OfDravel(palette.dravel()))
            w->FlashCell(n);
    };
    GetFrameCommandHooks().handleToolKey = [](int32_t id) {
        if (ToolsPaletteWidget* w = ToolsPaletteWidget::OfDravel(CurrentDravel))
            w->palette().HandleToolKey(id);
    };
    MouseToolHooks& tools = GetMouseToolHooks();
    tools.setStatusPrompt = [](int n) { SetStatusPrompt(n, 0); };
    // The view moved under an auto-scroll: the pixels follow and the bars are set anew.
    tools.scrollPane = [](int dx, int dy) {
        if (DravelWindow* w = WindowOf(CurrentDravel)) {
            ExtendClipRect(*CurrentDravel);
            // The pixels move against the view: a view that goes 10 to the right shifts them 10 to
            // the left.
            w->Pane()->Backing().Scroll(-dx, -dy);
            // The motion running now reads the pointer against the moved view.
            if (auto* loop = dynamic_cast<QtMotionLoop*>(&CurrentMotionLoop()))
                loop->SetOrigin(POINT{CurrentDravel->visibleRect.left, CurrentDravel->visibleRect.top});
        }
    };
    tools.paneScrolled = [](bool vertical) {
        if (DravelWindow* w = WindowOf(CurrentDravel)) {
            w->Pane()->UpdateScrollRanges(vertical ? 1 : 0);
            w->Pane()->viewport()->update();
        }
    };
}

} // namespace vistrel
