/*
 * Answers whether a key or the mouse button is down by asking the matching service anew on every
 * call; nothing is remembered here.
 */
#include "platform/key_state.h"

namespace vistrel {

VISTREL_SERVICE_TABLE(KeyStateServices, GetKeyStateServices)

namespace {
bool Ask(const Service<bool()>& f) { return f && f(); }
} // namespace

bool ShiftHeld() { return Ask(GetKeyStateServices().shiftHeld); }
bool CtrlHeld() { return Ask(GetKeyStateServices().ctrlHeld); }
bool TabHeld() { return Ask(GetKeyStateServices().tabHeld); }
bool MouseButtonDown() { return Ask(GetKeyStateServices().mouseButtonDown); }

} // namespace vistrel
