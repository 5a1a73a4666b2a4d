// The game at rest: started as a player starts it, then left alone while its
// frames run. Measures what the frame wait costs on top of the frames' own
// work: the process's processor time, minus the processor time of each
// frame's exec, draw and present, as a share of one core; and the intervals
// between presented frames. ORV_REST_SECONDS sets the length (default 30);
// ORV_GAME_DIR the program folder (default the game's build folder). Run by
// bench/rest.sh, under Xvfb where it is installed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "app.h"
#include "plat_clock.h"
#include "plat_file.h"
#include "plat_window.h"
#include "syncThread.h"
#include "taskList.h"

namespace {

double CpuSeconds(clockid_t clock)
{
    timespec ts {};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double WallSeconds() { return double(PlatPerfCounter()) / double(PlatPerfFrequency()); }

struct RestFigures {
    double seconds = 0;
    double processCpu = 0;  // seconds of processor time, all threads
    double frameWork = 0;   // the main thread's processor time in exec, draw and present
    double waitCpu = 0;     // the main thread's processor time in the frame wait and the tick's sleep
    double mainCpu = 0;     // the main thread's processor time in all
    std::vector<double> intervals;  // milliseconds between presents
};

double Percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// The message loop and the idle tick of the game, with each step of the tick
// timed: the same calls in the same order as AppRunLoop and AppIdle make.
RestFigures RunAtRest(double seconds)
{
    RestFigures f;
    const double cpu0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double main0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double start = WallSeconds();
    double lastPresent = 0;
    PlatMsg msg {};
    while (WallSeconds() - start < seconds) {
        if (PlatPeekMessage(msg)) {
            if (msg.message == WM_QUIT) break;
            PlatDispatchMessage(msg);
            continue;
        }
        const double t0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        TaskExecAll(0);
        SyncThExec();
        const int drawn = AppRender();
        const double t1 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        f.frameWork += t1 - t0;
        if (drawn == 1) {
            g_FrameTimer.Wait();
            const double t2 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            f.waitCpu += t2 - t1;
            AppPresent();
            const double presented = WallSeconds();
            f.frameWork += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - t2;
            if (lastPresent > 0) f.intervals.push_back((presented - lastPresent) * 1000.0);
            lastPresent = presented;
        }
        const double t3 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        PlatSleep(1);
        f.waitCpu += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - t3;
    }
    f.seconds = WallSeconds() - start;
    f.processCpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    f.mainCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - main0;
    return f;
}

void BM_Rest(benchmark::State& state)
{
    const char* secondsText = getenv("ORV_REST_SECONDS");
    const double seconds = secondsText ? atof(secondsText) : 30.0;
    const char* dirText = getenv("ORV_GAME_DIR");
    const std::string dir = dirText ? dirText : PlatExecutableFolder() + "/../game";
    const char* argv[] = {"orvinta", "/path", dir.c_str()};
    AppSetBasePath(3, argv);
    if (!AppInitSystem() || !AppCreateWindow() || !AppInitGame()) {
        state.SkipWithError("the game did not start");
        return;
    }
    RestFigures f;
    for (auto _ : state) f = RunAtRest(seconds);
    AppExit(APPMSG_NORMAL_END);
    PlatWindowSystemQuit();

    const double core = 100.0 / f.seconds;
    state.counters["process_core_%"] = f.processCpu * core;
    state.counters["frame_work_core_%"] = f.frameWork * core;
    state.counters["wait_core_%"] = (f.processCpu - f.frameWork) * core;
    state.counters["wait_main_thread_core_%"] = f.waitCpu * core;
    state.counters["other_threads_core_%"] = (f.processCpu - f.mainCpu) * core;
    state.counters["frames"] = double(f.intervals.size() + 1);
    state.counters["interval_median_ms"] = Percentile(f.intervals, 0.5);
    state.counters["interval_p99_ms"] = Percentile(f.intervals, 0.99);
    printf("\nat rest for %.1f s, %zu frames: frame interval median %.2f ms, p99 %.2f ms (period %.2f ms)\n"
           "process %.2f %% of a core, frames' own work %.2f %%: the wait adds %.2f %% of a core (goal: at most 1 %%);\n"
           "of it the main thread in the wait and the tick's sleep %.2f %%, other threads (the renderer's, the sound's) %.2f %%\n",
           f.seconds, f.intervals.size() + 1, Percentile(f.intervals, 0.5), Percentile(f.intervals, 0.99),
           1000.0 / 30.0, f.processCpu * core, f.frameWork * core, (f.processCpu - f.frameWork) * core,
           f.waitCpu * core, (f.processCpu - f.mainCpu) * core);
}
BENCHMARK(BM_Rest)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
