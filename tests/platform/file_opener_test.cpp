// Handing files to other programs: only a document path, as one argument;
// executables, scripts and desktop entries refused; files read whole within
// a limit, never waiting on a pipe; the private folder and its copies only
// this user can reach, made afresh and removed.
#include "platform/file_opener.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/recording_opener.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;

class FileOpenerTest : public test::RecordingOpenerTest {
protected:
    void SetUp() override
    {
        RecordingOpenerTest::SetUp();
        GetFileTypeServices().fileTypes = [](const std::string& path, bool) {
            return path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0
                       ? std::vector<std::string>{"image/png"}
                       : std::vector<std::string>{"application/pdf"};
        };
    }
    void TearDown() override
    {
        RemovePrivateFolder();
        RecordingOpenerTest::TearDown();
    }
    static unsigned ModeOf(const std::string& path)
    {
        struct stat st{};
        ::lstat(path.c_str(), &st);
        return st.st_mode & 0777;
    }
};

// Without the type database nothing is known to be a document.
TEST_F(FileOpenerTest, NothingGoesWithoutTheTypeDatabase)
{
    GetFileTypeServices().fileTypes = nullptr;
    const std::string path = Make("photo.png", "\x89PNG....");
    EXPECT_FALSE(MayOpenInOtherProgram(path));
    EXPECT_FALSE(OpenInDefaultProgram(path));
    EXPECT_TRUE(opened.empty());
}

// The checks that do not need the database's answer: with every file a
// picture to it, what is no document file still does not go.
TEST_F(FileOpenerTest, OnlyDocumentsReachTheDefaultProgram)
{
    struct Case {
        const char* name;
        std::string path;
        bool opens;
    };
    fs::create_directories(dir_ / "folder");
    ::mkfifo((dir_ / "pipe").c_str(), 0600);
    const Case cases[] = {
        {"a picture", Make("photo.png", "\x89PNG...."), true},
        {"a document with blanks and hanzi", Make("讲义 第一课.pdf", "%PDF-1.4"), true},
        {"a relative path", "photo.png", false},
        {"executable", Make("tool.png", "data", fs::perms(0755)), false},
        {"a desktop entry", Make("run.desktop", "[Desktop Entry]\nExec=x"), false},
        {"a desktop entry under another name", Make("notes.txt", "  [Desktop Entry]\nExec=x"), false},
        {"a script", Make("notes2.txt", "#!/bin/sh\necho"), false},
        {"a program", Make("data.bin", std::string("\x7F" "ELF\x02\x01", 6)), false},
        {"a Windows program", Make("setup.dat", "MZ\x90"), false},
        {"a script behind a blank", Make("notes3.txt", " \t#!/bin/sh\necho"), false},
        {"a desktop entry after a byte-order mark", Make("notes4.txt", "\xEF\xBB\xBF[Desktop Entry]\nExec=x"), false},
        {"a folder", (dir_ / "folder").string(), false},
        {"a pipe", (dir_ / "pipe").string(), false},
        {"missing", (dir_ / "none.png").string(), false},
        {"a newline in the name", Make("a\nb.png", "x"), false},
    };
    for (const Case& c : cases) {
        opened.clear();
        EXPECT_EQ(MayOpenInOtherProgram(c.path), c.opens) << c.name;
        EXPECT_EQ(OpenInDefaultProgram(c.path), c.opens) << c.name;
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.name;
        if (c.opens && !opened.empty()) {
            EXPECT_EQ(opened[0], c.path) << c.name;
        }
    }
}

// The real start: xdg-open found on the search path gets the path as its one
// argument, and nothing in the name is read as a command.
TEST_F(FileOpenerTest, TheDefaultProgramGetsThePathAsItsOneArgument)
{
    const fs::path bin = dir_ / "bin";
    fs::create_directories(bin);
    const fs::path heard = dir_ / "heard";
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\n"
                                       "printf '%s\\n' \"$#\" \"$1\" > '" + heard.string() + ".part'\n"
                                       "mv '" + heard.string() + ".part' '" + heard.string() + "'\n";
    fs::permissions(bin / "xdg-open", fs::perms(0755));
    const std::string path = Make("$(touch pwned); `touch pwned2` x.png", "\x89PNG");
    const char* oldPath = std::getenv("PATH");
    const std::string saved = oldPath ? oldPath : "";
    ::setenv("PATH", (bin.string() + ":" + saved).c_str(), 1);
    SetDefaultProgramOpener({});
    const bool started = OpenInDefaultProgram(path);
    ::setenv("PATH", saved.c_str(), 1);
    ASSERT_TRUE(started);
    for (int i = 0; i < 500 && !fs::exists(heard); ++i)
        ::usleep(10000);
    ReapDefaultProgramOpeners();
    std::ifstream in(heard);
    std::string count, argument;
    std::getline(in, count);
    std::getline(in, argument);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(argument, path);
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(dir_ / "pwned"));
    EXPECT_FALSE(fs::exists("pwned2"));
}

