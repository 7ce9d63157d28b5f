#include "model/mac_text.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "model/drawing_file_format.h"
#include "model/drawing_file_hooks.h"
#include "model/geo_object.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/numeric_helpers.h"
#include "resources/resources.h"

namespace vistrel {

namespace {

constexpr unsigned char kMacPi = 0xB9;
constexpr int32_t kPiTextId = 2533;
constexpr int32_t kMacFontTableFirst = 2352;

// The other platform's bytes 0x80 to 0xFF: the program's two-byte character
// (0 when it has none) and the one byte used instead when there is no room
// for two, or no such character. Dashes, curly quotes and the bullet become
// plain punctuation; the degree sign is the program's single degree byte;
// pi is expanded apart.
struct MacChar {
    uint8_t lead;
    uint8_t trail;
    char plain;
};

constexpr MacChar kMacHighBytes[128] = {
    {0, 0, 'A'},        // 80 Ä
    {0, 0, 'A'},        // 81 Å
    {0, 0, 'C'},        // 82 Ç
    {0, 0, 'E'},        // 83 É
    {0, 0, 'N'},        // 84 Ñ
    {0, 0, 'O'},        // 85 Ö
    {0, 0, 'U'},        // 86 Ü
    {0xA8, 0xA2, 'a'},  // 87 á
    {0xA8, 0xA4, 'a'},  // 88 à
    {0, 0, 'a'},        // 89 â
    {0, 0, 'a'},        // 8A ä
    {0, 0, 'a'},        // 8B ã
    {0, 0, 'a'},        // 8C å
    {0, 0, 'c'},        // 8D ç
    {0xA8, 0xA6, 'e'},  // 8E é
    {0xA8, 0xA8, 'e'},  // 8F è
    {0xA8, 0xBA, 'e'},  // 90 ê
    {0, 0, 'e'},        // 91 ë
    {0xA8, 0xAA, 'i'},  // 92 í
    {0xA8, 0xAC, 'i'},  // 93 ì
    {0, 0, 'i'},        // 94 î
    {0, 0, 'i'},        // 95 ï
    {0, 0, 'n'},        // 96 ñ
    {0xA8, 0xAE, 'o'},  // 97 ó
    {0xA8, 0xB0, 'o'},  // 98 ò
    {0, 0, 'o'},        // 99 ô
    {0, 0, 'o'},        // 9A ö
    {0, 0, 'o'},        // 9B õ
    {0xA8, 0xB2, 'u'},  // 9C ú
    {0xA8, 0xB4, 'u'},  // 9D ù
    {0, 0, 'u'},        // 9E û
    {0xA8, 0xB9, 'u'},  // 9F ü
    {0, 0, '+'},        // A0 †
    {0, 0, '\xB0'},     // A1 °
    {0, 0, 'c'},        // A2 ¢
    {0, 0, 'L'},        // A3 £
    {0xA1, 0xEC, 'S'},  // A4 §
    {0, 0, '*'},        // A5 •
    {0, 0, 'P'},        // A6 ¶
    {0, 0, 's'},        // A7 ß
    {0, 0, 'R'},        // A8 ®
    {0, 0, 'C'},        // A9 ©
    {0, 0, 'T'},        // AA ™
    {0, 0, '\''},       // AB ´
    {0xA1, 0xA7, '"'},  // AC ¨
    {0xA1, 0xD9, '#'},  // AD ≠
    {0, 0, 'A'},        // AE Æ
    {0, 0, 'O'},        // AF Ø
    {0xA1, 0xDE, '8'},  // B0 ∞
    {0xA1, 0xC0, '+'},  // B1 ±
    {0xA1, 0xDC, '<'},  // B2 ≤
    {0xA1, 0xDD, '>'},  // B3 ≥
    {0, 0, 'Y'},        // B4 ¥
    {0xA6, 0xCC, 'u'},  // B5 µ
    {0, 0, 'd'},        // B6 ∂
    {0xA1, 0xC6, 'S'},  // B7 ∑
    {0xA1, 0xC7, 'P'},  // B8 ∏
    {0, 0, 'p'},        // B9 π, expanded apart
    {0xA1, 0xD2, 'S'},  // BA ∫
    {0, 0, 'a'},        // BB ª
    {0, 0, 'o'},        // BC º
    {0xA6, 0xB8, 'O'},  // BD Ω
    {0, 0, 'a'},        // BE æ
    {0, 0, 'o'},        // BF ø
    {0, 0, '?'},        // C0 ¿
    {0, 0, '!'},        // C1 ¡
    {0, 0, '-'},        // C2 ¬
    {0xA1, 0xCC, 'V'},  // C3 √
    {0, 0, 'f'},        // C4 ƒ
    {0xA1, 0xD6, '~'},  // C5 ≈
    {0xA6, 0xA4, 'D'},  // C6 ∆
    {0, 0, '<'},        // C7 «
    {0, 0, '>'},        // C8 »
    {0xA1, 0xAD, '.'},  // C9 …
    {0, 0, ' '},        // CA no-break space
    {0, 0, 'A'},        // CB À
    {0, 0, 'A'},        // CC Ã
    {0, 0, 'O'},        // CD Õ
    {0, 0, 'O'},        // CE Œ
    {0, 0, 'o'},        // CF œ
    {0, 0, '-'},        // D0 en dash
    {0, 0, '-'},        // D1 em dash
    {0, 0, '"'},        // D2 “
    {0, 0, '"'},        // D3 ”
    {0, 0, '\''},       // D4 ‘
    {0, 0, '\''},       // D5 ’
    {0xA1, 0xC2, '/'},  // D6 ÷
    {0, 0, '?'},        // D7 ◊
    {0, 0, 'y'},        // D8 ÿ
    {0, 0, 'Y'},        // D9 Ÿ
    {0, 0, '/'},        // DA ⁄
    {0, 0, '?'},        // DB ¤
    {0, 0, '<'},        // DC ‹
    {0, 0, '>'},        // DD ›
    {0, 0, 'f'},        // DE ﬁ
    {0, 0, 'f'},        // DF ﬂ
    {0, 0, '+'},        // E0 ‡
    {0xA1, 0xA4, '.'},  // E1 ·
    {0, 0, ','},        // E2 ‚
    {0, 0, '"'},        // E3 „
    {0xA1, 0xEB, '%'},  // E4 ‰
    {0, 0, 'A'},        // E5 Â
    {0, 0, 'E'},        // E6 Ê
    {0, 0, 'A'},        // E7 Á
    {0, 0, 'E'},        // E8 Ë
    {0, 0, 'E'},        // E9 È
    {0, 0, 'I'},        // EA Í
    {0, 0, 'I'},        // EB Î
    {0, 0, 'I'},        // EC Ï
    {0, 0, 'I'},        // ED Ì
    {0, 0, 'O'},        // EE Ó
    {0, 0, 'O'},        // EF Ô
    {0, 0, '?'},        // F0 the platform's logo
    {0, 0, 'O'},        // F1 Ò
    {0, 0, 'U'},        // F2 Ú
    {0, 0, 'U'},        // F3 Û
    {0, 0, 'U'},        // F4 Ù
    {0, 0, 'i'},        // F5 ı
    {0, 0, '^'},        // F6 ˆ
    {0, 0, '~'},        // F7 ˜
    {0, 0, '-'},        // F8 ¯
    {0, 0, '?'},        // F9 ˘
    {0xA8, 0x42, '.'},  // FA ˙
    {0, 0, '?'},        // FB ˚
    {0, 0, ','},        // FC ¸
    {0, 0, '"'},        // FD ˝
    {0, 0, ','},        // FE ˛
    {0xA1, 0xA6, '^'},  // FF ˇ
};

std::string PiText()
{
    std::string pi = ResString(kPiTextId);
    return pi.empty() ? std::string("p") : pi;
}

// One character of the converted text; a pi is decided in a second pass, so
// that line breaks and letters take the room first.
struct Piece {
    char bytes[2];
    uint8_t size;
    bool pi;
};

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Position of a face name in the installed font list, or -1.
int16_t InstalledFontIndex(std::string_view face)
{
    auto& hooks = GetDrawingFileHooks();
    const int16_t count = hooks.fontCount ? hooks.fontCount() : 0;
    for (int16_t f = 0; f < count; ++f) {
        std::string name = hooks.fontName ? hooks.fontName(f) : std::string();
        name.resize(strnlen(name.c_str(), name.size()));
        if (EqualNoCase(name, face))
            return f;
    }
    return -1;
}

int16_t StyleFlagBit(char flag)
{
    switch (flag) {
    case 'b': return tsBold;
    case 'i': return tsItalic;
    case 'c': return tsCondensed;
    default: return 0;
    }
}

// The font table entry of a font number: three digits, then face names and
// one-letter style flags separated by "/"; the table ends at the first string
// that does not exist. Empty when the number has no entry.
std::vector<std::string_view> MacFontEntry(int16_t number)
{
    for (int32_t id = kMacFontTableFirst;; ++id) {
        const auto entry = res::FindString(static_cast<unsigned>(id));
        if (!entry)
            return {};
        std::string_view s = *entry;
        if (s.size() < 3 || !std::isdigit(static_cast<unsigned char>(s[0])) ||
            !std::isdigit(static_cast<unsigned char>(s[1])) || !std::isdigit(static_cast<unsigned char>(s[2])))
            continue;
        const int n = (s[0] - '0') * 100 + (s[1] - '0') * 10 + (s[2] - '0');
        if (n != number)
            continue;
        std::vector<std::string_view> items;
        s.remove_prefix(3);
        while (!s.empty()) {
            const size_t slash = s.find('/');
            items.push_back(s.substr(0, slash));
            if (slash == std::string_view::npos)
                break;
            s.remove_prefix(slash + 1);
        }
        return items;
    }
}

} // namespace

void ConvertMacText(char* text, int32_t bufferSize)
{
    if (!text || bufferSize <= 0)
        return;
    const size_t capacity = static_cast<size_t>(bufferSize);
    size_t length = strnlen(text, capacity);
    if (length >= capacity) {
        // An unterminated buffer is cut to fit first.
        length = capacity - 1;
        text[length] = 0;
    }
    const size_t room = capacity - 1;   // the longest text the buffer holds
    size_t total = length;               // the text's length as it stands
    std::vector<Piece> pieces;
    pieces.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        Piece p{{static_cast<char>(c), 0}, 1, false};
        if (c == '\r') {
            if (total < room) {
                p.bytes[1] = '\n';
                p.size = 2;
                ++total;
            }
        } else if (c == kMacPi) {
            p.pi = true;
        } else if (c >= 0x80) {
            const MacChar& m = kMacHighBytes[c - 0x80];
            if (m.lead && total < room) {
                p.bytes[0] = static_cast<char>(m.lead);
                p.bytes[1] = static_cast<char>(m.trail);
                p.size = 2;
                ++total;
            } else {
                p.bytes[0] = m.plain;
            }
        }
        pieces.push_back(p);
    }
    const std::string pi = PiText();
    std::string out;
    out.reserve(room);
    for (const Piece& p : pieces) {
        if (!p.pi) {
            out.append(p.bytes, p.size);
        } else if (total + pi.size() - 1 <= room) {
            out += pi;
            total += pi.size() - 1;
        } else {
            out += pi[0];
        }
    }
    std::memcpy(text, out.data(), out.size());
    text[out.size()] = 0;
}

