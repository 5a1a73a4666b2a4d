// One frame of a full match board on the sample data: 40 cards a side (five
// influence tops and six rule stacks with power cards, the human's hand open
// over nine cards, piles with their counters), a battle's two cards over the
// dimmed board, the guard question's menu with its highlight and the widest
// guide text. An iteration is what the frame loop does for a frame without
// its wait: the exec pass, the draw pass, the fade, the flush and the
// present. "frame_budget_%" is its share of the 33.3 ms frame, and
// "frame_budget_cpu_%" that of the thread's processor time, which a busy
// machine disturbs less (the software renderer draws on the calling
// thread); "records" the draw records the frame queued (the list takes
// 1,024), "copies_KiB" the memory of the pictures kept drawn as they are
// shown.
//
// board_bench --png=PATH also writes a frame of the scene as a PNG: the first
// one drawn after the screen's fade-in, the same whatever the benchmarks run.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <string>
#include <vector>

#include "Gloabel.h"
#include "benchGame.h"
#include "boardAction.h"
#include "boardState.h"
#include "deckTask.h"
#include "display.h"
#include "drawList.h"
#include "drawText.h"
#include "formWindow.h"
#include "input.h"
#include "memory.h"
#include "pack.h"
#include "plat_clock.h"
#include "plat_display.h"
#include "plat_file.h"
#include "plat_input.h"
#include "plat_window.h"
#include "startup.h"
#include "taskList.h"
#include "texMng.h"
#include "texture.h"

namespace {

constexpr double kFrameBudgetMs = 1000.0 / 30.0;
std::string g_PngPath;

// The pointer rests on the menu's first item.
void PointerOnMenu(PlatInputSnapshot& out)
{
    out = {};
    out.x = 330;
    out.y = 262;
}

int AnswerNothing(TASKDESC*, int32_t, void*, int32_t) { return 0; }

// Runs the exec pass alone until the board's actions are done.
void Settle()
{
    for (int i = 0; i < 2000 && ActGetCount(); ++i) TaskExecAll(0);
}

void Draw(int player, int cards)
{
    const int count = BlGetDeck(player)->nMyCardCount + cards;
    for (int i = 0; i < cards; ++i) {
        ActMoveBlock* b = static_cast<ActMoveBlock*>(ActNewBlock(ACT_FAMILY_CARD, ACT_DRAW));
        b->nUser = player;
        b->nPosition = count;
        AddAction(ACT_FAMILY_CARD, b);
        TaskExecAll(0);
    }
    Settle();
}

void Hold(int player, int index)
{
    SetActHandToHold(player, index);
    Settle();
}

void SetUpSide(int player, int handLeft, int rulePowers)
{
    Draw(player, 22);
    for (int area = BL_AREA_INFL; area < BL_AREA_INFL + BL_INFL_NUM; ++area) {
        Hold(player, 0);
        SetActHoldToInfl(player, player, area);
        Settle();
    }
    // Six characters to the rule area, by way of the influence areas.
    for (int k = 0; k < 6; ++k) {
        const int area = BL_AREA_INFL + k % BL_INFL_NUM;
        ActMoveBlock* b = static_cast<ActMoveBlock*>(ActNewBlock(ACT_FAMILY_CARD, ACT_INFL_TO_RULE));
        b->nUser = player;
        b->nValue = player;
        b->nPosition = area;
        AddAction(ACT_FAMILY_CARD, b);
        Settle();
        Hold(player, 0);
        SetActHoldToInfl(player, player, area);
        Settle();
    }
    for (int k = 0; k < 3; ++k) {
        Hold(player, 0);
        SetActHoldToInflPowerCard(player, player, BL_AREA_INFL + k);
        Settle();
    }
    for (int k = 0; k < rulePowers; ++k) {
        Hold(player, 0);
        SetActHoldToRulePowerCard(player, player, k % 6);
        Settle();
    }
    for (int k = 0; k < 3; ++k) {
        Hold(player, 0);
        SetActHoldToDustBox(player);
        Settle();
    }
    // Three cards of damage, laid where a flip leaves them.
    for (int k = 0; k < 3; ++k) {
        const CardPile& pile = BlGetDeck(player)->deck;
        BattleCard* card = pile.pCard[pile.nCount - 1];
        BlDeckTopToDamage(player);
        const DECKPOS at = DeckGetAreaPos(player, BL_AREA_DAMAGE);
        card->sprite.x = at.x;
        card->sprite.y = at.y;
        card->sprite.rotZ = player ? 3.14159265f : 0.0f;
        card->sprite.priority = DeckDamagePriority(player);
        if (card->pFace) card->sprite.pTexture = card->pFace;
    }
    Draw(player, std::max(0, handLeft - BlGetDeck(player)->nMyCardCount));
}

// The widest text of the guide table.
const char* WidestGuide()
{
    const char* widest = "";
    for (int n = 1; n <= FORM_GUIDE_NUM; ++n)
        if (strlen(FormGuideText(n)) > strlen(widest)) widest = FormGuideText(n);
    return widest;
}

struct BoardScene {
    BenchGame game;
    std::vector<DECKENTRY> lists[2];
    bool ok = false;

