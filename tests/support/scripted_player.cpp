#include "scripted_player.h"

#include <algorithm>
#include <cstring>

#include "boardAction.h"
#include "boardRules.h"
#include "boardState.h"
#include "deckTask.h"
#include "formWindow.h"
#include "input.h"
#include "plydeck.h"
#include "taskList.h"
#include "vsMode.h"

namespace {

constexpr int kCardW = 70, kCardH = 100;
constexpr int kButton = 24;  // the rule arrows and the ring's browse buttons
constexpr int kMenuLine = 20;  // a menu row's height
// A place on the board that no card, button or panel covers.
constexpr int kRestX = 784, kRestY = 330;
// The phase panel: a click on it ends the main or the power-card phase.
constexpr int kPanelX = 78, kPanelY = 516;
// Decisions at one step before the player cancels, and before it gives up
// on the choice and takes another.
constexpr int kTriesBeforeCancel = 6;
constexpr int kBattleClickFrames = 8;

ScriptedPlayer* g_pHooked = nullptr;

void HookProc(PlatInputSnapshot& out)
{
    static PlatInputSnapshot s_Last = {};
    if (g_pHooked) g_pHooked->Decide(s_Last);
    out = s_Last;
}

int Value(const BattleCard* card) { return card ? card->pCard->attack + card->pCard->endurance : 0; }
// An aggressive character attacks its own player while it stands in an
// influence area: worth least to set, first to pay with or throw away.
bool Aggressive(const BattleCard* card) { return card && (card->pCard->flags & CARD_FLAG_AGGRESSIVE); }
int KeepValue(const BattleCard* card) { return Aggressive(card) ? -1 : Value(card); }
bool Selectable(const BattleCard* card) { return card && !(card->marks & BL_MARK_NOT_SELECT); }

struct Cell {
    BattleCard* card;
    int user, area, index;
};

std::vector<Cell> FieldCells(bool human, bool cpu, bool rule, bool infl)
{
    std::vector<Cell> cells;
    for (int user = 0; user < BL_PLAYER_NUM; ++user) {
        if ((user == 0 && !human) || (user == 1 && !cpu)) continue;
        if (rule) {
            int first = 0, shown = 0;
            DeckRuleVisible(user, &first, &shown);
            for (int i = first; i < first + shown; ++i)
                if (CardStack* s = BlGetRuleStack(user, i)) cells.push_back({s->pTop, user, BL_AREA_RULE, i});
        }
        if (infl)
            for (int area = BL_AREA_INFL; area < BL_AREA_INFL + BL_INFL_NUM; ++area)
                if (CardStack* s = BlGetInflTop(user, area)) cells.push_back({s->pTop, user, area, 0});
    }
    cells.erase(std::remove_if(cells.begin(), cells.end(), [](const Cell& c) { return !Selectable(c.card); }),
                cells.end());
    return cells;
}

std::vector<int> HandCells()
{
    std::vector<int> cells;
    const PlayerDeck* deck = BlGetDeck(0);
    int first = 0, shown = 0;
    DeckHandVisible(0, &first, &shown);
    for (int i = first; i < first + shown && i < deck->nMyCardCount; ++i)
        if (Selectable(deck->pHand[i])) cells.push_back(i);
    return cells;
}

// A character in the hand worth setting: not aggressive, its name free.
bool CharacterToSet()
{
    const PlayerDeck* deck = BlGetDeck(0);
    for (int i = 0; i < deck->nMyCardCount; ++i) {
        const BattleCard* card = deck->pHand[i];
        if (card && card->pCard->kind == CARD_KIND_CHARACTER && !Aggressive(card) && !BlIsNameBarred(0, card))
            return true;
    }
    return false;
}

// The strongest endurance and the strongest attack among the opponent's rule
// characters that could pay for a guard; -1 where there is none.
struct GuardStrength {
    int endurance = -1;
    int attack = -1;
};

GuardStrength StrongestGuards()
{
    GuardStrength best;
    for (int i = 0; i < BlGetDeck(1)->nRuleCount; ++i) {
        const CardStack* s = BlGetRuleStack(1, i);
        if (!s || s->nPowerCount <= 0) continue;
        best.endurance = std::max(best.endurance, int(s->pTop->pCard->endurance));
        best.attack = std::max(best.attack, int(s->pTop->pCard->attack));
    }
    return best;
}

// An attacker worth sending: its attack beats every guard the opponent
// could pay for, or no such guard can destroy it.
bool WorthAttacking(const BattleCard* card)
{
    if (!card) return false;
    const GuardStrength guards = StrongestGuards();
    return card->pCard->attack > guards.endurance || guards.attack < card->pCard->endurance;
}

bool WinningAttacker()
{
    for (int i = 0; i < BlGetDeck(0)->nRuleCount; ++i) {
        const CardStack* s = BlGetRuleStack(0, i);
        if (s && s->nPowerCount > 0 && WorthAttacking(s->pTop)) return true;
    }
    return false;
}

// A guard is worth its power card when the best guard survives the clash or
// destroys the attacker, or when the blow would end the match.
bool WorthGuarding()
{
    const BattleCard* attacker = PlyGuardSave.block ? PlyGuardSave.block->pAttacker : nullptr;
    if (!attacker) return true;
    const int attack = attacker->pCard->attack, endurance = attacker->pCard->endurance;
    if (BlGetDamageCount(0) + attack >= BL_DAMAGE_LOSE) return true;
    for (int i = 0; i < BlGetDeck(0)->nRuleCount; ++i) {
        const CardStack* s = BlGetRuleStack(0, i);
        if (s && s->nPowerCount > 0 && (s->pTop->pCard->endurance > attack || s->pTop->pCard->attack >= endurance))
            return true;
    }
    return false;
}

// The field cursor is on a selectable rule stack, or on an influence area
// whose ring holds a selectable stack.
bool FocusHoldsTarget()
{
    if (g_nPowerUser < 0) return false;
    if (g_nPowerDeck == BL_AREA_RULE) {
        const CardStack* s = BlGetRuleStack(g_nPowerUser, g_nPowerIndex);
        return s && Selectable(s->pTop);
    }
    const CardStack* top = BlGetInflTop(g_nPowerUser, g_nPowerDeck);
    const CardStack* s = top;
    while (s) {
        if (Selectable(s->pTop)) return true;
        s = s->pNext == top ? nullptr : s->pNext;
    }
    return false;
}

FormWindow* BattleWindow()
{
    FormWindow* w = g_FormList;
    return w && w->wOwner == VSMODE_TASK_ID ? w : nullptr;
}

}  // namespace

