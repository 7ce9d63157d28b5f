/*
 * Drives a global record reader over small files whose bytes are spelled out in each test, and
 * checks the values, the file position and the buffer state that result. A session runs from
 * BeginFileRecords, which takes the stream's current position, a byte-order flag and a version,
 * through reads, skips and seeks to EndFileRecords. The byte order and version decide whether the
 * session is direct or buffered and which conversions a field code gets. Since the reader is
 * shared by all tests, a session must be ended before its stream goes away.
 */
#include "model/record_reader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "model/file_stream.h"
#include "model/result_codes.h"
#include "file_test_util.h"

namespace vistrel {
namespace {

using testing::TempFolder;
using testing::WriteBytes;

class RecordReaderTest : public ::testing::Test {
protected:
    // The fixture keeps ownership and the caller gets a borrowed pointer. A second call in the
    // same test replaces the stream, so pointers from earlier calls become invalid.
    FileStream* Open(const std::vector<uint8_t>& bytes)
    {
        WriteBytes(dir.File("f"), bytes);
        stream = OpenFileStream(dir.File("f").c_str(), smOpenRead, 1024, 1);
        return stream.get();
    }
    // Runs even when an ASSERT leaves the test early, and before the members are destroyed, so the
    // reader is detached while the stream still exists. Tests that end their own session reach
    // this as a second call, which therefore has to be harmless.
    void TearDown() override { EndFileRecords(); }
    TempFolder dir;
    std::unique_ptr<FileStream> stream;
};

// Builds the value from low byte then high byte, so it needs no alignment: F5 FF gives 0xFFF5,
// which is -11.
int16_t I16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

struct BeginCase {
    uint8_t byteSwap;
    int16_t version;
    int16_t result;
    bool buffered;
};

TEST_F(RecordReaderTest, BeginAcceptsVersionsByByteOrder)
{
    // Unswapped files of version 10 or 12 are read directly, while 8 and 9 need conversion and so
    // a buffer. Swapped files are buffered when accepted, and versions 10 and 11 are refused for
    // them.
    std::vector<BeginCase> cases = {
        {0, 12, rcOk, false}, {0, 10, rcOk, false}, {0, 13, rcUnsupportedVersion, false},
        {0, 7, rcUnsupportedVersion, false}, {0, 8, rcOk, true}, {0, 9, rcOk, true},
        {1, 12, rcOk, true}, {1, 3, rcOk, true}, {1, 10, rcUnsupportedVersion, false},
        {1, 11, rcUnsupportedVersion, false},
    };
    auto s = Open({1, 2, 3, 4});
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.byteSwap) << "/" << c.version);
        // A buffered session moves the stream by loading ahead, so each case has to rewind it.
        s->Seek(0);
        EXPECT_EQ(BeginFileRecords(*s, c.byteSwap, c.version), c.result);
        EXPECT_EQ(TheRecordReader.buffer != nullptr, c.buffered);
        // A refused version must leave the reader neither buffered nor direct.
        EXPECT_EQ(TheRecordReader.direct, c.result == rcOk && !c.buffered);
        EndFileRecords();
    }
}

TEST_F(RecordReaderTest, BigEndianNumbersAreReversedByUnit)
{
    // The fields lie back to back: 4 bytes of int16, 4 of real, 8 of double, 4 of int32 and 1 raw
    // byte, which gives the final position of 21.
    auto s = Open({0, 1, 0, 2, 0, 1, 0, 2, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0xAB});
    ASSERT_EQ(BeginFileRecords(*s, 1, 12), rcOk);
    uint8_t d[8];
    // The size is in bytes, so this reads two numbers, each reversed on its own. The next read
    // gets the same four bytes but reverses them as one unit, which also exchanges the halves.
    ASSERT_TRUE(ReadFileRecord(rfInt16, d, 4));
    EXPECT_EQ(I16(d), 1);
    EXPECT_EQ(I16(d + 2), 2);
    // A Macintosh point (v 1, h 2) becomes (x 2, y 1).
    ASSERT_TRUE(ReadFileRecord(rfReal, d, 4));
    EXPECT_EQ(I16(d), 2);
    EXPECT_EQ(I16(d + 2), 1);
    double v;
    ASSERT_TRUE(ReadFileRecord(rfDouble, &v, 8));
    EXPECT_EQ(v, 1.0);
    int32_t i;
    ASSERT_TRUE(ReadFileRecord(rfInt32, &i, 4));
    EXPECT_EQ(i, 5);
    uint8_t b;
    ASSERT_TRUE(ReadFileRecord(rfBytes, &b, 1));
    EXPECT_EQ(b, 0xAB);
    EXPECT_EQ(FileRecordPosition(), 21);
    // Past the end: the request fails and leaves the destination zero.
    std::memset(d, 0xFF, sizeof d);
    EXPECT_FALSE(ReadFileRecord(rfInt16, d, 2));
    EXPECT_EQ(I16(d), 0);
}

