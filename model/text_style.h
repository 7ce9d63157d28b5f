#pragma once
// The style of an object's label or text: style bits, a font chosen from the
// installed fonts and a size in points. Six bytes in every stored form.
#include <cstdint>
#include <span>

namespace vistrel {

enum TextStyleBit : int16_t {
    tsBold = 1,
    tsItalic = 2,
    tsUnderline = 4,
    tsCondensed = 32,
    tsExtended = 64,
    tsStrikeout = 128,
};

struct TextStyle {
    int16_t styleBits = 0;  // TextStyleBit set
    int16_t fontIndex = 0;  // position in FontList; at or beyond FontCount: the default font
    int16_t pointSize = 0;
};
static_assert(sizeof(TextStyle) == 6);

constexpr bool operator==(const TextStyle& a, const TextStyle& b)
{
    return a.styleBits == b.styleBits && a.fontIndex == b.fontIndex && a.pointSize == b.pointSize;
}

// A style chosen in the text style dialog given to an object's: the font and
// the size where they were chosen (the dialog leaves them -1 where they are
// mixed or unreadable), the style bits under the mask.
constexpr void TakeChosenStyle(TextStyle& style, const TextStyle& chosen, int16_t mask)
{
    if (chosen.fontIndex >= 0)
        style.fontIndex = chosen.fontIndex;
    if (chosen.pointSize > 0)
        style.pointSize = chosen.pointSize;
    style.styleBits = static_cast<int16_t>((mask & chosen.styleBits) | (~mask & style.styleBits));
}

// The stored six bytes: three little-endian int16.
inline void WriteTextStyle(const TextStyle& style, std::span<uint8_t, 6> out)
{
    const int16_t words[3] = {style.styleBits, style.fontIndex, style.pointSize};
    for (int i = 0; i < 3; ++i) {
        auto u = static_cast<uint16_t>(words[i]);
        out[2 * i] = static_cast<uint8_t>(u & 0xFF);
        out[2 * i + 1] = static_cast<uint8_t>(u >> 8);
    }
}

inline TextStyle ReadTextStyle(std::span<const uint8_t, 6> in)
{
    auto word = [&](int i) { return static_cast<int16_t>(in[2 * i] | (in[2 * i + 1] << 8)); };
    return TextStyle{word(0), word(1), word(2)};
}

} // namespace vistrel
