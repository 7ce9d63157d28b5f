/*
 * Keeps a menu of scripts in step with a folder tree and turns a choice from it into the running
 * tool or an open document. ScanScriptToolFolderStep moves through waiting, counting, counted and
 * building; ShowScriptToolMenu hurries the same walk when no menu stands yet, adds the script
 * windows, tracks the popup and takes its additions out again. The choice arrives in
 * OnScriptToolMenuCommand while the popup is still tracked, and its result travels back in
 * PendingOutcome. Entries, popups and the current tool's number depend on one another, so
 * FreeScriptToolMenu drops them together.
 */
#include "shell/script_tool_menu.h"

#include <filesystem>
#include <new>
#include <system_error>

#include "commands/commands_services.h"
#include "commands/tools_palette.h"
#include "model/dravel.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/services_hooks.h"
#include "model/shell_hooks.h"
#include "platform/text_encoding.h"
#include "scripts/script_file.h"
#include "scripts/script_record.h"
#include "shell/app_globals.h"
#include "shell/interaction_modes.h"
#include "shell/preferences.h"
#include "shell/script_tool.h"
#include "shell/status_prompt.h"

namespace vistrel {

VISTREL_SERVICE_TABLE(ScriptToolMenuServices, GetScriptToolMenuServices)

Script* CurrentToolScript = nullptr;
// 1-based index into ScriptToolMenuEntries, 0 for no tool; a number above ScriptToolEntryCount
// names a script window's entry.
int16_t CurrentToolEntry = 0;
std::vector<ScriptToolMenuEntry> ScriptToolMenuEntries;
int16_t ScriptToolEntryCount = 0;
std::vector<MenuHandle> ScriptToolPopups;
int16_t ScriptToolPopupCount = 0;
int16_t ScriptToolRootMenu = 0;
int32_t NextScriptToolCommand = kFirstScriptToolCommand;
uint8_t ScriptToolScanState = ssWaiting;
// Tick after which a waiting scan starts again; 0 means at the next step.
uint32_t ScriptToolScanDue = 0;
uint8_t ScriptToolMenuOpenMode = 0;
Menu* ScriptToolMenuTracked = nullptr;
uint8_t ScriptToolShown = 0;

namespace {

namespace fs = std::filesystem;

constexpr int32_t kScanPromptText = 3401;
constexpr int32_t kMenuTitleText = 3403;
constexpr int32_t kOpenMenuTitleText = 3404;
constexpr int32_t kChoosePromptText = 3405;
constexpr int32_t kCommentsItemText = 3413;
constexpr int32_t kFolderItemText = 3414;
constexpr int kMenuItemHeight = 19;
// The folder walk keeps each level's path whole; a path the file system
// cannot take further is not entered.
constexpr size_t kScanPathLimit = 4095;

// One level of the walk. popup is 0 while the folder has shown no script, -1 once the count pass
// knows it needs a popup, and the popup's index in the build pass. findCount numbers the steps in
// this folder: the first opens search, later ones advance it.
struct ScanFrame {
    std::string path;
    int popup = 0;
    int findCount = 0;
    fs::directory_iterator search;
};

struct FoundEntry {
    int kind = -1;   // -1 nothing, 0 a file, 1 a folder
    std::string path;
    bool script = false;
};

// Indexed by depth: the chosen folder is level 1, and depth 0 means that no walk is under way.
ScanFrame ScanFrames[kScriptToolScanDepth + 1];
int ScriptToolScanDepth = 0;
int ScanFilesCounted = 0;
int ScanPopupsNeeded = 0;
int ScanFilesAdded = 0;
// Cleared when the tree turns out larger than the count pass found; EndBuild then asks for a new
// scan without the usual wait.
bool ScanComplete = false;
bool ScanUnchanged = false;
int WindowEntryCount = 0;
// Set by OnScriptToolMenuCommand during tracking and read by ShowScriptToolMenu afterwards,
// because trackPopup returns nothing.
int PendingOutcome = 0;

ScriptToolMenuServices& W() { return GetScriptToolMenuServices(); }

bool FolderSet() { return Prefs.hasScriptToolFolder != 0 && !Prefs.scriptToolFolder.empty(); }

Menu* RootPopup()
{
    return ScriptToolRootMenu > 0 && ScriptToolRootMenu < static_cast<int>(ScriptToolPopups.size())
               ? ScriptToolPopups[static_cast<size_t>(ScriptToolRootMenu)].get()
               : nullptr;
}

bool IsScriptName(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string end = path.substr(path.size() - 4);
    for (char& c : end)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return end == ".QDS";
}

// The name of a folder's popup: its last part, every letter after the first in lower case.
std::string FolderItemText(const std::string& path)
{
    std::string name = fs::path(path).filename().string();
    // A path that ends in a separator has an empty last part, so the whole path serves as the
    // name.
    if (name.empty())
        name = path;
    std::string text = FileNameText(name);
    bool first = true;
    for (size_t i = 0; i < text.size();) {
        // The second byte of a GBK character can lie in the A to Z range, so the loop steps by
        // whole characters; changing that byte would make another character. "TOOLS" becomes
        // "Tools".
        const size_t n = GbkCharLength(text, i);
        if (n == 1 && !first && text[i] >= 'A' && text[i] <= 'Z')
            text[i] = static_cast<char>(text[i] + 32);
        first = false;
        i += n;
    }
    return text;
}

// One directory entry of the frame's folder; false when the folder is finished.
bool NextFolderEntry(ScanFrame& frame, FoundEntry& found)
{
    found = FoundEntry{};
    std::error_code ec;
    // The caller raises findCount before the call, so 1 means the folder has not been opened yet.
    if (frame.findCount == 1)
        frame.search = fs::directory_iterator(frame.path, fs::directory_options::skip_permission_denied, ec);
    else if (frame.search != fs::directory_iterator())
        frame.search.increment(ec);
    // An error ends the folder just as its last entry does, and the walk goes on with the parent.
    if (ec || frame.search == fs::directory_iterator())
        return false;
    const fs::directory_entry& e = *frame.search;
    found.path = e.path().string();
    std::error_code kindError;
    // is_directory follows links, so a linked folder is entered too, and the depth limit keeps a
    // loop of links finite. An entry whose kind cannot be read gives false and is treated as a
    // file.
    if (e.is_directory(kindError)) {
        found.kind = 1;
    } else {
        found.kind = 0;
        found.script = IsScriptName(found.path);
    }
    return true;
}

void EnterFolder(const FoundEntry& found)
{
    // With a limit of 5 the walk reaches four levels below the chosen folder; deeper folders are
    // passed over silently.
    if (ScriptToolScanDepth >= kScriptToolScanDepth || found.path.size() > kScanPathLimit)
        return;
    // The parent's frame keeps its open iterator, so the walk resumes there when this folder ends.
    ++ScriptToolScanDepth;
    ScanFrame& f = ScanFrames[ScriptToolScanDepth];
    f.path = found.path;
    f.popup = 0;
    f.findCount = 0;
    f.search = fs::directory_iterator();
}

void StartFirstFrame()
{
    ScriptToolScanDepth = 1;
    ScanFrame& f = ScanFrames[1];
    f.path = Prefs.scriptToolFolder;
    f.popup = 0;
    f.findCount = 0;
    f.search = fs::directory_iterator();
}

void EndWalk()
{
    // Assigning end iterators closes the directories that a broken-off walk still holds open.
    for (ScanFrame& f : ScanFrames)
        f.search = fs::directory_iterator();
    ScriptToolScanDepth = 0;
}

void StartCountPass()
{
    if (!FolderSet())
        return;
    StartFirstFrame();
    ScanFilesCounted = 0;
    ScanPopupsNeeded = 0;
    ScanUnchanged = true;
}

bool AllocEntries(int count)
{
    try {
        // One slot more than asked, because number 0 stands for no entry: 12 files and room for 50
        // windows make 63 slots, the last numbered 62.
        ScriptToolMenuEntries.assign(static_cast<size_t>(count) + 1, ScriptToolMenuEntry{});
    } catch (const std::bad_alloc&) {
        ScriptToolMenuEntries.clear();
        return false;
    }
    NextScriptToolCommand = kFirstScriptToolCommand;
    return true;
}

bool AllocPopups(int count)
{
    try {
        ScriptToolPopups.assign(static_cast<size_t>(count) + 1, nullptr);
    } catch (const std::bad_alloc&) {
        ScriptToolPopups.clear();
        return false;
    }
    return true;
}

void StartBuildPass()
{
    if (!FolderSet())
        return;
    StartFirstFrame();
    // This also ends the current tool, whose number would otherwise point into freed entries.
    FreeScriptToolMenu();
    ScanFilesAdded = 0;
    // Either both arrays exist afterwards or both are empty, so BeginBuild can test the entries
    // alone.
    if (AllocPopups(ScanPopupsNeeded)) {
        if (!AllocEntries(ScanFilesCounted + kScriptToolWindowLimit))
            ScriptToolPopups.clear();
    }
    ScanComplete = true;
}

void ScheduleNextScan()
{
    ScriptToolScanState = ssWaiting;
    // The sum may wrap past 32 bits; the signed difference taken where the due tick is tested
    // still orders the two.
    ScriptToolScanDue = shell::TickCount() + kScriptToolRescanTicks + static_cast<uint32_t>(NextRandomInteger() / 5000);
}

// true when the walk ended.
bool CountScanStep()
{
    // A step handles one directory entry, or closes a finished folder and returns to its parent. A
    // folder needs a popup if it or a folder below it holds a script. With the single script
    // root/A/B/x.qds, B is marked at the file, A when B ends and the root when A ends, so
    // ScanPopupsNeeded becomes 3.
    ScanFrame& frame = ScanFrames[ScriptToolScanDepth];
    ++frame.findCount;
    FoundEntry found;
    if (!NextFolderEntry(frame, found)) {
        const bool holds = frame.popup == -1;
        frame.search = fs::directory_iterator();
        --ScriptToolScanDepth;
        if (ScriptToolScanDepth == 0) {
            // Files beyond the limit get no entry, so the total is capped before it is compared
            // and used to size the arrays.
            ScanFilesCounted = std::min(ScanFilesCounted, kScriptToolFileLimit);
            // The path test below cannot notice files missing at the end of the walk, but the
            // totals can: with 12 entries built and 11 files met, a build follows.
            if (ScanUnchanged)
                ScanUnchanged = ScanFilesCounted == ScriptToolEntryCount;
            return true;
        }
        ScanFrame& up = ScanFrames[ScriptToolScanDepth];
        if (holds && up.popup == 0) {
            up.popup = -1;
            ++ScanPopupsNeeded;
        }
        return false;
    }
    if (found.kind == 1) {
        EnterFolder(found);
    } else if (found.kind == 0 && found.script) {
        ++ScanFilesCounted;
        if (frame.popup == 0) {
            frame.popup = -1;
            ++ScanPopupsNeeded;
        }
        // Entries are numbered in walk order, so the nth script must have the nth path. A file
        // renamed, added or met in another order counts as a change.
        const ScriptToolMenuEntry* e = EntryAt(ScanFilesCounted);
        if (ScanFilesCounted > ScriptToolEntryCount || !e || e->path != found.path)
            ScanUnchanged = false;
    }
    return false;
}

// Gives the frame the next popup number while the counted total and the array allow it. Otherwise
// popup stays 0, what this step wanted to add gets no item, and ScanComplete records that the tree
// has grown since the count.
void NewScanPopup(ScanFrame& frame)
{
    if (ScriptToolPopupCount < ScanPopupsNeeded &&
        ScriptToolPopupCount + 1 < static_cast<int>(ScriptToolPopups.size())) {
        ++ScriptToolPopupCount;
        ScriptToolPopups[static_cast<size_t>(ScriptToolPopupCount)] = std::make_shared<Menu>();
        frame.popup = ScriptToolPopupCount;
    } else {
        ScanComplete = false;
    }
}

// The index must name a slot already filled; slot 0 and slots not yet reached hold null handles.
Menu& PopupAt(int index) { return *ScriptToolPopups[static_cast<size_t>(index)]; }

// The entry must already hold its path. An unreadable file uses up no id, so ids and entry numbers
// drift apart: if file 2 of 3 cannot be read, entry 3 gets id 1003. EntryNumberOfCommand therefore
// searches instead of subtracting.
void AppendScriptFileEntry(int popup, int entryNumber)
{
    ScriptToolMenuEntry& e = ScriptToolMenuEntries[static_cast<size_t>(entryNumber)];
    ScriptReadOutput out;
    if (OpenScriptFile(e.path, false, srmName, out) != 0)
        return;   // an unreadable file keeps its number but offers nothing
    Menu& m = PopupAt(popup);
    MenuItem item;
    item.id = NextScriptToolCommand;
    item.text = out.name.empty() ? FolderItemText(e.path) : out.name;
    InsertMenuItem(m, m, m.items.size(), item);
    e.commandId = NextScriptToolCommand;
    // A plain pointer, which relies on ScriptToolPopups to keep the menu alive.
    e.menu = &m;
    ++NextScriptToolCommand;
}

// Called when the child folder has ended, so its item stands after the parent's items added
// earlier and before those still to come.
void AppendFolderPopup(int parent, int child, const std::string& path)
{
    Menu& m = PopupAt(parent);
    MenuItem item;
    item.text = FolderItemText(path);
    item.flags = mfPopup;
    item.popup = ScriptToolPopups[static_cast<size_t>(child)];
    InsertMenuItem(m, m, m.items.size(), item);
}

// true when the walk ended; incomplete tells whether something had no room.
bool BuildScanStep(bool& incomplete)
{
    // Repeats the walk of CountScanStep, this time making menus. A popup is made at a folder's
    // first script or when a subfolder with a popup ends, so numbers follow need, not depth. For
    // root/A/B/x.qds, B gets 1, A gets 2 and the root gets 3; the root's number is therefore taken
    // when its frame ends.
    ScanFrame& frame = ScanFrames[ScriptToolScanDepth];
    ++frame.findCount;
    FoundEntry found;
    if (NextFolderEntry(frame, found)) {
        if (found.kind == 1) {
            EnterFolder(found);
        } else if (found.kind == 0 && found.script) {
            if (frame.popup == 0)
                NewScanPopup(frame);
            if (frame.popup > 0 && ScanFilesAdded < kScriptToolFileLimit) {
                // A file past the counted number has appeared since the count. It has no slot of
                // its own, as the slots behind are reserved for script windows.
                if (ScanFilesAdded < ScanFilesCounted) {
                    ++ScanFilesAdded;
                    ScriptToolMenuEntry& e = ScriptToolMenuEntries[static_cast<size_t>(ScanFilesAdded)];
                    e = ScriptToolMenuEntry{};
                    e.kind = ekScriptFile;
                    e.path = found.path;
                    AppendScriptFileEntry(frame.popup, ScanFilesAdded);
                } else {
                    ScanComplete = false;
                }
            }
        }
        return false;
    }
    const int finishedPopup = frame.popup;
    const std::string finishedPath = frame.path;
    frame.search = fs::directory_iterator();
    --ScriptToolScanDepth;
    if (ScriptToolScanDepth >= 1) {
        if (finishedPopup > 0) {
            ScanFrame& up = ScanFrames[ScriptToolScanDepth];
            // A folder without scripts of its own still needs a popup to carry this one.
            if (up.popup == 0)
                NewScanPopup(up);
            if (up.popup > 0)
                AppendFolderPopup(up.popup, finishedPopup, finishedPath);
        }
        return false;
    }
    ScriptToolEntryCount = static_cast<int16_t>(ScanFilesAdded);
    ScriptToolRootMenu = static_cast<int16_t>(std::max(finishedPopup, 0));
    // Fewer files than counted can mean that the folder vanished during the build; then the menu
    // goes as well. If the folder is still there, the shorter menu stands.
    if (ScanFilesAdded < ScanFilesCounted && !ScriptToolFolderPresent()) {
        Prefs.scriptToolMenuState = 0;
        FreeScriptToolMenu();
    }
    // Emptying the arrays also lets AddScriptWindowEntries make its own small menu, which it does
    // when they are empty.
    if (ScriptToolRootMenu == 0 || ScriptToolEntryCount == 0)
        FreeScriptToolMenu();
    incomplete = !ScanComplete;
    return true;
}

// Flips the palette corner and the caller's flag together, so a second call restores both. Without
// a palette the flag stays as it was and no second flip is due.
void InvertScanMark(bool& inverted)
{
    if (!CurrentDravel)
        return;
    if (ToolsPalette* p = PaletteOfDravel(CurrentDravel)) {
        InvertPaletteCorner(*p);
        inverted = !inverted;
    }
}

bool ToolInUse() { return (InteractionModes & imScriptTool) != 0; }

// After a count that found changes: the build starts, or nothing was counted.
// false when the arrays could not be had.
bool BeginBuild()
{
    if (ScanFilesCounted == 0) {
        FreeScriptToolMenu();
        ScheduleNextScan();
        return true;
    }
    StartBuildPass();
    // The state stays ssCounted when memory ran out, so a later step or opening tries the build
    // again.
    if (ScriptToolMenuEntries.empty())
        return false;
    ScriptToolScanState = ssBuilding;
    return true;
}

void EndBuild(bool incomplete)
{
    EndWalk();
    if (incomplete) {
        ScriptToolScanState = ssWaiting;
        ScriptToolScanDue = 0;
    } else {
        ScheduleNextScan();
    }
}

// Runs a pass of the walk while the mouse button is held, under the busy
// cursor, with the scan prompt blinking in step with it; true when the pass
// ended. stepAtOnce: the first frame is due at the first step.
template <class Step>
bool RunPassWhileHeld(bool stepAtOnce, Step step)
{
    // Releasing the button leaves the walk's frames and the scan state untouched, so idle steps or
    // the next opening carry on from the same place.
    const std::string prompt = ResString(kScanPromptText);
    uint8_t highlighted = 1;
    SetStatusPrompt(prompt, highlighted);
    BeginBusyCursor();
    shell::SetCursor(BusyCursors[0]);
    if (stepAtOnce)
        BusyDueTick = 0;
    bool ended = false;
    while (shell::IsMouseDown() && !ended) {
        // The signed difference copes with the tick counter wrapping at 32 bits: with the due tick
        // at 0xFFFFFFF0 and the present one at 0x10 it is 32, so the frame is due.
        if (BusyDueTick == 0 || static_cast<int32_t>(shell::TickCount() - static_cast<uint32_t>(BusyDueTick)) >= 0) {
            StepBusyCursor();
            highlighted = highlighted ? 0 : 1;
            SetStatusPrompt(prompt, highlighted);
        }
        ended = step();
    }
    EndBusyCursor();
    SetStatusPrompt(nullptr, 0);
    return ended;
}

// Runs the first count and build while the mouse button is held.
bool EnsureScriptToolMenu(int& outcome)
{
    // A missing folder is no obstacle here: the menu may still list script windows.
    if (!FolderSet())
        return true;
    // A count that found nothing stands until its next due time: the window
    // entries of an empty folder's menu need no new count at every opening.
    const bool countDue = ScriptToolScanDue == 0 || static_cast<int32_t>(shell::TickCount() - ScriptToolScanDue) > 0;
    if (ScriptToolEntryCount == 0 && ScriptToolScanState == ssWaiting && countDue) {
        Prefs.scriptToolMenuState = ScriptToolFolderPresent();
        if (Prefs.scriptToolMenuState) {
            StartCountPass();
            ScriptToolScanState = ssCounting;
        }
    }
    // With entries built, the old menu can be shown and the recount is left to idle steps; without
    // them the count has to finish here.
    if (ScriptToolScanState == ssCounting && ScriptToolEntryCount == 0) {
        if (!RunPassWhileHeld(false, [] { return CountScanStep(); }))
            return false;
        EndWalk();
        if (ScanUnchanged)
            ScheduleNextScan();
        else
            ScriptToolScanState = ssCounted;
    }
    // A build would free the script of a tool in use, so in that case the menu opens with what it
    // has.
    if (ScriptToolScanState == ssCounted && !ToolInUse()) {
        if (!BeginBuild()) {
            outcome = smoNoMemory;
            return false;
        }
    }
    if (ScriptToolScanState == ssBuilding) {
        bool incomplete = false;
        if (!RunPassWhileHeld(true, [&incomplete] { return BuildScanStep(incomplete); }))
            return false;
        EndBuild(incomplete);
    }
    return true;
}

// Adds the script windows for one opening; RemoveScriptWindowEntries must follow with the returned
// count. In the array they stand behind the files, in the menu above them: with 12 files the first
// window is entry 13 but menu item 0.
int AddScriptWindowEntries()
{
    WindowEntryCount = 0;
    if (!W().scriptWindows)
        return 0;
    const std::vector<Script*> scripts = W().scriptWindows();
    int n = 0;
    for (Script* s : scripts) {
        if (n >= kScriptToolWindowLimit)
            break;
        // Scripts in record mode and scripts without steps are left out and use up neither a
        // number nor an id.
        if (!s || s->mode == smRecord || s->stepCount == 0)
            continue;
        // Without a file menu, a root popup is made just for the windows. It stays in the arrays
        // when the menu closes, and the next opening reuses it.
        if (n == 0 && ScriptToolMenuEntries.empty() && ScriptToolPopups.empty() && ScriptToolRootMenu == 0) {
            if (!AllocEntries(kScriptToolWindowLimit) || !AllocPopups(1)) {
                ScriptToolMenuEntries.clear();
                ScriptToolPopups.clear();
                ScriptToolRootMenu = 0;
                return 0;
            }
            ScriptToolRootMenu = 1;
            ScriptToolPopups[1] = std::make_shared<Menu>();
            ScriptToolPopupCount = 1;
        }
        Menu* root = RootPopup();
        const size_t number = static_cast<size_t>(ScriptToolEntryCount + n + 1);
        if (!root || number >= ScriptToolMenuEntries.size())
            break;
        ScriptToolMenuEntry& e = ScriptToolMenuEntries[number];
        e = ScriptToolMenuEntry{};
        e.kind = ekScriptWindow;
        e.script = s;
        MenuItem item;
        item.id = NextScriptToolCommand;
        item.text = W().scriptWindowText ? W().scriptWindowText(s) : std::string();
        InsertMenuItem(*root, *root, static_cast<size_t>(n), item);
        e.commandId = NextScriptToolCommand;
        e.menu = root;
        ++NextScriptToolCommand;
        ++n;
    }
    if (n > 0 && ScriptToolEntryCount > 0)
        if (Menu* root = RootPopup()) {
            MenuItem sep;
            sep.flags = mfSeparator;
            InsertMenuItem(*root, *root, static_cast<size_t>(n), sep);
        }
    WindowEntryCount = n;
    return n;
}

// Takes n items off the top of the root popup, and the separator behind them if files follow. The
// array entries stay, because CurrentToolEntry may still name one of them.
void RemoveScriptWindowEntries(int n)
{
    if (n == 0)
        return;
    // Giving the ids back keeps repeated openings from running past kLastScriptToolCommand.
    NextScriptToolCommand -= n;
    if (Menu* root = RootPopup()) {
        const int items = n + (ScriptToolEntryCount > 0 ? 1 : 0);
        for (int i = 0; i < items && !root->items.empty(); ++i)
            DeleteMenuItem(*root, *root, 0);
    }
}

// Looks at the popup's own items and not into its subpopups, so an empty result can mean that the
// item sits in another folder's popup.
std::optional<size_t> PositionOf(const Menu& m, int32_t id)
{
    for (size_t i = 0; i < m.items.size(); ++i)
        if (!m.items[i].popup && !m.items[i].IsSeparator() && m.items[i].id == id)
            return i;
    return std::nullopt;
}

std::string EntryMenuText(const ScriptToolMenuEntry& e)
{
    if (!e.menu)
        return std::string();
    if (auto at = PositionOf(*e.menu, e.commandId))
        return e.menu->items[*at].text;
    return std::string();
}

// Adds a title, a check mark and trailing items to the popup, tracks it and takes them out again.
// The same Menu object serves the next opening, so an item left behind would pile up.
bool TrackScriptToolMenu(const MenuHandle& popup, bool openMode, POINT point, ScriptToolMenuEntry* current)
{
    Menu& m = *popup;
    // The chosen command may free the entries: only the id is kept.
    const int32_t currentId = current ? current->commandId : 0;
    if (current)
        CheckMenuCommand(m, currentId, true);
    MenuItem title;
    title.id = kScriptToolTitleCommand;
    title.text = ResString(openMode ? kOpenMenuTitleText : kMenuTitleText);
    title.flags = mfGrayed | mfDisabled;
    InsertMenuItem(m, m, 0, title);
    int offset = 0;
    bool copied = false;
    if (current) {
        // The title is already in place, so the index counts it: a tool that was the popup's first
        // item is found at 1.
        if (auto at = PositionOf(m, currentId)) {
            offset = static_cast<int>(*at);
        } else {
            // The current tool sits in another popup. A checked copy with the same id goes under
            // the title, and choosing it acts like choosing the original, since commands are
            // looked up by id.
            MenuItem copy;
            copy.id = currentId;
            copy.text = EntryMenuText(*current);
            copy.flags = mfChecked;
            MenuItem sep;
            sep.flags = mfSeparator;
            InsertMenuItem(m, m, 1, copy);
            InsertMenuItem(m, m, 2, sep);
            offset = 1;
            copied = true;
        }
    }
    MenuItem sep;
    sep.flags = mfSeparator;
    InsertMenuItem(m, m, m.items.size(), sep);
    MenuItem comments;
    comments.id = cmScriptToolComments;
    comments.text = ResString(kCommentsItemText);
    comments.flags = Prefs.showScriptToolComments ? mfChecked : 0;
    InsertMenuItem(m, m, m.items.size(), comments);
    // Read once, so the same number of items comes off the end even if the command changes the
    // preference.
    const bool folderItem = !Prefs.morePrefsProtection;
    const uint8_t savedHas = Prefs.hasScriptToolFolder;
    const std::string savedFolder = Prefs.scriptToolFolder;
    if (folderItem) {
        MenuItem folder;
        folder.id = cmScriptToolFolder;
        folder.text = ResString(kFolderItemText);
        InsertMenuItem(m, m, m.items.size(), folder);
    }
    POINT at = point;
    // Raises the popup so that the current tool's item lies at the pointer: for y 300 and offset 3
    // the top is 300 - 57 = 243. It stops at 0.
    at.y = static_cast<int16_t>(std::max(0, point.y - kMenuItemHeight * offset));
    ScriptToolMenuOpenMode = openMode ? 1 : 0;
    ScriptToolMenuTracked = &m;
    if (W().trackPopup)
        W().trackPopup(m, at);
    ScriptToolMenuTracked = nullptr;
    // Success is read from what the command left behind: an active script document in open mode,
    // otherwise the script-tool pointer mode.
    const bool result = openMode ? (W().activeDocumentIsScript && W().activeDocumentIsScript())
                                 : PointerMode == pmScriptTool;
    if (!m.items.empty())
        DeleteMenuItem(m, m, 0);
    if (currentId)
        CheckMenuCommand(m, currentId, false);
    // The title is gone by now, so the copy and its separator are the first two items.
    if (copied && m.items.size() >= 2) {
        DeleteMenuItem(m, m, 0);
        DeleteMenuItem(m, m, 0);
    }
    const int tail = folderItem ? 3 : 2;
    for (int i = 0; i < tail && !m.items.empty(); ++i)
        DeleteMenuItem(m, m, m.items.size() - 1);
    // The reset comes after the popup is restored, as it frees the arrays; the caller's handle
    // keeps m alive until here.
    if (folderItem && (savedHas != Prefs.hasScriptToolFolder || savedFolder != Prefs.scriptToolFolder))
        ResetScriptToolMenu(true);
    return result;
}

// Unreadable files have id 0, so an id of 0 must not match. Window entries are searched while
// WindowEntryCount is set, which ShowScriptToolMenu ends when it returns.
int EntryNumberOfCommand(int32_t id)
{
    const int last = ScriptToolEntryCount + WindowEntryCount;
    for (int i = 1; i <= last && i < static_cast<int>(ScriptToolMenuEntries.size()); ++i)
        if (ScriptToolMenuEntries[static_cast<size_t>(i)].commandId == id && id != 0)
            return i;
    return 0;
}

bool OpenEntryDocument(ScriptToolMenuEntry& e)
{
    if (e.kind == ekScriptWindow) {
        if (W().activateScriptWindow)
            W().activateScriptWindow(e.script);
        return true;
    }
    return W().openScriptDocument && W().openScriptDocument(e.path);
}

// Ownership differs by kind: a window's script is borrowed, while a file's script is newly read
// and stays with the tool until ForgetCurrentTool frees it. The old tool must be forgotten first,
// as CurrentToolScript is overwritten here.
int16_t LoadEntryAsTool(ScriptToolMenuEntry& e)
{
    if (e.kind == ekScriptWindow) {
        CurrentToolScript = e.script;
        return 0;
    }
    ScriptReadOutput out;
    const int16_t r = OpenScriptFile(e.path, false, srmMemory, out);
    CurrentToolScript = r == 0 ? out.script : nullptr;
    // Success without a script becomes an error, so the caller does not start a null tool.
    if (r == 0 && !out.script)
        return -108;
    if (r != 0 && out.script)
        FreeScript(out.script);
    return r;
}

} // namespace

ScriptToolMenuEntry* EntryAt(int n)
{
    return n >= 1 && n < static_cast<int>(ScriptToolMenuEntries.size()) ? &ScriptToolMenuEntries[static_cast<size_t>(n)]
                                                                       : nullptr;
}

// A folder that cannot be examined, for example for lack of access, is taken as present, so such
// an error does not throw the menu away.
bool ScriptToolFolderPresent()
{
    if (!FolderSet())
        return false;
    std::error_code ec;
    const bool exists = fs::exists(Prefs.scriptToolFolder, ec);
    // Only a plain "no such entry" counts as absent.
    return exists || (ec && ec != std::errc::no_such_file_or_directory);
}

void UpdateToolCounts(bool shown) { SetToolCountOfAllPalettes(shown); }

void InitScriptToolMenu()
{
    if (FolderSet())
        Prefs.scriptToolMenuState = ScriptToolFolderPresent();
    // Set to null before the reset, which would otherwise free the script through
    // ForgetCurrentTool.
    CurrentToolScript = nullptr;
    ScriptToolMenuTracked = nullptr;
    CurrentToolEntry = 0;
    ScriptToolMenuEntries.clear();
    ScriptToolPopups.clear();
    ScriptToolScanState = ssWaiting;
    ResetScriptToolMenu(true);
    ScanScriptToolFolderStep();
}

// Without force, a finished menu stays in use while the next count compares the tree with it; a
// half-built one goes in either case.
void ResetScriptToolMenu(bool force)
{
    if (force || ScriptToolScanState == ssBuilding)
        FreeScriptToolMenu();
    EndWalk();
    ScriptToolScanState = ssWaiting;
    ScriptToolScanDue = 0;
}

// Leaves the scan state, the due tick and the walk's frames alone, since StartBuildPass calls it
// with a walk already set up.
void FreeScriptToolMenu()
{
    ScriptToolPopups.clear();
    ScriptToolMenuEntries.clear();
    ScriptToolEntryCount = 0;
    ScriptToolPopupCount = 0;
    ScriptToolRootMenu = 0;
    WindowEntryCount = 0;
    ForgetCurrentTool();
}

bool ScanScriptToolFolderStep()
{
    // Tested before the scan, so a folder found or lost further down reaches the palettes on the
    // next call.
    const bool shown = Prefs.hasScriptToolFolder && Prefs.scriptToolMenuState;
    if (shown != (ScriptToolShown != 0)) {
        ScriptToolShown = shown ? 1 : 0;
        UpdateToolCounts(shown);
    }
    bool inverted = false;
    if (!FolderSet()) {
        if (ScriptToolEntryCount != 0)
            FreeScriptToolMenu();
        EndWalk();
        ScriptToolScanState = ssWaiting;
    } else {
        switch (ScriptToolScanState) {
        case ssWaiting:
            if (static_cast<int32_t>(shell::TickCount() - ScriptToolScanDue) > 0 || ScriptToolScanDue == 0) {
                const bool present = ScriptToolFolderPresent();
                if (present != (Prefs.scriptToolMenuState != 0)) {
                    Prefs.scriptToolMenuState = present ? 1 : 0;
                    if (!present)
                        FreeScriptToolMenu();
                }
                if (present) {
                    StartCountPass();
                    ScriptToolScanState = ssCounting;
                } else {
                    ScheduleNextScan();
                }
            }
            break;
        case ssCounting:
            // The palette mark blinks for a count while there are no entries; a recount behind a
            // built menu goes unmarked.
            if (ScriptToolMenuEntries.empty())
                InvertScanMark(inverted);
            if (CountScanStep()) {
                EndWalk();
                if (ScanUnchanged)
                    ScheduleNextScan();
                else
                    ScriptToolScanState = ssCounted;
            }
            break;
        case ssCounted:
            // A build frees the menu and the current tool: not while either is in use.
            if (!ToolInUse() && !ScriptToolMenuTracked)
                BeginBuild();
            break;
        case ssBuilding: {
            InvertScanMark(inverted);
            bool incomplete = false;
            if (BuildScanStep(incomplete))
                EndBuild(incomplete);
            break;
        }
        default: ScriptToolScanState = ssWaiting; break;
        }
    }
    // The second flip restores the corner before the step returns.
    if (inverted)
        InvertScanMark(inverted);
    return ScriptToolScanState != ssWaiting;
}

// The order is fixed: finish the file menu, put the windows in, track, take the windows out. When
// the result is false, outcome holds the reason.
bool ShowScriptToolMenu(POINT screen, bool shift, bool ctrl, int& outcome)
{
    outcome = smoNoEffect;
    if (!EnsureScriptToolMenu(outcome))
        return false;
    const int n = AddScriptWindowEntries();
    bool result = false;
    if (ScriptToolEntryCount + n == 0) {
        outcome = Prefs.scriptToolMenuState ? smoEmpty : smoFolderGone;
    } else {
        // The tool is a window's script, and windows may have changed places since the last
        // opening, so its number is found again by pointer. With 12 files, a script that was entry
        // 14 and is now the first window becomes 13; if it is no longer listed, the number becomes
        // 0.
        if (CurrentToolEntry > ScriptToolEntryCount) {
            CurrentToolEntry = 0;
            for (int i = 1; i <= n; ++i)
                if (ScriptToolMenuEntry* e = EntryAt(ScriptToolEntryCount + i); e && e->script == CurrentToolScript)
                    CurrentToolEntry = static_cast<int16_t>(ScriptToolEntryCount + i);
        }
        ScriptToolMenuEntry* current = CurrentToolEntry > 0 ? EntryAt(CurrentToolEntry) : nullptr;
        if (current && current->commandId == 0)
            current = nullptr;
        if (!current || shift) {
            SetStatusPrompt(ResString(kChoosePromptText), 0);
        } else {
            SetStatusPrompt(EntryMenuText(*current), 0);
            SetStatusPrompt(shell::IsMouseDown() ? ResString(kChoosePromptText) : std::string(), 0);
        }
        MenuHandle popup;
        // With Ctrl, the popup that holds the current tool opens in place of the root. The loop
        // turns the entry's plain pointer into a shared handle, which keeps the menu alive if the
        // command frees the arrays.
        if (ctrl && current && current->menu)
            for (size_t i = 1; i < ScriptToolPopups.size(); ++i)
                if (ScriptToolPopups[i].get() == current->menu)
                    popup = ScriptToolPopups[i];
        if (!popup && ScriptToolRootMenu > 0 && ScriptToolRootMenu < static_cast<int>(ScriptToolPopups.size()))
            popup = ScriptToolPopups[static_cast<size_t>(ScriptToolRootMenu)];
        if (popup) {
            PendingOutcome = 0;
            result = TrackScriptToolMenu(popup, shift, screen, current);
            // Values from smoOpened up were set by the command; 0 means that it reported nothing.
            if (!result)
                outcome = PendingOutcome >= smoOpened ? PendingOutcome : smoNoEffect;
            PendingOutcome = 0;
            if (PointerMode != pmScriptTool)
                SetStatusPrompt(nullptr, 0);
        }
    }
    // A command that reset the menu has zeroed the root, and the window items went with it.
    if (ScriptToolRootMenu != 0)
        RemoveScriptWindowEntries(n);
    WindowEntryCount = 0;
    return result;
}

void OnScriptToolMenuCommand(int32_t id)
{
    const int number = EntryNumberOfCommand(id);
    ScriptToolMenuEntry* e = EntryAt(number);
    if (!e)
        return;
    if (ScriptToolMenuOpenMode) {
        if (OpenEntryDocument(*e)) {
            PendingOutcome = smoOpened;
            LeaveScriptTool();
        }
        return;
    }
    int16_t r = 0;
    // Choosing the current tool again keeps its loaded script, so the file is not read a second
    // time.
    if (number == CurrentToolEntry && CurrentToolScript) {
        r = 0;
    } else {
        // The entry survives: forgetting frees only the old tool's script.
        const ScriptToolMenuEntry chosen = *e;
        ForgetCurrentTool();
        ScriptToolMenuEntry copy = chosen;
        r = LoadEntryAsTool(copy);
        // Set after a successful load; a failure leaves the 0 from ForgetCurrentTool.
        if (r == 0)
            CurrentToolEntry = static_cast<int16_t>(number);
    }
    if (r != 0) {
        if (r == kScriptFileNotOpened) {
            // Tells a lost file from a lost folder. For a lost file, the reset makes the next step
            // scan again at once.
            if (ScriptToolFolderPresent()) {
                PendingOutcome = smoFileGone;
                ResetScriptToolMenu(true);
            } else {
                Prefs.scriptToolMenuState = 0;
                PendingOutcome = smoFolderGone;
            }
        } else {
            PendingOutcome = smoUnreadable;
        }
        return;
    }
    if (StartScriptTool(CurrentToolScript, false))
        LeaveScriptTool();
}

bool IsInScriptToolFolder(const std::string& path)
{
    if (!FolderSet())
        return false;
    // Asking about the current tool's own file also drops the tool, so the next choice reads the
    // file anew.
    if (CurrentToolEntry > 0)
        if (ScriptToolMenuEntry* e = EntryAt(CurrentToolEntry); e && e->kind == ekScriptFile && e->path == path)
            ForgetCurrentTool();
    // A path inside the folder tree, compared part by part as the file system does.
    const fs::path folder = fs::path(Prefs.scriptToolFolder).lexically_normal();
    const fs::path file = fs::path(path).lexically_normal().parent_path();
    auto f = folder.begin(), p = file.begin();
    // For the folder /s/tools, the file /s/tools/sub/a.qds matches until the folder's parts run
    // out and is inside. /s/tools2/a.qds fails at "tools2", which a plain prefix test would
    // accept, and /s/a.qds runs out of parts first and is outside.
    for (; f != folder.end() && p != file.end(); ++f, ++p) {
        if (f->empty())
            break;   // a trailing separator
        if (*f != *p)
            return false;
    }
    return f == folder.end() || f->empty();
}

void ForgetCurrentTool()
{
    // The globals are cleared before anything is ended or freed, so a nested call finds no tool
    // and the script is not freed twice.
    CurrentToolEntry = 0;
    Script* s = CurrentToolScript;
    CurrentToolScript = nullptr;
    if (!s)
        return;
    // The tool may be running on that script: it ends before the script goes.
    if (ScriptTool && ScriptTool->script == s) {
        if (PointerMode == pmScriptTool && !ScriptToolBusy)
            EndScriptTool(false);
        ScriptTool->script = nullptr;
    }
    // A script that has a window is left to that window.
    if (!s->window)
        FreeScript(s);
}

void ScriptClosing(Script* script)
{
    if (!script)
        return;
    if (CurrentToolScript == script) {
        // The running tool can hold a script other than CurrentToolScript, so both places are
        // checked.
        ForgetCurrentTool();
    } else if (ScriptTool && ScriptTool->script == script) {
        if (PointerMode == pmScriptTool && !ScriptToolBusy)
            EndScriptTool(false);
        ScriptTool->script = nullptr;
    }
}

void ShowToolScript()
{
    ScriptToolMenuEntry* e = CurrentToolEntry > 0 ? EntryAt(CurrentToolEntry) : nullptr;
    if (!e || !OpenEntryDocument(*e))
        services::Beep();
}

std::string GetScriptToolName()
{
    ScriptToolMenuEntry* e = CurrentToolEntry > 0 ? EntryAt(CurrentToolEntry) : nullptr;
    if (!e)
        return "Script Tool";
    if (e->kind == ekScriptWindow)
        return W().scriptWindowText ? W().scriptWindowText(e->script) : std::string("Script Tool");
    // The menu item is the one place that holds a file script's name; without an item the fixed
    // name stands in.
    std::string text = EntryMenuText(*e);
    return text.empty() ? std::string("Script Tool") : text;
}

// hasFolder and folder change together, and on failure both keep their values.
bool ChooseScriptToolFolder(uint8_t& hasFolder, std::string& folder)
{
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    std::string initial;
    if (hasFolder && !folder.empty()) {
        initial = folder;
        if (initial.back() != '/')
            initial += '/';
    }
    initial += "*.qds";
    std::optional<std::string> chosen;
    if (W().chooseFolder)
        chosen = W().chooseFolder(initial);
    // Puts the working directory back in case the dialog changed it, provided it could be read
    // beforehand.
    if (!ec)
        fs::current_path(cwd, ec);
    if (!chosen || chosen->empty())
        return false;
    // The preference keeps 79 bytes; a longer folder is refused, never shortened.
    if (chosen->size() > kScriptToolFolderLimit) {
        services::Beep();
        return false;
    }
    folder = *chosen;
    hasFolder = 1;
    return true;
}

} // namespace vistrel
