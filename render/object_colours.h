#pragma once
// The colours of objects. Every object carries a colour row (0..6) in bits 2..4
// of its styleByte and, for interiors, a shade (0..3) in bits 0..1, so the low
// five bits index ObjectColours directly. The table is filled once at start-up
// for the screen's colour depth; on 8-bit screens the program also builds its
// own logical palette so that the object colours are available exactly.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/device_context.h"
#include "platform/service.h"

namespace vistrel {

constexpr int kObjectColourRows = 7;
constexpr int kObjectColourShades = 4;
constexpr int kObjectColourCount = kObjectColourRows * kObjectColourShades;

// Rows: 0 black and greys, 1 red, 2 magenta, 3 blue, 4 cyan, 5 green, 6 yellow.
enum ColourRow : uint8_t {
    crBlack = 0,
    crRed = 1,
    crMagenta = 2,
    crBlue = 3,
    crCyan = 4,
    crGreen = 5,
    crYellow = 6,
};

// Entry row * 4 + shade.
extern std::array<ColourRef, kObjectColourCount> ObjectColours;
// DEFAULT_PALETTE (null) on shallow screens, none (null) on screens of 5 to 7
// and more than 8 bits, the program's own palette on 8-bit screens.
extern PaletteHandle ProgramPalette;
// The object row shown in each of the palette's seven colour columns.
extern const std::array<int16_t, 7> PaletteColumnRows;

constexpr int kProgramPaletteEntries = 182;
constexpr int kProgramPaletteFirstPosition = 10;  // entry i sits at system position i + 10

// Fills ObjectColours and ProgramPalette for a screen of depth bits per pixel
// (bits per pixel times planes).
void InitObjectColours(int16_t depth);

// Entry of bits 0..4 of a style byte (row and shade). Row 7 has no colours:
// a file that gives it is drawn in the black row.
inline int ObjectColourIndex(uint8_t styleBits)
{
    int index = styleBits & 0x1F;
    return index < kObjectColourCount ? index : index & 3;
}
// Colour of bits 0..4 of a style byte (row and shade).
inline ColourRef ObjectColourOf(uint8_t styleBits) { return ObjectColours[ObjectColourIndex(styleBits)]; }
// Shade 0 of the style byte's row: the colour of lines, curves and points.
inline ColourRef ObjectLineColour(uint8_t styleByte) { return ObjectColours[ObjectColourIndex(styleByte & 0x1C)]; }

// What building the palette needs of the screen. The shell installs them;
// until then the system palette reads as black, there is no start-up logo and
// the palette is realised nowhere.
struct PaletteServices {
    // count entries of the system palette from position start.
    Service<std::vector<PaletteEntry>(int start, int count)> systemPaletteEntries{"systemPaletteEntries"};
    // The colour table of the start-up logo; empty when the logo window is gone.
    Service<std::vector<PaletteEntry>()> logoColourTable{"logoColourTable"};
    // Realises the new palette on the screen (static system colours kept) and
    // tells the logo window that the palette changed.
    Service<void(const PaletteHandle& palette)> realizeOnScreen{"realizeOnScreen"};
};
PaletteServices& GetPaletteServices();

} // namespace vistrel
