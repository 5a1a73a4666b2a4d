// The whole game as a player meets it: the real start-up on a fresh copy of
// the sample data, played by input alone from the opening to the staff roll
// and the window's close, with the save file, the settings, the log and the
// tagged memory checked from outside between the stages. With
// ORV_WHOLEGAME_SHOTS naming a folder, each stage leaves a PNG of its screen
// there, to be looked at, and a copy of the save file as the stage left it,
// from which a player can go on by hand.
//
// Every match starts from seeds of its own (the random cursors, the stepped
// clock's millisecond phase and the scripted player's generator), so a match
// plays the same whatever came before it; the plain build plays the road
// twice at once and holds one to the other.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BcbDfmDesktop.h"
#include "BcbDfmItemList.h"
#include "EvScript.h"
#include "Gloabel.h"
#include "app.h"
#include "bcbGameObj.h"
#include "boardAction.h"
#include "cardAsyncLoad.h"
#include "cardList.h"
#include "deckEdit.h"
#include "deckTask.h"
#include "deck_select.h"
#include "drawList.h"
#include "formWindow.h"
#include "form_fixture.h"
#include "frame_stepper.h"
#include "inter_msn.h"
#include "match_fixture.h"
#include "memory.h"
#include "random.h"
#include "sample_game.h"
#include "scripted_player.h"
#include "setting.h"
#include "staffDsp.h"
#include "startup.h"
#include "taskList.h"
#include "texture.h"
#include "toolCommon.h"
#include "tutorial.h"
#include "tutorial_player.h"
#include "vsMode.h"

namespace fs = std::filesystem;

namespace {

// Caps on the frames a stage may take; a player who waits longer would think
// the game stuck.
constexpr int kOpeningCap = 1000;
constexpr int kTutorialCap = 20000;
constexpr int kScreenCap = 300;  // a screen's fades, or a click's answer
constexpr int kTalkCap = 5000;
constexpr int kMatchCap = 40000;
// Frames a large card picture may take to show once the pointer rests on it.
constexpr int kPictureFrames = 15;
constexpr int kStaffRollCap = 52 * 30 + 600;
// The scripted players' watchdog: nothing changing for this long fails.
constexpr int kStuckFrames = 3000;

constexpr int kCharaSelectTaskId = 261;
// Character select's world-select buttons: to deck choice, and the small and
// the big button of each opponent, found by the opponent's number they carry.
constexpr int kCharaSelDeckButton = 224;
constexpr int kCharaSelSmallButtons[] = {227, 230, 233, 236};
constexpr int kCharaSelBigButtons[] = {232, 239, 235, 238};

// The story's opponents in its order, and the seeds of a player's three tries
// at each. Chosen so that the greedy policy wins within them, opponent 4 on
// its second try (so that a lost match is played again); a change to the
// rules, the weights or the decks that breaks this names the opponent and the
// seeds, and new seeds are chosen.
constexpr int kTries = 3;
struct Opponent {
    int npc;
    uint32_t seeds[kTries];
};
constexpr Opponent kStory[] = {{2, {1, 2, 3}}, {3, {1, 2, 3}}, {4, {2, 1, 3}}, {5, {1, 3, 2}}};
// The flag each win over an opponent of kStory sets, as the story's script
// marks it beaten.
constexpr uint32_t kBeatenFlags[] = {122, 123, 124, 125};

int Step(uint16_t taskId) { return TaskScan(taskId) ? TaskScan(taskId)->desc.progno : -1; }
int TitleStep() { return Step(MENU_TASK_ID); }
bool AtTheMenu() { return TitleStep() == 6; }
CBcbWin* Obj(int id) { return g_pDesktop ? g_pDesktop->GetObjByID(id) : nullptr; }
bool Shown(int id) { return Obj(id) && Obj(id)->IsVisible(); }

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Blocks in use when shutdown reaches the tagged memory's own step.
uint32_t g_nBlocksAtExit = ~0u;
void CountBlocksBeforeRelease(const APPSTEP& step)
{
    if (step.phase == APP_PHASE_EXIT && std::string(step.name) == "tagged memory") g_nBlocksAtExit = g_Memory.CountTagged(nullptr);
}

// The save file as the game's own reader reads it.
struct Save {
    std::vector<uint8_t> bytes;
    OPTDATA opt;
    USERDATA user;
    CEvScript flags;
    bool complete = false;
};
std::unique_ptr<Save> ReadSave()
{
    auto save = std::make_unique<Save>();
    if (!LoadSaveDataToVector(save->bytes)) return save;
    const uint8_t* p = nullptr;
    uint32_t size = 0;
    int found = 0;
    if (ChunkGetChunkStartAndSize(save->bytes, GLOBAL_SAVEID_OPT, &p, &size) && size == SAVE_OPT_SIZE) {
        OptDataFromBytes(p, save->opt);
        ++found;
    }
    if (ChunkGetChunkStartAndSize(save->bytes, GLOBAL_SAVEID_DECK, &p, &size) && size == SAVE_DECK_SIZE) {
        UserDataFromBytes(p, save->user);
        ++found;
    }
    if (ChunkGetChunkStartAndSize(save->bytes, GLOBAL_SAVEID_EVDT, &p, &size) && size == SAVE_EVDT_SIZE) {
        save->flags.SetFlagBytes(p);
        ++found;
    }
    save->complete = found == 3;
    return save;
}

int DeckTotal(const DECKDATA& deck)
{
    int total = 0;
    for (const DECKENTRY& e : deck.entry) total += e.cardNo ? e.num : 0;
    return total;
}

// Every picture a loader was asked for has come back from its worker: what
// the screen shows then no longer hangs on the worker's pace.
void WaitForLoader(const CCardAsyncLoad* loader)
{
    if (!loader) return;
    for (int ms = 0; ms < 10000; ++ms) {
        TexListLock();
        const int last = loader->m_iNextId - 1;
        const bool done = last < 0 || loader->m_iTakenId == last ||
                          (!loader->m_Queue.empty() && loader->m_Queue.back()->nId == last);
        TexListUnlock();
        if (done) return;
        SDL_Delay(1);
    }
    ADD_FAILURE() << "the card picture loader did not answer within 10 s";
}

// What one play of the road leaves, to be held against another.
struct Road {
    std::vector<std::string> stages;  // name and frames, one a stage
    std::vector<std::string> moves;   // the scripted player's decisions, match by match
    std::vector<uint8_t> save;
};

class WholeGameTest : public SampleGameTest {
protected:
    void TearDown() override
    {
        AppSetStepHook(nullptr);
        DrawListSetDiscardAll(0);
        SampleGameTest::TearDown();
    }

