// Whole matches on the sample data against the stand-in for the computer's
// turns, played by the scripted player with the mouse and with the keys:
// each ends, and every card lies in exactly one place on every frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "boardBuilder.h"
#include "deckTask.h"
#include "drawList.h"
#include "frame_stepper.h"
#include "match_fixture.h"
#include "plydeck.h"
#include "scripted_player.h"
#include "taskList.h"
#include "vsMode.h"

namespace {

constexpr int kFrameCap = 40000;

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class MatchTest : public testing::Test {
protected:
    void Begin(uint32_t seed)
    {
        MatchOptions options;
        options.seed = seed;
        match = std::make_unique<MatchSession>(options);
        std::string why;
        if (!match->Start(&why)) GTEST_SKIP() << why;
        stepper = std::make_unique<FrameStepper>();
        // The board's fastest option setting keeps the runs short.
        DeckSetSpeed(1.0f);
        DrawListSetDiscardAll(1);
    }
    void TearDown() override
    {
        DrawListSetDiscardAll(0);
        stepper.reset();
        match.reset();
    }
    // Plays until the battle hands over; answers the frames, -1 on a fault.
    int Play(ScriptedPlayer& player, std::string* fault)
    {
        for (int frame = 0; frame < kFrameCap; ++frame) {
            player.Decide(stepper->Input());
            stepper->Step();
            if (!match->Battle()) return frame + 1;
            if (!SideIsConsistent(0) || !SideIsConsistent(1)) {
                *fault = "a card in two places or none\n" + Describe(player);
                return -1;
            }
            if (!match->Watch()) {
                *fault = "nothing changed for 3000 frames\n" + Describe(player);
                return -1;
            }
        }
        *fault = "over the frame cap\n" + Describe(player);
        return -1;
    }
    // Plays the deal and the first turns until the human's turn has begun.
    void PlayToTheHumansTurn(ScriptedPlayer& player)
    {
        for (int frame = 0; frame < 2000; ++frame) {
            player.Decide(stepper->Input());
            stepper->Step();
            const int step = match->Battle()->progno;
            if (step >= VSPROG_PLY && step < VSPROG_CPU) return;
        }
    }
    std::string Describe(const ScriptedPlayer& player) const
    {
        std::ostringstream out;
        out << match->Dump();
        const auto& log = player.Log();
        for (size_t i = log.size() > 30 ? log.size() - 30 : 0; i < log.size(); ++i) out << log[i] << "\n";
        return out.str();
    }

    std::unique_ptr<MatchSession> match;
    std::unique_ptr<FrameStepper> stepper;
};

struct MatchCase {
    const char* name;
    PlayerPolicy policy;
    uint32_t seed;
    bool keys;
    bool guards;
};

class WholeMatch : public MatchTest, public testing::WithParamInterface<MatchCase> {};

TEST_P(WholeMatch, EndsWithEveryCardInOnePlace)
{
    const MatchCase& c = GetParam();
    Begin(c.seed);
    if (IsSkipped()) return;
    PlayerOptions options;
    options.policy = c.policy;
    options.seed = c.seed;
    options.keys = c.keys;
    options.guards = c.guards;
    ScriptedPlayer player(options);
    std::string fault;
    const int frames = Play(player, &fault);
    ASSERT_GT(frames, 0) << fault;
    RecordProperty("frames", frames);
    RecordProperty("result", match->Result());
    EXPECT_NE(match->Result(), 0) << "the match ended on a result or by leaving";
    EXPECT_GT(match->Cpu().turns, 0);
    EXPECT_EQ(TaskScan(DECK_TASK_ID), nullptr);
}

INSTANTIATE_TEST_SUITE_P(StandIn, WholeMatch,
                         testing::Values(MatchCase{"EndEveryPhaseMouse", PlayerPolicy::EndPhases, 1, false, true},
                                         MatchCase{"RandomMouse", PlayerPolicy::Random, 2, false, true},
                                         MatchCase{"RandomMouseOtherSeed", PlayerPolicy::Random, 3, false, false},
                                         MatchCase{"RandomKeys", PlayerPolicy::Random, 4, true, true},
                                         MatchCase{"GreedyMouse", PlayerPolicy::Greedy, 5, false, true},
                                         MatchCase{"GreedyKeys", PlayerPolicy::Greedy, 6, true, true}),
                         [](const testing::TestParamInfo<MatchCase>& info) { return info.param.name; });

// The position seam after the deal: one attack of the script with a 6/2
// character on break cards fills the opponent's damage zone; the win's pages
// are clicked through and the save file is written.
TEST_F(MatchTest, AScriptedAttackFromASetPositionWinsAndSaves)
{
    Begin(7);
    if (IsSkipped()) return;
    PlayerOptions options;
    options.policy = PlayerPolicy::Script;
    options.script = {PlayerIntent::Attack};
    ScriptedPlayer player(options);
    PlayToTheHumansTurn(player);
    ASSERT_LT(match->Battle()->progno, VSPROG_CPU);
    match->SetPosition("rule: 14+2; deck: 2 2 2 2 2; hand: 3",
                       "damage: 32 32 32 32 32 32 32 32 32; deck: 33 33 34 34 35 35 36 36", PLYPROG_MAIN_IDLE);
    const std::filesystem::path save = match->Game().Dir() / "save.dat";
    const std::string before = ReadAll(save);
    std::string fault;
    ASSERT_GT(Play(player, &fault), 0) << fault;
    EXPECT_EQ(match->Result(), VSPROG_WIN);
    EXPECT_NE(ReadAll(save), before) << "the cards won are saved";
    EXPECT_EQ(match->Cpu().guardQuestions, 1);
    EXPECT_FALSE(match->Cpu().plans.empty()) << "the CPU plans its guards in the human's main phase";
}

// A paid break cannot be cancelled, so the player must reach its target
// wherever it lies. The break card 49 costs the two power cards of the rule
// stack; its only target is either the second stack of an own influence ring
// (84 under 68), seen only by paging the ring, or the computer's sixth rule
// stack (63), out of sight until the rule area scrolls.
struct HiddenTarget {
    const char* name;
    const char* cpu;
    const char* human;
    bool keys;
    const char* humanAfter;
    const char* cpuAfter;
};

class PaidBreak : public MatchTest, public testing::WithParamInterface<HiddenTarget> {};

TEST_P(PaidBreak, ReachesATargetOutOfSight)
{
    const HiddenTarget& c = GetParam();
    Begin(9);
    if (IsSkipped()) return;
    PlayerOptions options;
    options.policy = PlayerPolicy::Script;
    options.keys = c.keys;
    options.script = {PlayerIntent::SetBreak};
    ScriptedPlayer player(options);
    PlayToTheHumansTurn(player);
    ASSERT_LT(match->Battle()->progno, VSPROG_CPU);
    match->SetPosition(c.human, c.cpu, PLYPROG_MAIN_IDLE);
    for (int frame = 0; frame < 6000 && match->Battle()->progno < VSPROG_CPU; ++frame) {
        player.Decide(stepper->Input());
        stepper->Step();
        ASSERT_TRUE(match->Watch()) << "nothing changed for 3000 frames\n" << Describe(player);
    }
    EXPECT_EQ(DescribeSide(0), c.humanAfter) << Describe(player);
    EXPECT_EQ(DescribeSide(1), c.cpuAfter) << Describe(player);
}

constexpr char kRingHuman[] = "deck: 2 2 2 2 2; hand: 49; infl1: 68 | 84; rule: 131+2+2";
constexpr char kRingCpu[] = "deck: 33 33 34 34 35 35";
constexpr char kRingHumanAfter[] = "deck: 2 2 2 2 2; dust: 2 2; infl1: 68; rule: 131 | 49/84";
constexpr char kRuleHuman[] = "deck: 2 2 2 2 2; hand: 49; rule: 131+2+2";
constexpr char kRuleCpu[] = "deck: 33 33 34 34 35 35; rule: 2+2 | 2+2 | 2+2 | 2+2 | 2+2 | 63";
// The broken character goes to the dust box, the break card into the rule area.
constexpr char kRuleHumanAfter[] = "deck: 2 2 2 2 2; dust: 2 2; rule: 131 | 49";
constexpr char kRuleCpuAfter[] = "deck: 33 33 34 34 35 35; dust: 63; rule: 2+2 | 2+2 | 2+2 | 2+2 | 2+2";
INSTANTIATE_TEST_SUITE_P(
    MouseAndKeys, PaidBreak,
    testing::Values(HiddenTarget{"RingMouse", kRingCpu, kRingHuman, false, kRingHumanAfter, kRingCpu},
                    HiddenTarget{"RingKeys", kRingCpu, kRingHuman, true, kRingHumanAfter, kRingCpu},
                    HiddenTarget{"RuleMouse", kRuleCpu, kRuleHuman, false, kRuleHumanAfter, kRuleCpuAfter},
                    HiddenTarget{"RuleKeys", kRuleCpu, kRuleHuman, true, kRuleHumanAfter, kRuleCpuAfter}),
    [](const testing::TestParamInfo<HiddenTarget>& info) { return info.param.name; });

TEST_F(MatchTest, LeavingByTheButtonSavesNothing)
{
    Begin(8);
    if (IsSkipped()) return;
    const std::filesystem::path save = match->Game().Dir() / "save.dat";
    const std::string before = ReadAll(save);
    PlayerOptions options;
    options.policy = PlayerPolicy::Script;
    options.script = {PlayerIntent::Leave};
    ScriptedPlayer player(options);
    std::string fault;
    ASSERT_GT(Play(player, &fault), 0) << fault;
    EXPECT_EQ(match->Result(), VSPROG_LEAVE);
    EXPECT_EQ(ReadAll(save), before);
}

}  // namespace
