#pragma once
// What the model, geometry and rendering use of the commands: the payloads of
// measurements, calculations, tables and action buttons, the tool and mark
// state, custom transformations, and the entry points they call. Until the
// commands are built these do the least their callers rely on; the few that
// are small and fully defined (freeing a compiled program or the custom
// transformations, forgetting a deleted marked object, allocating a table,
// trimming a number text) are built now.
#include <cstdint>
#include <string>

#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/link_cells.h"
#include "model/payload_records.h"
#include "model/text_style.h"
#include "platform/screen_types.h"

namespace vistrel {


// The payloads of measurements, calculations, tables, buttons and pictures
// are in model/payload_records.h: the drawing file carries them.

// Calculator keys of a calculation's key list.
enum CalcKey : int16_t {
    kcAdd = -1,
    kcSubtract = -2,
    kcMultiply = -3,
    kcDivide = -4,
    kcNegate = -5,
    kcPower = -6,
    kcCloseFunction = -7,
    kcPi = -8,
    kcOpenBracket = -9,
    kcCloseBracket = -10,
    kcDecimalPoint = -11,
    kcDigit0 = -12,  // to -21 for 9
    kcDigit9 = -21,
    kcAngleUnit = -22,
    kcDistanceUnit = -23,
    kcReal = -24,              // then a 32-bit real, high half first
    kcAngleConstant = -25,     // then a 32-bit real in radians
    kcDistanceConstant = -26,  // then a 32-bit real in pixels
    kcE = -27,
    kcConstantWithUnit = -28,  // then kcPi or kcE and a unit code
    kcMeasure = -99,           // -99 - n: measurement n (n >= 1)
    kcFunction = -200,         // -200 - f: function f (0..12)
    kcComponent = -300,        // -300 - c: component c of the next key's measurement
    kcDelete = -999,
};
constexpr int kCalcFunctionCount = 13;

// Tools, marks and custom transformations ---------------------------------------------

enum PointerModeValue : uint8_t {
    pmIdle = 0,
    pmStraightedgeDrag = 1,
    pmCompassDrag = 2,
    pmSelectionDrag = 4,
    pmScriptTool = 8,
};
extern uint8_t PointerMode;

// One step of a custom transformation: the marked objects it uses (nil in
// the slots it does not use) and what its recorded image was like.
struct TransformationStep {
    GeoObject* objects[kMarkSlotCount] = {};
    uint8_t constructionKind = 0;   // of the step's images
    uint8_t style = 0;              // style byte of the recorded image
    uint8_t lineWeight = 0;         // 0 for points and interiors
    uint8_t hidden = 0;
    uint8_t labelShown = 0;
    ObjectParam param1{};           // the recorded image's parameters
    ObjectParam param2{};
};

// A named sequence of transformation steps kept with its drawing
// (Dravel.customTransforms, newest first). One heap block: this head and
// then stepCount steps.
struct CustomTransformation {
    CustomTransformation* next = nullptr;
    int32_t blockSize = 0;  // the stored size, 43 + 57 x steps
    char name[33] = {};     // at most 32 characters
    int16_t stepCount = 0;  // 1..30
    TransformationStep* steps() { return reinterpret_cast<TransformationStep*>(this + 1); }
    const TransformationStep* steps() const { return reinterpret_cast<const TransformationStep*>(this + 1); }
};
constexpr int16_t kMaxTransformationSteps = 30;

// A new custom transformation block with room for its steps; nullptr without memory.
CustomTransformation* NewCustomTransformation(int16_t stepCount);

// Globals --------------------------------------------------------------------------------
extern uint8_t ConstructingIntersection;
extern int16_t TableColumnPick;
extern int16_t TableCellMargin;
extern int16_t TableRowPadding;
// DragStartDeadline and DragDownPoint belong to the drag engine (geometry/drag_engine.h).

// Entry points -----------------------------------------------------------------------------
void UpdateMeasurementValue(GeoObject* obj, uint8_t force, uint8_t withText);
void FormatMeasurementText(GeoObject* obj, uint8_t mathFormat);
void BuildMeasurementName(GeoObject* measurement, uint8_t rebuildNames, uint8_t& automatic);
void RebuildMeasurementName(GeoObject* obj);
void ApplyMeasureFormat(GeoObject* measurement, const char* labelText, const char* suffixText, const char* nameText,
                        uint8_t useMarkup, const TextStyle& style);
bool CompileCalculation(GeoObject* obj);
// Frees a compiled program: a heap block whose first int16 is its size.
void FreeRpnProgram(void* program);
long double GetComponentValue(GeoObject* measurement, int16_t code, uint8_t& undefined);
void CalcKeyName(int16_t key, std::string& text, uint8_t fromDocument);
// Removes the name punctuation (blanks, equals signs, colons) from the end;
// the first character stays.
void TrimNumberText(std::string& text);
void BracketCompoundText(int16_t maxLen, std::string& text, uint8_t math);

void RefreshTableLastRow(GeoObject* table);
void LayoutTable(GeoObject* table);
void DrawTableCells(GeoObject* table);
void DrawTableHeaders(GeoObject* table);
// A table record with a zero cell block of (rows + 1) x columns cells; nullptr without memory.
TableObject* NewTable(int16_t columns, int16_t rows);
void SetTableColumnHeader(GeoObject* table, const char* text, const TextStyle& style, int16_t styleMask,
                          int16_t column);
void PlotTableData(GeoObject* table);

// The custom transformations' own routines are in commands/custom_transformations.h.
GeoObject* ShowObjects(GeoObject* chain, uint8_t deselect, uint8_t select);
void StopAnimation();
void StartAnimation(uint8_t buttonFlag);
void PerformActionButton(GeoObject* button);
void SelectTool(uint8_t tool, void* palette);

// The texts the expression markup takes from the commands (calculations.cpp).
void InstallExpressionMarkupServices();

// Installs the services above into the model's hooks.
void InstallCommandsServices();

} // namespace vistrel
