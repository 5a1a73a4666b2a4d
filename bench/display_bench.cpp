// The cost of drawing: one full frame of the draw list, and a full-screen pack
// picture decoded and brought to the renderer. Runs headless on SDL's
// offscreen driver and software renderer unless a driver is named.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "benchDisplay.h"
#include "display.h"
#include "drawList.h"
#include "drawText.h"
#include "memory.h"
#include "packImage.h"
#include "plat_clock.h"
#include "texture.h"

namespace {

constexpr double kFrameBudgetMs = 1000.0 / 30.0;

double ThreadCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The mean wall time of one iteration as a percentage of the 33.3 ms frame,
// and the same of the thread's processor time, which a busy machine disturbs
// less (the software renderer draws on the calling thread).
void ReportBudgetShare(benchmark::State& state, int64_t start, double cpuStart)
{
    const double ms = double(PlatPerfCounter() - start) * 1000.0 / double(PlatPerfFrequency());
    const double n = double(state.iterations());
    state.counters["frame_budget_%"] = n > 0 ? 100.0 * ms / n / kFrameBudgetMs : 0.0;
    state.counters["frame_budget_cpu_%"] = n > 0 ? 100.0 * (ThreadCpuMs() - cpuStart) / n / kFrameBudgetMs : 0.0;
}

// A picture of w x h with a few hundred colours and an alpha plane, as the
// screens' backgrounds and frames are.
std::vector<uint8_t> Picture(int w, int h, bool alpha)
{
    PackPicture p;
    p.width = uint32_t(w);
    p.height = uint32_t(h);
    for (int i = 0; i < 256; ++i) {
        p.palette[4 * i] = uint8_t(i);
        p.palette[4 * i + 1] = uint8_t(255 - i);
        p.palette[4 * i + 2] = uint8_t(i * 7);
    }
    p.index.resize(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.index[size_t(y) * w + x] = uint8_t((x / 3 + y / 5) & 0xFF);
    if (alpha) {
        p.alpha.resize(size_t(w) * h);
        for (size_t i = 0; i < p.alpha.size(); ++i) p.alpha[i] = uint8_t(i % 7 ? 255 : 128);
    }
    std::vector<uint8_t> out;
    PackImageEncode(p, 128, out);
    return out;
}

// What the full frame draws, apart: the renderer's calls and fill differ by
// kind, and the sum of the parts shows which one the frame waits on.
enum FramePart {
    PART_PLAIN_SPRITES = 1,
    PART_ALPHA_SPRITES = 2,
    PART_TRANSFORMED_SPRITES = 4,
    PART_TEXTS = 8,
    PART_FADE = 16,
    PART_ALL = 31,
};

void DrawFrames(benchmark::State& state, int parts)
{
    BenchDisplay display;
    const std::vector<uint8_t> small = Picture(48, 48, true), card = Picture(70, 98, false);
    CPackTexture smallTex, cardTex;
    smallTex.Create(small.data(), uint32_t(small.size()));
    cardTex.Create(card.data(), uint32_t(card.size()));
    std::vector<SPRITEDRAW> sprites(768);
    for (size_t i = 0; i < sprites.size(); ++i) {
        SPRITEDRAW& s = sprites[i];
        s = {};
        s.x = int(i * 37 % 740);
        s.y = int(i * 53 % 540);
        s.priority = int(600 + i % 97);
        s.pTexture = i % 3 ? &smallTex : &cardTex;
        s.flags = i % 5 == 0 ? SPRFLAG_ALPHA : i % 7 == 0 ? SPRFLAG_TRANSFORM : 0;
        s.alpha = 0.5f;
        s.scale = 1.25f;
        s.rotZ = 0.3f;
    }
    std::vector<SPRITEDRAW*> drawn;
    for (SPRITEDRAW& s : sprites) {
        const int part = (s.flags & SPRFLAG_ALPHA)       ? PART_ALPHA_SPRITES
                         : (s.flags & SPRFLAG_TRANSFORM) ? PART_TRANSFORMED_SPRITES
                                                         : PART_PLAIN_SPRITES;
        if (parts & part) drawn.push_back(&s);
    }
    std::vector<TEXTDRAW> texts(parts & PART_TEXTS ? 256 : 0);
    for (size_t i = 0; i < texts.size(); ++i) {
        TEXTDRAW& t = texts[i];
        t = {};
        t.x = int(i * 29 % 700);
        t.y = int(i * 17 % 580);
        t.priority = int(650 + i % 50);
        t.color = 0xFFFFFF;
        snprintf(t.text, sizeof t.text, "カード %zu 枚目", i % 64);
        t.fontSize = i % 2 ? 15 : 20;
        t.fontType = int(i % 2);
    }
    g_Fade.Start(FADE_OUT, FADE_STEP_SCREEN / 100);
    const int64_t start = PlatPerfCounter();
    const double cpuStart = ThreadCpuMs();
    for (auto _ : state) {
        TextCacheClearMarks();
        DrawListClear();
        for (SPRITEDRAW* s : drawn) DrawListPushSprite(s);
        for (TEXTDRAW& t : texts) DrawListPushText(&t);
        if (parts & PART_FADE) g_Fade.Exec();
        DrawListFlush(0);
        TextCachePurge();
        DspPresent();
        if (g_Fade.GetState() == FADE_IDLE) g_Fade.Start(FADE_OUT, FADE_STEP_SCREEN / 100);
    }
    ReportBudgetShare(state, start, cpuStart);
}

void BM_FullFrame(benchmark::State& state) { DrawFrames(state, PART_ALL); }
BENCHMARK(BM_FullFrame)->Unit(benchmark::kMillisecond);

// 0 is the cleared and presented frame alone.
void BM_FullFramePart(benchmark::State& state)
{
    static const char* const kNames[] = {"clear and present", "526 plain sprites", "154 sprites at half alpha",
                                         "88 turned and scaled sprites", "256 texts", "the fade"};
    const int part = int(state.range(0));
    state.SetLabel(kNames[part]);
    DrawFrames(state, part ? 1 << (part - 1) : 0);
}
BENCHMARK(BM_FullFramePart)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

void BM_DecodeAndUploadFullScreenPicture(benchmark::State& state)
{
    BenchDisplay display;
    const std::vector<uint8_t> block = Picture(800, 600, state.range(0) != 0);
    const int64_t start = PlatPerfCounter();
    const double cpuStart = ThreadCpuMs();
    for (auto _ : state) {
        CPackTexture tex;
        tex.Create(block.data(), uint32_t(block.size()));
        SPRITEDRAW s = {};
        s.pTexture = &tex;
        tex.Draw(&s);  // brings the tiles to the renderer
    }
    ReportBudgetShare(state, start, cpuStart);
}
BENCHMARK(BM_DecodeAndUploadFullScreenPicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
