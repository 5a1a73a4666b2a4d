// Start-up: the game from exec to its first presented frame, beside the
// minimal program (startup_minimal: the window, the display and one frame on
// the same platform layer), each started afresh per iteration. Prints the
// ratio of the times and the difference of the peak memories, in a window
// and in full screen: the game takes its screen mode from its save file, and
// under a virtual X server without a window manager the switch to full screen
// waits out its own time-out, so each mode is set for both programs. Needs a
// display (bench/startup.sh runs it under Xvfb); ORV_GAME_DIR names the
// game's folder (default the game's build folder). The game runs in a
// program folder of its own, so the game's own save file is left alone.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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
    return dir ? std::string(dir) + "/" : BenchDir() + "../game/";
}

// Runs the program with the first-present hook; false when it ends otherwise.
std::string MarkFile() { return "/tmp/orv_first_present_" + std::to_string(getpid()); }

std::string RuntimeFolder() { return MarkFile() + "_run"; }

bool StartOnce(const std::vector<std::string>& command, Start& start)
{
    const std::string mark = MarkFile();
    const std::string runtime = RuntimeFolder();
    mkdir(runtime.c_str(), 0700);
    unlink(mark.c_str());
    std::vector<char*> argv;
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const int64_t begin = NowNs();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("LD_PRELOAD", (BenchDir() + "liborv_first_present.so").c_str(), 1);
        setenv("ORV_FIRST_PRESENT_FILE", mark.c_str(), 1);
        // A lock of its own, so that a game running beside it does not stop it.
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return false;
    std::ifstream in(mark);
    long long presented = 0;
    if (!(in >> presented)) return false;
    unlink(mark.c_str());
    start.ms = double(presented - begin) / 1e6;
    start.peakMiB = double(usage.ru_maxrss) / 1024.0;
    return true;
}

// The game's data folders, linked into a folder where its save, settings and
// log are its own; empty when it cannot be made.
std::string ProgramFolder()
{
    static std::string folder;
    if (!folder.empty()) return folder;
    std::string made = "/tmp/orv_startup_" + std::to_string(getpid());
    if (mkdir(made.c_str(), 0700) != 0) return folder;
    DIR* dir = opendir(GameDir().c_str());
    if (!dir) return folder;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || name == "save.dat" || name.find(".log") != std::string::npos ||
            name.find(".ini") != std::string::npos)
            continue;
        symlink((GameDir() + name).c_str(), (made + "/" + name).c_str());
    }
    closedir(dir);
    folder = made;
    return folder;
}

// The second field of the save file's options chunk is the full-screen flag.
bool SetSavedScreenMode(const std::string& folder, bool fullScreen)
{
    const std::string path = folder + "/save.dat";
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> run((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    for (size_t at = 0; at + 8 <= run.size();) {
        const uint32_t size = run[at + 4] | run[at + 5] << 8 | run[at + 6] << 16 | uint32_t(run[at + 7]) << 24;
        if (size > run.size() - at - 8) return false;
        if (std::string(run.begin() + at, run.begin() + at + 4) == "OPT " && size >= 8) {
            run[at + 12] = fullScreen ? 1 : 0;
            run[at + 13] = run[at + 14] = run[at + 15] = 0;
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(run.data()), std::streamsize(run.size()));
            return bool(out);
        }
        at += 8 + size;
    }
    return false;
}

// A folder of files and links, with them.
void RemoveFolder(const std::string& folder)
{
    DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") unlink((folder + "/" + name).c_str());
    }
    closedir(dir);
    rmdir(folder.c_str());
}

std::vector<std::string> GameCommand() { return {GameDir() + "orvinta", "/path", ProgramFolder()}; }

// A first start makes the save file, which later starts only read.
bool PrepareGame(bool fullScreen)
{
    if (ProgramFolder().empty()) return false;
    Start first;
    if (access((ProgramFolder() + "/save.dat").c_str(), F_OK) != 0 && !StartOnce(GameCommand(), first)) return false;
    return SetSavedScreenMode(ProgramFolder(), fullScreen);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Pair {
    Start game, minimal;
};
Pair g_Window, g_FullScreen;

// Each iteration starts the minimal program and then the game, so a change of
// the machine's load falls on both; the medians are kept.
void Measure(benchmark::State& state, bool fullScreen, Pair& figures)
{
    if (!PrepareGame(fullScreen)) {
        state.SkipWithError("no program folder for the game");
        return;
    }
    const std::vector<std::string> minimal = {BenchDir() + "startup_minimal", fullScreen ? "--full-screen" : "--window"};
    std::vector<double> gameMs, minimalMs;
    double gamePeak = 0, minimalPeak = 0;
    for (auto _ : state) {
        Start m, g;
        if (!StartOnce(minimal, m) || !StartOnce(GameCommand(), g)) {
            state.SkipWithError("a program ended before its first frame");
            return;
        }
        minimalMs.push_back(m.ms);
        gameMs.push_back(g.ms);
        minimalPeak = std::max(minimalPeak, m.peakMiB);
        gamePeak = std::max(gamePeak, g.peakMiB);
    }
    figures.game = {Median(gameMs), gamePeak};
    figures.minimal = {Median(minimalMs), minimalPeak};
    state.counters["game_ms"] = figures.game.ms;
    state.counters["minimal_ms"] = figures.minimal.ms;
    state.counters["ratio"] = figures.game.ms / figures.minimal.ms;
    state.counters["extra_MiB"] = gamePeak - minimalPeak;
}

void BM_StartInWindow(benchmark::State& state) { Measure(state, false, g_Window); }
BENCHMARK(BM_StartInWindow)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartFullScreen(benchmark::State& state) { Measure(state, true, g_FullScreen); }
BENCHMARK(BM_StartFullScreen)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();

void Report(const char* mode, const Pair& pair)
{
    const Start& game = pair.game;
    const Start& minimal = pair.minimal;
    if (minimal.ms <= 0 || game.ms <= 0) return;
    printf("\n%s, first presented frame (medians): game %.1f ms, minimal program %.1f ms: game / minimal %.2f (goal: at most 1.5)\n",
           mode, game.ms, minimal.ms, game.ms / minimal.ms);
    printf("%s, peak memory: game %.1f MiB, minimal program %.1f MiB: game - minimal %.1f MiB (goal: at most 32)\n",
           mode, game.peakMiB, minimal.peakMiB, game.peakMiB - minimal.peakMiB);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RemoveFolder(ProgramFolder());
    RemoveFolder(RuntimeFolder());
    Report("in a window", g_Window);
    Report("full screen", g_FullScreen);
    return 0;
}
