// The action queue and the card moves, run frame by frame on the executor
// alone: what each move leaves on the board, where its card comes to rest,
// how long it takes, and that face references stay balanced.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "boardAction.h"
#include "boardCards.h"
#include "boardState.h"
#include "deckTask.h"
#include "memory.h"
#include "startup.h"
#include "texture.h"

namespace {

// Player 1's cards rest half a turn round from player 0's: rotZ is kPi where player 0 has 0, and
// kPi / 2 where player 0 has 3 * kPi / 2.
constexpr float kPi = 3.14159265358979f;

// The board cards, and 18: a break card of mental power 1.
std::vector<TestCard> MoveCards()
{
    std::vector<TestCard> cards = BoardTestCards();
    TestCard breaker{18};
    breaker.kind = CARD_KIND_BREAK;
    // The mental power decides how many power cards survive a break on the rule area: with 1, the
    // stack 1+7+8+9 becomes 18/1+7, and 9 and then 8 go to the dust box.
    breaker.mental = 1;
    cards.push_back(breaker);
    return cards;
}

// Filled through the callback that SetUp registers, in call order, and cleared there because it
// outlives a single test.
std::vector<std::string> g_reactions;
void RecordReaction(int event, BattleCard* card, int argument)
{
    // A report of event 2 for card 4 with argument 1 is stored as "2 4 1"; a report without a card
    // gets card number 0.
    g_reactions.push_back(std::to_string(event) + " " + std::to_string(card ? card->pCard->cardNo : 0) + " " +
                          std::to_string(argument));
}

// The members are public because the request functions in the case tables are plain lambdas that
// receive the fixture and call QueueOwn on it from outside the class.
class BoardActionTest : public testing::Test {
public:
    void SetUp() override
    {
        // The 4 MiB pool has to exist before a test asks for an action block. A failed ASSERT here
        // skips the test body, but TearDown still runs.
        ASSERT_GT(g_Memory.Create(4u << 20), 0u);
        TestCardTableSetup(MoveCards());
        faces = &InstallTestBoardLinks();
        back = std::make_unique<CPackTexture>();
        // The back texture is only compared by address, so an empty texture object is enough to
        // tell a face-down card from a face-up one.
        g_pCardBackTex = back.get();
        // Speed and done words are global and survive a test. The frame counts in the move table
        // hold for speed 1, and another test leaves the speed at 4.
        DeckSetSpeed(1.0f);
        ActResetDoneFlags();
        g_reactions.clear();
        BlSetReactionProc(RecordReaction);
        BuildSide(0, "");
        BuildSide(1, "");
    }
    void TearDown() override
    {
        // Actions still queued are dropped first, while the cards and the pool their blocks live
        // in still exist. The leak count further down has to come before the pool itself is
        // released.
        ActReleaseAll();
        BlSetReactionProc(nullptr);
        BlReleaseDeck(0);
        BlReleaseDeck(1);
        RemoveTestBoardLinks();
        // The global is cleared before the texture it points to is destroyed, so it never dangles.
        g_pCardBackTex = nullptr;
        back.reset();
        CardTableRelease();
        EXPECT_EQ(g_Memory.CountTagged("ACT "), 0u);
        g_Memory.Release();
    }
    // Frames until the queue is empty; -1 past the limit.
    int RunQueue(int limit = 400)
    {
        // The pass comes before the count check, so frames are counted from 1 and a queue that
        // empties on its first pass gives 1, not 0.
        for (int frame = 1; frame <= limit; ++frame) {
            ExecAction(nullptr);
            if (ActGetCount() == 0) return frame;
        }
        // No expected count is negative, so an action that never finishes fails the comparison
        // instead of hanging the run.
        return -1;
    }
    // Every face reference taken is held by exactly one card (or the held copy).
    void ExpectFacesBalanced()
    {
        int held = 0;
        for (int player = 0; player < BL_PLAYER_NUM; ++player) {
            // All card slots of the player are visited, whatever pile they are in. The held copy
            // carries a face pointer of its own and is added separately.
            for (int k = 0; k < BL_CARD_NUM; ++k) held += BlGetBattleCard(player, k)->pFace ? 1 : 0;
            if (const BattleCard* hold = BlGetHoldCard(player)) held += hold->pFace ? 1 : 0;
        }
        EXPECT_EQ(faces->Outstanding(), held);
    }
    // Queues a move directly, with no done word attached. For influence areas the position is the
    // area number plus 3, so 3 means infl0 and 6 means infl3. The ASSERT leaves only this helper,
    // not the calling test.
    void QueueOwn(uint32_t command, int player, int value, int position, BattleCard* card = nullptr)
    {
        ActMoveBlock* b = static_cast<ActMoveBlock*>(ActNewBlock(ACT_FAMILY_CARD, command));
        ASSERT_NE(b, nullptr);
        b->nUser = player;
        b->nValue = value;
        b->nPosition = position;
        b->pCard = card;
        AddAction(ACT_FAMILY_CARD, b);
    }

