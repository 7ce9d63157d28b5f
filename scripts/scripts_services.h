#pragma once
// What the model, geometry and rendering use of the scripts: the script
// record and its steps, object records and match frames, the running
// players, and the recording and stopping entry points.
#include <cstdint>

#include "geometry/coordinate_block.h"
#include "model/label_class.h"
#include "model/object_label.h"
#include "platform/handles.h"

namespace vistrel {

struct GeoObject;
struct Dravel;

// Step kinds recorded by the model, geometry and rendering.
// (the kinds the geometry engine records are named in geometry/find_construction.h)
enum ScriptStepKind : uint8_t {
    skMidpoint = 0,
    skStraight = 1,
    skReflect = 2,
    skSelectObjects = 5,
    skPerpendicular = 6,
    skParallel = 7,
    skCircleByCentrePoint = 9,
    skPolygonInterior = 20,
    skCircleByCentreRadius = 21,
    skAngleBisector = 22,
    skCircleInterior = 23,
    skMeasure = 24,
    skTable = 28,
    skLoop = 30,
    skArcThroughPoints = 32,
    skArcOnCircle = 34,
    skSectorInterior = 35,
    skArcSegmentInterior = 36,
};

// One recorded step; `count` int16 words follow (script-object indices,
// sub-kinds, flags or real halves as the kind defines).
struct ScriptStep {
    uint8_t kind = 0;      // ScriptStepKind
    int32_t length = 0;    // stored length: 7 + 2 x count, more for calculations
    int16_t count = 0;
    int16_t* refs() { return reinterpret_cast<int16_t*>(this + 1); }
    const int16_t* refs() const { return reinterpret_cast<const int16_t*>(this + 1); }
};

// One script object (85 bytes stored).
struct ScriptObjectRecord {
    ObjectLabel label;
    int16_t typeId = 0;      // a given: the most specific type any step demands
    uint8_t style = 0xFF;    // 0xFF until the display attributes are captured
    uint8_t isGiven = 0;
    uint8_t thick = 0;
    uint8_t hidden = 0;
    uint8_t labelShown = 0;
    uint8_t traced = 0;
    uint8_t markB = 0;
    uint8_t fixedLabel = 0;  // playback gives the record's label to the object it makes
};

// The frame entry of a script object whose creation failed, or whose
// drawing object was deleted: never an object.
extern GeoObject* const FailedCreationMark;

struct MatchEntry {
    GeoObject* object = nullptr;  // FailedCreationMark: its creation failed
    uint8_t flags = 0;            // bit 0 reversed orientation, bit 1 matched by the script tool
};

// The map from script object indices to drawing objects at one loop depth;
// `capacity` entries follow, entry i (1-based) at entries()[i - 1].
struct MatchFrame {
    int16_t position = 0;   // the step being played, 0 = not started
    int32_t capacity = 0;   // entries
    MatchFrame* below = nullptr;
    MatchEntry* entries() { return reinterpret_cast<MatchEntry*>(this + 1); }
    const MatchEntry* entries() const { return reinterpret_cast<const MatchEntry*>(this + 1); }
};

enum ScriptMode : int16_t { smStep = 1, smPlay = 2, smFast = 3, smRecord = 4, smStop = 5, smIdle = 6 };

struct Script {
    WindowHandle window = nullptr;  // its title is the script's title
    Dravel* dravel = nullptr;       // bound while it records or plays
    Script* nextPlayer = nullptr;
    int16_t widestLine = 0;
    int16_t stepsHeaderLine = 1;
    int16_t visibleLines = 0;
    int16_t loopDepth = 0;
    int16_t loopLimit = 0;
    int16_t mode = smStop;
    int32_t stepCapacity = 0;       // step pointers allocated
    int32_t objectCapacity = 0;     // object records allocated
    uint8_t buttonDisabled[6] = {}; // 1..5: Step, Play (Loop while recording), Fast, Record, Stop
    int16_t objectCount = 0;
    int16_t stepCount = 0;
    int16_t freeObjectSlots = 0;
    int16_t freeStepSlots = 0;
    MatchFrame* topFrame = nullptr;
    ScriptObjectRecord* objects = nullptr;    // 1-based: objects[0] unused
    CoordinateBlock coordinates;              // filled when recording ends or the file is read
    char* comment = nullptr;                  // of a script read without a window
    uint8_t hasLoop = 0;
    int16_t keptSteps = 0;
    int16_t startHeaderLine = 0;
    int16_t startObjectCount = 0;
    int16_t startStepCount = 0;
    ScriptStep** steps = nullptr;             // 1-based: steps[0] unused
    LabelClassBlock labelClasses{};
};

// After the magic "QDVc" a script file holds these three words.
struct ScriptFileHeader {
    int16_t version = 0;
    int16_t width = 0;
    int16_t height = 0;
};

extern uint8_t ScriptToolPreviewing;

// The index (1-based) of an object in the current drawing's recording script, 0 when not recorded.
int16_t RecordScriptObject(GeoObject* object, uint8_t asGiven, int16_t typeId);
// A step block with the first `count` of the references; nullptr without memory.
ScriptStep* NewScriptStep(uint8_t kind, int16_t count, int16_t ref1 = 0, int16_t ref2 = 0, int16_t ref3 = 0,
                          int16_t ref4 = 0, int16_t ref5 = 0);
void FreeScriptStep(ScriptStep* step);
// Appends a step to the recording script; the step belongs to it from now on.
void RecordScriptStep(ScriptStep* step);
bool GetStepReferenceRange(const ScriptStep* step, uint8_t includeNoOutput, int16_t& first, int16_t& last);
int16_t StopScript(Script* script, int16_t position);
void RemoveScriptPlayer(Script* script);
void CaptureScriptAttributes(Script* script);
void InvalidateStepList(Script* script);

void InstallScriptsServices();

} // namespace vistrel
