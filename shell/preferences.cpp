/*
 * Moves the one preferences record, Prefs, between memory and an INI file. SetPreferenceDefaults
 * should run before ReadPreferences, because several reads fall back on the value a field already
 * holds, and the font list must be filled by then, because faces are turned into indices. Reading
 * and writing first let SelectNetworkIniPath redirect the file, then open a batch on the path from
 * IniFilePath. Missing switches, fonts and unit words set Prefs.dirty, the sign that the file
 * should be written. SaveWindowStates looks after the two maximizing settings, which
 * WritePreferences leaves out.
 */
#include "shell/preferences.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "model/messages.h"
#include "platform/locale.h"
#include "render/text_styles.h"
#include "shell/ini_profile.h"

namespace vistrel {

Preferences Prefs;
std::string IniFileName = kDefaultIniFileName;
bool IniNameFromSwitch = false;
std::string NetworkIniRoot;
std::string ProductTitle;
std::string VersionText;

namespace {

// Passed as the default of a read, it marks a missing key, so a key whose text is exactly "None"
// counts as missing too. The script tool folder also uses it as the written form of "no folder".
constexpr const char* kNone = "None";
const char* const kBoolTexts[2] = {"false", "true"};

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Makes missing parents first by calling itself on the part before the last slash. The result of
// that call is ignored, since the mkdir for the full path fails anyway if a parent could not be
// made.
bool MakeFolder(const std::string& path)
{
    if (path.empty())
        return false;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        MakeFolder(path.substr(0, slash));
    // Mode 0700 keeps the folder to its owner. EEXIST counts as success because another process
    // may have made the folder since the stat above.
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// The path is worked out anew for each access, so a change of IniFileName takes effect at once,
// but a surrounding ProfileBatch was opened on the path of its own start.
std::string Profile(const char* section, const char* key, const char* defaultValue, size_t max = 255)
{
    return GetPrivateProfileString(section, key, defaultValue, IniFilePath(), max);
}

int32_t ProfileInt(const char* section, const char* key, int32_t defaultValue)
{
    return GetPrivateProfileInt(section, key, defaultValue, IniFilePath());
}

bool Write(const char* section, const char* key, const std::string& value)
{
    return WritePrivateProfileString(section, key, value, IniFilePath());
}

std::string TrimBlanks(std::string_view s)
{
    size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos)
        return {};
    size_t e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

// Limits instead of wrapping: 40000 in the file becomes 32767, where a bare cast would give
// -25536.
int16_t ClampedInt16(int32_t v)
{
    return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// Faces are compared without case. One that is not in the list gives the default font, and unlike
// a missing Font key this does not set dirty.
int16_t FontIndexOfFace(const std::string& face)
{
    for (size_t i = 0; i < FontList.size() && i < static_cast<size_t>(FontCount); ++i)
        if (EqualsNoCase(FontList[i].logFont.lfFaceName, face))
            return static_cast<int16_t>(i);
    return DefaultFontIndex;
}

bool FileOpens(const std::string& path)
{
    // The file type is tested before opening, as opening a folder for reading can succeed and
    // opening a named pipe can block.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    std::ifstream in(path, std::ios::binary);
    return static_cast<bool>(in);
}

bool FolderExists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The bit is a position, so 2 stands for mask 4, and the other bits are left alone. These
// positions must agree with the spo masks that WritePreferences tests, or an option would be saved
// under another's key.
void ReadScriptPrintOption(const char* key, int bit, bool defaultValue)
{
    uint8_t v = 0;
    ReadBoolSetting("Script print options", key, defaultValue, v);
    if (v)
        Prefs.scriptPrintOptions = static_cast<uint8_t>(Prefs.scriptPrintOptions | (1u << bit));
    else
        Prefs.scriptPrintOptions = static_cast<uint8_t>(Prefs.scriptPrintOptions & ~(1u << bit));
}

// Reads a unit or precision word; a text that matches none keeps the value
// and marks the record for writing.
template <typename T>
void ReadChoiceInto(const char* key, int32_t firstStringId, int count, T& destination)
{
    // The position of the matching string is itself the stored value, so the order of the string
    // resources must follow the values of T. WriteChoice relies on the same order.
    int i = ReadChoiceSetting("Measures", key, firstStringId, count);
    if (i < 0)
        Prefs.dirty = 1;
    else
        destination = static_cast<T>(i);
}

bool WriteChoice(const char* key, int32_t firstStringId, int count, int value)
{
    // A value outside the list is written as the first choice. A distance precision of 2 writes
    // string 1136 + 2 = 1138, and reading finds that text at position 2 again.
    if (value < 0 || value >= count)
        value = 0;
    return Write("Measures", key, ResString(firstStringId + value));
}

} // namespace

// A variable that is set but empty counts as unset; without HOME the folder lies under the current
// directory. A failure to create it is not reported, and the path is returned all the same.
std::string ConfigFolder(bool create)
{
    std::string base = Env("XDG_CONFIG_HOME");
    if (base.empty()) {
        std::string home = Env("HOME");
        base = (home.empty() ? std::string(".") : home) + "/.config";
    }
    std::string folder = base + "/vistrel";
    if (create)
        MakeFolder(folder);
    return folder;
}

std::string IniFilePath()
{
    // A name containing a slash is used as given even when the switch flag is off. For a bare name
    // the configuration folder is created here, on reads as well as writes.
    if (IniNameFromSwitch || IniFileName.find('/') != std::string::npos)
        return IniFileName;
    return ConfigFolder(true) + "/" + IniFileName;
}

void SetPreferenceFlagDefaults(Preferences& prefs)
{
    prefs.largePresentationText = 0;
    prefs.graphMenuEnabled = prefs.constructMenuEnabled = prefs.transformMenuEnabled = prefs.measureMenuEnabled = 1;
    prefs.locusSamples = 40;
    prefs.pointLocusPrintQuality = 10;
    prefs.mathematicalFormat = 1;
    prefs.hasScriptToolFolder = 0;
    prefs.scriptToolFolder.clear();
    prefs.showScriptToolComments = 1;
}

void SetPreferenceDefaults(Preferences& prefs, int16_t defaultFont, int16_t screenResolution)
{
    // Wipes the whole record, including dirty, noPrefsSwitch and noMorePrefsSwitch, so anything
    // taken from the command line has to be stored after this call.
    prefs = Preferences{};
    prefs.screenResolution = screenResolution;
    const std::optional<bool> metric = GetLocaleSettings().metric;
    // Inches only when the locale says outright that it is not metric; an unknown locale gives
    // centimetres.
    prefs.units.distanceUnit = !metric.has_value() || *metric ? duCentimetres : duInches;
    prefs.units.distancePrecision = 2;
    prefs.units.calcPrecision = 2;
    prefs.units.angleUnit = auDegrees;
    prefs.units.anglePrecision = 0;
    prefs.labelStyle = {0, defaultFont, 8};
    prefs.defaultStyle = prefs.labelStyle;
    prefs.titleStyle = {0, defaultFont, 10};
    prefs.measureStyle = {0, defaultFont, 9};
    // Order matters from here: these four copy measureStyle, which must be complete, and
    // largeStyle then copies the script style before its size is raised to 16.
    prefs.tableStyle = prefs.scriptStyleScreen = prefs.scriptStylePrinter = prefs.statusPanelStyle = prefs.measureStyle;
    prefs.largeStyle = prefs.scriptStyleScreen;
    prefs.largeStyle.pointSize = 16;
    SetPreferenceFlagDefaults(prefs);
    prefs.traceBufferObjects = 500;
    prefs.includeSolidArrowheads = 1;
    prefs.includeTracedArrowheads = 0;
    prefs.startupMaximized = 1;
    prefs.maximizeDravels = 1;
    prefs.maximizeNewDravel = 1;
    prefs.scriptPrintOptions = spoTitle | spoComments;
}

// Applies only with a network root, G naming one of the two groups and D set. With root "/net", G
// "students" and D "u7" the file is "/net/students/u7/ZELMARTH.INI"; the group keeps the spelling
// of G. When it applies, it also replaces a name given by the switch.
void SelectNetworkIniPath(bool forWriting)
{
    if (NetworkIniRoot.empty())
        return;
    const std::string g = Env("G");
    if (!EqualsNoCase(g, "STUDENTS") && !EqualsNoCase(g, "TEACHERS"))
        return;
    const char* d = std::getenv("D");
    if (!d)
        return;
    const std::string folder = NetworkIniRoot + "/" + g + "/" + d;
    const std::string path = folder + "/" + kDefaultIniFileName;
    // Reading needs the file itself, while for writing its folder is enough, so the first save can
    // create the file. The flag makes IniFilePath use the full path unchanged, and the choice
    // holds for later calls, SaveWindowStates included.
    if (FileOpens(path) || (forWriting && FolderExists(folder))) {
        IniFileName = path;
        IniNameFromSwitch = true;
    }
}

void ReadBoolSetting(const char* section, const char* key, bool defaultValue, uint8_t& destination)
{
    const std::string v = Profile(section, key, kNone);
    if (v == kNone) {
        destination = defaultValue ? 1 : 0;
        // The program's own record is marked even when the destination is some other variable, as
        // in SaveWindowStates.
        Prefs.dirty = 1;
        return;
    }
    destination = EqualsNoCase(v, "true") ? 1 : 0;
}

void ReadTextStyleSetting(const char* section, TextStyle& style)
{
    const std::string face = Profile(section, "Font", kNone, 31);
    if (face == kNone) {
        style.fontIndex = DefaultFontIndex;
        Prefs.dirty = 1;
    } else {
        style.fontIndex = FontIndexOfFace(face);
    }
    int32_t size = ProfileInt(section, "Size", style.pointSize);
    // The style's present size is the default for a missing key. A size outside 1 to 1022 becomes
    // 10 instead of the nearest limit, so 0 and 5000 both give 10. Missing Size or Style keys do
    // not set dirty.
    style.pointSize = static_cast<int16_t>(size < 1 || size > 1022 ? 10 : size);
    style.styleBits = ClampedInt16(ProfileInt(section, "Style", 0));
}

int ReadChoiceSetting(const char* section, const char* key, int32_t firstStringId, int count)
{
    const std::string v = TrimBlanks(Profile(section, key, ""));
    for (int i = 0; i < count; ++i)
        if (EqualsNoCase(v, TrimBlanks(ResString(firstStringId + i))))
            return i;
    return -1;
}

void ReadPreferences()
{
    SelectNetworkIniPath(false);
    // Opened only after the network rule has run, because the batch takes its path here and the
    // reads below ask for the same one.
    const ProfileBatch batch(IniFilePath());
    Preferences& p = Prefs;
    ReadTextStyleSetting("Default style", p.defaultStyle);
    ReadTextStyleSetting("Label style", p.labelStyle);
    ReadTextStyleSetting("Title style", p.titleStyle);
    ReadTextStyleSetting("Measure style", p.measureStyle);
    ReadTextStyleSetting("Table style", p.tableStyle);
    ReadTextStyleSetting("Script style (screen)", p.scriptStyleScreen);
    ReadTextStyleSetting("Large style (scripts, axes)", p.largeStyle);
    ReadTextStyleSetting("Script style (printer)", p.scriptStylePrinter);
    ReadTextStyleSetting("Status panel style", p.statusPanelStyle);

    int32_t width = ProfileInt("Status panel style", "Width", 100);
    // Out of range means back to 100, not to the nearest limit.
    p.statusPanelWidth = static_cast<int16_t>(width < 0 || width > 1000 ? 100 : width);
    int32_t indent = ProfileInt("Status panel style", "Indent", 5);
    // The indent is checked against the width just read, so the width has to come first: with
    // width 50, an indent of 60 is replaced by 5.
    p.statusPanelIndent = static_cast<int16_t>(indent < 0 || indent > p.statusPanelWidth ? 5 : indent);

    ReadBoolSetting("AutoShow Labels", "Points", false, p.autoLabelPoints);
    ReadBoolSetting("AutoShow Labels", "Circles", false, p.autoLabelCircles);
    ReadBoolSetting("AutoShow Labels", "Straight objects", false, p.autoLabelStraights);

    ReadChoiceInto("Distance unit", 1056, 3, p.units.distanceUnit);
    // The three precisions share one run of four strings, so each is stored as 0 to 3.
    ReadChoiceInto("Distance precision", 1136, 4, p.units.distancePrecision);
    ReadChoiceInto("Angle unit", 1072, 3, p.units.angleUnit);
    ReadChoiceInto("Angle precision", 1136, 4, p.units.anglePrecision);
    ReadChoiceInto("Calculation precision", 1136, 4, p.units.calcPrecision);
    ReadBoolSetting("Measures", "Mathematical format", true, p.mathematicalFormat);

    p.screenResolution = ClampedInt16(ProfileInt("Screen", "Resolution", p.screenResolution));
    if (p.screenResolution < 1)
        p.screenResolution = 96;  // a unit conversion divides by it
    // A negative buffer size becomes 0; the missing key keeps the size set by the defaults.
    p.traceBufferObjects = ClampedInt16(ProfileInt("Tracing", "Buffer size (# of objects)", p.traceBufferObjects));
    if (p.traceBufferObjects < 0)
        p.traceBufferObjects = 0;
    p.locusSamples = ClampedInt16(ProfileInt("Tracing", "Locus size (# of samples)", 40));

    ReadBoolSetting("Printing & Clipboard", "Include solid arrowheads", true, p.includeSolidArrowheads);
    ReadBoolSetting("Printing & Clipboard", "Include traced arrowheads", false, p.includeTracedArrowheads);
    int32_t quality = ProfileInt("Printing & Clipboard", "Point locus print quality (1-100)", 10);
    // Here the nearest limit is taken: 0 becomes 1 and 250 becomes 100.
    p.pointLocusPrintQuality = static_cast<int16_t>(quality < 1 ? 1 : quality > 100 ? 100 : quality);

    p.scriptDelay = ClampedInt16(ProfileInt("Scripts", "Delay", p.scriptDelay));
    // The folder is a path of a case-sensitive file system: kept as written.
    std::string folder = Profile("Scripts", "Script tool folder", "", kScriptToolFolderLimit);
    // "None" in any case means no folder, which is what WritePreferences stores when the flag is
    // off, so the absence of a folder survives a save and a reload.
    p.hasScriptToolFolder = !folder.empty() && !EqualsNoCase(folder, kNone);
    p.scriptToolFolder = p.hasScriptToolFolder ? folder : std::string();
    ReadBoolSetting("Scripts", "Show script tool comments", true, p.showScriptToolComments);
    p.newScriptWindowWidth = ClampedInt16(ProfileInt("Scripts", "Width of new script windows", 200));

    ReadScriptPrintOption("Include title", 0, true);
    ReadScriptPrintOption("Include comments", 1, true);
    ReadScriptPrintOption("Include object formats", 2, false);
    ReadScriptPrintOption("Include extra space", 3, false);

    ReadBoolSetting("Menu enabling options", "Construct menu", true, p.constructMenuEnabled);
    ReadBoolSetting("Menu enabling options", "Transform menu", true, p.transformMenuEnabled);
    ReadBoolSetting("Menu enabling options", "Measure menu", true, p.measureMenuEnabled);
    ReadBoolSetting("Menu enabling options", "Graph menu", true, p.graphMenuEnabled);

    ReadBoolSetting("Miscellaneous", "StartupMaximized", true, p.startupMaximized);
    ReadBoolSetting("Miscellaneous", "Maximize Draveles", true, p.maximizeDravels);
    // The running state starts from the stored setting; SaveWindowStates compares the two again at
    // exit.
    p.maximizeNewDravel = p.maximizeDravels;
    ReadBoolSetting("Miscellaneous", "Large script, calculator & axis text for presentations", false,
                    p.largePresentationText);
    ReadBoolSetting("Miscellaneous", "Thick lines", false, p.thickLines);
    ReadBoolSetting("Miscellaneous", "\"More Prefs\" protection", false, p.morePrefsProtection);
    ReadBoolSetting("Miscellaneous", "\"Prefs\" protection", false, p.prefsProtection);
    ReadBoolSetting("Miscellaneous", "Constant animation speed", false, p.constantAnimationSpeed);
}

bool WriteBoolSetting(const char* section, const char* key, bool value)
{
    return Write(section, key, kBoolTexts[value ? 1 : 0]);
}

bool WriteIntSetting(const char* section, const char* key, int32_t value)
{
    return Write(section, key, std::to_string(value));
}

bool WriteTextStyleSetting(const char* section, const TextStyle& style)
{
    // An index past the fonts leaves the Font key untouched, and size and style are still written.
    // A negative index writes the first font's face.
    if (style.fontIndex < FontCount && !FontList.empty()) {
        const size_t i = style.fontIndex < 0 ? 0 : static_cast<size_t>(style.fontIndex);
        if (i < FontList.size() && !Write(section, "Font", FontList[i].logFont.lfFaceName))
            return false;
    }
    return WriteIntSetting(section, "Size", style.pointSize) && WriteIntSetting(section, "Style", style.styleBits);
}

// A chain that stops at the first failed write, in which case Commit is not reached and the result
// is false. A new preference needs a line here and one in ReadPreferences with the same section
// and key text. Prefs.dirty is left as it is, so clearing it is up to the caller.
bool WritePreferences()
{
    // Run again with writing allowed, since at reading time the per-user file may not have existed
    // yet while its folder did.
    SelectNetworkIniPath(true);
    ProfileBatch batch(IniFilePath());
    const Preferences& p = Prefs;
    return WriteTextStyleSetting("Label style", p.labelStyle) && WriteTextStyleSetting("Title style", p.titleStyle) &&
           WriteTextStyleSetting("Measure style", p.measureStyle) &&
           WriteTextStyleSetting("Table style", p.tableStyle) &&
           WriteTextStyleSetting("Script style (screen)", p.scriptStyleScreen) &&
           WriteTextStyleSetting("Large style (scripts, axes)", p.largeStyle) &&
           WriteTextStyleSetting("Script style (printer)", p.scriptStylePrinter) &&
           WriteTextStyleSetting("Status panel style", p.statusPanelStyle) &&
           WriteTextStyleSetting("Default style", p.defaultStyle) &&
           WriteIntSetting("Status panel style", "Width", p.statusPanelWidth) &&
           WriteIntSetting("Status panel style", "Indent", p.statusPanelIndent) &&
           WriteBoolSetting("AutoShow Labels", "Points", p.autoLabelPoints) &&
           WriteBoolSetting("AutoShow Labels", "Circles", p.autoLabelCircles) &&
           WriteBoolSetting("AutoShow Labels", "Straight objects", p.autoLabelStraights) &&
           WriteChoice("Distance unit", 1056, 3, p.units.distanceUnit) &&
           WriteChoice("Distance precision", 1136, 4, p.units.distancePrecision) &&
           WriteChoice("Angle unit", 1072, 3, p.units.angleUnit) &&
           WriteChoice("Angle precision", 1136, 4, p.units.anglePrecision) &&
           WriteChoice("Calculation precision", 1136, 4, p.units.calcPrecision) &&
           WriteBoolSetting("Measures", "Mathematical format", p.mathematicalFormat) &&
           WriteIntSetting("Screen", "Resolution", p.screenResolution) &&
           WriteIntSetting("Tracing", "Buffer size (# of objects)", p.traceBufferObjects) &&
           WriteIntSetting("Tracing", "Locus size (# of samples)", p.locusSamples) &&
           WriteBoolSetting("Printing & Clipboard", "Include solid arrowheads", p.includeSolidArrowheads) &&
           WriteBoolSetting("Printing & Clipboard", "Include traced arrowheads", p.includeTracedArrowheads) &&
           WriteIntSetting("Printing & Clipboard", "Point locus print quality (1-100)", p.pointLocusPrintQuality) &&
           WriteIntSetting("Scripts", "Delay", p.scriptDelay) &&
           Write("Scripts", "Script tool folder", p.hasScriptToolFolder ? p.scriptToolFolder : std::string(kNone)) &&
           WriteBoolSetting("Scripts", "Show script tool comments", p.showScriptToolComments) &&
           WriteIntSetting("Scripts", "Width of new script windows", p.newScriptWindowWidth) &&
           WriteBoolSetting("Script print options", "Include title", p.scriptPrintOptions & spoTitle) &&
           WriteBoolSetting("Script print options", "Include comments", p.scriptPrintOptions & spoComments) &&
           WriteBoolSetting("Script print options", "Include object formats", p.scriptPrintOptions & spoObjectFormats) &&
           WriteBoolSetting("Script print options", "Include extra space", p.scriptPrintOptions & spoExtraSpace) &&
           WriteBoolSetting("Menu enabling options", "Construct menu", p.constructMenuEnabled) &&
           WriteBoolSetting("Menu enabling options", "Transform menu", p.transformMenuEnabled) &&
           WriteBoolSetting("Menu enabling options", "Measure menu", p.measureMenuEnabled) &&
           WriteBoolSetting("Menu enabling options", "Graph menu", p.graphMenuEnabled) &&
           WriteBoolSetting("Miscellaneous", "Large script, calculator & axis text for presentations",
                            p.largePresentationText) &&
           WriteBoolSetting("Miscellaneous", "Thick lines", p.thickLines) &&
           WriteBoolSetting("Miscellaneous", "\"Prefs\" protection", p.prefsProtection) &&
           WriteBoolSetting("Miscellaneous", "\"More Prefs\" protection", p.morePrefsProtection) &&
           WriteBoolSetting("Miscellaneous", "Constant animation speed", p.constantAnimationSpeed) &&
           batch.Commit();
}

// Lets a setting follow the window only after two exits in the same state. With setting and last
// exit both true, a first exit not maximized only records false as the last state; a second one
// finds that record equal to the present state and turns the setting to false as well.
bool SaveWindowStates()
{
    struct State {
        const char* lastKey;
        uint8_t current;
        // A pointer, so that the change reaches Prefs as well as the file.
        uint8_t* setting;
        const char* settingKey;
    };
    const State states[2] = {
        {"Application was maximized on exit", Prefs.applicationWasMaximized, &Prefs.startupMaximized, "StartupMaximized"},
        {"Dravel was maximized on exit", Prefs.maximizeNewDravel, &Prefs.maximizeDravels, "Maximize Draveles"},
    };
    ProfileBatch batch(IniFilePath());
    auto missing = [](const char* key) { return Profile("Miscellaneous", key, kNone) == kNone; };
    for (const State& s : states) {
        // A key still missing is written with the value it already stands for, or every
        // later start would find it missing and write the whole file again at exit.
        const bool lastMissing = missing(s.lastKey);
        const bool settingMissing = missing(s.settingKey);
        uint8_t last = 0;
        ReadBoolSetting("Miscellaneous", s.lastKey, true, last);
        // The state differs from the last exit, or none was recorded: only the record is renewed,
        // and the setting waits for the next exit.
        if ((last != 0) != (s.current != 0) || lastMissing) {
            if (!WriteBoolSetting("Miscellaneous", s.lastKey, s.current))
                return false;
        } else if ((s.current != 0) != (*s.setting != 0)) {
            *s.setting = s.current ? 1 : 0;
            if (!WriteBoolSetting("Miscellaneous", s.settingKey, *s.setting))
                return false;
            // The setting's key has just been written, so the check for a missing one below is not
            // needed.
            continue;
        }
        // Also reached after a changed last state, so a missing setting key is filled in on that
        // path too.
        if (settingMissing && !WriteBoolSetting("Miscellaneous", s.settingKey, *s.setting))
            return false;
    }
    // The early returns above skip this, so success is reported only when both states went through
    // and the batch was committed.
    return batch.Commit();
}

// Both texts are empty until this has run, so it has to come before the frame's title is built
// from them.
void QueryVersionResource()
{
    // The program carries its version in the build, not in a resource.
    VersionText = "1.0";
    ProductTitle = "The Quorran's Vistrel";
}

} // namespace vistrel