int32_t MacTextGrowth(const char* text, int32_t length)
{
    const int32_t piGrowth = static_cast<int32_t>(PiText().size()) - 1;
    int32_t growth = 0;
    for (int32_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r')
            ++growth;
        else if (c == kMacPi)
            growth += piGrowth;
        else if (c >= 0x80 && kMacHighBytes[c - 0x80].lead)
            ++growth;
    }
    return growth;
}

void ConvertMacFont(GeoObject* obj)
{
    if (!obj)
        return;
    TextStyle& style = obj->textStyle;
    // The other platform's sizes are in points of 72 to the inch on a
    // screen of 96.
    float a = static_cast<float>(style.pointSize) * 72.0f / 96.0f;
    style.pointSize = RoundToInt16Clamped(a);
    if (style.pointSize < 8) {
        style.pointSize = 8;
        if (obj->kind == okText) {
            // The box grows with the text, so the text still fits in it.
            a = std::max(a, 4.0f);
            const float width = static_cast<float>(obj->bounds.right - obj->bounds.left);
            obj->bounds.right = RoundToInt16Clamped(static_cast<float>(obj->bounds.left) + 8.0f * width / a);
        }
    }

    auto& hooks = GetDrawingFileHooks();
    const std::vector<std::string_view> items = MacFontEntry(style.fontIndex);
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].size() <= 1)
            continue;   // a style flag
        const int16_t found = InstalledFontIndex(items[i]);
        if (found < 0)
            continue;
        style.fontIndex = found;
        for (size_t k = i + 1; k < items.size(); ++k)
            if (items[k].size() == 1)
                style.styleBits = static_cast<int16_t>(style.styleBits | StyleFlagBit(items[k][0]));
        return;
    }
    style.fontIndex = hooks.defaultFontIndex ? hooks.defaultFontIndex() : 0;
}

bool ConvertMacCaptionText(char*& text, int32_t n, ObjectRecordHeader& header)
{
    int32_t size = n + 1;
    const int32_t extra = MacTextGrowth(text, n);
    if (extra > 0) {
        void* block = nullptr;
        if (!AllocMemorySized(block, static_cast<size_t>(n) + static_cast<size_t>(extra) + 1))
            return false;
        std::memcpy(block, text, static_cast<size_t>(n) + 1);
        FreeMemory(text);
        text = static_cast<char*>(block);
        size = n + extra + 1;
    }
    ConvertMacText(text, size);
    if (header.textStyleBits & tsCondensed) {
        // The other platform draws condensed text narrower than this one does.
        const int16_t grow = static_cast<int16_t>((header.bounds[2] - header.bounds[0]) / 20);
        header.bounds[0] = static_cast<int16_t>(header.bounds[0] - grow);
        header.bounds[2] = static_cast<int16_t>(header.bounds[2] + grow);
    }
    return true;
}

} // namespace vistrel