struct ScriptedPlayer::Menu {
    FormWindow* window;
    std::vector<bool> enabled;
    int Rows() const { return int(enabled.size()); }
    int Last() const { return Rows() - 1; }
};

ScriptedPlayer::ScriptedPlayer(const PlayerOptions& options)
    : m_Options(options), m_Rng(options.seed), m_nPause(options.pause)
{
}

void ScriptedPlayer::InstallHook()
{
    g_pHooked = this;
    PlatSetInputHook(HookProc);
}

void ScriptedPlayer::RemoveHook()
{
    g_pHooked = nullptr;
    PlatSetInputHook(nullptr);
}

int ScriptedPlayer::Pick(int n) { return n > 0 ? int(m_Rng() % uint32_t(n)) : 0; }

void ScriptedPlayer::Note(const std::string& text)
{
    constexpr size_t kKept = 400;
    if (m_Log.size() >= kKept) m_Log.erase(m_Log.begin(), m_Log.begin() + kKept / 2);
    const TASKNODE* battle = TaskScan(VSMODE_TASK_ID);
    m_Log.push_back(std::to_string(battle ? battle->desc.progno : -1) + ": " + text);
}

void ScriptedPlayer::Click(PlatInputSnapshot& io, int x, int y)
{
    io.x = x;
    io.y = y;
    io.physicalLeft = true;
    m_bRelease = true;
    ++m_nPresses;
}

