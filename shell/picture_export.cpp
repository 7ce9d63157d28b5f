/*
 * Works out rectangles in screen pixels and redraws the objects into a metafile, which ends up on
 * the clipboard or in a file. RecordPicture is the shared step: CopyTraces reaches it through
 * GetVisibleBounds and RenderMetafilePicture, WritePlaceableMetafile through its own selection and
 * box. They work through program-wide state (CurrentDravel, CurrentDC, PrintMode, ScaledClipRect),
 * so the wanted drawing has to be current before its bounds are asked for. CurrentDC and PrintMode
 * are put back after a recording, while ScaledClipRect keeps the last picture's rectangle.
 */
#include "shell/picture_export.h"

#include <algorithm>
#include <cmath>

#include "commands/mouse_tools.h"
#include "geometry/coordinate_systems.h"
#include "geometry/locus.h"
#include "geometry/screen_geometry.h"
#include "model/drawing_writer.h"
#include "model/file_stream.h"
#include "model/messages.h"
#include "model/region_redraw.h"
#include "platform/metafile_device_context.h"
#include "render/markup/text_device.h"
#include "render/offworld.h"
#include "render/scaled_drawing.h"
#include "shell/app_globals.h"
#include "shell/interaction_modes.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"

namespace vistrel {

VISTREL_SERVICE_TABLE(PictureServices, GetPictureServices)

namespace {

// An inside-out rectangle, the neutral start for AddRect: adding {10, 20, 50, 60} gives just that
// rectangle. As long as nothing was added, IsEmpty holds for it.
constexpr RECT kEmptyBounds{32767, 32767, -32767, -32767};
constexpr int16_t kMetafileNotice = 30;

void AddRect(RECT& to, const RECT& r)
{
    to.left = std::min(to.left, r.left);
    to.top = std::min(to.top, r.top);
    to.right = std::max(to.right, r.right);
    to.bottom = std::max(to.bottom, r.bottom);
}

int16_t Clamp10000(int v) { return static_cast<int16_t>(std::clamp(v, -10000, 10000)); }

RECT Inflated(const RECT& r, int by)
{
    return {static_cast<int16_t>(r.left - by), static_cast<int16_t>(r.top - by), static_cast<int16_t>(r.right + by),
            static_cast<int16_t>(r.bottom + by)};
}

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The lower limit of 1 matters because RecordPicture divides by this value; without a window DC it
// is 96.
int ScreenDpi()
{
    return WindowDC ? std::max(1, WindowDC->GetDeviceCaps(DeviceCap::LogPixelsX)) : 96;
}

// CurrentDC for the time of one recording.
class CurrentDCScope {
public:
    // The destructor puts the old DC back on any way out of the block. Copying is deleted, as a
    // second destructor would restore it again at the wrong time.
    explicit CurrentDCScope(DeviceContext* dc) : previous_(CurrentDC) { CurrentDC = dc; }
    ~CurrentDCScope() { CurrentDC = previous_; }
    CurrentDCScope(const CurrentDCScope&) = delete;
    CurrentDCScope& operator=(const CurrentDCScope&) = delete;

private:
    DeviceContext* previous_;
};

} // namespace

RECT GetVisibleBounds(bool includeObjects, bool clipTraces)
{
    EndTextEditIfActive();
    RECT r = kEmptyBounds;
    Dravel* d = CurrentDravel;
    if (!d)
        return r;
    if (includeObjects) {
        for (GeoObject* o = d->objects; o; o = o->next) {
            if (!o->defined || o->hidden)
                continue;
            RECT extent = kEmptyBounds;
            GetObjectExtentRect(extent, o);
            AddRect(r, extent);
        }
        // Stored before the traces are added and before clamping, so contentExtent covers the
        // objects alone and can differ from the returned rectangle.
        d->contentExtent = r;
    }
    if (InteractionModes & imTracesShown) {
        if (auto& traces = GetPictureServices().traceBufferBounds) {
            if (std::optional<RECT> t = traces()) {
                RECT b = *t;
                if (clipTraces) {
                    const RECT& v = d->visibleRect;
                    b = {std::max(b.left, v.left), std::max(b.top, v.top), std::min(b.right, v.right),
                         std::min(b.bottom, v.bottom)};
                }
                AddRect(r, b);
            }
        }
    }
    // Clamping keeps empty bounds empty: they become {10000, 10000, -10000, -10000}, still inside
    // out, which callers detect with IsEmpty.
    return {Clamp10000(r.left), Clamp10000(r.top), Clamp10000(r.right), Clamp10000(r.bottom)};
}

// Walks the chain linked by scratchNext, which must be set up beforehand. An empty or wholly
// hidden chain gives bounds that stay inside out even after the margin is added, so RecordPicture
// refuses them.
RECT GetTransferBounds(GeoObject* chain)
{
    RECT r = kEmptyBounds;
    bool wide = false;
    for (GeoObject* o = chain; o; o = o->scratchNext) {
        StepBusyCursor();
        if (o->hidden)
            continue;
        if (o->kind == okStraight || o->kind == okAxis) {
            const StraightObject* s = AsStraight(o);
            // The two ends can lie in either order, hence the min and max for each edge.
            AddRect(r, {std::min(s->screenPos.x, s->screenPos2.x), std::min(s->screenPos.y, s->screenPos2.y),
                        std::max(s->screenPos.x, s->screenPos2.x), std::max(s->screenPos.y, s->screenPos2.y)});
            if (o->kind == okAxis || s->straightKind != strSegment)
                wide = true;
            if (o->kind == okAxis && CurrentDravel && CurrentDravel->coordSystem) {
                // The band of its ticks and numbers, as far along the axis as the rest goes.
                const bool isY = o->construction == ckAxisY;
                // Along the axis the band takes r's own edges, so adding it can widen r only
                // across the axis. For a y axis with r from 10 to 200 vertically, top and bottom
                // stay 10 and 200 and only left and right may move.
                RECT band{};
                GetAxisBounds(isY, band, CurrentDravel->coordSystem);
                if (isY) {
                    band.top = r.top;
                    band.bottom = r.bottom;
                } else {
                    band.left = r.left;
                    band.right = r.right;
                }
                AddRect(r, band);
            }
        } else if (IsLocusKind(o->kind) && AsLocus(o)->tracedObject &&
                   (AsLocus(o)->tracedObject->kind == okStraight || AsLocus(o)->tracedObject->kind == okAxis)) {
            AddRect(r, AsLocus(o)->sampleBounds);
        } else if (o->kind != okCoordSystem) {
            AddRect(r, o->bounds);
        }
        if (o->labelShown) {
            RECT label;
            GetLabelRect(*o, label);
            AddRect(r, label);
        }
    }
    const bool arrows = Prefs.includeSolidArrowheads || Prefs.includeTracedArrowheads;
    // The wide margin needs both an axis, ray or line in the chain and an arrowhead preference;
    // segments alone get 3 pixels. The margin also gives a level segment some height, which
    // IsEmpty would otherwise reject.
    return Inflated(r, wide && arrows ? 24 : 3);
}

std::optional<ClipPicture> RecordPicture(const RECT& rect, bool allObjects, uint8_t printMode)
{
    if (!CurrentDravel || IsEmpty(rect))
        return std::nullopt;
    MetafileDevice device;
    device.logPixelsX = device.logPixelsY = ScreenDpi();
    device.horzRes = rect.right - rect.left;
    device.vertRes = rect.bottom - rect.top;
    MetafileDeviceContext metafile(ScreenFontsShared(), device);
    {
        // Window origin and extent equal the picture's rectangle, so the objects are drawn with
        // their usual screen coordinates. The block ends before Close, so CurrentDC no longer
        // points at the metafile when it is closed.
        CurrentDCScope scope(&metafile);
        metafile.SetWindowOrg({rect.left, rect.top});
        metafile.SetWindowExt({rect.right - rect.left, rect.bottom - rect.top});
        ScaledClipRect = rect;
        const uint8_t previousMode = PrintMode;
        PrintMode = printMode;
        const bool traces = (InteractionModes & imTracesShown) != 0;
        DrawObjectsScaled(rect, PointMapping{}, !allObjects, true, traces);
        PrintMode = previousMode;
    }
    ClipPicture picture;
    picture.metafile = metafile.Close();
    picture.window = {rect.left, rect.top, rect.right, rect.bottom};
    // One drawing pixel is one screen pixel's physical size.
    const int dpi = ScreenDpi();
    // Hundredths of a millimetre, 2540 to the inch: 192 pixels at 96 dpi give 5080. The upper
    // limit takes effect at 96 dpi from 1239 pixels on.
    picture.extentX = static_cast<int16_t>(std::clamp<long>(std::lround((rect.right - rect.left) * 2540.0 / dpi), 1, 32767));
    picture.extentY = static_cast<int16_t>(std::clamp<long>(std::lround((rect.bottom - rect.top) * 2540.0 / dpi), 1, 32767));
    return picture;
}

bool RenderMetafilePicture(const RECT& rect, bool allObjects, bool& emptyFirst)
{
    const std::optional<ClipPicture> picture = RecordPicture(rect, allObjects, 2);
    if (!picture)
        return false;
    // On failure emptyFirst stays as it was, so a caller that goes on to put another format still
    // empties the clipboard first. The message appears only when the clipboard refuses the
    // picture, not when none was recorded.
    if (!CurrentClipboard().PutPicture(*picture, emptyFirst)) {
        ShowErrorMessage(19);
        return false;
    }
    emptyFirst = false;
    return true;
}

void CopyTraces()
{
    auto& dialog = GetPictureServices().runCopyTracesDialog;
    // Without an installed dialog the copy goes ahead as choice 102. Holding Shift limits the
    // traces to their visible part.
    const int choice = dialog ? dialog() : 102;
    if (choice != 102 && choice != 103)
        return;
    const RECT rect = GetVisibleBounds(choice == 102, ShiftDown != 0);
    bool emptyFirst = true;
    RenderMetafilePicture(rect, choice == 102, emptyFirst);
}

bool WritePlaceableMetafile(Dravel& dravel, const std::string& path)
{
    // Selected first, since GetVisibleBounds and RecordPicture read CurrentDravel rather than take
    // a drawing.
    Dravel* previous = SelectCurrentDravel(&dravel);
    RECT box = GetVisibleBounds(true, false);
    // An empty drawing gives the picture of its window rather than no picture.
    if (IsEmpty(box))
        box = dravel.visibleRect;
    const bool arrows = Prefs.includeSolidArrowheads || Prefs.includeTracedArrowheads;
    box = Inflated(box, DrawingHasLinesOrRays(false) && arrows ? 24 : 3);
    ScaledClipRect = box;
    const std::optional<ClipPicture> picture = RecordPicture(box, true, PrintMode);
    bool written = false;
    if (picture) {
        auto stream = OpenFileStream(path.c_str(), smCreate, 1024, 1);
        if (stream->status == stOk) {
            // Box and resolution must be those of the recording, or the header would state another
            // size than the metafile has.
            const std::vector<uint8_t> header =
                PlaceableMetafileHeader({box.left, box.top, box.right, box.bottom}, ScreenDpi());
            stream->Write(header.data(), header.size());
            stream->Write(picture->metafile.data(), picture->metafile.size());
            // The two writes are judged together by the stream's status; Commit is tried only when
            // both went well.
            written = stream->status == stOk && stream->Commit();
        }
    }
    if (previous != &dravel)
        SelectCurrentDravel(previous);
    // The former drawing is current again before this notice of success, which goes through
    // ShowErrorMessage although nothing failed.
    if (written)
        ShowErrorMessage(kMetafileNotice);
    return written;
}

} // namespace vistrel
