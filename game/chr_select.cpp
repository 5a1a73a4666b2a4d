/*
 * Runs the screen on which the player picks the next opponent, and prepares that opponent's deck.
 * CharaSelectExec steps the task from the fade-in through the overlay fade to input. During input
 * the form's callback ChrSelMsgCB stores the choice in the task's work block and moves the step
 * on, and the last step creates the next screen's task. Choosing a portrait also reads a deck
 * table into g_CpuDeck and derives the aces and factions handed to the CPU's thinking. The deck
 * has to be filled before its special parameters are checked against it.
 */
#include "chr_select.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BcbDfmDesktop.h"
#include "EvScript.h"
#include "app.h"
#include "bcbDrawObj.h"
#include "bcbLoader.h"
#include "cpuBlThink.h"
#include "csvTool.h"
#include "dataKey.h"
#include "deck_select.h"
#include "drawList.h"
#include "inter_msn.h"
#include "log.h"
#include "memory.h"
#include "music.h"
#include "objIdTable.h"
#include "scriptBool.h"
#include "startup.h"
#include "taskList.h"

namespace {

constexpr int kFactionNum = 5;
// The index is the faction number: ChrSelSetDeckSpParam turns a table cell into a number by its
// place here, and that number is later compared with the faction of cards. The comparison is byte
// for byte, so the table must spell and encode the names in the same way.
const char* const kFactionNames[kFactionNum] = {"V.R.X.", "Hoshimori", "ORB-KIN", "ナイトフェン", "ガロウミア帝国"};
// Labels looked up in column 0 of the deck table. The aces stand in the rows below the first
// label, while the faction's name stands in column 1 of the second label's own row.
const char kAceLine[] = "エースブレイク";
const char kFactionLine[] = "メイン勢力";
// The ace list handed on ends at its first zero, so it holds one ace fewer than it has room for.
constexpr int kAceMax = CPUBL_LIST_NUM - 1;

// The starter opponent until a deck file is read: 40 cards of category 1.
constexpr DECKENTRY Card(uint16_t no, uint16_t copies) { return DECKENTRY{no, 1, copies}; }

// A cell beyond the table reads as empty.
const char* Cell(const CCsvTool& t, int line, int column)
{
    if (line < 0 || line >= t.GetStringNum() || column < 0 || column >= t.GetColumnNum()) return "";
    const char* cell = t.GetCellStr(line, column);
    // A null cell becomes an empty string as well, so callers can pass the result straight to
    // strcmp or strtol.
    return cell ? cell : "";
}

// Text without a leading number gives 0, which the deck and ace loops take as the end of their
// list; an empty or missing cell therefore ends a list too.
long LeadingNumber(const char* cell) { return strtol(cell, nullptr, 10); }

// The first row whose whole first cell matches. Callers must test for -1 before they step to the
// next row, because -1 + 1 would be row 0.
int FindLine(const CCsvTool& t, const char* first)
{
    for (int i = 0; i < t.GetStringNum(); ++i)
        if (!strcmp(Cell(t, i, 0), first)) return i;
    return -1;
}

}  // namespace

// The 13 entries add up to 40 copies. The other entries are zero-initialised, and the first of
// them is the end entry that readers stop at.
DECKENTRY g_CpuDeck[CPUDECK_ENTRY_NUM] = {
    Card(13, 4), Card(14, 3), Card(27, 4), Card(28, 4), Card(64, 2), Card(63, 4), Card(31, 3),
    Card(41, 2), Card(48, 3), Card(49, 3), Card(50, 3), Card(53, 3), Card(54, 2),
};

int ChrSelMainFaction(const DECKENTRY* entries, int maxEntries)
{
    int count[kFactionNum] = {};
    int seen = 0;
    for (int i = 0; entries && i < maxEntries && entries[i].cardNo != 0; ++i) {
        const CARDDATA* card = GlobalFindCard(entries[i].cardNo, entries[i].category);
        // A card that is not found, or one with a faction beyond the table, is logged and skipped,
        // which also keeps the index into count in range. A deck made up of such cards gives -1,
        // like an empty one.
        if (!card || card->faction >= kFactionNum) {
            DebugPrintf("no : %d, cat : %d\n", entries[i].cardNo, entries[i].category);
            DebugPrintf("!pCard\n");
            continue;
        }
        ++count[card->faction];
        ++seen;
    }
    if (!seen) return -1;
    int best = 0;
    // The strict comparison keeps the lower faction on a tie: counts of 2, 5, 5, 0 and 1 move best
    // to 1, and faction 2 does not replace it.
    for (int f = 1; f < kFactionNum; ++f)
        if (count[f] > count[best]) best = f;
    return best;
}

