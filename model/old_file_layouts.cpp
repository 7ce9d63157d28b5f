/*
 * Converts the file header rest, object headers, measurement heads and strings of the older
 * layouts into the forms the current reader expects. The layout is chosen once from the byte order
 * and version; for each piece a length routine then tells how many source bytes to supply, and the
 * matching converter does the work. Converters read through Source, which hides byte order and the
 * end of the data, and write little-endian bytes by explicit shifts or through
 * EncodeObjectRecordHeader. No state is kept between calls.
 */
#include "model/old_file_layouts.h"

#include <algorithm>
#include <cstring>

#include "model/drawing_file_format.h"
#include "model/mac_text.h"

namespace vistrel {

namespace {

// Offsets of the stored drawing fields in the current header rest (the
// header rest starts at file offset 12; the stored fields at 22).
constexpr size_t kRestDravel = 10;
// These offsets count from kRestDravel, not from the start of the rest: stored[1] is dest[11].
constexpr size_t kStoredStraightKind = 1;
constexpr size_t kStoredDragMode = 2;
constexpr size_t kStoredNewObjectStyle = 3;
constexpr size_t kStoredNewLineWeight = 4;
constexpr size_t kStoredLabelClasses = 5;
// Seven classes of 40 bytes starting at 5 end at 285, exactly where the reserved byte begins, so
// neither the size nor the start can change alone.
constexpr size_t kStoredLabelClassLength = 40;
constexpr size_t kStoredReservedByte = 285;
constexpr size_t kStoredToolsPaletteShown = 286;
constexpr size_t kStoredPreviewZoom = 287;
constexpr size_t kStoredOleObjectCounter = 289;
constexpr size_t kStoredCoordinatesForm = 291;
constexpr size_t kStoredUnits = 294;
constexpr size_t kStoredSnapToGrid = 302;

constexpr int16_t kOldCircleType = 5;
constexpr int16_t kCircleType = 24;
constexpr int16_t kOldPreviewZoom = 100;
constexpr int16_t kCaptionMargin = 4;

// Bytes of a source read in its own byte order; nothing beyond the source
// is ever read (a missing byte counts as 0).
class Source {
public:
    Source(std::span<const uint8_t> bytes, bool bigEndian) : b_(bytes), be_(bigEndian) {}
    uint8_t U8(size_t at) const { return at < b_.size() ? b_[at] : 0; }
    int16_t I16(size_t at) const
    {
        const uint8_t x = U8(at), y = U8(at + 1);
        // The cast back to 16 bits restores the sign: FF FF gives -1 in both orders, while 01 02
        // gives 258 big-endian and 513 little-endian.
        return static_cast<int16_t>(be_ ? (x << 8 | y) : (x | y << 8));
    }
    int32_t I32(size_t at) const
    {
        // Assembled unsigned, so that a byte shifted into the top bit does not touch a sign bit
        // before the final cast.
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i) {
            const uint32_t byte = U8(at + i);
            v |= be_ ? byte << (8 * (3 - i)) : byte << (8 * i);
        }
        return static_cast<int32_t>(v);
    }
    // The four or eight bytes of a number in little-endian order.
    void Unit(size_t at, uint8_t* out, size_t size) const
    {
        for (size_t i = 0; i < size; ++i)
            out[i] = U8(at + (be_ ? size - 1 - i : i));
    }
    // A rectangle: the other platform stores (top, left, bottom, right).
    void Rect(size_t at, int16_t (&r)[4]) const
    {
        if (be_) {
            // The result is always (left, top, right, bottom), so each pair is swapped here.
            r[0] = I16(at + 2);
            r[1] = I16(at);
            r[2] = I16(at + 6);
            r[3] = I16(at + 4);
        } else {
            for (size_t i = 0; i < 4; ++i)
                r[i] = I16(at + 2 * i);
        }
    }
    // A point: the other platform stores (vertical, horizontal).
    void Point(size_t at, int16_t& x, int16_t& y) const
    {
        x = I16(at + (be_ ? 2 : 0));
        y = I16(at + (be_ ? 0 : 2));
    }
    std::span<const uint8_t> Field(size_t at, size_t size) const
    {
        // This test also keeps the subtraction below from wrapping. A field that runs past the end
        // is returned shortened, not refused.
        if (at >= b_.size())
            return {};
        return b_.subspan(at, std::min(size, b_.size() - at));
    }

private:
    std::span<const uint8_t> b_;
    bool be_;
};

void PutI16(uint8_t* p, int16_t v)
{
    p[0] = static_cast<uint8_t>(v & 0xFF);
    // Made unsigned before the shift, so a negative value yields its plain high byte.
    p[1] = static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF);
}

void PutI32(uint8_t* p, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
}

