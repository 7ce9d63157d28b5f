// The hooks through which the object records reach the layers above, each
// with its least behaviour while nothing is installed.
#include "model/geometry_hooks.h"
#include "model/object_list.h"
#include "model/render_hooks.h"
#include "model/services_hooks.h"
#include "model/undo_hooks.h"

namespace vistrel {

// The functions below fetch their table anew on each call and keep no copy of an entry, so a newly
// installed hook takes effect from the next call.
VISTREL_SERVICE_TABLE(RenderHooks, GetRenderHooks)

VISTREL_SERVICE_TABLE(GeometryHooks, GetGeometryHooks)

VISTREL_SERVICE_TABLE(UndoHooks, GetUndoHooks)

VISTREL_SERVICE_TABLE(ServiceHooks, GetServiceHooks)

namespace render {
// While nonzero, MeasureLabel only marks objects. Setting it back to 0 measures nothing by itself;
// marked objects wait for EnsureLabelMeasured or another MeasureLabel.
uint8_t LabelMeasuringDeferred = 0;

void MeasureCaption(GeoObject* text, bool remeasureName)
{
    // The reference avoids copying the entry just to test and call it.
    if (auto& f = GetRenderHooks().measureCaption)
        f(text, remeasureName);
}
void UpdateLineLabelAnchors(GeoObject* straight)
{
    if (auto& f = GetRenderHooks().updateLineLabelAnchors)
        f(straight);
}
bool HasOffWorld()
{
    auto& f = GetRenderHooks().hasOffWorld;
    // With no hook the answer is false, so callers take the path for nothing off-world.
    return f ? f() : false;
}
void MeasureLabel(GeoObject* obj)
{
    // Deferral is tested before the hook, so marks are collected even while no measuring hook is
    // installed. A null obj is ignored here, but otherwise goes on to the hook.
    if (LabelMeasuringDeferred) {
        if (obj)
            obj->labelUnmeasured = 1;
        return;
    }
    if (auto& f = GetRenderHooks().measureLabel)
        f(obj);
}

// Call this before relying on a label that may have been marked. The mark is not cleared here, so
// measuring repeats on each call unless the hook clears it. During deferral the label stays
// unmeasured.
void EnsureLabelMeasured(const GeoObject* obj)
{
    // Measuring fills a cache of the object's: its label is what it was.
    if (obj && obj->labelUnmeasured && !LabelMeasuringDeferred)
        MeasureLabel(const_cast<GeoObject*>(obj));
}
// With no hook, label and classes keep what the caller put in them, so they need usable values
// beforehand.
void MakeDefaultLabel(uint8_t kind, ObjectLabel& label, LabelClassBlock& classes)
{
    if (auto& f = GetRenderHooks().makeDefaultLabel)
        f(kind, label, classes);
}
void ResetLabelClasses(LabelClassBlock& classes)
{
    if (auto& f = GetRenderHooks().resetLabelClasses)
        f(classes);
}
POINT ClipLineToView(RealPoint p1, RealPoint p2)
{
    // The hook gets both points; the fallback uses p2 alone and does no clipping.
    if (auto& f = GetRenderHooks().clipLineToView)
        return f(p1, p2);
    // Without the view, the drawn part ends at the defining point.
    POINT p;
    RealPointToPoint(p2, p);
    return p;
}
void ToggleSelectionMarks(GeoObject* obj)
{
    if (auto& f = GetRenderHooks().toggleSelectionMarks)
        f(obj);
}
void HiliteSelection()
{
    if (auto& f = GetRenderHooks().hiliteSelection)
        f();
}
void DrawObject(GeoObject* obj)
{
    if (auto& f = GetRenderHooks().drawObject)
        f(obj);
}
void ClearTraceBufferOf(Dravel* dravel)
{
    if (auto& f = GetRenderHooks().clearTraceBufferOf)
        f(dravel);
}
} // namespace render

namespace geometry {
// With no hook the object keeps the geometry it had, and the caller is not told.
void RecomputeObject(GeoObject* obj)
{
    if (auto& f = GetGeometryHooks().recomputeObject)
        f(obj);
}
void UpdateObjectScreenGeometry(GeoObject* obj)
{
    if (auto& f = GetGeometryHooks().updateObjectScreenGeometry)
        f(obj);
}
void GetLabelRect(const GeoObject* obj, RECT& rect)
{
    // Set before the hook runs, so the caller has a defined result in each case. Right and bottom
    // of -1 lie before left and top of 0, which makes the rectangle empty.
    rect = RECT{0, 0, -1, -1};
    if (auto& f = GetGeometryHooks().getLabelRect)
        f(obj, rect);
}
// Begin and end are separate entries, tested separately: install both or neither, or one half of
// the pair is skipped.
void BeginCoordinateSystemUnderlay(const RECT& rect)
{
    if (auto& f = GetGeometryHooks().beginCoordinateSystemUnderlay)
        f(rect);
}
void EndCoordinateSystemUnderlay()
{
    if (auto& f = GetGeometryHooks().endCoordinateSystemUnderlay)
        f();
}
GeoObject* GetAxis(GeoObject* coordSystem, bool isX)
{
    if (auto& f = GetGeometryHooks().getAxis)
        return f(coordSystem, isX);
    // Callers must be ready for null, the answer whenever no hook is installed.
    return nullptr;
}
// Nothing is freed without the hook, so it has to be in place before objects with such a payload
// are disposed of.
void DisposeLocusPayload(GeoObject* locus)
{
    if (auto& f = GetGeometryHooks().disposeLocusPayload)
        f(locus);
}
} // namespace geometry

namespace undo {
bool UndoRecording()
{
    if (auto& f = GetUndoHooks().undoRecording)
        return f();
    // No hook means not recording, which fits PushObjectUndo dropping its entry in the same state.
    return false;
}
void PushObjectUndo(GeoObject* obj, uint8_t action)
{
    if (auto& f = GetUndoHooks().pushObjectUndo)
        f(obj, action);
}
void FreeUndoLists(Dravel& dravel)
{
    if (auto& f = GetUndoHooks().freeUndoLists)
        f(dravel);
}
// The visitor is already called f, so the hook takes the name each. With no hook no object is
// visited, which the caller cannot tell from an empty record.
void ForEachUndoEntry(UndoRecord* record, int mode, const std::function<void(GeoObject*)>& f)
{
    if (auto& each = GetUndoHooks().forEachUndoEntry)
        each(record, mode, f);
}
} // namespace undo

namespace services {
bool ScriptToolPointer()
{
    if (auto& f = GetServiceHooks().scriptToolPointer)
        return f();
    // False is the answer until a hook is installed.
    return false;
}
void UnmarkDeletedObject(GeoObject* obj)
{
    if (auto& f = GetServiceHooks().unmarkDeletedObject)
        f(obj);
}
// As with the table payload below, the wrapper frees nothing itself; the release is wholly the
// hook's work.
void DisposeMeasurementPayload(GeoObject* obj)
{
    if (auto& f = GetServiceHooks().disposeMeasurementPayload)
        f(obj);
}
void DisposeTablePayload(GeoObject* obj)
{
    if (auto& f = GetServiceHooks().disposeTablePayload)
        f(obj);
}
void FreeCustomTransformations()
{
    if (auto& f = GetServiceHooks().freeCustomTransformations)
        f();
}
void CaptureScriptAttributes(Script* script)
{
    if (auto& f = GetServiceHooks().captureScriptAttributes)
        f(script);
}
void StopScript(Script* script, int16_t position)
{
    if (auto& f = GetServiceHooks().stopScript)
        f(script, position);
}
NewObjectPreferences GetNewObjectPreferences()
{
    if (auto& f = GetServiceHooks().newObjectPreferences)
        return f();
    // A value-initialised record stands in, so new objects can be created before the preferences
    // layer is installed.
    return NewObjectPreferences{};
}
// Without the hook the object is not released, whatever keepLinks says.
void ReleaseOleObject(GeoObject* obj, bool keepLinks)
{
    if (auto& f = GetServiceHooks().releaseOleObject)
        f(obj, keepLinks);
}
void ResetStatusPrompt()
{
    if (auto& f = GetServiceHooks().resetStatusPrompt)
        f();
}
void CurrentDravelChanged(Dravel* dravel)
{
    if (auto& f = GetServiceHooks().currentDravelChanged)
        f(dravel);
}
void Beep()
{
    if (auto& f = GetServiceHooks().beep)
        f();
}
// Both switches are handed on unchanged; without the hook the text keeps its former value.
void UpdateMeasurementValue(GeoObject* text, uint8_t force, uint8_t withText)
{
    if (auto& f = GetServiceHooks().updateMeasurementValue)
        f(text, force, withText);
}
void FormatMeasurementText(GeoObject* text, uint8_t mathFormat)
{
    if (auto& f = GetServiceHooks().formatMeasurementText)
        f(text, mathFormat);
}
void LayoutTable(GeoObject* table)
{
    if (auto& f = GetServiceHooks().layoutTable)
        f(table);
}
} // namespace services

} // namespace vistrel
