/*
 * Makes and gives back the program's shared resources, then runs the title screen as a task. One
 * step table serves both phases, and AppRunSteps picks the rows by phase. Once MenuCreateTask has
 * started the task, MenuExec leads it by progno from the opening picture through fades to the
 * menu, and from there to the tutorial, story, staff roll, options or quit. Menu input changes
 * progno through MenuDecide, and clicks on the two forms change it through StartupMsgCB. The
 * button helpers work on file-wide pointers into the work block of the menu initialised last, so
 * those pointers must follow the task's life.
 */
#include "startup.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "BcbDfmDesktop.h"
#include "EvScript.h"
#include "Gloabel.h"
#include "app.h"
#include "bcbLoader.h"
#include "chr_select.h"
#include "deckTask.h"
#include "display.h"
#include "drawList.h"
#include "drawText.h"
#include "formWindow.h"
#include "input.h"
#include "inter_msn.h"
#include "log.h"
#include "memory.h"
#include "music.h"
#include "objIdTable.h"
#include "pack.h"
#include "plat_font.h"
#include "plat_window.h"
#include "sound.h"
#include "staffDsp.h"
#include "taskList.h"
#include "texMng.h"
#include "texture.h"
#include "tutorial.h"

// Outline images, read by CreateCardImages and null when that failed. Kind 1 uses the second, any
// other kind the first.
void* g_pCardAlphaImg0 = nullptr;
void* g_pCardAlphaImg1 = nullptr;
CPackTexture* g_pCardBackTex = nullptr;

namespace {

constexpr int kCardAlphaEntry0 = 0;
constexpr int kCardAlphaEntry1 = 1;
constexpr int kCardBackEntry = 128;
// A block is freed under the tag it was allocated with, so CreateCardImages and ReleaseCardImages
// must name the same one for each image.
const char kTagAlpha0[] = "USER";
const char kTagAlpha1[] = "TREM";
const char kTagBack[] = "USER";
const char kNormalFace[] = "ＭＳ ゴシック";
const char kPreferredFace[] = "HGSｺﾞｼｯｸE";

void* g_pCardBackImg = nullptr;

// A whole entry of pack 00 in a block of tagged memory; null when it cannot be read.
void* ReadPackEntry(int entry, const char* tag)
{
    // A size of 0 counts as an entry that cannot be read.
    const uint32_t size = PackGetEntrySize(entry, 0);
    if (!size) return nullptr;
    void* block = g_Memory.Alloc(size, tag);
    if (!block) return nullptr;
    uint32_t read = 0;
    // A short read is a failure as well: the block is freed, so the caller gets either the whole
    // entry or null, and owns what it gets.
    if (PackReadEntry(entry, block, &read, 0) && read == size) return block;
    g_Memory.Free(block, tag);
    return nullptr;
}

void FreeBlock(void*& block, const char* tag)
{
    if (block) g_Memory.Free(block, tag);
    // The pointer is taken by reference and cleared, so a second release does nothing.
    block = nullptr;
}

// Card pictures take their alpha from the outline image of their kind.
CCardTexture* MakeCardTexture(const uint8_t* image, uint32_t size, int kind)
{
    // StartupCardAlphaSize makes the same choice by kind; the two must stay in step, or an outline
    // would be paired with the other one's size. A missing outline is passed as null with size 0.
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
    // The two procs belong together: what MakeCardTexture makes with new, FreeCardTexture deletes.
    GlobalSetCardTexProcs(MakeCardTexture, FreeCardTexture);
    return 1;
}

// All three reads are tried even when one fails, and the answer is 1 only if all succeeded. Images
// that were read stay held until ReleaseCardImages, which accepts null for the others.
int CreateCardImages()
{
    g_pCardAlphaImg1 = ReadPackEntry(kCardAlphaEntry1, kTagAlpha1);
    g_pCardAlphaImg0 = ReadPackEntry(kCardAlphaEntry0, kTagAlpha0);
    g_pCardBackImg = ReadPackEntry(kCardBackEntry, kTagBack);
    return g_pCardAlphaImg0 && g_pCardAlphaImg1 && g_pCardBackImg;
}

// Uses the block that CreateCardImages read, so its row in the step table has to come after that
// one.
int CreateCardBackTexture()
{
    if (!g_pCardBackImg) return 0;
    auto* texture = new CPackTexture;
    if (!texture->Create(g_pCardBackImg, PackGetEntrySize(kCardBackEntry, 0))) {
        delete texture;
        return 0;
    }
    // The global is set only once the texture is complete; after a failure it stays null, which
    // ReleaseCardBackTexture can delete without harm.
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

int CreateTitleTask() { return MenuCreateTask(1) != nullptr; }

int CreateMusicPlayer() { return g_AudioPlay.Init(); }

// Without an audio device the game goes on silently.
int CreateSoundManager() { return g_SoundMng.Init(g_hWnd); }

// Its row precedes the sound manager's, so the player has exited before the audio device is
// closed.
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
    // The text fonts go before the font platform layer that is shut down next.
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
    {APP_PHASE_RESOURCE, "title task", CreateTitleTask, APP_STEP_GOES_ON},

    {APP_PHASE_RESOURCE_RELEASE, "music player", ReleaseMusicPlayer, APP_STEP_GOES_ON},
    {APP_PHASE_RESOURCE_RELEASE, "sound manager", ReleaseSoundManager, APP_STEP_GOES_ON},
    {APP_PHASE_RESOURCE_RELEASE, "card back texture", ReleaseCardBackTexture, APP_STEP_GOES_ON},
    {APP_PHASE_RESOURCE_RELEASE, "card outline and back images", ReleaseCardImages, APP_STEP_GOES_ON},
    {APP_PHASE_RESOURCE_RELEASE, "fonts", ReleaseFonts, APP_STEP_GOES_ON},
    {APP_PHASE_RESOURCE_RELEASE, "card picture cache", ReleaseCardCache, APP_STEP_GOES_ON},
};

}  // namespace