    FaceCounter* faces = nullptr;
    std::unique_ptr<CPackTexture> back;
};

// One move with the board before and after it. In the side texts | separates stacks, + adds a
// power card and / precedes a covered card: 18/1+7 is 18 on top of 1 with power card 7. The first
// stack of an influence area is its top, and the last card of a deck is the next one drawn.
struct MoveCase {
    const char* name;
    const char* side0;
    const char* side1;
    int hold;  // hand index of the acting player held first, or -1
    int player;
    // Runs after the sides are built and the card is held, so it can look up cards with SideCard.
    std::function<void(BoardActionTest&)> request;
    const char* after0;
    const char* after1;
    int cardPlayer;
    uint16_t cardNo;  // the card whose rest is checked
    // Outside the hand, player 1's spots are player 0's mirrored to (730 - x, 500 - y): the first
    // rule spot (156, 440) becomes (574, 60) and the dust box (710, 495) becomes (20, 5). A power
    // card on player 0's side lies at its character's spot plus (15, 35), on player 1's side minus
    // the same.
    int x, y;
    float rotZ;
    // A character at rest on the field has 692 and its first power card 690. The dust box differs
    // by player, 647 for player 0 and 657 for player 1.
    int priority;
    bool faceDown;
    // At speed 1 a single flight takes 20 frames if the card keeps its side up and 40 if it turns
    // over on the way. Breaks that set off further moves take longer.
    int frames;
};

// The parameter interface is added here and not in the base, so the same fixture also serves the
// plain TEST_F cases.
class CardMoveTable : public BoardActionTest, public testing::WithParamInterface<MoveCase> {};

TEST_P(CardMoveTable, LeavesTheSideAndTheCardAtRest)
{
    const MoveCase& c = GetParam();
    BuildSide(0, c.side0);
    BuildSide(1, c.side1);
    // Only side 0 gets its faces shown. Player 1's held cards therefore start with the back up,
    // which is why their way to an open spot takes 40 frames where player 0's takes 20.
    ShowFaces(0);
    // The hold is an index into the hand, so it can only be set once the side has been built.
    if (c.hold >= 0) BlSetHoldCard(c.player, c.hold);
    c.request(*this);
    // Besides checking the length, this drains the queue; the checks below are about cards at rest
    // and would mean nothing in mid-flight.
    EXPECT_EQ(RunQueue(), c.frames);
    EXPECT_EQ(DescribeSide(0), c.after0);
    EXPECT_EQ(DescribeSide(1), c.after1);
    EXPECT_TRUE(SideIsConsistent(0));
    EXPECT_TRUE(SideIsConsistent(1));
    const BattleCard* card = SideCard(c.cardPlayer, c.cardNo);
    // An ASSERT, because the sprite is read through this pointer right below.
    ASSERT_NE(card, nullptr);
    const SPRITEDRAW& s = card->sprite;
    EXPECT_EQ(s.x, c.x);
    EXPECT_EQ(s.y, c.y);
    EXPECT_FLOAT_EQ(s.rotZ, c.rotZ);
    EXPECT_FLOAT_EQ(s.rotY, 0.0f);
    EXPECT_FLOAT_EQ(s.scale, 0.25f);
    EXPECT_EQ(s.priority, c.priority);
    // Comparing two booleans covers both directions: a face-down card must show the back and a
    // face-up card must not.
    EXPECT_EQ(s.pTexture == g_pCardBackTex, c.faceDown);
    // Not showing the back is too weak for a face-up card; the texture must be the very face this
    // card holds a reference to.
    if (!c.faceDown) {
        EXPECT_EQ(s.pTexture, card->pFace);
    }
    EXPECT_EQ(BlGetHoldCard(c.player), nullptr);
    ExpectFacesBalanced();
}

// Sideways spots: a pile position plus (15, -15).
const MoveCase kMoves[] = {
    {"DrawTurnsTheHumansCardFaceUp", "deck: 1 7; hand: 8", "", -1, 0,
     [](BoardActionTest& t) { t.QueueOwn(ACT_DRAW, 0, 0, 2); }, "deck: 1; hand: 8 7", "", 0, 7, 368, 440, 0.0f,
     3142, false, 40},
    {"DrawKeepsTheCpusCardFaceDown", "", "deck: 1 7", -1, 1, [](BoardActionTest& t) { t.QueueOwn(ACT_DRAW, 1, 0, 1); },
     "", "deck: 1; hand: 7", 1, 7, 368, 60, kPi, 3142, true, 20},
    {"HeldCardToInfluence", "hand: 1 7", "", 1, 0, [](BoardActionTest&) { SetActHoldToInfl(0, 0, 3); },
     "hand: 1; infl0: 7", "", 0, 7, 156, 304, 0.0f, 692, false, 20},
    {"CpusHeldCardTurnsUpOnItsWayToInfluence", "", "hand: 7", 0, 1, [](BoardActionTest&) { SetActHoldToInfl(1, 1, 5); },
     "", "infl2: 7", 1, 7, 365, 196, kPi, 692, false, 40},
    {"HeldCardBecomesAPowerCardFaceDown", "hand: 1 7; infl0: 8", "", 1, 0,
     [](BoardActionTest&) { SetActHoldToInflPowerCard(0, 0, 3); }, "hand: 1; infl0: 8+7", "", 0, 7, 171, 339,
     3 * kPi / 2, 690, true, 40},
    {"CpusPowerCardOnARuleCharacter", "", "hand: 7; rule: 1", 0, 1,
     [](BoardActionTest&) { SetActHoldToRulePowerCard(1, 1, 0); }, "", "rule: 1+7", 1, 7, 574 + 15 - 30, 60 - 15 - 20,
     kPi / 2, 690, true, 20},
    {"InfluenceTopToTheRuleArea", "infl0: 1+7 | 8", "", -1, 0,
     [](BoardActionTest& t) { t.QueueOwn(ACT_INFL_TO_RULE, 0, 0, 3); }, "infl0: 8; rule: 1+7", "", 0, 1, 156, 440,
     0.0f, 692, false, 20},
    {"RulePowerCardToTheDustBoxFaceUp", "rule: 1+7", "", -1, 0,
     [](BoardActionTest&) { SetActRulePowerCardToDustBox(0, 0); }, "dust: 7; rule: 1", "", 0, 7, 710, 495,
     3 * kPi / 2, 647, false, 40},
    {"InfluencePowerCardToTheDustBox", "", "infl1: 1+7", -1, 1,
     [](BoardActionTest& t) { t.QueueOwn(ACT_INFL_POWER_TO_DUST, 1, 0, 4); }, "", "dust: 7; infl1: 1", 1, 7, 20, 5,
     kPi / 2, 657, false, 40},
    {"HeldCardToTheDustBox", "hand: 1 7", "", 1, 0, [](BoardActionTest&) { SetActHoldToDustBox(0); }, "hand: 1; dust: 7",
     "", 0, 7, 710, 495, 3 * kPi / 2, 647, false, 20},
    {"CpusHeldCardTurnsUpInTheDustBox", "", "hand: 7", 0, 1, [](BoardActionTest&) { SetActHoldToDustBox(1); }, "",
     "dust: 7", 1, 7, 20, 5, kPi / 2, 657, false, 40},
    {"DamageFlipOfABreakCardGoesToTheDamageZone", "deck: 1 4", "", -1, 0,
     [](BoardActionTest& t) { t.QueueOwn(ACT_DAMAGE_FLIP, 0, 0, 0); }, "deck: 1; damage: 4", "", 0, 4, 710, 304, 0.0f,
     657, false, 40},
    {"DamageFlipOfANameOnTheFieldGoesToTheDamageZone", "deck: 3", "rule: 2", -1, 0,
     [](BoardActionTest& t) { t.QueueOwn(ACT_DAMAGE_FLIP, 0, 0, 0); }, "damage: 3", "rule: 2", 0, 3, 710, 304, 0.0f,
     657, false, 40},
    {"DamageFlipOfACharacterGoesToItsFactionsArea", "", "deck: 13", -1, 1,
     [](BoardActionTest& t) { t.QueueOwn(ACT_DAMAGE_FLIP, 1, 0, 0); }, "", "infl1: 13", 1, 13, 470, 196, kPi, 692,
     false, 40},
    {"DamageFlipWithoutTheTurn", "deck: 7", "", -1, 0, [](BoardActionTest& t) { t.QueueOwn(ACT_DAMAGE_FLIP, 0, 1, 0); },
     "infl0: 7", "", 0, 7, 156, 304, 0.0f, 692, false, 20},
    {"BreakOnOwnInfluenceCovers", "hand: 4; infl0: 1", "", 0, 0, [](BoardActionTest&) { SetActBreakInfl(0, 0, 3, 0); },
     "infl0: 4/1", "", 0, 4, 156, 304, 0.0f, 692, false, 20},
    {"BreakOnTheOpponentsInfluenceDestroysAndRules", "hand: 4", "infl0: 1", 0, 0,
     [](BoardActionTest&) { SetActBreakInfl(0, 1, 3, 0); }, "rule: 4", "dust: 1", 0, 4, 156, 440, 0.0f, 692, false,
     60},
    {"BreakOnOwnRuleSendsThePowerOverTheNewMental", "hand: 18; rule: 1+7+8+9", "", 0, 0,
     [](BoardActionTest&) { SetActBreakRule(0, 0, 0); }, "dust: 9 8; rule: 18/1+7", "", 0, 18, 156, 440, 0.0f, 692,
     false, 101},
    {"BreakOnTheOpponentsRuleDestroysAndRules", "hand: 4", "rule: 1", 0, 0,
     [](BoardActionTest&) { SetActBreakRule(0, 1, 0); }, "rule: 4", "dust: 1", 0, 4, 156, 440, 0.0f, 692, false, 60},
    {"CoveredCardFliesToItsPile", "dust: 7", "", -1, 0,
     [](BoardActionTest& t) { t.QueueOwn(ACT_COVERED_TO_PILE, 0, 0, 0, SideCard(0, 7)); }, "dust: 7", "", 0, 7, 710,
     495, 3 * kPi / 2, 647, false, 20},
};

// The case name becomes part of the test name, so GoogleTest needs it to be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Moves, CardMoveTable, testing::ValuesIn(kMoves),
                         [](const testing::TestParamInfo<MoveCase>& info) { return info.param.name; });

