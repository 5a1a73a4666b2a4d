// The staff roll: full-screen pictures staff_00.bmp, staff_01.bmp, ... faded
// in one after another, each held until the time that its line of
// "DAT\staff.dat" gives (seconds from the start of the roll), faded out; the
// staff-roll music plays meanwhile, then the title comes back with its opening.
// The sequence runs on a sync thread; its pictures are made and given back on
// the main thread, by the task's exec step.
#pragma once
#include <cstdint>

#include "drawList.h"

struct TASKNODE;

constexpr uint16_t STAFFDSP_TASK_ID = 265;
constexpr uint16_t STAFFDSP_TASK_PRIORITY = 15;
constexpr int STAFFDSP_MUSIC_TRACK = 55;

// The picture on screen; null between pictures.
extern SPRITEDRAW g_StaffDspDraw;

TASKNODE* CreateStaffDsp();
