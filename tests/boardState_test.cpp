/*
 * Checks the battle board's moves by comparing text: BuildSide lays out one side from a string, a
 * move runs on it, and DescribeSide must give the expected string back. The board is shared state
 * indexed by player, so the fixture lays both sides empty before a test and the table test
 * releases them between cases. A FaceCounter behind the board's links counts card faces fetched
 * and given back, which exposes a lost or doubled release that the text cannot show. Later tests
 * cover what the text leaves out, such as sprite positions, the order of layout calls, deck
 * building, random bytes used and array capacity.
 */
#include <gtest/gtest.h>

#include <functional>

#include "boardBuilder.h"
#include "boardCards.h"
#include "boardState.h"
#include "random.h"
#include "texture.h"

namespace {

class BoardStateTest : public testing::Test {
protected:
    void SetUp() override
    {
        TestCardTableSetup(BoardTestCards());
        faces = &InstallTestBoardLinks();
        BuildSide(0, "");
        BuildSide(1, "");
    }
    void TearDown() override
    {
        // Both sides are released while the counting links are still installed, so the faces they
        // give back reach the counter before it is checked. Removing the links first would leave
        // the check without its counter.
        BlReleaseDeck(0);
        BlReleaseDeck(1);
        EXPECT_EQ(faces->Outstanding(), 0);
        RemoveTestBoardLinks();
        CardTableRelease();
    }
    // The references the board should hold: one per card showing a face.
    static int FacesHeld()
    {
        // A held card is shown by a separate copy with its own face reference, so a card with a
        // face counts twice while it is held. BlGetHoldCard gives null when nothing is held.
        int held = 0;
        for (int player = 0; player < BL_PLAYER_NUM; ++player) {
            for (int k = 0; k < BL_CARD_NUM; ++k) held += BlGetBattleCard(player, k)->pFace != nullptr;
            const BattleCard* const hold = BlGetHoldCard(player);
            held += hold && hold->pFace;
        }
        return held;
    }
    FaceCounter* faces = nullptr;
};

// A move, the side it starts from, what it answers and the side it leaves.
struct MoveCase {
    const char* name;
    const char* before;
    int hold;  // hand index to hold first, or -1
    // Moves that return nothing are wrapped to answer 0, so one comparison serves the whole table.
    // The player is a parameter because the same row runs for both sides.
    std::function<int(int player)> move;
    int answer;
    // Compared as exact text, so zones must come in DescribeSide's order and a zone that became
    // empty must be left out.
    const char* after;
};

// In a side's text, | separates stacks, + adds a power card and / a covered card, newest covered
// card first. The deck's last card is its top. Influence areas list the top stack first, while the
// rule area, hand and piles grow at the end. Moves number the influence areas from 3, so area 4 is
// infl1. Example: holding hand index 0 of "hand: 5 8; rule: 7 | 4/3" and breaking rule stack 1
// puts 5 on top and makes 4 the newest covered card, giving "5/4/3". An index answer tells where
// the card landed, or -1 when there was nothing to move.
const MoveCase kMoves[] = {
    {"draw", "deck: 1 2 3; hand: 4", -1, [](int p) { return BlDrawCard(p, nullptr); }, 1, "deck: 1 2; hand: 4 3"},
    {"draw from an empty deck", "hand: 4", -1, [](int p) { return BlDrawCard(p, nullptr); }, -1, "hand: 4"},
    {"held card to an influence area", "hand: 1 2; infl1: 6", 1,
     [](int p) { BlHoldToInfl(p, 4); return 0; }, 0, "hand: 1; infl1: 2 | 6"},
    {"break card on an influence character", "hand: 4; infl0: 1+7", 0,
     [](int p) { BlHoldToInflBreak(p, 3); return 0; }, 0, "infl0: 4/1+7"},
    {"break card on a covered rule character", "hand: 5 8; rule: 7 | 4/3", 0,
     [](int p) { BlHoldToRuleBreak(p, 1); return 0; }, 0, "hand: 8; rule: 7 | 5/4/3"},
    {"held card to the dust box", "hand: 1 4; dust: 2", 1,
     [](int p) { BlHoldToDustBox(p); return 0; }, 0, "hand: 1; dust: 2 4"},
    {"held card to the rule area", "hand: 1; rule: 3", 0, [](int p) { return BlHoldToRule(p); }, 1, "rule: 3 | 1"},
    {"held card to a power card of an influence top", "hand: 7; infl0: 1 | 3", 0,
     [](int p) { BlHoldToInflPower(p, 3); return 0; }, 0, "infl0: 1+7 | 3"},
    {"held card to a power card of a rule character", "hand: 7 8; rule: 1+6", 1,
     [](int p) { BlHoldToRulePower(p, 0); return 0; }, 0, "hand: 7; rule: 1+6+8"},
    {"an area's only stack to the rule area", "infl0: 1/6+7; rule: 3", -1,
     [](int p) { return BlInflToRule(p, p, 3); }, 1, "rule: 3 | 1/6+7"},
    {"the top of three to the rule area", "infl0: 1 | 3 | 6", -1, [](int p) { return BlInflToRule(p, p, 3); }, 0,
     "infl0: 3 | 6; rule: 1"},
    {"an empty area to the rule area", "rule: 3", -1, [](int p) { return BlInflToRule(p, p, 5); }, -1, "rule: 3"},
    {"deck top to an influence area", "deck: 1 2; infl2: 6", -1,
     [](int p) { BlDeckTopToInfl(p, 5); return 0; }, 0, "deck: 1; infl2: 2 | 6"},
    {"empty deck to an influence area", "hand: 1", -1, [](int p) { BlDeckTopToInfl(p, 3); return 0; }, 0,
     "hand: 1"},
    {"deck top to the damage zone", "deck: 1 2; damage: 3", -1,
     [](int p) { BlDeckTopToDamage(p); return 0; }, 0, "deck: 1; damage: 3 2"},
    {"empty deck to the damage zone", "damage: 3", -1, [](int p) { BlDeckTopToDamage(p); return 0; }, 0,
     "damage: 3"},
    {"named influence top destroyed", "infl1: 2 | 6", -1,
     [](int p) { return int(BlInflDestroyTop(p, 4)->pCard->cardNo); }, 2, "damage: 2; infl1: 6"},
    {"unnamed influence top destroyed", "infl0: 1", -1,
     [](int p) { return int(BlInflDestroyTop(p, 3)->pCard->cardNo); }, 1, "dust: 1"},
    {"rule character destroyed", "rule: 1 | 2 | 6", -1, [](int p) { BlRuleDestroy(p, 1); return 0; }, 0,
     "damage: 2; rule: 1 | 6"},
    {"newest covered card uncovered", "rule: 4/1/3", -1,
     [](int p) { return int(BlUncoverToPile(p, BlGetRuleStack(p, 0))->pCard->cardNo); }, 1,
     "dust: 1; rule: 4/3"},
    {"named covered card uncovered", "rule: 4/3", -1,
     [](int p) { return int(BlUncoverToPile(p, BlGetRuleStack(p, 0))->pCard->cardNo); }, 3,
     "damage: 3; rule: 4"},
    {"nothing to uncover", "rule: 4", -1, [](int p) { return BlUncoverToPile(p, BlGetRuleStack(p, 0)) ? 1 : 0; },
     0, "rule: 4"},
    {"last rule power card to the dust box", "dust: 6; rule: 1+7+8", -1,
     [](int p) { return BlRulePowerToDust(p, 0, nullptr); }, 1, "dust: 6 8; rule: 1+7"},
    {"rule power card from a stack without one", "rule: 1", -1,
     [](int p) { return BlRulePowerToDust(p, 0, nullptr); }, -1, "rule: 1"},
    {"last influence power card to the dust box", "infl3: 14+7+9", -1,
     [](int p) { return BlInflPowerToDust(p, 6, nullptr); }, 0, "dust: 9; infl3: 14+7"},
    {"bring the oldest of three to the top", "infl0: 1 | 3 | 6", -1,
     [](int p) { BlInflBringToTop(p, 3, 2); return 0; }, 0, "infl0: 6 | 1 | 3"},
    {"bring the second of three to the top", "infl0: 1 | 3 | 6", -1,
     [](int p) { BlInflBringToTop(p, 3, 1); return 0; }, 0, "infl0: 3 | 1 | 6"},
    {"bring to the top with depth 0", "infl0: 1 | 3 | 6", -1,
     [](int p) { BlInflBringToTop(p, 3, 0); return 0; }, 0, "infl0: 1 | 3 | 6"},
};

}  // namespace