int ChrSelSetDeckSpParam(const CCsvTool& table)
{
    CpuBlClearSpParam();
    try {
        int32_t aceNo[CPUBL_LIST_NUM] = {};
        int32_t aceCategory[CPUBL_LIST_NUM] = {};
        const int aceLine = FindLine(table, kAceLine);
        int aces = 0;
        // Starts one row below the label and stops at a zero number, at the end of the table or at
        // kAceMax. The order of the rows is kept and matters, since CpuBlAceIndex later uses it as
        // the rank of the aces.
        for (int i = aceLine + 1; aceLine >= 0 && i < table.GetStringNum() && aces < kAceMax; ++i) {
            const long no = LeadingNumber(Cell(table, i, 0));
            if (no == 0) break;
            aceNo[aces] = int32_t(no);
            aceCategory[aces] = int32_t(LeadingNumber(Cell(table, i, 1)));
            ++aces;
        }
        if (aces == 0) ORV_THROW("エースカードが未設定");
        for (int a = 0; a < aces; ++a) {
            bool inDeck = false;
            // Number and category must both match an entry of g_CpuDeck, so the deck has to be
            // loaded before this function is called.
            for (int e = 0; e < CPUDECK_CARD_LINES && g_CpuDeck[e].cardNo != 0; ++e)
                inDeck |= g_CpuDeck[e].cardNo == aceNo[a] && g_CpuDeck[e].category == aceCategory[a];
            if (!inDeck) {
                DebugPrintf("i: %d, cardNo: %d, category: %d\n", a, aceNo[a], aceCategory[a]);
                ORV_THROW("エースカードを含んでいない");
            }
        }
        const int factionLine = FindLine(table, kFactionLine);
        int mainFaction = -1;
        for (int f = 0; factionLine >= 0 && f < kFactionNum && mainFaction < 0; ++f)
            if (!strcmp(Cell(table, factionLine, 1), kFactionNames[f])) mainFaction = f;
        if (mainFaction < 0) ORV_THROW("メイン勢力が設定されていない");
        GlobalSetCurDeckIx(GlobalGetMainDeckIx());
        // Read after the main deck has been made the current one. The result may be -1 for a deck
        // without known cards, and it is passed on as it is.
        const int playerFaction = ChrSelMainFaction(GlobalGetCurDeck()->entry, DECK_ENTRY_NUM - 1);
        CpuBlSetSpParam(aceNo, aceCategory, mainFaction, playerFaction);
        return 1;
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
        return 0;
    }
}

int ChrSelLoadCPUDeck(int npc)
{
    try {
        char path[APP_MAX_PATH + 32];
        // Opponent 3 reads cpudeck03.dat.
        snprintf(path, sizeof path, "%sDAT\\cpudeck%02d.dat", g_szBasePath, npc);
        CCsvTool table;
        if (!table.LoadFromFile(path, DataKeyGet(), 1)) {
            DebugPrintf("%s\n", path);
            ORV_THROW("!csv.LoadFromFile");
        }
        int n = 0;
        // Each row gives number, category and copies. At most 40 rows are taken, so that the last
        // element stays free for the end entry.
        for (; n < CPUDECK_CARD_LINES && n < table.GetStringNum(); ++n) {
            const long no = LeadingNumber(Cell(table, n, 0));
            if (no == 0) break;
            g_CpuDeck[n] = DECKENTRY{uint16_t(no), uint16_t(LeadingNumber(Cell(table, n, 1))),
                                     uint16_t(LeadingNumber(Cell(table, n, 2)))};
        }
        // Zeroes the rest, which writes the end entry and removes the tail of a longer earlier
        // deck: after 13 rows, entries 13 to 40 are cleared.
        for (; n < CPUDECK_ENTRY_NUM; ++n) g_CpuDeck[n] = DECKENTRY{};
        ChrSelSetDeckSpParam(table);
        // Tells that the deck was read; the special parameters may still have been left cleared by
        // the call above.
        return 1;
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
        return 0;
    }
}

