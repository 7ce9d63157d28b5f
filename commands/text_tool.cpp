/*
 * Hit-tests a click and lets the object or label under it decide what happens: toggle the label,
 * drag it, pick a table column or drag out a caption box. A label about to be shown first gets its
 * offsets in the shared LabelClickOffsetX and LabelClickOffsetY, set just before
 * ComputeLabelPosition runs.
 */
#include "commands/text_tool.h"

#include <cmath>
#include <cstdlib>

#include "commands/commands_services.h"
#include "commands/mouse_tools.h"
#include "model/dravel.h"
#include "model/geometry_hooks.h"
#include "model/messages.h"
#include "model/payload_records.h"
#include "model/region_redraw.h"
#include "model/object_list.h"
#include "model/shell_hooks.h"
#include "render/label_placement.h"
#include "render/selection_marks.h"
#include "render/text_styles.h"

namespace vistrel {

namespace {

bool IsPlainCaption(const GeoObject* o) { return o->kind == okText && !AsText(o)->isMeasurement; }

void PickTableColumn(GeoObject* obj, POINT p)
{
    // The pick counts from 1. With a row height of 20, a click 45 pixels below the top gives 45 /
    // 20 + 1 = 3. A zero cell size leaves 1, and clicks outside the cells are clamped to the ends.
    const TableObject* t = AsTable(obj);
    int pick = 1;
    if (t->flipped) {
        if (t->cellWidth > 0)
            pick = (p.x - obj->bounds.left) / t->cellWidth + 1;
    } else if (t->rowHeight > 0) {
        pick = (p.y - obj->bounds.top) / t->rowHeight + 1;
    }
    if (pick > t->columnCount)
        pick = t->columnCount;
    TableColumnPick = static_cast<int16_t>(pick < 1 ? 1 : pick);
}

} // namespace

void CircleLabelClickOffset(int dx, int dy, int16_t& offsetX, int16_t& offsetY)
{
    // Integer division truncates toward zero, as the offsets were first tuned with.
    offsetY = static_cast<int16_t>(std::abs(dx) > std::abs(dy) && dx != 0 ? std::abs(10 * dy / dx) - 10 : 0);
    // The ratios meet the fixed values on the diagonals, so the label does not jump there: dx = dy
    // gives 10 - 4 = 6 and -dx = dy gives -12 - 4 = -16.
    if (dy <= 0)
        offsetX = -4;
    else if (dx < 0)
        offsetX = static_cast<int16_t>(-dx < dy ? -16 : 12 * dy / dx - 4);
    else
        offsetX = static_cast<int16_t>(dx < dy || dx == 0 ? 6 : 10 * dy / dx - 4);
}

void StraightLabelClickOffset(bool vertical, float slope, int16_t& offsetX, int16_t& offsetY)
{
    // The sine keeps the offset within -10 to 10, however steep the line. Slope 1 gives offsets 7
    // and -11, slope 0 gives 0 and -15.
    offsetX = vertical ? int16_t{-10}
                       : static_cast<int16_t>(std::lround(10.0 * std::sin(std::atan(static_cast<double>(slope)))));
    offsetY = static_cast<int16_t>(-10 - (10 - std::abs(offsetX)) / 2);
}

void ToggleObjectLabelAt(GeoObject* obj, POINT click)
{
    EndTextEditIfActive();
    HiliteSelection();
    if (obj->labelShown) {
        // White text makes the DrawLabel call below paint over the shown label; the branch after
        // it restores the colour and redraws the objects the white text crossed.
        SetDrawTextColor(Rgb(255, 255, 255));
    } else {
        bool place = false;
        if (obj->kind == okCircle || obj->kind == okArc) {
            const POINT c = AsCircle(obj)->screenPos;
            CircleLabelClickOffset(click.x - c.x, click.y - c.y, LabelClickOffsetX, LabelClickOffsetY);
            place = true;
        } else if (obj->kind == okStraight || obj->kind == okAxis) {
            const StraightObject* s = AsStraight(obj);
            StraightLabelClickOffset(s->screenPos.x == s->screenPos2.x, s->slope, LabelClickOffsetX,
                                     LabelClickOffsetY);
            place = true;
        }
        if (place) {
            POINT p = click;
            ComputeLabelPosition(obj, p);
        }
    }
    DrawLabel(obj);
    obj->labelShown = obj->labelShown ? 0 : 1;
    if (!obj->labelShown) {
        SetDrawTextColor(0);
        RECT r{};
        geometry::GetLabelRect(obj, r);
        RedrawObjectsInRect(r, true);
    }
    MarkDocumentModified();
    SelectionChanged = 1;
    HiliteSelection();
}

void TextToolClick(POINT where)
{
    Dravel* d = CurrentDravel;
    if (!d)
        return;
    EndTextEditIfActive();
    GeoObject* obj = nullptr;
    bool labelHit = false;
    FindObjectOrLabelAt(*d, where, obj, labelHit);
    // A plain caption falls through to the box drag with obj set, while a click on nothing arrives
    // there with obj null.
    if (obj && !IsPlainCaption(obj)) {
        if (labelHit) {
            if (obj->kind == okButton)
                return;
            if (obj->kind == okTable)
                PickTableColumn(obj, where);
            else if (DragLabel(d->paneHandle, obj))
                MarkDocumentModified();
            return;
        }
        if (obj->kind == okText)
            return;   // a measurement's text has no label to show
        ToggleObjectLabelAt(obj, where);
        return;
    }
    TrackCaptionBoxDrag(where, obj);
}

} // namespace vistrel
