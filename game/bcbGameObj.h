// The game's own form objects. For now the message box: a modal box on one of
// the two common forms loaded at start-up, with a text and an OK button (the
// attention kind) or a yes and a no button, centred over whatever runs.
#pragma once

#include "BcbDfm.h"

constexpr int BCBMSGBOX_ATTENTION = 0;
constexpr int BCBMSGBOX_YESNO = 1;

// The object ids of the two boxes' forms, labels and buttons.
constexpr int BCBMSGBOX_ID_ATTENTION = 316;
constexpr int BCBMSGBOX_ID_ATTENTION_TXT = 318;
constexpr int BCBMSGBOX_ID_ATTENTION_OK = 319;
constexpr int BCBMSGBOX_ID_YESNO = 240;
constexpr int BCBMSGBOX_ID_YESNO_TXT = 242;
constexpr int BCBMSGBOX_ID_YESNO_YES = 243;
constexpr int BCBMSGBOX_ID_YESNO_NO = 244;

// The open box's caller, null when none.
extern BCBMSGPROC g_pfnMsgBoxCB;

// Opens the box of the kind with the text; every event of the box's form goes
// to cb first (the answering button is told by its id). Nothing changes when
// the kind, its form or its label is missing or a modal form is open.
int BcbMessageBox(const char* text, int kind, BCBMSGPROC cb);
void BcbMessageBoxYesNoCB(CBcbWin* sender, int code);
void BcbMessageBoxAttentionCB(CBcbWin* sender, int code);
// Closes the yes/no box.
void BcbMessageBoxClose();
