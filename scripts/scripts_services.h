#pragma once
// What the model, geometry and rendering use of the scripts: the script
// record and its steps, object records and match frames, the running
// players, and the recording and stopping entry points. Until scripts are
// built nothing is recorded or played: a drawing records into no script.
#include <cstdint>

#include "model/label_class.h"
#include "model/object_label.h"
#include "platform/handles.h"

namespace vistrel {

struct GeoObject;
struct CoordinateBlock;  // a script's coordinate-system data (geometry)

// Step kinds recorded by the model, geometry and rendering.
enum ScriptStepKind : uint8_t {
    skPointOnStraight = 11,
    skPointOnCircle = 12,
    skLoop = 30,
    skPointOnArc = 33,
    skPointOnPerimeter = 57,
};

// One recorded step; `count` int16 script-object indices follow (the first
// is the object the step makes).
struct ScriptStep {
    uint8_t kind = 0;      // ScriptStepKind
    int32_t length = 0;    // stored length 7 + 2 x count
    int16_t count = 0;
    int16_t* refs() { return reinterpret_cast<int16_t*>(this + 1); }
};

// One script object (85 bytes stored).
struct ScriptObjectRecord {
    ObjectLabel label;
    uint8_t isGiven = 0;
    uint8_t fixedLabel = 0;  // playback gives the record's label to the object it makes
};

// The map from script object indices to drawing objects while a script plays.
struct MatchFrame {
    int16_t position = 0;   // the step being played, 0 = not started
    int16_t capacity = 0;
    MatchFrame* below = nullptr;
};

struct Script {
    WindowHandle window = nullptr;  // its title is the script's title
    int16_t stepsHeaderLine = 1;
    int16_t objectCount = 0;
    int16_t stepCount = 0;
    int16_t loopDepth = 0;
    uint8_t hasLoop = 0;
    int16_t startHeaderLine = 0;
    int16_t startObjectCount = 0;
    int16_t startStepCount = 0;
    MatchFrame* topFrame = nullptr;
    ScriptStep** steps = nullptr;             // 1-based
    ScriptObjectRecord* objects = nullptr;    // 1-based
    LabelClassBlock labelClasses{};
};

// After the magic "QDVc" a script file holds these three words.
struct ScriptFileHeader {
    int16_t version = 0;
    int16_t width = 0;
    int16_t height = 0;
};

struct ScriptPlayer;
extern ScriptPlayer* ScriptPlayers;
extern uint8_t ScriptToolPreviewing;

// The index (1-based) of an object in the current drawing's recording script, 0 when not recorded.
int16_t RecordScriptObject(GeoObject* object, uint8_t asGiven, int16_t typeId);
// A step block with the first `count` of the references; nullptr without memory.
ScriptStep* NewScriptStep(uint8_t kind, int16_t count, int16_t ref1 = 0, int16_t ref2 = 0, int16_t ref3 = 0,
                          int16_t ref4 = 0, int16_t ref5 = 0);
void FreeScriptStep(ScriptStep* step);
// Appends a step to the recording script; the step belongs to it from now on.
void RecordScriptStep(ScriptStep* step);
bool GetStepReferenceRange(const ScriptStep* step, uint8_t flag, int16_t& first, int16_t& last);
int16_t StopScript(Script* script, int16_t position);
void RemoveScriptPlayer(Script* script);
void CaptureScriptAttributes(Script* script);
void InvalidateStepList(Script* script);

void InstallScriptsServices();

} // namespace vistrel
