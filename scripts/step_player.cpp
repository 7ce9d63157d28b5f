// The frame of every played step: the recorded look of the object to be
// made, the checks of the kind's table, the action, and the new object's
// entry in the match frame.
#include "scripts/step_player.h"

#include <algorithm>
#include <string>

#include "commands/commands_services.h"
#include "commands/construct_commands.h"
#include "geometry/intersection_objects.h"
#include "model/dravel.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "model/services_hooks.h"
#include "model/shell_hooks.h"
#include "model/undo_records.h"
#include "render/object_names.h"
#include "scripts/step_actions.h"
#include "scripts/step_texts.h"

namespace vistrel {

VISTREL_SERVICE_TABLE(StepPlayerServices, GetStepPlayerServices)

namespace {

// These numbers are resource ids. Refuse and the distinct check use them with the message
// parameters set just before the dialog opens.
constexpr int32_t kDistinctTitle = 1630;
constexpr int32_t kDistinctText = 1631;
constexpr uint16_t kDistinctFlags = 0x3020;
constexpr int32_t kDimensionWords = 3430;  // 3430 + index - 1: angle, distance, ratio

// The display state a step changes while it plays, put back afterwards.
class RecordedLook {
public:
    // Sets up the globals that object creation reads, from the record of word 1. A measuring step
    // takes only the hidden state and the fixed label. A step without a record, a selection step,
    // or any other step whose recorded style is 0xFF changes nothing here.
    void Apply(const StepPlay& p)
    {
        const ScriptObjectRecord* r = p.record;
        if (!r || p.step.kind == skSelectObjects)
            return;
        if (p.step.kind == skMeasure) {
            NewObjectsHidden = r->hidden;
            if (r->fixedLabel)
                PendingLabel = r->label;
            return;
        }
        if (r->style == 0xFF || !CurrentDravel)
            return;
        // Set before the old values are saved, and only on this path. The destructor then never
        // writes the zero defaults of the saved fields into the drawing when Apply returned early.
        active_ = true;
        forceLabels_ = ForceLabelsShown;
        style_ = CurrentDravel->newObjectStyle;
        weight_ = CurrentDravel->newLineWeight;
        prefs_ = GetServiceHooks().newObjectPreferences;
        // markB wins over thick: a record with both set is drawn dashed.
        CurrentDravel->newLineWeight = r->markB ? lwDashed : r->thick ? lwThick : lwThin;
        CurrentDravel->newObjectStyle = r->style;
        ForceLabelsShown = r->labelShown;
        // The recorded label state alone decides: the automatic label
        // preferences are off while the step plays.
        NewObjectPreferences quiet = services::GetNewObjectPreferences();
        quiet.autoShowPointLabels = quiet.autoShowStraightLabels = quiet.autoShowCircleLabels = 0;
        // The lambda holds its own copy of quiet, so the hook stays valid after Apply returns. The
        // destructor puts the previous hook back.
        GetServiceHooks().newObjectPreferences = [quiet] { return quiet; };
        NewObjectsHidden = r->hidden;
        if (r->fixedLabel)
            PendingLabel = r->label;
    }
    // Runs whether the step succeeds or fails. The hidden flag and the pending label are cleared
    // even when active_ is false, because the measuring path sets them without saving anything; a
    // label left pending could otherwise reach a later object.
    ~RecordedLook()
    {
        if (active_) {
            ForceLabelsShown = forceLabels_;
            if (CurrentDravel) {
                CurrentDravel->newObjectStyle = style_;
                CurrentDravel->newLineWeight = weight_;
            }
            GetServiceHooks().newObjectPreferences = prefs_;
        }
        NewObjectsHidden = 0;
        PendingLabel = ObjectLabel{};
    }

private:
    bool active_ = false;
    uint8_t forceLabels_ = 0;
    uint8_t style_ = 0;
    uint8_t weight_ = 0;
    Service<NewObjectPreferences()> prefs_{"newObjectPreferences"};
};

// The user's marks survive a step that places its parameters in them.
class SavedMarks {
public:
    // The drawing is tested again in the destructor, since CurrentDravel is a global that the step
    // in between could change.
    explicit SavedMarks(bool active) : active_(active && CurrentDravel)
    {
        if (active_)
            marks_ = CurrentDravel->marks;
    }
    ~SavedMarks()
    {
        if (active_ && CurrentDravel)
            CurrentDravel->marks = marks_;
    }

private:
    bool active_;
    std::array<GeoObject*, kMarkSlotCount> marks_{};
};

// Relies on the order of StepWord: None, Out, Flag and Real come before Geometric and name no
// drawing object to check. A new plain word kind must go before Geometric, a new object class
// after it.
bool IsObjectClass(StepWord w) { return w >= StepWord::Geometric; }

// Needs a non-null, really created object, because it reads the kind at once. Angle, Distance and
// Ratio are only tested for being measurements here; their units are left to CheckDimensions,
// where the user may choose to go on.
bool Fits(const GeoObject* o, StepWord w)
{
    const uint8_t k = o->kind;
    switch (w) {
    case StepWord::Geometric:
        return k == okPoint || k == okStraight || k == okAxis || k == okCircle || k == okInterior || k == okArc ||
               k == okArcInterior || k == okPointLocus || k == okCurveLocus;
    case StepWord::Point: return k == okPoint;
    case StepWord::Straight: return k == okStraight || k == okAxis;
    case StepWord::Segment: return k == okStraight && AsStraight(o)->straightKind == strSegment;
    case StepWord::Circle: return k == okCircle;
    case StepWord::Curve: return k == okCircle || k == okArc;
    case StepWord::ArcPath: return k == okArc || k == okArcInterior;
    case StepWord::Arc: return k == okArc;
    case StepWord::Polygon: return k == okInterior && !AsInterior(o)->isCircle;
    case StepWord::PointLocus: return k == okPointLocus;
    case StepWord::Measurement:
    case StepWord::Angle:
    case StepWord::Distance:
    case StepWord::Ratio: return IsMeasurementText(o);
    default: return true;
    }
}

std::string RecordLabel(const StepPlay& p, int k)
{
    const int16_t i = p.Word(k);
    return i >= 1 && i <= p.script.objectCount ? std::string(p.script.objects[i].label.text) : std::string();
}

// A refusal that ends the playback: a message, or a beep for the script tool.
void Refuse(const StepPlay& p, int32_t textId)
{
    // The script tool must not open a dialog, so it only beeps. Both paths end with position 0, so
    // a caller has to read the position for its message parameters before calling this.
    if (p.toolMode) {
        services::Beep();
    } else {
        MessageDialog(shell::ActiveWindow(), kStepRefusedTitle, textId, mbOk | MessageIcon(1), 0, 0);
        InvalidateStepList(&p.script);
    }
    p.EndPlayback();
}

// Runs before the other checks, which rely on the objects it has found. Word k uses table entry k
// - 1 up to word 7, and rest from word 8 on.
bool CheckWords(const StepPlay& p)
{
    // A measuring step stores one word more than its count: with count 3, words 1 to 4 are
    // checked.
    const int last = p.step.kind == skMeasure ? p.step.count + 1 : p.step.count;
    for (int k = 1; k <= last; ++k) {
        const StepWord w = k <= 7 ? p.action.words[static_cast<size_t>(k - 1)] : p.action.rest;
        if (w == StepWord::Out && !p.Entry(k))
            return false;  // a damaged step names no script object
        if (IsObjectClass(w) && !CheckWordObject(p, k, w))
            return false;
    }
    return true;
}

bool CheckDistinct(const StepPlay& p, int i, int j)
{
    // Objects are compared by address, so two different script objects matched to the same drawing
    // object are refused. Two words without an object would both give nullptr and count as equal,
    // which is why CheckWords goes first.
    GeoObject* a = p.Obj(i);
    if (a != p.Obj(j))
        return true;
    if (!p.toolMode) {
        SetMessageParams(IntToText(p.Position()), RecordLabel(p, i), RecordLabel(p, j), GetObjectLabel(a));
        MessageDialog(shell::ActiveWindow(), kDistinctTitle, kDistinctText, kDistinctFlags, 0, 0);
        InvalidateStepList(&p.script);
    }
    p.EndPlayback();
    return false;
}

// A zero in the first place means no rule, and a zero in the third means a single pair. With {2,
// 3, 4} the pairs are tried as 2-3, 2-4 and 3-4, and only one message appears.
bool CheckDistinctWords(const StepPlay& p)
{
    const auto& d = p.action.distinct;
    if (d[0] == 0)
        return true;
    if (d[2] == 0)
        return CheckDistinct(p, d[0], d[1]);
    // The first pair that names one object is the one reported.
    if (p.Obj(d[0]) == p.Obj(d[1]))
        return CheckDistinct(p, d[0], d[1]);
    if (p.Obj(d[0]) == p.Obj(d[2]))
        return CheckDistinct(p, d[0], d[2]);
    return CheckDistinct(p, d[1], d[2]);
}

// Compares the powers of length and angle: an angle needs 0 and 1, a distance 1 and 0, a ratio 0
// and 0. The text index picks the word for the message, so index 2 gives resource 3431.
bool CheckMeasureDimension(const StepPlay& p, int k, int16_t lengthPower, int16_t anglePower, int textIndex)
{
    GeoObject* m = p.Obj(k);
    UnitDimension dim;
    GetMeasureDimension(m, dim);
    if (dim.lengthPower == lengthPower && dim.anglePower == anglePower)
        return true;
    // In the script tool a wrong dimension is no refusal: it beeps and the step goes on with the
    // value as it is.
    if (p.toolMode) {
        services::Beep();
        return true;
    }
    SetMessageParams(GetObjectLabel(m), ResString(kDimensionWords + textIndex - 1), IntToText(p.Position()),
                     std::string());
    // Without an installed dialog nobody can choose to continue, so the step fails and playback
    // ends.
    auto& dialog = GetStepPlayerServices().runTextDialog;
    if (dialog && dialog(kDimensionDialog, kDimensionHelpContext) == 1)
        return true;  // Continue: the value is used in the current units
    p.EndPlayback();
    return false;
}

bool CheckDimensions(const StepPlay& p)
{
    for (int k = 1; k <= 7 && k <= p.step.count; ++k) {
        bool ok = true;
        switch (p.action.words[static_cast<size_t>(k - 1)]) {
        case StepWord::Angle: ok = CheckMeasureDimension(p, k, 0, 1, 1); break;
        case StepWord::Distance: ok = CheckMeasureDimension(p, k, 1, 0, 2); break;
        case StepWord::Ratio: ok = CheckMeasureDimension(p, k, 0, 0, 3); break;
        default: break;
        }
        if (!ok)
            return false;
    }
    return true;
}

// The match frame can hold marker pointers in place of objects. They must be sorted out by address
// before anything reads the object's fields.
bool IsMadeObject(const GeoObject* o)
{
    return o && o != FailedCreationMark && o != DeclinedMark && o != DeclinedConstruction();
}

} // namespace

bool CheckWordObject(const StepPlay& p, int k, StepWord w)
{
    GeoObject* o = p.Obj(k);
    if (o && Fits(o, w))
        return true;
    SetMessageParams(IntToText(p.Position()), ScriptObjectName(p.script, p.Word(k)));
    Refuse(p, o ? kStepWrongTypeText : kStepMissingObjectText);
    return false;
}

// Script objects are numbered from 1 while frame entries start at 0, so object 3 is entries()[2].
// Both limits are needed: the script's object count and the capacity of this frame.
MatchEntry* StepPlay::Entry(int k) const
{
    const int16_t i = Word(k);
    if (i < 1 || i > script.objectCount || !script.topFrame || i > script.topFrame->capacity)
        return nullptr;
    return &script.topFrame->entries()[i - 1];
}

GeoObject* StepPlay::Obj(int k) const
{
    MatchEntry* e = Entry(k);
    return e && IsMadeObject(e->object) ? e->object : nullptr;
}

void StepPlay::Store(GeoObject* made, bool reversed)
{
    MatchEntry* e = Entry(1);
    if (!e || !record || !made)
        return;
    // Tells PlayScriptStep that the action has stored its own result, so that it does not store
    // p.out over it with reversed set to false.
    stored = true;
    e->object = made;
    made->keepLabel = record->fixedLabel;
    if (!record->traced)
        made->traced = 0;
    else
        made->traced = made->kind == okPoint && !record->markB ? 1 : 3;
    // Bit 0 of the flags is the orientation. It is copied from the entry of the referenced word,
    // or cleared when that word has no entry; the other bits stay.
    if (row.orientationRef != 0) {
        const MatchEntry* from = Entry(row.orientationRef);
        e->flags = static_cast<uint8_t>((e->flags & ~1u) | (from ? from->flags & 1u : 0u));
    }
    // Comes after the copy so that these two kinds always take the caller's value: flags 6 become
    // 7 when reversed, and 7 becomes 6 when not.
    if (step.kind == skStraight || step.kind == skArcThroughPoints)
        e->flags = static_cast<uint8_t>((e->flags & ~1u) | (reversed ? 1u : 0u));
}

// Each object has a single scratchNext link, so the words must name different objects; a repeated
// one would close the chain into a loop. Any earlier scratch chain through these objects is
// overwritten, even when a later word fails.
GeoObject* ChainOfWords(const StepPlay& p, std::initializer_list<int> words)
{
    GeoObject* head = nullptr;
    GeoObject* tail = nullptr;
    for (int k : words) {
        GeoObject* o = p.Obj(k);
        if (!o)
            return nullptr;
        o->scratchNext = nullptr;
        if (tail)
            tail->scratchNext = o;
        else
            head = o;
        tail = o;
    }
    return head;
}

void AppendEqualsSign(size_t maxLength, std::string& text)
{
    const std::string sign = ResString(2494);
    if (text.size() >= sign.size() && text.compare(text.size() - sign.size(), sign.size(), sign) == 0)
        return;
    // The limit is strict: 5 characters plus a sign of 2 fit a maxLength of 8 but not 7, and then
    // the text stays unchanged.
    if (text.size() + sign.size() < maxLength)
        text += sign;
}

int16_t StepWordsNeeded(uint8_t kind) { return StepActionOf(kind).minWords; }

bool FindStepReference(Script* script, GeoObject* obj, int16_t& step, std::string& loopText)
{
    if (!script || !obj || !script->topFrame || !script->steps)
        return false;
    const MatchFrame* frame = script->topFrame;
    // Searches from the current step onward, since steps already played no longer need the object.
    // A position of 0 starts at step 1.
    for (int16_t n = std::max<int16_t>(frame->position, 1); n <= script->stepCount; ++n) {
        const ScriptStep* s = script->steps[n];
        int16_t first = 0;
        int16_t last = 0;
        if (!s || !GetStepReferenceRange(s, 1, first, last))
            continue;
        const int32_t words = s->length > 7 ? (s->length - 7) / 2 : 0;
        for (int k = std::max<int>(first, 1); k <= last && k <= words; ++k) {
            const int16_t i = s->refs()[k - 1];
            if (i >= 1 && i <= script->objectCount && i <= frame->capacity && frame->entries()[i - 1].object == obj) {
                step = n;
                // At loop depth 2 the text is " <2>"; outside loops it is empty.
                loopText = script->loopDepth > 0 ? " <" + IntToText(script->loopDepth) + ">" : std::string();
                return true;
            }
        }
    }
    return false;
}

void ClearMatchReference(Script* script, GeoObject* obj, bool deleted)
{
    if (!script || !obj)
        return;
    // Walks every frame down the stack and does not stop at the first hit, because one object can
    // be matched in several entries. Obj gives nullptr for either replacement value, but the mark
    // keeps a deleted object apart from an entry with no match.
    for (MatchFrame* f = script->topFrame; f; f = f->below)
        for (int32_t i = 0; i < f->capacity; ++i)
            if (f->entries()[i].object == obj)
                f->entries()[i].object = deleted ? FailedCreationMark : nullptr;
}

// Finds the table entry, checks the stored words, sets the recorded look, then runs the checks and
// the action. Refusals with a message or beep also set the position to 0, while a damaged step
// just returns false and leaves it alone.
bool PlayScriptStep(ScriptStep* step, Dravel*, Script* script)
{
    if (!step || !script || !script->topFrame || !CurrentDravel)
        return false;
    const StepAction& action = StepActionOf(step->kind);
    StepPlay p{*script, *step, StepKindAt(step->kind), action};
    p.toolMode = PointerMode == pmScriptTool;
    if (!action.play)
        return false;
    if (action.available && !action.available()) {
        // The family that builds this kind is not in the program yet.
        SetMessageParams(IntToText(p.Position()), ResString(action.routineText));
        Refuse(p, kStepMissingRoutineText);
        return false;
    }
    // Guards against a step whose count promises more words than its length holds. A length of 13
    // stores (13 - 7) / 2 = 3 words, enough for an ordinary step of count 3 but not for a
    // measuring step, which needs 4.
    const int32_t needed = step->kind == skMeasure ? step->count + 1 : step->count;
    if (step->count < action.minWords || needed > p.StoredWords())
        return false;
    DeselectAll();
    const int16_t w1 = p.Word(1);
    if (step->count >= 1 && w1 >= 1 && w1 <= script->objectCount)
        p.record = &script->objects[w1];
    bool ok = false;
    {
        // The inner block makes both guards restore the drawing state before the function returns.
        RecordedLook look;
        look.Apply(p);
        if (!(script->mode == smFast || p.toolMode))
            NewObjectsHidden = 0;  // shown while playing; the driver hides them at the end
        SavedMarks marks((p.row.flags & skfUsesMarks) != 0);
        // The order matters: the later checks and the action use objects that CheckWords has
        // proved present and of the right class, and the first failure stops the rest.
        ok = CheckWords(p) && CheckDistinctWords(p) && CheckDimensions(p) && action.play(p);
        // Reached with stored still false when the action only set p.out. A kind that must give an
        // object fails if p.out is null or one of the marks.
        if (ok && (p.row.flags & skfHasOutput) && !p.stored) {
            if (IsMadeObject(p.out))
                p.Store(p.out, false);
            else
                ok = false;
        }
    }
    return ok;
}

} // namespace vistrel
