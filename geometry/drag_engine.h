#pragma once
// Motions of the selection: the selection arrow drags it by translation,
// rotation or dilation about the marked centre; nudges, the Transform commands
// with Shift, animations and Move buttons move it by steps. Every motion runs
// the same course: BeginDrag propagates the move, records the move snapshot as
// one undo step (before the first move) and paints what does not move into the
// drag buffer; each step resets the directly moved objects to that snapshot and
// applies the whole transformation since the press, so errors never pile up
// while the mouse goes back and forth; RedrawMovingObjects recomputes the rest;
// EndDrag redraws everything and releases the mouse. The motion's input loop
// (platform/motion_loop.h) runs inside the command that started it.
#include <cstdint>
#include <functional>

#include "geometry/drag_propagation.h"
#include "model/geo_object.h"
#include "platform/service.h"

namespace vistrel {

struct DragParameters {
    RealPoint origin;             // DragOrigin: centre of rotation or dilation
    RealPoint translation;        // DragTranslation; dmAlongPath: the mouse point
    double sin = 0;               // DragRotationSin
    double cos = 1;               // DragRotationCos
    uint8_t onOwnPath = 0;
    float pathParameter = 0;
    float pathScale = 0;          // DragPathScale
};

extern DragParameters DragParams;
extern double DragReferenceDirection[2];
extern long double DragDilationReference[3];  // slope m, intercept b, reciprocal r
extern uint8_t DragDilationSloped;
extern float UnitPointStartLength;
extern uint8_t SavedDragMode;
extern POINT DragDownPoint;
extern uint32_t DragStartDeadline;
extern POINT LastDragPoint;
extern POINT DragLoopPoint;
extern uint8_t ConstrainAvailable;
extern POINT ConstrainAnchor;
extern GeoObject* DragLocus;

constexpr uint32_t kDragStartDelay = 400;   // ms
constexpr int kDragStartSlop = 12;          // pixels
constexpr int32_t kDragModeNameBase = 928;

// Services of the commands, the renderer and the shell that the motions call.
// Each empty member does the least it can.
struct DragEngineHooks {
    // PointerMode: pmSelectionDrag while the selection arrow drags.
    Service<bool()> selectionDragging{"selectionDragging"};
    Service<void(bool dragging)> setSelectionDragging{"setSelectionDragging"};
    Service<void()> describeToolLocation{"describeToolLocation"};
    Service<void()> stopAnimation{"stopAnimation"};
    Service<void(GeoObject* centre)> markCentre{"markCentre"};
    Service<void(GeoObject* centre)> reportMissingTransformObject{"reportMissingTransformObject"};
    // Message title / title + 1 with a Cancel button while blink (when given) blinks.
    Service<void(int16_t title, GeoObject* blink)> showMessageBlinkingObject{"showMessageBlinkingObject"};
    // The off-screen world: CreateDragBuffer (filled with BackgroundBrush,
    // CurrentDC := DragBufferDC), FreeDragBuffer, and the current DC.
    Service<bool()> createDragBuffer{"createDragBuffer"};
    Service<void()> freeDragBuffer{"freeDragBuffer"};
    Service<void()> useWindowDC{"useWindowDC"};
    Service<void()> useOffWorldDC{"useOffWorldDC"};
    Service<void()> useDragBufferDC{"useDragBufferDC"};
    // R2_COPYPEN, the normal text colour and InteriorRop R2_MASKPEN.
    Service<void()> restoreDrawingModes{"restoreDrawingModes"};
    Service<void(const RECT& rect)> copyDragBufferToWindow{"copyDragBufferToWindow"};
    Service<void(GeoObject* obj)> addTracedObject{"addTracedObject"};
    Service<void(bool shown)> setTracesShown{"setTracesShown"};
    Service<bool(RECT& area)> traceArea{"traceArea"};
    Service<void()> invalidateTraces{"invalidateTraces"};
    // Runs a motion begun by a command (an animation, a Move button) on the
    // input loop of the current drawing's pane, with the cursor hidden.
    // Least: on the loop that is current.
    Service<void(const std::function<void()>& motion)> runMotionOnPane{"runMotionOnPane"};
    // Motion steps of animations and Move buttons: the leader's parameters.
    Service<void(GeoObject* leader, DragParameters& params)> animationStep{"animationStep"};
    Service<void(GeoObject* leader, DragParameters& params)> movementStep{"movementStep"};
};
DragEngineHooks& GetDragEngineHooks();

bool TrackDragStart();
bool PrepareTransformDrag(POINT press);
bool ChooseDefaultCentre();
void BeginDrag(uint8_t byCommand);
void DragLoop();
void ApplyDragStep(POINT mouse);
void MoveIndependentObjects();
void MoveGroup(GeoObject* object, const DragParameters& parameters);
void ConjugateDragStep(GeoObject* image, DragParameters& parameters);
void MoveObjectByDragStep(GeoObject* object, const DragParameters* parameters);
void ConstrainMovedPoint(PointObject* point);
void PlaceDriverOnPath(PointObject* driver, const DragParameters& parameters);
void EndDrag(uint8_t byCommand);
void InitDragUnit();

// Arms a drag at a press of the selection tool.
void ArmDrag(POINT press);

// Installs the geometry services that the model's undo engine and the
// recomputation call (propagation, recomputation, screen geometry, the drag
// step of a measurement), and the model's own undo hooks.
void InstallDragEngineHooks();

} // namespace vistrel