TEST_F(BoardStateTest, EveryMoveForBothPlayers)
{
    // The idle side has cards in several zones, so a move that touches the wrong player changes
    // this text instead of passing unnoticed on an empty side.
    const char* const otherSide = "deck: 7 8; hand: 9; infl0: 1+6";
    for (const MoveCase& c : kMoves) {
        for (int player = 0; player < BL_PLAYER_NUM; ++player) {
            SCOPED_TRACE(testing::Message() << c.name << ", player " << player);
            // The previous case's cards and stacks must go before new sides are laid out. The zero
            // check then pins a leaked face on the case that caused it, not on a later one.
            BlReleaseDeck(0);
            BlReleaseDeck(1);
            ASSERT_EQ(faces->Outstanding(), 0);
            BuildSide(player, c.before);
            BuildSide(player ^ 1, otherSide);
            if (c.hold >= 0) BlSetHoldCard(player, c.hold);
            EXPECT_EQ(c.move(player), c.answer);
            EXPECT_EQ(DescribeSide(player), c.after);
            EXPECT_EQ(DescribeSide(player ^ 1), otherSide);
            EXPECT_TRUE(SideIsConsistent(player));
            // Holds for every row, whether or not it began with a held card: a finished move must
            // not leave the copy behind.
            EXPECT_EQ(BlGetHoldCard(player), nullptr);
            EXPECT_EQ(faces->Outstanding(), FacesHeld());
        }
    }
}

