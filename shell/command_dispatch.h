#pragma once
// Routing of the frame's commands: which part of the program a command id
// goes to, decided before anything runs, so the rules can be checked without
// a window. The frame carries the route out (shell/win/main_frame.h) through
// the hooks below, which the layers that own the work install.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/service.h"

namespace vistrel {

struct GeoObject;

enum class FrameTarget {
    Refused,               // menu enabling lags behind the selection: beep, refresh the menus
    OleVerb,               // argument: verb
    ActionButton,          // argument: command id
    CustomTransformation,  // argument: index n, below 0 beeps
    Measure,               // argument: command id
    Calculate,
    ScriptToolMenu,
    SelectionColour,       // argument: colour index
    TextStyleBit,          // argument: style bit
    TextSize,              // argument: points
    Font,                  // argument: font index
    TextLarger,
    TextSmaller,
    ToolKey,
    HelpIndex,
    ContextHelp,
    HelpContext,           // argument: context
    HiddenMenu,
    WindowMenu,            // argument: the window's place in the list (-1: more windows)
    ActiveChild,           // the library's routing: focus window, document window, frame
};

struct FrameCommandContext {
    bool selectionChanged = false;  // menu enabling has not caught up
    bool topIsDrawing = false;      // the topmost MDI child is a drawing window
    int fontCount = 0;
    int transformPopupItemCount = 0;
};

struct FrameRoute {
    FrameTarget target = FrameTarget::ActiveChild;
    int32_t id = 0;
    int32_t argument = 0;
};

constexpr int32_t cmNudgeSelection = 8200;

FrameRoute RouteFrameCommand(int32_t id, const FrameCommandContext& context);

// A running animation is stopped before these commands while traces show.
bool CommandStopsAnimation(int32_t id);

// The sizes of the text popup's commands 3300..3306.
extern int16_t TextSizeTable[7];

// The measurement kind of a Measure command (601..613) for a selection list
// (newest first, linked through selNext); -1 for an id outside the range.
// eachSelected tells whether the kind makes one measurement per object.
struct MeasureChoice {
    int kind = -1;
    bool eachSelected = false;
};
MeasureChoice ChooseMeasureKind(int32_t id, const GeoObject* selection);
// Kind per object of MeasureEachSelected: equations choose by object.
int MeasureKindForObject(int kind, const GeoObject* obj);
constexpr int kMaxMeasuredEach = 31;

// The work of the routes, owned by the layers above the model. Each empty
// hook does nothing (a refused command beeps where the route says so).
struct FrameCommandHooks {
    Service<void(int32_t id)> actionButtonCommand{"actionButtonCommand"};
    Service<void(int index)> applyCustomTransformation{"applyCustomTransformation"};
    Service<void(const std::vector<GeoObject*>& parents, int kind)> createMeasurement{"createMeasurement"};
    Service<void(int kind)> measureSelection{"measureSelection"};
    Service<void(int32_t id)> scriptToolMenuCommand{"scriptToolMenuCommand"};
    Service<void(int colour)> setSelectionColour{"setSelectionColour"};
    // operation: -2 set bits, -3 clear bits, -4 replace; sizes -2 larger, -3 smaller.
    Service<void(int operation, int16_t mask, int16_t value, int16_t font, int16_t size)> applyTextFormat{"applyTextFormat"};
    Service<int16_t()> currentStyleBits{"currentStyleBits"};   // style bits the text popup shows ticked
    Service<void(int32_t id)> handleToolKey{"handleToolKey"};
    Service<void(int32_t id)> hiddenMenuCommand{"hiddenMenuCommand"};
};
FrameCommandHooks& GetFrameCommandHooks();

} // namespace vistrel