// Answers 0 when the outline was not read, even if the pack has a size for the entry, so the size
// never promises data that is not there.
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

// ---------------------------------------------------------------------------
// Title task
// ---------------------------------------------------------------------------

namespace {

const char kMenuTag[] = "KORV";
constexpr int kMenuPriority = 15;
constexpr int kOpeningHoldFrames = 90;
constexpr int kTitleGapFrames = 30;
constexpr int32_t kCharaSelectTaskId = 261;
constexpr int32_t kFirstNpcNo = 1;

// These ids have to agree with those that GetObjIdByName gives the objects of the loaded forms:
// StartupShowDFM looks forms up by them, and StartupMsgCB compares the sender's id with them.
constexpr int kFormStart = 396;
constexpr int kBtnStartOver = 398;
constexpr int kBtnContinue = 399;
constexpr int kFormOption = 400;
constexpr int kBtnCredit = 402;
constexpr int kBtnSpeed3 = 403;
constexpr int kBtnSpeed2 = 404;
constexpr int kBtnSpeed1 = 405;
constexpr int kBtnWindow = 406;
constexpr int kBtnFullScreen = 407;
constexpr int kBtnOk = 408;

// Values of the task's progno. kStepStoryOut and kStepCreditOut last one frame and only start the
// fade; the step after each waits for it to end.
enum MenuStep : uint16_t {
    kStepOpening = 0,
    kStepOpeningHold = 1,
    kStepOpeningOut = 2,
    kStepTitleGap = 3,
    kStepTitleIn = 4,
    kStepTitleShown = 5,
    kStepMenu = 6,
    kStepTutorial = 7,
    kStepQuit = 9,
    kStepBackToMenu = 10,
    kStepStartQuestion = 101,
    kStepStoryOut = 102,
    kStepStory = 103,
    kStepCreditOut = 104,
    kStepCredit = 105,
    kStepOption = 107,
};

// Row i belongs to sprite i: the opening, the title, then an unlit and a lit picture for each
// button. The row with -1 ends the table.
const TEXTBL MenuTexTable[MENU_SPRITE_NUM + 1] = {
    {123, nullptr, nullptr, 0}, {111, nullptr, nullptr, 0}, {487, nullptr, nullptr, 0}, {489, nullptr, nullptr, 0},
    {491, nullptr, nullptr, 0}, {493, nullptr, nullptr, 0}, {498, nullptr, nullptr, 0}, {499, nullptr, nullptr, 0},
    {496, nullptr, nullptr, 0}, {497, nullptr, nullptr, 0}, {-1, nullptr, nullptr, 0},
};

// A task's own copy of the pictures: the title that a screen not built yet
// creates again comes up before the one that made it is released.
struct MENUWORK {
    SPRITEDRAW spr[MENU_SPRITE_NUM];
    TEXTBL tex[MENU_SPRITE_NUM + 1];
    int loaded;  // rows of tex read so far; sprite i shows row i
};

// Only the opening picture starts visible. The two pictures of a button share one place, and the
// buttons follow each other 44 apart.
const SPRLAYOUT MenuSprLayout[MENU_SPRITE_NUM] = {
    {0, 0, 640, 0, 0, 1.0f},
    {0, 0, 640, 1, DRAWFLAG_HIDE, 1.0f},
    {200, 396, 640, 2, DRAWFLAG_HIDE, 1.0f},
    {200, 396, 640, 3, DRAWFLAG_HIDE, 1.0f},
    {200, 440, 640, 4, DRAWFLAG_HIDE, 1.0f},
    {200, 440, 640, 5, DRAWFLAG_HIDE, 1.0f},
    {200, 484, 640, 6, DRAWFLAG_HIDE, 1.0f},
    {200, 484, 640, 7, DRAWFLAG_HIDE, 1.0f},
    {200, 528, 640, 8, DRAWFLAG_HIDE, 1.0f},
    {200, 528, 640, 9, DRAWFLAG_HIDE, 1.0f},
};

// The rectangles lie over the button pictures. Right and bottom edges are exclusive, so a pointer
// at y = 440 is in the second area and not in the first.
HitArea g_MenuAreasStory[MENU_BTN_NUM] = {
    {200, 396, 600, 440, -1, 0, MenuBtnCB},
    {200, 440, 600, 484, -1, 0, MenuBtnCB},
    {200, 484, 600, 528, -1, 0, MenuBtnCB},
    {200, 528, 600, 572, -1, 0, MenuBtnCB},
};
// Without the story its button keeps its index behind an area that the pointer can never be in.
HitArea g_MenuAreasNoStory[MENU_BTN_NUM] = {
    {200, 396, 600, 440, -1, 0, MenuBtnCB},
    {0, 0, -1, -1, -1, 0, MenuBtnCB},
    {200, 440, 600, 484, -1, 0, MenuBtnCB},
    {200, 484, 600, 528, -1, 0, MenuBtnCB},
};
// A position in the list is the button's number, in both lists alike; the null entry ends the walk
// of the HitArea functions.
HitArea* const g_pMenuListStory[MENU_BTN_NUM + 1] = {&g_MenuAreasStory[0], &g_MenuAreasStory[1],
                                                     &g_MenuAreasStory[2], &g_MenuAreasStory[3], nullptr};
HitArea* const g_pMenuListNoStory[MENU_BTN_NUM + 1] = {&g_MenuAreasNoStory[0], &g_MenuAreasNoStory[1],
                                                       &g_MenuAreasNoStory[2], &g_MenuAreasNoStory[3], nullptr};

int g_nMenuCounter = 0;
// The selected button, or -1 for none. With the pointer it is worked out afresh each frame; with
// the keys it persists.
int g_iMenuSel = -1;
// The buttons the keys cycle through: the tutorial, the story when shown, the options.
int g_MenuKeyItems[MENU_BTN_NUM] = {};
int g_nMenuKeyItems = 0;
// The list in use, chosen by MenuSetupBtn. Code that takes a button number must go through it
// rather than name one of the lists.
HitArea* const* g_ppMenuAreas = g_pMenuListNoStory;
// Points into the current menu's work block; null when there is no menu or its block could not be
// allocated.
SPRITEDRAW* g_pMenuSpr = nullptr;
MENUWORK* g_pMenuWork = nullptr;

// The opening shows its own picture only: the program's first frame waits
// for that one alone, and the others are read while it holds, one a frame,
// and all of them before the title shows.
void MenuLoadPictures(MENUWORK* work, int rows)
{
    if (!work) return;
    // rows is the total wanted, not a number to add: with 1 loaded, a call for 2 reads row 1
    // alone, and a call for 1 reads nothing.
    for (; work->loaded < std::min(rows, MENU_SPRITE_NUM); work->loaded++) {
        const int row = work->loaded;
        // A table of one row and the end row makes TexTblLoad stop after this picture. It works on
        // the copy, so the row is stored back before its texture goes to the sprite.
        TEXTBL one[2] = {work->tex[row], MenuTexTable[MENU_SPRITE_NUM]};
        TexTblLoad(one);
        work->tex[row] = one[0];
        SprSetTexture(work->spr[row], work->tex[row].pTexture);
    }
}

bool InArea(const HitArea* area, const INPUTSTATE* input)
{
    return input->nX >= area->left && input->nX < area->right && input->nY >= area->top && input->nY < area->bottom;
}

int CallArea(HitArea* area, int index, const INPUTSTATE* input, int event, void* user)
{
    // An area without a callback answers 0, which HitAreaClick takes as not handled and goes on to
    // the next area.
    return area->callback ? area->callback(index, input, event, area->left, area->top, area->right, area->bottom, user)
                          : 0;
}

void ShowSprite(int i, bool shown)
{
    // Without a work block the menu still runs, only without its pictures.
    if (!g_pMenuSpr) return;
    if (shown)
        g_pMenuSpr[i].flags &= ~DRAWFLAG_HIDE;
    else
        g_pMenuSpr[i].flags |= DRAWFLAG_HIDE;
}

void MenuSelect(int index)
{
    // Only active buttons are put out. MenuSetBtnUnlit shows the plain picture, and for a story
    // button that is not offered this would bring up a picture that has to stay hidden.
    for (int i = 0; i < MENU_BTN_NUM; i++)
        if (i != index && g_ppMenuAreas[i]->active) MenuSetBtnUnlit(i);
    MenuSetBtnLit(index);
    g_iMenuSel = index;
}

// Key navigation: the next or previous button of the cycle.
void MenuStepSelection(int delta)
{
    int at = 0;
    while (at < g_nMenuKeyItems && g_MenuKeyItems[at] != g_iMenuSel) at++;
    // A selection outside the cycle, such as none or the quit button, starts at the first item.
    // Otherwise the count is added before the remainder so that going back from 0 wraps: with
    // three items, (0 - 1 + 3) % 3 = 2.
    if (at == g_nMenuKeyItems)
        at = 0;
    else
        at = (at + delta + g_nMenuKeyItems) % g_nMenuKeyItems;
    MenuSelect(g_MenuKeyItems[at]);
}

// The button decided this frame, or -1.
int MenuInput(const INPUTSTATE* input)
{
    if (input->bKeyMode) {
        // With nothing selected yet, the first frame of key use lights the tutorial button and
        // ignores the direction pressed.
        if (g_iMenuSel < 0)
            MenuSelect(MENU_BTN_TUTORIAL);
        else if (input->wPush & (INPUT_UP | INPUT_LEFT | INPUT_WHEELUP))
            MenuStepSelection(-1);
        else if (input->wPush & (INPUT_DOWN | INPUT_RIGHT | INPUT_WHEELDOWN))
            MenuStepSelection(+1);
        return (input->wPush & INPUT_LCLICK) ? g_iMenuSel : -1;
    }
    // Cleared first, then set again by MenuBtnCB if the pointer is in an area. Hovering must come
    // before the click test, because HitAreaClick skips areas that hovering has not made active.
    g_iMenuSel = -1;
    HitAreaHover(g_ppMenuAreas, input, g_pMenuSpr);
    if ((input->wPush & INPUT_LCLICK) && HitAreaClick(g_ppMenuAreas, input, g_pMenuSpr)) return g_iMenuSel;
    return -1;
}

// Starts what the button stands for by changing progno; MenuExec carries it out from the next
// frame. An unknown button changes nothing.
void MenuDecide(TASKDESC* task, int button)
{
    switch (button) {
    case MENU_BTN_TUTORIAL:
        g_Fade.Start(FADE_OUT, FADE_STEP_SCREEN);
        task->progno = kStepTutorial;
        break;
    case MENU_BTN_STORY:
        // The story needs a finished tutorial, whichever way the button was decided.
        if (!g_bTutorialClear) break;
        // A story already begun asks first whether to start over or continue; a new one goes
        // straight to the fade.
        if (g_EvScript.CheckFlag(EVFLAG_STORY_BEGUN)) {
            // Without its form the question cannot be answered: the menu stays.
            if (StartupShowDFM(kFormStart, 1)) task->progno = kStepStartQuestion;
        } else {
            task->progno = kStepStoryOut;
        }
        break;
    case MENU_BTN_OPTION:
        if (StartupShowDFM(kFormOption, 1)) task->progno = kStepOption;
        break;
    case MENU_BTN_QUIT:
        // Quitting is only posted, so the task moves to a step that does nothing and takes no
        // further input meanwhile.
        PlatPostMessage(g_hWnd, WM_COMMAND, APP_CMD_QUIT, APPMSG_NORMAL_END);
        task->progno = kStepQuit;
        break;
    default: break;
    }
}

int LoadTitleForm(const char* name, const char* failure)
{
    if (LoadDFMFile(name, StartupMsgCB, g_pDesktop)) return 1;
    DebugOutput(failure);
    DebugOutput("\n");
    return 0;
}

// The screen mode changes at once; a display that cannot be made again ends
// the program with its message 5, as the full-screen toggle does.
void StartupSetFullScreen(int on)
{
    // Compared as truth values, so choosing the mode already in use does not make the display
    // again, whatever non-zero value is stored.
    if ((g_DspOption.bFullScreen != 0) == (on != 0)) return;
    g_DspOption.bFullScreen = on;
    if (!DspCreate(nullptr, nullptr)) PlatPostMessage(g_hWnd, WM_COMMAND, APP_CMD_QUIT, APPMSG_ILLEGAL_OPERATION);
}

void StartupClearScriptFlags()
{
    // Flags below EVFLAG_SCRIPT_AREA keep their values.
    for (uint32_t n = EVFLAG_SCRIPT_AREA; n < EVFLAG_NUM; n++) g_EvScript.SetScriptFlag(n, 0);
}

}  // namespace