// A text field of the Windows layouts: copied up to its terminator.
void CopyWindowsText(std::span<const uint8_t> field, char* dest, size_t destSize)
{
    if (destSize == 0)
        return;
    size_t n = 0;
    // Stopping at destSize - 1 leaves room for the terminator, and a field without a zero byte
    // ends at its own size.
    while (n < field.size() && n < destSize - 1 && field[n] != 0) {
        dest[n] = static_cast<char>(field[n]);
        ++n;
    }
    dest[n] = 0;
}

void StoredLabelClassesFromMac12(const Source& s, uint8_t* stored)
{
    // Source entries take 42 bytes and stored ones 40. Entry 1 moves from source offset 64 to
    // stored offset 45, and the seventh source entry ends at 316, where the equation forms start.
    for (size_t i = 0; i < 7; ++i) {
        uint8_t* c = stored + kStoredLabelClasses + kStoredLabelClassLength * i;
        const size_t at = 22 + 42 * i;
        char prefix[33] = {};
        // A length byte and 32 characters use 33 bytes of the 34-byte field; the text and its
        // terminator fill c[0] to c[32], just before the three single bytes.
        ReadMacString(s.Field(at, 34), 32, prefix, sizeof prefix);
        std::memcpy(c, prefix, sizeof prefix);
        c[33] = s.U8(at + 34);   // alphabet
        c[34] = s.U8(at + 35);   // subscript
        c[35] = s.U8(at + 36);   // prefixHasMarkup
        PutI32(c + 36, s.I32(at + 38));
    }
}

} // namespace

OldFileLayout OldFileLayoutOf(uint8_t byteSwap, int16_t version)
{
    // Byte-swapped files of versions 10 and 11 are unreadable, although the same versions are
    // accepted in native order.
    if (byteSwap) {
        if (version == 3 || version == 8 || version == 9)
            return olMacOld;
        return version == 12 ? olMac12 : olUnreadable;
    }
    if (version == 8 || version == 9)
        return olWindowsOld;
    return version >= 10 && version <= 12 ? olCurrent : olUnreadable;
}

size_t OldHeaderRestLength(OldFileLayout layout, int32_t restStart)
{
    // Every field the tables name lies in the first 32 bytes of an old rest.
    switch (layout) {
    case olWindowsOld:
        // A restStart of 12 gives 158 bytes. One of 150 would leave only 20, so it is raised to
        // 32; the lower bound also keeps a negative difference from becoming a huge size_t.
        return static_cast<size_t>(std::max<int32_t>(kWindowsOldRecordsStart - restStart, 32));
    case olMacOld:
        return static_cast<size_t>(std::max<int32_t>(kMacOldRecordsStart - restStart, 32));
    case olMac12:
        return kMac12HeaderRestLength;
    default:
        return 0;
    }
}

void ConvertOldHeaderRest(OldFileLayout layout, std::span<const uint8_t> src, std::span<uint8_t, 314> dest)
{
    // Fields with no counterpart in a layout, such as the label classes and units in the two
    // oldest ones, stay zero because of this.
    std::fill(dest.begin(), dest.end(), 0);
    // Pass only the three old layouts: whatever is neither olWindowsOld nor olMacOld is decoded as
    // version 12 big-endian.
    const Source s(src, layout != olWindowsOld);
    uint8_t* stored = dest.data() + kRestDravel;
    int16_t headerLength = 0, scrollX = 0, scrollY = 0, width = 0, height = 0;
    if (layout == olWindowsOld) {
        headerLength = kWindowsOldRecordsStart;
        width = s.I16(2);
        height = s.I16(4);
        stored[kStoredStraightKind] = s.U8(7);
        stored[kStoredDragMode] = s.U8(18);
        PutI16(stored + kStoredPreviewZoom, s.I16(19));
        PutI16(stored + kStoredOleObjectCounter, s.I16(21));
        // The same two bytes as the counter: the old header kept both there.
        stored[kStoredNewObjectStyle] = s.U8(21);
        stored[kStoredNewLineWeight] = s.U8(22);
        stored[kStoredReservedByte] = s.U8(23);
        stored[kStoredToolsPaletteShown] = s.U8(24);
        scrollX = s.I16(26);
        scrollY = s.I16(28);
    } else {
        int16_t window[4];
        s.Rect(0, window);
        // This layout stores the window's corners, not its size: left 40 and right 640 give a
        // width of 600.
        width = static_cast<int16_t>(window[2] - window[0]);
        height = static_cast<int16_t>(window[3] - window[1]);
        stored[kStoredStraightKind] = s.U8(9);
        // No zoom is read from the big-endian layouts, so a fixed value stands in for it.
        PutI16(stored + kStoredPreviewZoom, kOldPreviewZoom);
        if (layout == olMacOld) {
            headerLength = kMacOldRecordsStart;
            stored[kStoredDragMode] = s.U8(20);
            stored[kStoredNewObjectStyle] = s.U8(23);
            stored[kStoredNewLineWeight] = s.U8(24);
            stored[kStoredReservedByte] = s.U8(25);
            stored[kStoredToolsPaletteShown] = s.U8(26);
            s.Point(28, scrollX, scrollY);
        } else {
            headerLength = 0;   // the records follow the rest directly
            stored[kStoredDragMode] = s.U8(10);
            stored[kStoredNewObjectStyle] = s.U8(13);
            stored[kStoredNewLineWeight] = s.U8(15);
            stored[kStoredReservedByte] = s.U8(16);
            stored[kStoredToolsPaletteShown] = s.U8(17);
            s.Point(18, scrollX, scrollY);
            StoredLabelClassesFromMac12(s, stored);
            for (size_t i = 0; i < 3; ++i)   // the three equation forms
                stored[kStoredCoordinatesForm + i] = s.U8(316 + i);
            stored[kStoredSnapToGrid] = s.U8(319);
            stored[kStoredSnapToGrid + 1] = s.U8(320);
            for (size_t i = 0; i < 3; ++i)   // the three precisions
                PutI16(stored + kStoredUnits + 2 * i, s.I16(326 + 2 * i));
            stored[kStoredUnits + 6] = s.U8(332);
            stored[kStoredUnits + 7] = s.U8(333);
        }
    }
    // These five 16-bit values fill bytes 0 to 9, ending where the stored drawing fields begin at
    // kRestDravel.
    PutI16(dest.data(), headerLength);
    PutI16(dest.data() + 2, scrollX);
    PutI16(dest.data() + 4, scrollY);
    PutI16(dest.data() + 6, width);
    PutI16(dest.data() + 8, height);
}

