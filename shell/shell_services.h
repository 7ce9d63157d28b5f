#pragma once
// The shell's side of the services the model calls (model/shell_hooks.h and
// model/services_hooks.h): preferences for new objects, the status prompt,
// the interaction modes. The window layer adds its own (windows, menus,
// input state) in shell/win.
namespace vistrel {

void InstallShellServices();

} // namespace vistrel