void HitAreaReset(HitArea* const* list, const INPUTSTATE* input, void* user)
{
    // active is cleared before the callback runs, so the callback already sees the reset state.
    // MenuBtnCB does nothing on this event, so the pictures stay as they are.
    for (int i = 0; list[i]; i++) {
        list[i]->active = 0;
        list[i]->state = -1;
        CallArea(list[i], i, input, HITAREA_RESET, user);
    }
}

// Areas without the pointer are told as well; that is how a button goes dark when the pointer
// leaves it.
void HitAreaHover(HitArea* const* list, const INPUTSTATE* input, void* user)
{
    for (int i = 0; list[i]; i++)
        CallArea(list[i], i, input, InArea(list[i], input) ? HITAREA_INSIDE : HITAREA_OUTSIDE, user);
}

// The first active area under the pointer with a non-zero answer ends the search, and that answer
// is returned; 0 means that no area took the click.
int HitAreaClick(HitArea* const* list, const INPUTSTATE* input, void* user)
{
    for (int i = 0; list[i]; i++) {
        if (!list[i]->active || !InArea(list[i], input)) continue;
        if (const int answer = CallArea(list[i], i, input, HITAREA_CLICK, user)) return answer;
    }
    return 0;
}

TASKNODE* MenuCreateTask(int bOpening)
{
    TASKDESC desc;
    TaskInitDesc(&desc);
    snprintf(desc.name, sizeof desc.name, "%s", "Menu");
    desc.id = MENU_TASK_ID;
    desc.priority = kMenuPriority;
    desc.init = MenuInitCB;
    desc.release = MenuReleaseCB;
    desc.exec = MenuExec;
    desc.draw = MenuDrawCB;
    TASKNODE* node = TaskCreate(&desc);
    if (!node) return nullptr;
    // Without the opening, the steps that set up the buttons and start the title music are
    // skipped, so both are done here. Either way a fade-in follows, and the first step waits for
    // it.
    if (bOpening) {
        g_Fade.m_dwFlags |= FADE_WHITE;
        node->desc.progno = kStepOpening;
    } else {
        MenuSetupBtn();
        g_AudioPlay.PlayTrack(MUSIC_TRACK_TITLE, 0, 0, 1);
        node->desc.progno = kStepTitleShown;
    }
    g_Fade.Start(FADE_IN, FADE_STEP_SCREEN);
    return node;
}

