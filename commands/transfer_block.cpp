/*
 * Packs objects of the current drawing into one byte block, rebuilds objects from such a block at
 * an offset, and turns a few kinds of selection into plain text. CopyWithAncestors stamps what
 * travels and links it through scratchNext; WriteTransferBlock then writes the records, parents
 * before dependants, naming parents by record index. A block has to pass CheckTransferBlock before
 * ReadTransferBlock sees it, because the rebuilding code follows the stored lengths and indexes
 * without testing them again. Rebuilding goes record by record, with a table of the objects made
 * so far standing in for pointers. CurrentDravel, the stamps and scratchNext are shared state that
 * copying overwrites.
 */
#include "commands/transfer_block.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "commands/calculations.h"
#include "commands/commands_services.h"
#include "commands/measurements.h"
#include "commands/tables.h"
#include "geometry/circle_geometry.h"
#include "geometry/coordinate_systems.h"
#include "geometry/locus.h"
#include "geometry/recompute.h"
#include "geometry/screen_geometry.h"
#include "model/dravel.h"
#include "model/drawing_file_format.h"
#include "model/link_cells.h"
#include "model/messages.h"
#include "model/numeric_helpers.h"
#include "model/object_label.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "model/type_tree.h"
#include "render/draw_object.h"
#include "render/straight_clip.h"
#include "render/text_styles.h"

