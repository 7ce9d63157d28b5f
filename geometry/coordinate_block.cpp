/*
 * Converts a coordinate block to and from its fixed little-endian image and supplies the default
 * axis names. Writing clears the image first and passes each label through a normalised copy, so
 * equal settings give equal bytes; reading picks the fields up at the same offsets. Both
 * directions share one layout, so a change to either has to be made in the other.
 */
#include "geometry/coordinate_block.h"

#include <cstring>
#include <string>

#include "model/messages.h"

namespace vistrel {

namespace {

constexpr int32_t kAxisNameX = 3287;
constexpr int32_t kAxisNameY = 3288;

// A copy whose bytes after each terminator are zero, so that what is
// stored does not depend on what the buffers held before.
ObjectLabel Normalised(const ObjectLabel& label)
{
    ObjectLabel clean;
    // strncpy stops at the terminator and fills the rest of the count with zeros, which drops any
    // leftover bytes behind a short name.
    std::strncpy(clean.text, label.text, kLabelTextMax);
    std::strncpy(clean.markup, label.markup, kLabelMarkupMax);
    clean.subscriptPos = label.subscriptPos;
    clean.hasSubscript = label.hasSubscript;
    return clean;
}

} // namespace

void WriteCoordinateBlock(const CoordinateBlock& block, std::span<uint8_t, kStoredCoordinateBlockSize> out)
{
    std::memset(out.data(), 0, out.size());
    auto use = static_cast<uint16_t>(block.use);
    out[0] = static_cast<uint8_t>(use & 0xFF);
    out[1] = static_cast<uint8_t>(use >> 8);
    for (size_t a = 0; a < 2; ++a) {
        // The y axis starts at byte 2 and the x axis at 2 + 77 = 79, ending at 156; the labels
        // start at bytes 4 and 81.
        uint8_t* p = out.data() + 2 + a * kStoredAxisDescriptionSize;
        p[0] = block.axes[a].visible;
        p[1] = block.axes[a].labelShown;
        WriteObjectLabel(Normalised(block.axes[a].label), std::span<uint8_t, kStoredObjectLabelSize>(p + 2, kStoredObjectLabelSize));
    }
}

void ReadCoordinateBlock(std::span<const uint8_t, kStoredCoordinateBlockSize> in, CoordinateBlock& block)
{
    block.use = static_cast<int16_t>(in[0] | (in[1] << 8));
    for (size_t a = 0; a < 2; ++a) {
        const uint8_t* p = in.data() + 2 + a * kStoredAxisDescriptionSize;
        block.axes[a].visible = p[0];
        block.axes[a].labelShown = p[1];
        ReadObjectLabel(std::span<const uint8_t, kStoredObjectLabelSize>(p + 2, kStoredObjectLabelSize),
                        block.axes[a].label);
    }
}

void SetDefaultAxisDescriptions(CoordinateBlock& block)
{
    const int32_t names[2] = {kAxisNameY, kAxisNameX};
    for (size_t a = 0; a < 2; ++a) {
        AxisDescription& d = block.axes[a];
        // The reset restores visible 1 and labelShown 0 before the name is set.
        d = AxisDescription{};
        std::strncpy(d.label.text, ResString(names[a]).c_str(), kLabelTextMax);
    }
}

} // namespace vistrel
