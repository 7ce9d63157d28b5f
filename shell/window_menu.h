#pragma once
// The Work popup's list of open windows. The list follows the program's own
// items: a separator, then one item per document window, "&n title" with the
// window's command id and a tick on the active one. When scripts and other
// windows are open together, the list is put in the program's order: script
// windows first, then drawings, then the rest (the clipboard viewer), each
// group by title and set apart by a separator.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/menu_model.h"

namespace vistrel {

// Command ids of the window list: the n-th open window (in the order they
// were made) has kFirstWindowCommand + n.
constexpr int32_t kFirstWindowCommand = 30000;
constexpr int32_t kLastWindowCommand = 30998;
// After the ninth window the list ends with "More windows...", which opens
// a list of them all.
constexpr int32_t kMoreWindowsCommand = 30999;
constexpr size_t kListedWindows = 9;
// Items of the Work popup before the list (Make Script .. Close All).
constexpr size_t kWorkPopupOwnItems = 6;
constexpr size_t kWindowEntryTextLength = 20;

enum WindowMenuKind : uint8_t { wkmScript = 0, wkmDrawing = 1, wkmOther = 2 };

struct WindowMenuEntry {
    uint8_t kind = wkmOther;
    std::string text;        // the item's text cut to 20 bytes (GBK)
    int16_t state = 0;       // the tick bit
    int32_t commandId = 0;
};

// By the title's extension, from its first ".": ".qds" a script, ".qdv" a
// drawing, anything else other.
WindowMenuKind WindowMenuKindOf(std::string_view text);

struct OpenWindow {
    std::string title;   // GBK
    bool active = false;
};

// Puts the list of the windows (in the order they were made) after the
// Work popup's own items, replacing the list that was there, then brings it
// into the program's order.
void UpdateWindowMenu(Menu& root, Menu& work, const std::vector<OpenWindow>& windows);
// Brings the list that stands in the popup into the program's order; nothing
// unless it holds both scripts and other windows.
void RebuildWindowMenu(Menu& root, Menu& work);
// The position of the list's first item ("&1 ..."), or the popup's size.
size_t WindowListStart(const Menu& work);

} // namespace vistrel
