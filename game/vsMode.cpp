/*
 * Runs one match against the computer as a task whose step number, progno, decides what each frame
 * does. CreateVsMode starts the task and sets up both decks; VsModeInit builds the shared VSWORK
 * behind g_pVs, and VsModeRelease takes it down. VsModeExec sends steps below VSPROG_WIN to the
 * opening, those from there up to VSPROG_PLY to the ending, and the rest to the human's or the
 * computer's turn code. Window messages reach VsModeMsgCB, which can also move the step. The
 * computer's side is called through the table given to VsSetCpuProcs.
 */
#include "vsMode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "BcbDfmDesktop.h"
#include "EvScript.h"
#include "bcbLoader.h"
#include "boardAction.h"
#include "deckTask.h"
#include "formWindow.h"
#include "input.h"
#include "inter_msn.h"
#include "log.h"
#include "memory.h"
#include "music.h"
#include "objIdTable.h"
#include "plat_input.h"
#include "plydeck.h"
#include "random.h"
#include "sound.h"
#include "taskList.h"
#include "texture.h"

// Indexed [human][computer] and read from the human's side: each choice beats the next one,
// wrapping round. Human 2 against computer 0 gives VSRPS_FIRST, human 0 against computer 2 gives
// VSRPS_SECOND, and equal choices call for another round.
const int VsRpsTable[3][3] = {
    {VSRPS_AGAIN, VSRPS_FIRST, VSRPS_SECOND},
    {VSRPS_SECOND, VSRPS_AGAIN, VSRPS_FIRST},
    {VSRPS_FIRST, VSRPS_SECOND, VSRPS_AGAIN},
};

