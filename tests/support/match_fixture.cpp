#include "match_fixture.h"

#include <sstream>

#include "Gloabel.h"
#include "boardAction.h"
#include "boardBuilder.h"
#include "boardState.h"
#include "chr_select.h"
#include "cpuBlThink.h"
#include "formWindow.h"
#include "inter_msn.h"
#include "random.h"
#include "startup.h"
#include "taskList.h"
#include "vsMode.h"

namespace {

bool Fail(std::string* why, const char* text)
{
    if (why) *why = text;
    return false;
}

}  // namespace

MatchSession::MatchSession(const MatchOptions& options) : m_Options(options) {}

MatchSession::~MatchSession()
{
    // A session that only watches, or where the CPU opponent plays, leaves
    // the computer's table as it found it.
    if (m_pCpu) CpuStandInRemove();
    m_pGame.reset();
}

bool MatchSession::Start(std::string* why)
{
    // Checked before SampleGame is constructed, so a build without data creates no temporary
    // folder.
    if (!SampleGame::Available()) return Fail(why, "no sample data in this build");
    m_pGame = std::make_unique<SampleGame>();
    if (!m_pGame->Start()) return Fail(why, "the game did not start");
    // The start-up installed the CPU opponent.
    if (!m_Options.cpu) m_pCpu = &CpuStandInInstall();
    return StartMatch(why);
}

bool MatchSession::Next(uint32_t seed, std::string* why)
{
    m_Options.seed = seed;
    m_strLast.clear();
    m_nSame = m_nFrames = m_nResult = 0;
    return StartMatch(why);
}

bool MatchSession::StartMatch(std::string* why)
{
    TaskDeleteById(MENU_TASK_ID);
    if (!ChrSelLoadCPUDeck(m_Options.npc)) return Fail(why, "the opponent's deck cannot be read");
    g_iIntmNpcNo = m_Options.npc;
    // Both cursors stay within 0 to 255: seed 40 gives 40 and 280 % 256 = 24. Seeds that differ by
    // a multiple of 256 give the same pair.
    RandSetCursors(int32_t(m_Options.seed % 256), int32_t(m_Options.seed * 7 % 256));
    if (m_Options.cpu) {
        GlobalSetCurDeckIx(GlobalGetMainDeckIx());
        CpuBlReactionInit1Game();
    }
    if (!CreateVsMode(GlobalGetCurDeck()->entry, g_CpuDeck)) return Fail(why, "the battle did not start");
    return true;
}

TASKDESC* MatchSession::Battle() const
{
    TASKNODE* node = TaskScan(VSMODE_TASK_ID);
    return node ? &node->desc : nullptr;
}

std::string MatchSession::Signature() const
{
    const TASKDESC* battle = Battle();
    std::string s = std::to_string(battle ? battle->progno : -1);
    s += DescribeSide(0, true) + "|" + DescribeSide(1, true);
    if (g_FormList) s += "|w" + std::to_string(g_FormList->nKind) + ":" + std::to_string(g_FormList->nSelect);
    return s;
}

bool MatchSession::Watch()
{
    ++m_nFrames;
    if (const TASKDESC* battle = Battle()) {
        const int step = battle->progno;
        const bool end = step == VSPROG_WIN || step == VSPROG_LOSE || step == VSPROG_DRAW || step == VSPROG_LEAVE;
        // Only the first end step is kept; a later one, such as leaving after a win, does not
        // replace it.
        if (end && !m_nResult) m_nResult = step;
    } else {
        return true;
    }
    std::string now = Signature();
    // With a limit of 3000, the first frame of a new signature stores it, the next 2999 equal ones
    // answer true and the one after answers false.
    if (now == m_strLast) return ++m_nSame < m_Options.stuckFrames;
    m_strLast = std::move(now);
    m_nSame = 0;
    return true;
}

std::string MatchSession::Dump() const
{
    std::ostringstream out;
    const TASKDESC* battle = Battle();
    out << "frame " << m_nFrames << ", battle step " << (battle ? int(battle->progno) : -1) << "\n";
    out << "human: " << DescribeSide(0, true) << "\n";
    out << "cpu: " << DescribeSide(1, true) << "\n";
    if (g_FormList)
        out << "window: kind " << g_FormList->nKind << ", owner " << g_FormList->wOwner << ", select "
            << g_FormList->nSelect << ", text " << (g_FormList->pText ? g_FormList->pText : "") << "\n";
    return out.str();
}

void MatchSession::SetPosition(const std::string& human, const std::string& cpu, int step)
{
    // The real links give back the faces set-up took before the builder
    // replaces the sides; the builder's cards then take theirs.
    BlReleaseDeck(0);
    BlReleaseDeck(1);
    BuildSide(0, human);
    BuildSide(1, cpu);
    ShowFaces(0);
    ShowFaces(1);
    // Without a battle task the sides are still replaced and only the step is dropped.
    if (TASKDESC* battle = Battle()) battle->progno = uint16_t(step);
}
