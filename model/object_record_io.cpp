#include "model/object_record_io.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "model/dravel.h"
#include "model/file_stream.h"
#include "model/geo_object.h"
#include "model/link_cells.h"
#include "model/mac_text.h"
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

// Key word of a number in a calculation's key list: the two halves of a
// float32 follow it.
constexpr int16_t kNumberKey = -24;

int32_t BytesLeft(const RecordReadContext& ctx) { return ctx.streamSize - FileRecordPosition(); }

bool IsMac(const RecordReadContext& ctx) { return ctx.layout == olMacOld || ctx.layout == olMac12; }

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

struct Field {
    RecordFieldCode code;
    size_t size;
};

// Reads consecutive fields of a payload into one buffer: in one piece in the
// direct mode, where the codes play no part, else each with its own code so
// that it is converted as what it holds.
bool ReadFields(const RecordReadContext& ctx, std::vector<uint8_t>& buf, std::initializer_list<Field> fields)
{
    size_t total = 0;
    for (const Field& f : fields)
        total += f.size;
    if (ctx.direct)
        return ReadPiece(rfBytes, buf, total);
    buf.assign(total, 0);
    size_t at = 0;
    for (const Field& f : fields) {
        if (f.size > 0 && !ReadFileRecord(f.code, buf.data() + at, static_cast<uint16_t>(f.size)))
            return false;
        at += f.size;
    }
    return true;
}

