/*
 * Plays a talk event between two screens as a state machine kept in the task's progno. Init loads
 * the form and the event script; the exec callback then fades in, shows the place name, runs the
 * script to its next message, waits for a click, and finally fades out and creates the next task.
 * The click step is not left by the exec switch but by IntmMsgCB, which runs the script on and
 * sends the machine back to the wait step. A failure in setup or in the script sets a flag or the
 * fade-out step, so the game still reaches the next screen.
 */
#include "inter_msn.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "BcbDfmDesktop.h"
#include "EvScript.h"
#include "Gloabel.h"
#include "app.h"
#include "bcbDrawObj.h"
#include "bcbGameObj.h"
#include "bcbLoader.h"
#include "chr_select.h"
#include "cpuBlThink.h"
#include "deck_select.h"
#include "drawList.h"
#include "input.h"
#include "log.h"
#include "memory.h"
#include "music.h"
#include "objIdTable.h"
#include "plat_file.h"
#include "staffDsp.h"
#include "taskList.h"
#include "vsMode.h"

int32_t g_iIntmNpcNo = 0;
int32_t g_iIntmNextTaskID = 0;
int32_t g_iIntmStoryEndAtStart = 0;
char g_szIntmMes[INTERMSN_MES_SIZE] = {};

namespace {

const char kWorkTag[] = "TREM";
const char kSkipMes[] = "@SKIPMSG@";
const char kAnimPrefix[] = "ANM_efc";
constexpr int32_t kBattleTaskId = 259;
constexpr int32_t kCharaSelectTaskId = 261;
constexpr int kBannerHoldFrames = 37;
constexpr float kPatternStep = 0.2f;
constexpr uint32_t kBalloonFill = 0xDA000000;
constexpr int kBalloonZ = 690;
constexpr int kCardInset = 8;

// A single frame counter for the banner, owned from init to release.
int32_t* g_pIntmWork = nullptr;
// The event could not be loaded, started or run on: the screen ends it.
bool g_bIntmBroken = false;

// Null when the desktop is gone, the id is not found or the object is of another class, so callers
// have to check the result.
CBcbChrMsgForm* Balloon()
{
    return g_pDesktop ? dynamic_cast<CBcbChrMsgForm*>(g_pDesktop->GetObjByID(CHRMSG_ID_FORM)) : nullptr;
}

CBcbGrPanelDraw* Panel(int id)
{
    return g_pDesktop ? dynamic_cast<CBcbGrPanelDraw*>(g_pDesktop->GetObjByID(id)) : nullptr;
}

// Without the balloon the screen still goes on to its end.
void SetBalloonText(const char* text)
{
    if (CBcbChrMsgForm* balloon = Balloon())
        balloon->SetText(text);
    else
        DebugPrintf("%s:%s\n", __func__, "!pMsgForm");
}

// Written once per failure, with the cell the script stopped at.
void LogScriptFailure(const char* what)
{
    char line[512];
    snprintf(line, sizeof line, "InterMsn: %s: %s (line %d, column %d)\n", what, g_EvScript.GetLastError().c_str(),
             g_EvScript.GetErrorLine() + 1, g_EvScript.GetErrorColumn() + 1);
    g_Log.Write(line);
}

// As at the event's end, without saving what a broken event set; what is
// logged unless it was when the event broke.
void EndBrokenEvent(TASKDESC* task, const char* what)
{
    if (what) LogScriptFailure(what);
    g_bIntmBroken = true;
    for (uint32_t n = 0; n < EVFLAG_SCRIPT_AREA; n++) g_EvScript.SetSysFlag(n, 0);
    g_EvsTalk.EndEvent();
    g_EvsTalk.ReleaseSound();
    IntmEndPlaceName();
    task->progno = INTMPROG_FADE_OUT;
}

// Runs the event to its next stop; answers false when the screen must leave
// (the event ended or broke), with the step set for it.
bool RunEvent(TASKDESC* task)
{
    // On a false answer progno is already INTMPROG_FADE_OUT in both cases; a caller that wrote
    // another step afterwards would lose the way out.
    if (!g_EvScript.Execute()) {
        EndBrokenEvent(task, "ev exec fail");
        return false;
    }
    if (g_EvScript.IsEnded()) {
        task->progno = INTMPROG_FADE_OUT;
        return false;
    }
    return true;
}

const char* CursorMessage()
{
    // The cell under the script's cursor names the message, and GetMesText turns that into the
    // text. The result can be null, which the message step treats as a broken event.
    return g_EvScript.GetMesText(g_EvScript.GetCellStr(g_EvScript.GetCursorLine(), g_EvScript.GetCursorColumn()));
}

void StartNext()
{
    // A flag that differs from its value at the start step means this event changed it: the staff
    // display then replaces the requested task. If it was already set at the start, the requested
    // task follows as usual.
    if (g_EvScript.CheckFlag(EVFLAG_STORY_END) != g_iIntmStoryEndAtStart) {
        CreateStaffDsp();
        return;
    }
    switch (g_iIntmNextTaskID) {
    case kBattleTaskId:
        // The main deck has to become the current one first, because the battle below is created
        // from GlobalGetCurDeck().
        GlobalSetCurDeckIx(GlobalGetMainDeckIx());
        CpuBlReactionInit1Game();
        CreateVsMode(GlobalGetCurDeck()->entry, g_CpuDeck);
        break;
    case kCharaSelectTaskId: CharaSelectCreateTask(); break;
    default:
        DebugPrintf("id = %d\n", g_iIntmNextTaskID);
        ORV_THROW("unknown task id");
    }
}

}  // namespace

