// Start-up to the first idle moment: the whole program (Qt, the application
// object, the frame, a five-object drawing opened from the command line), run
// as a new process each time, as a user starts it. The benchmark starts its
// own binary with --start-once, which runs what main() runs and quits as soon
// as the event loop first has nothing to do. Target: under 80 ms of wall time.
#include <benchmark/benchmark.h>

#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "model/dravel.h"
#include "model/drawing_writer.h"
#include "model/geo_object.h"
#include "model/object_list.h"
#include "model/type_tree.h"
#include "shell/win/application.h"

extern char** environ;

namespace {

using namespace vistrel;

std::string SelfPath()
{
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string Scratch()
{
    static const std::string dir = [] {
        std::string d = "/tmp/bench_startup_" + std::to_string(getpid());
        mkdir(d.c_str(), 0700);
        return d;
    }();
    return dir;
}

// Five free points, as a small lesson figure starts.
std::string FiveObjectDrawing()
{
    const std::string name = Scratch() + "/five.qdv";
    LoadTypeTable();
    Dravel d;
    InitDravel(d, 1);
    SelectCurrentDravel(&d);
    for (int i = 0; i < 5; ++i)
        AddObject(NewPoint(RealPoint{static_cast<float>(40 * i), static_cast<float>(30 * (i % 2))}, tiPoint, ckFree));
    SaveDravelFile(name.c_str());
    ClearDravel(d);
    SelectCurrentDravel(nullptr);
    return name;
}

// What main() does, quitting at the first idle moment.
int StartOnce(int argc, char** argv)
{
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName("Vistrel");
    std::vector<std::string> args(argv, argv + argc);
    args.erase(args.begin() + 1); // --start-once
    MainApplication program(args);
    if (!program.Start())
        return 1;
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    const int code = app.exec();
    program.Done();
    return code;
}

void BM_StartToIdle(benchmark::State& state)
{
    const std::string self = SelfPath();
    const std::string file = FiveObjectDrawing();
    const std::string home = "HOME=" + Scratch();
    const std::string instance = "VISTREL_INSTANCE_NAME=bench-startup-" + std::to_string(getpid());
    std::vector<std::string> env = {home, instance, "QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + Scratch()};
    for (char** e = environ; *e; ++e)
        if (!std::strncmp(*e, "PATH=", 5) || !std::strncmp(*e, "LANG=", 5))
            env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg0 = self, arg1 = "--start-once", arg2 = file;
    char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};

    rusage before {};
    getrusage(RUSAGE_CHILDREN, &before);
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
            state.SkipWithError("cannot start the program");
            return;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the program did not start cleanly");
            return;
        }
    }
    rusage after {};
    getrusage(RUSAGE_CHILDREN, &after);
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    const double cpu = ms(after.ru_utime) - ms(before.ru_utime) + ms(after.ru_stime) - ms(before.ru_stime);
    state.counters["child_cpu_ms"] = benchmark::Counter(cpu / static_cast<double>(state.iterations()));
    state.counters["child_max_rss_kb"] = static_cast<double>(after.ru_maxrss);
}
BENCHMARK(BM_StartToIdle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20)->Repetitions(3);

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && !std::strcmp(argv[1], "--start-once"))
        return StartOnce(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