namespace vistrel {

VISTREL_SERVICE_TABLE(TransferBlockServices, GetTransferBlockServices)

namespace {

// Head offsets of a record.
constexpr size_t kSizeAt = 0, kKindAt = 4, kStyleAt = 5, kTypeAt = 11, kConstructionAt = 13, kStyleByteAt = 14,
                 kHiddenAt = 15, kWeightAt = 16, kTracedAt = 17, kAxisFlagAt = 18, kLabelShownAt = 19, kLabelAt = 20,
                 kBoundsAt = 95, kParam1At = 103, kParam2At = 107, kRecordSizeAt = 111, kPayloadAt = 115,
                 kParentCountAt = 119, kFieldsAt = 121;
// Bytes at the start of a measurement's payload: kind 1, form 1, value 8, saved drag position 4
// and three flags of 1, together 17. Payload writes them in this order, and BuildText reads them
// back by the same offsets.
constexpr int32_t kMeasureFixed = 17;
// Bytes a calculation adds after the fixed measurement part: two unit powers of 2 each, the unit
// flag 1 and the key count 2. The keys follow at 2 bytes apiece, so a calculation of 3 keys adds 7
// + 6 = 13.
constexpr int32_t kCalculationFixed = 7;
// Stands in the record size field of a button written as a root, in place of the object's own
// recordSize.
constexpr int32_t kFreeButtonRecordSize = 175;
constexpr int16_t kErrorTooLarge = 23;

// Stores the low byte first, one byte at a time, so the layout does not depend on the machine and
// at may be odd. 0x1234 becomes 34 12. Bits above the low 16 are dropped without notice, so the
// caller must know that the value fits.
void Put16(std::vector<uint8_t>& b, size_t at, int32_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, int32_t v)
{
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, static_cast<int32_t>(static_cast<uint32_t>(v) >> 16));
}
// The cast brings the sign back: the bytes FF FF give -1, not 65535. The -1 marks for a missing
// reference rely on this.
int16_t Get16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
int32_t Get32(const uint8_t* p)
{
    // Both halves pass through uint16_t first. Without that a low half such as 0x8000 would be
    // sign-extended, and the OR would fill the upper 16 bits with ones.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(Get16(p))) |
                                (static_cast<uint32_t>(static_cast<uint16_t>(Get16(p + 2))) << 16));
}
uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
// Reverses Bits: the float's bit pattern is stored as a 32-bit integer and copied back with
// memcpy, so the value comes through exactly, with no rounding.
float Real(const uint8_t* p)
{
    const uint32_t u = static_cast<uint32_t>(Get32(p));
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// The constructions made on a coordinate system: axes, plotted points and
// the points and lines of functions.
bool NeedsCoordinateSystem(uint8_t c)
{
    return c == 52 || c == 53 || (c >= 57 && c <= 62) || c == 66 || c == 67;
}

// Wider than NeedsCoordinateSystem: a measurement text of construction 22 with a non-zero form
// counts too. BlockWriter::Record uses this to decide whether the block must name a coordinate
// system, while the check on reading tests just the narrower list.
bool IsCoordinateConstruction(const GeoObject* o)
{
    const uint8_t c = o->construction;
    if (NeedsCoordinateSystem(c))
        return true;
    return c == 22 && o->kind == okText && AsText(o)->isMeasurement && AsMeasurement(o)->form != 0;
}

// Stops at max even when no terminator is found, so a text buffer that is full to its last byte is
// not read past that limit.
size_t CStringLength(const char* s, size_t max)
{
    size_t n = 0;
    while (n < max && s[n])
        ++n;
    return n;
}

// A measurement that travels free carries the value it stands for after its
// texts; a calculation of numbers alone is computed again instead.
bool CarriesKeptValue(const GeoObject* o, bool root)
{
    // False whenever the object travels with its parents, since its value can then be computed
    // from them. A root calculation such as 2 + 3 returns false as well, unless it is marked
    // keepsValue; one whose keys name measurements returns true, because those measurements do not
    // come along as parents.
    return root && (!IsCalculation(o) || AsMeasurement(o)->keepsValue || KeysNameMeasurements(CalculationKeyList(o)));
}

// Must add up to exactly what BlockWriter::Payload writes for the same root flag. With texts of 5,
// 0 and 2 characters the strings take 6 + 1 + 3 = 10 bytes, so a plain measurement with parents
// has a payload of 27; a calculation of 3 keys with the same texts has 40.
int32_t MeasurementPayload(const GeoObject* o, bool root)
{
    const Measurement* m = AsMeasurement(o);
    int32_t n = kMeasureFixed;
    if (IsCalculation(o))
        n += kCalculationFixed + 2 * AsCalculation(o)->keyCount;
    for (const char* s : {m->labelText, m->suffixText, m->nameText})
        n += 1 + static_cast<int32_t>(std::min<size_t>(CStringLength(s, 255), 255));
    if (CarriesKeptValue(o, root))
        n += static_cast<int32_t>(KeptValueSize(KeptComponentCount(m->measureKind)));
    return n;
}

// BlockWriter::Record sizes the block from this before Payload fills it in, so the two switches
// must agree case by case. A length too small here would let Payload write into memory past the
// record. Captions are counted without their terminator; BuildText puts one back.
int32_t PayloadLength(const GeoObject* o, bool root)
{
    switch (o->kind) {
    case okText:
        if (AsText(o)->isMeasurement)
            return MeasurementPayload(o, root);
        if (o->typeId == tiCaption && AsCaption(o)->text)
            return static_cast<int32_t>(std::strlen(AsCaption(o)->text));
        return 0;
    case okTable: {
        const TableObject* t = AsTable(o);
        return kTableHeaderSize * t->columnCount + t->cellsSize;
    }
    case okInterior:
        return o->construction == ckFree ? 8 * AsInterior(o)->vertexCount : 0;
    case okButton:
        return o->construction == ckFree ? 0 : kStoredAnimationEntryLength * AsButton(o)->entryCount;
    case okPicture: {
        // Picture data is handled by the services table. With no pictureDataSize service the
        // length is 0, and Payload then leaves the picture's bytes unwritten.
        auto& size = GetTransferBlockServices().pictureDataSize;
        return size ? size(o) : 0;
    }
    default:
        return 0;
    }
}

// Two ways to count as free: the copy decided that the object's parents stay behind and gave it
// rootStamp, or it had no construction to begin with. Either way the record gets no parent
// indexes.
bool TravelsFree(const GeoObject* o, int16_t rootStamp) { return o->stamp == rootStamp || o->construction == ckFree; }

// Appends records to the block that WriteTransferBlock owns. index maps an object to its record
// number and is filled by the caller after each Record call, so a parent or a button's target is
// found just when it was written earlier. coordinateUse and freeCoordSystem collect what the block
// head needs at the end.
struct BlockWriter {
    std::vector<uint8_t>& block;
    int16_t& coordinateUse;
    bool freeCoordSystem = false;
    std::unordered_map<const GeoObject*, int32_t> index;

    // Appends one record: the fixed head, then one 16-bit index per parent, then the payload. All
    // sizes are worked out before the block grows. Places are kept as offsets and not as pointers,
    // because resize may move the buffer; the new bytes start as zero, so fields that a kind does
    // not use stay 0.
    void Record(GeoObject* o, bool root)
    {
        const int32_t payload = PayloadLength(o, root);
        std::vector<int16_t> parents;
        if (!root)
            ForEachInChain(o->parentChain, [&](GeoObject* p) {
                auto it = index.find(p);
                parents.push_back(static_cast<int16_t>(it == index.end() ? -1 : it->second));
            });
        const size_t at = block.size();
        const int32_t size = kTransferRecordHead + 2 * static_cast<int32_t>(parents.size()) + payload;
        block.resize(at + static_cast<size_t>(size), 0);
        Put32(block, at + kSizeAt, size);
        block[at + kKindAt] = o->kind;
        Put16(block, at + kStyleAt, o->textStyle.styleBits);
        Put16(block, at + kStyleAt + 2, o->textStyle.fontIndex);
        Put16(block, at + kStyleAt + 4, o->textStyle.pointSize);
        Put16(block, at + kTypeAt, o->typeId);
        // A root loses its construction in the record although the object in the drawing keeps it.
        // CheckTransferBlock demands that a record is free exactly when it has no parents, and a
        // root's parent list was left empty above.
        block[at + kConstructionAt] = root ? static_cast<uint8_t>(ckFree) : o->construction;
        block[at + kStyleByteAt] = o->styleByte;
        block[at + kHiddenAt] = o->hidden;
        block[at + kWeightAt] = o->lineWeight;
        block[at + kTracedAt] = o->traced;
        block[at + kAxisFlagAt] = 0;
        block[at + kLabelShownAt] = o->labelShown;
        WriteObjectLabel(o->label, std::span<uint8_t, kStoredObjectLabelSize>(&block[at + kLabelAt], kStoredObjectLabelSize));
        if (o->kind == okCoordSystem) {
            // Where the system stood: a drawing without one makes it there.
            const CoordSystemObject* cs = AsCoordSystem(o);
            Put16(block, at + kBoundsAt, RoundToInt16Clamped(cs->origin.x));
            Put16(block, at + kBoundsAt + 2, RoundToInt16Clamped(cs->origin.y));
            Put16(block, at + kBoundsAt + 4, RoundToInt16Clamped(cs->unitLength));
        } else {
            Put16(block, at + kBoundsAt, o->bounds.left);
            Put16(block, at + kBoundsAt + 2, o->bounds.top);
            Put16(block, at + kBoundsAt + 4, o->bounds.right);
        }
        Put16(block, at + kBoundsAt + 6, o->bounds.bottom);
        // A calculation's compiled program and an axis's coordinate system
        // are references in memory; the block carries no pointer.
        Put32(block, at + kParam1At, IsCalculation(o) ? 0 : o->param1.number);
        if (IsLocusKind(o->kind)) {
            Put16(block, at + kParam2At, AsLocus(o)->closedPath);
            Put16(block, at + kParam2At + 2, AsLocus(o)->drawConnected);
        } else {
            Put32(block, at + kParam2At, o->kind == okAxis ? 0 : o->param2.number);
        }
        // This is the object's size in memory, a different number from the record's length at
        // offset 0. The check tests that it lies between kObjectHeadSize and
        // kMaxTransferRecordSize.
        Put32(block, at + kRecordSizeAt,
              o->kind == okButton && root ? kFreeButtonRecordSize : o->recordSize);
        Put32(block, at + kPayloadAt, payload);
        Put16(block, at + kParentCountAt, static_cast<int32_t>(parents.size()));
        KindFields(o, at + kFieldsAt);
        size_t p = at + kTransferRecordHead;
        for (int16_t parent : parents) {
            Put16(block, p, parent);
            p += 2;
        }
        Payload(o, root, p);
        // Only constructions that travel as such call for a coordinate system; a root has turned
        // into a free object and needs none. WriteTransferBlock may change the value to
        // cuOwnSystem once all records are known.
        if (!root && IsCoordinateConstruction(o))
            coordinateUse = cuDravelSystem;
        if (o->kind == okCoordSystem && root)
            freeCoordSystem = true;
    }

    // The offsets in each case are read again through f in Checker::Record and BuildObject, so a
    // field moved here has to move there too. The straight kind, for example, lies 8 bytes in,
    // behind four 16-bit coordinates, and an arc's start and end points lie at 6 and 10.
    void KindFields(const GeoObject* o, size_t at)
    {
        switch (o->kind) {
        case okText:
            Put16(block, at, AsText(o)->marginX);
            Put16(block, at + 2, AsText(o)->marginY);
            block[at + 4] = AsText(o)->isMeasurement;
            break;
        case okPoint:
            Put16(block, at, AsPoint(o)->screenPos.x);
            Put16(block, at + 2, AsPoint(o)->screenPos.y);
            break;
        case okStraight:
        case okAxis: {
            const StraightObject* s = AsStraight(o);
            Put16(block, at, s->screenPos.x);
            Put16(block, at + 2, s->screenPos.y);
            Put16(block, at + 4, s->screenPos2.x);
            Put16(block, at + 6, s->screenPos2.y);
            block[at + 8] = s->straightKind;
            break;
        }
        case okCircle:
            Put16(block, at, AsCircle(o)->screenPos.x);
            Put16(block, at + 2, AsCircle(o)->screenPos.y);
            Put16(block, at + 4, AsCircle(o)->screenRadius);
            break;
        case okTable: {
            const TableObject* t = AsTable(o);
            Put16(block, at, t->cellWidth);
            Put16(block, at + 2, t->rowHeight);
            Put16(block, at + 4, t->columnCount);
            Put16(block, at + 6, t->rowCount);
            block[at + 8] = t->flipped;
            break;
        }
        case okInterior:
            Put16(block, at, AsInterior(o)->vertexCount);
            break;
        case okButton:
            block[at] = AsButton(o)->buttonType;
            Put16(block, at + 1, AsButton(o)->count);
            break;
        case okArc:
        case okArcInterior: {
            const ArcObject* a = AsArc(o);
            Put16(block, at, a->screenPos.x);
            Put16(block, at + 2, a->screenPos.y);
            Put16(block, at + 4, a->screenRadius);
            Put16(block, at + 6, RoundToInt16Clamped(a->startPoint.x));
            Put16(block, at + 8, RoundToInt16Clamped(a->startPoint.y));
            Put16(block, at + 10, RoundToInt16Clamped(a->endPoint.x));
            Put16(block, at + 12, RoundToInt16Clamped(a->endPoint.y));
            break;
        }
        default:
            break;
        }
    }

    // Writes one length byte and then the characters without a terminator, and moves at past them.
    // A single byte can hold no more than 255, hence the cut, which MeasurementPayload makes in
    // the same way.
    void String(size_t& at, const char* s)
    {
        const size_t n = std::min<size_t>(CStringLength(s, 255), 255);
        block[at++] = static_cast<uint8_t>(n);
        std::memcpy(&block[at], s, n);
        at += n;
    }

    void Payload(const GeoObject* o, bool root, size_t at)
    {
        switch (o->kind) {
        case okText:
            if (AsText(o)->isMeasurement) {
                const Measurement* m = AsMeasurement(o);
                block[at] = m->measureKind;
                block[at + 1] = m->form;
                std::memcpy(&block[at + 2], &m->value, 8);
                Put32(block, at + 10, m->dragSavedPos);
                block[at + 14] = m->dragMoved;
                block[at + 15] = m->valueDefined;
                block[at + 16] = m->nameIsAutomatic;
                at += kMeasureFixed;
                if (IsCalculation(o)) {
                    const Calculation* c = AsCalculation(o);
                    Put16(block, at, c->unit.lengthPower);
                    Put16(block, at + 2, c->unit.anglePower);
                    block[at + 4] = c->unit.hasUnit;
                    Put16(block, at + 5, c->keyCount);
                    at += kCalculationFixed;
                    // The keys go between the fixed part and the three texts. BuildText and the
                    // check skip 7 + 2 x keyCount bytes to reach the first text.
                    for (int i = 0; i < c->keyCount; ++i, at += 2)
                        Put16(block, at, CalculationKeys(c)[i]);
                }
                String(at, m->labelText);
                String(at, m->suffixText);
                String(at, m->nameText);
                // Has to follow the three texts: a reader learns that a kept value is present just
                // from bytes being left over after the third one.
                if (CarriesKeptValue(o, root)) {
                    std::vector<uint8_t> kept;
                    ByteWriter w(kept);
                    WriteKeptValue(w, ValueToKeep(const_cast<GeoObject*>(o)));
                    std::memcpy(&block[at], kept.data(), kept.size());
                }
            } else if (o->typeId == tiCaption && AsCaption(o)->text) {
                std::memcpy(&block[at], AsCaption(o)->text, std::strlen(AsCaption(o)->text));
            }
            break;
        case okTable: {
            const TableObject* t = AsTable(o);
            std::memcpy(&block[at], TableHeader(t, 0), static_cast<size_t>(kTableHeaderSize) * t->columnCount);
            at += static_cast<size_t>(kTableHeaderSize) * t->columnCount;
            if (t->cellsSize > 0 && t->cells)
                std::memcpy(&block[at], t->cells, static_cast<size_t>(t->cellsSize));
            break;
        }
        case okInterior:
            if (o->construction == ckFree) {
                const RealPoint* v = InteriorWorldVertices(AsInterior(o));
                for (int i = 0; i < AsInterior(o)->vertexCount; ++i, at += 8) {
                    Put32(block, at, static_cast<int32_t>(Bits(v[i].x)));
                    Put32(block, at + 4, static_cast<int32_t>(Bits(v[i].y)));
                }
            }
            break;
        case okButton:
            if (o->construction != ckFree) {
                const ActionButton* b = AsButton(o);
                const StoredAnimationEntry* e = ButtonEntries(b);
                for (int i = 0; i < b->entryCount; ++i, at += kStoredAnimationEntryLength) {
                    // Pointers in a button's entries become record numbers, with -1 for an object
                    // that has not been written. Buttons that are not of type abAnimate get -1 for
                    // both references, and ReadTransferBlock does not read their entries back.
                    auto indexOf = [&](const GeoObject* x) {
                        auto it = index.find(x);
                        return it == index.end() ? -1 : it->second;
                    };
                    const bool animate = b->buttonType == abAnimate;
                    Put32(block, at, animate ? indexOf(e[i].point) : -1);
                    Put32(block, at + 4, animate ? indexOf(e[i].path) : -1);
                    Put16(block, at + 8, e[i].step);
                    Put16(block, at + 10, e[i].remaining);
                    Put16(block, at + 12, e[i].steps);
                    block[at + 14] = e[i].speed;
                    block[at + 15] = e[i].direction;
                }
            }
            break;
        case okPicture:
            if (auto& write = GetTransferBlockServices().writePictureData; write && PayloadLength(o, root) > 0)
                write(&block[at], const_cast<GeoObject*>(o));
            break;
        default:
            break;
        }
    }
};

} // namespace

