// The form toolkit's share of a frame: about 400 objects over 12 forms, the
// pointer on a button, through the dispatch, the lighting and the draw
// traversal, then with the draw list flushed too. Pictures come from the
// sample data's pack 00 beside this build. Also counts the allocations a
// frame makes: the hit tests and the controls' drawing make none.
// The counting operator new below hands out malloc blocks that its delete
// frees; the compiler cannot see that they belong together.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "BcbDfmDesktop.h"
#include "bcbLoader.h"
#include "benchDisplay.h"
#include "drawList.h"
#include "drawText.h"
#include "input.h"
#include "pack.h"
#include "plat_clock.h"
#include "plat_file.h"
#include "plat_input.h"
#include "texMng.h"

namespace {

std::atomic<long> g_nAllocs {0};

constexpr double kFrameBudgetMs = 1000.0 / 30.0;
constexpr int kForms = 12;

std::string Obj(const std::string& name, const char* cls, int l, int t, int w, int h, const std::string& body)
{
    return "object " + name + ": " + cls + "\n Left = " + std::to_string(l) + "\n Top = " + std::to_string(t) +
           "\n Width = " + std::to_string(w) + "\n Height = " + std::to_string(h) + "\n" + body;
}

// 1 + 8 panels + 16 buttons + 8 labels = 33 objects a form.
std::string FormText(int n)
{
    std::string f = Obj("Bench" + std::to_string(n), "TForm", n * 8, n * 6, 360, 300, " Position = poDesigned\n");
    for (int i = 0; i < 8; ++i)
        f += Obj("PNL_" + std::to_string(i), "TGrPanel", (i % 4) * 90, (i / 4) * 100, 70, 100,
                 " NameGr = 'cardbgsmall.bmp'\nend\n");
    for (int i = 0; i < 16; ++i)
        f += Obj("BTN_" + std::to_string(i), "TGrSButton", (i % 4) * 90, 200 + (i / 4) * 26, 64, 24,
                 " NameNormalGr = 'win_ok.bmp'\n NameActiveGr = 'win_ok_on.bmp'\nend\n");
    for (int i = 0; i < 8; ++i)
        f += Obj("TXT_" + std::to_string(i), "TSimpleLabel", 4, 4 + i * 22, 300, 20,
                 " Caption = 'label " + std::to_string(i) + "'\nend\n");
    return f + "end\n";
}

PlatInputSnapshot g_Pointer = {};

struct FormBench {
    BenchDisplay display;
    bool ready = false;
    FormBench()
    {
        PlatSetProgramFolder((PlatExecutableFolder() + "/../game").c_str());
        if (!PackLoadHeaders()) return;
        g_pTexMng = new CTexMng;
        g_pDesktop = new CBcbDesktopDraw;
        g_pDesktop->Create("_desktop_", "_desktop_", 0, 0, 800, 600, 0, 0);
        for (int n = 0; n < kForms; ++n) {
            const std::string text = FormText(n);
            CBcbWin* root = nullptr;
            if (!BcbLoadDFMText(text.data(), text.size(), &root, nullptr)) return;
            g_pDesktop->AddChild(root, nullptr, nullptr, 1);
        }
        int next = 1;
        g_pDesktop->EnumObjByCB(
            [](CBcbWin* w, void* counter, void*) {
                if (w->AsDesktop()) return 1;
                w->SetId((*static_cast<int*>(counter))++);
                return 1;
            },
            &next, nullptr);
        // The last form's first button, drawn on top.
        g_Pointer.x = (kForms - 1) * 8 + 10;
        g_Pointer.y = (kForms - 1) * 6 + 210;
        PlatSetInputHook([](PlatInputSnapshot& out) { out = g_Pointer; });
        InputDevInit(nullptr);
        InputDevExec(nullptr);
        ready = true;
    }
    ~FormBench()
    {
        PlatSetInputHook(nullptr);
        delete g_pDesktop;
        g_pDesktop = nullptr;
        if (g_pTexMng) {
            g_pTexMng->Clear();
            delete g_pTexMng;
            g_pTexMng = nullptr;
        }
        PackRelease();
    }
    void Frame(bool flush)
    {
        TextCacheClearMarks();
        DrawListClear();
        ProcDesktopInput(g_pDesktop, 0, 1);
        PreDrawDesktop(g_pDesktop);
        g_pDesktop->Draw();
        if (flush) DrawListFlush(0);
        TextCachePurge();
    }
};

void Run(benchmark::State& state, bool flush)
{
    FormBench bench;
    if (!bench.ready) {
        state.SkipWithError("no sample data beside this build");
        return;
    }
    // The first frames load the pictures and make the text textures.
    for (int i = 0; i < 3; ++i) bench.Frame(flush);
    const long allocsBefore = g_nAllocs;
    const int64_t start = PlatPerfCounter();
    for (auto _ : state) bench.Frame(flush);
    const double ms = double(PlatPerfCounter() - start) * 1000.0 / double(PlatPerfFrequency());
    const double frames = double(state.iterations());
    state.counters["frame_budget_%"] = frames ? 100.0 * ms / frames / kFrameBudgetMs : 0.0;
    state.counters["allocs_per_frame"] = frames ? double(g_nAllocs - allocsBefore) / frames : 0.0;
    state.counters["draw_records"] = DrawListGetCount();
}

void BM_FormsInputLightAndDraw(benchmark::State& state) { Run(state, false); }
void BM_FormsWholeFrame(benchmark::State& state) { Run(state, true); }

// The hit tests and the draw traversal alone, which allocate nothing.
void BM_FormsHitTestAndDraw(benchmark::State& state)
{
    FormBench bench;
    if (!bench.ready) {
        state.SkipWithError("no sample data beside this build");
        return;
    }
    for (int i = 0; i < 3; ++i) bench.Frame(false);
    const long allocsBefore = g_nAllocs;
    for (auto _ : state) {
        CBcbWin* hit = nullptr;
        benchmark::DoNotOptimize(g_pDesktop->GetIDbyPos({g_Pointer.x, g_Pointer.y}, &hit));
        DrawListClear();
        g_pDesktop->Draw();
    }
    state.counters["allocs_per_frame"] =
        state.iterations() ? double(g_nAllocs - allocsBefore) / double(state.iterations()) : 0.0;
}

}  // namespace

void* operator new(size_t size)
{
    ++g_nAllocs;
    if (void* p = malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }

BENCHMARK(BM_FormsInputLightAndDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FormsWholeFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FormsHitTestAndDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
