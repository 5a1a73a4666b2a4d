// The display device: the renderer on the main window, windowed or full
// screen, the test for a lost device before each frame, and the present.
// Main thread only.
#pragma once
#include <cstdint>

#include "plat_display.h"
#include "setting.h"

struct DSPOPTION {
    int32_t bUseD3D;         // every configuration the program makes sets 1
    int32_t bFullScreen;
    int32_t bZDepthEqual;    // the renderer has no z-buffer; kept for the record's shape
    int32_t nMinStencil;
    int32_t dwDeviceFlags;   // DSP_DEVFLAG_*
    int32_t dwMemoryKind;    // written by device creation: DSP_MEM_*
};

constexpr int32_t DSP_DEVFLAG_NOFPUSETUP = 1;
constexpr int32_t DSP_DEVFLAG_SOFTWARE = 2;  // only the software renderer
constexpr int32_t DSP_DEVFLAG_HWONLY = 4;    // no software fallback
constexpr int32_t DSP_DEVFLAG_TRYFULL = 8;   // no hardware in a window: try full screen once

constexpr int32_t DSP_MEM_VIDEO = 0x4000;
constexpr int32_t DSP_MEM_SYSTEM = 0x800;

constexpr uint32_t DSP_TEXCAPS_POW2 = 0x2;
constexpr uint32_t DSP_TEXCAPS_SQUAREONLY = 0x20;

// The device in use and what the textures read of it.
struct DSPDEVICE {
    int32_t bHwRaster;
    uint32_t dwTextureCaps;  // DSP_TEXCAPS_*
    uint32_t dwMaxTextureWidth;
    uint32_t dwMaxTextureHeight;
};

struct DSPDRIVER {
    int32_t bArgb32Texture;  // the device offers 32-bit textures with alpha
    DSPDEVICE* pDevice;
    DSPDEVICE device;
};

extern DSPOPTION g_DspOption;
// Null while no display exists.
extern DSPDRIVER* g_pDspDriver;

// Answers 1, or 0 (start-up then shows its message 2).
int DspInit(HWND window, const DSPOPTION* option);
// (Re)creates the display with the options, or with those in place when null.
int DspCreate(HWND window, const DSPOPTION* option);
void DspRelease(HWND window);
// 1 when a frame may be drawn.
int DspTestDevice();
int DspPresent();
// WM_PAINT while the application is paused draws and presents one frame:
// 0 handled or not applicable, 1 no frame could be drawn.
int DspOnPaint(int bPaused);
void DspOnMove();
void DspOnActivateApp();
// Command 40001. Answers 0 when the display cannot be re-created; the shell
// then ends the program with its message 5.
int DspToggleFullScreen();
int DspIsCreated();
