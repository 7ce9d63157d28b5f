/*
 * Ends the transient modes whose bits are set in InteractionModes. EndInteractionModes walks the
 * bits upwards, runs the end action of each one that keep does not name and then clears the bit,
 * so a mode whose action is not installed ends all the same.
 */
#include "shell/interaction_modes.h"

#include "commands/tools_palette.h"
#include "geometry/drag_engine.h"
#include "model/dravel.h"
#include "model/shell_hooks.h"
#include "shell/status_prompt.h"

namespace vistrel {

bool TypedCommandEnded = false;

VISTREL_SERVICE_TABLE(InteractionModeActions, GetInteractionModeActions)

namespace {

void Run(const std::function<void()>& f)
{
    if (f)
        f();
}

} // namespace

void EndInteractionModes(uint16_t keep)
{
    if (!CurrentDravel)
        return;
    // Turns true below if this call ends a typed command, so the flag speaks of the latest call
    // made with a current drawing.
    TypedCommandEnded = false;
    InteractionModeActions& a = GetInteractionModeActions();
    for (int i = 0; i < kInteractionModeCount; ++i) {
        const uint16_t bit = static_cast<uint16_t>(1u << i);
        if (!(InteractionModes & bit) || (keep & bit))
            continue;
        switch (bit) {
        case imTracesShown: Run(GetDragEngineHooks().stopAnimation); break;
        case imTextEditing: Run(GetToolsPaletteHooks().endTextEditIfActive); break;
        case imBalloonShown: Run(a.eraseHoverBalloon); break;
        case imLogoShown: shell::CloseLogoWindow(); break;
        case imTypedCommand:
            TypedCommandEnded = true;
            Run(a.resetTypedCommand);
            SetStatusPrompt(nullptr, 0);
            break;
        case imToolPrompt:
            // While the script tool is kept, the prompt stays on show, though its bit is cleared.
            if (!(keep & imScriptTool))
                ClearToolPrompt();
            break;
        case imScriptTool:
            if (a.endScriptTool)
                a.endScriptTool(0);
            break;
        default: break;
        }
        InteractionModes = static_cast<uint16_t>(InteractionModes & ~bit);
    }
}

} // namespace vistrel