namespace {

const char kSpriteTag[] = "KORV";
// Zero ends the list. CreateVsMode loads and VsModeRelease releases by this same list, so
// kSoundWin and kSoundLose have to appear in it.
constexpr int kSoundList[] = {1, 2, 3, 5, 0};
constexpr int kSoundWin = 3, kSoundLose = 5;
constexpr int kMusicTrack = 53;
// The position in this array is the table row that SetRow looks up, so reordering the entries
// changes which picture is shown.
constexpr int kTexEntries[VS_TEXTBL_NUM] = {401, 195, 400, 211, 192, 359, 522, 275, 209};
constexpr uint32_t F_ALPHA_HIDE = SPRFLAG_ALPHA | DRAWFLAG_HIDE;
// Indexed by the VSSPR_ numbers, so both orders must change together. Every sprite starts hidden.
// The computer's three choices are flipped both ways and run from right to left (x 500, 340, 160),
// as if seen from across the table.
constexpr SPRLAYOUT kLayout[VS_SPRITE_NUM] = {
    {12, 335, 3652, 0, F_ALPHA_HIDE | SPRFLAG_TRANSFORM, 0.25f},
    {52, 345, 3652, 1, F_ALPHA_HIDE, 1.0f},
    {12, 335, 3652, 2, F_ALPHA_HIDE, 1.0f},
    {160, 360, 3650, 3, F_ALPHA_HIDE, 1.0f},
    {340, 360, 3650, 4, F_ALPHA_HIDE, 1.0f},
    {500, 360, 3650, 5, F_ALPHA_HIDE, 1.0f},
    {500, 80, 3650, 3, F_ALPHA_HIDE | SPRFLAG_FLIPX | SPRFLAG_FLIPY, 1.0f},
    {340, 80, 3650, 4, F_ALPHA_HIDE | SPRFLAG_FLIPX | SPRFLAG_FLIPY, 1.0f},
    {160, 80, 3650, 5, F_ALPHA_HIDE | SPRFLAG_FLIPX | SPRFLAG_FLIPY, 1.0f},
    {353, 244, 3650, 7, DRAWFLAG_HIDE, 1.0f},
    {353, 316, 3650, 8, DRAWFLAG_HIDE, 1.0f},
};
constexpr int kKeyCursorDx = 11, kKeyCursorDy = 26;
constexpr int kCursorW = 70, kCursorH = 100;
constexpr float kPi = 3.14159265358979f;
constexpr uint32_t kVeilColour = 0x80000000;
constexpr int kVeilPriority = 600;
constexpr RECT kCardGetRect = {100, 400, 700, 580};
constexpr int kGuideRps = 19, kGuideFirst = 20;
constexpr int kDealPairFrames = 15;  // one pair every second frame, a pause at each multiple
constexpr int kHandCloseFrames = 30;
constexpr int kObjForm = 392, kObjTest = 394, kObjCards = 395;
// Character select follows the intermission's event after a match.
constexpr int32_t kCharaSelectTaskId = 261;

VSWORK* g_pVs = nullptr;
VSCPUPROCS g_CpuProcs;

SPRITEDRAW& Spr(int i) { return g_pVs->pSprites[i]; }

void Show(int i, int shown)
{
    if (shown)
        Spr(i).flags &= ~DRAWFLAG_HIDE;
    else
        Spr(i).flags |= DRAWFLAG_HIDE;
}

void SetRow(int i, int row) { SprSetTexture(Spr(i), TexTblGetTex(g_pVs->texTbl, row)); }

// The result's two pictures, the computer's and the human's.
void ShowResult(int cpuRow, int humanRow)
{
    SetRow(VSSPR_RESULT_CPU, cpuRow);
    SetRow(VSSPR_RESULT_PLY, humanRow);
    Show(VSSPR_RESULT_CPU, 1);
    Show(VSSPR_RESULT_PLY, 1);
}

void Pulse(VSPULSE& p, SPRITEDRAW& s)
{
    if (++p.nTenths >= 10) {
        s.alpha = p.bRising ? 1.0f : 0.75f;
        p.nTenths = 0;
        p.bRising = !p.bRising;
        return;
    }
    const float progress = p.nTenths / 10.0f;
    s.alpha = p.bRising ? 0.75f + 0.25f * progress : 1.0f - 0.25f * progress;
}

// Takes a null input state as no press, so callers may pass InputDevGetState() straight in. The
// result is the matching bits, not necessarily 1.
int NewPress(const INPUTSTATE* in, uint16_t bits) { return in && (in->wPush & bits); }

// Right and bottom edges lie outside: left 100 with width 70 accepts x from 100 to 169.
int InRect(int x, int y, int left, int top, int w, int h) { return x >= left && x < left + w && y >= top && y < top + h; }

void DisableObject(int id)
{
    if (!g_pDesktop) return;
    if (CBcbWin* obj = g_pDesktop->GetObjByID(id)) obj->Enable(false);
}

void BattleFormMsg(CBcbWin*, int) {}

void LoadBattleForm()
{
    if (!g_pDesktop || !LoadDFMFile("battle", BattleFormMsg, g_pDesktop)) {
        DebugOutput("load battle fail\n");
        return;
    }
    // The form's objects get their ids here. DisableObject finds them by id, so the buttons can
    // only be disabled after this has run.
    if (!g_pDesktop->SetIdByCallBack(GetObjIdByName)) DebugOutput("SetIdByCallBack fail\n");
}

// ---------------------------------------------------------------------------
// Start steps
// ---------------------------------------------------------------------------

void RpsChoose(TASKDESC* task)
{
    VSWORK& w = *g_pVs;
    const INPUTSTATE* in = InputDevGetState();
    if (in && in->bKeyMode) {
        // The mouse branch leaves -1 when it points at nothing, so a switch to the keys starts at
        // the first choice.
        if (w.nSelect < 0) w.nSelect = 0;
        // Adding 2 modulo 3 is one step back without going negative: 0 goes to 2, and 2 goes to 1.
        if (NewPress(in, INPUT_UP | INPUT_LEFT | INPUT_WHEELUP))
            w.nSelect = (w.nSelect + 2) % 3;
        else if (NewPress(in, INPUT_DOWN | INPUT_RIGHT | INPUT_WHEELDOWN))
            w.nSelect = (w.nSelect + 1) % 3;
        int x = 0, y = 0;
        VsRpsChoicePos(w.nSelect, &x, &y);
        VsSetKeyCursor(1, x + kKeyCursorDx, y + kKeyCursorDy);
    } else {
        VsSetKeyCursor(0, 0, 0);
        // Recomputed each frame, so a click beside the pictures finds -1 and is ignored below.
        w.nSelect = in ? VsRpsHit(in->nX, in->nY) : -1;
    }
    if (!NewPress(in, INPUT_LCLICK) || w.nSelect < 0) return;
    VsSetKeyCursor(0, 0, 0);
    // Drawn only after the human has chosen, and anew for every repeated round.
    w.nCpuSelect = RandGetByte() % 3;
    task->progno = 5;
}

// Steps 10 to 16: queue the opening hands pair by pair, wait until all the cards have arrived,
// pause, then hand over to whoever goes first. Each step takes at least one frame, because only
// one case runs per call.
int DealPairs(TASKDESC* task)
{
    VSWORK& w = *g_pVs;
    switch (task->progno) {
    case 10:
        w.nCounter[0] = w.nCounter[1] = 0;
        // Step 13 waits for every flag to read 1, so the ones left by VsModeInit must be cleared
        // before the first card is queued.
        std::fill(std::begin(w.dwDeal), std::end(w.dwDeal), 0u);
        task->progno = 11;
        break;
    case 11: {
        const int k = w.nCounter[0]++;
        // Each card gets a flag of its own: pair k uses entries 2k and 2k+1, so pair 3 uses 6 and
        // 7. The addresses point into VSWORK, which therefore has to outlive the queued moves.
        ActQueueCardMove(ACT_DRAW, 0, 0, BL_FIRST_HAND, &w.dwDeal[2 * k]);
        ActQueueCardMove(ACT_DRAW, 1, 0, BL_FIRST_HAND, &w.dwDeal[2 * k + 1]);
        task->progno = w.nCounter[0] >= BL_FIRST_HAND ? 13 : 12;
        break;
    }
    case 12:
        // Normally goes back to step 11 at once. When the count reaches a multiple of 15 the step
        // stays one frame longer, and the next count, 16 for example, lets the deal go on.
        if (++w.nCounter[1] % kDealPairFrames) task->progno = 11;
        break;
    case 13:
        if (std::all_of(std::begin(w.dwDeal), std::end(w.dwDeal), [](uint32_t d) { return d == 1; }))
            task->progno = 14;
        break;
    case 14:
        // The same counter paced the pairs, so it is reset before it times the pause.
        w.nCounter[1] = 0;
        task->progno = 15;
        break;
    case 15:
        if (++w.nCounter[1] >= kHandCloseFrames) {
            SetActHandOpen(2, 0, 0);
            task->progno = 16;
        }
        break;
    // A drawn round never gets this far, since step 6 sends it back to step 3; anything but
    // VSRPS_FIRST therefore means that the computer begins.
    case 16: task->progno = w.nOutcome == VSRPS_FIRST ? VSPROG_PLY : VSPROG_CPU; break;
    }
    return kTaskKeep;
}

// Steps 0 to 6 are handled here, and any other step below VSPROG_WIN goes to DealPairs. Steps 3 to
// 6 form a loop that repeats until the choice has a winner.
int StartStep(TASKDESC* task)
{
    VSWORK& w = *g_pVs;
    switch (task->progno) {
    case 0:
        // Waits for a fade still running from the screen before, so that the fade-in does not cut
        // it short.
        if (g_Fade.GetState() == FADE_IDLE) {
            g_Fade.Start(FADE_IN, FADE_STEP_SCREEN);
            task->progno = 1;
        }
        break;
    case 1:
        ActQueueDeal();
        task->progno = 2;
        break;
    case 2:
        if (DeckIsDealFinished()) task->progno = 3;
        break;
    case 3:
        FormSetGuide(kGuideRps);
        VsRpsBegin();
        task->progno = 4;
        break;
    case 4: RpsChoose(task); break;
    case 5:
        VsRpsResult();
        // The outcome is added to the first guide number, so the guides must stay in the order of
        // the VSRPS_ values.
        FormSetGuide(kGuideFirst + w.nOutcome);
        task->progno = 6;
        break;
    case 6:
        if (!NewPress(InputDevGetState(), INPUT_LCLICK)) break;
        FormSetGuide(0);
        if (w.nOutcome == VSRPS_AGAIN) {
            // Step 3 calls VsRpsBegin, which brings the dimmed pictures back to full alpha and
            // clears the human's choice.
            task->progno = 3;
            break;
        }
        // Covers both sides at once, which relies on the computer's three sprites following
        // directly after the human's three.
        for (int i = 0; i < 6; ++i) Show(VSSPR_RPS + i, 0);
        task->progno = VSPROG_DEAL;
        break;
    default: return DealPairs(task);
    }
    return kTaskKeep;
}

// ---------------------------------------------------------------------------
// End steps
// ---------------------------------------------------------------------------

// One window's worth of the cards won: each raises its owned count (at most
// VS_OWNCARD_MAX). An index that names no card is logged and skipped.
void CardGetPage()
{
    VSWORK& w = *g_pVs;
    uint8_t* const own = GlobalGetOwnCardTbl();
    const int cardNum = GlobalGetCardNum();
    size_t len = 0;
    w.szCardGet[0] = 0;
    for (int shown = 0; shown < VS_CARDGET_PAGE && w.nCardGetPos < CARDGET_LIST_NUM;) {
        const int ix = w.cardGet[w.nCardGetPos];
        if (ix < 0) break;
        // Moved on before the index is checked, so a bad entry is passed over once and cannot hold
        // up the loop.
        ++w.nCardGetPos;
        const CARDDATA* card = ix < cardNum ? GlobalGetCardByIx(uint32_t(ix)) : nullptr;
        if (!card) {
            DebugPrintf("カード入手処理でエラー%d\n", ix);
            continue;
        }
        if (own && uint32_t(ix) < OWNCARD_TABLE_SIZE && own[ix] < VS_OWNCARD_MAX) ++own[ix];
        // A category outside 0 to 2 falls back to the first prefix, which keeps the lookup inside
        // the table.
        const char* prefix = CardGetCategoryPrefix[card->category < 3 ? card->category : 0];
        const int n = snprintf(w.szCardGet + len, sizeof(w.szCardGet) - len, "%s%s%03d　%sを手に入れた！",
                               shown ? "$n" : "", prefix, card->cardNo, card->name);
        // snprintf returns the full length wanted, even when the text was cut. A line that does
        // not fit is removed whole, so the window never shows half a name or a split multibyte
        // character.
        if (n < 0 || len + size_t(n) >= sizeof(w.szCardGet)) {
            w.szCardGet[len] = 0;
            break;
        }
        len += size_t(n);
        ++shown;
    }
    w.pWindow = FormCreate(FORMTYPE_PAGE, kCardGetRect.left, kCardGetRect.top, kCardGetRect.right, kCardGetRect.bottom,
                           FORM_BACK_COLOR, w.szCardGet, VSMODE_TASK_ID);
}

// The list ends at the first negative entry or at CARDGET_LIST_NUM, whichever comes first; the
// length is tested first so that the read stays in bounds.
int MoreCardsWon()
{
    const VSWORK& w = *g_pVs;
    return w.nCardGetPos < CARDGET_LIST_NUM && w.cardGet[w.nCardGetPos] >= 0;
}

// Each result has its own entry step, and all three meet at VSPROG_WAIT. A win first goes through
// 901 to 904, where 901 to 903 repeat for each page of cards won.
int EndStep(TASKDESC* task)
{
    VSWORK& w = *g_pVs;
    switch (task->progno) {
    case VSPROG_WIN:
        g_SoundMng.PlaySE(kSoundWin);
        // Filled with -1 first, so that entries CardGetGetList leaves alone mark the end of the
        // list.
        std::fill(std::begin(w.cardGet), std::end(w.cardGet), -1);
        CardGetGetList(0, w.cardGet);
        w.nCardGetPos = 0;
        // The veil goes over the loser's half: the upper one for the computer here, the lower one
        // for the human in VSPROG_LOSE.
        g_Fade.SetVeil(1, kVeilColour, kVeilPriority, FADE_VEIL_UPPER);
        ShowResult(VS_ROW_LOSER, VS_ROW_WINNER);
        task->progno = 901;
        break;
    case 901:
        if (!MoreCardsWon()) {
            task->progno = 903;
            break;
        }
        CardGetPage();
        task->progno = 902;
        break;
    // Nothing to do while the window is open; VsModeMsgCB moves on to 903 when it closes.
    case 902: break;
    case 903:
        if (MoreCardsWon()) {
            task->progno = 901;
            break;
        }
        // Saved once after the last page, not per page, and skipped when the list was empty.
        if (w.nCardGetPos > 0) SaveData();
        task->progno = 904;
        break;
    case 904:
        g_EvScript.SetSysFlag(EVFLAG_SYS_WIN, 1);
        task->progno = VSPROG_WAIT;
        break;
    case VSPROG_LOSE:
        g_SoundMng.PlaySE(kSoundLose);
        g_Fade.SetVeil(1, kVeilColour, kVeilPriority, FADE_VEIL_LOWER);
        ShowResult(VS_ROW_WINNER, VS_ROW_LOSER);
        task->progno = VSPROG_WAIT;
        break;
    case VSPROG_DRAW:
        ShowResult(VS_ROW_DRAWN, VS_ROW_DRAWN);
        task->progno = VSPROG_WAIT;
        break;
    case VSPROG_WAIT:
        if (NewPress(InputDevGetState(), INPUT_LCLICK)) task->progno = VSPROG_LEAVE;
        break;
    case VSPROG_LEAVE:
        g_Fade.m_dwFlags = 0;
        g_Fade.Start(FADE_OUT, FADE_STEP_SCREEN);
        task->progno = VSPROG_END;
        break;
    case VSPROG_END:
        // The next screen is only created once the fade-out has finished; until then this step
        // repeats.
        if (g_Fade.GetState() != FADE_IDLE) break;
        g_Fade.SetVeil(0, kVeilColour, kVeilPriority, FADE_VEIL_ALL);
        InterMsnCreateTask(kCharaSelectTaskId, IntmGetNpcNo());
        g_EvScript.SetSysFlag(EVFLAG_SYS_AFTER_BATTLE, 1);
        return kTaskDeleteEndPass;
    default:
        g_Log.Write("VsMode: no step ");
        g_Log.WriteNum(task->progno);
        g_Log.Write("\n");
        break;
    }
    return kTaskKeep;
}

}  // namespace

