// The display the benchmarks draw on: headless on SDL's offscreen driver and
// the software renderer unless a driver is named, with the tagged allocator,
// 32-bit textures and the six fonts.
#pragma once
#include <cstdio>
#include <cstdlib>

#include "display.h"
#include "drawText.h"
#include "memory.h"
#include "plat_window.h"
#include "texture.h"

inline LRESULT BenchQuietProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

struct BenchDisplay {
    HWND hWnd = nullptr;
    BenchDisplay()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        g_Memory.Create(32u << 20);
        PlatWindowSystemInit("Lumbrook");
        hWnd = PlatCreateWindow({"Orvinta", 800, 600, BenchQuietProc});
        const DSPOPTION option = {1, 0, 0, 0, DSP_DEVFLAG_SOFTWARE, 0};
        if (!DspInit(hWnd, &option)) fprintf(stderr, "no display\n");
        TexSetDepth32(1);
        TextCreateFonts("HGSｺﾞｼｯｸE");
        CreateDibForDrawText();
    }
    ~BenchDisplay()
    {
        ReleaseDibForDrawText();
        TextReleaseFonts();
        DspRelease(hWnd);
        PlatWindowSystemQuit();
        g_Memory.Release();
    }
    BenchDisplay(const BenchDisplay&) = delete;
    BenchDisplay& operator=(const BenchDisplay&) = delete;
};