TEST_F(BoardActionTest, DestroyingARuleCharacterSendsPowerCoveredAndTopFifteenFramesApart)
{
    BuildSide(0, "rule: 3/1+7+8 | 9");
    ShowFaces(0);
    SetActRuleDestroy(0, 0);
    // The frame on which each card reached the place it ends in.
    std::map<uint16_t, int> landed;
    // Stops when the queue is empty; the limit of 200 only matters if the destroy never ends,
    // which takes 68 frames here.
    for (int frame = 1; frame <= 200 && ActGetCount(); ++frame) {
        ExecAction(nullptr);
        const PlayerDeck* deck = BlGetDeck(0);
        // Both piles are searched because the top card 3 ends in the damage zone and the others in
        // the dust box. emplace leaves an existing entry alone, so the first frame a card is seen
        // in a pile is the one kept.
        for (const CardPile* pile : {&deck->dust, &deck->damage})
            for (int i = 0; i < pile->nCount; ++i) landed.emplace(pile->pCard[i]->pCard->cardNo, frame);
    }
    EXPECT_EQ(DescribeSide(0), "dust: 8 7 1; damage: 3; rule: 9");
    // Each card goes after a wait of 15 frames: power cards leave the stack
    // when their own move takes its first step (the frame after they were
    // queued), the covered card goes straight into its pile, the top card
    // counts when it lands.
    const int gap = 1 + 15;
    // With a gap of 16 the frames come to 2 for card 8, 18 for card 7, 33 for the covered card 1
    // and 48 + 20 = 68 for the top card 3.
    EXPECT_EQ(landed[8], 2);
    EXPECT_EQ(landed[7], 2 + gap);
    EXPECT_EQ(landed[1], 1 + 2 * gap);
    EXPECT_EQ(landed[3], 3 * gap + 20);
    EXPECT_TRUE(IsActRuleDestroyEnd());
    // The stack that stood second has moved up to index 0, so a destroyed stack leaves no hole in
    // the rule area.
    EXPECT_EQ(BlGetDeck(0)->pRule[0]->pTop->pCard->cardNo, 9);
    ExpectFacesBalanced();
}

