// The tutorial: a scripted match with fixed decks that teaches the rules. One
// step machine on the task's step number shows the lesson pages, moves its own
// sprites and asks the board for the same actions as a match, and lets the
// human click only the one highlighted spot at a time. Main thread only.
#pragma once
#include <cstdint>

#include "Gloabel.h"
#include "drawList.h"

struct TASKNODE;
struct TASKDESC;

constexpr uint16_t TUTORIAL_TASK_ID = 258;
constexpr uint16_t TUTORIAL_TASK_PRIORITY = 5;
constexpr int TUTORIAL_SPRITE_NUM = 46;
// Sprites: 0-39 the deck lesson's pile, then these.
constexpr int TUTSPR_LARGE_CHARA = 40;
constexpr int TUTSPR_LARGE_BREAK = 41;
constexpr int TUTSPR_POINTER = 42;
constexpr int TUTSPR_FRAME = 43;
constexpr int TUTSPR_BATTLE0 = 44;
constexpr int TUTSPR_BATTLE1 = 45;

// The fixed decks (no shuffle: the last entries lie on top) and the cards of
// the deck lesson; each list ends with a zero entry.
extern const DECKENTRY g_TutorialHumanDeck[];
extern const DECKENTRY g_TutorialCpuDeck[];
extern const DECKENTRY g_TutorialIllustration[];

// Creates the task and loads its sound effects; null when the task cannot start.
TASKNODE* CreateTutorial();
int TutorialInit(TASKDESC* task);
int TutorialRelease(TASKDESC* task);
// Answers 0, and kTaskDeleteEndPass once the last lesson has faded out.
int TutorialExec(TASKDESC* task);
int TutorialDraw(TASKDESC* task);
// Message 5 from a lesson window: 5 closes it, 0 keeps it (see the step lists).
int TutorialMsgCB(TASKDESC* task, int32_t code, void* object, int32_t argument);

// The hit tests of the highlighted spots: at the frame's position, sideways
// at the unturned position of it, and on the human's deck pile. Right and
// bottom edges lie outside.
int TutorialHitFrame(int x, int y);
int TutorialHitFrameTurned(int x, int y);
int TutorialHitDeck(int x, int y);

// For tests and the tutorial player: the sprites (null when no tutorial
// runs), the lesson window shown now, and the scripted picks skipped so far.
SPRITEDRAW* TutorialGetSprites();
struct FormWindow* TutorialGetWindow();
int TutorialSkippedPicks();
