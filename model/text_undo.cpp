/*
 * Records label, text style, measurement text and table header changes for undo, and swaps them
 * back. Between BeginTextChange and EndTextChange, NoteTextChange copies each object's state into
 * one byte buffer; the outermost End drops the entries that still match their objects and packs
 * the rest into an undo record. SwapTextSnapshots exchanges a record's entries with the objects'
 * present state, so the same record serves undo and redo. Entries have variable length and are
 * walked by the byte count in their heads.
 */
#include "model/text_undo.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "model/dravel.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "model/render_hooks.h"
#include "model/undo_engine.h"

namespace vistrel {

namespace {

// One object's state. The measurement texts and the table headers follow the
// head when the object has them; every entry is a multiple of 8 bytes long,
// so the next head is aligned.
struct StateHead {
    // The entry refers to the object by address and does not own it, so the object must outlive
    // the entry.
    GeoObject* object = nullptr;
    // Length of the whole entry including the optional parts; ForEachState steps by it.
    uint32_t bytes = 0;
    // Set for an object noted as a consequence of the change: it is restored like the others but
    // not selected afterwards, and it names the record's type only when no other object changed.
    uint8_t derived = 0;
    uint8_t keepLabel = 0;
    uint8_t labelShown = 0;
    uint8_t hasMeasureTexts = 0;
    int16_t headerCount = 0;
    ObjectLabel label;
    TextStyle textStyle;
    RECT bounds{};
};

struct MeasureTexts {
    char nameText[kMeasureNameMax + 1];
    char labelText[kMeasureLabelMax + 1];
    char suffixText[kMeasureLabelMax + 1];
    uint8_t nameIsAutomatic;
    uint8_t showUnits;
};

constexpr size_t kAlign = 8;
// Rounds up to a multiple of 8: 13 gives (13 + 7) / 8 * 8 = 16, while 16 stays 16 and 0 stays 0.
constexpr size_t Aligned(size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }

bool HasMeasureTexts(const GeoObject* o) { return o->kind == okText && AsText(o)->isMeasurement; }
// A table has at most 15 values; a damaged count keeps no more.
constexpr int16_t kMostHeaders = 15;
int16_t HeaderCount(const GeoObject* o)
{
    return o->kind == okTable ? std::clamp<int16_t>(AsTable(o)->columnCount, 0, kMostHeaders) : int16_t{0};
}

// Upper bound of one entry, which sizes the stack buffer in SwapTextSnapshots. A new optional part
// must be added here as well as in StateBytes.
constexpr size_t kMostStateBytes =
    Aligned(sizeof(StateHead)) + Aligned(sizeof(MeasureTexts)) + Aligned(kMostHeaders * kTableHeaderSize);

// Measures the object as it is now, so the result can differ from the length in an older entry,
// for instance after a table gained columns.
size_t StateBytes(const GeoObject* o)
{
    size_t n = Aligned(sizeof(StateHead));
    if (HasMeasureTexts(o))
        n += Aligned(sizeof(MeasureTexts));
    return n + Aligned(static_cast<size_t>(HeaderCount(o)) * kTableHeaderSize);
}

uint8_t* MeasurePart(uint8_t* state) { return state + Aligned(sizeof(StateHead)); }
// The headers move up when there are no measurement texts, so the position depends on the entry's
// own head and not on the object's present kind.
uint8_t* HeaderPart(uint8_t* state, const StateHead& head)
{
    return MeasurePart(state) + (head.hasMeasureTexts ? Aligned(sizeof(MeasureTexts)) : 0);
}

// Copies at most capacity - 1 characters and fills the rest with zeros, so the result is always
// terminated. With capacity 8, "abc" gives three characters and five zeros. Capacity must be at
// least 1.
void CopyText(char* dest, const char* source, size_t capacity)
{
    const size_t n = strnlen(source, capacity - 1);
    std::memcpy(dest, source, n);
    std::memset(dest + n, 0, capacity - n);
}

// Writes obj's state at `at` (StateBytes(obj) bytes).
void WriteState(GeoObject* o, bool derived, uint8_t* at)
{
    // Clears the gaps that alignment leaves between the parts.
    std::memset(at, 0, StateBytes(o));
    StateHead head;
    head.object = o;
    head.bytes = static_cast<uint32_t>(StateBytes(o));
    head.derived = derived ? 1 : 0;
    head.keepLabel = o->keepLabel;
    head.labelShown = o->labelShown;
    head.hasMeasureTexts = HasMeasureTexts(o) ? 1 : 0;
    head.headerCount = HeaderCount(o);
    head.label = o->label;
    head.textStyle = o->textStyle;
    head.bounds = o->bounds;
    std::memcpy(at, &head, sizeof head);
    if (head.hasMeasureTexts) {
        const Measurement* m = AsMeasurement(o);
        MeasureTexts texts{};
        CopyText(texts.nameText, m->nameText, sizeof texts.nameText);
        CopyText(texts.labelText, m->labelText, sizeof texts.labelText);
        CopyText(texts.suffixText, m->suffixText, sizeof texts.suffixText);
        texts.nameIsAutomatic = m->nameIsAutomatic;
        // Only a calculation has this flag; other measurements store 0, and ApplyState and
        // Unchanged skip it for them.
        texts.showUnits = IsCalculation(o) ? AsCalculation(o)->unit.hasUnit : uint8_t{0};
        std::memcpy(MeasurePart(at), &texts, sizeof texts);
    }
    if (head.headerCount > 0)
        std::memcpy(HeaderPart(at, head), TableHeader(AsTable(o), 0),
                    static_cast<size_t>(head.headerCount) * kTableHeaderSize);
}

StateHead ReadHead(const uint8_t* at)
{
    StateHead head;
    std::memcpy(&head, at, sizeof head);
    return head;
}

// Puts the state at `at` into its object.
void ApplyState(const uint8_t* at)
{
    const StateHead head = ReadHead(at);
    GeoObject* o = head.object;
    o->keepLabel = head.keepLabel;
    o->labelShown = head.labelShown;
    o->label = head.label;
    o->textStyle = head.textStyle;
    o->bounds = head.bounds;
    uint8_t* bytes = const_cast<uint8_t*>(at);
    if (head.hasMeasureTexts && HasMeasureTexts(o)) {
        MeasureTexts texts;
        std::memcpy(&texts, MeasurePart(bytes), sizeof texts);
        Measurement* m = AsMeasurement(o);
        CopyText(m->nameText, texts.nameText, sizeof m->nameText);
        CopyText(m->labelText, texts.labelText, sizeof m->labelText);
        CopyText(m->suffixText, texts.suffixText, sizeof m->suffixText);
        m->nameIsAutomatic = texts.nameIsAutomatic;
        if (IsCalculation(o))
            AsCalculation(o)->unit.hasUnit = texts.showUnits;
    }
    // Takes the smaller count, so a table that now has fewer columns is not written past its last
    // header.
    const int16_t headers = std::min(head.headerCount, HeaderCount(o));
    if (headers > 0)
        std::memcpy(TableHeader(AsTable(o), 0), HeaderPart(bytes, head), static_cast<size_t>(headers) * kTableHeaderSize);
}

// Compares the texts as strings bounded by their arrays, so bytes left over behind a terminator do
// not count as a change.
bool SameLabel(const ObjectLabel& a, const ObjectLabel& b)
{
    return strncmp(a.text, b.text, sizeof a.text) == 0 && strncmp(a.markup, b.markup, sizeof a.markup) == 0 &&
           a.subscriptPos == b.subscriptPos && a.hasSubscript == b.hasSubscript;
}

// Whether the object still has the state noted at `at`.
bool Unchanged(const uint8_t* at)
{
    const StateHead head = ReadHead(at);
    const GeoObject* o = head.object;
    // Differing header counts or text parts end the test here, before the comparisons below rely
    // on both sides having the same layout.
    if (o->keepLabel != head.keepLabel || o->labelShown != head.labelShown || !SameLabel(o->label, head.label) ||
        !(o->textStyle == head.textStyle) || std::memcmp(&o->bounds, &head.bounds, sizeof head.bounds) != 0 ||
        HeaderCount(o) != head.headerCount || HasMeasureTexts(o) != (head.hasMeasureTexts != 0))
        return false;
    uint8_t* bytes = const_cast<uint8_t*>(at);
    if (head.hasMeasureTexts) {
        MeasureTexts texts;
        std::memcpy(&texts, MeasurePart(bytes), sizeof texts);
        const Measurement* m = AsMeasurement(o);
        if (std::strcmp(texts.nameText, m->nameText) != 0 || std::strcmp(texts.labelText, m->labelText) != 0 ||
            std::strcmp(texts.suffixText, m->suffixText) != 0 || texts.nameIsAutomatic != m->nameIsAutomatic ||
            (IsCalculation(o) && texts.showUnits != AsCalculation(o)->unit.hasUnit))
            return false;
    }
    return head.headerCount == 0 || std::memcmp(HeaderPart(bytes, head), TableHeader(AsTable(const_cast<GeoObject*>(o)), 0),
                                                static_cast<size_t>(head.headerCount) * kTableHeaderSize) == 0;
}

// Passes f a copy of the head and steps by that copy, so f may overwrite the entry in place. A
// length smaller than a head ends the walk, since a zero length would otherwise loop forever.
template <typename F>
void ForEachState(uint8_t* first, size_t bytes, F f)
{
    for (size_t at = 0; at + sizeof(StateHead) <= bytes;) {
        const StateHead head = ReadHead(first + at);
        if (head.bytes < sizeof(StateHead))
            return;
        f(first + at, head);
        at += head.bytes;
    }
}

// The change being made: the states noted so far.
struct OpenChange {
    // Nesting level of Begin calls; only the outermost pair opens and closes the change.
    int depth = 0;
    uint8_t action = 0;
    bool failed = false;
    Dravel* dravel = nullptr;
    std::vector<uint8_t> states;
    // Objects already in states, searched to keep one entry per object.
    std::vector<GeoObject*> noted;
};
OpenChange Change;

// Leaves depth alone, because Begin calls this after raising it.
void Forget()
{
    Change.states.clear();
    Change.noted.clear();
    Change.failed = false;
    Change.dravel = nullptr;
}

// The object's texts and box made again from its restored state.
void LayOutAgain(GeoObject* o)
{
    // Measurements must be tested before plain texts, as they are of kind okText too. Their value
    // text is recomputed before the caption is laid out from it.
    if (HasMeasureTexts(o)) {
        undohooks::UpdateMeasurementValue(o, 1, 1);
        undohooks::MeasureCaption(o);
    } else if (o->kind == okText) {
        undohooks::MeasureCaption(o);
    } else if (o->kind == okTable) {
        undohooks::LayoutTable(o);
    } else {
        render::MeasureLabel(o);
    }
}

} // namespace

void BeginTextChange(uint8_t action)
{
    // An inner Begin only raises the depth: its action is ignored and its notes join the outer
    // change. Each Begin needs one matching End or Drop.
    if (Change.depth++ > 0)
        return;
    Forget();
    Change.action = action;
    Change.dravel = CurrentDravel;
}

// Call this before altering the object, since the state is read here. The first note wins: a later
// one for the same object is ignored, including its derived flag.
void NoteTextChange(GeoObject* obj, bool derived)
{
    if (Change.depth == 0 || Change.failed || !obj || !UndoRecording || CurrentDravel != Change.dravel)
        return;
    for (GeoObject* o : Change.noted)
        if (o == obj)
            return;
    try {
        const size_t at = Change.states.size();
        Change.states.resize(at + StateBytes(obj));
        WriteState(obj, derived, Change.states.data() + at);
        Change.noted.push_back(obj);
    } catch (const std::bad_alloc&) {
        // Without room for the states the change is made without a record.
        Change.failed = true;
    }
}

void DropTextChange()
{
    // An inner Drop only lowers the depth and keeps the notes for the outer change; the outermost
    // one discards them all.
    if (Change.depth > 0 && --Change.depth == 0)
        Forget();
}

void EndTextChange()
{
    // The zero test comes first, so an End without a Begin cannot push the depth below zero.
    if (Change.depth == 0 || --Change.depth > 0)
        return;
    if (Change.failed || !UndoRecording || !CurrentDravel || CurrentDravel != Change.dravel) {
        Forget();
        return;
    }
    // The first pass counts what changed and the second copies it. Both use the same Unchanged
    // test, so the copies fill exactly the bytes allocated.
    size_t bytes = 0;
    int32_t count = 0;
    ForEachState(Change.states.data(), Change.states.size(), [&](const uint8_t* at, const StateHead& head) {
        if (!Unchanged(at)) {
            bytes += head.bytes;
            ++count;
        }
    });
    if (count == 0) {
        Forget();
        return;
    }
    // Computed in 64 bits and then capped at INT32_MAX, so a large count cannot overflow. Three
    // changed objects give kUndoHeadSize + 12.
    const int64_t size = kUndoHeadSize + 4 * static_cast<int64_t>(count);
    UndoRecord* record = AllocUndoRecord(Change.action, static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX)), bytes);
    if (!record) {
        Forget();
        return;
    }
    uint8_t* out = record->entryBytes();
    // Two tallies of the type: one over directly changed objects, one over all. The second is used
    // when the first finds no common type.
    int16_t common = kNoCommonType, commonOfAll = kNoCommonType;
    uint8_t plural = 0, pluralOfAll = 0;
    ForEachState(Change.states.data(), Change.states.size(), [&](const uint8_t* at, const StateHead& head) {
        if (Unchanged(at))
            return;
        std::memcpy(out, at, head.bytes);
        out += head.bytes;
        MergeCommonType(head.object, commonOfAll, pluralOfAll);
        if (!head.derived)
            MergeCommonType(head.object, common, plural);
    });
    record->count = count;
    record->commonType = common != kNoCommonType ? common : commonOfAll;
    record->plural = common != kNoCommonType ? plural : pluralOfAll;
    Forget();
    PushUndoRecord(record);
}