    // Steps until done() holds, within the cap.
    void StepUntil(const std::string& what, const std::function<bool()>& done, int cap)
    {
        const int frames = stepper->StepUntil(done, cap);
        ASSERT_GT(frames, 0) << what << " not reached within " << cap << " frames (title step " << TitleStep()
                             << ", intermission step " << Step(INTERMSN_TASK_ID) << ", character select step "
                             << Step(kCharaSelectTaskId) << ")";
    }
    void ClickObj(int id)
    {
        CBcbWin* obj = Obj(id);
        ASSERT_NE(obj, nullptr) << id;
        ASSERT_TRUE(obj->IsVisible()) << id;
        POINT at = {};
        obj->GetAbsolutePos(&at, true);
        stepper->Click(at.x + obj->GetWidth() / 2, at.y + obj->GetHeight() / 2);
    }
    // The title's buttons by their row: with the story shown it has four.
    void ClickTitleRow(int row) { stepper->Click(400, 418 + 44 * row); }
    // A stage ends: its frames are kept for the comparison of two roads.
    void EndStage(const char* name)
    {
        const int frames = stepper->Frame() - stageStart;
        road.stages.push_back(std::string(name) + " " + std::to_string(frames));
        stageStart = stepper->Frame();
        KeepSave(name);
    }

    // The stage's picture, once a road for each name.
    void Shot(const char* name)
    {
        if (!shots || !shotNames.insert(name).second) return;
        const char* dir = getenv("ORV_WHOLEGAME_SHOTS");
        if (!dir || !*dir) return;
        fs::create_directories(dir);
        const std::string path = (fs::path(dir) / (std::to_string(++shotCount) + "-" + name + ".png")).string();
        ASSERT_TRUE(ToolWriteFramePng(path)) << path;
    }

