// The CPU opponent's choices on the largest positions a match can reach: 40
// cards a side, spread over every zone. Each choice runs inside one frame's
// slice of its sync thread or of the battle's guard question, so its time is
// shown in percent of the 33.3 ms frame ("frame_pct").
#include <benchmark/benchmark.h>

#include <time.h>

#include <string>
#include <vector>

#include "Gloabel.h"
#include "boardRules.h"
#include "boardState.h"
#include "cpuBlThink.h"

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

}  // namespace

BENCHMARK_MAIN();
