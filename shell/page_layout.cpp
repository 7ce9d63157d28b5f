/*
 * Lays a drawing out over printer pages and prints them. PrepareLayout reads the printer's page,
 * works out the fitting scale and hands over to ComputePages, which derives the page grid, offsets
 * and factors. PageMapping turns these into one page's mapping, and PrintLayoutPages passes that
 * to the layout's callback page by page. All results stay in the PageLayout, so bounds, scale and
 * fitToPage have to be set before PrepareLayout, and a later change of scale needs ComputePages
 * again.
 */
#include "shell/page_layout.h"

#include <algorithm>
#include <cmath>

#include "geometry/screen_geometry.h"
#include "model/messages.h"
#include "platform/printer.h"
#include "render/markup/text_device.h"
#include "render/scaled_drawing.h"
#include "shell/interaction_modes.h"
#include "shell/preferences.h"
#include "shell/print_job.h"
#include "shell/shell_services.h"

namespace vistrel {

namespace {

constexpr uint16_t kMessageFlags = 0x3001;

// Holds a value within the 16-bit layout fields; the cast then drops any fraction toward zero.
int16_t Clamp16(double v) { return static_cast<int16_t>(std::clamp(v, -32767.0, 32767.0)); }

void Message(int32_t title, int32_t text) { MessageDialog(nullptr, title, text, kMessageFlags, 0, 1); }

// Lines and rays carried to a clip rectangle, and back afterwards.
void ReclipStraights(Dravel& d, const RECT& clip)
{
    // The clip rectangle must be stored first, since the screen geometry of the lines is then
    // computed again for it.
    d.lineClipRect = clip;
    for (GeoObject* o = d.objects; o; o = o->next)
        if (o->kind == okStraight || o->kind == okAxis)
            UpdateObjectScreenGeometry(*o);
}

} // namespace

void SetLayoutBounds(PageLayout& layout, const RECT& bounds, int16_t halfMargin)
{
    layout.bounds = bounds;
    // Kept as the sum of both sides; the factor 50 in the later formulas, instead of 100, takes
    // half of it again for each side.
    layout.overlap = static_cast<int16_t>(2 * halfMargin);
}

void SetLayoutScale(PageLayout& layout, int16_t percent)
{
    // A value out of range is not moved to the nearest limit: both 5 and 1000 give 100.
    layout.scale = percent >= 10 && percent < 1000 ? percent : static_cast<int16_t>(100);
}

bool PrepareLayout(PageLayout& L)
{
    if (L.bounds.right <= L.bounds.left || L.bounds.bottom <= L.bounds.top) {
        Message(32519, 32520);
        return false;
    }
    const std::optional<PrinterPage> page = ChoosePrinterPage();
    if (!page)
        return false;
    L.pageWidth = Clamp16(page->horzRes);
    L.pageHeight = Clamp16(page->vertRes);
    L.pageWidthMm = Clamp16(page->horzSizeMm * 100.0);
    L.pageHeightMm = Clamp16(page->vertSizeMm * 100.0);
    L.deviceMmX = static_cast<float>(L.pageWidthMm) / L.pageWidth;
    // The vertical pitch comes from the horizontal one and the two resolutions, not from
    // pageHeightMm: at 600 by 1200 dots per inch it is half of deviceMmX.
    L.deviceMmY = static_cast<float>(page->logPixelsX) * L.deviceMmX / page->logPixelsY;
    L.pixelMmX = L.pixelMmY = 2540.0f / std::max<int16_t>(1, Prefs.screenResolution);
    if (L.bounds.right - L.bounds.left < 10)
        L.bounds.right = static_cast<int16_t>(L.bounds.left + 10);
    if (L.bounds.bottom - L.bounds.top < 10)
        L.bounds.bottom = static_cast<int16_t>(L.bounds.top + 10);
    const double w = L.bounds.right - L.bounds.left, h = L.bounds.bottom - L.bounds.top;
    // First estimate, with the overlap taken off the page. For a page of 20300 (0.01 mm), an
    // overlap of 2000 and 400 drawing pixels at 96 per inch, d is 172.
    const double d = std::trunc((L.pageWidth * L.deviceMmX - L.overlap) * 100 / (w * L.pixelMmX));
    const double e = std::trunc((L.pageHeight * L.deviceMmY - L.overlap) * 100 / (h * L.pixelMmY));
    const double s = std::clamp(std::min(d, e), 10.0, 999.0);
    // The margin in drawing pixels depends on the scale, so it is taken at the estimate and the
    // fit is then repeated with it. In the same example g is 21 and pad 44; the extra 2 matches
    // the pixel ComputePages adds on each side. The 444 pixels again give 172.
    const double g = std::trunc(L.overlap / (s * L.pixelMmX) * 50);
    const double pad = 2 * g + 2;
    const double fx = std::trunc(L.pageWidth * L.deviceMmX * 100 / ((w + pad) * L.pixelMmX));
    const double fy = std::trunc(L.pageHeight * L.deviceMmY * 100 / ((h + pad) * L.pixelMmY));
    L.fitScale = static_cast<int16_t>(std::clamp(std::min(fx, fy), 10.0, 999.0));
    // Replaces any scale set earlier, so the value from SetLayoutScale holds only while fitToPage
    // is off.
    if (L.fitToPage)
        L.scale = L.fitScale;
    ComputePages(L);
    return true;
}

void ComputePages(PageLayout& L)
{
    // Without printer measures the divisions below would fail; the layout then keeps its earlier
    // values.
    if (L.pageWidth <= 0 || L.pageHeight <= 0 || L.pixelMmX <= 0 || L.deviceMmX <= 0)
        return;
    const int16_t g = Clamp16(std::trunc(L.overlap / (L.scale * L.pixelMmX) * 50) + 1);
    L.paddedBounds = {Clamp16(L.bounds.left - g), Clamp16(L.bounds.top - g), Clamp16(L.bounds.right + g),
                      Clamp16(L.bounds.bottom + g)};
    // W and H are the padded drawing's size in printer pixels at the chosen scale.
    const double W = std::round((L.paddedBounds.right - L.paddedBounds.left) / (100.0 * L.deviceMmX) * L.pixelMmX *
                                L.scale);
    const double H = std::round((L.paddedBounds.bottom - L.paddedBounds.top) / (100.0 * L.deviceMmY) * L.pixelMmY *
                                L.scale);
    // Rounds up to whole pages: with pages 4800 wide, a W of 4800 needs one and 4801 needs two.
    L.pagesAcross = Clamp16(std::floor((W - 1) / L.pageWidth) + 1);
    L.pagesDown = Clamp16(std::floor((H - 1) / L.pageHeight) + 1);
    // The page range is reset to the whole block here, so a narrower one has to be set after this
    // call and printed through PrintLayoutPages.
    L.firstPage = 1;
    L.lastPage = Clamp16(double(L.pagesAcross) * L.pagesDown);
    // At 100 percent, 96 drawing pixels per inch on a 600 dot printer give 6250, that is 6.25
    // printer pixels for each drawing pixel.
    L.factorX = static_cast<int16_t>(std::clamp(std::round(L.scale * 1000.0 * L.pixelMmX / (100 * L.deviceMmX)), 0.0, 32767.0));
    L.factorY = static_cast<int16_t>(std::clamp(std::round(L.scale * 1000.0 * L.pixelMmY / (100 * L.deviceMmY)), 0.0, 32767.0));
    if (L.centred) {
        // Half the space left over in the whole block of pages, not in a single page.
        L.offsetX = static_cast<int16_t>(std::clamp((double(L.pageWidth) * L.pagesAcross - W) / 2, 0.0, 32767.0));
        L.offsetY = static_cast<int16_t>(std::clamp((double(L.pageHeight) * L.pagesDown - H) / 2, 0.0, 32767.0));
    } else {
        L.offsetX = L.offsetY = 0;
    }
}

void PageMapping(const PageLayout& L, int page, PointMapping& m, RECT& pageRect, RECT& wholeRect)
{
    m.scaleX = L.factorX / 1000.0f;
    m.scaleY = L.factorY / 1000.0f;
    m.sourceOriginX = L.paddedBounds.left;
    m.sourceOriginY = L.paddedBounds.top;
    m.deviceOriginX = L.offsetX;
    m.deviceOriginY = L.offsetY;
    // The whole block must be mapped back before the origin is moved to one page below.
    POINT whole[2] = {{0, 0}, {Clamp16(double(L.pageWidth) * L.pagesAcross), Clamp16(double(L.pageHeight) * L.pagesDown)}};
    MapPointsFromDevice(whole, 2, m);
    wholeRect = {whole[0].x, whole[0].y, whole[1].x, whole[1].y};
    const int across = std::max<int16_t>(1, L.pagesAcross);
    // With three pages across, page 5 lies in column 1 of row 1, both counted from 0; the origin
    // then moves back by one page each way.
    const int column = (page - 1) % across, row = (page - 1) / across;
    m.deviceOriginX = Clamp16(double(m.deviceOriginX) - double(column) * L.pageWidth);
    m.deviceOriginY = Clamp16(double(m.deviceOriginY) - double(row) * L.pageHeight);
    POINT corners[2] = {{0, 0}, {L.pageWidth, L.pageHeight}};
    MapPointsFromDevice(corners, 2, m);
    pageRect = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

PrintResult PrintLayoutPages(PageLayout& L, Dravel& dravel, const std::string& title)
{
    if (!CurrentPrinter() || !L.drawCallback)
        return PrintResult::Failed;
    const RECT savedClip = dravel.lineClipRect;
    Dravel* previous = SelectCurrentDravel(&dravel);
    // Carries lines and rays far enough to cross the whole block instead of ending where the
    // window cut them; the saved rectangle is put back after the job.
    ReclipStraights(dravel, RECT{-30000, -30000, 30000, 30000});
    const PrintResult result = RunPrintJob(title, L.firstPage, L.lastPage, [&](DeviceContext& dc, int page) {
        PointMapping m;
        RECT pageRect, wholeRect;
        PageMapping(L, page, m, pageRect, wholeRect);
        L.drawCallback(dc, pageRect, wholeRect, m, false);
    });
    ReclipStraights(dravel, savedClip);
    if (previous != &dravel)
        SelectCurrentDravel(previous);
    return result;
}

PrintResult PrintLayout(PageLayout& layout, Dravel& dravel, const std::string& title)
{
    if (!PrepareLayout(layout))
        return PrintResult::Failed;
    return PrintLayoutPages(layout, dravel, title);
}

LayoutDrawCallback DravelPrintCallback(Dravel& dravel)
{
    // Only the pointer is captured, so the drawing must outlive the returned callback.
    Dravel* d = &dravel;
    return [d](DeviceContext& dc, const RECT& drawingRect, const RECT& clipRect, const PointMapping& mapping,
               bool isPreview) {
        Dravel* previous = SelectCurrentDravel(d);
        ScaledClipRect = clipRect;
        // A thick line keeps its weight on paper: a 48th of an inch.
        ThickPenWidth = static_cast<uint8_t>(std::clamp(dc.GetDeviceCaps(DeviceCap::LogPixelsX) / 12 / 4, 1, 255));
        PrintMode = 1;
        DeviceContext* savedDC = CurrentDC;
        CurrentDC = &dc;
        DrawObjectsScaled(drawingRect, mapping, false, !isPreview, (InteractionModes & imTracesShown) != 0);
        CurrentDC = savedDC;
        PrintMode = 0;
        // The thick pen returns to a fixed 2 rather than to a saved value, unlike CurrentDC.
        ThickPenWidth = 2;
        if (previous != d)
            SelectCurrentDravel(previous);
    };
}

} // namespace vistrel
