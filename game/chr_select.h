// Character select's reading of an opponent's deck file: the CPU deck that
// the intermission hands to the match, and the deck's special parameters (its
// aces, its main faction and the player's) for the CPU opponent. The screen
// itself belongs with the story's screens.
#pragma once
#include <cstdint>

#include "Gloabel.h"

class CCsvTool;

// 40 entries and the end entry; an entry with card number 0 ends the deck.
constexpr int CPUDECK_ENTRY_NUM = 41;
constexpr int CPUDECK_CARD_LINES = 40;
extern DECKENTRY g_CpuDeck[CPUDECK_ENTRY_NUM];

// Reads "DAT\cpudeck%02d.dat" (keyed) into g_CpuDeck and sets the special
// parameters; 0 when the file cannot be read, which keeps the previous deck.
int ChrSelLoadCPUDeck(int npc);
// Clears the special parameters and sets them from the table; 0 (and the
// parameters left cleared) when the aces or the main faction are missing or
// an ace is not in the deck. Switches the current deck to the main deck.
int ChrSelSetDeckSpParam(const CCsvTool& table);
// The main faction of a deck list by entries (not copies), the lower faction
// on a tie; -1 for a deck without entries.
int ChrSelMainFaction(const DECKENTRY* entries, int maxEntries);

// The screen: until it exists this logs and goes back to the title.
void CharaSelectCreateTask();
