/*
 * Runs the deck choice screen: nine deck slots on a form, with a menu to edit, rename, copy,
 * dismantle or save decks and to name the main one. DeckSelInitDFM loads the form and fills
 * g_pDeckSelDsp with the objects that show counts and names. FormScreenExec moves the task through
 * its steps, while DeckSelMsgCB acts on clicks and has DeckSelRefreshDsp update the display. To
 * leave, it stores the next task's id and sets the fade-out step; the next screen is created once
 * the fade is over.
 */
#include "deck_select.h"

#include <cstring>
#include <string>
#include <vector>

#include "BcbDfmDesktop.h"
#include "EvScript.h"
#include "Gloabel.h"
#include "bcbDrawObj.h"
#include "bcbGameObj.h"
#include "bcbLoader.h"
#include "cardList.h"
#include "chr_select.h"
#include "deckEdit.h"
#include "drawList.h"
#include "log.h"
#include "music.h"
#include "objIdTable.h"
#include "taskList.h"

// Button ids by deck slot. The order must agree with what DeckSelGetDeckBtnIx works out from a
// button's name, since DeckSelRenameSelected uses a slot found there as an index here.
const int g_DeckSelCardBtnId[9] = {309, 312, 314, 310, 313, 315, 311, 301, 300};
const int g_DeckSelBlankBtnId[9] = {302, 305, 307, 303, 306, 308, 304, 298, 299};
// One row for the main deck and one for the selected deck. Entries 0 to 4 count characters by
// faction, 5 to 9 breaks, then come the total, the name and the edit box. An entry without an
// object stays null.
CBcbWin* g_pDeckSelDsp[DECKSEL_DSP_ROWS][DECKSEL_DSP_NUM] = {};
int32_t g_iDeckSelNextTaskID = 0;

