// What the status line and the cursor learn about the place under the mouse:
// the pick of the tools, the label hit test of the text tool, object names
// and the name of a grid point.
#include "shell/tool_location.h"

#include <numbers>

#include "commands/mouse_tools.h"
#include "geometry/hit_tests.h"
#include "geometry/points_on_paths.h"
#include "model/dravel.h"
#include "model/messages.h"
#include "model/undo_records.h"
#include "render/label_placement.h"
#include "render/number_format.h"
#include "shell/idle.h"

namespace vistrel {

std::string GridPointName(const Dravel& dravel, POINT p)
{
    // SnapToPolarGrid and SnapToRectGrid give the indices of the grid point and its position on
    // screen; the name uses only the indices.
    GridIndices at;
    POINT snapped{};
    const UnitSettings& u = dravel.units;
    std::string name = ResString(3292);
    if (dravel.polarGrid) {
        SnapToPolarGrid(p, at, snapped);
        // A full turn has 24 steps of pi/12. Indices above 12 become negative, so 18 gives -6 and
        // an angle of -pi/2, while 12 stays at +pi.
        const int k = at.second > 12 ? at.second - 24 : at.second;
        const double radians = k * std::numbers::pi / 12;
        name += FormatReal(u.distancePrecision, at.first) + ResString(3293) +
                FormatReal(u.anglePrecision, AngleToUnits(u.angleUnit, radians, true)) + ResString(1078 + u.angleUnit);
    } else {
        SnapToRectGrid(p, at, snapped);
        // The second index is shown with its sign turned: 3 is written as -3.
        name += FormatReal(u.distancePrecision, at.first) + ResString(3293) + FormatReal(u.distancePrecision, -at.second);
    }
    return name + ResString(3294);
}

void InstallToolLocationServices()
{
    ToolLocationHooks& h = GetToolLocationHooks();
    h.pickObjectAt = [](Dravel*, POINT p, PickOutcome& outcome) {
        // The pick reports its outcome through a plain byte, converted afterwards for the hook's
        // caller; the snap point is dropped.
        uint8_t found = poNone;
        POINT snap{};
        GeoObject* obj = PickObjectAt(p, false, found, snap);
        outcome = static_cast<PickOutcome>(found);
        return obj;
    };
    h.findObjectOrLabelAt = [](Dravel* d, POINT p, bool& onLabel) -> GeoObject* {
        GeoObject* obj = nullptr;
        onLabel = false;
        // Without a drawing the search is skipped and onLabel stays false. Whatever a failed
        // search leaves in obj is not returned.
        return d && FindObjectOrLabelAt(*d, p, obj, onLabel) ? obj : nullptr;
    };
    h.objectName = [](const GeoObject* obj) { return GetObjectLabel(const_cast<GeoObject*>(obj)); };
    h.gridPointName = [](Dravel* d, POINT p) { return d ? GridPointName(*d, p) : std::string(); };
    // Read at each call, so the caller gets the present point, not the one at installation.
    h.toolFirstPoint = [] { return ToolFirstPoint; };
}

} // namespace vistrel