int MenuInitCB(TASKDESC* task)
{
    // A failed allocation does not stop the task: the pointers stay null, and the functions that
    // use them check for that.
    auto* work = static_cast<MENUWORK*>(g_Memory.Alloc(sizeof(MENUWORK), kMenuTag));
    if (work) {
        memset(work, 0, sizeof(MENUWORK));
        // The task fills and releases its own copy of the table, leaving MenuTexTable with null
        // textures for the next menu.
        memcpy(work->tex, MenuTexTable, sizeof MenuTexTable);
        TexTblSetupSpr(work->tex, MenuSprLayout, work->spr, MENU_SPRITE_NUM);
        // Needs the sprites set up just before, as it hands the texture to sprite 0.
        MenuLoadPictures(work, 1);
    }
    task->work = work;
    g_pMenuWork = work;
    g_pMenuSpr = work ? work->spr : nullptr;
    g_iMenuSel = -1;
    g_ppMenuAreas = g_pMenuListNoStory;
    return kTaskKeep;
}

int MenuReleaseCB(TASKDESC* task)
{
    auto* work = static_cast<MENUWORK*>(task->work);
    if (work) {
        // A newer menu may already have pointed these at its own block; clearing them
        // unconditionally would take its pictures away.
        if (g_pMenuSpr == work->spr) g_pMenuSpr = nullptr;
        if (g_pMenuWork == work) g_pMenuWork = nullptr;
        TexTblRelease(work->tex);
        g_Memory.Free(work, kMenuTag);
    }
    task->work = nullptr;
    StartupDelDFM();
    return kTaskKeep;
}