// Predicts the length of the record before anything is written. An object with two parents that
// travels with them takes the head plus 4 bytes of indexes plus its payload; the same object with
// rootStamp loses those 4 bytes.
int32_t GetTransferRecordSize(const GeoObject* obj, int16_t rootStamp)
{
    int32_t size = kTransferRecordHead + PayloadLength(obj, TravelsFree(obj, rootStamp));
    if (!TravelsFree(obj, rootStamp))
        size += 2 * ParentCount(obj);
    return size;
}

// Takes objects linked through scratchNext and returns an empty block for an empty chain or for
// more than kMaxTransferRecords objects, the latter with an error message. Objects in the chain
// must carry a stamp above kStampWritten, or the loop below would pass over them and not finish.
// Afterwards their stamps are kStampWritten, so the caller's marks are gone. sources, when given,
// receives the objects in record order.
std::vector<uint8_t> WriteTransferBlock(GeoObject* chain, int16_t lowStamp, int16_t rootStamp,
                                        std::vector<GeoObject*>* sources)
{
    (void)lowStamp;
    int32_t n = 0;
    int64_t total = 0;
    int32_t largest = 0;
    for (GeoObject* o = chain; o; o = o->scratchNext) {
        if (++n > kMaxTransferRecords) {
            ShowErrorMessage(kErrorTooLarge);
            return {};
        }
        const int32_t size = GetTransferRecordSize(o, rootStamp);
        total += size;
        largest = std::max(largest, size);
        StepBusyCursor();
    }
    if (n == 0)
        return {};
    std::vector<uint8_t> block;
    block.reserve(static_cast<size_t>(kTransferBlockHead + 4 * n + total));
    // Four bytes per record follow the head and stay zero. CheckTransferBlock steps over them and
    // finds the records by walking their lengths.
    block.resize(static_cast<size_t>(kTransferBlockHead + 4 * n), 0);
    int16_t coordinateUse = cuNone;
    Put16(block, 0, n);
    BlockWriter w{block, coordinateUse, false, {}};

    // Parents always go before their dependants: an object is written once
    // every parent has been (or when it travels free).
    int32_t written = 0;
    // Goes round the chain until n records are written. Take a chain C, A, B in which C is made
    // from A and B: the first round passes over C and writes A as 0 and B as 1, the second writes
    // C as 2 with the parent indexes 0 and 1.
    while (written < n) {
        bool progress = false;
        for (GeoObject* o = chain; o; o = o->scratchNext) {
            if (o->stamp <= kStampWritten)
                continue;
            bool ready = TravelsFree(o, rootStamp);
            if (!ready) {
                ready = true;
                ForEachInChain(o->parentChain, [&](GeoObject* p) {
                    if (p->stamp != kStampWritten)
                        ready = false;
                });
            }
            if (!ready)
                continue;
            w.Record(o, TravelsFree(o, rootStamp));
            // The index is entered just after the record is written, so an object cannot refer to
            // itself or to something later in the block. The check on reading rests on the same
            // rule.
            w.index[o] = written;
            if (sources)
                sources->push_back(o);
            o->stamp = kStampWritten;
            ++written;
            progress = true;
        }
        // A round that writes nothing would repeat forever. Giving the remaining objects rootStamp
        // makes TravelsFree true for them, so the next round writes them all.
        if (!progress) {
            // A chain whose parents are not all in it: what is left travels free.
            for (GeoObject* o = chain; o; o = o->scratchNext)
                if (o->stamp > kStampWritten)
                    o->stamp = rootStamp;
        }
    }
    // Reads the lengths from the finished records, because the step that frees leftover objects
    // can change a size after the first estimate. The largest one goes into the head, where
    // CheckTransferBlock uses it as the upper limit for a record.
    size_t at = static_cast<size_t>(kTransferBlockHead + 4 * n);
    largest = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t size = Get32(&block[at]);
        largest = std::max(largest, size);
        at += static_cast<size_t>(size);
    }
    // Settles whose system the block refers to. If some record needs a coordinate system and the
    // drawing's own was not written as a free record, the block is marked as bringing its own
    // system; otherwise the objects are to be put on the system of the drawing they are pasted
    // into.
    if (CurrentDravel && CurrentDravel->coordSystem && coordinateUse == cuDravelSystem && !w.freeCoordSystem)
        coordinateUse = cuOwnSystem;
    Put16(block, 2, coordinateUse);
    if (coordinateUse != cuNone && CurrentDravel && CurrentDravel->coordSystem) {
        CoordinateBlock axes;
        SetDefaultAxisDescriptions(axes);
        // The coordinate block begins at offset 2, where the use was just stored, so axes.use is
        // given the same value before that area is written over.
        axes.use = coordinateUse;
        SaveAxisLabels(axes);
        WriteCoordinateBlock(axes, std::span<uint8_t, kStoredCoordinateBlockSize>(&block[2], kStoredCoordinateBlockSize));
    }
    Put32(block, 158, largest);
    return block;
}

