/*
 * Converts labels between the struct and their fixed stored block, and holds the pending label.
 * The writer and the reader must agree on the offsets, because the block carries no description of
 * its layout.
 */
#include "model/object_label.h"

#include <cstring>

namespace vistrel {

ObjectLabel PendingLabel;

void ClearObjectLabel(ObjectLabel& label) { label = ObjectLabel{}; }

void WriteObjectLabel(const ObjectLabel& label, std::span<uint8_t, kStoredObjectLabelSize> out)
{
    std::memcpy(&out[0], label.text, sizeof label.text);
    std::memcpy(&out[33], label.markup, sizeof label.markup);
    // The low byte goes first whatever the host's byte order: 300 is stored as 44, 1.
    auto pos = static_cast<uint16_t>(label.subscriptPos);
    out[72] = static_cast<uint8_t>(pos & 0xFF);
    out[73] = static_cast<uint8_t>(pos >> 8);
    out[74] = label.hasSubscript;
}

void ReadObjectLabel(std::span<const uint8_t, kStoredObjectLabelSize> in, ObjectLabel& label)
{
    std::memcpy(label.text, &in[0], sizeof label.text);
    std::memcpy(label.markup, &in[33], sizeof label.markup);
    label.text[kLabelTextMax] = 0;
    label.markup[kLabelMarkupMax] = 0;
    label.subscriptPos = static_cast<int16_t>(in[72] | (in[73] << 8));
    label.hasSubscript = in[74];
}

} // namespace vistrel
