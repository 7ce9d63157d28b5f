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
    std::function<bool()> selectionDragging;
    std::function<void(bool dragging)> setSelectionDragging;
    std::function<void()> describeToolLocation;
    std::function<void()> stopAnimation;
    std::function<void(GeoObject* centre)> markCentre;
    std::function<void(GeoObject* centre)> reportMissingTransformObject;
    std::function<void(int32_t title, int32_t text, GeoObject* blink)> showMessageBlinkingObject;
    // The off-screen world: CreateDragBuffer (filled with BackgroundBrush,
    // CurrentDC := DragBufferDC), FreeDragBuffer, and the current DC.
    std::function<bool()> hasOffWorld;
    std::function<bool()> createDragBuffer;
    std::function<void()> freeDragBuffer;
    std::function<void()> useWindowDC;
    std::function<void()> useOffWorldDC;
    std::function<void()> useDragBufferDC;
    // R2_COPYPEN, the normal text colour and InteriorRop R2_MASKPEN.
    std::function<void()> restoreDrawingModes;
    std::function<void(const RECT& rect)> copyDragBufferToWindow;
    std::function<void(const RECT& visible)> beginCoordinateSystemUnderlay;
    std::function<void()> endCoordinateSystemUnderlay;
    std::function<void(GeoObject* obj)> addTracedObject;
    std::function<void(bool shown)> setTracesShown;
    std::function<bool(RECT& area)> traceArea;
    std::function<void()> invalidateTraces;
    // Motion steps of animations and Move buttons: the leader's parameters.
    std::function<void(GeoObject* leader, DragParameters& params)> animationStep;
    std::function<void(GeoObject* leader, DragParameters& params)> movementStep;
    std::function<bool()> selectionMarksHidden;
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
