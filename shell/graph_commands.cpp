/*
 * Keeps the Graph menu in step with a drawing and connects the coordinate-system and plot routines
 * to the tables through which other code calls them. InstallGraphCommands fills those tables and
 * has to run before anything calls through them. The stored functions take no copy of the
 * program's state: they look up MainMenu, CurrentDravel and Prefs at each call, so a change of
 * drawing or preferences needs no new installation.
 */
#include "shell/graph_commands.h"

#include <cmath>
#include <optional>
#include <string>

#include "commands/plot_points.h"
#include "geometry/coordinate_systems.h"
#include "geometry/grid_metrics.h"
#include "geometry/plot_measurements.h"
#include "model/dravel.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/services_hooks.h"
#include "scripts/step_routines.h"
#include "shell/app_globals.h"
#include "shell/command_enabling.h"
#include "shell/dravel_commands.h"
#include "shell/preferences.h"

namespace vistrel {

namespace {

constexpr int32_t cmToggleGrid = 701;
constexpr int32_t cmSnapToGridItem = 702;
constexpr int32_t cmGridRectangular = 730;
constexpr int32_t cmGridPolar = 731;
constexpr int32_t cmCoordinatesRectangular = 740;
constexpr int32_t kShowGridText = 3289;
constexpr int32_t kHideGridText = 3290;
constexpr int32_t kRectangularText = 2152;

} // namespace

void UpdateGraphMenu(Menu& root, const Dravel& d)
{
    const GeoObject* cs = d.coordSystem;
    // A missing system and a hidden one look alike to the user, so both offer the "show" text.
    SetMenuCommandText(root, cmToggleGrid, ResString(!cs || cs->hidden ? kShowGridText : kHideGridText));
    EnableMenuCommand(root, cmToggleGrid, true);
    CheckMenuCommand(root, cmSnapToGridItem, d.snapToGrid != 0);
    CheckMenuCommand(root, cmGridRectangular, !d.polarGrid);
    CheckMenuCommand(root, cmGridPolar, d.polarGrid != 0);
    // Two items share this text. It is built anew on each call because the axis names come from
    // the drawing's present system, which may be null here.
    const std::string rectangular = ResString(kRectangularText) + AxisNamesTextOf(d.coordSystem);
    SetMenuCommandText(root, cmCoordinatesRectangular, rectangular);
    SetMenuCommandText(root, cmGridRectangular, rectangular);
    SelectionChanged = 1;
}

void InstallGraphCommands()
{
    GetGraphServices().updateGraphMenu = [] {
        // Either pointer may be null, and then the menu is left alone; SelectionChanged is set all
        // the same.
        if (MainMenu && CurrentDravel)
            UpdateGraphMenu(*MainMenu, *CurrentDravel);
        SelectionChanged = 1;
    };
    GetGridServices().axisNumberStyles = [] {
        AxisNumberStyles styles;
        styles.normal = Prefs.scriptStyleScreen;
        styles.large = Prefs.largeStyle;
        styles.largeText = Prefs.largePresentationText;
        return styles;
    };

    DravelCommandHooks& h = GetDravelCommandHooks();
    h.defineCoordinateSystem = DefineCoordinateSystem;
    h.toggleGrid = ToggleGrid;
    h.ensureCoordinateSystem = [](bool showGrid) { EnsureCoordinateSystem(showGrid, nullptr, nullptr); };
    h.setGridKind = SetGridKind;
    // The command drops both the plotted object and the returned result; the script routine below
    // hands them on.
    h.plotMeasurements = [](GeoObject* chain) {
        GeoObject* plotted = nullptr;
        PlotMeasurements(chain, true, ckPlotX, plotted);
    };

    MenuRuleHooks& menus = GetMenuRuleHooks();
    menus.axesCommandText = [](bool& enabled) -> std::optional<std::string> { return GetAxesCommandText(enabled); };
    menus.plotCommandText = [] { return GetPlotCommandText(); };

    StepRoutines& steps = GetStepRoutines();
    steps.createCoordinateSystem = [](uint8_t construction, GeoObject* first, GeoObject* second,
                                      const CoordinateBlock& axes, GeoObject*& system) {
        // The construction decides what the unit argument is: a marker for a new point, null for a
        // circle, else the second object as given. For the first two, second is ignored.
        GeoObject* unit = second;
        if (construction == ckCoordSysByUnitPoint)
            unit = kNewCoordinatePoint;
        else if (construction == ckCoordSysByCircle)
            unit = nullptr;
        system = CreateCoordinateSystem(construction, first, unit, false, &axes, nullptr);
        return system != nullptr;
    };
    // Success is read from the drawing after the call: true when it then has a system, false when
    // there is no current drawing.
    steps.ensureCoordinateSystem = [](const CoordinateBlock& axes) {
        EnsureCoordinateSystem(false, &axes, nullptr);
        return CurrentDravel && CurrentDravel->coordSystem;
    };
    steps.plotMeasurements = [](GeoObject* chain, bool ask, uint8_t construction, GeoObject*& plotted) {
        return PlotMeasurements(chain, ask, construction, plotted);
    };
    steps.plotPoint = [](bool polar, float x, float y, GeoObject*& point) {
        std::pair<float, float> at{x, y};
        if (polar) {
            // The player gave theta in the preferences' angle unit.
            const double theta = AngleFromUnits(services::GetNewObjectPreferences().units.angleUnit, y);
            // In the polar case x is the radius and y the angle. Radius 2 with an angle that
            // converts to pi/2 gives about (0, 2). PlotPoints thus gets Cartesian values in both
            // cases, with the polar flag still passed along.
            at = {static_cast<float>(x * std::cos(theta)), static_cast<float>(x * std::sin(theta))};
        }
        return PlotPoints(polar, false, {at}, point);
    };
}

} // namespace vistrel