// ---------------------------------------------------------------------------
// The CPU's table
// ---------------------------------------------------------------------------

void VsSetCpuProcs(const VSCPUPROCS& procs)
{
    g_CpuProcs = procs;
    // The reaction procedure is handed to the board directly and has no wrapper here, so replacing
    // the table must go through this function to keep both in step.
    BlSetReactionProc(procs.pfnReaction);
}

const VSCPUPROCS& VsGetCpuProcs() { return g_CpuProcs; }

int VsCpuTurn(TASKDESC* task) { return g_CpuProcs.pfnTurn ? g_CpuProcs.pfnTurn(task) : 0; }

// Answers whether the query was taken. Without a procedure it is 0 and the answer stays untouched,
// so VsModeMsgCB goes on to its own check.
int VsCpuGuardQuery(TASKDESC* task, int code, ActBattleBlock* block, int argument, int32_t* answer)
{
    return g_CpuProcs.pfnGuardQuery ? g_CpuProcs.pfnGuardQuery(task, code, block, argument, answer) : 0;
}

int VsCpuPlanGuards(int cpu, const char* label)
{
    return g_CpuProcs.pfnPlanGuards ? g_CpuProcs.pfnPlanGuards(cpu, label) : 0;
}

void VsCpuReactionInit1Turn()
{
    if (g_CpuProcs.pfnReactionInit1Turn) g_CpuProcs.pfnReactionInit1Turn();
}

