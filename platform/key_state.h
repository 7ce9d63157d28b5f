#pragma once
// The keyboard and mouse as the window system sees them at this moment, not
// as a queued message saw them. The window layer installs the services at
// start-up; until then no key and no button is down.
#include "platform/service.h"

namespace vistrel {

struct KeyStateServices {
    Service<bool()> shiftHeld{"shiftHeld"};
    Service<bool()> ctrlHeld{"ctrlHeld"};
    Service<bool()> tabHeld{"tabHeld"};
    // The left mouse button.
    Service<bool()> mouseButtonDown{"mouseButtonDown"};
};
KeyStateServices& GetKeyStateServices();

bool ShiftHeld();
bool CtrlHeld();
bool TabHeld();
bool MouseButtonDown();

} // namespace vistrel
