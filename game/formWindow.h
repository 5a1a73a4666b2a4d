// Message windows of the task "Form": framed windows of 8 by 8 pieces around
// a translucent back, with up to 64 coloured text runs laid out from a text
// with "$c" digit (colour), "$n" (new line) and "$p" (end of page) codes,
// and a menu highlight, buttons or a next-page mark; and the one-line guide
// bar at the bottom of the battle screen. The newest window takes the input
// and reports to its owner task: message 4 a menu choice (the row as the
// object, -1 for a cancel), message 5 a paged window's wish to close; an
// answer of 5 closes. Main thread only.
#pragma once
#include <cstdint>

#include "drawList.h"

struct TASKNODE;
struct TASKDESC;
class CPackTexture;

constexpr uint16_t FORM_TASK_ID = 16;
constexpr uint16_t FORM_TASK_PRIORITY = 5;
constexpr int FORM_RUN_NUM = 64;
constexpr int FORM_TEXTBL_NUM = 29;
constexpr int FORM_GUIDE_NUM = 24;
constexpr int FORM_GUIDE_FMT_SIZE = 260;
constexpr uint32_t FORM_BACK_COLOR = 0xE0000000;
constexpr int FORM_MSG_CHOICE = 4;
constexpr int FORM_MSG_CLOSE = 5;
constexpr int FORM_ANSWER_CLOSE = 5;

enum {
    FORMTYPE_NOTICE = 0,
    FORMTYPE_BUTTON1 = 1,
    FORMTYPE_BUTTON2 = 2,
    FORMTYPE_BUTTONS = 3,
    FORMTYPE_MENU = 4,
    FORMTYPE_PAGE = 5,
};

// Texture rows of the Form task's table that others draw.
enum {
    FORMTEX_DIGIT0 = 0,  // to 9
    FORMTEX_FRAME = 10,  // to 17: corners and edges
    FORMTEX_NEXT_MARK = 22,
    FORMTEX_BUTTON_A = 23,
    FORMTEX_BUTTON_B = 25,
};

struct FormWindow {
    int nPieces;
    SPRITEDRAW* pPieces;  // "FORM"
    int nRuns;
    TEXTDRAW runs[FORM_RUN_NUM];
    int nKind;
    RECT outer;
    uint32_t dwBackColor;
    RECT inner;
    char* pText;            // the window's own copy
    const char* pRemain;    // the next page, null when the text is used up
    int nCharsPerLine;
    int nLinesPerPage;
    SPRITEDRAW buttons[2];
    int nSelect;            // -1 none
    int nItems;
    PRIMDRAW highlight;     // 4 vertices in "FORM"
    uint16_t wOwner;
    FormWindow* pNext;      // toward older windows
    FormWindow* pPrev;      // toward newer; the newest's is the oldest
};

extern FormWindow* g_FormList;   // the newest window
extern FormWindow* g_FormGuide;  // the guide bar, not in the list

TASKNODE* CreateFormTask();
int FormTaskInit(TASKDESC* task);
int FormTaskRelease(TASKDESC* task);
int FormExec(TASKDESC* task);
int FormDraw(TASKDESC* task);

// Null when the rectangle is less than three cells wide or high. The text is copied.
FormWindow* FormCreate(int kind, int left, int top, int right, int bottom, uint32_t backColor, const char* text,
                       uint16_t owner);
void FormSetText(FormWindow* window, const char* text);
// With ask set, closes only when the window's owner answers message 5 with 5.
void FormClose(FormWindow* window, int ask);
void FormDestroy(FormWindow* window);
// Destroys the window only while the list still holds it: the window task
// may have gone first and taken every window with it.
void FormDestroyListed(FormWindow* window);
// The guide bar: a text of the guide table by number (outside 1 to 24 only
// removes the bar), or a text of its own (null or empty removes it).
void FormSetGuide(int number);
void FormSetGuide(const char* text);
// Guide format 0 to 3 with one card name, bounded to 260 bytes at a character boundary.
void FormSetGuideFmt(int format, const char* cardName);
void FormDrawGuide(int row);
CPackTexture* FormGetTex(int row);
// The guide table's text by number, null outside 1 to 24.
const char* FormGuideText(int number);
