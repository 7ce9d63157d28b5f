#pragma once
// Services of the renderer that the object records call: label layout and
// automatic labels, the drawn part of lines, selection marks and drawing, the
// trace buffer. The renderer installs them at start-up; until then each does
// the least it can (nothing; an automatic label stays empty; a line is drawn
// between its defining points), so the model runs on its own.
#include <functional>

#include "model/label_class.h"
#include "model/numeric_helpers.h"
#include "model/object_label.h"
#include "platform/screen_types.h"
#include "platform/service.h"

namespace vistrel {

struct Dravel;
struct GeoObject;

struct RenderHooks {
    // Measures the object's label into labelWidth, labelAscent and labelHeight.
    Service<void(GeoObject* obj)> measureLabel{"measureLabel"};
    // The next automatic label of an object kind, taken from the classes.
    Service<void(uint8_t kind, ObjectLabel& label, LabelClassBlock& classes)> makeDefaultLabel{"makeDefaultLabel"};
    // Copies the start-up label classes into a block.
    Service<void(LabelClassBlock& classes)> resetLabelClasses{"resetLabelClasses"};
    // Where the line from p1 through p2 leaves the drawing's lineClipRect.
    Service<POINT(RealPoint p1, RealPoint p2)> clipLineToView{"clipLineToView"};
    // Inverts one object's selection marks.
    Service<void(GeoObject* obj)> toggleSelectionMarks{"toggleSelectionMarks"};
    // Toggles the marks of the whole selection of CurrentDravel.
    Service<void()> hiliteSelection{"hiliteSelection"};
    Service<void(GeoObject* obj)> drawObject{"drawObject"};
    // Empties the trace buffer when it belongs to this drawing.
    Service<void(Dravel* dravel)> clearTraceBufferOf{"clearTraceBufferOf"};
    // Lays out a caption or a measurement's text (and its name, remeasureName).
    Service<void(GeoObject* text, bool remeasureName)> measureCaption{"measureCaption"};
    // Where a straight object's label hangs on its drawn part.
    Service<void(GeoObject* straight)> updateLineLabelAnchors{"updateLineLabelAnchors"};
    // The off-screen world exists and can take drawing.
    Service<bool()> hasOffWorld{"hasOffWorld"};
};

// The installed hooks; members left empty fall back to the least behaviour.
RenderHooks& GetRenderHooks();

namespace render {
// While set, MeasureLabel only marks the object's label as not measured
// (GeoObject.labelUnmeasured): the file reader sets it while it makes an
// object whose label it measures afterwards anyway.
extern uint8_t LabelMeasuringDeferred;
void MeasureLabel(GeoObject* obj);
// Measures a label that waits to be measured; nothing for any other.
void EnsureLabelMeasured(const GeoObject* obj);
void MakeDefaultLabel(uint8_t kind, ObjectLabel& label, LabelClassBlock& classes);
void ResetLabelClasses(LabelClassBlock& classes);
POINT ClipLineToView(RealPoint p1, RealPoint p2);
void ToggleSelectionMarks(GeoObject* obj);
void HiliteSelection();
void DrawObject(GeoObject* obj);
void ClearTraceBufferOf(Dravel* dravel);
void MeasureCaption(GeoObject* text, bool remeasureName);
void UpdateLineLabelAnchors(GeoObject* straight);
bool HasOffWorld();
} // namespace render

} // namespace vistrel
