#pragma once
// A script used as a construction tool. The user matches the script's givens
// one after the other by pointing into the drawing: while the mouse moves the
// object under it stands in for the current given and every step that becomes
// playable is played at once, so the drawing shows what a click would make; a
// click keeps it. Each hover is a try that is taken back whole (objects,
// links, automatic labels and the random generator) before the next one, so
// only clicks leave anything in the drawing. When every given is matched, one
// undo record named after the tool is pushed and the tool starts again.
#include <cstdint>
#include <string>

#include "model/label_class.h"
#include "platform/screen_types.h"
#include "platform/service.h"

namespace vistrel {

struct Dravel;
struct GeoObject;
struct Script;

// What the tool needs of the window system: the comment popup over the
// workspace.
struct ScriptToolWindowServices {
    // Shows the popup with the text (GBK, CR LF line ends), made when missing.
    Service<void(const std::string& text)> showCommentPopup{"showCommentPopup"};
    Service<void()> closeCommentPopup{"closeCommentPopup"};
    // The comment of a script: its window's comment pane, else its own.
    Service<std::string(Script* script)> scriptComment{"scriptComment"};
};
ScriptToolWindowServices& GetScriptToolWindowServices();

// Track states of the last tracking pass.
enum ScriptTrackState : uint8_t {
    tsNothing = 0,
    tsNewPoint = 1,       // a new free point at the mouse
    tsPointPosition = 2,  // an existing point, an intersection or a point on a path
    tsObject = 3,         // an existing object of the required type
};

// The candidate that stands for an implicit intersection of two paths.
extern GeoObject* const ImplicitIntersectionMark;

struct ScriptToolState {
    Script* script = nullptr;
    LabelClassBlock savedLabels{};
    uint32_t savedRandomSeed = 0;
    uint8_t loopsIncomplete = 0;
    uint8_t trackState = tsNothing;
    GeoObject* candidate = nullptr;
    int16_t givenIndex = 0;
    GeoObject* previewHead = nullptr;
    GeoObject* floating = nullptr;
    GeoObject* firstPoint = nullptr;
    int16_t requiredType = 0;
    uint8_t allowNew = 0;
    uint8_t firstPointPlaced = 0;
    uint8_t constrain = 0;
    uint8_t justClicked = 0;
    uint8_t clickPending = 0;
    uint8_t commentShown = 0;
    RECT lastRect{};
    POINT anchor{};
    POINT lastMouse{};
    uint32_t clickTick = 0;
    std::string prompt;
    int16_t promptNumber = 0;
    Dravel* dravel = nullptr;   // the drawing the tool works in
};

extern ScriptToolState* ScriptTool;
extern uint8_t ScriptToolBusy;

// Start-up and clean-up; InitScriptTool also installs the tool's services.
bool InitScriptTool();
void DoneScriptTool();

// Starts a use in CurrentDravel; true when the tool is not running afterwards.
bool StartScriptTool(Script* script, bool again);
// One tracking run from the idle step; true when it stopped for waiting input.
bool TrackScriptTool();
// A press or release in the pane while the tool runs; true when the tool ended.
bool RunScriptTool();
void EndScriptTool(bool keepTool);
void ShowScriptToolComment(bool show);

// The hover of a candidate, as a tracking pass makes it and takes it back.
// Exposed for the tests of the roll-back.
void RollBackScriptToolTry();

constexpr int kScriptToolCursorIdle = 0;     // cursor 101
constexpr int kScriptToolCursorEmpty = 6;    // 107
constexpr int kScriptToolCursorObject = 7;   // 108
constexpr int kScriptToolCursorPoint = 8;    // 109
constexpr uint32_t kScriptToolClickTicks = 200;
constexpr int kScriptToolClickSlop = 8;

} // namespace vistrel
