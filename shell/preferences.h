#pragma once
// The application's preferences: one record, read from the private INI file
// at start-up and written back at exit when something changed or a key was
// missing. Also the rules that choose the INI file, the window-state keys
// kept between runs and the version texts of the frame's title.
#include <cstdint>
#include <string>

#include "model/text_style.h"
#include "model/unit_settings.h"
#include "scripts/script_listing.h"

namespace vistrel {

// Preferences.scriptPrintOptions holds ScriptPrintOption bits (scripts/script_listing.h).

constexpr size_t kScriptToolFolderLimit = 79;

struct Preferences {
    int16_t scriptDelay = 1500;
    int16_t screenResolution = 96;
    uint8_t dirty = 0;
    uint8_t autoLabelPoints = 0;
    uint8_t autoLabelStraights = 0;
    uint8_t autoLabelCircles = 0;
    uint8_t morePrefsProtection = 0;
    uint8_t prefsProtection = 0;
    uint8_t noPrefsSwitch = 0;
    uint8_t noMorePrefsSwitch = 0;
    uint8_t startupMaximized = 1;
    uint8_t maximizeDravels = 1;
    uint8_t applicationWasMaximized = 0;
    uint8_t maximizeNewDravel = 1;
    uint8_t constantAnimationSpeed = 0;
    TextStyle scriptStyleScreen;
    TextStyle scriptStylePrinter;
    TextStyle largeStyle;
    TextStyle statusPanelStyle;
    TextStyle defaultStyle;
    TextStyle labelStyle;
    TextStyle measureStyle;
    TextStyle titleStyle;
    TextStyle tableStyle;
    int16_t statusPanelWidth = 100;
    int16_t statusPanelIndent = 5;
    int16_t traceBufferObjects = 500;
    uint8_t includeSolidArrowheads = 1;
    uint8_t includeTracedArrowheads = 0;
    uint8_t scriptPrintOptions = spoTitle | spoComments;
    UnitSettings units;
    uint8_t largePresentationText = 0;
    uint8_t graphMenuEnabled = 1;
    uint8_t constructMenuEnabled = 1;
    uint8_t transformMenuEnabled = 1;
    uint8_t measureMenuEnabled = 1;
    int16_t locusSamples = 40;
    int16_t pointLocusPrintQuality = 10;
    uint8_t mathematicalFormat = 1;
    uint8_t hasScriptToolFolder = 0;
    std::string scriptToolFolder;   // at most kScriptToolFolderLimit bytes, as the file system spells it
    uint8_t scriptToolMenuState = 0;
    uint8_t showScriptToolComments = 1;
    uint8_t thickLines = 0;
    int16_t newScriptWindowWidth = 200;

    friend bool operator==(const Preferences&, const Preferences&) = default;
};

// The record of the running program (the global Prefs of the old code).
extern Preferences Prefs;

// The preferences file. IniFileName is a bare name ("ZELMARTH.INI") that
// lives in the user's configuration folder, unless IniNameFromSwitch is set:
// then "-P" gave it and it is used as given.
extern std::string IniFileName;
extern bool IniNameFromSwitch;
constexpr const char* kDefaultIniFileName = "ZELMARTH.INI";

// Root folder of the per-user network files ("H:" of the classroom networks);
// empty switches the per-user rule off. Set from VISTREL_NETWORK_ROOT.
extern std::string NetworkIniRoot;

// The user's configuration folder: $XDG_CONFIG_HOME/vistrel, else
// $HOME/.config/vistrel (created when create is set).
std::string ConfigFolder(bool create);
// The path the profile functions use for IniFileName.
std::string IniFilePath();

// The defaults that the start-up stores before reading (every field of the
// table, the units from the locale, text styles on defaultFont).
void SetPreferenceDefaults(Preferences& prefs, int16_t defaultFont, int16_t screenResolution);
void SetPreferenceFlagDefaults(Preferences& prefs);

// May replace IniFileName by the per-user file (see the rule in the code).
void SelectNetworkIniPath(bool forWriting);

void ReadPreferences();
bool WritePreferences();
bool SaveWindowStates();

// "true" in any case is true, any other text false; a missing key gives the
// default and sets dirty.
void ReadBoolSetting(const char* section, const char* key, bool defaultValue, uint8_t& destination);
void ReadTextStyleSetting(const char* section, TextStyle& style);
// Index of the INI text among strings first .. first + count - 1 (compared
// without case and without the blanks around them); -1 when none matches.
int ReadChoiceSetting(const char* section, const char* key, int32_t firstStringId, int count);
bool WriteTextStyleSetting(const char* section, const TextStyle& style);
bool WriteIntSetting(const char* section, const char* key, int32_t value);
bool WriteBoolSetting(const char* section, const char* key, bool value);

// The frame's title and the version text.
extern std::string ProductTitle;
extern std::string VersionText;
void QueryVersionResource();

} // namespace vistrel
