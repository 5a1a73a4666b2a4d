// The intermission between matches. The NPC number, the current opponent,
// outlives the task: the match, its opponent's reactions and card acquisition
// read it.
#pragma once
#include <cstdint>

extern int32_t g_iIntmNpcNo;

int IntmGetNpcNo();