void ScriptedPlayer::RightClick(PlatInputSnapshot& io, int x, int y)
{
    io.x = x;
    io.y = y;
    io.physicalRight = true;
    m_bRelease = true;
    ++m_nPresses;
}

void ScriptedPlayer::Key(PlatInputSnapshot& io, PlatKey key)
{
    io.keys[key] = true;
    m_bRelease = true;
    ++m_nPresses;
}

void ScriptedPlayer::Secondary(PlatInputSnapshot& io, const char* what)
{
    Note(what);
    if (m_Options.keys)
        Key(io, PLATKEY_X);
    else
        RightClick(io, kRestX, kRestY);
}

void ScriptedPlayer::Decide(PlatInputSnapshot& io)
{
    if (m_bRelease) {
        std::fill(std::begin(io.keys), std::end(io.keys), false);
        io.physicalLeft = io.physicalRight = false;
        m_bRelease = false;
        m_nPause = m_Options.pause;
        return;
    }
    if (m_nPause > 0) {
        --m_nPause;
        return;
    }
    const TASKNODE* battle = TaskScan(VSMODE_TASK_ID);
    if (!battle) return;
    const int step = battle->desc.progno;
    if (step == m_nLastStep) {
        ++m_nTries;
    } else {
        m_nLastStep = step;
        m_nTries = 0;
    }
    if ((step >= PLYPROG_MAIN && step < PLYPROG_MAIN_IDLE) || (step >= PLYPROG_POW && step < PLYPROG_POW_IDLE))
        m_nMoves = 0;
    if (ActOnWindow(io)) return;
    ActOnStep(io, step);
}

// ---------------------------------------------------------------------------
// Windows: the menus and the pages of cards won
// ---------------------------------------------------------------------------

bool ScriptedPlayer::ActOnWindow(PlatInputSnapshot& io)
{
    FormWindow* w = BattleWindow();
    if (w != m_pMenu) m_pMenu = nullptr;
    if (!w) return false;
    if (w->nKind == FORMTYPE_PAGE) {
        Note("next page");
        if (m_Options.keys)
            Key(io, PLATKEY_SPACE);
        else
            Click(io, (w->outer.left + w->outer.right) / 2, (w->outer.top + w->outer.bottom) / 2);
        return true;
    }
    if (w->nKind != FORMTYPE_MENU || !w->pText) return false;
    Menu menu{w, {}};
    const char* p = w->pText;
    for (;;) {
        menu.enabled.push_back(strncmp(p, "$c7", 3) != 0);
        const char* next = strstr(p, "$n");
        if (!next) break;
        p = next + 2;
    }
    const TASKNODE* battle = TaskScan(VSMODE_TASK_ID);
    const int step = battle ? battle->desc.progno : 0;
    // The keys take some frames to reach a row: the row chosen stays chosen.
    if (m_pMenu && step == m_nMenuStep) {
        ChooseRow(io, menu, m_nMenuRow);
        return true;
    }
    int row = menu.Last();
    if (step == PLYPROG_MAIN_MENU) {
        row = MainRow(menu);
    } else if (step == PLYPROG_POW_MENU) {
        row = PowerRow(menu);
    } else if (step == PLYPROG_ATK_MENU) {
        row = m_Current == PlayerIntent::AttackOwnArea && menu.enabled[1] ? 1 : 0;
    } else if (step == PLYPROG_GUARD_MENU) {
        const bool guard = m_Options.policy != PlayerPolicy::Greedy || WorthGuarding();
        row = m_Options.guards && guard && menu.enabled[0] && m_nGuardCancels == 0 ? 0 : 1;
        m_nGuardCancels = 0;
    }
    if (row < 0 || row >= menu.Rows() || !menu.enabled[size_t(row)]) row = menu.Last();
    m_pMenu = w;
    m_nMenuStep = step;
    m_nMenuRow = row;
    ChooseRow(io, menu, row);
    return true;
}

