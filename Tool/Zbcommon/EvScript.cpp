/*
 * Runs event scripts held as a table of cells and shows their talk scenes. Loading collects NPC
 * entries and labels; StartNPC puts the cursor beside a label, and Execute then walks down the
 * column, dispatching cells by block mode, until a message or the event's end stops it. Jumps go
 * through MoveToLabel, which sets m_bJump so that the normal step down is skipped. The script
 * reaches pictures and sounds through the presenter pointer and keeps its flags in a bit array
 * that is saved as bytes. Fades run apart from the script, as sub tasks that EvsExecSubTask steps.
 */
#include "EvScript.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "BcbDfmDesktop.h"
#include "Gloabel.h"
#include "bcbDrawObj.h"
#include "log.h"
#include "sound.h"

CEvScript g_EvScript;
CEvsTalk g_EvsTalk;
// Slot 0 is only the head of the linked list. Tasks take slots from 1 up, and a type other than
// EVSTASK_FREE marks a slot as taken.
EvsSubTask g_EvsSubTask[EVS_SUBTASK_SLOT_NUM];
// Empty strings here mean that no character has been shown yet in this event, and the next one
// then fades in.
char g_szEvsLastChara[EVS_CHARA_WORD_MAX + 1];
char g_szEvsLastFace[EVS_FACE_WORD_MAX + 1];
int g_bEvsFadeBusy = 0;

static_assert(EVFLAG_NUM / 8 == SAVE_EVDT_SIZE, "the chunk holds every flag");

namespace {

// May be set to null. Sounds, effects and the end of an event are then skipped, while StartNPC and
// a TALK line fail.
CEvsPresenter* g_pEvsPresenter = &g_EvsTalk;

// A word's index is its instruction code, so the order has to follow the EVSINST_ values. Execute
// recognises a message by its leading quote and does not look it up here.
const char* const kInstWords[EVSINST_NUM] = {
    "NPCID", "JUDGE", "TRUE", "FALSE", "GOTO", "FLAG", "TALK", "\"", "CHOICE", "SELECTED", "VOICE", "EFFECT", "SE", "EVENTEND",
};
// The index has to match the EVSSUB_ values in the same way.
const char* const kSubWords[] = {"ON", "OFF", "START", "END"};

// Pairs of first and last character: digits, capitals, dot, underscore and small letters make up a
// word.
const std::vector<char> kWordRange = {'0', '9', 'A', 'Z', '.', '.', '_', '_', 'a', 'z'};
// Only E, V, T and digits, so that PickupLabelCB can tell a label from a cell holding anything
// else.
const std::vector<char> kLabelRange = {'E', 'E', 'V', 'V', 'T', 'T', '0', '9'};
const char kLabelPrefix[] = "EVT";

// Words of a FLAG line: FLAG, ON or OFF, the number.
constexpr int kFlagWordNum = 3;

int ClassifyInstruction(const char* word)
{
    for (int i = 0; i < EVSINST_NUM; i++)
        if (!strcmp(word, kInstWords[i])) return i;
    return -1;
}

int ClassifySubWord(const char* word)
{
    for (int i = 0; i < int(std::size(kSubWords)); i++)
        if (!strcmp(word, kSubWords[i])) return i;
    return -1;
}

// The leading decimal digits of a word, 0 without any; it stops growing at
// 65,536, which no flag or sound number reaches.
uint32_t LeadingNumber(const char* word)
{
    uint32_t n = 0;
    for (const char* p = word; *p >= '0' && *p <= '9'; p++) {
        n = n * 10 + uint32_t(*p - '0');
        // The capped value is EVFLAG_NUM itself, which CheckFlag and SetFlag refuse as out of
        // range. The cap also keeps the next n * 10 from overflowing however long the word is.
        if (n > EVFLAG_NUM) n = EVFLAG_NUM;
    }
    return n;
}

}  // namespace

void EvsSetPresenter(CEvsPresenter* presenter) { g_pEvsPresenter = presenter; }

CEvsPresenter* EvsGetPresenter() { return g_pEvsPresenter; }

// A failing operation records its text for the caller, once per call.
#define EVS_FAIL(text)       \
    do {                     \
        NoteError(text);     \
        ORV_THROW(text);     \
    } while (0)

CEvScript::CEvScript()
{
    // Clear and ResetCursor leave the flags alone, so they carry over from one loaded table to the
    // next.
    memset(m_dwFlag, 0, sizeof m_dwFlag);
    InitInstTable();
    ResetCursor();
}

void CEvScript::InitInstTable()
{
    static const int kAllowed[EVSMODE_NUM][10] = {
        {EVSINST_JUDGE, EVSINST_GOTO, EVSINST_FLAG, EVSINST_TALK, EVSINST_CHOICE, EVSINST_VOICE, EVSINST_SE,
         EVSINST_EFFECT, EVSINST_EVENTEND, -1},
        {EVSINST_TRUE, EVSINST_FALSE, EVSINST_FLAG, -1},
        {EVSINST_TALK, EVSINST_MES, -1},
        {EVSINST_CHOICE, EVSINST_SELECTED, EVSINST_MES, -1},
    };
    for (int m = 0; m < EVSMODE_NUM; m++) {
        for (int i = 0; i < 30; i++) m_InstTable[m][i] = -1;
        // A code below 1 ends a row, here and in the search in Execute. NPCID has code 0 and
        // therefore cannot be made executable by listing it.
        for (int i = 0; i < 10 && kAllowed[m][i] >= 1; i++) m_InstTable[m][i] = kAllowed[m][i];
    }
}

void CEvScript::ClearChoice()
{
    m_strChoice.clear();
    // No SELECTED line matches -1, because LeadingNumber gives no negative value.
    m_iSelect = -1;
}

void CEvScript::ResetCursor()
{
    ClearChoice();
    m_iCursorX = 0;
    m_iCursorY = 0;
    m_iMode = EVSMODE_NONE;
    m_bEnded = 0;
}

