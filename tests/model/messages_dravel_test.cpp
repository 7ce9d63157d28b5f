/*
 * Checks the helpers that act on the current drawing: conversion from its units, marking it as
 * changed, and error boxes owned by its pane. The fixture replaces the shell with hooks that lead
 * from the pane to a document window and on to its flags, and records menu changes and messages.
 * CurrentDravel is global and has to be set before a test runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "model/dravel.h"
#include "model/messages.h"
#include "model/shell_hooks.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

// Makes distinct handles that are only compared. Any n except 0 gives a non-null one.
WindowHandle Fake(uintptr_t n) { return reinterpret_cast<WindowHandle>(n * 16); }

class CurrentDrawingMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        dravel.paneHandle = Fake(10);
        CurrentDravel = &dravel;
        auto& hooks = GetShellHooks();
        hooks.documentWindowOfPane = [](WindowHandle pane) { return pane == Fake(10) ? Fake(1) : nullptr; };
        hooks.docFlags = [this](WindowHandle w) -> uint8_t* { return w == Fake(1) ? &flags : nullptr; };
        hooks.topDocumentWindow = [this] { return top; };
        hooks.enableMenuCommand = [this](int32_t id, bool on) { enabled.emplace_back(id, on); };
    }
    void TearDown() override
    {
        // The pointer and the hooks refer to members of this fixture, so they must not outlive it.
        CurrentDravel = nullptr;
        GetShellHooks() = ShellHooks{};
    }

    Dravel dravel;
    uint8_t flags = 0;
    WindowHandle top = Fake(1);
    std::vector<std::pair<int32_t, bool>> enabled;
    test::RecordingMessageBox box;
};

TEST_F(CurrentDrawingMessages, units_to_angle_and_distance_follow_the_drawing_units)
{
    // An unknown unit, 9 here and 7 below, gives 0 rather than the value unchanged.
    const struct {
        uint8_t angleUnit;
        double value, radians;
    } angles[] = {
        {auDegrees, 90, M_PI / 2}, {auDirectedDegrees, -45, -M_PI / 4}, {auRadians, 1.5, 1.5}, {9, 1.5, 0},
    };
    for (const auto& c : angles) {
        dravel.units.angleUnit = c.angleUnit;
        EXPECT_NEAR(UnitsToAngle(c.value), c.radians, 1e-15) << int(c.angleUnit);
    }
    // An inch is 96 pixels, so 2 inches give 192 and 2.54 cm give 96.
    const struct {
        uint8_t distanceUnit;
        double value, pixels;
    } distances[] = {
        {duPixels, 12, 12}, {duInches, 2, 192}, {duCentimetres, 2.54, 96}, {7, 3, 0},
    };
    for (const auto& c : distances) {
        dravel.units.distanceUnit = c.distanceUnit;
        EXPECT_NEAR(UnitsToDistance(c.value), c.pixels, 1e-12) << int(c.distanceUnit);
    }
    // Round trip through the display units.
    dravel.units.distanceUnit = duCentimetres;
    EXPECT_NEAR(UnitsToDistance(DistanceToUnits(duCentimetres, 333)), 333, 1e-9);
}

TEST_F(CurrentDrawingMessages, marking_the_drawing_modified_goes_through_its_window)
{
    MarkDravelModified(&dravel);
    EXPECT_EQ(flags, dfModified);
    ASSERT_EQ(enabled.size(), 1u);
    EXPECT_EQ(enabled[0], std::make_pair(int32_t{24333}, true));
    // The bit is already set, so the menu command is not enabled again. A null drawing is ignored.
    MarkDravelModified(&dravel);
    EXPECT_EQ(enabled.size(), 1u);
    MarkDravelModified(nullptr);
    EXPECT_EQ(enabled.size(), 1u);
}

TEST_F(CurrentDrawingMessages, a_lasting_change_leaves_the_modified_bit_alone)
{
    MarkDocumentModified();
    // An exact comparison: dfModified must not be set along with it.
    EXPECT_EQ(flags, dfLastingChange);
    const std::vector<std::pair<int32_t, bool>> both = {{24333, true}, {24334, true}};
    EXPECT_EQ(enabled, both);

    enabled.clear();
    // The flag belongs to the drawing's own window and is set regardless; the menu follows the top
    // window.
    top = Fake(2);   // another window on top: no menu change
    flags = 0;
    MarkDocumentModified();
    EXPECT_EQ(flags, dfLastingChange);
    EXPECT_TRUE(enabled.empty());

    CurrentDravel = nullptr;
    MarkDocumentModified();   // no drawing: nothing
    EXPECT_TRUE(enabled.empty());
}

TEST_F(CurrentDrawingMessages, a_numbered_error_is_owned_by_the_pane_without_title)
{
    ShowNumberedError(16, 7);
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_TRUE(box.last().simple);
    // The owner is the pane itself, not its document window Fake(1).
    EXPECT_EQ(box.last().owner, Fake(10));
    EXPECT_FALSE(box.last().hasTitle);
    EXPECT_EQ(box.last().text, ResString(1165));
    EXPECT_EQ(box.last().icon, smiExclamation);
}

} // namespace
} // namespace vistrel
