// The intermission on the sample data, frame by frame: the banner, the
// event's messages in the balloon, clicks, effects, and the screen that
// follows; broken scripts end their event and still lead on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BcbDfmDesktop.h"
#include "EvScript.h"
#include "Gloabel.h"
#include "bcbDrawObj.h"
#include "bcbGameObj.h"
#include "card_fixture.h"
#include "evsRun.h"
#include "frame_stepper.h"
#include "inter_msn.h"
#include "sample_game.h"
#include "staffDsp.h"
#include "startup.h"
#include "taskList.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCharaSelect = 261;
constexpr int kEffect001 = 7;  // Form2_ANM_efc001_01

class InterMsnTest : public SampleGameTest {
protected:
    void Start(bool tutorialDone, SampleStart how = {})
    {
        if (tutorialDone) std::ofstream(game->Dir() / "Lumbrook.ini") << "[ORV]\n002=1\n";
        StartStepped(790, 10, how);
    }
    // The script of the program folder, in place of the sample story (plain text, ASCII here).
    void UseScript(const std::string& csv)
    {
        fs::remove(game->Dir() / "DAT" / "event.csv");
        std::ofstream(game->Dir() / "DAT" / "event.csv", std::ios::binary) << csv;
    }
    // The intermission of npc begun straight after start-up, without the title.
    void Begin(int next, int npc)
    {
        Start(false, {.title = false});
        g_szIntmMes[0] = 0;
        ASSERT_NE(InterMsnCreateTask(next, npc), nullptr);
    }
    static int Step()
    {
        const TASKNODE* node = TaskScan(INTERMSN_TASK_ID);
        return node ? node->desc.progno : -1;
    }
    static CBcbWin* Obj(int id) { return g_pDesktop ? g_pDesktop->GetObjByID(id) : nullptr; }
    static bool Shown(int id) { return Obj(id) && Obj(id)->IsVisible(); }
    // Clicks through the event, one message at a time, until the screen
    // leaves; the messages shown, in order. onFrame sees every frame.
    std::vector<std::string> PlayEvent(const std::function<void()>& onFrame = nullptr)
    {
        std::vector<std::string> shown;
        for (int frames = 0; Step() >= 0 && Step() < INTMPROG_FADE_OUT && frames < 5000; ++frames) {
            if (Step() == INTMPROG_CLICK && Shown(CHRMSG_ID_FORM)) {
                shown.push_back(g_szIntmMes);
                // With ORV_TEST_SHOTS set, each message's frame is saved to be looked at.
                if (getenv("ORV_TEST_SHOTS")) stepper->SaveFrame(("intermission_" + std::to_string(shown.size())).c_str());
                RECT r = {};
                Obj(CHRMSG_ID_FORM)->GetClientRect(&r);
                stepper->Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            } else {
                stepper->Step();
            }
            if (onFrame) onFrame();
        }
        return shown;
    }
    // Steps until the intermission has handed over.
    void Leave(const std::function<void()>& onFrame = nullptr)
    {
        ASSERT_GT(stepper->StepUntil(
                      [&] {
                          if (onFrame) onFrame();
                          return Step() < 0;
                      },
                      300),
                  0)
            << "stuck at step " << Step();
    }
    std::string Log() const
    {
        const std::vector<uint8_t> bytes = ReadBytes((game->Dir() / "Lumbrook.log").string());
        return std::string(bytes.begin(), bytes.end());
    }

};

