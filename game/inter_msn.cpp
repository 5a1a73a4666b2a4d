#include "inter_msn.h"

#include "log.h"
#include "startup.h"

int32_t g_iIntmNpcNo = 0;
int32_t g_iIntmNextTaskID = 0;

int IntmGetNpcNo() { return g_iIntmNpcNo; }

void InterMsnCreateTask(int32_t nextTaskId, int32_t npcNo)
{
    g_iIntmNpcNo = npcNo;
    g_iIntmNextTaskID = nextTaskId;
    g_Log.Write("InterMsnCreateTask: not built yet, back to the title\n");
    MenuCreateTask(0);
}
