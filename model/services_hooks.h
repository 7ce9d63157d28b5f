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
};

struct ServiceHooks {
    // Commands ------------------------------------------------------------------
    // PointerMode is pmScriptTool: new objects are script-tool objects.
    std::function<bool()> scriptToolPointer;
    // Takes an object out of the mark slots and deletes the custom
    // transformations that use it.
    std::function<void(GeoObject* obj)> unmarkDeletedObject;
    // Frees what a measurement or calculation owns (a calculation's compiled
    // program in param1), not the record.
    std::function<void(GeoObject* obj)> disposeMeasurementPayload;
    // Frees a table's cell block, not the record.
    std::function<void(GeoObject* obj)> disposeTablePayload;
    // Frees the custom transformations of CurrentDravel.
    std::function<void()> freeCustomTransformations;

    // Scripts -------------------------------------------------------------------
    std::function<void(Script* script)> captureScriptAttributes;
    std::function<void(Script* script, int16_t position)> stopScript;

    // Shell ---------------------------------------------------------------------
    std::function<NewObjectPreferences()> newObjectPreferences;
    // Closes or deletes a picture's OLE object and frees its client block.
    std::function<void(GeoObject* obj, bool keepLinks)> releaseOleObject;
    std::function<void()> resetStatusPrompt;
    // The window side of a drawing becoming current (device context, palette,
    // window origin); nullptr: no drawing, the arrow cursor.
    std::function<void(Dravel* dravel)> currentDravelChanged;
    // The platform's default beep of a refused action.
    std::function<void()> beep;
};

ServiceHooks& GetServiceHooks();

namespace services {
bool ScriptToolPointer();
void UnmarkDeletedObject(GeoObject* obj);
void DisposeMeasurementPayload(GeoObject* obj);
void DisposeTablePayload(GeoObject* obj);
void FreeCustomTransformations();
void CaptureScriptAttributes(Script* script);
void StopScript(Script* script, int16_t position);
NewObjectPreferences GetNewObjectPreferences();
void ReleaseOleObject(GeoObject* obj, bool keepLinks);
void ResetStatusPrompt();
void CurrentDravelChanged(Dravel* dravel);
void Beep();
} // namespace services

} // namespace vistrel
