/*
 * Turns a line-based menu source into a tree of shared Menu nodes, then searches and edits that
 * tree. Parsing gives back either a complete root or nothing, never a partial tree. Edits by
 * command id go through one depth-first search and raise the revision of the root passed in, not
 * that of the popup holding the item, so callers must pass the top menu. Pointers to items point
 * into the vectors and hold only until the next insertion or deletion there.
 */
#include "shell/menu_model.h"

#include <cstdlib>

#include "platform/text_encoding.h"
#include "resources/resources.h"
#include "shell/resource_lexer.h"

namespace vistrel {

namespace {

// Reads words up to the end of the line and adds their bits to flags, so a bit set beforehand,
// such as mfPopup, survives. One unknown word rejects the whole line.
bool ParseFlags(ResourceLexer& lx, uint16_t& flags)
{
    while (!lx.AtEnd()) {
        const std::string w = lx.Word();
        if (w == "grayed") flags |= mfGrayed;
        else if (w == "disabled") flags |= mfDisabled;
        else if (w == "checked") flags |= mfChecked;
        else if (w == "ownerdraw") flags |= mfOwnerDraw;
        else if (w == "menubreak") flags |= mfMenuBreak;
        else return false;
    }
    return true;
}

// An item with a popup is searched through but is never itself a match, whatever its id. With
// duplicate ids the first in depth-first order wins.
MenuItem* FindIn(Menu& menu, int32_t id)
{
    for (MenuItem& item : menu.items) {
        if (item.popup) {
            if (MenuItem* found = FindIn(*item.popup, id))
                return found;
        } else if (!item.IsSeparator() && item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

} // namespace

MenuHandle ParseMenuSource(std::string_view source, std::string* error)
{
    auto fail = [&](int line, const char* what) -> MenuHandle {
        if (error)
            *error = "line " + std::to_string(line) + ": " + what;
        return nullptr;
    };
    MenuHandle root = std::make_shared<Menu>();
    // Stack of the menus still being filled, with the root at the bottom and the innermost popup
    // last. The raw pointers stay valid while item vectors reallocate, because each Menu is its
    // own heap object owned by a shared pointer.
    std::vector<Menu*> open{root.get()};
    int n = 0;
    size_t at = 0;
    // The <= gives a last line without a newline its turn, and at = size + 1 ends the loop. The
    // source "end\n" has size 4, so a second pass sees an empty line at 4 and then stops at 5.
    while (at <= source.size()) {
        size_t nl = source.find('\n', at);
        std::string_view line = source.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
        at = nl == std::string_view::npos ? source.size() + 1 : nl + 1;
        ++n;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ResourceLexer lx{line, 0, true};
        if (lx.AtEnd())
            continue;
        const std::string word = lx.Word();
        if (word == "popup") {
            MenuItem item;
            item.flags = mfPopup;
            if (!lx.Quoted(item.text) || !ParseFlags(lx, item.flags))
                return fail(n, "bad popup");
            item.popup = std::make_shared<Menu>();
            // The pushed copy shares the popup's Menu with the local item, so lines read later
            // through the stack land in the tree.
            open.back()->items.push_back(item);
            open.push_back(item.popup.get());
        } else if (word == "item") {
            MenuItem item;
            const std::string idText = lx.Word();
            char* end = nullptr;
            const long id = std::strtol(idText.c_str(), &end, 10);
            // A partly numeric word such as "12x" fails on *end, and 0 is refused because it marks
            // separators and popups. A number too large for long is clamped by strtol and then
            // fails the 0xFFFF limit.
            if (idText.empty() || *end != '\0' || id <= 0 || id > 0xFFFF)
                return fail(n, "bad command id");
            item.id = static_cast<int32_t>(id);
            if (!lx.Quoted(item.text) || !ParseFlags(lx, item.flags))
                return fail(n, "bad item");
            open.back()->items.push_back(item);
        } else if (word == "separator") {
            if (!lx.AtEnd())
                return fail(n, "text after separator");
            MenuItem item;
            item.flags = mfSeparator;
            open.back()->items.push_back(item);
        } else if (word == "end") {
            // The root must stay on the stack, since open.back() is used for each following line.
            if (open.size() < 2)
                return fail(n, "end without popup");
            open.pop_back();
        } else {
            return fail(n, "unknown line");
        }
    }
    // The line reported here is the last one of the source, not the one that opened the popup.
    if (open.size() != 1)
        return fail(n, "popup without end");
    return root;
}

MenuHandle LoadMenuResource(unsigned id)
{
    auto source = res::FindMenuSource(id);
    return source ? ParseMenuSource(*source) : nullptr;
}

MenuItem* FindMenuCommand(Menu& menu, int32_t id) { return FindIn(menu, id); }

MenuHandle SubMenuAt(const Menu& menu, size_t position)
{
    return position < menu.items.size() ? menu.items[position].popup : nullptr;
}

// Compares by identity among the direct items; nested popups are not searched.
std::optional<size_t> FindSubMenuPosition(const Menu& menu, const Menu* popup)
{
    for (size_t i = 0; i < menu.items.size(); ++i)
        if (menu.items[i].popup.get() == popup)
            return i;
    return std::nullopt;
}

void TouchMenu(Menu& root) { ++root.revision; }

// Enabling clears both the grey and the disabled bit, while disabling sets only the grey one:
// 0x0003 becomes 0, and then 0x0001. The result tells whether the id was found, not whether
// something changed.
bool EnableMenuCommand(Menu& root, int32_t id, bool enable)
{
    MenuItem* item = FindIn(root, id);
    if (!item)
        return false;
    const uint16_t flags = enable ? static_cast<uint16_t>(item->flags & ~(mfGrayed | mfDisabled))
                                  : static_cast<uint16_t>(item->flags | mfGrayed);
    // An unchanged state leaves the revision alone, so repeated calls do not make the mirror
    // follow for nothing.
    if (flags != item->flags) {
        item->flags = flags;
        TouchMenu(root);
    }
    return true;
}

bool CheckMenuCommand(Menu& root, int32_t id, bool check)
{
    MenuItem* item = FindIn(root, id);
    if (!item)
        return false;
    const uint16_t flags = check ? static_cast<uint16_t>(item->flags | mfChecked)
                                 : static_cast<uint16_t>(item->flags & ~mfChecked);
    if (flags != item->flags) {
        item->flags = flags;
        TouchMenu(root);
    }
    return true;
}

bool SetMenuCommandText(Menu& root, int32_t id, std::string_view text)
{
    MenuItem* item = FindIn(root, id);
    if (!item)
        return false;
    if (item->text != text) {
        item->text = std::string(text);
        TouchMenu(root);
    }
    return true;
}

void InsertMenuItem(Menu& root, Menu& menu, size_t position, MenuItem item)
{
    if (position > menu.items.size())
        position = menu.items.size();
    menu.items.insert(menu.items.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
    TouchMenu(root);
}

// Erasing drops this item's share of its popup; a MenuHandle held elsewhere keeps that popup
// alive.
bool DeleteMenuItem(Menu& root, Menu& menu, size_t position)
{
    if (position >= menu.items.size())
        return false;
    menu.items.erase(menu.items.begin() + static_cast<std::ptrdiff_t>(position));
    TouchMenu(root);
    return true;
}

// "Save && E&xit\tAlt+X" gives "Save & Exit". A single mark is dropped, even at the end of the
// text, and other characters are copied whole so that a double-byte one is not split.
std::string MenuTextWithoutMnemonic(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '\t')
            break;
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                i += 2;
            } else {
                ++i;
            }
            continue;
        }
        const size_t n = GbkCharLength(text, i);
        out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

std::string MenuShortcutText(std::string_view text)
{
    const size_t tab = text.find('\t');
    return tab == std::string_view::npos ? std::string() : std::string(text.substr(tab + 1));
}

} // namespace vistrel
