// Deck choice: the nine deck slots of the user data as buttons, the main
// deck's and the selected deck's counts per faction, and a menu to edit, make
// main, rename, copy, dismantle and save the decks, or open the card list.
// Also the draw callback that every form screen shares.
#pragma once
#include <cstdint>

class CBcbWin;
struct DECKDATA;
struct TASKDESC;
struct TASKNODE;

constexpr uint16_t DECKSELECT_TASK_ID = 263;
constexpr int DECKSELECT_MUSIC_TRACK = 54;

// The object ids of the form.
enum {
    DECKSEL_ID_FORM = 245,
    DECKSEL_ID_HELP = 248,
    DECKSEL_ID_MAINNAME = 249,
    DECKSEL_ID_NAMEEDIT = 250,
    DECKSEL_ID_MAINTOTAL = 264,
    DECKSEL_ID_CHOICETOTAL = 265,
    DECKSEL_ID_EDIT = 290,
    DECKSEL_ID_MAIN = 291,
    DECKSEL_ID_RENAME = 292,
    DECKSEL_ID_COPY = 293,
    DECKSEL_ID_DISMANTLE = 294,
    DECKSEL_ID_SAVE = 295,
    DECKSEL_ID_END = 296,
    DECKSEL_ID_CARDLIST = 297,
};

// The slot's "BTN_card" and "BTN_cardblank" ids, slots 0 to 8.
extern const int g_DeckSelCardBtnId[9];
extern const int g_DeckSelBlankBtnId[9];

// Rows of the displays: 0 the main deck, 1 the selected one. Entries 0 to 4
// characters and 5 to 9 breaks of factions 0 to 4, 10 the total, 11 the name
// label (row 0), 12 the name edit (row 1).
constexpr int DECKSEL_DSP_ROWS = 2;
constexpr int DECKSEL_DSP_NUM = 13;
extern CBcbWin* g_pDeckSelDsp[DECKSEL_DSP_ROWS][DECKSEL_DSP_NUM];
// The task the screen starts when it ends: 261, 262 or 264.
extern int32_t g_iDeckSelNextTaskID;

TASKNODE* DeckSelectCreateTask();
int DeckSelectInitCB(TASKDESC* task);
int DeckSelectReleaseCB(TASKDESC* task);
int DeckSelectExec(TASKDESC* task);
// The form screens' draw callback: lights the buttons under the pointer and
// draws the desktop.
int DesktopDrawTaskCB(TASKDESC* task);

// The steps a form screen's exec goes through: a fade-in once the fader is
// idle, the desktop's input every frame (a form callback that leaves stores
// its next screen and sets step 2), a fade-out, and the next screen.
enum {
    FORMSCREEN_STEP_START = 0,
    FORMSCREEN_STEP_RUN = 1,
    FORMSCREEN_STEP_FADEOUT = 2,
    FORMSCREEN_STEP_LEAVE = 3,
};
struct FORMSCREEN {
    int32_t music;          // the track looped from the fade-in, or -1 for none
    bool veilOff;           // the veil switched off with the fade-in
    void (*frame)(int id);  // each running frame after the input, with the id it answers; may be null
    void (*createNext)();   // creates the next screen; a throw keeps the task in the leaving step
};
// Answers 1 once the next screen is created (the task ends), else 0.
int FormScreenExec(TASKDESC* task, const FORMSCREEN& screen);

void DeckSelMsgCB(CBcbWin* sender, int code);
void DeckSelMouseRideCB(CBcbWin* sender, int code);
void DeckSelEditEnterCB(CBcbWin* sender, int code);
void DeckSelEditCancelCB(CBcbWin* sender, int code);

int DeckSelInitDFM();
// Menu states: 0 nothing selected, 1 an empty slot, 2 a named deck.
void DeckSelSetupMenuBtn(int state);
// The slot of a slot button, from the column and row its name ends in; -1
// when the name does not end so.
int DeckSelGetDeckBtnIx(CBcbWin* button);
int DeckSelGetCurSelBtnDeckIx();
void DeckSelRefreshDsp();
void DeckSelDspDeckData(int row, const DECKDATA* deck);
// 0 copied or dismantled, 1 no free slot or the main deck, 2 a failure.
int DeckSelCopyDeck();
int DeckSelDisDeck();
// Names the selected deck: 0 when the text is longer than 16 bytes. An
// empty text changes nothing.
int DeckSelRenameSelected(const char* text);
