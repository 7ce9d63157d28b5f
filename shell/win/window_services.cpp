// What the lower layers ask of the windows: the pane's client area, its
// place on the screen and the cursor in it; invalidating and repainting the
// pane; the cursors; the screen palette; the menu bar; waiting for the mouse
// button; closing the main window; the menus of a drawing just read; the
// message of a recording stopped by a loop.
#include "shell/win/window_services.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPixmap>
#include <QThread>

#include <map>
#include <memory>

#include "geometry/moving_redraw.h"
#include "model/dravel.h"
#include "model/drawing_file_hooks.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/region_redraw.h"
#include "model/services_hooks.h"
#include "model/shell_hooks.h"
#include "model/undo_engine.h"
#include "platform/key_state.h"
#include "platform/motion_loop.h"
#include "platform/qt/screen_palette.h"
#include "render/object_colours.h"
#include "render/offworld.h"
#include "resources/resources.h"
#include "shell/app_globals.h"
#include "shell/command_enabling.h"
#include "shell/frame_menus.h"
#include "shell/idle.h"
#include "shell/shell_services.h"
#include "shell/win/dravel_pane.h"
#include "shell/win/dravel_window.h"
#include "shell/win/main_frame.h"
#include "shell/win/qt_text.h"
#include "shell/win/template_dialog.h"

namespace vistrel {

// A cursor the windows hand out. The window's own cursor stands for "no
// cursor of the program's set over the windows": the tools' cursors then show.
struct CursorObject {
    QCursor cursor;
    bool windowOwn = false;
};

namespace {

DravelPane* PaneOf(const Dravel* d)
{
    if (!d || !d->paneHandle)
        return nullptr;
    return qobject_cast<DravelPane*>(WidgetOf(d->paneHandle));
}

QWidget* ViewOf(WindowHandle pane)
{
    QWidget* w = WidgetOf(pane);
    if (auto* p = qobject_cast<DravelPane*>(w))
        return p->viewport();
    return w;
}

// Draws again what was invalidated in the current drawing's pane and shows it now.
void UpdatePaneNow()
{
    if (DravelPane* pane = PaneOf(CurrentDravel)) {
        pane->RefreshInvalid();
        pane->viewport()->repaint();
    }
}

CursorObject& WindowOwnCursor()
{
    static CursorObject own{QCursor(), true};
    return own;
}

CursorHandle ShownCursor = nullptr;

std::map<unsigned, std::unique_ptr<CursorObject>>& LoadedCursors()
{
    static std::map<unsigned, std::unique_ptr<CursorObject>> cursors;
    return cursors;
}

void SetShownCursor(CursorHandle cursor)
{
    if (!cursor || cursor->windowOwn) {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        ShownCursor = &WindowOwnCursor();
        return;
    }
    if (QApplication::overrideCursor())
        QApplication::changeOverrideCursor(cursor->cursor);
    else
        QApplication::setOverrideCursor(cursor->cursor);
    ShownCursor = cursor;
}

// Swallows the mouse until its button is up, and the mouse messages queued
// behind the release, so nothing of that click reaches a window.
class MouseSwallower : public QObject {
public:
    bool buttonDown = true;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            buttonDown = true;
            return true;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton)
                buttonDown = false;
            return true;
        case QEvent::MouseMove:
            return true;
        default:
            return false;
        }
    }
};

} // namespace

CursorHandle LoadCursorResource(unsigned id)
{
    auto& loaded = LoadedCursors();
    if (auto it = loaded.find(id); it != loaded.end())
        return it->second.get();
    auto pic = res::FindPicture(id);
    if (!pic || pic->size() < 8)
        return nullptr;
    const uint8_t* b = pic->data();
    const int w = b[0] | (b[1] << 8), h = b[2] | (b[3] << 8);
    if (pic->size() < 8u + 4u * static_cast<size_t>(w) * h)
        return nullptr;
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* px = b + 8 + 4 * (static_cast<size_t>(y) * w + x);
            img.setPixel(x, y, px[0] | (px[1] << 8) | (px[2] << 16) | (uint32_t(px[3]) << 24));
        }
    auto cursor = std::make_unique<CursorObject>();
    cursor->cursor = QCursor(QPixmap::fromImage(img), b[4] | (b[5] << 8), b[6] | (b[7] << 8));
    CursorHandle handle = cursor.get();
    loaded.emplace(id, std::move(cursor));
    return handle;
}

void WaitForMouseRelease()
{
    MouseSwallower swallow;
    swallow.buttonDown = MouseButtonDown();
    qApp->installEventFilter(&swallow);
    // Only what is queued is delivered: the loop never blocks, so no idle pass
    // runs inside the command that waits.
    while (swallow.buttonDown && MouseButtonDown()) {
        QCoreApplication::processEvents();
        if (swallow.buttonDown)
            QThread::msleep(2);
    }
    // What the window system queued behind the release goes the same way.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    qApp->removeEventFilter(&swallow);
}

