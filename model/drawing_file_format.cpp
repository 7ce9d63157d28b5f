/*
 * Turns the file's fixed headers into little-endian bytes and back, one field at a time, so struct
 * padding and host byte order never reach the file. Reads go through a cursor whose first failure
 * sticks: later reads yield zeros, and a caller can read a run of fields and test Ok() once. The
 * object record header is written straight into its array, while the drawing header is built in a
 * vector and copied out. Fields carry no tags, so each encoder and its decoder must keep the same
 * order and widths.
 */
#include "model/drawing_file_format.h"

#include <algorithm>

namespace vistrel {

void ByteWriter::FixedText(std::string_view text, size_t size)
{
    // One byte is kept for the terminator, so size must be at least 1. With size 33, a text of 40
    // characters is cut to 32 plus one zero; "AB" gives 2 bytes and 31 zeros.
    size_t n = std::min(text.size(), size - 1);
    size_t end = text.find('\0');
    if (end != std::string_view::npos)
        n = std::min(n, end);
    Bytes(text.data(), n);
    Zeros(size - n);
}

const uint8_t* ByteReader::Take(size_t n)
{
    // pos_ never passes the end, so the subtraction can't wrap, whereas pos_ + n could for a huge
    // n. A failed read leaves pos_ where it was.
    if (!ok_ || in_.size() - pos_ < n) {
        ok_ = false;
        return nullptr;
    }
    const uint8_t* p = in_.data() + pos_;
    pos_ += n;
    return p;
}

uint8_t ByteReader::U8()
{
    const uint8_t* p = Take(1);
    return p ? p[0] : 0;
}

int16_t ByteReader::I16()
{
    const uint8_t* p = Take(2);
    // The bytes are joined as an int and then narrowed, which restores the sign: FF FF gives
    // 65535, then -1.
    return p ? static_cast<int16_t>(p[0] | p[1] << 8) : 0;
}

int32_t ByteReader::I32()
{
    const uint8_t* p = Take(4);
    if (!p)
        return 0;
    // Widened to unsigned first, because a top byte of 128 or more shifted by 24 would not fit an
    // int.
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

float ByteReader::F32()
{
    uint32_t u = static_cast<uint32_t>(I32());
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

double ByteReader::F64()
{
    const uint8_t* p = Take(8);
    if (!p)
        return 0;
    uint64_t u = 0;
    // Goes from the last byte down, so p[0] ends in the lowest eight bits.
    for (int i = 7; i >= 0; --i)
        u = u << 8 | p[i];
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

bool ByteReader::Bytes(void* dest, size_t n)
{
    const uint8_t* p = Take(n);
    if (!p) {
        // The whole destination is cleared even if a few bytes were left, so a partial field is
        // never seen.
        std::memset(dest, 0, n);
        return false;
    }
    std::memcpy(dest, p, n);
    return true;
}

void ByteReader::FixedText(char* dest, size_t size)
{
    Bytes(dest, size);
    // A field filled to its last byte loses that byte to the terminator.
    dest[size - 1] = 0;
}

std::array<uint8_t, kDravelFileHeaderLength> EncodeDravelFileHeader(const DravelFileHeader& h)
{
    std::vector<uint8_t> out;
    out.reserve(kDravelFileHeaderLength);
    ByteWriter w(out);
    w.Bytes(h.magic, 4);          // 0
    w.I32(h.objectCount);         // 4
    w.I16(h.version);             // 8
    w.I16(h.version2);            // 10
    w.I16(h.headerLength);        // 12
    w.I16(h.scrollX);             // 14
    w.I16(h.scrollY);
    w.I16(h.windowWidth);         // 18
    w.I16(h.windowHeight);
    w.Bytes(h.dravelBytes.data(), kStoredDravelLength); // 22
    // The fields add up to 22 + 304 = 326 bytes, exactly the array's size; a wider field would
    // make the copy overrun it.
    std::array<uint8_t, kDravelFileHeaderLength> bytes{};
    std::copy(out.begin(), out.end(), bytes.begin());
    return bytes;
}

void DecodeFileHeaderRest(std::span<const uint8_t, kFileHeaderRestLength> bytes, DravelFileHeader& h)
{
    // Starts at offset 12 of the header; magic, objectCount and both versions in h are left as the
    // caller set them.
    ByteReader r(bytes);
    h.headerLength = r.I16();
    h.scrollX = r.I16();
    h.scrollY = r.I16();
    h.windowWidth = r.I16();
    h.windowHeight = r.I16();
    r.Bytes(h.dravelBytes.data(), kStoredDravelLength);
}

namespace {

// The fields of a fixed-size header, written as ByteWriter writes them but
// straight into the header's bytes: a large drawing writes thousands.
class HeaderWriter {
public:
    // Nothing here checks bounds: the fields written must fit the span.
    explicit HeaderWriter(std::span<uint8_t> out) : out_(out) {}
    void U8(uint8_t v) { out_[pos_++] = v; }
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void U16(uint16_t v)
    {
        U8(static_cast<uint8_t>(v & 0xFF));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void I32(int32_t v)
    {
        const uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            U8(static_cast<uint8_t>(u >> (8 * i)));
    }
    void F32(float v)
    {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        I32(static_cast<int32_t>(u));
    }
    void Bytes(const void* p, size_t n)
    {
        std::memcpy(out_.data() + pos_, p, n);
        pos_ += n;
    }
    void FixedText(std::string_view text, size_t size)
    {
        size_t n = std::min(text.size(), size - 1);
        const size_t end = text.find('\0');
        if (end != std::string_view::npos)
            n = std::min(n, end);
        Bytes(text.data(), n);
        std::memset(out_.data() + pos_, 0, size - n);
        pos_ += size - n;
    }
    size_t Size() const { return pos_; }

private:
    std::span<uint8_t> out_;
    size_t pos_ = 0;
};

} // namespace

std::array<uint8_t, kObjectRecordHeaderLength> EncodeObjectRecordHeader(const ObjectRecordHeader& h)
{
    std::array<uint8_t, kObjectRecordHeaderLength> bytes{};
    HeaderWriter w(bytes);
    w.I16(h.typeId);              // 0
    w.I32(h.recordLength);        // 2
    w.I16(h.headerLength);        // 6
    for (int16_t b : h.bounds)    // 8
        w.I16(b);
    w.I16(h.refCount);            // 16
    w.Bytes(h.param1, 4);         // 18
    // Bits outside the mask are dropped on writing only: 0x00FF is stored as 0x00E7, while the
    // decoder takes the bits as they stand.
    w.U16(h.textStyleBits & kFileTextStyleMask); // 22
    w.I16(h.textStyleFont);
    w.I16(h.textStyleSize);
    w.U8(h.kind);                 // 28
    w.U8(h.styleByte);
    w.U8(h.construction);         // 30
    w.U8(h.labelShown);
    w.U8(h.traced);
    w.U8(h.hidden);
    w.U8(h.lineWeight);
    w.U8(h.defined);              // 35
    w.F32(h.param2);              // 36
    w.U8(h.keepLabel);            // 40
    // The view's explicit length keeps the search for a terminator inside the array, and whatever
    // follows the terminator is written as zeros.
    w.FixedText(std::string_view(h.labelText, sizeof h.labelText), sizeof h.labelText);   // 41
    w.FixedText(std::string_view(h.labelMarkup, sizeof h.labelMarkup), sizeof h.labelMarkup); // 74
    w.I16(h.labelSubscriptPos);   // 113
    w.U8(h.labelHasSubscript);    // 115
    return bytes;
}

ObjectRecordHeader DecodeObjectRecordHeader(std::span<const uint8_t, kObjectRecordHeaderLength> bytes)
{
    // The span's fixed length covers every field below, so no read can run short and Ok() needs no
    // test.
    ByteReader r(bytes);
    ObjectRecordHeader h;
    h.typeId = r.I16();
    h.recordLength = r.I32();
    h.headerLength = r.I16();
    for (int16_t& b : h.bounds)
        b = r.I16();
    h.refCount = r.I16();
    r.Bytes(h.param1, 4);
    h.textStyleBits = r.U16();
    h.textStyleFont = r.I16();
    h.textStyleSize = r.I16();
    h.kind = r.U8();
    h.styleByte = r.U8();
    h.construction = r.U8();
    h.labelShown = r.U8();
    h.traced = r.U8();
    h.hidden = r.U8();
    h.lineWeight = r.U8();
    h.defined = r.U8();
    h.param2 = r.F32();
    h.keepLabel = r.U8();
    r.FixedText(h.labelText, sizeof h.labelText);
    r.FixedText(h.labelMarkup, sizeof h.labelMarkup);
    h.labelSubscriptPos = r.I16();
    h.labelHasSubscript = r.U8();
    return h;
}

ObjectRecordHeader MakeEndRecordHeader(int16_t leftOut)
{
    ObjectRecordHeader h;
    h.typeId = 0;
    h.recordLength = kObjectRecordHeaderLength;
    h.headerLength = kObjectRecordHeaderLength;
    // The end record has no object of its own, so refCount carries the number left out.
    h.refCount = leftOut;
    h.kind = kEndRecordKind;
    return h;
}

} // namespace vistrel
