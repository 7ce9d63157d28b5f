#pragma once
// The accelerator table: key strokes that become commands. The frame
// translates keys through it itself, so a command knows whether it came from
// an accelerator or from a menu; the filter below keeps editing keys away
// from it while a caption is edited, and Backspace, Enter and Tab typed
// without Ctrl away from it always.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel {

// Key codes: letters and digits are their upper-case characters; the rest
// follow the classic virtual-key numbers.
enum KeyCode : int16_t {
    vkBack = 0x08,
    vkTab = 0x09,
    vkReturn = 0x0D,
    vkShift = 0x10,
    vkControl = 0x11,
    vkMenu = 0x12,
    vkEscape = 0x1B,
    vkLeft = 0x25,
    vkUp = 0x26,
    vkRight = 0x27,
    vkDown = 0x28,
    vkInsert = 0x2D,
    vkDelete = 0x2E,
    vkF1 = 0x70,  // F1..F12 are vkF1 .. vkF1 + 11
    vkEquals = 0xBB,
    vkSlash = 0xBF,
};

enum KeyModifier : uint8_t { kmShift = 1, kmCtrl = 2, kmAlt = 4 };

struct KeyStroke {
    int16_t key = 0;
    uint8_t modifiers = 0;
    friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

struct AcceleratorEntry {
    KeyStroke stroke;
    int32_t command = 0;
};

class AcceleratorTable {
public:
    static std::optional<AcceleratorTable> Parse(std::string_view source, std::string* error = nullptr);
    std::optional<int32_t> Lookup(KeyStroke stroke) const;
    const std::vector<AcceleratorEntry>& Entries() const { return entries_; }

private:
    std::vector<AcceleratorEntry> entries_;
};

// ShiftDown for a command that came from this stroke: Shift is held, except
// with Alt and Backspace (Alt+Shift+Backspace is a key of its own).
bool AcceleratorShiftState(KeyStroke stroke);

// ACCELERATORS id of the resources.
std::optional<AcceleratorTable> LoadAcceleratorResource(unsigned id);

// "Ctrl+Shift+Z" -> the stroke; nothing for an unknown name.
std::optional<KeyStroke> ParseKeyStroke(std::string_view text);

// Whether a key stroke may be translated through the table at all.
bool MayTranslateAccelerator(KeyStroke stroke, bool captionEditing);

} // namespace vistrel
