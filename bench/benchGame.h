// The game's own data for the benchmarks that play on it: the sample data's
// packs and card table (ORV_GAME_DIR names another game folder), the window
// and the software renderer on SDL's offscreen driver unless a driver is
// named, the texture manager, the text bitmap and the program-wide
// resources (fonts, sounds, the input and message window tasks). The title
// that the resources start is put away again.
#pragma once
#include <cstdlib>

#include "Gloabel.h"
#include "display.h"
#include "drawText.h"
#include "memory.h"
#include "pack.h"
#include "plat_file.h"
#include "plat_window.h"
#include "startup.h"
#include "taskList.h"
#include "texMng.h"
#include "texture.h"

inline LRESULT BenchGameQuietProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

struct BenchGame {
    HWND hWnd = nullptr;
    bool ok = false;

    BenchGame()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        const char* dir = getenv("ORV_GAME_DIR");
        PlatSetProgramFolder(dir ? dir : ORV_BENCH_GAME_DIR);
        g_Memory.Create(32u << 20);
        if (!PackSetup() || !CardTableSetup()) return;
        PlatWindowSystemInit("Lumbrook");
        hWnd = PlatCreateWindow({"Orvinta", 800, 600, BenchGameQuietProc});
        const DSPOPTION option = {1, 0, 0, 0, DSP_DEVFLAG_SOFTWARE, 0};
        if (!DspInit(hWnd, &option)) return;
        TexSetDepth32(1);
        g_pTexMng = new CTexMng;
        CreateDibForDrawText();
        StartupCreateResource();
        TaskDeleteById(MENU_TASK_ID);
        ok = true;
    }
    ~BenchGame()
    {
        TaskDeleteAll();
        StartupReleaseResource();
        ReleaseDibForDrawText();
        delete g_pTexMng;
        g_pTexMng = nullptr;
        DspRelease(hWnd);
        PlatWindowSystemQuit();
        CardTableRelease();
        PackRelease();
        g_Memory.Release();
    }
    BenchGame(const BenchGame&) = delete;
    BenchGame& operator=(const BenchGame&) = delete;
};
