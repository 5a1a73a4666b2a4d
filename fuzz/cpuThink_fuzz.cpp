// The CPU opponent's choices on any position: the bytes give the cards (any
// values, factions outside 0 to 4 too), the ace list, where each of a side's
// 40 cards lies and the random cursor. Every choice must answer something the
// board can carry out.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Gloabel.h"
#include "boardRules.h"
#include "boardState.h"
#include "cpuBlThink.h"
#include "random.h"

namespace {

// Card numbers run from 1 to 16, so a deck side drawn from them holds repeats, and the name limit
// of the table is never near.
constexpr int kCards = 16;

// Reading past the end gives 0 and leaves the cursor still, so input of any length, even none,
// builds a complete position.
struct Bytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Next() { return at < size ? data[at++] : 0; }
};

// The records made in SetUpCards point into these strings. The vector is sized before the first
// pointer is taken and must not grow until CardTableSetupFromRecords has copied the names.
std::vector<std::string> g_Names;

// Each card takes five bytes: shape, attack, endurance, extra and icon. The fields are cut from
// overlapping bits, so they are not independent. Shape 45 gives kind 1, faction 22 % 7 = 1 and
// mental 2. The modulus 7 is what lets factions 5 and 6 through.
void SetUpCards(Bytes& in)
{
    std::vector<CARDDATA> cards;
    g_Names.assign(kCards, "card");
    for (int no = 1; no <= kCards; ++no) {
        CARDDATA c;
        c.cardNo = uint16_t(no);
        c.category = 1;
        const uint8_t shape = in.Next();
        c.kind = shape & 1;
        c.faction = uint8_t((shape >> 1) % 7);
        c.mental = uint8_t((shape >> 4) % 4);
        c.attack = uint8_t(in.Next() % 10);
        c.endurance = uint8_t(in.Next() % 10);
        // Extra 149 gives cost 2, factor 37 % 3 = 1, drawBonus 9 % 2 = 1, nameId 0 and flags 1.
        const uint8_t extra = in.Next();
        c.cost = uint8_t(extra % 3);
        c.factor = uint8_t((extra >> 2) % 3);
        c.drawBonus = uint8_t((extra >> 4) % 2);
        c.nameId = uint16_t((extra >> 5) % 4);
        c.flags = (extra >> 7) & 1;
        c.iconMask0 = 1u + (in.Next() % 3);
        c.name = g_Names[size_t(no - 1)].c_str();
        cards.push_back(c);
    }
    CardTableSetupFromRecords(cards, {});
}

std::vector<DECKENTRY> g_Lists[BL_PLAYER_NUM];

// Each card's zone byte: deck, hand, dust, damage, a new rule stack, a power
// card of the last rule stack, a new influence stack, a power card of an
// influence top.
void BuildSide(int player, Bytes& in)
{
    std::vector<DECKENTRY>& list = g_Lists[player];
    list.clear();
    // Every entry is one copy of a category 1 card from 1 to kCards, so each can be found in the
    // table; the entry with card number 0 ends the list.
    for (int i = 0; i < BL_CARD_NUM; ++i) list.push_back({uint16_t(1 + in.Next() % kCards), 1, 1});
    list.push_back({0, 0, 0});
    BlSetupDeck(player, list.data(), 0, int(list.size()));
    PlayerDeck* const deck = BlGetDeck(player);
    deck->nDrawCount = 1 + in.Next() % 4;
    // A byte whose low three bits are 0 leaves a card in the deck. Spent input reads as 0, so the
    // cards not reached by the input simply stay there.
    for (int i = 0; i < BL_CARD_NUM && deck->deck.nCount > 0; ++i) {
        const uint8_t zone = in.Next();
        // The upper five bits choose the influence area, apart from the action in the lower three:
        // zone 14 is action 6 on the second area.
        const int area = BL_AREA_INFL + (zone >> 3) % BL_INFL_NUM;
        BattleCard* card = nullptr;
        switch (zone & 7) {
        case 0: break;
        case 1: BlDrawCard(player, &card); break;
        case 2:
            BlSetHoldCard(player, BlDrawCard(player, &card));
            BlHoldToDustBox(player);
            break;
        case 3: BlDeckTopToDamage(player); break;
        case 4:
            BlSetHoldCard(player, BlDrawCard(player, &card));
            BlHoldToRule(player);
            break;
        case 5:
            // Without a rule stack the receiver index below would be -1, so the byte is spent and
            // no card is drawn.
            if (deck->nRuleCount == 0) break;
            BlSetHoldCard(player, BlDrawCard(player, &card));
            BlHoldToRulePower(player, deck->nRuleCount - 1);
            break;
        case 6:
            BlSetHoldCard(player, BlDrawCard(player, &card));
            BlHoldToInfl(player, area);
            break;
        default:
            if (!BlGetInflTop(player, area)) break;
            BlSetHoldCard(player, BlDrawCard(player, &card));
            BlHoldToInflPower(player, area);
            break;
        }
    }
}

