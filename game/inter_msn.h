// The intermission between matches. The NPC number, the current opponent,
// outlives the task: the match, its opponent's reactions and card acquisition
// read it.
#pragma once
#include <cstdint>

extern int32_t g_iIntmNpcNo;
// The task that follows the event: 259 the match, 261 character select.
extern int32_t g_iIntmNextTaskID;

int IntmGetNpcNo();
// Until the intermission screen exists this only keeps both numbers.
void InterMsnCreateTask(int32_t nextTaskId, int32_t npcNo);
