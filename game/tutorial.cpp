#include "tutorial.h"

#include "log.h"
#include "startup.h"

void CreateTutorial()
{
    g_Log.Write("CreateTutorial: not built yet, back to the title\n");
    MenuCreateTask(0);
}
