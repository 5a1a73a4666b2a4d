#include "cardList.h"

#include "deck_select.h"
#include "log.h"

void CardListCreateTask()
{
    g_Log.Write("CardListCreateTask: not built yet, back to deck choice\n");
    DeckSelectCreateTask();
}
