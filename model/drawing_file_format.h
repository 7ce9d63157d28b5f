#pragma once
// The drawing file (".qdv", magic "QDVk"), version 12, little-endian:
//   DravelFileHeader (326 bytes)
//   object records, parents before their dependants, numbered 1, 2, 3 ...
//   the end record, only when some object was left out
//   tagged extension records up to the end of the file
// Every record is (de)serialised field by field here; nothing is copied from
// a struct's memory. Bytes with no meaning in a file are written as zeros so
// the same drawing always gives the same bytes.
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace vistrel {

constexpr char kDravelFileMagic[4] = {'Q', 'D', 'V', 'k'};
constexpr int16_t kDravelFileVersion = 12;
constexpr int16_t kDravelFileHeaderLength = 326;
constexpr uint16_t kFileHeaderRestLength = 314; // headerLength .. polarGrid
// The buffer a drawing file is read and written through: a large drawing is
// megabytes, moved in a few dozen calls of the system rather than thousands.
constexpr uint16_t kDrawingFileBuffer = 32768;
constexpr size_t kStoredDravelLength = 304;     // Dravel fields tool .. polarGrid
constexpr int16_t kObjectRecordHeaderLength = 116;
constexpr uint8_t kEndRecordKind = 255;
constexpr int32_t kNoObjectNumber = -1;

// Style bits that survive in files: bold, italic, underline, condensed,
// extended, strikeout.
constexpr uint16_t kFileTextStyleMask = 0x00E7;

enum ExtensionTag : int16_t {
    etSelection = 2000,
    etFontNames = 2001,
    etCustomTransforms = 2005,
    etCustomTransformsOld = 2006,
    etDashedObjects = 2010,
    etObjectParameters = 2011
};
constexpr size_t kFontNameEntryLength = 34;  // int16 index, char[32] face name
constexpr size_t kExtensionHeadLength = 6;    // int16 tag, int32 length

struct DravelFileHeader {
    char magic[4] = {'Q', 'D', 'V', 'k'};
    int32_t objectCount = 0;
    int16_t version = kDravelFileVersion;
    int16_t version2 = kDravelFileVersion;
    int16_t headerLength = kDravelFileHeaderLength;
    int16_t scrollX = 0, scrollY = 0;      // left, top of Dravel.visibleRect
    int16_t windowWidth = 0, windowHeight = 0;
    std::array<uint8_t, kStoredDravelLength> dravelBytes{};
};

// The object header as the file holds it (offsets in the serialiser).
struct ObjectRecordHeader {
    int16_t typeId = 0;
    int32_t recordLength = kObjectRecordHeaderLength;
    int16_t headerLength = kObjectRecordHeaderLength;
    int16_t bounds[4] = {};             // left, top, right, bottom
    int16_t refCount = 0;
    uint8_t param1[4] = {};             // the four bytes as they are
    uint16_t textStyleBits = 0;
    int16_t textStyleFont = 0;
    int16_t textStyleSize = 0;
    uint8_t kind = 0;
    uint8_t styleByte = 0;
    uint8_t construction = 0;
    uint8_t labelShown = 0;
    uint8_t traced = 0;
    uint8_t hidden = 0;
    uint8_t lineWeight = 0;
    uint8_t defined = 0;
    float param2 = 0;
    uint8_t keepLabel = 0;
    char labelText[33] = {};
    char labelMarkup[39] = {};
    int16_t labelSubscriptPos = 0;
    uint8_t labelHasSubscript = 0;
};

// Little-endian byte building and bounded reading --------------------------------

class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}
    void U8(uint8_t v) { out_.push_back(v); }
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void U16(uint16_t v)
    {
        out_.push_back(static_cast<uint8_t>(v & 0xFF));
        out_.push_back(static_cast<uint8_t>(v >> 8));
    }
    void I32(int32_t v)
    {
        uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            out_.push_back(static_cast<uint8_t>(u >> (8 * i)));
    }
    void F32(float v)
    {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        I32(static_cast<int32_t>(u));
    }
    void F64(double v)
    {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        for (int i = 0; i < 8; ++i)
            out_.push_back(static_cast<uint8_t>(u >> (8 * i)));
    }
    void Bytes(const void* p, size_t n)
    {
        auto* b = static_cast<const uint8_t*>(p);
        out_.insert(out_.end(), b, b + n);
    }
    void Zeros(size_t n) { out_.insert(out_.end(), n, 0); }
    // A zero-terminated text in a field of size bytes; the tail after the
    // terminator is zero.
    void FixedText(std::string_view text, size_t size);
    size_t Size() const { return out_.size(); }

private:
    std::vector<uint8_t>& out_;
};

class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> in) : in_(in) {}
    bool Ok() const { return ok_; }
    size_t Pos() const { return pos_; }
    size_t Left() const { return ok_ ? in_.size() - pos_ : 0; }
    uint8_t U8();
    int16_t I16();
    uint16_t U16() { return static_cast<uint16_t>(I16()); }
    int32_t I32();
    float F32();
    double F64();
    bool Bytes(void* dest, size_t n);
    // A field of size bytes holding a zero-terminated text; the result always
    // ends with a terminator within size.
    void FixedText(char* dest, size_t size);

private:
    const uint8_t* Take(size_t n);
    std::span<const uint8_t> in_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Header serialisers ---------------------------------------------------------------

std::array<uint8_t, kDravelFileHeaderLength> EncodeDravelFileHeader(const DravelFileHeader& h);
// The 314 bytes from headerLength to polarGrid.
void DecodeFileHeaderRest(std::span<const uint8_t, kFileHeaderRestLength> bytes, DravelFileHeader& h);

std::array<uint8_t, kObjectRecordHeaderLength> EncodeObjectRecordHeader(const ObjectRecordHeader& h);
ObjectRecordHeader DecodeObjectRecordHeader(std::span<const uint8_t, kObjectRecordHeaderLength> bytes);

// The end record after the objects when some were left out.
ObjectRecordHeader MakeEndRecordHeader(int16_t leftOut);

} // namespace vistrel
