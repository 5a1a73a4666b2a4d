// The card list: the collection browser reached from deck choice.
#pragma once

// Stands in for the card list until it is built: logs and gives deck choice back.
void CardListCreateTask();
