/*
 * Turns mouse presses in the drawing pane into work: picking and selecting objects, drawing
 * straight objects and circles by rubber band, marquee selection, corner resizing, caption boxes
 * and the scrolling that goes with a drag. PaneMouseDown and PaneDoubleClick first pass
 * PreparePanePress, then branch on the current tool and the Control, Tab and Shift keys. The drags
 * run their own message loops and return only when the button is up, so a press is mostly finished
 * inside one call. State passes through globals: the anchor and end of the band, the pointer mode,
 * the flag that hides selection marks and CurrentDC, which the gestures must put back.
 */
#include "commands/mouse_tools.h"

#include "render/label_placement.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "commands/commands_services.h"
#include "commands/construct_commands.h"
#include "commands/tools_palette.h"
#include "geometry/drag_engine.h"
#include "geometry/find_construction.h"
#include "geometry/hit_tests.h"
#include "geometry/screen_geometry.h"
#include "model/dravel.h"
#include "model/label_class.h"
#include "model/link_cells.h"
#include "model/numeric_helpers.h"
#include "model/object_list.h"
#include "model/region_redraw.h"
#include "model/render_hooks.h"
#include "model/services_hooks.h"
#include "model/shell_hooks.h"
#include "model/messages.h"
#include "model/undo_records.h"
#include "platform/device_context.h"
#include "platform/motion_loop.h"
#include "render/markup/text_device.h"
#include "render/offworld.h"
#include "render/selection_marks.h"
#include "render/straight_clip.h"
#include "render/text_styles.h"

