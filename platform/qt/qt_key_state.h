#pragma once
// The key-state services on Qt.

namespace vistrel {

// Installs the services; Tab is followed through an application-wide event
// filter, since Qt can ask only for the modifier keys.
void InstallQtKeyState();

} // namespace vistrel