int VsCpuSetFace(int npc, int face) { return g_CpuProcs.pfnSetFace ? g_CpuProcs.pfnSetFace(npc, face) : 0; }

// ---------------------------------------------------------------------------
// The task
// ---------------------------------------------------------------------------

VSWORK* VsGetWork() { return g_pVs; }

TASKNODE* CreateVsMode(const DECKENTRY* human, const DECKENTRY* cpu, int humanEntries, int cpuEntries)
{
    if (g_pVs) {
        g_Log.Write("CreateVsMode: a match runs already\n");
        return nullptr;
    }
    struct {
        const DECKENTRY* list[2];
        int entries[2];
    } decks = {{human, cpu}, {humanEntries, cpuEntries}};
    PlatInputSnapshot keys = {};
    PlatInputRead(keys);
    // Ctrl swaps the decks, and Shift then gives both sides the human's list. The order matters:
    // with both keys held, both sides play the list passed in as the computer's.
    if (keys.keys[PLATKEY_CTRL]) decks = {{cpu, human}, {cpuEntries, humanEntries}};
    if (keys.keys[PLATKEY_SHIFT]) {
        decks.list[1] = decks.list[0];
        decks.entries[1] = decks.entries[0];
    }

    TASKDESC desc;
    TaskInitDesc(&desc);
    strcpy(desc.name, "VsMode");
    desc.id = VSMODE_TASK_ID;
    desc.priority = VSMODE_TASK_PRIORITY;
    desc.init = VsModeInit;
    desc.release = VsModeRelease;
    desc.exec = VsModeExec;
    desc.draw = VsModeDraw;
    desc.message = VsModeMsgCB;
    TASKNODE* node = TaskCreate(&desc);
    if (!node) return nullptr;

    BlSetupDeck(0, decks.list[0], 1, decks.entries[0]);
    BlSetupDeck(1, decks.list[1], 1, decks.entries[1]);
    g_AudioPlay.PlayTrack(kMusicTrack, 0, 0, 1);
    LoadBattleForm();
    VsDisableTestBtn();
    VsCpuSetFace(-1, 1);
    SoundLoadSEList(kSoundList);
    VsDisableCardsBtn();
    return node;
}

