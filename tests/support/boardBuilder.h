// Match positions for tests, written and read as short lines of text.
//
// A side is a list of zones, "deck: 1 2 3; hand: 4; infl0: 5/6+7 | 8; rule: 9".
// Cards are card numbers of category 1. The deck lists its cards from the
// bottom up; dust box and damage zone in order of arrival; "infl0" to "infl4"
// are the influence areas of factions 0 to 4, their stacks from the top down
// the ring; "rule" the rule stacks by index. A stack is its top card, then
// "/" and each card it covers (the newest first), then "+" and each power card
// in order of arrival. Describing a side with marks suffixes a card whose
// marks are set: "*" dimmed and not selectable, "!" only not selectable.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Gloabel.h"
#include "boardState.h"

// A card record of category 1 for the test card table.
struct TestCard {
    uint16_t no;
    uint8_t kind = CARD_KIND_CHARACTER;
    uint8_t faction = 0;
    uint8_t mental = 0;
    uint16_t nameId = 0;
    uint8_t cost = 0;
    uint8_t factor = 0;
    uint8_t drawBonus = 0;
    uint8_t attack = 0;
    uint8_t endurance = 0;
    uint32_t icons0 = 1;
    uint32_t icons1 = 0;
    uint32_t flags = 0;
    const char* name = "";
};

void TestCardTableSetup(const std::vector<TestCard>& cards);

// Counts the face references the board takes and gives back, by card record.
struct FaceCounter {
    std::map<const CARDDATA*, int> refs;
    int gets = 0;
    int releases = 0;
    int Outstanding() const;
};
// Installs board links whose faces are counted in the returned counter (reset
// by every call), and records layout and refresh calls in the log.
FaceCounter& InstallTestBoardLinks();
// Puts the game's links back and frees the test faces, before the texture list goes.
void RemoveTestBoardLinks();
// "hand 0 -1", "rule 1 3", "refresh 0", "hold 0": one line per call.
std::vector<std::string>& BoardLinkLog();

// Sets up player's side from a description (zones separated by ";" or given
// as separate lines). Every card of the side gets its own BattleCard, lying
// where the board shows it at rest (position, rotation, scale, priority; the
// hand open, the rule area's window from its first stack); cards that lie
// face down (the deck, power cards, the CPU's hand) show g_pCardBackTex, the
// others no picture until ShowFaces.
void BuildSide(int player, const std::string& description);
// Gives every card of the side that lies face up its face through the links.
void ShowFaces(int player);
std::string DescribeSide(int player, bool withMarks = false);

// Every card set up for the player lies in exactly one place.
bool SideIsConsistent(int player);

// Replaces the side's deck list (copies per card, ended by card number 0
// here) after BuildSide, which lists one copy of each card it placed.
void SetSideDeckList(int player, const std::vector<DECKENTRY>& list);

// The BattleCard of the side whose card number is no (the first when several).
BattleCard* SideCard(int player, uint16_t no);
