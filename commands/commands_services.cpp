/*
 * Connects the command code to the hook tables that the model, geometry and rendering code call,
 * and holds some state that commands share. InstallCommandsServices fills those tables with plain
 * functions and with small lambdas that choose by object kind or fix an argument. A lambda that
 * uses a shared variable reads it when it is called, not when it is installed, so later changes
 * are seen. NewCustomTransformation stands apart: it builds the memory block of a custom
 * transformation.
 */
#include "commands/commands_services.h"

#include <cstring>

#include "commands/action_buttons.h"
#include "commands/calculations.h"
#include "commands/custom_transformations.h"
#include "commands/marks.h"
#include "commands/mouse_tools.h"
#include "commands/tables.h"
#include "geometry/drag_engine.h"
#include "geometry/find_construction.h"
#include "geometry/recompute_hooks.h"
#include "model/drawing_file_hooks.h"
#include "model/memory.h"
#include "model/object_list.h"
#include "model/render_hooks.h"
#include "model/undo_records.h"
#include "geometry/coordinate_systems.h"
#include "render/name_builders.h"
#include "render/text_styles.h"
#include "render/value_texts.h"
#include "model/services_hooks.h"

namespace vistrel {

uint8_t PointerMode = pmIdle;
// While this is non-zero the construction commands leave their results unselected. It is one
// variable for everybody: the construction hooks hand out a reference to it.
uint8_t ConstructingIntersection = 0;
int16_t TableColumnPick = 0;
int16_t TableCellMargin = 10;
int16_t TableRowPadding = 3;

// Head and steps share one heap block, so the steps begin right after the head. Returns nullptr
// for a count below 1 or when the memory cannot be had.
CustomTransformation* NewCustomTransformation(int16_t stepCount)
{
    if (stepCount < 1)
        return nullptr;
    size_t bytes = sizeof(CustomTransformation) + sizeof(TransformationStep) * static_cast<size_t>(stepCount);
    void* p = nullptr;
    if (!AllocMemorySized(p, bytes))
        return nullptr;
    std::memset(p, 0, bytes);
    auto* t = new (p) CustomTransformation();
    // The stored size, not the allocated one: three steps give 43 + 171 = 214, whatever sizeof
    // says.
    t->blockSize = 43 + 57 * stepCount;
    t->stepCount = stepCount;
    for (int i = 0; i < stepCount; ++i)
        new (&t->steps()[i]) TransformationStep();
    return t;
}

// The table routines are in tables.cpp, ApplyMeasureFormat in measure_format.cpp.

void SelectTool(uint8_t tool, void*)
{
    if (CurrentDravel)
        CurrentDravel->tool = tool;
}

void InstallCommandsServices()
{
    // A start in the same process (the window tests) must not inherit a press or a context.
    InitPaneMouseUnit();
    InstallActionButtonServices();
    // A double click on a point or a line, and a drag that chose its centre, mark it.
    GetMouseToolHooks().markMirror = MarkMirror;
    GetDragEngineHooks().markCentre = MarkCentre;
    ServiceHooks& hooks = GetServiceHooks();
    hooks.scriptToolPointer = [] { return PointerMode == pmScriptTool; };
    hooks.unmarkDeletedObject = UnmarkDeletedObject;
    // The compiled program hangs from param1 of a calculation, so it is freed and its pointer
    // cleared before the payload goes.
    hooks.disposeMeasurementPayload = [](GeoObject* obj) {
        if (IsCalculation(obj)) {
            FreeRpnProgram(obj->param1.pointer);
            obj->param1.pointer = nullptr;
        }
        FreePayloadData(obj);
    };
    hooks.disposeTablePayload = FreePayloadData;
    hooks.freeCustomTransformations = FreeCustomTransformations;
    // Custom transformations travel in the drawing file; a drag whose marked
    // centre is gone says so.
    DrawingFileHooks& file = GetDrawingFileHooks();
    file.getTransformationsRecordSize = GetTransformationsRecordSize;
    file.writeTransformationsRecord = WriteTransformationsRecord;
    file.readTransformationsRecord = ReadTransformationsRecord;
    GetDragEngineHooks().reportMissingTransformObject = [](GeoObject* centre) {
        ReportMissingTransformObject(nullptr, centre);
    };
    GetConstructionHooks().constructingIntersection = []() -> uint8_t& { return ConstructingIntersection; };
    GetGraphServices().showObjects = ShowObjects;
    InstallComponentValueSource(GetComponentValue);
    InstallExpressionMarkupServices();
    NameServiceHooks& names = GetNameServiceHooks();
    names.buildMeasurementName = BuildMeasurementName;
    names.trimNumberText = TrimNumberText;
    names.bracketCompoundText = [](int16_t size, std::string& text) { BracketCompoundText(size, text, 0); };
    // Table headers and calculation names have separate routines, so both name hooks branch on the
    // kind.
    names.madeNames = [](GeoObject* o) { return o->kind == okTable ? MadeTableHeaders(o) : MadeCalculationNames(o); };
    names.remakeNames = [](GeoObject* o, uint32_t parts) {
        if (o->kind == okTable)
            RemakeTableHeaders(o, parts);
        else
            RemakeCalculationNames(o, parts);
    };
    hooks.updateMeasurementValue = [](GeoObject* m, uint8_t force, uint8_t withText) {
        UpdateMeasurementValue(m, force, withText);
    };
    hooks.formatMeasurementText = [](GeoObject* m, uint8_t mathFormat) { FormatMeasurementText(m, mathFormat); };
    hooks.layoutTable = LayoutTable;
    InstallTableServices();
    // What the text layout shows of a measurement: its payload's texts.
    InstallMeasurementTextSource([](GeoObject* o, MeasurementTextView& view) {
        // Refuses everything but a measurement, because the payload cast below holds only for one.
        if (!o || o->kind != okText || !AsText(o)->isMeasurement)
            return false;
        Measurement* m = AsMeasurement(o);
        view.mathFormat = o->label.hasSubscript != 0;
        view.nameText = m->nameText;
        view.labelText = m->labelText;
        view.valueText = m->valueText;
        view.suffixText = m->suffixText;
        // These three are passed by address, so whoever receives the view can write into the
        // payload itself.
        view.nameAbove = &m->nameAbove;
        view.nameWidth = &m->nameWidth;
        view.nameBelow = &m->nameBelow;
        return true;
    });
}

} // namespace vistrel