    void KeepSave(const std::string& name)
    {
        const char* dir = getenv("ORV_WHOLEGAME_SHOTS");
        if (!shots || !dir || !*dir) return;
        fs::create_directories(dir);
        std::string file = "save-after-" + name + ".dat";
        std::replace(file.begin(), file.end(), ' ', '-');
        fs::copy_file(game->Dir() / "save.dat", fs::path(dir) / file, fs::copy_options::overwrite_existing);
    }

    // Nothing the player should never meet has reached the log.
    void ExpectCleanLog(const char* stage)
    {
        const fs::path path = game->Dir() / "Lumbrook.log";
        ASSERT_TRUE(fs::exists(path)) << stage << ": no log";
        const std::string log = ReadText(path);
        for (const char* bad : {"not found", "missing", "no picture", "cannot", "failed", "error", "not built"})
            EXPECT_EQ(log.find(bad), std::string::npos) << stage << ": the log says \"" << bad << "\":\n" << log;
    }

    // The intermission's talk, clicked through message by message until the
    // screen hands over; the first message's frame is the stage's picture.
    void Talk(const char* shot)
    {
        ASSERT_NO_FATAL_FAILURE(
            StepUntil("the intermission", [] { return TaskScan(INTERMSN_TASK_ID) != nullptr; }, kScreenCap));
        for (int frames = 0; TaskScan(INTERMSN_TASK_ID); ++frames) {
            ASSERT_LT(frames, kTalkCap) << "the talk stuck at step " << Step(INTERMSN_TASK_ID);
            if (Step(INTERMSN_TASK_ID) == INTMPROG_CLICK && Shown(CHRMSG_ID_FORM)) {
                if (shot) {
                    stepper->Step(10);
                    Shot(shot);
                    shot = nullptr;
                }
                RECT r = {};
                Obj(CHRMSG_ID_FORM)->GetClientRect(&r);
                stepper->Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            } else {
                stepper->Step();
            }
        }
    }
    void WaitForCharaSelect()
    {
        ASSERT_NO_FATAL_FAILURE(StepUntil("character select", [] { return Step(kCharaSelectTaskId) == 3; }, kScreenCap));
    }

    // Character select: the opponent's small button on the map, then its
    // big picture.
    void ChooseOpponent(int npc)
    {
        const auto carrying = [npc](const int(&ids)[4]) {
            for (const int id : ids)
                if (auto* b = dynamic_cast<CBcbGrButton*>(Obj(id)); b && b->GetGameParam(0, -1) == npc) return id;
            return -1;
        };
        const int small = carrying(kCharaSelSmallButtons), big = carrying(kCharaSelBigButtons);
        ASSERT_GE(small, 0) << "no button for opponent " << npc;
        ASSERT_TRUE(Shown(small)) << "opponent " << npc << " is not open on the map";
        ClickObj(small);
        ASSERT_TRUE(Shown(big)) << "opponent " << npc << "'s picture";
        ClickObj(big);
    }

    void PlayTheOpeningAndTheOptions();
    void PlayTheTutorial();
    void PlayTheDeckScreens();
    void PlayTheMatches();
    void PlayTheEnding();
    void CloseTheWindow();
    // One match from the intermission on; answers the battle's end step.
    int PlayMatch(int npc, uint32_t seed);
    // The whole road, from a fresh folder.
    void PlayTheRoad();

