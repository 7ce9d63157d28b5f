// The colour table and the program palette.
#include <gtest/gtest.h>

#include "platform/device_context.h"
#include "render/object_colours.h"

namespace vistrel {
namespace {

// Checks the colour table and the program palette that InitObjectColours builds for screens of
// different depth. Both are globals that each call rebuilds, so a test sets its palette services
// first, then calls InitObjectColours, then reads through the helpers. Depths 4, 16 and 24 leave
// ProgramPalette null, and depth 8 builds it from the system colours, an optional logo table and
// the object colours.
class ObjectColoursTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The services go first, so that the rebuild below cannot call a lambda whose captured
        // locals ended with the test body. Depth 24 then leaves later tests a table without a
        // palette.
        GetPaletteServices() = PaletteServices{};
        InitObjectColours(24);
    }
    // Four shades per row give the same index as the low five bits of a style byte, row * 4 +
    // shade.
    static ColourRef Entry(int row, int shade) { return ObjectColours[row * 4 + shade]; }
    // The palette stores no entries below its first position, hence the subtraction. Callers must
    // know that ProgramPalette is not null.
    static PaletteEntry At(int position) { return ProgramPalette->entries[position - kProgramPaletteFirstPosition]; }
    static ColourRef Rgb3(const PaletteEntry& e) { return Rgb(e.red, e.green, e.blue); }
};

TEST_F(ObjectColoursTest, shallow_screens_use_plain_colours_lightened_per_shade)
{
    InitObjectColours(4);
    // On a shallow screen a channel at 255 stays there, and a zero channel rises by 64 per shade:
    // shade 2 of red gives 2 * 64 = 128 in green and blue.
    EXPECT_EQ(Entry(crRed, 2), Rgb(255, 128, 128));
    EXPECT_EQ(Entry(crBlack, 0), Rgb(0, 0, 0));
    EXPECT_EQ(Entry(crBlack, 3), Rgb(192, 192, 192));
    EXPECT_EQ(Entry(crYellow, 1), Rgb(255, 255, 64));
    EXPECT_EQ(Entry(crCyan, 3), Rgb(192, 255, 255));
    EXPECT_EQ(ProgramPalette, nullptr);
}

TEST_F(ObjectColoursTest, deep_screens_draw_lines_darker_than_interiors)
{
    InitObjectColours(24);
    // On a deep screen shade 0, used for lines, has its full channels at 193 and the other shades
    // at 253. The weak channels go 0, 0, 97, 161, so shades 2 and 3 are paler.
    EXPECT_EQ(Entry(crRed, 0), PaletteRgb(193, 0, 0));
    EXPECT_EQ(Entry(crRed, 1), PaletteRgb(253, 0, 0));
    EXPECT_EQ(Entry(crRed, 2), PaletteRgb(253, 97, 97));
    EXPECT_EQ(Entry(crRed, 3), PaletteRgb(253, 161, 161));
    EXPECT_EQ(Entry(crBlack, 0), PaletteRgb(1, 1, 1));
    EXPECT_EQ(Entry(crBlack, 1), PaletteRgb(113, 113, 113));
    EXPECT_EQ(Entry(crMagenta, 0), PaletteRgb(193, 0, 193));
    EXPECT_EQ(Entry(crBlue, 2), PaletteRgb(97, 97, 253));
    EXPECT_EQ(Entry(crGreen, 3), PaletteRgb(161, 253, 161));
    EXPECT_EQ(Entry(crYellow, 0), PaletteRgb(193, 193, 0));
    EXPECT_EQ(ProgramPalette, nullptr);
    InitObjectColours(16);
    EXPECT_EQ(ProgramPalette, nullptr);
}

TEST_F(ObjectColoursTest, the_style_byte_indexes_row_and_shade)
{
    InitObjectColours(24);
    // The low two bits hold the shade and the next three the row. ObjectLineColour drops the shade
    // and takes shade 0 of the same row.
    EXPECT_EQ(ObjectColourOf((crBlue << 2) | 2), Entry(crBlue, 2));
    EXPECT_EQ(ObjectLineColour((crBlue << 2) | 2), Entry(crBlue, 0));
    // The top three bits are set here to show that they do not reach the index.
    EXPECT_EQ(ObjectColourOf(0xE0 | (crCyan << 2) | 1), Entry(crCyan, 1));
    // Row 7 (from a damaged file) has no colours of its own: the black row.
    EXPECT_EQ(ObjectColourOf((7 << 2) | 3), Entry(crBlack, 3));
    EXPECT_EQ(ObjectLineColour((7 << 2) | 3), Entry(crBlack, 0));
}

