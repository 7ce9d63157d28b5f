/*
 * Turns one or two measurements into a dashed line, circle, ray or point that depends on them and
 * on the coordinate system. PlotMeasurements settles the kind first, by the grid, the dialog or
 * its argument, and puts its questions to the user before it builds. It then looks for an equal
 * construction to reuse; failing that, it makes a placeholder record, links the parents and adds
 * it to the drawing. FinishNewObject computes the real place from those parents, so the links must
 * exist before it runs. Script and undo records come last.
 */
#include "geometry/plot_measurements.h"

#include "geometry/coordinate_systems.h"
#include "geometry/find_construction.h"
#include "geometry/intersection_objects.h"
#include "geometry/points_on_objects.h"
#include "geometry/screen_geometry_hooks.h"
#include "model/dravel.h"
#include "model/link_cells.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "model/undo_records.h"
#include "platform/text_encoding.h"

namespace vistrel {

namespace {

constexpr int32_t kQuestionUndefinedValue = 1006;
constexpr int32_t kQuestionUndefinedSystem = 1007;
constexpr int16_t kErrorNotAnAngle = 61;
constexpr uint8_t kDegreeSign = 0xB0;


// The defined flag alone is not enough: MeasuredValue must also deliver a number. That number is
// dropped here.
bool ValueDefined(const GeoObject* m)
{
    double value = 0;
    return m->defined && geohooks::MeasuredValue(*m, value);
}

// The record of a plot, at the drawing's origin until it is recomputed.
GeoObject* NewPlotRecord(uint8_t construction)
{
    const RealPoint zero{0, 0};
    switch (construction) {
    case ckPlotRadius:
        return NewCircle(zero, 0, 0, 0, RECT{0, 0, 1, 1}, tiCircle, construction);
    case ckPlotPoint:
    case ckPlotPolarPoint:
        return NewPoint(zero, tiPoint, construction);
    case ckPlotDirection:
        return NewStraight(zero, zero, strRay, tiRay, construction);
    // The remaining two kinds, x = value and y = value, share a plain line record; the stored
    // construction code tells them apart.
    default:
        return NewStraight(zero, zero, strLine, tiLine, construction);
    }
}

// Parent cells (m, cs), then (m2) for points.
bool LinkPlotParents(GeoObject* obj, GeoObject* m, GeoObject* cs, GeoObject* m2)
{
    PointerArray* parents = NewPointerArray(m2 ? 3 : 2);
    if (!parents)
        return false;
    parents->items()[0] = m;
    parents->items()[1] = cs;
    if (m2)
        parents->items()[2] = m2;
    const bool linked = SetParentsFromArray(parents, obj);
    FreePointerArray(parents);
    return linked;
}

} // namespace

std::string PlottedNumberText(const std::string& valueText)
{
    size_t i = 0;
    while (i < valueText.size()) {
        const auto c = static_cast<uint8_t>(valueText[i]);
        if (c == ' ' || c == kDegreeSign)
            break;
        // Stepping by whole characters keeps the second byte of a double-byte character, which may
        // be 0xB0, from passing for a degree sign. "3.20 cm" gives "3.20".
        i += GbkCharLength(valueText, i);
    }
    return valueText.substr(0, i);
}

bool PlotMeasurements(GeoObject* m, bool ask, uint8_t construction, GeoObject*& result)
{
    result = nullptr;
    Dravel* d = CurrentDravel;
    if (!d || !IsMeasurementText(m))
        return false;
    GeoObject* m2 = m->scratchNext;
    if (m2 && !IsMeasurementText(m2))
        return false;

    EnsureCoordinateSystem(false, nullptr, nullptr);
    GeoObject* cs = d->coordSystem;
    if (!cs)
        return false;
    // A true answer from ConfirmConstruction means stop. Here result stays nullptr, unlike the
    // declined mark for an undefined value below.
    if (!cs->defined && ConfirmConstruction(kQuestionUndefinedSystem, m))
        return false;

    uint8_t kind = construction;
    if (ask) {
        if (m2) {
            kind = d->polarGrid ? ckPlotPolarPoint : ckPlotPoint;
        } else {
            auto& dialog = GetGraphServices().runPlotValueDialog;
            if (!dialog || !dialog(PlottedNumberText(AsMeasurement(m)->valueText), kind))
                return false;
        }
        if (kind == ckPlotPolarPoint || kind == ckPlotDirection) {
            // Testing m alone is enough for a polar point: m is the angle there, as m2 gives r.
            const UnitDimension dim = MeasureDimensionOf(m);
            if (dim.lengthPower != 0 || dim.anglePower != 1) {
                // Only a warning: the value is taken in the current angle unit.
                ShowErrorMessage(kErrorNotAnAngle);
                UpdateMainWindow();
            }
        }
    }
    if (kind < ckPlotX || kind > ckPlotDirection)
        return false;
    const bool twoValues = kind == ckPlotPoint || kind == ckPlotPolarPoint;
    if (twoValues != (m2 != nullptr))
        return false;

    if ((!ValueDefined(m) || (m2 && !ValueDefined(m2))) && ConfirmConstruction(kQuestionUndefinedValue, m)) {
        result = DeclinedConstruction();
        return false;
    }
    DeselectAll();

    DuplicateKey key;
    key.anchor = m;
    key.code = kind;
    key.parent1 = m;
    key.parent2 = cs;
    key.SetParent3(m2);
    key.matchType = mtParents;
    result = FindExistingConstruction(key);
    const uint8_t outcome = key.outcome;
    if (!result) {
        // Plots are dashed whatever weight new objects take.
        const uint8_t weight = d->newLineWeight;
        // The user's weight is put back before the null check, so the failure exit does not leave
        // the drawing on dashed.
        d->newLineWeight = lwDashed;
        GeoObject* made = NewPlotRecord(kind);
        d->newLineWeight = weight;
        if (!made)
            return false;
        // Linking precedes AddObject, so a failed record can be disposed of before the drawing's
        // list holds it.
        if (!LinkPlotParents(made, m, cs, m2)) {
            DisposeObject(made, true);
            return false;
        }
        AddObject(made);
        result = made;
    }
    FinishNewObject(result, !construct::ConstructingIntersection());

    if (d->recordingScript) {
        const int16_t r = construct::RecordScriptObject(result, 0, result->typeId);
        const int16_t a = construct::RecordScriptObject(m, 1, tiMeasurement);
        // Without m2 the 1 merely passes the test below; the step itself then records 0.
        const int16_t b = m2 ? construct::RecordScriptObject(m2, 1, tiMeasurement) : 1;
        // The step code is the construction code less 8, so 57..62 become 49..54.
        if (r > 0 && a > 0 && b > 0)
            construct::RecordScriptStep(static_cast<uint8_t>(kind - 8), m2 ? 3 : 2, r, a, m2 ? b : 0);
    }
    if (UndoRecording)
        PushConstructionUndo(result, outcome);
    return true;
}

} // namespace vistrel