TASKNODE* InterMsnCreateTask(int32_t nextTaskId, int32_t npcNo)
{
    // Stored before TaskCreate, since init builds the banner's file name and the script's start
    // key from it. The next task's id is not read until the leave step, so it can be set
    // afterwards.
    g_iIntmNpcNo = npcNo;
    TASKDESC desc;
    TaskInitDesc(&desc);
    strcpy(desc.name, "InterMsn");
    desc.id = INTERMSN_TASK_ID;
    desc.priority = INTERMSN_TASK_PRIORITY;
    desc.init = InterMsnInitCB;
    desc.release = InterMsnReleaseCB;
    desc.exec = InterMsnExec;
    desc.draw = DesktopDrawTaskCB;
    desc.message = InterMsnTaskMsgCB;
    TASKNODE* node = TaskCreate(&desc);
    g_iIntmNextTaskID = nextTaskId;
    return node;
}

int IntmGetNpcNo() { return g_iIntmNpcNo; }

// Answers kTaskKeep even when the form or script fails to load: the failure travels in
// g_bIntmBroken, and the exec step acts on it. The flag must therefore be cleared before
// InitInterMissionDFM runs.
int InterMsnInitCB(TASKDESC*)
{
    g_pIntmWork = static_cast<int32_t*>(g_Memory.Alloc(sizeof(int32_t), kWorkTag));
    if (g_pIntmWork) *g_pIntmWork = 0;
    g_bIntmBroken = false;
    SetTexDepthByVram32M();
    InitInterMissionDFM();
    return kTaskKeep;
}

int InterMsnReleaseCB(TASKDESC*)
{
    // A screen taken off mid-event (the program closing) leaves no speaker
    // or fade behind for the next one.
    g_EvsTalk.EndEvent();
    g_bEvsFadeBusy = 0;
    if (g_pIntmWork) g_Memory.Free(g_pIntmWork, kWorkTag);
    g_pIntmWork = nullptr;
    // At a normal end the leave step has already done this before creating the next screen; here
    // it also covers a task taken off earlier.
    IntmDelDFM();
    return kTaskKeep;
}

// Answers 5 to every message, the value a form window asking its owner takes as leave to close.
int InterMsnTaskMsgCB(TASKDESC*, int32_t, void*, int32_t) { return 5; }

// Gives -1 while no counter is allocated, which tells that state apart from a banner that has not
// been held for a frame yet.
int IntmBannerFrames() { return g_pIntmWork ? *g_pIntmWork : -1; }

