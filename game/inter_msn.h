// The intermission between matches: the talk form with the opponent's place
// name as a banner, then the opponent's event of the story script, message
// by message in the balloon, and the next screen: the match, character
// select, or the staff roll when the event ended the story. The NPC number,
// the current opponent, outlives the task: the match, its opponent's
// reactions and card acquisition read it. Main thread only.
#pragma once
#include <cstdint>

class CBcbWin;
struct TASKDESC;
struct TASKNODE;

constexpr uint16_t INTERMSN_TASK_ID = 260;
constexpr uint16_t INTERMSN_TASK_PRIORITY = 15;
constexpr int INTERMSN_MES_SIZE = 1000;

// Objects of the talk form the screen uses.
enum {
    INTM_ID_FORM = 1,
    INTM_ID_LINEPATTERN = 3,
    INTM_ID_PATTERN = 8,
    INTM_ID_PLACENAME = 9,
    INTM_ID_TALK_LABEL = 13,
};

// Steps of the screen.
enum {
    INTMPROG_START = 0,
    INTMPROG_FADE_IN = 1,
    INTMPROG_BANNER = 2,  // to 4
    INTMPROG_EXEC = 5,
    INTMPROG_WAIT = 6,    // the talk's fades, then the next message
    INTMPROG_MESSAGE = 7,
    INTMPROG_CLICK = 8,
    INTMPROG_FADE_OUT = 9,
    INTMPROG_LEAVE = 10,
};

extern int32_t g_iIntmNpcNo;
// The task that follows the event: 259 the match, 261 character select.
extern int32_t g_iIntmNextTaskID;
// Flag 205 (the story's end) as it was when the fade-in began.
extern int32_t g_iIntmStoryEndAtStart;
// The message shown in the balloon.
extern char g_szIntmMes[INTERMSN_MES_SIZE];

// Keeps the NPC number before the task's init reads it, then the next task.
TASKNODE* InterMsnCreateTask(int32_t nextTaskId, int32_t npcNo);
int IntmGetNpcNo();
int InterMsnInitCB(TASKDESC* task);
int InterMsnReleaseCB(TASKDESC* task);
int InterMsnExec(TASKDESC* task);
// Answers 5 to every message: a message window asking to close is closed.
int InterMsnTaskMsgCB(TASKDESC* task, int32_t code, void* object, int32_t argument);
void IntmMsgCB(CBcbWin* sender, int code);

// 1 when the form, the balloon and the event are set; 0 when a step failed,
// and then the screen ends its event at once.
int InitInterMissionDFM();
void IntmDelDFM();
int IntmLoadAnimTex();
int IntmSetupPlaceName();
int IntmEndPlaceName();
void IntmDispatchClick();
// The frames the banner has been shown; -1 while no intermission runs.
int IntmBannerFrames();