int VsModeInit(TASKDESC*)
{
    // There is one VSWORK at a time, and g_pVs is set only once the sprites are allocated, so a
    // failed start leaves no half-built work behind.
    if (g_pVs) return kTaskDelete;
    auto* w = new VSWORK{};
    w->pSprites = static_cast<SPRITEDRAW*>(g_Memory.Alloc(sizeof(SPRITEDRAW) * VS_SPRITE_NUM, kSpriteTag));
    if (!w->pSprites) {
        delete w;
        return kTaskDelete;
    }
    g_pVs = w;
    for (int i = 0; i < VS_TEXTBL_NUM; ++i) w->texTbl[i] = TEXTBL{kTexEntries[i], nullptr, nullptr, 0};
    // The entry of -1 closes the table, so texTbl needs one place more than VS_TEXTBL_NUM.
    w->texTbl[VS_TEXTBL_NUM] = TEXTBL{-1, nullptr, nullptr, 0};
    TexTblLoad(w->texTbl);
    std::fill_n(w->pSprites, VS_SPRITE_NUM, SPRITEDRAW{});
    for (int i = 0; i < VS_SPRITE_NUM; ++i) w->pSprites[i].alpha = 1.0f;
    // Comes after TexTblLoad, because the sprites are set up from the loaded table.
    TexTblSetupSpr(w->texTbl, kLayout, w->pSprites, VS_SPRITE_NUM);
    w->nSelect = -1;
    w->nCpuSelect = -1;
    w->nOutcome = VSRPS_AGAIN;
    std::fill(std::begin(w->cardGet), std::end(w->cardGet), -1);
    std::fill(std::begin(w->dwDeal), std::end(w->dwDeal), 1u);
    for (VSPULSE& p : w->pulse) p = VSPULSE{0, 10};
    ActResetDoneFlags();
    if (!DeckTaskCreate(1)) g_Log.Write("VsMode: the board task did not start\n");
    // Reads the current links and changes only one, so the others keep their values. VsModeRelease
    // puts that one back to its default in the same way.
    BLBOARDLINKS links = BlGetBoardLinks();
    links.pfnHoldChanged = VsDisableCardsBtn;
    BlSetBoardLinks(links);
    return kTaskKeep;
}

