#include "scripts/scripts_services.h"

#include <cstring>
#include <new>

#include "model/dravel.h"
#include "model/memory.h"
#include "model/services_hooks.h"

namespace vistrel {

ScriptPlayer* ScriptPlayers = nullptr;
uint8_t ScriptToolPreviewing = 0;

int16_t RecordScriptObject(GeoObject*, uint8_t, int16_t) { return 0; }

ScriptStep* NewScriptStep(uint8_t kind, int16_t count, int16_t ref1, int16_t ref2, int16_t ref3, int16_t ref4,
                          int16_t ref5)
{
    if (count < 0)
        return nullptr;
    size_t bytes = sizeof(ScriptStep) + sizeof(int16_t) * static_cast<size_t>(count);
    void* p = nullptr;
    if (!AllocMemorySized(p, bytes))
        return nullptr;
    std::memset(p, 0, bytes);
    auto* step = new (p) ScriptStep();
    step->kind = kind;
    step->length = 7 + 2 * count;
    step->count = count;
    const int16_t refs[5] = {ref1, ref2, ref3, ref4, ref5};
    for (int i = 0; i < count && i < 5; ++i)
        step->refs()[i] = refs[i];
    return step;
}

void FreeScriptStep(ScriptStep* step)
{
    if (step)
        FreeMemory(step);
}

// No script records yet: the step has nowhere to go.
void RecordScriptStep(ScriptStep* step) { FreeScriptStep(step); }

bool GetStepReferenceRange(const ScriptStep* step, uint8_t, int16_t& first, int16_t& last)
{
    first = 1;
    last = step ? step->count : 0;
    return step && step->count > 0;
}

int16_t StopScript(Script* script, int16_t position)
{
    // Only the drawing's binding is known here: with position 0 the script
    // no longer records into or plays in the current drawing.
    if (position == 0 && CurrentDravel) {
        if (CurrentDravel->recordingScript == script)
            CurrentDravel->recordingScript = nullptr;
        if (CurrentDravel->stepScript == script)
            CurrentDravel->stepScript = nullptr;
    }
    return 0;
}

void RemoveScriptPlayer(Script*) {}
void CaptureScriptAttributes(Script*) {}
void InvalidateStepList(Script*) {}

void InstallScriptsServices()
{
    ServiceHooks& hooks = GetServiceHooks();
    hooks.captureScriptAttributes = CaptureScriptAttributes;
    hooks.stopScript = [](Script* s, int16_t position) { StopScript(s, position); };
}

} // namespace vistrel
