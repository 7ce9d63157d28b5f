#pragma once
// Screen points and rectangles in 16-bit pixels, y growing downwards. These are
// the shapes every drawing and window service speaks in.
#include <cstdint>

namespace vistrel {

struct POINT {
    int16_t x = 0;
    int16_t y = 0;
};

// Half-open: covers left <= x < right and top <= y < bottom.
struct RECT {
    int16_t left = 0;
    int16_t top = 0;
    int16_t right = 0;
    int16_t bottom = 0;
};

constexpr bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }
constexpr bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace vistrel