int InitInterMissionDFM()
{
    try {
        if (!g_pDesktop || !LoadDFMFile("talk2", IntmMsgCB, g_pDesktop)) ORV_THROW("load form error");
        // Assigns the ids from the object names, so it has to come before the GetObjByID lookups
        // that follow.
        if (!g_pDesktop->SetIdByCallBack(GetObjIdByName)) ORV_THROW("set id fail");
        InvisibleAllCharacter();
        // The label on the form only marks the place: its client rectangle becomes the balloon's
        // position and size further down.
        RECT talk = {};
        CBcbWin* label = g_pDesktop->GetObjByID(INTM_ID_TALK_LABEL);
        if (!label || !label->GetClientRect(&talk)) ORV_THROW("!pLabel->GetClientRect");
        if (!IntmSetupPlaceName()) ORV_THROW("!IntmSetupPlaceName");
        char path[APP_MAX_PATH + 32];
        snprintf(path, sizeof path, "%sdat\\event.csv", g_szBasePath);
        if (!g_EvScript.LoadFromFile(path, 1)) {
            LogScriptFailure("script load error");
            ORV_THROW("script load error");
        }
        char number[16];
        // Padded to three digits: character 7 starts the event "007", and the same number picks
        // "chimei007.bmp" and the "ANM_efc007" animations.
        snprintf(number, sizeof number, "%03d", g_iIntmNpcNo);
        if (!g_EvScript.StartNPC(number)) {
            LogScriptFailure("start npc fail");
            ORV_THROW("start npc fail");
        }
        CBcbChrMsgForm* balloon = Balloon();
        if (!balloon) ORV_THROW("!pMsgForm");
        balloon->ResetTextPos();
        balloon->SetFontType(1);
        balloon->SetMsgCB(IntmMsgCB);
        balloon->SetFramePrefix("blu");
        balloon->m_dwFillColor = kBalloonFill;
        balloon->SetTextColor(255, 255, 255);
        balloon->SetWindowPos(talk.left, talk.top, talk.right - talk.left, talk.bottom - talk.top);
        g_pDesktop->SetTopForm(balloon);
        balloon->Show(false);
        balloon->SetZ(kBalloonZ);
        CBcbWin* card = g_pDesktop->GetObjByID(CHRMSG_ID_ANIM);
        if (!card) ORV_THROW("!pBcbWin");
        // Puts the card into the balloon's lower right corner, 8 pixels from both edges: a balloon
        // 400 wide and a card 100 wide give x = 400 - 100 - 8 = 292.
        card->SetWindowPos(balloon->GetWidth() - card->GetWidth() - kCardInset,
                           balloon->GetHeight() - card->GetHeight() - kCardInset, card->GetWidth(), card->GetHeight());
        card->Show(true);
        card->Enable(false);
        return 1;
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
        // A screen that cannot tell its event ends it and goes on.
        g_bIntmBroken = true;
        return 0;
    }
}

int IntmSetupPlaceName()
{
    try {
        CBcbGrPanelDraw* panel = Panel(INTM_ID_PLACENAME);
        if (!panel) ORV_THROW("!pPanel");
        char name[32];
        snprintf(name, sizeof name, "chimei%03d.bmp", g_iIntmNpcNo);
        if (!panel->ChangeTexture(name)) ORV_THROW("!ChangeTexture");
        return 1;
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
        return 0;
    }
}

// Several steps call this because the talk can be reached with or without the banner. It stops at
// the first panel it cannot find, leaving the ones after it as they were.
int IntmEndPlaceName()
{
    try {
        for (int id : {INTM_ID_PLACENAME, INTM_ID_PATTERN, INTM_ID_LINEPATTERN}) {
            CBcbGrPanelDraw* panel = Panel(id);
            if (!panel) {
                DebugPrintf("%d\n", id);
                ORV_THROW("!FORM2_PNL_PLACENAME");
            }
            panel->Show(false);
        }
        return 1;
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
        return 0;
    }
}

