/*
 * Carries the program from process start to exit. AppMain stores the program folder, runs the
 * system steps of one table, makes the window, runs the game steps and enters the message loop;
 * AppExit runs the exit steps of the same table. The steps take no arguments and share globals
 * such as g_Setting, g_pDesktop, g_pTexMng and g_hWnd, so table order decides which objects exist
 * when a step runs. The window procedure hands key and input-method messages to the desktop and
 * turns close and quit requests into AppExit.
 */
#include "app.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "BcbDfmDesktop.h"
#include "EvScript.h"
#include "Gloabel.h"
#include "bcbGameObj.h"
#include "bcbLoader.h"
#include "cardGet.h"
#include "cpuBlThink.h"
#include "deckTask.h"
#include "display.h"
#include "drawText.h"
#include "input.h"
#include "log.h"
#include "memory.h"
#include "music.h"
#include "pack.h"
#include "plat_file.h"
#include "plat_font.h"
#include "plat_instance.h"
#include "plat_msgbox.h"
#include "random.h"
#include "setting.h"
#include "sound.h"
#include "startup.h"
#include "syncThread.h"
#include "taskList.h"
#include "texMng.h"
#include "texture.h"

HWND g_hWnd = nullptr;
char g_szBasePath[APP_MAX_PATH];
int g_bAppPause = 1;

