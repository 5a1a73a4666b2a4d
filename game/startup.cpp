#include "startup.h"

#include <iterator>

#include "Gloabel.h"
#include "app.h"
#include "input.h"
#include "music.h"
#include "sound.h"

namespace {

int CreateCardCache()
{
    GlobalCardCacheInit();
    return 1;
}

int CreateInputTask() { return InputDevCreateTask() != nullptr; }

int CreateMusicPlayer() { return g_AudioPlay.Init(); }

// Without an audio device the game goes on silently.
int CreateSoundManager() { return g_SoundMng.Init(g_hWnd); }

int ReleaseMusicPlayer()
{
    g_AudioPlay.Exit();
    return 1;
}

int ReleaseSoundManager()
{
    g_SoundMng.Release();
    return 1;
}

int ReleaseCardCache()
{
    GlobalCardCacheRelease();
    return 1;
}

// In the order they are made and given back. Steps without a proc belong to
// subsystems that are not built yet.
const APPSTEP kStartupSteps[] = {
    {APP_PHASE_RESOURCE, "card picture cache", CreateCardCache, APP_STEP_GOES_ON},
    {APP_PHASE_RESOURCE, "card outline and back images", nullptr, APP_STEP_GOES_ON},
    {APP_PHASE_RESOURCE, "card back texture", nullptr, APP_STEP_GOES_ON},
    {APP_PHASE_RESOURCE, "fonts", nullptr, APP_STEP_GOES_ON},
    {APP_PHASE_RESOURCE, "music player", CreateMusicPlayer, APP_STEP_GOES_ON},
    {APP_PHASE_RESOURCE, "sound manager", CreateSoundManager, APP_STEP_GOES_ON},
    {APP_PHASE_RESOURCE, "input task", CreateInputTask, APP_STEP_GOES_ON},
    {APP_PHASE_RESOURCE, "message window task", nullptr, APP_STEP_GOES_ON},
    {APP_PHASE_RESOURCE, "title task", nullptr, APP_STEP_GOES_ON},

    {APP_PHASE_RESOURCE_RELEASE, "music player", ReleaseMusicPlayer, APP_STEP_GOES_ON},
    {APP_PHASE_RESOURCE_RELEASE, "sound manager", ReleaseSoundManager, APP_STEP_GOES_ON},
    {APP_PHASE_RESOURCE_RELEASE, "card back texture", nullptr, APP_STEP_GOES_ON},
    {APP_PHASE_RESOURCE_RELEASE, "card outline and back images", nullptr, APP_STEP_GOES_ON},
    {APP_PHASE_RESOURCE_RELEASE, "fonts", nullptr, APP_STEP_GOES_ON},
    {APP_PHASE_RESOURCE_RELEASE, "card picture cache", ReleaseCardCache, APP_STEP_GOES_ON},
};

}  // namespace

int StartupCreateResource() { return AppRunSteps(kStartupSteps, std::size(kStartupSteps), APP_PHASE_RESOURCE); }

int StartupReleaseResource()
{
    return AppRunSteps(kStartupSteps, std::size(kStartupSteps), APP_PHASE_RESOURCE_RELEASE);
}