// Collects the form's objects for this character's prefix and loads their textures now, ahead of
// the event. A collected object that is not an animation makes the whole call fail.
int IntmLoadAnimTex()
{
    try {
        CBcbWin* form = g_pDesktop ? g_pDesktop->GetObjByID(INTM_ID_FORM) : nullptr;
        if (!form || !form->Child()) ORV_THROW("!EnumObjByCB");
        char prefix[32];
        snprintf(prefix, sizeof prefix, "%s%03d", kAnimPrefix, g_iIntmNpcNo);
        std::vector<CBcbWin*> found;
        if (!form->Child()->EnumObjByCB(EnumPrefixObjOnFormCB, prefix, &found)) ORV_THROW("!EnumObjByCB");
        for (CBcbWin* obj : found) {
            auto* anim = dynamic_cast<CBcbGrAnimDraw*>(obj);
            if (!anim) {
                DebugPrintf("%s\n", obj->GetFullName());
                ORV_THROW("!pAnim");
            }
            if (!anim->LoadTexture()) ORV_THROW("!LoadTexture");
        }
        return 1;
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
        return 0;
    }
}

void IntmDelDFM()
{
    if (CBcbChrMsgForm* balloon = Balloon()) balloon->Show(false);
    DelDFM_Node(INTM_ID_FORM);
}

void IntmDispatchClick()
{
    const INPUTSTATE* input = InputDevGetState();
    // Uses wPush, so a held button is passed on once. Space, Numpad 0 and Z count as well, because
    // they set the same bit.
    if (g_pDesktop && input && (input->wPush & INPUT_LCLICK)) ProcDesktopInput(g_pDesktop, 0, 0);
}

int InterMsnExec(TASKDESC* task)
{
    try {
        EvsExecSubTask();
        IntmDispatchClick();
        // Sampled before the switch, so a step that starts a fade must move on and let the
        // following step wait for it in a later frame.
        const bool fadeIdle = g_Fade.GetState() == FADE_IDLE;
        switch (task->progno) {
        case INTMPROG_START:
            if (!fadeIdle) break;
            SetBalloonText("");
            // Taken before the script first runs, so that StartNext can tell what the event itself
            // changed.
            g_iIntmStoryEndAtStart = g_EvScript.CheckFlag(EVFLAG_STORY_END);
            IntmEndPlaceName();
            g_Fade.Start(FADE_IN, FADE_STEP_SCREEN);
            // Moved on before the animations load: if that throws, only the music is skipped and
            // the fade-in carries on in the next frame.
            task->progno = INTMPROG_FADE_IN;
            if (!IntmLoadAnimTex()) ORV_THROW("!IntmLoadAnimTex");
            g_AudioPlay.PlayTrack(g_iIntmNpcNo, 0, 0, 1);
            break;
        case INTMPROG_FADE_IN:
            if (!fadeIdle) break;
            g_Fade.SetVeil(0, 0x80808080, 600, FADE_VEIL_ALL);
            // With this flag set the place name is not shown and the script starts straight away.
            if (g_EvScript.CheckFlag(EVFLAG_SYS_AFTER_BATTLE)) {
                IntmEndPlaceName();
                task->progno = INTMPROG_EXEC;
            } else {
                task->progno = INTMPROG_BANNER;
            }
            break;
        case INTMPROG_BANNER: {
            CBcbGrPanelDraw *place = Panel(INTM_ID_PLACENAME), *pattern = Panel(INTM_ID_PATTERN);
            if (!place) ORV_THROW("!FORM2_PNL_PLACENAME");
            if (!pattern) ORV_THROW("!FORM2_PNL_PATTERN");
            place->Show(false);
            pattern->Show(true);
            pattern->SetAlpha(0.0f);
            task->progno = INTMPROG_BANNER + 1;
            break;
        }
        case INTMPROG_BANNER + 1: {
            CBcbGrPanelDraw *place = Panel(INTM_ID_PLACENAME), *pattern = Panel(INTM_ID_PATTERN);
            if (!place) ORV_THROW("!FORM2_PNL_PLACENAME");
            if (!pattern) ORV_THROW("!FORM2_PNL_PATTERN");
            // Adds 0.2 a frame and needs to pass 1.0, not just reach it. If the panel returns the
            // alpha it was given, the fifth frame arrives at 1.0 and the sixth, at 1.2, shows the
            // name.
            const float alpha = pattern->GetAlpha() + kPatternStep;
            pattern->SetAlpha(alpha);
            if (alpha > 1.0f) {
                place->Show(true);
                task->progno = INTMPROG_BANNER + 2;
            }
            break;
        }
        case INTMPROG_BANNER + 2:
            if (!g_pIntmWork) ORV_THROW("!pIntmWork");
            // The counter starts at 0 and is raised before the test, so the 38th frame is the one
            // that leaves.
            if (++*g_pIntmWork > kBannerHoldFrames) task->progno = INTMPROG_EXEC;
            break;
        case INTMPROG_EXEC:
            IntmEndPlaceName();
            if (g_bIntmBroken) {
                // Passes no text because the failure was already reported during setup.
                EndBrokenEvent(task, nullptr);
                break;
            }
            if (!RunEvent(task)) {
                if (g_EvScript.IsEnded())
                    DebugPrintf("Warning:イベントが例外的な終了をしました。\n%s(%d)\n", __FILE__, __LINE__);
                break;
            }
            task->progno = INTMPROG_WAIT;
            break;
        case INTMPROG_WAIT: {
            // Holds the message back until the talk's own sub task, such as a fade, has finished.
            if (!EvsIsSubTaskEnd()) break;
            const char* text = CursorMessage();
            // A skipped message gives way to the next, which may be the event's end.
            while (text && !strcmp(text, kSkipMes)) {
                // Has to return, not break: a break would leave only the loop, and the line after
                // it would overwrite the fade-out step with the message step.
                if (!RunEvent(task)) return kTaskKeep;
                text = CursorMessage();
            }
            task->progno = INTMPROG_MESSAGE;
            break;
        }
        case INTMPROG_MESSAGE: {
            const char* text = CursorMessage();
            if (!text) {
                EndBrokenEvent(task, "no message text");
                break;
            }
            // Keeps a copy of the text, cut to the buffer's size, and hands that copy to the
            // balloon.
            snprintf(g_szIntmMes, sizeof g_szIntmMes, "%s", text);
            SetBalloonText(g_szIntmMes);
            task->progno = INTMPROG_CLICK;
            break;
        }
        case INTMPROG_CLICK:
            // Leaves progno alone; a click on the balloon reaches IntmMsgCB, which changes it. The
            // call before the switch may already have done so in this frame, and then this case is
            // not entered.
            if (g_pDesktop) ProcDesktopInput(g_pDesktop, 1, 1);
            break;
        case INTMPROG_FADE_OUT:
            g_Fade.Start(FADE_OUT, FADE_STEP_SCREEN);
            SetBalloonText("");
            g_AudioPlay.Close();
            task->progno = INTMPROG_LEAVE;
            break;
        case INTMPROG_LEAVE:
            if (!fadeIdle) break;
            // Texture depth and form are dealt with before StartNext, so the next screen is
            // created after this one's form has been taken down.
            SetTexDepthByVram128M();
            IntmDelDFM();
            StartNext();
            return kTaskDelete;
        default: break;
        }
    } catch (const char* text) {
        // The task stays alive after a throw and goes on in the next frame from whatever step
        // progno then holds.
        ORV_TRACE_CATCH(text);
    }
    return kTaskKeep;
}

