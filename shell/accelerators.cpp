/*
 * Reads keyboard shortcuts from text and decides when a key press may act as one.
 * LoadAcceleratorResource passes the source to Parse, which splits it into lines and has
 * ParseKeyStroke and KeyOfName turn each shortcut into modifiers and a key. Lookup then finds the
 * command number. MayTranslateAccelerator does not consult the table: it tells separately which
 * strokes must remain input for text.
 */
#include "shell/accelerators.h"

#include <cstdlib>

#include "resources/resources.h"
#include "shell/ini_profile.h"

namespace vistrel {

namespace {

struct NamedKey {
    const char* name;
    int16_t key;
};

constexpr NamedKey kNamedKeys[] = {
    {"Backspace", vkBack}, {"Tab", vkTab},     {"Enter", vkReturn}, {"Escape", vkEscape}, {"Left", vkLeft},
    {"Up", vkUp},          {"Right", vkRight}, {"Down", vkDown},    {"Insert", vkInsert}, {"Delete", vkDelete},
    {"/", vkSlash},        {"=", vkEquals},
};

// Letters in either case give the capital's code. Single characters not handled here, such as "/"
// and "=", go on to the table of names, and a lone "F" is the letter because function keys need a
// digit.
std::optional<int16_t> KeyOfName(std::string_view name)
{
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= 'A' && c <= 'Z')
            return static_cast<int16_t>(c);
        if (c >= 'a' && c <= 'z')
            return static_cast<int16_t>(c - 'a' + 'A');
        if (c >= '0' && c <= '9')
            return static_cast<int16_t>(c);
    }
    if ((name.size() == 2 || name.size() == 3) && (name[0] == 'F' || name[0] == 'f')) {
        // The view need not end in a zero byte, so atoi gets a copy. "F12" gives vkF1 + 11.
        const int n = std::atoi(std::string(name.substr(1)).c_str());
        if (n >= 1 && n <= 12 && name[1] >= '1' && name[1] <= '9')
            return static_cast<int16_t>(vkF1 + n - 1);
    }
    for (const NamedKey& k : kNamedKeys)
        if (EqualsNoCase(name, k.name))
            return k.key;
    return std::nullopt;
}

} // namespace

std::optional<KeyStroke> ParseKeyStroke(std::string_view text)
{
    KeyStroke stroke;
    while (true) {
        // The last part is the key; a "+" key itself is not used.
        const size_t plus = text.find('+');
        // Modifiers are stripped from the left: "Ctrl+Shift+S" leaves "S" as the key. A plus sign
        // at the very end stops the loop, and KeyOfName then refuses what is left.
        if (plus == std::string_view::npos || plus + 1 >= text.size())
            break;
        const std::string_view mod = text.substr(0, plus);
        if (EqualsNoCase(mod, "Ctrl")) stroke.modifiers |= kmCtrl;
        else if (EqualsNoCase(mod, "Shift")) stroke.modifiers |= kmShift;
        else if (EqualsNoCase(mod, "Alt")) stroke.modifiers |= kmAlt;
        else return std::nullopt;
        text.remove_prefix(plus + 1);
    }
    auto key = KeyOfName(text);
    if (!key)
        return std::nullopt;
    stroke.key = *key;
    return stroke;
}

std::optional<AcceleratorTable> AcceleratorTable::Parse(std::string_view source, std::string* error)
{
    AcceleratorTable table;
    int n = 0;
    size_t at = 0;
    while (at < source.size()) {
        size_t nl = source.find('\n', at);
        std::string_view line = source.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
        at = nl == std::string_view::npos ? source.size() : nl + 1;
        // Blank and comment lines are counted too, so the number in the error message is the
        // line's place in the source.
        ++n;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.empty() || line.front() == '#')
            continue;
        const size_t sep = line.find_first_of(" \t");
        // A line without a blank or tab has no command number and is treated as a bad stroke.
        auto stroke = sep == std::string_view::npos ? std::nullopt : ParseKeyStroke(line.substr(0, sep));
        const std::string idText(sep == std::string_view::npos ? std::string_view() : line.substr(sep + 1));
        char* end = nullptr;
        const long id = std::strtol(idText.c_str(), &end, 10);
        // The number must run to the end of the line and lie in 1 to 65535. One bad line rejects
        // the whole table.
        if (!stroke || idText.empty() || *end != '\0' || id <= 0 || id > 0xFFFF) {
            if (error)
                *error = "line " + std::to_string(n) + ": bad accelerator";
            return std::nullopt;
        }
        table.entries_.push_back({*stroke, static_cast<int32_t>(id)});
    }
    return table;
}

std::optional<int32_t> AcceleratorTable::Lookup(KeyStroke stroke) const
{
    // When a stroke is listed twice, the earlier line wins.
    for (const AcceleratorEntry& e : entries_)
        if (e.stroke == stroke)
            return e.command;
    return std::nullopt;
}

std::optional<AcceleratorTable> LoadAcceleratorResource(unsigned id)
{
    auto source = res::FindAcceleratorSource(id);
    // A resource that is absent and one that fails to parse look the same to the caller.
    return source ? AcceleratorTable::Parse(*source) : std::nullopt;
}

bool MayTranslateAccelerator(KeyStroke stroke, bool captionEditing)
{
    const bool ctrl = stroke.modifiers & kmCtrl;
    const bool alt = stroke.modifiers & kmAlt;
    // Typed characters: Backspace, Enter and Tab without Ctrl are text.
    const bool typedChar = !ctrl && !alt;
    // Shift does not count as a modifier here, so Shift+Enter remains text as well.
    if (typedChar && (stroke.key == vkBack || stroke.key == vkReturn || stroke.key == vkTab))
        return false;
    if (captionEditing) {
        // The editor takes the character codes 8 and 13 in any form: Ctrl+H
        // and Ctrl+M type them as well.
        if (!alt && (stroke.key == vkBack || stroke.key == vkReturn || (ctrl && (stroke.key == 'H' || stroke.key == 'M'))))
            return false;
        // Modifiers are ignored for these keys: Ctrl+Left and Alt+Left also stay with the editor,
        // while Alt+Backspace may still be a command.
        switch (stroke.key) {
        case vkLeft:
        case vkUp:
        case vkRight:
        case vkDown:
        case vkDelete: return false;
        default: break;
        }
    }
    return true;
}

bool AcceleratorShiftState(KeyStroke stroke)
{
    if (!(stroke.modifiers & kmShift))
        return false;
    // Alt+Shift+Backspace is reported as if Shift were not held.
    return !((stroke.modifiers & kmAlt) && stroke.key == vkBack);
}

} // namespace vistrel