// A flight takes 20 frames divided by the speed, while the 16 frames between the cards of a
// destroy stay fixed: at speed 2 the destroy takes 16 + 10 = 26 frames.
TEST_F(BoardActionTest, FramesPerMoveFollowTheSpeedButDestroyGapsDoNot)
{
    const struct {
        float speed;
        int move;
        int destroy;  // one power card and the top: a gap, then the top's flight
    } cases[] = {{1.0f, 20, 16 + 20}, {2.0f, 10, 16 + 10}, {4.0f, 5, 16 + 5}};
    for (const auto& c : cases) {
        DeckSetSpeed(c.speed);
        BuildSide(0, "hand: 7; infl1: 1+8");
        ShowFaces(0);
        BlSetHoldCard(0, 0);
        SetActHoldToInfl(0, 0, 3);
        EXPECT_EQ(RunQueue(), c.move) << c.speed;
        SetActInflDestroy(0, 4);
        int frames = 0;
        // Waits for the done word, not for an empty queue, because the power card's own flight may
        // outlast the destroy. From the second round on this relies on the request clearing the
        // word that the round before had set.
        while (!IsActInflDestroyEnd() && frames < 200) {
            ExecAction(nullptr);
            ++frames;
        }
        EXPECT_EQ(frames, c.destroy) << c.speed;
        // Lets a power card still in flight come to rest before the side is described.
        RunQueue();
        EXPECT_EQ(DescribeSide(0), "dust: 8 1; infl0: 7") << c.speed;
    }
}

