/*
 * Walks text one character at a time and converts each through iconv, putting a substitute where
 * the converter refuses. ASCII bytes bypass the converter in both directions, and so does the lone
 * degree byte 0xB0 on the way to UTF-8. The GBK walks take their step from GbkCharLength, which
 * first asks IsDegreeSignAt whether 0xB0 stands alone. Each direction keeps one converter in a
 * function static for the life of the process.
 */
#include "platform/text_encoding.h"

#include <iconv.h>

#include <array>

namespace vistrel {
namespace {

bool IsGbkTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

// One converter per direction, opened on first use.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (ok())
            iconv_close(cd_);
    }
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    // Converts one character's bytes; false when the converter refuses them.
    bool Convert(std::string_view in, std::string& out)
    {
        if (!ok())
            return false;
        // Returns the descriptor to its initial state, so a sequence refused earlier leaves
        // nothing behind for this one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::array<char, 16> buf{};
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char* dst = buf.data();
        size_t dstLeft = buf.size();
        // Leftover input counts as a refusal too. Nothing reaches out before full success, so the
        // caller can append its own substitute.
        if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || srcLeft != 0)
            return false;
        out.append(buf.data(), buf.size() - dstLeft);
        return true;
    }

private:
    iconv_t cd_;
};

size_t Utf8SequenceLength(std::string_view s, size_t i)
{
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The high bits of the lead byte give the length: 0xE4 >> 4 is 0xE, so 3. Stray, truncated or
    // ill-formed sequences give 1, and the walk resumes at the next byte.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    if (i + n > s.size())
        return 1;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
            return 1;
    return n;
}

} // namespace

size_t GbkCharLength(std::string_view text, size_t i)
{
    if (i + 1 >= text.size() || !IsGbkLeadByte(static_cast<unsigned char>(text[i])))
        return 1;
    unsigned char trail = static_cast<unsigned char>(text[i + 1]);
    // Must come before the trail test: in B0 41 the second byte would pass as a trail, yet this is
    // the sign followed by 'A'.
    if (IsDegreeSignAt(text, i))
        return 1;
    return IsGbkTrailByte(trail) ? 2 : 1;
}

bool IsDegreeSignAt(std::string_view text, size_t i)
{
    // The program writes the degree sign as the Western byte 0xB0 ("30\xB0").
    // Only B0A1..B0FE are common hanzi; any other byte after 0xB0 is taken as
    // a new character, so the sign never swallows what follows it.
    if (i >= text.size() || static_cast<unsigned char>(text[i]) != kDegreeSignByte)
        return false;
    if (i + 1 >= text.size())
        return true;
    unsigned char next = static_cast<unsigned char>(text[i + 1]);
    return next < 0xA1 || next == 0xFF;
}

std::string GbkForOtherPrograms(std::string_view text, std::vector<size_t>* byteOf)
{
    std::string out;
    out.reserve(text.size() + 4);
    if (byteOf)
        byteOf->clear();
    for (size_t i = 0; i < text.size();) {
        if (IsDegreeSignAt(text, i)) {
            out += "\xA1\xE3";
            // Two output bytes come from one input byte, so its index goes in twice: "30\xB0"
            // gives 0, 1, 2, 2.
            if (byteOf)
                byteOf->insert(byteOf->end(), {i, i});
            ++i;
            continue;
        }
        const size_t n = GbkCharLength(text, i);
        out.append(text.substr(i, n));
        if (byteOf)
            for (size_t k = 0; k < n; ++k)
                byteOf->push_back(i + k);
        i += n;
    }
    return out;
}

std::string GbkToUtf8(std::string_view gbk)
{
    static Converter toUtf8("UTF-8", "GBK");
    std::string out;
    out.reserve(gbk.size() * 3 / 2);
    for (size_t i = 0; i < gbk.size();) {
        unsigned char c = static_cast<unsigned char>(gbk[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (IsDegreeSignAt(gbk, i)) {
            out += "\xC2\xB0";
            ++i;
            continue;
        }
        size_t n = GbkCharLength(gbk, i);
        if (!toUtf8.Convert(gbk.substr(i, n), out))
            out += "\xEF\xBF\xBD";
        i += n;
    }
    return out;
}

std::string Utf8ToGbk(std::string_view utf8)
{
    static Converter toGbk("GBK", "UTF-8");
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        size_t n = Utf8SequenceLength(utf8, i);
        if (!toGbk.Convert(utf8.substr(i, n), out))
            out += '?';
        i += n;
    }
    return out;
}

} // namespace vistrel
