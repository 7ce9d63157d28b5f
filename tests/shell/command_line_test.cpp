// The file a second start hands over, and what the running copy accepts
// from the peer on its socket.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "shell/command_line.h"

namespace vistrel {
namespace {

TEST(HandOverTest, TheHandedFileIsNamedFromThisProcesssFolder)
{
    // Relative names are joined to the current folder of the process that hands them over. The
    // value after -P belongs to that option, so x.ini is not taken for the drawing. With options
    // alone there is no file to name.
    const std::filesystem::path here = std::filesystem::current_path();
    EXPECT_EQ(HandOverFileName({"v", "a.qdv"}).value(), (here / "a.qdv").string());
    EXPECT_EQ(HandOverFileName({"v", "-P", "x.ini", "sub/b.qds"}).value(), (here / "sub/b.qds").string());
    EXPECT_EQ(HandOverFileName({"v", "/home/ann/p.qdv"}).value(), "/home/ann/p.qdv");
    EXPECT_EQ(HandOverFileName({"v", "-x"}), std::nullopt);
}

TEST(HandOverTest, OnlyAnAbsolutePathToAFileIsAccepted)
{
    // The process id keeps runs at the same time out of each other's folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vistrel_handover_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "图.qdv").string();
    std::ofstream(file) << "QDVk";
    const std::string pipe = (dir / "pipe.qdv").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    struct Case {
        std::string received;
        bool accepted;
    };
    // The explicit length 12 keeps the null character and what follows it in the string; without
    // it the name would end at /tmp/a. The long name is one character over kMaxHandedOverName
    // because of its leading slash. A path that does not exist passes, even when its folder is
    // missing, whereas an existing folder, pipe or device is refused.
    const Case cases[] = {
        {file, true},
        {(dir / "not-yet.qdv").string(), true},   // the open reports it missing
        {"", false},
        {"图.qdv", false},                        // relative: whose folder?
        {"./" + file, false},
        {file + "\n/etc/passwd", false},
        {std::string("/tmp/a\0b.qdv", 12), false},
        {"/" + std::string(kMaxHandedOverName, 'a'), false},
        {dir.string(), false},                     // a folder
        {pipe, false},                             // a pipe would never answer the first read
        {"/dev/zero", false},
        {(dir / "missing-folder" / "x.qdv").string(), true},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> accepted = AcceptHandedOverName(c.received);
        EXPECT_EQ(accepted.has_value(), c.accepted) << c.received.substr(0, 80);
        if (accepted) {
            // An accepted name comes back unchanged, not normalised.
            EXPECT_EQ(*accepted, c.received);
        }
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace vistrel
