#pragma once
// The frame's workspace: the MDI client, the frame's own two scroll bars and
// the docked status panel in the strip along the bottom edge. The client
// does not scroll by itself; when document windows reach beyond it the bars
// appear, and scrolling moves the windows. Pixels of the frame's client area.
#include <vector>

namespace vistrel {

struct WorkspaceRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    friend bool operator==(const WorkspaceRect&, const WorkspaceRect&) = default;
};

struct WorkspaceInput {
    int width = 0, height = 0;                // the frame's client area
    std::vector<WorkspaceRect> windows;       // the document windows
    bool panelDocked = true;
    int panelWidth = 250;
    int barHeight = 16;                       // horizontal bar (and panel) height
    int barWidth = 16;                        // vertical bar width
};

struct FrameScrollBar {
    bool shown = false;
    WorkspaceRect rect;
    int range = 0;       // 0 .. range
    int position = 0;
};

struct WorkspaceLayout {
    WorkspaceRect client;
    FrameScrollBar horizontal, vertical;
    int panelWidth = 0;                       // the docked panel, narrowed to the frame
    WorkspaceRect panel;                      // where the docked panel goes
    WorkspaceRect strip;                      // part of the bottom strip that nothing covers
};

// The layout with the windows where they are.
WorkspaceLayout LayoutWorkspace(const WorkspaceInput& in);
// A maximized document window: the client covers the area above the strip,
// no bars.
WorkspaceLayout LayoutMaximizedChild(const WorkspaceInput& in);

// Range and position of a bar over an extent low..high seen through the view
// viewLow..viewHigh.
void SetFrameScrollBar(FrameScrollBar& bar, int extentLow, int extentHigh, int viewLow, int viewHigh);

enum class ScrollCode { LineUp, LineDown, PageUp, PageDown, ThumbPosition, Top, Bottom, Other };
// The shift of the windows for a scroll request (positive: right or down);
// page is the client's width or height.
int FrameScrollShift(ScrollCode code, int position, int maximum, int page, int thumb = 0);

// Where a new document window opens in the work area (the client's own
// rectangle): the place and size asked, no smaller than the window's
// smallest size and no larger than the area, moved, size kept, until it lies
// wholly inside. An area smaller than the smallest size keeps the window's
// top-left corner in view.
WorkspaceRect PlaceNewWindow(const WorkspaceRect& area, const WorkspaceRect& wanted, int minWidth, int minHeight);
// The size of a new drawing window that brings none of its own: three
// quarters of the work area, as Cascade sizes the windows.
inline int DefaultWindowExtent(int areaExtent) { return areaExtent * 3 / 4; }

constexpr int kFrameScrollLine = 8;
constexpr int kMinDockedPanelWidth = 10;

} // namespace vistrel