namespace vistrel {

// The fixed end of the band or marquee. It must be set before TrackToolBand or TrackMarquee runs,
// since both start from it.
POINT ToolDragAnchor{};
// The end of the band as last drawn, after snapping. The same value is needed to erase the band,
// and if it still equals the anchor after the drag, no second point is sought.
POINT ToolDragPoint{};
// Set only while a straightedge or compass gesture runs; UndoFirstPoint and the end of ToolGesture
// clear it.
GeoObject* ToolFirstPoint = nullptr;
// How the gesture got its first point: found as it was, created, or hidden and shown again.
// UndoFirstPoint uses this to decide what has to be reversed.
uint8_t FirstPointOrigin = coFound;
uint8_t SecondPointOrigin = coFound;
// Cleared at each PaneMouseDown and set by ArrowPress, whether or not an object was hit.
// PaneDoubleClick treats the double-click as a new press when it is 0.
uint8_t PressedOnObject = 0;

VISTREL_SERVICE_TABLE(MouseToolHooks, GetMouseToolHooks)

namespace {

MouseToolHooks& H() { return GetMouseToolHooks(); }

bool Same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

// Half-open: left and top belong to the rectangle, right and bottom do not. A pointer exactly on
// the right edge counts as outside.
bool Inside(POINT p, const RECT& r) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

bool IsArrow(uint8_t tool) { return tool == tkTranslateArrow || tool == tkDilateArrow || tool == tkRotateArrow; }

// The steps every press and double-click take first; false ignores the press.
bool PreparePanePress(POINT p, PressKeys keys)
{
    Dravel* d = CurrentDravel;
    if (!d)
        return false;
    // Modes are ended before the bounds test, so a press outside the visible part ends them too.
    // The info tool without Control or Tab ends a different set from the other presses.
    shell::EndInteractionModes(d->tool == tkInfo && !keys.control && !keys.tab ? 0x2 : 0x804);
    if (!Inside(p, d->visibleRect))
        return false;
    // While a script tool is active the press belongs to it. The answer is false so that the
    // caller does nothing more with the same press.
    if (PointerMode == pmScriptTool) {
        if (H().runScriptTool)
            H().runScriptTool(p);
        return false;
    }
    if (H().scriptPlayerCount && H().scriptPlayerCount() > 0) {
        for (int i = 0; i < 10; ++i)
            services::Beep();
        return false;
    }
    return true;
}

// Ends on the button-up message or as soon as the button is no longer down, so a release whose
// message went elsewhere cannot keep it waiting.
void WaitForButtonRelease()
{
    MotionLoop& loop = CurrentMotionLoop();
    MotionEvent e;
    while (loop.IsButtonDown())
        if (loop.TakeMouseMessage(e, true) && e.kind == MotionEventKind::buttonUp)
            break;
}

// Only notes the place and the deadline of a possible drag; nothing moves here.
void ArmDragStart(POINT p)
{
    DragStartDeadline = shell::TickCount() + kDragStartDelay;
    DragDownPoint = p;
}

// XOR-like drawing: a second drawing erases the first.
struct RubberBand {
    // The constructor puts the drawing mode, pen and hollow brush in place and the destructor
    // restores them. Each user must erase its last shape before the object goes out of scope,
    // because a second drawing only erases while this mode is selected.
    explicit RubberBand(PenStyle style, ColourRef colour = kBlack)
    {
        if (!CurrentDC)
            return;
        oldRop = CurrentDC->SetRop2(Rop2::NotXorPen);
        oldPen = CurrentDC->SelectPen(Pen{style, 1, colour});
        oldBrush = CurrentDC->SelectBrush(Brush::Null());
    }
    ~RubberBand()
    {
        if (!CurrentDC)
            return;
        CurrentDC->SetRop2(oldRop);
        CurrentDC->SelectPen(oldPen);
        CurrentDC->SelectBrush(oldBrush);
    }
    Rop2 oldRop = Rop2::CopyPen;
    Pen oldPen;
    Brush oldBrush;
};

void DrawBand(uint8_t tool, POINT anchor, POINT end)
{
    if (!CurrentDC)
        return;
    if (tool == tkCompass)
        DrawCircleThrough(anchor, end);
    else
        DrawStraight(anchor, end, CurrentDravel->straightKind);
}

// The first corner is repeated as the fifth point to close the outline. Drawn twice with the same
// corners inside a RubberBand, it disappears.
void DrawMarquee(POINT a, POINT b)
{
    if (!CurrentDC)
        return;
    const DevPoint pts[5] = {{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}, {a.x, a.y}};
    CurrentDC->Polyline(pts, 5);
}

// Limits to -32767..32767 before narrowing, so a coordinate past the 16-bit range stops at the
// edge instead of wrapping to the other sign: 40000 gives 32767.
int16_t To16(int v) { return static_cast<int16_t>(std::clamp(v, -32767, 32767)); }

// Takes two opposite corners in either order, so a drag up or to the left still gives left <=
// right and top <= bottom.
RECT Spanned(POINT a, POINT b)
{
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

RECT Inflated(const RECT& r, int by)
{
    return RECT{To16(r.left - by), To16(r.top - by), To16(r.right + by), To16(r.bottom + by)};
}

RECT Union(const RECT& a, const RECT& b)
{
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

void CopyArea(DeviceContext& to, const DeviceContext& from, const RECT& r)
{
    to.BitBlt(r.left, r.top, r.right - r.left, r.bottom - r.top, from, r.left, r.top, kSrcCopy);
}

// Keeps a caption's moving x at least minWidth away from the fixed x, on the side it is on.
int16_t AwayFrom(int16_t x, int16_t fixedX, int minWidth)
{
    // With fixedX 100 and minWidth 20, x 105 becomes 120 and x 95 becomes 80. An x equal to fixedX
    // counts as being on the right.
    if (x >= fixedX)
        return To16(std::max<int>(x, fixedX + minWidth));
    return To16(std::min<int>(x, fixedX - minWidth));
}

// Where the moving end of a rubber band snaps: a point under the pointer, or
// the single crossing of two paths.
POINT SnapToolPoint(POINT p)
{
    // PickObjectAt reports a crossing through the outcome and snap with no object returned, so
    // both are looked at. A hit on something other than a point leaves p unsnapped.
    uint8_t outcome = poNone;
    POINT snap = p;
    GeoObject* hit = PickObjectAt(p, false, outcome, snap);
    if (hit && hit->kind == okPoint)
        return static_cast<PointObject*>(hit)->screenPos;
    if (!hit && outcome == poSingleIntersection)
        return snap;
    return p;
}

// The rubber-band loop of the straightedge and the compass; answers the
// pointer position of the last pass (constrained, not snapped).
POINT TrackToolBand(uint8_t tool)
{
    MotionLoop& loop = CurrentMotionLoop();
    loop.Capture(CurrentDravel->paneHandle);
    POINT last = ToolDragAnchor;
    bool drawn = false;
    {
        RubberBand band(PenStyle::Solid);
        MotionEvent e;
        for (;;) {
            // The first call polls; the second lets others run while there is nothing to do. If
            // neither brings a message and the button is up, the loop ends even without a
            // button-up message.
            if (!loop.TakeMouseMessage(e, false) && !loop.TakeMouseMessage(e, true)) {
                if (!loop.IsButtonDown())
                    break;
                continue;
            }
            if (e.kind != MotionEventKind::mouseMove && e.kind != MotionEventKind::buttonUp)
                continue;
            POINT p = e.position;
            // Shift constrains the direction from the anchor for straight objects only; a circle
            // ignores it. Snapping comes afterwards, so a point near the constrained position
            // still attracts the end.
            if (tool != tkCompass && loop.IsKeyDown(mkShift))
                ConstrainDragVector(ToolDragAnchor, p);
            last = p;
            const POINT end = SnapToolPoint(p);
            // Redraws only when the snapped end has changed. A band of no length is not drawn:
            // when the end returns to the anchor the old band is erased and drawn stays false, so
            // the erasing after the loop cannot leave a stray mark.
            if (!Same(end, ToolDragPoint) || (!drawn && !Same(end, ToolDragAnchor))) {
                if (drawn)
                    DrawBand(tool, ToolDragAnchor, ToolDragPoint);
                drawn = false;
                ToolDragPoint = end;
                if (!Same(end, ToolDragAnchor)) {
                    // The old band is already erased here, so the scroll does not carry its pixels
                    // along. The new one is drawn after the scroll, with the moved window origin.
                    if (!Inside(end, CurrentDravel->visibleRect))
                        AutoScrollPane(end);
                    DrawBand(tool, ToolDragAnchor, end);
                    drawn = true;
                    if (auto& f = GetDragEngineHooks().describeToolLocation)
                        f();
                }
            }
            if (e.kind == MotionEventKind::buttonUp)
                break;
        }
        // The construction below draws no selection marks; they come back for the final selection.
        SelectionMarksHidden = 0;
        HiliteSelection();
        SelectionMarksHidden = 1;
        // Erases the last band while the RubberBand's mode is still selected; after the closing
        // brace the pens are back to normal.
        if (drawn)
            DrawBand(tool, ToolDragAnchor, ToolDragPoint);
    }
    return last;
}

// Puts a first point back as it was before the gesture.
void UndoFirstPoint()
{
    if (!ToolFirstPoint)
        return;
    // A created point is removed altogether, and a reshown one is hidden again. A point that was
    // found already visible needs nothing.
    if (FirstPointOrigin == coCreated) {
        RemoveToolPoint(ToolFirstPoint);
    } else if (FirstPointOrigin == coReshown) {
        RECT area = ToolFirstPoint->bounds;
        if (ToolFirstPoint->labelShown) {
            RECT label{};
            GetLabelRect(*ToolFirstPoint, label);
            // An empty label rectangle is left out, since joining it would stretch the area.
            // Bounds of 100,100 to 110,110 joined with an all-zero rectangle would give 0,0 to
            // 110,110.
            if (label.right > label.left && label.bottom > label.top)
                area = Union(area, label);
        }
        // Erased while still shown, then marked hidden before the redraw, so the redraw restores
        // what lay beneath without drawing the point again.
        EraseMode = 1;
        render::DrawObject(ToolFirstPoint);
        EraseMode = 0;
        ToolFirstPoint->hidden = 1;
        RedrawObjectsInRect(area, true);
    }
    ToolFirstPoint = nullptr;
}

// Runs a whole straightedge or compass gesture: gets or makes the first point, tracks the band,
// gets the second point and constructs the object through both. Undo recording and selection marks
// are off meanwhile, so both ways out must turn them on again. If nothing is made, the first point
// and the script counters go back to where they were.
void ToolGesture(POINT p, PressKeys keys, uint8_t tool)
{
    Dravel* d = CurrentDravel;
    EndTextEditIfActive();
    if (!keys.shift)
        DeselectAll();
    UndoRecording = 0;
    SelectionMarksHidden = 1;
    if (d->recordingScript && H().saveScriptCounters)
        H().saveScriptCounters();
    bool ambiguous = false;
    GeoObject* first = nullptr;
    uint8_t outcome = coFound, pick = poNone;
    POINT snap{};
    // No first point means no gesture. Capture has not been taken yet, so only the two flags need
    // restoring.
    if (!GetPointAtMouse(p, true, false, ambiguous, first, outcome, false, pick, snap) || !first) {
        UndoRecording = 1;
        SelectionMarksHidden = 0;
        return;
    }
    ToolFirstPoint = first;
    FirstPointOrigin = outcome;
    PointerMode = tool == tkCompass ? pmCompassDrag : pmStraightedgeDrag;
    ToolDragAnchor = ToolDragPoint = static_cast<PointObject*>(first)->screenPos;
    const POINT last = TrackToolBand(tool);
    PointerMode = pmIdle;

    bool made = false;
    GeoObject* result = nullptr;
    // A press without movement, or a drag that ends snapped to the first point, makes no object
    // and goes to the undo branch below.
    if (!Same(ToolDragPoint, ToolDragAnchor)) {
        GeoObject* second = nullptr;
        uint8_t secondOutcome = coFound;
        // The hit test is repeated at the unsnapped position so that it can find or create the
        // actual point. The same point as the first is refused, as two different points are
        // needed.
        if (GetPointAtMouse(last, true, false, ambiguous, second, secondOutcome, false, pick, snap) && second &&
            second != first) {
            SecondPointOrigin = secondOutcome;
            uint8_t objOutcome = coFound;
            bool swapped = false;
            if (tool == tkCompass)
                made = ConstructCircleByPoint(first, second, &objOutcome, result);
            else
                made = ConstructStraightObject(first, second, d->straightKind, &objOutcome, result, swapped);
            // DeclinedMark is a marker and not an object, so it must be ruled out before result is
            // drawn or recorded.
            made = made && result && result != DeclinedMark;
            // With coFound the object was already in the drawing, so there is no new construction
            // to record.
            if (made && objOutcome != coFound) {
                // Parent order: a straight object holds the second point first, a circle its centre.
                if (tool == tkCompass)
                    RecordToolConstructionUndo(result, objOutcome, FirstPointOrigin, SecondPointOrigin);
                else
                    RecordToolConstructionUndo(result, objOutcome, SecondPointOrigin, FirstPointOrigin);
            }
        }
    }
    render::DrawObject(first);
    if (made)
        render::DrawObject(result);
    else {
        if (d->recordingScript && H().restoreScriptCounters)
            H().restoreScriptCounters();
        UndoFirstPoint();
    }
    ToolFirstPoint = nullptr;
    UndoRecording = 1;
    SelectionMarksHidden = 0;
    HiliteSelection();
    // Pairs with the Capture in TrackToolBand.
    CurrentMotionLoop().ReleaseCapture();
}

// Drags a dashed rectangle from ToolDragAnchor, which the caller has set, and selects the objects
// in it on release. The pane scrolls when the pointer leaves the visible part.
void TrackMarquee(PressKeys)
{
    MotionLoop& loop = CurrentMotionLoop();
    loop.Capture(CurrentDravel->paneHandle);
    if (H().setStatusPrompt)
        H().setStatusPrompt(34);
    POINT end = ToolDragAnchor;
    {
        RubberBand band(PenStyle::Dash);
        bool drawn = false;
        MotionEvent e;
        for (;;) {
            if (!loop.TakeMouseMessage(e, false) && !loop.TakeMouseMessage(e, true)) {
                if (!loop.IsButtonDown())
                    break;
                continue;
            }
            if (e.kind != MotionEventKind::mouseMove && e.kind != MotionEventKind::buttonUp)
                continue;
            if (!Same(e.position, end)) {
                // Erase, scroll, draw, in that order: the old outline must be gone before the
                // pane's pixels move.
                if (drawn)
                    DrawMarquee(ToolDragAnchor, end);
                end = e.position;
                if (!Inside(end, CurrentDravel->visibleRect))
                    AutoScrollPane(end);
                DrawMarquee(ToolDragAnchor, end);
                drawn = true;
            }
            if (e.kind == MotionEventKind::buttonUp)
                break;
        }
        if (auto& f = GetDragEngineHooks().describeToolLocation)
            f();
        if (drawn)
            DrawMarquee(ToolDragAnchor, end);
    }
    RECT r;
    r.left = std::min(ToolDragAnchor.x, end.x);
    r.top = std::min(ToolDragAnchor.y, end.y);
    r.right = std::max(ToolDragAnchor.x, end.x);
    r.bottom = std::max(ToolDragAnchor.y, end.y);
    // Both sides must be longer than zero. A plain click, or a drag of 40 by 0 pixels, selects
    // nothing, so on empty ground it just leaves the selection as ArrowPress made it.
    if (r.right - r.left > 0 && r.bottom - r.top > 0)
        SelectObjectsInRect(r);
    loop.ReleaseCapture();
}

// The object whose shown label lies under p, nullptr when none.
GeoObject* LabelAt(POINT p)
{
    GeoObject* obj = nullptr;
    bool onLabel = false;
    // A hit on the object itself also succeeds but leaves onLabel false, and that counts as no
    // label here.
    if (!CurrentDravel || !FindObjectOrLabelAt(*CurrentDravel, p, obj, onLabel) || !onLabel)
        return nullptr;
    return obj;
}

// Lends the press to the text tool: it switches the palette, then edits the text, drags the label
// or passes the click on. The old tool is kept in PreviousTool first, since selecting the text
// tool changes the current one.
void SwitchToTextToolFor(POINT p, bool edit)
{
    PreviousTool = CurrentDravel->tool;
    if (ToolsPalette* palette = PaletteOfDravel(CurrentDravel))
        palette->SelectTool(tkText);
    if (auto& set = GetToolsPaletteHooks().setCursor)
        set(CurrentDravel, 10);
    GeoObject* labelled = edit ? nullptr : LabelAt(p);
    if (edit) {
        if (H().editObjectTextAt)
            H().editObjectTextAt(p);
    } else if (labelled && labelled->kind != okTable && labelled->kind != okButton) {
        // The text tool's press on a label: the label follows the mouse around its object.
        EndTextEditIfActive();
        if (DragLabel(CurrentDravel->paneHandle, labelled))
            MarkDocumentModified();
    } else if (H().textToolClick) {
        H().textToolClick(p);
    }
    // The old tool comes back at once only if the press left no pointer mode running; otherwise
    // the text tool stays selected on return.
    if (PointerMode == pmIdle)
        RestorePreviousTool();
}

// The selection press. Corner handles of a selected picture or caption come first, then the object
// itself, then a label, and last the marquee on empty ground.
void ArrowPress(POINT p, PressKeys keys)
{
    EndTextEditIfActive();
    PressedOnObject = 1;
    uint8_t pick = poNone;
    POINT snap{};
    GeoObject* obj = PickObjectAt(p, true, pick, snap);
    if (obj) {
        POINT fixed{};
        // A non-null selPrev means the object is selected. Handles count only then, so the first
        // press on a picture selects it and a later one can resize it.
        if (obj->kind == okPicture && obj->selPrev && HitCornerHandle(p, *obj, fixed)) {
            if (H().resizeOleObject)
                H().resizeOleObject(obj, fixed);
            return;
        }
        // Measurements are text objects as well, but they are not resized by their corners, so a
        // press there goes on to the ordinary selection.
        if (obj->kind == okText && !static_cast<TextObject*>(obj)->isMeasurement && obj->selPrev &&
            HitCornerHandle(p, *obj, fixed)) {
            ResizeCaptionBox(obj, fixed);
            return;
        }
        // A press on a selected object without Shift leaves the whole selection as it is, so
        // several objects can be dragged together. With Shift the object is taken out and no drag
        // is armed.
        if (obj->selPrev) {
            if (keys.shift) {
                RemoveFromSelection(obj);
                return;
            }
        } else {
            if (!keys.shift)
                DeselectAll();
            AddToSelection(obj);
        }
        ArmDragStart(p);
        return;
    }
    if (LabelAt(p)) {
        SwitchToTextToolFor(p, false);
        return;
    }
    if (!keys.shift)
        DeselectAll();
    ToolDragAnchor = ToolDragPoint = p;
    TrackMarquee(keys);
}

} // namespace

void InitPaneMouseUnit()
{
    PressedOnObject = 0;
    CurrentDC = nullptr;
}

void EndTextEditIfActive()
{
    // Does nothing unless text is being edited, so callers need not check first.
    if (InteractionModes & imTextEditing)
        if (auto& end = GetToolsPaletteHooks().endTextEditIfActive)
            end();
}

void PaneMouseDown(POINT p, PressKeys keys)
{
    PressedOnObject = 0;
    if (!PreparePanePress(p, keys))
        return;
    Dravel* d = CurrentDravel;
    const uint8_t tool = d->tool;
    // Control turns every tool into the arrow, which is why each branch tests for it. Tab without
    // Control lends the press to the text tool, whatever tool is current.
    if (!keys.control && (tool == tkText || keys.tab)) {
        if (H().textToolClick)
            H().textToolClick(p);
    } else if (!keys.control && (tool == tkSegment || tool == tkRay || tool == tkLine)) {
        // One tool code serves segments, rays and lines: the gesture only has to tell the compass
        // from the rest, and takes the shape from the drawing's straightKind.
        ToolGesture(p, keys, tkSegment);
    } else if (!keys.control && tool == tkPoint) {
        EndTextEditIfActive();
        if (!keys.shift)
            DeselectAll();
        bool ambiguous = false;
        GeoObject* point = nullptr;
        uint8_t outcome = coFound, pick = poNone;
        POINT snap{};
        // GetPointAtMouse may return an existing point. One that is already selected, possible
        // with Shift, is not added a second time.
        if (GetPointAtMouse(p, true, false, ambiguous, point, outcome, false, pick, snap) && point &&
            !point->selPrev)
            AddToSelection(point);
    } else if (!keys.control && tool == tkCompass) {
        ToolGesture(p, keys, tkCompass);
    } else if (tool == tkInfo && !keys.control) {
        EndTextEditIfActive();
        uint8_t pick = poNone;
        POINT snap{};
        if (GeoObject* obj = PickObjectAt(p, false, pick, snap)) {
            if (keys.shift) {
                if (H().showObjectInfo)
                    H().showObjectInfo(obj);
            } else if (H().showObjectBalloon) {
                H().showObjectBalloon(p, obj);
            }
            d->lastSelected = obj;
        }
    } else {
        ArrowPress(p, keys);
    }
}

void PaneDoubleClick(POINT p, PressKeys keys)
{
    if (!PreparePanePress(p, keys))
        return;
    Dravel* d = CurrentDravel;
    if (!keys.control && (d->tool == tkText || keys.tab)) {
        if (H().editObjectTextAt)
            H().editObjectTextAt(p);
        return;
    }
    if (keys.control || IsArrow(d->tool)) {
        // If the press before did not reach ArrowPress, or Shift is down, the double-click counts
        // as another single press, so quick Shift clicks go on adding and removing objects.
        if (!PressedOnObject || keys.shift) {
            PaneMouseDown(p, keys);
            return;
        }
        uint8_t pick = poNone;
        POINT snap{};
        GeoObject* obj = PickObjectAt(p, false, pick, snap);
        if (!obj) {
            if (LabelAt(p))
                SwitchToTextToolFor(p, true);
            return;
        }
        switch (obj->kind) {
        case okText:
            if (static_cast<TextObject*>(obj)->isMeasurement && H().runCalculatorDialog)
                H().runCalculatorDialog(false, false);
            break;
        case okPoint:
            // Clears the link so that a walk along scratchNext from this object ends with it when
            // the hook receives it. The mirror case below does the same.
            obj->scratchNext = nullptr;
            if (auto& f = GetDragEngineHooks().markCentre)
                f(obj);
            break;
        case okStraight:
        case okAxis:
            obj->scratchNext = nullptr;
            if (H().markMirror)
                H().markMirror(obj);
            break;
        case okTable:
            // Beeps instead of adding when the latest undo step is already an added entry of this
            // same table, so repeated double-clicks do not pile up entries.
            if (d->undoList && d->undoList->action == uaAddEntry && d->undoList->count > 0 &&
                d->undoList->plain()[0] == obj)
                services::Beep();
            else if (H().addTableEntry)
                H().addTableEntry(obj);
            break;
        case okButton:
            if (!d->pendingButton) {
                // The action starts only after the button is released, so that the release is not
                // left for whatever the action does.
                WaitForButtonRelease();
                if (H().performActionButton)
                    H().performActionButton(obj);
            }
            break;
        case okPicture:
            // -1: the object's default verb.
            if (H().activateOleObject)
                H().activateOleObject(obj, -1);
            break;
        default:
            PaneMouseDown(p, keys);
            break;
        }
        return;
    }
    if (d->tool == tkInfo) {
        uint8_t pick = poNone;
        POINT snap{};
        if (GeoObject* obj = PickObjectAt(p, false, pick, snap); obj && H().showObjectInfo)
            H().showObjectInfo(obj);
        return;
    }
    PaneMouseDown(p, keys);
}

// Tells whether p is on a resize handle and gives the opposite corner, which stays fixed. A handle
// zone is nine pixels each way, three outside the edge and six inside: a left edge at 100 takes 97
// to 105, a right edge at 200 takes 194 to 202.
bool HitCornerHandle(POINT p, const GeoObject& obj, POINT& fixedCorner)
{
    const RECT& b = obj.bounds;
    auto inX = [&](int32_t edge, bool left) {
        return left ? p.x >= edge - 3 && p.x < edge + 6 : p.x >= edge - 6 && p.x < edge + 3;
    };
    auto inY = [&](int32_t edge, bool top) {
        return top ? p.y >= edge - 3 && p.y < edge + 6 : p.y >= edge - 6 && p.y < edge + 3;
    };
    const bool picture = obj.kind == okPicture;
    // The top-left handle exists only for freely placed objects. Pictures use just this one and
    // the bottom-right, and the latter is not offered for an object placed between others.
    if (obj.construction == ckFree && inX(b.left, true) && inY(b.top, true)) {
        fixedCorner = POINT{b.right, b.bottom};
        return true;
    }
    if (!picture && inX(b.right, false) && inY(b.top, true)) {
        fixedCorner = POINT{b.left, b.bottom};
        return true;
    }
    if (obj.construction != ckPlacedBetween && inX(b.right, false) && inY(b.bottom, false)) {
        fixedCorner = POINT{b.left, b.top};
        return true;
    }
    if (!picture && inX(b.left, true) && inY(b.bottom, false)) {
        fixedCorner = POINT{b.right, b.top};
        return true;
    }
    return false;
}

// Gives how far to scroll so that p comes into view, on one axis only, the one with the greater
// distance. With visible 0,0 to 400,300 and extent 0,0 to 600,500, p 420,310 gives 20 and 10, so
// the answer is 20,0. An empty extent gives no scroll.
POINT AutoScrollOffset(POINT p, const RECT& visible, const RECT& extent)
{
    if (extent.right <= extent.left || extent.bottom <= extent.top)
        return POINT{0, 0};
    // The pointer is held within eight pixels of the content, so the pane cannot run off into
    // empty space. In the example above, p.x 700 is taken as 607.
    const int32_t left = extent.left - 8, top = extent.top - 8, right = extent.right + 8, bottom = extent.bottom + 8;
    const int32_t x = std::clamp<int32_t>(p.x, left, right - 1);
    const int32_t y = std::clamp<int32_t>(p.y, top, bottom - 1);
    int32_t dx = x < visible.left ? x - visible.left : x > visible.right ? x - visible.right : 0;
    int32_t dy = y < visible.top ? y - visible.top : y > visible.bottom ? y - visible.bottom : 0;
    if (std::abs(dx) >= std::abs(dy))
        dy = 0;
    else
        dx = 0;
    return POINT{static_cast<int16_t>(dx), static_cast<int16_t>(dy)};
}

// Scrolls the pane towards p and repaints the uncovered strip. It may be called in the middle of a
// rubber-band drag, so it restores the drawing mode, clipping and marks flag it changes.
void AutoScrollPane(POINT p)
{
    Dravel* d = CurrentDravel;
    if (!d)
        return;
    const POINT off = AutoScrollOffset(p, d->visibleRect, d->contentExtent);
    const int dx = off.x, dy = off.y;
    if (dx == 0 && dy == 0)
        return;
    RECT& v = d->visibleRect;
    v = RECT{To16(v.left + dx), To16(v.top + dy), To16(v.right + dx), To16(v.bottom + dy)};
    const DevPoint origin{v.left, v.top};
    // Both origins move with the visible rectangle, so that drawing coordinates keep landing on
    // the right pixels in the window and the off-screen world.
    if (WindowDC)
        WindowDC->SetWindowOrg(origin);
    if (hasOffWorld && OffWorldDC)
        OffWorldDC->SetWindowOrg(origin);
    if (H().scrollPane)
        H().scrollPane(dx, dy);

    // Only the strip the scroll uncovered is drawn again, marks included.
    RECT strip = v;
    // Scrolling by 20 from 0..400 gives 20..420, and the strip runs from 399 to 420, one pixel
    // more than was uncovered. Scrolling by -20 gives -20..380 and a strip from -20 to 0.
    if (dx > 0)
        strip.left = To16(v.right - dx - 1);
    else if (dx < 0)
        strip.right = To16(v.left - dx);
    else if (dy > 0)
        strip.top = To16(v.bottom - dy);
    else
        strip.bottom = To16(v.top - dy);
    if (CurrentDC) {
        // The band's drawing mode may still be selected, and objects drawn with it would be
        // inverted. The marks flag is lowered for the same reason: a gesture may have set it, yet
        // the strip must show its marks.
        const Rop2 rop = CurrentDC->SetRop2(Rop2::CopyPen);
        CurrentDC->SaveDC();
        CurrentDC->IntersectClipRect(DevRect{strip.left, strip.top, strip.right, strip.bottom});
        EraseRect(strip);
        const uint8_t hidden = SelectionMarksHidden;
        SelectionMarksHidden = 0;
        RedrawObjectsInRect(strip, true);
        SelectionMarksHidden = hidden;
        CurrentDC->RestoreDC(-1);
        CurrentDC->SetRop2(rop);
    }
    if (H().paneScrolled)
        H().paneScrolled(dy != 0);
}

// Takes a point out of the drawing and disposes of it. Its parents must drop it first, or they
// would keep a pointer to a disposed object; the construction code decides whether one parent or
// all of them are told.
void RemoveToolPoint(GeoObject* point)
{
    switch (point->construction) {
    case 9: case 10: case 33: case 64: case 65:
        if (GeoObject* parent = GetNthParent(point, 1))
            RemoveDependent(parent, point);
        break;
    case 4: case 11: case 12: case 15: case 16:
        UnregisterFromParents(point);
        break;
    default:
        break;
    }
    if (Dravel* d = CurrentDravel)
        if (d->labelClasses[lcPoint].nextNumber > 0)
            --d->labelClasses[lcPoint].nextNumber;
    // A declined construction selects its givens, this point among them;
    // taken out first, its marks go with the others'.
    RemoveFromSelection(point);
    if (Dravel* d = CurrentDravel; d && d->lastSelected == point)
        d->lastSelected = nullptr;
    HiliteSelection();
    // The area is copied before the point goes. Unlinking comes before the redraw, so that the
    // point is not drawn again, and disposal comes last.
    RECT area = point->bounds;
    UnlinkObject(point, area);
    RedrawObjectsInRect(area, false);
    DisposeObject(point, false);
    HiliteSelection();
}

// Drags the box of one object with off-screen feedback, leaving the result in record->bounds. The
// caller supplies three steps: erase is called once, begin once with the starting cursor, and
// boundsAt for each mouse message. On false the bounds are untouched and nothing has been tracked.
bool TrackBoxResize(GeoObject* record, const BoxResize& resize)
{
    Dravel* d = CurrentDravel;
    if (!d || !record || !WindowDC)
        return false;
    std::unique_ptr<DeviceContext> snapshot, ownWork;
    Bitmap snapshotBitmap, workBitmap;
    bool ok = CreateCompatibleWorld(snapshot, &snapshotBitmap);
    // The feedback is drawn off-screen: in the drawing's world when it has one.
    DeviceContext* work = hasOffWorld ? OffWorldDC : nullptr;
    if (ok && !work) {
        ok = CreateCompatibleWorld(ownWork, &workBitmap);
        work = ownWork.get();
    }
    if (!ok)
        return false;
    DeviceContext& window = *WindowDC;
    work->SetWindowOrg(window.GetWindowOrg());  // the same drawing coordinates in all three
    const Bitmap savedSnapshot = snapshot->SelectBitmap(snapshotBitmap);
    const Bitmap savedWork = ownWork ? ownWork->SelectBitmap(workBitmap) : Bitmap();

    // The drawing as it would be without the object.
    const RECT visible = d->visibleRect;
    // The snapshot starts as a copy of the window; then the object is erased and its surroundings
    // are redrawn with defined at 0, which keeps the object out. The old value is put back at
    // once.
    CopyArea(*snapshot, window, visible);
    CurrentDC = snapshot.get();
    resize.erase();
    const uint8_t defined = record->defined;
    record->defined = 0;
    RedrawObjectsInRect(record->bounds, false);
    record->defined = defined;
    CopyArea(*work, *snapshot, visible);
    CurrentDC = work;
    const Pen oldPen = work->SelectPen(Pen{PenStyle::Dot, 1, kBlack});
    const Brush oldBrush = work->SelectBrush(Brush::Null());

    MotionLoop& loop = CurrentMotionLoop();
    loop.Capture(d->paneHandle);
    resize.begin(loop.CursorPosition());
    RECT shown = Inflated(record->bounds, 3);  // what the window must take from the world at the next change
    bool moved = true;
    MotionEvent e;
    for (;;) {
        // Busy while the pointer moves; others run while it rests.
        if (!loop.TakeMouseMessage(e, !moved)) {
            moved = false;
            if (!loop.IsButtonDown())
                break;
            continue;
        }
        if (e.kind != MotionEventKind::mouseMove && e.kind != MotionEventKind::buttonUp)
            continue;
        const RECT bounds = resize.boundsAt(e.position, loop.IsKeyDown(mkShift));
        const RECT& b = record->bounds;
        moved = bounds.left != b.left || bounds.top != b.top || bounds.right != b.right || bounds.bottom != b.bottom;
        if (moved) {
            // Restores the clean drawing over the last position before the object is drawn at its
            // new bounds.
            CopyArea(*work, *snapshot, shown);
            record->bounds = bounds;
            render::DrawObject(record);
            const RECT box = Inflated(record->bounds, 2);
            work->Rectangle(DevRect{box.left, box.top, box.right, box.bottom});
            // The frame lies two pixels outside the bounds and the copied area three, so it takes
            // in the frame. Copying old and new areas joined in one step removes the old picture
            // and shows the new one without flicker.
            const RECT now = Inflated(record->bounds, 3);
            CopyArea(window, *work, Union(shown, now));
            shown = now;
        }
        if (e.kind == MotionEventKind::buttonUp)
            break;
    }
    loop.ReleaseCapture();
    // The window gets the clean drawing first, without frame or object, and then the object alone
    // is drawn at its final bounds, once CurrentDC is the window again.
    CopyArea(window, *snapshot, visible);
    work->SelectPen(oldPen);
    work->SelectBrush(oldBrush);
    if (ownWork)
        ownWork->SelectBitmap(savedWork);
    snapshot->SelectBitmap(savedSnapshot);
    CurrentDC = WindowDC;
    render::DrawObject(record);
    // The world was the feedback's scratch: it takes the window again.
    if (hasOffWorld && OffWorldDC == work)
        CopyArea(*work, window, visible);
    return true;
}

// Resizes a caption by the corner opposite fixedCorner. The box stays at least as wide as "WW" in
// the caption's own style, and may be pulled over to the other side of the fixed corner.
void ResizeCaptionBox(GeoObject* caption, POINT fixedCorner)
{
    if (!CurrentDravel || !caption)
        return;
    HiliteSelection();
    const int minWidth = TextWidthOf(StyleToLogFont(caption->textStyle), "WW");
    const RECT start = caption->bounds;
    const POINT moving{fixedCorner.x == start.left ? start.right : start.left,
                       fixedCorner.y == start.top ? start.bottom : start.top};
    POINT grab{};
    BoxResize resize;
    resize.erase = [&] {
        EraseMode = 1;
        render::DrawObject(caption);
        EraseMode = 0;
    };
    resize.begin = [&](POINT cursor) {
        // Keeps the distance between cursor and corner so that the box does not jump at the start.
        // With the corner at 200 and the cursor at 203, grab.x is 3, and a later cursor at 250
        // puts the corner at 247.
        grab = POINT{To16(AwayFrom(cursor.x, fixedCorner.x, minWidth) - moving.x), To16(cursor.y - moving.y)};
    };
    resize.boundsAt = [&](POINT p, bool) {
        const POINT corner{AwayFrom(To16(p.x - grab.x), fixedCorner.x, minWidth), To16(p.y - grab.y)};
        return Spanned(corner, fixedCorner);
    };
    if (!TrackBoxResize(caption, resize)) {
        ShowErrorMessage(20);
        render::DrawObject(caption);
    }
    MarkDocumentModified();
    HiliteSelection();
}

// With a caption, ends the press and opens that caption for editing at p, given relative to its
// top-left corner. Without one, tracks a box from p and opens a new caption editor in it.
void TrackCaptionBoxDrag(POINT p, GeoObject* caption)
{
    Dravel* d = CurrentDravel;
    if (!d)
        return;
    EndTextEditIfActive();
    if (caption) {
        DeselectAll();
        if (H().endPanePress)
            H().endPanePress(p);
        if (H().editCaptionAt)
            H().editCaptionAt(caption, POINT{To16(p.x - caption->bounds.left), To16(p.y - caption->bounds.top)});
        return;
    }
    MotionLoop& loop = CurrentMotionLoop();
    loop.Capture(d->paneHandle);
    if (H().setStatusPrompt)
        H().setStatusPrompt(33);
    POINT end = p;
    bool marksOff = false;
    {
        RubberBand band(PenStyle::Solid, Rgb(85, 85, 85));
        bool drawn = false;
        MotionEvent e;
        while (loop.IsButtonDown()) {
            if (!loop.TakeMouseMessage(e, true))
                continue;
            if (e.kind != MotionEventKind::mouseMove && e.kind != MotionEventKind::buttonUp)
                continue;
            if (!Same(e.position, end)) {
                // The marks are taken off at the first movement only, so a still click does not
                // make them flicker. HiliteSelection has to run before the flag is raised.
                if (!marksOff) {
                    HiliteSelection();
                    SelectionMarksHidden = 1;
                    marksOff = true;
                }
                if (drawn)
                    DrawMarquee(p, end);
                end = e.position;
                DrawMarquee(p, end);
                drawn = true;
            }
        }
        if (auto& f = GetDragEngineHooks().describeToolLocation)
            f();
        if (drawn)
            DrawMarquee(p, end);
    }
    loop.ReleaseCapture();
    // Up to three pixels on both axes is still a click; 4 by 0 is already a drag.
    if (std::abs(end.x - p.x) <= 3 && std::abs(end.y - p.y) <= 3) {
        // A click: the marks come back and nothing opens.
        if (marksOff) {
            SelectionMarksHidden = 0;
            HiliteSelection();
        }
        return;
    }
    DeselectAll();
    SelectionMarksHidden = 0;
    const RECT box = Spanned(p, end);
    // The box is in drawing coordinates and the editor gets it relative to the visible corner:
    // with visibleRect.left at 100, a box starting at 150 is passed as 50.
    const int16_t ox = d->visibleRect.left, oy = d->visibleRect.top;
    if (H().openNewCaptionEditor)
        H().openNewCaptionEditor(
            RECT{To16(box.left - ox), To16(box.top - oy), To16(box.right - ox), To16(box.bottom - oy)});
}

} // namespace vistrel