TEST_F(ObjectColoursTest, an_eight_bit_screen_gets_the_program_palette)
{
    // Each made-up system colour carries its own position in red, so a kept entry can be
    // recognised later: position 10 reads back as (10, 11, 12).
    GetPaletteServices().systemPaletteEntries = [](int start, int count) {
        std::vector<PaletteEntry> v;
        for (int p = start; p < start + count; ++p)
            v.push_back(PaletteEntry{uint8_t(p), uint8_t(p + 1), uint8_t(p + 2), 0});
        return v;
    };
    int realised = 0;
    GetPaletteServices().realizeOnScreen = [&](const PaletteHandle& palette) { realised += palette != nullptr; };
    InitObjectColours(8);
    ASSERT_NE(ProgramPalette, nullptr);
    EXPECT_EQ(realised, 1);
    EXPECT_EQ(ProgramPalette->version, 0x300);
    ASSERT_EQ(ProgramPalette->entries.size(), 182u);
    for (const PaletteEntry& e : ProgramPalette->entries)
        EXPECT_EQ(e.flags, 4);
    // From position 64 the palette is read in bands of eight, and the last column of each is
    // white. The highest position is 71 + 8 * 15 = 191.
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(Rgb3(At(71 + 8 * k)), kWhite) << k;
    // 131 = 64 + 8 * 8 + 3, so this is band 8, column 3; 128 below is column 0 of the same band.
    EXPECT_EQ(Rgb3(At(131)), Rgb(253, 253, 161));  // yellow, shade 3
    EXPECT_EQ(Rgb3(At(128)), Rgb(1, 1, 1));
    EXPECT_EQ(Rgb3(At(64 + 1)), Rgb(193, 0, 0));      // band 0 column 1: red shade 0
    EXPECT_EQ(Rgb3(At(64 + 24 + 2)), Rgb(0, 253, 0));  // band 3 column 2: green shade 1
    // Without a logo, positions 10..63 keep the system's colours.
    EXPECT_EQ(Rgb3(At(10)), Rgb(10, 11, 12));
    EXPECT_EQ(Rgb3(At(63)), Rgb(63, 64, 65));
}

TEST_F(ObjectColoursTest, the_logo_s_colours_end_at_position_sixty_three)
{
    GetPaletteServices().logoColourTable = [] {
        std::vector<PaletteEntry> v;
        for (int i = 0; i < 5; ++i)
            v.push_back(PaletteEntry{200, uint8_t(i), 0, 0});
        return v;
    };
    InitObjectColours(8);
    ASSERT_NE(ProgramPalette, nullptr);
    // Five logo colours are aligned to the end of the low range in their own order: colour i lands
    // at 59 + i, so colour 4 is at 63.
    EXPECT_EQ(Rgb3(At(63)), Rgb(200, 4, 0));
    EXPECT_EQ(Rgb3(At(59)), Rgb(200, 0, 0));
    EXPECT_EQ(Rgb3(At(58)), Rgb(0, 0, 0));  // the (unknown) system colour
}

TEST_F(ObjectColoursTest, a_logo_with_many_colours_fills_the_whole_low_range_from_its_last_ones)
{
    GetPaletteServices().logoColourTable = [] {
        std::vector<PaletteEntry> v;
        for (int i = 0; i < 256; ++i)
            v.push_back(PaletteEntry{uint8_t(i), 0, 0, 0});
        return v;
    };
    InitObjectColours(8);
    ASSERT_NE(ProgramPalette, nullptr);
    // Positions 10 to 63 hold 54 colours, so only the last 54 of 256 fit: 256 - 54 = 202 is the
    // first one kept.
    EXPECT_EQ(Rgb3(At(10)), Rgb(202, 0, 0));
    EXPECT_EQ(Rgb3(At(63)), Rgb(255, 0, 0));
}

} // namespace
} // namespace vistrel