int MenuDrawCB(TASKDESC* task)
{
    auto* work = static_cast<MENUWORK*>(task->work);
    // The null check is part of the loop condition, so without a block nothing is pushed, while
    // the forms are still drawn.
    for (int i = 0; work && i < MENU_SPRITE_NUM; i++) DrawListPushSprite(&work->spr[i]);
    if (g_pDesktop) {
        PreDrawDesktop(g_pDesktop);
        g_pDesktop->Draw();
    }
    return kTaskKeep;
}

int MenuExec(TASKDESC* task)
{
    // Read once before the switch, so a fade started by a step in this frame is first tested in
    // the next one.
    const bool fadeIdle = g_Fade.GetState() == FADE_IDLE;
    switch (task->progno) {
    case kStepOpening:
        if (!fadeIdle) break;
        g_nMenuCounter = kOpeningHoldFrames;
        task->progno = kStepOpeningHold;
        break;
    case kStepOpeningHold:
        // Asks for one more picture than is loaded, which spreads the reading over the hold of 90
        // frames. Once all are loaded the call does nothing.
        if (auto* work = static_cast<MENUWORK*>(task->work)) MenuLoadPictures(work, work->loaded + 1);
        if (--g_nMenuCounter > 0) break;
        g_Fade.m_dwFlags |= FADE_WHITE;
        g_Fade.Start(FADE_OUT, FADE_STEP_SCREEN);
        task->progno = kStepOpeningOut;
        break;
    case kStepOpeningOut:
        if (!fadeIdle) break;
        // The change from opening to title pictures is made while the screen is faded out, so it
        // is not seen.
        MenuSetupBtn();
        g_nMenuCounter = kTitleGapFrames;
        task->progno = kStepTitleGap;
        break;
    case kStepTitleGap:
        if (--g_nMenuCounter > 0) break;
        g_Fade.m_dwFlags |= FADE_WHITE;
        g_Fade.Start(FADE_IN, FADE_STEP_SCREEN);
        g_AudioPlay.PlayTrack(MUSIC_TRACK_TITLE, 0, 0, 1);
        task->progno = kStepTitleIn;
        break;
    case kStepTitleIn:
    case kStepTitleShown:
        if (!fadeIdle) break;
        g_iMenuSel = 0;
        HitAreaReset(g_ppMenuAreas, InputDevGetState(), g_pMenuSpr);
        // The forms must be loaded before kStepMenu, where MenuDecide may want to show them.
        StartupInitDFM();
        task->progno = kStepMenu;
        break;
    case kStepMenu: {
        const INPUTSTATE* input = InputDevGetState();
        if (!input) break;
        const int decided = MenuInput(input);
        if (decided >= 0) MenuDecide(task, decided);
        break;
    }
    case kStepTutorial:
        if (!fadeIdle) break;
        // The music goes on during the fade and ends here. The next screen's task is created
        // before this one is deleted by the return value.
        g_AudioPlay.Close();
        CreateTutorial();
        return kTaskDelete;
    case kStepQuit: break;
    // Lets one frame pass without menu input.
    case kStepBackToMenu: task->progno = kStepMenu; break;
    case kStepStartQuestion:
    case kStepOption:
        // While a form is open it alone gets the input; the menu buttons are not asked.
        // StartupMsgCB sets the step that leads out.
        if (g_pDesktop) ProcDesktopInput(g_pDesktop, 1, 1);
        break;
    case kStepStoryOut:
        g_Fade.Start(FADE_OUT, FADE_STEP_SCREEN);
        task->progno = kStepStory;
        break;
    case kStepStory:
        if (!fadeIdle) break;
        g_AudioPlay.Close();
        // The flag is read again rather than remembered, as starting over may have reset script
        // flags since MenuDecide looked.
        if (g_EvScript.CheckFlag(EVFLAG_STORY_BEGUN))
            CharaSelectCreateTask();
        else
            InterMsnCreateTask(kCharaSelectTaskId, kFirstNpcNo);
        return kTaskDelete;
    case kStepCreditOut:
        g_Fade.Start(FADE_OUT, FADE_STEP_SCREEN);
        task->progno = kStepCredit;
        break;
    case kStepCredit:
        if (!fadeIdle) break;
        g_AudioPlay.Close();
        CreateStaffDsp();
        return kTaskDelete;
    default: break;
    }
    return kTaskKeep;
}

