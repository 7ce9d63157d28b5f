#pragma once
// The automatic-label classes of a drawing or script. They lie in the bytes of
// a drawing that its file stores, so the stored layout of a class is fixed:
// prefix char[33] at 0, alphabet at 33, subscript at 34, prefixHasMarkup at 35,
// nextNumber int32 at 36; 40 bytes, and the in-memory struct matches it.
#include <array>
#include <cstdint>

namespace vistrel {

enum LabelAlphabet : uint8_t {
    laUpper = 0,
    laLower = 1,
    laClassString = 2,
    laDigits = 3,
};

enum LabelClassIndex : uint8_t {
    lcPoint = 0,
    lcStraight = 1,
    lcCircle = 2,
    lcArc = 3,
    lcInterior = 4,
    lcText = 5,
};

struct LabelClass {
    char prefix[33] = {};          // text before the running number, zero-terminated
    uint8_t alphabet = laUpper;    // LabelAlphabet of the running number
    uint8_t subscript = 0;         // 1: the number is written as a subscript
    uint8_t prefixHasMarkup = 0;   // 1: the prefix holds a markup brace
    int32_t nextNumber = 0;        // number of the next automatic label
};
static_assert(sizeof(LabelClass) == 40);

constexpr int kLabelClassSlots = 7;  // six classes and a slot of zeros
constexpr int kStoredLabelClassesSize = 280;

using LabelClassBlock = std::array<LabelClass, kLabelClassSlots>;

} // namespace vistrel
