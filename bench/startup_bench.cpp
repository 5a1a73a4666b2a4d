// Start-up: the game from exec to its first presented frame, beside the
// minimal program (startup_minimal: the window, the display and one frame on
// the same platform layer), each started afresh per iteration. Prints the
// ratio of the times and the difference of the peak memories. Needs a display
// (bench/startup.sh runs it under Xvfb); ORV_GAME_DIR names the game's
// folder (default the game's build folder).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "plat_file.h"

namespace {

struct Start {
    double ms = 0;      // exec to the end of the first present
    double peakMiB = 0;  // the process's peak resident memory
};

int64_t NowNs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::string BenchDir() { return PlatExecutableFolder() + "/"; }

std::string GameDir()
{
    const char* dir = getenv("ORV_GAME_DIR");
    return dir ? dir : BenchDir() + "../game/";
}

// Runs the program with the first-present hook; false when it ends otherwise.
bool StartOnce(const std::string& program, const std::string& folder, Start& start)
{
    const std::string mark = "/tmp/orv_first_present_" + std::to_string(getpid());
    const std::string runtime = mark + "_run";
    mkdir(runtime.c_str(), 0700);
    unlink(mark.c_str());
    const int64_t begin = NowNs();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("LD_PRELOAD", (BenchDir() + "liborv_first_present.so").c_str(), 1);
        setenv("ORV_FIRST_PRESENT_FILE", mark.c_str(), 1);
        // A lock of its own, so that a game running beside it does not stop it.
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        execl(program.c_str(), program.c_str(), "/path", folder.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return false;
    std::ifstream in(mark);
    long long presented = 0;
    if (!(in >> presented)) return false;
    unlink(mark.c_str());
    rmdir(runtime.c_str());
    start.ms = double(presented - begin) / 1e6;
    start.peakMiB = double(usage.ru_maxrss) / 1024.0;
    return true;
}

Start g_Minimal;
Start g_Game;

void Measure(benchmark::State& state, const std::string& program, Start& figures)
{
    double ms = 0, peak = 0;
    for (auto _ : state) {
        Start s;
        if (!StartOnce(program, GameDir(), s)) {
            state.SkipWithError(("no frame from " + program).c_str());
            return;
        }
        ms += s.ms;
        peak = std::max(peak, s.peakMiB);
    }
    figures.ms = ms / double(state.iterations());
    figures.peakMiB = peak;
    state.counters["first_present_ms"] = figures.ms;
    state.counters["peak_MiB"] = figures.peakMiB;
}

void BM_StartMinimal(benchmark::State& state) { Measure(state, BenchDir() + "startup_minimal", g_Minimal); }
BENCHMARK(BM_StartMinimal)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartGame(benchmark::State& state) { Measure(state, GameDir() + "orvinta", g_Game); }
BENCHMARK(BM_StartGame)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_Minimal.ms > 0 && g_Game.ms > 0) {
        printf("\nfirst presented frame: game %.1f ms, minimal program %.1f ms: game / minimal %.2f (goal: at most 1.5)\n",
               g_Game.ms, g_Minimal.ms, g_Game.ms / g_Minimal.ms);
        printf("peak memory: game %.1f MiB, minimal program %.1f MiB: game - minimal %.1f MiB (goal: at most 32)\n",
               g_Game.peakMiB, g_Minimal.peakMiB, g_Game.peakMiB - g_Minimal.peakMiB);
    }
    return 0;
}