const SPRITEDRAW* MenuGetSprites() { return g_pMenuSpr; }

void MenuSetupBtn()
{
    // Reads whatever the hold has not yet loaded; when the opening is skipped, that is everything
    // after the first picture.
    MenuLoadPictures(g_pMenuWork, MENU_SPRITE_NUM);
    ShowSprite(0, false);
    ShowSprite(1, true);
    ShowSprite(2, true);
    // Starting from 0 lets the setup run again without doubling the items. The quit button is not
    // in the cycle and is reached with the pointer.
    g_nMenuKeyItems = 0;
    g_MenuKeyItems[g_nMenuKeyItems++] = MENU_BTN_TUTORIAL;
    if (g_bTutorialClear) {
        ShowSprite(4, true);
        g_MenuKeyItems[g_nMenuKeyItems++] = MENU_BTN_STORY;
        g_ppMenuAreas = g_pMenuListStory;
    } else {
        // The options and quit buttons move up into the story's place.
        for (int i = 6; i < MENU_SPRITE_NUM && g_pMenuSpr; i++) g_pMenuSpr[i].y = i < 8 ? 440 : 484;
        // Its rectangles match the moved pictures: options from 440 to 484, quit from 484 to 528.
        g_ppMenuAreas = g_pMenuListNoStory;
    }
    g_MenuKeyItems[g_nMenuKeyItems++] = MENU_BTN_OPTION;
    ShowSprite(6, true);
    ShowSprite(8, true);
}

