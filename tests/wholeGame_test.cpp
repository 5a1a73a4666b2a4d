// The whole game as a player meets it: the real start-up on a fresh copy of
// the sample data, played by input alone from the opening onwards, with the
// save file, the settings, the log and the tagged memory checked from outside
// between the stages. With ORV_WHOLEGAME_SHOTS naming a folder, each stage
// leaves a PNG of its screen there, to be looked at.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BcbDfmDesktop.h"
#include "Gloabel.h"
#include "app.h"
#include "deckTask.h"
#include "drawList.h"
#include "frame_stepper.h"
#include "memory.h"
#include "plat_display.h"
#include "sample_game.h"
#include "setting.h"
#include "staffDsp.h"
#include "startup.h"
#include "taskList.h"
#include "toolCommon.h"
#include "tutorial.h"
#include "tutorial_player.h"

namespace fs = std::filesystem;

namespace {

// Caps on the frames a stage may take; a player who waits longer would think
// the game stuck.
constexpr int kOpeningCap = 1000;
constexpr int kTutorialCap = 20000;
constexpr int kStaffRollCap = 52 * 30 + 600;
// The scripted players' watchdog: nothing changing for this long fails.
constexpr int kStuckFrames = 3000;

int TitleStep() { return TaskScan(MENU_TASK_ID) ? TaskScan(MENU_TASK_ID)->desc.progno : -1; }
bool AtTheMenu() { return TitleStep() == 6; }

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

class WholeGameTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!SampleGame::Available()) GTEST_SKIP() << "no sample data in this build";
        game = std::make_unique<SampleGame>();
        ASSERT_EQ(game->Start(), 1);
        stepper = std::make_unique<FrameStepper>();
        stepper->PointAt(780, 20);
    }
    void TearDown() override
    {
        AppSetStepHook(nullptr);
        stepper.reset();
        game.reset();
    }

    // Steps until done() holds, within the stage's cap.
    void StepUntil(const char* what, const std::function<bool()>& done, int cap)
    {
        const int frames = stepper->StepUntil(done, cap);
        ASSERT_GT(frames, 0) << what << " not reached within " << cap << " frames (title step " << TitleStep() << ")";
    }
    void ClickObj(int id)
    {
        CBcbWin* obj = g_pDesktop ? g_pDesktop->GetObjByID(id) : nullptr;
        ASSERT_NE(obj, nullptr) << id;
        ASSERT_TRUE(obj->IsVisible()) << id;
        POINT at = {};
        obj->GetAbsolutePos(&at, true);
        stepper->Click(at.x + obj->GetWidth() / 2, at.y + obj->GetHeight() / 2);
    }
    // The title's buttons by their row: with the story shown it has four.
    void ClickTitleRow(int row) { stepper->Click(400, 418 + 44 * row); }

    void Shot(const char* name)
    {
        const char* dir = getenv("ORV_WHOLEGAME_SHOTS");
        if (!dir || !*dir) return;
        std::vector<uint32_t> argb;
        ASSERT_TRUE(PlatDisplayReadPixels(0, 0, 800, 600, argb));
        std::vector<uint8_t> rgba(argb.size() * 4);
        for (size_t i = 0; i < argb.size(); ++i) {
            rgba[i * 4] = uint8_t(argb[i] >> 16);
            rgba[i * 4 + 1] = uint8_t(argb[i] >> 8);
            rgba[i * 4 + 2] = uint8_t(argb[i]);
            rgba[i * 4 + 3] = 0xFF;
        }
        fs::create_directories(dir);
        const std::string path = (fs::path(dir) / (std::to_string(++shots) + "-" + name + ".png")).string();
        ASSERT_TRUE(ToolWritePng(path, 800, 600, rgba)) << path;
    }

    // The save file as the game reads it.
    std::vector<uint8_t> SaveRun()
    {
        std::vector<uint8_t> run;
        EXPECT_EQ(LoadSaveDataToVector(run), 1);
        return run;
    }
    OPTDATA SavedOptions()
    {
        const std::vector<uint8_t> run = SaveRun();
        const uint8_t* payload = nullptr;
        uint32_t size = 0;
        OPTDATA opt;
        EXPECT_EQ(ChunkGetChunkStartAndSize(run, GLOBAL_SAVEID_OPT, &payload, &size), 1);
        EXPECT_EQ(size, SAVE_OPT_SIZE);
        if (payload && size == SAVE_OPT_SIZE) OptDataFromBytes(payload, opt);
        return opt;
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

    std::unique_ptr<SampleGame> game;
    std::unique_ptr<FrameStepper> stepper;
    int shots = 0;
};

}  // namespace

TEST_F(WholeGameTest, AFreshFolderPlayedFromTheOpeningToTheWindowsClose)
{
    // 1. The opening, the title and the option window.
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
    const OPTDATA opt = SavedOptions();
    EXPECT_EQ(opt.fSpeed, 4.0f);
    EXPECT_EQ(opt.bFullScreen, 0);
    ExpectCleanLog("the title");

    // 2. The tutorial, every hint followed, to its end.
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

    // 5. The staff roll, from the option window's credit button, and back to
    // the opening and the title.
    ClickTitleRow(2);
    ASSERT_EQ(TitleStep(), 107) << "the options button did not open its window";
    ClickObj(402);
    ASSERT_NO_FATAL_FAILURE(StepUntil("the staff roll", [] { return TaskScan(STAFFDSP_TASK_ID) != nullptr; }, 200));
    stepper->Step(30 * 20);
    Shot("staff-roll");
    ASSERT_NO_FATAL_FAILURE(StepUntil("the end of the staff roll", [] { return TaskScan(STAFFDSP_TASK_ID) == nullptr; }, kStaffRollCap));
    ASSERT_EQ(TitleStep(), 0) << "the staff roll did not lead back to the opening";
    ASSERT_NO_FATAL_FAILURE(StepUntil("the title after the staff roll", AtTheMenu, kOpeningCap));
    ExpectCleanLog("the staff roll");

    // 6. The window closed as the window system closes it.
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