// Copies the selection of the current drawing, together with the hidden objects it is built on.
// Objects whose construction can be kept get stampA, those that must stand alone get stampB, and
// both count as travelling through the test stamp >= stampA. Returns an empty block when there is
// no drawing or nothing is selected. The stamps and scratchNext links of the drawing's objects are
// overwritten.
std::vector<uint8_t> CopyWithAncestors(std::vector<GeoObject*>* sources)
{
    Dravel* d = CurrentDravel;
    if (!d || !d->selection)
        return {};
    const int16_t stampA = NextStamp();
    const int16_t stampB = NextStamp();
    GeoObject* system = d->coordSystem;
    // The coordinate system counts as selected even when the user did not pick it, so axes or
    // plotted points do not lose their construction just because of it.
    auto selected = [system](const GeoObject* o) { return o->selPrev != nullptr || o == system; };

    // Tells whether user can keep p as a parent. A visible parent has to be selected itself, since
    // the user can see that it was left out; a hidden one is followed upwards until free or
    // selected objects are reached. So a midpoint whose visible segment is not selected travels
    // free, while one on a hidden segment between two selected points keeps its construction.
    std::function<bool(GeoObject*, GeoObject*)> canBuildFrom = [&](GeoObject* p, GeoObject* user) -> bool {
        if (p->stamp >= stampA)
            return true;
        if (!p->hidden || user->typeId == tiCoordSystem)
            return selected(p);
        if (p->construction == ckFree)
            return true;
        bool all = true;
        ForEachInChain(p->parentChain, [&](GeoObject* q) {
            if (all && !canBuildFrom(q, p))
                all = false;
        });
        return all;
    };
    // Follows hidden parents only. canBuildFrom has already made sure that the visible ones are
    // selected, and those get a stamp when their own turn among the members comes. The test at the
    // top ends the walk at objects that were reached before.
    std::function<void(GeoObject*)> markWithHiddenAncestors = [&](GeoObject* o) {
        if (o->stamp >= stampA)
            return;
        o->stamp = stampA;
        ForEachInChain(o->parentChain, [&](GeoObject* p) {
            if (p->hidden)
                markWithHiddenAncestors(p);
        });
    };

    std::vector<GeoObject*> members;
    for (GeoObject* o = d->selection; o; o = o->selNext)
        members.push_back(o);
    // The system goes in front so that its stamp is settled before objects built on it are looked
    // at. When it is part of the selection already, it is not added a second time.
    if (system && !system->selPrev)
        members.insert(members.begin(), system);
    for (GeoObject* o : members) {
        // An object with no construction is a root straight away. For the others a single parent
        // that cannot come along is enough, as a construction with part of its parents missing
        // cannot be rebuilt.
        bool root = o->construction == ckFree;
        if (!root) {
            ForEachInChain(o->parentChain, [&](GeoObject* p) {
                if (!root && !canBuildFrom(p, o))
                    root = true;
            });
        }
        if (root)
            o->stamp = stampB;
        else
            markWithHiddenAncestors(o);
    }
    if (system) {
        LinkCell* cell = system->parentChain ? LinkCellAt(system->parentChain) : nullptr;
        // Covers a system whose first parent travels while the second is absent or stays behind.
        // The system then keeps its construction: parents without a stamp are added as free
        // objects, and its children without a stamp are added too. Without this it could have been
        // written as a root and lost the tie to the parent that was selected.
        if (cell && cell->first && cell->first->stamp >= stampA && (!cell->second || cell->second->stamp < stampA)) {
            system->stamp = stampA;
            ForEachInChain(system->parentChain, [&](GeoObject* p) {
                if (p->stamp < stampA)
                    p->stamp = stampB;
            });
            ForEachInChain(system->childChain, [&](GeoObject* c) {
                if (c->stamp < stampA)
                    c->stamp = stampA;
            });
        }
    }

    BeginBusyCursor();
    GeoObject* chain = nullptr;
    std::vector<GeoObject*> newestFirst;
    for (GeoObject* o = d->objects; o; o = o->next)
        newestFirst.push_back(o);
    // Putting each object at the front turns the order round, so the chain runs from the far end
    // of the drawing's list to its head.
    for (GeoObject* o : newestFirst) {
        StepBusyCursor();
        if (o->stamp >= stampA) {
            o->scratchNext = chain;
            chain = o;
        }
    }
    // Undefined dependants whose parents all travel go with them.
    for (bool added = true; added;) {
        added = false;
        for (GeoObject* o = chain; o; o = o->scratchNext) {
            ForEachInChain(o->childChain, [&](GeoObject* dep) {
                // A dependant that is defined but was not selected stays behind; the user can see
                // it and did not choose it.
                if (dep->stamp >= stampA || dep->defined)
                    return;
                bool all = true;
                ForEachInChain(dep->parentChain, [&](GeoObject* p) {
                    if (p->stamp < stampA)
                        all = false;
                });
                if (!all)
                    return;
                dep->stamp = stampA;
                dep->scratchNext = chain;
                chain = dep;
                added = true;
            });
        }
    }
    // Document order again, now that dependants joined at the head.
    GeoObject* ordered = nullptr;
    for (GeoObject* o : newestFirst) {
        if (o->stamp >= stampA) {
            o->scratchNext = ordered;
            ordered = o;
        }
    }
    std::vector<uint8_t> block = WriteTransferBlock(ordered, stampA, stampB, sources);
    EndBusyCursor();
    return block;
}

// Looks at a record without building it. An index outside the block gives an empty head. It reads
// through info.recordOffsets, so info must come from CheckTransferBlock for this very block.
TransferRecordHead ReadTransferRecordHead(const std::vector<uint8_t>& block, const TransferBlockInfo& info, int16_t i)
{
    TransferRecordHead head;
    if (i < 0 || static_cast<size_t>(i) >= info.recordOffsets.size())
        return head;
    const uint8_t* r = block.data() + info.recordOffsets[static_cast<size_t>(i)];
    head.construction = r[kConstructionAt];
    const int16_t n = Get16(r + kParentCountAt);
    for (int16_t k = 0; k < n; ++k)
        head.parents.push_back(Get16(r + kTransferRecordHead + 2 * k));
    return head;
}

// Checking -----------------------------------------------------------------------------------

namespace {

// Tests untouched bytes before anything is allocated or linked. The first failed test ends the
// check, and its reason goes to why when the caller passed a string.
struct Checker {
    const uint8_t* data;
    size_t size;
    std::string* why;
    bool Fail(const char* reason) const
    {
        if (why)
            *why = reason;
        return false;
    }

    // The three length-prefixed strings of a measurement's payload, then
    // nothing or, for one that travels free, the value it stands for.
    bool Strings(size_t at, size_t end, bool free) const
    {
        for (int i = 0; i < 3; ++i) {
            if (at >= end)
                return false;
            // The length byte may carry at beyond end. Nothing is read there: the next round, or
            // the comparison after the loop, refuses the record.
            at += 1 + data[at];
        }
        if (at == end)
            return true;
        // at > end is tested before the subtraction, which is unsigned and would otherwise wrap to
        // a huge number. KeptValueSize(0) is the smallest kept value, so the component count read
        // below lies inside the payload.
        if (!free || at > end || end - at < KeptValueSize(0))
            return false;
        const uint8_t components = data[at + 9];
        return components <= kKeptComponentCount && end - at == KeptValueSize(components);
    }

