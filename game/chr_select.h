// Character select, the story's hub: the world map with an icon for every
// opponent the story has opened, the opponent's portrait when its icon is
// clicked, and a click on the portrait to start that opponent's intermission
// and then the match; deck choice and the title are the other ways out.
// Picking the opponent reads its deck file into the CPU deck that the
// intermission hands to the match, and gives the deck's special parameters
// (its aces, its main faction and the player's) to the CPU opponent.
// Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "BcbDfm.h"
#include "Gloabel.h"

class CCsvTool;
struct TASKDESC;
struct TASKNODE;

constexpr uint16_t CHARASELECT_TASK_ID = 261;
constexpr int CHARASELECT_MUSIC_TRACK = 52;
#define CHRSEL_CHRSELBTNSMALL_PREFIX "BTN_sch_"
#define CHRSEL_CHRSELBTNBIG_PREFIX "BTN_ch_"

// Objects of the world-select form.
enum {
    CHRSEL_ID_FORM = 219,
    CHRSEL_ID_DECK = 224,  // to deck choice
    CHRSEL_ID_TOP = 225,   // to the title
};
// The work of the task: where it goes when it ends, and the opponent chosen.
struct CHRSELWORK {
    int32_t next;       // -1 until chosen: 257 the title, 260 the intermission, 262 deck choice
    int32_t character;  // the opponent's NPC number
};

// The first-time overlays of the icons opened since the last visit, fading
// out as the screen opens.
extern std::vector<int> g_ChrSelFadeList;

TASKNODE* CharaSelectCreateTask();
int CharaSelectInitCB(TASKDESC* task);
int CharaSelectReleaseCB(TASKDESC* task);
int CharaSelectExec(TASKDESC* task);
void ChrSelMsgCB(CBcbWin* sender, int code);

int InitCharaSelectDFM();
void ChrSelDelDFM();
// Fills list with the form's objects whose names begin with prefix; 0
// without the desktop or the form.
int ChrSelGetPrefixObj(BCBWINLIST& list, const char* prefix);
int ChrSelInvisibleCharaBigBtn();
// Shows the icons whose conditions hold and marks them seen; an icon seen
// for the first time gets its overlay. An icon whose form data is broken is
// hidden and logged, and the others still get their turn.
int ChrSelInvisibleCharaSmallBtn();
// One frame of the overlays' fade; 1 once none is visible.
int Charaselect1stDspEff();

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
