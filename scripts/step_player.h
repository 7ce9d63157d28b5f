#pragma once
// The step interpreter: replays one recorded step on the current drawing.
// The drawing objects matched to the step's script objects come from the
// script's top match frame; the recorded look and label of the object to be
// made are applied; the same construction routine the user's command calls
// builds it, with the arguments in the order each kind gives; and the new
// object enters the frame so that later steps find it.
//
// Every kind declares its words in one table (step_actions.cpp): what each
// word holds, which objects must differ and which measurements must have
// which dimension. The table drives the checks made before anything is
// built, and the script file reader checks files against it.
#include <cstdint>
#include <string>

#include "platform/service.h"
#include "scripts/scripts_services.h"

namespace vistrel {

struct Dravel;

// What the interpreter asks of the windows.
struct StepPlayerServices {
    // Shows dialog `dialogId` with the message parameters filled in and
    // answers the id of the button pressed.
    Service<int(int32_t dialogId, int32_t helpContext)> runTextDialog{"runTextDialog"};
};
StepPlayerServices& GetStepPlayerServices();

// True when the step built what it should. The drawing is not consulted: the
// caller has made the script's drawing current. A refusal that ends the
// playback sets the top frame's position to 0.
bool PlayScriptStep(ScriptStep* step, Dravel* drawing, Script* script);

// The first step still to be played (from the top frame's position on)
// whose references name obj: its number, and " <depth>" while the script
// loops. Undo and delete ask before they take such an object away.
bool FindStepReference(Script* script, GeoObject* obj, int16_t& step, std::string& loopText);
// Takes obj out of every match frame of the script: the failure mark for a
// delete (later steps skip it), nil for an undo.
void ClearMatchReference(Script* script, GeoObject* obj, bool deleted);

// Appends " = " unless text ends with it already or would reach maxLength
// characters.
void AppendEqualsSign(size_t maxLength, std::string& text);

// The words a step of the kind holds at least (its count); 0 for kinds
// without a layout of their own.
int16_t StepWordsNeeded(uint8_t kind);

// Strings of the interpreter's own refusals.
constexpr int32_t kStepRefusedTitle = 2284;
constexpr int32_t kStepMissingRoutineText = 2285;
constexpr int32_t kStepWrongTypeText = 2294;
constexpr int32_t kStepMissingObjectText = 2295;
constexpr int32_t kDimensionDialog = 184;
constexpr int32_t kDimensionHelpContext = 45;

} // namespace vistrel