TEST_F(BoardStateTest, SetUpWalksTheListUpToFortyKnownCards)
{
    // In an entry the first number is the card and the third its copies; card number 0 ends the
    // list even when copies follow it. In the 38 + 3 case two copies of card 1 fit before the deck
    // reaches 40, so card 1 is on top and card 2 is not reached.
    const struct {
        const char* name;
        std::vector<DECKENTRY> list;
        int count;
        uint16_t top;
    } cases[] = {
        {"45 copies", {{7, 1, 45}, {0, 0, 0}}, 40, 7},
        {"unknown card skipped with its copies", {{1, 1, 2}, {99, 1, 3}, {2, 1, 1}, {0, 0, 0}}, 3, 2},
        {"the walk ends at card number 0", {{1, 1, 1}, {0, 1, 3}, {2, 1, 1}}, 1, 1},
        {"the walk ends at 40 whatever follows", {{7, 1, 38}, {1, 1, 3}, {2, 1, 1}, {0, 0, 0}}, 40, 1},
        {"empty list", {{0, 0, 0}}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BlSetupDeck(1, c.list.data(), 0);
        const PlayerDeck* const deck = BlGetDeck(1);
        ASSERT_EQ(deck->deck.nCount, c.count);
        // An empty deck has no top, and the index below would be -1.
        if (c.count) {
            EXPECT_EQ(deck->deck.pCard[c.count - 1]->pCard->cardNo, c.top);
        }
        // Ids follow deck slots and start at 40 for player 1, so a full deck runs from 40 to 79.
        for (int slot = 0; slot < c.count; ++slot) EXPECT_EQ(deck->deck.pCard[slot]->id, 40 + slot);
        // The deck keeps the caller's pointer, not a copy, so the list has to outlive any later
        // use of pDeckList.
        EXPECT_EQ(deck->pDeckList, c.list.data());
        EXPECT_EQ(deck->nDrawCount, 1);
        EXPECT_EQ(deck->nHandLimit, 7);
        EXPECT_EQ(BlGetHoldCard(1), nullptr);
        EXPECT_EQ(deck->arrow[0].flags, 0x16u);
        EXPECT_EQ(deck->browse[1].flags, 0x10u);
        EXPECT_TRUE(SideIsConsistent(1));
        BlReleaseDeck(1);
    }
}

TEST_F(BoardStateTest, AListWithoutEndStopsAtItsBound)
{
    const DECKENTRY list[2] = {{99, 1, 1}, {1, 1, 2}};
    // The last argument is the number of entries that may be read, which protects a list lacking
    // the 0 entry. Both entries are read here: card 99 is unknown and adds nothing, then card 1
    // adds its two copies.
    BlSetupDeck(0, list, 0, 2);
    EXPECT_EQ(BlGetDeck(0)->deck.nCount, 2);
}

TEST_F(BoardStateTest, ShuffleDrawsOneHundredBytesFromEachCursor)
{
    const DECKENTRY list[] = {{1, 1, 10}, {2, 1, 10}, {3, 1, 10}, {6, 1, 10}, {0, 0, 0}};
    // Setting both cursors before each deal makes the order depend on the shuffle flag alone, so
    // two shuffled deals can be compared card by card.
    const auto deal = [&](int shuffle) {
        RandSetCursors(5, 77);
        BlSetupDeck(1, list, shuffle);
        std::vector<uint16_t> order;
        const PlayerDeck* const deck = BlGetDeck(1);
        for (int slot = 0; slot < deck->deck.nCount; ++slot) order.push_back(deck->deck.pCard[slot]->pCard->cardNo);
        return order;
    };
    const std::vector<uint16_t> plain = deal(0);
    const std::vector<uint16_t> shuffled = deal(1);
    // These bytes must be read straight after the shuffled deal, because the next deal resets the
    // cursors. They are compared below with the bytes found at cursors 105 and 177, which shows
    // that the shuffle moved both by 100.
    const uint8_t nextMain = RandGetByte();
    const uint8_t nextSecond = RandGetByte2();
    EXPECT_EQ(deal(1), shuffled);
    EXPECT_NE(shuffled, plain);
    EXPECT_TRUE(std::is_permutation(shuffled.begin(), shuffled.end(), plain.begin()));
    // Ids follow the slots after the shuffle.
    for (int slot = 0; slot < 40; ++slot) EXPECT_EQ(BlGetDeck(1)->deck.pCard[slot]->id, 40 + slot);

    RandSetCursors(5 + 100, 77 + 100);
    EXPECT_EQ(RandGetByte(), nextMain);
    EXPECT_EQ(RandGetByte2(), nextSecond);

    // An empty deck draws nothing.
    const DECKENTRY empty[] = {{0, 0, 0}};
    RandSetCursors(5, 77);
    BlSetupDeck(1, empty, 1);
    RandSetCursors(5, 77);
    const uint8_t first = RandGetByte();
    // The byte at cursor 5 is known now. Getting it again after setting up an empty deck with the
    // shuffle flag on shows that the main cursor stayed put.
    RandSetCursors(5, 77);
    BlSetupDeck(1, empty, 1);
    EXPECT_EQ(RandGetByte(), first);
}

TEST_F(BoardStateTest, SetUpFetchesTheHumansFirstHandOnly)
{
    const struct {
        int player;
        int copies;
        int faces;
    } cases[] = {{0, 40, 7}, {0, 3, 3}, {0, 0, 0}, {1, 40, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "player " << c.player << ", " << c.copies << " cards");
        const DECKENTRY list[] = {{7, 1, uint16_t(c.copies)}, {0, 0, 0}};
        BlSetupDeck(c.player, list, 0);
        const PlayerDeck* const deck = BlGetDeck(c.player);
        EXPECT_EQ(FacesHeld(), c.faces);
        // Faces belong to the top of the deck, where the first draws come from. With 40 cards and
        // 7 faces these are slots 33 to 39; with 3 cards the bound is 0 and every slot has one.
        for (int slot = 0; slot < deck->deck.nCount; ++slot)
            EXPECT_EQ(deck->deck.pCard[slot]->pFace != nullptr, slot >= deck->deck.nCount - c.faces) << slot;
        BlReleaseDeck(c.player);
        EXPECT_EQ(faces->Outstanding(), 0);
    }
}

TEST_F(BoardStateTest, DrawMovesTheDeckTopToTheEndOfTheHand)
{
    const DECKENTRY list[] = {{1, 1, 1}, {2, 1, 1}, {3, 1, 1}, {0, 0, 0}};
    BlSetupDeck(1, list, 0);
    BattleCard* card = nullptr;
    EXPECT_EQ(BlDrawCard(1, &card), 0);
    EXPECT_EQ(card->pCard->cardNo, 3);
    EXPECT_EQ(BlDrawCard(1, &card), 1);
    EXPECT_EQ(card->pCard->cardNo, 2);
    // Two cards are in the hand and the draw count is 1 after set-up, so the answer is 3 before
    // the third draw takes place.
    EXPECT_EQ(BlGetHandCountAfterDraw(1), 3);
    EXPECT_EQ(BlDrawCard(1, &card), 2);
    EXPECT_EQ(BlDrawCard(1, &card), -1);
    // A failed draw clears the caller's pointer, so the card from the previous draw cannot be
    // mistaken for a new one.
    EXPECT_EQ(card, nullptr);
    int count = 0;
    int limit = 0;
    BlGetHandCount(1, &count, &limit);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(limit, 7);
}

TEST_F(BoardStateTest, HoldingTheSameCardTwiceKeepsItsFaceBalanced)
{
    BuildSide(0, "hand: 1 2");
    BattleCard* const card = SideCard(0, 2);
    // The card gets a face of its own first, so its reference and the copy's can be told apart:
    // one for the card, two while it is held.
    card->pFace = BlGetBoardLinks().pfnGetFace(card->pCard);
    BlSetHoldCard(0, 1);
    EXPECT_EQ(faces->refs[card->pCard], 2);
    // Holding again must give back the old copy's face as well as take a new one. Without that the
    // count would climb to 3.
    BlSetHoldCard(0, 1);
    EXPECT_EQ(faces->refs[card->pCard], 2);
    const BattleCard* const hold = BlGetHoldCard(0);
    ASSERT_NE(hold, nullptr);
    EXPECT_EQ(hold->pCard, card->pCard);
    EXPECT_EQ(hold->sprite.x, 7);
    EXPECT_EQ(hold->sprite.y, 307);
    EXPECT_EQ(hold->sprite.scale, 0.5f);
    BlSetHoldCard(0, -1);
    EXPECT_EQ(faces->refs[card->pCard], 1);
    EXPECT_EQ(BlGetHoldCard(0), nullptr);
    EXPECT_EQ(BlGetDeck(0)->hold.sprite.flags & DRAWFLAG_HIDE, DRAWFLAG_HIDE);
    EXPECT_EQ(BoardLinkLog(), (std::vector<std::string>{"hold 0", "hold 0", "hold 0"}));

    BuildSide(1, "hand: 3");
    BlSetHoldCard(1, 0);
    EXPECT_EQ(BlGetHoldCard(1)->sprite.x, 653);
    EXPECT_EQ(BlGetHoldCard(1)->sprite.y, 93);
    // For player 1 the copy takes no face, so holding a card leaves its count at 0.
    EXPECT_EQ(faces->refs[SideCard(1, 3)->pCard], 0);
}

TEST_F(BoardStateTest, AHeldCardLandsWhereItsCopyIsAndShowsItsFace)
{
    BuildSide(1, "hand: 1 2");
    BlSetHoldCard(1, 0);
    BattleCard* const hold = BlGetHoldCard(1);
    hold->sprite.x = 300;
    hold->sprite.y = 200;
    hold->sprite.rotZ = 1.5f;
    hold->sprite.priority = 3142;
    BattleCard* const card = SideCard(1, 1);
    // The card starts hidden and without a face, so the checks below prove that the move itself
    // shows it and fetches the face. The log is cleared next because holding the card has already
    // written to it.
    card->sprite.flags = DRAWFLAG_HIDE;
    BoardLinkLog().clear();
    BlHoldToInfl(1, 3);
    EXPECT_EQ(card->sprite.x, 300);
    EXPECT_EQ(card->sprite.y, 200);
    EXPECT_EQ(card->sprite.rotZ, 1.5f);
    EXPECT_EQ(card->sprite.priority, 3142);
    EXPECT_EQ(card->sprite.flags & DRAWFLAG_HIDE, 0u);
    ASSERT_NE(card->pFace, nullptr);
    EXPECT_EQ(card->sprite.pTexture, static_cast<CTexture*>(card->pFace));
    // The hand closes up, then the hold is let go.
    EXPECT_EQ(BoardLinkLog(), (std::vector<std::string>{"hand 1 -1", "hold 1"}));
}

TEST_F(BoardStateTest, APowerCardGivesUpItsFaceAndShowsTheCopysSprite)
{
    BuildSide(0, "hand: 7; rule: 1");
    BattleCard* const card = SideCard(0, 7);
    card->pFace = BlGetBoardLinks().pfnGetFace(card->pCard);
    BlSetHoldCard(0, 0);
    BattleCard* const hold = BlGetHoldCard(0);
    hold->sprite.pTexture = nullptr;
    hold->sprite.rotZ = 4.0f;
    hold->sprite.flags = DRAWFLAG_HIDE | SPRFLAG_TRANSFORM;
    // Two references exist before this call, the card's and the copy's, and both must be gone
    // after it. The sprite is taken over from the copy except for its hide flag, which is why only
    // SPRFLAG_TRANSFORM remains.
    BlHoldToRulePower(0, 0);
    EXPECT_EQ(card->pFace, nullptr);
    EXPECT_EQ(card->sprite.rotZ, 4.0f);
    EXPECT_EQ(card->sprite.flags, SPRFLAG_TRANSFORM);
    EXPECT_EQ(faces->Outstanding(), 0);
}

TEST_F(BoardStateTest, RuleAreaLayoutsOpenTheNewSlotAndCloseUpAfterADestroy)
{
    BuildSide(0, "hand: 1; rule: 3 | 6");
    BlSetHoldCard(0, 0);
    BoardLinkLog().clear();
    EXPECT_EQ(BlHoldToRule(0), 2);
    BlRuleDestroy(0, 0);
    // The rule area is laid out for the new stack before the hold is let go. Destroying slot 0 of
    // 3 | 6 | 1 then moves the others down, and a second layout with -1 closes the gap.
    EXPECT_EQ(BoardLinkLog(), (std::vector<std::string>{"hand 0 -1", "rule 0 3", "hold 0", "rule 0 -1"}));
    EXPECT_EQ(DescribeSide(0), "damage: 3; rule: 6 | 1");
}

TEST_F(BoardStateTest, UncoveredCardTakesTheTopCardsPlace)
{
    BuildSide(0, "rule: 4/1");
    CardStack* const stack = BlGetRuleStack(0, 0);
    stack->pTop->sprite.x = 156;
    stack->pTop->sprite.y = 440;
    stack->pTop->sprite.rotY = 0.25f;
    stack->pTop->sprite.priority = 692;
    // The uncovered card had no visible place of its own, so it starts from the top card's
    // position, turn and priority. Calling again on the emptied cover list gives null.
    BattleCard* const card = CardStackUncover(stack);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->sprite.x, 156);
    EXPECT_EQ(card->sprite.y, 440);
    EXPECT_EQ(card->sprite.rotY, 0.25f);
    EXPECT_EQ(card->sprite.priority, 692);
    EXPECT_EQ(CardStackUncover(stack), nullptr);
}

