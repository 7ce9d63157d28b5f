#pragma once
// Menu items enabled, named and ticked from the selection. The Construct and
// Measure commands follow the rule table of RCDATA 2; the rest are coded
// rules. The refresh is lazy: a selection change only sets SelectionChanged
// and the recount runs at idle time or when a menu opens.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "commands/marks.h"
#include "model/geo_object.h"
#include "model/messages.h"
#include "platform/service.h"
#include "shell/menu_model.h"
#include "shell/shell_services.h"

namespace vistrel {

constexpr unsigned kCommandRuleResource = 2;
constexpr int kCommandRuleRows = 32;
constexpr int kCommandRuleRowSize = 43;
constexpr int kCommandRuleConditions = 40;
constexpr int32_t kCommandRulesLoadSize = kCommandRuleRows * kCommandRuleRowSize;  // 1376

struct CommandRule {
    int16_t command = 0;
    uint8_t orElse = 0;  // skip the row when the row evaluated last enabled its command
    // Condition on the count of type t + 1: v < 0x80 exactly v, else at least 255 - v.
    std::array<uint8_t, kCommandRuleConditions> conditions{};
};

extern std::vector<CommandRule> CommandRules;

// Position of the Edit popup's item of objects: a pasted object's verbs, or
// the greyed "object" popup.
constexpr size_t kObjectItemPosition = 16;

// Decodes the 32 rows; false (rules untouched) when fewer than 1376 bytes.
bool DecodeCommandRules(std::span<const uint8_t> bytes, std::vector<CommandRule>& rules);
// Loads CommandRules from RCDATA 2; false when the resource is missing or short.
bool LoadCommandRules();

// Counters by TypeId 1..41 (element 0 unused): the number of selected objects
// whose type is t or a type below t in the type tree.
using SelectionTypeCounts = std::array<int16_t, 42>;
// Counts one object of type t for t and each of its ancestors.
void CountSelectedType(SelectionTypeCounts& counts, int16_t t);

bool RuleConditionHolds(uint8_t condition, int counts);
bool RuleRowHolds(const CommandRule& rule, const SelectionTypeCounts& counts);

// Evaluates the rows in order and hands each evaluated row's result to enable.
template <typename Enable>
void ApplyCommandRules(const std::vector<CommandRule>& rules, const SelectionTypeCounts& counts, Enable&& enable)
{
    bool last = false;
    for (const CommandRule& rule : rules) {
        if (rule.orElse && last)
            continue;
        last = RuleRowHolds(rule, counts);
        enable(static_cast<int32_t>(rule.command), last);
    }
}

// What the menus need to know about the selection, newest first.
struct SelectionSummary {
    SelectionTypeCounts counts{};
    int objectCount = 0;
    int geometricCount = 0;
    int pointCount = 0;
    int straightCount = 0;
    int segmentCount = 0;
    int circleCount = 0;
    int arcCount = 0;
    int tableCount = 0;
    int buttonCount = 0;
    int pastedCount = 0;
    int textCount = 0;         // objects of kind text (captions and measurements)
    int measurementCount = 0;
    int plainMeasurementCount = 0;  // measurements of the plain type (not coordinates or equations)
    int locusCount = 0;
    int16_t commonType = 41;   // kNoCommonType
    uint8_t plural = 0;
    bool traceAll = true;
    bool traceAllDots = true;
    bool labelsAllShown = true;
    bool onlyPointsAndStraights = true;
    bool relabelable = true;   // every object a point, straight, interior, any arc or circle
    bool animatable = true;    // every object a point, straight, circle, polygon, point locus or any arc
    GeoObject* points[3] = {};      // newest first
    GeoObject* segments[2] = {};    // newest first
    GeoObject* straight = nullptr;  // the first straight object or axis
    GeoObject* angleMeasure = nullptr;
    GeoObject* distanceMeasures[2] = {};
    bool angleBeforeSecondDistance = false;
    bool secondDistanceBeforeAngle = false;
    GeoObject* ratioMeasure = nullptr;
    GeoObject* table = nullptr;     // the newest table
    // Shown labels, tables and text objects share this style: font -1 and
    // size 0 where they differ, the style bits they all have.
    int textLikeCount = 0;
    TextStyle commonTextStyle{};
    int commonColour = -1;          // style byte; -1 none coloured, -2 mixed
    bool interiorColour = false;    // an interior asks for the interior colour popup
    int commonWeight = -1;          // LineWeight; -1 none weighted, -2 mixed
    int16_t traceType = 41;         // common type of the traceable objects
    uint8_t tracePlural = 0;
    int traceableCount = 0;
    // Forms of the selected coordinates, line and circle equations: -1 none
    // selected, 0 when two differ.
    int coordinatesForm = -1;
    int lineEquationForm = -1;
    int circleEquationForm = -1;
};

// Walks a selection chain (selNext from its head).
SelectionSummary SummariseSelection(GeoObject* head);

// Selection globals filled by the refresh and read by the mark commands
// (VectorMarkMode and MarkRatioOfPoints are the marks', commands/marks.h).
extern GeoObject* SelectedPoint1;
extern GeoObject* SelectedPoint2;
extern GeoObject* SelectedPoint3;
extern GeoObject* SelectedSegment1;
extern GeoObject* SelectedSegment2;
extern GeoObject* SelectedRatioMeasure;
extern uint8_t PointWithStraights;
extern uint8_t MovePairsAllowed;
extern uint8_t AnimateAllowed;
extern uint8_t TraceAll;
extern uint8_t TraceAllDots;
// Whether every selected label shows: SelectionLabelsShown (model/edit_commands.h),
// which Show/Hide Labels toggles.
extern TextStyle CommonTextStyle;   // font -1 and size 0 mean mixed
extern std::string TraceTypeName;   // at most 80 characters
extern uint8_t MenusForDrawing;     // the last menu-bar state by window kind
// Titles of the Construct, Transform, Measure and Graph popups, saved from
// the bar to put a popup back (at most 20 characters each).
extern std::array<std::string, 4> DetachedTitles;

// What the menus take from code that comes later, each with the least
// behaviour until installed.
struct MenuRuleHooks {
    // The caption editor's style while a caption is edited.
    Service<std::optional<TextStyle>()> captionEditorStyle{"captionEditorStyle"};
    // Text and state of the axes command (700); nothing: left as it is.
    Service<std::optional<std::string>(bool& enabled)> axesCommandText{"axesCommandText"};
    // The plot text of two measurements in a rectangular grid.
    Service<std::string()> plotCommandText{"plotCommandText"};
    // The selection defines a locus (a free driver allowed with Shift).
    Service<bool(bool allowFreeDriver)> analyseLocusSelection{"analyseLocusSelection"};
    // Puts the verbs of a pasted object at the Edit item of objects; false
    // leaves Insert Object there.
    Service<bool(GeoObject* picture)> buildObjectVerbMenu{"buildObjectVerbMenu"};
    // The Window menu is rebuilt after an activation.
    Service<void()> rebuildWindowMenu{"rebuildWindowMenu"};
    // The menu bar is drawn again after a change of its popups.
    Service<void()> redrawMenuBar{"redrawMenuBar"};
};
MenuRuleHooks& GetMenuRuleHooks();

// The colour popup at position 1 of the Display menu: the interior one
// (interior set) or the line one, with the item of colour ticked (a style
// byte, colour x 4 + shade; -2 ticks nothing). Declared in shell_services.h:
//   void ShowColourSubmenu(uint8_t colour, uint8_t interior);
// Ticks of the text popup and the font popup for CommonTextStyle; false
// clears them.
void UpdateTextFormatChecks(bool on);

// The main menu's items wherever they stand: the bar, then the popups a
// preference keeps out of it (Construct, Transform, Measure, Graph).
bool MenuEnableCommand(int32_t id, bool enabled);
bool MenuCheckCommand(int32_t id, bool ticked);
bool MenuSetCommandText(int32_t id, std::string_view text, bool enabled);
// The state of a command wherever it stands; nullptr when no menu has it.
const MenuItem* MenuFindCommand(int32_t id);

// The Construct and Measure items and the coded rules for a selection, on
// the menus above. Used by RefreshMenusForSelection with the current drawing.
void ApplySelectionToMenus(const SelectionSummary& s);
// The texts that change while Shift is held.
void ApplyShiftTexts(const SelectionSummary& s, bool shift);

// The shell's entry points (shell_services.h): RefreshMenusForSelection,
// UpdateUndoRedoEnable; and these.
void ApplyShiftMenuTexts(bool shift);
void UpdateSelectAllText(bool enabled);

// Start-up and exit: the titles of the detachable popups, the cached
// texts and the rule table.
void SaveDetachableTitles();
void LoadMenuCaches();
void FreeMenuCaches();
// Puts the four detachable popups into the bar or takes them out by the
// preferences; true when the bar changed.
bool ApplyMenuEnablingOptions();
// Position in the bar of main popup n (1 File .. 9 Help), -1 when it is out
// of the bar. A maximised document window's controls stand in the bar's
// corners, never among its items, so ignoreMaximised changes nothing.
int MenuBarPosition(int popup, bool ignoreMaximised);
// The menus when a document window becomes active (its handle) or the last
// one closed (nullptr).
void EnableMenusForWindow(WindowHandle activated);
void EnableMenusByWindowKind(WindowKind kind);
void EnableDocumentCommands(bool ok, bool modified);
// Script windows and the clipboard viewer open a menu.
void DocWindowInitMenu(bool shift);
// The Work menu's script files marked while Shift is held.
void UpdateWorkMenuShiftTexts(bool shift);
// The text of Plot (704) for the grid of the current drawing, enabled.
void SetPlotCommandText();
// The model's, the commands' and the labels' menu services.
void InstallMenuHooks();

// Arc on Circle: exactly three selected objects, a circle (newest first) or
// else the newest as the centre and two points; with check, the points lie
// at the same screen distance (within 3) from the centre and, for a circle,
// on it (within 4). out receives centre, first point, second point.
bool ArcOnCircleSelection(GeoObject* selectionHead, bool check, GeoObject* out[3]);

// Texts with a part inserted before the Tab (or appended when there is none).
std::string InsertBeforeAccelerator(std::string_view text, std::string_view part);

} // namespace vistrel
