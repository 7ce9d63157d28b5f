#include "model/object_record_io.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "model/dravel.h"
#include "model/file_stream.h"
#include "model/geo_object.h"
#include "model/link_cells.h"
#include "model/memory.h"
#include "model/numeric_helpers.h"
#include "model/payload_records.h"
#include "model/record_reader.h"
#include "model/result_codes.h"
#include "model/services_hooks.h"

namespace vistrel {

namespace {

constexpr int kMaxMeasureKind = kMeasureKindCount - 1;
constexpr int kMaxEquationForm = 6;

int32_t BytesLeft(const RecordReadContext& ctx) { return ctx.streamSize - FileRecordPosition(); }

// Reads n bytes of a payload into a buffer that a ByteReader then parses.
bool ReadPiece(RecordFieldCode code, std::vector<uint8_t>& buf, size_t n)
{
    buf.assign(n, 0);
    if (n == 0)
        return true;
    if (n > 0xFFFF)
        return false;
    return ReadFileRecord(code, buf.data(), static_cast<uint16_t>(n));
}

// Reads n bytes of any size straight into dest.
bool ReadLong(uint8_t* dest, size_t n)
{
    while (n > 0) {
        size_t piece = std::min<size_t>(n, 0x8000);
        if (!ReadFileRecord(rfBytes, dest, static_cast<uint16_t>(piece)))
            return false;
        dest += piece;
        n -= piece;
    }
    return true;
}

RealPoint ReadRealPoint(ByteReader& r)
{
    RealPoint p;
    p.x = r.F32();
    p.y = r.F32();
    return p;
}

void UseDefaultTextStyle(ObjectRecordHeader& header)
{
    TextStyle s = services::GetNewObjectPreferences().labelStyle;
    header.textStyleBits = static_cast<uint16_t>(s.styleBits);
    header.textStyleFont = s.fontIndex;
    header.textStyleSize = s.pointSize;
}

RECT HeaderBounds(const ObjectRecordHeader& h)
{
    RECT r;
    r.left = h.bounds[0];
    r.top = h.bounds[1];
    r.right = h.bounds[2];
    r.bottom = h.bounds[3];
    return r;
}

bool ReadPointPayload(const ObjectRecordHeader& h, GeoObject*& out)
{
    std::vector<uint8_t> b;
    if (!ReadPiece(rfRealPoint, b, 12))
        return false;
    ByteReader r(b);
    RealPoint p = ReadRealPoint(r);
    PointObject* obj = NewPoint(p, h.typeId, h.construction);
    if (!obj)
        return true;
    obj->labelOffsetX = r.I16();
    obj->labelOffsetY = r.I16();
    out = obj;
    return true;
}

bool ReadStraightPayload(const ObjectRecordHeader& h, GeoObject*& out)
{
    std::vector<uint8_t> b;
    if (!ReadPiece(rfRealPoint, b, 30))
        return false;
    ByteReader r(b);
    RealPoint p1 = ReadRealPoint(r);
    RealPoint p2 = ReadRealPoint(r);
    double labelParameter = r.F64();
    int16_t ox = r.I16();
    int16_t oy = r.I16();
    r.U8(); // reserved
    uint8_t straightKind = r.U8();
    if (straightKind > strSegment)
        return false;
    StraightObject* obj = NewStraight(p1, p2, static_cast<StraightKind>(straightKind), h.typeId, h.construction);
    if (!obj)
        return true; // no memory: no object
    obj->labelOffsetX = ox;
    obj->labelOffsetY = oy;
    obj->labelParameter = static_cast<float>(labelParameter);
    if (h.kind == okAxis)
        obj->kind = okAxis;
    out = obj;
    return true;
}

int32_t HitSq(int32_t r) { return r * r; }

bool ReadCirclePayload(const ObjectRecordHeader& h, GeoObject*& out)
{
    std::vector<uint8_t> b;
    if (!ReadPiece(rfInt32s, b, 20))
        return false;
    ByteReader r(b);
    RealPoint c = ReadRealPoint(r);
    float radius = r.F32();
    int32_t sr = RoundToInt16Clamped(radius);
    CircleObject* obj = NewCircle(c, radius, HitSq(std::max(sr - 3, 0)), HitSq(sr + 3), HeaderBounds(h), h.typeId,
                                  h.construction);
    if (!obj)
        return true;
    obj->labelDirX = r.F32();
    obj->labelDirY = r.F32();
    out = obj;
    return true;
}

bool ReadArcPayload(const ObjectRecordHeader& h, GeoObject*& out)
{
    std::vector<uint8_t> b;
    if (!ReadPiece(rfInt32s, b, 41))
        return false;
    ByteReader r(b);
    RealPoint c = ReadRealPoint(r);
    float radius = r.F32();
    float dirX = r.F32();
    float dirY = r.F32();
    RealPoint start = ReadRealPoint(r);
    RealPoint end = ReadRealPoint(r);
    r.I32(); // reserved
    uint8_t inOrder = r.U8();
    int32_t sr = RoundToInt16Clamped(radius);
    POINT sc;
    RealPointToPoint(c, sc);
    RECT square;
    square.left = RoundToInt16Clamped(static_cast<float>(sc.x) - static_cast<float>(sr));
    square.top = RoundToInt16Clamped(static_cast<float>(sc.y) - static_cast<float>(sr));
    square.right = RoundToInt16Clamped(static_cast<float>(sc.x) + static_cast<float>(sr));
    square.bottom = RoundToInt16Clamped(static_cast<float>(sc.y) + static_cast<float>(sr));
    ArcObject* obj = NewArc(c, radius, start, end, 0, 0, HitSq(std::max(sr - 3, 0)), HitSq(sr + 3), HeaderBounds(h),
                            square, h.typeId, h.construction, inOrder);
    if (!obj)
        return true;
    if (h.kind == okArcInterior)
        obj->kind = okArcInterior;
    auto& hooks = GetDrawingFileHooks();
    if (hooks.computeArcAngles)
        hooks.computeArcAngles(obj);
    obj->labelDirX = dirX;
    obj->labelDirY = dirY;
    out = obj;
    return true;
}

bool ReadCoordSystemPayload(ObjectRecordHeader& h, GeoObject*& out)
{
    std::vector<uint8_t> b;
    if (!ReadPiece(rfRealPoint, b, 16))
        return false;
    ByteReader r(b);
    CoordSystemFileData data;
    data.origin = ReadRealPoint(r);
    data.unitLength = r.F64();
    auto& hooks = GetDrawingFileHooks();
    GeoObject* obj = hooks.newCoordinateSystem ? hooks.newCoordinateSystem(h.construction, data) : nullptr;
    if (!obj)
        return false;
    obj->typeId = h.typeId;
    CurrentDravel->coordSystem = obj;
    UseDefaultTextStyle(h);
    out = obj;
    return true;
}

bool ReadInteriorPayload(ObjectRecordHeader& h, const RecordReadContext& ctx, GeoObject*& out)
{
    std::vector<uint8_t> b;
    if (!ReadPiece(rfInt16, b, 2))
        return false;
    int16_t n = ByteReader(b).I16();
    bool withLabel = ctx.version >= 11;
    if (n < 0 || 8 * static_cast<int32_t>(n) + (withLabel ? 8 : 0) > BytesLeft(ctx))
        return false;
    float label[2] = {0, 0};
    if (withLabel) {
        if (!ReadPiece(rfInt32s, b, 8))
            return false;
        ByteReader r(b);
        label[0] = r.F32();
        label[1] = r.F32();
    }
    std::vector<uint8_t> v(8 * static_cast<size_t>(n));
    if (n > 0 && !ReadLong(v.data(), v.size()))
        return false;
    InteriorObject* obj = NewInterior(h.construction, n);
    if (!obj)
        return true;
    ByteReader r(v);
    RealPoint* world = InteriorWorldVertices(obj);
    POINT* screen = InteriorScreenVertices(obj);
    for (int i = 0; i < n; ++i) {
        world[i] = ReadRealPoint(r);
        RealPointToPoint(world[i], screen[i]);
    }
    obj->typeId = h.typeId;
    if (withLabel) {
        obj->labelDirX = label[0];
        obj->labelDirY = label[1];
    } else {
        UseDefaultTextStyle(h);
    }
    obj->isCircle = n == 2;
    out = obj;
    return true;
}

bool ReadCaptionPayload(const ObjectRecordHeader& h, const RecordReadContext& ctx, GeoObject*& out)
{
    std::vector<uint8_t> b;
    if (!ReadPiece(rfInt16, b, 6))
        return false;
    ByteReader r(b);
    int16_t mx = r.I16();
    int16_t my = r.I16();
    int16_t n = r.I16();
    if (n < 0 || n > BytesLeft(ctx))
        return false;
    void* block = nullptr;
    if (!AllocMemorySized(block, static_cast<size_t>(n) + 1))
        return true;
    char* text = static_cast<char*>(block);
    if (n > 0 && !ReadLong(reinterpret_cast<uint8_t*>(text), static_cast<size_t>(n))) {
        FreeMemory(block);
        return false;
    }
    text[n] = 0;
    CaptionObject* obj = NewCaption(h.typeId, h.construction);
    if (!obj) {
        FreeMemory(block);
        return true;
    }
    obj->marginX = mx;
    obj->marginY = my;
    obj->isMeasurement = 0;
    obj->text = text;
    out = obj;
    return true;
}

// A length byte and its text, into a field of max + 1 bytes.
bool ReadCountedText(char* dest, int max)
{
    uint8_t len = 0;
    if (!ReadFileRecord(rfBytes, &len, 1) || len > max)
        return false;
    std::memset(dest, 0, static_cast<size_t>(max) + 1);
    return len == 0 || ReadFileRecord(rfBytes, dest, len);
}

bool ReadMeasurementPayload(const ObjectRecordHeader& h, const RecordReadContext& ctx, GeoObject*& out)
{
    std::vector<uint8_t> b;
    if (!ReadPiece(rfMeasureRecord, b, 7))
        return false;
    ByteReader r(b);
    int16_t mx = r.I16();
    int16_t my = r.I16();
    uint8_t measureKind = r.U8();
    uint8_t form = r.U8();
    uint8_t nameAuto = r.U8();
    if (measureKind > kMaxMeasureKind || form > kMaxEquationForm)
        return false;
    char name[kMeasureNameMax + 1], label[kMeasureLabelMax + 1], suffix[kMeasureLabelMax + 1];
    if (!ReadCountedText(name, kMeasureNameMax) || !ReadCountedText(label, kMeasureLabelMax) ||
        !ReadCountedText(suffix, kMeasureLabelMax))
        return false;
    UnitDimension unit;
    std::vector<uint8_t> keys;
    int16_t k = -1;
    if (measureKind == mkCalculation) {
        if (!ReadPiece(rfInt16, b, 4))
            return false;
        ByteReader u(b);
        unit.lengthPower = u.I16();
        unit.anglePower = u.I16();
        if (!ReadFileRecord(rfBytes, &unit.hasUnit, 1))
            return false;
        if (!ReadPiece(rfInt16, b, 2))
            return false;
        k = ByteReader(b).I16();
        if (k < 0 || 2 * static_cast<int32_t>(k) > BytesLeft(ctx))
            return false;
        keys.resize(2 * static_cast<size_t>(k));
        if (k > 0 && !ReadPiece(ctx.direct ? rfBytes : rfCalcKeys, keys, keys.size()))
            return false;
    }
    Measurement* m = NewMeasurementRecord(h.typeId, h.construction, k);
    if (!m)
        return true;
    m->kind = h.kind;
    m->measureKind = measureKind;
    m->form = form;
    m->nameIsAutomatic = nameAuto;
    std::memcpy(m->nameText, name, sizeof name);
    std::memcpy(m->labelText, label, sizeof label);
    std::memcpy(m->suffixText, suffix, sizeof suffix);
    m->dragMoved = 0;
    m->marginX = mx;
    m->marginY = my;
    if (k >= 0) {
        Calculation* c = AsCalculation(m);
        c->unit = unit;
        ByteReader kr(keys);
        int16_t* words = CalculationKeys(c);
        for (int i = 0; i < k; ++i)
            words[i] = kr.I16();
    }
    out = m;
    return true;
}

bool ReadTablePayload(const ObjectRecordHeader& h, const RecordReadContext& ctx, GeoObject*& out)
{
    std::vector<uint8_t> b;
    if (!ReadPiece(rfInt32, b, 4))
        return false;
    int32_t L = ByteReader(b).I32();
    if (L < 17 || L > BytesLeft(ctx) || L > 0xFFFF)
        return false;
    if (!ReadPiece(rfBytes, b, static_cast<size_t>(L)))
        return false;
    ByteReader r(b);
    int16_t cellWidth = r.I16();
    int16_t rowHeight = r.I16();
    int16_t c = r.I16();
    int16_t rows = r.I16();
    uint8_t flipped = r.U8();
    r.I32(); // the cell block's address when written
    int32_t s = r.I32();
    if (c < 0 || rows < 0 || 17 + kTableHeaderSize * static_cast<int32_t>(c) > L)
        return false;
    int64_t needed = static_cast<int64_t>(kTableCellSize) * c * (static_cast<int64_t>(rows) + 1);
    if (s < needed || s > BytesLeft(ctx))
        return false;
    TableObject* t = NewTableRecord(c, rows, s);
    if (!t)
        return false;
    for (int i = 0; i < c; ++i)
        r.FixedText(TableHeader(t, i), kTableHeaderSize);
    if (s > 0 && !ReadLong(t->cells, static_cast<size_t>(s))) {
        FreePayloadData(t);
        FreeObjectRecord(t);
        return false;
    }
    // Row 0 names, for each column, the parent measurement it shows.
    for (int i = 0; i < c; ++i) {
        const uint8_t* cell = t->cells + kTableCellSize * i;
        int16_t parent = static_cast<int16_t>(cell[0] | cell[1] << 8);
        if (parent < 1 || parent > h.refCount) {
            FreePayloadData(t);
            FreeObjectRecord(t);
            return false;
        }
    }
    t->typeId = h.typeId;
    t->construction = h.construction;
    t->cellWidth = cellWidth;
    t->rowHeight = rowHeight;
    t->flipped = flipped;
    out = t;
    return true;
}

bool ReadButtonPayload(const ObjectRecordHeader& h, const RecordReadContext& ctx, GeoObject*& out)
{
    std::vector<uint8_t> b;
    if (!ReadPiece(rfInt32, b, 4))
        return false;
    int32_t L = ByteReader(b).I32();
    if (L < kButtonFixedLength || L > BytesLeft(ctx) || L > 0xFFFF)
        return false;
    if (!ReadPiece(rfBytes, b, static_cast<size_t>(L)))
        return false;
    ByteReader r(b);
    uint8_t type = r.U8();
    int16_t count = r.I16();
    r.I32(); // the outer series when written
    int16_t seriesStep = r.I16();
    if (type > abPlaySound)
        return false;
    int16_t entries = 0;
    if (type == abAnimate) {
        if (count < 0 || count > kMaxAnimationEntries ||
            kButtonFixedLength + kStoredAnimationEntryLength * count > L)
            return false;
        entries = count;
    }
    int32_t tail = L - kButtonFixedLength - kStoredAnimationEntryLength * entries;
    // An entry whose point or path was left out when the drawing was saved
    // (-1) is dropped; its -1 parents make the button undefined. Any other
    // number that names no object is damage.
    std::vector<StoredAnimationEntry> kept;
    for (int i = 0; i < entries; ++i) {
        StoredAnimationEntry e;
        int32_t point = r.I32();
        int32_t path = r.I32();
        e.point = ctx.numberMap.At(point);
        e.path = ctx.numberMap.At(path);
        e.step = r.I16();
        e.remaining = r.I16();
        e.steps = r.I16();
        e.speed = r.U8();
        e.direction = r.U8();
        if (point == kNoObjectNumber || path == kNoObjectNumber)
            continue;
        if (!e.point || !e.path)
            return false;
        kept.push_back(e);
    }
    ActionButton* btn = NewButtonRecord(h.typeId, h.construction, static_cast<int16_t>(kept.size()), tail);
    if (!btn)
        return false;
    btn->buttonType = type;
    btn->count = type == abAnimate ? static_cast<int16_t>(kept.size()) : count;
    btn->outerPosition = seriesStep;
    std::copy(kept.begin(), kept.end(), ButtonEntries(btn));
    if (tail > 0)
        r.Bytes(ButtonTail(btn), static_cast<size_t>(tail));
    out = btn;
    return true;
}

bool ReadOlePayload(const ObjectRecordHeader& h, const RecordReadContext& ctx, GeoObject*& out, int16_t& result)
{
    std::vector<uint8_t> b;
    if (!ReadPiece(rfBytes, b, kDocumentOleHeaderLength))
        return false;
    ByteReader r(b);
    uint8_t state = r.U8();
    int32_t version = r.I32();
    int16_t reserved2 = r.I16();
    int16_t reserved3 = r.I16();
    int16_t verb = r.I16();
    int32_t d = r.I32();
    uint8_t reserved1 = r.U8();
    char className[33];
    r.FixedText(className, sizeof className);
    if (d < 0 || d > BytesLeft(ctx))
        return false;
    // Pictures are named by a running number, counted also when loading fails.
    ++CurrentDravel->oleObjectCounter;
    void* data = nullptr;
    if (d > 0 && !AllocMemorySized(data, static_cast<size_t>(d))) {
        result = rcOutOfMemory;
        return false;
    }
    if (d > 0 && !ReadLong(static_cast<uint8_t*>(data), static_cast<size_t>(d))) {
        FreeMemory(data);
        return false;
    }
    OleObjectRecord* o = NewPictureRecord(h.typeId, h.construction);
    if (!o) {
        FreeMemory(data);
        result = rcOutOfMemory;
        return false;
    }
    o->oleState = state;
    o->clientVersion = version;
    o->reserved1 = reserved1;
    o->reserved2 = reserved2;
    o->reserved3 = reserved3;
    o->defaultVerb = verb;
    std::memcpy(o->className, className, sizeof className);
    o->data = static_cast<uint8_t*>(data);
    o->dataSize = d;
    auto& hooks = GetDrawingFileHooks();
    if (hooks.oleLoadObject && !hooks.oleLoadObject(o)) {
        FreePayloadData(o);
        FreeObjectRecord(o);
        result = rcOleLoadFailed;
        return false;
    }
    out = o;
    return true;
}

bool ReadLocusPayload(ObjectRecordHeader& h, const RecordReadContext& ctx, GeoObject*& out)
{
    std::vector<uint8_t> b;
    if (!ReadPiece(rfInt16, b, 4))
        return false;
    ByteReader r(b);
    int16_t traced = r.I16();
    int16_t samples = r.I16();
    uint8_t flags[2];
    if (!ReadFileRecord(rfBytes, flags, 2))
        return false;
    LocusFileData data;
    data.traced = ctx.numberMap.At(traced);
    data.sampleCount = samples;
    data.closedPath = flags[0];
    data.drawConnected = flags[1];
    // A locus without its traced object cannot be drawn or recomputed.
    if (!data.traced || samples <= 0)
        return false;
    auto& hooks = GetDrawingFileHooks();
    GeoObject* obj = hooks.newLocus ? hooks.newLocus(data) : nullptr;
    if (!obj)
        return false;
    obj->typeId = h.typeId;
    UseDefaultTextStyle(h);
    out = obj;
    return true;
}

bool ReadUnknownPayload(ObjectRecordHeader& h, const RecordReadContext& ctx, GeoObject*& out, int16_t& result)
{
    std::vector<uint8_t> b;
    if (!ReadPiece(rfInt16, b, 4))
        return false;
    ByteReader r(b);
    int16_t length = r.I16();
    int16_t mustUnderstand = r.I16();
    if (mustUnderstand > 0) {
        result = rcUnsupportedVersion;
        return false;
    }
    if (length < 0 || length > BytesLeft(ctx))
        return false;
    if (length > 0) {
        SkipFileRecord(length);
        if (FileRecordPosition() > ctx.streamSize)
            return false;
    }
    GeoObject* obj = AllocObjectRecord(kObjectHeadSize);
    if (!obj)
        return true;
    InitObjectRecord(obj, h.kind == okReserved9 ? okReserved9 : okReserved16);
    obj->typeId = tiGeometric;
    if (h.labelText[0] == 0) {
        h.labelText[0] = 'X';
        h.labelText[1] = 0;
    }
    out = obj;
    return true;
}

// Appends child to parent's dependants chain, as AddDependent does, through
// the remembered last cell of the chain.
bool AppendDependent(GeoObject* parent, GeoObject* child, const RecordReadContext& ctx)
{
    if (!ctx.childTails)
        return AddDependent(parent, child);
    auto [it, fresh] = ctx.childTails->try_emplace(parent, 0);
    if (fresh) {
        LinkHandle last = 0;
        for (LinkHandle h = parent->childChain; h != 0;) {
            LinkCell* cell = LinkCellAt(h);
            if (!cell)
                return false;
            last = h;
            h = cell->next;
        }
        it->second = last;
    }
    LinkHandle last = it->second;
    if (last) {
        LinkCell* cell = LinkCellAt(last);
        if (!cell)
            return false;
        if (!cell->second) {
            cell->second = child;
            return true;
        }
    }
    LinkHandle added = AllocLinkCell();
    if (added == 0)
        return false;
    LinkCell* cell = LinkCellAt(added);
    cell->first = child;
    cell->second = nullptr;
    cell->next = 0;
    if (last)
        LinkCellAt(last)->next = added;
    else
        parent->childChain = added;
    it->second = added;
    return true;
}

// A parent left out when the drawing was saved cannot be rebuilt, and the
// parents that are there no longer fill their places: the object is read as
// undefined. A Show, Hide or Series button acts on whichever objects it has
// and keeps them.
// A table's descriptor row names, for each column, the place of its parent
// in the file's parent list. Columns whose parent was left out go, and the
// others are renumbered to the parents that were linked.
void DropColumnsOfLeftOutParents(TableObject* t, const std::vector<int16_t>& linkedPlace)
{
    const int oldColumns = std::max<int16_t>(t->columnCount, 0);
    if (oldColumns == 0 || !t->cells)
        return;
    const int rows = t->cellsSize / (kTableCellSize * oldColumns);
    std::vector<int> kept;
    for (int j = 0; j < oldColumns; ++j) {
        uint8_t* cell = t->cells + kTableCellSize * j;
        const int place = cell[0] | cell[1] << 8;
        const int16_t now = place >= 1 && static_cast<size_t>(place) <= linkedPlace.size() ? linkedPlace[place - 1] : 0;
        if (now == 0)
            continue;
        cell[0] = static_cast<uint8_t>(now & 0xFF);
        cell[1] = static_cast<uint8_t>(now >> 8);
        kept.push_back(j);
    }
    const int columns = static_cast<int>(kept.size());
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < columns; ++k)
            std::memmove(t->cells + kTableCellSize * (r * columns + k), t->cells + kTableCellSize * (r * oldColumns + kept[k]),
                         kTableCellSize);
    for (int k = 0; k < columns; ++k)
        std::memmove(TableHeader(t, k), TableHeader(t, kept[k]), kTableHeaderSize);
    t->columnCount = static_cast<int16_t>(columns);
    t->cellsSize = rows * columns * kTableCellSize;
}

void ReadWithoutLeftOutParents(GeoObject* obj, int linked, const std::vector<int16_t>& linkedPlace)
{
    if (obj->kind == okTable)
        DropColumnsOfLeftOutParents(AsTable(obj), linkedPlace);
    if (obj->kind == okButton) {
        ActionButton* b = AsButton(obj);
        if (b->buttonType == abShow || b->buttonType == abHide || b->buttonType == abSeries) {
            b->count = static_cast<int16_t>(linked);
            return;
        }
    }
    obj->defined = 0;
}

} // namespace

