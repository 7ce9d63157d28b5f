/*
 * Exercises the file stream and the detection of a file's kind on real files in temporary folders.
 * The stream tests open a file, use it, then compare the status, the error code, the bytes on disk
 * and the dialogs a RecordingBox gathered. Where dialogs are checked, the box is made before the
 * stream, since a failing open already reports. Saving is followed through Write, Commit and the
 * end of the stream, because the target and the folder's contents depend on that order. Detection
 * runs hand-built headers from a table through one loop.
 */
#include "model/file_stream.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "model/messages.h"
#include "file_test_util.h"

namespace vistrel {
namespace {

using testing::ReadBytes;
using testing::RecordingBox;
using testing::TempFolder;
using testing::WriteBytes;

TEST(FileStream, ProbeOfMissingFileReportsNothing)
{
    RecordingBox box;
    TempFolder dir;
    auto s = OpenFileStream(dir.File("absent.qdv").c_str(), smProbe, 1024, 1);
    EXPECT_EQ(s->status, stInitError);
    EXPECT_EQ(s->errorInfo, feFileNotFound);
    // The last argument is 1, as in the tests that do get a dialog, so the silence here comes from
    // smProbe.
    EXPECT_TRUE(box.dialogs.empty());
}

TEST(FileStream, OpenInMissingFolderReportsInitialiseAndPathNotFound)
{
    RecordingBox box;
    TempFolder dir;
    std::string name = dir.File("nofolder/a.qdv");
    auto s = OpenFileStream(name.c_str(), smOpenRead, 1024, 1);
    EXPECT_EQ(s->status, stInitError);
    EXPECT_EQ(s->errorInfo, fePathNotFound);
    ASSERT_EQ(box.dialogs.size(), 1u);
    const auto& d = box.dialogs[0];
    EXPECT_EQ(d.title, ResString(917));
    std::string expected = ResString(912);
    // The parameters are set in one call and put into the text by the next, so the two must stay
    // together. This runs after the open, whose dialog is already recorded.
    SetMessageParams(name.c_str(), ResString(914), ResString(923));
    SubstituteParams(expected);
    EXPECT_EQ(d.text, expected);
    EXPECT_NE(d.text.find(name), std::string::npos);
    EXPECT_EQ(d.buttons, mbOk);
    EXPECT_EQ(d.icon, 3);
}

// A named pipe or a folder given as a drawing is refused at once: opening a
// pipe for reading would otherwise wait for a writer that never comes.
TEST(FileStream, PipeAndFolderAreRefusedWithoutWaiting)
{
    RecordingBox box;
    TempFolder dir;
    const std::string pipe = dir.File("pipe.qdv");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& name : {pipe, dir.Path().string()}) {
        auto opened = std::async(std::launch::async, [&] { return OpenFileStream(name.c_str(), smOpenRead, 1024, 0); });
        if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Let the waiting open go, so the test fails instead of hanging.
            int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            ADD_FAILURE() << name << " waited";
            // Wait while the writer end is still open, since it is what releases the blocked
            // reader. A future from std::async also waits in its destructor, so leaving the loop
            // body with the open still blocked would hang.
            opened.wait();
            ::close(writer);
            continue;
        }
        auto s = opened.get();
        EXPECT_EQ(s->status, stInitError) << name;
        // On POSIX a folder can be opened read-only without an error, so refusing it takes more
        // than a failed open.
        EXPECT_EQ(s->errorInfo, feAccessDenied) << name;
    }
}

TEST(FileStream, ErrorCodeOutsideKnownRangeGivesUnknownReason)
{
    RecordingBox box;
    TempFolder dir;
    WriteBytes(dir.File("a"), {1, 2, 3});
    auto s = OpenFileStream(dir.File("a").c_str(), smOpenRead, 1024, 1);
    // The file opened normally; the error is raised by hand. Code 32 gets the general reason text
    // 920, yet errorInfo keeps the number itself.
    s->FileStreamError(stError, 32);
    ASSERT_EQ(box.dialogs.size(), 1u);
    std::string expected = ResString(912);
    SetMessageParams(s->fileName, ResString(913), ResString(920));
    SubstituteParams(expected);
    EXPECT_EQ(box.dialogs[0].text, expected);
    EXPECT_EQ(s->errorInfo, 32);
}