namespace {

// Indexed by the APPMSG_ values 0 to 5, so a new message needs its constant and its text at the
// same position; AppShowMessage takes its upper bound from the size of this array.
const char* const kEndMessages[] = {
    "正常に終了しました。",
    "DirectX のバージョンが7.0以降ではありません。",
    "DirectX の初期化に失敗しました。",
    "起動に失敗しました。",
    "ファイルが足りませんでした。",
    "不正な処理が発生しました。",
};

const char kSettingSection[] = "ORV";

APPSTEPHOOK g_pStepHook = nullptr;
// Set before the first exit step runs and cleared by AppInitSystem, which is what lets a second
// start in one process shut down again.
bool g_bExitStarted = false;
// Steps take no arguments, so AppExit leaves its message here for ExitMessage.
int g_nExitMessage = APPMSG_NORMAL_END;

int InitMemory() { return g_Memory.Create(APP_MEMORY_SIZE) != 0; }

int InitLog()
{
    g_Log.Open(nullptr);
    return 1;
}

int InitSettings()
{
    g_Setting.Init(nullptr);
    // The reset comes before the load, so the value read from the settings is the one left in
    // g_dwOptFlags.
    OptFlagsResetRun();
    g_dwOptFlags = uint32_t(g_Setting.GetInt(kSettingSection, "001", 6));
    g_bTutorialClear = g_Setting.GetInt(kSettingSection, "002", 0);
    g_nSetting003 = g_Setting.GetInt(kSettingSection, "003", 1);
    return 1;
}

int InitPacks() { return PackSetup(); }

int InitCardTable() { return CardTableSetup(); }

// The save file reads and writes the story's flags through these.
int InitEvFlags()
{
    // Installed before the user data step, so a save or load made there already finds the story's
    // flags.
    GlobalSetEvFlagProcs(EvsGetFlagBytes, EvsSetFlagBytes);
    return 1;
}

// A whole save records the screen mode the display is in at the time.
int InitUserData()
{
    // A lambda without captures converts to the plain function pointer the setter takes. It reads
    // g_DspOption when it is called, not now, since this step runs before the display step.
    GlobalSetFullScreenProc([] { return int(g_DspOption.bFullScreen); });
    // The saved speed reaches the board, and saves write the board's.
    GlobalSetSpeedProcs(DeckGetSpeed, DeckSetSpeed);
    // Comes after the procedures are installed: without them a load would hand nothing on to the
    // board.
    UserDataInit();
    return 1;
}

int InitRandom()
{
    RandSeed();
    return 1;
}

// Effects every screen may play from the first frame.
const int kStartupSounds[] = {6, 7, 0};

int InitStartupSounds()
{
    SoundLoadSEList(kStartupSounds);
    return 1;
}

int ExitStartupSounds()
{
    SoundReleaseSEList(kStartupSounds);
    return 1;
}

// Full screen as the save file last had it, and on when it cannot say.
int InitDisplay()
{
    DSPOPTION option {};
    option.bUseD3D = 1;
    option.bFullScreen = 1;
    option.dwDeviceFlags = DSP_DEVFLAG_TRYFULL;
    uint8_t raw[SAVE_OPT_SIZE];
    // Only the small option chunk is read at this point. The speed decoded with it is dropped
    // here; the screen mode is all the display needs.
    if (GlobalLoadPart(GLOBAL_SAVEID_OPT, raw, sizeof raw)) {
        OPTDATA opt;
        OptDataFromBytes(raw, opt);
        option.bFullScreen = opt.bFullScreen;
    }
    return DspInit(g_hWnd, &option);
}

// More than 128 MiB of free texture memory gives 32-bit textures; when the
// memory cannot be asked the saved choice stays.
int InitTextureDepth()
{
    // The free texture memory is a setting: the renderer cannot tell it.
    const int32_t vram = g_Setting.GetInt(kSettingSection, "vram", int32_t(TEX_VRAM_DEFAULT_MIB));
    // A negative setting cast to unsigned would turn into a huge amount of memory, so anything
    // below 1 is passed as 0.
    TexSetVidMemSetting(vram > 0 ? uint32_t(vram) : 0);
    uint64_t total = 0, free = 0;
    if (TexGetVidMem(&total, &free) != TEX_S_OK) return 1;
    // 134217728 is 128 * 1024 * 1024, and the test is strict: exactly 128 MiB free still gives
    // 16-bit textures.
    const bool tex32 = free > 134217728;
    TexSetDepth32(tex32);
    char line[64];
    // The cast matches %llu on platforms where uint64_t is another type than unsigned long long.
    snprintf(line, sizeof line, "VRAM:%llu use %s texture\n", static_cast<unsigned long long>(free),
             tex32 ? "32bit" : "16bit");
    DebugOutput(line);
    return 1;
}

int InitTextureManager()
{
    g_pTexMng = new CTexMng;
    return 1;
}

int InitTextBitmap() { return CreateDibForDrawText(); }

int InitDesktop()
{
    g_pDesktop = new CBcbDesktopDraw;
    if (g_pDesktop->Create("_desktop_", "_desktop_", 0, 0, APP_CLIENT_WIDTH, APP_CLIENT_HEIGHT, 0, 0)) return 1;
    // The object stays in g_pDesktop after a failure. The step is marked APP_STEP_GOES_ON, so
    // later steps run with it, and ExitDesktop deletes it.
    DebugPrintf("init g_pDesktop fail\n");
    return 0;
}

int InitCommonForms()
{
    // A form that fails is written to the log by the loader; start-up goes on.
    static const char* const kForms[][2] = {
        {"yesnowindow", "load yesno fail\n"}, {"attension", "load attension fail\n"}, {"chrMsg", "load chrMsg fail\n"}};
    // The forms are loaded under g_pDesktop, so the desktop step has to stand earlier in the
    // table.
    for (const auto& form : kForms)
        if (!LoadDFMFile(form[0], nullptr, g_pDesktop)) DebugPrintf("%s", form[1]);
    return 1;
}

int InitObjectIds()
{
    // Ids are given by object name, so this step follows the loading of the forms and precedes the
    // step that hides them, which looks them up by id.
    if (g_pDesktop && g_pDesktop->SetIdByCallBack(GetObjIdByName)) return 1;
    DebugPrintf("set id fail\n");
    return 0;
}

int InitSyncThreads() { return SyncThInit(); }

int ExitSyncThreads() { return SyncThEnd(); }

int ExitTextTextures()
{
    ReleaseDibForDrawText();
    return 1;
}

int ExitTasks()
{
    TaskDeleteAll();
    return 1;
}

int InitCommonFormsHidden()
{
    if (!g_pDesktop) return 0;
    for (int id : {BCBMSGBOX_ID_ATTENTION, BCBMSGBOX_ID_YESNO})
        if (CBcbWin* form = g_pDesktop->GetObjByID(id)) form->Show(false);
    // The cast gives null both when no object has the id and when the object is of another class,
    // so either case skips the balloon.
    if (auto* balloon = dynamic_cast<CBcbChrMsgForm*>(g_pDesktop->GetObjByID(CHRMSG_ID_FORM))) {
        balloon->AfterLoadDFM();
        balloon->Show(false);
    }
    return 1;
}

int ExitDesktop()
{
    // Deleting null does nothing, so this also holds when no desktop was made. Clearing the
    // pointer makes the checks in WndProc pass over messages that arrive later.
    delete g_pDesktop;
    g_pDesktop = nullptr;
    return 1;
}

int ExitTextureManager()
{
    // Runs after the desktop step: forms give their pictures back through g_pTexMng, and
    // ClearTexArray fails once that pointer is null.
    if (!g_pTexMng) return 1;
    g_pTexMng->Clear();
    delete g_pTexMng;
    g_pTexMng = nullptr;
    return 1;
}

int ExitDisplay()
{
    DspRelease(g_hWnd);
    return 1;
}

int ExitCardTableAndPacks()
{
    // The card table goes first because it stands on header files that the packs own.
    CardTableRelease();
    PackRelease();
    return 1;
}

int ExitSettings()
{
    // The flags are unsigned but stored as a signed number; InitSettings casts them back. The
    // three keys must match the ones read there.
    g_Setting.SetInt(kSettingSection, "001", int32_t(g_dwOptFlags));
    g_Setting.SetInt(kSettingSection, "002", g_bTutorialClear);
    g_Setting.SetInt(kSettingSection, "003", g_nSetting003);
    return 1;
}

int ExitMessage()
{
    // In the table this stands after the display step and before the window step, so the box opens
    // with the display released and the main window still there.
    AppShowMessage(g_nExitMessage);
    return 1;
}

int ExitWindow()
{
    PlatDestroyWindow(g_hWnd);
    g_hWnd = nullptr;
    return 1;
}

int ExitLog()
{
    g_Log.Reset();
    return 1;
}

int ExitMemory()
{
    g_Memory.Release();
    return 1;
}

// Start-up and shutdown, each phase in the order it runs. Steps without a
// proc belong to subsystems that are not built yet.
const APPSTEP kAppSteps[] = {
    {APP_PHASE_SYSTEM, "tagged memory", InitMemory, APPMSG_START_FAILED},
    {APP_PHASE_SYSTEM, "log", InitLog, APP_STEP_GOES_ON},
    {APP_PHASE_SYSTEM, "settings", InitSettings, APP_STEP_GOES_ON},
    {APP_PHASE_SYSTEM, "image packs", InitPacks, APPMSG_FILES_MISSING},
    {APP_PHASE_SYSTEM, "card table", InitCardTable, APP_STEP_GOES_ON},
    {APP_PHASE_SYSTEM, "event flags", InitEvFlags, APP_STEP_GOES_ON},
    {APP_PHASE_SYSTEM, "user data", InitUserData, APP_STEP_GOES_ON},

    {APP_PHASE_GAME, "display device", InitDisplay, APPMSG_DIRECTX_INIT},
    {APP_PHASE_GAME, "texture depth", InitTextureDepth, APP_STEP_GOES_ON},
    {APP_PHASE_GAME, "random cursors", InitRandom, APP_STEP_GOES_ON},
    {APP_PHASE_GAME, "program-wide resources", StartupCreateResource, APP_STEP_GOES_ON},
    {APP_PHASE_GAME, "texture manager", InitTextureManager, APP_STEP_GOES_ON},
    {APP_PHASE_GAME, "desktop", InitDesktop, APP_STEP_GOES_ON},
    {APP_PHASE_GAME, "text bitmap", InitTextBitmap, APP_STEP_GOES_ON},
    {APP_PHASE_GAME, "common forms", InitCommonForms, APP_STEP_GOES_ON},
    {APP_PHASE_GAME, "object ids", InitObjectIds, APP_STEP_GOES_ON},
    {APP_PHASE_GAME, "common forms hidden", InitCommonFormsHidden, APP_STEP_GOES_ON},
    {APP_PHASE_GAME, "start-up sounds", InitStartupSounds, APP_STEP_GOES_ON},
    {APP_PHASE_GAME, "sync threads", InitSyncThreads, APP_STEP_GOES_ON},
    {APP_PHASE_GAME, "CPU weights", CpuBlInit, APP_STEP_GOES_ON},
    {APP_PHASE_GAME, "card acquisition", CardGetInit, APP_STEP_GOES_ON},

    {APP_PHASE_EXIT, "start-up sounds", ExitStartupSounds, APP_STEP_GOES_ON},
    {APP_PHASE_EXIT, "sync threads", ExitSyncThreads, APP_STEP_GOES_ON},
    {APP_PHASE_EXIT, "text textures", ExitTextTextures, APP_STEP_GOES_ON},
    {APP_PHASE_EXIT, "tasks", ExitTasks, APP_STEP_GOES_ON},
    {APP_PHASE_EXIT, "program-wide resources", StartupReleaseResource, APP_STEP_GOES_ON},
    {APP_PHASE_EXIT, "desktop", ExitDesktop, APP_STEP_GOES_ON},
    {APP_PHASE_EXIT, "texture manager", ExitTextureManager, APP_STEP_GOES_ON},
    {APP_PHASE_EXIT, "display device", ExitDisplay, APP_STEP_GOES_ON},
    {APP_PHASE_EXIT, "card table and packs", ExitCardTableAndPacks, APP_STEP_GOES_ON},
    {APP_PHASE_EXIT, "settings", ExitSettings, APP_STEP_GOES_ON},
    {APP_PHASE_EXIT, "end message", ExitMessage, APP_STEP_GOES_ON},
    {APP_PHASE_EXIT, "window", ExitWindow, APP_STEP_GOES_ON},
    // Process-wide objects are given back too, so another start in the same
    // process (the tests) begins clean.
    {APP_PHASE_EXIT, "log", ExitLog, APP_STEP_GOES_ON},
    {APP_PHASE_EXIT, "tagged memory", ExitMemory, APP_STEP_GOES_ON},
};

bool IsOptionPath(const char* arg)
{
    // The loop also compares the terminator, since sizeof counts it. "/pathx" therefore fails at
    // index 5, and a shorter argument such as "/pa" fails at its own terminator, before anything
    // beyond it is read.
    static const char kOption[] = "/path";
    for (size_t i = 0; i < sizeof kOption; ++i) {
        char c = arg[i];
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
        if (c != kOption[i]) return false;
    }
    return true;
}

// Exactly one trailing '/'; false when it does not fit the buffer.
bool StoreBasePath(const std::string& folder)
{
    // Trailing slashes are stripped and one is put back: "/a/b//" becomes "/a/b/", and an empty
    // string becomes "/".
    std::string dir = folder;
    while (!dir.empty() && dir.back() == '/') dir.pop_back();
    dir += '/';
    // The length is checked before the copy, so a refused folder leaves the previous one in place.
    // The buffer takes 259 characters, slash included, and the terminator.
    if (dir.size() >= sizeof g_szBasePath) return false;
    memcpy(g_szBasePath, dir.c_str(), dir.size() + 1);
    return true;
}

}  // namespace

