#pragma once
// The transient interaction modes: states that a modal dialog, a menu or a
// new command must end first. Each bit has its own end action; the layers
// that own a mode install its action here.
#include <array>
#include <cstdint>
#include <functional>

#include "platform/service.h"

namespace vistrel {

enum InteractionMode : uint16_t {
    imNone = 0x0001,
    imTracesShown = 0x0002,
    imTextEditing = 0x0004,
    imBalloonShown = 0x0008,
    imLogoShown = 0x0010,
    imBlinking = 0x0020,
    imToolChooserOpen = 0x0040,
    imCalculatorOpen = 0x0080,
    imTypedCommand = 0x0100,
    imToolPrompt = 0x0200,
    imPickDialog = 0x0400,
    imScriptTool = 0x0800,
    imScriptWindowActive = 0x1000,
};
constexpr int kInteractionModeCount = 13;

// Keep masks of the program.
constexpr uint16_t kKeepForDialogWhileEditing = 0x806;  // traces, editing, script tool
constexpr uint16_t kKeepForDialog = 0xC22;              // traces, blinking, pick dialog, script tool

extern uint16_t InteractionModes;
extern bool TypedCommandEnded;

// End actions of the modes owned by later layers (animation, caption editor,
// balloon, logo, typed commands, script tool). Empty: the bit is only cleared.
struct InteractionModeActions {
    Service<void()> eraseHoverBalloon{"eraseHoverBalloon"};
    Service<void()> resetTypedCommand{"resetTypedCommand"};
    Service<void(int)> endScriptTool{"endScriptTool"};
};
InteractionModeActions& GetInteractionModeActions();

// Ends every mode in InteractionModes that keep lacks, bit 0 first; nothing
// at all while there is no current drawing.
void EndInteractionModes(uint16_t keep);

} // namespace vistrel