TEST_F(BoardActionTest, TheFinishingFrameLandsExactlyOnTheEnd)
{
    // 20 steps of 0.05 in floats pass 1 a little: the landing frame must not
    // interpolate there (a card flown from y 440 to 60 would stop at 59).
    BuildSide(1, "infl0: 1");
    // The sprite is moved away from its pile to get a flight of 380 pixels. A progress a hair
    // above 1 would give just under 60, which cuts down to 59 as an integer; the odd scale checks
    // that the size lands exactly as well.
    SideCard(1, 1)->sprite.y = 440;
    SideCard(1, 1)->sprite.scale = 0.3f;
    QueueOwn(ACT_INFL_TO_RULE, 1, 1, 3);
    EXPECT_EQ(RunQueue(), 20);
    EXPECT_EQ(SideCard(1, 1)->sprite.x, 574);
    EXPECT_EQ(SideCard(1, 1)->sprite.y, 60);
    EXPECT_FLOAT_EQ(SideCard(1, 1)->sprite.rotZ, kPi);
    EXPECT_FLOAT_EQ(SideCard(1, 1)->sprite.scale, 0.25f);
}

TEST_F(BoardActionTest, ThreeDrawsQueuedTwoFramesApartOverlapAndEndInTheirOwnSlots)
{
    BuildSide(0, "deck: 1 7 8 9");
    ShowFaces(0);
    for (int i = 0; i < 3; ++i) {
        QueueOwn(ACT_DRAW, 0, 0, 3);
        // Two passes after each request leave the first draw at most six frames into its 40 when
        // the third one is queued and run.
        ExecAction(nullptr);
        ExecAction(nullptr);
    }
    EXPECT_EQ(ActGetCount(), 3) << "all three are still in flight";
    RunQueue();
    EXPECT_EQ(DescribeSide(0), "deck: 1; hand: 9 8 7");
    // Three cards lie 70 pixels apart around x 368. All three draws asked for position 3, yet each
    // card ends in the slot given by its place in the hand.
    const int xs[3] = {298, 368, 438};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(BlGetDeck(0)->pHand[i]->sprite.x, xs[i]) << i;
        EXPECT_EQ(BlGetDeck(0)->pHand[i]->sprite.y, 440) << i;
        EXPECT_NE(BlGetDeck(0)->pHand[i]->sprite.pTexture, g_pCardBackTex) << i;
    }
    ExpectFacesBalanced();
}

