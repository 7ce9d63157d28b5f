#pragma once
// What the whole program shares before the main frame exists, made once at
// start-up and freed at exit: the preferences, the menus and their popups,
// the font menu, the string arrays, the data tables and the memory reserves.
#include <cstdint>
#include <string>
#include <vector>

#include "shell/menu_model.h"
#include "shell/shell_services.h"

namespace vistrel {

// Popups of the main menu by position.
enum MainPopupPosition : size_t {
    mpFile = 0, mpEdit = 1, mpDisplay = 2, mpConstruct = 3, mpTransform = 4, mpMeasure = 5, mpGraph = 6, mpWork = 7,
    mpHelp = 8,
};

extern MenuHandle MainMenu;
extern MenuHandle FilePopup, EditPopup, ActionButtonPopup, DisplayMenu, LineStylePopup, InteriorColourPopup,
    TextFormatPopup, FontPopup, ConstructPopup, TransformPopup, MeasurePopup, GraphPopup, WorkPopup, HelpPopup;
extern MenuHandle HiddenMenu, LineColourPopup, CurrentColourPopup, ContextPopup;
extern std::vector<std::string> MeasureNameTexts;   // strings 2480..2499
extern std::vector<std::string> NumberTexts;        // strings 2520..2540

constexpr int32_t kFirstFontCommand = 3400;
constexpr int32_t kFirstColourCommand = 3020;

// Why the start-up stopped.
enum class StartupResult { Ok, TablesFailed, ReservesFailed, BadDecimalToken };

// bitsPerPixel: the screen's depth; screenResolution: its pixels per inch.
StartupResult InitApplicationGlobals(int bitsPerPixel, int16_t screenResolution, int screenWidth = 640);
void DoneApplicationGlobals();
// The popups of the main menu, taken by their places in MENU 100.
void TakeMenuPopups();

std::vector<std::string> LoadStringArray(int n, int32_t first, size_t limit);

// The run-time library's random generator: a 32-bit seed stepped by a linear
// congruence; the start-up seeds it from the time of day.
extern uint32_t RandSeed;
uint32_t TimeOfDaySeed();
int32_t NextRandomInteger();   // 0..32766
double NextRandomReal();       // [0, 1)

} // namespace vistrel