    bool Record(const TransferBlockInfo& info, int32_t index, size_t at, int32_t size) const
    {
        const uint8_t* r = data + at;
        const uint8_t kind = r[kKindAt];
        const int16_t typeId = Get16(r + kTypeAt);
        const uint8_t construction = r[kConstructionAt];
        const int32_t recordSize = Get32(r + kRecordSizeAt);
        const int32_t payload = Get32(r + kPayloadAt);
        const int16_t parents = Get16(r + kParentCountAt);
        if (kind >= kObjectKindCount || typeId < 1 || typeId > 40 || construction >= kConstructionKindCount)
            return Fail("record kind, type or construction");
        // The three parts must fill the record exactly, and later code counts on it: body plus
        // payload is the end of the record. The sum is taken in 64 bits so that a huge payload
        // cannot overflow and match by accident.
        if (parents < 0 || payload < 0 || int64_t(size) != kTransferRecordHead + 2 * int64_t(parents) + payload)
            return Fail("record parts");
        if (recordSize < kObjectHeadSize || recordSize > kMaxTransferRecordSize)
            return Fail("record size");
        // Both directions are refused, a free record that names parents and a constructed one that
        // names none. BuildObject can then take ckFree to mean that the geometry in the record is
        // all there is.
        if ((construction == ckFree) != (parents == 0))
            return Fail("free records have no parents");
        // A construction makes objects of its own kinds: another kind has no
        // room for what it computes.
        if (construction != ckFree && !(RecomputeRowOf(construction).kinds & KindBit(static_cast<ObjectKind>(kind))))
            return Fail("construction of another kind");
        // The writer names a coordinate system whenever it writes one of
        // these; without it the paste would make, say, a line computed as an axis.
        if (info.coordinateUse == cuNone && NeedsCoordinateSystem(construction))
            return Fail("coordinate construction without a coordinate system");
        for (int16_t k = 0; k < parents; ++k) {
            const int16_t p = Get16(r + kTransferRecordHead + 2 * k);
            // Parents come first, so an index names an earlier record.
            if (p < 0 || p >= index)
                return Fail("parent index");
        }
        const size_t body = at + kTransferRecordHead + 2 * static_cast<size_t>(parents);
        const size_t end = body + static_cast<size_t>(payload);
        const uint8_t* f = r + kFieldsAt;
        switch (kind) {
        case okText:
            // Whether a text is a measurement is told by its type as well:
            // the two must agree, or a caption would be taken for one.
            if ((f[4] != 0) != IsTypeOrSubtype(typeId, tiAnyMeasurement))
                return Fail("text flag and type");
            if (f[4]) {
                // The 3 stands for the length bytes of three empty texts, so the smallest
                // measurement payload is 17 + 3 = 20, and the smallest calculation below is 17 + 7
                // + 3 = 27.
                if (payload < kMeasureFixed + 3)
                    return Fail("measurement payload");
                size_t s = body + kMeasureFixed;
                if (data[body] == mkCalculation) {
                    if (payload < kMeasureFixed + kCalculationFixed + 3)
                        return Fail("calculation payload");
                    const int16_t keys = Get16(data + body + kMeasureFixed + 5);
                    if (keys < 0 || keys > 4000)
                        return Fail("calculation keys");
                    // With many keys in a short payload this can point past the end. Strings
                    // refuses a start at or after end before it reads anything.
                    s += kCalculationFixed + 2 * static_cast<size_t>(keys);
                }
                if (!Strings(s, end, construction == ckFree))
                    return Fail("measurement texts");
            } else if (payload > 32000) {
                return Fail("caption text");
            }
            break;
        case okTable: {
            const int16_t columns = Get16(f + 4), rows = Get16(f + 6);
            if (columns < 1 || columns > 64 || rows < 0 || rows > 32000)
                return Fail("table shape");
            const int64_t cells = payload - int64_t(kTableHeaderSize) * columns;
            // Room is demanded for one row more than rows: 2 columns and 3 rows need at least 8
            // cells, and a table with no rows still needs 2.
            if (cells < int64_t(kTableCellSize) * columns * (rows + 1))
                return Fail("table cells");
            break;
        }
        case okInterior: {
            const int16_t vertices = Get16(f);
            if (vertices < 0 || vertices > 4000)
                return Fail("interior vertices");
            // A free interior brings 8 bytes per vertex, two floats each, so a triangle needs
            // exactly 24. A constructed one must have no payload, because its vertices are
            // computed from its parents.
            if (construction == ckFree ? payload != 8 * vertices : payload != 0)
                return Fail("interior payload");
            break;
        }
        case okPicture:
            // The stream header, its class name ending within it, and the stream.
            if (payload < kPictureStreamHeader || !std::memchr(data + body + 17, 0, kPictureStreamHeader - 17))
                return Fail("picture payload");
            break;
        case okButton:
            if (payload % kStoredAnimationEntryLength != 0 || payload / kStoredAnimationEntryLength > 1000)
                return Fail("button entries");
            for (int32_t k = 0; k < payload / kStoredAnimationEntryLength; ++k) {
                const uint8_t* e = data + body + size_t(k) * kStoredAnimationEntryLength;
                // -1 is allowed and means no object. Other references must point to an earlier
                // record, as parent indexes must, because ReadTransferBlock uses them directly to
                // index its table.
                for (int32_t ref : {Get32(e), Get32(e + 4)})
                    if (ref < -1 || ref >= index)
                        return Fail("button entry reference");
            }
            break;
        default:
            if (payload != 0)
                return Fail("payload of a kind without one");
            break;
        }
        (void)info;
        return true;
    }
};

} // namespace

// Walks the block once from head to end and returns the record offsets, or nothing at the first
// fault. The reader relies on having passed here: it takes offsets, payload lengths and parent
// indexes as they are.
std::optional<TransferBlockInfo> CheckTransferBlock(const uint8_t* data, size_t size, std::string* why)
{
    Checker c{data, size, why};
    if (!data || size < static_cast<size_t>(kTransferBlockHead)) {
        c.Fail("short block");
        return std::nullopt;
    }
    TransferBlockInfo info;
    info.count = Get16(data);
    info.coordinateUse = Get16(data + 2);
    ReadCoordinateBlock(std::span<const uint8_t, kStoredCoordinateBlockSize>(data + 2, kStoredCoordinateBlockSize),
                        info.axes);
    info.largestRecord = Get32(data + 158);
    if (info.count < 1 || info.count > kMaxTransferRecords || info.coordinateUse < cuOwnSystem ||
        info.coordinateUse > cuNone || info.largestRecord < kTransferRecordHead) {
        c.Fail("block head");
        return std::nullopt;
    }
    // Passes over the head and the 4 bytes per record behind it; their content is not looked at.
    size_t at = static_cast<size_t>(kTransferBlockHead) + 4 * static_cast<size_t>(info.count);
    for (int32_t i = 0; i < info.count; ++i) {
        // The order matters: at > size first, since size - at is unsigned and would wrap. This
        // also makes sure that the fixed head can be read, as Record does right after.
        if (at > size || size - at < static_cast<size_t>(kTransferRecordHead)) {
            c.Fail("truncated record");
            return std::nullopt;
        }
        const int32_t recordSize = Get32(data + at);
        if (recordSize < kTransferRecordHead || recordSize > info.largestRecord ||
            static_cast<size_t>(recordSize) > size - at) {
            c.Fail("record size");
            return std::nullopt;
        }
        if (!c.Record(info, i, at, recordSize))
            return std::nullopt;
        info.recordOffsets.push_back(at);
        at += static_cast<size_t>(recordSize);
    }
    // The records must end exactly at the end of the block. Surplus bytes mean that a length or
    // the count is wrong, so the whole block is refused.
    if (at != size) {
        c.Fail("bytes after the records");
        return std::nullopt;
    }
    return info;
}

// Rebuilding -----------------------------------------------------------------------------------

