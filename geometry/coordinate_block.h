#pragma once
// What a script (and the clipboard) keeps of a coordinate system: whether its
// steps build their own system, use the drawing's or none, and how the two
// axes look (y axis first). Stored as 156 bytes: the use word, then per axis
// a visible byte, a label-shown byte and the axis label (75 bytes).
#include <array>
#include <cstdint>
#include <span>

#include "model/object_label.h"

namespace vistrel {

enum CoordinateUse : int16_t {
    cuOwnSystem = 1,     // the steps build the system they use
    cuDravelSystem = 2,  // the steps use the drawing's system (made when missing)
    cuNone = 3,
};

struct AxisDescription {
    uint8_t visible = 1;
    uint8_t labelShown = 0;
    ObjectLabel label;
};

constexpr int kStoredAxisDescriptionSize = 77;
constexpr int kStoredCoordinateBlockSize = 156;

struct CoordinateBlock {
    int16_t use = cuNone;
    std::array<AxisDescription, 2> axes{};  // [0] the y axis, [1] the x axis
};

// Little-endian, field by field; bytes after a label's terminator are zero.
void WriteCoordinateBlock(const CoordinateBlock& block, std::span<uint8_t, kStoredCoordinateBlockSize> out);
void ReadCoordinateBlock(std::span<const uint8_t, kStoredCoordinateBlockSize> in, CoordinateBlock& block);

// Both axes visible with hidden labels named "y" and "x".
void SetDefaultAxisDescriptions(CoordinateBlock& block);

} // namespace vistrel
