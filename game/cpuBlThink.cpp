/*
 * Plays the CPU's side of a card battle: its turn, its guards against attacks and its spoken
 * reactions. CpuBlInit installs the entry points and loads weights that let a random byte reverse
 * a judgement. CpuBlTurnProc advances the turn step by step, and the main and power-card phases
 * run on sync threads that list candidates, sort them by chained keys, queue board actions and
 * suspend until those end. The parts share g_CpuBlData, which holds the deck parameters, the guard
 * plan and scratch values; a sort that reads a scratch value needs it set beforehand.
 */
#include "cpuBlThink.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app.h"
#include "bcbDrawObj.h"
#include "bcbGameObj.h"
#include "BcbDfmDesktop.h"
#include "boardAction.h"
#include "boardRules.h"
#include "deckTask.h"
#include "inter_msn.h"
#include "log.h"
#include "objIdTable.h"
#include "plat_clock.h"
#include "random.h"
#include "syncThread.h"
#include "taskList.h"
#include "vsMode.h"

// The scratch fields in thinkWork change their meaning with the user: iWork is the side while
// break targets are sorted and the spirit budget while characters are. Set them directly before
// the sort that reads them, and do not expect them to survive another choice.
CpuBlData g_CpuBlData;

// The index is the rule number, a CPUBL_W_ constant, and the text is what column 0 of the weight
// table must hold. A key put in the wrong place would give a rule another rule's percent without
// any error.
const char* const CpuBlWeightKeys[CPUBL_WEIGHT_NUM] = {
    "CPUINFL_EXIST_GUARD",
    "CPUINFL_CHK_CPU_DECK_REST",
    "CPUINFL_CHK_CPU_LIFE_REST_UNDER_M2",
    "CPUINFL_CHK_RANDOM_0_M1",
    "CPUINFL_CHK_RANDOM_FIRST",
    "CPUINFL_GSQ_1SIDEWIN",
    "CPUINFL_GSQ_IS_ACE",
    "CPUINFL_GSQ_MAIN_F_IS_OVER_5",
    "CPUMAIN_CSQ_MAIN_INFL_EXIST",
    "CPUMAIN_CSQ_ACE_IS_RULE",
    "CPUMAIN_CSQ_MAIN_F_IS_OVER_5",
    "CPUMAIN_CSQ_NOT_MAIN_IS_INFL",
    "CPUMAIN_MAIN_RANDOM_TO_BRKSQ",
    "CPUMAIN_MAIN_RANDOM_TO_BRKSQ040902",
    "CPUMAIN_MAIN_RANDOM_BEFORE_ATKSQ",
    "CPUMAIN_AGGLATK_RANDOM_TO_ATK",
    "CPUENMAIN_ATK_RANDOM_FROM_DMGCHK",
    "CPUENMAIN_ATK_RANDOM_FROM_GUARDCHK",
};

namespace {

const char* const kFactionName[] = {"勢力0", "勢力1", "勢力2", "勢力3", "勢力4"};
constexpr int kFactionNum = 5;

// A percent far outside 0 to 100 means the same as its bound, and p * 255 stays in range.
constexpr long kPercentBound = 1000;

const char* FactionName(int faction)
{
    // A number outside the table, such as the -1 of a deck without a main faction, gets a text of
    // its own instead of reading past the array.
    return faction >= 0 && faction < kFactionNum ? kFactionName[faction] : "なし";
}

const CARDDATA* Rec(const BattleCard* card) { return card->pCard; }
const CARDDATA* Top(const CardStack* stack) { return stack->pTop->pCard; }
// While the parameters are cleared mainFaction is -1, so no card with a valid faction counts as
// main.
int IsMain(const CARDDATA* card) { return card->faction == g_CpuBlData.spParam.mainFaction; }
// A card is identified by number and category together; two cards may share a number in different
// categories.
int SameCard(const CARDDATA* a, const CARDDATA* b) { return a->cardNo == b->cardNo && a->category == b->category; }

// The first key that decides.
template <typename... Keys>
int Chain(Keys... keys)
{
    // Keys run in the order given, and the first nonzero answer stops the rest: negative puts a
    // first, positive puts b first. With LowerAttack and then UnnamedFirst, two cards of attack 3
    // tie on the first key, and if only a has a name the second key gives 1, so b comes first.
    int answer = 0;
    ((answer == 0 ? (answer = keys()) : 0), ...);
    return answer;
}

// a first when test(a) holds and test(b) does not.
template <typename T, typename Test>
int FirstWhen(const T& a, const T& b, Test test)
{
    // Gives 0 both when the test holds for the two items and when it holds for neither, so that
    // the next key of a chain can decide.
    const bool ta = test(a);
    const bool tb = test(b);
    return ta == tb ? 0 : ta ? -1 : 1;
}

int HandCount(int player) { return BlGetDeck(player)->nMyCardCount; }

void DumpRuleList(const CpuBlRuleList* list, const char* label)
{
    if (label) DebugPrintf("%s", label);
    for (int i = 0; i < list->ct; ++i) DebugPrintf("リストアップ　%d : %s\n", list->e[i].ix, Top(list->e[i].pStack)->name);
    DebugPrintf("%d枚をリストアップ\n", list->ct);
}

void DumpHandList(const CpuBlHandList* list, const char* label)
{
    if (label) DebugPrintf("%s", label);
    for (int i = 0; i < list->ct; ++i) DebugPrintf("リストアップ　%d : %s\n", list->e[i].ix, Rec(list->e[i].pCard)->name);
    DebugPrintf("%d枚をリストアップ\n", list->ct);
}

void DumpHand(int player)
{
    DebugPrintf("現在の手札　表示開始\n");
    const PlayerDeck* const deck = BlGetDeck(player);
    for (int i = 0; i < deck->nMyCardCount; ++i) DebugPrintf("%d : %s\n", i, Rec(deck->pHand[i])->name);
    DebugPrintf("現在の手札　表示終了\n");
}

}  // namespace

// ---------------------------------------------------------------------------
// Data and weights
// ---------------------------------------------------------------------------

int CpuBlInit()
{
    // Installed before the weights are read, so the CPU can play even when the table fails to
    // load. A rule without a row in the table simply keeps its judgement in CpuBlJudgeReverse.
    CpuBlInstallProcs();
    g_CpuBlData.CpuBlWeightTable.Clear();
    CpuBlReactionClearCounters();
    CpuBlReactionInit1Turn();
    // A null text also marks the reaction slot as free; see CpuBlIsReactionBusy.
    g_CpuBlData.react = CpuBlReactRow{};
    try {
        char path[APP_MAX_PATH + 32];
        snprintf(path, sizeof path, "%sDAT\\cpuThWeight.csv", g_szBasePath);
        if (!g_CpuBlData.CpuBlWeightTable.LoadFromFile(path, 1)) ORV_THROW("load error");
        return 1;
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
        return 0;
    }
}

namespace {

// The first row of the rule's key; its percent cell read clamped, and as 0
// when it is missing or not a number.
bool FindWeight(int rule, int* percentOut)
{
    if (rule < 0 || rule >= CPUBL_WEIGHT_NUM) return false;
    const CCsvTool& table = g_CpuBlData.CpuBlWeightTable;
    if (table.GetColumnNum() < 1) return false;
    for (int line = 0; line < table.GetStringNum(); ++line) {
        const char* const key = table.GetCellStr(line, 0);
        if (!key || strcmp(key, CpuBlWeightKeys[rule]) != 0) continue;
        const char* const cell = table.GetColumnNum() > 1 ? table.GetCellStr(line, 1) : nullptr;
        *percentOut = 0;
        if (!cell) return true;
        char* end = nullptr;
        // strtol sets errno on overflow but does not reset it on success, so an old ERANGE would
        // otherwise be taken for this cell's.
        errno = 0;
        const long percent = strtol(cell, &end, 10);
        if (end == cell) return true;
        // Limits the stored value to 1000 either way. A cell of 250 is kept as it is and one of
        // 5000 becomes 1000, so the later p * 255 is at most 255000 in size and fits an int.
        if (percent > kPercentBound || (errno == ERANGE && percent > 0))
            *percentOut = int(kPercentBound);
        else if (percent < -kPercentBound || (errno == ERANGE && percent < 0))
            *percentOut = int(-kPercentBound);
        else
            *percentOut = int(percent);
        return true;
    }
    return false;
}

}  // namespace

int CpuBlGetWeight(int rule)
{
    int percent = 0;
    // -1 stands for a missing row, but a cell may also hold -1. CpuBlJudgeReverse asks FindWeight
    // itself, which tells the two apart.
    return FindWeight(rule, &percent) ? percent : -1;
}

// The percent is the chance that d is kept, not the chance of a reversal. At 100 or more, or
// without a row, d is returned and no random byte is drawn. At 0 or below the threshold is never
// above the byte, so the result is reversed each time.
int CpuBlJudgeReverse(int d, int rule)
{
    int p = 0;
    if (!FindWeight(rule, &p) || p >= 100) return d;
    DebugPrintf("%d per\n", p);
    // In integers: a float factor of 2.55 would give 50 for 20 percent.
    const int t = p * 255 / 100;
    if (t > RandGetByte()) return d;
    DebugPrintf("%s判定が逆になった\n", CpuBlWeightKeys[rule]);
    return d ? 0 : 1;
}

// Filling the bytes with 0xFF makes the signed fields read as -1. CpuBlAceIndex takes the negative
// ace count as an empty list, and no valid faction equals -1, so the CPU then has neither aces nor
// a main faction.
void CpuBlClearSpParam() { memset(&g_CpuBlData.spParam, 0xFF, sizeof g_CpuBlData.spParam); }

void CpuBlSetSpParam(const int32_t* numbers, const int32_t* categories, int mainFaction, int playerMainFaction)
{
    CpuBlSpParam& sp = g_CpuBlData.spParam;
    memset(sp.aceNo, 0, sizeof sp.aceNo);
    memset(sp.aceCategory, 0, sizeof sp.aceCategory);
    int n = 0;
    // Copies up to the first zero number or until the list is full. The order is kept because the
    // position is the rank of an ace: CpuBlSortSubAce and CpuBlGetAceOnRule prefer the lower one.
    while (numbers && n < CPUBL_LIST_NUM && numbers[n] != 0) {
        sp.aceNo[n] = numbers[n];
        sp.aceCategory[n] = categories ? categories[n] : 0;
        ++n;
    }
    sp.aceCount = n;
    sp.mainFaction = mainFaction;
    sp.playerMainFaction = playerMainFaction;
    DebugPrintf("プレイヤーのメイン勢力は%s\n", FactionName(playerMainFaction));
}

int CpuBlAceIndex(const CARDDATA* card)
{
    const CpuBlSpParam& sp = g_CpuBlData.spParam;
    // Brings the count into range before it is used as a loop bound. The -1 left by
    // CpuBlClearSpParam becomes 0, so the search finds nothing.
    const int count = sp.aceCount < 0 ? 0 : sp.aceCount > CPUBL_LIST_NUM ? CPUBL_LIST_NUM : sp.aceCount;
    for (int i = 0; i < count; ++i) {
        if (sp.aceNo[i] == card->cardNo && sp.aceCategory[i] == card->category) return i;
    }
    return -1;
}

int CpuBlIsAce(int cardNo, int category)
{
    CARDDATA probe;
    // Only these two fields are filled, because CpuBlAceIndex reads no others. Negative arguments
    // are rejected in the return before the lookup, so a value changed by the cast cannot match an
    // ace.
    probe.cardNo = uint16_t(cardNo);
    probe.category = uint16_t(category);
    return cardNo >= 0 && category >= 0 && CpuBlAceIndex(&probe) >= 0;
}

// What would remain in the deck after the coming draw: 10 cards with a draw count of 3 give 7. The
// result can be negative when the draw is larger than the deck.
int CpuBlGetDeckRest(int player) { return BlGetDeck(player)->deck.nCount - BlGetDrawCount(player); }

// ---------------------------------------------------------------------------
// Thinking toolkit
// ---------------------------------------------------------------------------

int CpuBlClashResult(const CARDDATA* a, const CARDDATA* b)
{
    // A side falls when the other's attack reaches its endurance; equality is enough. With a at
    // attack 4, endurance 3 and b at attack 3, endurance 4, 4 >= 4 and 3 >= 3, so both fall. The
    // result is told from a's side, so the order of the arguments matters: the guard code passes
    // the guard first and the attacker second.
    const bool bDies = a->attack >= b->endurance;
    const bool aDies = b->attack >= a->endurance;
    if (aDies && bDies) return CPUBL_CLASH_BOTH;
    if (bDies) return CPUBL_CLASH_FIRST_WIN;
    if (aDies) return CPUBL_CLASH_SECOND_WIN;
    return CPUBL_CLASH_NONE;
}

void CpuBlInitRuleList(CpuBlRuleList* list)
{
    for (CpuBlRuleEntry& e : list->e) e = CpuBlRuleEntry{nullptr, -1};
    list->ct = 0;
}

void CpuBlInitHandList(CpuBlHandList* list)
{
    for (CpuBlHandEntry& e : list->e) e = CpuBlHandEntry{nullptr, 0, -1};
    list->ct = 0;
}

void CpuBlInitBreakList(CpuBlBreakList* list)
{
    for (CpuBlBreakEntry& e : list->e) {
        e.pCard = nullptr;
        e.type = 0;
        e.ix = -1;
        // The targets themselves are not wiped. Only the first targetCt of them are valid, and
        // what lies beyond is left over from an earlier listing.
        e.targetCt = 0;
    }
    list->ct = 0;
}

void CpuBlClearGuardList()
{
    for (CpuBlGuardPair& p : g_CpuBlData.CpuBlGuardList.pair) p = CpuBlGuardPair{-1, -1};
    g_CpuBlData.CpuBlGuardList.ct = 0;
}

int CpuBlAddRuleCardList(CpuBlRuleList* list, int ix, CardStack* stack)
{
    // A full list refuses the entry and logs it. The listing functions do not look at the result,
    // so a listing that is too long is cut off at CPUBL_LIST_NUM instead of failing.
    if (list->ct < 0 || list->ct >= CPUBL_LIST_NUM) {
        DebugPrintf("%s(%d)\n", __FILE__, __LINE__);
        DebugPrintf("%s:%s\n", "CpuBlAddRuleCardList", "out of range");
        return 0;
    }
    // The index is the position in the array the caller walked, not in this list; what is chosen
    // from the list later is reported by that index.
    list->e[list->ct++] = CpuBlRuleEntry{stack, ix};
    return 1;
}

int CpuBlAddHandList(CpuBlHandList* list, BattleCard* card, int type, int ix)
{
    if (list->ct < 0 || list->ct >= CPUBL_LIST_NUM) {
        DebugPrintf("%s:%s\n", "CpuBlAddHandList", "out of range");
        return 0;
    }
    list->e[list->ct++] = CpuBlHandEntry{card, type, ix};
    return 1;
}

int CpuBlListUpField(int player, CpuBlRuleList* list, const char* label)
{
    // Lists the rule stacks whose top card is still selectable after BlMarkGuardChara. The CPU
    // uses it both for guards and for its own attackers. It works through the marks on the cards,
    // which it clears before and after, so marks that a caller has set do not survive the call.
    CpuBlInitRuleList(list);
    // Marks left by the human's menus would hide characters that can guard.
    BlClearMarkBoth(1);
    BlMarkGuardChara(player, 0, 1.0f);
    const PlayerDeck* const deck = BlGetDeck(player);
    for (int i = 0; i < deck->nRuleCount; ++i) {
        if (!(deck->pRule[i]->pTop->marks & BL_MARK_NOT_SELECT)) CpuBlAddRuleCardList(list, i, deck->pRule[i]);
    }
    BlClearMarkAll(1);
    DumpRuleList(list, label);
    return list->ct;
}

int CpuBlListUpRule(int player, CpuBlRuleList* list, const char* label)
{
    CpuBlInitRuleList(list);
    const PlayerDeck* const deck = BlGetDeck(player);
    for (int i = 0; i < deck->nRuleCount; ++i) CpuBlAddRuleCardList(list, i, deck->pRule[i]);
    DumpRuleList(list, label);
    return list->ct;
}

int CpuBlListUpHandBreak(int player, CpuBlHandList* list, const char* label)
{
    CpuBlInitHandList(list);
    const PlayerDeck* const deck = BlGetDeck(player);
    for (int i = 0; i < deck->nMyCardCount; ++i) {
        if (Rec(deck->pHand[i])->kind == CARD_KIND_BREAK) CpuBlAddHandList(list, deck->pHand[i], 0, i);
    }
    DumpHandList(list, label);
    return list->ct;
}

// Asks whether the character at hand position k could be set first and then be broken by breakCard
// in the same sequence. Both kinds must fit, neither card's name may stand in the way on the
// field, and the cost must be payable. An index outside the hand gives 0.
int CpuBlChkBreakHandChara(int player, int k, const BattleCard* breakCard)
{
    const PlayerDeck* const deck = BlGetDeck(player);
    if (k < 0 || k >= deck->nMyCardCount) return 0;
    const BattleCard* const chara = deck->pHand[k];
    const CARDDATA* const c = Rec(chara);
    const CARDDATA* const b = Rec(breakCard);
    if (c->kind != CARD_KIND_CHARACTER || b->kind != CARD_KIND_BREAK) return 0;
    if (BlIsNameBarred(player, chara)) return 0;
    if (b->nameId && (BlIsNameOnField(0, b->nameId) || BlIsNameOnField(1, b->nameId))) return 0;
    // The same name condition as for a target on the field.
    if (!(c->nameId == 0 || c->nameId == b->nameId)) return 0;
    // One common bit in either mask is enough: masks 6 and 4 share bit 4 and match, while 2 and 4
    // share none.
    if (!((c->iconMask0 & b->iconMask0) || (c->iconMask1 & b->iconMask1))) return 0;
    return BlChkBreakCost(player, breakCard);
}

int CpuBlListUpBreakable(int player, CpuBlHandList* list, const char* label)
{
    CpuBlInitHandList(list);
    const PlayerDeck* const deck = BlGetDeck(player);
    // Works in two passes. The first takes what BlMarkHandBreak leaves selectable and gives it
    // type 1. The second looks at the break cards not yet listed and adds them as type 2 when a
    // character in the hand could be their target. CpuBlMkListBroken relies on the type to decide
    // where it searches for targets.
    BlClearMarkBoth(1);
    BlMarkHandBreak(player, 0, 0.0f);
    for (int i = 0; i < deck->nMyCardCount; ++i) {
        if (!(deck->pHand[i]->marks & BL_MARK_NOT_SELECT)) CpuBlAddHandList(list, deck->pHand[i], 1, i);
    }
    BlClearMarkAll(1);
    for (int i = 0; i < deck->nMyCardCount; ++i) {
        BattleCard* const card = deck->pHand[i];
        if (Rec(card)->kind != CARD_KIND_BREAK) continue;
        bool listed = false;
        for (int j = 0; j < list->ct; ++j) listed |= list->e[j].ix == i;
        if (listed) continue;
        for (int k = 0; k < deck->nMyCardCount; ++k) {
            if (!CpuBlChkBreakHandChara(player, k, card)) continue;
            DebugPrintf("手札%sからのブレイクでリストアップ　%d : %s\n", Rec(deck->pHand[k])->name, i, Rec(card)->name);
            CpuBlAddHandList(list, card, 2, i);
            // One fitting character is enough to list the card. Its full set of hand targets is
            // gathered later by AddHandCharaTargets.
            break;
        }
    }
    DumpHandList(list, label);
    return list->ct;
}

