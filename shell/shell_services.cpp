#include "shell/shell_services.h"

#include "model/services_hooks.h"
#include "model/shell_hooks.h"
#include "shell/interaction_modes.h"
#include "shell/preferences.h"
#include "shell/status_prompt.h"

namespace vistrel {

void InstallShellServices()
{
    ServiceHooks& s = GetServiceHooks();
    s.newObjectPreferences = [] {
        NewObjectPreferences p;
        p.labelStyle = Prefs.labelStyle;
        p.autoShowPointLabels = Prefs.autoLabelPoints;
        p.autoShowStraightLabels = Prefs.autoLabelStraights;
        p.autoShowCircleLabels = Prefs.autoLabelCircles;
        p.thickLines = Prefs.thickLines;
        p.units = Prefs.units;
        return p;
    };
    s.resetStatusPrompt = [] { ResetStatusPrompt(); };

    ShellHooks& h = GetShellHooks();
    h.endInteractionModes = [](int16_t keep) { EndInteractionModes(static_cast<uint16_t>(keep)); };
    h.prepareModalDialog = [] {
        EndInteractionModes((InteractionModes & imTextEditing) ? kKeepForDialogWhileEditing : kKeepForDialog);
    };
    h.screenResolution = [] { return Prefs.screenResolution; };
}

} // namespace vistrel
