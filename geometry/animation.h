#pragma once
// Animations of points along paths and the motion of Move buttons. Both run
// as motions of the drag engine: the caller fills the animation table or the
// movement table, saves Dravel.dragMode in SavedDragMode, sets dmAnimate or
// dmMove and calls BeginDrag; RunMotionLoop then applies one step per frame
// until a click or Esc, or until the motion ends by itself. Each step asks
// AnimationStep or MovementStep for the translation of every group leader.
// Frames are timed with the program's clock (ShellHooks.tickCount).
#include <cstdint>

#include "geometry/drag_engine.h"
#include "model/geo_object.h"

namespace vistrel {

enum AnimationMode : uint8_t {
    amLoop = 0,          // wrap to the start
    amBackAndForth = 1,  // run back and forth
    amLimited = 2,       // stop the animation after `remaining` steps
};

constexpr int kAnimationTableEntries = 10;
constexpr int kEdgeFractionBlockSlots = 32;   // a block of 128 bytes

struct AnimationEntry {
    GeoObject* point = nullptr;
    GeoObject* path = nullptr;     // nullptr once EndMotion has handled it
    int16_t counter = 0;           // advanced by 1 per step
    int16_t remaining = 0;         // steps left of an amLimited entry
    int16_t steps = 0;             // steps of one pass over the path
    uint8_t speed = 2;             // 0 slowly, 1 normally, 2 quickly
    uint8_t mode = amLoop;         // AnimationMode
    // Lines and rays: the parameter at the start of a pass; arc interiors:
    // the share of a pass spent on the straight part.
    float start = 0;
    // Polygon interiors: kEdgeFractionBlockSlots edge fractions, or nullptr
    // for the polygon's own.
    float* edgeFractions = nullptr;
    // Lines and rays: the parameter span of a pass; arc interiors: the scale
    // of the straight part.
    float scale = 0;
};

extern AnimationEntry* AnimationTable;   // kAnimationTableEntries entries, made at start-up
extern int16_t AnimationCount;
extern GeoObject* MovingButton;          // the Move button being performed
extern RealPoint* MovementTable;         // one step vector per pair of MovingButton
extern int16_t MovementSteps;
extern int16_t MovementStepIndex;        // 1..MovementSteps
extern uint8_t MotionRunning;

bool AllocAnimationTable();
void FreeAnimationTable();

// movement: a Move button; otherwise an animation.
void RunMotionLoop(bool movement);
void AnimationStep(GeoObject* leader, DragParameters& params);
void MovementStep(GeoObject* leader, DragParameters& params);
void EndMotion();

// The steps of the drag engine's animate and move modes.
void InstallAnimationServices();

} // namespace vistrel
