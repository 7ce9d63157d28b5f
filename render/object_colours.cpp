/*
 * Fills the shared table of object colours, rows of four shades, to suit the screen depth, and
 * builds a palette when the depth is 8. InitObjectColours fills the table first because the
 * palette's bands are copied from it. The palette starts from system colours, takes the logo's
 * colours over part of them, then the bands, and is handed to the screen service before it is
 * stored. Until that call the table holds the deep colours.
 */
#include "render/object_colours.h"

#include <memory>

namespace vistrel {

namespace {

// Shallow screens: plain colours, the shades lightened towards white.
constexpr std::array<ColourRef, 7> kShallowBase = {
    Rgb(0, 0, 0), Rgb(255, 0, 0), Rgb(255, 0, 255), Rgb(0, 0, 255), Rgb(0, 255, 255), Rgb(0, 255, 0),
    Rgb(255, 255, 0),
};
// ORed into each component: red with 0x80 becomes (255, 128, 128), and black becomes a grey.
constexpr uint8_t kShallowShadeOr[4] = {0x00, 0x40, 0x80, 0xC0};

// Deep screens: rows 1..6 from bases of 253, darkened for lines (shade 0) so
// that a line stands out against an interior of the same row.
constexpr std::array<ColourRef, 7> kDeepBase = {
    Rgb(0, 0, 0), Rgb(253, 0, 0), Rgb(253, 0, 253), Rgb(0, 0, 253), Rgb(0, 253, 253), Rgb(0, 253, 0),
    Rgb(253, 253, 0),
};
// Listed outright because the masks used for rows 1 to 6 would leave shades 0 and 1 of black
// equal.
constexpr ColourRef kDeepBlackRow[4] = {Rgb(1, 1, 1), Rgb(113, 113, 113), Rgb(161, 161, 161), Rgb(193, 193, 193)};

constexpr uint8_t kPcNoCollapse = 4;

// Clears bits before setting them. The colour is rebuilt from three components, so callers add
// 0x02000000 afterwards.
ColourRef EachComponent(ColourRef c, uint8_t andMask, uint8_t orMask)
{
    return Rgb(static_cast<uint8_t>((RedOf(c) & andMask) | orMask), static_cast<uint8_t>((GreenOf(c) & andMask) | orMask),
               static_cast<uint8_t>((BlueOf(c) & andMask) | orMask));
}

void FillShallow(std::array<ColourRef, kObjectColourCount>& table)
{
    for (int row = 0; row < kObjectColourRows; ++row)
        for (int shade = 0; shade < kObjectColourShades; ++shade)
            table[row * 4 + shade] = EachComponent(kShallowBase[row], 0xFF, kShallowShadeOr[shade]);
}

void FillDeep(std::array<ColourRef, kObjectColourCount>& table)
{
    for (int shade = 0; shade < 4; ++shade)
        table[shade] = kDeepBlackRow[shade] | 0x02000000u;
    for (int row = 1; row < kObjectColourRows; ++row) {
        ColourRef base = kDeepBase[row];
        // For the red row the four shades come out as (193, 0, 0), (253, 0, 0), (253, 97, 97) and
        // (253, 161, 161).
        table[row * 4 + 0] = EachComponent(base, 0xC1, 0x00) | 0x02000000u;
        table[row * 4 + 1] = base | 0x02000000u;
        table[row * 4 + 2] = EachComponent(base, 0xFF, 0x61) | 0x02000000u;
        table[row * 4 + 3] = EachComponent(base, 0xFF, 0xA1) | 0x02000000u;
    }
}

std::array<ColourRef, kObjectColourCount> DeepTable()
{
    std::array<ColourRef, kObjectColourCount> t{};
    FillDeep(t);
    return t;
}

// Shade of palette columns 0..6 in each band of eight positions.
int BandShade(int band, int column)
{
    // Bands 0 to 7 climb from shade 0 to shade 3. Later bands repeat shade 0, except for the
    // columns picked out below.
    if (band <= 2)
        return 0;
    if (band <= 4)
        return 1;
    if (band == 5)
        return 2;
    if (band <= 7)
        return 3;
    if (band <= 12)
        return column == 3 ? 3 : 0;
    return (column == 2 || column == 3 || column == 6) ? 3 : 0;
}

PaletteEntry EntryOf(ColourRef c)
{
    return PaletteEntry{RedOf(c), GreenOf(c), BlueOf(c), kPcNoCollapse};
}

PaletteHandle BuildProgramPalette()
{
    // Built in ordinary memory: the new-handler gives up the reserves when it is short.
    auto palette = std::make_shared<Palette>();
    palette->version = 0x300;
    palette->entries.assign(kProgramPaletteEntries, PaletteEntry{});

    auto& services = GetPaletteServices();
    if (services.systemPaletteEntries) {
        std::vector<PaletteEntry> system =
            services.systemPaletteEntries(kProgramPaletteFirstPosition, kProgramPaletteEntries);
        // The service may return fewer entries than asked for; the remainder keep their initial
        // value.
        for (size_t i = 0; i < system.size() && i < palette->entries.size(); ++i)
            palette->entries[i] = system[i];
    }

    // Positions 10..63: the logo's colours end at 63; the rest keep the
    // system's colours.
    std::vector<PaletteEntry> logo;
    if (services.logoColourTable)
        logo = services.logoColourTable();
    const int n = static_cast<int>(logo.size());
    for (int p = kProgramPaletteFirstPosition; p <= 63; ++p) {
        // Aligns the logo's last colour with position 63. With n = 20, position 44 takes logo[0]
        // and 63 takes logo[19]; with more than 54 colours the first ones are left out.
        if (p >= 64 - n)
            palette->entries[p - kProgramPaletteFirstPosition] = logo[p + n - 64];
    }

    // Positions 64..191: 16 bands of 8 columns, the last column white.
    for (int band = 0; band < 16; ++band) {
        for (int column = 0; column < 8; ++column) {
            int p = 64 + 8 * band + column;
            // Column 7 is tested first because PaletteColumnRows has no entry for it. Band 3,
            // column 1 is position 89 and takes row 1, shade 1, which is ObjectColours[5].
            ColourRef c = column == 7 ? kWhite
                                      : ObjectColours[PaletteColumnRows[column] * 4 + BandShade(band, column)];
            palette->entries[p - kProgramPaletteFirstPosition] = EntryOf(c);
        }
    }
    // Entries copied from the system or the logo bring their own flags, which are overwritten
    // here.
    for (auto& e : palette->entries)
        e.flags = kPcNoCollapse;

    if (services.realizeOnScreen)
        services.realizeOnScreen(palette);
    return palette;
}

} // namespace

std::array<ColourRef, kObjectColourCount> ObjectColours = DeepTable();
PaletteHandle ProgramPalette;
const std::array<int16_t, 7> PaletteColumnRows = {0, 1, 5, 6, 3, 2, 4};

VISTREL_SERVICE_TABLE(PaletteServices, GetPaletteServices)

void InitObjectColours(int16_t depth)
{
    if (depth <= 4) {
        FillShallow(ObjectColours);
        ProgramPalette = nullptr;  // DEFAULT_PALETTE
        return;
    }
    FillDeep(ObjectColours);
    // Drops the palette of an earlier call, so a change from depth 8 to a deeper screen leaves
    // none behind.
    ProgramPalette = nullptr;
    if (depth != 8)
        return;
    ProgramPalette = BuildProgramPalette();
}

} // namespace vistrel