bool ReadObjectRecord(FileStream& stream, const RecordReadContext& ctx, ObjectRecordHeader& header,
                      GeoObject*& obj, int16_t& result)
{
    obj = nullptr;
    int32_t p = FileRecordPosition();
    uint8_t raw[kObjectRecordHeaderLength];
    if (!ReadFileRecord(rfObjectHeader, raw, sizeof raw))
        return false;
    header = DecodeObjectRecordHeader(std::span<const uint8_t, kObjectRecordHeaderLength>(raw));
    if (header.headerLength > 0) {
        // A longer header of a later version is skipped; a shorter one is damage.
        if (header.headerLength < kObjectRecordHeaderLength || p + header.headerLength > ctx.streamSize)
            return false;
        SeekFileRecord(p + header.headerLength);
    }
    if (header.kind == kEndRecordKind)
        return true;
    if (header.refCount < 0 || header.construction >= kConstructionKindCount)
        return false;
    bool known = header.kind <= okPointLocus && header.kind != okReserved9;
    if (known && (header.typeId < tiObject || header.typeId >= tiNone))
        return false;

    switch (header.kind) {
    case okText:
        if (IsTypeOrSubtype(header.typeId, tiAnyMeasurement))
            return ReadMeasurementPayload(header, ctx, obj);
        return ReadCaptionPayload(header, ctx, obj);
    case okPoint:
        return ReadPointPayload(header, obj);
    case okStraight:
    case okAxis:
        return ReadStraightPayload(header, obj);
    case okCircle:
        return ReadCirclePayload(header, obj);
    case okTable:
        return ReadTablePayload(header, ctx, obj);
    case okInterior:
        return ReadInteriorPayload(header, ctx, obj);
    case okReserved6:
        return false; // refused: a kind this format never holds
    case okButton:
        return ReadButtonPayload(header, ctx, obj);
    case okPicture:
        return ReadOlePayload(header, ctx, obj, result);
    case okArc:
    case okArcInterior:
        return ReadArcPayload(header, obj);
    case okCoordSystem:
        return ReadCoordSystemPayload(header, obj);
    case okCurveLocus:
    case okPointLocus:
        return ReadLocusPayload(header, ctx, obj);
    default:
        return ReadUnknownPayload(header, ctx, obj, result);
    }
}

