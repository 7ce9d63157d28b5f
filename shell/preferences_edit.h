#pragma once
// What the two preferences dialogs do with their working copy of the
// preferences, without the dialogs: the angle precision that follows the
// angle unit, the resolution as dots per inch or per centimetre with its
// ruler, the script speed bar, the print quality choice, the range checks,
// and applying the copy (menus, script fonts, script tools, the current
// drawing's units).
#include <cstdint>
#include <optional>
#include <string>

#include "shell/preferences.h"

namespace vistrel {

struct Dravel;

// Commands 314: false (and a beep) while a protection is in force.
bool PreferencesAllowed();
bool MorePreferencesAllowed();

// The working copy: the preferences with the current drawing's units.
Preferences WorkingPreferencesFor(const Dravel* current);

// Radians take two more decimals (at most 3), and give them back.
int16_t AnglePrecisionAfterUnitChange(int16_t precision, uint8_t oldUnit, uint8_t newUnit);

// Dialog 192's resolution: dots per inch, or per centimetre in metric mode.
int ResolutionShown(int16_t dotsPerInch, bool metric);
// The ruler's handle: the length of 1 inch, or of 3 cm in metric mode.
int RulerPositionOf(int16_t dotsPerInch, bool metric);
int RulerPositionOfTyped(int typed, bool metric);
int16_t ResolutionOfRuler(int position, bool metric);
int RulerLow(bool metric);
int RulerHigh(bool metric);

// The script delay after a step of the speed bar (position 3000 - delay).
enum class SpeedStep { LineLeft, LineRight, PageLeft, PageRight, Thumb };
int16_t DelayAfterStep(int16_t delay, SpeedStep step, int thumb = 0);

// "20x" → 20; nothing unless 1..100.
std::optional<int16_t> PrintQualityOfText(const std::string& text);

// The range message of dialog 192 for a value outside its range: kind 0
// inches, 1 centimetres, 2 locus samples. Shows message 1604/1605.
void RangeMessage(int kind);
// Nothing wrong: nothing; else the range kind that is broken (0, 1, 2).
std::optional<int> CheckAdvancedValues(int rulerPosition, bool metric, int locusSamples);

// What a new copy changes.
struct PreferencesChange {
    bool any = false;
    bool menus = false;    // one of the four detachable menus
    bool large = false;    // large presentation text
    bool folder = false;   // the script-tool folder
};
PreferencesChange ComparePreferences(const Preferences& before, const Preferences& after);

// OK of dialog 191: the copy becomes the preferences and everything that
// depends on them follows; the current drawing takes the working units (and
// is reformatted when they or the resolution changed). What changed.
PreferencesChange ApplyPreferences(const Preferences& working, Dravel* current);

// A drawing after its units or the resolution changed: measurements and
// tables are evaluated again and everything that depends on them redrawn.
void ReformatDrawing(Dravel& d);

} // namespace vistrel
