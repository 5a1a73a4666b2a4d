// Character select on the sample data, frame by frame with the mouse: which
// opponents the map shows, their first-time light, the portraits, and the
// three ways out (the intermission before a match, deck choice, the title).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BcbDfmDesktop.h"
#include "EvScript.h"
#include "bcbDrawObj.h"
#include "bcbGameObj.h"
#include "card_fixture.h"
#include "chr_select.h"
#include "csvTool.h"
#include "dataKey.h"
#include "deck_select.h"
#include "inter_msn.h"
#include "objIdTable.h"
#include "sample_game.h"
#include "startup.h"
#include "strControl.h"
#include "taskList.h"

namespace fs = std::filesystem;

namespace {

constexpr int kOpponents = 4;  // NPC 2 to 5, icon and portrait n for NPC n + 1

class CharaSelectTest : public SampleGameTest {
protected:
    // The screen begun straight after start-up with these flags set, the
    // title out of the way; the pointer rests off every button.
    void Open(const std::vector<uint32_t>& flags)
    {
        if (!stepper) {
            StartStepped(500, 30);
            for (uint32_t n = EVFLAG_SCRIPT_AREA; n < 300; ++n) g_EvScript.SetFlag(n, 0);
        }
        TaskDeleteById(MENU_TASK_ID);
        for (uint32_t n : flags) g_EvScript.SetFlag(n, 1);
        ASSERT_NE(CharaSelectCreateTask(), nullptr);
    }
    // Steps until the screen takes input; answers the frames of the overlays' fade.
    int UntilChoosing()
    {
        int fading = 0;
        const int frames = stepper->StepUntil(
            [&] {
                fading += Step() == 2;
                return Step() == 3;
            },
            200);
        EXPECT_GT(frames, 0) << "stuck at step " << Step();
        return fading;
    }
    static int Step()
    {
        const TASKNODE* node = TaskScan(CHARASELECT_TASK_ID);
        return node ? node->desc.progno : -1;
    }
    static CBcbWin* Named(const std::string& onForm)
    {
        const int id = GetObjIdByName(("form_worldselect_" + onForm).c_str());
        return g_pDesktop && id >= 0 ? g_pDesktop->GetObjByID(id) : nullptr;
    }
    static CBcbWin* Icon(int n) { return Named("BTN_sch_character" + std::to_string(n)); }
    static CBcbWin* Light(int n) { return Named("PNL_sch_character" + std::to_string(n)); }
    static CBcbWin* Portrait(int n) { return Named("BTN_ch_character" + std::to_string(n)); }
    // Shown with every object it lies on.
    static bool Shown(CBcbWin* obj)
    {
        for (; obj && !obj->AsForm(); obj = obj->Parent())
            if (!obj->IsVisible()) return false;
        return obj != nullptr;
    }
    static std::vector<int> ShownOf(CBcbWin* (*of)(int))
    {
        std::vector<int> shown;
        for (int n = 1; n <= kOpponents; ++n)
            if (Shown(of(n))) shown.push_back(n);
        return shown;
    }
    void ClickOn(CBcbWin* obj, bool right = false)
    {
        ASSERT_NE(obj, nullptr);
        POINT at = {};
        obj->GetAbsolutePos(&at, true);
        const int x = at.x + obj->GetWidth() / 2, y = at.y + obj->GetHeight() / 2;
        if (right)
            stepper->RightClick(x, y);
        else
            stepper->Click(x, y);
    }
    // Steps until the screen has handed over.
    void Leave()
    {
        ASSERT_GT(stepper->StepUntil([] { return Step() < 0; }, 200), 0) << "stuck at step " << Step();
        EXPECT_EQ(Named("form_worldselect"), nullptr) << "the form goes with its screen";
    }
    // The sample form with one change, keyed into the program folder.
    void ChangeForm(const std::string& from, const std::string& to)
    {
        const fs::path path = game->Dir() / "DAT" / "worldselect.dfd";
        std::vector<uint8_t> bytes = ReadBytes(path.string());
        std::string text(bytes.begin(), bytes.end());
        StrApplyKey(text.data(), text.size(), DataKeyGet());
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        StrApplyKey(text.data(), text.size(), DataKeyGet());
        fs::remove(path);
        WriteBytes(path.string(), std::vector<uint8_t>(text.begin(), text.end()));
    }
    std::string Log() const
    {
        const std::vector<uint8_t> bytes = ReadBytes((game->Dir() / "Lumbrook.log").string());
        return std::string(bytes.begin(), bytes.end());
    }
    // Clicks the intermission's balloon through to its end; answers once
    // character select has opened (false when it never does).
    bool TalkToTheMap()
    {
        for (int frames = 0; frames < 3000; ++frames) {
            if (Step() >= 0) return true;
            const TASKNODE* talk = TaskScan(INTERMSN_TASK_ID);
            CBcbWin* balloon = g_pDesktop ? g_pDesktop->GetObjByID(CHRMSG_ID_FORM) : nullptr;
            if (talk && talk->desc.progno == INTMPROG_CLICK && Shown(balloon))
                ClickOn(balloon);
            else
                stepper->Step();
        }
        return false;
    }
    void Restart()
    {
        game->End();
        stepper.reset();
    }
};

// The icons whose district is open show; one seen for the first time is
// marked seen and lit, the light fading out over 13 frames before the
// screen takes input. No portrait shows until an icon is clicked.
TEST_F(CharaSelectTest, OpenedOpponentsShowAndTheNewOnesLightUpOnce)
{
    const struct {
        const char* name;
        std::vector<uint32_t> flags;
        std::vector<int> shown, lit;
        int fadeFrames;
    } cases[] = {
        {"after the prologue", {101, 112}, {1}, {1}, 13},
        {"forest met, workshop opened", {101, 112, 113, 132}, {1, 2}, {2}, 13},
        {"every district open, all seen", {112, 113, 114, 115, 132, 133, 134, 135}, {1, 2, 3, 4}, {}, 1},
        {"nothing open", {}, {}, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.flags);
        EXPECT_EQ(ShownOf(Icon), c.shown);
        EXPECT_EQ(ShownOf(Light), c.lit);
        EXPECT_TRUE(ShownOf(Portrait).empty());
        for (int n = 1; n <= kOpponents; ++n) {
            const bool shown = std::find(c.shown.begin(), c.shown.end(), n) != c.shown.end();
            EXPECT_EQ(g_EvScript.CheckFlag(uint32_t(131 + n)), shown ? 1 : 0) << "seen flag of icon " << n;
            if (Shown(Light(n))) EXPECT_EQ(dynamic_cast<CBcbGrPanelDraw*>(Light(n))->GetAlpha(), 1.0f);
        }
        EXPECT_EQ(UntilChoosing(), c.fadeFrames);
        EXPECT_TRUE(ShownOf(Light).empty());
        TaskDeleteById(CHARASELECT_TASK_ID);
        // Seen now: the next visit shows no light.
        Open({});
        EXPECT_TRUE(ShownOf(Light).empty());
        EXPECT_EQ(UntilChoosing(), 1);
        TaskDeleteById(CHARASELECT_TASK_ID);
        Restart();
    }
}

// An icon shows its opponent's portrait alone; a right click puts it away;
// a click on the portrait reads that opponent's deck and goes, after the
// fade, to its intermission with the match to follow.
TEST_F(CharaSelectTest, AnIconShowsItsPortraitWhoseClickStartsTheIntermission)
{
    Open({101, 112, 113, 132, 133});
    UntilChoosing();
    ClickOn(Icon(2));
    EXPECT_EQ(ShownOf(Portrait), std::vector<int>{2});
    stepper->Step(10);
    EXPECT_EQ(ShownOf(Portrait), std::vector<int>{2}) << "the pointer resting on the icon keeps it";
    ClickOn(Icon(1));
    EXPECT_EQ(ShownOf(Portrait), std::vector<int>{1});
    ClickOn(Portrait(1), true);
    EXPECT_TRUE(ShownOf(Portrait).empty());
    EXPECT_EQ(Step(), 3);

    ClickOn(Icon(1));
    g_CpuDeck[0] = DECKENTRY{};
    g_EvScript.SetSysFlag(EVFLAG_SYS_WIN, 1);
    g_EvScript.SetSysFlag(EVFLAG_SYS_AFTER_BATTLE, 1);
    if (getenv("ORV_TEST_SHOTS")) stepper->SaveFrame("charaselect_portrait");
    ClickOn(Portrait(1));
    EXPECT_EQ(Step(), 5) << "fading out";
    EXPECT_NE(g_CpuDeck[0].cardNo, 0) << "the opponent's deck is read at once";
    Leave();
    ASSERT_NE(TaskScan(INTERMSN_TASK_ID), nullptr);
    EXPECT_EQ(IntmGetNpcNo(), 2);
    EXPECT_EQ(g_iIntmNextTaskID, 259);
    EXPECT_EQ(g_EvScript.CheckFlag(EVFLAG_SYS_WIN), 0);
    EXPECT_EQ(g_EvScript.CheckFlag(EVFLAG_SYS_AFTER_BATTLE), 0) << "the intermission shows its banner";
}

// Each opponent's portrait reads its own deck file; without one the last
// deck stays and the story still goes on.
TEST_F(CharaSelectTest, ThePortraitReadsItsOpponentsDeck)
{
    for (int npc = 2; npc <= 5; ++npc) {
        SCOPED_TRACE(npc);
        const bool missing = npc == 4;
        char file[32];
        snprintf(file, sizeof file, "cpudeck%02d.dat", npc);
        if (missing) fs::remove(game->Dir() / "DAT" / file);
        Open({112, 113, 114, 115, 132, 133, 134, 135});
        UntilChoosing();
        const std::vector<DECKENTRY> before(std::begin(g_CpuDeck), std::end(g_CpuDeck));
        ClickOn(Icon(npc - 1));
        ClickOn(Portrait(npc - 1));
        const std::vector<DECKENTRY> after(std::begin(g_CpuDeck), std::end(g_CpuDeck));
        if (missing) {
            EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin(), [](const DECKENTRY& a, const DECKENTRY& b) {
                return a.cardNo == b.cardNo && a.category == b.category && a.num == b.num;
            }));
        } else {
            CCsvTool table;
            ASSERT_EQ(table.LoadFromFile((game->Dir() / "DAT" / file).c_str(), DataKeyGet(), 1), 1);
            EXPECT_EQ(g_CpuDeck[0].cardNo, atoi(table.GetCellStr(0, 0)));
            EXPECT_EQ(g_CpuDeck[0].num, atoi(table.GetCellStr(0, 2)));
        }
        Leave();
        EXPECT_EQ(IntmGetNpcNo(), npc);
        TaskDeleteById(INTERMSN_TASK_ID);
    }
}