// Holds object ids, not pointers. Charaselect1stDspEff looks them up anew on each call, so an
// object that is gone is logged and skipped.
std::vector<int> g_ChrSelFadeList;

namespace {

const char kWorkTag[] = "TREM";
constexpr int32_t kNextTitle = 257, kNextIntermission = 260, kNextDeckChoice = 262;
constexpr int32_t kBattleTaskId = 259;
// Subtracted from the alpha once per frame: from 1.0 an overlay is at about 0.04 after 12 frames,
// and the 13th takes it below zero and hides it.
constexpr float kOverlayStep = 0.08f;

enum {
    kStepStart = 0,
    kStepFadeIn = 1,
    kStepOverlays = 2,
    kStepChoose = 3,
    kStepFadeOut = 4,
    kStepLeave = 5,
};

CBcbWin* Obj(int id) { return g_pDesktop ? g_pDesktop->GetObjByID(id) : nullptr; }

bool HasPrefix(const char* name, const char* prefix) { return !strncmp(name, prefix, strlen(prefix)); }

// Only records the choice and starts the way out. The next screen's task is created in kStepLeave,
// once the fade has ended.
void Leave(TASKDESC* task, int32_t next)
{
    if (auto* work = static_cast<CHRSELWORK*>(task->work)) work->next = next;
    task->progno = kStepFadeOut;
}

// Hides the icon that failed a check, with the check and its name, so that
// a broken icon never stands for a locked opponent.
void DropSmallButton(CBcbWin* button, const char* check)
{
    const char* name = button->GetFullName();
    char line[CBCWIN_NAME_SIZE * 2 + 96];
    snprintf(line, sizeof line, "ChrSelInvisibleCharaSmallBtn: %s: %s\n", check, name ? name : "");
    g_Log.Write(line);
    button->Show(false);
}

// The icon's checks (its seen flag and overlay): 1 when it stays shown.
int ShowSmallButton(CBcbWin* obj)
{
    // Game string 1 of an icon is the condition for showing it, game string 2 the decimal number
    // of its seen flag, and its child window the first-time overlay.
    auto* button = dynamic_cast<CBcbGrSButton*>(obj);
    if (!button) {
        DropSmallButton(obj, "!pBtn");
        return 0;
    }
    // A missing condition is an empty one: the icon is always shown.
    const char* condition = button->GetGameString(1);
    // A condition that does not hold is a normal result, not broken data, so the icon is hidden
    // and still counts as a success.
    if (condition && *condition && !ScriptJudgeString(condition)) {
        button->Show(false);
        return 1;
    }
    const char* seen = button->GetGameString(2);
    if (!seen) {
        DropSmallButton(obj, "!szTxt");
        return 0;
    }
    // strtoul would turn an empty string into flag 0, and the icon would then read and set a flag
    // that is not its own.
    if (!*seen) {
        DropSmallButton(obj, "!strlen(szTxt)");
        return 0;
    }
    auto* overlay = dynamic_cast<CBcbGrPanelDraw*>(button->Child());
    if (!overlay) {
        DropSmallButton(obj, "!pPanel");
        return 0;
    }
    button->Show(true);
    const uint32_t flag = uint32_t(strtoul(seen, nullptr, 10));
    const bool firstTime = !g_EvScript.CheckFlag(flag);
    overlay->Show(firstTime);
    if (firstTime) {
        overlay->SetAlpha(1.0f);
        g_ChrSelFadeList.push_back(overlay->GetId());
        // Set as soon as the icon is shown, so the next visit finds the flag and leaves the
        // overlay hidden.
        g_EvScript.SetScriptFlag(flag, 1);
    }
    return 1;
}

void ClickBigButton(TASKDESC* task, CBcbGrButton* button, const char* name, int code)
{
    if (code == BCBMSG_RCLICK) {
        button->Show(false);
        return;
    }
    if (code != BCBMSG_LCLICK) return;
    const int character = button->GetGameParam(0, -1);
    // Checked before Leave, so a portrait without a number leaves the task in the choosing step.
    if (character < 1) ORV_THROW("GameParam not set");
    Leave(task, kNextIntermission);
    if (auto* work = static_cast<CHRSELWORK*>(task->work)) work->character = character;
    DebugPrintf("push %s select chara %d\n", name, character);
    // Loaded at the click, so the CPU deck is ready well before kStepLeave creates the
    // intermission.
    ChrSelLoadCPUDeck(character);
}

// Only clicks count: the pointer resting on an icon reports itself every
// frame, and hiding the portraits for that would take them away at once.
void ClickSmallButton(CBcbGrButton* button, int code)
{
    if (code != BCBMSG_LCLICK && code != BCBMSG_RCLICK) return;
    // Hides the portraits before one is shown, so that the previous opponent's does not stay up. A
    // right click ends here and thus only closes the portrait.
    ChrSelInvisibleCharaBigBtn();
    if (code != BCBMSG_LCLICK) return;
    const int character = button->GetGameParam(0, -1);
    if (character < 1) ORV_THROW("GameParam not set");
    BCBWINLIST big;
    if (!ChrSelGetPrefixObj(big, CHRSEL_CHRSELBTNBIG_PREFIX)) ORV_THROW("!ChrSelGetPrefixObj CHRSEL_CHRSELBTNBIG_PREFIX");
    for (CBcbWin* obj : big)
        if (auto* portrait = dynamic_cast<CBcbGrButton*>(obj))
            if (portrait->GetGameParam(0, -1) == character) portrait->Show(true);
}

}  // namespace

