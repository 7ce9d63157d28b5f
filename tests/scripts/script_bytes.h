#pragma once
// Script files built field by field, as the file layout describes them, in
// either byte order, and the temporary folder the tests keep them in. The
// tests never take a file from the writer they check.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel::test {

class Bytes {
public:
    explicit Bytes(bool bigEndian = false) : big_(bigEndian) {}

    Bytes& u8(int v)
    {
        data_.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Bytes& i16(int v)
    {
        const auto u = static_cast<uint16_t>(v);
        return big_ ? u8(u >> 8).u8(u & 0xFF) : u8(u & 0xFF).u8(u >> 8);
    }
    Bytes& i32(int64_t v)
    {
        const auto u = static_cast<uint32_t>(v);
        if (big_)
            return u8(u >> 24).u8(u >> 16).u8(u >> 8).u8(u);
        return u8(u).u8(u >> 8).u8(u >> 16).u8(u >> 24);
    }
    Bytes& words(std::initializer_list<int> ws)
    {
        for (int w : ws)
            i16(w);
        return *this;
    }
    // A 4-byte real as two words, low half first.
    Bytes& real(float f)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        return i16(static_cast<int>(bits & 0xFFFF)).i16(static_cast<int>(bits >> 16));
    }
    Bytes& raw(std::string_view s)
    {
        data_.insert(data_.end(), s.begin(), s.end());
        return *this;
    }
    // s padded with zeros (or cut) to n bytes.
    Bytes& fixed(std::string_view s, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            u8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
        return *this;
    }
    Bytes& zeros(size_t n) { return fixed("", n); }
    Bytes& append(const Bytes& other)
    {
        data_.insert(data_.end(), other.data_.begin(), other.data_.end());
        return *this;
    }

    bool big() const { return big_; }
    size_t size() const { return data_.size(); }
    const std::vector<uint8_t>& data() const { return data_; }
    std::vector<uint8_t>& data() { return data_; }

private:
    bool big_;
    std::vector<uint8_t> data_;
};

// The current layout's pieces -----------------------------------------------

// The 75-byte label: text, markup, subscript position, flag.
inline Bytes& Label(Bytes& b, std::string_view text, std::string_view markup = {}, int subscript = 0, int math = 0)
{
    return b.fixed(text, 33).fixed(markup, 39).i16(subscript).u8(math);
}

// A step of the current layout: int32 L, then kind, int32 L, int16 count, words.
inline Bytes& Step(Bytes& b, int kind, int count, std::initializer_list<int> ws)
{
    const int64_t length = 7 + 2 * static_cast<int64_t>(ws.size());
    return b.i32(length).u8(kind).i32(length).i16(count).words(ws);
}

struct ObjectFields {
    std::string label;
    int typeId = 3;
    int style = 0xFF;
    int isGiven = 0;
    int thick = 0;
    int hidden = 0;
    int labelShown = 0;
    int traced = 0;
    int markB = 0;
    int fixedLabel = 0;
    std::string markup{};
};

inline Bytes& Object(Bytes& b, const ObjectFields& o)
{
    Label(b, o.label, o.markup);
    return b.i16(o.typeId)
        .u8(o.style)
        .u8(o.isGiven)
        .u8(o.thick)
        .u8(o.hidden)
        .u8(o.labelShown)
        .u8(o.traced)
        .u8(o.markB)
        .u8(o.fixedLabel);
}

// The coordinate block with no system used and both axes default.
inline Bytes& NoCoordinates(Bytes& b)
{
    b.i16(3);
    for (int a = 0; a < 2; ++a) {
        b.u8(1).u8(0);
        Label(b, "");
    }
    return b;
}

// The big-endian layout's pieces ----------------------------------------------

// The 78-byte label: counted text (33), counted markup (39), subscript, flag, filler.
inline Bytes& MacLabel(Bytes& b, std::string_view text, std::string_view markup = {}, int subscript = 0, int math = 0)
{
    b.u8(static_cast<int>(text.size())).fixed(text, 33);
    b.u8(static_cast<int>(markup.size())).fixed(markup, 39);
    return b.i16(subscript).u8(math).u8(0);
}

// A step of the big-endian layout from version 11: int32 n, kind, filler, count, words.
inline Bytes& MacStep(Bytes& b, int kind, int count, std::initializer_list<int> ws)
{
    return b.i32(4 + 2 * static_cast<int64_t>(ws.size())).u8(kind).u8(0).i16(count).words(ws);
}

// Files ------------------------------------------------------------------------------

class TempFolder {
public:
    TempFolder()
    {
        path_ = std::filesystem::temp_directory_path() /
                ("vistrel_scripts_" + std::to_string(getpid()) + "_" + std::to_string(counter_++));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        const std::string p = Path(name);
        std::ofstream f(p, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return p;
    }
    std::string Path(const std::string& name) const { return (path_ / name).string(); }
    std::vector<uint8_t> Read(const std::string& path) const
    {
        std::ifstream f(path, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path path_;
    static inline int counter_ = 0;
};

} // namespace vistrel::test