void ApplyRecordHeader(GeoObject* obj, const ObjectRecordHeader& h, const RecordReadContext& ctx)
{
    obj->textStyle.styleBits = static_cast<int16_t>(h.textStyleBits);
    obj->textStyle.fontIndex = h.textStyleFont;
    obj->textStyle.pointSize = h.textStyleSize;
    std::memcpy(obj->label.text, h.labelText, sizeof obj->label.text);
    std::memcpy(obj->label.markup, h.labelMarkup, sizeof obj->label.markup);
    obj->label.text[sizeof obj->label.text - 1] = 0;
    obj->label.markup[sizeof obj->label.markup - 1] = 0;
    obj->label.subscriptPos = h.labelSubscriptPos;
    obj->label.hasSubscript = h.labelHasSubscript;
    if (obj->label.hasSubscript == 0 || obj->label.subscriptPos < 0 || obj->label.subscriptPos > kLabelTextMax)
        obj->label.subscriptPos = 0;
    // A locus's sample array was made for the count of its payload; the
    // head's copy of the count is not trusted beyond it.
    if (obj->kind != okCurveLocus && obj->kind != okPointLocus)
        std::memcpy(&obj->param1.number, h.param1, 4);
    obj->param2.real = h.param2;
    obj->bounds.left = h.bounds[0];
    obj->bounds.top = h.bounds[1];
    obj->bounds.right = h.bounds[2];
    obj->bounds.bottom = h.bounds[3];

    obj->styleByte = obj->kind == okInterior || obj->kind == okArcInterior ? h.styleByte : h.styleByte & 0x3C;
    if (ctx.version < 9 && obj->kind == okPoint)
        obj->styleByte = 0;
    if (ctx.version < 7 && h.construction == ckDilateFixed) {
        int16_t lo = static_cast<int16_t>(h.param1[0] | h.param1[1] << 8);
        int16_t hi = static_cast<int16_t>(h.param1[2] | h.param1[3] << 8);
        obj->param1.real = static_cast<float>(lo) / static_cast<float>(hi);
    }
    if (h.construction == ckTranslateFixed) {
        int16_t lo = static_cast<int16_t>(h.param1[0] | h.param1[1] << 8);
        int16_t hi = static_cast<int16_t>(h.param1[2] | h.param1[3] << 8);
        if (ctx.version < 9) {
            lo = static_cast<int16_t>(lo * 10);
            hi = static_cast<int16_t>(hi * 10);
        }
        if (ctx.version < 10) {
            obj->param2.real = static_cast<float>(lo) / 10.0f;
            obj->param1.real = static_cast<float>(hi) / 10.0f;
        }
    }
    obj->construction = h.construction;
    obj->keepLabel = h.keepLabel;
    obj->labelShown = h.labelShown;
    obj->hidden = h.hidden;
    obj->defined = h.defined;
    obj->traced = obj->kind != okPoint && h.traced == 1 ? 3 : h.traced;
    obj->lineWeight = h.lineWeight > lwDashed ? static_cast<uint8_t>(lwThin) : h.lineWeight;
}