void IntmMsgCB(CBcbWin* sender, int code)
{
    try {
        // The callback receives no task, so the running one is looked up by id to reach its
        // progno.
        TASKNODE* node = TaskScan(INTERMSN_TASK_ID);
        if (!node) ORV_THROW("can't scan task");
        if (!sender) return;
        if (sender->GetId() != CHRMSG_ID_FORM) {
            if (code != BCBMSG_ANIM_END) return;
            char name[CBCWIN_NAME_SIZE * 2];
            if (!sender->GetNameRemoveFormName(name, sizeof name)) ORV_THROW("!GetNameRemoveFormName");
            // Hides an effect once its animation ends. The name must be longer than the prefix:
            // "ANM_efc007" matches, a bare "ANM_efc" does not.
            if (strlen(name) > strlen(kAnimPrefix) && !strncmp(name, kAnimPrefix, strlen(kAnimPrefix)))
                sender->Show(false);
            return;
        }
        TASKDESC* task = &node->desc;
        // Only the click step accepts a click. The first one moves progno on, so a second report
        // in the same frame cannot skip a message.
        if (code != BCBMSG_LCLICK || task->progno != INTMPROG_CLICK) return;
        // Every message after a click passes the skip check and waits for the talk's fades.
        if (RunEvent(task)) task->progno = INTMPROG_WAIT;
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
    }
}
