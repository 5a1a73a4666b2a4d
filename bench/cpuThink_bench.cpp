// The CPU opponent's choices on the largest positions a match can reach (40
// cards a side, spread over every zone), and its whole turns on the sample
// data. Each choice runs inside one frame's slice of its sync thread or of the
// battle's guard question, so its time is shown in percent of the 33.3 ms
// frame ("frame_pct").
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "Gloabel.h"
#include "benchGame.h"
#include "boardAction.h"
#include "boardRules.h"
#include "boardState.h"
#include "chr_select.h"
#include "cpuBlThink.h"
#include "deckTask.h"
#include "inter_msn.h"
#include "plat_input.h"
#include "syncThread.h"
#include "taskList.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 30.0;

std::vector<std::string> g_Names;

// Characters 1 to 40 of every faction, mental power 1 to 3, attack and
// endurance spread over 1 to 9, some named; break cards 41 to 60.
std::vector<CARDDATA> Records()
{
    std::vector<CARDDATA> cards;
    g_Names.clear();
    for (int no = 1; no <= 60; ++no) g_Names.push_back("card" + std::to_string(no));
    for (int no = 1; no <= 60; ++no) {
        CARDDATA c;
        c.cardNo = uint16_t(no);
        c.category = 1;
        c.kind = no > 40 ? CARD_KIND_BREAK : CARD_KIND_CHARACTER;
        c.faction = uint8_t(no % 5);
        c.mental = uint8_t(no > 40 ? 0 : 1 + no % 3);
        c.attack = uint8_t(1 + (no * 7) % 9);
        c.endurance = uint8_t(1 + (no * 5) % 9);
        c.cost = uint8_t(no > 40 ? no % 3 : 0);
        c.drawBonus = uint8_t(no % 11 == 0);
        c.nameId = uint16_t(no % 4 == 0 ? 100 + no % 13 : 0);
        c.iconMask0 = 1u << (no % 3);
        c.name = g_Names[size_t(no - 1)].c_str();
        cards.push_back(c);
    }
    return cards;
}

struct Zones {
    int rule;       // rule stacks, each with one power card
    int inflRing;   // stacks per influence area
    int firstArea;  // the areas from this one to the last are filled
    int hand;
    int deck;
};

std::vector<DECKENTRY> g_Lists[BL_PLAYER_NUM];

// Deals the side's 40 cards from the deck into its zones with the board's own moves.
void BuildSide(int player, const Zones& z, int firstBreakInHand)
{
    std::vector<DECKENTRY>& list = g_Lists[player];
    list.clear();
    std::vector<uint16_t> order;
    const int areas = BL_INFL_NUM - z.firstArea;
    const int onField = z.rule * 2 + z.inflRing * areas;
    for (int i = 0; i < onField; ++i) order.push_back(uint16_t(1 + (i * 3 + player) % 40));
    for (int i = 0; i < z.hand; ++i)
        order.push_back(uint16_t(i >= firstBreakInHand ? 41 + (i * 3) % 20 : 1 + (i * 11) % 40));
    for (int i = 0; i < z.deck; ++i) order.push_back(uint16_t(1 + i % 40));
    // The deck's top, its last slot, is drawn first.
    for (auto it = order.rbegin(); it != order.rend(); ++it) list.push_back({*it, 1, 1});
    list.push_back({0, 0, 0});
    BlSetupDeck(player, list.data(), 0, int(list.size()));
    const auto draw = [player] {
        BattleCard* card = nullptr;
        BlSetHoldCard(player, BlDrawCard(player, &card));
    };
    for (int i = 0; i < z.rule; ++i) {
        draw();
        const int ix = BlHoldToRule(player);
        draw();
        BlHoldToRulePower(player, ix);
    }
    for (int i = 0; i < z.inflRing * areas; ++i) {
        draw();
        BlHoldToInfl(player, BL_AREA_INFL + z.firstArea + i % areas);
    }
    for (int i = 0; i < z.hand; ++i) BlDrawCard(player, nullptr);
}

class Position {
public:
    Position()
    {
        CardTableSetupFromRecords(Records(), {});
        BlSetBoardLinks(BLBOARDLINKS{});
        BuildSide(0, Zones{12, 2, 0, 6, 0}, 6);
        // The CPU's main area stays free, so that its character choice goes all the way.
        BuildSide(1, Zones{10, 2, 1, 6, 6}, 3);
        BlUpdateDrawCount();
        std::vector<int32_t> aces = {3, 9, 17, 0};
        std::vector<int32_t> categories = {1, 1, 1, 0};
        CpuBlSetSpParam(aces.data(), categories.data(), 0, 1);
    }
    ~Position()
    {
        BlReleaseDeck(0);
        BlReleaseDeck(1);
        CardTableRelease();
    }
};

