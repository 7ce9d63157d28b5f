#pragma once
// A drawing's one coordinate system and its two axes: made from an origin and
// a unit (a unit point, a circle, a segment's length or a distance
// measurement), shown and hidden with the Graph menu's axes command, its grid
// shown, hidden and switched between rectangular and polar. The system is an
// ordinary object (the grid is its drawing); the axes are straight objects of
// kind okAxis that depend on it. Every creator goes through
// EnsureCoordinateSystem or tests Dravel.coordSystem first, so there is never
// a second one.
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/coord_system.h"
#include "geometry/coordinate_block.h"
#include "model/geo_object.h"
#include "model/payload_records.h"
#include "platform/service.h"

namespace vistrel {

// Where script playback wants a new system: the origin and the unit in pixels.
struct CoordinatePlacement {
    int16_t originX = 0;
    int16_t originY = 0;
    int16_t unitLength = 0;
};

// Asks CreateCoordinateSystem for a new origin or unit point (the all-ones
// pointer of the stored forms).
inline GeoObject* const kNewCoordinatePoint = reinterpret_cast<GeoObject*>(~uintptr_t{0});

// A coordinate-system record of that construction, not in the drawing yet:
// label "CoordSys" not shown, bounds of the whole world; nullptr without memory.
CoordSystemObject* NewCoordinateSystem(uint8_t construction);
// An axis (ckAxisX or ckAxisY) of the drawing's coordinate system as the
// description says, added, linked and recomputed; nullptr without memory.
GeoObject* NewAxis(uint8_t construction, const AxisDescription& description);

// Makes a coordinate system with its axes, and the origin and unit point
// asked for by kNewCoordinatePoint; for ckCoordSysByCircle the origin is the
// circle and there is no unit. descriptions and placement may be nullptr.
// The new system, nullptr when memory was short (points made stay).
// The objects made are one undo step of their own; a command that makes the
// system as part of its work passes made instead, which receives them (a
// new origin, a new unit point, the system, the y axis, the x axis) for the
// command's own record.
GeoObject* CreateCoordinateSystem(uint8_t construction, GeoObject* origin, GeoObject* unit, bool showGrid,
                                  const CoordinateBlock* descriptions, const CoordinatePlacement* placement,
                                  std::vector<GeoObject*>* made = nullptr);
// The default system (a new origin at the middle of the view and a new unit
// point) when the drawing has none; otherwise nothing.
void EnsureCoordinateSystem(bool showGrid, const CoordinateBlock* descriptions, const CoordinatePlacement* placement,
                            std::vector<GeoObject*>* made = nullptr);

// The x axis (isX) or the y axis: the first dependant of the system made so.
GeoObject* GetAxis(GeoObject* coordSystem, bool isX);
// The screen band of an axis, ticks and numbers included.
void GetAxisBounds(bool isYAxis, RECT& bounds, const GeoObject* coordSystem);

// Undo and redo, the clipboard and deletion: the drawing's system changes.
void SetCoordinateSystem(GeoObject* coordSystem);
void ClearCoordinateSystem();

// What the axes command (700) would do for the selection.
struct AxesSelection {
    bool axesHidden = false;
    bool axesShown = false;
    bool ok = true;
    uint8_t construction = ckCoordSysByUnitPoint;
    GeoObject* origin = nullptr;
    GeoObject* unit = nullptr;
};
AxesSelection AnalyseAxesSelection();
// The axes command's text for the selection, and whether it is enabled.
std::string GetAxesCommandText(bool& enabled);

// The Graph menu's commands.
void DefineCoordinateSystem();             // 700
void ToggleGrid();                         // 701
void SetGridKind(int kind);                // 730 (kind 2) and 731 (kind 1, polar)

// "(x, y)" from the axes' labels; "x" and "y" while there are no axes.
std::string GetAxisNamesText();
std::string AxisNamesTextOf(GeoObject* coordSystem);
// The plot command's text for two measurements in a rectangular grid.
std::string GetPlotCommandText();
std::string AxisDefaultName(bool isX);
// Both axis descriptions from the current axes.
void SaveAxisLabels(CoordinateBlock& block);

// A scratch chain of the system (with includeSystem), its axes, its origin
// and unit point; with onlyFreeParts the points only when nothing but the
// system, its axes and unit points depend on them.
GeoObject* CollectCoordinateSystemObjects(bool includeSystem, bool onlyFreeParts);

// The creation record of a system read with its drawing's history.
void RecordCoordSystemUndo(GeoObject* xAxis);

// A distance measurement: length to the power 1, angle to the power 0.
bool IsDistanceMeasurement(const GeoObject* obj);
UnitDimension MeasureDimensionOf(const GeoObject* measurement);

// The texts and ticks of the Graph menu for the current drawing.
void UpdateGraphMenu();

// What the coordinate systems and plots need of the layers above.
struct GraphServices {
    // The texts and ticks of the Graph menu (the shell's menus).
    Service<void()> updateGraphMenu{"updateGraphMenu"};
    // ShowObjects of the commands: shows a chain with one undo record.
    Service<GeoObject*(GeoObject* chain, uint8_t deselect, uint8_t select)> showObjects{"showObjects"};
    // The dimension of a measurement's value (the renderer's names).
    Service<UnitDimension(const GeoObject* measurement)> measureDimension{"measureDimension"};
    // Dialog 142: the value text shown, the plot chosen; false on Cancel.
    Service<bool(const std::string& valueText, uint8_t& construction)> runPlotValueDialog{"runPlotValueDialog"};
};
GraphServices& GetGraphServices();

// Installs the coordinate systems as the services of the model and the
// geometry that need them (axes, axis bands, undo of systems).
void InstallCoordinateSystemHooks();

} // namespace vistrel
