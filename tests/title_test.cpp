/*
 * Plays the title menu frame by frame with simulated pointer and key input, and checks what was
 * drawn, which step the menu task is in, and which forms, tasks or quit commands follow. The
 * fixture supplies plain-coloured pictures and two small forms, and resets the globals the menu
 * depends on. Most tests go through OpenMenu, which skips the opening and waits for step 6, where
 * the menu takes input; the step number then tells where a click or key has led. Whether a button
 * is lit is read from the last frame's draw records, matched against the menu's own sprites.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BcbDfmDesktop.h"
#include "EvScript.h"
#include "Gloabel.h"
#include "app.h"
#include "chr_select.h"
#include "deckTask.h"
#include "display.h"
#include "display_fixture.h"
#include "form_fixture.h"
#include "frame_stepper.h"
#include "input.h"
#include "inter_msn.h"
#include "plat_window.h"
#include "setting.h"
#include "staffDsp.h"
#include "startup.h"
#include "syncThread.h"
#include "taskList.h"
#include "texture.h"

namespace {

// Sprites of the title: 0 opening, 1 title, then each button's normal and lit picture.
constexpr int kOpening = 0, kTitle = 1;
// Two pictures per button follow the two full-screen ones, so button 1 has its normal picture at 4
// and its lit one at 5.
int Normal(int button) { return 2 + 2 * button; }
int Lit(int button) { return 3 + 2 * button; }

// The pictures must sit at fixed entry numbers, so 500 empty entries are laid down first and the
// ones needed, up to 499, are replaced in place.
std::vector<PackFixtureEntry> TitlePictures()
{
    std::vector<PackFixtureEntry> entries;
    for (int i = 0; i < 500; i++) entries.push_back({"pad" + std::to_string(i) + ".bmp", {}});
    const auto put = [&entries](int entry, int w, int h, uint32_t rgb) {
        entries[size_t(entry)] = {"title" + std::to_string(entry) + ".bmp", MakePicture(w, h, 128, [rgb](int, int) { return rgb; })};
    };
    put(123, 800, 600, 0x400000);
    put(111, 800, 600, 0x000040);
    // Each button picture is 400 by 44, the size of the areas the pointer test probes: 200 to 599
    // across and 396 to 439 down for the top one.
    for (int e : {487, 491, 498, 496}) put(e, 400, 44, 0x808080);
    for (int e : {489, 493, 499, 497}) put(e, 400, 44, 0xFFFF00);
    return entries;
}

// The start-over question and the option window, laid out as the sample data lays them.
const char kStartForm[] =
    "object Form_TitleStart: TForm\n  Left = 250\n  Top = 220\n  Width = 300\n  Height = 160\n"
    "  Position = poDesigned\n"
    "  object PNL_Start: TGrPanel\n    Left = 0\n    Top = 0\n    Width = 300\n    Height = 140\n    NameGr = 'start_back.bmp'\n  end\n"
    "  object BTN_Init: TGrSButton\n    Left = 20\n    Top = 90\n    Width = 120\n    Height = 32\n    NameNormalGr = 'b.bmp'\n    NameActiveGr = 'b_on.bmp'\n  end\n"
    "  object BTN_Continue: TGrSButton\n    Left = 160\n    Top = 90\n    Width = 120\n    Height = 32\n    NameNormalGr = 'b.bmp'\n    NameActiveGr = 'b_on.bmp'\n  end\n"
    "end\n";
// The speed buttons share group 1 and the screen mode buttons group 2, which keeps the two choices
// apart. The credit and ok buttons carry no group.
const char kOptionForm[] =
    "object option: TForm\n  Left = 200\n  Top = 150\n  Width = 400\n  Height = 320\n  Position = poDesigned\n"
    "  object PNL_back1: TGrPanel\n    Left = 0\n    Top = 0\n    Width = 400\n    Height = 300\n    NameGr = 'option_back.bmp'\n  end\n"
    "  object BTN_speed1: TGrSButton\n    Left = 20\n    Top = 60\n    Width = 100\n    Height = 30\n    NameNormalGr = 'b.bmp'\n    NameActiveGr = 'b_on.bmp'\n"
    "    GroupIx = 1\n    PushCheck = notOFF\n  end\n"
    "  object BTN_speed2: TGrSButton\n    Left = 140\n    Top = 60\n    Width = 100\n    Height = 30\n    NameNormalGr = 'b.bmp'\n    NameActiveGr = 'b_on.bmp'\n"
    "    GroupIx = 1\n    PushCheck = notOFF\n  end\n"
    "  object BTN_speed3: TGrSButton\n    Left = 260\n    Top = 60\n    Width = 100\n    Height = 30\n    NameNormalGr = 'b.bmp'\n    NameActiveGr = 'b_on.bmp'\n"
    "    GroupIx = 1\n    PushCheck = notOFF\n  end\n"
    "  object BTN_screens: TGrSButton\n    Left = 20\n    Top = 140\n    Width = 160\n    Height = 30\n    NameNormalGr = 'b.bmp'\n    NameActiveGr = 'b_on.bmp'\n"
    "    GroupIx = 2\n    PushCheck = notOFF\n  end\n"
    "  object BTN_screenl: TGrSButton\n    Left = 200\n    Top = 140\n    Width = 160\n    Height = 30\n    NameNormalGr = 'b.bmp'\n    NameActiveGr = 'b_on.bmp'\n"
    "    GroupIx = 2\n    PushCheck = notOFF\n  end\n"
    "  object BTN_credit: TGrSButton\n    Left = 20\n    Top = 220\n    Width = 160\n    Height = 30\n    NameNormalGr = 'b.bmp'\n    NameActiveGr = 'b_on.bmp'\n  end\n"
    "  object BTN_ok: TGrSButton\n    Left = 200\n    Top = 220\n    Width = 160\n    Height = 30\n    NameNormalGr = 'b.bmp'\n    NameActiveGr = 'b_on.bmp'\n  end\n"
    "end\n";

class TitleTest : public DisplayTest {
protected:
    void SetUp() override
    {
        // The base goes first because it provides the window handle that is copied into g_hWnd
        // below.
        DisplayTest::SetUp();
        forms = std::make_unique<FormFixture>("title");
        forms->UsePictures(TitlePictures());
        forms->WriteForm("start", kStartForm);
        forms->WriteForm("optionwindow", kOptionForm);
        g_hWnd = hWnd;
        g_bTutorialClear = 0;
        // With all flags at zero no story has begun, so a test that wants the start-over question
        // must set flag 101 itself. The temporary buffer lives until the call returns.
        g_EvScript.SetFlagBytes(std::vector<uint8_t>(SAVE_EVDT_SIZE, 0).data());
        // Connects the saved options to the deck's speed and the display's screen mode. These are
        // globals that outlive the fixture, so TearDown takes them out again.
        GlobalSetSpeedProcs(DeckGetSpeed, DeckSetSpeed);
        GlobalSetFullScreenProc([] { return int(g_DspOption.bFullScreen); });
        DeckSetSpeed(1.0f);
        g_Fade.m_dwFlags = 0;
        stepper = std::make_unique<FrameStepper>();
        // Parks the pointer right of the buttons, which end at x 599, so that none lights before a
        // test asks for it.
        stepper->PointAt(700, 20);
    }
    void TearDown() override
    {
        while (TaskScan(MENU_TASK_ID)) TaskDeleteById(MENU_TASK_ID);
        stepper.reset();
        TaskDeleteAll();
        PlatMsg msg;
        // Empties the message queue, so that a quit command posted by one test is not counted by
        // the next.
        while (PlatPeekMessage(msg)) {}
        GlobalSetSpeedProcs(nullptr, nullptr);
        GlobalSetFullScreenProc(nullptr);
        g_hWnd = nullptr;
        g_bTutorialClear = 0;
        forms.reset();
        // The base comes down last, after the tasks and forms that were set up on top of it.
        DisplayTest::TearDown();
    }
    // The title without its opening, stepped until its menu runs.
    void OpenMenu()
    {
        // A failed assertion here leaves only this helper, and the calling test runs on.
        ASSERT_NE(MenuCreateTask(0), nullptr);
        // The condition reads the task without a null check, so the menu must stay alive until it
        // reaches step 6.
        ASSERT_GT(stepper->StepUntil([] { return TaskScan(MENU_TASK_ID)->desc.progno == 6; }, 200), 0);
    }
    // The menu task's current step, or -1 once the task is gone. Not to be confused with the
    // stepper's Step, which runs a frame.
    int Step() { return TaskScan(MENU_TASK_ID) ? TaskScan(MENU_TASK_ID)->desc.progno : -1; }
    // Whether the last frame drew the title's sprite i.
    bool Drawn(int i) const
    {
        // Texture and position must both match, since either alone could belong to another sprite.
        // Without a menu there are no sprites and nothing counts as drawn.
        const SPRITEDRAW* spr = MenuGetSprites();
        if (!spr) return false;
        for (const DrawRecord& r : RecordsOfKind(stepper->Records(), DRAWCMD_SPRITE))
            if (r.sprite.pTexture == spr[i].pTexture && r.sprite.x == spr[i].x && r.sprite.y == spr[i].y) return true;
        return false;
    }
    // The lit buttons of the last frame.
    std::vector<int> LitButtons() const
    {
        // Collected in button order, so tests can compare the whole list; an empty list means that
        // no button is lit.
        std::vector<int> lit;
        for (int b = 0; b < MENU_BTN_NUM; b++)
            if (Drawn(Lit(b))) lit.push_back(b);
        return lit;
    }
    bool FormShown(int id) const
    {
        // A form that was never created and one that is hidden both give false.
        CBcbWin* form = g_pDesktop->GetObjByID(id);
        return form && form->IsVisible();
    }
    void ClickObj(int id)
    {
        CBcbWin* obj = g_pDesktop->GetObjByID(id);
        ASSERT_NE(obj, nullptr) << id;
        // Clicks the middle of the object, worked out from its absolute position, so tests need
        // not know where the form was placed.
        POINT at = {};
        obj->GetAbsolutePos(&at, true);
        stepper->Click(at.x + obj->GetWidth() / 2, at.y + obj->GetHeight() / 2);
    }
    // The posted quit commands' message numbers, in order.
    std::vector<int> QuitCommands()
    {
        std::vector<int> out;
        PlatMsg msg;
        // Takes every waiting message off the queue, not just the quit commands. A second call
        // therefore reports only what was posted since the first, and a call whose result is
        // ignored clears the queue.
        while (PlatPeekMessage(msg))
            if (msg.message == WM_COMMAND && msg.wParam == APP_CMD_QUIT) out.push_back(int(msg.lParam));
        return out;
    }

    // Held by pointer so that SetUp can create them after the base is ready and TearDown can
    // destroy them in its own order.
    std::unique_ptr<FormFixture> forms;
    std::unique_ptr<FrameStepper> stepper;
};

}  // namespace

// The opening: the fade-in of its picture, 90 frames, the fade-out, 30
// frames and the fade-in of the title; the next frame's menu lights the
// button under the pointer.
TEST_F(TitleTest, OpeningRunsItsFadesAndPausesBeforeTheMenuReacts)
{
    // One fade is timed first and its length used as the unit, so the expected total does not
    // depend on the fade step's value.
    g_Fade.Start(FADE_IN, FADE_STEP_SCREEN);
    const int fade = stepper->StepUntil([] { return g_Fade.GetState() == FADE_IDLE; }, 100);
    ASSERT_GT(fade, 0);

    ASSERT_NE(MenuCreateTask(1), nullptr);
    EXPECT_TRUE(g_Fade.m_dwFlags & FADE_WHITE);
    // Inside the tutorial button, which covers 200 to 599 across and 396 to 439 down, so it lights
    // as soon as the menu reacts.
    stepper->PointAt(300, 410);
    stepper->Step();
    EXPECT_TRUE(Drawn(kOpening));
    EXPECT_FALSE(Drawn(kTitle));
    // The leading 1 is the frame stepped just above. The expected total comes to three fades plus
    // 122 frames.
    const int frames = 1 + stepper->StepUntil([this] { return Drawn(Lit(MENU_BTN_TUTORIAL)); }, 1000);
    // The fade-in's frames; 90 frames of the picture, the last of which
    // starts the fade-out; its frames; 30 frames of white, the last of which
    // starts the title's fade-in; its frames; a frame in which the menu
    // starts, and the one in which it reacts.
    EXPECT_EQ(frames, fade + 90 + fade + 30 + fade + 2);
    EXPECT_TRUE(Drawn(kTitle));
    EXPECT_FALSE(Drawn(kOpening));
}

TEST_F(TitleTest, ButtonsLightUnderThePointerInBothLayouts)
{
    struct Case {
        int x, y;
        std::vector<int> lit;
    };
    // The points probe the edges of 44-pixel rows starting at 396, 440 and 484. Left and top edges
    // belong to a button, right and bottom ones do not: x 599 lights it and 600 does not.
    const Case noStory[] = {
        {200, 396, {MENU_BTN_TUTORIAL}}, {599, 439, {MENU_BTN_TUTORIAL}}, {600, 396, {}}, {199, 400, {}},
        {200, 440, {MENU_BTN_OPTION}},   {599, 483, {MENU_BTN_OPTION}},   {200, 484, {MENU_BTN_QUIT}},
        {599, 527, {MENU_BTN_QUIT}},     {200, 528, {}},                  {400, 560, {}},
    };
    // The story button takes the row at 440 and pushes option and quit down by 44, to 484 and 528,
    // so the last row now ends at 571.
    const Case story[] = {
        {200, 396, {MENU_BTN_TUTORIAL}}, {200, 440, {MENU_BTN_STORY}}, {599, 483, {MENU_BTN_STORY}},
        {200, 484, {MENU_BTN_OPTION}},   {200, 528, {MENU_BTN_QUIT}},  {599, 571, {MENU_BTN_QUIT}},
        {200, 572, {}},                  {600, 530, {}},
    };
    for (int cleared = 0; cleared < 2; cleared++) {
        SCOPED_TRACE(cleared ? "tutorial finished" : "tutorial not finished");
        g_bTutorialClear = cleared;
        OpenMenu();
        // Fetched anew for each menu, since every round creates its own task.
        const SPRITEDRAW* spr = MenuGetSprites();
        EXPECT_EQ(spr[Normal(MENU_BTN_OPTION)].y, cleared ? 484 : 440);
        EXPECT_EQ(spr[Normal(MENU_BTN_QUIT)].y, cleared ? 528 : 484);
        stepper->Step();
        EXPECT_EQ(Drawn(Normal(MENU_BTN_STORY)), cleared != 0);
        // The two arrays differ in length, so they are copied into vectors to give both branches
        // one type.
        for (const Case& c : cleared ? std::vector<Case>(std::begin(story), std::end(story))
                                     : std::vector<Case>(std::begin(noStory), std::end(noStory))) {
            SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
            stepper->PointAt(c.x, c.y);
            stepper->Step();
            EXPECT_EQ(LitButtons(), c.lit);
            // A lit picture replaces the normal one; it is not drawn over it.
            for (int b : c.lit) EXPECT_FALSE(Drawn(Normal(b)));
        }
        TaskDeleteById(MENU_TASK_ID);
    }
}

TEST_F(TitleTest, KeysCycleWithoutQuitAndSpaceDecides)
{
    struct Case {
        int cleared;
        std::vector<PlatKey> keys;
        std::vector<int> selections;  // lit after each key
    };
    // Quit is skipped, so down from option wraps to tutorial and up from tutorial wraps to option.
    // In the second case left acts like up and moves from option to story.
    const Case cases[] = {
        {0, {PLATKEY_DOWN, PLATKEY_DOWN, PLATKEY_DOWN, PLATKEY_UP, PLATKEY_UP},
         {MENU_BTN_TUTORIAL, MENU_BTN_OPTION, MENU_BTN_TUTORIAL, MENU_BTN_OPTION, MENU_BTN_TUTORIAL}},
        {1, {PLATKEY_DOWN, PLATKEY_DOWN, PLATKEY_DOWN, PLATKEY_DOWN, PLATKEY_UP, PLATKEY_LEFT},
         {MENU_BTN_TUTORIAL, MENU_BTN_STORY, MENU_BTN_OPTION, MENU_BTN_TUTORIAL, MENU_BTN_OPTION, MENU_BTN_STORY}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cleared);
        g_bTutorialClear = c.cleared;
        OpenMenu();
        // A move of the pointer leaves key navigation without a selection.
        stepper->PointAt(20, c.cleared ? 300 : 100);
        // The pointer's height differs between the rounds, 100 and then 300, so it moves in the
        // second round too. This frame lets the menu notice before the first key.
        stepper->Step();
        for (size_t i = 0; i < c.keys.size(); i++) {
            stepper->PressKey(c.keys[i]);
            EXPECT_EQ(LitButtons(), std::vector<int>{c.selections[i]}) << i;
        }
        TaskDeleteById(MENU_TASK_ID);
    }
    g_bTutorialClear = 0;
    OpenMenu();
    stepper->PointAt(700, 100);
    stepper->Step();
    // Without the story button two presses reach option, and space then opens the option window,
    // form 400.
    stepper->PressKey(PLATKEY_DOWN);
    stepper->PressKey(PLATKEY_DOWN);
    stepper->PressKey(PLATKEY_SPACE);
    EXPECT_EQ(Step(), 107);
    EXPECT_TRUE(FormShown(400));
}

TEST_F(TitleTest, QuitPostsTheQuitCommandWithoutMessage)
{
    OpenMenu();
    // Drops whatever is already queued, so that the next call sees only what the click posts.
    QuitCommands();
    // Height 500 falls in the quit row, 484 to 527, of the layout without the story button.
    stepper->Click(400, 500);
    EXPECT_EQ(QuitCommands(), std::vector<int>{APPMSG_NORMAL_END});
    EXPECT_EQ(Step(), 9);
    // The command must be posted once, not again on each frame the menu spends in step 9.
    stepper->Step(5);
    EXPECT_TRUE(QuitCommands().empty());
}

// With a story begun (flag 101) the question comes first; starting over
// clears the script's flags only, and either way the story goes on at
// character select (a story not yet begun at the first opponent's intermission).
TEST_F(TitleTest, StoryAsksWhenBegunAndStartingOverClearsTheScriptFlags)
{
    g_bTutorialClear = 1;
    OpenMenu();
    // Height 450 is in the story row. No flag is set yet, so the story starts without the
    // question.
    stepper->Click(400, 450);
    EXPECT_FALSE(FormShown(396));
    // Accepts either destination, so one wait serves both answers; the checks after it tell which
    // was reached.
    const auto storyGoesOn = [] { return TaskScan(INTERMSN_TASK_ID) || TaskScan(CHARASELECT_TASK_ID); };
    const auto leaveStory = [] {
        for (uint16_t id : {INTERMSN_TASK_ID, CHARASELECT_TASK_ID}) TaskDeleteById(id);
    };
    ASSERT_GT(stepper->StepUntil([] { return TaskScan(INTERMSN_TASK_ID) != nullptr; }, 100), 0);
    EXPECT_EQ(g_iIntmNpcNo, 1);
    EXPECT_EQ(g_iIntmNextTaskID, 261);
    leaveStory();

    // Button 398 starts the story over and 399 goes on with it.
    for (const int button : {398, 399}) {
        SCOPED_TRACE(button);
        // Chosen around the edges of the cleared range: starting over must clear 100, 101 and
        // 65535 but leave 99 set.
        for (uint32_t n : {99u, 100u, 101u, 65535u}) g_EvScript.SetFlag(n, 1);
        OpenMenu();
        stepper->Click(400, 450);
        EXPECT_EQ(Step(), 101);
        ASSERT_TRUE(FormShown(396));
        ClickObj(button);
        EXPECT_EQ(g_EvScript.CheckFlag(99), 1);
        for (uint32_t n : {100u, 101u, 65535u}) EXPECT_EQ(g_EvScript.CheckFlag(n), button == 398 ? 0 : 1) << n;
        // Zeroed so that a 1 found later must have been set in this round, and a 0 shows that no
        // intermission was prepared.
        g_iIntmNpcNo = 0;
        ASSERT_GT(stepper->StepUntil(storyGoesOn, 100), 0);
        if (button == 398) {
            EXPECT_EQ(g_iIntmNpcNo, 1) << "a story started over begins at the first intermission";
        } else {
            EXPECT_EQ(g_iIntmNpcNo, 0);
            EXPECT_NE(TaskScan(CHARASELECT_TASK_ID), nullptr) << "a story gone on with opens the map";
        }
        leaveStory();
    }
}

TEST_F(TitleTest, OptionWindowShowsTheCurrentChoicesAndOkSavesThem)
{
    // Set before the window opens, because the window has to show this speed as its checked
    // choice, button 404.
    DeckSetSpeed(2.0f);
    OpenMenu();
    stepper->Click(400, 460);
    ASSERT_EQ(Step(), 107);
    ASSERT_TRUE(FormShown(400));
    // The cast result is used without a check, so each id passed in must belong to a button of
    // this type.
    const auto checked = [](int id) { return dynamic_cast<CBcbGrSButton*>(g_pDesktop->GetObjByID(id))->IsChecked(); };
    EXPECT_TRUE(checked(404));
    EXPECT_FALSE(checked(405));
    EXPECT_TRUE(checked(g_DspOption.bFullScreen ? 407 : 406));

    // The new speed applies on the click itself, before ok is pressed.
    ClickObj(403);
    EXPECT_EQ(DeckGetSpeed(), 4.0f);
    // Without a save file the options cannot be written: the window stays.
    ClickObj(408);
    EXPECT_EQ(Step(), 107);
    EXPECT_TRUE(FormShown(400));

    // Creates the save file that the first ok lacked. The same click now succeeds, closes the
    // window and returns the menu to step 6.
    ASSERT_EQ(SaveData(), 1);
    ClickObj(408);
    EXPECT_EQ(Step(), 6);
    EXPECT_FALSE(FormShown(400));
    // Reads the options back from the saved data instead of the live globals. The chunk's size is
    // checked before decoding, as OptDataFromBytes is given only a pointer.
    std::vector<uint8_t> run;
    ASSERT_EQ(LoadSaveDataToVector(run), 1);
    const uint8_t* payload = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(ChunkGetChunkStartAndSize(run, GLOBAL_SAVEID_OPT, &payload, &size), 1);
    ASSERT_EQ(size, SAVE_OPT_SIZE);
    OPTDATA opt;
    OptDataFromBytes(payload, opt);
    EXPECT_EQ(opt.fSpeed, 4.0f);
}

TEST_F(TitleTest, ScreenModeSwitchesAtOnceAndKeepsEveryTexture)
{
    OpenMenu();
    stepper->Click(400, 460);
    ASSERT_EQ(Step(), 107);
    // Counted with the option window open, so its pictures are covered as well as the title's.
    const int textures = TexGetCount();
    // Goes to full screen first and then back to a window, so both directions of the switch are
    // exercised.
    for (const int button : {407, 406}) {
        SCOPED_TRACE(button);
        ClickObj(button);
        EXPECT_EQ(g_DspOption.bFullScreen, button == 407 ? 1 : 0);
        EXPECT_EQ(TexGetCount(), textures);
        EXPECT_TRUE(QuitCommands().empty());
        // A matching count does not prove the textures still draw, so a frame is run and its
        // sprites are looked up.
        stepper->Step();
        EXPECT_TRUE(Drawn(kTitle));
        EXPECT_TRUE(Drawn(Normal(MENU_BTN_TUTORIAL)));
    }
}

TEST_F(TitleTest, CreditLeadsToTheStaffRollAfterAFade)
{
    ASSERT_EQ(SyncThInit(), 1);
    OpenMenu();
    stepper->Click(400, 460);
    // The window closes at once, but the menu task lives on in step 105 through the fade and ends
    // only when the staff roll takes over.
    ClickObj(402);
    EXPECT_FALSE(FormShown(400));
    EXPECT_EQ(Step(), 105);
    ASSERT_GT(stepper->StepUntil([] { return !TaskScan(MENU_TASK_ID); }, 100), 0);
    EXPECT_NE(TaskScan(STAFFDSP_TASK_ID), nullptr);
    SyncThEnd();
    TaskDeleteAll();
    SyncThRelease();
}

TEST_F(TitleTest, WithoutItsFormsTheOptionsAndTheQuestionLeaveTheMenuRunning)
{
    // Set-up has already written both forms, so they are deleted here before the menu opens.
    std::filesystem::remove(forms->Dir() + "/DAT/start.dfd");
    std::filesystem::remove(forms->Dir() + "/DAT/optionwindow.dfd");
    g_bTutorialClear = 1;
    // A begun story needs the question. When its form cannot be loaded, the click must leave the
    // menu in step 6 and not go on without an answer.
    g_EvScript.SetFlag(101, 1);
    OpenMenu();
    // In the layout with the story button, height 500 is option, 450 is story and 410 is tutorial.
    stepper->Click(400, 500);
    EXPECT_EQ(Step(), 6);
    stepper->Click(400, 450);
    EXPECT_EQ(Step(), 6);
    stepper->Click(400, 410);
    EXPECT_EQ(Step(), 7) << "the tutorial still starts";
}
