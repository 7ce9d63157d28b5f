/*
 * Runs the menu and accelerator commands that act on a drawing. DravelCommand finds the row of an
 * id in kCommands, beeps for a shortcut whose menu is switched off, makes the drawing current and
 * calls the row's handler inside RunDrawingOperation. Handlers read the selection from
 * CurrentDravel and either call the model and geometry directly or go through hooks that may be
 * empty. InstallDravelCommands ties DravelCommand to the panes and fills the hooks for measuring,
 * colour and text style and those that the undo engine draws with.
 */
#include "shell/dravel_commands.h"

#include <optional>
#include <vector>

#include "commands/commands_services.h"
#include "commands/construct_commands.h"
#include "commands/marks.h"
#include "commands/measurements.h"
#include "commands/mouse_tools.h"
#include "commands/tools_palette.h"
#include "commands/transform_commands.h"
#include "geometry/intersection_objects.h"
#include "geometry/points_on_objects.h"
#include "model/edit_commands.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/region_redraw.h"
#include "model/services_hooks.h"
#include "model/undo_engine.h"
#include "model/undo_records.h"
#include "platform/key_state.h"
#include "platform/text_encoding.h"
#include "geometry/find_construction.h"
#include "render/draw_object.h"
#include "render/offworld.h"
#include "render/selection_marks.h"
#include "render/text_styles.h"
#include "shell/app_globals.h"
#include "shell/command_dispatch.h"
#include "shell/command_enabling.h"
#include "shell/idle.h"
#include "shell/interaction_modes.h"
#include "shell/operation_guard.h"
#include "shell/pane_hooks.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"

