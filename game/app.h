// The application shell: one running instance, the program folder, the two
// halves of start-up, the main window and its window procedure, the message
// loop that runs a frame whenever no message waits, and the shutdown.
#pragma once
#include <cstddef>
#include <cstdint>

#include "plat_window.h"

constexpr int APP_MAX_PATH = 260;
constexpr char APP_CODE_NAME[] = "Lumbrook";
constexpr char APP_CAPTION[] = "Orvinta";
constexpr int APP_CLIENT_WIDTH = 800;
constexpr int APP_CLIENT_HEIGHT = 600;
constexpr int APP_DISPLAY_DEPTH = 16;
constexpr uint32_t APP_MEMORY_SIZE = 33554432;

// Commands of WM_COMMAND. 40002 carries its end message in lParam.
constexpr int APP_CMD_FULLSCREEN = 40001;
constexpr int APP_CMD_QUIT = 40002;

// End messages (AppShowMessage, AppExit).
constexpr int APPMSG_NORMAL_END = 0;
constexpr int APPMSG_DIRECTX_VERSION = 1;
constexpr int APPMSG_DIRECTX_INIT = 2;
constexpr int APPMSG_START_FAILED = 3;
constexpr int APPMSG_FILES_MISSING = 4;
constexpr int APPMSG_ILLEGAL_OPERATION = 5;

// Null before the window exists and after shutdown.
extern HWND g_hWnd;
// The program folder with exactly one trailing '/': the root of every data path.
extern char g_szBasePath[APP_MAX_PATH];
// 1 while the window is inactive or minimised; starts at 1.
extern int g_bAppPause;

// One step of start-up or shutdown. The steps of all phases stand in one
// table in the order they run; a step whose subsystem is not built yet has
// no proc and is passed over. Every shutdown step copes with its start-up
// step never having run.
enum AppPhase {
    APP_PHASE_SYSTEM,    // before the window exists
    APP_PHASE_GAME,      // after the window exists
    APP_PHASE_EXIT,      // shutdown
    APP_PHASE_RESOURCE,  // StartupCreateResource
    APP_PHASE_RESOURCE_RELEASE,
};
constexpr int APP_STEP_GOES_ON = -1;
struct APPSTEP {
    AppPhase phase;
    const char* name;
    int (*proc)();    // 1 success, 0 failure; null while not built
    int failMessage;  // end message shown when a start-up step fails, which ends start-up; APP_STEP_GOES_ON: start-up goes on
};

// Runs the steps of one phase in table order: 1, or 0 after the first
// start-up step that failed and ends start-up (its message already shown).
int AppRunSteps(const APPSTEP* steps, size_t count, AppPhase phase);
// Tests watch the steps through this hook: it is called for every step of a
// phase that runs, built or not, before the step. Null removes it.
using APPSTEPHOOK = void (*)(const APPSTEP& step);
void AppSetStepHook(APPSTEPHOOK hook);

// The executable's folder, or the folder after the last "/path" (in any
// letter case) that has one and fits.
void AppSetBasePath(int argc, const char* const* argv);
int AppInitSystem();
// The main window, centred; 1, or 0 when it cannot be made.
int AppCreateWindow();
int AppInitGame();
// Shutdown, then the end message; runs once per start. Close requests that
// arrive while it runs (its message box is open) or after it do nothing.
void AppExit(int nMessage);
void AppShowMessage(int nMessage);
LRESULT WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT AppOnMouseWheel(int keyState, int delta, int x, int y);
// Takes messages until WM_QUIT and answers its code; runs a frame whenever
// no message waits, and only blocks while paused.
int AppRunLoop();
// The program: answers its exit code.
int AppMain(int argc, char** argv);