TEST_F(RecordReaderTest, LittleEndianConvertedFileKeepsByteOrder)
{
    auto s = Open({1, 0, 2, 0, 0, 0, 0x80, 0x3F});
    ASSERT_EQ(BeginFileRecords(*s, 0, 9), rcOk);
    uint8_t d[4];
    ASSERT_TRUE(ReadFileRecord(rfInt16, d, 4));
    EXPECT_EQ(I16(d), 1);
    EXPECT_EQ(I16(d + 2), 2);
    float f;
    ASSERT_TRUE(ReadFileRecord(rfReal, &f, 4));
    EXPECT_EQ(f, 1.0f);
}

TEST_F(RecordReaderTest, OldCalculationKeysAreRenumbered)
{
    // Keys from -199 to -11 move down by 89, so -11 becomes -100 and -199 becomes -288. The
    // neighbours -10 and -200 lie just outside that range and stay, as does the positive 5.
    std::vector<int16_t> words = {-11, -199, -10, -200, -100, 5};
    std::vector<uint8_t> bytes;
    for (int16_t w : words) {
        bytes.push_back(static_cast<uint8_t>(w & 0xFF));
        bytes.push_back(static_cast<uint8_t>((w >> 8) & 0xFF));
    }
    auto s = Open(bytes);
    ASSERT_EQ(BeginFileRecords(*s, 0, 9), rcOk);
    int16_t got[6];
    ASSERT_TRUE(ReadFileRecord(rfCalcKeys, got, 12));
    EXPECT_EQ(std::vector<int16_t>(got, got + 6), (std::vector<int16_t>{-100, -288, -10, -200, -189, 5}));
}

TEST_F(RecordReaderTest, BigEndianCalculationKeysAreExchangedNotRenumberedInVersion12)
{
    // The value -11 would become -100 in a version 9 file; here only its bytes are exchanged.
    auto s = Open({0xFF, 0xF5, 0x00, 0x07});
    ASSERT_EQ(BeginFileRecords(*s, 1, 12), rcOk);
    int16_t got[2];
    ASSERT_TRUE(ReadFileRecord(rfCalcKeys, got, 4));
    EXPECT_EQ(got[0], -11);
    EXPECT_EQ(got[1], 7);
}

TEST_F(RecordReaderTest, LargeRequestGrowsBuffer)
{
    std::vector<uint8_t> bytes(5000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i % 251);
    auto s = Open(bytes);
    ASSERT_EQ(BeginFileRecords(*s, 0, 8), rcOk);
    EXPECT_EQ(TheRecordReader.bufferSize, RecordBufferSize);
    std::vector<uint8_t> got(3000);
    // Starting at 100 makes the large read begin inside data that is already loaded, so the
    // buffered part and the newly read part must join without a gap.
    SkipFileRecord(100);
    ASSERT_TRUE(ReadFileRecord(rfBytes, got.data(), 3000));
    EXPECT_EQ(TheRecordReader.bufferSize, 3000u);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + 100));
    // 100 + 3000 + 1900 is exactly 5000, so this read takes the last byte and the one after it
    // must fail.
    ASSERT_TRUE(ReadFileRecord(rfBytes, got.data(), 1900));
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 1900, bytes.begin() + 3100));
    EXPECT_FALSE(ReadFileRecord(rfBytes, got.data(), 1));
}