void CEvScript::NoteError(const char* text)
{
    // The first text wins. An inner operation reports before its callers do, so the most exact
    // cause survives the general texts that follow while the failure travels outwards.
    if (m_strError.empty()) NoteError(text, m_iCursorY, m_iCursorX);
}

void CEvScript::NoteError(const char* text, int line, int column)
{
    if (!m_strError.empty()) return;
    m_strError = text;
    m_iErrorLine = line;
    m_iErrorColumn = column;
}

void CEvScript::Clear()
{
    CCsvTool::Clear();
    ResetCursor();
    if (g_pEvsPresenter) g_pEvsPresenter->ReleaseSound();
    // The entries hold pointers into the cell text, so they must not outlive the table that was
    // just cleared.
    m_vNpc.clear();
    m_vLabel.clear();
}

int CEvScript::CommonProcOfAfterLoad(const char* text, int size, int strip)
{
    m_strError.clear();
    try {
        if (!CCsvTool::CommonProcOfAfterLoad(text, size, strip)) {
            NoteError("!CCsvTool::CommonProcOfAfterLoad", -1, -1);
            ORV_THROW("!CCsvTool::CommonProcOfAfterLoad");
        }
        // The cells must be loaded before this scan. A table without a single NPCID cell is
        // refused; if a callback has already noted an exact cell, that position is kept instead of
        // -1.
        if (!Pickup(&CEvScript::PickupNpcCB) || m_vNpc.empty()) {
            NoteError("no NPCID cell", -1, -1);
            ORV_THROW("!PickupNPC");
        }
        if (!Pickup(&CEvScript::PickupLabelCB) || m_vLabel.empty()) {
            NoteError("no label", -1, -1);
            ORV_THROW("!PickupLabelCB");
        }
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CEvScript::CommonProcOfAfterLoad", e);
        return 0;
    }
}

// Only letter-led cells can be NPC entries or labels: messages, choice
// marks, digits and double-byte text are passed over.
int CEvScript::Pickup(int (CEvScript::*callback)(int line, int column))
{
    try {
        for (int i = 0; i < GetStringNum(); i++) {
            for (int j = 0; j < GetColumnNum(); j++) {
                const char* cell = GetCellStr(i, j);
                if (!cell) {
                    DebugPrintf("i = %d, j = %d\n", i, j);
                    ORV_THROW("!szStr");
                }
                const auto first = static_cast<signed char>(cell[0]);
                // As a signed char, a double-byte lead byte is negative: 0x83 becomes -125 and
                // fails the lower bound. The zero of an empty cell fails it too.
                if (first < 0x41 || first > 0x7A) continue;
                if (!(this->*callback)(i, j)) ORV_THROW("!pPickupCB");
            }
        }
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CEvScript::Pickup", e);
        return 0;
    }
}

int CEvScript::CheckFlag(uint32_t n) const
{
    try {
        // An out-of-range number reads as 0, the same answer as a flag that is off.
        if (n >= EVFLAG_NUM) {
            DebugPrintf("dwFlag = %u\n", n);
            ORV_THROW("out of range");
        }
        // Flag 70 is bit 6 of word 2, since 70 / 32 = 2 with 6 left over.
        return (m_dwFlag[n / 32] >> (n % 32)) & 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CEvScript::CheckFlag", e);
        return 0;
    }
}

int CEvScript::SetFlag(uint32_t n, int on)
{
    try {
        if (n >= EVFLAG_NUM) {
            DebugPrintf("dwFlag = %u\n", n);
            ORV_THROW("out of range");
        }
        const uint32_t bit = uint32_t(1) << (n % 32);
        if (on)
            m_dwFlag[n / 32] |= bit;
        else
            m_dwFlag[n / 32] &= ~bit;
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CEvScript::SetFlag", e);
        return 0;
    }
}

int CEvScript::SetScriptFlag(uint32_t n, int on)
{
    // The flags below EVFLAG_SCRIPT_AREA belong to the system. This function and SetSysFlag split
    // the range between them, so neither can write into the other's part.
    if (n < EVFLAG_SCRIPT_AREA) {
        DebugPrintf("%u is sys flag area\n", n);
        return 0;
    }
    return SetFlag(n, on);
}

int CEvScript::SetSysFlag(uint32_t n, int on)
{
    if (n >= EVFLAG_SCRIPT_AREA) {
        DebugPrintf("%u is script flag area\n", n);
        return 0;
    }
    return SetFlag(n, on);
}

// Byte by byte, so the chunk is the same whatever the host's byte order.
void CEvScript::GetFlagBytes(uint8_t* out) const
{
    // The lowest byte of each word comes first, which puts flag n at bit n % 8 of byte n / 8: flag
    // 9 is bit 1 of byte 1. The buffer must hold four bytes for each flag word.
    for (uint32_t i = 0; i < EVFLAG_WORD_NUM; i++)
        for (int b = 0; b < 4; b++) out[i * 4 + b] = uint8_t(m_dwFlag[i] >> (8 * b));
}

void CEvScript::SetFlagBytes(const uint8_t* in)
{
    for (uint32_t i = 0; i < EVFLAG_WORD_NUM; i++) {
        uint32_t w = 0;
        for (int b = 0; b < 4; b++) w |= uint32_t(in[i * 4 + b]) << (8 * b);
        m_dwFlag[i] = w;
    }
}

int CEvScript::SaveData() const
{
    uint8_t bytes[SAVE_EVDT_SIZE];
    GetFlagBytes(bytes);
    if (GlobalSavePart(GLOBAL_SAVEID_EVDT, bytes, SAVE_EVDT_SIZE)) return 1;
    DebugPrintf("%s:%s\n", "CEvScript::SaveData", "!GlobalSavePart");
    return 0;
}

int CEvScript::LoadData()
{
    uint8_t bytes[SAVE_EVDT_SIZE];
    // The bytes reach the flags only after a successful read, so a failed load keeps the current
    // flags.
    if (!GlobalLoadPart(GLOBAL_SAVEID_EVDT, bytes, SAVE_EVDT_SIZE)) {
        DebugPrintf("%s:%s\n", "CEvScript::LoadData", "!GlobalLoadPart");
        return 0;
    }
    SetFlagBytes(bytes);
    return 1;
}

