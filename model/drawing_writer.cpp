#include "model/drawing_writer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "model/dravel.h"
#include "model/drawing_file_format.h"
#include "model/drawing_file_hooks.h"
#include "model/extension_records.h"
#include "model/file_stream.h"
#include "model/geo_object.h"
#include "model/link_cells.h"
#include "model/list_walk_hints.h"
#include "model/memory.h"
#include "model/record_prefetch.h"
#include "model/messages.h"
#include "model/payload_records.h"
#include "model/result_codes.h"
#include "model/shell_hooks.h"

namespace vistrel {

namespace {

constexpr int32_t kStrUnsavedTitle = 1273;
constexpr int32_t kStrObjectNotSaved = 1274;
constexpr int32_t kStrTooManyToSave = 1275;

// The lines asked for ahead of a record written: those of the common kinds.
constexpr size_t kPrefetchedRecordBytes = sizeof(StraightObject);

bool IsWritableKind(uint8_t kind)
{
    return kind <= okPointLocus && kind != okReserved6 && kind != okReserved9;
}

int16_t Low16(int32_t number) { return static_cast<int16_t>(number & 0xFFFF); }

void StepBusyCursorWhenDue()
{
    if (static_cast<int32_t>(shell::TickCount() - static_cast<uint32_t>(BusyDueTick)) >= 0)
        StepBusyCursor();
}

void WritePointPayload(const PointObject* p, ByteWriter& w)
{
    w.F32(p->position.x);
    w.F32(p->position.y);
    w.I16(p->labelOffsetX);
    w.I16(p->labelOffsetY);
}

void WriteStraightPayload(const StraightObject* s, ByteWriter& w)
{
    w.F32(s->position.x);
    w.F32(s->position.y);
    w.F32(s->position2.x);
    w.F32(s->position2.y);
    w.F64(static_cast<double>(s->labelParameter));
    w.I16(s->labelOffsetX);
    w.I16(s->labelOffsetY);
    w.U8(0); // reserved
    w.U8(s->straightKind);
}

void WriteCirclePayload(const CircleObject* c, ByteWriter& w)
{
    w.F32(c->position.x);
    w.F32(c->position.y);
    w.F32(c->radius);
    w.F32(c->labelDirX);
    w.F32(c->labelDirY);
}

void WriteArcPayload(const ArcObject* a, ByteWriter& w)
{
    WriteCirclePayload(a, w);
    w.F32(a->startPoint.x);
    w.F32(a->startPoint.y);
    w.F32(a->endPoint.x);
    w.F32(a->endPoint.y);
    w.Zeros(4); // reserved
    w.U8(a->pointsInOrder);
}

bool WriteCoordSystemPayload(const GeoObject* obj, ByteWriter& w)
{
    auto& hooks = GetDrawingFileHooks();
    CoordSystemFileData data;
    if (!hooks.getCoordSystem || !hooks.getCoordSystem(obj, data))
        return false;
    w.F32(data.origin.x);
    w.F32(data.origin.y);
    w.F64(data.unitLength);
    return true;
}

void WriteInteriorPayload(const InteriorObject* in, ByteWriter& w)
{
    auto& hooks = GetDrawingFileHooks();
    int16_t n = std::max<int16_t>(in->vertexCount, 0);
    w.I16(n);
    w.F32(in->labelDirX);
    w.F32(in->labelDirY);
    const RealPoint* v = hooks.getPolygonWorldVertices ? hooks.getPolygonWorldVertices(in) : InteriorWorldVertices(in);
    for (int i = 0; i < n; ++i) {
        w.F32(v[i].x);
        w.F32(v[i].y);
    }
}

// Length of a text field's contents, at most max bytes.
size_t BoundedLength(const char* text, size_t max)
{
    const void* end = std::memchr(text, 0, max);
    return end ? static_cast<size_t>(static_cast<const char*>(end) - text) : max;
}

void WriteCountedText(ByteWriter& w, const char* text, size_t max)
{
    size_t n = BoundedLength(text, max);
    w.U8(static_cast<uint8_t>(n));
    w.Bytes(text, n);
}

void WriteMeasurementPayload(const Measurement* m, ByteWriter& w)
{
    w.I16(m->marginX);
    w.I16(m->marginY);
    w.U8(m->measureKind);
    w.U8(m->form);
    w.U8(m->nameIsAutomatic);
    WriteCountedText(w, m->nameText, kMeasureNameMax);
    WriteCountedText(w, m->labelText, kMeasureLabelMax);
    WriteCountedText(w, m->suffixText, kMeasureLabelMax);
    if (m->measureKind == mkCalculation) {
        const Calculation* c = static_cast<const Calculation*>(m);
        w.I16(c->unit.lengthPower);
        w.I16(c->unit.anglePower);
        w.U8(c->unit.hasUnit);
        int16_t k = std::max<int16_t>(c->keyCount, 0);
        w.I16(k);
        const int16_t* keys = CalculationKeys(c);
        for (int i = 0; i < k; ++i)
            w.I16(keys[i]);
    }
    // Readers that do not know it skip it as growth of the record.
    if (m->keepsValue && m->construction == ckFree)
        WriteKeptValue(w, KeptValueOf(m));
}

void WriteCaptionPayload(const CaptionObject* c, ByteWriter& w)
{
    w.I16(c->marginX);
    w.I16(c->marginY);
    size_t n = c->text ? std::strlen(c->text) : 0;
    n = std::min<size_t>(n, 32767);
    w.I16(static_cast<int16_t>(n));
    if (n)
        w.Bytes(c->text, n);
}

void WriteTablePayload(const TableObject* t, ByteWriter& w)
{
    int16_t c = std::max<int16_t>(t->columnCount, 0);
    int32_t s = t->cells ? std::max<int32_t>(t->cellsSize, 0) : 0;
    w.I32(17 + kTableHeaderSize * c);
    w.I16(t->cellWidth);
    w.I16(t->rowHeight);
    w.I16(c);
    w.I16(t->rowCount);
    w.U8(t->flipped);
    w.Zeros(4); // the cell block's address: no meaning in a file
    w.I32(s);
    for (int i = 0; i < c; ++i)
        w.FixedText(std::string_view(TableHeader(t, i), kTableHeaderSize), kTableHeaderSize);
    if (s)
        w.Bytes(t->cells, static_cast<size_t>(s));
}

void WriteButtonPayload(const ActionButton* b, ByteWriter& w)
{
    w.I32(ButtonStoredLength(b));
    w.U8(b->buttonType);
    w.I16(b->count);
    w.Zeros(4); // the outer series of a running series: no meaning in a file
    w.I16(b->outerPosition);
    const StoredAnimationEntry* e = ButtonEntries(b);
    for (int i = 0; i < b->entryCount; ++i) {
        // The entries name their point and path by number in the file; the
        // record itself keeps its references.
        w.I32(e[i].point ? e[i].point->fileNumber : kNoObjectNumber);
        w.I32(e[i].path ? e[i].path->fileNumber : kNoObjectNumber);
        w.I16(e[i].step);
        w.I16(e[i].remaining);
        w.I16(e[i].steps);
        w.U8(e[i].speed);
        w.U8(e[i].direction);
    }
    if (b->tailLength > 0)
        w.Bytes(ButtonTail(b), static_cast<size_t>(b->tailLength));
}

bool WriteOlePayload(const OleObjectRecord* o, ByteWriter& w)
{
    auto& hooks = GetDrawingFileHooks();
    int32_t size = o->dataSize;
    const uint8_t* data = o->data;
    if (hooks.oleObjectData && !hooks.oleObjectData(const_cast<OleObjectRecord*>(o), size, data))
        return false;
    if (size < 0 || (size > 0 && !data))
        return false;
    w.U8(o->oleState);
    w.I32(o->clientVersion);
    w.I16(o->reserved2);
    w.I16(o->delay);
    w.I16(o->defaultVerb);
    w.I32(size);
    w.U8(o->reserved1);
    w.FixedText(std::string_view(o->className, sizeof o->className), sizeof o->className);
    if (size)
        w.Bytes(data, static_cast<size_t>(size));
    return true;
}

bool WriteLocusPayload(const GeoObject* obj, ByteWriter& w)
{
    auto& hooks = GetDrawingFileHooks();
    LocusFileData data;
    if (!hooks.getLocus || !hooks.getLocus(obj, data))
        return false;
    w.I16(Low16(data.traced ? data.traced->fileNumber : kNoObjectNumber));
    w.I16(Low16(obj->param1.number));
    w.U8(data.closedPath);
    w.U8(data.drawConnected);
    return true;
}

void ReportObjectNotSaved()
{
    MessageDialog(CurrentDravel ? CurrentDravel->paneHandle : nullptr, kStrUnsavedTitle, kStrObjectNotSaved, 0x1001, 0,
                  0);
}

// A reader refuses a file of more objects than MaxFileObjects: such a
// drawing is not saved, and the user is told how many must go.
void ReportTooManyToSave(int32_t count)
{
    SetMessageParams(IntToText(count), IntToText(MaxFileObjects), IntToText(count - MaxFileObjects));
    MessageDialog(CurrentDravel ? CurrentDravel->paneHandle : nullptr, kStrUnsavedTitle, kStrTooManyToSave, 0x1001, 0,
                  0);
}

} // namespace

bool BuildObjectPayload(const GeoObject* obj, std::vector<uint8_t>& payload)
{
    ByteWriter w(payload);
    switch (obj->kind) {
    case okText:
        if (AsText(obj)->isMeasurement)
            WriteMeasurementPayload(AsMeasurement(obj), w);
        else
            WriteCaptionPayload(AsCaption(obj), w);
        return true;
    case okPoint:
        WritePointPayload(AsPoint(obj), w);
        return true;
    case okStraight:
    case okAxis:
        WriteStraightPayload(AsStraight(obj), w);
        return true;
    case okCircle:
        WriteCirclePayload(AsCircle(obj), w);
        return true;
    case okTable:
        WriteTablePayload(AsTable(obj), w);
        return true;
    case okInterior:
        WriteInteriorPayload(AsInterior(obj), w);
        return true;
    case okButton:
        WriteButtonPayload(AsButton(obj), w);
        return true;
    case okPicture:
        return WriteOlePayload(AsPicture(obj), w);
    case okArc:
    case okArcInterior:
        WriteArcPayload(AsArc(obj), w);
        return true;
    case okCoordSystem:
        return WriteCoordSystemPayload(obj, w);
    case okCurveLocus:
    case okPointLocus:
        return WriteLocusPayload(obj, w);
    default:
        return false;
    }
}

ObjectRecordHeader MakeObjectRecordHeader(const GeoObject* obj, int16_t refCount)
{
    ObjectRecordHeader h;
    h.typeId = obj->typeId;
    h.recordLength = kObjectRecordHeaderLength + 2 * refCount;
    h.headerLength = kObjectRecordHeaderLength;
    h.bounds[0] = obj->bounds.left;
    h.bounds[1] = obj->bounds.top;
    h.bounds[2] = obj->bounds.right;
    h.bounds[3] = obj->bounds.bottom;
    h.refCount = refCount;
    // A calculation's compiled program and an axis's coordinate system are
    // references in memory; they mean nothing in a file.
    bool param1IsReference = obj->kind == okText && IsCalculation(obj);
    if (!param1IsReference)
        std::memcpy(h.param1, &obj->param1.number, 4);
    if (obj->kind != okAxis)
        h.param2 = obj->param2.real;
    h.textStyleBits = static_cast<uint16_t>(obj->textStyle.styleBits);
    h.textStyleFont = obj->textStyle.fontIndex;
    h.textStyleSize = obj->textStyle.pointSize;
    h.kind = obj->kind;
    h.styleByte = obj->styleByte;
    h.construction = obj->construction;
    h.labelShown = obj->labelShown;
    h.traced = obj->traced;
    h.hidden = obj->hidden;
    h.lineWeight = obj->lineWeight;
    h.defined = obj->defined;
    h.keepLabel = obj->keepLabel;
    std::memcpy(h.labelText, obj->label.text, sizeof h.labelText);
    h.labelText[sizeof h.labelText - 1] = 0;
    std::memcpy(h.labelMarkup, obj->label.markup, sizeof h.labelMarkup);
    h.labelMarkup[sizeof h.labelMarkup - 1] = 0;
    h.labelSubscriptPos = obj->label.subscriptPos;
    h.labelHasSubscript = obj->label.hasSubscript;
    return h;
}

void ParentNumbersForWrite(GeoObject* obj, std::vector<int16_t>& numbers)
{
    auto& hooks = GetDrawingFileHooks();
    bool locus = obj->construction == ckLocus && hooks.flipLocusParents;
    if (locus)
        hooks.flipLocusParents(obj, false);
    numbers.clear();
    ForEachInChain(obj->parentChain, [&](GeoObject* p) { numbers.push_back(Low16(p->fileNumber)); });
    if (locus)
        hooks.flipLocusParents(obj, true);
}

std::vector<int16_t> ParentNumbersForWrite(GeoObject* obj)
{
    std::vector<int16_t> numbers;
    ParentNumbersForWrite(obj, numbers);
    return numbers;
}

namespace {

// The objects a record names: its parents, and the objects an Animate
// button's entries and a locus name by number, which a reader resolves
// among the records before it.
template <class F>
void ForEachReferencedObject(GeoObject* obj, F&& f)
{
    ForEachInChain(obj->parentChain, f);
    if (obj->kind == okButton && AsButton(obj)->buttonType == abAnimate) {
        StoredAnimationEntry* e = ButtonEntries(AsButton(obj));
        for (int i = 0; i < AsButton(obj)->entryCount; ++i) {
            if (e[i].point)
                f(e[i].point);
            if (e[i].path)
                f(e[i].path);
        }
    }
    if (obj->kind == okCurveLocus || obj->kind == okPointLocus) {
        auto& hooks = GetDrawingFileHooks();
        LocusFileData data;
        if (hooks.getLocus && hooks.getLocus(obj, data) && data.traced)
            f(data.traced);
    }
}

} // namespace

WriteOrder NumberObjectsForWrite()
{
    WriteOrder order;
    // While the objects are numbered, fileNumber holds each listed object's
    // place in the list plus one; a reference to an object outside the list
    // (held by an undo record, with the number of an earlier save) is told
    // apart because the list does not have it at that place. Every listed
    // object gets its real number at the end.
    std::vector<GeoObject*> list;
    std::optional<HintedListWalk> hints;
    if (CurrentDravel)
        hints.emplace(*CurrentDravel, offsetof(GeoObject, next), offsetof(GeoObject, textStyle) + sizeof(TextStyle));
    for (GeoObject* o = CurrentDravel ? CurrentDravel->objects : nullptr; o; o = o->next) {
        // The link and the fields used here lie in different parts of a
        // record: the next record's are asked for together, and those further
        // on where the last walk saw them.
        if (const GeoObject* n = o->next) {
            __builtin_prefetch(n);
            __builtin_prefetch(&n->textStyle);
        }
        hints->At(o, o->fileNumber);
        list.push_back(o);
        o->fileNumber = static_cast<int32_t>(list.size());
        const int16_t f = o->textStyle.fontIndex;
        if (std::find(order.fontIndexes.begin(), order.fontIndexes.end(), f) == order.fontIndexes.end())
            order.fontIndexes.push_back(f);
    }
    order.objectCount = static_cast<int32_t>(list.size());
    auto positionOf = [&](const GeoObject* o) -> int32_t {
        const int32_t at = o->fileNumber - 1;
        return at >= 0 && static_cast<size_t>(at) < list.size() && list[static_cast<size_t>(at)] == o ? at : -1;
    };

    // Each object's references as places in the list (-1: outside it), what
    // its own state decides and the place of the object a locus traces (-1:
    // none in the list), found in one walk over the objects: the numbering
    // below then reads only these arrays, not the objects scattered over the
    // heap.
    struct Own {
        uint8_t writable = 0;
        uint8_t defined = 0;
        uint8_t free = 0;
        int32_t traced = -1;
    };
    std::vector<size_t> refStart(list.size() + 1, 0);
    std::vector<int32_t> refs;
    std::vector<Own> own(list.size());
    refs.reserve(list.size() * 2);
    for (size_t i = 0; i < list.size(); ++i) {
        GeoObject* obj = list[i];
        // The objects lie scattered over the heap: the coming ones (the
        // lines of their chains, kind and flags), their first parent cells
        // and those parents' numbers are asked for a few objects ahead.
        if (i + 8 < list.size())
            PrefetchRecordBytes(list[i + 8], offsetof(GeoObject, parentChain), offsetof(GeoObject, defined) + 1);
        if (i + 4 < list.size())
            if (const LinkCell* c = LinkCellAt(list[i + 4]->parentChain))
                __builtin_prefetch(c);
        if (i + 2 < list.size())
            if (const LinkCell* c = LinkCellAt(list[i + 2]->parentChain)) {
                if (c->first)
                    __builtin_prefetch(&c->first->fileNumber);
                if (c->second)
                    __builtin_prefetch(&c->second->fileNumber);
            }
        refStart[i] = refs.size();
        ForEachReferencedObject(obj, [&](GeoObject* p) { refs.push_back(positionOf(p)); });
        own[i].writable = IsWritableKind(obj->kind);
        own[i].defined = obj->defined != 0;
        own[i].free = obj->construction == ckFree;
        if (obj->kind == okCurveLocus || obj->kind == okPointLocus) {
            auto& hooks = GetDrawingFileHooks();
            LocusFileData data;
            if (hooks.getLocus && hooks.getLocus(obj, data) && data.traced)
                own[i].traced = positionOf(data.traced);
        }
    }
    refStart[list.size()] = refs.size();

    // A pass visits the list from its head; an object is decided in the first
    // pass in which all its parents were decided before it was visited: in an
    // earlier pass, or earlier in the same pass. pass[i] is that pass (from 1).
    std::vector<int32_t> pass(list.size(), 0);
    std::vector<uint8_t> leftOut(list.size(), 0);
    std::vector<std::pair<int32_t, bool>> stack; // (index, parents pushed)
    for (size_t start = 0; start < list.size(); ++start) {
        if (pass[start])
            continue;
        stack.push_back({static_cast<int32_t>(start), false});
        while (!stack.empty()) {
            const int32_t i = stack.back().first;
            const bool expanded = stack.back().second;
            if (pass[i]) {
                stack.pop_back();
                continue;
            }
            const size_t first = refStart[static_cast<size_t>(i)], end = refStart[static_cast<size_t>(i) + 1];
            if (!expanded) {
                stack.back().second = true;
                for (size_t k = first; k < end; ++k)
                    if (refs[k] >= 0 && !pass[static_cast<size_t>(refs[k])])
                        stack.push_back({refs[k], false});
                continue;
            }
            stack.pop_back();
            int32_t p = 1;
            bool parentLeftOut = false;
            bool outside = false;   // names an object that is not in the drawing
            for (size_t k = first; k < end; ++k) {
                const int32_t j = refs[k];
                if (j < 0) {
                    outside = true;
                    continue;
                }
                p = std::max(p, j < i ? pass[j] : pass[j] + 1);
                parentLeftOut |= leftOut[j] != 0;
            }
            pass[i] = p;
            // An undefined object goes when it is free or a parent of it went.
            // A defined one is written, its left-out parents as -1, and the
            // reader reads it as undefined; only a locus has no record
            // without the object it traces.
            const Own& o = own[static_cast<size_t>(i)];
            leftOut[i] = outside || !o.writable || (!o.defined && (o.free || parentLeftOut)) ||
                         (o.traced >= 0 && leftOut[static_cast<size_t>(o.traced)]);
        }
    }

    // Objects in the order they are decided: by pass, then by list position.
    int32_t maxPass = 0;
    for (int32_t p : pass)
        maxPass = std::max(maxPass, p);
    std::vector<int32_t> firstOfPass(static_cast<size_t>(maxPass) + 2, 0);
    for (int32_t p : pass)
        ++firstOfPass[p + 1];
    for (size_t k = 1; k < firstOfPass.size(); ++k)
        firstOfPass[k] += firstOfPass[k - 1];
    std::vector<int32_t> decided(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        decided[firstOfPass[pass[i]]++] = static_cast<int32_t>(i);
    int32_t written = 0;
    std::vector<int32_t> placeOfNumber(list.size() + 1, -1);
    for (int32_t i : decided) {
        if (leftOut[i]) {
            list[i]->fileNumber = kNoObjectNumber;
            ++order.leftOut;
        } else {
            list[i]->fileNumber = ++written;
            placeOfNumber[static_cast<size_t>(written)] = i;
            order.records.push_back(list[i]);
        }
    }
    if (CurrentDravel)
        RememberListOrder(*CurrentDravel, std::move(list), std::move(placeOfNumber));
    return order;
}

bool WriteDravelFileHeader(FileStream& stream, int32_t objectCount)
{
    DravelFileHeader h;
    h.objectCount = objectCount;
    if (CurrentDravel) {
        h.scrollX = CurrentDravel->visibleRect.left;
        h.scrollY = CurrentDravel->visibleRect.top;
        WriteDravelStoredBlock(*CurrentDravel, h.dravelBytes);
    }
    auto& hooks = GetDrawingFileHooks();
    if (hooks.windowSize)
        hooks.windowSize(h.windowWidth, h.windowHeight);
    auto bytes = EncodeDravelFileHeader(h);
    stream.Write(bytes.data(), bytes.size());
    return stream.status == stOk;
}

bool WriteDravelFile(FileStream& stream)
{
    BeginBusyCursor();
    bool ok = [&] {
        if (stream.status != stOk)
            return false;
        WriteOrder order = NumberObjectsForWrite();
        if (order.objectCount > MaxFileObjects) {
            ReportTooManyToSave(order.objectCount);
            return false;
        }
        if (!WriteDravelFileHeader(stream, order.objectCount))
            return false;
        std::vector<uint8_t> record;
        std::vector<int16_t> parents;
        for (size_t k = 0; k < order.records.size(); ++k) {
            GeoObject* obj = order.records[k];
            // The clock is asked every few dozen objects: writing one takes
            // far less than a step of the busy cursor.
            if ((k & 31) == 0)
                StepBusyCursorWhenDue();
            // Records go out parents first, not in memory order: the coming
            // ones are asked for early, every line of them (the header and
            // payload read fields all over a record), then their first
            // parent cell, then those parents' numbers.
            if (k + 8 < order.records.size())
                PrefetchRecordBytes(order.records[k + 8], 0, kPrefetchedRecordBytes);
            if (k + 4 < order.records.size())
                if (const LinkCell* c = LinkCellAt(order.records[k + 4]->parentChain))
                    __builtin_prefetch(c);
            if (k + 2 < order.records.size())
                if (const LinkCell* c = LinkCellAt(order.records[k + 2]->parentChain)) {
                    if (c->first)
                        __builtin_prefetch(&c->first->fileNumber);
                    if (c->second)
                        __builtin_prefetch(&c->second->fileNumber);
                }
            ParentNumbersForWrite(obj, parents);
            int16_t refCount = static_cast<int16_t>(std::min<size_t>(parents.size(), 32767));
            record.clear();
            record.resize(kObjectRecordHeaderLength);
            if (!BuildObjectPayload(obj, record)) {
                // Only a picture's data can be missing in a working program;
                // any other failure (no geometry service) just fails the save.
                if (obj->kind == okPicture)
                    ReportObjectNotSaved();
                return false;
            }
            ObjectRecordHeader h = MakeObjectRecordHeader(obj, refCount);
            h.recordLength = static_cast<int32_t>(record.size()) + 2 * refCount;
            auto head = EncodeObjectRecordHeader(h);
            std::copy(head.begin(), head.end(), record.begin());
            ByteWriter w(record);
            for (int i = 0; i < refCount; ++i)
                w.I16(parents[i]);
            stream.Write(record.data(), record.size());
            if (stream.status != stOk)
                return false;
        }
        if (order.leftOut > 0) {
            auto end = EncodeObjectRecordHeader(MakeEndRecordHeader(order.leftOut));
            stream.Write(end.data(), end.size());
            if (stream.status != stOk)
                return false;
        }
        if (WriteExtensionRecords(stream, &order.fontIndexes) != 0)
            return false;
        auto& hooks = GetDrawingFileHooks();
        if (hooks.oleDocumentSaved)
            hooks.oleDocumentSaved();
        return true;
    }();
    EndBusyCursor();
    return ok;
}

bool SaveDravelFile(const char* name)
{
    const uint64_t failuresBefore = AllocationFailureCount();
    std::unique_ptr<FileStream> stream;
    bool written = false;
    try {
        stream = OpenFileStream(name, smCreate, kDrawingFileBuffer, 1);
        if (stream->status != stOk)
            return false;
        written = WriteDravelFile(*stream) && stream->Commit();
    } catch (const std::bad_alloc&) {
        written = false;
    }
    // A save that ran out of memory writes nothing: the temporary file goes
    // with the stream, and a file written through is not touched before Commit.
    if (!written && AllocationFailureCount() != failuresBefore && (!stream || stream->status == stOk))
        ShowMemoryShort();
    return written;
}

bool DrawingHasLinesOrRays(bool selectionOnly)
{
    if (!CurrentDravel)
        return false;
    GeoObject* o = selectionOnly ? CurrentDravel->selection : CurrentDravel->objects;
    for (; o; o = selectionOnly ? o->selNext : o->next) {
        if (o->kind == okStraight &&
            (AsStraight(o)->straightKind == strLine || AsStraight(o)->straightKind == strRay))
            return true;
    }
    return false;
}

int32_t TransferOleStreamData(FileStream& stream, uint8_t* buffer, int32_t count, bool write,
                              uint32_t segmentOffset, std::vector<int32_t>* chunks)
{
    int32_t left = count;
    uint32_t offset = segmentOffset & 0xFFFF;
    while (left > 0 && stream.status == stOk) {
        int32_t chunk = std::min<int32_t>(left, 32768);
        if (offset >= 32768)
            chunk = std::min<int32_t>(chunk, static_cast<int32_t>(65536 - offset));
        if (write)
            stream.Write(buffer, static_cast<size_t>(chunk));
        else
            stream.Read(buffer, static_cast<size_t>(chunk));
        if (chunks)
            chunks->push_back(chunk);
        buffer += chunk;
        left -= chunk;
        offset = (offset + static_cast<uint32_t>(chunk)) & 0xFFFF;
    }
    return stream.status == stOk ? count : 0;
}

int32_t OleStreamGet(FileStream& stream, uint8_t* buffer, int32_t count)
{
    return TransferOleStreamData(stream, buffer, count, false);
}

int32_t OleStreamPut(FileStream& stream, const uint8_t* buffer, int32_t count)
{
    return TransferOleStreamData(stream, const_cast<uint8_t*>(buffer), count, true);
}

} // namespace vistrel
