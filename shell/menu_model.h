#pragma once
// The program's own menus: items with command ids, texts with "&" mnemonics
// and tabbed shortcuts, grey, disabled and check states, popups found by
// position, owner-drawn items. The window layer mirrors a menu onto the
// window system's menus; every change raises the menu's revision so the
// mirror knows when to follow.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel {

enum MenuFlag : uint16_t {
    mfGrayed = 0x0001,
    mfDisabled = 0x0002,
    mfChecked = 0x0008,
    mfPopup = 0x0010,
    mfMenuBreak = 0x0040,
    mfOwnerDraw = 0x0100,
    mfSeparator = 0x0800,
};

struct Menu;
using MenuHandle = std::shared_ptr<Menu>;

struct MenuItem {
    int32_t id = 0;          // 0 for separators and popups
    std::string text;        // GBK
    uint16_t flags = 0;
    MenuHandle popup;        // set for popups
    bool IsSeparator() const { return flags & mfSeparator; }
    bool IsEnabled() const { return !(flags & (mfGrayed | mfDisabled)); }
};

struct Menu {
    std::vector<MenuItem> items;
    // Raised by every change of this menu or of a popup below it made through
    // the routines here.
    uint64_t revision = 0;
};

// Reads a menu source ("popup", "item", "separator", "end"); nothing when the
// source is malformed. error, when given, tells where.
MenuHandle ParseMenuSource(std::string_view source, std::string* error = nullptr);
// MENU id of the resources; nothing when absent or malformed.
MenuHandle LoadMenuResource(unsigned id);

// The item with command id, searching popups depth first.
MenuItem* FindMenuCommand(Menu& menu, int32_t id);
// The popup at a position, or nothing.
MenuHandle SubMenuAt(const Menu& menu, size_t position);
// Position of a popup among the items of menu; nothing when it is not there.
std::optional<size_t> FindSubMenuPosition(const Menu& menu, const Menu* popup);

// The change routines (each raises the revision of root). They answer false
// when no item has the id.
bool EnableMenuCommand(Menu& root, int32_t id, bool enable);
bool CheckMenuCommand(Menu& root, int32_t id, bool check);
bool SetMenuCommandText(Menu& root, int32_t id, std::string_view text);
void InsertMenuItem(Menu& root, Menu& menu, size_t position, MenuItem item);  // position past the end appends
bool DeleteMenuItem(Menu& root, Menu& menu, size_t position);
void TouchMenu(Menu& root);

// A text without its mnemonic marks ("&&" keeps one "&") and cut at the Tab.
std::string MenuTextWithoutMnemonic(std::string_view text);
// The part after the Tab ("Ctrl+S"), empty when there is none.
std::string MenuShortcutText(std::string_view text);

} // namespace vistrel