// The place name's banner: the pattern fades in over six frames, then the
// name stays for 38; after a match the event begins at once.
TEST_F(InterMsnTest, TheBannerShowsBeforeTheEventUnlessAMatchWasJustPlayed)
{
    for (const int afterMatch : {0, 1}) {
        SCOPED_TRACE(afterMatch);
        Begin(kCharaSelect, 2);
        g_EvScript.SetSysFlag(EVFLAG_SYS_AFTER_BATTLE, afterMatch);
        int fading = 0, holding = 0;
        bool nameWhileHolding = true;
        ASSERT_GT(stepper->StepUntil(
                      [&] {
                          fading += Step() == INTMPROG_BANNER + 1;
                          if (Step() == INTMPROG_BANNER + 2) {
                              ++holding;
                              nameWhileHolding = nameWhileHolding && Shown(INTM_ID_PLACENAME);
                          }
                          return Step() >= INTMPROG_EXEC;
                      },
                      600),
                  0);
        EXPECT_EQ(fading, afterMatch ? 0 : 6);
        EXPECT_EQ(holding, afterMatch ? 0 : 38);
        EXPECT_TRUE(nameWhileHolding);
        stepper->Step();
        for (int id : {INTM_ID_PLACENAME, INTM_ID_PATTERN, INTM_ID_LINEPATTERN}) EXPECT_FALSE(Shown(id)) << id;
        game->End();
        stepper.reset();
    }
}

// The prologue from the title's story button: its messages are those the
// event runner finds, its flash is shown and hidden when its run ends, and
// the end saves the flags it set before the story goes on.
TEST_F(InterMsnTest, TheStoryButtonPlaysThePrologueAndSavesItsFlags)
{
    Start(true);
    std::vector<std::string> want;
    {
        // Its own flags, so the game's stay as they are; its end saves them all clear.
        CEvScript expected;
        ASSERT_EQ(expected.LoadFromFile((game->Dir() / "DAT" / "event.csv").c_str(), 1), 1);
        CEvsRecorder recorder(expected);
        ASSERT_EQ(EvsRunEvent(expected, 1, recorder), 1);
        for (const EvsRecord& r : recorder.records)
            if (r.kind == EvsRecord::MES) want.push_back(r.text);
        ASSERT_FALSE(want.empty());
    }
    ASSERT_GT(stepper->StepUntil([] { return TaskScan(MENU_TASK_ID) && TaskScan(MENU_TASK_ID)->desc.progno == 6; }, 1000), 0);
    const SPRITEDRAW& story = MenuGetSprites()[2 + 2 * MENU_BTN_STORY];
    stepper->Click(story.x + 200, story.y + 20);
    ASSERT_GT(stepper->StepUntil([] { return Step() >= 0; }, 300), 0);
    EXPECT_EQ(IntmGetNpcNo(), 1);
    bool flashShown = false, flashGone = false, cardShown = true;
    const auto watch = [&] {
        flashGone = flashGone || (flashShown && !Shown(kEffect001));
        flashShown = flashShown || Shown(kEffect001);
        if (Step() == INTMPROG_CLICK) cardShown = cardShown && Shown(CHRMSG_ID_ANIM);
    };
    const std::vector<std::string> shown = PlayEvent(watch);
    EXPECT_EQ(shown, want);
    EXPECT_TRUE(cardShown) << "the balloon's own animation stays";
    EXPECT_EQ(g_EvScript.CheckFlag(101), 1);
    EXPECT_EQ(g_EvScript.CheckFlag(112), 1);
    g_EvScript.SetFlag(101, 0);
    ASSERT_EQ(g_EvScript.LoadData(), 1);
    EXPECT_EQ(g_EvScript.CheckFlag(101), 1) << "saved at the event's end";
    Leave(watch);
    EXPECT_TRUE(flashShown);
    EXPECT_TRUE(flashGone) << "hidden once its run ended";
    EXPECT_EQ(IntmGetNpcNo(), 1) << "kept after the screen";
    EXPECT_EQ(TaskScan(INTERMSN_TASK_ID), nullptr);
    EXPECT_EQ(Obj(INTM_ID_FORM), nullptr) << "the talk form is gone";
    EXPECT_FALSE(Shown(CHRMSG_ID_FORM));
}

