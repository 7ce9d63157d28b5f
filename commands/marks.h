#pragma once
// The marks: objects a transformation takes its centre, mirror, vector,
// angle, ratio or distance from, kept in the drawing's mark slots. Marking
// gives feedback (the object flashes, or the centre, mirror, vector, angle or
// ratio is drawn for a moment); every figure is drawn twice by inversion, so
// the screen ends as it was.
#include <cstdint>
#include <functional>

#include "model/dravel.h"
#include "model/geo_object.h"
#include "platform/service.h"

namespace vistrel {

// State the Mark commands leave for the transformation dialogs, and the
// dialogs' own state kept between openings.
extern uint8_t RotationKind;               // 25 three points, 37 an angle measurement
extern uint8_t DilationKind;               // 26 three points, 29 two segments, 38 a ratio measurement
extern uint8_t TranslateForm;              // 0 never opened, 1 rectangular, 2 polar, 3 marked vector
extern uint8_t TranslateUseMarkedAngle;
extern uint8_t TranslateUseMarkedFirst;
extern uint8_t TranslateUseMarkedSecond;
// Set by the menu refresh from the selection (the Translate dialog sets 2):
// 0 an angle and a distance measurement, 1 two distances, 2 two points.
extern uint8_t VectorMarkMode;
// Set by the menu refresh: Mark Ratio takes three selected points.
extern uint8_t MarkRatioOfPoints;

// Stores obj (or nothing) in a slot and brings every object's isMarked flag
// up to date: set for objects in a slot or in a custom transformation step.
void SetMarkSlot(MarkSlot slot, GeoObject* obj);
void RefreshMarkedFlags();

// Inverts obj's bounds four times (it blinks twice), then marks it.
void FlashAndMark(GeoObject* obj, MarkSlot slot);

// Each Mark routine picks its objects from a chain linked through
// scratchNext (the selection chain runs from the last selected object).
// The first point of the chain becomes the centre: rings grow around it and
// shrink back.
void MarkCentre(GeoObject* chain);
// The first straight object or axis becomes the mirror: squares grow around
// its two label anchors and shrink back (silently when it is off the view).
void MarkMirror(GeoObject* chain);
// By VectorMarkMode: an angle and a distance measurement, two distance
// measurements, or two points (from the earlier selected to the later).
void MarkVector(GeoObject* chain);
void MarkDistance(GeoObject* chain);
// An angle measurement, else three points (the vertex in the middle).
void MarkAngle(GeoObject* chain);
// Three points (with MarkRatioOfPoints), a ratio measurement, or two segments.
void MarkRatio(GeoObject* chain);

// Measurements by their dimension.
bool IsDistanceMeasure(const GeoObject* obj);
bool IsAngleMeasure(const GeoObject* obj);
bool IsRatioMeasure(const GeoObject* obj);
// The first object of the chain whose ObjectKind is a or b.
GeoObject* FirstObjectOfKind(GeoObject* chain, uint8_t a, uint8_t b);

// The window shows what was drawn so far (the pane repaints at once while a
// mark's animation blocks the program).
struct MarkHooks {
    Service<void()> showNow{"showNow"};
};
MarkHooks& GetMarkHooks();

} // namespace vistrel
