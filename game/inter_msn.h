// The intermission between matches. The NPC number, the current opponent,
// outlives the task: the match, its opponent's reactions and card acquisition
// read it.
#pragma once
#include <cstdint>

extern int32_t g_iIntmNpcNo;
// The task that follows the event: 259 the match, 261 character select.
extern int32_t g_iIntmNextTaskID;

int IntmGetNpcNo();
// Until the intermission screen exists this keeps both numbers and gives
// the title back, so that no screen is left empty.
void InterMsnCreateTask(int32_t nextTaskId, int32_t npcNo);