int CpuBlIsOnRule(int player, int cardNo, int category)
{
    const PlayerDeck* const deck = BlGetDeck(player);
    for (int i = 0; i < deck->nRuleCount; ++i) {
        const CARDDATA* const top = Top(deck->pRule[i]);
        if (top->cardNo == cardNo && top->category == category) return 1;
    }
    return 0;
}

int CpuBlGetAceOnRule(int player, int* out, int cardNo, int category)
{
    *out = -1;
    const PlayerDeck* const deck = BlGetDeck(player);
    // A negative number or category asks for the best ace instead of a certain card. The lowest
    // rank wins: with ranks 2, none and 0 on the positions 0, 1 and 2, out becomes 2.
    if (cardNo < 0 || category < 0) {
        int best = INT_MAX;
        for (int i = 0; i < deck->nRuleCount; ++i) {
            const int ace = CpuBlAceIndex(Top(deck->pRule[i]));
            if (ace >= 0 && ace < best) {
                best = ace;
                *out = i;
            }
        }
    } else {
        // A certain card is searched from the last position backwards, and it counts only if it is
        // one of the aces.
        for (int i = deck->nRuleCount - 1; i >= 0 && *out < 0; --i) {
            const CARDDATA* const top = Top(deck->pRule[i]);
            if (top->cardNo == cardNo && top->category == category && CpuBlAceIndex(top) >= 0) *out = i;
        }
    }
    return *out >= 0;
}

int CpuBlCountMainFactor(int player)
{
    const PlayerDeck* const deck = BlGetDeck(player);
    int count = 0;
    // Adds one for each stack whose top is of the main faction. It counts stacks; the factor value
    // printed on the cards plays no part in it.
    for (int i = 0; i < deck->nRuleCount; ++i) count += IsMain(Top(deck->pRule[i]));
    DebugPrintf("メイン勢力のファクター数 : %d\n", count);
    return count;
}

int CpuBlIsInHandList(const CpuBlHandList* list, int cardNo, int category)
{
    for (int i = 0; i < list->ct; ++i) {
        const CARDDATA* const c = Rec(list->e[i].pCard);
        if (c->cardNo == cardNo && c->category == category) return 1;
    }
    return 0;
}

int CpuBlACardWinAllEnemy(const CARDDATA* card, int player, int activeOnly)
{
    CpuBlRuleList list;
    if (activeOnly)
        CpuBlListUpField(player, &list, nullptr);
    else
        CpuBlListUpRule(player, &list, nullptr);
    // The card must win one-sidedly against each listed character, so a clash in which both fall
    // is not enough. With nobody on the other side the loop does not run and the answer is 1.
    for (int i = 0; i < list.ct; ++i) {
        if (CpuBlClashResult(card, Top(list.e[i].pStack)) != CPUBL_CLASH_FIRST_WIN) return 0;
    }
    return 1;
}

// Finds the first of the player's characters, in board order and not by strength, that beats each
// opponent in the list one-sidedly. An empty opposing list makes the first admissible character a
// winner. A list is rebuilt only when its relist flag is set; otherwise the caller must have
// filled it already.
int CpuBlChkMyChrAllWin(int player, CpuBlRuleList* own, CpuBlRuleList* opp, int* out, int acesOnly, int relistOwn,
                        int relistOpp)
{
    char label[64];
    if (relistOwn) {
        snprintf(label, sizeof label, "player_%d 行動可能リスト\n", player);
        CpuBlListUpField(player, own, label);
    }
    if (relistOpp) {
        snprintf(label, sizeof label, "player_%d 行動可能リスト\n", player ^ 1);
        CpuBlListUpField(player ^ 1, opp, label);
    }
    *out = -1;
    for (int i = 0; i < own->ct; ++i) {
        const CARDDATA* const card = Top(own->e[i].pStack);
        if (acesOnly && CpuBlAceIndex(card) < 0) continue;
        bool wins = true;
        for (int j = 0; j < opp->ct && wins; ++j) wins = CpuBlClashResult(card, Top(opp->e[j].pStack)) == CPUBL_CLASH_FIRST_WIN;
        // Stores the position on the board, not the one in the list, so that the caller can attack
        // with it directly.
        if (!wins) continue;
        *out = own->e[i].ix;
        DebugPrintf("%sで、一方的に勝てる\n", card->name);
        return 1;
    }
    return 0;
}

int CpuBlSortSubInfl(const CARDDATA* a, const CARDDATA* b, int faction)
{
    return FirstWhen(a, b, [faction](const CARDDATA* c) { return c->faction == faction; });
}

int CpuBlSortSubMainInfl(const CARDDATA* a, const CARDDATA* b)
{
    return CpuBlSortSubInfl(a, b, g_CpuBlData.spParam.mainFaction);
}

int CpuBlSortSubAce(const CARDDATA* a, const CARDDATA* b)
{
    const int ia = CpuBlAceIndex(a);
    const int ib = CpuBlAceIndex(b);
    // Between two aces the one named earlier in the deck table comes first, and an ace comes
    // before a card that is none.
    if (ia >= 0 && ib >= 0) return ia - ib;
    if (ia >= 0) return -1;
    if (ib >= 0) return 1;
    return 0;
}

int CpuBlSortSubBreak(const CARDDATA* a, const CARDDATA* b)
{
    return FirstWhen(a, b, [](const CARDDATA* c) { return c->kind == CARD_KIND_BREAK; });
}

// The lower cost comes first, and below it the lower factor. The casts keep the difference signed,
// so a cost of 2 against 5 gives -3 and puts a first.
int CpuBlSortSubCost(const CARDDATA* a, const CARDDATA* b) { return int(a->cost) - int(b->cost); }
int CpuBlSortSubFactor(const CARDDATA* a, const CARDDATA* b) { return int(a->factor) - int(b->factor); }

int CpuBlSortSubName(const CARDDATA* a, const CARDDATA* b)
{
    return FirstWhen(a, b, [](const CARDDATA* c) { return c->nameId != 0; });
}

// Here the operands are swapped, so the higher value comes first: endurance 5 against 3 gives 3 -
// 5 = -2 and a leads. The keys for spirit, attack, draw bonus and power count work in the same
// way.
int CpuBlSortSubEndurance(const CARDDATA* a, const CARDDATA* b) { return int(b->endurance) - int(a->endurance); }
int CpuBlSortSubMental(const CARDDATA* a, const CARDDATA* b) { return int(b->mental) - int(a->mental); }
int CpuBlSortSubAttack(const CARDDATA* a, const CARDDATA* b) { return int(b->attack) - int(a->attack); }
int CpuBlSortSubDraw(const CARDDATA* a, const CARDDATA* b) { return int(b->drawBonus) - int(a->drawBonus); }
int CpuBlSortSubPowNum(const CardStack* a, const CardStack* b) { return b->nPowerCount - a->nPowerCount; }

namespace {

// Reversed keys: the other order of the same criterion.
int OtherFactionFirst(const CARDDATA* a, const CARDDATA* b) { return -CpuBlSortSubMainInfl(a, b); }
int UnnamedFirst(const CARDDATA* a, const CARDDATA* b) { return -CpuBlSortSubName(a, b); }
int LowerAttack(const CARDDATA* a, const CARDDATA* b) { return -CpuBlSortSubAttack(a, b); }
int LowerDraw(const CARDDATA* a, const CARDDATA* b) { return -CpuBlSortSubDraw(a, b); }
int BreakLast(const CARDDATA* a, const CARDDATA* b) { return -CpuBlSortSubBreak(a, b); }
int FewerPower(const CardStack* a, const CardStack* b) { return -CpuBlSortSubPowNum(a, b); }

// Entry (random byte modulo n) among n equal leaders.
int RandomPick(int n) { return n > 0 ? RandGetByte() % n : 0; }

}  // namespace

// ---------------------------------------------------------------------------
// Main phase
// ---------------------------------------------------------------------------

int CpuBlChkAceToSet(int player)
{
    // Looks for an ace in the hand that lies on neither side's rule area and whose name is not
    // barred. Cost and targets are not looked at; whether the card can really be played is settled
    // by the set sequence.
    const PlayerDeck* const deck = BlGetDeck(player);
    for (int i = 0; i < deck->nMyCardCount; ++i) {
        const CARDDATA* const c = Rec(deck->pHand[i]);
        if (CpuBlAceIndex(c) < 0) continue;
        if (CpuBlIsOnRule(0, c->cardNo, c->category) || CpuBlIsOnRule(1, c->cardNo, c->category)) continue;
        if (BlIsNameBarred(player, deck->pHand[i])) continue;
        DebugPrintf("%sは、場に出ていなくて場に出せるエース\n", c->name);
        return 1;
    }
    return 0;
}

// Decides the next move of the main phase from the two lists of characters able to act. When some
// character beats all opponents the CPU attacks, except that it first sets cards if the winner is
// no ace and an ace could be set, or if the weighted roll says so. Without such a winner an ace on
// the board leads to the stalemate attack, and otherwise cards are set.
int CpuBlMainPassChoice(int player, CpuBlRuleList* M, CpuBlRuleList* E)
{
    int out = -1;
    if (CpuBlChkMyChrAllWin(player, M, E, &out, 0, 0, 0)) {
        if (CpuBlChkMyChrAllWin(player, M, E, &out, 1, 0, 0)) {
            DebugPrintf("アタック宣言シークエンスへ\n");
            return CPUBL_MAIN_ATTACK;
        }
        if (CpuBlChkAceToSet(player)) return CPUBL_MAIN_SET;
        if (CpuBlJudgeReverse(1, CPUBL_W_MAIN_TO_BRKSQ)) return CPUBL_MAIN_SET;
        DebugPrintf("アタック宣言シークエンスへ\n");
        return CPUBL_MAIN_ATTACK;
    }
    if (CpuBlGetAceOnRule(player, &out, -1, -1)) {
        DebugPrintf("膠着アタックシークエンスへ\n");
        return CPUBL_MAIN_STALEMATE;
    }
    return CPUBL_MAIN_SET;
}

int CpuBlAgglSelAttacker(const CpuBlRuleList* M)
{
    if (M->ct <= 0) return -1;
    const CpuBlRuleEntry* sorted[CPUBL_LIST_NUM];
    for (int i = 0; i < M->ct; ++i) sorted[i] = &M->e[i];
    const auto cmp = [](const CpuBlRuleEntry* a, const CpuBlRuleEntry* b) {
        const CARDDATA* const ca = Top(a->pStack);
        const CARDDATA* const cb = Top(b->pStack);
        // The character the CPU can best do without attacks first: lowest attack, then unnamed,
        // then fewest power cards.
        return Chain([&] { return LowerAttack(ca, cb); }, [&] { return UnnamedFirst(ca, cb); },
                     [&] { return FewerPower(a->pStack, b->pStack); });
    };
    CpuBlSort(sorted, M->ct, cmp);
    // In a sorted list the first and the last tie only when the whole list ties, and then any
    // entry may be drawn. If just some of the leaders tie, the first one is taken.
    if (cmp(sorted[0], sorted[M->ct - 1]) == 0) return sorted[RandomPick(M->ct)]->ix;
    return sorted[0]->ix;
}

// ---------------------------------------------------------------------------
// Break sequence
// ---------------------------------------------------------------------------

int CpuBlDamageEndStep()
{
    // Reports the end of the match as a step of the battle, with the same numbers as MatchEndStep:
    // 920 for both sides, 910 when the human is out, 900 when the CPU is. 0 means the match goes
    // on.
    const bool human = BlIsDamageLost(CPUBL_HUMAN);
    const bool cpu = BlIsDamageLost(CPUBL_CPU);
    if (human && cpu) return 920;
    if (human) return 910;
    if (cpu) return 900;
    return 0;
}

int CpuBlIsBreakStronger(const CARDDATA* breakCard, const CARDDATA* target)
{
    // Breaking a card with its own equal gains nothing, so that pair is ruled out even though the
    // attacks are equal. For other pairs equal attack is enough.
    if (SameCard(breakCard, target)) return 0;
    return breakCard->attack >= target->attack;
}

namespace {

int AddBrokenTarget(CpuBlBreakEntry* entry, BattleCard* card, int pos, int kind, int depth)
{
    // What pos means depends on the kind: an index in the hand, on the rule area, or of the
    // influence area. Depth counts downwards within an influence stack, with 0 for the top, and is
    // 0 for the other kinds.
    if (entry->targetCt < 0 || entry->targetCt >= CPUBL_LIST_NUM) {
        DebugPrintf("%s:%s\n", "CpuBlAddBrokenList", "out of range");
        return 0;
    }
    entry->target[entry->targetCt++] = CpuBlBrokenTarget{card, kind, pos, depth};
    return 1;
}

void AddHandCharaTargets(int player, CpuBlBreakEntry* entry, const BattleCard* card)
{
    const PlayerDeck* const deck = BlGetDeck(player);
    for (int k = 0; k < deck->nMyCardCount; ++k) {
        if (CpuBlChkBreakHandChara(player, k, card)) AddBrokenTarget(entry, deck->pHand[k], k, CPUBL_TGT_MY_HAND, 0);
    }
}

void DumpBreakList(const CpuBlBreakList* list)
{
    // Indexed by target kind, so the order has to follow the CPUBL_TGT_ constants. The range check
    // below keeps an unknown kind from reading outside the array.
    static const char* const kLabel[] = {"", "自分の手札 :  ", "自分の支配カード :  ", "自分の勢力カード :  ",
                                         "相手の支配カード :  ", "相手の勢力カード :  "};
    for (int i = 0; i < list->ct; ++i) {
        const CpuBlBreakEntry& e = list->e[i];
        DebugPrintf("%d : %sに対して\n", e.ix, Rec(e.pCard)->name);
        for (int t = 0; t < e.targetCt; ++t) {
            const CpuBlBrokenTarget& target = e.target[t];
            if (target.kind < CPUBL_TGT_MY_HAND || target.kind > CPUBL_TGT_OPP_INFL) {
                DebugPrintf("%d, 未知のタイプ\n", target.kind);
                return;
            }
            DebugPrintf("%s", kLabel[target.kind]);
            DebugPrintf("  %d :%d : %s\n", target.pos, target.depth, Rec(target.pCard)->name);
        }
    }
}

}  // namespace

int CpuBlMkListBroken(int player, CpuBlBreakList* list, const CpuBlHandList* cards)
{
    CpuBlInitBreakList(list);
    for (int c = 0; c < cards->ct && list->ct < CPUBL_LIST_NUM; ++c) {
        BattleCard* const card = cards->e[c].pCard;
        // The entry is built in the next free place and only becomes part of the list when ct is
        // raised. A card without targets leaves ct as it is, and the next card overwrites its
        // entry.
        CpuBlBreakEntry* const entry = &list->e[list->ct];
        entry->pCard = card;
        entry->type = cards->e[c].type;
        entry->ix = cards->e[c].ix;
        entry->targetCt = 0;
        DebugPrintf("%sについて\n", Rec(card)->name);
        // A type 2 card was listed because of a character in the hand, so only hand targets are
        // gathered. It skips the test for an empty entry, since the listing has already found at
        // least one such character.
        if (entry->type == 2) {
            AddHandCharaTargets(player, entry, card);
            ++list->ct;
            continue;
        }
        // BlChkBreakTarget answers through marks that belong to this one break card. Marks from
        // the card before would hide targets or let wrong ones through, so they are cleared for
        // each card.
        BlClearMarkBoth(1);
        BlChkBreakTarget(player, card, 0, 1.0f);
        for (int side = 0; side < BL_PLAYER_NUM; ++side) {
            const PlayerDeck* const deck = BlGetDeck(side);
            const bool own = side == player;
            for (int k = 0; k < deck->nRuleCount; ++k) {
                BattleCard* const top = deck->pRule[k]->pTop;
                if (top->marks & BL_MARK_NOT_SELECT) continue;
                // A character on the opponent's rule area is worth breaking whatever its attack.
                // One of the CPU's own is taken only when the break card is at least as strong,
                // since the exchange would otherwise weaken the CPU.
                if (!own)
                    AddBrokenTarget(entry, top, k, CPUBL_TGT_OPP_RULE, 0);
                else if (CpuBlIsBreakStronger(Rec(card), Rec(top)))
                    AddBrokenTarget(entry, top, k, CPUBL_TGT_MY_RULE, 0);
                else
                    DebugPrintf("  %d : %d : %sへのブレイクは、不利なのでリストアップしない", side, k, Rec(top)->name);
            }
            for (int area = 0; area < BL_INFL_NUM; ++area) {
                CardStack* const first = deck->pInfl[area];
                if (!first) continue;
                const CardStack* stack = first;
                int depth = 0;
                // The cards of an influence area form a ring through pNext. The loop handles the
                // top first and ends when it comes back to it, so a ring of one card is visited
                // once.
                do {
                    if (!(stack->pTop->marks & BL_MARK_NOT_SELECT) && CpuBlIsBreakStronger(Rec(card), Top(stack)))
                        AddBrokenTarget(entry, stack->pTop, area, own ? CPUBL_TGT_MY_INFL : CPUBL_TGT_OPP_INFL, depth);
                    stack = stack->pNext;
                    ++depth;
                } while (stack != first);
            }
        }
        BlClearMarkAll(1);
        AddHandCharaTargets(player, entry, card);
        if (entry->targetCt > 0) ++list->ct;
    }
    if (list->ct > 0) {
        DebugPrintf("リストアップされたブレイクカードとブレイクされるカード\n");
        DumpBreakList(list);
    }
    BlClearMarkAll(1);
    return list->ct;
}

