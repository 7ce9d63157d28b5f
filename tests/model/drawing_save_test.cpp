// Saving a drawing on real folders: the file a name stands for is the one
// written (links, modes, other names kept), a file or folder the user may not
// write, a disk that fills up, a save killed half way and what it leaves.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "model/drawing_reader.h"
#include "model/drawing_writer.h"
#include "model/file_stream.h"
#include "model/messages.h"
#include "model/result_codes.h"
#include "drawing_file_fixture.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;
using testing::FileDrawingTest;
using testing::ReadBytes;
using testing::RecordingBox;
using testing::WriteBytes;

constexpr uid_t kNobody = 65534;

// Runs f as a user without the rights of root (the tests run as root on the
// build machines, where no permission would hold): in a child process that
// becomes nobody. f's result is the child's exit status.
int RunAsOrdinaryUser(const std::function<int()>& f)
{
    if (::geteuid() != 0)
        return f();
    fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(90);
        ::_exit(f());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// A folder an ordinary user may use; with files given to that user.
void OpenToOrdinaryUser(const fs::path& path)
{
    ::chmod(path.c_str(), 0777);
}
void GiveToOrdinaryUser(const std::string& path)
{
    if (::geteuid() == 0) {
        ASSERT_EQ(::lchown(path.c_str(), kNobody, kNobody), 0);
    }
}

std::vector<std::string> FolderEntries(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string TemporaryName(const std::string& target, uint32_t host, long pid, const char* six)
{
    char tag[64];
    std::snprintf(tag, sizeof tag, ".~%08x-%ld-%s", host, pid, six);
    return target + tag;
}

class DrawingSaveTest : public FileDrawingTest {
protected:
    void SetUp() override
    {
        FileDrawingTest::SetUp();
        Segment(Point(10, 20), Point(200, 120));
        Point(-40, 5);
    }
    // What the drawing saves as, written once to a side file.
    std::vector<uint8_t> SavedBytes()
    {
        const std::string side = dir.File("reference.bin");
        EXPECT_TRUE(SaveDravelFile(side.c_str()));
        std::vector<uint8_t> b = ReadBytes(side);
        fs::remove(side);
        return b;
    }
};

TEST_F(DrawingSaveTest, a_symbolic_link_stays_a_link_and_the_file_it_names_takes_the_drawing)
{
    const std::vector<uint8_t> expected = SavedBytes();
    fs::create_directory(dir.Path() / "real");
    const std::string real = dir.File("real/d.qdv");
    WriteBytes(real, {'o', 'l', 'd'});
    const std::string link = dir.File("d.qdv");
    fs::create_symlink("real/d.qdv", link);
    const std::string link2 = dir.File("e.qdv");
    fs::create_symlink("d.qdv", link2);   // a link to the link

    ASSERT_TRUE(SaveDravelFile(link2.c_str()));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_symlink(link2));
    EXPECT_EQ(fs::read_symlink(link), "real/d.qdv");
    EXPECT_EQ(ReadBytes(real), expected);
    // The temporary file lived beside the real file and is gone.
    EXPECT_EQ(FolderEntries(dir.Path() / "real"), std::vector<std::string>{"d.qdv"});
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"d.qdv", "e.qdv", "real"}));

    // A link to a file that does not exist yet makes that file.
    fs::create_symlink("real/new.qdv", dir.File("n.qdv"));
    ASSERT_TRUE(SaveDravelFile(dir.File("n.qdv").c_str()));
    EXPECT_TRUE(fs::is_symlink(dir.File("n.qdv")));
    EXPECT_EQ(ReadBytes(dir.File("real/new.qdv")), expected);
}

TEST_F(DrawingSaveTest, hard_links_and_the_mode_of_the_file_are_kept)
{
    const std::vector<uint8_t> expected = SavedBytes();
    const std::string a = dir.File("a.qdv"), b = dir.File("b.qdv");
    WriteBytes(a, std::vector<uint8_t>(5000, 'x'));   // longer than the drawing: cut to it
    ASSERT_EQ(::chmod(a.c_str(), 0640), 0);
    fs::create_hard_link(a, b);
    struct stat before{};
    ASSERT_EQ(::stat(a.c_str(), &before), 0);

    ASSERT_TRUE(SaveDravelFile(a.c_str()));
    struct stat after{};
    ASSERT_EQ(::stat(a.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadBytes(a), expected);
    EXPECT_EQ(ReadBytes(b), expected);
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"a.qdv", "b.qdv"}));

    // A file with one name is replaced whole, with its mode.
    const std::string c = dir.File("c.qdv");
    WriteBytes(c, {'o', 'l', 'd'});
    ASSERT_EQ(::chmod(c.c_str(), 0604), 0);
    ASSERT_TRUE(SaveDravelFile(c.c_str()));
    struct stat cs{};
    ASSERT_EQ(::stat(c.c_str(), &cs), 0);
    EXPECT_EQ(cs.st_mode & 07777, 0604u);
    EXPECT_EQ(ReadBytes(c), expected);
}