namespace {

constexpr uint16_t kCharaSelectTaskId = 261;
constexpr uint16_t kCardListTaskId = 264;
constexpr int kEntryTotal = 10, kEntryName = 11, kEntryEdit = 12;
constexpr int kNameLength = DECK_NAME_SIZE - 1;
constexpr int kFactionNum = 5;
const char kFactionLetters[kFactionNum + 1] = "EAWDK";
const char* const kRowNames[DECKSEL_DSP_ROWS] = {"main", "choice"};

// Menu entries shown in a state, closed by 0. State 2 has no list, as it shows the whole menu.
const int kMenuState0[] = {DECKSEL_ID_CARDLIST, DECKSEL_ID_SAVE, DECKSEL_ID_END, 0};
const int kMenuState1[] = {DECKSEL_ID_CARDLIST, DECKSEL_ID_SAVE, DECKSEL_ID_END, DECKSEL_ID_RENAME, 0};

bool ListsId(const int* ids, int id)
{
    for (; *ids; ++ids)
        if (*ids == id) return true;
    return false;
}

// Null for an empty entry as well as for an object of another class, so callers test the result.
CBcbGrNum* Num(int row, int entry) { return dynamic_cast<CBcbGrNum*>(g_pDeckSelDsp[row][entry]); }

bool IsBlankButton(const char* onForm) { return strncmp(onForm, "BTN_cardb", 9) == 0; }

void ShowMessage(const char* text) { BcbMessageBox(text, BCBMSGBOX_ATTENTION, DeckSelMsgCB); }

const char* MainDeckMessage(int code)
{
    switch (code) {
    case DECKCHK_OK: return "メインデッキに設定しました";
    case DECKCHK_TOO_MANY: return "枚数が多すぎます";
    case DECKCHK_TOO_FEW: return "枚数が少なすぎます";
    default: return "メインデッキに設定できません";
    }
}

const char* CopyMessage(int result)
{
    return result == 0 ? "コピーしました" : result == 1 ? "空きがありません" : "コピーできませんでした";
}

const char* DismantleMessage(int result)
{
    return result == 0 ? "解体しました" : result == 1 ? "メインデッキは解体できません" : "解体できませんでした";
}

// Only a deck that passes the check becomes the main one, and the message tells the result either
// way. Without a selection nothing happens.
void SetMainDeck()
{
    const int slot = DeckSelGetCurSelBtnDeckIx();
    const DECKDATA* deck = slot < 0 ? nullptr : GlobalGetDeck(slot);
    if (!deck) return;
    const int code = GlobalCheckDeck(deck);
    if (code == DECKCHK_OK) GlobalSetMainDeckIx(slot);
    ShowMessage(MainDeckMessage(code));
    DeckSelRefreshDsp();
}

void StartRename()
{
    auto* edit = dynamic_cast<CBcbGrEdit*>(g_pDeckSelDsp[1][kEntryEdit]);
    if (!edit) return;
    edit->Enable(true);
    edit->SetFocus();
    // Behind the name it shows, so that typing goes on from it.
    edit->MoveCursor(kNameLength, 0);
}

// A checked blank button gives menu state 1, a checked card button 2, and a button that is no
// longer checked gives 0.
void ClickSlotButton(CBcbWin* sender)
{
    auto* button = dynamic_cast<CBcbGrSButton*>(sender);
    if (!button) ORV_THROW("!pBtn");
    char onForm[300];
    if (!sender->GetNameRemoveFormName(onForm, sizeof onForm)) ORV_THROW("!GetNameRemoveFormName");
    int state = 0;
    if (button->IsChecked()) {
        DeckSelRefreshDsp();
        state = IsBlankButton(onForm) ? 1 : 2;
    }
    DeckSelSetupMenuBtn(state);
    DeckSelRefreshDsp();
}

bool IsSlotButton(int id)
{
    for (int slot = 0; slot < 9; ++slot)
        if (id == g_DeckSelCardBtnId[slot] || id == g_DeckSelBlankBtnId[slot]) return true;
    return false;
}

// Only notes the wish to leave. FormScreenExec finds the step on a later call, fades out and then
// creates the next task.
void Leave(TASKDESC* task, int32_t next)
{
    g_iDeckSelNextTaskID = next;
    task->progno = FORMSCREEN_STEP_FADEOUT;
}

void CreateNextTask()
{
    switch (g_iDeckSelNextTaskID) {
    case kCharaSelectTaskId: CharaSelectCreateTask(); break;
    case DECKEDIT_TASK_ID: DeckEditCreateTask(); break;
    case kCardListTaskId: CardListCreateTask(); break;
    default: DebugPrintf("g_iDeckSelNextTaskID:%d\n", g_iDeckSelNextTaskID); ORV_THROW("unexpected task id");
    }
}

}  // namespace

TASKNODE* DeckSelectCreateTask()
{
    TASKDESC desc;
    TaskInitDesc(&desc);
    strcpy(desc.name, "DeckSelect");
    desc.id = DECKSELECT_TASK_ID;
    desc.priority = 15;
    desc.init = DeckSelectInitCB;
    desc.release = DeckSelectReleaseCB;
    desc.exec = DeckSelectExec;
    desc.draw = DesktopDrawTaskCB;
    return TaskCreate(&desc);
}

int DeckSelectInitCB(TASKDESC*)
{
    memset(g_pDeckSelDsp, 0, sizeof g_pDeckSelDsp);
    DeckSelInitDFM();
    SetTexDepthByVram32M();
    return kTaskKeep;
}

int DeckSelectReleaseCB(TASKDESC*)
{
    DelDFM_Node(DECKSEL_ID_FORM);
    // The entries pointed into the form that has just been deleted.
    memset(g_pDeckSelDsp, 0, sizeof g_pDeckSelDsp);
    return kTaskKeep;
}

int DesktopDrawTaskCB(TASKDESC*)
{
    if (g_pDesktop) {
        PreDrawDesktop(g_pDesktop);
        g_pDesktop->Draw();
    }
    return kTaskKeep;
}

