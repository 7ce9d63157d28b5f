/*
 * Builds the records of measurements, tables, buttons and pictures, releases the data blocks they
 * own, and carries a measurement's kept value between the object, a KeptValue and bytes. Each New
 * routine allocates a record with room for its variable part, initialises the common head and then
 * sets its own fields, returning nullptr when memory runs out. Table cells, caption text and
 * picture data are separate blocks, which FreePayloadData releases, directly or through the
 * service hooks.
 */
#include "model/payload_records.h"

#include <cmath>
#include <cstring>
#include <new>

#include "model/drawing_file_format.h"
#include "model/memory.h"
#include "model/services_hooks.h"

namespace vistrel {

bool IsMeasurementText(const GeoObject* obj)
{
    // Decided by the type number, not by the isMeasurement flag that IsCalculation uses.
    return obj->kind == okText && IsTypeOrSubtype(obj->typeId, tiAnyMeasurement);
}

bool IsCalculation(const GeoObject* obj)
{
    // The order matters: the object is viewed as a measurement only after its kind and flag have
    // shown that it is one.
    return obj->kind == okText && AsText(obj)->isMeasurement && AsMeasurement(obj)->measureKind == mkCalculation;
}

uint8_t KeptComponentCount(uint8_t measureKind)
{
    // A range test, so it relies on the order of the kinds between mkCoordinates and
    // mkCircleEquation; a kind inserted there would get components too.
    return measureKind >= mkCoordinates && measureKind <= mkCircleEquation ? kKeptComponentCount : 0;
}

KeptValue KeptValueOf(const Measurement* m)
{
    KeptValue kept;
    kept.valueDefined = m->valueDefined;
    kept.value = m->keptValue;
    kept.componentCount = KeptComponentCount(m->measureKind);
    // The whole array is copied whatever the count; componentCount tells which entries count.
    std::memcpy(kept.components, m->keptComponents, sizeof kept.components);
    return kept;
}

void KeepValue(Measurement* m, const KeptValue& kept)
{
    m->keepsValue = 1;
    m->valueDefined = kept.valueDefined ? 1 : 0;
    m->keptValue = kept.value;
    // Entries beyond the count become NAN, so values from an earlier, longer set cannot linger.
    for (int i = 0; i < kKeptComponentCount; ++i)
        m->keptComponents[i] = i < kept.componentCount ? kept.components[i] : NAN;
}

void WriteKeptValue(ByteWriter& w, const KeptValue& kept)
{
    // ReadKeptValue takes the fields in this same order, so both must change together. The count
    // precedes the components because it tells the reader how many follow.
    w.U8(kept.valueDefined);
    w.F64(kept.value);
    w.U8(kept.componentCount);
    for (int i = 0; i < kept.componentCount; ++i)
        w.F64(kept.components[i]);
}

bool ReadKeptValue(ByteReader& r, KeptValue& kept)
{
    kept.valueDefined = r.U8();
    kept.value = r.F64();
    kept.componentCount = r.U8();
    // Checked before the loop, since a larger count would write past the components array. On
    // failure kept may already be partly filled.
    if (!r.Ok() || kept.componentCount > kKeptComponentCount)
        return false;
    for (int i = 0; i < kept.componentCount; ++i)
        kept.components[i] = r.F64();
    return r.Ok();
}

Measurement* NewMeasurementRecord(int16_t typeId, uint8_t construction, int keys)
{
    Measurement* m;
    // A negative count asks for a plain measurement; zero still makes a Calculation, only without
    // keys.
    if (keys < 0) {
        m = AllocObjectRecordOf<Measurement>(kMeasurementRecordSize);
    } else {
        // The second argument is the room for the keys behind the record: 5 keys take 10 bytes.
        Calculation* c = AllocObjectRecordOf<Calculation>(CalculationRecordSize(keys),
                                                          sizeof(int16_t) * static_cast<size_t>(keys));
        if (c)
            c->keyCount = static_cast<int16_t>(keys);
        m = c;
    }
    if (!m)
        return nullptr;
    InitCaption(m, typeId, construction);
    m->isMeasurement = 1;
    if (keys >= 0)
        m->measureKind = mkCalculation;
    return m;
}

TableObject* NewTableRecord(int16_t columns, int16_t rows, int32_t cellsSize)
{
    if (columns < 0 || rows < 0)
        return nullptr;
    int32_t minimum = kTableCellSize * columns * (rows + 1);
    // The least size has one row more than rowCount, which InsertTableDescriptorRow needs: 3
    // columns and 4 rows require 15 cells. A larger request is kept as it is.
    if (cellsSize < minimum)
        cellsSize = minimum;
    TableObject* t = AllocObjectRecordOf<TableObject>(TableRecordSize(columns),
                                                      static_cast<size_t>(kTableHeaderSize) * columns);
    if (!t)
        return nullptr;
    void* cells = nullptr;
    if (cellsSize > 0) {
        if (!AllocMemorySized(cells, static_cast<size_t>(cellsSize))) {
            // The record is not yet handed out, so it is freed here and the failure leaves nothing
            // behind.
            FreeObjectRecord(t);
            return nullptr;
        }
        std::memset(cells, 0, static_cast<size_t>(cellsSize));
    }
    InitObjectRecord(t, okTable);
    t->columnCount = columns;
    t->rowCount = rows;
    t->cells = static_cast<uint8_t*>(cells);
    t->cellsSize = cellsSize;
    return t;
}

void InsertTableDescriptorRow(TableObject* t)
{
    if (!t || !t->cells || t->columnCount <= 0)
        return;
    const size_t row = static_cast<size_t>(kTableCellSize) * static_cast<size_t>(t->columnCount);
    const size_t size = static_cast<size_t>(t->cellsSize);
    // Without room for one full row nothing is moved and the table stays unchanged.
    if (size < row)
        return;
    // The areas overlap, hence memmove. The last row's worth of bytes drops off the end, so that
    // space must be spare when this is called.
    std::memmove(t->cells + row, t->cells, size - row);
    std::memset(t->cells, 0, row);
    for (int16_t i = 0; i < t->columnCount; ++i) {
        uint8_t* cell = t->cells + kTableCellSize * i;
        // Parents are numbered from 1 and stored low byte first: column 0 gets 01 00, and column
        // 299 gets 300 as 2C 01.
        const int16_t parent = static_cast<int16_t>(i + 1);
        cell[0] = static_cast<uint8_t>(parent & 0xFF);
        cell[1] = static_cast<uint8_t>((parent >> 8) & 0xFF);
    }
}

ActionButton* NewButtonRecord(int16_t typeId, uint8_t construction, int16_t entries, int32_t tailLength)
{
    if (entries < 0 || tailLength < 0)
        return nullptr;
    int32_t stored = kButtonFixedLength + kStoredAnimationEntryLength * entries + tailLength;
    ActionButton* b = AllocObjectRecordOf<ActionButton>(
        kObjectHeadSize + stored, sizeof(StoredAnimationEntry) * static_cast<size_t>(entries) +
                                      static_cast<size_t>(tailLength));
    if (!b)
        return nullptr;
    InitObjectRecord(b, okButton);
    b->typeId = typeId;
    b->construction = construction;
    b->entryCount = entries;
    b->tailLength = tailLength;
    // The entries lie in raw memory behind the record, so each is constructed in place before use.
    for (int i = 0; i < entries; ++i)
        new (&ButtonEntries(b)[i]) StoredAnimationEntry();
    return b;
}

OleObjectRecord* NewPictureRecord(int16_t typeId, uint8_t construction)
{
    OleObjectRecord* o = AllocObjectRecordOf<OleObjectRecord>(kOleRecordSize);
    if (!o)
        return nullptr;
    InitObjectRecord(o, okPicture);
    o->typeId = typeId;
    o->construction = construction;
    return o;
}

void FreePayloadData(GeoObject* obj)
{
    switch (obj->kind) {
    case okText:
        // A measurement's text is left alone; only a plain caption's block is released here.
        if (!AsText(obj)->isMeasurement) {
            FreeMemory(AsCaption(obj)->text);
            AsCaption(obj)->text = nullptr;
        }
        break;
    case okTable:
        FreeMemory(AsTable(obj)->cells);
        // The pointer and the size are reset together, so the object no longer refers to the freed
        // block. The record itself stays allocated.
        AsTable(obj)->cells = nullptr;
        AsTable(obj)->cellsSize = 0;
        break;
    case okPicture:
        FreeMemory(AsPicture(obj)->data);
        AsPicture(obj)->data = nullptr;
        AsPicture(obj)->dataSize = 0;
        break;
    default:
        break;
    }
}

void InstallPayloadDisposers()
{
    auto& hooks = GetServiceHooks();
    // Only empty hooks are filled, so a handler installed earlier is kept and calling this again
    // changes nothing.
    if (!hooks.disposeTablePayload)
        hooks.disposeTablePayload = [](GeoObject* obj) { FreePayloadData(obj); };
    if (!hooks.releaseOleObject)
        hooks.releaseOleObject = [](GeoObject* obj, bool) { FreePayloadData(obj); };
}

} // namespace vistrel
