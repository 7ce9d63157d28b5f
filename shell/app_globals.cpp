/*
 * Builds the state that the menus, fonts, colours, random numbers and string tables share, and
 * takes it down again at exit. InitApplicationGlobals runs its steps in a fixed order: the main
 * menu is loaded, its popups are taken by position, and only then do the font and colour items go
 * into them; the preferences follow, because their defaults need the font chosen there. A failing
 * step returns its reason at once and leaves the results of earlier steps in place.
 * DoneApplicationGlobals stops the services, saves the preferences and then lets go of the menus.
 */
#include "shell/app_globals.h"
#include "shell/script_tool.h"
#include "shell/script_tool_menu.h"
#include "shell/typed_commands.h"

#include "geometry/animation.h"
#include "render/trace_buffer.h"

#include "geometry/grid_metrics.h"
#include "render/grid_drawing.h"
#include "render/number_format.h"
#include "render/object_colours.h"
#include "render/selection_marks.h"
#include "render/text_styles.h"

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "model/dravel.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "geometry/find_construction.h"
#include "geometry/points_on_paths.h"
#include "geometry/transform_geometry.h"
#include "model/type_tree.h"
#include "platform/locale.h"
#include "render/text_styles.h"
#include "shell/command_dispatch.h"
#include "shell/command_enabling.h"
#include "shell/file_dialog_state.h"
#include "shell/idle.h"
#include "shell/ini_profile.h"
#include "shell/interaction_modes.h"
#include "shell/preferences.h"
#include "shell/ole_objects.h"
#include "shell/script_fonts.h"