void MenuSetBtnLit(int index)
{
    if (index < 0 || index >= MENU_BTN_NUM) return;
    // Button b has its plain picture at 2 + 2 * b and its lit one at 3 + 2 * b, so button 3 uses
    // sprites 8 and 9. Just one of the two is visible at a time.
    ShowSprite(2 + 2 * index, false);
    ShowSprite(3 + 2 * index, true);
    // Marks the area as lit, which HitAreaClick requires before it passes on a click.
    g_ppMenuAreas[index]->active = 1;
}

void MenuSetBtnUnlit(int index)
{
    if (index < 0 || index >= MENU_BTN_NUM) return;
    // Shows the plain picture even if it was hidden, so callers check that the area is active
    // first.
    ShowSprite(2 + 2 * index, true);
    ShowSprite(3 + 2 * index, false);
    g_ppMenuAreas[index]->active = 0;
}

int MenuBtnCB(int index, const INPUTSTATE*, int event, int, int, int, int, void*)
{
    HitArea* area = g_ppMenuAreas[index];
    switch (event) {
    case HITAREA_INSIDE:
        // The pictures change only when the pointer enters or leaves, but the selection is set
        // each time because MenuInput clears it every frame.
        if (!area->active) MenuSetBtnLit(index);
        g_iMenuSel = index;
        return 0;
    case HITAREA_OUTSIDE:
        if (area->active) MenuSetBtnUnlit(index);
        return 0;
    // A non-zero answer ends HitAreaClick's search; MenuInput then takes the button that hovering
    // has selected.
    case HITAREA_CLICK: return 1;
    default: return 0;
    }
}

// The speeds are 1, 2 and 4, not 1, 2 and 3; an id that is not a speed button gives 1.
float StartupGetSpeedById(int id)
{
    switch (id) {
    case kBtnSpeed2: return 2.0f;
    case kBtnSpeed3: return 4.0f;
    default: return 1.0f;
    }
}