// Runs the choice for the state's iterations and reports its mean time in
// percent of a frame, measured in this run.
double Seconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

template <typename F>
void Measure(benchmark::State& state, F choice)
{
    const double start = Seconds();
    for (auto _ : state) choice();
    state.counters["frame_pct"] = 100.0 * (Seconds() - start) / double(state.iterations()) / kFrameSeconds;
}

void BM_GuardPlan(benchmark::State& state)
{
    Position position;
    Measure(state, [&] { benchmark::DoNotOptimize(CpuBlEnemyMainMkListGuard(1, "bench")); });
}
BENCHMARK(BM_GuardPlan);

void BM_GuardAnswer(benchmark::State& state)
{
    Position position;
    CpuBlEnemyMainMkListGuard(1, "bench");
    const int id = BlGetRuleStack(0, 0)->pTop->id;
    Measure(state, [&] { benchmark::DoNotOptimize(CpuBlEnemyMainGetPosOfGuard(1, id)); });
}
BENCHMARK(BM_GuardAnswer);

void BM_InflGuard(benchmark::State& state)
{
    Position position;
    const BattleCard* const attacker = BlGetInflTop(1, BL_AREA_INFL + 1)->pTop;
    Measure(state, [&] { benchmark::DoNotOptimize(CpuBlInflGuardPos(1, attacker)); });
}
BENCHMARK(BM_InflGuard);

void BM_BreakChoice(benchmark::State& state)
{
    Position position;
    CpuBlBreakPlan plan;
    Measure(state, [&] { benchmark::DoNotOptimize(CpuBlBreakChoose(1, &plan)); });
}
BENCHMARK(BM_BreakChoice);

void BM_MainPass(benchmark::State& state)
{
    Position position;
    Measure(state, [] {
        CpuBlRuleList M;
        CpuBlRuleList E;
        CpuBlListUpField(1, &M, nullptr);
        CpuBlListUpField(0, &E, nullptr);
        benchmark::DoNotOptimize(CpuBlMainPassChoice(1, &M, &E));
    });
}
BENCHMARK(BM_MainPass);

void BM_CharacterChoice(benchmark::State& state)
{
    Position position;
    Measure(state, [] {
        int goOn = 0;
        benchmark::DoNotOptimize(CpuBlCharaSetFirst(1, &goOn));
    });
}
BENCHMARK(BM_CharacterChoice);

void BM_PowerList(benchmark::State& state)
{
    Position position;
    CpuBlHandList list;
    Measure(state, [&] { benchmark::DoNotOptimize(CpuBlMkListPowCard(1, &list)); });
}
BENCHMARK(BM_PowerList);

void BM_Discard(benchmark::State& state)
{
    Position position;
    Measure(state, [&] { benchmark::DoNotOptimize(CpuBlDiscardSelect(1)); });
}
BENCHMARK(BM_Discard);

// ---------------------------------------------------------------------------
// Whole CPU turns on the sample data: the opponent's own deck against
// another opponent's, the real board task, action queue, sync threads and
// turn driver at the board's fastest speed, the human passing every turn and
// declining every guard. An iteration is one CPU turn; the frames it takes
// are drawn but only their exec pass and sync-thread pass are timed, the
// work the CPU adds to a frame, in processor time (a busy machine makes the
// hand-over to a sync thread wait for a core, which is not the CPU's work):
// "turn_pct" is a turn's time in the turn driver and the sync threads,
// "slice_max_pct" the longest of one frame, and "frame_max_pct" the longest
// exec and sync pass with everything else the frame ran (the board's moves,
// the card faces they fetch), all in percent of the 33.3 ms frame.
// ---------------------------------------------------------------------------

bool g_bPress = false;

// The guide lines that wait for the player are clicked through: the left
// button goes down and up on alternate frames.
void ClickEveryOtherFrame(PlatInputSnapshot& out)
{
    out = {};
    out.x = 400;
    out.y = 300;
    out.physicalLeft = g_bPress;
}

double g_TurnProcSeconds = 0;

// Processor time of every thread of the process: the sync threads' work
// without the time spent waiting to be scheduled on a busy machine.
double ProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

int BattleStandInExec(TASKDESC* task)
{
    if (task->progno < 2000) return 0;
    const double start = ProcessSeconds();
    CpuBlTurnProc(task);
    g_TurnProcSeconds += ProcessSeconds() - start;
    return 0;
}