void ForEachTextSnapshot(const UndoRecord* record, const std::function<void(GeoObject*)>& f)
{
    if (!record)
        return;
    const size_t bytes = record->blockBytes - sizeof(UndoRecord);
    // The cast only satisfies the shared walker; the callback does not write to the record.
    // Derived objects are reported too.
    ForEachState(const_cast<uint8_t*>(record->entryBytes()), bytes,
                 [&](const uint8_t*, const StateHead& head) { f(head.object); });
}

void SwapTextSnapshots(UndoRecord* record)
{
    // CurrentDravel must be set, as it is dereferenced without a test.
    Dravel& d = *CurrentDravel;
    RECT area = kEmptyArea;
    const size_t bytes = record->blockBytes - sizeof(UndoRecord);
    ForEachState(record->entryBytes(), bytes, [&](uint8_t* at, const StateHead& head) {
        GeoObject* o = head.object;
        // An entry is exchanged in place, so the object's state must still have the same length;
        // otherwise both are left as they are.
        if (StateBytes(o) != head.bytes || head.bytes > kMostStateBytes)
            return;
        // Adds the old extent before the swap, so that what the object covered until now is erased
        // too.
        GrowAreaByObject(area, o);
        alignas(kAlign) uint8_t current[kMostStateBytes];
        // The present state goes to a buffer first, because applying the entry overwrites the
        // object while the entry is still needed as the source.
        WriteState(o, head.derived != 0, current);
        ApplyState(at);
        std::memcpy(at, current, head.bytes);
        // Runs after the entry has been rewritten, so the new layout does not alter the saved
        // state.
        LayOutAgain(o);
        if (o->defined && !o->hidden)
            GrowAreaByObject(area, o);
    });
    WidenArea(area, 5);
    RECT shown;
    // The intersection serves only as a test; the whole widened area is erased and redrawn.
    if (IntersectArea(area, d.visibleRect, shown)) {
        undohooks::EraseRect(area);
        undohooks::RedrawObjectsInRect(area, true);
    }
    SelectionChanged = 1;
    // The swap kept each derived flag, so this second walk selects the same directly changed
    // objects on undo and redo, leaving out hidden ones.
    ForEachState(record->entryBytes(), bytes, [&](const uint8_t*, const StateHead& head) {
        if (!head.derived && !head.object->hidden)
            SelectIfDefined(head.object);
    });
}

} // namespace vistrel