int CEvScript::PickupNpcCB(int line, int column)
{
    const char* cell = GetCellStr(line, column);
    Words words;
    if (!ExtractWord(cell, words, kWordRange)) {
        DebugPrintf("line = %d, column = %d\n", line, column);
        DebugPrintf("%s:%s\n", "CEvScript::PickupNpcCB", "!ExtractWord");
        return 0;
    }
    // An NPC entry has exactly two words; cells with any other count are passed over without an
    // error.
    if (words.GetStringNum() != 2) return 1;
    const int code = ClassifyInstruction(words.GetLine(0));
    // A two-word cell that starts with an unknown word fails the whole load, which catches a
    // mistyped instruction before the event runs.
    if (code < 0) {
        NoteError("two words without an instruction", line, column);
        DebugPrintf("%s:%s\n", "CEvScript::PickupNpcCB", "0 > instruction");
        return 0;
    }
    // Other two-word instructions, such as a GOTO with its label, are correct but not collected.
    if (code == EVSINST_NPCID) m_vNpc.push_back({cell, column, line});
    return 1;
}

int CEvScript::PickupLabelCB(int line, int column)
{
    const char* cell = GetCellStr(line, column);
    Words words;
    if (!ExtractWord(cell, words, kLabelRange)) {
        DebugPrintf("%s:%s\n", "CEvScript::PickupLabelCB", "!ExtractWord");
        return 0;
    }
    // The word has to cover the entire cell. EVT001 alone is a label, while in a cell reading GOTO
    // EVT001 the first word is shorter than the cell.
    if (words.GetStringNum() > 0 && strlen(words.GetLine(0)) == strlen(cell)) m_vLabel.push_back({cell, column, line});
    return 1;
}

// The column comes first here and in SetCurrentCell, whereas GetCellStr and the pickup callbacks
// take the line first. Both are plain integers, so a swap compiles silently.
int CEvScript::IsValidCell(int column, int line) const
{
    if (column >= 0 && column < GetColumnNum() && line >= 0 && line < GetStringNum()) return 1;
    DebugPrintf("x:%d, y:%d\n", column, line);
    return 0;
}

int CEvScript::SetCurrentCell(int column, int line)
{
    // A bad target leaves the cursor where it was.
    if (!IsValidCell(column, line)) return 0;
    m_iCursorX = column;
    m_iCursorY = line;
    return 1;
}

int CEvScript::GotoNextCell()
{
    // After a jump the cursor already stands on the cell to run next; stepping down would skip it.
    if (m_bJump) return 1;
    if (SetCurrentCell(m_iCursorX, m_iCursorY + 1)) return 1;
    DebugPrintf("x = %d, y = %d\n", m_iCursorX, m_iCursorY + 1);
    NoteError("the event runs off the end of the table");
    DebugPrintf("%s:%s\n", "CEvScript::GotoNextCell", "goto next cell fail");
    return 0;
}

int CEvScript::IsCursorOnMes() const
{
    const char* cell = GetCellStr(m_iCursorY, m_iCursorX);
    return cell && cell[0] == '"';
}

// A label in the last column has no cell to its right, so it cannot be a target.
int CEvScript::MoveToLabel(const char* name)
{
    for (const EvsPickupCell& label : m_vLabel) {
        // With duplicate labels the first one in scan order is used, line by line and from left to
        // right.
        if (strcmp(label.text, name)) continue;
        if (!SetCurrentCell(label.column + 1, label.line)) break;
        m_bJump = 1;
        return 1;
    }
    DebugPrintf("label %s is not regist\n", name);
    NoteError((std::string("no label ") + name).c_str());
    return 0;
}

int CEvScript::StartNPC(const char* number)
{
    m_strError.clear();
    try {
        m_bEnded = 0;
        // The number is used as text, so its leading zeros count: 012 leads to the label EVT012
        // and the picture bg012.bmp.
        const std::string label = std::string(kLabelPrefix) + number;
        if (!MoveToLabel(label.c_str())) {
            // The missing label is the fault, not the cell the cursor was left on.
            m_iErrorLine = m_iErrorColumn = -1;
            ORV_THROW("!MoveToLabel");
        }
        const std::string picture = std::string("bg") + number + ".bmp";
        // The cursor has already moved by now, so a background that cannot be shown is reported
        // with the position of the event's first cell.
        if (!g_pEvsPresenter || !g_pEvsPresenter->SetBackground(picture.c_str())) {
            NoteError(("background " + picture + " cannot be shown").c_str());
            ORV_THROW("!ChangeTexture");
        }
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CEvScript::StartNPC", e);
        return 0;
    }
}

const char* CEvScript::GetMesText(const char* cell)
{
    const size_t len = cell ? strlen(cell) : 0;
    // A message of EVS_MES_SIZE bytes or more is refused rather than cut, quotes included in the
    // count.
    if (!cell || len >= EVS_MES_SIZE) {
        DebugPrintf("too long str\n");
        return nullptr;
    }
    // The closing quote goes only when it is there: a cell that lost it keeps its last character.
    size_t end = len;
    // A cell holding one lone quote is not shortened, because that quote is the opening one; the
    // result is then an empty text.
    if (end > 1 && cell[end - 1] == '"') end--;
    const size_t start = len > 0 ? 1 : 0;
    // For a cell of five letters in quotes, length 7, start is 1 and end is 6, so five bytes are
    // copied. The returned buffer is a member and is overwritten by the next call.
    memcpy(m_szMesText, cell + start, end - start);
    m_szMesText[end - start] = 0;
    return m_szMesText;
}