namespace {

// Takes a double so that a sum is formed at full width before it is cut to 16 bits: 32000 + 1000
// gives 32767 here, where a plain cast would give a negative number. Fractions are cut toward
// zero, so 10.9 becomes 10.
int16_t Clamped(double v) { return static_cast<int16_t>(std::clamp(v, -32767.0, 32767.0)); }

// The square around a centre, clamped to the screen's coordinates.
RECT SquareAround(RealPoint c, int16_t r)
{
    return {Clamped(double(c.x) - r), Clamped(double(c.y) - r), Clamped(double(c.x) + r), Clamped(double(c.y) + r)};
}

RealPoint Moved(const uint8_t* p, int16_t dx, int16_t dy)
{
    return {static_cast<float>(Get16(p) + dx), static_cast<float>(Get16(p + 2) + dy)};
}

RECT MovedRect(const uint8_t* p, int16_t dx, int16_t dy)
{
    return {Clamped(Get16(p) + dx), Clamped(Get16(p + 2) + dy), Clamped(Get16(p + 4) + dx), Clamped(Get16(p + 6) + dy)};
}

void ReadString(const uint8_t*& p, char* out, size_t capacity)
{
    // A text longer than the target buffer is cut and still gets its terminator. The pointer then
    // moves by the stored length and not by n, so the next text is found even after a cut.
    const size_t n = std::min<size_t>(*p++, capacity - 1);
    std::memcpy(out, p, n);
    out[n] = 0;
    p += p[-1];
}

// Copies what objects have in common from the record head and brings flags into range: an unknown
// line weight becomes thin, and traced keeps its two low bits. It must run before the recomputing
// in ReadTransferBlock, which works with the parameters set here.
void ApplyTransferHeader(GeoObject* o, const uint8_t* r)
{
    o->textStyle.styleBits = Get16(r + kStyleAt);
    o->textStyle.fontIndex = Get16(r + kStyleAt + 2);
    o->textStyle.pointSize = Get16(r + kStyleAt + 4);
    o->styleByte = r[kStyleByteAt];
    o->hidden = r[kHiddenAt] ? 1 : 0;
    o->lineWeight = r[kWeightAt] <= lwDashed ? r[kWeightAt] : static_cast<uint8_t>(lwThin);
    o->traced = r[kTracedAt] & 3;
    o->labelShown = r[kLabelShownAt] ? 1 : 0;
    ReadObjectLabel(std::span<const uint8_t, kStoredObjectLabelSize>(r + kLabelAt, kStoredObjectLabelSize), o->label);
    // A locus keeps the sample count its array was made for. Whatever a
    // foreign block holds where a calculation keeps its program is no
    // pointer; the program is compiled again from the keys.
    if (IsLocusKind(o->kind))
        return;
    // The pointer member is cleared first because the number fills just 32 bits of the union;
    // where pointers are wider, the rest would keep old bits. For a calculation it stays null
    // until CompileCalculation is called.
    o->param1.pointer = nullptr;
    if (!IsCalculation(o))
        o->param1.number = Get32(r + kParam1At);
    o->param2.pointer = nullptr;
    if (o->kind != okAxis)
        o->param2.number = Get32(r + kParam2At);
    switch (o->kind) {
    case okPoint:
    case okStraight:
    case okCircle:
    case okInterior:
    case okArc:
    case okArcInterior:
    case okAxis:
        // The label's size is not taken from the record but measured here, once the text style and
        // the label are in place.
        MeasureLabel(o);
        break;
    default:
        break;
    }
}

// Makes a measurement, a calculation or a caption from a text record, told apart by the flag in
// f[4] and the kind in body[0]. Returns nullptr when memory runs out. Value text and final size
// are left to ReadTransferBlock, which updates and measures the text afterwards.
GeoObject* BuildText(const uint8_t* r, const uint8_t* body, int16_t typeId, uint8_t construction, int16_t dx,
                     int16_t dy)
{
    const uint8_t* f = r + kFieldsAt;
    const int32_t payload = Get32(r + kPayloadAt);
    TextObject* t = nullptr;
    if (f[4]) {
        const bool calculation = body[0] == mkCalculation;
        const uint8_t* p = body + kMeasureFixed;
        std::vector<int16_t> keys;
        if (calculation)
            for (int i = 0, n = Get16(p + 5); i < n; ++i)
                keys.push_back(Get16(p + kCalculationFixed + 2 * i));
        // A calculation that travels without the measurements it is made of
        // becomes the number it showed, which files and the calculator can read.
        const bool fixed = construction == ckFree && KeysNameMeasurements(keys);
        // The last argument is the number of keys to make room for: -1 for a measurement that is
        // no calculation, 3 for a calculation turned into a number, else the count in the record.
        // The keys are read before this call because the record's size depends on them.
        Measurement* m = NewMeasurementRecord(typeId, construction, !calculation ? -1 : fixed ? 3 : int(keys.size()));
        if (!m)
            return nullptr;
        m->measureKind = body[0];
        m->form = body[1];
        std::memcpy(&m->value, body + 2, 8);
        m->dragSavedPos = Get32(body + 10);
        m->dragMoved = body[14];
        m->valueDefined = body[15];
        m->nameIsAutomatic = body[16];
        if (calculation) {
            Calculation* c = AsCalculation(m);
            c->unit.lengthPower = Get16(p);
            c->unit.anglePower = Get16(p + 2);
            c->unit.hasUnit = p[4];
            // Steps over the keys as stored in the block even when the calculation becomes a fixed
            // number and does not take them over; the texts start behind them.
            p += kCalculationFixed + 2 * keys.size();
            if (!fixed)
                std::copy(keys.begin(), keys.end(), CalculationKeys(c));
        }
        ReadString(p, m->labelText, sizeof m->labelText);
        ReadString(p, m->suffixText, sizeof m->suffixText);
        ReadString(p, m->nameText, sizeof m->nameText);
        m->valueText[0] = 0;
        // Bytes left after the third text can only be a kept value, and Checker::Strings has
        // matched their length. Nothing is left for a measurement that travelled with its parents.
        if (p < body + payload) {
            std::span<const uint8_t> rest(p, static_cast<size_t>(body + payload - p));
            ByteReader kept(rest);
            KeptValue value;
            if (ReadKeptValue(kept, value))
                KeepValue(m, value);
        }
        if (fixed) {
            int16_t* k = CalculationKeys(AsCalculation(m));
            // The three keys made room for above: the mark for a real number, then the two 16-bit
            // halves of the value as a float.
            k[0] = kcReal;
            RealToKeys(static_cast<float>(m->value), k[1], k[2]);
        }
        t = m;
    } else {
        CaptionObject* c = NewCaption(typeId, construction);
        if (!c)
            return nullptr;
        if (typeId == tiCaption) {
            void* text = nullptr;
            // One byte more than the payload for the terminator, which the block does not hold. If
            // this allocation fails, the caption made just before is given back, so nothing is
            // left behind.
            if (!AllocMemorySized(text, static_cast<size_t>(payload) + 1)) {
                FreeObjectRecord(c);
                return nullptr;
            }
            c->text = static_cast<char*>(text);
            std::memcpy(c->text, body, static_cast<size_t>(payload));
            c->text[payload] = 0;
        }
        t = c;
    }
    t->marginX = Get16(f);
    t->marginY = Get16(f + 2);
    t->bounds = MovedRect(r + kBoundsAt, dx, dy);
    return t;
}

// What one record came to.
struct Built {
    // When this stays null without noMemory, ReadTransferBlock skips the record, leaves its table
    // entry null and goes on. noMemory ends the whole paste instead.
    GeoObject* object = nullptr;   // the object made, or the drawing's own one the record stands for
    bool standsFor = false;        // object is the drawing's coordinate system or axis
    bool madeFree = false;         // made without its construction and parents
    bool dropped = false;          // nothing is made for it here
    bool noMemory = false;
    static Built StandsFor(GeoObject* o)
    {
        Built b;
        b.object = o;
        b.standsFor = true;
        return b;
    }
    static Built Dropped()
    {
        Built b;
        b.dropped = true;
        return b;
    }
    static Built NoMemory()
    {
        Built b;
        b.noMemory = true;
        return b;
    }
};

// What the records are rebuilt with: the block, the offset, and the object
// made (or stood for) by each record so far.
struct Rebuilding {
    const TransferBlockInfo& info;
    int16_t dx, dy;
    const std::vector<GeoObject*>& table;
    std::vector<GeoObject*>& madeSystem;
    // Parent k (0-based) of a record, nullptr when it was not made.
    GeoObject* Parent(const uint8_t* r, int k) const
    {
        // An index outside the parent list and a record that was not made both give nullptr, so
        // callers have one case to test. table is a reference and shows the objects added since
        // this struct was set up.
        if (k < 0 || k >= Get16(r + kParentCountAt))
            return nullptr;
        const int16_t index = Get16(r + kTransferRecordHead + 2 * k);
        return index >= 0 && static_cast<size_t>(index) < table.size() ? table[static_cast<size_t>(index)] : nullptr;
    }
};

// The object of one record: made, the drawing's own, or none.
Built BuildObject(const uint8_t* r, const Rebuilding& with)
{
    // Turns one record into an object that is not yet linked or added to the drawing. Free records
    // are built from the geometry they carry, moved by the offset. Constructed ones mostly get
    // placeholder values, because ReadTransferBlock links them to their parents and recomputes
    // them.
    const int16_t dx = with.dx, dy = with.dy;
    const int16_t use = with.info.coordinateUse;
    Dravel& d = *CurrentDravel;
    const uint8_t kind = r[kKindAt];
    const int16_t typeId = Get16(r + kTypeAt);
    const uint8_t construction = r[kConstructionAt];
    const bool free = construction == ckFree;
    const uint8_t* f = r + kFieldsAt;
    const int16_t parents = Get16(r + kParentCountAt);
    const uint8_t* body = r + kTransferRecordHead + 2 * parents;
    const RealPoint placeholder{1.0f, 1.0f};
    GeoObject* o = nullptr;
    Built made;
    switch (kind) {
    case okText:
        o = BuildText(r, body, typeId, construction, dx, dy);
        break;
    case okPoint:
        if (construction == ckUnitPoint && use != cuOwnSystem) {
            // Without its own system the unit point stays where it was
            // beside its origin, as a point of its own.
            const GeoObject* origin = with.Parent(r, parents - 1);
            if (!origin || origin->kind != okPoint)
                return Built::Dropped();
            // The position comes from the rebuilt origin, so dx and dy must not be added again.
            // param1 holds the distance as a real number: with the origin at x = 200 and 37.6
            // stored, the point lands at 200 + 38 = 238, at the origin's height.
            const POINT at = AsPoint(origin)->screenPos;
            const RealPoint place{static_cast<float>(Clamped(at.x + std::lround(double(Real(r + kParam1At))))),
                                  static_cast<float>(at.y)};
            o = NewPoint(place, typeId, ckFree);
            // The record still lists parents. This mark keeps ReadTransferBlock from linking them
            // to a point that is free now.
            made.madeFree = true;
        } else {
            o = NewPoint(Moved(f, dx, dy), typeId, construction);
        }
        break;
    case okAxis:
        if (use != cuNone) {
            // The drawing's own axis, made with its system before.
            GeoObject* axis = d.coordSystem ? GetAxis(d.coordSystem, construction == ckAxisX) : nullptr;
            return axis ? Built::StandsFor(axis) : Built::Dropped();
        }
        [[fallthrough]];
    case okStraight:
        if (free) {
            // Also reached by axis records when no coordinate system is in use: they become
            // ordinary lines, with tiLine in place of tiAxis. A kind byte that is neither ray nor
            // segment is taken as a line.
            const uint8_t sk = f[8] == strRay || f[8] == strSegment ? f[8] : static_cast<uint8_t>(strLine);
            o = NewStraight(Moved(f, dx, dy), Moved(f + 4, dx, dy), static_cast<StraightKind>(sk),
                            typeId == tiAxis ? static_cast<int16_t>(tiLine) : typeId, ckFree);
            if (o)
                UpdateLineLabelAnchors(*AsStraight(o));
        } else {
            const int16_t type = typeId == tiAxis ? static_cast<int16_t>(tiLine) : typeId;
            o = NewStraight(placeholder, placeholder, StraightKindOfType(type), type, construction);
        }
        break;
    case okCircle:
        if (free) {
            const RealPoint c = Moved(f, dx, dy);
            const int16_t rad = std::max<int16_t>(0, Get16(f + 4));
            // The circle is made with the squares of its radius less 3 and plus 3: a radius of 10
            // gives 49 and 169. Up to a radius of 3 the inner value is 0, as squaring a negative
            // difference would make it grow again.
            const int32_t inner = rad > 3 ? (rad - 3) * (rad - 3) : 0;
            const RECT square = SquareAround(c, rad);
            o = NewCircle(c, rad, inner, (rad + 3) * (rad + 3), square, typeId, ckFree);
        } else {
            o = NewCircle(placeholder, 1.0f, 1, 1, RECT{0, 0, 1, 1}, typeId, construction);
        }
        break;
    case okArc:
    case okArcInterior:
        if (free) {
            const RealPoint c = Moved(f, dx, dy);
            const int16_t rad = std::max<int16_t>(0, Get16(f + 4));
            const RECT square = SquareAround(c, rad);
            // The record holds the end points but no angles, so the arc starts with both angles 0.
            // ComputeArcAngles then works them out from the points, and the bounds come last
            // because they depend on the angles.
            ArcObject* a = NewArc(c, rad, Moved(f + 6, dx, dy), Moved(f + 10, dx, dy), 0, 0,
                                  rad > 3 ? (rad - 3) * (rad - 3) : 0, (rad + 3) * (rad + 3), square, square, typeId,
                                  ckFree, 0);
            if (a) {
                a->kind = kind;
                ComputeArcAngles(*a);
                GetArcBoundsRect(typeId == tiSector, a->startAngle, a->endAngle, a->startPoint, a->endPoint,
                                 a->circleRect, a->bounds);
            }
            o = a;
        } else {
            ArcObject* a = NewArc(placeholder, 1.0f, placeholder, placeholder, 0, 0, 1, 1, RECT{0, 0, 1, 1},
                                  RECT{0, 0, 1, 1}, typeId, construction, 0);
            if (a)
                a->kind = kind;
            o = a;
        }
        break;
    case okInterior: {
        const int16_t n = Get16(f);
        InteriorObject* in = NewInterior(construction, n);
        if (in && free) {
            RealPoint* world = InteriorWorldVertices(in);
            POINT* screen = InteriorScreenVertices(in);
            for (int i = 0; i < n; ++i) {
                // The offset is added to the real vertices, and the screen points are derived from
                // the result, so both sets describe the same place. The bounds are taken after the
                // last vertex is set.
                world[i] = {Real(body + 8 * i) + dx, Real(body + 8 * i + 4) + dy};
                RealPointToPoint(world[i], screen[i]);
            }
            UpdateInteriorBounds(in);
        }
        o = in;
        break;
    }
    case okTable: {
        const int16_t columns = Get16(f + 4), rows = Get16(f + 6);
        // What remains of the payload after the column headers. The check has made sure that it
        // covers the rows plus one; the copy below is still limited to the room the new table has.
        const int32_t cells = Get32(r + kPayloadAt) - kTableHeaderSize * columns;
        TableObject* t = NewTableRecord(columns, rows, cells);
        if (t) {
            t->typeId = typeId;
            t->construction = construction;
            t->cellWidth = Get16(f);
            t->rowHeight = Get16(f + 2);
            t->columnCount = columns;
            t->rowCount = rows;
            t->flipped = f[8];
            std::memcpy(TableHeader(t, 0), body, static_cast<size_t>(kTableHeaderSize) * columns);
            if (t->cells && cells > 0)
                std::memcpy(t->cells, body + kTableHeaderSize * columns,
                            static_cast<size_t>(std::min(cells, t->cellsSize)));
            t->bounds = MovedRect(r + kBoundsAt, dx, dy);
        }
        o = t;
        break;
    }
    case okButton: {
        // Only room for the entries is made here. ReadTransferBlock fills them in, since it holds
        // the table that turns record numbers into objects.
        const int16_t entries = static_cast<int16_t>(Get32(r + kPayloadAt) / kStoredAnimationEntryLength);
        ActionButton* b = NewButtonRecord(typeId, construction, entries, 0);
        if (b) {
            b->buttonType = f[0];
            b->count = Get16(f + 1);
            b->bounds = MovedRect(r + kBoundsAt, dx, dy);
        }
        o = b;
        break;
    }
    case okPicture: {
        auto& read = GetTransferBlockServices().readPicture;
        if (!read)
            return Built::Dropped();
        o = read(body, static_cast<size_t>(Get32(r + kPayloadAt)), typeId);
        if (o) {
            o->construction = construction;
            o->bounds = MovedRect(r + kBoundsAt, dx, dy);
        }
        break;
    }
    case okCoordSystem:
        if (use == cuDravelSystem) {
            // The objects use the drawing's system: one is made where the
            // copied one stood when the drawing has none, as part of the paste.
            CoordinatePlacement placement{Get16(r + kBoundsAt), Get16(r + kBoundsAt + 2), Get16(r + kBoundsAt + 4)};
            // The placement is read from the bounds field, where Record put the origin and the
            // unit length of a system instead of a rectangle. The record then stands for the
            // drawing's system, so its dependants link to that one.
            EnsureCoordinateSystem(r[kHiddenAt] == 0, &with.info.axes, &placement, &with.madeSystem);
            if (!d.coordSystem)
                return Built::NoMemory();
            return Built::StandsFor(d.coordSystem);
        }
        // A drawing never gets a second system.
        if (use == cuNone || free || d.coordSystem)
            return Built::Dropped();
        o = NewCoordinateSystem(construction);
        break;
    case okCurveLocus:
    case okPointLocus: {
        // A locus without what defines it has no meaning here.
        GeoObject* traced = free ? nullptr : with.Parent(r, 0);
        const GeoObject* path = free ? nullptr : with.Parent(r, 1);
        const GeoObject* driver = free ? nullptr : with.Parent(r, 2);
        // The three parents are the traced object, the path and the driver, in that order. The
        // driver must be a point, the traced object must allow samples, and a point locus must
        // trace a point while a curve locus must not. ReadTransferBlock reports a dropped locus
        // through locusDropped.
        if (!traced || !path || !driver || driver->kind != okPoint || MaxLocusSamples(*traced) <= 0 ||
            (traced->kind == okPoint) != (kind == okPointLocus))
            return Built::Dropped();
        // The two flags are stored in param2 in the other order: closedPath in the first word,
        // drawConnected in the second.
        o = NewLocus(Get32(r + kParam1At), traced, Get16(r + kParam2At + 2) != 0 ? 1 : 0,
                     Get16(r + kParam2At) != 0 ? 1 : 0);
        break;
    }
    default:
        return Built::Dropped();
    }
    if (!o)
        return Built::NoMemory();
    made.object = o;
    return made;
}

// With the drawing's system, points placed by coordinates follow the paste's
// offset like everything else.
void MoveWithOffset(GeoObject* o, int16_t dx, int16_t dy)
{
    // Such a point is kept as a multiple of the axis's direction, so the pixel offset is divided
    // by its length along that axis: with an axis->dx of 50, a dx of 10 adds 0.2. Points on other
    // straights follow their parents and need no change.
    if (o->construction == ckPointOnStraight) {
        const GeoObject* p = GetNthParent(o, 1);
        if (!p || p->kind != okAxis)
            return;
        const StraightObject* axis = AsStraight(p);
        const bool x = p->construction == ckAxisX;
        const float along = x ? axis->dx : axis->dy;
        if (along != 0)
            o->param1.real += static_cast<float>((x ? dx : dy) / double(along));
    } else if (o->construction == ckPlotFixedPoint || o->construction == ckPlotFixedPolarPoint) {
        const GeoObject* cs = CurrentDravel->coordSystem;
        const double unit = cs ? AsCoordSystem(cs)->unitLength : 0;
        if (unit == 0)
            return;
        // Pixels are turned into units of the system: with a unit of 40, an offset of 20 in both
        // directions adds 0.5 to param1 and takes 0.5 from param2. The sign differs because screen
        // y grows downward.
        o->param1.real += static_cast<float>(dx / unit);
        o->param2.real -= static_cast<float>(dy / unit);
    }
}

} // namespace

