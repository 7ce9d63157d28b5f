/*
 * Turns the preferences dialogs' input into plain values and carries an accepted copy into effect.
 * A copy starts in WorkingPreferencesFor, the converters keep resolution, ruler and delay in step
 * while it is edited, and CheckAdvancedValues gives the kind that RangeMessage reports.
 * ApplyPreferences compares the copy with the global Prefs before storing it, then updates menus,
 * fonts and the tool folder by what differed. A drawing whose units or resolution changed goes
 * through ReformatDrawing, which works on the current drawing.
 */
#include "shell/preferences_edit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "model/dravel.h"
#include "model/edit_commands.h"
#include "model/geo_object.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "model/services_hooks.h"
#include "model/undo_engine.h"
#include "render/selection_marks.h"
#include "shell/command_enabling.h"
#include "shell/dravel_commands.h"
#include "shell/script_fonts.h"
#include "shell/shell_services.h"

namespace vistrel {

namespace {

constexpr int32_t kStrRangeTitle = 1604, kStrRangeText = 1605, kStrRangeWhat = 2416, kStrRangeLimits = 2417;
constexpr uint8_t kCkMeasurementFree = 27;

int Round(double v) { return static_cast<int>(std::lround(v)); }

} // namespace

bool PreferencesAllowed() { return !Prefs.prefsProtection && !Prefs.noPrefsSwitch; }
bool MorePreferencesAllowed() { return !Prefs.morePrefsProtection && !Prefs.noMorePrefsSwitch; }

// ApplyPreferences writes the copy's units into the drawing, so starting from the drawing's own
// units leaves them alone when the user changes something else.
Preferences WorkingPreferencesFor(const Dravel* current)
{
    Preferences w = Prefs;
    if (current)
        w.units = current->units;
    return w;
}

// A precision of 1 becomes 3 in radians and 1 again on the way back. A change between two units
// other than radians leaves it alone.
int16_t AnglePrecisionAfterUnitChange(int16_t precision, uint8_t oldUnit, uint8_t newUnit)
{
    if (newUnit == auRadians && oldUnit != auRadians)
        return static_cast<int16_t>(std::min(precision + 2, 3));
    if (oldUnit == auRadians && newUnit != auRadians)
        return static_cast<int16_t>(std::max(precision - 2, 0));
    return precision;
}

// 300 dots per inch show as 118 per centimetre (300 / 2.54 = 118.1), and the ruler stands at 354,
// the metric upper end.
int ResolutionShown(int16_t dpi, bool metric) { return metric ? Round(dpi / 2.54) : dpi; }
int RulerPositionOf(int16_t dpi, bool metric) { return metric ? Round(dpi / 2.54 * 3.0) : dpi; }
int RulerPositionOfTyped(int typed, bool metric) { return metric ? typed * 3 : typed; }
int16_t ResolutionOfRuler(int position, bool metric)
{
    return static_cast<int16_t>(metric ? Round(position / 3.0 * 2.54) : position);
}
int RulerLow(bool metric) { return metric ? 60 : 50; }
int RulerHigh(bool metric) { return metric ? 354 : 300; }

// The bar runs against the delay, so steps to the left add to it: a thumb at 2900 means a delay of
// 100. The sum is made in int and clamped before narrowing, so a page left from 2900 stops at
// 3000.
int16_t DelayAfterStep(int16_t delay, SpeedStep step, int thumb)
{
    int d = delay;
    switch (step) {
    case SpeedStep::LineLeft: d += 30; break;
    case SpeedStep::LineRight: d -= 30; break;
    case SpeedStep::PageLeft: d += 300; break;
    case SpeedStep::PageRight: d -= 300; break;
    case SpeedStep::Thumb: d = 3000 - thumb; break;
    }
    return static_cast<int16_t>(std::clamp(d, 0, 3000));
}

// Reading stops at the first character that is not a digit, and after eight digits, which keeps v
// within int. "007" gives 7; "0", "150" and text with a leading blank give nothing.
std::optional<int16_t> PrintQualityOfText(const std::string& text)
{
    int v = 0;
    size_t i = 0;
    for (; i < text.size() && i < 8 && text[i] >= '0' && text[i] <= '9'; ++i)
        v = v * 10 + (text[i] - '0');
    if (i == 0 || v < 1 || v > 100)
        return std::nullopt;
    return static_cast<int16_t>(v);
}

// The strings lie in pairs, one pair per kind: kind 1 uses 2418 and 2419.
void RangeMessage(int kind)
{
    SetMessageParams(kStrRangeWhat + 2 * kind, kStrRangeLimits + 2 * kind);
    MessageDialog(nullptr, kStrRangeTitle, kStrRangeText, 0x3001, 0, 1);
}

// The ruler is tested first, so with both values wrong the resolution is the one reported. The
// limits themselves pass.
std::optional<int> CheckAdvancedValues(int rulerPosition, bool metric, int locusSamples)
{
    if (rulerPosition < RulerLow(metric) || rulerPosition > RulerHigh(metric))
        return metric ? 1 : 0;
    if (locusSamples < 10 || locusSamples > 1000)
        return 2;
    return std::nullopt;
}

// any compares the whole structures, so it can be true while the three specific flags are false;
// the copy is then stored without further updates to menus, fonts or folder.
PreferencesChange ComparePreferences(const Preferences& a, const Preferences& b)
{
    PreferencesChange c;
    c.any = !(a == b);
    c.menus = a.constructMenuEnabled != b.constructMenuEnabled || a.transformMenuEnabled != b.transformMenuEnabled ||
              a.measureMenuEnabled != b.measureMenuEnabled || a.graphMenuEnabled != b.graphMenuEnabled;
    c.large = a.largePresentationText != b.largePresentationText;
    c.folder = a.hasScriptToolFolder != b.hasScriptToolFolder || a.scriptToolFolder != b.scriptToolFolder ||
               a.scriptToolMenuState != b.scriptToolMenuState;
    return c;
}

PreferencesChange ApplyPreferences(const Preferences& working, Dravel* current)
{
    // Read before Prefs is overwritten, or the resolution test further down would compare the new
    // value with itself.
    const int16_t oldResolution = Prefs.screenResolution;
    PreferencesChange c = ComparePreferences(Prefs, working);
    if (c.any) {
        // Stored before the updates below, because CreateScriptFonts reads Prefs and not the
        // working copy.
        Prefs = working;
        if (c.menus) {
            ApplyMenuEnablingOptions();
            RefreshMenusForSelection();
        }
        if (c.large) {
            // The windows that use the fonts are repainted by the window layer.
            FreeScriptFonts();
            CreateScriptFonts();
        }
        if (c.folder)
            if (auto& reset = GetDravelCommandHooks().resetScriptToolMenu)
                reset(true);
        Prefs.dirty = 1;
    }
    // Tested apart from c.any: a drawing may have units of its own that differ even from a copy
    // equal to Prefs.
    if (current) {
        const bool unitsChanged = !(current->units == working.units);
        if (unitsChanged || oldResolution != working.screenResolution) {
            current->units = working.units;
            Dravel* previous = SelectCurrentDravel(current);
            ReformatDrawing(*current);
            if (previous != current)
                SelectCurrentDravel(previous);
            MarkDravelModified(current);
        }
    }
    return c;
}

void ReformatDrawing(Dravel& d)
{
    GeoObject* head = nullptr;
    GeoObject* tail = nullptr;
    for (GeoObject* o = d.objects; o; o = o->next)
        if ((o->kind == okText && AsText(o)->isMeasurement) || o->kind == okTable)
            AppendToChain(head, tail, o);
    if (!head)
        return;
    undohooks::PropagateMove(head, 0, 1);
    RECT area = kEmptyArea;
    for (GeoObject* o = d.moveList; o; o = o->moveNext) {
        // The area grows by the object before and after the update, so the redraw covers both its
        // old and its new extent.
        GrowAreaByObject(area, o);
        if (o->construction != ckFree && o->construction != kCkMeasurementFree) {
            undohooks::RecomputeObject(o);
            undohooks::UpdateObjectScreenGeometry(o);
        }
        if (o->kind == okTable) {
            undohooks::LayoutTable(o);
        } else if (o->kind == okText && AsText(o)->isMeasurement) {
            // The value comes first, since the caption is measured with the new text.
            undohooks::UpdateMeasurementValue(o, 1, 1);
            undohooks::MeasureCaption(o);
        }
        GrowAreaByObject(area, o);
    }
    // The old texts are cleared away before the new ones are drawn, with the
    // selection marks off meanwhile.
    HiliteSelection();
    SelectionMarksHidden = 1;
    RedrawThroughWorld(area);
    SelectionMarksHidden = 0;
    HiliteSelection();
}

} // namespace vistrel