namespace {

int SortBreakCard(const CpuBlBreakEntry* ea, const CpuBlBreakEntry* eb)
{
    const CARDDATA* const a = Rec(ea->pCard);
    const CARDDATA* const b = Rec(eb->pCard);
    // Two copies of the same card tie at once. Otherwise the order is ace, higher draw bonus, main
    // faction, higher attack, higher endurance and at last lower cost. CpuBlBreakSelCard depends
    // on this order when it compares the first entry with the last.
    if (SameCard(a, b)) return 0;
    return Chain([&] { return CpuBlSortSubAce(a, b); }, [&] { return CpuBlSortSubDraw(a, b); },
                 [&] { return CpuBlSortSubMainInfl(a, b); }, [&] { return CpuBlSortSubAttack(a, b); },
                 [&] { return CpuBlSortSubEndurance(a, b); }, [&] { return CpuBlSortSubCost(a, b); });
}

using TargetKey = int (*)(const CpuBlBrokenTarget* a, const CpuBlBrokenTarget* b);

// Targets of kind k first; two of kind k go to the key's own criteria.
template <typename Both>
int KindFirst(const CpuBlBrokenTarget* a, const CpuBlBrokenTarget* b, bool (*is)(const CpuBlBrokenTarget*), Both both)
{
    const bool ia = is(a);
    const bool ib = is(b);
    if (ia != ib) return ia ? -1 : 1;
    // A pair in which neither target is of the kind gives 0, which passes it on to the next key of
    // the chart.
    return ia ? both(Rec(a->pCard), Rec(b->pCard)) : 0;
}

int BrokenSubOppRule(const CpuBlBrokenTarget* a, const CpuBlBrokenTarget* b)
{
    return KindFirst(a, b, [](const CpuBlBrokenTarget* t) { return t->kind == CPUBL_TGT_OPP_RULE; },
                     [](const CARDDATA* x, const CARDDATA* y) {
                         // On the opponent's rule area the most valuable character goes first: one
                         // of the player's main faction, then a break card, a higher draw bonus
                         // and a higher attack.
                         return Chain([&] { return CpuBlSortSubInfl(x, y, g_CpuBlData.spParam.playerMainFaction); },
                                      [&] { return CpuBlSortSubBreak(x, y); }, [&] { return CpuBlSortSubDraw(x, y); },
                                      [&] { return CpuBlSortSubAttack(x, y); });
                     });
}

int BrokenSubMyInflAggr(const CpuBlBrokenTarget* a, const CpuBlBrokenTarget* b)
{
    return KindFirst(
        a, b,
        [](const CpuBlBrokenTarget* t) {
            // Only the CPU's own influence cards with the aggressive flag belong to this group.
            // Within it the main faction comes first and then the lower spirit value, as the minus
            // turns the usual order round.
            return t->kind == CPUBL_TGT_MY_INFL && (Rec(t->pCard)->flags & CARD_FLAG_AGGRESSIVE) != 0;
        },
        [](const CARDDATA* x, const CARDDATA* y) {
            return Chain([&] { return CpuBlSortSubMainInfl(x, y); }, [&] { return -CpuBlSortSubMental(x, y); });
        });
}

int BrokenSubOppInfl(const CpuBlBrokenTarget* a, const CpuBlBrokenTarget* b)
{
    return KindFirst(a, b, [](const CpuBlBrokenTarget* t) { return t->kind == CPUBL_TGT_OPP_INFL; },
                     [](const CARDDATA* x, const CARDDATA* y) {
                         const int faction = CpuBlSortSubInfl(x, y, g_CpuBlData.spParam.playerMainFaction);
                         if (faction) return faction;
                         // Spirit decides only when both values are nonzero and differ: 2 against
                         // 4 gives -2 and puts x first. With 0 against 4 the lower attack decides
                         // instead.
                         if (x->mental && y->mental && x->mental != y->mental) return int(x->mental) - int(y->mental);
                         return LowerAttack(x, y);
                     });
}

int BrokenSubMyInfl(const CpuBlBrokenTarget* a, const CpuBlBrokenTarget* b)
{
    const int main = KindFirst(a, b, [](const CpuBlBrokenTarget* t) { return t->kind == CPUBL_TGT_MY_INFL; },
                               [](const CARDDATA* x, const CARDDATA* y) { return CpuBlSortSubMainInfl(x, y); });
    if (main || a->kind != CPUBL_TGT_MY_INFL || b->kind != CPUBL_TGT_MY_INFL) return main;
    // Among the CPU's own influence cards that still tie, one lying below the top is preferred to
    // the top card itself.
    return FirstWhen(a, b, [](const CpuBlBrokenTarget* t) { return t->depth > 0; });
}

int BrokenSubMyHand(const CpuBlBrokenTarget* a, const CpuBlBrokenTarget* b)
{
    return KindFirst(a, b, [](const CpuBlBrokenTarget* t) { return t->kind == CPUBL_TGT_MY_HAND; },
                     [](const CARDDATA* x, const CARDDATA* y) {
                         // From its own hand the CPU gives up what it needs least: a character
                         // outside the main faction, then the one with the lower attack.
                         return Chain([&] { return OtherFactionFirst(x, y); }, [&] { return LowerAttack(x, y); });
                     });
}

int BreakSortBrokenMyRule(const CpuBlBrokenTarget* a, const CpuBlBrokenTarget* b)
{
    const auto is = [](const CpuBlBrokenTarget* t) { return t->kind == CPUBL_TGT_MY_RULE; };
    if (is(a) != is(b)) return is(a) ? -1 : 1;
    if (!is(a)) return 0;
    // The targets hold a card but not its stack, so the stack has to be found through the side and
    // the position. The side comes from iWork, which CpuBlBreakSetSqSelBroken sets before it
    // sorts.
    const int side = g_CpuBlData.thinkWork.iWork;
    if (side < 0 || side >= BL_PLAYER_NUM) {
        DebugPrintf("iWork : %d\n", side);
        DebugPrintf("%s:%s\n", "CpuBlBreakSortBrokenMyRule", "g_CpuBlData.thinkWork.iWork out of range");
        return 0;
    }
    const PlayerDeck* const deck = BlGetDeck(side);
    const CardStack* const sa = a->pos >= 0 && a->pos < deck->nRuleCount ? deck->pRule[a->pos] : nullptr;
    const CardStack* const sb = b->pos >= 0 && b->pos < deck->nRuleCount ? deck->pRule[b->pos] : nullptr;
    if (!sa || !sb) {
        DebugPrintf("%s:%s\n", "CpuBlBreakSortBrokenMyRule", !sa ? "!pRuleCardA" : "!pRuleCardB");
        return 0;
    }
    // A stack that has power cards comes before one without, then the higher attack and the main
    // faction decide.
    return Chain([&] { return FirstWhen(sa, sb, [](const CardStack* s) { return s->nPowerCount > 0; }); },
                 [&] { return CpuBlSortSubAttack(Top(sa), Top(sb)); },
                 [&] { return CpuBlSortSubMainInfl(Top(sa), Top(sb)); });
}

// The charts list the same six keys and differ only in the place of the CPU's own rule characters:
// last on the left, fourth on the right. As keys are asked in order, the right chart replaces a
// character on the board before it touches the remaining influence cards or the hand.
const TargetKey kLeftChart[] = {BrokenSubOppRule, BrokenSubMyInflAggr, BrokenSubOppInfl,
                                BrokenSubMyInfl,  BrokenSubMyHand,     BreakSortBrokenMyRule};
const TargetKey kRightChart[] = {BrokenSubOppRule,      BrokenSubMyInflAggr, BrokenSubOppInfl,
                                 BreakSortBrokenMyRule, BrokenSubMyInfl,     BrokenSubMyHand};

template <size_t N>
int ByChart(const TargetKey (&chart)[N], const CpuBlBrokenTarget* a, const CpuBlBrokenTarget* b)
{
    // The first key that tells the two targets apart decides. The array length is taken from the
    // type, so a key can be added to a chart without a change here.
    for (TargetKey key : chart) {
        if (const int answer = key(a, b)) return answer;
    }
    return 0;
}

int SortPayCost(const CpuBlRuleEntry* a, const CpuBlRuleEntry* b, int targetPos)
{
    const CARDDATA* const ca = Top(a->pStack);
    const CARDDATA* const cb = Top(b->pStack);
    // The order in which stacks pay for a break. The stack at the target's position pays last, and
    // one with at least two power cards comes early because it keeps one after paying. After that
    // the weaker, unnamed and non-main characters pay first.
    return Chain([&] { return FirstWhen(a, b, [&](const CpuBlRuleEntry* e) { return e->ix != targetPos; }); },
                 [&] { return FirstWhen(a, b, [](const CpuBlRuleEntry* e) { return e->pStack->nPowerCount >= 2; }); },
                 [&] { return LowerAttack(ca, cb); }, [&] { return UnnamedFirst(ca, cb); },
                 [&] { return OtherFactionFirst(ca, cb); });
}

// Kept outside the functions because CpuBlBreakChoose works with pointers into it. They are valid
// until the next CpuBlMkListBroken, so the chosen target is copied into the plan.
CpuBlBreakList g_BreakList;

}  // namespace

int CpuBlBreakSelCard(CpuBlBreakList* list)
{
    if (list->ct <= 0) return -1;
    CpuBlBreakEntry* sorted[CPUBL_LIST_NUM];
    for (int i = 0; i < list->ct; ++i) sorted[i] = &list->e[i];
    // Sorts pointers, which leaves the list itself in place; the subtraction at the end then turns
    // the chosen pointer back into an index of list->e.
    CpuBlSort(sorted, list->ct, SortBreakCard);
    DebugPrintf("ソート後\n");
    for (int i = 0; i < list->ct; ++i) DebugPrintf("%d : %s\n", sorted[i]->ix, Rec(sorted[i]->pCard)->name);
    const CARDDATA* const first = Rec(sorted[0]->pCard);
    const CARDDATA* const last = Rec(sorted[list->ct - 1]->pCard);
    int chosen = 0;
    // The choice is left to chance only when the leader has nothing special, being no ace, without
    // a draw bonus and not of the main faction, and the last card is no worse in attack, endurance
    // and cost. If the first has attack 3 and the last attack 2, the first is taken.
    if (CpuBlAceIndex(first) < 0 && first->drawBonus == 0 && !IsMain(first) && last->attack >= first->attack &&
        last->endurance >= first->endurance && last->cost <= first->cost)
        chosen = RandomPick(list->ct);
    DebugPrintf("%d : %sを選択\n", sorted[chosen]->ix, Rec(sorted[chosen]->pCard)->name);
    return int(sorted[chosen] - list->e);
}

int CpuBlBreakUsesRightChart(int player)
{
    const CpuBlSpParam& sp = g_CpuBlData.spParam;
    int out = -1;
    // The right chart applies when the highest-ranked ace is already on the board, or when more
    // than three stacks are topped by the main faction. The count is tested first because it is -1
    // while the parameters are cleared.
    if (sp.aceCount > 0 && CpuBlGetAceOnRule(player, &out, sp.aceNo[0], sp.aceCategory[0])) return 1;
    return CpuBlCountMainFactor(player) > 3;
}

int CpuBlBreakSetSqSelBroken(int player, CpuBlBreakEntry* entry, CpuBlBrokenTarget** out)
{
    // Must be set before sorting, since BreakSortBrokenMyRule finds the stacks through it. The
    // pointers written to out point into the entry, and out[0] is the best target; out needs room
    // for targetCt pointers.
    g_CpuBlData.thinkWork.iWork = player;
    for (int i = 0; i < entry->targetCt; ++i) out[i] = &entry->target[i];
    if (CpuBlBreakUsesRightChart(player)) {
        DebugPrintf("チャートの右側のソート\n");
        CpuBlSort(out, entry->targetCt, [](const CpuBlBrokenTarget* a, const CpuBlBrokenTarget* b) {
            return ByChart(kRightChart, a, b);
        });
    } else {
        DebugPrintf("チャートの左側のソート\n");
        CpuBlSort(out, entry->targetCt, [](const CpuBlBrokenTarget* a, const CpuBlBrokenTarget* b) {
            return ByChart(kLeftChart, a, b);
        });
    }
    for (int i = 0; i < entry->targetCt; ++i) DebugPrintf("%d, %d : %s\n", out[i]->kind, out[i]->pos, Rec(out[i]->pCard)->name);
    return entry->targetCt;
}

int CpuBlChkBreakWorth(const CARDDATA* breakCard, const CARDDATA* target)
{
    // An ace, a card with a draw bonus and a named card are worth playing on any target. Another
    // break card is played only if it is of the main faction and the target is not.
    if (CpuBlAceIndex(breakCard) >= 0 || breakCard->drawBonus || breakCard->nameId) return 1;
    return IsMain(breakCard) && !IsMain(target);
}

int CpuBlBreakSelPayer(int player, const CpuBlBrokenTarget* target)
{
    CpuBlRuleList payers;
    CpuBlInitRuleList(&payers);
    const PlayerDeck* const deck = BlGetDeck(player);
    for (int i = 0; i < deck->nRuleCount; ++i) {
        // Only stacks that still have a power card can pay; -1 means that nobody can. The function
        // pays for a single card, and BreakSq calls it again for the next one because the counts
        // have changed by then.
        if (deck->pRule[i]->nPowerCount > 0) CpuBlAddRuleCardList(&payers, i, deck->pRule[i]);
    }
    if (payers.ct == 0) return -1;
    const CpuBlRuleEntry* sorted[CPUBL_LIST_NUM];
    for (int i = 0; i < payers.ct; ++i) sorted[i] = &payers.e[i];
    const int pos = target->pos;
    CpuBlSort(sorted, payers.ct, [pos](const CpuBlRuleEntry* a, const CpuBlRuleEntry* b) { return SortPayCost(a, b, pos); });
    return sorted[0]->ix;
}

