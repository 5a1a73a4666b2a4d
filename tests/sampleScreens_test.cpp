// The screens on the sample data: each set up by its own code from the forms
// and pictures a player's folder holds, then played with the mouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "BcbDfmDesktop.h"
#include "Gloabel.h"
#include "app.h"
#include "cardList.h"
#include "deckTask.h"
#include "deck_select.h"
#include "music.h"
#include "display.h"
#include "frame_stepper.h"
#include "sample_game.h"
#include "startup.h"
#include "taskList.h"
#include "texture.h"

namespace {

class SampleScreensTest : public SampleGameTest {
protected:
    // A start as the program makes it, stepped until the title's menu runs.
    void StartToTheMenu()
    {
        StartStepped(780, 20);
        ASSERT_GT(stepper->StepUntil([] { return TaskScan(MENU_TASK_ID) && TaskScan(MENU_TASK_ID)->desc.progno == 6; },
                                     1000),
                  0);
    }
    void Restart()
    {
        stepper.reset();
        game->End();
        StartToTheMenu();
    }
    static CBcbWin* Obj(int id) { return g_pDesktop->GetObjByID(id); }
    static bool Checked(int id) { return dynamic_cast<CBcbGrSButton*>(Obj(id))->IsChecked(); }
    void ClickObj(int id)
    {
        CBcbWin* obj = Obj(id);
        ASSERT_NE(obj, nullptr) << id;
        POINT at = {};
        obj->GetAbsolutePos(&at, true);
        stepper->Click(at.x + obj->GetWidth() / 2, at.y + obj->GetHeight() / 2);
    }
    int TitleStep() const { return TaskScan(MENU_TASK_ID) ? TaskScan(MENU_TASK_ID)->desc.progno : -1; }

};

}  // namespace

// A fresh folder starts full screen at speed 1; the window mode switches at
// once, and OK keeps the choices for the next start.
TEST_F(SampleScreensTest, OptionWindowKeepsItsChoicesForTheNextStart)
{
    StartToTheMenu();
    for (int id : {396, 400}) {
        ASSERT_NE(Obj(id), nullptr) << id;
        EXPECT_FALSE(Obj(id)->IsVisible()) << id;
    }
    stepper->Click(400, 460);
    ASSERT_EQ(TitleStep(), 107);
    ASSERT_TRUE(Obj(400)->IsVisible());
    EXPECT_TRUE(Checked(407));
    EXPECT_TRUE(Checked(405));
    const int textures = TexGetCount();
    ClickObj(406);
    EXPECT_EQ(g_DspOption.bFullScreen, 0);
    EXPECT_TRUE(Checked(406));
    EXPECT_FALSE(Checked(407));
    EXPECT_EQ(TexGetCount(), textures);
    ClickObj(404);
    EXPECT_EQ(DeckGetSpeed(), 2.0f);
    ClickObj(408);
    EXPECT_EQ(TitleStep(), 6);
    EXPECT_FALSE(Obj(400)->IsVisible());

    Restart();
    EXPECT_EQ(g_DspOption.bFullScreen, 0);
    stepper->Click(400, 460);
    ASSERT_EQ(TitleStep(), 107);
    EXPECT_TRUE(Checked(406));
    EXPECT_TRUE(Checked(404));
    EXPECT_FALSE(Checked(405));
}

// A fresh folder's starter deck in slot 0, counted by faction; the menu as a
// player finds it, and the music by where the player goes.
TEST_F(SampleScreensTest, DeckChoiceShowsTheStarterDeck)
{
    // In a window, so that the frames saved show the screen at its own size.
    StartStepped(780, 20, {.title = false, .windowed = true});
    ASSERT_NE(DeckSelectCreateTask(), nullptr);
    ASSERT_GT(stepper->StepUntil([] { return TaskScan(DECKSELECT_TASK_ID)->desc.progno == 1 && g_Fade.GetState() == FADE_IDLE; },
                                 200),
              0);
    for (int row = 0; row < DECKSEL_DSP_ROWS; ++row)
        for (int entry = 0; entry < 11; ++entry) EXPECT_NE(g_pDeckSelDsp[row][entry], nullptr) << row << "," << entry;
    EXPECT_NE(g_pDeckSelDsp[0][11], nullptr);
    EXPECT_NE(g_pDeckSelDsp[1][12], nullptr);
    const auto shows = [](int row, int entry) { return dynamic_cast<CBcbGrNum*>(g_pDeckSelDsp[row][entry])->GetDspNum(); };
    const std::vector<int> characters = {14, 4, 2, 2, 0}, breaks = {11, 3, 4, 0, 0};
    for (int f = 0; f < 5; ++f) {
        EXPECT_EQ(shows(0, f), characters[size_t(f)]) << f;
        EXPECT_EQ(shows(0, f + 5), breaks[size_t(f)]) << f;
    }
    EXPECT_EQ(shows(0, 10), 40);
    for (int slot = 0; slot < 9; ++slot) EXPECT_EQ(Obj(g_DeckSelCardBtnId[slot])->IsVisible(), slot == 0) << slot;
    const auto texts = TextsOf(stepper->Records());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "デッキ"), texts.end());

    ClickObj(g_DeckSelCardBtnId[0]);
    stepper->PointAt(420, 440);
    stepper->Step(2);
    EXPECT_TRUE(FrameStepper::SaveFrame("deckchoice"));
    for (int id = DECKSEL_ID_EDIT; id <= DECKSEL_ID_CARDLIST; ++id) EXPECT_TRUE(Obj(id)->IsVisible()) << id;
    EXPECT_EQ(shows(1, 10), 40);
    EXPECT_EQ(g_AudioPlay.GetTrack(), MUSIC_TRACK_DECK_SELECT);
    ASSERT_NE(g_AudioPlay.GetState(), AUDIO_STATE_CLOSED);

    // The card list keeps the music; character select stops it.
    ClickObj(DECKSEL_ID_CARDLIST);
    ASSERT_GT(stepper->StepUntil([] { return TaskScan(CARDLIST_TASK_ID) && TaskScan(CARDLIST_TASK_ID)->desc.progno == 1 &&
                                             g_Fade.GetState() == FADE_IDLE; },
                                 200),
              0);
    // Over card 5, owned, until its large picture is built.
    stepper->PointAt(130 + 35, 76 + 130 + 50);
    stepper->Step(30);
    EXPECT_TRUE(FrameStepper::SaveFrame("cardlist"));
    EXPECT_NE(g_AudioPlay.GetState(), AUDIO_STATE_CLOSED);
    ClickObj(CARDLIST_ID_END);
    ASSERT_GT(stepper->StepUntil([] { return TaskScan(DECKSELECT_TASK_ID) && TaskScan(DECKSELECT_TASK_ID)->desc.progno == 1; }, 200), 0);
    ClickObj(DECKSEL_ID_END);
    EXPECT_EQ(g_AudioPlay.GetState(), AUDIO_STATE_CLOSED);
}