int VsModeRelease(TASKDESC*)
{
    if (!g_pVs) return 0;
    VSWORK& w = *g_pVs;
    SoundReleaseSEList(kSoundList);
    // The next screen may have started its own music already.
    if (g_AudioPlay.GetTrack() == kMusicTrack) g_AudioPlay.Close();
    DelDFM_Node(kObjForm);
    FormDestroyListed(w.pWindow);
    // The board task goes before the decks, textures and work that are freed further down.
    DeckTaskDelete();
    BLBOARDLINKS links = BlGetBoardLinks();
    links.pfnHoldChanged = BlDefaultBoardLinks().pfnHoldChanged;
    BlSetBoardLinks(links);
    FormSetGuide(0);
    g_Fade.SetVeil(0, kVeilColour, kVeilPriority, FADE_VEIL_ALL);
    g_Memory.Free(w.pSprites, kSpriteTag);
    BlReleaseDeck(1);
    BlReleaseDeck(0);
    TexTblRelease(w.texTbl);
    delete g_pVs;
    g_pVs = nullptr;
    return 0;
}

int VsModeExec(TASKDESC* task)
{
    if (!g_pVs) return kTaskDelete;
    VSWORK& w = *g_pVs;
    // Both cursors pulse in every step, shown or not, so they do not start afresh when they
    // appear.
    Pulse(w.pulse[0], Spr(VSSPR_CARD_CURSOR));
    Pulse(w.pulse[1], Spr(VSSPR_KEY_CURSOR));
    // The Form task runs first: a step a window's message set this frame
    // must not take the press that chose it.
    if (w.bStepByMsg) {
        w.bStepByMsg = 0;
        return kTaskKeep;
    }
    // The tests rely on the order VSPROG_WIN, VSPROG_PLY, VSPROG_CPU; a new step number must fall
    // inside the range of the code that handles it.
    if (task->progno < VSPROG_WIN) return StartStep(task);
    if (task->progno < VSPROG_PLY) return EndStep(task);
    if (task->progno >= VSPROG_CPU) return VsCpuTurn(task);
    return PlyTurnProc(task);
}

