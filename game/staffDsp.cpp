#include "staffDsp.h"

#include <cstdio>
#include <cstring>

#include "app.h"
#include "bcbDrawObj.h"
#include "log.h"
#include "music.h"
#include "pack.h"
#include "plat_clock.h"
#include "startup.h"
#include "strControl.h"
#include "syncThread.h"
#include "taskList.h"
#include "texMng.h"
#include "texture.h"

SPRITEDRAW g_StaffDspDraw;

namespace {

enum { STEP_START = 0, STEP_ROLL = 1, STEP_END = 2 };

// What the sync thread asks of the main thread: a picture made or given back.
enum { PICT_NONE, PICT_LOAD, PICT_FREE };

struct StaffDspState {
    int finished = 0;
    int request = PICT_NONE;
    int image = -1;  // the resource-index entry asked for, and its pack
    int pack = 0;
    int shown = -1;  // the entry whose texture the sprite holds
    int shownPack = 0;
};
StaffDspState g_StaffDsp;

void FreePicture()
{
    if (g_StaffDsp.shown >= 0 && g_pTexMng) g_pTexMng->ReleaseTexture(g_StaffDsp.shown, g_StaffDsp.shownPack);
    g_StaffDsp.shown = -1;
    g_StaffDspDraw.pTexture = nullptr;
}

// Main thread, every frame of the roll.
void ServePicture()
{
    if (g_StaffDsp.request == PICT_LOAD) {
        CPackTexture* tex = g_pTexMng ? g_pTexMng->GetTexture(g_StaffDsp.image, g_StaffDsp.pack) : nullptr;
        if (tex) {
            g_StaffDsp.shown = g_StaffDsp.image;
            g_StaffDsp.shownPack = g_StaffDsp.pack;
            g_StaffDspDraw.pTexture = tex;
        }
    } else if (g_StaffDsp.request == PICT_FREE) {
        FreePicture();
    }
    g_StaffDsp.request = PICT_NONE;
}

// On the sync thread: hands the request over and waits for the frame that serves it.
void AskMainThread(int request)
{
    g_StaffDsp.request = request;
    while (g_StaffDsp.request != PICT_NONE) SyncThSuspend();
}

void WaitFadeIdle()
{
    while (g_Fade.GetState() != FADE_IDLE) SyncThSuspend();
}

void StaffDspThreadFunc(int)
{
    try {
        StrControl lines;
        if (!lines.LoadFromFile("DAT\\staff.dat", 1)) ORV_THROW("!strC.LoadFromFile");
        const uint32_t start = PlatTickCount();
        for (int i = 0; i < lines.GetStringNum() && lines.GetLine(i)[0]; i++) {
            // Seconds as the C conversion reads them; in 64 bits, so no line overflows.
            const uint64_t end = uint64_t(strtoul(lines.GetLine(i), nullptr, 10)) * 1000;
            char name[32];
            snprintf(name, sizeof name, "staff_%02d.bmp", i);
            int pack = 0;
            const int ix = ResIxFind(name, &pack);
            if (ix < 0) ORV_THROW("0 > ix");
            g_StaffDsp.image = ix;
            g_StaffDsp.pack = pack;
            AskMainThread(PICT_LOAD);
            if (!g_StaffDspDraw.pTexture) {
                DebugPrintf("ix : %d, iPack : %d\n", ix, pack);
                ORV_THROW("!g_StaffDspDraw.pTexture");
            }
            g_Fade.Start(FADE_IN, FADE_STEP_SCREEN);
            WaitFadeIdle();
            g_Fade.SetVeil(0, 0x80808080, 600, FADE_VEIL_ALL);
            // The tick wraps at 2^32: the unsigned difference is the time passed.
            while (uint64_t(uint32_t(PlatTickCount() - start)) < end) SyncThSuspend();
            g_Fade.Start(FADE_OUT, FADE_STEP_SCREEN);
            WaitFadeIdle();
            AskMainThread(PICT_FREE);
        }
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "StaffDspThreadFunc", e);
    }
}

void StaffDspThreadEndCB() { g_StaffDsp.finished = 1; }

int StaffDspInitCB(TASKDESC*)
{
    g_StaffDspDraw = SPRITEDRAW {};
    SetTexDepthByVram32M();
    return kTaskKeep;
}

// A roll cut short (by shutdown) gives its picture back here.
int StaffDspReleaseCB(TASKDESC*)
{
    FreePicture();
    g_StaffDsp.request = PICT_NONE;
    SetTexDepthByVram128M();
    return kTaskKeep;
}

int StaffDspExec(TASKDESC* task)
{
    switch (task->progno) {
    case STEP_START:
        if (g_Fade.GetState() != FADE_IDLE) return kTaskKeep;
        g_AudioPlay.PlayTrack(STAFFDSP_MUSIC_TRACK, 0, 0, 0);
        // Without its thread the roll would wait for ever on a black screen.
        task->progno = SyncThCreate(NullProc, StaffDspThreadEndCB, StaffDspThreadFunc, "スタッフ表示") < 0 ? STEP_END
                                                                                                          : STEP_ROLL;
        return kTaskKeep;
    case STEP_ROLL:
        ServePicture();
        if (g_StaffDsp.finished) task->progno = STEP_END;
        return kTaskKeep;
    case STEP_END:
        g_AudioPlay.Close();
        FreePicture();
        MenuCreateTask(1);
        return kTaskDelete;
    default:
        DebugPrintf("progno = %d\n", task->progno);
        DebugPrintf("%s:%s\n", "StaffDspExec", "unknown mode");
        return kTaskKeep;
    }
}

int StaffDspDrawCB(TASKDESC*)
{
    if (g_StaffDspDraw.pTexture) DrawListPushSprite(&g_StaffDspDraw);
    return kTaskKeep;
}

}  // namespace

TASKNODE* CreateStaffDsp()
{
    g_StaffDsp = StaffDspState {};
    TASKDESC desc;
    TaskInitDesc(&desc);
    strcpy(desc.name, "staff dsp");
    desc.id = STAFFDSP_TASK_ID;
    desc.priority = STAFFDSP_TASK_PRIORITY;
    desc.init = StaffDspInitCB;
    desc.release = StaffDspReleaseCB;
    desc.exec = StaffDspExec;
    desc.draw = StaffDspDrawCB;
    return TaskCreate(&desc);
}