// A FLAG line: exactly three words, ON or OFF, and the flag's number.
int CEvScript::ProcPreFlagSetCheck(const Words& words, uint32_t& n, int& on)
{
    if (words.GetStringNum() != kFlagWordNum) {
        NoteError("SCRIPT_WORD_NUM_FLAG != string num");
        return 0;
    }
    // A word that does not begin with a digit counts as flag 0. The outputs are meaningful only
    // when this function returns 1.
    n = LeadingNumber(words.GetLine(2));
    const int sub = ClassifySubWord(words.GetLine(1));
    if (sub < 0) {
        DebugPrintf("%s is unknown sub word\n", words.GetLine(1));
        NoteError("ClassifySubWord was fail");
        return 0;
    }
    // START and END are known sub words too, but have no meaning on a FLAG line.
    if (sub != EVSSUB_ON && sub != EVSSUB_OFF) {
        DebugPrintf("sub = %d\n", sub);
        NoteError("Syntax Error at flag");
        return 0;
    }
    on = sub == EVSSUB_ON;
    return 1;
}

int CEvScript::Execute()
{
    m_strError.clear();
    try {
        // During a fade the call succeeds without doing anything, and the cursor stays on its cell
        // for the next call.
        if (g_pEvsPresenter && g_pEvsPresenter->IsFadeBusy()) return 1;
        m_bJump = 0;
        // The previous call stopped on this message so that it could be shown; the event goes on
        // below it.
        if (IsCursorOnMes() && !GotoNextCell()) ORV_THROW("!GotoNextCell");
        int run = 1;
        for (int count = 0; run; count++) {
            // Empty cells count as rounds as well, so the limit bounds a jump cycle and a long
            // blank stretch alike.
            if (count >= EVS_RUN_LIMIT) EVS_FAIL("the event never stops (a jump cycle)");
            // Cleared in each round, so that a jump suppresses only the one step that follows it.
            m_bJump = 0;
            const char* cell = GetCellStr(m_iCursorY, m_iCursorX);
            if (!cell) EVS_FAIL("!szStr");
            if (!*cell) {
                if (!GotoNextCell()) ORV_THROW("!GotoNextCell");
                continue;
            }
            Words words;
            if (!ExtractWord(cell, words, kWordRange)) {
                DebugPrintf("szStr :%s\n", cell);
                EVS_FAIL("!ExtractWord");
            }
            // The quote is tested first, because the text of a message could itself begin with an
            // instruction word. A cell without any word gets -1 and is refused.
            const int code = IsCursorOnMes() ? EVSINST_MES
                             : words.GetStringNum() ? ClassifyInstruction(words.GetLine(0))
                                                    : -1;
            if (code < 0) EVS_FAIL("unknown instruction");
            if (m_iMode < 0 || m_iMode >= EVSMODE_NUM) {
                DebugPrintf("mode : %d\n", m_iMode);
                EVS_FAIL("unknown mode");
            }
            bool allowed = false;
            // The table is checked before the call, so the mode functions receive only codes
            // listed for their mode.
            for (int i = 0; i < 30 && m_InstTable[m_iMode][i] >= 1; i++)
                if (m_InstTable[m_iMode][i] == code) allowed = true;
            int ok = 0;
            if (allowed) {
                switch (m_iMode) {
                case EVSMODE_NONE: ok = ExecModeNone(code, words, run); break;
                case EVSMODE_JUDGE: ok = ExecModeJudge(code, words, run); break;
                case EVSMODE_TALK: ok = ExecModeTalk(code, words, run); break;
                // The mode was checked against its range above, so only the CHOICE block is left.
                default: ok = ExecModeChoice(code, words, run); break;
                }
            } else {
                static const char* const kModeNames[EVSMODE_NUM] = {"no block", "a JUDGE block", "a TALK block",
                                                                   "a CHOICE block"};
                NoteError((std::string(code == EVSINST_MES ? "a message" : kInstWords[code]) + " is not allowed in " +
                           kModeNames[m_iMode])
                              .c_str());
            }
            if (!ok) {
                DebugPrintf("line:%d, column:%d, mode:%d %s\n", m_iCursorY, m_iCursorX, m_iMode, cell);
                // NoteError has usually recorded the exact reason by now, and this general text
                // then does not replace it.
                EVS_FAIL("can't execute instruction");
            }
            // When run has become 0 the cursor stays put, so a message that stopped the event can
            // still be read from its cell.
            if (run && !GotoNextCell()) ORV_THROW("!GotoNextCell");
        }
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CEvScript::Execute", e);
        return 0;
    }
}

