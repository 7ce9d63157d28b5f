#pragma once
// The style of an object's label or text: style bits, a font chosen from the
// installed fonts and a size in points. Six bytes in every stored form.
#include <cstdint>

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

} // namespace vistrel