void ScriptedPlayer::ChooseRow(PlatInputSnapshot& io, const Menu& menu, int row)
{
    Note("menu row " + std::to_string(row));
    if (!m_Options.keys) {
        const FormWindow* w = menu.window;
        Click(io, (w->inner.left + w->inner.right) / 2, w->inner.top + row * kMenuLine + kMenuLine / 2);
        return;
    }
    const int at = menu.window->nSelect;
    if (at == row)
        Key(io, PLATKEY_SPACE);
    else
        Key(io, at < row ? PLATKEY_DOWN : PLATKEY_UP);
}

// Main menu rows: set a character, set a break card, attack, end the phase.
int ScriptedPlayer::MainRow(const Menu& menu)
{
    const int end = menu.Last();
    const auto intentRow = [](PlayerIntent i) {
        switch (i) {
        case PlayerIntent::SetChara: return 0;
        case PlayerIntent::SetBreak: return 1;
        case PlayerIntent::Attack:
        case PlayerIntent::AttackOwnArea: return 2;
        case PlayerIntent::EndPhase: return 3;
        default: return -1;
        }
    };
    int row = end;
    switch (m_Options.policy) {
    case PlayerPolicy::Script:
        while (m_nNextIntent < m_Options.script.size()) {
            const PlayerIntent next = m_Options.script[m_nNextIntent];
            const int r = intentRow(next);
            if (r < 0) break;  // a power-card phase intent: this phase ends first
            ++m_nNextIntent;
            if (r < menu.Rows() && menu.enabled[size_t(r)]) {
                m_Current = next;
                return r;
            }
            Note("intent not offered, dropped");
        }
        return end;
    case PlayerPolicy::Random: {
        if (m_nMoves >= m_Options.movesPerPhase) return end;
        std::vector<int> rows;
        for (int r = 0; r < menu.Rows(); ++r)
            if (menu.enabled[size_t(r)]) rows.push_back(r);
        row = rows.empty() ? end : rows[size_t(Pick(int(rows.size())))];
        m_Current = row == 2 && Pick(3) == 0 ? PlayerIntent::AttackOwnArea : PlayerIntent::Attack;
        break;
    }
    case PlayerPolicy::Greedy:
        if (m_nMoves >= m_Options.movesPerPhase) return end;
        m_Current = PlayerIntent::Attack;
        if (menu.enabled[2] && WinningAttacker())
            row = 2;
        else if (menu.enabled[0] && CharacterToSet())
            row = 0;
        else if (menu.enabled[1])
            row = 1;
        break;
    case PlayerPolicy::EndPhases: return end;
    }
    if (row != end) ++m_nMoves;
    return row;
}

// Power menu rows: set a power card, end the phase.
int ScriptedPlayer::PowerRow(const Menu& menu)
{
    const int end = menu.Last();
    switch (m_Options.policy) {
    case PlayerPolicy::Script:
        while (m_nNextIntent < m_Options.script.size()) {
            const PlayerIntent next = m_Options.script[m_nNextIntent];
            if (next != PlayerIntent::Power && next != PlayerIntent::EndPhase) return end;
            ++m_nNextIntent;
            if (next == PlayerIntent::EndPhase) return end;
            if (menu.enabled[0]) return 0;
            Note("intent not offered, dropped");
        }
        return end;
    case PlayerPolicy::Random:
    case PlayerPolicy::Greedy:
        if (m_nMoves >= m_Options.movesPerPhase || !menu.enabled[0]) return end;
        if (m_Options.policy == PlayerPolicy::Random && Pick(3) == 0) return end;
        ++m_nMoves;
        return 0;
    case PlayerPolicy::EndPhases: return end;
    }
    return end;
}

// ---------------------------------------------------------------------------
// Steps
// ---------------------------------------------------------------------------