TEST_F(BoardStateTest, PilesAndStacksHoldEveryCardOfASide)
{
    // More than the sixteen damage slots and the eight power and covered
    // slots of a stack: every array holds all forty cards.
    std::string deck = "deck:";
    for (int i = 0; i < 36; ++i) deck += " 7";
    // 36 + 2 + 1 + 1 makes the full forty cards. Eighteen go to the damage zone and two rounds of
    // nine draws empty the deck. The hand keeps 8 and 9 throughout, so each drawn card sits at
    // index 2.
    BuildSide(0, deck + "; hand: 8 9; infl0: 1; rule: 4");
    for (int i = 0; i < 18; ++i) BlDeckTopToDamage(0);
    EXPECT_EQ(BlGetDamageCount(0), 18);
    for (int i = 0; i < 9; ++i) {
        BlDrawCard(0, nullptr);
        BlSetHoldCard(0, 2);
        BlHoldToInflPower(0, 3);
    }
    for (int i = 0; i < 9; ++i) {
        BlDrawCard(0, nullptr);
        BlSetHoldCard(0, 2);
        BlHoldToRuleBreak(0, 0);
    }
    EXPECT_EQ(BlGetInflPowerCount(0, 3), 9);
    // Each break card becomes the top and pushes the former top under it, so nine breaks cover
    // card 4 and eight of the 7s.
    EXPECT_EQ(BlGetRuleStack(0, 0)->nCoverCount, 9);
    EXPECT_EQ(BlGetDeck(0)->pInfl[1], nullptr);
    EXPECT_TRUE(SideIsConsistent(0));
    while (BlGetDeck(0)->deck.nCount) BlDeckTopToDamage(0);
    EXPECT_EQ(BlGetDamageCount(0), 18);
    EXPECT_TRUE(SideIsConsistent(0));
}