TEST_F(DrawingSaveTest, a_file_the_user_may_not_write_is_refused_and_kept)
{
    OpenToOrdinaryUser(dir.Path());
    const std::string name = dir.File("locked.qdv");
    WriteBytes(name, {'o', 'l', 'd'});
    GiveToOrdinaryUser(name);
    ASSERT_EQ(::chmod(name.c_str(), 0444), 0);
    const int code = RunAsOrdinaryUser([&] {
        RecordingBox box;
        if (SaveDravelFile(name.c_str()))
            return 1;
        if (box.dialogs.size() != 1)
            return 2;
        std::string expected = ResString(912);
        SetMessageParams(name.c_str(), ResString(914), ResString(925));
        SubstituteParams(expected);
        if (box.dialogs[0].text != expected)
            return 3;
        return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadBytes(name), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"locked.qdv"});
}

// The old bytes of a file written through are kept in the user's data
// folder meanwhile; without one where a copy can be made, the save is refused.
TEST_F(DrawingSaveTest, in_a_folder_the_user_may_not_write_a_writable_file_is_written_through)
{
    const std::vector<uint8_t> expected = SavedBytes();
    const fs::path folder = dir.Path() / "shut";
    const fs::path data = dir.Path() / "data";
    fs::create_directory(folder);
    fs::create_directory(data);
    OpenToOrdinaryUser(dir.Path());
    OpenToOrdinaryUser(data);
    const std::string name = (folder / "d.qdv").string();
    WriteBytes(name, {'o', 'l', 'd'});
    GiveToOrdinaryUser(name);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    const char* before = std::getenv("XDG_DATA_HOME");
    const std::string previous = before ? before : "";
    const int code = RunAsOrdinaryUser([&] {
        RecordingBox box;
        // No data folder to keep the old bytes in: refused, nothing touched.
        ::setenv("XDG_DATA_HOME", "/proc/no-such-folder", 1);
        if (SaveDravelFile(name.c_str()) || box.dialogs.size() != 1)
            return 3;
        if (ReadBytes(name) != std::vector<uint8_t>{'o', 'l', 'd'})
            return 4;
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        if (!SaveDravelFile(name.c_str()))
            return 1;
        // A new file cannot be made there at all.
        if (SaveDravelFile((folder / "new.qdv").c_str()) || box.dialogs.size() != 2)
            return 2;
        return 0;
    });
    if (before)
        ::setenv("XDG_DATA_HOME", previous.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadBytes(name), expected);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"d.qdv"});
    // The copy went once the new bytes were on disk.
    EXPECT_TRUE(FolderEntries(data / "vistrel" / "saved-copies").empty());
}

TEST_F(DrawingSaveTest, a_full_disk_is_named_as_such_and_the_previous_file_stays)
{
    // A small file system of its own where the machine lets the test make
    // one; otherwise a write that fails as a full disk does.
    const fs::path small = dir.Path() / "small";
    fs::create_directory(small);
    const bool mounted = ::geteuid() == 0 && ::mount("none", small.c_str(), "tmpfs", 0, "size=8k") == 0;
    struct Unmount {
        const fs::path& at;
        bool on;
        ~Unmount()
        {
            if (on)
                ::umount2(at.c_str(), MNT_DETACH);
        }
    } unmount{small, mounted};
    for (int i = 0; i < 40; ++i)
        Point(static_cast<float>(i), 3.0f * static_cast<float>(i));   // more than 8 KB of drawing

    const std::string name = (small / "d.qdv").string();
    WriteBytes(name, {'o', 'l', 'd'});
    RecordingBox box;
    if (mounted) {
        EXPECT_FALSE(SaveDravelFile(name.c_str()));
    } else {
        auto stream = OpenFileStream(name.c_str(), smCreate, 1024, 1);
        stream->SetWriteLimitForTest(2000);
        EXPECT_FALSE(WriteDravelFile(*stream) && stream->Commit());
    }
    EXPECT_EQ(ReadBytes(name), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(FolderEntries(small), std::vector<std::string>{"d.qdv"});
    ASSERT_EQ(box.dialogs.size(), 1u);
    std::string expected = ResString(912);
    SetMessageParams(name.c_str(), ResString(916), ResString(926));
    SubstituteParams(expected);
    EXPECT_EQ(box.dialogs[0].text, expected);
    EXPECT_NE(ResString(926), ResString(920));
}

TEST_F(DrawingSaveTest, a_save_killed_half_way_leaves_the_file_whole_and_the_next_save_clears_what_it_left)
{
    const std::vector<uint8_t> expected = SavedBytes();
    const std::string name = dir.File("d.qdv");
    WriteBytes(name, {'o', 'l', 'd'});
    fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        auto stream = OpenFileStream(name.c_str(), smCreate, 16, 0);
        std::vector<uint8_t> bytes(4000, 'n');
        stream->Write(bytes.data(), bytes.size());
        ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadBytes(name), (std::vector<uint8_t>{'o', 'l', 'd'}));
    std::vector<std::string> left = FolderEntries(dir.Path());
    ASSERT_EQ(left.size(), 2u);
    uint32_t host = 0;
    long pid = 0;
    ASSERT_TRUE(IsSaveTemporaryOf(left[1], "d.qdv", host, pid)) << left[1];
    EXPECT_EQ(pid, static_cast<long>(child));
    EXPECT_EQ(host, SaveHostTag());

    // Not the program's: another machine's, a live process's, and names
    // that only look alike. They stay.
    const std::vector<std::string> kept = {
        TemporaryName("d.qdv", SaveHostTag() ^ 1u, 12345, "abcdef"),
        TemporaryName("d.qdv", SaveHostTag(), static_cast<long>(::getppid()), "abcdef"),
        "d.qdv.~backup", "d.qdv.~1234567", "e.qdv" + TemporaryName("", SaveHostTag(), static_cast<long>(child), "abcdef"),
        TemporaryName("d.qdv", SaveHostTag(), static_cast<long>(child), "abcdefg"),
    };
    for (const std::string& k : kept)
        WriteBytes(dir.File(k), {'k'});
    ASSERT_TRUE(SaveDravelFile(name.c_str()));
    EXPECT_EQ(ReadBytes(name), expected);
    std::vector<std::string> want = kept;
    want.push_back("d.qdv");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(FolderEntries(dir.Path()), want);
}