void InstallWindowSystemServices()
{
    // Where the mouse is, in the current drawing's coordinates: a motion's own
    // loop knows it best; otherwise the window system's cursor over the pane.
    GetRegionHooks().cursorLogicalPos = [] {
        if (MotionLoopInstalled())
            return CurrentMotionLoop().CursorPosition();
        POINT p{};
        Dravel* d = CurrentDravel;
        if (DravelPane* pane = PaneOf(d)) {
            const QPoint local = pane->viewport()->mapFromGlobal(QCursor::pos());
            p.x = static_cast<int16_t>(std::clamp(local.x() + d->visibleRect.left, -32767, 32767));
            p.y = static_cast<int16_t>(std::clamp(local.y() + d->visibleRect.top, -32767, 32767));
        }
        return p;
    };

    PaneServices& pane = GetPaneServices();
    pane.clientRect = [](WindowHandle handle) {
        RECT r{};
        if (QWidget* view = ViewOf(handle)) {
            r.right = static_cast<int16_t>(std::min(view->width(), 32767));
            r.bottom = static_cast<int16_t>(std::min(view->height(), 32767));
        }
        return r;
    };
    pane.screenOrigin = [](WindowHandle handle) {
        POINT p{};
        if (QWidget* view = ViewOf(handle)) {
            const QPoint g = view->mapToGlobal(QPoint(0, 0));
            p.x = static_cast<int16_t>(std::clamp(g.x(), -32767, 32767));
            p.y = static_cast<int16_t>(std::clamp(g.y(), -32767, 32767));
        }
        return p;
    };

    // Moving objects without a drag buffer: their old and new areas are
    // invalidated, then the pane draws them again from the drawing.
    MotionDisplayHooks& motion = GetMotionDisplayHooks();
    motion.invalidateRect = [](const RECT& r) {
        Dravel* d = CurrentDravel;
        DravelPane* p = PaneOf(d);
        if (!p || r.right < r.left || r.bottom < r.top)
            return;
        const int ox = d->visibleRect.left, oy = d->visibleRect.top;
        p->Backing().Invalidate({r.left - ox, r.top - oy, r.right - ox + 1, r.bottom - oy + 1});
    };
    motion.updateWindow = UpdatePaneNow;

    UndoEngineHooks& undo = GetUndoEngineHooks();
    undo.updatePane = UpdatePaneNow;
    undo.waitMouseRelease = WaitForMouseRelease;

    // The cursors: the busy frames are the program's own, shown over every window.
    ShellHooks& shell = GetShellHooks();
    for (int i = 0; i < kBusyCursorCount; ++i)
        BusyCursors[i] = LoadCursorResource(130u + static_cast<unsigned>(i));
    ShownCursor = &WindowOwnCursor();
    shell.currentCursor = [] { return ShownCursor; };
    shell.setCurrentCursor = SetShownCursor;

    PaletteServices& palette = GetPaletteServices();
    palette.systemPaletteEntries = ScreenPaletteEntries;
    palette.realizeOnScreen = RealizeOnScreen;

    GetMenuRuleHooks().redrawMenuBar = [] {
        if (MainFrame* f = TheFrame())
            f->SyncMenus(true);
    };

    // Out of memory: the main window closes once the idle step is over, asking
    // to save every modified document first.
    MemoryHooks& memory = GetMemoryHooks();
    memory.closeMainWindow = [] {
        if (MainFrame* f = TheFrame())
            QMetaObject::invokeMethod(f, [f] { f->close(); }, Qt::QueuedConnection);
    };
    memory.startupFailed = [] {
        for (int i = 0; i < 3; ++i)
            QApplication::beep();
    };

    GetDrawingFileHooks().updateDravelMenus = [] {
        Dravel* d = CurrentDravel;
        if (!d)
            return;
        if (DravelPane* p = PaneOf(d))
            p->RemakeOffWorld();
        if (MainMenu)
            UpdateDravelMenus(*MainMenu, *d);
        UpdateUndoRedoEnable();
    };

    GetIdleHooks().showRecordingStoppedMessage = [] {
        SetMessageParams(MessageParam(2276));
        RunTextDialog(TheFrame(), 168, 44);
    };
}

void DoneWindowSystemServices()
{
    SetShownCursor(nullptr);
    for (CursorHandle& c : BusyCursors)
        c = nullptr;
    LoadedCursors().clear();
    ResetScreenPalette();
}

} // namespace vistrel