void ScriptedPlayer::ActOnStep(PlatInputSnapshot& io, int step)
{
    const INPUTSTATE* in = InputDevGetState();
    switch (step) {
    case 4: {
        VSWORK* w = VsGetWork();
        if (!w) return;
        if (!m_Options.keys) {
            int x = 0, y = 0;
            VsRpsChoicePos(Pick(3), &x, &y);
            Note("who goes first");
            Click(io, x + 20, y + 20);
        } else if (!in || !in->bKeyMode || w->nSelect < 0 || Pick(3) == 0) {
            Key(io, Pick(2) ? PLATKEY_DOWN : PLATKEY_UP);
        } else {
            Note("who goes first");
            Key(io, PLATKEY_SPACE);
        }
        return;
    }
    // A battle waits for a click after each of its lines: one now and then
    // while the human's attack or the computer's turn runs.
    case 1106:
    case 1272:
        if (m_nTries % kBattleClickFrames != kBattleClickFrames - 1) return;
        [[fallthrough]];
    case 6:
    case VSPROG_WAIT:
        Note("click through");
        if (m_Options.keys)
            Key(io, PLATKEY_SPACE);
        else
            Click(io, kRestX, kRestY);
        return;
    case PLYPROG_MAIN_IDLE + 1: Idle(io, true); return;
    case PLYPROG_POW_IDLE + 1: Idle(io, false); return;
    case 1222:
    case 1242:
    case 1322:
    case 1407: ChooseHand(io, step); return;
    case 1225:
    case 1410:
        Note("confirm");
        if (m_Options.keys) {
            Key(io, PLATKEY_SPACE);
        } else if (step == 1225) {
            const SPRITEDRAW& s = VsGetWork()->pSprites[VSSPR_CARD_CURSOR];
            Click(io, s.x + kCardW / 2, s.y + kCardH / 2);
        } else {
            const DECKPOS dust = DeckGetAreaPos(0, BL_AREA_DUST);
            Click(io, dust.x + kCardH / 2, dust.y + kCardW / 2);
        }
        return;
    case 1228:
        Secondary(io, "cancel");
        return;
    case 1246:
    case 1250:
    case 1261:
    case 1267:
    case 1326:
    case 1621: ChooseField(io, step); return;
    default:
        if (step >= VSPROG_CPU && ++m_nCpuFrames % kBattleClickFrames == 0) Click(io, kRestX, kRestY);
        return;
    }
}

void ScriptedPlayer::Idle(PlatInputSnapshot& io, bool mainPhase)
{
    if (m_Options.policy == PlayerPolicy::Script && m_nNextIntent < m_Options.script.size() &&
        m_Options.script[m_nNextIntent] == PlayerIntent::Leave && !m_Options.keys) {
        ++m_nNextIntent;
        const SPRITEDRAW* leave = DeckGetBoardSprite(DECK_SPR_LEAVE);
        Note("leave");
        Click(io, leave->x + (leave->rcSize.right - leave->rcSize.left) / 2,
              leave->y + (leave->rcSize.bottom - leave->rcSize.top) / 2);
        return;
    }
    const bool endNow = m_Options.policy == PlayerPolicy::EndPhases ||
                        (m_Options.policy == PlayerPolicy::Script && m_nNextIntent >= m_Options.script.size());
    if (endNow && !m_Options.keys && Pick(2) == 0) {
        Note(mainPhase ? "end the main phase on the panel" : "end the power-card phase on the panel");
        Click(io, kPanelX, kPanelY);
        return;
    }
    Secondary(io, "open the menu");
}