int CEvScript::ExecModeNone(int code, const Words& words, int& run)
{
    try {
        const int num = words.GetStringNum();
        switch (code) {
        case EVSINST_JUDGE:
            m_iMode = EVSMODE_JUDGE;
            // Starts as true, because the FLAG lines of the block are joined by a logical and.
            m_iJudgeResult = 1;
            m_bJudgeAsked = 0;
            return 1;
        case EVSINST_GOTO:
            if (num < 2) EVS_FAIL("Syntax Error");
            // The mode stays at no block, so the target cell must hold an instruction allowed
            // there.
            if (!MoveToLabel(words.GetLine(1))) ORV_THROW("!MoveToLabel");
            return 1;
        case EVSINST_FLAG: {
            uint32_t n;
            int on;
            if (!ProcPreFlagSetCheck(words, n, on)) ORV_THROW("!ProcPreFlagSetCheck");
            // A system flag here is only traced: the script cannot change the system area.
            SetScriptFlag(n, on);
            return 1;
        }
        case EVSINST_TALK: {
            // The words are TALK, START, the face, one that is not read here, and the character.
            // The face comes before the character, the reverse of the order ShowChara takes.
            if (num < 5 || ClassifySubWord(words.GetLine(1)) != EVSSUB_START) EVS_FAIL("Syntax Error");
            const char* chara = words.GetLine(4);
            const char* face = words.GetLine(2);
            // ShowEvChara copies both words into buffers of exactly these lengths plus a
            // terminating zero.
            if (strlen(chara) > EVS_CHARA_WORD_MAX || strlen(face) > EVS_FACE_WORD_MAX) EVS_FAIL("Syntax Error");
            if (!g_pEvsPresenter || !g_pEvsPresenter->ShowChara(chara, face)) EVS_FAIL("ShowEvChara");
            // Set only once the character is shown; after a failure the script is still outside
            // the block.
            m_iMode = EVSMODE_TALK;
            return 1;
        }
        case EVSINST_CHOICE:
            if (num < 2 || ClassifySubWord(words.GetLine(1)) != EVSSUB_START) EVS_FAIL("Syntax Error");
            m_iMode = EVSMODE_CHOICE;
            ClearChoice();
            return 1;
        case EVSINST_VOICE:
        case EVSINST_SE:
            // A missing number or a sound that will not play is only traced, and the event goes
            // on.
            if (num < 2)
                DebugPrintf("%s:%s\n", code == EVSINST_VOICE ? "EvsPlayVOICE" : "EvsPlaySE", "no param");
            else if (g_pEvsPresenter) {
                const int n = int(LeadingNumber(words.GetLine(1)));
                if (!(code == EVSINST_VOICE ? g_pEvsPresenter->PlayVoice(n) : g_pEvsPresenter->PlaySE(n)))
                    DebugPrintf("%s:%d\n", code == EVSINST_VOICE ? "voice fail" : "se fail", n);
            }
            return 1;
        case EVSINST_EFFECT:
            // An effect is treated like a sound: its failure does not stop the event.
            if (num < 3)
                DebugPrintf("%s:%s\n", "EvsDspEff", "few param");
            else if (g_pEvsPresenter && !g_pEvsPresenter->ShowEffect(words.GetLine(1), words.GetLine(2)))
                DebugPrintf("%s:%s\n", "EvsDspEff", "effect fail");
            return 1;
        case EVSINST_EVENTEND:
            // The system flags last for one event. They are cleared before SaveData below, so the
            // saved chunk holds them as 0 and the script flags as the event left them.
            for (uint32_t n = 0; n < EVFLAG_SCRIPT_AREA; n++) SetSysFlag(n, 0);
            if (g_pEvsPresenter) g_pEvsPresenter->EndEvent();
            // Ends the loop in Execute with the cursor still on this cell. EVENTEND is allowed
            // only outside a block, so the mode is already EVSMODE_NONE for the next event.
            run = 0;
            m_bEnded = 1;
            if (g_pEvsPresenter) g_pEvsPresenter->ReleaseSound();
            // A failed save is traced but does not undo the end of the event.
            if (!SaveData()) DebugPrintf("%s:%s\n", "CEvScript::ExecModeNone", "EVENTEND could not save the flags");
            return 1;
        default:
            DebugPrintf("instruction=%d\n", code);
            EVS_FAIL("unkown instruction");
        }
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CEvScript::ExecModeNone", e);
        return 0;
    }
}

int CEvScript::ExecModeJudge(int code, const Words& words, int& run)
{
    (void)run;
    try {
        switch (code) {
        case EVSINST_TRUE:
        case EVSINST_FALSE: {
            if (words.GetStringNum() < 2) EVS_FAIL("Syntax Error");
            // The outcome is asked for once per block, so a TRUE line and the FALSE line after it
            // act on the same answer.
            if (!m_bJudgeAsked) {
                m_iJudgeResult = JudgeOutcome(m_iJudgeResult);
                m_bJudgeAsked = 1;
            }
            const char* target = words.GetLine(1);
            // With a result of 0 a TRUE line does not jump and the FALSE line below it does; with
            // 1 it is the other way round. The target NONE means falling through to the cell
            // below.
            const bool jumps = (code == EVSINST_TRUE) == (m_iJudgeResult == 1) && strcmp(target, "NONE");
            // A FALSE line closes the block whether it jumps or not, but a TRUE line closes it
            // only by jumping. FALSE therefore has to come last.
            if (code == EVSINST_FALSE || jumps) m_iMode = EVSMODE_NONE;
            if (jumps && !MoveToLabel(target)) ORV_THROW("!MoveToLabel");
            return 1;
        }
        case EVSINST_FLAG: {
            uint32_t n;
            int on;
            if (!ProcPreFlagSetCheck(words, n, on)) ORV_THROW("!ProcPreFlagSetCheck");
            const int set = CheckFlag(n);
            // FLAG ON 120 followed by FLAG OFF 121 holds only if 120 is set and 121 is not. Here
            // the line tests a flag, system flags included, where outside a block it sets one.
            m_iJudgeResult = m_iJudgeResult && (on ? set : !set);
            return 1;
        }
        default:
            DebugPrintf("instruction=%d\n", code);
            EVS_FAIL("unkown instruction");
        }
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CEvScript::ExecModeJudge", e);
        return 0;
    }
}

int CEvScript::ExecModeTalk(int code, const Words& words, int& run)
{
    (void)words;
    // Any TALK line inside the block closes it; its second word is not checked.
    if (code == EVSINST_TALK) {
        m_iMode = EVSMODE_NONE;
        return 1;
    }
    // The mode table admits only TALK and messages here, so this is a message: the event pauses on
    // it until the next Execute call.
    run = 0;
    return 1;
}