namespace vistrel {

VISTREL_SERVICE_TABLE(DravelCommandHooks, GetDravelCommandHooks)

int16_t TextStyleDialogMask = 231;

namespace {

DravelCommandHooks& H() { return GetDravelCommandHooks(); }

// An empty hook is skipped without a message. The arguments are evaluated either way, so a call
// such as SelectionAsChain among them still runs.
template <class F, class... Args>
void Call(const F& f, Args&&... args)
{
    if (f)
        f(std::forward<Args>(args)...);
}

// The key at the moment of the call, whereas MenuShift reads the state stored in ShiftDown; the
// two differ when the key was released in between.
bool ShiftNow() { return ShiftHeld(); }
bool MenuShift() { return ShiftDown != 0; }
bool Editing() { return (InteractionModes & imTextEditing) != 0; }

// The caption editor's style while a caption is edited in place.
std::optional<TextStyle> EditorStyle()
{
    // Gives nullopt when no caption is being edited or the hook is empty; callers then fall back
    // to the style of the selection.
    auto& f = GetMenuRuleHooks().captionEditorStyle;
    return Editing() && f ? f() : std::nullopt;
}

Dravel& D() { return *CurrentDravel; }
// The selection list starts with the object selected last, so Earlier is the one selected just
// before it. Either may be null.
GeoObject* Newest() { return D().selection; }
GeoObject* Earlier() { return D().selection ? D().selection->selNext : nullptr; }

bool IsStraightOrAxis(const GeoObject* o) { return o->kind == okStraight || o->kind == okAxis; }

// What one handler receives.
struct Invocation {
    int32_t id;
    bool fromAccelerator;
};
using Handler = void (*)(const Invocation& c);

// Edit ---------------------------------------------------------------------------------

void UndoOne(const Invocation&) { UndoSteps(!MenuShift()); }
// The flag asks for a single step. With the menu's Shift it is false, the same request that
// RedoAll makes.
void RedoOne(const Invocation&) { RedoSteps(!MenuShift()); }

void UndoAll(const Invocation&)
{
    // The modes end before the list is tested, so the test sees the list as they leave it.
    EndInteractionModes(0);
    if (D().undoList)
        UndoSteps(false);
}

void RedoAll(const Invocation&)
{
    EndInteractionModes(0);
    if (D().redoList)
        RedoSteps(false);
}

void Cut(const Invocation&)
{
    if (CheckMemoryReserve())
        Call(H().cutOrCopy, true, ShiftNow());
}

void Copy(const Invocation&)
{
    if (!CheckMemoryReserve())
        return;
    // While traces are shown, Copy takes them and leaves the selection alone.
    if (InteractionModes & imTracesShown)
        Call(H().copyTraces);
    else
        Call(H().cutOrCopy, false, ShiftNow());
}

void Paste(const Invocation&)
{
    if (!CheckMemoryReserve())
        return;
    // The animation is stopped first, so the pasted objects do not arrive in the middle of a
    // motion.
    if (InteractionModes & imTracesShown)
        StopAnimation();
    Call(H().pasteObjects);
}

void PasteLink(const Invocation&)
{
    if (CheckMemoryReserve())
        Call(H().pasteLink);
}

void Clear(const Invocation&) { ClearSelection(ShiftNow()); }

void SelectAll(const Invocation&)
{
    // While a caption is edited in place, the command selects its text and not the objects of the
    // drawing.
    if (Editing())
        Call(H().selectAllCaptionText);
    else
        SelectAllForTool();
}

void Parents(const Invocation&) { SelectParents(); }
void Children(const Invocation&) { SelectChildren(); }
void Links(const Invocation&) { Call(H().linksDialog); }

void InsertObject(const Invocation&)
{
    if (CheckMemoryReserve())
        Call(H().insertObject);
}

// Printing ------------------------------------------------------------------------------

void PrintPreview(const Invocation&)
{
    if (CheckMemoryReserve())
        Call(H().printPreview, CurrentDravel);
}

void Print(const Invocation&)
{
    if (CheckMemoryReserve())
        Call(H().printDrawing, CurrentDravel);
}

// Display -------------------------------------------------------------------------------

void LineWeight(const Invocation& c)
{
    // The row covers the ids from cmThick to cmDashed; whichever is neither of these two means
    // thin.
    SetSelectionLineWeight(c.id == cmThick ? lwThick : c.id == cmDashed ? lwDashed : lwThin);
}

void TextSizeOther(const Invocation&)
{
    // The size the dialog starts with: that of the edited caption, or the common size of the
    // selection, which is 0 when the sizes differ.
    int16_t start = 0;
    if (const auto editor = EditorStyle()) {
        start = editor->pointSize;
        ResumeEditingAfterDialog = 1;
    } else {
        start = CommonSelectionTextStyle(D().selection).pointSize;
    }
    // A missing dialog counts as the answer 0, and a size of 0 or less changes nothing.
    const int16_t size = H().runTextSizeDialog ? H().runTextSizeDialog(start) : 0;
    if (size > 0)
        Call(GetFrameCommandHooks().applyTextFormat, 0, int16_t{0}, int16_t{0}, int16_t{-1}, size);
    // Asked again after the dialog and not remembered from before it, so the editor is refitted
    // only if editing still goes on.
    if (Editing())
        Call(H().refitCaptionEditor);
    RefreshMenusForSelection();
}

void ChooseFont(const Invocation&)
{
    TextStyle style;
    if (const auto editor = EditorStyle()) {
        style = *editor;
        ResumeEditingAfterDialog = 1;
    } else {
        style = CommonSelectionTextStyle(D().selection);
    }
    // The mask is a global: it starts from 231 at every run and is read again after the dialog has
    // returned, so a change made to it there reaches applyTextFormat.
    TextStyleDialogMask = 231;
    if (H().runTextStyleDialog && H().runTextStyleDialog(style, SelectionAsChain(false)))
        Call(GetFrameCommandHooks().applyTextFormat, -4, TextStyleDialogMask, style.styleBits, style.fontIndex,
             style.pointSize);
    if (Editing())
        Call(H().refitCaptionEditor);
    RefreshMenusForSelection();
}

// Hidden objects leave through the off-screen world, so the window changes at once.
void Hide(const Invocation&)
{
    // Taken before DeselectAll, because the objects to hide are reached through this chain once
    // the selection is gone.
    GeoObject* chain = SelectionAsChain(false);
    if (!chain)
        return;
    const uint8_t marksWere = SelectionMarksHidden;
    // The marks come off here, and SelectionMarksHidden then keeps DeselectAll from drawing them a
    // second time.
    HiliteSelection();
    SelectionMarksHidden = 1;
    DeselectAll();
    // The off-screen route is taken only when drawing goes to the window; if CurrentDC is already
    // another context, the objects are hidden there directly.
    const bool world = hasOffWorld && OffWorldDC && CurrentDC == WindowDC;
    if (world) {
        // The off-screen world needs the present picture first, since part of it is copied back to
        // the window afterwards.
        CopyWindowToOffWorld(D().visibleRect);
        MoveOffWorld();
    }
    RECT shown = kEmptyArea;
    HideObjects(chain, true, &shown);
    if (world) {
        MoveOnWorld();
        if (!IsEmptyArea(shown))
            CopyOffWorldToWindow(shown);
    }
    // The earlier value is put back instead of 0, so marks that were hidden before the command
    // stay hidden.
    SelectionMarksHidden = marksWere;
    SelectionChanged = 1;
}

void ShowHidden(const Invocation&) { ShowAllHidden(); }
void Labels(const Invocation&) { ToggleSelectionLabels(); }

void Relabel(const Invocation&)
{
    // No selected object leads to the group dialog just as several do.
    if (SelectionCount() != 1) {
        Call(H().runRelabelGroupDialog);
        return;
    }
    GeoObject* obj = Newest();
    // A hidden label is switched on before the dialog opens and is left on afterwards. The marks
    // are taken off around the drawing and then put back.
    if (!obj->labelShown) {
        HiliteSelection();
        obj->labelShown = 1;
        DrawLabel(obj);
        HiliteSelection();
        SelectionChanged = 1;
    }
    Call(H().runRelabelDialog, obj);
}

// Kinds that carry no trace: texts, tables, the reserved kind, buttons,
// pictures, coordinate systems and axes.
bool Traceable(const GeoObject* o)
{
    switch (o->kind) {
    case okText: case okTable: case okReserved6: case okButton: case okPicture: case okCoordSystem: case okAxis:
        return false;
    default:
        return true;
    }
}

void ToggleTrace(const Invocation&)
{
    // A changed selection has its menus refreshed before TraceAll is read as the state to flip.
    if (SelectionChanged)
        RefreshMenusForSelection();
    const bool t = TraceAll != 0;
    const bool shift = MenuShift();
    // With TraceAll off, a plain command stores 1 and one with Shift stores 3; with TraceAll on,
    // both store 0. Objects that carry no trace are passed over.
    for (GeoObject* o = D().selection; o; o = o->selNext)
        if (Traceable(o))
            o->traced = t ? 0 : shift ? 3 : 1;
    // With nothing selected the tick and TraceAll still flip, but the document does not count as
    // modified.
    if (D().selection)
        MarkDocumentModified();
    CheckMenuCommand(cmTrace, !t);
    TraceAll = !t;
    TraceAllDots = !t && shift;
}

void Animate(const Invocation&) { StartAnimation(0); }
void PreferencesDialog(const Invocation&) { Call(H().preferencesDialog); }

void ObjectInfo(const Invocation&)
{
    if (SelectionCount() == 1)
        Call(GetMouseToolHooks().showObjectInfo, Newest());
    else
        services::Beep();
}

// Construct -----------------------------------------------------------------------------

void PointOnObject(const Invocation&) { DoPointOnObject(); }

void Intersection(const Invocation&)
{
    // Both objects are fetched before DeselectAll empties the selection they are read from.
    GeoObject* a = Newest();
    GeoObject* b = Earlier();
    if (!a || !b)
        return;
    DeselectAll();
    GeoObject* out = nullptr;
    uint8_t outcome = coCreated;
    if (IsStraightOrAxis(a) && IsStraightOrAxis(b)) {
        ConstructLineIntersection(a, b, out, outcome);
        return;
    }
    // After this a is the straight object and b the curve, whichever was selected first. Two
    // curves keep their order.
    if (IsStraightOrAxis(b))
        std::swap(a, b);
    ConstructCurveIntersection(a, b, true, true, false, true, out, outcome);
}

void Midpoint(const Invocation&)
{
    GeoObject* r = nullptr;
    ConstructMidpoint(SelectionAsChain(true), r);
}

// n points in the order they were selected: a segment for each consecutive
// pair and, for more than two, one from the last back to the first.
void StraightThroughPoints(const Invocation&)
{
    // The chain runs from the newest object to the oldest, so it is reversed to get the order of
    // selection.
    std::vector<GeoObject*> points;
    for (GeoObject* o = ReverseChain(SelectionAsChain(true)); o; o = o->scratchNext)
        points.push_back(o);
    const size_t n = points.size();
    if (n < 2)
        return;
    // Two points give one segment, as a way back would only repeat it. Four points give the pairs
    // 0-1, 1-2, 2-3 and 3-0, the last through the remainder below.
    const size_t pairs = n == 2 ? 1 : n;
    for (size_t i = 0; i < pairs; ++i) {
        GeoObject* r = nullptr;
        bool swapped = false;
        ConstructStraightObject(points[i], points[(i + 1) % n], D().straightKind, nullptr, r, swapped);
        // A declined pair does not stop the figure; memory does.
        if (!r || !CheckMemoryReserve())
            return;
    }
}

void PerpendicularOrParallel(const Invocation& c)
{
    // Summarised before SelectionAsChain is called, while the selection is still sure to be whole.
    const SelectionSummary s = SummariseSelection(D().selection);
    // A single point with several straights goes to the front of the chain. In other cases, one
    // point with one straight included, the straights and axes go there.
    const bool pointWithStraights = s.onlyPointsAndStraights && s.pointCount == 1 && s.straightCount > 1;
    GeoObject* chain = SelectionAsChain(true);
    if (pointWithStraights)
        MoveKindToFront(chain, okPoint, okPoint);
    else
        MoveKindToFront(chain, okStraight, okAxis);
    GeoObject* r = nullptr;
    ConstructPerpendicularOrParallel(c.id == cmPerpendicular, chain, r);
}

void AngleBisector(const Invocation&)
{
    GeoObject* r = nullptr;
    ConstructAngleBisector(SelectionAsChain(true), r);
}

void CircleCentrePoint(const Invocation&)
{
    // The order of selection decides: the centre is selected first and the point on the circle
    // last.
    GeoObject* point = Newest();
    GeoObject* centre = Earlier();
    if (!point || !centre)
        return;
    DeselectAll();
    GeoObject* r = nullptr;
    uint8_t outcome = coCreated;
    ConstructCircleByPoint(centre, point, &outcome, r);
}

void CircleCentreRadius(const Invocation&)
{
    GeoObject* centre = Newest();
    GeoObject* radius = Earlier();
    if (!centre || !radius)
        return;
    // Either order of selection works here, because the object that is a point is taken as the
    // centre.
    if (centre->kind != okPoint)
        std::swap(centre, radius);
    DeselectAll();
    GeoObject* r = nullptr;
    uint8_t outcome = coCreated;
    ConstructCircleByRadius(centre, radius, &outcome, r);
}

void ArcThroughPoints(const Invocation&)
{
    // The list runs backwards in time: with A, B and C selected in this order, third is C, second
    // is B and first is A. With fewer than three objects first is null and nothing is made.
    GeoObject* third = Newest();
    GeoObject* second = Earlier();
    GeoObject* first = second ? second->selNext : nullptr;
    if (!first)
        return;
    DeselectAll();
    GeoObject* r = nullptr;
    uint8_t outcome = coCreated;
    bool swapped = false;
    ConstructArcThroughPoints(first, second, third, &outcome, r, swapped);
}

void ArcOnCircle(const Invocation&)
{
    GeoObject* given[3] = {};
    // ArcOnCircleSelection sorts the selection into given and refuses one that does not fit. It
    // has to run before DeselectAll, which empties what it reads.
    if (!ArcOnCircleSelection(D().selection, !MenuShift(), given))
        return;
    DeselectAll();
    GeoObject* r = nullptr;
    uint8_t outcome = coCreated;
    ConstructArcOnCircle(given[0], given[1], given[2], &outcome, r);
}

void PolygonInterior(const Invocation&)
{
    // The array belongs to this function and is freed on return; when none could be made the
    // command ends quietly.
    OwnedPointerArray vertices(PointerArrayFromList(SelectionAsChain(true)));
    if (!vertices)
        return;
    GeoObject* r = nullptr;
    ConstructPolygonInterior(vertices.get(), r);
}

void CircleInterior(const Invocation&)
{
    GeoObject* r = nullptr;
    ConstructCircleInterior(SelectionAsChain(true), r);
}

void ArcInterior(const Invocation& c)
{
    GeoObject* r = nullptr;
    uint8_t outcome = coCreated;
    // The row holds two ids; the one that is not cmSectorInterior asks for the segment.
    ConstructArcInterior(c.id == cmSectorInterior, SelectionAsChain(true), &outcome, r);
}

void Interior(const Invocation& c)
{
    // The general command stands for whichever interior the Construct menu offers now. Excluding
    // cmInterior itself keeps this from calling itself without end, and going through
    // DravelCommand gives the chosen command its own beep rule.
    const int32_t id = CurrentInteriorCommand();
    if (id != 0 && id != cmInterior)
        DravelCommand(CurrentDravel, id, c.fromAccelerator);
}

void Locus(const Invocation&) { Call(H().constructLocus, MenuShift()); }
void ConstructHelp(const Invocation&) { Call(H().showHelpTopic, cmConstructHelp); }

// Transform -----------------------------------------------------------------------------

void Transform(const Invocation& c) { Call(H().transformSelection, static_cast<int>(c.id - 501), MenuShift()); }
void Centre(const Invocation&) { MarkCentre(SelectionAsChain(false)); }
void Mirror(const Invocation&) { MarkMirror(SelectionAsChain(false)); }
void Vector(const Invocation&) { Call(H().markVector); }
void Distance(const Invocation&) { Call(H().markDistance); }
void Angle(const Invocation&) { Call(H().markAngle); }
void Ratio(const Invocation&) { Call(H().markRatio); }

void DefineTransformation(const Invocation&)
{
    // Needs at least two selected objects and passes the newest first.
    if (Newest() && Earlier())
        Call(H().defineTransformation, Newest(), Earlier());
}

void DeleteTransformation(const Invocation&) { Call(H().deleteTransformation); }

void Nudge(const Invocation&) { NudgeSelectionByKeys(); }

// Measure and Graph ---------------------------------------------------------------------

void Tabulate(const Invocation&)
{
    GeoObject* newest = Newest();
    if (!newest)
        return;
    // Only the newest object is looked at: if it is a table it is flipped, and the rest of the
    // selection is ignored.
    if (newest->kind == okTable) {
        Call(H().flipTable, newest);
        return;
    }
    // Reversed so that the objects reach the table in the order they were selected. The array is
    // freed on return, so the hook must not keep the pointer.
    OwnedPointerArray objects(PointerArrayFromList(ReverseChain(SelectionAsChain(false))));
    if (!objects)
        return;
    Call(H().tabulateSelection, objects.get());
}

void AddEntry(const Invocation&)
{
    if (Newest())
        Call(GetMouseToolHooks().addTableEntry, Newest());
}

void Axes(const Invocation&) { Call(H().defineCoordinateSystem); }
void Grid(const Invocation&) { Call(H().toggleGrid); }

void Snap(const Invocation&)
{
    // The coordinate system is asked for before snapping is switched, as the grid depends on it.
    Call(H().ensureCoordinateSystem, true);
    D().snapToGrid = !D().snapToGrid;
    CheckMenuCommand(cmSnapToGrid, D().snapToGrid);
}

// 730 passes 2 and 731, the other id of the row, passes 1.
void GridKind(const Invocation& c) { Call(H().setGridKind, c.id == 730 ? 2 : 1); }

int FormOfCommand(int32_t id)
{
    switch (id) {
    case 740: return efRectangular;
    case 741: return efPolar;
    case 750: return efSlopeIntercept;
    case 751: return efStandardLine;
    case 755: return efCircleCentreRadius;
    // Of the ids that the table sends here only 756 is left for the default.
    default: return efCircleGeneral;
    }
}

// Forms come in pairs: coordinates 1 and 2, lines 3 and 4, circles 5 and 6.
int FormFamily(int form) { return form >= 1 && form <= 6 ? (form + 1) / 2 : 0; }

void SetEquationForm(const Invocation& c)
{
    const int form = FormOfCommand(c.id);
    Dravel& d = D();
    // any turns true at the first measurement that fits, and only then are the marks taken off and
    // the off-screen world prepared. A selection without a fitting one is therefore not redrawn
    // and does not mark the document as modified.
    bool any = false;
    bool world = false;
    RECT area = kEmptyArea;
    for (GeoObject* o = d.selection; o; o = o->selNext) {
        if (o->kind != okText || !AsText(o)->isMeasurement)
            continue;
        Measurement* m = AsMeasurement(o);
        // Only forms of one pair replace each other: 3 and 4 both give family 2, as (3 + 1) / 2
        // and (4 + 1) / 2 are 2 in whole numbers. A measurement outside 1 to 6 has family 0 and is
        // passed over.
        if (FormFamily(m->form) == 0 || FormFamily(m->form) != FormFamily(form))
            continue;
        if (!any) {
            HiliteSelection();
            world = hasOffWorld && OffWorldDC && CurrentDC == WindowDC;
            if (world) {
                CopyWindowToOffWorld(d.visibleRect);
                MoveOffWorld();
            }
            any = true;
        }
        // The area takes in the object before and after the change, because the new caption can be
        // longer or shorter than the old one.
        GrowAreaByObject(area, o);
        // Erased while the old form and caption still stand, since drawing in erase mode has to
        // cover exactly what was drawn before. The form, the value and the size of the caption
        // follow in this order, each resting on the one before.
        EraseMode = 1;
        DrawObject(o);
        EraseMode = 0;
        m->form = static_cast<uint8_t>(form);
        UpdateMeasurementValue(o, 1, 1);
        MeasureCaption(o, true);
        GrowAreaByObject(area, o);
    }
    if (any) {
        MarkDocumentModified();
        // Erasing may have cut into objects that overlap the captions, so everything in the area
        // is drawn again.
        if (!IsEmptyArea(area))
            RedrawObjectsInRect(area, false);
        if (world) {
            MoveOnWorld();
            RECT shown;
            // Only the part of the area that lies in the visible rectangle is copied to the
            // window.
            if (IntersectArea(area, d.visibleRect, shown))
                CopyOffWorldToWindow(shown);
        }
        // Puts back the marks taken off at the first fitting measurement, after the copy that
        // would otherwise overwrite them.
        HiliteSelection();
    }
    // With Shift only the selected measurements change, not the drawing's default.
    if (!ShiftNow()) {
        switch (FormFamily(form)) {
        case 1: d.coordinatesForm = static_cast<uint8_t>(form); break;
        case 2: d.lineEquationForm = static_cast<uint8_t>(form); break;
        default: d.circleEquationForm = static_cast<uint8_t>(form); break;
        }
    }
    SelectionChanged = 1;
}

void PlotMeasurementsCommand(const Invocation&)
{
    GeoObject* newest = Newest();
    if (!newest)
        return;
    // The newest object decides: a table has its data plotted, anything else sends the whole
    // selection to the hook.
    if (newest->kind == okTable)
        PlotTableData(newest);
    else
        Call(H().plotMeasurements, SelectionAsChain(false));
}

void PlotPoints(const Invocation&) { Call(H().runPlotPointsDialog); }

// Work ----------------------------------------------------------------------------------

void MakeScript(const Invocation&)
{
    if (CheckMemoryReserve())
        Call(H().makeScript, MenuShift());
}

// Flips the preference and shows the effect at once. If the tool is loaded but is not the current
// pointer mode, the palette is asked to start it, and the tool is left when that fails. The start
// has an effect of its own, so it stands last in the condition, behind the checks.
void ScriptToolComments(const Invocation&)
{
    Prefs.showScriptToolComments = !Prefs.showScriptToolComments;
    Prefs.dirty = 1;
    if (InteractionModes & imScriptTool)
        Call(H().showScriptToolComment);
    // The palette's start answers true while the tool stays active.
    if (PointerMode != pmScriptTool && H().scriptToolLoaded && H().scriptToolLoaded() &&
        GetToolsPaletteHooks().startScriptTool && !GetToolsPaletteHooks().startScriptTool())
        LeaveScriptTool();
}

void ScriptToolFolder(const Invocation&)
{
    // The dialog works on copies, so a cancelled one leaves the preferences untouched.
    uint8_t hasFolder = Prefs.hasScriptToolFolder;
    std::string folder = Prefs.scriptToolFolder;
    if (H().chooseScriptToolFolder && H().chooseScriptToolFolder(hasFolder, folder)) {
        Prefs.hasScriptToolFolder = hasFolder;
        // The preference holds at most 79 bytes; a cut must not split a two-byte character.
        if (folder.size() > kScriptToolFolderLimit) {
            // Counts whole characters up to the limit. Forty two-byte characters are 80 bytes:
            // after 39 of them keep is 78, the next would make 80, and the folder is cut at 78.
            size_t keep = 0;
            while (keep < folder.size()) {
                const size_t step = GbkCharLength(folder, keep);
                if (keep + step > kScriptToolFolderLimit)
                    break;
                keep += step;
            }
            folder.resize(keep);
        }
        Prefs.scriptToolFolder = folder;
        Prefs.dirty = 1;
    }
    // The tool is left even when the dialog was cancelled.
    LeaveScriptTool();
}

// The table ---------------------------------------------------------------------------------

struct CommandRow {
    // first and last are both part of the range; a single command has the same id in both.
    int32_t first;
    int32_t last;
    // Says which menu preference can silence the command's shortcut; None leaves the shortcut
    // working.
    BeepRule rule;
    Handler handler;
};

// A command exists for a drawing only through its row here. A handler that serves a range tells
// its commands apart by the id in Invocation, so widening a range also means looking at how the
// handler treats the new id.
const CommandRow kCommands[] = {
    {cmPrintPreview, cmPrintPreview, BeepRule::None, PrintPreview},
    {cmPrint, cmPrint, BeepRule::None, Print},
    {cmUndo, cmUndo, BeepRule::None, UndoOne},
    {cmRedo, cmRedo, BeepRule::None, RedoOne},
    {cmUndoAll, cmUndoAll, BeepRule::None, UndoAll},
    {cmRedoAll, cmRedoAll, BeepRule::None, RedoAll},
    {cmCut, cmCut, BeepRule::None, Cut},
    {cmCopy, cmCopy, BeepRule::None, Copy},
    {cmPaste, cmPaste, BeepRule::None, Paste},
    {cmPasteLink, cmPasteLink, BeepRule::None, PasteLink},
    {cmClear, cmClear, BeepRule::None, Clear},
    {cmSelectAll, cmSelectAll, BeepRule::None, SelectAll},
    {cmSelectParents, cmSelectParents, BeepRule::None, Parents},
    {cmSelectChildren, cmSelectChildren, BeepRule::None, Children},
    {cmLinks, cmLinks, BeepRule::None, Links},
    {cmInsertObject, cmInsertObject, BeepRule::None, InsertObject},
    {cmThick, cmDashed, BeepRule::None, LineWeight},
    {cmTextSizeOther, cmTextSizeOther, BeepRule::None, TextSizeOther},
    {cmChooseFont, cmChooseFont, BeepRule::None, ChooseFont},
    {cmHide, cmHide, BeepRule::None, Hide},
    {cmShowAllHidden, cmShowAllHidden, BeepRule::None, ShowHidden},
    {cmLabels, cmLabels, BeepRule::None, Labels},
    {cmRelabel, cmRelabel, BeepRule::None, Relabel},
    {cmTrace, cmTrace, BeepRule::None, ToggleTrace},
    {cmAnimate, cmAnimate, BeepRule::None, Animate},
    {cmPreferences, cmPreferences, BeepRule::None, PreferencesDialog},
    {cmObjectInfo, cmObjectInfo, BeepRule::None, ObjectInfo},
    {cmPointOnObject, cmPointOnObject, BeepRule::None, PointOnObject},
    {cmIntersection, cmIntersection, BeepRule::ConstructMenu, Intersection},
    {cmMidpoint, cmMidpoint, BeepRule::ConstructMenu, Midpoint},
    {cmStraightThroughPoints, cmStraightThroughPoints, BeepRule::ConstructMenu, StraightThroughPoints},
    {cmPerpendicular, cmParallel, BeepRule::ConstructMenu, PerpendicularOrParallel},
    {cmAngleBisector, cmAngleBisector, BeepRule::ConstructMenu, AngleBisector},
    {cmCircleCentrePoint, cmCircleCentrePoint, BeepRule::ConstructMenu, CircleCentrePoint},
    {cmCircleCentreRadius, cmCircleCentreRadius, BeepRule::ConstructMenu, CircleCentreRadius},
    {cmArcThroughPoints, cmArcThroughPoints, BeepRule::ConstructMenu, ArcThroughPoints},
    {cmArcOnCircle, cmArcOnCircle, BeepRule::ConstructMenu, ArcOnCircle},
    {cmInterior, cmInterior, BeepRule::None, Interior},
    {cmPolygonInterior, cmPolygonInterior, BeepRule::ConstructMenu, PolygonInterior},
    {cmCircleInterior, cmCircleInterior, BeepRule::None, CircleInterior},
    {cmSectorInterior, cmArcSegmentInterior, BeepRule::ConstructMenu, ArcInterior},
    {cmLocus, cmLocus, BeepRule::ConstructMenu, Locus},
    {cmConstructHelp, cmConstructHelp, BeepRule::None, ConstructHelp},
    {501, 504, BeepRule::None, Transform},
    {cmMarkCentre, cmMarkCentre, BeepRule::TransformMenu, Centre},
    {cmMarkMirror, cmMarkMirror, BeepRule::TransformMenu, Mirror},
    {508, 508, BeepRule::None, Vector},
    {509, 509, BeepRule::None, Distance},
    {510, 510, BeepRule::None, Angle},
    {511, 511, BeepRule::None, Ratio},
    {513, 513, BeepRule::None, DefineTransformation},
    {514, 514, BeepRule::None, DeleteTransformation},
    {cmTabulate, cmTabulate, BeepRule::None, Tabulate},
    {cmAddEntry, cmAddEntry, BeepRule::None, AddEntry},
    {700, 700, BeepRule::None, Axes},
    {701, 701, BeepRule::None, Grid},
    {cmSnapToGrid, cmSnapToGrid, BeepRule::None, Snap},
    {730, 731, BeepRule::None, GridKind},
    {740, 741, BeepRule::None, SetEquationForm},
    {750, 751, BeepRule::None, SetEquationForm},
    {755, 756, BeepRule::None, SetEquationForm},
    {704, 704, BeepRule::None, PlotMeasurementsCommand},
    {705, 705, BeepRule::None, PlotPoints},
    {800, 800, BeepRule::None, MakeScript},
    {1000, 1000, BeepRule::None, ScriptToolComments},
    {1001, 1001, BeepRule::None, ScriptToolFolder},
    {cmNudgeSelection, cmNudgeSelection, BeepRule::None, Nudge},
};

const CommandRow* FindCommand(int32_t id)
{
    // The first row that holds the id wins, so if ranges overlapped their order in the table would
    // decide.
    for (const CommandRow& row : kCommands)
        if (id >= row.first && id <= row.last)
            return &row;
    return nullptr;
}

} // namespace

bool IsDravelCommand(int32_t id) { return FindCommand(id) != nullptr; }

BeepRule BeepRuleOf(int32_t id)
{
    const CommandRow* row = FindCommand(id);
    // An id without a row gets None as well, so the result does not tell whether the command
    // exists.
    return row ? row->rule : BeepRule::None;
}

bool ConstructBeepRule(int32_t id, bool fromAccelerator)
{
    // Commands chosen from a menu do not beep; the preference only stops shortcuts.
    if (!fromAccelerator)
        return false;
    switch (BeepRuleOf(id)) {
    case BeepRule::ConstructMenu: return !Prefs.constructMenuEnabled;
    case BeepRule::TransformMenu: return !Prefs.transformMenuEnabled;
    case BeepRule::None: break;
    }
    return false;
}

// True means that the command was dealt with, which includes the refusing beep. False comes back
// for an id without a row or for a null drawing.
bool DravelCommand(Dravel* dravel, int32_t id, bool fromAccelerator)
{
    const CommandRow* row = FindCommand(id);
    if (!row || !dravel)
        return false;
    if (ConstructBeepRule(id, fromAccelerator)) {
        services::Beep();
        return true;
    }
    // Handlers reach the drawing through CurrentDravel and dereference it unchecked, so it has to
    // be switched before the handler runs.
    if (CurrentDravel != dravel)
        SelectCurrentDravel(dravel);
    // Undo and redo work with the redo list themselves, so they run with RedoList::Used and all
    // other commands with RedoList::Held.
    const bool history = id == cmUndo || id == cmRedo || id == cmUndoAll || id == cmRedoAll;
    RunDrawingOperation(dravel, history ? RedoList::Used : RedoList::Held,
                        [&] { row->handler(Invocation{id, fromAccelerator}); });
    return true;
}

// Merges the styles of the objects that show text. A font that differs gives -1, a size that
// differs gives 0, and only style bits that all of them share remain: sizes 12, 12 and 18 give 0,
// and the bits 3 and 1 give 1. Once set, -1 and 0 stay, because further real values differ from
// them too.
TextStyle CommonSelectionTextStyle(GeoObject* selection)
{
    bool any = false;
    TextStyle common;
    for (GeoObject* o = selection; o; o = o->selNext) {
        // Any other object counts only while its label is shown.
        const bool textLike = o->kind == okText || o->kind == okTable || o->labelShown;
        if (!textLike)
            continue;
        if (!any) {
            common = o->textStyle;
            any = true;
            continue;
        }
        if (common.fontIndex != o->textStyle.fontIndex)
            common.fontIndex = -1;
        if (common.pointSize != o->textStyle.pointSize)
            common.pointSize = 0;
        common.styleBits = static_cast<int16_t>(common.styleBits & o->textStyle.styleBits);
    }
    // Without any text in the selection, or with no selection at all, the title style of the
    // preferences is the answer.
    return any ? common : Prefs.titleStyle;
}

int32_t CurrentInteriorCommand()
{
    // Counted from 0, so this is the fifteenth item of the Construct menu. It must follow if items
    // are added or removed above it.
    constexpr size_t kInteriorPosition = 14;
    if (!ConstructPopup || ConstructPopup->items.size() <= kInteriorPosition)
        return 0;
    const MenuItem& item = ConstructPopup->items[kInteriorPosition];
    // 0 stands for no command: the item is disabled or a separator, or, as above, the menu is
    // missing or too short.
    return item.IsEnabled() && !item.IsSeparator() ? item.id : 0;
}

namespace {

// What undo, redo and the edit commands draw with: erasing, redrawing and the
// off-screen world of the renderer, and the Shift state the menu was opened with.
void InstallEditDrawing()
{
    UndoEngineHooks& u = GetUndoEngineHooks();
    u.setEraseMode = [](uint8_t erase) { EraseMode = erase; };
    // (255, -1): the window colour, so that drawing a label erases it.
    u.setDrawTextColor = [](int colour, int background) {
        // Every other pair of values gives black.
        SetDrawTextColor(colour == 255 && background == -1 ? Rgb(255, 255, 255) : kBlack);
    };
    u.redrawObjectsInRect = [](const RECT& r, bool withMarks) { RedrawObjectsInRect(r, withMarks); };
    u.unlinkObject = [](GeoObject* obj, RECT& area) { UnlinkObject(obj, area); };
    u.eraseIfVisible = [](GeoObject* obj, RECT& area) { EraseIfVisible(obj, &area); };
    // Fills with the system's window colour in whichever context is current, and does nothing
    // without one.
    u.eraseRect = [](const RECT& r) {
        if (CurrentDC)
            CurrentDC->FillRect(DevRect{r.left, r.top, r.right, r.bottom}, Brush::Solid(GetSysColour(SysColour::Window)));
    };
    u.drawingToWindow = [] { return CurrentDC == WindowDC; };
    u.moveOffWorld = [] { MoveOffWorld(); };
    u.moveOnWorld = [] { MoveOnWorld(); };
    // toWorld gives the direction: true saves the window's picture off screen, false brings it
    // back.
    u.copyWorldRect = [](const RECT& r, bool toWorld) {
        if (toWorld)
            CopyWindowToOffWorld(r);
        else
            CopyOffWorldToWindow(r);
    };
    u.drawLabel = [](GeoObject* obj) { DrawLabel(obj); };
    u.pointMarkSize = [] { return PointMarkSize; };
    // Line weight and colour keep the drawing's default unless Shift was
    // held when the menu opened (their ticks are the menus' hooks).
}

} // namespace

// Fills the hook tables, so it has to run before commands arrive from a pane. The lambdas capture
// nothing and look at CurrentDravel when they are called, so they follow a change of drawing.
void InstallDravelCommands()
{
    GetPaneHooks().dravelCommand = DravelCommand;

    FrameCommandHooks& f = GetFrameCommandHooks();
    f.createMeasurement = [](const std::vector<GeoObject*>& parents, int kind) {
        // A kind outside the list is dropped here, before it is narrowed to a byte below.
        if (!CurrentDravel || kind < 0 || kind >= kMeasureKindCount)
            return;
        // Coordinates and equations are measured in the drawing's coordinate system.
        if (kind >= mkCoordinates && kind <= mkCircleEquation && !CurrentDravel->coordSystem)
            Call(H().ensureCoordinateSystem, false);
        // Sized for all parents and then filled in their order. It is freed when the lambda
        // returns, after CreateMeasurement has used it.
        OwnedPointerArray array(NewPointerArray(static_cast<int32_t>(parents.size())));
        if (!array)
            return;
        for (size_t i = 0; i < parents.size(); ++i)
            array->items()[i] = parents[i];
        CreateMeasurement(array.get(), static_cast<uint8_t>(kind));
    };
    f.measureSelection = [](int kind) {
        if (!CurrentDravel || kind < 0 || kind >= kMeasureKindCount)
            return;
        // The same rule as in createMeasurement; the coordinate system has to be there before the
        // measuring starts.
        if (kind >= mkCoordinates && kind <= mkCircleEquation && !CurrentDravel->coordSystem)
            Call(H().ensureCoordinateSystem, false);
        MeasureSelection(static_cast<uint8_t>(kind));
    };
    f.setSelectionColour = [](int colour) {
        // Values that do not fit a byte are ignored; 256 would otherwise turn into colour 0.
        if (CurrentDravel && colour >= 0 && colour <= 0xFF)
            SetSelectionColour(static_cast<uint8_t>(colour));
    };
    f.currentStyleBits = [] {
        // The caption being edited goes before the selection. Without a drawing the selection is
        // null and the bits come from the title style.
        if (const auto editor = EditorStyle())
            return editor->styleBits;
        return CommonSelectionTextStyle(CurrentDravel ? CurrentDravel->selection : nullptr).styleBits;
    };

    InstallEditDrawing();
}

} // namespace vistrel
