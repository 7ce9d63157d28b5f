#pragma once
// Idle processing: what the program does when the event queue is empty,
// in a fixed order, and the description of what lies under the mouse for
// the current tool (cursor and status prompt).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "commands/commands_services.h"
#include "scripts/script_record.h"  // RecordingStoppedByLoop   // PointerMode
#include "geometry/drag_engine.h"          // DragStartDeadline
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
    std::function<bool()> activeWindowInFrame;
    std::function<bool()> trackScriptTool;             // true: it handled the pass
    std::function<bool()> scanScriptToolFolderStep;    // true: more passes wanted
    std::function<UnderCursor()> windowUnderCursor;
    std::function<void()> sendPendingMouseMove;
    std::function<void()> sendBlinkTick;               // to the current drawing's pane
    std::function<bool()> trackDragStart;              // true: a drag started
    std::function<void()> postToolHeld;
    std::function<void()> sendStatusBlink;
    // Looks at the queue without removing; scroll-range updates and timers
    // are removed by the caller's request (second argument true).
    std::function<PendingInput(bool removeScrollAndTimer)> peekInput;
    std::function<RECT(GeoObject* obj)> objectExtentRect;   // label included
    std::function<std::optional<RECT>()> captionEditorRect; // while a caption is edited
    std::function<void(GeoObject* obj)> reanchorLineLabels; // selected straight objects out of view
    std::function<void(Dravel* dravel)> postScrollRangeUpdate;
    std::function<bool()> activeChildIsDrawing;
    std::function<bool(Dravel* dravel)> isTopmostChild;
    std::function<void(int32_t id, bool enable)> enableMenuCommand;
    std::function<void(GeoObject* button)> runSeriesStep;
    std::function<void(GeoObject* button)> performActionButton;
    std::function<bool(GeoObject* button)> isSeriesButton;
    std::function<void()> showRecordingStoppedMessage;
    std::function<bool()> processOleWorkList;           // false when the list is empty
    std::function<bool()> runScriptPlayers;             // false when no player runs
    std::function<void()> refreshMenusForSelection;
    std::function<void()> idleMemoryCheck;
};
IdleHooks& GetIdleHooks();

// One idle pass; true asks to be called again at once.
bool IdleStep();
// The survey of CurrentDravel (step 11): content extent, hidden flag, stamps
// and the Make Script check. False when user input interrupted it.
bool SurveyCurrentDravel(bool& scrollRangesChanged);
bool AllAncestorsAvailable(GeoObject* obj);
void TickTypedCommandBlink();

// Describing the tool location ----------------------------------------------------

// What a pick found besides an object (an object alone comes with poNone).
enum PickOutcome : uint8_t { poNone = 0, poGridPoint = 1, poSingleIntersection = 2, poAmbiguous = 3 };

// What the pane's pick routines and the input state give; installed by the
// tools. Empty: nothing under the cursor, no keys held.
struct ToolLocationHooks {
    std::function<POINT(Dravel* dravel)> cursorInDrawing;
    std::function<bool()> mouseDown;
    std::function<bool()> shiftHeld;
    std::function<bool()> ctrlHeld;
    std::function<bool()> tabHeld;
    std::function<GeoObject*(Dravel* dravel, POINT p, PickOutcome& outcome)> pickObjectAt;
    // Text tool: an object or a label under the cursor; onLabel tells which.
    std::function<GeoObject*(Dravel* dravel, POINT p, bool& onLabel)> findObjectOrLabelAt;
    std::function<bool(const GeoObject* obj)> isMeasurement;
    std::function<std::string(const GeoObject* obj)> objectName;     // type name and label
    std::function<std::string(Dravel* dravel, POINT p)> gridPointName;
    std::function<GeoObject*()> toolFirstPoint;
    std::function<void(int cursor)> setCursor;   // ToolCursors index, or one of the values below
};
ToolLocationHooks& GetToolLocationHooks();
constexpr int kCursorIBeam = -1;
constexpr int kCursorDrawing = -2;   // the drawing's own tool cursor

// Sets the cursor and the status prompt for the tool (11: the drawing's own).
void DescribeToolLocation(Dravel* dravel, int tool);

} // namespace vistrel