int VsModeDraw(TASKDESC*)
{
    if (!g_pVs) return kTaskKeep;
    // Hidden sprites are left out of the draw list here, so Show is all it takes to turn a sprite
    // on or off.
    for (int i = 0; i < VS_SPRITE_NUM; ++i)
        if (!(g_pVs->pSprites[i].flags & DRAWFLAG_HIDE)) DrawListPushSprite(&g_pVs->pSprites[i]);
    if (g_pDesktop) {
        PreDrawDesktop(g_pDesktop);
        g_pDesktop->Draw();
    }
    return kTaskKeep;
}

int VsModeMsgCB(TASKDESC* task, int32_t code, void* object, int32_t argument)
{
    if (!g_pVs) return 0;
    // Compared at the end, so a step changed by any of the handlers below sets bStepByMsg and
    // makes VsModeExec sit out one frame.
    const uint16_t before = task->progno;
    int32_t answer = 0;
    int taken = PlyMsgCB(task, code, object, argument, &answer);
    // The player's code is asked first, then the computer's, and the first to take the message
    // ends the search. The object is cast whatever the message is, so a handler has to check the
    // code before reading it as a block.
    if (!taken) taken = VsCpuGuardQuery(task, code, static_cast<ActBattleBlock*>(object), argument, &answer);
    if (!taken && task->progno == 902 && code == FORM_MSG_CLOSE) {
        // Cleared because the window closes with this answer; VsModeRelease would otherwise pass
        // on a stale pointer.
        g_pVs->pWindow = nullptr;
        task->progno = 903;
        answer = FORM_ANSWER_CLOSE;
    }
    if (task->progno != before) g_pVs->bStepByMsg = 1;
    return answer;
}

