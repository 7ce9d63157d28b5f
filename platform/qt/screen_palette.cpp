/*
 * Holds one table of 256 colours for the whole process; realising a palette resets that table
 * before copying the new entries in, so no colour of an earlier palette survives.
 */
#include "platform/qt/screen_palette.h"

#include <array>

namespace vistrel {

namespace {

// The 20 colours a palette display reserves: the first ten and the last ten.
constexpr std::array<PaletteEntry, 10> kLowStatic = {{
    {0, 0, 0, 0}, {128, 0, 0, 0}, {0, 128, 0, 0}, {128, 128, 0, 0}, {0, 0, 128, 0},
    {128, 0, 128, 0}, {0, 128, 128, 0}, {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
}};
constexpr std::array<PaletteEntry, 10> kHighStatic = {{
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0}, {0, 255, 0, 0},
    {255, 255, 0, 0}, {0, 0, 255, 0}, {255, 0, 255, 0}, {0, 255, 255, 0}, {255, 255, 255, 0},
}};
constexpr int kFirstFree = 10;
// Positions 10 to 245 leave 236 free places, and the high static colours follow from 246 to 255.
constexpr int kLastFree = 245;

struct ScreenPalette {
    std::array<PaletteEntry, kScreenPaletteSize> entries{};
    PaletteHandle realized;
    ScreenPalette() { Reset(); }
    void Reset()
    {
        entries.fill(PaletteEntry{});
        for (size_t i = 0; i < kLowStatic.size(); ++i) {
            entries[i] = kLowStatic[i];
            entries[kLastFree + 1 + i] = kHighStatic[i];
        }
        realized.reset();
    }
};

ScreenPalette& Screen()
{
    static ScreenPalette screen;
    return screen;
}

} // namespace

std::vector<PaletteEntry> ScreenPaletteEntries(int start, int count)
{
    // A zero or negative count gives an empty list. With start 250 and count 10, the first six
    // come from the table and the last four keep their default value.
    std::vector<PaletteEntry> out(count > 0 ? static_cast<size_t>(count) : 0);
    for (int i = 0; i < count; ++i) {
        const int p = start + i;
        if (p >= 0 && p < kScreenPaletteSize)
            out[static_cast<size_t>(i)] = Screen().entries[static_cast<size_t>(p)];
    }
    return out;
}

void RealizeOnScreen(const PaletteHandle& palette)
{
    ScreenPalette& s = Screen();
    s.Reset();
    // A null palette leaves the static colours alone, with nothing recorded as realised.
    if (!palette)
        return;
    // Entries past the 236th are dropped: a palette of 256 loses its last 20.
    for (size_t i = 0; i < palette->entries.size() && kFirstFree + static_cast<int>(i) <= kLastFree; ++i) {
        PaletteEntry e = palette->entries[i];
        e.flags = 0;
        s.entries[kFirstFree + i] = e;
    }
    s.realized = palette;
}

PaletteHandle RealizedScreenPalette() { return Screen().realized; }

void ResetScreenPalette() { Screen().Reset(); }

} // namespace vistrel