    BoardScene()
    {
        if (!game.ok) return;
        PlatSetInputHook(PointerOnMenu);
        TASKDESC desc;
        TaskInitDesc(&desc);
        strcpy(desc.name, "VsMode");
        desc.id = VSMODE_TASK_ID;
        desc.message = AnswerNothing;
        TaskCreate(&desc);
        DeckTaskCreate(1);
        TaskExecAll(0);
        DeckSetSpeed(4.0f);
        // 40 cards a side, characters and break cards from the card table.
        for (int player = 0; player < 2; ++player) {
            for (int ix = 0, n = 0; n < 40 && ix < GlobalGetCardNum(); ++ix) {
                const CARDDATA* card = GlobalGetCardByIx(uint32_t(ix + player * 40));
                if (!card || card->kind != CARD_KIND_CHARACTER) continue;
                lists[player].push_back({card->cardNo, card->category, 1});
                ++n;
            }
            lists[player].push_back({0, 0, 0});
            BlSetupDeck(player, lists[player].data(), 0);
        }
        ActQueueDeal();
        Settle();
        SetUpSide(0, 12, 5);
        SetUpSide(1, 4, 3);
        SetActHandOpen(0, 1, 0);
        Settle();
        // The human's panel came in for its main phase and went out again, its lamp lit.
        SetActPhasePanel(0, 1, 2);
        Settle();
        SetActPhasePanel(0, 0, 2);
        Settle();
        SetActPhaseLamp(1, 1, 3);
        Settle();
        DeckSetScrollMode(1, 1);

        // The battle: the attacker rising from below, its guard coming down, over the veil.
        SPRITEDRAW* attacker = DeckGetBattleSprite(0);
        SPRITEDRAW* guard = DeckGetBattleSprite(1);
        *attacker = BlGetRuleStack(0, 0)->pTop->sprite;
        *guard = BlGetRuleStack(1, 0)->pTop->sprite;
        for (SPRITEDRAW* s : {attacker, guard}) {
            s->scale = 0.5f;
            s->priority = 3652;
            s->flags = SPRFLAG_TRANSFORM;
            s->alpha = 1.0f;
        }
        attacker->x = 383;
        attacker->y = 360;
        guard->x = 277;
        guard->y = 40;
        g_Fade.SetVeil(1, 0x80000000, 600, FADE_VEIL_ALL);
        FormCreate(FORMTYPE_MENU, 300, 240, 460, 312, FORM_BACK_COLOR, "ガードする$nガードしない", VSMODE_TASK_ID);
        FormSetGuide(WidestGuide());
        TaskExecAll(0);
        ok = true;
    }
    ~BoardScene()
    {
        PlatSetInputHook(nullptr);
        TaskDeleteAll();
        BlReleaseDeck(0);
        BlReleaseDeck(1);
    }
};

void WritePng(const std::string& path)
{
    std::vector<uint32_t> argb;
    if (!PlatDisplayReadPixels(0, 0, 800, 600, argb)) return;
    std::vector<uint8_t> rgba(argb.size() * 4);
    for (size_t i = 0; i < argb.size(); ++i) {
        rgba[4 * i] = uint8_t(argb[i] >> 16);
        rgba[4 * i + 1] = uint8_t(argb[i] >> 8);
        rgba[4 * i + 2] = uint8_t(argb[i]);
        rgba[4 * i + 3] = 0xFF;
    }
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = 800;
    image.height = 600;
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr))
        fprintf(stderr, "cannot write %s\n", path.c_str());
}

double ThreadCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

void BM_BoardFrame(benchmark::State& state)
{
    BoardScene scene;
    if (!scene.ok) {
        state.SkipWithError("no sample data or no display");
        return;
    }
    int records = 0;
    const int64_t start = PlatPerfCounter();
    const double cpuStart = ThreadCpuMs();
    for (auto _ : state) {
        TaskExecAll(0);
        AppRender();
        records = DrawListGetCount();
        AppPresent();
    }
    const double ms = double(PlatPerfCounter() - start) * 1000.0 / double(PlatPerfFrequency());
    const double n = double(state.iterations());
    state.counters["frame_budget_%"] = n > 0 ? 100.0 * ms / n / kFrameBudgetMs : 0.0;
    state.counters["frame_budget_cpu_%"] = n > 0 ? 100.0 * (ThreadCpuMs() - cpuStart) / n / kFrameBudgetMs : 0.0;
    state.counters["records"] = records;
    state.counters["copies_KiB"] = double(TexGetCopyBytes()) / 1024.0;
    if (records >= DRAWLIST_CMD_NUM) state.SkipWithError("the draw list refused records");
}
BENCHMARK(BM_BoardFrame)->Unit(benchmark::kMillisecond);

// The board frame's draw records by kind: each record of the frame is drawn
// once more on its own, timed in thread processor time, and its time added
// to its kind's. "<kind>_%" is a kind's share of the 33.3 ms frame, "<kind>_n"
// its records. --records=N also prints the last frame's N dearest records.
enum RecordKind { KIND_PLAIN, KIND_ALPHA, KIND_SCALED, KIND_TURNED, KIND_TEXT, KIND_PRIM, KIND_NUM };
const char* const kKindNames[KIND_NUM] = {"plain", "alpha", "scaled", "turned", "text", "prim"};

struct RecordCost {
    double ms;
    int kind;
    int bucket;
    uint32_t width, height;
    float scale, rotZ;
};

int g_TopRecords = 0;

struct KindSplit {
    double ms[KIND_NUM] = {};
    int count[KIND_NUM] = {};
    std::vector<RecordCost> records;
};
KindSplit* g_pSplit = nullptr;

int KindOf(const DRAWCMD& cmd)
{
    if (cmd.kind == DRAWCMD_TEXT) return KIND_TEXT;
    if (cmd.kind == DRAWCMD_PRIM) return KIND_PRIM;
    const SPRITEDRAW* s = static_cast<const SPRITEDRAW*>(cmd.pRecord);
    if (s->flags & SPRFLAG_TRANSFORM) return s->rotX || s->rotY || s->rotZ ? KIND_TURNED : KIND_SCALED;
    return (s->flags & SPRFLAG_ALPHA) ? KIND_ALPHA : KIND_PLAIN;
}

