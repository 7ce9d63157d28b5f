/*
 * Builds the Work popup's tail of open windows and sorts it when scripts and other windows are
 * mixed. UpdateWindowMenu cuts the popup back to its own items, writes the list in creation order
 * and hands it to RebuildWindowMenu, which finds it again by its "&1" style text, reads it into
 * entries, sorts them and writes them back. Command ids are given before the sort and travel with
 * their items, so an id still means the same window after the numbers change.
 */
#include "shell/window_menu.h"

#include <algorithm>

#include "model/messages.h"
#include "platform/text_encoding.h"

namespace vistrel {

namespace {

constexpr int32_t kStrMoreWindows = 6020;

// The digit after the ampersand is the only mark of a list item, so one of the program's own items
// must not begin with "&1" to "&9".
bool IsListItemText(std::string_view text) { return text.size() >= 2 && text[0] == '&' && text[1] >= '1' && text[1] <= '9'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The text after the number, as the sort compares it: from the character
// after the first digit.
std::string_view SortKey(std::string_view text) { return text.size() > 2 ? text.substr(2) : std::string_view(); }

// Bytes are compared unsigned, so the high bytes of GBK text sort after ASCII. When one text
// begins the other, the shorter comes first.
bool LessNoCase(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(Lower(a[i])), y = static_cast<unsigned char>(Lower(b[i]));
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

// The first n bytes of a text, never half of a two-byte character.
std::string CutText(std::string_view text, size_t n)
{
    // Advances by whole characters: with n = 20 and a two-byte character starting at byte 19, the
    // result has 19 bytes.
    size_t end = 0;
    while (end < text.size()) {
        const size_t len = GbkCharLength(text, end);
        if (end + len > n)
            break;
        end += len;
    }
    return std::string(text.substr(0, end));
}

// A single ampersand in menu text marks the access key, so a title's own ones are doubled to show:
// "R&D.qdv" becomes "R&&D.qdv".
std::string DoubledAmpersands(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const size_t len = GbkCharLength(text, i);
        if (len == 1 && text[i] == '&')
            out += '&';
        out.append(text.substr(i, len));
        i += len;
    }
    return out;
}

MenuItem Separator()
{
    MenuItem s;
    s.flags = mfSeparator;
    return s;
}

} // namespace

// The text from the first dot to the end must match, so "a.b.qds" gives ".b.qds" and counts as
// other.
WindowMenuKind WindowMenuKindOf(std::string_view text)
{
    size_t dot = std::string_view::npos;
    for (size_t i = 0; i < text.size(); i += GbkCharLength(text, i))
        if (text[i] == '.') {
            dot = i;
            break;
        }
    if (dot == std::string_view::npos)
        return wkmOther;
    std::string ext;
    for (char c : text.substr(dot))
        ext += Lower(c);
    if (ext == ".qds")
        return wkmScript;
    if (ext == ".qdv")
        return wkmDrawing;
    return wkmOther;
}

size_t WindowListStart(const Menu& work)
{
    for (size_t i = 0; i < work.items.size(); ++i)
        if (!work.items[i].popup && IsListItemText(work.items[i].text))
            return i;
    return work.items.size();
}

void UpdateWindowMenu(Menu& root, Menu& work, const std::vector<OpenWindow>& windows)
{
    // Everything after the program's own items is the old list.
    const size_t own = std::min(kWorkPopupOwnItems, work.items.size());
    // The min above keeps resize from adding blank items to a popup shorter than its own part.
    work.items.resize(own);
    if (!windows.empty())
        work.items.push_back(Separator());
    for (size_t i = 0; i < windows.size() && i < kListedWindows; ++i) {
        MenuItem item;
        item.id = kFirstWindowCommand + static_cast<int32_t>(i);
        item.text = "&" + std::to_string(i + 1) + " " + DoubledAmpersands(windows[i].title);
        item.flags = windows[i].active ? mfChecked : 0;
        work.items.push_back(item);
    }
    if (windows.size() > kListedWindows) {
        MenuItem more;
        more.id = kMoreWindowsCommand;
        more.text = ResString(kStrMoreWindows);
        work.items.push_back(more);
    }
    RebuildWindowMenu(root, work);
    TouchMenu(root);
}

void RebuildWindowMenu(Menu& root, Menu& work)
{
    const size_t start = WindowListStart(work);
    if (start >= work.items.size())
        return;
    // Separators left by an earlier rebuild go; every item is classed.
    bool scripts = false, others = false;
    for (size_t i = start; i < work.items.size();) {
        if (work.items[i].IsSeparator() || work.items[i].text.empty()) {
            work.items.erase(work.items.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // The "More windows" item is no window; classing it would make a list of scripts alone
        // look mixed.
        if (work.items[i].id != kMoreWindowsCommand)
            (WindowMenuKindOf(work.items[i].text) == wkmScript ? scripts : others) = true;
        ++i;
    }
    // With one kind only, creation order and full titles stay. The menu is still touched, since
    // separators may have gone.
    if (!scripts || !others) {
        TouchMenu(root);
        return;
    }
    std::vector<WindowMenuEntry> entries;
    std::vector<MenuItem> more;
    for (size_t i = start; i < work.items.size(); ++i) {
        const MenuItem& item = work.items[i];
        if (item.id == kMoreWindowsCommand)
            more.push_back(item);
        if (item.id == 0 || item.id == kMoreWindowsCommand)
            continue;
        WindowMenuEntry e;
        e.kind = WindowMenuKindOf(item.text);
        // The kind was taken from the full text above, because the cut to 20 bytes can remove the
        // extension.
        e.text = CutText(item.text, kWindowEntryTextLength);
        e.state = static_cast<int16_t>(item.flags & mfChecked);
        e.commandId = item.id;
        auto same = std::find_if(entries.begin(), entries.end(),
                                 [&](const WindowMenuEntry& x) { return x.commandId == e.commandId; });
        if (same != entries.end())
            *same = e;
        else
            entries.push_back(e);
    }
    // The separator in front of the list lies before start and survives; only the list itself is
    // rewritten.
    work.items.resize(start);
    // A selection sort that swaps whole entries: by kind, then by the text
    // after the number without regard to case.
    for (size_t i = 0; i < entries.size(); ++i) {
        size_t best = i;
        for (size_t j = i + 1; j < entries.size(); ++j) {
            const WindowMenuEntry &a = entries[j], &b = entries[best];
            if (a.kind != b.kind ? a.kind < b.kind : LessNoCase(SortKey(a.text), SortKey(b.text)))
                best = j;
        }
        std::swap(entries[i], entries[best]);
    }
    // Renumbers in sorted order: "&1 b.qdv" (30000) and "&2 a.qds" (30001) become "&1 a.qds"
    // (30001) and "&2 b.qdv" (30000). The limit of 9 keeps the number one digit.
    for (size_t i = 0; i < entries.size() && i < 9; ++i)
        entries[i].text[1] = static_cast<char>('1' + i);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0 && entries[i].kind != entries[i - 1].kind)
            work.items.push_back(Separator());
        MenuItem item;
        item.id = entries[i].commandId;
        item.text = entries[i].text;
        item.flags = static_cast<uint16_t>(entries[i].state);
        work.items.push_back(item);
    }
    work.items.insert(work.items.end(), more.begin(), more.end());
    TouchMenu(root);
}

} // namespace vistrel