// A file with a second name is written in place, over its old bytes. A save
// killed at any point of that leaves a file that, once opened again, is the
// old drawing or the new one under both names, and no copy of it behind.
TEST_F(DrawingSaveTest, a_hard_linked_file_killed_while_written_in_place_is_the_old_drawing_or_the_new)
{
    const std::vector<uint8_t> small = SavedBytes();
    for (int i = 0; i < 300; ++i)
        Point(static_cast<float>(i), 2.0f * static_cast<float>(i));
    const std::vector<uint8_t> large = SavedBytes();
    ASSERT_GT(large.size(), 4 * small.size());
    const std::string a = dir.File("a.qdv"), b = dir.File("b.qdv");
    std::mt19937 random(20261227);
    struct Case {
        const char* what;
        const std::vector<uint8_t>& old;
        const std::vector<uint8_t>& written;
    };
    const Case cases[] = {{"a larger drawing over a smaller", small, large},
                          {"a smaller drawing over a larger", large, small}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int64_t> offsets = {0, 1, 326, static_cast<int64_t>(c.written.size() / 2),
                                        static_cast<int64_t>(c.written.size()) - 1,
                                        static_cast<int64_t>(c.written.size())};
        for (int i = 0; i < 6; ++i)
            offsets.push_back(static_cast<int64_t>(random() % c.written.size()));
        for (const int64_t offset : offsets) {
            SCOPED_TRACE(offset);
            fs::remove(a);
            fs::remove(b);
            WriteBytes(a, c.old);
            fs::create_hard_link(a, b);
            // The child saves the drawing that is to be written and is killed
            // part way through writing it over the old one.
            const bool writeLarge = &c.written == &large;
            fflush(nullptr);
            const pid_t child = ::fork();
            if (child == 0) {
                if (!writeLarge) {
                    OpenAgain();
                    Segment(Point(10, 20), Point(200, 120));
                    Point(-40, 5);
                }
                KillInPlaceWriteAtForTest(offset);
                SaveDravelFile(a.c_str());
                ::_exit(1);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
            ASSERT_EQ(FolderEntries(dir.Path()).size(), 3u);   // the copy of the old bytes is there

            // The next stream opened on it, reading or probing, mends it.
            OpenFileStream(b.c_str(), smProbe, 512, 0);
            const std::vector<uint8_t> now = ReadBytes(a);
            EXPECT_TRUE(now == c.old || now == c.written) << now.size();
            EXPECT_EQ(ReadBytes(b), now);
            EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"a.qdv", "b.qdv"}));
        }
    }
    // Unkilled, the save writes the new drawing under both names.
    KillInPlaceWriteAtForTest(-1);
    ASSERT_TRUE(SaveDravelFile(a.c_str()));
    EXPECT_EQ(ReadBytes(b), large);
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"a.qdv", "b.qdv"}));
}

TEST(SaveTemporaryNames, are_recognised_only_in_their_own_form)
{
    uint32_t host = 0;
    long pid = 0;
    EXPECT_TRUE(IsSaveTemporaryOf("d.qdv.~0a1b2c3d-42-Xy09ab", "d.qdv", host, pid));
    EXPECT_EQ(host, 0x0a1b2c3du);
    EXPECT_EQ(pid, 42);
    for (const char* name : {"d.qdv.~0a1b2c3d-42-Xy09a", "d.qdv.~0a1b2c3d--Xy09ab", "d.qdv.~0a1b2c3-42-Xy09ab",
                             "d.qdv.~0A1B2C3D-42-Xy09ab", "d.qdv.~0a1b2c3d-42-Xy09a!", "e.qdv.~0a1b2c3d-42-Xy09ab",
                             "d.qdv", "d.qdv.~", "xd.qdv.~0a1b2c3d-42-Xy09ab"})
        EXPECT_FALSE(IsSaveTemporaryOf(name, "d.qdv", host, pid)) << name;
}

} // namespace
} // namespace vistrel
