#pragma once
// A drawing laid over printer pages at a chosen scale: the scale that fits,
// the pages across and down, the centring offsets and each page's mapping
// from drawing pixels to printer pixels. The document window keeps one
// layout (its scale stays between runs); Print prints it, Print Preview shows
// it in dialog 160 on a working copy.
#include <cstdint>
#include <functional>
#include <string>

#include "model/dravel.h"
#include "model/numeric_helpers.h"
#include "platform/device_context.h"
#include "platform/printer.h"
#include "platform/screen_types.h"

namespace vistrel {

// Draws the drawing: into dc, the part drawingRect of it, lines carried
// across clipRect (both in drawing pixels), through mapping; isPreview draws
// texts as grey boxes.
using LayoutDrawCallback = std::function<void(DeviceContext& dc, const RECT& drawingRect, const RECT& clipRect,
                                              const PointMapping& mapping, bool isPreview)>;

struct PageLayout {
    LayoutDrawCallback drawCallback;
    uint8_t centred = 1;
    uint8_t fitToPage = 0;
    int16_t firstPage = 1, lastPage = 1;
    int16_t pagesAcross = 1, pagesDown = 1;
    int16_t pageWidth = 0, pageHeight = 0;     // printer pixels
    int16_t pageWidthMm = 0, pageHeightMm = 0; // 0.01 mm
    int16_t offsetX = 0, offsetY = 0;
    int16_t factorX = 1000, factorY = 1000;    // printer pixels per 1000 drawing pixels
    RECT bounds{0, 0, 100, 100};
    float pixelMmX = 0, pixelMmY = 0;          // 0.01 mm per drawing pixel
    float deviceMmX = 0, deviceMmY = 0;        // 0.01 mm per printer pixel
    int16_t overlap = 0;                       // 0.01 mm around the bounds
    RECT paddedBounds{};
    int16_t fitScale = 100;
    int16_t scale = 100;                       // percent
};

void SetLayoutBounds(PageLayout& layout, const RECT& bounds, int16_t halfMargin);
// 10 <= percent < 1000, else 100.
void SetLayoutScale(PageLayout& layout, int16_t percent);
// The scale fitted and the pages computed for the installed printer; false
// (after its message) when there is nothing to print or no printer, the
// printer choice offered in vain.
bool PrepareLayout(PageLayout& layout);
void ComputePages(PageLayout& layout);
// The mapping of page n (from 1, row by row), the page and the whole block
// of pages in drawing pixels.
void PageMapping(const PageLayout& layout, int page, PointMapping& mapping, RECT& pageRect, RECT& wholeRect);
// Prints pages firstPage..lastPage with lines carried across the whole
// block, the cancel box shown; a failure is said.
PrintResult PrintLayoutPages(PageLayout& layout, Dravel& dravel, const std::string& title);
// PrepareLayout, then the pages (Failed when there was nothing to print).
PrintResult PrintLayout(PageLayout& layout, Dravel& dravel, const std::string& title);

// The drawing pane's callback: the drawing at the printer's scale.
LayoutDrawCallback DravelPrintCallback(Dravel& dravel);

} // namespace vistrel