TEST_F(FileOpenerTest, FilesAreReadWholeWithinTheLimit)
{
    std::vector<uint8_t> bytes;
    EXPECT_EQ(ReadWholeFile(Make("a.bin", "abcdef"), 6, bytes), FileReadResult::ok);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{'a', 'b', 'c', 'd', 'e', 'f'}));
    EXPECT_EQ(ReadWholeFile(Make("b.bin", "abcdefg"), 6, bytes), FileReadResult::tooLarge);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(ReadWholeFile((dir_ / "none").string(), 6, bytes), FileReadResult::missing);
    fs::create_directories(dir_ / "sub");
    EXPECT_EQ(ReadWholeFile((dir_ / "sub").string(), 6, bytes), FileReadResult::notRegular);
    // A pipe with no writer would hold a blocking read for ever.
    ::mkfifo((dir_ / "pipe").c_str(), 0600);
    EXPECT_EQ(ReadWholeFile((dir_ / "pipe").string(), 6, bytes), FileReadResult::notRegular);
}

TEST_F(FileOpenerTest, PrivateCopiesAreOnlyTheUsersAndGoWithTheirFolder)
{
    const std::optional<std::string> folder = PrivateFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(ModeOf(*folder), 0700u);
    const std::optional<std::string> sub = NewPrivateSubfolder();
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->rfind(*folder + "/", 0), 0u);
    EXPECT_EQ(ModeOf(*sub), 0700u);
    const std::string copy = *sub + "/" + SafeFileName("picture.png");
    ASSERT_TRUE(WritePrivateFile(copy, {1, 2, 3}));
    EXPECT_EQ(ModeOf(copy), 0600u);
    // Never over a file that is there, nor through a link planted in its place.
    EXPECT_FALSE(WritePrivateFile(copy, {4}));
    const std::string planted = *sub + "/planted.png";
    fs::create_symlink(dir_ / "victim", planted);
    EXPECT_FALSE(WritePrivateFile(planted, {4}));
    EXPECT_FALSE(fs::exists(dir_ / "victim"));
    // Only what lies inside the private folder is ever removed.
    RemovePrivateSubfolder(dir_.string());
    EXPECT_TRUE(fs::exists(dir_));
    RemovePrivateSubfolder(*sub);
    EXPECT_FALSE(fs::exists(*sub));
    RemovePrivateFolder();
    EXPECT_FALSE(fs::exists(*folder));
}

TEST_F(FileOpenerTest, NamesForThePrivateFolderKeepOnlyTheirLastPart)
{
    const struct {
        const char* given;
        const char* safe;
    } cases[] = {
        {"photo.png", "photo.png"},
        {"../../etc/passwd", "passwd"},
        {"C:\\DOCS\\LETTER.DOC", "LETTER.DOC"},
        {"-rf.png", "rf.png"},
        {".hidden", "hidden"},
        {"a\tb.png", "a_b.png"},
        {"", "document"},
        {"...", "document"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafeFileName(c.given), c.safe) << c.given;
    const std::string longName = std::string(300, 'x') + ".jpeg";
    const std::string cut = SafeFileName(longName);
    EXPECT_LE(cut.size(), 200u);
    EXPECT_EQ(FileExtension(cut), ".jpeg");
    EXPECT_EQ(FileExtension("archive.tar.gz"), ".gz");
    EXPECT_EQ(FileExtension(".profile"), "");
    EXPECT_EQ(LastPathPart("/a/b/c.txt"), "c.txt");
}

} // namespace
} // namespace vistrel