TEST_F(BoardActionTest, AMoveWhoseSourceIsGoneFinishesAtOnceAndChangesNothing)
{
    const struct {
        const char* name;
        int done;  // the done word, or -1 for a block of the caller's own
        std::function<void(BoardActionTest&, uint32_t*)> request;
    } cases[] = {
        {"draw from an empty deck", -1, [](BoardActionTest& t, uint32_t*) { t.QueueOwn(ACT_DRAW, 0, 0, 1); }},
        {"flip from an empty deck", -1, [](BoardActionTest& t, uint32_t*) { t.QueueOwn(ACT_DAMAGE_FLIP, 0, 0, 0); }},
        {"empty area to the rule area", -1, [](BoardActionTest& t, uint32_t*) { t.QueueOwn(ACT_INFL_TO_RULE, 0, 0, 6); }},
        {"empty area destroyed", ACTDONE_INFL_DESTROY, [](BoardActionTest&, uint32_t*) { SetActInflDestroy(0, 6); }},
        {"power of an empty area", -1,
         [](BoardActionTest& t, uint32_t*) { t.QueueOwn(ACT_INFL_POWER_TO_DUST, 0, 0, 6); }},
        {"missing rule stack destroyed", ACTDONE_RULE_DESTROY, [](BoardActionTest&, uint32_t*) { SetActRuleDestroy(0, 3); }},
        {"power of a stack without any", ACTDONE_RULE_POWER_TO_DUST,
         [](BoardActionTest&, uint32_t*) { SetActRulePowerCardToDustBox(0, 0); }},
        {"nothing held to influence", ACTDONE_HOLD_TO_INFL, [](BoardActionTest&, uint32_t*) { SetActHoldToInfl(0, 0, 3); }},
        {"nothing held to power", ACTDONE_HOLD_TO_INFL_POWER,
         [](BoardActionTest&, uint32_t*) { SetActHoldToInflPowerCard(0, 0, 3); }},
        {"nothing held to rule power", ACTDONE_HOLD_TO_RULE_POWER,
         [](BoardActionTest&, uint32_t*) { SetActHoldToRulePowerCard(0, 0, 0); }},
        {"nothing held to the dust box", ACTDONE_HOLD_TO_DUST, [](BoardActionTest&, uint32_t*) { SetActHoldToDustBox(0); }},
        {"nothing held to break", ACTDONE_BREAK_INFL, [](BoardActionTest&, uint32_t*) { SetActBreakInfl(0, 0, 3, 0); }},
        {"nothing held to break a rule", ACTDONE_BREAK_RULE, [](BoardActionTest&, uint32_t*) { SetActBreakRule(0, 0, 0); }},
    };
    for (const auto& c : cases) {
        // This side has no deck, no held card, nothing in infl3 (position 6), one rule stack and
        // no power cards, so each request below looks for something that is not there.
        BuildSide(0, "infl0: 1; rule: 7");
        const std::string before = DescribeSide(0);
        c.request(*this, nullptr);
        if (c.done >= 0) {
            // The word must still be 0 after the request and turn to 1 in the single pass: even a
            // move with nothing to do reports its end through the queue, not from the request
            // call.
            EXPECT_EQ(ActDoneFlags[c.done], 0u) << c.name;
        }
        EXPECT_EQ(RunQueue(), 1) << c.name;
        if (c.done >= 0) {
            EXPECT_EQ(ActDoneFlags[c.done], 1u) << c.name;
        }
        EXPECT_EQ(DescribeSide(0), before) << c.name;
    }
}

