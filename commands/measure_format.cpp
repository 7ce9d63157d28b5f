/*
 * Produces the sample texts a format dialog needs for one measurement and writes the chosen texts
 * and style back. FormatMeasurementText leaves its result in the object's own valueText, so each
 * sample is made by switching the object's state, formatting, and copying the text out. Storing a
 * choice erases the old drawing, changes the texts, then redraws.
 */
#include "commands/measure_format.h"

#include <cstring>

#include "commands/commands_services.h"
#include "geometry/find_construction.h"
#include "model/dravel.h"
#include "model/messages.h"
#include "model/numeric_helpers.h"
#include "model/payload_records.h"
#include "model/region_redraw.h"
#include "model/undo_engine.h"
#include "render/auto_labels.h"
#include "render/draw_object.h"
#include "render/name_builders.h"
#include "render/text_styles.h"

namespace vistrel {

namespace {

constexpr size_t kOwnLabelLimit = 32;   // a shorter label names the object itself

// The memcpy relies on CutGbkText for its bound, and the terminator takes one more byte of dest
// after the kept text.
void CopyText(char* dest, size_t capacity, const std::string& text)
{
    std::string cut = text;
    CutGbkText(cut, capacity);
    std::memcpy(dest, cut.data(), cut.size());
    dest[cut.size()] = 0;
}

bool IsMeasure(const GeoObject* o) { return o && o->kind == okText && AsText(o)->isMeasurement; }

} // namespace

bool MeasureShowsUnits(const GeoObject* m) { return IsCalculation(m) && AsCalculation(m)->unit.hasUnit != 0; }

void SetMeasureShowsUnits(GeoObject* m, bool show)
{
    if (IsCalculation(m))
        AsCalculation(m)->unit.hasUnit = show ? 1 : 0;
}

MeasureFormatTexts BuildMeasureFormatTexts(GeoObject* obj)
{
    MeasureFormatTexts texts;
    if (!IsMeasure(obj))
        return texts;
    Measurement* m = AsMeasurement(obj);
    if (IsCalculation(obj)) {
        const UnitDimension& d = AsCalculation(obj)->unit;
        texts.hasUnits = d.lengthPower != 0 || d.anglePower != 0;
    }
    // Formatting reads hasUnit from the object itself, so the flag is saved here and then switched
    // on the live object.
    const bool shown = MeasureShowsUnits(obj);
    SetMeasureShowsUnits(obj, true);
    FormatMeasurementText(obj, 0);
    texts.plainValue = m->valueText;
    FormatMeasurementText(obj, 1);
    texts.previewWithUnits = std::string(m->nameText) + m->valueText;
    texts.previewWithoutUnits = texts.previewWithUnits;
    if (texts.hasUnits) {
        SetMeasureShowsUnits(obj, false);
        FormatMeasurementText(obj, 1);
        texts.previewWithoutUnits = std::string(m->nameText) + m->valueText;
    }
    // The flag goes back before the last formatting, because valueText still holds a sample and is
    // rebuilt from the restored state.
    SetMeasureShowsUnits(obj, shown);
    FormatMeasurementText(obj, obj->label.hasSubscript);
    return texts;
}

void ApplyMeasureFormat(GeoObject* obj, const char* labelText, const char* suffixText, const char* nameText,
                        uint8_t useMarkup, const TextStyle& style)
{
    if (!IsMeasure(obj) || !CurrentDravel)
        return;
    Measurement* m = AsMeasurement(obj);
    // Must be noted before any text changes; RebuildDependentNames uses it once the new texts are
    // in.
    const DependentNames names = NoteDependentNames(obj);
    const std::string label = labelText ? labelText : "";
    const std::string suffix = suffixText ? suffixText : "";
    const std::string name = nameText ? nameText : "";
    RECT before = kEmptyArea;
    {
        construct::MarksOff marks;
        GrowAreaByObject(before, obj);
        // The old texts must still be in place here, since erasing draws the object as it stands.
        EraseMode = 1;
        DrawObject(obj);
        EraseMode = 0;
        // A changed label of 31 bytes also becomes the object's own; one of 32 goes to labelText
        // alone.
        if (label != m->labelText && label.size() < kOwnLabelLimit) {
            std::string own = label;
            TrimNumberText(own);
            CopyText(obj->label.text, kLabelTextMax, own);
            obj->keepLabel = 1;
            if (CurrentDravel->recordingScript)
                UpdateScriptGivenLabel(obj, false);
        }
        // Compared before the copies below overwrite the old texts. A changed suffix alone leaves
        // the name automatic.
        if (!StringsEqual(label.c_str(), m->labelText, false) || !StringsEqual(name.c_str(), m->nameText, false))
            m->nameIsAutomatic = 0;
        CopyText(m->labelText, kMeasureLabelMax, label);
        CopyText(m->suffixText, kMeasureLabelMax, suffix);
        CopyText(m->nameText, kMeasureNameMax, name);
        obj->textStyle = style;
        obj->label.hasSubscript = useMarkup;
        FormatMeasurementText(obj, useMarkup);
        MeasureCaption(obj, true);
        DrawObject(obj);
        if (!IsEmptyArea(before))
            RedrawObjectsInRect(before, false);
        RebuildDependentNames(names);
    }
    MarkDocumentModified();
}

} // namespace vistrel