int CEvScript::ExecModeChoice(int code, const Words& words, int& run)
{
    (void)run;
    try {
        switch (code) {
        case EVSINST_MES: {
            // A choice text needs a cell beginning with @ directly to its left, so a message in
            // column 0 is always refused.
            const char* mark = m_iCursorX > 0 ? GetCellStr(m_iCursorY, m_iCursorX - 1) : nullptr;
            if (!mark || mark[0] != '@') {
                DebugPrintf("%d, %d, %s", m_iCursorX, m_iCursorY, GetCellStr(m_iCursorY, m_iCursorX));
                EVS_FAIL("Syntax Error");
            }
            const char* text = GetMesText(GetCellStr(m_iCursorY, m_iCursorX));
            if (!text) EVS_FAIL("too long str");
            // Two choices Yes and No give $c0Yes$c0$n$c0No$c0: each is wrapped in $c0, and $n goes
            // only between entries.
            std::string entry = m_strChoice.empty() ? "" : "$n";
            entry += std::string("$c0") + text + "$c0";
            // Checked before appending, so a list that would grow too long keeps the entries it
            // already has.
            if (m_strChoice.size() + entry.size() >= EVS_CHOICE_SIZE) EVS_FAIL("too many choices");
            m_strChoice += entry;
            return 1;
        }
        case EVSINST_CHOICE: m_iMode = EVSMODE_NONE; return 1;
        default:
            if (words.GetStringNum() < 3) EVS_FAIL("Syntax Error");
            // The label is the last word, so words between the number and the label are ignored.
            // Lines with another number do nothing.
            if (int(LeadingNumber(words.GetLine(1))) == m_iSelect &&
                !MoveToLabel(words.GetLine(words.GetStringNum() - 1))) {
                DebugPrintf("%s\n", GetCellStr(m_iCursorY, m_iCursorX));
                ORV_THROW("!MoveToLabel");
            }
            return 1;
        }
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CEvScript::ExecModeChoice", e);
        return 0;
    }
}

void EvsGetFlagBytes(uint8_t* out) { g_EvScript.GetFlagBytes(out); }

void EvsSetFlagBytes(const uint8_t* in) { g_EvScript.SetFlagBytes(in); }

void DelDFM_Node(int id)
{
    if (!g_pDesktop) return;
    // The focus is dropped before the form is removed, so that it does not stay on an object
    // inside it. This happens even when the id is unknown.
    g_pDesktop->SetFocusObj(nullptr);
    CBcbWin* obj = g_pDesktop->GetObjByID(id);
    if (!obj) return;
    CBcbForm* form = obj->AsForm();
    // Only a form directly below the desktop is removed; for any other object the id is traced and
    // nothing changes.
    if (!form || form->Parent() != g_pDesktop || !g_pDesktop->RemoveForm(form)) {
        DebugPrintf("nodeIx = %d\n", id);
        DebugPrintf("%s:%s\n", "DelDFM_Node", "DelTree");
    }
}

// ---------------------------------------------------------------------------
// Talk presentation
// ---------------------------------------------------------------------------

namespace {

const char kTalkForm[] = "Form2";
const char kEffectPrefix[] = "ANM_efc";
// The voice loaded now and its end mark; -1 for none.
int g_EvsVoice[2] = {-1, -1};
// Numbers loaded since the last EvsReleaseSound, kept without an end mark until that function adds
// one.
std::vector<int> g_EvsSeList;

CBcbGrPanelDraw* TalkPanel(int id)
{
    if (!g_pDesktop) return nullptr;
    // Null also when the object exists but is of another type. Panels are looked up by id on each
    // use, so a sub task holds no pointer that could go stale.
    return dynamic_cast<CBcbGrPanelDraw*>(g_pDesktop->GetObjByID(id));
}

// Every object of the talk form whose name, without the form's, begins with prefix.
int TalkObjectsByPrefix(const char* prefix, BCBWINLIST& out)
{
    CBcbWin* form = g_pDesktop ? g_pDesktop->GetObjByID(EVS_TALK_FORM_ID) : nullptr;
    if (!form) return 0;
    // A form without children is a success with nothing added to the list; a missing desktop or
    // form is a failure.
    if (!form->Child()) return 1;
    return form->Child()->EnumObjByCB(EnumPrefixObjOnFormCB, const_cast<char*>(prefix), &out);
}

}  // namespace

int SetEvPanelVisible(int id, int visible)
{
    try {
        if (!g_pDesktop) ORV_THROW("!g_pDesktop");
        CBcbWin* win = g_pDesktop->GetObjByID(id);
        if (!win) ORV_THROW("!pBcbWin");
        if (!dynamic_cast<CBcbGrPanelDraw*>(win)) ORV_THROW("!pPanel");
        win->Show(visible != 0);
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "SetEvPanelVisible", e);
        return 0;
    }
}

int GetPanelIdOfCharacter(const char* chara, const char* face)
{
    (void)face;
    char name[64];
    // The face plays no part in the name: all faces of character 002 share the panel
    // Form2_PNL_002_01 and differ only in the picture put on it.
    snprintf(name, sizeof name, "%s_PNL_%s_01", kTalkForm, chara);
    const int id = GetObjIdByName(name);
    if (id < 0) DebugPrintf("%s id not found\n", name);
    return id;
}

int GetPanelIdOfCharacterName(const char* chara)
{
    char name[64];
    snprintf(name, sizeof name, "%s_PNL_charactername%s", kTalkForm, chara);
    const int id = GetObjIdByName(name);
    if (id < 0) DebugPrintf("%s id not found\n", name);
    return id;
}

int SetEvCharaPanelTexture(const char* chara, const char* face, int fade)
{
    try {
        const int id = GetPanelIdOfCharacter(chara, face);
        if (id < 0) ORV_THROW("0 > iPanelIx");
        if (!g_pDesktop || !g_pDesktop->GetObjByID(id)) ORV_THROW("!pBcbWin");
        CBcbGrPanelDraw* panel = TalkPanel(id);
        if (!panel) ORV_THROW("!pPanel");
        char picture[64];
        // Here the face does count: character 002 with face 03 uses PNL_002_03.bmp.
        snprintf(picture, sizeof picture, "PNL_%s_%s.bmp", chara, face);
        if (!panel->ChangeTexture(picture)) ORV_THROW("ChangeTexture fail");
        panel->Show(true);
        if (fade) {
            // Starts fully transparent; the two tasks below must share target and step, since the
            // second one predicts when the first will finish.
            panel->SetAlpha(0.0f);
            // The check stands in front of its twin, so it sees each alpha one step earlier.
            if (!EvsRegSubTask({nullptr, id, 1.0f, 0.2f, EVSTASK_ALPHA})) ORV_THROW("!EvsRegSubTask alpha change");
            if (!EvsRegSubTask({nullptr, id, 1.0f, 0.2f, EVSTASK_CHECK_ALPHA})) ORV_THROW("!EvsRegSubTask check alpha");
        }
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "SetEvCharaPanelTexture", e);
        return 0;
    }
}