int AppRunSteps(const APPSTEP* steps, size_t count, AppPhase phase)
{
    for (size_t i = 0; i < count; ++i) {
        const APPSTEP& step = steps[i];
        if (step.phase != phase) continue;
        if (g_pStepHook) g_pStepHook(step);
        // A step without a proc counts as done, and so does any non-zero answer.
        if (!step.proc || step.proc()) continue;
        if (step.failMessage == APP_STEP_GOES_ON) {
            DebugPrintf("%s:%s\n", "AppRunSteps", step.name);
            continue;
        }
        // Only start-up phases may stop at a failure. Shutdown and resource release carry on, so
        // one failed step does not keep the later ones from giving back what they hold.
        const bool startUp = phase != APP_PHASE_EXIT && phase != APP_PHASE_RESOURCE_RELEASE;
        if (!startUp) continue;
        AppShowMessage(step.failMessage);
        return 0;
    }
    return 1;
}

void AppSetStepHook(APPSTEPHOOK hook) { g_pStepHook = hook; }

void AppSetBasePath(int argc, const char* const* argv)
{
    // The executable's folder goes in first and remains when no "/path" folder is accepted.
    StoreBasePath(PlatExecutableFolder());
    for (int i = 1; i < argc; ++i) {
        if (!IsOptionPath(argv[i]) || i + 1 >= argc) continue;
        // Advancing i consumes the folder, so it is not examined as an option in its turn.
        const char* folder = argv[++i];
        // An empty folder would make the file system's root the program
        // folder; a folder that does not fit would be cut to another one.
        if (!*folder || !StoreBasePath(folder)) DebugOutput("AppSetBasePath: /path folder ignored\n");
    }
    PlatSetProgramFolder(g_szBasePath);
}