// Makes the objects of a checked block in the current drawing, in record order. Returns false when
// there is no drawing, memory is short or a step fails. After a failure part way, the objects made
// so far stay in the drawing and are listed in result, so undoing them is up to the caller;
// nothing is selected in that case.
bool ReadTransferBlock(const std::vector<uint8_t>& block, const TransferBlockInfo& info, int16_t dx, int16_t dy,
                       TransferReadResult& result)
{
    if (!CurrentDravel || info.recordOffsets.size() != static_cast<size_t>(info.count))
        return false;
    if (IsMemoryShortFor(info.count, false, 17))
        return false;
    BeginBusyCursor();
    std::vector<GeoObject*> table(static_cast<size_t>(info.count), nullptr);
    const Rebuilding with{info, dx, dy, table, result.coordinateSystem};
    bool complete = true;
    for (int32_t i = 0; i < info.count; ++i) {
        StepBusyCursor();
        const uint8_t* r = block.data() + info.recordOffsets[static_cast<size_t>(i)];
        const uint8_t kind = r[kKindAt];
        const int16_t parentCount = Get16(r + kParentCountAt);
        // A dependant of something that was not made is not made either.
        bool missingParent = false;
        // Since parents come first, one pass is enough: a dropped record leaves a null, and its
        // dependants, their dependants and so on are dropped in turn.
        for (int16_t k = 0; k < parentCount; ++k)
            missingParent |= with.Parent(r, k) == nullptr;
        const Built made = missingParent ? Built::Dropped() : BuildObject(r, with);
        if (made.noMemory) {
            complete = false;
            break;
        }
        // The drawing's own system or axis is just entered in the table for later records to link
        // to. It gets no header and is not listed as built, so the paste does not change its look.
        if (made.standsFor) {
            table[static_cast<size_t>(i)] = made.object;
            continue;
        }
        GeoObject* o = made.object;
        if (!o) {
            if (IsLocusKind(kind))
                result.locusDropped = true;
            continue;
        }
        ApplyTransferHeader(o, r);
        if (parentCount > 0 && !made.madeFree) {
            PointerArray* parents = NewPointerArray(parentCount);
            if (parents)
                for (int16_t k = 0; k < parentCount; ++k)
                    *PointerArrayAt(k, parents) = with.Parent(r, k);
            // An object that cannot be linked is not in the drawing or the table yet, so it is
            // disposed of here and the paste stops.
            const bool linked = parents && SetParentsFromArray(parents, o);
            FreePointerArray(parents);
            if (!linked) {
                DisposeObject(o, true);
                complete = false;
                break;
            }
        }

        if (kind == okButton && o->construction != ckFree && AsButton(o)->buttonType == abAnimate) {
            ActionButton* b = AsButton(o);
            const uint8_t* e = r + kTransferRecordHead + 2 * parentCount;
            for (int k = 0; k < b->entryCount; ++k, e += kStoredAnimationEntryLength) {
                StoredAnimationEntry& entry = ButtonEntries(b)[k];
                const int32_t point = Get32(e), path = Get32(e + 4);
                // -1 becomes null, and so does a reference to a record that was dropped, because
                // its table entry was left null.
                entry.point = point >= 0 ? table[static_cast<size_t>(point)] : nullptr;
                entry.path = path >= 0 ? table[static_cast<size_t>(path)] : nullptr;
                entry.step = Get16(e + 8);
                entry.remaining = Get16(e + 10);
                entry.steps = Get16(e + 12);
                entry.speed = e[14];
                entry.direction = e[15];
            }
        }
        if (kind == okText) {
            if (AsText(o)->isMeasurement) {
                // The program must be compiled before the value is updated: ApplyTransferHeader
                // has left it null, and the block holds just the keys.
                if (IsCalculation(o))
                    CompileCalculation(o);
                // One that travelled without its parents keeps the value it had.
                UpdateMeasurementValue(o, 0, 1);
            }
            MeasureCaption(o, true);
        } else if (kind == okTable) {
            LayoutTable(o);
        } else if (kind == okButton) {
            MeasureLabel(o);
            // The left and top edges come from the record, the size from the label as measured
            // here. A left edge of 100 and a label 60 wide give a right edge of 166 plus the icon;
            // the height is never less than the icon's.
            o->bounds.right = Clamped(o->bounds.left + o->labelWidth + 6 + ButtonIconWidth);
            o->bounds.bottom = Clamped(o->bounds.top + std::max<int>(o->labelHeight + 5, ButtonIconWidth - 1));
        } else if (kind == okCoordSystem) {
            // The block's own system becomes the drawing's, with new axes as the copied ones looked.
            SetCoordinateSystem(o);
            RecomputeObject(*o);
            UpdateObjectScreenGeometry(*o);
            AddObject(o);
            DrawObject(o);
            table[static_cast<size_t>(i)] = o;
            result.coordinateSystem.push_back(o);
            for (bool x : {true, false}) {
                GeoObject* axis = NewAxis(x ? ckAxisX : ckAxisY, info.axes.axes[x ? 1 : 0]);
                if (!axis) {
                    complete = false;
                    break;
                }
                DrawObject(axis);
                result.coordinateSystem.push_back(axis);
            }
            if (!complete)
                break;
            continue;
        }
        // Has to come after the header has set the parameters and before RecomputeObject, which
        // places the point from them. It runs just for objects put on the drawing's system.
        if (info.coordinateUse == cuDravelSystem)
            MoveWithOffset(o, dx, dy);
        const uint8_t c = o->construction;
        // Free objects have nothing to be computed from, and the four constructions named here are
        // left as read as well. Those that are not texts, tables or buttons only get their screen
        // geometry updated.
        if (c != ckFree && c != 27 && c != 28 && c != 30 && c != 31) {
            RecomputeObject(*o);
            UpdateObjectScreenGeometry(*o);
            if (kind == okText)
                MeasureCaption(o, false);
        } else if (kind != okText && kind != okTable && kind != okButton) {
            UpdateObjectScreenGeometry(*o);
        }
        // The object joins the drawing complete with parents, parameters and geometry. It is
        // entered in the table after that, so later records cannot pick up an unfinished parent.
        AddObject(o);
        DrawObject(o);
        table[static_cast<size_t>(i)] = o;
        result.built.push_back(o);
    }
    // Selecting waits until all records are made, so a failed paste leaves the selection as it
    // was. Hidden helpers and undefined objects are built but not selected.
    if (complete)
        for (GeoObject* o : result.built)
            if (!o->hidden && o->defined && o->kind != okAxis && o->kind != okCoordSystem)
                AddToSelection(o);
    EndBusyCursor();
    return complete;
}

