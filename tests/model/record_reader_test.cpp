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
    FileStream* Open(const std::vector<uint8_t>& bytes)
    {
        WriteBytes(dir.File("f"), bytes);
        stream = OpenFileStream(dir.File("f").c_str(), smOpenRead, 1024, 1);
        return stream.get();
    }
    void TearDown() override { EndFileRecords(); }
    TempFolder dir;
    std::unique_ptr<FileStream> stream;
};

int16_t I16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

struct BeginCase {
    uint8_t byteSwap;
    int16_t version;
    int16_t result;
    bool buffered;
};

TEST_F(RecordReaderTest, BeginAcceptsVersionsByByteOrder)
{
    std::vector<BeginCase> cases = {
        {0, 12, rcOk, false}, {0, 10, rcOk, false}, {0, 13, rcUnsupportedVersion, false},
        {0, 7, rcUnsupportedVersion, false}, {0, 8, rcOk, true}, {0, 9, rcOk, true},
        {1, 12, rcOk, true}, {1, 3, rcOk, true}, {1, 10, rcUnsupportedVersion, false},
        {1, 11, rcUnsupportedVersion, false},
    };
    auto s = Open({1, 2, 3, 4});
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.byteSwap) << "/" << c.version);
        s->Seek(0);
        EXPECT_EQ(BeginFileRecords(*s, c.byteSwap, c.version), c.result);
        EXPECT_EQ(TheRecordReader.buffer != nullptr, c.buffered);
        EXPECT_EQ(TheRecordReader.direct, c.result == rcOk && !c.buffered);
        EndFileRecords();
    }
}

TEST_F(RecordReaderTest, BigEndianNumbersAreReversedByUnit)
{
    auto s = Open({0, 1, 0, 2, 0, 1, 0, 2, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0xAB});
    ASSERT_EQ(BeginFileRecords(*s, 1, 12), rcOk);
    uint8_t d[8];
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
    SkipFileRecord(100);
    ASSERT_TRUE(ReadFileRecord(rfBytes, got.data(), 3000));
    EXPECT_EQ(TheRecordReader.bufferSize, 3000u);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + 100));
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
        EXPECT_TRUE(ReadFileRecord(rfBytes, &b, 1));
        EXPECT_EQ(FileRecordPosition(), pos + 1);
        return b;
    };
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
    EXPECT_EQ(s->GetPos(), 2048);
    EXPECT_EQ(TheRecordReader.buffer, nullptr);
}

TEST_F(RecordReaderTest, OldLayoutConversionsAreRefused)
{
    std::vector<uint8_t> bytes(400, 0);
    auto s = Open(bytes);
    ASSERT_EQ(BeginFileRecords(*s, 0, 9), rcOk);
    uint8_t d[314];
    for (RecordFieldCode c : {rfFileHeader, rfObjectHeader, rfMeasureRecord, rfString, rfOldPadding})
        EXPECT_FALSE(ReadFileRecord(c, d, 20));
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
    SkipFileRecord(-3);
    uint8_t b;
    ASSERT_TRUE(ReadFileRecord(rfBytes, &b, 1));
    EXPECT_EQ(b, 0);
    EXPECT_FALSE(ReadFileRecord(rfInt32, d, 4));
}

} // namespace
} // namespace vistrel
