// The program-wide resources that every screen shares: the card picture
// cache, the card outline and back images, the six fonts, music and sound,
// and the resident tasks (the input task, message windows and the title).
#pragma once
#include <cstdint>

class CPackTexture;

// Outline (alpha) images of the card pictures of kind 0 ("USER") and kind 1
// ("TREM"): pack 00 entries 0 and 1; null when missing.
extern void* g_pCardAlphaImg0;
extern void* g_pCardAlphaImg1;
// Bytes of the outline image of kind 0 or 1; 0 when missing.
uint32_t StartupCardAlphaSize(int kind);
// The card back (pack 00 entry 128), for the board's card turns; null when missing.
extern CPackTexture* g_pCardBackTex;

// 1; a resource that cannot be made is left out.
int StartupCreateResource();
// Safe whether or not StartupCreateResource ran.
int StartupReleaseResource();

// ---------------------------------------------------------------------------
// The title task "Menu": the opening, the title picture with its buttons, the
// story's start-over question ("start") and the option window ("optionwindow").
// ---------------------------------------------------------------------------

struct INPUTSTATE;
struct SPRITEDRAW;
struct TASKDESC;
struct TASKNODE;
class CBcbWin;

constexpr uint16_t MENU_TASK_ID = 32;
constexpr int MENU_SPRITE_NUM = 10;
constexpr int MENU_BTN_NUM = 4;
// Button indices, the same in both layouts.
constexpr int MENU_BTN_TUTORIAL = 0;
constexpr int MENU_BTN_STORY = 1;
constexpr int MENU_BTN_OPTION = 2;
constexpr int MENU_BTN_QUIT = 3;

// Hit-area events.
constexpr int HITAREA_RESET = 0;
constexpr int HITAREA_INSIDE = 1;
constexpr int HITAREA_OUTSIDE = 2;
constexpr int HITAREA_CLICK = 3;

using HITAREAPROC = int (*)(int index, const INPUTSTATE* input, int event, int left, int top, int right, int bottom,
                            void* user);
// A rectangle (right and bottom excluded) with its callback; lists of them
// are null-terminated arrays of pointers, the index of an entry its button.
struct HitArea {
    int32_t left, top, right, bottom;
    int32_t state;   // -1 after a reset
    int32_t active;  // 1 while the button is lit
    HITAREAPROC callback;
};

void HitAreaReset(HitArea* const* list, const INPUTSTATE* input, void* user);
void HitAreaHover(HitArea* const* list, const INPUTSTATE* input, void* user);
// The first non-zero answer of a click inside an active area, else 0.
int HitAreaClick(HitArea* const* list, const INPUTSTATE* input, void* user);

// With the opening flag the opening runs from the white fade; without it the
// title and its music come at once.
TASKNODE* MenuCreateTask(int bOpening);
int MenuInitCB(TASKDESC* task);
int MenuReleaseCB(TASKDESC* task);
int MenuExec(TASKDESC* task);
int MenuDrawCB(TASKDESC* task);
// The running title's ten sprites; null while none runs.
const SPRITEDRAW* MenuGetSprites();
void MenuSetupBtn();
void MenuSetBtnLit(int index);
void MenuSetBtnUnlit(int index);
int MenuBtnCB(int index, const INPUTSTATE* input, int event, int left, int top, int right, int bottom, void* user);

// 1.0 for an object that is no speed button; 0 for a speed that has none.
float StartupGetSpeedById(int id);
int StartupGetIdBySpeed(float speed);
void StartupInitDFM();
// 1 when the form is there to be shown or hidden.
int StartupShowDFM(int formId, int show);
void StartupDelDFM();
void StartupMsgCB(CBcbWin* sender, int code);
