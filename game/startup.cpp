#include "startup.h"

#include <iterator>

#include "Gloabel.h"
#include "app.h"
#include "drawText.h"
#include "formWindow.h"
#include "input.h"
#include "log.h"
#include "memory.h"
#include "music.h"
#include "pack.h"
#include "plat_font.h"
#include "sound.h"
#include "texture.h"

void* g_pCardAlphaImg0 = nullptr;
void* g_pCardAlphaImg1 = nullptr;
CPackTexture* g_pCardBackTex = nullptr;

namespace {

constexpr int kCardAlphaEntry0 = 0;
constexpr int kCardAlphaEntry1 = 1;
constexpr int kCardBackEntry = 128;
const char kTagAlpha0[] = "USER";
const char kTagAlpha1[] = "TREM";
const char kTagBack[] = "USER";
const char kNormalFace[] = "ＭＳ ゴシック";
const char kPreferredFace[] = "HGSｺﾞｼｯｸE";

void* g_pCardBackImg = nullptr;

// A whole entry of pack 00 in a block of tagged memory; null when it cannot be read.
void* ReadPackEntry(int entry, const char* tag)
{
    const uint32_t size = PackGetEntrySize(entry, 0);
    if (!size) return nullptr;
    void* block = g_Memory.Alloc(size, tag);
    if (!block) return nullptr;
    uint32_t read = 0;
    if (PackReadEntry(entry, block, &read, 0) && read == size) return block;
    g_Memory.Free(block, tag);
    return nullptr;
}

void FreeBlock(void*& block, const char* tag)
{
    if (block) g_Memory.Free(block, tag);
    block = nullptr;
}

// Card pictures take their alpha from the outline image of their kind.
CCardTexture* MakeCardTexture(const uint8_t* image, uint32_t size, int kind)
{
    const void* outline = kind == 1 ? g_pCardAlphaImg1 : g_pCardAlphaImg0;
    auto* texture = new CCardTexture;
    if (texture->Create(image, size, outline, StartupCardAlphaSize(kind))) return texture;
    delete texture;
    return nullptr;
}

void FreeCardTexture(CCardTexture* texture) { delete texture; }

int CreateCardCache()
{
    GlobalCardCacheInit();
    GlobalSetCardTexProcs(MakeCardTexture, FreeCardTexture);
    return 1;
}

int CreateCardImages()
{
    g_pCardAlphaImg1 = ReadPackEntry(kCardAlphaEntry1, kTagAlpha1);
    g_pCardAlphaImg0 = ReadPackEntry(kCardAlphaEntry0, kTagAlpha0);
    g_pCardBackImg = ReadPackEntry(kCardBackEntry, kTagBack);
    return g_pCardAlphaImg0 && g_pCardAlphaImg1 && g_pCardBackImg;
}

int CreateCardBackTexture()
{
    if (!g_pCardBackImg) return 0;
    auto* texture = new CPackTexture;
    if (!texture->Create(g_pCardBackImg, PackGetEntrySize(kCardBackEntry, 0))) {
        delete texture;
        return 0;
    }
    g_pCardBackTex = texture;
    return 1;
}

// The second face only where it is installed; the first one stands in for it.
int CreateFonts()
{
    const bool installed = PlatFontFamilyInstalled(kPreferredFace);
    if (installed) {
        DebugOutput(kPreferredFace);
        DebugOutput("\n");
    }
    return TextCreateFonts(installed ? kPreferredFace : kNormalFace);
}

int CreateInputTask() { return InputDevCreateTask() != nullptr; }

int CreateMessageWindowTask() { return CreateFormTask() != nullptr; }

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

int ReleaseCardBackTexture()
{
    delete g_pCardBackTex;
    g_pCardBackTex = nullptr;
    return 1;
}

int ReleaseCardImages()
{
    FreeBlock(g_pCardAlphaImg1, kTagAlpha1);
    FreeBlock(g_pCardAlphaImg0, kTagAlpha0);
    FreeBlock(g_pCardBackImg, kTagBack);
    return 1;
}

int ReleaseFonts()
{
    TextReleaseFonts();
    PlatFontShutdown();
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
    {APP_PHASE_RESOURCE, "card outline and back images", CreateCardImages, APP_STEP_GOES_ON},
    {APP_PHASE_RESOURCE, "card back texture", CreateCardBackTexture, APP_STEP_GOES_ON},
    {APP_PHASE_RESOURCE, "fonts", CreateFonts, APP_STEP_GOES_ON},
    {APP_PHASE_RESOURCE, "music player", CreateMusicPlayer, APP_STEP_GOES_ON},
    {APP_PHASE_RESOURCE, "sound manager", CreateSoundManager, APP_STEP_GOES_ON},
    {APP_PHASE_RESOURCE, "input task", CreateInputTask, APP_STEP_GOES_ON},
    {APP_PHASE_RESOURCE, "message window task", CreateMessageWindowTask, APP_STEP_GOES_ON},
    {APP_PHASE_RESOURCE, "title task", nullptr, APP_STEP_GOES_ON},

    {APP_PHASE_RESOURCE_RELEASE, "music player", ReleaseMusicPlayer, APP_STEP_GOES_ON},
    {APP_PHASE_RESOURCE_RELEASE, "sound manager", ReleaseSoundManager, APP_STEP_GOES_ON},
    {APP_PHASE_RESOURCE_RELEASE, "card back texture", ReleaseCardBackTexture, APP_STEP_GOES_ON},
    {APP_PHASE_RESOURCE_RELEASE, "card outline and back images", ReleaseCardImages, APP_STEP_GOES_ON},
    {APP_PHASE_RESOURCE_RELEASE, "fonts", ReleaseFonts, APP_STEP_GOES_ON},
    {APP_PHASE_RESOURCE_RELEASE, "card picture cache", ReleaseCardCache, APP_STEP_GOES_ON},
};

}  // namespace

uint32_t StartupCardAlphaSize(int kind)
{
    const void* outline = kind == 1 ? g_pCardAlphaImg1 : g_pCardAlphaImg0;
    return outline ? PackGetEntrySize(kind == 1 ? kCardAlphaEntry1 : kCardAlphaEntry0, 0) : 0;
}

int StartupCreateResource() { return AppRunSteps(kStartupSteps, std::size(kStartupSteps), APP_PHASE_RESOURCE); }

int StartupReleaseResource()
{
    return AppRunSteps(kStartupSteps, std::size(kStartupSteps), APP_PHASE_RESOURCE_RELEASE);
}

int32_t g_iMenuOpening = -1;

void MenuCreateTask(int32_t opening) { g_iMenuOpening = opening; }