TEST(FileStream, ReadPastEndIsSilentAndZeroFills)
{
    RecordingBox box;
    TempFolder dir;
    WriteBytes(dir.File("a"), {1, 2, 3});
    auto s = OpenFileStream(dir.File("a").c_str(), smOpenRead, 1024, 1);
    // Filled with nines so that the two zeros after the file's three bytes must come from Read.
    uint8_t buf[5] = {9, 9, 9, 9, 9};
    s->Read(buf, 5);
    EXPECT_EQ(s->status, stReadError);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 5), (std::vector<uint8_t>{1, 2, 3, 0, 0}));
    EXPECT_TRUE(box.dialogs.empty());
    // Once failed, further operations do nothing.
    s->Seek(0);
    s->Read(buf, 1);
    // The buffer held 1, and the file's first byte is 1 too, so a 0 shows that a read on a failed
    // stream still clears what it was asked to fill.
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(s->status, stReadError);
}

TEST(FileStream, LongNameIsCutTo79Characters)
{
    std::string name(100, 'a');
    auto s = OpenFileStream(name.c_str(), smProbe, 1024, 0);
    EXPECT_EQ(std::string(s->fileName), std::string(79, 'a'));
}

TEST(FileStream, ReadsSeeksAndSizesThroughSmallBuffer)
{
    TempFolder dir;
    std::vector<uint8_t> bytes(5000);
    // As 7 is odd, the pattern repeats only after 256 bytes, so a read misplaced by 1 to 255 bytes
    // is noticed.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    WriteBytes(dir.File("a"), bytes);
    auto s = OpenFileStream(dir.File("a").c_str(), smOpenRead, 512, 1);
    EXPECT_EQ(s->GetSize(), 5000);
    std::vector<uint8_t> got(300);
    s->Seek(4000);
    s->Read(got.data(), 300);
    EXPECT_EQ(s->GetPos(), 4300);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + 4000));
    std::vector<uint8_t> all(5000);
    s->Seek(0);
    s->Read(all.data(), 10);
    // Starts just after a short read and asks for far more than the 512-byte buffer holds.
    s->Read(all.data() + 10, 4990);
    EXPECT_EQ(all, bytes);
    EXPECT_EQ(s->status, stOk);
}

