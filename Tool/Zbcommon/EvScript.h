// The story's event script and the program's 65,536 event flags. The flags
// are set and tested by the script, read and written by the screens and the
// match, and stored in the save file as the chunk "EVDT".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "csvTool.h"

constexpr uint32_t EVFLAG_NUM = 65536;
constexpr uint32_t EVFLAG_WORD_NUM = EVFLAG_NUM / 32;
// Flags below this are the system area, cleared whenever an event ends.
constexpr uint32_t EVFLAG_SCRIPT_AREA = 100;

constexpr uint32_t EVFLAG_SYS_WIN = 0;
constexpr uint32_t EVFLAG_SYS_AFTER_BATTLE = 1;
constexpr uint32_t EVFLAG_STORY_BEGUN = 101;
constexpr uint32_t EVFLAG_STORY_END = 205;

// Modes of the interpreter: which instructions may run next.
enum {
    EVSMODE_NONE = 0,
    EVSMODE_JUDGE = 1,
    EVSMODE_TALK = 2,
    EVSMODE_CHOICE = 3,
    EVSMODE_NUM = 4,
};

// Instruction codes: the position of the word in the instruction table.
enum {
    EVSINST_NPCID = 0,
    EVSINST_JUDGE = 1,
    EVSINST_TRUE = 2,
    EVSINST_FALSE = 3,
    EVSINST_GOTO = 4,
    EVSINST_FLAG = 5,
    EVSINST_TALK = 6,
    EVSINST_MES = 7,
    EVSINST_CHOICE = 8,
    EVSINST_SELECTED = 9,
    EVSINST_VOICE = 10,
    EVSINST_EFFECT = 11,
    EVSINST_SE = 12,
    EVSINST_EVENTEND = 13,
    EVSINST_NUM = 14,
};
enum { EVSSUB_ON = 0, EVSSUB_OFF = 1, EVSSUB_START = 2, EVSSUB_END = 3 };

// Longest speaker and face words the talk form has pictures for.
constexpr size_t EVS_CHARA_WORD_MAX = 3;
constexpr size_t EVS_FACE_WORD_MAX = 2;
// One Execute gives up after this many cells: a jump cycle never stops otherwise.
constexpr int EVS_RUN_LIMIT = 65536;
constexpr size_t EVS_MES_SIZE = 1000;
constexpr size_t EVS_CHOICE_SIZE = 16384;

// What the script shows and plays. The talk screen is the one in the game;
// tests and the data tool put a recorder in its place.
class CEvsPresenter {
public:
    virtual ~CEvsPresenter() = default;
    // The event's background picture, "bg" and the NPC number's three digits.
    virtual int SetBackground(const char* picture) = 0;
    // TALK START: speaker and face words, at most 3 and 2 bytes.
    virtual int ShowChara(const char* chara, const char* face) = 0;
    // Sounds and effects; the script treats their failures as done.
    virtual int PlayVoice(int n) = 0;
    virtual int PlaySE(int n) = 0;
    virtual int ShowEffect(const char* a, const char* b) = 0;
    // 1 while a first speaker fades in: clicks do nothing meanwhile.
    virtual int IsFadeBusy() = 0;
    // EVENTEND: the remembered speaker is forgotten and the sub-tasks emptied.
    virtual void EndEvent() = 0;
    // The script's voice and sound effects are given back.
    virtual void ReleaseSound() = 0;
};

// g_EvsTalk at start; null: nothing can be shown, so TALK START and StartNPC fail.
void EvsSetPresenter(CEvsPresenter* presenter);
CEvsPresenter* EvsGetPresenter();

struct EvsPickupCell {
    const char* text;  // inside the loaded table
    int column;
    int line;
};

class CEvScript : public CCsvTool {
public:
    CEvScript();
    ~CEvScript() override = default;

    // Builds the table and finds its NPC entries and labels: a script needs
    // at least one of each, and a letter-led cell of exactly two words must
    // begin with an instruction word.
    int CommonProcOfAfterLoad(const char* text, int size, int strip) override;
    // Empties the table, the cursor and the lists; the flags stay.
    void Clear() override;

    // Puts the cursor on the event of NPC number (three digits) and shows its background.
    int StartNPC(const char* number);
    // Runs until a message is to be shown or the event ends.
    int Execute();
    // The text of a message cell without its quotes; null for a cell of 1,000 bytes or more.
    const char* GetMesText(const char* cell);
    // 1 from EVENTEND until the next StartNPC or load.
    int IsEnded() const { return m_bEnded; }
    int GetCursorColumn() const { return m_iCursorX; }
    int GetCursorLine() const { return m_iCursorY; }
    int GetMode() const { return m_iMode; }
    const std::vector<EvsPickupCell>& GetLabels() const { return m_vLabel; }
    // The first failure of the last load, StartNPC or Execute and its cell
    // (line -1 when it has none); empty after a success.
    const std::string& GetLastError() const { return m_strError; }
    int GetErrorLine() const { return m_iErrorLine; }
    int GetErrorColumn() const { return m_iErrorColumn; }

    // 1 when flag n is set; 0 when clear or out of range.
    int CheckFlag(uint32_t n) const;
    // Sets (on nonzero) or clears flag n; 0 and no change out of range.
    int SetFlag(uint32_t n, int on);
    // SetFlag restricted to the script area (100 and up) ...
    int SetScriptFlag(uint32_t n, int on);
    // ... and to the system area (below 100); the other area is left alone.
    int SetSysFlag(uint32_t n, int on);