TEST_F(RecordReaderTest, SeeksInsideAndOutsideTheBuffer)
{
    std::vector<uint8_t> bytes(6000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 13 + 1);
    auto s = Open(bytes);
    ASSERT_EQ(BeginFileRecords(*s, 0, 9), rcOk);
    auto byteAt = [&](int32_t pos) {
        SeekFileRecord(pos);
        uint8_t b = 0;
        // EXPECT is used because a failing ASSERT returns void, which a lambda returning a value
        // cannot do.
        EXPECT_TRUE(ReadFileRecord(rfBytes, &b, 1));
        EXPECT_EQ(FileRecordPosition(), pos + 1);
        return b;
    };
    // 2047 and 2048 sit on either side of the end of the first load, and 5999 is the last byte.
    // The repeated 3000 is a step back by one, since the read before it advanced the position.
    for (int32_t pos : {10, 5, 2047, 2048, 5999, 0, 3000, 3000, 2999}) {
        SCOPED_TRACE(pos);
        EXPECT_EQ(byteAt(pos), bytes[pos]);
    }
    // Seeking to the current position empties and refills the buffer.
    SeekFileRecord(FileRecordPosition());
    uint8_t b = 0;
    ASSERT_TRUE(ReadFileRecord(rfBytes, &b, 1));
    EXPECT_EQ(b, bytes[3000]);
    // Outside the file nothing can be read, and nothing breaks.
    SeekFileRecord(-50);
    EXPECT_FALSE(ReadFileRecord(rfBytes, &b, 1));
    SeekFileRecord(100000);
    EXPECT_FALSE(ReadFileRecord(rfBytes, &b, 1));
    SeekFileRecord(7);
    EXPECT_TRUE(ReadFileRecord(rfBytes, &b, 1));
    EXPECT_EQ(b, bytes[7]);
}

TEST_F(RecordReaderTest, EndLeavesStreamAtEndOfWhatWasLoaded)
{
    std::vector<uint8_t> bytes(3000, 1);
    auto s = Open(bytes);
    ASSERT_EQ(BeginFileRecords(*s, 0, 9), rcOk);
    EndFileRecords();
    // Nothing was read, yet the stream stands after the first 2048 loaded bytes. Code that uses
    // the stream after a session must seek first.
    EXPECT_EQ(s->GetPos(), 2048);
    EXPECT_EQ(TheRecordReader.buffer, nullptr);
}

struct StringCase {
    const char* what;
    uint8_t byteSwap;
    int16_t version;
    std::vector<uint8_t> field;
    // Size of the destination including the terminator; consumed, below, is how far the file
    // position moves, which can differ from it.
    uint16_t n;
    std::string text;
    int32_t consumed;
};

std::vector<uint8_t> Field(size_t size, uint8_t first, char fill)
{
    std::vector<uint8_t> f(size, static_cast<uint8_t>(fill));
    f[0] = first;
    return f;
}

TEST_F(RecordReaderTest, StringFieldsOfTheOlderLayouts)
{
    std::vector<uint8_t> mac12 = Field(252, 3, 0);
    mac12[1] = 0xD2;
    mac12[2] = 'q';
    mac12[3] = 0xD3;
    // The swapped fields start with a length byte, the unswapped ones directly with text. Before
    // version 12 the field takes 66 bytes whatever n is: with n = 10, nine characters and a
    // terminator are stored but 66 bytes are consumed. In version 12 the field follows n, so 251
    // consumes 252.
    const std::vector<StringCase> cases = {
        {"a length byte beyond the field", 1, 9, Field(66, 70, 'a'), 251, std::string(64, 'a'), 66},
        {"a Windows field without terminator", 0, 8, Field(66, 'b', 'b'), 251, std::string(65, 'b'), 66},
        {"a Windows field into a small destination", 0, 9, Field(66, 'c', 'c'), 10, std::string(9, 'c'), 66},
        {"version 12: n rounded up to even, converted", 1, 12, mac12, 251, "\"q\"", 252},
        {"version 12: a full name", 1, 12, Field(256, 255, 'n'), 256, std::string(255, 'n'), 256},
        {"a zero ends the text", 1, 3, [] { auto f = Field(66, 5, 'z'); f[3] = 0; return f; }(), 251, "zz", 66},
    };
    for (const StringCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = c.field;
        // Leaves enough bytes after the field for the 34-byte name request that follows.
        bytes.resize(bytes.size() + 40, 0);
        auto s = Open(bytes);
        ASSERT_EQ(BeginFileRecords(*s, c.byteSwap, c.version), rcOk);
        // The nonzero fill means the terminator has to come from the reader.
        std::vector<char> text(c.n, 'X');
        ASSERT_TRUE(ReadFileRecord(rfString, text.data(), c.n));
        EXPECT_EQ(std::string(text.data()), c.text);
        EXPECT_EQ(FileRecordPosition(), c.consumed);
        // The old name field is passed over and leaves an empty text.
        char name[34];
        std::memset(name, 'Y', sizeof name);
        EXPECT_TRUE(ReadFileRecord(rfOldPadding, name, sizeof name));
        EXPECT_EQ(name[0], 0);
        EndFileRecords();
    }
}