int AppInitSystem()
{
    // These three are reset for every start, because an earlier run in the same process leaves
    // them changed.
    g_bExitStarted = false;
    g_nExitMessage = APPMSG_NORMAL_END;
    g_bAppPause = 1;
    return AppRunSteps(kAppSteps, std::size(kAppSteps), APP_PHASE_SYSTEM);
}

int AppCreateWindow()
{
    // The fonts' configuration is read while the window system starts.
    PlatFontPrepare();
    if (!PlatWindowSystemInit(APP_CODE_NAME)) return 0;
    g_hWnd = PlatCreateWindow({APP_CAPTION, APP_CLIENT_WIDTH, APP_CLIENT_HEIGHT, WndProc});
    return g_hWnd != nullptr;
}

int AppInitGame() { return AppRunSteps(kAppSteps, std::size(kAppSteps), APP_PHASE_GAME); }

void AppExit(int nMessage)
{
    if (g_bExitStarted) return;
    g_bExitStarted = true;
    // Stored before the steps run, because ExitMessage reads it far down the table.
    g_nExitMessage = nMessage;
    AppRunSteps(kAppSteps, std::size(kAppSteps), APP_PHASE_EXIT);
}

void AppShowMessage(int nMessage)
{
    // A normal end shows nothing although it has a text, and negative values such as
    // APP_STEP_GOES_ON are refused; with six texts, 1 to 5 are shown.
    if (nMessage <= APPMSG_NORMAL_END || nMessage >= int(std::size(kEndMessages))) return;
    PlatMessageBox(kEndMessages[nMessage], APP_CAPTION, MB_ICONERROR | MB_TOPMOST);
}