TEST_F(BoardStateTest, TenCardsInTheDamageZoneLose)
{
    // Eight cards are already in the zone, so the checks fall at 8, 9, 10 and 11. The last one
    // shows that the limit is "ten or more", not exactly ten.
    BuildSide(1, "deck: 1 1 1 1 1 1 1 1 1 1 1; damage: 2 2 2 2 2 2 2 2");
    EXPECT_FALSE(BlIsDamageLost(1));
    BlDeckTopToDamage(1);
    EXPECT_FALSE(BlIsDamageLost(1));
    BlDeckTopToDamage(1);
    EXPECT_TRUE(BlIsDamageLost(1));
    BlDeckTopToDamage(1);
    EXPECT_TRUE(BlIsDamageLost(1));
    EXPECT_FALSE(BlIsDamageLost(0));
}

TEST_F(BoardStateTest, ReleaseDeletesStacksAndGivesBackEveryFace)
{
    BuildSide(0, "hand: 1 2; infl0: 3 | 6+7; infl2: 8/9; rule: 4/13+14");
    for (int k = 0; k < BL_CARD_NUM; ++k) {
        BattleCard* const card = BlGetBattleCard(0, k);
        // Battle card slots without a card have a null pCard and must not ask for a face. Every
        // card of the side gets one, including power and covered cards, so release has to reach
        // all of them.
        if (card->pCard) card->pFace = BlGetBoardLinks().pfnGetFace(card->pCard);
        card->sprite.pTexture = card->pFace;
    }
    BlSetHoldCard(0, 1);
    BlReleaseDeck(0);
    EXPECT_EQ(faces->Outstanding(), 0);
    EXPECT_EQ(BlGetHoldCard(0), nullptr);
    EXPECT_EQ(BlGetDeck(0)->nRuleCount, 0);
    // The battle cards stay readable after release, so their sprites must not keep pointing at
    // faces that were given back.
    for (int k = 0; k < BL_CARD_NUM; ++k) EXPECT_EQ(BlGetBattleCard(0, k)->sprite.pTexture, nullptr);
}

TEST_F(BoardStateTest, UnlinkAnswersWhetherTheStackWasInTheRing)
{
    BuildSide(0, "infl0: 1 | 3; infl1: 2");
    CardStack* const stranger = BlGetInflTop(0, 4);
    // The stack on top of area 4 is looked for in area 3's ring. The answer is 0 and both areas
    // must stay as they were.
    EXPECT_EQ(CardStackUnlink(stranger, &BlGetDeck(0)->pInfl[0], 1), 0);
    EXPECT_EQ(DescribeSide(0), "infl0: 1 | 3; infl1: 2");
    CardStack* const lower = BlGetInflTop(0, 3)->pNext;
    EXPECT_EQ(CardStackUnlink(lower, &BlGetDeck(0)->pInfl[0], 0), 1);
    EXPECT_EQ(DescribeSide(0), "infl0: 1; infl1: 2");
}
