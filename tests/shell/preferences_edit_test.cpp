/*
 * These tests pin the arithmetic and checks behind the preference dialogs: conversions between
 * stored values and what a control shows, range checks on typed values, the comparison of two
 * settings records, and the locks on the dialogs. Most calls are pure functions given literal
 * values. The last test changes the global Prefs and must put it back.
 */
#include "shell/preferences_edit.h"

#include <gtest/gtest.h>

#include "model/units.h"

namespace vistrel {
namespace {

TEST(PreferencesEditTest, RadiansTakeTwoMoreDecimalsAndGiveThemBack)
{
    // Going to radians adds two decimals up to a limit of 3, and leaving them takes two away down
    // to 0. The trip is therefore not always reversible: 2 becomes 3 and comes back as 1. Directed
    // degrees count as degrees.
    EXPECT_EQ(AnglePrecisionAfterUnitChange(0, auDegrees, auRadians), 2);
    EXPECT_EQ(AnglePrecisionAfterUnitChange(2, auDegrees, auRadians), 3);
    EXPECT_EQ(AnglePrecisionAfterUnitChange(3, auRadians, auDegrees), 1);
    EXPECT_EQ(AnglePrecisionAfterUnitChange(1, auRadians, auDirectedDegrees), 0);
    EXPECT_EQ(AnglePrecisionAfterUnitChange(1, auDegrees, auDirectedDegrees), 1);
    EXPECT_EQ(AnglePrecisionAfterUnitChange(2, auRadians, auRadians), 2);
}

TEST(PreferencesEditTest, TheResolutionIsShownPerInchOrPerCentimetreAndTheRulerMeasuresThreeCentimetres)
{
    // 300 per inch / 2.54 is 118 per centimetre, and three centimetres of that put the ruler at
    // 354. Back again, 354 / 3 * 2.54 is 299.7, rounded to 300.
    EXPECT_EQ(ResolutionShown(300, true), 118);
    EXPECT_EQ(ResolutionShown(96, false), 96);
    EXPECT_EQ(RulerPositionOf(300, true), 354);
    EXPECT_EQ(RulerPositionOf(96, false), 96);
    EXPECT_EQ(RulerPositionOfTyped(38, true), 114);
    EXPECT_EQ(ResolutionOfRuler(354, true), 300);
    EXPECT_EQ(ResolutionOfRuler(120, false), 120);
    EXPECT_EQ(RulerLow(true), 60);
    EXPECT_EQ(RulerHigh(false), 300);
}

TEST(PreferencesEditTest, TheSpeedBarStopsAtItsEnds)
{
    int16_t delay = 1500;
    for (int i = 0; i < 100; ++i)
        delay = DelayAfterStep(delay, SpeedStep::LineLeft);
    EXPECT_EQ(delay, 3000);
    EXPECT_EQ(DelayAfterStep(3000, SpeedStep::PageLeft), 3000);
    EXPECT_EQ(DelayAfterStep(100, SpeedStep::PageRight), 0);
    // The bar runs against the delay: moving right shortens it, and a thumb at 1000 means 3000 -
    // 1000 = 2000.
    EXPECT_EQ(DelayAfterStep(1500, SpeedStep::LineRight), 1470);
    EXPECT_EQ(DelayAfterStep(1500, SpeedStep::Thumb, 1000), 2000);
}

TEST(PreferencesEditTest, RangesOfTheAdvancedDialog)
{
    // The result tells which value was refused, and nullopt means all were accepted. With the
    // metric flag set, the first argument is a ruler position, so 59 falls just under the low end
    // of 60.
    EXPECT_EQ(CheckAdvancedValues(40, false, 40), 0);
    EXPECT_EQ(CheckAdvancedValues(50, false, 40), std::nullopt);
    EXPECT_EQ(CheckAdvancedValues(301, false, 40), 0);
    EXPECT_EQ(CheckAdvancedValues(59, true, 40), 1);
    EXPECT_EQ(CheckAdvancedValues(354, true, 40), std::nullopt);
    EXPECT_EQ(CheckAdvancedValues(96, false, 9), 2);
    EXPECT_EQ(CheckAdvancedValues(96, false, 999), std::nullopt);
    // Leading digits are read and the trailing x is ignored.
    EXPECT_EQ(PrintQualityOfText("20x"), 20);
    EXPECT_EQ(PrintQualityOfText("100x"), 100);
    EXPECT_EQ(PrintQualityOfText("x5"), std::nullopt);
    EXPECT_EQ(PrintQualityOfText("200x"), std::nullopt);
}

TEST(PreferencesEditTest, AComparisonNamesWhatChanged)
{
    Preferences a;
    Preferences b = a;
    EXPECT_FALSE(ComparePreferences(a, b).any);
    b.constructMenuEnabled = 0;
    PreferencesChange c = ComparePreferences(a, b);
    EXPECT_TRUE(c.any && c.menus);
    EXPECT_FALSE(c.large || c.folder);
    b = a;
    b.scriptToolFolder = "/tmp/tools";
    c = ComparePreferences(a, b);
    EXPECT_TRUE(c.any && c.folder);
    b = a;
    // A change outside the named groups still has to set any, though no group flag.
    b.units.distancePrecision = 3;
    c = ComparePreferences(a, b);
    EXPECT_TRUE(c.any);
    EXPECT_FALSE(c.menus || c.large || c.folder);
}

TEST(PreferencesEditTest, TheProtectionsKeepTheDialogsClosed)
{
    // The checks below do not stop the test when they fail, so the restoring line at the end is
    // reached.
    const Preferences kept = Prefs;
    Prefs.prefsProtection = 1;
    EXPECT_FALSE(PreferencesAllowed());
    Prefs = kept;
    Prefs.noPrefsSwitch = 1;
    EXPECT_FALSE(PreferencesAllowed());
    Prefs = kept;
    Prefs.morePrefsProtection = 1;
    EXPECT_TRUE(PreferencesAllowed());
    EXPECT_FALSE(MorePreferencesAllowed());
    Prefs = kept;
}

} // namespace
} // namespace vistrel