// Gives plain text for a chain linked through scratchNext, or nothing when it has no plain form. A
// single caption, measurement or table will do; several objects must all be measurements, one line
// each, and a single object of another kind among them means no text at all.
std::optional<std::string> MakeSelectionText(GeoObject* chain)
{
    if (!chain)
        return std::nullopt;
    auto line = [](const GeoObject* o) {
        const Measurement* m = AsMeasurement(o);
        // The label, value and suffix are joined without separators, so spaces between them must
        // be part of the texts: "AB = ", "3.0" and " cm" give "AB = 3.0 cm" and a line end.
        return std::string(m->labelText) + m->valueText + m->suffixText + "\r\n";
    };
    // A text in math format has markup, not a line another program could show.
    auto isMeasurement = [](const GeoObject* o) {
        return o->kind == okText && AsText(o)->isMeasurement && !o->label.hasSubscript;
    };
    if (!chain->scratchNext) {
        if (chain->kind == okText && !AsText(chain)->isMeasurement && chain->typeId == tiCaption &&
            AsCaption(chain)->text)
            return std::string(AsCaption(chain)->text);
        if (isMeasurement(chain))
            return line(chain);
        if (chain->kind == okTable)
            return TableToText(chain);
        return std::nullopt;
    }
    std::string text;
    for (GeoObject* o = chain; o; o = o->scratchNext) {
        if (!isMeasurement(o))
            return std::nullopt;
        text += line(o);
    }
    return text;
}

} // namespace vistrel