TASKNODE* CharaSelectCreateTask()
{
    TASKDESC desc;
    TaskInitDesc(&desc);
    strcpy(desc.name, "CharaSelect");
    desc.id = CHARASELECT_TASK_ID;
    desc.priority = 15;
    desc.init = CharaSelectInitCB;
    desc.release = CharaSelectReleaseCB;
    desc.exec = CharaSelectExec;
    desc.draw = DesktopDrawTaskCB;
    return TaskCreate(&desc);
}

int CharaSelectInitCB(TASKDESC* task)
{
    // Must come before InitCharaSelectDFM, which fills the list with the overlays of this visit.
    g_ChrSelFadeList.clear();
    auto* work = static_cast<CHRSELWORK*>(g_Memory.Alloc(sizeof(CHRSELWORK), kWorkTag));
    if (work) *work = CHRSELWORK{-1, 0};
    task->work = work;
    InitCharaSelectDFM();
    SetTexDepthByVram32M();
    return kTaskKeep;
}

int CharaSelectReleaseCB(TASKDESC* task)
{
    g_ChrSelFadeList.clear();
    if (task->work) g_Memory.Free(task->work, kWorkTag);
    task->work = nullptr;
    ChrSelDelDFM();
    return kTaskKeep;
}

void ChrSelDelDFM() { DelDFM_Node(CHRSEL_ID_FORM); }

int CharaSelectExec(TASKDESC* task)
{
    try {
        // Sampled before the switch, so a step that starts a fade passes control to the next step,
        // and that one looks at the fade's state only on the following call.
        const bool fadeIdle = g_Fade.GetState() == FADE_IDLE;
        switch (task->progno) {
        case kStepStart:
            if (!fadeIdle) break;
            g_Fade.Start(FADE_IN, FADE_STEP_SCREEN);
            g_Fade.SetVeil(0, 0x80808080, 600, FADE_VEIL_ALL);
            g_AudioPlay.PlayTrack(CHARASELECT_MUSIC_TRACK, 0, 0, 1);
            task->progno = kStepFadeIn;
            break;
        case kStepFadeIn:
            if (fadeIdle) task->progno = kStepOverlays;
            break;
        case kStepOverlays:
            // Input waits until the overlays have faded; with an empty list this step takes a
            // single call.
            if (Charaselect1stDspEff()) task->progno = kStepChoose;
            break;
        case kStepChoose:
            if (g_pDesktop) ProcDesktopInput(g_pDesktop, 1, 1);
            break;
        case kStepFadeOut:
            g_Fade.Start(FADE_OUT, FADE_STEP_SCREEN);
            g_AudioPlay.Close();
            task->progno = kStepLeave;
            break;
        case kStepLeave: {
            if (!fadeIdle) break;
            const auto* work = static_cast<const CHRSELWORK*>(task->work);
            // Copied while the block exists. Without a block, or without a choice, next is -1 and
            // ends in the default case.
            const CHRSELWORK choice = work ? *work : CHRSELWORK{-1, 0};
            // Before the next screen, whose init takes the screen depth again.
            SetTexDepthByVram128M();
            ChrSelDelDFM();
            switch (choice.next) {
            case kNextTitle: MenuCreateTask(0); break;
            case kNextIntermission:
                InterMsnCreateTask(kBattleTaskId, choice.character);
                g_EvScript.SetSysFlag(EVFLAG_SYS_AFTER_BATTLE, 0);
                g_EvScript.SetSysFlag(EVFLAG_SYS_WIN, 0);
                break;
            case kNextDeckChoice: DeckSelectCreateTask(); break;
            default: DebugPrintf("next = %d\n", choice.next); ORV_THROW("unknown next screen");
            }
            return kTaskDelete;
        }
        default: DebugPrintf("progno = %d\n", task->progno); ORV_THROW("unknown mode");
        }
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
    }
    return kTaskKeep;
}

