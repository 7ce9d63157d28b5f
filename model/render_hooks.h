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

namespace vistrel {

struct Dravel;
struct GeoObject;

struct RenderHooks {
    // Measures the object's label into labelWidth, labelAscent and labelHeight.
    std::function<void(GeoObject* obj)> measureLabel;
    // The next automatic label of an object kind, taken from the classes.
    std::function<void(uint8_t kind, ObjectLabel& label, LabelClassBlock& classes)> makeDefaultLabel;
    // Copies the start-up label classes into a block.
    std::function<void(LabelClassBlock& classes)> resetLabelClasses;
    // Where the line from p1 through p2 leaves the drawing's lineClipRect.
    std::function<POINT(RealPoint p1, RealPoint p2)> clipLineToView;
    // Inverts one object's selection marks.
    std::function<void(GeoObject* obj)> toggleSelectionMarks;
    // Toggles the marks of the whole selection of CurrentDravel.
    std::function<void()> hiliteSelection;
    std::function<void(GeoObject* obj)> drawObject;
    // Empties the trace buffer when it belongs to this drawing.
    std::function<void(Dravel* dravel)> clearTraceBufferOf;
};

// The installed hooks; members left empty fall back to the least behaviour.
RenderHooks& GetRenderHooks();

namespace render {
void MeasureLabel(GeoObject* obj);
void MakeDefaultLabel(uint8_t kind, ObjectLabel& label, LabelClassBlock& classes);
void ResetLabelClasses(LabelClassBlock& classes);
POINT ClipLineToView(RealPoint p1, RealPoint p2);
void ToggleSelectionMarks(GeoObject* obj);
void HiliteSelection();
void DrawObject(GeoObject* obj);
void ClearTraceBufferOf(Dravel* dravel);
} // namespace render

} // namespace vistrel