TEST_F(BoardActionTest, NewerActionsRunFirstAndOnesQueuedDuringThePassStartNextFrame)
{
    BuildSide(0, "hand: 1 7");
    SetActHandToHold(0, 0);
    SetActHandToHold(0, 1);  // runs first, so the older request's hold wins
    ExecAction(nullptr);
    // The request for index 1 ran first and set the hold to 1; the older one then ran in the same
    // pass and overwrote it with 0.
    EXPECT_EQ(BlGetDeck(0)->nHoldIndex, 0);
    EXPECT_TRUE(IsActHandToHoldEnd());

    // A destroy queues its power card's move during the pass: that move has
    // not taken a step when the frame ends.
    BlSetHoldCard(0, -1);
    BuildSide(0, "rule: 1+7");
    SetActRuleDestroy(0, 0);
    ExecAction(nullptr);
    // The two are the destroy itself, still waiting for its next card, and the power card's move
    // it has just queued.
    EXPECT_EQ(ActGetCount(), 2);
    EXPECT_EQ(SideCard(0, 7)->sprite.x, 156 + 15) << "the power card has not moved yet";
    ExecAction(nullptr);
    EXPECT_NE(SideCard(0, 7)->sprite.x, 156 + 15);
}

TEST_F(BoardActionTest, ReleaseFreesEveryBlockAndSetsNoDoneWord)
{
    BuildSide(0, "hand: 7; rule: 1+8");
    BlSetHoldCard(0, 0);
    SetActHoldToDustBox(0);
    SetActRuleDestroy(0, 0);
    // Two passes are too few for either request to finish, but enough for the destroy to have
    // queued its power card's move. That makes more than the two requested blocks to free.
    ExecAction(nullptr);
    ExecAction(nullptr);
    ASSERT_GT(g_Memory.CountTagged("ACT "), 2u);
    ActReleaseAll();
    EXPECT_EQ(ActGetCount(), 0);
    EXPECT_EQ(g_Memory.CountTagged("ACT "), 0u);
    // The done words stay 0, so an action dropped by the release cannot be taken for one that ran
    // to its end.
    EXPECT_EQ(ActDoneFlags[ACTDONE_HOLD_TO_DUST], 0u);
    EXPECT_EQ(ActDoneFlags[ACTDONE_RULE_DESTROY], 0u);
}

TEST_F(BoardActionTest, BreaksReportTheirReactions)
{
    BuildSide(0, "hand: 4 5");
    BuildSide(1, "infl0: 1; rule: 3");
    BlSetHoldCard(0, 0);
    SetActBreakInfl(0, 1, 3, 0);
    RunQueue();
    // Index 0 again, but another card: 4 left the hand with the first break, so 5 is now in front.
    BlSetHoldCard(0, 0);
    SetActBreakRule(0, 1, 0);
    RunQueue();
    // The whole list is compared, so order and number count too. The break on the influence area
    // reports once, the one on the rule area twice, the second time without a card.
    EXPECT_EQ(g_reactions, (std::vector<std::string>{"2 4 1", "2 5 0", "1 0 0"}));
}

TEST_F(BoardActionTest, EachFamilyShapeIsOneZeroedTaggedBlock)
{
    // The shape depends on the command as well as the family: the tutorial family has an effect
    // block for command 0 and a move block for command 2, and a battle has a screen block of its
    // own.
    const struct {
        uint32_t family, command;
        size_t size;
    } cases[] = {
        {ACT_FAMILY_DONE, 0, sizeof(ActBlock)},
        {ACT_FAMILY_TUTORIAL, 0, sizeof(ActEffectBlock)},
        {ACT_FAMILY_TUTORIAL, 2, sizeof(ActMoveBlock)},
        {ACT_FAMILY_SCREEN, ACT_DEAL, sizeof(ActScreenBlock)},
        {ACT_FAMILY_SCREEN, ACT_BATTLE, sizeof(ActBattleBlock)},
        {ACT_FAMILY_CARD, ACT_DAMAGE_FLIP, sizeof(ActMoveBlock)},
    };
    for (const auto& c : cases) {
        ActBlock* b = ActNewBlock(c.family, c.command);
        ASSERT_NE(b, nullptr);
        // At least the size of the struct, since the allocator may hand out more than was asked
        // for.
        EXPECT_GE(g_Memory.Size(b), c.size);
        EXPECT_EQ(b->dwCommand, c.command);
        // Skips the first four bytes, where the command is stored; everything after it up to the
        // end of the struct must be zero.
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(b) + sizeof(uint32_t);
        EXPECT_TRUE(std::all_of(bytes, bytes + c.size - sizeof(uint32_t), [](uint8_t v) { return v == 0; }));
        ActFreeBlock(b);
    }
    EXPECT_EQ(g_Memory.CountTagged("ACT "), 0u);
}

}  // namespace