int CpuBlBreakChoose(int player, CpuBlBreakPlan* plan)
{
    try {
        // Stays -1 unless a full plan is made, so the index cannot be mistaken for a choice after
        // a refusal or an error.
        plan->handIx = -1;
        CpuBlHandList cards;
        CpuBlListUpHandBreak(player, &cards, "手札にある、ブレイクカード\n");
        // Starts the list afresh, so what the previous call put into it serves the log only. The
        // choice below works from this second listing.
        CpuBlListUpBreakable(player, &cards, "手札にある、ブレイク可能なカード\n");
        DebugPrintf("何をブレイクするのかをリストアップ\n");
        if (CpuBlMkListBroken(player, &g_BreakList, &cards) == 0) return 0;
        DebugPrintf("%d枚をリストアップ\n", g_BreakList.ct);
        const int chosen = CpuBlBreakSelCard(&g_BreakList);
        if (chosen < 0) ORV_THROW("!CpuBlBreakSetSqSelBreak");
        CpuBlBreakEntry* const entry = &g_BreakList.e[chosen];
        CpuBlBrokenTarget* targets[CPUBL_LIST_NUM];
        if (CpuBlBreakSetSqSelBroken(player, entry, targets) == 0) ORV_THROW("!CpuBlBreakSetSqSelBroken");
        // Judged for the best target only. If that one is not worth the card, the CPU plays no
        // break and does not try another target.
        if (!CpuBlChkBreakWorth(Rec(entry->pCard), Rec(targets[0]->pCard))) {
            DebugPrintf("%sには、ブレイクする価値がない\n", Rec(entry->pCard)->name);
            return 0;
        }
        plan->handIx = entry->ix;
        plan->target = *targets[0];
        return 1;
    } catch (const char* text) {
        DebugPrintf("%s:%s\n", "CpuBlBreakSetSq", text);
        plan->handIx = -1;
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Character set
// ---------------------------------------------------------------------------

int CpuBlCharaSelect(int player, int faction, int powerCount, int otherFaction)
{
    const PlayerDeck* const deck = BlGetDeck(player);
    CpuBlHandList list;
    CpuBlInitHandList(&list);
    for (int i = 0; i < deck->nMyCardCount; ++i) {
        const CARDDATA* const c = Rec(deck->pHand[i]);
        if (c->kind != CARD_KIND_CHARACTER || c->faction >= kFactionNum) continue;
        if (c->nameId && (BlIsNameOnField(0, c->nameId) || BlIsNameOnField(1, c->nameId))) continue;
        // Keeps the cards of the faction when otherFaction is 0 and the others when it is 1. A
        // card of the faction gives true != true for 0 and is kept; for 1 it gives true != false
        // and is skipped.
        if ((c->faction == faction) != !otherFaction) continue;
        CpuBlAddHandList(&list, deck->pHand[i], 0, i);
    }
    if (list.ct == 0) {
        DebugPrintf("指定(非)勢力でのキャラクターをリストアップできなかった\n");
        return -1;
    }
    int s = 0;
    // Adds up the spirit of the characters on top of the influence areas. The power cards they
    // need are taken off the supply before another character may be set.
    for (const CardStack* top : deck->pInfl) s += top ? Top(top)->mental : 0;
    DebugPrintf("リストアップされた勢力キャラクタカード\n");
    DumpHandList(&list, nullptr);
    g_CpuBlData.thinkWork.bWantMain = faction == g_CpuBlData.spParam.mainFaction;
    // The budget for the sort is one less than the number of candidates, held at 0 or above.
    // Characters within it are sorted to the front; the stricter test with the sum s follows after
    // the sort.
    g_CpuBlData.thinkWork.iWork = powerCount - 1 > 0 ? powerCount - 1 : 0;
    const CpuBlHandEntry* sorted[CPUBL_LIST_NUM];
    for (int i = 0; i < list.ct; ++i) sorted[i] = &list.e[i];
    CpuBlSort(sorted, list.ct, [](const CpuBlHandEntry* ea, const CpuBlHandEntry* eb) {
        const CARDDATA* const a = Rec(ea->pCard);
        const CARDDATA* const b = Rec(eb->pCard);
        const int budget = g_CpuBlData.thinkWork.iWork;
        // Affordable characters come first, then named ones if the main faction is wanted. A
        // spirit of exactly 1 goes before any other value, even 0; the rest follow in rising
        // order, and equal ones by higher attack.
        return Chain([&] { return FirstWhen(a, b, [budget](const CARDDATA* c) { return c->mental <= budget; }); },
                     [&] { return g_CpuBlData.thinkWork.bWantMain ? CpuBlSortSubName(a, b) : 0; },
                     [&] {
                         const int one = FirstWhen(a, b, [](const CARDDATA* c) { return c->mental == 1; });
                         return one ? one : int(a->mental) - int(b->mental);
                     },
                     [&] { return CpuBlSortSubAttack(a, b); });
    });
    DebugPrintf("ソート結果\n");
    for (int i = 0; i < list.ct; ++i) DebugPrintf("リストアップ　%d : %s\n", sorted[i]->ix, Rec(sorted[i]->pCard)->name);
    const CARDDATA* const top = Rec(sorted[0]->pCard);
    const CARDDATA* const last = Rec(sorted[list.ct - 1]->pCard);
    // Example: with 5 power candidates and two influence tops of spirit 1 each, s is 2 and the
    // limit is 5 - 2 - 1 = 2. A leader of spirit 2 is set, while one of spirit 3 means that no
    // character is set.
    if (int(top->mental) > powerCount - s - 1) {
        DebugPrintf("最小の精神力:%d　用意できるパワーカード:%d\n", top->mental, powerCount);
        DebugPrintf("キャラセットしない\n");
        return -1;
    }
    const CpuBlHandEntry* chosen = sorted[0];
    // Compares the first entry with the last to see which key separated them. As long as name,
    // spirit or attack tells them apart the leader is taken; when none of them does, the pick is
    // random over the list.
    if ((top->nameId != 0) != (last->nameId != 0)) {
        DebugPrintf("ネームレベルで%s選択\n", top->name);
    } else if (top->mental == 1 && last->mental != 1) {
        DebugPrintf("精神力1で%s選択\n", top->name);
    } else if (top->mental < last->mental) {
        DebugPrintf("精神力で%s選択\n", top->name);
    } else if (last->attack >= top->attack) {
        chosen = sorted[RandomPick(list.ct)];
        DebugPrintf("乱数で%s選択\n", Rec(chosen->pCard)->name);
    } else {
        DebugPrintf("攻撃力で%s選択\n", top->name);
    }
    return chosen->ix;
}

namespace {

int CharaSetOne(int player, int faction, int otherFaction)
{
    CpuBlHandList powers;
    // Counted again for each character, because setting the first one has changed the hand and
    // with it the supply of power cards.
    const int count = CpuBlMkListPowCard(player, &powers);
    DebugPrintf("現在の手札\n");
    DumpHand(player);
    DebugPrintf("パワーカード候補\n");
    DumpHandList(&powers, nullptr);
    return CpuBlCharaSelect(player, faction, count, otherFaction);
}

}  // namespace

int CpuBlCharaSetFirst(int player, int* goOn)
{
    *goOn = 0;
    const int m = g_CpuBlData.spParam.mainFaction;
    if (m < 0 || m >= kFactionNum) {
        DebugPrintf("%d\n", m);
        DebugPrintf("%s(%d)\n", __FILE__, __LINE__);
        DebugPrintf("%s:%s\n", "CpuBlCharaSetSq", "main infl is out of range");
        return -1;
    }
    // With a main-faction character already in its influence area the CPU normally stops here. A
    // reversed roll lets it carry on as if the area were empty.
    if (BlGetInflTop(player, BL_AREA_INFL + m) && CpuBlJudgeReverse(1, CPUBL_W_MAIN_CSQ_MAIN_INFL_EXIST)) return -1;
    DebugPrintf("自分のメイン勢力のキャラが、勢力エリアにいない\n");
    DebugPrintf("アタック可能キャラの中に全ての敵ガードに、一方的に勝てるものはいない\n");
    if (CpuBlCountMainFactor(player) >= 4) return -1;
    DebugPrintf("メイン勢力のファクター数4未満");
    // Two further conditions must hold: fewer than four stacks of the main faction on the board
    // and more than two cards in the hand. When one fails, goOn is still 0 and the second set is
    // skipped as well.
    if (HandCount(player) <= 2) return -1;
    DebugPrintf("手札の数 %d が、2より大きい\n", HandCount(player));
    *goOn = 1;
    // goOn is already 1 at this point, so the second set is tried even when this one finds no
    // fitting character and returns -1.
    return CharaSetOne(player, m, 0);
}

int CpuBlCharaSetSecond(int player)
{
    const int m = g_CpuBlData.spParam.mainFaction;
    bool otherOccupied = false;
    // Looks for a character in the influence areas of the other factions. As in the first set,
    // only a reversed roll lets the CPU add another one. CharaSetSq calls this only after
    // CpuBlCharaSetFirst has accepted the main faction as valid.
    for (int f = 0; f < kFactionNum; ++f) otherOccupied |= f != m && BlGetInflTop(player, BL_AREA_INFL + f) != nullptr;
    if (otherOccupied && CpuBlJudgeReverse(1, CPUBL_W_MAIN_CSQ_NOT_MAIN_IS_INFL)) {
        DebugPrintf("自分の非メイン勢力のキャラが勢力エリアにいる\n");
        return -1;
    }
    if (HandCount(player) <= 3) return -1;
    DebugPrintf("手札の数 %d が、3より大きい\n", HandCount(player));
    DebugPrintf("非メインの勢力キャラカードをセット\n");
    return CharaSetOne(player, m, 1);
}

// ---------------------------------------------------------------------------
// Power-card phase
// ---------------------------------------------------------------------------

int CpuBlMkListPowCard(int player, CpuBlHandList* list)
{
    CpuBlInitHandList(list);
    try {
        const PlayerDeck* const deck = BlGetDeck(player);
        const int rest = CpuBlGetDeckRest(player);
        // The supply depends on what the deck would hold after the next draw. Below 2 no card is
        // given up, at 2 or 3 at most a single ace is offered, and from 4 on the whole hand is,
        // apart from the cards held back.
        if (rest < 2) {
            DebugPrintf("残りが %d　なので、パワーカードなし\n", rest);
            return 0;
        }
        if (rest <= 3) {
            CpuBlHandList aces;
            CpuBlInitHandList(&aces);
            for (int i = 0; i < deck->nMyCardCount; ++i) {
                const CARDDATA* const c = Rec(deck->pHand[i]);
                if (CpuBlAceIndex(c) < 0) continue;
                if (CpuBlIsOnRule(0, c->cardNo, c->category) || CpuBlIsOnRule(1, c->cardNo, c->category)) continue;
                CpuBlAddHandList(&aces, deck->pHand[i], 0, i);
            }
            if (aces.ct == 0) return 0;
            const CpuBlHandEntry* sorted[CPUBL_LIST_NUM];
            for (int i = 0; i < aces.ct; ++i) sorted[i] = &aces.e[i];
            CpuBlSort(sorted, aces.ct, [](const CpuBlHandEntry* ea, const CpuBlHandEntry* eb) {
                const CARDDATA* const a = Rec(ea->pCard);
                const CARDDATA* const b = Rec(eb->pCard);
                // Offers the ace that is easiest to miss: the lowest factor, then the lowest cost,
                // then one without a name.
                return Chain([&] { return CpuBlSortSubFactor(a, b); }, [&] { return CpuBlSortSubCost(a, b); },
                             [&] { return UnnamedFirst(a, b); });
            });
            CpuBlAddHandList(list, sorted[0]->pCard, 0, sorted[0]->ix);
            return list->ct;
        }
        CpuBlHandList held;
        CpuBlInitHandList(&held);
        for (int i = 0; i < deck->nMyCardCount; ++i) {
            BattleCard* const card = deck->pHand[i];
            const CARDDATA* const c = Rec(card);
            int out = -1;
            // Holds back one copy of a named ace that is not yet on the CPU's rule area. Once that
            // copy is in held, a second one fails the last test and goes on to the list of power
            // cards.
            if (CpuBlAceIndex(c) >= 0 && !CpuBlGetAceOnRule(player, &out, c->cardNo, c->category) && c->nameId &&
                !BlIsNameBarred(player, card) && !CpuBlIsInHandList(&held, c->cardNo, c->category)) {
                CpuBlAddHandList(&held, card, 0, i);
                continue;
            }
            // Also keeps one copy of a break card with a draw bonus that is not yet in play. It is
            // let go when a character of the same name with a higher factor already stands on the
            // rule area.
            if (c->kind == CARD_KIND_BREAK && c->drawBonus && !CpuBlIsOnRule(player, c->cardNo, c->category) &&
                !BlIsNameBarred(player, card) && !CpuBlIsInHandList(&held, c->cardNo, c->category)) {
                bool outranked = false;
                for (int k = 0; k < deck->nRuleCount && c->nameId; ++k) {
                    const CARDDATA* const top = Top(deck->pRule[k]);
                    outranked |= top->nameId == c->nameId && top->factor > c->factor;
                }
                if (!outranked) {
                    CpuBlAddHandList(&held, card, 0, i);
                    continue;
                }
            }
            CpuBlAddHandList(list, card, 0, i);
        }
        CpuBlRuleList own;
        CpuBlRuleList opp;
        CpuBlListUpRule(player, &own, nullptr);
        int out = -1;
        // When one of the CPU's characters already beats the opponent's able ones, it can spare an
        // ace. The own list is filled with the whole rule area beforehand, hence the 0 for it; the
        // opponent's is built by this call.
        if (CpuBlChkMyChrAllWin(player, &own, &opp, &out, 0, 0, 1)) {
            const auto inList = [&](int ix) {
                for (int j = 0; j < list->ct; ++j) {
                    if (list->e[j].ix == ix) return true;
                }
                return false;
            };
            int aces = 0;
            int weakest = -1;
            for (int i = 0; i < deck->nMyCardCount; ++i) {
                const CARDDATA* const c = Rec(deck->pHand[i]);
                // An ace in the hand that is missing from the list is one that was held back
                // above.
                if (CpuBlAceIndex(c) < 0 || inList(i)) continue;
                ++aces;
                if (weakest < 0 || c->attack < Rec(deck->pHand[weakest])->attack) weakest = i;
            }
            // Needs at least two held aces, so one stays in the hand. With attacks of 5, 3 and 4
            // the ace of attack 3 is released as a power card; on a tie it is the first one.
            if (aces >= 2) CpuBlAddHandList(list, deck->pHand[weakest], 0, weakest);
        }
        return list->ct;
    } catch (const char* text) {
        DebugPrintf("%s:%s\n", "CpuBlMkListPowCard", text);
        return list->ct;
    }
}

// This and the two tests below want the power count to equal n exactly. The placing plans pass 0
// and so pick out characters that have no power card yet.
int CpuBlPowNamedCB(const CardStack* stack, int n) { return Top(stack)->nameId != 0 && stack->nPowerCount == n; }
int CpuBlPowDrawCB(const CardStack* stack, int n) { return Top(stack)->drawBonus != 0 && stack->nPowerCount == n; }
int CpuBlPowNumCB(const CardStack* stack, int n) { return stack->nPowerCount == n; }

int CpuBlPowBreakCB(const CardStack* stack, int n)
{
    return stack->nPowerCount == n && Top(stack)->kind == CARD_KIND_BREAK;
}

int CpuBlPowAggressiveCB(const CardStack* stack, int) { return (Top(stack)->flags & CARD_FLAG_AGGRESSIVE) != 0; }

int CpuBlPowNotAggressiveCB(const CardStack* stack, int)
{
    // A stack without a successor is compared with itself. In a ring of one card the next is the
    // card itself too, so only the top matters there; otherwise neither the top nor the card after
    // it may be aggressive.
    const CardStack* const next = stack->pNext ? stack->pNext : stack;
    return !(Top(stack)->flags & CARD_FLAG_AGGRESSIVE) && !(Top(next)->flags & CARD_FLAG_AGGRESSIVE);
}

int CpuBlPowStrongCB(const CardStack* stack, int n) { return Top(stack)->attack >= n && Top(stack)->endurance >= n; }

int CpuBlPowBestAceCB(const CardStack* stack, int player)
{
    const CARDDATA* const top = Top(stack);
    // Passes an ace when no other ace on the same rule area has a higher attack. Two aces with
    // equal attack both pass.
    if (CpuBlAceIndex(top) < 0) return 0;
    const PlayerDeck* const deck = BlGetDeck(player);
    for (int i = 0; i < deck->nRuleCount; ++i) {
        const CARDDATA* const other = Top(deck->pRule[i]);
        if (deck->pRule[i] != stack && CpuBlAceIndex(other) >= 0 && other->attack > top->attack) return 0;
    }
    return 1;
}

int CpuBlPowAllWinCB(const CardStack* stack, int player)
{
    // The second argument is the side to be beaten, so the caller passes the opponent. Only
    // opponents able to act are counted, and with none of them the stack passes.
    if (!CpuBlACardWinAllEnemy(Top(stack), player, 1)) return 0;
    DebugPrintf("%s %sで相手のガード可能キャラ全てに勝てる\n", "CpuBlPowAllWinCB", Top(stack)->name);
    return 1;
}

int CpuBlAlwaysCB(const CardStack*, int) { return 1; }

namespace {

const CARDDATA* EntryTop(const CpuBlRuleEntry* e) { return Top(e->pStack); }

}  // namespace

int CpuBlSortPowExtend(const CpuBlRuleEntry* ea, const CpuBlRuleEntry* eb)
{
    const CARDDATA* const a = EntryTop(ea);
    const CARDDATA* const b = EntryTop(eb);
    // The order for building up: main faction, break card, lower cost, lower factor.
    return Chain([&] { return CpuBlSortSubMainInfl(a, b); }, [&] { return CpuBlSortSubBreak(a, b); },
                 [&] { return CpuBlSortSubCost(a, b); }, [&] { return CpuBlSortSubFactor(a, b); });
}

int CpuBlSortPowAggl(const CpuBlRuleEntry* ea, const CpuBlRuleEntry* eb)
{
    const CARDDATA* const a = EntryTop(ea);
    const CARDDATA* const b = EntryTop(eb);
    // The order for a stalemate: higher attack, higher endurance, and on a tie the character with
    // the smaller draw bonus.
    return Chain([&] { return CpuBlSortSubAttack(a, b); }, [&] { return CpuBlSortSubEndurance(a, b); },
                 [&] { return LowerDraw(a, b); });
}

int CpuBlSortPowOneSide(const CpuBlRuleEntry* ea, const CpuBlRuleEntry* eb)
{
    const CARDDATA* const a = EntryTop(ea);
    const CARDDATA* const b = EntryTop(eb);
    // The order for a winning position: named characters, higher draw bonus, break cards, then
    // lower cost and factor.
    return Chain([&] { return CpuBlSortSubName(a, b); }, [&] { return CpuBlSortSubDraw(a, b); },
                 [&] { return CpuBlSortSubBreak(a, b); }, [&] { return CpuBlSortSubCost(a, b); },
                 [&] { return CpuBlSortSubFactor(a, b); });
}

int CpuBlSortPowEndurance(const CpuBlRuleEntry* a, const CpuBlRuleEntry* b)
{
    return CpuBlSortSubEndurance(EntryTop(a), EntryTop(b));
}

int CpuBlSortPowAttack(const CpuBlRuleEntry* ea, const CpuBlRuleEntry* eb)
{
    const CARDDATA* const a = EntryTop(ea);
    const CARDDATA* const b = EntryTop(eb);
    return Chain([&] { return CpuBlSortSubAttack(a, b); }, [&] { return CpuBlSortSubEndurance(a, b); });
}

int CpuBlSortPowEndurMental(const CpuBlRuleEntry* ea, const CpuBlRuleEntry* eb)
{
    const CARDDATA* const a = EntryTop(ea);
    const CARDDATA* const b = EntryTop(eb);
    return Chain([&] { return CpuBlSortSubEndurance(a, b); }, [&] { return CpuBlSortSubMental(a, b); });
}

int CpuBlSortPowAtkNum(const CpuBlRuleEntry* ea, const CpuBlRuleEntry* eb)
{
    return Chain([&] { return CpuBlSortSubAttack(EntryTop(ea), EntryTop(eb)); },
                 [&] { return FewerPower(ea->pStack, eb->pStack); });
}

int CpuBlPowStacks(int player, int infl, CardStack** stacks)
{
    const PlayerDeck* const deck = BlGetDeck(player);
    if (infl) {
        // The array index stays the area or the rule position, since it is later passed to the
        // place callback as the receiver. Empty areas stay in the array as null, and LacksPower
        // filters them out.
        for (int area = 0; area < BL_INFL_NUM; ++area) stacks[area] = deck->pInfl[area];
        return BL_INFL_NUM;
    }
    for (int i = 0; i < deck->nRuleCount; ++i) stacks[i] = deck->pRule[i];
    return deck->nRuleCount;
}

namespace {

// The spirit value is the number of power cards a character takes. A stack of spirit 3 with 2
// cards lacks power, one with 3 is full, and a character of spirit 0 never asks for any.
int LacksPower(const CardStack* stack) { return stack && stack->nPowerCount < Top(stack)->mental; }

}  // namespace

int CpuBlPowFilterTarget(CardStack* const* stacks, int count, CpuBlPowPred pred, int arg, CpuBlRuleList* out)
{
    CpuBlInitRuleList(out);
    for (int i = 0; i < count; ++i) {
        if (LacksPower(stacks[i]) && pred(stacks[i], arg)) CpuBlAddRuleCardList(out, i, stacks[i]);
    }
    return out->ct;
}

int CpuBlPowPickTarget(CardStack* const* stacks, int count, CpuBlStackCmp cmp, CpuBlRuleList* out, int random)
{
    CpuBlRuleList all;
    // The always-true test leaves only the check for lacking power. The result in out is either a
    // single receiver or an empty list.
    CpuBlPowFilterTarget(stacks, count, CpuBlAlwaysCB, 0, &all);
    CpuBlInitRuleList(out);
    if (all.ct == 0) return 0;
    const CpuBlRuleEntry* sorted[CPUBL_LIST_NUM];
    for (int i = 0; i < all.ct; ++i) sorted[i] = &all.e[i];
    CpuBlSort(sorted, all.ct, cmp);
    int chosen = 0;
    if (random) {
        // The leading run that ties with the first; never empty.
        int k = 1;
        while (k < all.ct && cmp(sorted[k], sorted[0]) == 0) ++k;
        // Draws only among the leaders that tie with the best: for sort values of 5, 5 and 3 k is
        // 2, so the third one is not considered.
        chosen = RandomPick(k);
    }
    CpuBlAddRuleCardList(out, sorted[chosen]->ix, sorted[chosen]->pStack);
    return 1;
}

namespace {

// kOneEach gives a receiver at most one card per pass, kFill goes on until its power count reaches
// its spirit.
enum { kOneEach = 0, kFill = 1 };

// Carries one placing run through its passes. Cards are taken from the front of the list, which
// shrinks with each one. Once failed is set Left answers false and the remaining passes end, so an
// error in one placement does not lead to more with wrong indexes.
struct PowPlacer {
    int player;
    CpuBlHandList* list;
    CpuBlPowPlaceProc place;
    int placed = 0;
    bool failed = false;

    bool Left() const { return list->ct > 0 && !failed; }

    // The first power-list card onto receiver ix; the list then loses it and
    // the others find their hand positions again.
    bool PlaceOne(int ix, int infl)
    {
        const int handIx = list->e[0].ix;
        if (!place(player, handIx, ix, infl)) {
            failed = true;
            return false;
        }
        ++placed;
        for (int i = 1; i < list->ct; ++i) list->e[i - 1] = list->e[i];
        list->e[--list->ct] = CpuBlHandEntry{nullptr, 0, -1};
        const PlayerDeck* const deck = BlGetDeck(player);
        // Positions are found again through the card pointers, since the hand closes up when a
        // card leaves it. If the first card is placed from position 0, a card listed at position 2
        // is now at 1.
        for (int i = 0; i < list->ct; ++i) {
            list->e[i].ix = -1;
            for (int j = 0; j < deck->nMyCardCount; ++j) {
                if (deck->pHand[j] == list->e[i].pCard) list->e[i].ix = j;
            }
            if (list->e[i].ix < 0) {
                DebugPrintf("%s:%s\n", "CpuBlPowAdjustPosOfPowList", "pDeck->nMyCardCount <= j");
                failed = true;
                return false;
            }
        }
        return true;
    }

    // Sorts the receivers and places on them; answers whether cards remain.
    bool SetToList(CpuBlRuleList* receivers, CpuBlStackCmp cmp, int fill, int infl, int stop)
    {
        // The fill loop reads the power count from the board after each card, so it depends on the
        // place callback finishing the placement before it returns. With stop set and one card
        // each, only the first receiver gets a card.
        const CpuBlRuleEntry* sorted[CPUBL_LIST_NUM];
        for (int i = 0; i < receivers->ct; ++i) sorted[i] = &receivers->e[i];
        CpuBlSort(sorted, receivers->ct, cmp);
        for (int i = 0; i < receivers->ct && Left(); ++i) {
            CardStack* const stack = sorted[i]->pStack;
            if (fill) {
                while (Left() && stack->nPowerCount < Top(stack)->mental) PlaceOne(sorted[i]->ix, infl);
            } else if (Top(stack)->mental > 0) {
                PlaceOne(sorted[i]->ix, infl);
                if (stop) break;
            }
        }
        return Left();
    }

    bool Step(int infl, CpuBlPowPred pred, int arg, CpuBlStackCmp cmp, int fill)
    {
        // Reads the stacks anew because earlier passes have changed the power counts. The answer
        // tells whether cards remain, which lets a plan write its passes as a chain of early
        // returns.
        CardStack* stacks[BL_CARD_NUM];
        const int count = CpuBlPowStacks(player, infl, stacks);
        CpuBlRuleList receivers;
        CpuBlPowFilterTarget(stacks, count, pred, arg, &receivers);
        return SetToList(&receivers, cmp, fill, infl, 0);
    }

    // Picks one rule stack at a time until the cards or the receivers run out.
    void Last(CpuBlStackCmp cmp, int fill, int random)
    {
        while (Left()) {
            CardStack* stacks[BL_CARD_NUM];
            const int count = CpuBlPowStacks(player, 0, stacks);
            CpuBlRuleList picked;
            if (!CpuBlPowPickTarget(stacks, count, cmp, &picked, random)) return;
            const int before = placed;
            SetToList(&picked, cmp, fill, 0, 1);
            // Ends the loop when a round has placed nothing; without this the same receiver would
            // be picked again and again.
            if (placed == before) return;
        }
    }
};

void PowExtend(PowPlacer& p)
{
    // With more than four damage the CPU first gives one card to the rule character with the
    // highest endurance that lacks power. If none lacks power, or cards are left, the normal plan
    // follows.
    if (BlGetDamageCount(p.player) > 4) {
        CardStack* stacks[BL_CARD_NUM];
        const int count = CpuBlPowStacks(p.player, 0, stacks);
        CpuBlRuleList picked;
        if (CpuBlPowPickTarget(stacks, count, CpuBlSortPowEndurance, &picked, 0) &&
            !p.SetToList(&picked, CpuBlSortPowExtend, kOneEach, 0, 1))
            return;
    }
    // The plan for building up: fill the influence characters, then give one card to rule
    // characters without power, those with a draw bonus first. What is left fills the strongest
    // attackers one after the other.
    if (!p.Left() || !p.Step(1, CpuBlAlwaysCB, 0, CpuBlSortPowExtend, kFill)) return;
    if (!p.Step(0, CpuBlPowDrawCB, 0, CpuBlSortPowExtend, kOneEach)) return;
    if (!p.Step(0, CpuBlPowNumCB, 0, CpuBlSortPowExtend, kOneEach)) return;
    p.Last(CpuBlSortPowAttack, kFill, 0);
}

void PowAggl(PowPlacer& p)
{
    // The stalemate plan strengthens the board first: break cards without power, aggressive
    // influence cards, other rule characters without power, then the remaining influence cards.
    // The rest goes out card by card by endurance and spirit, at random among equals.
    if (!p.Step(0, CpuBlPowBreakCB, 0, CpuBlSortPowAggl, kOneEach)) return;
    if (!p.Step(1, CpuBlPowAggressiveCB, 0, CpuBlSortPowAggl, kFill)) return;
    if (!p.Step(0, CpuBlPowNumCB, 0, CpuBlSortPowAggl, kOneEach)) return;
    if (!p.Step(1, CpuBlPowNotAggressiveCB, 0, CpuBlSortPowAggl, kFill)) return;
    p.Last(CpuBlSortPowEndurMental, kOneEach, 1);
}

void PowOneSide(PowPlacer& p)
{
    // The winning plan fills the strongest ace and then each character that beats all able
    // opponents. Characters with a draw bonus, named ones without power and those of at least 3 in
    // attack and endurance get one card each. The influence areas appear only in the other two
    // plans.
    if (!p.Step(0, CpuBlPowBestAceCB, p.player, CpuBlSortPowOneSide, kFill)) return;
    // Takes the opponent's side as its argument, unlike the pass above, which looks at the
    // player's own rule area.
    if (!p.Step(0, CpuBlPowAllWinCB, p.player ^ 1, CpuBlSortPowOneSide, kFill)) return;
    if (!p.Step(0, CpuBlPowDrawCB, 0, CpuBlSortPowOneSide, kOneEach)) return;
    if (!p.Step(0, CpuBlPowNamedCB, 0, CpuBlSortPowOneSide, kOneEach)) return;
    if (!p.Step(0, CpuBlPowStrongCB, 3, CpuBlSortPowOneSide, kOneEach)) return;
    p.Last(CpuBlSortPowAtkNum, kOneEach, 1);
}

}  // namespace

int CpuBlPowPlaceAll(int player, CpuBlHandList* list, CpuBlPowPlaceProc place)
{
    PowPlacer placer{player, list, place};
    if (list->ct == 0) return 0;
    int ace = -1;
    // Chooses one of three plans. Without an ace on the board the CPU builds up. With one, the
    // best-ranked ace is tested against the opponents able to guard: if it beats them all the
    // winning plan runs, otherwise the stalemate plan.
    if (CpuBlGetAceOnRule(player, &ace, -1, -1)) {
        DebugPrintf("エースでガード可能なもの全てに対し、一方的に勝てるか?\n");
        if (CpuBlACardWinAllEnemy(Top(BlGetRuleStack(player, ace)), player ^ 1, 1)) {
            DebugPrintf("一方的状況\n");
            PowOneSide(placer);
        } else {
            DebugPrintf("膠着状況\n");
            PowAggl(placer);
        }
    } else {
        DebugPrintf("展開状況\n");
        PowExtend(placer);
    }
    return placer.placed;
}

int CpuBlPowFullInfl(int player, int* areas)
{
    int n = 0;
    for (int area = BL_INFL_NUM - 1; area >= 0; --area) {
        const CardStack* const top = BlGetDeck(player)->pInfl[area];
        // An area is ready when its top card has exactly as many power cards as spirit. The codes
        // written are area codes, not array indexes, and they run from the last area to the first.
        // The caller's array needs room for BL_INFL_NUM of them.
        if (!top || Top(top)->faction >= kFactionNum || top->nPowerCount != Top(top)->mental) continue;
        areas[n++] = BL_AREA_INFL + Top(top)->faction;
    }
    return n;
}

// ---------------------------------------------------------------------------
// Guards
// ---------------------------------------------------------------------------

namespace {

// Planning state for one attacker or guard. Each planned clash takes one use and the power count
// is the limit: with 3 power cards and 1 use, 2 are left. The board itself is not changed while
// planning.
struct GuardWork {
    CardStack* stack;
    int uses;
};

bool UsesLeft(const GuardWork* w) { return w->uses < w->stack->nPowerCount; }
// Takes the character out of further planning, for instance because it would fall in the planned
// clash.
void UseUp(GuardWork* w) { w->uses = w->stack->nPowerCount; }
const CARDDATA* WorkCard(const GuardWork* w) { return Top(w->stack); }

bool AnyLeft(GuardWork* const* array, int n)
{
    for (int i = 0; i < n; ++i) {
        if (UsesLeft(array[i])) return true;
    }
    return false;
}

// From a used-up entry to the next one after it with uses left, else the
// nearest one before it; unchanged when none is left.
void NextGuardWork(GuardWork* const* array, int n, int* cursor)
{
    if (UsesLeft(array[*cursor])) return;
    for (int i = *cursor + 1; i < n; ++i) {
        if (UsesLeft(array[i])) {
            *cursor = i;
            return;
        }
    }
    for (int i = *cursor - 1; i >= 0; --i) {
        if (UsesLeft(array[i])) {
            *cursor = i;
            return;
        }
    }
}

// Backward the nearest match, forward the farthest; the cursor when none.
int FindGuardByResult(int result, const CARDDATA* attacker, GuardWork* const* array, int n, int cursor, int dir,
                      bool* found)
{
    int out = cursor;
    *found = false;
    // The guards are sorted from strong to weak. Going backward, the nearest match is therefore
    // the weakest among the stronger guards, and going forward, the farthest match is the weakest
    // guard that still gets the same result. Stronger ones stay free for later attackers.
    for (int i = cursor + dir; i >= 0 && i < n; i += dir) {
        if (!UsesLeft(array[i]) || CpuBlClashResult(WorkCard(array[i]), attacker) != result) continue;
        out = i;
        *found = true;
        if (dir < 0) break;
    }
    return out;
}

void RegGuard(int atkId, int guardId)
{
    CpuBlGuardPlan& list = g_CpuBlData.CpuBlGuardList;
    if (list.ct < 0 || list.ct >= CPUBL_LIST_NUM) {
        DebugPrintf("%d\n", list.ct);
        DebugPrintf("%s(%d)\n", __FILE__, __LINE__);
        DebugPrintf("%s:%s\n", "CpuBlEnemyMainRegGuard", "out of range");
        return;
    }
    // Stores card ids rather than positions, because positions on the rule area can change between
    // planning and the attack. A full plan drops the pair with a log entry.
    list.pair[list.ct++] = CpuBlGuardPair{atkId, guardId};
}

void DumpGuardList()
{
    const CpuBlGuardPlan& list = g_CpuBlData.CpuBlGuardList;
    for (int i = 0; i < list.ct; ++i) {
        const int a = list.pair[i].atkId;
        const int g = list.pair[i].guardId;
        // An id is split into side and card number by BL_CARD_NUM; it is checked against the full
        // range first, so neither part can point outside its table.
        const BattleCard* const atk = a >= 0 && a < BL_PLAYER_NUM * BL_CARD_NUM ? BlGetBattleCard(a / BL_CARD_NUM, a % BL_CARD_NUM) : nullptr;
        const BattleCard* const grd = g >= 0 && g < BL_PLAYER_NUM * BL_CARD_NUM ? BlGetBattleCard(g / BL_CARD_NUM, g % BL_CARD_NUM) : nullptr;
        if (!atk || !grd || !atk->pCard || !grd->pCard) {
            DebugPrintf("%d : %d : %d\n", i, a, g);
            DebugPrintf("%s:%s\n", "CpuBlDbgDspGuardList", "can't find enemy");
            return;
        }
        DebugPrintf("%d : ", i);
        DebugPrintf("%sに対して", Rec(atk)->name);
        DebugPrintf("%s\n", Rec(grd)->name);
    }
}

// The rule index of the player's rule stack topped by card id, -1 when none.
int RuleIndexOfId(int player, int id)
{
    const PlayerDeck* const deck = BlGetDeck(player);
    for (int i = 0; i < deck->nRuleCount; ++i) {
        if (deck->pRule[i]->pTop->id == id) return i;
    }
    return -1;
}

// Pairs attackers with guards, both sorted from strong to weak, until one side has no uses left.
// Each round registers one pair for the attacker and guard under the cursors, spends uses
// according to the clash, and moves a cursor off an entry that is used up. One attacker can get
// several guards, and one guard several attackers.
void PlanGuards(GuardWork* const* atk, int na, GuardWork* const* grd, int ng)
{
    int ca = 0;
    int cg = 0;
    while (AnyLeft(atk, na) && AnyLeft(grd, ng)) {
        GuardWork* const A = atk[ca];
        const CARDDATA* const a = WorkCard(A);
        const int r = CpuBlClashResult(WorkCard(grd[cg]), a);
        bool found = false;
        int g = cg;
        // If the current guard does not win cleanly, the stronger ones before it that still have
        // uses are asked first. A clean win found there is preferred to any other outcome.
        if (r != CPUBL_CLASH_FIRST_WIN) g = FindGuardByResult(CPUBL_CLASH_FIRST_WIN, a, grd, ng, cg, -1, &found);
        if (found) {
            RegGuard(A->stack->pTop->id, grd[g]->stack->pTop->id);
            // The attacker would fall, so its further attacks need no plan. The guard survives and
            // pays just one use.
            UseUp(A);
            ++grd[g]->uses;
        } else if (r == CPUBL_CLASH_NONE) {
            // Neither falls, so the attacker can come again and both lose one use. When no weaker
            // guard gets the same result, g stays at the current one.
            g = FindGuardByResult(CPUBL_CLASH_NONE, a, grd, ng, cg, 1, &found);
            RegGuard(A->stack->pTop->id, grd[g]->stack->pTop->id);
            ++A->uses;
            ++grd[g]->uses;
        } else if (r == CPUBL_CLASH_BOTH) {
            g = FindGuardByResult(CPUBL_CLASH_BOTH, a, grd, ng, cg, 1, &found);
            RegGuard(A->stack->pTop->id, grd[g]->stack->pTop->id);
            // Both would fall in this clash, so neither is planned again.
            UseUp(A);
            UseUp(grd[g]);
        } else if (r == CPUBL_CLASH_FIRST_WIN) {
            // Looks for the weakest guard that still wins. Against an attacker of attack 3 and
            // endurance 3, guards of 4 and 4 and then 3 and 4 both win cleanly, so the second is
            // registered and the stronger one is not spent.
            g = FindGuardByResult(CPUBL_CLASH_FIRST_WIN, a, grd, ng, cg, 1, &found);
            RegGuard(A->stack->pTop->id, grd[g]->stack->pTop->id);
            UseUp(A);
            cg = g;
            ++grd[g]->uses;
        } else {
            // The guard falls and the attacker survives: a strong attacker
            // takes the guard that matters least.
            if (a->attack > 3) {
                // Ends on the last guard with uses left, which is the weakest in the sorted order.
                // An attacker of attack 3 or less meets the current guard instead.
                for (int i = cg + 1; i < ng; ++i) {
                    if (UsesLeft(grd[i])) g = i;
                }
            }
            RegGuard(A->stack->pTop->id, grd[g]->stack->pTop->id);
            UseUp(grd[g]);
            ++A->uses;
        }
        NextGuardWork(atk, na, &ca);
        NextGuardWork(grd, ng, &cg);
    }
}

int SelUnplannedGuard(int cpu)
{
    CpuBlRuleList active;
    CpuBlListUpField(cpu, &active, "ガード割り当てされていない敵の攻撃\n");
    // Serves an attack for which the plan has no usable guard. Guards that appear in no planned
    // pair are preferred, and only when there are none is one taken from the plan. -1 means that
    // nobody can guard.
    if (active.ct == 0) return -1;
    const CpuBlGuardPlan& plan = g_CpuBlData.CpuBlGuardList;
    const CpuBlRuleEntry* free[CPUBL_LIST_NUM];
    int nFree = 0;
    for (int i = 0; i < active.ct; ++i) {
        bool planned = false;
        for (int j = 0; j < plan.ct; ++j) planned |= plan.pair[j].guardId == active.e[i].pStack->pTop->id;
        if (!planned) free[nFree++] = &active.e[i];
    }
    if (nFree > 0) {
        CpuBlSort(free, nFree, [](const CpuBlRuleEntry* ea, const CpuBlRuleEntry* eb) {
            const CARDDATA* const a = EntryTop(ea);
            const CARDDATA* const b = EntryTop(eb);
            // Guards the CPU can spare come first: unnamed, few power cards, outside the main
            // faction, low attack. The second sort below puts attack before faction.
            return Chain([&] { return UnnamedFirst(a, b); }, [&] { return FewerPower(ea->pStack, eb->pStack); },
                         [&] { return OtherFactionFirst(a, b); }, [&] { return LowerAttack(a, b); });
        });
        DebugPrintf("ガード割り当てされていなかったもの\n");
        return free[0]->ix;
    }
    const CpuBlRuleEntry* planned[CPUBL_LIST_NUM];
    for (int i = 0; i < active.ct; ++i) planned[i] = &active.e[i];
    CpuBlSort(planned, active.ct, [](const CpuBlRuleEntry* ea, const CpuBlRuleEntry* eb) {
        const CARDDATA* const a = EntryTop(ea);
        const CARDDATA* const b = EntryTop(eb);
        return Chain([&] { return UnnamedFirst(a, b); }, [&] { return FewerPower(ea->pStack, eb->pStack); },
                     [&] { return LowerAttack(a, b); }, [&] { return OtherFactionFirst(a, b); });
    });
    DebugPrintf("ガード割り当てされているもの\n");
    return planned[0]->ix;
}

// Clash order against the attacker in thinkWork: neither destroyed, then a
// one-sided win, then the rest.
int ClashRank(const CARDDATA* guard)
{
    const int r = CpuBlClashResult(guard, g_CpuBlData.thinkWork.pAtkCard);
    return r == CPUBL_CLASH_NONE ? 0 : r == CPUBL_CLASH_FIRST_WIN ? 1 : 2;
}

int SortInflGuardWin(const CpuBlRuleEntry* ea, const CpuBlRuleEntry* eb)
{
    const CARDDATA* const a = EntryTop(ea);
    const CARDDATA* const b = EntryTop(eb);
    // Used when a winning position is to be protected. The first keys save cards with a draw
    // bonus, break cards, power cards and names; how the clash would end decides only at the last.
    return Chain([&] { return LowerDraw(a, b); }, [&] { return BreakLast(a, b); },
                 [&] { return FewerPower(ea->pStack, eb->pStack); }, [&] { return UnnamedFirst(a, b); },
                 [&] { return ClashRank(a) - ClashRank(b); });
}

int SortInflGuardMain(const CpuBlRuleEntry* ea, const CpuBlRuleEntry* eb)
{
    const CARDDATA* const a = EntryTop(ea);
    const CARDDATA* const b = EntryTop(eb);
    // The general order: save the draw bonus and the main faction, then look at the clash itself.
    // Break cards, power cards and names come after it.
    return Chain([&] { return LowerDraw(a, b); }, [&] { return OtherFactionFirst(a, b); },
                 [&] { return ClashRank(a) - ClashRank(b); }, [&] { return BreakLast(a, b); },
                 [&] { return FewerPower(ea->pStack, eb->pStack); }, [&] { return UnnamedFirst(a, b); });
}

int InflSelGuardSqAns(const CpuBlRuleList* cands, int mainOrdering)
{
    if (cands->ct == 0) {
        DebugPrintf("%s:%s\n", "CpuBlInflSelGuardSqAns", "!posList.ct");
        return -1;
    }
    const CpuBlRuleEntry* sorted[CPUBL_LIST_NUM];
    for (int i = 0; i < cands->ct; ++i) sorted[i] = &cands->e[i];
    CpuBlSort(sorted, cands->ct, mainOrdering ? SortInflGuardMain : SortInflGuardWin);
    const CpuBlRuleEntry* const first = sorted[0];
    const CpuBlRuleEntry* const last = sorted[cands->ct - 1];
    const CARDDATA* const top = EntryTop(first);
    const int r = CpuBlClashResult(top, g_CpuBlData.thinkWork.pAtkCard);
    // The leader is given up for a random candidate when it is a named break card that would fall
    // and the last candidate has as many power cards. In the main ordering it must also be of the
    // main faction.
    if (top->kind == CARD_KIND_BREAK && top->nameId && first->pStack->nPowerCount == last->pStack->nPowerCount &&
        (r == CPUBL_CLASH_BOTH || r == CPUBL_CLASH_SECOND_WIN) && (!mainOrdering || IsMain(top)))
        return cands->e[RandomPick(cands->ct)].ix;
    return first->ix;
}

int InflSelGuardPosSq(int cpu, const CpuBlRuleList* cands, const BattleCard* attacker)
{
    // Must be set before the sorts, because ClashRank and InflSelGuardSqAns read the attacker from
    // here.
    g_CpuBlData.thinkWork.pAtkCard = Rec(attacker);
    CpuBlRuleList human;
    CpuBlListUpField(cpu ^ 1, &human, nullptr);
    int winners = 0;
    int aceWinners = 0;
    for (int i = 0; i < cands->ct; ++i) {
        const CARDDATA* const c = EntryTop(&cands->e[i]);
        bool wins = true;
        // A winner here beats each of the human's able characters one-sidedly, not just the
        // attacker. If the human has none, each candidate counts as a winner.
        for (int j = 0; j < human.ct && wins; ++j) wins = CpuBlClashResult(c, Top(human.e[j].pStack)) == CPUBL_CLASH_FIRST_WIN;
        if (!wins) continue;
        ++winners;
        aceWinners += CpuBlAceIndex(c) >= 0;
    }
    DebugPrintf("%s,%d\n", "CpuBlInflSelGuardPosSq", 1);
    // The general ordering is used when there is no winner or the roll is reversed. With winners,
    // the protecting ordering applies if they are all aces or if at least five stacks are of the
    // main faction, each again subject to a roll.
    if (winners == 0 || !CpuBlJudgeReverse(1, CPUBL_W_INFL_GSQ_1SIDEWIN)) return InflSelGuardSqAns(cands, 1);
    DebugPrintf("%s,%d\n", "CpuBlInflSelGuardPosSq", 2);
    if (aceWinners == winners && CpuBlJudgeReverse(1, CPUBL_W_INFL_GSQ_IS_ACE)) return InflSelGuardSqAns(cands, 0);
    DebugPrintf("%s,%d\n", "CpuBlInflSelGuardPosSq", 3);
    if (CpuBlCountMainFactor(cpu) >= 5 && CpuBlJudgeReverse(1, CPUBL_W_INFL_GSQ_MAIN_OVER_5))
        return InflSelGuardSqAns(cands, 0);
    return InflSelGuardSqAns(cands, 1);
}

}  // namespace

int CpuBlEnemyMainMkListGuard(int cpu, const char* label)
{
    try {
        DebugPrintf("%sにより対応リスト作成\n", label ? label : "");
        // Cleared before any early return, so that guards from an earlier plan cannot answer for a
        // new situation. An empty plan is a valid result and also returns 1.
        CpuBlClearGuardList();
        const int human = cpu ^ 1;
        char text[128];
        snprintf(text, sizeof text, "%s敵の行動可能キャラ\n", label ? label : "");
        CpuBlRuleList atkList;
        CpuBlListUpField(human, &atkList, text);
        GuardWork atkWork[CPUBL_LIST_NUM];
        GuardWork* atk[CPUBL_LIST_NUM];
        int na = 0;
        for (int i = 0; i < atkList.ct; ++i) {
            CardStack* const s = atkList.e[i].pStack;
            // An attacker with attack 1 and a single power card is not worth a planned guard and
            // is left out.
            if (Top(s)->attack == 1 && s->nPowerCount == 1) continue;
            atkWork[na] = GuardWork{s, 0};
            atk[na] = &atkWork[na];
            ++na;
        }
        if (na == 0) return 1;
        CpuBlSort(atk, na, [](const GuardWork* wa, const GuardWork* wb) {
            const CARDDATA* const a = WorkCard(wa);
            const CARDDATA* const b = WorkCard(wb);
            // The most dangerous attackers are planned first: higher attack, more power cards,
            // then named ones, the player's main faction and the draw bonus. Only the pointers are
            // sorted, so the work records stay in place.
            return Chain([&] { return CpuBlSortSubAttack(a, b); }, [&] { return CpuBlSortSubPowNum(wa->stack, wb->stack); },
                         [&] { return CpuBlSortSubName(a, b); },
                         [&] { return CpuBlSortSubInfl(a, b, g_CpuBlData.spParam.playerMainFaction); },
                         [&] { return CpuBlSortSubDraw(a, b); });
        });
        snprintf(text, sizeof text, "%s自分のガード可能キャラ\n", label ? label : "");
        CpuBlRuleList grdList;
        CpuBlListUpField(cpu, &grdList, text);
        GuardWork grdWork[CPUBL_LIST_NUM];
        GuardWork* grd[CPUBL_LIST_NUM];
        int ng = 0;
        for (int i = 0; i < grdList.ct; ++i) {
            CardStack* const s = grdList.e[i].pStack;
            // A character with a draw bonus is kept out of the guards while the CPU's draw count
            // is 3 or less.
            if (Top(s)->drawBonus && BlGetDrawCount(cpu) <= 3) continue;
            grdWork[ng] = GuardWork{s, 0};
            grd[ng] = &grdWork[ng];
            ++ng;
        }
        if (ng == 0) return 1;
        CpuBlSort(grd, ng, [](const GuardWork* wa, const GuardWork* wb) {
            const CARDDATA* const a = WorkCard(wa);
            const CARDDATA* const b = WorkCard(wb);
            // PlanGuards and FindGuardByResult rely on this order from strong to weak. Among equal
            // values the characters that are easier to spare stand nearer the front.
            return Chain([&] { return CpuBlSortSubAttack(a, b); }, [&] { return CpuBlSortSubEndurance(a, b); },
                         [&] { return OtherFactionFirst(a, b); }, [&] { return UnnamedFirst(a, b); },
                         [&] { return FewerPower(wa->stack, wb->stack); });
        });
        PlanGuards(atk, na, grd, ng);
        DumpGuardList();
        return 1;
    } catch (const char* text) {
        DebugPrintf("%s:%s\n", "CpuBlEnemyMainMkListGuard", text);
        return 0;
    }
}

int CpuBlGetPlannedGuard(int cpu, int attackerId)
{
    const CpuBlGuardPlan& plan = g_CpuBlData.CpuBlGuardList;
    for (int i = 0; i < plan.ct; ++i) {
        // One attacker may have several pairs. They are tried in the order of planning, and the
        // first guard that is still on the board with a power card is used. Pairs are not removed,
        // so the same guard can answer again as long as it can pay.
        if (plan.pair[i].atkId != attackerId) continue;
        const int ix = RuleIndexOfId(cpu, plan.pair[i].guardId);
        // A guard without power cards can no longer pay for its guard.
        if (ix >= 0 && BlGetRuleStack(cpu, ix)->nPowerCount > 0) return ix;
    }
    return -1;
}

int CpuBlEnemyMainGetPosOfGuard(int cpu, int attackerId)
{
    try {
        BlClearMarkAll(1);
        const int atkIx = RuleIndexOfId(cpu ^ 1, attackerId);
        if (atkIx < 0) ORV_THROW("!pAtkCard");
        const int attack = Top(BlGetRuleStack(cpu ^ 1, atkIx))->attack;
        // If the attack would leave at least one card in the deck, the damage decides. Otherwise
        // the CPU goes straight to choosing a guard, however much damage it could still take.
        if (CpuBlGetDeckRest(cpu) - attack >= 1) {
            // L is the damage left before defeat after this attack. With 5 left, an attack of 2
            // gives 3 and is let through, one of 4 gives 1 and depends on a roll, and one of 5
            // gives 0 and is met by a guard.
            const int L = BL_DAMAGE_LOSE - BlGetDamageCount(cpu) - attack;
            if (L > 2) return -1;
            if (L >= 1 && !CpuBlJudgeReverse(1, CPUBL_W_ENMAIN_FROM_DMGCHK)) return -1;
        }
        const int planned = CpuBlGetPlannedGuard(cpu, attackerId);
        // A planned guard is still subject to a roll. If that is reversed there is no guard at
        // all, and the unplanned ones are not asked.
        if (planned >= 0) return CpuBlJudgeReverse(1, CPUBL_W_ENMAIN_FROM_GUARDCHK) ? planned : -1;
        return SelUnplannedGuard(cpu);
    } catch (const char* text) {
        DebugPrintf("%s:%s\n", "CpuBlEnemyMainGetPosOfGuard", text);
        return -1;
    }
}

int CpuBlInflGuardPos(int cpu, const BattleCard* attacker)
{
    try {
        if (!attacker || !attacker->pCard) ORV_THROW("!pAtkCard");
        // A first roll can drop the guard before the board is even looked at.
        if (!CpuBlJudgeReverse(1, CPUBL_W_INFL_RANDOM_FIRST)) return -1;
        CpuBlRuleList cands;
        if (CpuBlListUpField(cpu, &cands, "CpuBlInflGuardPos\n") == 0) return -1;
        if (!CpuBlJudgeReverse(1, CPUBL_W_INFL_EXIST_GUARD)) return -1;
        const int attack = Rec(attacker)->attack;
        // Subtracts the attack from the full deck, without the coming draw that CpuBlGetDeckRest
        // would take off. A result of 0 or less forces the guard.
        const int deckLeft = BlGetDeck(cpu)->deck.nCount - attack;
        bool guard = deckLeft <= 0;
        // Starts from no and lets the roll turn it into yes, the opposite of the other rolls here.
        // The rule's percent is thus the chance that the deck alone gives no reason to guard.
        if (!guard && CpuBlJudgeReverse(0, CPUBL_W_INFL_CHK_DECK_REST)) {
            DebugPrintf("デッキの残りから、アタックキャラの攻撃力を引いた値による判定 :%d\n", deckLeft);
            guard = true;
        }
        if (!guard) {
            const int L = BL_DAMAGE_LOSE - BlGetDamageCount(cpu) - attack;
            if (L > 0) return -1;
            // An attack that leaves damage to spare is let through. When L is 0 or -1 one weight
            // applies, from -2 on another: with 3 left, an attack of 4 gives -1 and an attack of 5
            // gives -2.
            const int rule = L >= -1 ? CPUBL_W_INFL_RANDOM_0_M1 : CPUBL_W_INFL_LIFE_UNDER_M2;
            if (!CpuBlJudgeReverse(1, rule)) return -1;
        }
        return InflSelGuardPosSq(cpu, &cands, attacker);
    } catch (const char* text) {
        DebugPrintf("%s:%s\n", "CpuBlInflGuardPos", text);
        return -1;
    }
}

namespace {

// Passes the chosen position from the question whether to guard to the later question with whom.
// It holds the answer to the latest question only, and -1 means no guard.
int g_GuardPos = -1;

}  // namespace

int CpuBlGuardQuestion(int step, const BattleCard* attacker)
{
    // Reset first, so a refusal does not leave the guard of an earlier attack behind. The answer
    // is 1 for a guard and 2 for none.
    g_GuardPos = -1;
    if (!attacker || !attacker->pCard) return 2;
    // The step of the battle tells which kind of attack is being answered: 1200 to 1999 uses the
    // plan made for the human's attacks, 2100 to 2199 the rules for attacks from the influence
    // area. Other steps get no guard.
    if (step >= 1200 && step <= 1999) {
        DebugOutput("プレイヤーの攻撃\n");
        g_GuardPos = CpuBlEnemyMainGetPosOfGuard(CPUBL_CPU, attacker->id);
    } else if (step >= 2100 && step <= 2199) {
        DebugOutput("自勢力の攻撃\n");
        g_GuardPos = CpuBlInflGuardPos(CPUBL_CPU, attacker);
    }
    return g_GuardPos < 0 ? 2 : 1;
}

int CpuBlGuardChoicePos() { return g_GuardPos; }

// ---------------------------------------------------------------------------
// Discard
// ---------------------------------------------------------------------------

namespace {

// One distinct card in the hand, with the hand positions gathered for it and the number of copies
// in the player's deck list. The sorts compare entries, and TopPos returns the first position of
// the best one.
struct DiscardEntry {
    const CARDDATA* card;
    int32_t pos[CPUBL_LIST_NUM];
    int32_t posCt;
    int32_t copies;
};
struct DiscardList {
    DiscardEntry e[CPUBL_LIST_NUM];
    int32_t ct;
};

// One list for each rule. The rules set ct to 0 before filling their list, so old entries beyond
// ct have no meaning.
DiscardList g_DiscardList[3];

int FindDiscard(const CARDDATA* card, const DiscardList& list)
{
    for (int i = 0; i < list.ct; ++i) {
        if (SameCard(list.e[i].card, card)) return i;
    }
    return -1;
}

void RegistDiscard(int player, int first, DiscardList& list, int minimum, bool sameOnly)
{
    if (list.ct >= CPUBL_LIST_NUM) ORV_THROW("list up fail");
    const PlayerDeck* const deck = BlGetDeck(player);
    DiscardEntry& e = list.e[list.ct];
    e.card = Rec(deck->pHand[first]);
    e.pos[0] = first;
    e.posCt = 1;
    e.copies = CpuBlGetDeckListCount(deck->pDeckList, e.card);
    for (int i = first + 1; i < deck->nMyCardCount && sameOnly; ++i) {
        if (SameCard(Rec(deck->pHand[i]), e.card) && e.posCt < CPUBL_LIST_NUM) e.pos[e.posCt++] = i;
    }
    // The entry was written into the next free place and only counts once ct is raised. With a
    // minimum of 2, a card held once is wiped again and its place is reused.
    if (e.posCt < minimum) {
        e = DiscardEntry{};
        return;
    }
    ++list.ct;
}

template <typename Cmp>
int TopPos(DiscardList& list, Cmp cmp)
{
    if (list.ct == 0) return -1;
    const DiscardEntry* sorted[CPUBL_LIST_NUM];
    for (int i = 0; i < list.ct; ++i) sorted[i] = &list.e[i];
    CpuBlSort(sorted, list.ct, cmp);
    return sorted[0]->pos[0];
}

int SortDiscardBreak(const DiscardEntry* ea, const DiscardEntry* eb)
{
    const CARDDATA* const a = ea->card;
    const CARDDATA* const b = eb->card;
    // What is easiest to replace goes first: cards outside the main faction, then those with more
    // copies in the deck list, a higher factor and a higher cost.
    return Chain([&] { return OtherFactionFirst(a, b); }, [&] { return eb->copies - ea->copies; },
                 [&] { return int(b->factor) - int(a->factor); }, [&] { return int(b->cost) - int(a->cost); });
}

int SortDiscardAll(const DiscardEntry* ea, const DiscardEntry* eb)
{
    return Chain([&] { return OtherFactionFirst(ea->card, eb->card); }, [&] { return UnnamedFirst(ea->card, eb->card); },
                 [&] { return eb->copies - ea->copies; });
}

// Rules 1 and 2 keep to named break cards: their reasons speak of break cards,
// and rule 3 takes whatever they leave.
bool NamedBreak(const CARDDATA* c) { return c->kind == CARD_KIND_BREAK && c->nameId != 0; }

int DiscardEqual2NameBreak(int player)
{
    DiscardList& list = g_DiscardList[0];
    list.ct = 0;
    const PlayerDeck* const deck = BlGetDeck(player);
    for (int i = 0; i < deck->nMyCardCount; ++i) {
        const CARDDATA* const c = Rec(deck->pHand[i]);
        // Each card is registered once, at its first position; the later copies are gathered by
        // RegistDiscard. Only cards held at least twice stay in the list.
        if (NamedBreak(c) && FindDiscard(c, list) < 0) RegistDiscard(player, i, list, 2, true);
    }
    return TopPos(list, SortDiscardBreak);
}

int DiscardSameNameBreak(int player)
{
    DiscardList& list = g_DiscardList[1];
    list.ct = 0;
    const PlayerDeck* const deck = BlGetDeck(player);
    for (int i = 0; i < deck->nMyCardCount; ++i) {
        const CARDDATA* const c = Rec(deck->pHand[i]);
        if (!NamedBreak(c)) continue;
        bool match = false;
        for (int side = 0; side < BL_PLAYER_NUM && !match; ++side) {
            const PlayerDeck* const d = BlGetDeck(side);
            for (int k = 0; k < d->nRuleCount && !match; ++k) {
                const CARDDATA* const top = Top(d->pRule[k]);
                // A named break card becomes spare when its name already stands on the opponent's
                // side, or on the own side with at least the same cost.
                match = top->nameId == c->nameId && (side != player || top->cost >= c->cost);
            }
        }
        if (!match) continue;
        const int found = FindDiscard(c, list);
        if (found >= 0) {
            DiscardEntry& e = list.e[found];
            if (e.posCt < CPUBL_LIST_NUM) e.pos[e.posCt++] = i;
        } else if (list.ct < CPUBL_LIST_NUM) {
            // Copies are left at 0 for all entries of this rule, so that key of the sort ties and
            // factor and cost decide sooner.
            list.e[list.ct++] = DiscardEntry{c, {i}, 1, 0};
        }
    }
    return TopPos(list, SortDiscardBreak);
}

int DiscardInAll(int player)
{
    DiscardList& list = g_DiscardList[2];
    list.ct = 0;
    const PlayerDeck* const deck = BlGetDeck(player);
    for (int i = 0; i < deck->nMyCardCount; ++i) {
        // Accepts each distinct card with its first position only, so a hand with at least one
        // card gives this rule something to choose.
        if (FindDiscard(Rec(deck->pHand[i]), list) < 0) RegistDiscard(player, i, list, 0, false);
    }
    return TopPos(list, SortDiscardAll);
}

}  // namespace

int CpuBlGetDeckListCount(const DECKENTRY* deck, const CARDDATA* card)
{
    for (int i = 0; deck && i < DECK_ENTRY_NUM && deck[i].cardNo != 0; ++i) {
        // Returns the copies of the first matching line. A missing deck list or a card that is not
        // in it gives 0.
        if (deck[i].cardNo == card->cardNo && deck[i].category == card->category) return deck[i].num;
    }
    return 0;
}

int CpuBlDiscardSelect(int player)
{
    static const char* const kReason[] = {
        "同じカードが2枚以上ある、ネームを持ったブレイクカードが手札に1種類以上ある\n",
        "場に出ているネームキャラと、同じネームを持ったブレイクカードが手札に1種類以上ある\n",
        "ディスカード最終判断\n",
    };
    // Runs parallel to the reasons above. The rules are asked in turn and the first one with a
    // card decides, so the general rule must stay at the end.
    static int (*const kRule[])(int) = {DiscardEqual2NameBreak, DiscardSameNameBreak, DiscardInAll};
    try {
        DumpHand(player);
        for (int r = 0; r < 3; ++r) {
            const int ix = kRule[r](player);
            if (ix < 0) continue;
            DebugPrintf("%s : ", Rec(BlGetDeck(player)->pHand[ix])->name);
            DebugPrintf("%s", kReason[r]);
            return ix;
        }
        return -1;
    } catch (const char* text) {
        DebugPrintf("%s:%s\n", "CpuBlDiscardSelect", text);
        return -1;
    }
}

int CpuBlDiscardIndex(int player)
{
    const int count = HandCount(player);
    if (count == 0) return -1;
    const int ix = CpuBlDiscardSelect(player);
    // Falls back to the last card of the hand if the selection fails or returns an invalid
    // position, because a turn over the hand limit needs a discard. Only an empty hand gives -1.
    return ix >= 0 && ix < count ? ix : count - 1;
}

// ---------------------------------------------------------------------------
// Reactions
// ---------------------------------------------------------------------------

namespace {

// Type 0: under pressure; 1: winning; 2: annoyed or surprised. A line's face
// sets its tone where it differs from its type's mood.
// Faces: 0 calm, 1 pleased, 2 annoyed, 3 strained.
const char* const kText2_0[] = {"うっ……森の声が遠くなっていく……", "まだです、星はまだ沈んでいません！", nullptr};
// The face, balloon and time arrays run parallel to the text, whose closing nullptr ends the row.
// CpuBlReactionProc reads them with the same index, so each needs one value per line of text: two
// lines here, hence two faces, two balloons and two times.
const int32_t kFace2_0[] = {3, 2};
const int32_t kKind2_0[] = {0, 0};
const int32_t kTime2_0[] = {2000, 3000};
const char* const kText2_1[] = {"星の巡りは、わたしに味方しています。", nullptr};
const int32_t kFace2_1[] = {1};
const int32_t kKind2_1[] = {0};
const int32_t kTime2_1[] = {4000};
const char* const kText2_2[] = {"えっ、そんな手があったなんて……！", nullptr};
const int32_t kFace2_2[] = {2};
const int32_t kKind2_2[] = {0};
const int32_t kTime2_2[] = {4000};

const char* const kText3_0[] = {"ぐぬぬ……歯車が噛み合わんわい……", nullptr};
const int32_t kFace3_0[] = {3};
const int32_t kKind3_0[] = {0};
const int32_t kTime3_0[] = {2000};
const char* const kText3_1[] = {"どうじゃ、工房仕込みの腕前は！", nullptr};
const int32_t kFace3_1[] = {1};
const int32_t kKind3_1[] = {0};
const int32_t kTime3_1[] = {3000};
const char* const kText3_2[] = {"むっ、わしの段取りを狂わせおって！", nullptr};
const int32_t kFace3_2[] = {2};
const int32_t kKind3_2[] = {0};
const int32_t kTime3_2[] = {2000};

const char* const kText4_0[] = {"……冷たい風が、背中をなでていくわ。", nullptr};
const int32_t kFace4_0[] = {3};
const int32_t kKind4_0[] = {0};
const int32_t kTime4_0[] = {2000};
const char* const kText4_1[] = {"ふふ……そろそろ眠りにつく頃ね。", "……しぶといのね。早くお休みなさい。", nullptr};
const int32_t kFace4_1[] = {1, 2};
const int32_t kKind4_1[] = {0, 0};
const int32_t kTime4_1[] = {2000, 3000};
const char* const kText4_2[] = {"あら、面白い手。少し楽しくなってきた。", nullptr};
const int32_t kFace4_2[] = {1};
const int32_t kKind4_2[] = {0};
const int32_t kTime4_2[] = {2000};

const char* const kText5_0[] = {"くっ……皇子たる者、ここで膝はつかぬ！", "だが、追い詰められてこそ面白い！", nullptr};
const int32_t kFace5_0[] = {3, 1};
const int32_t kKind5_0[] = {0, 0};
const int32_t kTime5_0[] = {3000, 3000};
const char* const kText5_1[] = {"手ごたえがないな。本気で来い！", nullptr};
const int32_t kFace5_1[] = {2};
const int32_t kKind5_1[] = {0};
const int32_t kTime5_1[] = {4000};
const char* const kText5_2[] = {"ほう、余を驚かせるとは。", "面白い！　全力で叩き潰してやる！", nullptr};
const int32_t kFace5_2[] = {1, 1};
const int32_t kKind5_2[] = {0, 1};
const int32_t kTime5_2[] = {2000, 2000};

// Builds a row from the four arrays whose names end in the same two numbers. A new row therefore
// needs all four under that naming.
#define ORV_REACT_ROW(n, t) CpuBlReactRow{kText##n##_##t, kFace##n##_##t, kKind##n##_##t, kTime##n##_##t}

}  // namespace

// The index is opponent times CPUBL_REACT_TYPE_NUM plus type: opponent 3 with type 2 is 3 * 3 + 2
// = 11. The empty rows have a null text, and CpuBlReactionSet then shows nothing.
const CpuBlReactRow CpuBlReactTable[CPUBL_NPC_NUM * CPUBL_REACT_TYPE_NUM] = {
    CpuBlReactRow{}, CpuBlReactRow{}, CpuBlReactRow{},
    CpuBlReactRow{}, CpuBlReactRow{}, CpuBlReactRow{},
    ORV_REACT_ROW(2, 0), ORV_REACT_ROW(2, 1), ORV_REACT_ROW(2, 2),
    ORV_REACT_ROW(3, 0), ORV_REACT_ROW(3, 1), ORV_REACT_ROW(3, 2),
    ORV_REACT_ROW(4, 0), ORV_REACT_ROW(4, 1), ORV_REACT_ROW(4, 2),
    ORV_REACT_ROW(5, 0), ORV_REACT_ROW(5, 1), ORV_REACT_ROW(5, 2),
};

#undef ORV_REACT_ROW

int CpuBlIsStrongestAttack(const CARDDATA* card, const DECKENTRY* deck)
{
    for (int i = 0; deck && i < DECK_ENTRY_NUM && deck[i].cardNo != 0; ++i) {
        const CARDDATA* const listed = GlobalFindCard(deck[i].cardNo, deck[i].category);
        // A card with equal attack does not count against it, and entries that cannot be found are
        // skipped. Without a deck list the answer is 1.
        if (listed && listed->attack > card->attack) return 0;
    }
    return 1;
}

void CpuBlReactionClearCounters()
{
    // These counters last for a whole match, while those in reactTurn are reset by
    // CpuBlReactionInit1Turn. CpuBlReactionType uses them to answer on the second occurrence.
    g_CpuBlData.reactGame[0] = 0;
    g_CpuBlData.reactGame[1] = 0;
}

void CpuBlReactionInit1Turn()
{
    g_CpuBlData.reactTurn[0] = 0;
    g_CpuBlData.reactTurn[1] = 0;
}

// The text pointer itself is the busy flag. It is set before the thread is created and cleared in
// CpuBlReactionDestruct.
int CpuBlIsReactionBusy() { return g_CpuBlData.react.text != nullptr; }

namespace {

// The ace test of events 0 and 6 in the CPU's main phase: the second time in a match.
int AceUnanswered(const CARDDATA* card)
{
    if (!card || CpuBlAceIndex(card) < 0) return -1;
    const PlayerDeck* const human = BlGetDeck(CPUBL_HUMAN);
    for (int i = 0; i < human->nRuleCount; ++i) {
        // One human character able to destroy the ace is enough to keep the counter where it is,
        // so only unanswered aces are counted.
        if (Top(human->pRule[i])->attack >= card->endurance) return -1;
    }
    return ++g_CpuBlData.reactGame[1] == 2 ? 1 : -1;
}

}  // namespace

// Returns the type of reaction, 0 to 2, or -1 for none. The step tells whose main phase it is,
// 1200 to 1299 or 2200 to 2299, and the same event can mean something else in each. The call is
// not a pure question: some cases advance a counter.
int CpuBlReactionType(int event, const CARDDATA* card, int argument, int step)
{
    if (step >= 1200 && step <= 1299) {
        switch (event) {
        case 0:
        case 1:
            return BlGetDamageCount(CPUBL_CPU) >= 7 ? 0 : -1;
        case 2:
            if (argument != 0) return -1;
            // Fires on the second occurrence only: the first makes the counter 1 and the third
            // makes it 3, and both give -1.
            return ++g_CpuBlData.reactTurn[0] == 2 ? 2 : -1;
        case 3: {
            if (!card || card->kind != CARD_KIND_BREAK) return -1;
            if (!CpuBlIsStrongestAttack(card, BlGetDeck(CPUBL_HUMAN)->pDeckList)) return -1;
            const PlayerDeck* const cpu = BlGetDeck(CPUBL_CPU);
            for (int i = 0; i < cpu->nRuleCount; ++i) {
                // If one of the CPU's characters can destroy the new break card there is no
                // pressure, and the occurrence is not counted.
                if (Top(cpu->pRule[i])->attack >= card->endurance) return -1;
            }
            return ++g_CpuBlData.reactGame[0] == 2 ? 0 : -1;
        }
        case 5:
            return 2;
        default:
            return -1;
        }
    }
    if (step >= 2200 && step <= 2299) {
        switch (event) {
        case 0:
            // Tested before the ace, so a lead of 6 or more in damage answers at once and leaves
            // the ace counter untouched.
            if (BlGetDamageCount(CPUBL_HUMAN) - BlGetDamageCount(CPUBL_CPU) >= 6) return 1;
            return AceUnanswered(card);
        case 1:
            return BlGetDamageCount(CPUBL_HUMAN) >= 7 ? 1 : -1;
        case 4:
            return card && card->attack <= 2 && card->kind != CARD_KIND_BREAK ? 2 : -1;
        case 5:
            return 2;
        case 6:
            return AceUnanswered(card);
        default:
            return -1;
        }
    }
    return -1;
}

namespace {

constexpr int kReactBalloonZ = 4335;
constexpr int kReactRight = 620;
constexpr int kReactTop = 216;
constexpr int kReactHeight = 48;
constexpr int kReactMarginW = 76;

TASKDESC* BattleTask()
{
    TASKNODE* const node = TaskScan(VSMODE_TASK_ID);
    return node ? &node->desc : nullptr;
}

CBcbChrMsgForm* ReactBalloon()
{
    return g_pDesktop ? dynamic_cast<CBcbChrMsgForm*>(g_pDesktop->GetObjByID(CHRMSG_ID_FORM)) : nullptr;
}

// The match has ended, or is gone: a reaction still shown would stand over
// the opponent's result picture, in the same band and drawn above it, or
// write over the next screen's use of the balloon.
bool ReactCut()
{
    const TASKDESC* const task = BattleTask();
    return !task || (task->progno >= VSPROG_WIN && task->progno < VSPROG_PLY);
}

}  // namespace

void CpuBlReactionSet(int event, BattleCard* card, int argument)
{
    const TASKDESC* const task = BattleTask();
    if (!task) return;
    // Checked before the type is worked out, so events that come during a reaction are dropped
    // without advancing a counter.
    if (CpuBlIsReactionBusy()) {
        DebugPrintf("前にセットしたりアクションが終わっていない\n");
        return;
    }
    if (task->progno < VSPROG_PLY) {
        DebugPrintf("%s:%s\n", "CpuBlReactionSet", "taskProgNo < VSPROG_PLY");
        return;
    }
    const int type = CpuBlReactionType(event, card ? card->pCard : nullptr, argument, task->progno);
    const int npc = IntmGetNpcNo();
    if (type < 0 || npc < 0 || npc >= CPUBL_NPC_NUM) return;
    const CpuBlReactRow& row = CpuBlReactTable[npc * CPUBL_REACT_TYPE_NUM + type];
    if (!row.text || !row.text[0]) return;
    // Stored before the thread is created, because the body reads its lines from here and the slot
    // must already count as busy.
    g_CpuBlData.react = row;
    if (SyncThCreate(NullProc, CpuBlReactionDestruct, CpuBlReactionProc, "CpuBlReactionSet") >= 0) return;
    // Else busy for the rest of the run.
    g_CpuBlData.react = CpuBlReactRow{};
    DebugPrintf("%s:%s\n", "CpuBlReactionSet", "!SyncThCreate");
}

void CpuBlReactionProc(int)
{
    try {
        CBcbChrMsgForm* const form = ReactBalloon();
        if (!form) ORV_THROW("!pMsgForm");
        // Prepares the shared balloon for a reaction: the animation is hidden, colours are set,
        // and the message callback is removed before the lines are shown.
        if (CBcbWin* const anim = form->GetObjByID(CHRMSG_ID_ANIM)) anim->Show(false);
        form->m_dwFillColor = 0xFFFFFFFF;
        form->SetTextColor(0, 0, 1);
        form->Show(true);
        form->SetMsgCB(nullptr);
        form->SetZ(kReactBalloonZ);
        const CpuBlReactRow& react = g_CpuBlData.react;
        for (int i = 0; react.text && react.text[i] && !ReactCut(); ++i) {
            // Values other than 0 and 1 have no frame. The throw ends the reaction early.
            if (react.balloon[i] != 0 && react.balloon[i] != 1) ORV_THROW("range of react.aBalloonType[i]");
            form->SetFramePrefix(react.balloon[i] ? "balloonA" : "balloonB");
            CpuBlReactionSetFace(-1, react.face[i]);
            const double width = form->GetStrWidth(react.text[i]) + kReactMarginW;
            DebugPrintf("%s : %f\n", "CpuBlReactionProc", width);
            if (width <= 0) ORV_THROW("0 >= fWidth");
            // Keeps the right edge at 620 and lets the balloon grow to the left: a width of 200
            // starts at 420. A width over 620 starts at 0 and reaches past that edge.
            form->SetWindowPos(std::max(0, kReactRight - int(width)), kReactTop, int(width), kReactHeight);
            form->SetText(react.text[i]);
            // The unsigned difference stays correct when the tick counter wraps round, so a line
            // is not cut short or held for ages at that moment.
            const uint32_t shown = PlatTickCount();
            while (!ReactCut() && PlatTickCount() - shown < uint32_t(react.timeMs[i])) SyncThSuspend();
        }
    } catch (const char* text) {
        DebugPrintf("%s:%s\n", "CpuBlReactionProc", text);
    }
}

void CpuBlReactionDestruct()
{
    // Cleared before the form is looked up, so the slot becomes free again even when the balloon
    // no longer exists.
    g_CpuBlData.react = CpuBlReactRow{};
    CBcbChrMsgForm* const form = ReactBalloon();
    if (!form) {
        DebugPrintf("%s:%s\n", "CpuBlReactionDestruct", "!pMsgForm");
        return;
    }
    form->Show(false);
}

int CpuBlReactionSetFace(int npc, int face)
{
    try {
        CBcbWin* const obj = g_pDesktop ? g_pDesktop->GetObjByID(GetObjIdByName("form_battle_PNL_face")) : nullptr;
        auto* const panel = dynamic_cast<CBcbGrPanelDraw*>(obj);
        if (!panel) ORV_THROW("!pPanel");
        char name[32];
        // A negative opponent number stands for the current opponent. Opponent 3 with face 2 loads
        // kaomado03_02.bmp.
        snprintf(name, sizeof name, "kaomado%02d_%02d.bmp", npc < 0 ? IntmGetNpcNo() : npc, face);
        const int result = panel->ChangeTexture(name);
        if (!result) {
            DebugPrintf("%s:%s\n", "CpuBlReactionSetFace", name);
            ORV_THROW("ChangeTexture");
        }
        return result;
    } catch (const char* text) {
        DebugPrintf("%s:%s\n", "CpuBlReactionSetFace", text);
        return 0;
    }
}

void CpuBlReactionInit1Game()
{
    if (CBcbChrMsgForm* const form = ReactBalloon()) {
        const POINT at = {32, 16};
        form->SetTextPos(&at, 0, 0);
        form->SetFontType(0);
    } else {
        DebugPrintf("%s:%s\n", "CpuBlReactionInit1Game", "!pMsgForm");
    }
    // Resets the match counters even without the balloon, so that the counts of the last match do
    // not carry over.
    CpuBlReactionClearCounters();
}

// ---------------------------------------------------------------------------
// The turn: the driver's steps on the main thread, the phase bodies on a sync
// thread. Bodies only add the requests that carry a choice out and wait one
// suspension per frame for each.
// ---------------------------------------------------------------------------

namespace {

constexpr int kCpu = CPUBL_CPU;
constexpr int kHuman = CPUBL_HUMAN;

// Suspends the calling sync thread until the condition holds. It tests before it suspends, so an
// action that is already done costs no frame. It belongs in the phase bodies, not in the driver,
// which returns to its caller instead of waiting.
template <typename Done>
void WaitUntil(Done done)
{
    while (!done()) SyncThSuspend();
}

void LampBody(int phase)
{
    SetActPhaseLamp(kCpu, 1, phase);
    WaitUntil(IsActPhaseEnd);
    SetActPhaseLamp(kCpu, 0, phase);
    WaitUntil(IsActPhaseEnd);
}

int FindHandById(int player, int id)
{
    const PlayerDeck* const deck = BlGetDeck(player);
    for (int i = 0; i < deck->nMyCardCount; ++i) {
        // A card keeps its id while its position in the hand shifts, so this finds a card again
        // after another one has left.
        if (deck->pHand[i]->id == id) return i;
    }
    return -1;
}

// The hand opens, the card becomes the held card, the hand closes.
void HoldFromHand(int player, int handIx)
{
    SetActHandOpen(player, 1, 0);
    WaitUntil(IsActHandOpenEnd);
    // Done only when the hand is fully open. The wait at the end covers both the closing hand and
    // the card's way to the held place, so the next action finds the held card ready.
    BlSetHoldCard(player, handIx);
    SetActHandOpen(player, 0, 0);
    WaitUntil([] { return IsActHandOpenEnd() && IsActHandToHoldEnd(); });
}

// Queues the move of the influence top at area code to the rule area; done is cleared first.
void QueueInflToRule(int player, int area, uint32_t* done)
{
    *done = 0;
    ActBlock* const block = ActNewBlock(ACT_FAMILY_CARD, ACT_INFL_TO_RULE);
    if (!block) {
        *done = 1;
        // The flag is already set at this point, so that a caller waiting on it would not hang for
        // a move that was never queued.
        ORV_THROW("!ActNewBlock");
    }
    block->nUser = player;
    block->nValue = player;
    block->nPosition = area;
    // The flag is written after this function has returned, so its storage must live until it
    // reads 1. MoveInflToRule keeps it on its own stack and waits there.
    block->pDone = done;
    AddAction(ACT_FAMILY_CARD, block);
}

void CharaSetToInfl(int player, int handIx)
{
    // A negative position means that no character was chosen. The results of CpuBlCharaSetFirst
    // and CpuBlCharaSetSecond can thus be passed in without a test.
    if (handIx < 0) return;
    HoldFromHand(player, handIx);
    const BattleCard* const held = BlGetHoldCard(player);
    if (!held) return;
    // The area follows from the card's faction, so the caller does not choose it.
    SetActHoldToInfl(player, player, BL_AREA_INFL + held->pCard->faction);
    WaitUntil(IsActHoldToInflEnd);
}

void MoveInflToRule(int player, int index)
{
    // The rule area is laid out for one more stack before the move is queued.
    DeckLayoutRule(player, BlGetDeck(player)->nRuleCount + 1);
    uint32_t done = 0;
    QueueInflToRule(player, BL_AREA_INFL + index, &done);
    WaitUntil([&done] { return done == 1; });
}

// The result of an attack that ends the match, as the battle's step.
int MatchEndStep(int result)
{
    // The names are seen from the human's side: VSRES_WIN becomes 900, the same step that is used
    // when the CPU runs out of cards. 0 means that the battle goes on.
    switch (result) {
    case VSRES_WIN: return 900;
    case VSRES_LOSE: return 910;
    case VSRES_DRAW: return 920;
    default: return 0;
    }
}

// The CPU's main phase as one object, run on a sync thread. loop is 1 while the phase goes on;
// each method that ends the match or the phase sets it to 0, and the callers check it before doing
// more. E holds the human's characters able to act.
struct MainPhase {
    TASKDESC* task;
    int loop = 1;
    CpuBlRuleList E{};

    void AtkDeclare(int ruleIx)
    {
        // An attack costs one power card of the attacker, paid before the battle starts. The
        // thread then waits until the battle reports a nonzero result.
        CpuBlPayPowerCard(kCpu, ruleIx);
        SetActBattle(kCpu, BL_AREA_RULE, ruleIx, kHuman, BL_AREA_RULE, 0);
        WaitUntil([] { return GetActBattleResult() != 0; });
        if (const int step = MatchEndStep(GetActBattleResult())) {
            // Moves the battle task to its end step. TurnPhase leaves that step alone, because it
            // is no longer the waiting step of the phase.
            task->progno = uint16_t(step);
            loop = 0;
        }
    }

    void AtkSq()
    {
        try {
            DebugPrintf("アタック宣言シークエンス\n");
            if (!CpuBlJudgeReverse(1, CPUBL_W_MAIN_BEFORE_ATKSQ)) return;
            while (loop) {
                CpuBlRuleList M;
                CpuBlRuleList opp;
                int out = -1;
                // Lists both sides again on each round, since the last attack has changed the
                // board and the power cards. The sequence ends when no character wins one-sidedly
                // any more.
                if (!CpuBlChkMyChrAllWin(kCpu, &M, &opp, &out, 0, 1, 1)) return;
                AtkDeclare(out);
            }
        } catch (const char* text) {
            DebugPrintf("%s:%s\n", "CpuBlMainAtkSq", text);
        }
    }

    void AgglAtkSq()
    {
        try {
            CpuBlRuleList M;
            CpuBlListUpField(kCpu, &M, nullptr);
            // Attacks out of a stalemate only while the CPU has at least as many characters able
            // to act as the human. Each further attack also needs a roll that holds.
            while (loop && M.ct > 0 && M.ct >= E.ct) {
                if (!CpuBlJudgeReverse(1, CPUBL_W_AGGL_TO_ATK)) return;
                AtkDeclare(CpuBlAgglSelAttacker(&M));
                if (!loop) return;
                int out = -1;
                // Brings both lists up to date for the next round. If the exchange has left a
                // one-sided winner, the normal attack sequence takes over and this one ends.
                if (CpuBlChkMyChrAllWin(kCpu, &M, &E, &out, 0, 1, 1)) {
                    DebugPrintf("アタック宣言シークエンスへ\n");
                    AtkSq();
                    return;
                }
            }
        } catch (const char* text) {
            DebugPrintf("%s:%s\n", "CpuBlMainAgglAtkSq", text);
        }
    }

    // A break played; after it the damage zones may end the match.
    bool BreakSq()
    {
        try {
            DebugPrintf("ブレイクセットシークエンスへ\n");
            CpuBlBreakPlan plan;
            if (!CpuBlBreakChoose(kCpu, &plan)) return false;
            CpuBlBrokenTarget target = plan.target;
            int handIx = plan.handIx;
            // Remembers the card by id. Setting a character from the hand first shifts the
            // positions, and handIx would then point to another card.
            const int breakId = BlGetDeck(kCpu)->pHand[handIx]->id;
            if (target.kind == CPUBL_TGT_MY_HAND) {
                const int faction = target.pCard->pCard->faction;
                CharaSetToInfl(kCpu, target.pos);
                CardStack* const set = BlGetInflTop(kCpu, BL_AREA_INFL + faction);
                if (!set) ORV_THROW("!CpuBlCharaSetToInfl");
                // The character from the hand is now the top of its influence area, so the break
                // goes on as one against the CPU's own influence card at depth 0.
                target = CpuBlBrokenTarget{set->pTop, CPUBL_TGT_MY_INFL, faction, 0};
                // If the character left position 1, a break card from position 4 is found at 3.
                const int moved = FindHandById(kCpu, breakId);
                DebugPrintf("ブレイクカードの位置　%d -> %d\n", handIx, moved);
                if (moved < 0) ORV_THROW("!breakCard");
                handIx = moved;
            }
            HoldFromHand(kCpu, handIx);
            const int cost = BlGetHoldCard(kCpu) ? BlGetHoldCard(kCpu)->pCard->cost : 0;
            for (int c = 0; c < cost; ++c) {
                // Chosen anew for each card of the cost, as a payment changes the power counts on
                // which the order of payers depends.
                const int payer = CpuBlBreakSelPayer(kCpu, &target);
                if (payer < 0) ORV_THROW("!payer");
                CpuBlPayPowerCard(kCpu, payer);
            }
            switch (target.kind) {
            case CPUBL_TGT_MY_RULE:
            case CPUBL_TGT_OPP_RULE:
                SetActBreakRule(kCpu, target.kind == CPUBL_TGT_MY_RULE ? kCpu : kHuman, target.pos);
                WaitUntil(IsActBreakRuleEnd);
                break;
            case CPUBL_TGT_MY_INFL:
            case CPUBL_TGT_OPP_INFL:
                SetActBreakInfl(kCpu, target.kind == CPUBL_TGT_MY_INFL ? kCpu : kHuman, BL_AREA_INFL + target.pos,
                                target.depth);
                WaitUntil(IsActBreakInflEnd);
                // After a break in its own influence area the CPU moves the resulting character to
                // the rule area, provided the area still has a card.
                if (target.kind == CPUBL_TGT_MY_INFL && BlGetInflTop(kCpu, BL_AREA_INFL + target.pos))
                    MoveInflToRule(kCpu, target.pos);
                break;
            default:
                ORV_THROW("target kind");
            }
            // A destroyed named character adds to a damage zone: the battle's
            // damage rule judges it as it judges an attack.
            if (const int step = CpuBlDamageEndStep()) {
                task->progno = uint16_t(step);
                loop = 0;
            }
            return true;
        } catch (const char* text) {
            DebugPrintf("%s:%s\n", "CpuBlBreakSetSq", text);
            return false;
        }
    }

    void CharaSetSq()
    {
        try {
            DebugPrintf("キャラクターセットシークエンスへ\n");
            int goOn = 0;
            // The character is on the board before the second choice is made, so that choice sees
            // the smaller hand and the changed influence areas.
            CharaSetToInfl(kCpu, CpuBlCharaSetFirst(kCpu, &goOn));
            if (goOn) CharaSetToInfl(kCpu, CpuBlCharaSetSecond(kCpu));
        } catch (const char* text) {
            DebugPrintf("%s:%s\n", "CpuBlCharaSetSq", text);
        }
    }

    // A successful break leaves loop as it is, so Run judges the new board and may attack or break
    // again. Without a break the characters are set, and the phase is over.
    void SetSq()
    {
        if (BreakSq()) return;
        CharaSetSq();
        loop = 0;
    }

    void Run()
    {
        DebugPrintf("---------------- メインフェーズ･メイン ----------------\n");
        DumpHand(kCpu);
        LampBody(2);
        // Listed once before the loop; AgglAtkSq renews it after its attacks. The CPU's own list
        // is built afresh on each round below.
        CpuBlListUpField(kHuman, &E, "相手のガード可能キャラのリスト作成\n");
        while (loop) {
            CpuBlRuleList M;
            CpuBlListUpField(kCpu, &M, "自分のアタック可能キャラのリスト作成\n");
            switch (CpuBlMainPassChoice(kCpu, &M, &E)) {
            case CPUBL_MAIN_ATTACK:
                AtkSq();
                loop = 0;
                break;
            case CPUBL_MAIN_STALEMATE:
                AgglAtkSq();
                // After a stalemate attack the CPU may still set cards, but not when the attack
                // has ended the match.
                if (loop) SetSq();
                break;
            default:
                SetSq();
                break;
            }
        }
    }
};

void MainPhaseBody(int)
{
    try {
        TASKDESC* const task = BattleTask();
        if (!task) ORV_THROW("!pTask");
        MainPhase phase{task};
        phase.Run();
    } catch (const char* text) {
        DebugPrintf("%s:%s\n", "CpuBlMainPhaseMain", text);
    }
    // Also after a failure: the driver waits for this flag.
    g_CpuBlData.thinkWork.bPhaseEnd = 1;
}

// The place callback used in play. It returns only after the power card has arrived, which
// PowPlacer needs to read the new power count and hand. receiverIx is an influence index or a rule
// position, depending on infl; 0 is returned when no card could be held.
int PlaceByRequest(int player, int handIx, int receiverIx, int infl)
{
    BlSetHoldCard(player, handIx);
    const BattleCard* const held = BlGetHoldCard(player);
    if (!held) return 0;
    DebugPrintf("パワーカードとして%s選択", held->pCard->name);
    SetActHandOpen(player, 0, 0);
    WaitUntil([] { return IsActHandOpenEnd() && IsActHandToHoldEnd(); });
    if (infl) {
        SetActHoldToInflPowerCard(player, player, BL_AREA_INFL + receiverIx);
        WaitUntil(IsActHoldToInflPowerCardEnd);
    } else {
        SetActHoldToRulePowerCard(player, player, receiverIx);
        WaitUntil(IsActHoldToRulePowerCardEnd);
    }
    CardStack* const receiver = infl ? BlGetInflTop(player, BL_AREA_INFL + receiverIx) : BlGetRuleStack(player, receiverIx);
    if (receiver) DebugPrintf("%sにパワーカードセット\n", receiver->pTop->pCard->name);
    return 1;
}

void PowPhaseBody(int)
{
    try {
        DebugPrintf("パワーカードフェイズ\n");
        LampBody(3);
        CpuBlHandList list;
        CpuBlMkListPowCard(kCpu, &list);
        DebugPrintf("パワーカード候補リストアップ\n");
        DumpHandList(&list, nullptr);
        DebugPrintf("パワーカード候補表示終了\n");
        // The cards are placed first, since the search for full influence stacks below depends on
        // the new power counts.
        CpuBlPowPlaceAll(kCpu, &list, PlaceByRequest);
        int areas[BL_INFL_NUM];
        const int n = CpuBlPowFullInfl(kCpu, areas);
        // One flag for each move. They are queued together and waited for together, and the array
        // lives on this thread's stack until all of them read 1.
        uint32_t done[BL_INFL_NUM] = {};
        for (int i = 0; i < n; ++i) QueueInflToRule(kCpu, areas[i], &done[i]);
        if (n > 0) {
            DeckLayoutRule(kCpu, BlGetDeck(kCpu)->nRuleCount + n);
            WaitUntil([&] {
                for (int i = 0; i < n; ++i) {
                    if (done[i] != 1) return false;
                }
                return true;
            });
        }
    } catch (const char* text) {
        DebugPrintf("%s:%s\n", "CpuBlPowPhaseMain", text);
    }
    // Reached after an error as well; the driver would otherwise stay in the waiting step.
    g_CpuBlData.thinkWork.bPhaseEnd = 1;
}

int PhaseStart(SYNCTHBODY body, const char* name)
{
    // Cleared before the thread exists. The 1 left by the previous phase would otherwise end this
    // one at once, and a later reset could wipe the signal of a body that finishes early.
    g_CpuBlData.thinkWork.bPhaseEnd = 0;
    if (SyncThCreate(NullProc, NullProc, body, name) >= 0) return 1;
    DebugPrintf("%s:%s\n", name, "!SyncThCreate");
    return 0;
}

// The driver's own state for one turn.
struct TurnWork {
    // The draw actions write these flags while the driver returns between steps, so they live in
    // the global g_Turn and not on the stack.
    uint32_t drawDone[BL_CARD_NUM];
    int drawCount;
    int handAfter;
    int queued;  // also the influence phase's area cursor
    int pace;    // also the discard wait
} g_Turn;

// Lamp steps base to base + 3, then next.
void LampSteps(TASKDESC* task, int base, int phase, int next)
{
    // With base 2000: 2000 turns the lamp on, 2001 waits, 2002 turns it off, 2003 waits, and then
    // the step becomes next. The even offsets start an action and the odd ones wait for it.
    const int k = task->progno - base;
    if (k == 0 || k == 2) {
        SetActPhaseLamp(kCpu, k == 0, phase);
        ++task->progno;
    } else if (IsActPhaseEnd()) {
        task->progno = uint16_t(k == 1 ? base + 2 : next);
    }
}

void TurnDraw(TASKDESC* task)
{
    switch (task->progno) {
    case 2004: {
        g_Turn.drawCount = BlGetDrawCount(kCpu);
        g_Turn.handAfter = BlGetHandCountAfterDraw(kCpu);
        // A deck that cannot cover the draw loses the match for the CPU, before a single card is
        // drawn.
        if (BlGetDeck(kCpu)->deck.nCount < g_Turn.drawCount) {
            task->progno = 900;
            return;
        }
        SetActHandOpen(kCpu, 1, g_Turn.handAfter);
        const int n = g_Turn.drawCount < BL_CARD_NUM ? g_Turn.drawCount : BL_CARD_NUM;
        for (int i = 0; i < n; ++i) g_Turn.drawDone[i] = 0;
        g_Turn.drawCount = n;
        g_Turn.queued = 0;
        g_Turn.pace = 0;
        // With nothing to draw, the step goes straight to the wait for the flags, which then
        // passes at once.
        task->progno = n > 0 ? 2005 : 2007;
        return;
    }
    case 2005: {
        if (!IsActHandOpenEnd()) return;
        ActBlock* const block = ActNewBlock(ACT_FAMILY_CARD, ACT_DRAW);
        uint32_t* const done = &g_Turn.drawDone[g_Turn.queued++];
        if (block) {
            block->nUser = kCpu;
            block->nPosition = g_Turn.handAfter;
            block->pDone = done;
            AddAction(ACT_FAMILY_CARD, block);
        } else {
            *done = 1;
        }
        task->progno = g_Turn.queued >= g_Turn.drawCount ? 2007 : 2006;
        return;
    }
    case 2006:
        if (++g_Turn.pace % 15 != 0) task->progno = 2005;
        return;
    case 2007:
        for (int i = 0; i < g_Turn.drawCount; ++i) {
            if (g_Turn.drawDone[i] != 1) return;
        }
        g_Turn.pace = 15;
        task->progno = 2008;
        return;
    case 2008:
        // Counts down from 15, so the drawn hand stays open for 15 calls before it closes.
        if (--g_Turn.pace > 0) return;
        SetActHandOpen(kCpu, 0, 0);
        task->progno = 2009;
        return;
    case 2009:
        if (IsActHandOpenEnd()) task->progno = 2100;
        return;
    default:
        LampSteps(task, 2000, 0, 2004);
        return;
    }
}

void TurnInfl(TASKDESC* task)
{
    switch (task->progno) {
    case 2104:
        while (g_Turn.queued <= BL_AREA_INFL + BL_INFL_NUM - 1 && !BlIsInflAggressive(kCpu, g_Turn.queued)) ++g_Turn.queued;
        // The cursor skips areas that are not aggressive and stops on the first one that is. When
        // it passes the last area, the influence phase ends and the main phase starts at 2200.
        task->progno = g_Turn.queued > BL_AREA_INFL + BL_INFL_NUM - 1 ? 2200 : 2105;
        return;
    case 2105:
        SetActBattle(kCpu, g_Turn.queued, -1, kCpu, -1, -1);
        task->progno = 2106;
        return;
    case 2106: {
        const int result = GetActBattleResult();
        if (result == 0) return;
        if (const int step = MatchEndStep(result)) {
            task->progno = uint16_t(step);
            return;
        }
        // Moves past the area that has just attacked; without this step 2104 would find the same
        // one again.
        ++g_Turn.queued;
        task->progno = 2104;
        return;
    }
    default:
        // Set on each of the lamp steps, so the cursor stands on the first area when step 2104
        // begins. Until then the field still holds the count from the draw.
        g_Turn.queued = BL_AREA_INFL;
        LampSteps(task, 2100, 1, 2104);
        return;
    }
}

void TurnPhase(TASKDESC* task, int base, SYNCTHBODY body, const char* name, int next)
{
    if (task->progno == base) {
        // A phase whose thread cannot start is skipped rather than waited for.
        task->progno = uint16_t(PhaseStart(body, name) ? base + 1 : next);
        return;
    }
    // The second test matters: a body may have set the step to the end of the match, and that must
    // not be overwritten by the next phase.
    if (CpuBlIsPhaseEnd() && task->progno == base + 1) task->progno = uint16_t(next);
}

void TurnDiscard(TASKDESC* task)
{
    switch (task->progno) {
    case 2404: {
        int count = 0;
        int limit = 0;
        BlGetHandCount(kCpu, &count, &limit);
        // Each discard comes back to this step, so the hand shrinks by one per round until it is
        // within the limit. With 8 cards and a limit of 6 the steps 2405 to 2409 run twice.
        task->progno = count > limit ? 2405 : 2500;
        return;
    }
    case 2405:
        SetActHandOpen(kCpu, 1, 0);
        g_Turn.pace = 0;
        task->progno = 2406;
        return;
    case 2406: {
        // Leaves the open hand in view for 30 calls before the CPU gives up a card.
        if (++g_Turn.pace < 30) return;
        const int ix = CpuBlDiscardIndex(kCpu);
        SetActHandOpen(kCpu, 0, ix);
        SetActHandToHold(kCpu, ix);
        task->progno = 2407;
        return;
    }
    case 2407:
        if (IsActHandOpenEnd() && IsActHandToHoldEnd()) task->progno = 2408;
        return;
    case 2408:
        SetActHoldToDustBox(kCpu);
        task->progno = 2409;
        return;
    case 2409:
        if (IsActHoldToDustBoxEnd()) task->progno = 2404;
        return;
    case 2500:
        // An empty deck at the end of the turn also loses the match for the CPU. The test runs
        // only in step 2500, before the lamp is switched on.
        if (BlGetDeck(kCpu)->deck.nCount == 0) {
            task->progno = 900;
            return;
        }
        LampSteps(task, 2500, 5, 2504);
        return;
    case 2504:
        BlUpdateDrawCount();
        // Ends the CPU's turn, once the draw count has been updated.
        task->progno = 1000;
        return;
    default:
        if (task->progno < 2404) LampSteps(task, 2400, 4, 2404);
        else LampSteps(task, 2500, 5, 2504);
        return;
    }
}

}  // namespace

int CpuBlPayPowerCard(int player, int ruleIx)
{
    // Waits for the card to reach the discard pile, so it may only be called from a sync thread.
    // When it returns, the power count is ready to be read for the next payment.
    SetActRulePowerCardToDustBox(player, ruleIx);
    WaitUntil(IsActRulePowerCardToDustBoxEnd);
    return 1;
}

int CpuBlMainPhaseStart(int) { return PhaseStart(MainPhaseBody, "CpuBlMainPhaseStart"); }
int CpuBlPowPhaseStart(int) { return PhaseStart(PowPhaseBody, "CpuBlPowPhaseStart"); }
int CpuBlIsPhaseEnd() { return g_CpuBlData.thinkWork.bPhaseEnd; }

int CpuBlTurnProc(TASKDESC* task)
{
    // Called again and again with the step in progno, which holds the place in the turn between
    // calls. The hundreds of the step choose the phase: below 2100 the draw, then influence, main
    // and power cards, and from 2400 on the discard and the end of the turn.
    const int step = task->progno;
    if (step < 2100)
        TurnDraw(task);
    else if (step < 2200)
        TurnInfl(task);
    else if (step < 2300)
        TurnPhase(task, 2200, MainPhaseBody, "CpuBlMainPhaseStart", 2300);
    else if (step < 2400)
        TurnPhase(task, 2300, PowPhaseBody, "CpuBlPowPhaseStart", 2400);
    else
        TurnDiscard(task);
    return 0;
}

void CpuBlInstallProcs()
{
    // The battle reaches the CPU through this table only for the entries set here, so a new
    // callback has to be filled in here as well.
    VSCPUPROCS procs;
    procs.pfnTurn = CpuBlTurnProc;
    procs.pfnGuardQuery = CpuBlGuardQueryCB;
    procs.pfnPlanGuards = CpuBlEnemyMainMkListGuard;
    procs.pfnReactionInit1Turn = CpuBlReactionInit1Turn;
    procs.pfnSetFace = CpuBlReactionSetFace;
    procs.pfnReaction = CpuBlReactionSet;
    VsSetCpuProcs(procs);
}

int CpuBlGuardQueryCB(TASKDESC* task, int code, ActBattleBlock* block, int, int32_t*)
{
    // The guard is settled in two messages. The first asks whether to guard and stores the
    // position through CpuBlGuardQuestion, and the second fetches it, so they must come in this
    // order. 1 means that the message was handled.
    if (code == VSMSG_CPU_GUARD) {
        block->nAnswer = CpuBlGuardQuestion(task->progno, block->pAttacker) == 1 ? ACT_ANSWER_GUARD : ACT_ANSWER_NO_GUARD;
        return 1;
    }
    if (code == VSMSG_CPU_GUARDSEL) {
        block->nGuardArea = BL_AREA_RULE;
        block->nGuardIndex = CpuBlGuardChoicePos();
        block->nAnswer = ACT_ANSWER_GUARD;
        return 1;
    }
    return 0;
}