int StartupGetIdBySpeed(float speed)
{
    // Exact comparison works because 1, 2 and 4 have exact float values and StartupGetSpeedById
    // hands out the same ones. Any other speed answers 0, for no button.
    if (speed == 1.0f) return kBtnSpeed1;
    if (speed == 2.0f) return kBtnSpeed2;
    if (speed == 4.0f) return kBtnSpeed3;
    return 0;
}

void StartupInitDFM()
{
    if (!g_pDesktop) {
        DebugOutput("!g_pDesktop\n");
        return;
    }
    if (!LoadTitleForm("start", "load start fail") || !LoadTitleForm("optionwindow", "load optionwindow fail")) return;
    // Ids are given after both forms are loaded and before they are hidden, since StartupShowDFM
    // finds a form by its id.
    if (!g_pDesktop->SetIdByCallBack(GetObjIdByName)) {
        DebugOutput("set id fail\n");
        return;
    }
    StartupShowDFM(kFormStart, 0);
    StartupShowDFM(kFormOption, 0);
}

namespace {

void StartupCheckButton(int id)
{
    // The cast gives null both for a missing object and for one of another class, so one check
    // covers the two. Callers have already checked g_pDesktop.
    auto* button = dynamic_cast<CBcbGrSButton*>(g_pDesktop->GetObjByID(id));
    if (!button) {
        DebugOutput("!pBtn\n");
        return;
    }
    button->SetCheck(true);
}

}  // namespace

// Answers 1 when the form was found, even if a button on it could not be checked; MenuDecide stays
// in the menu on 0.
int StartupShowDFM(int formId, int show)
{
    if (!g_pDesktop) {
        DebugOutput("!g_pDesktop\n");
        return 0;
    }
    CBcbWin* form = g_pDesktop->GetObjByID(formId);
    if (!form) {
        DebugOutput("!pBcbWin\n");
        return 0;
    }
    form->Show(show != 0);
    // Only opening the option form goes further: its buttons are set to the screen mode and speed
    // now in force.
    if (formId != kFormOption || !show) return 1;
    StartupCheckButton(g_DspOption.bFullScreen ? kBtnFullScreen : kBtnWindow);
    const int speedId = StartupGetIdBySpeed(DeckGetSpeed());
    if (speedId)
        StartupCheckButton(speedId);
    else
        DebugOutput("!btnId\n");
    return 1;
}

void StartupDelDFM()
{
    DelDFM_Node(kFormStart);
    DelDFM_Node(kFormOption);
}

void StartupMsgCB(CBcbWin* sender, int code)
{
    if (code != BCBMSG_LCLICK || !sender) return;
    // The callback gets no task, so the menu is looked up by its id; without one the click is
    // dropped.
    TASKNODE* node = TaskScan(MENU_TASK_ID);
    if (!node) return;
    TASKDESC* task = &node->desc;
    const int id = sender->GetId();
    // The step decides which form's buttons count, so a click that arrives after the menu has
    // moved on changes nothing.
    if (task->progno == kStepStartQuestion) {
        // Starting over clears the flags first and then takes the same way as continuing.
        if (id == kBtnStartOver) StartupClearScriptFlags();
        if (id == kBtnStartOver || id == kBtnContinue) task->progno = kStepStoryOut;
        return;
    }
    if (task->progno != kStepOption) return;
    switch (id) {
    case kBtnCredit:
        // Leaves for the staff roll without calling GlobalSaveOption; speed and screen mode have
        // already taken effect when they were clicked.
        StartupShowDFM(kFormOption, 0);
        task->progno = kStepCreditOut;
        break;
    case kBtnSpeed1:
    case kBtnSpeed2:
    case kBtnSpeed3: DeckSetSpeed(StartupGetSpeedById(id)); break;
    case kBtnWindow: StartupSetFullScreen(0); break;
    case kBtnFullScreen: StartupSetFullScreen(1); break;
    case kBtnOk:
        // If saving fails the form stays open and the step unchanged, so the player can press the
        // button again.
        if (!GlobalSaveOption()) {
            DebugPrintf("!GlobalSaveOption\n");
            break;
        }
        StartupShowDFM(kFormOption, 0);
        task->progno = kStepMenu;
        break;
    default: break;
    }
}
