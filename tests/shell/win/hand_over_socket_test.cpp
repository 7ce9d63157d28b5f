// The socket by which a second start hands its file over, with the real
// program: where it lies, whom it talks to, and that quiet peers and a
// shortage of descriptors cannot stop it for good.
#include <QAbstractButton>
#include <QTimer>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "shell/win/instance_socket.h"
#include "shell/win/message_dialog.h"
#include "tests/shell/win/frame_test_support.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

using namespace testing_frame;
namespace fs = std::filesystem;

// A plain client of the socket that sends nothing; -1 when it cannot connect.
int QuietPeer(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void PumpFor(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

class HandOverSocketTest : public RealFrameTest {
protected:
    void SetUp() override
    {
        RealFrameTest::SetUp();
        runtime_ = dir_ / "run";
        fs::create_directories(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        setenv("TMPDIR", dir_.c_str(), 1);
    }
    void TearDown() override
    {
        RealFrameTest::TearDown();
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("TMPDIR");
    }
    // A second start with the file, answering No (hand it over).
    bool SecondStart(const std::string& file)
    {
        MessageBoxService* firstsBox = InstallMessageBox(nullptr);
        MainApplication second({"vistrel", file});
        AnswerModal(MessageBoxDialog::ButtonName(idNo));
        const bool handed = second.HandOverToRunningInstance();
        InstallMessageBox(firstsBox);
        return handed;
    }
    std::vector<std::string> Titles() const
    {
        std::vector<std::string> t;
        for (DocWindow* w : app_->Frame()->Documents())
            t.push_back(GbkToUtf8(w->Title()));
        return t;
    }
    // The new drawing of the start, saved under these names in the test's folder.
    void SaveDrawingAs(std::initializer_list<const char*> names)
    {
        DravelWindow* w = app_->Frame()->ActiveDravelWindow();
        ASSERT_TRUE(w);
        chosenName = PathOf("saved.qdv");
        w->Pane()->MakeCurrent();
        w->Command(24334, false);
        Pump();
        for (const char* name : names)
            fs::copy_file(chosenName, PathOf(name));
    }
    bool Opened(const std::string& title)
    {
        for (int i = 0; i < 200; ++i) {
            for (const std::string& t : Titles())
                if (t == title)
                    return true;
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return false;
    }
    fs::path runtime_;
};

// The socket lies in the user's runtime folder when it has a private one,
// else in a folder of the user's own in the temporary folder; a folder of
// that name that others may enter, or another user's, is never used.
TEST_F(HandOverSocketTest, TheSocketLiesInAFolderOnlyTheUserMayEnter)
{
    Start();
    const QString path = MainApplication::InstanceServerName();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(fs::path(path.toStdString()).parent_path(), runtime_);
    struct stat st{};
    ASSERT_EQ(::lstat(path.toStdString().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));

    const std::string own = (dir_ / ("vistrel-" + std::to_string(::getuid()))).string();
    struct Case {
        const char* what;
        fs::perms runtimeMode;   // of the runtime folder
        int ownFolderMode;       // -1: no folder there beforehand
        bool found;
        std::string folder;
    };
    const Case cases[] = {
        {"runtime folder others may read", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec, -1,
         true, own},
        {"own folder made before, private", fs::perms::owner_all | fs::perms::others_all, 0700, true, own},
        {"own folder that everybody may write", fs::perms::owner_all | fs::perms::others_all, 0777, false, ""},
        {"own folder that the group may enter", fs::perms::owner_all | fs::perms::others_all, 0710, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::permissions(runtime_, c.runtimeMode, fs::perm_options::replace);
        fs::remove_all(own);
        if (c.ownFolderMode >= 0) {
            ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
            ASSERT_EQ(::chmod(own.c_str(), static_cast<mode_t>(c.ownFolderMode)), 0);
        }
        const std::optional<QString> found = InstanceSocketPath("name");
        ASSERT_EQ(found.has_value(), c.found);
        if (found) {
            EXPECT_EQ(fs::path(found->toStdString()).parent_path(), c.folder);
            ASSERT_EQ(::lstat(c.folder.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0700u);
        }
    }
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    // No link stands in for the folder.
    fs::remove_all(own);
    fs::create_directory_symlink(runtime_, own);
    fs::permissions(runtime_, fs::perms::owner_all | fs::perms::others_all, fs::perm_options::replace);
    EXPECT_FALSE(InstanceSocketPath("name"));
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
}

// A program of another user listening under the name hears nothing of the
// file: the second start runs a copy of its own instead.
TEST_F(HandOverSocketTest, ASecondStartHandsNothingToAnotherUsersSocket)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs to become another user";
    const std::string path = InstanceSocketPath(QString::fromLocal8Bit(std::getenv("VISTREL_INSTANCE_NAME")))
                                 ->toStdString();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        // Bound by root in root's folder, listening as nobody: the peer's
        // credentials are the listener's.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::chmod(path.c_str(), 0777) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0 || ::listen(fd, 4) != 0)
            ::_exit(2);
        (void)!::write(ready[1], "r", 1);
        std::string got;
        for (int peers = 0; peers < 2; ++peers) {
            const int c = ::accept(fd, nullptr, nullptr);
            if (c < 0)
                break;
            char buffer[512];
            ssize_t n = 0;
            while ((n = ::read(c, buffer, sizeof buffer)) > 0)
                got.append(buffer, static_cast<size_t>(n));
            ::close(c);
        }
        ::_exit(got.empty() ? 0 : 1);
    }
    ::close(ready[1]);
    char r = 0;
    ASSERT_EQ(::read(ready[0], &r, 1), 1);
    ::close(ready[0]);
    std::ofstream(PathOf("secret.qdv"), std::ios::binary) << "QDVk";
    MainApplication second({"vistrel", PathOf("secret.qdv")});
    // Were the question asked, No would hand the file over.
    bool asked = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget())
            if (auto* no = w->findChild<QAbstractButton*>(MessageBoxDialog::ButtonName(idNo))) {
                asked = true;
                no->click();
            }
    });
    answer.start(5);
    EXPECT_FALSE(second.HandOverToRunningInstance());
    answer.stop();
    EXPECT_FALSE(asked);
    ::kill(other, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    // Ended while waiting: it heard nothing. An exit of 1 means it heard the path.
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
}

// Peers that connect and say nothing are held a few at a time and let go;
// a real hand-over still comes through, even when they used up the
// descriptors that the program may have and the window library closed the
// socket.
TEST_F(HandOverSocketTest, QuietPeersAndTooFewDescriptorsDoNotStopTheHandOver)
{
    MainFrame* frame = Start();
    test::RecordingMessageBox box;
    ASSERT_TRUE(frame->HandOver());
    const std::string path = MainApplication::InstanceServerName().toStdString();
    ASSERT_TRUE(frame->HandOver()->IsListening()) << path;
    SaveDrawingAs({"first.qdv", "second.qdv"});

    // Many quiet peers: at most a few are held.
    std::vector<int> quiet;
    for (int i = 0; i < 60; ++i) {
        const int fd = QuietPeer(path);
        ASSERT_GE(fd, 0) << i;
        quiet.push_back(fd);
        if (i % 10 == 9)
            PumpFor(20);
    }
    PumpFor(50);
    EXPECT_LE(frame->HandOver()->PendingPeers(), HandOverListener::kMostPendingPeers);
    EXPECT_TRUE(SecondStart(PathOf("first.qdv")));
    EXPECT_TRUE(Opened("First.qdv"));

    // No descriptor left when the next peers come: the library gives up the
    // socket. With descriptors again, the program listens again.
    struct rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const struct rlimit before = limit;
    for (int i = 0; i < 4; ++i) {
        const int fd = QuietPeer(path);
        ASSERT_GE(fd, 0);
        quiet.push_back(fd);
    }
    int highest = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd"))
        highest = std::max(highest, std::atoi(entry.path().filename().c_str()));
    limit.rlim_cur = static_cast<rlim_t>(highest + 1);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    std::vector<int> holes;   // descriptors closed below the highest
    for (int fd; (fd = ::dup(0)) >= 0;)
        holes.push_back(fd);
    PumpFor(100);
    for (int fd : holes)
        ::close(fd);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
    for (int fd : quiet)
        ::close(fd);
    // It tries again about once a second.
    for (int i = 0; i < 100 && !frame->HandOver()->IsListening(); ++i)
        PumpFor(50);
    EXPECT_TRUE(frame->HandOver()->IsListening());
    EXPECT_TRUE(SecondStart(PathOf("second.qdv")));
    EXPECT_TRUE(Opened("Second.qdv"));
}

} // namespace
} // namespace vistrel