void ScriptedPlayer::ChooseHand(PlatInputSnapshot& io, int step)
{
    const bool mayCancel = step != 1407;
    if (mayCancel && m_nTries >= kTriesBeforeCancel) {
        Secondary(io, "cancel the hand");
        return;
    }
    if (m_Options.keys) {
        // Alternately move the game's cursor on and take what it is on.
        if (m_nTries % 2 == 0 && (m_nTries > 0 || Pick(2) == 0)) {
            Key(io, PLATKEY_RIGHT);
        } else {
            Note("hand card under the cursor");
            Key(io, PLATKEY_SPACE);
        }
        return;
    }
    const std::vector<int> cells = HandCells();
    if (cells.empty()) {
        if (mayCancel) RightClick(io, kRestX, kRestY);
        return;
    }
    int chosen = cells[size_t(Pick(int(cells.size())))];
    if (m_Options.policy == PlayerPolicy::Greedy && m_nTries == 0) {
        const PlayerDeck* deck = BlGetDeck(0);
        const auto byValue = [deck](int a, int b) { return KeepValue(deck->pHand[a]) < KeepValue(deck->pHand[b]); };
        // The strongest to set; the weakest to pay with or to throw away.
        chosen = step == 1222 || step == 1242 ? *std::max_element(cells.begin(), cells.end(), byValue)
                                              : *std::min_element(cells.begin(), cells.end(), byValue);
    }
    const SPRITEDRAW& s = BlGetDeck(0)->pHand[chosen]->sprite;
    Note("hand card " + std::to_string(chosen));
    Click(io, s.x + kCardW / 2, s.y + kCardH / 2);
}

void ScriptedPlayer::ChooseField(PlatInputSnapshot& io, int step)
{
    // Once a break is paid for, it can only go on.
    const bool mayCancel = !((step == 1246 || step == 1250) && PlyPayCount > 0);
    if (mayCancel && m_nTries >= kTriesBeforeCancel * 2) {
        // A cancel of the guard choice asks the guard question again: then no guard.
        if (step == 1621) m_nGuardCancels = 1;
        Secondary(io, "cancel the choice");
        return;
    }
    if (step == 1250 && g_pFocusRule) {
        PageBreakRing(io);
        return;
    }
    if (m_Options.keys) {
        // Alternately move the game's cursor on and take what it is on; a
        // break's cursor stops only where a target is.
        const bool move = step == 1250 ? !FocusHoldsTarget() : m_nTries % 2 == 0 && (m_nTries > 0 || Pick(2) == 0);
        if (move) {
            Key(io, PLATKEY_RIGHT);
        } else {
            Note("field choice");
            Key(io, PLATKEY_SPACE);
        }
        return;
    }
    bool cpu = false, rule = true, infl = true;
    switch (step) {
    case 1246:  // a power card to pay with
    case 1261:  // the attacker
    case 1621: infl = false; break;  // the guard
    case 1267: rule = false; break;
    case 1326: break;
    default: cpu = true; break;  // a break target
    }
    const std::vector<Cell> cells = FieldCells(true, cpu, rule, infl);
    if (cells.empty()) {
        if (!ScrollToRule(io, cpu) && !(step == 1250 && OpenRingOf(io))) m_nTries = kTriesBeforeCancel * 2;
        return;
    }
    Cell chosen = cells[size_t(Pick(int(cells.size())))];
    if (m_Options.policy == PlayerPolicy::Greedy && m_nTries == 0) {
        const auto endurance = [](const Cell& a, const Cell& b) {
            return a.card->pCard->endurance < b.card->pCard->endurance;
        };
        if (step == 1261) {
            // The strongest of those worth sending.
            const auto score = [](const Cell& c) { return WorthAttacking(c.card) ? c.card->pCard->attack : -1; };
            chosen = *std::max_element(cells.begin(), cells.end(),
                                       [&score](const Cell& a, const Cell& b) { return score(a) < score(b); });
        }
        if (step == 1621) chosen = *std::max_element(cells.begin(), cells.end(), endurance);
        if (step == 1250) {
            // A break on an own influence character moves it to the rule area.
            const auto ownInfl = [](const Cell& c) { return c.user == 0 && c.area != BL_AREA_RULE; };
            const auto cpu = [](const Cell& c) { return c.user == 1; };
            auto it = std::find_if(cells.begin(), cells.end(), ownInfl);
            if (it == cells.end()) it = std::find_if(cells.begin(), cells.end(), cpu);
            if (it != cells.end()) chosen = *it;
        }
        if (step == 1326) {
            // An influence character nearest its mental power first: it moves
            // to the rule area with its power cards; then the rule character
            // with the fewest.
            const auto need = [](const Cell& c) {
                const CardStack* s = c.area == BL_AREA_RULE ? BlGetRuleStack(0, c.index) : BlGetInflTop(0, c.area);
                const int count = s ? s->nPowerCount : 0;
                return c.area == BL_AREA_RULE ? 100 + count : int(c.card->pCard->mental) - count;
            };
            chosen = *std::min_element(cells.begin(), cells.end(),
                                       [&need](const Cell& a, const Cell& b) { return need(a) < need(b); });
        }
    }
    Note("field card of player " + std::to_string(chosen.user) + ", area " + std::to_string(chosen.area) + ", index " +
         std::to_string(chosen.index));
    Click(io, chosen.card->sprite.x + kCardW / 2, chosen.card->sprite.y + kCardH / 2);
}