void TimeRecord(const DRAWCMD& cmd, int bucket, void*)
{
    RecordCost cost = {0, KindOf(cmd), bucket, 0, 0, 1.0f, 0.0f};
    PlatDisplayFlush();
    const double start = ThreadCpuMs();
    switch (cmd.kind) {
    case DRAWCMD_SPRITE: {
        const SPRITEDRAW* s = static_cast<const SPRITEDRAW*>(cmd.pRecord);
        if (!s->pTexture) return;
        s->pTexture->Draw(s);
        s->pTexture->GetSize(&cost.width, &cost.height);
        if (s->flags & SPRFLAG_TRANSFORM) cost.scale = s->scale;
        cost.rotZ = s->rotZ;
        break;
    }
    case DRAWCMD_PRIM: {
        const PRIMDRAW* p = static_cast<const PRIMDRAW*>(cmd.pRecord);
        DrawPrim(p->kind, p->pVertex, p->count, p->flags);
        break;
    }
    case DRAWCMD_TEXT: {
        CTexture* tex = GetDrawTextTexture(static_cast<TEXTDRAW*>(cmd.pRecord));
        if (!tex) return;
        SPRITEDRAW sprite = {};
        sprite.x = static_cast<const TEXTDRAW*>(cmd.pRecord)->x;
        sprite.y = static_cast<const TEXTDRAW*>(cmd.pRecord)->y;
        tex->Draw(&sprite);
        tex->GetSize(&cost.width, &cost.height);
        break;
    }
    default: return;
    }
    PlatDisplayFlush();
    cost.ms = ThreadCpuMs() - start;
    g_pSplit->ms[cost.kind] += cost.ms;
    ++g_pSplit->count[cost.kind];
    if (g_TopRecords) g_pSplit->records.push_back(cost);
}

// The dearest records are those of the last frame.
void TimeRecords()
{
    g_pSplit->records.clear();
    DrawListWalk(TimeRecord, nullptr);
}

void BM_BoardFrameByKind(benchmark::State& state)
{
    BoardScene scene;
    if (!scene.ok) {
        state.SkipWithError("no sample data or no display");
        return;
    }
    KindSplit split;
    g_pSplit = &split;
    DrawListSetFlushHook(TimeRecords);
    for (auto _ : state) {
        TaskExecAll(0);
        AppRender();
        AppPresent();
    }
    DrawListSetFlushHook(nullptr);
    g_pSplit = nullptr;
    const double n = double(state.iterations());
    double total = 0;
    for (int k = 0; k < KIND_NUM; ++k) {
        state.counters[std::string(kKindNames[k]) + "_%"] = n > 0 ? 100.0 * split.ms[k] / n / kFrameBudgetMs : 0.0;
        state.counters[std::string(kKindNames[k]) + "_n"] = n > 0 ? split.count[k] / n : 0.0;
        total += split.ms[k];
    }
    state.counters["records_%"] = n > 0 ? 100.0 * total / n / kFrameBudgetMs : 0.0;
    if (!g_TopRecords) return;
    std::vector<RecordCost>& last = split.records;
    std::sort(last.begin(), last.end(), [](const RecordCost& a, const RecordCost& b) { return a.ms > b.ms; });
    for (size_t i = 0; i < last.size() && int(i) < g_TopRecords; ++i) {
        const RecordCost& r = last[i];
        fprintf(stderr, "%6.2f%% %-6s bucket %4d %ux%u scale %.2f turn %.2f\n", 100.0 * r.ms / kFrameBudgetMs,
                kKindNames[r.kind], r.bucket, r.width, r.height, r.scale, r.rotZ);
    }
}
BENCHMARK(BM_BoardFrameByKind)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (strncmp(argv[i], "--png=", 6) == 0) {
            g_PngPath = argv[i] + 6;
        } else if (strncmp(argv[i], "--records=", 10) == 0) {
            g_TopRecords = atoi(argv[i] + 10);
        } else {
            args.push_back(argv[i]);
        }
    }
    if (!g_PngPath.empty()) {
        BoardScene scene;
        if (!scene.ok) return 1;
        do {
            TaskExecAll(0);
            AppRender();
        } while (g_Fade.GetState() != FADE_IDLE);
        // Two frames more: pictures drawn the same way again are drawn as one copy from the second on.
        for (int i = 0; i < 2; ++i) {
            TaskExecAll(0);
            AppRender();
        }
        WritePng(g_PngPath);
    }
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