    // The flags as the "EVDT" chunk holds them: flag n is bit (n mod 8) of
    // byte (n div 8), SAVE_EVDT_SIZE bytes.
    void GetFlagBytes(uint8_t* out) const;
    void SetFlagBytes(const uint8_t* in);
    // Write and read the chunk "EVDT" of the save file.
    int SaveData() const;
    int LoadData();

protected:
    // The outcome of a JUDGE block, asked once when its TRUE or FALSE line is
    // reached; the data tool overrides it to walk both ways.
    virtual int JudgeOutcome(int result) { return result; }

private:
    using Words = StrControl;
    void InitInstTable();
    void ResetCursor();
    void ClearChoice();
    int Pickup(int (CEvScript::*callback)(int line, int column));
    int PickupNpcCB(int line, int column);
    int PickupLabelCB(int line, int column);
    int IsValidCell(int column, int line) const;
    int SetCurrentCell(int column, int line);
    int GotoNextCell();
    int IsCursorOnMes() const;
    int MoveToLabel(const char* name);
    int ProcPreFlagSetCheck(const Words& words, uint32_t& n, int& on);
    int ExecModeNone(int code, const Words& words, int& run);
    int ExecModeJudge(int code, const Words& words, int& run);
    int ExecModeTalk(int code, const Words& words, int& run);
    int ExecModeChoice(int code, const Words& words, int& run);
    void NoteError(const char* text);
    void NoteError(const char* text, int line, int column);

    int m_iCursorX = 0;
    int m_iCursorY = 0;
    uint32_t m_dwFlag[EVFLAG_WORD_NUM];
    int m_iMode = EVSMODE_NONE;
    std::vector<EvsPickupCell> m_vNpc;
    std::vector<EvsPickupCell> m_vLabel;
    int m_InstTable[EVSMODE_NUM][30];
    std::string m_strChoice;
    int m_iSelect = -1;
    int m_iJudgeResult = 0;
    int m_bJudgeAsked = 0;
    char m_szMesText[EVS_MES_SIZE] = {};
    int m_bJump = 0;
    int m_bEnded = 0;
    std::string m_strError;
    int m_iErrorLine = -1;
    int m_iErrorColumn = -1;
};

extern CEvScript g_EvScript;

// The save file's hands on the flags of g_EvScript (GlobalSetEvFlagProcs).
void EvsGetFlagBytes(uint8_t* out);
void EvsSetFlagBytes(const uint8_t* in);

// Removes the form with this object id, and everything under it, from the
// desktop after clearing the desktop's focus; an id no form has does nothing.
void DelDFM_Node(int id);

// ---------------------------------------------------------------------------
// Talk presentation: the talk form "Form2" shows speakers, name plates and
// effects, per-frame sub-tasks fade a first speaker in, and the balloon
// (object 320) appears once the fade is done. Main thread only.
// ---------------------------------------------------------------------------

constexpr int EVS_SUBTASK_SLOT_NUM = 20;
constexpr int EVS_TALK_FORM_ID = 1;
constexpr int EVS_TALK_BACK_ID = 2;
constexpr int EVS_NAME_FRAME_ID = 14;
constexpr int EVS_BALLOON_ID = 320;

enum { EVSTASK_FREE = 0, EVSTASK_ALPHA = 1, EVSTASK_CHECK_ALPHA = 2 };

struct EvsSubTask {
    EvsSubTask* next;
    int32_t panelId;
    float target;
    float step;  // its sign gives the direction
    int32_t type;
};

// Slot 0 is the list head; slots 1 to 19 hold tasks.
extern EvsSubTask g_EvsSubTask[EVS_SUBTASK_SLOT_NUM];
extern char g_szEvsLastChara[EVS_CHARA_WORD_MAX + 1];
extern char g_szEvsLastFace[EVS_FACE_WORD_MAX + 1];
extern int g_bEvsFadeBusy;

int SetEvPanelVisible(int id, int visible);
int GetPanelIdOfCharacter(const char* chara, const char* face);
int GetPanelIdOfCharacterName(const char* chara);
int SetEvCharaPanelTexture(const char* chara, const char* face, int fade);
int ShowEvChara(const char* chara, const char* face);
int InvisiblePanelByName(const char* name);
void InvisibleAllCharacter();
int EvsRegSubTask(const EvsSubTask& task);
void EvsExecSubTask();
int EvsIsSubTaskEnd();
void EvsClearSubTask();
int EvsTaskFunc_PanelAlpha(EvsSubTask* task);
int EvsTaskFunc_ChkPanelAlpha(EvsSubTask* task);
int EvsPlayVOICE(int n);
int EvsPlaySE(int n);
int EvsDspEff(const char* a, const char* b);
void EvsReleaseSound();

// The script's presenter in the game (the one installed at start).
class CEvsTalk : public CEvsPresenter {
public:
    int SetBackground(const char* picture) override;
    int ShowChara(const char* chara, const char* face) override { return ShowEvChara(chara, face); }
    int PlayVoice(int n) override { return EvsPlayVOICE(n); }
    int PlaySE(int n) override { return EvsPlaySE(n); }
    int ShowEffect(const char* a, const char* b) override { return EvsDspEff(a, b); }
    int IsFadeBusy() override { return g_bEvsFadeBusy; }
    void EndEvent() override;
    void ReleaseSound() override { EvsReleaseSound(); }
};
extern CEvsTalk g_EvsTalk;