int InitCharaSelectDFM()
{
    try {
        if (!g_pDesktop || !LoadDFMFile("worldselect", ChrSelMsgCB, g_pDesktop)) ORV_THROW("load form error");
        // The ids must be assigned before the buttons are hidden, since ChrSelGetPrefixObj finds
        // the form by its id.
        if (!g_pDesktop->SetIdByCallBack(GetObjIdByName)) ORV_THROW("set id fail");
        ChrSelInvisibleCharaBigBtn();
        ChrSelInvisibleCharaSmallBtn();
        return 1;
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
        return 0;
    }
}

int ChrSelGetPrefixObj(BCBWINLIST& list, const char* prefix)
{
    list.clear();
    CBcbWin* form = Obj(CHRSEL_ID_FORM);
    if (!form || !form->AsForm() || !form->Child()) return 0;
    return form->Child()->EnumObjByCB(EnumPrefixObjOnFormCB, const_cast<char*>(prefix), &list);
}

int ChrSelInvisibleCharaBigBtn()
{
    BCBWINLIST big;
    if (!ChrSelGetPrefixObj(big, CHRSEL_CHRSELBTNBIG_PREFIX)) return 0;
    for (CBcbWin* obj : big) obj->Show(false);
    return 1;
}

int ChrSelInvisibleCharaSmallBtn()
{
    BCBWINLIST small;
    if (!ChrSelGetPrefixObj(small, CHRSEL_CHRSELBTNSMALL_PREFIX)) return 0;
    int ok = 1;
    // The compound operator still calls ShowSmallButton after an earlier icon has failed, so one
    // broken icon lowers the result without stopping the loop.
    for (CBcbWin* obj : small) ok &= ShowSmallButton(obj);
    return ok;
}

int Charaselect1stDspEff()
{
    bool visible = false;
    for (const int id : g_ChrSelFadeList) {
        auto* panel = dynamic_cast<CBcbGrPanelDraw*>(Obj(id));
        if (!panel) {
            DebugPrintf("%s:%s\n", __func__, "!pPanel");
            continue;
        }
        if (!panel->IsVisible()) continue;
        const float alpha = panel->GetAlpha() - kOverlayStep;
        if (alpha < 0.0f)
            panel->Show(false);
        else
            panel->SetAlpha(alpha);
        visible = visible || panel->IsVisible();
    }
    return visible ? 0 : 1;
}

void ChrSelMsgCB(CBcbWin* sender, int code)
{
    try {
        TASKNODE* node = TaskScan(CHARASELECT_TASK_ID);
        if (!node) ORV_THROW("can't scan task");
        if (!sender) return;
        TASKDESC* task = &node->desc;
        const int id = sender->GetId();
        // These two buttons are told apart by id; the opponents' buttons below are recognised by
        // the prefix of their names, with the form's name removed first.
        if (id == CHRSEL_ID_DECK || id == CHRSEL_ID_TOP) {
            if (code == BCBMSG_LCLICK) Leave(task, id == CHRSEL_ID_DECK ? kNextDeckChoice : kNextTitle);
            return;
        }
        char name[CBCWIN_NAME_SIZE * 2];
        if (!sender->GetNameRemoveFormName(name, sizeof name)) ORV_THROW("GetNameRemoveFormName");
        auto* button = dynamic_cast<CBcbGrButton*>(sender);
        if (!button) return;
        if (HasPrefix(name, CHRSEL_CHRSELBTNBIG_PREFIX))
            ClickBigButton(task, button, name, code);
        else if (HasPrefix(name, CHRSEL_CHRSELBTNSMALL_PREFIX))
            ClickSmallButton(button, code);
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
    }
}