namespace vistrel {

MenuHandle MainMenu;
MenuHandle FilePopup, EditPopup, ActionButtonPopup, DisplayMenu, LineStylePopup, InteriorColourPopup, TextFormatPopup,
    FontPopup, ConstructPopup, TransformPopup, MeasurePopup, GraphPopup, WorkPopup, HelpPopup;
MenuHandle HiddenMenu, LineColourPopup, CurrentColourPopup, ContextPopup;
std::vector<std::string> MeasureNameTexts;
std::vector<std::string> NumberTexts;

namespace {

// A null parent gives a null popup, so the nested popups below can be taken without a check at
// every level.
MenuHandle Sub(const MenuHandle& menu, size_t position) { return menu ? SubMenuAt(*menu, position) : nullptr; }

} // namespace

// Places count in the menu as it was loaded, so this must run before items are inserted or popups
// leave the bar. The nested popups are reached through EditPopup and DisplayMenu, which have to be
// assigned first.
void TakeMenuPopups()
{
    FilePopup = Sub(MainMenu, mpFile);
    EditPopup = Sub(MainMenu, mpEdit);
    ActionButtonPopup = Sub(EditPopup, 9);
    DisplayMenu = Sub(MainMenu, mpDisplay);
    LineStylePopup = Sub(DisplayMenu, 0);
    InteriorColourPopup = Sub(DisplayMenu, 1);
    TextFormatPopup = Sub(DisplayMenu, 2);
    FontPopup = Sub(DisplayMenu, 3);
    ConstructPopup = Sub(MainMenu, mpConstruct);
    TransformPopup = Sub(MainMenu, mpTransform);
    MeasurePopup = Sub(MainMenu, mpMeasure);
    GraphPopup = Sub(MainMenu, mpGraph);
    WorkPopup = Sub(MainMenu, mpWork);
    HelpPopup = Sub(MainMenu, mpHelp);
    ContextPopup = nullptr;
}

namespace {

// Lets the menu's own wording set the sizes: the text of command 3300 + i fills TextSizeTable[i],
// the entry RouteFrameCommand reads for that same command.
void ReadTextSizes()
{
    for (int i = 0; i < 7; ++i) {
        const MenuItem* item = MainMenu ? FindMenuCommand(*MainMenu, 3300 + i) : nullptr;
        // A size without a menu item keeps the value the table already has.
        if (!item)
            continue;
        // Parsing stops at the first character that is no digit, so "18 pt" gives 18; a text that
        // does not begin with a number gives 0 and changes nothing.
        const int v = std::atoi(item->text.substr(0, 3).c_str());
        if (v > 0)
            TextSizeTable[i] = static_cast<int16_t>(v);
    }
}

// Adds one owner-drawn item for each listed face and settles DefaultFontIndex on the way. The
// command is kFirstFontCommand plus the index in FontList, so the router gets the index back by
// subtracting 3400.
void BuildFontMenu()
{
    if (!FontPopup)
        return;
    const std::string defaultFace = ResString(1102);
    int16_t chosen = -1;
    bool exact = false;
    // The enumeration counted every face it reported; from here on the count
    // is the number of listed faces.
    FontCount = static_cast<int16_t>(std::min<size_t>(FontList.size(), kMaxFontListEntries));
    const int count = FontCount;
    for (int i = 0; i < count; ++i) {
        MenuItem item;
        item.id = kFirstFontCommand + i;
        item.text = FontList[static_cast<size_t>(i)].logFont.lfFaceName;
        item.flags = mfOwnerDraw;
        // The offset of 2 leaves two places at the top of the popup ahead of the faces, which keep
        // the order of FontList.
        InsertMenuItem(*MainMenu, *FontPopup, static_cast<size_t>(i) + 2, item);
        if (!exact && EqualsNoCase(item.text, defaultFace)) {
            chosen = static_cast<int16_t>(i);
            exact = true;
        } else if (chosen < 0 && EqualsNoCase(item.text, "MS Sans Serif")) {
            // This choice is provisional: with "MS Sans Serif" at 2 and the default face at 5,
            // chosen goes from 2 to 5, and exact then ends the search.
            chosen = static_cast<int16_t>(i);
        }
    }
    // Without either face the first installed one serves, so styles always
    // name a font that exists.
    DefaultFontIndex = chosen >= 0 ? chosen : (count > 0 ? 0 : -1);
}

// Lays the colour commands out as four columns of seven rows. The id is 3020 + 4 * row + column,
// so row 2 in column 3 is 3031 and the last item is 3047.
void BuildColourPopups()
{
    if (InteriorColourPopup) {
        for (int s = 0; s < 4; ++s)
            for (int c = 0; c < 7; ++c) {
                MenuItem item;
                item.id = kFirstColourCommand + 4 * c + s;
                // The items are appended column by column, so the top row of each column after the
                // first carries the break.
                item.flags = static_cast<uint16_t>(mfOwnerDraw | (c == 0 && s > 0 ? mfMenuBreak : 0));
                InteriorColourPopup->items.push_back(item);
            }
        if (!InteriorColourPopup->items.empty() && InteriorColourPopup->items.front().IsSeparator())
            InteriorColourPopup->items.erase(InteriorColourPopup->items.begin());
        TouchMenu(*MainMenu);
    }
    // A separate menu with the first column alone: its ids go in steps of four, from 3020 to 3044.
    LineColourPopup = std::make_shared<Menu>();
    for (int c = 0; c < 7; ++c) {
        MenuItem item;
        item.id = kFirstColourCommand + 4 * c;
        item.flags = mfOwnerDraw;
        LineColourPopup->items.push_back(item);
    }
    // Both handles share one Menu, so a change made through either shows in the other.
    CurrentColourPopup = LineColourPopup;
}

} // namespace

// The whole state of the generator; setting it to an earlier value repeats the sequence from
// there.
uint32_t RandSeed = 0;

// For 13:45:30.27 the bytes are 0D, 2D, 1E and 1B, giving 0x0D2D1E1B.
uint32_t TimeOfDaySeed()
{
    // Hours, minutes, seconds and hundredths of the local time, one byte each,
    // as the run-time library's Randomize took them from the clock.
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const auto hundredths = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000 / 10;
    return static_cast<uint32_t>(local.tm_hour) << 24 | static_cast<uint32_t>(local.tm_min) << 16 |
           static_cast<uint32_t>(local.tm_sec) << 8 | static_cast<uint32_t>(hundredths);
}

namespace {
// Unsigned overflow is the modulus of the generator: the product wraps at 2^32. From a seed of 0
// the next values are 1 and 134775814.
uint32_t StepRandSeed()
{
    RandSeed = RandSeed * 134775813u + 1u;
    return RandSeed;
}
} // namespace

// Takes the seed as a fraction of 2^32 and scales it by 32767; the product needs 64 bits. A seed
// of 0x80000000 gives 16383. This and NextRandomReal step the same seed, so mixed calls share one
// sequence.
int32_t NextRandomInteger() { return static_cast<int32_t>((uint64_t{StepRandSeed()} * 32767u) >> 32); }

double NextRandomReal() { return StepRandSeed() / 4294967296.0; }

// Returns one entry for each of the n consecutive string ids, so an index is always the id minus
// first. Texts longer than limit bytes are cut.
std::vector<std::string> LoadStringArray(int n, int32_t first, size_t limit)
{
    std::vector<std::string> texts;
    for (int i = 0; i < n; ++i) {
        std::string t = ResString(first + i);
        if (t.size() > limit)
            t.resize(limit);
        texts.push_back(t);
    }
    return texts;
}

StartupResult InitApplicationGlobals(int bitsPerPixel, int16_t screenResolution, int screenWidth)
{
    ColourDisplay = bitsPerPixel > 1;
    InteractionModes = 0;
    QueryVersionResource();
    ResumeEditingAfterDialog = false;
    MeasureNameTexts = LoadStringArray(20, 2480, 20);
    // This is the overload without arguments, not a recursion.
    if (!InitApplicationGlobals())
        return StartupResult::TablesFailed;
    LoadLocaleTextSettings();
    InitButtonMargins();
    CreateBackgroundBrush();
    InitObjectColours(static_cast<int16_t>(bitsPerPixel));
    LoadPointMarkBitmap();

    MainMenu = LoadMenuResource(100);
    // The builders below dereference MainMenu, so start-up cannot go on without it.
    if (!MainMenu)
        return StartupResult::TablesFailed;
    TakeMenuPopups();
    ReadTextSizes();
    BuildFontMenu();
    HiddenMenu = LoadMenuResource(101);
    BuildColourPopups();

    PointerMode = pmIdle;
    PrintMode = 0;
    ThickPenWidth = 2;
    InitOle();
    // The margin is negative and grows with the screen: 640 pixels give -4, 1024 give -6.
    PointHitMargin = static_cast<int16_t>(-(screenWidth / 160));
    SelectionChanged = 1;
    DragStartDeadline = 0;
    BlinkDueTick = 0;

    // The defaults go in before the stored preferences are read, and BuildFontMenu must have set
    // DefaultFontIndex by now.
    SetPreferenceDefaults(Prefs, DefaultFontIndex, screenResolution);
    ReadPreferences();
    ReadFileDialogFolder();
    CreateScriptFonts();
    MeasureAxisLabelWidth();
    InitGridMetrics();
    RandSeed = TimeOfDaySeed();
    GetConstructionHooks().randomInteger = NextRandomInteger;
    GetConstructionHooks().randomReal = NextRandomReal;
    // The popups that the preferences keep out of the bar leave it now.
    SaveDetachableTitles();
    ApplyMenuEnablingOptions();
    LoadMenuCaches();

    // The table of animated points, and the one block of the traces.
    if (!AllocAnimationTable())
        return StartupResult::ReservesFailed;
    MotionRunning = 0;
    AllocTraceBuffer(static_cast<uint16_t>(Prefs.traceBufferObjects));
    ClearTraceBuffer();

    if (!InitMemoryReserve())
        return StartupResult::ReservesFailed;

    NumberTexts = LoadStringArray(21, 2520, 20);
    // Entry 10, string 2530, is the decimal token and must be exactly one character long. A locale
    // separator of one byte then takes its place; a longer or empty one leaves the resource's
    // token.
    if (NumberTexts.size() < 11 || NumberTexts[10].size() != 1)
        return StartupResult::BadDecimalToken;
    const std::string sep = GetLocaleSettings().decimalSeparator;
    if (sep.size() == 1)
        NumberTexts[10] = sep;
    // The rotation of points by a quarter turn and the polar grid's 24
    // directions (sine and cosine of every 15 degrees).
    InitTransformConstants();
    InitPolarGrid();
    // Scripts as tools, and their menu after the folder preference is read.
    if (!InitScriptTool())
        return StartupResult::ReservesFailed;
    InitScriptToolMenu();
    return StartupResult::Ok;
}

void DoneApplicationGlobals()
{
    DoneScriptTool();
    FreeScriptToolMenu();
    DoneOle();
    DoneMemoryReserve();
    DoneTypedCommands();
    FreeScriptFonts();
    FreeTraceBuffer();
    FreeAnimationTable();
    MeasureNameTexts.clear();
    NumberTexts.clear();
    // The window states are saved before Prefs.dirty is tested, so a change they make to the
    // preferences is still written.
    SaveWindowStates();
    if (Prefs.dirty)
        WritePreferences();
    SaveFileDialogFolder();
    FreeMenuCaches();
    MainMenu.reset();
    FilePopup = EditPopup = ActionButtonPopup = DisplayMenu = LineStylePopup = InteriorColourPopup = nullptr;
    TextFormatPopup = FontPopup = ConstructPopup = TransformPopup = MeasurePopup = GraphPopup = nullptr;
    WorkPopup = HelpPopup = HiddenMenu = LineColourPopup = CurrentColourPopup = ContextPopup = nullptr;
    SetMessageParams();
}

} // namespace vistrel