// Works for any form screen that supplies its music, an optional frame function and createNext.
// The start and leave steps wait until no fade is running; between them the run step handles input
// until a callback sets the fade-out step. A throw is caught here and the task is kept.
int FormScreenExec(TASKDESC* task, const FORMSCREEN& screen)
{
    try {
        switch (task->progno) {
        case FORMSCREEN_STEP_START:
            if (g_Fade.GetState() != FADE_IDLE) break;
            if (screen.music >= 0) g_AudioPlay.PlayTrack(screen.music, 0, 0, 1);
            g_Fade.Start(FADE_IN, FADE_STEP_SCREEN);
            task->progno = FORMSCREEN_STEP_RUN;
            if (screen.veilOff) g_Fade.SetVeil(0, 0x80808080, 600, FADE_VEIL_ALL);
            break;
        case FORMSCREEN_STEP_RUN: {
            if (!g_pDesktop) break;
            const int id = ProcDesktopInput(g_pDesktop, 1, 1);
            if (screen.frame) screen.frame(id);
            break;
        }
        case FORMSCREEN_STEP_FADEOUT:
            g_Fade.Start(FADE_OUT, FADE_STEP_SCREEN);
            task->progno = FORMSCREEN_STEP_LEAVE;
            break;
        case FORMSCREEN_STEP_LEAVE:
            if (g_Fade.GetState() != FADE_IDLE) break;
            // Before the next screen, whose init takes the screen depth again.
            SetTexDepthByVram128M();
            screen.createNext();
            return kTaskDelete;
        default: break;
        }
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
    }
    return kTaskKeep;
}

int DeckSelectExec(TASKDESC* task)
{
    static const FORMSCREEN screen = {DECKSELECT_MUSIC_TRACK, true, nullptr, CreateNextTask};
    return FormScreenExec(task, screen);
}

// Order matters: the objects get their ids by name first, and the lookups by id depend on that.
// Returns 0 after a throw, with the table filled as far as it got.
int DeckSelInitDFM()
{
    try {
        g_iDeckSelNextTaskID = kCharaSelectTaskId;
        if (!g_pDesktop || !LoadDFMFile("deckchoice", DeckSelMsgCB, g_pDesktop)) ORV_THROW("load form error");
        if (!g_pDesktop->SetIdByCallBack(GetObjIdByName)) ORV_THROW("!SetIdByCallBack");
        DeckSelSetupMenuBtn(0);
        std::vector<CBcbWin*> nums;
        if (!DeckEditEnumPrefixObj("NUM_", nums, DECKSEL_ID_FORM)) ORV_THROW("!DeckEditEnumPrefixObj NUM_");
        for (CBcbWin* obj : nums) {
            char onForm[300];
            if (!obj->GetNameRemoveFormName(onForm, sizeof onForm)) ORV_THROW("GetNameRemoveFormName");
            for (int row = 0; row < DECKSEL_DSP_ROWS; ++row)
                for (int f = 0; f < kFactionNum; ++f)
                    for (int kind = 0; kind < 2; ++kind) {
                        // Finds the entry by building each possible name: NUM_mainAC is row 0,
                        // faction 1, kind 0 and goes to entry 1, while NUM_choiceKB is row 1 and
                        // goes to entry 4 + 5 = 9.
                        const std::string want = std::string("NUM_") + kRowNames[row] + kFactionLetters[f] + "CB"[kind];
                        if (want != onForm) continue;
                        if (!dynamic_cast<CBcbGrNum*>(obj)) {
                            DebugPrintf("!pNum\n");
                            continue;
                        }
                        g_pDeckSelDsp[row][f + 5 * kind] = obj;
                    }
        }
        auto* help = dynamic_cast<CBcbSimpleLabel*>(g_pDesktop->GetObjByID(DECKSEL_ID_HELP));
        if (!help) ORV_THROW("!pLabel");
        help->SetStr("");
        g_pDeckSelDsp[0][kEntryName] = g_pDesktop->GetObjByID(DECKSEL_ID_MAINNAME);
        g_pDeckSelDsp[0][kEntryTotal] = g_pDesktop->GetObjByID(DECKSEL_ID_MAINTOTAL);
        if (auto* edit = dynamic_cast<CBcbGrEdit*>(g_pDesktop->GetObjByID(DECKSEL_ID_NAMEEDIT))) {
            g_pDeckSelDsp[1][kEntryEdit] = edit;
            // Closed until StartRename opens it. The length limit leaves room in szName for the
            // closing zero.
            edit->Enable(false);
            edit->SetLineLength(kNameLength);
        }
        g_pDeckSelDsp[1][kEntryTotal] = g_pDesktop->GetObjByID(DECKSEL_ID_CHOICETOTAL);
        DeckSelRefreshDsp();
        CBcbWin* form = g_pDesktop->GetObjByID(DECKSEL_ID_FORM);
        if (!form || !form->AsForm()) ORV_THROW("!pForm");
        form->AsForm()->SetMouseRideCB(DeckSelMouseRideCB);
        form->AsForm()->SetEditEnterCB(DeckSelEditEnterCB);
        form->AsForm()->SetEditKillFocusCB(DeckSelEditCancelCB);
        return 1;
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
        return 0;
    }
}