LRESULT AppOnMouseWheel(int, int delta, int, int)
{
    // Only the sign counts: a delta of 240 makes the same request as one of 120.
    InputDevSetWheel(delta > 0 ? INPUT_WHEELREQ_UP : delta < 0 ? INPUT_WHEELREQ_DOWN : INPUT_WHEELREQ_NONE);
    return 0;
}

LRESULT WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A case that breaks goes on to the default handling at the end; a case that returns keeps the
    // message from it.
    switch (message) {
    // The quit message posted here is what ends AppRunLoop.
    case WM_DESTROY: PlatPostQuitMessage(0); return 0;
    case WM_MOVE: DspOnMove(); break;
    case WM_SIZE: g_bAppPause = wParam == SIZE_MINIMIZED || wParam == SIZE_MAXHIDE; break;
    // The exit steps destroy the window themselves, so the message is not passed on to the default
    // handling.
    case WM_CLOSE: AppExit(APPMSG_NORMAL_END); return 0;
    case WM_PAINT:
        if (DspOnPaint(g_bAppPause)) return 1;
        break;
    case WM_ACTIVATEAPP:
        g_bAppPause = wParam ? 0 : 1;
        DspOnActivateApp();
        break;
    case WM_KEYDOWN:
        if (g_pDesktop) g_pDesktop->OnKeyDown(int(wParam));
        break;
    case WM_CHAR:
        if (g_pDesktop) g_pDesktop->OnChar(int(wParam));
        return 0;
    // The system shows no composition window of its own: the desktop draws it.
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_SETCONTEXT:
    case WM_IME_REQUEST: return 0;
    case WM_IME_COMPOSITION:
        if (g_pDesktop) g_pDesktop->OnIME_COMPOSITION(wParam, lParam);
        return 0;
    case WM_IME_ENDCOMPOSITION:
        if (g_pDesktop) g_pDesktop->OnIME_ENDCOMPOSITION(wParam, lParam);
        return 0;
    case WM_IME_NOTIFY:
        if (g_pDesktop) g_pDesktop->OnIME_NOTIFY(wParam, lParam);
        return 0;
    case WM_COMMAND:
        // A failed switch of the screen mode ends the program with the illegal-operation message.
        if (LOWORD(wParam) == APP_CMD_FULLSCREEN && !DspToggleFullScreen()) AppExit(APPMSG_ILLEGAL_OPERATION);
        if (LOWORD(wParam) == APP_CMD_QUIT) AppExit(int(lParam));
        break;
    case WM_LBUTTONDBLCLK: InputDevSetDblClick(); return 0;
    case WM_MOUSEWHEEL:
        return AppOnMouseWheel(GET_KEYSTATE_WPARAM(wParam), GET_WHEEL_DELTA_WPARAM(wParam), GET_X_LPARAM(lParam),
                               GET_Y_LPARAM(lParam));
    default: break;
    }
    return PlatDefWindowProc(hWnd, message, wParam, lParam);
}

