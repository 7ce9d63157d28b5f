#pragma once
// The hidden developer menu (MENU 101): never shown, its items are reached
// as typed commands and two of them by keys. It locks and unlocks the
// advanced preferences, rescans the script tools, and exercises a drawing
// by moving its points at random, once or until a click or Esc. The close
// commands (155, 156) belong to the frame.
#include <cstdint>

namespace vistrel {

constexpr int32_t kFirstHiddenCommand = 150, kLastHiddenCommand = 190;
constexpr int32_t cmCloseAllWithoutSaving = 155, cmQuitWithoutSaving = 156;

// The table of the menu's items, but for 155 and 156.
void HiddenMenuCommand(int32_t id);

// A uniform value in [low, high) from the program's generator, in steps of
// 1/32000 of the range.
float RandomInRange(float low, float high);

// Selects the defined free points (freePoints) and points on objects
// (onObjects) of the current drawing and moves them at random: one pass, or
// passes until a click or Esc (continuous). The drawing is left with the
// points at their new places, nothing selected, its drag mode as before.
void RandomMotionTest(bool onObjects, bool freePoints, bool continuous);

} // namespace vistrel