// Reads n bytes of any size straight into dest, in pieces that keep whole
// units of the code together.
bool ReadLong(uint8_t* dest, size_t n, RecordFieldCode code = rfBytes)
{
    while (n > 0) {
        size_t piece = std::min<size_t>(n, 0x8000);
        if (!ReadFileRecord(code, dest, static_cast<uint16_t>(piece)))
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

RECT HeaderBounds(const ObjectRecordHeader& h)
{
    RECT r;
    r.left = h.bounds[0];
    r.top = h.bounds[1];
    r.right = h.bounds[2];
    r.bottom = h.bounds[3];
    return r;
}

void Reverse(std::vector<uint8_t>& b, size_t at, size_t n)
{
    if (at + n <= b.size())
        std::reverse(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

bool ReadPointPayload(const ObjectRecordHeader& h, const RecordReadContext& ctx, GeoObject*& out)
{
    std::vector<uint8_t> b;
    // The label offsets are a point of the other platform: (v, h) becomes (x, y).
    if (!ReadFields(ctx, b, {{rfRealPoint, 8}, {rfReal, 4}}))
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

bool ReadStraightPayload(const ObjectRecordHeader& h, const RecordReadContext& ctx, GeoObject*& out)
{
    std::vector<uint8_t> b;
    if (!ReadFields(ctx, b, {{rfRealPoint, 16}, {rfDouble, 8}, {rfReal, 4}, {rfBytes, 2}}))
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

bool ReadCirclePayload(const ObjectRecordHeader& h, const RecordReadContext& ctx, GeoObject*& out)
{
    std::vector<uint8_t> b;
    if (!ReadFields(ctx, b, {{rfRealPoint, 8}, {rfInt32s, 12}}))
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

bool ReadArcPayload(const ObjectRecordHeader& h, const RecordReadContext& ctx, GeoObject*& out)
{
    // Older files end the arc with a byte more; the other platform's also
    // keep two rectangles after the end points.
    const size_t rects = IsMac(ctx) ? 16 : 0;
    const size_t tail = ctx.layout == olCurrent ? 5 : 6;
    std::vector<uint8_t> b;
    if (!ReadFields(ctx, b, {{rfRealPoint, 8}, {rfInt32s, 12}, {rfRealPoint, 16}, {rfBytes, rects}, {rfBytes, tail}}))
        return false;
    ByteReader r(b);
    RealPoint c = ReadRealPoint(r);
    float radius = r.F32();
    float dirX = r.F32();
    float dirY = r.F32();
    RealPoint start = ReadRealPoint(r);
    RealPoint end = ReadRealPoint(r);
    for (size_t i = 0; i < rects; ++i)
        r.U8();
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

bool ReadCoordSystemPayload(const ObjectRecordHeader& h, const RecordReadContext& ctx, GeoObject*& out)
{
    std::vector<uint8_t> b;
    if (!ReadFields(ctx, b, {{rfRealPoint, 8}, {rfDouble, 8}}))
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
    out = obj;
    return true;
}

bool ReadInteriorPayload(const ObjectRecordHeader& h, const RecordReadContext& ctx, GeoObject*& out)
{
    std::vector<uint8_t> b;
    if (!ReadPiece(rfInt16, b, 2))
        return false;
    int16_t n = ByteReader(b).I16();
    bool withLabel = ctx.version >= 11;
    // Version 3 of the other platform kept the screen vertices, not the world ones.
    const bool screenVertices = ctx.layout == olMacOld && ctx.version == 3;
    const int32_t vertexBytes = screenVertices ? 4 : 8;
    if (n < 0 || vertexBytes * static_cast<int32_t>(n) + (withLabel ? 8 : 0) > BytesLeft(ctx))
        return false;
    float label[2] = {0, 0};
    if (withLabel) {
        if (!ReadPiece(rfInt32s, b, 8))
            return false;
        ByteReader r(b);
        label[0] = r.F32();
        label[1] = r.F32();
    }
    std::vector<uint8_t> v(static_cast<size_t>(vertexBytes) * static_cast<size_t>(n));
    if (n > 0 && !ReadLong(v.data(), v.size(), screenVertices ? rfReal : rfRealPoint))
        return false;
    InteriorObject* obj = NewInterior(h.construction, n);
    if (!obj)
        return true;
    ByteReader r(v);
    RealPoint* world = InteriorWorldVertices(obj);
    POINT* screen = InteriorScreenVertices(obj);
    for (int i = 0; i < n; ++i) {
        if (screenVertices) {
            const int16_t x = r.I16();
            const int16_t y = r.I16();
            world[i] = RealPoint{static_cast<float>(x), static_cast<float>(y)};
        } else {
            world[i] = ReadRealPoint(r);
        }
        RealPointToPoint(world[i], screen[i]);
    }
    obj->typeId = h.typeId;
    if (withLabel) {
        obj->labelDirX = label[0];
        obj->labelDirY = label[1];
    }
    obj->isCircle = n == 2;
    out = obj;
    return true;
}

// A caption of the other platform's version 3: 4 bytes not used, then its
// text as a string of up to 255 characters in 256 bytes.
bool ReadMacCaption3Text(ObjectRecordHeader& h, char*& text, int32_t& n)
{
    uint8_t field[4 + 256];
    if (!ReadFileRecord(rfBytes, field, sizeof field))
        return false;
    n = 0;
    while (n < field[4] && field[5 + n] != 0)
        ++n;
    void* block = nullptr;
    if (!AllocMemorySized(block, static_cast<size_t>(n) + 1))
        return false;
    text = static_cast<char*>(block);
    std::memcpy(text, field + 5, static_cast<size_t>(n));
    text[n] = 0;
    // The other platform's box did not count the margins.
    h.bounds[0] = static_cast<int16_t>(h.bounds[0] - 4);
    h.bounds[1] = static_cast<int16_t>(h.bounds[1] - 4);
    h.bounds[2] = static_cast<int16_t>(h.bounds[2] + 4);
    h.bounds[3] = static_cast<int16_t>(h.bounds[3] + 4);
    return true;
}

// A caption of the other platform's versions 8, 9 and 12: the count of bytes
// that follow, margins and line starts not used, the text, then its style
// runs, which are skipped. False for a damaged record; true with text nullptr
// when no memory is left for the text.
bool ReadMacCaptionText(const RecordReadContext& ctx, char*& text, int32_t& n)
{
    std::vector<uint8_t> b;
    if (!ReadFields(ctx, b, {{rfInt32, 4}, {rfBytes, 4}, {rfInt16, 6}}))
        return false;
    ByteReader r(b);
    const int32_t t = r.I32();
    r.I32();   // margins
    r.I16();
    const int16_t k = r.I16();
    if (k < 0 || 2 * (static_cast<int32_t>(k) + 1) > BytesLeft(ctx))
        return false;
    // k line starts, then the text's length.
    SeekFileRecord(FileRecordPosition() + 2 * static_cast<int32_t>(k));
    if (!ReadPiece(rfInt16, b, 2))
        return false;
    n = ByteReader(b).I16();
    const int64_t runs = static_cast<int64_t>(t) - 2 * (static_cast<int64_t>(k) + 1) - n - 10;
    if (n < 0 || n > BytesLeft(ctx) || runs < 0 || runs > BytesLeft(ctx) - n)
        return false;
    text = nullptr;
    void* block = nullptr;
    if (!AllocMemorySized(block, static_cast<size_t>(n) + 1)) {
        SeekFileRecord(FileRecordPosition() + n + static_cast<int32_t>(runs));
        return true;
    }
    text = static_cast<char*>(block);
    if (n > 0 && !ReadLong(reinterpret_cast<uint8_t*>(text), static_cast<size_t>(n))) {
        FreeMemory(block);
        text = nullptr;
        return false;
    }
    text[n] = 0;
    SeekFileRecord(FileRecordPosition() + static_cast<int32_t>(runs));
    return true;
}

bool ReadCaptionPayload(ObjectRecordHeader& h, const RecordReadContext& ctx, GeoObject*& out)
{
    int16_t mx = 4, my = 4;   // the other platform's captions keep these
    char* text = nullptr;
    int32_t n = 0;
    if (IsMac(ctx)) {
        if (ctx.version == 3) {
            if (!ReadMacCaption3Text(h, text, n))
                return false;   // no memory here fails the read, as damage
        } else {
            if (!ReadMacCaptionText(ctx, text, n))
                return false;
            if (!text)
                return true;    // no memory: no object
        }
        // Texts of zeros end at the first one.
        n = static_cast<int32_t>(strnlen(text, static_cast<size_t>(n)));
        if (!ConvertMacCaptionText(text, n, h)) {
            FreeMemory(text);
            return true;
        }
    } else {
        std::vector<uint8_t> b;
        if (!ReadFields(ctx, b, {{rfReal, 4}, {rfInt16, 2}}))
            return false;
        ByteReader r(b);
        mx = r.I16();
        my = r.I16();
        const int16_t length = r.I16();
        if (length < 0 || length > BytesLeft(ctx))
            return false;
        n = length;
        void* block = nullptr;
        if (!AllocMemorySized(block, static_cast<size_t>(n) + 1)) {
            // No memory: no object; the text is passed over.
            SeekFileRecord(FileRecordPosition() + n);
            return true;
        }
        text = static_cast<char*>(block);
        if (n > 0 && !ReadLong(reinterpret_cast<uint8_t*>(text), static_cast<size_t>(n))) {
            FreeMemory(block);
            return false;
        }
        text[n] = 0;
    }
    CaptionObject* obj = NewCaption(h.typeId, h.construction);
    if (!obj) {
        FreeMemory(text);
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

struct MeasurementFields {
    int16_t marginX = 4, marginY = 4;
    uint8_t measureKind = 0;
    uint8_t form = 0;
    uint8_t nameAuto = 0;
    double oldValue = 0;
    char name[kMeasureNameMax + 1] = {};
    char label[kMeasureLabelMax + 1] = {};
    char suffix[kMeasureLabelMax + 1] = {};
};

// The head and the three texts, in the file's layout.
bool ReadMeasurementHead(const RecordReadContext& ctx, MeasurementFields& m)
{
    const bool old = ctx.layout == olWindowsOld || ctx.layout == olMacOld;
    std::vector<uint8_t> b;
    if (!ReadPiece(rfMeasureRecord, b, old ? kOldMeasureHeadWithValue : kMeasureHeadLength))
        return false;
    ByteReader r(b);
    m.marginX = r.I16();
    m.marginY = r.I16();
    m.measureKind = r.U8();
    m.form = r.U8();
    m.nameAuto = r.U8();
    if (old)
        m.oldValue = r.F64();
    if (m.measureKind > kMaxMeasureKind || m.form > kMaxEquationForm)
        return false;
    switch (ctx.layout) {
    case olCurrent:
        return ReadCountedText(m.name, kMeasureNameMax) && ReadCountedText(m.label, kMeasureLabelMax) &&
               ReadCountedText(m.suffix, kMeasureLabelMax);
    case olMac12:
        return ReadFileRecord(rfString, m.name, sizeof m.name) && ReadFileRecord(rfString, m.label, sizeof m.label) &&
               ReadFileRecord(rfString, m.suffix, sizeof m.suffix);
    default: {
        // The old name field is skipped: the name is made again from the label.
        char oldName[kOldNameFieldLength];
        if (!ReadFileRecord(rfString, m.label, sizeof m.label) || !ReadFileRecord(rfString, m.suffix, sizeof m.suffix) ||
            !ReadFileRecord(rfOldPadding, oldName, sizeof oldName))
            return false;
        std::memcpy(m.name, m.label, sizeof m.label);
        return true;
    }
    }
}

// A calculation's dimension and key list after its texts. Older files
// without a construction kept only the value: it becomes that constant.
bool ReadCalculationTail(const ObjectRecordHeader& h, const RecordReadContext& ctx, const MeasurementFields& m,
                         UnitDimension& unit, std::vector<uint8_t>& keys, int16_t& k)
{
    const bool oldWithValue = ctx.version == 8 || ctx.version == 9;
    if ((ctx.layout == olWindowsOld || ctx.layout == olMacOld) && oldWithValue && h.construction == ckFree) {
        const float value = static_cast<float>(m.oldValue);
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        const int16_t words[3] = {kNumberKey, static_cast<int16_t>(bits >> 16), static_cast<int16_t>(bits & 0xFFFF)};
        unit = UnitDimension{};
        k = 3;
        keys.assign(6, 0);
        for (int i = 0; i < 3; ++i) {
            keys[2 * i] = static_cast<uint8_t>(words[i] & 0xFF);
            keys[2 * i + 1] = static_cast<uint8_t>((static_cast<uint16_t>(words[i]) >> 8) & 0xFF);
        }
        return true;
    }
    std::vector<uint8_t> b;
    if (!(ctx.layout == olMacOld && ctx.version == 3)) {
        if (!ReadPiece(rfInt16, b, 4))
            return false;
        ByteReader u(b);
        unit.lengthPower = u.I16();
        unit.anglePower = u.I16();
        if (!ReadFileRecord(rfBytes, &unit.hasUnit, 1))
            return false;
        uint8_t pad = 0;
        if (IsMac(ctx) && !ReadFileRecord(rfBytes, &pad, 1))
            return false;
    }
    if (!ReadPiece(rfInt16, b, 2))
        return false;
    k = ByteReader(b).I16();
    if (k < 0 || 2 * static_cast<int32_t>(k) > BytesLeft(ctx))
        return false;
    keys.resize(2 * static_cast<size_t>(k));
    return k == 0 || ReadPiece(ctx.direct ? rfBytes : rfCalcKeys, keys, keys.size());
}

// What a measurement saved without its parents stood for, after its other
// fields in a file of this program's own layout; other files have none there.
void ReadKeptValueTail(const ObjectRecordHeader& h, const RecordReadContext& ctx, int64_t payloadEnd, Measurement* m)
{
    const int64_t left = payloadEnd - FileRecordPosition();
    if (ctx.layout != olCurrent || ctx.foreign || h.refCount != 0 || left < static_cast<int64_t>(KeptValueSize(0)))
        return;
    std::vector<uint8_t> b;
    if (!ReadPiece(rfBytes, b, static_cast<size_t>(std::min<int64_t>(left, KeptValueSize(kKeptComponentCount)))))
        return;
    ByteReader r(b);
    KeptValue kept;
    if (ReadKeptValue(r, kept) && kept.componentCount == KeptComponentCount(m->measureKind))
        KeepValue(m, kept);
}

bool ReadMeasurementPayload(const ObjectRecordHeader& h, const RecordReadContext& ctx, int64_t payloadEnd,
                            GeoObject*& out)
{
    MeasurementFields f;
    if (!ReadMeasurementHead(ctx, f))
        return false;
    UnitDimension unit;
    std::vector<uint8_t> keys;
    int16_t k = -1;
    if (f.measureKind == mkCalculation && !ReadCalculationTail(h, ctx, f, unit, keys, k))
        return false;
    Measurement* m = NewMeasurementRecord(h.typeId, h.construction, k);
    if (!m)
        return true;
    m->kind = h.kind;
    m->measureKind = f.measureKind;
    m->form = f.form;
    m->nameIsAutomatic = f.nameAuto;
    std::memcpy(m->nameText, f.name, sizeof f.name);
    std::memcpy(m->labelText, f.label, sizeof f.label);
    std::memcpy(m->suffixText, f.suffix, sizeof f.suffix);
    m->dragMoved = 0;
    m->marginX = f.marginX;
    m->marginY = f.marginY;
    if (k >= 0) {
        Calculation* c = AsCalculation(m);
        c->unit = unit;
        ByteReader kr(keys);
        int16_t* words = CalculationKeys(c);
        for (int i = 0; i < k; ++i)
            words[i] = kr.I16();
    }
    ReadKeptValueTail(h, ctx, payloadEnd, m);
    out = m;
    return true;
}

// Row 0 names, for each column, the parent measurement it shows.
bool TableColumnsNameParents(const TableObject* t, int16_t refCount)
{
    for (int i = 0; i < t->columnCount; ++i) {
        const uint8_t* cell = t->cells + kTableCellSize * i;
        int16_t parent = static_cast<int16_t>(cell[0] | cell[1] << 8);
        if (parent < 1 || parent > refCount)
            return false;
    }
    return true;
}

void DisposeTable(TableObject* t)
{
    FreePayloadData(t);
    FreeObjectRecord(t);
}

// The other platform's table: its fields, headers as its strings, and cells
// of 6 bytes (a padding byte after each), all numbers in its byte order.
bool ReadMacTablePayload(const ObjectRecordHeader& h, const RecordReadContext& ctx, GeoObject*& out)
{
    std::vector<uint8_t> b;
    if (!ReadFields(ctx, b, {{rfInt32, 4}, {rfInt16, 8}, {rfBytes, 2}}))
        return false;
    ByteReader r(b);
    r.I32();   // the length of the fields
    const int16_t cellWidth = r.I16();
    const int16_t rowHeight = r.I16();
    const int16_t c = r.I16();
    const int16_t rows = r.I16();
    const uint8_t flipped = r.U8();
    constexpr int32_t kMacCellSize = 6;
    if (c < 0 || rows < 0)
        return false;
    const int64_t cells = static_cast<int64_t>(c) * (static_cast<int64_t>(rows) + 1);
    if (static_cast<int64_t>(kTableHeaderSize) * c + kMacCellSize * cells > BytesLeft(ctx))
        return false;
    TableObject* t = NewTableRecord(c, rows, static_cast<int32_t>(kTableCellSize * cells));
    if (!t)
        return false;
    for (int i = 0; i < c; ++i) {
        uint8_t field[kTableHeaderSize];
        if (!ReadFileRecord(rfBytes, field, sizeof field)) {
            DisposeTable(t);
            return false;
        }
        ReadMacString(field, kTableHeaderSize - 1, TableHeader(t, i), kTableHeaderSize);
    }
    for (int64_t i = 0; i < cells; ++i) {
        uint8_t cell[kMacCellSize];
        if (!ReadFileRecord(rfBytes, cell, sizeof cell)) {
            DisposeTable(t);
            return false;
        }
        // Row 0 holds an int16 parent number, the other rows a float32 value.
        std::reverse(cell, cell + (i < c ? 2 : 4));
        std::memcpy(t->cells + kTableCellSize * i, cell, kTableCellSize);
    }
    if (!TableColumnsNameParents(t, h.refCount)) {
        DisposeTable(t);
        return false;
    }
    t->typeId = h.typeId;
    t->construction = h.construction;
    t->cellWidth = cellWidth;
    t->rowHeight = rowHeight;
    t->flipped = flipped;
    out = t;
    return true;
}

bool ReadTablePayload(const ObjectRecordHeader& h, const RecordReadContext& ctx, GeoObject*& out)
{
    if (IsMac(ctx))
        return ReadMacTablePayload(h, ctx, out);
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
    // Older files leave out the row of column references.
    const bool withoutRow0 = ctx.version < 10;
    const int32_t row0 = withoutRow0 ? kTableCellSize * static_cast<int32_t>(c) : 0;
    int64_t needed = static_cast<int64_t>(kTableCellSize) * c * (static_cast<int64_t>(rows) + 1) - row0;
    if (s < needed || s > BytesLeft(ctx) || static_cast<int64_t>(s) + row0 > INT32_MAX)
        return false;
    TableObject* t = NewTableRecord(c, rows, s + row0);
    if (!t)
        return false;
    for (int i = 0; i < c; ++i)
        r.FixedText(TableHeader(t, i), kTableHeaderSize);
    if (s > 0 && !ReadLong(t->cells, static_cast<size_t>(s))) {
        DisposeTable(t);
        return false;
    }
    if (withoutRow0)
        InsertTableDescriptorRow(t);
    if (!TableColumnsNameParents(t, h.refCount)) {
        DisposeTable(t);
        return false;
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
    if (IsMac(ctx)) {
        // The button's fields stand in the other platform's byte order: the
        // count, and each animation entry's object numbers and step counts.
        Reverse(b, 1, 2);
        const int16_t count = static_cast<int16_t>(b[1] | b[2] << 8);
        if (b[0] == abAnimate && count > 0 && count <= kMaxAnimationEntries) {
            for (int i = 0; i < count; ++i) {
                const size_t e = kButtonFixedLength + static_cast<size_t>(kStoredAnimationEntryLength) * i;
                Reverse(b, e, 4);
                Reverse(b, e + 4, 4);
                for (size_t w = 8; w < 14; w += 2)
                    Reverse(b, e + w, 2);
            }
        }
    }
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
    int16_t delay = r.I16();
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
    o->delay = delay;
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

bool ReadLocusPayload(const ObjectRecordHeader& h, const RecordReadContext& ctx, GeoObject*& out)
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
bool AppendDependent(GeoObject* parent, int32_t number, GeoObject* child, const RecordReadContext& ctx)
{
    if (!ctx.childTails || number < 0 || static_cast<size_t>(number) >= ctx.childTails->size())
        return AddDependent(parent, child);
    ChildTail& tail = (*ctx.childTails)[static_cast<size_t>(number)];
    if (!tail.known) {
        LinkHandle last = 0;
        for (LinkHandle h = parent->childChain; h != 0;) {
            LinkCell* cell = LinkCellAt(h);
            if (!cell)
                return false;
            last = h;
            h = cell->next;
        }
        tail.last = last;
        tail.known = true;
    }
    LinkHandle last = tail.last;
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
    tail.last = added;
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
    // Where the parent numbers begin; a record without a length has no growth.
    const int64_t payloadEnd =
        header.recordLength > 0 ? int64_t{p} + header.recordLength - 2 * int64_t{header.refCount} : -1;
    bool known = header.kind <= okPointLocus && header.kind != okReserved9;
    if (known && (header.typeId < tiObject || header.typeId >= tiNone))
        return false;

    switch (header.kind) {
    case okText:
        if (IsTypeOrSubtype(header.typeId, tiAnyMeasurement))
            return ReadMeasurementPayload(header, ctx, payloadEnd, obj);
        return ReadCaptionPayload(header, ctx, obj);
    case okPoint:
        return ReadPointPayload(header, ctx, obj);
    case okStraight:
    case okAxis:
        return ReadStraightPayload(header, ctx, obj);
    case okCircle:
        return ReadCirclePayload(header, ctx, obj);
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
        return ReadArcPayload(header, ctx, obj);
    case okCoordSystem:
        return ReadCoordSystemPayload(header, ctx, obj);
    case okCurveLocus:
    case okPointLocus:
        return ReadLocusPayload(header, ctx, obj);
    default:
        return ReadUnknownPayload(header, ctx, obj, result);
    }
}

void ApplyRecordHeader(GeoObject* obj, const ObjectRecordHeader& h, const RecordReadContext& ctx)
{
    // Coordinate systems, loci and older interiors take the preferences'
    // style instead of the one their header holds.
    const bool preferredStyle = obj->kind == okCoordSystem || obj->kind == okCurveLocus ||
                                obj->kind == okPointLocus || (obj->kind == okInterior && ctx.version < 11);
    if (preferredStyle) {
        obj->textStyle = services::GetNewObjectPreferences().labelStyle;
    } else {
        obj->textStyle.styleBits = static_cast<int16_t>(h.textStyleBits);
        obj->textStyle.fontIndex = h.textStyleFont;
        obj->textStyle.pointSize = h.textStyleSize;
    }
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
    // The other platform's font numbers and sizes; its label texts were
    // converted as the header was read.
    if (ctx.foreign && !preferredStyle)
        ConvertMacFont(obj);

    obj->styleByte = obj->kind == okInterior || obj->kind == okArcInterior ? h.styleByte : h.styleByte & 0x3C;
    // The other platform's points before version 9 kept something else in
    // the byte; a Windows file's point keeps its colour.
    if (ctx.foreign && ctx.version < 9 && obj->kind == okPoint)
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
    // Nearly every record names a few parents: their numbers are read on the
    // stack rather than into a block of their own per record.
    constexpr int kInlineParents = 16;
    uint8_t inlineBytes[2 * kInlineParents];
    std::vector<uint8_t> heapBytes;
    uint8_t* bytes = inlineBytes;
    const size_t byteCount = 2 * static_cast<size_t>(refCount);
    if (refCount > kInlineParents) {
        heapBytes.resize(byteCount);
        bytes = heapBytes.data();
    }
    if (byteCount > 0 && !ReadFileRecord(rfInt16, bytes, static_cast<uint16_t>(byteCount)))
        return false;
    ByteReader r(std::span<const uint8_t>(bytes, byteCount));
    LinkHandle tail = 0;
    int linked = 0;
    bool leftOut = false;
    for (int i = 0; i < refCount; ++i) {
        int16_t number = r.I16();
        if (number == kNoObjectNumber) {
            leftOut = true;
            continue;
        }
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
        if (!AppendDependent(parent, number, obj, ctx)) {
            LinkCell* c = LinkCellAt(tail);
            if (c->second == parent)
                c->second = nullptr;
            else
                c->first = nullptr;
            result = rcOutOfMemory;
            return false;
        }
    }
    if (leftOut) {
        // The place among the linked parents of each place in the file (0: left out).
        std::vector<int16_t> linkedPlace(static_cast<size_t>(refCount), 0);
        ByteReader again(std::span<const uint8_t>(bytes, byteCount));
        int16_t place = 0;
        for (int i = 0; i < refCount; ++i)
            if (again.I16() != kNoObjectNumber)
                linkedPlace[static_cast<size_t>(i)] = ++place;
        ReadWithoutLeftOutParents(obj, linked, linkedPlace);
    }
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
