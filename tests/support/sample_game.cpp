/*
 * Gives each test process a temporary program folder whose data files are links to the built game,
 * and runs the real start-up and shutdown on it. The constructor must come first, since it sets
 * the base path and silences message boxes before Start runs. End may be called at any time,
 * because a flag makes it act once per Start.
 */
#include "sample_game.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app.h"
#include "display.h"
#include "drawList.h"
#include "plat_msgbox.h"
#include "plat_window.h"
#include "startup.h"
#include "taskList.h"

namespace fs = std::filesystem;

namespace {

fs::path BuiltGame() { return fs::path(getenv("ORV_BUILD_DIR") ? getenv("ORV_BUILD_DIR") : ".") / "game"; }

// An end message would wait for a click nobody gives.
void NoBox(const char*, const char*, int) {}

}  // namespace

SampleGame::SampleGame()
{
    m_Root = fs::temp_directory_path() / ("orv_sample_" + std::to_string(getpid()));
    // A folder left by an earlier process with the same id would make the link creation fail.
    fs::remove_all(m_Root);
    for (const char* dir : {"DAT", "SND"}) {
        fs::create_directories(m_Root / dir);
        if (fs::exists(BuiltGame() / dir))
            for (const auto& e : fs::directory_iterator(BuiltGame() / dir))
                fs::create_symlink(e.path(), m_Root / dir / e.path().filename());
    }
    const std::string path = m_Root.string();
    const char* argv[] = {"orvinta", "/path", path.c_str()};
    AppSetBasePath(3, argv);
    PlatSetMessageBoxHook(NoBox);
}

SampleGame::~SampleGame()
{
    End();
    PlatWindowSystemQuit();
    PlatSetMessageBoxHook(nullptr);
    // Removes the links themselves, not the built files they point to.
    fs::remove_all(m_Root);
}

bool SampleGame::Available() { return fs::exists(BuiltGame() / "DAT" / "card001.dat"); }

int SampleGame::Start(SampleStart how)
{
    // Set before the steps run, so that End also shuts down a start that failed halfway.
    m_bStarted = true;
    if (!AppInitSystem() || !AppCreateWindow() || !AppInitGame()) return 0;
    if (!how.title) {
        TaskDeleteById(MENU_TASK_ID);
        g_Fade.Reset();
    }
    if (how.windowed && g_DspOption.bFullScreen) {
        g_DspOption.bFullScreen = 0;
        return DspCreate(nullptr, nullptr);
    }
    return 1;
}

void SampleGame::End()
{
    if (!m_bStarted) return;
    m_bStarted = false;
    AppExit(APPMSG_NORMAL_END);
}

void SampleGameTest::SetUp()
{
    if (!SampleGame::Available()) GTEST_SKIP() << "no sample data in this build";
    game = std::make_unique<SampleGame>();
}

void SampleGameTest::TearDown()
{
    // The stepper goes before the game it steps.
    stepper.reset();
    game.reset();
}

void SampleGameTest::StartStepped(int x, int y, SampleStart how)
{
    // A failed assertion leaves only this function, with stepper still null.
    ASSERT_EQ(game->Start(how), 1);
    stepper = std::make_unique<FrameStepper>();
    stepper->PointAt(x, y);
}
