#pragma once
// The script record and the recorder that constructions call while their
// drawing records: objects become numbered script objects (givens or
// constructed), each construction one step over their numbers.
//
// A step that cannot be stored for want of memory does not vanish quietly:
// the recording stops and the user is told, so that the script never plays
// back a construction with a hole in it.
#include <cstdint>

#include "scripts/scripts_services.h"

namespace vistrel {

enum StepKindFlag : uint8_t {
    skfCoordinates = 0x80,
    skfOwnSystem = 0x40,
    skfHasOutput = 0x20,
    skfNoOutput = 0x10,
    skfSameType = 0x08,
    skfUsesMarks = 0x04,
};

constexpr int kStepKindCount = 67;
constexpr int16_t kScriptObjectLimit = 1500;
constexpr int32_t kRecordingMemoryText = 2281;
constexpr int32_t kMemoryTitle = 2448;

// One row of the step-kind table (RCDATA 145).
struct StepKindRow {
    int16_t sentence = -1;  // listing sentence n: string 2549 + n
    uint8_t flags = 0;      // StepKindFlag
    int16_t firstRef = 0;   // words holding object references; -1 variable
    int16_t lastRef = 0;
    int16_t orientationRef = 0;
};

// The row of a kind; a zero row for kinds beyond the table.
StepKindRow StepKindAt(uint8_t kind);

// Set when a new given in a looping script stopped the recording; the idle
// step tells the user and clears it.
extern uint8_t RecordingStoppedByLoop;

// 0 for either argument: 50 objects, 25 steps. nullptr without memory.
Script* NewScript(int16_t maxObjects, int16_t maxSteps);
// Frees the script with its steps, objects, frames and comment.
void FreeScript(Script* script);
bool NewMatchFrame(Script* script, int32_t entries);
void DiscardRedoSteps(Script* script);
// Appends the step (nil: memory ran out making it) to the recording script
// of CurrentDravel and returns that script.
Script* RecordScriptStepTo(ScriptStep* step);
void RecordTransformStep(GeoObject* image);
// Ends the recording of CurrentDravel because memory ran out, with a message.
void StopRecordingForMemory(Script* script);

// Installs the recorder into the construction hooks of the geometry engine.
void InstallRecordingHooks();

} // namespace vistrel
