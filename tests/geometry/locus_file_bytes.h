#pragma once
// A drawing file written out byte by byte at the offsets of the format, for
// the tests that open drawings holding loci: a circle through Q about O, a
// point P on it, a free point A, the segment PA, its midpoint M and the
// locus of M as P runs around the circle. In the file a locus lists its
// parents with the traced object last.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace vistrel::testing {

class FileBytes {
public:
    FileBytes& u8(uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    FileBytes& i16(int16_t v)
    {
        b.push_back(static_cast<uint8_t>(v & 0xFF));
        b.push_back(static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF));
        return *this;
    }
    FileBytes& i32(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
        return *this;
    }
    FileBytes& f32(float f)
    {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return i32(static_cast<int32_t>(u));
    }
    FileBytes& f64(double d)
    {
        uint64_t u;
        std::memcpy(&u, &d, 8);
        for (int i = 0; i < 8; ++i)
            b.push_back(static_cast<uint8_t>((u >> (8 * i)) & 0xFF));
        return *this;
    }
    FileBytes& text(const std::string& s, size_t field)
    {
        for (size_t i = 0; i < field; ++i)
            b.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
        return *this;
    }
    FileBytes& zeros(size_t n)
    {
        b.insert(b.end(), n, 0);
        return *this;
    }
    FileBytes& bytes(const std::vector<uint8_t>& v)
    {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
    std::vector<uint8_t> b;
};

struct RecordFields {
    int16_t typeId = 3;
    uint8_t kind = 1;
    uint8_t construction = 0;
    int32_t param1 = 0;
    std::vector<int16_t> parents;
    std::string label;
    uint8_t lineWeight = 0;
};

// The 116-byte object header and the record's payload and parent numbers.
inline void AppendRecord(FileBytes& f, const RecordFields& r, const FileBytes& payload)
{
    const int16_t refs = static_cast<int16_t>(r.parents.size());
    f.i16(r.typeId);                                                            // 0 type
    f.i32(116 + static_cast<int32_t>(payload.b.size()) + 2 * refs);            // 2 record length
    f.i16(116);                                                                 // 6 header length
    f.i16(0).i16(0).i16(0).i16(0);                                              // 8 bounds
    f.i16(refs);                                                                // 16
    f.i32(r.param1);                                                            // 18
    f.i16(0).i16(0).i16(12);                                                    // 22 text style
    f.u8(r.kind).u8(8).u8(r.construction).u8(0);                                // 28 kind, style, construction, label shown
    f.u8(0).u8(0).u8(r.lineWeight).u8(1);                                       // 32 traced, hidden, weight, defined
    f.f32(0);                                                                   // 36 param2
    f.u8(0);                                                                    // 40 keep label
    f.text(r.label, 33);                                                        // 41
    f.zeros(39);                                                                // 74 markup
    f.i16(0).u8(0);                                                             // 113
    f.bytes(payload.b);
    for (int16_t p : r.parents)
        f.i16(p);
}

inline FileBytes PointPayload(float x, float y)
{
    FileBytes p;
    p.f32(x).f32(y).i16(9).i16(6);
    return p;
}

struct MidpointLocusFile {
    float ox = 200, oy = 200, radius = 100;   // the circle
    float ax = 420, ay = 180;                 // the free end
    int16_t samples = 40;                     // the locus's payload count
    int32_t headParam1 = 40;                  // the count in the locus's record head
    uint8_t drawConnected = 1;
    // Parent numbers of the locus as the file lists them (traced last).
    std::vector<int16_t> locusParents{3, 4, 6, 7};
    int16_t tracedNumber = 7;
};

// Objects, numbered as read: 1 O, 2 Q, 3 the circle, 4 P on it, 5 A, 6 PA,
// 7 M, 8 the locus.
inline std::vector<uint8_t> BuildMidpointLocusFile(const MidpointLocusFile& m,
                                                  const std::vector<uint8_t>& storedBlock)
{
    FileBytes f;
    f.b.insert(f.b.end(), {'Q', 'D', 'V', 'k'});
    f.i32(8).i16(12).i16(12).i16(326);
    f.i16(0).i16(0).i16(0).i16(0);
    f.bytes(storedBlock);

    AppendRecord(f, {3, 1, 0, 0, {}, "O"}, PointPayload(m.ox, m.oy));
    AppendRecord(f, {3, 1, 0, 0, {}, "Q"}, PointPayload(m.ox + m.radius, m.oy));
    FileBytes circle;
    circle.f32(m.ox).f32(m.oy).f32(m.radius).f32(0.7076f).f32(0.7076f);
    AppendRecord(f, {24, 3, 8, 0, {1, 2}, "c1"}, circle);
    // On the circle at 90 degrees: direction words 10000 cos, 10000 sin.
    AppendRecord(f, {3, 1, 10, 10000 << 16, {3}, "P"}, PointPayload(m.ox, m.oy + m.radius));
    AppendRecord(f, {3, 1, 0, 0, {}, "A"}, PointPayload(m.ax, m.ay));
    FileBytes segment;
    segment.f32(m.ax).f32(m.ay).f32(m.ox).f32(m.oy + m.radius).f64(0.25).i16(6).i16(6).u8(0).u8(2);
    AppendRecord(f, {10, 2, 2, 0, {4, 5}, "j"}, segment);
    AppendRecord(f, {7, 1, 1, 0, {6}, "M"}, PointPayload(0, 0));
    FileBytes locus;
    locus.i16(m.tracedNumber).i16(m.samples).u8(1).u8(m.drawConnected);
    AppendRecord(f, {39, 15, 63, m.headParam1, m.locusParents, "M"}, locus);
    return f.b;
}

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace vistrel::testing
