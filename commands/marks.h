#pragma once
// The marks: objects a transformation takes its centre or mirror from, kept
// in the drawing's mark slots. Marking flashes the object so the user sees
// which one was taken; every figure is drawn twice by inversion, so the
// screen ends as it was.
#include <cstdint>
#include <functional>

#include "model/dravel.h"
#include "model/geo_object.h"
#include "platform/service.h"

namespace vistrel {

// Stores obj (or nothing) in a slot and brings every object's isMarked flag
// up to date: set for objects in a slot or in a custom transformation step.
void SetMarkSlot(MarkSlot slot, GeoObject* obj);
void RefreshMarkedFlags();

// Inverts obj's bounds four times (it blinks twice), then marks it.
void FlashAndMark(GeoObject* obj, MarkSlot slot);

// The first point of the chain (linked through scratchNext) becomes the
// centre: rings grow around it and shrink back.
void MarkCentre(GeoObject* chain);
// The first straight object or axis becomes the mirror: squares grow around
// its two label anchors and shrink back (silently when it is off the view).
void MarkMirror(GeoObject* chain);

// The window shows what was drawn so far (the pane repaints at once while a
// mark's animation blocks the program).
struct MarkHooks {
    Service<void()> showNow{"showNow"};
};
MarkHooks& GetMarkHooks();

} // namespace vistrel