TEST(FileStream, CreateReplacesTargetOnlyOnCommit)
{
    TempFolder dir;
    std::string name = dir.File("d.qdv");
    WriteBytes(name, {1, 2, 3});
    {
        auto s = OpenFileStream(name.c_str(), smCreate, 1024, 1);
        uint8_t b[2000] = {7};
        s->Write(b, sizeof b);
        // 2000 bytes exceed the 1024-byte buffer, so the size must cover what has left the buffer
        // as well as what may still be in it.
        EXPECT_EQ(s->GetSize(), 2000);
        EXPECT_EQ(ReadBytes(name), (std::vector<uint8_t>{1, 2, 3})); // not yet
        // dropped without Commit: the old file stays and no temporary remains
    }
    EXPECT_EQ(ReadBytes(name), (std::vector<uint8_t>{1, 2, 3}));
    // The empty braces become a default directory_iterator, which is the end, so this counts the
    // entries: just the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
    {
        auto s = OpenFileStream(name.c_str(), smCreate, 1024, 1);
        uint8_t b[3] = {4, 5, 6};
        s->Write(b, 3);
        EXPECT_TRUE(s->Commit());
    }
    EXPECT_EQ(ReadBytes(name), (std::vector<uint8_t>{4, 5, 6}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(FileStream, FailedWriteReportsAndKeepsOldFile)
{
    RecordingBox box;
    TempFolder dir;
    std::string name = dir.File("d.qdv");
    WriteBytes(name, {1, 2, 3});
    auto s = OpenFileStream(name.c_str(), smCreate, 16, 1);
    // The 64 bytes exceed both the buffer of 16 and the limit of 20, so the failure shows in Write
    // itself, before Commit.
    s->SetWriteLimitForTest(20);
    uint8_t b[64] = {};
    s->Write(b, sizeof b);
    EXPECT_EQ(s->status, stWriteError);
    EXPECT_FALSE(s->Commit());
    // The stream must be gone before the folder is counted, as in the uncommitted case above.
    s.reset();
    EXPECT_EQ(ReadBytes(name), (std::vector<uint8_t>{1, 2, 3}));
    // Both Write and Commit failed, but the user is told once.
    ASSERT_EQ(box.dialogs.size(), 1u);
    EXPECT_NE(box.dialogs[0].text.find(ResString(916)), std::string::npos);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(FileStream, CreateInMissingFolderFailsToInitialise)
{
    RecordingBox box;
    TempFolder dir;
    auto s = OpenFileStream(dir.File("no/d.qdv").c_str(), smCreate, 1024, 1);
    EXPECT_EQ(s->status, stInitError);
    EXPECT_EQ(s->errorInfo, fePathNotFound);
    EXPECT_FALSE(s->Commit());
    EXPECT_EQ(box.dialogs.size(), 1u);
}

// One row of the table: a file's bytes and what DetectFileKind must return and store for them. A
// size of 0 x 0 means none was found.
struct DetectCase {
    const char* what;
    std::vector<uint8_t> bytes;
    FileKind kind;
    uint8_t noMagic;
    int16_t w, h;
    int32_t posAfter; // -1: not checked
};

TEST(DetectFileKind, TellsFileKinds)
{
    // Little-endian size at offset 18: 0x20, 3 is 0x0320 = 800 and 0x58, 2 is 0x0258 = 600.
    std::vector<uint8_t> dravel = {'Q', 'D', 'V', 'k', 0, 0, 0, 0, 12, 0, 12, 0, 0x46, 1, 0, 0, 0, 0, 0x20, 3, 0x58, 2};
    std::vector<uint8_t> script = {'Q', 'D', 'V', 'c', 5, 0, 100, 0, 200, 0};
    // The older headers keep the size after the version numbers: Windows 9
    // as (width, height), the big-endian edition as its window's rectangle.
    std::vector<uint8_t> windows9 = {'Q', 'D', 'V', 'k', 0, 0, 0, 0, 9, 0, 9, 0, 0, 0, 0x20, 3, 0x58, 2, 7, 7, 7, 7};
    windows9.resize(170, 0);
    std::vector<uint8_t> mac12 = {'Q', 'D', 'V', 'k', 0, 0, 0, 0, 0, 12, 0, 12,
                                  0, 50, 0, 20, 1, 0xC2, 2, 0x6C};   // top 50, left 20, bottom 450, right 620
    // The width is right minus left, 620 - 20 = 600, and the height bottom minus top, 450 - 50 =
    // 400.
    mac12.resize(12 + 354, 0);
    // Without the magic the count comes first and the rest follows the one
    // version; the stream goes back to its start.
    std::vector<uint8_t> windows8 = {13, 0, 0, 0, 8, 0, 0, 0, 0x08, 2, 0x90, 1};   // 520 x 400
    windows8.resize(170, 0);
    // Big-endian rectangle from offset 6: top 20, left 10, bottom 0x019A = 410, right 0x021C =
    // 540, giving 530 x 390.
    std::vector<uint8_t> mac9 = {0, 0, 0, 5, 0, 9, 0, 20, 0, 10, 1, 0x9A, 2, 0x1C};   // 530 x 390
    mac9.resize(166, 0);
    // These 30 bytes still contain the whole rectangle, which ends at offset 14, yet the expected
    // size is 0 x 0: a size counts only when the header is long enough.
    std::vector<uint8_t> shortMac9(mac9.begin(), mac9.begin() + 30);
    std::vector<DetectCase> cases = {
        {"empty", {}, fkUnreadable, 0, 0, 0, -1},
        {"three bytes", {'Q', 'D', 'V'}, fkUnreadable, 0, 0, 0, -1},
        {"drawing", dravel, fkDravel, 0, 800, 600, -1},
        {"script", script, fkScript, 0, 100, 200, -1},
        {"Windows 9 drawing", windows9, fkDravel, 0, 800, 600, -1},
        {"big-endian version 12 drawing", mac12, fkDravel, 0, 600, 400, -1},
        {"text", {'h', 'e', 'l', 'l', 'o', '\n'}, fkDravel, 1, 0, 0, 0},
        {"Windows 8 drawing without magic", windows8, fkDravel, 1, 520, 400, 0},
        {"big-endian version 9 drawing without magic", mac9, fkDravel, 1, 530, 390, 0},
        {"a start of one, too short for its header", shortMac9, fkDravel, 1, 0, 0, 0},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(dir.File("f"), c.bytes);
        auto s = OpenFileStream(dir.File("f").c_str(), smOpenRead, 512, 0);
        // Neither 7 here nor the ones in extra are expected by a row, so a result left unset
        // fails, even where 0 is expected.
        uint8_t noMagic = 7;
        int16_t extra[2] = {1, 1};
        EXPECT_EQ(DetectFileKind(*s, noMagic, extra), c.kind);
        EXPECT_EQ(noMagic, c.noMagic);
        EXPECT_EQ(extra[0], c.w);
        EXPECT_EQ(extra[1], c.h);
        if (c.posAfter >= 0) {
            EXPECT_EQ(s->GetPos(), c.posAfter);
        }
    }
}

} // namespace
} // namespace vistrel