int AppRunLoop()
{
    // Alt+S arrives in WndProc as WM_COMMAND with APP_CMD_FULLSCREEN.
    static const PlatAccel kAccelerators[] = {{FVIRTKEY | FALT, 'S', APP_CMD_FULLSCREEN}};
    PlatMsg msg {};
    for (;;) {
        // One message per pass, so a frame runs only when the queue is empty.
        if (g_bAppPause) {
            if (!PlatGetMessage(msg)) break;
        } else if (!PlatPeekMessage(msg)) {
            AppIdle();
            AudioStartCheck();
            continue;
        }
        if (msg.message == WM_QUIT) break;
        // A translated accelerator has already been delivered as a command; dispatching the key as
        // well would handle it twice.
        if (!PlatTranslateAccelerator(msg, kAccelerators, int(std::size(kAccelerators)))) PlatDispatchMessage(msg);
    }
    return int(msg.wParam);
}

int AppMain(int argc, char** argv)
{
    // When the instance cannot be acquired, the program ends here with code 0, before any start-up
    // step.
    if (!PlatInstanceAcquire(APP_CODE_NAME)) return 0;
    AppSetBasePath(argc, argv);
    int code = 0;
    if (AppInitSystem() && AppCreateWindow()) {
        // A game step that ends start-up has already shown its own message, so the exit gets the
        // normal end, which shows none.
        if (AppInitGame())
            code = AppRunLoop();
        else
            AppExit(APPMSG_NORMAL_END);
    }
    // The instance listener posts into the window system, so it stops first.
    PlatInstanceRelease();
    PlatWindowSystemQuit();
    return code;
}