bool ReadParentNumbers(FileStream& stream, const RecordReadContext& ctx, int16_t refCount, GeoObject* obj,
                       int16_t& result)
{
    std::vector<uint8_t> b;
    if (!ReadPiece(rfInt16, b, 2 * static_cast<size_t>(refCount)))
        return false;
    ByteReader r(b);
    LinkHandle tail = 0;
    int linked = 0;
    bool leftOut = false;
    // The place among the linked parents of each place in the file (0: left out).
    std::vector<int16_t> linkedPlace(static_cast<size_t>(refCount), 0);
    for (int i = 0; i < refCount; ++i) {
        int16_t number = r.I16();
        if (number == kNoObjectNumber) {
            leftOut = true;
            continue;
        }
        linkedPlace[static_cast<size_t>(i)] = static_cast<int16_t>(linked + 1);
        GeoObject* parent = ctx.numberMap.At(number);
        if (!parent)
            return false;
        if (linked % 2 == 0) {
            LinkHandle cell = AllocLinkCell();
            if (cell == 0) {
                result = rcOutOfMemory;
                return false;
            }
            LinkCell* c = LinkCellAt(cell);
            c->next = 0;
            c->first = parent;
            c->second = nullptr;
            if (tail)
                LinkCellAt(tail)->next = cell;
            else
                obj->parentChain = cell;
            tail = cell;
        } else {
            LinkCellAt(tail)->second = parent;
        }
        ++linked;
        // Registered only once it stands in the chain, so that disposing a
        // half-read object unregisters exactly what was registered.
        if (!AppendDependent(parent, obj, ctx)) {
            LinkCell* c = LinkCellAt(tail);
            if (c->second == parent)
                c->second = nullptr;
            else
                c->first = nullptr;
            result = rcOutOfMemory;
            return false;
        }
    }
    if (leftOut)
        ReadWithoutLeftOutParents(obj, linked, linkedPlace);
    auto& hooks = GetDrawingFileHooks();
    if (obj->construction == ckLocus && ctx.version <= 12 && hooks.flipLocusParents)
        hooks.flipLocusParents(obj, true);
    return true;
}

void DisposeUnreadObject(GeoObject* obj)
{
    if (!obj)
        return;
    UnregisterFromParents(obj);
    DisposeObject(obj, false);
}

} // namespace vistrel
