#include "display.h"

#include "CMclAutoLock.h"
#include "app.h"
#include "taskList.h"
#include "texture.h"

DSPOPTION g_DspOption;
DSPDRIVER* g_pDspDriver = nullptr;

namespace {

HWND g_hDspWnd = nullptr;
DSPDRIVER g_DspDriver;
int g_bDspCreated = 0;
// Where the window goes back to when full screen ends.
PlatRect g_rcWindow = {};

void DspSaveWindowRect()
{
    if (!g_DspOption.bFullScreen) PlatDisplayGetWindowRect(g_hDspWnd, &g_rcWindow);
}

void DspApplyWindowStyle() { PlatDisplayApplyWindowStyle(g_hDspWnd, g_DspOption.bFullScreen != 0, &g_rcWindow); }

void DspReleaseDevice()
{
    PlatDisplayRelease();
    g_pDspDriver = nullptr;
}

// Makes the renderer and records what the textures need to know of it.
bool DspUseDevice(bool accelerated)
{
    if (!PlatDisplayCreate(g_hDspWnd, accelerated)) return false;
    const PlatDisplayCaps& caps = PlatDisplayGetCaps();
    g_DspDriver = DSPDRIVER{};
    g_DspDriver.bArgb32Texture = caps.argb8888;
    g_DspDriver.device.bHwRaster = caps.accelerated;
    g_DspDriver.device.dwMaxTextureWidth = uint32_t(caps.maxTextureWidth);
    g_DspDriver.device.dwMaxTextureHeight = uint32_t(caps.maxTextureHeight);
    g_DspDriver.pDevice = &g_DspDriver.device;
    g_pDspDriver = &g_DspDriver;
    g_DspOption.dwMemoryKind = caps.accelerated ? DSP_MEM_VIDEO : DSP_MEM_SYSTEM;
    return true;
}

bool DspChooseDevice()
{
    const int32_t flags = g_DspOption.dwDeviceFlags;
    if (flags & DSP_DEVFLAG_SOFTWARE) return DspUseDevice(false);
    if (DspUseDevice(true)) return true;
    if ((flags & (DSP_DEVFLAG_HWONLY | DSP_DEVFLAG_TRYFULL)) && !g_DspOption.bFullScreen) {
        g_DspOption.bFullScreen = 1;
        DspApplyWindowStyle();
        if (DspUseDevice(true)) return true;
        g_DspOption.bFullScreen = 0;
        DspApplyWindowStyle();
    }
    if (flags & DSP_DEVFLAG_HWONLY) return false;
    return DspUseDevice(false);
}

// A display that cannot be restored ends the program with its message 5.
void DspPostFailure() { PlatPostMessage(g_hDspWnd, WM_COMMAND, APP_CMD_QUIT, APPMSG_ILLEGAL_OPERATION); }

}  // namespace

int DspInit(HWND window, const DSPOPTION* option)
{
    g_hDspWnd = window;
    if (!window) return 0;
    DspSaveWindowRect();
    return DspCreate(window, option);
}

int DspCreate(HWND window, const DSPOPTION* option)
{
    if (window) g_hDspWnd = window;
    if (option) g_DspOption = *option;
    {
        // The card picture loader builds textures on its worker under the
        // list lock: a build sees the old device and is rebuilt here, or
        // sees the new one.
        CMclAutoLock lock(TexListSection());
        if (g_bDspCreated) {
            g_bDspCreated = 0;
            DspReleaseDevice();
        }
        DspApplyWindowStyle();
        if (!DspChooseDevice()) return 0;
        TexRestoreAll();
    }
    g_FrameTimer.SetRate(30);
    g_bDspCreated = 1;
    return 1;
}

void DspRelease(HWND)
{
    CMclAutoLock lock(TexListSection());
    TexDeleteAll();
    DspReleaseDevice();
    g_bDspCreated = 0;
}

int DspTestDevice()
{
    if (!PlatDisplayExists() && !g_bDspCreated) return 0;
    if (!PlatDisplayTakeReset()) return PlatDisplayExists() ? 1 : 0;
    if (DspCreate(nullptr, nullptr)) return 1;
    DspPostFailure();
    return 0;
}

int DspPresent()
{
    if (!PlatDisplayExists()) return 0;
    // A minimised window has no client area to show the frame in.
    if (!g_DspOption.bFullScreen && PlatIsWindowMinimized(g_hDspWnd)) return 1;
    return PlatDisplayPresent() ? 1 : 0;
}

int DspOnPaint(int bPaused)
{
    if (!PlatDisplayExists() || !bPaused) return 0;
    if (AppRender() != 1) return 1;
    DspPresent();
    return 0;
}

void DspOnMove()
{
    if (g_bDspCreated && !g_DspOption.bFullScreen) DspSaveWindowRect();
}

void DspOnActivateApp()
{
    if (PlatDisplayExists()) DspTestDevice();
}

int DspToggleFullScreen()
{
    g_DspOption.bFullScreen = !g_DspOption.bFullScreen;
    return DspCreate(nullptr, nullptr);
}

int DspIsCreated() { return g_bDspCreated; }
