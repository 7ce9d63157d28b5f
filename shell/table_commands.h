#pragma once
// The Measure menu's table commands and the script step that makes a table,
// reached through the drawing window's services.
namespace vistrel {

void InstallTableCommands();

} // namespace vistrel
