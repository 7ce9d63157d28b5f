#pragma once
// The label block every object, script object and the pending label carry.
// Drawing and script files store it byte for byte (75 bytes: text at 0,
// markup at 33, subscriptPos at 72, hasSubscript at 74); in memory the struct
// has one byte of padding at the end, so it is written field by field.
#include <cstdint>
#include <span>

namespace vistrel {

constexpr int kLabelTextMax = 32;    // characters of the plain text
constexpr int kLabelMarkupMax = 38;  // characters of the markup form
constexpr int kStoredObjectLabelSize = 75;

struct ObjectLabel {
    char text[kLabelTextMax + 1] = {};      // plain text, zero-terminated
    char markup[kLabelMarkupMax + 1] = {};  // markup form, read only while hasSubscript is 1
    int16_t subscriptPos = 0;               // index of the first subscript character, 0 = none
    uint8_t hasSubscript = 0;               // 1: measured and drawn from the markup
};

// Empties every field.
void ClearObjectLabel(ObjectLabel& label);

// A label is empty when its plain text is (the first byte is 0).
inline bool IsLabelEmpty(const ObjectLabel& label) { return label.text[0] == 0; }

// The stored 75 bytes. Reading cuts both texts to their terminators, so a
// damaged file cannot leave an unterminated label.
void WriteObjectLabel(const ObjectLabel& label, std::span<uint8_t, kStoredObjectLabelSize> out);
void ReadObjectLabel(std::span<const uint8_t, kStoredObjectLabelSize> in, ObjectLabel& label);

// The label that the next initialised object takes whole; empty means none.
extern ObjectLabel PendingLabel;

} // namespace vistrel