// The prince beaten: his scene, the story's end saved, the staff roll, and
// the opening after it.
TEST_F(InterMsnTest, TheLastWinEndsTheStoryWithTheStaffRollThenTheOpening)
{
    Start(false);
    TaskDeleteById(MENU_TASK_ID);
    for (uint32_t n : {101u, 112u, 113u, 114u, 115u, 122u, 123u, 124u, 145u}) g_EvScript.SetFlag(n, 1);
    g_EvScript.SetSysFlag(EVFLAG_SYS_AFTER_BATTLE, 1);
    g_EvScript.SetSysFlag(EVFLAG_SYS_WIN, 1);
    ASSERT_NE(InterMsnCreateTask(kCharaSelect, 5), nullptr);
    EXPECT_FALSE(PlayEvent().empty());
    Leave();
    ASSERT_NE(TaskScan(STAFFDSP_TASK_ID), nullptr);
    g_EvScript.SetFlag(EVFLAG_STORY_END, 0);
    ASSERT_EQ(g_EvScript.LoadData(), 1);
    EXPECT_EQ(g_EvScript.CheckFlag(EVFLAG_STORY_END), 1) << "the story's end is saved";
    stepper->Step(30 * 20);
    if (getenv("ORV_TEST_SHOTS")) stepper->SaveFrame("staffroll_after_story");
    ASSERT_GT(stepper->StepUntil([] { return TaskScan(STAFFDSP_TASK_ID) == nullptr; }, 60 * 30), 0);
    EXPECT_NE(TaskScan(MENU_TASK_ID), nullptr) << "the opening follows";
    EXPECT_EQ(TaskScan(kCharaSelect), nullptr);
}

// Scripts of one event each: what the balloon shows, and what follows.
TEST_F(InterMsnTest, EventsEndWhereTheirScriptsSay)
{
    const struct {
        const char* name;
        const char* csv;
        int storyEndBefore;
        std::vector<std::string> shown;
        bool staffRoll;
        bool logged;  // a line about a broken event
    } cases[] = {
        {"end without a message", "NPCID 001,\nEVT001,EVENTEND\n", 0, {}, false, false},
        {"skipped messages", "NPCID 001,\nEVT001,TALK START 00 x 001\n,\"\"\"@SKIPMSG@\"\"\"\n,\"\"\"second\"\"\"\n"
                             ",\"\"\"@SKIPMSG@\"\"\"\n,TALK END\n,EVENTEND\n",
         0, {"second"}, false, false},
        {"the story ends", "NPCID 001,\nEVT001,FLAG ON 205\n,EVENTEND\n", 0, {}, true, false},
        {"the story had ended", "NPCID 001,\nEVT001,FLAG ON 205\n,EVENTEND\n", 1, {}, false, false},
        {"a missing label", "NPCID 001,\nEVT001,TALK START 00 x 001\n,\"\"\"first\"\"\"\n,TALK END\n,GOTO EVT999\n", 0,
         {"first"}, false, true},
        {"no event for the NPC", "NPCID 002,\nEVT002,EVENTEND\n", 0, {}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseScript(c.csv);
        Begin(kCharaSelect, 1);
        g_EvScript.SetFlag(EVFLAG_STORY_END, c.storyEndBefore);
        g_EvScript.SetSysFlag(50, 1);
        const std::vector<uint8_t> save = ReadBytes((game->Dir() / "save.dat").string());
        bool messageStep = false;
        EXPECT_EQ(PlayEvent([&] { messageStep = messageStep || Step() == INTMPROG_MESSAGE; }), c.shown);
        if (c.shown.empty()) {
            EXPECT_FALSE(messageStep) << "no balloon text was set";
        }
        EXPECT_STREQ(g_szIntmMes, c.shown.empty() ? "" : c.shown.back().c_str());
        Leave();
        EXPECT_EQ(TaskScan(STAFFDSP_TASK_ID) != nullptr, c.staffRoll);
        EXPECT_EQ(g_EvScript.CheckFlag(50), 0) << "the system flags are cleared either way";
        const std::string log = Log();
        const size_t first = log.find("InterMsn: ");
        EXPECT_EQ(first != std::string::npos, c.logged) << log;
        if (c.logged) {
            EXPECT_EQ(log.find("InterMsn: ", first + 1), std::string::npos) << "logged once: " << log;
            EXPECT_EQ(ReadBytes((game->Dir() / "save.dat").string()), save) << "a broken event saves nothing";
        }
        game->End();
        stepper.reset();
    }
}

}  // namespace
