#pragma once
// Menu items enabled, named and ticked from the selection. The Construct and
// Measure commands follow the rule table of RCDATA 2; the rest are coded
// rules. The refresh is lazy: a selection change only sets SelectionChanged
// and the recount runs at idle time or when a menu opens.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/geo_object.h"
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
    int locusCount = 0;
    int16_t commonType = 41;   // kNoCommonType
    uint8_t plural = 0;
    bool traceAll = true;
    bool traceAllDots = true;
    bool labelsAllShown = true;
    bool onlyPointsAndStraights = true;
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
};

// Walks a selection chain (selNext from its head).
SelectionSummary SummariseSelection(GeoObject* head);

// Selection globals filled by the refresh and read by the mark commands.
extern GeoObject* SelectedPoint1;
extern GeoObject* SelectedPoint2;
extern GeoObject* SelectedPoint3;
extern GeoObject* SelectedSegment1;
extern GeoObject* SelectedSegment2;
extern GeoObject* SelectedRatioMeasure;
extern uint8_t VectorMarkMode;     // 0 distance and angle, 1 two distances, 2 two points
extern uint8_t PointWithStraights;
extern uint8_t MarkRatioOfPoints;
extern uint8_t MovePairsAllowed;
extern uint8_t AnimateAllowed;
extern uint8_t TraceAll;
extern uint8_t TraceAllDots;
extern uint8_t LabelsAllShown;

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

// Arc on Circle: exactly three selected objects, a circle (newest first) or
// else the newest as the centre and two points; with check, the points lie
// at the same screen distance (within 3) from the centre and, for a circle,
// on it (within 4). out receives centre, first point, second point.
bool ArcOnCircleSelection(GeoObject* selectionHead, bool check, GeoObject* out[3]);

// Texts with a part inserted before the Tab (or appended when there is none).
std::string InsertBeforeAccelerator(std::string_view text, std::string_view part);

} // namespace vistrel
