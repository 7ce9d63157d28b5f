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
        {"MouseToolHooks", "runCalculatorDialog", "Calculator dialog"},
        {"ShellHooks", "isNumLockOn", "Calculator dialog"},
        {"DravelCommandHooks", "flipTable", "Tables"},
        {"DravelCommandHooks", "tabulateSelection", "Tables"},
        {"DrawServices", "drawTableCells", "Tables"},
        {"DrawServices", "drawTableHeaders", "Tables"},
        {"MouseToolHooks", "addTableEntry", "Tables"},
        {"RecomputeHooks", "refreshTableLastRow", "Tables"},
        {"UndoEngineHooks", "changeTableRows", "Tables"},
        {"StepRoutines", "tabulateSelection", "Tables"},
        {"ScaledDrawServices", "restoreTableMetrics", "Tables"},
        {"ScaledDrawServices", "scaleTableMetrics", "Tables"},
        {"PlotPointsServices", "tableEntryTexts", "Tables"},
        {"MouseToolHooks", "editObjectTextAt", "Caption editor and text tool"},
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
        {"DrawServices", "drawOleObject", "OLE objects"},
        {"DrawServices", "invertOleObjectHandles", "OLE objects"},
        {"DrawingFileHooks", "oleDocumentSaved", "OLE objects"},
        {"DrawingFileHooks", "oleLoadObject", "OLE objects"},
        {"DrawingFileHooks", "oleObjectData", "OLE objects"},
        {"DrawingFileHooks", "updateLinksOnOpen", "OLE objects"},
        {"IdleHooks", "processOleWorkList", "OLE objects"},
        {"MenuRuleHooks", "buildObjectVerbMenu", "OLE objects"},
        {"MouseToolHooks", "activateOleObject", "OLE objects"},
        {"MouseToolHooks", "resizeOleObject", "OLE objects"},
        {"DravelCommandHooks", "insertObject", "OLE dialogs"},
        {"DravelCommandHooks", "linksDialog", "OLE dialogs"},
        {"DravelCommandHooks", "pasteLink", "OLE dialogs"},
    };
    return pending;
}

} // namespace vistrel
