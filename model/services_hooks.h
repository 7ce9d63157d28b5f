#pragma once
// Services of the commands, scripts and shell that the object records and the
// drawing call. Those layers install them at start-up (see
// commands/commands_services.h, scripts/scripts_services.h and
// shell/shell_services.h); until then each does the least it can, with the
// preference defaults of a fresh installation.
#include <cstdint>
#include <functional>

#include "model/text_style.h"
#include "model/unit_settings.h"
#include "platform/service.h"

namespace vistrel {

struct Dravel;
struct GeoObject;
struct Script;

// The preference values that new objects and drawings take.
struct NewObjectPreferences {
    TextStyle labelStyle;               // every new object's text style
    uint8_t autoShowPointLabels = 0;
    uint8_t autoShowStraightLabels = 0;
    uint8_t autoShowCircleLabels = 0;
    uint8_t thickLines = 0;             // LineWeight of a new drawing's objects
    UnitSettings units;                 // a new drawing's units
    TextStyle measureStyle;             // new measurements and calculations
    uint8_t mathematicalFormat = 1;     // their names and values in markup
    TextStyle tableStyle;               // new tables
    int16_t locusSamples = 40;          // samples of a new locus
    uint8_t constantAnimationSpeed = 0; // animation frames stretched to the longest
    int16_t pointLocusPrintQuality = 10;
    uint8_t includeSolidArrowheads = 1;
    uint8_t includeTracedArrowheads = 0;
};

struct ServiceHooks {
    // Commands ------------------------------------------------------------------
    // PointerMode is pmScriptTool: new objects are script-tool objects.
    Service<bool()> scriptToolPointer{"scriptToolPointer"};
    // Takes an object out of the mark slots and deletes the custom
    // transformations that use it.
    Service<void(GeoObject* obj)> unmarkDeletedObject{"unmarkDeletedObject"};
    // Frees what a measurement or calculation owns (a calculation's compiled
    // program in param1), not the record.
    Service<void(GeoObject* obj)> disposeMeasurementPayload{"disposeMeasurementPayload"};
    // Frees a table's cell block, not the record.
    Service<void(GeoObject* obj)> disposeTablePayload{"disposeTablePayload"};
    // UpdateMeasurementValue(text, force, withText): recomputes a measurement's
    // value and, with withText, its text.
    Service<void(GeoObject* text, uint8_t force, uint8_t withText)> updateMeasurementValue{"updateMeasurementValue"};
    // The value text of a measurement or calculation.
    Service<void(GeoObject* text, uint8_t mathFormat)> formatMeasurementText{"formatMeasurementText"};
    Service<void(GeoObject* table)> layoutTable{"layoutTable"};
    // Frees the custom transformations of CurrentDravel.
    Service<void()> freeCustomTransformations{"freeCustomTransformations"};

    // Scripts -------------------------------------------------------------------
    Service<void(Script* script)> captureScriptAttributes{"captureScriptAttributes"};
    Service<void(Script* script, int16_t position)> stopScript{"stopScript"};

    // Shell ---------------------------------------------------------------------
    Service<NewObjectPreferences()> newObjectPreferences{"newObjectPreferences"};
    // Closes or deletes a picture's OLE object and frees its client block.
    Service<void(GeoObject* obj, bool keepLinks)> releaseOleObject{"releaseOleObject"};
    Service<void()> resetStatusPrompt{"resetStatusPrompt"};
    // The window side of a drawing becoming current (device context, palette,
    // window origin); nullptr: no drawing, the arrow cursor.
    Service<void(Dravel* dravel)> currentDravelChanged{"currentDravelChanged"};
    // The platform's default beep of a refused action.
    Service<void()> beep{"beep"};
};

ServiceHooks& GetServiceHooks();

namespace services {
bool ScriptToolPointer();
void UnmarkDeletedObject(GeoObject* obj);
void DisposeMeasurementPayload(GeoObject* obj);
void DisposeTablePayload(GeoObject* obj);
void FreeCustomTransformations();
void UpdateMeasurementValue(GeoObject* text, uint8_t force, uint8_t withText);
void FormatMeasurementText(GeoObject* text, uint8_t mathFormat);
void LayoutTable(GeoObject* table);
void CaptureScriptAttributes(Script* script);
void StopScript(Script* script, int16_t position);
NewObjectPreferences GetNewObjectPreferences();
void ReleaseOleObject(GeoObject* obj, bool keepLinks);
void ResetStatusPrompt();
void CurrentDravelChanged(Dravel* dravel);
void Beep();
} // namespace services

} // namespace vistrel
