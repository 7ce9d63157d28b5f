#include "shell/pending_services.h"

namespace vistrel {

// Services that no layer provides yet, each with the feature that will
// provide it. Whoever builds the feature installs the service at start-up
// and takes its line out; the start-up test fails for a service that is
// neither provided nor listed here, and for a line whose service is
// provided or gone.
const std::vector<PendingService>& PendingServices()
{
    static const std::vector<PendingService> pending = {
        {"ConstructionHooks", "scriptToolPreviewing", "Script tool mode"},
        {"DravelCommandHooks", "scriptToolLoaded", "Script tool mode"},
        {"DravelCommandHooks", "showScriptToolComment", "Script tool mode"},
        {"IdleHooks", "trackScriptTool", "Script tool mode"},
        {"InteractionModeActions", "endScriptTool", "Script tool mode"},
        {"MouseToolHooks", "runScriptTool", "Script tool mode"},
        {"ToolsPaletteHooks", "hasToolScript", "Script tool mode"},
        {"ToolsPaletteHooks", "startScriptTool", "Script tool mode"},
        {"ToolsPaletteHooks", "waitForToolKeysReleased", "Script tool mode"},
        {"DravelCommandHooks", "chooseScriptToolFolder", "Script-tool menu and folder"},
        {"DravelCommandHooks", "resetScriptToolMenu", "Script-tool menu and folder"},
        {"FrameCommandHooks", "scriptToolMenuCommand", "Script-tool menu and folder"},
        {"IdleHooks", "scanScriptToolFolderStep", "Script-tool menu and folder"},
        {"ToolsPaletteHooks", "showScriptToolMenu", "Script-tool menu and folder"},
    };
    return pending;
}

} // namespace vistrel
