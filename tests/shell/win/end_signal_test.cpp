// The program told to end by a signal, as at logout: a close that asks
// nothing, after which no private copy of an embedded document and no
// hand-over socket is left behind. The program runs in a child process:
// this test program started again for the disabled test below alone.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "model/messages.h"
#include "platform/file_opener.h"
#include "tests/shell/win/frame_test_support.h"

extern char** environ;

namespace vistrel {
namespace {

using namespace testing_frame;
namespace fs = std::filesystem;

constexpr const char* kReportVariable = "VISTREL_END_SIGNAL_REPORT";

std::vector<std::string> Lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The child: the program with a copy out, until a signal ends it. It
// writes where its copy and its socket lie, then runs the event loop.
class EndSignalChild : public RealFrameTest {};

TEST_F(EndSignalChild, DISABLED_RunsUntilASignalEndsIt)
{
    const char* report = std::getenv(kReportVariable);
    if (!report)
        GTEST_SKIP() << "started by the test of the signal only";
    MainFrame* frame = Start();
    ASSERT_TRUE(frame);
    // A document out with another program lies in a folder of the private folder.
    const std::optional<std::string> copy = NewPrivateSubfolder();
    ASSERT_TRUE(copy);
    ASSERT_TRUE(WritePrivateFile(*copy + "/photo.png", {0x89, 'P', 'N', 'G'}));
    MarkDravelModified(&frame->ActiveDravelWindow()->dravel);
    {
        std::ofstream out(std::string(report) + ".part");
        out << *PrivateFolder() << "\n" << MainApplication::InstanceServerName().toStdString() << "\n";
    }
    fs::rename(std::string(report) + ".part", report);
    EXPECT_EQ(QApplication::exec(), 0);
}

class EndSignalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("vistrel_end_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "run");
        fs::permissions(dir_ / "run", fs::perms::owner_all, fs::perm_options::replace);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(EndSignalTest, AnEndSignalLeavesNoPrivateCopyAndNoSocketBehind)
{
    const std::string report = (dir_ / "report").string();
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("XDG_RUNTIME_DIR=", 0) != 0 && entry.rfind(kReportVariable, 0) != 0)
            env.push_back(entry);
    }
    env.push_back("XDG_RUNTIME_DIR=" + (dir_ / "run").string());
    env.push_back(std::string(kReportVariable) + "=" + report);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=EndSignalChild.DISABLED_RunsUntilASignalEndsIt";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);

    // A generous wait for the child's start-up, not a measure of it.
    for (int i = 0; i < 1200 && !fs::exists(report); ++i) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            FAIL() << "the child ended before it was ready";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::vector<std::string> lines = Lines(report);
    ASSERT_EQ(lines.size(), 2u);
    const std::string privateFolder = lines[0], socket = lines[1];
    EXPECT_TRUE(fs::exists(privateFolder));
    struct stat st{};
    ASSERT_EQ(::lstat(socket.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));

    ASSERT_EQ(::kill(child, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    EXPECT_FALSE(fs::exists(privateFolder));
    EXPECT_NE(::lstat(socket.c_str(), &st), 0);
}

} // namespace
} // namespace vistrel