// Message boxes opened from this screen are given this function too. Codes other than a left click
// are dropped.
void DeckSelMsgCB(CBcbWin* sender, int code)
{
    try {
        TASKNODE* node = TaskScan(DECKSELECT_TASK_ID);
        if (!node) ORV_THROW("can't scan task");
        if (code != BCBMSG_LCLICK || !sender) return;
        TASKDESC* task = &node->desc;
        const int id = sender->GetId();
        switch (id) {
        case DECKSEL_ID_EDIT: {
            const int slot = DeckSelGetCurSelBtnDeckIx();
            if (slot < 0) ORV_THROW("0 > deckIx");
            // Set before leaving, because DeckEditCreateTask takes no slot.
            GlobalSetCurDeckIx(slot);
            Leave(task, DECKEDIT_TASK_ID);
            break;
        }
        case DECKSEL_ID_MAIN: SetMainDeck(); break;
        case DECKSEL_ID_RENAME: StartRename(); break;
        case DECKSEL_ID_COPY:
            ShowMessage(CopyMessage(DeckSelCopyDeck()));
            DeckSelRefreshDsp();
            break;
        case DECKSEL_ID_DISMANTLE:
            ShowMessage(DismantleMessage(DeckSelDisDeck()));
            DeckSelRefreshDsp();
            DeckSelSetupMenuBtn(0);
            break;
        case DECKSEL_ID_SAVE: ShowMessage(SaveUserCardDeckData() ? "セーブしました" : "セーブできませんでした"); break;
        case DECKSEL_ID_END:
            Leave(task, kCharaSelectTaskId);
            // The ways to the deck editor and the card list leave the music alone.
            g_AudioPlay.Close();
            break;
        case DECKSEL_ID_CARDLIST: Leave(task, kCardListTaskId); break;
        default:
            if (IsSlotButton(id)) ClickSlotButton(sender);
            break;
        }
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
    }
}

// Builds the help text from the button's game strings, one line each. A null string throws before
// SetStr, so the old text stays.
void DeckSelMouseRideCB(CBcbWin* sender, int)
{
    try {
        auto* button = dynamic_cast<CBcbGrSButton*>(sender);
        if (!button) ORV_THROW("!pBtn");
        auto* label = dynamic_cast<CBcbSimpleLabel*>(g_pDesktop ? g_pDesktop->GetObjByID(DECKSEL_ID_HELP) : nullptr);
        if (!label) ORV_THROW("!pLabel");
        std::string help;
        for (int i = 0; i < button->GetGameParamNum(); ++i) {
            const char* line = button->GetGameString(i);
            if (!line) ORV_THROW("!szParam");
            help += line;
            help += "\n";
        }
        label->SetStr(help.c_str());
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
    }
}

void DeckSelEditEnterCB(CBcbWin* sender, int)
{
    try {
        auto* edit = dynamic_cast<CBcbGrEdit*>(sender);
        if (!edit) ORV_THROW("!pEdit");
        const char* text = edit->GetString();
        if (!text) ORV_THROW("!GetString");
        // A name too long keeps the box open for the player to shorten it.
        if (DeckSelRenameSelected(text)) edit->Enable(false);
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
    }
}

void DeckSelEditCancelCB(CBcbWin* sender, int)
{
    if (sender) sender->Enable(false);
}

