#pragma once
// The script-tool menu: the script files of the folder tree the preferences
// name (one popup per folder that holds scripts) and the scripts of the open
// script windows. The tree is walked in idle time, one directory entry per
// step: a count pass compares what it meets with the built menu, and only a
// change starts a build pass, which reads each file's name. Choosing an item
// makes its script the current tool and starts it in the active drawing;
// with Shift the script opens as a document instead.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen_types.h"
#include "platform/service.h"
#include "shell/menu_model.h"

namespace vistrel {

struct Dravel;
struct Script;

enum ScriptToolEntryKind : uint8_t {
    ekScriptFile = 0,
    ekScriptWindow = 2,
};

struct ScriptToolMenuEntry {
    int32_t commandId = 0;     // 0: the file could not be read, no item
    Menu* menu = nullptr;      // the popup that holds the item
    uint8_t kind = ekScriptFile;
    std::string path;          // ekScriptFile: the file's full path (file-system bytes)
    Script* script = nullptr;  // ekScriptWindow
};

// What the menu needs of the window system.
struct ScriptToolMenuServices {
    // Shows the popup at a screen point and sends the chosen command to the
    // frame before it returns.
    Service<void(Menu& popup, POINT screen)> trackPopup{"trackPopup"};
    // The scripts of the script windows, topmost first.
    Service<std::vector<Script*>()> scriptWindows{"scriptWindows"};
    // The first line of a script window's comment, else its caption (GBK).
    Service<std::string(Script* script)> scriptWindowText{"scriptWindowText"};
    Service<void(Script* script)> activateScriptWindow{"activateScriptWindow"};
    // Opens a script file in a new window; true when it was read.
    Service<bool(const std::string& path)> openScriptDocument{"openScriptDocument"};
    // The active document window exists and is not a drawing window.
    Service<bool()> activeDocumentIsScript{"activeDocumentIsScript"};
    // The folder dialog (183) starting at the text; the chosen folder or nothing.
    Service<std::optional<std::string>(const std::string& initial)> chooseFolder{"chooseFolder"};
    // A point of a drawing's tools palette on the screen.
    Service<POINT(const Dravel* dravel, POINT client)> paletteToScreen{"paletteToScreen"};
};
ScriptToolMenuServices& GetScriptToolMenuServices();

constexpr int kScriptToolFileLimit = 350;
constexpr int kScriptToolWindowLimit = 50;
constexpr int kScriptToolScanDepth = 5;
constexpr int32_t kFirstScriptToolCommand = 1002;
// Every id that 350 files and 50 windows can take is routed to the menu.
constexpr int32_t kLastScriptToolCommand = kFirstScriptToolCommand + kScriptToolFileLimit + kScriptToolWindowLimit - 1;
constexpr int32_t kScriptToolTitleCommand = 41;
constexpr int32_t cmScriptToolComments = 1000;
constexpr int32_t cmScriptToolFolder = 1001;
constexpr uint32_t kScriptToolRescanTicks = 600000;

enum ScriptToolScanStateValue : uint8_t {
    ssWaiting = 0,
    ssCounting = 1,
    ssCounted = 2,
    ssBuilding = 3,
};

// Module state.
extern Script* CurrentToolScript;
extern int16_t CurrentToolEntry;
extern std::vector<ScriptToolMenuEntry> ScriptToolMenuEntries;  // 1-based through EntryAt
extern int16_t ScriptToolEntryCount;
extern std::vector<MenuHandle> ScriptToolPopups;               // 1-based: [0] unused
extern int16_t ScriptToolPopupCount;
extern int16_t ScriptToolRootMenu;
extern int32_t NextScriptToolCommand;
extern uint8_t ScriptToolScanState;
extern uint32_t ScriptToolScanDue;
extern uint8_t ScriptToolMenuOpenMode;
extern Menu* ScriptToolMenuTracked;
extern uint8_t ScriptToolShown;

void InitScriptToolMenu();
// One step of the folder walk; true while the scan has more to do.
bool ScanScriptToolFolderStep();
void ResetScriptToolMenu(bool force);
void FreeScriptToolMenu();

// What the palette reports when the menu gave no choice.
enum ScriptToolMenuOutcome : int {
    smoNoMemory = 1,
    smoEmpty = 2,
    smoNoEffect = 3,
    smoOpened = 4,
    smoFileGone = 5,
    smoFolderGone = 6,
    smoUnreadable = 7,
};
bool ShowScriptToolMenu(POINT screen, bool shift, bool ctrl, int& outcome);
void OnScriptToolMenuCommand(int32_t id);

bool IsInScriptToolFolder(const std::string& path);
void ForgetCurrentTool();
// A script about to be freed stops being the tool.
void ScriptClosing(Script* script);
void ShowToolScript();
std::string GetScriptToolName();
bool ScriptToolFolderPresent();
// The folder dialog; true when a folder was chosen.
bool ChooseScriptToolFolder(uint8_t& hasFolder, std::string& folder);
// The palettes of the drawings show the seventh button or not.
void UpdateToolCounts(bool shown);

// The entry with a 1-based number; nullptr outside.
ScriptToolMenuEntry* EntryAt(int n);

} // namespace vistrel
