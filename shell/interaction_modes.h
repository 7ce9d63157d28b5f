#pragma once
// The transient interaction modes: states that a modal dialog, a menu or a
// new command must end first. Each bit has its own end action; the layers
// that own a mode install its action here.
#include <array>
#include <cstdint>
#include <functional>

#include "platform/service.h"
#include "model/shell_hooks.h"

namespace vistrel {

constexpr int kInteractionModeCount = 13;

// Keep masks of the program.
constexpr uint16_t kKeepForDialogWhileEditing = 0x806;  // traces, editing, script tool
constexpr uint16_t kKeepForDialog = 0xC22;              // traces, blinking, pick dialog, script tool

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
