/*
 * Applies a font, size or style command to the caption being edited or, without an editor, to the
 * selected objects, and carries it over to the preference styles of the kinds touched there. Each
 * object is erased in its old style, changed and measured again, while its old and new rectangles
 * grow one area that is redrawn at the end. While ApplyTextFormat runs, CurrentStep points to its
 * SizeStep, and ScaleTextSize reports the sizes it computes there.
 */
#include "shell/text_format.h"

#include <algorithm>
#include <cmath>

#include "commands/commands_services.h"
#include "model/dravel.h"
#include "model/geometry_hooks.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/region_redraw.h"
#include "model/render_hooks.h"
#include "model/shell_hooks.h"
#include "render/draw_object.h"
#include "render/markup/text_device.h"
#include "render/offworld.h"
#include "render/selection_marks.h"
#include "render/text_styles.h"
#include "shell/preferences.h"

namespace vistrel {

const int16_t StandardTextSizes[14] = {6, 7, 8, 9, 10, 12, 14, 18, 24, 36, 48, 60, 72, 96};

namespace {

// The size a stepped command gives the preference styles: the one size all
// stepped objects reached, else the step itself, which leaves them alone.
struct SizeStep {
    int16_t common = 0;
    int16_t argument = 0;
    // Two 10-point objects made larger both reach 12, so common is 12. With a 10 and a 12 the
    // results are 12 and 14, and common falls back to the argument, -2; no later result can equal
    // a negative number, so it stays there.
    void Note(int16_t result)
    {
        if (common == 0)
            common = result;
        else if (common != result)
            common = argument;
    }
};
SizeStep* CurrentStep = nullptr;

// oldSize must not be 0, which the callers check. With left 10, right 110 and a change from 12 to
// 24 points, the new right edge is 10 + 200 + 1 = 211.
int16_t Proportional(int16_t left, int16_t right, int16_t oldSize, int16_t newSize)
{
    return static_cast<int16_t>(left + std::lround(static_cast<double>(right - left) * newSize / oldSize) + 1);
}

bool IsTextObject(const GeoObject* o) { return o->kind == okText; }

void StepObjectTextSize(GeoObject* obj, bool larger)
{
    const int16_t old = obj->textStyle.pointSize;
    const int16_t next = ScaleTextSize(old, larger);
    if (IsTextObject(obj) && old > 0)
        obj->bounds.right = Proportional(obj->bounds.left, obj->bounds.right, old, next);
    obj->textStyle.pointSize = next;
}

// A rectangle whose right lies before its left stands for nothing yet. Without these tests the
// start value {0, 0, -1, -1} would pull each joined area to the origin.
RECT Join(const RECT& a, const RECT& b)
{
    if (a.right < a.left)
        return b;
    if (b.right < b.left)
        return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

RECT LabelRectOf(const GeoObject* o)
{
    RECT r{0, 0, -1, -1};
    geometry::GetLabelRect(o, r);
    return r;
}

} // namespace

int16_t ScaleTextSize(int16_t size, bool larger)
{
    // A size already at its limit returns before the Note call below, so such an object has no say
    // in the common size.
    if ((size <= 7 && !larger) || (size >= 127 && larger))
        return size;
    long c = std::lround(size * (larger ? 6.0 / 5.0 : 5.0 / 6.0));
    if (c < 7) {
        c = 7;
    } else if (c > 127) {
        c = 127;
    } else {
        // Takes the first standard size within about a tenth of the scaled one. 18 made larger
        // gives 21.6, rounded to 22, and becomes 24. 9 gives 11, where both 10 and 12 are near
        // enough, and the earlier entry, 10, wins. 24 gives 29, which has no neighbour in the
        // table and stays 29.
        for (int16_t t : StandardTextSizes)
            if (c * 10.0 / 11.0 <= t && t <= c * 11.0 / 10.0) {
                c = t;
                break;
            }
    }
    const auto result = static_cast<int16_t>(c);
    if (CurrentStep)
        CurrentStep->Note(result);
    return result;
}

// A font of -1 and any negative size mean no change, so the step codes kSizeLarger and
// kSizeSmaller pass through without effect and the caller does the stepping.
void ApplyFormatToStyle(TextStyle& style, GeoObject* textObject, int16_t font, int16_t size, int op, int16_t bits,
                        int16_t mask)
{
    if (font != -1)
        style.fontIndex = font;
    if (size >= 0) {
        // The box is scaled before pointSize is overwritten, because the old size is the divisor.
        if (textObject && IsTextObject(textObject) && style.pointSize > 0)
            textObject->bounds.right =
                Proportional(textObject->bounds.left, textObject->bounds.right, style.pointSize, size);
        style.pointSize = size;
    }
    const int16_t given = static_cast<int16_t>(bits & mask);
    switch (op) {
    case soSetBits: style.styleBits = static_cast<int16_t>(style.styleBits | given); break;
    case soClearBits: style.styleBits = static_cast<int16_t>(style.styleBits & ~given); break;
    // Bits outside the mask survive: with style 6, mask 3 and bits 1, given is 1, the kept part is
    // 4 and the result is 5.
    case soReplaceMasked: style.styleBits = static_cast<int16_t>(given | (~mask & style.styleBits)); break;
    default: break;
    }
}

void ApplyTextFormat(int16_t font, int16_t size, int op, int16_t bits, int16_t mask, EditedCaptionFormat* editor)
{
    SelectionChanged = 1;
    bool labels = false, tables = false, measurements = false, captions = false;
    SizeStep step;
    step.argument = size;
    CurrentStep = &step;
    const bool stepped = size == kSizeLarger || size == kSizeSmaller;
    const bool styleOp = op == soSetBits || op == soClearBits || op == soReplaceMasked;

    if (editor) {
        TextStyle& s = editor->style;
        if (font != -1)
            s.fontIndex = font;
        if (size >= 0) {
            // Only an existing caption's width follows the size: 100 wide at 12 points becomes 151
            // at 18.
            if (editor->existing && s.pointSize > 0)
                editor->width = static_cast<int16_t>(std::lround(static_cast<double>(editor->width) * size / s.pointSize) + 1);
            s.pointSize = size;
        }
        // Font and size were applied above, so -1 is passed for both.
        if (styleOp)
            ApplyFormatToStyle(s, nullptr, -1, -1, op, bits, mask);
        else if (stepped)
            s.pointSize = ScaleTextSize(s.pointSize, size == kSizeLarger);
    } else if (CurrentDravel) {
        // Work moves to the off-world copy only when the window is the current target, so that
        // erasing and redrawing are not seen step by step. MoveOnWorld below must be reached under
        // the same condition.
        const bool world = hasOffWorld && OffWorldDC && CurrentDC == WindowDC;
        if (world) {
            CopyWindowToOffWorld(CurrentDravel->visibleRect);
            MoveOffWorld();
        }
        HiliteSelection();
        const uint8_t marksWere = SelectionMarksHidden;
        SelectionMarksHidden = 1;
        RECT area{0, 0, -1, -1};
        bool changed = false;
        for (GeoObject* o = CurrentDravel->selection; o; o = o->selNext) {
            RECT old{0, 0, -1, -1};
            const bool boxed = o->kind == okText || o->kind == okTable || o->kind == okButton;
            if (boxed) {
                // The erasing must come before the style changes, since it has to cover the text
                // exactly as it was drawn.
                EraseMode = 1;
                render::DrawObject(o);
                EraseMode = 0;
                old = o->bounds;
                if (o->kind != okText && o->labelShown)
                    old = Join(old, LabelRectOf(o));
            } else if (o->labelShown) {
                SetDrawTextColor(Rgb(255, 255, 255));
                DrawLabel(o);
                SetDrawTextColor(0);
                old = LabelRectOf(o);
            } else {
                // An object without a box or a shown label has no visible text, so its style is
                // left alone and it does not count as a change.
                continue;
            }
            changed = true;
            ApplyFormatToStyle(o->textStyle, o, font, size, op, bits, mask);
            if (stepped)
                StepObjectTextSize(o, size == kSizeLarger);
            area = Join(area, old);
            RECT now{0, 0, -1, -1};
            if (o->kind == okText) {
                MeasureCaption(o, true);
                (AsText(o)->isMeasurement ? measurements : captions) = true;
                now = o->bounds;
            } else if (o->kind == okTable) {
                LayoutTable(o);
                tables = true;
                now = o->labelShown ? Join(o->bounds, LabelRectOf(o)) : o->bounds;
            } else if (o->kind == okButton) {
                // The label is measured first because the button's box is built from its width and
                // height. The lower limit on the height leaves room for the icon beside a small
                // label.
                render::MeasureLabel(o);
                o->bounds.right = static_cast<int16_t>(o->bounds.left + o->labelWidth + ButtonIconWidth + 6);
                o->bounds.bottom = static_cast<int16_t>(
                    o->bounds.top + std::max<int>(o->labelHeight + 5, ButtonIconWidth - 1));
                labels = true;
                now = o->bounds;
            } else {
                render::MeasureLabel(o);
                labels = true;
                now = LabelRectOf(o);
            }
            area = Join(area, now);
        }
        if (changed) {
            RedrawObjectsInRect(area, false);
            MarkDocumentModified();
        } else {
            // When no object was reformatted, as with an empty selection, the command sets the
            // default for new captions. A step has no common size then, so it leaves that size
            // unchanged.
            captions = true;
        }
        // Restored before the second HiliteSelection, so that both calls run under the same
        // setting.
        SelectionMarksHidden = marksWere;
        HiliteSelection();
        if (world) {
            MoveOnWorld();
            const RECT v = CurrentDravel->visibleRect;
            // The copy back is skipped when the changed area, widened by 5 on each side, misses
            // the visible part.
            if (changed && area.left - 5 < v.right && area.right + 5 > v.left && area.top - 5 < v.bottom &&
                area.bottom + 5 > v.top)
                CopyOffWorldToWindow(v);
        }
    }
    // step lives on this function's stack, so the pointer has to be cleared before any return.
    CurrentStep = nullptr;

    if (ShiftDown)
        return;
    int16_t prefSize = size;
    if (stepped && step.common > 0)
        prefSize = step.common;
    if (labels)
        ApplyFormatToStyle(Prefs.labelStyle, nullptr, font, prefSize, op, bits, mask);
    if (tables)
        ApplyFormatToStyle(Prefs.tableStyle, nullptr, font, prefSize, op, bits, mask);
    if (measurements)
        ApplyFormatToStyle(Prefs.measureStyle, nullptr, font, prefSize, op, bits, mask);
    if (captions)
        ApplyFormatToStyle(Prefs.titleStyle, nullptr, font, prefSize, op, bits, mask);
}

} // namespace vistrel
