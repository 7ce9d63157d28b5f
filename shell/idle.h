#pragma once
// Idle processing: what the program does when the event queue is empty,
// in a fixed order, and the description of what lies under the mouse for
// the current tool (cursor and status prompt).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "commands/commands_services.h"
#include "commands/tools_palette.h"
#include "platform/service.h"
#include "scripts/script_record.h"  // RecordingStoppedByLoop   // PointerMode
#include "geometry/drag_engine.h"          // DragStartDeadline
#include "geometry/hit_tests.h"           // PickOutcome
#include "platform/handles.h"
#include "platform/screen_types.h"

namespace vistrel {

struct Dravel;
struct GeoObject;

// Stamps written by the survey (above every traversal stamp).
constexpr int16_t kStampShown = static_cast<int16_t>(0x8001);      // shown, not selected: not available
constexpr int16_t kStampAvailable = static_cast<int16_t>(0x8002);
constexpr int16_t kStampUndecided = static_cast<int16_t>(0x8003);  // hidden with parents

extern bool ScriptToolStepped;
extern uint32_t BlinkDueTick;
extern uint32_t ToolHoldDeadline;
extern uint32_t StatusBlinkDue;
// RecordingStoppedByLoop: scripts/script_record.h

// What kind of window lies under the cursor, as far as the idle step cares.
enum class UnderCursor { Other, Edit, DrawingPane, ToolsPalette, StatusWindow };

// A pending message seen by the survey's poll.
enum class PendingInput { None, ScrollRangeUpdate, Timer, Other };

// Where the idle step meets the window system and the later layers. Empty
// members do the least: no input waiting, no scanning, nothing to run.
struct IdleHooks {
    Service<bool()> activeWindowInFrame{"activeWindowInFrame"};
    Service<bool()> trackScriptTool{"trackScriptTool"};             // true: it handled the pass
    Service<bool()> scanScriptToolFolderStep{"scanScriptToolFolderStep"};    // true: more passes wanted
    Service<UnderCursor()> windowUnderCursor{"windowUnderCursor"};
    Service<void()> sendPendingMouseMove{"sendPendingMouseMove"};
    Service<void()> sendBlinkTick{"sendBlinkTick"};               // to the current drawing's pane
    Service<bool()> trackDragStart{"trackDragStart"};              // true: a drag started
    Service<void()> postToolHeld{"postToolHeld"};
    Service<void()> sendStatusBlink{"sendStatusBlink"};
    // Looks at the queue without removing; scroll-range updates and timers
    // are removed by the caller's request (second argument true).
    Service<PendingInput(bool removeScrollAndTimer)> peekInput{"peekInput"};
    Service<std::optional<RECT>()> captionEditorRect{"captionEditorRect"}; // while a caption is edited
    Service<void(Dravel* dravel)> postScrollRangeUpdate{"postScrollRangeUpdate"};
    Service<bool()> activeChildIsDrawing{"activeChildIsDrawing"};
    Service<bool(Dravel* dravel)> isTopmostChild{"isTopmostChild"};
    Service<void(GeoObject* button)> runSeriesStep{"runSeriesStep"};
    Service<bool(GeoObject* button)> isSeriesButton{"isSeriesButton"};
    Service<void()> showRecordingStoppedMessage{"showRecordingStoppedMessage"};
    Service<bool()> processOleWorkList{"processOleWorkList"};           // false when the list is empty
    Service<bool()> runScriptPlayers{"runScriptPlayers"};             // false when no player runs
    Service<void()> refreshMenusForSelection{"refreshMenusForSelection"};
    Service<void()> idleMemoryCheck{"idleMemoryCheck"};
};
IdleHooks& GetIdleHooks();

// Stands in for a look into the event queue, which the window system does not
// offer: a walk of the survey gives way once it has held the loop longer than
// its budget, as if input were waiting. A walk that gave way gets twice the
// time at the next pass, so a large drawing is still surveyed to its end.
class WalkBudget {
public:
    static constexpr uint32_t kFirstBudget = 40;    // ms
    static constexpr uint32_t kLargestBudget = 2000;
    void BeginPass(uint32_t now);
    PendingInput Poll(uint32_t now);
    uint32_t Budget() const { return budget_; }

private:
    uint32_t passStart_ = 0;
    uint32_t budget_ = kFirstBudget;
    bool gaveWay_ = false;
};
WalkBudget& IdleWalkBudget();

// One idle pass; true asks to be called again at once.
bool IdleStep();
// The survey of CurrentDravel (step 11): content extent, hidden flag, stamps
// and the Make Script check. False when user input interrupted it.
bool SurveyCurrentDravel(bool& scrollRangesChanged);
bool AllAncestorsAvailable(GeoObject* obj);
void TickTypedCommandBlink();

// Describing the tool location ----------------------------------------------------

// What a pick found besides an object (an object alone comes with poNone):
// PickOutcome of geometry/hit_tests.h.

// What the pane's pick routines and the input state give; installed by the
// tools. Empty: nothing under the cursor, no keys held.
// The cursor's place comes from GetCursorLogicalPos (model/region_redraw.h).
struct ToolLocationHooks {
    Service<GeoObject*(Dravel* dravel, POINT p, PickOutcome& outcome)> pickObjectAt{"pickObjectAt"};
    // Text tool: an object or a label under the cursor; onLabel tells which.
    Service<GeoObject*(Dravel* dravel, POINT p, bool& onLabel)> findObjectOrLabelAt{"findObjectOrLabelAt"};
    Service<std::string(const GeoObject* obj)> objectName{"objectName"};     // type name and label
    Service<std::string(Dravel* dravel, POINT p)> gridPointName{"gridPointName"};
    Service<GeoObject*()> toolFirstPoint{"toolFirstPoint"};
};
ToolLocationHooks& GetToolLocationHooks();

// Sets the cursor and the status prompt for the tool (11: the drawing's own).
void DescribeToolLocation(Dravel* dravel, int tool);

} // namespace vistrel