    Road road;
    int stageStart = 0;
    bool shots = true;
    int shotCount = 0;
    std::set<std::string> shotNames;
};

void WholeGameTest::PlayTheOpeningAndTheOptions()
{
    ASSERT_NO_FATAL_FAILURE(StepUntil("the title's menu", AtTheMenu, kOpeningCap));
    ClickTitleRow(1);
    ASSERT_EQ(TitleStep(), 107) << "the options button did not open its window";
    ClickObj(406);  // in a window, so that the pictures show the screen at its own size
    ClickObj(403);
    stepper->Step(2);
    Shot("options");
    ClickObj(408);
    ASSERT_TRUE(AtTheMenu());
    stepper->Step(2);
    Shot("title");
    EXPECT_EQ(DeckGetSpeed(), 4.0f);
    const auto save = ReadSave();
    ASSERT_TRUE(save->complete);
    EXPECT_EQ(save->opt.fSpeed, 4.0f);
    EXPECT_EQ(save->opt.bFullScreen, 0);
    ExpectCleanLog("the title");
    EndStage("opening");
}

void WholeGameTest::PlayTheTutorial()
{
    ClickTitleRow(0);
    ASSERT_NO_FATAL_FAILURE(StepUntil("the tutorial", [] { return TutorialTask() != nullptr; }, 200));
    TutorialPlayer tutorial(*stepper);
    bool shotTaken = false;
    tutorial.onFrame = [&](int) {
        // A lesson page over the board, once it has come in.
        if (!shotTaken && tutorial.FrameClicks() >= 3 && TutorialGetWindow()) {
            shotTaken = true;
            stepper->Step(15);
            Shot("tutorial");
        }
        return true;
    };
    ASSERT_EQ(tutorial.Run(kTutorialCap, kStuckFrames), 1) << "the tutorial stuck at step " << TutorialStep();
    EXPECT_EQ(g_bTutorialClear, 1);
    ASSERT_NO_FATAL_FAILURE(StepUntil("the title after the tutorial", AtTheMenu, kOpeningCap));
    // The story's button now stands in the second row, the options below it.
    ASSERT_NE(MenuGetSprites(), nullptr);
    EXPECT_FALSE(MenuGetSprites()[4].flags & DRAWFLAG_HIDE);
    EXPECT_EQ(MenuGetSprites()[6].y, 484);
    stepper->Step(2);
    Shot("title-with-story");
    ExpectCleanLog("the tutorial");
    EndStage("tutorial");
}

void WholeGameTest::PlayTheDeckScreens()
{
    // The story from its prologue, to character select.
    ClickTitleRow(1);
    ASSERT_NO_FATAL_FAILURE(Talk("intermission"));
    ASSERT_NO_FATAL_FAILURE(WaitForCharaSelect());
    stepper->Step(2);
    Shot("character-select");
    {
        const auto save = ReadSave();
        EXPECT_EQ(save->flags.CheckFlag(EVFLAG_STORY_BEGUN), 1) << "the prologue's end saves its flags";
    }
    ClickObj(kCharaSelDeckButton);
    stepper->afterFrame = [] {
        WaitForLoader(g_pDeckEditLoader);
        WaitForLoader(g_pCardListLoader);
    };
    ASSERT_NO_FATAL_FAILURE(StepUntil("deck choice", [] { return Step(DECKSELECT_TASK_ID) == 1 && g_Fade.GetState() == FADE_IDLE; },
                                      kScreenCap));

    // The starter deck renamed through the name box, as typed with the
    // input method, and copied into the next slot.
    ClickObj(g_DeckSelCardBtnId[0]);
    ClickObj(DECKSEL_ID_RENAME);
    auto* edit = dynamic_cast<CBcbGrEdit*>(Obj(DECKSEL_ID_NAMEEDIT));
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(g_pDesktop->GetFocusObj(), edit);
    const auto key = [](SDL_Scancode code, SDL_Keycode sym) {
        SDL_Event e = {};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.scancode = code;
        e.key.keysym.sym = sym;
        SDL_PushEvent(&e);
        FrameStepper::DispatchMessages(WndProc);
    };
    // The old name goes letter by letter, on whichever side of the caret it is.
    for (size_t i = strlen(edit->GetString()); i > 0; --i) {
        key(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
        key(SDL_SCANCODE_DELETE, SDLK_DELETE);
    }
    EXPECT_STREQ(edit->GetString(), "");
    {
        SDL_Event e = {};
        e.type = SDL_TEXTEDITING;
        strcpy(e.edit.text, reinterpret_cast<const char*>(u8"あおぞら"));
        e.edit.length = 4;
        SDL_PushEvent(&e);
        FrameStepper::DispatchMessages(WndProc);
        stepper->Step();
        e = {};
        e.type = SDL_TEXTINPUT;
        strcpy(e.text.text, reinterpret_cast<const char*>(u8"青空"));
        SDL_PushEvent(&e);
        FrameStepper::DispatchMessages(WndProc);
    }
    // The first Enter is the input method's, which committed the text; the
    // second takes the name.
    stepper->PressKey(PLATKEY_ENTER);
    stepper->PressKey(PLATKEY_ENTER);
    ASSERT_TRUE(edit->IsDisabled()) << "the name was not taken: \"" << edit->GetString() << "\"";
    ClickObj(DECKSEL_ID_COPY);
    EXPECT_EQ(TakeAttentionMessage(*stepper), "コピーしました");
    stepper->Step(2);
    Shot("deck-choice");

    // Deck edit on the main deck: a card taken out, refused at 39 by the
    // save, put back and saved at 40.
    // The starter's slot is still the one lit.
    ASSERT_TRUE(dynamic_cast<CBcbGrSButton*>(Obj(g_DeckSelCardBtnId[0]))->IsChecked());
    ClickObj(DECKSEL_ID_EDIT);
    ASSERT_NO_FATAL_FAILURE(StepUntil("deck edit",
                                      [] { return Step(DECKEDIT_TASK_ID) == DECKEDIT_STEP_EDIT && g_Fade.GetState() == FADE_IDLE; },
                                      kScreenCap));
    auto* grid = dynamic_cast<CBcbItemList*>(Obj(DECKEDIT_ID_GRID));
    ASSERT_NE(grid, nullptr);
    RECT rc = {};
    grid->GetClientRect(&rc);
    const POINT first = {rc.left + DECKEDIT_ITEM_W / 2 + 8, rc.top + DECKEDIT_ITEM_H / 2 + 14};
    // The large picture of the card under the pointer, once the loader has it.
    const auto large = [] { return g_pDeckEditLoader && g_pDeckEditLoader->m_pTexture && g_pDeckEditLoader->m_iCurIx >= 0; };
    stepper->RightClick(first.x, first.y);
    EXPECT_EQ(DeckEditGetTotalCardNum(), 39);
    ClickObj(DECKEDIT_ID_SAVE);
    EXPECT_NE(TakeAttentionMessage(*stepper).find("40"), std::string::npos) << "the main deck must hold 40 cards";
    stepper->Click(first.x, first.y);
    EXPECT_EQ(DeckEditGetTotalCardNum(), 40);
    // The worker answers within the frame that asked (see afterFrame), but
    // whether that frame or the next takes the answer is its own pace: the
    // wait is a fixed one, so that it counts the same frames every run.
    stepper->Step(kPictureFrames);
    ASSERT_TRUE(large()) << "deck edit's large picture";
    Shot("deck-edit");
    ClickObj(DECKEDIT_ID_SAVE);
    EXPECT_EQ(TakeAttentionMessage(*stepper), "セーブしました");
    ClickObj(DECKEDIT_ID_END);
    ASSERT_NO_FATAL_FAILURE(StepUntil("deck choice after deck edit",
                                      [] { return Step(DECKSELECT_TASK_ID) == 1 && g_Fade.GetState() == FADE_IDLE; }, kScreenCap));

    // The card list, paged forward and back, an owned card shown large.
    ClickObj(DECKSEL_ID_CARDLIST);
    ASSERT_NO_FATAL_FAILURE(StepUntil("the card list", [] { return Step(CARDLIST_TASK_ID) == 1 && g_Fade.GetState() == FADE_IDLE; },
                                      kScreenCap));
    for (int page = 0; page < 3; ++page) ClickObj(CARDLIST_ID_NEXT);
    ClickObj(CARDLIST_ID_BACK);
    ClickObj(CARDLIST_ID_BACK);
    // Page 2 holds cards 10 to 18; card 12 is owned, in the third cell.
    {
        auto* list = dynamic_cast<CBcbItemList*>(Obj(CARDLIST_ID_LIST));
        ASSERT_NE(list, nullptr);
        POINT at = {};
        list->GetAbsolutePos(&at, true);
        stepper->PointAt(at.x + list->GetSpaceH() + 2 * (list->m_sizeItem.cx + list->GetSpaceH()) + 35,
                         at.y + list->GetSpaceV() + 50);
    }
    stepper->Step(kPictureFrames);
    ASSERT_TRUE(g_pCardListLoader && g_pCardListLoader->m_pTexture) << "the card list's large picture";
    Shot("card-list");
    ClickObj(CARDLIST_ID_END);
    ASSERT_NO_FATAL_FAILURE(StepUntil("deck choice after the card list",
                                      [] { return Step(DECKSELECT_TASK_ID) == 1 && g_Fade.GetState() == FADE_IDLE; }, kScreenCap));

    // Saved, read back: the renamed starter, its copy, both of 40.
    ClickObj(DECKSEL_ID_SAVE);
    EXPECT_EQ(TakeAttentionMessage(*stepper), "セーブしました");
    {
        const auto save = ReadSave();
        ASSERT_TRUE(save->complete);
        EXPECT_STREQ(save->user.deck[0].szName, "青空");
        EXPECT_STREQ(save->user.deck[1].szName, "青空");
        EXPECT_EQ(DeckTotal(save->user.deck[0]), 40);
        EXPECT_EQ(memcmp(save->user.deck[0].entry, save->user.deck[1].entry, sizeof save->user.deck[0].entry), 0);
        EXPECT_EQ(save->user.nMainDeck, 0);
    }
    ClickObj(DECKSEL_ID_END);
    ASSERT_NO_FATAL_FAILURE(WaitForCharaSelect());
    stepper->afterFrame = nullptr;
    ExpectCleanLog("the deck screens");
    EndStage("deck screens");
}

int WholeGameTest::PlayMatch(int npc, uint32_t seed)
{
    ChooseOpponent(npc);
    if (HasFatalFailure()) return 0;
    // The match's own seeds, before anything of it has run: the talk that
    // leads to it takes no random byte.
    EXPECT_GT(stepper->StepUntil([] { return TaskScan(INTERMSN_TASK_ID) != nullptr; }, kScreenCap), 0);
    RandSetCursors(int32_t(seed * 37 % 256), int32_t(seed * 101 % 256));
    FrameStepper::SetTick((FrameStepper::Tick() / 0x100000u + 1) * 0x100000u);
    const auto before = ReadSave();
    Talk(nullptr);
    if (HasFatalFailure() || !TaskScan(VSMODE_TASK_ID)) {
        ADD_FAILURE() << "no match after opponent " << npc << "'s talk";
        return 0;
    }
    PlayerOptions options;
    options.policy = PlayerPolicy::Greedy;
    options.seed = seed;
    ScriptedPlayer player(options);
    MatchOptions watchOptions;
    watchOptions.npc = npc;
    watchOptions.stuckFrames = kStuckFrames;
    MatchSession watch(watchOptions);
    const bool pictures = shots && getenv("ORV_WHOLEGAME_SHOTS");
    int battleFrames = 0, pageFrames = 0;
    bool resultRead = false;
    std::vector<int> won;  // card numbers, as the pages of cards won name them
    for (int frame = 0; watch.Battle(); ++frame) {
        if (frame >= kMatchCap || !watch.Watch()) {
            std::ostringstream out;
            out << "opponent " << npc << ", seed " << seed << ": "
                << (frame >= kMatchCap ? "over the frame cap" : "nothing changed for 3000 frames") << "\n"
                << watch.Dump();
            const auto& log = player.Log();
            for (size_t i = log.size() > 30 ? log.size() - 30 : 0; i < log.size(); ++i) out << log[i] << "\n";
            ADD_FAILURE() << out.str();
            return 0;
        }
        const int step = watch.Battle()->progno;
        battleFrames = step == 1272 ? battleFrames + 1 : 0;
        pageFrames = step == 902 ? pageFrames + 1 : 0;
        // The board's long runs are not drawn, but for the pictures: the
        // player's attacker come in, and a page of cards won.
        const bool battlePicture = battleFrames == 6 && watch.Frames() > 900 && !shotNames.count("match");
        const bool resultPicture = !resultRead && pageFrames == 15;
        DrawListSetDiscardAll(pictures && (battlePicture || resultPicture) ? 0 : 1);
        // The first page of cards won is read before it is clicked away.
        if (resultRead || pageFrames == 0 || pageFrames > 15) player.Decide(stepper->Input());
        stepper->Step();
        if (pictures && battlePicture) Shot("match");
        if (resultPicture) {
            resultRead = true;
            if (pictures) Shot("result");
        }
        // Each page of cards won, as the player reads it.
        const int now = watch.Battle() ? watch.Battle()->progno : -1;
        if (now == 902 && step != 902 && g_FormList && g_FormList->pText) {
            for (const char* p = g_FormList->pText; (p = strstr(p, "LB")); p += 2) won.push_back(atoi(p + 2));
        }
    }
    DrawListSetDiscardAll(0);
    road.moves.push_back("opponent " + std::to_string(npc) + " seed " + std::to_string(seed) + " ended " +
                         std::to_string(watch.Result()) + " after " + std::to_string(watch.Frames()) + " frames");
    road.moves.insert(road.moves.end(), player.Log().begin(), player.Log().end());
    const auto after = ReadSave();
    if (watch.Result() == VSPROG_WIN) {
        EXPECT_FALSE(won.empty()) << "a win shows the cards won";
        std::vector<int> want(before->user.byOwnCard, before->user.byOwnCard + OWNCARD_TABLE_SIZE);
        for (const int no : won) {
            const uint32_t ix = GlobalGetCardIx(uint16_t(no), 1);
            if (ix < want.size()) want[ix] = std::min(want[ix] + 1, 9);
            else ADD_FAILURE() << "card " << no << " shown won is not in the card table";
        }
        std::ostringstream diff;
        for (size_t ix = 0; ix < want.size(); ++ix)
            if (want[ix] != after->user.byOwnCard[ix])
                diff << " card " << GlobalGetCardByIx(uint32_t(ix))->cardNo << ": " << want[ix] << " shown, "
                     << int(after->user.byOwnCard[ix]) << " saved;";
        EXPECT_EQ(diff.str(), "") << "the cards won reach the save";
    } else {
        EXPECT_TRUE(std::equal(before->user.byOwnCard, before->user.byOwnCard + OWNCARD_TABLE_SIZE, after->user.byOwnCard))
            << "a match not won saves no card";
    }
    // The talk after the match, then character select or the staff roll.
    Talk(nullptr);
    if (!HasFatalFailure()) {
        const auto next = [] { return Step(kCharaSelectTaskId) == 3 || TaskScan(STAFFDSP_TASK_ID) != nullptr; };
        EXPECT_GT(stepper->StepUntil(next, kScreenCap), 0) << "after opponent " << npc << "'s match";
    }
    return watch.Result();
}

void WholeGameTest::PlayTheMatches()
{
    const size_t opponents = std::size(kStory);
    for (size_t i = 0; i < opponents; ++i) {
        const Opponent& o = kStory[i];
        int result = 0;
        std::string tries;
        for (int t = 0; t < kTries && result != VSPROG_WIN; ++t) {
            result = PlayMatch(o.npc, o.seeds[t]);
            ASSERT_FALSE(HasFailure()) << "opponent " << o.npc << ", seed " << o.seeds[t];
            tries += " " + std::to_string(o.seeds[t]) + (result == VSPROG_WIN ? " won" : " lost");
        }
        ASSERT_EQ(result, VSPROG_WIN) << "opponent " << o.npc << " not beaten in " << kTries << " tries, seeds" << tries
                                      << ": choose new seeds";
        const auto save = ReadSave();
        EXPECT_EQ(save->flags.CheckFlag(kBeatenFlags[i]), 1) << "opponent " << o.npc << " marked beaten";
        KeepSave("opponent " + std::to_string(o.npc));
        ExpectCleanLog("a match");
    }
    EndStage("matches");
}

void WholeGameTest::PlayTheEnding()
{
    // The last talk ended the story: the staff roll, then the opening.
    ASSERT_NO_FATAL_FAILURE(
        StepUntil("the staff roll", [] { return TaskScan(STAFFDSP_TASK_ID) != nullptr; }, kScreenCap));
    {
        const auto save = ReadSave();
        EXPECT_EQ(save->flags.CheckFlag(EVFLAG_STORY_END), 1) << "the story's end is saved";
    }
    stepper->Step(30 * 20);
    Shot("staff-roll");
    ASSERT_NO_FATAL_FAILURE(
        StepUntil("the end of the staff roll", [] { return TaskScan(STAFFDSP_TASK_ID) == nullptr; }, kStaffRollCap));
    ASSERT_EQ(TitleStep(), 0) << "the staff roll did not lead back to the opening";
    ASSERT_NO_FATAL_FAILURE(StepUntil("the title after the staff roll", AtTheMenu, kOpeningCap));
    ExpectCleanLog("the staff roll");
    EndStage("ending");
}

void WholeGameTest::CloseTheWindow()
{
    road.save = ReadSave()->bytes;
    AppSetStepHook(CountBlocksBeforeRelease);
    g_nBlocksAtExit = ~0u;
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    FrameStepper::DispatchMessages(WndProc);
    AppSetStepHook(nullptr);
    EXPECT_EQ(g_nBlocksAtExit, 0u) << "blocks left in the tagged memory at shutdown";
    const std::string ini = ReadText(game->Dir() / "Lumbrook.ini");
    EXPECT_NE(ini.find("002=1"), std::string::npos) << ini;
    ExpectCleanLog("shutdown");
}

void WholeGameTest::PlayTheRoad()
{
    road = Road();
    StartStepped(780, 20);
    stageStart = stepper->Frame();
    // 1. The opening, the title and the option window.
    ASSERT_NO_FATAL_FAILURE(PlayTheOpeningAndTheOptions());
    // 2. The tutorial, every hint followed, to its end.
    ASSERT_NO_FATAL_FAILURE(PlayTheTutorial());
    // 3. The story's prologue, character select and the deck screens.
    ASSERT_NO_FATAL_FAILURE(PlayTheDeckScreens());
    // 4. A match against each opponent in the story's order.
    ASSERT_NO_FATAL_FAILURE(PlayTheMatches());
    // 5. The ending, the staff roll and back to the opening and the title.
    ASSERT_NO_FATAL_FAILURE(PlayTheEnding());
    // 6. The window closed as the window system closes it.
    ASSERT_NO_FATAL_FAILURE(CloseTheWindow());
}

}  // namespace

TEST_F(WholeGameTest, AFreshFolderPlayedFromTheOpeningToTheWindowsClose)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer build plays the road once: what it looks for needs no
    // second road.
    ASSERT_NO_FATAL_FAILURE(PlayTheRoad());
#else
    // The same road at the same time in a process of its own, on a folder of
    // its own (a process starts with the game's state fresh, as a player's
    // does): the same steps, frames and save file.
    const fs::path other = fs::temp_directory_path() / ("orv_road_" + std::to_string(getpid()));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The folder made before the fork is the parent's.
        (void)game.release();
        game = std::make_unique<SampleGame>();
        shots = false;
        PlayTheRoad();
        std::ofstream out(other, std::ios::binary);
        for (const std::string& line : road.stages) out << line << "\n";
        out << "--\n";
        for (const std::string& line : road.moves) out << line << "\n";
        out << "--\n";
        out.write(reinterpret_cast<const char*>(road.save.data()), std::streamsize(road.save.size()));
        const bool failed = HasFailure();
        stepper.reset();
        game.reset();
        _exit(failed ? 1 : 0);
    }
    PlayTheRoad();
    if (HasFatalFailure()) {
        // Nothing to hold the other road to: it ends here, with its folder.
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        fs::remove_all(fs::temp_directory_path() / ("orv_sample_" + std::to_string(child)));
        fs::remove(other);
        return;
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string theirs = ReadText(other);
    fs::remove(other);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second road failed (above)";
    std::string mine;
    for (const std::string& line : road.stages) mine += line + "\n";
    mine += "--\n";
    const size_t stagesEnd = theirs.find("--\n");
    ASSERT_NE(stagesEnd, std::string::npos);
    EXPECT_EQ(theirs.substr(0, stagesEnd + 3), mine) << "the frames per stage differ";
    for (const std::string& line : road.moves) mine += line + "\n";
    mine += "--\n";
    EXPECT_TRUE(theirs.compare(0, mine.size(), mine) == 0) << "the scripted player's decisions differ";
    EXPECT_TRUE(theirs.substr(std::min(mine.size(), theirs.size())) == std::string(road.save.begin(), road.save.end()))
        << "the save files differ";
#endif
}