size_t OldObjectHeaderLength(OldFileLayout layout)
{
    switch (layout) {
    case olWindowsOld:
    case olMacOld: return kOldObjectHeaderLength;
    case olMac12: return kMac12ObjectHeaderLength;
    default: return 0;
    }
}

// Decodes into an ObjectRecordHeader and encodes that again, so the current byte layout is known
// only to EncodeObjectRecordHeader. Fields up to byte 50 share their offsets in all three old
// layouts; the rest depends on the layout.
void ConvertOldObjectHeader(OldFileLayout layout, int16_t version, std::span<const uint8_t> src,
                            std::span<uint8_t, 116> dest)
{
    const bool mac = layout != olWindowsOld;
    const Source s(src, mac);
    ObjectRecordHeader h;
    h.recordLength = 0;
    h.headerLength = 0;
    s.Rect(0, h.bounds);
    h.refCount = s.I16(8);
    // Moved as four raw bytes, reversed for big-endian sources, without being interpreted here.
    s.Unit(10, h.param1, 4);
    h.typeId = s.I16(14);
    // The style bits keep the order they were stored in.
    h.textStyleBits = static_cast<uint16_t>(s.U8(16) | s.U8(17) << 8);
    h.textStyleFont = s.I16(18);
    h.textStyleSize = s.I16(20);
    h.styleByte = s.U8(39);
    h.construction = s.U8(40);
    h.kind = s.U8(43);
    h.labelShown = s.U8(46);
    h.traced = s.U8(47);
    h.hidden = s.U8(48);
    h.lineWeight = s.U8(49);
    h.defined = s.U8(50);
    if (layout == olMac12) {
        uint8_t p2[4];
        s.Unit(52, p2, 4);
        std::memcpy(&h.param2, p2, 4);
        h.keepLabel = s.U8(56);
        // The two label fields adjoin: 58 + 34 is 92, and 92 + 40 is 132, where the subscript
        // position starts.
        ReadMacString(s.Field(58, 34), 32, h.labelText, sizeof h.labelText);
        ReadMacString(s.Field(92, 40), 38, h.labelMarkup, sizeof h.labelMarkup);
        h.labelSubscriptPos = s.I16(132);
        h.labelHasSubscript = s.U8(134);
    } else {
        // Only the layouts below version 10 get this renumbering; version 12 type numbers are
        // taken as stored.
        if (h.typeId == kOldCircleType)
            h.typeId = kCircleType;
        // Version 3 numbered the kinds above 3 one lower, so a stored 4 becomes 5. The end kind
        // 255 is left out, since adding one would wrap it to 0 and the end of the records would be
        // missed.
        if (version == 3 && h.kind > 3 && h.kind != kEndRecordKind)
            h.kind = static_cast<uint8_t>(h.kind + 1);
        h.keepLabel = s.U8(44);
        // One label field serves as both the plain and the markup text.
        const auto field = s.Field(22, 16);
        if (mac) {
            // Fifteen characters and the length byte make up the whole 16-byte field.
            ReadMacString(field, 15, h.labelText, sizeof h.labelText);
            ReadMacString(field, 15, h.labelMarkup, sizeof h.labelMarkup);
        } else {
            CopyWindowsText(field, h.labelText, sizeof h.labelText);
            CopyWindowsText(field, h.labelMarkup, sizeof h.labelMarkup);
        }
    }
    const auto bytes = EncodeObjectRecordHeader(h);
    std::copy(bytes.begin(), bytes.end(), dest.begin());
}