int ShowEvChara(const char* chara, const char* face)
{
    try {
        if (strlen(chara) > EVS_CHARA_WORD_MAX || strlen(face) > EVS_FACE_WORD_MAX) ORV_THROW("word too long");
        // The name plate changes only with the character, so a new face leaves it alone.
        if (strcmp(chara, g_szEvsLastChara)) {
            if (*g_szEvsLastChara) {
                const int last = GetPanelIdOfCharacterName(g_szEvsLastChara);
                if (last < 0) ORV_THROW("last chara name panel ix fail");
                if (!SetEvPanelVisible(last, 0)) ORV_THROW("last chara name panel setvisible false fail");
            }
            const int plate = GetPanelIdOfCharacterName(chara);
            if (plate < 0) ORV_THROW("chara name panel ix fail");
            if (!SetEvPanelVisible(plate, 1)) ORV_THROW("chara name panel setvisible fail");
            CBcbWin* frame = g_pDesktop ? g_pDesktop->GetObjByID(EVS_NAME_FRAME_ID) : nullptr;
            if (!frame) ORV_THROW("!pBcbWin");
            frame->Show(true);
        }
        if (strcmp(chara, g_szEvsLastChara) || strcmp(face, g_szEvsLastFace)) {
            // Only the first character of an event fades in; later changes switch at once.
            const bool first = !*g_szEvsLastFace;
            if (!first) {
                const int last = GetPanelIdOfCharacter(g_szEvsLastChara, g_szEvsLastFace);
                if (last < 0) {
                    DebugPrintf("%s %s\n", g_szEvsLastChara, g_szEvsLastFace);
                    ORV_THROW("last chara panel ix fail");
                }
                // Hiding must come before the new picture is shown. For a new face of the same
                // character both steps concern the same panel, and the reverse order would leave
                // it invisible.
                if (!SetEvPanelVisible(last, 0)) {
                    DebugPrintf("%s %s\n", g_szEvsLastChara, g_szEvsLastFace);
                    ORV_THROW("last chara panel setvisible false fail");
                }
            }
            if (!SetEvCharaPanelTexture(chara, face, first)) ORV_THROW("!SetEvCharaPanelTexture");
        }
        // Remembered only after every step has succeeded, so these strings name the last character
        // shown completely.
        strcpy(g_szEvsLastChara, chara);
        strcpy(g_szEvsLastFace, face);
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "ShowEvChara", e);
        return 0;
    }
}

int InvisiblePanelByName(const char* name)
{
    const int id = GetObjIdByName(name);
    // A panel that does not exist counts as hidden. InvisibleAllCharacter relies on this, as it
    // tries every possible number.
    if (id < 0) return 1;
    if (SetEvPanelVisible(id, 0)) return 1;
    DebugPrintf("%s\n", name);
    DebugPrintf("%s:%s\n", "InvisiblePanelByName", "!SetEvPanelVisible");
    return 0;
}

void InvisibleAllCharacter()
{
    try {
        if (!g_pDesktop) ORV_THROW("!g_pDesktop");
        char name[64];
        // Tries characters 000 to 049, each with a name plate and faces 00 to 29, which makes 50 *
        // 31 = 1550 names. A character numbered 050 or above would not be hidden.
        for (int chara = 0; chara < 50; chara++) {
            snprintf(name, sizeof name, "%s_PNL_charactername%03d", kTalkForm, chara);
            if (!InvisiblePanelByName(name)) ORV_THROW("!InvisiblePanelByName");
            for (int face = 0; face < 30; face++) {
                snprintf(name, sizeof name, "%s_PNL_%03d_%02d", kTalkForm, chara, face);
                if (!InvisiblePanelByName(name)) ORV_THROW("!InvisiblePanelByName");
            }
        }
        CBcbWin* form = g_pDesktop->GetObjByID(EVS_TALK_FORM_ID);
        if (!form) ORV_THROW("can't get FROM2_FORM2");
        if (!form->Child()) ORV_THROW("can't get child");
        BCBWINLIST effects;
        if (!TalkObjectsByPrefix(kEffectPrefix, effects)) ORV_THROW("!EnumObjByCB");
        for (CBcbWin* e : effects) e->Show(false);
        snprintf(name, sizeof name, "%s_PNL_characternameWaku", kTalkForm);
        if (!InvisiblePanelByName(name)) ORV_THROW("Form2_PNL_characternameWaku");
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "InvisibleAllCharacter", e);
    }
}

int EvsRegSubTask(const EvsSubTask& task)
{
    // Starts at 1 to spare the list head. When all slots are taken nothing is registered and the
    // caller gets 0.
    for (int i = 1; i < EVS_SUBTASK_SLOT_NUM; i++) {
        if (g_EvsSubTask[i].type != EVSTASK_FREE) continue;
        g_EvsSubTask[i] = task;
        // New tasks go to the front of the list, so the one registered last runs first. The next
        // pointer passed in by the caller is overwritten.
        g_EvsSubTask[i].next = g_EvsSubTask[0].next;
        g_EvsSubTask[0].next = &g_EvsSubTask[i];
        return 1;
    }
    return 0;
}

namespace {

// a := alpha + step in single precision; done once the target is reached.
bool AlphaStep(const CBcbGrPanelDraw* panel, const EvsSubTask* task, float* next)
{
    *next = panel->GetAlpha() + task->step;
    // The sign of the step gives the direction. From 0.8 with a step of 0.2 the next value is 1.0,
    // which meets a target of 1.0. The value is not clamped, so another step could go past the
    // target.
    return task->step > 0.0f ? *next >= task->target : *next <= task->target;
}

// The fade's end: clicks count again and the balloon is shown.
int EndFade()
{
    CBcbWin* balloon = g_pDesktop ? g_pDesktop->GetObjByID(EVS_BALLOON_ID) : nullptr;
    // Cleared before the balloon is checked, so that a missing balloon cannot hold the fade mark
    // up.
    g_bEvsFadeBusy = 0;
    if (!balloon) {
        DebugPrintf("%s:%s\n", "EvsTaskFunc_ChkPanelAlpha", "!pBcbWin");
        return 0;
    }
    balloon->Show(true);
    return 1;
}

}  // namespace