// The menu strip's buttons lead to deck choice and to the title.
TEST_F(CharaSelectTest, TheMenuLeadsToDeckChoiceAndTheTitle)
{
    const struct {
        const char* button;
        uint16_t task;
    } cases[] = {{"BTN_deck1", DECKSELECT_TASK_ID}, {"BTN_worldtop", MENU_TASK_ID}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        Open({112});
        UntilChoosing();
        ClickOn(Named(c.button));
        EXPECT_EQ(Step(), 5) << "fading out";
        Leave();
        EXPECT_NE(TaskScan(c.task), nullptr);
        EXPECT_EQ(TaskScan(INTERMSN_TASK_ID), nullptr);
        TaskDeleteById(c.task);
    }
}

// After a match against カナデ her scene plays; a win opens the workshop,
// whose icon the map then shows for the first time, lit; a loss opens nothing.
TEST_F(CharaSelectTest, AWinOpensTheNextDistrictOnTheMap)
{
    for (const int won : {1, 0}) {
        SCOPED_TRACE(won);
        Open({101, 112, 132, 142});
        TaskDeleteById(CHARASELECT_TASK_ID);
        g_EvScript.SetSysFlag(EVFLAG_SYS_AFTER_BATTLE, 1);
        g_EvScript.SetSysFlag(EVFLAG_SYS_WIN, won);
        ASSERT_NE(InterMsnCreateTask(CHARASELECT_TASK_ID, 2), nullptr);
        ASSERT_TRUE(TalkToTheMap());
        EXPECT_EQ(g_EvScript.CheckFlag(122), won) << "カナデ beaten";
        EXPECT_EQ(ShownOf(Icon), won ? (std::vector<int>{1, 2}) : std::vector<int>{1});
        EXPECT_EQ(ShownOf(Light), won ? std::vector<int>{2} : std::vector<int>{});
        stepper->Step(20);
        if (won && getenv("ORV_TEST_SHOTS")) stepper->SaveFrame("charaselect_opened");
        UntilChoosing();
        Restart();
    }
}