size_t OldMeasureHeadLength(OldFileLayout layout)
{
    switch (layout) {
    case olWindowsOld:
    case olMacOld: return kOldMeasureHeadLength;
    case olMac12: return kMac12MeasureHeadLength;
    default: return 0;
    }
}

size_t OldMeasureHeadDestination(OldFileLayout layout)
{
    // Every layout other than olMac12 asks for the larger size, which includes the old value.
    return layout == olMac12 ? kMeasureHeadLength : kOldMeasureHeadWithValue;
}

void ConvertOldMeasureHead(OldFileLayout layout, std::span<const uint8_t> src, std::span<uint8_t> dest)
{
    // Cleared before the size check, so a destination that is too small comes back all zero with
    // nothing converted.
    std::fill(dest.begin(), dest.end(), 0);
    if (dest.size() < OldMeasureHeadDestination(layout))
        return;
    const Source s(src, layout != olWindowsOld);
    // The other platform's margins are not used: it keeps a caption's.
    int16_t mx = kCaptionMargin, my = kCaptionMargin;
    if (layout == olWindowsOld) {
        mx = s.I16(0);
        my = s.I16(2);
    }
    PutI16(dest.data(), mx);
    PutI16(dest.data() + 2, my);
    dest[4] = s.U8(4);   // MeasureKind
    if (layout == olMac12) {
        dest[5] = s.U8(5);   // EquationForm
        dest[6] = s.U8(6);
    } else {
        dest[5] = 0;
        // Any nonzero source byte is stored as 1.
        dest[6] = s.U8(15) != 0 ? 1 : 0;
        // Source bytes 6 to 13 land in dest[7] to dest[14], directly behind the current head,
        // which is why 15 bytes are required.
        s.Unit(6, dest.data() + kMeasureHeadLength, 8);   // the old value
    }
}

size_t OldStringLength(OldFileLayout layout, uint16_t n)
{
    switch (layout) {
    case olWindowsOld:
    case olMacOld: return kOldStringFieldLength;
    // Rounds up to even: 7 gives 8 and 8 stays 8. Widening n first lets 65535 become 65536 instead
    // of wrapping to 0.
    case olMac12: return (static_cast<size_t>(n) + 1) & ~static_cast<size_t>(1);
    default: return 0;
    }
}

void ConvertOldString(OldFileLayout layout, std::span<const uint8_t> src, char* dest, uint16_t n)
{
    if (n == 0)
        return;
    // Zeroes the whole destination, so no earlier bytes remain behind a short text.
    std::memset(dest, 0, n);
    switch (layout) {
    case olWindowsOld:
        // At most 65 source bytes are considered, and CopyWindowsText cuts the text further to n -
        // 1 characters.
        CopyWindowsText(src.first(std::min<size_t>(src.size(), kOldStringFieldLength - 1)), dest, n);
        break;
    case olMacOld:
        ReadMacString(src, kOldStringFieldLength - 2, dest, n);
        break;
    case olMac12:
        // With its length byte the string spans at most n bytes, which fits the even length given
        // by OldStringLength.
        ReadMacString(src, static_cast<size_t>(n) - 1, dest, n);
        break;
    default:
        break;
    }
}

void ReadMacString(std::span<const uint8_t> field, size_t capacity, char* dest, size_t destSize)
{
    if (destSize == 0)
        return;
    std::memset(dest, 0, destSize);
    if (field.empty())
        return;
    // The stored length is only an upper wish. A length byte of 200 in a 34-byte field, with
    // capacity 32 and destSize 33, gives min(200, 32, 32, 33) = 32. The subtractions cannot wrap,
    // because an empty field and a zero destSize have already returned.
    size_t length = std::min<size_t>({field[0], capacity, destSize - 1, field.size() - 1});
    size_t i = 0;
    // A zero byte inside the counted characters ends the text early.
    for (; i < length && field[1 + i] != 0; ++i)
        dest[i] = static_cast<char>(field[1 + i]);
    dest[i] = 0;
    // Conversion runs in place on the terminated text and is given the full buffer size, not the
    // text length.
    ConvertMacText(dest, static_cast<int32_t>(destSize));
}

} // namespace vistrel