// Returns 1 when the edit box may close, even if nothing was renamed, and 0 after a throw.
int DeckSelRenameSelected(const char* text)
{
    try {
        const size_t length = strlen(text);
        if (length > size_t(kNameLength)) {
            DebugPrintf("length:%d\n", int(length));
            ORV_THROW("too long");
        }
        const int slot = DeckSelGetCurSelBtnDeckIx();
        DECKDATA* deck = slot < 0 ? nullptr : GlobalGetDeck(slot);
        // An empty name must not be stored: it marks a free slot, so the deck's button would be
        // hidden and DeckSelCopyDeck could overwrite it.
        if (!*text || !deck) return 1;
        memcpy(deck->szName, text, length + 1);
        // A slot that was blank until now has to show its card button before that button is
        // pressed below.
        DeckSelRefreshDsp();
        auto* button = dynamic_cast<CBcbGrSButton*>(g_pDesktop->GetObjByID(g_DeckSelCardBtnId[slot]));
        if (!button) ORV_THROW("!pBtn");
        button->SetCheck(false);
        const POINT origin = {0, 0};
        button->OnLButtonDown(&origin);
        return 1;
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
        return 0;
    }
}

void DeckSelSetupMenuBtn(int state)
{
    try {
        std::vector<CBcbWin*> buttons;
        if (!DeckEditEnumPrefixObj("BTN_menu", buttons, DECKSEL_ID_FORM)) ORV_THROW("!DeckEditEnumPrefixObj");
        for (CBcbWin* obj : buttons) {
            if (!dynamic_cast<CBcbGrSButton*>(obj)) ORV_THROW("!pBtn");
            const int id = obj->GetId();
            obj->Show(state == 2 || ListsId(state == 1 ? kMenuState1 : kMenuState0, id));
        }
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
    }
}

// Takes column and row from the end of the name: one ending in 2_1 is column 2, row 1 and gives 1
// * 3 + 2 = 5. A name that does not fit gives -1.
int DeckSelGetDeckBtnIx(CBcbWin* button)
{
    try {
        char onForm[300];
        if (!button || !button->GetNameRemoveFormName(onForm, sizeof onForm)) ORV_THROW("!GetNameRemoveFormName");
        const size_t n = strlen(onForm);
        if (n < 3 || onForm[n - 2] != '_') ORV_THROW("not a slot button");
        const int column = onForm[n - 3] - '0', row = onForm[n - 1] - '0';
        if (column < 0 || column > 2 || row < 0 || row > 2) ORV_THROW("not a slot button");
        return row * 3 + column;
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
        return -1;
    }
}

// The prefix covers card and blank buttons alike, so a blank slot can be the selected one. The
// first checked button counts; -1 means none, or a failure.
int DeckSelGetCurSelBtnDeckIx()
{
    try {
        std::vector<CBcbWin*> buttons;
        if (!DeckEditEnumPrefixObj("BTN_card", buttons, DECKSEL_ID_FORM)) ORV_THROW("!DeckEditEnumPrefixObj BTN_card");
        for (CBcbWin* obj : buttons) {
            auto* button = dynamic_cast<CBcbGrSButton*>(obj);
            if (button && button->IsChecked()) return DeckSelGetDeckBtnIx(obj);
        }
        return -1;
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
        return -1;
    }
}

// Brings the card buttons and both deck rows in line with the stored decks. A slot counts as used
// when its deck has a name; blank buttons are left as they are.
void DeckSelRefreshDsp()
{
    try {
        std::vector<CBcbWin*> buttons;
        if (!DeckEditEnumPrefixObj("BTN_card", buttons, DECKSEL_ID_FORM)) ORV_THROW("!DeckEditEnumPrefixObj BTN_card");
        for (CBcbWin* obj : buttons) {
            char onForm[300];
            if (!obj->GetNameRemoveFormName(onForm, sizeof onForm)) ORV_THROW("!GetNameRemoveForName");
            if (IsBlankButton(onForm)) continue;
            const int slot = DeckSelGetDeckBtnIx(obj);
            if (slot < 0) ORV_THROW("0 > deckIx");
            const DECKDATA* deck = GlobalGetDeck(slot);
            if (!deck) ORV_THROW("!pDeck");
            obj->Show(deck->szName[0] != 0);
        }
        const int selected = DeckSelGetCurSelBtnDeckIx();
        const DECKDATA* decks[DECKSEL_DSP_ROWS] = {GlobalGetDeck(GlobalGetMainDeckIx()),
                                                   selected < 0 ? nullptr : GlobalGetDeck(selected)};
        for (int row = 0; row < DECKSEL_DSP_ROWS; ++row) {
            // DeckSelDspDeckData adds to what the counters show, so they must be 0 first or each
            // refresh would count the deck again.
            for (int entry = 0; entry < 2 * kFactionNum; ++entry)
                if (CBcbGrNum* num = Num(row, entry)) num->SetDspNum(0);
            if (decks[row]) DeckSelDspDeckData(row, decks[row]);
        }
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
    }
}

