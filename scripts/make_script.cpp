/*
 * Turns the selected objects into a script that constructs them. MakeScript copies the selection
 * into a transfer block, counts objects and steps to size the script, then walks the same records
 * in block order, where RecordMadeRecord makes at most one direct step of each. Special cases come
 * first, then the kStepRows table, then RecordTransformStep for what is left. The drawing's
 * recordingScript must point at the new script while steps are added. Without shift the script is
 * stopped afterwards and the earlier recording put back; with shift the recording goes on.
 */
#include "scripts/make_script.h"

#include <array>
#include <cstring>
#include <vector>

#include "commands/transfer_block.h"
#include "geometry/coordinate_block.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/link_cells.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "model/type_tree.h"
#include "model/shell_hooks.h"
#include "model/undo_records.h"
#include "scripts/script_binding.h"
#include "scripts/script_record.h"
#include "scripts/script_window_services.h"

namespace vistrel {

namespace {

constexpr int16_t kUnrelatedMessage = 4;
constexpr int16_t kTooLargeMessage = 56;

// One input word of a step: the record's parent k with the type it is
// registered under (0: the parent's own type).
struct InputWord {
    uint8_t parent = 0;
    int16_t typeId = 0;
};

// How the steps of most constructions are made: the output first, with its
// type (0: its own), then the inputs.
struct StepRow {
    uint8_t construction;
    uint8_t stepKind;
    int16_t outputType;
    std::array<InputWord, 3> inputs;
    // Such a row makes no step when the block's coordinateUse is cuNone.
    bool needsCoordinates = false;
};

// The order of inputs is the order of the step's words, not of the parents: ckPerpendicular gives
// the object, parent 2 as a point, then parent 1 as a straight. An output type of -1 means the
// step has no output word and starts with its first input.
constexpr StepRow kStepRows[] = {
    {ckMidpoint, 0, tiMidpoint, {{{1, tiSegment}}}},
    {ckIntersectLines, 3, tiPoint, {{{1, tiStraight}, {2, tiStraight}}}},
    {ckPerpendicular, 6, tiLine, {{{2, tiPoint}, {1, tiStraight}}}},
    {ckParallel, 7, tiLine, {{{2, tiPoint}, {1, tiStraight}}}},
    {ckCircleByPoint, 9, tiCircle, {{{1, tiPoint}, {2, tiPoint}}}},
    {ckPointOnCircle, 12, tiPoint, {{{1, tiCircle}}}},
    {ckIntersectLineCircle1, 13, tiPoint, {{{2, tiCircle}, {1, tiStraight}}}},
    {ckIntersectLineCircle2, 14, tiPoint, {{{2, tiCircle}, {1, tiStraight}}}},
    {ckIntersectCircles1, 17, tiPoint, {{{2, tiCircle}, {1, tiCircle}}}},
    {ckIntersectCircles2, 18, tiPoint, {{{2, tiCircle}, {1, tiCircle}}}},
    {ckCircleByRadius, 21, tiCircle, {{{1, tiPoint}, {2, tiSegment}}}},
    {ckAngleBisector, 22, tiRay, {{{1, tiPoint}, {2, tiPoint}, {3, tiPoint}}}},
    {ckCircleInterior, 23, tiCircleInterior, {{{1, tiCircle}}}},
    {ckArcThroughPoints, 32, tiArc, {{{1, tiPoint}, {2, tiPoint}, {3, tiPoint}}}},
    {ckPointOnArc, 33, tiPoint, {{{1, tiAnyArc}}}},
    {ckArcOnCircle, 34, tiArc, {{{1, tiPoint}, {2, tiPoint}, {3, tiPoint}}}},
    {ckSector, 35, tiSector, {{{1, tiArc}}}},
    {ckArcSegment, 36, tiArcSegment, {{{1, tiArc}}}},
    {ckPlotX, 49, tiLine, {{{1, tiMeasurement}}}},
    {ckPlotY, 50, tiLine, {{{1, tiMeasurement}}}},
    {ckPlotPoint, 51, tiPoint, {{{1, tiMeasurement}, {3, tiMeasurement}}}},
    {ckPlotPolarPoint, 52, tiPoint, {{{1, tiMeasurement}, {3, tiMeasurement}}}},
    {ckPlotRadius, 53, tiCircle, {{{1, tiMeasurement}}}},
    {ckPlotDirection, 54, tiRay, {{{1, tiMeasurement}}}},
    {ckPointOnLocus, 56, tiPoint, {{{1, tiPointLocus}}}},
    {ckPointOnPerimeter, 57, tiPoint, {{{1, tiPolygon}}}},
    {ckCoordSysByMeasure, 64, -1, {{{1, tiPoint}, {2, tiMeasurement}}}, true},
    {ckCoordSysBySegment, 65, -1, {{{1, tiPoint}, {2, tiSegment}}}, true},
    {ckCoordSysByCircle, 61, -1, {{{1, tiCircle}}}, true},
    {ckAxisX, 62, tiAxis, {}, true},
    {ckAxisY, 63, tiAxis, {}, true},
};

// Null tells RecordMadeRecord that the construction has no row and goes to RecordTransformStep.
const StepRow* RowOf(uint8_t construction)
{
    for (const StepRow& r : kStepRows)
        if (r.construction == construction)
            return &r;
    return nullptr;
}

// Widens a locus path's type to the general straight or arc type, so that the step is not tied to
// the exact kind of path drawn. Other types are kept as they are.
int16_t PathTypeOf(int16_t t)
{
    if (IsTypeOrSubtype(t, tiStraight))
        return tiStraight;
    if (IsTypeOrSubtype(t, tiAnyArc))
        return tiAnyArc;
    return t;
}

// What the recording pass reads of one record of the block.
struct MadeRecord {
    GeoObject* obj = nullptr;
    uint8_t construction = 0;
    std::vector<GeoObject*> parents;  // 1-based through Parent(k)
    // Null for k = 0, for k past the end and for a parent outside the block, so callers test one
    // value for all three.
    GeoObject* Parent(size_t k) const { return k >= 1 && k <= parents.size() ? parents[k - 1] : nullptr; }
};

void Append(ScriptStep* step)
{
    if (step)
        RecordScriptStep(step);
}

// A step whose words are all positive indexes; nothing when one is not.
void AppendWords(uint8_t kind, const std::vector<int16_t>& words)
{
    // Tested before the step is allocated, so a dropped step leaves nothing to free.
    for (int16_t w : words)
        if (w <= 0)
            return;
    ScriptStep* step = NewScriptStep(kind, static_cast<int16_t>(words.size()));
    if (!step)
        return;
    for (size_t i = 0; i < words.size(); ++i)
        step->refs()[i] = words[i];
    Append(step);
}

// Builds the words in row order: a ckMidpoint record becomes step kind 0 with two words, the point
// and its segment. RecordScriptObject gets 0 for the output and 1 for the inputs, and the output
// is passed first.
void RecordRowStep(const StepRow& row, const MadeRecord& r)
{
    std::vector<int16_t> words;
    if (row.outputType >= 0)
        words.push_back(RecordScriptObject(r.obj, 0, row.outputType == 0 ? r.obj->typeId : row.outputType));
    for (const InputWord& in : row.inputs) {
        // The first unused slot ends the list, so a row must fill its inputs from the front.
        if (in.parent == 0)
            break;
        GeoObject* p = r.Parent(in.parent);
        // A missing parent gives 0, which makes AppendWords drop the whole step.
        words.push_back(p ? RecordScriptObject(p, 1, in.typeId == 0 ? p->typeId : in.typeId) : 0);
    }
    AppendWords(row.stepKind, words);
}

// Polygon interiors, measurements and tables: their word count follows their parents.
void RecordDirectStep(const MadeRecord& r)
{
    const auto p = static_cast<int16_t>(r.parents.size());
    uint8_t kind = r.construction == ckPolygonInterior ? 20 : r.construction == ckMeasurement ? 24 : 28;
    std::vector<int16_t> words;
    words.push_back(RecordScriptObject(r.obj, 0, r.obj->typeId));
    // The output and one word per parent. For measurements this differs from the number of words
    // stored, because the kind word and the calculator keys are not counted.
    int16_t count = static_cast<int16_t>(p + 1);
    if (kind == 20) {
        // Corners go last to first: a triangle with parents 1, 2, 3 gives the words self, 3, 2, 1.
        for (int16_t k = p; k >= 1; --k)
            words.push_back(RecordScriptObject(r.Parent(static_cast<size_t>(k)), 1, tiPoint));
    } else if (kind == 28) {
        for (int16_t k = 1; k <= p; ++k)
            words.push_back(RecordScriptObject(r.Parent(static_cast<size_t>(k)), 1, tiAnyMeasurement));
    } else {
        if (!IsMeasurementText(r.obj))
            return;
        const Measurement* m = AsMeasurement(r.obj);
        const uint8_t mk = m->measureKind;
        // The kind word sits between the output and the parents, which is why firstParent is 2 for
        // measurements below.
        words.push_back(mk);
        // The index is tested before it is used, and recordingScript is read only when it is
        // positive.
        if (words[0] > 0 && words[0] <= CurrentDravel->recordingScript->objectCount)
            CurrentDravel->recordingScript->objects[words[0]].traced = 0;
        auto given = [&](int16_t k) {
            GeoObject* o = r.Parent(static_cast<size_t>(k));
            return o ? RecordScriptObject(o, 1, o->typeId) : int16_t{0};
        };
        switch (mk) {
        case mkAngle:
        case mkArcAngle:
        case mkArcLength:
        case mkPointRatio:
        case mkSegmentRatio:
            // Parents are stored in reverse here: three parents give self, kind, 3, 2, 1.
            for (int16_t k = p; k >= 1; --k)
                words.push_back(given(k));
            break;
        case mkArcAngleOfPoints:
        case mkArcLengthOfPoints:
            // A fixed order of four parents; the size test below drops the step if the record has
            // more than four.
            for (int16_t k : {1, 4, 3, 2})
                words.push_back(given(k));
            break;
        case mkCoordinates:
        case mkLineEquation:
        case mkCircleEquation:
            // Only the first parent becomes a word, so count is one less than usual. With two
            // parents count is 2, and the checks below expect a single parent word.
            count = p;
            words.push_back(given(1));
            break;
        default:
            for (int16_t k = 1; k <= p; ++k)
                words.push_back(given(k));
            break;
        }
        if (mk == mkCalculation && IsCalculation(r.obj)) {
            const Calculation* c = AsCalculation(r.obj);
            // The keys follow the parent words, led by their number, so that a reader knows where
            // they end. They lie past the range checked below and may hold zero or negative
            // values.
            words.push_back(c->keyCount);
            for (int16_t i = 0; i < c->keyCount; ++i)
                words.push_back(CalculationKeys(c)[i]);
        }
    }
    // The object words: every parent, after the kind word of a measurement.
    const size_t firstParent = kind == 24 ? 2 : 1;
    // Taken from count, not from p, so the kinds that leave out a parent are checked against the
    // words they really have. Two parents and an ordinary kind give count 3, hence 2 parent words
    // at indexes 2 and 3.
    const size_t parentWords = kind == 24 ? static_cast<size_t>(count) - 1 : static_cast<size_t>(p);
    if (words[0] <= 0 || words.size() < firstParent + parentWords)
        return;
    // Only object indexes must be positive; a kind word or key of 0 is valid, which is why
    // AppendWords is not used here.
    for (size_t i = firstParent; i < firstParent + parentWords; ++i)
        if (words[i] <= 0)
            return;
    ScriptStep* step = NewScriptStep(kind, count);
    if (!step)
        return;
    // A measurement's words run past its count: the kind word and the keys.
    if (words.size() > static_cast<size_t>(count)) {
        // NewScriptStep made room for count words only, so the step moves to a larger block. Its
        // fixed part alone is copied, as the loop further down writes every word again.
        void* grown = nullptr;
        const size_t bytes = sizeof(ScriptStep) + sizeof(int16_t) * words.size();
        if (!AllocMemorySized(grown, bytes)) {
            // On failure the small step is still owned here and must be freed; nothing has been
            // recorded yet.
            FreeScriptStep(step);
            return;
        }
        std::memcpy(grown, step, sizeof(ScriptStep));
        FreeScriptStep(step);
        step = static_cast<ScriptStep*>(grown);
        // Set again because the length must cover the added words: 4 words give 7 + 8 = 15.
        step->length = static_cast<int32_t>(7 + 2 * words.size());
    }
    for (size_t i = 0; i < words.size(); ++i)
        step->refs()[i] = words[i];
    Append(step);
}

void RecordMadeRecord(const MadeRecord& r, bool coordinates)
{
    GeoObject* o = r.obj;
    switch (r.construction) {
    case ckJoin: {
        // The second point first: a straight object keeps it as its first parent.
        GeoObject* a = r.Parent(1);
        GeoObject* b = r.Parent(2);
        // The order of these calls differs from the order of the words, so they stay separate
        // statements. Moved into the braces below, they would run from left to right and register
        // the object first.
        const int16_t second = b ? RecordScriptObject(b, 1, tiPoint) : 0;
        const int16_t self = RecordScriptObject(o, 0, o->typeId);
        const int16_t first = a ? RecordScriptObject(a, 1, tiPoint) : 0;
        AppendWords(1, {self, first, second});
        return;
    }
    case ckPointOnStraight: {
        GeoObject* path = r.Parent(1);
        const int16_t self = RecordScriptObject(o, 0, tiPoint);
        const int16_t on = path ? RecordScriptObject(path, 1, tiStraight) : 0;
        // The third word is 1 when param1 is negative, as for -0.5, and 0 otherwise. Since 0 is
        // valid there, the step is made directly and only the two object indexes are tested.
        if (self > 0 && on > 0)
            if (ScriptStep* step = NewScriptStep(11, 3, self, on, o->param1.real < 0.0f ? 1 : 0))
                Append(step);
        return;
    }
    case ckCoordSysByUnitPoint: {
        if (!coordinates)
            return;
        // The unit point comes from the first cell of the system's parent chain and takes the
        // place of the output. The coordinate system itself gets no word in this step.
        LinkCell* cell = o->parentChain ? LinkCellAt(o->parentChain) : nullptr;
        GeoObject* unit = cell ? cell->second : nullptr;
        GeoObject* origin = r.Parent(1);
        const int16_t u = unit ? RecordScriptObject(unit, 0, tiUnitPoint) : 0;
        const int16_t p = origin ? RecordScriptObject(origin, 1, tiPoint) : 0;
        AppendWords(60, {u, p});
        return;
    }
    case ckPlotFixedPoint:
    case ckPlotFixedPolarPoint: {
        if (!coordinates)
            return;
        const int16_t self = RecordScriptObject(o, 0, tiPoint);
        if (self <= 0)
            return;
        // The four words after the object are raw halves of param1 and param2. They can be zero or
        // negative, so AppendWords would wrongly drop the step.
        ScriptStep* step = NewScriptStep(r.construction == ckPlotFixedPoint ? 58 : 59, 5, self);
        if (!step)
            return;
        step->refs()[1] = o->param1.words[0];
        step->refs()[2] = o->param1.words[1];
        step->refs()[3] = o->param2.words[0];
        step->refs()[4] = o->param2.words[1];
        Append(step);
        return;
    }
    case ckLocus: {
        GeoObject* traced = r.Parent(1);
        GeoObject* driver = r.Parent(3);
        GeoObject* path = r.Parent(2);
        const int16_t self = RecordScriptObject(o, 0, tiLocus);
        const int16_t t = traced ? RecordScriptObject(traced, 1, traced->typeId) : 0;
        const int16_t d = driver ? RecordScriptObject(driver, 1, tiPoint) : 0;
        // The words are self, parent 1, parent 3, parent 2: the driving point comes before its
        // path.
        const int16_t p = path ? RecordScriptObject(path, 1, PathTypeOf(path->typeId)) : 0;
        AppendWords(55, {self, t, d, p});
        return;
    }
    case ckPolygonInterior:
    case ckMeasurement:
    case ckTable: RecordDirectStep(r); return;
    case ckActionButton:
    // Neither gets a step of its own; a unit point is recorded by the step of its coordinate
    // system.
    case ckUnitPoint: return;
    default: break;
    }
    if (const StepRow* row = RowOf(r.construction)) {
        // The return below is taken even when the step is skipped, so a known construction is not
        // passed on as a transformation.
        if (!row->needsCoordinates || coordinates)
            RecordRowStep(*row, r);
        return;
    }
    RecordTransformStep(o);
}

} // namespace

void MakeScript(bool shift)
{
    Dravel* d = CurrentDravel;
    if (!d)
        return;
    for (GeoObject* o = d->selection; o;) {
        // Read before the removal, which may unlink o from the selection.
        GeoObject* next = o->selNext;
        if (!IsScriptableType(o->typeId))
            RemoveFromSelection(o);
        o = next;
    }
    std::vector<GeoObject*> sources;
    const std::vector<uint8_t> block = CopyWithAncestors(&sources);
    if (block.empty())
        return;
    const std::optional<TransferBlockInfo> info = CheckTransferBlock(block.data(), block.size());
    // The records and sources are paired by index from here on, so their numbers must agree.
    if (!info || sources.size() != static_cast<size_t>(info->count))
        return;

    // The counting pass: the capacities of the new script.
    std::vector<MadeRecord> records(sources.size());
    // Marks what is already counted; the code only asks whether an entry is zero.
    std::vector<int16_t> numbers(sources.size(), 0);
    int32_t objects = 0, steps = 0;
    // Each constructed record counts itself and any parent not yet counted. Free points A and B
    // with their segment give 1, 2 and 3 objects and one step; a midpoint of that segment adds one
    // object and one step.
    for (int16_t i = 0; i < info->count; ++i) {
        const TransferRecordHead head = ReadTransferRecordHead(block, *info, i);
        MadeRecord& r = records[static_cast<size_t>(i)];
        r.obj = sources[static_cast<size_t>(i)];
        r.construction = head.construction;
        // A parent index out of range is kept as null instead of skipped, so that the later
        // parents keep their positions for Parent(k).
        for (int16_t p : head.parents)
            r.parents.push_back(p >= 0 && p < info->count ? sources[static_cast<size_t>(p)] : nullptr);
        // A free object makes no step and is counted only once something uses it as a parent.
        if (r.construction == ckFree)
            continue;
        if (r.construction != ckActionButton)
            for (int16_t p : head.parents)
                if (p >= 0 && p < info->count && numbers[static_cast<size_t>(p)] == 0)
                    numbers[static_cast<size_t>(p)] = static_cast<int16_t>(++objects);
        // Stopping here leaves the later records empty, which is harmless because the test below
        // returns before they are used.
        if (++objects > kMakeScriptObjectLimit)
            break;
        ++steps;
        numbers[static_cast<size_t>(i)] = static_cast<int16_t>(objects);
    }
    // Only free objects were found, so there is no construction to record.
    if (objects == 0) {
        ShowErrorMessage(kUnrelatedMessage);
        return;
    }
    if (objects > kMakeScriptObjectLimit) {
        ShowErrorMessage(kTooLargeMessage);
        return;
    }

    // Steps rise only together with objects, so the object limit tested above bounds both
    // capacities.
    Script* script = scriptwin::NewScriptWindow(static_cast<int16_t>(objects), static_cast<int16_t>(steps));
    if (!script)
        return;
    scriptwin::RefreshButtons(script);
    // Without shift a recording into the drawing is only set aside, with
    // what undo keeps of it.
    Script* savedRecording = d->recordingScript;
    UndoRecord* savedStartUndo = d->recordingStartUndo;
    ScriptRecordingState savedTop;
    // The top undo record carries its own copy of the recording's line and counts, so it is saved
    // along with the two pointers.
    if (UndoRecord* u = d->undoList)
        savedTop = ScriptRecordingState{u->recStepLine, u->recObjectCount, u->recStepCount};
    // Must run on every way out once recordingScript has been cleared, or the drawing would lose
    // its earlier recording.
    auto putBack = [&] {
        d->recordingScript = savedRecording;
        d->recordingStartUndo = savedStartUndo;
        if (UndoRecord* u = d->undoList) {
            u->recStepLine = savedTop.stepLine;
            u->recObjectCount = savedTop.objectCount;
            u->recStepCount = savedTop.stepCount;
        }
    };
    // Cleared first, so that StartScriptRecording finds no recording under way in this drawing.
    if (!shift)
        d->recordingScript = nullptr;
    StartScriptRecording(script, shift);
    // The start did not take effect. This is tested before the busy cursor and the current drawing
    // are changed, so only putBack is needed.
    if (script->dravel != d || d->recordingScript != script) {
        if (!shift)
            putBack();
        return;
    }
    BeginBusyCursor();
    // RecordDirectStep reaches the script through CurrentDravel, so d has to be current during the
    // loop. The former one is selected again at the end.
    Dravel* previous = SelectCurrentDravel(d);
    const bool coordinates = info->coordinateUse != cuNone;
    for (const MadeRecord& r : records) {
        StepBusyCursor();
        if (r.construction == ckFree || !r.obj)
            continue;
        RecordMadeRecord(r, coordinates);
        // Further records would be added to no script or to another one. The code after the loop
        // still runs, to restore the drawing and the cursor.
        if (d->recordingScript != script)
            break;  // the recorder stopped (memory)
    }
    if (script->window)
        if (uint8_t* flags = shell::DocFlags(script->window))
            *flags = dfUntitled | dfModified;
    if (!shift) {
        // False when the recorder stopped early; then the finishing calls are skipped, but putBack
        // still runs.
        if (d->recordingScript == script) {
            CaptureScriptAttributes(script);
            scriptwin::ScrollStepIntoView(script, 0);
            InvalidateStepList(script);
            StopScript(script, 0);
            scriptwin::SetTitle(script, std::string(), true);
        }
        // Comes last because the calls above work on the new script while it is still the
        // drawing's recording.
        putBack();
    } else if (d->recordingScript == script) {
        script->mode = smRecord;
        script->buttonDisabled[smStep] = 1;
        script->buttonDisabled[smPlay] = 0;
        script->buttonDisabled[smFast] = 1;
        script->buttonDisabled[smRecord] = 0;
        script->buttonDisabled[smStop] = 0;
        // The start marks move to the current end, so the steps just made count as the base from
        // which the user's recording goes on.
        script->startHeaderLine = script->stepsHeaderLine;
        script->startObjectCount = script->objectCount;
        script->startStepCount = script->stepCount;
        d->recordingStartUndo = d->undoList;
        // The top undo record gets the same line and counts as the script, so both describe the
        // state after the generated steps.
        if (UndoRecord* u = d->undoList) {
            u->recStepLine = script->stepsHeaderLine;
            u->recObjectCount = script->objectCount;
            u->recStepCount = script->stepCount;
        }
        scriptwin::RefreshButtons(script);
    }
    SelectCurrentDravel(previous);
    EndBusyCursor();
}

} // namespace vistrel
