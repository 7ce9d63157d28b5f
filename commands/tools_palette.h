#pragma once
// The tools palette of a drawing window: seven buttons in a 36 px strip, the
// arrow and straightedge buttons with three variants each, offered by the
// slide-out chooser; the tool keys F4..F10 and the arrow keys. Choosing a
// tool writes the drawing's tool, drag mode or straight kind, its cursor and
// the status prompt. The window layer paints and routes input to this logic.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/dravel.h"
#include "platform/screen_types.h"
#include "platform/service.h"

namespace vistrel {

constexpr int kToolButtons = 7;
constexpr int kToolCellHeight = 35;
constexpr int kPaletteStripWidth = 36;
constexpr uint32_t kToolHoldDelay = 200;  // ms before a held button opens its chooser or popup

// Tool key commands of accelerator table 1.
enum ToolKeyCommand : int32_t {
    cmToolArrow = 8089,  // F4; F5..F10 follow for buttons 2..7
    cmToolScript = 8095,
    cmToolPrevious = 8096,         // Up
    cmToolNext = 8097,             // Down
    cmToolPreviousVariant = 8098,  // Left
    cmToolNextVariant = 8099,      // Right
};

struct ToolButtonState {
    int number = 1;                        // 1..7
    int top = 0;                           // (number - 1) x 35
    std::array<int16_t, 3> variants{};     // tool kinds; -1 where the button has no such variant
    int currentVariant = 1;                // 1..3
    uint8_t CurrentKind() const { return static_cast<uint8_t>(variants[currentVariant - 1]); }
    bool HasVariants() const { return variants[1] >= 0; }
};

class ToolsPalette;

// What the script-tool menu reports: a choice, or the reason there was none.
struct ScriptToolMenuResult {
    bool chosen = false;
    // Without a choice: 0 dismissed, 1 memory short, 2 refused, 3 the current
    // tool again, 5 the tool is not in the folder, 6 the folder is gone.
    int outcome = 0;
};

// Where the palette meets the rest of the program. Empty members do nothing.
constexpr int kCursorIBeam = -1;
constexpr int kCursorDrawing = -2;   // the cursor of the drawing's tool

struct ToolsPaletteHooks {
    Service<void(const Dravel*, int kind)> showToolPrompt{"showToolPrompt"};
    // The pane's cursor: a ToolCursors entry (button - 1), kCursorIBeam or
    // kCursorDrawing.
    Service<void(Dravel*, int cursor)> setCursor{"setCursor"};
    Service<void()> endTextEditIfActive{"endTextEditIfActive"};                    // while a caption is edited
    // Renames Construct command 404 for the straight kind (string 944 + kind).
    Service<void(uint8_t straightKind)> renameStraightCommand{"renameStraightCommand"};
    Service<void(int button)> repaintCell{"repaintCell"};
    Service<void()> releaseCapture{"releaseCapture"};                         // the palette's mouse capture
    // The script offered as the tool (CurrentToolScript) exists.
    Service<bool()> hasToolScript{"hasToolScript"};
    // Starts the offered script as the tool; true when the tool stayed active.
    Service<bool()> startScriptTool{"startScriptTool"};
    // The script-tool menu at a client point of the palette (the menu reads the
    // tick count, Shift and Ctrl itself).
    Service<ScriptToolMenuResult(ToolsPalette& palette, POINT at)> showScriptToolMenu{"showScriptToolMenu"};
    // The drawing plays a script step by step.
    Service<bool(const Dravel*)> playingStepByStep{"playingStepByStep"};
    Service<void()> waitForButtonRelease{"waitForButtonRelease"};
    // Waits until F10, Right and Down are up and drops the waiting key messages.
    Service<void()> waitForToolKeysReleased{"waitForToolKeysReleased"};
    // The window's busy mark and cell flash.
    Service<void(ToolsPalette& palette)> invertCorner{"invertCorner"};
    Service<void(ToolsPalette& palette, int n)> flashCell{"flashCell"};
};
ToolsPaletteHooks& GetToolsPaletteHooks();

class ToolsPalette {
public:
    ToolsPalette(Dravel* dravel, bool withScriptTool);
    ~ToolsPalette();
    ToolsPalette(const ToolsPalette&) = delete;
    ToolsPalette& operator=(const ToolsPalette&) = delete;

    Dravel* dravel() const { return dravel_; }
    int currentButton() const { return currentButton_; }
    uint8_t currentKind() const { return currentKind_; }
    int toolCount() const { return toolCount_; }
    const ToolButtonState& button(int n) const { return buttons_[n - 1]; }

    // The button at y in the strip (a boundary belongs to the lower one); 0 when none.
    static int ButtonAt(int y);

    // Presses the button that holds kind and makes kind its variant; false for kinds outside 0..10.
    bool SelectTool(uint8_t kind);
    void SelectToolButton(int n);
    // Variant v (1..3) of button n; repaints, applies and sets drag mode or straight kind.
    void SetButtonVariant(int v, int n);
    void ApplyPaletteTool();
    void HandleToolKey(int32_t command);
    void SetToolCount(bool withScriptTool);

    // A press in the strip at (x, y): the button it selected, 0 when none;
    // holdable tells whether holding it opens a chooser or popup.
    int Press(int x, int y, bool& holdable);
    // The release of a press in the strip: the script tool starts, or its menu opens.
    void Release();
    // The script-tool menu opened from the palette, and what follows from its outcome.
    void RunScriptToolMenu();

    // Help contexts of the buttons and the chooser's cells.
    static int HelpContext(int button);
    static int ChooserHelpContext(int button, int hoveredCell);

private:
    Dravel* dravel_;
    std::array<ToolButtonState, kToolButtons> buttons_{};
    int currentButton_ = 1;
    uint8_t currentKind_ = 0;
    int toolCount_ = 6;
};

// The chooser's cell under a point relative to the chooser: -1 outside, else 0..3.
int ToolChooserCellAt(int x, int y);

extern uint8_t PreviousTool;  // tkNone when none
extern int HeldToolButton;

// Inverts the 3 x 3 busy mark in the palette's bottom-left corner (a second call takes it off).
void InvertPaletteCorner(ToolsPalette& palette);
// Inverts cell n for 100 ms and back.
void FlashToolCell(int n, ToolsPalette& palette);

// The palette of a drawing's window; nullptr when it has none.
ToolsPalette* PaletteOfDravel(const Dravel* dravel);
// SetToolCount on the palette of every open drawing (the script-tool folder changed).
void SetToolCountOfAllPalettes(bool withScriptTool);
// Selects PreviousTool again on the current drawing's palette; PreviousTool := tkNone.
void RestorePreviousTool();
// Back to the translate arrow when the current drawing's script-tool button is pressed.
void LeaveScriptTool();

// The information tool's popup of the selection: a heading (id 5000), then
// the selected objects from the oldest on as ids 5001.. (at most 20), and a
// disabled line for the rest.
constexpr int kSelectionPopupBase = 5000;
constexpr int kSelectionPopupMax = 20;
struct SelectionPopupItem {
    int id = 0;          // 0: the disabled closing line
    std::string text;    // GBK
    bool enabled = true;
};
std::vector<SelectionPopupItem> SelectionPopupItems(const Dravel& dravel);
// The object of item id (the (id - 5000)-th selected from the oldest); nullptr for other ids.
GeoObject* SelectionPopupObject(const Dravel& dravel, int id);

} // namespace vistrel
