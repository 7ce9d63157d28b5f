/*
 * Builds the script of the current drawing while the user constructs, and holds the memory work
 * for scripts, their frames and their steps. The hooks installed at the end lead commands here:
 * objects are recorded first, which gives their record indexes, then a step naming those indexes
 * is appended. Both arrays count from 1 and grow when their free slots run out. Steps past
 * stepCount are kept for redo until a new step is recorded or the recording ends. Running short of
 * memory, reaching the object limit or needing a new given after a loop ends the recording through
 * StopScript, which also pauses or ends playback.
 */
#include "scripts/script_record.h"

#include <cstring>
#include <new>

#include "commands/construct_commands.h"
#include "geometry/find_construction.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/link_cells.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/shell_hooks.h"
#include "resources/resources.h"

namespace vistrel {

// The idle step of the shell reads this flag and may define it itself; its
// definition there then takes the place of this one.
bool RecordingStoppedByLoop = false;

namespace {

constexpr int16_t kDefaultObjects = 50;
constexpr int16_t kDefaultSteps = 25;
constexpr int16_t kObjectGrowth = 25;
constexpr int16_t kStepGrowth = 20;
// Six bytes of header and five pairs of words, one pair for each reference after the image and its
// pre-image, which allows up to seven references.
constexpr int kTransformRowBytes = 26;

// Reads a signed word with the low byte first, whatever the alignment: bytes 34 12 give 0x1234 and
// FF FF give -1.
int16_t Word(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

template <class T>
T* NewZeroed(size_t count)
{
    void* p = nullptr;
    // A count of 0 still asks for one element, so null means only that memory ran out.
    size_t bytes = sizeof(T) * (count ? count : 1);
    if (!AllocMemorySized(p, bytes))
        return nullptr;
    std::memset(p, 0, bytes);
    T* array = static_cast<T*>(p);
    for (size_t i = 0; i < count; ++i)
        new (&array[i]) T();
    return array;
}

// The frame starts at position 0 with nothing below it and with empty entries; linking it to a
// script is left to the caller.
MatchFrame* NewFrame(int32_t entries)
{
    void* p = nullptr;
    size_t bytes = sizeof(MatchFrame) + sizeof(MatchEntry) * static_cast<size_t>(entries);
    if (!AllocMemorySized(p, bytes))
        return nullptr;
    std::memset(p, 0, bytes);
    auto* frame = new (p) MatchFrame();
    frame->capacity = entries;
    for (int32_t i = 0; i < entries; ++i)
        new (&frame->entries()[i]) MatchEntry();
    return frame;
}

Script* RecordingScript() { return CurrentDravel ? CurrentDravel->recordingScript : nullptr; }

// Grows the top frame and the object array by 25 records.
bool GrowObjects(Script& s)
{
    // Both blocks are allocated before the script is changed, so a failure leaves it usable as it
    // was. After success, pointers into the old array or the old frame are no longer valid.
    int32_t n = s.objectCount + kObjectGrowth;
    ScriptObjectRecord* objects = NewZeroed<ScriptObjectRecord>(static_cast<size_t>(n) + 1);
    if (!objects)
        return false;
    MatchFrame* frame = s.topFrame;
    if (!frame || frame->capacity < n) {
        MatchFrame* grown = NewFrame(n + 1);
        if (!grown) {
            FreeMemory(objects);
            return false;
        }
        if (frame) {
            grown->position = frame->position;
            // The new frame takes over the link downwards, so frames below it stay reachable.
            grown->below = frame->below;
            std::memcpy(static_cast<void*>(grown->entries()), frame->entries(),
                        sizeof(MatchEntry) * static_cast<size_t>(frame->capacity));
            FreeMemory(frame);
        }
        s.topFrame = grown;
    }
    if (s.objects) {
        std::memcpy(static_cast<void*>(objects), s.objects, sizeof(ScriptObjectRecord) * (static_cast<size_t>(s.objectCount) + 1));
        FreeMemory(s.objects);
    }
    s.objects = objects;
    s.objectCapacity = n;
    s.freeObjectSlots = static_cast<int16_t>(s.freeObjectSlots + kObjectGrowth);
    return true;
}

bool GrowSteps(Script& s)
{
    int32_t n = s.stepCount + kStepGrowth;
    // Steps kept for redo need room as well, so the new size must not fall below keptSteps.
    // Copying keptSteps + 1 pointers carries them over along with the unused element 0.
    if (n < s.keptSteps)
        n = s.keptSteps + kStepGrowth;
    ScriptStep** steps = NewZeroed<ScriptStep*>(static_cast<size_t>(n) + 1);
    if (!steps)
        return false;
    if (s.steps) {
        std::memcpy(static_cast<void*>(steps), s.steps, sizeof(ScriptStep*) * (static_cast<size_t>(s.keptSteps) + 1));
        FreeMemory(s.steps);
    }
    s.steps = steps;
    s.stepCapacity = n;
    s.freeStepSlots = static_cast<int16_t>(n - s.stepCount);
    return true;
}

// Passes a changed type on through steps of the same-type kinds, whose first two references must
// agree. If refs {5, 2} stand in such a step, a new type for record 2 also goes to record 5 and on
// from there. The type is set before the search, so a partner doesn't come back here; depth bounds
// the recursion as well.
void PropagateGivenType(Script& s, int16_t i, int16_t t, int depth)
{
    if (i < 1 || i > s.objectCount || depth > s.objectCount)
        return;
    s.objects[i].typeId = t;
    for (int16_t k = s.stepCount; k >= 1; --k) {
        const ScriptStep* step = s.steps[k];
        if (!step || step->count < 2 || !(StepKindAt(step->kind).flags & skfSameType))
            continue;
        int16_t partner = 0;
        if (step->refs()[0] == i)
            partner = step->refs()[1];
        else if (step->refs()[1] == i)
            partner = step->refs()[0];
        if (partner >= 1 && partner <= s.objectCount && s.objects[partner].typeId != t)
            PropagateGivenType(s, partner, t, depth + 1);
    }
}

} // namespace

StepKindRow StepKindAt(uint8_t kind)
{
    StepKindRow row;
    auto data = res::FindRcdata(145);
    // A row takes 10 bytes, so kind 3 starts at byte 30 and needs at least 40 bytes of data. An
    // unknown kind or missing data gives a row of zeros.
    if (!data || kind >= kStepKindCount || data->size() < static_cast<size_t>(10 * (kind + 1)))
        return StepKindRow{0, 0, 0, 0, 0};
    const uint8_t* p = data->data() + 10 * kind;
    row.sentence = Word(p);
    row.flags = p[3];
    row.firstRef = Word(p + 4);
    row.lastRef = Word(p + 6);
    row.orientationRef = Word(p + 8);
    return row;
}

Script* NewScript(int16_t maxObjects, int16_t maxSteps)
{
    if (maxObjects <= 0)
        maxObjects = kDefaultObjects;
    if (maxSteps <= 0)
        maxSteps = kDefaultSteps;
    Script* s = NewZeroed<Script>(1);
    if (!s)
        return nullptr;
    s->steps = NewZeroed<ScriptStep*>(static_cast<size_t>(maxSteps) + 1);
    // The 50 spare entries put off replacing the frame. With 50 records it has 100 entries, so the
    // object array can grow to 75 and 100 while the frame stays in place.
    s->topFrame = NewFrame(maxObjects + 50);
    s->objects = NewZeroed<ScriptObjectRecord>(static_cast<size_t>(maxObjects) + 1);
    // FreeScript copes with the parts that are missing; keptSteps is still 0, so it looks at no
    // steps.
    if (!s->steps || !s->topFrame || !s->objects) {
        FreeScript(s);
        return nullptr;
    }
    s->stepCapacity = maxSteps;
    s->objectCapacity = maxObjects;
    s->stepsHeaderLine = 1;
    s->freeObjectSlots = maxObjects;
    s->freeStepSlots = maxSteps;
    return s;
}

// Frees the script with all its steps, those kept for redo included, and its whole chain of
// frames. It doesn't take the script off the players or clear a drawing's pointer to it, so that
// has to be done before.
void FreeScript(Script* s)
{
    if (!s)
        return;
    if (s->steps) {
        for (int16_t i = 1; i <= s->keptSteps && i <= s->stepCapacity; ++i)
            FreeScriptStep(s->steps[i]);
        FreeMemory(s->steps);
    }
    for (MatchFrame* f = s->topFrame; f;) {
        MatchFrame* below = f->below;
        FreeMemory(f);
        f = below;
    }
    if (s->objects)
        FreeMemory(s->objects);
    if (s->comment)
        FreeMemory(s->comment);
    FreeMemory(s);
}

// Puts an empty frame on top without changing loopDepth, and without touching the script if memory
// is short.
bool NewMatchFrame(Script* s, int32_t entries)
{
    MatchFrame* f = s ? NewFrame(entries) : nullptr;
    if (!f)
        return false;
    f->below = s->topFrame;
    s->topFrame = f;
    return true;
}

void DiscardRedoSteps(Script* s)
{
    if (!s)
        return;
    // With stepCount 3 and keptSteps 5, steps 4 and 5 are freed. Their slots are cleared, so no
    // freed pointer stays in the array.
    for (int16_t i = static_cast<int16_t>(s->stepCount + 1); i <= s->keptSteps; ++i) {
        FreeScriptStep(s->steps[i]);
        s->steps[i] = nullptr;
    }
    s->keptSteps = s->stepCount;
}

void StopRecordingForMemory(Script* s)
{
    if (!s || !s->dravel)
        return;
    // The attributes are captured while the script still has its drawing; StopScript clears
    // s->dravel.
    CaptureScriptAttributes(s);
    StopScript(s, 0);
    MessageDialog(shell::ActiveWindow(), kMemoryTitle, kRecordingMemoryText, mbOk | MessageIcon(1), 0, 0);
}

// Returns the record index, or 0 when nothing is being recorded, recording had to stop, or an
// object asked for as a result is known already. An object asked for as a given that is known
// keeps its record, whether it was a given or made by the script.
int16_t RecordScriptObject(GeoObject* object, uint8_t asGiven, int16_t typeId)
{
    Script* s = RecordingScript();
    if (!s || !object || !s->topFrame)
        return 0;
    for (int16_t i = s->objectCount; i >= 1; --i) {
        if (i > s->topFrame->capacity || s->topFrame->entries()[i - 1].object != object)
            continue;
        if (!asGiven)
            return 0;  // already recorded: the caller stores no second step
        // The larger of the two type ids wins, so asking again with a smaller one changes nothing.
        int16_t t = s->objects[i].typeId > typeId ? s->objects[i].typeId : typeId;
        if (t != s->objects[i].typeId) {
            PropagateGivenType(*s, i, t, 0);
            InvalidateStepList(s);
        }
        return i;
    }
    if (asGiven && s->hasLoop) {
        RecordingStoppedByLoop = true;
        CaptureScriptAttributes(s);
        StopScript(s, 0);
        return 0;
    }
    // Slots for records and room in the frame are tested separately, because the frame has its own
    // capacity.
    if ((s->freeObjectSlots <= 0 || s->topFrame->capacity <= s->objectCount) && !GrowObjects(*s)) {
        StopRecordingForMemory(s);
        return 0;
    }
    int16_t n = static_cast<int16_t>(s->objectCount + 1);
    // The reference is taken only after a possible growth, which replaces the array.
    ScriptObjectRecord& r = s->objects[n];
    r = ScriptObjectRecord{};
    r.label = object->label;
    r.fixedLabel = object->keepLabel;
    r.isGiven = asGiven ? 1 : 0;
    r.typeId = typeId;
    r.style = 0xFF;
    s->topFrame->entries()[n - 1].object = object;
    s->objectCount = n;
    --s->freeObjectSlots;
    if (asGiven) {
        s->stepsHeaderLine = s->stepsHeaderLine < 3 ? int16_t{4} : static_cast<int16_t>(s->stepsHeaderLine + 1);
        InvalidateStepList(s);
    }
    return n;
}

// Takes over the step in every case: it is stored, or freed if there is no recording or no room.
// Callers must not free or use it afterwards, and may pass the result of a failed NewScriptStep
// straight on.
Script* RecordScriptStepTo(ScriptStep* step)
{
    Script* s = RecordingScript();
    if (!s) {
        FreeScriptStep(step);
        return nullptr;
    }
    // A new step makes the undone ones unreachable, and their slots are needed, since it goes
    // right behind stepCount.
    DiscardRedoSteps(s);
    MarkWindowObjectModified(s->window);
    if (!step) {
        // Only a step that memory could not hold arrives empty.
        StopRecordingForMemory(s);
        return s;
    }
    if ((s->freeStepSlots <= 0 || s->stepCount >= s->stepCapacity) && !GrowSteps(*s)) {
        FreeScriptStep(step);
        StopRecordingForMemory(s);
        return s;
    }
    ++s->stepCount;
    s->keptSteps = s->stepCount;
    --s->freeStepSlots;
    s->steps[s->stepCount] = step;
    if (s->stepCount == 1) {
        s->buttonDisabled[2] = 0;
        if (s->dravel)
            s->dravel->recordingStartUndo = s->dravel->undoList;
    }
    InvalidateStepList(s);
    // The limit is tested after the step is stored, so the script ends with a complete step.
    if (s->objectCount >= kScriptObjectLimit) {
        CaptureScriptAttributes(s);
        StopScript(s, 0);
        ShowErrorMessage(57);
    }
    return s;
}

// Up to five references can be given here; those beyond stay 0 for the caller to fill in. A count
// of 0 is a valid step without references, a negative one gives null.
ScriptStep* NewScriptStep(uint8_t kind, int16_t count, int16_t ref1, int16_t ref2, int16_t ref3, int16_t ref4,
                          int16_t ref5)
{
    if (count < 0)
        return nullptr;
    size_t bytes = sizeof(ScriptStep) + sizeof(int16_t) * static_cast<size_t>(count);
    void* p = nullptr;
    if (!AllocMemorySized(p, bytes))
        return nullptr;
    std::memset(p, 0, bytes);
    auto* step = new (p) ScriptStep();
    step->kind = kind;
    // The length comes from count alone and not from the size of the block: three references give
    // 13.
    step->length = 7 + 2 * count;
    step->count = count;
    const int16_t refs[5] = {ref1, ref2, ref3, ref4, ref5};
    for (int i = 0; i < count && i < 5; ++i)
        step->refs()[i] = refs[i];
    return step;
}

void FreeScriptStep(ScriptStep* step)
{
    if (step)
        FreeMemory(step);
}

void RecordScriptStep(ScriptStep* step) { RecordScriptStepTo(step); }

int16_t StopScript(Script* s, int16_t position)
{
    if (!s || !s->dravel)
        return 0;
    if (s->topFrame)
        s->topFrame->position = position;
    s->mode = smIdle;
    // With a position the script is only paused and keeps its drawing, frames and loop depth. With
    // 0 everything tied to the drawing is released.
    if (position != 0) {
        s->buttonDisabled[5] = 0;
    } else {
        InvalidateStepList(s);
        // Frames of deeper loops are freed from the top down. The lowest one stays with the
        // script, at position 0, for the next playback.
        for (int16_t d = s->loopDepth; d > 0 && s->topFrame && s->topFrame->below; --d) {
            MatchFrame* f = s->topFrame;
            s->topFrame = f->below;
            s->topFrame->position = 0;
            FreeMemory(f);
        }
        s->loopDepth = 0;
        Dravel* d = s->dravel;
        if (d->recordingScript == s) {
            DiscardRedoSteps(s);
            d->recordingScript = nullptr;
        } else if (d->stepScript == s) {
            d->stepScript = nullptr;
        }
        // From here on the script has no drawing, so a second call returns at once and callers
        // can't reach the drawing through it.
        s->dravel = nullptr;
        bool empty = s->stepCount == 0;
        s->buttonDisabled[1] = s->buttonDisabled[2] = s->buttonDisabled[3] = empty ? 1 : 0;
        s->buttonDisabled[5] = 1;
    }
    if (s->stepCount > 0)
        s->buttonDisabled[4] = 1;  // a script with steps is not recorded into again
    return 0;
}

bool GetStepReferenceRange(const ScriptStep* step, uint8_t includeNoOutput, int16_t& first, int16_t& last)
{
    first = 1;
    last = 0;
    if (!step)
        return false;
    StepKindRow row = StepKindAt(step->kind);
    first = row.firstRef;
    // A firstRef of -1 marks kinds whose range depends on the step's own count. Kind 20 with count
    // 4 gives references 2 to 4; kind 24 gives 3 to 5, one past count.
    if (first == -1) {
        switch (step->kind) {
        case 5:
        case 30: first = 1, last = step->count; break;
        case 20:
        case 28: first = 2, last = step->count; break;
        case 24: first = 3, last = static_cast<int16_t>(step->count + 1); break;
        default: first = 1, last = 0; break;
        }
    } else {
        last = row.lastRef;
    }
    if (first > last)
        return false;
    // The range is already filled in here, so a caller that gets false for such a kind still finds
    // it in first and last.
    if (row.flags & skfNoOutput)
        return includeNoOutput != 0;
    return true;
}

void RecordTransformStep(GeoObject* image)
{
    auto data = res::FindRcdata(146);
    if (!image || !data)
        return;
    size_t rows = data->size() / kTransformRowBytes;
    const uint8_t* row = nullptr;
    for (size_t r = 0; r < rows && !row; ++r)
        if (data->data()[r * kTransformRowBytes] == image->construction && Word(data->data() + r * kTransformRowBytes + 4) > 0)
            row = data->data() + r * kTransformRowBytes;
    if (!row)
        return;
    int16_t count = Word(row + 4);
    // Fewer than two references would leave out the image or its pre-image, and more than seven
    // would not fit into words.
    if (count < 2 || count > 7)
        return;
    int16_t words[7] = {};
    // The pre-image is recorded before the image, so its record exists when the image takes over
    // the type stored there. If the image is known already its index comes back as 0, and no step
    // is made.
    words[1] = RecordScriptObject(GetNthParent(image, 1), 1, tiGeometric);
    Script* s = RecordingScript();
    int16_t preImageType = s && words[1] >= 1 ? s->objects[words[1]].typeId : int16_t{tiGeometric};
    words[0] = words[1] > 0 ? RecordScriptObject(image, 0, preImageType) : 0;
    bool ok = words[0] > 0 && words[1] > 0;
    for (int w = 2; w < count && ok; ++w) {
        int16_t typeId = Word(row + 6 + 4 * (w - 2));
        int16_t source = Word(row + 8 + 4 * (w - 2));
        // A negative source takes a number from the image instead of recording a parent: -1 and -2
        // are the first and second word of param1, -3 and -4 those of param2.
        if (source < 0) {
            const ObjectParam& param = source >= -2 ? image->param1 : image->param2;
            words[w] = param.words[(source == -2 || source == -4) ? 1 : 0];
        } else {
            words[w] = RecordScriptObject(GetNthParent(image, source), 1, typeId);
            ok = words[w] > 0;
        }
    }
    if (!ok)
        return;
    // The constructor call carries five references and the loop adds the sixth and seventh. A null
    // step is still passed on, so that RecordScriptStepTo reports the lack of memory.
    ScriptStep* step = NewScriptStep(row[2], count, words[0], words[1], words[2], words[3], words[4]);
    if (step)
        for (int w = 5; w < count; ++w)
            step->refs()[w] = words[w];
    RecordScriptStepTo(step);
}

void InstallRecordingHooks()
{
    GetCommandRecordingHooks().recordStep = [](uint8_t kind, const int16_t* words, int16_t count) {
        ScriptStep* step = NewScriptStep(kind, count);
        if (step)
            for (int16_t i = 0; i < count; ++i)
                step->refs()[i] = words[i];
        RecordScriptStepTo(step);
    };
    GetCommandRecordingHooks().recordMeasureStep = [](const int16_t* words, int16_t wordCount, int16_t count) {
        ScriptStep* step = NewScriptStep(skMeasure, wordCount);
        if (step) {
            for (int16_t i = 0; i < wordCount; ++i)
                step->refs()[i] = words[i];
            // The block holds wordCount references, while count may be set to another value
            // afterwards. The length keeps the value worked out from wordCount.
            step->count = count;
        }
        RecordScriptStepTo(step);
    };
    GetCommandRecordingHooks().recordTransformStep = RecordTransformStep;
    ConstructionHooks& h = GetConstructionHooks();
    h.recordScriptObject = RecordScriptObject;
    h.recordScriptStep = [](uint8_t kind, int16_t count, int16_t r1, int16_t r2, int16_t r3, int16_t r4) {
        RecordScriptStepTo(NewScriptStep(kind, count, r1, r2, r3, r4));
    };
}

} // namespace vistrel
