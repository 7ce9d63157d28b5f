/*
 * Connects the script code to the rest of the program by filling the hook tables of the model, the
 * undo engine and the step routines, so that those parts can call scripts without depending on
 * them.
 */
#include "scripts/scripts_services.h"

#include <cstring>
#include <new>

#include "geometry/locus.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/memory.h"
#include "model/services_hooks.h"
#include "model/undo_engine.h"
#include "scripts/script_binding.h"
#include "scripts/script_record.h"
#include "scripts/step_player.h"
#include "scripts/step_routines.h"

namespace vistrel {

namespace {
// Only the address of this record counts: frame entries are compared with it, and its contents
// describe no drawing object.
GeoObject FailedCreationRecord;
} // namespace

GeoObject* const FailedCreationMark = &FailedCreationRecord;
uint8_t ScriptToolPreviewing = 0;

void InstallScriptsServices()
{
    ServiceHooks& hooks = GetServiceHooks();
    hooks.captureScriptAttributes = CaptureScriptAttributes;
    hooks.stopScript = [](Script* s, int16_t position) { StopScript(s, position); };
    InstallRecordingHooks();
    InstallScriptPlaybackServices();
    UndoEngineHooks& undo = GetUndoEngineHooks();
    undo.findStepReference = FindStepReference;
    undo.clearMatchReference = ClearMatchReference;
    // The wrapper fits the five-argument routine to the four-argument hook, with the last argument
    // fixed at false.
    GetStepRoutines().constructLocus = [](GeoObject* traced, GeoObject* driver, GeoObject* path, GeoObject*& locus) {
        return ConstructLocus(traced, driver, path, locus, false);
    };
}

} // namespace vistrel