// The fuzzer sees a broken promise as a crash, so a failed check has to end the process.
void Check(bool ok)
{
    if (!ok) abort();
}

bool HandIndex(int player, int ix) { return ix >= 0 && ix < BlGetDeck(player)->nMyCardCount; }
bool RuleIndex(int player, int ix) { return ix >= 0 && ix < BlGetDeck(player)->nRuleCount; }

// The callback of CpuBlPowPlaceAll. It carries the placement out at once, so the next one is
// judged against the changed hand and power counts. receiverIx counts from 0, among the influence
// areas when infl is set and among the rule stacks otherwise.
int PlaceAtOnce(int player, int handIx, int receiverIx, int infl)
{
    Check(HandIndex(player, handIx));
    const CardStack* const receiver =
        infl ? (receiverIx >= 0 && receiverIx < BL_INFL_NUM ? BlGetInflTop(player, BL_AREA_INFL + receiverIx) : nullptr)
             : (RuleIndex(player, receiverIx) ? BlGetRuleStack(player, receiverIx) : nullptr);
    // A stack takes as many power cards as its top card's mental: with mental 2, counts 0 and 1
    // pass and 2 fails.
    Check(receiver && receiver->nPowerCount < receiver->pTop->pCard->mental);
    BlSetHoldCard(player, handIx);
    if (infl)
        BlHoldToInflPower(player, BL_AREA_INFL + receiverIx);
    else
        BlHoldToRulePower(player, receiverIx);
    return 1;
}