// An icon whose form data is broken is hidden and logged; the icons after
// it still show as their flags say.
TEST_F(CharaSelectTest, ABrokenIconIsHiddenAndTheOthersStillShow)
{
    const struct {
        const char* name;
        std::string from, to, logged;
    } cases[] = {
        {"no seen flag", "'112'\n      '132')", "'112')", "!szTxt"},
        {"only the NPC number", "'2'\n      '112'\n      '132')", "'2')", "!szTxt"},
        {"no light",
         "'132')\n    object PNL_sch_character1: TGrPanel\n      Left = 0\n      Top = 0\n      Width = 80\n"
         "      Height = 80\n      NameGr = 'worldselect_glow.bmp'\n    end\n",
         "'132')\n", "!pPanel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChangeForm(c.from, c.to);
        Open({112, 113, 114});
        EXPECT_EQ(ShownOf(Icon), (std::vector<int>{2, 3}));
        EXPECT_EQ(g_EvScript.CheckFlag(132), 0);
        EXPECT_EQ(g_EvScript.CheckFlag(134), 1);
        const std::string log = Log();
        EXPECT_NE(log.find(std::string("ChrSelInvisibleCharaSmallBtn: ") + c.logged + ": form_worldselect_BTN_sch_character1"),
                  std::string::npos)
            << log;
        UntilChoosing();
        Restart();
        ChangeForm(c.to, c.from);
    }
}

}  // namespace
