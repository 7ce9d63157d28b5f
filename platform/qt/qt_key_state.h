#pragma once
// The key-state services on Qt.
#include <cstdint>

namespace vistrel {

// Installs the services; Tab and the arrow keys are followed through an
// application-wide event filter, since Qt can ask only for the modifier keys.
void InstallQtKeyState();
// Puts the filter ahead of every other one, so that it sees the keys that a
// later filter (the frame's accelerators) takes.
void RaiseQtKeyWatcher();

// Num Lock as the program keeps it: the window system cannot tell the
// state of the keyboard's light, so the program starts with it off, each
// press of the key turns it over, and the calculator switches it on while it
// is open.
bool QtNumLockOn();
void SetQtNumLock(bool on);

// The arrow keys held now as one step: Up -1, Down +1 (Up wins), Left -1,
// Right +1 (Left wins).
void QtArrowKeys(int16_t& dx, int16_t& dy);
// Lets the window system run for ms milliseconds (at least one pass) while
// every key and mouse press or move of the program is dropped; the keys are
// still followed, so their state stays true.
void QtPauseDiscardingInput(int ms);
// Whether Esc is down, or was pressed since the last question.
bool QtEscapeHeld();
// Whether a left-button press was dropped by a pause since the last question.
bool QtTakeDroppedPress();

} // namespace vistrel