int BattleStandInMessage(TASKDESC* task, int32_t code, void* object, int32_t argument)
{
    ActBattleBlock* const block = static_cast<ActBattleBlock*>(object);
    if (CpuBlGuardQueryCB(task, code, block, argument, nullptr)) return 0;
    if (code == VSMSG_PLY_GUARD) block->nAnswer = ACT_ANSWER_NO_GUARD;
    return 0;
}

struct TurnScene {
    BenchGame game;
    DECKENTRY human[CPUDECK_ENTRY_NUM] = {};
    TASKDESC* battle = nullptr;

    explicit TurnScene(int npc)
    {
        if (!game.ok || !ChrSelLoadCPUDeck(npc == 5 ? 2 : npc + 1)) return;
        std::copy(std::begin(g_CpuDeck), std::end(g_CpuDeck), human);
        if (!ChrSelLoadCPUDeck(npc)) return;
        g_iIntmNpcNo = npc;
        SyncThRelease();
        SyncThInit();
        PlatSetInputHook(ClickEveryOtherFrame);
        TASKDESC desc;
        TaskInitDesc(&desc);
        strcpy(desc.name, "VsMode");
        desc.id = VSMODE_TASK_ID;
        desc.exec = BattleStandInExec;
        desc.message = BattleStandInMessage;
        battle = &TaskCreate(&desc)->desc;
        DeckTaskCreate(1);
        TaskExecAll(0);
        DeckSetSpeed(4.0f);
        NewMatch();
    }
    ~TurnScene()
    {
        PlatSetInputHook(nullptr);
        SyncThRelease();
        TaskDeleteAll();
        BlReleaseDeck(0);
        BlReleaseDeck(1);
    }
    void NewMatch()
    {
        BlReleaseDeck(0);
        BlReleaseDeck(1);
        BlSetupDeck(0, human, 1, CPUDECK_ENTRY_NUM);
        BlSetupDeck(1, g_CpuDeck, 1, CPUDECK_ENTRY_NUM);
        ActQueueDeal();
        for (int i = 0; i < 3000 && ActGetCount(); ++i) Frame();
        BlUpdateDrawCount();
    }
    struct Slice {
        double cpu;    // the turn driver and the sync threads' pass
        double frame;  // the whole exec pass and the sync threads' pass
    };
    // One frame, drawn; answers the times of its parts that are not drawing.
    Slice Frame()
    {
        g_bPress = !g_bPress;
        g_TurnProcSeconds = 0;
        const double start = ProcessSeconds();
        TaskExecAll(0);
        const double sync = ProcessSeconds();
        SyncThExec();
        const double end = ProcessSeconds();
        AppRender();
        AppPresent();
        return {g_TurnProcSeconds + (end - sync), end - start};
    }
};

void BM_WholeCpuTurn(benchmark::State& state)
{
    const int npc = int(state.range(0));
    TurnScene scene(npc);
    if (!scene.battle) {
        state.SkipWithError("no sample data, no display or no opponent's deck");
        return;
    }
    double total = 0, longest = 0, longestFrame = 0;
    int frames = 0, turns = 0;
    for (auto _ : state) {
        scene.battle->progno = 2000;
        int n = 0;
        for (; n < 20000 && scene.battle->progno >= 2000; ++n) {
            const TurnScene::Slice spent = scene.Frame();
            total += spent.cpu;
            longest = std::max(longest, spent.cpu);
            longestFrame = std::max(longestFrame, spent.frame);
        }
        frames += n;
        ++turns;
        // A match that ended, or a deck running out, starts again untimed.
        if (scene.battle->progno < 1000 || BlGetDeck(0)->deck.nCount < 10 || BlGetDeck(1)->deck.nCount < 10) {
            state.PauseTiming();
            scene.NewMatch();
            state.ResumeTiming();
        }
    }
    state.counters["turn_pct"] = turns ? 100.0 * total / turns / kFrameSeconds : 0.0;
    state.counters["slice_max_pct"] = 100.0 * longest / kFrameSeconds;
    state.counters["frame_max_pct"] = 100.0 * longestFrame / kFrameSeconds;
    state.counters["frames_per_turn"] = turns ? double(frames) / turns : 0.0;
    state.SetLabel("opponent " + std::to_string(npc) + ", goal: longest slice under 6 %");
}
BENCHMARK(BM_WholeCpuTurn)->DenseRange(2, 5)->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
