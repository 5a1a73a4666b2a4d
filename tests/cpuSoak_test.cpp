// Whole matches of the CPU opponent on the sample data: for each opponent 2
// to 5 the game is started as a player starts it, each match is created the
// way the intermission creates it (the opponent's deck read as character
// select reads it, the main deck current, the per-match reaction set-up), the
// CPU plays its real turns, guards and reactions, and the scripted player the
// human's side on its own seeded generator, at the board's fastest speed
// without drawing. Every frame the board is checked; after each match the
// tagged memory, the sync threads and the balloon are.
//
// ORV_SOAK_SEEDS=N plays seeds 1 to N (FIRST-LAST: those) against each
// opponent and prints a line a match and the human's wins (scripts/soak);
// ORV_SOAK_POLICY=greedy lets the scripted player play greedily. Without
// them each opponent plays seed 1 twice, which must give the same match.
// ORV_TEST_SHOTS draws the board and saves a frame of each balloon line a
// moment after it shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "BcbDfmDesktop.h"
#include "bcbGameObj.h"
#include "boardAction.h"
#include "boardBuilder.h"
#include "boardState.h"
#include "cpuBlThink.h"
#include "deckTask.h"
#include "drawList.h"
#include "frame_stepper.h"
#include "inter_msn.h"
#include "match_fixture.h"
#include "memory.h"
#include "sample_game.h"
#include "scripted_player.h"
#include "startup.h"
#include "syncThread.h"
#include "taskList.h"
#include "vsMode.h"

namespace {

constexpr int kFrameCap = 60000;

struct SoakRun {
    int result = 0;  // the battle's end step
    int cpuTurns = 0;
    int frames = 0;
    std::string fault;  // empty when every check held
};

// No two tops on either field share a name.
bool FieldNamesApart(std::string* which)
{
    std::map<int, int> seen;
    const auto top = [&](const CardStack* stack) {
        if (!stack || !stack->pTop || !stack->pTop->pCard->nameId) return true;
        if (seen[stack->pTop->pCard->nameId]++ == 0) return true;
        *which = "two field tops named " + std::to_string(stack->pTop->pCard->nameId);
        return false;
    };
    for (int player = 0; player < BL_PLAYER_NUM; ++player) {
        const PlayerDeck* deck = BlGetDeck(player);
        for (int i = 0; i < deck->nRuleCount; ++i)
            if (!top(deck->pRule[i])) return false;
        for (const CardStack* first : deck->pInfl) {
            const CardStack* stack = first;
            do {
                if (!top(stack)) return false;
                stack = stack ? stack->pNext : nullptr;
            } while (stack && stack != first);
        }
    }
    return true;
}

bool SyncSlotsFree()
{
    for (int i = 0; i < kSyncThSlots; ++i) {
        const SYNCTHOBJ* obj = SyncThGetObject(i);
        if (obj->hResume || obj->hThread) return false;
    }
    return true;
}

CBcbWin* Balloon() { return g_pDesktop ? g_pDesktop->GetObjByID(CHRMSG_ID_FORM) : nullptr; }

// Saves the frame of each balloon line once it has been up for a moment:
// each line places the balloon anew.
class BalloonShots {
public:
    void Look(int npc, uint32_t seed, int frame, int step)
    {
        CBcbWin* balloon = Balloon();
        const bool shown = balloon && balloon->IsVisible();
        RECT now = {};
        if (shown) balloon->GetClientRect(&now);
        if (!shown)
            m_nWait = 0;
        else if (!m_bShown || now.left != m_Last.left || now.right != m_Last.right)
            m_nWait = kDelay;
        m_bShown = shown;
        m_Last = now;
        if (m_nWait <= 0 || --m_nWait > 0) return;
        char name[96];
        snprintf(name, sizeof name, "cpusoak_npc%d_seed%u_frame%05d_step%04d", npc, seed, frame, step);
        FrameStepper::SaveFrame(name);
    }

private:
    static constexpr int kDelay = 10;
    bool m_bShown = false;
    RECT m_Last = {};
    int m_nWait = 0;
};

bool Shots() { return getenv("ORV_TEST_SHOTS") != nullptr; }

// The scripted player's policy: ORV_SOAK_POLICY=greedy plays the greedy one.
PlayerPolicy SoakPolicy()
{
    const char* name = getenv("ORV_SOAK_POLICY");
    return name && !strcmp(name, "greedy") ? PlayerPolicy::Greedy : PlayerPolicy::Random;
}

class CpuSoak : public testing::TestWithParam<int> {
protected:
    void TearDown() override
    {
        DrawListSetDiscardAll(0);
        stepper.reset();
        session.reset();
    }