struct HeaderRestCase {
    uint8_t byteSwap;
    int16_t version;
    // The stream is placed here before the session begins, and positions are still counted from
    // the start of the file.
    int32_t restStart;
    size_t fileSize;
    bool read;
    int16_t headerLength;
    int32_t positionAfter;
};

TEST_F(RecordReaderTest, HeaderRestsOfTheOlderLayouts)
{
    // The sizes bracket the limits: 170 bytes suffice for version 8 and 169 do not, and likewise
    // 366 and 365 for version 12. A failed read has to clear the 0xEE fill, hence the expected
    // length of 0.
    const std::vector<HeaderRestCase> cases = {
        // The old rests leave the reader where it was: the caller moves to the records.
        {0, 9, 12, 170, true, 170, 12},
        {0, 8, 6, 170, true, 170, 6},
        {0, 8, 12, 169, false, 0, 12},
        {1, 3, 6, 166, true, 166, 6},
        {1, 9, 12, 150, false, 0, 12},
        // Version 12's rest is followed directly by the records.
        {1, 12, 12, 366, true, 0, 366},
        {1, 12, 12, 365, false, 0, 12},
    };
    for (const HeaderRestCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.byteSwap) << "/" << c.version << " from " << c.restStart);
        auto s = Open(std::vector<uint8_t>(c.fileSize, 0));
        s->Seek(c.restStart);
        ASSERT_EQ(BeginFileRecords(*s, c.byteSwap, c.version), rcOk);
        uint8_t rest[314];
        std::memset(rest, 0xEE, sizeof rest);
        EXPECT_EQ(ReadFileRecord(rfFileHeader, rest, sizeof rest), c.read);
        EXPECT_EQ(I16(rest), c.headerLength);
        EXPECT_EQ(FileRecordPosition(), c.positionAfter);
        EndFileRecords();
    }
}

TEST_F(RecordReaderTest, ConversionsRefuseWrongSizesAndShortFiles)
{
    auto s = Open(std::vector<uint8_t>(60, 0));
    ASSERT_EQ(BeginFileRecords(*s, 1, 12), rcOk);
    uint8_t d[314];
    EXPECT_FALSE(ReadFileRecord(rfObjectHeader, d, 20));       // not the size of an object header
    EXPECT_FALSE(ReadFileRecord(rfFileHeader, d, 300));
    EXPECT_FALSE(ReadFileRecord(rfObjectHeader, d, 116));      // 136 bytes needed, 60 there
    EXPECT_FALSE(ReadFileRecord(static_cast<RecordFieldCode>(13), d, 4));
    EXPECT_FALSE(ReadFileRecord(rfString, d, 0));
    // None of the refused requests may consume input, so a caller can still read from the same
    // place.
    EXPECT_EQ(FileRecordPosition(), 0);
    EndFileRecords();
    // The old measurement head needs room for the old value after it.
    s->Seek(0);
    ASSERT_EQ(BeginFileRecords(*s, 0, 9), rcOk);
    EXPECT_FALSE(ReadFileRecord(rfMeasureRecord, d, 7));
    EXPECT_TRUE(ReadFileRecord(rfMeasureRecord, d, 15));
    // The request was for 15 bytes, but the stored form takes 16.
    EXPECT_EQ(FileRecordPosition(), 16);
}

TEST_F(RecordReaderTest, DirectModeReadsTheStream)
{
    auto s = Open({1, 0, 2, 0, 3});
    ASSERT_EQ(BeginFileRecords(*s, 0, 12), rcOk);
    int16_t d[2];
    ASSERT_TRUE(ReadFileRecord(rfInt16, d, 4));
    EXPECT_EQ(d[0], 1);
    EXPECT_EQ(d[1], 2);
    EXPECT_EQ(FileRecordPosition(), 4);
    // From 4 back to 1, the high byte of the first number. After that byte is read, three bytes
    // remain, too few for the int32.
    SkipFileRecord(-3);
    uint8_t b;
    ASSERT_TRUE(ReadFileRecord(rfBytes, &b, 1));
    EXPECT_EQ(b, 0);
    EXPECT_FALSE(ReadFileRecord(rfInt32, d, 4));
}

} // namespace
} // namespace vistrel
