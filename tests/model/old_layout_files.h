#pragma once
// Drawing files of the older Windows versions and of the big-endian edition,
// written field by field from their layouts (never by the program's writer):
// the header rests, the 52- and 136-byte object headers, and the payload
// forms that differ from the current ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vistrel::testing {

// Bytes in one byte order.
class Out {
public:
    explicit Out(bool bigEndian) : be(bigEndian) {}

    Out& u8(uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    Out& i16(int16_t v) { return Number(static_cast<uint16_t>(v), 2); }
    Out& i32(int32_t v) { return Number(static_cast<uint32_t>(v), 4); }
    Out& f32(float f)
    {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return Number(u, 4);
    }
    Out& f64(double d)
    {
        uint64_t u;
        std::memcpy(&u, &d, 8);
        return Number(u, 8);
    }
    Out& zeros(size_t n)
    {
        b.insert(b.end(), n, 0);
        return *this;
    }
    // Zeros up to an offset counted from mark.
    Out& to(size_t offset)
    {
        EXPECT_LE(b.size(), mark + offset);
        if (b.size() < mark + offset)
            b.resize(mark + offset, 0);
        return *this;
    }
    Out& raw(const std::string& s)
    {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Out& bytes(const std::vector<uint8_t>& v)
    {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
    // A zero-terminated text in a field.
    Out& text(const std::string& s, size_t field)
    {
        for (size_t i = 0; i < field; ++i)
            b.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
        return *this;
    }
    // A string of the other platform: a length byte, then the characters.
    Out& macString(const std::string& s, size_t field, int length = -1)
    {
        b.push_back(static_cast<uint8_t>(length >= 0 ? length : static_cast<int>(s.size())));
        for (size_t i = 0; i + 1 < field; ++i)
            b.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
        return *this;
    }
    // The label-like texts of each platform.
    Out& label(const std::string& s, size_t field) { return be ? macString(s, field) : text(s, field); }
    // A screen point: the other platform stores (vertical, horizontal).
    Out& point(int16_t x, int16_t y) { return be ? i16(y).i16(x) : i16(x).i16(y); }
    // A rectangle: the other platform stores (top, left, bottom, right).
    Out& rect(int16_t l, int16_t t, int16_t r, int16_t bottom)
    {
        return be ? i16(t).i16(l).i16(bottom).i16(r) : i16(l).i16(t).i16(r).i16(bottom);
    }
    Out& realPoint(float x, float y) { return f32(x).f32(y); }
    Out& Mark()
    {
        mark = b.size();
        return *this;
    }
    size_t size() const { return b.size(); }

    std::vector<uint8_t> b;
    bool be;
    size_t mark = 0;

private:
    template <class U>
    Out& Number(U u, int n)
    {
        for (int i = 0; i < n; ++i) {
            int shift = be ? 8 * (n - 1 - i) : 8 * i;
            b.push_back(static_cast<uint8_t>((u >> shift) & 0xFF));
        }
        return *this;
    }
};

// The fields of an object header of the older layouts.
struct OldHead {
    uint8_t kind = 1;
    int16_t type = 3;
    uint8_t construction = 0;
    int16_t refCount = 0;
    std::string label;
    std::string markup;                  // version 12 only; the old header has one label
    int16_t bounds[4] = {0, 0, 20, 20};  // left, top, right, bottom
    int32_t param1 = 0;
    uint8_t style[2] = {0, 0};           // the style bytes as they lie in the file
    int16_t font = 0;
    int16_t size = 10;
    uint8_t styleByte = 0;
    uint8_t keepLabel = 0;
    uint8_t labelShown = 1;
    uint8_t traced = 0;
    uint8_t hidden = 0;
    uint8_t lineWeight = 0;
    uint8_t defined = 1;
    float param2 = 0;                    // version 12 only
    int16_t subscriptPos = 0;            // version 12 only
    uint8_t hasSubscript = 0;            // version 12 only
};

inline OldHead Head(uint8_t kind, int16_t type, const std::string& label, uint8_t construction = 0,
                    int16_t refCount = 0)
{
    OldHead h;
    h.kind = kind;
    h.type = type;
    h.label = label;
    h.construction = construction;
    h.refCount = refCount;
    return h;
}

// The 52-byte header of Windows 8 and 9 and of the other platform's 3, 8, 9.
inline void WriteOldHead(Out& o, const OldHead& h)
{
    o.Mark();
    o.rect(h.bounds[0], h.bounds[1], h.bounds[2], h.bounds[3]);
    o.i16(h.refCount).i32(h.param1).i16(h.type).u8(h.style[0]).u8(h.style[1]).i16(h.font).i16(h.size);
    o.label(h.label, 16);
    o.to(39).u8(h.styleByte).u8(h.construction);
    o.to(43).u8(h.kind).u8(h.keepLabel);
    o.to(46).u8(h.labelShown).u8(h.traced).u8(h.hidden).u8(h.lineWeight).u8(h.defined);
    o.to(52);
}

// The 136-byte header of the other platform's version 12.
inline void WriteMac12Head(Out& o, const OldHead& h)
{
    o.Mark();
    o.rect(h.bounds[0], h.bounds[1], h.bounds[2], h.bounds[3]);
    o.i16(h.refCount).i32(h.param1).i16(h.type).u8(h.style[0]).u8(h.style[1]).i16(h.font).i16(h.size);
    o.to(39).u8(h.styleByte).u8(h.construction);
    o.to(43).u8(h.kind);
    o.to(46).u8(h.labelShown).u8(h.traced).u8(h.hidden).u8(h.lineWeight).u8(h.defined);
    o.to(52).f32(h.param2).u8(h.keepLabel);
    o.to(58).macString(h.label, 34).macString(h.markup, 40);
    o.i16(h.subscriptPos).u8(h.hasSubscript);
    o.to(136);
}

// The drawing fields an old header rest can hold.
struct OldRest {
    int16_t window[4] = {20, 50, 620, 450};  // left, top, right, bottom (the other platform)
    int16_t width = 600, height = 400;        // Windows
    uint8_t straightKind = 2;
    uint8_t dragMode = 0;
    int16_t previewZoom = 100;                // Windows
    uint8_t newObjectStyle = 0;
    uint8_t newLineWeight = 0;
    uint8_t reservedByte = 0;
    uint8_t toolsPaletteShown = 1;
    int16_t scrollX = 0, scrollY = 0;
};

// The start of a file: with the magic, the count and both versions; without,
// the count and one version. The header rest follows.
inline void WriteFileStart(Out& o, bool magic, int32_t count, int16_t version)
{
    if (magic)
        o.raw("QDVk");
    o.i32(count).i16(version);
    if (magic)
        o.i16(version);
}

// Windows 8 and 9: the records begin at file offset 170.
inline void WriteWindowsOldRest(Out& o, const OldRest& r)
{
    o.Mark();
    o.to(2).i16(r.width).i16(r.height);
    o.to(7).u8(r.straightKind);
    o.to(18).u8(r.dragMode).i16(r.previewZoom).u8(r.newObjectStyle).u8(r.newLineWeight);
    o.u8(r.reservedByte).u8(r.toolsPaletteShown);
    o.to(26).i16(r.scrollX).i16(r.scrollY);
    o.mark = 0;
    o.to(170);
}

// The other platform's 3, 8 and 9: the records begin at file offset 166.
inline void WriteMacOldRest(Out& o, const OldRest& r)
{
    o.Mark();
    o.rect(r.window[0], r.window[1], r.window[2], r.window[3]);
    o.to(9).u8(r.straightKind);
    o.to(20).u8(r.dragMode);
    o.to(23).u8(r.newObjectStyle).u8(r.newLineWeight).u8(r.reservedByte).u8(r.toolsPaletteShown);
    o.to(28).point(r.scrollX, r.scrollY);
    o.mark = 0;
    o.to(166);
}

struct Mac12LabelClass {
    std::string prefix;
    uint8_t alphabet = 0, subscript = 0, prefixHasMarkup = 0;
    int32_t nextNumber = 0;
};

struct Mac12Rest : OldRest {
    Mac12LabelClass classes[7];
    uint8_t forms[3] = {2, 3, 5};
    uint8_t snapToGrid = 0, polarGrid = 0;
    int16_t precisions[3] = {1, 1, 2};
    uint8_t angleUnit = 0, distanceUnit = 0;
};

// The other platform's 12: 354 bytes, the records follow directly.
inline void WriteMac12Rest(Out& o, const Mac12Rest& r)
{
    o.Mark();
    o.rect(r.window[0], r.window[1], r.window[2], r.window[3]);
    o.to(9).u8(r.straightKind).u8(r.dragMode);
    o.to(13).u8(r.newObjectStyle);
    o.to(15).u8(r.newLineWeight).u8(r.reservedByte).u8(r.toolsPaletteShown).point(r.scrollX, r.scrollY);
    for (int i = 0; i < 7; ++i) {
        const Mac12LabelClass& c = r.classes[i];
        o.to(22 + 42 * i).macString(c.prefix, 34).u8(c.alphabet).u8(c.subscript).u8(c.prefixHasMarkup);
        o.to(60 + 42 * i).i32(c.nextNumber);
    }
    o.to(316).u8(r.forms[0]).u8(r.forms[1]).u8(r.forms[2]).u8(r.snapToGrid).u8(r.polarGrid);
    o.to(326).i16(r.precisions[0]).i16(r.precisions[1]).i16(r.precisions[2]).u8(r.angleUnit).u8(r.distanceUnit);
    o.to(354);
}

// Payloads that every layout shares, in the file's byte order.
inline void WritePointPayload(Out& o, float x, float y, int16_t offsetX = 0, int16_t offsetY = 0)
{
    o.realPoint(x, y).point(offsetX, offsetY);
}

inline void WriteParents(Out& o, std::initializer_list<int16_t> numbers)
{
    for (int16_t n : numbers)
        o.i16(n);
}

// The 16-byte measurement head of the versions below 10.
inline void WriteOldMeasureHead(Out& o, uint8_t measureKind, double oldValue, uint8_t nameFlag, int16_t mx = 0,
                                int16_t my = 0)
{
    o.Mark();
    o.i16(mx).i16(my).u8(measureKind).u8(0).f64(oldValue).u8(0).u8(nameFlag);
    EXPECT_EQ(o.size() - o.mark, 16u);
}

// A 66-byte text field of the versions below 10.
inline void WriteOldString(Out& o, const std::string& s)
{
    if (o.be)
        o.macString(s, 66);
    else
        o.text(s, 66);
}

// A caption of the other platform's 8, 9 and 12: the count of what follows,
// margins, the line starts and length, the text, then style runs.
inline void WriteMacCaptionPayload(Out& o, const std::string& text, std::initializer_list<int16_t> lineStarts,
                                   size_t styleRuns, int32_t countDelta = 0)
{
    const int16_t k = static_cast<int16_t>(lineStarts.size());
    const int32_t t = 10 + 2 * (k + 1) + static_cast<int32_t>(text.size()) + static_cast<int32_t>(styleRuns);
    o.i32(t + countDelta).i16(9).i16(9).i16(0).i16(k).i16(0);
    for (int16_t s : lineStarts)
        o.i16(s);
    o.i16(static_cast<int16_t>(text.size())).raw(text).zeros(styleRuns);
}

} // namespace vistrel::testing