// A selectable rule stack scrolled out of sight: one step of the arrows
// towards it.
bool ScriptedPlayer::ScrollToRule(PlatInputSnapshot& io, bool cpu)
{
    for (int user = 0; user < (cpu ? BL_PLAYER_NUM : 1); ++user) {
        int first = 0, shown = 0;
        DeckRuleVisible(user, &first, &shown);
        for (int i = 0; i < BlGetDeck(user)->nRuleCount; ++i) {
            if ((i >= first && i < first + shown) || !Selectable(BlGetRuleStack(user, i)->pTop)) continue;
            const DECKPOS arrow = DeckGetArrowPos(i < first, user, 1);
            Note("scroll the rule area of player " + std::to_string(user));
            Click(io, arrow.x + kButton / 2, arrow.y + kButton / 2);
            return true;
        }
    }
    return false;
}

// A break target may lie under an influence area's top, where only paging
// the area's ring shows it: the area is opened first.
bool ScriptedPlayer::OpenRingOf(PlatInputSnapshot& io)
{
    for (int user = 0; user < BL_PLAYER_NUM; ++user) {
        for (int area = BL_AREA_INFL; area < BL_AREA_INFL + BL_INFL_NUM; ++area) {
            const CardStack* top = BlGetInflTop(user, area);
            if (!top) continue;
            for (const CardStack* s = top->pNext; s && s != top; s = s->pNext) {
                if (!Selectable(s->pTop)) continue;
                Note("open the ring of player " + std::to_string(user) + ", area " + std::to_string(area));
                Click(io, top->pTop->sprite.x + kCardW / 2, top->pTop->sprite.y + kCardH / 2);
                return true;
            }
        }
    }
    return false;
}

// With a ring open for a break: the shown stack is taken when it may be,
// else the next one shown; past the last the ring is closed again.
void ScriptedPlayer::PageBreakRing(PlatInputSnapshot& io)
{
    const PlayerDeck* deck = BlGetDeck(g_nPowerUser);
    if (PlyBrkViewSelectable()) {
        Note("take the shown stack");
        if (m_Options.keys)
            Key(io, PLATKEY_SPACE);
        else
            Click(io, g_pFocusRule->pTop->sprite.x + kCardW / 2, g_pFocusRule->pTop->sprite.y + kCardH / 2);
    } else if (PlyBrowse.index + 1 < PlyBrowse.size) {
        Note("next in the ring");
        const SPRITEDRAW& forward = deck->browse[1];
        if (m_Options.keys)
            Key(io, PLATKEY_RIGHT);
        else
            Click(io, forward.x + kButton / 2, forward.y + kButton / 2);
    } else {
        Secondary(io, "close the ring");
    }
}