// Asks for each choice in turn and checks the answer against the current board. Placement comes
// near the end because PlaceAtOnce moves cards, after which hand indices taken earlier no longer
// hold.
void Think()
{
    const int cpu = CPUBL_CPU;
    CpuBlRuleList M;
    CpuBlRuleList E;
    CpuBlListUpField(cpu, &M, nullptr);
    CpuBlListUpField(0, &E, nullptr);
    const int choice = CpuBlMainPassChoice(cpu, &M, &E);
    Check(choice >= CPUBL_MAIN_ATTACK && choice <= CPUBL_MAIN_STALEMATE);
    const int attacker = CpuBlAgglSelAttacker(&M);
    // The answer -1 is allowed exactly when the side has no listed rule to attack with.
    Check(M.ct == 0 ? attacker == -1 : RuleIndex(cpu, attacker));

    CpuBlBreakPlan plan;
    if (CpuBlBreakChoose(cpu, &plan)) {
        Check(HandIndex(cpu, plan.handIx));
        const CpuBlBrokenTarget& t = plan.target;
        switch (t.kind) {
        case CPUBL_TGT_MY_HAND: Check(HandIndex(cpu, t.pos)); break;
        case CPUBL_TGT_MY_RULE: Check(RuleIndex(cpu, t.pos)); break;
        case CPUBL_TGT_OPP_RULE: Check(RuleIndex(0, t.pos)); break;
        case CPUBL_TGT_MY_INFL:
        case CPUBL_TGT_OPP_INFL: Check(t.pos >= 0 && t.pos < BL_INFL_NUM && t.depth >= 0); break;
        default: Check(false);
        }
        const int payer = CpuBlBreakSelPayer(cpu, &t);
        // A payer has to hold a power card to spend; -1 says that none was chosen.
        Check(payer == -1 || (RuleIndex(cpu, payer) && BlGetRulePowerCount(cpu, payer) > 0));
    }

    int goOn = 0;
    const int first = CpuBlCharaSetFirst(cpu, &goOn);
    // SetUpCards also deals factions 5 and 6, so this catches a character chosen without an
    // influence area to go to.
    Check(first == -1 || (HandIndex(cpu, first) && BlGetDeck(cpu)->pHand[first]->pCard->kind == CARD_KIND_CHARACTER &&
                          BlGetDeck(cpu)->pHand[first]->pCard->faction < BL_INFL_NUM));
    const int second = CpuBlCharaSetSecond(cpu);
    Check(second == -1 || HandIndex(cpu, second));

    CpuBlEnemyMainMkListGuard(cpu, "fuzz");
    const CpuBlGuardPlan& guards = g_CpuBlData.CpuBlGuardList;
    Check(guards.ct >= 0 && guards.ct <= CPUBL_LIST_NUM);
    for (int i = 0; i < BlGetDeck(0)->nRuleCount; ++i) {
        const int pos = CpuBlEnemyMainGetPosOfGuard(cpu, BlGetRuleStack(0, i)->pTop->id);
        Check(pos == -1 || (RuleIndex(cpu, pos) && BlGetRulePowerCount(cpu, pos) > 0));
    }
    for (int area = 0; area < BL_INFL_NUM; ++area) {
        const CardStack* const top = BlGetInflTop(cpu, BL_AREA_INFL + area);
        if (!top) continue;
        const int pos = CpuBlInflGuardPos(cpu, top->pTop);
        Check(pos == -1 || (RuleIndex(cpu, pos) && BlGetRulePowerCount(cpu, pos) > 0));
    }

    const int discard = CpuBlDiscardIndex(cpu);
    Check(BlGetDeck(cpu)->nMyCardCount == 0 ? discard == -1 : HandIndex(cpu, discard));
    for (int event = 0; event <= 6; ++event) {
        const CardStack* const any = BlGetDeck(0)->nRuleCount ? BlGetRuleStack(0, 0) : nullptr;
        // Events 0 to 3 go with the value 1250 and 4 to 6 with 2250; odd events set the third
        // argument. The card may be null when the opponent has no rule stack.
        const int type = CpuBlReactionType(event, any ? any->pTop->pCard : nullptr, event & 1, event < 4 ? 1250 : 2250);
        Check(type >= -1 && type <= 2);
    }

    CpuBlHandList powers;
    CpuBlMkListPowCard(cpu, &powers);
    for (int i = 0; i < powers.ct; ++i) {
        Check(HandIndex(cpu, powers.e[i].ix));
        // A hand index listed twice would have the same card placed twice, so the list must hold
        // distinct ones.
        for (int j = 0; j < i; ++j) Check(powers.e[j].ix != powers.e[i].ix);
    }
    CpuBlPowPlaceAll(cpu, &powers, PlaceAtOnce);
    int areas[BL_INFL_NUM];
    const int full = CpuBlPowFullInfl(cpu, areas);
    // These are area numbers that start at BL_AREA_INFL, unlike the receiver index of PlaceAtOnce,
    // which starts at 0.
    for (int i = 0; i < full; ++i) Check(areas[i] >= BL_AREA_INFL && areas[i] < BL_AREA_INFL + BL_INFL_NUM);
}

}  // namespace

// Bytes are taken in a fixed order: cards, aces, factions, random cursor, side 0, side 1. Changing
// the order gives every stored input another meaning. The card table must be filled before the
// decks are built from it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes in{data, size};
    // The weights are loaded once per process, by the first input that gets here.
    static bool weights = [] {
        // Every rule at 50 percent, so that both answers of each are reached.
        std::string text;
        for (const char* key : CpuBlWeightKeys) text += std::string(key) + ",50\r\n";
        return g_CpuBlData.CpuBlWeightTable.LoadFromMem(text.c_str(), int(text.size()), 1) == 1;
    }();
    if (!weights) abort();
    BlSetBoardLinks(BLBOARDLINKS{});
    SetUpCards(in);
    std::vector<int32_t> aces;
    std::vector<int32_t> categories;
    for (int i = in.Next() % 5; i > 0; --i) {
        aces.push_back(1 + in.Next() % kCards);
        categories.push_back(1);
    }
    // A zero pair ends the ace list, so an input with no aces still passes a valid, empty list.
    aces.push_back(0);
    categories.push_back(0);
    CpuBlClearSpParam();
    const uint8_t factions = in.Next();
    CpuBlSetSpParam(aces.data(), categories.data(), factions % 6, (factions >> 3) % 5);
    RandSetCursors(in.Next(), 0);
    BuildSide(0, in);
    BuildSide(1, in);
    Think();
    BlReleaseDeck(0);
    BlReleaseDeck(1);
    CardTableRelease();
    return 0;
}
