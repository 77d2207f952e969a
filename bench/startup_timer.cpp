// Start-up of Sirol on the demo instance against a bare Qt main window with a
// menu bar and a status bar: each program is started straight from here (no
// shell, no forked clock) and timed until it has exited, both closing as soon
// as their windows have been drawn. The two run alternately; the medians and
// their ratio are printed for warm starts (the instance and settings already there) and
// for first starts (a new instance folder and no settings).
//
//   bench_startup_timer <sirol> <bare window> [runs]
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double run(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        std::exit(1);
    }
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string makeTemp()
{
    char name[] = "/tmp/sirol-startup-XXXXXX";
    if (!mkdtemp(name)) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    return name;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <sirol> <bare window> [runs]\n", argv[0]);
        return 2;
    }
    const std::string sirol = argv[1], bare = argv[2];
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 15;
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string tmp = makeTemp();
    const std::string runtime = tmp + "/runtime";
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("XDG_DATA_HOME", (tmp + "/data").c_str(), 1);

    // Warm: one instance and one settings folder for every run.
    setenv("XDG_CONFIG_HOME", (tmp + "/config").c_str(), 1);
    const std::string instance = tmp + "/demo";
    const std::vector<std::string> warmSirol = {sirol, "--instance", instance, "--exit-after", "0"};
    run(warmSirol);  // creates the instance
    run({bare});
    std::vector<double> ours, theirs;
    for (int i = 0; i < runs; ++i) {
        ours.push_back(run(warmSirol));
        theirs.push_back(run({bare}));
    }
    const double warm = median(ours), warmBare = median(theirs);

    // First starts: a new instance folder and settings folder each time.
    ours.clear();
    theirs.clear();
    for (int i = 0; i < runs; ++i) {
        const std::string fresh = tmp + "/first" + std::to_string(i);
        setenv("XDG_CONFIG_HOME", (fresh + "/config").c_str(), 1);
        ours.push_back(run({sirol, "--instance", fresh + "/demo", "--exit-after", "0"}));
        theirs.push_back(run({bare}));
    }
    const double first = median(ours), firstBare = median(theirs);

    const std::string platform = getenv("QT_QPA_PLATFORM");
    const char* display = getenv("DISPLAY");
    if (platform == "xcb" && display)
        std::printf("platform: xcb, the X server on %s (windows mapped and drawn as a user sees them)\n", display);
    else
        std::printf("platform: %s (no display server: drawing into memory only)\n", platform.c_str());
    std::printf("baseline: a bare Qt main window with a menu bar and a status bar, closing once drawn\n");
    std::printf("measured: sirol --instance <folder> --exit-after 0 (main window and login dialog drawn, then closed)\n");
    std::printf("runs: %d of each, alternating; medians from start to exit\n\n", runs);
    std::printf("%-12s %10s %10s %7s %7s\n", "", "sirol ms", "bare ms", "ratio", "bound");
    std::printf("%-12s %10.1f %10.1f %7.2f %7.2f\n", "warm", warm, warmBare, warm / warmBare, 1.5);
    std::printf("%-12s %10.1f %10.1f %7.2f %7.2f\n", "first start", first, firstBare, first / firstBare, 2.5);
    std::error_code ignored;
    std::filesystem::remove_all(tmp, ignored);
    return 0;
}