void DeckSelDspDeckData(int row, const DECKDATA* deck)
{
    int total = 0;
    // The list ends at the first card number of 0, and the last element of the array is never
    // read.
    for (int e = 0; e < DECK_ENTRY_NUM - 1 && deck->entry[e].cardNo; ++e) {
        const DECKENTRY& entry = deck->entry[e];
        const CARDDATA* card = GlobalFindCard(entry.cardNo, entry.category);
        if (!card) {
            DebugPrintf("card %d, %d not found\n", entry.cardNo, entry.category);
            continue;
        }
        // The card table lets a faction above 4 through: there is no display for it.
        if (card->faction >= kFactionNum) {
            DebugPrintf("card %d, %d faction %d\n", entry.cardNo, entry.category, card->faction);
            continue;
        }
        // Three characters of faction 2 add 3 to entry 2, and three breaks of it add 3 to entry 7.
        // Other kinds keep -1 and count in the total only.
        int slot = -1;
        if (card->kind == CARD_KIND_CHARACTER)
            slot = card->faction;
        else if (card->kind == CARD_KIND_BREAK)
            slot = card->faction + kFactionNum;
        if (slot >= 0)
            if (CBcbGrNum* num = Num(row, slot)) num->SetDspNum(num->GetDspNum() + entry.num);
        total += entry.num;
    }
    if (CBcbGrNum* num = Num(row, kEntryTotal)) num->SetDspNum(total);
    // Row 0 has no edit box and row 1 no name label, so the cast for the absent one gives null and
    // is passed over.
    if (auto* label = dynamic_cast<CBcbSimpleLabel*>(g_pDeckSelDsp[row][kEntryName])) label->SetStr(deck->szName);
    if (auto* edit = dynamic_cast<CBcbGrEdit*>(g_pDeckSelDsp[row][kEntryEdit])) edit->SetString(deck->szName);
}

// Copies the selected deck, name included, into the first other slot without a name and makes that
// slot current. Returns 0 when done, 1 when no slot is free and 2 after a throw; CopyMessage
// relies on these values.
int DeckSelCopyDeck()
{
    try {
        const int slot = DeckSelGetCurSelBtnDeckIx();
        if (slot < 0) ORV_THROW("0 > deckIx");
        const DECKDATA* source = GlobalGetDeck(slot);
        if (!source) ORV_THROW("!pDeck");
        for (int to = 0; to < USER_DECK_NUM; ++to) {
            if (to == slot) continue;
            DECKDATA* deck = GlobalGetDeck(to);
            if (!deck) ORV_THROW("!pDeck");
            if (deck->szName[0]) continue;
            GlobalSetCurDeckIx(to);
            *deck = *source;
            return 0;
        }
        return 1;
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
        return 2;
    }
}

// Clears the slot, which counts as free once its name is gone. The main deck is refused with 1, so
// the main index is not left on a slot emptied here. A throw gives 2.
int DeckSelDisDeck()
{
    try {
        const int slot = DeckSelGetCurSelBtnDeckIx();
        if (slot < 0) ORV_THROW("0 > deckIx");
        if (slot == GlobalGetMainDeckIx()) return 1;
        DECKDATA* deck = GlobalGetDeck(slot);
        if (!deck) ORV_THROW("!pDeck");
        GlobalSetCurDeckIx(slot);
        *deck = DECKDATA {};
        return 0;
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
        return 2;
    }
}