// ---------------------------------------------------------------------------
// Who goes first
// ---------------------------------------------------------------------------

void VsRpsBegin()
{
    if (!g_pVs) return;
    g_pVs->nSelect = -1;
    for (int i = 0; i < 6; ++i) {
        Show(VSSPR_RPS + i, 1);
        Spr(VSSPR_RPS + i).alpha = 1.0f;
    }
}

void VsRpsChoicePos(int choice, int* x, int* y)
{
    // Read from the layout, not from the sprites, so it also works when no match runs. A choice
    // outside 0 to 2 is clamped to the nearest one.
    const SPRLAYOUT& row = kLayout[VSSPR_RPS + std::clamp(choice, 0, 2)];
    if (x) *x = row.x;
    if (y) *y = row.y;
}

int VsRpsHit(int x, int y)
{
    if (!g_pVs) return -1;
    for (int i = 0; i < 3; ++i) {
        const SPRITEDRAW& s = Spr(VSSPR_RPS + i);
        // The size comes from the sprite's source rectangle, so the clickable area follows the
        // picture.
        if (InRect(x, y, s.x, s.y, s.rcSize.right - s.rcSize.left, s.rcSize.bottom - s.rcSize.top)) return i;
    }
    return -1;
}

void VsRpsResult()
{
    if (!g_pVs) return;
    VSWORK& w = *g_pVs;
    // Clamped so that a choice of -1 counts as 0 and cannot index outside VsRpsTable.
    const int human = std::clamp(w.nSelect, 0, 2), cpu = std::clamp(w.nCpuSelect, 0, 2);
    for (int i = 0; i < 3; ++i) {
        Spr(VSSPR_RPS + i).alpha = i == human ? 1.0f : 0.5f;
        Spr(VSSPR_CPU_RPS + i).alpha = i == cpu ? 1.0f : 0.5f;
    }
    w.nOutcome = VsRpsTable[human][cpu];
}

// ---------------------------------------------------------------------------
// Cursors and buttons
// ---------------------------------------------------------------------------

void VsSetCardCursor(int show, int x, int y)
{
    if (!g_pVs) return;
    // The position is stored even when the cursor is being hidden, and VsCardCursorClick tests
    // against it without looking at the hide flag.
    Spr(VSSPR_CARD_CURSOR).x = x;
    Spr(VSSPR_CARD_CURSOR).y = y;
    Show(VSSPR_CARD_CURSOR, show);
}

void VsTurnCardCursor(int turned)
{
    // Three quarters of a full turn, for a card lying sideways.
    if (g_pVs) Spr(VSSPR_CARD_CURSOR).rotZ = turned ? 3 * kPi / 2 : 0.0f;
}

int VsCardCursorClick(const INPUTSTATE* in)
{
    if (!g_pVs || !in) return 0;
    const SPRITEDRAW& s = Spr(VSSPR_CARD_CURSOR);
    // Tests only the pointer's position; whether a button was pressed is left to the caller.
    return InRect(in->nX, in->nY, s.x, s.y, kCursorW, kCursorH);
}

int VsCardCursorClickTurned(const INPUTSTATE* in)
{
    if (!in) return 0;
    const DECKPOS dust = DeckGetAreaPos(0, BL_AREA_DUST);
    // Width and height change places for the sideways card, giving 100 by 70. The corner is that
    // of the human's BL_AREA_DUST and not the sprite's own position.
    return InRect(in->nX, in->nY, dust.x, dust.y, kCursorH, kCursorW);
}

void VsSetKeyCursor(int show, int x, int y)
{
    if (!g_pVs) return;
    Spr(VSSPR_KEY_CURSOR).x = x;
    Spr(VSSPR_KEY_CURSOR).y = y;
    Show(VSSPR_KEY_CURSOR, show);
}

// The argument is ignored. It is there to fit pfnHoldChanged, so the button is disabled again at
// every such call, whatever the value.
void VsDisableCardsBtn(int) { DisableObject(kObjCards); }
void VsDisableTestBtn(int) { DisableObject(kObjTest); }