    // One match against this test's opponent; the player and the game's own
    // random cursors both start from the seed. All matches of a test run in
    // one game.
    SoakRun Play(uint32_t seed)
    {
        SoakRun run;
        std::string why;
        if (!session) {
            MatchOptions options;
            options.npc = GetParam();
            options.seed = seed;
            options.cpu = true;
            session = std::make_unique<MatchSession>(options);
            if (!session->Start(&why)) {
                run.fault = why;
                return run;
            }
            stepper = std::make_unique<FrameStepper>();
            DrawListSetDiscardAll(!Shots());
            g_Fade.Reset();
        } else {
            // Left as an earlier match left it, the fade would shift this
            // match by a few frames.
            g_Fade.Reset();
            if (!session->Next(seed, &why)) {
                run.fault = why;
                return run;
            }
        }
        DeckSetSpeed(4.0f);
        PlayerOptions options;
        options.policy = SoakPolicy();
        options.seed = seed;
        ScriptedPlayer player(options);
        BalloonShots shots;
        int lastStep = -1;
        for (; run.frames < kFrameCap && session->Battle(); ++run.frames) {
            player.Decide(stepper->Input());
            stepper->Step();
            const TASKDESC* battle = session->Battle();
            if (!battle) break;
            const int step = battle->progno;
            if (Shots()) shots.Look(GetParam(), seed, run.frames, step);
            if (!SideIsConsistent(0) || !SideIsConsistent(1)) run.fault = "a card in two places or none";
            std::string names;
            if (run.fault.empty() && !FieldNamesApart(&names)) run.fault = names;
            const bool turnBegins = (step == VSPROG_PLY || step == VSPROG_CPU) && step != lastStep;
            if (turnBegins && step == VSPROG_CPU) ++run.cpuTurns;
            if (run.fault.empty() && turnBegins && (BlGetDamageCount(0) >= 10 || BlGetDamageCount(1) >= 10))
                run.fault = "10 damage, and the match went on";
            if (run.fault.empty() && !session->Watch()) run.fault = "nothing changed for 3000 frames";
            lastStep = step;
            if (!run.fault.empty()) break;
        }
        run.result = session->Result();
        if (run.fault.empty() && session->Battle()) run.fault = "over the frame cap";
        if (!run.fault.empty()) {
            run.fault += "\n" + session->Dump();
            // The next match starts on a board of its own, and the memory
            // count from scratch.
            TaskDeleteById(VSMODE_TASK_ID);
            stepper->Step(2);
            blocks = -1;
            return run;
        }
        // The battle handed over to the intermission, whose talk is not this
        // test's; it goes with the title it may have given back. Without
        // them nothing draws the desktop, so the forms taken off wait for one
        // lighting pass to be deleted.
        TaskDeleteById(INTERMSN_TASK_ID);
        TaskDeleteById(MENU_TASK_ID);
        stepper->Step(2);
        PreDrawDesktop(g_pDesktop);
        // The first match fills the caches of pictures and texts for good;
        // from then on a match gives back all it takes. A cached picture may
        // give way to one of another size: blocks are what must come back.
        const int64_t now = g_Memory.CountTagged(nullptr);
        std::ostringstream after;
        if (blocks >= 0 && now != blocks)
            after << "tagged memory " << blocks << " blocks before, " << now << " after; ";
        blocks = now;
        if (!SyncSlotsFree()) after << "a sync thread left; ";
        if (CpuBlIsReactionBusy()) after << "a reaction left; ";
        if (Balloon() && Balloon()->IsVisible()) after << "the balloon shown; ";
        if (run.result != VSPROG_WIN && run.result != VSPROG_LOSE && run.result != VSPROG_DRAW)
            after << "the match ended without a result (" << run.result << "); ";
        run.fault = after.str();
        return run;
    }

    std::unique_ptr<MatchSession> session;
    std::unique_ptr<FrameStepper> stepper;
    int64_t blocks = -1;  // used tagged blocks after the last match, -1 before a match was counted
};

TEST_P(CpuSoak, MatchesEndOnAResultWithEverythingGivenBack)
{
    const int npc = GetParam();
    if (!SampleGame::Available()) GTEST_SKIP() << "no sample data in this build";
    const char* seeds = getenv("ORV_SOAK_SEEDS");
    if (seeds) {
        // "N" or "FIRST-LAST"
        int first = 1, last = 0;
        if (sscanf(seeds, "%d-%d", &first, &last) != 2) {
            last = first;
            first = 1;
        }
        int won = 0;
        for (int seed = first; seed <= last; ++seed) {
            const SoakRun run = Play(uint32_t(seed));
            won += run.result == VSPROG_WIN;
            printf("npc %d seed %d: result %d, cpu turns %d, frames %d%s%s\n", npc, seed, run.result, run.cpuTurns,
                   run.frames, run.fault.empty() ? "" : ", FAILED: ", run.fault.c_str());
            fflush(stdout);
            EXPECT_EQ(run.fault, "") << "npc " << npc << " seed " << seed;
        }
        printf("npc %d: the %s player won %d of %d\n", npc, SoakPolicy() == PlayerPolicy::Greedy ? "greedy" : "random",
               won, std::max(0, last - first + 1));
        return;
    }
    const SoakRun first = Play(1);
    ASSERT_EQ(first.fault, "");
    EXPECT_GT(first.cpuTurns, 0);
    const SoakRun again = Play(1);
    ASSERT_EQ(again.fault, "");
    EXPECT_EQ(again.result, first.result) << "one seed, one match";
    EXPECT_EQ(again.cpuTurns, first.cpuTurns);
    EXPECT_EQ(again.frames, first.frames);
}

INSTANTIATE_TEST_SUITE_P(Opponents, CpuSoak, testing::Values(2, 3, 4, 5),
                         [](const testing::TestParamInfo<int>& info) { return "Npc" + std::to_string(info.param); });

}  // namespace