// Task functions return 0 to run again on the next call, 1 when finished and 2 when the panel is
// gone.
int EvsTaskFunc_PanelAlpha(EvsSubTask* task)
{
    CBcbGrPanelDraw* panel = TalkPanel(task->panelId);
    if (!panel) {
        DebugPrintf("id = %d\n", task->panelId);
        DebugPrintf("%s:%s\n", "EvsTaskFunc_PanelAlpha", "!pPanel");
        return 2;
    }
    float a;
    const bool done = AlphaStep(panel, task, &a);
    panel->SetAlpha(a);
    return done ? 1 : 0;
}

int EvsTaskFunc_ChkPanelAlpha(EvsSubTask* task)
{
    // The mark goes up when the task first runs, not when it is registered.
    g_bEvsFadeBusy = 1;
    CBcbGrPanelDraw* panel = TalkPanel(task->panelId);
    if (!panel) {
        DebugPrintf("id = %d\n", task->panelId);
        DebugPrintf("%s:%s\n", "EvsTaskFunc_ChkPanelAlpha", "!pPanel");
        return 2;
    }
    float a;
    // Only predicts the step and does not set the alpha; the twin task does that later in the same
    // pass.
    if (!AlphaStep(panel, task, &a)) return 0;
    EndFade();
    return 1;
}

// A task whose panel has gone would fail on every frame, and the screen
// waits for every task to end: it is dropped instead, and a dropped check
// ends the fade as if it had run to its end.
void EvsExecSubTask()
{
    EvsSubTask* prev = &g_EvsSubTask[0];
    for (EvsSubTask* task = prev->next; task;) {
        // Taken before the task runs, because freeing its slot below clears the pointer.
        EvsSubTask* const next = task->next;
        int answer = 2;
        if (task->type == EVSTASK_ALPHA) answer = EvsTaskFunc_PanelAlpha(task);
        else if (task->type == EVSTASK_CHECK_ALPHA) answer = EvsTaskFunc_ChkPanelAlpha(task);
        if (answer == 0) {
            // Moves on only past a task that stays; after a removal the predecessor remains the
            // same.
            prev = task;
        } else {
            if (answer == 2 && task->type == EVSTASK_CHECK_ALPHA) EndFade();
            prev->next = next;
            // Makes the slot available to EvsRegSubTask again, so the task must already be out of
            // the list.
            task->type = EVSTASK_FREE;
            task->next = nullptr;
        }
        task = next;
    }
}

int EvsIsSubTaskEnd()
{
    // Looks at the slots and not at the list; both agree, because a slot is freed in the same step
    // that unlinks it.
    for (int i = 1; i < EVS_SUBTASK_SLOT_NUM; i++)
        if (g_EvsSubTask[i].type != EVSTASK_FREE) return 0;
    return 1;
}

void EvsClearSubTask()
{
    // Includes slot 0, whose null pointer empties the list. The fade mark is not touched here.
    for (EvsSubTask& t : g_EvsSubTask) t = {nullptr, 0, 0.0f, 0.0f, EVSTASK_FREE};
}

int EvsPlayVOICE(int n)
{
    // One voice is loaded at a time. The old one must be released before its number is
    // overwritten, or nothing would remember it.
    SoundReleaseSEList(g_EvsVoice);
    g_EvsVoice[0] = n;
    SoundLoadSEList(g_EvsVoice);
    return g_SoundMng.PlaySE(n);
}

int EvsPlaySE(int n)
{
    bool loaded = false;
    // Unlike voices, sound effects accumulate: each number is loaded once per event, and repeats
    // only play it.
    for (int have : g_EvsSeList) loaded = loaded || have == n;
    if (!loaded) {
        const int list[2] = {n, -1};
        SoundLoadSEList(list);
        g_EvsSeList.push_back(n);
    }
    return g_SoundMng.PlaySE(n);
}

int EvsDspEff(const char* a, const char* b)
{
    try {
        // For the words 01 and 02 the prefix is ANM_efc01_02, and every object of the talk form
        // whose name begins with it is shown.
        const std::string prefix = std::string(kEffectPrefix) + a + "_" + b;
        if (!g_pDesktop || !g_pDesktop->GetObjByID(EVS_TALK_FORM_ID)) ORV_THROW("!pBcbWin");
        BCBWINLIST effects;
        if (!TalkObjectsByPrefix(prefix.c_str(), effects)) ORV_THROW("!EnumObjByCB");
        for (CBcbWin* e : effects) e->Show(true);
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "EvsDspEff", e);
        return 0;
    }
}

void EvsReleaseSound()
{
    SoundReleaseSEList(g_EvsVoice);
    // Leaves a list with nothing in it, so releasing twice in a row does not release the same
    // voice again.
    g_EvsVoice[0] = g_EvsVoice[1] = -1;
    // The release call reads the list up to -1, so the end mark has to be added before the array
    // is handed over.
    g_EvsSeList.push_back(-1);
    SoundReleaseSEList(g_EvsSeList.data());
    g_EvsSeList.clear();
}

int CEvsTalk::SetBackground(const char* picture)
{
    CBcbGrPanelDraw* panel = TalkPanel(EVS_TALK_BACK_ID);
    if (!panel) {
        DebugPrintf("%s:%s\n", "CEvScript::StartNPC", "!pPanel");
        return 0;
    }
    // The panel's own answer is passed on, so StartNPC fails when the picture cannot be set.
    return panel->ChangeTexture(picture);
}

void CEvsTalk::EndEvent()
{
    // With both names empty, the first character of the next event fades in and no earlier panel
    // is looked up to be hidden.
    g_szEvsLastChara[0] = 0;
    g_szEvsLastFace[0] = 0;
    EvsClearSubTask();
}
