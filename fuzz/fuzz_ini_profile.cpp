// The preferences file is the user's to edit and may be truncated or hostile:
// reading it must give defaults or clear values, and writing a value back in
// place must keep every other setting as it was.
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/text_encoding.h"
#include "shell/ini_profile.h"
#include "shell/preferences.h"

using namespace vistrel;

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// True when cut is not a character boundary of the whole value.
bool EndsInsideCharacter(const std::optional<std::string>& whole, const std::string& cut)
{
    if (!whole)
        return false;
    size_t i = 0;
    while (i < cut.size())
        i += GbkCharLength(*whole, i);
    return i != cut.size() || whole->compare(0, cut.size(), cut) != 0;
}

const char* const kStyleSections[] = {
    "Default style", "Label style", "Title style", "Measure style", "Table style", "Script style (screen)",
    "Large style (scripts, axes)", "Script style (printer)", "Status panel style",
};

std::vector<std::pair<std::string, std::string>> WatchedKeys()
{
    std::vector<std::pair<std::string, std::string>> keys;
    for (const char* s : kStyleSections)
        for (const char* k : {"Font", "Size", "Style"})
            keys.emplace_back(s, k);
    const std::pair<const char*, const char*> others[] = {
        {"Status panel style", "Width"},  {"Status panel style", "Indent"},
        {"AutoShow Labels", "Points"},    {"Distance unit", ""},
        {"Screen", "Resolution"},         {"Tracing", "Buffer size (# of objects)"},
        {"Scripts", "Delay"},             {"Scripts", "Script tool folder"},
        {"Miscellaneous", "Thick lines"}, {"Miscellaneous", "\"Prefs\" protection"},
        {"Printing & Clipboard", "Point locus print quality (1-100)"},
    };
    for (const auto& [s, k] : others)
        keys.emplace_back(s, k);
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::atomic<unsigned> serial{0};
    const std::string path =
        "/tmp/vistrel_fuzz_ini_" + std::to_string(::getpid()) + "_" + std::to_string(serial++) + ".ini";
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    const std::string savedName = IniFileName;
    const bool savedSwitch = IniNameFromSwitch;
    IniFileName = path;
    IniNameFromSwitch = true;
    NetworkIniRoot.clear();

    SetPreferenceDefaults(Prefs, 0, 96);
    ReadPreferences();
    const Preferences& p = Prefs;
    // An indent outside the panel falls back to 5, even on a panel narrower
    // than that (the panel's width is not used to lay it out).
    if (p.screenResolution < 1 || p.statusPanelWidth < 0 || p.statusPanelWidth > 1000 || p.statusPanelIndent < 0 ||
        (p.statusPanelIndent > p.statusPanelWidth && p.statusPanelIndent != 5) || p.pointLocusPrintQuality < 1 ||
        p.pointLocusPrintQuality > 100 ||
        p.traceBufferObjects < 0 || p.scriptToolFolder.size() > 79 || p.defaultStyle.pointSize < 1 ||
        p.defaultStyle.pointSize > 1022)
        __builtin_trap();
    // A cut value never ends in half a two-byte character.
    const IniDocument read = IniDocument::Parse(text);
    if (EndsInsideCharacter(read.Get("Scripts", "Script tool folder"),
                            GetPrivateProfileString("Scripts", "Script tool folder", "", path, 79)) ||
        EndsInsideCharacter(read.Get("Label style", "Font"), GetPrivateProfileString("Label style", "Font", "", path, 31)))
        __builtin_trap();

    // Update in place: the written values read back, everything else stays.
    const auto keys = WatchedKeys();
    const IniDocument before = IniDocument::Parse(ReadAll(path));
    std::vector<std::optional<std::string>> was;
    for (const auto& [s, k] : keys)
        was.push_back(before.Get(s, k));

    const bool wrote = WriteIntSetting("Screen", "Resolution", 120) &&
                       WriteBoolSetting("Miscellaneous", "Thick lines", true) &&
                       WriteIntSetting("Fuzz added section", "Value", -7) &&
                       WriteIntSetting("Label style", "Size", 11);
    if (!wrote)
        __builtin_trap();
    const IniDocument after = IniDocument::Parse(ReadAll(path));
    const std::pair<const char*, const char*> written[] = {
        {"Screen", "Resolution"}, {"Miscellaneous", "Thick lines"}, {"Fuzz added section", "Value"},
        {"Label style", "Size"}};
    const char* const values[] = {"120", "true", "-7", "11"};
    for (size_t i = 0; i < 4; ++i)
        if (after.Get(written[i].first, written[i].second) != std::optional<std::string>(values[i]))
            __builtin_trap();
    for (size_t i = 0; i < keys.size(); ++i) {
        bool isWritten = false;
        for (const auto& [s, k] : written)
            isWritten = isWritten || (EqualsNoCase(keys[i].first, s) && EqualsNoCase(keys[i].second, k));
        if (!isWritten && after.Get(keys[i].first, keys[i].second) != was[i])
            __builtin_trap();
    }
    // Lines that no write touched are kept: at most one line per write plus
    // a new section's header and blank line are added, none is dropped.
    if (after.Lines().size() < before.Lines().size() || after.Lines().size() > before.Lines().size() + 12)
        __builtin_trap();

    SetPreferenceDefaults(Prefs, 0, 96);
    ReadPreferences();
    if (Prefs.screenResolution != 120 || Prefs.thickLines != 1 || Prefs.labelStyle.pointSize != 11)
        __builtin_trap();

    std::remove(path.c_str());
    std::remove((path + ".tmp").c_str());
    IniFileName = savedName;
    IniNameFromSwitch = savedSwitch;
    return 0;
}
