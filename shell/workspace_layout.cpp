/*
 * Computes where the frame's client area, scroll bars and docked panel go, and how far a scroll
 * request moves the windows. LayoutWorkspace joins the window rectangles into one extent, decides
 * which bars are needed, then places the panel and fills each shown bar's range and position.
 * Those two values are what FrameScrollShift takes to limit a shift. Everything is plain
 * arithmetic on the arguments, with no state kept between calls.
 */
#include "shell/workspace_layout.h"

#include <algorithm>

namespace vistrel {

namespace {

WorkspaceRect Union(const WorkspaceRect& a, const WorkspaceRect& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Leaves 100 pixels beside a docked panel: a frame 300 wide narrows a panel of 250 to 200. A frame
// 50 wide would give -50, so the minimum of 10 applies.
int NarrowedPanel(const WorkspaceInput& in)
{
    if (in.panelDocked && in.width - 100 < in.panelWidth)
        return std::max(kMinDockedPanelWidth, in.width - 100);
    return in.panelWidth;
}

void PlacePanel(const WorkspaceInput& in, WorkspaceLayout& out, bool barBesidePanel)
{
    out.panelWidth = NarrowedPanel(in);
    if (!in.panelDocked)
        return;
    const int top = in.height - in.barHeight;
    out.panel = {0, top, out.panelWidth, in.height};
    if (!barBesidePanel)
        out.strip = {out.panelWidth, top, in.width, in.height};
}

} // namespace

// The view is joined to the extent, so the range cannot be negative. Extent -20..500 in view
// 0..400 gives range 520 - 400 = 120 and position 20.
void SetFrameScrollBar(FrameScrollBar& bar, int extentLow, int extentHigh, int viewLow, int viewHigh)
{
    const int low = std::min(viewLow, extentLow);
    const int high = std::max(viewHigh, extentHigh);
    bar.range = (high - low) - (viewHigh - viewLow);
    bar.position = viewLow - low;
}

WorkspaceLayout LayoutWorkspace(const WorkspaceInput& in)
{
    if (in.windows.empty())
        return LayoutMaximizedChild(in);
    // The document windows only: the client's own rectangle is about to
    // change, and the view it will have is added by SetFrameScrollBar.
    WorkspaceRect extent = in.windows.front();
    for (const WorkspaceRect& w : in.windows)
        extent = Union(extent, w);
    WorkspaceLayout out;
    int W = in.width, H = in.height;
    const int h = in.barHeight, v = in.barWidth;
    if (in.panelDocked)
        H -= h;
    bool needV = extent.top < 0 || extent.bottom > H;
    if (needV)
        W -= v;
    const bool needH = extent.left < 0 || extent.right > W;
    if (needH && !in.panelDocked)
        H -= h;
    // The horizontal bar took height, so the vertical test is repeated. Undocked at 400 by 300
    // with 16 pixel bars, a window 410 by 290 needs the horizontal bar; 290 then exceeds 284 and
    // the vertical one appears too. No third test is needed, as the horizontal bar is already on.
    if (needH && !needV && !in.panelDocked) {
        needV = extent.bottom > H;
        if (needV)
            W -= v;
    }
    out.client = {0, 0, W, H};
    PlacePanel(in, out, needH);
    if (needH) {
        const int x = in.panelDocked ? out.panelWidth : 0;
        out.horizontal.shown = true;
        out.horizontal.rect = {x, H, W, H + h};
        SetFrameScrollBar(out.horizontal, extent.left, extent.right, 0, W);
    }
    if (needV) {
        out.vertical.shown = true;
        // Without a horizontal bar the vertical one runs down through the docked strip to the
        // frame's bottom, and the uncovered strip ends at its left edge.
        out.vertical.rect = {W, 0, W + v, H + (in.panelDocked && !needH ? h : 0)};
        SetFrameScrollBar(out.vertical, extent.top, extent.bottom, 0, H);
        if (in.panelDocked && !needH)
            out.strip.right = W;
    }
    return out;
}

WorkspaceLayout LayoutMaximizedChild(const WorkspaceInput& in)
{
    WorkspaceLayout out;
    out.client = {0, 0, in.width, in.height - (in.panelDocked ? in.barHeight : 0)};
    PlacePanel(in, out, false);
    return out;
}

WorkspaceRect PlaceNewWindow(const WorkspaceRect& area, const WorkspaceRect& wanted, int minWidth, int minHeight)
{
    // One axis at a time: the extent first, then the place along it.
    auto fit = [](int areaLow, int areaHigh, int low, int extent, int least) {
        extent = std::max(least, std::min(extent, areaHigh - areaLow));
        // The outer max wins when the extent exceeds the area, which pins the low edge. In 0..400,
        // a window of 100 wanted at 350 goes to 300; one of least size 500 goes to 0.
        low = std::max(areaLow, std::min(low, areaHigh - extent));
        return std::pair{low, low + extent};
    };
    const auto [left, right] = fit(area.left, area.right, wanted.left, wanted.Width(), minWidth);
    const auto [top, bottom] = fit(area.top, area.bottom, wanted.top, wanted.Height(), minHeight);
    return {left, top, right, bottom};
}

int FrameScrollShift(ScrollCode code, int p, int m, int page, int thumb)
{
    // A page keeps one line, 8 pixels, of the old view in sight. Line and page shifts stop at the
    // ends: at position 115 of 120, LineDown gives -5, not -8.
    const int L = page - kFrameScrollLine;
    switch (code) {
    case ScrollCode::LineUp: return std::min(p, kFrameScrollLine);
    case ScrollCode::LineDown: return std::max(p - m, -kFrameScrollLine);
    case ScrollCode::PageUp: return std::min(p, L);
    case ScrollCode::PageDown: return std::max(p - m, -L);
    case ScrollCode::ThumbPosition: return p - thumb;
    case ScrollCode::Top: return p;
    case ScrollCode::Bottom: return p - m;
    case ScrollCode::Other: return 0;
    }
    return 0;
}

} // namespace vistrel
