// Texts and text styles of the big-endian edition turned into the program's:
// characters, line breaks and pi within the buffer, font numbers and sizes.
#include "model/mac_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "model/drawing_file_format.h"
#include "model/drawing_file_hooks.h"
#include "model/geo_object.h"
#include "model/memory.h"
#include "model/text_style.h"
#include "platform/text_encoding.h"

namespace vistrel {
namespace {

// Converts a copy in place, with 8 marked bytes behind it. The marks start after the longer of the
// stated buffer and the source with its terminator: "abcdef" with a size of 4 still needs 7 bytes
// for the copy, so they start at 7. The result is read up to the first NUL, so the conversion has
// to leave the text terminated.
std::string Converted(const std::string& mac, int32_t bufferSize)
{
    const size_t guard = std::max(static_cast<size_t>(bufferSize), mac.size() + 1);
    std::vector<char> buffer(guard + 8, '\x55');
    std::memcpy(buffer.data(), mac.c_str(), mac.size() + 1);
    ConvertMacText(buffer.data(), bufferSize);
    // Nothing is written beyond the buffer.
    for (size_t i = guard; i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], '\x55');
    return buffer.data();
}

struct TextCase {
    const char* what;
    std::string mac;
    int32_t bufferSize;
    std::string expected;
};

TEST(MacText, CharactersLineBreaksAndPiWithinTheBuffer)
{
    // The size counts the terminator: "x\ry" fills 4 bytes as it stands, so the LF needs a fifth.
    // In "\xB9\r" with 4, the LF takes the last spare byte and pi shrinks to a single p. The first
    // literal is split because a hex escape would take the A as another digit.
    const std::vector<TextCase> cases = {
        {"curly quotes", "\xD2" "A\xD3", 10, "\"A\""},
        {"single quotes, dashes, bullet", "\xD4x\xD5 \xD0\xD1\xA5", 10, "'x' --*"},
        {"degree sign: the program's degree byte", "30\xA1", 10, "30\xB0"},
        {"a lone CR when the buffer is full", "x\ry", 4, "x\ry"},
        {"CR LF with room", "x\ry", 5, "x\r\ny"},
        {"pi with room", "2\xB9r", 10, "2pir"},
        {"pi at the end of a full buffer", "ab\xB9", 4, "abp"},
        {"accented letters as the program's characters", "Jos\x8E", 10, "Jos\xA8\xA6"},
        {"o with acute", "Sa\x97", 10, "Sa\xA8\xAE"},
        {"no room for the two bytes: the plain letter", "ab\x8E", 4, "abe"},
        {"a letter the program has not: the plain one", "na\x95ve", 10, "naive"},
        {"symbols", "\xB1\xB2\xB3\xAD", 10, "\xA1\xC0\xA1\xDC\xA1\xDD\xA1\xD9"},
        {"line breaks first, then pi", "\xB9\r", 4, "p\r\n"},
        {"an unterminated buffer is cut first", "abcdef", 4, "abc"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(Converted(c.mac, c.bufferSize), c.expected) << c.what;
}

TEST(MacText, ConvertedTextsAreTextOfTheProgram)
{
    // Every byte of the other platform's set becomes something the program's
    // own conversion reads as one character: no byte pairs with the next.
    for (int c = 0x80; c <= 0xFF; ++c) {
        // A, 0x41, is a valid second byte in GBK. After a stray lead byte the decoder would
        // swallow it, and the UTF-8 text would no longer end in A.
        std::string mac = std::string(1, static_cast<char>(c)) + "A";
        std::string text = Converted(mac, 16);
        std::string utf8 = GbkToUtf8(text);
        EXPECT_EQ(utf8.back(), 'A') << std::hex << c;
        EXPECT_EQ(utf8.find("\xEF\xBF\xBD"), std::string::npos) << std::hex << c;
    }
    // 0xB0 also lies in the lead byte range of GBK, yet it has to come out as the degree sign.
    EXPECT_EQ(GbkToUtf8(Converted("45\xA1", 8)), "45\xC2\xB0");
}

TEST(MacText, GrowthCountsWhatTheConversionAdds)
{
    const std::string mac = "a\r\xB9\x8E\xD2z";
    // The growth leaves out the terminator: 6 source characters, 3 added and the NUL fill a buffer
    // of 10 exactly. The curly quote adds nothing, as one byte replaces one byte.
    const int32_t growth = MacTextGrowth(mac.data(), static_cast<int32_t>(mac.size()));
    EXPECT_EQ(growth, 3);   // CR LF, "pi", the two-byte e
    EXPECT_EQ(Converted(mac, static_cast<int32_t>(mac.size()) + growth + 1), "a\r\npi\xA8\xA6\"z");
}

class MacFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& h = GetDrawingFileHooks();
        h = DrawingFileHooks{};
        h.fontCount = [] { return static_cast<int16_t>(fonts.size()); };
        h.fontName = [](int16_t i) { return fonts[static_cast<size_t>(i)]; };
        h.defaultFontIndex = [] { return static_cast<int16_t>(1); };
    }
    void TearDown() override { GetDrawingFileHooks() = DrawingFileHooks{}; }
    // The expected indexes below are positions in this list, so its order matters. Index 1,
    // SimSun, is the default. The list is static so that the hook lambdas reach it without a
    // capture.
    static inline std::vector<std::string> fonts = {"arial", "SimSun", "Times New Roman", "Geneva"};
};

struct FontCase {
    int16_t number;
    int16_t fontIndex;
    int16_t styleBits;
};

TEST_F(MacFontTest, FontNumbersFindTheFirstInstalledFaceAndItsStyles)
{
    const std::vector<FontCase> cases = {
        {140, 0, tsItalic | tsBold},   // Helvetica Bold Oblique is not installed: Arial, compared without case
        {1, 3, 0},                     // Geneva is installed
        {2, 2, 0},
        {15, 0, tsCondensed},
        {0, 0, tsBold},
        {5, 1, 0},                     // no entry: the default font
        {18, 1, 0},                    // no face of the entry installed
    };
    for (const FontCase& c : cases) {
        GeoObject obj{};
        obj.kind = okPoint;
        obj.textStyle = TextStyle{0, c.number, 12};
        ConvertMacFont(&obj);
        EXPECT_EQ(obj.textStyle.fontIndex, c.fontIndex) << c.number;
        EXPECT_EQ(obj.textStyle.styleBits, c.styleBits) << c.number;
        // 12 * 0.75 = 9, also when the default font stands in.
        EXPECT_EQ(obj.textStyle.pointSize, 9) << c.number;
    }
}

TEST_F(MacFontTest, SmallSizesBecomeEightAndWidenACaptionsBox)
{
    GeoObject caption{};
    caption.kind = okText;
    caption.bounds = RECT{10, 0, 110, 20};
    caption.textStyle = TextStyle{0, 4, 9};   // 6.75 rounds to 7, below 8
    ConvertMacFont(&caption);
    EXPECT_EQ(caption.textStyle.pointSize, 8);
    // The width is scaled from the unrounded size: 100 * 8 / 6.75 = 118.5, rounded to 119. The
    // rounded 7 would give 114.
    EXPECT_EQ(caption.bounds.right - caption.bounds.left, 119);   // 800 / 6.75

    GeoObject point{};
    point.kind = okPoint;
    point.bounds = RECT{10, 0, 110, 20};
    // 2 * 0.75 = 1.5 is raised to 8 as well, but the box of a point keeps its width.
    point.textStyle = TextStyle{0, 4, 2};
    ConvertMacFont(&point);
    EXPECT_EQ(point.textStyle.pointSize, 8);
    EXPECT_EQ(point.bounds.right, 110);
}

TEST(MacCaptionText, TheBlockGrowsForWhatTheConversionAdds)
{
    const std::string mac = "ab\rcd\ref\xB9g";   // 10 characters, two CRs and a pi
    void* block = nullptr;
    ASSERT_TRUE(AllocMemorySized(block, mac.size() + 1));
    char* text = static_cast<char*>(block);
    std::memcpy(text, mac.c_str(), mac.size() + 1);
    ObjectRecordHeader header;
    header.bounds[0] = 0;
    header.bounds[2] = 200;
    header.textStyleBits = tsCondensed;
    // The result needs 13 characters and a terminator, more than the 11 bytes allocated. The call
    // may put another block into text, so from here on text is used and freed, not block.
    ASSERT_TRUE(ConvertMacCaptionText(text, static_cast<int32_t>(mac.size()), header));
    EXPECT_STREQ(text, "ab\r\ncd\r\nefpig");
    EXPECT_EQ(header.bounds[0], -10);   // a condensed caption is drawn wider here
    EXPECT_EQ(header.bounds[2], 210);
    FreeMemory(text);

    // Nothing to add: the text keeps its block and its last character.
    ASSERT_TRUE(AllocMemorySized(block, 4));
    text = static_cast<char*>(block);
    std::memcpy(text, "x\xD2y", 4);
    ObjectRecordHeader plain;
    ASSERT_TRUE(ConvertMacCaptionText(text, 3, plain));
    EXPECT_EQ(text, block);
    EXPECT_STREQ(text, "x\"y");
    FreeMemory(text);
}

} // namespace
} // namespace vistrel
