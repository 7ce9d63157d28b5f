/*
 * Keeps two memory contexts beside the window's own: the off-screen world and the drag buffer.
 * Each is owned by a function-local unique_ptr, while OffWorldDC and DragBufferDC are plain
 * pointers into that storage, set once creation has succeeded and cleared on release. Both are set
 * up by CreateCompatibleWorld from WindowDC, so WindowDC must be set first. On release the saved
 * bitmap is selected back, and CurrentDC returns to WindowDC if it pointed at the context being
 * freed.
 */
#include "render/offworld.h"

#include <utility>

#include "model/dravel.h"
#include "platform/message_box.h"
#include "render/object_colours.h"
#include "render/text_styles.h"

namespace vistrel {

DeviceContext* WindowDC = nullptr;
DeviceContext* OffWorldDC = nullptr;
uint8_t hasOffWorld = 0;
Bitmap OffWorldSavedBitmap;
DeviceContext* DragBufferDC = nullptr;
Bitmap DragBufferBitmap;
Bitmap DragBufferSavedBitmap;

namespace {

std::unique_ptr<DeviceContext>& OffWorldStore()
{
    static std::unique_ptr<DeviceContext> dc;
    return dc;
}

std::unique_ptr<DeviceContext>& DragBufferStore()
{
    static std::unique_ptr<DeviceContext> dc;
    return dc;
}

// Diagnostic for a caller that forgot to check hasOffWorld.
void ReportNoWorld(const char* text)
{
    SimpleMessageRequest request;
    request.owner = nullptr;
    request.title = "OffScrn error";
    request.text = text;
    CurrentMessageBox().ShowSimpleMessage(request);
}

WindowHandle CurrentPane()
{
    return CurrentDravel != nullptr ? CurrentDravel->paneHandle : nullptr;
}

void CopyBetween(DeviceContext& to, const DeviceContext& from, const RECT& r)
{
    // Right and bottom are exclusive: 10 to 30 copies 20 columns. An empty or inverted rectangle
    // copies nothing.
    int w = r.right - r.left;
    int h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return;
    to.BitBlt(r.left, r.top, w, h, from, r.left, r.top, kSrcCopy);
}

} // namespace

VISTREL_SERVICE_TABLE(PaneServices, GetPaneServices)

RECT PaneClientRect()
{
    if (auto& f = GetPaneServices().clientRect)
        return f(CurrentPane());
    RECT r;
    if (WindowDC != nullptr) {
        DevSize size = WindowDC->SurfaceSize();
        r.right = static_cast<int16_t>(size.cx);
        r.bottom = static_cast<int16_t>(size.cy);
    }
    return r;
}

POINT PaneScreenOrigin()
{
    if (auto& f = GetPaneServices().screenOrigin)
        return f(CurrentPane());
    return POINT{};
}

void MoveOffWorld()
{
    if (!hasOffWorld) {
        ReportNoWorld("MoveOffWorld with no hasOffWorld");
        return;
    }
    CurrentDC = OffWorldDC;
}

void MoveOnWorld()
{
    if (!hasOffWorld) {
        ReportNoWorld("MoveOnWorld with no hasOffWorld");
        return;
    }
    CurrentDC = WindowDC;
}

bool CreateCompatibleWorld(std::unique_ptr<DeviceContext>& dc, Bitmap* bitmap, Bitmap reuse)
{
    // The old context goes first, so every failure below leaves dc null.
    dc.reset();
    if (WindowDC == nullptr)
        return false;
    dc = WindowDC->CreateCompatibleDC();
    if (!dc)
        return false;
    dc->SelectPalette(ProgramPalette, false);
    dc->RealizePalette();
    dc->SetBkColour(GetSysColour(SysColour::Window));
    dc->SetBkMode(BkMode::Transparent);
    dc->SetPolyFillMode(PolyFillMode::Alternate);
    dc->SetWindowOrg(WindowDC->GetWindowOrg());
    if (bitmap != nullptr) {
        // The size is read at creation, so a pane resized later keeps the old bitmap size until
        // the world or buffer is made again.
        RECT client = PaneClientRect();
        *bitmap = WindowDC->RecreateCompatibleBitmap(std::move(reuse), client.right - client.left,
                                                     client.bottom - client.top);
        if (bitmap->IsNull()) {
            dc.reset();
            return false;
        }
    }
    return true;
}

void ResetOffWorld(bool create)
{
    auto& store = OffWorldStore();
    Bitmap old;
    // Selecting the saved bitmap hands back the world's own one. It moves on through old to
    // CreateCompatibleWorld, which can then reuse its pixels; clearing OffWorldSavedBitmap drops
    // that extra handle.
    if (hasOffWorld && store) {
        old = store->SelectBitmap(OffWorldSavedBitmap);
        OffWorldSavedBitmap = Bitmap();
    }
    // Leaving the world also leaves CurrentDC pointing at nothing freed.
    if (CurrentDC != nullptr && CurrentDC == store.get())
        CurrentDC = WindowDC;
    store.reset();
    OffWorldDC = nullptr;
    hasOffWorld = 0;
    if (!create)
        return;
    Bitmap bitmap;
    // On failure store is null again and hasOffWorld is still 0, so the copy functions do nothing
    // and MoveOffWorld shows its diagnostic.
    if (!CreateCompatibleWorld(store, &bitmap, std::move(old)))
        return;
    OffWorldSavedBitmap = store->SelectBitmap(bitmap);
    OffWorldDC = store.get();
    hasOffWorld = 1;
}

bool CreateDragBuffer()
{
    FreeDragBuffer();
    auto& store = DragBufferStore();
    Bitmap bitmap;
    if (!CreateCompatibleWorld(store, &bitmap))
        return false;
    DragBufferBitmap = bitmap;
    DragBufferSavedBitmap = store->SelectBitmap(bitmap);
    DragBufferDC = store.get();
    RECT client = PaneClientRect();
    // The client rectangle is in device pixels but FillRect takes logical coordinates. WindowDC
    // can convert for the buffer because both have the same window origin.
    DevRect logical = WindowDC->DPtoLP(DevRect{client.left, client.top, client.right, client.bottom});
    store->FillRect(logical, BackgroundBrush);
    return true;
}

void FreeDragBuffer()
{
    auto& store = DragBufferStore();
    if (!store)
        return;
    // The buffer's own bitmap must leave the context before the handles are dropped and the
    // context is destroyed.
    store->SelectBitmap(DragBufferSavedBitmap);
    DragBufferSavedBitmap = Bitmap();
    DragBufferBitmap = Bitmap();
    if (CurrentDC != nullptr && CurrentDC == store.get())
        CurrentDC = WindowDC;
    store.reset();
    DragBufferDC = nullptr;
}

void CopyWindowToOffWorld(const RECT& rect)
{
    if (!hasOffWorld || OffWorldDC == nullptr || WindowDC == nullptr)
        return;
    CopyBetween(*OffWorldDC, *WindowDC, rect);
}

void CopyOffWorldToWindow(const RECT& rect)
{
    if (!hasOffWorld || OffWorldDC == nullptr || WindowDC == nullptr)
        return;
    CopyBetween(*WindowDC, *OffWorldDC, rect);
}

} // namespace vistrel
